// The currency trial balance. (Contract stub: filled by its own step.)
#include "ledger/fkivonatdev.h"

namespace ledger {

void fkivdev_rows(const DevKivonatAnswers&) {}
void FKIV_DEV() {}

}  // namespace ledger
