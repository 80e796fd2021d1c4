// posttool's general journal and filter list on the posting test company, filled through
// `posttool add` and `posttool filter`: the rows with their frames as CSV, the ending messages,
// the columns kept with the filter, and the answers the tool refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger_tool_fixture.h"

namespace ledger::testing {
namespace {

using posting::testing::ToolRun;

// The entries are made by the tool itself, so their ids are read back from its output or from the
// table and not written into the tests.
class FnaploToolTest : public LedgerToolTest {
 protected:
  FnaploToolTest() {
    // The first entry has two debit lines (100 and 27) against one credit line of 127, which gives
    // a header row and one further pair row. The third is dated in February to stay out of the
    // January lists.
    for (const char* args : {"--journal V00 --kelte 20250110 --bizszam V-1 --szoveg Vétel --t 5211=100 --t 384=27 --k 454=127",
                             "--journal B00 --kelte 20250112 --bizszam B-1 --szoveg Utalás --t 454=127 --k 384=127",
                             "--journal V00 --kelte 20250205 --szoveg Február --t 5211=5 --k 454=5"}) {
      const ToolRun r = posttool(std::string("add ") + co() + " " + args);
      // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
      // used in a constructor.
      EXPECT_EQ(r.code, 0) << args << ": " << errors();
    }
  }
  //! The rows of a report's CSV (the three list lines left out), each as its fields.
  std::vector<std::vector<std::string>> report_fields(const ToolRun& r) {
    // A run that printed no more than the three list lines, or nothing at all, gives an empty
    // result.
    std::vector<std::vector<std::string>> out;
    const std::vector<std::string> lines = text_lines(r.out);
    for (std::size_t i = 3; i < lines.size(); ++i) out.push_back(csv_fields(lines[i]));
    return out;
  }
  //! Fields `from` to `to` of a row joined by "|".
  static std::string joined(const std::vector<std::string>& f, std::size_t from, std::size_t to) {
    // Both ends are included, and a row shorter than `to` is joined as far as it goes.
    std::string out;
    for (std::size_t i = from; i <= to && i < f.size(); ++i) out += (i > from ? "|" : "") + f[i];
    return out;
  }
};

TEST_F(FnaploToolTest, TheJournalOfEveryJournalPrintsItsEntriesWithTheirFrames) {
  const ToolRun r = posttool("report " + co() + " fnaplo --journal X --from 20250101 --to 20250131 --today 20250201");
  ASSERT_EQ(r.code, 0) << errors();
  const std::vector<std::string> lines = text_lines(r.out);
  ASSERT_GE(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "HEADER2,Időszak: 2025.01.01 - 2025.01.31 (Könyvelés dátuma)");
  EXPECT_EQ(lines[1].rfind("HEADER3,Napló:", 0), 0u) << lines[1];
  const auto rows = report_fields(r);
  std::vector<std::string> got;
  for (const auto& f : rows) {
    // Field 1 holds the cell types, fields 4 to 14 the eleven cells A to K, and field 19 the
    // frames; a row of another length would shift these positions.
    ASSERT_EQ(f.size(), 20u) << joined(f, 0, 19);
    got.push_back(f[0] == "9999998" ? std::string("-") : f[1] + " " + joined(f, 4, 14) + " [" + f[19] + "]");
  }
  const std::string top = "TF5TF5TF5TF5TF5TF5TF92F91F9TF9TF9", pair = std::string(21, ' ') + "RF9LF9";
  // Row 0 is the first entry's header, row 1 its second pair, row 2 the rule, so the second
  // entry's header is row 3.
  const std::string id1 = rows.at(0).at(14), id2 = rows.at(3).at(14);
  // Both entries are number 1 because each journal counts for itself. In the second pair the
  // credit side has run out: its account is empty and its amount 0.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "CCDCDCCZCZC 1|V00|20250110|V-1|20250110|Vétel|5211|100|454|127|" + id1 + " [" + top + "]",
                     "CCDCDCCZCZC ||||||384|27||0| [" + pair + "]",
                     "-",
                     "CCDCDCCZCZC 1|B00|20250112|B-1|20250112|Utalás|454|127|384|127|" + id2 + " [" + top + "]",
                     "-"}));
}

