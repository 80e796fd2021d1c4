// The company register run headless inside the program, in a program folder laid out from the
// shipped tables: the system menu's "2" opens it; checks without a screen of their own run from
// the register's entry point.
#include "masterdata/partner.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <set>

#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "shell_fixture.h"
#include "../support/whole_file.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using shell::testing::ShellTest;
namespace fsys = std::filesystem;

using shell::testing::add_companies;
using CompanyRow = shell::testing::RegisterRow;

//! Each row of a table as {field: trimmed value}, for the named fields.
std::vector<std::map<std::string, std::string>> rows_of(const fsys::path& file, const std::vector<std::string>& fields) {
  auto& ws = rt::dbf::workspace();
  const int previous = ws.current_number();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(file, "READROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  std::vector<std::map<std::string, std::string>> out;
  for (area.go_top(); !area.eof(); area.skip()) {
    std::map<std::string, std::string> row;
    for (const auto& f : fields) row[f] = rt::core::alltrim(area.get(f).as_text());
    out.push_back(row);
  }
  ws.close(ws.current_number());
  ws.select(previous);
  return out;
}

std::map<std::string, std::string> company(const fsys::path& folder, const std::string& kod) {
  for (auto& row : rows_of(folder / "partner.dbf", {"KOD", "NEV", "IRSZ", "VAROS", "FORDNAP", "PFORG", "FOKONYV"}))
    if (row["KOD"] == kod) return row;
  return {};
}

//! Lays out the books of a company as the register would, from the etalon folder.
void make_books(const fsys::path& dir, const std::string& kod, bool new_structure = true) {
  const fsys::path folder = dir / kod;
  fsys::create_directories(folder);
  for (const auto& entry : fsys::directory_iterator(dir / "etalon"))
    fsys::copy_file(entry.path(), folder / entry.path().filename(), fsys::copy_options::overwrite_existing);
  if (!new_structure) fsys::remove(folder / "v_szlafej.dbf");
}

class RegisterTest : public ShellTest {
 protected:
  RegisterTest() {
    BELEPETT_JOG.install([this](int right) {
      rights_asked.push_back(right);
      return granted;
    });
  }
  //! Opens the register from the system menu.
  void open_register() {
    type("2");
    keys({K_ENTER});
  }
  //! Leaves the register and the program.
  void close_all() {
    keys({K_ESC});
    leave();
  }

  bool granted = true;
  std::vector<int> rights_asked;
};

// ---- A new company and its books --------------------------------------------------------------

TEST_F(RegisterTest, ANewCompanyGetsItsRowAndThenItsBooks) {
  open_register();
  keys({K_INS});
  type("UJ-CEG_1");
  keys({K_ENTER});
  type("Új Cég Kft.");
  keys({K_ENTER, K_ENTER});  // the country stays blank
  type("1011");
  keys({K_ENTER});  // the town comes from the postcode table
  keys({K_F10});
  keys({K_ENTER});  // the tax-id warning
  keys({K_F2});
  type("N");  // no settings taken over
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("ÁFA bevallás miatt adószámot vagy csoportazonosítót vagy adóazonosító jelet meg kell majd adni."));

  const auto row = company(dir(), "UJ-CEG_1");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at("NEV"), rt::core::utf8_to_cp852("Új Cég Kft."));
  EXPECT_EQ(row.at("IRSZ"), "1011");
  EXPECT_EQ(row.at("VAROS"), "Budapest");
  EXPECT_EQ(row.at("FORDNAP"), "1231");
  EXPECT_EQ(row.at("PFORG"), "N");
  EXPECT_EQ(row.at("FOKONYV"), rt::core::dtos(rt::core::today()));

  const fsys::path books = dir() / "UJ-CEG_1";
  ASSERT_TRUE(fsys::is_directory(books));
  EXPECT_TRUE(fsys::is_directory(dir() / "rtf" / "UJ-CEG_1"));
  std::set<std::string> files;
  for (const auto& entry : fsys::directory_iterator(books)) files.insert(entry.path().filename().string());
  for (const char* name : {"szamla.dbf", "naplo.dbf", "razon.dbf", "v_szlafej.dbf", "tetel.fpt", "evek.dbf"})
    EXPECT_TRUE(files.contains(name)) << name;
  for (const char* name : {"szamla.cdx", "evek.cdx", "tetel.cdx"})
    EXPECT_TRUE(files.contains(name)) << name << ": the company's indexes are built";
  for (const char* name : {"kodtabla.dbf", "kodtfej.dbf", "demo.dbf", "demo.fpt", "bevsorok.fpt", "tabfej.dbf",
                           "tabfej.fpt", "cellak.dbf", "cellak.fpt", "forditas.dbf", "anyk.dbf", "dbverzio.dbf"})
    EXPECT_FALSE(files.contains(name)) << name << " is shared and stays in the etalon folder";
  EXPECT_TRUE(files.contains("kodtabla.cdx")) << "a shared table's index file is copied like any other";
}

