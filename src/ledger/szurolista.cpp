// The custom-filter list: its field table, collection, rows, column dialogue and dialogue.
#include "ledger/szurolista.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "masterdata/biztip.h"
#include "masterdata/szurok.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

// Keys are padded to this width before they are sought or compared with a stored KOD, which comes
// back with its blanks.
constexpr std::size_t kFilterCodeWidth = 4;    // szurok.KOD, tetszuro.KOD
constexpr std::size_t kMaxColumns = 15;  // the width of szurok.MEZO

// Pads with zeros on the left: 5 gives "005" and 60 gives "060". The min() keeps the unsigned
// subtraction from wrapping when the number has more than three digits; such a number comes back
// whole.
std::string three_digits(int n) {
  std::string s = std::to_string(n);
  return std::string(3 - std::min<std::size_t>(3, s.size()), '0') + s;
}

// Finds the entry table by alias, not by selection, so field_value() works whichever area is
// selected. The caller must have opened it as TETEL and placed it on the wanted row; without the
// alias this raises a runtime error.
rt::dbf::WorkArea& tetel_row() {
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  return *tetel;
}

using shared::day;

using shared::text_of;

//! Column I: the return-row numbers of AFASOR1, then "/" + those of AFASOR2 and AFASOR3.
std::string return_rows(rt::dbf::WorkArea& tetel) {
  // An installed AFADATUM takes precedence over the stored VAT date. Whichever is used, a blank
  // result falls back to the performance date.
  const std::string raw_date = services::AFADATUM.installed() ? services::AFADATUM() : tetel.get("AFADAT").as_text();
  const std::string vat_date = alltrim(raw_date).empty() ? tetel.get("TELJDAT").as_text() : raw_date;
  const std::string rate = tetel.get("AFAKULCS").as_text();
  std::string out;
  for (const char* field : {"AFASOR1", "AFASOR2", "AFASOR3"}) {
    const std::string row = text_of(tetel, field);
    if (row.empty()) continue;
    // The slash depends on the field, not on what is already in `out`: rows in AFASOR1 and AFASOR3
    // alone give "x/z", and a row in AFASOR2 alone gives "/y".
    if (std::string_view(field) != "AFASOR1") out += '/';
    out += alltrim(services::AFASORKI(vat_date, row, rate, "sor"));
  }
  return out;
}

//! The value of a field for the current TETEL row. `queries`: the run's invoice queries, which
//! read the document signs once (each single query opens the sign table anew), or none.
Value field_value(char letter, posting::InvoiceQueries* queries = nullptr) {
  // Reads whatever row TETEL stands on, so callers seek first and take the value before moving on.
  rt::dbf::WorkArea& tetel = tetel_row();
  switch (letter) {
    case 'A': return day(tetel.get("KELTE").as_text());
    case 'B': return day(tetel.get("KONYVELES").as_text());
    case 'C': return Value(text_of(tetel, "SZOVEG"));
    case 'D': return Value(text_of(tetel, "BIZSZAM"));
    case 'E': return Value(text_of(tetel, "HIVSZAM"));
    case 'F': return Value(alltrim(services::VSZP(tetel.get("KOD").as_text(), "nev")));
    case 'G': return day(tetel.get("TELJDAT").as_text());
    case 'H': {
      const std::string mod = text_of(tetel, "AFAMOD");
      // A mode "A" with rate "27" shows as "A/27%"; without a mode the cell is empty, whatever the
      // rate.
      return Value(mod.empty() ? std::string() : mod + "/" + text_of(tetel, "AFAKULCS") + "%");
    }
    case 'I': return Value(return_rows(tetel));
    case 'J': {
      // Both branches give the entry's gross value; the shared queries spare a run over many
      // entries the repeated opening of tables.
      if (queries != nullptr) return Value::number(queries->entry(tetel).brutto, 2);
      posting::szamlainfo info;
      return Value::number(info.tetel_ertek(text_of(tetel, "TAZON")).brutto, 2);
    }
    case 'K': return Value(alltrim(masterdata::BIZTIPNEV(tetel.get("BIZTIP").as_text())));
    case 'L': return Value(text_of(tetel, "TAZON"));
    case 'M': return Value(text_of(tetel, "NAPLO"));
    // An unknown letter gives a nil value, which the sort in szurolist_entries() treats as having
    // no order of its own.
    default: return Value();
  }
}

