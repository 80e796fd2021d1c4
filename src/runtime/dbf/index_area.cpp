// What one work area has of the index engine: its table's structural index, the active
// order, the filter and the relations, each readable back as the text it was set from.
#include "runtime/dbf/index_area.h"

#include "runtime/core/codepage.h"
#include "runtime/dbf/failure.h"

namespace rt::dbf {

using rt::core::ErrorCode;

// A caller's own AreaIndex replaces the one the area owns: that one must be gone (its change
// hook, order and filter removed) before this one opens the .cdx again.
Workspace& AreaIndex::take_over(Workspace& workspace, WorkArea& area) {
  area.owned_index_.reset();
  return workspace;
}

AreaIndex::AreaIndex(Workspace& workspace, WorkArea& area, bool open_index, bool auto_order)
    : ws_(take_over(workspace, area)), area_(area), index_(area.table(), open_index),
      resolver_(workspace, area.number()) {
  area_.index_ = this;
  if (auto_order) set_order(1u);
}

AreaIndex::~AreaIndex() {
  try {
    area_.settle_keys();  // workarea.h rule 8: the keys go in while their index is here
  } catch (const rt::core::RuntimeError&) {
    // The record stays counted in the index header; an open that finds nobody appending builds
    // the tags again (cdx_file.cpp, note 13).
  }
  area_.set_order(nullptr);
  if (filter_expr_) area_.set_filter({});
  if (area_.index_ == this) area_.index_ = nullptr;
}

// The area itself knows its index state; no second registry that static destruction
// could tear down before the areas that point into it.
AreaIndex* AreaIndex::of(int area_number) {
  WorkArea* area = workspace().area(area_number);
  return area ? area->index() : nullptr;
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

// The file's list of tags as it stands, not copied: a table busy with writes keeps it across
// them (cdx_file.cpp, note 15), so asking costs no read of the directory.
std::uint32_t AreaIndex::order_number() {
  if (!order_) return 0;
  for (const auto& tag : *index_.tag_list())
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

std::optional<std::string_view> AreaIndex::key_after() {
  // A changed buffer may move its record in the order when it is written.
  if (!order_ || area_.eof() || area_.dirty_ || area_.keys_later_ != 0) return std::nullopt;
  return order_->key_after(area_.recno());
}

std::uint64_t AreaIndex::key_count() {
  area_.settle_keys();  // workarea.h rule 8
  if (order_) return order_->key_count();
  return area_.record_count();
}

std::uint64_t AreaIndex::key_position() {
  if (area_.eof()) return 0;
  area_.settle_keys();  // workarea.h rule 8
  if (order_) return order_->position(area_.recno());
  return area_.recno();
}

void AreaIndex::delete_index() {
  area_.commit();
  order_.reset();
  area_.set_order(nullptr);
  index_.delete_file();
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
  if (relations_.empty() || syncing_) return;
  syncing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{syncing_};
  for (auto& r : relations_) {
    WorkArea* target = ws_.find(r.relation.target);
    if (!target) continue;  // the related area was closed: nothing follows any more
    if (area_.eof()) {
      target->go_to(0);
      continue;
    }
    const rt::core::Value v = r.expr.evaluate(resolver_);
    AreaIndex* related = target->index();
    if (related && related->order()) {
      std::string key = v.is_number() ? numeric_key(v.as_number()) : v.is_date() ? date_key(v.as_date()) : v.as_text();
      related->seek(key, false, false);
    } else {
      target->go_to(v.is_number() ? static_cast<std::uint32_t>(v.as_number()) : 0);
    }
  }
}

// ---- state ---------------------------------------------------------------------------------

AreaState AreaIndex::save_state() {
  area_.commit();
  AreaState st;
  st.order_number = order_number();
  st.order_name = order_name();
  st.filter_text = filter_text_;
  st.relations = relations();
  st.recno = area_.recno();
  return st;
}

void AreaIndex::restore_state(const AreaState& state) {
  // A named tag is found by its name alone: the tag now at its number may be another one
  // (tags added or dropped meanwhile). The number serves a state saved without a name.
  if (state.order_name.empty()) {
    set_order(state.order_number);
  } else if (!set_order(std::string_view(state.order_name))) {
    set_order(0u);
  }
  set_filter(std::string_view(state.filter_text));
  clear_relations();
  for (const auto& r : state.relations) add_relation(r.expr_text, r.target);
  area_.go_to(state.recno);
}

namespace {

std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

std::uint32_t number_in(std::string_view word, std::string_view line) {
  std::uint32_t n = 0;
  if (word.empty() || word.size() > 10) fail(ErrorCode::argument, "Bad area state line", {}, 0, std::string(line));
  for (char c : word) {
    if (c < '0' || c > '9') fail(ErrorCode::argument, "Bad area state line", {}, 0, std::string(line));
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

// "WORD rest": splits off the first word.
std::string_view word_of(std::string_view& rest) {
  const std::size_t sp = rest.find(' ');
  std::string_view w = rest.substr(0, sp);
  rest.remove_prefix(sp == std::string_view::npos ? rest.size() : sp + 1);
  return w;
}

}  // namespace

// Expressions and aliases hold no line break, so one item per line needs no quoting.
std::string AreaState::to_text() const {
  std::string out = "ORDER " + std::to_string(order_number) + (order_name.empty() ? "" : " " + order_name) + "\n";
  if (!filter_text.empty()) out += "FILTER " + filter_text + "\n";
  for (const auto& r : relations) out += "RELATION " + r.target + " " + r.expr_text + "\n";
  out += "RECNO " + std::to_string(recno) + "\n";
  return out;
}

AreaState AreaState::from_text(std::string_view text) {
  AreaState st;
  while (!text.empty()) {
    const std::string_view line = next_line(text);
    if (line.empty()) continue;
    std::string_view rest = line;
    const std::string_view word = word_of(rest);
    if (word == "ORDER") {
      st.order_number = number_in(word_of(rest), line);
      st.order_name = std::string(rest);
    } else if (word == "FILTER") {
      st.filter_text = std::string(rest);
    } else if (word == "RELATION") {
      const std::string_view target = word_of(rest);
      st.relations.push_back({std::string(rest), std::string(target)});
    } else if (word == "RECNO") {
      st.recno = number_in(rest, line);
    } else {
      fail(ErrorCode::argument, "Bad area state line", {}, 0, std::string(line));
    }
  }
  return st;
}

}  // namespace rt::dbf
