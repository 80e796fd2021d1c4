// XML documents: a node tree read from a file or a text, built by the program, searched
// by iterators and written back; a thin layer over libxml2's parser, writer and tree.
//
// The node model the program sees:
//   - a node is an element (type 0), a comment (1), a processing instruction (2), a text (4),
//     a CDATA section (5) or the document root (6);
//   - an element's text and CDATA children are its data (cData), not nodes of the walk:
//     oChild, oNext, oPrev, NextInTree and the iterators pass over them, and over the DTD;
//   - names are qualified names as written ("p:tag"); attributes keep their order, namespace
//     declarations ("xmlns", "xmlns:p") first.
//
//  Rule 1: every libxml2 node belongs to exactly one owner: a TXmlDocument, or an OwnedNode
//          holding a node that is in no document (a new, cloned or unlinked one). Linking an
//          OwnedNode into a tree hands its node over; when an owner goes, its nodes go with it.
//  Rule 2: a TXMLNode is a plain reference, like a pointer: it owns nothing and is valid while
//          the owner of its node lives and the node is not freed. So is the document that
//          GetContext gives, and any TXmlDocument made over a TXMLNode.
//  Rule 3: a node moved between owners is adopted by libxml2 (its namespace references and
//          strings re-homed), so no node ever points into a tree that may be freed before it.
//  Rule 4: the reader never loads an external entity or a DTD and never reaches the network;
//          a document declaring an external entity, an entity bomb or a tree deeper than
//          libxml2's limit is refused: status 0 and the reader's error text.
//  Rule 5: texts in and out are the document's own (UTF-8 unless its declaration names another
//          encoding); callers convert to and from code page 852 with their converters. Only
//          ErrorMsg, which goes to the screen, answers in code page 852.
//  Rule 6: libxml2 is loaded at the first document or node made (xml_library.h). Without it
//          no node is made (New answers nothing) and a document is neither read nor made:
//          status 0 and the loader's words as its error, so nothing is ever written from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace framework {
class Regex;
}

namespace docout {

//! An attribute: name and value.
using XmlAttribute = std::pair<std::string, std::string>;
//! Attributes in their order.
using XmlAttributes = std::vector<XmlAttribute>;

//! An open file descriptor given as a source or target ("a file handle").
struct XmlFileHandle {
  int fd = -1;
};

class OwnedNode;

//! What ToArray gives: {type, name, attributes, data}.
struct XmlNodeArray {
  int type = 0;
  std::string name;
  XmlAttributes attributes;
  std::string data;
};

//! A reference to a node of a tree (Rule 2); empty means "nothing".
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(_xmlNode* node) : node_(node) {}

  //! A new node in no document. The type only when it is one of 0, 1, 2, 4, 5 (else nothing);
  //! the name for elements and processing instructions; the data as the node's text.
  static OwnedNode New(int type = 0, std::optional<std::string> name = std::nullopt, XmlAttributes attributes = {},
                       std::optional<std::string> data = std::nullopt);

  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(const TXMLNode&, const TXMLNode&) = default;
  _xmlNode* raw() const { return node_; }

  // ---- Data ------------------------------------------------------------------------------
  int nType() const;
  //! The element's (or instruction's) name; empty for other nodes.
  std::string cName() const;
  XmlAttributes aAttributes() const;
  //! Line of the source where the node began; 0 for a node the program made.
  long nBeginLine() const;
  //! The text content: an element's direct text and CDATA (empty when it is only the blanks
  //! between child elements); a comment's or instruction's content.
  std::string cData() const;
  //! Replaces the node's data with `data` (nothing with an empty text).
  void SetData(std::string_view data) const;
  TXMLNode oNext() const;
  TXMLNode oPrev() const;
  //! Nothing for a node without parent (a document root, or a node that an OwnedNode holds).
  TXMLNode oParent() const;
  TXMLNode oChild() const;

  // ---- Copy, link, unlink ---------------------------------------------------------------
  //! The node with its attributes and data, without child nodes.
  OwnedNode Clone() const;
  //! The node with its whole subtree.
  OwnedNode CloneTree() const;
  //! Takes the node out of its tree; the caller owns it from then on. A node without a parent
  //! (or a document root) gives nothing.
  OwnedNode Unlink() const;
  //! Link `node` as previous or next sibling, first or last child of this node and give it back;
  //! nothing (and `node` stays where it was) when the link is impossible: a sibling of a node
  //! without parent, a child of a node that cannot have one, or a node into its own subtree.
  TXMLNode InsertBefore(OwnedNode&& node) const;
  TXMLNode InsertAfter(OwnedNode&& node) const;
  TXMLNode InsertBelow(OwnedNode&& node) const;
  TXMLNode AddBelow(OwnedNode&& node) const;
  //! The same for a node that lives in a tree: it is moved from where it was.
  TXMLNode InsertBefore(TXMLNode node) const;
  TXMLNode InsertAfter(TXMLNode node) const;
  TXMLNode InsertBelow(TXMLNode node) const;
  TXMLNode AddBelow(TXMLNode node) const;

