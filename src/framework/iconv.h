// Converters between the program's code page 852, Windows-1250 and UTF-8 over
// the iconv library, shared by encoding pair, and the conversion helpers on them.
// The helpers are names of the runtime's conversions (rt::core, codepage.h), whose
// policy they follow: an unconvertible character becomes '?' and the text goes on.
#pragma once

#include <string>
#include <string_view>

namespace rt::core {
class Iconv;
}

namespace framework {

//! An open iconv converter; empty when the pair was not supported.
struct IconvHandle {
  rt::core::Iconv* converter = nullptr;
  explicit operator bool() const { return converter != nullptr; }
  friend bool operator==(const IconvHandle&, const IconvHandle&) = default;
};

//! Opens a converter from `from` to `to` ("utf-8", "cp852", "cp1250//translit").
IconvHandle ICONV_NEW(std::string_view to, std::string_view from);
//! Converts `text`. The result ends where the library stopped: an unconvertible
//! or incomplete character cuts it there (the "//translit" targets replace such
//! characters instead). An empty handle gives "".
std::string ICONV(IconvHandle handle, std::string_view text);
//! Closes a converter; false when there was nothing to close or closing failed.
bool ICONV_CLOSE(IconvHandle handle);

//! A converter shared by all TIconv objects of the same pair: the id
//! lower(to) + "<" + lower(from) keys a registry of {use counter, handle}. The
//! last close of an id closes its handle; whatever is still open when the
//! program ends is closed then. The program is single-threaded; so are converters.
class TIconv {
 public:
  TIconv(std::string_view to, std::string_view from);
  ~TIconv();
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  TIconv(TIconv&& other) noexcept;
  TIconv& operator=(TIconv&& other) noexcept;

  //! The converted text; `text` itself when it is empty or the converter has no handle.
  //! An unconvertible character becomes '?' (the program's conversion policy), unlike ICONV.
  std::string convert(std::string_view text) const;
  //! Gives up this object's share; the id and handle are cleared. A second close does nothing.
  void close();

  const std::string& id() const { return id_; }
  IconvHandle handle() const { return handle_; }

  //! How many objects share the converter of `id` (0 when none is registered).
  static int users(std::string_view id);

 private:
  std::string id_;
  IconvHandle handle_;
};

// The runtime's conversions under the names the program calls them by (one converter
// each, opened on first use and kept to the end).
std::string ANSITOUTF8(std::string_view text);  //!< Windows-1250 -> UTF-8
std::string OEMTOUTF8(std::string_view text);   //!< 852 -> UTF-8
std::string ANSITOOEM(std::string_view text);   //!< Windows-1250 -> 852
std::string OEMTOANSI(std::string_view text);   //!< 852 -> Windows-1250
std::string UTF8TOANSI(std::string_view text);  //!< UTF-8 -> Windows-1250, transliterated
std::string UTF8TOOEM(std::string_view text);   //!< UTF-8 -> 852, transliterated

}  // namespace framework
