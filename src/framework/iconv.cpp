#include "framework/iconv.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

namespace framework {
namespace {

struct Shared {
  std::string id;
  int users = 0;
  IconvHandle handle;
};

// The converters in use, in the order they were first opened. Its destructor is
// the exit routine: whatever is still registered is closed at program end.
class Registry {
 public:
  ~Registry() {
    for (auto& s : shared_) ICONV_CLOSE(s.handle);
  }
  Shared* find(std::string_view id) {
    for (auto& s : shared_)
      if (s.id == id) return &s;
    return nullptr;
  }
  Shared& add(std::string id, IconvHandle handle) { return shared_.emplace_back(Shared{std::move(id), 0, handle}); }
  void remove(std::string_view id) {
    for (auto it = shared_.begin(); it != shared_.end(); ++it)
      if (it->id == id) {
        shared_.erase(it);
        return;
      }
  }

 private:
  std::vector<Shared> shared_;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

IconvHandle ICONV_NEW(std::string_view to, std::string_view from) {
  const iconv_t cd = iconv_open(std::string(to).c_str(), std::string(from).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  return IconvHandle{cd};
}

std::string ICONV(IconvHandle handle, std::string_view text) {
  if (!handle) return {};
  const auto cd = static_cast<iconv_t>(handle.cd);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out(text.size() * 4, '\0');
  char* src = const_cast<char*>(text.data());
  size_t src_left = text.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const auto grow = [&] {
    const size_t used = static_cast<size_t>(dst - out.data());
    out.resize(out.size() * 2 + 16);
    dst = out.data() + used;
    dst_left = out.size() - used;
  };
  bool cut = false;
  while (src_left > 0 && !cut) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG)
      grow();
    else
      cut = true;  // an unconvertible or incomplete character: keep what came before it
  }
  // A stateful target closes its shift state at the end.
  while (!cut && iconv(cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1) && errno == E2BIG) grow();
  out.resize(static_cast<size_t>(dst - out.data()));
  return out;
}

bool ICONV_CLOSE(IconvHandle handle) { return handle && iconv_close(static_cast<iconv_t>(handle.cd)) == 0; }

TIconv::TIconv(std::string_view to, std::string_view from) : id_(lower_ascii(to) + "<" + lower_ascii(from)) {
  Shared* s = registry().find(id_);
  if (!s) s = &registry().add(id_, ICONV_NEW(to, from));  // registered even when it failed to open
  ++s->users;
  handle_ = s->handle;
}

TIconv::~TIconv() { close(); }

TIconv::TIconv(TIconv&& other) noexcept
    : id_(std::exchange(other.id_, {})), handle_(std::exchange(other.handle_, {})) {}

TIconv& TIconv::operator=(TIconv&& other) noexcept {
  if (this != &other) {
    close();
    id_ = std::exchange(other.id_, {});
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

void TIconv::close() {
  if (id_.empty()) return;
  if (Shared* s = registry().find(id_); s && --s->users == 0) {
    ICONV_CLOSE(s->handle);
    registry().remove(id_);
  }
  id_.clear();
  handle_ = {};
}

std::string TIconv::convert(std::string_view text) const {
  if (text.empty() || !handle_) return std::string(text);
  return ICONV(handle_, text);
}

int TIconv::users(std::string_view id) {
  const Shared* s = registry().find(id);
  return s ? s->users : 0;
}

std::string ANSITOUTF8(std::string_view text) {
  static const TIconv c("utf-8", "cp1250");
  return c.convert(text);
}

std::string OEMTOUTF8(std::string_view text) {
  static const TIconv c("utf-8", "cp852");
  return c.convert(text);
}

std::string ANSITOOEM(std::string_view text) {
  static const TIconv c("cp852", "cp1250");
  return c.convert(text);
}

std::string OEMTOANSI(std::string_view text) {
  static const TIconv c("cp1250", "cp852");
  return c.convert(text);
}

std::string UTF8TOANSI(std::string_view text) {
  static const TIconv c("cp1250//translit", "utf-8");
  return c.convert(text);
}

std::string UTF8TOOEM(std::string_view text) {
  static const TIconv c("cp852//translit", "utf-8");
  return c.convert(text);
}

}  // namespace framework
