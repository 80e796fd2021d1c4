// Posting: the entry model, the line writer and the shared state of the posting function.
#include "posting/konyvel.h"

namespace posting {

namespace {

KonyvelesState g_default_konyveles;
KonyvelesState* g_konyveles = &g_default_konyveles;

}  // namespace

KonyvelesState& konyveles_state() { return *g_konyveles; }

KonyvelesState*& konyveles_state_slot() { return g_konyveles; }

}  // namespace posting
