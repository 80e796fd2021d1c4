// The start-up and the main loop of the program, run headless end to end in a program folder.
#include "shell/rodaro.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>

#include "etalon.h"
#include "framework/inifile.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/structure.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "shell/index.h"
#include "shell_fixture.h"

namespace shell::testing {
namespace {

using namespace rt::term;

// Start-up deletes the listed leftovers and makes the working folders, so the checks after the run
// compare the folder's state with what was written here. The keys walk through the leaving
// question twice, once refused with "N" and once accepted through leave().
TEST_F(ShellTest, StartUpPreparesTheFolderAndLeavingNeedsYes) {
  write("dodovir", "x");
  write("KORDAL", "x");
  write("verzio.ini", "[global]\r\nverzio=2024-1.0\r\n");
  write("dodovir.exe", "x");  // another platform's name is no leftover of this one
  keys({K_ESC});
  type("N");
  leave();
  EXPECT_EQ(run(), 0);

  for (const char* gone : {"dodovir", "KORDAL", "verzio.ini"}) EXPECT_FALSE(exists(gone)) << gone;
  EXPECT_TRUE(exists("dodovir.exe"));
  for (const char* folder : {"rtf", "TEMP", "nav", "afabev"})
    EXPECT_TRUE(std::filesystem::is_directory(dir() / folder)) << folder;

  // The waits are numbered from 0 and match the input: 0 is the menu taking Esc, 1 the question
  // taking "N", 2 the menu again, and 3 the question that leave() answers. The count is asserted
  // first because the checks below index up to 3.
  ASSERT_EQ(wait_count(), 4u);
  EXPECT_TRUE(shows(0, "Vorn programok - Főkönyvi rendszer"));
  EXPECT_TRUE(shows(1, "Kilép a programból?"));
  EXPECT_TRUE(at(2, 8, 8, "╔"));  // "N" went back to the menu
  EXPECT_TRUE(shows(2, "[Főmenü]"));
  EXPECT_TRUE(shows(3, "Kilép a programból?"));
}

TEST_F(ShellTest, BottomLinesShowOwnerAndInstalledVersion) {
  // The hand-over file holds the owner in code page 1250, while the program's own texts are in
  // 852. An accented name such as "Próba" therefore shows whether the conversion took place; plain
  // ASCII would look the same in both.
  write("ujverzio.ini", "[global]\r\nverzio=2024-1.0\r\ntulajdonos=" + rt::core::utf8_to_cp1250("Próba Kft.") + "\r\n");
  // The older version here would stop the start-up, as VersionMismatchStops shows. With
  // telepites=OK and a hand-over file present, 2024-1.0 replaces it first, and that is the version
  // expected on the bottom line.
  write("PARAM.INI", "[global]\r\nverzio=2023-1.0\r\ntelepites=OK\r\n");
  leave();
  EXPECT_EQ(run(), 0);
  ASSERT_GE(wait_count(), 1u);
  EXPECT_TRUE(at(0, 41, 2, "Tulajdonos:"));
  EXPECT_TRUE(at(0, 41, 14, "Próba Kft."));
  EXPECT_TRUE(at(0, 41, 79, "Verzió:"));
  EXPECT_TRUE(at(0, 41, 87, "2024-1.0"));
}

// ---- The installer's hand-over ---------------------------------------------------------------

TEST_F(ShellTest, FinishedInstallationTakesOwnerAndVersionOver) {
  write("ujverzio.ini", "[global]\r\nverzio=2024-1.0\r\ntulajdonos=" + rt::core::utf8_to_cp1250("Árvíztűrő Bt.") + "\r\n");
  write("PARAM.INI", "[global]\r\nverzio=2023-1.0\r\ntelepites=OK\r\n");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(exists("ujverzio.ini"));
  // The owner is stored enciphered, so a key must be in force before the read of "tul" can give
  // clear text back.
  framework::set_cipher_key("proba12");
  EXPECT_EQ(framework::INIBOLKIVESZ("verzio", "PARAM.INI", dir()), "2024-1.0");
  EXPECT_EQ(framework::INIBOLKIVESZ("telepites", "PARAM.INI", dir()), "");
  EXPECT_EQ(framework::INIBOLKIVESZ("tul", "PARAM.INI", dir()), rt::core::utf8_to_cp852("Árvíztűrő Bt."));
  // The search is for "Bt." because those characters have the same bytes in code pages 1250 and
  // 852. A name left in clear would be found whichever of the two it was written in.
  EXPECT_EQ(read("PARAM.INI").find("Bt."), std::string::npos) << "the owner is stored enciphered";
}

TEST_F(ShellTest, UnfinishedInstallationDiscardsTheHandOver) {
  write("ujverzio.ini", "[global]\r\nverzio=2025-1.0\r\ntulajdonos=Valaki\r\n");
  // Here the OK mark stands in zeqrun.ini and not in PARAM.INI, which is what makes the
  // installation count as unfinished. The hand-over file is still deleted and the mark emptied,
  // but version 2025-1.0 and the owner do not reach PARAM.INI.
  write("zeqrun.ini", "[global]\r\nexecutable=rodaro\r\ntelepites=OK\r\n");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(exists("ujverzio.ini"));
  EXPECT_EQ(framework::INIBOLKIVESZ("telepites", "zeqrun.ini", dir()), "");
  EXPECT_EQ(framework::INIBOLKIVESZ("verzio", "PARAM.INI", dir()), "2024-1.0");
  EXPECT_EQ(framework::INIBOLKIVESZ("tul", "PARAM.INI", dir()), "");
}

TEST_F(ShellTest, NoHandOverFileChangesNothing) {
  // The whole file is compared byte for byte, so even a rewrite with the same values but other
  // spacing or line ends would fail.
  const std::string before = read("PARAM.INI");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read("PARAM.INI"), before);
}

// ---- Orderly stops --------------------------------------------------------------------------

TEST_F(ShellTest, SmallConsoleIsRefused) {
  // The size is given as rows, then columns: 30 by 80 is below the 45 by 100 the screen needs. The
  // refusal is the single wait of the run, so one Enter ends it and leave() is not needed.
  screen({30, 80});
  keys({K_ENTER});
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(wait_count(), 1u);
  EXPECT_TRUE(at(0, 2, 2, "Console ablakméret beállítás probléma."));
  EXPECT_TRUE(at(0, 3, 2, "Vagy futtassa a parancsikon készítő ZEQRUN.EXE-t."));
  EXPECT_TRUE(at(0, 4, 2, "vagy hozzon létre parancsikont, ahol az ablak és"));
  EXPECT_TRUE(at(0, 5, 2, "képernyőpuffer méretet állítsa 100/45-re."));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, VersionMismatchStops) {
  // telepites is empty and there is no hand-over file, so nothing brings 2023-1.0 up to date
  // before the versions are compared.
  write("PARAM.INI", "[global]\r\nverzio=2023-1.0\r\ntelepites=\r\n");
  keys({K_ENTER, K_ENTER, K_ENTER});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Az adatbázis és a program nincs összhangban egymással, verzió eltérés!"));
  EXPECT_TRUE(ever_showed("2023-1.0"));
  EXPECT_TRUE(ever_showed("A program bezáródik."));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, ServiceLockStops) {
  // The file is empty: its presence alone is the lock.
  write("blokkol", "");
  keys({K_ENTER});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("A rendszer szerviz tevékenység miatt nem használható"));
  EXPECT_TRUE(ever_showed("(vagy törölje ki a BLOKKOL file-t)."));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, ServiceLockStopsAtTheNextReturnToTheMenu) {
  // The lock file is made from inside a menu row, after the start-up has already passed its own
  // check, so the stop can come only from the check made on the way back to the menu. The first
  // Enter runs row 2 and the second answers the message, which is why leave() is not called.
  CEGEK.install([this] { write("blokkol", ""); });
  type("2");
  keys({K_ENTER, K_ENTER});
  const int code = run();
  // The hook captures this test's `this`, so it has to be taken out before the test object goes
  // away, or a later run of row 2 would call into a dead fixture.
  CEGEK.uninstall();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ever_showed("A rendszer szerviz tevékenység miatt nem használható"));
}

