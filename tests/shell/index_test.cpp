// The table catalogue and re-indexing: the program's catalogue is the shipped one, a company
// re-index and a shared re-index build every tag, a missing index is rebuilt on open, leftover
// work tables and old query restores go, and the FOR conditions keep the right rows.
#include "shell/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "etalon.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"

namespace shell {
namespace {

namespace sfs = std::filesystem;
using rt::core::Value;

// The build passes VORN_SOURCE_DIR in. The folder under it supplies both the .tbl sources the
// tables are built from and the catalogue.txt that the expected tags are read from.
const sfs::path kSource = sfs::path(VORN_SOURCE_DIR) / "etalon";

// Turns a Location into the folder word used in catalogue.txt so the two can be compared as text.
// A value outside the four cases gives an empty string.
std::string folder_name(Location location) {
  switch (location) {
    case Location::company: return "company";
    case Location::etalon: return "etalon";
    case Location::konyv: return "konyv";
    case Location::program: return "program";
  }
  return {};
}

//! The tags of a table's .cdx as "NAME | key | for" lines, read without the program's layers.
std::vector<std::string> tags_on_disk(const sfs::path& dbf) {
  auto table = rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::shared, true});
  rt::dbf::TableIndex index(*table);
  std::vector<std::string> out;
  // Tags are listed in the order the index reports them and the callers compare whole vectors, so
  // a tag in the wrong place fails just like a missing one.
  for (const auto& tag : index.tags()) out.push_back(tag.name + " | " + tag.key_expr + " | " + tag.for_expr);
  return out;
}

//! What the shipped catalogue gives a table, in the same form (names as the index file holds them).
std::map<std::string, std::vector<std::string>> catalogue_tags() {
  std::map<std::string, std::vector<std::string>> out;
  // Names are cut to ten characters and put in upper case before comparing: "arfkultazon" has
  // eleven, so it is expected as "ARFKULTAZO". Lines are appended in file order, which makes tag
  // order part of the comparison.
  for (const auto& line : etalon::read_catalogue(kSource / "catalogue.txt"))
    out[line.table].push_back(rt::core::upper(line.tag.substr(0, 10)) + " | " + line.key + " | " + line.for_expr);
  return out;
}

bool has_index(const sfs::path& folder, const std::string& table) {
  return rt::core::fs::file_exists(folder / (table + ".cdx"));
}

