// The trial balances. (The middle stages and dialogues come with their own step; the rows of
// trial balance I are here already because the currency trial balance writes them too.)
#include "ledger/fkivonat.h"

#include <algorithm>
#include <cmath>

#include "reports/foktablakez.h"
#include "runtime/core/value.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::Value;

namespace {

Value amount(double x) { return Value::number(x, 2); }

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
    ADATBEIR("A", Value(a.code));
    ADATBEIR("B", Value(a.name));
    if (opening) {
      const double net = a.ertek - a.ertek3;
      ADATBEIR("C", Value(std::string(net > 0 ? "T" : net < 0 ? "K" : " ")));
      ADATBEIR("D", amount(std::fabs(net)));
      ADATBEIR("E", amount(a.ertek1));
      ADATBEIR("F", amount(a.ertek2));
      ADATBEIR("G", amount(cells.debit));
      ADATBEIR("H", amount(cells.credit));
    } else {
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

std::string fkiv_rows(const KivonatAnswers&) { return {}; }
void specfkiv_rows(const SpecAnswers&) {}
void FKIV() {}
void SPECFKIV() {}

}  // namespace ledger
