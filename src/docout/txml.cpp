// XML documents over libxml2: the node model, ownership, the reader's safety and the writer.
// libxml2 is reached through its late-loaded table (xml_library.h) at every call: once the
// library is in, asking for the table is one atomic load.
#include "docout/txml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "docout/xml_library.h"
#include "framework/helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/strfn.h"

namespace docout {
namespace {

// The documents that hold a node no tree owns carry this mark, so that such a node reads
// as one without parent.
int holder_mark;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewHeader = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Rule 4: no DTD, no external entity, no network; entity expansion and depth stay under
// libxml2's own limits (no huge-tree option).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NODICT | XML_PARSE_BIG_LINES;

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
std::string S(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : std::string(); }

bool is_doc(const xmlNode* n) { return n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE; }
bool is_holder(const xmlNode* n) { return is_doc(n) && n->_private == &holder_mark; }
// Nodes of the walk; text belongs to its element as data.
bool visible(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE;
}
bool is_data(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_ENTITY_REF_NODE;
}

xmlNode* first_visible(xmlNode* n) {
  while (n && !visible(n)) n = n->next;
  return n;
}
xmlNode* last_visible(xmlNode* n) {
  while (n && !visible(n)) n = n->prev;
  return n;
}
xmlNode* real_parent(const xmlNode* n) {
  xmlNode* p = n->parent;
  return p && !is_holder(p) ? p : nullptr;
}
bool inside(const xmlNode* node, const xmlNode* subtree) {
  for (const xmlNode* n = node; n; n = n->parent)
    if (n == subtree) return true;
  return false;
}

// A node's name as written in the source, prefix included.
std::string qualified_name(const xmlNode* n) {
  if (n->type == XML_PI_NODE) return S(n->name);
  if (n->type != XML_ELEMENT_NODE) return {};
  if (n->ns && n->ns->prefix) return S(n->ns->prefix) + ":" + S(n->name);
  return S(n->name);
}
bool name_is(const xmlNode* n, const std::string& name) {
  if (n->type == XML_ELEMENT_NODE && !(n->ns && n->ns->prefix))
    return std::strcmp(reinterpret_cast<const char*>(n->name), name.c_str()) == 0;
  return n->type != XML_PI_NODE && n->type != XML_ELEMENT_NODE ? false : qualified_name(n) == name;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

std::string content_of(const xmlNode* n) {
  xmlChar* c = libxml().node_get_content(n);
  std::string out = S(c);
  libxml().free(c);
  return out;
}

void free_doc(xmlDoc* doc) {
  if (doc) libxml().free_doc(doc);
}

xmlDoc* new_holder() {
  xmlDoc* doc = libxml().new_doc(BAD_CAST "1.0");
  doc->_private = &holder_mark;
  return doc;
}

// Moves `n` (out of any tree) into `to`, re-homing its namespaces and strings (Rule 3).
void adopt_into(xmlNode* n, xmlDoc* to, xmlNode* parent) {
  if (n->doc == to) return;
  if (parent && is_doc(parent)) parent = nullptr;
  libxml().dom_wrap_adopt_node(nullptr, n->doc, n, to, parent, 0);
}

// Once linked, a node declares on itself the namespaces it uses that nothing above declares,
// so it is written as well-formed XML and points into no document's spare declarations.
void declare_namespaces(xmlNode* n) {
  if (n && n->type == XML_ELEMENT_NODE) libxml().dom_wrap_reconcile_namespaces(nullptr, n, 0);
}

// ---- The reader's errors -----------------------------------------------------------------

struct ReaderErrors {
  std::string message;
  long line = 0;
};

void collect_error(void* ctx, xmlError* error) {
  auto* errors = static_cast<ReaderErrors*>(ctx);
  if (!error || error->level < XML_ERR_ERROR || !errors->message.empty()) return;
  errors->message = error->message ? error->message : "XML error";
  while (!errors->message.empty() && (errors->message.back() == '\n' || errors->message.back() == ' '))
    errors->message.pop_back();
  errors->line = error->line;
}

// Errors go to the document, not to the terminal, for as long as one parse runs.
class ErrorCapture {
 public:
  explicit ErrorCapture(ReaderErrors& errors)
      : old_(*libxml().structured_error()), old_ctx_(*libxml().structured_error_context()) {
    libxml().set_structured_error_func(&errors, collect_error);
  }
  ~ErrorCapture() { libxml().set_structured_error_func(old_ctx_, old_); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

 private:
  xmlStructuredErrorFunc old_;
  void* old_ctx_;
};

// No external entity or DTD is ever loaded, whatever asks: the reader then reports the failure.
xmlParserInputPtr refuse_external(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void install_loader() {
  static const bool installed = [] {
    libxml().init_parser();
    libxml().set_external_entity_loader(refuse_external);
    return true;
  }();
  (void)installed;
}

// The first external entity the document's own DTD declares, if any: such a document is
// refused even though nothing was loaded.
const xmlEntity* external_entity(const xmlDoc* doc) {
  if (!doc->intSubset) return nullptr;
  for (const xmlNode* n = doc->intSubset->children; n; n = n->next) {
    if (n->type != XML_ENTITY_DECL) continue;
    const auto* e = reinterpret_cast<const xmlEntity*>(n);
    if (e->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY || e->etype == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY ||
        e->etype == XML_EXTERNAL_PARAMETER_ENTITY)
      return e;
  }
  return nullptr;
}

long count_nodes(xmlNode* root) {
  long count = 0;
  for (TXMLNode n = TXMLNode(root).NextInTree(); n; n = n.NextInTree()) ++count;
  return count;
}

// ---- The writer --------------------------------------------------------------------------

struct Sink {
  std::string* text = nullptr;
  int fd = -1;
  bool failed = false;

  bool put(std::string_view bytes) {
    if (text) {
      text->append(bytes);
      return true;
    }
    while (!bytes.empty() && !failed) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) failed = true;
      else bytes.remove_prefix(static_cast<size_t>(n));
    }
    return !failed;
  }
};

int sink_write(void* ctx, const char* buffer, int len) {
  return static_cast<Sink*>(ctx)->put(std::string_view(buffer, static_cast<size_t>(len))) ? len : -1;
}

// The value of the encoding named in a declaration, "" for none.
std::string declared_encoding(std::string_view header) {
  const size_t at = header.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = header.find_first_not_of(" \t\r\n", at + 8);
  if (i == std::string_view::npos || header[i] != '=') return {};
  i = header.find_first_not_of(" \t\r\n", i + 1);
  if (i == std::string_view::npos || (header[i] != '"' && header[i] != '\'')) return {};
  const size_t end = header.find(header[i], i + 1);
  return end == std::string_view::npos ? std::string() : std::string(header.substr(i + 1, end - i - 1));
}

bool is_utf8(std::string_view encoding) {
  const std::string e = rt::core::lower(encoding);
  return e.empty() || e == "utf-8" || e == "utf8";
}

// Writes `node` (a document root: each of its children on a line) in `encoding`.
bool dump(Sink& sink, xmlNode* node, int style, const std::string& encoding) {
  xmlCharEncodingHandler* handler = is_utf8(encoding) ? nullptr : libxml().find_char_encoding_handler(encoding.c_str());
  const char* name = handler ? encoding.c_str() : "UTF-8";
  xmlOutputBuffer* out = libxml().output_buffer_create_io(sink_write, nullptr, &sink, handler);
  if (!out) return false;
  const int format = style & 1;
  if (is_doc(node)) {
    for (xmlNode* c = node->children; c; c = c->next) {
      libxml().node_dump_output(out, reinterpret_cast<xmlDoc*>(node), c, 0, format, name);
      libxml().output_buffer_write(out, 1, "\n");
    }
  } else {
    libxml().node_dump_output(out, node->doc, node, 0, format, name);
  }
  return libxml().output_buffer_close(out) >= 0 && !sink.failed;
}

// The first bytes of an open file (enough for a byte-order mark and a declaration), read
// from its start; the file is rewound afterwards.
std::optional<std::string> read_prefix(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
  std::string prefix(4096, '\0');
  ssize_t n;
  do n = ::read(fd, prefix.data(), prefix.size());
  while (n < 0 && errno == EINTR);
  if (n < 0 || ::lseek(fd, 0, SEEK_SET) < 0) return std::nullopt;
  prefix.resize(static_cast<size_t>(n));
  return prefix;
}

// Whether "<?xml" stands in the text in any letter case, without copying a large text.
bool holds_declaration(std::string_view text) {
  for (size_t at = text.find("<?"); at != std::string_view::npos; at = text.find("<?", at + 2))
    if (rt::core::lower(text.substr(at, 5)) == "<?xml") return true;
  return false;
}

}  // namespace

// ==== TXMLNode ===============================================================================

OwnedNode TXMLNode::New(int type, std::optional<std::string> name, XmlAttributes attributes,
                        std::optional<std::string> data) {
  if (!libxml()) return {};  // no node without libxml2 (txml.h rule 6)
  xmlDoc* holder = new_holder();
  const std::string text = data.value_or("");
  xmlNode* n = nullptr;
  switch (type) {
    case 0:
      n = libxml().new_doc_node(holder, nullptr, X(name.value_or("")), nullptr);
      break;
    case 1:
      n = libxml().new_doc_comment(holder, X(text));
      break;
    case 2:
      n = libxml().new_doc_pi(holder, X(name.value_or("")), data ? X(text) : nullptr);
      break;
    case 4:
      n = libxml().new_doc_text(holder, X(text));
      break;
    case 5:
      n = libxml().new_cdata_block(holder, X(text), static_cast<int>(text.size()));
      break;
    default:
      break;
  }
  OwnedNode owned = OwnedNode::hold(holder, n);
  if (owned && type == 0) {
    for (const auto& [key, value] : attributes) owned.ref_.SetAttribute(key, value);
    if (data) owned.ref_.SetData(text);
  }
  return owned;
}

int TXMLNode::nType() const {
  if (!node_) return -1;
  switch (node_->type) {
    case XML_ELEMENT_NODE: return 0;
    case XML_COMMENT_NODE: return 1;
    case XML_PI_NODE: return 2;
    case XML_TEXT_NODE: return 4;
    case XML_CDATA_SECTION_NODE: return 5;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return 6;
    default: return 3;
  }
}

std::string TXMLNode::cName() const { return node_ ? qualified_name(node_) : std::string(); }

XmlAttributes TXMLNode::aAttributes() const {
  XmlAttributes out;
  if (!node_ || node_->type != XML_ELEMENT_NODE) return out;
  for (const xmlNs* ns = node_->nsDef; ns; ns = ns->next)
    out.emplace_back(ns->prefix ? "xmlns:" + S(ns->prefix) : "xmlns", S(ns->href));
  for (const xmlAttr* a = node_->properties; a; a = a->next) {
    std::string key = a->ns && a->ns->prefix ? S(a->ns->prefix) + ":" + S(a->name) : S(a->name);
    out.emplace_back(std::move(key), content_of(reinterpret_cast<const xmlNode*>(a)));
  }
  return out;
}

long TXMLNode::nBeginLine() const {
  if (!node_ || is_doc(node_)) return 0;
  const long line = libxml().get_line_no(node_);
  return line > 0 ? line : 0;
}

std::string TXMLNode::cData() const {
  if (!node_ || is_doc(node_)) return {};
  if (node_->type != XML_ELEMENT_NODE) return S(node_->content);
  std::string data;
  bool container = false;
  for (const xmlNode* c = node_->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) container = true;
    if (c->type == XML_ENTITY_REF_NODE) data += content_of(c);
    else if (is_data(c)) data += S(c->content);
  }
  return container && blank(data) ? std::string() : data;
}

void TXMLNode::SetData(std::string_view data) const {
  if (!node_ || is_doc(node_)) return;
  const std::string text(data);
  if (node_->type != XML_ELEMENT_NODE) {
    libxml().node_set_content(node_, X(text));
    return;
  }
  for (xmlNode* c = node_->children; c;) {
    xmlNode* next = c->next;
    if (is_data(c)) {
      libxml().unlink_node(c);
      libxml().free_node(c);
    }
    c = next;
  }
  if (text.empty()) return;
  xmlNode* t = libxml().new_doc_text(node_->doc, X(text));
  if (node_->children) libxml().add_prev_sibling(node_->children, t);
  else libxml().add_child(node_, t);
}

TXMLNode TXMLNode::oNext() const { return TXMLNode(node_ ? first_visible(node_->next) : nullptr); }
TXMLNode TXMLNode::oPrev() const { return TXMLNode(node_ ? last_visible(node_->prev) : nullptr); }
TXMLNode TXMLNode::oParent() const { return TXMLNode(node_ ? real_parent(node_) : nullptr); }
TXMLNode TXMLNode::oChild() const {
  if (!node_ || (node_->type != XML_ELEMENT_NODE && !is_doc(node_))) return {};
  return TXMLNode(first_visible(node_->children));
}

OwnedNode TXMLNode::Clone() const {
  if (!node_ || is_doc(node_)) return {};
  xmlDoc* holder = new_holder();
  xmlNode* copy = libxml().doc_copy_node(node_, holder, node_->type == XML_ELEMENT_NODE ? 2 : 1);
  if (copy && node_->type == XML_ELEMENT_NODE)
    for (xmlNode* c = node_->children; c; c = c->next)
      if (is_data(c)) libxml().add_child(copy, libxml().doc_copy_node(c, holder, 1));
  return OwnedNode::hold(holder, copy);
}

OwnedNode TXMLNode::CloneTree() const {
  if (!node_ || is_doc(node_)) return {};
  xmlDoc* holder = new_holder();
  return OwnedNode::hold(holder, libxml().doc_copy_node(node_, holder, 1));
}

OwnedNode TXMLNode::Unlink() const {
  if (!node_ || is_doc(node_) || !real_parent(node_)) return {};
  return OwnedNode::adopt(node_);
}

TXMLNode TXMLNode::Link(xmlNode* n, int where) const {
  xmlNode* parent = where < 2 ? real_parent(node_) : node_;
  if (!parent || (!is_doc(parent) && parent->type != XML_ELEMENT_NODE)) return {};
  xmlDoc* target = is_doc(parent) ? reinterpret_cast<xmlDoc*>(parent) : parent->doc;
  libxml().unlink_node(n);
  adopt_into(n, target, parent);
  xmlNode* linked = nullptr;
  switch (where) {
    case 0: linked = libxml().add_prev_sibling(node_, n); break;
    case 1: linked = libxml().add_next_sibling(node_, n); break;
    case 2:
      linked = node_->children ? libxml().add_prev_sibling(node_->children, n) : libxml().add_child(node_, n);
      break;
    default: linked = libxml().add_child(node_, n); break;
  }
  declare_namespaces(linked);
  return TXMLNode(linked);
}

namespace {
// A link that would put a node into its own subtree, or move a whole document, cannot be made.
bool linkable(const xmlNode* to, const xmlNode* n) { return to && n && !is_doc(n) && !inside(to, n); }
}  // namespace

TXMLNode TXMLNode::LinkOwned(OwnedNode& node, int where) const {
  if (!linkable(node_, node.node_)) return {};
  const TXMLNode linked = Link(node.node_, where);
  if (linked) node.release();
  return linked;
}

TXMLNode TXMLNode::LinkMoved(TXMLNode node, int where) const {
  return linkable(node_, node.node_) ? Link(node.node_, where) : TXMLNode();
}

TXMLNode TXMLNode::InsertBefore(OwnedNode&& node) const { return LinkOwned(node, 0); }
TXMLNode TXMLNode::InsertAfter(OwnedNode&& node) const { return LinkOwned(node, 1); }
TXMLNode TXMLNode::InsertBelow(OwnedNode&& node) const { return LinkOwned(node, 2); }
TXMLNode TXMLNode::AddBelow(OwnedNode&& node) const { return LinkOwned(node, 3); }
TXMLNode TXMLNode::InsertBefore(TXMLNode node) const { return LinkMoved(node, 0); }
TXMLNode TXMLNode::InsertAfter(TXMLNode node) const { return LinkMoved(node, 1); }
TXMLNode TXMLNode::InsertBelow(TXMLNode node) const { return LinkMoved(node, 2); }
TXMLNode TXMLNode::AddBelow(TXMLNode node) const { return LinkMoved(node, 3); }

TXMLNode TXMLNode::NextInTree() const {
  if (!node_) return {};
  if (TXMLNode child = oChild()) return child;
  for (const xmlNode* n = node_; n && !is_holder(n); n = n->parent)
    if (xmlNode* next = first_visible(n->next)) return TXMLNode(next);
  return {};
}

int TXMLNode::Depth() const {
  int depth = 0;
  for (TXMLNode p = oParent(); p; p = p.oParent()) ++depth;
  return depth;
}

std::optional<std::string> TXMLNode::Path() const {
  if (!node_) return std::nullopt;
  if (is_doc(node_)) return std::string();
  // Built from the top down without recursion: each step needs its parent's path.
  std::vector<const xmlNode*> chain;
  for (const xmlNode* n = node_; n; n = real_parent(n)) chain.push_back(n);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (is_doc(*it)) continue;  // the document root's path is ""
    const std::string name = qualified_name(*it);
    if (name.empty()) return std::nullopt;
    path += "/" + name;
  }
  return path;
}