// Each test works on its own copy of the shipped tables, so it may delete indexes, add register
// rows or damage files freely. The slow build from the sources happens once, and shipped_ is only
// read after that.
class IndexTest : public framework::testing::DataTest {
 protected:
  //! The shipped tables, built once for the suite from the .tbl sources.
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The remove_all that follows clears what an earlier process with the same id may have left.
    shipped_ = sfs::temp_directory_path() / ("idx-shipped-" + std::to_string(::getpid()));
    sfs::remove_all(shipped_);
    etalon::build(kSource, shipped_);
  }
  static void TearDownTestSuite() { sfs::remove_all(shipped_); }

  // The old program folder is read in the initialiser list, before the body sets the new one; the
  // destructor needs it to put the setting back.
  IndexTest() : previous_program_(framework::program_folder()) {
    ILISTA();
    program_ = dir() / "prog";
    sfs::create_directories(program_);
    // The shipped "program" tables land directly in the program folder, while etalon and konyv
    // become subfolders of it. The target folder has to exist before this recursive copy.
    sfs::copy(shipped_ / "program", program_, sfs::copy_options::recursive);
    sfs::copy(shipped_ / "etalon", program_ / "etalon", sfs::copy_options::recursive);
    sfs::copy(shipped_ / "konyv", program_ / "konyv", sfs::copy_options::recursive);
    framework::set_program_folder(program_);
    data().search_path = program_;
    install_index_entry_points();
  }
  // Open areas, the INDEX_ELL hook and the program folder outlive the fixture object, so they are
  // undone here; otherwise the next test in the same process would start with them.
  ~IndexTest() override {
    framework::DBCLOSE();
    framework::INDEX_ELL.uninstall();
    framework::set_program_folder(previous_program_);
  }

  const sfs::path& program() const { return program_; }

  //! A company folder with every company table copied from its template (no index files),
  //! and its register row.
  sfs::path make_company(const std::string& code, const std::string& fokonyv = "20240101") {
    const sfs::path folder = program_ / code;
    sfs::create_directories(folder);
    // Shared tables are skipped, as they live beside the company folders. The .fpt is copied only
    // where the template has one. No .cdx is copied, so an index found later in this folder was
    // made by the code under test. The copy does not overwrite, so a company code can be used only
    // once per test.
    for (const IndexListRow& row : INDEXLISTA) {
      if (row.location != Location::company) continue;
      for (const char* ext : {".dbf", ".fpt"})
        if (sfs::exists(shipped_ / "etalon" / (row.table + ext)))
          sfs::copy_file(shipped_ / "etalon" / (row.table + ext), folder / (row.table + ext));
    }
    add_register_row(code, fokonyv);
    return folder;
  }

  // FOKONYV takes a date as yyyymmdd text; for the LEKERD codes the tests use it as the age of the
  // restore. The new record is locked before the fields are written and unlocked after, and the
  // area is closed so that the register is free for the next opener.
  void add_register_row(const std::string& code, const std::string& fokonyv) {
    framework::DBOPEN("TEST", "partner", program_, "partner");
    framework::ADD_REC();
    framework::REC_LOCK();
    rt::dbf::WorkArea& area = framework::current_area();
    area.put("KOD", Value(code));
    area.put("FOKONYV", Value(fokonyv));
    area.unlock();
    framework::DBCLOSE("TEST", "partner");
  }

  //! The shell's register area, positioned on `code`.
  void open_register_on(const std::string& code) {
    // The area is left open on the row found, because INDEXEK() is called without a company and
    // the tests choose one by this position. FAIL() ends only this helper, so the calling test
    // runs on after the failure is recorded.
    framework::DBOPEN("SHELL", "partner", program_, "partner");
    rt::dbf::WorkArea& area = framework::current_area();
    for (area.go_top(); !area.eof(); area.skip(1))
      if (rt::core::alltrim(area.get("KOD").as_text()) == code) return;
    FAIL() << "no register row " << code;
  }

  //! The record numbers a tag holds, in its order.
  static std::vector<std::uint32_t> records_in(const std::string& alias, const std::string& tag) {
    rt::dbf::AreaIndex& index = framework::area_index(alias);
    // Selecting the tag stays in force after the call, and the walk below leaves the area at its
    // end, so a caller that needs a position must set it again.
    EXPECT_TRUE(index.set_order(tag)) << tag;
    rt::dbf::WorkArea& area = index.area();
    std::vector<std::uint32_t> out;
    for (area.go_top(); !area.eof(); area.skip(1)) out.push_back(area.recno());
    // Sorting by record number drops the key order, so the expected lists check only which records
    // the tag's FOR condition lets in.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Gives the date as yyyymmdd text, the form stored in FOKONYV.
  static std::string today_minus(int days) { return rt::core::dtos(rt::core::today() - days); }

 private:
  static inline sfs::path shipped_;
  sfs::path previous_program_;
  sfs::path program_;
};

