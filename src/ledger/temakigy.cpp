// The project-number reports: the shares' sums, the rows of the three lists, their dialogues
// and the project marking list.
#include "ledger/temakigy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "masterdata/temat.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"
#include "services/ujfokpr_uz.h"

namespace ledger {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;

namespace {

using shared::kCodeWidth;
// The same eight-character string is passed with the seven type letters of the tematet_rows rows
// and the eight of the other two lists.
const std::string kThemeHeadingStyle = "55555555";

using Fillers = std::int64_t;

// Money is added up as whole hundredths, so summing many shares gathers no binary rounding error.
// llround matters: 1.15 * 100 comes out just below 115 in a double, and a plain cast would give
// 114.
Fillers to_fillers(double amount) { return std::llround(amount * 100); }
Value fillers_amount(Fillers f) { return Value::number(static_cast<double>(f) / 100, 2); }

using shared::is_date;

//! The four sums of an account's shares (rule 3).
struct ShareSums {
  // Debit and credit are kept gross, never netted against each other; the totals rows need both
  // turnovers, and zero() relies on seeing them apart.
  Fillers opening_debit = 0, opening_credit = 0, period_debit = 0, period_credit = 0;

  // Tests each sum by itself: an account with 100.00 debit and 100.00 credit in the period has a
  // zero balance but is not zero here, so temafok_rows still lists it.
  bool zero() const { return opening_debit == 0 && opening_credit == 0 && period_debit == 0 && period_credit == 0; }
  //! The natured closing balance (rule 4).
  Fillers closing(std::string_view code) const {
    // With 100.00 opening debit and 30.00 period credit, a debit-natured code closes at 70.00 and
    // a credit-natured one at -70.00. A negative result means the balance stands on the side
    // opposite to the account's nature.
    const Fillers debit = opening_debit + period_debit, credit = opening_credit + period_credit;
    return credit_natured(code) ? credit - debit : debit - credit;
  }
};

//! A period share of the itemised list.
struct ThemeItem {
  // kelte holds the entry's KELTE even when the period is chosen by KONYVELES, so the printed and
  // sorted date can lie outside the period asked for.
  std::string kelte, text, naplo, tazon, bizszam;
  // Decides in tematet_rows whether the amount goes to column F (debit) or G.
  bool debit = true;
  Fillers amount = 0;
};

//! The project's shares and their entries (rules 1 and 2).
class Shares {
 public:
  // The object stores references to the two work areas and to the answers, so the scope that
  // opened the tables and the answers must both outlive it.
  Shares(framework::OwnerScope& tables, const TemaAnswers& answers)
      : tema_(tables.open("tema", framework::data_state().PATH1)),
        tetel_(tables.open("tetel", framework::data_state().PATH1)),
        answers_(answers) {
    // add() depends on this order: it seeks project plus account and stops at the first row that
    // no longer fits, which is right only while matching rows stand next to each other.
    framework::area_index(tema_).set_order("temaszamla");
    framework::area_index(tetel_).set_order("tazon");
    temaszam_ = tema_.field_pos("TEMASZAM");
    szamla_ = tema_.field_pos("SZAMLA");
    t_k_ = tema_.field_pos("T_K");
    ertek_ = tema_.field_pos("ERTEK");
    tazon_ = tema_.field_pos("TAZON");
    // One field position serves both decisions in add(), whether an entry counts at all and
    // whether it belongs to the opening or the period, so the two can't follow different dates.
    date_ = tetel_.field_pos(answers.document_basis ? "KELTE" : "KONYVELES");
  }

