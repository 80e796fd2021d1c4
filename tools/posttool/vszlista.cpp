// posttool: the customer and supplier invoice list without a screen (see vszlista.h).
#include "vszlista.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "command.h"
#include "framework/procedfok.h"
#include "helpers.h"
#include "ledger/hidolist.h"
#include "ledger/vszlist.h"
#include "ledger_lists.h"
#include "reports/list_run.h"
#include "services/ujfokpr_lista.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "station.h"
#include "verify.h"

namespace posttool {
namespace {

using rt::core::alltrim;
using rt::dbf::WorkArea;

// Goes into each UsageError that invoice_list throws, also when only one value is wrong, so
// whoever mistypes an option sees the full set. A changed option has to be changed here and in the
// checks of invoice_list.
const char* const kVszlistaUsage =
    "report CO vszlista --kind V|S --basis 1|2|3 --from yyyymmdd [--to yyyymmdd] --cutoff period|today "
    "--by partners|accounts [--select CODE,...|all] [--opening I|N] [--currency] [--group 1-6] [--narrow CODE] "
    "[--print 1|2 [--order 1|2|3]] [--today yyyymmdd]";

using helpers::field;

const char* const kAgingUsage =
    "report CO hidol --kind V|S --cutoff yyyymmdd --band 1-7 --by partners|accounts [--select CODE,...|all] "
    "[--print 1|2] [--today yyyymmdd]";

// The length test also catches an option left out, provided it reads as an empty text: 0
// characters is not 8. A text of 8 characters that stod turns into 0 is refused as well. The date
// is handed back as text, the form in which the answers hold it. `usage` lets aging_list show its
// own options with the same message.
std::string vsz_date_option(const Options& o, const std::string& name, const char* usage = kVszlistaUsage) {
  const std::string v = o.get(name);
  if (v.size() != 8 || rt::core::stod(v) == 0) throw UsageError(std::string("--") + name + " is yyyymmdd\n" + usage);
  return v;
}

//! The codes of --select; "all": every partner, or every customer or supplier account.
std::vector<std::string> owners_of(const std::string& given, const ledger::VszAnswers& a) {
  std::vector<std::string> codes;
  // No --select at all means the same as "all". Either way `a` must already hold by_accounts, and
  // for accounts also kind, because they decide which table is read and which rows count.
  if (given.empty() || given == "all") {
    framework::OwnerScope tables("POSTTOOL.VSZLISTA");
    if (a.by_accounts) {
      WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1, "PT_SZAMLA");
      // Only accounts are split by kind: kind 1 keeps the rows with TIPUS "V", kind 2 those with
      // "S". The partner branch below takes each undeleted partner whatever the kind.
      const std::string type = a.kind == 1 ? "V" : "S";
      for (szamla.go_top(); !szamla.eof(); szamla.skip())
        if (!szamla.deleted() && field(szamla, "TIPUS") == type) codes.push_back(field(szamla, "KOD"));
    } else {
      WorkArea& vsz = tables.open("vsz", framework::data_state().PATH1, "PT_VSZ");
      for (vsz.go_top(); !vsz.eof(); vsz.skip())
        if (!vsz.deleted()) codes.push_back(field(vsz, "KOD"));
    }
    return codes;
  }
  // Given codes go on as code_list splits them; they are not looked up in a table here.
  return code_list(given);
}

//! The history mark of a row: "H" a correcting invoice, "S" a reversed one.
std::string history(WorkArea& szla) {
  // ELOZMENY is tested first, so a row that has both fields filled is marked "H" and not "S". A
  // row with neither gets an empty text, which leaves its CSV column in place.
  if (!field(szla, "ELOZMENY").empty()) return "H";
  return field(szla, "KORREKCIO").empty() ? "" : "S";
}

//! Rules 2 and 5: the rows in the list's order, then each row's settlements and postings.
void print_rows(ledger::VszList& list);

}  // namespace

