// The console wrapper: its log over a replaced clock, the font fit over measured cells, and the
// real program copied under the names it is given, its standard streams on files.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "../support/program_run.h"
#include "../support/x_server.h"
#include "wrapper/zeqwun_wrp.h"

namespace {

namespace stdfs = std::filesystem;

class WrapperFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = stdfs::temp_directory_path() /
           ("vorn-wrapper-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  //! The real wrapper copied into the folder as `name`.
  void install(const std::string& name) { stdfs::copy_file(stdfs::path(VORN_BIN_DIR) / "zeqwun-wrp", dir_ / name); }
  //! Runs the copy from another current folder, without terminal and display.
  int run(const std::string& name, const std::string& env = {}) {
    stdfs::create_directories(dir_ / "cwd");
    const std::string command = "cd '" + (dir_ / "cwd").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + env +
                                " '" + (dir_ / name).string() + "' </dev/null >'" + (dir_ / "out.txt").string() +
                                "' 2>'" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    out_ = read("out.txt");
    err_ = read("err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  stdfs::path dir_;
  std::string out_;
  std::string err_;
};

TEST_F(WrapperFolderTest, LogLinesGoToTheFileOfTheirDateOneLineEach) {
  stdfs::current_path(dir_);
  // 2026-03-31 23:59:58 and two seconds later, local time.
  std::tm first{};
  first.tm_year = 126;
  first.tm_mon = 2;
  first.tm_mday = 31;
  first.tm_hour = 23;
  first.tm_min = 59;
  first.tm_sec = 58;
  first.tm_isdst = -1;
  std::time_t now = std::mktime(&first);
  wrapper::set_log_clock([&] { return now; });

  wrapper::log_start("zeqwun");
  wrapper::log_write("spawn %s", "/a b/rodaro");
  now += 2;
  wrapper::log_write("process id: %d", 42);
  wrapper::log_stop();
  wrapper::log_write("after the stop: %d", 1);  // no prefix: nothing
  wrapper::set_log_clock(nullptr);
  stdfs::current_path("/");

  EXPECT_EQ(read("zeqwun-20260331.log"),
            "2026.03.31 23:59:58\tStart\n"
            "2026.03.31 23:59:58\tspawn /a b/rodaro\n");
  EXPECT_EQ(read("zeqwun-20260401.log"),
            "2026.04.01 00:00:00\tprocess id: 42\n"
            "2026.04.01 00:00:00\tStop\n"
            "2026.04.01 00:00:00\t-----------------------------\n");
  int files = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 2);
}

TEST(WrapperFontFit, TheLargestSizeWhoseWindowFitsTheWorkArea) {
  // A cell of n points: n-3 pixels wide (xterm's DejaVu Sans Mono at 96 dpi is near that) and
  // 1.5 n high, rounded up.
  const auto cell = [](int points) { return wrapper::CellSize{points - 3 + (points > 9 ? 1 : 0), (points * 3 + 1) / 2}; };
  struct Case {
    int width, height, size;
  };
  const Case cases[] = {
      {1366, 768, 10},   // 10 points: 804 × 719; 11 points: 904 × 809, too high
      {1920, 1080, 14},  // 14 points: 1204 × 989
      {300, 400, 6},     // nothing fits: the smallest
      {1204, 989, 14},   // exactly the window of 14 points
      {1203, 989, 13},   // a pixel too narrow: 13 points, 1104 × 944
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrapper::fitted_font_size(c.width, c.height, cell), c.size) << c.width << "x" << c.height;
  // A size the font cannot give is skipped.
  EXPECT_EQ(wrapper::fitted_font_size(1920, 1080, [&](int p) { return p > 12 ? wrapper::CellSize{} : cell(p); }), 12);
}

TEST_F(WrapperFolderTest, FatalMessagesAndStartFailuresWithoutTerminalOrDisplay) {
  install("zeqwun");
  EXPECT_EQ(run("zeqwun"), 1);
  EXPECT_EQ(err_, "VORN Program Indító: Hibás programnév, nem xxx-wrp.exe\n");
  EXPECT_EQ(out_, "module: [" + (dir_ / "zeqwun").string() + "][zeqwun] 0xffffffffffffffff\n");

  install("zeqwun-wrp");
  const std::string settings = (dir_ / "zeqwun.ini").string();
  for (const char* text : {static_cast<const char*>(nullptr), "[global]\r\nexecutable=\r\nlog=zeqwun\r\n",
                           "executable=stamp\r\n"}) {
    if (text != nullptr) write("zeqwun.ini", text);
    EXPECT_EQ(run("zeqwun-wrp"), 1);
    EXPECT_EQ(err_, "VORN Program Indító: Hibás vagy nem elérhető:\n" + settings + "\n");
    EXPECT_EQ(out_, "module: [" + (dir_ / "zeqwun-wrp").string() + "][zeqwun-wrp] 0x6\n");
  }
  EXPECT_FALSE(stdfs::exists(dir_ / "cwd" / "zeqwun.log"));

  // A target that is missing, a folder, not executable: a start failure, exit 0, in the log.
  const std::string target = (dir_ / "stamp").string();
  write("zeqwun.ini", "[global]\r\nexecutable=stamp\r\nlog=zeqwun\r\n");
  EXPECT_EQ(run("zeqwun-wrp"), 0);
  EXPECT_EQ(err_, "ZEQ Indító: Program indítási hiba\n" + target + "\nHibakód: 2 (No such file or directory)\n");
  stdfs::create_directory(dir_ / "stamp");
  EXPECT_EQ(run("zeqwun-wrp"), 0);
  EXPECT_EQ(err_, "ZEQ Indító: Program indítási hiba\n" + target + "\nHibakód: 13 (Permission denied)\n");
  stdfs::remove(dir_ / "stamp");
  write("stamp", "#!/bin/sh\ntouch ran\n");
  EXPECT_EQ(run("zeqwun-wrp"), 0);
  EXPECT_EQ(err_, "ZEQ Indító: Program indítási hiba\n" + target + "\nHibakód: 13 (Permission denied)\n");
  // Neither terminal nor display: ENXIO, and nothing ran.
  ::chmod((dir_ / "stamp").c_str(), 0755);
  EXPECT_EQ(run("zeqwun-wrp"), 0);
  EXPECT_EQ(err_, "ZEQ Indító: Program indítási hiba\n" + target + "\nHibakód: 6 (No such device or address)\n");
  EXPECT_FALSE(stdfs::exists(dir_ / "cwd" / "ran"));

  // The log of the last run, in the current folder.
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  const std::string log = read("cwd/zeqwun-" + std::string(today) + ".log");
  for (const char* line : {"\tStart\n", "\tdisplay: -\n", "\tspawn " , "\tStop\n", "\t-----------------------------\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  EXPECT_NE(log.find("\tsystem: Linux "), std::string::npos) << log;
}

//! A stamp target: records its terminal size, TERM, folder, argument count and `tag`, then
//! stays until the test releases it.
void wrapper_stamp(const stdfs::path& file, const stdfs::path& dir, const std::string& tag) {
  const std::string record = (dir / "record").string();
  std::ofstream(file) << "#!/bin/sh\n{ stty size; echo \"$TERM\"; pwd; echo \"$#\"; echo " << tag << "; } > '" << record
                      << ".tmp'\nmv '" << record << ".tmp' '" << record << "'\nwhile [ ! -e '" << (dir / "release").string()
                      << "' ]; do sleep 0.05; done\n";
  ::chmod(file.c_str(), 0755);
}

std::string wrapper_today() {
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  std::strftime(today, sizeof today, "%Y%m%d", &tm);
  return today;
}

TEST_F(WrapperFolderTest, OnADisplayTheTargetRunsInAnXtermOf45By100CellsThatFitsTheScreen) {
  int sizes[2] = {0, 0};
  int index = 0;
  for (const auto& [width, height] : {std::pair{1366, 768}, {1920, 1080}}) {
    support::XServer x(width, height);
    ASSERT_TRUE(x.started());
    install("zeqwun-wrp");
    write("zeqwun.ini", "[global]\r\nexecutable=stamp.run\r\nlog=zeqwun\r\n");
    wrapper_stamp(dir_ / "stamp.run", dir_, "own");
    stdfs::create_directories(dir_ / "cwd");
    wrapper_stamp(dir_ / "cwd" / "stamp.run", dir_, "current");
    EXPECT_EQ(run("zeqwun-wrp", "DISPLAY=" + x.display()), 0);
    EXPECT_EQ(err_, "");
    ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(30), [&] { return stdfs::exists(dir_ / "record"); }));
    EXPECT_EQ(read("record"), "45 100\nxterm-256color\n" + (dir_ / "cwd").string() + "\n0\nown\n");

    std::string geometry;
    ASSERT_TRUE(x.search("--name 'Vorn programok - Főkönyvi rendszer' getwindowgeometry 2>/dev/null", &geometry));
    const std::size_t at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    int w = 0, h = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &w, &h), 2) << geometry;
    EXPECT_LE(w, width) << geometry;
    EXPECT_LE(h, height) << geometry;

    const std::string log = read("cwd/zeqwun-" + wrapper_today() + ".log");
    const std::size_t font = log.find("\tfont: DejaVu Sans Mono ");
    ASSERT_NE(font, std::string::npos) << log;
    sizes[index++] = std::atoi(log.c_str() + font + 24);
    for (const std::string& line : {"\tspawn " + (dir_ / "stamp.run").string() + "\n", std::string("\tterminal: /"),
                                   std::string("\tprocess id: "), std::string("\tdisplay: " + x.display() + "\n")})
      EXPECT_NE(log.find(line), std::string::npos) << line << log;
    write("release", "");
    ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(20), [&] {
      return !support::shell_output("DISPLAY=" + x.display() + " xdotool search --name 'Vorn programok' >/dev/null 2>&1");
    }));
    TearDown();
    SetUp();
  }
  EXPECT_LE(sizes[0], 10);
  EXPECT_GT(sizes[1], sizes[0]);
}

