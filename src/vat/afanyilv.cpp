// The VAT summary screen of a company: its collected periods in a browse with the settlement
// of the current one below, and what its keys do with a period.
#include "vat/afanyilv.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/kodtabla.h"
#include "masterdata/torzs.h"
#include "reports/foktablakez.h"
#include "reports/foktablakez_nezo.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"
#include "vat/afa_xml.h"
#include "vat/afaanal.h"

namespace vat {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

// Prefix of the owner names in this file. Each OwnerScope adds a suffix of its own (".RAZON",
// ".AFA_NYILV", ".AFABEV"), so a helper that opens a table while the screen is open does so under
// another name than the screen's.
constexpr const char* kOwner = "AFANYILV";
//! The right that collecting, locking and editing a period need (exactly 1: query mode's 2
//! only looks).
constexpr int kVatRight = 11;

// ---- The screen's layout --------------------------------------------------------------------

constexpr int kBrowseTop = 2;
constexpr int kBrowseBottom = 19;
constexpr int kBrowseLeft = 1;
// The eight labels take rows 23 to 30. ALSOKEPKIIR and AFAMOD count their rows from here too, so a
// label inserted or moved has to be followed in both.
constexpr int kPanelTop = 23;
constexpr int kLabelCol = 2;
//! The settlement's labels, one a row from kPanelTop; the amounts stand after the first five
//! (and the self-revision mark after the last), the title and the transfer answer after theirs.
constexpr const char* kPanelLabels[] = {
    "Előző időszakról beszámítható csökkentő tétel:", "Tárgyidőszakban elszámolandó adó             :",
    "Befizetendő adó összege                      :", "Visszaigényelhető adó összege                :",
    "Következő időszakra átvihető követelés       :", "Visszaigénylési jogcím:",
    "Kiutalást kér (I/N) :",                          "Önellenőrzés előző időszakban elszámolt adóra:"};
constexpr int kValueCol = 49;
constexpr int kTitleCol = 26;
constexpr int kTransferCol = 24;
// Both ends belong to the note: rows 33 to 40 give the eight lines that ALSOKEPKIIR asks of
// note_lines.
constexpr int kNoteTop = 33;
constexpr int kNoteBottom = 40;
// Thirteen characters, as wide as three of the four amount columns; the last column is 14 wide,
// and padl puts the spare blank on the left.
constexpr const char* kAmountPicture = "99999,999,999";
// Twelve characters. ALSOKEPKIIR blanks an amount with twelve spaces, so the two lengths have to
// change together.
constexpr const char* kSettlementPicture = "9999,999,999";

//! The browse columns' widths, in order; the browse puts one separator column between two.
// The last column is one wider than its amounts, for its heading.
constexpr int kColumnWidths[] = {7, 10, 10, 13, 13, 13, 14};
constexpr int kLockColumn = 2;  // "Zárás", 0-based

//! The window column where browse column `index` (0-based) starts.
int column_left(int index) {
  int col = kBrowseLeft;
  // The + 1 is the separator column. column_left(2) is 1 + 8 + 11 = 20, where the lock date is
  // typed, and column_left(5) is 59, the first of the two self-revision columns.
  for (int i = 0; i < index; ++i) col += kColumnWidths[i] + 1;
  return col;
}

std::string text_of(rt::dbf::WorkArea& area, std::string_view field) { return area.get(field).as_text(); }
// A value that is not a number counts as 0, so the callers can add and compare without testing the
// type first.
double number_of(rt::dbf::WorkArea& area, std::string_view field) {
  const Value v = area.get(field);
  return v.is_number() ? v.as_number() : 0;
}

std::string amount_text(double value, std::string_view picture) {
  return rt::core::transform(Value::number(value, 0), picture);
}

// Locking, unlocking, editing and the return take no key: they work on the record this area stands
// on. A helper that moves the record only to look at another period therefore has to put it back.
rt::dbf::WorkArea& afazar_area() { return masterdata::selected_area("AFAZAR"); }

//! What the screen reads of `razon` once (BEVALLAS empty counts as quarterly).
struct Settings {
  Frequency frequency = Frequency::quarterly;
};
Settings read_settings() {
  framework::OwnerScope tables(std::string(kOwner) + ".RAZON");
  rt::dbf::WorkArea& razon = masterdata::open_company_table(tables, "razon");
  // Only the first record is read. An empty table hands frequency_of an empty string, the same as
  // an empty BEVALLAS.
  razon.go_top();
  return {.frequency = frequency_of(razon.eof() ? std::string() : text_of(razon, "BEVALLAS"))};
}

//! The code table's text of a stored title: "A", "B" and "C" all read as the general title "A".
std::string title_text(std::string_view stored) {
  // The reverse of stored_title for display: a stored "B" is looked up as "A". A blank title
  // returns before the lookup, and a code the table does not know shows as empty text.
  std::string code = alltrim(stored);
  if (code.empty()) return {};
  if (code == "B" || code == "C") code = "A";
  return masterdata::KODNEV("JOGCIM", Value(code)).value_or(std::string());
}

//! The memo as at most `rows` lines of `width`: hard breaks end a line, soft ones vanish.
std::vector<std::string> note_lines(std::string_view memo, int rows, int width) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < memo.size(); ++i) {
    const char c = memo[i];
    if (c == '\r' || c == '\x8D') continue;
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back() += c;
  }
  // The result has exactly `rows` lines, each padded to `width`. A note of two lines with `rows` 8
  // gives two lines of text and six of blanks, which wipe what a longer note of another period
  // left on the screen. A long line is cut at the width, not wrapped.
  std::vector<std::string> out;
  for (std::string& line : lines) {
    if (static_cast<int>(out.size()) == rows) break;
    out.push_back(rt::core::padr(line, static_cast<std::size_t>(width)));
  }
  while (static_cast<int>(out.size()) < rows) out.emplace_back(static_cast<std::size_t>(width), ' ');
  return out;
}

