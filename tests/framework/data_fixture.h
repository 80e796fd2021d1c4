// A temporary data folder, a fresh data state and a headless screen that remembers every
// frame it was shown, for the tests of the owner-scoped table layer and the key/value tables;
// and another workstation in a process of its own, for the tests of waits and races.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/terminal.h"

namespace framework::testing {

//! A headless backend that keeps the screen of every flush, so a note that came and went
//! while the program waited can still be looked for.
class RecordingBackend : public rt::term::HeadlessBackend {
 public:
  void flush(std::span<const rt::term::CellChange> changes, const rt::term::CursorState& cursor) override {
    HeadlessBackend::flush(changes, cursor);
    frames_.push_back(lines());
  }
  //! Whether some frame showed `utf8` on some row.
  bool ever_showed(const std::string& utf8) const {
    for (const auto& frame : frames_)
      for (const auto& row : frame)
        if (row.find(utf8) != std::string::npos) return true;
    return false;
  }
  bool shows(const std::string& utf8) const {
    for (const auto& row : lines())
      if (row.find(utf8) != std::string::npos) return true;
    return false;
  }

 private:
  std::vector<std::vector<std::string>> frames_;
};

//! Starts `other` in a process of its own (another workstation with its own opens: nothing
//! open is shared by the fork) and returns once it has called its `ready` (its locks are then
//! held). `other` gives the exit status; the locks go with the process.
inline pid_t other_workstation(const std::function<int(const std::function<bool()>& ready)>& other) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 1;
    try {
      status = other([&] { return ::write(pipe_ends[1], "x", 1) == 1; });
    } catch (...) {
    }
    ::_exit(status);
  }
  char byte = 0;
  const bool started = child > 0 && ::read(pipe_ends[0], &byte, 1) == 1;
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  return started ? child : -1;
}

//! The exit status 0 of a process started by other_workstation.
inline void expect_ended_well(pid_t child) {
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class DataTest : public ::testing::Test {
 protected:
  DataTest()
      : backend_(new RecordingBackend()),
        terminal_(std::unique_ptr<rt::term::Backend>(backend_)),
        terminal_scope_(terminal_),
        ui_scope_(ui_),
        data_scope_(data_) {
    SZINEK();
    static int counter = 0;
    // Short: the waiting note shows the table with its folder on one screen row.
    dir_ = std::filesystem::temp_directory_path() / ("pf" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    data_.PATH1 = dir_;
    data_.search_path = dir_;
    rt::dbf::set_deleted_hidden(true);
  }
  ~DataTest() override {
    DBCLOSE();
    rt::dbf::workspace().select(1);
    std::filesystem::remove_all(dir_);
  }

  //! A script step left unread means the test and the code parted somewhere.
  void TearDown() override {
    EXPECT_EQ(backend_->remaining(), 0u) << "script steps never read: " << backend_->unread();
  }

  const std::filesystem::path& dir() const { return dir_; }
  DataState& data() { return data_; }
  RecordingBackend& backend() { return *backend_; }

  //! Creates folder/name.dbf with the fields ("NAME:TYPE:WIDTH:DEC"), the rows (values by
  //! field order, text as 852) and, when given, one tag per {name, key}.
  static void make_table(const std::filesystem::path& folder, const std::string& name,
                         const std::vector<std::string>& fields, const std::vector<std::vector<rt::core::Value>>& rows,
                         const std::vector<std::pair<std::string, std::string>>& tags = {}) {
    std::vector<rt::dbf::Field> list;
    for (const auto& f : fields) list.push_back(rt::dbf::parse_field_spec(f));
    rt::dbf::Table::create(folder / (name + ".dbf"), rt::dbf::Structure(std::move(list)));
    rt::dbf::Workspace& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    rt::dbf::WorkArea& area = NET_USE(folder / name, true, "FIXTURE_");
    for (const auto& row : rows) {
      area.append_blank();
      for (std::size_t i = 0; i < row.size(); ++i) area.put(static_cast<int>(i), row[i]);
    }
    for (const auto& [tag, key] : tags) area_index(area).index().create_tag(tag, key);
    close_area(area.number());
    ws.select(previous);
  }

 private:
  RecordingBackend* backend_;  // owned by the terminal
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  UiState ui_;
  UiStateScope ui_scope_;
  DataState data_;
  DataStateScope data_scope_;
  std::filesystem::path dir_;
};

}  // namespace framework::testing
