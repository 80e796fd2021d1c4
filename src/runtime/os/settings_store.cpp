// The settings store: its text form and its locked rewrite.
#include "runtime/os/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace rt::os {
namespace {

// Only A to Z are folded, whatever the locale, so the bytes of an accented UTF-8 letter must match
// exactly.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The unnamed value of a section is kept under "@", so an empty name and "@" reach the same entry.
std::string_view value_name(std::string_view name) { return name.empty() ? std::string_view("@") : name; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = ascii_lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

//! Reads a quoted text at `pos` (on the opening quote); nullopt when it is not one. `pos`
//! ends past the closing quote.
std::optional<std::string> read_quoted(std::string_view line, size_t& pos) {
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string out;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the end of the line has nothing to escape, so the text is refused.
    if (++pos >= line.size()) return std::nullopt;
    const char e = line[pos];
    if (e == 'x') {
      // `pos` is on the x, so both hex digits must lie within the line. For \x1b they are 1 and
      // 11, giving the byte 27.
      if (pos + 2 >= line.size()) return std::nullopt;
      const int hi = hex_digit(line[pos + 1]);
      const int lo = hex_digit(line[pos + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      // Leaves `pos` on the second digit; the loop's own step moves past it.
      pos += 2;
    } else if (e == '\\' || e == '"') {
      out += e;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// The counterpart of read_quoted. A line feed goes out as \x0a, so a value always stays on one
// line and the line-by-line parser cannot split it. Bytes from 128 up are written unchanged, which
// keeps UTF-8 readable.
void write_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 32 || b == 127) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Takes "name"="text" or "name"=dword:0000001f, with a bare @ in place of the quoted name for the
// unnamed value. Blanks around the equals sign or anything after the value make the whole line
// invalid.
std::optional<SettingLine> parse_value_line(std::string_view line) {
  SettingLine result;
  size_t pos = 0;
  if (line.starts_with('@')) {
    result.name = "@";
    pos = 1;
  } else {
    auto name = read_quoted(line, pos);
    if (!name || name->empty()) return std::nullopt;
    result.name = std::move(*name);
  }
  if (pos >= line.size() || line[pos] != '=') return std::nullopt;
  ++pos;
  const std::string_view rest = line.substr(pos);
  if (rest.starts_with("dword:")) {
    const std::string_view digits = rest.substr(6);
    // Exactly eight digits fill 32 bits, so the sum below cannot overflow; 0000001f gives 31.
    if (digits.size() != 8) return std::nullopt;
    std::uint32_t n = 0;
    for (const char c : digits) {
      const int d = hex_digit(c);
      if (d < 0) return std::nullopt;
      n = n * 16 + static_cast<std::uint32_t>(d);
    }
    result.value = n;
    return result;
  }
  auto text = read_quoted(line, pos);
  if (!text || pos != line.size()) return std::nullopt;
  result.value = std::move(*text);
  return result;
}

// The pointer leads into the vector and is good only until a section is added.
SettingSection* find_section(std::vector<SettingSection>& sections, std::string_view key) {
  for (auto& s : sections)
    if (same_name(s.key, key)) return &s;
  return nullptr;
}

std::optional<std::string> read_fd(int fd) {
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    text.append(buf, static_cast<size_t>(n));
  }
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write() may take only part of the text; the rest goes in the next round.
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

//! The file descriptor closes with the scope, and its lock with it.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

//! Rule 3: runs `change` on the stored sections under the file's lock and writes the result
//! when it answers true. False when nothing changed or the file could not be written.
bool rewrite(const std::filesystem::path& file, const std::function<bool(std::vector<SettingSection>&)>& change) {
  for (;;) {
    // The file is created when missing, because there must be something to lock.
    Fd lock{::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    if (lock.fd < 0) return false;
    // The zeroed fields matter: a length of 0 locks the whole file, and this kind of lock requires
    // l_pid to be 0. It belongs to this open file, so threads of one process that each open the
    // file also wait for each other.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (::fcntl(lock.fd, F_OFD_SETLKW, &fl) != 0)
      if (errno != EINTR) return false;
    struct stat held {}, named {};
    // `held` is the file that was locked, `named` the one the path leads to now. Changing the old
    // file after a rename would lose the other writer's settings.
    if (::fstat(lock.fd, &held) != 0) return false;
    if (::stat(file.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
      continue;  // another process renamed a new file in while we waited: lock that one
    const auto text = read_fd(lock.fd);
    std::vector<SettingSection> sections = text ? parse_settings(*text) : std::vector<SettingSection>{};
    // Refusing here leaves the stored file untouched, as the temporary one is not made yet.
    if (!change(sections)) return false;

    // The temporary file lies in the same folder, so rename() stays within one file system and
    // replaces the old file in one step. This is why get() can read without a lock: it opens
    // either the old file or the complete new one.
    std::string temp = file.string() + ".XXXXXX";
    Fd out{::mkstemp(temp.data())};
    if (out.fd < 0) return false;
    // mkstemp gives the owner alone access, so the old file's mode is copied. The data is synced
    // before the rename, so that a crash does not leave the name on a file whose contents never
    // reached the disk.
    const bool written = ::fchmod(out.fd, held.st_mode & 07777) == 0 && write_all(out.fd, format_settings(sections)) &&
                         ::fsync(out.fd) == 0;
    if (!written || ::rename(temp.c_str(), file.c_str()) != 0) {
      ::unlink(temp.c_str());
      return false;
    }
    return true;
  }
}

}  // namespace

// Lines that cannot be understood, and values before the first section, are skipped. As rewrite()
// writes back only what was parsed, such lines disappear at the next change.
std::vector<SettingSection> parse_settings(std::string_view text) {
  std::vector<SettingSection> sections;
  SettingSection* current = nullptr;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its line feed; the remaining text is then empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view key = line.substr(1, line.size() - 2);
      // A heading that comes again, in any case, continues the earlier section instead of starting
      // a second one.
      current = find_section(sections, key);
      if (!current) current = &sections.emplace_back(SettingSection{std::string(key), {}});
      continue;
    }
    if (!current) continue;
    auto value = parse_value_line(line);
    if (!value) continue;
    bool replaced = false;
    // For a repeated name the later value wins, but the first one's position and spelling stay.
    for (auto& v : current->values)
      if (same_name(v.name, value->name)) {
        v.value = std::move(value->value);
        replaced = true;
      }
    if (!replaced) current->values.push_back(std::move(*value));
  }
  return sections;
}

std::string format_settings(const std::vector<SettingSection>& sections) {
  std::string out;
  for (const auto& s : sections) {
    // A section whose last value was removed loses its heading too.
    if (s.values.empty()) continue;
    if (!out.empty()) out += '\n';
    out += '[' + s.key + "]\n";
    for (const auto& v : s.values) {
      if (v.name == "@")
        out += '@';
      else
        write_quoted(out, v.name);
      out += '=';
      if (const auto* n = std::get_if<std::uint32_t>(&v.value)) {
        char digits[16];
        // Always eight digits, as the parser demands: 31 becomes dword:0000001f, 14 characters and
        // the closing null.
        std::snprintf(digits, sizeof digits, "dword:%08x", *n);
        out += digits;
      } else {
        write_quoted(out, std::get<std::string>(v.value));
      }
      out += '\n';
    }
  }
  return out;
}

// A missing or unreadable file, an unknown section and an unknown name all give nullopt, so the
// caller cannot tell them apart.
std::optional<SettingValue> SettingsStore::get(std::string_view key, std::string_view name) const {
  Fd in{::open(file_.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return std::nullopt;
  const auto text = read_fd(in.fd);
  if (!text) return std::nullopt;
  auto sections = parse_settings(*text);
  const SettingSection* section = find_section(sections, key);
  if (!section) return std::nullopt;
  for (const auto& v : section->values)
    if (same_name(v.name, value_name(name))) return v.value;
  return std::nullopt;
}

bool SettingsStore::set(std::string_view key, std::string_view name, const SettingValue& value) const {
  return rewrite(file_, [&](std::vector<SettingSection>& sections) {
    SettingSection* section = find_section(sections, key);
    // The pointer is taken from emplace_back itself, since adding a section may move the others.
    if (!section) section = &sections.emplace_back(SettingSection{std::string(key), {}});
    for (auto& v : section->values)
      if (same_name(v.name, value_name(name))) {
        v.value = value;
        return true;
      }
    section->values.push_back({std::string(value_name(name)), value});
    return true;
  });
}

bool SettingsStore::remove(std::string_view key, std::string_view name) const {
  if (!get(key, name)) return false;  // nothing to remove: the file is not even made
  return rewrite(file_, [&](std::vector<SettingSection>& sections) {
    SettingSection* section = find_section(sections, key);
    if (!section) return false;
    // The value is looked for again under the lock, because another process may have removed it
    // since get(); in that case nothing is written and the answer is false.
    return std::erase_if(section->values, [&](const SettingLine& v) { return same_name(v.name, value_name(name)); }) > 0;
  });
}

}  // namespace rt::os
