// The crash sweep: each posting operation is run through posttool on a fresh copy of a company
// with history, killed before its 1st, 2nd, ... write until it completes, so every write of it
// is the last one some run made. After each kill the company must be whole: every table opens
// in the program and in an independent reader with the same values, no record is torn, every
// index equals a rebuild, the dead process holds no lock, no id is issued twice, the history is
// untouched, and the consistency check finds only what that operation can leave half done.
//
// The operation runs once with a snapshot of its folder taken before each write, and most kill
// points check the snapshot of their write instead of a killed run of their own: a kill leaves
// exactly what the files held then. A sample of the kill points is killed for real, and each of
// their folders must equal the snapshot of the same write byte for byte (killed_run.h rule 3).
//
// The crashed folders of the sweep (the snapshots, each with the file its write was for beside it
// in N.write) are kept under the build tree (the path is printed). On a copy
// of each the database check runs, after which the consistency check may find only what the
// database check listed for the user, at the same entry.
//
// Kills before an index page the program's open rebuilds leave, once opened, the same bytes as
// an earlier kill. The checks after the open that read only those bytes (the index check, the
// independent reader, the next posting, a scenario's own) run once for each such state; the
// database check, which opens the crashed folder itself, once for each state whose tables and
// memos were the same before the open too. Verify runs at every kill point, as it says which
// findings each kill left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "dbfread_print.h"
#include "killed_run.h"
#include "../currency/szlaimport_fixture.h"
#include "../posting/posttool_fixture.h"
#include "../support/kill_sweep.h"
#include "runtime/core/codepage.h"
#include "runtime/dbf/index_area.h"
#include "../support/whole_file.h"

namespace posting::testing {
namespace {

namespace fs = std::filesystem;
using support::testing::KillRun;
using support::testing::sweep_step;
using support::testing::SweepResult;
using support::testing::sweep_kill_points;

// ---- Running a tool -------------------------------------------------------------------------------

struct Process {
  bool killed = false;  // ended by SIGKILL
  int code = -1;        // exit code when it exited
  std::string out, err;
  double seconds = 0;
};

std::string slurp(const fs::path& p) { return support::testing::whole_file(p); }

//! Runs `argv` with VORN_KILL_BEFORE_WRITE=`kill_at` (0: unset) and the variables `more`
//! ("NAME=value"), its output in files of `scratch`.
//! Spawned, not forked: the test process is large, and a sweep starts thousands of runs.
Process run(const std::vector<std::string>& argv, int kill_at, const fs::path& scratch,
            const std::vector<std::string>& more = {}) {
  const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
  std::vector<std::string> env = crash_testing::kill_environment(kill_at, more);
  std::vector<std::string> args = argv;
  std::vector<char*> arg_p = crash_testing::c_strings(args), env_p = crash_testing::c_strings(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, arg_p[0], &actions, nullptr, arg_p.data(), env_p.data());
  posix_spawn_file_actions_destroy(&actions);
  Process r;
  if (spawned != 0) {
    r.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return r;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

std::string tool(const char* name) { return std::string(VORN_BIN_DIR) + "/" + name; }

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

//! The cells of one CSV line as posttool writes them: a cell holding a comma or a quote is
//! quoted, its quotes doubled.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  return cells;
}

// ---- Reading a company --------------------------------------------------------------------------

//! One live record as both readers print it: the table, then each field's value (text trimmed on
//! the right, numbers with their decimals, logicals T/F), "|" between, line breaks escaped.
using Record = std::vector<std::string>;
struct Table {
  std::vector<std::string> fields;
  std::vector<Record> records;
  //! The value of field `name` of `r`.
  const std::string& at(const Record& r, const std::string& name) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i] == name) return r[i];
    throw std::runtime_error("no field " + name);
  }
};
using Company = std::map<std::string, Table>;  // table name (lower case) -> its live records

std::string escaped(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '|' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out;
}

std::vector<std::string> tables_of(const fs::path& co) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(co))
    if (rt::core::lower(e.path().extension().string()) == ".dbf") out.push_back(rt::core::lower(e.path().stem().string()));
  std::sort(out.begin(), out.end());
  return out;
}

//! Whether every record the header counts lies whole in the file and starts with a deletion
//! flag: a process killed inside a record write would leave anything else. Before a writable
//! open has looked (`dead_appends`) one more flag may stand: the end marker of a record
//! appended blank whose appender died before its first write, while the header's word of such
//! records (offset 20) is set; every reader takes it for blank, and that open makes it so.
std::string torn_records(const fs::path& dbf, bool dead_appends) {
  const std::string bytes = slurp(dbf);
  if (bytes.size() < 32) return "shorter than a header";
  std::uint32_t count = 0;
  std::uint16_t header = 0, length = 0;
  std::memcpy(&count, bytes.data() + 4, 4);
  std::memcpy(&header, bytes.data() + 8, 2);
  std::memcpy(&length, bytes.data() + 10, 2);
  if (bytes.size() < header + std::uint64_t(count) * length)
    return std::to_string(count) + " records counted, " + std::to_string((bytes.size() - header) / length) + " in the file";
  std::uint32_t waiting = 0;
  std::memcpy(&waiting, bytes.data() + 20, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const char flag = bytes[header + std::size_t(i) * length];
    if (flag == 0x1A && dead_appends && waiting != 0) continue;
    if (flag != ' ' && flag != '*') return "record " + std::to_string(i + 1) + " starts with byte " + std::to_string(int(flag));
  }
  return {};
}

//! Every table as the program reads it: opened shared and writable with its index, as a
//! workstation does (which rebuilds an index whose change was interrupted).
Company read_in_program(const fs::path& co) {
  Company company;
  for (const std::string& name : tables_of(co)) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(co / name, false, "CRASH_");
    framework::area_index(area).set_order(std::uint32_t{0});  // natural order, as the other reader
    Table& t = company[name];
    for (const rt::dbf::Field& f : area.structure().fields()) t.fields.push_back(f.name);
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted()) continue;
      Record r;
      for (int i = 0; i < static_cast<int>(area.structure().size()); ++i) {
        const rt::dbf::Field& f = area.structure().fields()[static_cast<std::size_t>(i)];
        const rt::core::Value v = area.get(i);
        if (v.is_number()) r.push_back(rt::core::alltrim(rt::core::str(v.as_number(), 20, f.decimals)));
        else if (v.is_logical()) r.push_back(v.as_bool() ? "T" : "F");
        else if (f.type == 'M') r.push_back(escaped(rt::core::cp852_to_utf8(v.is_text() ? v.as_text() : std::string())));
        else r.push_back(escaped(rt::core::cp852_to_utf8(rt::core::rtrim(v.is_text() ? v.as_text() : std::string()))));
      }
      t.records.push_back(std::move(r));
    }
    framework::close_area(area.number());
  }
  return company;
}