// ---- The browse --------------------------------------------------------------------------------

std::vector<masterdata::ScreenColumn> period_columns() {
  auto amount = [](const char* field, int width) {
    // The field name and the width are captured by value because the browse goes on calling this
    // after period_columns has returned. The amount becomes right-aligned text, so the column
    // shows it as it is.
    return [field, width](rt::dbf::WorkArea& a) {
      return Value(rt::core::padl(amount_text(number_of(a, field), kAmountPicture), width));
    };
  };
  return {{.heading = "Időszak"_852,
           .value = [](rt::dbf::WorkArea& a) {
             // A blank key gives an empty caption without being passed to payment_period.
             const std::string key = alltrim(text_of(a, "AFAHONAP"));
             return Value(key.empty() ? std::string() : payment_period_caption(payment_period(key)));
           },
           .width = kColumnWidths[0]},
          {.heading = "",
           .value = [](rt::dbf::WorkArea& a) { return Value(AFAIDOSZAK(text_of(a, "AFAHONAP"))); },
           .width = kColumnWidths[1]},
          {.heading = "Zárás"_852,
           .value = [](rt::dbf::WorkArea& a) {
             // ZARAS holds the date as eight digits, the form AFALEZAR writes: "20240315" shows as
             // "2024.03.15". An open period returns empty text, since the picture would otherwise
             // leave its dots standing alone.
             const std::string zaras = alltrim(text_of(a, "ZARAS"));
             return Value(zaras.empty() ? std::string() : rt::core::transform(Value(zaras), "@R 9999.99.99"));
           },
           .width = kColumnWidths[2]},
          {.heading = "Fizetendő"_852, .value = amount("BEF", kColumnWidths[3]), .width = kColumnWidths[3]},
          {.heading = "Viszaigénylés"_852, .value = amount("VISSZ", kColumnWidths[4]), .width = kColumnWidths[4]},
          {.heading = "Fizetendő"_852, .value = amount("O_BEF", kColumnWidths[5]), .width = kColumnWidths[5]},
          {.heading = "Visszaigénylés"_852, .value = amount("O_VISSZ", kColumnWidths[6]), .width = kColumnWidths[6]}};
}

//! The last period in `sorrend` order: its record, none for an empty table. The area's record
//! is put back.
std::optional<std::uint32_t> last_period_in(rt::dbf::WorkArea& afazar) {
  // The order is not set here: "last" means last in the order that is active. AFA_NYILV opens the
  // table with "sorrend" and collect sets it again after a collection, which keeps this true.
  const std::uint32_t here = afazar.recno();
  afazar.go_bottom();
  std::optional<std::uint32_t> last;
  if (!afazar.eof()) last = afazar.recno();
  afazar.go_to(here);
  return last;
}

// Anything in ZARAS counts as locked. AFALEZAR writes the date there and AFAFELOLD writes it
// blank, and no other mark of the lock is kept in this file.
bool locked(rt::dbf::WorkArea& afazar) { return !alltrim(text_of(afazar, "ZARAS")).empty(); }

//! The screen's state while it is open.
struct Screen {
  bool can_edit = false;     //!< right 11 is exactly 1
  bool preliminary = false;  //!< the last collection was made with F7 and may not be locked
};

KeyOutcome collect(masterdata::MasterScreen& m, Screen& screen, bool preliminary) {
  // A refused or cancelled collection leaves the mark of the last one that ran.
  if (AFAKIGYUJT()) screen.preliminary = preliminary;
  rt::dbf::WorkArea& afazar = afazar_area();
  // The order and the record are set again whatever the collection left behind, and also when it
  // was refused or cancelled, so the browse continues on the last period.
  framework::area_index(afazar).set_order("sorrend");
  afazar.go_bottom();
  return m.show_current();
}

