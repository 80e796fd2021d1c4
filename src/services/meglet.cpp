// The check and upgrade of a company's database on every open: tables an older version lacked
// are added, tables of an old layout are rebuilt keeping their records, data of much older
// versions is converted, and the company is re-indexed when anything changed.
#include "services/meglet.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/browse_helpers.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/cdx_file.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace services {

namespace {

namespace fs = rt::core::fs;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::Structure;
using rt::dbf::WorkArea;

using StageHook = std::function<void(std::string_view, std::string_view)>;
StageHook g_stage_hook;

void stage(std::string_view name, std::string_view table) {
  if (g_stage_hook) g_stage_hook(name, table);
}

// ---- Files of the company ---------------------------------------------------------------------

constexpr std::string_view kRebuildMarker = "atepit.jel";
constexpr std::string_view kNew = "ujtabla";
constexpr std::string_view kOld = "regi";

std::string upper(std::string_view text) { return rt::core::upper(text); }
std::string text_of(WorkArea& area, std::string_view field) {
  return area.field_pos(field) < 0 ? std::string() : alltrim(area.get(field).as_text());
}
//! A field read as a number, whether stored as one or as its digits; 0 when the table has no such field.
double number_of(WorkArea& area, std::string_view field) {
  if (area.field_pos(field) < 0) return 0;
  const Value v = area.get(field);
  return v.is_number() ? v.as_number() : rt::core::parse_field_number(alltrim(v.as_text()));
}
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
std::string zero_padded(std::string_view number) {
  return rt::core::strzero(rt::core::parse_field_number(alltrim(number)), 6);
}

//! Runs `open` until no other workstation holds the file in a conflicting mode, with the
//! program's note while it waits; every other error goes on.
template <class Fn>
auto opening(const fs::Path& file, Fn&& open) {
  for (bool noted = false;;) {
    try {
      return open();
    } catch (const rt::core::RuntimeError& e) {
      if (e.error().code != rt::core::ErrorCode::shared) throw;
      if (!noted) framework::SZOVEGABLAK("A program file nyitásra várakozik. "_852 + file.string());
      noted = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

//! The folders of the run and the tests on their files.
struct Folders {
  fs::Path company, etalon, program;

  fs::Path file(std::string_view name, std::string_view ext) const {
    return fs::resolve(company / (std::string(name) + std::string(ext)));
  }
  fs::Path dbf(std::string_view name) const { return file(name, ".dbf"); }
  fs::Path templ(std::string_view name, std::string_view ext = ".dbf") const {
    return fs::resolve(etalon / (std::string(name) + std::string(ext)));
  }
  bool has(std::string_view name) const { return fs::file_exists(dbf(name)); }
  void remove(std::string_view name, std::string_view ext) const { fs::remove_file(file(name, ext)); }

  //! The structure of a company table; nullopt when the table is missing. A damaged header
  //! throws the engine's corruption error.
  std::optional<Structure> layout(std::string_view name) const {
    if (!has(name)) return std::nullopt;
    const fs::Path file = dbf(name);
    return opening(file, [&] { return rt::dbf::Table::open(file, {rt::dbf::OpenMode::shared, true}); })->structure();
  }
  //! The table exists and lacks `field`.
  bool lacks(std::string_view name, std::string_view field) const {
    const auto s = layout(name);
    return s && !s->has(field);
  }
  //! The table exists and `field` has `width`.
  bool width_is(std::string_view name, std::string_view field, std::uint32_t width) const {
    const auto s = layout(name);
    return s && s->has(field) && s->field(static_cast<std::size_t>(s->position(field))).width == width;
  }
};

//! A table of the run, open in an area of its own until the scope ends.
class Open {
 public:
  Open(const fs::Path& file, bool exclusive, bool with_index = true) : uncaught_(std::uncaught_exceptions()) {
    static int counter = 0;
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    const std::string alias = "MEGLET" + std::to_string(++counter % 10000);
    // Shared opens only read: every write of the run wants the table to itself.
    area_ = opening(file, [&] {
      return &ws.open(file, alias, {exclusive ? rt::dbf::OpenMode::exclusive : rt::dbf::OpenMode::shared, !exclusive},
                      rt::dbf::IndexOptions{with_index, with_index});
    });
    number_ = area_->number();
  }
  ~Open() noexcept(false) {
    try {
      rt::dbf::workspace().close(number_);
    } catch (...) {
      if (std::uncaught_exceptions() == uncaught_) throw;
    }
  }
  Open(const Open&) = delete;
  Open& operator=(const Open&) = delete;
  WorkArea& operator*() const { return *area_; }
  WorkArea* operator->() const { return area_; }

 private:
  WorkArea* area_ = nullptr;
  int number_ = 0;
  int uncaught_;
};

//! Every live record of an area, in record order.
template <class Fn>
void each_record(WorkArea& area, Fn&& fn) {
  for (std::uint32_t r = 1, n = area.record_count(); r <= n; ++r) {
    area.go_to(r);
    if (area.deleted()) continue;
    fn();
  }
}

// ---- Rebuilding a table ----------------------------------------------------------------------

//! The new record of a rebuild while it is filled: values by the new layout's positions,
//! first copied from the old record by name and type.
struct Row {
  WorkArea& old;
  const Structure& layout;
  std::vector<Value> values;

  bool has(std::string_view name) const { return layout.has(name); }
  std::string text(std::string_view name) const {
    const int pos = layout.position(name);
    return pos < 0 || !values[static_cast<std::size_t>(pos)].is_text() ? std::string()
                                                                      : alltrim(values[static_cast<std::size_t>(pos)].as_text());
  }
  void set(std::string_view name, Value v) {
    const int pos = layout.position(name);
    if (pos >= 0) values[static_cast<std::size_t>(pos)] = std::move(v);
  }
};

//! How one table is rebuilt. By default the template's rows go and every live old record
//! comes over, fields of equal name and type copied.
struct Rebuild {
  std::string table;
  //! Changes a row before it is written; false leaves the row out.
  std::function<bool(Row&)> fix;
  //! Keeps the template's own rows.
  bool keep_template_rows = false;
  //! Fills the new table instead of the record-by-record copy.
  std::function<void(WorkArea& fresh, WorkArea& old)> fill;
};

[[noreturn]] void file_error(rt::core::ErrorCode code, std::string operation, const fs::Path& file) {
  throw rt::core::RuntimeError(
      rt::core::Error{.code = code, .subsystem = "MEGLET", .operation = std::move(operation), .filename = file.string()});
}

void write_marker(const Folders& f, std::string_view table, std::string_view phase) {
  const fs::Path tmp = f.company / "atepit.tmp";
  if (!fs::write_file(tmp, std::string(table) + "\n" + std::string(phase) + "\n") ||
      !fs::rename(tmp, f.company / std::string(kRebuildMarker)))
    file_error(rt::core::ErrorCode::write, "write", f.company / std::string(kRebuildMarker));
}

//! Moves `from` to `to` when `from` exists, replacing `to`.
void move_over(const fs::Path& from, const fs::Path& to) {
  if (!fs::file_exists(from)) return;
  fs::remove_file(to);
  if (!fs::rename(from, to))
    file_error(rt::core::ErrorCode::write, "rename", from);
}

void remove_set(const Folders& f, std::string_view name) {
  for (const char* ext : {".dbf", ".fpt", ".dbt", ".cdx"}) f.remove(name, ext);
}

//! The swap of a built table (rule 2), from wherever an earlier run stopped: the old files
//! move aside, then the new memo file, then the new table take their names.
void finish_swap(const Folders& f, const std::string& table) {
  if (fs::file_exists(f.file(kNew, ".dbf"))) {
    if (fs::file_exists(f.file(table, ".dbf"))) {
      // Old files still in place: first time through, or cut short before the table moved.
      move_over(f.file(table, ".dbf"), f.company / (std::string(kOld) + ".dbf"));
      move_over(f.file(table, ".fpt"), f.company / (std::string(kOld) + ".fpt"));
    }
    stage("old moved", table);
    move_over(f.file(table, ".dbt"), f.company / (std::string(kOld) + ".dbt"));
    if (fs::file_exists(f.file(kNew, ".fpt"))) {
      move_over(f.file(table, ".fpt"), f.company / (std::string(kOld) + ".fpt"));
      move_over(f.file(kNew, ".fpt"), f.company / (table + ".fpt"));
    }
    stage("memo moved", table);
    move_over(f.file(kNew, ".dbf"), f.company / (table + ".dbf"));
  }
  stage("swapped", table);
  f.remove(table, ".cdx");
  remove_set(f, kOld);
  f.remove(kRebuildMarker, "");
}

//! Puts right what a run cut short left of a rebuild: a build is undone, a swap finished.
void recover(const Folders& f) {
  const fs::Path marker = f.company / std::string(kRebuildMarker);
  const auto text = fs::read_file(marker);
  if (!text) {
    remove_set(f, kNew);
    return;
  }
  // Two lines: the table, then "build" or "swap".
  std::vector<std::string> lines(2);
  std::size_t line = 0;
  for (char c : *text) {
    if (c == '\n') {
      if (++line == lines.size()) break;
    } else if (c != '\r') {
      lines[line] += c;
    }
  }
  const std::string& table = lines[0];
  const std::string& phase = lines[1];
  if (phase == "swap" && !table.empty()) {
    finish_swap(f, table);
  } else {
    remove_set(f, kNew);
    fs::remove_file(marker);
  }
}

//! Copies a template (and its memo file) to the temporary name.
void copy_template_to_new(const Folders& f, std::string_view table) {
  remove_set(f, kNew);
  if (!fs::copy_file(f.templ(table), f.company / (std::string(kNew) + ".dbf")))
    file_error(rt::core::ErrorCode::create, "copy", f.templ(table));
  if (fs::file_exists(f.templ(table, ".fpt"))) fs::copy_file(f.templ(table, ".fpt"), f.company / (std::string(kNew) + ".fpt"));
}

void rebuild(const Folders& f, const Rebuild& plan) {
  const std::string table = plan.table;
  if (!f.has(table) || !fs::file_exists(f.templ(table))) return;
  write_marker(f, table, "build");
  copy_template_to_new(f, table);
  {
    Open fresh(f.file(kNew, ".dbf"), true, false);
    if (!plan.keep_template_rows) fresh->table().zap();
    Open old(f.dbf(table), true, false);
    if (plan.fill) {
      plan.fill(*fresh, *old);
    } else {
      const Structure& layout = fresh->structure();
      const Structure& from = old->structure();
      std::vector<std::pair<int, int>> same;  // old position, new position
      for (std::size_t i = 0; i < from.size(); ++i) {
        const int pos = layout.position(from.field(i).name);
        if (pos >= 0 && layout.field(static_cast<std::size_t>(pos)).type == from.field(i).type)
          same.emplace_back(static_cast<int>(i), pos);
      }
      // Ids of five characters are numbers: widened, they are zero-padded, never left-aligned.
      const bool short_ids = from.has("TAZON") && from.field(static_cast<std::size_t>(from.position("TAZON"))).width == 5;
      each_record(*old, [&] {
        Row row{*old, layout, std::vector<Value>(layout.size())};
        for (const auto& [o, n] : same) row.values[static_cast<std::size_t>(n)] = old->get(o);
        if (short_ids && !row.text("TAZON").empty()) row.set("TAZON", Value(zero_padded(row.text("TAZON"))));
        if (plan.fix && !plan.fix(row)) return;
        std::vector<std::pair<int, Value>> values;
        for (std::size_t i = 0; i < row.values.size(); ++i)
          if (!row.values[i].is_nil()) values.emplace_back(static_cast<int>(i), std::move(row.values[i]));
        fresh->append_record(values);
        if (fresh->record_count() == 1) stage("appending", table);
      });
    }
  }
  stage("built", table);
  write_marker(f, table, "swap");
  finish_swap(f, table);
}

//! Puts the empty template in the place of a table, or of a missing one, by the same swap as
//! a rebuild: whole or not at all.
void copy_template(const Folders& f, const std::string& table) {
  if (!fs::file_exists(f.templ(table))) return;
  copy_template_to_new(f, table);
  write_marker(f, table, "swap");
  finish_swap(f, table);
}

// ---- The VAT category maps -----------------------------------------------------------------

struct OldCategory {
  std::string code, line, replacement;
  bool keep = false;
};
struct OldColumn {
  char direction;
  char column;
  std::string line;
  bool keep = false;
};

struct Run {
  const MegletContext& context;
  Folders f;
  bool show = true;
  bool changed = false;
  bool document_types = false;  //!< old entries without a document type were converted
  bool converted = false;       //!< step 6 converted a table
  std::vector<OldCategory> categories;
  std::vector<OldColumn> columns;
  bool maps_refused = false;
};

const OldCategory* category(const Run& run, std::string_view code) {
  for (const auto& c : run.categories)
    if (c.code == code) return &c;
  return nullptr;
}

std::string REGI_AFAMOD_CSERE(const Run& run, std::string_view old);

//! The return line of an old category (the rule shared by the entries and the opening analytics).
std::string old_category_line(const Run& run, std::string_view code, std::string_view rate) {
  if (code == "EB" && rate == "AM") return "ES";
  if (const OldCategory* c = category(run, code)) return c->line;
  if (starts_with(code, "E")) return "E";
  if (starts_with(code, "B")) return "B";
  return "IK";
}

const OldColumn* column(const Run& run, char direction, char col) {
  for (const auto& c : run.columns)
    if (c.direction == direction && c.column == col) return &c;
  return nullptr;
}

//! Lets the user assign an own category to one return line; the AFASOROK index chosen.
std::size_t choose_line(const Run& run, const std::string& code, const std::string& name) {
  const auto& rows = run.context.rows;
  std::vector<char> marks(rows.size(), ' ');
  const framework::WindowSpec place{.top = 5, .left = 1, .height = 36, .width = 97, .title = "*65 bevallás sorok"_852};
  framework::ScopedWindow window(place);
  rt::term::screen().say(0, 1, "ÁFA kategória:"_852 + " " + code + " " + name);
  rt::widgets::Browse browse(2, 0, place.height - 5, place.width - 1);
  auto at = [&] { return static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1); };
  rt::widgets::BrowseColumn mark;
  mark.width = 1;
  mark.value = [&] { return Value(std::string(1, marks[at()])); };
  browse.add_column(std::move(mark));
  rt::widgets::BrowseColumn number;
  number.width = 7;
  number.value = [&] { return Value(rows[at()].SORSZAM); };
  browse.add_column(std::move(number));
  rt::widgets::BrowseColumn text;
  text.width = 85;
  text.value = [&] { return Value(rows[at()].NEV); };
  browse.add_column(std::move(text));
  browse.set_colour_spec("W/B  , B/W , W+/B , GR+/R , W/G , BG+/B , N+/W , N/G");
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(rows.size()));
  framework::attach_array(browse);
  framework::Menu bar{{"[ÁFA bevallás sorhoz hozzárendel/levesz(Enter)]"_852, rt::term::K_ENTER, true, false, -1},
                      {"[Kilépés(Esc)]"_852, rt::term::K_ESC, true, false, 0}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  const auto on_key = [&](const framework::MenuKey& key) {
    if (key == framework::MenuKey(rt::term::K_ENTER)) {
      if (rt::core::contains("F", rows[at()].JELLEG)) {
        framework::W_UZENET("Nem választható, nem tételsor."_852);
        return framework::KeyOutcome::redraw;
      }
      marks[at()] = marks[at()] == '*' ? ' ' : '*';
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(rt::term::K_ESC)) {
      const auto count = std::count(marks.begin(), marks.end(), '*');
      if (count == 1) return framework::KeyOutcome::close;
      framework::W_UZENET(count == 0 ? "Min. egy bevallás sort ki kell jelölni."_852
                                     : "Itt csak egy bevallás sor választható."_852);
      return framework::KeyOutcome::redraw;
    }
    return framework::KeyOutcome::ignored;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = on_key});
  return static_cast<std::size_t>(std::find(marks.begin(), marks.end(), '*') - marks.begin());
}

//! Fills the category maps once per run. False when own categories would need the row
//! list and it is empty: the caller then leaves the conversion alone (rule 4).
bool AFAPAR_FELTOLT(Run& run) {
  framework::TraceFrame frame("AFAPAR_FELTOLT");
  if (run.maps_refused) return false;
  if (!run.categories.empty()) return true;
  run.categories = {{"BB", "B", "", true},   {"EE", "EKK", "", false}, {"EB", "E", "", true},
                    {"II", "IK", "", false}, {"BK", "B", "BB", true},  {"BS", "BS", "BB", false},
                    {"BT", "B", "", true}};
  run.columns = {{'E', 'A', "EAP"},  {'E', 'T', "ETE"}, {'E', 'E', "ELO1"}, {'E', 'B', "ELO2"}, {'E', 'M', ""},
                 {'B', 'B', "BSNA"}, {'B', 'T', "BTE"}, {'B', 'A', "BAP"},  {'B', 'I', "BTE"},  {'B', 'P', "BAP"},
                 {'B', 'E', "BEVA"}, {'I', 'B', "BSNA"}, {'I', 'T', "BTE"}, {'I', 'A', "BAP"},  {'I', 'I', "BTE"},
                 {'I', 'P', "BAP"}};
  const Folders& f = run.f;
  if (!f.has("afakat")) return true;
  // The codes in use: the entries' first, the old analytics' failing that.
  std::set<std::string> used_entries, used_anal;
  for (const auto& [table, used] : {std::pair{"tetel", &used_entries}, std::pair{"anal", &used_anal}}) {
    if (!f.has(table)) continue;
    Open t(f.dbf(table), false, false);
    if (t->field_pos("AFAMOD") < 0) continue;
    each_record(*t, [&] { used->insert(upper(text_of(*t, "AFAMOD"))); });
  }
  std::vector<std::pair<std::string, std::string>> own;  // code, name
  {
    Open afakat(f.dbf("afakat"), false, false);
    each_record(*afakat, [&] {
      const std::string code = upper(text_of(*afakat, "KOD"));
      if (code.empty() || category(run, code)) return;
      if (!used_entries.count(code) && !used_anal.count(code)) return;
      own.emplace_back(code, text_of(*afakat, "NEV"));
    });
  }
  if (own.empty()) return true;
  if (run.context.rows.empty()) {
    run.categories.clear();
    run.columns.clear();
    run.maps_refused = true;
    framework::W_UZENET(
        "Saját felvételű ÁFA kategóriák vannak, de nincs ÁFA bevallás sor,;amelyhez hozzárendelhetők: az átalakítás elmarad."_852);
    return false;
  }
  framework::ScopedWindow whole(framework::WindowSpec{});
  framework::W_UZENET("Saját felvételű ÁFA kategóriákkal dolgozik,;ezeket ÁFA bevallás sorhoz kell rendelnie!"_852);
  for (const auto& [code, name] : own) {
    const std::size_t chosen = choose_line(run, code, name);
    const AfaSor& row = run.context.rows[chosen];
    const std::string line = alltrim(row.AFASOR);
    const bool keep = !alltrim(row.AFAKULCS).empty();
    run.categories.push_back({code, line, starts_with(code, "B") ? "BB" : starts_with(code, "E") ? "EE" : "II", keep});
  }
  return true;
}

std::string REGI_AFAMOD_CSERE(const Run& run, std::string_view old) {
  const std::string code = alltrim(old);
  if (code.empty()) return {};
  if (const OldCategory* c = category(run, code); c && !c->replacement.empty()) return c->replacement;
  return code;
}

//! Deletes the blank records of every company table, and in the entry tables the records
//! without an id, then packs.
void URESREKORDOK(const Run& run) {
  framework::TraceFrame frame("URESREKORDOK");
  for (const auto& entry : fs::list(run.f.company, "*.dbf")) {
    const std::string name = rt::core::lower(entry.name.substr(0, entry.name.size() - 4));
    const bool entries = name == "tetel" || name == "tart" || name == "kov";
    Open t(run.f.company / entry.name, true);
    bool any = false;
    each_record(*t, [&] {
      if (t->blank() || (entries && t->field_pos("TAZON") >= 0 && text_of(*t, "TAZON").empty())) {
        t->blank_and_delete();
        any = true;
      }
    });
    if (any) {
      t->commit();
      t->table().pack();
    }
  }
}

//! The document types of old entries, from their lines and the kinds of their accounts.
void BIZBEALL(const Run& run) {
  framework::TraceFrame frame("BIZBEALL");
  const Folders& f = run.f;
  if (!f.has("tetel")) return;
  std::map<std::string, char> kinds;  // account -> TIPUS
  if (f.has("szamla")) {
    Open szamla(f.dbf("szamla"), false, false);
    each_record(*szamla, [&] {
      const std::string t = text_of(*szamla, "TIPUS");
      kinds[upper(text_of(*szamla, "KOD"))] = t.empty() ? ' ' : t[0];
    });
  }
  std::multimap<std::string, std::string> debit, credit;  // TAZON -> SZAMLA
  for (auto [table, lines] : {std::pair{"tart", &debit}, std::pair{"kov", &credit}}) {
    if (!f.has(table)) continue;
    Open t(f.dbf(table), false, false);
    each_record(*t, [&] { lines->emplace(text_of(*t, "TAZON"), upper(text_of(*t, "SZAMLA"))); });
  }
  auto any_line = [](const std::multimap<std::string, std::string>& lines, const std::string& id, auto&& test) {
    const auto [from, to] = lines.equal_range(id);
    for (auto it = from; it != to; ++it)
      if (test(it->second)) return true;
    return false;
  };
  auto cash_or_bank = [&](const std::string& account) {
    const auto it = kinds.find(account);
    return it != kinds.end() && (it->second == 'P' || it->second == 'B');
  };
  Open tetel(f.dbf("tetel"), true);
  // The direction of a reference: its sales entry first, its purchase entry failing that.
  std::map<std::string, char> sales, purchases;
  each_record(*tetel, [&] {
    const std::string journal = upper(text_of(*tetel, "NAPLO"));
    const std::string reference = upper(text_of(*tetel, "HIVSZAM"));
    const std::string afamod = text_of(*tetel, "AFAMOD");
    if (reference.empty() || afamod.empty()) return;
    if (starts_with(journal, "E")) sales.emplace(reference, afamod[0]);
    if (starts_with(journal, "S")) purchases.emplace(reference, afamod[0]);
  });
  each_record(*tetel, [&] {
    const std::string id = text_of(*tetel, "TAZON");
    std::string type;
    if (!text_of(*tetel, "ST_TT").empty()) {
      type = "J";
    } else if (any_line(debit, id, [](const std::string& a) { return starts_with(a, "467"); }) ||
               any_line(credit, id, [](const std::string& a) { return starts_with(a, "466"); })) {
      type = "-";
    } else {
      const std::string journal = upper(text_of(*tetel, "NAPLO"));
      if (!starts_with(journal, "P") && !starts_with(journal, "B")) return;
      char direction = 0;
      const std::string afamod = upper(text_of(*tetel, "AFAMOD"));
      const std::string reference = upper(text_of(*tetel, "HIVSZAM"));
      if (!afamod.empty()) {
        direction = afamod[0];
      } else if (!reference.empty()) {
        if (const auto s = sales.find(reference); s != sales.end())
          direction = s->second;
        else if (const auto p = purchases.find(reference); p != purchases.end())
          direction = p->second;
      }
      direction = static_cast<char>(std::toupper(static_cast<unsigned char>(direction)));
      if ((direction == 'B' || direction == 'I') && any_line(debit, id, cash_or_bank))
        type = "-";
      else if (direction == 'E' && any_line(credit, id, cash_or_bank))
        type = "-";
    }
    if (!type.empty()) tetel->put("BIZTIP", Value(type));
  });
}

// ---- The steps -------------------------------------------------------------------------------

//! Step 6: tables whose memos are still in DBT files.
void convert_dbt_tables(Run& run) {
  const Folders& f = run.f;
  std::vector<std::string> tables;
  for (const auto& e : fs::list(f.company, "*.dbt")) {
    const std::string name = upper(e.name);
    if (name == "MODTETEL.DBT") continue;
    tables.push_back(rt::core::lower(e.name.substr(0, e.name.size() - 4)));
  }
  if (tables.empty()) return;
  if (!AFAPAR_FELTOLT(run)) return;
  run.changed = true;
  for (const std::string& x : tables) {
    if (x == "flevel") {
      // The letters start again from the template; the old memo file goes with the old table.
      copy_template(f, "flevel");
      f.remove("flevel", ".dbt");
      continue;
    }
    if (!f.has(x) || !fs::file_exists(f.templ(x))) continue;
    const auto old = f.layout(x);
    const bool entries = x == "tetel";
    if (entries && !old->has("BIZTIP")) run.document_types = true;
    const bool short_ids = old->has("TAZON") && old->field(static_cast<std::size_t>(old->position("TAZON"))).width == 5;
    rebuild(f, {.table = x, .fix = [&, short_ids, entries](Row& row) {
      if (short_ids && !row.text("TAZON").empty()) {
        if (entries)
          for (const char* id : {"ARFTAZON", "ST_TT", "STORNO"})
            if (!row.text(id).empty()) row.set(id, Value(zero_padded(row.text(id))));
      }
      const std::string afamod = upper(row.text("AFAMOD"));
      if (entries && !afamod.empty()) {
        row.set("AFASOR1", Value(old_category_line(run, afamod, row.text("AFAKULCS"))));
        const std::string megj = text_of(row.old, "MEGJ");
        if (!megj.empty()) {
          const OldColumn* c = column(run, afamod[0], upper(megj)[0]);
          row.set("AFASOR2", Value(c ? c->line : std::string()));
        }
        row.set("AFAMOD", Value(REGI_AFAMOD_CSERE(run, afamod)));
      }
      return true;
    }});
    f.remove(x, ".dbt");
    run.converted = true;
  }
}

//! Step 7: the entries converted from DBT get their posting kinds and clean codes.
void finish_converted_entries(Run& run) {
  const Folders& f = run.f;
  if (!run.converted) return;
  if (f.has("tetel")) {
    Open tetel(f.dbf("tetel"), true);
    each_record(*tetel, [&] {
      if (text_of(*tetel, "TAZON").empty()) return;
      tetel->put("KOD", Value(upper(tetel->get("KOD").as_text())));
      std::string date = tetel->get("KONYVELES").as_text();
      const std::string day = date.size() >= 8 ? date.substr(6, 2) : "";
      std::string kind = "S";
      if (day == "00") {
        date.replace(6, 2, "01");
        kind = "N";
      } else if (day == "32") {
        date.replace(6, 2, "31");
        kind = "Z";
      }
      tetel->put("KONYVELES", Value(date));
      tetel->put("KONYVTIPUS", Value(kind));
      if (text_of(*tetel, "DNEM").empty()) tetel->put("DNEM", Value("HUF"));
      tetel->put("HIVSZAM", Value(upper(tetel->get("HIVSZAM").as_text())));
    });
  }
  for (const char* name : {"modtetel.dbf", "modtetel.dbt", "modtart.dbf", "modkov.dbf", "bejszla.dbf", "afakat.dbf",
                           "afakulcs.dbf", "afakiem.dbf", "temp.dbf"})
    fs::remove_file(f.company / name);
  URESREKORDOK(run);
}

//! Step 8: the old opening analytics "anal" become `anal_fej` and `anal_tet`.
void convert_opening_analytics(Run& run) {
  const Folders& f = run.f;
  if (f.has("anal_fej")) return;
  run.changed = true;
  const bool old_exists = f.has("anal");
  copy_template(f, "anal_fej");
  copy_template(f, "anal_tet");
  if (!old_exists) return;
  int last = 0;
  {
    Open anal(f.dbf("anal"), false, false);
    Open fej(f.dbf("anal_fej"), true, false);
    Open tet(f.dbf("anal_tet"), true, false);
    const Structure& from = anal->structure();
    each_record(*anal, [&] {
      const std::string afamod = upper(text_of(*anal, "AFAMOD"));
      if (text_of(*anal, "HIVSZAM").empty() || afamod.empty()) return;
      const std::string id = rt::core::strzero(++last, 6);
      std::vector<std::pair<int, Value>> head;
      for (std::size_t i = 0; i < from.size(); ++i) {
        const int pos = fej->field_pos(from.field(i).name);
        if (pos >= 0 && fej->structure().field(static_cast<std::size_t>(pos)).type == from.field(i).type)
          head.emplace_back(pos, anal->get(static_cast<int>(i)));
      }
      auto set = [&](std::string_view name, Value v) {
        const int pos = fej->field_pos(name);
        if (pos < 0) return;
        std::erase_if(head, [pos](const auto& p) { return p.first == pos; });
        head.emplace_back(pos, std::move(v));
      };
      if (text_of(*anal, "DNEM").empty()) set("DNEM", Value("HUF"));
      set("HIVSZAM", Value(upper(text_of(*anal, "HIVSZAM"))));
      set("KOD", Value(upper(text_of(*anal, "KOD"))));
      set("NY_FEJAZON", Value(id));
      set("PFORG", Value(starts_with(afamod, "B") ? "N" : " "));
      set("V_SZ", Value(starts_with(afamod, "E") ? "E" : "S"));
      fej->append_record(head);

      const std::string rate = text_of(*anal, "AFAKULCS");
      const double percent = number_of(*anal, "AFAKULCS");
      auto amount = [&](std::string_view field) {
        return anal->field_pos(field) < 0 ? 0.0 : anal->get(field).as_number();
      };
      const double brutto = amount("BRUTTO"), dbrutto = amount("DBRUTTO");
      double netto = brutto, afa = 0, dnetto = dbrutto, dafa = 0;
      if (percent != 0) {
        netto = rt::core::round_half_away(std::fabs(brutto) / (100 + percent) * 100, 0);
        afa = std::fabs(brutto) - netto;
        dnetto = rt::core::round_half_away(std::fabs(dbrutto) / (100 + percent) * 100, 0);
        dafa = std::fabs(dbrutto) - dnetto;
        if (brutto < 0) netto = -netto, afa = -afa, dnetto = -dnetto, dafa = -dafa;
      }
      auto pos = [&](std::string_view name) { return tet->field_pos(name); };
      tet->append_record({{pos("NY_FEJAZON"), Value(id)},
                          {pos("NY_TETAZON"), Value("001")},
                          {pos("AFAMOD"), Value(run.converted ? REGI_AFAMOD_CSERE(run, afamod) : afamod)},
                          {pos("AFAKULCS"), Value(rate)},
                          {pos("AFASOR1"), Value(old_category_line(run, afamod, rate))},
                          {pos("NETTO"), Value::number(netto, 2)},
                          {pos("AFA"), Value::number(afa, 2)},
                          {pos("DNETTO"), Value::number(dnetto, 2)},
                          {pos("DAFA"), Value::number(dafa, 2)}});
    });
  }
  if (f.has("razon")) {
    Open razon(f.dbf("razon"), true);
    razon->go_top();
    if (!razon->eof()) razon->put("NY_FEJAZON", Value(rt::core::strzero(last, 6)));
  }
  f.remove("anal", ".dbf");
}

//! Step 9: per-journal posting templates join `gazdesem`.
void merge_posting_templates(Run& run) {
  const Folders& f = run.f;
  if (!f.has("gazdesem")) return;
  if (f.lacks("gazdesem", "NAPLO")) copy_template(f, "gazdesem");
  std::vector<std::string> files;
  for (const auto& e : fs::list(f.company, "GAZD*.dbf"))
    if (upper(e.name) != "GAZDESEM.DBF") files.push_back(e.name);
  if (files.empty()) return;
  Open gazdesem(f.dbf("gazdesem"), true);
  if (gazdesem->record_count() != 0) return;
  for (const std::string& name : files) {
    const std::string journal = upper(name.substr(4, name.size() - 8));
    {
      Open old(f.company / name, false, false);
      const Structure& from = old->structure();
      each_record(*old, [&] {
        std::vector<std::pair<int, Value>> values;
        for (std::size_t i = 0; i < from.size(); ++i) {
          const int pos = gazdesem->field_pos(from.field(i).name);
          if (pos >= 0 && gazdesem->structure().field(static_cast<std::size_t>(pos)).type == from.field(i).type &&
              from.field(i).name != "NAPLO" && from.field(i).name != "AFAMOD")
            values.emplace_back(pos, old->get(static_cast<int>(i)));
        }
        values.emplace_back(gazdesem->field_pos("NAPLO"), Value(journal));
        if (gazdesem->field_pos("AFAMOD") >= 0)
          values.emplace_back(gazdesem->field_pos("AFAMOD"), Value(REGI_AFAMOD_CSERE(run, text_of(*old, "AFAMOD"))));
        gazdesem->append_record(values);
      });
    }
    fs::remove_file(f.company / name);
  }
}

//! Appends every live record of `from` to `to`, fields of equal name and type, `skip` leaving some out.
void append_by_name(WorkArea& to, WorkArea& from, const std::function<bool()>& skip = {}) {
  const Structure& s = from.structure();
  each_record(from, [&] {
    if (skip && skip()) return;
    std::vector<std::pair<int, Value>> values;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const int pos = to.field_pos(s.field(i).name);
      if (pos >= 0 && to.structure().field(static_cast<std::size_t>(pos)).type == s.field(i).type)
        values.emplace_back(pos, from.get(static_cast<int>(i)));
    }
    to.append_record(values);
  });
}

//! Step 10: the old payment-method table.
void convert_payment_methods(Run& run) {
  const Folders& f = run.f;
  if (!f.has("fizmod")) return;
  if (f.has("fmkod")) {
    Open fmkod(f.dbf("fmkod"), true);
    Open fizmod(f.dbf("fizmod"), false, false);
    append_by_name(*fmkod, *fizmod, [&] {
      const std::string code = upper(text_of(*fizmod, "KOD"));
      return code == "A" || code == "K";
    });
  }
  f.remove("fizmod", ".dbf");
}

//! Step 11: list languages of the old settings table.
void convert_program_settings(Run& run) {
  const fs::Path rparam = fs::resolve(run.f.program / "rparam.dbf");
  if (!fs::file_exists(rparam)) return;
  std::string first, second;
  {
    Open t(rparam, false, false);
    t->go_top();
    first = text_of(*t, "NYELV1");
    second = text_of(*t, "NYELV2");
  }
  framework::INIMOD("nyelv1", first);
  framework::INIMOD("nyelv2", second);
  fs::remove_file(rparam);
}

//! Step 12: the ids of 5 and the account numbers of 6 characters.
void widen_old_fields(Run& run) {
  const Folders& f = run.f;
  for (const auto& e : fs::list(f.company, "*.dbf")) {
    const std::string up = upper(e.name);
    if (starts_with(up, "MN0") || starts_with(up, "LI0") || starts_with(up, "KO0")) continue;
    const std::string name = rt::core::lower(e.name.substr(0, e.name.size() - 4));
    const bool accounts = name == "szamla";
    const bool old_accounts = accounts && f.width_is(name, "KOD", 6);
    if (!f.width_is(name, "TAZON", 5) && !f.width_is(name, "SZAMLA", 6) && !old_accounts) continue;
    if (!fs::file_exists(f.templ(name))) continue;
    run.changed = true;
    rebuild(f, {.table = name});
    if (!old_accounts) continue;
    Open szamla(f.dbf(name), true, false);
    std::vector<std::string> codes;
    each_record(*szamla, [&] { codes.push_back(upper(text_of(*szamla, "KOD"))); });
    std::sort(codes.begin(), codes.end());
    auto subdivided = [&](const std::string& code) {
      const auto next = std::upper_bound(codes.begin(), codes.end(), code);
      return next != codes.end() && starts_with(*next, code);
    };
    each_record(*szamla, [&] {
      const std::string type = upper(text_of(*szamla, "TIPUS"));
      if ((type == "B" || type == "P") && text_of(*szamla, "DNEM").empty() &&
          !subdivided(upper(text_of(*szamla, "KOD"))))
        szamla->put("DNEM", Value("HUF"));
    });
  }
}

//! Step 22: the old VAT-return table with a column group per kind becomes one row per line.
void convert_vat_return(Run& run) {
  const Folders& f = run.f;
  if (!f.lacks("afabev", "AFASOR")) return;
  if (!AFAPAR_FELTOLT(run)) return;
  run.changed = true;
  rebuild(f, {.table = "afabev", .fill = [&](WorkArea& fresh, WorkArea& old) {
    std::vector<std::string> order;
    std::map<std::string, std::pair<double, double>> sums;
    auto amount = [&](const std::string& field) {
      return old.field_pos(field) < 0 ? 0.0 : old.get(field).as_number();
    };
    auto add = [&](const std::string& period, const std::string& line, const std::string& rate,
                   const std::string& revision, double net, double vat) {
      if (net == 0) return;
      const std::string key = rt::core::padr(period, 6) + rt::core::padr(line, 4) + rt::core::padr(rate, 2) +
                              rt::core::padr(revision, 1);
      if (!sums.count(key)) order.push_back(key);
      sums[key].first += net;
      sums[key].second += vat;
    };
    each_record(old, [&] {
      const std::string period = text_of(old, "AFAHONAP");
      const std::string afamod = upper(text_of(old, "AFAMOD"));
      const std::string rate = text_of(old, "AFAKULCS");
      struct Group {
        char letter;
        std::string net, vat;
      };
      static const Group groups[] = {{0, "NETTO", "AFA"},     {'A', "NETTOAP", "AFAAP"}, {'T', "NETTOT", "AFAT"},
                                     {'B', "NETTOB", "AFAB"}, {'I', "NETTOI", "AFAI"},   {'P', "NETTOP", "AFAP"},
                                     {'E', "NETTOE", "AFAE"}};
      for (const Group& g : groups) {
        const double net = amount(g.net), vat = amount(g.vat), net_o = amount(g.net + "O"), vat_o = amount(g.vat + "O");
        if (net == 0 && vat == 0 && net_o == 0 && vat_o == 0) continue;
        std::string line;
        bool keep = false;
        if (g.letter == 0) {
          line = old_category_line(run, afamod, rate);
          const OldCategory* c = category(run, afamod);
          keep = c && c->keep;
        } else {
          const OldColumn* c = afamod.empty() ? nullptr : column(run, afamod[0], g.letter);
          if (!c || c->line.empty()) continue;
          line = c->line;
          keep = c->keep;
        }
        const std::string kept_rate = keep ? rate : "  ";
        add(period, line, kept_rate, " ", net, vat);
        add(period, line, kept_rate, "I", net_o, vat_o);
      }
    });
    for (const std::string& key : order) {
      fresh.append_record({{fresh.field_pos("AFAHONAP"), Value(key.substr(0, 6))},
                           {fresh.field_pos("AFASOR"), Value(key.substr(6, 4))},
                           {fresh.field_pos("AFAKULCS"), Value(key.substr(10, 2))},
                           {fresh.field_pos("ONREV"), Value(key.substr(12, 1))},
                           {fresh.field_pos("NETTO"), Value::number(sums[key].first, 0)},
                           {fresh.field_pos("AFA"), Value::number(sums[key].second, 0)}});
    }
  }});
}

//! Rebuilds that keep the template's rows and add the old ones the template lacks (steps 21, 37).
void merge_with_template(const Folders& f, const std::string& table, bool carry_impkod) {
  rebuild(f, {.table = table, .keep_template_rows = true, .fill = [&](WorkArea& fresh, WorkArea& old) {
    std::map<std::string, std::uint32_t> shipped;
    each_record(fresh, [&] { shipped[upper(text_of(fresh, "KOD"))] = fresh.recno(); });
    each_record(old, [&] {
      const std::string code = upper(text_of(old, "KOD"));
      if (const auto it = shipped.find(code); it != shipped.end()) {
        if (carry_impkod) {
          fresh.go_to(it->second);
          fresh.put("IMPKOD", old.get("IMPKOD"));
          fresh.commit();
        }
        return;
      }
      if (carry_impkod) {
        fresh.append_record({{fresh.field_pos("KOD"), Value(code)},
                             {fresh.field_pos("NEV"), Value(code)},
                             {fresh.field_pos("IMPKOD"), old.get("IMPKOD")}});
      } else {
        std::vector<std::pair<int, Value>> values;
        for (std::size_t i = 0; i < old.structure().size(); ++i) {
          const auto& field = old.structure().field(i);
          const int pos = fresh.field_pos(field.name);
          if (pos >= 0 && fresh.structure().field(static_cast<std::size_t>(pos)).type == field.type)
            values.emplace_back(pos, old.get(static_cast<int>(i)));
        }
        fresh.append_record(values);
      }
    });
  }});
}

//! Step 19: reminders for account kinds the chart has no account of.
void account_type_reminders(const Run& run) {
  if (!run.show || !run.f.has("szamla")) return;
  std::set<char> kinds;
  {
    Open szamla(run.f.dbf("szamla"), false, false);
    each_record(*szamla, [&] {
      const std::string t = upper(text_of(*szamla, "TIPUS"));
      if (!t.empty()) kinds.insert(t[0]);
    });
  }
  static const std::pair<char, const char*> kinds_named[] = {
      {'P', "Házipénztár"}, {'B', "Bank"}, {'V', "Vevő"}, {'S', "Szállító"}};
  for (const auto& [kind, name] : kinds_named) {
    if (kinds.count(kind)) continue;
    framework::W_UZENET("Ha a számlakeret tartalmaz "_852 + rt::core::utf8_to_cp852(name) +
                        " jellegű számlát,;kérem, a Törzsadatállományok-Számlakeret részben ezt;jelezze a rendszernek a számla típus megadásával."_852);
  }
}

//! Changes the live records of a company table that need it, in place with its index kept
//! right. The table is read first and opened for writing only when a record needs the change,
//! so a company that is up to date is only read, whoever else has it open.
//! True when some record was changed.
template <class Needs, class Change>
bool update_rows(const Folders& f, std::string_view table, Needs&& needs, Change&& change) {
  if (!f.has(table)) return false;
  bool any = false;
  {
    Open t(f.dbf(table), false, false);
    each_record(*t, [&] { any = any || needs(*t); });
  }
  if (!any) return false;
  Open t(f.dbf(table), true);
  each_record(*t, [&] {
    if (needs(*t)) change(*t);
  });
  return true;
}

//! A field of the current record is blank (false when the table has no such field).
bool blank_field(WorkArea& t, std::string_view field) {
  const int pos = t.field_pos(field);
  return pos >= 0 && rt::core::rtrim_view(t.raw(pos)).empty();
}

bool any_line_is(WorkArea& t, std::string_view line) {
  for (const char* field : {"AFASOR1", "AFASOR2", "AFASOR3"})
    if (text_of(t, field) == line) return true;
  return false;
}
void replace_line(WorkArea& t, std::string_view from, std::string_view to) {
  for (const char* field : {"AFASOR1", "AFASOR2", "AFASOR3"})
    if (text_of(t, field) == from) t.put(field, Value(std::string(to)));
}

//! Step 32: VAT line "E" at rate "AM" split at the end of September 2017.
void split_line_e(const Folders& f) {
  const bool split = update_rows(
      f, "afabev", [](WorkArea& t) { return text_of(t, "AFASOR") == "E" && t.get("AFAKULCS").as_text() == "AM"; },
      [](WorkArea& t) {
        // Quarterly periods end in "N", monthly ones in the month's digits.
        const std::string period = upper(text_of(t, "AFAHONAP"));
        const char last = period.empty() ? ' ' : period.back();
        std::string line = "ES";
        if (last == 'N')
          line = period <= "20173N" ? "ES" : "EF";
        else if (last >= '0' && last <= '9')
          line = period <= "201709" ? "ES" : "EF";
        t.put("AFASOR", Value(line));
        t.put("AFAKULCS", Value(""));
      });
  if (!split) return;
  update_rows(
      f, "tetel", [](WorkArea& t) { return t.get("AFAKULCS").as_text() == "AM" && any_line_is(t, "E"); },
      [](WorkArea& t) { replace_line(t, "E", t.get("TELJDAT").as_text().substr(0, 6) <= "201709" ? "ES" : "EF"); });
}

//! Step 39: the company settings of the old settings file.
void convert_company_settings(const Run& run) {
  const fs::Path file = fs::resolve(run.f.company / "cegparam.ini");
  const auto text = fs::read_file(file);
  if (!text) return;
  std::map<std::string, std::string> values;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = text->substr(start, end - start);
    start = end + 1;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    values[rt::core::lower(alltrim(line.substr(0, eq)))] = alltrim(rt::core::strtran(line.substr(eq + 1), "\r"));
  }
  for (const char* key : {"szla_path", "elotag_vevo", "elotag_szallito", "elotag_vegyes"})
    if (const auto it = values.find(key); it != values.end()) framework::CEGINFOKEZEL(key, it->second);
  fs::remove_file(file);
  fs::remove_file(fs::resolve(run.f.etalon / "cegparam.ini"));
}

