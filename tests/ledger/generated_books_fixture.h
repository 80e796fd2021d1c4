// The generated company of the cross-checks against hledger: two open business years (2024 and
// 2025), about 2,000 entries on 120 accounts that take postings, made by `posttool gen` and
// exported by `posttool export` as a plain-text journal. A test without hledger is skipped.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ledger_tool_fixture.h"

namespace ledger::testing {

class GeneratedBooksTest : public LedgerToolTest {
 protected:
  void SetUp() override {
    std::string out;
    if (!shell("hledger --version", out)) GTEST_SKIP() << "hledger is not installed (scripts/install-deps.sh)";
    posting::testing::ToolRun r = posttool("gen " + co() + " --lines 7000 --accounts 120 --seed 11");
    ASSERT_EQ(r.code, 0) << errors();
    journal_ = (dir() / "books.journal").string();
    r = posttool("export " + co() + " --journal-file " + journal_);
    ASSERT_EQ(r.code, 0) << errors();
    ASSERT_NE(errors().find("unbalanced 0,"), std::string::npos) << errors();
  }

  std::string journal_;  //!< the exported journal file
};

}  // namespace ledger::testing
