// The check lists' middle stages on the posting test company: the reference check finds each
// kind of fault once and nothing in sound settlements, and the account clash lists each
// partner's customer and supplier accounts in order of first appearance.
#include "ledger/kontroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check_list_entry.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

// Invoices in February 2024, settlements in March; "NY1" and "NY2" are opening invoices.
class KontrollTest : public TrialBalanceTest {
 protected:
  KontrollTest() {
    add("szamla", {{{"KOD", "316"}, {"NEV", "Külföldi vevők"}, {"TIPUS", "V"}}});
    const CheckListEntry entries[] = {
        {"000001", "S00", "20240201", "SZ1", "ADOS", "521", "454"},     // purchase: account 454 by its credit
        {"000002", "E00", "20240202", "VSZ1", "MAGAN", "311", "911"},   // sale: account 311
        {"000003", "S00", "20240203", "KET", "ADOS", "811", "454"},     // one reference, two kinds
        {"000004", "E00", "20240204", "KET", "MAGAN", "311", "911"},
        {"000005", "S00", "20240205", "NOTYPE", "ADOS", "521", "381"},  // no supplier line
        {"000010", "B00", "20240301", "SZ1", "ADOS", "454", "384"},     // sound
        {"000011", "B00", "20240302", "sz1", "ADOS", "454", "384"},     // lower case, sound
        {"000012", "B00", "20240303", "NINCS", "ADOS", "454", "384"},   // no invoice
        {"000013", "B00", "20240304", "VSZ1", "ADOS", "384", "311"},    // another partner's invoice
        {"000014", "P00", "20240305", "KET", "ADOS", "454", "381"},     // compared with the purchase
        {"000015", "B00", "20240306", "NY1", "MAGAN", "384", "454"},    // opening sale on a supplier account
        {"000016", "B00", "20240307", "VSZ1", "", "384", "454"},        // no partner: the account only
        {"000017", "B00", "20240308", "NOTYPE", "ADOS", "384", "521"},  // no invoice account to compare
        {"000018", "V00", "20240309", "NINCS", "ADOS", "454", "384"},   // not a bank or cash entry
        {"000019", "B00", "20240310", "NY2", "ADOS", "454", "384"},     // opening purchase, sound
        {"000020", "B00", "20240311", "", "MAGAN", "316", "311"},       // no reference
        {"000021", "B00", "20240312", "NINCS", "IDEGEN", "454", "384"}, // a partner the master lacks
        {"000022", "B00", "20240401", "NINCS", "ADOS", "454", "384"},   // after the period
    };
    for (const CheckListEntry& e : entries) {
      entry(e.id, e.naplo, {{"KELTE", e.kelte}, {"KONYVELES", e.kelte}, {"HIVSZAM", e.hivszam}, {"KOD", e.kod}});
      line("tart", e.id, e.debit, 10);
      line("kov", e.id, e.credit, 10);
    }
    add("anal_fej", {{{"V_SZ", "E"}, {"HIVSZAM", "NY1"}, {"KOD", "MAGAN"}, {"SZAMLA", "311"}},
                     {{"V_SZ", "S"}, {"HIVSZAM", "NY2"}, {"KOD", "ADOS"}, {"SZAMLA", "454"}}});
  }

  struct Result {
    std::string message;
    std::vector<std::string> rows;
    std::string header2;
  };
  template <class Rows>
  Result run(const char* report, char last, Rows rows, const CheckAnswers& answers = {"20240301", "20240331"}) {
    Result r;
    reports::ListRun list("TEST", report, reports::ListRun::Begin::kTablesOnly);
    r.message = utf8(rows(answers));
    r.rows = report_rows(last);
    r.header2 = utf8(services::lista_state().HEADER2);
    return r;
  }
};

TEST_F(KontrollTest, TheReferenceCheckFindsEachFaultOnceAndNothingInSoundSettlements) {
  const Result r = run("HIVELL", 'G', hivell_rows);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.rows, (std::vector<std::string>{
                        "CCCCCCC/0/ NINCS|000012|B00|<-->|||Nincs párja a vevő/szállító naplóban/nyító analitikában",
                        "CCCCCCC/0/ VSZ1|000013|B00|<-->|000002|E00|Vevő/Szállító partner eltérés",
                        "CCCCCCC/0/ NY1|000015|B00|<-->|Nyitó||Vevő/Szállító főkönyvi számla eltérés",
                        "CCCCCCC/0/ VSZ1|000016|B00|<-->|000002|E00|Vevő/Szállító főkönyvi számla eltérés",
                        "CCCCCCC/0/ NINCS|000021|B00|<-->|||Nincs párja a vevő/szállító naplóban/nyító analitikában",
                    }))
      << ::testing::PrintToString(r.rows);
  EXPECT_EQ(r.header2, "Időszak: 2024.03.01 - 2024.03.31");
}

TEST_F(KontrollTest, TheAccountClashListsEachPartnersAccountsInOrderOfFirstAppearance) {
  const Result r = run("UTKOZTET", 'B', utkoztet_rows);
  EXPECT_EQ(r.message, "");
  // ADOS: 454 first (000010), then 311 (000013's credit); MAGAN: 454 (000015), then 316 and
  // 311 of 000020, debit before credit; KULF has no entry; IDEGEN is no partner.
  EXPECT_EQ(r.rows, (std::vector<std::string>{"CC/0/ ADOS|454", "CC/0/ |311", "CC/0/ MAGAN|454", "CC/0/ |316",
                                              "CC/0/ |311"}))
      << ::testing::PrintToString(r.rows);
}

TEST_F(KontrollTest, RefusalsEndTheListWithoutRows) {
  struct Case {
    const char* what;
    const char* table;
    const char* report;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no partner master: the clash", "vsz", "UTKOZTET", "Nincs kialakítva vevő/szállító törzsadatállomány."},
      {"no customer or supplier account: the clash", "szamla", "UTKOZTET",
       "Nincs meghatározva a számlakeretben vevő/szállító típusú számlaszám."},
      {"no customer or supplier account: the reference check", "szamla", "HIVELL",
       "Nincs meghatározva a számlakeretben vevő/szállító típusú számlaszám."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear(c.table);
    const Result r = std::string(c.report) == "HIVELL" ? run(c.report, 'G', hivell_rows)
                                                       : run(c.report, 'B', utkoztet_rows);
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(r.rows.empty()) << ::testing::PrintToString(r.rows);
  }
}

TEST_F(KontrollTest, AnEmptyOrMalformedPeriodListsNothing) {
  for (const CheckAnswers& answers : {CheckAnswers{"20240401", "20240301"}, CheckAnswers{"", "20240331"},
                                      CheckAnswers{"2024031", "20240331"}}) {
    SCOPED_TRACE(answers.from + " - " + answers.to);
    EXPECT_TRUE(run("HIVELL", 'G', hivell_rows, answers).rows.empty());
    EXPECT_TRUE(run("UTKOZTET", 'B', utkoztet_rows, answers).rows.empty());
  }
}

}  // namespace
}  // namespace ledger::testing
