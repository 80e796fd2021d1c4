// Field binding for the expression language: names in an expression resolve to fields
// of the work areas (bare names in the home area, alias->field in any other).
#pragma once

#include "runtime/expr/resolver.h"

namespace rt::dbf {

class Workspace;
class WorkArea;

//! rt::expr::Resolver over a Workspace. A bare field name binds to the home area: a fixed area
//! number (a filter or index key belongs to its own area), or, with home 0, the area current
//! when the expression is compiled. DELETED() and RECNO() answer for the home area (with home 0,
//! for the area current when they are evaluated). Names that are no field fall through to the
//! program's named values (the Resolver defaults).
class AreaResolver : public rt::expr::Resolver {
 public:
  explicit AreaResolver(Workspace& workspace, int home_area = 0) : ws_(workspace), home_(home_area) {}

  std::optional<rt::expr::FieldRef> field(std::string_view alias, std::string_view name) override;
  rt::core::Value read(const rt::expr::FieldRef& f) override;
  std::string_view read_text(const rt::expr::FieldRef& f, std::string& buffer) override;
  double read_number(const rt::expr::FieldRef& f) override;
  bool deleted() override;
  long recno() override;

 private:
  WorkArea& bound(const rt::expr::FieldRef& f);
  WorkArea* home();

  Workspace& ws_;
  int home_;
};

}  // namespace rt::dbf
