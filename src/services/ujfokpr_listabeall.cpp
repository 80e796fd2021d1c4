// What every list does before it fills its rows: report tables, the account chooser, the id
// column, the document mark, the printed file's name and the export text of a value.
#include "services/ujfokpr_listabeall.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_nyelv.h"

namespace services {

namespace fs = rt::core::fs;
namespace keys = rt::term;
using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

// The report engine compares and seeks report codes padded to this width.
constexpr int kReportCodeWidth = 8;
// "LI" + 4 digits: the numbers a company folder can hand out at once.
constexpr int kLastListNumber = 9999;

[[noreturn]] void fail_settings(std::string description, const fs::Path& file = {}) {
  rt::core::Error e;
  e.subsystem = "LISTA";
  e.description = std::move(description);
  e.filename = file.string();
  throw rt::core::RuntimeError(e);
}

fs::Path table_file(const fs::Path& folder, const std::string& name) { return folder / (name + ".dbf"); }

//! The entries of a folder whose names begin "LI", by their upper-cased names: one listing
//! answers for every number instead of a lookup without case per name, each of which passes
//! over the whole folder when the name is not there (files.h).
using ListFiles = std::map<std::string, std::string>;

ListFiles list_files(const fs::Path& folder) {
  ListFiles files;
  for (const fs::DirEntry& e : fs::list(folder, "LI*")) files.emplace(rt::core::upper(e.name), e.name);
  return files;
}

bool any_taken(const ListFiles& files, const std::string& prefix) {
  return std::any_of(std::begin(kReportSuffixes), std::end(kReportSuffixes), [&](std::string_view suffix) {
    return files.count(rt::core::upper(prefix + std::string(suffix) + ".dbf")) != 0;
  });
}

// Creates the four files of `prefix` exclusively; when another process created one of them
// first, the ones made here are removed again and the prefix is left to the other.
bool claim(const fs::Path& folder, const std::string& prefix) {
  std::vector<fs::Path> made;
  for (std::string_view suffix : kReportSuffixes) {
    const fs::Path file = table_file(folder, prefix + std::string(suffix));
    if (!fs::create_new(file)) {
      for (const fs::Path& p : made) fs::remove_file(p);
      return false;
    }
    made.push_back(file);
  }
  return true;
}

std::string trimmed_code(std::string_view code) { return rt::core::rtrim(code); }

// Makes the reserved `to` the template `from` with only the live rows of report `code`, in
// their order: a table of the template's layout that those rows go into whole, in one write
// (an exclusive open gathers its appends). Copying the whole template and deleting the other
// reports' rows wrote once a row, some 500 writes a list. A memo template's memo file goes
// beside it as it is, so the rows' memo references keep pointing at their texts.
void copy_rows_of(const fs::Path& from, const fs::Path& to, const std::string& code) {
  const std::unique_ptr<rt::dbf::Table> source = rt::dbf::Table::open(from, {rt::dbf::OpenMode::shared, true});
  const rt::dbf::Structure& layout = source->structure();
  const int tabla = layout.position("TABLA");
  if (tabla < 0) fail_settings("The report template has no field TABLA", from);
  const rt::dbf::Field& field = layout.field(static_cast<std::size_t>(tabla));
  rt::dbf::Table::create(to, layout);
  if (layout.has_memo()) {
    fs::Path memo_from = from, memo_to = to;
    if (!fs::copy_file(memo_from.replace_extension(".fpt"), memo_to.replace_extension(".fpt")))
      fail_settings("The report template cannot be copied", memo_from);
  }
  const std::unique_ptr<rt::dbf::Table> target = rt::dbf::Table::open(to, {rt::dbf::OpenMode::exclusive});
  std::string image;
  for (std::uint32_t recno = 1; recno <= source->record_count(); ++recno) {
    source->read_record(recno, image);
    if (image[0] != rt::dbf::format::kDeletedFlag && trimmed_code(std::string_view(image).substr(field.offset, field.width)) == code)
      target->append(image);
  }
}

void create_tag(rt::dbf::WorkArea& area, std::string_view tag, std::string_view key) {
  framework::area_index(area).index().create_tag(tag, key);
}

}  // namespace

