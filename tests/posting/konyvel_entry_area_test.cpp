// The line writer and the deletion work on the caller's entry area when it shows every entry
// and on an area of their own when a filter could hide the entry: either way the entry is
// found, and the caller's order, filter and record are as they were afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posting/konyvel.h"
#include "posting_company.h"

namespace posting::testing {
namespace {

class EntryAreaTest : public PostingCompanyTest {};

TEST_F(EntryAreaTest, WritersFindTheEntryAndLeaveTheCallersAreaAsItWas) {
  struct Case {
    const char* name;
    std::string order;   // the caller's order, "" natural
    std::string filter;  // the caller's filter, "" none; the entry stands outside it
  };
  const std::vector<Case> cases = {
      {"another order", "kelte", ""},
      {"natural order", "", ""},
      {"a filter that hides the entry", "tazon", "NAPLO = 'E00'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "0002" + std::to_string(10 + n), gone = "0003" + std::to_string(10 + n);
    ++n;
    entry(id, "V00");
    entry(gone, "V00");
    line("tart", gone, "311", 50);
    line("kov", gone, "911", 50);

    rt::dbf::WorkArea& tetel = stand_on(id);
    const std::uint32_t recno = tetel.recno();
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    index.set_order(c.order);
    if (!c.filter.empty()) index.set_filter(c.filter);
    tetel.go_to(recno);
    state().KONTIR = {};
    state().KONTIR.resize(1);
    state().KONTIR[0].tart_szamla = "521", state().KONTIR[0].tart_ft = 100;
    state().KONTIR[0].kov_szamla = "454", state().KONTIR[0].kov_ft = 100;
    ASSERT_TRUE(KONTIRFELIR()) << c.name;
    EXPECT_EQ(lines("tart", id), (std::vector<Line>{{"521", 100}})) << c.name;
    EXPECT_EQ(index.order_name(), c.order.empty() ? "" : rt::core::upper(c.order)) << c.name;
    EXPECT_EQ(index.filter_text(), c.filter) << c.name;
    EXPECT_EQ(tetel.recno(), recno) << c.name;

    // The deletion of another entry, the caller standing on it the same way.
    index.clear_filter();
    index.set_order("tazon");
    ASSERT_TRUE(index.seek(gone, true)) << c.name;
    const std::uint32_t gone_recno = tetel.recno();
    index.set_order(c.order);
    if (!c.filter.empty()) index.set_filter(c.filter);
    tetel.go_to(gone_recno);
    ASSERT_TRUE(BIZTORL()) << c.name;
    EXPECT_EQ(count("tetel", "TAZON", gone), 0) << c.name;
    EXPECT_EQ(lines("kov", gone), std::vector<Line>{}) << c.name;
    EXPECT_EQ(index.order_name(), c.order.empty() ? "" : rt::core::upper(c.order)) << c.name;
    EXPECT_EQ(index.filter_text(), c.filter) << c.name;
    EXPECT_EQ(tetel.recno(), gone_recno) << c.name;
    EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{}) << c.name;
    framework::DBCLOSE("TEST");
  }
}

}  // namespace
}  // namespace posting::testing
