// posttool: a backup archive read back into a company without a screen (restore.h).
#include "restore.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "command.h"
#include "framework/inifile.h"
#include "masterdata/partner.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_fajl.h"
#include "shell/mentolt.h"
#include "shell/index.h"
#include "shell/mentolt_vissza.h"

namespace posttool {

namespace {

namespace fs = std::filesystem;
using rt::core::operator""_852;
namespace restore = shell::restore;

// Converts a code page 852 message to UTF-8 and breaks it at each semicolon, so "A;B" prints as
// two lines. Replacing bytes after the conversion is harmless, since UTF-8 never uses the
// semicolon's byte inside a longer character.
std::string utf8_lines(const std::string& cp852) {
  std::string text = rt::core::cp852_to_utf8(cp852);
  for (char& c : text)
    if (c == ';') c = '\n';
  return text;
}

//! Where the archive goes and under which code, as the user's choice gives them.
struct Choice {
  restore::Into into = restore::Into::same;
  std::string code;  // 852
  std::string name;  // 852
};

// Relies on restore_command having checked the argument shapes: two arguments mean the same
// company, "--query" in third place a query company, and otherwise args[3] and args[4] exist as
// code and name. Each refusal is thrown, so install is not reached.
Choice receiver(const std::string& company, const std::vector<std::string>& args, const restore::BackedUp& b) {
  if (args.size() == 2) {
    // Enter on the company CO: only the backed-up company's own code is accepted.
    const std::string code = rt::core::upper(fs::absolute(company).lexically_normal().filename().string());
    // The code read from the archive must itself pass as a folder name before it is compared. Both
    // sides are in upper case, so a folder "ceg1" accepts a backup of "CEG1".
    if (!restore::code_names_folder(b.code) || rt::core::upper(b.code) != code)
      throw Refused(utf8_lines(
          "Eltérő kód a visszatöltésre kerülő cég és a fogadó cég között!;vagy válasszon azonos kódú céget vagy vegye fel új cégként."_852));
    return {restore::Into::same, code, b.name};
  }
  if (args[2] == "--query") {
    const std::string code = restore::free_query_code();
    if (code.empty()) throw Refused(utf8_lines("Nincs szabad lekérdezési cégkód (LEKERD01 - LEKERD99)."_852));
    return {restore::Into::query, code, {}};
  }
  // Arguments are converted to code page 852 first, because trimming, upper-casing and the later
  // checks work on that form; " ab1 " becomes "AB1".
  const std::string code = rt::core::upper(rt::core::alltrim(rt::core::utf8_to_cp852(args[3])));
  const std::string name = rt::core::alltrim(rt::core::utf8_to_cp852(args[4]));
  // A non-zero row means the code is already registered, and a new company must not take it over.
  if (restore::register_row(code) != 0) throw Refused(utf8_lines("Létező partner kód, kérem adjon meg újat."_852));
  if (!restore::code_names_folder(code)) {
    std::string refusals;
    // Joins the messages with newlines; when there are none, the text about the length is used
    // instead.
    for (const std::string& r : masterdata::PKOD_HIBAK(code)) refusals += (refusals.empty() ? "" : "\n") + utf8_lines(r);
    throw Refused(refusals.empty() ? "the code is longer than 8 characters" : refusals);
  }
  if (name.empty()) throw Refused("the name is empty");
  return {restore::Into::fresh, code, name};
}

}  // namespace

int restore_command(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  // The switch counts only as the last argument and is removed before the size tests, so "CO ZIP
  // --query --times" is judged as three arguments.
  const bool times = !args.empty() && args.back() == "--times";
  if (times) args.pop_back();
  const bool plain = args.size() == 2;
  const bool query = args.size() == 3 && args[2] == "--query";
  const bool as = args.size() == 5 && args[2] == "--as";
  if (!plain && !query && !as) throw UsageError("restore CO ZIP [--as CODE NAME | --query] [--times]");
  // With --times each stage's wall time goes to standard error, for the benchmark.
  auto last = std::chrono::steady_clock::now();
  // Each figure covers the time since the previous mark, as last moves on at every call; install
  // gets the same function and continues the series.
  const auto mark = [&](std::string_view stage) {
    const auto now = std::chrono::steady_clock::now();
    if (times)
      std::cerr << stage << ' ' << std::chrono::duration<double>(now - last).count() << '\n';
    last = now;
  };
  const fs::path archive = fs::absolute(args[1]);
  return on_company(args[0], [&] {
    const fs::path program = framework::program_folder();
    const fs::path marker = program / "blokkol";
    // The marker file serves as a lock: creation fails while one exists. The refusal is thrown
    // before the cleanup object is built, so another holder's marker is not removed.
    if (!rt::core::fs::create_new(marker))
      throw Refused(utf8_lines("Másik gépről mentés/visszatöltés történik, kicsit várni kell."_852));
    // Runs on return and on every throw below. Staging goes first and the marker last, so the lock
    // is held until the temporary files have been dealt with. The error_code overloads keep a
    // failed removal from throwing during unwinding.
    struct Cleanup {
      fs::path marker, staging;
      ~Cleanup() {
        std::error_code ec;
        if (!staging.empty()) fs::remove_all(staging, ec);
        fs::remove(marker, ec);
      }
    } cleanup{marker, {}};
    restore::finish_restore_swaps(program);
    cleanup.staging = restore::make_staging(rt::core::fs::resolve(program / "TEMP"));
    std::string why;
    mark("prepared");
    const restore::Staged staged = restore::extract_verified(archive, cleanup.staging, &why);
    mark("staged");
    switch (staged) {
      case restore::Staged::failed:
        throw Refused(utf8_lines("Az adatbázis visszatöltése sikertelen volt - ismételni kell!"_852) + "\n" + why);
      case restore::Staged::not_ours:
        throw Refused(utf8_lines("Nem ehhez a rendszerhez tartozó adatbázis!"_852));
      case restore::Staged::no_room:
        throw Refused(utf8_lines(restore::no_room_message()) + "\n" + why);
      case restore::Staged::ok:
        break;
    }
    // The receiver can be settled only after extraction, because the backed-up company's code is
    // read from the staging folder.
    const Choice c = receiver(args[0], args, restore::backed_up(cleanup.staging));
    if (!restore::install(cleanup.staging, c.into, c.code, c.name, mark)) return 1;
    // The folder comes from the chosen code, not from args[0], since "--as" and "--query" restore
    // into a company other than CO.
    std::cout << rt::core::fs::resolve(shell::company_folder(c.code)).string() << '\n';
    return 0;
  });
}

}  // namespace posttool