// ---- Report tables ------------------------------------------------------------------------

std::string reserve_list_prefix(const fs::Path& folder) {
  // A table made after the listing is another process's claim, which the exclusive create
  // meets; its leftovers were there before, so the listing has them.
  const ListFiles files = list_files(folder);
  for (int n = 1; n <= kLastListNumber; ++n) {
    const std::string prefix = "LI" + rt::core::padl(std::to_string(n), 4, '0');
    if (any_taken(files, prefix) || !claim(folder, prefix)) continue;
    // Index and memo files left by a list that ended without its close belong to nobody now.
    for (std::string_view suffix : kReportSuffixes)
      for (const char* extension : {".CDX", ".FPT"})
        if (const auto left = files.find(prefix + std::string(suffix) + extension); left != files.end())
          fs::remove_file(folder / left->second);
    return prefix;
  }
  fail_settings("No free name for the report tables of a list", folder);
}

namespace {

// Copies the templates over the reserved files and keeps what the list needs of them (rule 2).
void fill_report_tables(const std::string& prefix, const std::string& code, const fs::Path& company,
                        const fs::Path& etalon) {
  // The templates go over the reserved files, which stay in place meanwhile, so the prefix is
  // never free for another workstation while it is copied.
  // The head tables keep the report's rows (copy_rows_of); the row tables start empty.
  const struct {
    const char* from;
    std::string_view suffix;
    bool memo, rows;
  } copies[] = {{"tablafej", "TT", false, true}, {"tabfej", "TF", true, true}, {"tabla", "TA", false, false},
                {"cellak", "CC", true, false}};
  for (const auto& c : copies) {
    const std::string to = prefix + std::string(c.suffix);
    if (c.rows) {
      copy_rows_of(etalon / (std::string(c.from) + ".dbf"), table_file(company, to), code);
      continue;
    }
    if (!fs::copy_file(etalon / (std::string(c.from) + ".dbf"), table_file(company, to)))
      fail_settings("The report template cannot be copied", etalon / (std::string(c.from) + ".dbf"));
    if (c.memo && !fs::copy_file(etalon / (std::string(c.from) + ".fpt"), company / (to + ".fpt")))
      fail_settings("The report template cannot be copied", etalon / (std::string(c.from) + ".fpt"));
  }

  framework::OwnerScope tables("LISTATABLA");
  auto open = [&](std::string_view suffix, std::string_view alias) -> rt::dbf::WorkArea& {
    return tables.open(prefix + std::string(suffix), company, alias, true, false);
  };

  rt::dbf::WorkArea& tablafej = open("TT", "tablafej");
  create_tag(tablafej, "tablafej", "TABLA");

  rt::dbf::WorkArea& tabfej = open("TF", "tabfej");
  create_tag(tabfej, "tabfej", "TABLA+FEJCELLA");
  for (tabfej.go_top(); !tabfej.eof(); tabfej.skip()) {
    tabfej.put("NEV", Value(KIV(static_cast<int>(tabfej.get("MEZOKOD").as_number()))));
  }
  tabfej.commit();

  rt::dbf::WorkArea& tabla = open("TA", "tabla");
  tabla.table().zap();
  create_tag(tabla, "egyediaz", "TABLA+SORAZ");
  create_tag(tabla, "sorrend", "TABLA+STRZERO(SORREND,6)");

  rt::dbf::WorkArea& cellak = open("CC", "cellak");
  cellak.table().zap();
  create_tag(cellak, "cellak", "TABLA+SORAZ+CELLA");
}

}  // namespace

void LISTATABLA(std::string& prefix, std::string_view report_id) {
  framework::TraceFrame frame("LISTATABLA");
  const std::string code = trimmed_code(rt::core::padr(report_id, 10));
  const fs::Path company = framework::data_state().PATH1;
  const fs::Path etalon = framework::program_folder() / "etalon";
  prefix = reserve_list_prefix(company);
  try {
    fill_report_tables(prefix, code, company, etalon);
  } catch (...) {
    // Half-made copies are nobody's list: they go, and the caller gets no prefix to close.
    framework::LISTATABLAZARAS("LISTATABLA", prefix);
    prefix.clear();
    throw;
  }
}

