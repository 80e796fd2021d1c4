// The forint account card: its dialogue, the collection of each account's lines into the
// ordered work table, and the rule, heading, opening, item, contra and total rows.
//
//   Rule 1: a line reaches the card only through the account index of `tart` and `kov`: one
//           ordered scan per side and account (a summary card: the code as a prefix) reads its
//           entry id and amount; every line read ticks the busy note.
//   Rule 2: a line without its `tetel` header is skipped everywhere: it counts in no opening,
//           becomes no item and names no contra account.
//   Rule 3: the items are sorted in memory by the key the order names, built from the same
//           fields at the same widths as the work table `munka` once held them, with a stable
//           sort: equal keys keep the order in which the lines were collected (debit first).
//   Rule 4: the page-break state moves "IN" -> "II" after the first heading row that is
//           written, so an account skipped for want of turnover does not use up the "no break
//           before the first account".
//   Rule 5: the headers of the lines and the contra lines of their entries are read once per
//           account into slots by entry (each id numbered once through a hash of it), not by a
//           seek per line: while the ids are few against the table, a seek per id through its id
//           tag; once they are many, one natural scan of the table (a seek costs some tens of
//           records read in a row), each record matched by one probe of the hash.
#include "ledger/fkarton.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/entry_ids.h"
#include "ledger/shared.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

constexpr std::string_view kFkartonOwner = "FKARTON";
constexpr std::string_view kReport = "FKARTON";

// Bold on every cell of the opening row and of a summary card's total row; the heading style
// on the heading and total rows of a detail card.
const std::string kBold(10, '4');
const std::string kHeadingStyle(10, '5');

using shared::amount;
using shared::text_of;
using entry_ids::Entries;
using entry_ids::for_each_of;

// The caption of the order in the list's third heading line.
int order_caption(const std::string& order) {
  if (order == "naplo") return 105;
  if (order == "bizkelte") return 55;
  if (order == "konyveles") return 56;
  return 106;
}

