// Business years: the closing state a year's row of "evek" carries and the two kinds of
// posting that "ev_azon" lists for a year (its opening and its closing postings).
#pragma once

#include <string_view>

namespace closing {

//! The closing state of a business year, as ZARAS of its "evek" row holds it.
enum class YearClosing {
  open,    //!< blank: not closed
  posted,  //!< "????????": the closing postings are made, the year is not locked
  locked,  //!< a date "yyyymmdd": the closing was locked on that day
};

//! The state ZARAS stands for.
YearClosing year_closing(std::string_view zaras);

//! The ZARAS text of a year whose closing postings are made but not locked.
inline constexpr std::string_view kClosingPosted = "????????";

//! JEL of an "ev_azon" row: which run of the year made the posting.
enum class YearPosting {
  opening = 1,  //!< an opening posting of the year (entry type "N")
  closing = 2,  //!< a closing posting of the year (entry type "Z")
};

//! The entry type (KONYVTIPUS of "tetel") of a posting of that kind.
char entry_type(YearPosting kind);

}  // namespace closing
