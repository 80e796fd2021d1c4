// Placeholder until the journal browse lands.
#include "posting/konyvel_naplo.h"

namespace posting {

void KONYVELES() {}
void TETELKERES() {}
bool STORNO() { return false; }
bool NAPLOMODOSITAS() { return false; }
bool ELL21(const rt::core::Value&, std::string_view) { return false; }
std::string SHB_TALAL(const std::vector<TalalSor>&, std::size_t, int, bool) { return {}; }
std::string SHOWBLOCK_TALAL(rt::widgets::Browse&, int, const std::vector<TalalSor>&, bool) { return {}; }

}  // namespace posting
