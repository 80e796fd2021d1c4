// The closing postings of a business year (zaras_zar.h): the closing menu, the method, the
// class-8 targets, the check before the run and the run itself.
#include "closing/zaras_zar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "closing/zaras.h"
#include "closing/zaras_mezo.h"
#include "currency/rendbera.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_ev.h"

namespace closing {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

using mezo::company;
using mezo::round2;
using mezo::text;

//! The year the closing menu works on: the year list's cursor row.
std::string& year_in_hand() {
  // A function-local static, so the value lasts between calls. ZAR stores the year here first, and
  // KONTROLL, ZARASPARAM, ZAR_SZLA and ZAR1 read it instead of taking a parameter.
  static std::string year;
  return year;
}

//! Stands `evek` on the row of `year`; false without one.
bool seek_year(WorkArea& evek, std::string_view year) {
  // A plain walk from the top, comparing trimmed texts. On success the cursor stays on the row
  // found, and callers read or lock that row directly afterwards; on failure it has run to the end
  // of the table.
  framework::area_index(evek).set_order("ev");
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!evek.deleted() && text(evek, "EV") == alltrim(year)) return true;
  return false;
}

//! The tag of the chart the method's targets are set on.
std::string_view target_tag(std::string_view method) { return method == "4" ? "sz6" : "sz5"; }

//! The leaf accounts among codes in code order: an account is subdivided when the next code
//! begins with it.
std::vector<bool> leaves(const std::vector<std::string>& codes) {
  // Looking one code ahead is enough, because in code order the first subaccount follows its
  // parent directly: of 51, 511, 512 only 51 is marked as subdivided. The longer-than test keeps
  // two equal codes from marking each other, and the last code stays a leaf. The codes must come
  // sorted.
  std::vector<bool> out(codes.size(), true);
  for (std::size_t i = 0; i + 1 < codes.size(); ++i)
    if (codes[i + 1].size() > codes[i].size() && codes[i + 1].starts_with(codes[i])) out[i] = false;
  return out;
}

}  // namespace

// ---- The method and the targets ------------------------------------------------------------------

bool is_closing_cost_account(std::string_view method, std::string_view code) {
  // Method "4" closes classes 6 and 7. Any other value, an empty one included, closes class 5
  // without group 59, so 511 qualifies and 591 does not.
  const std::string c = alltrim(code);
  if (c.empty()) return false;
  if (method == "4") return c[0] == '6' || c[0] == '7';
  return c[0] == '5' && !c.starts_with("59");
}

// Gives an empty string both for a year without a row and for a year whose ZARMOD is blank;
// KONTROLL and ZAR_SZLA treat either as "method not chosen yet".
std::string closing_method(std::string_view year) {
  framework::OwnerScope tables("ZARAS.ZARMOD");
  WorkArea& evek = tables.open("evek", company(), "ZZ_EVEK");
  return seek_year(evek, year) ? text(evek, "ZARMOD") : std::string();
}

// Without a row for the year nothing is written and the caller is not told.
void set_closing_method(std::string_view year, std::string_view method) {
  framework::OwnerScope tables("ZARAS.ZARMOD");
  WorkArea& evek = tables.open("evek", company(), "ZZ_EVEK");
  if (seek_year(evek, year)) masterdata::write_locked(evek, {{"ZARMOD", Value(std::string(method))}});
}

// Returns the message to show, or an empty string when the account may be a target. The tests run
// from cheap to costly: class 8 first, which also turns away a blank entry, then existence, then
// subdivision.
std::string target_refusal(std::string_view account) {
  const std::string code = alltrim(account);
  if (!code.starts_with("8")) return "8-as számlaosztályból kell számlaszámot választania."_852;
  framework::OwnerScope tables("ZARAS.ZARSZ");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_SZAMLA");
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.set_order("sz1");
  if (!index.seek(rt::core::padr(code, 10), true)) return "Nem létező számlaszám."_852;
  // In code order the next row shows whether the account is subdivided: after 81 comes 811, so 81
  // is refused, while 811 followed by 812 is accepted.
  szamla.skip();
  if (!szamla.eof() && text(szamla, "KOD").starts_with(code)) return "Alábontott számla nem választható"_852;
  return {};
}

// The field validator of ZAR_SZLA: false keeps the entry from being accepted, and the reason from
// target_refusal is shown first.
bool ZARSZ(std::string_view account) {
  const std::string refusal = target_refusal(account);
  if (refusal.empty()) return true;
  framework::W_UZENET(refusal);
  return false;
}

// Sets the target on the account itself and hands it down to accounts beneath it that have none.
// Giving 51 the target 811 also fills a blank 511, but a 512 already set to 812 keeps its own. An
// empty target clears the account's own row. The account must not be blank, since every code
// begins with an empty one.
void set_closing_target(std::string_view method, std::string_view account, std::string_view target) {
  framework::OwnerScope tables("ZARAS.ZARAS_SZLA");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_SZAMLA");
  framework::area_index(szamla).set_order(target_tag(method));
  const std::string code = alltrim(account);
  const Value value(std::string(alltrim(target)));
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    const std::string kod = text(szamla, "KOD");
    // The account's own row is overwritten whatever it held; only rows below it are protected by
    // the test for an empty target.
    if (kod == code || (kod.starts_with(code) && text(szamla, "ZARAS_SZLA").empty()))
      masterdata::write_locked(szamla, {{"ZARAS_SZLA", value}});
  }
}