const FilterField* field_of(char letter) {
  const std::vector<FilterField>& table = filter_fields();
  // The letter is turned into an index, so the table in filter_fields() must stay in letter order
  // without gaps, starting at 'A'. A blank, a digit or a letter past the last row gives a null
  // pointer.
  if (letter < 'A' || letter >= 'A' + static_cast<int>(table.size())) return nullptr;
  return &table[static_cast<std::size_t>(letter - 'A')];
}

//! The filter's row of `szurok`, found on tag "kod"; the area stands on it, or at the end.
bool seek_filter(rt::dbf::WorkArea& szurok, std::string_view code) {
  framework::area_index(szurok).set_order("kod");
  // The code is padded because callers may pass it trimmed, as SZUROLIST() does.
  return framework::area_index(szurok).seek(rt::core::padr(code, kFilterCodeWidth), true) && !szurok.eof();
}

}  // namespace

const std::vector<FilterField>& filter_fields() {
  // Built once and kept for the whole run, so the pointers field_of() hands out stay valid. The
  // texts are UTF-8 and must be converted to code page 852 before they reach the screen. A new
  // field goes at the end, with the next letter and a case in field_value().
  static const std::vector<FilterField> table = {
      {'A', "Bizonylat kelte", 'D', 10, 10, 0, 166},
      {'B', "Könyvelés dátuma", 'D', 10, 10, 0, 66},
      {'C', "Esemény", 'C', 60, 30, 0, 50},
      {'D', "Bizonylatszám", 'C', 30, 20, 0, 46},
      {'E', "Hivatkozás", 'C', 30, 20, 0, 9},
      {'F', "Partner", 'C', 60, 30, 0, 74},
      {'G', "Teljesítés dátuma", 'D', 10, 10, 0, 11},
      {'H', "ÁFA ketegória kulcs", 'C', 6, 6, 0, 22},
      {'I', "ÁFA bevallás besorolás", 'C', 30, 20, 0, 170},
      {'J', "Könyvelési érték HUF", 'N', 12, 18, 2, 13},
      {'K', "Bizonylat típusa", 'C', 20, 10, 0, 171},
      {'L', "Könyvelés azonosítója", 'C', 6, 6, 0, 14},
      {'M', "Napló azonosító", 'C', 5, 5, 0, 6},
  };
  return table;
}

// Keeps the first occurrence of each known letter in the order given: "CAC XB" becomes "CAB". This
// also drops the padding of a stored MEZO and the blank placeholder of ask_columns(). Its result
// is what makes the unchecked field_of() calls in rebuild_layout() valid.
std::string valid_columns(std::string_view letters) {
  std::string out;
  for (char c : letters)
    if (field_of(c) != nullptr && out.find(c) == std::string::npos) out += c;
  return out.substr(0, kMaxColumns);
}

Value MEZOERTEK(std::string_view field, std::string_view what, std::string_view columns) {
  // A single character that is not a digit is taken as the field's letter, and `columns` is then
  // ignored. Anything else is read as a position in the cleaned columns, counted from 1: "2" with
  // "CAF" means 'A'.
  char letter = field.size() == 1 && !(field[0] >= '0' && field[0] <= '9') ? field[0] : 0;
  if (letter == 0) {
    const int n = std::atoi(std::string(field).c_str());
    const std::string valid = valid_columns(columns);
    // Text that is not a number becomes 0 through atoi() and ends here as nil, as does a position
    // past the last column.
    if (n < 1 || n > static_cast<int>(valid.size())) return Value();
    letter = valid[static_cast<std::size_t>(n - 1)];
  }
  const FilterField* f = field_of(letter);
  if (f == nullptr) return Value();
  if (what == "tip") return Value(std::string(1, f->type));
  if (what == "hossz") return Value(three_digits(f->width));
  if (what == "meret") return Value(three_digits(f->screen_width));
  // One character is enough only while a field has at most nine decimals.
  if (what == "tiz") return Value(std::string(1, static_cast<char>('0' + f->decimals)));
  if (what == "mk") return Value::number(f->caption, 0);
  // Unlike the other questions, which need only the field table, this one needs TETEL open and on
  // its row.
  if (what == "ert") return field_value(letter);
  return Value();
}

// An unknown code gives a row with `found` unset and no name or columns. The stored letters are
// cleaned on reading, so callers can use them directly.
FilterRow filter_row(std::string_view code) {
  framework::OwnerScope tables("SZUROLISTA.SZUROK");
  rt::dbf::WorkArea& szurok = tables.open("szurok", framework::data_state().PATH1);
  FilterRow row;
  if (!seek_filter(szurok, code)) return row;
  row.found = true;
  row.name = text_of(szurok, "NEV");
  row.columns = valid_columns(szurok.get("MEZO").as_text());
  return row;
}

