// Workstations posting into one company at once, killed and started again at random: afterwards
// the books equal a replay of what each workstation logged it did.
//
// The size of a run comes from the environment: VORN_SOAK_WORKERS, VORN_SOAK_SECONDS and
// VORN_SOAK_HISTORY (entries before the run) default to the suite's short size, 4 workers for
// 20 s over 1000 entries (2 for 8 s over 200 under the sanitizers), or with VORN_LONG set (as
// `./test.sh --long` does) to the full size, 4 for 60 s (2 for 15 s under the sanitizers);
// VORN_SOAK_SEED (from the clock), VORN_SOAK_SCREEN (1: one workstation drives the real
// screens, 0: none), VORN_SOAK_KILL_GAP (the mean time between kills in tenths of a second; 2 to
// 5 s when unset). A failed run prints its seed and keeps the company folder and the logs under
// VORN_SOAK_KEEP (the build tree's "soak-failed" folder by default). The long run of a
// maintainer: VORN_SOAK_WORKERS=8 VORN_SOAK_SECONDS=1800 build/bin/test_soak.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../posting/posttool_fixture.h"
#include "../support/run_size.h"
#include "framework/procedfok.h"
#include "shell/index.h"
#include "shell/mentolt_vissza.h"
#include "soak_replay.h"

