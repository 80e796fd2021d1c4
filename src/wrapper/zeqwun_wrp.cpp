// The console wrapper's steps, its log and the font fit on the X display.
#include "wrapper/zeqwun_wrp.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>

#include "framework/inifile.h"
#include "runtime/core/files.h"
#include "runtime/gui/message_box.h"
#include "runtime/os/folders.h"
#include "runtime/os/process.h"

namespace wrapper {
namespace {

namespace fs = rt::core::fs;

constexpr std::string_view kFatalCaption = "VORN Program Indító";
constexpr std::string_view kStartCaption = "ZEQ Indító";
constexpr const char* kDefaultFace = "DejaVu Sans Mono";
constexpr int kLargestSize = 14;
constexpr int kSmallestSize = 6;

// ---- The log ----

struct Log {
  std::string prefix;
  std::string date;  // the date of the open file
  int fd = -1;
  std::function<std::time_t()> clock;
};

Log& the_log() {
  static Log log;
  return log;
}

std::tm local_now() {
  const std::time_t now = the_log().clock ? the_log().clock() : std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  return tm;
}

std::string formatted(const std::tm& tm, const char* format) {
  char buffer[64];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

void vlog(const char* format, va_list args) {
  Log& log = the_log();
  if (log.prefix.empty() || !log_open_for_today()) return;
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return;
  std::string message(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(message.data(), message.size(), format, args);
  message.resize(static_cast<std::size_t>(n));
  // Rule 4: the whole line in one write on an appending file.
  const std::string line = formatted(local_now(), "%Y.%m.%d %H:%M:%S") + "\t" + message + "\n";
  ssize_t done = -1;
  do done = ::write(log.fd, line.data(), line.size());
  while (done < 0 && errno == EINTR);
}

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog(format, args);
  va_end(args);
}

// ---- Messages ----

[[noreturn]] void fatal(const std::string& text) {
  rt::gui::message_box(text, kFatalCaption, rt::gui::Icon::error);
  std::exit(1);
}

void start_failure(const std::string& file, int error) {
  char text[4096];
  std::snprintf(text, sizeof text, "Program indítási hiba\r\n%s\r\nHibakód: %d (%s)", file.c_str(), error,
                std::strerror(error));
  rt::gui::message_box(text, kStartCaption, rt::gui::Icon::error);
}

// ---- The display ----

struct WorkArea {
  int width = 0;
  int height = 0;
};

// The root window's _NET_WORKAREA when a window manager sets it, else the whole screen.
WorkArea work_area(Display* display) {
  const int screen = DefaultScreen(display);
  WorkArea area{DisplayWidth(display, screen), DisplayHeight(display, screen)};
  const Atom atom = ::XInternAtom(display, "_NET_WORKAREA", True);
  if (atom == None) return area;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (::XGetWindowProperty(display, RootWindow(display, screen), atom, 0, 4, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count >= 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    if (values[2] > 0 && values[3] > 0) area = {static_cast<int>(values[2]), static_cast<int>(values[3])};
  }
  if (data != nullptr) ::XFree(data);
  return area;
}

CellSize xft_cell(Display* display, const std::string& face, int points) {
  XftFont* font = ::XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString, face.c_str(), XFT_SIZE,
                                XftTypeDouble, static_cast<double>(points), nullptr);
  if (font == nullptr) return {};
  const CellSize cell{font->max_advance_width, font->ascent + font->descent};
  ::XftFontClose(display, font);
  return cell;
}

// xterm as the shell would find it: the first executable regular file in PATH.
std::string find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string folder(rest.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    rest.remove_prefix(colon + 1);
  }
}

bool locale_is_utf8() {
  ::setlocale(LC_CTYPE, "");
  const char* codeset = ::nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

int number_or_zero(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 3) return 0;
  return std::atoi(text.c_str());
}

}  // namespace

// ---- The log ----

void set_log_clock(std::function<std::time_t()> clock) { the_log().clock = std::move(clock); }

bool log_open_for_today() {
  Log& log = the_log();
  if (log.prefix.empty()) return false;
  const std::string today = formatted(local_now(), "%Y%m%d");
  if (log.fd >= 0 && log.date == today) return true;
  if (log.fd >= 0) ::close(log.fd);
  log.date = today;
  log.fd = ::open((log.prefix + "-" + today + ".log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return log.fd >= 0;
}

void log_start(std::string_view prefix) {
  the_log().prefix = std::string(prefix);
  log_line("Start");
}

void log_write(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog(format, args);
  va_end(args);
}

void log_stop() {
  Log& log = the_log();
  log_line("Stop");
  log_line("%s", std::string(29, '-').c_str());
  if (log.fd >= 0) ::close(log.fd);
  log.fd = -1;
  log.date.clear();
  log.prefix.clear();
}

// ---- The font fit ----

int fitted_font_size(int width, int height, const std::function<CellSize(int)>& cell_of) {
  for (int size = kLargestSize; size >= kSmallestSize; --size) {
    const CellSize cell = cell_of(size);
    if (cell.width <= 0 || cell.height <= 0) continue;
    if (100 * cell.width + 4 <= width && 45 * cell.height + 44 <= height) return size;
  }
  return kSmallestSize;
}

std::vector<std::string> xterm_arguments(const std::string& xterm, const std::string& face, int size,
                                         const std::string& target) {
  return {xterm, "-title", "Vorn programok - Főkönyvi rendszer", "-geometry", "100x45", "-fa", face, "-fs",
          std::to_string(size), "-u8", "-tn", "xterm-256color", "-xrm", "XTerm*allowWindowOps: true", "-xrm",
          "XTerm*metaSendsEscape: true", "-e", target};
}

// ---- The steps ----

int wrapper_main() {
  // The own path, links resolved: the folder of the settings and the target is the real one.
  const std::filesystem::path own = rt::os::exe_file();
  const std::string folder = own.parent_path().string();
  const std::string name = own.stem().string();
  const std::size_t wrp = name.find("-wrp");
  const long offset = wrp == std::string::npos ? -1L : static_cast<long>(wrp);
  std::printf("module: [%s][%s] %p\n", own.c_str(), name.c_str(), reinterpret_cast<void*>(offset));
  std::fflush(stdout);
  if (wrp == std::string::npos) fatal("Hibás programnév, nem xxx-wrp.exe");

  const fs::Path settings_file = fs::Path(folder) / (name.substr(0, wrp) + ".ini");
  const auto settings = framework::read_ini(settings_file);
  const auto key = [&](const char* k) { return settings ? settings->get("global", k).value_or("") : std::string(); };
  const std::string executable = key("executable");
  if (executable.empty()) fatal("Hibás vagy nem elérhető:\r\n" + settings_file.string());
  (void)key("workingdir");  // read and unused, as the settings file's other readers expect
  const std::string target = (fs::Path(folder) / executable).string();
  const std::string log = key("log");
  if (!log.empty()) log_start(log);

  struct utsname system {};
  ::uname(&system);
  log_line("system: %s %s", system.sysname, system.release);
  const char* display_name = std::getenv("DISPLAY");
  log_line("display: %s", display_name != nullptr && *display_name != '\0' ? display_name : "-");

  // Rule 2, first: the target itself.
  struct stat st {};
  int refused = 0;
  if (::stat(target.c_str(), &st) != 0)
    refused = errno;
  else if (!S_ISREG(st.st_mode))
    refused = EACCES;
  else if (::access(target.c_str(), X_OK) != 0)
    refused = errno;
  if (refused != 0) {
    log_line("spawn %s", target.c_str());
    start_failure(target, refused);
    log_stop();
    return 0;
  }

  // Second: the terminal the user sits at.
  const char* term = std::getenv("TERM");
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' &&
      std::strcmp(term, "dumb") != 0) {
    log_line("spawn %s", target.c_str());
    const char* device = ::ttyname(STDOUT_FILENO);
    log_line("terminal: %s", device != nullptr ? device : "-");
    log_stop();
    char* argv[] = {const_cast<char*>(target.c_str()), nullptr};
    ::execv(target.c_str(), argv);
    start_failure(target, errno);
    return 0;
  }

  // Third: an xterm on the display.
  Display* display = ::XOpenDisplay(nullptr);
  if (display == nullptr) {
    log_line("spawn %s", target.c_str());
    start_failure(target, ENXIO);
    log_stop();
    return 0;
  }
  std::string face = key("font");
  if (face.empty()) face = kDefaultFace;
  int size = number_or_zero(key("fontsize"));
  if (size <= 0) {
    const WorkArea area = work_area(display);
    size = fitted_font_size(area.width, area.height, [&](int points) { return xft_cell(display, face, points); });
  }
  ::XCloseDisplay(display);
  log_line("font: %s %d", face.c_str(), size);
  log_line("spawn %s", target.c_str());
  const std::string xterm = find_in_path("xterm");
  if (xterm.empty()) {
    start_failure("xterm", ENOENT);
    log_stop();
    return 0;
  }
  // The screens' box characters need UTF-8 in the terminal whatever the inherited locale.
  if (!locale_is_utf8()) ::setenv("LC_CTYPE", "C.UTF-8", 1);
  const long pid = rt::os::start_process(xterm_arguments(xterm, face, size, target));
  if (pid < 0) {
    start_failure(xterm, static_cast<int>(-pid));
  } else {
    log_line("terminal: %s", xterm.c_str());
    log_line("process id: %ld", pid);
  }
  log_stop();
  return 0;
}

}  // namespace wrapper