std::optional<std::string> TXMLNode::GetAttribute(std::string_view name) const {
  if (name.empty()) return std::nullopt;
  for (auto& [key, value] : aAttributes())
    if (key == name) return value;
  return std::nullopt;
}

std::optional<std::string> TXMLNode::GetAttribute(int position) const {
  if (auto pair = GetPair(position)) return pair->second;
  return std::nullopt;
}

std::optional<std::string> TXMLNode::SetAttribute(std::string_view name, std::string_view value) const {
  if (!node_ || node_->type != XML_ELEMENT_NODE || name.empty()) return std::nullopt;
  const std::string key(name), text(value);
  // Namespace declarations are kept where libxml2 keeps them, so they are written once.
  if (key == "xmlns" || key.starts_with("xmlns:")) {
    const std::string prefix = key.size() > 5 ? key.substr(6) : std::string();
    for (xmlNs* ns = node_->nsDef; ns; ns = ns->next)
      if (S(ns->prefix) == prefix) {
        libxml().free(const_cast<xmlChar*>(ns->href));
        ns->href = libxml().strdup(X(text));
        return text;
      }
    libxml().new_ns(node_, X(text), prefix.empty() ? nullptr : X(prefix));
    return text;
  }
  for (xmlAttr* a = node_->properties; a; a = a->next) {
    const std::string existing = a->ns && a->ns->prefix ? S(a->ns->prefix) + ":" + S(a->name) : S(a->name);
    if (existing == key) {
      libxml().node_set_content(reinterpret_cast<xmlNode*>(a), nullptr);
      libxml().add_child(reinterpret_cast<xmlNode*>(a), libxml().new_doc_text(node_->doc, X(text)));
      return text;
    }
  }
  libxml().new_prop(node_, X(key), X(text));
  return text;
}

