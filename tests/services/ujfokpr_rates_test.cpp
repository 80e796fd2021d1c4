// The rate lookups, the forint value of a currency amount, FIFO batch totals and the
// exchange-difference types over a company's `arfolyam`, `devtabla` and `razon` written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "company_tables.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_megnez.h"

namespace services::testing {
namespace {

//! A row of a daily list, or of a stored entry (`tazon`), whose mode is blank so that it
//! never stands in a daily list.
Row rate(const std::string& forma, const std::string& tipus, const std::string& dnem, const std::string& datum,
         const std::string& arf, const std::string& tazon = "", const std::string& osszeg = "0") {
  return {{"FORMA", forma}, {"TIPUS", tazon.empty() ? tipus : " "}, {"DNEM", dnem}, {"DATUM", datum},
          {"ARF", arf},     {"TAZON", tazon}, {"OSSZEG", osszeg}};
}

class RatesTest : public CompanyTablesTest {
 protected:
  RatesTest() {
    for (const char* t : {"arfolyam", "devtabla", "razon"}) table(t);
    add("devtabla", {{{"KOD", "EUR"}, {"EGYSEG", "1"}}, {{"KOD", "JPY"}, {"EGYSEG", "100"}}, {{"KOD", "CHF"}, {"EGYSEG", "0"}}});
    add("arfolyam", {
                        // Daily booking rates, written out of date order.
                        rate("1", "0", "EUR", "20240201", "400"),
                        rate("1", "0", "EUR", "20240105", "390"),
                        rate("1", "0", "EUR", "20240110", "395"),
                        rate("1", "3", "EUR", "20240101", "385"),
                        // Rates older than 2000 only.
                        rate("1", "0", "GBP", "19980101", "450"),
                        rate("1", "0", "GBP", "19990630", "455"),
                        // Central-bank rates, the nearest one twenty years back for USD.
                        rate("2", "0", "EUR", "20240105", "391"),
                        rate("2", "0", "EUR", "20240201", "401"),
                        rate("2", "0", "USD", "20040101", "210"),
                        rate("2", "0", "GBP", "19990630", "460"),
                        // Rows of stored entries: a single rate, FIFO batches, a central-bank rate.
                        rate("1", "0", "EUR", "20240107", "392.5", "000010"),
                        rate("2", "0", "EUR", "20240107", "393.25", "000010"),
                        rate("1", "0", "EUR", "20240108", "390", "000011", "100"),
                        rate("1", "0", "EUR", "20240108", "395", "000011", "50.5"),
                        rate("2", "0", "EUR", "20240108", "392", "000011"),
                        rate("1", "0", "EUR", "20240108", "380", "000012", "7"),
                        rate("1", "0", "JPY", "20240108", "250", "000013", "1000"),
                    });
  }
  void rate_mode(const std::string& mode) { add("razon", {{{"TAZON", "000000"}, {"ARFALKALM", mode}}}); }
};

TEST_F(RatesTest, BookingRateOfADate) {
  struct Case {
    std::string currency, date;
    int mode;
    RateQuery query;
    double expected;
  };
  const std::vector<Case> cases = {
      {"EUR", "20240101", 0, 0, 390},   // before the first rate: the first rate
      {"EUR", "20240105", 0, 0, 390},   // a rate of its own
      {"EUR", "20240107", 0, 0, 390},   // in a gap: the nearest earlier rate
      {"EUR", "20240110", 0, 0, 395},
      {"EUR", "20240131", 0, 0, 395},
      {"EUR", "20250301", 0, 0, 400},   // after the last rate
      {"EUR", "20240107", 0, 1, 0},     // exactly that day: none
      {"EUR", "20240110", 0, 1, 395},
      {"EUR", "20240615", 3, 0, 385},   // the rate of 1 January
      {"EUR", "20230615", 3, 0, 0},
      {"EUR", "20240107", 1, 0, -1},    // mode 1 never has a rate of a date
      {"EUR", "20240107", 0, RateQuery{}, 0},
      {"EUR", "20240107", 0, 7, 0},
      {"HUF", "20240107", 0, 0, 0},
      {"", "20240107", 0, 0, 0},
      {"USD", "20240107", 0, 0, 0},     // central-bank rates are no booking rates
      {"GBP", "19970101", 0, 0, 450},   // before the first, however old
      {"GBP", "19990630", 0, 0, 455},   // its own day
      {"GBP", "19990701", 0, 0, 0},     // the nearest is older than 2000-01-01
      {"GBP", "20240101", 0, 0, 0},
      // The rate of a stored entry; FIFO batches give -1, whatever the date.
      {"EUR", "", 0, std::string("000010"), 392.5},
      {"EUR", "", 0, std::string("000011"), -1},
      {"EUR", "", 0, std::string("000099"), 0},
      {"HUF", "", 0, std::string("000010"), 0},
  };
  // And through an area a run holds for its lookups: one area for every case, standing in
  // whatever order and on whatever record the case before left it.
  framework::DBOPEN("TEST", "arfolyam", dir(), "HELD_ARFOLYAM");
  rt::dbf::WorkArea& held = framework::current_area();
  for (const Case& c : cases) {
    EXPECT_EQ(MIAZARF(c.currency, c.date, c.mode, c.query), c.expected) << c.currency << " " << c.date << " " << c.mode;
    EXPECT_EQ(MIAZARF(held, c.currency, c.date, c.mode, c.query), c.expected)
        << "held: " << c.currency << " " << c.date << " " << c.mode;
  }
  framework::DBCLOSE("TEST");
}

TEST_F(RatesTest, CentralBankRateOfADate) {
  rate_mode("I");
  struct Case {
    std::string currency, date;
    RateQuery query;
    int check;
    double expected;
  };
  const std::vector<Case> cases = {
      {"EUR", "20240101", 0, 0, 391},  {"EUR", "20240131", 0, 0, 391}, {"EUR", "20240201", 0, 0, 401},
      {"EUR", "20240131", 1, 0, 0},    {"EUR", "20240201", 1, 0, 401}, {"USD", "20240101", 0, 0, 210},
      {"GBP", "20240101", 0, 0, 460},  // no floor: a rate of 1999 still stands
      {"EUR", "", std::string("000010"), 0, 393.25}, {"EUR", "", std::string("000011"), 0, 392},
      {"EUR", "", std::string("000012"), 0, 0},      {"HUF", "20240101", 0, 0, 0},
      {"", "20240101", 0, 1, 0},       {"EUR", "20240101", 0, 1, 391},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MNBARF(c.currency, c.date, c.query, c.check), c.expected) << c.currency << " " << c.date;
}

TEST_F(RatesTest, CentralBankRateAskedWithCheckWhereNoneAreKept) {
  rate_mode("N");
  EXPECT_EQ(MNBARF("EUR", "20240101", 0, 1), -1);
  EXPECT_EQ(MNBARF("EUR", "20240101", 0, 0), 391);
  EXPECT_EQ(MNBARF("HUF", "20240101", 0, 1), 0);
}

TEST_F(RatesTest, ForintValueDividesByTheUnit) {
  struct Case {
    double amount, rate;
    std::string currency;
    double expected;
  };
  const std::vector<Case> cases = {
      {100, 391.25, "EUR", 39125},   {1000, 250, "JPY", 2500},     {1000, 250, "jpy", 2500},
      {10, 3.5, "CHF", 35},          // a unit of 0 counts as 1
      {10, 3.5, "XYZ", 35},          // so does a currency not in the table
      {1.005, 1, "EUR", 1.01},       {-1.005, 1, "EUR", -1.01},   {0.333, 1, "EUR", 0.33},
  };
  framework::DBOPEN("TEST", "devtabla", dir(), "HELD_DEVTABLA");
  rt::dbf::WorkArea& held = framework::current_area();
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DEVIZA_FORINTRA(c.amount, c.rate, c.currency), c.expected) << c.amount << " " << c.currency;
    EXPECT_DOUBLE_EQ(DEVIZA_FORINTRA(held, c.amount, c.rate, c.currency), c.expected)
        << "held: " << c.amount << " " << c.currency;
  }
  framework::DBCLOSE("TEST");
}

