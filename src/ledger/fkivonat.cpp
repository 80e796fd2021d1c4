// The trial balances: the dialogues, the collection of the accounts' sums and their rows.
#include "ledger/fkivonat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/listbox.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/entry_ids.h"
#include "ledger/shared.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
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
using rt::core::Value;

namespace {

using shared::amount;

// The cells of an account or subtotal row of a list with the opening ("FKIV"): code, name, the
// side and size of the opening, the period's debit and credit and the closing balance.
void write_opening_row(const std::string& code, const std::string& name, double ertek, double ertek3, double ertek1,
                       double ertek2, const BalanceCells& cells) {
  const double net = ertek - ertek3;
  ADATBEIR("A", Value(code));
  ADATBEIR("B", Value(name));
  ADATBEIR("C", Value(std::string(net > 0 ? "T" : net < 0 ? "K" : " ")));
  ADATBEIR("D", amount(std::fabs(net)));
  ADATBEIR("E", amount(ertek1));
  ADATBEIR("F", amount(ertek2));
  ADATBEIR("G", amount(cells.debit));
  ADATBEIR("H", amount(cells.credit));
}

}  // namespace

std::string fkiv_report_id(bool opening) { return opening ? "FKIV" : "FKIV1"; }

void fkiv_write(const std::vector<KivonatSums>& accounts, bool opening, bool turnover_only,
                std::optional<int> amount_decimals) {
  // The text columns come first (A, B, and C with the opening), the amounts after them.
  const std::size_t text_columns = opening ? 3 : 2, columns = opening ? 8 : 6;
  std::optional<std::string> decimals;
  if (amount_decimals)
    decimals = std::string(text_columns, '0') +
               std::string(columns - text_columns, static_cast<char>('0' + std::clamp(*amount_decimals, 0, 9)));
  double period_debit = 0, period_credit = 0, balance_debit = 0, balance_credit = 0;
  for (const KivonatSums& a : accounts) {
    period_debit += a.ertek1;
    period_credit += a.ertek2;
    if (turnover_only && a.ertek1 + a.ertek2 == 0) continue;
    // With the opening the closing balance is shown, without it the period's own balance.
    const double balance = opening ? natured(a.code, a.ertek + a.ertek1, a.ertek3 + a.ertek2)
                                   : natured(a.code, a.ertek1, a.ertek2);
    const BalanceCells cells = balance_cells(a.code, balance);
    balance_debit += cells.debit;
    balance_credit += cells.credit;
    TABLASOR(RowSpec{.types = (opening ? "CCCNNN" : "CCNN") + cells.types, .decimals = decimals});
    if (opening) {
      write_opening_row(a.code, a.name, a.ertek, a.ertek3, a.ertek1, a.ertek2, cells);
    } else {
      ADATBEIR("A", Value(a.code));
      ADATBEIR("B", Value(a.name));
      ADATBEIR("C", amount(a.ertek1));
      ADATBEIR("D", amount(a.ertek2));
      ADATBEIR("E", amount(cells.debit));
      ADATBEIR("F", amount(cells.credit));
    }
  }
  TABLASOR(RowSpec{.types = std::string(opening ? "CCCNNNNN" : "CCNNNN"), .decimals = decimals, .row_info = 4,
                   .cell_info = "5"});
  ADATBEIR("B", Value(services::KIV(57)));
  const char* const period_columns[] = {opening ? "E" : "C", opening ? "F" : "D"};
  const char* const balance_columns[] = {opening ? "G" : "E", opening ? "H" : "F"};
  ADATBEIR(period_columns[0], amount(period_debit));
  ADATBEIR(period_columns[1], amount(period_credit));
  ADATBEIR(balance_columns[0], amount(balance_debit));
  ADATBEIR(balance_columns[1], amount(balance_credit));
  services::lista_state().LISTAVEGE = services::KIV(opening ? 58 : 59);
}


// ---- Collecting the sums ------------------------------------------------------------------------

