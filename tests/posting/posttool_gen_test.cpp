// posttool gen on the posting test company: the books it makes pass verify and the index check,
// continue the ids and turnovers already there, and a run that cannot be done changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "posttool_fixture.h"
#include "../support/whole_file.h"

namespace posting::testing {
namespace {

class PosttoolGenTest : public PosttoolTest {
 protected:
  //! dbftool check over every indexed table written; the failures, empty when all agree.
  std::string index_failures() {
    std::string failures;
    for (const char* table : {"tetel", "tart", "kov", "szamla"}) {
      const std::string command =
          std::string(VORN_BIN_DIR) + "/dbftool check " + (dir() / (std::string(table) + ".dbf")).string() + " 2>&1";
      FILE* pipe = ::popen(command.c_str(), "r");
      std::string out;
      char buf[4096];
      for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
      if (::pclose(pipe) != 0) failures += std::string(table) + ": " + out;
    }
    return failures;
  }
  //! The bytes of every table file of the company, to tell that a refused run wrote nothing.
  std::map<std::string, std::string> files() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir())) {
      if (e.path().extension() != ".dbf" && e.path().extension() != ".cdx") continue;
      out[e.path().filename().string()] = support::testing::whole_file(e.path());
    }
    return out;
  }
};

TEST_F(PosttoolGenTest, MadeBooksContinueTheCompanyAndPassVerifyAndTheIndexCheck) {
  // An entry posted before: its id, lines and turnovers must stay and be continued.
  ToolRun r = posttool("add " + co() + " --journal V00 --kelte 20250110 --t 5212=1000 --k 454=1000");
  ASSERT_EQ(r.code, 0) << errors();
  parameter("ARFALKALM", "I");  // euro invoices carry central-bank forints too

  r = posttool("gen " + co() + " --entries 400 --accounts 60 --seed 7");
  ASSERT_EQ(r.code, 0) << errors();
  // 14 accounts of the chart take postings: 46 more, spread over the classes, and a header for
  // each of the eight groups they fill.
  EXPECT_EQ(r.out, "entries 2-401, lines 1600, accounts added 54\n");
  r = posttool("verify " + co());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(index_failures(), "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});

  const auto entries = rows("tetel");
  std::set<std::string> ids, kinds, currencies, partners;
  for (const auto& e : entries) {
    ids.insert(e.at("TAZON"));
    kinds.insert(e.at("NAPLO").substr(0, 1));
    currencies.insert(e.at("DNEM"));
    if (!e.at("KOD").empty()) partners.insert(e.at("KOD"));
    EXPECT_GE(e.at("KELTE"), "20250101") << e.at("TAZON");
    EXPECT_LE(e.at("KELTE"), "20251231") << e.at("TAZON");
  }
  EXPECT_EQ(entries.size(), 401u);
  EXPECT_EQ(ids.size(), 401u);
  EXPECT_EQ(*ids.begin(), "000001");
  EXPECT_EQ(*ids.rbegin(), "000401");
  EXPECT_EQ(rows("razon").at(0).at("TAZON"), "000401");
  EXPECT_EQ(lines("kov", "000001"), (std::vector<Line>{{"454", 1000}}));
  EXPECT_EQ(kinds, (std::set<std::string>{"B", "E", "P", "S", "V"}));
  EXPECT_EQ(currencies, (std::set<std::string>{"EUR", "HUF"}));
  EXPECT_EQ(partners, (std::set<std::string>{"ADOS", "KULF", "MAGAN"}));

  // The lines: four an entry, VAT on the VAT accounts, central-bank forints on euro lines.
  std::map<std::string, int> per_entry;
  int vat = 0, euro = 0, central = 0;
  std::set<std::string> accounts;
  for (const char* table : {"tart", "kov"})
    for (const auto& l : rows(table)) {
      ++per_entry[l.at("TAZON")];
      accounts.insert(l.at("SZAMLA"));
      vat += l.at("SZAMLA") == "466" || l.at("SZAMLA") == "467";
      euro += std::stod(l.at("DERTEK")) != 0;
      central += std::stod(l.at("MNB_FT")) != 0;
    }
  for (const auto& [id, n] : per_entry) {
    EXPECT_TRUE(id == "000001" || n == 4) << id << " has " << n << " lines";
  }
  EXPECT_GT(vat, 100);
  EXPECT_GT(euro, 0);
  EXPECT_EQ(central, euro);
  // The chart has 60 accounts that take postings now; the new ones carry lines.
  std::vector<std::string> codes;
  for (const auto& a : rows("szamla")) codes.push_back(a.at("KOD"));
  std::sort(codes.begin(), codes.end());
  int leaves = 0;
  for (std::size_t i = 0; i < codes.size(); ++i)
    leaves += i + 1 == codes.size() || codes[i + 1].rfind(codes[i], 0) != 0;
  EXPECT_EQ(leaves, 60);
  EXPECT_GT(accounts.size(), 40u);

  // A second run goes on from the counter.
  r = posttool("gen " + co() + " --entries 10 --lines-per-entry 2 --seed 8");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "entries 402-411, lines 20, accounts added 0\n");
  EXPECT_EQ(posttool("verify " + co()).code, 0);
  EXPECT_EQ(index_failures(), "");
  stand_on("000411");  // the rebuilt index finds the last entry
}

