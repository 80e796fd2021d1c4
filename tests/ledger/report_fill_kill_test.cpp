// A list killed while its report tables fill (posttool report, ended by the kill switch before
// its n-th write): the next list shows the rows a clean run shows and leaves nothing of its own,
// and no table the killed one left reads as a whole list: its index either agrees with its
// records or is marked unfinished, which a read-only open reports. A few kill points over the
// run, not a full sweep: the engine's sweeps cover its writes one by one.
//
// The killed list's files stay where it left them: the next list takes other names for its own
// (the names are reserved by creating the files, services/ujfokpr_listabeall.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ledger_tool_fixture.h"
#include "runtime/core/error.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/table.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

class ReportFillKillTest : public LedgerToolTest {
 protected:
  std::set<std::string> files() {
    std::set<std::string> out;
    for (const auto& f : std::filesystem::directory_iterator(dir())) out.insert(f.path().filename().string());
    out.erase("err.txt");
    return out;
  }
  ToolRun killed_at(const std::string& args, int point) {
    ::setenv("VORN_KILL_BEFORE_WRITE", std::to_string(point).c_str(), 1);
    const ToolRun r = posttool(args);
    ::unsetenv("VORN_KILL_BEFORE_WRITE");
    return r;
  }
};

TEST_F(ReportFillKillTest, TheNextListAfterAKilledFillShowsTheCleanRowsAndLeavesNoTable) {
  for (int i = 1; i <= 40; ++i) {
    const std::string id = rt::core::padl(std::to_string(i), 6, '0');
    const std::string day = "202501" + rt::core::padl(std::to_string(1 + i % 28), 2, '0');
    entry(id, "V00", {{"KONYVELES", day}, {"KELTE", day}, {"TELJDAT", day}, {"SZOVEG", "Tétel " + std::to_string(i)}});
    line("tart", id, i % 2 ? "384" : "311", 10.0 * i);
    line("kov", id, "911", 10.0 * i);
  }
  const std::string args = "report " + co() + " fkarton --accounts 384,311,911 --from 20250101 --to 20250331";
  const std::set<std::string> before = files();
  const ToolRun clean = posttool(args);
  ASSERT_EQ(clean.code, 0) << errors();
  ASSERT_EQ(files(), before);

  // The run's writes counted: the last point that still kills it, found by halving.
  int low = 1, high = 1;
  while (killed_at(args, high).code != 0) low = high, high *= 2;
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    (killed_at(args, mid).code != 0 ? low : high) = mid;
  }
  // The first write, one halfway, and the last ones: the fill's batches, its tags written at its
  // end and what closing the tables writes.
  std::vector<int> points = {1, low / 2};
  for (int back : {12, 8, 5, 3, 2, 1, 0})
    if (low - back > low / 2) points.push_back(low - back);
  int kills = 0, in_fill = 0;
  for (const int point : points) {
    SCOPED_TRACE("killed before write " + std::to_string(point));
    const ToolRun r = killed_at(args, point);
    ASSERT_NE(r.code, 0);
    ++kills;
    const std::string said = errors();
    if (said.find("TA.") != std::string::npos || said.find("CC.") != std::string::npos) ++in_fill;
    const std::set<std::string> left = files();
    for (const std::string& name : left) {
      if (before.count(name) || !name.starts_with("LI") || !name.ends_with(".cdx")) continue;
      std::filesystem::path table = dir() / name;
      table.replace_extension(".dbf");
      try {
        auto t = rt::dbf::Table::open(table, {rt::dbf::OpenMode::shared, true});
        rt::dbf::TableIndex index(*t);
        EXPECT_EQ(index.verify(), "") << name << " reads as whole but disagrees with its records";
      } catch (const rt::core::RuntimeError& e) {
        EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption) << name << ": " << e.what();
      }
    }
    const ToolRun next = posttool(args);
    ASSERT_EQ(next.code, 0) << errors();
    EXPECT_EQ(next.out, clean.out);
    EXPECT_EQ(files(), left) << "the list after the killed one left a file of its own";
  }
  EXPECT_GE(in_fill, 3) << "the kill points no longer reach into the fill";
}

}  // namespace
}  // namespace ledger::testing
