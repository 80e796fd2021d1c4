// The business-year helpers over a company row of their own, `evek`, `razon` and `tetel`
// tables in a temporary folder, and a headless screen for the questions and messages.
#include "services/ujfokpr_ev.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "runtime/core/error.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace services::testing {
namespace {

using rt::core::Value;

Value text(const std::string& s) { return Value(s); }

class YearsTest : public framework::testing::DataTest {
 protected:
  //! The company row with this balance day becomes the current `partner` row.
  void company(const std::string& fordnap) {
    framework::DBCLOSE("TEST", "partner");
    std::filesystem::remove(dir() / "partner.dbf");
    make_table(dir(), "partner", {"KOD:C:8:0", "FORDNAP:C:4:0"}, {{text("CEG1"), text(fordnap)}});
    framework::DBOPEN("TEST", "partner", dir());
  }
  //! `evek` with rows {EV, ZARAS}.
  void years(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::vector<Value>> values;
    for (const auto& [ev, zaras] : rows) values.push_back({text(ev), text(""), text(zaras), text("")});
    make_table(dir(), "evek", {"EV:C:4:0", "NYITAS:C:8:0", "ZARAS:C:8:0", "ZARMOD:C:1:0"}, values, {{"ev", "ev"}});
  }
  void parameters(const std::vector<std::vector<Value>>& rows) {
    make_table(dir(), "razon", {"TAZON:C:6:0", "SZAZON:C:6:0", "NY_FEJAZON:C:6:0", "SORSZAM:N:1:0"}, rows);
  }
  std::string stored(const std::string& field) {
    framework::OwnerScope tables("TEST.READ");
    rt::dbf::WorkArea& razon = tables.open("razon", dir());
    razon.go_top();
    return razon.get(field).as_text();
  }
};

TEST_F(YearsTest, BusinessYearsOfABalanceDay) {
  struct Case {
    std::string fordnap, date, year, from, to;
  };
  const std::vector<Case> cases = {
      {"0630", "20240701", "2024", "20240701", "20250630"},
      {"0630", "20240630", "2023", "20230701", "20240630"},
      {"0630", "20240815", "2024", "20240701", "20250630"},
      {"0630", "20240101", "2023", "20230701", "20240630"},
      {"1231", "20240101", "2024", "20240101", "20241231"},
      {"1231", "20241231", "2024", "20240101", "20241231"},
      {"0228", "20240229", "2024", "20240229", "20250228"},  // the day after 28 February of a leap year
      {"0228", "20230301", "2023", "20230301", "20240228"},
      {"0228", "20240228", "2023", "20230301", "20240228"},
      // No date in any year: the last day of February stands for it.
      {"0231", "20240229", "2023", "20230301", "20240229"},
      {"0231", "20240301", "2024", "20240301", "20250228"},
      {"0231", "20230228", "2022", "20220301", "20230228"},
      // No month at all: calendar years.
      {"1331", "20240515", "2024", "20240101", "20241231"},
      {"", "20240515", "2024", "20240101", "20241231"},
  };
  for (const Case& c : cases) {
    company(c.fordnap);
    EXPECT_EQ(UZLETIEV(c.date), c.year) << c.fordnap << " " << c.date;
    std::string from = "x", to = "x";
    BESZIDO(c.date, from, to);
    EXPECT_EQ(from + "-" + to, c.from + "-" + c.to) << c.fordnap << " " << c.date;
    EXPECT_EQ(year_end(c.date), c.to) << c.fordnap << " " << c.date;
    EXPECT_EQ(UZLEVELSONAP(c.year), c.from.substr(4)) << c.fordnap << " " << c.year;
  }
  company("0630");
  EXPECT_EQ(UZLEVELSONAP(), "0701") << "the current year by default";
  EXPECT_EQ(UZLEVELSONAP("2024xx"), "0701") << "only the first four characters count";
  company("1231");
  EXPECT_EQ(UZLEVELSONAP("2024"), "0101");
  framework::DBCLOSE("TEST");
}

TEST_F(YearsTest, NextVatPeriodCodes) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"20244n", false, "20251n"}, {"20241N", false, "20242n"}, {"20243n", true, "2024.4n"},
      {"202412", false, "202501"}, {"202404", false, "202405"}, {"202404", true, "2024.05"},
      {"2024EV", false, "202501"}, {"2024 v", true, "2025.01"}, {"", true, ""},
      {"      ", false, ""},
  };
  for (const auto& [code, picture, next] : cases) EXPECT_EQ(BEVIDO(code, picture), next) << code << " " << picture;
}

