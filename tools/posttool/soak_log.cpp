// The soak log (soak.h): one event a line, each line one write(2) on an O_APPEND descriptor.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "soak.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "verify.h"

namespace posttool {
namespace {

//! A field of the log: UTF-8, trimmed, with blanks, tabs and line breaks that would split the
//! line turned into "_".
std::string log_field(std::string_view cp852) {
  std::string s = rt::core::cp852_to_utf8(rt::core::alltrim(std::string(cp852)));
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') c = '_';
  return s.empty() ? "-" : s;
}


long long clock_us() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

SoakLog::SoakLog(const std::string& path, int worker)
    : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)), worker_(worker) {
  if (fd_ < 0) throw std::runtime_error("cannot open the log " + path);
}

SoakLog::~SoakLog() { ::close(fd_); }

void SoakLog::write_line(long op, std::string_view event, const std::string& fields) {
  std::string line = std::to_string(worker_) + '\t' + std::to_string(op) + '\t' + std::to_string(clock_us()) + '\t' +
                     std::string(event);
  if (!fields.empty()) line += '\t' + fields;
  line += '\n';
  // One write for the whole line (rule 1); a short write can only come from a full disk, and
  // then the checker drops the torn last line.
  for (;;) {
    const ssize_t n = ::write(fd_, line.data(), line.size());
    if (n >= 0 || errno != EINTR) break;
  }
}

long SoakLog::begin(std::string_view kind, std::string_view id) {
  const long op = next_op_++;
  write_line(op, "begin", std::string(kind) + (id.empty() ? "" : "\t" + log_field(id)));
  return op;
}

void SoakLog::issued(long op, std::string_view id) { write_line(op, "issued", log_field(id)); }

void SoakLog::writing(long op, std::string_view id, const std::vector<services::KontirSor>& lines) {
  lines_event(op, "writing", id, lines);
}

void SoakLog::writing_line(long op, const std::string& id, char side, const std::string& account, double ft,
                           double dev) {
  services::KontirSor r;
  (side == 'T' ? r.tart_szamla : r.kov_szamla) = account;
  (side == 'T' ? r.tart_ft : r.kov_ft) = ft;
  (side == 'T' ? r.tart_dev : r.kov_dev) = dev;
  writing(op, id, {r});
}

void SoakLog::saved(long op, std::string_view id, const std::vector<services::KontirSor>& lines) {
  lines_event(op, "saved", id, lines);
}

void SoakLog::lines_event(long op, std::string_view event, std::string_view id,
                          const std::vector<services::KontirSor>& lines) {
  std::string out;
  int n = 0;
  for (const services::KontirSor& r : lines) {
    if (!rt::core::alltrim(r.tart_szamla).empty())
      out += "\tT\t" + log_field(r.tart_szamla) + '\t' + amount(r.tart_ft) + '\t' + amount(r.tart_dev), ++n;
    if (!rt::core::alltrim(r.kov_szamla).empty())
      out += "\tK\t" + log_field(r.kov_szamla) + '\t' + amount(r.kov_ft) + '\t' + amount(r.kov_dev), ++n;
  }
  write_line(op, event, log_field(id) + '\t' + std::to_string(n) + out);
}

void SoakLog::deleted(long op, std::string_view id) { write_line(op, "deleted", log_field(id)); }

void SoakLog::reversed(long op, std::string_view id, std::string_view correcting) {
  write_line(op, "reversed", log_field(id) + '\t' + log_field(correcting));
}

void SoakLog::moved(long op, std::string_view id, std::string_view journal) {
  write_line(op, "moved", log_field(id) + '\t' + log_field(journal));
}

void SoakLog::refused(long op, std::string_view why) { write_line(op, "refused", log_field(why)); }

void SoakLog::failed(long op, std::string_view why) { write_line(op, "failed", log_field(why)); }

void SoakLog::wait(long op, std::string_view what, double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  write_line(op, "wait", log_field(what) + '\t' + text);
}

void SoakLog::end(long op) { write_line(op, "end", {}); }

}  // namespace posttool
