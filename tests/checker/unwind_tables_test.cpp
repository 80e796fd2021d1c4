// The unwind tables of the installed programs and the test tools, read from their files: every
// entry of the search table (.eh_frame_hdr) must name an unwind record (FDE) that covers code.
//
// A linker that gives an empty record (GCC's zero-length FDE of an empty cold part) the search
// entry of the function placed right after it leaves that function without an unwind rule: an
// exception passing through it ends the program with SIGABRT instead of reaching the error
// handler. No test of a screen would find which functions that hits; the tables tell at once.
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace stdfs = std::filesystem;

struct Section {
  std::uint64_t address = 0, offset = 0, size = 0;
};

std::int32_t s32(const std::string& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint32_t u32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

//! The problems of `program`'s tables: an empty list when every search entry names a record
//! that covers code, or that no other record starting there could.
std::vector<std::string> unwind_problems(const stdfs::path& program) {
  std::ifstream in(program, std::ios::binary);
  std::string b(stdfs::file_size(program), '\0');
  in.read(b.data(), static_cast<std::streamsize>(b.size()));
  if (b.size() < sizeof(Elf64_Ehdr) || b.compare(0, 4, ELFMAG) != 0 || b[EI_CLASS] != ELFCLASS64)
    return {"not a 64-bit ELF file"};
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  std::vector<Elf64_Shdr> shdrs(eh.e_shnum);
  if (eh.e_shoff + eh.e_shnum * sizeof(Elf64_Shdr) > b.size() || eh.e_shstrndx >= eh.e_shnum) return {"no section table"};
  std::memcpy(shdrs.data(), b.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  std::map<std::string, Section> sections;
  for (const Elf64_Shdr& s : shdrs)
    sections[b.data() + shdrs[eh.e_shstrndx].sh_offset + s.sh_name] = {s.sh_addr, s.sh_offset, s.sh_size};
  if (!sections.count(".eh_frame_hdr") || !sections.count(".eh_frame")) return {"no unwind tables"};
  const Section hdr = sections[".eh_frame_hdr"], frames = sections[".eh_frame"];
  // GCC and the linkers write the table as pairs of data-relative 4-byte numbers, sorted.
  if (b[hdr.offset] != 1 || static_cast<unsigned char>(b[hdr.offset + 2]) != 0x03 ||
      static_cast<unsigned char>(b[hdr.offset + 3]) != 0x3b)
    return {"a search table of another encoding"};
  const std::uint32_t count = u32(b, hdr.offset + 8);

  // Every record, by the address it starts at: its place in .eh_frame and the bytes it covers.
  std::multimap<std::uint64_t, std::pair<std::uint64_t, std::uint32_t>> records;
  std::map<std::uint64_t, unsigned char> pointer_encoding;  // by the common record's place
  for (std::uint64_t at = 0; at + 8 <= frames.size;) {
    const std::uint32_t length = u32(b, frames.offset + at);
    if (length == 0) break;
    if (length == 0xffffffff) return {"a 64-bit unwind record"};
    const std::uint32_t id = u32(b, frames.offset + at + 4);
    if (id == 0) {
      // A common record: its augmentation string gives the encoding of the code addresses
      // ("zR" and "zPLR" are what GCC writes; other letters are not expected).
      const char* aug = b.data() + frames.offset + at + 9;
      unsigned char encoding = 0;
      if (std::strcmp(aug, "zR") == 0 || std::strcmp(aug, "zPLR") == 0) encoding = 0x1b;
      pointer_encoding[at] = encoding;
    } else {
      const std::uint64_t cie = at + 4 - id;
      if (pointer_encoding[cie] != 0x1b) return {"a record of another address encoding"};
      const std::uint64_t field = frames.address + at + 8;
      const std::uint64_t start = field + static_cast<std::int64_t>(s32(b, frames.offset + at + 8));
      records.insert({start, {frames.address + at, u32(b, frames.offset + at + 12)}});
    }
    at += 4 + static_cast<std::uint64_t>(length);
  }

  std::vector<std::string> problems;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t entry = hdr.offset + 12 + 8 * static_cast<std::uint64_t>(i);
    const std::uint64_t start = hdr.address + static_cast<std::int64_t>(s32(b, entry));
    const std::uint64_t record = hdr.address + static_cast<std::int64_t>(s32(b, entry + 4));
    bool named_empty = false, other_covers = false;
    for (auto [it, end] = records.equal_range(start); it != end; ++it) {
      if (it->second.first == record) named_empty = it->second.second == 0;
      else if (it->second.second > 0) other_covers = true;
    }
    if (named_empty && other_covers) {
      char text[96];
      std::snprintf(text, sizeof text, "the code at 0x%llx has an empty unwind record in the search table",
                    static_cast<unsigned long long>(start));
      problems.push_back(text);
    }
  }
  return problems;
}

TEST(UnwindTables, EverySearchEntryOfEveryProgramNamesARecordThatCoversItsCode) {
  const stdfs::path bin = VORN_BIN_DIR;
  std::vector<stdfs::path> programs = {stdfs::read_symlink("/proc/self/exe")};
  for (const char* name : {"rodaro", "zeqrun", "zeqwun-wrp", "dodovir", "posttool", "dbftool"})
    if (stdfs::exists(bin / name)) programs.push_back(bin / name);
  ASSERT_GE(programs.size(), 5u) << "the programs are built before the tests";
  for (const stdfs::path& program : programs)
    for (const std::string& problem : unwind_problems(program)) ADD_FAILURE() << program.filename() << ": " << problem;
}

}  // namespace
