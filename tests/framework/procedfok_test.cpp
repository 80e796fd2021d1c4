// Tests of the owner-scoped table layer: registry rows of the three kinds undone exactly,
// saved states, record reuse, copies, work-table names and files, and waiting on other processes.
#include "framework/procedfok.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data_fixture.h"
#include "framework/errorsys.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using rt::dbf::WorkArea;
using testing::DataTest;
namespace stdfs = std::filesystem;

using rt::dbf::workspace;
WorkArea& area_of(const char* alias) { return *workspace().find(alias); }
Value num(double v, int dec = 0) { return Value::number(v, dec); }

class ProcedfokTest : public DataTest {
 protected:
  ProcedfokTest() {
    make_table(dir(), "partner", {"KOD:C:5", "NEV:C:20"},
               {{"C3", "Gamma"}, {"A1", "Alfa"}, {"B2", "Beta"}}, {{"kod", "KOD"}, {"nev", "upper(NEV)"}});
    make_table(dir(), "tetel", {"KOD:C:5", "OSSZEG:N:10:2"}, {{"A1", num(5, 2)}, {"C3", num(7, 2)}},
               {{"kod", "KOD"}});
  }
};

TEST_F(ProcedfokTest, AFirstOpenIsANewRowAndItsCloseClosesTheArea) {
  EXPECT_FALSE(DBOPEN("mod.fn", "partner"));
  ASSERT_EQ(data().DBFEK.size(), 1u);
  const TableRequest& row = data().DBFEK[0];
  EXPECT_EQ(row.table, "PARTNER");
  EXPECT_EQ(row.alias, "PARTNER");
  EXPECT_EQ(row.owner, "MOD.FN");
  EXPECT_EQ(row.kind, OpenKind::nyitas);
  EXPECT_EQ(row.previous_folder, dir());
  EXPECT_EQ(row.previous_order, "KOD");  // the first tag is active after opening
  EXPECT_EQ(row.previous_recno, 2u);   // A1 comes first in KOD order
  EXPECT_EQ(workspace().current()->alias(), "PARTNER");

  DBCLOSE("MOD.FN");
  EXPECT_TRUE(data().DBFEK.empty());
  EXPECT_EQ(workspace().find("PARTNER"), nullptr);
}

// Order, filter, relation and record of the first owner, as the second owner finds them.
void set_first_state() {
  rt::dbf::AreaIndex& ix = area_index("PARTNER");
  ix.set_order(2u);
  ix.set_filter("KOD <> \"B2\"");
  ix.add_relation("KOD", "TETEL");
  area_of("PARTNER").go_to(1);
}

void expect_first_state() {
  rt::dbf::AreaIndex& ix = area_index("PARTNER");
  EXPECT_EQ(ix.order_number(), 2u);
  EXPECT_EQ(ix.filter_text(), "KOD <> \"B2\"");
  ASSERT_EQ(ix.relations().size(), 1u);
  EXPECT_EQ(ix.relations()[0].expr_text, "KOD");
  EXPECT_EQ(ix.relations()[0].target, "TETEL");
  EXPECT_EQ(area_of("PARTNER").recno(), 1u);
  EXPECT_EQ(area_of("TETEL").recno(), 2u);  // the related area follows C3
}

void change_state() {
  rt::dbf::AreaIndex& ix = area_index("PARTNER");
  ix.set_order(1u);
  ix.set_filter("");
  ix.clear_relations();
  area_of("PARTNER").go_to(3);
}

TEST_F(ProcedfokTest, ASecondOwnerSelectsAndItsCloseBringsBackTheFirstOwnersState) {
  DBOPEN("first", "tetel");
  DBOPEN("first", "partner");
  set_first_state();

  EXPECT_FALSE(DBOPEN("second", "partner"));
  ASSERT_EQ(data().DBFEK.size(), 3u);
  const TableRequest& row = data().DBFEK[2];
  EXPECT_EQ(row.kind, OpenKind::select);
  EXPECT_EQ(row.previous_order, "NEV");
  EXPECT_EQ(row.previous_filter, "KOD <> \"B2\"");
  EXPECT_EQ(row.previous_relation, "KOD");
  EXPECT_EQ(row.previous_relation_target, "TETEL");
  EXPECT_EQ(row.previous_recno, 1u);

  change_state();
  workspace().select("TETEL");
  DBCLOSE("second");
  EXPECT_EQ(workspace().current()->alias(), "TETEL");  // the selection on entry stays
  ASSERT_EQ(data().DBFEK.size(), 2u);
  expect_first_state();
}

TEST_F(ProcedfokTest, WhenTheFirstOwnerClosesTheSecondOwnersRowGoesWithTheArea) {
  DBOPEN("first", "partner");
  DBOPEN("second", "partner");
  DBTAROL("second", "partner");
  DBCLOSE("first");
  EXPECT_EQ(workspace().find("PARTNER"), nullptr);
  EXPECT_TRUE(data().DBFEK.empty());
  EXPECT_TRUE(data().DBFPARAM.empty());
  DBCLOSE("second");  // nothing left to undo
  EXPECT_EQ(workspace().find("PARTNER"), nullptr);
}

// Another workstation drops a tag of the shared table while a second owner has it: the first
// owner's order comes back as the tag it named (now at another number), or, that tag gone, as
// an error naming it with the area in natural order and the rest of the close done.
struct DroppedTagCase {
  const char* name;
  const char* dropped;
  const char* order;  //!< the first owner's order after the close, "" natural
  bool error;
};

class ProcedfokDroppedTag : public ProcedfokTest, public ::testing::WithParamInterface<DroppedTagCase> {};

