// The currency account card. (Contract stub: filled by its own step.)
#include "ledger/fkartondev.h"

namespace ledger {

void dfkarton_rows(const DevKartonAnswers&) {}
void FKARTON_DEV() {}
bool ask_currency(std::string&) { return false; }

}  // namespace ledger