KeyOutcome lock_or_unlock(masterdata::MasterScreen& m, const Screen& screen) {
  rt::dbf::WorkArea& afazar = afazar_area();
  // The unlock branch comes before the test of the preliminary mark, so that mark stops only
  // locking; a locked period can still be unlocked after a preliminary collection.
  if (locked(afazar)) {
    AFAFELOLD();
    return m.refresh();
  }
  if (screen.preliminary) {
    framework::W_UZENET("ÁFA előzetes számítás történt, a kigyűjtés nem zárható le."_852);
    return KeyOutcome::handled;
  }
  AFALEZAR(m.browse());
  return m.refresh();
}

KeyOutcome check_list_key() {
  const std::string key = text_of(afazar_area(), "AFAHONAP");
  SorTabla rows;
  // Only filling the row table is guarded. A formula error shows its own text and the key counts
  // as handled, so the screen stays open and no check list is built from half-filled rows.
  try {
    rows = SOROK_FELTOLT(services::AZ_65(key));
  } catch (const FormulaError& e) {
    framework::W_UZENET(e.what());
    return KeyOutcome::handled;
  }
  PROBLEMAS_TETELEK(key, rows);
  return KeyOutcome::handled;
}

//! Esc: an open last period is dropped only when the user says so; otherwise the screen stays.
KeyOutcome leave() {
  rt::dbf::WorkArea& afazar = afazar_area();
  // With no period at all there is nothing to lose, and the screen closes without a question.
  const std::optional<std::uint32_t> last = last_period_in(afazar);
  if (!last) return KeyOutcome::close;
  const std::uint32_t here = afazar.recno();
  // The cursor may stand on an older period, but the last one decides. Its lock is read and the
  // old record put back before the question, so an answer that keeps the screen open leaves the
  // browse on the same row.
  afazar.go_to(*last);
  const bool open = !locked(afazar);
  afazar.go_to(here);
  if (!open) return KeyOutcome::close;
  const framework::MenuKey answer = framework::W_KERDES(
      22, "Nincs lezárva az ÁFA összesítés.;Ha kilép, törlésre kerülnek az ÁFA összesítés adatai.;Kilép?"_852, "IN");
  // Any answer but "I" keeps the screen and the data. The period is dropped only after this test,
  // just before the screen closes.
  if (answer != framework::MenuKey("I")) return KeyOutcome::handled;
  drop_last_period();
  return KeyOutcome::close;
}

}  // namespace

// ---- The panel ---------------------------------------------------------------------------------

void ALSOKEP() {
  auto& s = rt::term::screen();
  // The labels are written once, when the screen opens; afterwards ALSOKEPKIIR rewrites only the
  // values beside them. They are plain UTF-8 text in the array, unlike the _852 literals
  // elsewhere, so they are converted here.
  for (std::size_t i = 0; i < std::size(kPanelLabels); ++i)
    s.say(kPanelTop + static_cast<int>(i), kLabelCol, rt::core::utf8_to_cp852(kPanelLabels[i]));
}

void ALSOKEPKIIR() {
  auto& s = rt::term::screen();
  rt::dbf::WorkArea* found = rt::dbf::workspace().find("AFAZAR");
  // With no AFAZAR open or no current record the values are still written, as blanks. Skipping
  // them would leave the amounts, title and note of the period shown before.
  const bool row = found && !found->eof();
  int line = kPanelTop;
  // S22 comes before S21 because the order is that of the labels, not of the field numbers. AFAMOD
  // edits in the same order on the same rows.
  for (const char* field : {"S22", "S21", "S23", "S24", "S25"})
    s.say(line++, kValueCol, row ? amount_text(number_of(*found, field), kSettlementPicture) : std::string(12, ' '));
  // The five amounts have moved `line` from 23 to 28, so the title stands on row 28, the transfer
  // answer on 29 and the self-revision mark on 30.
  s.say(line++, kTitleCol, rt::core::padr(row ? title_text(text_of(*found, "VJOGCIM")) : std::string(), 40));
  s.say(line++, kTransferCol, rt::core::padr(row ? text_of(*found, "UTALAS") : std::string(), 1));
  const bool self_revision = row && number_of(*found, "O_BEF") + number_of(*found, "O_VISSZ") != 0;
  // Five is the length of "Nincs"; without the padding, "Van" would leave its last two letters on
  // the screen.
  s.say(line, kValueCol, rt::core::padr(!row ? std::string() : self_revision ? "Van" : "Nincs", 5));
  const int width = s.max_col() - 3;
  const std::vector<std::string> note = note_lines(row ? text_of(*found, "NOTESZ") : std::string(),
                                                   kNoteBottom - kNoteTop + 1, width);
  for (int i = 0; i < static_cast<int>(note.size()); ++i) s.say(kNoteTop + i, kLabelCol, note[static_cast<std::size_t>(i)]);
}

