// The headless terminal of a menu test that reads the report a list's viewer shows: at the
// program's first wait with a list's tables open (the viewer's, before leaving it deletes
// them) it reads the rows, the title and the heading lines into the test's ShownReport.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "report_rows.h"
#include "reports/foktablakez.h"
#include "runtime/core/codepage.h"
#include "services/ujfokpr_lista.h"
#include "shell_fixture.h"

namespace reports::testing {

//! The report as a list's viewer showed it.
struct ShownReport {
  std::vector<std::string> rows;
  std::string title, header2, header3;
  bool read = false;
};

//! The run owns the backend, the test `shown`.
class ReportReadingBackend : public shell::testing::WaitRecordingBackend {
 public:
  ReportReadingBackend(ShownReport& shown, RowShape shape)
      : WaitRecordingBackend({45, 100}), shown_(shown), shape_(shape) {}
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0 && !shown_.read && rt::dbf::workspace().find("TABLA") != nullptr) {
      shown_.read = true;
      shown_.rows = report_rows(shape_);
      shown_.title = rt::core::cp852_to_utf8(reports::TNEV("XX"));
      shown_.header2 = rt::core::cp852_to_utf8(services::lista_state().HEADER2);
      shown_.header3 = rt::core::cp852_to_utf8(services::lista_state().HEADER3);
    }
    return WaitRecordingBackend::read_event(timeout);
  }

 private:
  ShownReport& shown_;
  RowShape shape_;
};

}  // namespace reports::testing
