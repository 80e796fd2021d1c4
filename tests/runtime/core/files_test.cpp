/*
 * Checks file functions that accept a path in any letter case and answer with the entry as it is
 * spelled on disk. FilesTest builds a small folder tree afresh for each of its tests, with names
 * in deliberately mixed case. The lookup tests compare find_existing, which gives nothing for a
 * missing name, with resolve, which gives a path either way. The later ones write, copy, rename,
 * delete and list under spellings that differ from the disk's, and the wildcard rules are tested
 * without a folder.
 */
#include "runtime/core/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

using namespace rt::core;
namespace stdfs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    root_ = stdfs::temp_directory_path() / ("vorn_files_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a tree left by an interrupted run is cleared first.
    stdfs::remove_all(root_);
    stdfs::create_directories(root_ / "etalon");
    // The stream is a temporary, closed at the end of the statement, so the content is on disk
    // before a test reads it.
    std::ofstream(root_ / "param.ini") << "[global]\n";
    std::ofstream(root_ / "etalon" / "X.DBF") << "x";
    std::ofstream(root_ / "etalon" / "MN0001.dbf") << "";
    std::ofstream(root_ / "etalon" / "mn0002.CDX") << "";
  }
  void TearDown() override { stdfs::remove_all(root_); }
  stdfs::path root_;
};

TEST_F(FilesTest, FindsNamesWhateverTheirCase) {
  EXPECT_EQ(fs::find_existing(root_ / "PARAM.INI"), root_ / "param.ini");
  // The answer is spelled as on disk in every part, the folder as well as the file.
  EXPECT_EQ(fs::find_existing(root_ / "ETALON/x.dbf"), root_ / "etalon" / "X.DBF");
  EXPECT_TRUE(fs::file_exists(root_ / "Etalon" / "x.Dbf"));
  EXPECT_TRUE(fs::dir_exists(root_ / "ETALON"));
  EXPECT_FALSE(fs::exists(root_ / "nothere.ini"));
  // A folder is found by its name but does not count as a file.
  EXPECT_FALSE(fs::file_exists(root_ / "ETALON"));
}

TEST_F(FilesTest, EverySpellingOfANameFindsTheEntryOnDisk) {
  // The spellings asked for by name (all lower, all upper, upper stem with a lower extension)
  // and the ones only a pass over the folder finds must answer alike.
  for (const char* name : {"tetel.dbf", "HPFEJ01.DBF", "LI0001TT.dbf", "Mixed.Dbf", "readme", ".Hidden"})
    std::ofstream(root_ / "etalon" / name) << "";
  struct Case {
    const char* asked;
    const char* found;  // "" for none
  };
  // The extension is part of the name, so "tetel" does not find tetel.dbf, and li0001tt.cdx is not
  // answered with the .dbf of the same stem.
  for (const Case& c : {Case{"TETEL.DBF", "tetel.dbf"}, Case{"Tetel.dbf", "tetel.dbf"}, Case{"tetel.DBF", "tetel.dbf"},
                        Case{"hpfej01.dbf", "HPFEJ01.DBF"}, Case{"HPFEJ01.dbf", "HPFEJ01.DBF"},
                        Case{"li0001tt.dbf", "LI0001TT.dbf"}, Case{"LI0001TT.DBF", "LI0001TT.dbf"},
                        Case{"mixed.dbf", "Mixed.Dbf"}, Case{"MIXED.DBF", "Mixed.Dbf"}, Case{"README", "readme"},
                        Case{".hidden", ".Hidden"}, Case{"li0001tt.cdx", ""}, Case{"tetel", ""}})
    // The folder in another case is looked for name by name from the root; the folder as
    // written is taken as it stands, and only the last name is looked for.
    for (const char* folder : {"ETALON", "etalon"}) {
      // Names the folder and spelling in a failure message, which the nested loops would otherwise
      // leave unclear.
      SCOPED_TRACE(std::string(folder) + "/" + c.asked);
      const auto found = fs::find_existing(root_ / folder / c.asked);
      if (*c.found == '\0') {
        EXPECT_FALSE(found.has_value());
        // For a missing file resolve still corrects the folder's case and keeps the last name as
        // asked, which is the path a new file would get.
        EXPECT_EQ(fs::resolve(root_ / folder / c.asked), root_ / "etalon" / c.asked);
      } else {
        EXPECT_EQ(found, root_ / "etalon" / c.found);
        EXPECT_EQ(fs::resolve(root_ / folder / c.asked), root_ / "etalon" / c.found);
      }
    }
  // A folder as written under one in another case, and one as written whose path steps back.
  stdfs::create_directories(root_ / "etalon" / "sub");
  std::ofstream(root_ / "etalon" / "sub" / "Y.DBF") << "";
  EXPECT_EQ(fs::find_existing(root_ / "etalon" / "SUB" / "y.dbf"), root_ / "etalon" / "sub" / "Y.DBF");
  // The step back through ".." stays in the answer; only the file name's case is corrected.
  EXPECT_EQ(fs::find_existing(root_ / "etalon" / "sub" / ".." / "sub" / "y.dbf"),
            root_ / "etalon" / "sub" / ".." / "sub" / "Y.DBF");
  EXPECT_EQ(fs::resolve(root_ / "etalon" / "sub" / "new.dbf"), root_ / "etalon" / "sub" / "new.dbf");
  // A missing folder on the way gives no answer, even though a Y.DBF exists one level higher.
  EXPECT_FALSE(fs::find_existing(root_ / "etalon" / "sub" / "nothere" / "y.dbf").has_value());
  // Two entries that differ only in case: the one asked for exactly is the answer.
  std::ofstream(root_ / "etalon" / "TETEL.DBF") << "";
  // Both spellings now exist side by side, which needs a file system that tells case apart. An
  // exact match must win, or a caller could open the wrong one of the two.
  EXPECT_EQ(fs::find_existing(root_ / "etalon" / "TETEL.DBF"), root_ / "etalon" / "TETEL.DBF");
  EXPECT_EQ(fs::find_existing(root_ / "etalon" / "tetel.dbf"), root_ / "etalon" / "tetel.dbf");
  // A missing folder on the way: the rest as written.
  EXPECT_EQ(fs::resolve(root_ / "ETALON" / "NEW" / "X.DBF"), root_ / "etalon" / "NEW" / "X.DBF");
  // Nothing under the missing NEW folder can be matched, so X.DBF stays as written although etalon
  // itself holds a file of that name.
  EXPECT_EQ(fs::resolve(root_ / "etalon" / "NEW" / "X.DBF"), root_ / "etalon" / "NEW" / "X.DBF");
}

