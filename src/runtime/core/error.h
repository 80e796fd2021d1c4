// Run-time errors: the error object of the error handler, carried by a C++
// exception from where it arises up to the program's protected block, and the
// hook through which the raising points that can go on ask the program's handler.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace rt::core {

//! Generic error codes, as the error handler tells them apart.
enum class ErrorCode : int {
  none = 0,
  argument = 1,     //!< wrong argument type or value
  bound = 2,        //!< array index out of range
  zero_div = 5,     //!< division by zero (recovered quietly: the result is 0)
  syntax = 6,       //!< expression syntax error
  no_var = 14,      //!< unknown name
  no_func = 12,     //!< unknown function
  open = 21,        //!< file could not be opened
  create = 20,
  close = 22,
  read = 23,
  write = 24,
  corruption = 32,  //!< a damaged file
  shared = 32 + 1,  //!< sharing violation: somebody else holds the file
  lock = 41,        //!< a lock could not be had
  append_lock = 40,
  unlocked = 39,    //!< a write to a record the program did not lock: a program error, never retried
  no_table = 35,    //!< no table in the work area
  no_alias = 15,
  no_field = 16,
  internal = 99,
};

enum class Severity : int { warning = 1, error = 2, catastrophic = 3 };

//! One level of the call stack where an error arose.
struct CallLevel {
  std::string procedure;
  int line = 0;
  std::string module;
};

//! The error object: every item the error handler shows and logs.
struct Error {
  ErrorCode code = ErrorCode::none;
  std::string subsystem = "BASE";  //!< "BASE", "DBF", "CDX", "TERM" ...
  int subcode = 0;
  Severity severity = Severity::error;
  std::string description;
  std::string operation;           //!< the operator or function that failed
  std::string filename;
  int os_code = 0;                 //!< errno, where the operating system said no
  std::vector<std::string> args;   //!< the arguments, in their display form
  bool can_retry = false;
  bool can_default = false;
  //! The call stack where the error arose, innermost level first; filled when the
  //! RuntimeError is made, from the stack capture the program installed (if any).
  std::vector<CallLevel> stack;
};

//! The program's call trace lives above the runtime; it installs this once at start-up.
using StackCapture = std::vector<CallLevel> (*)();
void set_stack_capture(StackCapture capture);

//! A run-time error: thrown where the error arises, logged by the protected block.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(Error e);
  const Error& error() const { return error_; }

 private:
  Error error_;
};

// ---- The error handler's hook ----------------------------------------------------------
//
// One mechanism carries every run-time error to the program's one handler:
//
// Rule 1: an error is thrown as a RuntimeError where it arises, carrying the error object;
//         code that expects a failure catches it as any C++ exception.
// Rule 2: a raising point that can act on an answer -- try its operation again, or go on
//         without it -- offers the error to recover() before throwing it, and says in
//         can_retry and can_default what it can do. These points are the waiting loops of
//         the data layer (open, record and file lock, append) and the division of the
//         expression language. A Retry therefore really repeats the failed operation.
// Rule 3: recover() asks the installed handler. The handler answers with a Recovery that
//         the error allows (retry only with can_retry; zero or use_default only with
//         can_default), or ends the program itself (the program's handler logs the error
//         and throws QuitRequest(1)). Any other answer, raise included, makes recover()
//         throw the error as a RuntimeError (rule 1).
// Rule 4: without an installed handler a division by zero gives 0 and every other error
//         is thrown on: the runtime's tests and tools see plain exceptions.
// Rule 5: an error that nobody catches reaches the program's protected block, which hands
//         it to the same handler with nothing left to retry or default.
// Rule 6: code that expects an operation to fail, and handles the failure itself, holds an
//         ErrorsCaught scope over the try of its try/catch. Inside it the handler still
//         recovers quietly (a wait between workstations stays a wait), but an error it would
//         end the program on is thrown on to that catch instead (Recovery::raise).

//! The handler's answer to a raising point.
enum class Recovery : std::uint8_t {
  raise,        //!< no recovery: the error is thrown on
  zero,         //!< a division: its result is 0
  retry,        //!< try the operation again
  use_default,  //!< go on without the operation (the waiting loops then look at the network-error flag)
};

using ErrorHandler = Recovery (*)(const Error&);

//! Installs the program's handler (nullptr: none); returns the one before.
ErrorHandler set_error_handler(ErrorHandler handler);

//! Offers an error to the handler (rule 3); returns only an answer the error allows,
//! otherwise throws RuntimeError(e). Never returns Recovery::raise.
Recovery recover(const Error& e);

//! Marks a span whose errors the surrounding code catches and handles (rule 6). Scopes nest.
class ErrorsCaught {
 public:
  ErrorsCaught();
  ~ErrorsCaught();
  ErrorsCaught(const ErrorsCaught&) = delete;
  ErrorsCaught& operator=(const ErrorsCaught&) = delete;
};

//! Whether an ErrorsCaught scope is in force on this thread.
bool errors_caught();

//! Builds the message "DBF/1010 Corruption: file.dbf (why)" of an error object.
std::string describe(const Error& e);

//! The one place that reports a damaged file: name, where in it, and why.
[[noreturn]] void throw_corruption(const std::string& subsystem, const std::string& filename,
                                   long long offset, const std::string& why);

//! An orderly end of the program (a refused start-up check): main turns it into its exit
//! code, 0 unless told otherwise. A refusal that no screen can show carries its message
//! (UTF-8), which main prints on standard error once the terminal has been given back.
class QuitRequest : public std::exception {
 public:
  explicit QuitRequest(int exit_code = 0, std::string message = {})
      : exit_code_(exit_code), message_(std::move(message)) {}
  int exit_code() const { return exit_code_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return "quit"; }

 private:
  int exit_code_;
  std::string message_;
};

}  // namespace rt::core
