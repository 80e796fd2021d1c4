// The backup: the dialog "Adatállomány mentés, visszatöltés" from the company menu and called
// as the year end calls it, the drive letter, the archive and its names, the refusals and the
// failures that must leave no archive under a final name, and a sweep that kills the backup
// before each of its file operations in turn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "docout/tzip.h"
#include "runtime/core/date.h"
#include "runtime/dbf/locks.h"
#include "shell/mentolt.h"
#include "shell_fixture.h"
#include "../support/kill_sweep.h"

namespace shell {
namespace {

namespace stdfs = std::filesystem;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;

//! The files of a folder (not its subfolders) with their contents.
std::map<std::string, std::string> files_of(const stdfs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : stdfs::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = support::testing::whole_file(e.path());
  return out;
}

std::vector<std::string> names_in(const stdfs::path& folder) {
  std::vector<std::string> out;
  if (!stdfs::exists(folder)) return out;
  for (const auto& e : stdfs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

//! The record count of a DBF image (its header's bytes 4 to 7).
std::uint32_t record_count(const std::string& dbf) {
  if (dbf.size() < 8) return 0;
  std::uint32_t n = 0;
  std::memcpy(&n, dbf.data() + 4, 4);
  return n;
}

//! The entries of an archive with their contents; empty when it does not open or an entry
//! does not read back whole.
std::map<std::string, std::string> archive_of(const stdfs::path& zip_file, bool* whole = nullptr) {
  std::map<std::string, std::string> out;
  docout::TZIP zip;
  bool ok = zip.open(zip_file.string());
  if (ok) {
    for (const docout::TZipEntry& e : zip.directory()) {
      std::string data = zip.get(e.name);
      ok = ok && data.size() == e.size;
      out[e.name] = std::move(data);
    }
  }
  if (whole != nullptr) *whole = ok;
  return out;
}

class BackupTest : public testing::ShellTest {
 protected:
  BackupTest() : drives_(dir().string() + "-drives") {
    log_in_without_window();
    add_company("EVV", "Évvége Kft.");
    stdfs::create_directories(drives_);
    ::setenv("VORN_DRIVE_ROOT", drives_.c_str(), 1);
  }
  ~BackupTest() override {
    ::unsetenv("VORN_DRIVE_ROOT");
    stdfs::remove_all(drives_);
  }

  //! The backup drive moves too, beside the copy of the program folder.
  void move_to_copy(const stdfs::path& folder) override {
    testing::ShellTest::move_to_copy(folder);
    const stdfs::path drives = folder.string() + "-drives";
    stdfs::remove_all(drives);
    stdfs::copy(drives_, drives, stdfs::copy_options::recursive);
    drives_ = drives;
    ::setenv("VORN_DRIVE_ROOT", drives_.c_str(), 1);
  }

  stdfs::path company() const { return dir() / "EVV"; }
  stdfs::path backups() const { return drives_ / "konyvel_mentes"; }
  std::string today() const { return rt::core::dtos(rt::core::today()); }

  //! From the company menu into "2 - Mentés / visszatöltés", the keys of the dialog, then
  //! back out of the program.
  void dialog(const std::vector<int>& inside) {
    open_company("EVV");
    type("9");
    keys({K_ENTER});
    type("2");
    keys({K_ENTER});
    keys(inside);
    keys({K_ESC, K_ESC});  // the reopened sub-menu and the company menu
    leave();
  }

  //! posttool `args` with `prefix` in front of it (environment, limits); its exit status as
  //! the shell gives it (128 + the signal when one ended it), its outputs in out and err.
  int posttool(const std::string& args, const std::string& prefix = {}) {
    rt::dbf::workspace().close_all();
    const std::string command = prefix + " " + std::string(VORN_BUILD_DIR) + "/bin/posttool " + args + " >" +
                                testing::quoted((drives_ / "out.txt").string()) + " 2>" +
                                testing::quoted((drives_ / "err.txt").string());
    // std::system's own shell runs it: a second one around it would double the cost of every
    // start in the kill sweep, and this shell still reports a killed run as 128 + the signal.
    const int status = std::system(command.c_str());
    out = support::testing::whole_file(drives_ / "out.txt");
    err = support::testing::whole_file(drives_ / "err.txt");
    stdfs::remove(drives_ / "out.txt");
    stdfs::remove(drives_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int backup(const std::string& prefix = {}) { return posttool("backup " + testing::quoted(company().string()), prefix); }

  //! The archives with a final name in the backup folder.
  std::vector<std::string> archives() const {
    std::vector<std::string> out;
    for (const std::string& n : names_in(backups()))
      if (n.size() > 4 && n.ends_with(".zip")) out.push_back(n);
    return out;
  }

  stdfs::path drives_;
  std::string out, err;
};

// ---- The dialog --------------------------------------------------------------------------------

TEST_F(BackupTest, TheMenuOffersTheThreeOperationsAndTheDrive) {
  dialog({K_ESC});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::size_t n = first_wait_showing("Kérem válasszon!");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "Adatállomány mentés, visszatöltés"));
  for (const char* row : {"Adatállomány mentése", "Visszatöltés biztonsági mentésből",
                          "Archív állomány visszatöltése lekérdezéshez", "Mentések helye - meghajtó"})
    EXPECT_TRUE(shows(n, row)) << row;
  EXPECT_TRUE(at(n, 35, 3, "Mentés helye - A meghajtó betűjele:"));
  EXPECT_TRUE(at(n, 35, 39, "C"));
  EXPECT_TRUE(at(n, 36, 3, "               Mappa              : " + backups().string()));
  EXPECT_EQ(names_in(backups()), std::vector<std::string>{}) << "Esc makes nothing";
}

TEST_F(BackupTest, TheDriveLetterIsEditedInPlaceAndStored) {
  // Each case starts from what the one before stored: the next run's dialog reads it back.
  struct Case {
    const char* what;
    std::vector<int> edit;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"a letter, upper-cased", {'d', K_ENTER}, "D"},
      {"Esc keeps the old letter", {'e', K_ESC}, "D"},
      {"a digit is no drive", {'7', K_ENTER}, "D"},
      {"back to the current drive", {'c', K_ENTER}, "C"},
  };
  std::string previous = "C";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> inside = {K_DOWN, K_DOWN, K_DOWN, K_ENTER};
    inside.insert(inside.end(), c.edit.begin(), c.edit.end());
    inside.push_back(K_ESC);  // the pick list offered again
    dialog(inside);
    ASSERT_EQ(run(), 0) << read("hiba.log");
    const std::size_t first = first_wait_showing("Mentések helye - meghajtó");
    ASSERT_LT(first, wait_count());
    EXPECT_TRUE(at(first, 35, 39, previous));
    std::size_t again = wait_count() - 1;
    while (again > first && !shows(again, "Mentések helye - meghajtó")) --again;
    ASSERT_GT(again, first);
    EXPECT_TRUE(at(again, 35, 39, c.stored));
    previous = c.stored;
  }
}

TEST_F(BackupTest, ABackupFromTheMenuHoldsEveryCompanyFileAndTheCompanysRegisterRow) {
  dialog({K_ENTER, K_ENTER});  // the first row, then the message
  ASSERT_EQ(run(), 0) << read("hiba.log");
  const std::string name = "FOKMENT_EVV_" + today();
  const std::size_t n = first_wait_showing("A mentés neve: " + name + ".zip");
  ASSERT_LT(n, wait_count());
  EXPECT_TRUE(shows(n, "Megtalálható: " + backups().string() + " mappában."));
  ASSERT_EQ(archives(), std::vector<std::string>{name + ".zip"});

  bool whole = false;
  const std::map<std::string, std::string> stored = archive_of(backups() / (name + ".zip"), &whole);
  ASSERT_TRUE(whole);
  const std::map<std::string, std::string> source = files_of(company());
  ASSERT_TRUE(source.count("fokpp.dbf")) << "the pair stays beside the tables";
  EXPECT_EQ(stored, source) << "every file of the company as it was, fokpp included";
  EXPECT_EQ(record_count(stored.at("fokpp.dbf")), 1u);
  EXPECT_NE(stored.at("fokpp.dbf").find("EVV"), std::string::npos);
  EXPECT_EQ(names_in(backups() / "temp"), std::vector<std::string>{}) << "the staging folder is emptied";
  EXPECT_FALSE(exists("blokkol"));
  // The python reader of the archive agrees.
  EXPECT_TRUE(testing::shell_output("/usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                    "sys.exit(z.testzip() is not None)' " +
                                    testing::quoted((backups() / (name + ".zip")).string())));
}

TEST_F(BackupTest, AMarkerOfAnotherRunRefusesTheBackupAndStays) {
  // Another workstation starts its backup after this one passed the system menu: the year
  // list's key stands in for the company menu's row and makes the marker first.
  NYITZAR.install([this] {
    write("blokkol", "");
    services::MENTVISSZA("mentes", false, "");
  });
  open_company("EVV");
  type("7");
  keys({K_ENTER, K_ENTER, K_ENTER});  // the first row, then the message
  // Back at the system menu the marker stops this workstation too, as it stops the others.
  keys({K_ESC, K_ENTER});
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Másik gépről mentés/visszatöltés történik, kicsit várni kell."));
  EXPECT_TRUE(exists("blokkol")) << "the marker is the other run's";
  EXPECT_EQ(archives(), std::vector<std::string>{});

  // The zip step itself refuses too: posttool and the year end reach it without the dialog.
  EXPECT_EQ(backup(), 1);
  EXPECT_NE(err.find("Másik gépről mentés/visszatöltés történik, kicsit várni kell."), std::string::npos) << err;
  EXPECT_TRUE(exists("blokkol"));
  EXPECT_EQ(archives(), std::vector<std::string>{});
}

TEST_F(BackupTest, TheCopyWaitsForAWorkstationHoldingARecordAndTakesItsWrite) {
  // A workstation in the middle of a write: it holds the lock of a record of "tetel".
  namespace locks = rt::dbf::locks;
  const int fd = ::open((company() / "tetel.dbf").c_str(), O_RDWR | O_CLOEXEC);  // not held on by posttool
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(locks::try_lock(fd, locks::record_byte(1), 1, true));
  int code = -1;
  std::thread run([&] { code = backup(); });
  ASSERT_TRUE(testing::ProgramRun::poll(std::chrono::seconds(20), [&] { return exists("EVV/fokpp.dbf"); }));
  // Refused, the backup closes the table it opened to lock it; so a close of "tetel" now (the
  // register row is written, its copy not begun) means it met the held record and waits.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, company().c_str(), IN_CLOSE_WRITE), 0);
  const bool refused = testing::ProgramRun::poll(std::chrono::seconds(20), [&] {
    alignas(inotify_event) char events[4096];
    bool tetel = false;
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
      for (char* at = events; at < events + n; at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
        tetel = tetel || std::string_view(reinterpret_cast<inotify_event*>(at)->name) == "tetel.dbf";
    return tetel;
  });
  ::close(watch);
  EXPECT_TRUE(refused) << "the backup never tried the held table";
  EXPECT_EQ(names_in(backups() / "temp"), std::vector<std::string>{}) << "nothing is copied while a record is held";
  EXPECT_EQ(archives(), std::vector<std::string>{});
  // The workstation's write ends before it lets go: the backup holds it.
  const std::string written = support::testing::whole_file(company() / "tetel.dbf") + "written meanwhile";
  ASSERT_EQ(::pwrite(fd, written.data(), written.size(), 0), static_cast<ssize_t>(written.size()));
  ::close(fd);
  run.join();
  ASSERT_EQ(code, 0) << err;
  bool whole = false;
  const auto stored = archive_of(out.substr(0, out.size() - 1), &whole);
  ASSERT_TRUE(whole);
  EXPECT_EQ(stored.at("tetel.dbf"), written);
}

// ---- The year end's calls ----------------------------------------------------------------------

TEST_F(BackupTest, TheYearEndsCallsOfferOneOperation) {
  struct Case {
    const char* mode;
    bool before_archive;
    const char* offered;
    const char* absent;
  };
  const std::vector<Case> cases = {
      {"mentes", true, "Adatállomány mentése", "Visszatöltés biztonsági mentésből"},
      {"archiv", false, "Archiválásra kerülő állomány mentése", "Adatállomány mentése"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The year list stands in for the year end here: F2 runs the call under test.
    NYITZAR.install([&c] { services::MENTVISSZA(c.mode, c.before_archive, "2023"); });
    open_company("EVV");
    type("7");  // "7 - Éves nyitás és zárás"
    keys({K_ENTER});
    if (c.before_archive) keys({K_ENTER});  // the note before the archiving
    keys({K_ESC, K_ESC});  // the pick list, the company menu
    leave();
    ASSERT_EQ(run(), 0) << read("hiba.log");
    const std::size_t n = first_wait_showing("Kérem válasszon!");
    ASSERT_LT(n, wait_count());
    EXPECT_TRUE(shows(n, c.offered));
    EXPECT_TRUE(shows(n, "Mentések helye - meghajtó"));
    EXPECT_FALSE(shows(n, c.absent));
    if (c.before_archive) {
      const std::size_t note = first_wait_showing("Archiválás előtt a program biztonsági mentést készít.");
      ASSERT_LT(note, n);
      EXPECT_TRUE(shows(note, "ismételése előtt, töltse vissza a mentést."));
    }
  }
}

TEST_F(BackupTest, TheYearArchiveHoldsTheTempFolderAndLeavesItEmpty) {
  stdfs::create_directories(dir() / "TEMP");
  std::ofstream(dir() / "TEMP" / "tetel.dbf", std::ios::binary) << "year 2023";
  ASSERT_EQ(posttool("backup " + testing::quoted(company().string()) + " --archive 2023"), 0) << err;
  EXPECT_EQ(out, (backups() / "FOKARCH_EVV_2023.zip").string() + "\n");
  bool whole = false;
  const auto stored = archive_of(backups() / "FOKARCH_EVV_2023.zip", &whole);
  ASSERT_TRUE(whole);
  std::vector<std::string> names;
  for (const auto& [name, data] : stored) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"fokpp.dbf", "fokpp.fpt", "tetel.dbf"}));
  EXPECT_EQ(stored.at("tetel.dbf"), "year 2023");
  EXPECT_EQ(names_in(dir() / "TEMP"), std::vector<std::string>{});
}

// ---- Names -------------------------------------------------------------------------------------

TEST_F(BackupTest, BackupsOfOneDayGetTheFirstFreeName) {
  const std::string name = "FOKMENT_EVV_" + today();
  for (const std::string& expected : {name + ".zip", name + "(1).zip", name + "(2).zip"}) {
    ASSERT_EQ(backup(), 0) << err;
    EXPECT_EQ(out, (backups() / expected).string() + "\n");
  }
  EXPECT_EQ(archives(), (std::vector<std::string>{name + "(1).zip", name + "(2).zip", name + ".zip"}));
  // A name is made file-safe; a free name is found whatever the case of the taken one.
  std::ofstream(backups() / "fokment_a_b_2023.zip") << "";
  EXPECT_EQ(MENTNEV("FOKMENT", " a.b ", "2023", backups()), "FOKMENT_AB_2023");
  EXPECT_EQ(MENTNEV("FOKMENT", "a_b", "2023", backups()), "FOKMENT_A_B_2023(1)");
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(BackupTest, FailuresLeaveNoArchiveNoStagingAndNoMarker) {
  // The archive must be larger than the largest file for a limit between them to fail only
  // its writing.
  ASSERT_EQ(backup(), 0) << err;
  const std::uintmax_t whole_archive = stdfs::file_size(backups() / archives().at(0));
  stdfs::remove(backups() / archives().at(0));
  std::uintmax_t largest = 0;
  for (const auto& e : stdfs::directory_iterator(company())) largest = std::max(largest, e.file_size());
  ASSERT_GT(whole_archive, largest + 1024);

  struct Case {
    const char* what;
    std::string prefix;
    std::string message;
  };
  const std::string disk_full = "trap '' XFSZ; exec prlimit --fsize=";
  const std::vector<Case> cases = {
      {"the copy meets a full disk", disk_full + std::to_string(largest / 2),
       "Az adatbázis mentése sikertelen volt - ismételni kell !"},
      {"the archive's close meets a full disk", disk_full + std::to_string(largest + 1024),
       "Az adatbázis mentése sikertelen volt - ismételni kell !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(backup(c.prefix), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(names_in(backups()), std::vector<std::string>{"temp"}) << "no archive, no temporary file";
    EXPECT_EQ(names_in(backups() / "temp"), std::vector<std::string>{});
    EXPECT_FALSE(exists("blokkol"));
  }

  // A backup folder that cannot be made: its drive's root is a file.
  stdfs::remove_all(drives_ / "konyvel_mentes");
  const std::string root = (drives_ / "plain-file").string();
  std::ofstream(root) << "";
  EXPECT_EQ(backup("VORN_DRIVE_ROOT=" + testing::quoted(root)), 1);
  EXPECT_NE(err.find("A " + root + "/konyvel_mentes könyvtár nem hozható létre."), std::string::npos) << err;
  EXPECT_FALSE(exists("blokkol"));
}

// ---- The kill sweep ----------------------------------------------------------------------------

//! Killed before each of its file operations in turn, the backup never leaves an archive under
//! a final name that fails to read, and never changes a table of the company; once "blokkol"
//! is deleted, as its message asks, the company opens and the next backup succeeds, cleaning
//! up what the killed one left.
TEST_F(BackupTest, AKilledBackupLeavesNoBrokenArchiveAndTheCompanyAsItWas) {
  ASSERT_EQ(posttool("verify " + testing::quoted(company().string())), 0) << err;  // its indexes as opening leaves them
  std::map<std::string, std::string> before = files_of(company());
  const auto without_fokpp = [](std::map<std::string, std::string> files) {
    std::erase_if(files, [](const auto& f) { return f.first.starts_with("fokpp."); });
    return files;
  };
  before = without_fokpp(before);
  // What a run that completed leaves: nothing of the killed ones, and its archive whole.
  const auto completed_clean = [&] {
    for (const std::string& n : names_in(backups())) EXPECT_FALSE(n.starts_with(".")) << n;
    EXPECT_EQ(names_in(backups() / "temp"), std::vector<std::string>{});
    EXPECT_FALSE(exists("blokkol"));
    bool whole = false;
    const auto last = archive_of(out.substr(0, out.size() - 1), &whole);
    ASSERT_TRUE(whole);
    EXPECT_EQ(without_fokpp(last), before);
  };

  const stdfs::path scratch = dir().string() + "-sweep";
  const support::testing::SweepResult sweep =
      support::testing::sweep_kill_points(scratch, 499, [&](support::testing::KillRun& kill) {
        const int n = kill.n();
        move_to_copy(kill.folder() / "program");
        const int code = backup("VORN_KILL_BEFORE_WRITE=" + std::to_string(n));
        kill.ended(code != 0);
        if (code == 0) return completed_clean();
        ASSERT_EQ(code, 128 + SIGKILL) << "run " << n << ": " << err;
        SCOPED_TRACE(err);
        for (const std::string& zip : archives()) {
          bool whole = false;
          archive_of(backups() / zip, &whole);
          EXPECT_TRUE(whole) << zip << " after the kill before operation " << n;
        }
        EXPECT_EQ(without_fokpp(files_of(company())), before) << "kill " << n;
        stdfs::remove(dir() / "blokkol");
        ASSERT_EQ(posttool("verify " + testing::quoted(company().string())), 0) << "kill " << n << ": " << err;
        ASSERT_EQ(backup(), 0) << "the backup after kill " << n << ": " << err;
        completed_clean();
      });
  ASSERT_NE(sweep.completed_at, 0) << "the backup never completed";
  EXPECT_GT(sweep.writes(), 10);  // each operation is the last of a killed run
}

}  // namespace
}  // namespace shell