// Opening invoices beside the entries: customers and suppliers in turn, of each kind one in ten
// in euro and one in five under cash accounting, two lines each, unique references; verify
// finds nothing in them, and a second run continues the ids.
TEST_F(PosttoolGenTest, OpeningInvoicesBesideTheEntriesPassVerify) {
  ToolRun r = posttool("gen " + co() + " --entries 30 --opening-invoices 40 --seed 4");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find(", opening invoices 1-40\n"), std::string::npos) << r.out;
  r = posttool("verify " + co());
  EXPECT_EQ(r.code, 0) << r.out;
  for (const char* table : {"anal_fej", "anal_tet"}) {
    const std::string command =
        std::string(VORN_BIN_DIR) + "/dbftool check " + (dir() / (std::string(table) + ".dbf")).string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << table;
  }
  const auto invoices = rows("anal_fej");
  ASSERT_EQ(invoices.size(), 40u);
  std::map<std::string, int> kinds, euro, cash, settled;
  std::set<std::string> references;
  for (const auto& h : invoices) {
    ++kinds[h.at("V_SZ")];
    if (h.at("DNEM") == "EUR") ++euro[h.at("V_SZ")];
    if (h.at("PFORG") == "I") ++cash[h.at("V_SZ")];
    if (std::stod(h.at("KIEGY")) != 0) ++settled[h.at("V_SZ")];
    references.insert(h.at("HIVSZAM"));
    EXPECT_LT(h.at("KELTE"), "20250101") << "dated before the span";
    EXPECT_LT(std::stod(h.at("PF_AFA")), std::max(1.0, std::stod(h.at("KIEGY")))) << h.at("NY_FEJAZON");
    if (h.at("DNEM") == "EUR") {
      EXPECT_GT(std::stod(h.at("ARF")), 0) << h.at("NY_FEJAZON");
    }
  }
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"E", 20}, {"S", 20}}));
  EXPECT_EQ(euro, (std::map<std::string, int>{{"E", 2}, {"S", 2}}));
  EXPECT_EQ(cash, (std::map<std::string, int>{{"E", 4}, {"S", 4}}));
  EXPECT_EQ(settled, (std::map<std::string, int>{{"E", 7}, {"S", 7}}));
  EXPECT_EQ(references.size(), 40u);
  EXPECT_EQ(rows("anal_tet").size(), 80u);
  EXPECT_EQ(rows("razon").at(0).at("NY_FEJAZON"), "000040");

  r = posttool("gen " + co() + " --opening-invoices 2 --seed 4");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find(", opening invoices 41-42\n"), std::string::npos) << r.out;
  EXPECT_EQ(posttool("verify " + co()).code, 0);
}

