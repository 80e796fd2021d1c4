// The accounting-data export for the tax authority (NAVLISTA): the postings of a period with
// their VAT declaration and their debit and credit lines, as a key=value text file (".txt")
// and a semicolon-separated file (".csv") in the folder "nav" of the program folder.
//
//   Rule 1: both files are made whole or not at all (rt::core::fs::ReplacingFile): written
//           under hidden temporaries, synced, and renamed onto the ".txt" and then the ".csv"
//           name only when both are whole. Esc, or a failed write, sync or rename, leaves the
//           earlier pair as it was (a failed second rename: the new ".txt" beside the earlier
//           ".csv", each whole). A temporary a killed export left goes with the next export.
//   Rule 2: every line is converted from 852 to Windows-1250 and ends with CR LF. Dates are
//           written as stored; an empty one is an empty value.
//   Rule 3: amounts are "@R 99999999999.99": trimmed with a point in the text file,
//           right-aligned in 14 with a decimal comma in the CSV; a wider amount is written
//           whole, never as asterisks.
//   Rule 4: a CSV field holding ";", a double quote, CR or LF is quoted with its inner quotes
//           doubled; CR and LF in a text-file value become blanks.
//   Rule 5: paths are built from the program folder; the current folder is never changed.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace rt::core::fs {
class ReplacingFile;
}

namespace currency {

//! The CSV column line (852).
std::string nav_column_line();

//! One export: its files' temporaries are made by the constructor, before the period is
//! asked, and replace the earlier pair only through write().
class NavExport {
 public:
  NavExport();
  ~NavExport();
  NavExport(const NavExport&) = delete;
  NavExport& operator=(const NavExport&) = delete;

  //! The message that stops the export before the period ("" when both temporaries stand).
  const std::string& failure() const { return failure_; }
  //! Writes the postings of `from` to `to` (yyyymmdd, by posting date) and puts both files in
  //! place: "" when done, else the message of the file that failed (rule 1).
  std::string write(std::string_view from, std::string_view to);
  //! The message that closes a finished export (852).
  std::string done_message() const;

  const std::string& base() const { return base_; }
  std::filesystem::path txt_path() const;
  std::filesystem::path csv_path() const;

 private:
  std::string base_;
  std::filesystem::path folder_;
  std::unique_ptr<rt::core::fs::ReplacingFile> txt_, csv_;
  std::string failure_;
};

//! The export from the company menu.
void NAVLISTA();

}  // namespace currency