  //! Adds the shares of `project` on the accounts beginning with `code` (`exact`: on `code`
  //! only) to `sums`; each period share is also handed to `item` when given.
  void add(const std::string& project, const std::string& code, bool exact, ShareSums& sums,
           std::vector<ThemeItem>* items = nullptr) {
    // The project is padded to the full field width for two reasons: the account must start at a
    // fixed place in the seek key, and the loop compares this string with the raw, untrimmed
    // field.
    const std::string project_key = padr(rt::core::upper(alltrim(project)), kCodeWidth);
    const std::string trimmed = alltrim(code);
    // Padding the account makes the key match that account alone, while the bare code works as a
    // prefix: "51" then also finds "511" and "512", but with exact set only "51".
    const std::string key = project_key + (exact ? padr(trimmed, kCodeWidth) : trimmed);
    // Nothing found leaves sums and items as they were. The method only adds and never clears, so
    // a caller wanting one account's figures passes fresh sums.
    if (!framework::area_index(tema_).seek(key)) return;
    for (; !tema_.eof(); tema_.skip()) {
      framework::TURELMET_TICK();
      // Leaving the loop is correct here and at the account test, because the index order puts no
      // further match behind the first mismatch. The later tests concern a single row and
      // therefore use continue.
      if (tema_.raw(temaszam_) != project_key) break;
      const std::string_view account = tema_.raw(szamla_);
      if (exact ? alltrim(account) != trimmed : !account.starts_with(trimmed)) break;
      const std::string_view side = tema_.raw(t_k_);
      const bool debit = side == "T";
      // A share whose side is neither "T" nor "K" counts on no side.
      if (!debit && side != "K") continue;
      // The share row carries no date of its own for this report; it comes from the entry, so a
      // share without a found entry can't be placed in time and is left out. The seek also
      // positions tetel_ for the reads below.
      if (!framework::area_index(tetel_).seek(std::string(tema_.raw(tazon_)), true) || tetel_.eof()) continue;
      const std::string_view date = tetel_.raw(date_);
      // The dates are compared as yyyymmdd text, whose order is calendar order. For 20240101 to
      // 20240331, an entry of 20231215 goes to the opening, one of 20240331 to the period, and one
      // of 20240401 is dropped.
      if (!is_date(date) || date > std::string_view(answers_.to)) continue;
      const Fillers value = to_fillers(tema_.get(ertek_).as_number());
      if (date < std::string_view(answers_.from)) {
        (debit ? sums.opening_debit : sums.opening_credit) += value;
        // Opening shares stop here, so they reach the sums but never the item list.
        continue;
      }
      (debit ? sums.period_debit : sums.period_credit) += value;
      // tetel_ still stands on the entry found by the seek above, so these texts belong to the
      // current share.
      if (items != nullptr)
        items->push_back({.kelte = alltrim(tetel_.get("KELTE").as_text()),
                          .text = alltrim(tetel_.get("SZOVEG").as_text()),
                          .naplo = alltrim(tetel_.get("NAPLO").as_text()),
                          .tazon = alltrim(tetel_.get("TAZON").as_text()),
                          .bizszam = alltrim(tetel_.get("BIZSZAM").as_text()),
                          .debit = debit,
                          .amount = value});
    }
  }

