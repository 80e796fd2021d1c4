// The commands of dbftool: each takes the arguments after its name and returns the exit code;
// errors are thrown (rt::core::RuntimeError or std::runtime_error) and reported by main.
#pragma once

#include <span>
#include <string>

namespace rt::dbf {
class WorkArea;
}

namespace dbftool {

using Args = std::span<const std::string>;

struct Command {
  const char* name;
  const char* usage;   //!< the arguments, as the help line shows them
  int (*run)(Args args);
};

// Table commands (table_commands.cpp).
int create(Args args);
int load(Args args);
int dump(Args args);
int structure(Args args);
int pack(Args args);
int zap(Args args);

// The CSV form of records, shared by the commands that print them (table_commands.cpp):
// the field names, and the current record's fields as text (UTF-8).
void write_header_row(rt::dbf::WorkArea& area);
void write_record_row(rt::dbf::WorkArea& area);

// Index commands (index_commands.cpp).
int index(Args args);
int seek(Args args);
int check(Args args);
int reindex(Args args);

}  // namespace dbftool
