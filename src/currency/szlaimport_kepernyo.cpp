// The invoice import's screens: the import menu, the invoice list and the review.
#include "currency/szlaimport.h"

namespace currency {

void SZLAIMP() {}

}  // namespace currency
