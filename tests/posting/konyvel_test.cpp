// The entry model and the line writer on the posting test company: loading lines, the empty
// test, cell texts, the line writer's cases and turnovers, the deletion of an entry with every
// tie, the totals footer and the check-result window on the headless screen.
#include "posting/konyvel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/browse_helpers.h"
#include "posting/entry_points.h"
#include "posting_company.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_megnez.h"

namespace posting::testing {
namespace {

using namespace rt::core::literals;

// Puts rows into state().KONTIR, by hand or with FELTOLT, runs the line functions over them and
// reads the tables back. For a write the test first stands on the entry, because KONTIRFELIR and
// BIZTORL take the entry from that position and not from an argument. Afterwards lines() shows
// what is stored and turnover_mismatches() whether the accounts' turnovers still agree with it. A
// refused write has two forms, a RuntimeError for rows that cannot be stored and false with a
// message for an entry changed elsewhere; in both the tests require the stored lines to be
// untouched.
KontirSor debit(const std::string& szamla, double ft, double dev = 0) {
  KontirSor r;
  r.tart_szamla = szamla;
  r.tart_ft = ft;
  r.tart_dev = dev;
  return r;
}
KontirSor credit(const std::string& szamla, double ft, double dev = 0) {
  KontirSor r;
  r.kov_szamla = szamla;
  r.kov_ft = ft;
  r.kov_dev = dev;
  return r;
}
// Fills both sides of one row. The currency amounts stay at 0, so a test that needs them sets them
// afterwards.
KontirSor pair(const std::string& t, double tft, const std::string& k, double kft) {
  KontirSor r = debit(t, tft);
  r.kov_szamla = k;
  r.kov_ft = kft;
  return r;
}

class KonyvelTest : public PostingCompanyTest {
 protected:
  std::string screen_text(int row, int col, int n) {
    rt::term::screen().refresh();
    return rt::core::cp852_to_utf8(backend().raw_line(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
  }
};

// ---- Loading and the empty test ---------------------------------------------------------------

TEST_F(KonyvelTest, FeltoltPairsCreditLinesWithTheFirstFreeRowsWithoutGaps) {
  // The two entries are lopsided in opposite ways, three debits to one credit and then one debit
  // to three credits, so either side has to be able to set the number of rows.
  entry("000001", "V00");
  line("tart", "000001", "521", 100);
  line("tart", "000001", "5211", 200);
  line("tart", "000001", "5212", 300);
  line("kov", "000001", "454", 600);
  entry("000002", "V00");
  line("tart", "000002", "311", 90);
  line("kov", "000002", "911", 50);
  line("kov", "000002", "467", 30);
  line("kov", "000002", "468", 10);

  stand_on("000001");
  FELTOLT();
  // A reference to the live array: after the second FELTOLT the same name shows the rows of the
  // other entry.
  const auto& k = state().KONTIR;
  ASSERT_EQ(k.size(), 3u);
  // Accounts arrive padded to the ten characters of their field, which is why the other
  // comparisons trim them first.
  EXPECT_EQ(k[0].tart_szamla, "521       ");
  EXPECT_EQ(k[0].kov_szamla, "454       ");
  EXPECT_EQ(k[0].kov_ft, 600);
  EXPECT_EQ(k[2].tart_ft, 300);
  EXPECT_EQ(rt::core::alltrim(k[1].kov_szamla), "");
  EXPECT_EQ(rt::core::alltrim(k[2].kov_szamla), "");

  stand_on("000002");
  FELTOLT();
  // Three rows again and not six: loading replaces the rows of the entry before.
  ASSERT_EQ(k.size(), 3u);
  EXPECT_EQ(rt::core::alltrim(k[0].tart_szamla), "311");
  EXPECT_EQ(rt::core::alltrim(k[2].kov_szamla), "468");
  EXPECT_EQ(rt::core::alltrim(k[1].tart_szamla), "");
  // The side letter is taken in either case. The credits are 50 + 30 + 10 = 90, equal to the
  // single debit.
  EXPECT_EQ(FOERTEK("t"), 90);
  EXPECT_EQ(FOERTEK("K"), 90);
  EXPECT_EQ(FOERTEK("K", "HUF", true), 90);
}

TEST_F(KonyvelTest, UreskontirOnlyTouchesAnEmptyArray) {
  // size_after is checked beside the result because the mode decides whether the call may also
  // change the array.
  struct Case {
    std::vector<KontirSor> kontir;
    std::optional<bool> mode;
    bool result;
    std::size_t size_after;
  };
  // Without a mode the call only tests. With true a single blank row is removed (1 row becomes 0),
  // with false an empty array gets a row (0 becomes 1). An account with amount 0 already counts as
  // content, and two rows do so even when both are blank.
  const std::vector<Case> cases = {
      {{}, std::nullopt, true, 0},
      {{KontirSor{}}, std::nullopt, true, 1},
      {{credit("454", 0)}, std::nullopt, false, 1},
      {{debit("311", 5)}, true, false, 1},
      {{KontirSor{}}, true, true, 0},
      {{}, false, true, 1},
      {{KontirSor{}, KontirSor{}}, std::nullopt, false, 2},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    state().KONTIR = cases[i].kontir;
    EXPECT_EQ(URESKONTIR(cases[i].mode), cases[i].result) << "case " << i;
    EXPECT_EQ(state().KONTIR.size(), cases[i].size_after) << "case " << i;
  }
}

TEST_F(KonyvelTest, CellTextsShowAmountsByViewAndZeroAsBlank) {
  // One row with a debit of 1234.5 and a credit of 0 covers a formatted amount and the blank shown
  // for zero. The forint and currency amounts differ, so a mix-up of the two views would show.
  state().KONTIR = {pair("311", 1234.5, "911", 0)};
  state().KONTIR[0].tart_dev = 3.25;
  EXPECT_EQ(KONTIR_SHBLOCK(0, 1, "HUF"), "311");
  EXPECT_EQ(KONTIR_SHBLOCK(0, 2, "HUF"), "         1,234.50");
  EXPECT_EQ(KONTIR_SHBLOCK(0, 2, "EUR"), "             3.25");
  // The divider is compared in CP852, the code page the cell texts are in.
  EXPECT_EQ(KONTIR_SHBLOCK(0, 3, "HUF"), "  │  "_852);
  EXPECT_EQ(KONTIR_SHBLOCK(0, 5, "HUF"), "");
  // Row 4 lies beyond the single row of the array, and the answer is an empty text instead of an
  // access out of range.
  EXPECT_EQ(KONTIR_SHBLOCK(4, 1, "HUF"), "");
}

// ---- The line writer -----------------------------------------------------------------------------

TEST_F(KonyvelTest, LineWriterReplacesLinesAndKeepsEveryTurnover) {
  // The stored lines are the state before the write, kontir is what the editor would hand over,
  // and the want lists are the state after it. An account that is absent from change must not move
  // at all.
  struct Case {
    const char* name;
    std::vector<Line> stored_tart, stored_kov;
    std::vector<KontirSor> kontir;
    std::vector<Line> want_tart, want_kov;
    std::map<std::string, std::pair<double, double>> change;  // account -> (T_FT, K_FT) change
  };
  // In "one line removed" account 521 goes from 100 to 140, a change of +40, while 5211 loses its
  // 40. The two are separate accounts here although one code begins with the other. The credit of
  // 140 is the same before and after, so 454 has no entry in change. A single blank row stands for
  // an entry without lines.
  const std::vector<Case> cases = {
      {"first lines of a new entry", {}, {}, {pair("311", 1270, "911", 1000), credit("467", 270)},
       {{"311", 1270}}, {{"911", 1000}, {"467", 270}}, {{"311", {1270, 0}}, {"911", {0, 1000}}, {"467", {0, 270}}}},
      {"unchanged lines", {{"311", 500}}, {{"911", 500}}, {pair("311", 500, "911", 500)},
       {{"311", 500}}, {{"911", 500}}, {}},
      {"one line removed", {{"521", 100}, {"5211", 40}}, {{"454", 140}}, {pair("521", 140, "454", 140)},
       {{"521", 140}}, {{"454", 140}}, {{"521", {40, 0}}, {"5211", {-40, 0}}}},
      {"every line removed", {{"384", 75}}, {{"311", 75}}, {KontirSor{}}, {}, {}, {{"384", {-75, 0}}, {"311", {0, -75}}}},
      {"negative amounts and an account moved", {{"811", -20}}, {{"454", -20}}, {pair("521", -20, "454", -20)},
       {{"521", -20}}, {{"454", -20}}, {{"811", {20, 0}}, {"521", {-20, 0}}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Starting at 10 keeps the suffix at two digits, so the ids have six characters: 000110,
    // 000111 and so on.
    const std::string id = "0001" + std::to_string(10 + n++);
    entry(id, "V00");
    for (const Line& l : c.stored_tart) line("tart", id, l.szamla, l.ertek);
    for (const Line& l : c.stored_kov) line("kov", id, l.szamla, l.ertek);
    std::map<std::string, std::pair<double, double>> before;
    // Measured after the stored lines are in, so the differences below are the work of the line
    // writer alone. The list has to name each account used by a case, or a wrong change on it
    // would be seen only by the mismatch check.
    for (const char* a : {"311", "384", "454", "467", "521", "5211", "811", "911"}) before[a] = turnover(a);
    stand_on(id);
    state().KONTIR = c.kontir;
    ASSERT_TRUE(KONTIRFELIR()) << c.name;
    EXPECT_EQ(lines("tart", id), c.want_tart) << c.name;
    EXPECT_EQ(lines("kov", id), c.want_kov) << c.name;
    for (const auto& [account, was] : before) {
      const auto now = turnover(account);
      // No entry in change means a wanted difference of 0 on both sides.
      const auto want = c.change.count(account) ? c.change.at(account) : std::pair<double, double>{0, 0};
      EXPECT_DOUBLE_EQ(now.first - was.first, want.first) << c.name << " " << account;
      EXPECT_DOUBLE_EQ(now.second - was.second, want.second) << c.name << " " << account;
    }
    // The differences above cover the listed accounts; this compares the turnovers with the stored
    // lines as a whole.
    EXPECT_EQ(turnover_mismatches(), std::vector<std::string>()) << c.name;
  }
}

TEST_F(KonyvelTest, ForintEntryLosesItsCurrencyAmountsAndRateRows) {
  // The entry is in forints, yet its lines carry a currency amount of 2 and it has rate rows of
  // both forms, as if its currency had been changed after the first save.
  entry("000020", "V00", {{"DNEM", "HUF"}});
  line("tart", "000020", "384", 800, 2);
  line("kov", "000020", "311", 800, 2);
  add("arfolyam", {{{"TAZON", "000020"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"ARF", "400"}},
                   {{"TAZON", "000020"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "401"}}});
  // The rate rows apart from the two just added. The same number must be left after the write, so
  // clearing the entry's rates may not reach the others.
  const std::size_t daily = rows("arfolyam").size() - 2;
  stand_on("000020");
  // The rows go back as loaded, with no amount set by the test: 800 has to stay and the stored 2
  // has to become 0.
  FELTOLT();
  ASSERT_TRUE(KONTIRFELIR());
  EXPECT_EQ(lines("tart", "000020"), (std::vector<Line>{{"384", 800, 0}}));
  EXPECT_EQ(lines("kov", "000020"), (std::vector<Line>{{"311", 800, 0}}));
  EXPECT_EQ(count("arfolyam", "TAZON", "000020"), 0);
  EXPECT_EQ(rows("arfolyam").size(), daily);
}

TEST_F(KonyvelTest, CentralBankValuesAreEvenedOutOnTheFirstLineOfTheSmallerSide) {
  parameter("ARFALKALM", "I");
  // The entry's own central-bank rate is missing: the daily one of the performance date counts
  // (a euro at 1 forint that day keeps the cases' figures readable).
  add("arfolyam", {{{"FORMA", "2"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "1"}},
                   {{"FORMA", "2"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250111"}, {"ARF", "999"}}});
  // kontir holds the forint amounts and the table dev below the currency amounts; the want lists
  // are the MNB_FT values of the stored lines, in the order of the table.
  struct Case {
    const char* name;
    std::string naplo, dnem, afamod;
    std::vector<KontirSor> kontir;
    std::vector<double> want_tart, want_kov;
  };
  // In the first case the credits are 3 * 333.33 = 999.99 against a debit of 1000, so the first
  // credit line becomes 333.34. In the second the debits are 0.33 + 0.33 = 0.66 against 0.67, and
  // the first debit line becomes 0.34. The yen case has 1000 in currency, and 2530 is that amount
  // at 253 for 100 units. The last two cases expect 0 although they have currency amounts.
  const std::vector<Case> cases = {
      {"sales invoice, credit short by 0.01", "E00", "EUR", "EB",
       {pair("311", 1000, "911", 333.33), credit("911", 333.33), credit("467", 333.34)},
       {1000}, {333.34, 333.33, 333.33}},
      {"debit short by 0.01", "S00", "EUR", "BB", {pair("521", 1, "454", 2), debit("466", 1)}, {0.34, 0.33}, {0.67}},
      {"yen at a unit of 100", "S00", "JPY", "BB", {pair("521", 2530, "454", 2530)}, {2530}, {2530}},
      {"cash entry without a category has none", "P00", "EUR", "", {pair("381", 400, "311", 400)}, {0}, {0}},
      {"general journal has none", "V00", "EUR", "EB", {pair("381", 400, "311", 400)}, {0}, {0}},
  };
  // Currency amounts of the cases: the debit and credit shares of each line.
  const std::vector<std::vector<std::pair<double, double>>> dev = {
      {{1000, 333.33}, {0, 333.33}, {0, 333.33}}, {{0.33, 0.67}, {0.33, 0}}, {{1000, 1000}}, {{1, 1}}, {{1, 1}}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string id = "00003" + std::to_string(i);
    entry(id, c.naplo, {{"DNEM", c.dnem}, {"AFAMOD", c.afamod}, {"TELJDAT", "20250110"}});
    std::vector<KontirSor> k = c.kontir;
    // cases and dev belong together by position. A case added to one of them alone, or with
    // another number of rows, would pair the wrong figures or read past the end.
    ASSERT_EQ(k.size(), dev[i].size()) << c.name;
    for (std::size_t r = 0; r < k.size(); ++r) {
      k[r].tart_dev = dev[i][r].first;
      k[r].kov_dev = dev[i][r].second;
    }
    stand_on(id);
    state().KONTIR = k;
    ASSERT_TRUE(KONTIRFELIR()) << c.name;
    std::vector<double> got_tart, got_kov;
    // rows() gives the whole table with the lines of the earlier cases, hence the test on TAZON.
    // The field texts are turned into numbers before they are compared.
    for (const auto& r : rows("tart"))
      if (r.at("TAZON") == id) got_tart.push_back(std::stod(r.at("MNB_FT")));
    for (const auto& r : rows("kov"))
      if (r.at("TAZON") == id) got_kov.push_back(std::stod(r.at("MNB_FT")));
    EXPECT_EQ(got_tart, c.want_tart) << c.name;
    EXPECT_EQ(got_kov, c.want_kov) << c.name;
  }
}

TEST_F(KonyvelTest, ValueTooWideForItsFieldIsAnErrorNamingTableAndFieldAndWritesNothing) {
  entry("000040", "V00");
  line("tart", "000040", "311", 10);
  line("kov", "000040", "911", 10);
  stand_on("000040");
  // 1e12 has 13 digits before the point, while the widest amount accepted further down has 11.
  // Both sides carry it, so the row is in balance and its width is the reason for the refusal.
  state().KONTIR = {pair("311", 1e12, "911", 1e12)};
  try {
    KONTIRFELIR();
    ADD_FAILURE() << "no error";
  } catch (const rt::core::RuntimeError& e) {
    EXPECT_NE(e.error().operation.find("tart->ERTEK"), std::string::npos) << e.error().operation;
  }
  // The old line is still there, so the width is checked before the stored lines are taken off.
  EXPECT_EQ(lines("tart", "000040"), (std::vector<Line>{{"311", 10}}));
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  // The widest amount of either sign fits, and so does a template's 33.33 %.
  state().KONTIR = {pair("311", -99999999999.99, "911", -99999999999.99)};
  // The percentage is set on the debit side only and read back as text, to see that both decimals
  // are kept.
  state().KONTIR[0].tart_szazalek = 33.33;
  ASSERT_TRUE(KONTIRFELIR());
  EXPECT_EQ(rows("tart").back().at("SZAZALEK"), "33.33");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

// A line on an account the chart does not hold would stand in no turnover, unseen until a full
// recount: the line writer refuses it with an error naming the account before its first write,
// and the turnover writer itself never passes over a missing account in silence.
TEST_F(KonyvelTest, AnAccountMissingFromTheChartIsAnErrorNamingItAndWritesNothing) {
  // missing is the account the error has to name; the other accounts of the case are in the chart.
  struct Case {
    const char* name;
    std::vector<KontirSor> kontir;
    const char* missing;
  };
  // In the second case the whole first row is valid, so a writer that checked and wrote row by row
  // would already have stored 311 when it came to 998.
  const std::vector<Case> cases = {
      {"debit side", {pair("999", 10, "911", 10)}, "999"},
      {"credit side, second row", {pair("311", 10, "911", 5), credit("998", 5)}, "998"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "0002" + std::to_string(10 + n++);
    entry(id, "V00");
    // Lines of 70 that none of the new rows contain: if they are unchanged afterwards, nothing was
    // deleted before the check.
    line("tart", id, "384", 70);
    line("kov", id, "911", 70);
    stand_on(id);
    state().KONTIR = c.kontir;
    try {
      KONTIRFELIR();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const rt::core::RuntimeError& e) {
      // The account is looked for with its quotation marks, so a longer code that contains the
      // same digits would not do.
      EXPECT_NE(e.error().operation.find(std::string("\"") + c.missing + "\""), std::string::npos)
          << c.name << ": " << e.error().operation;
    }
    EXPECT_EQ(lines("tart", id), (std::vector<Line>{{"384", 70}})) << c.name;
    EXPECT_EQ(lines("kov", id), (std::vector<Line>{{"911", 70}})) << c.name;
    EXPECT_EQ(turnover_mismatches(), std::vector<std::string>()) << c.name;
  }
  // An account gone between the writer's check and its turnover: the turnover writer says so.
  framework::OwnerScope tables("TEST");
  rt::dbf::WorkArea& szamla = tables.open("szamla");
  // The turnover writer is handed an open area, so the order by account is set here before the
  // calls.
  framework::area_index(szamla).set_order("sz1");
  const auto before = turnover("311");
  // Called directly, because KONTIRFELIR would refuse 997 earlier and never get this far.
  EXPECT_THROW(add_turnover(szamla, "997", "T_FT", 12.5), rt::core::RuntimeError);
  add_turnover(szamla, "311", "T_FT", 0);   // nothing to add: no account needed
  add_turnover(szamla, "", "K_FT", 12.5);   // no account on this side of the row
  // Neither the call that failed nor the two that had nothing to do may leave anything on 311.
  EXPECT_EQ(turnover("311"), before);
}

TEST_F(KonyvelTest, WriteToAnEntryDeletedMeanwhileWritesNothingAndSaysSo) {
  entry("000050", "V00");
  line("tart", "000050", "311", 10);
  line("kov", "000050", "911", 10);
  entry("000051", "V00");
  // Another workstation deletes the header (the lines stay: its own deletion is not over yet).
  const auto delete_elsewhere = [this](const std::string& id) {
    // Opening another area would change the current selection, and the calls tested depend on
    // where the caller stands; the guard keeps that for the time of this block.
    framework::KeepSelection keep;
    rt::dbf::WorkArea& other = framework::NET_USE(dir() / "tetel", false, "OTHER");
    framework::area_index(other).set_order("tazon");
    ASSERT_TRUE(framework::area_index(other).seek(id, true));
    // The record is locked before it is changed and unlocked before the area is closed, so the
    // writer called next does not meet a lock left by the test.
    other.lock_record();
    other.blank_and_delete();
    other.unlock();
    framework::close_area(other.number());
  };
  for (const std::string id : {"000050", "000051"}) {
    // The caller stands on the entry first and the deletion comes after, which gives the stale row
    // the test is about. The other way round stand_on would look for an entry already gone.
    rt::dbf::WorkArea& tetel = stand_on(id);
    delete_elsewhere(id);
    EXPECT_EQ(rt::core::alltrim(tetel.get("TAZON").as_text()), id);  // the caller's row is stale
    // Queued before the call, since the message waits for a key inside it.
    backend().keys({rt::term::K_ENTER});
    // The first entry goes through the line writer, the second through the deletion of a whole
    // entry; both must look at the header again before they write.
    if (id == "000050") {
      state().KONTIR = {pair("384", 99, "311", 99)};
      EXPECT_FALSE(KONTIRFELIR());
    } else {
      EXPECT_FALSE(BIZTORL());
    }
    EXPECT_TRUE(backend().ever_showed("időközben egy másik munkaállomáson törölték")) << id;
    framework::DBCLOSE("TEST");
  }
  EXPECT_EQ(lines("tart", "000050"), (std::vector<Line>{{"311", 10}}));
  // 384 occurs only in the row that was refused, so a count of 0 shows that no part of it was
  // stored.
  EXPECT_EQ(count("tart", "SZAMLA", "384"), 0);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

TEST_F(KonyvelTest, WriteToAnEntryReversedMeanwhileWritesNothingAndSaysSo) {
  // The reversal mirrored the lines stored when it ran; lines saved into the reversed entry
  // afterwards would leave the pair unequal.
  entry("000060", "V00");
  line("tart", "000060", "311", 10);
  line("kov", "000060", "911", 10);
  rt::dbf::WorkArea& tetel = stand_on("000060");
  {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& other = framework::NET_USE(dir() / "tetel", false, "OTHER");
    framework::area_index(other).set_order("tazon");
    ASSERT_TRUE(framework::area_index(other).seek("000060", true));
    other.lock_record();
    // Filling STORNO is the only change. The header still exists, so the check for a deleted entry
    // would not stop the write.
    other.put("STORNO", rt::core::Value(std::string("000061")));
    other.unlock();
    framework::close_area(other.number());
  }
  EXPECT_EQ(rt::core::alltrim(tetel.get("STORNO").as_text()), "");  // the caller's row is stale
  backend().keys({rt::term::K_ENTER});
  // Balanced and on accounts of the chart, so no other check has a reason to refuse it.
  state().KONTIR = {pair("384", 99, "311", 99)};
  EXPECT_FALSE(KONTIRFELIR());
  EXPECT_TRUE(backend().ever_showed("A bizonylat stornozott, nem módosítható."));
  framework::DBCLOSE("TEST");
  EXPECT_EQ(lines("tart", "000060"), (std::vector<Line>{{"311", 10}}));
  EXPECT_EQ(lines("kov", "000060"), (std::vector<Line>{{"911", 10}}));
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

TEST_F(KonyvelTest, VatCostAndProjectCodeTestsSharedByTheEditorAndTheCheck) {
  struct Account {
    const char* code;
    bool vat, cost;
  };
  // 466 and 4671 count as VAT accounts, 4681 and the shorter 46 do not. For cost accounts the
  // first digit is enough, as "9" shows. Blanks around the code do not matter, and a blank code is
  // neither.
  const std::vector<Account> accounts = {
      {"466", true, false},  {" 4671  ", true, false}, {"4681", false, false}, {"46", false, false},
      {"5211", false, true}, {" 811", false, true},    {"9", false, true},     {"311", false, false},
      {"", false, false},    {"  ", false, false},
  };
  for (const Account& a : accounts) {
    EXPECT_EQ(is_vat_account(a.code), a.vat) << "'" << a.code << "'";
    EXPECT_EQ(is_cost_account(a.code), a.cost) << "'" << a.code << "'";
  }

  // Only "Y" (in any case, with blanks) or deleted codes: the company has no project codes.
  struct Codes {
    // deleted_t001 is kept apart from the rows because the record has to be added first and
    // deleted afterwards; leaving it out would not test a deleted record.
    std::vector<Row> rows;
    bool deleted_t001;
    bool has;
  };
  const std::vector<Codes> cases = {
      {{{{"KOD", "Y"}}}, false, false},
      {{{{"KOD", " y"}}}, false, false},
      {{{{"KOD", "Y"}}, {{"KOD", "T001"}}}, false, true},
      {{{{"KOD", "Y"}}, {{"KOD", "T001"}}}, true, false},
      {{}, false, false},
  };
  for (const Codes& c : cases) {
    // The table is emptied for each case, or T001 of the third case would still be there in the
    // last one.
    clear("temaszam");
    add("temaszam", c.rows);
    framework::KeepSelection keep;
    rt::dbf::WorkArea& temaszam = framework::NET_USE(dir() / "temaszam", false, "CODES");
    if (c.deleted_t001)
      for (temaszam.go_top(); !temaszam.eof(); temaszam.skip())
        if (rt::core::alltrim(temaszam.get("KOD").as_text()) == "T001") {
          temaszam.lock_record();
          temaszam.blank_and_delete();
          temaszam.unlock();
        }
    EXPECT_EQ(has_project_codes(temaszam), c.has) << c.rows.size() << " " << c.deleted_t001;
    // Closed within the pass, so the next case can clear the table and open it again under the
    // same alias.
    framework::close_area(temaszam.number());
  }
}

}  // namespace
}  // namespace posting::testing
