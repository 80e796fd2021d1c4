// The first opening balance's screens: the start year, the list of opening postings, one posting
// with its header form and its simplified line editor (zaras_indulo.h). Every write goes
// through the middle stage of zaras_indulo.cpp.
//
//   Rule 1: a key whose bar item is inactive does nothing: the bar and the keys are one table.
//   Rule 2: the lines live in KONTIR while the posting is edited and reach the tables only on
//           Esc, once the exit check passes them.
#include <algorithm>
#include <cstdlib>

#include "closing/zaras_indulo.h"
#include "closing/zaras_mezo.h"
#include "closing/zaras_nyitoanal.h"
#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "masterdata/torzs.h"
#include "posting/konyvel_ablak.h"
#include "posting/konyvel.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_kontir.h"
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
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_kontir.h"

namespace closing {

using framework::KeyOutcome;
using framework::MenuItem;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
using services::KontirSor;
namespace keys = rt::term;

namespace {

// Debit account, debit amount, the narrow middle column, credit account, credit amount. Code below
// relies on this order by index: 0 and 1 are the debit half, 3 and 4 the credit half.
constexpr int kLineWidths[] = {10, 17, 5, 10, 17};
// The labels are 16 characters from column 2, so they end in column 17 and one blank stays before
// the value. The header form puts its fields in this same column, over the printed values.
constexpr int kPostingValueCol = 19;

using mezo::company;
using mezo::date_text;
using mezo::text;

//! What one visit of the list holds.
struct Visit {
  std::string ev;
  std::string naplo;
  // Set once in INDULOMERLEG from right 12. It decides whether a start year may be made or
  // changed, and which items of the line editor's bar are active.
  bool level_one = false;
  // Told of each posting made or deleted during the visit; leave_opening_list gets it when the
  // list is left.
  OpeningVisit created;
};

//! The start year's input; none on Esc.
std::optional<int> ask_year(const std::string& preset) {
  // Padded to four characters so that the field has room for a whole year even when the preset is
  // shorter.
  Value year(padr(preset, 4));
  framework::Form form;
  form.field(2, 2, "Induló nyitó év:"_852, year).picture("9999").valid([](rt::widgets::Get& g) {
    return start_year_valid(g.buffer_value().as_text());
  });
  framework::GENERAL_READ(form.gets());
  // The read ends the same way for Esc and for confirmation, so the last key tells them apart;
  // after Esc whatever was typed is dropped.
  if (rt::term::input().last_key() == keys::K_ESC) return std::nullopt;
  return std::atoi(alltrim(year.as_text()).c_str());
}

// ---- One posting ----------------------------------------------------------------------------

class Posting {
 public:
  // `id` is empty for a new posting; NYZFEJ(1) fills it once the header has been written.
  Posting(Visit& visit, std::string id) : visit_(visit), id_(std::move(id)) {}

  //! KONTIRNY: "biztorl", "ujfelveteltmegszakitotta" or "ok".
  std::string run(int mode) {
    framework::ScopedWindow window(framework::WindowSpec{.title = "Induló nyitó mérleg"_852});
    auto& s = rt::term::screen();
    s.say(2, 2, "Induló nyitó év:"_852);
    s.say(2, kPostingValueCol, visit_.ev);
    s.say(3, 2, "Napló          :"_852);
    s.say(3, kPostingValueCol, visit_.naplo);
    s.say(5, 2, "Kelte          :"_852);
    s.say(6, 2, "Könyvelés      :"_852);
    s.say(7, 2, "Esemény        :"_852);
    s.say(8, 2, "Bizonylatszám  :"_852);
    // The posting gets a line state of its own for as long as run() lasts. All methods below reach
    // it through posting_state(), so the scope must stand before the first call that touches
    // KONTIR.
    services::PostingState lines;
    services::PostingStateScope lines_scope(lines);
    if (mode == 1) {
      const int year = std::atoi(visit_.ev.c_str());
      // A proposal for the form, not yet a stored header: both dates start from the same day of
      // the start year, the text and the document number are empty.
      header_ = {ELSO_NAP(year), ELSO_NAP(year), "", ""};
      NYFEJRESZKIIR();
      lines.KONTIR.clear();
      // Draws the empty line table behind the header form; "kirak" returns before any key is read.
      NYKONT_TBROWSE("kirak");
      // False after Esc and also after a refused header. In both cases no posting has been
      // written, so the caller has nothing to delete.
      if (!NYZFEJ(1)) return "ujfelveteltmegszakitotta";
    } else {
      // load() has already told the user, so "ok" just makes the list refresh itself.
      if (!load()) return "ok";
      NYFEJRESZKIIR();
    }
    // From here the posting exists in the tables with its header, even if no line is ever entered.
    // That is why leaving it without lines ends in "biztorl" and a deletion by the list.
    return NYKONT_TBROWSE("konyvel");
  }

