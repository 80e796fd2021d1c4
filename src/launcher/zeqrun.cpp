// The launcher's working routines: settings, starts, desktop entries (GIO) and mounts (libmount).
#include "launcher/zeqrun.h"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <libmount/libmount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/gui/message_box.h"
#include "runtime/os/process.h"

namespace launcher {
namespace {

namespace stdfs = std::filesystem;

// Pads to eight digits: 13 becomes 0000000D. The buffer has room for these and the closing zero.
std::string hex8(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

std::optional<framework::IniData> settings_of(const std::string& file) { return framework::read_ini(file); }

// ---- Quoting of freedesktop desktop entries ----

bool reserved(char c) {
  // The characters that force quotes around an Exec argument. "%" is not among them, because it is
  // doubled instead of quoted.
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  return kReserved.find(c) != std::string_view::npos;
}

// One argument of Exec: in double quotes when it holds a reserved character.
std::string exec_argument(const std::string& arg) {
  // An empty argument needs its quotes, or it would vanish between the spaces of the Exec line.
  bool quote = arg.empty();
  for (char c : arg) quote = quote || reserved(c);
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    // A single "%" would start a field code such as %f in an Exec line.
    if (c == '%') {
      out += "%%";
      continue;
    }
    // Inside the quotes these four still have a meaning and take a backslash: a $b becomes "a
    // \$b". entry_string later doubles that backslash.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// A value as a desktop entry's string type.
std::string entry_string(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    // A backslash starts an escape in the entry file, so one in the value has to be doubled.
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && i == 0) out += "\\s";
    else out += c;
  }
  return out;
}

// Splits at spaces outside double quotes and drops the quotes. -a "b c" "" gives three arguments:
// -a, b c and an empty one. A tab does not separate, and an unclosed quote runs to the end of the
// text.
std::vector<std::string> split_parameters(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  // `any` tells an argument that is empty but quoted from a mere run of spaces: the first is kept,
  // the second gives nothing.
  bool in_quotes = false, any = false;
  for (char c : text) {
    if (c == '"') {
      in_quotes = !in_quotes;
      any = true;
      continue;
    }
    if (c == ' ' && !in_quotes) {
      if (any) out.push_back(current);
      current.clear();
      any = false;
      continue;
    }
    current += c;
    any = true;
  }
  if (any) out.push_back(current);
  return out;
}

// Rule 6: a Windows-1250 text for display, a byte the code page leaves undefined shown as the
// replacement character.
std::string from_1250(const std::string& text) {
  const auto& tables = rt::core::char_tables(rt::core::CodePage::cp1250);
  std::string out;
  // Unsigned, because the byte is an index into the table; a signed char would turn bytes from
  // 0x80 up into negative ones.
  for (unsigned char c : text) {
    char utf8[8];
    // g_unichar_to_utf8 writes no closing zero, so the length it returns decides how much is
    // appended. Byte E1, the letter á, becomes the two bytes C3 A1.
    out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(tables.unicode[c]), utf8)));
  }
  return out;
}

// Works byte by byte, yet cannot split a character: the bytes of a multi-byte UTF-8 character are
// all 0x80 or above and pass.
std::string without_controls(const std::string& utf8) {
  std::string out;
  for (unsigned char c : utf8)
    if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
  return out;
}

// Through a temporary file and a rename, mode 0755; 0 or the error number.
int write_entry(const std::string& path, const std::string& text) {
  // Beside the target, so that the rename stays within one file system and replaces the old entry
  // in one step. The process number keeps two running launchers off each other's file.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) return errno;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int error = written ? 0 : (errno != 0 ? errno : EIO);
  // The mode given to open is cut by the umask, so 0755 under umask 077 would end as 0700; fchmod
  // sets it in full.
  if (::fchmod(fd, 0755) != 0 && error == 0) error = errno;
  ::close(fd);
  // Reached without an error only when the text is complete, so a failed write leaves an older
  // entry as it was.
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  // Desktops that ask before starting an entry from the desktop take this mark as trust.
  GFile* file = g_file_new_for_path(path.c_str());
  // The result is ignored: where the file system or desktop does not support the mark, the entry
  // still counts as written.
  g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  g_object_unref(file);
  return 0;
}

