// The collection through posttool on entries the real posting store made: the period chosen,
// every posting declared with the values the entry check split, the check list printed, a
// refusal in the screen's words, and the drop of the period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../posting/posttool_fixture.h"
#include "../support/kill_sweep.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"
#include "vat_company.h"

namespace vat {
namespace {

class CollectionTool : public posting::testing::PosttoolTest {
 protected:
  CollectionTool() { testing::write_edition(program_ / "etalon" / "bevsorok", testing::test_edition()); }

  //! Posts an entry through posttool; its id.
  std::string post(const std::string& options) {
    const posting::testing::ToolRun r = posttool("add " + co() + " " + options);
    EXPECT_EQ(r.code, 0) << options << ": " << errors();
    return r.out.substr(0, 6);
  }
};

TEST_F(CollectionTool, CollectsWhatThePostingStoreWrote) {
  parameter("BEVALLAS", "2");
  // A purchase of 12,700 gross split by the entry check into 10,000 and 2,700.
  const std::string purchase = post(
      "--journal S00 --kelte 20250110 --teljdat 20250110 --afamod BB --afakulcs 27 --afasor BB "
      "--t 5211=0 --t 466=0 --k 454=0 --main 12700");
  // A sale whose rate the form has no row of: declared, and named in the check list.
  const std::string sale = post(
      "--journal E00 --kelte 20250210 --teljdat 20250210 --afamod EB --afakulcs 18 --afasor IK "
      "--t 311=11800 --k 911=10000 --k 467=1800");
  posting::testing::ToolRun r = posttool("vat " + co() + " collect --today 20250415");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "20241n\n");  // 2023 is closed: the first open year is 2024
  // Both entries of 2025 come after quarter 1 of 2024: nothing declared yet.
  EXPECT_TRUE(rows("afaan").empty());
  // The open period refuses the next one; locked, quarter 2 follows, and so on to 2025.
  r = posttool("vat " + co() + " collect --today 20250415");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("2024.2n befizetési időszak nincs lezárva, az összesítés nem futtatható."), std::string::npos)
      << errors();
  for (const char* expected : {"20242n", "20243n", "20244n", "20251n"}) {
    vat::testing::lock_collected_periods(dir());
    r = posttool("vat " + co() + " collect --today 20250415");
    ASSERT_EQ(r.code, 0) << expected << ": " << errors();
    EXPECT_EQ(r.out.substr(0, 7), std::string(expected) + "\n");
  }
  EXPECT_EQ(r.out, "20251n\nIK," + sale + "\n");
  std::map<std::string, std::string> declared;
  for (const auto& row : rows("afaan")) declared[row.at("TAZON")] = row.at("AFAHONAP") + " " + row.at("ERTEK");
  EXPECT_EQ(declared, (std::map<std::string, std::string>{{purchase, "20251n 2700.00"}, {sale, "20251n 1800.00"}}));
  std::map<std::string, std::string> stored;
  for (const auto& row : rows("afabev"))
    stored[row.at("AFASOR") + "/" + row.at("AFAKULCS")] = row.at("NETTO") + " " + row.at("AFA");
  EXPECT_EQ(stored, (std::map<std::string, std::string>{{"BB/", "10 3"}, {"IK/27", "10 2"}}));
  // Dropped, the period gives its postings back.
  ASSERT_EQ(posttool("vat " + co() + " drop").code, 0) << errors();
  EXPECT_TRUE(rows("afaan").empty());
  EXPECT_EQ(count("afazar", "AFAHONAP", "20251n"), 0);
}