// False means that nothing was written: either the code was not found, or the row no longer
// belonged to it once the lock was held.
bool store_columns(std::string_view code, std::string_view columns) {
  framework::OwnerScope tables("SZUROLISTA.MEZO");
  rt::dbf::WorkArea& szurok = tables.open("szurok", framework::data_state().PATH1);
  if (!seek_filter(szurok, code)) return false;
  framework::KeepSelection keep;
  // REC_LOCK() takes no area, so szurok must be the selected one; `keep` gives the caller's
  // selection back at the end.
  rt::dbf::workspace().select(szurok.number());
  framework::REC_LOCK();
  // Rule 2: the row may have been deleted and taken by another filter while we waited.
  const bool still_ours = !szurok.deleted() && szurok.get("KOD").as_text() == rt::core::padr(code, kFilterCodeWidth);
  if (still_ours) szurok.put("MEZO", Value(valid_columns(columns)));
  // The lock is released on both paths, also when the row turned out to belong to another filter.
  szurok.unlock();
  return still_ours;
}

// Walks the filter's rows in tetszuro, looks each entry up in tetel, keeps those posted in the
// period and sorts them by the first column. The ids come back trimmed and without repeats, ready
// for szurolist_rows().
std::vector<std::string> szurolist_entries(const FilterListAnswers& a) {
  framework::OwnerScope tables("SZUROLISTA.KIGYUJT");
  rt::dbf::WorkArea& tetszuro = tables.open("tetszuro", framework::data_state().PATH1);
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "TETEL");
  framework::area_index(tetszuro).set_order("kod");
  framework::area_index(tetel).set_order("tazon");
  framework::KeepSelection keep;
  rt::dbf::workspace().select(tetel.number());
  const std::string key = rt::core::padr(a.code, kFilterCodeWidth);
  // Only the first valid column orders the list; with no valid column the sort value is nil and
  // the ids alone decide.
  const std::string first = valid_columns(a.columns).substr(0, 1);
  std::set<std::string> seen;
  std::vector<std::pair<Value, std::string>> pairs;
  const posting::QueryTables held;
  posting::InvoiceQueries queries;
  // Tag "kod" keeps one filter's rows together, so the walk can stop at the first row with another
  // code.
  if (framework::area_index(tetszuro).seek(key, true))
    for (; !tetszuro.eof() && tetszuro.get("KOD").as_text() == key; tetszuro.skip()) {
      framework::TURELMET_TICK();
      const std::string id = tetszuro.get("TAZON").as_text();
      // An entry assigned to the filter twice is listed once; the set remembers the id even if the
      // entry is then left out by the tests below.
      if (alltrim(id).empty() || !seen.insert(id).second) continue;
      // An assignment whose entry is not in tetel is passed over.
      if (!framework::area_index(tetel).seek(id, true) || tetel.eof()) continue;
      const std::string konyveles = tetel.get("KONYVELES").as_text();
      // Both end days belong to the period. The comparison is on text, so a blank posting date
      // sorts before any digit and is left out.
      if (konyveles < a.from || konyveles > a.to) continue;
      // The sort value is taken now, while tetel stands on this entry; the next turn's seek moves
      // it.
      pairs.emplace_back(first.empty() ? Value() : field_value(first[0], &queries), text_of(tetel, "TAZON"));
    }
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
    if (!x.first.is_nil() && !y.first.is_nil()) {
      const int c = rt::core::compare(x.first, y.first);
      if (c != 0) return c < 0;
    }
    // Equal first columns fall back to the id, so the order does not depend on how tetszuro was
    // walked: two entries dated 20240105 come out by ascending id.
    return x.second < y.second;
  });
  std::vector<std::string> ids;
  ids.reserve(pairs.size());
  for (auto& p : pairs) ids.push_back(std::move(p.second));
  return ids;
}

std::string empty_filter_list_message() { return "Üres lista."_852; }