//! Rule 6: reads the header, the tag directory, the tag headers and the root pages of an
//! index (cdx_file.cpp, note 14); the engine's error for the first that fails.
void check_index(const fs::Path& cdx) {
  opening(cdx, [&] { return rt::dbf::CdxFile::open(cdx, true); })->check_roots();
}
bool index_sound(const fs::Path& cdx) {
  try {
    check_index(cdx);
    return true;
  } catch (const rt::core::RuntimeError&) {
    return false;
  }
}

//! Rules 3 and 5: every company table is read before the first write, and so is the top of its
//! index. The indexes that fail are rebuilt by the company's re-index, and read again: one that
//! still fails stops the run with its error, the company unchanged but for the rebuilt indexes.
void check_headers(const Run& run) {
  const Folders& f = run.f;
  std::vector<fs::Path> damaged;
  for (const auto& e : fs::list(f.company, "*.dbf")) {
    const fs::Path file = f.company / e.name;
    opening(file, [&] { return rt::dbf::Table::open(file, {rt::dbf::OpenMode::shared, true}); });
    const std::string stem = e.name.substr(0, e.name.size() - 4);
    const std::optional<fs::Path> cdx = fs::find_existing(f.company / (stem + ".cdx"));
    if (cdx && !index_sound(*cdx)) damaged.push_back(*cdx);
  }
  if (damaged.empty()) return;
  if (run.context.reindex) run.context.reindex();
  for (const fs::Path& cdx : damaged)
    if (fs::file_exists(cdx)) check_index(cdx);
}