namespace {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;

//! The width of an account code in `szamla`, `tart`, `kov` and the work tables.
using shared::kCodeWidth;

enum class Side { kDebit, kCredit };

//! The entry headers of the lines by entry number (entry_ids.h), the fields the classification
//! reads, as stored. They are read once, after the lines and before any of them is counted, not
//! by a seek per line: the lines come in account order, the entries of one account scattered
//! over the whole of `tetel`, and a seek per line reads its id tag's and its records' pages all
//! over the files. One natural scan of `tetel` (or, for the few entries of a few accounts, a
//! seek per entry) reads each header once, in file order. Of two headers of one id the first in
//! record order is kept, the one the id tag's seek found; an entry without one has none.
class HeadersByEntry {
 public:
  void read(rt::dbf::WorkArea& tetel, const entry_ids::Entries& entries) {
    rows_.assign(entries.size(), LineFacts{});
    found_.assign(entries.size(), 0);
    const int konyveles = tetel.field_pos("KONYVELES"), teljdat = tetel.field_pos("TELJDAT"),
              afadat = tetel.field_pos("AFADAT"), konyvtipus = tetel.field_pos("KONYVTIPUS");
    const std::vector<char> every(entries.size(), 1);
    entry_ids::for_each_of(tetel, entries, every, every.size(), [&](std::uint32_t entry) {
      if (found_[entry]) return;
      found_[entry] = 1;
      LineFacts& facts = rows_[entry];
      facts.konyveles = std::string(tetel.raw(konyveles));
      facts.teljdat = std::string(tetel.raw(teljdat));
      facts.afadat = std::string(tetel.raw(afadat));
      const std::string_view type = tetel.raw(konyvtipus);
      facts.konyvtipus = type.empty() ? ' ' : type[0];
    });
  }

  //! The facts of `entry`; nullptr for a line whose header is missing (an orphan, which no list
  //! counts).
  const LineFacts* find(std::uint32_t entry) const { return found_[entry] ? &rows_[entry] : nullptr; }

 private:
  std::vector<LineFacts> rows_;
  std::vector<char> found_;
};

//! The company's year tests, each answer kept per date: a trial balance over a year's lines
//! asks them for the same few hundred posting dates again and again, and each question reads
//! the company's business years.
class KeptYearTests {
 public:
  KeptYearTests() {
    const YearTests company = YearTests::company();
    tests_.business_year = [this, company](std::string_view date) {
      auto [at, added] = years_.try_emplace(std::string(date));
      if (added) at->second = company.business_year(date);
      return at->second;
    };
    tests_.year_open = [this, company](std::string_view date) {
      auto [at, added] = open_.try_emplace(std::string(date));
      if (added) at->second = company.year_open(date);
      return at->second;
    };
  }
  KeptYearTests(const KeptYearTests&) = delete;
  KeptYearTests& operator=(const KeptYearTests&) = delete;
  const YearTests& tests() const { return tests_; }

