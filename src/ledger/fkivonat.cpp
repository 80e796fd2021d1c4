// The trial balances. (Contract stub: filled by its own step.)
#include "ledger/fkivonat.h"

namespace ledger {

std::string fkiv_report_id(bool opening) { return opening ? "FKIV" : "FKIV1"; }
std::string fkiv_rows(const KivonatAnswers&) { return {}; }
void specfkiv_rows(const SpecAnswers&) {}
void FKIV() {}
void SPECFKIV() {}

}  // namespace ledger
