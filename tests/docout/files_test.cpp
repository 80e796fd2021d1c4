// Tests of the line readers over files with every kind of line end.
#include "docout/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace docout {
namespace {

namespace stdfs = std::filesystem;
using Lines = std::vector<std::string>;

class LineReaderTest : public ::testing::Test {
 protected:
  LineReaderTest() : file_(stdfs::temp_directory_path() / ("lines-" + std::to_string(::getpid()) + ".txt")) {}
  ~LineReaderTest() override { stdfs::remove(file_); }
  const std::string& write(const std::string& text) {
    std::ofstream(file_, std::ios::binary) << text;
    name_ = file_.string();
    return name_;
  }

 private:
  stdfs::path file_;
  std::string name_;
};

TEST_F(LineReaderTest, LinesEndAtCrLfLfOrCrAndLongLinesComeInPieces) {
  struct Case {
    std::string text;
    int max;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"", 80, {}},
      {"one", 80, {"one"}},
      {"one\r\ntwo\nthree\rfour", 80, {"one", "two", "three", "four"}},
      {"a\r\n\r\nb\n\n", 80, {"a", "", "b", ""}},
      {"\r\r\n\n", 80, {"", "", ""}},
      {"abcdefgh\r\nij", 4, {"abcd", "efgh", "ij"}},  // a full-length line keeps its own end mark
      {"abcde\nf", 4, {"abcd", "e", "f"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FILE2ARRAY(write(c.text), c.max), c.lines);
  }
  EXPECT_EQ(FILE2ARRAY("/nonexistent/file.txt"), std::nullopt);
  EXPECT_EQ(FEVAL("/nonexistent/file.txt", [](const std::string&, int, int) { return rt::core::Value(true); }),
            std::nullopt);
}

TEST_F(LineReaderTest, HandleFunctionsReadPeekAndMeasure) {
  const int fd = ::open(write("ab\r\ncd\n").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(FILESIZE(fd), 7);
  EXPECT_EQ(FNEXTLINE(fd), "ab");
  EXPECT_EQ(FILEPOS(fd), 0);
  EXPECT_EQ(FGETLINE(fd), "ab");
  EXPECT_EQ(FILEPOS(fd), 4);
  EXPECT_FALSE(FEOF(fd));
  EXPECT_EQ(FILESIZE(fd), 7);
  EXPECT_EQ(FILEPOS(fd), 4);  // the size leaves the position where it was
  EXPECT_EQ(FGETLINE(fd), "cd");
  EXPECT_TRUE(FEOF(fd));
  EXPECT_EQ(FGETLINE(fd), std::nullopt);
  EXPECT_EQ(FNEXTLINE(fd), std::nullopt);
  ::close(fd);
}

TEST_F(LineReaderTest, FevalStopsWhenTheCallbackAnswersZero) {
  const std::string& name = write("l1\nl2\nl3\nl4\n");
  struct Case {
    int stop_at;  // the line whose call answers 0; 0: never
    int read;
  };
  for (const Case c : {Case{2, 2}, Case{1, 1}, Case{0, 4}, Case{4, 4}}) {
    std::vector<std::string> seen;
    const auto read = FEVAL(name, [&](const std::string& line, int number, int handle) {
      EXPECT_GE(handle, 0);
      seen.push_back(std::to_string(number) + ":" + line);
      // Only the number 0 stops: a logical false or a text goes on.
      return number == c.stop_at ? rt::core::Value::number(0) : rt::core::Value(false);
    });
    EXPECT_EQ(read, c.read) << c.stop_at;
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.read));
    EXPECT_EQ(seen.front(), "1:l1");
  }
}

TEST(FullPathName, NamesBecomeAbsoluteAndPlain) {
  const std::string cwd = stdfs::current_path().string();
  EXPECT_EQ(GETFULLPATHNAME("/a/b/../c/./d.txt"), "/a/c/d.txt");
  EXPECT_EQ(GETFULLPATHNAME("x.txt"), cwd + "/x.txt");
  EXPECT_EQ(GETFULLPATHNAME("/" + std::string(2000, 'a')).size(), 1024u);
}

}  // namespace
}  // namespace docout
