// The shared code tables of the etalon folder (`kodtfej`, `kodtabla`): the lookups of a
// code's name that screens and checks use, and the picker F3 opens on a code field.
#include "masterdata/kodtabla.h"

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace masterdata {

using rt::core::operator""_852;

namespace {

int width_of(std::string_view digits) { return static_cast<int>(rt::core::val(digits).value); }

}  // namespace

std::string code_table_key(std::string_view table) { return rt::core::padr(rt::core::upper(table), 8); }

std::optional<std::string> KODNEV(std::string_view table, const rt::core::Value& code, bool none_when_missing) {
  if (!code.is_text()) return std::string();
  framework::OwnerScope tables("KODTABLA.KODNEV");
  rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", etalon_folder());
  rt::dbf::AreaIndex& index = framework::area_index(kodtabla);
  index.set_order("kod");
  // Exact, so that a code is never taken for the beginning of a longer one.
  const std::string key = code_table_key(table) + rt::core::upper(rt::core::rtrim(code.as_text()));
  if (!index.seek(key, true)) return none_when_missing ? std::nullopt : std::optional<std::string>(std::string());
  return rt::core::rtrim(kodtabla.get("OB").as_text());
}

std::vector<std::string> code_names(std::string_view table, std::string_view code) {
  framework::OwnerScope tables("KODTABLA.KODNEVEK");
  rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", etalon_folder());
  rt::dbf::AreaIndex& index = framework::area_index(kodtabla);
  index.set_order("kod");
  const std::string key = code_table_key(table) + rt::core::upper(rt::core::rtrim(code));
  std::vector<std::string> names;
  if (!index.seek(key, true)) return names;
  for (; !kodtabla.eof() && rt::core::rtrim(index.current_key()) == key; kodtabla.skip())
    names.push_back(rt::core::rtrim(kodtabla.get("OB").as_text()));
  return names;
}

std::optional<CodeTableLook> code_table_look(std::string_view table) {
  framework::OwnerScope tables("KODTABLA.KODTFEJ");
  rt::dbf::WorkArea& kodtfej = tables.open("kodtfej", etalon_folder());
  rt::dbf::AreaIndex& index = framework::area_index(kodtfej);
  index.set_order("tabla");
  if (!index.seek(code_table_key(table), true) || kodtfej.eof()) return std::nullopt;
  const std::string hossz = rt::core::padr(kodtfej.get("HOSSZ").as_text(), 6);
  CodeTableLook look;
  look.kind = rt::core::upper(rt::core::alltrim(kodtfej.get("KODKIV").as_text()));
  look.code_width = width_of(hossz.substr(0, 3));
  look.name_width = width_of(hossz.substr(3, 3));
  look.code_heading = rt::core::rtrim(kodtfej.get("FEJNEVA").as_text());
  look.name_heading = rt::core::rtrim(kodtfej.get("FEJNEVB").as_text());
  return look;
}

framework::PickedCode KODKIV(std::string_view table, int top, int bottom, std::string_view alignment,
                             std::string_view preset) {
  framework::TraceFrame frame("KODKIV");
  const std::optional<CodeTableLook> look = code_table_look(table);
  if (!look) {
    framework::W_UZENET("Nem létező tábla."_852);
    return std::nullopt;
  }
  const int code_width = look->code_width;
  const int name_width = look->name_width;
  const ScreenColumn code{"", [code_width](rt::dbf::WorkArea& a) {
                            return rt::core::Value(rt::core::padr(a.get("OA").as_text(), code_width));
                          },
                          code_width};
  const ScreenColumn name{"", [name_width](rt::dbf::WorkArea& a) {
                            return rt::core::Value(rt::core::padr(a.get("OB").as_text(), name_width));
                          },
                          name_width};
  const ScreenColumn withdrawn{"Törölt"_852, [](rt::dbf::WorkArea& a) {
                                 return rt::core::Value(std::string(a.get("TOROLT").as_bool() ? "I" : " "));
                               },
                               6};
  PickerSpec setup{.owner = "KODTABLA.KODKIV",
                  .table = "kodtabla",
                  .folder = etalon_folder(),
                  .scope = code_table_key(table),
                  .headings = true,
                  .code_field = "OA",
                  .place = PickerAligned{top, bottom, std::string(alignment)},
                  .preset = rt::core::upper(rt::core::alltrim(preset)),
                  // The heading row alone: the list is its rows and one more high.
                  .heading_separator = "",
                  .order_text = "[Indexváltás(«»)]"_852};
  if (look->kind == "OBOA") {
    setup.orders = {{"nev", 1}, {"kod", 2}};
    setup.columns = {name, code, withdrawn};
  } else if (look->kind == "OA") {
    setup.orders = {{"kod", 1}};
    setup.columns = {code, withdrawn};
  } else if (look->kind == "OB" || look->kind == "SORREND") {
    setup.orders = {{look->kind == "OB" ? "kod" : "sorrend", 1}};
    setup.columns = {name, withdrawn};
    // A list of names alone has no key a typed text could be sought in.
    setup.search = false;
  } else {
    setup.orders = {{"kod", 1}, {"nev", 2}};
    setup.columns = {code, name, withdrawn};
  }
  framework::PickedCode chosen = run_picker(setup);
  if (chosen) *chosen = rt::core::padr(*chosen, code_width);
  return chosen;
}

framework::Form::Field add_code_list(framework::Form& form, CodeList& list, std::string_view table, const std::string& current, int row,
                   int col) {
  int selected = 1, bottom = 0, right = 0;
  framework::LB_FELT(table, list.names, list.pairs, current, selected, row, col, bottom, right);
  std::vector<framework::ListBoxItem> items;
  for (const auto& [code, name] : list.pairs) items.emplace_back(name, code);
  list.index = rt::core::Value::number(selected, 0);
  auto box = framework::_LISTBOX_(row, col, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {}, true,
                                  false);
  box->autoDropDown = false;
  return form.field(row, col, "", list.index).listbox(box);
}

std::string chosen_code(const CodeList& list, const rt::core::Value& index, std::string before) {
  bool changed = false;
  framework::LB_KOD(static_cast<int>(index.as_number()), before, list.pairs, changed);
  return before;
}

}  // namespace masterdata