// ---- The screen ----------------------------------------------------------------------------------

void AFA_NYILV() {
  framework::TraceFrame frame("AFA_NYILV");
  framework::OwnerScope tables(std::string(kOwner) + ".AFA_NYILV");

  // The collection takes its first year from this filter, so it stays while the screen is open.
  rt::dbf::WorkArea& evek = masterdata::open_company_table(tables, "evek", "ev");
  framework::area_index(evek).set_filter([](rt::dbf::WorkArea& a) { return alltrim(text_of(a, "ZARAS")).empty(); },
                                         "EMPTY(ZARAS)");
  // The filter takes effect on the position only with this move. End of table then means that no
  // year has an empty ZARAS, and the screen is refused unless ARCHIV_LEKERD is filled.
  evek.go_top();
  if (evek.eof() && services::login_state().ARCHIV_LEKERD.empty()) {
    framework::W_UZENET("Nincs nyitott év, nem futtatható."_852);
    return;
  }

  Screen screen{.can_edit = services::JOGKI(kVatRight) == 1};
  framework::WindowSpec whole;
  whole.title = "ÁFA összesítés"_852;
  framework::ScopedWindow window(whole);
  masterdata::open_company_table(tables, "afaan", "tazon");
  rt::dbf::WorkArea& afazar = masterdata::open_company_table(tables, "afazar", "sorrend");
  framework::area_index(afazar).clear_filter();

  auto& s = rt::term::screen();
  // One text heads both self-revision columns, so its inner spaces depend on kColumnWidths: the
  // first word starts at column 61, the second 16 further at 77, inside the column that begins at
  // 73.
  s.say(1, column_left(5) + 2, "Önrevizió       Önrevizió"_852);
  ALSOKEP();

  // An item whose key needs the right shows without it and does nothing.
  auto editing = [&screen](std::function<KeyOutcome(masterdata::MasterScreen&)> run) {
    return screen.can_edit ? std::move(run) : std::function<KeyOutcome(masterdata::MasterScreen&)>();
  };
  // The actions hold `screen` by reference, which works because it lives in this function until
  // run_master_screen returns. The entries without needs_row are those that make sense on an empty
  // table: the two collections, the yearly summary, which asks for its own year, and leaving.
  std::vector<masterdata::ScreenAction> actions = {
      {.text = "[ÁFA öszesítés(F2)]"_852, .key = keys::K_F2, .level = -2, .right = kVatRight,
       .run = editing([&](masterdata::MasterScreen& m) { return collect(m, screen, false); })},
      {.text = "[ÁFA előzetes(F7)]"_852, .key = keys::K_F7, .level = -2, .right = kVatRight,
       .run = editing([&](masterdata::MasterScreen& m) { return collect(m, screen, true); })},
      {.text = "[ÁFA összesítés módosítása(F3)]"_852, .key = keys::K_F3, .level = -2, .right = kVatRight,
       .needs_row = true, .run = editing([](masterdata::MasterScreen& m) {
         AFAMOD();
         return m.refresh();
       })},
      {.text = "[ÁFA lezárás/feloldás(F4)]"_852, .key = keys::K_F4, .level = -1, .right = kVatRight,
       .needs_row = true,
       .run = editing([&screen](masterdata::MasterScreen& m) { return lock_or_unlock(m, screen); })},
      {.text = "[Éves öszesítő(F9)]"_852, .key = keys::K_F9, .level = -1,
       .run = [](masterdata::MasterScreen&) {
         AFAINFO();
         return KeyOutcome::handled;
       }},
      {.text = "[Notesz(F11)]"_852, .key = keys::K_F11, .level = -1, .needs_row = true,
       .run = [](masterdata::MasterScreen& m) {
         services::NOTESZ(true, "afazar");
         return m.refresh();
       }},
      {.text = "[ÁFA kigyűjtés checklist(F6)]"_852, .key = keys::K_F6, .level = 0, .needs_row = true,
       .run = [](masterdata::MasterScreen&) { return check_list_key(); }},
      {.text = "[ÁFA bevallás(F5)]"_852, .key = keys::K_F5, .level = 0, .needs_row = true,
       .run = [](masterdata::MasterScreen& m) {
         AFABEV();
         return m.refresh();
       }},
      {.text = "[ÁFA analitika(F10)]"_852, .key = keys::K_F10, .level = 0, .needs_row = true,
       .run = [](masterdata::MasterScreen& m) {
         const std::string key = alltrim(text_of(afazar_area(), "AFAHONAP"));
         AFALST(payment_period(key));
         return m.refresh();
       }},
      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC, .level = 0,
       .run = [](masterdata::MasterScreen&) { return leave(); }},
  };

  // ALSOKEPKIIR is handed over as before_wait, so the panel follows the current row without the
  // actions having to redraw it. The start record is worked out before the browse runs, which
  // opens it on the last period.
  masterdata::run_master_screen({.area = &afazar,
                     .top = kBrowseTop,
                     .left = kBrowseLeft,
                     .bottom = kBrowseBottom,
                     .right = -2,
                     .columns = period_columns(),
                     .orders = {{"sorrend", 1}},
                     .actions = std::move(actions),
                     // Named although it is the default: GCC 12 at -O3 (Release) takes an omitted member of
                     // this temporary for one that may be destroyed uninitialised, and -Werror stops the build.
                     .look = framework::KeySearchLook{},
                     .before_wait = ALSOKEPKIIR,
                     .search = false,
                     .start_record = last_period_in(afazar)});
}