// An empty list is a normal end with code 0 and its message on the error output, an unknown filter
// gives 1, and a missing or malformed argument 2.
TEST_F(FnaploToolTest, EndingMessagesAndRefusedAnswers) {
  struct Case {
    std::string args;
    int code;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"fnaplo --journal X --from 20250301 --to 20250331", 0, "Üres állomány."},
      {"fnaplo --journal B00 --from 20250201 --to 20250228", 0, "Üres főkönyvi napló"},
      {"fnaplo --from 20250101 --to 20250131", 2, "fnaplo needs --journal CODE|X"},
      {"fnaplo --journal X --from 20250101 --to 20250131 --today 2025", 2, "report needs --today yyyymmdd"},
      {"szurolst --filter 0009 --from 20250101 --to 20250131", 1, "no custom filter 0009"},
      {"szurolst --from 20250101 --to 20250131", 2, "szurolst needs --filter CODE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = posttool("report " + co() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << errors();
    EXPECT_NE(errors().find(c.error), std::string::npos) << errors();
    // Even the successful runs print nothing here, so a caller can tell an empty list by its empty
    // output.
    EXPECT_EQ(r.out, "") << "no list lines, no rows";
  }
}

TEST_F(FnaploToolTest, TheFilterListKeepsItsColumnsAndListsByThem) {
  std::vector<std::string> ids;
  // In the order of the records: ids[0] is V-1, ids[1] is B-1 and ids[2] the February entry.
  for (const auto& e : rows("tetel")) ids.push_back(e.at("TAZON"));
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_EQ(posttool("filter " + co() + " 0001 --name Próba --ids " + ids[2] + "," + ids[0] + "," + ids[1]).code, 0)
      << errors();
  EXPECT_EQ(count("tetszuro", "KOD", "0001"), 3);
  // Adding an existing member again succeeds and leaves the count at 3, so the command can be
  // repeated.
  ASSERT_EQ(posttool("filter " + co() + " 0001 --name Próba --ids " + ids[0]).code, 0) << errors();
  EXPECT_EQ(count("tetszuro", "KOD", "0001"), 3) << "a member is added once";

  // Gross value first, a lower-case and an unknown letter dropped: stored as "JDM".
  ToolRun r = posttool("report " + co() + " szurolst --filter 0001 --columns JxDqM --from 20250101 --to 20250131");
  ASSERT_EQ(r.code, 0) << errors();
  // The kept letters stay in the order given, not the alphabet's, and the three cells below follow
  // it: gross, document number, journal.
  EXPECT_EQ(rows("szurok").at(0).at("MEZO"), "JDM");
  std::vector<std::string> got;
  for (const auto& f : report_fields(r)) got.push_back(f[1] + " " + joined(f, 4, 6));
  EXPECT_EQ(got, (std::vector<std::string>{"NCC 127|V-1|V00", "NCC 127|B-1|B00"}));
  EXPECT_EQ(text_lines(r.out).at(0), "HEADER2,Próba");
  EXPECT_EQ(text_lines(r.out).at(1), "HEADER3,Időszak: 2025.01.01 - 2025.01.31");

  // Without --columns the stored ones; an empty period ends with its message, the columns kept.
  r = posttool("report " + co() + " szurolst --filter 0001 --from 20250101 --to 20250228");
  ASSERT_EQ(r.code, 0) << errors();
  // All three entries now, since the period reaches the end of February.
  EXPECT_EQ(report_fields(r).size(), 3u) << r.out;
  r = posttool("report " + co() + " szurolst --filter 0001 --columns B --from 20250301 --to 20250331");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(errors().find("Üres lista."), std::string::npos) << errors();
  // The new column replaces "JDM" although March has nothing to list, so the choice is stored
  // whether or not rows follow.
  EXPECT_EQ(rows("szurok").at(0).at("MEZO"), "B");

  ASSERT_EQ(posttool("filter " + co() + " 0002 --name Minden --every 2").code, 0) << errors();
  // Every second of three entries is a single member: 3 / 2 = 1.
  EXPECT_EQ(count("tetszuro", "KOD", "0002"), 1);
  // Giving both ways of choosing members is a usage error (2), while an id that no entry has is a
  // failed lookup (1).
  EXPECT_EQ(posttool("filter " + co() + " 0003 --name X --ids 1 --every 2").code, 2);
  EXPECT_EQ(posttool("filter " + co() + " 0003 --name X --ids 999999").code, 1);
}

}  // namespace
}  // namespace ledger::testing