// ---- The account chooser -------------------------------------------------------------------

namespace {

// The marks in the order they were made (rule 3).
struct Marks {
  std::vector<std::string> order;
  std::set<std::string> set;
  bool has(const std::string& code) const { return set.count(code) != 0; }
  void add(const std::string& code) {
    if (set.insert(code).second) order.push_back(code);
  }
  void toggle(const std::string& code) {
    if (set.erase(code) == 0) {
      add(code);
      return;
    }
    order.erase(std::find(order.begin(), order.end(), code));
  }
  void clear() {
    order.clear();
    set.clear();
  }
};

bool passes(int filter, rt::dbf::WorkArea& a) {
  const std::string kind = alltrim(a.get("TIPUS").as_text());
  switch (filter) {
    case 1: {
      const std::string code = alltrim(a.get("KOD").as_text());
      return !code.empty() && (code[0] == '5' || code[0] == '8' || code[0] == '9');
    }
    case 2: return kind == "V";
    case 3: return kind == "S";
    case 4: return kind == "P";
    default: return true;
  }
}

const char* filter_text(int filter) {
  switch (filter) {
    case 1: return "LEFT(KOD,1)$\"589\"";
    case 2: return "TIPUS=\"V\"";
    case 3: return "TIPUS=\"S\"";
    case 4: return "TIPUS=\"P\"";
    default: return "";
  }
}

std::string code_of(rt::dbf::WorkArea& a) { return rt::core::rtrim(a.get("KOD").as_text()); }

framework::Menu chooser_bar(int mode) {
  framework::Menu bar;
  if (mode == 1) {
    bar.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .level = 0});
  } else {
    bar.push_back({.text = "[Kijelöl/kijelölést levesz(Enter)]"_852, .key = keys::K_ENTER, .level = -1});
    bar.push_back({.text = "[Összes kijelöl(Ins)]"_852, .key = keys::K_INS, .level = -1});
    bar.push_back({.text = "[Összes kijelölés törlése(Del)]"_852, .key = keys::K_DEL, .level = -1});
    bar.push_back({.text = "[Nyugtázás(F10)]"_852, .key = keys::K_F10, .level = 0});
  }
  bar.push_back({.text = "[Indexváltás(«»Tab)]"_852, .key = keys::K_TAB, .level = 0});
  bar.push_back({.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC, .level = 0});
  return bar;
}

// Appends the marked accounts to the caller's `szamlak` and gives it its two tags.
void write_marks(const Marks& marks, rt::dbf::WorkArea& szamla, int filter) {
  rt::dbf::WorkArea* szamlak = rt::dbf::workspace().find("SZAMLAK");
  if (szamlak == nullptr) fail_settings("The work table szamlak of the list is not open");
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.clear_filter();
  index.set_order("sz1");
  const bool with_currency = filter == 5 && szamlak->field_pos("DNEM") >= 0;
  for (const std::string& code : marks.order) {
    if (!index.seek(rt::core::padr(code, 10), true) || szamla.eof()) continue;
    const Value name = szamla.get("NEV");
    const std::string in_language = SZLANEV();
    szamlak->append_blank();
    szamlak->put("KOD1", Value(code));
    szamlak->put("NEV", name);
    szamlak->put("NEV1", Value(in_language));
    if (with_currency) szamlak->put("DNEM", szamla.get("DNEM"));
    szamlak->unlock();
  }
  rt::dbf::AreaIndex& list = framework::area_index(*szamlak);
  list.index().create_tag("kod1", "KOD1");
  list.index().create_tag("nev", "UPPER(NEV)");
  list.set_order("kod1");
  szamlak->go_top();
}

}  // namespace