std::string print(const Company& company) {
  std::string out;
  for (const auto& [name, t] : company)
    for (const Record& r : t.records) {
      out += name;
      for (const std::string& v : r) out += "|" + v;
      out += "\n";
    }
  return out;
}

//! The first line where two prints part, both sides shown; empty when they are equal.
std::string first_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = split_lines(a), y = split_lines(b);
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string l = i < x.size() ? x[i] : "(none)", r = i < y.size() ? y[i] : "(none)";
    if (l != r) return "line " + std::to_string(i + 1) + ":\n  " + l + "\n  " + r;
  }
  return {};
}

// ---- The scenarios --------------------------------------------------------------------------------

//! What a kill during part of an operation may leave, each with the findings of `posttool
//! verify` that stand for it; the database check repairs or lists each of them.
enum class Leaves { header, lines, evening, reversal_mark, reversal_unmark, subdivision, import };

const std::map<Leaves, std::set<std::string>>& findings_of() {
  static const std::map<Leaves, std::set<std::string>> kFindings = {
      // A new header stored, its fields not yet: no posting date; a header whose lines never came.
      {Leaves::header, {"header without posting date", "entry without lines"}},
      // Lines added or removed before their turnover changed; a taken record left blank; an entry
      // unbalanced or without lines.
      {Leaves::lines,
       {"turnover unequal to lines", "blank line", "unbalanced in forints", "unbalanced in its currency",
        "entry without lines", "line without header"}},
      // The central-bank evening not yet written.
      {Leaves::evening, {"unequal central-bank sums"}},
      // The reversed entry marked, its correcting entry missing (or incomplete: header, lines).
      {Leaves::reversal_mark, {"reversal link to a missing entry"}},
      // The reversed entry's mark cleared, the correcting entry not yet deleted.
      {Leaves::reversal_unmark, {"reversal links that do not point at each other"}},
      // An account's turnover moved onto the new account under it before its lines, or some
      // of its lines before the others; the marker names both accounts meanwhile.
      {Leaves::subdivision, {"subdivision cut short", "turnover unequal to lines"}},
      // An imported invoice's entries (some or all) written, its v_szlafej row, the last write,
      // not yet: the invoice shows "!" and is imported again once the user deleted them.
      {Leaves::import, {"import cut short"}},
  };
  return kFindings;
}

struct Scenario {
  std::string name;
  std::vector<std::string> args;  // posttool's, "CO" standing for the company folder, "IMPORT" for the export
  std::set<std::string> changed;  // entries of the history whose header the operation changes
  std::set<std::string> relined;  // ... whose lines and ties it replaces or deletes
  std::set<Leaves> may_leave;
  //! The company after the operation completed.
  std::function<void(const Company& before, const Company& after)> completed;
  //! Further checks on crashed company folder `co` after a kill, as the problems found; none
  //! for most operations.
  std::function<std::vector<std::string>(const fs::path& co)> after_kill = {};
  //! What the user does next on the crashed folder (`program`, its company `after` as the kill
  //! left it, verify's findings then), as the problems found; none when empty. It runs once for
  //! each state the kills leave (first_to_leave).
  std::function<std::vector<std::string>(const fs::path& program, const Company& after,
                                         const std::vector<std::string>& findings)>
      then = {};
};

std::vector<const Record*> rows_of(const Company& c, const std::string& table, const std::string& field,
                                   const std::string& value) {
  std::vector<const Record*> out;
  const Table& t = c.at(table);
  for (const Record& r : t.records)
    if (t.at(r, field) == value) out.push_back(&r);
  return out;
}

std::set<std::string> ids_of(const Company& c) {
  std::set<std::string> out;
  const Table& t = c.at("tetel");
  for (const Record& r : t.records) out.insert(t.at(r, "TAZON"));
  return out;
}

std::vector<std::string> new_ids(const Company& before, const Company& after) {
  const std::set<std::string> old = ids_of(before);
  std::vector<std::string> out;
  for (const std::string& id : ids_of(after))
    if (!old.count(id)) out.push_back(id);
  return out;
}

//! Sum of a numeric field over the lines of entry `id` in `table`.
double total(const Company& c, const std::string& table, const std::string& id, const std::string& field) {
  double sum = 0;
  for (const Record* r : rows_of(c, table, "TAZON", id)) sum += std::stod(c.at(table).at(*r, field));
  return rt::core::round_half_away(sum, 2);
}

//! The exchange-difference links once the payments' rows are read (which empties a link to an
//! entry that is gone): every payment's difference exists, and no payment has two.
std::vector<std::string> fx_links_after_kill(const fs::path& co);

//! The invoices of an export posttool makes up that the import scenario reads in place of its
//! three hand-made ones: VORN_CRASH_IMPORT_INVOICES, a positive count, for a sweep run by hand
//! over a larger export (every invoice's writes are killed, some hundred an entry: hours for
//! fifty, never a run of the suite); 0 when unset.
int generated_invoices() {
  const char* text = std::getenv("VORN_CRASH_IMPORT_INVOICES");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return *end == '\0' && n > 0 ? static_cast<int>(n) : 0;
}

//! The export the import scenario reads: three invoices that reach every kind of write, or the
//! made-up export of generated_invoices() forint invoices (made once, beside the crashed folders).
std::string import_file() {
  const int n = generated_invoices();
  if (n == 0) return std::string(VORN_SOURCE_DIR) + "/tests/crash/data/szamla_import_crash.xml";
  const fs::path file = fs::path(VORN_CRASH_FOLDERS) / ("invoice_import-" + std::to_string(n) + ".xml");
  if (!fs::exists(file)) {
    fs::create_directories(file.parent_path());
    const Process made = run({tool("posttool"), "invoices", file.string(), "--count", std::to_string(n), "--seed", "1",
                              "--currency-share", "0"},
                             0, file.parent_path());
    if (made.code != 0) ADD_FAILURE() << "posttool invoices: " << made.err;
    if (currency::testing::has_xmllint()) {
      EXPECT_EQ(currency::testing::xmllint_says(file.string()), "");
    }
  }
  return file.string();
}

//! The invoice numbers of the export, in file order.
std::vector<std::string> import_numbers() {
  std::vector<std::string> out;
  const std::string xml = slurp(import_file()), open = "<szlasorszam>", close = "</szlasorszam>";
  for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
    at += open.size();
    out.push_back(xml.substr(at, xml.find(close, at) - at));
  }
  return out;
}