// A run holds its areas open over many payments: a rate or a unit written by another open
// between two lookups counts from the next lookup on, as it does for a lookup opening its table.
TEST_F(RatesTest, HeldAreasReadWhatWasWrittenBetweenTwoLookups) {
  framework::DBOPEN("TEST", "arfolyam", dir(), "HELD_ARFOLYAM");
  rt::dbf::WorkArea& rates = framework::current_area();
  framework::DBOPEN("TEST", "devtabla", dir(), "HELD_DEVTABLA");
  rt::dbf::WorkArea& units = framework::current_area();
  struct Case {
    std::string what;
    std::function<double()> lookup;
    std::function<void()> write;
    double before, after;
  };
  const std::vector<Case> cases = {
      {"a rate of the day added", [&] { return MIAZARF(rates, std::string("EUR"), "20240107", 0, 0); },
       [&] { add("arfolyam", {rate("1", "0", "EUR", "20240107", "391")}); }, 390, 391},
      {"an entry's rate row added", [&] { return MIAZARF(rates, std::string("EUR"), "", 0, std::string("000020")); },
       [&] { add("arfolyam", {rate("1", "0", "EUR", "20240107", "392", "000020")}); }, 0, 392},
      {"a unit added", [&] { return DEVIZA_FORINTRA(units, 100, 4, "GBP"); },
       [&] { add("devtabla", {{{"KOD", "GBP"}, {"EGYSEG", "10"}}}); }, 400, 40},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(c.lookup(), c.before) << c.what;
    c.write();
    EXPECT_DOUBLE_EQ(c.lookup(), c.after) << c.what;
  }
  framework::DBCLOSE("TEST");
}

