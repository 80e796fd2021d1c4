// etalonbuild: turns the shipped-data text files into the tables of a fresh program folder.
// Usage: etalonbuild <etalon source folder> <output folder>; quiet unless something is wrong.
#include <exception>
#include <iostream>

#include "etalon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: etalonbuild <etalon source folder> <output folder>\n";
    return 2;
  }
  try {
    etalon::build(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "etalonbuild: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
