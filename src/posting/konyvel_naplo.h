// Posting: the posting function of the company menu: the journal choice, the journal browse
// and what is started from it (new and existing entries, compound search, reversal, journal
// move), and the module state it fills for everything posting does while it runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rt::core {
class Value;
}
namespace rt::widgets {
class Browse;
}

namespace posting {

//! One row of a list of entries (search results, import review, closing view): the id and a mark.
struct TalalSor {
  std::string tazon;
  std::string jel;
};

//! The posting function ("1 - Könyvelés").
void KONYVELES();
//! The compound search (Alt-K of the journal browse).
void TETELKERES();
//! The full reversal of the current entry; true when a correcting entry was made.
bool STORNO();
//! Moves the current entry to another journal; true when moved.
bool NAPLOMODOSITAS();
//! True when `uj` is not after today and not before the date `regi` ("yyyymmdd").
bool ELL21(const rt::core::Value& uj, std::string_view regi);

//! A cell of a browse over `list`: 0 journal, 1 id, 2 document date, 3 posting date, 4 text (20),
//! 5 document number, 6 reference, 7 the row's mark; with `seek` `tetel` (order tazon) is first
//! positioned on the row's id.
std::string SHB_TALAL(const std::vector<TalalSor>& list, std::size_t row, int column, bool seek);
std::string SHOWBLOCK_TALAL(rt::widgets::Browse& browse, int column, const std::vector<TalalSor>& list, bool seek);

}  // namespace posting
