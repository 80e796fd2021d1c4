// Tests of the registry functions over the settings store of the program folder, and of the
// form-filling program's folder and hand-over.
#include "docout/winreg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "docout/anyk.h"
#include "framework/inifile.h"
#include "runtime/core/date.h"

namespace docout {
namespace {

namespace stdfs = std::filesystem;
using namespace std::string_literals;
using rt::core::Value;

// Gives each test an empty program folder of its own and drives the registry functions against the
// registry.ini kept there. Values go in through SETREGISTRY or a writing QUERYREGISTRY and come
// back through GETREGISTRY. The form-filler tests store an open command in that same store, from
// which ANYK_PATH and ANYK_IMPORT take the folder. The program folder is shared by the whole
// process, so the constructor saves it and the destructor puts it back.
class RegistryTest : public ::testing::Test {
 protected:
  RegistryTest() : saved_(framework::program_folder()) {
    dir_ = stdfs::temp_directory_path() / ("winreg-" + std::to_string(::getpid()));
    // The name depends only on the process id, so a folder left by an aborted run could have the
    // same one; its store must not leak into this test.
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
    framework::set_program_folder(dir_);
  }
  ~RegistryTest() override {
    framework::set_program_folder(saved_);
    stdfs::remove_all(dir_);
  }
  const stdfs::path& dir() const { return dir_; }

 private:
  stdfs::path saved_;
  stdfs::path dir_;
};

TEST_F(RegistryTest, ValuesAreWrittenAndReadByType) {
  const std::string key = "Software\\Vorn\\Test";
  struct Case {
    std::string name;
    Value written;
    bool stored;
    Value read;  // NIL: nothing comes back
  };
  // Types are not kept exactly: 42.4 loses its fraction, a logical comes back as 1 or 0, and a
  // date as its eight-digit text.
  const std::vector<Case> cases = {
      {"Text", Value("C:\\Vorn"), true, Value("C:\\Vorn")},
      {"WithZero", Value("ab\0cd"s), true, Value("abcd")},  // a character 0 comes back removed
      {"Number", Value::number(42.4), true, Value::number(42)},
      {"Negative", Value::number(-1), true, Value::number(4294967295.0)},  // unsigned 32 bits
      {"True", Value(true), true, Value::number(1)},
      {"False", Value(false), true, Value::number(0)},
      {"Date", Value::date(rt::core::stod("20240315")), true, Value("20240315")},
      {"Nil", Value(), false, Value()},
      {"", Value("the key's default"), true, Value("the key's default")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SETREGISTRY(2, key, c.name, c.written), c.stored);
    const Value got = GETREGISTRY(2, key, c.name);
    // The type is asserted first because the value is then read by that type; for the NIL case
    // this is the whole check.
    ASSERT_EQ(got.type(), c.read.type());
    if (c.read.is_text()) {
      EXPECT_EQ(got.as_text(), c.read.as_text());
    }
    if (c.read.is_number()) {
      EXPECT_EQ(got.as_number(), c.read.as_number());
    }
  }
  // "@" and the empty name reach the same value, written by the last case above.
  EXPECT_EQ(GETREGISTRY(2, key, "@").as_text(), "the key's default");
  EXPECT_TRUE(stdfs::exists(dir() / "registry.ini"));
}

TEST_F(RegistryTest, RootsMapToOneStoreAndOthersAreRefused) {
  struct Case {
    std::int64_t written, read;
    bool same;
  };
  const std::vector<Case> cases = {
      {2, 0x80000001LL, true},  // current user
      {1, 0x80000000LL, true},  // classes root
      {0, 4, true},             // local machine, twice
      {4, 0x80000002LL, true},
      {5, 0x80000003LL, true},  // users
      {3, 0x80000005LL, true},  // current configuration
      {2, 1, false},
      {0, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.written) + " " + std::to_string(c.read));
    // The value is the root's own number, so a match proves which root was read: 0 and 4 share one
    // store, yet "0" could not pass for "4".
    ASSERT_TRUE(SETREGISTRY(c.written, "Software\\Roots", "v", Value(std::to_string(c.written))));
    // Key and value name are spelt in another case than when written, so the lookup has to ignore
    // case.
    const Value got = GETREGISTRY(c.read, "software\\ROOTS", "V", 0x100 /* the 64-bit view */);
    EXPECT_EQ(got.is_text() && got.as_text() == std::to_string(c.written), c.same);
    ASSERT_TRUE(DELREGISTRY(c.written, "Software\\Roots", "v"));
  }
  // These lie beside or between the accepted numbers: 6 follows 5, and 0x80000004 falls between
  // users and current configuration.
  for (const std::int64_t other : {6LL, -1LL, 0x80000004LL, 0x80000006LL}) {
    EXPECT_FALSE(SETREGISTRY(other, "Software\\X", "v", Value("x"))) << other;
    EXPECT_TRUE(GETREGISTRY(other, "Software\\X", "v").is_nil()) << other;
    EXPECT_FALSE(DELREGISTRY(other, "Software\\X", "v")) << other;
  }
}

TEST_F(RegistryTest, QueryComparesWithTheTypeAndWritesWhenAsked) {
  const std::string key = "Software\\Query";
  ASSERT_TRUE(SETREGISTRY(2, key, "n", Value::number(1)));
  ASSERT_TRUE(SETREGISTRY(2, key, "t", Value("1")));
  struct Case {
    std::string name;
    Value expected;
    bool write;
    bool answer;
    bool equal_after;  // the stored value equals the expected one afterwards
  };
  const std::vector<Case> cases = {
      {"n", Value::number(1), false, true, true},
      {"n", Value(true), false, true, true},      // a logical compares as 1 or 0
      {"n", Value("1"), false, false, false},     // same text, other type
      {"t", Value::number(1), false, false, false},
      {"t", Value("2"), true, true, true},        // written when asked
      {"missing", Value("x"), false, false, false},
      {"missing", Value::date(rt::core::stod("20240102")), true, true, true},
  };
  // The cases share one store and their order matters: "missing" is first queried without writing,
  // so it is still absent when the last case writes it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With write set, the answer is true even though the stored value differed: "t" held "1" and
    // is now "2".
    EXPECT_EQ(QUERYREGISTRY(2, key, c.name, c.expected, c.write), c.answer);
    EXPECT_EQ(QUERYREGISTRY(2, key, c.name, c.expected), c.equal_after);
  }
  EXPECT_EQ(GETREGISTRY(2, key, "missing").as_text(), "20240102");
  EXPECT_TRUE(DELREGISTRY(2, key, "t"));
  EXPECT_FALSE(DELREGISTRY(2, key, "t"));
}