//! The steps of one shape: a test on the company's files and structures, what it does, and
//! whether it counts as a change (which decides the re-index).
//! What a step gives the books of an older version: a table they lack (no fields), or the
//! template's layout of a table that lacks one of `fields`.
struct Supplies {
  std::string table;
  std::vector<std::string> fields;
};

struct Step {
  std::function<bool(const Folders&)> test;
  std::function<void(Run&)> action;
  bool changes;
  std::vector<Supplies> supplies = {};
};

Step copy_missing(std::string table, bool changes) {
  return {[table](const Folders& f) { return !f.has(table); }, [table](Run& run) { copy_template(run.f, table); },
          changes, {{table, {}}}};
}
Step rebuild_when_missing(std::string table, std::vector<std::string> fields, std::function<bool(Row&)> fix = {}) {
  return {[table, fields](const Folders& f) {
            return std::any_of(fields.begin(), fields.end(), [&](const std::string& x) { return f.lacks(table, x); });
          },
          [table, fix](Run& run) { rebuild(run.f, {.table = table, .fix = fix}); }, true, {{table, fields}}};
}
Step rebuild_when_width(std::string table, std::string field, std::uint32_t width, std::function<bool(Row&)> fix = {}) {
  return {[=](const Folders& f) { return f.width_is(table, field, width); },
          [table, fix](Run& run) { rebuild(run.f, {.table = table, .fix = fix}); }, true};
}