 private:
  YearTests tests_;
  std::unordered_map<std::string, std::string> years_;
  std::unordered_map<std::string, bool> open_;
};

//! The line's amount where its classification puts it: the opening (ERTEK debit, ERTEK3
//! credit) or the period (ERTEK1, ERTEK2).
void add_classified(Side side, double amount, const Classified& c, KivonatSums& into) {
  const bool debit = side == Side::kDebit;
  if (c.where == Where::kOpening) (debit ? into.ertek : into.ertek3) += amount;
  if (c.where == Where::kPeriod) (debit ? into.ertek1 : into.ertek2) += amount;
}

//! The classification of the trial balances: the ledger lists' rule, with a closing ("Z")
//! line of the period kept only when the closing question was answered "I".
void NYITO_FORG_FKIV(Side side, double amount, std::string_view tazon, const LineFacts& facts, const Period& period,
                     bool closing, const YearTests& years, MissingDates& missing, KivonatSums& into) {
  const Classified c = classify(period, facts, closing, years);
  if (c.missing_performance_date) missing.add(tazon);
  add_classified(side, amount, c, into);
}

//! The id a line's header is sought by through `tetel`'s id tag (an exact seek): the line's id
//! trimmed and padded to `width`. That is the stored id itself unless it begins with a blank,
//! so only such an id is made again, in `buffer`.
std::string_view sought_id(std::string_view stored, std::size_t width, std::string& buffer) {
  if (stored.size() == width && (stored.empty() || stored.front() != ' ' ||
                                 stored.find_first_not_of(' ') == std::string_view::npos))
    return stored;
  buffer = padr(alltrim(stored), static_cast<int>(width));
  return buffer;
}

//! The entry headers of `tetel` read in one scan in record order, for a list that counts most
//! of the lines (trial balance II always, I over many accounts). A seek per line, or per entry,
//! reads the id tag's and the records' pages all over the files; the scan reads each page once
//! and lets it go behind it (table.h rule 11). Of each entry the bytes of the fields the
//! classification reads are kept, some 30 bytes, not a LineFacts of three strings, and its
//! classification once a line asks for it: it depends on the header alone.
//!
//!   Rule 1: a line gets the header the exact seek of its id (sought_id) in the `tazon` tag
//!           finds: the first visible record in record order whose TAZON holds those bytes.
//!           The tag's keys compare as their bytes (the 852 collation is a permutation of the
//!           bytes) and equal keys stand in record order, so the first of an id met by the
//!           scan, which passes over the records the seek passes over, is that record.
//!   Rule 2: a line's entry is classified the first time a line of it is counted, so the
//!           year tests are asked of the entries with lines counted only, as a seek per line
//!           asked them.
class ScannedHeaders {
 public:
  ScannedHeaders(rt::dbf::WorkArea& tetel, const Period& period, bool closing, const YearTests& years)
      : period_(period), closing_(closing), years_(years) {
    const rt::dbf::Structure& structure = tetel.structure();
    const int tazon = tetel.field_pos("TAZON"), konyvtipus = tetel.field_pos("KONYVTIPUS");
    const int dates[] = {tetel.field_pos("KONYVELES"), tetel.field_pos("TELJDAT"), tetel.field_pos("AFADAT")};
    width_ = structure.field(static_cast<std::size_t>(tazon)).width;
    for (int i = 0; i < 3; ++i) widths_[i] = structure.field(static_cast<std::size_t>(dates[i])).width;
    stride_ = widths_[0] + widths_[1] + widths_[2] + 1;
    entries_.reserve(tetel.record_count());
    framework::area_index(tetel).set_order(0u);
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      framework::TURELMET_TICK();
      if (entries_.add(tetel.raw(tazon)) < count_) continue;  // a later header of an id (rule 1)
      ++count_;
      for (int i = 0; i < 3; ++i) {
        const std::size_t at = bytes_.size();
        bytes_.append(tetel.raw(dates[i]));
        bytes_.resize(at + widths_[i], ' ');
      }
      const std::string_view type = tetel.raw(konyvtipus);
      bytes_ += type.empty() ? ' ' : type[0];
    }
    classes_.resize(count_);
    known_.assign(count_, 0);
  }

  //! The classification of the entry of a line whose TAZON holds `stored_id`; nullptr for a
  //! line whose header is missing (an orphan, which no list counts).
  const Classified* find(std::string_view stored_id) {
    const std::uint32_t entry = entries_.find(sought_id(stored_id, width_, sought_));
    if (entry == entry_ids::Entries::kNone) return nullptr;
    if (!known_[entry]) {  // rule 2
      const char* at = bytes_.data() + std::size_t(entry) * stride_;
      LineFacts facts;
      facts.konyveles.assign(at, widths_[0]);
      facts.teljdat.assign(at + widths_[0], widths_[1]);
      facts.afadat.assign(at + widths_[0] + widths_[1], widths_[2]);
      facts.konyvtipus = at[stride_ - 1];
      classes_[entry] = classify(period_, facts, closing_, years_);
      known_[entry] = 1;
    }
    return &classes_[entry];
  }

 private:
  const Period& period_;
  bool closing_;
  const YearTests& years_;
  entry_ids::Entries entries_;
  std::size_t width_ = 0, widths_[3] = {}, stride_ = 0;
  std::uint32_t count_ = 0;
  std::string bytes_;  // by entry number: the three dates, then the entry type
  std::vector<Classified> classes_;
  std::vector<char> known_;
  std::string sought_;
};

//! One of the line tables (`tart` debit, `kov` credit) with the positions of the fields read.
struct LineTable {
  rt::dbf::WorkArea& area;
  Side side;
  int szamla, tazon, ertek;