TEST_F(RatesTest, FifoTotalsOfAnEntry) {
  EXPECT_DOUBLE_EQ(FIFO_OSSZEG("000011", "EUR"), 58947.5);  // 390 x 100 + 395 x 50.5
  EXPECT_DOUBLE_EQ(FIFO_OSSZEG("000011", "EUR", false), 150.5);
  EXPECT_DOUBLE_EQ(FIFO_OSSZEG("000013", "JPY"), 2500);
  EXPECT_DOUBLE_EQ(FIFO_OSSZEG("000010", "EUR"), 0);  // a single rate has no batches
  EXPECT_DOUBLE_EQ(FIFO_OSSZEG("000099", "EUR"), 0);
}

TEST_F(RatesTest, ExchangeDifferenceTypes) {
  for (const char* type : {"V", "N", "X", "Y"}) EXPECT_TRUE(ARF_KUL_TETEL(std::string(type))) << type;
  for (const char* type : {"", " ", "-", "J", "VN", "v"}) EXPECT_FALSE(ARF_KUL_TETEL(std::string(type))) << type;
}

TEST_F(RatesTest, TheCallersRateTableStaysWhereItStood) {
  framework::DBOPEN("TEST", "arfolyam", dir());
  rt::dbf::WorkArea& mine = framework::current_area();
  framework::area_index(mine).set_order("arf2");
  mine.go_to(3);
  const int selected = rt::dbf::workspace().current_number();
  EXPECT_EQ(MIAZARF(std::string("EUR"), "20240107", 0, 0), 390);
  EXPECT_EQ(FIFO_OSSZEG("000011", "EUR", false), 150.5);
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
  EXPECT_EQ(mine.recno(), 3u);
  EXPECT_EQ(framework::area_index(mine).order_name(), "ARF2");
  framework::DBCLOSE("TEST");
}

TEST_F(RatesTest, WithoutACurrencyTheCurrentEntrysCountsAndTypeToo) {
  table("tetel");
  add("tetel", {{{"TAZON", "000001"}, {"DNEM", "JPY"}, {"BIZTIP", "N"}}, {{"TAZON", "000002"}, {"DNEM", "EUR"}}});
  framework::DBOPEN("TEST", "tetel", dir());
  rt::dbf::WorkArea& tetel = framework::current_area();
  tetel.go_to(1);
  EXPECT_DOUBLE_EQ(DEVIZA_FORINTRA(1000, 250), 2500);
  EXPECT_TRUE(ARF_KUL_TETEL());
  tetel.go_to(2);
  EXPECT_DOUBLE_EQ(DEVIZA_FORINTRA(1000, 250), 250000);
  EXPECT_EQ(MIAZARF(std::nullopt, "20240107", 0, 0), 390);
  EXPECT_FALSE(ARF_KUL_TETEL());
  framework::DBCLOSE("TEST");
}

TEST_F(RatesTest, CopyingAFolderReplacesItsFilesAndReindexesOnce) {
  const std::filesystem::path from = dir() / "from", to = dir() / "to";
  std::filesystem::create_directories(from / "sub");
  std::filesystem::create_directories(to);
  auto write = [](const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; };
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  write(from / "a.dbf", "new");
  write(from / "b.txt", "b");
  write(from / "sub" / "c.txt", "c");
  write(to / "a.dbf", "old");
  write(to / "d.txt", "d");
  int reindexed = 0;
  INDEXEK.install([&] { ++reindexed; });
  FILE_ATMASOL(from, to, false);
  EXPECT_EQ(reindexed, 0);
  FILE_ATMASOL(from, to);
  INDEXEK.uninstall();
  EXPECT_EQ(reindexed, 1);
  EXPECT_EQ(read(to / "a.dbf"), "new");
  EXPECT_EQ(read(to / "b.txt"), "b");
  EXPECT_EQ(read(to / "d.txt"), "d");
  EXPECT_FALSE(std::filesystem::exists(to / "sub"));
}

}  // namespace
}  // namespace services::testing