TEST_F(FilesTest, NewNamesKeepTheirCaseUnderExistingFolders) {
  EXPECT_EQ(fs::resolve(root_ / "ETALON" / "New.dbf"), root_ / "etalon" / "New.dbf");
  EXPECT_TRUE(fs::write_file(root_ / "ETALON" / "New.dbf", "abc"));
  // The file was written as New.dbf, so reading it as NEW.DBF shows that a new name is found in
  // any case at once.
  EXPECT_EQ(fs::read_file(root_ / "etalon/NEW.DBF"), "abc");
  // Neither TEMP nor sub exists yet, so make_dir has to create the parent too.
  EXPECT_TRUE(fs::make_dir(root_ / "TEMP" / "sub"));
  EXPECT_TRUE(fs::dir_exists(root_ / "temp" / "SUB"));
}

TEST_F(FilesTest, CopyRenameDelete) {
  EXPECT_TRUE(fs::copy_file(root_ / "PARAM.INI", root_ / "copy.ini"));
  EXPECT_EQ(fs::read_file(root_ / "COPY.INI"), "[global]\n");
  // The source is found in another case, while the target takes the name as given.
  EXPECT_TRUE(fs::rename(root_ / "COPY.INI", root_ / "moved.ini"));
  EXPECT_FALSE(fs::exists(root_ / "copy.ini"));
  EXPECT_TRUE(fs::remove_file(root_ / "MOVED.ini"));
  // The file went with the call above, so a second delete reports false.
  EXPECT_FALSE(fs::remove_file(root_ / "moved.ini"));
  EXPECT_FALSE(fs::copy_file(root_ / "missing", root_ / "x"));
}

TEST_F(FilesTest, ListingsMatchWildcardsWithoutCase) {
  // Takes the names in the order the listing gives them, so the comparisons below check the order
  // as well as the matches.
  auto names = [](const std::vector<fs::DirEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v) out.push_back(e.name);
    return out;
  };
  EXPECT_EQ(names(fs::list(root_ / "ETALON", "MN0*")), (std::vector<std::string>{"MN0001.dbf", "mn0002.CDX"}));
  EXPECT_EQ(names(fs::list(root_ / "etalon", "*.dbf")), (std::vector<std::string>{"MN0001.dbf", "X.DBF"}));
  // A missing folder lists as empty, with no exception to catch.
  EXPECT_TRUE(fs::list(root_ / "none", "*").empty());
}

TEST(Wildcard, Cases) {
  struct Case { const char* pattern; const char* name; bool match; };
  // A star may stand for nothing, a question mark for exactly one character, and the pattern must
  // cover the whole name, so "*.dbf" refuses x.dbfx. In "a*b*c" the last star takes YY and the c
  // must still follow, so aXXbYY fails.
  const Case cases[] = {
      {"*", "", true},         {"*", "abc", true},       {"a?c", "ABC", true},  {"a?c", "ac", false},
      {"*.dbf", "x.DBF", true}, {"*.dbf", "x.dbfx", false}, {"LI0*TT.*", "li0003tt.dbf", true},
      {"a*b*c", "aXXbYYc", true}, {"a*b*c", "aXXbYY", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fs::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
