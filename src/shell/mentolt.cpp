// Backup, restore and the archive query: the dialog, the drive and the archive names, and the
// backup side of the zip step (the restore side is mentolt_vissza.cpp). The rules are in
// mentolt.h; how the backup keeps them:
//
//  1. "blokkol" is made with an exclusive create before anything else is touched, so a second
//     backup or restore started meanwhile is refused with the busy message; every end of the
//     zip step but a kill removes it (BackupRun), a kill leaves it for the users, as the main
//     loop's message asks.
//  2. The company's files are copied into the staging folder while the backup holds the file
//     lock of every table of the company, taken all or none: the copy is one moment of the
//     books, never lines without their header or turnover. The locks go before the archive is
//     written, so the workstations wait only for the copy.
//  3. The archive is written as "." + name + ".part" in the backup folder (no restore list
//     offers it), closed with its result tested, read back entry by entry (libzip checks each
//     CRC when an entry is read to its end), flushed to disk and only then renamed to the
//     first free name, never over a file: a name taken meanwhile moves on to the next variant.
//  4. Every file operation of the step counts for the crash tests' kill switch first, so a
//     sweep can end the backup before any one of them.
#include "shell/mentolt.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "docout/tzip.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/wait_loop.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/kill_switch.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/workarea.h"
#include "runtime/os/folders.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"
#include "shell/program_folder.h"

