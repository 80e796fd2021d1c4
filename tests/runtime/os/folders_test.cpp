// Tests of the folder that stands for a drive letter: the trial installation's
// one root, the mounted drive, the home folder.
#include "runtime/os/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace rt::os {
namespace {

namespace stdfs = std::filesystem;

//! Sets an environment variable for one test and puts back what was there.
class FoldersEnv {
 public:
  FoldersEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  ~FoldersEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(FoldersTest, ADriveIsTheTrialRootTheMountedFolderOrHome) {
  const stdfs::path home = stdfs::temp_directory_path() / "folders-home";
  FoldersEnv home_env("HOME", home.string());
  {
    FoldersEnv root("VORN_DRIVE_ROOT", "/tmp/drives");
    EXPECT_EQ(drive_root('D'), "/tmp/drives") << "every letter, the same root";
    EXPECT_EQ(drive_root('c'), "/tmp/drives");
  }
  FoldersEnv unset("VORN_DRIVE_ROOT", std::nullopt);
  FoldersEnv empty("VORN_DRIVE_ROOT", "");
  struct Case {
    char letter;
    stdfs::path want;
  };
  std::error_code ec;
  for (const Case& c : {Case{'Q', stdfs::is_directory("/mnt/q", ec) ? stdfs::path("/mnt/q") : home}, Case{'1', home},
                        Case{' ', home}, Case{'/', home}})
    EXPECT_EQ(drive_root(c.letter), c.want) << "'" << c.letter << "'";
}

}  // namespace
}  // namespace rt::os
