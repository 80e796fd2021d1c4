// posttool: the consistency check of a company's posted books (`posttool verify`) and the text
// form its findings and the other commands' output share.
//
//   Rule 1: the check reads every table in natural order without its index and changes nothing,
//           so it can look at a folder that a killed process left behind.
//   Rule 2: one finding is one line: its kind, then its subjects, comma-separated; the kinds
//           are the constants below, so tests can tell one finding from another.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! A text field of the CSV-ish output: 852 trimmed and converted to UTF-8, quoted when needed.
std::string csv(const std::string& cp852);
//! An amount with 2 decimals, without blanks.
std::string amount(double v);

//! The findings of the check on the company folder in force (PATH1), in the order found.
std::vector<std::string> verify_findings();

//! The kind of a finding: the text before its first comma.
std::string finding_kind(const std::string& finding);

}  // namespace posttool
