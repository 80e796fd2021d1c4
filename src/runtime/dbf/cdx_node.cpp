// One 512-byte node of a .cdx tree, decoded: the checks that make a torn or foreign
// page an error instead of a crash, and the leaf compression of the compact format.
#include "runtime/dbf/cdx_node.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "runtime/core/error.h"
#include "runtime/dbf/cdx_format.h"

namespace rt::dbf::cdx {
namespace {

struct Widths {
  unsigned rb, db, tb, n;
};

// Duplicate and trailing counts both hold 0..key length; the record number gets the
// rest of the smallest whole number of bytes that holds it, at most 32 bits.
Widths leaf_widths(std::uint32_t key_length, std::uint32_t max_recno) {
  const unsigned kb = static_cast<unsigned>(std::bit_width(key_length));
  const unsigned need = std::max(1u, static_cast<unsigned>(std::bit_width(max_recno)));
  const unsigned n = (need + 2 * kb + 7) / 8;
  return {std::min(32u, 8 * n - 2 * kb), kb, kb, n};
}

// Both count bytes eight at a time: every key of a leaf goes through them each time the leaf
// is encoded, once per key inserted, and most keys are long runs of blanks and shared text.
std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint32_t trailing(std::string_view key, char pad) {
  std::uint64_t pads;
  std::memset(&pads, static_cast<unsigned char>(pad), sizeof pads);
  std::size_t n = key.size();
  while (n >= 8 && word_at(key.data() + n - 8) == pads) n -= 8;
  while (n > 0 && key[n - 1] == pad) --n;
  return static_cast<std::uint32_t>(key.size() - n);
}

std::uint32_t shared_prefix(std::string_view a, std::string_view b, std::uint32_t limit) {
  const std::size_t n = std::min({static_cast<std::size_t>(limit), a.size(), b.size()});
  std::size_t d = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; d + 8 <= n; d += 8)
      if (const std::uint64_t diff = word_at(a.data() + d) ^ word_at(b.data() + d); diff != 0)
        return static_cast<std::uint32_t>(d + static_cast<std::size_t>(std::countr_zero(diff)) / 8);
  }
  while (d < n && a[d] == b[d]) ++d;
  return static_cast<std::uint32_t>(d);
}

bool valid_pointer(std::uint32_t p, std::uint64_t file_size) {
  return p == kNone || (p % kPageSize == 0 && p >= kHeaderSize && p + std::uint64_t(kPageSize) <= file_size);
}

}  // namespace

void Node::append(std::string_view key, std::uint32_t recno, std::uint32_t child) {
  insert(size(), key, recno, child);
}

void Node::insert(std::size_t i, std::string_view key, std::uint32_t recno, std::uint32_t child) {
  page.clear();  // rule 3
  key_at.clear();
  keys.insert(i * key_length, key.substr(0, key_length));
  recnos.insert(recnos.begin() + static_cast<long>(i), recno);
  if (!leaf) children.insert(children.begin() + static_cast<long>(i), child);
}

Node Node::copy_with_room(std::size_t more) const {
  Node n;
  n.offset = offset;
  n.leaf = leaf;
  n.root = root;
  n.left = left;
  n.right = right;
  n.key_length = key_length;
  n.keys.reserve(keys.size() + more * key_length);
  n.keys.append(keys);
  n.recnos.reserve(recnos.size() + more);
  n.recnos.assign(recnos.begin(), recnos.end());
  if (!leaf) {
    n.children.reserve(children.size() + more);
    n.children.assign(children.begin(), children.end());
  }
  if (!page.empty()) {
    n.page = page;
    n.key_at.reserve(key_at.size() + more);
    n.key_at.assign(key_at.begin(), key_at.end());
  }
  return n;
}

void Node::erase(std::size_t i) {
  page.clear();  // rule 3
  key_at.clear();
  keys.erase(i * key_length, key_length);
  recnos.erase(recnos.begin() + static_cast<long>(i));
  if (!leaf) children.erase(children.begin() + static_cast<long>(i));
}

