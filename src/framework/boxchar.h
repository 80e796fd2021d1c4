// The character sets of the program: box-drawing characters of code pages 852
// and 1250, the switch between the two, and letter and digit tests by their tables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace framework {

//! The box characters of `codes` in the current code page. Codes are separated
//! by anything other than A-Z and 0-9; each names a character of the style
//! (H, V, RD/DR, LD/DL, RU/UR, LU/UL, RV/VR, LV/VL, DH/HD, UH/HU, HV/VH for
//! "single" and "double"; L, M, D for "shade"; U, L, F for "full") and digits
//! after it repeat it ("H10"). An unknown style counts as "single", an unknown
//! code gives nothing. The default is a frame: top-left, top, top-right, right,
//! bottom-right, bottom, bottom-left, left.
std::string BOXCHAR(std::string_view style = "single", std::string_view codes = "RD,H,LD,V,LU,H,RU,V");

//! Makes "HU852" or "HUWIN" (Windows-1250) the run time's code page and returns
//! the name in force before; any other name is the run-time error "Unsupported
//! CodePage" (subsystem "SETCP", subcode 9999). Without a name: the current name.
std::string SETCODEPAGE(std::optional<std::string_view> name = std::nullopt);

//! The first character of `text` is a letter (a digit) by the table of
//! `code_page` ("HU852" or "HUWIN"; the current one when none); false for any
//! other code-page name and for an empty text.
bool ISALPHA(std::string_view text, std::optional<std::string_view> code_page = std::nullopt);
bool ISDIGIT(std::string_view text, std::optional<std::string_view> code_page = std::nullopt);

//! Every character replaced by its form without diacritics in the table of
//! `code_page` (or the current one); unchanged for any other code-page name.
std::string BVT_UNACCENT(std::string_view text, std::optional<std::string_view> code_page = std::nullopt);

}  // namespace framework