  const std::string& id() const { return id_; }

 private:
  //! The header and the lines of the posting from the tables; false (told) when it is gone.
  bool load() {
    framework::OwnerScope tables("ZARAS.KONTIRNY");
    // Opened under the alias TETEL because the line loader finds its entry by that name; the list
    // uses other aliases, so its own areas keep their positions.
    WorkArea& tetel = tables.open("tetel", company(), "TETEL");
    framework::area_index(tetel).set_order("tazon");
    if (!posting::find_entry(tetel, id_)) {
      framework::W_UZENET(posting::kTorolveMeanwhile);
      return false;
    }
    header_ = {text(tetel, "KELTE"), text(tetel, "KONYVELES"), rt::core::rtrim(tetel.get("SZOVEG").as_text()),
               rt::core::rtrim(tetel.get("BIZSZAM").as_text())};
    // FELTOLT takes no argument: the area must be selected and stand on the entry found above
    // before it is called. It fills KONTIR of the state that run() installed.
    rt::dbf::workspace().select(tetel.number());
    posting::FELTOLT();
    return true;
  }

  void NYFEJRESZKIIR() {
    // Prints header_, not the form's values. Calling it after Esc or a refusal therefore wipes the
    // abandoned input off the screen and brings back the header in force.
    auto& s = rt::term::screen();
    s.say(5, kPostingValueCol, date_text(header_.kelte));
    s.say(6, kPostingValueCol, date_text(header_.konyveles));
    s.say(7, kPostingValueCol, padr(header_.szoveg, 60));
    s.say(8, kPostingValueCol, padr(header_.bizszam, 20));
  }

