// The keys of the journal browse over one long journal of a company that `posttool gen
// --journal-entries` made, on the real screens of the headless backend, each from the key to
// the screen waiting for the next: the browse's End, PgDn, PgUp and Home, the compound search
// (Alt-K) by a document number of the journal, the account picker's type-ahead, and Enter on
// an entry and Esc back. `report_path.sh` takes the 99th percentile of them all.
//
//   bench_journal_keys COMPANY JOURNAL [KEYS]
//
//   Rule 1: KEYS (200 by default) keys of the seven kinds are timed, spread over rounds of
//           browse keys, one search, one picker and one entry opened; the keys that only lead
//           to them (the journal chosen, the form's fields passed, the number typed, the
//           picker left) run untimed in kind, but timed all the same: a slow one is reported.
//   Rule 2: every key is typed ahead, so the time from one wait to the next is the program's
//           work alone; the screen is read at a wait only after its time is noted, and its
//           reading is not counted in the next key's time.
//   Rule 3: a run whose screens lack what they are known to show (the found entry's number,
//           the picker's list, the entry's form) is an error, never a figure.
//
// Prints a line per kind and one for all, "KIND p99 MS median MS keys N cpu_p99 MS" (the
// thread's CPU time of the keys beside their wall time, which on a busy machine also holds the
// waits for a core), each key's times on standard error with VORN_KEYS_EACH, and on standard
// error the screens of the waits when VORN_KEYS_SCREENS is set. Leaving an entry writes its
// lines back as the program does: the first run over a company made by `posttool gen` stores
// the blank percentages of the entries it opens as zero, the same values on every later run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless_viewer.h"
#include "posting/konyvel_naplo.h"
#include "screen_waits.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "shell/wiring.h"

namespace {

namespace fsys = std::filesystem;
namespace keys = rt::term;
using Clock = std::chrono::steady_clock;

//! The kinds of keys timed; `other` leads to them.
enum Kind { kEnd, kPgDn, kPgUp, kHome, kSearch, kTypeAhead, kEnter, kOther, kKinds };
const char* const kNames[kKinds] = {"end", "pgdn", "pgup", "home", "alt_k_search", "type_ahead", "enter", "other"};

struct Step {
  int key;
  Kind kind;
  std::string shows = {};  //!< what the screen after the key is known to show (UTF-8), rule 3
};

//! A headless screen that notes every wait: when it came, when the program was let go on, the
//! keys then left and, when asked, the screen (rule 2).
class Waits : public rt::term::HeadlessBackend {
 public:
  struct Wait {
    std::size_t left;
    Clock::time_point came, left_at;
    double cpu_came = 0, cpu_left = 0;  //!< the thread's CPU seconds then
    std::vector<std::string> screen;
  };
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) {
      Wait w{remaining(), Clock::now(), {}, bench::thread_cpu_seconds(), 0, {}};
      w.screen = lines(true);
      if (show) {
        std::cerr << "---- wait, " << w.left << " keys left\n";
        for (const std::string& l : w.screen) std::cerr << l << '\n';
      }
      w.cpu_left = bench::thread_cpu_seconds();
      w.left_at = Clock::now();
      waits.push_back(std::move(w));
    }
    else if (show && remaining() != polled) {
      polled = remaining();
      std::cerr << "---- read without waiting, " << polled << " keys left\n";
      for (const std::string& l : lines(true)) std::cerr << l << '\n';
    }
    return HeadlessBackend::read_event(timeout);
  }
  std::size_t polled = 0;
  std::vector<Wait> waits;
  bool show = std::getenv("VORN_KEYS_SCREENS") != nullptr;
};

//! What the rounds are made of, read from the company: a document number of the journal (the
//! entry halfway through it) and account codes of the chart that the picker offers.
struct Material {
  std::string number;
  std::vector<std::string> accounts;
};