// Builds one text line per problem found, so an empty result means the chart is ready for closing.
// It judges only cost accounts of the method that have turnover; an unused account may lack a
// target.
std::string kontroll_lines(std::string_view method) {
  framework::OwnerScope tables("ZARAS.KONTROLL");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  struct Row {
    std::string kod, target;
    // True when either side has turnover, even if the two cancel out: 100 debit against 100 credit
    // still counts as moved, though plan_closing would find no balance there.
    bool moved;
  };
  // The whole chart is read into memory first, because a target can stand anywhere in it and the
  // leaf test needs the neighbouring codes.
  std::vector<Row> chart;
  for (szamla.go_top(); !szamla.eof(); szamla.skip())
    if (!szamla.deleted())
      chart.push_back({text(szamla, "KOD"), text(szamla, "ZARAS_SZLA"),
                       szamla.get("T_FT").as_number() != 0 || szamla.get("K_FT").as_number() != 0});
  // Chart, codes and leaf flags run in parallel, so a position found in one is valid in the
  // others.
  std::vector<std::string> codes;
  for (const Row& r : chart) codes.push_back(r.kod);
  const std::vector<bool> leaf = leaves(codes);
  std::string out;
  for (const Row& r : chart) {
    if (!is_closing_cost_account(method, r.kod) || !r.moved) continue;
    // The first problem met settles the row: a missing target is reported under the account's own
    // code, the later two under the target's code. A bad target used by two accounts is therefore
    // listed twice.
    if (r.target.empty()) {
      out += r.kod + " - hiányzó 8-as számla hozzárendelés"_852 + "\r\n";
      continue;
    }
    const auto at = std::find(codes.begin(), codes.end(), r.target);
    if (at == codes.end()) out += r.target + " - nem létező számlaszám"_852 + "\r\n";
    else if (!leaf[static_cast<std::size_t>(at - codes.begin())]) out += r.target + " - alábontott a számla"_852 + "\r\n";
  }
  return out;
}

// True only when a method is chosen and kontroll_lines finds nothing. ZAR uses the answer as the
// gate before the run, and after the two setting screens calls it just for the message it shows.
bool KONTROLL() {
  const std::string method = closing_method(year_in_hand());
  if (method.empty()) {
    framework::W_UZENET("Kérem határozza meg az eredménykimutatás típusát és a költségelszámolás módját."_852);
    return false;
  }
  const std::string lines = kontroll_lines(method);
  if (lines.empty()) return true;
  std::string memo = "Költségnem / ráfordítás számlák egyeztetése záráshoz!"_852 + "\r\n" + lines;
  framework::MEMO(memo);
  return false;
}

// Shows the current method in words, then offers to change it. One stored digit holds both
// choices: "1" is the total cost kind, which has no variant, and "2" to "4" are the turnover cost
// kind with its three variants.
void ZARASPARAM() {
  framework::TraceFrame frame("ZARASPARAM");
  const std::string year = year_in_hand();
  const std::string method = closing_method(year);
  framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 10, .height = 10, .width = 60});
  auto& s = rt::term::screen();
  static const std::vector<std::string> kVariants = {"Kizárólag költségnem"_852, "Elsődleges költségnem"_852,
                                                      "Elsődleges költséghely, költségviselő"_852};
  // Both stay empty while no method is stored, so the screen shows the captions alone.
  std::string kind, variant;
  if (method == "1") {
    kind = "Összköltség eljárás"_852;
    variant = "-";
  } else if (method == "2" || method == "3" || method == "4") {
    kind = "Forgalmi költség eljárás"_852;
    // Turns the digit into a list position: "2" gives 0 and "4" gives 2. The write at the end of
    // the method is the inverse, where row 1 is stored as "2", so the order of kVariants must not
    // change.
    variant = kVariants[static_cast<std::size_t>(method[0] - '2')];
  }
  s.say(2, 2, "Eredménykimutatás típusa:"_852 + " " + kind);
  s.say(4, 2, "Költségelszámolás módja :"_852 + " " + variant);
  if (framework::W_KERDES(22, "Jelenegi beállításon módosít?"_852, "IN") != framework::MenuKey("I")) return;
  const int kind_row = framework::TBRTOMB({"Összeköltség eljárás"_852, "Forgalmi költség eljárás"_852}, {},
                                          framework::PickSpec{.title = "Eredménykimutatás típusa:"_852});
  if (kind_row == 1) {
    set_closing_method(year, "1");
  } else if (kind_row == 2) {
    const int variant_row = framework::TBRTOMB(kVariants, {}, framework::PickSpec{.title = "Költségelszámolás módja:"_852});
    // A pick outside the three rows writes nothing, so leaving the second list also drops the
    // choice made in the first one.
    if (variant_row >= 1 && variant_row <= 3) set_closing_method(year, std::to_string(variant_row + 1));
  }
}

