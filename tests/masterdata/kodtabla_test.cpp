#include "masterdata/kodtabla.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "masterdata/entry_points.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/index_area.h"
#include "services/ujfokpr_megnez.h"

namespace masterdata {
namespace {

using namespace rt::core::literals;
using rt::core::Value;

//! A program folder holding the shipped code tables, with the rate "18" withdrawn.
class KodnevTest : public framework::testing::DataTest {
 protected:
  KodnevTest() : old_program_folder_(framework::program_folder()) {
    const auto etalon = dir() / "etalon";
    std::filesystem::create_directories(etalon);
    for (const char* file : {"kodtabla.dbf", "kodtabla.cdx"})
      std::filesystem::copy_file(std::filesystem::path(VORN_ETALON_OUT) / "etalon" / file, etalon / file);
    framework::set_program_folder(dir());
    framework::OwnerScope tables("TEST");
    rt::dbf::WorkArea& kodtabla = tables.open("kodtabla", etalon);
    framework::area_index(kodtabla).set_order("kod");
    EXPECT_TRUE(framework::area_index(kodtabla).seek("AFAKULCS18", true));
    framework::REC_LOCK();
    kodtabla.put("TOROLT", Value(true));
    kodtabla.unlock();
  }
  ~KodnevTest() override { framework::set_program_folder(old_program_folder_); }

 private:
  rt::core::fs::Path old_program_folder_;
};

TEST_F(KodnevTest, FindsTheNameOfACode) {
  struct Case {
    const char* table;
    Value code;
    bool none_when_missing;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"in", Value("I"), false, "Igen"},
      {"IN", Value("n"), true, "Nem"},
      {"afakulcs", Value("27  "), false, "27%-os adókulcs"_852},
      {"AFAKULCS", Value("18"), true, "18%-os kedvezményes adókulcs"_852},  // withdrawn, found all the same
      {"AFAKULCS", Value("2"), true, std::nullopt},                         // not the beginning of "27"
      {"in", Value("X"), false, ""},
      {"in", Value("X"), true, std::nullopt},
      {"in", Value(""), true, std::nullopt},
      {"in", Value::number(1, 0), true, ""},  // not text
      {"in", Value(), true, ""},
      {"NINCS", Value("I"), false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KODNEV(c.table, c.code, c.none_when_missing), c.name) << c.table << " " << (c.code.is_text() ? c.code.as_text() : "(not text)");
}

TEST_F(KodnevTest, LeavesTheSelectedAreaAndAnOpenCodeTableAsItFoundThem) {
  make_table(dir(), "masik", {"X:C:1:0"}, {{Value("a")}});
  framework::OwnerScope outer("OUTER");
  rt::dbf::WorkArea& kodtabla = outer.open("kodtabla", dir() / "etalon");
  framework::area_index(kodtabla).set_order("sorrend");
  kodtabla.go_to(5);
  rt::dbf::WorkArea& masik = outer.open("masik", dir());
  EXPECT_EQ(KODNEV("IN", Value("I")), "Igen");
  EXPECT_EQ(rt::dbf::workspace().current_number(), masik.number());
  EXPECT_EQ(kodtabla.recno(), 5u);
  EXPECT_EQ(framework::area_index(kodtabla).order_name(), "SORREND");
}

TEST_F(KodnevTest, TheEntryHeaderReachesTheCodeTablesByName) {
  install_entry_points();
  EXPECT_EQ(services::KODNEV("inn", "I"), "Pénzforgalmi áfa"_852) << "the cash-accounting mark of an entry";
  EXPECT_EQ(services::KODNEV("inn", "X"), "");
  services::KODNEV.uninstall();
}

}  // namespace
}  // namespace masterdata