  //! The header form: mode 1 new, 2 change. A new posting is written on confirmation; Esc
  //! writes nothing.
  bool NYZFEJ(int mode) {
    // The form edits these copies; header_ is replaced at the end, after the write has succeeded.
    Value kelte = Value::date(rt::core::stod(header_.kelte));
    Value konyveles = Value::date(rt::core::stod(header_.konyveles));
    Value szoveg(padr(header_.szoveg, 60));
    Value bizszam(padr(header_.bizszam, 20));
    const std::string ev = visit_.ev;
    framework::Form form;
    form.field(5, kPostingValueCol, "", kelte).valid([](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      return v.is_date() && v.as_date() != 0;
    });
    // `kelte` is captured by reference so that the check sees the date typed into the field before
    // this one, not the one the form opened with.
    form.field(6, kPostingValueCol, "", konyveles).valid([&kelte, ev](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      if (!v.is_date() || v.as_date() == 0) return false;
      const std::string d = rt::core::dtos(v.as_date());
      // Dates are compared as yyyymmdd text, whose order is the calendar order: with kelte
      // "20240315", a posting date of "20240101" is the smaller and is refused, here without a
      // message.
      if (kelte.is_date() && d < rt::core::dtos(kelte.as_date())) return false;
      // The text and the document number are passed empty because their fields come after this
      // one; the full header is checked again when the form is confirmed. Refusals keep the cursor
      // in the field, warnings are shown and let it pass.
      const Verdict verdict = check_opening_header({rt::core::dtos(kelte.as_date()), d, "", ""}, ev);
      for (const std::string& r : verdict.refusals) framework::W_UZENET(r);
      for (const std::string& w : verdict.warnings) framework::W_UZENET(w);
      return verdict.ok();
    });
    form.field(7, kPostingValueCol, "", szoveg);
    form.field(8, kPostingValueCol, "", bizszam);
    framework::GENERAL_READ(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) {
      NYFEJRESZKIIR();
      return false;
    }
    OpeningHeader h{rt::core::dtos(kelte.as_date()), rt::core::dtos(konyveles.as_date()), rt::core::rtrim(szoveg.as_text()),
                    rt::core::rtrim(bizszam.as_text())};
    // Second check, now with all four values, before anything is written. Just the first refusal
    // is shown, and the warnings are not repeated.
    const Verdict verdict = check_opening_header(h, visit_.ev);
    if (!verdict.ok()) {
      framework::W_UZENET(verdict.refusals.front());
      NYFEJRESZKIIR();
      // For a new posting this is false and run() gives up, as there is no posting to go on with.
      // For a change it is true: the stored header stays and the editor continues.
      return mode != 1;
    }
    if (mode == 1) {
      // The id must be kept before lines can be saved, since NYZKILEPELL stores them under id_.
      // The visit is told at once, so a posting abandoned later is still known to it.
      id_ = new_opening_posting(visit_.naplo, visit_.ev, h);
      visit_.created.made(id_, h.kelte);
    } else if (!change_opening_header(id_, h)) {
      framework::W_UZENET(posting::kTorolveMeanwhile);
      return true;
    }
    header_ = h;
    NYFEJRESZKIIR();
    return true;
  }

  // ---- The line editor ----------------------------------------------------------------------

  framework::Menu NYKONTUZTOMB() const {
    // Without level one the four changing items are inactive and their keys are dropped by
    // active(); Esc stays available so that the editor can be left.
    const bool one = visit_.level_one;
    framework::Menu bar{MenuItem{"[Fejrész(F1)]"_852, keys::K_F1, one},
                        MenuItem{"[Új sor(Ins)]"_852, keys::K_INS, one},
                        MenuItem{"[Kiválaszt(Enter)]"_852, keys::K_ENTER, one},
                        MenuItem{"[Sor törlés(Del)]"_852, keys::K_DEL, one},
                        MenuItem{"[Kilépés(Esc)]"_852, keys::K_ESC, true}};
    framework::fill_bar_rows(bar);
    return bar;
  }

  // A key that has no item in the bar counts as inactive too.
  bool active(const framework::Menu& bar, int key) const {
    return std::any_of(bar.begin(), bar.end(), [key](const MenuItem& m) { return m.active && m.key == MenuKey(key); });
  }