//! The import run again on a crashed folder, as its user would: each invoice whose v_szlafej
//! row was written answers "mar_konyvelt", one cut short "megszakadt" with exactly the entries
//! verify names, the rest are posted; once those entries are deleted a third run posts the
//! invoice cut short, and every invoice then has one v_szlafej row and no import is cut short.
std::vector<std::string> import_again(const fs::path& program, const Company& after,
                                      const std::vector<std::string>& findings) {
  std::vector<std::string> problems;
  const auto problem = [&](const std::string& what) { problems.push_back("the import run again: " + what); };
  const fs::path co = program / "co";
  std::set<std::string> whole;  // numbers whose v_szlafej row stands
  const Table& fej = after.at("v_szlafej");
  for (const Record& r : fej.records) whole.insert(fej.at(r, "BIZSZAM"));
  std::map<std::string, std::set<std::string>> cut;  // number -> the entries verify names
  const Table& tetel = after.at("tetel");
  for (const std::string& finding : findings) {
    const std::vector<std::string> cells = csv_cells(finding);
    if (cells.size() < 2 || cells[0] != "import cut short") continue;
    for (const Record* r : rows_of(after, "tetel", "TAZON", cells[1])) cut[tetel.at(*r, "BIZSZAM")].insert(cells[1]);
  }
  const auto import = [&](std::map<std::string, std::string>& results) {
    const Process r = run({tool("posttool"), "import", co.string(), import_file(), "--journal", "E00"}, 0, program);
    if (r.code != 0) return problem("failed: " + r.err);
    for (const std::string& line : split_lines(r.out)) {
      const std::vector<std::string> cells = csv_cells(line);
      if (cells.size() < 5) problem("a result line of no five cells: " + line);
      else results[cells[1]] = cells[4] + (cells.size() > 5 ? "," + cells[5] : "");
    }
  };
  std::map<std::string, std::string> second;
  import(second);
  std::vector<std::string> to_delete;
  for (const auto& [number, result] : second) {
    if (whole.count(number)) {
      if (result != "mar_konyvelt") problem(number + " written whole answers " + result);
    } else if (cut.count(number)) {
      std::set<std::string> named;
      std::istringstream ids(result.substr(result.find(',') + 1));
      for (std::string id; ids >> id;) named.insert(id);
      if (!result.starts_with("megszakadt,") || named != cut.at(number))
        problem(number + " cut short answers " + result + ", verify names " + ::testing::PrintToString(cut.at(number)));
      to_delete.insert(to_delete.end(), named.begin(), named.end());
    } else if (!result.starts_with("konyvelve,")) {
      problem(number + " with nothing written answers " + result);
    }
  }
  const std::vector<std::string> numbers = import_numbers();
  if (second.size() != numbers.size()) problem("answers for " + std::to_string(second.size()) + " invoices");
  for (const std::string& id : to_delete)
    if (const Process r = run({tool("posttool"), "delete", co.string(), id}, 0, program); r.code != 0)
      problem("the deletion of " + id + " failed: " + r.err);
  if (!to_delete.empty()) {
    std::map<std::string, std::string> third;
    import(third);
    for (const auto& [number, result] : third)
      if (cut.count(number) != (result.starts_with("konyvelve,") ? 1u : 0u))
        problem("after the deletion " + number + " answers " + result);
  }
  const Company now = read_in_program(co);
  for (const std::string& number : numbers)
    if (rows_of(now, "v_szlafej", "BIZSZAM", number).size() != 1) problem(number + " has no single v_szlafej row");
  const Process verify = run({tool("posttool"), "verify", co.string()}, 0, program);
  for (const std::string& finding : split_lines(verify.out))
    if (finding.starts_with("import cut short")) problem("verify still finds " + finding);
  return problems;
}

