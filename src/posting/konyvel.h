// Posting: the entry being edited and its debit and credit lines, held for the whole run
// by the posting subsystem itself; the shell only puts a state in force for the run.
#pragma once

#include "services/ujfokpr_kontir.h"

namespace posting {

// The line array and the state that holds it are defined once, below posting, so that the
// read-only entry views of the services show the same lines (services/ujfokpr_kontir.h).
using services::KontirSor;
using services::PostingState;
using services::posting_state;
using services::posting_state_slot;
using services::PostingStateScope;

}  // namespace posting
