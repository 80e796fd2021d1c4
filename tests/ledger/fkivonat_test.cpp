// Trial balance I's middle stage on the posting test company: the accounts' opening, period and
// closing sums under each answer of the dialogue, read back from the report tables.
#include "ledger/fkivonat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

// 2023 is closed; 2024 and 2025 are open. Entry 000099's lines have no header.
class TrialBalanceITest : public TrialBalanceTest {
 protected:
  TrialBalanceITest() {
    struct Entry {
      const char* id;
      const char* naplo;
      const char* type;
      const char* posted;
      const char* performed;
      const char* debit;
      double debit_amount;
      const char* credit;
      double credit_amount;
    };
    const Entry entries[] = {
        {"000001", "V00", "S", "20230601", "20230601", "311", 1000, "911", 1000},  // a closed year
        {"000002", "V00", "N", "20240101", "20240101", "311", 500, "491", 500},    // the opening entry
        {"000003", "E00", "S", "20240210", "20240210", "311", 200, "911", 200},
        {"000004", "E00", "S", "20240305", "20240305", "311", 300, "911", 300},
        {"000005", "S00", "S", "20240310", "", "466", 27, "454", 27},              // no performance date
        {"000006", "S00", "S", "20240305", "20240220", "466", 10, "454", 10},      // performed before March
        {"000007", "P00", "S", "20240201", "20240201", "381", 50, "311", 50},
        {"000008", "P00", "S", "20240312", "20240312", "381", 40, "454", 40},
        {"000009", "P00", "S", "20240315", "20240315", "454", -40, "381", -40},    // turnover netting to 0
        {"000010", "V00", "S", "20240402", "20240402", "311", 70, "911", 70},
        {"000011", "V00", "Z", "20241231", "20241231", "492", 500, "311", 500},    // a closing entry
    };
    for (const Entry& e : entries) {
      entry(e.id, e.naplo, {{"KONYVTIPUS", e.type}, {"KELTE", e.posted}, {"KONYVELES", e.posted},
                            {"TELJDAT", e.performed}, {"AFADAT", e.performed}});
      line("tart", e.id, e.debit, e.debit_amount);
      line("kov", e.id, e.credit, e.credit_amount);
    }
    line("tart", "000099", "311", 99);
    line("kov", "000099", "911", 99);
  }

  struct Result {
    std::vector<std::string> rows;
    std::string missing, header2, closing_line;
  };
  Result run(const KivonatAnswers& answers, LineReading reading = LineReading::kChosen) {
    Result r;
    reports::ListRun list("TEST", fkiv_report_id(answers.opening), reports::ListRun::Begin::kTablesOnly);
    r.missing = fkiv_rows(answers, reading);
    r.rows = report_rows(answers.opening ? 'H' : 'F');
    r.header2 = utf8(services::lista_state().HEADER2);
    r.closing_line = utf8(services::lista_state().LISTAVEGE);
    return r;
  }
};

const std::vector<std::string> kAll = {"311", "381", "454", "466", "911"};