std::vector<Scenario> scenarios() {
  return {
      {"new_entry",
       {"add", "CO", "--journal", "V00", "--kelte", "20250310", "--t", "311=5000", "--t", "384=1000", "--k", "911=6000"},
       {},
       {},
       {Leaves::header, Leaves::lines},
       [](const Company& before, const Company& after) {
         const auto made = new_ids(before, after);
         ASSERT_EQ(made.size(), 1u);
         EXPECT_EQ(rows_of(after, "tart", "TAZON", made[0]).size(), 2u);
         EXPECT_EQ(total(after, "kov", made[0], "ERTEK"), 6000);
       }},
      {"new_lines",
       {"lines", "CO", "000001", "--t", "311=2000", "--t", "384=500", "--k", "911=2500"},
       {"000001"},
       {"000001"},
       {Leaves::lines},
       [](const Company& before, const Company& after) {
         EXPECT_TRUE(new_ids(before, after).empty());
         EXPECT_EQ(total(after, "tart", "000001", "ERTEK"), 2500);
         EXPECT_EQ(rows_of(after, "kov", "TAZON", "000001").size(), 1u);
       }},
      {"delete_with_ties",
       {"delete", "CO", "000002"},
       {"000002"},
       {"000002"},
       {Leaves::lines},
       [](const Company&, const Company& after) {
         for (const char* table : {"tetel", "tart", "kov", "tema", "arfolyam"})
           EXPECT_TRUE(rows_of(after, table, "TAZON", "000002").empty()) << table;
         EXPECT_TRUE(rows_of(after, "v_kul", "HIVSZAM", "VEG-1").empty());
       }},
      {"eur_invoice_central_bank",
       {"add", "CO", "--journal", "S00", "--kelte", "20250305", "--dnem", "EUR", "--rate", "410.25", "--mnbrate", "411.37",
        "--t", "5211=41029.10/100.01", "--k", "454=13677.74/33.34", "--k", "311=27351.36/66.67"},
       {},
       {},
       {Leaves::header, Leaves::lines, Leaves::evening},
       [](const Company& before, const Company& after) {
         const auto made = new_ids(before, after);
         ASSERT_EQ(made.size(), 1u);
         // 100.01 at 411.37 is 41 141.11; 33.34 and 66.67 round to 41 141.12: the debit is evened.
         EXPECT_EQ(total(after, "tart", made[0], "MNB_FT"), 41141.12);
         EXPECT_EQ(total(after, "kov", made[0], "MNB_FT"), 41141.12);
         EXPECT_EQ(rows_of(after, "arfolyam", "TAZON", made[0]).size(), 2u);
       }},
      {"reversal",
       {"reverse", "CO", "000003", "--kelte", "20250312", "--konyveles", "20250312"},
       {"000003"},
       {},
       {Leaves::header, Leaves::lines, Leaves::reversal_mark},
       [](const Company& before, const Company& after) {
         const auto made = new_ids(before, after);
         ASSERT_EQ(made.size(), 1u);
         const Table& tetel = after.at("tetel");
         EXPECT_EQ(tetel.at(*rows_of(after, "tetel", "TAZON", "000003").at(0), "STORNO"), made[0]);
         EXPECT_EQ(tetel.at(*rows_of(after, "tetel", "TAZON", made[0]).at(0), "ST_TT"), "000003");
         EXPECT_EQ(total(after, "kov", made[0], "ERTEK"), 12700);  // the sides swapped
       }},
      {"subdivision",
       {"account", "CO", "9111", "Belföldi árbevétel 1"},
       {},
       {"000001", "000003", "000004"},  // their lines on 911 move onto 9111
       {Leaves::subdivision},
       [](const Company&, const Company& after) {
         const Table& szamla = after.at("szamla");
         const auto turnover = [&](const std::string& kod, const std::string& field) {
           const auto rows = rows_of(after, "szamla", "KOD", kod);
           return rows.empty() ? std::string("(none)") : szamla.at(*rows.at(0), field);
         };
         EXPECT_TRUE(rows_of(after, "kov", "SZAMLA", "911").empty());
         EXPECT_EQ(rows_of(after, "kov", "SZAMLA", "9111").size(), 3u);
         EXPECT_EQ(turnover("911", "K_FT"), "0.00");
         EXPECT_EQ(turnover("9111", "K_FT"), "18876.00");  // 1 000 + 10 000 + 7 876
       }},
      {"cash_settlement_with_rounding",
       {"settle", "CO", "000004", "--naplo", "P00", "--szamla", "381", "--bev", "969", "--raf", "869"},
       {"000004"},
       {},
       {Leaves::header, Leaves::lines},
       [](const Company& before, const Company& after) {
         const auto made = new_ids(before, after);
         ASSERT_EQ(made.size(), 2u);  // the settlement and its rounding
         EXPECT_EQ(total(after, "tart", made[0], "ERTEK"), 10003);
         EXPECT_EQ(total(after, "kov", made[1], "ERTEK"), 2);
       }},
      // A payment's first difference: the header with its note, the payment's link, the lines.
      {"fx_new_difference",
       {"fx", "CO", "post", "000006"},
       {"000006"},
       {},
       {Leaves::header, Leaves::lines},
       [](const Company& before, const Company& after) {
         const auto made = new_ids(before, after);
         ASSERT_EQ(made.size(), 1u);
         const Table& tetel = after.at("tetel");
         EXPECT_EQ(tetel.at(*rows_of(after, "tetel", "TAZON", "000006").at(0), "ARFTAZON"), made[0]);
         EXPECT_EQ(tetel.at(*rows_of(after, "tetel", "TAZON", made[0]).at(0), "BIZTIP"), "V");
         EXPECT_EQ(total(after, "tart", made[0], "ERTEK"), 500);  // 100.00 EUR at 390, paid at 385
         EXPECT_EQ(rows_of(after, "tart", "SZAMLA", "876").size(), 2u);
       },
       fx_links_after_kill},
      // A posted difference posted again with another amount: its lines replaced in place.
      {"fx_reposting",
       {"fx", "CO", "post", "000008", "--amount", "600"},
       {"000009"},
       {"000009"},
       {Leaves::header, Leaves::lines},
       [](const Company& before, const Company& after) {
         EXPECT_TRUE(new_ids(before, after).empty());
         EXPECT_EQ(total(after, "tart", "000009", "ERTEK"), 600);
         EXPECT_EQ(total(after, "kov", "000009", "ERTEK"), 600);
       },
       fx_links_after_kill},
      // An invoice import cut short, and the import run again as its user would.
      {"invoice_import",
       {"import", "CO", "IMPORT", "--journal", "E00"},
       {},
       {},
       {Leaves::header, Leaves::lines, Leaves::evening, Leaves::import},
       [](const Company& before, const Company& after) {
         const Table& tetel = after.at("tetel");
         std::map<std::string, std::vector<std::string>> by_number;  // number -> its new entries
         for (const std::string& id : new_ids(before, after))
           by_number[tetel.at(*rows_of(after, "tetel", "TAZON", id).at(0), "BIZSZAM")].push_back(id);
         if (generated_invoices() > 0) {
           // A made-up export: every invoice posted once, each entry balanced.
           EXPECT_EQ(by_number.size(), import_numbers().size());
           EXPECT_EQ(after.at("v_szlafej").records.size(), before.at("v_szlafej").records.size() + import_numbers().size());
           for (const auto& [number, ids] : by_number)
             for (const std::string& id : ids) EXPECT_EQ(total(after, "tart", id, "ERTEK"), total(after, "kov", id, "ERTEK")) << number;
           return;
         }
         ASSERT_EQ(by_number.size(), 3u);
         ASSERT_EQ(by_number["KIL-001"].size(), 1u);
         const std::vector<std::string> made = by_number["KIL-001"];
         const Record& header = *rows_of(after, "tetel", "TAZON", made[0]).at(0);
         EXPECT_NE(tetel.at(header, "NOTESZ").find("KIL-000"), std::string::npos);
         EXPECT_EQ(after.at("v_szlafej").records.size(), before.at("v_szlafej").records.size() + 3);
         EXPECT_EQ(after.at("v_szlatet").records.size(), before.at("v_szlatet").records.size() + 4);
         EXPECT_EQ(after.at("vsz").records.size(), before.at("vsz").records.size() + 1);  // the new buyer
         // KIL-002 an entry per rate, 311 the gross of each; KIL-003 the credit note, sides swapped.
         std::set<std::string> rates;
         for (const std::string& id : by_number["KIL-002"]) {
           rates.insert(tetel.at(*rows_of(after, "tetel", "TAZON", id).at(0), "AFAKULCS"));
           EXPECT_EQ(total(after, "tart", id, "ERTEK"), total(after, "kov", id, "ERTEK"));
         }
         EXPECT_EQ(rates, (std::set<std::string>{"27", "05"}));
         ASSERT_EQ(by_number["KIL-003"].size(), 1u);
         const std::string credit = by_number["KIL-003"][0];
         EXPECT_EQ(tetel.at(*rows_of(after, "tetel", "TAZON", credit).at(0), "BIZTIP"), "-");
         EXPECT_EQ(rows_of(after, "tart", "TAZON", credit).size(), 2u);  // 912 and 467
         EXPECT_EQ(total(after, "kov", credit, "ERTEK"), 12700);
         // The booking rate is the daily list's latest: 385, the payments' of 10 January, which
         // follow 000002's 410.25 of that day. -127.01 EUR at 385 is 48 898.85: the buyer credited
         // with whole forints.
         EXPECT_EQ(total(after, "kov", made[0], "ERTEK"), 48899);
         EXPECT_EQ(total(after, "tart", made[0], "ERTEK"), 48899);
         EXPECT_EQ(total(after, "tart", made[0], "MNB_FT"), total(after, "kov", made[0], "MNB_FT"));
         EXPECT_EQ(rows_of(after, "arfolyam", "TAZON", made[0]).size(), 2u);
         EXPECT_EQ(rows_of(after, "tema", "TAZON", made[0]).size(), 1u);  // the line on 912
       },
       {},
       import_again},
  };
}

// ---- The sweep ------------------------------------------------------------------------------------