  LineTable(framework::OwnerScope& tables, std::string_view name, Side side)
      : area(tables.open(name)),
        side(side),
        szamla(area.field_pos("SZAMLA")),
        tazon(area.field_pos("TAZON")),
        ertek(area.field_pos("ERTEK")) {}
  std::string_view code() const { return area.raw(szamla); }
  //! The entry id as stored (padded), as `tetel` holds it (entry_ids.h rule 1).
  std::string_view stored_id() const { return area.raw(tazon); }
  std::string id() const { return alltrim(area.raw(tazon)); }
  double amount() { return area.get(ertek).as_number(); }
};

//! A line read, to be counted once the headers are in: its entry, amount and side.
struct CountedLine {
  std::uint32_t entry;
  double amount;
  Side side;
};

}  // namespace

namespace {

// A walk of an account's lines in the account tag's order, with their headers read by entry,
// costs about this many times a scan's reading of a record: the list scans the line tables
// whole when it asks for at least this share of the chart's accounts.
constexpr std::size_t kScanShare = 10;

//! Trial balance I's sums of `codes` from one scan of each line table and of `tetel` in record
//! order (ScannedHeaders): each page read once and let go behind the scan, where the account
//! tag's order reads the lines' pages all over the files and keeps them. The sums and the
//! entries without a performance date come as the walk in the tag's order gives them: each sum
//! takes the lines of one table only, of one account in record order, the order of the tag's
//! equal keys, so it adds the same amounts in the same order; the ids are put in the tag
//! walk's order (account, debit before credit, record order) at the end. Nothing when two
//! codes have one key (cut to the field's width): the tag walk then counts their lines twice.
std::optional<std::vector<KivonatSums>> sums_by_scans(framework::OwnerScope& tables, const std::vector<std::string>& codes,
                                                      LineTable (&lines)[2], const KivonatAnswers& answers,
                                                      const YearTests& years, MissingDates& missing) {
  entry_ids::Entries accounts;
  accounts.reserve(codes.size());
  for (const std::string& code : codes)
    if (const std::size_t number = accounts.size(); accounts.add(padr(code, kCodeWidth)) != number) return std::nullopt;
  ScannedHeaders headers(tables.open("tetel"), answers.period, answers.closing, years);
  std::vector<KivonatSums> sums(codes.size());
  struct Missing {
    std::uint32_t account;
    std::string id;
  };
  std::vector<Missing> late;  // debit lines first, each table's in record order
  for (LineTable& t : lines) {
    framework::area_index(t.area).set_order(0u);
    for (t.area.go_top(); !t.area.eof(); t.area.skip()) {
      framework::TURELMET_TICK();
      const std::uint32_t account = accounts.find(t.code());
      if (account == entry_ids::Entries::kNone) continue;
      const Classified* c = headers.find(t.stored_id());
      if (c == nullptr) continue;
      if (c->missing_performance_date) late.push_back({account, t.id()});
      add_classified(t.side, t.amount(), *c, sums[account]);
    }
  }
  std::stable_sort(late.begin(), late.end(), [](const Missing& a, const Missing& b) { return a.account < b.account; });
  for (const Missing& m : late) missing.add(m.id);
  return sums;
}

}  // namespace

