// The custom posting filters: named groups (`szurok`) to which the user assigns postings by
// hand (`tetszuro`, one row per posting and filter). The filter screen keeps them (mode 1),
// lets the posting screen mark the filters of one posting (mode 2) and chooses one for a
// list (mode 3).
//
//   Rule 1: a filter's code is the first free of "0001" to "9999" when it is made; a company
//           whose codes are all taken is told so and gets no new filter.
//   Rule 2: a filter goes with its memberships: every `tetszuro` row of it is deleted before
//           the filter's own row, so no membership ever names a filter that is gone.
//   Rule 3: every function here selects the work area again that was selected on entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masterdata/torzs.h"

namespace masterdata {

// ---- The data side ---------------------------------------------------------------------------

//! The first free filter code, none when "0001" to "9999" are all taken.
std::optional<std::string> free_filter_code();
//! Deletes the filter `code`: its memberships first, then its row (rule 2).
void delete_filter(std::string_view code);

//! One filter's mark in the multi-select of mode 2.
struct FilterMark {
  std::string code;
  bool marked = false;
};
//! Every filter in code order, marked when the posting `tazon` belongs to it.
std::vector<FilterMark> filter_marks(std::string_view tazon);
//! The codes of the marked filters, in the order of the marks.
std::vector<std::string> marked_codes(const std::vector<FilterMark>& marks);

//! The filter screen's bar in `mode`: its items, the keys they stand for and the right each
//! needs; what a key does is the screen's (SZURO fills it in).
std::vector<ScreenAction> UZSZ(int mode);

// ---- Screens ---------------------------------------------------------------------------------

//! The filter screen: 1 maintenance, 2 multi-select for the posting at the current row of the
//! caller's `tetel`, 3 one choice. Mode 2 gives the marked filters' codes, mode 3 the chosen
//! one (nothing on Esc), mode 1 nothing.
std::vector<std::string> SZURO(int mode);
//! Asks a name and makes a filter; its code, "" on Esc or when no code is free.
std::string UJSZURO();
//! Renames the filter at the current `szurok` row; true when stored.
bool SZUROMOD();

}  // namespace masterdata
