// The company's system parameters: the settings of the parameter record `razon` that belong
// to no other screen, and the reference prefixes of the journals kept in `ceginfo`.
#pragma once

namespace shell {

//! The parameter form of the open company (PATH1).
//!
//!   Rule 1: nothing is stored unless the form was confirmed with F10; Esc leaves every
//!           value as it was, in `razon` and in `ceginfo`.
//!   Rule 2: the prefixes are stored upper case.
void PARAMETEREK();

}  // namespace shell