Material material_of(const fsys::path& company, const std::string& journal) {
  Material m;
  rt::dbf::Workspace ws;
  rt::dbf::WorkArea& tetel =
      ws.open(company / "tetel.dbf", "TETEL", {rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false});
  std::vector<std::string> numbers;
  for (tetel.go_top(); !tetel.eof(); tetel.skip())
    if (!tetel.deleted() && rt::core::alltrim(tetel.get("NAPLO").as_text()) == journal)
      numbers.push_back(rt::core::alltrim(tetel.get("BIZSZAM").as_text()));
  if (!numbers.empty()) m.number = numbers[numbers.size() / 2];
  rt::dbf::WorkArea& szamla =
      ws.open(company / "szamla.dbf", "SZAMLA", {rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false});
  std::vector<std::string> codes;
  for (szamla.go_top(); !szamla.eof(); szamla.skip())
    if (!szamla.deleted() && rt::core::alltrim(szamla.get("TORLES").as_text()).empty())
      codes.push_back(rt::core::alltrim(szamla.get("KOD").as_text()));
  std::sort(codes.begin(), codes.end());
  // Eight codes spread over the chart, the longest of them typed whole.
  for (std::size_t i = 1; i <= 8 && !codes.empty(); ++i) m.accounts.push_back(codes[codes.size() * i / 9]);
  ws.close_all();
  return m;
}