// A collection killed before its n-th write, each of its writes in turn, as a workstation that
// dies: every table it writes either reads with its index agreeing with its records or is
// marked for the next writable open to rebuild; the user then drops the period cut short and
// collects it again, which declares exactly what an uncut collection declares. A row taken
// back from an earlier drop and written in two steps, or a row written before its period's
// record is on disk, is left behind at some point between two writes: every point is tried,
// as the writes of one row lie a point or two apart (a sample under the sanitizers).
TEST_F(CollectionTool, AKilledCollectionIsDroppedAndCollectedAgainWhole) {
  parameter("BEVALLAS", "2");
  post("--journal E00 --kelte 20240110 --teljdat 20240110 --afamod EB --afakulcs 18 --afasor IK "
       "--t 311=11800 --k 911=10000 --k 467=1800");
  post("--journal S00 --kelte 20240112 --teljdat 20240112 --afamod BB --afakulcs 27 --afasor BB "
       "--t 5211=0 --t 466=0 --k 454=0 --main 12700");
  // A cash-accounting invoice paid in two parts inside the quarter.
  post("--journal S00 --kelte 20240115 --teljdat 20240115 --afamod BB --afakulcs 27 --afasor BB --pforg I "
       "--hivszam PF-1 --t 5211=0 --t 466=0 --k 454=0 --main 12700");
  post("--journal B00 --kelte 20240120 --hivszam PF-1 --t 454=4236 --k 384=4236");
  post("--journal B00 --kelte 20240215 --hivszam PF-1 --t 454=8464 --k 384=8464");
  const std::string collect = "vat " + co() + " collect --today 20240415", drop = "vat " + co() + " drop";
  // What the period holds, each row's fields in a line, sorted: a row taken back after a drop
  // stands on another record than an appended one.
  const auto declared = [&] {
    std::vector<std::string> out;
    for (const char* table : {"afaan", "afabev", "afazar"})
      for (const auto& row : rows(table)) {
        std::string line = table;
        for (const auto& [field, value] : row) line += " " + field + "=" + value;
        out.push_back(line);
      }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto killed_at = [&](int point) {
    ::setenv("VORN_KILL_BEFORE_WRITE", std::to_string(point).c_str(), 1);
    const posting::testing::ToolRun r = posttool(collect);
    ::unsetenv("VORN_KILL_BEFORE_WRITE");
    return r;
  };
  //! The problems of the collection's tables as a kill left them: an index that reads as whole
  //! must agree with its records.
  const auto index_problems = [&] {
    std::string problems;
    for (const char* table : {"afaan", "afabev", "afazar"}) {
      try {
        auto t = rt::dbf::Table::open(dir() / (std::string(table) + ".dbf"), {rt::dbf::OpenMode::shared, true});
        rt::dbf::TableIndex index(*t);
        if (const std::string said = index.verify(); !said.empty()) problems += std::string(table) + ": " + said + "\n";
      } catch (const rt::core::RuntimeError& e) {
        if (e.error().code != rt::core::ErrorCode::corruption) problems += std::string(table) + ": " + e.what() + "\n";
      }
    }
    return problems;
  };

  ASSERT_EQ(posttool(collect).code, 0) << errors();
  const std::vector<std::string> whole = declared();
  ASSERT_EQ(std::count_if(whole.begin(), whole.end(), [](const std::string& l) { return l.find("PF_TAZON=0") != std::string::npos; }), 2)
      << "the payments were not declared";
  ASSERT_EQ(posttool(drop).code, 0) << errors();

  //! Drops the period a run left, whole or cut short; none when its record was not yet written.
  const auto drop_left = [&] {
    if (rows("afazar").empty()) return;
    EXPECT_EQ(posttool(drop).code, 0) << errors();
  };

  // The run's writes counted: the last point that still kills it, found by halving.
  int low = 1, high = 1;
  while (killed_at(high).code != 0) {
    drop_left();
    low = high, high *= 2;
  }
  drop_left();
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    (killed_at(mid).code != 0 ? low : high) = mid;
    drop_left();
  }
  for (int point = 1; point <= low; point += support::testing::sweep_step()) {
    SCOPED_TRACE("killed before write " + std::to_string(point));
    ASSERT_NE(killed_at(point).code, 0);
    EXPECT_EQ(index_problems(), "");
    // The period cut short is dropped with what it declared (none when its record was not yet
    // written: then there is nothing to drop), and collected again.
    drop_left();
    EXPECT_EQ(declared(), std::vector<std::string>{});
    ASSERT_EQ(posttool(collect).code, 0) << errors();
    EXPECT_EQ(declared(), whole);
    EXPECT_EQ(index_problems(), "");
    ASSERT_EQ(posttool(drop).code, 0) << errors();
  }
}

}  // namespace
}  // namespace vat
