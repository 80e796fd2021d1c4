// CSV as RFC 4180 has it: comma-separated fields, double quotes around fields that
// hold commas, quotes or line breaks, a doubled quote inside them; CRLF or LF between rows.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace dbftool {

//! Reads the next row, passing over empty lines (a row of one empty field is written `""`);
//! false at the end of the input. A quote left open throws std::runtime_error.
bool read_csv_row(std::istream& in, std::vector<std::string>& row);
//! Writes a row ended by CRLF, quoting only the fields that need it and a row's lone empty field.
void write_csv_row(std::ostream& out, const std::vector<std::string>& row);

}  // namespace dbftool
