/*
 * Exercises the XML document model end to end: searching, iterating, building, reading, writing,
 * and moving nodes between trees. Most tests are tables whose rows hold a source or a function and
 * the expected result, and the loops name the failing row. A document carries its own search
 * position and error state, so the table loops make a fresh one per row. Nodes are built detached
 * and owned, then handed to a tree, after which plain handles refer to them. Tests that touch
 * files share a fixture with a folder of their own, and the last one compares written files with
 * their source through the external xmllint program.
 */
#include "docout/txml.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "docout/xmltidy.h"
#include "runtime/core/files.h"

namespace docout {
namespace {

namespace fs = std::filesystem;

// A folder of its own per test, removed afterwards.
class XmlFiles : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder unique, so tests running at the same time
  // in several processes do not meet. The test's name can be asked for here because SetUp runs
  // while that test is current.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vorn-txml-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an aborted run that had the same process id would otherwise mix with this
    // test's files.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds the path and creates nothing, so it also serves for files that must be missing.
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  std::string put(const std::string& name, const std::string& content) const {
    // The stream is a temporary that ends with this statement, so the content is flushed and
    // closed before the path is handed back. Binary mode keeps byte-order marks and single-byte
    // text as given.
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
  }
  // A missing file gives a marker instead of an empty text, so it cannot pass for an empty file in
  // a comparison.
  static std::string slurp(const std::string& path) { return rt::core::fs::read_file(path).value_or("<missing>"); }

  fs::path dir_;
};

// Tells three results apart: an empty handle gives "<nothing>", a node without a name, such as a
// comment, gives "<no path>", and the rest give their path.
std::string path_of(TXMLNode node) { return node ? node.Path().value_or("<no path>") : "<nothing>"; }

// An invoice export in small, the shape the invoice import reads.
constexpr const char* kInvoices = R"(<?xml version="1.0" encoding="UTF-8"?>
<export>
  <fej><export_datuma>2024-01-31</export_datuma><export_szla_db>2</export_szla_db></fej>
  <szamlak>
    <szamla sorszam="1" tipus="normal"><szlasorszam>A-1</szlasorszam><vevo><nev>Kiss Ödön</nev></vevo><nettoar>100.5</nettoar></szamla>
    <!-- the second invoice -->
    <szamla sorszam="2"><szlasorszam>A-2</szlasorszam><vevo><nev>Nagy</nev></vevo></szamla>
  </szamlak>
  <nev>Cég</nev>
</export>
)";

