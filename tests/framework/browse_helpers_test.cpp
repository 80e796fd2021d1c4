#include "framework/browse_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../runtime/dbf/temp_dir.h"
#include "framework/procedfok_menu.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/memo_text.h"
#include "ui_fixture.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::core::Value;
using rt::widgets::Browse;
using testing::UiTest;

using testing::colour;

// ---- Array skipper -----------------------------------------------------------------------------

struct SkipCase {
  long long position, count, n, move, after;
};

TEST(ArraySkipper, MovesWithinTheArray) {
  const SkipCase cases[] = {
      {3, 4, 5, 1, 4},    // five asked from row 3 of 4: one made
      {2, 4, -5, -1, 1},  // back past the first row
      {2, 4, 1, 1, 3},
      {4, 4, 0, 0, 4},
      {1, 0, 3, 0, 1},  // an empty array stays put
  };
  for (const auto& c : cases) {
    Browse b(0, 0, 9, 20);
    b.cargo = BrowseCargo{.position = c.position, .count = c.count, .scroll_bar = false, .mouse = true};
    EXPECT_EQ(ARRAYSKIPPER(c.n, b), c.move) << c.position << " + " << c.n;
    EXPECT_EQ(browse_cargo(b)->position, c.after) << c.position << " + " << c.n;
  }
}

// ---- The thumb ------------------------------------------------------------------------------------

TEST(ScrollBarThumb, StandsOnTheTrackEndsAtTheFirstAndLastRow) {
  for (long long count : {2LL, 21LL, 100LL, 100000LL}) {
    Browse b(5, 2, 24, 40);  // track rows 6..23
    b.cargo = BrowseCargo{.count = count, .scroll_bar = true, .mouse = true};
    EXPECT_EQ(SHOWBARPOZ(b), 6) << count;
    browse_cargo(b)->position = count;
    EXPECT_EQ(SHOWBARPOZ(b), 23) << count;
    browse_cargo(b)->position = count - 1;
    EXPECT_GE(SHOWBARPOZ(b), 6) << count;
    EXPECT_LE(SHOWBARPOZ(b), 23) << count;
  }
  // In between: one track row per count / 20 rows.
  Browse b(5, 2, 24, 40);
  b.cargo = BrowseCargo{.position = 50, .count = 100, .scroll_bar = true};
  EXPECT_EQ(SHOWBARPOZ(b), 5 + 1 + 51 / 5);
}

// ---- Drawing the bar ------------------------------------------------------------------------------

class ScrollBarTest : public UiTest {
 protected:
  //! A browse of `count` rows at rows 3..17 (15 rows), columns 2..30; its bar column is 32.
  void list(long long count, std::optional<bool> scroll_bar) {
    browse_.emplace(3, 2, 17, 30);
    browse_->cargo = BrowseCargo{.count = count, .scroll_bar = scroll_bar, .mouse = true};
    attach_array(*browse_);
    rt::widgets::BrowseColumn column;
    column.value = [this] { return Value("sor " + std::to_string(browse_cargo(*browse_)->position)); };
    column.width = 29;
    browse_->add_column(std::move(column));
    browse_->stabilize();
  }
  std::optional<Browse> browse_;
};

TEST_F(ScrollBarTest, RowsThatFitShowTheFrameLineInsteadOfTheBar) {
  struct Case {
    const char* above;
    const char* drawn;
  };
  const Case cases[] = {{"┐", "│"}, {"│", "│"}, {"╗", "║"}, {"║", "║"}, {"*", "*"}};
  for (const auto& c : cases) {
    screen().clear();
    screen().say(2, 32, rt::core::utf8_to_cp852(c.above), colour("GR+/B"));
    list(10, false);
    SHOWBAR(*browse_);
    for (int row = 3; row <= 17; ++row) {
      EXPECT_EQ(cells(row, 32, 1), c.drawn) << c.above << " row " << row;
      EXPECT_EQ(backend().attr(row, 32), colour("GR+/B"));
    }
  }
}