int invoice_list(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  // --currency takes no value, so it is removed before parse reads the rest. The search covers the
  // whole list, and the size check and args[0] below see the arguments without it.
  const auto flag = std::find(args.begin(), args.end(), "--currency");
  const bool currency = flag != args.end();
  if (currency) args.erase(flag);
  if (args.size() < 2) throw UsageError(kVszlistaUsage);
  const Options o = parse(args, 2);
  // --today was set by `report` before the list runs (ledger_lists.h).
  HeadlessStation station(args[0], std::make_unique<rt::term::HeadlessBackend>(), {});

  ledger::VszAnswers a;
  a.currency = currency;
  const std::string kind = o.get("kind");
  if (kind != "V" && kind != "S") throw UsageError(kVszlistaUsage);
  a.kind = kind == "V" ? 1 : 2;
  const std::string basis = o.get("basis", "1");
  if (basis != "1" && basis != "2" && basis != "3") throw UsageError(kVszlistaUsage);
  a.basis = basis[0] - '0';
  a.from = vsz_date_option(o, "from");
  // Basis 2 works with a single date: `to` becomes `from` and --to is not looked at. With --basis
  // 2 --from 20240131 both ends are 20240131; the other bases require --to.
  a.to = a.basis == 2 ? a.from : vsz_date_option(o, "to");
  const std::string cutoff = o.get("cutoff", "period");
  if (cutoff != "period" && cutoff != "today") throw UsageError(kVszlistaUsage);
  // Needs `to` filled in first. For "period" the cutoff is the end of the range, which under basis
  // 2 is the --from date.
  a.cutoff = cutoff == "period" ? a.to : rt::core::dtos(rt::core::today());
  const std::string by = o.get("by", "partners");
  if (by != "partners" && by != "accounts") throw UsageError(kVszlistaUsage);
  a.by_accounts = by == "accounts";
  // Must follow kind and by_accounts, which owners_of reads from `a`.
  a.owners = owners_of(o.get("select"), a);
  const std::string group = o.get("group", "5");
  // Exactly one digit passes, so "12" and "" are refused, and set_view can turn the character into
  // a number by subtracting '0': "5" gives 5.
  if (group.size() != 1 || group[0] < '1' || group[0] > '6') throw UsageError(kVszlistaUsage);

  ledger::VszList list(a);
  // Opening analytics need both the request and a list to which the question applies. "i" counts
  // as "I"; any other value is taken as no, without an error.
  list.build(rt::core::upper(o.get("opening", "N")) == "I" && list.opening_question_applies());
  // The command line is UTF-8 while the list works in 852, so the narrowing code is converted
  // before it is compared with anything.
  list.set_view(group[0] - '0', rt::core::utf8_to_cp852(o.get("narrow")));
  const std::string print = o.get("print");
  if (!print.empty()) {
    if (print != "1" && print != "2") throw UsageError(kVszlistaUsage);
    const std::string order = o.get("order", "1");
    if (order != "1" && order != "2" && order != "3") throw UsageError(kVszlistaUsage);
    bool history = false;
    // The id comes first because ListRun is constructed with it. `run` then stays alive until the
    // return, so the rows are written and the report tables printed within the same run. HEADER1
    // is read after vsznyomt_rows has been called.
    const std::string id = ledger::vsznyomt_id(list, print[0] - '0', history);
    services::clear_list_lines();
    reports::ListRun run("VSZNYOMT", id, reports::ListRun::Begin::kTablesOnly);
    ledger::vsznyomt_rows(list, print[0] - '0', history, order[0] - '0');
    std::cout << "HEADER1," << csv(services::lista_state().HEADER1) << '\n';
    print_report_tables();
    return 0;
  }
  print_rows(list);
  return 0;
}