  //! NYKONT_TBROWSE: "kirak" draws and returns ""; "konyvel" edits until a result.
  std::string NYKONT_TBROWSE(std::string_view mode) {
    auto& kontir = services::posting_state().KONTIR;
    // The table is kept at one pair at least, so the browse has a row for the cursor; an empty
    // pair stands for "no lines yet".
    if (kontir.empty()) kontir.emplace_back();
    auto& s = rt::term::screen();
    s.say(20, 3, rt::core::replicate("─"_852, s.max_col() - 5));
    // Right edge from the widths: 5 + 11 + 18 + 6 + 11 + 18 = 69, and the browse ends at 69 - 2 =
    // 67. Columns 5 to 67 are 63 places, which is the 59 of the five widths and the four
    // separators between them.
    int right = 5;
    for (int w : kLineWidths) right += w + 1;
    rt::widgets::Browse browse(23, 5, 32, right - 2);
    for (int column = 1; column <= 5; ++column) {
      rt::widgets::BrowseColumn c;
      c.width = kLineWidths[column - 1];
      // KONTIR_SHOWBLOCK counts columns from 1, while kLineWidths and col_pos() count from 0.
      // `column` is captured by value because the loop variable is gone when the block is called.
      c.value = [&browse, column] { return Value(posting::KONTIR_SHOWBLOCK(browse, column, "HUF")); };
      browse.add_column(std::move(c));
    }
    browse.set_column_separator(" ");
    framework::BrowseCargo cargo = framework::BrowseCargo::for_array(static_cast<long long>(kontir.size()));
    // The cursor moves cell by cell: the column it stands in chooses the side and whether the
    // account or the amount is edited.
    cargo.cell_mode = true;
    browse.cargo = cargo;
    framework::attach_array(browse);
    // Needed after each change of KONTIR, because the cargo holds its own row count. The position
    // is clamped into the new range: on row 3 with two pairs left after a deletion, it becomes 2.
    // The totals are printed last, from the changed lines.
    const auto refresh = [&] {
      if (kontir.empty()) kontir.emplace_back();
      framework::BrowseCargo* c = framework::browse_cargo(browse);
      c->count = static_cast<long long>(kontir.size());
      c->position = std::clamp<long long>(c->position, 1, c->count);
      browse.configure();
      browse.refresh_all();
      browse.stabilize();
      posting::FOOSSZEGKIIR(browse, "HUF");
    };
    refresh();
    // The local browse is discarded here; what it has drawn remains on the screen behind the
    // header form.
    if (mode == "kirak") return {};
    framework::Menu bar = NYKONTUZTOMB();
    framework::MENUSOR(bar, "defaultszurke", true);
    int last_col = 0;
    for (;;) {
      // Column 2 belongs to neither half and has no input field. last_col lives outside the loop
      // so that the step can work with the column of the round before.
      posting::step_over_middle(browse, last_col);
      browse.stabilize();
      const MenuKey key = framework::ESEMENYKEZEL(bar, &browse, nullptr, true);
      if (!key.is_code()) continue;
      const int code = key.code();
      if (code == keys::K_ESC) {
        // An empty result means the lines were not accepted or the user chose to stay; the bar and
        // the table are drawn again after the message.
        const std::string result = NYZKILEPELL();
        if (!result.empty()) return result;
        framework::MENUSOR(bar, "defaultszurke", true);
        refresh();
        continue;
      }
      // Typing a digit starts the input directly: it acts as Ins when URESKONTIR() holds and as
      // Enter otherwise, and needs the same bar item to be active. The digit is handed on so that
      // it is not lost.
      if (code >= '0' && code <= '9') {
        if (posting::URESKONTIR() ? active(bar, keys::K_INS) : active(bar, keys::K_ENTER)) {
          const bool changed = posting::URESKONTIR() ? NYZUJSOR(browse, code) : NYZMODSOR(browse, code);
          if (changed) refresh();
          else browse.refresh_all();
        }
        continue;
      }
      if (code == keys::K_LEFT) {
        browse.left();
        continue;
      }
      if (code == keys::K_RIGHT) {
        browse.right();
        continue;
      }
      // Enter is kept away from the browse's own navigation so that it reaches the cell editor in
      // the switch below.
      if (code != keys::K_ENTER && framework::browse_navigate(browse, code)) continue;
      if (!active(bar, code)) continue;
      switch (code) {
        // The result is not needed: after Esc, a refusal or a change alike, the line editor goes
        // on with the header in force.
        case keys::K_F1: NYZFEJ(2); break;
        // The input form stands over the first data row, so the table is repainted even when the
        // entry was abandoned. After a new half the cursor goes to the top, in the browse and in
        // its cargo alike.
        case keys::K_INS:
          if (NYZUJSOR(browse, 0)) {
            refresh();
            browse.go_top();
            framework::browse_cargo(browse)->position = 1;
          }
          browse.refresh_all();
          break;
        case keys::K_ENTER:
          if (NYZMODSOR(browse, 0)) refresh();
          // NYZMODSOR blanks the screen rows above the last one, so the bar has to be drawn again,
          // whether or not the cell changed.
          framework::MENUSOR(bar, "defaultszurke", true);
          break;
        case keys::K_DEL:
          if (NYSORTORLES(browse)) {
            refresh();
            browse.go_top();
            framework::browse_cargo(browse)->position = 1;
            browse.refresh_all();
          }
          break;
        default: break;
      }
    }
  }

