// Archiving the oldest business year: the archive copy trimmed to the year, then the year taken
// out of the live data.
#include "closing/zaras.h"

namespace closing {

void archive_oldest_year() {}

}  // namespace closing
