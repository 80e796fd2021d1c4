// The soak checker's replay on small hand-written logs: a checker that lets a fault through
// would make every soak run pass.
#include "soak_replay.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace soak::testing {
namespace {

//! A log file written from `text` (events separated by "|", fields by blanks, tabs put in).
std::vector<Event> log_of(const std::string& text, bool torn_tail = false) {
  const std::string path = (std::filesystem::temp_directory_path() / ("replay-" + std::to_string(::getpid()))).string();
  std::string body;
  std::size_t at = 0;
  for (std::size_t bar; at <= text.size(); at = bar + 1) {
    bar = text.find('|', at);
    if (bar == std::string::npos) bar = text.size();
    std::string line = text.substr(at, bar - at);
    for (char& c : line)
      if (c == ' ') c = '\t';
    body += line + '\n';
  }
  if (torn_tail) body += "1\t9\t99\tsaved\t0000";
  std::ofstream(path, std::ios::binary) << body;
  std::vector<Event> out = read_log(path);
  std::filesystem::remove(path);
  return out;
}

TEST(SoakReplay, ATornLastLineIsDroppedAndWholeLinesAreRead) {
  const std::vector<Event> events = log_of("1 1 10 begin new|1 1 20 issued 000001|1 1 30 end", true);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].kind, "issued");
  EXPECT_EQ(events[1].fields, std::vector<std::string>{"000001"});
  EXPECT_EQ(events[2].clock, 30);
}

TEST(SoakReplay, TheLastSavesAreThoseNoOtherSaveCertainlyFollowed) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<Lines> candidates;
  };
  const Lines a = {"K 911 10.00 0.00", "T 311 10.00 0.00"};
  const Lines b = {"K 911 20.00 0.00", "T 384 20.00 0.00"};
  const std::string make = "1 1 10 begin new|1 1 11 issued 000001|1 1 12 saved 000001 2 T 311 10.00 0.00 K 911 10.00 0.00|1 1 13 end|";
  const std::vector<Case> cases = {
      {"one save", make, {a}},
      {"a later save replaces it", make + "2 1 20 begin lines 000001|2 1 21 saved 000001 2 T 384 20.00 0.00 K 911 20.00 0.00|2 1 22 end",
       {b}},
      {"overlapping saves may land either way",
       make + "2 1 20 begin lines 000001|3 1 21 begin lines 000001|2 1 22 saved 000001 2 T 384 20.00 0.00 K 911 20.00 0.00|"
              "3 1 23 saved 000001 2 T 311 10.00 0.00 K 911 10.00 0.00|2 1 24 end|3 1 25 end",
       {b, a}},
  };
  for (const Case& c : cases) {
    Replay r;
    r.add_log(log_of(c.log));
    r.finish();
    std::vector<Lines> got;
    for (const Lines* l : r.entries.at("000001").candidates()) got.push_back(*l);
    EXPECT_EQ(got, c.candidates) << c.name;
    EXPECT_FALSE(r.entries.at("000001").uncertain) << c.name;
  }
}

