// posttool soak --screen: the workstation of a soak run that posts through the real screens:
// the posting function run by keys on the headless backend, as a user at a terminal would.
//
//   Rule 1: every key answers the screen in front of it. A step of an operation goes only when
//           the screen shows what the step expects; a message, a question or a lock that the
//           plan did not foresee is recognised by its text, answered, and logged.
//   Rule 2: the worker never waits forever: an operation that does not reach its end within a
//           bounded number of waits for input is given up with Esc, and if that does not lead
//           out either, the screens are unwound from the wait for input (no write is under way
//           there, and no entry lock is held across a wait for the user).
//   Rule 3: what an operation saved is read back from the tables under the entry's lock after
//           the screens are closed, and logged as the lines of that save; "begin" goes to the
//           log before the first key, the results after the read.
#pragma once

#include "soak.h"

namespace posttool {

//! Runs the screen worker under `options` until its time or its number of operations is up,
//! logging through `log`; 0 when every operation ended (also a refused one), 1 when one ended in
//! a run-time error.
int soak_screen_worker(const SoakOptions& options, SoakLog& log);

}  // namespace posttool
