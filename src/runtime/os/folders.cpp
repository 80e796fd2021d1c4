// The user's folders and the program file.
#include "runtime/os/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

namespace rt::os {

std::filesystem::path home_folder() {
  // An empty HOME counts as unset.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

std::filesystem::path documents_folder() {
  // With an error code is_directory answers false instead of throwing, so a folder that cannot be
  // examined simply leads to the next choice.
  std::error_code ec;
  if (const char* docs = std::getenv("XDG_DOCUMENTS_DIR"); docs != nullptr && *docs != '\0')
    if (std::filesystem::is_directory(docs, ec)) return docs;
  const std::filesystem::path home = home_folder();
  if (std::filesystem::is_directory(home / "Documents", ec)) return home / "Documents";
  return home;
}

std::filesystem::path drive_root(char letter) {
  // Taken as it is, without checking that the folder exists, and before the letter is looked at.
  if (const char* root = std::getenv("VORN_DRIVE_ROOT"); root != nullptr && *root != '\0') return root;
  // isalpha and tolower are undefined for negative values, which a plain char may hold. 'C' gives
  // /mnt/c; a character that is no letter goes straight to the home folder.
  const unsigned char u = static_cast<unsigned char>(letter);
  std::error_code ec;
  if (std::isalpha(u)) {
    const std::filesystem::path mounted = std::filesystem::path("/mnt") / std::string(1, static_cast<char>(std::tolower(u)));
    if (std::filesystem::is_directory(mounted, ec)) return mounted;
  }
  return home_folder();
}

std::filesystem::path exe_file() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace rt::os