std::string fkiv_rows(const KivonatAnswers& answers, LineReading reading) {
  framework::OwnerScope tables("FKIVONAT.FKIV_ROWS");
  MissingDates missing;
  const KeptYearTests years;
  rt::dbf::WorkArea& szamla = tables.open("szamla");
  framework::area_index(szamla).set_order("sz1");
  LineTable lines[] = {{tables, "tart", Side::kDebit}, {tables, "kov", Side::kCredit}};

  std::vector<std::string> codes;
  for (const std::string& code : answers.accounts) codes.push_back(alltrim(code));
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

  std::optional<std::vector<KivonatSums>> scanned;
  if (reading == LineReading::kChosen)
    reading = codes.size() * kScanShare >= szamla.record_count() ? LineReading::kScans : LineReading::kTagWalks;
  if (reading == LineReading::kScans)
    scanned = sums_by_scans(tables, codes, lines, answers, years.tests(), missing);
  std::vector<KivonatSums> accounts;
  if (scanned) {
    for (std::size_t a = 0; a < codes.size(); ++a) {
      KivonatSums& sums = (*scanned)[a];
      sums.code = codes[a];
      sums.name = account_name(szamla, codes[a]);
      accounts.push_back(std::move(sums));
    }
  } else {
    // The lines of every account, in the order they are counted (account, debit then credit,
    // the account tag's order), each account's from ends[a] to ends[a + 1].
    rt::dbf::WorkArea& tetel = tables.open("tetel");
    const std::size_t width = tetel.structure().field(static_cast<std::size_t>(tetel.field_pos("TAZON"))).width;
    entry_ids::Entries entries;
    std::vector<CountedLine> read;
    std::vector<std::size_t> ends{0};
    std::string buffer;
    for (LineTable& t : lines) framework::area_index(t.area).set_order("szamla");
    for (const std::string& code : codes) {
      const std::string key = padr(code, kCodeWidth);
      for (LineTable& t : lines) {
        if (!framework::area_index(t.area).seek(key, true)) continue;
        for (; !t.area.eof() && t.code() == key; t.area.skip()) {
          framework::TURELMET_TICK();
          read.push_back(CountedLine{entries.add(sought_id(t.stored_id(), width, buffer)), t.amount(), t.side});
        }
      }
      ends.push_back(read.size());
    }
    HeadersByEntry headers;
    headers.read(tetel, entries);
    for (std::size_t a = 0; a < codes.size(); ++a) {
      KivonatSums sums{.code = codes[a], .name = account_name(szamla, codes[a])};
      for (std::size_t at = ends[a]; at < ends[a + 1]; ++at) {
        const CountedLine& line = read[at];
        const LineFacts* facts = headers.find(line.entry);
        if (facts == nullptr) continue;
        NYITO_FORG_FKIV(line.side, line.amount, alltrim(entries.id(line.entry)), *facts, answers.period,
                        answers.closing, years.tests(), missing, sums);
      }
      accounts.push_back(std::move(sums));
    }
  }
  services::lista_state().HEADER2 = period_header(answers.period);
  fkiv_write(accounts, answers.opening, answers.turnover_only);
  return missing.text();
}

namespace {

//! A subtotal row's code is its prefix followed by "X"; any code holding an "X" is taken for one.
bool is_subtotal(std::string_view code) { return code.find('X') != std::string_view::npos; }

std::string without_x(std::string_view code) {
  std::string out;
  for (char c : code)
    if (c != 'X') out += c;
  return out;
}

//! The `szamlak` work table of trial balance II: one row per leaf account and per subtotal,
//! indexed on SZLA, the sums kept in memory by record until they are written once.
class SpecTable {
 public:
  explicit SpecTable(framework::OwnerScope& tables) : area_(create(tables)) {
    szla_ = area_.field_pos("SZLA");
    width_ = static_cast<int>(area_.structure().field(static_cast<std::size_t>(szla_)).width);
    for (const char* f : {"ERTEK", "ERTEK1", "ERTEK2", "ERTEK3"}) amounts_.push_back(area_.field_pos(f));
  }

  rt::dbf::WorkArea& area() { return area_; }
  rt::dbf::AreaIndex& index() { return framework::area_index(area_); }
  std::string code() const { return alltrim(area_.raw(szla_)); }

