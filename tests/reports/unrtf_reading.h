// What unrtf reads out of RTF documents: its HTML output decoded to UTF-8 by python3's
// html.unescape and cut at every tag into pieces, so that a cell or a paragraph piece is
// compared whole, letter for letter. unrtf's --text output maps some Hungarian letters wrongly;
// its HTML names them exactly. Debian's python3 (scripts/install-deps.sh) is called by path,
// once for all the files: a version manager's shim on PATH costs seconds a start.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../runtime/print/print_tools.h"

namespace reports::testing {

//! For each file, the non-empty pieces between tags, trimmed, in document order (UTF-8).
inline std::vector<std::vector<std::string>> unrtf_pieces(const std::vector<std::filesystem::path>& files) {
  std::string htmls;
  for (const std::filesystem::path& rtf : files) {
    const std::string html = rtf.string() + ".html";
    vorn_test::run_output("unrtf --html '" + rtf.string() + "' > '" + html + "' 2>/dev/null");
    htmls += " '" + html + "'";
  }
  // A form feed line between files: a piece is trimmed, so it is never one.
  const std::string out = vorn_test::run_output(
      "/usr/bin/python3 -c 'import html, re, sys\n"
      "for name in sys.argv[1:]:\n"
      "    s = open(name, encoding=\"utf-8\").read()\n"
      "    s = s[s.find(\"<body>\"):]\n"
      "    for piece in re.sub(r\"<[^>]*>\", \"\\n\", s).split(\"\\n\"):\n"
      "        piece = html.unescape(piece).strip()\n"
      "        if piece: print(piece)\n"
      "    print(\"\\f\")\n'" + htmls);
  std::vector<std::vector<std::string>> pieces(1);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line == "\f")
      pieces.emplace_back();
    else
      pieces.back().push_back(line);
  }
  pieces.pop_back();
  return pieces;
}

}  // namespace reports::testing