// `text` stored in a character field of `width`: padded or cut, as the work table held it.
std::string fit(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

//! What the card reads of a line's `tetel` header.
struct Header {
  LineFacts facts;
  double sorszam = 0;
  std::string tazon, kelte, bizszam, hivszam, szoveg;  // trimmed
  std::string mark;                                    // the document-type mark (STKI)
  std::string kelte_stored;                            // KELTE as stored
};

//! The headers of an account's entries by entry number; of two headers of one id the first in
//! record order is kept (as a seek finds it), an entry without one has none (rule 2).
class Headers {
 public:
  void reset(std::size_t entries) {
    rows_.assign(entries, Header{});
    found_.assign(entries, 0);
  }
  //! The header of `entry` to fill, or null when it has one already.
  Header* fill(std::uint32_t entry) {
    if (found_[entry]) return nullptr;
    found_[entry] = 1;
    return &rows_[entry];
  }
  const Header* find(std::uint32_t entry) const { return found_[entry] ? &rows_[entry] : nullptr; }

 private:
  std::vector<Header> rows_;
  std::vector<char> found_;
};

//! The accounts contra lines name, each once: a few thousand accounts are named by hundreds of
//! thousands of lines, so a line carries its account's number here, not a string of its own.
class AccountNames {
 public:
  std::uint32_t add(std::string account) {
    const auto [at, added] = numbers_.try_emplace(std::move(account), static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(&at->first);
    return at->second;
  }
  const std::string& name(std::uint32_t number) const { return *names_[number]; }

 private:
  std::unordered_map<std::string, std::uint32_t> numbers_;
  std::vector<const std::string*> names_;  // the map's keys, which stay where they are
};

//! The contra accounts of one side's items by entry number, each entry's in the record order of
//! the other side's table.
class Contras {
 public:
  //! Sorts `read` (entry, account number; one entry's in record order) into runs by entry: a
  //! counting sort, which keeps the order within an entry.
  void assign(std::size_t entries, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& read) {
    begin_.assign(entries + 1, 0);
    for (const auto& [entry, account] : read) ++begin_[entry + 1];
    for (std::size_t e = 0; e < entries; ++e) begin_[e + 1] += begin_[e];
    accounts_.assign(read.size(), 0);
    std::vector<std::uint32_t> next(begin_.begin(), begin_.end() - 1);
    for (const auto& [entry, account] : read) accounts_[next[entry]++] = account;
  }
  std::span<const std::uint32_t> of(std::uint32_t entry) const {
    return std::span<const std::uint32_t>(accounts_).subspan(begin_[entry], begin_[entry + 1] - begin_[entry]);
  }

 private:
  std::vector<std::uint32_t> begin_;     // entry -> its first account; one more at the end
  std::vector<std::uint32_t> accounts_;  // numbers in AccountNames
};

//! A line of the account as its ordered scan read it.
struct Line {
  std::uint32_t entry;  // in the account's Entries
  double value = 0;
  bool debit = true;
};

//! An item of a detail card: its line, its header and its sort key (rule 3).
struct Item {
  const Line* line;
  const Header* header;
  std::string key;
};

//! One run of the card over its chosen accounts.
class Card {
 public:
  Card(const KartonAnswers& answers, MissingDates& missing)
      : a_(answers), missing_(missing), years_(YearTests::company()), tables_(std::string(kFkartonOwner)) {
    const auto& path = framework::data_state().PATH1;
    tetel_ = &tables_.open("tetel", path, "TETEL");
    framework::area_index(*tetel_).set_order("tazon");
    tart_ = &tables_.open("tart", path, "FKARTON_TART");
    kov_ = &tables_.open("kov", path, "FKARTON_KOV");
    szamla_ = &tables_.open("szamla", path, "SZAMLA");
    framework::area_index(*szamla_).clear_filter();
    framework::area_index(*szamla_).set_order("sz1");
    lapdobas_ = a_.page_break ? "IN" : "NN";
  }

  void run() {
    WorkArea& szamlak = make_szamlak();
    // The list may add rows to the work table's area on its way; read the codes first.
    std::vector<std::pair<std::string, std::string>> accounts;
    for (szamlak.go_top(); !szamlak.eof(); szamlak.skip())
      accounts.emplace_back(text_of(szamlak, "KOD1"), text_of(szamlak, "NEV1"));
    for (const auto& [code, name] : accounts) {
      if (services::ALABONT(code))
        FKART1(code, name);
      else
        detail_card(code, name);
    }
  }

 private:
  // ---- Work tables ---------------------------------------------------------------------------

  WorkArea& make_szamlak() {
    const std::string name = framework::UNIQUE("MN", ".DBF");
    framework::FILE_LETRE({"kod1", "nev1", "nev", "jel"}, name);
    WorkArea& szamlak = tables_.open(name, framework::data_state().PATH1, "FKARTON_SZAMLAK", true, false);
    rt::dbf::AreaIndex& accounts = framework::area_index(*szamla_);
    for (const std::string& code : a_.accounts) {
      const std::string c = alltrim(code);
      if (c.empty() || !accounts.seek(rt::core::padr(c, 10), true) || szamla_->eof()) continue;
      szamlak.append_blank();
      szamlak.put("KOD1", Value(c));
      szamlak.put("NEV", szamla_->get("NEV"));
      szamlak.put("NEV1", Value(services::SZLANEV()));
      szamlak.unlock();
    }
    rt::dbf::AreaIndex& index = framework::area_index(szamlak);
    index.index().create_tag("kod1", "KOD1");
    index.set_order("kod1");
    return szamlak;
  }

  // ---- Collection ----------------------------------------------------------------------------

  // Every line of `side` whose account is `code` (or begins with it, for a summary card), in
  // table-index order (rule 1), its entry numbered in `entries`.
  void collect(WorkArea& side, const std::string& code, bool as_prefix, std::vector<Line>& out) {
    rt::dbf::AreaIndex& index = framework::area_index(side);
    index.set_order("szamla");
    index.seek(code, false, true);
    const int szamla = side.field_pos("SZAMLA"), tazon = side.field_pos("TAZON"), ertek = side.field_pos("ERTEK");
    const bool debit = &side == tart_;
    for (; !side.eof(); side.skip()) {
      framework::TURELMET_TICK();
      // Character fields: their values are their stored bytes.
      const std::string account = alltrim(side.raw(szamla));
      if (as_prefix ? account.rfind(code, 0) != 0 : account != code) break;
      out.push_back(Line{entries_.add(side.raw(tazon)), side.get(ertek).as_number(), debit});
    }
  }

  // The headers of the account's entries (rule 5); an entry without one is an orphan (rule 2).
  void read_headers() {
    headers_.reset(entries_.size());
    WorkArea& t = *tetel_;
    const auto at = [&t](std::string_view field) { return t.field_pos(field); };
    const int konyveles = at("KONYVELES"), teljdat = at("TELJDAT"), afadat = at("AFADAT"), konyvtipus = at("KONYVTIPUS"),
              sorszam = at("SORSZAM"), tazon = at("TAZON"), kelte = at("KELTE"), bizszam = at("BIZSZAM"),
              hivszam = at("HIVSZAM"), szoveg = at("SZOVEG"), biztip = at("BIZTIP");
    // Character fields but SORSZAM: their values are their stored bytes.
    const auto text = [&t](int pos) { return alltrim(t.raw(pos)); };
    const std::vector<char> every(entries_.size(), 1);
    for_each_of(t, entries_, every, every.size(), [&](std::uint32_t entry) {
      Header* h = headers_.fill(entry);
      if (h == nullptr) return;
      h->facts = LineFacts{.konyveles = text(konyveles),
                           .teljdat = text(teljdat),
                           .afadat = text(afadat),
                           .konyvtipus = t.raw(konyvtipus).empty() ? '\0' : t.raw(konyvtipus)[0]};
      h->sorszam = t.get(sorszam).as_number();
      h->tazon = text(tazon);
      h->kelte_stored = t.raw(kelte);
      h->kelte = alltrim(h->kelte_stored);
      h->bizszam = text(bizszam);
      h->hivszam = text(hivszam);
      h->szoveg = text(szoveg);
      h->mark = services::STKI(t.raw(biztip));
    });
  }

  // The contra accounts of the entries of `items` on the other side of each item's line: the
  // other side's lines of the same entry, in their table order (rule 5).
  void read_contras(const std::vector<Item>& items) {
    for (const bool debit : {true, false}) {
      std::vector<char> wanted(entries_.size(), 0);
      std::size_t count = 0;
      for (const Item& i : items)
        if (i.line->debit == debit && !wanted[i.line->entry]) wanted[i.line->entry] = 1, ++count;
      WorkArea& other = debit ? *kov_ : *tart_;
      const int szamla = other.field_pos("SZAMLA");
      std::vector<std::pair<std::uint32_t, std::uint32_t>> read;
      for_each_of(other, entries_, wanted, count,
                  [&](std::uint32_t entry) { read.emplace_back(entry, names_.add(alltrim(other.raw(szamla)))); });
      (debit ? contra_of_debit_ : contra_of_credit_).assign(entries_.size(), read);
    }
  }

  // Both sides' lines of the account classified in collection order (debit first): the
  // openings and, for a summary card (`items` null), the turnovers summed; else the period's
  // lines become items.
  void classify_lines(const std::string& code, bool as_prefix, std::vector<Line>& lines, std::vector<Item>* items) {
    entries_ = Entries();
    collect(*tart_, code, as_prefix, lines);
    collect(*kov_, code, as_prefix, lines);
    read_headers();
    for (const Line& line : lines) {
      const Header* h = headers_.find(line.entry);
      if (h == nullptr) continue;
      const Classified c = classify(a_.period, h->facts, /*keep_closing=*/true, years_);
      if (c.missing_performance_date) missing_.add(h->tazon);
      if (c.where == Where::kOpening) {
        (line.debit ? tny_ : kny_) += line.value;
        continue;
      }
      if (c.where != Where::kPeriod) continue;
      if (items == nullptr)
        (line.debit ? forgt_ : forgk_) += line.value;
      else
        items->push_back(Item{&line, h, item_key(*h)});
    }
  }

  // The item's key in the order asked for, at the widths of `munka`'s fields (rule 3): KELTE
  // and DATUM 8, SORSZAM 7.
  std::string item_key(const Header& h) const {
    const std::string serial = rt::core::strzero(h.sorszam, 7);
    if (a_.order == "naplo") return fit(serial, 7);
    if (a_.order == "tazon") return fit(h.tazon, 7);
    if (a_.order == "bizkelte")
      return fit(h.kelte_stored, 8) + fit(h.facts.konyveles, 8) + (a_.listmez == 1 ? fit(serial, 7) : "");
    return fit(h.facts.konyveles, 8);
  }

  // ---- Rows ----------------------------------------------------------------------------------

  void balance(const std::string& code, double natured_balance, const char* debit_col, const char* credit_col) {
    const BalanceCells cells = balance_cells(code, natured_balance);
    ADATBEIR(debit_col, amount(cells.debit));
    ADATBEIR(credit_col, amount(cells.credit));
  }

  void heading(const std::string& code, const std::string& name) {
    TABLASOR(RowSpec{.types = "CCCCCCCCCC", .row_info = lapdobas_ == "II" ? 1 : 4, .cell_info = kHeadingStyle});
    ADATBEIR("A", Value(code));
    ADATBEIR("E", Value(name));
    if (lapdobas_ == "IN") lapdobas_ = "II";
  }

  // The opening row from TNY and KNY; the opening balance is the start of NY.
  void SZAMLANY(const std::string& code) {
    ny_ = natured(code, tny_, kny_);
    TABLASOR(RowSpec{.types = "SDCCCZZC" + balance_cells(code, ny_).types, .cell_info = kBold});
    ADATBEIR("E", Value(services::KIV(52)));
    balance(code, ny_, "I", "J");
  }

  void total(const std::string& code, double debit, double credit, double closing, int row_info,
             const std::string& style) {
    TABLASOR(RowSpec{.types = "SDCCCNNC" + balance_cells(code, closing).types, .row_info = row_info, .cell_info = style});
    ADATBEIR("E", Value(services::KIV(47)));
    ADATBEIR("F", amount(debit));
    ADATBEIR("G", amount(credit));
    balance(code, closing, "I", "J");
  }

  // The summary card of a subdivided account: its leaves' lines as one opening and one
  // turnover, listed whatever the turnover answer.
  void FKART1(const std::string& code, const std::string& name) {
    tny_ = kny_ = forgt_ = forgk_ = 0;
    std::vector<Line> lines;
    classify_lines(code, true, lines, nullptr);
    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    heading(code, name);
    SZAMLANY(code);
    total(code, forgt_, forgk_, ny_ + natured(code, forgt_, forgk_), 0, kBold);
  }

  void detail_card(const std::string& code, const std::string& name) {
    tny_ = kny_ = 0;
    std::vector<Line> lines;
    std::vector<Item> items;
    classify_lines(code, false, lines, &items);
    if (a_.turnover_only && items.empty()) return;
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.key < y.key; });
    read_contras(items);

    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    heading(code, name);
    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    SZAMLANY(code);
    double debit_total = 0, credit_total = 0;
    for (const Item& item : items) {
      const bool debit = item.line->debit;
      const double value = item.line->value;
      (debit ? debit_total : credit_total) += value;
      ny_ += debit ? natured(code, value, 0) : natured(code, 0, value);
      item_rows(code, item);
    }
    total(code, debit_total, credit_total, ny_, 4, kHeadingStyle);
  }

  // The item row of a line and, below it, one row per further contra line.
  void item_rows(const std::string& code, const Item& item) {
    const Header& h = *item.header;
    const bool debit = item.line->debit;
    TABLASOR(RowSpec{.types = "SDCCCZZC" + balance_cells(code, ny_).types});
    const std::string id = a_.listmez == 1 ? alltrim(rt::core::str(h.sorszam, 6)) : h.tazon;
    ADATBEIR("A", Value(h.mark + id));
    if (!h.kelte.empty()) ADATBEIR("B", Value::date(rt::core::stod(h.kelte)));
    ADATBEIR("C", Value(h.bizszam));
    ADATBEIR("D", Value(h.hivszam));
    ADATBEIR("E", Value(h.szoveg));
    ADATBEIR(debit ? "F" : "G", amount(item.line->value));
    balance(code, ny_, "I", "J");
    bool first = true;
    for (const std::uint32_t contra : (debit ? contra_of_debit_ : contra_of_credit_).of(item.line->entry)) {
      if (!first) TABLASOR(RowSpec{.types = "SDCCCCCCCC"});
      ADATBEIR("H", Value(names_.name(contra)));
      first = false;
    }
  }

  const KartonAnswers& a_;
  MissingDates& missing_;
  YearTests years_;
  framework::OwnerScope tables_;
  WorkArea* tetel_ = nullptr;
  WorkArea* tart_ = nullptr;
  WorkArea* kov_ = nullptr;
  WorkArea* szamla_ = nullptr;
  // The current account's entries, their headers and the contra accounts of its items.
  Entries entries_;
  Headers headers_;
  AccountNames names_;
  Contras contra_of_debit_, contra_of_credit_;
  std::string lapdobas_;
  double tny_ = 0, kny_ = 0, ny_ = 0, forgt_ = 0, forgk_ = 0;
};