std::optional<std::string> TXMLNode::SetAttribute(int position, std::string_view value) const {
  auto pair = GetPair(position);
  if (!pair) return std::nullopt;
  return SetAttribute(pair->first, value);
}

int TXMLNode::AttribCount() const { return static_cast<int>(aAttributes().size()); }

std::vector<std::string> TXMLNode::GetValues() const {
  std::vector<std::string> out;
  for (auto& pair : aAttributes()) out.push_back(std::move(pair.second));
  return out;
}

std::vector<std::string> TXMLNode::GetKeys() const {
  std::vector<std::string> out;
  for (auto& pair : aAttributes()) out.push_back(std::move(pair.first));
  return out;
}

std::optional<XmlAttribute> TXMLNode::GetPair(int position) const {
  auto all = aAttributes();
  if (position < 1 || position > static_cast<int>(all.size())) return std::nullopt;
  return std::move(all[static_cast<size_t>(position - 1)]);
}

XmlNodeArray TXMLNode::ToArray() const { return {nType(), cName(), aAttributes(), cData()}; }

std::string TXMLNode::ToString(int style) const {
  std::string text;
  if (!node_) return text;
  Sink sink{&text};
  dump(sink, node_, style, "");
  return text;
}

bool TXMLNode::Write(XmlFileHandle file, int style) const {
  if (!node_ || file.fd < 0) return false;
  Sink sink{nullptr, file.fd};
  return dump(sink, node_, style, "");
}