namespace soak::testing {
namespace {

namespace fs = std::filesystem;
using posting::testing::PosttoolTest;
using Row = std::map<std::string, std::string>;

long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

//! The size of a soak when the environment names none: short in the suite, where every
//! second of it is paid on each run, full by hand and with --long.
struct SoakSize {
  long workers, seconds, history;
};
SoakSize default_size() {
  const bool full = support::testing::long_run();
#ifdef VORN_SANITIZE
  return full ? SoakSize{2, 15, 200} : SoakSize{2, 8, 200};
#else
  return full ? SoakSize{4, 60, 1000} : SoakSize{4, 20, 1000};
#endif
}
long soak_workers() { return env_number("VORN_SOAK_WORKERS", default_size().workers); }
long soak_seconds() { return env_number("VORN_SOAK_SECONDS", default_size().seconds); }

//! The output of a command, with its exit code.
std::pair<int, std::string> run(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class SoakTest : public PosttoolTest {
 protected:
  SoakTest() {
    // The rounding accounts of the cash entries, and the accounts the workers post to besides
    // the hot ones, so that an entry of twenty lines needs no account twice on a side.
    std::vector<Row> accounts = {{{"KOD", "869"}, {"NEV", "Egyéb ráfordítások"}}, {{"KOD", "969"}, {"NEV", "Egyéb bevételek"}}};
    for (int n = 1; n <= 9; ++n) {
      accounts.push_back({{"KOD", "523" + std::to_string(n)}, {"NEV", "Költség " + std::to_string(n)}});
      accounts.push_back({{"KOD", "913" + std::to_string(n)}, {"NEV", "Árbevétel " + std::to_string(n)}});
    }
    add("szamla", accounts);
    // The screen workstation's header form reads the code tables of the program folder and the
    // VAT-cash setting of the company's register row.
    const fs::path shipped = fs::path(VORN_ETALON_OUT) / "etalon";
    for (const std::string table : {"kodtabla", "kodtfej", "afapar", "afahatar"})
      for (const std::string ext : {".dbf", ".fpt", ".cdx"})
        if (fs::exists(shipped / (table + ext))) fs::copy_file(shipped / (table + ext), program_ / "etalon" / (table + ext));
    fs::remove(program_ / "partner.dbf");
    const auto text = [](const char* t) { return rt::core::Value(std::string(t)); };
    make_table(program_, "partner", {"KOD:C:8:0", "FORDNAP:C:4:0", "PFORG:C:1:0"}, {{text("CO"), text("1231"), text("N")}});
    framework::DBCLOSE();
    fs::create_directories(logs());
  }

  fs::path logs() const { return program_ / "logs"; }
  std::string tool(const std::string& name) const { return std::string(VORN_BIN_DIR) + "/" + name; }

  //! Starts worker `worker` as a process of its own for `seconds`; `screen` drives the screens.
  pid_t start(int worker, double seconds, std::uint64_t seed, bool screen) {
    const std::string log = (logs() / ("w" + std::to_string(worker) + ".log")).string();
    const std::string out = (logs() / ("w" + std::to_string(worker) + ".out")).string();
    const std::string posttool = tool("posttool");
    std::vector<std::string> args = {posttool, "soak", co(), "--seconds", std::to_string(seconds), "--seed",
                                     std::to_string(seed), "--log", log, "--worker", std::to_string(worker)};
    if (screen) args.push_back("--screen");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(posttool.c_str(), argv.data());
      ::_exit(127);
    }
    return pid;
  }

  //! The log of worker 0 for the entries in the books before the run: each made by one save.
  void log_history() {
    std::map<std::string, std::string> lines;
    std::map<std::string, int> count;
    for (const auto& [table, side] : {std::pair{"tart", "T"}, std::pair{"kov", "K"}})
      for (const Row& l : rows(table)) {
        lines[l.at("TAZON")] += std::string("\t") + side + "\t" + l.at("SZAMLA") + "\t" + cents(std::stod(l.at("ERTEK"))) +
                                "\t" + cents(std::stod(l.at("DERTEK")));
        ++count[l.at("TAZON")];
      }
    std::ofstream log(logs() / "w0.log");
    long op = 0;
    for (const Row& e : rows("tetel")) {
      const std::string id = e.at("TAZON"), head = "0\t" + std::to_string(++op) + "\t0\t";
      log << head << "begin\tnew\n" << head << "issued\t" << id << '\n';
      log << head << "saved\t" << id << '\t' << count[id] << lines[id] << '\n' << head << "end\n";
    }
  }

  //! Every log of the run, replayed; `screen` are the workers that drove the screens.
  Replay replay(const std::set<int>& screen) {
    Replay r;
    r.read_back = screen;
    for (const auto& e : fs::directory_iterator(logs()))
      if (e.path().extension() == ".log") r.add_log(read_log(e.path().string()));
    r.finish();
    return r;
  }

  //! Keeps the folder and the logs of a failed run, and says where.
  void keep(std::uint64_t seed) {
    const char* where = std::getenv("VORN_SOAK_KEEP");
    const fs::path to = fs::path(where && *where ? where : VORN_SOAK_KEEP) / ("seed-" + std::to_string(seed));
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(dir(), to / "co", fs::copy_options::recursive);
    fs::copy(logs(), to / "logs", fs::copy_options::recursive);
    std::cout << "soak: seed " << seed << " failed; the company and the logs are in " << to << '\n';
  }
};

//! A line with its sides exchanged, as a correcting entry holds the lines it reverses.
LineKey swapped(const LineKey& l) { return std::string(1, l[0] == 'T' ? 'K' : 'T') + l.substr(1); }

//! The lines of the tables as the checker compares them, per entry id.
std::map<std::string, Lines> stored_lines(const std::vector<Row>& tart, const std::vector<Row>& kov) {
  std::map<std::string, Lines> out;
  for (const auto& [side, rows] : {std::pair{'T', &tart}, std::pair{'K', &kov}})
    for (const Row& r : *rows)
      out[r.at("TAZON")].push_back(line_key(side, r.at("SZAMLA"), std::stod(r.at("ERTEK")), std::stod(r.at("DERTEK"))));
  for (auto& [id, lines] : out) std::sort(lines.begin(), lines.end());
  return out;
}

TEST_F(SoakTest, WorkstationsPostingAtOnceAndKilledKeepTheBooksEqualToTheirLogs) {
  const int workers = static_cast<int>(soak_workers());
  const double seconds = static_cast<double>(soak_seconds());
  const long history = env_number("VORN_SOAK_HISTORY", default_size().history);
  // The first slot's workstation drives the real screens by keys.
  const bool screen = env_number("VORN_SOAK_SCREEN", 1) != 0;
  const std::uint64_t seed = static_cast<std::uint64_t>(
      env_number("VORN_SOAK_SEED", std::chrono::system_clock::now().time_since_epoch().count() % 1000000));
  std::cout << "soak: seed " << seed << ", " << workers << " workers, " << seconds << " s\n";
  std::mt19937_64 random(seed);

  // The history: made in bulk, then logged as worker 0 had made each entry with the lines it
  // holds, before the run began.
  const auto [history_code, history_out] =
      run(tool("posttool") + " gen " + co() + " --entries " + std::to_string(history) + " --seed " + std::to_string(seed));
  ASSERT_EQ(history_code, 0) << history_out;
  log_history();

  // The run: every few seconds one worker is killed and another started in its place for the
  // time that is left. A run that has not ended within its time and a margin is stuck.
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  std::map<int, pid_t> running;  // slot -> pid
  std::set<int> screen_workers;
  int next_worker = 1;
  std::vector<int> slot_worker(static_cast<std::size_t>(workers));
  for (int s = 0; s < workers; ++s) {
    slot_worker[static_cast<std::size_t>(s)] = next_worker;
    if (screen && s == 0) screen_workers.insert(next_worker);
    running[s] = start(next_worker++, seconds, seed, screen && s == 0);
  }
  int kills = 0;
  // VORN_SOAK_KILL_GAP (tenths of a second, 0 for the default of 2 to 5 s) kills more often.
  const double gap = static_cast<double>(env_number("VORN_SOAK_KILL_GAP", 0)) / 10;
  std::uniform_real_distribution<double> kill_gap(gap > 0 ? gap / 2 : 2, gap > 0 ? gap * 1.5 : 5);
  double next_kill = kill_gap(random);
  const double margin = 60 + seconds / 2;
  bool stuck = false;
  std::vector<std::string> exits;
  while (!running.empty()) {
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (::waitpid(it->second, &status, WNOHANG) == it->second) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
          exits.push_back("worker " + std::to_string(slot_worker[static_cast<std::size_t>(it->first)]) + " status " +
                          std::to_string(status));
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    const double now = elapsed();
    if (now > seconds + margin) {
      stuck = true;
      for (const auto& [slot, pid] : running) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
      break;
    }
    if (now >= next_kill && now < seconds - 2 && !running.empty()) {
      auto it = running.begin();
      std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(running.size()) - 1)(random));
      ::kill(it->second, SIGKILL);
      ::waitpid(it->second, nullptr, 0);
      ++kills;
      slot_worker[static_cast<std::size_t>(it->first)] = next_worker;
      if (screen && it->first == 0) screen_workers.insert(next_worker);
      it->second = start(next_worker++, seconds - now, seed, screen && it->first == 0);
      next_kill = now + kill_gap(random);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(stuck) << "the run did not end within " << seconds + margin << " s";
  EXPECT_EQ(exits, std::vector<std::string>()) << "a worker ended badly; see its .out file";

  const Replay r = replay(screen_workers);
  std::cout << "soak: " << r.operations << " operations (" << r.completed << " completed, " << r.refused
            << " refused, " << r.cut_off << " cut off by " << kills << " kills)";
  for (const auto& [kind, n] : r.by_kind) std::cout << ", " << kind << " " << n;
  std::cout << "; " << r.long_waits.size() << " waits over a second\n";
  for (const std::string& w : r.long_waits) std::cout << "soak: long wait: " << w << '\n';
  EXPECT_EQ(r.faults, std::vector<std::string>());

  // Every table opens in the program, which rebuilds an index a kill left half changed.
  std::vector<std::string> tables;
  for (const auto& e : fs::directory_iterator(dir()))
    if (e.path().extension() == ".dbf") tables.push_back(e.path().stem().string());
  for (const std::string& t : tables) {
    if (!shell::index_definition(t)) continue;
    rt::dbf::WorkArea& area = framework::NET_USE(dir() / t, false, "SOAK_CHECK");
    framework::close_area(area.number());
  }

  // 1. Turnovers equal the lines, but where a cut-off operation changed a line and not yet
  // its turnover (rule 4 of the replay).
  const std::vector<Row> tart = rows("tart"), kov = rows("kov"), tetel = rows("tetel");
  std::map<std::string, Lines> stored = stored_lines(tart, kov);
  // Per side and account, the amounts (fillér) of the lines of every entry a cut-off operation
  // touched: once per entry, since two entries may hold equal lines.
  std::map<std::pair<char, std::string>, std::vector<long long>> uncertain_amounts;
  for (const auto& [id, f] : r.entries) {
    if (!f.uncertain) continue;
    std::set<LineKey> lines;
    for (const auto& s : f.saves) lines.insert(s.lines.begin(), s.lines.end());
    for (const Lines& l : f.intended) lines.insert(l.begin(), l.end());
    if (const auto it = stored.find(id); it != stored.end()) lines.insert(it->second.begin(), it->second.end());
    // A cut-off reversal writes the lines of its entry with the sides swapped.
    for (const LineKey& l : std::set<LineKey>(lines)) lines.insert(swapped(l));
    for (const LineKey& l : lines) {
      std::istringstream parts(l);
      char side = 0;
      std::string account, ft;
      parts >> side >> account >> ft;
      uncertain_amounts[{side, account}].push_back(std::llround(std::stod(ft) * 100));
    }
  }
  std::vector<std::string> turnover_faults;
  {
    std::map<std::string, std::pair<double, double>> sums;
    for (const Row& l : tart) sums[l.at("SZAMLA")].first += std::stod(l.at("ERTEK"));
    for (const Row& l : kov) sums[l.at("SZAMLA")].second += std::stod(l.at("ERTEK"));
    for (const Row& a : rows("szamla")) {
      const auto& s = sums[a.at("KOD")];
      for (const auto& [side, lines, turnover] :
           {std::tuple{'T', s.first, std::stod(a.at("T_FT"))}, std::tuple{'K', s.second, std::stod(a.at("K_FT"))}}) {
        const std::string off = cents(lines - turnover);
        if (off == "0.00" || off == "-0.00") continue;
        const auto cut = uncertain_amounts.find({side, a.at("KOD")});
        if (cut != uncertain_amounts.end() && left_by_cut_operations(cut->second, std::llround((lines - turnover) * 100)))
          continue;
        turnover_faults.push_back(a.at("KOD") + " " + side + " lines - turnover " + off);
      }
    }
  }
  EXPECT_EQ(turnover_faults, std::vector<std::string>());

  // 2. Every index equals a rebuild.
  for (const std::string& t : tables) {
    if (!fs::exists(dir() / (t + ".cdx"))) continue;
    const auto [code, out] = run(tool("dbftool") + " check " + (dir() / (t + ".dbf")).string());
    EXPECT_EQ(code, 0) << t << ": " << out;
  }

  // 3. No id twice, none above the counter, the counter on the highest id issued (or above
  // it by the ids that cut-off operations took before they could log them).
  std::map<std::string, int> live;
  for (const Row& e : tetel) ++live[e.at("TAZON")];
  int unknown = 0;
  for (const auto& [id, n] : live) {
    // A header record taken and not yet written when a kill came is blank.
    EXPECT_TRUE(n == 1 || (id.empty() && r.cut_off > 0)) << "id " << id << " " << n << " times in tetel";
    if (!r.entries.count(id) || r.entries.at(id).issued == 0) ++unknown;
  }
  EXPECT_LE(unknown, r.cut_off_issuers) << "entries that no log issued";
  const std::string counter = rows("razon").at(0).at("TAZON");
  EXPECT_GE(counter, r.highest_id);
  EXPECT_LE(std::stol(counter) - std::stol(r.highest_id), r.cut_off_issuers) << "ids taken and never logged";
  for (const auto& [id, n] : live) EXPECT_LE(id, counter) << "an id above the counter";

  // 4. The tables equal the replay.
  std::map<std::string, Row> header;
  for (const Row& e : tetel) header[e.at("TAZON")] = e;
  std::map<std::string, int> tema, arfolyam;
  for (const Row& t : rows("tema")) ++tema[t.at("TAZON")];
  for (const Row& a : rows("arfolyam")) ++arfolyam[a.at("TAZON")];
  std::vector<std::string> replay_faults;
  for (const auto& [id, f] : r.entries) {
    const auto in_store = stored.find(id);
    const Lines none;
    const Lines& now = in_store == stored.end() ? none : in_store->second;
    if (f.deleted) {
      if (header.count(id)) replay_faults.push_back(id + ": deleted, its header is left");
      if (!now.empty()) replay_faults.push_back(id + ": deleted, " + std::to_string(now.size()) + " lines are left");
      if (tema[id]) replay_faults.push_back(id + ": deleted, a cost-object row is left");
      if (arfolyam[id]) replay_faults.push_back(id + ": deleted, a rate row is left");
      continue;
    }
    if (f.uncertain) continue;
    if (!header.count(id)) {
      replay_faults.push_back(id + ": made, never deleted, and gone");
      continue;
    }
    const std::vector<const Lines*> candidates = f.candidates();
    if (candidates.empty()) {
      if (!now.empty()) replay_faults.push_back(id + ": lines though no save completed");
      continue;
    }
    bool one = false;
    for (const Lines* c : candidates) one |= *c == now;
    if (!one) {
      std::string text = id + ": the lines are none of the last saves:";
      for (const LineKey& l : now) text += " [" + l + "]";
      replay_faults.push_back(text);
    }
  }
  // Reversal pairs: linked both ways, lines swapped.
  for (const auto& [id, f] : r.entries) {
    if (f.reverses.empty() || f.deleted || f.uncertain || !header.count(id)) continue;
    const std::string& original = f.reverses;
    const auto& o = r.entries.at(original);
    if (o.uncertain) continue;
    if (!header.count(original)) {
      replay_faults.push_back(id + ": reverses " + original + ", which is gone");
      continue;
    }
    if (header[original].at("STORNO") != id) replay_faults.push_back(original + ": STORNO does not name " + id);
    if (header[id].at("ST_TT") != original) replay_faults.push_back(id + ": ST_TT does not name " + original);
    Lines mirrored;
    for (const LineKey& l : stored[original]) mirrored.push_back(swapped(l));
    std::sort(mirrored.begin(), mirrored.end());
    if (mirrored != stored[id]) replay_faults.push_back(id + ": its lines are not those of " + original + " swapped");
  }
  EXPECT_EQ(replay_faults, std::vector<std::string>());

  // 5. posttool verify finds nothing but what a cut-off operation may leave; python3-dbfread
  // reads every table, with the values the program reads.
  const auto [verify_code, verify_out] = run(tool("posttool") + " verify " + co());
  std::vector<std::string> findings;
  std::stringstream verify_lines(verify_out);
  for (std::string finding; std::getline(verify_lines, finding);) {
    bool explained = false;
    for (const auto& [id, f] : r.entries) {
      // A reversal mirrors its original's lines as they stand: of an entry a kill cut short it
      // takes the same imbalance, which the database check, not the reversal, is there for.
      const bool mirrors_a_cut = !f.reverses.empty() && r.entries.count(f.reverses) && r.entries.at(f.reverses).uncertain;
      explained |= (f.uncertain || mirrors_a_cut) && finding.find("," + id) != std::string::npos;
    }
    for (const auto& [id, n] : live)  // an entry that a cut-off operation made before it could log it
      explained |= (!r.entries.count(id) || r.entries.at(id).issued == 0) && finding.find("," + id) != std::string::npos;
    // A line record taken and not yet written when the kill came (verify names it a blank line).
    if ((finding.rfind("line without header,,", 0) == 0 || finding.rfind("blank line,", 0) == 0) && r.cut_off > 0)
      explained = true;
    if (finding.rfind("turnover unequal to lines", 0) == 0) explained = turnover_faults.empty();
    if (!explained) findings.push_back(finding);
  }
  EXPECT_EQ(findings, std::vector<std::string>());

  const std::string script = (program_ / "read.py").string();
  std::ofstream(script) << "import dbfread, glob, os, sys\n"
                           "for path in sorted(glob.glob(sys.argv[1] + '/*.dbf')):\n"
                           "    for r in dbfread.DBF(path, encoding='cp852', char_decode_errors='replace'):\n"
                           "        pass\n"
                           "def money(v):\n"
                           "    return '%.2f' % (v or 0)\n"
                           "for t in ('tart', 'kov'):\n"
                           "    for r in dbfread.DBF(sys.argv[1] + '/' + t + '.dbf', encoding='cp852'):\n"
                           "        print(t, r['TAZON'], r['SZAMLA'].strip(), money(r['ERTEK']), money(r['DERTEK']))\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/szamla.dbf', encoding='cp852'):\n"
                           "    print('szamla', r['KOD'].strip(), money(r['T_FT']), money(r['K_FT']))\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/tetel.dbf', encoding='cp852'):\n"
                           "    print('tetel', r['TAZON'], r['NAPLO'].strip(), r['STORNO'].strip(), r['ST_TT'].strip())\n";
  const auto [python_code, python_out] = run("/usr/bin/python3 " + script + " " + dir().string());
  ASSERT_EQ(python_code, 0) << python_out;
  std::multiset<std::string> program_view, python_view;
  for (const auto& [name, rows_of] : {std::pair{"tart", &tart}, std::pair{"kov", &kov}})
    for (const Row& l : *rows_of)
      program_view.insert(std::string(name) + " " + l.at("TAZON") + " " + l.at("SZAMLA") + " " +
                          cents(std::stod(l.at("ERTEK"))) + " " + cents(std::stod(l.at("DERTEK"))));
  for (const Row& a : rows("szamla"))
    program_view.insert("szamla " + a.at("KOD") + " " + cents(std::stod(a.at("T_FT"))) + " " + cents(std::stod(a.at("K_FT"))));
  for (const Row& e : tetel)
    program_view.insert("tetel " + e.at("TAZON") + " " + e.at("NAPLO") + " " + e.at("STORNO") + " " + e.at("ST_TT"));
  std::stringstream python_lines(python_out);
  for (std::string l; std::getline(python_lines, l);) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    python_view.insert(l);
  }
  std::multiset<std::string> trimmed;
  for (std::string l : program_view) {
    while (!l.empty() && l.back() == ' ') l.pop_back();
    trimmed.insert(l);
  }
  EXPECT_TRUE(trimmed == python_view) << "python3-dbfread reads other values";

