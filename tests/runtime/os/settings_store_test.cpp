// Tests of the settings store: typed values, default values, case-blind names, the text form
// with bytes that need escaping, damaged files, and two processes writing at once.
#include "runtime/os/settings_store.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace rt::os {
namespace {

namespace stdfs = std::filesystem;
using namespace std::string_literals;

class SettingsStoreTest : public ::testing::Test {
 protected:
  SettingsStoreTest() {
    dir_ = stdfs::temp_directory_path() / ("settings-" + std::to_string(::getpid()));
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
  }
  ~SettingsStoreTest() override { stdfs::remove_all(dir_); }
  stdfs::path file() const { return dir_ / "registry.ini"; }
  void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }

 private:
  stdfs::path dir_;
};

TEST_F(SettingsStoreTest, ValuesComeBackWithTheirTypeWhateverTheCaseOfKeyAndName) {
  const SettingsStore store(file());
  const std::string key = "HKEY_CURRENT_USER\\Software\\Vorn";
  struct Case {
    std::string set_name, get_key, get_name;
    SettingValue value;
  };
  const std::vector<Case> cases = {
      {"Text", "hkey_current_user\\software\\VORN", "TEXT", "C:\\Program Files\\\"x\" ; $HOME"s},
      {"Count", key, "count", std::uint32_t{0xFFFFFFFFu}},
      {"", key, "@", "default value"s},              // "" names the key's default value
      {"@", key, "", "default value again"s},        // and so does "@"
      {"Zero", key, "zero", "a\0b\r\nc\x7f\xe1"s},   // every byte survives the text form
      {"Empty", key, "empty", ""s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set_name);
    ASSERT_TRUE(store.set(key, c.set_name, c.value));
    const auto got = store.get(c.get_key, c.get_name);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.value);
  }
  // One section, the case of the first store kept, each name once.
  const auto sections = parse_settings(*[&] {
    std::ifstream in(file(), std::ios::binary);
    return std::make_optional(std::string(std::istreambuf_iterator<char>(in), {}));
  }());
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].key, key);
  EXPECT_EQ(sections[0].values.size(), 5u);

  EXPECT_FALSE(store.get(key, "missing").has_value());
  EXPECT_FALSE(store.get("HKEY_CURRENT_USER\\Other", "Text").has_value());
  EXPECT_TRUE(store.remove(key, "TEXT"));
  EXPECT_FALSE(store.remove(key, "text"));
  EXPECT_FALSE(store.get(key, "text").has_value());
}

TEST_F(SettingsStoreTest, MissingOrGarbledFilesReadAsEmpty) {
  const SettingsStore store(file());
  EXPECT_FALSE(store.get("HKEY_CURRENT_USER\\A", "x").has_value());  // no file at all
  const std::vector<std::string> garbled = {
      "\x00\xff\xfe garbage \x01\x02"s,
      "\"x\"=\"no section\"\n",
      "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12\n\"x\"=\"unended\n\"x\"=\"bad \\q escape\"\nx=\"unquoted name\"\n",
      "[HKEY_CURRENT_USER\\A\n\"x\"=\"section never closed\"\n",
  };
  for (const auto& text : garbled) {
    write(text);
    EXPECT_FALSE(store.get("HKEY_CURRENT_USER\\A", "x").has_value()) << text;
  }
  // Good lines among bad ones still read, and a change keeps them.
  write("junk\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:0000002a\r\nmore junk\n");
  EXPECT_EQ(store.get("HKEY_CURRENT_USER\\A", "x"), SettingValue(std::uint32_t{42}));
  ASSERT_TRUE(store.set("HKEY_CURRENT_USER\\A", "y", "1"s));
  EXPECT_EQ(store.get("HKEY_CURRENT_USER\\A", "x"), SettingValue(std::uint32_t{42}));
}

// Two workstations setting values at once: every value of both is there afterwards, and a
// reader meanwhile never sees a file that does not parse whole.
TEST_F(SettingsStoreTest, TwoProcessesSettingValuesLoseNothingAndNeverTearTheFile) {
  constexpr int kEach = 150;
  const SettingsStore store(file());
  ASSERT_TRUE(store.set("HKEY_LOCAL_MACHINE\\Start", "x", std::uint32_t{1}));
  std::vector<pid_t> children;
  for (int who = 0; who < 2; ++who) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i)
        ok = store.set("HKEY_LOCAL_MACHINE\\W" + std::to_string(who), "v" + std::to_string(i),
                       std::string(200, static_cast<char>('a' + who))) && ok;
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  int torn = 0;
  for (int i = 0; i < 300; ++i)
    if (!store.get("HKEY_LOCAL_MACHINE\\Start", "x")) ++torn;
  for (const pid_t pid : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(torn, 0);
  for (int who = 0; who < 2; ++who)
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(store.get("HKEY_LOCAL_MACHINE\\W" + std::to_string(who), "V" + std::to_string(i)),
                SettingValue(std::string(200, static_cast<char>('a' + who))));
  // No temporary file is left beside the store.
  int files = 0;
  for ([[maybe_unused]] const auto& e : stdfs::directory_iterator(file().parent_path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace rt::os