// The program's catalogue is generated from the text at build time; this holds the generator to
// it, escapes and order included.
TEST_F(IndexTest, ProgramCatalogueIsTheShippedCatalogue) {
  const auto lines = etalon::read_catalogue(kSource / "catalogue.txt");
  std::vector<std::pair<std::string, std::string>> shipped_tables;
  std::vector<std::string> defined_tables;
  std::map<std::string, std::vector<std::string>> shipped_tags;
  for (const auto& line : lines) {
    // The catalogue has one line per tag, so a new table begins where the name differs from the
    // last one. A table whose lines were split into two groups would be counted twice and break
    // the size checks below.
    if (defined_tables.empty() || defined_tables.back() != line.table) {
      defined_tables.push_back(line.table);
      if (line.folder != etalon::kUncatalogued) shipped_tables.emplace_back(line.table, line.folder);
    }
    // Full tag names are kept here, unlike in catalogue_tags(), because they are compared with the
    // program's definitions and not with an index file.
    shipped_tags[line.table].push_back(line.tag + " | " + line.key + " | " + line.for_expr);
  }
  const auto ours = [](const IndexDefinition& definition) {
    std::vector<std::string> out;
    for (const TagDefinition& tag : definition.tags)
      out.push_back(std::string(tag.name) + " | " + std::string(tag.key) + " | " + std::string(tag.for_condition));
    return out;
  };
  ASSERT_EQ(INDEXLISTA.size(), 44u);
  // Must stop the test on a mismatch: the loop below uses one index for both lists and would read
  // past the shorter one.
  ASSERT_EQ(shipped_tables.size(), INDEXLISTA.size());
  for (std::size_t i = 0; i < INDEXLISTA.size(); ++i) {
    EXPECT_EQ(INDEXLISTA[i].table, shipped_tables[i].first) << "row " << i + 1;
    EXPECT_EQ(folder_name(INDEXLISTA[i].location), shipped_tables[i].second) << INDEXLISTA[i].table;
    const IndexDefinition* definition = index_definition(INDEXLISTA[i].table);
    ASSERT_NE(definition, nullptr) << INDEXLISTA[i].table;
    EXPECT_EQ(ours(*definition), shipped_tags[INDEXLISTA[i].table]) << INDEXLISTA[i].table;
  }
  // Every definition in the file's order; the report templates are defined but never rebuilt.
  EXPECT_EQ(index_definitions().size(), 46u);
  // The 46 definitions are the 44 catalogued tables plus "tabla" and "cellak", which the next loop
  // expects to be defined but absent from INDEXLISTA.
  ASSERT_EQ(index_definitions().size(), defined_tables.size());
  for (std::size_t i = 0; i < defined_tables.size(); ++i) {
    EXPECT_EQ(index_definitions()[i].table, defined_tables[i]);
    EXPECT_EQ(ours(index_definitions()[i]), shipped_tags[defined_tables[i]]) << defined_tables[i];
  }
  for (const char* table : {"tabla", "cellak"}) {
    EXPECT_NE(index_definition(table), nullptr);
    EXPECT_FALSE(std::any_of(INDEXLISTA.begin(), INDEXLISTA.end(), [&](const IndexListRow& r) { return r.table == table; }));
  }
  // The catalogue spells the name "tetel", so this shows that the lookup ignores case. A work
  // table name has no definition and gives null.
  EXPECT_NE(index_definition("TETEL"), nullptr);
  EXPECT_EQ(index_definition("mn000001"), nullptr);
}

TEST_F(IndexTest, CompanyReindexBuildsEveryCatalogueTag) {
  const sfs::path company = make_company("CEG1");
  // With one shared index missing, the loop below also proves that a company re-index covers the
  // shared tables and not just the company folder.
  sfs::remove(program() / "etalon" / "bevsorok.cdx");
  open_register_on("CEG1");

  INDEXEK();

  const auto expected = catalogue_tags();
  for (const IndexListRow& row : INDEXLISTA) {
    const sfs::path folder = row.location == Location::company ? company : location_folder(row.location, company);
    EXPECT_EQ(tags_on_disk(folder / (row.table + ".dbf")), expected.at(row.table)) << row.table;
  }
  EXPECT_TRUE(backend().ever_showed("44/44"));
  EXPECT_TRUE(backend().ever_showed("Adatbázis újraindexelés"));
  // The register area the shell keeps stays open where it was, with its first tag.
  rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER");
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(rt::core::alltrim(partner->get("KOD").as_text()), "CEG1");
  EXPECT_EQ(framework::area_index(*partner).order_name(), "P_KOD");
  // The fixture set the search path to the program folder, and the re-index has to hand it back
  // unchanged.
  EXPECT_EQ(framework::data_state().search_path, program());
}

TEST_F(IndexTest, CompanyReindexReplacesADamagedIndex) {
  const sfs::path company = make_company("CEG1");
  // The file exists but holds one repeated byte instead of an index, so a check for a missing file
  // alone would not catch it. The exact comparison below requires a full replacement.
  rt::core::fs::write_file(company / "tetel.cdx", std::string(1024, '\x5a'));
  open_register_on("CEG1");
  INDEXEK();
  EXPECT_EQ(tags_on_disk(company / "tetel.dbf"), catalogue_tags().at("tetel"));
}