// A group identifier alone needs no warning; the bank account is kept without its separators.
TEST_F(RegisterTest, TheFormTakesTheListsCodeTheAccountAndAGroupIdWithoutWarning) {
  open_register();
  keys({K_INS});
  type("CSOPORT");
  keys({K_ENTER});
  type("Csoport Kft.");
  keys({K_ENTER, K_ENTER});
  type("6720");
  keys({K_ENTER});
  for (int i = 0; i < 6; ++i) keys({K_ENTER});  // town to bank name
  type("117730050000000012345678");
  keys({K_ENTER, K_ENTER});  // the account, no tax number
  type("17781234-5-06");
  keys({K_ENTER, K_ENTER, K_ENTER});  // the group id, no personal id, the balance day as it is
  type("I");                          // the list: "Igen"
  keys({K_F10});
  keys({K_ALT_N});
  type("Megjegyzés");
  keys({K_F10});
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(ever_showed("ÁFA bevallás miatt"));
  EXPECT_TRUE(ever_showed("11773005-00000000-12345678")) << "the panel shows the account with its picture";
  EXPECT_TRUE(ever_showed("Pénzforgalmi szemléletű ÁFA elszámolás:  Igen"));
  const auto rows = rows_of(dir() / "partner.dbf", {"KOD", "BANK2", "CS_ADOIG", "PFORG", "VAROS", "SZOV"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("BANK2"), "117730050000000012345678");
  EXPECT_EQ(rows[0].at("CS_ADOIG"), "17781234-5-06");
  EXPECT_EQ(rows[0].at("PFORG"), "I");
  EXPECT_EQ(rows[0].at("VAROS"), "Szeged");
  EXPECT_EQ(rows[0].at("SZOV"), rt::core::utf8_to_cp852("Megjegyzés"));
}

TEST_F(RegisterTest, TakenOverSettingsNeverCarryTurnovers) {
  add_companies(dir(), {{"FORRAS", "Forrás Kft.", "20240101"}, {"UJ", "Új Kft.", ""}});
  make_books(dir(), "FORRAS");
  {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& szamla =
        ws.open(dir() / "FORRAS" / "szamla.dbf", "SRC", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    szamla.append_blank();
    szamla.put("KOD", rt::core::Value(std::string("999999")));
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      szamla.lock_record();
      szamla.put("T_FT", rt::core::Value::number(1500, 2));
      szamla.put("K_FT", rt::core::Value::number(700, 2));
    }
    szamla.unlock();
    ws.close(ws.current_number());
  }
  open_register();
  keys({K_DOWN, K_F2});  // UJ (code order: FORRAS, UJ)
  type("I");
  keys({K_ENTER});  // FORRAS, the only other company with books
  close_all();
  EXPECT_EQ(run(), 0);

  std::vector<std::string> codes;
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& szamla =
      ws.open(dir() / "UJ" / "szamla.dbf", "DST", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    codes.push_back(rt::core::alltrim(szamla.get("KOD").as_text()));
    EXPECT_EQ(szamla.get("T_FT").as_number(), 0);
    EXPECT_EQ(szamla.get("K_FT").as_number(), 0);
  }
  ws.close(ws.current_number());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "999999"), codes.end()) << "the chart came from FORRAS";
}