TEST_F(YearsTest, OpenYearsAndTheClosingQuestion) {
  company("1231");
  years({{"2022", "20230110"}, {"2023", "????????"}, {"2024", ""}});
  const std::vector<std::pair<std::string, bool>> cases = {
      {"20210505", false},  // before the first year the company keeps
      {"20220505", false},  {"20231231", false}, {"20240101", true},
      {"20260101", true},   // a year not opened yet
  };
  for (const auto& [date, open] : cases) EXPECT_EQ(NYITOTT_EV(date), open) << date;

  EXPECT_EQ(ZAROKERDES("20221130"), "N") << "not the balance day";
  EXPECT_EQ(ZAROKERDES("20241231"), "N") << "an open year";
  backend().keys({'i'});
  EXPECT_EQ(ZAROKERDES("20221231"), "I");
  EXPECT_TRUE(backend().ever_showed("A lista lezárt évet érint."));
  backend().keys({'n'});
  EXPECT_EQ(ZAROKERDES("20231231"), "N");
  {
    // Through an area a run holds, one for every case; a year closed by another open between two
    // lookups counts from the next one on.
    framework::OwnerScope held("TEST.HELD");
    rt::dbf::WorkArea& evek = held.open("evek", dir(), "HELD_EVEK");
    for (const auto& [date, open] : cases) EXPECT_EQ(NYITOTT_EV(evek, date), open) << "held: " << date;
    framework::OwnerScope writer("TEST.WRITER");
    rt::dbf::WorkArea& other = writer.open("evek", dir(), "EVEK_WRITER");
    other.go_to(3);
    framework::REC_LOCK();
    other.put("ZARAS", text("20250110"));
    other.commit();
    other.unlock();
    EXPECT_FALSE(NYITOTT_EV(evek, "20240101")) << "closed between two lookups";
    EXPECT_TRUE(NYITOTT_EV(evek, "20260101"));
  }

  std::filesystem::remove(dir() / "evek.dbf");
  std::filesystem::remove(dir() / "evek.cdx");
  years({});
  EXPECT_TRUE(NYITOTT_EV("19990101")) << "an empty year table opens every year";
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "PARTNER") << "the caller's area is selected again";
  framework::DBCLOSE("TEST");
}

