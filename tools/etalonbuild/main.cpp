// etalonbuild: turns the shipped-data text files into the tables of a fresh program folder, and
// adds a sample company kept as text to a laid-out program folder.
// Usage: etalonbuild <etalon source folder> <output folder>
//        etalonbuild --company <company folder> <etalon source folder> <program folder>
// Quiet unless something is wrong or a company folder stands without its register row.
#include <ctime>
#include <exception>
#include <iostream>
#include <string>

#include "etalon.h"

namespace {

std::string current_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::to_string(local.tm_year + 1900);
}

int add_company_command(const char* company, const char* source, const char* program) {
  switch (etalon::add_company(company, source, program, current_year())) {
    case etalon::CompanyOutcome::added:
    case etalon::CompanyOutcome::registered:  // the usual case of every later run: nothing to say
      break;
    case etalon::CompanyOutcome::folder_in_use:
      std::cerr << "etalonbuild: the company's folder in " << program
                << " holds tables the register does not name; left as it is\n";
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool company = argc == 5 && std::string(argv[1]) == "--company";
  if (argc != 3 && !company) {
    std::cerr << "usage: etalonbuild <etalon source folder> <output folder>\n"
                 "       etalonbuild --company <company folder> <etalon source folder> <program folder>\n";
    return 2;
  }
  try {
    if (company) return add_company_command(argv[2], argv[3], argv[4]);
    etalon::build(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "etalonbuild: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
