// The hand-over to the tax authority's form-filling program: its folder, from the open command
// registered for its file class, and the start of its import script with an XML file.
//
//   Rule 1: the script is started from an argument vector {script, file}, never through a
//           shell, and is not waited for (rt::os::start_process).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace docout {

//! The key whose default value is the form-filling program's open command.
inline constexpr std::string_view kFormFillerOpenCommandKey = "Software\\Classes\\anyk_xcz\\Shell\\Open\\Command";

//! The open command's folder with its closing separator: "%1" with its quotes and the blanks
//! before it, then every other double quote removed, and the program's name cut off.
//! Nothing when no command is registered.
std::optional<std::string> ANYK_PATH();
//! The folder part of an open command, as ANYK_PATH takes it.
std::string open_command_folder(std::string_view command);

//! Starts the folder's import script with `file` (folder: ANYK_PATH()); the process id,
//! negative when the start failed; nothing when there is no folder.
std::optional<long> ANYK_IMPORT(std::string_view file, std::optional<std::string_view> folder = std::nullopt);

}  // namespace docout