TEST_F(YearsTest, PostingDatesAndChangeableEntries) {
  company("0630");
  years({{"2022", "20231002"}, {"2023", ""}});
  const rt::core::DayNumber today = rt::core::today();
  struct Case {
    rt::core::DayNumber date;
    bool accepted;
    std::string message;
  };
  const std::vector<Case> cases = {
      {today + 1, false, "A megadott dátum nagyobb, mint a napi dátum."},
      {rt::core::date_from_ymd(2023, 6, 30), false, "Lezárt üzleti év, nem adható."},
      {rt::core::date_from_ymd(2022, 6, 30), false, "kisebb mint a rendszerben kezelt legkorábbi év."},
      {rt::core::date_from_ymd(2023, 7, 1), true, ""},
      {today, true, ""},  // a year without a row after the first
  };
  for (const Case& c : cases) {
    if (!c.message.empty()) backend().keys({rt::term::K_ENTER});
    EXPECT_EQ(ELL2(c.date), c.accepted) << rt::core::dtos(c.date);
    if (!c.message.empty()) {
      EXPECT_TRUE(backend().ever_showed(c.message)) << c.message;
    }
  }
  std::filesystem::remove(dir() / "evek.dbf");
  std::filesystem::remove(dir() / "evek.cdx");
  years({});
  EXPECT_TRUE(ELL2(rt::core::date_from_ymd(1990, 1, 1))) << "an empty year table accepts any day up to today";
  EXPECT_TRUE(ELL2(today));
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(ELL2(today + 1));

  years({{"2022", "20231002"}, {"2023", ""}});
  make_table(dir(), "tetel", {"TAZON:C:6:0", "KONYVTIPUS:C:1:0", "KONYVELES:C:8:0"},
             {{text("000001"), text("N"), text("20220701")},    // opening entry of a closed year
              {text("000002"), text("Z"), text("20240630")},
              {text("000003"), text("S"), text("20230630")},    // business year 2022, closed
              {text("000004"), text("S"), text("20230701")}});
  framework::DBOPEN("TEST", "tetel", dir());
  rt::dbf::WorkArea& tetel = framework::current_area();
  const std::vector<std::pair<int, std::string>> entries = {
      {1, "A bizonylat nyitó mérleg bizonylat, nem módosítható."},
      {2, "A bizonylat záró mérleg bizonylat, nem módosítható."},
      {3, "Lezárt év könyvelési bizonylata nem módosítható"},
      {0, ""}};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    tetel.go_to(static_cast<std::uint32_t>(i + 1));
    EXPECT_EQ(KONTELL(false), entries[i].first) << "entry " << i + 1;
    if (entries[i].first != 0) backend().keys({rt::term::K_ENTER});
    EXPECT_EQ(KONTELL(true), entries[i].first) << "entry " << i + 1;
    if (entries[i].first != 0) {
      EXPECT_TRUE(backend().ever_showed(entries[i].second)) << entries[i].second;
    }
  }
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "TETEL");
  framework::DBCLOSE("TEST");
}

TEST_F(YearsTest, IdsGrowByOneAndNeverRestart) {
  parameters({{text("000041"), text(""), text("123456"), Value::number(1)}});
  EXPECT_EQ(RAZON_FG("tazon"), "000042");
  EXPECT_EQ(stored("TAZON"), "000042");
  EXPECT_EQ(RAZON_FG("szazon"), "000001") << "a blank counter has issued nothing yet";
  EXPECT_EQ(RAZON_FG("ny_fejazon"), "123457");
  EXPECT_THROW(RAZON_FG("nincs"), rt::core::RuntimeError);

  std::filesystem::remove(dir() / "razon.dbf");
  parameters({{text("999999"), text("12a"), text(""), Value::number(1)}});
  EXPECT_THROW(RAZON_FG("tazon"), rt::core::RuntimeError) << "the width is spent: ids would repeat";
  EXPECT_EQ(stored("TAZON"), "999999");
  EXPECT_THROW(RAZON_FG("szazon"), rt::core::RuntimeError);
  EXPECT_EQ(stored("SZAZON"), "12a   ");

  std::filesystem::remove(dir() / "razon.dbf");
  parameters({});
  try {
    RAZON_FG("tazon");
    ADD_FAILURE() << "a razon without its record issued an id";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_NE(e.error().description.find("no record"), std::string::npos) << e.error().description;
  }
}

TEST_F(YearsTest, WorkstationsTakingIdsAtOnceNeverShareOne) {
  parameters({{text("000000"), text(""), text(""), Value::number(1)}});
  constexpr int kProcesses = 8;
  constexpr int kIds = 1000;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        std::ofstream out(dir() / ("ids" + std::to_string(p)));
        for (int i = 0; i < kIds; ++i) out << RAZON_FG("tazon") << '\n';
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> ids;
  std::size_t count = 0;
  for (int p = 0; p < kProcesses; ++p) {
    std::ifstream in(dir() / ("ids" + std::to_string(p)));
    for (std::string id; std::getline(in, id); ++count) ids.insert(id);
  }
  EXPECT_EQ(count, static_cast<std::size_t>(kProcesses * kIds));
  EXPECT_EQ(ids.size(), count) << "an id was issued twice";
  EXPECT_EQ(*ids.begin(), "000001");
  EXPECT_EQ(*ids.rbegin(), "008000");
  EXPECT_EQ(stored("TAZON"), "008000");
}

