// posttool gen --shares --plant: a small generated company with two faults of each kind planted.
// Each check list finds exactly the planted faults of its kind and nothing else: the generated
// settlements post on their invoice's own account and partner, so any other finding is a fault
// of the generator or of the list. The books stay clean for verify, and the same seed gives the
// same books.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../ledger/ledger_tool_fixture.h"

namespace currency {
namespace {

using PlantIds = std::multiset<std::string>;
using ListRow = ledger::testing::LedgerToolTest::ReportRow;

class PosttoolGenPlantTest : public ledger::testing::LedgerToolTest {
 protected:
  static constexpr const char* kGen = " --entries 240 --partners 10 --shares --plant 2 --seed 5";
  static constexpr const char* kYear = " --from 20250101 --to 20251231";

  //! The faults gen printed, by kind.
  std::map<std::string, PlantIds> planted(const std::string& out) {
    std::map<std::string, PlantIds> by_kind;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);  // the summary line
    for (std::string kind, id; in >> kind >> id;) by_kind[kind].insert(id);
    return by_kind;
  }
  //! `column` of every row `pick` takes.
  static PlantIds column(const std::vector<ListRow>& rows, char column, const std::function<bool(const ListRow&)>& pick) {
    PlantIds out;
    for (const ListRow& r : rows)
      if (pick(r)) out.insert(r.text(column));
    return out;
  }
  static bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }
};

