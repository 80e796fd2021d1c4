// The custom-filter list's middle stage on the posting test company (partners "ADOS"
// "Adószámos Kft." and "MAGAN" "Magánszemély"): the order by the first
// column, the column values, the layout rebuilt from the columns, the columns stored with the
// filter, and the membership rows it skips.
#include "ledger/szurolista.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "trial_balance_fixture.h"

namespace ledger::testing {
namespace {

// Sets up filters, entries and membership rows in the constructor, then takes them through the
// list's two steps: szurolist_entries picks and orders the entry ids, and szurolist_rows writes
// those ids into the report tables. The answers go to both steps, since the first column letter
// decides the order and the whole string decides the cells and the layout. run() does both and
// copies rows, layout, headings and header lines into a Result while the list is still open. Tests
// of the selection alone call szurolist_entries directly.
class SzurolistaTest : public TrialBalanceTest {
 protected:
  SzurolistaTest() {
    add("szurok", {{{"KOD", "0001"}, {"NEV", "Negyedéves ellenőrzés"}, {"MEZO", "LaJJXC"}},
                   {{"KOD", "0002"}, {"NEV", "Üres szűrő"}}});
    // 000001 the largest gross and the latest document, 000003 the smallest and the earliest.
    entry("000001", "E00", {{"KELTE", "20240320"}, {"KONYVELES", "20240321"}, {"KOD", "ADOS"}, {"AFAMOD", "E"},
                            {"AFAKULCS", "27"}, {"TELJDAT", "20240320"}, {"AFASOR1", "B02"}, {"AFASOR2", "ES"},
                            {"SZOVEG", "Eladás"}, {"BIZSZAM", "SZ-1"}});
    // The gross value in column J is the whole 1270, that is 1000 plus 270 of tax, not the 1000 on
    // 911.
    line("tart", "000001", "311", 1270);
    line("kov", "000001", "911", 1000);
    line("kov", "000001", "467", 270);
    entry("000002", "E00", {{"KELTE", "20240310"}, {"KONYVELES", "20240311"}, {"KOD", "NINCS"},
                            {"TELJDAT", "20240310"}, {"AFASOR2", "ES"}, {"SZOVEG", "Csak második sor"}});
    line("tart", "000002", "311", 500);
    line("kov", "000002", "911", 500);
    entry("000003", "V00", {{"KELTE", "20240301"}, {"KONYVELES", "20240330"}, {"KOD", "MAGAN"}});
    line("tart", "000003", "521", 10);
    line("kov", "000003", "454", 10);
    // The document date is inside March and the posting date is not, so leaving this entry out
    // shows that the period is tested on KONYVELES, not on KELTE.
    entry("000004", "V00", {{"KELTE", "20240305"}, {"KONYVELES", "20240405"}});  // after the period
    line("tart", "000004", "521", 1);
    line("kov", "000004", "454", 1);
    // 000002 twice, a membership of a missing entry, and one of another filter.
    add("tetszuro", {{{"TAZON", "000001"}, {"KOD", "0001"}}, {{"TAZON", "000002"}, {"KOD", "0001"}},
                     {{"TAZON", "000099"}, {"KOD", "0001"}}, {{"TAZON", "000003"}, {"KOD", "0001"}},
                     {{"TAZON", "000002"}, {"KOD", "0001"}}, {{"TAZON", "000004"}, {"KOD", "0001"}},
                     {{"TAZON", "000003"}, {"KOD", "0002"}}});
  }