  //! The account field's checks: an active account of the chart, not subdivided.
  static bool account_valid(rt::widgets::Get& g) {
    if (alltrim(g.buffer_value().as_text()).empty()) return false;
    std::string code;
    // The lookup may replace what was typed, so the code is taken from here and padded back to the
    // field's ten characters. The test for a subdivided account runs on that final code, and is
    // skipped when the lookup fails.
    const bool found = posting::torzs_kod(g, [&code](std::string& typed) {
      const bool ok = masterdata::KODGET_SZAMLA("I", std::nullopt, typed, true);
      typed = padr(typed, 10);
      code = typed;
      return ok;
    });
    return found && services::NEMALABONTOTT(alltrim(code));
  }
  // Zero and negative amounts are refused: the side is told by the half the amount stands in, not
  // by a sign.
  static bool above_zero(rt::widgets::Get& g) { return g.buffer_value().as_number() > 0; }

  // Columns 0 and 1 give 'T', the debit side; everything from column 2 on gives 'K', the credit
  // side.
  static char side_of(rt::widgets::Browse& b) { return b.col_pos() < 2 ? 'T' : 'K'; }

  //! NYZUJSOR: a new half on the cursor's side.
  bool NYZUJSOR(rt::widgets::Browse& browse, int first_key) {
    const char side = side_of(browse);
    Value account(rt::core::space(10));
    Value amount = Value::number(0, 2);
    framework::Form form;
    // The fields stand in the first data row whatever row the cursor is on, under the account and
    // amount columns of the chosen side.
    form.field(browse.data_top(), browse.column_screen_col(side == 'T' ? 0 : 3), "", account)
        .name(side == 'T' ? "SZLA_T" : "SZLA_K")
        .picture("@R 9XXXXXXXXX")
        .valid(account_valid);
    form.field(browse.data_top(), browse.column_screen_col(side == 'T' ? 1 : 4), "", amount)
        .picture("@R 99,999,999,999.99")
        .valid(above_zero);
    // Puts the digit that opened the form back into the input, so the account field receives it as
    // its first key. Ins passes 0, which means no such digit.
    if (first_key > 0) rt::term::input().push_back(first_key);
    framework::READMODAL(form.gets());
    // Done after each read that has an account field, and before the Esc test so that the
    // abandoned entry gets it too.
    framework::bind_kodbe_f3(false);
    const std::string code = alltrim(account.as_text());
    if (rt::term::input().last_key() == keys::K_ESC || code.empty()) return false;
    auto& kontir = services::posting_state().KONTIR;
    posting::URESKONTIR(true);
    // The half goes into the first pair whose own side is blank, whatever the other side holds.
    // With one pair that has a debit and no credit, a new credit completes that pair, while a new
    // debit finds no place and gets a pair of its own at the end.
    auto free = std::find_if(kontir.begin(), kontir.end(), [side](const KontirSor& r) {
      return alltrim(side == 'T' ? r.tart_szamla : r.kov_szamla).empty();
    });
    // insert() returns the new pair's position, which stays usable even if the vector had to move
    // its contents.
    if (free == kontir.end()) free = kontir.insert(kontir.end(), KontirSor{});
    (side == 'T' ? free->tart_szamla : free->kov_szamla) = padr(code, 10);
    (side == 'T' ? free->tart_ft : free->kov_ft) = amount.as_number();
    posting::FOOSSZEGKIIR(browse, "HUF");
    return true;
  }