  if (HasFailure()) keep(seed);
}

// Workstations that are never killed leave nothing uncertain: every turnover equals its lines
// to the filler and the check of the books finds nothing at all. Many workers on the few hot
// accounts, and no kill to hide a lost addition behind, is what a race on a turnover shows in.
TEST_F(SoakTest, WorkstationsPostingAtOnceWithoutKillsLoseNoTurnover) {
  const int workers = static_cast<int>(soak_workers()) * 2;
  const double seconds = static_cast<double>(soak_seconds()) / 2;
  const std::uint64_t seed = static_cast<std::uint64_t>(
      env_number("VORN_SOAK_SEED", std::chrono::system_clock::now().time_since_epoch().count() % 1000000));
  std::cout << "soak: seed " << seed << ", " << workers << " workers, " << seconds << " s, no kills\n";
  const auto [history_code, history_out] =
      run(tool("posttool") + " gen " + co() + " --entries 200 --seed " + std::to_string(seed));
  ASSERT_EQ(history_code, 0) << history_out;
  log_history();

  std::vector<pid_t> pids;
  for (int w = 1; w <= workers; ++w) pids.push_back(start(w, seconds, seed, false));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds + 60 + seconds / 2);
  std::vector<std::string> exits;
  for (pid_t pid : pids) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) exits.push_back("status " + std::to_string(status));
  }
  EXPECT_EQ(exits, std::vector<std::string>()) << "a worker ended badly or hung; see its .out file";

  const Replay r = replay({});
  EXPECT_EQ(r.faults, std::vector<std::string>());
  std::map<std::string, std::pair<double, double>> sums;
  for (const Row& l : rows("tart")) sums[l.at("SZAMLA")].first += std::stod(l.at("ERTEK"));
  for (const Row& l : rows("kov")) sums[l.at("SZAMLA")].second += std::stod(l.at("ERTEK"));
  std::vector<std::string> turnover_faults;
  for (const Row& a : rows("szamla")) {
    const auto& s = sums[a.at("KOD")];
    const std::string t = cents(s.first - std::stod(a.at("T_FT"))), k = cents(s.second - std::stod(a.at("K_FT")));
    if ((t != "0.00" && t != "-0.00") || (k != "0.00" && k != "-0.00"))
      turnover_faults.push_back(a.at("KOD") + " lines - turnover: T " + t + ", K " + k);
  }
  EXPECT_EQ(turnover_faults, std::vector<std::string>());
  const auto [verify_code, verify_out] = run(tool("posttool") + " verify " + co());
  EXPECT_EQ(verify_out, "");
  if (HasFailure()) keep(seed);
}