TEST_F(TrialBalanceITest, RowsAndTotalsFollowEachAnswer) {
  struct Case {
    const char* what;
    KivonatAnswers answers;
    std::vector<std::string> rows;
    std::string missing;
  };
  const Period march{.from = "20240301", .to = "20240331"};
  const std::vector<Case> cases = {
      {"with the opening: the opening entry and February count, the closed year and the orphan do not",
       {.accounts = kAll, .period = march},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|650|300|0|950|0",
        "CCCNNNZZ/0/ 381|Pénztár|T|50|40|-40|130|0",
        "CCCNNNZZ/0/ 454|Belföldi szállítók||0|-40|77|0|117",
        "CCCNNNZZ/0/ 466|Előzetesen felszámított ÁFA||0|37|0|37|0",
        "CCCNNNZZ/0/ 911|Belföldi értékesítés árbevétele|K|200|0|300|0|500",
        "CCCNNNNN/4/5 |Összesen:||0|337|337|1117|617"},
       ""},
      {"turnover only: 381 nets to 0 and is left out of the rows and the balance sums, not the period sums",
       {.accounts = kAll, .period = march, .turnover_only = true},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|650|300|0|950|0",
        "CCCNNNZZ/0/ 454|Belföldi szállítók||0|-40|77|0|117",
        "CCCNNNZZ/0/ 466|Előzetesen felszámított ÁFA||0|37|0|37|0",
        "CCCNNNZZ/0/ 911|Belföldi értékesítés árbevétele|K|200|0|300|0|500",
        "CCCNNNNN/4/5 |Összesen:||0|337|337|987|617"},
       ""},
      {"without the opening: the period's own balance",
       {.accounts = {"911", "311", "381", "454", "466"}, .period = march, .opening = false},
       {"CCNNZZ/0/ 311|Belföldi vevők|300|0|300|0",
        "CCNNZZ/0/ 381|Pénztár|40|-40|80|0",
        "CCNNZZ/0/ 454|Belföldi szállítók|-40|77|0|117",
        "CCNNZZ/0/ 466|Előzetesen felszámított ÁFA|37|0|37|0",
        "CCNNZZ/0/ 911|Belföldi értékesítés árbevétele|0|300|0|300",
        "CCNNNN/4/5 |Összesen:|337|337|417|417"},
       ""},
      {"the opening entry posted on the first day is opening; a zero balance shows 0 on its side",
       {.accounts = {"311", "381"}, .period = {.from = "20240101", .to = "20240131"}},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|500|0|0|500|0",
        "CCCNNNNZ/0/ 381|Pénztár||0|0|0|0|0",
        "CCCNNNNN/4/5 |Összesen:||0|0|0|500|0"},
       ""},
      {"every line of the earlier open year is opening, the closing entry too",
       {.accounts = {"311"}, .period = {.from = "20250101", .to = "20250131"}},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|520|0|0|520|0", "CCCNNNNN/4/5 |Összesen:||0|0|0|520|0"},
       ""},
      {"the closing entry on the last day is left out of the turnover unless asked for",
       {.accounts = {"311"}, .period = {.from = "20241201", .to = "20241231"}},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|1020|0|0|1020|0", "CCCNNNNN/4/5 |Összesen:||0|0|0|1020|0"},
       ""},
      {"the closing entry on the last day in the turnover once asked for",
       {.accounts = {"311"}, .period = {.from = "20241201", .to = "20241231"}, .closing = true},
       {"CCCNNNZZ/0/ 311|Belföldi vevők|T|1020|0|500|520|0", "CCCNNNNN/4/5 |Összesen:||0|0|500|520|0"},
       ""},
      {"the performance date: earlier performed is opening, a missing one takes the posting date and is named",
       {.accounts = {"466"}, .period = {.from = "20240301", .to = "20240331", .basis = DateBasis::kPerformance}},
       {"CCCNNNZZ/0/ 466|Előzetesen felszámított ÁFA|T|10|27|0|37|0", "CCCNNNNN/4/5 |Összesen:||0|27|0|37|0"},
       "000005,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.answers);
    EXPECT_EQ(r.rows, c.rows);
    EXPECT_EQ(r.missing, c.missing);
    EXPECT_NE(r.header2.find(c.answers.period.from.substr(0, 4) + "." + c.answers.period.from.substr(4, 2) + "." +
                             c.answers.period.from.substr(6, 2) + " - "),
              std::string::npos)
        << r.header2;
    EXPECT_EQ(r.closing_line, c.answers.opening ? "Záró egyenleg: a nyitó egyenleg és az időszak forgalma együtt."
                                                : "Egyenleg: csak az időszak forgalma, nyitó egyenleg nélkül.");
  }
}

// The headers are read by a seek per entry while the list's entries are few against `tetel`, by
// one scan of it otherwise; either way a line counts by the first header of its id in record
// order and a line without one is left out. The filler headers (no lines) make `tetel` long
// enough for one account's entries to be sought.
TEST_F(TrialBalanceITest, EachLineCountsByTheFirstHeaderOfItsIdReadEitherWay) {
  entry("000012", "P00", {{"KONYVELES", "20240320"}, {"KELTE", "20240320"}, {"TELJDAT", "20240320"}});
  entry("000012", "P00", {{"KONYVELES", "20230105"}, {"KELTE", "20230105"}, {"TELJDAT", "20230105"}});
  line("tart", "000012", "381", 7);
  line("kov", "000012", "911", 7);
  for (int n = 0; n < 200; ++n) entry(std::to_string(100000 + n), "P00", {{"KONYVELES", "20240301"}});
  struct Case {
    const char* what;
    std::vector<std::string> accounts;
  };
  const Case cases[] = {{"one account: a seek per entry", {"381"}}, {"every account: one scan", kAll}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run({.accounts = c.accounts, .period = {.from = "20240301", .to = "20240331"}});
    ASSERT_FALSE(r.rows.empty());
    const std::size_t at = c.accounts.size() == 1 ? 0 : 1;
    EXPECT_EQ(r.rows[at], "CCCNNNZZ/0/ 381|Pénztár|T|50|47|-40|137|0");
  }
}

