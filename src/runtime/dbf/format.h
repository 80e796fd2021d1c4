// The on-disk layouts of DBF tables and FPT/DBT memo files, written down once;
// the readers and writers of this folder cite these constants instead of bare numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt::dbf::format {

// ---- DBF table header (32 bytes), integers little-endian ---------------------------------
//  offset size meaning
//   0     1    version byte: 0x03 no memo, 0xF5 FPT memo, 0x83 DBT memo (dBASE III), 0x8B DBT (dBASE IV),
//              0x30/0x31/0x32 Visual FoxPro (FPT when flag 0x02, 263-byte backlink after the terminator)
//   1     3    last update: year - 1900, month, day (a year byte below 80 is also read as 20yy)
//   4     4    record count, deleted records included
//   8     2    header length = offset of record 1
//  10     2    record length, the delete flag included
//  20     4    (reserved bytes) appends of shared opens whose records still wait for their first
//              write (table.h rule 10); zero in a table none of them left
//  28     1    table flags: 0x01 structural index, 0x02 memo fields
//  29     1    code page mark: 0x64 = 852
//  32..   32   field descriptors, ended by 0x0D
inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDescriptorSize = 32;
inline constexpr std::size_t kOffVersion = 0;
inline constexpr std::size_t kOffDate = 1;
inline constexpr std::size_t kOffCount = 4;
inline constexpr std::size_t kOffHeaderLength = 8;
inline constexpr std::size_t kOffRecordLength = 10;
inline constexpr std::size_t kOffPending = 20;
inline constexpr std::size_t kOffFlags = 28;
inline constexpr std::size_t kOffCodePage = 29;
inline constexpr std::size_t kVfpBacklink = 263;

inline constexpr std::uint8_t kVersionPlain = 0x03;
inline constexpr std::uint8_t kVersionFpt = 0xF5;
inline constexpr std::uint8_t kVersionDbt3 = 0x83;
inline constexpr std::uint8_t kVersionDbt4 = 0x8B;
inline constexpr std::uint8_t kFlagStructuralIndex = 0x01;
inline constexpr std::uint8_t kFlagMemo = 0x02;
inline constexpr std::uint8_t kCodePage852 = 0x64;

inline constexpr char kHeaderEnd = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kLiveFlag = ' ';
inline constexpr char kDeletedFlag = '*';

// ---- Field descriptor (32 bytes) --------------------------------------------------------
//   0    11   name, ASCII, NUL-filled
//  11     1   type letter
//  12     4   offset inside the record (FoxPro; recomputed, never trusted)
//  16     1   length (low byte for C fields)
//  17     1   decimals (N, F, B); for C fields the high byte of the length
//  18     1   field flags (VFP)
inline constexpr std::size_t kOffFieldType = 11;
inline constexpr std::size_t kOffFieldOffset = 12;
inline constexpr std::size_t kOffFieldLength = 16;
inline constexpr std::size_t kOffFieldDecimals = 17;
inline constexpr std::size_t kNameLength = 10;

// ---- FPT memo file, integers BIG-endian -------------------------------------------------
//  header (512 bytes): 0-3 next free block, 6-7 block size in bytes
//  a memo at block b starts at b * block size: 0-3 type (1 = text), 4-7 length, then the bytes
inline constexpr std::size_t kFptHeaderSize = 512;
inline constexpr std::size_t kFptOffNextFree = 0;
inline constexpr std::size_t kFptOffBlockSize = 6;
inline constexpr std::size_t kFptBlockHeader = 8;
inline constexpr std::uint32_t kFptTextType = 1;
inline constexpr std::uint16_t kFptDefaultBlockSize = 64;

// ---- DBT memo file (read only), integers little-endian ----------------------------------
//  dBASE III: 512-byte blocks, block 0 the header (0-3 next free block); a memo is raw text
//  ended by 0x1A 0x1A (a single 0x1A from some writers).
//  dBASE IV: block size at 20-21; a memo starts with FF FF 08 00 + u32 length (header included).
inline constexpr std::size_t kDbtBlockSize = 512;
inline constexpr std::size_t kDbt4OffBlockSize = 20;

// ---- byte helpers -----------------------------------------------------------------------
inline std::uint16_t get_u16le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
inline std::uint32_t get_u32le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
         (std::uint32_t(b[3]) << 24);
}
inline std::uint32_t get_u32be(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
         std::uint32_t(b[3]);
}
inline std::uint16_t get_u16be(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}
inline void put_u16le(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
inline void put_u32le(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void put_u32be(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}
inline void put_u16be(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v & 0xFF);
}

}  // namespace rt::dbf::format