namespace {

//! Rule 4: the list's copy of the layout made from the columns.
void rebuild_layout(const std::string& columns) {
  // Both layout tables must already be open under these aliases, with TABLAFEJ on the list's own
  // row, because the results of find() are used directly. The columns must have passed
  // valid_columns() for the same reason.
  rt::dbf::WorkArea& tablafej = *rt::dbf::workspace().find("TABLAFEJ");
  rt::dbf::WorkArea& tabfej = *rt::dbf::workspace().find("TABFEJ");
  const std::string report = tablafej.get("TABLA").as_text();
  std::string types, widths, screen, decimals;
  // The four strings run in parallel, one character or three digits per column. Columns "AJ" give
  // types "DN", widths "010012", screen widths "010018" and decimals "02".
  for (char c : columns) {
    const FilterField& f = *field_of(c);
    types += f.type;
    widths += three_digits(f.width);
    screen += three_digits(f.screen_width);
    decimals += static_cast<char>('0' + f.decimals);
  }
  framework::KeepSelection keep;
  rt::dbf::workspace().select(tablafej.number());
  framework::REC_LOCK();
  tablafej.put("TIPUS", Value(types));
  tablafej.put("HOSSZ", Value(widths));
  tablafej.put("MERET", Value(screen));
  tablafej.put("TIZEDES", Value(decimals));
  // Six or more columns leave the page orientation as the layout has it.
  if (columns.size() < 6) tablafej.put("LANDSCAPE", Value(false));
  tablafej.unlock();
  rt::dbf::workspace().select(tabfej.number());
  // Adding records moves the table, so its place is noted here and restored after the loop.
  const auto at = tabfej.recno();
  for (std::size_t n = 0; n < columns.size(); ++n) {
    const FilterField& f = *field_of(columns[n]);
    framework::ADD_REC();
    framework::REC_LOCK();
    tabfej.put("TABLA", Value(report));
    // The cell is named by the column's position, not by the field's letter: with columns "CA" the
    // first header row belongs to field 'C' but takes the first column letter.
    tabfej.put("FEJCELLA", Value(std::string("2") + reports::kColumnLetters[n]));
    tabfej.put("MEZOKOD", Value::number(f.caption, 0));
    tabfej.put("NEV", Value(services::KIV(f.caption)));
    tabfej.unlock();
  }
  tabfej.go_to(at);
}

}  // namespace

void szurolist_rows(const FilterListAnswers& a, const std::vector<std::string>& ids) {
  const std::string columns = valid_columns(a.columns);
  services::lista_state().HEADER2 = filter_row(a.code).name;
  services::lista_state().HEADER3 = services::period_caption(a.from, a.to);
  // The layout is rebuilt from the same cleaned columns that the cells below are written by, so
  // header and cell positions agree.
  rebuild_layout(columns);
  framework::OwnerScope tables("SZUROLISTA.SOROK");
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "TETEL");
  framework::area_index(tetel).set_order("tazon");
  const posting::QueryTables held;
  posting::InvoiceQueries queries;
  for (const std::string& id : ids) {
    framework::TURELMET_TICK();
    // An entry that has gone since the ids were collected gets no row. The test stands before
    // TABLASOR(), so no empty row is left for it.
    if (!framework::area_index(tetel).seek(id, true) || tetel.eof()) continue;
    reports::TABLASOR();
    for (std::size_t n = 0; n < columns.size(); ++n)
      reports::ADATBEIR(reports::kColumnLetters[n], field_value(columns[n], &queries));
  }
}

// ---- Dialogues ----------------------------------------------------------------------------------

