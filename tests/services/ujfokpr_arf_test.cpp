// The rate-mode setting read from the company's parameter record.
#include "services/ujfokpr_arf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/procedfok.h"
#include "runtime/core/value.h"
#include "runtime/dbf/workarea.h"

namespace services::testing {
namespace {

using rt::core::Value;

class RateModeTest : public framework::testing::DataTest {
 protected:
  //! A `razon` with these ARFALKALM values, one record each (none for an empty list).
  void parameters(const std::vector<std::string>& modes) {
    std::filesystem::remove(dir() / "razon.dbf");
    std::vector<std::vector<Value>> rows;
    for (const std::string& m : modes) rows.push_back({Value(std::string("000000")), Value(m)});
    make_table(dir(), "razon", {"TAZON:C:6:0", "ARFALKALM:C:1:0"}, rows);
  }
};

TEST_F(RateModeTest, ReturnsTheStoredLetterOfTheFirstRecord) {
  struct Case {
    std::vector<std::string> stored;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{"I"}, "I"},
      {{"N"}, "N"},
      {{""}, " "},         // a company that never chose: the central-bank rate books
      {{}, " "},           // no record at all reads as blank, never as "I"
      {{"N", "I"}, "N"},   // the parameters are the first record's
  };
  for (const Case& c : cases) {
    parameters(c.stored);
    EXPECT_EQ(ARF_FORMA(), c.expected) << c.stored.size();
  }
}

TEST_F(RateModeTest, AChangeMadeElsewhereHoldsAtTheNextCall) {
  parameters({"N"});
  EXPECT_EQ(ARF_FORMA(), "N");
  {
    // Another workstation switches to keeping central-bank rates.
    framework::OwnerScope tables("TEST.OTHER");
    rt::dbf::WorkArea& razon = tables.open("razon", dir());
    razon.go_top();
    framework::REC_LOCK();
    razon.put("ARFALKALM", Value(std::string("I")));
    razon.commit();
    razon.unlock();
  }
  EXPECT_EQ(ARF_FORMA(), "I");
}

}  // namespace
}  // namespace services::testing