  //! NYZMODSOR: the cell under the cursor.
  bool NYZMODSOR(rt::widgets::Browse& browse, int first_key) {
    auto& kontir = services::posting_state().KONTIR;
    const posting::KontirHely at = posting::kontir_hely(browse);
    if (at.sor >= kontir.size()) return false;
    KontirSor& r = kontir[at.sor];
    // These are references into the pair itself, so KONTIR must not grow or shrink before the
    // value has been assigned.
    std::string& code = at.oldal == 'T' ? r.tart_szamla : r.kov_szamla;
    double& ft = at.oldal == 'T' ? r.tart_ft : r.kov_ft;
    auto& s = rt::term::screen();
    for (int row = s.max_row() - 2; row < s.max_row(); ++row) s.say(row, 1, rt::core::space(s.max_col() - 1));
    const int row = browse.data_top() + browse.row_pos();
    const int col = browse.column_screen_col(browse.col_pos());
    framework::Form form;
    // Columns 0 and 3 are the accounts; the rest of the method handles the amounts. Either way Esc
    // returns before the assignment, so the pair keeps its old value.
    if (browse.col_pos() == 0 || browse.col_pos() == 3) {
      Value account(padr(code, 10));
      form.field(row, col, "", account).name(at.oldal == 'T' ? "SZLA_T" : "SZLA_K").picture("@R 9XXXXXXXXX").valid(account_valid);
      if (first_key > 0) rt::term::input().push_back(first_key);
      framework::READMODAL(form.gets());
      framework::bind_kodbe_f3(false);
      if (rt::term::input().last_key() == keys::K_ESC) return false;
      code = padr(alltrim(account.as_text()), 10);
      return true;
    }
    // An amount may be entered only on a half that already has its account; otherwise it would
    // belong to no account.
    if (alltrim(code).empty()) {
      framework::W_UZENET("Hiányzó főkönyvi számlaszám, értéket nem lehet rögzíteni."_852);
      return false;
    }
    Value amount = Value::number(ft, 2);
    form.field(row, col, "", amount).picture("@R 99,999,999,999.99").valid(above_zero);
    if (first_key > 0) rt::term::input().push_back(first_key);
    framework::READMODAL(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) return false;
    ft = amount.as_number();
    posting::FOOSSZEGKIIR(browse, "HUF");
    return true;
  }

  //! NYSORTORLES: the half under the cursor, the halves packed again.
  bool NYSORTORLES(rt::widgets::Browse& browse) {
    auto& kontir = services::posting_state().KONTIR;
    const posting::KontirHely at = posting::kontir_hely(browse);
    // Guards the index before anything is asked: a cursor beyond the last pair has no half to
    // delete.
    if (at.sor >= kontir.size()) return false;
    if (framework::W_KERDES(22, "Kéri a sor törlést?"_852, "IN") != MenuKey("I")) return false;
    posting::torles_utan(kontir, at);
    return true;
  }

  //! NYZKILEPELL with the leaving: "" stays in the editor, else the editor's result.
  std::string NYZKILEPELL() {
    // The lines are tested as a whole here, and this is the one place of the editor that writes
    // them. Unbalanced and faulty lines are reported and send the user back with KONTIR untouched.
    const LinesVerdict v = check_opening_lines(services::posting_state().KONTIR);
    switch (v.kind) {
      case LinesVerdict::Kind::unbalanced: framework::W_UZENET(v.text); return {};
      case LinesVerdict::Kind::empty:
        // Nothing is deleted here: "biztorl" travels through run() to the list, which deletes the
        // posting and strikes it from the visit. Any answer but "I" returns to the editor.
        if (framework::W_KERDES(22, "Nincs könyvelési mód megadva a bizonylathoz,;ha kilép a bizonylat törlésre kerül.;Kilép?"_852,
                                "IN") == MenuKey("I"))
          return "biztorl";
        return {};
      case LinesVerdict::Kind::faulty: posting::KILEPELLKEZEL(v.text, ""); return {};
      case LinesVerdict::Kind::ok: break;
    }
    // When the posting has gone in the meantime the lines cannot be stored; the user is told and
    // the editor still ends, as staying could not save them either.
    if (!store_opening_lines(id_, services::posting_state().KONTIR)) framework::W_UZENET(posting::kTorolveMeanwhile);
    return "ok";
  }