// Posting keeps its own state; the program puts a fresh one in force for its run only.
TEST_F(ShellTest, TheRunPutsAFreshPostingStateInForce) {
  posting::PostingState& outside = posting::posting_state();
  const posting::PostingState* during = nullptr;
  // 99 is a value the hook cannot leave behind in a passing run. If row 2 did not reach the hook,
  // the comparison with 0 below would fail instead of passing by chance.
  std::size_t rows_at_start = 99;
  CEGEK.install([&] {
    during = &posting::posting_state();
    rows_at_start = during->KONTIR.size();
    // A row is added during the run so that the last check means something: if the run shared the
    // outer state, outside.KONTIR would hold one row afterwards.
    posting::posting_state().KONTIR.emplace_back();
    write("blokkol", "");  // the service lock ends the run at the return to the menu
  });
  type("2");
  keys({K_ENTER, K_ENTER});
  EXPECT_EQ(run(), 0);
  CEGEK.uninstall();
  // `during` is compared only as an address. The state it pointed to belonged to the run, so it
  // must not be read through once run() has returned.
  EXPECT_NE(during, nullptr);
  EXPECT_NE(during, &outside);
  EXPECT_EQ(rows_at_start, 0u);
  EXPECT_EQ(&posting::posting_state(), &outside);
  EXPECT_TRUE(outside.KONTIR.empty());
}