TEST_F(RegisterTest, NothingIsTakenOverFromACompanyOfTheOldStructure) {
  add_companies(dir(), {{"REGI", "Régi Kft.", "20200101"}, {"UJ", "Új Kft.", ""}});
  make_books(dir(), "REGI", false);
  fsys::remove(dir() / "REGI" / "naplo.dbf");  // would be copied over the new company's
  open_register();
  keys({K_DOWN, K_F2});
  type("I");
  keys({K_ENTER});  // REGI
  keys({K_ENTER});  // the old-structure message
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Régi strukturájú céget választott, a beállítások nem emelhetők át."));
  EXPECT_TRUE(fsys::exists(dir() / "UJ" / "naplo.dbf"));
  EXPECT_EQ(fsys::file_size(dir() / "UJ" / "szamla.dbf"), fsys::file_size(dir() / "etalon" / "szamla.dbf"));
}

// ---- A form that F10 stores only whole ------------------------------------------------------------

//! Every file under the folder (sub-folders too) with a 64-bit FNV-1a digest of its bytes.
std::map<std::string, std::uint64_t> digests(const fsys::path& folder) {
  std::map<std::string, std::uint64_t> out;
  for (const auto& entry : fsys::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : support::testing::whole_file(entry.path())) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
    out[fsys::relative(entry.path(), folder).string()] = h;
  }
  return out;
}

// F10 on the first field of a new company: each rule not yet passed is told in turn, with the
// cursor on its field, and what is typed there next lands in that field.
TEST_F(RegisterTest, F10StoresOnlyWhenEveryFieldKeepsItsRule) {
  open_register();
  keys({K_INS, K_F10});
  keys({K_ENTER});  // the code is missing
  type("TELJES");
  keys({K_F10});
  keys({K_ENTER});  // the name is missing
  type("Teljes Kft.");
  keys({K_F10});
  keys({K_ENTER});  // the postcode is missing
  type("6720");
  keys({K_F10});
  keys({K_ENTER});  // the tax-id warning: stored
  close_all();
  EXPECT_EQ(run(), 0);
  const std::vector<std::string> told = {"Cég kódja mezőt kötelező kitölteni.", "Név mezőt kötelező kitölteni.",
                                         "Irányítószám mezőt kötelező kitölteni."};
  std::size_t found = 0;
  for (std::size_t n = 0; n < wait_count() && found < told.size(); ++n)
    if (shows(n, told[found])) ++found;
  EXPECT_EQ(found, told.size()) << "each missing field was told, in the form's order";
  const auto rows = rows_of(dir() / "partner.dbf", {"KOD", "NEV", "IRSZ", "VAROS"});
  ASSERT_EQ(rows.size(), 1u) << "nothing was stored before the form was whole";
  EXPECT_EQ(rows[0], (std::map<std::string, std::string>{
                         {"KOD", "TELJES"}, {"NEV", "Teljes Kft."}, {"IRSZ", "6720"}, {"VAROS", "Szeged"}}));
}

// From the real system menu: a new company with an empty or a wrong code is refused, and the
// program folder is byte for byte what it was, books and all.
TEST_F(RegisterTest, ANewCompanyWithAWrongCodeLeavesTheProgramFolderAsItWas) {
  // A first run sets up what every start does (the users' table); from then on nothing changes.
  open_register();
  close_all();
  ASSERT_EQ(run(), 0);
  const auto before = digests(dir());
  open_register();
  struct Case {
    std::string code;  // typed on the code field before F10
    int messages;      // the code field's own refusals shown on its Enter
  };
  for (const Case& c : std::vector<Case>{{"", 0}, {"ETALON", 1}, {"A B", 2}, {"LEKERD01", 1}}) {
    keys({K_INS});
    type(c.code);
    keys({K_F10});
    // F10 ends the field through Enter and Esc; a refusal of the code drops the keys waiting,
    // so the field stays until Esc, which puts back the empty code.
    if (c.messages > 0) {
      for (int i = 0; i < c.messages; ++i) keys({K_ENTER});
      keys({K_ESC});
    }
    keys({K_ENTER});  // "Cég kódja mezőt kötelező kitölteni.": the cursor is on the code again
    keys({K_ESC});    // out of the form unstored
  }
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(rows_of(dir() / "partner.dbf", {"KOD"}).empty());
  EXPECT_EQ(digests(dir()), before);
}