  struct Result {
    std::vector<std::string> rows;
    std::string landscape, types, headings;
    std::string header2, header3;
  };
  Result run(const std::string& columns, const std::string& code = "0001") {
    Result r;
    const FilterListAnswers a{code, "20240301", "20240331", columns};
    const std::vector<std::string> ids = szurolist_entries(a);
    // The list object stays in scope until the function returns, because the rows, TABLAFEJ, TNEV
    // and lista_state are all read back after szurolist_rows has filled them.
    reports::ListRun list("TEST", "SZUROLST", reports::ListRun::Begin::kTablesOnly);
    szurolist_rows(a, ids);
    r.rows = reports::testing::report_rows({.last = 'M'});
    // The pointer from find is dereferenced unchecked, so TABLAFEJ must be open here.
    rt::dbf::WorkArea& tablafej = *rt::dbf::workspace().find("TABLAFEJ");
    r.landscape = tablafej.get("LANDSCAPE").as_bool() ? "landscape" : "portrait";
    r.types = rt::core::alltrim(tablafej.get("TIPUS").as_text());
    // The bound is the count of valid columns, so a rejected letter in the argument adds no
    // heading.
    for (std::size_t n = 0; n < valid_columns(columns).size(); ++n)
      r.headings += (n ? "|" : "") + utf8(reports::TNEV(std::string("2") + reports::kColumnLetters[n]));
    r.header2 = utf8(services::lista_state().HEADER2);
    r.header3 = utf8(services::lista_state().HEADER3);
    return r;
  }
};

TEST_F(SzurolistaTest, TheFirstColumnOrdersTheEntriesAndEachColumnShowsItsField) {
  struct Case {
    const char* what;
    std::string columns;
    std::vector<std::string> rows;
  };
  // Each first column gives a different order from the same three entries: J sorts as a number
  // (10, 500, 1270; as text 1270 would come before 500), A by date, F by the partner's name with
  // the blank one first, L by id. Blank cells at the end of a row do not appear in the expected
  // text, as with 000003 under LHI.
  const std::vector<Case> cases = {
      {"by gross value", "JL", {"NC 0|10|000003", "NC 0|500|000002", "NC 0|1270|000001"}},
      {"by document date", "AL", {"DC 0|2024.03.01|000003", "DC 0|2024.03.10|000002", "DC 0|2024.03.20|000001"}},
      {"by partner name, blank for an unknown code", "FL",
       {"CC 0||000002", "CC 0|Adószámos Kft.|000001", "CC 0|Magánszemély|000003"}},
      {"the VAT columns: an entry with only its second return row starts with a slash", "LHI",
       {"CCC 0|000001|E/27%|07/02", "CCC 0|000002||/02", "CCC 0|000003"}},
      {"the remaining text and date columns, by id", "LBCDEGM",
       {"CDCCCDC 0|000001|2024.03.21|Eladás|SZ-1||2024.03.20|E00",
        "CDCCCDC 0|000002|2024.03.11|Csak második sor|||2024.03.10|E00",
        "CDCCCDC 0|000003|2024.03.30|||||V00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run(c.columns);
    EXPECT_EQ(reports::testing::joined(r.rows), reports::testing::joined(c.rows));
  }
}

TEST_F(SzurolistaTest, TheLayoutIsMadeFromTheColumnsPortraitUnderSix) {
  struct Case {
    std::string columns, landscape, types, headings;
  };
  // Five columns stay portrait and adding J as the sixth turns the page. MHKI shows that types and
  // headings follow the order given, not the alphabet.
  const std::vector<Case> cases = {
      {"ABCDE", "portrait", "DDCCC", "Bizonylat kelte|Könyvelés dátuma|Esemény|Bizonylatszám|Hivatkozás"},
      {"ABCDEJ", "landscape", "DDCCCN",
       "Bizonylat kelte|Könyvelés dátuma|Esemény|Bizonylatszám|Hivatkozás|Könyvelési érték HUF"},
      {"MHKI", "portrait", "CCCC", "Napló|ÁFA kategória kulcs|Bizonylat típusa|ÁFA bevallás besorolás"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const Result r = run(c.columns);
    EXPECT_EQ(r.landscape, c.landscape);
    EXPECT_EQ(r.types, c.types);
    EXPECT_EQ(r.headings, c.headings);
    EXPECT_EQ(r.header2, "Negyedéves ellenőrzés");
    EXPECT_EQ(r.header3, "Időszak: 2024.03.01 - 2024.03.31");
  }
}

TEST_F(SzurolistaTest, StoredColumnsKeepEachValidLetterOnceInOrder) {
  EXPECT_EQ(filter_row("0001").columns, "LJC") << "as read from the row";
  struct Case {
    std::string given, kept;
  };
  // Letters A to M are kept at their first occurrence, and lower case is dropped rather than
  // folded: in mM1AA the m and the 1 go, M stays and the second A is a duplicate, which leaves MA.
  for (const Case& c : {Case{"LaJJXC", "LJC"}, Case{"mM1AA", "MA"}, Case{"", ""}, Case{"NOPQ", ""},
                        Case{"ABCDEFGHIJKLMABC", "ABCDEFGHIJKLM"}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(valid_columns(c.given), c.kept);
    // Each case overwrites the same row, filter 0002 at index 1, so an empty result must also
    // replace what the case before it stored.
    ASSERT_TRUE(store_columns("0002", c.given));
    EXPECT_EQ(rows("szurok")[1].at("MEZO"), c.kept);
  }
  // A filter that is gone stores nothing.
  EXPECT_FALSE(store_columns("0007", "AB"));
  EXPECT_EQ(rows("szurok").size(), 2u);
}

// Filter 0001 has six membership rows but yields three ids: 000002 is there twice, 000099 has no
// entry and 000004 is posted in April.
TEST_F(SzurolistaTest, OnlyExistingMembersInThePeriodAreCollectedEachOnce) {
  EXPECT_EQ(szurolist_entries({"0001", "20240301", "20240331", "L"}),
            (std::vector<std::string>{"000001", "000002", "000003"}));
  EXPECT_EQ(szurolist_entries({"0002", "20240301", "20240331", "L"}), (std::vector<std::string>{"000003"}));
  // The filter's one member, 000003, is posted on 30 March, so an April period finds nothing.
  EXPECT_TRUE(szurolist_entries({"0002", "20240401", "20240430", "L"}).empty());
  EXPECT_TRUE(szurolist_entries({"0003", "20240301", "20240331", "L"}).empty());
}

// Entries whose first column holds the same value list in id order, not in the order they
// became members.
TEST_F(SzurolistaTest, EqualFirstValuesListInIdOrder) {
  add("szurok", {{{"KOD", "0003"}, {"NEV", "Fordított"}}});
  add("tetszuro", {{{"TAZON", "000003"}, {"KOD", "0003"}}, {{"TAZON", "000002"}, {"KOD", "0003"}},
                   {{"TAZON", "000001"}, {"KOD", "0003"}}});
  struct Case {
    std::string columns;
    std::vector<std::string> ids;
  };
  // The members were added in reverse. Under M, 000001 and 000002 tie on E00 and fall back to id
  // order ahead of V00; under E all three are blank; with no columns the id is the whole order.
  for (const Case& c : {Case{"M", {"000001", "000002", "000003"}}, Case{"E", {"000001", "000002", "000003"}},
                        Case{"", {"000001", "000002", "000003"}}}) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(szurolist_entries({"0003", "20240301", "20240331", c.columns}), c.ids);
  }
}

TEST_F(SzurolistaTest, MezoertekGivesTheFieldTableByLetterOrByChosenColumn) {
  struct Case {
    std::string field, what, columns, expected;
  };
  // A digit picks the column at that position, counted from 1: in LAJ, 2 is A with type D and 3 is
  // J with length 012. A position past the end, a letter after M and a lower-case letter give an
  // empty answer.
  const std::vector<Case> cases = {
      {"J", "tip", "", "N"},   {"J", "hossz", "", "012"}, {"J", "meret", "", "018"}, {"J", "tiz", "", "2"},
      {"C", "meret", "", "030"}, {"2", "tip", "LAJ", "D"}, {"3", "hossz", "LAJ", "012"}, {"4", "tip", "LAJ", ""},
      {"N", "tip", "", ""},    {"a", "tip", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " " + c.what);
    const rt::core::Value v = MEZOERTEK(c.field, c.what, c.columns);
    // Nil is folded into empty text, so these cases do not tell the two apart.
    EXPECT_EQ(v.is_nil() ? std::string() : v.as_text(), c.expected);
  }
  EXPECT_EQ(MEZOERTEK("H", "mk").as_number(), 22);
  EXPECT_EQ(MEZOERTEK("1", "mk", "M").as_number(), 6);
}

}  // namespace
}  // namespace ledger::testing
