// What the print tests read their output back with: poppler's command-line tools and the
// folder listing.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn_test {

//! Runs a command line of the test (fixed arguments only) and returns its output.
inline std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

//! The value of one "Name: value" line of pdfinfo's output.
inline std::string pdfinfo_field(const std::string& info, const std::string& name) {
  const std::size_t at = info.find(name + ":");
  if (at == std::string::npos) return {};
  std::size_t b = at + name.size() + 1;
  while (b < info.size() && info[b] == ' ') ++b;
  return info.substr(b, info.find('\n', b) - b);
}

//! The names in a folder, sorted.
inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vorn_test

// Debian's fontconfig loses a few bytes once, while it parses its configuration files; the leak
// checker of the sanitizer build would fail every program that draws text. Only that library's
// own allocations are excused. (Weak, so that every test file of a program may include this.)
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
