// The message box: the terminal line, or wxMessageDialog under a toolkit started on demand.
#include "runtime/gui/message_box.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

namespace rt::gui {
namespace {

void to_stderr(std::string_view text, std::string_view caption) {
  const std::string line = std::string(caption) + ": " + message_lines(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Rule 2: a display that does not open is known before GTK would print its own complaint.
bool display_opens() {
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  ::XCloseDisplay(display);
  return true;
}

// The toolkit of a program that has no application of its own, started once.
bool toolkit_ready() {
  if (wxTheApp != nullptr && wxTheApp->IsGUI()) return true;
  static int state = 0;  // 0 not tried, 1 running, -1 failed
  if (state == 0) {
    state = -1;
    if (display_opens()) {
      wxApp::SetInstance(new wxApp);
      static char name[] = "vorn";
      static char* argv[] = {name, nullptr};
      int argc = 1;
      if (wxEntryStart(argc, argv)) state = 1;
    }
  }
  return state == 1;
}

long style_of(Icon icon) {
  switch (icon) {
    case Icon::information: return wxICON_INFORMATION;
    case Icon::exclamation: return wxICON_EXCLAMATION;
    case Icon::error: return wxICON_ERROR;
    case Icon::none: break;
  }
  return 0;
}

}  // namespace

std::string message_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

int message_box(std::string_view text, std::string_view caption, Icon icon) {
  if (::isatty(STDERR_FILENO) || !toolkit_ready()) {
    to_stderr(text, caption);
    return kOk;
  }
  const std::string lines = message_lines(text);
  wxMessageDialog dialog(nullptr, wxString::FromUTF8(lines.data(), lines.size()),
                         wxString::FromUTF8(caption.data(), caption.size()), wxOK | wxCENTRE | style_of(icon));
  dialog.ShowModal();
  return kOk;
}

}  // namespace rt::gui
