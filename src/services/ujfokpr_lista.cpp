#include "services/ujfokpr_lista.h"

namespace services {
namespace {

ListaState g_default_state;
ListaState* g_state = &g_default_state;

}  // namespace

ListaState& lista_state() { return *g_state; }
ListaState*& lista_state_slot() { return g_state; }

void clear_list_lines() {
  ListaState& s = lista_state();
  const int language = s.LNYELV;
  s = ListaState{};
  s.LNYELV = language;
}

}  // namespace services