// Follows the device number to its sysfs directory. For 8:1 that is the link dev/block/8:1, which
// leads to a directory such as block/sda/sda1.
bool removable(const std::string& sysfs, dev_t device) {
  // Device number 0 stands for no block device, so there is nothing to look up.
  if (device == 0) return false;
  const stdfs::path node = stdfs::path(sysfs) / "dev" / "block" /
                           (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  std::error_code ec;
  const stdfs::path real = stdfs::canonical(node, ec);
  if (ec) return false;
  // A partition's directory has no "removable" file; its parent, the whole disk, has. The first of
  // the two that can be read decides, and when neither can, the mount counts as a local disk.
  for (const stdfs::path& dir : {real, real.parent_path()}) {
    std::ifstream in(dir / "removable");
    int flag = 0;
    if (in >> flag) return flag == 1;
  }
  return false;
}

bool holds(const std::string& mount_point, const std::string& folder) {
  // The root needs its own case: the test below would want a second "/" right after the first and
  // so refuse /opt.
  if (mount_point == "/") return !folder.empty() && folder[0] == '/';
  // The character after the prefix has to be "/" or the end, so /mnt/a holds /mnt/a/zeq but not
  // /mnt/ab.
  return folder.compare(0, mount_point.size(), mount_point) == 0 &&
         (folder.size() == mount_point.size() || folder[mount_point.size()] == '/');
}

}  // namespace

std::string SettingsPath(const std::string& launcher_file) {
  stdfs::path path(launcher_file);
  // Replaces an extension or adds one: /opt/zeq/zeqrun gives /opt/zeq/zeqrun.ini.
  path.replace_extension(".ini");
  return path.string();
}

std::string Setting(const framework::IniData& data, const char* section, const char* key, const std::string& fallback) {
  // The fallback stands in for a missing key only; a value that is present but empty stays empty.
  return data.get(section, key).value_or(fallback);
}

int FixPath(const framework::IniData& data) {
  const std::string text = Setting(data, "global", "fixpath", "1");
  // Nine digits at most keep the number within int, so stoi cannot throw. A sign or a blank also
  // makes the value count as 1.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 1;
  return std::stoi(text);
}

std::string Caption(const framework::IniData& data) {
  // Asks for the key directly instead of through Setting, because the default title is already
  // UTF-8 and must not pass through from_1250.
  const auto title = data.get("global", "title");
  return title ? from_1250(*title) : std::string(kDefaultTitle);
}

std::string WorkingFolder(const framework::IniData& data, const std::string& settings_file) {
  const std::string folder = Setting(data, "global", "workingdir");
  // Beside /opt/zeq/zeqrun.ini, an empty value gives /opt/zeq and "data" gives /opt/zeq/data.
  const stdfs::path own = stdfs::path(settings_file).parent_path();
  if (folder.empty()) return own.string();
  if (folder[0] == '/') return folder;
  return (own / folder).string();
}

bool CheckProgramFile(const std::string& path, const std::string& caption) {
  struct stat st {};
  // Execute permission is not tested here; a lack of it shows up when the program is started.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
  rt::gui::message_box("Hiányzó program\r\n" + path, caption, rt::gui::Icon::none);
  return false;
}

bool RunProgram(const std::string& settings_file, const std::string& caption) {
  const auto data = settings_of(settings_file);
  if (!data) return false;
  const std::string folder = WorkingFolder(*data, settings_file);
  const std::string path = folder + "/" + Setting(*data, "global", "wrapper");
  if (!CheckProgramFile(path, caption)) return false;
  // Gives the process number, or the error number negated: -13 is shown as 0000000D.
  const long pid = rt::os::start_in_folder({path}, folder);
  if (pid > 0) return true;
  rt::gui::message_box("Indítás hiba:" + hex8(static_cast<unsigned>(-pid)), caption, rt::gui::Icon::none);
  return false;
}

