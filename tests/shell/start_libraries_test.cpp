// What the program and its posting tool map when they start: none of the libraries loaded at
// first use. The printing libraries (CUPS, cairo, fontconfig, FreeType) come at the first
// printer question or page device, libxml2 at the first XML document, libzip at the first
// archive. Each brings libraries of its own (libxml2 ICU's, libzip libcrypto and the
// compressors), which the crash sweeps and the tests would otherwise pay for at each of their
// thousands of starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/program_run.h"

namespace shell::testing {
namespace {

struct LateGroup {
  const char* what;
  std::vector<const char*> libraries;  //!< sonames' stems, as ldd lists them
};

TEST(StartLibrariesTest, TheProgramAndThePostingToolLinkNoLibraryLoadedAtFirstUse) {
  const LateGroup groups[] = {
      {"printing", {"libcups", "libcairo", "libfontconfig", "libfreetype"}},
      {"XML", {"libxml2", "libicuuc", "libicudata"}},
      {"zip", {"libzip", "libcrypto"}},
  };
  for (const char* program : {"rodaro", "posttool"}) {
    SCOPED_TRACE(program);
    std::string libraries;
    ASSERT_TRUE(support::shell_output("ldd " + support::quoted(std::string(VORN_BIN_DIR) + "/" + program), &libraries));
    ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
    for (const LateGroup& group : groups)
      for (const char* library : group.libraries)
        EXPECT_EQ(libraries.find(library), std::string::npos) << group.what << ": " << library << " in\n" << libraries;
  }
}

}  // namespace
}  // namespace shell::testing
