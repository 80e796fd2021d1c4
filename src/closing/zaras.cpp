// Business years: the closing state a year's row of "evek" carries and the two kinds of
// posting that "ev_azon" lists for a year (its opening and its closing postings).
#include "closing/zaras.h"

#include "runtime/core/strfn.h"

namespace closing {

YearClosing year_closing(std::string_view zaras) {
  const std::string value = rt::core::alltrim(zaras);
  if (value.empty()) return YearClosing::open;
  if (value == kClosingPosted) return YearClosing::posted;
  return YearClosing::locked;
}

char entry_type(YearPosting kind) { return kind == YearPosting::opening ? 'N' : 'Z'; }

}  // namespace closing
