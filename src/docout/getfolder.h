// The folder chooser (GETFOLDER), and the folder of a kind of output file that the lists'
// printer asks for through a call by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/entry_points.h"

namespace docout {

//! The chooser in folder mode, from the home folder and free to go up to "/"; the title, or
//! "Válasszon mappát" without one. The chosen folder with "/" separators; nothing on Esc.
std::optional<std::string> GETFOLDER(std::optional<std::string_view> title = std::nullopt);

//! The folder kept for a kind of output file ("afabev", "importszla", "ms_pdf"), offered or
//! chosen anew, as the VAT subsystem keeps them; "" when the user leaves. The VAT subsystem
//! installs it; until then the lists find no folder and their printer asks for the file.
extern framework::EntryPoint<std::string(std::string_view kind)> MAPPAVALASZT;

}  // namespace docout
