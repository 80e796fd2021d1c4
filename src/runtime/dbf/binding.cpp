/*
 * Binds names in an expression to work area fields and reads their values. field() turns a name
 * into a FieldRef holding an area number and field position; the read calls look that area up
 * again through bound(), so a reference keeps to its area when another becomes current.
 */
#include "runtime/dbf/binding.h"

#include "runtime/core/numfmt.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/fields.h"
#include "runtime/dbf/workarea.h"

namespace rt::dbf {

using rt::core::ErrorCode;
using rt::expr::FieldRef;

WorkArea* AreaResolver::home() { return home_ != 0 ? ws_.area(home_) : ws_.current(); }

std::optional<FieldRef> AreaResolver::field(std::string_view alias, std::string_view name) {
  WorkArea* area = alias.empty() ? home() : ws_.find(alias);
  if (!area) return std::nullopt;
  const int pos = area->field_pos(name);
  if (pos < 0) return std::nullopt;
  const Field& f = area->structure().field(static_cast<std::size_t>(pos));
  FieldRef ref;
  ref.area = area->number();
  ref.index = pos;
  ref.type = field_value_type(f.type);
  // A memo's width in the record is that of its block reference, not its text, so it is reported
  // as 0.
  ref.width = f.type == 'M' ? 0 : static_cast<int>(f.width);
  ref.decimals = f.decimals;
  return ref;
}

WorkArea& AreaResolver::bound(const FieldRef& f) {
  WorkArea* area = ws_.area(f.area);
  // Reached when the area was closed after the name was bound.
  if (!area) fail(ErrorCode::no_table, "Work area not in use", {}, 0, std::to_string(f.area));
  return *area;
}

rt::core::Value AreaResolver::read(const FieldRef& f) { return bound(f).get(f.index); }

// A character field's view comes from raw() and leaves buffer untouched; otherwise it points into
// buffer, which must then outlive it unchanged.
std::string_view AreaResolver::read_text(const FieldRef& f, std::string& buffer) {
  WorkArea& area = bound(f);
  if (f.width > 0 && area.structure().field(static_cast<std::size_t>(f.index)).type == 'C')
    return area.raw(f.index);
  buffer = area.get(f.index).as_text();
  return buffer;
}

double AreaResolver::read_number(const FieldRef& f) {
  WorkArea& area = bound(f);
  const char type = area.structure().field(static_cast<std::size_t>(f.index)).type;
  // Parses the field's raw text directly, without building a Value.
  if (type == 'N' || type == 'F') return rt::core::parse_field_number(area.raw(f.index));
  return area.get(f.index).as_number();
}

bool AreaResolver::deleted() {
  WorkArea* area = home();
  return area && area->deleted();
}

long AreaResolver::recno() {
  WorkArea* area = home();
  // No home area gives 0, as deleted() gives false.
  return area ? static_cast<long>(area->recno()) : 0;
}

}  // namespace rt::dbf