namespace {

// Rule 1: the page stores its entries as encode_leaf_at would when each entry sets no bit
// beyond its counts and its trailing and shared runs are as long as they can be (a longer one
// would show as a pad byte before the trailing run, or a byte of the shared run after it), the
// widths are those the largest record number gives and the gap between the entries and the
// key bytes is zeroed. The key bytes then lie where the encode puts them, one key after the
// other from the end. `previous` is empty for the first entry.
bool whole_entry(std::uint64_t v, std::uint32_t recno, std::uint32_t dup, std::uint32_t trail, unsigned rb, unsigned db,
                 std::string_view key, std::string_view previous, char pad) {
  const std::uint32_t kl = static_cast<std::uint32_t>(key.size());
  if (v != (std::uint64_t(recno) | (std::uint64_t(dup) << rb) | (std::uint64_t(trail) << (rb + db)))) return false;
  if (trail < kl && key[kl - trail - 1] == pad) return false;
  return previous.empty() || dup >= kl - trail || previous[dup] != key[dup];
}

bool whole_leaf(const unsigned char* page, const Widths& w, std::size_t entries_end, std::size_t key_end) {
  static constexpr unsigned char kZeros[kPageSize] = {};
  return page[kLeafRecBits] == w.rb && page[kLeafDupBits] == w.db && page[kLeafTrailBits] == w.tb &&
         page[kLeafEntryBytes] == w.n && key_end >= entries_end &&
         std::memcmp(page + entries_end, kZeros, key_end - entries_end) == 0;
}

}  // namespace

Node decode_node(const unsigned char* page, std::uint32_t offset, const NodeContext& ctx) {
  auto bad = [&](const std::string& why) -> void {
    rt::core::throw_corruption("CDX", *ctx.filename, offset, "index node: " + why);
  };
  Node node;
  node.offset = offset;
  node.key_length = ctx.key_length;
  const std::uint16_t attr = get_u16le(page + kNodeAttr);
  if (attr > (kAttrRoot | kAttrLeaf)) bad("unknown node attributes " + std::to_string(attr));
  node.leaf = attr & kAttrLeaf;
  node.root = attr & kAttrRoot;
  const std::size_t count = get_u16le(page + kNodeCount);
  node.left = get_u32le(page + kNodeLeft);
  node.right = get_u32le(page + kNodeRight);
  if (!valid_pointer(node.left, ctx.file_size) || !valid_pointer(node.right, ctx.file_size) ||
      node.left == offset || node.right == offset)
    bad("sibling pointer outside the file");
  const std::uint32_t kl = ctx.key_length;

  // The keys are written in place, each straight into its slot of node.keys: a seek decodes
  // the leaf it lands in on its first visit, and a leaf of long keys holds dozens of them.
  if (!node.leaf) {
    if (count == 0 || count > interior_capacity(kl)) bad("interior key count " + std::to_string(count));
    node.keys.resize(count * kl);
    node.recnos.resize(count);
    node.children.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char* e = page + kInteriorEntries + i * (kl + 8);
      const std::uint32_t child = get_u32be(e + kl + 4);
      if (child == kNone || child == offset || !valid_pointer(child, ctx.file_size))
        bad("child pointer outside the file");
      std::memcpy(node.keys.data() + i * kl, e, kl);
      node.recnos[i] = get_u32be(e + kl);
      node.children[i] = child;
    }
    return node;
  }

  const unsigned rb = page[kLeafRecBits], db = page[kLeafDupBits], tb = page[kLeafTrailBits];
  const unsigned n = page[kLeafEntryBytes];
  if (n < 1 || n > 8 || rb > 32 || db > 8 || tb > 8 || rb + db + tb > 8 * n || rb == 0)
    bad("leaf bit widths");
  const std::uint32_t rec_mask = get_u32le(page + kLeafRecMask);
  if (rec_mask != std::uint32_t((std::uint64_t(1) << rb) - 1) ||
      page[kLeafDupMask] != (1u << db) - 1 || page[kLeafTrailMask] != (1u << tb) - 1)
    bad("leaf masks do not match their widths");
  if (count * n > kLeafSpace) bad("leaf key count " + std::to_string(count));
  const std::size_t entries_end = kLeafEntries + count * n;
  std::size_t key_end = kPageSize;
  node.keys.resize(count * kl);
  node.recnos.resize(count);
  char* const keys = node.keys.data();
  // Rule 1: whether the page is the whole encode of its entries is found in the same pass.
  bool whole = ctx.keep_page;
  std::vector<std::uint16_t> at(whole ? count : 0);
  std::uint32_t max_recno = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t v = 0;
    for (unsigned b = 0; b < n; ++b) v |= std::uint64_t(page[kLeafEntries + i * n + b]) << (8 * b);
    const std::uint32_t recno = static_cast<std::uint32_t>(v & rec_mask);
    const unsigned dup = static_cast<unsigned>(v >> rb) & ((1u << db) - 1);
    const unsigned trail = static_cast<unsigned>(v >> (rb + db)) & ((1u << tb) - 1);
    if (recno == 0) bad("record number 0 in a leaf");
    if (dup + trail > kl || (i == 0 && dup != 0)) bad("leaf duplicate/trailing counts");
    const std::size_t stored = kl - dup - trail;
    if (key_end < entries_end + stored) bad("leaf keys overlap their entries");
    key_end -= stored;
    // The shared run is the previous key's (the first key has none), then the stored bytes,
    // then the trailing pad.
    char* const key = keys + i * kl;
    if (dup != 0) std::memcpy(key, key - kl, dup);
    if (stored != 0) std::memcpy(key + dup, page + key_end, stored);
    if (trail != 0) std::memset(key + dup + stored, static_cast<unsigned char>(ctx.pad), trail);
    node.recnos[i] = recno;
    if (whole) {
      max_recno = std::max(max_recno, recno);
      at[i] = static_cast<std::uint16_t>(key_end);
      whole = whole_entry(v, recno, dup, trail, rb, db, std::string_view(key, kl),
                          i == 0 ? std::string_view() : std::string_view(key - kl, kl), ctx.pad);
    }
  }
  if (get_u16le(page + kLeafFree) != key_end - entries_end) bad("leaf free-byte count");
  if (whole && whole_leaf(page, leaf_widths(kl, max_recno), entries_end, key_end)) {
    node.page.assign(reinterpret_cast<const char*>(page), kPageSize);
    node.key_at = std::move(at);
  }
  return node;
}

