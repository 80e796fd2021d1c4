// F6 of the exchange-difference screen (the bulk run) on the headless screen, against the same
// run without a screen (currency::bulk_run, what `posttool fx CO bulk` calls), each in a process
// of its own on its own copy of one company. bench/currency.sh makes the copies, runs the two
// in turns and compares what the two copies hold afterwards.
//
//   bench_fx_bulk_screen reference COMPANY JOURNAL...
//     bulk_run over each journal; prints "WALL CPU PAYMENTS POSTED FAILED": its wall and CPU
//     seconds, and FAILED the payments not posted per journal, "N,N,...".
//   bench_fx_bulk_screen screen COMPANY FAILED JOURNAL...
//     the screen over each journal in turn, F6 in each; prints "WALL CPU".
//   COMPANY: a company folder (its parent the program folder); JOURNAL: bank or cash journals
//   the journal picker offers, in this order.
//
//   Rule 1: the screen shows a note for every payment it cannot post, each waiting for a key,
//           so the reference's count of them (FAILED) fixes the screen's script.
//   Rule 2: the screen's time is, per journal, from the browse's wait for F6 to the wait for
//           the key after "Könyvelés befejeződött.", and from the picker's last Esc to the
//           screen's return (the residue run over every reference that got a difference); the
//           reference's is bulk_run over each journal, each with its residue run. The picker,
//           the opening of the browse and its redraws after the note are not F6's work.
//   Rule 3: the browse has read the journal's payments before F6 comes; the reference reads
//           them once untimed before its run, so that both start with them at hand.
//   Rule 4: the screen must show the bar's F6 row at each F6, and the closing note with the
//           count of the payments not posted: else an error, never a figure.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "currency/arfkulonb.h"
#include "headless_viewer.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "screen_waits.h"
#include "shell/wiring.h"

namespace {

namespace fsys = std::filesystem;

struct Reference {
  bench::Span time;
  std::vector<int> failed;  //!< payments not posted, per journal
  long payments = 0, posted = 0;
};

Reference reference_run(const fsys::path& company, const std::vector<std::string>& journals) {
  bench::Station station(company);
  Reference r;
  for (const std::string& j : journals) (void)currency::currency_payments(rt::core::utf8_to_cp852(j));  // rule 3
  const bench::Moment start = bench::Moment::now();
  for (const std::string& j : journals) {
    const currency::TomegesFutas run = currency::bulk_run(rt::core::utf8_to_cp852(j));
    r.failed.push_back(run.nem_konyvelt);
    r.payments += static_cast<long>(run.sorok.size());
    for (const currency::TomegesSor& s : run.sorok) r.posted += s.kimenet == currency::TomegesSor::Kimenet::posted;
  }
  r.time = bench::between(start, bench::Moment::now());
  return r;
}

//! The screen over `journals` with the notes of `failed` answered (rule 1); its seconds (rule 2).
bench::Span screen_run(const fsys::path& company, const std::vector<std::string>& journals, const std::vector<int>& failed) {
  bench::Station station(company);
  auto* screen = new bench::NotedWaits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  // The script: per journal its code typed in the picker, Enter, F6, a key for each note of a
  // payment not posted and one for the closing note, Esc back to the picker; Esc at the end.
  std::vector<int> script;
  std::vector<std::size_t> at_f6, at_note;  // positions in the script
  for (std::size_t i = 0; i < journals.size(); ++i) {
    for (const char c : journals[i]) script.push_back(static_cast<unsigned char>(c));
    script.push_back(rt::term::K_ENTER);
    at_f6.push_back(script.size());
    script.push_back(rt::term::K_F6);
    for (int n = 0; n < failed[i]; ++n) script.push_back(rt::term::K_ENTER);
    at_note.push_back(script.size());
    script.push_back(rt::term::K_ENTER);
    script.push_back(rt::term::K_ESC);
  }
  const std::size_t at_last_esc = script.size();
  script.push_back(rt::term::K_ESC);
  const auto left = [&](std::size_t position) { return script.size() - position; };
  for (std::size_t i = 0; i < journals.size(); ++i) {
    screen->note(left(at_f6[i]));
    screen->note(left(at_note[i]));
  }
  screen->note(left(at_last_esc));
  screen->keys(script);
  bench::Moment end;
  screen->run("bench_fx_bulk_screen", [&] {
    currency::ARFKULONBOZET();
    end = bench::Moment::now();
  });
  bench::Span time = bench::between(bench::Moment::of(screen->waited(left(at_last_esc))), end);
  for (std::size_t i = 0; i < journals.size(); ++i) {
    screen->expect_shows(left(at_f6[i]), "[Tömeges -gyorsított- könyvelés(F6)]");
    screen->expect_shows(left(at_note[i]), "Könyvelés befejeződött.");
    if (failed[i]) screen->expect_shows(left(at_note[i]), "Nem könyvelt tételek száma: " + std::to_string(failed[i]));
    time += bench::between(bench::Moment::of(screen->waited(left(at_f6[i]))),
                           bench::Moment::of(screen->waited(left(at_note[i]))));
  }
  return time;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::size_t first_journal = mode == "screen" ? 4 : 3;
  if ((mode != "reference" && mode != "screen") || static_cast<std::size_t>(argc) <= first_journal) {
    std::fprintf(stderr,
                 "usage: bench_fx_bulk_screen reference COMPANY JOURNAL... | bench_fx_bulk_screen screen COMPANY "
                 "FAILED JOURNAL...\n");
    return 2;
  }
  const fsys::path company = fsys::absolute(argv[2]);
  const std::vector<std::string> journals(argv + first_journal, argv + argc);
  shell::install_all_entry_points();
  if (mode == "reference") {
    const Reference r = reference_run(company, journals);
    std::string failed;
    for (const int f : r.failed) failed += (failed.empty() ? "" : ",") + std::to_string(f);
    std::printf("%.3f %.3f %ld %ld %s\n", r.time.wall, r.time.cpu, r.payments, r.posted, failed.c_str());
    return 0;
  }
  std::vector<int> failed;
  for (std::string text = argv[3]; !text.empty();) {
    const std::size_t comma = text.find(',');
    failed.push_back(std::stoi(text.substr(0, comma)));
    text = comma == std::string::npos ? "" : text.substr(comma + 1);
  }
  if (failed.size() != journals.size()) {
    std::fprintf(stderr, "bench_fx_bulk_screen: FAILED needs one count per journal\n");
    return 2;
  }
  const bench::Span time = screen_run(company, journals, failed);
  std::printf("%.3f %.3f\n", time.wall, time.cpu);
  return 0;
}