TEST_F(PosttoolGenTest, TheSameSeedMakesTheSameBooks) {
  const auto before = files();
  ASSERT_EQ(posttool("gen " + co() + " --entries 50 --accounts 30 --seed 3").code, 0) << errors();
  const auto tetel = rows("tetel");
  const auto tart = rows("tart");
  // Back to the company as it was, and again.
  for (const auto& [name, bytes] : before) std::ofstream(dir() / name, std::ios::binary) << bytes;
  ASSERT_EQ(posttool("gen " + co() + " --entries 50 --accounts 30 --seed 3").code, 0) << errors();
  EXPECT_EQ(rows("tetel"), tetel);
  EXPECT_EQ(rows("tart"), tart);
}

TEST_F(PosttoolGenTest, ARunThatCannotBeDoneChangesNothing) {
  struct Case {
    std::string what, args;
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no count", "", 2, "gen needs --entries N"},
      {"too few lines", "--entries 5 --lines-per-entry 1", 2, "--lines-per-entry takes a whole number from 2"},
      {"not a number", "--entries 5x", 2, "--entries takes a whole number"},
      {"unknown option", "--entries 5 --journal V00", 2, "gen takes no --journal"},
      {"no room for the ids", "--entries 20", 1, "the id counter has no room for 20 more entries"},
  };
  parameter("TAZON", "999990");
  const auto before = files();
  for (const Case& c : cases) {
    const ToolRun r = posttool("gen " + co() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.what << ": " << errors();
    EXPECT_EQ(files(), before) << c.what;
  }
  // A workstation has the books open: the exclusive open is refused before any write.
  // (A workspace of its own: posttool() closes the framework's areas before it runs.)
  rt::dbf::Workspace workstation;
  workstation.open(dir() / "tart.dbf", "BUSY", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  const ToolRun r = posttool("gen " + co() + " --entries 5");
  EXPECT_EQ(r.code, 1) << errors();
  workstation.close_all();
  EXPECT_EQ(files(), before);
}

TEST_F(PosttoolGenTest, ByLinesMakesEntriesOfTwoToFiveLinesOverTwoOpenYears) {
  ToolRun r = posttool("gen " + co() + " --lines 3001 --accounts 40 --seed 5");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find(", lines 3001, accounts added "), std::string::npos) << r.out;
  EXPECT_EQ(posttool("verify " + co()).code, 0);
  EXPECT_EQ(index_failures(), "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});

  std::map<std::string, int> per_entry;
  for (const char* table : {"tart", "kov"})
    for (const auto& l : rows(table)) {
      ++per_entry[l.at("TAZON")];
      EXPECT_GT(std::stod(l.at("ERTEK")), 0) << l.at("TAZON");
    }
  std::map<int, int> sizes;
  for (const auto& [id, n] : per_entry) ++sizes[n];
  EXPECT_EQ(sizes.begin()->first, 2);
  EXPECT_EQ(sizes.rbegin()->first, 5);
  std::map<std::string, int> per_year;
  for (const auto& e : rows("tetel")) ++per_year[e.at("KONYVELES").substr(0, 4)];
  EXPECT_EQ(per_year.size(), 2u);  // the year last opened (2025) and the one before, both open
  EXPECT_GT(per_year["2024"], 300);
  EXPECT_GT(per_year["2025"], 300);
  EXPECT_EQ(per_entry.size(), rows("tetel").size());
}

// One account of its own carries exactly the lines asked, debit and credit in turn, over both
// years; the rest of the books stay as consistent as without it.
TEST_F(PosttoolGenTest, AccountLinesPutsThatManyLinesOnOneNewAccount) {
  const std::set<std::string> before = [&] {
    std::set<std::string> codes;
    for (const auto& a : rows("szamla")) codes.insert(a.at("KOD"));
    return codes;
  }();
  ToolRun r = posttool("gen " + co() + " --lines 3001 --account-lines 301 --seed 5");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find(", lines 3001, "), std::string::npos) << r.out;
  EXPECT_EQ(posttool("verify " + co()).code, 0);
  EXPECT_EQ(index_failures(), "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});

  std::map<std::string, std::string> posted;
  for (const auto& e : rows("tetel")) posted[e.at("TAZON")] = e.at("KONYVELES");
  // Per account: debit lines, credit lines, and the years its lines fall in.
  std::map<std::string, std::pair<int, int>> sides;
  std::map<std::string, std::set<std::string>> years;
  for (const char* table : {"tart", "kov"})
    for (const auto& l : rows(table)) {
      auto& n = sides[l.at("SZAMLA")];
      ++(table == std::string("tart") ? n.first : n.second);
      years[l.at("SZAMLA")].insert(posted[l.at("TAZON")].substr(0, 4));
    }
  std::vector<std::string> carriers;
  for (const auto& [kod, n] : sides)
    if (n.first + n.second == 301) carriers.push_back(kod);
  ASSERT_EQ(carriers.size(), 1u);
  EXPECT_EQ(before.count(carriers[0]), 0u) << carriers[0] << " was in the chart already";
  EXPECT_NE(r.out.find(", account " + carriers[0] + " carrying 301 lines"), std::string::npos) << r.out;
  EXPECT_EQ(sides[carriers[0]], std::make_pair(151, 150));
  EXPECT_EQ(years[carriers[0]], (std::set<std::string>{"2024", "2025"}));

  for (const char* args : {"--entries 20 --account-lines 5", "--lines 40 --account-lines 40"})
    EXPECT_EQ(posttool("gen " + co() + " " + std::string(args)).code, 2) << args;
}

// One journal carries exactly the entries asked, general entries of two or three lines with a
// document number each of their own, spread over both years among the others, which never fall
// in it; the books pass verify and the index check, and the same seed makes the same bytes.
TEST_F(PosttoolGenTest, JournalEntriesPutsThatManyEntriesIntoOneJournal) {
  const auto before = files();
  ToolRun r = posttool("gen " + co() + " --lines 3001 --journal-entries 700 --shares --seed 5");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_NE(r.out.find(", lines 3001, "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", journal V00 carrying 700 entries\n"), std::string::npos) << r.out;
  EXPECT_EQ(posttool("verify " + co()).code, 0);
  EXPECT_EQ(index_failures(), "");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});

  std::map<std::string, int> per_journal, per_entry;
  std::map<std::string, std::string> journal_of;
  std::set<std::string> numbers, years;
  std::vector<std::string> ids;  // the journal's, in the order of the ids
  for (const auto& e : rows("tetel")) {
    ++per_journal[e.at("NAPLO")];
    journal_of[e.at("TAZON")] = e.at("NAPLO");
    if (e.at("NAPLO") != "V00") continue;
    numbers.insert(e.at("BIZSZAM"));
    years.insert(e.at("KONYVELES").substr(0, 4));
    ids.push_back(e.at("TAZON"));
  }
  EXPECT_EQ(per_journal["V00"], 700);
  EXPECT_EQ(numbers.size(), 700u) << "a document number twice in the journal";
  EXPECT_EQ(years, (std::set<std::string>{"2024", "2025"}));
  EXPECT_GT(per_journal.size(), 3u) << "the other entries go into the other journals";
  for (const char* table : {"tart", "kov"})
    for (const auto& l : rows(table)) ++per_entry[l.at("TAZON")];
  std::map<int, int> sizes;
  for (const auto& [id, n] : per_entry)
    if (journal_of[id] == "V00") ++sizes[n];
  EXPECT_EQ(sizes.begin()->first, 2);
  EXPECT_EQ(sizes.rbegin()->first, 3);
  // Spread among the others: no run of the journal's ids is much longer than 700 of ~1,000 gives.
  std::sort(ids.begin(), ids.end());
  EXPECT_NE(ids.front(), "000001");
  EXPECT_LT(std::stol(ids.front()), 5);
  EXPECT_GT(std::stol(ids.back()), static_cast<long>(journal_of.size()) - 5);
  const auto tetel = rows("tetel");
  const auto tart = rows("tart");
  const auto tema = rows("tema");
  EXPECT_FALSE(tema.empty()) << "--shares shares the cost lines among projects";

  // The same seed on the same company: the same bytes, indexes included.
  const auto made = files();
  for (const auto& [name, bytes] : before) std::ofstream(dir() / name, std::ios::binary) << bytes;
  ASSERT_EQ(posttool("gen " + co() + " --lines 3001 --journal-entries 700 --shares --seed 5").code, 0) << errors();
  EXPECT_TRUE(files() == made) << "another run of the same seed made other bytes";

  struct Case {
    std::string args, message;
  };
  const std::vector<Case> refused = {
      {"--entries 50 --journal-entries 5", "--journal-entries goes with --lines"},
      {"--lines 40 --journal-entries 21", "at most one entry for two of the lines: 20 with --lines 40"},
      {"--lines 40 --journal-entries 5 --account-lines 5", "takes no --account-lines or --plant"},
      {"--lines 40 --journal-entries 5 --plant 1", "takes no --account-lines or --plant"},
      {"--lines 40 --journal-entries 0", "--journal-entries takes a whole number from 1"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(posttool("gen " + co() + " " + c.args).code, 2) << c.args;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.args << ": " << errors();
  }
  EXPECT_TRUE(files() == made) << "a refused run wrote";
}

// Every entry in the journal when the lines allow no more than its entries: two lines each;
// and a company whose only journal it is keeps no room for other entries.
TEST_F(PosttoolGenTest, JournalEntriesAtTheirMostAndWithoutAnotherJournal) {
  ASSERT_EQ(posttool("gen " + co() + " --lines 41 --journal-entries 20 --seed 2").code, 0) << errors();
  EXPECT_EQ(posttool("verify " + co()).code, 0);
  std::map<std::string, int> per_journal;
  for (const auto& e : rows("tetel")) ++per_journal[e.at("NAPLO")];
  EXPECT_EQ(per_journal, (std::map<std::string, int>{{"V00", 20}})) << "41 lines: 20 entries, one of three lines";

  clear("naplo");
  add("naplo", {{{"KOD", "V00"}, {"NEV", "Vegyes"}, {"FIX", "1"}}});
  const auto before = files();
  const ToolRun r = posttool("gen " + co() + " --lines 100 --journal-entries 10 --seed 2");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("needs a journal besides V00 for the other entries"), std::string::npos) << errors();
  EXPECT_EQ(files(), before);
}

