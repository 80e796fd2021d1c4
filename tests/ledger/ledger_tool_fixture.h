// posttool on a ledger test company: the posting test company reached through a program folder
// of its own that also holds the shared tables the lists read (report templates, captions), and
// the readers of what `posttool report` and `posttool export` print.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../posting/posttool_fixture.h"

namespace ledger::testing {

class LedgerToolTest : public posting::testing::PosttoolTest {
 protected:
  LedgerToolTest() {
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    for (const char* name : {"forditas", "tablafej", "tabfej", "tabla", "cellak", "kodtfej", "kodtabla"})
      for (const char* ext : {".dbf", ".fpt", ".cdx"}) {
        const std::filesystem::path from = etalon / (std::string(name) + ext), to = program_ / "etalon" / from.filename();
        if (std::filesystem::exists(from) && !std::filesystem::exists(to)) std::filesystem::copy_file(from, to);
      }
  }

 public:
  // The readers below are static: a screen test over a program folder of its own reaches them
  // without this fixture's company.
  //! The standard output of a shell command and whether it ended with 0.
  static bool shell(const std::string& command, std::string& out) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    char buf[4096];
    out.clear();
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    return ::pclose(pipe) == 0;
  }

  //! Whether hledger is on the machine: the cross-checks against it skip without it.
  static bool has_hledger() {
    std::string out;
    return shell("hledger --version", out);
  }

  //! The company's books exported for hledger into file `name` of the test folder, its path;
  //! every entry must balance.
  std::string exported(const std::string& name);

  //! The balance of every account that hledger gives non-zero for `args` (a period, a query).
  static std::map<std::string, double> hledger_balances(const std::string& journal, const std::string& args);

  //! Debit-positive sums of one account over a period, as hledger gives them.
  struct Sums {
    double opening = 0, debit = 0, credit = 0;
    double closing() const { return opening + debit - credit; }
  };
  //! hledger's sums of every account of `journal` from `from` up to `after_to` (ISO dates,
  //! the end exclusive): the balance before the period, its debits and its credits.
  std::map<std::string, Sums> hledger_sums(const std::string& journal, const std::string& from,
                                           const std::string& after_to);

  //! One row of a list as `posttool report` prints it: its id, cell types, row kind, cells A to O.
  struct ReportRow {
    std::string soraz, types;
    int sorinfo = 0;
    std::vector<std::string> cells;
    double number(char column) const {
      const std::string& c = cells.at(static_cast<std::size_t>(column - 'A'));
      return c.empty() ? 0 : std::stod(c);
    }
    std::string text(char column) const { return cells.at(static_cast<std::size_t>(column - 'A')); }
  };
  //! The rows of `posttool report CO args` (the three list lines first are left out).
  std::vector<ReportRow> report_rows(const std::string& args);
  //! The opening of a row of the trial balance layout with the opening: C "T" or "K", D its size.
  static double trial_balance_opening(const ReportRow& row) {
    return row.text('C') == "K" ? -row.number('D') : row.number('D');
  }
};

//! The fields of one CSV line (quoted fields as posttool writes them).
inline std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

//! The lines of a text, without the line breaks.
inline std::vector<std::string> text_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

inline std::string LedgerToolTest::exported(const std::string& name) {
  const std::string journal = (dir() / name).string();
  const auto r = posttool("export " + co() + " --journal-file " + journal);
  EXPECT_EQ(r.code, 0) << errors();
  EXPECT_NE(errors().find("unbalanced 0,"), std::string::npos) << errors();
  return journal;
}

inline std::map<std::string, double> LedgerToolTest::hledger_balances(const std::string& journal,
                                                                      const std::string& args) {
  std::string text;
  EXPECT_TRUE(shell("hledger -f " + journal + " bal -O csv " + args, text)) << text;
  std::map<std::string, double> out;
  for (const std::string& line : text_lines(text)) {
    const auto f = csv_fields(line);
    if (f.size() == 2 && f[0] != "account" && f[0] != "total" && std::fabs(std::stod(f[1])) > 0.005)
      out[f[0]] = std::stod(f[1]);
  }
  return out;
}

inline std::map<std::string, LedgerToolTest::Sums> LedgerToolTest::hledger_sums(const std::string& journal,
                                                                               const std::string& from,
                                                                               const std::string& after_to) {
  std::map<std::string, Sums> sums;
  const auto add = [&](const std::string& args, auto into) {
    std::string text;
    EXPECT_TRUE(shell("hledger -f " + journal + " bal -O csv " + args, text)) << text;
    for (const std::string& line : text_lines(text)) {
      const auto f = csv_fields(line);
      if (f.size() == 2 && f[0] != "account" && f[0] != "total") into(sums[f[0]], std::stod(f[1]));
    }
  };
  add("-H -e " + from, [](Sums& s, double v) { s.opening = v; });
  add("-b " + from + " -e " + after_to + " 'amt:>0'", [](Sums& s, double v) { s.debit = v; });
  add("-b " + from + " -e " + after_to + " 'amt:<0'", [](Sums& s, double v) { s.credit = -v; });
  return sums;
}

inline std::vector<LedgerToolTest::ReportRow> LedgerToolTest::report_rows(const std::string& args) {
  const posting::testing::ToolRun r = posttool("report " + co() + " " + args);
  EXPECT_EQ(r.code, 0) << errors();
  std::vector<ReportRow> rows;
  const std::vector<std::string> lines = text_lines(r.out);
  EXPECT_GE(lines.size(), 3u);
  for (std::size_t i = 3; i < lines.size(); ++i) {
    const auto f = csv_fields(lines[i]);
    EXPECT_EQ(f.size(), 20u) << lines[i];
    if (f.size() != 20) continue;
    rows.push_back({f[0], f[1], std::stoi(f[2]), std::vector<std::string>(f.begin() + 4, f.begin() + 19)});
  }
  return rows;
}

}  // namespace ledger::testing
