// Run-time errors: the error object of the error handler, carried by a C++
// exception from where it arises up to the program's protected block.
#pragma once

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

//! Builds the message "DBF/1010 Corruption: file.dbf (why)" of an error object.
std::string describe(const Error& e);

//! The one place that reports a damaged file: name, where in it, and why.
[[noreturn]] void throw_corruption(const std::string& subsystem, const std::string& filename,
                                   long long offset, const std::string& why);

//! An orderly end of the program (a refused start-up check): main turns it into exit code 0.
class QuitRequest : public std::exception {
 public:
  explicit QuitRequest(int exit_code = 0) : exit_code_(exit_code) {}
  int exit_code() const { return exit_code_; }
  const char* what() const noexcept override { return "quit"; }

 private:
  int exit_code_;
};

}  // namespace rt::core
