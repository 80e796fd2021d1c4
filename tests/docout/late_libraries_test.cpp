// The zip archives and the XML documents without their libraries: libzip and libxml2 are
// loaded at first use (zip_library.h, xml_library.h), so a system that lacks one must refuse
// the operation with the loader's words, crash nowhere and leave no file, and work again once
// the library is back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runtime/dbf/temp_dir.h"
#include "docout/txml.h"
#include "docout/tzip.h"
#include "docout/xml_library.h"
#include "docout/zip_library.h"
#include "runtime/core/codepage.h"

namespace docout {
namespace {

namespace stdfs = std::filesystem;
using rt::dbf::testing::TempDir;

std::vector<std::string> names_in(const stdfs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : stdfs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  return out;
}

//! One operation tried without its library. `attempt` answers the reason it gives (UTF-8), or
//! "" when the operation went through.
struct Refusal {
  const char* what;
  const char* missing;  //!< the library file named instead of the real one
  const char* real;
  std::function<void(std::vector<std::string>)> use;
  std::function<std::string(const stdfs::path& folder)> attempt;
};

std::string zip_write(const stdfs::path& folder) {
  TZIP zip;
  if (zip.create((folder / "mentes.zip").string()) || zip.lasterror == 0) return {};
  // Adding and closing after the refused create must neither crash nor make the file.
  if (zip.add_string("adat", "a.txt") >= 0 || zip.close() != -1) return {};
  return zip.get_error();
}

std::string zip_read(const stdfs::path& folder) {
  TZIP zip;
  if (zip.open((folder / "meglevo.zip").string()) || !zip.directory().empty() || !zip.get("a.txt").empty()) return {};
  if (zip.extract("a.txt", (folder / "a.txt").string()) != -1) return {};
  return zip.get_error();
}

std::string xml_read(const stdfs::path&) {
  TXmlDocument doc(std::string_view("<?xml version=\"1.0\"?><a><b>1</b></a>"));
  if (doc.nStatus() != 0 || doc.ToString()) return {};
  return rt::core::cp852_to_utf8(doc.ErrorMsg());
}

std::string xml_write(const stdfs::path& folder) {
  TXmlDocument doc;
  if (doc.nStatus() != 0 || TXMLNode::New(0, "a") || doc.Write((folder / "uj.xml").string())) return {};
  return rt::core::cp852_to_utf8(doc.ErrorMsg());
}

TEST(LateLibraries, WithoutItsLibraryAnArchiveOrDocumentIsRefusedWithTheReasonAndNoFileIsLeft) {
  const Refusal cases[] = {
      {"zip write", "libvorn-no-such-zip.so.4", "libzip.so.4", detail::use_zip_library, zip_write},
      {"zip read", "libvorn-no-such-zip.so.4", "libzip.so.4", detail::use_zip_library, zip_read},
      {"XML read", "libvorn-no-such-xml2.so.2", "libxml2.so.2", detail::use_xml_library, xml_read},
      {"XML write", "libvorn-no-such-xml2.so.2", "libxml2.so.2", detail::use_xml_library, xml_write},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    {
      // An archive made while the library is in, for the read to be refused on.
      TZIP zip;
      ASSERT_TRUE(zip.create((tmp.path() / "meglevo.zip").string()));
      ASSERT_GE(zip.add_string("adat", "a.txt"), 0);
      ASSERT_EQ(zip.close(), 0);
    }
    c.use({c.missing});
    const std::string reason = c.attempt(tmp.path());
    c.use({c.real});
    EXPECT_NE(reason.find(c.missing), std::string::npos) << reason;
    EXPECT_NE(reason.find("nem tölthető be"), std::string::npos) << reason;
    EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"meglevo.zip"});
    // The library back, the same operation goes through.
    EXPECT_EQ(c.attempt(tmp.path()), "");
  }
}

}  // namespace
}  // namespace docout
