// The table commands of dbftool: create, load, dump (in natural or tag order), struct, pack, zap.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <stdexcept>

#include "commands.h"
#include "csv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace dbftool {

using rt::core::Value;
using rt::dbf::Field;
using rt::dbf::OpenMode;
using rt::dbf::Table;
using rt::dbf::WorkArea;

namespace {

void need(Args args, std::size_t count, const char* usage) {
  if (args.size() != count) throw std::runtime_error(std::string("usage: dbftool ") + usage);
}

// The table opens with its .cdx, as the program opens it, so every write keeps the tags right;
// the order is natural unless a command sets one.
WorkArea& open_area(rt::dbf::Workspace& ws, const std::string& path, rt::dbf::OpenOptions options) {
  return ws.open(path, "T", options, {.open_index = true, .auto_order = false});
}

bool number_text(std::string_view s) {
  std::size_t i = 0, digits = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  bool point = false;
  for (; i < s.size() && s[i] != ' '; ++i) {
    if (s[i] == '.' && !point) point = true;
    else if (s[i] >= '0' && s[i] <= '9') ++digits;
    else return false;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  return digits > 0 && i == s.size();
}

// A CSV cell (UTF-8) as the value of a field, or an error naming the row and the field.
Value cell_value(const Field& f, const std::string& cell, std::size_t line) {
  auto bad = [&](const char* what) -> std::runtime_error {
    return std::runtime_error("row " + std::to_string(line) + ", field " + f.name + ": " + what + " \"" +
                              cell + "\"");
  };
  const std::string trimmed = rt::core::alltrim(cell);
  switch (f.type) {
    case 'C': case 'M':
      return Value(rt::core::utf8_to_cp852(cell));
    case 'N': case 'F': case 'I':
      if (trimmed.empty()) return Value::number(0, f.decimals);
      if (!number_text(trimmed)) throw bad("not a number");
      return Value::number(rt::core::val(trimmed).value, f.decimals);
    case 'L':
      if (trimmed.empty() || trimmed == "F" || trimmed == "f" || trimmed == "N" || trimmed == "n") return Value(false);
      if (trimmed == "T" || trimmed == "t" || trimmed == "Y" || trimmed == "y") return Value(true);
      throw bad("not a logical (T/F)");
    case 'D': {
      if (trimmed.empty()) return Value::date(0);
      const auto day = rt::core::stod(trimmed);
      if (day == 0 || trimmed.size() != 8) throw bad("not a date (yyyymmdd)");
      return Value::date(day);
    }
    default:
      throw bad("field type cannot be loaded");
  }
}

// A field of the current record as CSV text (UTF-8).
std::string cell_text(WorkArea& area, int pos) {
  const Field& f = area.structure().field(static_cast<std::size_t>(pos));
  switch (f.type) {
    case 'C': return rt::core::cp852_to_utf8(rt::core::rtrim(area.raw(pos)));
    case 'M': return rt::core::cp852_to_utf8(area.get(pos).as_text());
    case 'N': case 'F': case 'D': case 'L': return rt::core::alltrim(area.raw(pos));
    case 'I': case 'B': case 'Y': {
      const Value v = area.get(pos);
      return rt::core::alltrim(rt::core::str(v.as_number(), 20, v.decimals()));
    }
    case 'T': return rt::core::alltrim(rt::core::dtos(area.get(pos).as_date()));
    default: return rt::core::cp852_to_utf8(std::string(area.raw(pos)));
  }
}

}  // namespace

int create(Args args) {
  if (args.size() < 2) throw std::runtime_error("usage: dbftool create T.dbf NAME:TYPE:WIDTH:DEC ...");
  std::vector<Field> fields;
  for (std::size_t i = 1; i < args.size(); ++i) fields.push_back(rt::dbf::parse_field_spec(args[i]));
  Table::create(args[0], rt::dbf::Structure(std::move(fields)));
  return 0;
}

int load(Args args) {
  need(args, 2, "load T.dbf rows.csv");
  std::ifstream in(args[1], std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + args[1]);
  rt::dbf::Workspace ws;
  WorkArea* area = &open_area(ws, args[0], {OpenMode::shared, false});
  std::vector<std::string> header, row;
  if (!read_csv_row(in, header)) return 0;
  if (!header.empty() && header[0].rfind("\xEF\xBB\xBF", 0) == 0) header[0].erase(0, 3);  // a BOM
  std::vector<int> positions;
  for (const std::string& name : header) {
    const int pos = area->field_pos(rt::core::alltrim(name));
    if (pos < 0) throw std::runtime_error("no field " + name + " in " + args[0]);
    positions.push_back(pos);
  }
  // One file lock for the whole load: the appends then go out in batches of whole records
  // with their count, instead of a header lock, a record lock and a count write per row.
  // Other loads and writers wait for it as they wait for any file lock.
  while (!area->lock_file()) ::usleep(10'000);
  std::size_t line = 1;
  try {
    while (read_csv_row(in, row)) {
      ++line;
      if (row.size() != header.size())
        throw std::runtime_error("row " + std::to_string(line) + " has " + std::to_string(row.size()) +
                                 " fields, the header " + std::to_string(header.size()));
      // Convert the whole row first, so a bad cell leaves no half-filled record, and append it
      // whole: one write of the record, never a blank one filled in afterwards.
      std::vector<std::pair<int, Value>> values;
      for (std::size_t i = 0; i < row.size(); ++i)
        values.emplace_back(positions[i],
                            cell_value(area->structure().field(static_cast<std::size_t>(positions[i])), row[i], line));
      area->append_record(values);
    }
  } catch (...) {
    area->unlock();  // the rows before the bad one are written and counted
    throw;
  }
  area->unlock();
  return 0;
}

void write_header_row(WorkArea& area) {
  std::vector<std::string> row;
  for (const Field& f : area.structure().fields()) row.push_back(f.name);
  write_csv_row(std::cout, row);
}

void write_record_row(WorkArea& area) {
  std::vector<std::string> row;
  for (std::size_t i = 0; i < area.structure().size(); ++i) row.push_back(cell_text(area, static_cast<int>(i)));
  write_csv_row(std::cout, row);
}

int dump(Args args) {
  if (args.size() != 3 || args[1] != "--tag") need(args, 1, "dump T.dbf [--tag NAME]");
  rt::dbf::Workspace ws;
  WorkArea* area = &open_area(ws, args[0], {OpenMode::shared, true});
  if (args.size() == 3 && !area->index()->set_order(std::string_view(args[2])))
    throw std::runtime_error("no tag " + args[2] + " in the index of " + args[0]);
  write_header_row(*area);
  for (area->go_top(); !area->eof(); area->skip()) write_record_row(*area);
  return 0;
}

int structure(Args args) {
  need(args, 1, "struct T.dbf");
  auto table = Table::open(args[0], {OpenMode::shared, true});
  for (const Field& f : table->structure().fields()) std::cout << rt::dbf::field_spec(f) << '\n';
  return 0;
}

int pack(Args args) {
  need(args, 1, "pack T.dbf");
  auto table = Table::open(args[0], {OpenMode::exclusive, false});
  rt::dbf::TableIndex index(*table);  // renumbered records: every tag is built again
  table->pack();
  return 0;
}

int zap(Args args) {
  need(args, 1, "zap T.dbf");
  auto table = Table::open(args[0], {OpenMode::exclusive, false});
  rt::dbf::TableIndex index(*table);
  table->zap();
  return 0;
}

}  // namespace dbftool