SzamlaValasztas SZAMLAKIVALASZT(int filter, int mode, bool leaves_only) {
  framework::TraceFrame frame("SZAMLAKIVALASZT");
  SzamlaValasztas result;
  Marks marks;
  framework::OwnerScope tables("SZAMLAKIVALASZT");
  rt::dbf::WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1);
  {
    framework::ScopedWindow window(
        {.top = 5, .left = 5, .height = 35, .width = 90, .title = "Számlakeret"_852});
    auto& s = rt::term::screen();
    const int last = s.max_row();
    const int last_col = s.max_col();

    rt::dbf::AreaIndex& index = framework::area_index(szamla);
    if (filter >= 1 && filter <= 4)
      index.set_filter([filter](rt::dbf::WorkArea& a) { return passes(filter, a); }, filter_text(filter));
    else
      index.clear_filter();
    const std::string orders[] = {"sz1", "sz2"};
    int order = 0;
    index.set_order(orders[order]);
    szamla.go_top();

    framework::Menu bar = chooser_bar(mode);
    framework::MENUSOR(bar, "defaultszurke", false, false);
    // Between the frame's sides, which stay whole.
    s.say(last - 2, 1, std::string(static_cast<std::size_t>(last_col - 1), '\xC4'));

    rt::widgets::Browse browse(2, 2, last - 3, last_col - 3);
    framework::attach_table(browse, szamla);
    browse.set_colour_spec("W/B , B/W , W+/N* , GR+/R , W/G  , GR+/G , N/W ");
    browse.set_heading_separator("\xC4");
    browse.set_column_separator(" \xB3 ");
    browse.add_column({.value = [&] { return Value(std::string(marks.has(code_of(szamla)) ? "*" : " ")); }, .width = 1});
    browse.add_column({.value = [&] { return szamla.get("KOD"); }, .width = 10});
    browse.add_column({.value = [&] { return szamla.get("NEV"); }, .width = 50});
    browse.cargo = framework::BrowseCargo::for_table(1, 0);

    std::string search;
    auto recount = [&] {
      long long n = 0;
      const auto at = szamla.recno();
      for (szamla.go_top(); !szamla.eof(); szamla.skip()) ++n;
      szamla.go_top();
      if (!szamla.eof()) szamla.go_to(at);
      framework::browse_cargo(browse)->count = n;
    };
    auto to_top = [&] {
      framework::TABLAGOTOP(browse, szamla);
      browse.refresh_all();
      return KeyOutcome::redraw;
    };
    auto key_column = [&] { return order == 0 ? 2 : 3; };
    framework::browse_cargo(browse)->key_column = key_column();
    recount();
    szamla.go_top();

    framework::run_browse(
        {.browse = &browse,
         .bar = &bar,
         .before_wait = [&] { framework::KULCSKIIR(browse, search); },
         .on_key = [&](const MenuKey& got) -> KeyOutcome {
           if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
           const int key = got.code();
           const bool has_row = !szamla.eof();
           switch (key) {
             case keys::K_ESC:
               return KeyOutcome::close;
             case keys::K_ENTER: {
               if (!has_row) return KeyOutcome::handled;
               const std::string code = code_of(szamla);
               if (mode == 1) {
                 result.code = code;
                 return KeyOutcome::close;
               }
               if (leaves_only && !marks.has(code) && ALABONT(code)) {
                 framework::W_UZENET("Kérem ne válasszon alábontott számlát."_852);
                 return KeyOutcome::handled;
               }
               marks.toggle(code);
               browse.refresh_current();
               return KeyOutcome::handled;
             }
             case keys::K_INS:
               if (mode == 1) return KeyOutcome::ignored;
               for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
                 const std::string code = code_of(szamla);
                 if (!leaves_only || !ALABONT(code)) marks.add(code);
               }
               return to_top();
             case keys::K_DEL:
               if (mode == 1) return KeyOutcome::ignored;
               marks.clear();
               return to_top();
             case keys::K_F10:
               if (mode == 1) return KeyOutcome::ignored;
               result.confirmed = true;
               return KeyOutcome::close;
             case keys::K_TAB:
             case keys::K_LEFT:
             case keys::K_RIGHT:
               order = 1 - order;
               index.set_order(orders[order]);
               framework::move_key_search(browse, key_column(), search);
               framework::browse_cargo(browse)->key_column = key_column();
               return to_top();
             default:
               return framework::key_search_key(browse, szamla, search, key);
           }
         }});
    if (result.confirmed && marks.order.empty()) {
      framework::W_UZENET("Nem jelölt ki főkönyvi számlát."_852);
      result.confirmed = false;
    }
    if (result.confirmed) write_marks(marks, szamla, filter);
  }
  return result;
}