int aging_list(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError(kAgingUsage);
  const Options o = parse(args, 2);
  HeadlessStation station(args[0], std::make_unique<rt::term::HeadlessBackend>(), {});
  ledger::HidoAnswers a;
  const std::string kind = o.get("kind");
  if (kind != "V" && kind != "S") throw UsageError(kAgingUsage);
  a.kind = kind == "V" ? 1 : 2;
  a.cutoff = vsz_date_option(o, "cutoff", kAgingUsage);
  const std::string band = o.get("band");
  if (band.size() != 1 || band[0] < '1' || band[0] > '7') throw UsageError(kAgingUsage);
  a.band = band[0] - '0';
  const std::string by = o.get("by", "partners");
  if (by != "partners" && by != "accounts") throw UsageError(kAgingUsage);
  a.by_accounts = by == "accounts";
  // The aging answers are translated into invoice list answers, since both VszList and owners_of
  // take that type. Owners are not known yet at this point.
  ledger::VszAnswers invoices = ledger::hido_invoice_answers(a);
  // Both sets of answers get the same owners: `invoices` goes into the list, `a` into hido_build
  // and hido_print_rows.
  a.owners = invoices.owners = owners_of(o.get("select"), invoices);
  const std::string print = o.get("print");
  if (!print.empty() && print != "1" && print != "2") throw UsageError(kAgingUsage);

  ledger::VszList list(invoices);
  ledger::hido_build(list, a);
  if (!print.empty()) {
    services::clear_list_lines();
    reports::ListRun run("HNYOMT", ledger::hido_print_id(print[0] - '0'), reports::ListRun::Begin::kTablesOnly);
    ledger::hido_print_rows(list, a, print[0] - '0');
    print_report_tables();
    return 0;
  }
  print_rows(list);
  return 0;
}

namespace {

void print_rows(ledger::VszList& list) {
  // Reading starts at the row where the caller left the cursor; there is no go_top here, so the
  // list must come positioned on its first row.
  WorkArea& szla = list.szla();
  std::vector<std::uint32_t> rows;
  // The balance uses value() and settled(), which are given no row, so it is worked out while the
  // cursor stands on the row: 1000.00 less 400.00 settled prints 600.00.
  for (; !szla.eof(); szla.skip()) {
    // Record numbers are kept because the details are printed after all rows, when the cursor has
    // reached the end. They also preserve the order of the first pass.
    rows.push_back(szla.recno());
    std::cout << "row," << csv(field(szla, "KOD1")) << ',' << csv(field(szla, "HIVSZAM")) << ','
              << field(szla, "KELTE") << ',' << field(szla, "DATUM") << ',' << csv(field(szla, "BIZSZAM")) << ','
              << field(szla, "DNEM") << ',' << amount(szla.get("ERTEK1").as_number()) << ','
              << amount(szla.get("ERTEK2").as_number()) << ',' << amount(szla.get("ERTEK3").as_number()) << ','
              << field(szla, "JEL") << ',' << history(szla) << ',' << amount(list.store().KIEGYOSSZ(3, szla.recno()))
              << ',' << amount(list.store().KIEGYOSSZ(7, szla.recno())) << ','
              << amount(list.value() - list.settled()) << '\n';
  }
  for (const std::uint32_t row : rows) {
    // Brings the cursor back so that the reference is read from the row whose settlements and
    // postings follow.
    szla.go_to(row);
    const std::string reference = csv(field(szla, "HIVSZAM"));
    for (const ledger::Settlement& s : list.store().of(row))
      std::cout << "settlement," << reference << ',' << s.naplo << ',' << amount(s.amount) << ',' << s.tazon << ','
                << csv(s.bizszam) << ',' << s.kelte << ',' << amount(s.damount) << '\n';
    for (const std::string& id : list.postings(row)) std::cout << "posting," << reference << ',' << id << '\n';
  }
  if (!list.left_out().empty()) std::cout << "left out," << csv(list.left_out()) << '\n';
}

}  // namespace

}  // namespace posttool