TEST_F(ScrollBarTest, TheBarShowsWhenAskedAlwaysOrWhenTheRowsDoNotFit) {
  for (auto [count, mode] : {std::pair{10LL, true}, std::pair{16LL, false}}) {
    screen().clear();
    list(count, mode);
    browse_cargo(*browse_)->position = count;
    SHOWBAR(*browse_);
    EXPECT_EQ(backend().cell(3, 32).ch, 30);
    EXPECT_EQ(backend().cell(17, 32).ch, 31);
    EXPECT_EQ(backend().attr(3, 32), colour("R/W"));
    EXPECT_EQ(backend().attr(4, 32), colour("N+/W"));
    EXPECT_EQ(backend().attr(16, 32), colour("W/N*"));  // the thumb on the last track row
  }
  screen().clear();
  list(40, std::nullopt);  // no bar at all
  SHOWBAR(*browse_);
  EXPECT_EQ(cells(3, 32, 1), " ");
  SHOWBAR(*browse_, true);
  EXPECT_EQ(backend().attr(4, 32), kDefaultAttr);
  browse_cargo(*browse_)->scroll_bar = true;
  SHOWBAR(*browse_, true);
  EXPECT_EQ(backend().attr(4, 32), colour("W/GB"));
}

// ---- An array browse driven by the input loop ---------------------------------------------------

//! Where the scroll bar stands on the screen: its column and the rows of its arrows.
struct BarPlace {
  int col = -1, top = -1, bottom = -1;
  int thumb = -1;
};

BarPlace find_bar(const HeadlessBackend& be) {
  BarPlace p;
  for (int row = 0; row < 45 && p.col < 0; ++row)
    for (int col = 0; col < 100; ++col)
      if (be.cell(row, col).ch == 30 && be.attr(row, col) == colour("R/W")) {
        p.col = col;
        p.top = row;
        break;
      }
  if (p.col < 0) return p;
  for (int row = p.top + 1; row < 45; ++row) {
    if (be.cell(row, p.col).ch == 31) {
      p.bottom = row;
      break;
    }
    if (be.attr(row, p.col) == colour("W/N*")) p.thumb = row;
  }
  return p;
}

std::vector<std::string> numbered(int n) {
  std::vector<std::string> rows;
  for (int i = 1; i <= n; ++i) rows.push_back("sor " + std::to_string(i));
  return rows;
}

//! Looks at the screen while the program waits: each look runs where its
//! Alt-B stands in the script (the input loop hands Alt-B to the console
//! hook) and may add further steps to the script.
class LookingTest : public UiTest {
 protected:
  LookingTest() {
    state().CONSOLE_ABLAK = [this](bool) {
      const std::function<void()> look = std::move(looks_.front());
      looks_.pop_front();
      look();
    };
  }
  void TearDown() override { EXPECT_EQ(backend().remaining(), 0u) << "steps of the script were never read"; }
  void look_then(std::function<void()> look) {
    looks_.push_back(std::move(look));
    backend().keys({K_ALT_B});
  }

 private:
  std::deque<std::function<void()>> looks_;
};

class PickListScrollTest : public LookingTest {};

TEST_F(PickListScrollTest, ThumbDraggedToTheLastTrackRowReachesTheLastRow) {
  look_then([this] {
    const BarPlace bar = find_bar(backend());
    ASSERT_EQ(bar.thumb, bar.top + 1);
    backend().mouse(K_LBUTTONDOWN, bar.thumb, bar.col, true);
    for (int row = bar.thumb + 1; row <= bar.bottom - 1; ++row)
      backend().mouse(K_MOUSEMOVE, row, bar.col, true);
    backend().mouse(K_LBUTTONUP, bar.bottom - 1, bar.col, false);
    look_then([this, bar] {
      EXPECT_EQ(find_bar(backend()).thumb, bar.bottom - 1);
      backend().keys({K_ENTER});
    });
  });
  EXPECT_EQ(TBRTOMB(numbered(40)), 40);
}

