// Starting programs in a folder and waiting for them: the working folder, the refusal of a
// file that is no program, and the exit code or signal of a waited-for run.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "../../support/program_run.h"
#include "runtime/os/process.h"

namespace {

// The process id in the folder name keeps test programs running at the same time apart. The blank
// in 'work folder' shows that the path is passed on whole and not split into words.
class ProcessStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vorn-process-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "work folder");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string script(const std::string& name, const std::string& body, bool executable = true) {
    const auto path = dir_ / name;
    // The stream is a temporary, so the file is written and closed by the end of this statement. A
    // script still open for writing could be refused when it is started.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return path.string();
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool wait_for_file(const std::string& name) {
    return support::ProgramRun::poll(std::chrono::seconds(20), [&] { return std::filesystem::exists(dir_ / name); });
  }

  std::filesystem::path dir_;
};

TEST_F(ProcessStartTest, StartInFolderRunsThereAndRefusesWhatIsNoProgram) {
  const std::string out = (dir_ / "where.tmp").string();
  // The script writes to a temporary name and renames it at the end, so once 'where' exists its
  // content is complete. The $# line records how many arguments arrived, here 0.
  const auto stamp = script("stamp", "pwd > '" + out + "'; echo \"$#\" >> '" + out + "'; mv '" + out + "' '" +
                                         (dir_ / "where").string() + "'");
  EXPECT_GT(rt::os::start_in_folder({stamp}, (dir_ / "work folder").string()), 0);
  // start_in_folder returns without waiting for the program, so the test polls for up to 20
  // seconds.
  ASSERT_TRUE(wait_for_file("where"));
  EXPECT_EQ(read("where"), (dir_ / "work folder").string() + "\n0\n");

  // No shell fallback: a script without the execute right, a folder, a missing file.
  const auto plain = script("plain", "touch '" + (dir_ / "ran").string() + "'", false);
  EXPECT_EQ(rt::os::start_in_folder({plain}, ""), -EACCES);
  EXPECT_EQ(rt::os::start_in_folder({(dir_ / "work folder").string()}, ""), -EACCES);
  EXPECT_EQ(rt::os::start_in_folder({(dir_ / "missing").string()}, ""), -ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

TEST_F(ProcessStartTest, RunAndWaitGivesTheExitCodeOrTheSignal) {
  struct Case {
    std::string body;
    int expected;
  };
  // An exit code comes back unchanged, and a death by signal as 128 plus the signal number, so
  // signal 9 gives 137.
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -9 $$", 128 + 9},
      {"pwd > '" + (dir_ / "pwd").string() + "'; exit 7", 7},
  };
  // Every case overwrites the same script file, which works because the previous run has ended by
  // then.
  for (const auto& c : cases)
    EXPECT_EQ(rt::os::run_and_wait({script("run", c.body)}, (dir_ / "work folder").string()), c.expected) << c.body;
  EXPECT_EQ(read("pwd"), (dir_ / "work folder").string() + "\n");
  // A program that cannot be started gives a negative errno value, which cannot be mistaken for an
  // exit code.
  EXPECT_EQ(rt::os::run_and_wait({(dir_ / "missing").string()}, ""), -ENOENT);
  EXPECT_EQ(rt::os::run_and_wait({script("plain2", "exit 0", false)}, ""), -EACCES);
}

}  // namespace
