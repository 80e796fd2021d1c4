// Archives that the program must refuse: zip files written byte for byte as a test asks,
// with entry names that climb out of a folder, symbolic links and damage at chosen places.
//
//  Rule 1: `write_zip` stores every name exactly as given (no slash conversion, no check),
//          because the point is to hand the reader what an attacker or a broken tool would.
//  Rule 2: the offsets come from the archive's own central directory, so a test damages the
//          byte it means whatever libzip chose for headers and compression.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace support::testing {

//! What the Unix mode in an entry's external attributes says it is.
enum class EntryKind { file, symlink, folder };

struct RawEntry {
  std::string name;                   //!< stored byte for byte: "../x.dbf", "C:\\x.dbf", "sub/tetel.dbf"
  std::string content;                //!< the data; for a link, the path it points to
  EntryKind kind = EntryKind::file;   //!< S_IFREG, S_IFLNK or S_IFDIR in the external attributes
  bool stored = true;                 //!< kept uncompressed, so that a flipped data byte is that byte
};

//! Writes a new archive of `entries` in their order; throws std::runtime_error with libzip's
//! text when libzip refuses (two entries of exactly the same name, for one).
void write_zip(const std::filesystem::path& file, const std::vector<RawEntry>& entries);

//! Where the data of the entry named `name` begins in the file (after its local header).
std::uint64_t entry_data_offset(const std::filesystem::path& file, const std::string& name);
//! Where the central directory begins; its first file header is there.
std::uint64_t central_directory_offset(const std::filesystem::path& file);

//! Cuts the file to `size` bytes.
void truncate_file(const std::filesystem::path& file, std::uintmax_t size);
//! Inverts every bit of the byte at `offset`.
void flip_byte(const std::filesystem::path& file, std::uint64_t offset);

}  // namespace support::testing