std::string GetDesktopPath() {
  // Null when no desktop folder is configured, hence the fallback below. The string belongs to
  // GLib and is copied, not freed.
  const char* desktop = g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP);
  const std::string path = desktop != nullptr ? desktop : (std::string(g_get_home_dir()) + "/Desktop");
  std::error_code ec;
  // An error is not reported here; a folder that could not be made shows up when the entry is
  // written into it.
  stdfs::create_directories(path, ec);
  return path;
}

std::string DesktopEntryName(const framework::IniData& data, const std::string& caption) {
  std::string program = Setting(data, "global", "program");
  // Cutting before the conversion works because both separators are plain ASCII bytes in
  // Windows-1250. C:\ZEQ\zeq.exe leaves zeq.exe, and the file becomes zeq.exe.desktop.
  const std::size_t cut = program.find_last_of("/\\");
  if (cut != std::string::npos) program = program.substr(cut + 1);
  std::string name = without_controls(from_1250(program));
  // "." and ".." are refused along with the empty name, and the caption takes over without its
  // slashes, which would otherwise point into another folder.
  if (name.empty() || name == "." || name == "..") {
    name.clear();
    for (char c : without_controls(caption))
      if (c != '/') name += c;
  }
  if (name.empty() || name == "." || name == "..") name = "zeqrun";
  return name + ".desktop";
}

std::optional<DesktopEntry> MakeDesktopEntry(const framework::IniData& data, const std::string& folder,
                                             const std::string& caption, int& error) {
  // Entry files are UTF-8 text, while a folder name on disk may be any bytes. Such a name is
  // refused, since converting it would name another folder.
  if (!g_utf8_validate(folder.data(), static_cast<gssize>(folder.size()), nullptr)) {
    error = EILSEQ;
    return std::nullopt;
  }
  const std::string file_name = DesktopEntryName(data, caption);
  // Takes off the 8 characters of ".desktop", which DesktopEntryName always appends.
  const std::string name = file_name.substr(0, file_name.size() - 8);
  const std::string target = folder + "/" + Setting(data, "global", "wrapper");
  // Rule 7: GIO looks for the Exec's program as written, before it turns "%%" back into "%".
  const bool through_env = target.find('%') != std::string::npos;
  // "=" matters only together with "%", since without env nothing reads it as a setting:
  // /opt/a=b/run passes, /opt/a=b%/run is refused.
  if (through_env && target.find('=') != std::string::npos) {
    error = EINVAL;
    return std::nullopt;
  }

  // /opt/50%/run becomes env /opt/50%%/run.
  std::string exec = (through_env ? "env " : "") + exec_argument(target);
  for (const auto& parameter : split_parameters(Setting(data, "global", "parameters"))) exec += " " + exec_argument(parameter);
  std::string icon;
  const std::string image = Setting(data, "icon", "image", "%exe%");
  // Looks beside the wrapper for a picture of the same name, .svg before .png: for run.sh first
  // run.svg, then run.png.
  if (image == "%exe%") {
    for (const char* kind : {".svg", ".png"}) {
      const std::string candidate = (stdfs::path(target).replace_extension(kind)).string();
      if (stdfs::is_regular_file(candidate)) {
        icon = candidate;
        break;
      }
    }
  } else if (stdfs::is_regular_file(folder + "/" + image)) {
    icon = folder + "/" + image;
  }
  // Exec passes two layers: exec_argument quotes the words, then entry_string escapes the whole
  // line. A reader undoes them in the opposite order, so they cannot be swapped.
  std::string text = "[Desktop Entry]\nType=Application\nName=" + entry_string(name) + "\nExec=" + entry_string(exec) +
                     "\nPath=" + entry_string(folder) + "\n";
  // Without a picture file the line is left out, and the desktop shows its own default.
  if (!icon.empty()) text += "Icon=" + entry_string(icon) + "\n";
  text += "Terminal=false\nCategories=Office;Finance;\n";
  return DesktopEntry{file_name, text};
}