namespace {

//! The column dialogue "Listára kerülő mezők" over the stored columns: the letters chosen,
//! "" when the user left without a first column.
std::string ask_columns(const std::string& stored) {
  // The string `rows` is the whole state of the dialogue, one letter per browse line. The key
  // handler edits it, and `chosen` is filled only on leaving with Esc, so any other end of the
  // browse counts as no choice.
  framework::TraceFrame frame("SZUROMEZO");
  framework::ScopedWindow window(
      framework::WindowSpec{.top = 5, .left = 10, .height = 15, .width = 80, .title = "Listára kerülő mezők"_852});
  // One letter a row; a blank is the empty row a list without columns shows.
  std::string rows = stored.empty() ? std::string(" ") : stored;
  framework::Menu bar = {
      {.text = "[Lista rendezettsége az első listamező!]"_852},
      {.text = "[Sor hozzárendelés(Ins)]"_852, .key = rt::term::K_INS},
      {.text = "[Sor törlése(Del)]"_852, .key = rt::term::K_DEL},
      {.text = "[Kilépés(Esc)]"_852, .key = rt::term::K_ESC},
  };
  framework::MENUSOR(bar, "defaultszurke", false, false);
  rt::term::Screen& s = rt::term::screen();
  rt::widgets::Browse browse(1, 1, s.max_row() - 3, s.max_col() - 2);
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(rows.size()));
  framework::attach_array(browse);
  // The browse counts its position from 1, the string from 0.
  const auto at = [&] { return static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1); };
  // Must follow every change in the length of `rows`, since the browse knows the array only
  // through this count.
  const auto recount = [&] { framework::browse_cargo(browse)->count = static_cast<long long>(rows.size()); };
  browse.add_column({.value = [&] {
                       // The blank placeholder has no field and shows as an empty line.
                       const FilterField* f = field_of(rows.at(at()));
                       return Value(f ? rt::core::utf8_to_cp852(f->dialogue) : std::string());
                     },
                     .width = 40});
  std::vector<std::string> texts;
  for (const FilterField& f : filter_fields()) texts.push_back(rt::core::utf8_to_cp852(f.dialogue));
  std::string chosen;
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const framework::MenuKey& got) {
                           if (!got.is_code()) return framework::KeyOutcome::handled;
                           switch (got.code()) {
                             case rt::term::K_INS: {
                               if (rows.size() >= kMaxColumns) {
                                 framework::W_UZENET("Több oszlop nem vehető fel."_852);
                                 return framework::KeyOutcome::handled;
                               }
                               const int pick = framework::TBRTOMB(
                                   texts, {}, {.title = "Kérem válasszon!"_852, .place = "lent"});
                               if (pick == 0) return framework::KeyOutcome::redraw;
                               // The menu texts were built in table order, so the picked row minus
                               // one is the field's index.
                               const char letter = filter_fields()[static_cast<std::size_t>(pick - 1)].letter;
                               if (rows.find(letter) != std::string::npos) {
                                 framework::W_UZENET("A mező már szerepel a listán."_852);
                                 return framework::KeyOutcome::redraw;
                               }
                               // The first real letter replaces the placeholder; appending it
                               // would leave a blank in front, and Esc would then report that
                               // nothing was chosen.
                               if (rows.size() == 1 && rows[0] == ' ') rows[0] = letter;
                               else rows += letter;
                               recount();
                               return framework::KeyOutcome::redraw;
                             }
                             case rt::term::K_DEL:
                               rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(at()));
                               // The placeholder comes back when the last letter goes, so the
                               // browse still has one line and rows.at() a valid index.
                               if (rows.empty()) rows = " ";
                               recount();
                               browse.go_top();
                               return framework::KeyOutcome::redraw;
                             case rt::term::K_ESC:
                               if (rows.empty() || rows[0] == ' ') {
                                 framework::W_UZENET("Nem választott listamezőt."_852);
                                 return framework::KeyOutcome::close;
                               }
                               chosen = rows;
                               return framework::KeyOutcome::close;
                             default: return framework::KeyOutcome::ignored;
                           }
                         }});
  return valid_columns(chosen);
}

}  // namespace

// Asks for filter, period and columns, collects the ids, and only then builds the report. Leaving
// any of the three questions without an answer ends the list before anything is stored.
void SZUROLIST() {
  framework::TraceFrame frame("SZUROLIST");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Egyéni szűrő lista"_852);
  services::clear_list_lines();
  const std::vector<std::string> picked = masterdata::SZURO(3);
  if (picked.empty() || alltrim(picked.front()).empty()) {
    framework::W_UZENET("Nem választott egyéni szűrőt a listához."_852);
    return;
  }
  FilterListAnswers a;
  a.code = alltrim(picked.front());
  const FilterRow filter = filter_row(a.code);
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 2, "Lista   :"_852);
  s.say(2, 13, filter.name);
  if (!ask_period(a.from, a.to, false)) return;
  a.columns = ask_columns(filter.columns);
  if (a.columns.empty()) return;
  // Stored before collecting, so the chosen columns are offered next time even if this list turns
  // out empty. The list itself goes on from `a`, not from the stored row.
  store_columns(a.code, a.columns);

  std::vector<std::string> ids;
  {
    const framework::BusyNote busy;
    ids = szurolist_entries(a);
  }
  // Tested before ListRun is created, so an empty list makes no report tables.
  if (ids.empty()) {
    framework::W_UZENET(empty_filter_list_message());
    return;
  }
  services::LISTANYELVE();
  // Must come before szurolist_rows(), whose layout step works on the list's open layout tables.
  reports::ListRun run("SZUROLIST", "SZUROLST", reports::ListRun::Begin::kTablesOnly);
  {
    const framework::BusyNote busy;
    szurolist_rows(a, ids);
  }
  run.show();
}

}  // namespace ledger