void encode_node(const Node& node, char pad, unsigned char* page) {
  if (node.leaf) {
    encode_leaf(node, pad, page);  // the caller made the entries fit
    return;
  }
  std::memset(page, 0, kPageSize);
  put_u16le(page + kNodeAttr, static_cast<std::uint16_t>(node.root ? kAttrRoot : 0));
  put_u16le(page + kNodeCount, static_cast<std::uint16_t>(node.size()));
  put_u32le(page + kNodeLeft, node.left);
  put_u32le(page + kNodeRight, node.right);
  const std::uint32_t kl = node.key_length;
  for (std::size_t i = 0; i < node.size(); ++i) {
    unsigned char* e = page + kInteriorEntries + i * (kl + 8);
    std::memcpy(e, node.key(i).data(), kl);
    put_u32be(e + kl, node.recnos[i]);
    put_u32be(e + kl + 4, node.children[i]);
  }
}

namespace {

void put_leaf_header(const Node& node, unsigned char* page) {
  put_u16le(page + kNodeAttr, static_cast<std::uint16_t>(kAttrLeaf | (node.root ? kAttrRoot : 0)));
  put_u16le(page + kNodeCount, static_cast<std::uint16_t>(node.size()));
  put_u32le(page + kNodeLeft, node.left);
  put_u32le(page + kNodeRight, node.right);
}

void put_leaf_entry(unsigned char* page, std::size_t i, unsigned rb, unsigned db, unsigned n, std::uint32_t recno,
                    std::uint32_t dup, std::uint32_t trail) {
  const std::uint64_t v = std::uint64_t(recno) | (std::uint64_t(dup) << rb) | (std::uint64_t(trail) << (rb + db));
  for (unsigned b = 0; b < n; ++b) page[kLeafEntries + i * n + b] = static_cast<unsigned char>(v >> (8 * b));
}

// The entries grow from the front and the key bytes from the back; with every entry as wide
// as the largest record number makes it, the two meet exactly when leaf_fits says no.
// key_at, when given, gets where each entry's stored bytes begin (rule 1).
bool encode_leaf_at(const Node& node, char pad, unsigned char* page, std::uint16_t* key_at) {
  std::memset(page, 0, kPageSize);
  put_leaf_header(node, page);
  const std::uint32_t kl = node.key_length;
  std::uint32_t max_recno = 0;
  for (auto r : node.recnos) max_recno = std::max(max_recno, r);
  const Widths w = leaf_widths(kl, max_recno);
  put_u32le(page + kLeafRecMask, std::uint32_t((std::uint64_t(1) << w.rb) - 1));
  page[kLeafDupMask] = static_cast<unsigned char>((1u << w.db) - 1);
  page[kLeafTrailMask] = static_cast<unsigned char>((1u << w.tb) - 1);
  page[kLeafRecBits] = static_cast<unsigned char>(w.rb);
  page[kLeafDupBits] = static_cast<unsigned char>(w.db);
  page[kLeafTrailBits] = static_cast<unsigned char>(w.tb);
  page[kLeafEntryBytes] = static_cast<unsigned char>(w.n);
  std::size_t key_end = kPageSize;
  std::string_view prev;
  for (std::size_t i = 0; i < node.size(); ++i) {
    const std::string_view key = node.key(i);
    const std::uint32_t trail = trailing(key, pad);
    const std::uint32_t dup = i == 0 ? 0 : shared_prefix(prev, key, kl - trail);
    const std::uint32_t stored = kl - dup - trail;
    if (kLeafEntries + (i + 1) * w.n + stored > key_end) return false;
    put_leaf_entry(page, i, w.rb, w.db, w.n, node.recnos[i], dup, trail);
    key_end -= stored;
    std::memcpy(page + key_end, key.data() + dup, stored);
    if (key_at) key_at[i] = static_cast<std::uint16_t>(key_end);
    prev = key;
  }
  put_u16le(page + kLeafFree, static_cast<std::uint16_t>(key_end - kLeafEntries - node.size() * w.n));
  return true;
}

void drop_page(Node& node) {
  node.page.clear();
  node.key_at.clear();
}

// Rule 2. The entries [from, to) of `node` are new or have a new neighbour before them; the
// page and key_at still describe the entries before the change, which had `shift` fewer
// (insert +1, erase -1). Every entry from `to` on was the old entry `to - shift`, with the
// same neighbour before it, so its entry and key bytes move unchanged. False, the page left
// as it was, when the change widens or narrows the entries or no longer fits the page.
bool patch_leaf(Node& node, std::size_t from, std::size_t to, long shift, unsigned n_needed, char pad) {
  auto* page = reinterpret_cast<unsigned char*>(node.page.data());
  const unsigned n = page[kLeafEntryBytes], rb = page[kLeafRecBits], db = page[kLeafDupBits];
  if (n_needed != n) return false;
  const std::uint32_t kl = node.key_length;
  const std::size_t count = node.size();
  const std::size_t old_count = count - static_cast<std::size_t>(shift);
  const std::size_t old_tail = to - static_cast<std::size_t>(shift);  // the old index of entry `to`
  std::vector<std::uint16_t>& at = node.key_at;
  // Key bytes: the entries before `from` end at `top`; the kept tail spans [tail_bottom, tail_top).
  const std::size_t top = from == 0 ? kPageSize : at[from - 1];
  const std::size_t tail_top = old_tail == 0 ? kPageSize : at[old_tail - 1];
  const std::size_t tail_bottom = old_tail < old_count ? at[old_count - 1] : tail_top;
  std::uint32_t dup[2], trail[2];
  std::size_t fresh = 0;
  for (std::size_t j = from; j < to; ++j) {
    const std::string_view key = node.key(j);
    trail[j - from] = trailing(key, pad);
    dup[j - from] = j == 0 ? 0 : shared_prefix(node.key(j - 1), key, kl - trail[j - from]);
    fresh += kl - dup[j - from] - trail[j - from];
  }
  const long delta = static_cast<long>(top) - static_cast<long>(fresh) - static_cast<long>(tail_top);
  const long bottom = static_cast<long>(tail_bottom) + delta;
  const std::size_t entries_end = kLeafEntries + count * n;
  if (bottom < static_cast<long>(entries_end)) return false;
  const auto key_end = static_cast<std::size_t>(bottom);
  // An insert moves the entries up, into what may be key bytes still to move: the keys go
  // first. An erase moves the entries down, and the keys may come down onto the old last
  // entry: the entries go first.
  unsigned char* const entries = page + kLeafEntries;
  const auto move_entries = [&] {
    std::memmove(entries + to * n, entries + old_tail * n, (old_count - old_tail) * n);
  };
  if (shift < 0) move_entries();
  std::memmove(page + key_end, page + tail_bottom, tail_top - tail_bottom);
  if (shift > 0) move_entries();
  std::size_t end = top;
  for (std::size_t j = from; j < to; ++j) {
    const std::uint32_t stored = kl - dup[j - from] - trail[j - from];
    put_leaf_entry(page, j, rb, db, n, node.recnos[j], dup[j - from], trail[j - from]);
    end -= stored;
    std::memcpy(page + end, node.key(j).data() + dup[j - from], stored);
  }
  std::memset(page + entries_end, 0, key_end - entries_end);
  put_u16le(page + kNodeCount, static_cast<std::uint16_t>(count));
  put_u16le(page + kLeafFree, static_cast<std::uint16_t>(key_end - entries_end));
  if (shift > 0) at.insert(at.begin() + static_cast<long>(from), static_cast<std::size_t>(shift), 0);
  else at.erase(at.begin() + static_cast<long>(from), at.begin() + static_cast<long>(from - shift));
  end = top;
  for (std::size_t j = from; j < to; ++j) {
    end -= kl - dup[j - from] - trail[j - from];
    at[j] = static_cast<std::uint16_t>(end);
  }
  for (std::size_t j = to; j < count; ++j) at[j] = static_cast<std::uint16_t>(at[j] + delta);
  return true;
}

}  // namespace