TEST_F(PickListScrollTest, ThumbDroppedMidTrackStandsThereWithTheRowItMeans) {
  BarPlace bar;
  int target = 0;
  look_then([this, &bar, &target] {
    bar = find_bar(backend());
    target = bar.top + 10;
    backend().mouse(K_LBUTTONDOWN, bar.thumb, bar.col, true);
    backend().mouse(K_MOUSEMOVE, target, bar.col, true);
    backend().mouse(K_LBUTTONUP, target, bar.col, false);
    look_then([this, &target] {
      EXPECT_EQ(find_bar(backend()).thumb, target);
      backend().keys({K_ENTER});
    });
  });
  const int chosen = TBRTOMB(numbered(300));
  // The first row whose thumb stands on the drop row: one track row per 300 / rows.
  const int rows = bar.bottom - bar.top + 1;
  auto thumb_of = [&](int position) {
    return bar.top + 1 + static_cast<int>(static_cast<double>(position) / (300.0 / rows));
  };
  EXPECT_EQ(thumb_of(chosen), target);
  EXPECT_LT(thumb_of(chosen - 1), target);
}

TEST_F(PickListScrollTest, TheWheelOverTheListMovesTheCursor) {
  look_then([this] {
    const BarPlace bar = find_bar(backend());
    for (int code : {K_MWBACKWARD, K_MWBACKWARD, K_MWBACKWARD, K_MWFORWARD, K_MWBACKWARD})
      backend().mouse(code, bar.top + 3, bar.col - 5, false);
    backend().keys({K_ENTER});
  });
  EXPECT_EQ(TBRTOMB(numbered(40)), 4);
}

// ---- Table browses ----------------------------------------------------------------------------

using rt::dbf::AreaIndex;
using rt::dbf::WorkArea;
using rt::dbf::Workspace;

//! The rows of `lista`: 36 records, KOD cycling "A", "B", "C" (12 each), NEV "nev01".."nev36".
class TableBrowseTest : public LookingTest {
 protected:
  TableBrowseTest() {
    rt::dbf::Table::create(dir_ / "lista.dbf", rt::dbf::Structure({{"KOD", 'C', 1}, {"NEV", 'C', 8}}));
    Workspace ws;
    WorkArea& a = ws.open(dir_ / "lista.dbf");
    for (int i = 1; i <= 36; ++i) {
      a.append_blank();
      a.put("KOD", Value(std::string(1, "ABC"[(i - 1) % 3])));
      a.put("NEV", Value(name(i)));
      a.unlock();
    }
    a.index()->index().create_tag("KOD", "KOD+NEV");
  }

  static std::string name(int i) { return (i < 10 ? "nev0" : "nev") + std::to_string(i); }

  //! Opens the table with its index (KOD order active) and a browse of NEV at
  //! rows 2..11, columns 2..20 of the screen (bar column 22).
  void open(bool natural = false) {
    area_ = &ws_.open(dir_ / "lista.dbf");
    index_ = area_->index();
    if (natural) index_->set_order(0u);
    browse_.emplace(2, 2, 11, 20);
    rt::widgets::BrowseColumn column;
    column.value = [this] { return area_->get("NEV"); };
    column.width = 19;
    browse_->add_column(std::move(column));
    attach_table(*browse_, *area_);
  }
  //! The browse state a table browse starts with.
  void start() {
    area_->go_top();
    const TablePosition at = table_position(*area_);
    browse_->cargo = BrowseCargo::for_table(at.position, at.count);
  }
  BrowseCargo& cargo() { return *browse_cargo(*browse_); }
  std::string current() { return rt::core::rtrim(area_->get("NEV").as_text()); }

