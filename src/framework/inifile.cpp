/*
 * Reads settings files into sections of key and value pairs, writes them back, and enciphers the
 * values that must not stand there in plain text. Parser fills an IniData, following include
 * lines; format_ini and write_ini turn it back into a file. INIBOLKIVESZ, INIMOD and INIBOLTOROL
 * read the whole file on each call, and the latter two write it back only after a change. Program
 * folder, cipher key and message hook are shared globals; the cipher key must be set before a
 * non-empty protected value is read or stored.
 */
#include "framework/inifile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <set>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"

namespace framework {
namespace fs = rt::core::fs;
using namespace rt::core::literals;

namespace {

// Line breaks are not in the list because split_lines has already cut the text at them.
constexpr std::string_view kBlanks = " \t\f\v";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Physical lines of a text, whatever its line ends.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into text, which must outlive them. Empty lines are kept, and "a\r\nb\rc"
  // gives "a", "b" and "c".
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    // Skips the second half of a "\r\n" pair, which would otherwise add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A known key keeps its place and gets the new value, so keys stay unique within a section and the
// order of the file is preserved. Keys are compared exactly, case included.
void set_entry(IniEntries& entries, std::string_view key, std::string_view value) {
  for (auto& [k, v] : entries)
    if (k == key) {
      v = value;
      return;
    }
  entries.emplace_back(std::string(key), std::string(value));
}

// The include name as written: blanks and optional double quotes around it,
// backslashes as the files written on Windows have them.
fs::Path include_path(std::string_view name, const fs::Path& folder) {
  name = trim(name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = trim(name.substr(1, name.size() - 2));
  std::string path(name);
  for (auto& c : path)
    if (c == '\\') c = '/';
  const fs::Path p(path);
  return p.is_absolute() ? p : folder / p;
}

// "include name", but not a key that happens to be called include.
bool is_include(std::string_view l) {
  // Nine characters are the least that can hold the word, one blank and one character of a name.
  // "include = x" is a key because its rest starts with "=", and "include=x" because no blank
  // follows the word.
  if (!l.starts_with("include") || l.size() < 9 || kBlanks.find(l[7]) == std::string_view::npos) return false;
  const auto rest = trim(l.substr(8));
  return !rest.empty() && rest.front() != '=' && rest.front() != ':';
}

// Fills one IniData from a text and the files it includes; parse and include call each other, one
// level for each nested file.
class Parser {
 public:
  explicit Parser(IniData& out) : out_(out) {}

  void parse(std::string_view text, const fs::Path& folder) {
    const auto lines = split_lines(text);
    // Local to each call, so an included file starts at top level and cannot change the section of
    // the file that includes it.
    std::string section;  // "" while at top level
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line(trim(lines[i]));
      // A line ending in " ||" goes on in the next one. Just the two bars are dropped, so "a = 1
      // ||" followed by "  2" becomes "a = 1 2". Joining comes before the comment tests, so a
      // comment ending this way takes the next line with it.
      while (line.size() >= 3 && line.ends_with(" ||")) {
        line.resize(line.size() - 2);
        if (++i >= lines.size()) break;
        line += trim(lines[i]);
      }
      // A semicolon starts a comment at the front of a line only, while "#" cuts anywhere: "a = 1
      // ; x" has the value "1 ; x", but "a = 1 # x" has "1".
      if (!line.empty() && line.front() == ';') continue;
      if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
      const std::string_view l = trim(line);
      if (l.empty()) continue;
      // Tested before the separators, since a name such as "c:\x.ini" contains a colon and would
      // be split into key and value.
      if (is_include(l)) {
        include(include_path(l.substr(8), folder));
      } else if (l.front() == '[' && l.back() == ']') {
        // "[]" gives the empty name and so leads back to the top level.
        section = trim(l.substr(1, l.size() - 2));
        out_.add_section(section);
      } else if (const auto sep = l.find_first_of("=:"); sep != std::string_view::npos) {
        const auto key = trim(l.substr(0, sep));
        if (!key.empty()) out_.set(section, key, trim(l.substr(sep + 1)));
      }
    }
  }

  void include(const fs::Path& file) {
    const auto found = fs::find_existing(file.lexically_normal());
    // A file that cannot be found is passed over silently; read_ini therefore checks for its own
    // file beforehand.
    if (!found) return;
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(*found, ec).string();
    // The set holds the files being read at the moment, by canonical path. Each is taken out after
    // its parse, so a file may be included twice in a row but not from within itself.
    if (!reading_.insert(canonical).second) return;  // an include loop
    if (const auto text = fs::read_file(*found)) parse(*text, found->parent_path());
    reading_.erase(canonical);
  }

 private:
  IniData& out_;
  std::set<std::string> reading_;
};

// Mixes the high bits down into the low byte, the one KeyStream::at keeps. Values already stored
// depend on these exact steps and constants.
std::uint32_t mix32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x85EBCA6BU;
  x ^= x >> 13;
  x *= 0xC2B2AE35U;
  x ^= x >> 16;
  return x;
}

// The keystream byte of every position of a text under a key.
class KeyStream {
 public:
  // Keeps a view of the key, so the key must outlive this object. The seed depends on the order of
  // the key's bytes, and its multiplication wraps at 32 bits.
  explicit KeyStream(std::string_view key) : key_(key) {
    for (unsigned char c : key) seed_ = (seed_ ^ c) * 16777619U;
  }
  unsigned char at(size_t i) const {
    // With no key bytes, i % key_.size() would divide by zero.
    if (key_.empty()) return 0;
    const auto k = static_cast<unsigned char>(key_[i % key_.size()]);
    return static_cast<unsigned char>(mix32((seed_ + static_cast<std::uint32_t>(i) * 0x9E3779B9U) ^ k));
  }
  // Stands in for the byte before the first one: the key's length, modulo 256.
  unsigned char chain_start() const { return static_cast<unsigned char>(key_.size()); }

