// dbftool: creates, loads, dumps and maintains DBF tables from the command line, for tests,
// scripts and the shipped data. Text on the command line and in CSV is UTF-8; tables hold 852.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "runtime/core/error.h"

namespace {

// One line per command; a new command is a function in its module and a line here.
const dbftool::Command kCommands[] = {
    {"create", "T.dbf NAME:TYPE:WIDTH:DEC ...", dbftool::create},
    {"load", "T.dbf rows.csv", dbftool::load},
    {"dump", "T.dbf [--tag NAME]", dbftool::dump},
    {"struct", "T.dbf", dbftool::structure},
    {"pack", "T.dbf", dbftool::pack},
    {"zap", "T.dbf", dbftool::zap},
    {"index", "T.dbf TAG \"key expression\" [--for \"condition\"]", dbftool::index},
    {"seek", "T.dbf TAG \"key text\"", dbftool::seek},
    {"check", "T.dbf [T.dbf ...]", dbftool::check},
    {"reindex", "T.dbf", dbftool::reindex},
};

int usage() {
  std::cerr << "usage:\n";
  for (const auto& c : kCommands) std::cerr << "  dbftool " << c.name << ' ' << c.usage << '\n';
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    try {
      return c.run(args);
    } catch (const rt::core::RuntimeError& e) {
      std::cerr << "dbftool " << name << ": " << e.what() << '\n';
      return 1;
    } catch (const std::exception& e) {
      std::cerr << "dbftool " << name << ": " << e.what() << '\n';
      return 1;
    }
  }
  std::cerr << "dbftool: unknown command " << name << '\n';
  return usage();
}