TEST(SoakReplay, FaultsAndCutOffOperations) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> faults;
    std::vector<std::string> uncertain;
  };
  const std::vector<Case> cases = {
      {"an id issued twice", "1 1 10 begin new|1 1 11 issued 000001|1 1 12 end|2 1 13 begin new|2 1 14 issued 000001|2 1 15 end",
       {"id 000001 issued twice"}, {}},
      {"a run-time error", "1 1 10 begin delete 000001|1 1 11 failed index|1 1 12 end",
       {"worker 1 operation 1 delete failed: index"}, {}},
      {"two live correcting entries",
       "1 1 10 begin reverse 000001|1 1 11 issued 000002|1 1 12 reversed 000001 000002|1 1 13 end|"
       "2 1 14 begin reverse 000001|2 1 15 issued 000003|2 1 16 reversed 000001 000003|2 1 17 end",
       {"entry 000001 reversed twice"}, {"000001"}},
      {"reversed again after its correcting entry was deleted",
       "1 1 10 begin reverse 000001|1 1 11 issued 000002|1 1 12 reversed 000001 000002|1 1 13 end|"
       "2 1 14 begin delete 000002|2 1 15 deleted 000002|2 1 16 end|"
       "2 2 17 begin reverse 000001|2 2 18 issued 000003|2 2 19 reversed 000001 000003|2 2 20 end",
       {}, {"000001"}},
      {"reversed again after a deletion of its correcting entry was cut off",
       "1 1 10 begin reverse 000001|1 1 11 issued 000002|1 1 12 reversed 000001 000002|1 1 13 end|"
       "2 1 14 begin delete 000002|"
       "3 1 17 begin reverse 000001|3 1 18 issued 000003|3 1 19 reversed 000001 000003|3 1 20 end",
       {}, {"000001", "000002"}},
      {"a save cut off: its entry and the lines it was writing",
       "1 1 10 begin new|1 1 11 issued 000005|1 1 12 end|"
       "1 2 13 begin lines 000005|1 2 14 writing 000005 2 T 311 5.00 0.00 K 911 5.00 0.00",
       {}, {"000005"}},
  };
  for (const Case& c : cases) {
    Replay r;
    r.add_log(log_of(c.log));
    r.finish();
    EXPECT_EQ(r.faults, c.faults) << c.name;
    std::vector<std::string> uncertain;
    for (const auto& [id, f] : r.entries)
      if (f.uncertain) uncertain.push_back(id);
    EXPECT_EQ(uncertain, c.uncertain) << c.name;
  }
  // A worker that reads its deletions back may log another's deletion as its own.
  for (const bool reads_back : {false, true}) {
    Replay r;
    if (reads_back) r.read_back = {2};
    r.add_log(log_of("1 1 10 begin new|1 1 11 issued 000001|1 1 12 end|1 2 13 begin delete 000001|1 2 14 deleted 000001|"
                     "1 2 15 end|2 1 16 begin delete 000001|2 1 17 deleted 000001|2 1 18 end"));
    EXPECT_EQ(r.faults.size(), reads_back ? 0u : 1u) << reads_back;
  }
  Replay r;
  r.add_log(log_of("1 1 10 begin new|1 1 11 issued 000005|1 1 12 end|1 2 13 begin lines 000005|"
                   "1 2 14 writing 000005 2 T 311 5.00 0.00 K 911 5.00 0.00"));
  EXPECT_EQ(r.cut_off, 1);
  EXPECT_EQ(r.entries.at("000005").intended, (std::vector<Lines>{{"K 911 5.00 0.00", "T 311 5.00 0.00"}}));
}

// A turnover off its lines on a hot account is forgiven only as what the cut-off operations on
// it could have left: a few of their lines, each either way, each at most once.
TEST(SoakReplay, ATurnoverOffByCutOperationsIsASignedSumOfTheirLines) {
  const std::vector<long long> lines = {197670600, 1853466, 5023950, 48495800, 1000};
  const struct {
    long long off;
    bool left;
  } cases[] = {
      {197670600, true},                        // one line without its turnover
      {-1853466, true},                         // a turnover taken off before its line went
      {197670600 + 1853466, true},              // two kills on one account (a long run's case)
      {197670600 - 5023950 + 1000, true},       // three, mixed
      {197670600 + 1853466 + 5023950 - 48495800, true},
      {2 * 1853466, false},                     // one line twice
      {197670600 + 1853466 + 5023950 + 48495800 + 1000, false},  // all five: more than four kills' worth
      {1999, false},
      {197670601, false},                       // a fillér off is a fault
  };
  for (const auto& c : cases) EXPECT_EQ(left_by_cut_operations(lines, c.off), c.left) << c.off;
  EXPECT_FALSE(left_by_cut_operations({}, 100));
}

}  // namespace
}  // namespace soak::testing
