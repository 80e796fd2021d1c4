// Code fields: the check of a code against the shipped code tables with its name beside
// the field, the F3 picker chosen by the field's name, drop-down lists of a code table and
// the incremental key search every picker browse uses.
#include "framework/kodbe.h"

#include <algorithm>
#include <array>
#include <functional>

#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "runtime/core/codepage.h"
#include "runtime/core/names.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get.h"

namespace framework {

using rt::core::Value;

EntryPoint<PickedCode(const std::string&, int, int, const std::string&, const std::string&)> KODKIV("KODKIV");
EntryPoint<PickedCode(int, int, const std::string&, const std::string&)> KODKIV_SZAMLA("KODKIV_SZAMLA");
EntryPoint<PickedCode(int, bool, const std::string&)> PARTNERVALASZT("PARTNERVALASZT");
EntryPoint<PickedCode(const Value&, int, const std::string&)> KODKIV_ESEM("KODKIV_ESEM");
EntryPoint<PickedCode(int, const std::string&)> NAPLOVAL("NAPLOVAL");
EntryPoint<PickedCode()> HIVATKOZASOK("HIVATKOZASOK");
EntryPoint<PickedCode(int, const std::string&)> KODKIV_DNEM("KODKIV_DNEM");
EntryPoint<PickedCode(int, const std::string&)> KODKIV_TEMASZAM("KODKIV_TEMASZAM");
EntryPoint<PickedCode(int, const std::string&)> KODKIV_FIZMOD("KODKIV_FIZMOD");

namespace {

// Which list a code field's name stands for.
struct FieldList {
  std::string_view field;
  std::string_view list;
};
constexpr std::array kFieldLists{
    FieldList{"MAFAK", "AFAKULCS"},      FieldList{"TAFAK", "AFAKULCS"},    FieldList{"_AFAMOD", "AFAKAT"},
    FieldList{"_AFAMOD1", "AFAKAT"},     FieldList{"_IMPORT", "IMPORT"},    FieldList{"MUN_SZLA", "SZAMLA"},
    FieldList{"SZLA_T", "SZAMLA"},       FieldList{"SZLA_K", "SZAMLA"},     FieldList{"MUN_PART", "VSZ"},
    FieldList{"KKOD", "ESEMENY"},        FieldList{"_NAPLO", "NAPLO"},      FieldList{"__NAPLO", "NAPLO"},
    FieldList{"_HIVSZAM", "HIVATKOZASOK"}, FieldList{"_DNEM", "DEVTABLA"},  FieldList{"_TEMA", "TEMASZAM"},
    FieldList{"_FIZMOD", "FMKOD"},       FieldList{"_IRSZ", "IRSZ"},        FieldList{"_ORSZAGKOD", "ORSZAGK"},
};

// A named value the form publishes for its READ, or `fallback` when it publishes none.
Value published(std::string_view name, Value fallback) {
  const Value* v = rt::core::named_values().find(name);
  return v ? *v : fallback;
}

// The lists with a picker of their own; every other list goes to the generic code-table
// picker. The journal picker runs in its default mode: no form declares another.
struct ListPicker {
  std::string_view list;
  std::function<PickedCode(const std::string& preset)> pick;
};
const std::vector<ListPicker>& list_pickers() {
  static const std::vector<ListPicker> pickers{
      {"SZAMLA", [](const std::string& v) { return KODKIV_SZAMLA(3, 0, "B", v); }},
      {"VSZ", [](const std::string& v) { return PARTNERVALASZT(1, published("KODBE_VSZ", false).as_bool(), v); }},
      {"ESEMENY", [](const std::string& v) { return KODKIV_ESEM(published("KODBE_ESEM", Value()), 1, v); }},
      {"NAPLO",
       [](const std::string&) {
         PickedCode code = NAPLOVAL(1, "");
         // An empty journal code is no choice.
         if (code && rt::core::alltrim(*code).empty()) code.reset();
         return code;
       }},
      {"HIVATKOZASOK", [](const std::string&) { return HIVATKOZASOK(); }},
      {"DEVTABLA", [](const std::string& v) { return KODKIV_DNEM(1, v); }},
      {"TEMASZAM", [](const std::string& v) { return KODKIV_TEMASZAM(1, v); }},
      {"FMKOD", [](const std::string& v) { return KODKIV_FIZMOD(1, v); }},
  };
  return pickers;
}

PickedCode pick(std::string_view list, const std::string& preset) {
  const std::string name = rt::core::upper(list);
  for (const ListPicker& p : list_pickers())
    if (p.list == name) return p.pick(preset);
  return KODKIV(std::string(list), 3, 0, "B", preset);
}

// The seek key of a code table: the name upper-cased and padded to 8, then the code.
std::string table_key(std::string_view list) { return rt::core::padr(rt::core::upper(list), 8); }

rt::core::fs::Path etalon_folder() { return program_folder() / "etalon"; }

// A chosen code keeps the width of the text it replaces, as a field of a record would.
Value as_field_value(const std::string& code, const Value& before) {
  if (before.is_text() && before.as_text().size() > code.size())
    return Value(rt::core::padr(code, static_cast<int>(before.as_text().size())));
  return Value(code);
}

std::string preset_of(const Value& v) { return v.is_text() ? v.as_text() : std::string(); }

}  // namespace

// ---- F3 ----------------------------------------------------------------------------------

std::string kodbe_list(std::string_view field_name) {
  const std::string name = rt::core::upper(field_name);
  for (const FieldList& f : kFieldLists)
    if (f.field == name) return std::string(f.list);
  return {};
}

void KODBE(std::string_view read_var, Value* value, std::string_view list) {
  std::string chosen_list(list);
  if (chosen_list.empty()) {
    chosen_list = kodbe_list(read_var);
    if (chosen_list.empty()) return;
  }
  // Without a value the variable itself is read and written: the field being read when
  // it is that variable, otherwise a value published under the name.
  rt::widgets::Get* field = nullptr;
  Value* named = nullptr;
  Value start;
  if (!value && !read_var.empty()) {
    const std::string name = rt::core::upper(read_var);
    rt::widgets::Get* active = GETACTIVE();
    if (active && active->read_var() == name) {
      field = active;
      start = field->var_get();
    } else if ((named = rt::core::named_values().find(name))) {
      start = *named;
    }
  } else if (value) {
    start = *value;
  }
  const PickedCode code = pick(chosen_list, preset_of(start));
  if (!code) return;
  const Value result = as_field_value(*code, start);
  if (field) {
    field->var_put(result);
    if (field->has_focus()) field->update_buffer();
  }
  if (named) *named = result;
  if (value) *value = result;
}

void KODBE(const rt::term::KeyCall& call) { KODBE(call.variable); }

void bind_kodbe_f3(bool on) {
  rt::term::input().set_key(rt::term::K_F3, on ? rt::term::KeyHandler([](const rt::term::KeyCall& c) { KODBE(c); })
                                             : rt::term::KeyHandler());
}

// ---- The code check ---------------------------------------------------------------------

bool KODGET(std::string_view mode, const std::optional<CodeNamePlace>& place, Value& code, std::string_view list) {
  const std::string text = code.is_text() ? code.as_text() : std::string();
  const bool empty = rt::core::alltrim(text).empty();
  bool valid = false;
  {
    OwnerScope tables("KODBE.KODGET");
    rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", etalon_folder());
    rt::dbf::AreaIndex& index = area_index(kodtabla);
    index.set_order("kod");
    index.set_filter("!TOROLT");
    // Exact: a code must not pass as the beginning of a longer one, nor an empty one as
    // the beginning of every code of the table.
    const bool found = index.seek(table_key(list) + rt::core::upper(rt::core::rtrim(text)), true);
    valid = found || (empty && rt::core::upper(mode) == "N");
    if (valid && place) {
      auto& s = rt::term::screen();
      const auto& ob = kodtabla.structure().field(static_cast<std::size_t>(kodtabla.field_pos("OB")));
      if (!found) {
        s.say(place->row, place->col, std::string(place->width ? place->width : static_cast<int>(ob.width), ' '));
      } else {
        const std::string name = kodtabla.get("OB").as_text();
        s.say(place->row, place->col,
              place->width ? rt::core::padr(name, place->width) : rt::core::rtrim(name));
      }
    }
  }
  if (!valid) KODBE({}, &code, list);
  return valid;
}

bool KODGET(std::string_view mode, const std::optional<CodeNamePlace>& place, rt::widgets::Get& field,
            std::string_view list) {
  Value code = field.var_get();
  const Value before = code;
  const bool valid = KODGET(mode, place, code, list);
  if (!valid && !(code == before)) {
    field.var_put(code);
    if (field.has_focus()) field.update_buffer();
  }
  return valid;
}

// ---- Drop-down lists of a code table ---------------------------------------------------

void LB_FELT(std::string_view list, std::vector<std::string>& items, std::vector<CodePair>& pairs,
             std::string_view current_code, int& index, int top, int left, int& bottom, int& right) {
  if (items.empty()) {
    OwnerScope tables("KODBE.LB_FELT");
    const std::string key = table_key(list);
    rt::dbf::WorkArea& kodtfej = tables.open("kodtfej", etalon_folder());
    int code_width = 0;
    int name_width = 0;
    if (area_index(kodtfej).seek(key, true)) {
      const std::string hossz = kodtfej.get("HOSSZ").as_text();
      code_width = static_cast<int>(rt::core::val(hossz.substr(0, 3)).value);
      name_width = hossz.size() >= 3 ? static_cast<int>(rt::core::val(hossz.substr(hossz.size() - 3)).value) + 1 : 0;
    }
    rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", etalon_folder());
    rt::dbf::AreaIndex& rows = area_index(kodtabla);
    rows.set_order("sorrend");
    for (bool at = rows.seek(key); at && !kodtabla.eof(); kodtabla.skip(1)) {
      if (rt::core::upper(kodtabla.get("TABLA").as_text()) != key) break;
      const std::string name = rt::core::padr(kodtabla.get("OB").as_text(), name_width);
      items.push_back(name);
      pairs.emplace_back(rt::core::padr(kodtabla.get("OA").as_text(), code_width), name);
    }
  }
  index = 1;
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].first == current_code) {
      index = static_cast<int>(i) + 1;
      break;
    }
  bottom = std::min(top + 2 + std::min(static_cast<int>(items.size()), 15), rt::term::screen().max_row());
  right = left + (items.empty() ? 0 : static_cast<int>(items.front().size()));
}