//! The built-in loss types "V" and "Y" of older releases counted "+" and "-": a loss then
//! raised a customer invoice's value. They turn only while both rows still hold those signs
//! and their pair, so a company's own choice stays and the pair keeps opposite signs.
void turn_old_loss_signs(Run& run) {
  const auto old_row = [](WorkArea& t, const char* code, const char* sign, const char* pair) {
    return text_of(t, "KOD") == code && text_of(t, "ELOJEL") == sign && text_of(t, "STORNOKOD") == pair &&
           t.get("FIX").as_bool();
  };
  const auto is_old = [&](WorkArea& t) { return old_row(t, "V", "+", "Y") || old_row(t, "Y", "-", "V"); };
  if (!run.f.has("biztip") || run.f.lacks("biztip", "FIX")) return;
  int old_rows = 0;
  {
    Open t(run.f.dbf("biztip"), false, false);
    each_record(*t, [&] { old_rows += is_old(*t) ? 1 : 0; });
  }
  if (old_rows != 2) return;
  update_rows(run.f, "biztip", is_old,
              [](WorkArea& t) { t.put("ELOJEL", Value(text_of(t, "ELOJEL") == "+" ? "-" : "+")); });
}

//! A customer or supplier of an old layout with a domestic postcode is a Hungarian one.
bool domestic_country(Row& row) {
  if (row.old.field_pos("ORSZAGKOD") < 0 && text_of(row.old, "IRSZ").size() == 4) row.set("ORSZAGKOD", Value("HU"));
  return true;
}

