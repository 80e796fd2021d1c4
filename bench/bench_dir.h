// The scratch folder of a benchmark program: made fresh under the temporary folder when the
// program starts and removed with everything in it when it ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

class BenchDir {
 public:
  //! A new folder named `prefix` + a unique suffix under the temporary folder.
  explicit BenchDir(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchDir() { std::filesystem::remove_all(path); }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  std::filesystem::path path;
};

}  // namespace bench