TEST_F(ShellTest, MissingSettingsFileStops) {
  std::filesystem::remove(dir() / "PARAM.INI");
  keys({K_ENTER});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Hiányzó file a rendszerben, kérem telepítse újra a rendszert."));
  EXPECT_TRUE(ever_showed("/PARAM.INI"));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

// ---- The company register and the re-index request -----------------------------------------

TEST_F(ShellTest, CurrentRegisterIsLeftAlone) {
  const std::string before = read("partner.dbf");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read("partner.dbf"), before);
  // These are the working files of a rebuild. As tmp.dbf stays behind after one (see the next
  // test), its absence shows that no rebuild was started, not merely that one left the same bytes.
  for (const char* name : {"regi.dbf", "regi.fpt", "tmp.dbf"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ShellTest, OlderRegisterGetsTheNewFields) {
  // The shipped register as it was before the three fields, with the narrower postcode and town.
  std::vector<rt::dbf::Field> fields;
  auto shipped = rt::dbf::Table::open(dir() / "partner.dbf");
  for (const auto& f : shipped->structure().fields()) {
    if (f.name == "PFORG" || f.name == "ADOAZJEL" || f.name == "CS_ADOIG") continue;
    fields.push_back(f);
    // The old widths are 4 and 20 where the current layout has 8 and 30, so the upgrade has to
    // widen existing fields as well as add the three missing ones.
    if (f.name == "IRSZ") fields.back().width = 4;
    if (f.name == "VAROS") fields.back().width = 20;
  }
  // The table is closed before its files are deleted and a new one is created under the same name.
  // The index and memo files go with it, so nothing of the shipped layout is mixed with the old
  // one.
  shipped.reset();
  for (const char* ext : {"dbf", "cdx", "fpt"}) std::filesystem::remove(dir() / (std::string("partner.") + ext));
  rt::dbf::Table::create(dir() / "partner.dbf", rt::dbf::Structure(fields));
  {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "OLDREG", {}, rt::dbf::IndexOptions{false});
    area.append_blank();
    area.put("KOD", rt::core::Value(std::string("REGI")));
    area.put("IRSZ", rt::core::Value(std::string("1111")));
    // SZOV is filled to show that the upgrade carries long text across, accents included, as well
    // as the fixed-width fields.
    area.put("SZOV", rt::core::Value(std::string("megjegyzés")));
    area.unlock();
    ws.close(ws.current_number());
  }
  leave();
  EXPECT_EQ(run(), 0);

  auto table = rt::dbf::Table::open(dir() / "partner.dbf");
  const auto& st = table->structure();
  for (const char* name : {"PFORG", "ADOAZJEL", "CS_ADOIG"}) EXPECT_TRUE(st.has(name)) << name;
  EXPECT_EQ(st.field(static_cast<std::size_t>(st.position("IRSZ"))).width, 8u);
  EXPECT_EQ(st.field(static_cast<std::size_t>(st.position("VAROS"))).width, 30u);
  ASSERT_EQ(table->record_count(), 1u);
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "NEWREG", {}, rt::dbf::IndexOptions{false});
  area.go_top();
  EXPECT_EQ(area.get("KOD").as_text(), "REGI    ");
  // The four characters "1111" come back padded to the new width of 8. PFORG, which the old record
  // did not have, comes back as "N" and not blank.
  EXPECT_EQ(area.get("IRSZ").as_text(), "1111    ");
  EXPECT_EQ(area.get("PFORG").as_text(), "N");
  EXPECT_EQ(area.get("SZOV").as_text(), "megjegyzés");
  ws.close(ws.current_number());
  for (const char* name : {"regi.dbf", "regi.fpt"}) EXPECT_FALSE(exists(name)) << name;
  EXPECT_TRUE(exists("tmp.dbf")) << "the structure table stays";
}

