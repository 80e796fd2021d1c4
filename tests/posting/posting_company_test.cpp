// The posting test company as the build's test runs have it, a copy of the layout the first
// test made and cached, against the company laid out anew: the same files, byte for byte.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "posting_company.h"
#include "../support/whole_file.h"

namespace posting::testing {
namespace {

namespace fs = std::filesystem;

//! One company folder, made the way every posting test gets its own.
struct Company : PostingCompanyTest {
  void TestBody() override {}
  using PostingCompanyTest::dir;
};

//! Every file under `folder` by its path inside it, with its bytes.
std::map<std::string, std::string> files_of(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    out[fs::relative(e.path(), folder).string()] = support::testing::whole_file(e.path());
  }
  return out;
}

//! Sets VORN_FIXTURE_CACHE for one scope, or clears it, and puts back what it was.
class CacheSetting {
 public:
  explicit CacheSetting(const std::optional<fs::path>& folder) {
    if (const char* was = std::getenv("VORN_FIXTURE_CACHE")) was_ = was;
    if (folder) ::setenv("VORN_FIXTURE_CACHE", folder->c_str(), 1);
    else ::unsetenv("VORN_FIXTURE_CACHE");
  }
  ~CacheSetting() {
    if (was_) ::setenv("VORN_FIXTURE_CACHE", was_->c_str(), 1);
    else ::unsetenv("VORN_FIXTURE_CACHE");
  }
  CacheSetting(const CacheSetting&) = delete;
  CacheSetting& operator=(const CacheSetting&) = delete;

 private:
  std::optional<std::string> was_;
};

//! The files of a company laid out anew, without the cache.
std::map<std::string, std::string> laid_out_anew() {
  CacheSetting none(std::nullopt);
  Company fresh;
  return files_of(fresh.dir());
}

//! Whether `copy` holds the files of `anew`, every one with its bytes, and no other.
::testing::AssertionResult same_files(const std::map<std::string, std::string>& copy,
                                      const std::map<std::string, std::string>& anew) {
  if (anew.empty()) return ::testing::AssertionFailure() << "no files laid out";
  for (const auto& [name, bytes] : anew) {
    const auto it = copy.find(name);
    if (it == copy.end()) return ::testing::AssertionFailure() << name << " is missing from the copy";
    if (it->second != bytes) return ::testing::AssertionFailure() << name << " differs";
  }
  for (const auto& [name, bytes] : copy)
    if (!anew.count(name)) return ::testing::AssertionFailure() << name << " is only in the copy";
  return ::testing::AssertionSuccess();
}

TEST(PostingCompanyLayoutTest, ACopyOfTheCachedLayoutHoldsTheFilesOfALayoutMadeAnew) {
  const fs::path cache = fs::temp_directory_path() / ("layout-cache-" + std::to_string(::getpid()));
  fs::remove_all(cache);
  std::map<std::string, std::string> copied;
  {
    CacheSetting cached(cache);
    { Company first; }  // lays its folder out and caches it
    ASSERT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1)
        << "one cached layout, and no copy of a loser left beside it";
    const fs::path layout = fs::directory_iterator(cache)->path();
    // A file only the cache holds tells that the next folder is its copy.
    std::ofstream(layout / "from-the-cache") << "x";
    Company copy;
    copied = files_of(copy.dir());
    EXPECT_EQ(copied.erase("from-the-cache"), 1u) << "the folder was laid out again instead of copied";
  }
  fs::remove_all(cache);
  EXPECT_TRUE(same_files(copied, laid_out_anew()));
}

// Test programs start together on an empty cache: each process that finds no layout makes its
// own, one of them is cached, the others' copies go, and every folder is the layout.
TEST(PostingCompanyLayoutTest, ProcessesStartingTogetherCacheOneLayoutAndEachGetsIt) {
  const std::map<std::string, std::string> anew = laid_out_anew();
  const fs::path cache = fs::temp_directory_path() / ("layout-race-" + std::to_string(::getpid()));
  fs::remove_all(cache);
  CacheSetting cached(cache);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> racers;
  for (int i = 0; i < 4; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      char byte = 0;
      int status = 3;
      try {
        if (::read(go[0], &byte, 1) == 1) {
          Company company;
          status = same_files(files_of(company.dir()), anew) ? 0 : 1;
        }
      } catch (...) {
        status = 2;
      }
      ::_exit(status);
    }
    racers.push_back(pid);
  }
  for (std::size_t i = 0; i < racers.size(); ++i) ASSERT_EQ(::write(go[1], "x", 1), 1);
  for (pid_t pid : racers) {
    int status = -1;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a racer's folder is not the layout";
  }
  ::close(go[0]);
  ::close(go[1]);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(cache)) left.push_back(e.path().filename().string());
  fs::remove_all(cache);
  ASSERT_EQ(left.size(), 1u) << ::testing::PrintToString(left);
  EXPECT_EQ(left[0].find(".new-"), std::string::npos) << left[0];
}

}  // namespace
}  // namespace posting::testing