TEST_F(WrapperFolderTest, OnADisplayAGivenFontSizeAMissingXtermAndTheMessageBox) {
  support::XServer x(1366, 768);
  ASSERT_TRUE(x.started());
  install("zeqwun-wrp");
  wrapper_stamp(dir_ / "stamp", dir_, "own");
  write("zeqwun.ini", "[global]\r\nexecutable=stamp\r\nfontsize=11\r\n");

  // xterm not on PATH: the start failure names it; no log without `log`. Standard error on a
  // terminal of its own (script's), input and output on files, so the message is its line.
  stdfs::create_directories(dir_ / "cwd");
  std::string said;
  EXPECT_TRUE(support::shell_output(
      "cd '" + (dir_ / "cwd").string() + "' && script -qec \"env PATH=/nonexistent DISPLAY=" + x.display() + " '" +
          (dir_ / "zeqwun-wrp").string() + "' </dev/null >/dev/null\" /dev/null </dev/null",
      &said));
  std::erase(said, '\r');
  EXPECT_EQ(said, "ZEQ Indító: Program indítási hiba\nxterm\nHibakód: 2 (No such file or directory)\n");
  EXPECT_TRUE(stdfs::is_empty(dir_ / "cwd"));

  // A given size is used as it is.
  EXPECT_EQ(run("zeqwun-wrp", "DISPLAY=" + x.display()), 0);
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(30), [&] { return stdfs::exists(dir_ / "record"); }));
  std::string command;
  ASSERT_TRUE(support::shell_output("ps -o args= -C xterm", &command));
  EXPECT_NE(command.find(" -fs 11 "), std::string::npos) << command;
  write("release", "");

  // The start failure as a message box on the display: found by its caption, closed with Enter.
  write("zeqwun.ini", "[global]\r\nexecutable=missing\r\n");
  const std::string code = (dir_ / "code").string();
  support::shell_output("cd '" + (dir_ / "cwd").string() + "' && (NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory ASAN_OPTIONS=detect_leaks=0 DISPLAY=" +
                        x.display() + " '" + (dir_ / "zeqwun-wrp").string() + "' </dev/null >/dev/null 2>&1; echo $? >'" +
                        code + ".tmp'; mv '" + code + ".tmp' '" + code + "') >/dev/null 2>&1 &");
  // Only a mapped box takes the focus: a box found before the window manager showed it made
  // the focus request fail with BadMatch on a loaded machine.
  EXPECT_TRUE(x.search("--onlyvisible --name '^ZEQ Indító$' windowfocus --sync key Return >/dev/null 2>&1"));
  ASSERT_TRUE(support::ProgramRun::poll(std::chrono::seconds(30), [&] { return stdfs::exists(code); }));
  EXPECT_EQ(read("code"), "0\n");
}