class CrashSweep : public PosttoolTest, public ::testing::WithParamInterface<Scenario> {
 protected:
  CrashSweep() {
    // The central-bank rates are used ("I"); the counter stands above the history.
    parameter("ARFALKALM", "I");
    parameter("TAZON", "000009");
    // The sales journal's import template. Its revenue account is 912, not 911: the
    // subdivision scenario splits 911 and would carry the template's line along.
    add("szamla", {{{"KOD", "912"}, {"NEV", "Export árbevétel"}}});
    add("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}, {"NEV", "Belföldi értékesítés"}, {"AFAMOD", "EB"}, {"IMPORT", "I"}}});
    add("g_tart", {{{"KOD", "E00001"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}}});
    add("g_kov", {{{"KOD", "E00001"}, {"SZAMLA", "912"}, {"SZAZALEK", "79"}},
                  {{"KOD", "E00001"}, {"SZAMLA", "467"}, {"SZAZALEK", "21"}}});
    add("szamla", {{{"KOD", "869"}, {"NEV", "Egyéb ráfordítások"}}, {{"KOD", "969"}, {"NEV", "Egyéb bevételek"}}});
    // 000001: a forint entry whose lines are replaced.
    entry("000001", "V00");
    line("tart", "000001", "311", 1000);
    line("kov", "000001", "911", 1000);
    // 000002: a EUR purchase with every tie the deletion removes: cost objects, its own rates and
    // the advance base of its reference.
    entry("000002", "S00", {{"DNEM", "EUR"}, {"HIVSZAM", "VEG-1"}, {"TELJDAT", "20250110"}});
    line("tart", "000002", "521", 41025, 100);
    line("kov", "000002", "454", 41025, 100);
    add("tema", {{{"TAZON", "000002"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "30000"}},
                 {{"TAZON", "000002"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "Y"}, {"ERTEK", "11025"}}});
    add("arfolyam", {{{"TAZON", "000002"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "410.25"}},
                     {{"TAZON", "000002"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "411"}}});
    add("v_kul", {{{"HIVSZAM", "VEG-1"}, {"ADOALAP", "100000"}, {"AFA", "27000"}}});
    // 000003: a sales invoice to reverse.
    entry("000003", "E00", {{"HIVSZAM", "SZ-3"}, {"TELJDAT", "20250110"}});
    line("tart", "000003", "311", 12700);
    line("kov", "000003", "911", 10000);
    line("kov", "000003", "467", 2700);
    // 000004: a sales invoice paid in cash, 10 003 forints: settled, then rounded by 2.
    entry("000004", "E00", {{"FIZMOD", "K"}, {"HIVSZAM", "SZ-000004"}, {"SZOVEG", "Árueladás"}, {"AFAMOD", "EB"},
                            {"AFAKULCS", "27"}, {"TELJDAT", "20250110"}});
    line("tart", "000004", "311", 10003);
    line("kov", "000004", "911", 7876);
    line("kov", "000004", "467", 2127);
    // The exchange differences: a customer's loss is posted 876/311 in E00 by the code "AV".
    parameter("VARFV", "AV");
    add("szamla", {{{"KOD", "876"}, {"NEV", "Árfolyamveszteség"}}});
    add("g_tart", {{{"KOD", "E00AV"}, {"SZAMLA", "876"}, {"SZAZALEK", "100"}}});
    add("g_kov", {{{"KOD", "E00AV"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}}});
    // 000005 and 000007: euro invoices of 100.00 at 390; 000006 and 000008 pay them at 385;
    // 000008's difference 000009 is posted already, with 500.00 of the 600.00 it is given again.
    for (const auto& [invoice, payment, reference] : {std::tuple{"000005", "000006", "FX-1"}, std::tuple{"000007", "000008", "FX-2"}}) {
      entry(invoice, "E00", {{"HIVSZAM", reference}, {"DNEM", "EUR"}, {"TELJDAT", "20250105"}, {"KELTE", "20250105"}});
      line("tart", invoice, "311", 39000, 100);
      line("kov", invoice, "969", 39000, 100);
      entry(payment, "B01", {{"HIVSZAM", reference}, {"DNEM", "EUR"}, {"ARFTAZON", payment == std::string("000008") ? "000009" : ""}});
      line("tart", payment, "385", 38500, 100);
      line("kov", payment, "311", 38500, 100);
      add("arfolyam", {{{"TAZON", invoice}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250105"}, {"ARF", "390"}},
                       {{"TAZON", payment}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "385"}}});
    }
    entry("000009", "E00", {{"HIVSZAM", "FX-2"}, {"BIZTIP", "V"}, {"SZOVEG", "Árfolyamveszteség"},
                            {"NOTESZ", "000008 azonosítójú könyvelési tétel árfolyam különbözete"}});
    line("tart", "000009", "876", 500);
    line("kov", "000009", "311", 500);
    framework::DBCLOSE();
    // The chart's form reads the list languages from the program's settings and offers the
    // account kinds from the code tables of the program folder.
    std::ofstream(program_ / "PARAM.INI", std::ios::binary) << "[global]\r\n";
    const fs::path shipped = fs::path(VORN_ETALON_OUT) / "etalon";
    for (const std::string table : {"kodtabla", "kodtfej"})
      for (const std::string ext : {".dbf", ".fpt", ".cdx"})
        if (fs::exists(shipped / (table + ext))) fs::copy_file(shipped / (table + ext), program_ / "etalon" / (table + ext));
    std::ofstream(dir().parent_path() / (dir().filename().string() + "-read.py")) << crash_testing::kDbfreadPrint;
  }
  ~CrashSweep() override {
    fs::remove(reader());
    fs::remove_all(dbfread_batch());
    fs::remove_all(claims());
    fs::remove_all(checked());
  }

  fs::path reader() const { return dir().parent_path() / (dir().filename().string() + "-read.py"); }

  //! Where the runs leave what dbfread must read as the program read it, for one python run at
  //! the end of the sweep (compare_dbfread): python's start and import cost more than the rest
  //! of a kill point's checks together, and it would start once or twice at every kill.
  fs::path dbfread_batch() const { return dir().parent_path() / (dir().filename().string() + "-dbfread"); }

  //! Leaves the tables of `co` as they are now, beside the program's print of them (`after`),
  //! under `name` for the python run.
  void for_dbfread(const fs::path& co, const Company& after, const std::string& name) const {
    const fs::path to = dbfread_batch() / name;
    support::testing::keep_tables(co, to);
    std::ofstream(to.string() + ".txt", std::ios::binary) << print(after);
  }

  //! The one python run over everything the runs left (for_dbfread): each folder must read as
  //! the program read it, and a difference fails naming the kill point.
  void compare_dbfread(const Scenario& s) const {
    std::vector<fs::path> folders;
    if (fs::exists(dbfread_batch()))
      for (const fs::directory_entry& e : fs::directory_iterator(dbfread_batch()))
        if (e.is_directory()) folders.push_back(e.path());
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> argv = {"/usr/bin/python3", reader().string(), "--each"};
    for (const fs::path& f : folders) argv.push_back(f.string());
    const Process python = run(argv, 0, dbfread_batch());
    ASSERT_EQ(python.code, 0) << s.name << ": dbfread: " << python.err;
    const std::map<std::string, std::string> read = crash_testing::split_each(python.out);  // folder -> its lines
    for (const fs::path& f : folders) {
      const std::string name = f.filename().string();
      const bool after_check = name.ends_with("-check");
      const std::string where = s.name + " killed before write " + name.substr(0, name.find('-')) +
                                (after_check ? ": after the database check" : "");
      if (!read.count(f.string())) ADD_FAILURE() << where << ": dbfread did not read the folder";
      else if (const std::string d = first_difference(read.at(f.string()), slurp(f.string() + ".txt")); !d.empty())
        ADD_FAILURE() << where << ": dbfread reads otherwise than the program, " << d;
    }
    fs::remove_all(dbfread_batch());
  }

  std::vector<std::string> command(const Scenario& s, const fs::path& co) const {
    std::vector<std::string> argv = {tool("posttool")};
    for (const std::string& a : s.args) argv.push_back(a == "CO" ? co.string() : a == "IMPORT" ? import_file() : a);
    return argv;
  }

  //! Everything that must hold after a kill, as the problems found (none: all holds), which the
  //! sweep raises naming the write. The kinds of finding that verify made are added to `seen`.
  //! `opened` is given the bytes of the folder once the program's open put it right.
  std::vector<std::string> check_after_kill(const Scenario& s, const fs::path& program, const Company& before,
                                            std::set<std::string>& seen, const std::string& batch_name,
                                            std::string& opened) const {
    std::vector<std::string> problems;
    const auto problem = [&](const std::string& what) { problems.push_back(what); };
    const fs::path co = program / "co";
    // Whole records, counted right.
    for (const std::string& name : tables_of(co))
      if (const std::string torn = torn_records(co / (name + ".dbf"), true); !torn.empty()) problem(name + ": " + torn);
    // The program opens every table (mending an interrupted index and a dead append) and reads
    // what dbfread reads.
    Company after;
    try {
      after = read_in_program(co);
    } catch (const std::exception& e) {
      problem(std::string("a table does not open: ") + rt::core::cp852_to_utf8(e.what()));
      return problems;
    }
    for (const std::string& name : tables_of(co))
      if (const std::string torn = torn_records(co / (name + ".dbf"), false); !torn.empty())
        problem(name + " after the program's open: " + torn);
    // The checks below that start a program read only these bytes (the file's comment).
    opened = folder_bytes(program, true);
    const bool first = first_to_claim(checked(), "opened:" + opened);
    if (first) {
      for_dbfread(co, after, batch_name);
      // Every index equals a rebuild.
      std::vector<std::string> check = {tool("dbftool"), "check"};
      for (const std::string& name : tables_of(co))
        if (fs::exists(co / (name + ".cdx"))) check.push_back((co / (name + ".dbf")).string());
      if (const Process checked = run(check, 0, program); checked.code != 0) problem(checked.err);
    }

    // The history is intact: every record of it is still there, but those the operation changes.
    static const std::set<std::string> kWritten = {"razon", "tetel",    "tart",      "kov",       "szamla",
                                                   "tema",  "arfolyam", "v_kul",     "v_szlafej", "v_szlatet",
                                                   "vsz"};
    for (const auto& [name, t] : before) {
      if (!after.count(name)) {
        problem("table " + name + " is gone");
        continue;
      }
      const Table& now = after.at(name);
      if (!kWritten.count(name)) {
        if (now.records != t.records) problem("table " + name + " changed");
        continue;
      }
      if (name == "razon" || name == "szamla") continue;  // the counter and the turnovers move; checked below
      std::multiset<Record> left(now.records.begin(), now.records.end());
      const bool by_entry = std::count(t.fields.begin(), t.fields.end(), "TAZON") > 0;
      for (const Record& r : t.records) {
        if (name == "v_kul" ? s.relined.count("000002") && t.at(r, "HIVSZAM") == "VEG-1"
                            : by_entry && (name == "tetel" ? s.changed : s.relined).count(t.at(r, "TAZON")))
          continue;
        const auto it = left.find(r);
        if (it == left.end()) problem("lost from " + name + ": " + ::testing::PrintToString(r));
        else left.erase(it);
      }
    }

    // Ids: none twice, none above the counter, none issued again below it.
    const Table& tetel = after.at("tetel");
    const std::string counter = after.at("razon").at(after.at("razon").records.at(0), "TAZON");
    const std::string old_counter = before.at("razon").at(before.at("razon").records.at(0), "TAZON");
    if (counter < old_counter) problem("the counter went back to " + counter);
    std::set<std::string> ids;
    for (const Record& r : tetel.records) {
      const std::string id = tetel.at(r, "TAZON");
      if (id.empty()) continue;
      if (!ids.insert(id).second) problem("id twice: " + id);
      if (id > counter) problem("id above the counter: " + id);
    }

    // The consistency check finds only what this operation can leave, and only on its entries.
    const Process verify = run({tool("posttool"), "verify", co.string()}, 0, program);
    if (verify.code != 0 && verify.code != 1) problem("verify failed: " + verify.err);
    const std::vector<std::string> findings = split_lines(verify.out);
    for (const std::string& finding : findings) {
      const std::string kind = finding.substr(0, finding.find(','));
      seen.insert(kind);
      bool allowed = false;
      for (Leaves l : s.may_leave) allowed = allowed || findings_of().at(l).count(kind);
      if (!allowed) problem("a finding outside what the operation may leave: " + finding);
      // The second field names the entry (the account, for a turnover or a subdivision).
      const std::size_t from = std::min(finding.size(), kind.size() + 1);
      const std::string entry = finding.substr(from, finding.find(',', from) - from);
      if (kind == "turnover unequal to lines" || kind == "subdivision cut short" || entry.empty()) continue;
      if (!s.changed.count(entry) && !s.relined.count(entry) && entry <= old_counter)
        problem("a finding on an entry the operation does not touch: " + finding);
    }

    if (!first) return problems;
    // The dead process's locks are gone: another workstation posts at once, with a new id.
    const Process next = run({tool("posttool"), "add", co.string(), "--journal", "V00", "--kelte", "20250314", "--t",
                              "384=1", "--k", "311=1"},
                             0, program);
    if (next.code != 0) return problem("the next posting failed: " + next.err), problems;
    // A lock left behind would hold the posting for ever; the bound only has to lie well above
    // the slowest honest run (a sanitizer build on a loaded machine, rebuilding a torn index).
    if (next.seconds > 60.0) problem("the next posting waited " + std::to_string(next.seconds) + " s for a lock");
    const std::string id = rt::core::alltrim(next.out);
    if (ids.count(id) || id <= counter) problem("the next posting got id " + id + " again");
    if (s.after_kill)
      for (const std::string& p : s.after_kill(co)) problem(p);
    if (s.then && first_to_leave(print(after), findings))
      for (std::string& p : s.then(program, after, findings)) problem(std::move(p));
    return problems;
  }

  //! Where the kill points claim the states they left for what the user does next (`then`).
  fs::path claims() const { return dir().parent_path() / (dir().filename().string() + "-claims"); }

  //! Whether this kill point is the first to claim the state it left, the company as `printed`
  //! with `findings`, and so runs what the user does next. Kills before an index
  //! page, a header word or a record the program's open puts right leave the same as an
  //! earlier kill: the tables read the same, the indexes equal a rebuild (checked above), verify
  //! finds the same. What the user does next reads only those, so its outcome, and each check
  //! of it, is the same at every such kill; one run per state proves it for all of them.
  bool first_to_leave(const std::string& printed, const std::vector<std::string>& findings) const {
    std::string state = printed;
    for (const std::string& f : findings) state += "\n" + f;
    return first_to_claim(claims(), state);
  }

  //! Where the kill points claim the states whose checks they run (the file's comment).
  fs::path checked() const { return dir().parent_path() / (dir().filename().string() + "-checked"); }

  //! Whether this kill point is the first of the sweep to claim `state` in folder `claims` (the
  //! children of a sweep run at once: the claim is a file made exclusively).
  static bool first_to_claim(const fs::path& claims, const std::string& state) {
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(state));
    const int fd = ::open((claims / name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return errno != EEXIST;  // a claim that cannot be made runs it anyway
    ::close(fd);
    return true;
  }

  //! Every file under `folder` by its path and bytes, the indexes only `with_indexes`; the
  //! killed run's own output (out.txt, err.txt), which only a real kill has, is left out.
  static std::string folder_bytes(const fs::path& folder, bool with_indexes) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
      const fs::path& p = e.path();
      if (!e.is_regular_file() || p.filename() == "out.txt" || p.filename() == "err.txt") continue;
      if (!with_indexes && p.extension() == ".cdx") continue;
      files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const fs::path& f : files) {
      bytes += f.lexically_relative(folder).string() + '\0' + std::to_string(fs::file_size(f)) + '\0';
      bytes += support::testing::whole_file(f);
    }
    return bytes;
  }