//! The script: rounds of browse keys, a search, a picker and an entry, `count` timed keys in all.
std::vector<Step> script_of(const Material& m, const std::string& journal, int count) {
  std::vector<Step> s;
  const auto add = [&s](int key, Kind kind) { s.push_back({key, kind}); };
  const auto text = [&s](const std::string& t, Kind kind) {
    for (unsigned char c : rt::core::utf8_to_cp852(t)) s.push_back({c, kind});
  };
  int timed = 0;
  const auto browse_key = [&](int n) {
    static const Step kBrowse[] = {{keys::K_END, kEnd},   {keys::K_PGUP, kPgUp}, {keys::K_PGUP, kPgUp},
                                   {keys::K_PGUP, kPgUp}, {keys::K_HOME, kHome}, {keys::K_PGDN, kPgDn},
                                   {keys::K_PGDN, kPgDn}, {keys::K_PGDN, kPgDn}};
    s.push_back(kBrowse[n % 8]);
    ++timed;
  };
  // The journal chosen in the picker the posting function opens with.
  text(journal, kOther);
  add(keys::K_ENTER, kOther);
  int browsed = 0;
  for (int round = 0; timed < count; ++round) {
    for (int n = 0; n < 8 && timed < count; ++n) browse_key(browsed++);
    const std::string& account = m.accounts[static_cast<std::size_t>(round) % m.accounts.size()];
    const int search = 3, picker = static_cast<int>(account.size()), entry = 2;
    if (timed + search + picker + entry > count) {
      while (timed < count) browse_key(browsed++);
      break;
    }
    // The search: the journal chosen, four fields passed, the number typed, F10; its list left.
    add(keys::K_ALT_K, kSearch);
    text(journal, kOther);
    add(keys::K_ENTER, kOther);
    for (int f = 0; f < 4; ++f) add(keys::K_DOWN, kOther);
    text(m.number, kOther);
    add(keys::K_F10, kSearch);
    s.back().shows = m.number;  // the found list
    add(keys::K_ESC, kSearch);
    s.back().shows = "[Keresés(Alt-K)]";
    // The picker: opened by a code the chart lacks in the account field, the code typed ahead.
    add(keys::K_ALT_K, kOther);
    text(journal, kOther);
    add(keys::K_ENTER, kOther);
    for (int f = 0; f < 8; ++f) add(keys::K_DOWN, kOther);
    text("0", kOther);
    add(keys::K_ENTER, kOther);
    text(account, kTypeAhead);
    s.back().shows = "║ " + account + " ";  // the picker's row of the code typed
    add(keys::K_ESC, kOther);
    add(keys::K_ESC, kOther);
    // The entry the browse stands on, and back.
    add(keys::K_ENTER, kEnter);
    s.back().shows = "Azonosító :";
    add(keys::K_ESC, kEnter);
    s.back().shows = "[Keresés(Alt-K)]";
    timed += search + picker + entry;
  }
  add(keys::K_ESC, kOther);
  add(keys::K_ESC, kOther);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_journal_keys COMPANY JOURNAL [KEYS]\n");
    return 2;
  }
  const fsys::path company = fsys::absolute(argv[1]);
  const std::string journal = argv[2];
  const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200;
  const Material m = material_of(company, journal);
  if (m.number.empty() || m.accounts.empty()) {
    std::fprintf(stderr, "bench_journal_keys: no entry of %s or no account in %s\n", journal.c_str(), argv[1]);
    return 1;
  }
  bench::Station station(company);
  shell::install_all_entry_points();  // what the entry's screens call by name, as the program has it
  const std::vector<Step> script = script_of(m, journal, count);

  auto* screen = new Waits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  for (const Step& step : script) screen->keys({step.key});
  try {
    posting::KONYVELES();
  } catch (const rt::term::ScriptExhausted&) {
    std::cerr << "bench_journal_keys: the screens waited for a key beyond the script: they have changed\n";
    return 1;
  }
  if (screen->remaining() != 0) {
    std::cerr << "bench_journal_keys: the screens ended with " << screen->remaining() << " keys unread\n";
    return 1;
  }

  // Key i is read with script.size() - i keys left: from the first wait with that many to the
  // next wait after it.
  std::vector<double> ms[kKinds], cpu[kKinds];
  int merged = 0;
  std::size_t w = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const std::size_t left = script.size() - i;
    while (w < screen->waits.size() && screen->waits[w].left > left) ++w;
    if (w >= screen->waits.size() || screen->waits[w].left != left) {
      ++merged;  // read without a wait of its own: its time is the key's before it
      continue;
    }
    const auto& from = screen->waits[w];
    std::size_t next = w + 1;
    while (next < screen->waits.size() && screen->waits[next].left == left) ++next;
    if (next >= screen->waits.size()) break;  // the last key ends the program
    if (!script[i].shows.empty()) {
      const auto& rows = screen->waits[next].screen;
      if (std::none_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.find(script[i].shows) != std::string::npos; })) {
        std::cerr << "bench_journal_keys: the screen after key " << i << " does not show \"" << script[i].shows << "\":\n";
        for (const std::string& r : rows) std::cerr << r << '\n';
        return 1;
      }
    }
    ms[script[i].kind].push_back(std::chrono::duration<double, std::milli>(screen->waits[next].came - from.left_at).count());
    cpu[script[i].kind].push_back((screen->waits[next].cpu_came - from.cpu_left) * 1000);
    if (std::getenv("VORN_KEYS_EACH"))
      std::fprintf(stderr, "key %zu %s: %.3f ms, CPU %.3f ms\n", i, kNames[script[i].kind], ms[script[i].kind].back(),
                   cpu[script[i].kind].back());
  }
  std::vector<double> all, all_cpu;
  const auto p99 = [](std::vector<double>& v) { return v[std::min(v.size() - 1, v.size() * 99 / 100)]; };
  const auto line = [&](const char* name, std::vector<double> v, std::vector<double> c) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::sort(c.begin(), c.end());
    std::printf("%s p99 %.3f median %.3f keys %zu cpu_p99 %.3f\n", name, p99(v), v[v.size() / 2], v.size(), p99(c));
  };
  for (int k = 0; k < kKinds; ++k) {
    line(kNames[k], ms[k], cpu[k]);
    if (k != kOther) all.insert(all.end(), ms[k].begin(), ms[k].end());
    if (k != kOther) all_cpu.insert(all_cpu.end(), cpu[k].begin(), cpu[k].end());
  }
  line("all", all, all_cpu);
  if (merged > 0) std::printf("# %d keys read without a wait of their own\n", merged);
  return 0;
}
