// Memo texts as the editor and the lists see them: hard lines, word wrap at a
// width, and the soft line breaks (byte 141 + LF) that a wrapped save leaves in them.
#include "runtime/widgets/memo_text.h"

namespace rt::widgets {

std::string remove_soft_breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kSoftBreak.size()) == kSoftBreak) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> hard_lines(std::string_view text) {
  const std::string plain = remove_soft_breaks(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < plain.size()) {
    const auto lf = plain.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(plain.substr(start));
      break;
    }
    std::size_t end = lf;
    if (end > start && plain[end - 1] == '\r') --end;
    lines.push_back(plain.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::vector<WrappedLine> wrap_line(std::string_view line, int width, int hard_index) {
  std::vector<WrappedLine> out;
  if (width < 1) width = 1;
  const int size = static_cast<int>(line.size());
  int begin = 0;
  while (size - begin > width) {
    // A blank right after the last column still lets the word before it fit.
    int cut = -1;
    for (int i = begin + width; i > begin; --i) {
      if (line[i] == ' ') {
        cut = i + 1;
        break;
      }
    }
    if (cut < 0) cut = begin + width;
    // The blank run that ends the slice stays on it, so the next line starts with a word.
    while (cut < size && line[cut] == ' ') ++cut;
    if (cut >= size) break;
    out.push_back({hard_index, begin, cut});
    begin = cut;
  }
  out.push_back({hard_index, begin, size});
  return out;
}

std::vector<WrappedLine> wrap_lines(const std::vector<std::string>& lines, int width) {
  std::vector<WrappedLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto part = wrap_line(lines[i], width, static_cast<int>(i));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

std::vector<std::string> wrapped_text(std::string_view text, int width) {
  const auto lines = hard_lines(text);
  std::vector<std::string> out;
  for (const auto& w : wrap_lines(lines, width)) out.push_back(lines[w.hard].substr(w.begin, w.end - w.begin));
  return out;
}

int memo_line_count(std::string_view text, int width) {
  return static_cast<int>(wrap_lines(hard_lines(text), width).size());
}

std::string join_lines(const std::vector<std::string>& lines, int width, bool soft_breaks) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += kHardBreak;
    if (!soft_breaks) {
      out += lines[i];
      continue;
    }
    const auto parts = wrap_line(lines[i], width);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k > 0) out += kSoftBreak;
      out.append(lines[i], parts[k].begin, parts[k].end - parts[k].begin);
    }
  }
  return out;
}

}  // namespace rt::widgets
