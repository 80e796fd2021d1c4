// posttool's commands for the ledger lists: opening and closing entries, a list's report tables
// as CSV, and the books as a journal the general plain-text accounting tools read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ledger_tool_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

class PosttoolLedgerTest : public LedgerToolTest {};

TEST_F(PosttoolLedgerTest, OpeningAndClosingEntriesStandOnlyInAGeneralJournal) {
  struct Case {
    std::string what, args;
    // 0 when written, 1 when a booking rule refuses the entry, 2 when the option itself is not
    // understood.
    int code;
    std::string type;  // KONYVTIPUS written, "" when nothing is
    std::string message;
  };
  // The lower-case z has to be stored as Z; the same N that V00 takes is refused for B00.
  const std::vector<Case> cases = {
      {"opening", "--journal V00 --kelte 20250101 --konyvtipus N --t 384=500 --k 491=500", 0, "N", ""},
      {"closing, lower case", "--journal V00 --kelte 20250110 --konyvtipus z --t 491=70 --k 384=70", 0, "Z", ""},
      {"ordinary without the option", "--journal V00 --kelte 20250110 --t 384=1 --k 911=1", 0, "S", ""},
      {"opening in a bank journal", "--journal B00 --kelte 20250110 --konyvtipus N --t 384=1 --k 911=1", 1, "",
       "belongs in a V journal"},
      {"unknown type", "--journal V00 --kelte 20250110 --konyvtipus X --t 384=1 --k 911=1", 2, "",
       "--konyvtipus is N or Z"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    const ToolRun r = posttool("add " + co() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << errors();
    if (!c.message.empty()) {
      EXPECT_NE(errors().find(c.message), std::string::npos) << c.what << ": " << errors();
    }
    if (!c.type.empty()) expected.push_back(c.type);
  }
  std::vector<std::string> types;
  for (const auto& e : rows("tetel")) types.push_back(e.at("KONYVTIPUS"));
  EXPECT_EQ(types, expected);  // a refused entry leaves no header behind
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

TEST_F(PosttoolLedgerTest, ReportPrintsTheListLinesAndRowsAndDeletesItsTables) {
  // Dated before the period, so its 250.5 turns up as the opening of 384 and 454.
  entry("000001", "V00", {{"KONYVELES", "20241215"}});
  line("tart", "000001", "384", 250.5);
  line("kov", "000001", "454", 250.5);
  entry("000002", "V00", {{"KONYVELES", "20250110"}});
  line("tart", "000002", "384", 1000);
  line("kov", "000002", "911", 1000);
  // Taken before the tool runs, as err.txt is removed from the later listing alone and must not be
  // in this one.
  std::set<std::string> before;
  for (const auto& f : std::filesystem::directory_iterator(dir())) before.insert(f.path().filename().string());

  // 911 comes first here, yet the rows are expected by account code.
  const ToolRun r =
      posttool("report " + co() + " fkiv --accounts 911,384,454 --from 20250101 --to 20250331 --opening I");
  ASSERT_EQ(r.code, 0) << errors();
  const std::vector<std::string> lines = text_lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0].rfind("HEADER2,", 0), 0u);
  EXPECT_NE(lines[0].find("2025.01.01 - 2025.03.31"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "HEADER3,");
  EXPECT_EQ(lines[2].rfind("LISTAVEGE,", 0), 0u);
  // The rows in list order whatever order the accounts were given in; amounts without needless
  // zeros, a blank cell empty, the total row with its row and cell info.
  const std::vector<std::vector<std::string>> expected = {
      {"0000000001", "CCCNNNZZ", "0", "", "384", "Elszámolási betétszámla", "T", "250.5", "1000", "0", "1250.5", "0"},
      {"0000000002", "CCCNNNZZ", "0", "", "454", "Belföldi szállítók", "K", "250.5", "0", "0", "0", "250.5"},
      {"0000000003", "CCCNNNZZ", "0", "", "911", "Belföldi értékesítés árbevétele", "", "0", "0", "1000", "0", "1000"},
  };
  // 384 opens with 250.5 and a debit of 1000 closes it at 1250.5 in G; 454 keeps its credit
  // opening, so 250.5 closes in H.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::vector<std::string> f = csv_fields(lines[3 + i]);
    ASSERT_EQ(f.size(), 20u) << lines[3 + i];
    EXPECT_EQ(std::vector<std::string>(f.begin() + 12, f.end()), std::vector<std::string>(8))
        << "I to O and the frames are empty";
    f.resize(12);
    EXPECT_EQ(f, expected[i]);
  }
  const std::vector<std::string> total = csv_fields(lines[6]);
  EXPECT_EQ(std::vector<std::string>(total.begin() + 2, total.begin() + 4), (std::vector<std::string>{"4", "5"}));
  // E to H: turnovers 1000 and 1000, then the closing balances, debit 1250.5 and credit 250.5 +
  // 1000 = 1250.5.
  EXPECT_EQ(std::vector<std::string>(total.begin() + 8, total.begin() + 12),
            (std::vector<std::string>{"1000", "1000", "1250.5", "1250.5"}));

  // The tables are gone, and so is every other file the list made.
  std::set<std::string> after;
  for (const auto& f : std::filesystem::directory_iterator(dir())) after.insert(f.path().filename().string());
  after.erase("err.txt");
  EXPECT_EQ(after, before);
}

// The periodic cash report through the tool, over one small set of cash entries: which lines
// make the opening, which are items, in what order, and the summary rows.
TEST_F(PosttoolLedgerTest, ReportRunsTheCashReport) {
  add("vsz", {{{"KOD", "P1"}, {"NEV", "Pénztáros Bt."}}});
  // Books a single line under its own header; no contra line is written, and the expected rows do
  // not depend on one. The header comes by value because it is completed below.
  const auto cash = [&](const std::string& id, posting::testing::Row header, const char* side, const char* account,
                        double amount) {
    // The posting date follows the document date unless the header gives its own, as that of
    // 000007 does.
    if (!header.count("KONYVELES") && header.count("KELTE")) header["KONYVELES"] = header["KELTE"];
    entry(id, header.count("NAPLO") ? header["NAPLO"] : "P00", header);
    line(side, id, account, amount);
  };
  // Openings of the first business year (2023) count, of a later one never; closings never.
  cash("000001", {{"NAPLO", "V00"}, {"KONYVTIPUS", "N"}, {"KELTE", "20230601"}}, "tart", "381", 1000);
  cash("000002", {{"NAPLO", "V00"}, {"KONYVTIPUS", "N"}, {"KELTE", "20240101"}}, "tart", "381", 500);
  // Were this closing counted, it would cancel the 1000 of 000001 in later openings.
  cash("000003", {{"NAPLO", "V00"}, {"KONYVTIPUS", "Z"}, {"KELTE", "20231231"}}, "kov", "381", 1000);
  cash("000004", {{"KELTE", "20250105"}, {"BIZSZAM", "BE-1"}, {"KOD", "P1"}}, "tart", "381", 300);
  cash("000005", {{"KELTE", "20250105"}, {"BIZSZAM", "KI-1"}}, "kov", "3811", 200);
  cash("000006", {{"KELTE", "20241231"}, {"BIZSZAM", "BE-0"}}, "tart", "381", 50);
  // An empty document date counts by the posting date.
  cash("000007", {{"KELTE", ""}, {"KONYVELES", "20250110"}, {"BIZSZAM", "BE-2"}}, "tart", "381", 20);
  cash("000008", {{"KELTE", "20250201"}, {"BIZSZAM", "BE-3"}}, "tart", "381", 40);
  // If it counted, the March opening would be 1203 instead of 1210.
  add("kov", {{{"TAZON", "000099"}, {"SZAMLA", "381"}, {"ERTEK", "7"}}});  // a line without its entry
  struct Case {
    std::string what, args, header2;
    std::vector<std::vector<std::string>> rows;  // CELLAINFO and A to E
  };
  // January for both accounts: 1000 + 50 opens at 1050, and receipts of 300 + 20 less the payment
  // of 200 close it at 1170. 381 also takes in 3811, so marking both must not count the 200 twice,
  // and the March opening for 381 alone is 1050 + 300 + 20 + 40 - 200 = 1210. For 3811 alone the
  // closing is negative and stands in D as -200, while the difference goes to E as 200. In the
  // 2023 case 000001 lies inside the period, yet it is shown in the opening and not as an item.
  const std::vector<Case> cases = {
      {"381 and 3811 marked: the 3811 payment once; a receipt below nothing leaves the difference in D",
       "--accounts 381,3811 --from 20250101 --to 20250131",
       "Időszak: 2025.01.01 - 2025.01.31 (Bizonylat kelte)",
       {{"55555", "", "20250101", "Nyitó:", "1050", "0"},
        {"", "BE-1", "20250105", "Pénztáros Bt.", "300", "0"},
        {"", "KI-1", "20250105", "", "0", "200"},
        {"", "BE-2", "20250110", "", "20", "0"},
        {"55555", "", "", "Összesen:", "320", "200"},
        {"55555", "", "", "Különbözet:", "120", "0"},
        {"55555", "", "", "Záró egyenleg:", "1170", "0"}}},
      {"payments above receipts: the difference in E",
       "--accounts 3811 --from 20250101 --to 20250131",
       "Időszak: 2025.01.01 - 2025.01.31 (Bizonylat kelte)",
       {{"55555", "", "20250101", "Nyitó:", "0", "0"},
        {"", "KI-1", "20250105", "", "0", "200"},
        {"55555", "", "", "Összesen:", "0", "200"},
        {"55555", "", "", "Különbözet:", "0", "200"},
        {"55555", "", "", "Záró egyenleg:", "-200", "0"}}},
      {"a period without items: the opening, zero totals and the closing",
       "--accounts 381 --from 20250301 --to 20250331",
       "Időszak: 2025.03.01 - 2025.03.31 (Bizonylat kelte)",
       {{"55555", "", "20250301", "Nyitó:", "1210", "0"},
        {"55555", "", "", "Összesen:", "0", "0"},
        {"55555", "", "", "Különbözet:", "0", "0"},
        {"55555", "", "", "Záró egyenleg:", "1210", "0"}}},
      {"the first year's opening counts in the opening also inside the period",
       "--accounts 381 --from 20230101 --to 20231231",
       "Időszak: 2023.01.01 - 2023.12.31 (Bizonylat kelte)",
       {{"55555", "", "20230101", "Nyitó:", "1000", "0"},
        {"55555", "", "", "Összesen:", "0", "0"},
        {"55555", "", "", "Különbözet:", "0", "0"},
        {"55555", "", "", "Záró egyenleg:", "1000", "0"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun r = posttool("report " + co() + " hpjel " + c.args);
    ASSERT_EQ(r.code, 0) << errors();
    const std::vector<std::string> lines = text_lines(r.out);
    ASSERT_EQ(lines.size(), 3 + c.rows.size()) << r.out;
    EXPECT_EQ(csv_fields(lines[0]), (std::vector<std::string>{"HEADER2", c.header2}));
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[3 + i]);
      ASSERT_EQ(f.size(), 20u) << lines[3 + i];
      EXPECT_EQ(std::vector<std::string>(f.begin() + 3, f.begin() + 9), c.rows[i]) << lines[3 + i];
    }
  }
}

// The invoice quick search's printout through the tool: the list lines name the ranges, a row per
// invoice with its cells A to J; a search without values is refused.
TEST_F(PosttoolLedgerTest, ReportRunsTheInvoiceQuickSearchsPrintout) {
  add("vsz", {{{"KOD", "SZALL1"}, {"NEV", "Első Szállító Kft."}}});
  entry("000001", "S00", {{"KELTE", "20250110"}, {"HIVSZAM", "SZ-1"}, {"BIZSZAM", "B-1"}, {"KOD", "SZALL1"}});
  line("tart", "000001", "511", 12700);
  line("kov", "000001", "454", 12700);
  // A payment tied to the invoice by the reference SZ-1, as its header names no partner; it gives
  // the 5000 in cell I.
  entry("000002", "B00", {{"KELTE", "20250120"}, {"HIVSZAM", "SZ-1"}});
  line("tart", "000002", "454", 5000);
  line("kov", "000002", "384", 5000);
  struct Case {
    std::string args;
    int code;
    std::string header2, header3;
    std::vector<std::string> cells;  // A to J of the rows
  };
  const std::vector<std::string> row = {"SZALL1", "SZ-1", "B-1", "20250110", "S00", "HUF", "12700", "0", "5000", "0"};
  // A lone --min or --max stands for both ends of the range, so --max 100 becomes 100 - 100 and
  // misses the invoice, while --min 12700 hits it. The value range moves to HEADER3 when a date
  // range already fills HEADER2. With --side E the search is valid but the S00 invoice is on the
  // other side; --side B alone gives nothing to search for and ends with 1.
  for (const Case& c : std::vector<Case>{
           {"--from 20250101 --to 20250131", 0, "Számla kelte: 2025.01.01 - 2025.01.31", "", row},
           {"--partner szall1 --min 12700", 0, "Számla érték:12,700 - 12,700", "", row},
           {"--from 20250101 --to 20250131 --max 100", 0, "Számla kelte: 2025.01.01 - 2025.01.31",
            "Számla érték:100 - 100", {}},
           {"--side E --partner SZALL1", 0, "", "", {}},
           {"--side B", 1, "", "", {}},
       }) {
    SCOPED_TRACE(c.args);
    const ToolRun r = posttool("report " + co() + " szlalist " + c.args);
    ASSERT_EQ(r.code, c.code) << errors();
    if (c.code != 0) {
      EXPECT_NE(errors().find("Nem határozott meg kereső paramétert."), std::string::npos) << errors();
      continue;
    }
    const std::vector<std::string> lines = text_lines(r.out);
    ASSERT_EQ(lines.size(), c.cells.empty() ? 3u : 4u) << r.out;
    EXPECT_EQ(csv_fields(lines[0]), (std::vector<std::string>{"HEADER2", c.header2}));
    EXPECT_EQ(csv_fields(lines[1]), (std::vector<std::string>{"HEADER3", c.header3}));
    if (c.cells.empty()) continue;
    const std::vector<std::string> f = csv_fields(lines[3]);
    ASSERT_EQ(f.size(), 20u) << lines[3];
    EXPECT_EQ(std::vector<std::string>(f.begin() + 4, f.begin() + 14), c.cells);
  }
}

// The currency lists through the tool: only the chosen currency's amounts, with their cents; an
// entry in forints on the same account is left out.
TEST_F(PosttoolLedgerTest, ReportRunsTheCurrencyListsOnTheChosenCurrencysAmounts) {
  entry("000001", "B01", {{"KONYVELES", "20250110"}, {"DNEM", "EUR"}});
  // 41025 is the forint value, 100.25 the amount in euros; the currency lists must take the
  // latter.
  line("tart", "000001", "385", 41025, 100.25);
  line("kov", "000001", "911", 41025, 100.25);
  // No currency is given here: this is the forint entry that must stay out.
  entry("000002", "V00", {{"KONYVELES", "20250111"}});
  line("tart", "000002", "385", 5000);
  line("kov", "000002", "911", 5000);

  const ToolRun card = posttool("report " + co() + " dfkarton --accounts 385 --from 20250101 --to 20250331 --dnem EUR");
  ASSERT_EQ(card.code, 0) << errors();
  EXPECT_NE(card.out.find("HEADER3,Devizanem :EUR"), std::string::npos) << card.out;
  // The commas make it a whole field, so 100.25 inside a longer number would not do.
  EXPECT_NE(card.out.find(",100.25,"), std::string::npos) << card.out;
  EXPECT_EQ(card.out.find("5000"), std::string::npos) << card.out;

  const ToolRun tb = posttool("report " + co() + " fkivdev --accounts 385 --from 20250101 --to 20250331 --dnem EUR --opening N");
  ASSERT_EQ(tb.code, 0) << errors();
  const std::vector<std::string> lines = text_lines(tb.out);
  ASSERT_EQ(lines.size(), 5u) << tb.out;
  EXPECT_EQ(lines[1], "HEADER3,Devizanem: EUR");
  const std::vector<std::string> row = csv_fields(lines[3]);
  ASSERT_GE(row.size(), 10u) << lines[3];
  // Without the opening the amounts start at C: turnover debit and credit, then the balance as
  // debit and credit.
  EXPECT_EQ(std::vector<std::string>(row.begin() + 4, row.begin() + 10),
            (std::vector<std::string>{"385", "Devizaszámla EUR", "100.25", "0", "100.25", "0"}));
}

TEST_F(PosttoolLedgerTest, ReportRefusesAnswersTheDialogueWouldNotGive) {
  struct Case {
    std::string args, message;
  };
  // 20250230 has the right form but is no day of the calendar, so it gets the same answer as a
  // missing date. The unknown list name is tried twice to find two separate parts of the one
  // message. huf is refused in lower case as well, and a depth of 10 is just past the limit.
  const std::vector<Case> cases = {
      {"fkiv --to 20250331", "report needs --from yyyymmdd"},
      {"fkiv --from 20250101 --to 20250230", "report needs --to yyyymmdd"},
      {"fkiv --from 20250301 --to 20250101", "--to is before --from"},
      {"journal --from 20250101 --to 20250331", "report lists fkarton, dfkarton, fkiv, specfkiv, fkivdev, hivell"},
      {"journal --from 20250101 --to 20250331", "temafok, "},
      {"tematet --from 20250101 --to 20250331", "the project lists need --tema CODE[,CODE...]"},
      {"temafok --tema T001 --from 20250101 --to 20250331 --basis 3", "--basis takes a whole number from 1 to 2"},
      {"hpjel --from 20250101 --to 20250331", "hpjel needs --accounts CODE,..."},
      {"szlalist --partner P1 --side X", "--side is B, E or O"},
      {"szlalist --min 10 --max 5", "--max is below --min"},
      {"szlalist --from 20250101", "report needs --to yyyymmdd"},
      {"dfkarton --from 20250101 --to 20250331 --dnem huf", "the currency lists need --dnem, not HUF"},
      {"fkiv --from 20250101 --to 20250331 --opening X", "--opening is I or N"},
      {"specfkiv --from 20250101 --to 20250331 --depth 10", "--depth takes a whole number from 0 to 9"},
      {"fkarton --from 20250101 --to 20250331 --order datum", "--order is naplo, tazon, bizkelte or konyveles"},
      {"fkiv --from 20250101 --to 20250331 --lang 3", "--lang takes a whole number from 0 to 2"},
  };
  for (const Case& c : cases) {
    const ToolRun r = posttool("report " + co() + " " + c.args);
    // 2 is the code for a bad answer on the command line, as opposed to 1 for a refused booking or
    // search.
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.args << ": " << errors();
  }
}

// Project shares through add, written and refused as the line editor's cost objects are: a
// refused share leaves neither the entry nor a share behind.
TEST_F(PosttoolLedgerTest, AddWritesProjectSharesWithTheCostObjectRefusals) {
  struct Case {
    std::string what, args;
    int code;
    std::string message;
  };
  // Inside this test the name hides the fixture's entry(): bookings go through the tool here, not
  // through that helper.
  const std::string entry = "--journal V00 --kelte 20250110 ";
  // 60 + 40 fills the line of 100 exactly and is accepted, while 6 + 4.01 = 10.01 goes over a line
  // of 10. Side and project are taken in either case, so t001 is the same project as T001 and
  // makes a duplicate.
  const std::vector<Case> cases = {
      {"two shares of a debit line, one of a credit line",
       entry + "--t 5211=100 --k 911=100 --tema 5211/T/T001=60 --tema 5211/t/Y=40 --tema 911/K/t001=100", 0, ""},
      {"not a cost account", entry + "--t 384=10 --k 911=10 --tema 384/T/T001=10", 1,
       "Témaszámot csak 5,8,9-es számlaosztályhoz lehet hozzárendelni."},
      {"above the line", entry + "--t 5211=10 --k 911=10 --tema 5211/T/T001=6 --tema 5211/T/Y=4.01", 1,
       "A témaszám(ok)hoz rendelt összérték nagyobb mint a számlára könyvelt érték."},
      {"one project twice", entry + "--t 5211=10 --k 911=10 --tema 5211/T/T001=5 --tema 5211/T/t001=5", 1,
       "A témaszámot már felvették a számlaszámhoz, nem került rögzítésre."},
      {"no such project", entry + "--t 5211=10 --k 911=10 --tema 5211/T/NINCS=5", 1, "no project NINCS"},
      {"no such side", entry + "--t 5211=10 --k 911=10 --tema 5211/X/T001=5", 2,
       "a project share is ACC/T|K/PROJECT=AMOUNT"},
  };
  for (const Case& c : cases) {
    const ToolRun r = posttool("add " + co() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << errors();
    if (!c.message.empty()) {
      EXPECT_NE(errors().find(c.message), std::string::npos) << c.what << ": " << errors();
    }
  }
  std::vector<std::string> shares;
  for (const auto& t : rows("tema"))
    shares.push_back(t.at("TAZON") + " " + t.at("SZAMLA") + " " + t.at("T_K") + " " + t.at("TEMASZAM") + " " +
                     t.at("ERTEK"));
  // Sorted so that the order in which the tool wrote the shares does not matter.
  std::sort(shares.begin(), shares.end());
  // Shares of the first case alone: had a refused case written its good share before the bad one,
  // such as 5211/T/T001=6, it would show up here.
  EXPECT_EQ(shares, (std::vector<std::string>{"000001 5211 T T001 60.00", "000001 5211 T Y 40.00",
                                              "000001 911 K T001 100.00"}));
  std::vector<std::string> ids;
  for (const auto& e : rows("tetel")) ids.push_back(e.at("TAZON"));
  EXPECT_EQ(ids, std::vector<std::string>{"000001"});
}

// The check lists and the project lists through the tool: their rows as CSV; a refusal and
// the note on subdivided accounts on standard error.
TEST_F(PosttoolLedgerTest, ReportRunsTheCheckListsAndTheProjectLists) {
  entry("000001", "S00", {{"KELTE", "20250305"}, {"KONYVELES", "20250305"}, {"HIVSZAM", "SZ1"}, {"KOD", "ADOS"}});
  line("tart", "000001", "5211", 100);
  line("kov", "000001", "454", 100);
  entry("000002", "B00", {{"KELTE", "20250310"}, {"KONYVELES", "20250310"}, {"HIVSZAM", "NINCS"}, {"KOD", "ADOS"}});
  line("tart", "000002", "454", 100);
  line("kov", "000002", "384", 100);
  // The share is on 5211, a subdivision of 521; the project lists below differ in which of the two
  // they are asked for.
  add("tema", {{{"TAZON", "000001"}, {"SZAMLA", "5211"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "100"}}});
  struct Case {
    std::string args;
    std::vector<std::vector<std::string>> rows;  //!< types, then the cells A to H of each row
    std::string error;
  };
  // ADOS is booked on 454 by both entries, yet the clash lists the account once. temakiv is asked
  // for 311 too, which has no share and so gives no row. temafok is asked for 521, which takes up
  // the 100 of 5211; being subdivided it is kept out of the total, hence the zeros there and the
  // note on standard error.
  const std::vector<Case> cases = {
      {"hivell --from 20250301 --to 20250331",
       {{"CCCCCCC", "NINCS", "000002", "B00", "<-->", "", "", "Nincs párja a vevő/szállító naplóban/nyító analitikában",
         ""}},
       ""},
      {"utkoztet --from 20250301 --to 20250331", {{"CC", "ADOS", "454", "", "", "", "", "", ""}}, ""},
      {"temakiv --tema t001 --accounts 5211,311 --from 20250301 --to 20250331",
       {{"CCCNNNZZ", "5211", "Szállítás belföld", "T", "0", "100", "0", "100", "0"}}, ""},
      {"temafok --tema T001 --accounts 521 --from 20250301 --to 20250331 --basis 2",
       {{"CCCCCCCC", "T001", "Raktárépítés", "", "", "", "", "", ""},
        {"CCCNNNZZ", "521", "Szállítási költség", "T", "0", "100", "0", "100", "0"},
        {"CCCZNNNN", "", "Összesen:", "", "0", "0", "0", "0", "0"}},
       "Az összesen sorok nem tartalmazzák az alábontott (számlaosztály) számlák adatait!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = posttool("report " + co() + " " + c.args);
    ASSERT_EQ(r.code, 0) << errors();
    const std::vector<std::string> lines = text_lines(r.out);
    ASSERT_EQ(lines.size(), 3 + c.rows.size()) << r.out;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const std::vector<std::string> f = csv_fields(lines[3 + i]);
      ASSERT_GE(f.size(), 12u) << lines[3 + i];
      std::vector<std::string> got = {f[1]};
      got.insert(got.end(), f.begin() + 4, f.begin() + 12);
      EXPECT_EQ(got, c.rows[i]);
    }
    // An empty text is found in whatever was written, so cases without a note put no condition on
    // standard error.
    EXPECT_EQ(errors().find(c.error) != std::string::npos, true) << errors();
  }
  clear("vsz");
  const ToolRun refused = posttool("report " + co() + " utkoztet --from 20250301 --to 20250331");
  // This refusal comes from the list itself, and the tool still ends with 0 and prints nothing,
  // not even the list lines; the message is the sole sign of it.
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(errors().find("Nincs kialakítva vevő/szállító törzsadatállomány."), std::string::npos) << errors();
}

TEST_F(PosttoolLedgerTest, ExportWritesEveryEntryAsATransactionTheGeneralToolsBalanceAlike) {
  // A semicolon starts a comment in journal files, so the export has to put a blank in its place.
  entry("000001", "V00", {{"KONYVELES", "20250110"}, {"SZOVEG", "Nyitás; első"}});
  line("tart", "000001", "384", 1000);
  line("kov", "000001", "911", 1000);
  entry("000002", "S00", {{"KONYVELES", "20250212"}, {"SZOVEG", "Szállítás"}});
  line("tart", "000002", "5211", 300.5);
  line("tart", "000002", "466", 81.14);
  line("kov", "000002", "454", 381.64);
  // 10 against 7: the export must name the difference of 3.00 and still write the entry.
  entry("000003", "V00", {{"KONYVELES", "20250301"}});  // cut short: its sides differ
  line("tart", "000003", "311", 10);
  line("kov", "000003", "911", 7);
  // Counts among the 4 entries and is written as a header alone.
  entry("000004", "V00", {{"KONYVELES", "20250302"}});  // no lines yet
  // Moves the turnover of 381 without reaching the journal, which is why 381 is skipped when the
  // expected balances are built.
  line("tart", "000009", "381", 5);                    // no header: left out, as the lists do

  const std::string file = (dir() / "books.journal").string();
  const ToolRun r = posttool("export " + co() + " --journal-file " + file);
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(errors().find("entry 000003 does not balance by 3.00"), std::string::npos) << errors();
  EXPECT_NE(errors().find("entries 4, unbalanced 1, lines without an entry 1"), std::string::npos) << errors();
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Debits are positive and credits negative, so a sound entry adds up to zero: 300.50 + 81.14 -
  // 381.64. The accounts of 000003 stand in parentheses, which marks virtual postings that the
  // tools do not require to balance; without them the file would be rejected.
  EXPECT_EQ(text,
            "2025-01-10 (S) 000001 Nyitás  első\n"
            "    384  1000.00\n"
            "    911  -1000.00\n"
            "\n"
            "2025-02-12 (S) 000002 Szállítás\n"
            "    5211  300.50\n"
            "    466  81.14\n"
            "    454  -381.64\n"
            "\n"
            "2025-03-01 (S) 000003\n"
            "    (311)  10.00\n"
            "    (911)  -7.00\n"
            "\n"
            "2025-03-02 (S) 000004\n"
            "\n");

  // Both tools read the file and give every account the balance of its turnovers, the
  // unbalanced entry included.
  std::map<std::string, double> expected;
  for (const auto& a : rows("szamla")) {
    // Debit less credit, the sign the journal uses: 911 gives 0 - 1007 = -1007 from its credits of
    // 1000 and 7.
    const double balance = std::stod(a.at("T_FT")) - std::stod(a.at("K_FT"));
    // hledger leaves out accounts with a zero balance, so they must not be expected either.
    if (balance != 0 && a.at("KOD") != "381") expected[a.at("KOD")] = balance;
  }
  std::string out;
  ASSERT_TRUE(shell("hledger -f " + file + " bal -O csv", out)) << out;
  std::map<std::string, double> hledger;
  for (const std::string& l : text_lines(out)) {
    const auto f = csv_fields(l);
    if (f.size() == 2 && f[0] != "account" && f[0] != "total") hledger[f[0]] = std::stod(f[1]);
  }
  // Exact comparison of doubles holds because these accounts are booked on one side alone; with
  // both sides, the subtraction could differ from the printed value in the last digits.
  EXPECT_EQ(hledger, expected);
  // The format prints an account and its bare amount to a line; the doubled backslash leaves the
  // line break for ledger to interpret, and the single quotes keep the shell off the parentheses.
  ASSERT_TRUE(shell("ledger -f " + file + " bal --flat --no-total --balance-format '%(account) %(quantity(display_amount))\\n'", out)) << out;
  std::map<std::string, double> ledger;
  for (const std::string& l : text_lines(out)) {
    const auto blank = l.find(' ');
    if (blank != std::string::npos) ledger[l.substr(0, blank)] = std::stod(l.substr(blank + 1));
  }
  EXPECT_EQ(ledger, expected);
}

}  // namespace
}  // namespace ledger::testing