TEST_P(ProcedfokDroppedTag, TheFirstOwnersOrderComesBackByItsTag) {
  const DroppedTagCase& c = GetParam();
  DBOPEN("first", "partner");
  area_index("PARTNER").set_order("nev");
  DBOPEN("second", "partner");
  area_index("PARTNER").set_order("kod");
  {
    rt::dbf::Workspace elsewhere;
    elsewhere.open(dir() / "partner.dbf").index()->index().delete_tag(c.dropped);
  }
  if (c.error) {
    try {
      DBCLOSE("second");
      ADD_FAILURE() << "no error for the dropped tag";
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_NE(e.error().description.find("NEV"), std::string::npos) << e.error().description;
    }
  } else {
    DBCLOSE("second");
  }
  ASSERT_EQ(data().DBFEK.size(), 1u);
  EXPECT_EQ(area_index("PARTNER").order_name(), c.order);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcedfokDroppedTag,
                         ::testing::Values(DroppedTagCase{"ATagBeforeIt", "kod", "NEV", false},
                                           DroppedTagCase{"ItsOwnTag", "nev", "", true}),
                         [](const ::testing::TestParamInfo<DroppedTagCase>& info) { return std::string(info.param.name); });

struct ReopenCase {
  const char* name;
  bool exclusive;
  bool other_folder;
};

class ReopenTest : public ProcedfokTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenTest, AnotherModeOrFolderReopensAndTheCloseReopensAsBefore) {
  const ReopenCase c = GetParam();
  const stdfs::path other = dir() / "masik";
  stdfs::create_directories(other);
  for (const char* f : {"partner.dbf", "partner.cdx"}) stdfs::copy_file(dir() / f, other / f);
  DBOPEN("tetel.fn", "tetel");
  DBOPEN("first", "partner");
  set_first_state();

  EXPECT_TRUE(DBOPEN("second", "partner", c.other_folder ? other : stdfs::path(), {}, c.exclusive));
  const TableRequest& row = data().DBFEK.back();
  EXPECT_EQ(row.kind, OpenKind::ujranyit);
  EXPECT_FALSE(row.previous_exclusive);
  EXPECT_EQ(row.previous_folder, dir());
  EXPECT_EQ(area_of("PARTNER").table().exclusive(), c.exclusive);
  EXPECT_EQ(area_of("PARTNER").table().path().parent_path(), c.other_folder ? other : dir());