// The browse where a class-8 target is given to each cost account. A method must be chosen first,
// because it decides both the titles and the index tag the chart is listed by.
void ZAR_SZLA() {
  framework::TraceFrame frame("ZAR_SZLA");
  const std::string method = closing_method(year_in_hand());
  if (method.empty()) {
    framework::W_UZENET("Kérem először határozza meg az eredménykimutatás és költségelszámolás formáját."_852);
    return;
  }
  const bool places = method == "4";
  framework::ScopedWindow window(framework::WindowSpec{
      .title = places ? "Költséghely számlák egyeztetése záráshoz"_852 : "Költségnem számlák egyeztetése záráshoz"_852});
  framework::OwnerScope tables("ZARAS.ZAR_SZLA");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_LISTA");

  masterdata::MasterScreenSpec setup;
  setup.area = &szamla;
  setup.columns = {{"Számlaszám"_852, [](WorkArea& a) { return a.get("KOD"); }, 10},
                   {"Megnevezés"_852, [](WorkArea& a) { return Value(rt::core::left(a.get("NEV").as_text(), 50)); }, 50},
                   {"Zárás számla"_852, [](WorkArea& a) { return a.get("ZARAS_SZLA"); }, 12}};
  // The same tag that set_closing_target walks, so the rows listed and the rows it can fill come
  // from one index order.
  setup.orders = {{std::string(target_tag(method)), 1}};
  setup.search = false;
  // The action holds szamla and method by reference. That works because both are locals of
  // ZAR_SZLA and run_master_screen is called before they go out of scope.
  setup.actions.push_back(
      {.text = "[Kiválaszt, rögzít(Enter)]"_852, .key = keys::K_ENTER, .needs_row = true,
       .run = [&szamla, &method, places](masterdata::MasterScreen& m) {
         const std::string kod = text(szamla, "KOD");
         // Class-8 accounts are the targets and cannot be given one themselves, so Enter on such a
         // row only explains which classes need it.
         if (kod.starts_with("8")) {
           framework::W_UZENET(places ? "6,7-es számlaosztályhoz kell 8-as számlaosztályt rendelnie!"_852
                                      : "5-ös számlaosztályhoz kell 8-as számlaosztályt rendelnie!"_852);
           return KeyOutcome::handled;
         }
         // Kept so that the cursor can be put back on the edited row before the list is redrawn.
         const std::uint32_t record = szamla.recno();
         rt::widgets::Browse& b = m.browse();
         // Padded to ten characters to fill the ten positions of the entry picture, also when no
         // target is set yet.
         Value target(rt::core::padr(szamla.get("ZARAS_SZLA").as_text(), 10));
         framework::Menu bar{{.text = "[Adjon meg egy számlát a 8-as számlaosztályból.Enter)]"_852, .key = keys::K_ENTER},
                             {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
         framework::MENUSOR(bar);
         framework::Form form;
         form.field(b.data_top() + b.row_pos(), std::as_const(b).left() + 62, "", target)
             .picture("@R! 9999999999")
             .valid([](rt::widgets::Get& g) { return ZARSZ(g.buffer_value().as_text()); });
         framework::GENERAL_READ(form.gets());
         // Read straight after the entry ends, while the last key is still the one that closed it.
         // After Esc the edited value is dropped and the stored target stays.
         const bool escaped = rt::term::input().last_key() == keys::K_ESC;
         if (!escaped) set_closing_target(method, kod, target.as_text());
         szamla.go_to(record);
         return m.refresh();
       }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

// ---- The run ---------------------------------------------------------------------------------

std::vector<ClosingAccount> closing_account_table(std::string_view first, std::string_view last) {
  // Works in three passes: the leaf accounts of the chart, then the ids of the postings dated
  // within the period, then the debit and credit lines of those postings. The sums come from the
  // lines themselves and not from T_FT and K_FT, which carry no period.
  framework::OwnerScope tables("ZARAS.ZAR1_GYUJT");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  // Every account is collected before the leaves are chosen, as a parent can only be recognised
  // next to its subaccounts.
  std::vector<ClosingAccount> all;
  std::vector<std::string> codes;
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    if (szamla.deleted() || text(szamla, "KOD").empty()) continue;
    all.push_back({text(szamla, "KOD"), 0, 0, text(szamla, "ZARAS_SZLA")});
    codes.push_back(all.back().kod);
  }
  const std::vector<bool> leaf = leaves(codes);
  std::vector<ClosingAccount> table;
  // Equal codes stand side by side and both pass the leaf test, so the comparison with the last
  // row keeps just the first of them, with its target. Codes in the table are thus unique, which
  // the position map below relies on.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (leaf[i] && (table.empty() || table.back().kod != all[i].kod)) table.push_back(all[i]);
  std::unordered_map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < table.size(); ++i) at.emplace(table[i].kod, i);

  // Each header's posting date is read once; a line counts when its posting is of the year.
  std::unordered_set<std::string> in_year;
  WorkArea& tetel = tables.open("tetel", company(), "ZZ_TETEL");
  framework::area_index(tetel).set_order("tazon");
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    if (tetel.deleted()) continue;
    // A comparison of texts with both ends included, so first and last must be written in the same
    // form as the field's text, one whose text order is also date order.
    const std::string konyveles = text(tetel, "KONYVELES");
    // The id is kept untrimmed here and looked up untrimmed for the lines, so both sides must go
    // on reading it in the same way.
    if (konyveles >= first && konyveles <= last) in_year.insert(tetel.get("TAZON").as_text());
  }
  std::vector<double> sums_t(table.size()), sums_k(table.size());
  for (const char* side : {"tart", "kov"}) {
    WorkArea& lines = tables.open(side, company(), std::string("ZZ_") + rt::core::upper(side));
    framework::area_index(lines).set_order("tazon");
    std::vector<double>& sums = side[0] == 't' ? sums_t : sums_k;
    for (lines.go_top(); !lines.eof(); lines.skip()) {
      framework::TURELMET_TICK();
      // A line carries no date of its own here; it counts through its header. Lines of a deleted
      // or out-of-period header drop out at this point.
      if (lines.deleted() || !in_year.count(lines.get("TAZON").as_text())) continue;
      // Lines on an account that is not in the table, such as a subdivided one, are passed over
      // without a message.
      const auto it = at.find(text(lines, "SZAMLA"));
      if (it != at.end()) sums[it->second] += lines.get("ERTEK").as_number();
    }
  }
  // Rounded once, after all lines are added, so that rounding differences do not pile up line by
  // line.
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i].tartozik = round2(sums_t[i]);
    table[i].kovetel = round2(sums_k[i]);
  }
  return table;
}