  void append(std::string_view code) {
    area_.append_record({{szla_, Value(std::string(code))}});
    sums_.emplace_back();
    if (rows_.add(area_.raw(szla_)) == recnos_.size()) recnos_.push_back(area_.recno());
  }
  //! The row of a line's account (`code` as the line holds it), as find() gives it: the first
  //! row whose SZLA holds the code padded or cut to the field, as the exact seek of the `szla`
  //! tag compares it. By a hash, not a seek: the lines of a whole table change account from one
  //! line to the next.
  std::optional<std::uint32_t> leaf(std::string_view code) {
    const std::uint32_t row = rows_.find(padr(code, width_));
    if (row == entry_ids::Entries::kNone) return std::nullopt;
    return recnos_[row];
  }
  //! The row of `padded` (a code padded to the field), by an indexed seek.
  std::optional<std::uint32_t> find(const std::string& padded) {
    if (!index().seek(padded, true) || area_.eof()) return std::nullopt;
    return area_.recno();
  }
  KivonatSums& sums(std::uint32_t recno) { return sums_.at(recno - 1); }
  //! The sums of the current row as stored.
  KivonatSums stored() {
    return {.ertek = area_.get(amounts_[0]).as_number(),
            .ertek3 = area_.get(amounts_[3]).as_number(),
            .ertek1 = area_.get(amounts_[1]).as_number(),
            .ertek2 = area_.get(amounts_[2]).as_number()};
  }
  void store(std::uint32_t recno, const KivonatSums& s) {
    area_.go_to(recno);
    area_.put(amounts_[0], amount(s.ertek));
    area_.put(amounts_[1], amount(s.ertek1));
    area_.put(amounts_[2], amount(s.ertek2));
    area_.put(amounts_[3], amount(s.ertek3));
  }

 private:
  static rt::dbf::WorkArea& create(framework::OwnerScope& tables) {
    const std::string name = framework::UNIQUE("MN", ".DBF");
    framework::FILE_LETRE({"SZLA", "ERTEK", "ERTEK1", "ERTEK2", "ERTEK3"}, name);
    rt::dbf::WorkArea& area = tables.open(name, framework::data_state().PATH1, "SZAMLAK", true, false);
    rt::dbf::AreaIndex& index = framework::area_index(area);
    index.index().create_tag("szla", "SZLA");
    index.set_order("szla");
    return area;
  }

  rt::dbf::WorkArea& area_;
  int szla_, width_;
  std::vector<int> amounts_;
  std::vector<KivonatSums> sums_;  // by record number - 1
  entry_ids::Entries rows_;        // the SZLA of every row, each once
  std::vector<std::uint32_t> recnos_;  // by number in rows_: the first row that holds it
};

//! The opening, period and closing sums of a group of leaf accounts (the total rows).
struct GroupTotal {
  double opening_debit = 0, opening_credit = 0, period_debit = 0, period_credit = 0;

  void add(const KivonatSums& s) {
    const double net = s.ertek - s.ertek3;
    (net > 0 ? opening_debit : opening_credit) += std::fabs(net);
    period_debit += s.ertek1;
    period_credit += s.ertek2;
  }
  GroupTotal operator+(const GroupTotal& o) const {
    return {opening_debit + o.opening_debit, opening_credit + o.opening_credit, period_debit + o.period_debit,
            period_credit + o.period_credit};
  }
  //! A total row: the sides by the sums' signs, never by an account's nature.
  void write(const std::string& label) const {
    const double net = opening_debit - opening_credit;
    const double closing = net + period_debit - period_credit;
    TABLASOR(RowSpec{.types = std::string("CCCNNNNN"), .cell_info = "4"});
    ADATBEIR("A", Value(label));
    ADATBEIR("B", Value(services::KIV(57)));
    ADATBEIR("C", Value(std::string(net > 0 ? "T" : net < 0 ? "K" : " ")));
    ADATBEIR("D", amount(std::fabs(net)));
    ADATBEIR("E", amount(period_debit));
    ADATBEIR("F", amount(period_credit));
    ADATBEIR(closing >= 0 ? "G" : "H", amount(std::fabs(closing)));
  }
};

}  // namespace