// Turnover additions of workstations that are never killed, on an account nobody else posts to,
// while workstations posting everywhere else are killed and started again every fraction of a
// second (each kill may leave an index half changed, which the next one to meet it rebuilds):
// the account's turnover is exactly what the additions added. A loss here is the table engine's
// or the turnover writer's, since no posting logic and no cut-off operation touches it.
TEST_F(SoakTest, TurnoverAdditionsBesideKilledWorkstationsAreNeverLost) {
  const int adders = 4, posting_workers = static_cast<int>(soak_workers());
  const double seconds = static_cast<double>(soak_seconds()) / 2;
  const std::uint64_t seed = static_cast<std::uint64_t>(
      env_number("VORN_SOAK_SEED", std::chrono::system_clock::now().time_since_epoch().count() % 1000000));
  std::cout << "soak: seed " << seed << ", " << adders << " adders beside " << posting_workers << " killed workers, "
            << seconds << " s\n";
  const auto [history_code, history_out] =
      run(tool("posttool") + " gen " + co() + " --entries 200 --seed " + std::to_string(seed));
  ASSERT_EQ(history_code, 0) << history_out;
  // After the history, which posts to every account of the chart it finds.
  add("szamla", {{{"KOD", "388"}, {"NEV", "Csak a hozzáadók"}}});
  framework::DBCLOSE();

  // Each adder adds 1.00 to "388" again and again through the turnover writer and tells how
  // many additions completed.
  int counts[2];
  ASSERT_EQ(::pipe(counts), 0);
  std::vector<pid_t> adder_pids;
  for (int a = 0; a < adders; ++a) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      long done = 0;
      int status = 0;
      try {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        framework::OwnerScope tables("ADDER");
        rt::dbf::WorkArea& szamla = tables.open("szamla", {}, "ADD_SZAMLA");
        framework::area_index(szamla).set_order("sz1");
        while (std::chrono::steady_clock::now() < until) {
          posting::add_turnover(szamla, "388", "T_FT", 1);
          ++done;
        }
      } catch (...) {
        status = 3;
      }
      [[maybe_unused]] const auto n = ::write(counts[1], &done, sizeof done);
      ::_exit(status);
    }
    adder_pids.push_back(pid);
  }

  std::mt19937_64 random(seed);
  std::map<int, pid_t> running;
  int next_worker = 1;
  for (int s = 0; s < posting_workers; ++s) running[s] = start(next_worker++, seconds, seed, s == 0);
  const auto started = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
  double next_kill = 0.5;
  while (elapsed() < seconds) {
    if (elapsed() >= next_kill) {
      auto it = running.begin();
      std::advance(it, std::uniform_int_distribution<int>(0, static_cast<int>(running.size()) - 1)(random));
      ::kill(it->second, SIGKILL);
      ::waitpid(it->second, nullptr, 0);
      it->second = start(next_worker++, seconds - elapsed(), seed, it->first == 0);
      next_kill = elapsed() + std::uniform_real_distribution<double>(0.1, 0.6)(random);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (const auto& [slot, pid] : running) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);

  long added = 0;
  std::vector<int> statuses;
  for (pid_t pid : adder_pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    long done = 0;
    if (::read(counts[0], &done, sizeof done) == static_cast<ssize_t>(sizeof done)) added += done;
  }
  ::close(counts[0]);
  ::close(counts[1]);
  EXPECT_EQ(statuses, std::vector<int>(static_cast<std::size_t>(adders), 0));
  std::cout << "soak: " << added << " additions, " << next_worker - 1 << " workers started\n";
  double turnover = -1;
  for (const Row& a : rows("szamla"))
    if (rt::core::alltrim(a.at("KOD")) == "388") turnover = std::stod(a.at("T_FT"));
  EXPECT_EQ(cents(turnover), cents(static_cast<double>(added)));
  if (HasFailure()) keep(seed);
}

