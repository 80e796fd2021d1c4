// The waiting loop of the program's locks (NET_USE, REC_LOCK, FIL_LOCK ...) lent to a lock of
// the caller's own, so every wait of the program shows the same note and pauses the same way.
#pragma once

#include <functional>
#include <string_view>

namespace framework {

//! Tries `attempt` until it answers true, with the pause of wait_pause between tries and `note`
//! shown from the first refusal on. An attempt that takes several locks must give back what it
//! took before it answers false, so that two waiting workstations cannot hold each other's halves.
void wait_for_lock(std::string_view operation, std::string_view note, const std::function<bool()>& attempt);

}  // namespace framework