  // ---- Walking ---------------------------------------------------------------------------
  //! The first child; else the next sibling; else the next sibling of the nearest ancestor
  //! that has one; else nothing.
  TXMLNode NextInTree() const;
  int Depth() const;
  //! "" for the document root, "/" + name without parent, else the parent's path + "/" + name;
  //! nothing for a node without name or under a node without path.
  std::optional<std::string> Path() const;

  // ---- Attributes (positions from 1) -----------------------------------------------------
  std::optional<std::string> GetAttribute(std::string_view name) const;
  std::optional<std::string> GetAttribute(int position) const;
  //! Sets or adds the attribute; gives the value.
  std::optional<std::string> SetAttribute(std::string_view name, std::string_view value) const;
  //! Changes the attribute at `position`; nothing when there is none there.
  std::optional<std::string> SetAttribute(int position, std::string_view value) const;
  int AttribCount() const;
  std::vector<std::string> GetValues() const;
  std::vector<std::string> GetKeys() const;
  std::optional<XmlAttribute> GetPair(int position) const;
  XmlNodeArray ToArray() const;

  // ---- Writing (style bit 1 indents) -----------------------------------------------------
  std::string ToString(int style = 0) const;
  bool Write(XmlFileHandle file, int style = 0) const;

 private:
  // where: 0 before, 1 after, 2 first child, 3 last child.
  TXMLNode Link(_xmlNode* node, int where) const;
  TXMLNode LinkOwned(OwnedNode& node, int where) const;
  TXMLNode LinkMoved(TXMLNode node, int where) const;
  _xmlNode* node_ = nullptr;
};

//! Owns a node, with its subtree, that is in no document (Rule 1).
class OwnedNode {
 public:
  OwnedNode() = default;
  ~OwnedNode();
  OwnedNode(OwnedNode&& other) noexcept;
  OwnedNode& operator=(OwnedNode&& other) noexcept;
  OwnedNode(const OwnedNode&) = delete;
  OwnedNode& operator=(const OwnedNode&) = delete;

  explicit operator bool() const { return node_ != nullptr; }
  TXMLNode node() const { return TXMLNode(node_); }
  operator TXMLNode() const { return node(); }
  const TXMLNode* operator->() const { return &ref_; }

 private:
  friend class TXMLNode;
  friend class TXmlDocument;
  //! Owns `node`, made in `holder`, with the holder; nothing (and the holder freed) for no node.
  static OwnedNode hold(_xmlDoc* holder, _xmlNode* node);
  //! Takes `node` out of its tree into a holder of its own.
  static OwnedNode adopt(_xmlNode* node);
  //! Gives the node up to a tree that takes it over.
  _xmlNode* release();

  _xmlDoc* holder_ = nullptr;
  _xmlNode* node_ = nullptr;
  TXMLNode ref_;
};

//! Search criteria: each one that is set must hold.
struct XmlCriteria {
  std::optional<std::string> name, attribute, value, data;
};

//! Walks the subtree under a top node in document order and finds nodes by criteria.
class TXmlIterator {
 public:
  explicit TXmlIterator(TXMLNode top);
  virtual ~TXmlIterator();
  TXmlIterator(TXmlIterator&&) noexcept;
  TXmlIterator& operator=(TXmlIterator&&) noexcept;

  //! Regular-expression mode: names, attribute names and values must match the patterns as
  //! a whole, data must contain a match.
  bool lRegex = false;

  //! The next node in document order below the top, or nothing (the current node unchanged).
  virtual TXMLNode Next();
  void Rewind() { node_ = top_; }
  TXMLNode GetNode() const { return node_; }
  //! The current node becomes the top.
  void SetContext();
  TXMLNode Find(std::optional<std::string> name, std::optional<std::string> attribute = std::nullopt,
                std::optional<std::string> value = std::nullopt, std::optional<std::string> data = std::nullopt);
  TXMLNode FindNext();
  int nTopLevel() const { return top_level_; }

 protected:
  TXMLNode StepNext();

 private:
  bool Matches(TXMLNode node) const;
  //! The criterion's pattern, compiled once per Find.
  const framework::Regex* Pattern(int which) const;

  XmlCriteria criteria_;
  std::unique_ptr<framework::Regex> patterns_[4];
  int top_level_ = 0;
  TXMLNode node_, top_;
};

//! An iterator whose Next finds the next node that matches.
class TxmlIteratorScan : public TXmlIterator {
 public:
  using TXmlIterator::TXmlIterator;
  TXMLNode Next() override { return FindNext(); }
};