namespace {

//! The postings being planned over the account table, each added to the sums as it is made.
class Planner {
 public:
  // The index is built from table_ after the move, as the parameter is no longer usable by then.
  // It stores positions, so rows must not be added, removed or reordered through table().
  explicit Planner(std::vector<ClosingAccount> table) : table_(std::move(table)) {
    for (std::size_t i = 0; i < table_.size(); ++i) at_.emplace(table_[i].kod, i);
  }
  std::vector<ClosingAccount>& table() { return table_; }
  std::vector<ClosingPosting>& postings() { return postings_; }

  //! One step's two postings over the accounts `member` picks: those with a debit balance are
  //! closed by a credit line, the others by a debit line, each direction its own posting
  //! (the credit balances' first with `credit_first`); `counter` gives the account each
  //! balance goes to, one shared line per counter account in order of appearance.
  void step(int number, const std::string& szoveg, const std::string& notesz,
            const std::function<bool(const ClosingAccount&)>& member,
            const std::function<std::string(const ClosingAccount&)>& counter, bool credit_first = false) {
    // By default this yields true then false, so debit balances are posted first; with
    // credit_first it yields false then true.
    for (const bool positive : {!credit_first, credit_first}) {
      ClosingPosting p{number, szoveg, notesz, {}, {}};
      std::vector<ClosingLine> shared;
      for (const ClosingAccount& a : table_) {
        if (!member(a)) continue;
        // Rounding comes before the test for zero, so a tiny remainder of floating-point
        // subtraction does not produce a posting. Accounts closed in the first direction now
        // balance to zero, because add has already booked them, and are not picked again in the
        // second.
        const double balance = round2(a.tartozik - a.kovetel);
        if (balance == 0 || (balance > 0) != positive) continue;
        // Amounts are kept positive and the side of the posting carries the sign. With 511 at 100
        // debit and 512 at 50 debit, both going to 811, the credit side gets 511 with 100 and 512
        // with 50, and the debit side one line of 811 with 150.
        const double amount = std::fabs(balance);
        (positive ? p.kov : p.tart).push_back({a.kod, amount});
        const std::string to = counter(a);
        const auto it = std::find_if(shared.begin(), shared.end(), [&](const ClosingLine& l) { return l.szamla == to; });
        if (it == shared.end()) shared.push_back({to, amount});
        else it->ertek = round2(it->ertek + amount);
      }
      // No account had a balance in this direction, so no empty posting is made. A step can
      // therefore yield two, one or no postings.
      if (shared.empty()) continue;
      for (const ClosingLine& l : shared) (positive ? p.tart : p.kov).push_back(l);
      // Must come before the move, which empties p. It also has to happen now, because the next
      // direction and the next step read the changed sums.
      add(p);
      postings_.push_back(std::move(p));
    }
  }

 private:
  // Books a planned posting into the sums in memory; nothing is written to the tables. This is how
  // step 2 sees on a class-8 account what step 1 moved there. Lines on accounts outside the table
  // remain in the posting but change no sum.
  void add(const ClosingPosting& p) {
    for (const ClosingLine& l : p.tart)
      if (const auto it = at_.find(l.szamla); it != at_.end()) table_[it->second].tartozik = round2(table_[it->second].tartozik + l.ertek);
    for (const ClosingLine& l : p.kov)
      if (const auto it = at_.find(l.szamla); it != at_.end()) table_[it->second].kovetel = round2(table_[it->second].kovetel + l.ertek);
  }
  std::vector<ClosingAccount> table_;
  std::unordered_map<std::string, std::size_t> at_;
  std::vector<ClosingPosting> postings_;
};

bool of_class(const ClosingAccount& a, char digit) { return !a.kod.empty() && a.kod[0] == digit; }

}  // namespace

