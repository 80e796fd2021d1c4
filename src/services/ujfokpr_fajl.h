// Copying a folder's tables over another's, as restoring settings or an archive does.
//
//   Rule 1: only the files directly in the source folder are copied (subfolders hold other
//           companies' or years' data and are never merged in); a file of the same name in the
//           target is replaced, every other file there stays.
//   Rule 2: the re-index runs after every file is in place, so no index is rebuilt against a
//           table that is about to be replaced.
#pragma once

#include <filesystem>
#include <string>

#include "framework/entry_points.h"

namespace services {

//! The re-index of the company in PATH1 (the shell installs its INDEXEK).
extern framework::EntryPoint<void()> INDEXEK;

//! Copies every file of `from` into `to` under its own name; then, unless `reindex` is false,
//! re-indexes the current company. A file that cannot be copied is a run-time error naming it.
void FILE_ATMASOL(const std::filesystem::path& from, const std::filesystem::path& to, bool reindex = true);

//! Deletes every file (not the subfolders) of `folder`; a missing folder is nothing to do.
void TEMPTOR(const std::filesystem::path& folder);

//! The backup and restore dialog (the shell installs it): `mode` "mentes" offers backup, restore
//! and query restore, with `before_archive` only the backup after its note; "archiv" stores the
//! program folder's TEMP as the year archive named by `archive_suffix`. True when the chosen
//! operation succeeded.
extern framework::EntryPoint<bool(std::string mode, bool before_archive, std::string archive_suffix)> MENTVISSZA;

}  // namespace services