  //! A list screen over the table, run by the one browse loop: the current NEV on Enter
  //! (or a click on the current row), "" on Esc.
  std::string run(bool edge_tone = false) {
    Menu bar{MenuItem{"[Kiválaszt(Enter)]"_852, K_ENTER, true, false, 0}};
    MENUSOR(bar);
    std::string chosen;
    const auto on_key = [this, &chosen](const MenuKey& key) {
      if (key == MenuKey(K_ESC)) return KeyOutcome::close;
      if (key != MenuKey(K_ENTER)) return KeyOutcome::ignored;
      chosen = current();
      return KeyOutcome::close;
    };
    run_browse({.browse = &*browse_, .bar = &bar, .edge_tone = edge_tone, .on_key = on_key});
    return chosen;
  }

  rt::dbf::testing::TempDir dir_;
  Workspace ws_;
  WorkArea* area_ = nullptr;
  AreaIndex* index_ = nullptr;
  std::optional<Browse> browse_;
};

TEST_F(TableBrowseTest, TheEdgeToneSoundsOnlyWhenAKeyHitsTheTopOrBottom) {
  open(true);
  start();
  const rt::term::ToneRecord edge{100, 2};
  const auto edge_tones = [&] { return std::ranges::count(backend().tones(), edge); };
  backend().keys({K_UP, K_DOWN, K_CTRL_PGDN, K_DOWN, K_ENTER});
  EXPECT_EQ(run(true), "nev36");
  EXPECT_EQ(edge_tones(), 2) << "Up on the first row and Down on the last";
  backend().keys({K_UP, K_CTRL_PGUP, K_UP, K_ENTER});
  EXPECT_EQ(run(), "nev01");
  EXPECT_EQ(edge_tones(), 2) << "a browse without the edge tone stays silent";
}

TEST_F(TableBrowseTest, SkippingTenFromTheLastButOneRecordStopsOnTheLast) {
  open(true);
  start();
  area_->go_to(35);
  cargo().position = 35;
  EXPECT_EQ(TABLASKIPPER(10, *browse_, *area_), 1);
  EXPECT_EQ(area_->recno(), 36u);
  EXPECT_FALSE(area_->eof());
  EXPECT_EQ(cargo().position, 36);
  EXPECT_EQ(TABLASKIPPER(-40, *browse_, *area_), -35);
  EXPECT_EQ(area_->recno(), 1u);
  EXPECT_EQ(cargo().position, 1);
  EXPECT_EQ(TABLASKIPPER(0, *browse_, *area_), 0);
  EXPECT_EQ(area_->recno(), 1u);
}

TEST_F(TableBrowseTest, DeletedRecordsArePassedOverAndNotCounted) {
  open(true);
  for (std::uint32_t r : {2u, 3u, 5u}) {
    area_->go_to(r);
    area_->lock_record();
    area_->delete_record();
    area_->unlock();
  }
  start();
  EXPECT_EQ(TABLASKIPPER(3, *browse_, *area_), 3);  // 4, 6, 7
  EXPECT_EQ(area_->recno(), 7u);
  EXPECT_EQ(cargo().position, 4);
  EXPECT_EQ(TABLASKIPPER(-5, *browse_, *area_), -3);
  EXPECT_EQ(area_->recno(), 1u);
  EXPECT_EQ(cargo().position, 1);
}

TEST_F(TableBrowseTest, AScopedOrderShowsOnlyItsKeysAndTheThumbFollowsThem) {
  open();
  index_->order()->set_scope("B", "B");
  start();
  EXPECT_EQ(cargo().count, 12);
  look_then([this] {
    EXPECT_EQ(cells(2, 2, 5), "nev02");
    EXPECT_EQ(cells(11, 2, 5), "nev29");
    const BarPlace bar = find_bar(backend());
    ASSERT_EQ(bar.col, 22);
    EXPECT_EQ(bar.thumb, 3);
    backend().mouse(K_LBUTTONDOWN, 3, 22, true);
    backend().mouse(K_MOUSEMOVE, 10, 22, true);
    backend().mouse(K_LBUTTONUP, 10, 22, false);
    look_then([this] {
      EXPECT_EQ(find_bar(backend()).thumb, 10);
      EXPECT_EQ(cells(11, 2, 5), "nev35");  // the last of the scope, no "C" row after it
      backend().keys({K_ENTER});
    });
  });
  EXPECT_EQ(run(), "nev35");
  EXPECT_EQ(cargo().position, 12);
  EXPECT_EQ(table_position(*area_).position, 12);

  backend().keys({K_CTRL_PGUP, K_DOWN, K_ENTER});
  EXPECT_EQ(run(), "nev05");
  EXPECT_EQ(cargo().position, 2);
  EXPECT_EQ(table_position(*area_).position, 2);
}

