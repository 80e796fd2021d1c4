// Workstations racing on one entry, each at the point where it goes wrong when a guard is
// missing: another process (fork, its own opens) holds the record a writer needs while the
// writer is past its seek, then changes or deletes it, and lets go. The books must stay right:
// no line taken off its turnover twice, no write into a record deleted and reused meanwhile,
// no entry reversed twice.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "posting/konyvel.h"
#include "posting/konyvel_naplo.h"
#include "posting_company.h"
#include "runtime/core/error.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using rt::core::Value;
using rt::dbf::WorkArea;

constexpr const char* kRecordWait = "A program rekord foglalásra várakozik.";

//! The live record of `table` whose `field` holds `value`, in an open of the other process's
//! own (with its index, so every tag follows what it writes); it stands on the record.
WorkArea& find_row(rt::dbf::Workspace& ws, const std::filesystem::path& folder, const std::string& table,
                   const std::string& field, const std::string& value) {
  WorkArea& area = ws.open(folder / (table + ".dbf"));
  area.index()->set_order(std::uint32_t{0});
  for (area.go_top(); !area.eof(); area.skip())
    if (rt::core::alltrim(area.get(field).as_text()) == value) return area;
  throw std::runtime_error("no " + table + " row with " + field + " " + value);
}

//! Processes of their own that start their work together when let go, while this process
//! holds what they need. Each tells this process over a pipe when a wait of its own begins and
//! ends (their waits show on screens of their own, and a wait for an entry's lock on none), so
//! the holder lets go once all of them are under way.
class Racers {
 public:
  Racers() {
    if (::pipe(go_) != 0 || ::pipe(waits_) != 0) throw std::runtime_error("pipe");
  }
  ~Racers() {
    for (int fd : {go_[0], go_[1], waits_[0], waits_[1]}) ::close(fd);
  }
  //! `body` gives the exit status; an exception is status 2.
  void start(const std::function<int()>& body) {
    const char racer = static_cast<char>(pids_.size());
    const pid_t pid = ::fork();
    if (pid == 0) {
      int status = 2;
      char byte = 0;
      const int told = waits_[1];
      // A byte per change: the racer's number, with the high bit while it waits.
      framework::set_wait_start_observer([=](std::string_view) {
        const char b = static_cast<char>(racer | 0x40);
        [[maybe_unused]] const auto n = ::write(told, &b, 1);
      });
      framework::set_wait_observer([=](std::string_view, std::chrono::steady_clock::duration) {
        [[maybe_unused]] const auto n = ::write(told, &racer, 1);
      });
      try {
        if (::read(go_[0], &byte, 1) == 1) status = body();
      } catch (...) {
      }
      ::_exit(status);
    }
    pids_.push_back(pid);
  }
  //! Lets them go while this process holds the lock of the record of `table` whose `field`
  //! holds `value`, and lets the record go once all of them wait.
  void go_holding(const std::filesystem::path& folder, const std::string& table, const std::string& field,
                  const std::string& value) {
    rt::dbf::Workspace ws;
    WorkArea& held = find_row(ws, folder, table, field, value);
    ASSERT_TRUE(held.lock_record());
    go();
    expect_all_waiting();
    held.unlock();
  }
  //! Lets them go without holding anything.
  void go() {
    for (std::size_t i = 0; i < pids_.size(); ++i) ASSERT_EQ(::write(go_[1], "x", 1), 1);
  }
  //! Returns once every one of them waits at the same time. Then none can move until this
  //! process lets go of what it holds: all of them are under way.
  void expect_all_waiting() {
    std::vector<bool> waiting(pids_.size(), false);
    char byte = 0;
    while (std::find(waiting.begin(), waiting.end(), false) != waiting.end()) {
      if (!framework::testing::byte_within(waits_[0], framework::testing::kSignLimit, &byte)) {
        ADD_FAILURE() << "not every racer came to wait for what this process holds";
        return;
      }
      waiting.at(static_cast<std::size_t>(byte & 0x3f)) = (byte & 0x40) != 0;
    }
  }
  //! The exit statuses in start order; -1 for a process that did not end by itself.
  std::vector<int> statuses() {
    std::vector<int> out;
    for (pid_t pid : pids_) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      out.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return out;
  }

