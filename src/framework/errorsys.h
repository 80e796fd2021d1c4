// The program's error handler: quiet recoveries between workstations, the error log
// "hiba.log" beside the program file, the developer's report, and main's protected block.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "runtime/core/error.h"
#include "runtime/core/files.h"

namespace framework {

// ---- Call trace -------------------------------------------------------------------------
//
// C++ keeps no procedure/line stack of the program's own functions, so the entry functions
// keep one: a TraceFrame as the first statement names the procedure, and the place it was
// made gives line and module:
//
//     void KONYVEL() {
//       TraceFrame frame("KONYVEL");
//       ...
//
// The frames live in a fixed per-thread array (no allocation, readable from a signal
// handler). Every RuntimeError copies the frames in force when it is made (see
// rt::core::set_stack_capture, installed by ERRORSYS), so the log's trace is where the
// error arose even though the stack has unwound when the log is written. For other
// exceptions the frames are taken by the first frame that the exception unwinds.
// `procedure` must outlive the frame (a string literal).

class TraceFrame {
 public:
  explicit TraceFrame(const char* procedure, std::source_location where = std::source_location::current());
  ~TraceFrame();
  TraceFrame(const TraceFrame&) = delete;
  TraceFrame& operator=(const TraceFrame&) = delete;

 private:
  int uncaught_ = 0;
};

//! The frames in force, innermost first (procedure, line, module file name).
std::vector<rt::core::CallLevel> call_trace();

// ---- The network-error flag ---------------------------------------------------------------
//
// Set by DEFERROR when an open failed on a sharing violation or an append failed on its
// lock. The waiting loops of the data layer (procedfok) clear it before each try, offer a
// failed try's error to the handler (rt::core::recover, rule 2 of runtime/core/error.h),
// and wait and try again while it is set.

bool NETERR();
void NETERR(bool on);

// ---- The handler ----------------------------------------------------------------------------
//
// How an error reaches DEFERROR (the rules of runtime/core/error.h, as this program keeps them):
//
// 1. ERRORSYS makes DEFERROR the runtime's error handler; run_protected keeps it installed for
//    the run.
// 2. A raising point that can go on (the waiting loops, the division) offers its error at once,
//    while everything is as it was when the error arose: DEFERROR answers with a quiet recovery,
//    with the developer's Retry or Default, or logs the error (screen and work areas as they
//    are) and ends the program by throwing QuitRequest(1).
// 3. Inside an rt::core::ErrorsCaught scope (code that handles the failure itself), an error
//    that is not recovered quietly is answered with Recovery::raise: thrown on to that code.
// 4. Every other error unwinds to whoever catches it. What nobody catches reaches the protected
//    block of the run (the shell's, or run_protected), which calls end_with_error: DEFERROR with
//    nothing left to retry or default, so it is logged and the program ends with exit code 1.
// 5. After the terminal has been given back, run_protected prints one line on standard error
//    naming the error and the log it went to: the user of a terminal is left a word where the
//    console window of the program would simply have closed.

//! What the failed operation should do when DEFERROR returns.
using Recovery = rt::core::Recovery;

//! Installs the handler for the program file `program_file` (default: the running
//! executable): its folder and name, the developer switch from "<name>.ini" beside it
//! ([global] develop), the log "hiba.log" in its folder, the stack capture of RuntimeError,
//! and the fatal-signal handlers: SIGSEGV, SIGBUS, SIGFPE and SIGABRT (also an exception
//! that escapes everything) write a short entry (title, date, time, program, workstation,
//! system, the signal, the trace frames in force) on an alternate stack with only
//! async-signal-safe calls, give the terminal its modes of this call back, and end with exit
//! code 1. Everything the handler needs is prepared here. Calling it again re-reads everything.
void ERRORSYS(const std::optional<rt::core::fs::Path>& program_file = std::nullopt);

//! The developer switch, the program's folder and the log file in force.
bool developer_mode();
const rt::core::fs::Path& program_dir();
rt::core::fs::Path error_log_path();

//! Handles a run-time error: returns the recovery for a division by zero that allows a
//! default, a retryable lock error, and a sharing violation on open and a failed append lock
//! that allow a default (the last two set NETERR). Any other error is thrown on inside an
//! ErrorsCaught scope (Recovery::raise), and otherwise logged (with the
//! developer switch, shown first with "Quit", "Retry" and "Default", where "Retry" and
//! "Default" return) and ends the program: it throws rt::core::QuitRequest(1), which
//! run_protected turns into exit code 1.
Recovery DEFERROR(const rt::core::Error& error);

//! An error that reached the top of a protected block: DEFERROR with nothing left to retry
//! or default. Logs it and throws QuitRequest(1).
[[noreturn]] void end_with_error(rt::core::Error error);

//! Writes one entry at the top of the log (the earlier log kept whole below it); `short_entry`
//! leaves out the settings, work areas and screen dump. Never throws: when neither the log
//! nor "error.log" in the current folder can be written, no entry is written.
void LOGERROR(const rt::core::Error& error, bool short_entry = false);

//! "Error DBF/21  Open error: file.dbf": the handler's one-line message.
std::string ERRORMESSAGE(const rt::core::Error& error);

//! A value that must never reach the log (a password as typed, a key): every occurrence in
//! an entry is replaced by asterisks. The cipher key of the program folder and the owner name
//! of its PARAM.INI are masked without being registered.
void hide_in_log(std::string secret);

//! The run time's trace setting (Alt-T in the console dialog switches it on); the log lists it.
void set_trace(bool on);
bool trace();

//! The protected block of main: installs the handler (ERRORSYS) when it is not yet installed,
//! keeps it the runtime's error handler while `body` runs, and gives the exit code: `body`'s
//! result; a QuitRequest's code (0 for the orderly ends); 1 after a RuntimeError or any other
//! exception, which is logged first (end_with_error). Every work area still open is closed
//! before it returns (not through the owner registry). Then, on standard error: the message
//! of a QuitRequest that carries one, or after a logged error "<program>: <message> - see <log>".
int run_protected(const std::function<int()>& body);

}  // namespace framework