bool MakeDesktopIconAndRun(const std::string& settings_file, const std::string& caption, const std::string& desktop,
                           const std::string& applications) {
  const auto data = settings_of(settings_file);
  if (!data) return false;
  const std::string folder = WorkingFolder(*data, settings_file);
  // Comes before any folder or file is made, so a missing program leaves nothing behind.
  if (!CheckProgramFile(folder + "/" + Setting(*data, "global", "wrapper"), caption)) return false;
  int error = 0;
  const auto entry = MakeDesktopEntry(*data, folder, caption, error);
  // Worked out apart from the entry, because the message below needs the path even when there is
  // no entry.
  const std::string desktop_path = desktop + "/" + DesktopEntryName(*data, caption);
  std::error_code ec;
  stdfs::create_directories(desktop, ec);
  if (!entry) {
    rt::gui::message_box(desktop_path + "\r\n" + hex8(static_cast<unsigned>(error)), "Icon create error",
                         rt::gui::Icon::error);
    return false;
  }
  // The desktop copy is written first. If the menu copy then fails, the desktop one stays but is
  // not started.
  if (int failed = write_entry(desktop_path, entry->text); failed != 0) {
    rt::gui::message_box(desktop_path + "\r\n" + hex8(static_cast<unsigned>(failed)), "Icon create error",
                         rt::gui::Icon::error);
    return false;
  }
  stdfs::create_directories(applications, ec);
  const std::string menu_path = applications + "/" + entry->file_name;
  if (int failed = write_entry(menu_path, entry->text); failed != 0) {
    rt::gui::message_box(menu_path + "\r\n" + hex8(static_cast<unsigned>(failed)), "Icon create error",
                         rt::gui::Icon::error);
    return false;
  }
  // Null when GIO cannot load the file or does not find the program its Exec names.
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(desktop_path.c_str());
  if (info == nullptr) {
    rt::gui::message_box("Indítás hiba:" + hex8(2), caption, rt::gui::Icon::none);
    return false;
  }
  GError* failure = nullptr;
  const bool started = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &failure);
  g_object_unref(info);
  if (started) return true;
  // A code from GLib's error domains, not an errno like the numbers in the write messages. It has
  // to be read before the error is freed.
  const unsigned code = failure != nullptr ? static_cast<unsigned>(failure->code) : 0;
  if (failure != nullptr) g_error_free(failure);
  rt::gui::message_box("Indítás hiba:" + hex8(code), caption, rt::gui::Icon::none);
  return false;
}

std::vector<FixedFolder> FillFixedFolders(const std::string& mount_table, const std::string& sysfs) {
  // Keyed by mount point, which gives one row per point and the sorted order of the result.
  std::map<std::string, FixedFolder> rows;
  libmnt_table* table = mnt_new_table_from_file(mount_table.c_str());
  if (table == nullptr) return {};
  libmnt_iter* it = mnt_new_iter(MNT_ITER_FORWARD);
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table, it, &fs) == 0) {
    const char* target = mnt_fs_get_target(fs);
    if (target == nullptr) continue;
    const char* type = mnt_fs_get_fstype(fs);
    const std::string kind = type != nullptr ? type : "";
    // The last mount on a point hides the ones below it.
    rows.erase(target);
    // Comes after the erase on purpose: a tmpfs mounted over a disk at /mnt/a removes the disk's
    // row and adds none, since the disk cannot be reached there.
    if (mnt_fs_is_pseudofs(fs) || mnt_fs_is_swaparea(fs) || kind == "iso9660" || kind == "udf") continue;
    FixedFolder row;
    row.mount_point = target;
    // Asked before the removable test, which looks for a block device that a network mount does
    // not have.
    if (mnt_fs_is_netfs(fs)) {
      const char* source = mnt_fs_get_source(fs);
      row.description = std::string("Hálózati meghajtó (") + (source != nullptr ? source : "") + ")";
      row.image = 2;
    } else if (removable(sysfs, mnt_fs_get_devno(fs))) {
      row.description = "Hordozható eszköz";
      row.image = 0;
    } else {
      row.description = "Helyi merevlemez";
      row.image = 1;
    }
    rows[target] = row;
  }
  // The rows hold copies of the texts, so the table and its strings can go now.
  mnt_free_iter(it);
  mnt_unref_table(table);
  std::vector<FixedFolder> out;
  for (auto& [point, row] : rows) out.push_back(row);
  return out;
}

