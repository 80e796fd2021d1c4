// Converters between the program's code page 852, Windows-1250 and UTF-8 over
// the iconv library, shared by encoding pair, and the conversion helpers on them.
#include "framework/iconv.h"

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "runtime/core/codepage.h"

namespace framework {
namespace {

// One registry entry. The counter starts at 0 and is raised by the TIconv constructor, not by
// Registry::add.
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
  // The pointer leads into the vector, so it holds only until the next add or remove.
  Shared* find(std::string_view id) {
    for (auto& s : shared_)
      if (s.id == id) return &s;
    return nullptr;
  }
  Shared& add(std::string id, IconvHandle handle) { return shared_.emplace_back(Shared{std::move(id), 0, handle}); }
  // Drops the entry without closing its handle; TIconv::close does that first.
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

Registry& iconv_registry() {
  static Registry r;
  return r;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string lower_charset_name(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// The caller owns the converter behind the returned handle and has to pass it to ICONV_CLOSE once.
// One that did not open is deleted here by the unique_ptr.
IconvHandle ICONV_NEW(std::string_view to, std::string_view from) {
  auto converter = std::make_unique<rt::core::Iconv>(std::string(from), std::string(to));
  if (!converter->valid()) return {};
  return IconvHandle{converter.release()};
}

std::string ICONV(IconvHandle handle, std::string_view text) {
  if (!handle) return {};
  return handle.converter->convert(text, rt::core::Unconvertible::stop);
}

// Handles are plain copies of a pointer, so other copies still point to the deleted converter
// afterwards and must not be used or closed again.
bool ICONV_CLOSE(IconvHandle handle) {
  if (!handle) return false;
  delete handle.converter;
  return true;
}

// TIconv("UTF-8", "CP852") gets the id "utf-8<cp852", so spellings that differ in case share one
// converter.
TIconv::TIconv(std::string_view to, std::string_view from) : id_(lower_charset_name(to) + "<" + lower_charset_name(from)) {
  Shared* s = iconv_registry().find(id_);
  // A failed pair stays registered with its empty handle, so later objects of that pair share it
  // and no new attempt is made until the last of them closes.
  if (!s) s = &iconv_registry().add(id_, ICONV_NEW(to, from));  // registered even when it failed to open
  ++s->users;
  handle_ = s->handle;
}

TIconv::~TIconv() { close(); }

// Emptying the source's id makes its later close do nothing, so the share moves over and the user
// counter stays right.
TIconv::TIconv(TIconv&& other) noexcept
    : id_(std::exchange(other.id_, {})), handle_(std::exchange(other.handle_, {})) {}

TIconv& TIconv::operator=(TIconv&& other) noexcept {
  // Without this test a self-move would close the object and leave it empty.
  if (this != &other) {
    close();
    id_ = std::exchange(other.id_, {});
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

void TIconv::close() {
  // An empty id marks an object that holds no share, whether closed or moved from.
  if (id_.empty()) return;
  if (Shared* s = iconv_registry().find(id_); s && --s->users == 0) {
    // The handle is closed before the entry is removed, since s points into that entry.
    ICONV_CLOSE(s->handle);
    iconv_registry().remove(id_);
  }
  id_.clear();
  handle_ = {};
}

std::string TIconv::convert(std::string_view text) const {
  if (text.empty() || !handle_) return std::string(text);
  return handle_.converter->convert(text);
}

int TIconv::users(std::string_view id) {
  const Shared* s = iconv_registry().find(id);
  return s ? s->users : 0;
}

std::string ANSITOUTF8(std::string_view text) { return rt::core::cp1250_to_utf8(text); }
std::string OEMTOUTF8(std::string_view text) { return rt::core::cp852_to_utf8(text); }
std::string ANSITOOEM(std::string_view text) { return rt::core::cp1250_to_852(text); }
std::string OEMTOANSI(std::string_view text) { return rt::core::cp852_to_1250(text); }
std::string UTF8TOANSI(std::string_view text) { return rt::core::utf8_to_cp1250(text); }
std::string UTF8TOOEM(std::string_view text) { return rt::core::utf8_to_cp852(text); }

}  // namespace framework