void rows(const KartonAnswers& answers, MissingDates& missing) {
  if (answers.listmez == 1) services::SORSZAMOZ(answers.period.from, answers.period.to);
  services::ListaState& lines = services::lista_state();
  lines.HEADER2 = period_header(answers.period);
  lines.HEADER3 = services::KIV(104) + " " + services::KIV(order_caption(answers.order));
  {
    framework::KeepSelection keep;
    Card(answers, missing).run();
  }
}

// ---- Dialogue ------------------------------------------------------------------------------------

// The company numbers its entries per journal (razon.SORSZAM 1).
// The accounts chosen in the chooser, through a `szamlak` of the dialogue's own.
std::vector<std::string> choose_accounts() {
  framework::OwnerScope tables("FOKONYVIKARTON.SZAMLAK");
  const std::string name = framework::UNIQUE("MN", ".DBF");
  framework::FILE_LETRE({"kod1", "nev1", "nev", "jel"}, name);
  tables.open(name, framework::data_state().PATH1, "SZAMLAK", true, false);
  if (!services::SZAMLAKIVALASZT(0, 2)) return {};
  return chosen_accounts();
}

}  // namespace

std::string fkarton_rows(const KartonAnswers& answers) {
  MissingDates missing;
  rows(answers, missing);
  return missing.text();
}

void FOKONYVIKARTON() {
  const bool per_journal = numbered_per_journal();
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Főkönyvi karton"_852);
  services::clear_list_lines();
  services::LISTANYELVE();

  KartonAnswers a;
  a.accounts = choose_accounts();
  if (a.accounts.empty()) return;
  if (a.accounts.size() > 1)
    a.page_break = framework::W_KERDES(22, "Lapdobás számlaszámonként? "_852, "IN") == framework::MenuKey("I");
  if (!ask_period(a.period.from, a.period.to)) return;
  a.period.basis = ask_date_basis(a.accounts);
  a.listmez = services::APEH_KIVAL();
  a.order = ask_card_order(a.listmez, per_journal);
  a.turnover_only = ask_yes_no("Csak a forgalommal rendelkező tételek ?"_852, 7, "Csak a forgalommal rendelkező tételek?"_852, 41);

  reports::ListRun list("FOKONYVIKARTON", kReport, reports::ListRun::Begin::kTablesOnly);
  MissingDates missing;
  {
    const framework::BusyNote busy;
    rows(a, missing);
  }
  missing.show_memo();
  list.show();
}

}  // namespace ledger