TEST_F(ShellTest, ReindexRequestGoesToLedgerCompaniesWithFolders) {
  // The three companies cover the three cases: ELSO has a date and a folder and gets the request;
  // MASIK has a folder but no date and is passed over; HARMADIK has a date but no folder, and none
  // may be created for it.
  add_companies(dir(), {{"ELSO", "ELSO Kft.", "20240101"}, {"MASIK", "MASIK Kft.", ""}, {"HARMADIK", "HARMADIK Kft.", "20240101"}});
  std::filesystem::create_directory(dir() / "ELSO");
  std::filesystem::create_directory(dir() / "MASIK");
  write("indexel", "");
  // The shared index is removed so that its presence after the run proves it was built again; left
  // in place, it would prove nothing.
  std::filesystem::remove(dir() / "etalon" / "kodtabla.cdx");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir() / "ELSO" / "indexel"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "MASIK" / "indexel")) << "not kept in the ledger";
  EXPECT_FALSE(std::filesystem::exists(dir() / "HARMADIK")) << "no folder is made";
  EXPECT_FALSE(exists("indexel"));
  EXPECT_TRUE(std::filesystem::exists(dir() / "etalon" / "kodtabla.cdx")) << "the shared tables were re-indexed";
}

// The console settings are optional: the code that reads them handles a missing table itself,
// and the error handler of the run leaves that failure to it.
TEST_F(ShellTest, AMissingConsoleTableIsNoError) {
  std::filesystem::remove(dir() / "console.dbf");
  std::filesystem::remove(dir() / "console.cdx");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("[Főmenü]"));
  EXPECT_FALSE(exists("hiba.log"));
}