 private:
  rt::dbf::WorkArea& tema_;
  rt::dbf::WorkArea& tetel_;
  const TemaAnswers& answers_;
  // Field positions are looked up once in the constructor, which spares a lookup by name for every
  // row of the loop.
  int temaszam_, szamla_, t_k_, ertek_, tazon_, date_;
};

//! The chart under its own alias, for the account names (rule 5).
rt::dbf::WorkArea& open_chart(framework::OwnerScope& tables) {
  // The returned area belongs to the caller's scope and is usable only as long as that scope
  // lives.
  rt::dbf::WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1);
  framework::area_index(szamla).set_order("sz1");
  return szamla;
}

// Trimming comes first so that "511 " and "511" become one code, and sorting precedes unique,
// which removes only neighbours. Dropping blanks matters to the callers: an empty code used as a
// prefix in Shares::add would match every account of the project.
std::vector<std::string> in_code_order(std::vector<std::string> codes) {
  for (std::string& c : codes) c = alltrim(c);
  std::erase(codes, std::string());
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// Only the first project counts, upper-cased and trimmed the same way as the seek key; with no
// project the result is empty.
std::string project_of(const TemaAnswers& answers) {
  return answers.projects.empty() ? std::string() : rt::core::upper(alltrim(answers.projects.front()));
}

//! HEADER2 and HEADER3 of the single-project lists.
void project_headers(const TemaAnswers& answers) {
  services::ListaState& s = services::lista_state();
  s.HEADER2 = services::period_caption(answers.from, answers.to) + " (" +
              services::KIV(answers.document_basis ? 55 : 56) + ")";
  const std::string project = project_of(answers);
  s.HEADER3 = services::KIV(77) + ": " + project + "  " + services::TSZNEV(project);
}

//! The balance cells of a natured balance, the side holding it typed "N" and the other "Z";
//! a zero balance shows 0 on the natural side.
BalanceCells held_balance(std::string_view code, Fillers natured_balance) {
  // The cells are worked out first, since their type letters are chosen by which side ended up
  // non-zero. A zero balance has no such side and falls back on the account's nature, giving "ZN"
  // for a credit-natured code.
  BalanceCells cells = balance_cells(code, static_cast<double>(natured_balance) / 100);
  if (cells.debit != 0) cells.types = "NZ";
  else if (cells.credit != 0) cells.types = "ZN";
  else cells.types = credit_natured(code) ? "ZN" : "NZ";
  return cells;
}

//! A "TEMAKIV" account row (rule 4): code, name, the opening's side and size, the period and
//! the closing. Returns the closing's cells.
BalanceCells write_account_row(const std::string& code, const std::string& name, const ShareSums& s) {
  // Expects a non-empty code, which in_code_order provides. The opening's sign follows the first
  // digit here, while the closing goes through credit_natured.
  const bool credit = code[0] == '9';
  const Fillers opening = credit ? s.opening_credit - s.opening_debit : s.opening_debit - s.opening_credit;
  // The letter carries the sign and column D the size. For "511" with 100.00 opening debit and
  // 250.00 opening credit, opening is -150.00, so C shows "K" and D shows 150.00. A zero opening
  // gets the natural side.
  const char* side = credit ? (opening >= 0 ? "K" : "T") : (opening >= 0 ? "T" : "K");
  // Must precede TABLASOR: the two type letters from the cells complete the row's eight, for
  // columns A to H.
  const BalanceCells cells = balance_cells(code, static_cast<double>(s.closing(code)) / 100);
  TABLASOR(RowSpec{.types = "CCCNNN" + cells.types});
  ADATBEIR("A", Value(code));
  ADATBEIR("B", Value(name));
  ADATBEIR("C", Value(std::string(side)));
  ADATBEIR("D", fillers_amount(std::llabs(opening)));
  ADATBEIR("E", fillers_amount(s.period_debit));
  ADATBEIR("F", fillers_amount(s.period_credit));
  ADATBEIR("G", Value::number(cells.debit, 2));
  ADATBEIR("H", Value::number(cells.credit, 2));
  return cells;
}

}  // namespace

// Fills one block per account: rule row, opening, entries, period sums, closing. The list's tables
// must already be open, which run_tema_list sees to before calling it.
void tematet_rows(const TemaAnswers& answers) {
  framework::OwnerScope tables("TEMAKIGY.KIGYTETELES");
  Shares shares(tables, answers);
  rt::dbf::WorkArea& szamla = open_chart(tables);
  project_headers(answers);
  const std::string project = project_of(answers);
  for (const std::string& code : in_code_order(answers.accounts)) {
    ShareSums sums;
    std::vector<ThemeItem> items;
    shares.add(project, code, true, sums, &items);
    // An account is left out only without period entries and with both opening sums zero. Openings
    // of 100.00 on both sides cancel out, yet the account is still printed, with a 0 opening.
    if (items.empty() && sums.opening_debit == 0 && sums.opening_credit == 0) continue;

    // The rule row is written only after the test above, so a skipped account leaves no stray
    // line.
    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    const Fillers opening = credit_natured(code) ? sums.opening_credit - sums.opening_debit
                                                 : sums.opening_debit - sums.opening_credit;
    const BalanceCells open = held_balance(code, opening);
    TABLASOR(RowSpec{.types = "CCCCC" + open.types, .row_info = 4, .cell_info = kThemeHeadingStyle});
    ADATBEIR("A", Value(code));
    ADATBEIR("B", Value(account_name(szamla, code)));
    ADATBEIR("E", Value(services::KIV(52)));
    ADATBEIR("F", Value::number(open.debit, 2));
    ADATBEIR("G", Value::number(open.credit, 2));

    // Shares::add delivers the items in index order; the stable sort brings them into KELTE order
    // and keeps that earlier order among entries of the same day.
    std::stable_sort(items.begin(), items.end(), [](const ThemeItem& a, const ThemeItem& b) { return a.kelte < b.kelte; });
    for (const ThemeItem& item : items) {
      TABLASOR(RowSpec{.types = std::string("DCCCCZZ")});
      ADATBEIR("A", Value::date(rt::core::stod(item.kelte)));
      ADATBEIR("B", Value(item.text));
      ADATBEIR("C", Value(item.naplo));
      ADATBEIR("D", Value(item.tazon));
      ADATBEIR("E", Value(item.bizszam));
      // Only one of the two amount cells is written per entry; the other stays unfilled.
      ADATBEIR(item.debit ? "F" : "G", fillers_amount(item.amount));
    }

    TABLASOR(RowSpec{.types = std::string("CCCCCNN"), .cell_info = "44444444"});
    ADATBEIR("E", Value(services::KIV(47)));
    ADATBEIR("F", fillers_amount(sums.period_debit));
    ADATBEIR("G", fillers_amount(sums.period_credit));

    // Opening and period together: for a debit-natured account, 100.00 opening debit, 50.00 period
    // debit and 30.00 period credit close at 120.00 in column F.
    const BalanceCells closing = held_balance(code, sums.closing(code));
    TABLASOR(RowSpec{.types = "CCCCC" + closing.types, .cell_info = kThemeHeadingStyle});
    ADATBEIR("E", Value(services::KIV(92)));
    ADATBEIR("F", Value::number(closing.debit, 2));
    ADATBEIR("G", Value::number(closing.credit, 2));
  }
}

// Single digits suffice because temakiv_rows collects by prefix: "5" takes in every account that
// begins with 5.
std::vector<std::string> result_classes() { return {"5", "8", "9"}; }

// Each code is a prefix here, and each gets a row even without any shares, unlike in the other two
// lists. with_result adds the two result rows and the substitute names of the classes.
void temakiv_rows(const TemaAnswers& answers, bool with_result) {
  framework::OwnerScope tables("TEMAKIGY.KIGYKIVONAT");
  Shares shares(tables, answers);
  rt::dbf::WorkArea& szamla = open_chart(tables);
  project_headers(answers);
  const std::string project = project_of(answers);
  Fillers period_result = 0, with_opening = 0;
  for (const std::string& code : in_code_order(answers.accounts)) {
    ShareSums sums;
    shares.add(project, code, false, sums);
    std::string name = account_name(szamla, code);
    // The fixed captions step in only when the chart has no name for the class itself; a name
    // found there wins.
    if (name.empty() && with_result) {
      if (code == "5" || code == "8") name = code + " - számlaosztály"_852;
      if (code == "9") name = "9 - Árbevétel"_852;
    }
    write_account_row(code, name, sums);
    // Credit minus debit for every class, whatever its nature: 1000.00 credit on "9" and 600.00
    // debit on "5" give a period result of 400.00.
    period_result += sums.period_credit - sums.period_debit;
    // Closings are natured, so revenue is added and the other classes are taken off. With
    // debit-natured costs, closings of 1000.00 on "9", 600.00 on "5" and 50.00 on "8" give 350.00.
    with_opening += code[0] == '9' ? sums.closing(code) : -sums.closing(code);
  }
  if (!with_result) return;
  for (const auto& [caption, value] : {std::pair{93, period_result}, std::pair{94, with_opening}}) {
    TABLASOR(RowSpec{.types = std::string("CCCNZZZZ"), .cell_info = kThemeHeadingStyle});
    ADATBEIR("B", Value(services::KIV(caption)));
    ADATBEIR("D", fillers_amount(value));
  }
}

// The result tells the caller whether a subdivided account was really printed, and so whether the
// note about the totals is needed.
bool temafok_rows(const TemaAnswers& answers) {
  framework::OwnerScope tables("TEMAKIGY.TEMAFOK");
  Shares shares(tables, answers);
  rt::dbf::WorkArea& szamla = open_chart(tables);
  services::lista_state().HEADER2 = services::period_caption(answers.from, answers.to) + " (" +
                                    services::KIV(answers.document_basis ? 55 : 56) + ")";
  const std::vector<std::string> accounts = in_code_order(answers.accounts);
  // Each account's name and subdivision are looked up once for every project listed.
  std::vector<bool> subdivided;
  // names and subdivided run parallel to accounts and are read by the same index below, so the
  // three must be filled together.
  std::vector<std::string> names;
  for (const std::string& code : accounts) {
    subdivided.push_back(services::ALABONT(code));
    names.push_back(account_name(szamla, code));
  }
  bool subdivided_listed = false, first = true;
  for (const std::string& raw_project : answers.projects) {
    const std::string project = rt::core::upper(alltrim(raw_project));
    TABLASOR(RowSpec{.types = std::string("CCCCCCCC"), .row_info = first ? 0 : 1, .cell_info = kThemeHeadingStyle});
    first = false;
    ADATBEIR("A", Value(project));
    ADATBEIR("B", Value(services::TSZNEV(project)));
    Fillers debit = 0, credit = 0;
    // Closing debits and credits are totalled side by side and not netted: one account closing at
    // 100.00 debit and another at 40.00 credit give 100.00 and 40.00.
    double closing_debit = 0, closing_credit = 0;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      ShareSums sums;
      shares.add(project, accounts[i], false, sums);
      // An account without movement is dropped, but the project's heading and totals row are
      // printed even when this happens to all its accounts.
      if (sums.zero()) continue;
      const BalanceCells cells = write_account_row(accounts[i], names[i], sums);
      // The row is printed but kept out of the totals. Sums are collected by prefix, so with both
      // "51" and "511" chosen the shares of "511" are already inside "51", and adding both would
      // count them twice.
      if (subdivided[i]) {
        subdivided_listed = true;
        continue;
      }
      debit += sums.period_debit;
      credit += sums.period_credit;
      closing_debit += cells.debit;
      closing_credit += cells.credit;
    }
    TABLASOR(RowSpec{.types = std::string("CCCZNNNN"), .cell_info = kThemeHeadingStyle});
    ADATBEIR("B", Value(services::KIV(57)));
    ADATBEIR("E", fillers_amount(debit));
    ADATBEIR("F", fillers_amount(credit));
    // Passing through whole hundredths rounds off any error gathered while adding the closing
    // cells as doubles.
    ADATBEIR("G", fillers_amount(to_fillers(closing_debit)));
    ADATBEIR("H", fillers_amount(to_fillers(closing_credit)));
  }
  return subdivided_listed;
}