bool LB_KOD(int index, std::string& code, const std::vector<CodePair>& pairs, bool& changed) {
  if (index >= 1 && index <= static_cast<int>(pairs.size())) {
    const std::string& chosen = pairs[static_cast<std::size_t>(index - 1)].first;
    if (chosen != code) changed = true;
    code = chosen;
  }
  return true;
}

// ---- Incremental key search of a picker browse -------------------------------------------

void KULCSKIIR(rt::widgets::Browse& b, std::string_view text, const KeySearchLook& look) {
  BrowseCargo* cargo = browse_cargo(b);
  if (!cargo || cargo->key_column < 1 || cargo->key_column > b.column_count()) return;
  if (cargo->column_cols.empty()) POZFELTOLT(b);
  const int index = cargo->key_column - 1;
  if (index >= static_cast<int>(cargo->column_cols.size())) return;
  const int row = look.row.value_or(b.bottom() + 1);
  const int col = cargo->column_cols[static_cast<std::size_t>(index)];
  auto& s = rt::term::screen();
  s.say(row, col, std::string(static_cast<std::size_t>(b.column_width(index) + 1), static_cast<char>(look.line_char)),
        rt::term::attr_of(look.line_colour));
  if (text == "|") return;
  s.say(row, col, text.empty() ? std::string_view("||") : text, rt::term::attr_of(look.text_colour));
}

