// posttool gen: made-up books in bulk (see gen.h for the rules). The entries follow the kinds
// of the company's journals: sales and purchase invoices with their VAT (some in euro),
// bank and cash settlements of the invoices' references, and general entries between any
// accounts that take postings. Amounts are kept in fillér (whole hundredths) while they are
// made, so the sums written to the chart are exactly the sums of the lines.
#include "gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "command.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "posting/konyvel_fej.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "shell/index.h"
#include "shell/mentolt.h"
#include "shell/mentolt_vissza.h"

namespace posttool {
namespace {

const char* const kGenUsage =
    "  posttool gen CO --entries N [--lines-per-entry 4] [--accounts A] [--partners P] [--seed S]\n"
    "  posttool gen CO --lines N [--accounts A] [--partners P] [--seed S]\n"
    "  (either with [--fx M]: M euro settlements of the euro invoices, rule 7)\n"
    "  posttool gen CO [--entries N | --lines N] --opening-invoices N [...]\n"
    "  (any of them with [--shares] and [--plant N], rules 8 and 9)\n"
    "  posttool gen CO --lines N --account-lines L [...]: one account carrying L of the lines (rule 10)\n"
    "  posttool gen CO --lines N --journal-entries J [...]: one journal carrying J of the entries (rule 11)\n";

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace fs = std::filesystem;

using Cents = std::int64_t;
Value money(Cents c) { return Value::number(static_cast<double>(c) / 100.0, 2); }
Cents to_cents(double v) { return std::llround(v * 100.0); }

// ---- Arguments ----------------------------------------------------------------------------------

struct Settings {
  fs::path company;
  long entries = -1;
  long total_lines = -1;  //!< --lines: this many lines in entries of 2 to 5, over two business years
  int lines = 4;
  int accounts = 0;
  long partners = 0;  //!< --partners: vsz grown to this many partners
  long opening = 0;   //!< --opening-invoices: this many open invoices of the opening analytics
  long fx = 0;        //!< --fx: this many euro settlements of the euro invoices (rule 7)
  bool shares = false;  //!< --shares: the class 5, 8 and 9 lines shared among projects (rule 8)
  long plant = -1;      //!< --plant: this many faults of each kind (rule 9); -1 without it
  long account_lines = 0;  //!< --account-lines: this many lines on one account of their own (rule 10)
  long journal_entries = 0;  //!< --journal-entries: this many entries in one journal of their own (rule 11)
  std::uint64_t seed = 1;
};

long whole_number(const std::string& name, const std::string& text, long low, long high) {
  try {
    std::size_t used = 0;
    const long v = std::stol(text, &used);
    if (used == text.size() && v >= low && v <= high) return v;
  } catch (const std::exception&) {
  }
  throw UsageError("--" + name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                   ": " + text);
}

Settings parse_settings(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("gen needs the company folder");
  Settings s;
  s.company = fs::absolute(args[0]);
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (args[i] == "--shares") {  // the one option without a value
      s.shares = true;
      --i;
      continue;
    }
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size()) throw UsageError("bad option " + args[i]);
    const std::string name = args[i].substr(2);
    const std::string& value = args[i + 1];
    if (name == "entries") s.entries = whole_number(name, value, 0, 999'999);
    else if (name == "lines") s.total_lines = whole_number(name, value, 2, 3'000'000);
    else if (name == "lines-per-entry") s.lines = static_cast<int>(whole_number(name, value, 2, 40));
    else if (name == "accounts") s.accounts = static_cast<int>(whole_number(name, value, 0, 100'000));
    else if (name == "partners") s.partners = whole_number(name, value, 0, 99'999);
    else if (name == "opening-invoices") s.opening = whole_number(name, value, 1, 999'999);
    else if (name == "fx") s.fx = whole_number(name, value, 0, 100'000);
    else if (name == "plant") s.plant = whole_number(name, value, 0, 10'000);
    else if (name == "account-lines") s.account_lines = whole_number(name, value, 1, 1'000'000);
    else if (name == "journal-entries") s.journal_entries = whole_number(name, value, 1, 999'999);
    else if (name == "seed") s.seed = static_cast<std::uint64_t>(whole_number(name, value, 0, 2'000'000'000));
    else throw UsageError("gen takes no --" + name);
  }
  // Opening invoices alone make no entries.
  if (s.entries < 0 && s.total_lines < 0 && s.opening > 0) s.entries = 0;
  if ((s.entries < 0) == (s.total_lines < 0)) throw UsageError("gen needs --entries N or --lines N");
  if (s.total_lines >= 0 && std::find(args.begin(), args.end(), "--lines-per-entry") != args.end())
    throw UsageError("--lines makes entries of 2 to 5 lines: no --lines-per-entry with it");
  if (s.plant >= 0 && s.fx > 0) throw UsageError("--plant makes no euro settlements: no --fx with it");
  if (s.account_lines > 0 && s.total_lines < 0) throw UsageError("--account-lines goes with --lines");
  if (s.journal_entries > 0) {
    if (s.total_lines < 0) throw UsageError("--journal-entries goes with --lines");
    // Both put entries of their own into the first general journal, which would then carry more.
    if (s.account_lines > 0 || s.plant >= 0) throw UsageError("--journal-entries takes no --account-lines or --plant");
    if (2 * s.journal_entries > s.total_lines)
      throw UsageError("--journal-entries takes at most one entry for two of the lines: " +
                       std::to_string(s.total_lines / 2) + " with --lines " + std::to_string(s.total_lines));
  }
  if (!fs::is_directory(s.company)) throw UsageError("no company folder " + args[0]);
  return s;
}

// ---- The company as found ---------------------------------------------------------------------

std::string text(WorkArea& a, std::string_view field) { return alltrim(a.get(field).as_text()); }

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

struct Account {
  std::string kod;
  char tipus = ' ';
  bool usable = true;  //!< may take generated lines: forint, not FIFO-valued, no closing role
  std::string dnem;    //!< the account's currency, "" for forints
  int ertmod = 0;      //!< its valuation mode
};

//! An account the run adds to the chart.
struct AddedAccount {
  std::string kod, nev;
  std::string dnem;  //!< "" for forints
  int ertmod = 0;
  std::string tipus;
};

//! The chart, the roles its accounts play in the entries made, and the accounts to add.
class Chart {
 public:
  void add_existing(WorkArea& szamla) {
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      if (szamla.deleted()) continue;
      Account a;
      a.kod = text(szamla, "KOD");
      if (a.kod.empty()) continue;
      const std::string tipus = text(szamla, "TIPUS");
      a.tipus = tipus.empty() ? ' ' : tipus[0];
      const std::string dnem = text(szamla, "DNEM");
      a.usable = (dnem.empty() || dnem == "HUF") && szamla.get("ERTMOD").as_number() != 1 &&
                 text(szamla, "EREDETI").empty();
      a.dnem = dnem == "HUF" ? std::string() : dnem;
      a.ertmod = static_cast<int>(szamla.get("ERTMOD").as_number());
      marks_.insert(text(szamla, "EREDETI"));
      accounts_.push_back(a);
    }
    sort();
  }

  //! Adds the opening balance, closing balance and result accounts the chart lacks, marked as
  //! the year end finds them; they never take generated lines.
  void add_year_end_accounts() {
    const std::pair<const char*, std::string> wanted[] = {{"491", "Nyitómérleg számla"_852},
                                                          {"492", "Zárómérleg számla"_852},
                                                          {"493", "Adózott eredmény elszámolási számla"_852}};
    for (const auto& [mark, name] : wanted) {
      if (marks_.count(mark) || exists(mark)) continue;
      added_.push_back({mark, name});
      marked_.insert(mark);
      accounts_.push_back({mark, ' ', false});
    }
    sort();
  }

  //! Adds accounts that take postings, spread over the classes 1 to 9 (costs and revenues
  //! first), each group under a header of its own, until the chart has `wanted` of them.
  void grow_to(int wanted) {
    static constexpr std::string_view kClasses = "591234678";
    int missing = wanted - static_cast<int>(leaves().size());
    for (int round = 0; missing > 0; ++round) {
      const char cls = kClasses[static_cast<std::size_t>(round) % kClasses.size()];
      const std::string group = free_group(cls);
      if (group.empty()) {
        if (round > 4 * static_cast<int>(kClasses.size())) throw Refused("the chart has no room for new accounts");
        continue;
      }
      added_.push_back({group, cls == '5' ? "Generált költségek"_852 : cls == '9' ? "Generált árbevételek"_852 : "Generált számlák"_852});
      accounts_.push_back({group, ' ', true});
      const int rounds_left = static_cast<int>(kClasses.size()) - round;
      const int here = std::min(missing, rounds_left > 1 ? (missing + rounds_left - 1) / rounds_left : missing);
      for (int n = 1; n <= here && n <= 9999; ++n) {
        const std::string kod = group + rt::core::padl(std::to_string(n), 4, '0');
        added_.push_back({kod, (cls == '5' ? "Generált költség "_852 : cls == '9' ? "Generált árbevétel "_852 : "Generált számla "_852) + kod});
        accounts_.push_back({kod, ' ', true});
        --missing;
      }
      sort();
    }
    sort();
  }

  //! The accounts that take postings: no other account's code extends theirs.
  std::vector<const Account*> leaves() const {
    std::vector<const Account*> out;
    for (std::size_t i = 0; i < accounts_.size(); ++i)
      if (i + 1 == accounts_.size() || !starts_with(accounts_[i + 1].kod, accounts_[i].kod)) out.push_back(&accounts_[i]);
    return out;
  }

  const std::vector<AddedAccount>& added() const { return added_; }

  //! The first leaf of currency `dnem` and valuation mode `ertmod` of kind `tipus`; when the
  //! chart has none, the first of `codes` that can be added as a leaf is added so (rule 7).
  std::string currency_account(const std::string& dnem, int ertmod, char tipus, const std::vector<std::string>& codes,
                               const std::string& nev) {
    for (const Account* a : leaves())
      if (a->dnem == dnem && a->ertmod == ertmod && a->tipus == tipus) return a->kod;
    return add_leaf(codes, {"", nev, dnem, ertmod, std::string(1, tipus)});
  }
  //! The leaves of type `tipus` that may take generated lines, in code order.
  std::vector<std::string> typed(char tipus) const {
    std::vector<std::string> out;
    for (const Account* a : leaves())
      if (a->usable && a->tipus == tipus) out.push_back(a->kod);
    return out;
  }
  //! A forint leaf of type `tipus` added under the first of `codes` it can take (rule 9).
  std::string add_typed(char tipus, const std::vector<std::string>& codes, const std::string& nev) {
    return add_leaf(codes, {"", nev, "", 0, std::string(1, tipus)});
  }
  //! A forint leaf added under the first of `codes` the chart leaves free; like every account
  //! added by the run it takes no randomly drawn line.
  std::string new_forint_account(const std::vector<std::string>& codes, const std::string& nev) {
    return add_leaf(codes, {"", nev, "", 0, ""});
  }
  //! `kod` when the chart has it as a leaf, else added as a forint leaf named `nev`.
  std::string forint_account(const std::string& kod, const std::string& nev) {
    if (exists(kod) && leaf_code(kod)) return kod;
    return add_leaf({kod}, {"", nev, "", 0, ""});
  }

 private:
  void sort() {
    std::sort(accounts_.begin(), accounts_.end(), [](const Account& a, const Account& b) { return a.kod < b.kod; });
    accounts_.erase(std::unique(accounts_.begin(), accounts_.end(),
                                [](const Account& a, const Account& b) { return a.kod == b.kod; }),
                    accounts_.end());
  }
  bool exists(const std::string& kod) const {
    return std::binary_search(accounts_.begin(), accounts_.end(), Account{kod},
                              [](const Account& a, const Account& b) { return a.kod < b.kod; });
  }
  bool any_starts_with(const std::string& prefix) const {
    const auto it = std::lower_bound(accounts_.begin(), accounts_.end(), Account{prefix},
                                     [](const Account& a, const Account& b) { return a.kod < b.kod; });
    return it != accounts_.end() && starts_with(it->kod, prefix);
  }
  //! A group code of class `cls` no account uses, whose accounts would turn no account that
  //! takes postings into a header (its lines would then stand on a header); "" when none.
  std::string free_group(char cls) const {
    for (int length = 2; length <= 4; ++length) {
      const int count = length == 2 ? 10 : length == 3 ? 100 : 1000;
      for (int n = count - 1; n >= 0; --n) {
        const std::string group = std::string(1, cls) + rt::core::padl(std::to_string(n), length - 1, '0');
        if (any_starts_with(group)) continue;
        bool under_leaf = false;
        for (std::size_t cut = 1; cut < group.size() && !under_leaf; ++cut)
          under_leaf = exists(group.substr(0, cut)) && leaf_code(group.substr(0, cut));
        if (!under_leaf) return group;
      }
    }
    return {};
  }
  //! Adds `account` under the first of `codes` that no account uses and that would turn no
  //! leaf into a header.
  std::string add_leaf(const std::vector<std::string>& codes, AddedAccount account) {
    for (const std::string& kod : codes) {
      if (exists(kod) || any_starts_with(kod)) continue;
      bool under_leaf = false;
      for (std::size_t cut = 1; cut < kod.size() && !under_leaf; ++cut)
        under_leaf = exists(kod.substr(0, cut)) && leaf_code(kod.substr(0, cut));
      if (under_leaf) continue;
      account.kod = kod;
      added_.push_back(account);
      accounts_.push_back({kod, account.tipus.empty() ? ' ' : account.tipus[0], false, account.dnem, account.ertmod});
      sort();
      return kod;
    }
    throw Refused("the chart has no room for the account " + account.nev);
  }
  bool leaf_code(const std::string& kod) const {
    const auto it = std::upper_bound(accounts_.begin(), accounts_.end(), Account{kod},
                                     [](const Account& a, const Account& b) { return a.kod < b.kod; });
    return it == accounts_.end() || !starts_with(it->kod, kod);
  }


 public:
  //! The class-8 account that takes the cost accounts' balances at the closing: the first leaf
  //! of class 8; "" without one.
  std::string closing_target() const {
    for (const Account* a : leaves())
      if (a->kod[0] == '8') return a->kod;
    return {};
  }
  //! The mark of an added account ("491" to "493"), "" for the others.
  std::string mark_of(const std::string& kod) const { return marked_.count(kod) ? kod : std::string(); }

 private:
  std::vector<Account> accounts_;  // sorted by code
  std::vector<AddedAccount> added_;  // in the order made
  std::set<std::string> marks_;   // the marks the chart had
  std::set<std::string> marked_;  // the marked accounts added
};

//! The accounts each kind of line is drawn from; a role the chart lacks falls back to `general`.
struct Roles {
  std::vector<std::string> customers, suppliers, banks, cash, revenue, costs, general;
  std::string vat_in, vat_out;

  explicit Roles(const Chart& chart) {
    for (const Account* a : chart.leaves()) {
      if (!a->usable) continue;
      const std::string& k = a->kod;
      if (starts_with(k, "466")) {
        if (vat_in.empty()) vat_in = k;
        continue;
      }
      if (starts_with(k, "467")) {
        if (vat_out.empty()) vat_out = k;
        continue;
      }
      if (starts_with(k, "468")) continue;
      general.push_back(k);
      if (a->tipus == 'V' || (a->tipus == ' ' && starts_with(k, "31"))) customers.push_back(k);
      else if (a->tipus == 'S' || (a->tipus == ' ' && starts_with(k, "45"))) suppliers.push_back(k);
      else if (a->tipus == 'B') banks.push_back(k);
      else if (a->tipus == 'P') cash.push_back(k);
      else if (k[0] == '9') revenue.push_back(k);
      else if (k[0] == '5' || k[0] == '8') costs.push_back(k);
    }
    if (general.empty()) throw Refused("the chart has no forint account that takes postings");
    for (auto* pool : {&customers, &suppliers, &banks, &cash, &revenue, &costs})
      if (pool->empty()) *pool = general;
  }
};

//! The daily list of one kind of rate of one currency, by date.
struct RateList {
  std::vector<std::pair<std::string, double>> by_date;
  //! The rate of the latest day not after `date`; the earliest when all are later.
  double on(const std::string& date) const {
    const auto it = std::upper_bound(by_date.begin(), by_date.end(), std::pair{date, 1e300});
    return it == by_date.begin() ? it->second : std::prev(it)->second;
  }
};

//! What the entries are made from, besides the chart.
struct EntryMaterials {
  std::map<char, std::vector<std::string>> journals;  //!< by kind letter
  std::vector<std::string> partners;
  std::vector<std::string> projects;  //!< the project codes but "Y", upper case (rule 8)
  bool no_project = false;            //!< the project "Y" is there
  RateList booking, central;  //!< the euro's daily rates; booking empty: no euro entries
  double unit = 1;            //!< forint rate per `unit` euros
  bool central_rates = false;  //!< the company keeps central-bank forints of its invoices
  rt::core::DayNumber first_day = 0, last_day = 0;
  long next_id = 1;
  std::vector<std::string> years_to_open;  //!< first days of the business years to add to `evek`
};

//! The span the entries are dated in. One year: the business year last opened, up to today.
//! Two years (--lines): that year and the one before it, whole, both open; a year the company
//! does not have yet is opened for it (`years_to_open`), a closed one refuses the run.
void read_years(WorkArea& evek, bool two_years, EntryMaterials& c) {
  std::map<std::string, std::string> closing_of;  // by first day
  std::string opened, closed;
  for (evek.go_top(); !evek.eof(); evek.skip()) {
    if (evek.deleted() || text(evek, "NYITAS").empty()) continue;
    closing_of[text(evek, "NYITAS")] = text(evek, "ZARAS");
    if (text(evek, "NYITAS") > opened) opened = text(evek, "NYITAS"), closed = text(evek, "ZARAS");
  }
  const rt::core::DayNumber today = rt::core::today();
  c.first_day = opened.empty() ? rt::core::date_from_ymd(rt::core::year_of(today), 1, 1) : rt::core::stod(opened);
  if (!two_years) {
    c.last_day = !closed.empty() ? rt::core::stod(closed) : rt::core::add_months(c.first_day, 12) - 1;
    c.last_day = std::max(c.first_day, std::min(c.last_day, today));
    return;
  }
  c.last_day = rt::core::add_months(c.first_day, 12) - 1;
  c.first_day = rt::core::add_months(c.first_day, -12);
  for (const rt::core::DayNumber start : {c.first_day, rt::core::add_months(c.first_day, 12)}) {
    const auto it = closing_of.find(rt::core::dtos(start));
    if (it == closing_of.end()) c.years_to_open.push_back(rt::core::dtos(start));
    else if (!it->second.empty()) throw Refused("the business year from " + it->first + " is closed: --lines needs two open years");
  }
}

void read_company(rt::dbf::Workspace& ws, const fs::path& dir, WorkArea& razon, WorkArea& tetel, WorkArea* evek,
                  WorkArea* vsz_written, EntryMaterials& c) {
  const auto open_read = [&](const char* table) -> WorkArea& {
    // A table the run writes is held already (rule 1): read through that area.
    if (WorkArea* held = ws.find(rt::core::upper(std::string("GEN_") + table))) return *held;
    return ws.open(dir / (std::string(table) + ".dbf"), std::string("GEN_") + table, {rt::dbf::OpenMode::shared, true},
                   rt::dbf::IndexOptions{false});
  };
  WorkArea& naplo = open_read("naplo");
  for (naplo.go_top(); !naplo.eof(); naplo.skip()) {
    const std::string kod = rt::core::upper(text(naplo, "KOD"));
    if (!naplo.deleted() && !kod.empty()) c.journals[kod[0]].push_back(kod);
  }
  if (c.journals.empty()) throw Refused("the company has no journal");
  WorkArea& vsz = vsz_written != nullptr ? *vsz_written : open_read("vsz");
  for (vsz.go_top(); !vsz.eof(); vsz.skip())
    if (!vsz.deleted() && !text(vsz, "KOD").empty()) c.partners.push_back(text(vsz, "KOD"));
  WorkArea& temaszam = open_read("temaszam");
  for (temaszam.go_top(); !temaszam.eof(); temaszam.skip()) {
    const std::string kod = rt::core::upper(text(temaszam, "KOD"));
    if (temaszam.deleted() || kod.empty()) continue;
    if (kod == "Y") c.no_project = true;
    else c.projects.push_back(kod);
  }
  WorkArea& devtabla = open_read("devtabla");
  for (devtabla.go_top(); !devtabla.eof(); devtabla.skip())
    if (!devtabla.deleted() && text(devtabla, "KOD") == "EUR" && devtabla.get("EGYSEG").as_number() > 0)
      c.unit = devtabla.get("EGYSEG").as_number();
  WorkArea& arfolyam = open_read("arfolyam");
  for (arfolyam.go_top(); !arfolyam.eof(); arfolyam.skip()) {
    if (arfolyam.deleted() || !text(arfolyam, "TAZON").empty() || text(arfolyam, "DNEM") != "EUR") continue;
    const double arf = arfolyam.get("ARF").as_number();
    if (arf <= 0) continue;
    const std::string forma = text(arfolyam, "FORMA");
    (forma == "1" ? c.booking : forma == "2" ? c.central : c.booking).by_date.push_back({text(arfolyam, "DATUM"), arf});
  }
  std::sort(c.booking.by_date.begin(), c.booking.by_date.end());
  std::sort(c.central.by_date.begin(), c.central.by_date.end());
  if (c.central.by_date.empty()) c.central = c.booking;  // the company books at the central bank's rate

  // `evek` is given when the run may open business years, held exclusively like every table written.
  read_years(evek ? *evek : open_read("evek"), evek != nullptr, c);

  razon.go_top();
  if (razon.eof()) throw Refused("razon has no record: no id can be issued");
  c.central_rates = rt::core::upper(text(razon, "ARFALKALM")) == "I";
  const std::string counter = text(razon, "TAZON");
  long highest = counter.empty() ? 0 : std::atol(counter.c_str());
  // An id already stored above the counter is never given again.
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) highest = std::max(highest, std::atol(text(tetel, "TAZON").c_str()));
  c.next_id = highest + 1;
}

// ---- Entries ------------------------------------------------------------------------------------

struct Line {
  std::string account;
  Cents ft = 0, dev = 0, mnb = 0;
  bool vat = false;
};

struct Entry {
  std::string naplo, kelte, teljdat, afadat, fizhat, fizmod, szoveg, bizszam, hivszam, partner;
  std::string konyveles, notesz;  //!< the posting date when not the document date; the note
  std::string dnem = "HUF", afamod, afakulcs, afasor1, pforg;
  std::vector<Line> debit, credit;
};

//! With --plant (rule 9): each partner a customer or a supplier, posted on one account of its
//! kind, so that the check lists find in the books made only the faults planted.
struct PartnerBook {
  std::vector<std::string> customers, suppliers;  //!< partner codes
  std::string customer_account, supplier_account;
};

//! An invoice made, as its settlements need it.
struct MadeInvoice {
  std::string hivszam, partner, account;
};

//! Makes the entries one by one from the company's own journals, accounts and partners.
class Maker {
 public:
  Maker(const EntryMaterials& c, const Roles& roles, int lines, std::uint64_t seed, Cents ceiling,
        const PartnerBook* book = nullptr)
      : c_(c), roles_(roles), book_(book), lines_(lines), ceiling_(ceiling), random_(seed) {
    static const std::pair<char, int> kWeights[] = {{'E', 30}, {'S', 30}, {'B', 20}, {'P', 10}, {'V', 10}};
    for (const auto& [kind, list] : c.journals) {
      int weight = 2;
      for (const auto& [k, w] : kWeights)
        if (k == kind) weight = w;
      for (const std::string& j : list) journals_.push_back({j, weight});
    }
  }

  //! Entry `index` of `count`, dated by its place in the span; of `lines` lines when given.
  Entry make(long index, long count, std::optional<int> lines = std::nullopt) {
    if (lines) lines_ = *lines;
    return make_in(pick_journal(), index, count);
  }

  //! No entry drawn afterwards falls in `naplo`, which gets only the entries given it (rule 11).
  void keep_out(const std::string& naplo) {
    std::erase_if(journals_, [&](const auto& j) { return j.first == naplo; });
  }
  //! Entry `index` of `count` of `lines` lines in `naplo`, of the kind the journal's letter says.
  Entry in_journal(const std::string& naplo, long index, long count, int lines) {
    lines_ = lines;
    return make_in(naplo, index, count);
  }

  //! Entry `index` of `count` of `lines` lines: a general entry of the company's first general
  //! journal whose first debit (or credit) line is on `account` (rule 10).
  Entry carrying(long index, long count, int lines, const std::string& account, bool debit) {
    lines_ = lines;
    Entry e = make_in(c_.journals.at('V').front(), index, count);
    (debit ? e.debit : e.credit).front().account = account;
    return e;
  }

 private:
  Entry make_in(const std::string& naplo, long index, long count) {
    Entry e;
    e.naplo = naplo;
    const char kind = e.naplo[0];
    const long span = c_.last_day - c_.first_day + 1;
    const rt::core::DayNumber day = c_.first_day + (count > 0 ? span * index / count : 0);
    e.kelte = rt::core::dtos(day);
    const std::string year = e.kelte.substr(0, 4);
    const std::string number = next_number(e.naplo);
    // With a partner book the invoice draws its partner from its own side (rule 9).
    if (!c_.partners.empty() && kind != 'V' && kind != 'P' && !book_) e.partner = pick(c_.partners);
    switch (kind) {
      case 'E':
      case 'S': invoice(e, kind, day, year, number); break;
      case 'B':
      case 'P': settlement(e, kind, year, number); break;
      default: general(e, year, number); break;
    }
    return e;
  }

 public:
  // ---- What --plant builds its faults from (rule 9) ----

  //! A sales ("E" journal) or purchase invoice in `naplo` on `day`, for `partner` posted on
  //! `account`, recorded for later settlements as every invoice made.
  Entry invoice_for(const std::string& naplo, rt::core::DayNumber day, const std::string& partner,
                    const std::string& account) {
    Entry e = started(naplo, day);
    e.partner = partner;
    invoice(e, naplo[0], day, e.kelte.substr(0, 4), e.bizszam, &account);
    return e;
  }
  //! A general entry in `naplo` on `day`.
  Entry general_for(const std::string& naplo, rt::core::DayNumber day) {
    Entry e = started(naplo, day);
    general(e, e.kelte.substr(0, 4), e.bizszam);
    return e;
  }
  //! The next document number of `naplo` used up without an entry: a gap in its invoices'
  //! numbers, as the journal's invoices are numbered.
  std::string skip_number(const std::string& naplo, rt::core::DayNumber day) {
    return naplo + "-" + rt::core::dtos(day).substr(0, 4) + "/" + next_number(naplo);
  }
  //! A forint payment of `total` in `naplo` ("B" bank, "P" cash) naming `hivszam`, for
  //! `partner`: money in against `account` (incoming) or out of it.
  Entry payment_for(const std::string& naplo, rt::core::DayNumber day, const std::string& hivszam,
                    const std::string& partner, const std::string& account, Cents total, bool incoming) {
    Entry e = started(naplo, day);
    e.bizszam = naplo + "-" + e.kelte.substr(0, 4) + "/" + e.bizszam;
    e.hivszam = hivszam;
    e.partner = partner;
    e.szoveg = incoming ? "Vevő befizetése"_852 : "Szállító kifizetése"_852;
    if (naplo[0] == 'P') e.fizmod = "K";
    const Line money{pick(naplo[0] == 'B' ? roles_.banks : roles_.cash), total};
    (incoming ? e.debit : e.credit).push_back(money);
    (incoming ? e.credit : e.debit).push_back({account, total});
    return e;
  }
  const std::vector<MadeInvoice>& sales() const { return sales_; }
  const std::vector<MadeInvoice>& purchases() const { return purchases_; }

 private:
  long uniform(long low, long high) { return std::uniform_int_distribution<long>(low, high)(random_); }
  bool chance(int percent) { return uniform(0, 99) < percent; }
  const std::string& pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(uniform(0, static_cast<long>(from.size()) - 1))];
  }
  //! An amount spread over several orders of magnitude, as real invoices are: `low` to `high`.
  Cents amount(double low, double high) {
    const double x = std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(random_));
    return std::min(to_cents(x), ceiling_);
  }
  //! `total` split into `parts` positive amounts, whole forints where `whole`.
  std::vector<Cents> split(Cents total, int parts, bool whole) {
    const Cents step = whole ? 100 : 1;
    std::vector<Cents> out;
    Cents left = total;
    for (int i = parts; i > 1; --i) {
      const Cents share = left / i * uniform(50, 150) / 100 / step * step;
      const Cents part = std::clamp(share, step, left - step * (i - 1));
      out.push_back(part);
      left -= part;
    }
    out.push_back(left);
    return out;
  }
  std::string next_number(const std::string& naplo) { return rt::core::padl(std::to_string(++numbers_[naplo]), 6, '0'); }
  //! An entry of `naplo` dated `day`, its document number the journal's next (in `bizszam`).
  Entry started(const std::string& naplo, rt::core::DayNumber day) {
    Entry e;
    e.naplo = naplo;
    e.kelte = rt::core::dtos(day);
    e.bizszam = next_number(naplo);
    return e;
  }
  std::string pick_journal() {
    int total = 0;
    for (const auto& j : journals_) total += j.second;
    long at = uniform(0, total - 1);
    for (const auto& j : journals_)
      if ((at -= j.second) < 0) return j.first;
    return journals_.back().first;
  }

  //! A sales ("E") or purchase ("S") invoice: the partner's account against the net lines and
  //! the VAT; one in eight in euro when the company has a euro rate.
  //! The partner's line goes on `account` when given (rule 9).
  void invoice(Entry& e, char kind, rt::core::DayNumber day, const std::string& year, const std::string& number,
               const std::string* account = nullptr) {
    const bool sale = kind == 'E';
    if (book_ && !account) {
      const std::vector<std::string>& side = sale ? book_->customers : book_->suppliers;
      if (!side.empty()) e.partner = pick(side);
      account = sale ? &book_->customer_account : &book_->supplier_account;
    }
    const bool euro = !c_.booking.by_date.empty() && chance(12);
    const bool with_vat = lines_ >= 3 && !(sale ? roles_.vat_out : roles_.vat_in).empty();
    const rt::core::DayNumber performed = std::max<rt::core::DayNumber>(c_.first_day, day - static_cast<rt::core::DayNumber>(uniform(0, 3)));
    e.teljdat = e.afadat = rt::core::dtos(performed);
    e.fizhat = rt::core::dtos(day + (chance(50) ? 8 : chance(50) ? 15 : 30));
    e.fizmod = "A";
    static const std::vector<std::string> kSales = {"Áruértékesítés"_852, "Szolgáltatás díja"_852,
                                                    "Szaktanácsadás"_852, "Anyageladás"_852};
    static const std::vector<std::string> kPurchases = {"Anyagbeszerzés"_852, "Irodaszer"_852, "Bérleti díj"_852,
                                                        "Szállítási költség"_852, "Telefon és internet"_852};
    e.szoveg = pick(sale ? kSales : kPurchases);
    e.bizszam = sale ? e.naplo + "-" + year + "/" + number : "SZ" + std::to_string(uniform(100000, 999999));
    // Two purchase invoices of one reference would settle each other's payments (rule 9).
    while (book_ && !sale && references_.count(e.bizszam)) e.bizszam = "SZ" + std::to_string(uniform(100000, 9999999));
    e.hivszam = rt::core::upper(e.bizszam);
    if (with_vat) {
      e.afamod = sale ? "EB" : "BB";
      e.afakulcs = "27";
      e.afasor1 = posting::afasor_alap(e.afamod, e.afakulcs).front();
      e.pforg = "N";
    }
    e.dnem = euro ? "EUR" : "HUF";
    const double rate = euro ? c_.booking.on(e.teljdat) / c_.unit : 1;
    const int nets = lines_ - 1 - (with_vat ? 1 : 0);
    // Currency amounts of the net and VAT lines; forints follow at the booking rate.
    const Cents net = euro ? amount(50, 40'000) : amount(2'000, 3'000'000) / 100 * 100;
    std::vector<Line> others;
    for (Cents part : split(net, nets, !euro))
      others.push_back({pick(sale ? roles_.revenue : roles_.costs), euro ? 0 : part, euro ? part : 0, 0, false});
    if (with_vat) {
      const Cents vat = euro ? std::llround(static_cast<double>(net) * 0.27) : std::llround(net * 0.27 / 100.0) * 100;
      others.push_back({sale ? roles_.vat_out : roles_.vat_in, euro ? 0 : vat, euro ? vat : 0, 0, true});
    }
    Line partner{account ? *account : pick(sale ? roles_.customers : roles_.suppliers)};
    for (Line& l : others) {
      if (euro) l.ft = std::llround(static_cast<double>(l.dev) * rate);
      partner.ft += l.ft;
      partner.dev += l.dev;
    }
    (sale ? e.debit : e.credit).push_back(partner);
    for (const Line& l : others) (sale ? e.credit : e.debit).push_back(l);
    if (euro && c_.central_rates) central_forints(e, c_.central.on(e.teljdat) / c_.unit);
    (sale ? sales_ : purchases_).push_back({e.hivszam, e.partner, partner.account});
    ++references_[e.hivszam];
    if (euro) euro_.push_back({e.hivszam, kind, partner.account, e.partner, partner.dev, day});
  }

 public:
  //! A euro invoice made, for the settlements of rule 7.
  struct EuroInvoice {
    std::string hivszam;
    char kind = 'E';
    std::string account, partner;
    Cents dev = 0;
    rt::core::DayNumber day = 0;
  };
  //! The euro invoices made whose reference no other invoice has, in the order made.
  std::vector<EuroInvoice> euro_invoices() const {
    std::vector<EuroInvoice> out;
    for (const EuroInvoice& i : euro_)
      if (references_.at(i.hivszam) == 1) out.push_back(i);
    return out;
  }
  long uniform_draw(long low, long high) { return uniform(low, high); }

 private:

  //! The central-bank forints of each line; both sides carry the same total, the rounding
  //! difference on the first line of the smaller side.
  static void central_forints(Entry& e, double rate) {
    Cents t = 0, k = 0;
    for (Line& l : e.debit) t += l.mnb = std::llround(static_cast<double>(l.dev) * rate);
    for (Line& l : e.credit) k += l.mnb = std::llround(static_cast<double>(l.dev) * rate);
    (t > k ? e.credit : e.debit).front().mnb += t > k ? t - k : k - t;
  }

  //! A bank ("B") or cash ("P") entry: money in from customers or out to suppliers, against the
  //! reference of an earlier invoice when there is one.
  void settlement(Entry& e, char kind, const std::string& year, const std::string& number) {
    const bool bank = kind == 'B';
    const bool incoming = chance(50);
    const auto& invoices = incoming ? sales_ : purchases_;
    const MadeInvoice* settled = nullptr;
    if (bank && !invoices.empty()) {
      settled = &invoices[static_cast<std::size_t>(uniform(
          std::max<long>(0, static_cast<long>(invoices.size()) - 200), static_cast<long>(invoices.size()) - 1))];
      e.hivszam = settled->hivszam;
      e.partner = settled->partner;
    } else if (book_) {
      e.partner.clear();  // no invoice: no partner either, so no account clash (rule 9)
    }
    if (!bank) e.fizmod = "K";
    static const std::vector<std::string> kIn = {"Vevő befizetése"_852, "Bevétel"_852, "Kiegyenlítés"_852};
    static const std::vector<std::string> kOut = {"Szállító kifizetése"_852, "Kiadás"_852, "Átutalás"_852};
    e.szoveg = pick(incoming ? kIn : kOut);
    e.bizszam = e.naplo + "-" + year + "/" + number;
    const Cents total = bank ? amount(1'000, 2'000'000) / 100 * 100 : amount(500, 200'000) / 100 * 100;
    Line money{pick(bank ? roles_.banks : roles_.cash), total};
    const auto& other = bank ? (incoming ? roles_.customers : roles_.suppliers) : (incoming ? roles_.revenue : roles_.costs);
    std::vector<Line> counter;
    // With a partner book the settlement posts on its invoice's own account (rule 9).
    for (Cents part : split(total, lines_ - 1, true))
      counter.push_back({book_ && settled ? settled->account : pick(other), part});
    (incoming ? e.debit : e.credit).push_back(money);
    for (const Line& l : counter) (incoming ? e.credit : e.debit).push_back(l);
  }

  //! A general entry: half the lines debit, half credit, any forint accounts.
  void general(Entry& e, const std::string& year, const std::string& number) {
    static const std::vector<std::string> kTexts = {"Átvezetés"_852, "Értékcsökkenés"_852, "Bérköltség"_852,
                                                    "Helyesbítés"_852, "Elhatárolás"_852};
    e.szoveg = pick(kTexts);
    e.bizszam = e.naplo + "-" + year + "/" + number;
    const Cents total = amount(1'000, 1'000'000) / 100 * 100;
    const int debits = lines_ / 2;
    for (Cents part : split(total, debits, true)) e.debit.push_back({pick(roles_.general), part});
    for (Cents part : split(total, lines_ - debits, true)) e.credit.push_back({pick(roles_.general), part});
  }

  const EntryMaterials& c_;
  const Roles& roles_;
  const PartnerBook* book_;  //!< --plant's partners and their accounts; null without it
  int lines_;
  const Cents ceiling_;  //!< the most an amount drawn may be, so that the sums keep their digits
  std::mt19937_64 random_;
  std::vector<std::pair<std::string, int>> journals_;  // code and weight
  std::map<std::string, long> numbers_;                // document numbers per journal
  std::vector<MadeInvoice> sales_, purchases_;
  std::map<std::string, int> references_;  // invoices per reference
  std::vector<EuroInvoice> euro_;
};

// ---- Opening invoices -----------------------------------------------------------------------------

//! One open invoice of the opening analytics with its two VAT lines, amounts in fillér.
struct OpeningInvoice {
  std::string id, v_sz, kelte, fizhat, hivszam, partner, account, dnem = "HUF", pforg = "N";
  double arf = 0;
  Cents kiegy = 0, dkiegy = 0, pf_afa = 0;
  struct VatLine {
    std::string afamod, afakulcs, afasor1;
    Cents netto = 0, afa = 0, dnetto = 0, dafa = 0;
  };
  std::vector<VatLine> lines;
};

//! Makes the opening invoices (rule 6): customers and suppliers in turn; of each kind one in
//! ten in euro (when the company has a euro rate), one in five under cash accounting, one in
//! three settled in part; every reference unique among the invoices and the entries.
class OpeningMaker {
 public:
  OpeningMaker(const EntryMaterials& c, const Roles& roles, std::uint64_t seed, std::set<std::string> taken)
      : c_(c), roles_(roles), random_(seed ^ 0x6e7969746fULL), taken_(std::move(taken)) {}

  OpeningInvoice make(long index, long id) {
    OpeningInvoice inv;
    const bool customer = index % 2 == 0;
    const long turn = index / 2;
    inv.id = rt::core::padl(std::to_string(id), 6, '0');
    inv.v_sz = customer ? "E" : "S";
    const rt::core::DayNumber day = c_.first_day - static_cast<rt::core::DayNumber>(uniform(1, 90));
    inv.kelte = rt::core::dtos(day);
    inv.fizhat = rt::core::dtos(day + 30);
    inv.hivszam = "NYITO-" + inv.id;
    for (int n = 1; taken_.count(inv.hivszam) != 0; ++n) inv.hivszam = "NYITO-" + inv.id + "-" + std::to_string(n);
    taken_.insert(inv.hivszam);
    if (!c_.partners.empty()) inv.partner = pick(c_.partners);
    inv.account = pick(customer ? roles_.customers : roles_.suppliers);
    const bool euro = !c_.booking.by_date.empty() && turn % 10 == 4;
    if (turn % 5 == 2) inv.pforg = "I";
    if (euro) {
      inv.dnem = "EUR";
      inv.arf = rt::core::round_half_away(c_.booking.on(inv.kelte) / c_.unit, 4);
    }
    const std::string category = customer ? "EB" : "BB";
    Cents gross = 0, dgross = 0, vat = 0;
    for (const auto& [rate, percent] : {std::pair{"27", 27}, std::pair{"05", 5}}) {
      OpeningInvoice::VatLine l{category, rate, posting::afasor_alap(category, rate).front()};
      if (euro) {
        l.dnetto = amount(20, 20'000);
        l.dafa = (l.dnetto * percent + 50) / 100;
        l.netto = std::llround(static_cast<double>(l.dnetto) * inv.arf);
        l.afa = std::llround(static_cast<double>(l.dafa) * inv.arf / 100.0) * 100;
      } else {
        l.netto = amount(1'000, 2'000'000) / 100 * 100;
        l.afa = (l.netto * percent / 100 + 50) / 100 * 100;
      }
      gross += l.netto + l.afa;
      dgross += l.dnetto + l.dafa;
      vat += l.afa;
      inv.lines.push_back(l);
    }
    if (turn % 3 == 0) {
      const long share = uniform(10, 90);
      if (euro) {
        inv.dkiegy = dgross * share / 100;
        inv.kiegy = std::llround(static_cast<double>(inv.dkiegy) * inv.arf / 100.0) * 100;
      } else {
        inv.kiegy = gross * share / 100 / 100 * 100;
      }
      // The VAT of what was settled: below the settled amount, as the form asks.
      if (inv.pforg == "I") inv.pf_afa = inv.kiegy * vat / gross / 100 * 100;
    }
    return inv;
  }

 private:
  long uniform(long low, long high) { return std::uniform_int_distribution<long>(low, high)(random_); }
  const std::string& pick(const std::vector<std::string>& from) {
    return from[static_cast<std::size_t>(uniform(0, static_cast<long>(from.size()) - 1))];
  }
  Cents amount(double low, double high) {
    return to_cents(std::exp(std::uniform_real_distribution<double>(std::log(low), std::log(high))(random_)));
  }

  const EntryMaterials& c_;
  const Roles& roles_;
  std::mt19937_64 random_;
  std::set<std::string> taken_;  //!< references in use, upper case
};

// ---- Writing ------------------------------------------------------------------------------------

//! Appends records whole by field name, with the positions looked up once.
class Appender {
 public:
  Appender(WorkArea& area, std::vector<std::string_view> fields) : area_(area) {
    for (std::string_view f : fields) {
      const int pos = area.field_pos(f);
      if (pos < 0) throw Refused("the table " + area.alias() + " has no field " + std::string(f));
      positions_.push_back(pos);
    }
  }
  void append(std::vector<Value> values) {
    row_.clear();
    for (std::size_t i = 0; i < values.size(); ++i) row_.emplace_back(positions_[i], std::move(values[i]));
    area_.append_record(row_);
  }

 private:
  WorkArea& area_;
  std::vector<int> positions_;
  std::vector<std::pair<int, Value>> row_;
};

//! Removes the index file of `table` in `dir`, whatever the case of its name: appends without
//! the index would leave it behind the table, and a later open builds a missing one afresh.
void drop_index(const fs::path& dir, const std::string& table) {
  for (const auto& f : fs::directory_iterator(dir))
    if (rt::core::lower(f.path().filename().string()) == table + ".cdx") fs::remove(f.path());
}

//! What the run needs of the program around it: the company as the data folder, held as a
//! workstation holds it (station.h rule 4), and the program's index catalogue, for the indexes
//! built at the end. No screen: nothing is asked.
class Surroundings {
 public:
  explicit Surroundings(const fs::path& dir) : data_scope_(data_) {
    shell::finish_restore_swap(dir);
    in_use_.emplace(dir.parent_path(), rt::core::upper(dir.filename().string()));
    data_.PATH1 = dir;
    data_.search_path = dir;
    framework::set_program_folder(dir.parent_path());
    rt::dbf::set_deleted_hidden(true);
    shell::ILISTA();
    shell::install_index_entry_points();
  }
  ~Surroundings() { framework::DBCLOSE(); }

 private:
  framework::DataState data_;
  framework::DataStateScope data_scope_;
  std::optional<shell::CompanyInUse> in_use_;
};

struct Result {
  long first = 0, last = 0;
  long lines = 0;
  int accounts_added = 0;
  long opening_first = 0, opening_last = 0;
  long fx = 0;  //!< euro settlements made
  std::string carrier;  //!< the account of --account-lines (rule 10)
  std::string journal;  //!< the journal of --journal-entries (rule 11)
  std::vector<std::pair<std::string, std::string>> planted;  //!< kind and id (rule 9)
};

//! The upper-cased references of `area`'s rows, and the highest id of `id_field` there.
std::set<std::string> references_of(WorkArea& area, std::string_view id_field, long& highest) {
  std::set<std::string> out;
  for (area.go_top(); !area.eof(); area.skip()) {
    if (area.deleted()) continue;
    out.insert(rt::core::upper(text(area, "HIVSZAM")));
    highest = std::max(highest, std::atol(text(area, id_field).c_str()));
  }
  return out;
}

// ---- Euro settlements (rule 7) ----------------------------------------------------------------

//! A settlement entry with its own rate rows: kind ("0" the day's rate, "1" a FIFO batch), rate
//! and batch amount.
struct FxEntry {
  Entry e;
  std::vector<std::tuple<std::string, double, Cents>> rates;
};

double round4(double v) { return std::round(v * 10'000.0) / 10'000.0; }

//! The euro settlements of the euro invoices `maker` made: each invoice in turn paid in full or
//! in two parts, until `count` are made; receipts into the mode-4 account in the first bank
//! journal, payments out of the FIFO account in the last, which first buys the euros it lacks.
std::vector<FxEntry> fx_entries(const EntryMaterials& c, Chart& chart, const Roles& roles, Maker& maker, long count) {
  std::vector<FxEntry> out;
  static const std::vector<std::string> kNoJournals;
  const std::vector<std::string>& banks = c.journals.count('B') ? c.journals.at('B') : kNoJournals;
  if (banks.size() < 2) throw Refused("--fx needs two bank journals, one for each euro account");
  const std::string receipts_journal = banks.front(), fifo_journal = banks.back();
  const std::string receipts = chart.currency_account("EUR", 4, 'B', {"3861", "3862", "3869", "3871", "3879"},
                                                      "Euró bank napi árfolyamon"_852);
  const std::string fifo = chart.currency_account("EUR", 1, 'B', {"3851", "3859", "3881", "3889"}, "Euró bank FIFO"_852);
  struct Batch {
    Cents left;
    double rate;
  };
  std::deque<Batch> held;  // the FIFO account's inflows not yet used, oldest first
  Cents held_total = 0;
  long number = 0;
  const auto day_rate = [&](rt::core::DayNumber day) {
    return round4(c.booking.on(rt::core::dtos(day)) * (1 + static_cast<double>(maker.uniform_draw(-200, 200)) / 10'000.0));
  };
  const auto forints = [&](Cents dev, double rate) { return std::llround(static_cast<double>(dev) * rate / c.unit); };
  const auto header = [&](const std::string& naplo, rt::core::DayNumber day, std::string szoveg) {
    Entry e;
    e.naplo = naplo;
    e.kelte = rt::core::dtos(day);
    e.szoveg = std::move(szoveg);
    e.bizszam = naplo + "-" + e.kelte.substr(0, 4) + "/FX" + rt::core::padl(std::to_string(++number), 6, '0');
    e.dnem = "EUR";
    return e;
  };
  for (const Maker::EuroInvoice& invoice : maker.euro_invoices()) {
    std::vector<Cents> parts = {invoice.dev};
    if (invoice.dev >= 200 && maker.uniform_draw(0, 1) == 1) {
      const Cents first = std::clamp<Cents>(invoice.dev * maker.uniform_draw(30, 70) / 100, 100, invoice.dev - 100);
      parts = {first, invoice.dev - first};
    }
    rt::core::DayNumber day = invoice.day;
    for (const Cents dev : parts) {
      if (static_cast<long>(out.size()) >= count) return out;
      day = std::min(c.last_day, day + static_cast<rt::core::DayNumber>(maker.uniform_draw(1, 20)));
      const double rate = day_rate(day);
      if (invoice.kind == 'E') {
        FxEntry f{header(receipts_journal, day, "Vevő befizetése"_852), {{"0", rate, 0}}};
        f.e.hivszam = invoice.hivszam;
        f.e.partner = invoice.partner;
        f.e.debit.push_back({receipts, forints(dev, rate), dev});
        f.e.credit.push_back({invoice.account, forints(dev, rate), dev});
        out.push_back(std::move(f));
        continue;
      }
      if (held_total < dev) {
        // The euros the payment lacks, and some more, bought from a forint account that day.
        const Cents bought = dev - held_total + maker.uniform_draw(0, 500'000);
        FxEntry f{header(fifo_journal, day, "Deviza vásárlás"_852), {{"0", rate, 0}}};
        f.e.debit.push_back({fifo, forints(bought, rate), bought});
        f.e.credit.push_back({roles.banks.front(), forints(bought, rate), bought});
        out.push_back(std::move(f));
        held.push_back({bought, rate});
        held_total += bought;
        if (static_cast<long>(out.size()) >= count) return out;
      }
      FxEntry f{header(fifo_journal, day, "Szállító kifizetése"_852), {}};
      f.e.hivszam = invoice.hivszam;
      f.e.partner = invoice.partner;
      Cents ft = 0;
      for (Cents want = dev; want > 0;) {
        Batch& b = held.front();
        const Cents take = std::min(want, b.left);
        f.rates.emplace_back("1", b.rate, take);
        ft += forints(take, b.rate);
        b.left -= take;
        want -= take;
        held_total -= take;
        if (b.left == 0) held.pop_front();
      }
      f.e.debit.push_back({invoice.account, ft, dev});
      f.e.credit.push_back({fifo, ft, dev});
      out.push_back(std::move(f));
    }
  }
  return out;
}

//! Appends `count` opening invoices with their lines after every invoice stored (rule 6); the
//! first and last id given.
std::pair<long, long> write_opening_invoices(WorkArea& anal_fej, WorkArea& anal_tet, WorkArea& razon, WorkArea& tetel,
                                             const EntryMaterials& company, const Roles& roles, long count,
                                             std::uint64_t seed) {
  razon.go_top();
  long highest = std::atol(text(razon, "NY_FEJAZON").c_str());
  std::set<std::string> taken = references_of(anal_fej, "NY_FEJAZON", highest);
  long ignored = 0;
  taken.merge(references_of(tetel, "TAZON", ignored));
  if (highest + count > 999'999) throw Refused("the opening invoices' id counter has no room for " + std::to_string(count) + " more");
  OpeningMaker maker(company, roles, seed, std::move(taken));
  Appender fej(anal_fej, {"NY_FEJAZON", "V_SZ", "BIZSZAM", "SZOVEG", "KELTE", "KONYVELES", "TELJDAT", "FIZHAT", "FIZMOD",
                          "HIVSZAM", "KOD", "SZAMLA", "DNEM", "ARF", "KIEGY", "DKIEGY", "ARFKULONB", "PFORG", "PF_AFA"});
  Appender tet(anal_tet, {"NY_FEJAZON", "NY_TETAZON", "AFAMOD", "AFAKULCS", "T_AFAKULCS", "AFASOR1", "AFASOR2", "AFASOR3",
                          "NETTO", "AFA", "DNETTO", "DAFA"});
  for (long i = 0; i < count; ++i) {
    const OpeningInvoice inv = maker.make(i, highest + 1 + i);
    fej.append({Value(inv.id), Value(inv.v_sz), Value(inv.hivszam), Value(inv.v_sz == "E" ? "Nyitó vevő számla"_852 : "Nyitó szállító számla"_852),
                Value(inv.kelte), Value(inv.kelte), Value(inv.kelte), Value(inv.fizhat), Value(std::string("A")),
                Value(inv.hivszam), Value(inv.partner), Value(inv.account), Value(inv.dnem), Value::number(inv.arf, 4),
                money(inv.kiegy), money(inv.dkiegy), money(0), Value(inv.pforg), Value::number(static_cast<double>(inv.pf_afa) / 100.0, 0)});
    int n = 0;
    for (const OpeningInvoice::VatLine& l : inv.lines)
      tet.append({Value(inv.id), Value(rt::core::padl(std::to_string(++n), 3, '0')), Value(l.afamod), Value(l.afakulcs),
                  Value(std::string()), Value(l.afasor1), Value(std::string()), Value(std::string()), money(l.netto),
                  Value::number(static_cast<double>(l.afa) / 100.0, 0), money(l.dnetto), money(l.dafa)});
  }
  razon.go_top();
  razon.put("NY_FEJAZON", Value(rt::core::padl(std::to_string(highest + count), 6, '0')));
  razon.commit();
  return {highest + 1, highest + count};
}

//! The eight exchange-difference codes of `razon` (those it lacks named as the demo company
//! names them) and their templates in every sales and purchase journal that lacks them.
void fx_templates(const EntryMaterials& c, const Roles& roles, Chart& chart, WorkArea& razon, WorkArea& g_tart, WorkArea& g_kov) {
  const std::string gain = chart.forint_account("976", "Árfolyamnyereség"_852);
  const std::string loss = chart.forint_account("876", "Árfolyamveszteség"_852);
  const std::string customer = roles.customers.front(), supplier = roles.suppliers.front();
  struct Code {
    const char* field;
    const char* name;
    char kind;
    std::string debit, credit;
  };
  const std::vector<Code> codes = {{"VARFNY", "ANY", 'E', customer, gain}, {"VARFV", "AV", 'E', loss, customer},
                                   {"VARFNYJ", "ANJ", 'E', loss, customer}, {"VARFVJ", "AVJ", 'E', customer, gain},
                                   {"SZARFNY", "SNY", 'S', supplier, gain}, {"SZARFV", "SV", 'S', loss, supplier},
                                   {"SZARFNYJ", "SNJ", 'S', loss, supplier}, {"SZARFVJ", "SVJ", 'S', supplier, gain}};
  razon.go_top();
  std::set<std::string> templates;
  for (g_tart.go_top(); !g_tart.eof(); g_tart.skip())
    if (!g_tart.deleted()) templates.insert(rt::core::upper(text(g_tart, "KOD")));
  Appender debit(g_tart, {"KOD", "SZAMLA", "SZAZALEK"}), credit(g_kov, {"KOD", "SZAMLA", "SZAZALEK"});
  for (const Code& code : codes) {
    std::string name = rt::core::upper(text(razon, code.field));
    if (name.empty()) razon.put(code.field, Value(name = code.name));
    if (!c.journals.count(code.kind)) continue;
    for (const std::string& naplo : c.journals.at(code.kind)) {
      const std::string kod = naplo + name;
      if (templates.count(kod)) continue;
      debit.append({Value(kod), Value(code.debit), Value::number(100, 2)});
      credit.append({Value(kod), Value(code.credit), Value::number(100, 2)});
    }
  }
  razon.commit();
}

//! The number of lines of each entry of a --lines run: 2 to 5 each, `total` in all; drawn apart
//! from the entries themselves, so that their count is known before the first is dated.
std::vector<int> line_plan(long total, std::uint64_t seed) {
  std::mt19937_64 random(seed ^ 0x6c696e6573ULL);
  std::vector<int> plan;
  for (long left = total; left > 0;) {
    int n = left <= 5 ? static_cast<int>(left) : static_cast<int>(std::uniform_int_distribution<int>(2, 5)(random));
    if (left - n == 1) n += n < 5 ? 1 : -1;  // never a one-line entry at the end
    plan.push_back(n);
    left -= n;
  }
  return plan;
}

//! With --journal-entries (rule 11): the lines of the journal's own entries, 2 or 3 each, drawn
//! apart from the others'; within `total`, and leaving the other entries no lines or two at least.
std::vector<int> journal_plan(long entries, long total, std::uint64_t seed) {
  std::mt19937_64 random(seed ^ 0x6e61706c6fULL);
  std::vector<int> plan;
  long sum = 0;
  for (long i = 0; i < entries; ++i) sum += plan.emplace_back(std::uniform_int_distribution<int>(2, 3)(random));
  // More than the lines asked: threes made twos from the end (two an entry always fit).
  for (auto it = plan.rbegin(); sum > total && it != plan.rend(); ++it)
    if (*it == 3) *it = 2, --sum;
  if (total - sum == 1) {  // never a one-line entry among the others
    const auto three = std::find(plan.rbegin(), plan.rend(), 3);
    if (three != plan.rend()) *three = 2, --sum;
    else plan.back() = 3, ++sum;
  }
  return plan;
}

//! The lines of every entry of a --lines run, and which of them are the journal's own (rule 11):
//! those spread evenly among the others, as the carrier's lines of rule 10 are.
struct LinePlan {
  std::vector<int> lines;
  std::vector<bool> own;  //!< empty without --journal-entries
};
LinePlan plan_lines(long total, long journal_entries, std::uint64_t seed) {
  if (journal_entries == 0) return {line_plan(total, seed), {}};
  const std::vector<int> own = journal_plan(journal_entries, total, seed);
  long own_lines = 0;
  for (int n : own) own_lines += n;
  const std::vector<int> rest = line_plan(total - own_lines, seed);
  const long count = static_cast<long>(own.size() + rest.size());
  LinePlan plan;
  for (long i = 0, j = 0, k = 0; i < count; ++i) {
    const bool mine = (i + 1) * journal_entries / count > i * journal_entries / count;
    plan.own.push_back(mine);
    plan.lines.push_back(mine ? own[static_cast<std::size_t>(j++)] : rest[static_cast<std::size_t>(k++)]);
  }
  return plan;
}

// ---- Project shares (rule 8) and planted faults (rule 9) ----------------------------------------

//! Shares the class 5, 8 and 9 lines of each entry among projects: per account and side of an
//! entry (the cost-object window's unit) one in three wholly on "Y", the others split among 1
//! to 3 projects. Its own random numbers: the entries are those of a run without --shares.
class Sharer {
 public:
  Sharer(WorkArea& tema, std::vector<std::string> projects, std::uint64_t seed)
      : tema_(tema, {"TAZON", "SZAMLA", "T_K", "TEMASZAM", "ERTEK"}), projects_(std::move(projects)),
        random_(seed ^ 0x74656d61ULL) {}

  void share(const std::string& id, const Entry& e) {
    std::map<std::pair<std::string, char>, Cents> units;
    for (const Line& l : e.debit)
      if (cost_object(l.account)) units[{l.account, 'T'}] += l.ft;
    for (const Line& l : e.credit)
      if (cost_object(l.account)) units[{l.account, 'K'}] += l.ft;
    for (const auto& [unit, ft] : units) {
      if (ft <= 0) continue;
      const long parts = std::min<long>(draw(0, 2) == 0 || projects_.empty() ? 0 : draw(1, 3),
                                        static_cast<long>(projects_.size()));
      if (parts == 0) {
        write(id, unit, "Y", ft);
        continue;
      }
      std::vector<std::string> chosen = projects_;
      std::shuffle(chosen.begin(), chosen.end(), random_);
      Cents left = ft;
      for (long i = 0; i < parts; ++i) {
        const Cents part = i + 1 == parts ? left : left * draw(20, 80) / 100;
        if (part <= 0) continue;
        write(id, unit, chosen[static_cast<std::size_t>(i)], part);
        left -= part;
      }
    }
  }

 private:
  static bool cost_object(const std::string& kod) { return kod[0] == '5' || kod[0] == '8' || kod[0] == '9'; }
  long draw(long low, long high) { return std::uniform_int_distribution<long>(low, high)(random_); }
  void write(const std::string& id, const std::pair<std::string, char>& unit, const std::string& project, Cents ft) {
    tema_.append({Value(id), Value(unit.first), Value(std::string(1, unit.second)), Value(project), money(ft)});
  }

  Appender tema_;
  std::vector<std::string> projects_;
  std::mt19937_64 random_;
};

//! The faults rule 9 plants, `count` of each kind after the entries, each printed as its kind
//! and id: the entry the list shows, the partner code for "clash", the invoice number for
//! "spoiled". Each fault has entries of its own, so no two faults meet.
std::vector<std::pair<std::string, std::string>> plant_faults(
    long count, const EntryMaterials& c, const PartnerBook& book, const std::string& clash_account, Maker& maker,
    WorkArea& k_szla, const std::function<std::string(const Entry&)>& store) {
  // generate() made sure of the journals and partners before anything was written.
  const auto journal = [&c](char kind) { return c.journals.at(kind).front(); };
  const std::string sales = journal('E'), purchases = journal('S'), bank = journal('B'), cash = journal('P'),
                    general = journal('V');
  static const char* const kKinds[] = {"nopair", "partner", "account", "clash", "dupla", "spoiled", "cash"};
  const long slots = count * 7 + 1;
  const auto day_of = [&](long k, long kind) {
    return c.first_day + (c.last_day - c.first_day) * (k * 7 + kind + 1) / slots;
  };
  const auto gross = [](const Entry& invoice) {
    return (invoice.naplo[0] == 'E' ? invoice.debit : invoice.credit).front().ft;
  };
  Appender spoiled(k_szla, {"BIZSZAM", "KELTE", "TELJDAT", "PARTNER"});
  std::vector<std::pair<std::string, std::string>> out;
  for (long kind = 0; kind < 7; ++kind) {
    for (long k = 0; k < count; ++k) {
      const rt::core::DayNumber day = day_of(k, kind);
      const std::string& customer = book.customers[static_cast<std::size_t>(k) % (book.customers.size() - 1)];
      std::string id;
      switch (kind) {
        case 0:  // a bank entry whose reference names no invoice
          id = store(maker.payment_for(bank, day, "ISMERETLEN-" + std::to_string(k + 1), "", book.customer_account,
                                       100'000 * (k + 1), true));
          break;
        case 1: {  // paid by another customer than the invoice's
          const Entry invoice = maker.invoice_for(sales, day, customer, book.customer_account);
          store(invoice);
          id = store(maker.payment_for(bank, day, invoice.hivszam, book.customers.back(), book.customer_account,
                                       gross(invoice), true));
          break;
        }
        case 2: {  // paid onto a supplier account
          const Entry invoice = maker.invoice_for(sales, day, customer, book.customer_account);
          store(invoice);
          id = store(maker.payment_for(bank, day, invoice.hivszam, "", book.supplier_account, gross(invoice), true));
          break;
        }
        case 3:  // a customer posted on two customer accounts
          id = book.customers[book.customers.size() - 2 - static_cast<std::size_t>(k)];
          store(maker.invoice_for(sales, day, id, book.customer_account));
          store(maker.invoice_for(sales, day, id, clash_account));
          break;
        case 4: {  // entered twice: the copy posted a day apart, with a note
          Entry twice = maker.general_for(general, day);
          store(twice);
          twice.konyveles = rt::core::dtos(day < c.last_day ? day + 1 : day - 1);
          twice.notesz = "Másodszor rögzítve"_852;
          id = store(twice);
          break;
        }
        case 5:  // a number of the sales journal left out and recorded spoiled
          id = maker.skip_number(sales, day);
          spoiled.append({Value(id), Value(rt::core::dtos(day)), Value(rt::core::dtos(day)),
                          Value("Generált rontott számla"_852)});
          store(maker.invoice_for(sales, day, customer, book.customer_account));
          break;
        default: {  // a purchase invoice paid in cash: no fault, its book line stays its own
          const Entry invoice = maker.invoice_for(purchases, day, book.suppliers.front(), book.supplier_account);
          store(invoice);
          id = store(maker.payment_for(cash, day, invoice.hivszam, book.suppliers.front(), book.supplier_account,
                                       gross(invoice), false));
          break;
        }
      }
      out.push_back({kKinds[kind], id});
    }
  }
  return out;
}

Result generate(const Settings& s) {
  const fs::path& dir = s.company;
  const bool by_lines = s.total_lines >= 0;
  std::vector<const char*> written = {"razon", "tetel", "tart", "kov", "szamla"};
  if (by_lines) written.push_back("evek");
  if (s.fx > 0) written.insert(written.end(), {"arfolyam", "g_tart", "g_kov"});
  // --plant needs customers and suppliers enough for its faults (rule 9).
  const long partners = s.plant >= 0 ? std::max(s.partners, 2 * s.plant + 6) : s.partners;
  if (partners > 0) written.push_back("vsz");
  if (s.shares) written.insert(written.end(), {"tema", "temaszam"});
  if (s.plant > 0) written.push_back("k_szla");
  if (s.opening > 0) {
    written.push_back("anal_fej");
    written.push_back("anal_tet");
  }
  const LinePlan planned = by_lines ? plan_lines(s.total_lines, s.journal_entries, s.seed) : LinePlan();
  const std::vector<int>& plan = planned.lines;
  const long entries = by_lines ? static_cast<long>(plan.size()) : s.entries;
  if (s.account_lines > entries)
    throw UsageError("--account-lines takes at most one line an entry: " + std::to_string(entries) + " entries");
  Result r;
  {
    rt::dbf::Workspace ws;
    std::map<std::string, WorkArea*> w;
    // Every table written is held exclusively before anything changes (rule 1).
    for (const char* table : written)
      w[table] = &ws.open(dir / (std::string(table) + ".dbf"), std::string("GEN_") + table,
                          {rt::dbf::OpenMode::exclusive, false}, rt::dbf::IndexOptions{false});
    EntryMaterials company;
    read_company(ws, dir, *w["razon"], *w["tetel"], by_lines ? w["evek"] : nullptr,
                 partners > 0 ? w["vsz"] : nullptr, company);
    if (company.next_id + entries - 1 > 999'999)
      throw Refused("the id counter has no room for " + std::to_string(entries) + " more entries");
    Chart chart;
    chart.add_existing(*w["szamla"]);
    chart.grow_to(s.accounts);
    chart.add_year_end_accounts();
    // Rule 9: one customer and one supplier account for every partner, a second customer
    // account for the clash.
    PartnerBook book;
    std::string clash_account;
    if (s.plant >= 0) {
      // Refused before anything is written (rule 1).
      for (const char kind : {'E', 'S', 'B', 'P', 'V'})
        if (s.plant > 0 && !company.journals.count(kind))
          throw Refused(std::string("--plant needs a journal of kind ") + kind);
      const std::vector<std::string> customers = chart.typed('V'), suppliers = chart.typed('S');
      if (customers.empty() || suppliers.empty())
        throw Refused("--plant needs a customer (V) and a supplier (S) account in the chart");
      book.customer_account = customers.front();
      book.supplier_account = suppliers.front();
      clash_account = customers.size() > 1 ? customers[1]
                                           : chart.add_typed('V', {"319", "3199", "369", "3699", "3189"},
                                                             "Generált második vevő számla"_852);
    }
    // Rule 10: the account carrying the given lines, new, so that no other line is drawn on it.
    std::string carrier;
    if (s.account_lines > 0) {
      if (!company.journals.count('V')) throw Refused("--account-lines needs a general (V) journal");
      // "389" when free, else the first free three-digit code of the classes 3 and 4 from the top.
      std::vector<std::string> codes = {"389"};
      for (int kod = 499; kod >= 300; --kod) codes.push_back(std::to_string(kod));
      carrier = r.carrier = chart.new_forint_account(codes, "Generált átvezetési számla"_852);
    }
    // Rule 11: the first general journal keeps to its own entries; the others need a journal besides.
    if (s.journal_entries > 0) {
      if (!company.journals.count('V')) throw Refused("--journal-entries needs a general (V) journal");
      r.journal = company.journals.at('V').front();
      std::size_t journals = 0;
      for (const auto& [kind, list] : company.journals) journals += list.size();
      if (journals < 2 && planned.lines.size() > static_cast<std::size_t>(s.journal_entries))
        throw Refused("--journal-entries needs a journal besides " + r.journal + " for the other entries");
    }
    const Roles roles(chart);
    // An entry of a --lines run stays below 7e13 / entries fillér before its VAT (27% at most),
    // so even the sum of every debit line keeps within the 12 integer digits of ERTEK.
    const Cents ceiling = by_lines ? std::max<Cents>(100'000, 70'000'000'000'000 / std::max(1L, entries))
                                   : std::numeric_limits<Cents>::max();
    for (const char* table : written)
      if (shell::index_definition(table)) drop_index(dir, table);

    // Rule 5: the partners added, the invoices then spread over all of them.
    if (partners > static_cast<long>(company.partners.size())) {
      const std::set<std::string> taken(company.partners.begin(), company.partners.end());
      Appender vsz(*w["vsz"], {"KOD", "NEV", "ORSZAGKOD"});
      for (long n = 1; static_cast<long>(company.partners.size()) < partners; ++n) {
        const std::string kod = "G" + rt::core::padl(std::to_string(n), 5, '0');
        if (taken.count(kod) != 0) continue;
        vsz.append({Value(kod), Value("Generált partner "_852 + kod), Value(std::string("HU"))});
        company.partners.push_back(kod);
      }
    }
    if (s.plant >= 0)
      for (std::size_t i = 0; i < company.partners.size(); ++i)
        (i % 2 == 0 ? book.customers : book.suppliers).push_back(company.partners[i]);
    Maker maker(company, roles, s.lines, s.seed, ceiling, s.plant >= 0 ? &book : nullptr);
    if (!r.journal.empty()) maker.keep_out(r.journal);
    // Rule 8: the projects the lines are shared among, made up to three.
    std::optional<Sharer> sharer;
    if (s.shares) {
      Appender projects(*w["temaszam"], {"KOD", "NEV"});
      if (!company.no_project) projects.append({Value(std::string("Y")), Value("Nincs témaszám"_852)});
      const std::set<std::string> taken(company.projects.begin(), company.projects.end());
      for (int n = 1; company.projects.size() < 3; ++n) {
        const std::string kod = "GT0" + std::to_string(n);
        if (taken.count(kod)) continue;
        projects.append({Value(kod), Value("Generált témaszám "_852 + kod)});
        company.projects.push_back(kod);
      }
      sharer.emplace(*w["tema"], company.projects, s.seed);
    }

    Appender tetel(*w["tetel"], {"TAZON", "NAPLO", "KONYVTIPUS", "KELTE", "KONYVELES", "TELJDAT", "AFADAT", "FIZHAT",
                                 "FIZMOD", "SZOVEG", "BIZSZAM", "HIVSZAM", "KOD", "DNEM", "AFAMOD", "AFAKULCS",
                                 "AFASOR1", "PFORG"});
    const std::vector<std::string_view> line_fields = {"TAZON", "SZAMLA", "ERTEK", "DERTEK", "KEREKITES", "MNB_FT"};
    Appender tart(*w["tart"], line_fields), kov(*w["kov"], line_fields);
    std::map<std::string, std::pair<Cents, Cents>> turnovers;
    r.first = company.next_id;
    long next = company.next_id;
    const auto store = [&](const Entry& e) {
      const std::string id = rt::core::padl(std::to_string(next++), 6, '0');
      tetel.append({Value(id), Value(e.naplo), Value(std::string("S")), Value(e.kelte),
                    Value(e.konyveles.empty() ? e.kelte : e.konyveles),
                    Value(e.teljdat), Value(e.afadat), Value(e.fizhat), Value(e.fizmod), Value(e.szoveg),
                    Value(e.bizszam), Value(e.hivszam), Value(e.partner), Value(e.dnem), Value(e.afamod),
                    Value(e.afakulcs), Value(e.afasor1), Value(e.pforg)});
      if (!e.notesz.empty()) {
        w["tetel"]->put("NOTESZ", Value(e.notesz));
        w["tetel"]->commit();
      }
      if (sharer) sharer->share(id, e);
      for (const auto& [lines, debit] : {std::pair{&e.debit, true}, std::pair{&e.credit, false}}) {
        for (const Line& l : *lines) {
          (debit ? tart : kov)
              .append({Value(id), Value(l.account), money(l.ft), money(l.dev), Value::number(l.vat ? 0 : 2),
                       money(l.mnb)});
          (debit ? turnovers[l.account].first : turnovers[l.account].second) += l.ft;
          ++r.lines;
        }
      }
      return id;
    };
    std::optional<Appender> arfolyam;
    if (s.fx > 0) arfolyam.emplace(*w["arfolyam"], std::vector<std::string_view>{"TAZON", "FORMA", "TIPUS", "DNEM", "DATUM", "ARF", "OSSZEG"});
    long carried = 0;
    for (long i = 0; i < entries; ++i) {
      // Rule 10: the carrier's lines spread evenly over the entries, debit and credit in turn.
      const bool carries = (i + 1) * s.account_lines / entries > i * s.account_lines / entries;
      const bool own = !planned.own.empty() && planned.own[static_cast<std::size_t>(i)];
      const Entry e = carries ? maker.carrying(i, entries, plan[static_cast<std::size_t>(i)], carrier, carried++ % 2 == 0)
                      : own   ? maker.in_journal(r.journal, i, entries, plan[static_cast<std::size_t>(i)])
                      : by_lines ? maker.make(i, entries, plan[static_cast<std::size_t>(i)])
                                 : maker.make(i, entries);
      const std::string id = store(e);
      // Rule 7: a euro invoice to be settled carries its rate, as the program stores it.
      if (arfolyam && e.dnem == "EUR")
        arfolyam->append({Value(id), Value(std::string("1")), Value(std::string("0")), Value(std::string("EUR")),
                          Value(e.teljdat), Value::number(company.booking.on(e.teljdat), 4), money(0)});
    }
    if (s.fx > 0) {
      // Rule 7: the settlements after the entries, their rate rows with them.
      const std::vector<FxEntry> fx = fx_entries(company, chart, roles, maker, s.fx);
      if (company.next_id + entries + static_cast<long>(fx.size()) - 1 > 999'999)
        throw Refused("the id counter has no room for the settlements");
      for (const FxEntry& f : fx) {
        const std::string id = store(f.e);
        for (const auto& [tipus, rate, osszeg] : f.rates)
          arfolyam->append({Value(id), Value(std::string("1")), Value(tipus), Value(std::string("EUR")), Value(f.e.kelte),
                           Value::number(rate, 4), money(osszeg)});
      }
      fx_templates(company, roles, chart, *w["razon"], *w["g_tart"], *w["g_kov"]);
      r.fx = static_cast<long>(fx.size());
    }
    if (s.plant > 0)
      r.planted = plant_faults(s.plant, company, book, clash_account, maker, *w["k_szla"], store);
    r.last = next - 1;

    // The turnovers of the accounts found, then the accounts added with theirs (rule 2).
    // Every cost account but 59 gets the class-8 target its balance goes to at the closing.
    const std::string target = chart.closing_target();
    const auto target_of = [&target](const std::string& kod) {
      return kod[0] == '5' && !starts_with(kod, "59") ? target : std::string();
    };
    WorkArea& szamla = *w["szamla"];
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      if (szamla.deleted()) continue;
      const std::string kod = text(szamla, "KOD");
      if (!kod.empty() && !target_of(kod).empty() && text(szamla, "ZARAS_SZLA").empty())
        szamla.put("ZARAS_SZLA", Value(target_of(kod)));
      const auto it = turnovers.find(kod);
      if (it == turnovers.end()) continue;
      szamla.put("T_FT", money(to_cents(szamla.get("T_FT").as_number()) + it->second.first));
      szamla.put("K_FT", money(to_cents(szamla.get("K_FT").as_number()) + it->second.second));
      turnovers.erase(it);
    }
    Appender accounts(szamla, {"KOD", "NEV", "T_FT", "K_FT", "ZARAS_SZLA", "EREDETI", "TIPUS"});
    Appender currency_accounts(szamla, {"KOD", "NEV", "T_FT", "K_FT", "DNEM", "ERTMOD", "TIPUS"});
    for (const AddedAccount& a : chart.added()) {
      const auto& t = turnovers[a.kod];
      if (!a.dnem.empty())
        currency_accounts.append({Value(a.kod), Value(a.nev), money(t.first), money(t.second), Value(a.dnem),
                                  Value::number(a.ertmod, 0), Value(a.tipus)});
      else
        accounts.append({Value(a.kod), Value(a.nev), money(t.first), money(t.second), Value(target_of(a.kod)),
                         Value(chart.mark_of(a.kod)), Value(a.tipus)});
    }
    r.accounts_added = static_cast<int>(chart.added().size());
    if (by_lines) {
      // Only the first year gets its row: the second, without one, is open all the same and is
      // opened from the first one's closing.
      Appender years(*w["evek"], {"EV", "NYITAS", "ZARMOD"});
      for (const std::string& first : company.years_to_open)
        if (first == rt::core::dtos(company.first_day))
          years.append({Value(first.substr(0, 4)), Value(first), Value(std::string("1"))});
    }
    if (s.opening > 0)
      std::tie(r.opening_first, r.opening_last) = write_opening_invoices(
          *w["anal_fej"], *w["anal_tet"], *w["razon"], *w["tetel"], company, roles, s.opening, s.seed);
    if (r.last >= r.first) {
      WorkArea& razon = *w["razon"];
      razon.go_top();
      razon.put("TAZON", Value(rt::core::padl(std::to_string(r.last), 6, '0')));
      razon.commit();
    }
  }
  // The indexes, built afresh from the catalogue as the program's open builds a missing one.
  for (const char* table : written) {
    if (!shell::index_definition(table)) continue;
    framework::OwnerScope tables("POSTTOOL.GEN");
    tables.open(table, dir);
  }
  return r;
}

}  // namespace

int gen(const std::vector<std::string>& args) {
  try {
    const Settings s = parse_settings(args);
    Surroundings around(s.company);
    const Result r = generate(s);
    std::cout << "entries " << r.first << "-" << r.last << ", lines " << r.lines << ", accounts added "
              << r.accounts_added;
    if (s.opening > 0) std::cout << ", opening invoices " << r.opening_first << "-" << r.opening_last;
    if (s.fx > 0) std::cout << ", euro settlements " << r.fx;
    if (!r.carrier.empty()) std::cout << ", account " << r.carrier << " carrying " << s.account_lines << " lines";
    if (!r.journal.empty()) std::cout << ", journal " << r.journal << " carrying " << s.journal_entries << " entries";
    std::cout << '\n';
    for (const auto& [kind, id] : r.planted) std::cout << kind << ' ' << id << '\n';
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "posttool gen: " << e.what() << "\nusage:\n" << kGenUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "posttool gen: " << rt::core::cp852_to_utf8(e.what()) << '\n';
    return 1;
  }
}

}  // namespace posttool