// A blank row an older program stored is shown; F2 makes no books for it and the company choice
// never offers it (nor one with books marked), so nothing opens the program folder as books; the
// form lets its code be corrected.
TEST_F(RegisterTest, ABlankRowIsShownAndCorrectedButNeverOpened) {
  add_companies(dir(), {{"", "Üres kód", ""}, {"   ", "Üres könyvekkel", "20240101"}});
  log_in_without_window();
  // A first run builds the register's index; from then on nothing of the folder may change.
  open_register();
  close_all();
  ASSERT_EQ(run(), 0);
  const auto before = digests(dir());
  type("1");
  keys({K_ENTER});  // the company choice
  keys({K_ENTER});  // nothing to choose
  open_register();
  keys({K_F2});
  keys({K_ENTER});  // refused
  keys({K_DOWN, K_F2});
  keys({K_ENTER});  // refused as well, books marked or not
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Nincs kiválasztható cég felvéve."));
  EXPECT_TRUE(ever_showed("Hibás cégkód, a könyvelési rendszer nem indítható."));
  const std::size_t shown = first_wait_showing("Üres kód");
  ASSERT_LT(shown, wait_count()) << "the register shows the blank row";
  EXPECT_FALSE(ever_showed("No company chosen to re-index"));
  EXPECT_FALSE(fsys::exists(dir() / "hiba.log"));
  EXPECT_EQ(digests(dir()), before);
}

TEST_F(RegisterTest, ABlankRowWithoutBooksTakesACorrectedCode) {
  add_companies(dir(), {{"", "Üres kód", "", ""}});  // no postcode either
  open_register();
  keys({K_ENTER});  // the form of the blank row starts on its code
  type("JAVITOTT");
  keys({K_F10});
  keys({K_ENTER});  // the postcode is missing
  type("1011");
  keys({K_F10});
  keys({K_F2});
  type("N");  // no settings taken over
  close_all();
  EXPECT_EQ(run(), 0);
  const auto row = company(dir(), "JAVITOTT");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at("NEV"), rt::core::utf8_to_cp852("Üres kód"));
  EXPECT_EQ(row.at("VAROS"), "Budapest");
  EXPECT_EQ(row.at("FOKONYV"), rt::core::dtos(rt::core::today()));
  EXPECT_TRUE(fsys::exists(dir() / "JAVITOTT" / "szamla.dbf"));
}

// F3 on the postcode opens the postcode list; the chosen code lands in the field and its town
// comes with it.
TEST_F(RegisterTest, F3OnThePostcodeChoosesFromTheList) {
  open_register();
  keys({K_INS});
  type("LISTAS");
  keys({K_ENTER});
  type("Listás Kft.");
  keys({K_ENTER, K_ENTER});  // the country stays blank
  keys({K_F3});
  type("9021");
  keys({K_DOWN, K_ENTER});  // "9022", the code after "9021"
  keys({K_ENTER});          // the postcode passes; the town is filled
  keys({K_F10});
  keys({K_ENTER});  // the tax-id warning
  close_all();
  EXPECT_EQ(run(), 0);
  const auto row = company(dir(), "LISTAS");
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at("IRSZ"), "9022");
  EXPECT_EQ(row.at("VAROS"), rt::core::utf8_to_cp852("Győr"));
}

// ---- Deleting books -------------------------------------------------------------------------------

