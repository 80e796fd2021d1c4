// A program folder laid out like the demo folder from the shipped tables, a headless
// 100 x 45 terminal that keeps the screen of every wait for input, and a run of MAIN.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "runtime/core/codepage.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "shell/rodaro.h"
#include "shell/wiring.h"

namespace shell::testing {

//! A headless backend that remembers the screen (as 852 rows) each time the program waits.
class WaitRecordingBackend : public rt::term::HeadlessBackend {
 public:
  explicit WaitRecordingBackend(rt::term::Size size) : HeadlessBackend(size) {}

  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) {
      std::vector<std::string> rows;
      std::vector<rt::term::Attr> attrs;
      for (int r = 0; r < size().rows; ++r) {
        rows.push_back(raw_line(r));
        for (int c = 0; c < size().cols; ++c) attrs.push_back(attr(r, c));
      }
      waits_.push_back(std::move(rows));
      attrs_.push_back(std::move(attrs));
    }
    return HeadlessBackend::read_event(timeout);
  }
  void flush(std::span<const rt::term::CellChange> changes, const rt::term::CursorState& cursor) override {
    HeadlessBackend::flush(changes, cursor);
    for (int r = 0; r < size().rows; ++r) shown_.push_back(raw_line(r));
  }

  //! The screens at the waits, in order.
  const std::vector<std::vector<std::string>>& waits() const { return waits_; }
  //! The colours at the waits, row by row.
  const std::vector<std::vector<rt::term::Attr>>& attrs() const { return attrs_; }
  //! Every row of every flushed screen.
  const std::vector<std::string>& shown() const { return shown_; }

 private:
  std::vector<std::vector<std::string>> waits_;
  std::vector<std::vector<rt::term::Attr>> attrs_;
  std::vector<std::string> shown_;
  std::vector<std::string> unread_;  // the unread steps of each run that left some
};

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("rodaro" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    const std::filesystem::path out = VORN_ETALON_OUT;
    const auto copy = std::filesystem::copy_options::recursive;
    std::filesystem::create_directories(dir_);
    std::filesystem::copy(out / "program", dir_, copy);
    std::filesystem::copy(out / "etalon", dir_ / "etalon", copy);
    std::filesystem::copy(out / "konyv", dir_ / "KONYV", copy);
    write("PARAM.INI", "[global]\r\nverzio=2024-1.0\r\ntelepites=\r\n");
    write("zeqrun.ini", "[global]\r\nexecutable=rodaro\r\ntelepites=\r\n");
    write("rodaro.key", "proba12\n");
    previous_dir_ = std::filesystem::current_path();
    // The program's start-up wiring, before anything a test installs in its place.
    install_all_entry_points();
  }
  ~ShellTest() override {
    std::filesystem::current_path(previous_dir_);
    std::filesystem::remove_all(dir_);
  }

  //! Every run must read its whole script, and no script may be left without a run: a step
  //! left unread means the test and the program parted somewhere.
  void TearDown() override {
    for (const std::string& left : unread_) ADD_FAILURE() << "script steps never read: " << left;
    if (backend_ && backend_->remaining() > 0)
      ADD_FAILURE() << "a script was never run: " << backend_->unread();
  }

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  //! The backend of the next run (created on first use, the given size).
  WaitRecordingBackend& screen(rt::term::Size size = {45, 100}) {
    if (!backend_) backend_ = new WaitRecordingBackend(size);
    return *backend_;
  }
  void keys(const std::vector<int>& codes) { screen().keys(codes); }
  void type(const std::string& utf8) { screen().type(utf8); }
  //! Leaves the program from the system menu: Esc, then "I" to the question.
  void leave() {
    keys({rt::term::K_ESC});
    type("I");
  }

  //! Runs the program in the folder as main does; its exit code.
  int run() {
    WaitRecordingBackend& b = screen();
    rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(&b)};
    rt::term::TerminalScope scope(terminal);
    std::filesystem::current_path(dir_);
    const int code = framework::run_protected([] {
      MAIN();
      return 0;
    });
    std::filesystem::current_path(previous_dir_);
    if (b.remaining() > 0) unread_.push_back(b.unread());
    waits_ = b.waits();
    attrs_ = b.attrs();
    shown_ = b.shown();
    backend_ = nullptr;  // owned and destroyed by the terminal
    return code;
  }

  //! The screen at wait n (852 rows), and whether `utf8` stands at (row, col) there.
  const std::vector<std::string>& wait(std::size_t n) const { return waits_.at(n); }
  std::size_t wait_count() const { return waits_.size(); }
  bool at(std::size_t n, int row, int col, const std::string& utf8) const {
    const std::string text = rt::core::utf8_to_cp852(utf8);
    return wait(n).at(static_cast<std::size_t>(row)).compare(static_cast<std::size_t>(col), text.size(), text) == 0;
  }
  bool shows(std::size_t n, const std::string& utf8) const {
    const std::string text = rt::core::utf8_to_cp852(utf8);
    for (const auto& row : wait(n))
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  //! The colour of a cell at wait n.
  rt::term::Attr colour(std::size_t n, int row, int col) const {
    return attrs_.at(n).at(static_cast<std::size_t>(row * 100 + col));
  }
  //! Some screen of the run showed the text.
  bool ever_showed(const std::string& utf8) const {
    const std::string needle = rt::core::utf8_to_cp852(utf8);
    for (const auto& row : shown_)
      if (row.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_dir_;
  WaitRecordingBackend* backend_ = nullptr;
  std::vector<std::vector<std::string>> waits_;
  std::vector<std::vector<rt::term::Attr>> attrs_;
  std::vector<std::string> shown_;
  std::vector<std::string> unread_;  // the unread steps of each run that left some
};

}  // namespace shell::testing