  // Held by reference, so the Visit must outlive the Posting; ids made here are recorded directly
  // in the list's own visit.
  Visit& visit_;
  std::string id_;
  OpeningHeader header_;
};

// ---- The list ---------------------------------------------------------------------------------

void NYKONT(Visit& visit) {
  framework::TraceFrame frame("NYKONT");
  // With a single general journal there is nothing to choose. Otherwise the user picks one, and an
  // empty choice leaves before any account is marked or table opened.
  if (const std::optional<std::string> one = single_general_journal()) visit.naplo = *one;
  else visit.naplo = alltrim(masterdata::NAPLOVAL(masterdata::JournalPicking::closing_and_opening));
  if (visit.naplo.empty()) return;
  auto& s = rt::term::screen();
  s.say(3, 2, "Napló          :"_852 + " " + visit.naplo);
  mark_opening_accounts(true);
  // Runs leave_opening_list on each way out from here on. It is declared before `tables` and so
  // destroyed after it: the list's areas are released first. Through the reference it sees all
  // postings made or deleted up to that moment.
  struct Leave {
    Visit& visit;
    ~Leave() { leave_opening_list(visit.ev, visit.created); }
  } leave{visit};

  framework::OwnerScope tables("ZARAS.NYKONT");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZI_NYKONT");
  WorkArea& tetel = tables.open("tetel", company(), "ZI_NYKONT_TETEL");
  framework::area_index(tetel).set_order("tazon");
  // A row whose entry another workstation deleted is left out.
  ev_azon.set_filter([&tetel](WorkArea& a) { return posting::find_entry(tetel, a.get("TAZON").as_text()); });
  // Looks the entry up again for each cell, because the filter and the other rows' cells move the
  // same tetel area; a position left from an earlier call could belong to another row.
  const auto entry = [&tetel](WorkArea& a) -> WorkArea& {
    posting::find_entry(tetel, a.get("TAZON").as_text());
    return tetel;
  };
  const auto date_column = [entry](std::string name) {
    return [entry, name](WorkArea& a) { return Value(date_text(text(entry(a), name))); };
  };
  const auto text_column = [entry](std::string name, std::size_t width) {
    return [entry, name, width](WorkArea& a) { return Value(rt::core::left(entry(a).get(name).as_text(), width)); };
  };
  masterdata::MasterScreenSpec setup;
  setup.area = &ev_azon;
  setup.top = 5;
  setup.left = 1;
  setup.bottom = -10;
  setup.columns = {{"Azon.", [](WorkArea& a) { return a.get("TAZON"); }, 6},
                   {"Kelte", date_column("KELTE"), 10},
                   {"Könyvelés"_852, date_column("KONYVELES"), 10},
                   {"Esemény"_852, text_column("SZOVEG", 20), 20},
                   {"Bizonylat szám"_852, text_column("BIZSZAM", 20), 20}};
  setup.orders = {{"evny", 1}};
  // The year is padded to four characters so that the "1" stands in the fifth place of the key:
  // for 2024 the scope is "20241".
  setup.scope = padr(visit.ev, 4) + "1";
  setup.search = false;
  const auto current_id = [&ev_azon] { return ev_azon.get("TAZON").as_text(); };
  // A deleted posting takes the cursor's row with it, so the list goes to the top; any other
  // result just re-reads the rows. The visit is told of the deletion when it has really happened.
  const auto finish = [&visit](masterdata::MasterScreen& m, Posting& p, const std::string& result) {
    if (result == "biztorl") {
      if (delete_opening_posting(p.id())) visit.created.deleted(p.id());
      return m.go_top();
    }
    return m.refresh();
  };
  // The analytics' keys stand on the row above the others: one bottom row holds only four.
  setup.actions.push_back(
      {.text = "[Vevő - nyitó analitika(F2)]"_852, .key = keys::K_F2, .level = -1, .right = 12, .level_one = true,
       .run = [](masterdata::MasterScreen& m) {
         // "E" selects the customers' opening analytics, "S" under F4 the suppliers'.
         NY_ANAL("E");
         return m.refresh();
       }});
  setup.actions.push_back(
      {.text = "[Szállító - nyitó analitika(F4)]"_852, .key = keys::K_F4, .level = -1, .right = 12, .level_one = true,
       .run = [](masterdata::MasterScreen& m) {
         NY_ANAL("S");
         return m.refresh();
       }});
  setup.actions.push_back({.text = "[Új tétel(Ins)]"_852, .key = keys::K_INS, .right = 12, .level_one = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             Posting p(visit, "");
                             const std::string result = p.run(1);
                             // Cancelled before the header was written: there is no posting to
                             // delete and none to show.
                             if (result == "ujfelveteltmegszakitotta") return m.refresh();
                             if (result == "biztorl") return finish(m, p, result);
                             m.refresh();
                             ev_azon.go_bottom();
                             return m.show_current();
                           }});
  setup.actions.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .right = 12, .level_one = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             // This action does not set needs_row, so it tests for an empty list
                             // itself before it reads the id under the cursor.
                             if (!m.has_row()) return m.refresh();
                             Posting p(visit, current_id());
                             return finish(m, p, p.run(2));
                           }});
  setup.actions.push_back({.text = "[Tétel törlése(Del)]"_852, .key = keys::K_DEL, .right = 12, .level_one = true,
                           .needs_row = true, .run = [&](masterdata::MasterScreen& m) {
                             if (framework::W_KERDES(22, "Kéri a törlését?"_852, "IN") != MenuKey("I")) return KeyOutcome::handled;
                             // The id is copied before the deletion, since afterwards the row
                             // under the cursor is no longer there to give it to the visit.
                             const std::string id = current_id();
                             if (!delete_opening_posting(id)) {
                               framework::W_UZENET(posting::kTorolveMeanwhile);
                               return m.refresh();
                             }
                             visit.created.deleted(id);
                             return m.go_top();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
  // The filter refers to tetel, so it is taken off while that area is still open.
  ev_azon.set_filter({});
}

}  // namespace

void INDULOMERLEG() {
  framework::TraceFrame frame("INDULOMERLEG");
  framework::ScopedWindow window(framework::WindowSpec{.title = "Induló nyitó mérleg"_852});
  // Comes before start_year(), so that the year and the permission to change it are read from the
  // state it leaves.
  mend_start_year();
  const StartYear found = start_year();
  if (!found.refusal.empty()) {
    framework::W_UZENET(found.refusal);
    return;
  }
  Visit visit;
  visit.level_one = services::JOGKI(12) == 1;
  auto& s = rt::term::screen();
  s.say(1, 2, "Ebben a menüpontban csak a rendszert indító nyitó mérleg vehető fel."_852);
  // Three cases follow: no start year yet, which needs level one to make it; a year that may still
  // be changed, offered to level one for editing; and otherwise the year as it stands.
  if (found.ev.empty()) {
    if (!visit.level_one) {
      mezo::tell_missing_right();
      return;
    }
    const std::optional<int> year = ask_year(std::to_string(rt::core::year_of(rt::core::today())));
    if (!year) return;
    visit.ev = make_start_year(*year);
  } else if (found.changeable && visit.level_one) {
    const std::optional<int> year = ask_year(found.ev);
    // Esc at the year question leaves the whole menu item; to reach the list with the same year it
    // has to be confirmed.
    if (!year) return;
    // The old year stays in force unless the change goes through. With 2023 found and 2024 typed,
    // a refusal is shown and the list opens for 2023; without one the year is changed and the list
    // opens for 2024.
    visit.ev = found.ev;
    if (std::to_string(*year) != found.ev) {
      if (const std::string refusal = change_start_year_refusal(*year); !refusal.empty()) framework::W_UZENET(refusal);
      else {
        change_start_year(*year);
        visit.ev = std::to_string(*year);
      }
    }
  } else {
    visit.ev = found.ev;
  }
  s.say(2, 2, "Induló nyitó év:"_852 + " " + visit.ev);
  NYKONT(visit);
}

}  // namespace closing