void specfkiv_rows(const SpecAnswers& answers) {
  framework::OwnerScope tables("FKIVONAT.SPECFKIV_ROWS");
  rt::dbf::WorkArea& szamla = tables.open("szamla");
  framework::area_index(szamla).set_order("sz1");
  std::vector<std::string> chart;
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) chart.push_back(alltrim(szamla.get("KOD").as_text()));

  SpecTable szamlak(tables);
  std::vector<std::string> leaves;
  for (const std::string& code : chart)
    if (!code.empty() && !services::ALABONT(code)) {
      szamlak.append(code);
      leaves.push_back(code);
    }

  // One pass over each line table in its own order; the account's row is looked up once per run
  // of lines on the same account.
  const Period period{.from = answers.from, .to = answers.to, .basis = DateBasis::kPosting};
  MissingDates missing;  // never filled on the posting-date basis
  const KeptYearTests years;
  ScannedHeaders headers(tables.open("tetel"), period, answers.closing, years.tests());
  LineTable lines[] = {{tables, "tart", Side::kDebit}, {tables, "kov", Side::kCredit}};
  for (LineTable& t : lines) {
    framework::area_index(t.area).set_order(0u);
    std::string last_code;
    std::optional<std::uint32_t> row;
    for (t.area.go_top(); !t.area.eof(); t.area.skip()) {
      framework::TURELMET_TICK();
      const std::string_view code = t.code();
      if (last_code.empty() || code != last_code) {
        last_code.assign(code);
        row = szamlak.leaf(last_code);
      }
      if (!row) continue;
      const Classified* c = headers.find(t.stored_id());
      if (c == nullptr) continue;
      if (c->missing_performance_date) missing.add(t.id());
      add_classified(t.side, t.amount(), *c, szamlak.sums(*row));
    }
  }
  for (std::uint32_t r = 1; r <= leaves.size(); ++r) szamlak.store(r, szamlak.sums(r));

  // Subtotal rows for the prefixes up to the depth, each shorter than the code it sums.
  std::set<std::string> prefixes;
  for (const std::string& code : leaves) {
    if (is_subtotal(code)) continue;
    for (int n = 1; n <= answers.depth && n < static_cast<int>(code.size()); ++n)
      prefixes.insert(code.substr(0, static_cast<std::size_t>(n)));
  }
  for (const std::string& prefix : prefixes) {
    const std::string code = prefix + "X";
    if (szamlak.find(padr(code, kCodeWidth))) continue;
    szamlak.append(code);
  }
  for (const std::string& prefix : prefixes) {
    KivonatSums total;
    for (bool on = szamlak.index().seek(prefix); on && !szamlak.area().eof(); szamlak.area().skip()) {
      const std::string code = szamlak.code();
      if (!code.starts_with(prefix)) break;
      if (is_subtotal(code)) continue;
      const KivonatSums s = szamlak.stored();
      total.ertek += s.ertek;
      total.ertek1 += s.ertek1;
      total.ertek2 += s.ertek2;
      total.ertek3 += s.ertek3;
    }
    szamlak.store(*szamlak.find(padr(prefix + "X", kCodeWidth)), total);
  }

  services::lista_state().HEADER2 = period_header(period);
  GroupTotal low, high;  // classes 1 to 4, and 5 to 9
  std::optional<char> previous_class;
  rt::dbf::WorkArea& rows = szamlak.area();
  for (rows.go_top(); !rows.eof(); rows.skip()) {
    const KivonatSums s = szamlak.stored();
    if (s.ertek == 0 && s.ertek1 == 0 && s.ertek2 == 0 && s.ertek3 == 0) continue;
    const std::string code = szamlak.code();
    const bool subtotal = is_subtotal(code);
    const std::string prefix = without_x(code);
    std::string name = account_name(szamla, prefix);
    if (name.empty() && subtotal) name = "Összesen:"_852;
    const bool class_total = subtotal && prefix.size() == 1;
    const bool page_break = answers.class_page_break && previous_class && *previous_class != code[0];
    previous_class = code[0];

    if (class_total) TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    const double closing = natured(code, s.ertek + s.ertek1, s.ertek3 + s.ertek2);
    const BalanceCells cells = balance_cells(code, closing);
    TABLASOR(RowSpec{.types = "CCCNNN" + cells.types,
                     .row_info = page_break ? 1 : 0,
                     .cell_info = subtotal ? "555555555555555" : ""});
    write_opening_row(code, name, s.ertek, s.ertek3, s.ertek1, s.ertek2, cells);
    if (class_total) TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    if (!subtotal) (code[0] < '5' ? low : high).add(s);
  }
  TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
  low.write("1 - 4");
  high.write("5 - 9");
  (low + high).write("1 - 9");
  services::lista_state().LISTAVEGE.clear();
}

// ---- Dialogues ------------------------------------------------------------------------------------

namespace {

//! The memo of entries without performance date, from the ids the middle stage gave back.
void show_missing_dates(const std::string& ids) {
  MissingDates memo;
  for (std::size_t start = 0, end; (end = ids.find(',', start)) != std::string::npos; start = end + 1)
    memo.add(std::string_view(ids).substr(start, end - start));
  memo.show_memo();
}

}  // namespace

