// A program folder laid out like the demo folder from the shipped tables, a headless
// 100 x 45 terminal that keeps the screen of every wait for input, and a run of MAIN; and
// the real program run in a terminal of its own, read back as screen text.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../framework/data_fixture.h"
#include "../support/program_run.h"
#include "../support/whole_file.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "shell/rodaro.h"
#include "shell/wiring.h"

namespace shell::testing {

using support::testing::whole_file;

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
  //! Stands in for the login where a test is about what follows it: every login asked for
  //! succeeds at once as a user holding the given rights (every right), without the login window.
  static void log_in_without_window(std::string rights = std::string(30, '1')) {
    BEJELENTK.install([rights] {
      auto& st = services::login_state();
      st.DKOD = "01";
      st.DJOG = rights;
      st.kind = services::LoginKind::user;
      return true;
    });
  }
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
    // The run's program file lies in the folder, as in an installation: its log goes there.
    // The handler itself is the runtime's only while a run lasts (run_protected).
    framework::ERRORSYS(dir_ / "rodaro");
    rt::core::set_error_handler(nullptr);
    // The program's start-up wiring, before anything a test installs in its place.
    install_all_entry_points();
  }
  ~ShellTest() override {
    std::filesystem::current_path(previous_dir_);
    framework::ERRORSYS(std::filesystem::temp_directory_path() / "rodaro-none" / "rodaro");
    rt::core::set_error_handler(nullptr);
    std::filesystem::remove_all(dir_);
  }

  //! Every run must read its whole script, and no script may be left without a run: a step
  //! left unread means the test and the program parted somewhere.
  void TearDown() override {
    for (const std::string& left : unread_) ADD_FAILURE() << "script steps never read: " << left;
    if (backend_ && backend_->remaining() > 0)
      ADD_FAILURE() << "a script was never run: " << backend_->unread();
  }

  //! Adds a company with books to the register, its folder holding every company table of
  //! the master copy, as creating the books makes it, and a chart with an account of each kind
  //! that the database check asks for: the only company the company choice offers.
  void add_company(const std::string& code, const std::string& utf8_name) const {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(dir_ / "partner.dbf", "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    area.append_blank();
    area.put("KOD", rt::core::Value(code));
    area.put("NEV", rt::core::Value(rt::core::utf8_to_cp852(utf8_name)));
    area.put("FOKONYV", rt::core::Value(std::string("20240101")));
    area.unlock();
    ws.close(ws.current_number());
    std::filesystem::remove(dir_ / "partner.cdx");
    std::filesystem::create_directories(dir_ / code);
    const std::set<std::string> shared = {"forditas", "rtf_form", "demo", "bevsorok", "kodtfej",  "kodtabla", "tablafej",
                                          "tabfej",   "cellak",   "tabla", "afapar",   "anyk",    "dbverzio", "afahatar"};
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "etalon"))
      if (!shared.count(e.path().stem().string())) std::filesystem::copy_file(e.path(), dir_ / code / e.path().filename());
    rt::dbf::WorkArea& szamla =
        ws.open(dir_ / code / "szamla.dbf", "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    for (const auto& [account, kind] : {std::pair{"384", "B"}, std::pair{"311", "V"}, std::pair{"454", "S"}}) {
      szamla.append_blank();
      szamla.put("KOD", rt::core::Value(account));
      szamla.put("TIPUS", rt::core::Value(kind));
    }
    szamla.unlock();
    ws.close(ws.current_number());
  }

  //! Appends rows (field to UTF-8 text, or a number for N fields) to a table of company `code`
  //! before the program opens it; its index file goes, so the opening rebuilds it with the rows.
  void add_company_rows(const std::string& code, const std::string& table,
                        const std::vector<std::map<std::string, std::string>>& rows) const {
    add_rows(dir_ / code / (table + ".dbf"), rows);
  }
  //! The same for a table of the program folder, such as info (the printers' folders).
  void add_program_rows(const std::string& table, const std::vector<std::map<std::string, std::string>>& rows) const {
    add_rows(dir_ / (table + ".dbf"), rows);
  }
  void add_rows(const std::filesystem::path& file, const std::vector<std::map<std::string, std::string>>& rows) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(file, "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    for (const auto& row : rows) framework::testing::append_utf8_row(area, row);
    ws.close(ws.current_number());
    ws.select(previous);
    std::filesystem::remove(std::filesystem::path(file).replace_extension(".cdx"));
  }

  //! Moves the test onto a copy of its program folder at `folder` (made anew), the log of a run
  //! with it: a kill sweep's child process works on copies of its own
  //! (tests/support/kill_sweep.h). Only there: it ends without the destructor, which would
  //! remove the copy and leave the first folder behind.
  virtual void move_to_copy(const std::filesystem::path& folder) {
    rt::dbf::workspace().close_all();
    std::filesystem::remove_all(folder);
    std::filesystem::copy(dir_, folder, std::filesystem::copy_options::recursive);
    dir_ = folder;
    framework::ERRORSYS(dir_ / "rodaro");
    rt::core::set_error_handler(nullptr);
  }

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return whole_file(dir_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  //! The backend of the next run (created on first use, the given size).
  WaitRecordingBackend& screen(rt::term::Size size = {45, 100}) {
    if (!backend_) backend_ = new WaitRecordingBackend(size);
    return *backend_;
  }
  //! Makes `backend` the one of the next run (the run owns it from then on).
  template <class B>
  B& adopt(B* backend) {
    backend_ = backend;
    return *backend;
  }
  void keys(const std::vector<int>& codes) { screen().keys(codes); }
  void type(const std::string& utf8) { screen().type(utf8); }
  //! Replaces the text of the field the cursor stands in (a field kept by its check leaves the
  //! cursor where the typing ended): to its start, the rest deleted, then `utf8` typed.
  void retype(const std::string& utf8) {
    keys({rt::term::K_HOME, rt::term::K_CTRL_Y});
    type(utf8);
  }
  //! Keys from the system menu into the company menu of the one registered company `code`:
  //! "1", Enter on the row, Enter on the company, then a key for every account-kind reminder
  //! the database check shows on the way. Call it after the company's chart is as the test wants.
  void open_company(const std::string& code) {
    type("1");
    keys({rt::term::K_ENTER, rt::term::K_ENTER});
    for (int i = account_kind_reminders(code); i > 0; --i) keys({rt::term::K_ENTER});
  }
  //! The reminders opening `code` shows: one per account kind "P", "B", "V", "S" that no live
  //! account of its chart carries.
  int account_kind_reminders(const std::string& code) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    rt::dbf::WorkArea& szamla =
        ws.open(dir_ / code / "szamla.dbf", "KINDS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::set<char> kinds;
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      const std::string t = szamla.deleted() ? std::string() : szamla.get("TIPUS").as_text();
      if (!t.empty()) kinds.insert(static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
    }
    ws.close(ws.current_number());
    ws.select(previous);
    int missing = 0;
    for (char kind : {'P', 'B', 'V', 'S'}) missing += kinds.count(kind) ? 0 : 1;
    return missing;
  }
  //! Leaves the program from the system menu: Esc, then "I" to the question.
  void leave() {
    keys({rt::term::K_ESC});
    type("I");
  }

  //! Out of a list's viewer or pick list, the sub-menu it was chosen from and the company menu,
  //! then out of the program.
  void leave_all() {
    keys({rt::term::K_ESC, rt::term::K_ESC, rt::term::K_ESC});
    leave();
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
  //! The screen at wait n as UTF-8 text, one row a line: what a failed expectation shows.
  std::string screen_text(std::size_t n) const {
    std::string out;
    for (const std::string& row : wait(n)) out += rt::core::cp852_to_utf8(row) + "\n";
    return out;
  }
  //! The first wait whose screen shows `utf8`; wait_count() when none does.
  std::size_t first_wait_showing(const std::string& utf8) const {
    std::size_t n = 0;
    while (n < wait_count() && !shows(n, utf8)) ++n;
    return n;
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

//! A row of the company register as the tests write it: a complete row, as the register's
//! own checks want it (postcode, tax number, fiscal year end, posting kind).
struct RegisterRow {
  std::string kod, nev, fokonyv, irsz = "1011", adoig = "12345678-1-42";
};

//! Appends register rows to partner.dbf of the folder (its index is rebuilt on open).
inline void add_companies(const std::filesystem::path& folder, const std::vector<RegisterRow>& rows) {
  auto& ws = rt::dbf::workspace();
  const int previous = ws.current_number();
  ws.select(0);
  rt::dbf::WorkArea& area =
      ws.open(folder / "partner.dbf", "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (const RegisterRow& r : rows) {
    area.append_blank();
    for (auto [name, value] : {std::pair{"KOD", r.kod}, {"NEV", r.nev}, {"FOKONYV", r.fokonyv}, {"IRSZ", r.irsz},
                               {"ADOIG", r.adoig}, {"FORDNAP", std::string("1231")}, {"PFORG", std::string("N")}})
      area.put(name, rt::core::Value(rt::core::utf8_to_cp852(value)));
    area.unlock();
  }
  ws.close(ws.current_number());
  ws.select(previous);
  std::filesystem::remove(folder / "partner.cdx");
}

// The menus' colours: the row under the bar and the others.
inline const rt::term::Attr kCurrent = *rt::term::parse_colour_pair("W/R");
inline const rt::term::Attr kOther = *rt::term::parse_colour_pair("N/W");

using support::ProgramRun;
using support::quoted;
using support::shell_output;

}  // namespace shell::testing
