// Page set-up of a print job: paper list, media names and IPP job options.
#include "runtime/print/paper.h"

#include <array>
#include <cmath>

#include "runtime/core/codepage.h"

namespace rt::print {
namespace {

// The papers a Hungarian office meets; the numbers are those of the Windows list.
constexpr std::array<Paper, 13> kPapers{{
    {9, "A4", "iso_a4_210x297mm", 210, 297},
    {1, "Letter", "na_letter_8.5x11in", 215.9, 279.4},
    {3, "Tabloid", "na_ledger_11x17in", 279.4, 431.8},
    {5, "Legal", "na_legal_8.5x14in", 215.9, 355.6},
    {7, "Executive", "na_executive_7.25x10.5in", 184.15, 266.7},
    {8, "A3", "iso_a3_297x420mm", 297, 420},
    {10, "A4 Small", "iso_a4_210x297mm", 210, 297},
    {11, "A5", "iso_a5_148x210mm", 148, 210},
    {12, "B4 (JIS)", "jis_b4_257x364mm", 257, 364},
    {13, "B5 (JIS)", "jis_b5_182x257mm", 182, 257},
    {20, "Envelope #10", "na_number-10_4.125x9.5in", 104.775, 241.3},
    {27, "Envelope DL", "iso_dl_110x220mm", 110, 220},
    {28, "Envelope C5", "iso_c5_162x229mm", 162, 229},
}};

}  // namespace

bool same_name(std::string_view a, std::string_view b) { return core::upper(a) == core::upper(b); }

int mm_to_pixels(double mm) { return static_cast<int>(std::lround(mm * kPixelsPerInch / 25.4)); }

const Paper& paper_by_number(int number) {
  for (const Paper& p : kPapers)
    if (p.number == number) return p;
  return kPapers.front();
}

const Paper* paper_by_name(std::string_view name) {
  for (const Paper& p : kPapers)
    if (same_name(name, p.form_name) || same_name(name, p.media)) return &p;
  return nullptr;
}

namespace {

const Paper& paper_of(const PageSetup& setup) {
  if (setup.paper > 0) return paper_by_number(setup.paper);
  if (const Paper* p = paper_by_name(setup.form_name)) return *p;
  return kPapers.front();
}

}  // namespace

std::pair<int, int> page_size_pixels(const PageSetup& setup) {
  int width = 0;
  int length = 0;
  if (setup.custom_size()) {
    width = mm_to_pixels(setup.paper_width / 10.0);
    length = mm_to_pixels(setup.paper_length / 10.0);
  } else {
    const Paper& p = paper_of(setup);
    width = mm_to_pixels(p.width_mm);
    length = mm_to_pixels(p.length_mm);
  }
  if (setup.landscape) return {length, width};
  return {width, length};
}

std::string media_name(const PageSetup& setup) {
  if (!setup.custom_size()) return paper_of(setup).media;
  // PWG self-describing name: custom_<name>_<width>x<length>mm, whole millimetres are enough
  const std::string mm = std::to_string(setup.paper_width / 10) + "x" + std::to_string(setup.paper_length / 10) + "mm";
  return "custom_" + mm + "_" + mm;
}

std::vector<std::pair<std::string, std::string>> job_options(const PageSetup& setup) {
  std::vector<std::pair<std::string, std::string>> options;
  if (setup.copies > 0) options.emplace_back("copies", std::to_string(setup.copies));
  if (setup.paper > 0 || !setup.form_name.empty() || setup.custom_size())
    options.emplace_back("media", media_name(setup));
  switch (setup.duplex) {
    case 1: options.emplace_back("sides", "one-sided"); break;
    case 2: options.emplace_back("sides", "two-sided-long-edge"); break;
    case 3: options.emplace_back("sides", "two-sided-short-edge"); break;
    default: break;
  }
  if (setup.quality != 0) {
    // Windows gives a grade (-1 draft to -4 high) or dots per inch; IPP has three grades.
    int grade = 4;
    if (setup.quality == -1 || setup.quality == -2) grade = 3;
    if (setup.quality == -4 || setup.quality >= 600) grade = 5;
    options.emplace_back("print-quality", std::to_string(grade));
  }
  if (setup.bin != 0) {
    static constexpr std::array<const char*, 16> kSources{
        "",       "top",    "bottom", "middle", "manual", "envelope", "manual", "auto",
        "tractor", "", "large-capacity", "large-capacity", "", "", "main", "alternate"};
    const char* named = setup.bin > 0 && setup.bin < static_cast<int>(kSources.size()) ? kSources[setup.bin] : "";
    if (*named != '\0')
      options.emplace_back("media-source", named);
    else if (setup.bin >= 256)  // driver-defined bins are numbered trays
      options.emplace_back("media-source", "tray-" + std::to_string(setup.bin - 255));
  }
  return options;
}

}  // namespace rt::print