//! The same in regular-expression mode.
class TxmlIteratorRegex : public TxmlIteratorScan {
 public:
  explicit TxmlIteratorRegex(TXMLNode top) : TxmlIteratorScan(top) { lRegex = true; }
};

//! An XML document: its root, its declaration, the byte-order mark it came with, and an
//! iterator over the root for searches.
class TXmlDocument {
 public:
  //! An empty document: a root of type 6 and the declaration of version 1.0 in UTF-8.
  explicit TXmlDocument(std::optional<int> style = std::nullopt);
  //! A text holding "<?xml" in any case is a document; any other text names a file.
  explicit TXmlDocument(std::string_view source, std::optional<int> style = std::nullopt);
  TXmlDocument(const char* source, std::optional<int> style = std::nullopt)
      : TXmlDocument(std::string_view(source), style) {}
  //! Read from an open file, which is rewound before and after.
  explicit TXmlDocument(XmlFileHandle file, std::optional<int> style = std::nullopt);
  //! The node becomes the root and the document owns it.
  explicit TXmlDocument(OwnedNode&& root, std::optional<int> style = std::nullopt);
  //! A view whose root is a node of another tree (Rule 2).
  explicit TXmlDocument(TXMLNode root, std::optional<int> style = std::nullopt);
  ~TXmlDocument();
  TXmlDocument(TXmlDocument&&) noexcept;
  TXmlDocument& operator=(TXmlDocument&&) noexcept;
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  //! Parses a text (or an open file) under the root; the new status is the result.
  int Read(std::string_view text, std::optional<int> style = std::nullopt);
  int Read(XmlFileHandle file, std::optional<int> style = std::nullopt);

  //! Style bit 1 indents, bit 16 leaves out the line break after the declaration, bit 128
  //! the declaration itself. Nothing while the status is not 1.
  std::optional<std::string> ToString(std::optional<int> style = std::nullopt) const;
  //! Writes the document to a file (".xml" added to a name without a point; the file is
  //! replaced only when written whole) or to an open file.
  bool Write(std::string_view target, std::optional<int> style = std::nullopt);
  bool Write(XmlFileHandle target, std::optional<int> style = std::nullopt);

  // ---- Searches: nothing while the status is not 1 ---------------------------------------
  TXMLNode FindFirst(std::optional<std::string> name, std::optional<std::string> attribute = std::nullopt,
                     std::optional<std::string> value = std::nullopt, std::optional<std::string> data = std::nullopt);
  TXMLNode FindFirstRegex(std::optional<std::string> name, std::optional<std::string> attribute = std::nullopt,
                          std::optional<std::string> value = std::nullopt,
                          std::optional<std::string> data = std::nullopt);
  TXMLNode FindNext();
  TXMLNode Next();
  TXMLNode CurNode() const;
  //! A document whose root is the current node (a view, Rule 2).
  TXmlDocument GetContext() const;
  //! The node found by the last element of `path` whose own path ends with `path`.
  TXMLNode FindPath(std::string_view path);
  std::optional<std::string> FindPathValue(std::string_view path,
                                           std::optional<std::string> fallback = std::nullopt);
  double FindPathValueNum(std::string_view path, double fallback = 0);

  //! What went wrong, in code page 852: the reader's line and text, or the file's name and reason.
  std::string ErrorMsg() const;

  TXMLNode oRoot() const { return root_; }
  int nStatus() const { return status_; }
  //! The last text or file read declared a DOCTYPE (internal subset or external reference).
  //! The reader neither fetches nor applies it; a caller that takes no DTD refuses on this.
  bool HasDtd() const { return has_dtd_; }
  int nError() const { return error_; }
  long nLine() const { return line_; }
  long nNodeCount() const { return node_count_; }
  const std::string& cSignature() const { return signature_; }
  const std::string& cHeader() const { return header_; }
  //! The default write style.
  std::optional<int> nStyle;

 private:
  void Reset(std::optional<int> style);
  void NewRoot();
  void MakeIterator();
  void Fail(int error, std::string message);
  int Parse(std::string_view content, int fd);
  bool WriteAll(int fd, std::optional<int> style);
  bool Searchable() const { return status_ == 1 && iterator_ != nullptr; }

  struct DocFree {
    void operator()(_xmlDoc* doc) const;
  };
  std::unique_ptr<_xmlDoc, DocFree> doc_;  // the owned root document, if any
  OwnedNode owned_root_;                    // the owned root node, if any
  TXMLNode root_;
  std::unique_ptr<TXmlIterator> iterator_;
  int status_ = 1;
  bool has_dtd_ = false;
  int error_ = 0;
  long line_ = 1;
  long node_count_ = 0;
  std::string signature_;
  std::string header_;
  std::string message_;  // the reader's or the file layer's text, UTF-8
};

}  // namespace docout