// The lines read by a walk of each account in the account tag's order with the headers read by
// entry, or by one scan of each table in record order: the same rows and the same ids without a
// performance date in the same order (account, debit before credit, record order), on books
// that tell the ways apart: lines of several accounts without a performance date in an order of
// their own, a header twice (the first in record order counts), an id stored with a leading
// blank (sought trimmed, so it finds the header of the trimmed id, not its own), an orphan, and
// two codes cut to one key by the field's width (each counts that key's lines).
TEST_F(TrialBalanceITest, ScansAndTagWalksGiveTheSameRowsAndIds) {
  struct Entry {
    const char* id;
    const char* posted;
    const char* performed;
    const char* debit;
    double amount;
    const char* credit;
  };
  const Entry more[] = {
      {"000020", "20240311", "", "466", 11, "454"},
      {"000021", "20240312", "", "454", 13, "466"},
      {"000022", "20240313", "", "311", 17, "911"},
      {"000023", "20240314", "20240314", "1234567890", 19, "911"},
      {"000024", "20240315", "", "466", 23, "311"},
  };
  for (const Entry& e : more) {
    entry(e.id, "P00", {{"KONYVELES", e.posted}, {"KELTE", e.posted}, {"TELJDAT", e.performed}});
    line("tart", e.id, e.debit, e.amount);
    line("kov", e.id, e.credit, e.amount);
  }
  entry("000012", "P00", {{"KONYVELES", "20240320"}, {"KELTE", "20240320"}, {"TELJDAT", ""}});
  entry("000012", "P00", {{"KONYVELES", "20230105"}, {"KELTE", "20230105"}, {"TELJDAT", "20230105"}});
  line("tart", "000012", "381", 7);
  line("kov", "000012", "911", 7);
  entry("00031", "P00", {{"KONYVELES", "20240321"}, {"KELTE", "20240321"}, {"TELJDAT", ""}});
  entry(" 00031", "P00", {{"KONYVELES", "20230105"}, {"KELTE", "20230105"}, {"TELJDAT", "20230105"}});
  line("tart", " 00031", "381", 5);
  line("kov", " 00031", "911", 5);

  const Period march{.from = "20240301", .to = "20240331"};
  const Period performed{.from = "20240301", .to = "20240331", .basis = DateBasis::kPerformance};
  struct Case {
    const char* what;
    KivonatAnswers answers;
    std::string missing;  // as the walk in the tag's order names them
  };
  const std::vector<Case> cases = {
      {"every account on the posting date", {.accounts = kAll, .period = march}, ""},
      {"every account on the performance date", {.accounts = kAll, .period = performed},
       "000022,000024,000012,00031,000021,000005,000020,000005,000020,000024,000021,000022,000012,00031,"},
      {"some accounts without the opening", {.accounts = {"466", "381"}, .period = performed, .opening = false},
       "000012,00031,000005,000020,000024,000021,"},
      {"on the VAT date, the closing entry kept", {.accounts = kAll, .period = {.from = "20240101", .to = "20241231",
                                                   .basis = DateBasis::kVat}, .closing = true}, ""},
      {"two codes cut to one key", {.accounts = {"12345678901", "12345678902", "911"}, .period = march}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result walked = run(c.answers, LineReading::kTagWalks);
    EXPECT_EQ(walked.missing, c.missing);
    for (const LineReading reading : {LineReading::kScans, LineReading::kChosen}) {
      const Result r = run(c.answers, reading);
      EXPECT_EQ(r.rows, walked.rows);
      EXPECT_EQ(r.missing, walked.missing);
      EXPECT_EQ(r.header2, walked.header2);
      EXPECT_EQ(r.closing_line, walked.closing_line);
    }
  }
  // The walk's rows themselves: the first header of 000012 (March) counts, " 00031" is counted
  // by the header of "00031" (March), and the cut key's line is in both rows.
  const Result r = run({.accounts = kAll, .period = march}, LineReading::kScans);
  EXPECT_EQ(r.rows[1], "CCCNNNZZ/0/ 381|Pénztár|T|50|52|-40|142|0");
  const Result cut = run({.accounts = {"12345678901", "12345678902"}, .period = march}, LineReading::kTagWalks);
  ASSERT_EQ(cut.rows.size(), 3u);
  for (std::size_t at : {0u, 1u}) EXPECT_NE(cut.rows[at].find("||0|19|0|19|0"), std::string::npos) << cut.rows[at];
}

}  // namespace
}  // namespace ledger::testing