namespace shell {

namespace fs = rt::core::fs;
using rt::core::alltrim;
using rt::core::upper;
using rt::core::operator""_852;

namespace {

using folders::PATH0;

//! A folder as the messages show it: where the Part writes drive + ":/" + folder, the real one.
std::string shown(const fs::Path& folder) { return rt::core::utf8_to_cp852(folder.string()); }

std::string busy_text() { return "Másik gépről mentés/visszatöltés történik, kicsit várni kell."_852; }

//! The company whose row of the register is current (the PARTNER area), else the folder's name.
std::string company_code() {
  if (rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER"); partner && !partner->eof())
    return alltrim(partner->get("KOD").as_text());
  return upper(framework::data_state().PATH1.filename().string());
}

//! The stored drive letter ("mentes" of info), else the current drive "C".
char stored_drive() {
  const std::string letter = framework::INFOKEZEL("mentes");
  if (!letter.empty() && std::isalpha(static_cast<unsigned char>(letter[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
  return 'C';
}

void before(const std::string& what) { rt::dbf::before_file_operation(what); }

//! Copies every file (not the subfolders) of `from` that matches `pattern` into `to`; false at
//! the first that fails, as when the disk is full.
bool copy_files(const fs::Path& from, const fs::Path& to, std::string_view pattern = "*") {
  for (const fs::DirEntry& e : fs::list(from, pattern)) {
    if (e.is_dir) continue;
    before("copy " + e.name);
    std::error_code ec;
    std::filesystem::copy_file(from / e.name, to / e.name, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  return true;
}

//! The file lock of every table of a folder, taken all or none (rule 2): a shared open's lock
//! on the open byte, so no re-index holds a table exclusively, and the file lock, so no record
//! is locked and nothing is appended. Closing a descriptor lets its locks go.
class TableLocks {
 public:
  TableLocks() = default;
  TableLocks(const TableLocks&) = delete;
  TableLocks& operator=(const TableLocks&) = delete;
  ~TableLocks() { release(); }

  //! True when every table's locks are held; false, holding none, when one was refused.
  bool take(const fs::Path& folder) {
    namespace locks = rt::dbf::locks;
    for (const fs::DirEntry& e : fs::list(folder, "*.dbf")) {
      if (e.is_dir) continue;
      const int fd = ::open((folder / e.name).c_str(), O_RDWR | O_CLOEXEC);
      if (fd < 0) continue;  // gone since the listing: nothing of it to copy either
      held_.push_back(fd);
      if (!locks::try_lock(fd, locks::kOpenByte, 1, false) ||
          !locks::try_lock(fd, locks::kFileStart, locks::kFileLength, true)) {
        release();
        return false;
      }
    }
    return true;
  }
  void release() {
    for (int fd : held_) ::close(fd);
    held_.clear();
  }

 private:
  std::vector<int> held_;
};

//! What one zip step leaves behind on every end but a kill (rule 1): the temporary archive
//! removed, the staging folder emptied, "blokkol" deleted.
class BackupRun {
 public:
  BackupRun(fs::Path marker, fs::Path staging) : marker_(std::move(marker)), staging_(std::move(staging)) {}
  BackupRun(const BackupRun&) = delete;
  BackupRun& operator=(const BackupRun&) = delete;
  ~BackupRun() {
    try {
      if (!partial_.empty() && std::filesystem::exists(partial_)) {
        before("remove " + partial_.filename().string());
        fs::remove_file(partial_);
      }
      before("empty " + staging_.string());
      services::TEMPTOR(staging_);
    } catch (...) {
      // A staging file that cannot be deleted is emptied by the next run; "blokkol" must go.
    }
    before("remove blokkol");
    fs::remove_file(marker_);
  }
  void set_partial(fs::Path file) { partial_ = std::move(file); }

 private:
  fs::Path marker_, staging_, partial_;
};

//! Step 4: the register's row of the company alone, as "fokpp" beside the company's tables;
//! false when the register could not be copied.
bool write_fokpp(const fs::Path& company, const std::string& code) {
  for (const char* ext : {".dbf", ".fpt"}) {
    const fs::Path source = fs::resolve(PATH0() / (std::string("partner") + ext));
    if (!fs::file_exists(source)) continue;
    before(std::string("copy fokpp") + ext);
    if (!fs::copy_file(source, company / (std::string("fokpp") + ext))) return false;
  }
  framework::KeepSelection keep;
  framework::OwnerScope tables("MENTOLT.ZIP_KEZELES");
  rt::dbf::WorkArea& fokpp = tables.open("fokpp", company, "FOKPP", true);
  const std::string wanted = upper(alltrim(code));
  for (fokpp.go_top(); !fokpp.eof(); fokpp.skip())
    if (upper(alltrim(fokpp.get("KOD").as_text())) != wanted) fokpp.delete_record();
  fokpp.commit();
  fokpp.table().pack();
  return true;
}

//! Rule 3's read-back: the archive opens, holds exactly `names`, and every entry reads through.
//! Inflating is the largest cost of the step after the deflate itself, so the entries are read
//! by a few readers at once, the largest first, each with an archive handle of its own.
bool reads_back(const fs::Path& archive, const std::vector<std::string>& names) {
  std::vector<docout::TZipEntry> entries;
  {
    docout::TZIP zip;
    if (!zip.open(archive.string())) return false;
    entries = zip.directory();
  }
  if (entries.size() != names.size()) return false;
  for (const docout::TZipEntry& e : entries)
    if (std::find(names.begin(), names.end(), e.name) == names.end()) return false;
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.size > b.size; });

  const std::size_t readers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<std::vector<const docout::TZipEntry*>> shares(readers);
  std::vector<std::uint64_t> load(readers, 0);
  for (const docout::TZipEntry& e : entries) {
    const std::size_t least = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    shares[least].push_back(&e);
    load[least] += e.size;
  }
  std::atomic<bool> whole{true};
  std::vector<std::thread> running;
  for (const auto& share : shares) {
    running.emplace_back([&archive, &whole, &share] {
      try {
        docout::TZIP zip;
        if (!zip.open(archive.string())) whole = false;
        for (std::size_t i = 0; i < share.size() && whole; ++i)
          if (zip.get(share[i]->name).size() != share[i]->size) whole = false;
      } catch (...) {
        whole = false;  // nothing may leave a thread; a reader that failed is a failed read-back
      }
    });
  }
  for (std::thread& t : running) t.join();
  return whole;
}

bool flush_to_disk(const fs::Path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

//! Renames `partial` to the first free MENTNEV variant without replacing a file; the name
//! (without ".zip"), nullopt when the rename failed.
std::optional<std::string> settle(const fs::Path& partial, const fs::Path& folder, std::string_view prefix,
                                  const std::string& code, const std::string& tail) {
  for (int tries = 0; tries < 1000; ++tries) {
    const std::string name = MENTNEV(prefix, code, tail, folder);
    const fs::Path target = folder / (name + ".zip");
    before("rename " + target.filename().string());
    if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      flush_to_disk(folder);
      return name;
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
    // A file system without the no-replace rename (a mounted Windows drive): a hard link
    // fails the same way on a taken name.
    if (::link(partial.c_str(), target.c_str()) == 0) {
      fs::remove_file(partial);
      flush_to_disk(folder);
      return name;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

//! Steps 6 and the safe form of rule 3: the archive of every file of `staging`; its name, or
//! nullopt when any part failed.
std::optional<std::string> write_archive(const fs::Path& staging, const fs::Path& partial, const fs::Path& folder,
                                         std::string_view prefix, const std::string& code, const std::string& tail) {
  std::vector<std::string> names;
  {
    before("create " + partial.filename().string());
    docout::TZIP zip;
    if (!zip.create(partial.string())) return std::nullopt;
    for (const fs::DirEntry& e : fs::list(staging)) {
      if (e.is_dir) continue;
      if (zip.add_file((staging / e.name).string(), e.name) < 0) return std::nullopt;
      names.push_back(e.name);
    }
    before("write " + partial.filename().string());
    if (zip.close() != 0) return std::nullopt;
  }
  if (!reads_back(partial, names)) return std::nullopt;
  before("flush " + partial.filename().string());
  if (!flush_to_disk(partial)) return std::nullopt;
  return settle(partial, folder, prefix, code, tail);
}

//! Leftover temporary archives of backups that were killed: "blokkol" is ours, so none of
//! them is being written.
void remove_leftovers(const fs::Path& folder) {
  for (const fs::DirEntry& e : fs::list(folder, ".*.part*"))
    if (!e.is_dir) fs::remove_file(folder / e.name);
}

}  // namespace

// ---- Names ---------------------------------------------------------------------------------------

std::string MENTNEV(std::string_view prefix, std::string_view company_code, std::string_view tail,
                    const std::filesystem::path& folder) {
  const std::string base =
      framework::LECSEREL(std::string(prefix) + "_" + upper(alltrim(company_code)) + "_" + std::string(tail));
  std::string name = base;
  for (int n = 1; fs::exists(folder / (name + ".zip")); ++n) name = base + "(" + std::to_string(n) + ")";
  return name;
}

// ---- The zip step -------------------------------------------------------------------------------

bool ZIP_KEZELES(MentState& state) {
  framework::TraceFrame frame("ZIP_KEZELES");
  if (state.operation == "ment" || state.operation == "archiv") return zip_backup(state);
  if (state.operation == "vissza" || state.operation == "lekerd") return zip_restore(state);
  return false;
}

bool zip_backup(MentState& state) {
  framework::TraceFrame frame("ZIP_KEZELES");
  const bool archive = state.operation == "archiv";
  const fs::Path folder = rt::os::drive_root(state.drive) / state.folder;
  before("make " + folder.string());
  if (!fs::make_dir(folder)) {
    framework::W_UZENET("A "_852 + shown(folder) + " könyvtár nem hozható létre."_852);
    return false;
  }
  const fs::Path staging = folder / "temp";
  fs::make_dir(staging);

  const fs::Path company = framework::data_state().PATH1;
  const fs::Path marker = PATH0() / "blokkol";
  before("create blokkol");
  if (!fs::create_new(marker)) {
    framework::W_UZENET(busy_text());
    return false;
  }
  const std::string code = company_code();
  const std::string prefix = archive ? "FOKARCH" : "FOKMENT";
  const std::string tail = archive ? state.archive_suffix : rt::core::dtos(rt::core::today());
  const fs::Path partial = folder / ("." + framework::LECSEREL(prefix + "_" + upper(code) + "_" + tail) + ".part");

  std::optional<std::string> name;
  {
    BackupRun run(marker, staging);
    try {
      // A killed backup's leftovers would otherwise go into this archive.
      services::TEMPTOR(staging);
      remove_leftovers(folder);
      bool copied = write_fokpp(company, code);
      if (copied && archive) {
        const fs::Path year = fs::resolve(PATH0() / "TEMP");
        copied = fs::make_dir(year) && copy_files(company, year, "fokpp.*") && copy_files(year, staging);
      } else if (copied) {
        TableLocks locks;
        framework::wait_for_lock("MENTES", "A program file foglalásra várakozik."_852,
                                 [&] { return locks.take(company); });
        copied = copy_files(company, staging);
      }
      run.set_partial(partial);
      if (copied) name = write_archive(staging, partial, folder, prefix, code, tail);
      // The year's files leave TEMP only once their archive has its name: a failed archive
      // can be made again from them.
      if (name && archive) {
        before("empty TEMP");
        services::TEMPTOR(fs::resolve(PATH0() / "TEMP"));
      }
    } catch (const rt::core::RuntimeError&) {
      name.reset();
    }
  }
  if (!name) {
    framework::W_UZENET("Az adatbázis mentése sikertelen volt - ismételni kell !"_852);
    return false;
  }
  state.archive = folder / (*name + ".zip");
  framework::W_UZENET(19, "A mentés neve: "_852 + *name + ".zip;Megtalálható: "_852 + shown(folder) + " mappában."_852,
                      "zold", {}, std::nullopt, "vidam");
  return true;
}

// ---- The dialog ---------------------------------------------------------------------------------

bool MENTVISSZA(std::string mode, bool before_archive, std::string archive_suffix) {
  framework::TraceFrame frame("MENTVISSZA");
  rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER");
  const std::uint32_t remembered = partner ? partner->recno() : 0;
  framework::DataState& data = framework::data_state();
  const fs::Path remembered_folder = data.PATH1;

  MentState state;
  state.archive_suffix = std::move(archive_suffix);
  bool done = false;
  {
    framework::ScopedWindow window(framework::WindowSpec{.title = "Adatállomány mentés, visszatöltés"_852});
    std::vector<std::string> rows;
    std::vector<std::string> operations;
    if (before_archive) {
      framework::W_UZENET(19,
                          "Archiválás előtt a program biztonsági mentést készít.;Ha az archiválás nem futott le "
                          "teljesen,;ismételése előtt, töltse vissza a mentést."_852,
                          "zold", {}, std::nullopt, "nincshang");
      rows = {"Adatállomány mentése"_852};
      operations = {"ment"};
    } else if (mode == "archiv") {
      rows = {"Archiválásra kerülő állomány mentése"_852};
      operations = {"archiv"};
    } else {
      rows = {"Adatállomány mentése"_852, "Visszatöltés biztonsági mentésből"_852,
              "Archív állomány visszatöltése lekérdezéshez"_852};
      operations = {"ment", "vissza", "lekerd"};
    }
    rows.push_back("Mentések helye - meghajtó"_852);

    auto& s = rt::term::screen();
    for (;;) {
      state.drive = stored_drive();
      framework::INFOKEZEL("mentes", std::string(1, state.drive));
      framework::SZIN(1);
      s.say(35, 3, "Mentés helye - A meghajtó betűjele:"_852);
      s.say(36, 3, "               Mappa              : "_852 + shown(rt::os::drive_root(state.drive) / state.folder));
      framework::SZIN(4);
      s.say(35, 39, std::string(1, state.drive));
      framework::SZIN(1);
      const int chosen = framework::TBRTOMB(rows, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
      if (chosen <= 0) break;
      if (chosen == static_cast<int>(rows.size())) {
        rt::core::Value letter(std::string(1, state.drive));
        framework::Form form;
        form.field(35, 39, "", letter).picture("@! A");
        framework::READMODAL(form.gets());
        const std::string typed = alltrim(letter.as_text());
        if (rt::term::input().last_key() != rt::term::K_ESC && !typed.empty() &&
            std::isalpha(static_cast<unsigned char>(typed[0])))
          framework::INFOKEZEL("mentes", upper(typed.substr(0, 1)));
        // The row of the folder may be longer than the new one's.
        s.say(36, 3, std::string(95, ' '));
        continue;
      }
      if (fs::file_exists(PATH0() / "blokkol")) {
        framework::W_UZENET(busy_text());
        break;
      }
      state.operation = operations[static_cast<std::size_t>(chosen - 1)];
      done = ZIP_KEZELES(state);
      break;
    }
  }

  // The restore may have opened the register anew: its area is looked up again.
  partner = rt::dbf::workspace().find("PARTNER");
  const bool restored = done && (state.operation == "vissza" || state.operation == "lekerd");
  if (restored) {
    // A query restore has switched query mode on itself (VTOLT_LEKERD).
    if (partner != nullptr && !partner->eof()) data.PATH1 = company_folder(partner->get("KOD").as_text());
  } else {
    if (partner != nullptr && remembered != 0) partner->go_to(remembered);
    data.PATH1 = remembered_folder;
  }
  data.search_path = data.PATH1;
  return done;
}

}  // namespace shell