TEST_F(ShellTest, CompanyLockTellsWhenAnotherWorkstationHoldsTheCompany) {
  add_companies(dir(), {{"ELSO", "ELSO Kft.", "20240101"}});
  std::vector<bool> busy;
  // The hook records four answers in order: false while the record is free, true twice while
  // `other` holds record 1 (once for each form of the call), and the FOGLALAS flag, still false
  // after the refused attempts. The lock is taken through a second open of the table, and `other`
  // lives only until the hook returns.
  CEGEK.install([&] {
    busy.push_back(LEFOGLAL());
    auto other = rt::dbf::Table::open(dir() / "partner.dbf");  // another workstation's open
    // A failing ASSERT leaves only this hook, not the test. The comparison of `busy` would then
    // fail as well, since one answer would stand where four are expected.
    ASSERT_TRUE(other->lock_record(1));
    busy.push_back(LEFOGLAL());
    busy.push_back(LEFOGLAL(true));
    busy.push_back(program_state().FOGLALAS);
  });
  type("2");
  // The first Enter runs row 2, and the other two answer the messages of the two refused calls.
  keys({K_ENTER, K_ENTER, K_ENTER});  // the two messages
  leave();
  const int code = run();
  CEGEK.uninstall();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(busy, (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(ever_showed("A cégnél jelenleg olyan tevéekenységet végeznek"));
  EXPECT_TRUE(ever_showed("A céggel még foglalkoznak, a tevékenység nem hívhatóó."));
}

// ---- Errors inside the running program ---------------------------------------------------------

//! A headless backend that runs `on_wait` at every look at the input that does not wait: the
//! waiting loops look there between their tries.
class PollingBackend : public WaitRecordingBackend {
 public:
  using WaitRecordingBackend::WaitRecordingBackend;
  std::function<void()> on_poll;
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    // A zero timeout marks a look that does not wait; reads with a longer timeout go straight to
    // the base class. The test for an empty on_poll is needed because calling an empty
    // std::function throws.
    if (timeout.count() == 0 && on_poll) on_poll();
    return WaitRecordingBackend::read_event(timeout);
  }
};

TEST_F(ShellTest, ASharingViolationWaitsWithTheNoteAndGoesOnWhenItClears) {
  // Another workstation holds the company register exclusively; it lets go once this one waits.
  auto other = rt::dbf::Table::open(dir() / "partner.dbf", {rt::dbf::OpenMode::exclusive});
  PollingBackend& backend = adopt(new PollingBackend({45, 100}));
  int waits_seen = 0;
  // The first poll that finds the note on the screen closes the exclusive handle, so a later try
  // of the program can succeed. Resetting the empty pointer again does no harm, and as the note
  // may be seen by more than one poll, the count is checked only for at least 1.
  backend.on_poll = [&] {
    for (int row = 0; row < 45; ++row)
      if (backend.line(row).find("nyitásra várakozik") != std::string::npos) {
        ++waits_seen;
        other.reset();
      }
  };
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_GE(waits_seen, 1);
  // The note names the table as the program opens it: its folder and its name.
  EXPECT_TRUE(ever_showed("A program file nyitásra várakozik. " + (dir() / "partner").string()));
  EXPECT_TRUE(ever_showed("[Főmenü]"));  // the keys typed during the wait were kept for it
  EXPECT_FALSE(exists("hiba.log")) << "a wait between workstations is no error";
}

TEST_F(ShellTest, ADamagedTableEndsTheRunWithOneAndIsLoggedWithTheScreen) {
  write("hiba.log", "-- an earlier entry --\n");
  std::string table = read("partner.dbf");
  table[0] = '\x42';  // no version of a table
  write("partner.dbf", table);
  EXPECT_EQ(run(), 1);
  const std::string log = read("hiba.log");
  // The entry opens with a rule of dashes and a line break, and the heading must follow directly.
  // With a rule of 10 dashes the first other character, the line break, is at 10 and the heading
  // at 11. An older entry in front would shift the two apart.
  EXPECT_EQ(log.find("Vorn Error Log"), log.find_first_not_of('-') + 1) << "the new entry stands first";
  EXPECT_NE(log.find("Subsystem Call ....: DBF"), std::string::npos);
  EXPECT_NE(log.find("unknown version byte"), std::string::npos);
  EXPECT_NE(log.find("Video Screen Dump"), std::string::npos) << "logged while the screen was there";
  EXPECT_EQ(log.find("Video Screen Dump not available"), std::string::npos);
  // 23 is the length of the earlier entry with its line break, so the check reads the very end of
  // the log: old entries are kept behind the new one.
  EXPECT_EQ(log.substr(log.size() - 23), "-- an earlier entry --\n");
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, OpeningACompanyBringsAnOldTableUpToDateAndReindexesBeforeTheCompanyMenu) {
  log_in_without_window();
  add_company("REGI", "Régi Kft.");
  {
    std::filesystem::remove(dir() / "REGI" / "evek.dbf");
    // The table gets the old three-field layout, without ZARMOD, to give the check made at opening
    // something to bring up to date.
    rt::dbf::Table::create(dir() / "REGI" / "evek.dbf",
                           rt::dbf::Structure({rt::dbf::parse_field_spec("EV:C:4:0"), rt::dbf::parse_field_spec("NYITAS:C:8:0"),
                                               rt::dbf::parse_field_spec("ZARAS:C:8:0")}));
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& evek = ws.open(dir() / "REGI" / "evek.dbf", "OLD", {}, rt::dbf::IndexOptions{false});
    evek.append_record({{0, rt::core::Value("2023")}, {1, rt::core::Value("20230101")}});
    evek.unlock();
    ws.close(evek.number());
  }
  type("1");
  keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("[Régi Kft."));
  auto evek = rt::dbf::Table::open(dir() / "REGI" / "evek.dbf", {rt::dbf::OpenMode::shared, true});
  EXPECT_TRUE(evek->structure().has("ZARMOD"));
  ASSERT_EQ(evek->record_count(), 1u);
  std::string record;
  evek->read_record(1, record);
  // Byte 0 of a dBASE record is its deletion mark, so the fields start at 1: EV takes 4 characters
  // and NYITAS 8, together "202320230101". The values survive the rebuild in place.
  EXPECT_EQ(record.substr(1, 12), "202320230101");
  // The re-index made the indexes of the company's tables.
  EXPECT_TRUE(std::filesystem::exists(dir() / "REGI" / "evek.cdx"));
  // The test altered only evek, so an index for tetel shows that the re-index went beyond the
  // table that was rebuilt.
  EXPECT_TRUE(std::filesystem::exists(dir() / "REGI" / "tetel.cdx"));
}

