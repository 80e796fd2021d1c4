// The install checker's steps, its settings reader, its message box and the version rule.
#include "checker/dodovir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/gui/message_box.h"
#include "runtime/os/process.h"

namespace checker {
namespace fs = rt::core::fs;
using rt::core::operator""_852;

namespace {

constexpr std::string_view kInstaller = "kordal";
constexpr std::string_view kPackageVersion = "verzio.ini";
constexpr std::string_view kHandOver = "ujverzio.ini";

fs::Path target_folder() {
  std::error_code ec;
  return std::filesystem::current_path(ec);
}

// The entry of that name whatever its case, also a dangling link or a folder.
std::optional<fs::Path> entry_of(std::string_view name) { return fs::find_existing(target_folder() / name); }

// A file, a link or an empty folder of the installer's name: what a failed start leaves.
void remove_entry(std::string_view name) {
  if (const auto found = entry_of(name)) {
    std::error_code ec;
    std::filesystem::remove(*found, ec);
  }
}

[[noreturn]] void copy_failed(const fs::Path& file, int os_code) {
  rt::core::Error e;
  e.code = rt::core::ErrorCode::write;
  e.subsystem = "BASE";
  e.description = "A telepítési verzió átadása nem írható"_852;
  e.operation = "COPY";
  e.filename = file.string();
  e.os_code = os_code;
  throw rt::core::RuntimeError(std::move(e));
}

// Rule 4: temporary file, flush, rename; nothing of it left behind on a failure.
void hand_over(const fs::Path& from) {
  framework::TraceFrame frame("UJVERZIO");
  const fs::Path folder = target_folder();
  const fs::Path target = fs::resolve(folder / kHandOver);
  const auto bytes = fs::read_file(from);
  if (!bytes) copy_failed(from, errno);
  std::string temp;
  const int fd = fs::create_unique(folder / "ujverzio.ini.", 0644, temp);
  if (fd < 0) copy_failed(target, errno);
  std::size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = ::write(fd, bytes->data() + done, bytes->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const int write_error = done == bytes->size() ? 0 : (errno != 0 ? errno : EIO);
  const bool synced = write_error == 0 && ::fsync(fd) == 0;
  const int sync_error = synced ? 0 : errno;
  ::close(fd);
  if (!synced || std::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = write_error != 0 ? write_error : (sync_error != 0 ? sync_error : errno);
    ::unlink(temp.c_str());
    copy_failed(target, code);
  }
}

// One component of a version: a number (digits without leading zeros) or a text.
struct Component {
  bool number = true;
  std::string text;
};

std::vector<Component> components(std::string_view version) {
  std::vector<Component> out;
  if (version.empty()) return out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = version.find_first_of("-.", start);
    std::string_view part = version.substr(start, end == std::string_view::npos ? version.npos : end - start);
    Component c;
    c.number = part.find_first_not_of("0123456789") == std::string_view::npos;
    if (c.number) {
      const std::size_t first = part.find_first_not_of('0');
      part = first == std::string_view::npos ? std::string_view() : part.substr(first);
    }
    c.text = std::string(part);
    out.push_back(std::move(c));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// <0, 0, >0 as a is before, equal to, after b.
int compare(const Component& a, const Component& b) {
  if (a.number != b.number) return a.number ? -1 : 1;
  if (a.number && a.text.size() != b.text.size()) return a.text.size() < b.text.size() ? -1 : 1;
  return a.text.compare(b.text);
}

}  // namespace

bool VersionBefore(std::string_view version, std::string_view than) {
  const auto a = components(version);
  const auto b = components(than);
  const Component zero;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int c = compare(i < a.size() ? a[i] : zero, i < b.size() ? b[i] : zero);
    if (c != 0) return c < 0;
  }
  return false;
}

std::string _CONV(std::string_view text) { return rt::core::cp852_to_utf8(text); }

int MESSAGEBOX(int /*owner*/, std::string_view text, std::string_view caption, std::optional<int> type) {
  const auto icon = type == 48 ? rt::gui::Icon::exclamation : rt::gui::Icon::none;
  return rt::gui::message_box(_CONV(text), _CONV(caption), icon);
}

void TEL_FILE_TOROL() {
  framework::TraceFrame frame("TEL_FILE_TOROL");
  remove_entry(kInstaller);
  remove_entry(kPackageVersion);
}

std::string INIBOLKIVESZ(std::string_view key, std::string_view file, const std::optional<fs::Path>& folder) {
  framework::TraceFrame frame("INIBOLKIVESZ");
  const fs::Path where = folder ? *folder : target_folder();
  const auto data = framework::read_ini(where / file);
  if (!data) {
    MESSAGEBOX(0, "Hiányos telepítés, kérem telepítse újra a rendszert."_852, "Kettős könyvviteli rendszer"_852, 48);
    TEL_FILE_TOROL();
    throw rt::core::QuitRequest(0);
  }
  const std::string upper = rt::core::upper(file);
  const bool global = upper == "ZEQRUN.INI" || upper == "VERZIO.INI" || upper == "PARAM.INI";
  return data->get(global ? "global" : "", key).value_or("");
}

int MAIN() {
  framework::TraceFrame frame("MAIN");
  const auto installer = entry_of(kInstaller);
  const auto package = entry_of(kPackageVersion);
  if (!installer || !package) {
    TEL_FILE_TOROL();
    return 0;
  }
  const bool installed = entry_of("rodaro") || entry_of("zeqrun.ini") || entry_of("param.ini");
  if (installed) {
    const std::string current = INIBOLKIVESZ("verzio", "PARAM.INI");
    const std::string offered = INIBOLKIVESZ("verzio", "VERZIO.INI");
    if (VersionBefore(offered, current)) {
      TEL_FILE_TOROL();
      MESSAGEBOX(0, "A telepítés nem kérhető, az aktuális verziónál régebbit szeretne telepíteni."_852,
                 "Kettős könyvviteli rendszer"_852, 48);
      return 0;
    }
  }
  hand_over(*package);
  if (rt::os::run_and_wait({installer->string()}, target_folder().string()) < 0) {
    remove_entry(kHandOver);
    remove_entry(kPackageVersion);
    remove_entry(kInstaller);
  }
  return 0;
}

}  // namespace checker
