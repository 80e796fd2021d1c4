// Import texts made ready for the XML reader.
#include "docout/xmltidy.h"

#include <optional>

#include "framework/helpers.h"
#include "runtime/core/files.h"

namespace docout {
namespace {

void replace_every(std::string& text, std::string_view what, std::string_view with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

std::string XMLESCAPE(std::string_view text) {
  if (text.find_first_of("&<>'\"") == std::string_view::npos) return std::string(text);
  std::string out(text);
  replace_every(out, "&", ";####;");
  replace_every(out, "<", "&lt;");
  replace_every(out, ">", "&gt;");
  replace_every(out, "'", "&apos;");
  replace_every(out, "\"", "&quot;");
  replace_every(out, ";####;", "&amp;");
  return out;
}

std::string XMLTIDYSTR(std::string_view text) {
  // The patterns work on bytes: every byte from 0x80 up counts as a text character, which is
  // what a UTF-8 letter's bytes are.
  static const framework::Regex after_tag(R"((?<=>)[\t\r\n]+(?=[\x21-\x3B\x3D-\xFF]))");
  static const framework::Regex before_tag(R"((?<=[\x21-\x3D\x3F-\xFF])[\t\r\n]+(?=<))");
  static const framework::Regex cdata(R"(<!\[CDATA\[([\s\S]*?)\]\]>)");
  std::string out = framework::GSUB(text, after_tag, "");
  out = framework::GSUB(out, before_tag, "");
  return framework::GSUB(out, cdata, [](std::string_view content) { return std::optional(XMLESCAPE(content)); });
}

std::string XMLTIDY(std::string_view file) {
  const auto content = rt::core::fs::read_file(rt::core::fs::resolve(std::string(file)));
  return content ? XMLTIDYSTR(*content) : std::string();
}

}  // namespace docout