// ---- Small helpers of the lists ------------------------------------------------------------

int APEH_KIVAL() {
  const int row = framework::TBRTOMB({"Azonosító   "_852, "Naplósorszám"_852}, {}, {.title = "Listamező választás:"_852});
  if (row == 1) return 2;
  if (row == 2) return 1;
  return 0;
}

std::string STKI() {
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (tetel == nullptr || tetel->eof()) return " ";
  return STKI(tetel->get("BIZTIP").as_text());
}

std::string STKI(std::string_view biztip) {
  const std::string type = rt::core::left(biztip, 1);
  return type.empty() || type == "-" ? std::string(" ") : type;
}

namespace {

// The title of the open list: its "XX" heading cell, empty when no list is open.
std::string open_list_title() {
  rt::dbf::WorkArea* tablafej = rt::dbf::workspace().find("TABLAFEJ");
  rt::dbf::WorkArea* tabfej = rt::dbf::workspace().find("TABFEJ");
  if (tablafej == nullptr || tabfej == nullptr || tablafej->eof()) return {};
  const std::string code = rt::core::padr(tablafej->get("TABLA").as_text(), kReportCodeWidth);
  const auto at = tabfej->recno();
  std::string title;
  for (tabfej->go_top(); !tabfej->eof(); tabfej->skip())
    if (rt::core::padr(tabfej->get("TABLA").as_text(), kReportCodeWidth) == code &&
        tabfej->get("FEJCELLA").as_text() == "XX") {
      title = alltrim(tabfej->get("NEV").as_text());
      break;
    }
  tabfej->go_to(at);
  return title;
}

}  // namespace

std::string NYOMTSORNEV(std::string_view kind) {
  const std::string base = rt::core::left(framework::LECSEREL(alltrim(framework::ui_state().company_name)), 25);
  const std::string upper_kind = rt::core::upper(kind);
  std::string name;
  if (upper_kind == "NAV")
    name = base + "NAV_lista";
  else if (upper_kind == "FELHASZNALOI_KEZIKONYV")
    name = upper_kind;
  else if (upper_kind == "FLEVEL")
    name = base + "_folyoszamla_egyeztetes";
  else
    name = base + "_" + framework::LECSEREL(open_list_title());
  return name.size() < 40 ? rt::core::padr(name, 40) : name;
}

std::string ERTEK_STRING(const Value& value, std::string_view separator, bool decimal_comma) {
  if (value.is_logical()) return {};
  if (value.is_date()) return rt::core::transform(Value(rt::core::dtos(value.as_date())), "@R 9999.99.99");
  if (!value.is_number()) return alltrim(value.is_nil() ? std::string() : value.as_text());
  std::string picture = "@R 999999999999.9999";
  if (!decimal_comma && separator == ",") picture = "@R 999 999,999,999.9999";
  if (!decimal_comma && separator == " ") picture = "@R 999 999 999 999.9999";
  std::string text = alltrim(rt::core::transform(value, picture));
  text = rt::core::strtran(text, ".0000");
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (decimal_comma) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

void create_chooser_table(framework::OwnerScope& tables) {
  const std::string name = framework::UNIQUE("MN", ".DBF");
  framework::FILE_LETRE({"JEL", "KOD1", "NEV1", "ERTEK", "ERTEK1", "ERTEK2", "ERTEK3", "NEV"}, name);
  tables.open(name, framework::data_state().PATH1, "SZAMLAK", true, false);
}

std::vector<std::string> chosen_accounts() {
  std::vector<std::string> codes;
  rt::dbf::WorkArea* szamlak = rt::dbf::workspace().find("SZAMLAK");
  if (szamlak == nullptr) return codes;
  const auto at = szamlak->recno();
  for (szamlak->go_top(); !szamlak->eof(); szamlak->skip())
    if (!szamlak->deleted()) codes.push_back(rt::core::alltrim(szamlak->get("KOD1").as_text()));
  szamlak->go_to(at);
  return codes;
}

}  // namespace services