TEST_F(IndexTest, SharedReindexTouchesOnlyTheTwelveSharedTables) {
  const sfs::path company = make_company("CEG1");
  // The fresh build gave the shared tables every tag already.
  for (const IndexListRow& row : INDEXLISTA) {
    if (row.location == Location::company) continue;
    EXPECT_EQ(tags_on_disk(location_folder(row.location, company) / (row.table + ".dbf")),
              catalogue_tags().at(row.table))
        << row.table;
  }
  // Removing a file that is not there is no error, so the company rows, which have no index yet,
  // can go through the same loop.
  for (const IndexListRow& row : INDEXLISTA)
    sfs::remove(location_folder(row.location, company) / (row.table + ".cdx"));

  // No register row is selected here: with this argument the re-index does not need a current
  // company.
  INDEXEK("etalon");

  const auto expected = catalogue_tags();
  int shared = 0;
  for (const IndexListRow& row : INDEXLISTA) {
    const sfs::path folder = location_folder(row.location, company);
    if (row.location == Location::company) {
      EXPECT_FALSE(has_index(folder, row.table)) << row.table;
      continue;
    }
    ++shared;
    EXPECT_EQ(tags_on_disk(folder / (row.table + ".dbf")), expected.at(row.table)) << row.table;
  }
  EXPECT_EQ(shared, 12);
  // The counter keeps the full 44 as its total although only the shared tables are done, so it
  // must reach 12 and go no further.
  EXPECT_TRUE(backend().ever_showed("12/44"));
  EXPECT_FALSE(backend().ever_showed("13/44"));
}

TEST_F(IndexTest, OpeningRebuildsAMissingIndexOfACatalogedTableOnly) {
  const sfs::path company = make_company("CEG1");
  data().search_path = company;
  data().PATH1 = company;
  // Without this precondition the check after opening would prove nothing, since the index could
  // have been there before.
  ASSERT_FALSE(has_index(company, "tetel"));

  framework::DBOPEN("TEST", "tetel");
  EXPECT_TRUE(has_index(company, "tetel"));
  EXPECT_EQ(framework::area_index("TETEL").order_name(), "TAZON");
  EXPECT_EQ(tags_on_disk(company / "tetel.dbf"), catalogue_tags().at("tetel"));
  // The long tag name is found under its full name.
  EXPECT_TRUE(framework::area_index("TETEL").set_order("arfkultazon"));
  framework::DBCLOSE("TEST");

  // A work table has no catalogue definition, so opening it must neither create an index nor
  // select an order.
  framework::FILE_LETRE({"KOD", "NEV"}, "MN000001", company);
  framework::DBOPEN("TEST", "MN000001");
  EXPECT_FALSE(has_index(company, "MN000001"));
  EXPECT_EQ(framework::area_index("MN000001").order_name(), "");
  framework::DBCLOSE("TEST");
}

