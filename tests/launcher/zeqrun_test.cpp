// The launcher's working routines without a display: settings and captions, the start of the
// wrapper, desktop entries checked by desktop-file-validate and started through GIO, the mounted
// file systems of a fixture mount table and sysfs, and the settings form's OK rule.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "launcher/zeqrun.h"
#include "launcher_folder.h"
#include "runtime/core/codepage.h"

namespace {

namespace stdfs = std::filesystem;

// Each test builds its own settings file and wrapper in a fresh folder, calls the launcher
// functions directly in the test process, then compares the return value, the captured stderr and
// the files left behind. The inherited TearDown removes the folder.
class ZeqrunTest : public launcher_testing::LauncherFolder {
 protected:
  // The two variables are removed before a test calls the launcher, because the tests read its
  // messages from stderr. The change holds for the whole process and is not undone afterwards.
  void SetUp() override {
    make_folder("zeqrun");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  // Every call overwrites the same zeqrun.ini, so a path kept from an earlier call leads to the
  // newest text. The loops below rely on that.
  std::string settings(const std::string& text) {
    write("zeqrun.ini", text);
    return path("zeqrun.ini");
  }

};

TEST_F(ZeqrunTest, CaptionFolderAndNumbersFromTheSettings) {
  EXPECT_EQ(launcher::SettingsPath("/a/b/zeqrun"), "/a/b/zeqrun.ini");
  // Only an extension of the last path component is replaced; the dot in the folder "b.c" must
  // survive.
  EXPECT_EQ(launcher::SettingsPath("/a/b.c/zeqrun.bin"), "/a/b.c/zeqrun.ini");
  struct Case {
    std::string text;
    std::string caption;
    std::string folder;
    int fixpath;
  };
  // Settings text is stored in Windows-1250 while captions are compared in UTF-8, so the input is
  // converted and the expected value is not.
  const std::string title1250 = rt::core::utf8_to_cp1250("Könyvelő Iroda ŐŰ");
  // The first row shows the defaults. The third has bare CR line ends, a byte Windows-1250 does
  // not assign (it becomes U+FFFD), a relative folder resolved against the settings file's folder,
  // and a fixpath that is no number and so counts as 1. In the fourth, a title above the section
  // header is not found. The last shows that a missing include does not stop the reading and that
  // a 1 MiB value is kept whole.
  const Case cases[] = {
      {"[global]\r\n", "ZEQ Indító", dir_.string(), 1},
      {"[global]\r\ntitle=" + title1250 + "\r\nworkingdir=/x/y\r\nfixpath=0\r\n", "Könyvelő Iroda ŐŰ", "/x/y", 0},
      {"[global]\rtitle=A\x81\rworkingdir=rel\rfixpath=x\r", "A\xEF\xBF\xBD", (dir_ / "rel").string(), 1},
      {"title=top\r\n", "ZEQ Indító", dir_.string(), 1},
      {"[global]\r\ninclude missing.ini\r\ntitle=" + std::string(1 << 20, 'T') + "\r\n", std::string(1 << 20, 'T'),
       dir_.string(), 1},
  };
  for (const auto& c : cases) {
    const auto data = framework::read_ini(settings(c.text));
    ASSERT_TRUE(data);
    EXPECT_EQ(launcher::Caption(*data), c.caption);
    EXPECT_EQ(launcher::WorkingFolder(*data, path("zeqrun.ini")), c.folder);
    EXPECT_EQ(launcher::FixPath(*data), c.fixpath);
  }
}

TEST_F(ZeqrunTest, RunStartsTheWrapperInTheProgramFolderOrSaysWhy) {
  fixture("program");
  const std::string file = settings("[global]\r\nworkingdir=" + path("program") + "\r\nwrapper=zeqwun-wrp\r\n");
  EXPECT_TRUE(launcher::RunProgram(file, "Cím"));
  // The wrapper runs on its own after RunProgram returns, so its result must be waited for. The
  // fixture moves a finished "ran.tmp" to "ran", so once the name exists the content is complete.
  ASSERT_TRUE(wait_for("ran"));
  EXPECT_EQ(read("ran"), path("program") + "|0\n");

  struct Case {
    std::string wrapper;
    std::string said;
  };
  stdfs::create_directories(dir_ / "program" / "folder");
  // Written without execute permission, so the file exists but cannot be started: the error is
  // EACCES, 13, shown as 0000000D below.
  write("program/plain", "#!/bin/sh\n");
  // An empty wrapper leaves just the folder with its slash, and a directory of the right name
  // counts as a missing program too.
  const Case cases[] = {
      {"", "Cím: Hiányzó program\n" + path("program") + "/\n"},
      {"folder", "Cím: Hiányzó program\n" + path("program") + "/folder\n"},
      {"plain", "Cím: Indítás hiba:0000000D\n"},
  };
  for (const auto& c : cases) {
    settings("[global]\r\nworkingdir=" + path("program") + "\r\nwrapper=" + c.wrapper + "\r\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(launcher::RunProgram(file, "Cím"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
  }
}

// A value as a desktop entry stores it: every backslash doubled.
std::string zeqrun_entry_escaped(const std::string& value) {
  std::string out;
  // Quotes and dollar signs stay as they are; for the folder q"$\é only the one backslash becomes
  // two.
  for (char c : value) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

TEST_F(ZeqrunTest, DesktopEntriesAreValidAndStartTheWrapperInItsFolder) {
  struct Case {
    std::string folder;
    std::string program;  // UTF-8, stored in Windows-1250
    std::string image;    // "" no key
    std::string file_name;
    std::string icon;     // relative to the folder; "" none
  };
  // The folder names carry characters special to a shell or to an entry's command line. The file
  // name is the part of program after the last slash or backslash; an empty one or ".." gives way
  // to the caption. Without an image, or with "%exe%", the icon is the svg beside the wrapper; an
  // image that does not exist leaves the key out.
  const Case cases[] = {
      {"prog a", "Vorn\\Főkönyv", "", "Főkönyv.desktop", "zeqwun-wrp.svg"},
      {"q\"$\\é", "a/b/Főkönyv", "vorn.png", "Főkönyv.desktop", "vorn.png"},
      {"$(touch x)", "", "missing.png", "Cím.desktop", ""},
      {"a'b;c", "..", "%exe%", "Cím.desktop", "zeqwun-wrp.svg"},
      {"50% kész", "P", "%exe%", "P.desktop", "zeqwun-wrp.svg"},
      {"a%fb%%c", "P", "", "P.desktop", "zeqwun-wrp.svg"},
  };
  for (const auto& c : cases) {
    // Several cases share a file name, and a leftover "ran" would end the wait at once, so the
    // results of the previous case must go first.
    stdfs::remove_all(dir_ / "Asztal");
    stdfs::remove_all(dir_ / "apps");
    stdfs::remove(dir_ / "ran");
    fixture(c.folder);
    write(c.folder + "/zeqwun-wrp.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    write(c.folder + "/vorn.png", "png");
    // The folder goes in as raw UTF-8 bytes, and only program is converted. The quoted parameters
    // make two arguments, "-a" and "b c", hence the "|2" expected below.
    std::string text = "[global]\r\nworkingdir=" + path(c.folder) + "\r\nwrapper=zeqwun-wrp\r\nprogram=" +
                       rt::core::utf8_to_cp1250(c.program) + "\r\nparameters=-a \"b c\"\r\n";
    if (!c.image.empty()) text += "[icon]\r\nimage=" + c.image + "\r\n";
    const std::string file = settings(text);
    ASSERT_TRUE(launcher::MakeDesktopIconAndRun(file, "Cím", path("Asztal"), path("apps"))) << c.folder;
    ASSERT_TRUE(wait_for("ran")) << c.folder;
    EXPECT_EQ(read("ran"), path(c.folder) + "|2\n");
    for (const std::string where : {"Asztal", "apps"}) {
      const std::string entry = where + "/" + c.file_name;
      ASSERT_TRUE(stdfs::exists(dir_ / entry)) << entry;
      EXPECT_EQ(stdfs::status(dir_ / entry).permissions() & stdfs::perms::all, static_cast<stdfs::perms>(0755));
      // Single quotes are enough here: the entry's path does not contain the case's folder, which
      // may hold a quote itself.
      const std::string validate = "desktop-file-validate '" + path(entry) + "' >'" + path("valid.txt") + "' 2>&1";
      EXPECT_EQ(std::system(validate.c_str()), 0) << read("valid.txt") << read(entry);
      const std::string body = read(entry);
      if (c.icon.empty())
        EXPECT_EQ(body.find("\nIcon="), std::string::npos) << body;
      else
        EXPECT_NE(body.find("\nIcon=" + zeqrun_entry_escaped(path(c.folder + "/" + c.icon)) + "\n"), std::string::npos) << body;
      EXPECT_NE(body.find("\nTerminal=false\nCategories=Office;Finance;\n"), std::string::npos) << body;
    }
  }
  // If a shell had expanded the folder named "$(touch x)", a file x would have appeared in the
  // test folder or the current one.
  EXPECT_FALSE(stdfs::exists(dir_ / "x"));
  EXPECT_FALSE(stdfs::exists(stdfs::current_path() / "x"));
}

TEST_F(ZeqrunTest, NothingIsWrittenOrStartedThatCannotBe) {
  // The target missing: nothing written.
  const std::string file = settings("[global]\r\nworkingdir=" + path("program") + "\r\nwrapper=zeqwun-wrp\r\nprogram=P\r\n");
  ::testing::internal::CaptureStderr();
  // No fixture has been made yet, so the wrapper is missing, and this is noticed before an entry
  // is written.
  EXPECT_FALSE(launcher::MakeDesktopIconAndRun(file, "Cím", path("Asztal"), path("apps")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cím: Hiányzó program\n" + path("program/zeqwun-wrp") + "\n");
  EXPECT_FALSE(stdfs::exists(dir_ / "Asztal" / "P.desktop"));

  // A desktop entry that cannot be written: not started.
  fixture("program");
  // A plain file in the place of the desktop folder makes the write fail with ENOTDIR, 20, which
  // is 00000014 in hexadecimal.
  write("Asztal", "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(launcher::MakeDesktopIconAndRun(file, "Cím", path("Asztal"), path("apps")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Icon create error: " + path("Asztal/P.desktop") + "\n00000014\n");

  // Folders that cannot stand in an entry: no UTF-8 (EILSEQ); "%" and "=" together, since a
  // target with "%" is started through env, which takes a word with "=" for a setting (EINVAL).
  stdfs::remove(dir_ / "Asztal");
  // The expected codes are errno values in hexadecimal: 0x54 is 84 and 0x16 is 22. The wrapper
  // exists in both folders, so the refusal comes from the folder's name alone.
  for (const auto& [folder, code] : {std::pair<std::string, std::string>{"prog\xE9", "00000054"}, {"a=b%c", "00000016"}}) {
    fixture(folder);
    settings("[global]\r\nworkingdir=" + path(folder) + "\r\nwrapper=zeqwun-wrp\r\nprogram=P\r\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(launcher::MakeDesktopIconAndRun(file, "Cím", path("Asztal"), path("apps")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Icon create error: " + path("Asztal/P.desktop") + "\n" + code + "\n");
    EXPECT_FALSE(stdfs::exists(dir_ / "Asztal" / "P.desktop"));
    EXPECT_FALSE(stdfs::exists(dir_ / "apps" / "P.desktop"));
  }
  EXPECT_FALSE(stdfs::exists(dir_ / "ran"));
}

TEST_F(ZeqrunTest, MountedFileSystemsAndTheFolderOnTheChosenOne) {
  // The third field is the device number, the fifth the mount point, and type and source follow
  // the dash. Two points occur twice, and the later mount hides the earlier: /mnt/konyv ends as
  // tmpfs and drops out, /mnt/old ends as nfs. The \040 is the table's octal form of a blank.
  write("mountinfo",
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "23 22 8:17 / /media/u/A rw - vfat /dev/sdb1 rw\n"
        "24 22 0:50 / /mnt/konyv rw - cifs //srv/konyv rw\n"
        "25 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
        "26 22 0:30 / /tmp rw - tmpfs tmpfs rw\n"
        "27 22 0:31 / /proc rw - proc proc rw\n"
        "28 22 8:2 / /mnt/with\\040blank rw - ext4 /dev/sda2 rw\n"
        "29 22 0:32 / /mnt/konyv rw - tmpfs tmpfs rw\n"
        "30 22 8:3 / /mnt/old rw - ext4 /dev/sda3 rw\n"
        "31 22 0:33 / /mnt/old rw - nfs srv:/old rw\n");
  for (const char* dir : {"sys/block/sda/sda1", "sys/block/sda/sda2", "sys/block/sda/sda3", "sys/block/sdb/sdb1",
                          "sys/dev/block"})
    stdfs::create_directories(dir_ / dir);
  write("sys/block/sda/removable", "0\n");
  // The flag belongs to the disk, not the partition: 8:17 links to sdb/sdb1, and the 1 is found
  // one level up in sdb.
  write("sys/block/sdb/removable", "1\n");
  for (const auto& [dev, node] : {std::pair{"8:1", "sda/sda1"}, {"8:2", "sda/sda2"}, {"8:3", "sda/sda3"},
                                  {"8:17", "sdb/sdb1"}})
    stdfs::create_directory_symlink(std::string("../../block/") + node, dir_ / "sys/dev/block" / dev);

  const auto rows = launcher::FillFixedFolders(path("mountinfo"), path("sys"));
  std::string listed;
  for (const auto& row : rows) listed += row.mount_point + "|" + row.description + "|" + std::to_string(row.image) + "\n";
  // Rows come sorted by mount point, not in table order: /mnt/old stands before /mnt/with blank.
  // The optical disc, tmpfs and proc are left out.
  EXPECT_EQ(listed,
            "/|Helyi merevlemez|1\n"
            "/media/u/A|Hordozható eszköz|0\n"
            "/mnt/old|Hálózati meghajtó (srv:/old)|2\n"
            "/mnt/with blank|Helyi merevlemez|1\n");

  ASSERT_EQ(launcher::SelectedFixedFolder(rows, "/media/u/A/vorn"), 1);
  // The match goes by whole path components, so /media/u/AB is not on /media/u/A and falls back to
  // the root row. Where several rows match, the longest mount point wins, as in the line above.
  EXPECT_EQ(launcher::SelectedFixedFolder(rows, "/media/u/AB"), 0);
  EXPECT_EQ(launcher::SelectedFixedFolder(rows, "/mnt/with blank"), 3);
  EXPECT_EQ(launcher::SelectedFixedFolder(rows, "rel"), -1);
  // The folder loses the mount point it is on and gets the chosen one in front: /media/u/A/vorn
  // leaves /vorn, and choosing "/" must not double the slash.
  EXPECT_EQ(launcher::FolderOnMount(rows, "/", "/media/u/A/vorn"), "/vorn");
  EXPECT_EQ(launcher::FolderOnMount(rows, "/mnt/old", "/media/u/A/vorn"), "/mnt/old/vorn");
  EXPECT_EQ(launcher::FolderOnMount(rows, "/media/u/A", "/vorn/x"), "/media/u/A/vorn/x");
}

TEST_F(ZeqrunTest, OkAcceptsAFolderOnlyWithBothFilesAndAStorableName) {
  // The comment, the blank line and the title byte 0xC1, which is not valid UTF-8 here, show
  // whether a refusal leaves the file byte for byte as it was.
  const std::string before = "; kept\r\n[global]\r\ntitle=\xC1rv\r\nworkingdir=/old\r\nexecutable=rodaro\r\n"
                             "wrapper=zeqwun-wrp\r\n\r\n[icon]\r\nimage=%exe%\r\n";
  const std::string file = settings(before);
  struct Case {
    std::string folder;
    std::string said;
  };
  fixture("program");
  // The first four folders do not exist, yet the message is about the name, so the name is checked
  // before the files. The last has the wrapper but lacks the executable.
  const Case refusals[] = {
      {path("a#b"), "Beállítás: A mappa neve nem menthető a beállítások közé:\n" + path("a#b") + "\n"},
      {path("a\nb"), "Beállítás: A mappa neve nem menthető a beállítások közé:\n" + path("a\nb") + "\n"},
      {path("ab "), "Beállítás: A mappa neve nem menthető a beállítások közé:\n" + path("ab ") + "\n"},
      {path("a ||"), "Beállítás: A mappa neve nem menthető a beállítások közé:\n" + path("a ||") + "\n"},
      {path("program"), "Beállítás: Hiányzó program\n" + path("program/rodaro") + "\n"},
  };
  for (const auto& c : refusals) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(launcher::AcceptFolder(file, c.folder));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(read("zeqrun.ini"), before);
  }
  // With the executable added, the folder refused last is accepted, and the other keys must keep
  // their raw bytes.
  write("program/rodaro", "x");
  EXPECT_TRUE(launcher::AcceptFolder(file, path("program")));
  const auto data = framework::read_ini(file);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->get("global", "workingdir"), path("program"));
  EXPECT_EQ(data->get("global", "title"), "\xC1rv");
  EXPECT_EQ(data->get("icon", "image"), "%exe%");
}

}  // namespace
