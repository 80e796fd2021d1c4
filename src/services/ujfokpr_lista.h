// The program-wide state of list output: the list language and the heading, footing and
// closing lines of the list being made, below every list that sets them and every back-end
// that reads them.
//
//   Rule 1: every list clears all seven lines first (clear_list_lines) and sets what it needs;
//           the lines keep their last values between lists.
//   Rule 2: LNYELV chooses the caption column: 0 Hungarian (NEV), 1 and 2 the alternatives.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/current.h"

namespace services {

struct ListaState {
  int LNYELV = 0;  //!< list captions: 0 Hungarian, 1 and 2 the alternatives
  //! Heading, footing and closing lines of the list being printed ("" until a list sets them).
  std::string HEADER1, HEADER2, HEADER3, FOOTER1, FOOTER2, FOOTER3, LISTAVEGE;
};

//! The state in force: the program's for the run, else a default one.
ListaState& lista_state();
ListaState*& lista_state_slot();
using ListaStateScope = rt::core::CurrentScope<ListaState, &lista_state_slot>;

//! Empties the seven list lines (rule 1); the language stays.
void clear_list_lines();

//! The period line of the lists that select by one date: caption 54 + ": " + `from` + " - " +
//! `to`, both yyyymmdd shown as "@R 9999.99.99" (an HEADER2 or its first part).
std::string period_caption(std::string_view from, std::string_view to);

}  // namespace services
