// Archives that the program must refuse (see hostile_zip.h).
#include "support/hostile_zip.h"

#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace support::testing {
namespace {

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds the value from the highest byte down, so 50 4b 05 06 with width 4 gives 0x06054b50. The
// width must not exceed 4, the size of the result, and a read past the end throws.
std::uint32_t le(const std::string& bytes, std::size_t at, int width) {
  if (at + static_cast<std::size_t>(width) > bytes.size()) throw std::runtime_error("zip header past the end");
  std::uint32_t v = 0;
  // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
  // bits already gathered.
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// The end-of-central-directory record: signature 50 4b 05 06, then at +16 the directory's
// offset and at +10 its number of entries; a comment of up to 65535 bytes may follow it.
std::size_t end_record(const std::string& bytes) {
  if (bytes.size() < 22) throw std::runtime_error("no end of central directory");
  // Searches backwards from the last place where the 22-byte record fits; the size check above
  // keeps this subtraction from wrapping.
  for (std::size_t at = bytes.size() - 22;; --at) {
    if (le(bytes, at, 4) == 0x06054b50u) return at;
    // Stopping at 0 comes before the decrement, which would wrap the unsigned index.
    if (at == 0 || bytes.size() - at > 22 + 65535) break;
  }
  throw std::runtime_error("no end of central directory");
}

}  // namespace

// Replaces an existing file. Nothing is written until zip_close, so an earlier failure discards
// the archive.
void write_zip(const std::filesystem::path& file, const std::vector<RawEntry>& entries) {
  int err = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (za == nullptr) throw std::runtime_error("zip_open failed for " + file.string());
  // Always throws, so callers need no return after it. The message is copied first because
  // zip_discard frees the string behind zip_strerror.
  auto fail = [&](const std::string& what) {
    const std::string text = what + ": " + zip_strerror(za);
    zip_discard(za);
    throw std::runtime_error(text);
  };
  for (const RawEntry& e : entries) {
    // libzip copies nothing until zip_close: the entries outlive the archive handle.
    zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
    if (src == nullptr) fail("source of " + e.name);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it still belongs
      // to the caller.
      zip_source_free(src);
      fail("add " + e.name);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (e.stored && zip_set_file_compression(za, i, ZIP_CM_STORE, 0) != 0) fail("store " + e.name);
    const zip_uint32_t mode = e.kind == EntryKind::symlink  ? (S_IFLNK | 0777)
                              : e.kind == EntryKind::folder ? (S_IFDIR | 0755)
                                                            : (S_IFREG | 0644);
    // The Unix mode sits in the upper 16 bits: a regular file, 0100644 or 0x81a4, becomes
    // 0x81a40000.
    if (zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode << 16) != 0) fail("attributes of " + e.name);
  }
  // A failed zip_close leaves the handle open, so fail can still read its error and discard it.
  if (zip_close(za) != 0) fail("close");
}

std::uint64_t central_directory_offset(const std::filesystem::path& file) {
  const std::string bytes = read_all(file);
  return le(bytes, end_record(bytes) + 16, 4);
}

// Walks the central directory to the first entry with this name, then follows its offset to the
// local header.
std::uint64_t entry_data_offset(const std::filesystem::path& file, const std::string& name) {
  const std::string bytes = read_all(file);
  const std::size_t end = end_record(bytes);
  const std::uint32_t count = le(bytes, end + 10, 2);
  std::size_t at = le(bytes, end + 16, 4);
  for (std::uint32_t n = 0; n < count; ++n) {
    // Central file header: signature 50 4b 01 02; name length at +28, extra at +30, comment
    // at +32, local header offset at +42, the name at +46.
    if (le(bytes, at, 4) != 0x02014b50u) throw std::runtime_error("bad central file header");
    const std::uint32_t name_len = le(bytes, at + 28, 2);
    const std::uint32_t extra_len = le(bytes, at + 30, 2);
    const std::uint32_t comment_len = le(bytes, at + 32, 2);
    // compare clips at the end of the data, so the length test rejects a longer name that was cut
    // short.
    if (bytes.compare(at + 46, name_len, name) == 0 && name_len == name.size()) {
      // Local file header: signature 50 4b 03 04; name length at +26, extra at +28, 30 bytes.
      const std::size_t local = le(bytes, at + 42, 4);
      if (le(bytes, local, 4) != 0x04034b50u) throw std::runtime_error("bad local file header");
      // The lengths are read again here because the local extra field may differ in size from the
      // central one.
      return local + 30 + le(bytes, local + 26, 2) + le(bytes, local + 28, 2);
    }
    // With a 5-byte name and no extra or comment, the next header starts 51 bytes on.
    at += 46 + name_len + extra_len + comment_len;
  }
  throw std::runtime_error("no entry " + name + " in " + file.string());
}

void truncate_file(const std::filesystem::path& file, std::uintmax_t size) { std::filesystem::resize_file(file, size); }

// Inverts all eight bits, so the byte always changes (0x00 becomes 0xff) and a second call
// restores it.
void flip_byte(const std::filesystem::path& file, std::uint64_t offset) {
  std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
  if (!io) throw std::runtime_error("cannot open " + file.string());
  io.seekg(static_cast<std::streamoff>(offset));
  char c = 0;
  if (!io.get(c)) throw std::runtime_error("offset past the end of " + file.string());
  // get moved the position on by one, and a stream needs a seek between reading and writing.
  io.seekp(static_cast<std::streamoff>(offset));
  io.put(static_cast<char>(~c));
  if (!io) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace support::testing
