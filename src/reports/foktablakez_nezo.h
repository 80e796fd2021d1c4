// The list viewer every list ends in, and the plain read-only viewer of a work area that the
// manual's preview uses.
//
//   Rule 1: the viewer never changes the report tables; leaving it puts back the work areas
//           it moved, the selected area and the screen under its window.
//   Rule 2: a report without columns (its id missing from the templates) still opens and is
//           left with Esc; a report without rows only shows the empty message.
//   Rule 3: a list cut at its row limit says so once, before the viewer opens.
#pragma once

#include <optional>
#include <string_view>

#include "services/ujfokpr_nyelv.h"

namespace reports {

//! Screen rectangle of the viewer's box, frame included.
struct Box {
  int top = 2;
  int left = 0;
  int bottom = 43;
  int right = 0;
};

//! Fills left and right of `box` from the widths of the current report when both are 0: a
//! narrow report is centred, a wide one spans the screen; the frame and the scroll bar are
//! added. Otherwise the box stays as given.
void TBR_BOX(std::string_view code, Box& box);

//! Shows the report of the current tablafej row (its four tables open under their aliases).
//! `empty_message` replaces "Üres listaállomány.". Mode 1 (the VAT summary) returns the key
//! that ended it when that was F5 (-4) or the test key (301); otherwise nothing.
std::optional<int> TABLANYOMTATAS(std::string_view code, std::string_view empty_message = {}, int mode = 0);

//! The read-only viewer of the current work area: 0 after Esc, or in mode 1 the key that
//! ended it (Esc 27, F2 -1, F10 -9). Installed as services::MEGTEKINTO.
int MEGTEKINTO(const services::ViewerCall& call);

}  // namespace reports
