// Page set-up of a print job: the paper numbers of the Windows paper list, the form names
// matched to media names, and the IPP job options a CUPS queue takes for them.
//
//   Rule 1: sizes are whole device pixels at kPixelsPerInch, from millimetres rounded to the
//           nearest pixel, so A4 portrait is 4961 x 7016 on every printer.
//   Rule 2: a paper number or form name that the table does not know gives A4; a custom size
//           (length and width both above 0) wins over both.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::print {

//! The one device resolution of every printer, so that a line of text at 6 lines per inch is
//! 100 pixels high and the millimetre arithmetic of the callers holds.
inline constexpr int kPixelsPerInch = 600;

//! Millimetres to whole device pixels, rounded to the nearest.
int mm_to_pixels(double mm);

//! One paper of the list: its Windows number, the names a form may have, its size.
struct Paper {
  int number;              //!< the Windows paper number (9 = A4)
  const char* form_name;   //!< the form name ("A4", "Letter")
  const char* media;       //!< the IPP/PWG media name ("iso_a4_210x297mm")
  double width_mm;         //!< portrait width
  double length_mm;        //!< portrait length
};

//! Whether two names of a form, a medium or a printer are the same, case-blind.
bool same_name(std::string_view a, std::string_view b);

//! The paper list; A4 when the number is unknown (rule 2).
const Paper& paper_by_number(int number);
//! The paper whose form or media name is `name` (case-blind); nullptr when none.
const Paper* paper_by_name(std::string_view name);

//! Everything a page set-up says; zeros mean "the printer's own".
struct PageSetup {
  int paper = 0;             //!< Windows paper number; 0: the form name or the default (A4)
  std::string form_name;     //!< a form chosen by name, matched to the media names
  int paper_length = 0;      //!< custom length in tenths of a millimetre
  int paper_width = 0;       //!< custom width in tenths of a millimetre
  bool landscape = false;
  int copies = 1;
  int bin = 0;               //!< Windows paper source (1 upper, 2 lower, 4 manual, 7 auto ...)
  int duplex = 0;            //!< 1 simplex, 2 long edge, 3 short edge
  int quality = 0;           //!< -1 draft .. -4 high, or dots per inch

  bool custom_size() const { return paper_length > 0 && paper_width > 0; }
  bool operator==(const PageSetup&) const = default;
};

//! The page size in device pixels as printed (landscape swaps the sides).
std::pair<int, int> page_size_pixels(const PageSetup& setup);
//! The IPP media name of the set-up ("custom_..." for a custom size).
std::string media_name(const PageSetup& setup);

//! The IPP options of a job ("copies", "media", "sides", "print-quality", "media-source"),
//! each only when the set-up gives it.
std::vector<std::pair<std::string, std::string>> job_options(const PageSetup& setup);

}  // namespace rt::print
