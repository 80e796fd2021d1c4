// The install checker: run from the unpacked package in the program folder before the installer,
// it refuses an older version over a newer one and hands the package's version file over.
//
//   Rule 1: the target folder is the current folder; every file is found whatever its case.
//   Rule 2: the installer files are "kordal" and "verzio.ini"; every refusal deletes both, so
//           the package cannot be run again by accident from the program folder.
//   Rule 3: versions compare component by component (VersionBefore): split at "-" and ".",
//           digit components as numbers, others as texts, a number before a text, a missing
//           component as 0; so "2024-1.10" is newer than "2024-1.9".
//   Rule 4: "ujverzio.ini" is a byte copy of "verzio.ini", written under a temporary name,
//           flushed and renamed before the installer starts: the accounting program never reads
//           half a copy. A copy that fails is a run-time error and leaves neither file.
//   Rule 5: the installer runs in the target folder with the checker's standard streams and
//           session; the checker waits for its end (Ctrl-C reaches the installer only) and ends
//           with 0 whatever its code. A start that fails deletes "ujverzio.ini" and the
//           installer files.
//   Rule 6: exit codes: 0 for every orderly end and refusal, 1 after a run-time error (logged in
//           "hiba.log" beside the checker by the shared error handler).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/files.h"

namespace checker {

//! The checker's steps; its exit code (an ending refusal leaves through a QuitRequest(0)).
int MAIN();

//! A key of a settings file of `folder` (default: the target folder): [global] of "ZEQRUN.INI",
//! "VERZIO.INI" and "PARAM.INI" (compared upper-cased), top level otherwise; "" when absent.
//! A missing file: the message "Hiányos telepítés, kérem telepítse újra a rendszert.", the
//! installer files deleted, QuitRequest(0).
std::string INIBOLKIVESZ(std::string_view key, std::string_view file = "PARAM.INI",
                         const std::optional<rt::core::fs::Path>& folder = std::nullopt);

//! Deletes the installer files of the target folder (rule 2).
void TEL_FILE_TOROL();

//! A code page 852 text as UTF-8, for the message box.
std::string _CONV(std::string_view text);

//! The message box of the checker: `text` and `caption` in code page 852; `type` 48 the
//! exclamation icon, any other number or none a plain box; the button pressed. No owner window
//! exists here: `owner` is kept for the callers' form only.
int MESSAGEBOX(int owner, std::string_view text, std::string_view caption, std::optional<int> type);

//! Rule 3: true when `version` is older than `than`.
bool VersionBefore(std::string_view version, std::string_view than);

}  // namespace checker