// Pure planning: the table is a copy and no file is touched. Take 511 with 300 debit and target
// 811, and 911 with 500 credit. Step 1 moves 300 to 811, step 2 moves it on to the debit of the
// result account, and step 3 puts 500 on its credit. The result account is left with 200 credit,
// which step 6 closes with the rest of class 4 if its code is in that class.
ClosingPlan plan_closing(std::vector<ClosingAccount> table, std::string_view method, const StandardAccounts& marks) {
  const std::string m(method);
  // Tested before the first step, because step 1 takes the target as it stands and would otherwise
  // plan a line with an empty account code.
  for (const ClosingAccount& a : table)
    if (is_closing_cost_account(m, a.kod) && round2(a.tartozik - a.kovetel) != 0 && a.target.empty())
      rt::dbf::fail(rt::core::ErrorCode::argument, "Missing closing target", "szamla", 0, a.kod);
  Planner planner(std::move(table));
  const bool places = m == "4";
  const std::string cost_text = places ? "Költséghely átvezetés"_852 : "Költségnem átvezetés"_852;
  planner.step(1, cost_text, cost_text + " a 8-as számlaosztályra."_852,
               [&](const ClosingAccount& a) { return is_closing_cost_account(m, a.kod); },
               [](const ClosingAccount& a) { return a.target; });
  const auto to_result = [&](const ClosingAccount&) { return marks.result; };
  // Works on class 8 as step 1 left it, so it carries both amounts booked there directly and those
  // just moved from the cost accounts.
  planner.step(2, "Ráfordítások átvezetése"_852, "", [](const ClosingAccount& a) { return of_class(a, '8'); }, to_result);
  planner.step(3, "Árbevétel átvezetése"_852, "", [](const ClosingAccount& a) { return of_class(a, '9'); }, to_result,
               true);
  // Step 6 works on the sums step 5 collected: step 5's own lines are left out of them.
  const std::vector<ClosingAccount> before_balance_sheet = planner.table();
  const auto to_closing = [&](const ClosingAccount&) { return marks.closing; };
  planner.step(5, "Záró mérleg"_852, "",
               [](const ClosingAccount& a) { return of_class(a, '1') || of_class(a, '2') || of_class(a, '3'); }, to_closing);
  // The postings are copied over, but their effect is not booked again: the second planner starts
  // from the snapshot, which already contains steps 1 to 3.
  const std::vector<ClosingPosting> so_far = planner.postings();
  Planner liabilities(before_balance_sheet);
  liabilities.postings() = so_far;
  // The closing account is left out as a member because it is the counter account here; with it
  // included, a balance on it would be posted against itself.
  liabilities.step(6, "Záró mérleg - 2"_852, "",
                   [&](const ClosingAccount& a) { return of_class(a, '4') && a.kod != marks.closing; }, to_closing,
                   true);
  ClosingPlan plan;
  plan.postings = std::move(liabilities.postings());
  // The table handed back shows the balances after step 3, before either balance sheet step.
  plan.table = before_balance_sheet;
  return plan;
}

// Returns the reason why the year cannot be closed, or an empty string when it can. The tests go
// in order: the year exists, it is not closed yet, its opening is marked in NYITAS.
std::string closing_refusal(std::string_view year) {
  framework::OwnerScope tables("ZARAS.ZAR1_ELL");
  WorkArea& evek = tables.open("evek", company(), "ZZ_EVEK");
  if (!seek_year(evek, year)) return "Nincs ilyen üzleti év: "_852 + alltrim(year);
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZZ_EV_AZON");
  // A year whose ZARAS is set is closed whether or not its closing had anything to post.
  if (!text(evek, "ZARAS").empty() ||
      !currency::listed_postings(ev_azon, year, static_cast<int>(YearPosting::closing)).empty())
    return "Az eredmény megállapítás már elkészült."_852;
  if (text(evek, "NYITAS").empty()) return "Az évre még nem készült nyitó mérleg, nem lehet zárni."_852;
  return {};
}

// Asks the list of year-end postings and not the NYITAS mark that closing_refusal tests. The mark
// can be set with no posting listed, in which case ZAR1 asks the user instead of refusing.
bool has_opening_postings(std::string_view year) {
  framework::OwnerScope tables("ZARAS.ZAR1_NYITO");
  WorkArea& ev_azon = tables.open("ev_azon", company(), "ZZ_EV_AZON");
  return !currency::listed_postings(ev_azon, year, static_cast<int>(YearPosting::opening)).empty();
}

// Finds the three accounts by their EREDETI mark, so their codes may differ from 491, 492 and 493.
// Returns a message for the first one missing, otherwise an empty string with all three codes
// filled in.
std::string missing_standard_account(StandardAccounts& marks) {
  framework::OwnerScope tables("ZARAS.ZAR1_JELOLT");
  WorkArea& szamla = tables.open("szamla", company(), "ZZ_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  // Cleared first, because a slot is only filled while it is empty; a code left over from the
  // caller would otherwise win over the chart.
  marks = {};
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    if (szamla.deleted()) continue;
    const std::string mark = text(szamla, "EREDETI");
    std::string* slot = mark == "491" ? &marks.opening : mark == "492" ? &marks.closing : mark == "493" ? &marks.result : nullptr;
    // When several accounts carry the same mark, the first in code order is taken.
    if (slot && slot->empty()) *slot = text(szamla, "KOD");
  }
  for (const auto& [mark, code] : {std::pair{"491", &marks.opening}, std::pair{"492", &marks.closing},
                                   std::pair{"493", &marks.result}})
    if (code->empty()) return "Hiányzik a(z) "_852 + mark + " jelölésű főkönyvi számla, a művelet nem indítható."_852;
  return {};
}