// The period dialog on the real form: its proposal, its field conditions and its checks.
class PeriodTest : public YearsTest {
 protected:
  const rt::core::DayNumber today = rt::core::today();
  const std::string today_text = rt::core::dtos(today);
  const int this_year = rt::core::year_of(today);
  std::string from = "19990101", to = "19990202";

  //! Leaves the proposal in both fields.
  void accept() { backend().keys({rt::term::K_ENTER, rt::term::K_ENTER}); }
  //! Types a from date, keeps the proposed to.
  void type_from(const std::string& yyyymmdd) {
    backend().type(yyyymmdd);
    backend().keys({rt::term::K_ENTER, rt::term::K_ENTER});
  }
  std::string shown(int row, int col, int count) {
    std::string all = backend().line(row);
    return rt::core::cp852_to_utf8(rt::core::utf8_to_cp852(all).substr(static_cast<std::size_t>(col), count));
  }
};

TEST_F(PeriodTest, ProposesTheBusinessYearUpToTodayWhateverTheCallerPassed) {
  struct Case {
    std::string fordnap;
    std::string from;
  };
  std::string year_from, year_to;
  company("0630");
  BESZIDO(today_text, year_from, year_to);
  const std::vector<Case> cases = {{"1231", std::to_string(this_year) + "0101"}, {"0630", year_from}};
  rt::term::screen().say(44, 2, "ALSO SOR");
  const std::string colour = rt::term::screen().colour();
  for (const Case& c : cases) {
    company(c.fordnap);
    years({});
    from = "19990101";
    to = "19990202";
    accept();
    EXPECT_TRUE(IDOINT(from, to, 4, 13, 0, 0)) << c.fordnap;
    EXPECT_EQ(from, c.from) << c.fordnap;
    EXPECT_EQ(to, today_text) << c.fordnap << ": the proposal ends today";
    EXPECT_TRUE(backend().ever_showed("- tól            -ig"));
    EXPECT_EQ(shown(44, 2, 8), "ALSO SOR") << "the bottom rows are restored";
    EXPECT_EQ(rt::term::screen().colour(), colour);
    std::filesystem::remove(dir() / "evek.dbf");
    std::filesystem::remove(dir() / "evek.cdx");
  }
  // Esc leaves the caller's dates alone.
  years({});
  from = "x";
  to = "y";
  backend().keys({rt::term::K_ESC});
  EXPECT_FALSE(IDOINT(from, to, 4, 13, 1, 0));
  EXPECT_EQ(from + to, "xy");
  EXPECT_EQ(shown(44, 2, 8), "ALSO SOR");
  framework::DBCLOSE("TEST");
}

TEST_F(PeriodTest, TheFieldsAndTheChecksRefuseInTheirOrder) {
  company("1231");
  years({});
  const std::string last_year = std::to_string(this_year - 1);
  // A to date after today is refused by the field itself: the cursor stays until Esc.
  backend().keys({rt::term::K_ENTER});
  backend().type(rt::core::dtos(today + 1));
  backend().keys({rt::term::K_ENTER, rt::term::K_ESC});
  EXPECT_FALSE(IDOINT(from, to, 4, 13, 0, 0));

  // From after to is refused the same way.
  backend().type(rt::core::dtos(today + 1));
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ESC});
  EXPECT_FALSE(IDOINT(from, to, 4, 13, 0, 0));

  // Not the first day of a business year, when that is asked for.
  type_from(last_year + "0102");
  backend().keys({rt::term::K_ENTER, rt::term::K_ESC});
  EXPECT_FALSE(IDOINT(from, to, 4, 13, 0, 1));
  EXPECT_TRUE(backend().ever_showed("Az időintervallum rodaroe csak az üzleti év első napja lehet."));

  // Across two business years: refused with the year check, taken without it.
  type_from(last_year + "0101");
  backend().keys({rt::term::K_ENTER, rt::term::K_ESC});
  EXPECT_FALSE(IDOINT(from, to, 4, 13, 1, 0));
  EXPECT_TRUE(backend().ever_showed("A vizsgált időszakban nem lehet üzleti év váltás."));
  type_from(last_year + "0101");
  EXPECT_TRUE(IDOINT(from, to, 4, 13, 0, 0));
  EXPECT_EQ(from + "-" + to, last_year + "0101-" + today_text);

  // An open year of from lets the period run on.
  std::filesystem::remove(dir() / "evek.dbf");
  std::filesystem::remove(dir() / "evek.cdx");
  years({{last_year, ""}});
  type_from(last_year + "0101");
  EXPECT_TRUE(IDOINT(from, to, 4, 13, 1, 0));
  EXPECT_EQ(from, last_year + "0101");
  framework::DBCLOSE("TEST");
}

