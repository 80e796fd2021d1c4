// The on-disk layout of compound (.cdx) index files, written down once; the node
// codec and the tree code cite these constants and tables instead of bare numbers.
#pragma once

#include <cstdint>
#include <cstring>

namespace rt::dbf::cdx {

// A .cdx file is a sequence of 512-byte pages. Every pointer in it is a byte offset of
// the file (a multiple of 512), never a page number; kNone (0xFFFFFFFF) means "none".
//
//   offset 0     directory header (1024 bytes, the shape of a tag header)
//   offset 1024  directory root: a compact B+tree whose keys are tag names (10 bytes,
//                blank-padded) and whose leaf "record numbers" are tag-header offsets
//   then         per tag: a 1024-byte tag header, then nodes; nodes of all trees and
//                free pages are interleaved freely after the first tag header
inline constexpr std::uint32_t kPageSize = 512;
inline constexpr std::uint32_t kHeaderSize = 1024;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kDirectoryOffset = 0;
inline constexpr std::uint32_t kTagNameLength = 10;
inline constexpr std::uint32_t kMaxKeyLength = 240;

// ---- Header: directory header and tag header (1024 bytes), integers u16le/u32le -----------
//  offset size  meaning
//   0     4     offset of the root node
//   4     4     first free page, kNone if none (used only in the directory header: one free
//               list for the whole file; tag headers carry kNone)
//   8     4     directory header: the change counter (see cdx_file.cpp, note 3);
//               tag header: 0
//  12     2     key length (1..240; 10 for the directory)
//  14     1     options: 0x01 unique, 0x08 FOR clause, 0x20 compact, 0x40 compound,
//               0x80 directory (written on the directory header only)
//  15     1     signature, 1
//  16     1     our addition: key type 'C', 'N' or 'D' (0 read as 'C')
//  17-501       reserved, zero; the directory header's 20-23 and 24-27 are ours (below)
//  502   2     order: 0 ascending (1 descending is refused: not used by this system)
//  504   2     total length of the expression pool in use (key + FOR, NULs included)
//  506   2     length of the FOR expression, its NUL included (0 without FOR)
//  508   2     reserved, zero
//  510   2     length of the key expression, its NUL included
//  512   512   expression pool: key expression, NUL, FOR expression, NUL
inline constexpr std::uint32_t kHdrRoot = 0;
inline constexpr std::uint32_t kHdrFree = 4;
inline constexpr std::uint32_t kHdrCounter = 8;
inline constexpr std::uint32_t kHdrKeyLength = 12;
inline constexpr std::uint32_t kHdrOptions = 14;
inline constexpr std::uint32_t kHdrSignature = 15;
inline constexpr std::uint32_t kHdrKeyType = 16;
//! The directory header's count of appends whose keys are still to come (cdx_file.cpp, note
//! 13): a word of the reserved bytes, zero in every file this engine did not leave so.
inline constexpr std::uint32_t kHdrPending = 20;
//! The directory header's tag stamp (cdx_file.cpp, note 15): moved by every change of the tag
//! definitions, so an open keeps its list of tags across changes of keys alone.
inline constexpr std::uint32_t kHdrTagStamp = 24;
inline constexpr std::uint32_t kHdrOrder = 502;
inline constexpr std::uint32_t kHdrPoolUsed = 504;
inline constexpr std::uint32_t kHdrForLength = 506;
inline constexpr std::uint32_t kHdrKeyExprLength = 510;
inline constexpr std::uint32_t kHdrPool = 512;
inline constexpr std::uint32_t kPoolSize = 512;

inline constexpr std::uint8_t kOptUnique = 0x01;
inline constexpr std::uint8_t kOptFor = 0x08;
inline constexpr std::uint8_t kOptCompact = 0x20;
inline constexpr std::uint8_t kOptCompound = 0x40;
inline constexpr std::uint8_t kOptDirectory = 0x80;
inline constexpr std::uint8_t kSignature = 1;

// ---- Node header (all nodes), u16le/u32le -------------------------------------------------
//  offset size  meaning
//   0     2     attributes: 0 interior, 1 interior root, 2 leaf, 3 leaf root
//   2     2     number of keys k
//   4     4     left sibling on the same level, kNone if none
//   8     4     right sibling, kNone if none
inline constexpr std::uint32_t kNodeAttr = 0;
inline constexpr std::uint32_t kNodeCount = 2;
inline constexpr std::uint32_t kNodeLeft = 4;
inline constexpr std::uint32_t kNodeRight = 8;
inline constexpr std::uint16_t kAttrRoot = 1;
inline constexpr std::uint16_t kAttrLeaf = 2;

// ---- Interior node ------------------------------------------------------------------------
//  12    k * (L + 8)   entries: key (L bytes, full) + record number (u32BE) + child offset (u32BE)
// The entry's key and record number are the highest (key, record number) of the child's
// subtree, so a search descends into the first entry that is not below the target.
inline constexpr std::uint32_t kInteriorEntries = 12;
inline constexpr std::uint32_t kInteriorSpace = kPageSize - kInteriorEntries;  // 500

// ---- Leaf node ----------------------------------------------------------------------------
//  12    2   free bytes: 488 - k*N - (sum of stored key bytes)
//  14    4   record-number mask (RB low bits set)
//  18    1   duplicate-count mask
//  19    1   trailing-count mask
//  20    1   RB, bits of the record number
//  21    1   DB, bits of the duplicate count
//  22    1   TB, bits of the trailing count
//  23    1   N, bytes per entry; RB + DB + TB <= 8*N (we give RB the spare bits, up to 32)
//  24..  k*N entries growing upward; each a little-endian N-byte integer v:
//              record number = v & recno mask, dup = (v >> RB) & dup mask,
//              trail = (v >> (RB + DB)) & trail mask
//  ..511     stored key bytes growing downward from the end of the page: entry 0's bytes end
//            at 511, entry 1's just before them. A key = dup bytes of the previous key in this
//            node + (L - dup - trail) stored bytes + trail pad bytes (blank for character keys,
//            0x00 for numeric and date keys).
inline constexpr std::uint32_t kLeafFree = 12;
inline constexpr std::uint32_t kLeafRecMask = 14;
inline constexpr std::uint32_t kLeafDupMask = 18;
inline constexpr std::uint32_t kLeafTrailMask = 19;
inline constexpr std::uint32_t kLeafRecBits = 20;
inline constexpr std::uint32_t kLeafDupBits = 21;
inline constexpr std::uint32_t kLeafTrailBits = 22;
inline constexpr std::uint32_t kLeafEntryBytes = 23;
inline constexpr std::uint32_t kLeafEntries = 24;
inline constexpr std::uint32_t kLeafSpace = kPageSize - kLeafEntries;  // 488

// ---- Free page ----------------------------------------------------------------------------
//   0    4   next free page (u32le), kNone at the end of the list; the rest is zero

// ---- Byte helpers -------------------------------------------------------------------------
inline std::uint16_t get_u16le(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32le(const unsigned char* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
inline std::uint32_t get_u32be(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}
inline void put_u16le(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void put_u32le(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put_u32be(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

}  // namespace rt::dbf::cdx