bool upper_vsz_code(Row& row) {
  row.set("KOD", Value(upper(row.text("KOD"))));
  if (const std::string id = row.text("ADOIG"); !id.empty())
    row.set("ADOIG", Value(rt::core::transform(Value(id), "@R XXXXXXXX-X-XX")));
  return domestic_country(row);
}

//! The first phase, steps 2 to 27, in order. Steps with a shape of their own are actions
//! whose test always holds.
std::vector<Step> first_phase() {
  auto always = [](const Folders&) { return true; };
  std::vector<Step> steps;
  for (const char* t : {"v_szlafej", "v_szlatet", "ceginfo", "fmkod", "szurok", "tetszuro"})
    steps.push_back(copy_missing(t, false));
  steps.push_back({[](const Folders& f) { return f.has("anal_fej"); },
                   [](Run& run) {
                     for (const char* t : {"anal", "temp", "regi"}) run.f.remove(t, ".dbf");
                   },
                   false});
  steps.push_back(rebuild_when_missing("razon", {"SZAZON", "NY_FEJAZON", "TAKAREKOS"}));
  steps.push_back(rebuild_when_width("vsz", "KOD", 6, upper_vsz_code));
  steps.push_back({always, convert_dbt_tables, false});
  steps.push_back({always, finish_converted_entries, false});
  steps.push_back({always, convert_opening_analytics, false, {{"anal_fej", {}}, {"anal_tet", {}}}});
  steps.push_back({always, merge_posting_templates, false});
  steps.push_back({always, convert_payment_methods, false});
  steps.push_back({always, convert_program_settings, false});
  steps.push_back({always, widen_old_fields, false});
  steps.push_back(rebuild_when_missing("afaan", {"PF_TAZON"}));
  steps.push_back({always,
                   [](Run& run) {
                     update_rows(
                         run.f, "szamla",
                         [](WorkArea& t) { return text_of(t, "KOD") == "59" && text_of(t, "EREDETI").empty(); },
                         [](WorkArea& t) { t.put("EREDETI", Value("59")); });
                   },
                   false});
  steps.push_back(copy_missing("biztip", false));
  steps.push_back(copy_missing("k_szla", true));
  steps.push_back({[](const Folders& f) { return f.has("k_szla") && !f.width_is("k_szla", "BIZSZAM", 30); },
                   [](Run& run) { rebuild(run.f, {.table = "k_szla"}); }, true});
  steps.push_back(copy_missing("devtabla", true));
  steps.push_back({always,
                   [](Run& run) {
                     if (!run.f.has("devtabla")) return;
                     bool huf = false;
                     {
                       Open dev(run.f.dbf("devtabla"), false, false);
                       each_record(*dev, [&] { huf = huf || upper(text_of(*dev, "KOD")) == "HUF"; });
                     }
                     if (huf) return;
                     Open dev(run.f.dbf("devtabla"), true);
                     dev->append_record({{dev->field_pos("KOD"), Value("HUF")},
                                           {dev->field_pos("NEV"), Value("magyar forint")},
                                           {dev->field_pos("EGYSEG"), Value::number(1)}});
                   },
                   false});
  for (const char* t : {"arfolyam", "devnyito", "v_kul"}) steps.push_back(copy_missing(t, true));
  steps.push_back(rebuild_when_missing("v_szlafej", {"CS_ADOIG"}));
  steps.push_back({always, account_type_reminders, false});
  steps.push_back(rebuild_when_missing("evek", {"ZARMOD"}));
  steps.push_back({[](const Folders& f) { return f.lacks("biztip", "FIX"); },
                   [](Run& run) { merge_with_template(run.f, "biztip", false); }, true, {{"biztip", {"FIX"}}}});
  steps.push_back({always, turn_old_loss_signs, false});
  steps.push_back({always, convert_vat_return, false, {{"afabev", {"AFASOR"}}}});
  steps.push_back({[](const Folders& f) { return f.lacks("afazar", "VJOGCIM"); },
                   [](Run& run) {
                     std::string frequency;
                     if (run.f.has("razon")) {
                       Open razon(run.f.dbf("razon"), false, false);
                       razon->go_top();
                       frequency = text_of(*razon, "BEVALLAS");
                     }
                     if (frequency.empty()) frequency = "2";
                     rebuild(run.f, {.table = "afazar", .fix = [frequency](Row& row) {
                       const int title = static_cast<int>(number_of(row.old, "JOGCIM"));
                       if (title == 7) row.set("VJOGCIM", Value(frequency == "1" ? "A" : frequency == "2" ? "B" : "C"));
                       if (title == 5) row.set("UTALAS", Value("N"));
                       if (title == 8) row.set("VJOGCIM", Value("E"));
                       if (title == 4) row.set("VJOGCIM", Value("D"));
                       return true;
                     }});
                   },
                   true,
                   {{"afazar", {"VJOGCIM"}}}});
  steps.push_back({[](const Folders& f) { return f.lacks("temaszam", "NEV1") || f.width_is("temaszam", "KOD", 6); },
                   [](Run& run) {
                     rebuild(run.f, {.table = "temaszam", .fix = [](Row& row) { return !row.text("KOD").empty(); }});
                   },
                   true,
                   {{"temaszam", {"NEV1"}}}});
  steps.push_back({always,
                   [](Run& run) {
                     update_rows(
                         run.f, "arfolyam", [](WorkArea& t) { return text_of(t, "FORMA").empty(); },
                         [](WorkArea& t) { t.put("FORMA", Value("1")); });
                   },
                   false});
  steps.push_back(rebuild_when_width("tabltet", "SORSZ", 3));
  steps.push_back(rebuild_when_width("tabltet1", "SORSZ", 3));
  steps.push_back(rebuild_when_missing("afazar", {"NOTESZ"}));
  return steps;
}