// Entries of three business years (balance day 30 June) in two journals, with the sequence
// number each mode must give. -1: outside the run, the stored 77 stays.
struct Posting {
  std::string journal, date, kind;
  int per_journal, across;
};

class NumberingTest : public YearsTest {
 protected:
  const std::vector<Posting> postings = {
      {"E00", "20230601", "S", -1, -1},  // business year 2022: before the run
      {"E00", "20230801", "N", 1, 1},  {"S00", "20230801", "S", 1, 2},  {"E00", "20231115", "S", 2, 3},
      {"S00", "20240115", "S", 2, 4},  {"E00", "20240630", "S", 3, 5},  {"E00", "20240630", "Z", 4, 6},
      {"E00", "20240701", "N", 1, 1},  {"S00", "20240702", "S", 1, 2},  {"S00", "20250301", "S", 2, 3},
      {"E00", "20250630", "S", 2, 4},
      {"E00", "20250701", "S", -1, -1},  // after the last day asked for
  };

  void run(int mode) {
    company("0630");
    parameters({{text("000000"), text(""), text(""), Value::number(mode)}});
    make_table(dir(), "naplo", {"KOD:C:3:0", "NEV:C:30:0"}, {{text("E00"), text("")}, {text("S00"), text("")}});
    std::vector<std::vector<Value>> rows;
    // Stored out of date order, so only the order can number them right.
    for (std::size_t i = postings.size(); i-- > 0;) {
      const Posting& p = postings[i];
      rows.push_back({text(p.journal), text(p.date), text(p.kind), text(p.date), Value::number(77),
                      text(std::to_string(i))});
    }
    make_table(dir(), "tetel",
               {"NAPLO:C:3:0", "KONYVELES:C:8:0", "KONYVTIPUS:C:1:0", "KELTE:C:8:0", "SORSZAM:N:6:0", "TAZON:C:6:0"},
               rows,
               {{"konyveles", "konyveles + konyvtipus + kelte"},
                {"nkonyveles", "naplo + konyveles + konyvtipus + kelte"}});
    SORSZAMOZ("20231115", "20250630");
  }

  void expect_numbers(bool per_journal) {
    framework::OwnerScope tables("TEST.READ");
    rt::dbf::WorkArea& tetel = tables.open("tetel", dir());
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      const Posting& p = postings[static_cast<std::size_t>(std::stoi(rt::core::alltrim(tetel.get("TAZON").as_text())))];
      const int want = per_journal ? p.per_journal : p.across;
      EXPECT_EQ(static_cast<int>(tetel.get("SORSZAM").as_number()), want < 0 ? 77 : want)
          << p.journal << " " << p.date << " " << p.kind;
    }
  }
};

TEST_F(NumberingTest, EachJournalStartsEveryBusinessYearFromOne) {
  run(1);
  expect_numbers(true);
  framework::DBCLOSE("TEST");
}

TEST_F(NumberingTest, OneSequenceAcrossJournalsStartsEveryBusinessYearFromOne) {
  run(2);
  expect_numbers(false);
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "PARTNER");
  framework::DBCLOSE("TEST");
}

}  // namespace
}  // namespace services::testing
