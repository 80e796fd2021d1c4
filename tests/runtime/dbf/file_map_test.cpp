// The head map: header words stored through a writable map of the first page reach the file
// as a pwrite would, and a file cut under the map is reported, never a crash. A file map keeps
// what it may do when it moves.
#include "runtime/dbf/file_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "temp_dir.h"

namespace rt::dbf {
namespace {

using testing::TempDir;

int make_file(const std::filesystem::path& path, std::size_t size, int flags = O_RDWR) {
  {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const std::string bytes(size, 'x');
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(size));
    ::close(fd);
  }
  return ::open(path.c_str(), flags);
}

std::uint32_t pread_u32le(int fd, off_t offset) {
  unsigned char b[4] = {};
  EXPECT_EQ(::pread(fd, b, 4, offset), 4);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// What a stored word looks like to the other ways of reading the file, and which stores are
// refused so that the caller writes with pwrite instead.
TEST(HeadMap, StoredWordsAreTheFilesAndOnlyWholeWordsInsideTheFileAreStored) {
  TempDir dir;
  const int fd = make_file(dir / "f.bin", 10);
  HeadMap head;
  ASSERT_TRUE(head.attach(fd));
  struct Case {
    std::uint32_t offset;
    bool stored;
  } cases[] = {{0, true}, {4, true}, {2, false} /* not aligned */, {8, false} /* passes the end */};
  std::uint32_t value = 0x01020304;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    ++value;
    EXPECT_EQ(head.store_u32le(c.offset, value), c.stored);
    if (!c.stored) continue;
    EXPECT_EQ(pread_u32le(fd, c.offset), value);  // little-endian in the file, whatever the host
    EXPECT_EQ(head.u32le(c.offset), value);
  }
  // A reader's map of the same file (another open, as another process has it) sees the word.
  const int other = ::open((dir / "f.bin").c_str(), O_RDONLY);
  FileMap map;
  ASSERT_TRUE(map.cover(other));
  EXPECT_EQ(map.u32le(4), value - 2);
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 10);  // a store never grows the file
  ::close(other);
  ::close(fd);
}

TEST(HeadMap, ARefusedMapLeavesTheCallerToPwrite) {
  TempDir dir;
  const int read_only = make_file(dir / "r.bin", 16, O_RDONLY);
  HeadMap head;
  EXPECT_FALSE(head.attach(read_only));
  EXPECT_FALSE(head.store_u32le(0, 7));
  EXPECT_FALSE(head.attach(read_only));  // asked once only
  ::close(read_only);

  const int empty = make_file(dir / "e.bin", 0);
  HeadMap none;
  EXPECT_FALSE(none.attach(empty));
  ::close(empty);
}

// Another program cuts the file to nothing: the store lands nowhere and says so, the process lives.
TEST(HeadMap, AFileCutUnderTheMapIsReportedNotACrash) {
  TempDir dir;
  const int fd = make_file(dir / "c.bin", 64);
  HeadMap head;
  ASSERT_TRUE(head.attach(fd));
  ASSERT_TRUE(head.store_u32le(8, 1));
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  EXPECT_FALSE(head.store_u32le(8, 3));
  EXPECT_FALSE(head.store_u32le(8, 5));  // and stays refused
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), 0);
  ::close(fd);
}

// Rule 7: a map moves with its open (an open parked and taken up again); a writable one stays
// writable, so the stores it serves do not fall back to pwrite after the move.
TEST(FileMap, AMovedMapKeepsWhatItMayDo) {
  TempDir dir;
  const int fd = make_file(dir / "m.bin", 64);
  FileMap writable;
  ASSERT_TRUE(writable.cover(fd, true));
  FileMap moved(std::move(writable));
  EXPECT_TRUE(moved.writable());
  EXPECT_TRUE(moved.write("y", 1, 3));
  FileMap assigned;
  assigned = std::move(moved);
  EXPECT_TRUE(assigned.write("z", 1, 4));
  EXPECT_TRUE(assigned.cover(fd, false));  // the first cover decided
  EXPECT_TRUE(assigned.writable());
  char b[6] = {};
  ASSERT_EQ(::pread(fd, b, 5, 0), 5);
  EXPECT_EQ(std::string(b, 5), "xxxyz");

  FileMap read_only;
  ASSERT_TRUE(read_only.cover(fd, false));
  FileMap moved_read_only(std::move(read_only));
  EXPECT_FALSE(moved_read_only.writable());
  EXPECT_FALSE(moved_read_only.write("w", 1, 0));
  ::close(fd);
}

}  // namespace
}  // namespace rt::dbf
