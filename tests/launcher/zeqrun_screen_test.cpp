// The real launcher on a display of the test's own, driven by keys sent to its windows:
// its caption, Alt-F, Alt-I, Esc, Alt-B with a folder chosen in the folder dialog, and the
// message box of a missing settings file.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "../support/x_server.h"
#include "framework/inifile.h"
#include "launcher_folder.h"
#include "runtime/core/codepage.h"

namespace {

namespace stdfs = std::filesystem;
using support::quoted;
using support::shell_output;

class ZeqrunScreenTest : public launcher_testing::LauncherFolder {
 protected:
  void SetUp() override {
    make_folder("zeqrun-screen");
    for (const char* folder : {"home/.config", "home/Asztal"}) stdfs::create_directories(dir_ / folder);
    write("home/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Asztal\"\n");
    stdfs::copy_file(stdfs::path(VORN_BIN_DIR) / "zeqrun", dir_ / "zeqrun");
    for (const char* folder : {"program", "other"}) {
      fixture(folder);
      write(std::string(folder) + "/rodaro", "x");
    }
  }
  //! Starts the launcher in the background; its exit code goes to "code".
  void start(const support::XServer& x) {
    stdfs::remove(dir_ / "code");
    shell_output("cd / && (env NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 HOME=" + quoted(path("home")) +
                 " XDG_CONFIG_HOME=" + quoted(path("home/.config")) + " XDG_DATA_HOME=" + quoted(path("home/.local")) +
                 " DISPLAY=" + x.display() + " " + quoted(path("zeqrun")) + " </dev/null >/dev/null 2>" +
                 quoted(path("err.txt")) + "; echo $? >" + quoted(path("code.tmp")) + "; mv " + quoted(path("code.tmp")) +
                 " " + quoted(path("code")) + ") >/dev/null 2>&1 &");
  }
  //! Finds the window of `caption`, focuses it and sends `keys`.
  static bool keys(const support::XServer& x, const std::string& caption, const std::string& keys) {
    return send(x, "--onlyvisible --limit 1 --name " + quoted("^" + caption + "$"), keys);
  }
  //! The same for the main window. GTK leaves a caption that is not Latin-1 out of WM_NAME, where
  //! xdotool looks, so the window is found as the launcher's visible one (no dialog open).
  static bool main_keys(const support::XServer& x, const std::string& keys) {
    return send(x, "--onlyvisible --limit 1 --classname zeqrun", keys);
  }
  //! True when the window was there; a key that closes it may end xdotool with an error.
  static bool send(const support::XServer& x, const std::string& search, const std::string& keys) {
    // A search meets the windows of a launcher that is just ending too, and may fail on them.
    const std::string xdotool = "DISPLAY=" + x.display() + " timeout 30 xdotool search " + search;
    if (!support::ProgramRun::poll(std::chrono::seconds(30), [&] { return shell_output(xdotool + " >/dev/null 2>&1"); }))
      return false;
    // The keys go to the focus without naming the window: a window that closes on the first key
    // cannot end xdotool before it has released every key it pressed.
    shell_output(xdotool + " windowfocus --sync >/dev/null 2>&1");
    return shell_output("DISPLAY=" + x.display() + " xdotool key --delay 50 " + keys + " >/dev/null 2>&1");
  }
  //! The caption of the launcher's visible window, as the desktop shows it (_NET_WM_NAME).
  static std::string main_caption(const support::XServer& x) {
    std::string out;
    x.search("--onlyvisible --limit 1 --classname zeqrun | while read w; do DISPLAY=" + x.display() +
                 " xprop -id $w _NET_WM_NAME; done",
             &out);
    return out;
  }
  std::optional<int> exit_code() const {
    if (!support::ProgramRun::poll(std::chrono::seconds(30), [&] { return stdfs::exists(dir_ / "code"); }))
      return std::nullopt;
    return std::stoi(read("code"));
  }
  bool ran_in(const std::string& folder) const {
    if (!wait_for("ran")) return false;
    const bool right = read("ran") == path(folder) + "|0\n";
    stdfs::remove(dir_ / "ran");
    return right;
  }

};

TEST_F(ZeqrunScreenTest, TheToolBarsKeysRunTheirButtons) {
  support::XServer x(1024, 768);
  ASSERT_TRUE(x.started());
  const std::string caption = "Könyvelő Iroda ŐŰ";
  const std::string settings = "[global]\r\ntitle=" + rt::core::utf8_to_cp1250(caption) + "\r\nworkingdir=" +
                               path("program") + "\r\nwrapper=zeqwun-wrp\r\nexecutable=rodaro\r\nprogram=Vorn\\" +
                               rt::core::utf8_to_cp1250("Főkönyv") + "\r\nfixpath=0\r\n";
  write("zeqrun.ini", settings);

  // The caption from Windows-1250; Alt-F: the wrapper runs in the program folder; the
  // launcher ends.
  start(x);
  EXPECT_NE(main_caption(x).find("= \"" + caption + "\""), std::string::npos) << main_caption(x);
  ASSERT_TRUE(main_keys(x, "alt+f"));
  EXPECT_TRUE(ran_in("program"));
  EXPECT_EQ(exit_code(), 0);

  // Alt-I: the desktop entry on the desktop of user-dirs.dirs and in the menu, started.
  start(x);
  ASSERT_TRUE(main_keys(x, "alt+i"));
  EXPECT_TRUE(ran_in("program"));
  EXPECT_EQ(exit_code(), 0);
  EXPECT_TRUE(stdfs::exists(dir_ / "home/Asztal/Főkönyv.desktop"));
  EXPECT_TRUE(stdfs::exists(dir_ / "home/.local/applications/Főkönyv.desktop"));

  // Esc closes.
  start(x);
  ASSERT_TRUE(main_keys(x, "Escape"));
  EXPECT_EQ(exit_code(), 0);

  // Alt-B: another folder chosen in the folder dialog, then OK; only workingdir changes.
  start(x);
  ASSERT_TRUE(main_keys(x, "alt+b"));
  ASSERT_TRUE(keys(x, "Beállítás", "Return"));
  ASSERT_TRUE(keys(x, "A program helye:", "ctrl+l"));
  EXPECT_TRUE(shell_output("DISPLAY=" + x.display() + " xdotool type --delay 20 " + quoted(path("other") + "/") +
                           " >/dev/null 2>&1"));
  ASSERT_TRUE(keys(x, "A program helye:", "Return"));
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(20), [&] {
    return !shell_output("DISPLAY=" + x.display() + " xdotool search --name '^A program helye:$' >/dev/null 2>&1");
  }));
  ASSERT_TRUE(keys(x, "Beállítás", "alt+o"));
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(20), [&] {
    const auto data = framework::read_ini(path("zeqrun.ini"));
    return data && data->get("global", "workingdir") == path("other");
  })) << read("zeqrun.ini");
  const auto data = framework::read_ini(path("zeqrun.ini"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->get("global", "title"), rt::core::utf8_to_cp1250(caption));
  EXPECT_EQ(data->get("global", "program"), "Vorn\\" + rt::core::utf8_to_cp1250("Főkönyv"));
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(20), [&] {
    return !shell_output("DISPLAY=" + x.display() + " xdotool search --onlyvisible --name '^Beállítás$' >/dev/null 2>&1");
  }));
  ASSERT_TRUE(main_keys(x, "Escape"));
  EXPECT_EQ(exit_code(), 0);

  // No settings file: the message box, no window, exit 1.
  stdfs::remove(dir_ / "zeqrun.ini");
  start(x);
  ASSERT_TRUE(keys(x, "ZEQRUN", "Return"));
  EXPECT_EQ(exit_code(), 1);
}

}  // namespace
