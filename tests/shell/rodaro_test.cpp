// The start-up and the main loop of the program, run headless end to end in a program folder.
#include "shell/rodaro.h"

#include <sys/wait.h>

#include <cstdlib>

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

TEST_F(ShellTest, StartUpPreparesTheFolderAndLeavingNeedsYes) {
  write("dodovir.exe", "x");
  write("kordal.exe", "x");
  write("verzio.ini", "[global]\r\nverzio=2024-1.0\r\n");
  keys({K_ESC});
  type("N");
  leave();
  EXPECT_EQ(run(), 0);

  for (const char* gone : {"dodovir.exe", "kordal.exe", "verzio.ini"}) EXPECT_FALSE(exists(gone)) << gone;
  for (const char* folder : {"rtf", "TEMP", "nav", "afabev"})
    EXPECT_TRUE(std::filesystem::is_directory(dir() / folder)) << folder;

  ASSERT_EQ(wait_count(), 4u);
  EXPECT_TRUE(shows(0, "Vorn programok - Főkönyvi rendszer"));
  EXPECT_TRUE(shows(1, "Kilép a programból?"));
  EXPECT_TRUE(at(2, 8, 8, "╔"));  // "N" went back to the menu
  EXPECT_TRUE(shows(2, "[Főmenü]"));
  EXPECT_TRUE(shows(3, "Kilép a programból?"));
}

TEST_F(ShellTest, BottomLinesShowOwnerAndInstalledVersion) {
  write("ujverzio.ini", "[global]\r\nverzio=2024-1.0\r\ntulajdonos=" + rt::core::utf8_to_cp1250("Próba Kft.") + "\r\n");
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
  framework::set_cipher_key("proba12");
  EXPECT_EQ(framework::INIBOLKIVESZ("verzio", "PARAM.INI", dir()), "2024-1.0");
  EXPECT_EQ(framework::INIBOLKIVESZ("telepites", "PARAM.INI", dir()), "");
  EXPECT_EQ(framework::INIBOLKIVESZ("tul", "PARAM.INI", dir()), rt::core::utf8_to_cp852("Árvíztűrő Bt."));
  EXPECT_EQ(read("PARAM.INI").find("Bt."), std::string::npos) << "the owner is stored enciphered";
}

TEST_F(ShellTest, UnfinishedInstallationDiscardsTheHandOver) {
  write("ujverzio.ini", "[global]\r\nverzio=2025-1.0\r\ntulajdonos=Valaki\r\n");
  write("zeqrun.ini", "[global]\r\nexecutable=rodaro\r\ntelepites=OK\r\n");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(exists("ujverzio.ini"));
  EXPECT_EQ(framework::INIBOLKIVESZ("telepites", "zeqrun.ini", dir()), "");
  EXPECT_EQ(framework::INIBOLKIVESZ("verzio", "PARAM.INI", dir()), "2024-1.0");
  EXPECT_EQ(framework::INIBOLKIVESZ("tul", "PARAM.INI", dir()), "");
}

TEST_F(ShellTest, NoHandOverFileChangesNothing) {
  const std::string before = read("PARAM.INI");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read("PARAM.INI"), before);
}

// ---- Orderly stops --------------------------------------------------------------------------

TEST_F(ShellTest, SmallConsoleIsRefused) {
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
  write("PARAM.INI", "[global]\r\nverzio=2023-1.0\r\ntelepites=\r\n");
  keys({K_ENTER, K_ENTER, K_ENTER});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Az adatbázis és a program nincs összhangban egymással, verzió eltérés!"));
  EXPECT_TRUE(ever_showed("2023-1.0"));
  EXPECT_TRUE(ever_showed("A program bezáródik."));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, ServiceLockStops) {
  write("blokkol", "");
  keys({K_ENTER});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("A rendszer szerviz tevékenység miatt nem használható"));
  EXPECT_TRUE(ever_showed("(vagy törölje ki a BLOKKOL file-t)."));
  EXPECT_FALSE(ever_showed("[Főmenü]"));
}

TEST_F(ShellTest, ServiceLockStopsAtTheNextReturnToTheMenu) {
  CEGEK.install([this] { write("blokkol", ""); });
  type("2");
  keys({K_ENTER, K_ENTER});
  const int code = run();
  CEGEK.uninstall();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ever_showed("A rendszer szerviz tevékenység miatt nem használható"));
}

