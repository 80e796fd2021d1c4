// The designer's writes on the posting test company: a number change keeps the sums that name
// the row, a kind change drops its terms, deleting a row takes it out of every sum, renumbering
// gives 10, 20, 30 with every term following, row 0 never touches the account terms, the
// dangling terms go, a copy takes every row and term, and the sums' terms are written as the
// difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "posting_company.h"
#include "reports/tablterv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"

namespace posting::testing {
namespace {

using rt::core::operator""_852;

// Runs each designer write against a table of three rows and four terms, then compares everything
// stored under the table's code with the expected lists. The constructor seeds the head record and
// calls rows_and_terms, which a test can call again to get back to the same start. After a write,
// tervsorok and tagok flatten the stored records into sorted strings, so the order in which
// records lie in the tables does not matter. The last test writes nothing through the designer: it
// loads the table once and asks which rows a sum may mark.
class TablaTervTest : public PostingCompanyTest {
 protected:
  TablaTervTest() {
    // The head is added here and not in rows_and_terms, so a reset between cases does not add it
    // twice.
    add("tablfej", {{{"KOD", "01"}, {"NEV", "Mérleg"}, {"IDOSZAK", "1"}}});
    rows_and_terms();
  }
  //! Rows 5 and 7 with an account each, and row 100 adding 5 and subtracting 7.
  void rows_and_terms() {
    // Both tables are emptied before filling, otherwise a second call would add to what the
    // previous case left.
    clear("tabltet");
    clear("tabltet1");
    add("tabltet", {{{"KOD", "01"}, {"SORSZ", "5"}, {"NEV", "Vevők"}, {"JELLEMZO", "1"}},
                    {{"KOD", "01"}, {"SORSZ", "7"}, {"NEV", "Szállítók"}, {"JELLEMZO", "1"}},
                    {{"KOD", "01"}, {"SORSZ", "100"}, {"NEV", "Összesen"}, {"JELLEMZO", "2"}}});
    // An account term sets SZAMLA and ERTEK and leaves SOR out; a sum's term sets SOR and MUVELET.
    // tagok tells them apart by SOR.
    add("tabltet1", {{{"KOD", "01"}, {"SORSZ", "5"}, {"SZAMLA", "31"}, {"ERTEK", "4"}},
                     {{"KOD", "01"}, {"SORSZ", "7"}, {"SZAMLA", "45"}, {"ERTEK", "3"}},
                     {{"KOD", "01"}, {"SORSZ", "100"}, {"SOR", "5"}, {"MUVELET", "1"}},
                     {{"KOD", "01"}, {"SORSZ", "100"}, {"SOR", "7"}, {"MUVELET", "2"}}});
  }
  //! The table's rows as "number caption kind" and its terms as "row:referred/account:kind or
  //! operation", sorted.
  std::vector<std::string> tervsorok(const std::string& kod = "01") {
    std::vector<std::string> out;
    for (const auto& r : rows("tabltet"))
      if (r.at("KOD") == kod) out.push_back(r.at("SORSZ") + " " + rt::core::cp852_to_utf8(r.at("NEV")) + " " + r.at("JELLEMZO"));
    // The order is textual, so "100 ..." stands before "5 ..."; expected lists must be written
    // that way.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> tagok(const std::string& kod = "01") {
    std::vector<std::string> out;
    // SOR "0" means an account term: row 5 with account 31 reads "5:31:4", while row 100
    // subtracting row 7 reads "100:7:2".
    for (const auto& r : rows("tabltet1"))
      if (r.at("KOD") == kod)
        out.push_back(r.at("SORSZ") + ":" + (r.at("SOR") == "0" ? r.at("SZAMLA") + ":" + r.at("ERTEK")
                                                                : r.at("SOR") + ":" + r.at("MUVELET")));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(TablaTervTest, NumberAndKindChangesDeletionAndRenumberingKeepTheTermsRight) {
  struct Case {
    const char* what;
    // Held as a function so that the write runs only after the loop has reset the rows.
    std::function<void()> change;
    std::vector<std::string> rows, terms;
  };
  // Every case starts from rows 5, 7 and 100. Renumbering maps them to 10, 20 and 30, so "100:7:2"
  // becomes "30:20:2", both its owner and the row it names being rewritten. In the kind change
  // only row 7's own "7:45:3" goes; the sum's reference to it survives as "100:9:2".
  const std::vector<Case> cases = {
      {"a number change keeps the sum naming the row",
       [] { reports::sor_mentes("01", 5, 8, "Vevők"_852, 1); },
       {"100 Összesen 2", "7 Szállítók 1", "8 Vevők 1"},
       {"100:7:2", "100:8:1", "7:45:3", "8:31:4"}},
      {"a kind change drops the row's own terms, also with a new number",
       [] { reports::sor_mentes("01", 7, 9, "Fejléc"_852, 3); },
       {"100 Összesen 2", "5 Vevők 1", "9 Fejléc 3"},
       {"100:5:1", "100:9:2", "5:31:4"}},
      {"deleting a row takes it out of every sum", [] { reports::sor_torles("01", 5); },
       {"100 Összesen 2", "7 Szállítók 1"},
       {"100:7:2", "7:45:3"}},
      {"renumbering gives 10, 20, 30 with every term following", [] { reports::ATSORSZ("01"); },
       {"10 Vevők 1", "20 Szállítók 1", "30 Összesen 2"},
       {"10:31:4", "20:45:3", "30:10:1", "30:20:2"}},
      {"a new row", [] { reports::sor_mentes("01", std::nullopt, 110, "Új"_852, 3); },
       {"100 Összesen 2", "110 Új 3", "5 Vevők 1", "7 Szállítók 1"},
       {"100:5:1", "100:7:2", "5:31:4", "7:45:3"}},
      {"the sum's terms written as the difference: one kept, one changed, one added, one gone",
       [] { reports::osszeg_tagok_ment("01", 100, {{5, 2}, {7, 2}}); },
       {"100 Összesen 2", "5 Vevők 1", "7 Szállítók 1"},
       {"100:5:2", "100:7:2", "5:31:4", "7:45:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rows_and_terms();
    c.change();
    EXPECT_EQ(tervsorok(), c.rows);
    EXPECT_EQ(tagok(), c.terms);
  }
}

TEST_F(TablaTervTest, RowZeroNeverTouchesTheAccountTermsAndDanglingTermsGo) {
  // Row 0 has the same number that account terms carry in SOR. If renumbering rewrote SOR 0 to 10
  // with it, the terms of accounts 31 and 45 would turn into references to row 10.
  add("tabltet", {{{"KOD", "01"}, {"SORSZ", "0"}, {"NEV", "Nulla"}, {"JELLEMZO", "1"}}});
  // One valid term of row 0, one naming absent row 55 and one owned by absent row 66.
  add("tabltet1", {{{"KOD", "01"}, {"SORSZ", "0"}, {"SZAMLA", "38"}, {"ERTEK", "1"}},
                   {{"KOD", "01"}, {"SORSZ", "100"}, {"SOR", "55"}, {"MUVELET", "1"}},
                   {{"KOD", "01"}, {"SORSZ", "66"}, {"SZAMLA", "9"}, {"ERTEK", "1"}}});
  reports::TABLARENDBERAK("01");
  EXPECT_EQ(tagok(), (std::vector<std::string>{"0:38:1", "100:5:1", "100:7:2", "5:31:4", "7:45:3"}))
      << "a term of a missing row and a term naming one are gone";
  reports::ATSORSZ("01");
  EXPECT_EQ(tervsorok(), (std::vector<std::string>{"10 Nulla 1", "20 Vevők 1", "30 Szállítók 1", "40 Összesen 2"}));
  EXPECT_EQ(tagok(), (std::vector<std::string>{"10:38:1", "20:31:4", "30:45:3", "40:20:1", "40:30:2"}))
      << "row 0's own term moved with it, the account terms of the other rows stayed theirs";
  // An empty answer means the number is accepted. The checks rely on the renumbering above: 20 is
  // taken for a new row, but row 20 may keep it.
  EXPECT_EQ(reports::SORSZELL("01", std::nullopt, 0), "A sorszám 1 és 9999 között lehet."_852);
  EXPECT_EQ(reports::SORSZELL("01", std::nullopt, 20), "Létező sorszám, nem adható."_852);
  EXPECT_EQ(reports::SORSZELL("01", 20, 20), "");
  EXPECT_EQ(reports::SORSZELL("01", 20, 25), "");
}

TEST_F(TablaTervTest, ACopyTakesEveryRowAndTermUnderTheFirstFreeCode) {
  EXPECT_EQ(reports::tabla_uj_kod(), "02");
  EXPECT_EQ(reports::tabla_masol("01", "Mérleg - másolat"_852), "02");
  // The strings leave the code out, so equal lists mean the copy has the same numbers and its sums
  // refer to them unchanged.
  EXPECT_EQ(tervsorok("02"), tervsorok("01"));
  EXPECT_EQ(tagok("02"), tagok("01"));
  bool named = false;
  for (const auto& r : rows("tablfej")) named = named || (r.at("KOD") == "02" && r.at("NEV") == "Mérleg - másolat"_852);
  EXPECT_TRUE(named);
  // Deleting "01" frees its code, and the next free code is "01" again although "02" is in use:
  // gaps are filled first.
  reports::tabla_torles("01");
  EXPECT_TRUE(tervsorok("01").empty());
  EXPECT_TRUE(tagok("01").empty());
  EXPECT_EQ(reports::tabla_uj_kod(), "01");
}

TEST_F(TablaTervTest, MarkingASumRefusesItselfAHeadingRowZeroAndALoop) {
  add("tabltet", {{{"KOD", "01"}, {"SORSZ", "200"}, {"NEV", "Fő"}, {"JELLEMZO", "2"}},
                  {{"KOD", "01"}, {"SORSZ", "300"}, {"NEV", "Fej"}, {"JELLEMZO", "3"}},
                  {{"KOD", "01"}, {"SORSZ", "0"}, {"NEV", "Nulla"}, {"JELLEMZO", "1"}}});
  // Row 200 already adds row 100, so letting 100 mark 200 would close the circle 100, 200, 100.
  // Marking row 5 in 200 is accepted, though 100 already adds it.
  add("tabltet1", {{{"KOD", "01"}, {"SORSZ", "200"}, {"SOR", "100"}, {"MUVELET", "1"}}});
  // Loaded after the extra rows and terms are stored, since the checks below work on this copy.
  const reports::TablaTerv t = reports::tabla_terv("01");
  struct Case {
    int osszeg, jelolt;
    std::string want;
  };
  for (const Case& c : std::vector<Case>{
           {100, 100, "Önmagát nem lehet kijelölni összegzésre."_852},
           {100, 300, "Fejsor, nem tartalmaz adatot."},
           {100, 0, "A 0 sorszámú sor nem jelölhető ki, kérem sorszámozza át (F3)."_852},
           {100, 200, "Körbe hivatkozó összegzés, a sor nem jelölhető ki."_852},
           {200, 5, ""},
       }) {
    // The sum's current terms are passed beside the table: rows 5 and 7 for sum 100, row 100 for
    // sum 200.
    std::vector<reports::TablaTag> now;
    for (const auto& s : t.sorok)
      if (s.sorsz == c.osszeg) now = s.tagok;
    EXPECT_EQ(reports::TSOROK_jeloles(t, c.osszeg, now, c.jelolt), c.want) << c.osszeg << " marks " << c.jelolt;
  }
}

}  // namespace
}  // namespace posting::testing
