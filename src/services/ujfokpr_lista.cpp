/*
 * Keeps the list state in force behind a replaceable pointer; the reset and the period caption
 * both work on it.
 */
#include "services/ujfokpr_lista.h"

#include "runtime/core/picture.h"
#include "runtime/core/value.h"
#include "services/ujfokpr_nyelv.h"

namespace services {
namespace {

ListaState g_default_lista_state;
ListaState* g_lista_state = &g_default_lista_state;

}  // namespace

ListaState& lista_state() { return *g_lista_state; }
ListaState*& lista_state_slot() { return g_lista_state; }

void clear_list_lines() {
  ListaState& s = lista_state();
  const int language = s.LNYELV;
  // Replaces the whole state, so a field added to ListaState is also reset unless saved like the
  // language.
  s = ListaState{};
  s.LNYELV = language;
}

std::string period_caption(std::string_view from, std::string_view to) {
  // "@R" inserts the dots without using up digits: "20240131" becomes "2024.01.31".
  auto shown = [](std::string_view d) { return rt::core::transform(rt::core::Value(std::string(d)), "@R 9999.99.99"); };
  return KIV(54) + ": " + shown(from) + " - " + shown(to);
}

}  // namespace services