//! The second phase, steps 31 to 40.
std::vector<Step> second_phase() {
  auto always = [](const Folders&) { return true; };
  std::vector<Step> steps;
  steps.push_back(rebuild_when_missing("tetel", {"PFORG", "T_AFAKULCS"}));
  steps.push_back({always, [](Run& run) { split_line_e(run.f); }, false});
  steps.push_back({always,
                   [](Run& run) {
                     update_rows(
                         run.f, "anal_tet",
                         [](WorkArea& t) { return t.get("AFAKULCS").as_text() == "AM" && any_line_is(t, "E"); },
                         [](WorkArea& t) { replace_line(t, "E", "ES"); });
                   },
                   false});
  steps.push_back({always,
                   [](Run& run) {
                     if (update_rows(
                             run.f, "tetel", [](WorkArea& t) { return blank_field(t, "KONYVTIPUS"); },
                             [](WorkArea& t) { t.put("KONYVTIPUS", Value("S")); }))
                       run.changed = true;
                   },
                   false});
  steps.push_back(rebuild_when_missing("vsz", {"ORSZAGKOD", "CS_ADOIG"}, domestic_country));
  steps.push_back(rebuild_when_missing("anal_tet", {"T_AFAKULCS"}));
  steps.push_back({[](const Folders& f) { return f.lacks("fmkod", "NEV"); },
                   [](Run& run) { merge_with_template(run.f, "fmkod", true); }, true, {{"fmkod", {"NEV"}}}});
  steps.push_back({always,
                   [](Run& run) {
                     for (const char* t : {"kodtfej", "kodtabla"}) {
                       run.f.remove(t, ".dbf");
                       run.f.remove(t, ".cdx");
                     }
                   },
                   false});
  steps.push_back({always, convert_company_settings, false});
  steps.push_back({always,
                   [](Run& run) {
                     if (!alltrim(framework::CEGINFOKEZEL("0kulcs")).empty()) return;
                     update_rows(
                         run.f, "tetel",
                         [](WorkArea& t) { return text_of(t, "AFAKULCS") == "00" || text_of(t, "T_AFAKULCS") == "00"; },
                         [](WorkArea& t) {
                           for (const char* field : {"AFAKULCS", "T_AFAKULCS"})
                             if (text_of(t, field) == "00") t.put(field, Value("0"));
                         });
                     framework::CEGINFOKEZEL("0kulcs", "y");
                   },
                   false});
  return steps;
}