std::string temafok_subdivided_note() {
  return "Az összesen sorok nem tartalmazzák az alábontott (számlaosztály) számlák adatait!"_852;
}

// ---- The project marking list --------------------------------------------------------------------

bool TEMAKI(std::vector<TemaMark>& projects, int mode) {
  // Marks are changed directly in the caller's vector, so after Esc they stay as last set; the
  // caller must go by the return value and not by the marks.
  framework::TraceFrame frame("TEMAKI");
  framework::ScopedWindow window(framework::WindowSpec{
      .top = 8, .left = 2, .height = 25, .width = 90,
      .title = mode == 2 ? "Listában résztvevő témaszámok"_852 : "Felosztásban résztvevő témaszámok"_852});
  framework::Menu bar = {
      {.text = "[Összes kijelöl(Ins)]"_852, .key = rt::term::K_INS, .level = -1},
      {.text = "[Összes kijelölés törlése(Del)]"_852, .key = rt::term::K_DEL, .level = -1},
      {.text = "[Nyugtázás(F10)]"_852, .key = rt::term::K_F10},
      {.text = "[Kijelöl/kijelölést levesz(Enter)]"_852, .key = rt::term::K_ENTER},
      {.text = "[Kilépés(Esc)]"_852, .key = rt::term::K_ESC},
  };
  framework::MENUSOR(bar, "defaultszurke", false, false);
  rt::term::Screen& s = rt::term::screen();
  rt::widgets::Browse browse(1, 1, s.max_row() - 3, s.max_col() - 2);
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(projects.size()));
  framework::attach_array(browse);
  browse.set_heading_separator("\xC4");
  browse.set_column_separator(" \xB3 ");
  auto row = [&]() -> TemaMark& {
    // The browse position counts from 1, so position 3 is element 2. at() throws for a position
    // outside the list.
    return projects.at(static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1));
  };
  browse.add_column({.value = [&] { return Value(row().mark); }, .width = 1});
  browse.add_column({.value = [&] { return Value(row().code); }, .width = 10});
  browse.add_column({.value = [&] { return Value(row().name); }, .width = 60});
  // Every row changes, so the whole browse is refreshed, whereas Enter refreshes only the current
  // line.
  auto mark_all = [&](const char* mark) {
    for (TemaMark& p : projects) p.mark = mark;
    browse.refresh_all();
    return framework::KeyOutcome::redraw;
  };
  bool confirmed = false;
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const framework::MenuKey& got) {
                           if (!got.is_code() && !got.is_letter()) return framework::KeyOutcome::handled;
                           switch (got.code()) {
                             case rt::term::K_ESC: return framework::KeyOutcome::close;
                             case rt::term::K_ENTER:
                               // With no projects there is no current row, and row() would throw.
                               if (projects.empty()) return framework::KeyOutcome::handled;
                               // Whatever is not "*" becomes "*", so an initial mark of any other
                               // content also toggles properly.
                               row().mark = row().mark == "*" ? " " : "*";
                               browse.refresh_current();
                               return framework::KeyOutcome::handled;
                             case rt::term::K_INS: return mark_all("*");
                             case rt::term::K_DEL: return mark_all(" ");
                             case rt::term::K_F10:
                               // F10 confirms only with at least one mark. Without one the message
                               // appears and the window closes all the same, which the caller sees
                               // as false, just like Esc.
                               confirmed = std::any_of(projects.begin(), projects.end(),
                                                       [](const TemaMark& p) { return p.mark == "*"; });
                               if (!confirmed) framework::W_UZENET("Nem jelölt ki témáaszámot."_852);
                               return framework::KeyOutcome::close;
                             default: return framework::KeyOutcome::handled;
                           }
                         }});
  return confirmed;
}