// The search stands on the frame under the key column; Tab moves it to the name column.
TEST_F(RegisterTest, TheSearchFollowsTheOrderAndBackspaceShortensIt) {
  add_companies(dir(), {{"ALFA", "Gamma Kft.", "20240101"}, {"BETA", "Béta Zrt.", ""}, {"GAMMA", "Alfa Bt.", ""}});
  open_register();
  type("G");
  keys({K_BS});
  keys({K_TAB});
  type("GX");  // by name "Gamma Kft." (ALFA); "X" finds nothing
  keys({K_BS});
  type("B");  // "Béta Zrt."
  keys({K_DEL});
  type("I");
  close_all();
  EXPECT_EQ(run(), 0);
  // The search field at each wait, {column, text}: the text stands on the double line
  // under the browse, and the other column's field is bare line.
  std::vector<std::pair<int, std::string>> fields;
  for (std::size_t n = 0; n < wait_count(); ++n)
    for (int col : {2, 11})
      for (const char* text : {"||", "G", "B"})
        if (at(n, 25, col, std::string(text) + "═")) fields.emplace_back(col, text);
  const std::vector<std::pair<int, std::string>> want{
      {2, "||"}, {2, "G"}, {2, "||"}, {11, "||"}, {11, "G"}, {11, "G"}, {11, "||"}, {11, "B"},
      {11, "B"}, {11, "B"}};  // the last two: Del's question and the register after the deletion
  EXPECT_EQ(fields, want);
  EXPECT_FALSE(company(dir(), "ALFA").empty());
  EXPECT_FALSE(company(dir(), "GAMMA").empty());
  EXPECT_TRUE(company(dir(), "BETA").empty()) << "the name search stood on BETA";
}

TEST_F(RegisterTest, F4DeletesTheBooksWithRightFourAndKeepsTheRow) {
  add_companies(dir(), {{"TOROL", "Töröl Kft.", "20240101"}});
  make_books(dir(), "TOROL");
  fsys::create_directories(dir() / "rtf" / "TOROL");
  std::ofstream(dir() / "rtf" / "TOROL" / "level.rtf") << "x";
  open_register();
  keys({K_F4});
  type("I");
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(rights_asked, std::vector<int>{4});
  EXPECT_FALSE(fsys::exists(dir() / "TOROL"));
  EXPECT_FALSE(fsys::exists(dir() / "rtf" / "TOROL"));
  const auto row = company(dir(), "TOROL");
  ASSERT_FALSE(row.empty()) << "the register row stays";
  EXPECT_EQ(row.at("FOKONYV"), "");
}

TEST_F(RegisterTest, F4WithoutTheRightIsRefusedAndDeletesNothing) {
  granted = false;
  add_companies(dir(), {{"MARAD", "Marad Kft.", "20240101"}});
  make_books(dir(), "MARAD");
  open_register();
  keys({K_F4});
  keys({K_ENTER});  // the refusal
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(fsys::exists(dir() / "MARAD" / "szamla.dbf"));
  EXPECT_EQ(company(dir(), "MARAD").at("FOKONYV"), "20240101");
}

TEST_F(RegisterTest, DelRemovesOnlyARowWithoutBooks) {
  add_companies(dir(), {{"KONYVES", "Könyves Kft.", "20240101"}, {"URES", "Üres Kft.", ""}});
  open_register();
  keys({K_DEL});
  type("I");
  keys({K_ENTER});  // refused: the books must go first
  keys({K_DOWN, K_DEL});
  type("I");
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("A cégre főkönyvi rendszert lett indítva."));
  EXPECT_FALSE(company(dir(), "KONYVES").empty());
  EXPECT_TRUE(company(dir(), "URES").empty());
}

// A plain file where the company folder should be: the folder is named and no books are marked.
TEST_F(RegisterTest, AFolderThatCannotBeMadeIsNamedAndLeavesNoBooks) {
  add_companies(dir(), {{"GATOLT", "Gátolt Kft.", ""}});
  std::ofstream(dir() / "GATOLT") << "not a folder";
  open_register();
  keys({K_F2});
  keys({K_ENTER});  // the message
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("A könyvtár nem hozható létre:"));
  EXPECT_TRUE(ever_showed((dir() / "GATOLT").string()));
  EXPECT_EQ(company(dir(), "GATOLT").at("FOKONYV"), "");
}