bool encode_leaf(const Node& node, char pad, unsigned char* page) { return encode_leaf_at(node, pad, page, nullptr); }

bool keep_leaf_page(Node& node, char pad) {
  if (!node.page.empty()) {
    put_leaf_header(node, reinterpret_cast<unsigned char*>(node.page.data()));
    return true;
  }
  node.page.resize(kPageSize);
  node.key_at.resize(node.size());
  if (encode_leaf_at(node, pad, reinterpret_cast<unsigned char*>(node.page.data()), node.key_at.data())) return true;
  drop_page(node);
  return false;
}

// The raw edits below keep the page for the patch; Node::insert and Node::erase would drop it.
void leaf_insert(Node& node, std::size_t i, std::string_view key, std::uint32_t recno, char pad) {
  node.keys.insert(i * node.key_length, key.substr(0, node.key_length));
  node.recnos.insert(node.recnos.begin() + static_cast<long>(i), recno);
  if (node.page.empty()) return;
  // The widths follow the largest record number: a wider one widens every entry.
  const unsigned n = std::max(leaf_widths(node.key_length, recno).n,
                              static_cast<unsigned>(static_cast<unsigned char>(node.page[kLeafEntryBytes])));
  if (!patch_leaf(node, i, std::min(i + 2, node.size()), 1, n, pad)) drop_page(node);
}