// ---- Lock and unlock -------------------------------------------------------------------------

void AFALEZAR(rt::widgets::Browse& browse) {
  framework::TraceFrame frame("AFALEZAR");
  auto& s = rt::term::screen();
  // Saved before the menu rows are redrawn and the date field is drawn over the browse; the
  // restore below runs before the test for Esc, so both ways out give the screen back.
  const rt::term::SavedRegion saved = s.save_screen();
  // The bar's rows would offer keys that do nothing while the date is typed.
  for (int offset : {1, 0, -1}) framework::MENUSORT(offset);
  Value day = Value::date(rt::core::today());
  framework::Form form;
  // The date is typed in the browse itself, on the current row and in the lock column. This is all
  // the browse is needed for; the record written is the current one of AFAZAR.
  form.field(browse.data_top() + browse.row_pos(), column_left(kLockColumn), "", day);
  framework::READMODAL(form.gets());
  const bool escaped = rt::term::input().last_key() == keys::K_ESC;
  s.restore_region(saved);
  // Esc, a value that is no date and an empty date all leave the period open. Writing an empty
  // date would store nothing that locked() could see.
  if (escaped || !day.is_date() || day.as_date() == 0) return;
  masterdata::write_locked(afazar_area(), {{"ZARAS", Value(rt::core::dtos(day.as_date()))}});
}

std::string unlock_deadline(std::string_view key) {
  // The result is "YYYYMMDD", built from the last day of the period. A month or quarter ending
  // 20240331 gives "20240422"; one ending 20231231 gives "20240122", because month 12 + 1 would be
  // no month; the year 2023 gives "20240222".
  const std::string last_day = period_days(key).last;
  const int year = std::stoi(last_day.substr(0, 4));
  const int month = std::stoi(last_day.substr(4, 2));
  // A year's return is filed later than a month's or a quarter's: its deadline is February.
  if (period_kind(key) == PeriodKind::year) return fmt::format("{:04}0222", year + 1);
  return month == 12 ? fmt::format("{:04}0122", year + 1) : fmt::format("{:04}{:02}22", year, month + 1);
}

void AFAFELOLD() {
  framework::TraceFrame frame("AFAFELOLD");
  rt::dbf::WorkArea& afazar = afazar_area();
  // Both sides are eight-digit texts with the year first, so comparing them as text compares the
  // dates. The test is strictly greater: on the day of the deadline the period can still be
  // unlocked.
  if (rt::core::dtos(rt::core::today()) > unlock_deadline(text_of(afazar, "AFAHONAP"))) {
    framework::W_UZENET("A zárás már nem oldható fel."_852);
    return;
  }
  if (framework::W_KERDES(22, "Feloldja a zárást?"_852, "IN") != framework::MenuKey("I")) return;
  masterdata::write_locked(afazar, {{"ZARAS", Value(std::string())}});
}

// ---- The settlement values ---------------------------------------------------------------------

bool settlement_value_allowed(std::string_view field, double value) { return field == "S21" || value >= 0; }

std::string stored_title(std::string_view chosen, Frequency frequency) {
  // Only the general title "A" depends on the frequency: it is stored as "A" for monthly, "B" for
  // quarterly and "C" for yearly returns. Any other code, and a blank, passes through trimmed.
  const std::string code = alltrim(chosen);
  if (code != "A") return code;
  switch (frequency) {
    case Frequency::monthly: return "A";
    case Frequency::quarterly: return "B";
    case Frequency::yearly: break;
  }
  return "C";
}

Elszamolas stored_settlement(Elszamolas edited, Frequency frequency) {
  edited.vjogcim = stored_title(edited.vjogcim, frequency);
  // A transfer answer has meaning only beside a title, so it is dropped when the title is blank,
  // even if one was stored before the title was taken away.
  edited.utalas = edited.vjogcim.empty() ? std::string() : alltrim(edited.utalas);
  return edited;
}