// An old register row may name one of the program's folders: its books are unmarked, the folder stays.
TEST_F(RegisterTest, BooksAreNeverDeletedFromAFolderOfTheProgram) {
  add_companies(dir(), {{"etalon", "Rossz sor", "20240101"}, {"", "Üres kód", "20240101"}});
  std::vector<std::string> codes;
  shell::CEGEK.install([&] {
    rt::dbf::WorkArea& partner = *rt::dbf::workspace().find("PARTNER");
    for (partner.go_top(); !partner.eof(); partner.skip()) {
      codes.push_back(partner.get("KOD").as_text());
      RENDSZERTOROL();
    }
  });
  type("2");
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  shell::CEGEK.uninstall();
  EXPECT_EQ(codes.size(), 2u);
  EXPECT_TRUE(fsys::exists(dir() / "etalon" / "szamla.dbf"));
  for (const auto& row : rows_of(dir() / "partner.dbf", {"KOD", "FOKONYV"})) EXPECT_EQ(row.at("FOKONYV"), "");
}

// ---- The company-code check -----------------------------------------------------------------------

TEST_F(ShellTest, TheCompanyCodeCheckRefusesWithItsReasons) {
  add_companies(dir(), {{"ALFA", "Alfa", ""}, {"A B", "Szóközös", ""}});
  struct Case {
    std::string code;  // UTF-8
    bool ok;
    std::vector<std::string> messages;
  };
  const std::string exists = "Létező kód!";
  const std::string technical = "Nem választható technikai okok miatt partner kódnak.";
  const std::string blank = "Szóközt nem tartalmazhat a kód";
  const std::string special = "A kód speciális karaktereket, ékezetes betűket nem tartalmazhat.";
  const std::vector<Case> cases = {
      {"", false, {}},
      {"ALFA", false, {exists}},
      {"A B", false, {exists}},  // existing: nothing else is told
      {"ETALON", false, {technical}},
      {"KONYV", false, {technical}},
      {"NAV", false, {technical}},
      {"LEKERD", false, {technical}},
      {"LEKERD01", false, {technical}},
      {"LISTAK", false, {technical}},
      {"C D", false, {blank, special}},
      {"ÁRVÍZ", false, {special}},
      {"A.B", false, {special}},
      {"A/B", false, {special}},
      {"AB-C", true, {}},
      {"A_B", true, {}},
      {"BETA2", true, {}},
      {"ALF", true, {}},  // the start of an existing code is another code
  };
  std::vector<bool> answers;
  shell::CEGEK.install([&] {
    for (const Case& c : cases) answers.push_back(PKODELL(rt::core::utf8_to_cp852(c.code)));
  });
  type("2");
  keys({K_ENTER});
  std::size_t messages = 0;
  for (const Case& c : cases) messages += c.messages.size();
  for (std::size_t i = 0; i < messages; ++i) keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  shell::CEGEK.uninstall();
  ASSERT_EQ(answers.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(answers[i], cases[i].ok) << cases[i].code;
  // The messages in order: each wait on a message shows it.
  std::vector<std::string> all;
  for (const Case& c : cases) all.insert(all.end(), c.messages.begin(), c.messages.end());
  std::size_t found = 0;
  for (std::size_t n = 0; n < wait_count() && found < all.size(); ++n)
    if (shows(n, all[found])) ++found;
  EXPECT_EQ(found, all.size()) << "every reason was told, in order";
}

// ---- The postcode check ----------------------------------------------------------------------------

TEST_F(ShellTest, ThePostcodeCheckFillsTheTownOnlyWhenItShould) {
  struct Case {
    std::string old_postcode, town, irsz, country;
    bool ok;
    std::string town_after, irsz_after;
  };
  const std::vector<Case> cases = {
      {"", "", "", "HU", true, "", ""},
      {"", "", "1011", "", true, "Budapest", "1011    "},
      {"1011", "Szeged", "1011", "", true, "Szeged", "1011    "},  // unchanged postcode: town stays
      {"1011", "Szeged", "1021", "", true, "Budapest", "1021    "},
      {"", "", "9999", "", true, "", "9999    "},  // not in the table
      {"", "", "123", "HU", false, "", "123"},
      {"", "", "12345", "", true, "", "12345"},
      // A postcode of several towns: a town that is one of them stays, else the first comes.
      {"", "", "2655", "HU", true, "Kisecset", "2655    "},
      {"", "Szente", "2655", "HU", true, "Szente", "2655    "},
      {"2655", "szente", "2655", "HU", true, "szente", "2655    "},
      {"1011", "Budapest", "2655", "HU", true, "Kisecset", "2655    "},
  };
  std::vector<Case> got;
  shell::CEGEK.install([&] {
    for (Case c : cases) {
      c.ok = IRSZELL(c.old_postcode, c.town, c.irsz, c.country);
      got.push_back(c);
    }
  });
  type("2");
  keys({K_ENTER, K_ENTER});  // one message: the Hungarian postcode of 3
  leave();
  EXPECT_EQ(run(), 0);
  shell::CEGEK.uninstall();
  ASSERT_EQ(got.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(got[i].ok, cases[i].ok) << i;
    EXPECT_EQ(rt::core::rtrim(got[i].town), cases[i].town_after) << i;
    EXPECT_EQ(got[i].irsz, cases[i].irsz_after) << i;
  }
  EXPECT_TRUE(ever_showed("Irányítószám hossza hiba."));
}

// ---- The balance-sheet day ----------------------------------------------------------------------------

class BalanceDayTest : public RegisterTest {
 protected:
  //! Modifies the current row: a new name, then the balance day, then F10.
  void modify(const std::string& name, const std::string& day) {
    keys({K_ENTER});
    type(name + std::string(20 - name.size(), ' '));  // over the whole old name
    for (int i = 0; i < 13; ++i) keys({K_ENTER});
    type(day);
    keys({K_F10});
  }
};

TEST_F(BalanceDayTest, TheFieldTakesMonthsOneToTwelveAndDaysOneToThirtyOne) {
  add_companies(dir(), {{"NAP", "Nap Kft.", ""}});
  open_register();
  modify("Elso", "1331");  // refused: the day stays, the name is stored
  modify("Masodik", "0100");
  modify("Harmadik", "0231");
  close_all();
  EXPECT_EQ(run(), 0);
  const auto row = company(dir(), "NAP");
  EXPECT_EQ(row.at("FORDNAP"), "0231");
  EXPECT_EQ(row.at("NEV"), "Harmadik");
}

TEST_F(BalanceDayTest, AClosedYearKeepsTheDayButTheRestIsStored) {
  add_companies(dir(), {{"ZART", "Zárt Kft.", "20200101"}, {"NYITOTT", "Nyitott Kft.", "20200101"}});
  make_books(dir(), "ZART");
  make_books(dir(), "NYITOTT");
  for (const char* kod : {"ZART", "NYITOTT"}) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& evek =
        ws.open(dir() / kod / "evek.dbf", "EVEK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    evek.append_blank();
    evek.put("EV", rt::core::Value(std::string("2023")));
    evek.put("ZARAS", rt::core::Value(std::string(kod) == "ZART" ? "20240131" : ""));
    evek.unlock();
    ws.close(ws.current_number());
    fsys::remove(dir() / kod / "evek.cdx");
  }
  open_register();
  modify("Uj nyitott", "0630");  // NYITOTT comes first by code
  keys({K_DOWN});
  modify("Uj zart", "0630");
  keys({K_ENTER});  // the closed-year message
  close_all();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Lezárt üzleti év miatt a fordulónap mező tartalma nem módosítható."));
  EXPECT_EQ(company(dir(), "NYITOTT").at("FORDNAP"), "0630");
  EXPECT_EQ(company(dir(), "ZART").at("FORDNAP"), "1231");
  EXPECT_EQ(company(dir(), "ZART").at("NEV"), "Uj zart");
}

}  // namespace
}  // namespace masterdata::testing