// Posting keeps its own state; the program puts a fresh one in force for its run only.
TEST_F(ShellTest, TheRunPutsAFreshPostingStateInForce) {
  posting::PostingState& outside = posting::posting_state();
  const posting::PostingState* during = nullptr;
  std::size_t rows_at_start = 99;
  CEGEK.install([&] {
    during = &posting::posting_state();
    rows_at_start = during->KONTIR.size();
    posting::posting_state().KONTIR.emplace_back();
    write("blokkol", "");  // the service lock ends the run at the return to the menu
  });
  type("2");
  keys({K_ENTER, K_ENTER});
  EXPECT_EQ(run(), 0);
  CEGEK.uninstall();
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
  for (const char* name : {"regi.dbf", "regi.fpt", "tmp.dbf"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(ShellTest, OlderRegisterGetsTheNewFields) {
  // The shipped register as it was before the three fields, with the narrower postcode and town.
  std::vector<rt::dbf::Field> fields;
  auto shipped = rt::dbf::Table::open(dir() / "partner.dbf");
  for (const auto& f : shipped->structure().fields()) {
    if (f.name == "PFORG" || f.name == "ADOAZJEL" || f.name == "CS_ADOIG") continue;
    fields.push_back(f);
    if (f.name == "IRSZ") fields.back().width = 4;
    if (f.name == "VAROS") fields.back().width = 20;
  }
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
  EXPECT_EQ(area.get("IRSZ").as_text(), "1111    ");
  EXPECT_EQ(area.get("PFORG").as_text(), "N");
  EXPECT_EQ(area.get("SZOV").as_text(), "megjegyzés");
  ws.close(ws.current_number());
  for (const char* name : {"regi.dbf", "regi.fpt"}) EXPECT_FALSE(exists(name)) << name;
  EXPECT_TRUE(exists("tmp.dbf")) << "the structure table stays";
}

//! Appends register rows {KOD, FOKONYV} to partner.dbf of the folder.
void add_companies(const std::filesystem::path& folder, const std::vector<std::pair<std::string, std::string>>& rows) {
  auto& ws = rt::dbf::workspace();
  const int previous = ws.current_number();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(folder / "partner.dbf", "ADDROWS", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (const auto& [kod, fokonyv] : rows) {
    area.append_blank();
    area.put("KOD", rt::core::Value(kod));
    area.put("NEV", rt::core::Value(kod + " Kft."));
    area.put("FOKONYV", rt::core::Value(fokonyv));
    area.unlock();
  }
  ws.close(ws.current_number());
  ws.select(previous);
  std::filesystem::remove(folder / "partner.cdx");
}

TEST_F(ShellTest, ReindexRequestGoesToLedgerCompaniesWithFolders) {
  add_companies(dir(), {{"ELSO", "20240101"}, {"MASIK", ""}, {"HARMADIK", "20240101"}});
  std::filesystem::create_directory(dir() / "ELSO");
  std::filesystem::create_directory(dir() / "MASIK");
  write("indexel", "");
  std::filesystem::remove(dir() / "etalon" / "kodtabla.cdx");
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir() / "ELSO" / "indexel"));
  EXPECT_FALSE(std::filesystem::exists(dir() / "MASIK" / "indexel")) << "not kept in the ledger";
  EXPECT_FALSE(std::filesystem::exists(dir() / "HARMADIK")) << "no folder is made";
  EXPECT_FALSE(exists("indexel"));
  EXPECT_TRUE(std::filesystem::exists(dir() / "etalon" / "kodtabla.cdx")) << "the shared tables were re-indexed";
}

TEST_F(ShellTest, CompanyLockTellsWhenAnotherWorkstationHoldsTheCompany) {
  add_companies(dir(), {{"ELSO", "20240101"}});
  std::vector<bool> busy;
  CEGEK.install([&] {
    busy.push_back(LEFOGLAL());
    auto other = rt::dbf::Table::open(dir() / "partner.dbf");  // another workstation's open
    ASSERT_TRUE(other->lock_record(1));
    busy.push_back(LEFOGLAL());
    busy.push_back(LEFOGLAL(true));
    busy.push_back(program_state().FOGLALAS);
  });
  type("2");
  keys({K_ENTER, K_ENTER, K_ENTER});  // the two messages
  leave();
  const int code = run();
  CEGEK.uninstall();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(busy, (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(ever_showed("A cégnél jelenleg olyan tevéekenységet végeznek"));
  EXPECT_TRUE(ever_showed("A céggel még foglalkoznak, a tevékenység nem hívhatóó."));
}

// ---- The real program -------------------------------------------------------------------------

//! The real program, copied into the folder so that its error log stays there.
std::string program_in(const std::filesystem::path& folder) {
  std::filesystem::copy_file(std::filesystem::path(VORN_BIN_DIR) / "rodaro", folder / "rodaro",
                             std::filesystem::copy_options::overwrite_existing);
  return (folder / "rodaro").string();
}

//! Runs the real program in the folder under a pseudo-terminal (script), typing each input a
//! second apart once it has started; its exit code (-1 when it had to be stopped).
int run_program(const std::filesystem::path& folder, const std::vector<std::string>& inputs, int rows = 45,
                int cols = 100) {
  std::string typing = "sleep 1";
  for (const auto& input : inputs) typing += "; printf '" + input + "'; sleep 1";
  const std::string command = "cd '" + folder.string() + "' && (" + typing + "; sleep 2) | TERM=xterm timeout 30 script -qec 'stty rows " +
                              std::to_string(rows) + " cols " + std::to_string(cols) + "; " + program_in(folder) +
                              "' /dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 124) return -1;
  return WEXITSTATUS(status);
}

TEST_F(ShellTest, ProgramEndsWithZeroWhenTheSettingsFileIsMissing) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
  std::filesystem::remove(dir() / "PARAM.INI");
  EXPECT_EQ(run_program(dir(), {"x"}), 0);
}

TEST_F(ShellTest, ProgramEndsWithZeroAfterLeaving) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
  EXPECT_EQ(run_program(dir(), {"\\033", "I"}), 0);
}

TEST_F(ShellTest, ProgramEndsWithZeroOnASmallTerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script (util-linux) is not installed";
  EXPECT_EQ(run_program(dir(), {"x"}, 24, 80), 0);
  EXPECT_FALSE(exists("hiba.log"));
}

// Without a terminal the program cannot show anything: an unrecovered error.
TEST_F(ShellTest, ProgramWithoutTerminalEndsWithOne) {
  const std::string command = "cd '" + dir().string() + "' && '" + program_in(dir()) + "' </dev/null >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(exists("hiba.log")) << "logged beside the program";
}

}  // namespace
}  // namespace shell::testing
