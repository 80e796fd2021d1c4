// The master-data subsystem's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#include "masterdata/entry_points.h"

#include "framework/kodbe.h"
#include "masterdata/naplok.h"

namespace masterdata {

void install_entry_points() {
  // F3 on a journal field: the kinds its owner allows (none set: every journal), any journal.
  framework::NAPLOVAL.install([](int mode, const std::string& kinds) -> framework::PickedCode {
    return NAPLOVAL(kinds.empty() ? std::nullopt : std::optional<std::string>(kinds), mode);
  });
}

}  // namespace masterdata
