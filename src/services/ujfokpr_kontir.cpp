// The line array of the entry in hand (KONTIR) and the program-wide posting state that holds it.
#include "services/ujfokpr_kontir.h"

namespace services {

namespace {

PostingState g_default_posting_state;
PostingState* g_posting_state = &g_default_posting_state;

}  // namespace

PostingState& posting_state() { return *g_posting_state; }

PostingState*& posting_state_slot() { return g_posting_state; }

}  // namespace services
