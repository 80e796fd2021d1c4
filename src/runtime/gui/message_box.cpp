// The message box: the terminal line, or a dialog of the toolkit module loaded on demand.
#include "runtime/gui/message_box.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace rt::gui {
namespace detail {
// The toolkit module (dialog/message_dialog.cpp), built into the program by the build.
extern const unsigned char kDialogModule[];
extern const std::size_t kDialogModuleSize;
}  // namespace detail

namespace {

using DialogFunction = int (*)(const char* lines, const char* caption, int icon);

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

// Rule 6: the module travels inside the program, so a program copied alone still has its
// dialogs; it is loaded from an anonymous file, once, and stays loaded.
DialogFunction dialog_function() {
  static DialogFunction function = []() -> DialogFunction {
    const int fd = ::memfd_create("vorn-message-dialog", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    void* module = nullptr;
    // An anonymous file takes the bytes in one write; a short one only costs the dialog (rule 3).
    const auto size = static_cast<ssize_t>(detail::kDialogModuleSize);
    if (::write(fd, detail::kDialogModule, detail::kDialogModuleSize) == size)
      module = ::dlopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<DialogFunction>(::dlsym(module, "vorn_message_dialog"));
  }();
  return function;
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
  if (::isatty(STDERR_FILENO) || !display_opens()) {
    to_stderr(text, caption);
    return kOk;
  }
  const DialogFunction dialog = dialog_function();
  const std::string lines = message_lines(text);
  if (dialog == nullptr || dialog(lines.c_str(), std::string(caption).c_str(), static_cast<int>(icon)) < 0)
    to_stderr(text, caption);
  return kOk;
}

}  // namespace rt::gui