// With rows /, /mnt and /mnt/a, the folder /mnt/a/zeq is held by all three and the result is 2,
// the longest. An empty folder gives -1.
int SelectedFixedFolder(const std::vector<FixedFolder>& rows, const std::string& folder) {
  int best = -1;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (holds(rows[i].mount_point, folder) &&
        (best < 0 || rows[i].mount_point.size() > rows[static_cast<std::size_t>(best)].mount_point.size()))
      best = static_cast<int>(i);
  return best;
}

std::string FolderOnMount(const std::vector<FixedFolder>& rows, const std::string& chosen, const std::string& workingdir) {
  std::string below = workingdir;
  const int holder = SelectedFixedFolder(rows, workingdir);
  if (holder >= 0) {
    const std::string& point = rows[static_cast<std::size_t>(holder)].mount_point;
    // From /mnt/a/zeq on /mnt/a this leaves /zeq, slash included. When the folder is the mount
    // point itself nothing is left, and the result is `chosen` alone.
    below = point == "/" ? workingdir : workingdir.substr(point.size());
  }
  // A relative folder is held by no mount and arrives here whole: zeq becomes /zeq, so that it can
  // be joined to `chosen`.
  if (!below.empty() && below[0] != '/') below = "/" + below;
  // Joining to "/" would double the slash, as in //zeq.
  if (chosen == "/") return below.empty() ? "/" : below;
  return chosen + below;
}

bool StorableFolder(const std::string& folder) {
  // Has to come first, because front() and back() below need at least one character.
  if (folder.empty()) return true;
  if (folder.find_first_of("#\r\n") != std::string::npos) return false;
  if (folder.front() == ' ' || folder.front() == '\t' || folder.back() == ' ' || folder.back() == '\t') return false;
  // The length test guards the subtraction, which would wrap round for shorter names. "a ||" is
  // refused, "a||" is not.
  return !(folder.size() >= 3 && folder.compare(folder.size() - 3, 3, " ||") == 0);
}

bool AcceptFolder(const std::string& settings_file, const std::string& folder) {
  // This same reading supplies the file names to check and is written back with one key changed,
  // which keeps the other settings.
  auto data = settings_of(settings_file);
  if (!data) return false;
  if (!StorableFolder(folder)) {
    rt::gui::message_box("A mappa neve nem menthető a beállítások közé:\r\n" + folder, "Beállítás", rt::gui::Icon::none);
    return false;
  }
  // A missing key falls back to the name xx, so the check fails unless the folder holds a file of
  // that name. Both checks come before the change, so a refused folder leaves the settings file
  // untouched.
  if (!CheckProgramFile(folder + "/" + Setting(*data, "global", "executable", "xx"), "Beállítás")) return false;
  if (!CheckProgramFile(folder + "/" + Setting(*data, "global", "wrapper", "xx"), "Beállítás")) return false;
  data->set("global", "workingdir", folder);
  framework::write_ini(settings_file, *data);
  return true;
}

}  // namespace launcher