 private:
  int go_[2];
  int waits_[2];
  std::vector<pid_t> pids_;
};

class RaceTest : public PostingCompanyTest {
 public:
  // The cases of the tables below set up and look through these.
  using PostingCompanyTest::count;
  using PostingCompanyTest::entry;
  using PostingCompanyTest::turnover;
  //! A balanced entry of two lines of `amount` on 311 / 911 and 384 / 911.
  void booked(const std::string& id, double amount, Row fields = {}) {
    entry(id, "V00", std::move(fields));
    line("tart", id, "311", amount);
    line("tart", id, "384", amount);
    line("kov", id, "911", 2 * amount);
  }
  std::string field_of(const std::string& table, const std::string& id, const std::string& field) {
    for (const auto& r : rows(table))
      if (r.at("TAZON") == id) return r.at(field);
    return "(none)";
  }
};

// ---- One line taken off its turnover twice ------------------------------------------------------

// The deletion has found the entry's first line and waits for its lock; meanwhile the other
// workstation takes the line away with its amount (and may give the record to a line of
// another entry, as its next ADD_REC would). Under the lock the waiting deletion must see that
// the line is no longer its own: nothing is taken off a turnover twice, and the other entry's
// line stays.
struct TakenAwayCase {
  const char* name;
  bool reused;
};

void PrintTo(const TakenAwayCase& c, std::ostream* out) { *out << c.name; }

class TakenAwayTest : public RaceTest, public ::testing::WithParamInterface<TakenAwayCase> {};

TEST_P(TakenAwayTest, ALineTakenWhileADeletionWaitsForItIsNotSubtractedAgain) {
  const bool reused = GetParam().reused;
  booked("000301", 100);
  entry("000399", "V00");
  framework::DBCLOSE();
  const pid_t other = other_workstation([&](const framework::testing::OtherWorkstation& peer) {
    rt::dbf::Workspace ws;
    WorkArea& tart = find_row(ws, dir(), "tart", "TAZON", "000301");
    if (!tart.lock_record() || !peer.ready()) return 1;
    peer.until_waited_for();
    const double amount = tart.get("ERTEK").as_number();
    tart.blank_and_delete();
    if (reused) {
      tart.recall();
      tart.put("TAZON", Value("000399"));
      tart.put("SZAMLA", Value("384"));
      tart.put("ERTEK", Value::number(40, 2));
    }
    tart.unlock();
    const auto add = [&](const char* account, double value) {
      WorkArea& szamla = find_row(ws, dir(), "szamla", "KOD", account);
      // The deletion takes its own turns on the accounts meanwhile: wait as a workstation does.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!szamla.lock_record())
        if (std::chrono::steady_clock::now() > until) return false;
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
      szamla.put("T_FT", Value::number(szamla.get("T_FT").as_number() + value, 2));
      szamla.unlock();
      ws.close(szamla.number());
      return true;
    };
    return add("311", -amount) && (!reused || add("384", 40)) ? 0 : 1;
  });
  ASSERT_GT(other, 0);
  stand_on("000301");
  EXPECT_TRUE(BIZTORL());
  EXPECT_TRUE(backend().ever_showed(kRecordWait)) << "the deletion did not wait for the line";
  expect_ended_well(other);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  EXPECT_EQ(turnover("311"), std::make_pair(0.0, 0.0));
  EXPECT_EQ(count("tart", "TAZON", "000301") + count("kov", "TAZON", "000301"), 0);
  const std::vector<Line> others = reused ? std::vector<Line>{{"384", 40}} : std::vector<Line>{};
  EXPECT_EQ(lines("tart", "000399"), others);
}

