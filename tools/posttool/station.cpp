// posttool: one headless workstation of the program on a company folder (station.h).
#include "station.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "framework/inifile.h"
#include "posting/entry_points.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "shell/index.h"
#include "shell/mentolt.h"

namespace posttool {

namespace {

//! A screen row without its frame and the blanks around the text.
std::string note_text(const std::string& row) {
  // A box character takes several bytes in UTF-8 (│ takes three), so each is held as a string and
  // replaced whole. One blank takes its place, which keeps the words on both sides apart: "A│B"
  // becomes "A B".
  static const std::vector<std::string> kFrame = {"│", "║", "─", "═", "┌", "┐", "└", "┘", "╔", "╗", "╚", "╝", "█", "▀", "▄"};
  std::string text = row;
  for (const std::string& f : kFrame)
    for (std::size_t at; (at = text.find(f)) != std::string::npos;) text.replace(at, f.size(), " ");
  return rt::core::alltrim(text);
}

}  // namespace

std::optional<rt::term::InputEvent> NoteBackend::read_event(std::chrono::milliseconds timeout) {
  // A zero or negative timeout is only a poll: nothing is printed, no Enter is given and seen_
  // stays as it was, so new text waits for the next real wait.
  if (timeout <= std::chrono::milliseconds(0)) return HeadlessBackend::read_event(timeout);
  const std::vector<std::string> now = lines();
  for (std::size_t i = 0; i < now.size(); ++i) {
    // Rows are compared by position. On the first wait seen_ is empty, so each row counts as new;
    // a text that moves from row 5 to row 6 is printed again.
    if (i < seen_.size() && seen_[i] == now[i]) continue;
    const std::string text = note_text(now[i]);
    if (!text.empty()) std::cerr << text << '\n';
  }
  seen_ = now;
  // Given before the base class reads, so that this same wait can be answered by it.
  keys({rt::term::K_ENTER});
  return HeadlessBackend::read_event(timeout);
}

// Members are built in the order of their declaration and destroyed in reverse, so each scope gets
// an object that already exists and ends before that object does. Keep each scope declared after
// its object.
HeadlessStation::HeadlessStation(const std::string& folder, std::unique_ptr<rt::term::Backend> backend,
                                 services::LoginState login, Access access)
    : terminal_(std::move(backend)),
      terminal_scope_(terminal_),
      ui_scope_(ui_),
      data_scope_(data_),
      state_scope_(state_),
      konyveles_scope_(konyveles_),
      login_(std::move(login)),
      login_scope_(login_) {
  // Made absolute so that a bare folder name has a parent too: /data/ceg1 gives the code CEG1 and
  // the register folder /data.
  const rt::core::fs::Path dir = std::filesystem::absolute(folder);
  const std::string code = rt::core::upper(dir.filename().string());
  const rt::core::fs::Path register_folder = dir.parent_path();
  // As the program opens a company: a restore cut short is finished first, then the company
  // is held (rule 4). A reading station only holds it (rule 5).
  if (access == Access::write) shell::finish_restore_swap(dir);
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error("no company folder " + folder);
  in_use_.emplace(register_folder, code);
  data_.PATH1 = dir;
  data_.search_path = dir;
  framework::set_program_folder(dir.parent_path());
  // Set before the register is walked below, so that a deleted row with the same code is passed
  // over.
  rt::dbf::set_deleted_hidden(true);
  if (std::filesystem::exists(register_folder / "partner.dbf")) {
    rt::dbf::WorkArea& partner =
        access == Access::write
            ? framework::NET_USE(register_folder / "partner", false, "partner")
            : rt::dbf::workspace().open(register_folder / "partner.dbf", "partner",
                                        rt::dbf::OpenOptions{.read_only = true});
    // A walk from the top to the first row whose trimmed, upper-cased KOD equals the code; with no
    // such row the area is left at its end.
    partner.go_top();
    while (!partner.eof() && rt::core::upper(rt::core::alltrim(partner.get("KOD").as_text())) != code) partner.skip();
  }
  framework::SZINEK();
  shell::ILISTA();
  shell::install_index_entry_points();
  posting::install_entry_points();
}

// The body runs before the members are destroyed, so DBCLOSE still has the data scope in force and
// the company held.
HeadlessStation::~HeadlessStation() { framework::DBCLOSE(); }

}  // namespace posttool