TEST_F(ShellTest, TheDemoCompanyOpensWithoutARebuildAReindexOrAReminder) {
  log_in_without_window();
  const std::time_t now = std::time(nullptr);
  // The demo company is laid out for the current year, taken from the clock, so the test does not
  // depend on when it is run.
  const std::string year = std::to_string(1900 + std::localtime(&now)->tm_year);
  ASSERT_EQ(etalon::add_company(std::filesystem::path(VORN_SOURCE_DIR) / "demo-company",
                                std::filesystem::path(VORN_SOURCE_DIR) / "etalon", dir(), year),
            etalon::CompanyOutcome::added);
  ASSERT_EQ(account_kind_reminders("DEMO"), 0) << "the demo chart has an account of every kind";
  // The snapshot maps file names to contents. Comparing two of them catches a file that was added
  // or removed as well as one that was changed.
  auto files = [this] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir() / "DEMO"))
      if (e.is_regular_file()) all[e.path().filename().string()] = read("DEMO/" + e.path().filename().string());
    return all;
  };
  const auto before = files();
  open_company("DEMO");
  keys({rt::term::K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("[Minta Kereskedelmi"));
  EXPECT_FALSE(ever_showed("Ha a számlakeret tartalmaz"));
  EXPECT_EQ(files(), before) << "an up-to-date company is only read";
}

TEST_F(ShellTest, ADamagedCompanyTableStopsTheOpeningBeforeTheCheckWritesAnything) {
  log_in_without_window();
  add_company("ROSSZ", "Rossz Kft.");
  // An old layout the check would rebuild, and a table whose header is no table's.
  std::filesystem::remove(dir() / "ROSSZ" / "k_szla.dbf");
  write("ROSSZ/naplo.dbf", std::string(40, '\x42'));
  auto files = [this] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir() / "ROSSZ"))
      all[e.path().filename().string()] = read("ROSSZ/" + e.path().filename().string());
    return all;
  };
  // Taken after the damage and before the run. As k_szla.dbf is missing from it, a check that made
  // that table before meeting the damaged naplo.dbf would fail the comparison. The log lies in the
  // program folder, outside the snapshot.
  const auto before = files();
  type("1");
  keys({rt::term::K_ENTER, rt::term::K_ENTER});
  EXPECT_EQ(run(), 1);
  EXPECT_NE(read("hiba.log").find("naplo.dbf"), std::string::npos);
  EXPECT_EQ(files(), before);
}

// ---- The cipher key of the installation ------------------------------------------------------------

TEST_F(ShellTest, AMissingOrEmptyKeyRefusesToStartAndChangesNothing) {
  for (const bool empty : {false, true}) {
    if (empty)
      write("rodaro.key", "\n");
    else
      std::filesystem::remove(dir() / "rodaro.key");
    // A leftover that a normal start-up deletes. That it is still there afterwards, with no
    // working folders made, shows that the key is looked at before the folder is touched.
    write("dodovir", "x");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(), 1) << empty;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Hiányos telepítés"), std::string::npos) << said;
    EXPECT_NE(said.find((dir() / "rodaro.key").string()), std::string::npos) << said;
    EXPECT_TRUE(exists("dodovir")) << "nothing was changed";
    for (const char* folder : {"rtf", "TEMP", "nav", "afabev"}) EXPECT_FALSE(exists(folder)) << folder;
    EXPECT_FALSE(exists("hiba.log"));
    EXPECT_EQ(wait_count(), 0u);
  }
}

// ---- The real program ---------------------------------------------------------------------------

//! The real program, copied into the folder as an installation has it.
std::filesystem::path program_in(const std::filesystem::path& folder) {
  // Overwriting lets a test call this more than once for the same folder, as the loop over
  // terminal types does; without it the second copy would fail because the file exists.
  std::filesystem::copy_file(std::filesystem::path(VORN_BIN_DIR) / "rodaro", folder / "rodaro",
                             std::filesystem::copy_options::overwrite_existing);
  return folder / "rodaro";
}

// This is a macro because GTEST_SKIP returns from the function it stands in. Inside a helper
// function it would leave the helper and the test would go on.
#define NEEDS_TMUX() \
  if (!ProgramRun::available()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps.sh installs it)"

TEST_F(ShellTest, ProgramEndsWithZeroWhenTheSettingsFileIsMissing) {
  NEEDS_TMUX();
  std::filesystem::remove(dir() / "PARAM.INI");
  ProgramRun program(dir(), program_in(dir()));
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for("Hiányzó file a rendszerben, kérem telepítse újra a rendszert.")) << program.screen();
  EXPECT_TRUE(program.wait_for("/PARAM.INI"));
  EXPECT_EQ(program.screen().find("[Főmenü]"), std::string::npos);
  // The key is sent after the message has been seen, so it cannot arrive before the program is
  // ready to take it as the answer.
  program.key("Enter");
  EXPECT_EQ(program.exit_code(), 0);
  EXPECT_FALSE(exists("hiba.log"));
  EXPECT_EQ(program.error_output(), "");
}

