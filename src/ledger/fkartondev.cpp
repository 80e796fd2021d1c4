// The currency account card, and the currency classification and account walk it shares
// with the currency trial balance.
#include "ledger/fkartondev.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/shared.h"
#include "masterdata/dnemek.h"
#include "masterdata/torzs.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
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
// Seeks on the entry id pad it to this width to build a full key, and order_key pads with it so
// that ids of different length compare position by position.
constexpr int kIdWidth = 6;     // TAZON

using shared::amount;
using shared::number;
using shared::text;
// Both sides of a currency comparison go through this, so "eur " and "EUR" count as the same code.
std::string same_code(std::string_view code) { return rt::core::upper(alltrim(code)); }

}  // namespace

// ---- The currency classification -----------------------------------------------------------

DevPeriod DevPeriod::of(std::string from, std::string to, std::string dnem) {
  DevPeriod period{std::move(from), std::move(to), {}, same_code(dnem)};
  std::string last;
  // The call reads period.from because the parameter from was moved away a line earlier. The
  // result in last is not used here.
  services::BESZIDO(period.from, period.year_start, last);
  return period;
}

// Dates are compared as yyyymmdd text, which sorts as the calendar does. With a period of 20240301
// to 20240331 and a business year from 20240101, a line posted 20240215 is opening, 20240310 is
// period and 20240401 is neither. A line posted 20231220 is opening without a central opening and
// is dropped with one. A blank date sorts before them all and goes the way of 20231220.
Where dev_classify(const DevPeriod& period, std::string_view posted, std::string_view dnem, bool central_opening) {
  if (same_code(dnem) != period.dnem) return Where::kNone;
  const std::string date = alltrim(posted);
  if (date < period.from) {
    // The central opening carries everything of the earlier business years.
    if (central_opening && date < period.year_start) return Where::kNone;
    // Lines from the start of the business year up to the day before the period still count with a
    // central opening, which stands for the earlier years alone.
    return Where::kOpening;
  }
  // Both ends of the period belong to it: a line posted on from passes the strict test above, and
  // one posted on to is not greater than it.
  return date > period.to ? Where::kNone : Where::kPeriod;
}

