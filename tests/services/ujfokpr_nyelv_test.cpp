// Captions, list languages, names in the list language, the translation screen, help texts
// and the manual, in a program folder made from the shipped tables, on the headless screen.
#include "services/ujfokpr_nyelv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <variant>
#include <map>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"

namespace services::testing {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using Row = std::map<std::string, std::string>;
namespace fs = std::filesystem;

//! A program folder with the shipped etalon and manual folders and a company folder "CEG"
//! (PATH1) holding `razon`, `szamla` and `temaszam` from their templates.
class LanguageTest : public framework::testing::DataTest {
 protected:
  LanguageTest() : lista_scope_(lista_), previous_program_(framework::program_folder()) {
    const fs::path out = VORN_ETALON_OUT;
    fs::copy(out / "etalon", dir() / "etalon", fs::copy_options::recursive);
    fs::copy(out / "konyv", dir() / "konyv", fs::copy_options::recursive);
    framework::set_program_folder(dir());
    write_param("");
    company_ = dir() / "CEG";
    fs::create_directories(company_);
    for (const char* table : {"razon", "szamla", "temaszam"})
      for (const char* ext : {".dbf", ".fpt"})
        if (fs::exists(out / "etalon" / (std::string(table) + ext)))
          fs::copy_file(out / "etalon" / (std::string(table) + ext), company_ / (std::string(table) + ext));
    data().PATH1 = company_;
    data().search_path = company_;
    index("szamla", {{"sz1", "kod"}}, true);
    index("temaszam", {{"kod", "upper(kod)"}}, true);
    index("razon", {}, true);
    add(company_, "razon", {{{"TAZON", "000000"}}});
  }
  ~LanguageTest() override {
    framework::DBCLOSE();
    framework::set_program_folder(previous_program_);
  }

  void write_param(const std::string& body) const {
    std::ofstream(dir() / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=1\r\n" << body;
  }
  //! Tags a company table, emptied of its shipped rows when `zap`.
  void index(const std::string& table, const std::vector<std::pair<std::string, std::string>>& tags, bool zap) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(company_ / table, true, "FIXTURE_");
    if (zap) area.table().zap();
    for (const auto& [tag, key] : tags) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }
  //! Appends rows (field to UTF-8 text, or a number for N and L "T"/"F") to folder/table.
  void add(const fs::path& folder, const std::string& table, const std::vector<Row>& rows) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / table, false, "FIXTURE_");
    for (const Row& row : rows) {
      area.append_blank();
      for (const auto& [name, value] : row) {
        const rt::dbf::Field& f = area.structure().field(area.field_pos(name));
        if (f.type == 'N') area.put(name, Value::number(std::stod(value), f.decimals));
        else if (f.type == 'L') area.put(name, Value(value == "T"));
        else area.put(name, Value(rt::core::utf8_to_cp852(value)));
      }
      area.unlock();
    }
    framework::close_area(area.number());
  }
  void captions(const std::vector<Row>& rows) { add(dir() / "etalon", "forditas", rows); }
  std::string utf8(const std::string& cp852) const { return rt::core::cp852_to_utf8(cp852); }

  ListaState lista_;
  ListaStateScope lista_scope_;
  fs::path company_;

 private:
  fs::path previous_program_;
};

// ---- KIV ---------------------------------------------------------------------------------------

class CaptionTest : public LanguageTest {
 protected:
  CaptionTest() {
    captions({
        {{"KOD", "1131"}, {"AZONOSITO", "VSZTORZS.2A"}, {"NEV", "Címzett megnevezése:"}, {"NEV1", "Addressee:"},
         {"NEV2", "Empfänger:"}, {"HOSSZ", "20"}},
        {{"KOD", "1132"}, {"AZONOSITO", "KIV.0131"}, {"NEV", "  Ország  "}, {"NEV1", ""}, {"NEV2", "Land"}},
        {{"KOD", "1133"}, {"AZONOSITO", "KIV.01310"}, {"NEV", "Hosszabb azonosító"}},
    });
  }
};

TEST_F(CaptionTest, LooksUpByNumberOrIdInTheListLanguageWithEveryWidth) {
  struct Case {
    int language;
    std::variant<int, std::string> key;
    int width;
    std::string expected;  // UTF-8
  };
  const std::vector<Case> cases = {
      {0, 1131, 0, "Címzett megnevezése:"},
      {1, 1131, 0, "Addressee:"},
      {2, 1131, 0, "Empfänger:"},
      {0, 1132, 0, "Ország"},
      // Raw is the stored field, 100 wide.
      {0, 1132, KIV_RAW, "  Ország" + std::string(92, ' ')},
      {0, 1132, 4, "  Or"},
      {0, 1131, 25, "Címzett megnevezése:     "},
      // An untranslated caption of an existing row reads the Hungarian text.
      {1, 1132, 0, "Ország"},
      {2, 1132, 0, "Land"},
      // Missing captions are empty, or blanks of the width asked.
      {0, 999, 0, ""},
      {1, 999, 10, "          "},
      {0, 999, KIV_RAW, ""},
      // Ids are trimmed and upper-cased, and never stand for a longer id they begin.
      {0, std::string("vsztorzs.2a"), 0, "Címzett megnevezése:"},
      {1, std::string("  Vsztorzs.2A "), 0, "Addressee:"},
      {0, std::string("KIV.0131"), 0, "Ország"},
      {0, std::string("KIV.01310"), 0, "Hosszabb azonosító"},
      {0, std::string("KIV.013"), 6, "      "},
      {0, std::string("VSZTORZS"), 0, ""},
  };
  for (const Case& c : cases) {
    lista_.LNYELV = c.language;
    const std::string got = std::holds_alternative<int>(c.key) ? KIV(std::get<int>(c.key), c.width)
                                                             : KIV(std::get<std::string>(c.key), c.width);
    const std::string label = std::holds_alternative<int>(c.key) ? std::to_string(std::get<int>(c.key)) : std::get<std::string>(c.key);
    EXPECT_EQ(utf8(got), c.expected) << label << " language " << c.language << " width " << c.width;
  }
}

TEST_F(CaptionTest, LeavesTheCallersWorkAreasAsTheyWere) {
  framework::DBOPEN("TEST", "szamla");
  const int selected = rt::dbf::workspace().current_number();
  EXPECT_EQ(utf8(KIV(1131)), "Címzett megnevezése:");
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
  EXPECT_EQ(rt::dbf::workspace().find("KIV_FORDITAS"), nullptr);
  framework::DBCLOSE("TEST");
}

}  // namespace
}  // namespace services::testing