// ==== OwnedNode ==============================================================================

OwnedNode::~OwnedNode() { free_doc(holder_); }

OwnedNode::OwnedNode(OwnedNode&& other) noexcept
    : holder_(std::exchange(other.holder_, nullptr)),
      node_(std::exchange(other.node_, nullptr)),
      ref_(std::exchange(other.ref_, TXMLNode())) {}

OwnedNode& OwnedNode::operator=(OwnedNode&& other) noexcept {
  if (this != &other) {
    free_doc(holder_);
    holder_ = std::exchange(other.holder_, nullptr);
    node_ = std::exchange(other.node_, nullptr);
    ref_ = std::exchange(other.ref_, TXMLNode());
  }
  return *this;
}

OwnedNode OwnedNode::hold(xmlDoc* holder, xmlNode* node) {
  if (!node) {
    libxml().free_doc(holder);
    return {};
  }
  libxml().add_child(reinterpret_cast<xmlNode*>(holder), node);
  OwnedNode owned;
  owned.holder_ = holder;
  owned.node_ = node;
  owned.ref_ = TXMLNode(node);
  return owned;
}

OwnedNode OwnedNode::adopt(xmlNode* node) {
  xmlDoc* holder = new_holder();
  libxml().unlink_node(node);
  adopt_into(node, holder, nullptr);
  OwnedNode owned = hold(holder, node);
  declare_namespaces(node);
  return owned;
}