TEST_F(RegistryTest, AMissingOrGarbledStoreReadsEmpty) {
  EXPECT_TRUE(GETREGISTRY(2, kFormFillerOpenCommandKey).is_nil());
  std::ofstream(dir() / "registry.ini", std::ios::binary) << "\x01\x02garbage\n[\n@=\n";
  EXPECT_TRUE(GETREGISTRY(2, kFormFillerOpenCommandKey).is_nil());
  // No registered command gives nullopt, whereas a command without a folder gives an empty text.
  EXPECT_EQ(ANYK_PATH(), std::nullopt);
  EXPECT_EQ(ANYK_IMPORT("/tmp/x.xml"), std::nullopt);  // no folder: nothing is started
}

TEST_F(RegistryTest, FormFillerFolderFromItsOpenCommand) {
  struct Case {
    std::string command;
    std::string folder;
  };
  // The folder runs up to and including the last slash or backslash of the program's path; quotes
  // let that path contain blanks, and later arguments do not count.
  const std::vector<Case> cases = {
      {"\"/opt/abevjava/abevjava_start.sh\" \"%1\"", "/opt/abevjava/"},
      {"/opt/abevjava/abevjava_start.sh %1", "/opt/abevjava/"},
      {"\"C:\\Program Files\\abevjava\\abevjava.exe\"   \"%1\"", "C:\\Program Files\\abevjava\\"},
      {"\"/home/a b/anyk/start.sh\" -x \"%1\"", "/home/a b/anyk/"},
      {"start.sh \"%1\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(open_command_folder(c.command), c.folder);
    ASSERT_TRUE(SETREGISTRY(2, kFormFillerOpenCommandKey, "", Value(c.command)));
    EXPECT_EQ(ANYK_PATH(), c.folder);
  }
}

// The script reports each argument on a line of its own, then its standard input.
TEST_F(RegistryTest, TheImportScriptGetsTheFileAsExactlyOneArgument) {
  const stdfs::path anyk = dir() / "a b;anyk";
  stdfs::create_directories(anyk);
  const stdfs::path out = dir() / "args.txt";
  const stdfs::path script = anyk / "abevjava_start_import.sh";
  // The report is written under a temporary name and then renamed, so once args.txt exists it is
  // complete. The cat ends only when standard input does.
  std::ofstream(script) << "#!/bin/sh\n"
                        << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; cat; } > '" << out.string()
                        << ".tmp'\nmv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  // A shell would split or expand the quotes, $HOME and backticks in this name; it must arrive
  // unchanged.
  const std::vector<std::string> files = {dir().string() + "/bev \"1\"; $HOME `id`.xml", "plain.xml"};
  // The script has to run without its execute permission too.
  for (const bool executable : {true, false}) {
    ::chmod(script.c_str(), executable ? 0755 : 0644);
    for (const auto& file : files) {
      SCOPED_TRACE(file);
      // Otherwise the wait below would end at once on the previous round's report.
      stdfs::remove(out);
      ASSERT_TRUE(SETREGISTRY(2, kFormFillerOpenCommandKey, "", Value("\"" + anyk.string() + "/start.sh\" \"%1\"")));
      const auto pid = ANYK_IMPORT(file);  // the folder from the registered command
      ASSERT_TRUE(pid.has_value());
      ASSERT_GT(*pid, 0);
      for (int i = 0; i < 500 && !stdfs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::ifstream in(out);
      std::string count, arg, rest;
      std::getline(in, count);
      std::getline(in, arg);
      // Reads everything left, so a second argument would show up here as well.
      std::getline(in, rest, '\0');
      EXPECT_EQ(count, "1");
      EXPECT_EQ(arg, file);
      EXPECT_EQ(rest, "");  // standard input is empty
      // The ended script is reaped: no zombie of it stays.
      bool gone = false;
      for (int i = 0; i < 500 && !gone; ++i) {
        // Signal 0 only probes for the process; an ended but unreaped one still counts as
        // existing.
        gone = ::kill(static_cast<pid_t>(*pid), 0) != 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(gone) << "process " << *pid << " left behind";
    }
  }
  // A folder without the script: the start fails with a negative answer.
  const auto failed = ANYK_IMPORT("x.xml", dir().string());
  ASSERT_TRUE(failed.has_value());
  EXPECT_LT(*failed, 0);
}

}  // namespace
}  // namespace docout
