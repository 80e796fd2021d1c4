// Placeholder until the line editor lands.
#include "posting/konyvel_kontir.h"

namespace posting {

std::string KONTIROZ(int) { return {}; }
std::string KONTIR_TBROWSE(int, std::string_view, std::string_view, int) { return {}; }

}  // namespace posting
