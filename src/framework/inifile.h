// Settings files of the installation (PARAM.INI, ZEQRUN.INI, UJVERZIO.INI ...):
// the ini reader and writer, key access by file, and the cipher of the owner name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/files.h"

namespace framework {

// ---------------------------------------------------------------------------
// The ini format.
//
// Read: lines end in LF, CR LF or CR and are trimmed; a line ending in " ||"
// goes on in the next line (the "||" is dropped, the blank before it stays);
// a line whose first character is ";" is a comment and "#" starts a comment
// anywhere; "include <file>" reads another file, named relative to the folder of
// the file that includes it, into the same result (its lines before its first
// section are top-level keys; an include that is missing or already being read
// is skipped); "[name]" opens a section (name trimmed, case kept); "key = value"
// or "key : value" (split at the first "=" or ":") defines a key, both sides
// trimmed. Keys and section names are case-sensitive; a key defined twice keeps
// its first place and its last value.
//
// Written: top-level keys as "key = value", then per section an empty line,
// "[name]" and "key=value" lines, with CR LF line ends as the installations'
// own files have. Comments, includes and blank lines are not kept.
// ---------------------------------------------------------------------------

using IniEntries = std::vector<std::pair<std::string, std::string>>;

struct IniSection {
  std::string name;
  IniEntries entries;
};

class IniData {
 public:
  //! The value of `key` at top level (`section` empty) or in a section; nullopt when absent.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  //! Sets a key, creating the section when needed; false when it already held `value`.
  bool set(std::string_view section, std::string_view key, std::string_view value);
  //! Removes a key; false when it was not there.
  bool remove(std::string_view section, std::string_view key);
  //! The keys of a section, the section added at the end when missing ("" is the top level).
  IniEntries& add_section(std::string_view section);

  const IniEntries& top_level() const { return top_; }
  const std::vector<IniSection>& sections() const { return sections_; }

 private:
  IniEntries* entries_of(std::string_view section);
  const IniEntries* entries_of(std::string_view section) const;

  IniEntries top_;
  std::vector<IniSection> sections_;
};

//! Parses the text of a settings file; `folder` resolves its include lines.
IniData parse_ini(std::string_view text, const rt::core::fs::Path& folder);
//! Reads a settings file with its includes; nullopt when the file does not exist.
std::optional<IniData> read_ini(const rt::core::fs::Path& file);
//! The text of a settings file in the written-back form.
std::string format_ini(const IniData& data);
//! Replaces the file through a temporary file beside it, so a crash never leaves
//! half a settings file; throws a RuntimeError when it cannot be written.
void write_ini(const rt::core::fs::Path& file, const IniData& data);

// ---------------------------------------------------------------------------
// Program-wide settings of this module, set once by the start-up.
// ---------------------------------------------------------------------------

//! The program folder (PATH0): the default folder of the key functions below.
//! Until the start-up sets it, the current folder.
void set_program_folder(rt::core::fs::Path folder);
const rt::core::fs::Path& program_folder();

//! Shows a message to the user and waits (the message dialog). The shell
//! installs the dialog at start-up; until then the message, converted to UTF-8,
//! goes to stderr. Texts are code page 852, ";" breaks lines.
using MessageHook = std::function<void(const std::string& text)>;
void set_message_hook(MessageHook hook);

//! The cipher key text (_CR). It belongs to the installation and never to the
//! program: the start-up reads it with read_cipher_key() from the file
//! "rodaro.key" in the program folder and hands it to set_cipher_key(). An empty
//! key means none; CRYPT and DE1 of a non-empty text then throw a RuntimeError
//! rather than write or read a value under a wrong key.
void set_cipher_key(std::string key);
//! The first line of "rodaro.key" in `folder` (its line end removed); nullopt
//! when the file is missing or its first line is empty.
std::optional<std::string> read_cipher_key(const rt::core::fs::Path& folder);

// ---------------------------------------------------------------------------
// The string cipher. Byte for byte and total on all 256 byte values, so a
// text keeps its length (passwords fit their fields):
//   s0  = FNV-1a (32 bit) of the key bytes
//   k_i = low byte of mix32((s0 + i * 0x9E3779B9) xor key[i mod n])   (0 for n = 0)
//   c_i = p_i + k_i + c_(i-1)  (mod 256), c_(-1) = n mod 256
// where mix32 is the finaliser x ^= x>>16; x *= 0x85EBCA6B; x ^= x>>13;
// x *= 0xC2B2AE35; x ^= x>>16. Values written by another cipher cannot be read:
// an installation's existing "tul" must be stored again through INIMOD.
// ---------------------------------------------------------------------------

std::string encipher(std::string_view text, std::string_view key);
std::string decipher(std::string_view text, std::string_view key);

//! The upper-case hex text of the cipher of `text` under the cipher key; "" for "".
std::string CRYPT(std::string_view text);
//! The inverse of CRYPT; "" stays "".
std::string DE1(std::string_view hex_text);
//! Deciphers a text that is not hex-encoded; returned unchanged when `key` is
//! none or the text is empty.
std::string DE(std::string_view text, const std::optional<std::string>& key);

// ---------------------------------------------------------------------------
// Keys of the settings files. The file name is compared upper-cased:
// "PARAM.INI", "ZEQRUN.INI" and "UJVERZIO.INI" keep their keys in [global],
// every other file at top level. The key "tul" of PARAM.INI (compared
// upper-cased) is stored as CRYPT of its value.
// ---------------------------------------------------------------------------

//! The key's value; "" when absent. A missing file is the installation check of
//! every start: the message "Hiányzó file a rendszerben, kérem telepítse újra a
//! rendszert." + folder + "/" + FILE goes through the message hook, then
//! rt::core::QuitRequest(0) is thrown.
std::string INIBOLKIVESZ(std::string_view key, std::string_view file = "PARAM.INI",
                         const std::optional<rt::core::fs::Path>& folder = std::nullopt);

//! Sets a key; the file is written back only when the value changed (a missing
//! [global] section is created; a missing file is created).
void INIMOD(std::string_view key, std::string_view value, std::string_view file = "PARAM.INI",
            const std::optional<rt::core::fs::Path>& folder = std::nullopt);

//! Removes a key; the file is written back only when the key was there.
void INIBOLTOROL(std::string_view key, std::string_view file = "PARAM.INI",
                 const std::optional<rt::core::fs::Path>& folder = std::nullopt);

}  // namespace framework