void leaf_erase(Node& node, std::size_t i, char pad) {
  const std::uint32_t gone = node.recnos[i];
  node.keys.erase(i * node.key_length, node.key_length);
  node.recnos.erase(node.recnos.begin() + static_cast<long>(i));
  if (node.page.empty()) return;
  if (node.size() == 0) return drop_page(node);
  // The entries narrow only when the one erased was the last to need their width: any entry
  // left at or above it keeps the width, and most leaves hold one at once.
  unsigned n = static_cast<unsigned char>(node.page[kLeafEntryBytes]);
  if (leaf_widths(node.key_length, gone).n == n &&
      std::none_of(node.recnos.begin(), node.recnos.end(), [gone](std::uint32_t r) { return r >= gone; }))
    n = leaf_widths(node.key_length, *std::max_element(node.recnos.begin(), node.recnos.end())).n;
  if (!patch_leaf(node, i, std::min(i + 1, node.size()), -1, n, pad)) drop_page(node);
}

std::size_t interior_capacity(std::uint32_t key_length) { return kInteriorSpace / (key_length + 8); }

// Space only grows with each entry taken (its bytes and, through the largest record number,
// every entry's width), so the whole fits exactly when every step of LeafSpace::take did.
bool leaf_fits(const Node& node, char pad) {
  const std::uint32_t kl = node.key_length;
  std::size_t stored = 0;
  std::uint32_t max_recno = 0;
  std::string_view prev;
  for (std::size_t i = 0; i < node.size(); ++i) {
    const std::string_view key = node.key(i);
    const std::uint32_t trail = trailing(key, pad);
    stored += kl - (i == 0 ? 0 : shared_prefix(prev, key, kl - trail)) - trail;
    max_recno = std::max(max_recno, node.recnos[i]);
    prev = key;
  }
  return node.size() * leaf_widths(kl, max_recno).n + stored <= kLeafSpace;
}

bool LeafSpace::take(std::string_view key, std::uint32_t recno) {
  const std::uint32_t trail = trailing(key, pad_);
  const std::uint32_t dup = count_ == 0 ? 0 : shared_prefix(prev_, key, key_length_ - trail);
  const std::size_t stored = key_length_ - dup - trail;
  const std::uint32_t max_recno = std::max(max_recno_, recno);
  const Widths w = leaf_widths(key_length_, max_recno);
  if ((count_ + 1) * w.n + stored_ + stored > kLeafSpace) return false;
  ++count_;
  stored_ += stored;
  max_recno_ = max_recno;
  prev_.assign(key);
  return true;
}

void LeafSpace::reset() {
  count_ = 0;
  stored_ = 0;
  max_recno_ = 0;
  prev_.clear();
}

}  // namespace rt::dbf::cdx
