// The forint account card. (Contract stub: filled by its own step.)
#include "ledger/fkarton.h"

namespace ledger {

std::string fkarton_rows(const KartonAnswers&) { return {}; }
void FOKONYVIKARTON() {}

}  // namespace ledger