 private:
  std::string_view key_;
  std::uint32_t seed_ = 2166136261U;
};

fs::Path g_program_folder = ".";
std::string g_cipher_key;

void to_stderr(const std::string& text) { std::fprintf(stderr, "%s\n", rt::core::cp852_to_utf8(text).c_str()); }
// set_message_hook puts to_stderr back when given an empty hook, so callers need not test this
// one.
MessageHook g_message_hook = to_stderr;

// Throws while no key is set. CRYPT and DE1 return early for an empty text, so that case needs no
// key.
const std::string& cipher_key() {
  if (g_cipher_key.empty()) {
    rt::core::Error e;
    e.code = rt::core::ErrorCode::argument;
    e.subsystem = "INI";
    e.description = "No cipher key: rodaro.key is missing from the program folder";
    throw rt::core::RuntimeError(std::move(e));
  }
  return g_cipher_key;
}

// Where a file keeps its keys, by the file's upper-cased name.
std::string_view key_section(const std::string& upper_file) {
  return upper_file == "PARAM.INI" || upper_file == "ZEQRUN.INI" || upper_file == "UJVERZIO.INI" ? "global" : "";
}

// Decides for reading and writing alike whether a value is stored enciphered; both sides must ask
// it, or a value would be read in another form than it was stored.
bool is_protected(const std::string& upper_file, std::string_view key) {
  return upper_file == "PARAM.INI" && rt::core::upper(key) == "TUL";
}

}  // namespace

// ---------------------------------------------------------------------------

const IniEntries* IniData::entries_of(std::string_view section) const {
  // The empty name stands for the top level, so null is returned only for a named section that
  // does not exist.
  if (section.empty()) return &top_;
  for (const auto& s : sections_)
    if (s.name == section) return &s.entries;
  return nullptr;
}

IniEntries* IniData::entries_of(std::string_view section) {
  return const_cast<IniEntries*>(std::as_const(*this).entries_of(section));
}