TEST(TXmlSearch, FindsByCriteriaPathsAndSubtrees) {
  struct Case {
    const char* what;
    std::function<TXMLNode(TXmlDocument&)> run;
    std::string expected_path;  // "<nothing>" when no node is expected
    std::string expected_attribute = {};  // the found node's "sorszam", when given
  };
  using O = std::optional<std::string>;
  // Stands for a criterion left out. The positions are name, attribute name, attribute value and
  // data, so FindFirst(none, "tipus", "2") finds nothing: the value "2" occurs, but under
  // "sorszam".
  const O none;
  // Rows that need several steps run them all on one document, since FindNext and Next go on from
  // where the last search stopped. In the data row "export" is returned although the text occurs
  // nowhere: it has no data of its own, so that criterion is not applied to it. For regular
  // expressions the name must match whole, so "szla.*" takes "szlasorszam" but neither "szamla"
  // nor "export_szla_db", while data need only contain a match.
  const Case cases[] = {
      {"by name", [](TXmlDocument& d) { return d.FindFirst("szamla"); }, "/export/szamlak/szamla", "1"},
      {"by name, next", [](TXmlDocument& d) { d.FindFirst("szamla"); return d.FindNext(); }, "/export/szamlak/szamla",
       "2"},
      {"by name, past the last", [](TXmlDocument& d) { d.FindFirst("szamla"); d.FindNext(); return d.FindNext(); },
       "<nothing>"},
      {"by attribute name", [&](TXmlDocument& d) { return d.FindFirst(none, "tipus"); }, "/export/szamlak/szamla",
       "1"},
      {"by any attribute's value", [&](TXmlDocument& d) { return d.FindFirst(none, none, "2"); },
       "/export/szamlak/szamla", "2"},
      {"by the named attribute's value", [&](TXmlDocument& d) { return d.FindFirst(none, "tipus", "2"); },
       "<nothing>"},
      {"by name and data", [&](TXmlDocument& d) { return d.FindFirst("nev", none, none, "Nagy"); },
       "/export/szamlak/szamla/vevo/nev"},
      {"data is tested only on nodes with data",
       [&](TXmlDocument& d) { return d.FindFirst(none, none, none, "no such text"); }, "/export"},
      {"regex names match whole", [](TXmlDocument& d) { return d.FindFirstRegex("szla.*"); },
       "/export/szamlak/szamla/szlasorszam"},
      {"regex part of a name is no match", [](TXmlDocument& d) { return d.FindFirstRegex("szla"); }, "<nothing>"},
      {"regex data contains", [&](TXmlDocument& d) { return d.FindFirstRegex("nev", none, none, "Ö"); },
       "/export/szamlak/szamla/vevo/nev"},
      {"regex attribute value", [&](TXmlDocument& d) { return d.FindFirstRegex(none, "sorszam", "[2-9]"); },
       "/export/szamlak/szamla", "2"},
      {"no criterion: FindNext gives nothing", [](TXmlDocument& d) { return d.FindNext(); }, "<nothing>"},
      {"Next walks in document order",
       [](TXmlDocument& d) { d.FindFirst("fej"); d.Next(); return d.Next(); }, "/export/fej/export_szla_db"},
      {"comments are nodes of the walk",
       [](TXmlDocument& d) { return d.FindFirst("szamla").oNext(); }, "<no path>"},
      {"path", [](TXmlDocument& d) { return d.FindPath("szamla/vevo/nev"); }, "/export/szamlak/szamla/vevo/nev"},
      {"path ends with the given one", [](TXmlDocument& d) { return d.FindPath("export/nev"); }, "/export/nev"},
      {"path not there", [](TXmlDocument& d) { return d.FindPath("fej/nev"); }, "<nothing>"},
      {"the context is the found node",
       [](TXmlDocument& d) {
         d.FindFirst("szamla");
         d.FindNext();
         // The context is local to this function, yet the node returned is used after it is gone.
         // Its path still begins at "/export", so the context shares the document's tree and does
         // not start a new one.
         TXmlDocument context = d.GetContext();
         return context.FindFirst("nev");
       },
       "/export/szamlak/szamla/vevo/nev"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document per row, because a search leaves its position and criteria behind; the row
    // that calls FindNext without a criterion depends on this.
    TXmlDocument doc(kInvoices);
    ASSERT_EQ(doc.nStatus(), 1) << doc.ErrorMsg();
    const TXMLNode found = c.run(doc);
    EXPECT_EQ(path_of(found), c.expected_path);
    if (!c.expected_attribute.empty()) {
      EXPECT_EQ(found.GetAttribute("sorszam").value_or("-"), c.expected_attribute);
    }
  }

  TXmlDocument doc(kInvoices);
  // Counts the 15 elements and the comment. The declaration, the document node and the text inside
  // elements are not counted.
  EXPECT_EQ(doc.nNodeCount(), 16);
  // Three paths end with "vevo/nev" or "nev"; the first full match in document order wins, which
  // is the first invoice's buyer.
  EXPECT_EQ(doc.FindPathValue("vevo/nev").value_or("-"), "Kiss Ödön");
  EXPECT_EQ(doc.FindPathValue("fej/hianyzo", "alap").value_or("-"), "alap");
  EXPECT_EQ(doc.FindPathValue("szamlak", "konténer").value_or("-"), "konténer");  // no data of its own
  EXPECT_EQ(doc.FindPathValueNum("nettoar", -1), 100.5);
  // "export_szla_db" stands before "nettoar" in the document, so a path search starts from the top
  // and not from the last hit.
  EXPECT_EQ(doc.FindPathValueNum("export_szla_db", -1), 2);
  EXPECT_EQ(doc.FindPathValueNum("szlasorszam", -1), -1);  // "A-1" is no number
  EXPECT_EQ(doc.FindPathValueNum("nincs", 7), 7);
  EXPECT_EQ(doc.FindFirst("nettoar").nBeginLine(), 5);

  // Read into a document made without source, and again under the root it now has.
  TXmlDocument later;
  EXPECT_EQ(later.Read("<a><b/></a>"), 1);
  EXPECT_EQ(path_of(later.FindFirst("b")), "/a/b");
  // A second Read adds its nodes after the existing ones instead of replacing them: two nodes from
  // before, plus the comment and "c", make four.
  EXPECT_EQ(later.Read("<!-- utána --><c/>"), 1);
  EXPECT_EQ(later.nNodeCount(), 4);
  // 128 leaves out the declaration and asks for no indentation, yet each node at the top level
  // still ends its own line.
  EXPECT_EQ(later.ToString(128).value_or(""), "<a><b/></a>\n<!-- utána -->\n<c/>\n");
  // A failed Read returns 0 and leaves the document in its error state, in which even the "a" read
  // earlier is no longer found.
  EXPECT_EQ(later.Read("<d>"), 0);
  EXPECT_FALSE(later.FindFirst("a"));
}

TEST(TXmlSearch, IteratorsStayInsideTheirSubtree) {
  TXmlDocument doc(kInvoices);
  const TXMLNode fej = doc.FindFirst("fej");
  const TXMLNode first = doc.FindFirst("szamla");
  ASSERT_TRUE(fej && first);

  // "nev" exists, but only after the subtree.
  TXmlIterator in_fej(fej);
  // The depth of the starting node: "export" is at 1, "fej" at 2. The walk ends at the first node
  // that is not deeper than this.
  EXPECT_EQ(in_fej.nTopLevel(), 2);
  EXPECT_FALSE(in_fej.Find("nev"));
  // The walk stops where the subtree ends: the current node stays its last.
  EXPECT_EQ(in_fej.GetNode().cName(), "export_szla_db");

  TXmlIterator in_first(first);
  EXPECT_EQ(path_of(in_first.Find("nev")), "/export/szamlak/szamla/vevo/nev");
  // The first invoice holds a single "nev"; the second invoice's lies outside the subtree, so the
  // search ends here.
  EXPECT_FALSE(in_first.FindNext());
  // Back to the starting node itself, so the following Next gives its first child.
  in_first.Rewind();
  EXPECT_EQ(in_first.GetNode(), first);
  EXPECT_EQ(in_first.Next().cName(), "szlasorszam");
  EXPECT_EQ(in_first.Next().cName(), "vevo");
  in_first.SetContext();  // the walk now ends below "vevo"
  EXPECT_EQ(in_first.Next().cName(), "nev");
  // Without the new context "nettoar" would come next, as it follows "vevo" inside the same
  // invoice.
  EXPECT_FALSE(in_first.Next());

  // The scanning kinds find the next match with Next.
  TxmlIteratorScan scan(doc.oRoot());
  EXPECT_EQ(scan.Find("szamla").GetAttribute("sorszam"), "1");
  // Next repeats the criterion given to Find, whereas Next of TXmlIterator above steps to the
  // neighbouring node whatever its name.
  EXPECT_EQ(scan.Next().GetAttribute("sorszam"), "2");
  EXPECT_FALSE(scan.Next());
  TxmlIteratorRegex regex(doc.oRoot());
  EXPECT_EQ(regex.Find("export_.*").cName(), "export_datuma");
  EXPECT_EQ(regex.Next().cName(), "export_szla_db");
  EXPECT_FALSE(regex.Next());
}

TEST_F(XmlFiles, CreatesReadsAndWritesDocuments) {
  const std::string bom = "\xEF\xBB\xBF";
  // Makes the tree anew for each row. AddBelow returns a handle to the node in its new place,
  // which is how the child gets attached to "nyomtatvanyok".
  auto built = [] {
    TXmlDocument doc;
    TXMLNode root = doc.oRoot().AddBelow(TXMLNode::New(0, "nyomtatvanyok", {{"xmlns", "urn:x"}}));
    root.AddBelow(TXMLNode::New(0, "mezo", {{"eazon", "0A0001C001A"}}, "1 234 & <5>"));
    return doc;
  };
  struct Case {
    const char* what;
    std::function<TXmlDocument()> make;
    // No value means the default, which differs by method: ToString then writes flat, Write
    // indents.
    std::optional<int> style;
    std::string expected;  // the text written; with ".xml" or any other target: the file's content
    // Empty means the row checks ToString; otherwise it is the name given to Write.
    std::string target = {};
    // The name the file really gets: ".xml" is added to a name without an extension, so "bev"
    // becomes "bev.xml" while "bev.v2" stays.
    std::string written_as = {};
  };
  const std::string tree = "<nyomtatvanyok xmlns=\"urn:x\">\n  <mezo eazon=\"0A0001C001A\">1 234 &amp; &lt;5&gt;</mezo>\n"
                           "</nyomtatvanyok>\n";
  const std::string flat = "<nyomtatvanyok xmlns=\"urn:x\"><mezo eazon=\"0A0001C001A\">1 234 &amp; &lt;5&gt;</mezo>"
                           "</nyomtatvanyok>\n";
  const std::string header = R"(<?xml version="1.0" encoding="UTF-8"?>)";
  const std::string src = put("src.xml", bom + "<?xml version=\"1.0\"?>\n<a><b>x</b></a>\n");
  // Style values add up as bits: 1 indents, 16 drops the line break after the declaration, 128
  // drops the declaration, so 128 + 1 gives the bare indented tree. A declaration that came with
  // the source is repeated character by character, odd spacing included, while the elements are
  // written afresh, so a='1' becomes a="1". In the ISO-8859-2 row the letter must stay the single
  // byte F5. A document made from a bare node gets neither a declaration nor a closing line break.
  const Case cases[] = {
      {"from nothing, indented", built, 1, header + "\n" + tree},
      {"from nothing, default style 0", built, std::nullopt, header + "\n" + flat},
      {"no line break after the declaration", built, 16, header + flat},
      {"no declaration", built, 128 + 1, tree},
      {"written: no byte-order mark, indented by default", built, std::nullopt, header + "\n" + tree, "bev",
       "bev.xml"},
      {"written: a name with a point stays", built, 0, header + "\n" + flat, "bev.v2", "bev.v2"},
      {"written: bit 16 keeps the declaration without a break", built, 16, header + flat, "x.xml", "x.xml"},
      {"a text's own declaration is the header",
       [] { return TXmlDocument("<?xml version= \"1.0\" encoding=\"utf-8\"?><r a='1'/>"); }, 0,
       "<?xml version= \"1.0\" encoding=\"utf-8\"?>\n<r a=\"1\"/>\n"},
      {"a file read with a byte-order mark writes it back", [&] { return TXmlDocument(src); }, std::nullopt,
       bom + "<?xml version=\"1.0\"?>\n<a>\n  <b>x</b>\n</a>\n", "back", "back.xml"},
      {"an ISO-8859-2 document is written in its encoding",
       [] { return TXmlDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><n>\xF5</n>"); }, 0,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>\n<n>\xF5</n>\n"},
      {"written: a declaration node of its own stands for the header",
       [] {
         TXmlDocument doc;
         doc.oRoot().AddBelow(TXMLNode::New(2, "xml", {}, "version=\"1.0\""));
         doc.oRoot().AddBelow(TXMLNode::New(0, "r"));
         return doc;
       },
       1, "<?xml version=\"1.0\"?>\n<r/>\n", "pi.xml", "pi.xml"},
      {"a node becomes the root", [] { return TXmlDocument(TXMLNode::New(0, "k", {}, "v")); }, 0, "<k>v</k>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXmlDocument doc = c.make();
    ASSERT_EQ(doc.nStatus(), 1) << doc.ErrorMsg();
    if (c.target.empty()) {
      EXPECT_EQ(doc.ToString(c.style).value_or("<nothing>"), c.expected);
      continue;
    }
    EXPECT_TRUE(doc.Write(file(c.target), c.style));
    EXPECT_EQ(slurp(file(c.written_as)), c.expected);
  }
  // The name without its extension must not appear beside "bev.xml".
  EXPECT_FALSE(fs::exists(file("bev")));
  // The byte-order mark is kept apart from the text, which lets Write put it back in front of the
  // declaration.
  EXPECT_TRUE(TXmlDocument(src).cSignature() == bom);
  EXPECT_TRUE(TXmlDocument().cSignature().empty());

  // An open file: read from its start and rewound, written where it stands.
  const int fd = ::open(src.c_str(), O_RDONLY);
  ::lseek(fd, 5, SEEK_SET);
  TXmlDocument from_handle(XmlFileHandle{fd});
  ::close(fd);
  // The descriptor is already closed here, so the document must have taken in the whole content
  // while it was built. It was also left at offset 5, inside the declaration, and the read still
  // has to succeed.
  EXPECT_EQ(from_handle.nStatus(), 1);
  EXPECT_EQ(path_of(from_handle.FindFirst("b")), "/a/b");
  const int out = ::open(file("h.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_TRUE(from_handle.Write(XmlFileHandle{out}, 0));
  ::close(out);
  // Equal byte for byte, mark included: the source has no white space between its elements, so
  // style 0 reproduces it.
  EXPECT_EQ(slurp(file("h.out")), slurp(src));
}

TEST_F(XmlFiles, BadSourcesKeepStatusZeroAndSearchNothing) {
  // 300 nested elements, more than the depth the reader accepts.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<d>";
  for (int i = 0; i < 300; ++i) deep += "</d>";
  // Each entity repeats the one before it ten times: "a" is 10 characters, "b" 100, and "j", nine
  // steps on, would be 10 to the 10th. The reader has to give up before expanding it.
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n<!ENTITY a \"aaaaaaaaaa\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + static_cast<char>(c - 1) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<l>&j;</l>\n";
  // The file exists, so the external entity row must fail because such entities are refused and
  // not because the file is missing.
  const std::string secret = put("secret.txt", "titok");
  struct Case {
    const char* what;
    std::string source;
    // As used here, 0 is success, 1 a file that cannot be opened and 4 a text that cannot be
    // parsed.
    int error;
    std::string message_part;
    // A negative value means the line is not checked.
    long line = -1;
    bool dtd = false;  // HasDtd of a document read
  };
  // The constructor takes a string as XML text when it begins with a declaration and as a file
  // name otherwise, so "<a/>" ends as a missing file. Read, by contrast, accepts text without a
  // declaration. In the first row the closing tag that does not match stands on the third line,
  // which is the line reported.
  const Case cases[] = {
      {"not well-formed", "<?xml version=\"1.0\"?>\n<a>\n<b></a>", 4, "mismatch", 3},
      {"a text without declaration names a file", "<a/>", 1, "<a/>"},
      {"a missing file", file("nincs.xml"), 1, "nincs.xml"},
      {"an external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
                                 "\">]><r>&x;</r>",
       4, "external entity"},
      {"an external DTD is not fetched", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://192.0.2.1/r.dtd\"><r/>",
       0, "", -1, true},
      {"an internal DOCTYPE is read and told", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>", 0, "", -1,
       true},
      {"a document without DOCTYPE", "<?xml version=\"1.0\"?><r/>", 0, ""},
      {"an entity bomb", bomb, 4, "entity"},
      {"a tree deeper than the reader's limit", "<?xml version=\"1.0\"?>" + deep, 4, "depth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TXmlDocument doc(c.source);
    EXPECT_EQ(doc.nError(), c.error) << doc.ErrorMsg();
    // An empty part is found in any message, so rows without one pass here.
    EXPECT_NE(doc.ErrorMsg().find(c.message_part), std::string::npos) << doc.ErrorMsg();
    if (c.line >= 0) {
      EXPECT_EQ(doc.nLine(), c.line);
    }
    if (c.error == 0) {
      EXPECT_EQ(doc.nStatus(), 1);
      EXPECT_EQ(doc.HasDtd(), c.dtd);
      continue;
    }
    EXPECT_EQ(doc.nStatus(), 0);
    // Once the status is 0 each search returns an empty node, and ToString and Write fail instead
    // of giving out a partial tree.
    EXPECT_FALSE(doc.FindFirst("r"));
    EXPECT_FALSE(doc.FindFirstRegex(".*"));
    EXPECT_FALSE(doc.FindNext());
    EXPECT_FALSE(doc.FindPath("r"));
    EXPECT_FALSE(doc.ToString());
    EXPECT_FALSE(doc.Write(file("out.xml")));
    // Write must refuse before it creates the target, or an empty file would be left behind.
    EXPECT_FALSE(fs::exists(file("out.xml")));
    EXPECT_EQ(doc.ToString(), std::nullopt);
  }
  EXPECT_EQ(slurp(secret), "titok");

  // A file that cannot be written fails, and an older file of the name stays as it was.
  TXmlDocument doc;
  doc.oRoot().AddBelow(TXMLNode::New(0, "r"));
  EXPECT_FALSE(doc.Write(file("no/such/folder/x.xml")));
  // A document made from nothing starts with status 1, so it is the failed Write that changes it.
  EXPECT_EQ(doc.nStatus(), 0);
  EXPECT_EQ(doc.nError(), 1);
}

TEST(XmlText, EscapesAndTidies) {
  struct Case {
    std::function<std::string(std::string_view)> fn;
    std::string in, out;
  };
  // An ampersand is escaped even when it already begins an entity, so "&lt;" gives "&amp;lt;". The
  // sequence ";####;" also comes out as "&amp;", hence two of them in that row. XMLTIDYSTR drops
  // tabs and line breaks that touch the text, and turns CDATA into escaped text; an empty section
  // leaves nothing.
  const Case cases[] = {
      {XMLESCAPE, "plain text, 100%", "plain text, 100%"},
      {XMLESCAPE, "&lt;", "&amp;lt;"},
      {XMLESCAPE, "a<b>c 'd' \"e\"", "a&lt;b&gt;c &apos;d&apos; &quot;e&quot;"},
      {XMLESCAPE, ";####;&", "&amp;&amp;"},
      {XMLTIDYSTR, "<a>\n\tvalue\r\n</a>", "<a>value</a>"},
      {XMLTIDYSTR, "<a>\n\t value</a>", "<a>\n\t value</a>"},  // only a run right before the text
      {XMLTIDYSTR, "<a>\n  <b>x</b>\n</a>", "<a>\n  <b>x</b>\n</a>"},  // a blank ends the run
      {XMLTIDYSTR, "<n>\tÖdön\t</n>", "<n>Ödön</n>"},
      {XMLTIDYSTR, "<a><![CDATA[x < y & \"z\"]]></a><b><![CDATA[]]></b>",
       "<a>x &lt; y &amp; &quot;z&quot;</a><b></b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.in), c.out) << c.in;
}

TEST_F(XmlFiles, TidiedFileReadsAsItsText) {
  const std::string path =
      put("be.xml", "<?xml version=\"1.0\"?>\n<a>\n\t<b><![CDATA[1 < 2]]></b>\n\t<c>\n\t\tÖdön\n\t</c>\n</a>");
  // XMLTIDY returns the file's text, not a path. The text begins with a declaration, so the
  // constructor parses it.
  TXmlDocument doc(XMLTIDY(path));
  // The CDATA content was escaped by the tidying and is unescaped by the parser, so the value
  // comes back unchanged.
  EXPECT_EQ(doc.FindPathValue("a/b").value_or("-"), "1 < 2");
  EXPECT_EQ(doc.FindPathValue("a/c").value_or("-"), "Ödön");
  EXPECT_EQ(XMLTIDY(file("nincs.xml")), "");
}

TEST(TXmlNode, AttributesDataAndArrays) {
  OwnedNode n = TXMLNode::New(0, "mezo", {{"eazon", "0A"}, {"tipus", "N"}}, "5");
  EXPECT_EQ(n->nType(), 0);
  EXPECT_EQ(n->AttribCount(), 2);
  // Attributes are numbered from 1, so index 0 is out of range.
  EXPECT_EQ(n->GetAttribute(1), "0A");
  EXPECT_EQ(n->GetAttribute("tipus"), "N");
  // The initializers run in the order listed, while the node still has two attributes. That is why
  // index 3 misses here but is found by GetPair after "uj" has been added.
  struct Miss {
    std::optional<std::string> got;
  } misses[] = {{n->GetAttribute("")}, {n->GetAttribute("nincs")}, {n->GetAttribute(0)}, {n->GetAttribute(3)},
                {n->SetAttribute(3, "x")}, {n->SetAttribute("", "x")}};
  for (const Miss& m : misses) EXPECT_EQ(m.got, std::nullopt);
  // Values are set and returned unescaped; the escaping appears in ToString.
  EXPECT_EQ(n->SetAttribute(2, "S & <"), "S & <");
  // An unknown name adds an attribute at the end, while an index can only change an existing one.
  EXPECT_EQ(n->SetAttribute("uj", "1"), "1");
  EXPECT_EQ(n->GetKeys(), (std::vector<std::string>{"eazon", "tipus", "uj"}));
  EXPECT_EQ(n->GetValues(), (std::vector<std::string>{"0A", "S & <", "1"}));
  EXPECT_EQ(n->GetPair(3), (XmlAttribute{"uj", "1"}));
  const XmlNodeArray a = n->ToArray();
  EXPECT_EQ(a.type, 0);
  EXPECT_EQ(a.name, "mezo");
  EXPECT_EQ(a.attributes.size(), 3u);
  EXPECT_EQ(a.data, "5");
  EXPECT_EQ(n->ToString(), "<mezo eazon=\"0A\" tipus=\"S &amp; &lt;\" uj=\"1\">5</mezo>");
  n->SetData("");
  EXPECT_EQ(n->cData(), "");

  // Types other than the ones the model knows give nothing; the others keep their data.
  EXPECT_FALSE(TXMLNode::New(3, "x"));
  EXPECT_EQ(TXMLNode::New(1, std::nullopt, {}, "megjegyzés")->ToString(), "<!--megjegyzés-->");
  EXPECT_EQ(TXMLNode::New(2, "pi", {}, "a=1")->cData(), "a=1");
  EXPECT_EQ(TXMLNode::New(5, std::nullopt, {}, "x<y")->ToString(), "<![CDATA[x<y]]>");
  // A node without a parent is the start of its own path.
  EXPECT_EQ(TXMLNode::New(0, "a", {}, std::nullopt)->Path(), "/a");
  EXPECT_EQ(TXMLNode::New(1)->Path(), std::nullopt);  // no name
}

TEST(TXmlNode, LinksUnlinksAndClonesAcrossOwners) {
  // Lists the names of the direct children in order, each followed by a space.
  auto names = [](TXMLNode parent) {
    std::string out;
    for (TXMLNode c = parent.oChild(); c; c = c.oNext()) out += c.cName() + " ";
    return out;
  };
  TXmlDocument doc;
  TXMLNode root = doc.oRoot().AddBelow(TXMLNode::New(0, "r"));
  TXMLNode b = root.AddBelow(TXMLNode::New(0, "b"));
  // The insert calls return the node that was inserted, not the one they were called on.
  EXPECT_EQ(b.InsertBefore(TXMLNode::New(0, "a")).cName(), "a");
  EXPECT_EQ(b.InsertAfter(TXMLNode::New(0, "c")).cName(), "c");
  EXPECT_EQ(root.InsertBelow(TXMLNode::New(0, "first")).cName(), "first");
  EXPECT_EQ(root.AddBelow(TXMLNode::New(0, "last")).cName(), "last");
  EXPECT_EQ(names(root), "first a b c last ");
  EXPECT_EQ(b.oPrev().cName(), "a");
  EXPECT_EQ(b.oParent(), root);
  EXPECT_EQ(b.Depth(), 2);
  EXPECT_EQ(doc.oRoot().Depth(), 0);
  EXPECT_EQ(doc.oRoot().Path(), "");
  EXPECT_EQ(b.Path(), "/r/b");
  EXPECT_EQ(doc.oRoot().nType(), 6);

  // Links that cannot be made leave everything where it was.
  OwnedNode loose = TXMLNode::New(0, "loose");
  EXPECT_FALSE(loose->InsertBefore(TXMLNode::New(0, "x")));  // no parent
  // "b" lies below "root", so this link would make a cycle.
  EXPECT_FALSE(b.AddBelow(root));                           // into its own subtree
  // The document node is the top of its tree and can have no siblings.
  EXPECT_FALSE(doc.oRoot().InsertAfter(TXMLNode::New(0, "x")));
  EXPECT_FALSE(loose->Unlink());
  EXPECT_EQ(names(root), "first a b c last ");

  // A node moved within its tree, and one unlinked that outlives its document.
  root.AddBelow(root.oChild());
  EXPECT_EQ(names(root), "a b c last first ");
  OwnedNode kept;
  OwnedNode copy, alone;
  {
    TXmlDocument ns(R"(<?xml version="1.0"?><p:r xmlns:p="urn:p" xml:lang="hu"><p:k p:x="1" xml:lang="hu">t<p:m/></p:k></p:r>)");
    ASSERT_EQ(ns.nStatus(), 1) << ns.ErrorMsg();
    TXMLNode k = ns.FindFirst("p:k");
    EXPECT_EQ(k.GetAttribute("p:x"), "1");
    // The prefix "p" is declared on the parent, so a node leaving it has to take the declaration
    // along. CloneTree copies the children too; Clone keeps the attributes and the text "t" but
    // not "p:m".
    copy = k.CloneTree();
    alone = k.Clone();
    kept = k.Unlink();
    EXPECT_FALSE(ns.FindFirst("p:k"));
    // The declaration is copied to the node that leaves, not taken from the root.
    EXPECT_EQ(ns.oRoot().oChild().GetAttribute("xmlns:p"), "urn:p");
  }
  // "ns" is destroyed by now, so the unlinked node and both copies must own all they need, the
  // namespace included.
  EXPECT_EQ(kept->Path(), "/p:k");
  EXPECT_EQ(kept->oParent(), TXMLNode());
  const std::string expected = R"(<p:k xmlns:p="urn:p" p:x="1" xml:lang="hu">t<p:m/></p:k>)";
  EXPECT_EQ(kept->ToString(), expected);
  EXPECT_EQ(copy->ToString(), expected);
  EXPECT_EQ(alone->ToString(), R"(<p:k xmlns:p="urn:p" p:x="1" xml:lang="hu">t</p:k>)");
  TXMLNode moved = root.AddBelow(std::move(kept));
  // Ownership passed to the tree, so the owner is empty and the returned handle is the way to
  // reach the node.
  EXPECT_FALSE(kept);
  EXPECT_EQ(moved.Path(), "/r/p:k");
  root.AddBelow(std::move(copy));
  // The closing "</r>" in the searched text proves that the copy became the last child.
  EXPECT_NE(doc.ToString(0).value_or("").find(R"(<p:k xmlns:p="urn:p" p:x="1" xml:lang="hu">t<p:m/></p:k></r>)"),
            std::string::npos)
      << doc.ToString(0).value_or("");

  // Moved into another document and back, then the first document goes.
  TXmlDocument other;
  TXMLNode oroot = other.oRoot().AddBelow(TXMLNode::New(0, "o"));
  oroot.AddBelow(moved);
  // The handle stays valid when its node changes documents, and its path follows the new parent.
  EXPECT_EQ(moved.Path(), "/o/p:k");
  {
    TXmlDocument gone;
    TXMLNode g = gone.oRoot().AddBelow(TXMLNode::New(0, "g"));
    g.AddBelow(moved);
    // The node leaves "gone" just before that document is destroyed, so nothing in it may still
    // depend on the document it passed through. Its text is also unchanged, with the namespace
    // declared once.
    oroot.AddBelow(g.oChild());
  }
  EXPECT_EQ(oroot.oChild().ToString(), expected);
}

// A file of about 2 MB with what real exports hold: attributes, entities, accented letters,
// comments, instructions, CDATA, mixed content and empty elements.
std::string big_document() {
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?stylesheet href=\"a.xsl\"?>\n<!-- exported -->\n"
      << "<export xmlns=\"urn:export\" xmlns:e=\"urn:ext\">\n";
  // A round writes about 300 bytes, so some 6,500 rounds are needed. With nine elements, comments
  // and instructions in each, that makes about 58,000 nodes, which is above the 50,000 the test
  // asks for.
  for (int i = 0; out.tellp() < 2'000'000; ++i) {
    out << "  <szamla sorszam=\"" << i << "\" e:tipus=\"a&amp;b &lt;&quot;&apos;\">\n"
        << "    <vevo><nev>Árvíztűrő tükörfúrógép " << i << " &amp; Tsa</nev><ures/></vevo>\n"
        << "    <megj>Vegyes <b>tartalom</b> itt &#x151;</megj>\n"
        << "    <e:adat><![CDATA[<nyers> & adat]]></e:adat>\n"
        << "    <!-- tétel " << i << " -->\n"
        << "    <?feldolgoz sor=\"" << i << "\"?>\n"
        << "  </szamla>\n";
  }
  out << "</export>\n";
  return out.str();
}

// Runs xmllint and returns the canonical form, in which attribute order, quoting, CDATA and
// empty-element spelling no longer differ. The error output is joined to the result so that a
// failure can be shown. The path is put in single quotes and must not contain one itself.
std::string c14n(const std::string& path) {
  std::string out;
  FILE* p = ::popen(("xmllint --c14n '" + path + "' 2>&1").c_str(), "r");
  if (!p) return "<xmllint missing>";
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int rc = ::pclose(p);
  // A failure returns a short marker with the first 200 characters of the output.
  return rc == 0 ? out : "<xmllint failed: " + out.substr(0, 200) + ">";
}

TEST_F(XmlFiles, RoundTripOfALargeFileIsCanonicallyEqual) {
  const std::string source = put("nagy.xml", big_document());
  ASSERT_GE(fs::file_size(source), 2'000'000u);
  TXmlDocument doc(source);
  ASSERT_EQ(doc.nStatus(), 1) << doc.ErrorMsg();
  EXPECT_GT(doc.nNodeCount(), 50'000);
  // The default, which indents when writing, and style 0. Canonical form keeps white space in
  // content, so the source's own line breaks and indentation have to come back in both.
  for (std::optional<int> style : {std::optional<int>(), std::optional<int>(0)}) {
    ASSERT_TRUE(doc.Write(file("vissza.xml"), style));
    const std::string expected = c14n(source);
    // If xmllint is missing or fails, both sides could be the same short marker and compare equal.
    // Demanding more than a million characters rules that out.
    ASSERT_GT(expected.size(), 1'000'000u) << expected.substr(0, 200);
    // Compared as a truth value, so a mismatch does not print two texts of over a megabyte.
    EXPECT_TRUE(expected == c14n(file("vissza.xml")));
  }
}

}  // namespace
}  // namespace docout