void AFAMOD() {
  framework::TraceFrame frame("AFAMOD");
  rt::dbf::WorkArea& afazar = afazar_area();
  // Both forms below edit this copy. The record is written once, after the second form, so Esc in
  // either one leaves the period as it was.
  Elszamolas e{.s22 = number_of(afazar, "S22"),
               .s21 = number_of(afazar, "S21"),
               .s23 = number_of(afazar, "S23"),
               .s24 = number_of(afazar, "S24"),
               .s25 = number_of(afazar, "S25"),
               .vjogcim = alltrim(text_of(afazar, "VJOGCIM")),
               .utalas = rt::core::padr(text_of(afazar, "UTALAS"), 1)};

  framework::Form values;
  int row = kPanelTop;
  // The rows follow the panel's, so each field is edited where ALSOKEPKIIR shows it. The check
  // lets S21 go below zero; the other four refuse a negative amount.
  for (auto [field, member] : {std::pair{"S22", &Elszamolas::s22}, std::pair{"S21", &Elszamolas::s21},
                               std::pair{"S23", &Elszamolas::s23}, std::pair{"S24", &Elszamolas::s24},
                               std::pair{"S25", &Elszamolas::s25}})
    values.field(row++, kValueCol, "", e, member).picture(kSettlementPicture).valid([field](rt::widgets::Get& g) {
      return settlement_value_allowed(field, g.buffer_value().as_number());
    });
  framework::READMODAL(values.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return;

  // The three general titles differ only by frequency: the list offers the general one.
  std::vector<std::string> names;
  std::vector<framework::CodePair> pairs;
  // A stored "B" or "C" is looked for in the list as "A". stored_settlement turns it back by the
  // current frequency, so saving can change the letter if the company's frequency has changed
  // since.
  const std::string preset = e.vjogcim == "B" || e.vjogcim == "C" ? std::string("A") : e.vjogcim;
  int selected = 1, bottom = 0, right = 0;
  framework::LB_FELT("JOGCIM", names, pairs, preset, selected, kPanelTop + 5, kTitleCol, bottom, right);
  std::vector<framework::ListBoxItem> items;
  for (const auto& [code, name] : pairs) items.emplace_back(name, code);
  // When the stored title is not in the list, the choice starts at 0, meaning no row, instead of
  // at the row `selected` happens to hold; otherwise accepting the form untouched could store a
  // title nobody chose.
  const bool stored_code = std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return alltrim(p.first) == preset; });
  Value chosen = Value::number(stored_code ? selected : 0, 0);
  auto box = framework::_LISTBOX_(kPanelTop + 5, kTitleCol, bottom, right, stored_code ? selected : 0, items, "", "",
                                  framework::MSZIN(16), {}, {}, true, false);
  box->autoDropDown = false;
  Value answer(e.utalas);
  // Rows count from 1: row 1 is pairs[0]. Row 0, a row past the end or a value that is no number
  // gives an empty code, which also closes the transfer field.
  auto title_of = [&pairs](const Value& row_number) {
    const int n = row_number.is_number() ? static_cast<int>(row_number.as_number()) : 0;
    return n >= 1 && n <= static_cast<int>(pairs.size()) ? alltrim(pairs[static_cast<std::size_t>(n - 1)].first)
                                                           : std::string();
  };
  framework::Form title;
  // The title comes first because the condition of the next field reads `chosen`, by reference,
  // when that field is reached. With no title the transfer answer is passed over.
  title.field(kPanelTop + 5, kTitleCol, "", chosen).listbox(box);
  title.field(kPanelTop + 6, kTransferCol, "", answer)
      .picture("!")
      .when([&] { return !title_of(chosen).empty(); })
      .valid([](rt::widgets::Get& g) {
        const std::string a = rt::core::padr(g.buffer_value().as_text(), 1);
        return a == " " || a == "I" || a == "N";
      });
  framework::READMODAL(title.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return;

  e.vjogcim = title_of(chosen);
  e.utalas = answer.as_text();
  const Elszamolas stored = stored_settlement(e, read_settings().frequency);
  // All seven fields go in one call, so the amounts, the title and the transfer answer are stored
  // as one set.
  masterdata::write_locked(afazar, {{"S22", Value::number(stored.s22, 0)},
                                    {"S21", Value::number(stored.s21, 0)},
                                    {"S23", Value::number(stored.s23, 0)},
                                    {"S24", Value::number(stored.s24, 0)},
                                    {"S25", Value::number(stored.s25, 0)},
                                    {"VJOGCIM", Value(stored.vjogcim)},
                                    {"UTALAS", Value(stored.utalas)}});
}

// ---- Lists ---------------------------------------------------------------------------------

