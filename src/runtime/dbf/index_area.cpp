// What one work area has of the index engine: its table's structural index, the active
// order, the filter and the relations, each readable back as the text it was set from.
#include "runtime/dbf/index_area.h"

#include <map>

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"

namespace rt::dbf {

using rt::core::ErrorCode;

namespace {

std::map<int, AreaIndex*>& registry() {
  static std::map<int, AreaIndex*> areas;
  return areas;
}

}  // namespace

AreaIndex::AreaIndex(Workspace& workspace, WorkArea& area, bool open_index, bool auto_order)
    : ws_(workspace), area_(area), index_(area.table(), open_index), resolver_(workspace, area.number()) {
  registry()[area.number()] = this;
  if (auto_order) set_order(1u);
}

AreaIndex::~AreaIndex() {
  area_.set_order(nullptr);
  if (filter_expr_) area_.set_filter({});
  registry().erase(area_.number());
}

AreaIndex* AreaIndex::of(int area_number) {
  auto it = registry().find(area_number);
  return it == registry().end() ? nullptr : it->second;
}

bool AreaIndex::set_order(std::string_view tag) {
  if (tag.empty()) return set_order(0u);
  auto order = index_.order(tag);
  if (!order) return false;
  order_ = std::move(order);
  area_.set_order(order_);
  return true;
}

bool AreaIndex::set_order(std::uint32_t number) {
  if (number == 0) {
    order_.reset();
    area_.set_order(nullptr);
    return true;
  }
  auto order = index_.order(number);
  if (!order) return false;
  order_ = std::move(order);
  area_.set_order(order_);
  return true;
}

std::uint32_t AreaIndex::order_number() {
  if (!order_) return 0;
  for (const auto& tag : index_.tags())
    if (tag.name == order_->tag()) return tag.number;
  return 0;
}

std::string AreaIndex::order_name() const { return order_ ? order_->tag() : std::string(); }

bool AreaIndex::seek(std::string_view key, bool exact, bool soft) {
  if (!order_) fail(ErrorCode::argument, "SEEK without an active order", area_.table().filename());
  return rt::dbf::seek(area_, *order_, key, exact, soft);
}

std::string AreaIndex::current_key() {
  if (!order_ || area_.eof()) return {};
  return order_->key_of(area_.recno()).value_or(std::string());
}

void AreaIndex::set_filter(std::string_view text) {
  if (text.empty()) {
    filter_expr_.reset();
    filter_text_.clear();
    area_.set_filter({});
    return;
  }
  auto expr = std::make_shared<rt::expr::Expression>(rt::expr::Expression::compile(text, resolver_));
  filter_expr_ = expr;
  filter_text_ = std::string(text);
  area_.set_filter([this, expr](WorkArea&) { return expr->evaluate_logical(resolver_); });
}

void AreaIndex::set_filter(std::function<bool(WorkArea&)> filter, std::string text) {
  filter_expr_.reset();
  filter_text_ = std::move(text);
  area_.set_filter(std::move(filter));
}

void AreaIndex::add_relation(std::string_view expr, std::string_view target_alias) {
  if (!ws_.find(target_alias)) fail(ErrorCode::no_alias, "Alias does not exist", {}, 0, std::string(target_alias));
  relations_.push_back({{std::string(expr), rt::core::upper(target_alias)}, rt::expr::Expression::compile(expr, resolver_)});
}

void AreaIndex::clear_relations() { relations_.clear(); }

std::vector<AreaIndex::Relation> AreaIndex::relations() const {
  std::vector<Relation> out;
  for (const auto& r : relations_) out.push_back(r.relation);
  return out;
}

void AreaIndex::sync_relations() {
  for (auto& r : relations_) {
    WorkArea* target = ws_.find(r.relation.target);
    if (!target) fail(ErrorCode::no_alias, "Alias does not exist", {}, 0, r.relation.target);
    if (area_.eof()) {
      target->go_to(0);
      continue;
    }
    const rt::core::Value v = r.expr.evaluate(resolver_);
    AreaIndex* related = of(target->number());
    if (related && related->order()) {
      std::string key = v.is_number() ? numeric_key(v.as_number()) : v.is_date() ? date_key(v.as_date()) : v.as_text();
      related->seek(key, false, false);
    } else {
      target->go_to(v.is_number() ? static_cast<std::uint32_t>(v.as_number()) : 0);
    }
  }
}

}  // namespace rt::dbf
