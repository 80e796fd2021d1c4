// Tests of the folders kept for the VAT files and the printed lists, chosen by keys on the
// headless screen.
#include "vat/afa_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "docout/entry_points.h"
#include "docout/getfolder.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "vat/entry_points.h"

namespace vat {
namespace {

namespace stdfs = std::filesystem;
using namespace rt::core::literals;
using namespace rt::term;

//! A program folder with its settings table, a company folder with its own, and a home folder
//! "mentés" holding "régi" (the names are UTF-8 on disk and code page 852 in the settings).
class FolderKindTest : public framework::testing::DataTest {
 protected:
  FolderKindTest() : saved_program_folder_(framework::program_folder()) {
    docout::install_entry_points();
    install_entry_points();
    root_ = stdfs::weakly_canonical(dir());
    stdfs::create_directories(program());
    stdfs::create_directories(company());
    stdfs::create_directories(home() / "régi");
    framework::set_program_folder(program());
    data().PATH1 = company();
    make_table(program(), "info", {"NEV:C:20", "TARTALOM:C:254"}, {}, {{"info", "upper(nev)"}});
    make_table(company(), "ceginfo", {"NEV:C:20", "TARTALOM:C:254"}, {}, {{"ceginfo", "upper(nev)"}});
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", home().c_str(), 1);
  }
  ~FolderKindTest() override {
    framework::set_program_folder(saved_program_folder_);
    if (saved_home_)
      ::setenv("HOME", saved_home_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }
  stdfs::path program() const { return root_ / "prog"; }
  stdfs::path company() const { return root_ / "ceg"; }
  stdfs::path home() const { return root_ / "mentés"; }
  //! A folder as its setting holds it.
  static std::string as_setting(const stdfs::path& p) { return rt::core::utf8_to_cp852(p.string()); }

  stdfs::path root_;

 private:
  stdfs::path saved_program_folder_;
  std::optional<std::string> saved_home_;
};

TEST_F(FolderKindTest, StoredFoldersByKind) {
  struct Case {
    std::string kind;
    std::string info_afabev, info_ms_pdf, szla_path;  // settings before
    std::string result;                               // "" none
    std::string afabev_after, szla_after;             // settings after
  };
  const std::string mentes = as_setting(home());
  const std::string gone = as_setting(root_ / "gone");
  const std::string made = as_setting(program() / "afabev");
  const std::vector<Case> cases = {
      {"afabev", "", "", "", made, made, ""},        // the program folder's "afabev", made
      {"AFABEV", gone, "", "", made, made, ""},      // a folder that is gone is replaced
      {"AfaBev", mentes, "", "", mentes, mentes, ""},
      {"importszla", "", "", mentes, mentes, "", mentes},
      {"ImportSzla", "", "", gone, "", "", ""},      // emptied when gone
      {"ms_pdf", "", gone, "", gone, "", ""},        // as stored
      {"mas", "", mentes, mentes, "", "", mentes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    framework::INFOKEZEL("afabev", c.info_afabev);
    framework::INFOKEZEL("ms_pdf", c.info_ms_pdf);
    framework::CEGINFOKEZEL("szla_path", c.szla_path);
    EXPECT_EQ(FILE_HOLVAN(c.kind), c.result);
    EXPECT_EQ(framework::INFOKEZEL("afabev"), c.afabev_after);
    EXPECT_EQ(framework::CEGINFOKEZEL("szla_path"), c.szla_after);
  }
  EXPECT_TRUE(stdfs::is_directory(program() / "afabev"));
}

TEST_F(FolderKindTest, ChoosingAFolderByKeys) {
  struct Case {
    std::string name;
    std::string kind;
    std::string stored;            // the setting of the kind before
    std::vector<int> keys;
    std::string result;            // file system path with "/"
    std::string stored_after;
    std::string shown;             // a text the screen showed (UTF-8)
  };
  const std::string mentes = home().string();
  const std::string old = (home() / "régi").string();
  const std::vector<Case> cases = {
      {"none stored: choose one", "ms_pdf", "", {K_ENTER, K_F10}, mentes, as_setting(home()),
       "Válassza ki a .pdf állományok tárolási helyét."},
      {"none stored: leave", "ms_pdf", "", {K_DOWN, K_ENTER}, "", "", "Kérem válasszon!"},
      {"the stored folder is offered", "ms_pdf", as_setting(home()), {K_ENTER}, mentes, as_setting(home()),
       ".pdf állományok tárolási helye"},
      {"a stored PDF folder that is gone counts as none", "ms_pdf", as_setting(root_ / "gone"), {K_ESC}, "",
       as_setting(root_ / "gone"), "Mappát választ"},
      {"another folder is chosen and kept", "importszla", as_setting(home()),
       {K_DOWN, K_ENTER, K_DOWN, K_DOWN, K_ENTER, K_F10}, old, as_setting(home() / "régi"),
       "Válassza ki a .xml állományok tárolási helyét."},
      {"Esc in the chooser keeps the setting", "afabev", as_setting(home()), {K_DOWN, K_ENTER, K_ESC}, "",
       as_setting(home()), "Másik mappát választ"},
      {"leaving the offer", "AFABEV", as_setting(home()), {K_DOWN, K_DOWN, K_ENTER}, "", as_setting(home()),
       "Kilépés(Esc)"},
  };
  auto setting = [](const std::string& kind) {
    const std::string k = rt::core::lower(kind);
    return k == "importszla" ? framework::CEGINFOKEZEL("szla_path") : framework::INFOKEZEL(k);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string k = rt::core::lower(c.kind);
    if (k == "importszla")
      framework::CEGINFOKEZEL("szla_path", c.stored);
    else
      framework::INFOKEZEL(k, c.stored);
    backend().keys(c.keys);
    // Through the call by name, as the lists' printer reaches it.
    EXPECT_EQ(docout::MAPPAVALASZT(c.kind), c.result);
    EXPECT_EQ(setting(c.kind), c.stored_after);
    EXPECT_TRUE(backend().ever_showed(c.shown)) << c.shown;
    EXPECT_EQ(backend().remaining(), 0u) << backend().unread();
  }
  EXPECT_EQ(MAPPAVALASZT("mas"), "");
}

}  // namespace
}  // namespace vat