TEST_F(WrapperFolderTest, InATerminalTheTargetRunsInItsPaneAndTheLogSaysSo) {
  install("zeqwun-wrp");
  write("zeqwun.ini", "[global]\r\nexecutable=stamp\r\nlog=zeqwun\r\n");
  std::ofstream(dir_ / "stamp") << "#!/bin/sh\necho \"size: $(stty size) args: $#\"\nread line\n";
  ::chmod((dir_ / "stamp").c_str(), 0755);
  stdfs::create_directories(dir_ / "cwd");
  support::ProgramRun program(dir_ / "cwd", dir_ / "zeqwun-wrp", 45, 100, "-u DISPLAY");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for("size: 45 100 args: 0")) << program.screen();
  program.key("Enter");
  EXPECT_EQ(program.exit_code(), 0);
  const std::string log = read("cwd/zeqwun-" + wrapper_today() + ".log");
  std::vector<std::string> messages;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t tab = log.find('\t', at), end = log.find('\n', at);
    messages.push_back(log.substr(tab + 1, end - tab - 1));
    at = end + 1;
  }
  ASSERT_EQ(messages.size(), 7u) << log;
  EXPECT_EQ(messages[0], "Start");
  EXPECT_EQ(messages[1].rfind("system: Linux ", 0), 0u);
  EXPECT_EQ(messages[2], "display: -");
  EXPECT_EQ(messages[3], "spawn " + (dir_ / "stamp").string());
  EXPECT_EQ(messages[4].rfind("terminal: /dev/pts/", 0), 0u) << messages[4];
  EXPECT_EQ(messages[5], "Stop");
  EXPECT_EQ(messages[6], std::string(29, '-'));
}

