// The invoice import's screen path on the headless screen, from Enter on the import menu's
// "Könyvelésre file-t választ" row, the file's path typed in the open-file dialog, to the invoice
// browse's first screen; against the reading alone (OLVAS and the marks, what `posttool import CO
// FILE --journal E00 --list` calls before it prints) in the same run. bench/invoice_import.sh
// runs it.
//
//   bench_import_screen COMPANY FILE
//     COMPANY: a company folder (its parent the program folder) with the sales journal "E00";
//     FILE: an export as `posttool invoices` writes it.
//     Prints one line: "SCREEN_WALL SCREEN_CPU READING_WALL READING_CPU INVOICES" (seconds, each
//     the mean of two runs).
//
//   Rule 1: each runs twice untimed first, reading and screen in turns, so that the timed runs
//           find the file and the company's tables in memory and the allocator grown: the first
//           reading of a process takes half as long again as the next, and the first few runs
//           of either some 10 % longer than the later ones. Then each runs twice, timed, in the
//           order screen, reading, reading, screen, and the figures are the means of the two,
//           so that each takes each place once.
//   Rule 2: the screen's answers are typed ahead: the menu row, the path and Enter in the
//           dialog, the note of the missing schema, "I" to the export's question, an empty
//           default posting date; its time runs from the menu's wait to the browse's first.
//   Rule 3: the menu must show the row, the dialog's path, the question the export's header,
//           the browse its title and the first invoice's number: else an error, never a figure.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "currency/szlaimport.h"
#include "headless_viewer.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "screen_waits.h"
#include "shell/wiring.h"

namespace {

namespace fsys = std::filesystem;

//! The reading as the tool runs it: the list, then every invoice's mark.
currency::ImportFajl read(const std::string& file) {
  std::variant<currency::ImportFajl, std::string> got = currency::OLVAS(file);
  if (const std::string* refused = std::get_if<std::string>(&got)) {
    std::fprintf(stderr, "bench_import_screen: the file is refused: %s\n", rt::core::cp852_to_utf8(*refused).c_str());
    std::exit(1);
  }
  currency::ImportFajl f = std::move(std::get<currency::ImportFajl>(got));
  currency::jelol(f);
  return f;
}

//! The screen path (rule 2), checked (rule 3); its seconds.
bench::Span screen_run(const std::string& file, const std::string& first_invoice) {
  auto* screen = new bench::NotedWaits();
  rt::term::Terminal terminal{std::unique_ptr<rt::term::Backend>(screen)};
  rt::term::TerminalScope scope(terminal);
  // Keys left at each wait of the script below, counted from its end.
  constexpr std::size_t kLeave = 3;  // Esc, "I" to leave without posting, Esc from the menu
  constexpr std::size_t kDate = kLeave + 1, kQuestion = kDate + 1, kSchema = kQuestion + 1;
  const std::size_t dialog = kSchema + 1 + file.size(), menu = dialog + 1;
  screen->keys({rt::term::K_ENTER});  // "Könyvelésre file-t választ"
  screen->type(file);
  screen->keys({rt::term::K_ENTER,    // the dialog takes the typed path
                rt::term::K_ENTER,    // the note of the missing schema
                'I',                  // "Indítja a feldolgozást?"
                rt::term::K_ENTER,    // the default posting date: empty
                rt::term::K_ESC, 'I', rt::term::K_ESC});
  for (const std::size_t left : {menu, dialog, kSchema, kQuestion, kDate, kLeave}) screen->note(left);
  screen->run("bench_import_screen", [] { currency::SZLAIMP(); });
  screen->expect_shows(menu, "Könyvelésre file-t választ");
  screen->expect_shows(kSchema, "Hiányzó xml validálási séma");
  screen->expect_shows(kQuestion, "Indítja a feldolgozást?");
  screen->expect_shows(kQuestion, "Számla darabszám");
  screen->expect_shows(kDate, "Adja meg az alapértelmezett könyvelési dátumot:");
  screen->expect_shows(kLeave, "Kimenő számlák importja");
  screen->expect_shows(kLeave, "[Feldolgozásra kiválaszt(Enter)]");
  screen->expect_shows(kLeave, first_invoice);
  return bench::between(bench::Moment::of(screen->waited(menu)), bench::Moment::of(screen->waited(kLeave)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_import_screen COMPANY FILE\n");
    return 2;
  }
  const fsys::path company = fsys::absolute(argv[1]);
  const std::string file = fsys::absolute(argv[2]).string();
  shell::install_all_entry_points();
  bench::Station station(company);
  posting::konyveles_state().naplo = "E00";
  posting::konyveles_state().jog = '1';
  std::string first;  // the first invoice's number; the untimed reading's list let go at once (rule 1)
  {
    const currency::ImportFajl warm = read(file);
    if (warm.szamlak.empty()) {
      std::fprintf(stderr, "bench_import_screen: the file holds no invoice\n");
      return 1;
    }
    first = rt::core::cp852_to_utf8(warm.szamlak.front().bizszam);
  }
  (void)screen_run(file, first);  // rule 1
  (void)read(file);
  (void)screen_run(file, first);
  std::size_t invoices = 0;
  const auto reading_run = [&] {
    const bench::Moment start = bench::Moment::now();
    invoices = read(file).szamlak.size();
    return bench::between(start, bench::Moment::now());
  };
  bench::Span ours = screen_run(file, first), reading = reading_run();
  reading += reading_run();
  ours += screen_run(file, first);
  std::printf("%.3f %.3f %.3f %.3f %zu\n", ours.wall / 2, ours.cpu / 2, reading.wall / 2, reading.cpu / 2, invoices);
  return 0;
}
