// The waiting loop of the program's locks (NET_USE, REC_LOCK, FIL_LOCK ...) lent to a lock of
// the caller's own, so every wait of the program shows the same note and pauses the same way.
#pragma once

#include <functional>
#include <string_view>

namespace rt::dbf {
class WorkArea;
}

namespace framework {

//! Tries `attempt` until it answers true, with the pause of wait_pause between tries and `note`
//! shown from the first refusal on. An attempt that takes several locks must give back what it
//! took before it answers false, so that two waiting workstations cannot hold each other's halves.
void wait_for_lock(std::string_view operation, std::string_view note, const std::function<bool()>& attempt);

//! FIL_LOCK on `area` for the scope's life, whichever area is selected (the selection is
//! kept): for a check and the write it guards, which no other workstation may come between.
//! Its end lets go of every lock of the area, the records written under it included.
class FileLockScope {
 public:
  explicit FileLockScope(rt::dbf::WorkArea& area);
  ~FileLockScope();
  FileLockScope(const FileLockScope&) = delete;
  FileLockScope& operator=(const FileLockScope&) = delete;

 private:
  rt::dbf::WorkArea& area_;
};

}  // namespace framework