TEST_F(WrapperFolderTest, TheAccountingProgramOfAnInstallationStartsThroughIt) {
  const stdfs::path demo = dir_ / "demo";
  ASSERT_TRUE(support::shell_output("VORN_BUILD=" + support::quoted(VORN_BUILD_DIR) + " " +
                                    support::quoted(std::string(VORN_SOURCE_DIR) + "/scripts/make-demo.sh") + " " +
                                    support::quoted(demo.string()) + " >/dev/null 2>&1"));
  support::ProgramRun program(demo, demo / "zeqwun-wrp", 45, 100, "-u DISPLAY");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for("1 - Könyvelési rendszer")) << program.screen();
  EXPECT_TRUE(program.wait_for("Vorn programok - Főkönyvi rendszer"));
  program.key("Escape");
  ASSERT_TRUE(program.wait_for("Kilép a programból?")) << program.screen();
  program.type("I");
  EXPECT_EQ(program.exit_code(), 0) << program.screen();
}

// The toolkit's libraries took longer to load than xterm takes to start its program: the
// wrapper and the checker load them for a dialog only, so a run that shows none never maps them.
TEST_F(WrapperFolderTest, TheToolkitIsLoadedForADialogOnly) {
  install("zeqwun-wrp");
  stdfs::copy_file(stdfs::path(VORN_BIN_DIR) / "dodovir", dir_ / "dodovir");
  write("zeqwun.ini", "[global]\r\nexecutable=missing\r\n");
  // The checker's message: an installation without its settings.
  stdfs::create_directories(dir_ / "cwd");
  for (const char* file : {"cwd/kordal", "cwd/verzio.ini", "cwd/rodaro"}) write(file, "");
  for (const char* program : {"zeqwun-wrp", "dodovir"}) {
    SCOPED_TRACE(program);
    run(program, "LD_DEBUG=files");
    EXPECT_NE(err_.find("libX11"), std::string::npos) << "no loader report: " << err_;
    for (const char* library : {"libwx_", "libgtk-3", "libgdk-3"})
      EXPECT_EQ(err_.find(library), std::string::npos) << library;
  }
  EXPECT_NE(err_.find("Kettős könyvviteli rendszer"), std::string::npos) << err_;
}

}  // namespace
