// Tests of the key/value tables, the start-up version check and the workstation identity.
#include "framework/kvtables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "data_fixture.h"
#include "framework/inifile.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using testing::DataTest;
namespace stdfs = std::filesystem;

using rt::dbf::workspace;

class KvTablesTest : public DataTest {
 protected:
  KvTablesTest() : saved_program_folder_(program_folder()) {
    stdfs::create_directories(program() / "etalon");
    stdfs::create_directories(company());
    set_program_folder(program());
    data().PATH1 = company();
    make_table(program(), "info", {"NEV:C:20", "TARTALOM:C:254"}, {{"AFABEV", "igen"}}, {{"info", "upper(nev)"}});
    make_table(company(), "ceginfo", {"NEV:C:20", "TARTALOM:C:254"}, {{"VER_3.2", "  I  "}},
               {{"ceginfo", "upper(nev)"}});
  }
  ~KvTablesTest() override { set_program_folder(saved_program_folder_); }

  stdfs::path program() const { return dir() / "prog"; }
  stdfs::path company() const { return dir() / "ceg"; }

  std::uint32_t rows(const stdfs::path& file) { return rt::dbf::Table::open(file)->record_count(); }

 private:
  stdfs::path saved_program_folder_;
};

TEST_F(KvTablesTest, InfoStoresUnderTheUpperCaseKeyAndReadsBackTrimmed) {
  EXPECT_EQ(INFOKEZEL("mentes"), "");
  EXPECT_EQ(INFOKEZEL("mentes", "D:\\mentes  "), "");
  EXPECT_EQ(INFOKEZEL("Mentes"), "D:\\mentes");
  EXPECT_EQ(INFOKEZEL("MENTES", "E:"), "");
  EXPECT_EQ(INFOKEZEL("mentes"), "E:");
  EXPECT_EQ(INFOKEZEL("afabev"), "igen");
  EXPECT_EQ(INFOKEZEL("afa"), "");  // not the row of a longer key
  EXPECT_EQ(rows(program() / "info.dbf"), 2u);
  auto t = rt::dbf::Table::open(program() / "info.dbf");
  std::string image;
  t->read_record(2, image);
  EXPECT_EQ(image.substr(1, 20), rt::core::padr("MENTES", 20));
}

TEST_F(KvTablesTest, CompanySettingsFindTheUpperCaseRowByALowerCaseKey) {
  EXPECT_EQ(CEGINFOKEZEL("ver_3.2"), "I");
  CEGINFOKEZEL("elotag_vevo", "VEV");
  EXPECT_EQ(CEGINFOKEZEL("ELOTAG_VEVO"), "VEV");
  EXPECT_EQ(rows(company() / "ceginfo.dbf"), 2u);
  EXPECT_TRUE(data().DBFEK.empty());
  EXPECT_EQ(workspace().find("CEGINFO"), nullptr);
}

TEST_F(KvTablesTest, ATableOpenForAnotherOwnerKeepsItsStateAndTheSelectionStays) {
  make_table(dir(), "masik", {"KOD:C:5"}, {});
  DBOPEN("hivo", "ceginfo", company());
  area_index("CEGINFO").set_order(0u);
  workspace().find("CEGINFO")->go_to(1);
  DBOPEN("hivo", "masik");
  CEGINFOKEZEL("szla_path", "X");
  EXPECT_EQ(workspace().current()->alias(), "MASIK");
  EXPECT_EQ(area_index("CEGINFO").order_number(), 0u);
  EXPECT_EQ(workspace().find("CEGINFO")->recno(), 1u);
  EXPECT_EQ(data().DBFEK.size(), 2u);
}

struct VersionCase {
  const char* installed;
  const char* database;
  const char* program;
  bool passes;
};

class VersionTest : public KvTablesTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, InstalledAndDatabaseVersionMustBeTheProgramsOwn) {
  const VersionCase c = GetParam();
  std::ofstream(program() / "PARAM.INI") << "[global]\nverzio=" << c.installed << "\n";
  std::ofstream(program() / "zeqrun.ini") << "[global]\nexecutable=rodaro.exe\n";
  make_table(program() / "etalon", "dbverzio", {"VERZIO:C:10"}, {{c.database}, {"másik"_852}});
  if (c.passes) {
    // No key is scripted: a message would wait for one and end the script.
    EXPECT_NO_THROW(DB_PRG_VERZIO(c.program));
    return;
  }
  backend().keys({13, 13, 13});
  try {
    DB_PRG_VERZIO(c.program);
    ADD_FAILURE() << "the check passed";
  } catch (const rt::core::QuitRequest& q) {
    EXPECT_EQ(q.exit_code(), 0);
  }
  EXPECT_EQ(backend().remaining(), 0u);
  const std::string installed = rt::core::upper(rt::core::alltrim(c.installed));
  const std::string database = rt::core::upper(rt::core::alltrim(c.database));
  const std::string program = rt::core::upper(rt::core::alltrim(c.program));
  for (const std::string& line :
       {std::string("Az adatbázis és a program nincs összhangban egymással, verzió eltérés!"),
        std::string("Ismételt telepítéssel helyreállítható!"), "Telepítő verzió :" + installed,
        "Program verzió  :" + program + "(rodaro.exe)", "Adatbázis verzió:" + database,
        std::string("A program bezáródik.")})
    EXPECT_TRUE(backend().ever_showed(line)) << line;
  EXPECT_TRUE(data().DBFEK.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionTest,
                         ::testing::Values(VersionCase{"2024-1.0", "2024-1.0", "2024-1.0", true},
                                           VersionCase{"", "2024-1.0", "2024-1.0", true},
                                           VersionCase{" 2024-1.0a", "2024-1.0A ", "2024-1.0a", true},
                                           VersionCase{"2024-1.02024-1.0", "2024-1.0", "2024-1.0", true},
                                           VersionCase{"2023-1.0", "2024-1.0", "2024-1.0", false},
                                           VersionCase{"2024-1.0", "2023-2.0", "2024-1.0", false},
                                           VersionCase{"2024-1.0", "", "2024-1.1", false}));

TEST(MachineId, IsTheMachinesIdFile) {
  std::string expected;
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto text = rt::core::fs::read_file(file)) {
      expected = rt::core::alltrim(rt::core::strtran(*text, "\n", ""));
      if (!expected.empty()) break;
    }
  }
  EXPECT_EQ(MACHINE_ID(), expected);
  EXPECT_EQ(MACHINE_ID().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace framework