TEST_F(IndexTest, LeftoverWorkTablesGo) {
  const sfs::path folder = dir() / "work";
  sfs::create_directories(folder);
  const std::vector<std::string> gone = {"MN000001.dbf", "MN000001.CDX", "mn000002.fpt", "LI000001TT.dbf",
                                         "LI000001TT.fpt", "li000003cc.cdx"};
  // Each name misses the pattern in one way: too few digits, another extension, a catalogued
  // table, or a prefix that is not at the start.
  const std::vector<std::string> kept = {"MN1.dbf", "LI000001.txt", "tetel.dbf", "XMN0001.dbf", "MN000001.bak"};
  // The content is not a valid table, so the deletion has to go by name alone.
  for (const auto& name : gone) rt::core::fs::write_file(folder / name, "x");
  for (const auto& name : kept) rt::core::fs::write_file(folder / name, "x");

  MUNKAFILETOROL(folder);

  for (const auto& name : gone) EXPECT_FALSE(sfs::exists(folder / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(sfs::exists(folder / name)) << name;
}

TEST_F(IndexTest, CompanyReindexRemovesItsWorkTables) {
  const sfs::path company = make_company("CEG1");
  rt::core::fs::write_file(company / "MN000007.dbf", "x");
  open_register_on("CEG1");
  INDEXEK();
  EXPECT_FALSE(sfs::exists(company / "MN000007.dbf"));
}

TEST_F(IndexTest, QueryRestoresOlderThanTwoDaysGoExceptTheCompanyReindexed) {
  // CEG1 has the default date of 20240101, far older than two days, yet must stay, because age
  // counts only for the LEKERD codes.
  make_company("CEG1");
  struct Restore {
    std::string code;
    int age;
    bool survives;
  };
  const std::vector<Restore> restores = {
      {"LEKERD01", 0, true},    // restored today
      {"LEKERD02", 2, true},    // two days: not more than two
      {"LEKERD03", 3, false},   // three days
      {"LEKERD04", 30, false},  // long ago
  };
  for (const Restore& r : restores) {
    // A restore consists of a folder and a register row, and both have to go or stay together; the
    // checks below look at each.
    sfs::create_directories(program() / r.code);
    rt::core::fs::write_file(program() / r.code / "tetel.dbf", "x");
    add_register_row(r.code, today_minus(r.age));
  }
  // The company being re-indexed is an old restore itself: it stays.
  make_company("LEKERD09", today_minus(10));
  open_register_on("LEKERD09");

  INDEXEK();

  std::set<std::string> in_register;
  rt::dbf::WorkArea& partner = *rt::dbf::workspace().find("PARTNER");
  // The walk moves the register area that the re-index left open, so its position is saved and
  // restored for the last check, which expects the area still on LEKERD09.
  const std::uint32_t here = partner.recno();
  for (partner.go_top(); !partner.eof(); partner.skip(1))
    in_register.insert(rt::core::alltrim(partner.get("KOD").as_text()));
  partner.go_to(here);
  for (const Restore& r : restores) {
    EXPECT_EQ(sfs::exists(program() / r.code), r.survives) << r.code;
    EXPECT_EQ(in_register.contains(r.code), r.survives) << r.code;
  }
  EXPECT_TRUE(sfs::exists(program() / "LEKERD09" / "tetel.dbf"));
  EXPECT_TRUE(in_register.contains("LEKERD09"));
  EXPECT_TRUE(in_register.contains("CEG1"));
  EXPECT_EQ(rt::core::alltrim(partner.get("KOD").as_text()), "LEKERD09");
}

TEST_F(IndexTest, QueryRestoresOfAnotherCompanyGoAlsoInASharedReindex) {
  sfs::create_directories(program() / "LEKERD05");
  // Five days is over the limit and one day is under it, so only LEKERD06 may remain. It has a row
  // but no folder, which must not cause its removal.
  add_register_row("LEKERD05", today_minus(5));
  add_register_row("LEKERD06", today_minus(1));
  INDEXEK("etalon");
  EXPECT_FALSE(sfs::exists(program() / "LEKERD05"));
  framework::DBOPEN("TEST", "partner", program(), "partner");
  std::set<std::string> codes;
  rt::dbf::WorkArea& partner = framework::current_area();
  for (partner.go_top(); !partner.eof(); partner.skip(1)) codes.insert(rt::core::alltrim(partner.get("KOD").as_text()));
  EXPECT_EQ(codes, (std::set<std::string>{"LEKERD06"}));
}

TEST_F(IndexTest, ForeignCurrencyTagsHoldTheirEntries) {
  const sfs::path company = make_company("CEG1");
  data().search_path = company;
  struct Line {
    const char* dnem;
    const char* hivszam;
    const char* arftazon;
  };
  const std::vector<Line> lines = {
      {"HUF", "H1", ""},      // 1: forint
      {"EUR", "H2", ""},      // 2: reference, no settlement link
      {"EUR", "H3", "000001"},  // 3: reference and settlement link
      {"EUR", "", "000002"},  // 4: settlement link only
      {"USD", "", ""},        // 5: neither
      {"HUF", "H6", "000003"},  // 6: forint with both
  };
  // The company folder has no index, so this opening builds it on the empty table. The records
  // added below must then enter the tags as they are written.
  framework::DBOPEN("TEST", "tetel");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    framework::ADD_REC();
    framework::REC_LOCK();
    rt::dbf::WorkArea& area = framework::current_area();
    area.put("NAPLO", Value(std::string("E")));
    // Numbers the lines from "000001", and as the table starts empty, line i + 1 is also record i
    // + 1, which the expected lists rely on.
    area.put("TAZON", Value(rt::core::padl(std::to_string(i + 1), 6, '0')));
    area.put("DNEM", Value(std::string(lines[i].dnem)));
    area.put("HIVSZAM", Value(std::string(lines[i].hivszam)));
    area.put("ARFTAZON", Value(std::string(lines[i].arftazon)));
    area.unlock();
  }
  using Records = std::vector<std::uint32_t>;
  // For foreign currency, arfkulo wants a reference, arfkulk a settlement link, and arfkuln a
  // reference without a link. Record 3 has both, so it is in the first two but not the third;
  // record 6 also has both, but is in HUF and stays out of all three. The tags ending in h hold
  // the same records.
  EXPECT_EQ(records_in("TETEL", "arfkulo"), (Records{2, 3}));
  EXPECT_EQ(records_in("TETEL", "arfkulk"), (Records{3, 4}));
  EXPECT_EQ(records_in("TETEL", "arfkuln"), (Records{2}));
  EXPECT_EQ(records_in("TETEL", "arfkuloh"), (Records{2, 3}));
  EXPECT_EQ(records_in("TETEL", "arfkulkh"), (Records{3, 4}));
  EXPECT_EQ(records_in("TETEL", "arfkulnh"), (Records{2}));
  // This tag looks at the reference and not the currency, so the HUF records 1 and 6 are in it,
  // while 4 and 5 have no reference.
  EXPECT_EQ(records_in("TETEL", "hivszamesv"), (Records{1, 2, 3, 6}));
}

TEST_F(IndexTest, AccountClassTagsHoldTheirAccounts) {
  const sfs::path company = make_company("CEG1");
  data().search_path = company;
  const std::vector<std::string> codes = {"1111", "5111", "591", "599", "611", "711", "811", "911", "58"};
  framework::DBOPEN("TEST", "szamla");
  for (const std::string& code : codes) {
    framework::ADD_REC();
    framework::REC_LOCK();
    framework::current_area().put("KOD", Value(code));
    framework::current_area().unlock();
  }
  // By code: the template's own accounts (among them the standard "59") are in the table too.
  const auto codes_in = [](const std::string& tag) {
    std::set<std::string> out;
    rt::dbf::WorkArea& area = framework::area_index("SZAMLA").area();
    // The list of record numbers is complete before the first go_to, so moving the area here does
    // not disturb the walk through the tag.
    for (std::uint32_t recno : records_in("SZAMLA", tag)) {
      area.go_to(recno);
      out.insert(rt::core::alltrim(area.get("KOD").as_text()));
    }
    return out;
  };
  // Codes 591 and 599 start with 5 but are left out, while 811 appears under both tags. The sets
  // are exact, so a template account that met a condition would show up as an extra.
  EXPECT_EQ(codes_in("sz5"), (std::set<std::string>{"5111", "811", "58"}));
  EXPECT_EQ(codes_in("sz6"), (std::set<std::string>{"611", "711", "811"}));
}

TEST_F(IndexTest, OpeningAnalyticsTagsSplitCustomersAndSuppliers) {
  const sfs::path company = make_company("CEG1");
  data().search_path = company;
  framework::DBOPEN("TEST", "anal_fej");
  // Records 1 and 3 get "E" for customers and record 2 gets "S" for suppliers, so the two tags
  // must split the table with no overlap.
  for (const char* kind : {"E", "S", "E"}) {
    framework::ADD_REC();
    framework::REC_LOCK();
    framework::current_area().put("V_SZ", Value(std::string(kind)));
    framework::current_area().unlock();
  }
  using Records = std::vector<std::uint32_t>;
  EXPECT_EQ(records_in("ANAL_FEJ", "vevo"), (Records{1, 3}));
  EXPECT_EQ(records_in("ANAL_FEJ", "szallito"), (Records{2}));
}

}  // namespace
}  // namespace shell