namespace {

//! The busy texts of a step while its postings are written.
std::string_view busy_text(int step, bool places) {
  // These are plain literals without the _852 suffix; run_closing converts them to the screen's
  // code page when it shows them. The plan has no step 4, and the default branch serves step 6.
  switch (step) {
    case 1:
      return places ? "6,7-es számlaosztályok egyenlegének átvezetése a 8-ra." : "5-ös számlaosztály egyenlegének átvezetése a 8-ra.    ";
    case 2: return "8-as számlaosztályok forgalmának gyűjtése.";
    case 3: return "9-es számlaosztályok forgalmának gyűjtése.";
    case 5: return "Forgalom átvezetése a 492-re.";
    default: return "4-es számlaosztály forgalmának kigyűjtése.";
  }
}

//! The 493 account's turnovers from all its lines, with the plan's lines of steps 1 to 3.
void result_totals(ClosingPlan& plan, const std::string& code) {
  // Must run before the plan is written: the lines of steps 1 to 3 are added from memory, and once
  // they were in the tables they would be counted twice. Unlike closing_account_table it takes the
  // account's lines of any date.
  framework::OwnerScope tables("ZARAS.ZAR1_493");
  for (const char* side : {"tart", "kov"}) {
    WorkArea& lines = tables.open(side, company(), std::string("ZZ493_") + rt::core::upper(side));
    rt::dbf::AreaIndex& index = framework::area_index(lines);
    index.set_order("szamla");
    double sum = 0;
    // The index keeps an account's lines together, so the walk starts at the first and stops at
    // the first line of another account. If the account has no line the loop is skipped and the
    // sum is 0.
    for (bool found = index.seek(rt::core::padr(code, 10), true); found && !lines.eof(); lines.skip()) {
      if (text(lines, "SZAMLA") != code) break;
      if (!lines.deleted()) sum += lines.get("ERTEK").as_number();
    }
    (side[0] == 't' ? plan.result_debit : plan.result_credit) = sum;
  }
  for (const ClosingPosting& p : plan.postings) {
    // Steps 5 and 6 are left out because the totals describe the result account before the balance
    // sheet is closed.
    if (p.step > 3) continue;
    for (const ClosingLine& l : p.tart) plan.result_debit += l.szamla == code ? l.ertek : 0;
    for (const ClosingLine& l : p.kov) plan.result_credit += l.szamla == code ? l.ertek : 0;
  }
  // run_closing compares the two totals with a plain inequality, so both must be rounded by then.
  plan.result_debit = round2(plan.result_debit);
  plan.result_credit = round2(plan.result_credit);
}

}  // namespace

// ---- Writing a year-end run ---------------------------------------------------------------

void check_widths(WorkArea& tart, WorkArea& kov, WorkArea& szamla, const std::vector<ClosingPosting>& postings) {
  // Collects the debit and credit growth of each account over all postings, as an account can
  // occur in several. Line amounts are positive, so a turnover that fits at the end of the run
  // fits at each point before it.
  std::map<std::string, std::pair<double, double>> growth;
  for (const ClosingPosting& p : postings) {
    for (const ClosingLine& l : p.tart) posting::check_number(tart, "tart", "ERTEK", l.ertek), growth[l.szamla].first += l.ertek;
    for (const ClosingLine& l : p.kov) posting::check_number(kov, "kov", "ERTEK", l.ertek), growth[l.szamla].second += l.ertek;
  }
  // The index order is not set here: szamla must already stand in code order, as
  // open_year_end_tables leaves it.
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  for (const auto& [account, g] : growth) {
    if (!index.seek(rt::core::padr(account, 10), true)) continue;
    posting::check_number(szamla, "szamla", "T_FT", szamla.get("T_FT").as_number() + g.first);
    posting::check_number(szamla, "szamla", "K_FT", szamla.get("K_FT").as_number() + g.second);
  }
}

// One write per record with its keys: a kill never leaves the blank row that a blank-then-fill
// append would.
void append_whole(WorkArea& area, const std::vector<std::pair<std::string_view, Value>>& values) {
  // Names are turned into field positions so that the whole record can be handed over in one call.
  std::vector<std::pair<int, Value>> record;
  for (const auto& [name, value] : values) record.emplace_back(area.field_pos(name), value);
  area.append_record(record);
  area.unlock();
}

// Opens the five tables a year-end posting touches, under aliases made from the caller's prefix.
// The result refers to areas opened through `tables`, so it must not outlive that scope.
YearEndTables open_year_end_tables(framework::OwnerScope& tables, std::string_view prefix) {
  const auto open = [&](std::string_view table) -> WorkArea& {
    return tables.open(table, company(), std::string(prefix) + rt::core::upper(table));
  };
  YearEndTables t{open("ev_azon"), open("tetel"), open("tart"), open("kov"), open("szamla")};
  // check_widths and the account seeks in run_closing depend on this order.
  framework::area_index(t.szamla).set_order("sz1");
  return t;
}

