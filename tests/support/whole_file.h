// The bytes of a whole file, read in one block.
//
//   Rule 1: never a character at a time: through an unoptimised stream iterator that costs
//           seconds a megabyte under the sanitizers, and the tests read programs of over 100 MB
//           and snapshot whole company folders.
//   Rule 2: a file that cannot be read gives what could be read (nothing for a missing file); a
//           test that must tell the two apart checks the file first.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace support::testing {

inline std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!in || error) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace support::testing
