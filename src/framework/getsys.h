// How the program runs its forms: the two entry points with their bar clicks and
// F10, the READ itself, and the procedural face of the READ that is running.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "framework/procedfok_menu.h"
#include "framework/tgetlist.h"
#include "runtime/core/value.h"
#include "runtime/widgets/get.h"

namespace framework {

//! Runs an ordinary form: Up on the first and Down on the last field leave it;
//! a click on an item of `bar` (drawn by the caller; none: "[ (OK) ]" and
//! "[Kilépés(Esc)]" are drawn) acts as its key. Afterwards `gets` is empty, F2
//! and F3 are unbound and release and double click are bound as before the form.
void GENERAL_READ(std::vector<rt::widgets::Get>& gets, const Menu* bar = nullptr,
                  std::source_location caller = std::source_location::current());

//! Runs a form that F10 stores: F10, or a click on the bar item whose key is
//! F10, sets `saved` and ends the form through Enter and Esc (so the current
//! field is finished and validated first). Afterwards `gets` is empty, F2, F3
//! and Alt-X are unbound, release, double click and F10 are bound as before
//! the form, and the key buffer is empty.
void NYUGTAZ_READ(std::vector<rt::widgets::Get>& gets, const Menu* bar, bool& saved,
                  std::source_location caller = std::source_location::current());

//! The click handler of GENERAL_READ: the key of the bar item under the mouse
//! goes into the key buffer.
void SETKEYFG(const std::string& procedure, int line, const std::string& variable, Menu& bar);
//! The click and F10 handler of NYUGTAZ_READ: F10 (the key or its item) sets
//! `saved` and pushes Enter and Esc; another item pushes its key.
void SETKEYFGNYUGTAZ(const std::string& procedure, int line, const std::string& variable, Menu& bar,
                     bool& saved);

//! Runs the READ from field `start_pos` (1-based; 0 the first); true when a
//! field was changed. An empty list gives false at once.
bool READMODAL(std::vector<rt::widgets::Get>& gets, int start_pos = 0,
               std::source_location caller = std::source_location::current());
//! The same over an engine the caller built (to set its strict mode, say).
bool READMODAL(bevant_HBGetList& form, int start_pos = 0,
               std::source_location caller = std::source_location::current());

// ---- The running READ ------------------------------------------------------------------

//! The engine of the READ running now, nullptr when none.
bevant_HBGetList* active_form();
//! The field being read, nullptr when no READ runs.
rt::widgets::Get* GETACTIVE();
//! The reader of list-box and check-box fields (their reader block).
void GUIREADER(rt::widgets::Get& g);
//! Whether the running READ changed a field; when none runs, what the last READ ended with.
bool UPDATED();
bool READUPDATED();
//! Reads (and, when given, sets) the kill flag of the running READ: a killed
//! READ ends as Esc ends it. False when no READ runs.
bool READKILL(std::optional<bool> kill = std::nullopt);
//! A VALID of a range: an unchanged field passes, else the value must lie in
//! low..high (numbers, dates or texts). The program keeps the scoreboard off,
//! so no message is shown.
bool RANGECHECK(const rt::widgets::Get& g, const rt::core::Value& low, const rt::core::Value& high);

}  // namespace framework