TEST_F(ShellTest, ProgramEndsWithZeroAfterLeaving) {
  NEEDS_TMUX();
  ProgramRun program(dir(), program_in(dir()));
  ASSERT_TRUE(program.wait_for("[Főmenü]")) << program.screen();
  program.key("Escape");
  ASSERT_TRUE(program.wait_for("Kilép a programból?")) << program.screen();
  program.type("I");
  EXPECT_EQ(program.exit_code(), 0);
  EXPECT_FALSE(exists("hiba.log")) << "an orderly end";
  EXPECT_EQ(program.error_output(), "");
}

TEST_F(ShellTest, ProgramEndsWithZeroOnASmallTerminal) {
  NEEDS_TMUX();
  ProgramRun program(dir(), program_in(dir()), 24, 80);
  ASSERT_TRUE(program.wait_for("Console ablakméret beállítás probléma.")) << program.screen();
  program.type("x");
  EXPECT_EQ(program.exit_code(), 0);
  EXPECT_FALSE(exists("hiba.log"));
}

// A terminal the screen cannot be drawn on is refused with a line that says why.
TEST_F(ShellTest, ProgramRefusesATerminalThatCannotDrawTheScreen) {
  NEEDS_TMUX();
  const struct {
    const char* term;
    const char* said;
  } cases[] = {
      {"dumb", "the terminal \"dumb\" cannot move the cursor"},
      {"no-such-terminal", "the terminal type \"no-such-terminal\" is not known"},
  };
  for (const auto& c : cases) {
    // The log of the previous case is removed, so the entry read at the end of a pass was written
    // by that pass.
    std::filesystem::remove(dir() / "hiba.log");
    ProgramRun program(dir(), program_in(dir()), 45, 100, std::string("TERM=") + c.term);
    EXPECT_EQ(program.exit_code(), 1) << c.term;
    const std::string said = program.error_output();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find(" - see " + (dir() / "hiba.log").string()), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(read("hiba.log").find("Subsystem Call ....: TERM"), std::string::npos);
  }
}

// The program waits for a table another workstation holds; its terminal is closed meanwhile.
TEST_F(ShellTest, ProgramWaitingOnATableEndsWithOneWhenItsTerminalIsClosed) {
  NEEDS_TMUX();
  // `other` stays open to the end of the test, so the table does not come free. The closing of the
  // terminal is then the one thing that can end the wait.
  auto other = rt::dbf::Table::open(dir() / "partner.dbf", {rt::dbf::OpenMode::exclusive});
  ProgramRun program(dir(), program_in(dir()));
  ASSERT_TRUE(program.wait_for("A program file nyitásra várakozik. " + (dir() / "partner").string()))
      << program.screen();
  program.close_terminal();
  EXPECT_EQ(program.exit_code(), 1) << "the wait ended instead of going on for nobody";
  EXPECT_NE(read("hiba.log").find("the terminal was closed while the program waited"), std::string::npos);
  EXPECT_NE(read("hiba.log").find("Operation .........: NET_USE"), std::string::npos);
}

// Without a terminal the program cannot show anything: an unrecovered error.
TEST_F(ShellTest, ProgramWithoutTerminalEndsWithOne) {
  const std::string command = "cd '" + dir().string() + "' && '" + program_in(dir()).string() +
                              "' </dev/null >/dev/null 2>'" + (dir() / "said").string() + "'";
  // std::system gives back a wait status, not the exit code, so it has to be taken apart with
  // WIFEXITED and WEXITSTATUS.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(exists("hiba.log")) << "logged beside the program";
  EXPECT_EQ(read("said"), "rodaro: Error TERM/21  standard input and output must be a terminal - see " +
                              (dir() / "hiba.log").string() + "\n");
}

// ---- The installation ---------------------------------------------------------------------------

//! Lays out a program folder with the programs installed, as ./run.sh does for demo/.
bool make_demo(const std::filesystem::path& folder) {
  // The script's output is thrown away, so the caller learns of a failure from the result alone.
  // The paths are quoted to survive the shell.
  return shell_output("VORN_BUILD=" + quoted(VORN_BUILD_DIR) + " " + quoted(std::string(VORN_SOURCE_DIR) + "/scripts/make-demo.sh") +
                      " " + quoted(folder.string()) + " >/dev/null 2>&1");
}