std::vector<std::string> dev_list_begin(const DevPeriod& period, std::string_view currency_label,
                                        const std::vector<std::string>& accounts) {
  services::ListaState& lines = services::lista_state();
  lines.HEADER2 = period_header(Period{period.from, period.to, DateBasis::kPosting});
  lines.HEADER3 = std::string(currency_label) + period.dnem;
  std::vector<std::string> codes;
  // Trimming comes before the sort, so that two spellings differing in blanks alone become equal
  // and the later step can merge them.
  for (const std::string& code : accounts) codes.push_back(alltrim(code));
  std::sort(codes.begin(), codes.end());
  // unique drops neighbouring duplicates only, so it relies on the sort. A code left in twice
  // would have its whole card listed twice.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

DevBooks::DevBooks(std::string owner) : tables_(std::move(owner)) {
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  // The engine's own aliases: STKI reads TETEL and SZLANEV reads SZAMLA.
  const auto open = [&](std::string_view table, std::string_view tag) {
    rt::dbf::WorkArea& area = tables_.open(table, folder);
    // The orders chosen here are the ones later seeks count on: entry id for tetel, account code
    // for szamla, year and account for devnyito.
    framework::area_index(area).set_order(tag);
    return &area;
  };
  tetel_ = open("tetel", "tazon");
  tart_ = open("tart", "szamla");
  kov_ = open("kov", "szamla");
  szamla_ = open("szamla", "sz1");
  devnyito_ = open("devnyito", "devny");
  // The entries' rates are read once per item: the table stays open for the whole run
  // instead of being opened anew for each.
  open("arfolyam", "arf2");
}

// On success szamla_ is left standing on the account's row, and the callers read their fields from
// there. The last comparison rejects a hit whose code differs from the one asked for, as when padr
// has cut an overlong code to the key's width.
bool DevBooks::seek_account(std::string_view code) {
  return framework::area_index(*szamla_).seek(padr(alltrim(code), kCodeWidth), true) && !szamla_->eof() &&
         text(*szamla_, "KOD") == alltrim(code);
}

std::string DevBooks::name(std::string_view code) {
  // The seek has to come first: SZLANEV takes no code and reads the row that the seek has found.
  return seek_account(code) ? services::SZLANEV() : std::string();
}

// The result keeps found false when the account is missing, its own currency is another one, or
// devnyito has no row for the year. Callers pass found on to dev_classify, so it also decides
// whether lines of earlier years are counted.
DevOpening DevBooks::opening(std::string_view code, const DevPeriod& period) {
  DevOpening out;
  if (!seek_account(code) || same_code(text(*szamla_, "DNEM")) != period.dnem) return out;
  const std::string key = services::UZLETIEV(period.from) + padr(alltrim(code), kCodeWidth);
  rt::dbf::AreaIndex& index = framework::area_index(*devnyito_);
  if (!index.seek(key, true)) return out;
  const bool credit = credit_natured(code);
  for (; !devnyito_->eof() && index.current_key() == key; devnyito_->skip()) {
    // The side comes from comparing two booleans. On a credit-natured account 500 goes to credit
    // and -500 to debit as 500; on a debit-natured one 500 goes to debit and -500 to credit.
    const double osszeg = number(*devnyito_, "OSSZEG");
    // A positive opening stands on the account's natural side.
    ((osszeg >= 0) == credit ? out.credit : out.debit) += std::abs(osszeg);
    // Amounts of several rows with the same key add up, but the rate is overwritten, so the last
    // row's rate is the one shown.
    out.rate = number(*devnyito_, "ARF");
    // Set even for a zero amount: a zero opening still replaces the lines of earlier years.
    out.found = true;
  }
  return out;
}

// The walk goes on from wherever the line table stands after the callback, so each must not move
// that table or change its order. Moving tetel does no harm, as it is sought again for the next
// line.
void DevBooks::lines(std::string_view code, const DevPeriod& period, bool central_opening, const LineVisit& each) {
  const std::string key = padr(alltrim(code), kCodeWidth);
  rt::dbf::AreaIndex& entries = framework::area_index(*tetel_);
  for (rt::dbf::WorkArea* side : {tart_, kov_}) {
    rt::dbf::AreaIndex& index = framework::area_index(*side);
    // Set again for each walk because item_rows leaves the contra table in entry id order, and the
    // next account's walk would then seek its code among ids.
    index.set_order("szamla");
    // An account without debit lines may still have credit lines, so the loop moves on to the
    // other table instead of ending.
    if (!index.seek(key, true)) continue;
    for (; !side->eof() && index.current_key() == key; side->skip()) {
      framework::TURELMET_TICK();
      if (!entries.seek(padr(text(*side, "TAZON"), kIdWidth), true) || tetel_->eof()) continue;  // rule 3
      const Where where = dev_classify(period, text(*tetel_, "KONYVELES"), text(*tetel_, "DNEM"), central_opening);
      if (where != Where::kNone) each(where, side == tart_, *side);
    }
  }
}

// ---- The currency field ------------------------------------------------------------------------

bool ask_currency(std::string& dnem) {
  auto& s = rt::term::screen();
  s.say(3, 2, "Devizanem :");
  Value field(padr(dnem, 3));
  framework::Form form;
  form.field(3, 24, "", field).name("_DNEM").picture("@R!").valid([](rt::widgets::Get& g) {
    return masterdata::check_field(g, [](std::string& code) {
      // A blank code would list the forint entries' empty currency amounts.
      return masterdata::KODGET_DNEM("N", std::nullopt, code) && !alltrim(code).empty() &&
             rt::core::upper(alltrim(code)) != "HUF";
    });
  });
  framework::Menu bar;
  services::UZ(0, bar);
  framework::GENERAL_READ(form.gets(), &bar);
  // The caller's dnem is written after this test, so Esc leaves it unchanged.
  if (rt::term::input().last_key() == rt::term::K_ESC) return false;
  dnem = rt::core::upper(alltrim(field.as_text()));
  return true;
}

// ---- The card's rows ------------------------------------------------------------------------------

namespace {

// One line of the period, with the key of the chosen order.
struct CurrencyItem {
  // Compared as text, hence the padded or zero-filled parts it is built from.
  std::string key;
  bool debit = true;
  // A record number in tart when debit is true, otherwise in kov; it means nothing without that
  // flag.
  std::uint32_t recno = 0;
};

// The leading zeros make text order agree with number order: 9 gives "0000009" and sorts before
// "0000010", while plain "9" would sort after "10".
std::string sequence_key(rt::dbf::WorkArea& tetel) { return rt::core::strzero(number(tetel, "SORSZAM"), 7); }

// The sort key of a line of the current entry in the chosen order.
std::string order_key(const KartonAnswers& answers, rt::dbf::WorkArea& tetel) {
  if (answers.order == "naplo") return sequence_key(tetel);
  // Document date, then posting date, then the sequence number when the id column shows it. An
  // entry dated 20240305, posted 20240310 with number 42 gets "20240305202403100000042".
  if (answers.order == "bizkelte")
    return padr(text(tetel, "KELTE"), 8) + padr(text(tetel, "KONYVELES"), 8) +
           (answers.listmez == 1 ? sequence_key(tetel) : std::string());
  if (answers.order == "konyveles") return padr(text(tetel, "KONYVELES"), 8);
  // Any other order value ends up here, sorted by entry id.
  return padr(text(tetel, "TAZON"), kIdWidth);
}

// The running state of the account being listed.
struct CurrencyCard {
  std::string code;
  double tny = 0, kny = 0;  // opening debit and credit
  double ny = 0;            // the running natured balance
  // Turnover of the period's lines; the opening is not part of these two sums.
  double debit = 0, credit = 0;
  std::vector<CurrencyItem> items;
};

// NYITO_FORG_DK: an opening line adds to TNY or KNY, a period line becomes an item.
void NYITO_FORG_DK(CurrencyCard& card, const KartonAnswers& answers, DevBooks& books, Where where, bool debit,
                   rt::dbf::WorkArea& line) {
  const double dertek = number(line, "DERTEK");
  if (where == Where::kOpening) {
    (debit ? card.tny : card.kny) += dertek;
    return;
  }
  // The key is built now, while tetel still stands on this line's entry; by the time the items are
  // sorted it has moved on.
  card.items.push_back({order_key(answers, books.tetel()), debit, line.recno()});
}

void write_balance(const std::string& code, double balance) {
  const BalanceCells cells = balance_cells(code, balance);
  ADATBEIR("J", amount(cells.debit));
  ADATBEIR("K", amount(cells.credit));
}

std::string balance_types(const std::string& code, double balance) { return balance_cells(code, balance).types; }

// SZAMLANY_DEV: the opening row; NY starts from the opening balance.
void SZAMLANY_DEV(CurrencyCard& card, const DevOpening& opening) {
  // The balance is set before the row is opened, because the types of its last cells are derived
  // from it.
  card.ny = natured(card.code, card.tny, card.kny);
  TABLASOR(RowSpec{.types = "SDCCCSZZC" + balance_types(card.code, card.ny), .cell_info = std::string(11, '4')});
  ADATBEIR("E", Value(services::KIV(52)));
  ADATBEIR("F", Value(opening.found ? services::ERTEK_STRING(Value::number(opening.rate, 4), " ") : std::string("-")));
  write_balance(card.code, card.ny);
}

// The item row of a line and the rows of the entry's further contra lines below it.
void item_rows(CurrencyCard& card, const KartonAnswers& answers, DevBooks& books, const CurrencyItem& item) {
  // A debit item is read from tart and its contra lines from kov; for a credit item the two change
  // places.
  rt::dbf::WorkArea& line = item.debit ? books.tart() : books.kov();
  rt::dbf::WorkArea& contra = item.debit ? books.kov() : books.tart();
  line.go_to(item.recno);
  const double dertek = number(line, "DERTEK");
  const std::string id = text(line, "TAZON");
  // The walk has left tetel on some other entry, so it is sought again before STKI and the field
  // reads below use it.
  framework::area_index(books.tetel()).seek(padr(id, kIdWidth), true);
  rt::dbf::WorkArea& tetel = books.tetel();
  (item.debit ? card.debit : card.credit) += dertek;
  // Advanced before the row is opened, so the row shows the balance after this line and its cell
  // types fit that balance.
  card.ny += item.debit ? natured(card.code, dertek, 0) : natured(card.code, 0, dertek);

  TABLASOR(RowSpec{.types = "SDCCCSZZC" + balance_types(card.code, card.ny)});
  const std::string number_text =
      answers.listmez == 1 ? alltrim(rt::core::str(number(tetel, "SORSZAM"), 7, 0)) : text(tetel, "TAZON");
  ADATBEIR("A", Value(services::STKI() + number_text));
  ADATBEIR("B", Value::date(rt::core::stod(text(tetel, "KELTE"))));
  ADATBEIR("C", Value(text(tetel, "BIZSZAM")));
  ADATBEIR("D", Value(text(tetel, "HIVSZAM")));
  ADATBEIR("E", Value(text(tetel, "SZOVEG")));
  const double rate = services::MIAZARF(text(tetel, "DNEM"), text(tetel, "KONYVELES"), 0, services::RateQuery{id});
  // A rate of -1 is a marker and not a number to print, so it is tested before formatting.
  ADATBEIR("F", Value(rate == -1 ? std::string("fifo") : services::ERTEK_STRING(Value::number(rate, 4), " ")));
  ADATBEIR(item.debit ? "G" : "H", amount(dertek));
  write_balance(card.code, card.ny);

  rt::dbf::AreaIndex& contras = framework::area_index(contra);
  contras.set_order("tazon");
  const std::string key = padr(id, kIdWidth);
  if (!contras.seek(key, true)) return;
  // The first contra account shares the item's own row, so it must be written before the next
  // TABLASOR opens another. An entry with three contra lines gives one item row and two rows below
  // it.
  ADATBEIR("I", Value(text(contra, "SZAMLA")));
  for (contra.skip(); !contra.eof() && contras.current_key() == key; contra.skip()) {
    TABLASOR(RowSpec{.types = "SDCCCCCCCCC"});
    ADATBEIR("I", Value(text(contra, "SZAMLA")));
  }
}

}  // namespace

void dfkarton_rows(const DevKartonAnswers& answers) {
  framework::TraceFrame frame("DFKARTON_ROWS");
  const KartonAnswers& card_answers = answers.card;
  // Has to run before the books are walked, since order_key copies SORSZAM into the sort keys.
  if (card_answers.listmez == 1) services::SORSZAMOZ(card_answers.period.from, card_answers.period.to);
  const DevPeriod period = DevPeriod::of(card_answers.period.from, card_answers.period.to, answers.dnem);
  const std::vector<std::string> codes = dev_list_begin(period, "Devizanem :", card_answers.accounts);

  DevBooks books("FKARTONDEV.DFKARTON_ROWS");
  bool break_before = false;  // LAPDOBAS "II": the next heading starts a page
  for (const std::string& code : codes) {
    CurrencyCard card{.code = code};
    // Looked up before the walk: its found flag tells the classification whether to drop lines
    // from before the business year.
    const DevOpening opening = books.opening(code, period);
    card.tny = opening.debit;
    card.kny = opening.credit;
    books.lines(code, period, opening.found, [&](Where where, bool debit, rt::dbf::WorkArea& line) {
      NYITO_FORG_DK(card, card_answers, books, where, debit, line);
    });
    // An account with an opening balance but no line in the period is left out too. The test
    // stands before the first TABLASOR, so a skipped account leaves no trace in the list.
    if (card_answers.turnover_only && card.items.empty()) continue;
    // Equal keys keep the order the lines were met in.
    std::stable_sort(card.items.begin(), card.items.end(),
                     [](const CurrencyItem& a, const CurrencyItem& b) { return a.key < b.key; });

    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    TABLASOR(RowSpec{.types = "CCCCCCCCCCC", .row_info = break_before ? 1 : 4, .cell_info = std::string(11, '5')});
    ADATBEIR("A", Value(code));
    ADATBEIR("E", Value(books.name(code)));
    // Set after the heading is written, so the first account listed does not force a new page. If
    // the first of three accounts is skipped, the second starts without a break and the third with
    // one.
    if (card_answers.page_break) break_before = true;
    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    SZAMLANY_DEV(card, opening);
    for (const CurrencyItem& item : card.items) item_rows(card, card_answers, books, item);
    // The closing row sets the period's turnover beside a balance that also contains the opening,
    // so the balance need not equal the difference of the two sums.
    TABLASOR(RowSpec{.types = "SDCCCSNNC" + balance_types(code, card.ny), .row_info = 4,
                     .cell_info = std::string(11, '5')});
    ADATBEIR("E", Value(services::KIV(47)));
    ADATBEIR("G", amount(card.debit));
    ADATBEIR("H", amount(card.credit));
    write_balance(code, card.ny);
  }
}

// ---- The dialogue ----------------------------------------------------------------------------------

namespace {

}  // namespace

void FKARTON_DEV() {
  framework::TraceFrame frame("FKARTON_DEV");
  const bool per_journal = numbered_per_journal();
  framework::ScopedWindow window(framework::WindowSpec{.title = "Főkönyvi karton-devizás"_852});
  services::clear_list_lines();
  framework::OwnerScope tables("FKARTONDEV.FKARTON_DEV");
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  const std::string work = framework::UNIQUE("MN", ".DBF", folder);
  framework::FILE_LETRE({"KOD1", "NEV1", "NEV", "JEL"}, work, folder);
  // Opened under the fixed alias SZAMLAK, whatever the unique file name, and before the account
  // chooser runs.
  tables.open(work, folder, "SZAMLAK", true, false);

  DevKartonAnswers answers;
  KartonAnswers& card = answers.card;
  if (!services::SZAMLAKIVALASZT(0, 0, true)) return;
  card.accounts = chosen_accounts();
  if (card.accounts.empty() || !ask_currency(answers.dnem)) return;
  auto& s = rt::term::screen();
  // With a single account there is nothing to separate, so the question is left out and page_break
  // keeps its default.
  if (card.accounts.size() > 1)
    card.page_break =
        framework::W_KERDES(22, "Lapdobás számlaszámonként? "_852, "IN") == framework::MenuKey("I");
  if (!ask_period(card.period.from, card.period.to)) return;
  s.say(5, 2, "Időszak vizsgálat:"_852);
  s.say(5, 22, basis_text(DateBasis::kPosting));
  // Any answer other than 1 is stored as 2, so later code need only test for 1.
  card.listmez = services::APEH_KIVAL() == 1 ? 1 : 2;
  card.order = ask_card_order(card.listmez, per_journal);
  card.turnover_only = ask_yes_no("Csak a forgalommal rendelkező tételek ?"_852, 7, "Csak a forgalommal rendelkező tételek?"_852, 41);
  services::LISTANYELVE();

  reports::ListRun list("FKARTONDEV.FKARTON_DEV", "DFKARTON", reports::ListRun::Begin::kTablesOnly);
  {
    // The inner block ends the note's life before the viewer opens.
    const framework::BusyNote busy;
    dfkarton_rows(answers);
  }
  list.show();
}

}  // namespace ledger
