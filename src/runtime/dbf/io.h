// Positional reads and writes of whole buffers for the table and memo files,
// retrying interrupted and partial transfers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt::dbf::io {

//! Reads exactly n bytes at offset; false at the end of the file or on an error.
bool pread_all(int fd, char* buf, std::size_t n, std::uint64_t offset);
//! Reads up to n bytes at offset: fewer only where the file ends or on an error.
std::size_t pread_some(int fd, char* buf, std::size_t n, std::uint64_t offset);
//! Writes n bytes at offset of a table, index or memo file (one write for the kill switch);
//! throws RuntimeError(write) naming `filename` when it cannot.
void pwrite_all(int fd, const char* buf, std::size_t n, std::uint64_t offset, const std::string& filename);
//! pwrite_all for scratch files, which the kill switch does not count.
void pwrite_scratch(int fd, const char* buf, std::size_t n, std::uint64_t offset, const std::string& filename);
//! Size of the open file; throws RuntimeError(read) naming `filename`.
std::uint64_t file_size(int fd, const std::string& filename);

}  // namespace rt::dbf::io