//! Whether the program file holds `text`: the name of an environment variable a program reads
//! is in its file as the text getenv is given. An unreadable program is a failure, never a
//! silent "does not hold".
bool program_holds(const std::filesystem::path& program, const std::string& text) {
  const std::string bytes = whole_file(program);
  if (bytes.empty()) {
    ADD_FAILURE() << "cannot read " << program;
    return false;
  }
  return bytes.find(text) != std::string::npos;
}

// The crash tests' kill switch ends a process before a chosen write, or copies its folder before
// each write: neither may lie in a program that is installed for users, built in the tests' tree
// or not, only in the tools the crash tests drive.
TEST(InstalledPrograms, CarryNoKillSwitchWhichTheTestToolsDo) {
  const std::filesystem::path bin = VORN_BIN_DIR;
  for (const char* variable : {"VORN_KILL_BEFORE_WRITE", "VORN_SNAPSHOT_BEFORE_WRITES", "VORN_SNAPSHOT_OF"}) {
    for (const char* program : {"rodaro", "zeqrun", "zeqwun-wrp", "dodovir"})
      EXPECT_FALSE(program_holds(bin / program, variable)) << program << " " << variable;
    // This is the counter-check: if a variable were renamed, the searches above would find nothing
    // and pass for the wrong reason, while this one would fail.
    EXPECT_TRUE(program_holds(bin / "posttool", variable)) << variable;
  }
}

TEST_F(ShellTest, InstalledProgramLogsADamagedTableInItsFolderNewestFirst) {
  NEEDS_TMUX();
  const std::filesystem::path demo = dir() / "demo";
  ASSERT_TRUE(make_demo(demo));
  for (const char* program : {"rodaro", "zeqrun", "zeqwun-wrp", "dodovir"})
    EXPECT_TRUE(std::filesystem::exists(demo / program)) << program;
  std::ofstream(demo / "hiba.log", std::ios::binary) << "-- an earlier entry --\n";
  {
    // Opening for both reading and writing keeps the file's contents, so just the first byte is
    // replaced; opening for output alone would empty it. The block closes the stream before the
    // program starts.
    std::fstream table(demo / "partner.dbf", std::ios::in | std::ios::out | std::ios::binary);
    table.put('\x42');  // no version of a table
  }
  ProgramRun program(demo, "./rodaro");
  EXPECT_EQ(program.exit_code(), 1);
  std::ifstream in(demo / "hiba.log", std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(log.find("Vorn Error Log"), log.find_first_not_of('-') + 1) << "the new entry stands first";
  EXPECT_NE(log.find("unknown version byte"), std::string::npos);
  EXPECT_NE(log.find("Application name...: " + (demo / "rodaro").string()), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 23), "-- an earlier entry --\n");
  EXPECT_NE(program.error_output().find(" - see " + (demo / "hiba.log").string()), std::string::npos)
      << program.error_output();
}

TEST_F(ShellTest, InstallingAgainRefreshesTheProgramsAndKeepsTheData) {
  const std::filesystem::path demo = dir() / "demo";
  ASSERT_TRUE(make_demo(demo));
  std::ofstream(demo / "PARAM.INI", std::ios::binary) << "[global]\nverzio=2024-1.0\ntul=AB12\n";
  // Both files are altered between the two installations, so the second one has to tell them
  // apart: the program must be replaced and the settings kept.
  std::ofstream(demo / "rodaro", std::ios::binary) << "an older program";
  const std::string partner = read("demo/partner.dbf");
  ASSERT_TRUE(make_demo(demo));
  EXPECT_EQ(read("demo/PARAM.INI"), "[global]\nverzio=2024-1.0\ntul=AB12\n");
  EXPECT_EQ(read("demo/partner.dbf"), partner);
  const std::string built = whole_file(std::filesystem::path(VORN_BIN_DIR) / "rodaro");
  // An unreadable file reads as empty, so without this check two failed reads would count as
  // equal. The comparison after it uses EXPECT_TRUE, which keeps the bytes of a whole program out
  // of a failure message.
  EXPECT_FALSE(built.empty());
  EXPECT_TRUE(read("demo/rodaro") == built);
  // rfind with position 0 tests for a prefix: it gives 0 exactly when the name begins with
  // ".install".
  for (const auto& entry : std::filesystem::directory_iterator(demo))
    EXPECT_NE(entry.path().filename().string().rfind(".install", 0), 0u) << "no staging folder is left";
}

}  // namespace
}  // namespace shell::testing