TEST_F(PosttoolGenTest, ByLinesOpensAMissingYearAndRefusesAClosedOne) {
  struct Case {
    std::string what;
    std::vector<Row> years;
    int code;
    std::set<std::string> open_after;  // first days of the open years afterwards
  };
  const std::vector<Case> cases = {
      {"only the last year", {{{"EV", "2025"}, {"NYITAS", "20250101"}}}, 0, {"20240101", "20250101"}},
      {"no year at all: the one before the current one gets the only row", {}, 0, {}},
      {"the year before is closed",
       {{{"EV", "2024"}, {"NYITAS", "20240101"}, {"ZARAS", "20250430"}}, {{"EV", "2025"}, {"NYITAS", "20250101"}}},
       1, {"20250101"}},
  };
  for (const Case& c : cases) {
    clear("evek");
    add("evek", c.years);
    const auto before = files();
    const ToolRun r = posttool("gen " + co() + " --lines 40 --seed 2");
    EXPECT_EQ(r.code, c.code) << c.what << ": " << errors();
    std::set<std::string> open;
    for (const auto& y : rows("evek"))
      if (y.at("ZARAS").empty()) open.insert(y.at("NYITAS"));
    if (c.code != 0) {
      EXPECT_NE(errors().find("is closed: --lines needs two open years"), std::string::npos) << errors();
      EXPECT_EQ(files(), before) << c.what;
    }
    if (c.open_after.empty()) {
      ASSERT_EQ(rows("evek").size(), 1u) << c.what;
      EXPECT_EQ(rows("evek")[0].at("ZARMOD"), "1") << c.what;
    } else {
      EXPECT_EQ(open, c.open_after) << c.what;
    }
    EXPECT_EQ(posttool("verify " + co()).code, 0) << c.what;
  }
  for (const char* args : {"--lines 10 --lines-per-entry 3", "--lines 10 --entries 3", "--lines 1"}) {
    EXPECT_EQ(posttool("gen " + co() + " " + std::string(args)).code, 2) << args;
  }
}

}  // namespace
}  // namespace posting::testing
