// F2 of the FIFO batch editor: the usage lists of the account, currency and business year of
// the entry in hand, through the entry point the currency lists install; the editor's batches,
// KONTIR and the entry in hand are as before once the lists are left.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "currency/entry_points.h"
#include "framework/entry_points.h"
#include "posting/konyvel_dev.h"
#include "posting_company.h"
#include "runtime/term/keys.h"

namespace currency {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F2;

class FifolekTest : public posting::testing::PostingCompanyTest {
 protected:
  FifolekTest() : previous_program_(framework::program_folder()) {
    // The report layouts, captions and code tables the lists read lie in the program folder.
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    std::filesystem::create_directories(dir() / "prog" / "etalon");
    for (const auto& e : std::filesystem::directory_iterator(etalon))
      std::filesystem::copy_file(e.path(), dir() / "prog" / "etalon" / e.path().filename());
    std::ofstream(dir() / "prog" / "PARAM.INI") << "[global]\r\nverzio=2024-1.0\r\ntelepites=\r\n";
    framework::set_program_folder(dir() / "prog");
    // The year's first day comes from the balance day of the company row the shell keeps open.
    make_table(dir() / "prog", "partner", {"KOD:C:8:0", "FORDNAP:C:4:0"},
               {{rt::core::Value(std::string("CEG")), rt::core::Value(std::string("1231"))}});
    fifolek_partner_ = &framework::NET_USE(dir() / "prog" / "partner", false, "partner");
    fifolek_partner_->go_top();
    install_entry_points();
  }
  ~FifolekTest() override {
    posting::FIFOLEK.uninstall();
    framework::close_area(fifolek_partner_->number());
    framework::set_program_folder(previous_program_);
  }

 private:
  rt::dbf::WorkArea* fifolek_partner_ = nullptr;
  rt::core::fs::Path previous_program_;
};

TEST_F(FifolekTest, F2OfTheBatchEditorListsTheAccountsStoredBatchesAndLeavesTheEntryAsItWas) {
  add("devnyito", {{{"EV", "2025"}, {"SZAMLA", "385"}, {"OSSZEG", "500"}, {"ARF", "400"}}});
  entry("000160", "B01", {{"DNEM", "EUR"}});
  line("tart", "000160", "454", 24000, 60);
  line("kov", "000160", "385", 24000, 60);
  add("arfolyam", {{{"TAZON", "000160"}, {"FORMA", "1"}, {"TIPUS", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                    {"ARF", "400"}, {"OSSZEG", "60"}}});
  state().KONTIR = {services::KontirSor{"454", 24000, 60, 0, 0, "385", 24000, 60, 0, 0}};
  const auto kontir = state().KONTIR;
  rt::dbf::WorkArea& tetel = stand_on("000160");
  const std::uint32_t recno = tetel.recno();
  backend().keys({K_F2});     // the usage lists of 385 in 2025
  backend().keys({K_ENTER});  // "Deviza felhasználás lista"
  backend().keys({K_ESC});    // its viewer
  backend().keys({K_ESC});    // the pick list
  backend().keys({K_ESC});    // the batch editor
  posting::FIFOROGZITES("385", "EUR");
  for (const char* text : {"Deviza felhasználás  tételes lista", "Deviza felhasználás lista", "500.00", "60.00"})
    EXPECT_TRUE(backend().ever_showed(text)) << text;
  EXPECT_EQ(state().KONTIR.size(), kontir.size());
  EXPECT_EQ(state().KONTIR.front().tart_szamla, "454");
  rt::dbf::WorkArea* still = rt::dbf::workspace().find("TETEL");
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(still->recno(), recno);
  int batches = 0;
  for (const auto& r : rows("arfolyam")) batches += r.at("TAZON") == "000160" && r.at("TIPUS") == "1" ? 1 : 0;
  EXPECT_EQ(batches, 1);
}

}  // namespace
}  // namespace currency
