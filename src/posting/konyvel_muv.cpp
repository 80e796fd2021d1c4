// Placeholder until the line operations land.
#include "posting/konyvel_muv.h"

namespace posting {

bool FOOSSZEG(const KontirHely&, std::string_view, double, bool, const Uzenet&) { return false; }
void SZAZALEKSZETOSZTAS(const KontirHely&, std::string_view) {}
bool TEMAREND(const KontirHely&) { return false; }
std::string SHOWBLOCK_TEMA(rt::widgets::Browse&, int) { return {}; }
bool ELL3(std::string_view) { return true; }

}  // namespace posting