namespace {

// The candidate search text: the text with the typed key, none when the key does nothing.
std::optional<std::string> candidate(const std::string& text, std::optional<int> key) {
  if (!key) return text;
  // 256 is no character of the code page: it would add a NUL to the key.
  if (*key < 32 || *key > 255) return std::nullopt;
  return text + rt::core::upper(std::string(1, static_cast<char>(*key)));
}

}  // namespace

void KULCSKERES(rt::widgets::Browse& b, rt::dbf::WorkArea& area, std::string& text, std::optional<int> key,
                std::string_view seek_prefix, const KeySearchLook& look) {
  const std::optional<std::string> next = candidate(text, key);
  if (!next) return;
  BrowseCargo* cargo = browse_cargo(b);
  const int width = cargo && cargo->key_column >= 1 && cargo->key_column <= b.column_count()
                        ? b.column_width(cargo->key_column - 1)
                        : 0;
  rt::dbf::AreaIndex* index = area.index();
  if (index && index->order() && static_cast<int>(next->size()) <= width) {
    const std::string wanted = std::string(seek_prefix) + *next;
    if (index->current_key().starts_with(wanted)) {
      text = *next;
    } else {
      const auto from = area.recno();
      if (index->seek(wanted)) {
        MAKESTABLE(b, from, area.recno(), &area);
        text = *next;
      } else {
        area.go_to(from);
      }
    }
  }
  KULCSKIIR(b, text, look);
}

