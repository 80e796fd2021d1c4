/*
 * Supplies the in-memory side of field access and the fallbacks of the Resolver interface.
 * Defining a field puts it in its area's list, and the two positions become the FieldRef handle;
 * field() looks the names up once and hands that handle out, and later reads index with it
 * directly. Names are upper-cased when stored and when looked up, so case does not matter.
 * Variables are searched in the resolver's own list first, then through the base class in the
 * program's named values.
 */
#include "runtime/expr/resolver.h"

#include <utility>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/names.h"

namespace rt::expr {

std::string_view Resolver::read_text(const FieldRef& f, std::string& buffer) {
  // The value from read() is a temporary, so its text is copied; the returned view lasts only
  // until the buffer changes.
  buffer = read(f).as_text();
  return buffer;
}

double Resolver::read_number(const FieldRef& f) { return read(f).as_number(); }

bool Resolver::deleted() { return false; }

long Resolver::recno() { return 0; }

bool Resolver::has_variable(std::string_view name) { return core::named_values().has(name); }

core::Value Resolver::variable(std::string_view name) { return core::named_values().get(name); }

void MapResolver::define(std::string_view name, core::Value value, int width) {
  define("", name, std::move(value), width);
}

void MapResolver::define(std::string_view alias, std::string_view name, core::Value value, int width) {
  const std::string area_name = core::upper(alias);
  std::size_t area = 0;
  while (area < areas_.size() && areas_[area].alias != area_name) ++area;
  // A new area goes at the end and none is ever removed, so area numbers already handed out stay
  // right.
  if (area == areas_.size()) areas_.push_back(Area{area_name, {}});

  FieldRef ref;
  ref.area = static_cast<int>(area);
  ref.type = value.type();
  // Type, width and decimals are taken before the value is moved away below. A five-byte text gets
  // width 5, or 10 when 10 is passed; only a negative width means "not given", so 0 can be asked
  // for.
  if (value.is_text()) ref.width = width >= 0 ? width : static_cast<int>(value.as_text().size());
  if (value.is_number()) ref.decimals = value.decimals();

  auto& fields = areas_[area].fields;
  const std::string field_name = core::upper(name);
  for (auto& f : fields) {
    if (f.name != field_name) continue;
    // A redefined field keeps its slot, so a handle bound earlier still reads it, though with the
    // type and width of its binding.
    ref.index = f.ref.index;
    f.ref = ref;
    f.value = std::move(value);
    return;
  }
  ref.index = static_cast<int>(fields.size());
  fields.push_back(Field{field_name, ref, std::move(value)});
}

MapResolver::Field* MapResolver::find(std::string_view alias, std::string_view name) {
  const std::string area_name = core::upper(alias);
  const std::string field_name = core::upper(name);
  for (auto& area : areas_) {
    if (area.alias != area_name) continue;
    for (auto& f : area.fields)
      if (f.name == field_name) return &f;
  }
  return nullptr;
}

void MapResolver::set(std::string_view name, core::Value value) { set("", name, std::move(value)); }

void MapResolver::set(std::string_view alias, std::string_view name, core::Value value) {
  Field* f = find(alias, name);
  if (!f) {
    core::Error e;
    e.code = core::ErrorCode::no_field;
    e.description = "Unknown field";
    e.operation = alias.empty() ? std::string(name) : std::string(alias) + "->" + std::string(name);
    throw core::RuntimeError(std::move(e));
  }
  // The stored FieldRef stays as define() made it, whatever the new value's type or length.
  f->value = std::move(value);
}

void MapResolver::set_variable(std::string_view name, core::Value value) {
  std::string key = core::upper(name);
  for (auto& v : variables_) {
    if (v.first != key) continue;
    v.second = std::move(value);
    return;
  }
  variables_.emplace_back(std::move(key), std::move(value));
}

std::optional<FieldRef> MapResolver::field(std::string_view alias, std::string_view name) {
  const Field* f = find(alias, name);
  if (!f) return std::nullopt;
  return f->ref;
}

// at() throws std::out_of_range for a handle outside the lists.
core::Value MapResolver::read(const FieldRef& f) { return areas_.at(f.area).fields.at(f.index).value; }

std::string_view MapResolver::read_text(const FieldRef& f, std::string&) {
  return areas_.at(f.area).fields.at(f.index).value.as_text();
}

bool MapResolver::has_variable(std::string_view name) {
  const std::string key = core::upper(name);
  for (const auto& v : variables_)
    if (v.first == key) return true;
  return Resolver::has_variable(name);
}

core::Value MapResolver::variable(std::string_view name) {
  const std::string key = core::upper(name);
  for (const auto& v : variables_)
    if (v.first == key) return v.second;
  return Resolver::variable(name);
}

}  // namespace rt::expr