TEST_F(PosttoolGenPlantTest, EachListFindsExactlyThePlantedFaults) {
  const auto gen = posttool("gen " + co() + kGen);
  ASSERT_EQ(gen.code, 0) << errors();
  const std::map<std::string, PlantIds> faults = planted(gen.out);
  for (const char* kind : {"nopair", "partner", "account", "clash", "dupla", "spoiled", "cash"})
    ASSERT_EQ(faults.count(kind) ? faults.at(kind).size() : 0u, 2u) << kind << "\n" << gen.out;
  const auto verify = posttool("verify " + co());
  EXPECT_EQ(verify.code, 0) << verify.out << errors();

  const auto any = [](const ListRow&) { return true; };
  const auto finding = [](const std::string& text) {
    return [text](const ListRow& r) { return has(r.text('G'), text); };
  };
  // The partners of the account clash with more than one row: the code stands on the first.
  const auto clashing = [](const std::vector<ListRow>& rows) {
    std::map<std::string, int> per_partner;
    std::string partner;
    for (const ListRow& r : rows) {
      if (!r.text('A').empty()) partner = r.text('A');
      if (!r.text('B').empty()) ++per_partner[partner];
    }
    PlantIds out;
    for (const auto& [code, n] : per_partner)
      if (n > 1) out.insert(code);
    return out;
  };
  struct Case {
    const char* list;
    std::function<PlantIds(const std::vector<ListRow>&)> found;
    PlantIds expected;
  };
  const auto joined = [&](std::initializer_list<const char*> kinds) {
    PlantIds out;
    for (const char* k : kinds) out.insert(faults.at(k).begin(), faults.at(k).end());
    return out;
  };
  const std::vector<Case> cases = {
      // Every row of the reference check is a finding, each of its own kind.
      {"hivell", [&](const auto& rows) { return column(rows, 'B', any); }, joined({"nopair", "partner", "account"})},
      {"hivell", [&](const auto& rows) { return column(rows, 'B', finding("Nincs párja")); }, faults.at("nopair")},
      {"hivell", [&](const auto& rows) { return column(rows, 'B', finding("partner eltérés")); }, faults.at("partner")},
      {"hivell", [&](const auto& rows) { return column(rows, 'B', finding("számla eltérés")); }, faults.at("account")},
      {"utkoztet", clashing, faults.at("clash")},
      {"dupla", [&](const auto& rows) { return column(rows, 'D', any); }, faults.at("dupla")},
      {"szlanelk --kind V", [&](const auto& rows) { return column(rows, 'A', any); }, faults.at("nopair")},
      // The outgoing book: a spoiled number is the one line without values.
      {"szlakony --kind out", [&](const auto& rows) { return column(rows, 'A', [](const ListRow& r) { return r.number('I') == 0; }); },
       faults.at("spoiled")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(c.found(report_rows(std::string(c.list) + kYear)), c.expected);
  }
  // --times reports the reading and the writing apart, on standard error: the rows stay as they are.
  for (const char* list : {"hivell", "utkoztet", "dupla", "szlanelk --kind V", "szlakony --kind out"}) {
    SCOPED_TRACE(list);
    const std::string plain = posttool("report " + co() + " " + list + kYear).out;
    const auto timed = posttool("report " + co() + " " + list + kYear + " --times");
    EXPECT_EQ(timed.code, 0);
    EXPECT_EQ(timed.out, plain);
    const std::string times = errors();
    EXPECT_TRUE(has(times, "collect ") && has(times, "write ") && has(times, "rows ")) << times;
  }
  // No settlement of a supplier lacks its invoice.
  EXPECT_EQ(posttool("report " + co() + " szlanelk --kind S" + kYear).out, "");
  EXPECT_TRUE(has(errors(), "Üres lista.")) << errors();

  // A purchase invoice paid in cash is one line of the incoming book, with the invoice's gross.
  std::map<std::string, std::string> reference_of;
  std::map<std::string, double> invoice_gross;  // by reference
  for (const auto& e : rows("tetel")) reference_of[e.at("TAZON")] = e.at("HIVSZAM");
  for (const auto& e : rows("tetel"))
    if (e.at("NAPLO")[0] == 'S')
      for (const auto& l : lines("kov", e.at("TAZON"))) invoice_gross[e.at("HIVSZAM")] += l.ertek;
  const std::vector<ListRow> incoming = report_rows(std::string("szlakony --kind in") + kYear);
  for (const std::string& cash : faults.at("cash")) {
    const std::string reference = reference_of.at(cash);
    const PlantIds lines = column(incoming, 'A', [&](const ListRow& r) { return r.text('A') == reference; });
    EXPECT_EQ(lines.size(), 1u) << reference;
    for (const ListRow& r : incoming)
      if (r.text('A') == reference) {
        EXPECT_DOUBLE_EQ(r.number('I'), invoice_gross.at(reference)) << reference;
      }
  }
}

TEST_F(PosttoolGenPlantTest, TheSameSeedMakesTheSameBooksAndTheProjectsShareTheCostLines) {
  const std::filesystem::path copy = dir().parent_path() / (dir().filename().string() + "-twin");
  std::filesystem::copy(dir(), copy, std::filesystem::copy_options::recursive);
  const std::filesystem::path twin_link = program_ / "twin";
  std::filesystem::create_directory_symlink(copy, twin_link);
  const auto first = posttool("gen " + co() + kGen);
  ASSERT_EQ(first.code, 0) << errors();
  const auto second = posttool("gen " + twin_link.string() + kGen);
  ASSERT_EQ(second.code, 0) << errors();
  EXPECT_EQ(first.out, second.out);
  for (const char* table : {"tetel", "tart", "kov", "tema", "k_szla", "vsz", "szamla"}) {
    std::string a, b;
    shell(std::string(VORN_BIN_DIR) + "/dbftool dump " + (dir() / table).string() + ".dbf", a);
    shell(std::string(VORN_BIN_DIR) + "/dbftool dump " + (copy / table).string() + ".dbf", b);
    EXPECT_EQ(a, b) << table;
  }
  std::filesystem::remove_all(copy);

  // Every class 5, 8 and 9 line is shared whole, on "Y" or on one to three projects.
  std::map<std::string, double> lines_ft, shared;  // by entry + account + side
  for (const auto& [table, side] : {std::pair{"tart", "T"}, std::pair{"kov", "K"}})
    for (const auto& l : rows(table))
      if (std::string("589").find(l.at("SZAMLA")[0]) != std::string::npos)
        lines_ft[l.at("TAZON") + "/" + l.at("SZAMLA") + "/" + side] += std::stod(l.at("ERTEK"));
  std::map<std::string, std::set<std::string>> projects;
  for (const auto& t : rows("tema")) {
    const std::string key = t.at("TAZON") + "/" + t.at("SZAMLA") + "/" + t.at("T_K");
    shared[key] += std::stod(t.at("ERTEK"));
    projects[key].insert(t.at("TEMASZAM"));
  }
  EXPECT_EQ(shared.size(), lines_ft.size());
  for (const auto& [key, ft] : lines_ft) EXPECT_NEAR(shared[key], ft, 0.005) << key;
  std::set<std::size_t> counts;
  for (const auto& [key, set] : projects) {
    counts.insert(set.size());
    if (set.count("Y")) {
      EXPECT_EQ(set.size(), 1u) << key;
    }
  }
  EXPECT_EQ(counts, (std::set<std::size_t>{1, 2, 3}));
}

}  // namespace
}  // namespace currency
