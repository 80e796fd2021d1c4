// Posting: the entry being edited and its debit and credit lines, held for the whole run
// by the posting subsystem itself; the shell only puts a state in force for the run.
#include "posting/konyvel.h"

namespace posting {

namespace {

PostingState g_default_state;
PostingState* g_state = &g_default_state;

}  // namespace

PostingState& posting_state() { return *g_state; }

PostingState*& posting_state_slot() { return g_state; }

}  // namespace posting
