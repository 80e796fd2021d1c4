// posttool: what every command family shares: how a command refuses, and its options.
//
//   Rule 1: a UsageError ends the run with the usage text and exit 2; a Refused with its text
//           and exit 1 (main.cpp's rule 2).
//   Rule 2: the options after the fixed arguments come in pairs "--name value"; --t and --k
//           may repeat and keep their order, every other name is kept once (the last wins).
//   Rule 3: a command that lists the options it takes (take_only) refuses any other name as a
//           usage error, so that a misspelt or unsupported option never runs unnoticed.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace posttool {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

//! The options after the fixed arguments (rule 2).
struct Options {
  std::map<std::string, std::string> single;
  std::vector<std::string> debit, credit;
  std::vector<std::string> tema;  //!< every --tema in order (the last also in `single`)
  std::vector<std::string> value;  //!< every --value in order (the last also in `single`)

  //! The value of option `name`, `fallback` when it was not given.
  std::string get(const std::string& name, const std::string& fallback = {}) const {
    const auto it = single.find(name);
    return it == single.end() ? fallback : it->second;
  }
};

//! The options of `args` from position `from` on (rule 2).
Options parse(const std::vector<std::string>& args, std::size_t from);

//! Rule 3: a UsageError "COMMAND takes no --NAME" for an option of `o` (--t and --k too) that
//! `names` does not hold.
void take_only(const Options& o, std::initializer_list<std::string_view> names, std::string_view command);

//! The codes of a comma-separated option value, each in 852, empty ones left out.
std::vector<std::string> code_list(const std::string& given);

//! A message of the program (852) in UTF-8 on standard error, ";" and CR LF as line breaks.
void to_stderr(const std::string& message);

//! Runs `body` on one headless workstation on company folder `folder`: every note the program
//! shows goes to standard error and is acknowledged, as a user reading it.
int on_company(const std::string& folder, const std::function<int()>& body);

}  // namespace posttool
