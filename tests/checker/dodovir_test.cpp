// The install checker run as it is shipped: copied into a program folder and started there with
// a fixture installer that records its folder, whether the hand-over file then equals the
// package's version file byte for byte, and ends with a given code.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "../support/x_server.h"
#include "checker/dodovir.h"

namespace {

namespace stdfs = std::filesystem;

const std::string kDodovirRefused =
    "Kettős könyvviteli rendszer: A telepítés nem kérhető, az aktuális verziónál régebbit szeretne telepíteni.\n";
const std::string kDodovirIncomplete = "Kettős könyvviteli rendszer: Hiányos telepítés, kérem telepítse újra a rendszert.\n";

class DodovirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = stdfs::temp_directory_path() /
           ("vorn-dodovir-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
    stdfs::copy_file(stdfs::path(VORN_BIN_DIR) / "dodovir", dir_ / "dodovir");
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const {
    std::error_code ec;
    return stdfs::symlink_status(dir_ / name, ec).type() != stdfs::file_type::not_found;
  }
  //! The fixture installer: records where it ran and whether the hand-over equals the package's
  //! file, then ends with `code` ("kill" kills itself).
  void installer(const std::string& code = "0", const std::string& name = "kordal") {
    write(name, "#!/bin/sh\npwd > ran\nif cmp -s ujverzio.ini \"$(ls | grep -ix verzio.ini)\"; then echo same >> ran; "
                "else echo differs >> ran; fi\n" +
                    (code == "kill" ? std::string("kill -9 $$\n") : "exit " + code + "\n"));
    ::chmod((dir_ / name).c_str(), 0755);
  }
  void package(const std::string& version, const std::string& name = "verzio.ini") {
    write(name, "[global]\r\nverzio=" + version + "\r\ntulajdonos=Teszt Kft.\r\n");
  }
  //! Runs the copied checker in the folder, no display, standard streams on files.
  int run() {
    const std::string command = "cd '" + dir_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY ./dodovir </dev/null >'" +
                                (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    said_ = read("err.txt");
    stdfs::remove(dir_ / "out.txt");
    stdfs::remove(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  stdfs::path dir_;
  std::string said_;
};

const std::string kDodovirLongVersion(200, '9');

TEST_F(DodovirTest, InstallsOrRefusesByTheVersionRule) {
  struct Case {
    const char* installed;  // nullptr: a fresh folder
    const char* offered;
    bool installs;
  };
  const Case cases[] = {
      {nullptr, "1.0", true},           {nullptr, "", true},
      {"2.4-1", "2.4.1", true},         {"2024-1.9", "2024-1.10", true},
      {"2.4.0", "2.3.9", false},        {"2024-1.10", "2024-1.9", false},
      {"2024-1.0", "2024-1.0", true},   {"2024-1", "2024-1.0", true},
      {"2024-1.0a", "2024-1.0", false}, {"2024-1.0", "2024-1.0a", true},
      {"", "1.0", true},                {"1.0", "", false},
      {kDodovirLongVersion.c_str(), "9", false},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    if (c.installed != nullptr) {
      write("rodaro", "x");
      write("param.ini", std::string("[global]\r\nverzio=") + c.installed + "\r\n");
    }
    installer();
    package(c.offered);
    const std::string label = std::string(c.installed ? c.installed : "(fresh)") + " <- " + c.offered;
    EXPECT_EQ(run(), 0) << label;
    if (c.installs) {
      EXPECT_EQ(said_, "") << label;
      EXPECT_EQ(read("ran"), dir_.string() + "\nsame\n") << label;
      EXPECT_EQ(read("ujverzio.ini"), read("verzio.ini")) << label;
    } else {
      EXPECT_EQ(said_, kDodovirRefused) << label;
      EXPECT_FALSE(exists("ran")) << label;
      for (const char* gone : {"kordal", "verzio.ini", "ujverzio.ini"}) EXPECT_FALSE(exists(gone)) << label << gone;
    }
  }
}

TEST_F(DodovirTest, AnIncompleteInstallationOrPackageDeletesTheInstallerFiles) {
  // An installation without its settings file.
  write("RODARO", "x");
  installer();
  package("2.0");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(said_, kDodovirIncomplete);
  for (const char* gone : {"kordal", "verzio.ini", "ujverzio.ini", "ran"}) EXPECT_FALSE(exists(gone)) << gone;

  // A package without one of its two files: the other deleted, nothing said.
  installer();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(said_, "");
  EXPECT_FALSE(exists("kordal"));
  package("2.0");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(said_, "");
  EXPECT_FALSE(exists("verzio.ini"));
  EXPECT_FALSE(exists("ran"));
}

TEST_F(DodovirTest, AnInstallerThatCannotStartLeavesNoInstallerFiles) {
  const std::function<void()> bad_installers[] = {
      [&] { write("kordal", "#!/bin/sh\ntouch ran\n"); },  // not executable: never run by a shell
      [&] { stdfs::create_directory(dir_ / "kordal"); },
      [&] { stdfs::create_symlink(dir_ / "nowhere", dir_ / "kordal"); },
  };
  int index = 0;
  for (const auto& make : bad_installers) {
    make();
    package("2.0");
    EXPECT_EQ(run(), 0) << index;
    EXPECT_EQ(said_, "") << index;
    for (const char* gone : {"kordal", "verzio.ini", "ujverzio.ini", "ran"}) EXPECT_FALSE(exists(gone)) << index << gone;
    ++index;
  }
}

TEST_F(DodovirTest, WaitsForTheInstallerWhateverItsEndAndFindsNamesWhateverTheirCase) {
  for (const std::string code : {"3", "kill"}) {
    installer(code, "KORDAL");
    package("2.0", "Verzio.INI");
    write("rodaro", "x");
    write("PARAM.ini", "[global]\r\nverzio=1.9\r\n");
    EXPECT_EQ(run(), 0) << code;
    // The installer's record exists once the checker has ended: it waited for it.
    EXPECT_EQ(read("ran"), dir_.string() + "\nsame\n") << code;
    stdfs::remove(dir_ / "ran");
  }
}

TEST_F(DodovirTest, ACopyThatFailsIsARunTimeErrorThatStartsNothing) {
  installer();
  package("2.0");
  stdfs::create_directory(dir_ / "ujverzio.ini");
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(exists("hiba.log"));
  EXPECT_NE(read("hiba.log").find("ujverzio.ini"), std::string::npos);
  EXPECT_FALSE(exists("ran"));
  for (const auto& entry : stdfs::directory_iterator(dir_))
    EXPECT_EQ(entry.path().filename().string().rfind("ujverzio.ini.", 0), std::string::npos) << entry.path();
}

TEST_F(DodovirTest, SettingsFilesOfAnyShapeAreReadWithoutACrash) {
  const std::string bad_files[] = {
      "verzio=9.0\r\n",                                   // no [global]: the key is absent
      "[global]\rverzio=1.0\r",                           // CR-only line ends
      std::string("[global]\r\nverzio=1.0\0x\r\n", 24),  // a NUL byte
      "[global]\r\nnote=" + std::string(1 << 20, '7') + "\r\nverzio=1.0\r\n",
      "[global]\r\nnote=\x81\x83\x88\x90\x98\r\nverzio=1.0\r\n",
      "include missing.ini\r\n[global]\r\nverzio=1.0\r\n",
  };
  int index = 0;
  for (const auto& text : bad_files) {
    write("param.ini", text);
    installer();
    package("2.0");
    EXPECT_EQ(run(), 0) << index;
    EXPECT_EQ(read("ran"), dir_.string() + "\nsame\n") << index << said_;
    stdfs::remove(dir_ / "ran");
    ++index;
  }
  // Read by the checker's own reader: [global] only for its three files.
  write("other.ini", "verzio=top\r\n[global]\r\nverzio=global\r\n");
  EXPECT_EQ(checker::INIBOLKIVESZ("verzio", "other.ini", dir_), "top");
  write("param.ini", "verzio=top\r\n");
  EXPECT_EQ(checker::INIBOLKIVESZ("verzio", "param.ini", dir_), "");
}

TEST_F(DodovirTest, OnADisplayTheRefusalIsAMessageBox) {
  support::XServer x(1024, 768);
  ASSERT_TRUE(x.started());
  write("rodaro", "x");
  write("param.ini", "[global]\r\nverzio=2.4.0\r\n");
  installer();
  package("2.3.9");
  const std::string code = (dir_ / "code").string();
  support::shell_output("cd " + support::quoted(dir_.string()) +
                        " && (env NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 DISPLAY=" +
                        x.display() + " ./dodovir </dev/null >/dev/null 2>&1; echo $? >code.tmp; mv code.tmp code) "
                        ">/dev/null 2>&1 &");
  // GTK keeps a caption that is not Latin-1 out of WM_NAME, where xdotool looks: the box is
  // found as the checker's visible window and its caption read from _NET_WM_NAME.
  const std::string box = "--onlyvisible --limit 1 --classname vorn";
  std::string caption;
  ASSERT_TRUE(x.search(box + " | while read w; do DISPLAY=" + x.display() + " xprop -id $w _NET_WM_NAME; done", &caption));
  EXPECT_NE(caption.find("= \"Kettős könyvviteli rendszer\""), std::string::npos) << caption;
  ASSERT_TRUE(x.search(box + " windowfocus --sync >/dev/null 2>&1"));
  // The installer files are gone before the box is shown.
  EXPECT_FALSE(exists("kordal"));
  EXPECT_FALSE(stdfs::exists(code));
  EXPECT_TRUE(support::shell_output("DISPLAY=" + x.display() + " xdotool key Return"));
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(30), [&] { return stdfs::exists(code); }));
  EXPECT_EQ(read("code"), "0\n");
  EXPECT_FALSE(exists("ran"));
}

}  // namespace