INSTANTIATE_TEST_SUITE_P(Lines, TakenAwayTest,
                         ::testing::Values(TakenAwayCase{"deleted", false}, TakenAwayCase{"deleted_and_reused", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two workstations delete or save one entry at once; both have the entry in hand and this
// process holds the first line, so both reach it before either can take it.
struct TwoWritersCase {
  const char* name;
  std::vector<std::vector<KontirSor>> saves;  // none: a deletion
  bool entry_left;
};

void PrintTo(const TwoWritersCase& c, std::ostream* out) { *out << c.name; }

class TwoWritersTest : public RaceTest, public ::testing::WithParamInterface<TwoWritersCase> {};

TEST_P(TwoWritersTest, EveryLineLeavesItsTurnoverOnce) {
  const TwoWritersCase& c = GetParam();
  booked("000302", 100);
  framework::DBCLOSE();
  Racers racers;
  for (const auto& save : c.saves) {
    racers.start([&] {
      stand_on("000302");
      backend().keys({rt::term::K_ENTER});  // "deleted meanwhile", when it comes to that
      if (save.empty()) return BIZTORL() ? 0 : 3;
      posting_state().KONTIR = save;
      return KONTIRFELIR() ? 0 : 3;
    });
  }
  racers.go_holding(dir(), "tart", "TAZON", "000302");  // the first line
  const std::vector<int> statuses = racers.statuses();
  for (int s : statuses) EXPECT_TRUE(s == 0 || s == 3) << s;
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  EXPECT_EQ(count("tetel", "TAZON", "000302"), c.entry_left ? 1 : 0);
  // Whatever is left is one whole save.
  const std::vector<Line> tart = lines("tart", "000302");
  if (c.entry_left && !tart.empty()) {
    bool whole = false;
    for (const auto& save : c.saves)
      if (tart.size() == save.size() && tart.front().ertek == save.front().tart_ft) whole = true;
    EXPECT_TRUE(whole) << ::testing::PrintToString(tart);
  }
  if (!c.entry_left) {
    EXPECT_EQ(count("tart", "TAZON", "000302") + count("kov", "TAZON", "000302"), 0);
  }
}

const std::vector<KontirSor> kDeletion;
const std::vector<KontirSor> kSaveOne = {{"311", 70, 0, 0, 0, "911", 70, 0, 0, 0}};
const std::vector<KontirSor> kSaveTwo = {{"384", 30, 0, 0, 0, "911", 30, 0, 0, 0},
                                         {"311", 30, 0, 0, 0, "911", 30, 0, 0, 0}};

INSTANTIATE_TEST_SUITE_P(Writers, TwoWritersTest,
                         ::testing::Values(TwoWritersCase{"two_deletions", {kDeletion, kDeletion}, false},
                                           TwoWritersCase{"deletion_and_save", {kDeletion, kSaveOne}, false},
                                           TwoWritersCase{"two_saves", {kSaveOne, kSaveTwo}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A write into a record deleted and reused meanwhile ----------------------------------------

// A writer has found a record by its key and waits for its lock; the other workstation deletes
// the record and takes it for a new row of its own, as its next ADD_REC would. The writer must
// leave the new row alone.
struct ReusedCase {
  const char* name;
  std::function<void(RaceTest&)> setup;
  const char* table;
  const char* field;  // the record the other workstation holds: `field` = `value`
  const char* value;
  std::function<void(WorkArea&)> reuse;  // writes the new row into the locked, blanked record
  std::function<bool()> act;             // what this process does, waiting
  int messages;                          // the messages it shows meanwhile
  std::function<void(RaceTest&)> check;
};

void PrintTo(const ReusedCase& c, std::ostream* out) { *out << c.name; }

class ReusedTest : public RaceTest, public ::testing::WithParamInterface<ReusedCase> {};

TEST_P(ReusedTest, AWriterLeavesARecordReusedWhileItWaitedAlone) {
  const ReusedCase& c = GetParam();
  c.setup(*this);
  framework::DBCLOSE();
  const pid_t other = other_workstation([&](const framework::testing::OtherWorkstation& peer) {
    rt::dbf::Workspace ws;
    WorkArea& area = find_row(ws, dir(), c.table, c.field, c.value);
    if (!area.lock_record() || !peer.ready()) return 1;
    peer.until_waited_for();
    area.blank_and_delete();
    area.recall();
    c.reuse(area);
    area.unlock();
    return 0;
  });
  ASSERT_GT(other, 0);
  for (int i = 0; i < c.messages; ++i) backend().keys({rt::term::K_ENTER});
  EXPECT_TRUE(c.act());
  EXPECT_TRUE(backend().ever_showed(kRecordWait)) << "the writer did not wait for the record";
  expect_ended_well(other);
  framework::DBCLOSE();
  c.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ReusedTest,
    ::testing::Values(
        // Deleting a correcting entry clears the reversed entry's link: not a new entry's.
        ReusedCase{"reversed_entry_header",
                   [](RaceTest& t) {
                     t.booked("000401", 100, {{"STORNO", "000402"}});
                     t.booked("000402", 100, {{"ST_TT", "000401"}});
                   },
                   "tetel", "TAZON", "000401",
                   [](WorkArea& a) {
                     a.put("TAZON", Value("000403"));
                     a.put("NAPLO", Value("V00"));
                     a.put("STORNO", Value("000404"));
                   },
                   [] {
                     framework::DBOPEN("TEST", "tetel");
                     framework::area_index(framework::current_area()).set_order("tazon");
                     framework::area_index(framework::current_area()).seek("000402", true);
                     return BIZTORL();
                   },
                   1,  // the note that a correcting entry goes
                   [](RaceTest& t) {
                     EXPECT_EQ(t.field_of("tetel", "000403", "STORNO"), "000404");
                     EXPECT_EQ(t.count("tetel", "TAZON", "000402"), 0);
                   }},
        // A new line's amount goes to its own account, not to one that took the record; its
        // own account being gone, the writer says so instead of leaving the turnover out.
        ReusedCase{"account_of_a_turnover",
                   [](RaceTest& t) { t.entry("000405", "V00"); },
                   "szamla", "KOD", "311",
                   [](WorkArea& a) {
                     a.put("KOD", Value("312"));
                     a.put("NEV", Value("Other"));
                   },
                   [] {
                     framework::DBOPEN("TEST", "tetel");
                     framework::area_index(framework::current_area()).set_order("tazon");
                     framework::area_index(framework::current_area()).seek("000405", true);
                     posting_state().KONTIR = {{"311", 50, 0, 0, 0, "911", 50, 0, 0, 0}};
                     try {
                       KONTIRFELIR();
                     } catch (const rt::core::RuntimeError& e) {
                       return e.error().operation.find("\"311\"") != std::string::npos;
                     }
                     return false;
                   },
                   0,
                   [](RaceTest& t) {
                     // The error comes at the first line's turnover: the credit line is never written.
                     EXPECT_EQ(t.turnover("312"), std::make_pair(0.0, 0.0));
                     EXPECT_EQ(t.turnover("911"), std::make_pair(0.0, 0.0));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- An entry reversed twice --------------------------------------------------------------------

// Two workstations reverse the same entry at once, both past the question; this process holds
// the entry's record so both are under way before either can mark it. Exactly one correcting
// entry results, and the other workstation is told.
TEST_F(RaceTest, TwoReversalsOfOneEntryAtOnceMakeOneCorrectingEntry) {
  booked("000501", 100);
  framework::DBCLOSE();
  Racers racers;
  for (int i = 0; i < 2; ++i)
    racers.start([&] {
      stand_on("000501");
      const auto id = storno_rogzit(storno_alap(), [](const std::string&) {});
      return id ? 0 : 3;
    });
  racers.go_holding(dir(), "tetel", "TAZON", "000501");
  std::vector<int> statuses = racers.statuses();
  std::sort(statuses.begin(), statuses.end());
  EXPECT_EQ(statuses, (std::vector<int>{0, 3}));
  EXPECT_EQ(count("tetel", "ST_TT", "000501"), 1);
  std::string correcting;
  for (const auto& r : rows("tetel"))
    if (r.at("ST_TT") == "000501") correcting = r.at("TAZON");
  EXPECT_EQ(field_of("tetel", "000501", "STORNO"), correcting);
  EXPECT_EQ(lines("kov", correcting).size(), 2u);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

// ---- A correcting entry deleted while it is written ----------------------------------------------

// The reversal has stored the correcting entry's header and waits for a free `tart` record this
// process holds before its last line; meanwhile another workstation deletes the correcting
// entry, which is in the journal already. The deletion must wait for the reversal to end: no line of the
// correcting entry may be left without its header, and the reversed entry is free again.
TEST_F(RaceTest, ACorrectingEntryIsNotDeletedWhileItsReversalWritesIt) {
  booked("000601", 100);
  line("tart", "000699", "311", 0);
  framework::DBCLOSE();
  const auto correcting = [&]() -> std::string {
    for (const auto& r : rows("tetel"))
      if (r.at("ST_TT") == "000601") return r.at("TAZON");
    return {};
  };
  Racers reversal, deletion;
  reversal.start([&] {
    stand_on("000601");
    return storno_rogzit(storno_alap(), [](const std::string&) {}) ? 0 : 3;
  });
  deletion.start([&] {
    stand_on(correcting());
    backend().keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ENTER});
    return BIZTORL() ? 0 : 3;
  });
  {
    // The credit line of 911 turns into the correcting entry's last debit line; the next
    // `tart` row takes the free record held here.
    rt::dbf::Workspace ws;
    WorkArea& held = find_row(ws, dir(), "tart", "TAZON", "000699");
    ASSERT_TRUE(held.lock_record());
    held.blank_and_delete();
    held.commit();
    reversal.go();
    reversal.expect_all_waiting();  // the header stored, at its last line
    ASSERT_FALSE(correcting().empty());
    deletion.go();
    deletion.expect_all_waiting();
    held.unlock();
  }
  EXPECT_EQ(reversal.statuses(), std::vector<int>{0});
  EXPECT_EQ(deletion.statuses(), std::vector<int>{0});
  EXPECT_EQ(correcting(), "");
  for (const auto& table : {"tart", "kov"})
    for (const auto& r : rows(table))
      EXPECT_FALSE(r.at("TAZON") != "000601" && count("tetel", "TAZON", r.at("TAZON")) == 0)
          << table << " line of " << r.at("TAZON") << " without a header";
  EXPECT_EQ(field_of("tetel", "000601", "STORNO"), "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

// ---- A row added to an entry being deleted ---------------------------------------------------------

// The deletion has taken the entry's cost-object rows and waits for an account this process
// holds; meanwhile another workstation, still editing the entry, adds a cost-object row. The row
// must not outlive the entry: the writer waits for the deletion and then writes nothing.
TEST_F(RaceTest, ARowAddedWhileItsEntryIsDeletedIsNotLeftBehind) {
  // The row written in a scope of its own, and through areas a run holds (its TETEL, the tied
  // table's own area).
  struct Case {
    std::string form, id;
    bool held;
  };
  const std::vector<Case> cases = {{"scoped", "000701", false}, {"held areas", "000702", true}};
  for (const Case& c : cases) {
    booked(c.id, 100);
    framework::DBCLOSE();
    Racers deletion, row;
    deletion.start([&] {
      stand_on(c.id);
      backend().keys({rt::term::K_ENTER});
      return BIZTORL() ? 0 : 3;
    });
    row.start([&] {
      backend().keys({rt::term::K_ENTER});  // "deleted meanwhile"
      const std::vector<std::pair<std::string, Value>> fields = {
          {"SZAMLA", Value(std::string("311"))}, {"T_K", Value(std::string("T"))},
          {"TEMASZAM", Value(std::string("T001"))}, {"ERTEK", Value::number(100, 2)}};
      if (!c.held) return kapcsolt_sor("tema", c.id, fields) ? 0 : 3;
      framework::OwnerScope tables("TEST.HELD");
      WorkArea& tetel = tables.open("tetel", {}, "HELD_TETEL");
      framework::area_index(tetel).set_order("tazon");
      WorkArea& tema = tables.open("tema", {}, "HELD_TEMA");
      return kapcsolt_sor(tetel, tema, c.id, fields) ? 0 : 3;
    });
    {
      rt::dbf::Workspace ws;
      WorkArea& held = find_row(ws, dir(), "szamla", "KOD", "311");
      ASSERT_TRUE(held.lock_record());
      deletion.go();
      deletion.expect_all_waiting();  // past the cost-object rows, waiting for the account
      row.go();
      row.expect_all_waiting();
      held.unlock();
    }
    EXPECT_EQ(deletion.statuses(), std::vector<int>{0}) << c.form;
    EXPECT_EQ(row.statuses(), std::vector<int>{3}) << c.form;
    EXPECT_EQ(count("tetel", "TAZON", c.id), 0) << c.form;
    EXPECT_EQ(count("tema", "TAZON", c.id), 0) << c.form;
    EXPECT_EQ(turnover_mismatches(), std::vector<std::string>()) << c.form;
  }
}

}  // namespace
}  // namespace posting::testing