  //! The database check on a copy of crashed program folder `crashed` (in `work`), as the
  //! problems found: the check must end normally, and afterwards every finding of verify must be
  //! one the check listed for the user, at the same entry; the readers and the indexes agree.
  std::vector<std::string> check_repairs(const fs::path& crashed, const fs::path& work,
                                         const std::string& batch_name) const {
    std::vector<std::string> problems;
    const auto problem = [&](const std::string& what) { problems.push_back("after the database check: " + what); };
    fs::remove_all(work);
    fs::copy(crashed, work, fs::copy_options::recursive);
    const fs::path co = work / "co";
    const Process checked = run({tool("posttool"), "check", co.string()}, 0, work);
    if (checked.code != 0) return problem("the check failed: " + checked.err), problems;
    std::set<std::pair<std::string, std::string>> listed;  // id, text
    for (const std::string& line : split_lines(checked.out)) {
      const std::vector<std::string> cells = csv_cells(line);
      if (cells.size() != 3) problem("a report row that is no three cells: " + line);
      else listed.insert({cells[0], cells[1]});
    }
    // What the user must look at, as verify and the check each name it.
    static const std::map<std::string, std::string> kListedAs = {
        {"unbalanced in forints", "T és K oldal öszege nem egyezik."},
        {"unbalanced in its currency", "T és K oldal öszege nem egyezik."},
        {"entry without lines", "Hiányzó kontirozás."},
        {"reversal links that do not point at each other", "A stornó hivatkozások nem egymásra mutatnak: "},
        {"unequal central-bank sums", "Az MNB értékek T és K összege eltér, nincs sor a kiegyenlítésre: "},
        {"import cut short", "A számla importja megszakadt, törölje a tételt, majd importálja újra a számlát: "},
    };
    const Process verify = run({tool("posttool"), "verify", co.string()}, 0, work);
    if (verify.code != 0 && verify.code != 1) problem("verify failed: " + verify.err);
    for (const std::string& finding : split_lines(verify.out)) {
      const std::string kind = finding.substr(0, finding.find(','));
      const std::size_t from = std::min(finding.size(), kind.size() + 1);
      const std::string entry = finding.substr(from, finding.find(',', from) - from);
      const auto text = kListedAs.find(kind);
      const bool found = text != kListedAs.end() && std::any_of(listed.begin(), listed.end(), [&](const auto& row) {
                           return row.first == entry && row.second.starts_with(text->second);
                         });
      if (!found) problem("verify finds what the check neither repaired nor listed: " + finding);
    }
    Company after;
    try {
      after = read_in_program(co);
    } catch (const std::exception& e) {
      return problem(std::string("a table does not open: ") + rt::core::cp852_to_utf8(e.what())), problems;
    }
    for_dbfread(co, after, batch_name + "-check");
    std::vector<std::string> indexes = {tool("dbftool"), "check"};
    for (const std::string& name : tables_of(co))
      if (fs::exists(co / (name + ".cdx"))) indexes.push_back((co / (name + ".dbf")).string());
    if (const Process r = run(indexes, 0, work); r.code != 0) problem(r.err);
    fs::remove_all(work);
    return problems;
  }