namespace {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;

// One character for each of the six columns of the yearly list; the return has four columns and
// uses "5555".
const std::string kHeadingCells(6, '5');

//! Adds the stored `afabev` values of the keys beginning with `prefix` into the row table's
//! thousand columns, then computes the formula rows for them.
void add_stored_values(SorTabla& rows, std::string_view prefix) {
  framework::OwnerScope tables(std::string(kOwner) + ".AFABEV");
  rt::dbf::WorkArea& afabev = masterdata::open_company_table(tables, "afabev", "afabev");
  rt::dbf::AreaIndex& index = framework::area_index(afabev);
  index.clear_filter();
  // The loop depends on the "afabev" order keeping keys with the same beginning together. It stops
  // at the first key that does not match, so a prefix with no stored values adds nothing. A year
  // such as "2024" gathers all its periods.
  index.seek(prefix, false, true);
  for (; !afabev.eof() && text_of(afabev, "AFAHONAP").starts_with(prefix); afabev.skip()) {
    // The position counts from 1, and 0 means that the table has no row for this AFASOR and rate;
    // such a stored value is left out of the sums.
    const int n = SOROK_ELEM(rows, text_of(afabev, "AFASOR"), text_of(afabev, "AFAKULCS"));
    if (n == 0) continue;
    AfaSorErtek& row = rows[static_cast<std::size_t>(n - 1)];
    const bool self_revision = !alltrim(text_of(afabev, "ONREV")).empty();
    // These are references into the row, so the assignments below fill the table. A filled ONREV
    // sends the value to columns 10 and 11, a blank one to 6 and 7. Values of the same row add up:
    // 100 from one record and 50 from the next make 150.
    Value& net = row.column(self_revision ? 10 : 6);
    Value& vat = row.column(self_revision ? 11 : 7);
    net = Value::number(row.amount(self_revision ? 10 : 6) + number_of(afabev, "NETTO"), 0);
    vat = Value::number(row.amount(self_revision ? 11 : 7) + number_of(afabev, "AFA"), 0);
  }
  // This has to wait until the last stored value is in, since the formula rows are worked out from
  // the others, one column at a time.
  for (int column : {6, 7, 10, 11}) KISZAMOL_VISSZAIR(rows, column);
}

bool has_kind(const AfaSorErtek& row, char letter) { return row.jelleg.find(letter) != std::string::npos; }
bool kind_exactly(const AfaSorErtek& row, std::string_view kind) { return alltrim(row.jelleg) == kind; }
// Text is not zero, even when blank. AFABEV_SOROK therefore skips an ordinary row only if both its
// values are numbers equal to 0.
bool numeric_zero(const Value& v) { return v.is_number() && v.as_number() == 0; }

//! The list lines and language of a list of the VAT summary: emptied, and the base language
//! for the list's life.
class BaseLanguageList {
 public:
  BaseLanguageList() : language_(services::lista_state().LNYELV) {
    services::clear_list_lines();
    services::lista_state().LNYELV = 0;
  }
  // Restoring in the destructor covers the early returns after a formula error too. Both users
  // declare this object before their ListRun, so the language comes back only after the list is
  // gone. Copying is forbidden because a copy would restore it a second time.
  ~BaseLanguageList() { services::lista_state().LNYELV = language_; }
  BaseLanguageList(const BaseLanguageList&) = delete;
  BaseLanguageList& operator=(const BaseLanguageList&) = delete;

 private:
  int language_;
};

}  // namespace

void AFAINFO_SOROK(std::string_view year) {
  SorTabla rows = SOROK_FELTOLT(services::AZ_65(year));
  add_stored_values(rows, year);
  for (const AfaSorErtek& row : rows) {
    // Rows whose AFASOR begins with "S" belong to the settlement of a single period and are left
    // out of the yearly list; AFABEV_SOROK leaves them out of its self-revision part as well.
    if (alltrim(row.afasor).starts_with("S")) continue;
    if (row.amount(6) == 0 && row.amount(7) == 0 && row.amount(10) == 0 && row.amount(11) == 0) continue;
    if (has_kind(row, 'F')) {
      TABLASOR(RowSpec{.types = "CCCCCC", .cell_info = kHeadingCells});
      ADATBEIR("A", Value(row.sorszam));
      ADATBEIR("B", Value(row.nev));
      continue;
    }
    // TABLASOR begins a row and the ADATBEIR calls after it fill its cells, so their order
    // matters. C and D take the period's net and VAT, E and F those of the self-revision.
    TABLASOR(RowSpec{.types = "CCNNNN", .cell_info = has_kind(row, 'O') ? kHeadingCells : std::string()});
    ADATBEIR("A", Value(row.sorszam));
    ADATBEIR("B", Value(row.nev));
    ADATBEIR("C", row.column(6));
    ADATBEIR("D", row.column(7));
    ADATBEIR("E", row.column(10));
    ADATBEIR("F", row.column(11));
  }
}