void FKIV() {
  framework::TraceFrame frame("FKIV");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Főkönyvi kivonat-I"_852);
  services::clear_list_lines();
  framework::OwnerScope tables("FKIVONAT.FKIV");
  create_chooser_table(tables);

  KivonatAnswers answers;
  if (!services::SZAMLAKIVALASZT(0, 2, true)) return;
  answers.accounts = chosen_accounts();
  if (!ask_period(answers.period.from, answers.period.to)) return;
  answers.period.basis = ask_date_basis(answers.accounts);
  answers.opening = ask_yes_no("Az időszak nyitó egyenlegével számoljon a lista ?"_852, 7,
                               "Az időszak nyitó egyenlegével számoljon a lista ?"_852, 56);
  answers.turnover_only = ask_yes_no("Csak a forgalommal rendelkező tételek ?"_852, 9,
                                     "Csak a forgalommal rendelkező főkönyvi számlaszámok?"_852, 55);
  answers.closing = services::ZAROKERDES(answers.period.to) == "I";
  services::LISTANYELVE();

  reports::ListRun list("FKIV", fkiv_report_id(answers.opening), reports::ListRun::Begin::kTablesOnly);
  std::string missing;
  {
    const framework::BusyNote busy;
    missing = fkiv_rows(answers);
  }
  show_missing_dates(missing);
  list.show();
}

void SPECFKIV() {
  framework::TraceFrame frame("SPECFKIV");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Főkönyvi kivonat-II"_852);
  services::clear_list_lines();
  services::LISTANYELVE();

  SpecAnswers answers;
  rt::term::Screen& s = rt::term::screen();
  {
    framework::OwnerScope tables("FKIVONAT.SPECFKIV");
    rt::dbf::WorkArea& razon = tables.open("razon");
    razon.go_top();
    Value depth = Value::number(std::clamp(static_cast<int>(razon.get("FOKPOZ").as_number()), 0, 9), 0);

    s.say(2, 2, "X. számlapoz.-ig összegfokozat képzés:"_852);
    s.say(3, 2, "Lapdobás számlaosztály 1. poz.:"_852);
    s.say(4, 2, "Időszak :"_852);
    std::vector<std::string> names;
    std::vector<framework::CodePair> pairs;
    int selected = 1, bottom = 0, right = 0;
    framework::LB_FELT("IN", names, pairs, "N", selected, 3, 34, bottom, right);
    std::vector<framework::ListBoxItem> items;
    for (const auto& [code, name] : pairs) items.emplace_back(name, code);
    Value page_break_row = Value::number(selected, 0);
    auto box = framework::_LISTBOX_(3, 34, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {},
                                    true, false);

    framework::Form form;
    form.field(2, 42, "", depth).picture("@R 9").valid([](rt::widgets::Get& g) {
      const double d = g.buffer_value().as_number();
      return d >= 0 && d < 10;
    });
    form.field(3, 34, "", page_break_row).listbox(box);
    framework::GENERAL_READ(form.gets());
    const bool escaped = rt::term::input().last_key() == rt::term::K_ESC;

    std::string page_break = "N";
    bool changed = false;
    framework::LB_KOD(static_cast<int>(page_break_row.as_number()), page_break, pairs, changed);
    answers.class_page_break = alltrim(page_break) == "I";
    answers.depth = std::clamp(static_cast<int>(depth.as_number()), 0, 9);
    // Esc only keeps the stored depth; the list goes on with the one on the screen.
    if (!escaped) {
      rt::dbf::workspace().select(razon.number());
      razon.go_top();
      framework::REC_LOCK();
      razon.put("FOKPOZ", Value::number(answers.depth, 0));
      razon.unlock();
    }
  }
  if (!ask_period(answers.from, answers.to)) return;
  answers.closing = services::ZAROKERDES(answers.to) == "I";

  reports::ListRun list("SPECFKIV", "FKIV", reports::ListRun::Begin::kTablesOnly);
  {
    const framework::BusyNote busy;
    specfkiv_rows(answers);
  }
  list.show();
}

}  // namespace ledger