  change_state();
  DBCLOSE("second", "partner");
  EXPECT_FALSE(area_of("PARTNER").table().exclusive());
  EXPECT_EQ(area_of("PARTNER").table().path().parent_path(), dir());
  expect_first_state();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReopenTest,
                         ::testing::Values(ReopenCase{"exclusive", true, false}, ReopenCase{"folder", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A function that fails half-way through its work: what it opened anew is closed, the area
// it shared gets back the state of the owner further up, and the selection is the caller's.
TEST_F(ProcedfokTest, AnOwnerScopeUndoesItsOpensWhenAnExceptionPasses) {
  make_table(dir(), "naplo", {"KOD:C:3"}, {{"E00"}});
  DBOPEN("first", "tetel");
  DBOPEN("first", "partner");
  set_first_state();
  workspace().select("TETEL");
  try {
    OwnerScope tables("szlaker.szlakeret");
    WorkArea& partner = tables.open("partner");
    EXPECT_EQ(&partner, workspace().current());
    change_state();
    EXPECT_EQ(tables.open("naplo").alias(), "NAPLO");
    EXPECT_EQ(data().DBFEK.size(), 4u);
    throw std::runtime_error("the work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(workspace().find("NAPLO"), nullptr);
  ASSERT_EQ(data().DBFEK.size(), 2u);
  EXPECT_EQ(workspace().current()->alias(), "TETEL");
  expect_first_state();

  // The same on a normal exit; an owner with nothing open leaves everything alone.
  {
    OwnerScope tables("szlaker.szlakeret");
    tables.open("naplo");
    OwnerScope idle("senki");
  }
  EXPECT_EQ(workspace().find("NAPLO"), nullptr);
  EXPECT_EQ(data().DBFEK.size(), 2u);
  EXPECT_EQ(workspace().current()->alias(), "TETEL");
}

TEST_F(ProcedfokTest, ClosingForAnOwnerWithoutRowsChangesNothing) {
  DBOPEN("first", "partner");
  DBOPEN("first", "tetel");
  workspace().select("PARTNER");
  area_of("PARTNER").go_to(3);
  DBCLOSE("nobody");
  DBCLOSE("first", "nincs");
  EXPECT_EQ(data().DBFEK.size(), 2u);
  EXPECT_EQ(workspace().current()->alias(), "PARTNER");
  EXPECT_EQ(area_of("PARTNER").recno(), 3u);
}

TEST_F(ProcedfokTest, IndexCheckRunsAfterANewOpenOnly) {
  std::vector<std::string> calls;
  INDEX_ELL.install([&](const stdfs::path& folder, const std::string& table, const std::string& alias, bool excl) {
    calls.push_back(folder.string() + "|" + table + "|" + alias + "|" + (excl ? "T" : "F"));
  });
  DBOPEN("a", "partner", {}, "p2");
  DBOPEN("b", "partner", {}, "P2");
  DBOPEN("a", "tetel", {}, {}, false, false);
  INDEX_ELL.uninstall();
  EXPECT_EQ(calls, std::vector<std::string>{dir().string() + "|PARTNER|P2|F"});
}

TEST_F(ProcedfokTest, SavedStatesComeBackAndAWrongAliasIsTold) {
  DBOPEN("o", "tetel");
  DBOPEN("o", "partner");
  set_first_state();
  DBTAROL("o", "partner");
  DBTAROL("o", "nincs");  // not open: nothing saved
  ASSERT_EQ(data().DBFPARAM.size(), 1u);
  change_state();
  workspace().select("TETEL");
  DBVISSZA("o");
  EXPECT_TRUE(data().DBFPARAM.empty());
  EXPECT_EQ(workspace().current()->alias(), "PARTNER");
  expect_first_state();

  backend().keys({13});
  DBVISSZA("o", "Nincs");
  EXPECT_TRUE(backend().ever_showed("Jó az alias név? Nincs"));
}

TEST_F(ProcedfokTest, AMissingOrDamagedTableIsARunTimeError) {
  EXPECT_THROW(DBOPEN("o", "nincsilyen"), rt::core::RuntimeError);
  std::ofstream(dir() / "rossz.dbf") << "not a table";
  try {
    DBOPEN("o", "rossz");
    ADD_FAILURE() << "a damaged table opened";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
  }
  EXPECT_TRUE(data().DBFEK.empty());
}

// ---- Records ----

TEST_F(ProcedfokTest, AddRecInAnOrderAppendsWhenTheFirstRecordIsLive) {
  DBOPEN("o", "partner");
  WorkArea& a = area_of("PARTNER");
  a.go_to(1);  // C3: last in KOD order, deleted without blanking
  REC_LOCK();
  a.delete_record();
  a.unlock();
  ADD_REC();
  EXPECT_EQ(a.recno(), 4u);
  EXPECT_EQ(a.record_count(), 4u);
  EXPECT_TRUE(a.table().record_locked(4));
  EXPECT_TRUE(rt::dbf::deleted_hidden());
}

struct ReuseCase {
  const char* name;
  std::uint32_t order;
};

class ReuseTest : public ProcedfokTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ReuseTest, AddRecTakesBackABlankedRecord) {
  DBOPEN("o", "partner");
  area_index("PARTNER").set_order(GetParam().order);
  WorkArea& a = area_of("PARTNER");
  a.go_to(3);
  RECTORL();
  EXPECT_TRUE(a.deleted());
  EXPECT_TRUE(a.blank());
  a.go_top();
  ADD_REC();
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.record_count(), 3u);
  EXPECT_FALSE(a.deleted());
  EXPECT_TRUE(a.blank());
  EXPECT_FALSE(a.table().record_locked(3));  // callers lock before writing
  REC_LOCK();
  a.put("KOD", Value("D4"));
  a.unlock();
  a.go_to(3);
  EXPECT_EQ(a.get("KOD").as_text(), "D4   ");
}

// A record taken back under the file lock is written under it: the file lock stays.
TEST_P(ReuseTest, AddRecUnderTheFileLockKeepsIt) {
  DBOPEN("o", "partner");
  area_index("PARTNER").set_order(GetParam().order);
  WorkArea& a = area_of("PARTNER");
  a.go_to(3);
  RECTORL();
  FIL_LOCK();
  ADD_REC();
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_FALSE(a.deleted());
  EXPECT_TRUE(a.table().file_locked());
  a.put("KOD", Value("D4"));
  a.unlock();
  EXPECT_FALSE(a.table().file_locked());
  a.go_to(3);
  EXPECT_EQ(a.get("KOD").as_text(), "D4   ");
}

INSTANTIATE_TEST_SUITE_P(Orders, ReuseTest,
                         ::testing::Values(ReuseCase{"natural", 0}, ReuseCase{"kod", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two workstations and one deleted record: this process finds record 1 deleted and waits for
// its lock, which another process holds and, while this one waits, takes the record for a row
// of its own (or lets it go untouched). The waiting ADD_REC must not take a record that is no
// longer deleted: it looks on, reusing the next deleted record its order and filter reach, or
// appends.
struct ReuseRaceCase {
  const char* name;
  std::uint32_t order;
  const char* filter;
  std::vector<std::uint32_t> deleted;
  bool other_takes;       // the other process recalls record 1 and writes its own row
  std::uint32_t expected;  // the record this process ends on
};

void PrintTo(const ReuseRaceCase& c, std::ostream* out) { *out << c.name; }

class ReuseRaceTest : public ProcedfokTest, public ::testing::WithParamInterface<ReuseRaceCase> {};

TEST_P(ReuseRaceTest, AddRecTakesARecordOnlyWhileItIsStillDeleted) {
  const ReuseRaceCase& c = GetParam();
  DBOPEN("o", "partner");
  for (std::uint32_t r : c.deleted) {
    area_of("PARTNER").go_to(r);
    RECTORL();
  }
  DBCLOSE();
  const pid_t child = other_workstation([&](const testing::OtherWorkstation& peer) {
    rt::dbf::Workspace other;
    WorkArea& b = other.open(dir() / "partner.dbf");
    b.index()->set_order(std::uint32_t{0});
    b.go_to(1);
    if (!b.deleted() || !b.lock_record() || !peer.ready()) return 1;
    peer.until_waited_for();
    if (c.other_takes) {
      b.recall();
      b.put("KOD", Value("X9"));
      b.put("NEV", Value("Other"));
    }
    b.unlock();
    return 0;
  });
  ASSERT_GT(child, 0);

  DBOPEN("o", "partner");
  area_index("PARTNER").set_order(c.order);
  if (*c.filter) area_index("PARTNER").set_filter(c.filter);
  WorkArea& a = area_of("PARTNER");
  ADD_REC();
  REC_LOCK();
  a.put("KOD", Value("P1"));
  a.put("NEV", Value("Mine"));
  a.unlock();
  EXPECT_EQ(a.recno(), c.expected);
  EXPECT_TRUE(backend().ever_showed("A program rekord foglalásra várakozik."))
      << "the race did not happen: record 1 was not waited for";
  expect_ended_well(child);

  area_index("PARTNER").clear_filter();
  a.go_to(1);
  EXPECT_EQ(a.get("KOD").as_text(), c.other_takes ? "X9   " : (c.expected == 1 ? "P1   " : "     "));
  a.go_to(c.expected);
  EXPECT_EQ(a.get("KOD").as_text(), "P1   ");
  EXPECT_EQ(a.record_count(), c.expected == 4 ? 4u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    OrdersAndFilters, ReuseRaceTest,
    ::testing::Values(
        ReuseRaceCase{"natural_next_deleted", 0, "", {1, 3}, true, 3},
        ReuseRaceCase{"natural_appends", 0, "", {1}, true, 4},
        ReuseRaceCase{"natural_untouched_is_reused", 0, "", {1, 3}, false, 1},
        ReuseRaceCase{"kod_next_blank", 1, "", {1, 3}, true, 3},
        ReuseRaceCase{"kod_appends", 1, "", {1}, true, 4},
        ReuseRaceCase{"nev_untouched_is_reused", 2, "", {1, 3}, false, 1},
        // The other row passes the filter too, so the waiting ADD_REC sees it live.
        ReuseRaceCase{"filtered_next_deleted", 0, "NEV <> \"Alfa\"", {1, 3}, true, 3},
        ReuseRaceCase{"ordered_filtered_appends", 2, "NEV <> \"Beta\"", {1}, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of new records through ReusableRecords: each add stands on the record ADD_REC stands
// on, and the table ends as a run of ADD_REC leaves its twin, opened and damaged alike. Held
// alone in natural order the deleted records are found once; any other area is ADD_REC's.
struct RunCase {
  const char* name;
  bool exclusive;
  std::uint32_t order;        // 0: natural order
  std::uint32_t order_later;  // set after the first add (0: none)
  const char* filter;
  std::vector<std::uint32_t> blanked;  // RECTORL, in this order
  std::vector<std::uint32_t> flagged;  // flagged deleted, fields kept
  int adds;
  std::vector<std::uint32_t> expected;  // the record of each add
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class ReusableRecordsTest : public ProcedfokTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  ReusableRecordsTest() {
    for (const char* name : {"egyik", "masik"})
      make_table(dir(), name, {"KOD:C:5", "NEV:C:20"},
                 {{"F6", "Hat"}, {"B2", "Ketto"}, {"E5", "Ot"}, {"A1", "Egy"}, {"D4", "Negy"}, {"C3", "Harom"}},
                 {{"kod", "KOD"}});
  }
  //! Damages `table` as the case says, then makes `adds` new rows through `add`, which leaves
  //! each locked with its KOD written; the records written, in order.
  std::vector<std::uint32_t> run(const char* table, const std::function<void(WorkArea&, int)>& add) {
    const RunCase& c = GetParam();
    DBOPEN("o", table, dir(), {}, c.exclusive);
    WorkArea& a = current_area();
    area_index(a).set_order(c.order);
    if (*c.filter) area_index(a).set_filter(c.filter);
    for (std::uint32_t r : c.blanked) {
      a.go_to(r);
      RECTORL();
    }
    for (std::uint32_t r : c.flagged) {
      a.go_to(r);
      REC_LOCK();
      a.delete_record();
      a.unlock();
    }
    std::vector<std::uint32_t> written;
    for (int i = 0; i < c.adds; ++i) {
      if (i == 1 && c.order_later) area_index(a).set_order(c.order_later);
      add(a, i);
      EXPECT_FALSE(a.deleted()) << table << " add " << i;
      EXPECT_TRUE(rt::dbf::deleted_hidden());
      EXPECT_EQ(a.get("KOD").as_text(), rt::core::padr("N" + std::to_string(i), 5)) << table << " add " << i;
      a.put("NEV", Value("Uj"));
      a.unlock();
      written.push_back(a.recno());
    }
    DBCLOSE("o");
    return written;
  }
};

TEST_P(ReusableRecordsTest, EachAddStandsWhereAddRecStands) {
  const RunCase& c = GetParam();
  std::optional<ReusableRecords> reusable;
  const std::vector<std::uint32_t> ours = run("egyik", [&](WorkArea& a, int i) {
    if (i == 0) reusable.emplace(a);
    workspace().select(0);  // add() selects the area itself
    reusable->add({{a.field_pos("KOD"), Value("N" + std::to_string(i))}});
  });
  const std::vector<std::uint32_t> theirs = run("masik", [](WorkArea& a, int i) {
    ADD_REC();
    REC_LOCK();
    a.put("KOD", Value("N" + std::to_string(i)));
  });
  EXPECT_EQ(ours, c.expected);
  EXPECT_EQ(theirs, c.expected);
  std::ifstream one(dir() / "egyik.dbf", std::ios::binary), two(dir() / "masik.dbf", std::ios::binary);
  const std::string a{std::istreambuf_iterator<char>(one), {}}, b{std::istreambuf_iterator<char>(two), {}};
  EXPECT_TRUE(a == b) << "the tables differ";
  // The keys of the new rows reached the tag: a seek finds each.
  DBOPEN("o", "egyik", dir());
  area_index("EGYIK").set_order("kod");
  for (int i = 0; i < c.adds; ++i) {
    EXPECT_TRUE(area_index("EGYIK").seek("N" + std::to_string(i), true)) << i;
    EXPECT_EQ(area_of("EGYIK").recno(), c.expected[static_cast<std::size_t>(i)]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReusableRecordsTest,
    ::testing::Values(
        RunCase{"held_none_deleted_appends", true, 0, 0, "", {}, {}, 2, {7, 8}},
        RunCase{"held_deleted_in_record_order_then_appends", true, 0, 0, "", {5, 2}, {}, 3, {2, 5, 7}},
        RunCase{"held_flagged_only_is_taken_back", true, 0, 0, "", {}, {4}, 2, {4, 7}},
        RunCase{"held_more_deleted_than_adds", true, 0, 0, "", {6, 1}, {3}, 2, {1, 3}},
        RunCase{"held_every_record_deleted", true, 0, 0, "", {1, 2, 3, 4, 5, 6}, {}, 7, {1, 2, 3, 4, 5, 6, 7}},
        RunCase{"shared_natural", false, 0, 0, "", {5, 2}, {}, 3, {2, 5, 7}},
        // In an order the first record of the order decides: a flagged one keeps its key.
        RunCase{"held_in_an_order", true, 1, 0, "", {5}, {2}, 3, {5, 7, 8}},
        // Once in an order the first record of the order decides, not the deleted records found.
        RunCase{"held_order_set_after_the_start", true, 0, 1, "", {}, {5, 2}, 3, {2, 7, 8}},
        RunCase{"held_filtered", true, 0, 0, "NEV <> \"Ketto\"", {3}, {2}, 3, {3, 7, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

// ADD_REC with the new row's values stands on the record ADD_REC stands on, locked, holding
// them, and leaves the table as ADD_REC, REC_LOCK and a put of each leave its twin. An appended
// row reaches the disk whole with its keys: another open of the table finds it by its key
// before the writer lets it go. A record taken back is filled as before, found once written.
struct AddValuesCase {
  const char* name;
  std::uint32_t order;                 // 0: natural order
  std::vector<std::uint32_t> blanked;  // RECTORL, in this order
  bool file_lock;                      // FIL_LOCK before the add
  std::uint32_t expected;              // the record the add stands on
  bool found_at_once;                  // another open finds the row before the unlock (no file lock)
};

void PrintTo(const AddValuesCase& c, std::ostream* out) { *out << c.name; }

class AddValuesTest : public ProcedfokTest, public ::testing::WithParamInterface<AddValuesCase> {
 protected:
  AddValuesTest() {
    for (const char* name : {"egyik", "masik"})
      make_table(dir(), name, {"KOD:C:5", "NEV:C:20", "OSSZEG:N:10:2"},
                 {{"F6", "Hat", num(6, 2)}, {"B2", "Ketto", num(2, 2)}, {"E5", "Ot", num(5, 2)}},
                 {{"kod", "KOD"}, {"nev", "upper(NEV)"}});
  }
  //! Opens `table` shared, blanks and locks as the case says and adds the row N1 / Uj / 12.34
  //! through `add`; then `meanwhile` runs before the row is let go.
  std::uint32_t run(const char* table, const std::function<void(WorkArea&)>& add,
                    const std::function<void()>& meanwhile) {
    const AddValuesCase& c = GetParam();
    DBOPEN("o", table);
    WorkArea& a = current_area();
    area_index(a).set_order(c.order);
    for (std::uint32_t r : c.blanked) {
      a.go_to(r);
      RECTORL();
    }
    if (c.file_lock) FIL_LOCK();
    add(a);
    const std::uint32_t at = a.recno();
    EXPECT_FALSE(a.deleted()) << table;
    EXPECT_TRUE(c.file_lock ? a.table().file_locked() : a.table().record_locked(at)) << table;
    EXPECT_EQ(a.get("KOD").as_text(), "N1   ") << table;
    EXPECT_EQ(a.get("OSSZEG").as_number(), 12.34) << table;
    EXPECT_TRUE(rt::dbf::deleted_hidden());
    meanwhile();
    a.unlock();
    DBCLOSE("o");
    return at;
  }
};

TEST_P(AddValuesTest, StandsWhereAddRecStandsAndAnAppendIsWholeAtOnce) {
  const AddValuesCase& c = GetParam();
  //! Whether an open of its own finds N1 in `table` by its key, and on which record.
  const auto found = [&](const char* table) -> std::uint32_t {
    rt::dbf::Workspace other;
    WorkArea& b = other.open(dir() / (std::string(table) + ".dbf"));
    b.index()->set_order(std::uint32_t{1});
    return b.index()->seek("N1", true) ? b.recno() : 0;
  };
  const std::uint32_t ours = run(
      "egyik",
      [](WorkArea& a) {
        workspace().select(a.number());
        ADD_REC({{a.field_pos("KOD"), Value("N1")}, {a.field_pos("NEV"), Value("Uj")},
                 {a.field_pos("OSSZEG"), num(12.34, 2)}});
      },
      [&] {
        // Under the file lock another open's seek waits for the index, as the writer holds it.
        if (!c.file_lock) {
          EXPECT_EQ(found("egyik"), c.found_at_once ? c.expected : 0u);
        }
      });
  const std::uint32_t theirs = run(
      "masik",
      [](WorkArea& a) {
        ADD_REC();
        REC_LOCK();
        a.put("KOD", Value("N1"));
        a.put("NEV", Value("Uj"));
        a.put("OSSZEG", num(12.34, 2));
      },
      [] {});
  EXPECT_EQ(ours, c.expected);
  EXPECT_EQ(theirs, c.expected);
  EXPECT_EQ(found("egyik"), c.expected);
  for (const char* kind : {".dbf", ".cdx"}) {
    std::ifstream one(dir() / (std::string("egyik") + kind), std::ios::binary),
        two(dir() / (std::string("masik") + kind), std::ios::binary);
    const std::string a{std::istreambuf_iterator<char>(one), {}}, b{std::istreambuf_iterator<char>(two), {}};
    EXPECT_TRUE(a == b) << "the " << kind << " files differ";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Adds, AddValuesTest,
    ::testing::Values(AddValuesCase{"natural_appends", 0, {}, false, 4, true},
                      AddValuesCase{"kod_appends", 1, {}, false, 4, true},
                      AddValuesCase{"natural_takes_back", 0, {2}, false, 2, false},
                      AddValuesCase{"nev_takes_back", 2, {3}, false, 3, false},
                      AddValuesCase{"under_the_file_lock_appends", 1, {}, true, 4, true},
                      // Taken back under the file lock, the record is written under it.
                      AddValuesCase{"under_the_file_lock_takes_back", 1, {1}, true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcedfokTest, RecTorlBlanksTheAliasRecordAndKeepsTheSelection) {
  DBOPEN("o", "partner");
  DBOPEN("o", "tetel");
  area_of("PARTNER").go_to(2);
  RECTORL("partner");
  EXPECT_EQ(workspace().current()->alias(), "TETEL");
  WorkArea& p = area_of("PARTNER");
  p.go_to(2);
  EXPECT_TRUE(p.deleted());
  EXPECT_TRUE(p.blank());
  EXPECT_FALSE(p.table().record_locked(2));
}

TEST_F(ProcedfokTest, EmptyAreaMeansNoVisibleRecord) {
  make_table(dir(), "ures", {"KOD:C:5"}, {});
  DBOPEN("o", "ures");
  EXPECT_TRUE(URES_DBF());
  DBOPEN("o", "partner");
  EXPECT_FALSE(URES_DBF());
  area_index("PARTNER").set_filter("KOD = \"X\"");
  area_of("PARTNER").go_top();
  EXPECT_TRUE(URES_DBF());
}

struct CopyCase {
  const char* except;
  const char* kod;   // what KOD of the target holds afterwards
  const char* nev;
  const char* megj;
};

class CopyTest : public ProcedfokTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, RekordMasolCopiesSameNameAndTypeLeavingOutTheExceptNames) {
  const CopyCase c = GetParam();
  make_table(dir(), "forras", {"KOD:C:5", "NEV:C:20", "OSSZEG:N:10:2", "MEGJ:C:10"}, {{"K1", "Nev", num(12.5, 2), "M"}});
  make_table(dir(), "cel", {"MEGJ:C:4", "OSSZEG:C:10", "NEV:C:10", "KOD:C:5"}, {{"m", "o", "n", "k"}});
  DBOPEN("o", "forras");
  DBOPEN("o", "cel");
  workspace().select("FORRAS");
  REKORDMASOL("forras", "cel", c.except);
  EXPECT_EQ(workspace().current()->alias(), "FORRAS");
  WorkArea& to = area_of("CEL");
  EXPECT_EQ(rt::core::rtrim(to.get("KOD").as_text()), c.kod);
  EXPECT_EQ(rt::core::rtrim(to.get("NEV").as_text()), c.nev);
  EXPECT_EQ(rt::core::rtrim(to.get("MEGJ").as_text()), c.megj);
  EXPECT_EQ(rt::core::rtrim(to.get("OSSZEG").as_text()), "o");  // N into C: not the same type
  EXPECT_FALSE(to.table().record_locked(1));
}

INSTANTIATE_TEST_SUITE_P(Excepts, CopyTest,
                         ::testing::Values(CopyCase{"", "K1", "Nev", "M"}, CopyCase{"kod;nev", "k", "n", "M"},
                                           CopyCase{"XMEGJX", "K1", "Nev", "m"}));

TEST_F(ProcedfokTest, RekDuplikalCopiesIntoANewRecordAndStaysOnIt) {
  DBOPEN("o", "tetel");
  WorkArea& a = area_of("TETEL");
  a.go_to(2);
  REK_DUPLIKAL();
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(a.get("KOD").as_text(), "C3   ");
  EXPECT_EQ(a.get("OSSZEG").as_number(), 7.0);
  EXPECT_FALSE(a.table().record_locked(3));
}

// ---- Names and work tables ----

TEST(Lecserel, MakesTextsSafeForFileNames) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Fő út 12."_852, "FO_UT_12"},
      {"a  b c"_852, "A_B_C"},
      {"Árvíztűrő tükörfúrógép"_852, "ARVIZTURO_TUKORFUROGEP"},
      {"x/y\\z:(1)<2>?!*&;,\"'"_852, "XYZ12"},
      {"Kft. ß"_852, "KFT__"},
  };
  for (const Case& c : cases) EXPECT_EQ(LECSEREL(c.in), c.out) << rt::core::cp852_to_utf8(c.in);
}

TEST_F(ProcedfokTest, UniqueSkipsTakenNamesAndClearsLeftovers) {
  std::ofstream(dir() / "MN000001.dbf") << "";
  std::ofstream(dir() / "MN000002.cdx") << "";
  std::ofstream(dir() / "mn000002.fpt") << "";
  EXPECT_EQ(UNIQUE("MN", ".DBF"), "MN000002");
  EXPECT_FALSE(stdfs::exists(dir() / "MN000002.cdx"));
  EXPECT_FALSE(stdfs::exists(dir() / "mn000002.fpt"));

  std::ofstream(dir() / "LI000001TF.dbf") << "";
  const std::vector<std::string> suffixes{"TT", "TF", "TA", "CC"};
  EXPECT_EQ(UNIQUE("LI", ".dbf", dir(), 8, suffixes), "LI000002");
  EXPECT_EQ(UNIQUE("LI", ".txt", dir(), 10, {}), "LI00000001");
}

TEST(WorkField, TheFirstMatchingRuleDecides) {
  struct Case {
    const char* name;
    char type;
    std::uint32_t width;
    int decimals;
  };
  const Case cases[] = {
      {"kpoz", 'N', 3, 0},       {" Sor ", 'C', 255, 0},   {"REC1", 'N', 7, 0},     {"EC", 'N', 7, 0},
      {"datum", 'C', 8, 0},      {"SZLA_KELTE", 'C', 8, 0}, {"SZOVEG", 'M', 10, 0},  {"NETTOERTEK", 'N', 15, 2},
      {"KOD", 'C', 5, 0},        {"SOR1", 'N', 5, 0},       {"FORD_AFA", 'C', 1, 0}, {"UJHIVSZAM", 'C', 30, 0},
      {"CEG", 'C', 10, 0},       {"AFA_ALAP", 'N', 15, 0}, {"ADOALAP", 'N', 15, 0}, {"TAZON2", 'C', 6, 0},
      {"BIZTIPUS", 'C', 2, 0},
  };
  for (const Case& c : cases) {
    const auto f = work_field(c.name);
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->type, c.type) << c.name;
    EXPECT_EQ(f->width, c.width) << c.name;
    EXPECT_EQ(f->decimals, c.decimals) << c.name;
  }
  EXPECT_FALSE(work_field("MOD"));
  EXPECT_FALSE(work_field(""));
}

std::vector<std::string> specs_of(const stdfs::path& file) {
  auto t = rt::dbf::Table::open(file);
  std::vector<std::string> out;
  for (const auto& f : t->structure().fields()) out.push_back(rt::dbf::field_spec(f));
  return out;
}

TEST_F(ProcedfokTest, FileLetreBuildsTheFieldsFromTheDictionary) {
  FILE_LETRE({"cegkod", "jel", "mod"}, "MN000001");
  EXPECT_EQ(specs_of(dir() / "MN000001.dbf"),
            (std::vector<std::string>{rt::dbf::field_spec({"CEGKOD", 'C', 10}), rt::dbf::field_spec({"JEL", 'C', 1}),
                                      rt::dbf::field_spec({"MOD", 'C', 1})}));
  FILE_LETRE({""}, "MN000002", dir() / "");
  EXPECT_EQ(specs_of(dir() / "MN000002.dbf"),
            (std::vector<std::string>{rt::dbf::field_spec({"KPOZ", 'N', 3}), rt::dbf::field_spec({"SOR", 'C', 255}),
                                      rt::dbf::field_spec({"REC", 'N', 7}), rt::dbf::field_spec({"SZOVEG", 'M', 10})}));
  EXPECT_TRUE(stdfs::exists(dir() / "MN000002.fpt"));
  EXPECT_THROW(FILE_LETRE({"mod"}, "MN000003"), rt::core::RuntimeError);
}

TEST_F(ProcedfokTest, WorkTablesAreDeletedWhenClosed) {
  FILE_LETRE({""}, "MN000001");
  FILE_LETRE({"kod"}, "MN000002");
  DBOPEN("o", "MN000001");
  DBOPEN("p", "MN000002");
  DBOPEN("p", "partner");
  DBCLOSE("o");
  EXPECT_FALSE(stdfs::exists(dir() / "MN000001.dbf"));
  EXPECT_FALSE(stdfs::exists(dir() / "MN000001.fpt"));
  EXPECT_TRUE(stdfs::exists(dir() / "MN000002.dbf"));
  DBCLOSE();
  EXPECT_FALSE(stdfs::exists(dir() / "MN000002.dbf"));
  EXPECT_TRUE(stdfs::exists(dir() / "partner.dbf"));
  EXPECT_EQ(workspace().highest(), 0);
  EXPECT_TRUE(data().DBFEK.empty());
}

TEST_F(ProcedfokTest, ListaTablaZarasClosesAndDeletesTheFourReportTables) {
  const char* aliases[] = {"tablafej", "tabfej", "tabla", "cellak"};
  const char* suffixes[] = {"TT", "TF", "TA", "CC"};
  for (int i = 0; i < 4; ++i) {
    FILE_LETRE({""}, std::string("LI000001") + suffixes[i]);
    DBOPEN("lista", std::string("LI000001") + suffixes[i], {}, aliases[i]);
  }
  LISTATABLAZARAS("lista", "LI000001");
  EXPECT_EQ(workspace().highest(), 0);
  EXPECT_TRUE(data().DBFEK.empty());
  for (const char* s : suffixes) {
    EXPECT_FALSE(stdfs::exists(dir() / (std::string("LI000001") + s + ".dbf"))) << s;
    EXPECT_FALSE(stdfs::exists(dir() / (std::string("LI000001") + s + ".fpt"))) << s;
  }
}

// A list's tables closed while a fill holds their keys in memory (hold_index_keys) go without
// those keys being written; the close of another prefix's list leaves the tables open under
// the same aliases as they are: closed by their owner's name, their held keys written, each key
// found again after a reopen.
TEST_F(ProcedfokTest, ListaTablaZarasDropsTheHeldKeysOfItsOwnTablesOnly) {
  const char* aliases[] = {"tablafej", "tabfej", "tabla", "cellak"};
  const char* suffixes[] = {"TT", "TF", "TA", "CC"};
  struct Case {
    const char* name;
    const char* closed;  // the prefix closed
    bool ended;          // the keys written before the close
  };
  const Case cases[] = {{"the list's own tables, the fill open", "LI000001", false},
                        {"the list's own tables, the fill ended", "LI000001", true},
                        {"another list's prefix, the fill open", "LI000002", false}};
  const std::vector<std::string> codes = {"c", "a", "b"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) {
      const std::string name = std::string("LI000001") + suffixes[i];
      FILE_LETRE({"kod"}, name);
      DBOPEN("lista", name, {}, aliases[i], true);
      WorkArea& area = *workspace().find(aliases[i]);
      area_index(area).index().create_tag("kod", "kod");
      hold_index_keys(area);
      for (const std::string& code : codes) {
        area.append_blank();
        area.put("KOD", Value(code));
        area.unlock();
      }
      if (c.ended) write_held_keys(area);
    }
    LISTATABLAZARAS("lista", c.closed);
    EXPECT_EQ(workspace().highest(), 0);
    const bool gone = std::string(c.closed) == "LI000001";
    for (const char* s : suffixes) {
      const std::string name = std::string("LI000001") + s;
      EXPECT_EQ(stdfs::exists(dir() / (name + ".dbf")), !gone) << s;
      EXPECT_EQ(stdfs::exists(dir() / (name + ".cdx")), !gone) << s;
      if (gone) continue;
      DBOPEN("ujra", name, {}, "ujra", true);
      WorkArea& again = *workspace().find("ujra");
      ASSERT_TRUE(area_index(again).set_order("kod")) << s;
      for (const std::string& code : codes) {
        EXPECT_TRUE(area_index(again).seek(code)) << s << " " << code;
        EXPECT_EQ(again.recno(), static_cast<std::uint32_t>(std::find(codes.begin(), codes.end(), code) - codes.begin() + 1));
      }
      DBCLOSE("ujra");
      for (const char* ext : {".dbf", ".cdx"}) stdfs::remove(dir() / (name + ext));
    }
  }
}

// ---- Waiting on another workstation ----

struct WaitCase {
  const char* name;
  //! What the other process holds on its own open of partner.dbf.
  std::function<void(rt::dbf::Table&)> hold;
  bool other_exclusive;
  //! What this process then does, waiting.
  std::function<void()> act;
  std::string note;  // UTF-8
};

class WaitTest : public ProcedfokTest, public ::testing::WithParamInterface<WaitCase> {};

constexpr std::chrono::milliseconds kHeldPastTheNote{100};

TEST_P(WaitTest, WaitsWithTheNoteUntilTheOtherProcessLetsGo) {
  const WaitCase& c = GetParam();
  // A refused open or append is an error that the program's handler turns into a wait.
  const auto previous = rt::core::set_error_handler(&DEFERROR);
  const stdfs::path file = dir() / "partner.dbf";
  const pid_t child = other_workstation([&](const testing::OtherWorkstation& peer) {
    auto t = rt::dbf::Table::open(file, {c.other_exclusive ? rt::dbf::OpenMode::exclusive : rt::dbf::OpenMode::shared});
    c.hold(*t);
    if (!peer.ready()) return 1;
    // Held on past the note for the time the wait must at least report: the wait began
    // before its note showed.
    peer.until_waited_for();
    std::this_thread::sleep_for(kHeldPastTheNote);
    return 0;
  }, c.note);
  ASSERT_GT(child, 0);

  // The wait is told to the observer once, with the loop's name and the time it took.
  std::vector<std::pair<std::string, std::chrono::steady_clock::duration>> reported;
  set_wait_observer([&](std::string_view operation, std::chrono::steady_clock::duration waited) {
    reported.emplace_back(std::string(operation), waited);
  });
  // Its beginning is told once too, with the note already up for the user.
  std::vector<std::string> began;
  set_wait_start_observer([&](std::string_view operation) {
    began.push_back(std::string(operation) + (backend().shows(c.note) ? " with the note" : " without the note"));
  });
  c.act();
  set_wait_observer({});
  set_wait_start_observer({});
  EXPECT_TRUE(backend().ever_showed(c.note));
  EXPECT_FALSE(backend().shows(c.note));  // the screen came back
  const std::map<std::string, std::string> loop_of = {
      {"open", "NET_USE"}, {"record", "REC_LOCK"}, {"file", "FIL_LOCK"}, {"append", "ADD_REC"}};
  EXPECT_EQ(began, std::vector<std::string>{loop_of.at(c.name) + " with the note"});
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, loop_of.at(c.name));
  EXPECT_GE(reported[0].second, kHeldPastTheNote) << "the other process held on that long after the note";
  expect_ended_well(child);
  rt::core::set_error_handler(previous);
}

// A closed terminal leaves nobody to see the note or to end the wait: each loop ends with a
// run-time error instead of waiting on for ever.
TEST_F(ProcedfokTest, AWaitEndsWithAnErrorWhenTheTerminalCloses) {
  const auto previous = rt::core::set_error_handler(&DEFERROR);
  const stdfs::path file = dir() / "partner.dbf";
  const std::vector<std::pair<std::string, std::function<void()>>> loops{
      {"NET_USE", [] { DBOPEN("o", "partner"); }},
      {"REC_LOCK", [] { area_of("PARTNER").go_to(1); REC_LOCK(); }},
      {"FIL_LOCK", [] { FIL_LOCK(); }},
      {"ADD_REC", [] { ADD_REC(); }},
  };
  // A closed terminal stays closed: one hang-up ends every loop that follows.
  backend().event(rt::term::InputEvent{rt::term::InputEvent::Kind::hangup});
  for (const auto& [operation, act] : loops) {
    auto other = rt::dbf::Table::open(file, {operation == "NET_USE" ? rt::dbf::OpenMode::exclusive
                                                                    : rt::dbf::OpenMode::shared});
    if (operation == "REC_LOCK") other->lock_record(1);
    if (operation == "FIL_LOCK") other->lock_record(2);
    if (operation == "ADD_REC") other->lock_file();
    if (operation != "NET_USE") DBOPEN("o", "partner");
    try {
      act();
      ADD_FAILURE() << operation << " did not end";
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_EQ(e.error().subsystem, "TERM") << operation;
      EXPECT_EQ(e.error().operation, operation);
    }
    DBCLOSE();
  }
  rt::core::set_error_handler(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, WaitTest,
    ::testing::Values(
        WaitCase{"open", [](rt::dbf::Table&) {}, true,
                 [] {
                   DBOPEN("o", "partner");
                   EXPECT_EQ(area_of("PARTNER").record_count(), 3u);
                 },
                 "A program file nyitásra várakozik. "},
        WaitCase{"record", [](rt::dbf::Table& t) { t.lock_record(1); }, false,
                 [] {
                   DBOPEN("o", "partner");
                   area_of("PARTNER").go_to(1);
                   REC_LOCK();
                   EXPECT_TRUE(area_of("PARTNER").table().record_locked(1));
                 },
                 "A program rekord foglalásra várakozik."},
        WaitCase{"file", [](rt::dbf::Table& t) { t.lock_record(2); }, false,
                 [] {
                   DBOPEN("o", "partner");
                   EXPECT_TRUE(FIL_LOCK());
                   EXPECT_TRUE(area_of("PARTNER").table().file_locked());
                 },
                 "A program file foglalásra várakozik."},
        WaitCase{"append", [](rt::dbf::Table& t) { t.lock_file(); }, false,
                 [] {
                   DBOPEN("o", "partner");
                   ADD_REC();
                   EXPECT_EQ(area_of("PARTNER").recno(), 4u);
                 },
                 "A program file nyitásra várakozik."}),
    [](const auto& info) { return std::string(info.param.name); });

// The pause between tries: short at first, so a workstation waiting behind a lock held for one
// write comes in right after it; growing, so a long wait does not hammer the file server; never
// zero (no spin) and never beyond 50 ms.
TEST(WaitPauseTest, StartsShortGrowsAndStaysBounded) {
  using std::chrono::microseconds;
  const std::vector<std::pair<int, microseconds>> cases = {
      {0, microseconds(500)},   {1, microseconds(500)},    {2, microseconds(1000)},   {3, microseconds(2000)},
      {7, microseconds(32000)}, {8, microseconds(50000)}, {40, microseconds(50000)}, {1'000'000, microseconds(50000)}};
  for (const auto& [retry, pause] : cases) EXPECT_EQ(wait_pause(retry), pause) << retry;
}

}  // namespace
}  // namespace framework