void AFAINFO() {
  framework::TraceFrame frame("AFAINFO");
  std::string year;
  {
    framework::ScopedWindow window(framework::WindowSpec{.top = 15, .height = 3, .width = 30,
                                                         .title = "ÁFA éves összesítés"_852});
    rt::term::screen().say(1, 3, "Év:"_852);
    Value typed(fmt::format("{:04}", rt::core::year_of(rt::core::today())));
    framework::Form form;
    form.field(1, 8, "", typed).picture("9999");
    framework::READMODAL(form.gets());
    // Esc returns before the list lines are emptied and the language is switched, so a cancelled
    // question changes nothing.
    if (rt::term::input().last_key() == keys::K_ESC) return;
    year = alltrim(typed.as_text());
  }
  BaseLanguageList language;
  services::lista_state().HEADER1 = "Év : "_852 + year;
  reports::ListRun list("AFAINFO", "AFAINFO", reports::ListRun::Begin::kTablesOnly);
  // A formula error can only come while the row table is filled and computed, before the first
  // list row is added, so no partial list is shown.
  try {
    AFAINFO_SOROK(year);
  } catch (const FormulaError& e) {
    framework::W_UZENET(e.what());
    return;
  }
  list.show();
}

SorTabla period_rows(std::string_view key) {
  SorTabla rows = SOROK_FELTOLT(services::AZ_65(key));
  // Padding to six characters limits the prefix to one period: "2024" becomes "2024  ", which does
  // not match the key "202401". AFAINFO_SOROK passes the bare year because it wants them all.
  add_stored_values(rows, rt::core::padr(key, 6));
  return rows;
}

void AFABEV_SOROK(const SorTabla& rows) {
  auto value_cell = [](const Value& v) {
    return v.is_number() ? Value(rt::core::transform(v, "99,999,999,999")) : v;
  };
  // The first pass lists the period's own values from columns 6 and 7, the second the
  // self-revision from 10 and 11, after a blank row, a rule and a heading.
  for (int pass = 1; pass <= 2; ++pass) {
    const int net_column = pass == 1 ? 6 : 10;
    if (pass == 2) {
      TABLASOR(RowSpec{.types = "CCCC"});
      TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
      TABLASOR(RowSpec{.types = "CCCC", .cell_info = "5555"});
      ADATBEIR("B", Value("Önrevíziós tételek"_852));
    }
    for (const AfaSorErtek& row : rows) {
      if (pass == 2 && alltrim(row.afasor).starts_with("S")) continue;
      const Value& net = row.column(net_column);
      const Value& vat = row.column(net_column + 1);
      if (has_kind(row, 'F')) {
        TABLASOR(RowSpec{.types = "CCCC", .cell_info = "5555"});
      } else if (kind_exactly(row, "O")) {
        TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
        TABLASOR(RowSpec{.types = "CCCC"});
      } else {
        // Only ordinary rows are dropped for being zero. Headings (F) stay in both passes, and a
        // row of exactly kind "O" keeps its rule and its line even at zero.
        if (numeric_zero(net) && numeric_zero(vat)) continue;
        TABLASOR(RowSpec{.types = "CCCC"});
      }
      ADATBEIR("A", Value(row.sorszam));
      ADATBEIR("B", Value(row.nev));
      if (has_kind(row, 'F')) continue;
      // The row's own flags decide which amounts are printed: a line may show only its net, only
      // its VAT, or neither, whatever the columns hold.
      if (row.adoalap_o == "I") ADATBEIR("C", value_cell(net));
      if (row.ado_o == "I") ADATBEIR("D", value_cell(vat));
    }
  }
}

void AFABEV() {
  framework::TraceFrame frame("AFABEV");
  const std::string key = text_of(afazar_area(), "AFAHONAP");
  framework::ScopedWindow window(framework::WindowSpec{.title = "ÁFA bevallás"_852});
  BaseLanguageList language;
  services::lista_state().HEADER2 = services::KIV(176) + ": " + AFAIDOSZAK(key);
  SorTabla rows;
  // Declared outside the block, like `rows`, because both are needed after the list has been
  // closed: the XML is written from the same rows that were shown.
  std::optional<int> ended;
  {
    reports::ListRun list("AFABEV", "AFABEV", reports::ListRun::Begin::kTablesOnly);
    try {
      rows = period_rows(key);
    } catch (const FormulaError& e) {
      framework::W_UZENET(e.what());
      return;
    }
    AFABEV_SOROK(rows);
    ended = reports::TABLANYOMTATAS(list.code(), {}, 1);
  }
  // The key that ended the list chooses the output: F5 writes the "normal" XML, Alt-X the "teszt"
  // one. Any other key, or no key at all, writes none, since an empty optional equals neither.
  if (ended == keys::K_F5) AFABEV_XML(rows, "normal");
  if (ended == keys::K_ALT_X) AFABEV_XML(rows, "teszt");
}

}  // namespace vat
