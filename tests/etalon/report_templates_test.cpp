// The shipped report layouts against their captions, as the build writes them: every column of
// a layout has its caption cell, every caption number has a Hungarian text, and every report
// fits the viewer: 95 columns, what its box leaves inside the frame and the scroll bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"

namespace etalon {
namespace {

namespace fs = std::filesystem;

//! Every record of an etalon table, the named fields as trimmed text (numbers whole).
std::vector<std::map<std::string, std::string>> template_rows(const std::string& table,
                                                         const std::vector<std::string>& fields) {
  const fs::path dbf = fs::path(VORN_ETALON_OUT) / "etalon" / (table + ".dbf");
  rt::dbf::WorkArea area(1, "T", rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::shared, true}));
  std::vector<std::map<std::string, std::string>> out;
  for (area.go_top(); !area.eof(); area.skip()) {
    std::map<std::string, std::string> row;
    for (const std::string& f : fields) {
      const rt::core::Value v = area.get(f);
      row[f] = v.is_number() ? std::to_string(static_cast<long long>(v.as_number()))
                             : rt::core::cp852_to_utf8(rt::core::alltrim(v.as_text()));
    }
    out.push_back(row);
  }
  return out;
}

// The screen widths of a layout: 3-digit groups up to the first zero, blank or short one.
std::vector<int> widths(const std::string& meret) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 3 <= meret.size() && out.size() < 15; i += 3) {
    const std::string group = meret.substr(i, 3);
    if (group.find_first_not_of("0123456789") != std::string::npos || std::stoi(group) == 0) break;
    out.push_back(std::stoi(group));
  }
  return out;
}

//! Layouts wider than the viewer's 95 columns, which scroll with their frozen columns.
const std::set<std::string> kScrolling = {"FNAPLOX"};
//! Layouts whose columns the list makes at run time from the user's choice.
const std::set<std::string> kColumnsMadeAtRunTime = {"SZUROLST"};

TEST(ReportTemplates, EveryColumnHasItsCaptionAndEveryCaptionItsHungarianText) {
  const auto layouts = template_rows("tablafej", {"TABLA", "TIPUS", "HOSSZ", "TIZEDES", "MERET", "FEJSOR1A", "FEJSOR1B",
                                            "FEJSOR1C", "FEJSOR1D", "FEJSOR1E"});
  const auto headings = template_rows("tabfej", {"TABLA", "FEJCELLA", "MEZOKOD"});
  const auto captions = template_rows("forditas", {"KOD", "AZONOSITO", "NEV"});
  ASSERT_FALSE(layouts.empty());

  std::map<std::string, std::string> caption_text;
  std::set<std::string> ids;
  for (const auto& c : captions) {
    EXPECT_TRUE(caption_text.emplace(c.at("KOD"), c.at("NEV")).second) << "caption number twice: " << c.at("KOD");
    EXPECT_TRUE(ids.insert(rt::core::upper(c.at("AZONOSITO"))).second) << "text id twice: " << c.at("AZONOSITO");
  }
  std::map<std::string, std::set<std::string>> cells;
  for (const auto& h : headings) {
    EXPECT_TRUE(cells[h.at("TABLA")].insert(h.at("FEJCELLA")).second) << h.at("TABLA") << " " << h.at("FEJCELLA");
    const auto text = caption_text.find(h.at("MEZOKOD"));
    EXPECT_TRUE(text != caption_text.end() && !text->second.empty())
        << h.at("TABLA") << " " << h.at("FEJCELLA") << ": caption " << h.at("MEZOKOD") << " has no text";
  }

  for (const auto& l : layouts) {
    const std::string& code = l.at("TABLA");
    SCOPED_TRACE(code);
    const std::vector<int> w = widths(l.at("MERET"));
    EXPECT_TRUE(cells[code].count("XX")) << "no title";
    EXPECT_TRUE(cells[code].count("NY")) << "no print title";
    // A list that makes its columns at run time ships its titles alone.
    if (kColumnsMadeAtRunTime.count(code)) {
      EXPECT_TRUE(w.empty());
      continue;
    }
    ASSERT_FALSE(w.empty());
    EXPECT_GE(l.at("TIPUS").size(), w.size());
    EXPECT_GE(l.at("HOSSZ").size(), 3 * w.size());
    EXPECT_GE(l.at("TIZEDES").size(), w.size());
    int total = static_cast<int>(w.size()) - 1;  // the separators
    for (int x : w) total += x;
    if (!kScrolling.count(code)) {
      EXPECT_LE(total, 95);
    }
    for (std::size_t i = 0; i < w.size(); ++i)
      EXPECT_TRUE(cells[code].count(std::string("2") + static_cast<char>('A' + i))) << "column " << i + 1;
    // Span groups cover the columns from the first one on, in order, without a gap.
    std::string covered;
    for (const char* f : {"FEJSOR1A", "FEJSOR1B", "FEJSOR1C", "FEJSOR1D", "FEJSOR1E"}) covered += l.at(f);
    if (!covered.empty()) {
      EXPECT_EQ(covered, std::string("ABCDEFGHIJKLMNO").substr(0, covered.size()));
    }
  }
}

}  // namespace
}  // namespace etalon
