// Placeholder until the cash settlement and rounding land.
#include "posting/konyvel_kp.h"

namespace posting {

void KP_KIEGY(std::string_view) {}
void KP_KEREKITES() {}
void KP_KEREKITES(char, double, std::string_view) {}
void V_KUL(std::string_view) {}
bool V_KUL_ELL(double base, double vat) { return base == 0 || vat < base; }
void SZLAIMP_KONYV(std::vector<TalalSor>&) {}

}  // namespace posting
