// Backup, restore and the archive query: a company's books saved as one zip archive and read
// back into the same company, into a new one, or as a temporary query company.
//
//  Rule 1: one backup or restore at a time across workstations: the marker "blokkol" in the
//          program folder, made by exclusive create, exists from the start of the zip step to
//          its end; an abnormal end leaves it for the users to delete.
//  Rule 2: no archive is ever left half-written under a final ".zip" name: it is written under
//          a temporary name, closed with its result tested, read back through, and only then
//          renamed to the first free name.
//  Rule 3: a restore never leaves a company half-replaced: the archive is extracted into a
//          private staging folder and verified there, the new folder is built beside the old
//          one and swapped in by renames; a swap cut short is finished or undone by the next
//          restore and by the next opening of that company.
//  Rule 4: the state of the module is one struct; nothing else outlives a call.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace shell {

//! What the zip step works on.
struct MentState {
  std::string operation;       //!< "ment" backup, "vissza" restore, "lekerd" query restore, "archiv" year archive
  std::string folder = "konyvel_mentes";  //!< the backup folder's name under the drive's root
  char drive = 'C';            //!< the drive letter, as stored under "mentes" of "info"
  std::string archive_suffix;  //!< the closed year of a year archive
  std::filesystem::path archive;  //!< the archive the last successful backup wrote
};

//! The dialog "Adatállomány mentés, visszatöltés"; true when the chosen operation succeeded.
bool MENTVISSZA(std::string mode, bool before_archive = false, std::string archive_suffix = {});

//! The archive's name without ".zip": `prefix` ("FOKMENT" or "FOKARCH") + "_" + the upper-cased
//! trimmed company code + "_" + `tail` (today or the year), made file-safe; "(1)", "(2)" ... when
//! that name + ".zip" exists in `folder`.
std::string MENTNEV(std::string_view prefix, std::string_view company_code, std::string_view tail,
                    const std::filesystem::path& folder);

//! The zip step of `state.operation`; true when it created, replaced or stored what it should.
bool ZIP_KEZELES(MentState& state);
//! Backup and year archive: the zip step's steps 1 to 8.
bool zip_backup(MentState& state);
//! Restore and query restore: the zip step's steps 1 to 6.
bool zip_restore(MentState& state);

//! Restore of an extracted, verified backup into the same company or a new one.
bool VTOLT(const std::filesystem::path& staging);
//! Query restore into the first free "LEKERD01" to "LEKERD99".
bool VTOLT_LEKERD(const std::filesystem::path& staging);

//! Finishes or undoes a restore swap of the company folder `company` that was cut short (the
//! old folder with the marker of new books that passed: the old one removed; without it: the
//! new folder, if any, removed and the old one renamed back; a leftover ".uj": removed). Every
//! opening of a company, once it holds the company, and posttool, call it first.
void finish_restore_swap(const std::filesystem::path& company);

}  // namespace shell
