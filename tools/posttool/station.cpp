// posttool: one headless workstation of the program on a company folder (station.h).
#include "station.h"

#include <filesystem>
#include <stdexcept>

#include "framework/inifile.h"
#include "posting/entry_points.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "shell/index.h"
#include "shell/mentolt.h"

namespace posttool {

HeadlessStation::HeadlessStation(const std::string& folder, std::unique_ptr<rt::term::Backend> backend,
                                 services::LoginState login)
    : terminal_(std::move(backend)),
      terminal_scope_(terminal_),
      ui_scope_(ui_),
      data_scope_(data_),
      state_scope_(state_),
      konyveles_scope_(konyveles_),
      login_(std::move(login)),
      login_scope_(login_) {
  const rt::core::fs::Path dir = std::filesystem::absolute(folder);
  shell::finish_restore_swap(dir);
  if (!std::filesystem::is_directory(dir)) throw std::runtime_error("no company folder " + folder);
  data_.PATH1 = dir;
  data_.search_path = dir;
  framework::set_program_folder(dir.parent_path());
  rt::dbf::set_deleted_hidden(true);
  const rt::core::fs::Path register_folder = dir.parent_path();
  if (std::filesystem::exists(register_folder / "partner.dbf")) {
    rt::dbf::WorkArea& partner = framework::NET_USE(register_folder / "partner", false, "partner");
    const std::string code = rt::core::upper(dir.filename().string());
    partner.go_top();
    while (!partner.eof() && rt::core::upper(rt::core::alltrim(partner.get("KOD").as_text())) != code) partner.skip();
  }
  framework::SZINEK();
  shell::ILISTA();
  shell::install_index_entry_points();
  posting::install_entry_points();
}

HeadlessStation::~HeadlessStation() { framework::DBCLOSE(); }

}  // namespace posttool