// ---- Dialogues ------------------------------------------------------------------------------------

namespace {

//! A drop-down list of code table `list` at (row, column), starting on "1": the code chosen,
//! none on Esc.
struct CodeBox {
  std::vector<framework::CodePair> pairs;
  // Holds the position in the list, not the code. The form writes to it while reading, and
  // chosen_code turns it into a code afterwards.
  Value selected;
  std::shared_ptr<framework::HBListBox> box;
};

void prepare_box(CodeBox& b, std::string_view list, int row, int column) {
  std::vector<std::string> names;
  int selected = 1, bottom = 0, right = 0;
  // LB_FELT comes first because it supplies the pairs, the starting position and the bottom and
  // right edges from which the box is then built.
  framework::LB_FELT(list, names, b.pairs, "1", selected, row, column, bottom, right);
  std::vector<framework::ListBoxItem> items;
  for (const auto& [code, name] : b.pairs) items.emplace_back(name, code);
  b.selected = Value::number(selected, 0);
  b.box = framework::_LISTBOX_(row, column, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {}, true,
                               false);
}

// Call it after GENERAL_READ; before that it would give the preselected entry rather than the
// user's choice.
std::string chosen_code(const CodeBox& b) {
  std::string code = "1";
  bool changed = false;
  framework::LB_KOD(static_cast<int>(b.selected.as_number()), code, b.pairs, changed);
  return alltrim(code);
}

using shared::escaped;

//! The project field at (row, 33) with the name at column 44: the code, none on Esc.
std::optional<std::string> ask_project(int row) {
  Value kod(std::string(kCodeWidth, ' '));
  framework::Form form;
  // The check may replace what was typed with another code. That code is then put back into the
  // field, and the edit buffer is renewed if the field has focus, as it would otherwise still show
  // the old text.
  form.field(row, 33, "", kod).name("_TEMA").picture("@R!").valid([row](rt::widgets::Get& g) {
    std::string code = g.buffer_value().as_text();
    const std::string typed = code;
    const bool ok = masterdata::KODGET_TEMASZAM("I", framework::CodeNamePlace{row, 44, 0}, code);
    if (code != typed) {
      g.var_put(Value(code));
      if (g.has_focus()) g.update_buffer();
    }
    return ok;
  });
  framework::Menu bar;
  services::UZ(0, bar);
  framework::MENUSOR(bar, "defaultszurke", false, false);
  framework::GENERAL_READ(form.gets(), &bar);
  // Tested before the field is used, so a half-typed code is not returned after Esc.
  if (escaped()) return std::nullopt;
  return rt::core::upper(alltrim(kod.as_text()));
}

//! The period at (row, column) without business-year checks.
bool ask_tema_period(TemaAnswers& answers, int row, int column) {
  return services::IDOINT(answers.from, answers.to, row, column, 0, 0);
}

//! The project at row 3 and the period at row 4 of the single-project lists; false on Esc.
bool ask_project_and_period(TemaAnswers& answers) {
  const std::optional<std::string> project = ask_project(3);
  if (!project) return false;
  // Replaces any earlier projects with exactly one, the one project_of later reads.
  answers.projects = {*project};
  return ask_tema_period(answers, 4, 33);
}

//! The date-basis box at (row, column), and the list-type box below it when asked for: the
//! list type's code ("1" itemised), none on Esc.
std::optional<std::string> ask_basis(TemaAnswers& answers, int row, int column, bool list_type) {
  // type is prepared and read only when list_type is set; otherwise it stays empty and the
  // function answers "1".
  CodeBox basis, type;
  prepare_box(basis, "IDOVIZSG", row, column);
  framework::Form form;
  form.field(row, column, "", basis.selected).listbox(basis.box);
  if (list_type) {
    prepare_box(type, "TEMATIP", row + 1, column);
    form.field(row + 1, column, "", type.selected).listbox(type.box);
  }
  framework::GENERAL_READ(form.gets());
  if (escaped()) return std::nullopt;
  // Set only after the Esc test, so leaving the dialogue keeps the earlier basis. Code "1" makes
  // Shares use KELTE, any other code KONYVELES.
  answers.document_basis = chosen_code(basis) == "1";
  return list_type ? chosen_code(type) : std::string("1");
}

// The labels are plain UTF-8 literals converted on output. Label i lands on first_row + i, so
// their order must match the rows of the input fields: from row 3, the second label is on row 4,
// where the period is asked.
void say_labels(int first_row, const std::vector<const char*>& labels) {
  for (std::size_t i = 0; i < labels.size(); ++i)
    rt::term::screen().say(first_row + static_cast<int>(i), 2, rt::core::utf8_to_cp852(labels[i]));
}

//! The list of one project over the filled tables.
template <class Rows>
void run_tema_list(std::string_view list, std::string_view report, Rows rows) {
  // Created before rows() runs, because the row functions write to the tables it opens, and kept
  // alive until show() has finished. The inner block takes the busy note down before the list
  // appears.
  reports::ListRun run(list, report);
  {
    const framework::BusyNote busy;
    rows();
  }
  run.show();
}

}  // namespace

