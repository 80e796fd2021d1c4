// The bottom bar of the input forms: which of "from the list", OK, store and leave a form
// offers, with F3 bound to the code-field picker while the list item is live.
#pragma once

#include "framework/procedfok_menu.h"

namespace services {

//! Builds and draws the bar of a form for `mode` and returns true, so that it serves as the
//! WHEN of a field:
//!   0  "[Listából(F3)]", "[ (OK) ]", "[Kilépés(Esc)]", F3 bound to the picker;
//!   1  F3 unbound and its item inactive (still shown);
//!   2  F3 bound and its item active again;
//!   4  "[ (OK) ]", "[Nyugtázás(F10)]", "[Kilépés(Esc)]";
//!   5  as 0 with the list item and a hint about sub-accounts on the row above;
//!   6  as 0 with "[Nyugtázás(F10)]" before "[Kilépés(Esc)]".
//! Another mode leaves the bar as it is and only draws it.
bool UZ(int mode, framework::Menu& bar);

}  // namespace services