xmlNode* OwnedNode::release() {
  xmlNode* node = std::exchange(node_, nullptr);
  ref_ = TXMLNode();
  // The node now lives in the tree it was linked into; the empty holder goes.
  free_doc(std::exchange(holder_, nullptr));
  return node;
}

// ==== TXmlIterator ===========================================================================

TXmlIterator::TXmlIterator(TXMLNode top) : top_level_(top.Depth()), node_(top), top_(top) {}
TXmlIterator::~TXmlIterator() = default;
TXmlIterator::TXmlIterator(TXmlIterator&&) noexcept = default;
TXmlIterator& TXmlIterator::operator=(TXmlIterator&&) noexcept = default;

TXMLNode TXmlIterator::Next() { return StepNext(); }

TXMLNode TXmlIterator::StepNext() {
  xmlNode* n = node_.raw();
  if (!n) return {};
  if (TXMLNode child = node_.oChild()) return node_ = child;
  for (; n && n != top_.raw() && !is_holder(n); n = n->parent)
    if (xmlNode* next = first_visible(n->next)) return node_ = TXMLNode(next);
  return {};
}

void TXmlIterator::SetContext() {
  top_ = node_;
  top_level_ = top_.Depth();
}

TXMLNode TXmlIterator::Find(std::optional<std::string> name, std::optional<std::string> attribute,
                            std::optional<std::string> value, std::optional<std::string> data) {
  criteria_ = {std::move(name), std::move(attribute), std::move(value), std::move(data)};
  const std::optional<std::string>* all[] = {&criteria_.name, &criteria_.attribute, &criteria_.value,
                                             &criteria_.data};
  for (int i = 0; i < 4; ++i)
    patterns_[i] = lRegex && *all[i] ? std::make_unique<framework::Regex>(**all[i]) : nullptr;
  Rewind();
  if (top_ && is_doc(top_.raw())) {
    TXMLNode first = top_.oChild();
    if (!first) return {};
    node_ = first;
  }
  if (node_ && Matches(node_)) return node_;
  return FindNext();
}