std::string write_year_end_posting(const YearEndTables& t, std::string_view year, YearPosting kind,
                                   const ClosingPosting& p, std::string_view kelte, std::string_view konyveles) {
  // One new id ties together the year's list entry, the header and every line. The list entry is
  // written first, and closing_refusal consults that list, so a run broken off midway already
  // counts as a closing for the year.
  const std::string id = services::RAZON_FG("tazon");
  append_whole(t.ev_azon, {{"EV", Value(rt::core::padr(alltrim(year), 4))},
                           {"JEL", Value::number(static_cast<int>(kind))},
                           {"TAZON", Value(id)}});
  std::vector<std::pair<std::string_view, Value>> header = {
      {"TAZON", Value(id)},
      {"NAPLO", Value(ev_vege().naplo)},
      {"KONYVTIPUS", Value(std::string(1, entry_type(kind)))},
      {"KELTE", Value(std::string(kelte))},
      {"KONYVELES", Value(std::string(konyveles))},
      {"SZOVEG", Value(p.szoveg)},
      {"DNEM", Value(std::string("HUF"))}};
  // Optional fields are named only when they have a value; the closing plan fills the note in step
  // 1 alone.
  if (!p.notesz.empty()) header.push_back({"NOTESZ", Value(p.notesz)});
  if (!p.bizszam.empty()) header.push_back({"BIZSZAM", Value(p.bizszam)});
  append_whole(t.tetel, header);
  const auto write_lines = [&](WorkArea& lines, std::string_view turnover, const std::vector<ClosingLine>& rows) {
    // The number of decimals comes from the table's own structure, so the value is written the way
    // the field is defined.
    const int decimals = lines.structure().field(lines.field_pos("ERTEK")).decimals;
    for (const ClosingLine& l : rows) {
      append_whole(lines, {{"TAZON", Value(id)}, {"SZAMLA", Value(l.szamla)}, {"ERTEK", Value::number(l.ertek, decimals)}});
      // The account's turnover is raised together with each line, which keeps T_FT and K_FT in
      // step with the line tables.
      posting::add_turnover(t.szamla, l.szamla, turnover, l.ertek);
    }
  };
  write_lines(t.tart, "T_FT", p.tart);
  write_lines(t.kov, "K_FT", p.kov);
  return id;
}

// Everything that can stop the run comes before the first write: the standard accounts, the plan,
// the field widths and the year's row. Then the postings are written in plan order, with the two
// balance checks in between, and the year is marked last. Returns the ids of the postings made.
std::vector<std::string> run_closing(std::string_view year, std::string_view kelte, const ClosingRunView& view) {
  framework::TraceFrame frame("ZAR1_FUT");
  StandardAccounts marks;
  // Looked up here again even though ZAR1 has done so, since this function fills its own marks and
  // does not rely on its caller.
  if (const std::string missing = missing_standard_account(marks); !missing.empty())
    rt::dbf::fail(rt::core::ErrorCode::argument, missing, "szamla", 0, "EREDETI");
  const std::string method = closing_method(year);
  const bool places = method == "4";
  if (view.busy)
    view.busy(places ? "6,7-es számlaosztályok forgalmának gyűjtése."_852 : "5-ös számlaosztályok forgalmának gyűjtése."_852);
  ClosingPlan plan = plan_closing(closing_account_table(ev_vege().elso, ev_vege().utolso), method, marks);
  // Placed before the write loop because it reads the stored lines and adds the planned ones
  // itself.
  result_totals(plan, marks.result);

  framework::OwnerScope tables("ZARAS.ZAR1");
  WorkArea& evek = tables.open("evek", company(), "ZZ_EVEK");
  const YearEndTables written = open_year_end_tables(tables, "ZZ_");
  WorkArea& szamla = written.szamla;
  // Tests the whole plan at once, ahead of the loop, so that an amount too wide for its field is
  // met before any posting exists.
  check_widths(written.tart, written.kov, szamla, plan.postings);
  if (framework::area_index(szamla).seek(rt::core::padr(marks.result, 10), true)) {
    plan.result_code = marks.result;
    plan.result_name = alltrim(szamla.get("NEV").as_text());
  }
  // A year without a row ends the run with an empty list and nothing written.
  if (!seek_year(evek, year)) return {};
  // Remembered so that the closing mark lands on this row whatever happens to the cursor during
  // the run.
  const std::uint32_t year_record = evek.recno();

  // The checks of step 4 and of the opening account stand before steps 5 and 6; each runs
  // once, also when those steps write nothing.
  const auto result_check = [&] {
    // The result account's turnovers as its lines make them, before the balance is judged.
    currency::SZAMLA_EGYENLEG(marks.result);
    if (plan.result_debit != plan.result_credit && view.result_box) view.result_box(plan);
  };
  // Compares the opening account's stored turnovers. The amount shown is credit minus debit, so
  // 100 debit against 150 credit appears as 50.
  const auto opening_check = [&] {
    framework::area_index(szamla).seek(rt::core::padr(marks.opening, 10), true);
    const double t = szamla.get("T_FT").as_number(), k = szamla.get("K_FT").as_number();
    if (round2(t) != round2(k) && view.opening_residue)
      view.opening_residue(marks.opening + " " + alltrim(rt::core::left(szamla.get("NEV").as_text(), 30)) +
                           " egyenlege van! ("_852 + alltrim(rt::core::transform(Value::number(k - t, 2), "@r 999,999,999.99")) + ")");
  };
  std::vector<std::string> ids;
  // Tells which checks have run: 0 for none, 4 for the result check, 6 for both. If the plan jumps
  // from step 3 to step 6, the first posting of step 6 triggers both, one after the other.
  int shown = 0;
  for (const ClosingPosting& p : plan.postings) {
    if (p.step >= 5 && shown < 4) {
      shown = 4;
      result_check();
      if (p.step == 5 && view.busy) view.busy("1-4 számlaosztályok forgalmának gyűjtése."_852);
    }
    if (p.step == 6 && shown < 6) {
      shown = 6;
      opening_check();
    }
    if (view.busy) view.busy(rt::core::utf8_to_cp852(busy_text(p.step, places)));
    const std::string id =
        write_year_end_posting(written, year, YearPosting::closing, p, kelte, ev_vege().utolso);
    ids.push_back(id);
  }
  // Reached with a lower value when the plan had no step 5 or 6 postings, so each check still runs
  // exactly once.
  if (shown < 4) result_check();
  if (shown < 6) opening_check();
  evek.go_to(year_record);
  // Written only after the last posting, and also when there was none. closing_refusal reads this
  // field to turn away a second closing of the year.
  masterdata::write_locked(evek, {{"ZARAS", Value(std::string(kClosingPosted))}});
  return ids;
}

