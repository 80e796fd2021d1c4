// Calls by name: an entry point does nothing until installed, and every entry point can be
// found by its name while it exists.
#include "framework/entry_points.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace framework {
namespace {

TEST(EntryPoint, DoesNothingUntilInstalled) {
  EntryPoint<int(int)> twice("PROBA_KETSZER");
  EXPECT_FALSE(twice.installed());
  EXPECT_EQ(twice(21), 0) << "the default of the result";
  twice.install([](int n) { return 2 * n; });
  EXPECT_TRUE(twice.installed());
  EXPECT_EQ(twice(21), 42);
  twice.uninstall();
  EXPECT_EQ(twice(21), 0);

  EntryPoint<std::optional<std::string>()> pick("PROBA_VALASZT");
  EXPECT_EQ(pick(), std::nullopt);
}

TEST(EntryPoint, RegistersByNameWhileItExists) {
  EXPECT_EQ(find_entry_point("PROBA_HELYI"), nullptr);
  {
    EntryPoint<void()> local("PROBA_HELYI");
    const EntryPointBase* found = find_entry_point("PROBA_HELYI");
    ASSERT_EQ(found, &local);
    EXPECT_FALSE(found->installed());
    local.install([] {});
    EXPECT_TRUE(found->installed()) << "seen through the name, whatever the signature";
    const auto all = entry_points();
    EXPECT_NE(std::find(all.begin(), all.end(), &local), all.end());
  }
  EXPECT_EQ(find_entry_point("PROBA_HELYI"), nullptr) << "gone with the object";
  // The framework's own entry points are there from the start.
  ASSERT_NE(find_entry_point("INDEX_ELL"), nullptr);
}

}  // namespace
}  // namespace framework
