// Placeholder until the references land: every reference is valid and nothing is shown.
#include "posting/konyvel_hiv.h"

namespace posting {

bool HIVSZAMELL(std::string_view) { return true; }
bool HMKIVESZ(std::string_view, std::string_view) { return true; }
SzlaAdatok SZLAADATOK(std::string_view, std::string_view) { return {}; }
std::optional<std::string> HIVATKOZASOK() { return std::nullopt; }
std::string NYANAL_HIVSZAM() { return {}; }
std::string CEGKERES() { return {}; }
void HMKIVESZ1() {}
bool SZLAINFO(std::string_view) { return false; }
std::string SHB_H(std::string_view) { return {}; }
std::string SHOWB_H(rt::widgets::Browse&, std::string_view) { return {}; }
std::size_t MHOSSZ(const std::vector<std::vector<std::string>>&, std::size_t, std::size_t minimum) { return minimum; }

}  // namespace posting
