// The installation's settings store: typed values under keys, kept in one text file
// ("registry.ini" in the program folder) in place of the registry a Windows installation has.
//
// The file, which a person may read and mend:
//
//   [HKEY_CURRENT_USER\Software\Classes\anyk_xcz\Shell\Open\Command]
//   @="\"/opt/abevjava/abevjava_start.sh\" \"%1\""
//   "Counter"=dword:0000002a
//
// a section per key (the root's long name, "\", the key path), a line per value: "@" for the
// key's default value, else the quoted name; a text in double quotes with "\\", "\"" and
// "\xHH" escapes (any byte below 32 is written as "\xHH", so a line never breaks), or a
// 32-bit number as "dword:" and eight hexadecimal digits.
//
//   Rule 1: keys and value names are compared case-blind (ASCII letters); a key or value is
//           written back in the case it was first stored with.
//   Rule 2: a missing, unreadable or garbled file reads as empty: lines that do not parse are
//           passed over, never an error.
//   Rule 3: every change rereads the file under an exclusive lock of the file itself, writes the
//           whole new text into a temporary file beside it and renames that onto it, so a
//           reader sees the old file or the new one, and two processes setting values at once
//           lose neither value. A lock taken on a file that a rename has just replaced is
//           dropped and taken again on the new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rt::os {

//! A stored value: a text (bytes as given) or a 32-bit number.
using SettingValue = std::variant<std::string, std::uint32_t>;

//! The long names of the roots, in the order of the registry's predefined keys.
inline constexpr std::string_view kClassesRoot = "HKEY_CLASSES_ROOT";
inline constexpr std::string_view kCurrentUser = "HKEY_CURRENT_USER";
inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr std::string_view kUsers = "HKEY_USERS";
inline constexpr std::string_view kCurrentConfig = "HKEY_CURRENT_CONFIG";

//! The file name of the store in the program folder.
inline constexpr std::string_view kSettingsFileName = "registry.ini";

class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

  //! The value `name` ("" or "@": the default value) of `key` (root name + "\" + path);
  //! nullopt when the key or value is not stored.
  std::optional<SettingValue> get(std::string_view key, std::string_view name) const;
  //! Stores a value (rule 3); false when the file cannot be written.
  bool set(std::string_view key, std::string_view name, const SettingValue& value) const;
  //! Removes a value (rule 3); false when it was not stored or the file cannot be written.
  bool remove(std::string_view key, std::string_view name) const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// The text form, apart so that tests can feed it any bytes.
struct SettingLine {
  std::string name;  //!< "@" for the default value
  SettingValue value;
};
struct SettingSection {
  std::string key;
  std::vector<SettingLine> values;
};
//! Parses the file's text (rule 2).
std::vector<SettingSection> parse_settings(std::string_view text);
//! The file's text of `sections`.
std::string format_settings(const std::vector<SettingSection>& sections);

}  // namespace rt::os
