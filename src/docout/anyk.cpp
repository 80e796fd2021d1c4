// The form-filling program's folder and the start of its import.
#include "docout/anyk.h"

#include "docout/winreg.h"
#include "runtime/os/process.h"

namespace docout {

// Finds the form-filling program's folder from its registered open command and starts the import
// script there. ANYK_IMPORT takes the caller's folder or else asks ANYK_PATH, which reads the
// registry and cuts the command here. For example, "C:\anyk\run.bat" "%1" loses the placeholder,
// then the quotes, and leaves C:\anyk\.
std::string open_command_folder(std::string_view command) {
  std::string text(command);
  if (const size_t at = text.find("%1"); at != std::string::npos) {
    size_t begin = at;
    size_t end = at + 2;
    if (begin > 0 && text[begin - 1] == '"') --begin;
    if (end < text.size() && text[end] == '"') ++end;
    while (begin > 0 && text[begin - 1] == ' ') --begin;
    text.erase(begin, end - begin);
  }
  std::erase(text, '"');
  const size_t sep = text.find_last_of("/\\");
  return sep == std::string::npos ? std::string() : text.substr(0, sep + 1);
}

std::optional<std::string> ANYK_PATH() {
  const rt::core::Value command = GETREGISTRY(2, kFormFillerOpenCommandKey);
  // A missing or non-text value counts as no command.
  if (!command.is_text() || command.as_text().empty()) return std::nullopt;
  return open_command_folder(command.as_text());
}

std::optional<long> ANYK_IMPORT(std::string_view file, std::optional<std::string_view> folder) {
  std::string dir;
  if (folder) {
    dir = std::string(*folder);
  } else if (auto found = ANYK_PATH()) {
    dir = std::move(*found);
  }
  // Also catches a command without any separator, whose folder part is empty.
  if (dir.empty()) return std::nullopt;
  if (dir.back() != '/' && dir.back() != '\\') dir += '/';
  return rt::os::start_process({dir + std::string(rt::os::kFormFillerImportScript), std::string(file)});
}

}  // namespace docout
