// The program's start-up wiring: after the install step that main runs before MAIN, every
// entry point is installed, unless the subsystem that owns its target is still to come.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/entry_points.h"
#include "framework/menu_box.h"
#include "framework/procedfok.h"
#include "shell/menu.h"
#include "shell/wiring.h"

namespace shell::testing {
namespace {

//! Entry points whose owner has not landed yet, with the owner. A subsystem that lands
//! installs its entry points and takes them off this list (the test below insists).
const std::map<std::string, std::string> kNotYetBuilt = {
};

bool waits_for_its_subsystem(const framework::EntryPointBase& e) { return kNotYetBuilt.contains(e.name()); }

//! Every entry point that a row of the menu or of its sub-menus reaches.
void reached_by(const framework::MenuTable& menu, std::vector<const framework::EntryPointBase*>& out) {
  for (const auto& row : menu.rows) {
    if (row.target) out.push_back(row.target);
    if (row.submenu) reached_by(*row.submenu, out);
  }
}

class WiringTest : public ::testing::Test {
 protected:
  WiringTest() {
    // Nothing left over from another test: what is installed below, the start-up installed.
    for (auto* e : {&framework::INDEX_ELL}) e->uninstall();
    install_all_entry_points();
  }
};

TEST_F(WiringTest, TheStartUpInstallsTheIndexCheckOfTheCatalogue) {
  EXPECT_TRUE(framework::INDEX_ELL.installed());
  EXPECT_TRUE(framework::find_entry_point("INDEX_ELL")->installed());
}

TEST_F(WiringTest, EveryEntryPointAMenuRowReachesIsInstalledOrStillToCome) {
  std::vector<const framework::EntryPointBase*> reached;
  reached_by(system_menu(), reached);
  reached_by(company_menu(), reached);
  ASSERT_FALSE(reached.empty());
  for (const auto* e : reached) {
    EXPECT_EQ(framework::find_entry_point(e->name()), e) << e->name() << " is registered under its name";
    EXPECT_TRUE(e->installed() || waits_for_its_subsystem(*e)) << e->name() << " is installed by nobody";
  }
}

TEST_F(WiringTest, EveryEntryPointIsInstalledOrStillToCome) {
  for (const auto* e : framework::entry_points())
    EXPECT_TRUE(e->installed() || waits_for_its_subsystem(*e)) << e->name() << " is installed by nobody";
}

TEST_F(WiringTest, TheListOfWhatIsStillToComeHoldsNoLandedSubsystem) {
  for (const auto& [name, owner] : kNotYetBuilt) {
    const framework::EntryPointBase* e = framework::find_entry_point(name);
    // Not linked into this program: nothing here can call it. (A misspelt name cannot hide
    // a real one: that one would fail the test above.)
    if (!e) continue;
    EXPECT_FALSE(e->installed()) << name << " is installed now (" << owner << " landed): take it off the list";
  }
}

}  // namespace
}  // namespace shell::testing