  //! Runs the operation once on a copy of the company, a snapshot of the program folder taken
  //! before each of its writes into `kept` (kill_switch.h rule 6), where they are the crashed
  //! folders the sweep keeps; the writes it counted. The run must complete: its count is the
  //! sweep's, and a real kill past it must complete as well.
  int take_snapshots(const Scenario& s, const fs::path& kept) const {
    const fs::path once = dir().parent_path() / (dir().filename().string() + "-once"), output = once.string() + "-output";
    fs::remove_all(once);
    fs::remove_all(output);
    fs::create_directories(output);
    fs::copy(program_, once, fs::copy_options::recursive);
    const Process r = run(command(s, once / "co"), 0, output, crash_testing::snapshot_environment(kept, once));
    fs::remove_all(once);
    fs::remove_all(output);
    EXPECT_EQ(r.code, 0) << s.name << ": the run taking snapshots: " << r.err;
    return crash_testing::snapshots_taken(kept);
  }

  //! The run of one kill point, in its child process: the operation killed before write
  //! `kill.n()` on a fresh copy, or the snapshot of that write (killed_run.h rule 3), the crashed
  //! folder kept, then the checks, each problem a failure naming the write; "seen: KIND"
  //! reported for each kind of finding verify made.
  void sweep_one(const Scenario& s, const Company& before, const fs::path& kept, int writes, KillRun& kill) const {
    const int n = kill.n();
    const fs::path work = kill.folder() / "run";
    const fs::path snapshot = kept / std::to_string(n);
    std::string file;
    if (crash_testing::killed_for_real(n, writes)) {
      fs::copy(program_, work, fs::copy_options::recursive);
      const Process r = run(command(s, work / "co"), n, work);
      kill.ended(r.killed);
      if (!r.killed) {
        EXPECT_EQ(r.code, 0) << s.name << " killed before write " << n << " failed otherwise: " << r.err;
        EXPECT_GT(n, writes) << s.name << " completed before write " << n << ", the run taking snapshots wrote " << writes;
        return;
      }
      const std::string marker = "killed before write " + std::to_string(n) + " to ";
      const auto at = r.err.find(marker);
      ASSERT_NE(at, std::string::npos) << s.name << " killed before write " << n << ": no kill message: " << r.err;
      file = r.err.substr(at + marker.size(), r.err.find('\n', at) - at - marker.size());
      ASSERT_LE(n, writes) << s.name << " killed before write " << n << ", the run taking snapshots wrote " << writes;
      EXPECT_EQ(fs::path(file).filename(), fs::path(crash_testing::snapshot_write(snapshot)).filename())
          << s.name << " killed before write " << n << " and its snapshot name other files";
      // The tool's own output files aside, which only the killed run has.
      EXPECT_EQ(crash_testing::snapshot_difference(work, snapshot, {"out.txt", "err.txt"}), "")
          << s.name << " killed before write " << n << " leaves otherwise than its snapshot";
    } else {
      kill.ended(true);
      fs::copy(snapshot, work, fs::copy_options::recursive);
      file = crash_testing::snapshot_write(snapshot);
    }
    const std::string where = s.name + " killed before write " + std::to_string(n) + " to " + fs::path(file).filename().string();
    // The folder as the crash left it, before anything opened it again, stands in `kept` already:
    // the snapshot, equal to a real kill's folder.
    std::set<std::string> seen;
    std::string opened;
    for (const std::string& p : check_after_kill(s, work, before, seen, std::to_string(n), opened))
      ADD_FAILURE() << where << ": " << p;
    fs::remove_all(work);
    // The database check rebuilds every index twice, so on the kills that left nothing to find
    // it runs on a sample only; every kill that left a finding is checked. It opens the crashed
    // folder itself: kills whose tables were the same and whose indexes the open put right to
    // the same bytes leave it the same work.
    if ((!seen.empty() || n % 4 == 1) &&
        first_to_claim(checked(), "repairs:" + folder_bytes(kept / std::to_string(n), false) + '\0' + opened))
      for (const std::string& p : check_repairs(kept / std::to_string(n), kill.folder() / "check", std::to_string(n)))
        ADD_FAILURE() << where << ": " << p;
    for (const std::string& kind : seen) kill.report("seen: " + kind);
  }
};

