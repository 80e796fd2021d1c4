// A fresh folder per test for the table files, removed afterwards, and small helpers
// to build and inspect tables.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/dbf/workarea.h"
#include "../../support/whole_file.h"

namespace rt::dbf::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dbftest-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string slurp(const std::filesystem::path& p) {
  return support::testing::whole_file(p);
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

//! The records an area shows, top to bottom, in its active order.
inline std::vector<std::uint32_t> forward(WorkArea& a) {
  std::vector<std::uint32_t> seen;
  for (a.go_top(); !a.eof(); a.skip()) seen.push_back(a.recno());
  return seen;
}

//! One run of the built dbftool: its exit status and what it printed on both streams.
struct ToolRun {
  int status;
  std::string out;  // standard output and standard error together
};

inline ToolRun dbftool(const std::string& args) {
  FILE* pipe = ::popen((std::string(VORN_BIN_DIR) + "/dbftool " + args + " 2>&1").c_str(), "r");
  ToolRun r{-1, {}};
  if (!pipe) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace rt::dbf::testing