TXMLNode TXmlIterator::FindNext() {
  if (!criteria_.name && !criteria_.attribute && !criteria_.value && !criteria_.data) return {};
  for (TXMLNode n = StepNext(); n; n = StepNext())
    if (Matches(n)) return n;
  return {};
}

const framework::Regex* TXmlIterator::Pattern(int which) const { return patterns_[which].get(); }

bool TXmlIterator::Matches(TXMLNode node) const {
  auto same = [&](int which, const std::string& criterion, std::string_view text) {
    const framework::Regex* re = Pattern(which);
    return re ? re->matches(text, true) : text == criterion;
  };
  const xmlNode* n = node.raw();
  if (criteria_.name) {
    if (const framework::Regex* re = Pattern(0)) {
      const std::string name = qualified_name(n);
      if (name.empty() || !re->matches(name, true)) return false;
    } else if (!name_is(n, *criteria_.name)) {
      return false;
    }
  }
  if (criteria_.attribute || criteria_.value) {
    const XmlAttributes attributes = node.aAttributes();
    if (criteria_.attribute) {
      const XmlAttribute* found = nullptr;
      for (const auto& pair : attributes)
        if (same(1, *criteria_.attribute, pair.first)) {
          found = &pair;
          break;
        }
      if (!found) return false;
      if (criteria_.value && !same(2, *criteria_.value, found->second)) return false;
    } else {
      bool any = false;
      for (const auto& pair : attributes) any = any || same(2, *criteria_.value, pair.second);
      if (!any) return false;
    }
  }
  if (criteria_.data) {
    const std::string data = node.cData();
    if (!data.empty()) {
      const framework::Regex* re = Pattern(3);
      if (re ? !re->matches(data) : data != *criteria_.data) return false;
    }
  }
  return true;
}

// ==== TXmlDocument ===========================================================================

void TXmlDocument::DocFree::operator()(xmlDoc* doc) const { free_doc(doc); }

void TXmlDocument::Reset(std::optional<int> style) {
  status_ = 1;
  has_dtd_ = false;
  error_ = 0;
  line_ = 1;
  node_count_ = 0;
  signature_.clear();
  nStyle = style;
}

void TXmlDocument::NewRoot() {
  const XmlLibrary& xml = libxml();
  if (!xml) {
    // Rule 6: a document without libxml2 is one that cannot be made, and says why.
    doc_.reset();
    root_ = TXMLNode();
    Fail(4, xml.failure);
    return;
  }
  doc_.reset(xml.new_doc(BAD_CAST "1.0"));
  root_ = TXMLNode(reinterpret_cast<xmlNode*>(doc_.get()));
}

void TXmlDocument::MakeIterator() {
  if (status_ == 1) {
    iterator_ = std::make_unique<TXmlIterator>(root_);
    return;
  }
  status_ = 0;
  if (error_ != 1) error_ = 4;
}

void TXmlDocument::Fail(int error, std::string message) {
  status_ = 0;
  error_ = error;
  message_ = std::move(message);
}

TXmlDocument::TXmlDocument(std::optional<int> style) {
  Reset(style);
  NewRoot();
  header_ = kNewHeader;
  MakeIterator();
}