void TEMAKIGY1() {
  framework::TraceFrame frame("TEMAKIGY1");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Témaszámos kigyűjtés"_852);
  services::clear_list_lines();
  framework::OwnerScope tables("TEMAKIGY.TEMAKIGY1");
  // The chooser table must exist before SZAMLAKIVALASZT is called, and it stays open until the
  // function returns, so chosen_accounts() can still read the choice.
  create_chooser_table(tables);
  say_labels(3, {"Témaszám                     :", "Időszak                      :", "Időszak vizsgálat            :",
                 "Lista típusa                 :", "Főkönyvi számlá(k) választása"});
  TemaAnswers answers;
  if (!ask_project_and_period(answers)) return;
  const std::optional<std::string> type = ask_basis(answers, 5, 33, true);
  if (!type) return;
  // Decides more than the layout: the itemised list matches whole account codes, the other one
  // collects by prefix.
  const bool itemised = *type == "1";
  if (!services::SZAMLAKIVALASZT(1, 2, itemised)) return;
  answers.accounts = chosen_accounts();
  if (itemised) {
    run_tema_list("KIGYTETELES", "TEMATET", [&] { tematet_rows(answers); });
    return;
  }
  run_tema_list("KIGYKIVONAT", "TEMAKIV", [&] { temakiv_rows(answers, false); });
}

