// What the program and its posting tool map when they start: never the printing libraries
// (CUPS, cairo, fontconfig, FreeType), which are loaded at the first printer question or page
// device. Each of them brings tens of libraries of its own, which the crash sweeps and the
// tests would otherwise pay for at each of their thousands of starts.
#include <gtest/gtest.h>

#include <string>

#include "../support/program_run.h"

namespace shell::testing {
namespace {

TEST(StartLibrariesTest, TheProgramAndThePostingToolLinkNoPrintingLibrary) {
  for (const char* program : {"rodaro", "posttool"}) {
    SCOPED_TRACE(program);
    std::string libraries;
    ASSERT_TRUE(support::shell_output("ldd " + support::quoted(std::string(VORN_BIN_DIR) + "/" + program), &libraries));
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const char* printing : {"libcups", "libcairo", "libfontconfig", "libfreetype"})
      EXPECT_EQ(libraries.find(printing), std::string::npos) << printing << " in\n" << libraries;
  }
}

}  // namespace
}  // namespace shell::testing