void KULCSKERES(rt::widgets::Browse& b, std::string& text, std::optional<int> key,
                const std::vector<std::string>& column, const KeySearchLook& look) {
  const std::optional<std::string> next = candidate(text, key);
  if (!next) return;
  auto row = std::find_if(column.begin(), column.end(), [&](const std::string& s) { return s.starts_with(*next); });
  if (row == column.end())
    row = std::find_if(column.begin(), column.end(),
                       [&](const std::string& s) { return rt::core::upper(s).starts_with(*next); });
  if (row != column.end()) {
    BrowseCargo* cargo = browse_cargo(b);
    MAKESTABLE(b, cargo ? cargo->position : 1, row - column.begin() + 1, nullptr);
    text = *next;
  }
  KULCSKIIR(b, text, look);
}

KeyOutcome key_search_key(rt::widgets::Browse& b, rt::dbf::WorkArea& area, std::string& text, int key,
                          std::string_view seek_prefix, const KeySearchLook& look) {
  if (key == K_BROWSE_CLICK) {
    text.clear();
    return KeyOutcome::ignored;
  }
  if (key == rt::term::K_BS) {
    // Only the text shortens: the record stays where the user may have moved since.
    if (!text.empty()) text.pop_back();
    KULCSKIIR(b, text, look);
    return KeyOutcome::handled;
  }
  if (key < 32 || key > 255) return KeyOutcome::ignored;
  KULCSKERES(b, area, text, key, seek_prefix, look);
  return KeyOutcome::handled;
}

void move_key_search(rt::widgets::Browse& b, int key_column, std::string& text, const KeySearchLook& look) {
  BrowseCargo* cargo = browse_cargo(b);
  if (!cargo) return;
  KULCSKIIR(b, "|", look);
  cargo->key_column = key_column;
  text.clear();
  KULCSKIIR(b, text, look);
}

void MAKESTABLE(rt::widgets::Browse& b, long long from, long long to, rt::dbf::WorkArea* area) {
  auto& s = rt::term::screen();
  rt::term::DispBatch batch(s);
  b.dehilite();
  BrowseCargo* cargo = browse_cargo(b);
  if (area) {
    // From the old record the cursor climbs to the first row, so that the record found
    // comes to the top of the browse when the rows below it fill the browse.
    area->go_to(static_cast<std::uint32_t>(from));
    b.refresh_all();
    b.stabilize();
    while (b.row_pos() > 0) {
      b.up();
      b.stabilize();
    }
    area->go_to(static_cast<std::uint32_t>(to));
    b.refresh_all();
    b.stabilize();
    while (area->recno() != static_cast<std::uint32_t>(to) && !b.hit_bottom()) {
      b.down();
      b.stabilize();
    }
    if (cargo) {
      const TablePosition at = table_position(*area);
      cargo->position = at.position;
      cargo->count = at.count;
    }
    return;
  }
  b.stabilize();
  if (!cargo) return;
  while (cargo->position != to) {
    const long long before = cargo->position;
    if (from < to)
      b.down();
    else
      b.up();
    b.stabilize();
    if (cargo->position == before) break;
  }
  b.refresh_all();
  b.stabilize();
}

}  // namespace framework
