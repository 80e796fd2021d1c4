// Placeholder until the currency header lands.
#include "posting/konyvel_dev.h"

namespace posting {

void DEVROGZFEJ() {}
bool ARFKONTROLL(std::string_view, int, double) { return true; }
bool ARFKONTROLLMNB(double) { return true; }
void FIFOROGZITES(std::string_view, std::string_view) {}

}  // namespace posting
