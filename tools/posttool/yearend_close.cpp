// posttool: the closing of a business year as the year list's F5 runs it, its questions
// answered "I": the method and the targets stored as the closing menu stores them, the chart's
// duplicates repaired, the pre-closing check (its lines on standard error), the run, and on
// request the lock as F6 sets it. The closing's ids go to standard output, one a line.
//
//   Rule 1: every refusal exits 1 before the run's first write; a company with an interrupted
//           year end is refused as the year list refuses it.
#include "yearend_close.h"

#include <iostream>
#include <memory>

#include "closing/zaras.h"
#include "closing/zaras_lista.h"
#include "closing/zaras_zar.h"
#include "command.h"
#include "currency/rendbera.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/term/headless.h"
#include "station.h"

namespace posttool {

std::string message_utf8(const std::string& text) {
  std::string out = rt::core::cp852_to_utf8(text);
  for (std::size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, "\n");
  for (char& c : out)
    if (c == ';') c = '\n';
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool is_date(const std::string& d) {
  return d.size() == 8 && rt::core::stod(d) != 0 && rt::core::dtos(rt::core::stod(d)) == d;
}

int close_year(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("close needs CO YEAR");
  const std::string year = args[1];
  std::vector<std::pair<std::string, std::string>> targets;
  std::vector<std::string> rest(args.begin(), args.begin() + 2);
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] != "--target") {
      rest.push_back(args[i]);
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError("--target needs COST=ACC");
    const std::string pair = args[++i];
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("--target needs COST=ACC");
    targets.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
  }
  const Options o = parse(rest, 2);
  const std::string kelte = o.get("kelte");
  if (!is_date(kelte)) throw UsageError("close needs --kelte yyyymmdd");
  const std::string method = o.get("method");
  if (!method.empty() && (method.size() != 1 || method[0] < '1' || method[0] > '4')) throw UsageError("--method is 1, 2, 3 or 4");
  const std::string lock = o.get("lock");
  if (o.single.count("lock") && !is_date(lock)) throw UsageError("--lock needs yyyymmdd");

  HeadlessStation station(args[0], std::make_unique<rt::term::HeadlessBackend>(), {});
  if (const std::string refusal = closing::interrupted_year_end(); !refusal.empty()) throw Refused(message_utf8(refusal));
  if (const std::string refusal = closing::closing_refusal(year); !refusal.empty()) throw Refused(message_utf8(refusal));
  if (rt::core::year_of(rt::core::stod(kelte)) < std::atoi(year.c_str()))
    throw Refused("the document date lies before the business year");
  closing::StandardAccounts marks;
  if (const std::string missing = closing::missing_standard_account(marks); !missing.empty()) throw Refused(message_utf8(missing));
  for (const auto& [cost, to] : targets)
    if (const std::string refusal = closing::target_refusal(rt::core::utf8_to_cp852(to)); !refusal.empty())
      throw Refused(to + ": " + message_utf8(refusal));

  if (!method.empty()) closing::set_closing_method(year, method);
  const std::string stored = closing::closing_method(year);
  if (stored.empty())
    throw Refused(message_utf8("Kérem határozza meg az eredménykimutatás típusát és a költségelszámolás módját."));
  for (const auto& [cost, to] : targets)
    closing::set_closing_target(stored, rt::core::utf8_to_cp852(cost), rt::core::utf8_to_cp852(to));

  if (o.single.count("journal")) closing::ev_vege().naplo = rt::core::utf8_to_cp852(rt::core::upper(o.get("journal")));
  else if (!closing::MERLEG_NAPLO()) throw Refused("Nem választott Vegyes naplót!");
  currency::SZLAKERET_RENDBERAK(true);
  if (const std::string lines = closing::kontroll_lines(stored); !lines.empty()) {
    std::cerr << message_utf8(lines) << '\n';
    throw Refused("Költségnem / ráfordítás számlák egyeztetése záráshoz!");
  }
  closing::ELSO_UTOLSO(year);
  closing::ClosingRunView view;
  view.result_box = [](const closing::ClosingPlan& plan) {
    std::cerr << message_utf8("A " + plan.result_code + " " + plan.result_name) << "számlának egyenlege van. Összege: "
              << rt::core::alltrim(rt::core::str(plan.result_credit - plan.result_debit, 20, 2)) << '\n';
  };
  view.opening_residue = [](std::string_view message) { std::cerr << message_utf8(std::string(message)) << '\n'; };
  for (const std::string& id : closing::run_closing(year, kelte, view)) std::cout << id << '\n';
  if (!lock.empty())
    if (const std::string refusal = closing::lock_closing(year, lock); !refusal.empty()) throw Refused(message_utf8(refusal));
  return 0;
}

}  // namespace posttool