void TEMAKIGY2() {
  framework::TraceFrame frame("TEMAKIGY2");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Témaszámos kigyűjtés"_852);
  services::clear_list_lines();
  say_labels(3, {"Témaszám                     :", "Időszak                      :", "Időszak vizsgálat            :"});
  TemaAnswers answers;
  if (!ask_project_and_period(answers)) return;
  if (!ask_basis(answers, 5, 33, false)) return;
  // No account dialogue here, hence no chooser table: the accounts are always the result classes,
  // and true asks temakiv_rows for the result rows.
  answers.accounts = result_classes();
  run_tema_list("KIGYKIVONAT", "TEMAKIV", [&] { temakiv_rows(answers, true); });
}

void TEMAFOK() {
  framework::TraceFrame frame("TEMAFOK");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Főkönyvi kivonat témaszámonként"_852);
  services::clear_list_lines();
  framework::OwnerScope tables("TEMAKIGY.TEMAFOK_DIALOG");
  create_chooser_table(tables);
  services::LISTANYELVE();
  say_labels(2, {"Témaszám(ok) választása           ", "Főkönyvi számlaszám(ok) választása",
                 "Időszak                          :", "Időszak vizsgálat                :"});

  std::vector<TemaMark> marks;
  {
    // The block closes the project table before the marking window opens; TEMAKI works on the
    // copied codes and names alone.
    framework::OwnerScope projects("TEMAKIGY.TEMATOMB");
    rt::dbf::WorkArea& temaszam = projects.open("temaszam", framework::data_state().PATH1);
    framework::area_index(temaszam).set_order("kod");
    for (temaszam.go_top(); !temaszam.eof(); temaszam.skip()) {
      const std::string code = alltrim(temaszam.get("KOD").as_text());
      // Projects without a code or with one beginning with "Y" are never offered for marking.
      if (code.empty() || code[0] == 'Y') continue;
      marks.push_back({.code = code, .name = alltrim(temaszam.get("NEV").as_text())});
    }
  }
  if (!TEMAKI(marks, 2)) return;
  TemaAnswers answers;
  for (const TemaMark& m : marks)
    if (m.mark == "*") answers.projects.push_back(m.code);
  if (!services::SZAMLAKIVALASZT(1, 2, false)) return;
  answers.accounts = chosen_accounts();
  // An empty choice ends the dialogue without a list, as there would be nothing but headings and
  // zero totals.
  if (answers.accounts.empty()) return;
  if (!ask_tema_period(answers, 4, 37)) return;
  if (!ask_basis(answers, 5, 37, false)) return;

  reports::ListRun run("TEMAFOK", "TEMAKIV", reports::ListRun::Begin::kTablesOnly);
  bool subdivided = false;
  {
    const framework::BusyNote busy;
    subdivided = temafok_rows(answers);
  }
  // Shown after the busy note is gone and before the viewer opens, so the user knows about the
  // totals before reading them.
  if (subdivided) framework::W_UZENET(temafok_subdivided_note());
  run.show();
}

}  // namespace ledger