TEST_F(TableBrowseTest, AFilterIsHonouredByTheSkipperAndTheBrowse) {
  open();
  index_->set_filter([](WorkArea& a) { return rt::core::rtrim(a.get("NEV").as_text()).back() == '0'; },
                     "nev ends in 0");
  start();
  // nev10 (A), nev20 (B), nev30 (C) in key order.
  look_then([this] {
    EXPECT_EQ(cells(2, 2, 5), "nev10");
    EXPECT_EQ(cells(3, 2, 5), "nev20");
    EXPECT_EQ(cells(4, 2, 5), "nev30");
    EXPECT_EQ(cells(5, 2, 5), "     ");
    backend().keys({K_DOWN, K_DOWN, K_DOWN, K_ENTER});
  });
  EXPECT_EQ(run(), "nev30");
  EXPECT_EQ(TABLASKIPPER(-5, *browse_, *area_), -2);
  EXPECT_EQ(current(), "nev10");
}

TEST_F(TableBrowseTest, AJumpKeepsTheThumbInStepWithTheKeyPosition) {
  open();
  start();
  ASSERT_TRUE(index_->seek("B"));
  const TablePosition at = table_position(*area_);
  EXPECT_EQ(at.position, 13);
  EXPECT_EQ(at.count, 36);
  cargo().position = at.position;
  browse_->refresh_all();
  browse_->stabilize();
  SHOWBAR(*browse_);
  // 36 rows over the bar's 10 rows: 3.6 a row; INT(13 / 3.6) = 3 rows below the first track row.
  EXPECT_EQ(find_bar(backend()).thumb, 3 + 3);
  EXPECT_EQ(cells(2 + browse_->row_pos(), 2, 5), "nev02");
}

TEST_F(TableBrowseTest, RelatedAreasFollowTheBrowse) {
  rt::dbf::Table::create(dir_ / "kodok.dbf", rt::dbf::Structure({{"KOD", 'C', 1}, {"MEGN", 'C', 6}}));
  WorkArea& kodok = ws_.open(dir_ / "kodok.dbf");
  for (auto [kod, megn] : {std::pair{"C", "gamma"}, std::pair{"A", "alfa"}, std::pair{"B", "beta"}}) {
    kodok.append_blank();
    kodok.put("KOD", Value(kod));
    kodok.put("MEGN", Value(megn));
    kodok.unlock();
  }
  kodok.index()->index().create_tag("KOD", "KOD");
  kodok.index()->set_order("KOD");
  open(true);
  index_->add_relation("KOD", "KODOK");
  rt::widgets::BrowseColumn megn;
  megn.value = [&kodok] { return kodok.get("MEGN"); };
  browse_->add_column(std::move(megn));
  browse_->set_bounds(2, 2, 11, 40);
  start();
  browse_->stabilize();
  EXPECT_EQ(cells(2, 2, 26), "nev01               alfa  ");
  EXPECT_EQ(cells(3, 22, 4), "beta");
  EXPECT_EQ(cells(4, 22, 5), "gamma");
  browse_->go_bottom();
  browse_->stabilize();
  EXPECT_EQ(cells(11, 2, 26), "nev36               gamma ");
  EXPECT_EQ(cells(10, 22, 4), "beta");
  EXPECT_EQ(rt::core::rtrim(kodok.get("MEGN").as_text()), "gamma");
}

