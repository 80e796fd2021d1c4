// One 512-byte node of a .cdx tree, decoded: the checks that make a torn or foreign
// page an error instead of a crash, and the leaf compression of the compact format.
//
// Rules of a leaf's kept page (Node::page, Node::key_at):
//  1. A leaf may carry the page this engine encoded for exactly its entries, byte for byte what
//     encode_leaf writes for them, with the page offset where each entry's stored key bytes
//     begin. A page read from a file is kept only when its decode finds it to be that page
//     (NodeContext::keep_page): another writer's page may hold the same entries in other
//     bytes (wider entries, shorter shared runs, a gap not zeroed), and patching it would
//     write bytes no full encode of those entries gives.
//  2. leaf_insert and leaf_erase patch the kept page from the changed entry on: the entries
//     and key bytes after it move as they are, only the changed entry and the one after it
//     (whose shared run depends on its new neighbour) are encoded again. So a key in or out of
//     a full leaf costs the bytes it moves, not an encode of every key of the page.
//  3. Every other change of the entries (append, insert, erase) drops the kept page, and so
//     does a patch that would change the entry width or overflow the page: the next store
//     encodes the leaf whole, and keeps that page.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::dbf::cdx {

//! A node as the tree code sees it: full keys, record numbers and, for interior nodes,
//! child offsets (layout: cdx_format.h).
struct Node {
  std::uint32_t offset = 0;          //!< where the page sits in the file
  bool leaf = true;
  bool root = false;
  std::uint32_t left = 0xFFFFFFFFu;  //!< sibling offsets, kNone at the ends of a level
  std::uint32_t right = 0xFFFFFFFFu;
  std::uint32_t key_length = 0;
  std::string keys;                    //!< size() * key_length bytes, full keys
  std::vector<std::uint32_t> recnos;   //!< leaf: record numbers; interior: of the entry's key
  std::vector<std::uint32_t> children; //!< interior only: child offsets
  std::string page;                    //!< leaf: the kept page (rules 1-3), or empty
  std::vector<std::uint16_t> key_at;   //!< with page: where entry i's stored key bytes begin

  std::size_t size() const { return recnos.size(); }
  std::string_view key(std::size_t i) const {
    return std::string_view(keys).substr(i * key_length, key_length);
  }
  void append(std::string_view key, std::uint32_t recno, std::uint32_t child = 0);
  void erase(std::size_t i);
  void insert(std::size_t i, std::string_view key, std::uint32_t recno, std::uint32_t child = 0);
  //! A copy with room for `more` entries, so inserting them moves bytes but allocates nothing.
  Node copy_with_room(std::size_t more) const;
};

//! What decode_node may trust about the page's surroundings.
struct NodeContext {
  std::uint32_t key_length;
  char pad;                  //!< the byte that trailing counts stand for
  std::uint64_t file_size;   //!< pointers must fall inside
  const std::string* filename;
  //! A leaf keeps the page it was decoded from when that is the whole encode of its entries
  //! (rule 1), found in the decode's own pass: for a leaf about to be changed.
  bool keep_page = false;
};

//! Decodes one page; a page that is not a sane node throws a corruption error naming
//! the file, the page and the reason (attributes, counts, widths, pointers, key bytes).
Node decode_node(const unsigned char* page, std::uint32_t offset, const NodeContext& ctx);

//! Encodes a node into a 512-byte page. The caller has chunked the entries so they fit
//! (leaf_fits / interior_capacity).
void encode_node(const Node& node, char pad, unsigned char* page);

//! Encodes a leaf into a 512-byte page when its entries fit one, in the same pass that finds
//! out; false when they do not (the page then holds nothing of use).
bool encode_leaf(const Node& node, char pad, unsigned char* page);

//! Makes a leaf's kept page current (rule 1): a page kept through the patches gets the node's
//! place, siblings and root flag; a leaf without one is encoded whole. False, and no page
//! kept, when its entries do not fit one page.
bool keep_leaf_page(Node& node, char pad);

//! Inserts an entry into a leaf, patching its kept page (rule 2) where it has one.
void leaf_insert(Node& node, std::size_t i, std::string_view key, std::uint32_t recno, char pad);

//! Erases a leaf's entry i, patching its kept page (rule 2) where it has one.
void leaf_erase(Node& node, std::size_t i, char pad);

//! Whether a leaf's entries fit one page, as taking them one by one into a LeafSpace tells,
//! in one pass that copies no key.
bool leaf_fits(const Node& node, char pad);

//! Interior entries per node for a key length.
std::size_t interior_capacity(std::uint32_t key_length);

//! Accumulates leaf entries in order and tells whether the next one still fits a leaf.
class LeafSpace {
 public:
  LeafSpace(std::uint32_t key_length, char pad) : key_length_(key_length), pad_(pad) {}
  //! True when `key`/`recno` fits after the entries taken so far; then takes it.
  bool take(std::string_view key, std::uint32_t recno);
  void reset();
  std::size_t count() const { return count_; }

 private:
  std::uint32_t key_length_;
  char pad_;
  std::size_t count_ = 0;
  std::size_t stored_ = 0;
  std::uint32_t max_recno_ = 0;
  std::string prev_;
};

}  // namespace rt::dbf::cdx
