// posttool run on the posting test company, which it reaches through a program folder of its
// own: the exit code, standard output and standard error of one run.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "posting_company.h"

namespace posting::testing {

struct ToolRun {
  int code = 0;
  std::string out;
};

class PosttoolTest : public PostingCompanyTest {
 protected:
  //! posttool takes the company folder's parent for the program folder: the company is reached
  //! through a link in a program folder of its own, which holds the shared return forms.
  PosttoolTest() : program_(dir().parent_path() / (dir().filename().string() + "-program")) {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    // A folder of the same name left by a killed run of a process with this id (the company
    // folder beside it is emptied the same way) would refuse the copies below.
    std::filesystem::remove_all(program_);
    std::filesystem::create_directories(program_ / "etalon");
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (std::filesystem::exists(etalon / (std::string("bevsorok") + ext)))
        std::filesystem::copy_file(etalon / (std::string("bevsorok") + ext), program_ / "etalon" / (std::string("bevsorok") + ext));
    std::filesystem::create_directory_symlink(dir(), program_ / "co");
    // The register row of the company, with its balance day.
    make_table(program_, "partner", {"KOD:C:8:0", "FORDNAP:C:4:0"},
               {{rt::core::Value(std::string("OTHER")), rt::core::Value(std::string("0630"))},
                {rt::core::Value(std::string("CO")), rt::core::Value(std::string("1231"))}});
  }
  ~PosttoolTest() override { std::filesystem::remove_all(program_); }

  ToolRun posttool(const std::string& args) {
    framework::DBCLOSE();
    const std::string command = std::string(VORN_BIN_DIR) + "/posttool " + args + " 2>" + (dir() / "err.txt").string();
    FILE* pipe = ::popen(command.c_str(), "r");
    ToolRun r;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  std::string errors() {
    std::ifstream in(dir() / "err.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string co() const { return (program_ / "co").string(); }

  //! The program folder moves too, beside the copy of the company, its link pointing at it.
  void move_to_copy(const std::filesystem::path& folder) override {
    PostingCompanyTest::move_to_copy(folder);
    const std::filesystem::path program = folder.parent_path() / (folder.filename().string() + "-program");
    std::filesystem::remove_all(program);
    std::filesystem::copy(program_, program,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    std::filesystem::remove(program / "co");
    std::filesystem::create_directory_symlink(dir(), program / "co");
    program_ = program;
  }

  std::filesystem::path program_;
};

}  // namespace posting::testing