// ---- The hold of the company ----------------------------------------------------------------

//! The fixture's workstation, outside the group of the long soaks.
class CompanyHoldTest : public SoakTest {};

// A writing run holds the company as the program holds an opened one: while a restore holds it
// for replacing, the run waits and writes nothing; once the restore lets go, it goes on.
TEST_F(CompanyHoldTest, AWritingRunWaitsWhileARestoreHoldsTheCompany) {
  framework::DBCLOSE();
  std::optional<shell::CompanyReplaceLock> restore;
  restore.emplace(program_, "CO");
  ASSERT_TRUE(restore->held());
  const auto before = posting::testing::file_bytes(dir());
  int tell[2];
  ASSERT_EQ(::pipe(tell), 0);
  const std::string tool = std::string(VORN_BIN_DIR) + "/posttool";
  const std::string log = (dir().parent_path() / (dir().filename().string() + "-soak.log")).string();
  const std::string out = (dir().parent_path() / (dir().filename().string() + "-soak.out")).string();
  std::vector<std::string> args = {tool, "soak", co(), "--seconds", "60", "--seed", "7", "--log", log,
                                   "--operations", "1", "--tell-waits", "3"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(tell[1], 3);
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(tell[1]);
  // The run tells when a wait of its begins; a run that does not wait ends, and the pipe with it.
  char told = 0;
  const ssize_t got = ::read(tell[0], &told, 1);
  EXPECT_EQ(got, 1) << "the run never waited for the company";
  EXPECT_TRUE(posting::testing::file_bytes(dir()) == before) << "the books changed under the restore";
  restore.reset();
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(tell[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::filesystem::remove(log);
  std::filesystem::remove(out);
}

}  // namespace
}  // namespace soak::testing
