// The folder of a launcher test: its files by name, and a wrapper fixture that records the
// folder it ran in and its argument count in "ran".
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../support/program_run.h"

namespace launcher_testing {

class LauncherFolder : public ::testing::Test {
 protected:
  //! A fresh folder named after `kind`, the process and a count.
  void make_folder(const std::string& kind) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn-" + kind + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "program");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  //! A wrapper fixture in `folder` that writes "<its folder>|<argument count>" to "ran".
  void fixture(const std::string& folder, const std::string& name = "zeqwun-wrp") {
    std::filesystem::create_directories(dir_ / folder);
    write(folder + "/" + name, "#!/bin/sh\necho \"$PWD|$#\" > '" + path("ran.tmp") + "'; mv '" + path("ran.tmp") +
                                   "' '" + path("ran") + "'\n");
    ::chmod(path(folder + "/" + name).c_str(), 0755);
  }
  //! Waits until `name` exists; false when it did not within the limit.
  bool wait_for(const std::string& name) const {
    return support::ProgramRun::poll(std::chrono::seconds(30), [&] { return std::filesystem::exists(dir_ / name); });
  }

  std::filesystem::path dir_;
};

}  // namespace launcher_testing