TEST_F(TableBrowseTest, NothingVisibleGivesAnEmptyBrowse) {
  open();
  index_->set_filter([](WorkArea&) { return false; }, ".F.");
  start();
  browse_->stabilize();
  EXPECT_EQ(browse_->rows_shown(), 0);
  EXPECT_EQ(TABLASKIPPER(1, *browse_, *area_), 0);
  EXPECT_EQ(TABLASKIPPER(-1, *browse_, *area_), 0);
}

// ---- Memos in lists --------------------------------------------------------------------------

// A long table: 10,000 rows in key order, moved with keys, the wheel and the thumb.
class LongTableBrowseTest : public TableBrowseTest {
 protected:
  LongTableBrowseTest() {
    Workspace ws;
    WorkArea& a = ws.open(dir_ / "lista.dbf");
    for (int i = 37; i <= 10000; ++i) {
      a.append_blank();
      a.put("KOD", Value(std::string(1, "ABC"[(i - 1) % 3])));
      a.put("NEV", Value(name(i)));
      a.unlock();
    }
  }
};

TEST_F(LongTableBrowseTest, KeysWheelAndThumbReachEveryPartOfTheOrder) {
  open();
  start();
  EXPECT_EQ(cargo().count, 10000);
  // KOD+NEV order: the first "A" row is nev01, the last "C" row is nev9999.
  backend().keys({K_CTRL_PGDN, K_ENTER});
  EXPECT_EQ(run(), "nev9999");
  EXPECT_EQ(table_position(*area_).position, 10000);

  backend().keys({K_CTRL_PGUP, K_PGDN, K_MWBACKWARD, K_ENTER});
  const std::string paged = run();
  EXPECT_EQ(table_position(*area_).position, 1 + 10 + 1) << paged;

  look_then([this] {
    const BarPlace bar = find_bar(backend());
    ASSERT_EQ(bar.col, 22);
    backend().mouse(K_LBUTTONDOWN, bar.thumb, 22, true);
    backend().mouse(K_MOUSEMOVE, 10, 22, true);
    backend().mouse(K_LBUTTONUP, 10, 22, false);
    look_then([this] {
      // Dropped on the last track row: the last row of the order.
      EXPECT_EQ(find_bar(backend()).thumb, 10);
      backend().keys({K_ENTER});
    });
  });
  EXPECT_EQ(run(), "nev9999");
  EXPECT_EQ(cargo().position, 10000);
}

TEST(OneLineMemo, JoinsLinesAndCutsOrPads) {
  struct Case {
    std::string memo;
    std::optional<int> width;
    bool pad;
    std::string line;
  };
  const Case cases[] = {
      {"első bekezdés\r\nmásodik", std::nullopt, false, "első bekezdés második"},
      {"szét ~vágott", std::nullopt, false, "szét vágott"},  // ~: a soft break
      {"üres\r\n\r\nsor", std::nullopt, false, "üres  sor"},
      {"vége   \r\n", std::nullopt, false, "vége"},
      {"abc def", 5, false, "abc d"},
      {"ab   cd", 4, false, "ab"},
      {"ab\r\ncd", 8, true, "ab cd   "},
      {"abcdefgh", 3, true, "abc"},
      {"", 3, true, "   "},
      // One line (no line feed) goes as it stands, its trailing blanks cut: a carriage return
      // without its line feed stays.
      {"egy sor  ", std::nullopt, false, "egy sor"},
      {"", std::nullopt, false, ""},
      {"   ", std::nullopt, false, ""},
      {"kocsi\rvissza ", std::nullopt, false, "kocsi\rvissza"},
      {"egy sor  ", 5, false, "egy s"},
      {"egy ", 6, true, "egy   "},
      {"sor vége\n", std::nullopt, false, "sor vége"},
  };
  for (const auto& c : cases) {
    const std::string memo =
        rt::core::strtran(rt::core::utf8_to_cp852(c.memo), "~", rt::widgets::kSoftBreak);
    EXPECT_EQ(SZMEMO(memo, c.width, c.pad), rt::core::utf8_to_cp852(c.line)) << c.memo;
  }
}

}  // namespace
}  // namespace framework
