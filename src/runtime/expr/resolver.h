// How an expression reaches data: the Resolver binds field names to slots once,
// when the expression is compiled, and reads them per record when it is evaluated.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt::expr {

//! A field bound at compile time. `area` and `index` are the resolver's own
//! handle (a work-area number and a field position, say); the expression only
//! hands them back to the resolver's read functions. The rest tells the
//! compiler the field's type and lets it make the blank value without a record.
struct FieldRef {
  int area = 0;                               //!< the resolver's handle of the work area
  int index = 0;                              //!< the resolver's handle of the field
  core::Type type = core::Type::text;         //!< text (C, M), number (N, F), logical (L), date (D)
  int width = 0;                              //!< bytes of a text field; 0 for a memo
  int decimals = 0;                           //!< decimals of a number field
};

//! The table engine implements this for its work areas; MapResolver below is
//! the simple form for tests and for formulas over a few named values.
//!
//! Compile time: field() is asked for every name of the expression; a name that
//! is no field of the current area is then looked up with has_variable().
//! Evaluation: read() (or the read_text/read_number fast paths) is called with
//! the FieldRefs field() returned, for the current record of their area.
class Resolver {
 public:
  virtual ~Resolver() = default;

  //! Binds `name` in the work area `alias`, "" meaning the current area
  //! (`alias->name` in the text gives the alias, a bare name and `FIELD->name`
  //! give ""). The alias may be the current area's own: a FOR condition such as
  //! `anal_fej->v_sz = "E"` is compiled over anal_fej itself. Both come as
  //! written: compare them without case. nullopt when there is no such field
  //! (or no such alias). `M->name` never comes here: it is a variable.
  virtual std::optional<FieldRef> field(std::string_view alias, std::string_view name) = 0;

  //! The field's value in the current record of its area.
  virtual core::Value read(const FieldRef& f) = 0;

  //! The bytes of a text field. The default copies read() into `buffer`; a
  //! table engine returns a view of its record buffer instead, which only has to
  //! stay valid until the record changes.
  virtual std::string_view read_text(const FieldRef& f, std::string& buffer);
  //! The value of a number field. The default goes through read().
  virtual double read_number(const FieldRef& f);

  //! DELETED() and RECNO() of the current area. The defaults: .F. and 0.
  virtual bool deleted();
  virtual long recno();

  //! Named variables: a name that is no field is a variable when this says so
  //! at compile time; its value is read on every evaluation. The defaults use
  //! the program's scoped name table (core::named_values()).
  virtual bool has_variable(std::string_view name);
  virtual core::Value variable(std::string_view name);
};

//! A resolver over values held in memory: fields of the current area, fields of
//! other areas by alias, and variables of its own before the program's named
//! values. Field types and widths come from the values they are defined with.
class MapResolver : public Resolver {
 public:
  //! Defines (or redefines) a field of the current area ("" alias) or of the
  //! area `alias`. A text field's width is its text's length unless `width` says.
  void define(std::string_view name, core::Value value, int width = -1);
  void define(std::string_view alias, std::string_view name, core::Value value, int width = -1);
  //! Changes the value of a defined field (the record moves); an unknown name throws ErrorCode::no_field.
  void set(std::string_view name, core::Value value);
  void set(std::string_view alias, std::string_view name, core::Value value);

  void set_variable(std::string_view name, core::Value value);
  void set_deleted(bool deleted) { deleted_ = deleted; }
  void set_recno(long recno) { recno_ = recno; }

  std::optional<FieldRef> field(std::string_view alias, std::string_view name) override;
  core::Value read(const FieldRef& f) override;
  std::string_view read_text(const FieldRef& f, std::string& buffer) override;
  bool deleted() override { return deleted_; }
  long recno() override { return recno_; }
  bool has_variable(std::string_view name) override;
  core::Value variable(std::string_view name) override;

 private:
  struct Field {
    std::string name;  //!< upper case
    FieldRef ref;
    core::Value value;
  };
  struct Area {
    std::string alias;  //!< upper case; "" for the current area
    std::vector<Field> fields;
  };
  Field* find(std::string_view alias, std::string_view name);

  std::vector<Area> areas_;
  std::vector<std::pair<std::string, core::Value>> variables_;  //!< upper-case names
  bool deleted_ = false;
  long recno_ = 0;
};

}  // namespace rt::expr
