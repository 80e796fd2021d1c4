// The PDF printer writing into a folder of its own for each test, the device recording every
// operation: the page printer's tests and the chart's read their output back from it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../framework/ui_fixture.h"
#include "docout/tprinterbase.h"
#include "docout/win32prn.h"
#include "runtime/core/codepage.h"

namespace docout::testing {

class PdfPrinterTest : public framework::testing::UiTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn-page-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    SETPDFPATH(rt::core::Value(rt::core::utf8_to_cp852(root_.string())));
  }
  void TearDown() override {
    SETPDFPATH(rt::core::Value(false));
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    UiTest::TearDown();
  }

  //! A page printer on the PDF printer for document `doc`, its device recording.
  std::unique_ptr<TPrinterBase> printer(const std::string& doc, bool landscape = false) {
    auto p = TPrinterBase::New(std::string("PDF"), doc, 1, landscape);
    EXPECT_TRUE(p);
    if (p) p->hPrinterDc->record(true);
    return p;
  }

  std::filesystem::path root_;
};

}  // namespace docout::testing
