// The next year's opening and archiving a closed year.
#include "closing/zaras.h"

namespace closing {

// Until the opening and archiving are in the program, they do nothing.
void NYITOMERLEG(int) {}

}  // namespace closing
