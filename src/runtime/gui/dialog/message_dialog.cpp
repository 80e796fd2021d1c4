// The toolkit half of the message box, built as a module of its own that message_box.cpp
// loads at the first dialog: the toolkit's eighty-odd libraries then cost nothing to a run
// that shows no dialog (the wrapper's normal start), where loading them took longer than the
// whole terminal's start.
//
//   Rule 1: the only entry is vorn_message_dialog; everything else is hidden in the module.
//   Rule 2: a program with its own toolkit application (the launcher) is served by it; any
//           other gets one at its first dialog (wxEntryStart) and keeps it.
//   Rule 3: the answer is 1 for the one OK button, -1 when the toolkit cannot start, so the
//           caller says it on standard error instead.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include "runtime/gui/message_box.h"

namespace {

bool toolkit_ready() {
  if (wxTheApp != nullptr && wxTheApp->IsGUI()) return true;
  static int state = 0;  // 0 not tried, 1 running, -1 failed
  if (state == 0) {
    state = -1;
    wxApp::SetInstance(new wxApp);
    static char name[] = "vorn";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    if (wxEntryStart(argc, argv)) state = 1;
  }
  return state == 1;
}

long style_of(rt::gui::Icon icon) {
  switch (icon) {
    case rt::gui::Icon::information: return wxICON_INFORMATION;
    case rt::gui::Icon::exclamation: return wxICON_EXCLAMATION;
    case rt::gui::Icon::error: return wxICON_ERROR;
    case rt::gui::Icon::none: break;
  }
  return 0;
}

}  // namespace

//! Shows `lines` (UTF-8, line feeds) under `caption` with the icon `icon` (an rt::gui::Icon).
extern "C" __attribute__((visibility("default"))) int vorn_message_dialog(const char* lines, const char* caption,
                                                                           int icon) {
  if (!toolkit_ready()) return -1;
  wxMessageDialog dialog(nullptr, wxString::FromUTF8(lines), wxString::FromUTF8(caption),
                         wxOK | wxCENTRE | style_of(static_cast<rt::gui::Icon>(icon)));
  dialog.ShowModal();
  return 1;
}