// The dialogue around run_closing. Each question or refusal comes before anything is written, so
// leaving at any of them changes nothing.
void ZAR1() {
  framework::TraceFrame frame("ZAR1");
  const std::string year = year_in_hand();
  if (const std::string refusal = closing_refusal(year); !refusal.empty()) {
    framework::W_UZENET(refusal);
    return;
  }
  if (!has_opening_postings(year) &&
      framework::W_KERDES(22, "A lezárni kivánt évre nem rögzítettek nyitó mérleg adatokat.;Kéri az eredmény megállapítás indítását?"_852,
                          "IN") != framework::MenuKey("I"))
    return;
  // Day number 0 stands for an empty date; the validator below does not accept it.
  Value date = Value::date(0);
  {
    // Only the lower end is limited: for the year 2020 a document date in 2021 is accepted, as
    // closing is often dated after the year ends, while one in 2019 is refused.
    const int first_year = std::atoi(year.c_str());
    framework::ScopedWindow window(framework::WindowSpec{.top = 20, .left = 10, .height = 4, .width = 70});
    framework::Form form;
    form.field(1, 2, "Bizonylat kelte:"_852, date).valid([first_year](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      return v.is_date() && v.as_date() != 0 && rt::core::year_of(v.as_date()) >= first_year;
    });
    framework::GENERAL_READ(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) return;
  }
  // Used here just to show a missing account as an ordinary message; run_closing would report the
  // same case as an error.
  StandardAccounts marks;
  if (const std::string missing = missing_standard_account(marks); !missing.empty()) {
    framework::W_UZENET(missing);
    return;
  }
  auto& s = rt::term::screen();
  ClosingRunView view;
  // Each step's note stands alone: the previous one gives back the screen beneath it first.
  std::optional<framework::BusyNote> note;
  // Holds the note by reference, so the note must live until run_closing has returned.
  view.busy = [&note](std::string_view busy) {
    note.reset();
    note.emplace(busy);
  };
  view.result_box = [&s](const ClosingPlan& plan) {
    // The box and the prompt are drawn over the running note, so the screen is saved first and put
    // back once a key is pressed. The run then goes on; the message does not stop it.
    const auto saved = s.save_screen();
    const std::string amount =
        alltrim(rt::core::transform(Value::number(plan.result_credit - plan.result_debit, 2), "@R 99,999,999,999.99"));
    const std::string box = "A "_852 + plan.result_code + " " + plan.result_name + "számlának egyenlege van."_852 + "\r\n" +
                            "Összege: "_852 + amount + "\r\n" +
                            "A zárás tovább fut, de a fennálló egyenleget át kell vezetni a következők szerint:"_852 +
                            "\r\n" + "493 egyenlegétől függően T 492 és K 493 vagy fordítva."_852;
    framework::MEMOABLAK(box, framework::MemoBoxSpec{.top = 30, .left = 15, .height = 7});
    const std::string press = "Üssön le egy billentyűt a folytatáshoz."_852;
    s.say(s.max_row(), framework::KOZEPRE(press), press);
    rt::term::input().inkey();
    s.restore_region(saved);
  };
  view.opening_residue = [](std::string_view message) { framework::W_UZENET(message); };
  run_closing(year, rt::core::dtos(date.as_date()), view);
  // Takes down the last step's note, which no further busy call would replace.
  note.reset();
}

// ---- The closing menu ------------------------------------------------------------------------

bool ZAR(std::string_view year) {
  framework::TraceFrame frame("ZAR");
  // Must be set before the menu opens, because every choice works on this stored year.
  year_in_hand() = alltrim(year);
  const std::vector<std::string> rows = {"Zárás indítása"_852, "Eredménykimutatás típusa / költségelszámolás módja"_852,
                                         "Költségnem / ráfordítás számlák egyeztetése záráshoz"_852, "Kilépés"_852};
  for (;;) {
    switch (framework::TBRTOMB(rows, {}, framework::PickSpec{.title = "Kérem válasszon!"_852})) {
      case 1:
        // The run starts only from a chart that passes the check. A failed check has already shown
        // its list and leads back to the menu; after ZAR1 the menu ends, even if the user gave up
        // or was refused there.
        if (KONTROLL()) {
          ZAR1();
          return true;
        }
        break;
      case 2:
        ZARASPARAM();
        // The answer is ignored here: the call only shows at once what is still missing after the
        // change.
        KONTROLL();
        break;
      case 3:
        ZAR_SZLA();
        KONTROLL();
        break;
      // Covers the exit row as well as a list left without a choice.
      default: return true;
    }
  }
}

}  // namespace closing
