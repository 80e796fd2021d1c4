// The launcher's working routines behind its buttons: the settings file beside the launcher,
// the start of the wrapper, the desktop entry, the mounted file systems and the folder rule.
//
//   Rule 1: the settings file is the launcher's own path with the extension ".ini"; every use
//           reads it anew, so what the accounting program wrote meanwhile is kept, and only
//           `workingdir` is ever written (set in [global], the rest of the file as it was).
//   Rule 2: the program folder is `workingdir`; an empty one is the launcher's own folder and a
//           relative one is taken from there, never from wherever the desktop started it.
//   Rule 3: CheckProgramFile is true only for a regular file (links followed): an empty
//           `wrapper` names a folder and is "Hiányzó program".
//   Rule 4: nothing is written or started while the target is missing; an entry that could
//           not be written is never started (an older one of that name may start another
//           folder's program).
//   Rule 5: a folder whose settings line would not read back the same ("#", a line break, a
//           blank at either end, a trailing " ||") is refused before anything is written.
//   Rule 6: folder and file names are the file system's bytes; only `title` and `program` are
//           Windows-1250 texts converted to UTF-8.
//   Rule 7: a desktop entry's Exec doubles every "%" of the target, but GIO looks for the
//           program before it undoes that and would find none; a target holding "%" is
//           therefore started through `env` (found in PATH). env takes a word holding "=" for a
//           setting, so a target holding both cannot stand in an entry (EINVAL).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/inifile.h"

namespace launcher {

inline constexpr const char* kDefaultTitle = "ZEQ Indító";

//! The settings file of the launcher at `launcher_file` (rule 1).
std::string SettingsPath(const std::string& launcher_file);
//! A key of [global] (or [icon]); `fallback` when absent.
std::string Setting(const framework::IniData& data, const char* section, const char* key, const std::string& fallback = {});
//! `fixpath` as a number; a value that is no number is its default 1.
int FixPath(const framework::IniData& data);
//! The window caption: `title` from Windows-1250, "ZEQ Indító" when missing.
std::string Caption(const framework::IniData& data);
//! The program folder of rule 2.
std::string WorkingFolder(const framework::IniData& data, const std::string& settings_file);

//! Rule 3; else "Hiányzó program\r\n" + path under `caption`, and false.
bool CheckProgramFile(const std::string& path, const std::string& caption);

//! Starts the wrapper of the program folder (its only argument its path, the folder its working
//! folder, own session, null streams): true when it started (the launcher then ends). A failure
//! shows "Indítás hiba:" + the error number in 8 hexadecimal digits.
bool RunProgram(const std::string& settings_file, const std::string& caption);

//! The user's desktop folder (GLib's special folder), created when missing.
std::string GetDesktopPath();

//! The entry's file name: the file-name part of `program` (after the last "/" or "\\"), from
//! Windows-1250, control characters removed, + ".desktop"; the caption's name (without "/")
//! when that is empty, "." or "..".
std::string DesktopEntryName(const framework::IniData& data, const std::string& caption);

//! The desktop entry of the settings: its file name and its text; nullopt with `error` set
//! when the folder cannot stand in an entry (EILSEQ: not UTF-8; EINVAL: rule 7).
struct DesktopEntry {
  std::string file_name;
  std::string text;
};
std::optional<DesktopEntry> MakeDesktopEntry(const framework::IniData& data, const std::string& folder,
                                             const std::string& caption, int& error);

//! Writes the entry to `desktop` and `applications`, then starts the desktop copy through GIO:
//! true when it started. Failures are shown (rule 4).
bool MakeDesktopIconAndRun(const std::string& settings_file, const std::string& caption, const std::string& desktop,
                           const std::string& applications);

//! One mounted file system of the settings form's first page.
struct FixedFolder {
  std::string mount_point;  //!< the caption
  std::string description;  //!< "Helyi merevlemez", "Hordozható eszköz", "Hálózati meghajtó (…)"
  int image = 0;            //!< 0 removable, 1 local disk, 2 network
};

//! The mounted file systems of `mount_table` (the kernel's mountinfo by default) with the
//! removable flags under `sysfs`: pseudo file systems, swap and CD-ROMs left out, the last mount
//! on a point kept, by mount point.
std::vector<FixedFolder> FillFixedFolders(const std::string& mount_table = "/proc/self/mountinfo",
                                          const std::string& sysfs = "/sys");
//! The row whose mount point holds `folder` (the longest at a folder boundary); -1 when none.
int SelectedFixedFolder(const std::vector<FixedFolder>& rows, const std::string& folder);
//! The folder on the chosen mount point: `workingdir`'s path below the listed mount point that
//! holds it, put below `chosen`; all of `workingdir` when none holds it.
std::string FolderOnMount(const std::vector<FixedFolder>& rows, const std::string& chosen, const std::string& workingdir);

//! Rule 5: true when `folder` reads back the same from a settings line.
bool StorableFolder(const std::string& folder);
//! The OK rule of the settings form: `folder` accepted only when folder/`executable` and
//! folder/`wrapper` pass CheckProgramFile ("Beállítás"); then `workingdir` is written. A folder
//! refused by rule 5 is said so. True when written.
bool AcceptFolder(const std::string& settings_file, const std::string& folder);

}  // namespace launcher