std::optional<std::string> IniData::get(std::string_view section, std::string_view key) const {
  if (const auto* entries = entries_of(section))
    for (const auto& [k, v] : *entries)
      if (k == key) return v;
  return std::nullopt;
}

IniEntries& IniData::add_section(std::string_view section) {
  // A header repeated in a file continues the section already there instead of starting a second
  // one.
  if (auto* entries = entries_of(section)) return *entries;
  return sections_.emplace_back(IniSection{std::string(section), {}}).entries;
}

bool IniData::set(std::string_view section, std::string_view key, std::string_view value) {
  auto* entries = &add_section(section);
  // False tells INIMOD that nothing changed and the file need not be written.
  if (const auto old = get(section, key); old && *old == value) return false;
  set_entry(*entries, key, value);
  return true;
}

// A section that loses its last key stays, and format_ini still writes its header.
bool IniData::remove(std::string_view section, std::string_view key) {
  auto* entries = entries_of(section);
  if (!entries) return false;
  for (auto it = entries->begin(); it != entries->end(); ++it)
    if (it->first == key) {
      entries->erase(it);
      return true;
    }
  return false;
}

IniData parse_ini(std::string_view text, const fs::Path& folder) {
  IniData data;
  Parser(data).parse(text, folder);
  return data;
}

std::optional<IniData> read_ini(const fs::Path& file) {
  if (!fs::file_exists(file)) return std::nullopt;
  IniData data;
  // Going through include registers the file itself as being read, so a file that includes itself
  // is caught.
  Parser(data).include(file);
  return data;
}

std::string format_ini(const IniData& data) {
  std::string out;
  // Top-level entries must come first: after a header they would be read back as part of that
  // section.
  for (const auto& [k, v] : data.top_level()) out += k + " = " + v + "\r\n";
  for (const auto& s : data.sections()) {
    out += "\r\n[" + s.name + "]\r\n";
    for (const auto& [k, v] : s.entries) out += k + "=" + v + "\r\n";
  }
  return out;
}

// Writes the complete text to a temporary file beside the target and then renames it over the
// target, so a failed write does not leave a half-written settings file. The process id in the
// name keeps two processes from using the same temporary file.
void write_ini(const fs::Path& file, const IniData& data) {
  const auto target = fs::resolve(file);
  auto temp = target;
  temp += "." + std::to_string(::getpid()) + ".tmp";
  bool written = fs::write_file(temp, format_ini(data));
  if (written && fs::file_exists(target)) {  // the new file keeps the old one's permissions
    std::error_code ec;
    // Errors end up in ec and are ignored: failing to copy the permissions does not stop the
    // write.
    std::filesystem::permissions(temp, std::filesystem::status(target, ec).permissions(), ec);
  }
  if (!written || !fs::rename(temp, target)) {
    fs::remove_file(temp);
    rt::core::Error e;
    e.code = rt::core::ErrorCode::write;
    e.subsystem = "INI";
    e.description = "Write error";
    e.filename = target.string();
    throw rt::core::RuntimeError(std::move(e));
  }
}

// ---------------------------------------------------------------------------

void set_program_folder(fs::Path folder) { g_program_folder = std::move(folder); }
const fs::Path& program_folder() { return g_program_folder; }

void set_message_hook(MessageHook hook) { g_message_hook = hook ? std::move(hook) : MessageHook(to_stderr); }

void set_cipher_key(std::string key) { g_cipher_key = std::move(key); }

std::optional<std::string> read_cipher_key(const fs::Path& folder) {
  const auto text = fs::read_file(folder / "rodaro.key");
  if (!text) return std::nullopt;
  // Just the first line counts, and it is not trimmed, so blanks in it belong to the key. The
  // caller still has to pass the result to set_cipher_key.
  std::string key = text->substr(0, text->find_first_of("\r\n"));
  if (key.empty()) return std::nullopt;
  return key;
}