TXmlDocument::TXmlDocument(std::string_view source, std::optional<int> style) {
  Reset(style);
  if (holds_declaration(source)) {
    std::string text(source);
    const size_t from = text.find("<?xml");
    const size_t to = from == std::string::npos ? std::string::npos : text.find("?>", from);
    if (to != std::string::npos) {
      header_ = text.substr(from, to + 2 - from);
      text.erase(from, to + 2 - from);
    }
    NewRoot();
    Read(text);
  } else {
    const std::string name(source);
    const int fd = ::open(rt::core::fs::resolve(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      Fail(1, name + ": " + std::strerror(errno));
    } else {
      NewRoot();
      Read(XmlFileHandle{fd});
      ::close(fd);
    }
  }
  MakeIterator();
}

TXmlDocument::TXmlDocument(XmlFileHandle file, std::optional<int> style) {
  Reset(style);
  NewRoot();
  Read(file);
  MakeIterator();
}

TXmlDocument::TXmlDocument(OwnedNode&& root, std::optional<int> style) {
  Reset(style);
  if (!root) {
    NewRoot();
    header_ = kNewHeader;
  } else {
    owned_root_ = std::move(root);
    root_ = owned_root_.node();
  }
  MakeIterator();
}

TXmlDocument::TXmlDocument(TXMLNode root, std::optional<int> style) {
  Reset(style);
  if (root) {
    root_ = root;
  } else {
    NewRoot();
    header_ = kNewHeader;
  }
  MakeIterator();
}

TXmlDocument::~TXmlDocument() = default;
TXmlDocument::TXmlDocument(TXmlDocument&&) noexcept = default;
TXmlDocument& TXmlDocument::operator=(TXmlDocument&&) noexcept = default;

// The reader keeps blanks and lines whatever the style, so the style only goes with the call.
int TXmlDocument::Read(std::string_view text, std::optional<int>) {
  if (text.substr(0, 3) == kBom) signature_ = kBom;
  return status_ = Parse(text, -1);
}

int TXmlDocument::Read(XmlFileHandle file, std::optional<int>) {
  const auto prefix = file.fd >= 0 ? read_prefix(file.fd) : std::nullopt;
  if (!prefix) {
    Fail(1, std::string("read: ") + std::strerror(errno ? errno : EBADF));
    return status_;
  }
  if (prefix->starts_with(kBom)) signature_ = kBom;
  // A file's own declaration is its header, kept to be written back as it came.
  const std::string_view body = std::string_view(*prefix).substr(signature_.size());
  if (body.starts_with("<?xml") && body.size() > 5 && std::strchr(" \t\r\n", body[5])) {
    const size_t end = body.find("?>");
    if (end != std::string_view::npos) header_ = std::string(body.substr(0, end + 2));
  }
  status_ = Parse(*prefix, file.fd);
  ::lseek(file.fd, 0, SEEK_SET);
  return status_;
}

// `content` is the whole text, or with a file (fd >= 0) the first bytes of it.
int TXmlDocument::Parse(std::string_view content, int fd) {
  const XmlLibrary& xml = libxml();
  if (!xml) {
    Fail(4, xml.failure);
    return 0;
  }
  install_loader();
  ReaderErrors errors;
  xmlParserCtxt* ctxt = xml.new_parser_ctxt();
  if (!ctxt) {
    Fail(4, "out of memory");
    return 0;
  }
  // A declaration cut off by New no longer tells the reader the encoding; its header does.
  const std::string_view body = content.substr(content.starts_with(kBom) ? 3 : 0);
  const std::string encoding = body.starts_with("<?xml") ? std::string() : declared_encoding(header_);
  const char* forced = is_utf8(encoding) ? nullptr : encoding.c_str();
  xmlDoc* parsed = nullptr;
  if (fd < 0 && content.size() > static_cast<size_t>(INT32_MAX)) {
    errors.message = "the document is too large";
  } else {
    ErrorCapture capture(errors);
    parsed = fd >= 0 ? xml.ctxt_read_fd(ctxt, fd, nullptr, forced, kParseOptions)
                     : xml.ctxt_read_memory(ctxt, content.data(), static_cast<int>(content.size()), nullptr, forced,
                                            kParseOptions);
  }
  const bool well_formed = ctxt->wellFormed != 0;
  xml.free_parser_ctxt(ctxt);
  std::unique_ptr<xmlDoc, DocFree> doc(parsed);
  has_dtd_ = doc && (doc->intSubset || doc->extSubset);
  if (doc && well_formed && errors.message.empty())
    if (const xmlEntity* e = external_entity(doc.get())) {
      errors.message = "external entity \"" + S(e->name) + "\" refused";
      errors.line = xml.get_line_no(reinterpret_cast<const xmlNode*>(e));
    }
  if (!doc || !well_formed || !errors.message.empty()) {
    if (errors.message.empty()) errors.message = "the document is not well-formed";
    line_ = errors.line;
    Fail(4, "line " + std::to_string(errors.line) + ": " + errors.message);
    return 0;
  }
  xmlNode* root = root_.raw();
  if (doc_ && root == reinterpret_cast<xmlNode*>(doc_.get()) && !root->children) {
    doc_ = std::move(doc);
    root_ = TXMLNode(reinterpret_cast<xmlNode*>(doc_.get()));
  } else {
    // Parsed under a root that already holds nodes: the new ones join it.
    xmlNode* parent = root_.raw();
    xmlDoc* target = is_doc(parent) ? reinterpret_cast<xmlDoc*>(parent) : parent->doc;
    while (xmlNode* c = doc->children) {
      xml.unlink_node(c);
      if (c->type == XML_DTD_NODE) {
        xml.free_node(c);
        continue;
      }
      adopt_into(c, target, parent);
      xml.add_child(parent, c);
    }
  }
  node_count_ = count_nodes(root_.raw());
  iterator_ = std::make_unique<TXmlIterator>(root_);  // the root may be a new one
  return 1;
}

std::optional<std::string> TXmlDocument::ToString(std::optional<int> style) const {
  if (status_ != 1) return std::nullopt;
  const int s = style.value_or(nStyle.value_or(0));
  std::string text;
  if (!(s & 128) && !header_.empty()) {
    text = header_;
    if (!(s & 16)) text += '\n';
  }
  Sink sink{&text};
  dump(sink, root_.raw(), s, declared_encoding(header_));
  return text;
}

bool TXmlDocument::WriteAll(int fd, std::optional<int> style) {
  const int s = style.value_or(nStyle.value_or(1));
  Sink sink{nullptr, fd};
  sink.put(signature_);
  const TXMLNode first = root_.oChild();
  const bool declared = first && first.nType() == 2 && first.cName() == "xml";
  if (!declared && !header_.empty()) {
    sink.put(header_);
    if (s < 16) sink.put("\n");
  }
  return dump(sink, root_.raw(), s, declared_encoding(header_)) && !sink.failed;
}

bool TXmlDocument::Write(std::string_view target, std::optional<int> style) {
  const std::string name = rt::core::alltrim(target);
  if (name.empty() || status_ != 1) return false;
  namespace stdfs = std::filesystem;
  stdfs::path path = rt::core::fs::resolve(name);
  // A file name without a point gets ".xml"; the folders' names do not count.
  if (path.filename().string().find('.') == std::string::npos) path = rt::core::fs::resolve(name + ".xml");
  // Written beside the target and renamed onto it, so an older file stays until the new one is whole.
  rt::core::fs::ReplacingFile file(path);
  if (file.ok() && !WriteAll(file.fd(), style)) file.fail(std::strerror(errno ? errno : EIO));
  const bool ok = file.commit();
  if (!ok) Fail(1, path.string() + ": " + file.error());
  return ok;
}

bool TXmlDocument::Write(XmlFileHandle target, std::optional<int> style) {
  if (target.fd < 0 || status_ != 1) return false;
  if (WriteAll(target.fd, style)) return true;
  Fail(1, std::string("write: ") + std::strerror(errno ? errno : EIO));
  return false;
}

TXMLNode TXmlDocument::FindFirst(std::optional<std::string> name, std::optional<std::string> attribute,
                                 std::optional<std::string> value, std::optional<std::string> data) {
  if (!Searchable()) return {};
  iterator_->lRegex = false;
  return iterator_->Find(std::move(name), std::move(attribute), std::move(value), std::move(data));
}

TXMLNode TXmlDocument::FindFirstRegex(std::optional<std::string> name, std::optional<std::string> attribute,
                                      std::optional<std::string> value, std::optional<std::string> data) {
  if (!Searchable()) return {};
  iterator_->lRegex = true;
  return iterator_->Find(std::move(name), std::move(attribute), std::move(value), std::move(data));
}

TXMLNode TXmlDocument::FindNext() { return Searchable() ? iterator_->FindNext() : TXMLNode(); }
TXMLNode TXmlDocument::Next() { return Searchable() ? iterator_->Next() : TXMLNode(); }
TXMLNode TXmlDocument::CurNode() const { return Searchable() ? iterator_->GetNode() : TXMLNode(); }

TXmlDocument TXmlDocument::GetContext() const {
  if (!Searchable()) {
    TXmlDocument none(TXMLNode(), nStyle);
    none.Fail(4, "no document");
    none.iterator_.reset();
    return none;
  }
  return TXmlDocument(iterator_->GetNode(), nStyle);
}

TXMLNode TXmlDocument::FindPath(std::string_view path) {
  // The last step is taken as a file name would be: after the last separator, before its last point.
  std::string_view last = path.substr(path.find_last_of("/\\") == std::string_view::npos
                                          ? 0
                                          : path.find_last_of("/\\") + 1);
  if (const size_t dot = last.rfind('.'); dot != std::string_view::npos) last = last.substr(0, dot);
  TXMLNode node = FindFirst(std::string(last));
  while (node && !node.Path().value_or("").ends_with(path)) node = FindNext();
  return node;
}

std::optional<std::string> TXmlDocument::FindPathValue(std::string_view path, std::optional<std::string> fallback) {
  const TXMLNode node = FindPath(path);
  if (!node) return fallback;
  std::string data = node.cData();
  return data.empty() ? fallback : std::optional(std::move(data));
}

double TXmlDocument::FindPathValueNum(std::string_view path, double fallback) {
  const auto value = FindPathValue(path);
  if (!value) return fallback;
  const std::string text = rt::core::alltrim(*value);
  double number = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, number);
  return ec == std::errc() && ptr == end && !text.empty() ? number : fallback;
}

std::string TXmlDocument::ErrorMsg() const {
  switch (error_) {
    case 0: return {};
    case 1: return rt::core::utf8_to_cp852("A file nem nyitható meg vagy nem írható: " + message_);
    default:
      return rt::core::utf8_to_cp852(message_.empty() ? "Az XML dokumentum nem olvasható." : message_);
  }
}

}  // namespace docout