void run_steps(Run& run, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (!step.test(run.f)) continue;
    step.action(run);
    if (run.maps_refused) return;
    if (step.changes) run.changed = true;
  }
}

}  // namespace

bool upgrade_supplies(std::string_view table, std::string_view field) {
  const std::string name = rt::core::lower(table);
  const std::string wanted = upper(field);
  for (const auto& phase : {first_phase(), second_phase()})
    for (const Step& step : phase)
      for (const Supplies& s : step.supplies) {
        if (s.table != name) continue;
        if (field.empty() ? s.fields.empty() : std::find(s.fields.begin(), s.fields.end(), wanted) != s.fields.end())
          return true;
      }
  return false;
}

void set_rebuild_stage_hook(std::function<void(std::string_view stage, std::string_view table)> hook) {
  g_stage_hook = std::move(hook);
}

void MEGLET(const MegletContext& context, bool show) {
  framework::TraceFrame frame("MEGLET");
  framework::KeepSelection selection;
  Run run{.context = context,
          .f = {framework::data_state().PATH1, framework::program_folder() / "etalon", framework::program_folder()},
          .show = show};
  run.f.etalon = fs::resolve(run.f.etalon);
  // A register row whose books were never made has nothing to check; its screens say so.
  if (!fs::dir_exists(run.f.company)) return;
  // Checking the program folder (the folder of an empty code) would rebuild and delete its files.
  if (!framework::company_folder_ok(run.f.company)) {
    framework::W_UZENET("A cégnek nincs saját könyvtára a program könyvtárában, az adatbázis nem ellenőrizhető."_852);
    return;
  }
  recover(run.f);
  check_headers(run);

  auto& screen = rt::term::screen();
  const auto saved = screen.save_screen();
  struct Restore {
    rt::term::Screen& screen;
    const rt::term::SavedRegion& saved;
    ~Restore() { screen.restore_region(saved); }
  } restore{screen, saved};
  if (show) framework::SZOVEGABLAK("Türelmét kérem, adatbázis struktura ellenőrzés."_852, 19, "W/R");

  run_steps(run, first_phase());
  if (run.maps_refused) return;
  // Step 28: leftovers of a much older index format.
  for (const auto& e : fs::list(run.f.company, "*.ntx")) fs::remove_file(run.f.company / e.name);
  if (run.document_types) run.changed = true;
  if (run.changed && context.reindex) context.reindex();
  if (run.document_types) BIZBEALL(run);

  run.changed = fs::file_exists(run.f.company / "indexel");
  run_steps(run, second_phase());
  if (run.changed) {
    if (context.reindex) context.reindex();
    if (fs::file_exists(run.f.company / "indexel")) {
      if (context.check_database) context.check_database();
      fs::remove_file(run.f.company / "indexel");
    }
  }
}

}  // namespace services
