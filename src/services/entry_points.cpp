// The services' part of the calls by name: what they install into the entry points that
// lower layers call them through.
#include "services/entry_points.h"

namespace services {

// Nothing yet: the shell and the subsystems above call the services directly, and the
// framework below has no need of them so far.
void install_entry_points() {}

}  // namespace services