// Each output byte is the text byte plus the keystream byte plus the previous output byte, modulo
// 256: 65 + 200 + 10 = 275 gives 19.
std::string encipher(std::string_view text, std::string_view key) {
  const KeyStream ks(key);
  std::string out(text.size(), '\0');
  unsigned char prev = ks.chain_start();
  for (size_t i = 0; i < text.size(); ++i) {
    prev = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) + ks.at(i) + prev);
    out[i] = static_cast<char>(prev);
  }
  return out;
}

std::string decipher(std::string_view text, std::string_view key) {
  const KeyStream ks(key);
  std::string out(text.size(), '\0');
  unsigned char prev = ks.chain_start();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    out[i] = static_cast<char>(static_cast<unsigned char>(c - ks.at(i) - prev));
    // The chain runs over the enciphered bytes, so prev takes c and not the decoded byte. Undoing
    // the example of encipher: 19 - 200 - 10 = -191, which is 65 modulo 256.
    prev = c;
  }
  return out;
}

std::string CRYPT(std::string_view text) {
  if (text.empty()) return {};
  // Hex digits keep the raw bytes from containing a line break, "#" or outer blanks, which the
  // parser would cut.
  return rt::core::hex_encode(encipher(text, cipher_key()));
}

std::string DE1(std::string_view hex_text) {
  if (hex_text.empty()) return {};
  return decipher(rt::core::hex_decode(hex_text), cipher_key());
}

// Takes raw enciphered bytes, not hex as DE1 does, and the caller's key; without a key the text
// comes back unchanged.
std::string DE(std::string_view text, const std::optional<std::string>& key) {
  if (!key || text.empty()) return std::string(text);
  return decipher(text, *key);
}

// ---------------------------------------------------------------------------

namespace {

// A settings file as the key functions address it: its name upper-cased, the
// folder (the program folder by default), and where its keys lie.
struct KeyFile {
  std::string name;
  fs::Path folder;
  std::string_view section;

  // Members are initialised in the order they are declared, so name is ready when section is
  // worked out from it. The section view points to a string literal and stays valid.
  KeyFile(std::string_view file, const std::optional<fs::Path>& dir)
      : name(rt::core::upper(file)), folder(dir ? *dir : program_folder()), section(key_section(name)) {}
  fs::Path path() const { return folder / name; }
};

}  // namespace

std::string INIBOLKIVESZ(std::string_view key, std::string_view file, const std::optional<fs::Path>& folder) {
  const KeyFile f(file, folder);
  const auto data = read_ini(f.path());
  // A missing file ends the program through QuitRequest once the message is shown, while a missing
  // key just gives "".
  if (!data) {
    g_message_hook("Hiányzó file a rendszerben, kérem telepítse újra a rendszert."_852 + f.folder.string() + "/" +
                   f.name);
    throw rt::core::QuitRequest(0);
  }
  const std::string value = data->get(f.section, key).value_or("");
  return is_protected(f.name, key) ? DE1(value) : value;
}

void INIMOD(std::string_view key, std::string_view value, std::string_view file,
            const std::optional<fs::Path>& folder) {
  const KeyFile f(file, folder);
  // A missing file counts as empty, so the first value stored creates it.
  IniData data = read_ini(f.path()).value_or(IniData{});
  // Enciphering gives the same result for the same value and key, so set can compare the stored
  // forms and an unchanged value causes no write.
  const std::string stored = is_protected(f.name, key) ? CRYPT(value) : std::string(value);
  if (data.set(f.section, key, stored)) write_ini(f.path(), data);
}

void INIBOLTOROL(std::string_view key, std::string_view file, const std::optional<fs::Path>& folder) {
  const KeyFile f(file, folder);
  auto data = read_ini(f.path());
  // A missing file or key is no error here and leaves the disk untouched.
  if (data && data->remove(f.section, key)) write_ini(f.path(), *data);
}

}  // namespace framework
