// Placeholder until the posting templates land.
#include "masterdata/esemeny.h"

namespace masterdata {

void ESEMENYEK() {}
void GAZDESEM(const std::string&, std::vector<services::KontirSor>*, char, std::string*) {}
framework::PickedCode KODKIV_ESEM(const std::string&, int, const std::string&) { return std::nullopt; }
bool KODGET_KKOD(std::string_view mode, const std::optional<framework::CodeNamePlace>&, std::string& code,
                 const std::string&) {
  return mode == "N" && code.find_first_not_of(' ') == std::string::npos;
}
bool esemeny_sorai(const std::string&, const std::string&, std::vector<services::KontirSor>&, std::string&) {
  return false;
}

}  // namespace masterdata