std::vector<std::string> fx_links_after_kill(const fs::path& co) {
  std::vector<std::string> problems;
  const fs::path program = co.parent_path();
  const Process rows = run({tool("posttool"), "fx", co.string(), "rows", "--journal", "B01"}, 0, program);
  if (rows.code != 0) return {"the payments' rows are not read: " + rows.err};
  const Company after = read_in_program(co);
  const Table& tetel = after.at("tetel");
  const std::set<std::string> ids = ids_of(after);
  std::map<std::string, int> differences;  // by the payment their note names
  for (const Record& r : tetel.records) {
    const std::string note = tetel.at(r, "NOTESZ");
    if (tetel.at(r, "TAZON").empty() || note.find("azonosítójú könyvelési tétel árfolyam különbözete") == std::string::npos)
      continue;
    ++differences[note.substr(0, 6)];
  }
  for (const Record& r : tetel.records) {
    const std::string payment = tetel.at(r, "TAZON"), link = tetel.at(r, "ARFTAZON");
    if (!link.empty() && !ids.count(link)) problems.push_back("payment " + payment + " names the missing entry " + link);
    if (differences[payment] > 1) problems.push_back("payment " + payment + " has " + std::to_string(differences[payment]) + " differences");
  }
  return problems;
}

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

TEST_P(CrashSweep, EveryWriteKilledLeavesOnlyWhatTheDatabaseCheckRepairs) {
  const Scenario& s = GetParam();
  const Company before = read_in_program(dir());
  const fs::path kept = fs::path(VORN_CRASH_FOLDERS) / s.name;
  fs::remove_all(kept);
  fs::create_directories(kept);
  const fs::path scratch = dir().parent_path() / (dir().filename().string() + "-sweep");
  fs::remove_all(dbfread_batch());
  fs::remove_all(claims());
  fs::create_directories(claims());
  fs::remove_all(checked());
  fs::create_directories(checked());
  const int writes = take_snapshots(s, kept);
  ASSERT_GT(writes, 0) << s.name << ": the run taking snapshots took none";
  // At most 2000 kill points, or as many as the run taking snapshots wrote: the import
  // scenario's made-up export (generated_invoices) writes more.
  const int limit = std::max(2000, writes + 1);
  const SweepResult sweep =
      sweep_kill_points(scratch, limit, [&](KillRun& kill) { sweep_one(s, before, kept, writes, kill); });
  ASSERT_GT(sweep.writes(), 0) << s.name << " never completed, or completed without a write";
  EXPECT_EQ(sweep.writes(), writes) << s.name << ": the kills and the run taking snapshots count otherwise";
  compare_dbfread(s);
  std::map<std::string, int> seen;  // kind of finding -> runs that left it
  for (const auto& [n, point] : sweep.points)
    for (const std::string& line : point.lines)
      if (line.starts_with("seen: ")) ++seen[line.substr(6)];

  // The same operation left to complete: the books are consistent and show what it did.
  const fs::path work = scratch / "complete";
  fs::create_directories(scratch);
  fs::copy(program_, work, fs::copy_options::recursive);
  const Process r = run(command(s, work / "co"), 0, scratch);
  ASSERT_EQ(r.code, 0) << s.name << ": " << r.err;
  const Process verify = run({tool("posttool"), "verify", (work / "co").string()}, 0, scratch);
  EXPECT_EQ(verify.code, 0) << s.name << ": " << verify.out << verify.err;
  s.completed(before, read_in_program(work / "co"));
  fs::remove_all(scratch);
  const auto states = std::distance(fs::directory_iterator(claims()), fs::directory_iterator());
  const auto checks = std::distance(fs::directory_iterator(checked()), fs::directory_iterator());
  fs::remove_all(claims());
  fs::remove_all(checked());
  std::cout << "[ crash    ] " << s.name << ": " << sweep.writes() << " writes"
            << (sweep_step() > 1 ? " (sampled)" : "") << ", crashed folders in " << kept.string() << '\n'
            << "[ crash    ]   " << checks << " states checked by programs after the open\n";
  if (s.then) std::cout << "[ crash    ]   the next step run on " << states << " states the kills left\n";
  for (const auto& [kind, runs] : seen) std::cout << "[ crash    ]   " << kind << ": after " << runs << " kills\n";
  std::cout.flush();
}

// One test a scenario, named after it, so each can run as a test of its own.
INSTANTIATE_TEST_SUITE_P(Scenarios, CrashSweep, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace posting::testing
