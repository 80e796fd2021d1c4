// The currency trial balance: the currency card's classification summed per account, written
// as trial balance I writes its rows.
#include "ledger/fkivonatdev.h"

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/fkartondev.h"
#include "reports/list_run.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using rt::core::alltrim;
using rt::core::operator""_852;

namespace {

// NYITO_FORG_FKIVDEV: an opening line adds to the opening sums, a period line to the turnover.
void NYITO_FORG_FKIVDEV(KivonatSums& sums, Where where, bool debit, rt::dbf::WorkArea& line) {
  // The amount is the line's DERTEK whichever side it stands on; `debit` alone picks the sum.
  // Every `where` other than kOpening counts as turnover, so a new Where value would land in the
  // period sums unless it gets its own branch.
  const double dertek = line.get("DERTEK").as_number();
  if (where == Where::kOpening)
    (debit ? sums.ertek : sums.ertek3) += dertek;
  else
    (debit ? sums.ertek1 : sums.ertek2) += dertek;
}

}  // namespace

void fkivdev_rows(const DevKivonatAnswers& answers) {
  framework::TraceFrame frame("FKIVDEV_ROWS");
  const DevPeriod period = DevPeriod::of(answers.from, answers.to, answers.dnem);
  // The loop below follows the codes handed back here, not answers.accounts, and fkiv_write lists
  // the accounts in the order it is given.
  const std::vector<std::string> codes = dev_list_begin(period, "Devizanem: ", answers.accounts);

  std::vector<KivonatSums> accounts;
  {
    // The inner block ends the life of `books` before fkiv_write starts on the report tables; only
    // the plain sums outlive it.
    DevBooks books("FKIVONATDEV.FKIVDEV_ROWS");
    for (const std::string& code : codes) {
      KivonatSums sums{.code = code, .name = books.name(code)};
      const DevOpening opening = books.opening(code, period);
      // The opening only seeds the two sums, since lines() can still report kOpening lines that
      // add to them. With an opening debit of 100, an opening debit line of 20 and a period credit
      // line of 50, ertek ends at 120 and ertek2 at 50.
      sums.ertek = opening.debit;
      sums.ertek3 = opening.credit;
      books.lines(code, period, opening.found, [&](Where where, bool debit, rt::dbf::WorkArea& line) {
        NYITO_FORG_FKIVDEV(sums, where, debit, line);
      });
      // An account without turnover is kept here too, because fkiv_write does the turnover_only
      // filtering. The move comes after lines() has returned, as its callback writes to `sums` by
      // reference.
      accounts.push_back(std::move(sums));
    }
  }
  // Currency amounts keep their cents; the shared layouts show whole forints.
  fkiv_write(accounts, answers.opening, answers.turnover_only, 2);
}

void FKIV_DEV() {
  framework::TraceFrame frame("FKIV_DEV");
  framework::ScopedWindow window(framework::WindowSpec{.title = "Főkönyvi kivonat-I"_852});
  services::clear_list_lines();
  framework::OwnerScope tables("FKIVONATDEV.FKIV_DEV");
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  const std::string work = framework::UNIQUE("MN", ".DBF", folder);
  framework::FILE_LETRE({"JEL", "KOD1", "NEV1", "ERTEK", "ERTEK1", "ERTEK2", "ERTEK3", "NEV"}, work, folder);
  tables.open(work, folder, "SZAMLAK", true, false);

  DevKivonatAnswers answers;
  if (!services::SZAMLAKIVALASZT(0, 0, true)) return;
  answers.accounts = chosen_accounts();
  if (answers.accounts.empty() || !ask_currency(answers.dnem)) return;
  if (!ask_period(answers.from, answers.to)) return;
  auto& s = rt::term::screen();
  s.say(5, 2, "Időszak vizsgálat:"_852);
  s.say(5, 22, basis_text(DateBasis::kPosting));
  answers.opening = ask_yes_no("Az időszak nyitó egyenlegével számoljon a lista ?"_852, 7,
                               "Az időszak nyitó egyenlegével számoljon a lista ?"_852, 56);
  answers.turnover_only = ask_yes_no("Csak a forgalommal rendelkező tételek ?"_852, 9,
                                     "Csak a forgalommal rendelkező főkönyvi számlaszámok?"_852, 55);
  services::LISTANYELVE();

  // The run must exist before fkivdev_rows, which fills report tables that are already open. Its
  // id comes from the same answers.opening that fkiv_write receives, so the layout and the rows
  // agree on the opening columns.
  reports::ListRun list("FKIVONATDEV.FKIV_DEV", fkiv_report_id(answers.opening), reports::ListRun::Begin::kTablesOnly);
  fkivdev_rows(answers);
  list.show();
}

}  // namespace ledger
