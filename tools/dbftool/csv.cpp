#include "csv.h"

#include <stdexcept>

namespace dbftool {

bool read_csv_row(std::istream& in, std::vector<std::string>& row) {
  row.clear();
  int c = in.get();
  while (c == '\n' || (c == '\r' && in.peek() == '\n')) {  // an empty line is no row
    if (c == '\r') in.get();
    c = in.get();
  }
  if (c == EOF) return false;
  std::string field;
  bool quoted = false;
  for (;; c = in.get()) {
    if (quoted) {
      if (c == EOF) throw std::runtime_error("quoted field not closed at the end of the input");
      if (c == '"') {
        if (in.peek() == '"') {
          in.get();
          field.push_back('"');
        } else {
          quoted = false;
        }
      } else {
        field.push_back(static_cast<char>(c));
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\r' && in.peek() == '\n') {
      continue;
    } else if (c == '\n' || c == EOF) {
      row.push_back(std::move(field));
      return true;
    } else {
      field.push_back(static_cast<char>(c));
    }
  }
}

void write_csv_row(std::ostream& out, const std::vector<std::string>& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out << ',';
    const std::string& f = row[i];
    // A lone empty field is quoted: unquoted it would be an empty line, which is no row.
    const bool lone_empty = row.size() == 1 && f.empty();
    if (!lone_empty && f.find_first_of(",\"\r\n") == std::string::npos) {
      out << f;
      continue;
    }
    out << '"';
    for (char c : f) {
      if (c == '"') out << '"';
      out << c;
    }
    out << '"';
  }
  out << "\r\n";
}

}  // namespace dbftool
