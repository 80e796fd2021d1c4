// The table file: field types stored and read back, header bytes as other readers expect
// them, long character fields, structure look-ups and appends visible through the header.
#include "runtime/dbf/table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/fields.h"
#include "runtime/dbf/format.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/workarea.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using namespace rt::core::literals;
using testing::TempDir;

Structure sample() {
  return Structure({{"NEV", 'C', 20}, {"OSSZEG", 'N', 12, 2}, {"ARANY", 'N', 8, 4}, {"DB", 'N', 5},
                    {"FIX", 'L', 1}, {"DATUM", 'D', 8}, {"NOTESZ", 'M', 10}, {"HOSSZU", 'C', 300}});
}

TEST(Table, CreateWritesTheStandardHeader) {
  TempDir dir;
  Table::create(dir / "t.dbf", sample());
  const std::string bytes = testing::slurp(dir / "t.dbf");
  ASSERT_EQ(bytes.size(), 32u + 8 * 32 + 1 + 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xF5);  // FoxPro with FPT memo
  EXPECT_EQ(bytes[4], 0);                                  // no records
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, 32 + 8 * 32 + 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8,
            1 + 20 + 12 + 8 + 5 + 1 + 8 + 10 + 300);
  EXPECT_EQ(bytes[28], 0x02);                              // has memo fields
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x64);  // code page 852
  EXPECT_EQ(bytes[32 + 8 * 32], 0x0D);
  EXPECT_EQ(bytes.back(), 0x1A);
  // The long C field keeps the high byte of its width in the decimals byte.
  const std::size_t hosszu = 32 + 7 * 32;
  EXPECT_EQ(static_cast<unsigned char>(bytes[hosszu + 16]), 300 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[hosszu + 17]), 300 >> 8);
  EXPECT_TRUE(std::filesystem::exists(dir / "t.fpt"));

  Table::create(dir / "plain.dbf", Structure({{"A", 'C', 1}}));
  EXPECT_EQ(testing::slurp(dir / "plain.dbf")[0], 0x03);
  EXPECT_FALSE(std::filesystem::exists(dir / "plain.fpt"));
}

TEST(Table, EveryFieldTypeRoundTrips) {
  TempDir dir;
  Table::create(dir / "t.dbf", sample());
  const auto day = rt::core::date_from_ymd(2024, 2, 29);
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf"));
    a.append_blank();
    a.put("nev", Value("Árvíztűrő tükörfúrógép"_852));  // 22 bytes: cut to 20
    a.put("OSSZEG", Value::number(1234.565, 2));
    a.put("ARANY", Value::number(-0.00005, 4));
    a.put("DB", Value::number(2.5, 0));
    a.put("FIX", Value(true));
    a.put("DATUM", Value::date(day));
    a.put("NOTESZ", Value("őszi jegyzet"_852));
    a.put("HOSSZU", Value(std::string(299, 'x') + "yz"));
    a.unlock();
  }
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  ASSERT_EQ(a.record_count(), 1u);
  EXPECT_EQ(a.get("NEV").as_text(), "Árvíztűrő tükörfúróg"_852);
  EXPECT_EQ(a.raw(a.field_pos("OSSZEG")), "     1234.57");  // half away from zero
  EXPECT_DOUBLE_EQ(a.get("OSSZEG").as_number(), 1234.57);
  EXPECT_EQ(a.get("OSSZEG").decimals(), 2);
  EXPECT_EQ(a.raw(a.field_pos("ARANY")), " -0.0001");
  EXPECT_EQ(a.raw(a.field_pos("DB")), "    3");
  EXPECT_TRUE(a.get("FIX").as_bool());
  EXPECT_EQ(a.get("DATUM").as_date(), day);
  EXPECT_EQ(a.raw(a.field_pos("DATUM")), "20240229");
  EXPECT_EQ(a.get("NOTESZ").as_text(), "őszi jegyzet"_852);
  EXPECT_EQ(a.get("HOSSZU").as_text(), std::string(299, 'x') + "y");
}

TEST(Table, EmptyValuesAndBlankRecords) {
  TempDir dir;
  Table::create(dir / "t.dbf", sample());
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  a.append_blank();
  EXPECT_TRUE(a.blank());
  for (std::size_t i = 0; i < a.structure().size(); ++i) {
    const Field& f = a.structure().field(i);
    const Value empty = empty_value(f);
    EXPECT_TRUE(empty.is_empty()) << f.name;
    EXPECT_TRUE(exact_equal(a.get(static_cast<int>(i)), empty) || f.type == 'M') << f.name;
  }
  EXPECT_EQ(empty_value(a.structure().field(1)).decimals(), 2);
  a.put("DB", Value::number(0, 0));  // a stored zero is still EMPTY()
  EXPECT_TRUE(a.blank());
  a.put("FIX", Value(true));
  EXPECT_FALSE(a.blank());
}

TEST(Table, WrongValueTypesAreRefused) {
  TempDir dir;
  Table::create(dir / "t.dbf", sample());
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  a.append_blank();
  const std::pair<const char*, Value> cases[] = {
      {"NEV", Value::number(1, 0)}, {"OSSZEG", Value("1")}, {"FIX", Value("T")},
      {"DATUM", Value("20240101")}, {"NOTESZ", Value(true)},
  };
  for (const auto& [name, v] : cases) {
    try {
      a.put(name, v);
      ADD_FAILURE() << name;
    } catch (const rt::core::RuntimeError& e) {
      EXPECT_EQ(e.error().code, rt::core::ErrorCode::argument) << name;
    }
  }
  EXPECT_THROW(a.put("NINCS", Value("x")), rt::core::RuntimeError);
}

TEST(Table, NumbersTooWideFillTheFieldWithStars) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"N", 'N', 5, 2}}));
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  a.append_blank();
  a.put("N", Value::number(123.4, 1));
  EXPECT_EQ(a.raw(0), "*****");
  EXPECT_DOUBLE_EQ(a.get("N").as_number(), 0);
}

TEST(Structure, LooksFieldsUpWithoutCase) {
  const Structure s = sample();
  EXPECT_EQ(s.position("osszeg"), 1);
  EXPECT_EQ(s.position("Osszeg  "), 1);
  EXPECT_EQ(s.position("NINCS"), -1);
  EXPECT_TRUE(s.has("notesz"));
  EXPECT_TRUE(s.has_memo());
  EXPECT_EQ(s.field(7).offset, 1u + 20 + 12 + 8 + 5 + 1 + 8 + 10);
}

// A name as stored is found without its upper-cased copy; every other spelling through it.
TEST(Structure, FindsANameInAnySpellingAsItsUpperCase) {
  // 0x90 and 0x82 are É and é in code page 852; the stored name is upper-cased on the way in.
  const Structure s({{"OSSZEG", 'N', 12, 2}, {"nev_1", 'C', 10}, {"\x82RT", 'C', 4}, {"A", 'C', 1}});
  const struct {
    std::string_view name;
    int position;
  } cases[] = {
      {"OSSZEG", 0},  {"osszeg", 0},    {"OsSzEg  ", 0},  {"OSSZEG  ", 0}, {"NEV_1", 1},
      {"nev_1", 1},   {"\x90RT", 2},    {"\x82rt", 2},    {"\x90Rt ", 2},  {"A", 3},
      {"a", 3},       {"NINCS", -1},    {"nincs", -1},    {"", -1},        {"  ", -1},
      {"OSSZEGX", -1}, {"OSSZE", -1},   {"\x82", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(s.position(c.name), c.position) << c.name;
}

// Tables of many fields (a journal's, a report's header) are looked up as the few-field ones:
// every spelling of every field finds its first field of that name, and near misses find none.
TEST(Structure, FindsEveryFieldOfAWideTable) {
  std::vector<Field> fields;
  for (int i = 1; i <= 70; ++i) fields.push_back({"F" + std::to_string(i), 'C', 2});
  fields.push_back({"F7", 'C', 1});  // a second field of a name: the first one counts
  fields.push_back({"\x90RT", 'C', 1});
  const Structure s(fields);
  for (int i = 1; i <= 70; ++i) {
    const std::string name = "F" + std::to_string(i);
    const std::string lower = "f" + std::to_string(i);
    for (const std::string& spelled : {name, lower, name + "   "}) EXPECT_EQ(s.position(spelled), i - 1) << spelled;
  }
  const struct {
    std::string_view name;
    int position;
  } cases[] = {
      {"F7", 6},      {"F71", -1},    {"F0", -1},     {"F", -1},   {"", -1},
      {"\x90RT", 71}, {"\x82rt", 71}, {"\x90R", -1},  {"FRT", -1}, {std::string_view("F1\0", 3), -1},
      {"F1234567890123", -1},         {"F12345678901234567", -1},  {"1F", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(s.position(c.name), c.position) << c.name;
  // A structure copied keeps its look-ups.
  const Structure copy = s;
  EXPECT_EQ(copy.position("f70"), 69);
  EXPECT_EQ(Structure().position("F1"), -1);
}

TEST(Structure, FieldSpecifications) {
  EXPECT_EQ(field_spec(parse_field_spec("osszeg:n:12:2")), "OSSZEG:N:12:2");
  EXPECT_EQ(field_spec(parse_field_spec("FIX:L")), "FIX:L:1:0");
  EXPECT_EQ(field_spec(parse_field_spec("M:M")), "M:M:10:0");
  const char* bad[] = {"NEV", "NEV:X:1", "NEV:C:0", "N:N:21", "N:N:5:4", "TOOLONGNAME1:C:1", "1A:C:1",
                       "D:D:9", "L:C:1:2", "A:C:x"};
  for (const char* field_text : bad) EXPECT_THROW(parse_field_spec(field_text), rt::core::RuntimeError) << field_text;
}

TEST(Table, CreateRefusesDuplicateNames) {
  TempDir dir;
  EXPECT_THROW(Table::create(dir / "t.dbf", Structure({{"A", 'C', 1}, {"a", 'N', 2}})), rt::core::RuntimeError);
}

TEST(Table, RecordCountFollowsAppendsOfAnotherOpen) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"A", 'C', 4}}));
  WorkArea one(1, "ONE", Table::open(dir / "t.dbf"));
  WorkArea two(2, "TWO", Table::open(dir / "t.dbf"));
  for (int i = 0; i < 3; ++i) {
    one.append_blank();
    one.put("A", Value(std::to_string(i)));
    one.unlock();
  }
  EXPECT_EQ(two.record_count(), 3u);
  two.go_top();
  int seen = 0;
  for (; !two.eof(); two.skip()) ++seen;
  EXPECT_EQ(seen, 3);
  one.append_blank();
  one.unlock();
  two.go_to(3);
  two.skip();  // past the end known to `two`: the fourth record is found
  EXPECT_FALSE(two.eof());
  EXPECT_EQ(two.recno(), 4u);
}

// A shared append's slot as earlier appends and dead ones leave it: a spare holding the blank
// image, the very end of the file (a table written before spares), a record a dead appender
// wrote without its count, a spare whose flag a dead appender stored without its count. The
// writable open ends the dead appends again; whatever the slot held, the new record is the
// appender's image, counted, with the end marker behind it and nothing but spares beyond.
TEST(Table, ASharedAppendMakesItsSlotItsRecordWhateverTheSlotHeld) {
  struct Slot {
    std::string name;
    std::function<void(std::string& bytes, std::size_t end, std::size_t length)> leave;
    bool spare_left;  // the file already reaches past the slot
  };
  const std::vector<Slot> slots = {
      {"a spare", [](std::string&, std::size_t, std::size_t) {}, true},
      {"the end of the file", [](std::string& bytes, std::size_t end, std::size_t) { bytes.resize(end + 1); }, false},
      {"a dead append's record",
       [](std::string& bytes, std::size_t end, std::size_t length) {
         bytes.replace(end, length, std::string(" halott 99").substr(0, length));
       },
       true},
      {"a dead append's flag", [](std::string& bytes, std::size_t end, std::size_t) { bytes[end] = ' '; }, true},
  };
  for (const Slot& slot : slots) {
    for (const bool filled : {false, true}) {
      SCOPED_TRACE(slot.name + (filled ? ", filled image" : ", blank image"));
      TempDir dir;
      const auto path = dir / "t.dbf";
      Table::create(path, Structure({{"NEV", 'C', 6}, {"N", 'N', 3}}));
      {
        WorkArea a(1, "T", Table::open(path));
        for (int i = 1; i <= 40; ++i) {
          a.append_blank();
          a.put("N", Value::number(i));
          a.unlock();
        }
      }
      std::string bytes = testing::slurp(path);
      const std::size_t length = 10, header = format::get_u16le(bytes.data() + format::kOffHeaderLength);
      const std::size_t end = header + 40 * length;
      ASSERT_GT(bytes.size(), end + length) << "spares behind the records";
      ASSERT_EQ(bytes.compare(end, length, "\x1A" + std::string(length - 1, ' ')), 0);
      slot.leave(bytes, end, length);
      testing::spit(path, bytes);
      const std::size_t before = bytes.size();
      {
        // The table's own append: a work area writes its record again before it unlocks.
        auto t = Table::open(path);
        std::string image = t->blank_record();
        if (filled) image.replace(1, 9, "uj     41");
        EXPECT_EQ(t->append(image), 41u);
        t->unlock_all();
      }
      {
        WorkArea a(1, "T", Table::open(path));
        EXPECT_EQ(a.record_count(), 41u);
        a.go_to(41);
        EXPECT_EQ(a.get("NEV").as_text(), filled ? "uj    " : "      ");
        EXPECT_EQ(a.get("N").as_number(), filled ? 41 : 0);
        a.go_to(40);
        EXPECT_EQ(a.get("N").as_number(), 40);
      }
      bytes = testing::slurp(path);
      if (slot.spare_left) EXPECT_EQ(bytes.size(), before);
      else EXPECT_GT(bytes.size(), end + 2 * length);
      for (std::size_t at = end + length; at + length <= bytes.size(); at += length)
        EXPECT_EQ(bytes.compare(at, length, "\x1A" + std::string(length - 1, ' ')), 0) << "slot at byte " << at;
      EXPECT_EQ(bytes.back(), format::kEndOfFile);
    }
  }
}

// A blank append into a spare waits for its first write with the end marker as its flag:
// counted, and blank to every reader meanwhile; however its appender lets it go (writes it,
// unlocks it, closes, dies, dies inside the first write), the record is then the one written
// or a blank one, and the header word of waiting records is back at zero.
TEST(Table, ABlankAppendWaitsForItsFirstWriteAndIsBlankToReadersMeanwhile) {
  const std::string filled = " uj     41";
  struct Ending {
    std::string name;
    std::function<void(Table& t)> end;  // runs in the appending process, with record 41 waiting
    bool dies;                          // the appender ends without a word more
    std::string raw_before_repair;      // the slot after the appender, "" when as the end makes it
    std::string expected;               // record 41 as readers then see it
  };
  const std::string blank = " " + std::string(9, ' ');
  const std::string waiting = "\x1A" + std::string(9, ' ');
  const std::vector<Ending> endings = {
      {"written", [&](Table& t) { t.write_record(41, filled); }, false, "", filled},
      {"unlocked", [](Table& t) { t.unlock_all(); }, false, "", blank},
      {"closed", [](Table&) {}, false, "", blank},
      {"killed", [](Table&) {}, true, waiting, blank},
      {"killed inside its first write", [](Table&) {}, true, "\x1A" "uj    " "   ", blank},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    TempDir dir;
    const auto path = dir / "t.dbf";
    Table::create(path, Structure({{"NEV", 'C', 6}, {"N", 'N', 3}}));
    {
      WorkArea a(1, "T", Table::open(path));
      for (int i = 1; i <= 40; ++i) a.append_record({{1, Value::number(i)}});
    }
    const auto raw = [&] {
      const std::string bytes = testing::slurp(path);
      const std::size_t header = format::get_u16le(bytes.data() + format::kOffHeaderLength);
      return std::make_pair(bytes.substr(header + 40 * 10, 10), format::get_u32le(bytes.data() + format::kOffPending));
    };
    const auto seen = [&](OpenOptions options) {
      auto t = Table::open(path, options);
      std::string image;
      t->read_record(41, image);
      return image;
    };
    if (e.dies) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        auto t = Table::open(path);
        t->append(t->blank_record());
        if (e.raw_before_repair != waiting) {  // the fields stored, the process gone before the flag
          const std::string bytes = testing::slurp(path);
          const std::size_t header = format::get_u16le(bytes.data() + format::kOffHeaderLength);
          const int fd = ::open(path.c_str(), O_WRONLY);
          (void)!::pwrite(fd, e.raw_before_repair.data(), 10, static_cast<off_t>(header + 40 * 10));
          ::close(fd);
        }
        ::_exit(0);  // no destructor, no unlock of ours: the kernel lets the locks go
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(raw(), std::make_pair(e.raw_before_repair, 1u));
      EXPECT_EQ(seen({OpenMode::shared, true}), blank) << "a read-only open reads it blank and leaves it";
      EXPECT_EQ(raw(), std::make_pair(e.raw_before_repair, 1u));
      {
        // A writable open while another holds a record may be meeting a live appender (the
        // lock taken as another workstation's, whose own open would end the dead append first).
        const int other = ::open(path.c_str(), O_RDWR);
        ASSERT_TRUE(locks::try_lock(other, locks::record_byte(3), 1, true));
        EXPECT_EQ(seen({}), blank);
        EXPECT_EQ(raw(), std::make_pair(e.raw_before_repair, 1u));
        ::close(other);
      }
    } else {
      auto t = Table::open(path);
      EXPECT_EQ(t->append(t->blank_record()), 41u);
      EXPECT_EQ(raw(), std::make_pair(waiting, 1u)) << "counted and waiting";
      EXPECT_EQ(seen({}), blank) << "another open reads the blank record";
      EXPECT_EQ(seen({OpenMode::shared, true}), blank);
      e.end(*t);
    }
    // The next writable open with nothing held ends what a dead appender left.
    EXPECT_EQ(seen({}), e.expected);
    EXPECT_EQ(raw(), std::make_pair(e.expected, 0u));
    WorkArea a(1, "T", Table::open(path));
    EXPECT_EQ(a.record_count(), 41u);
    a.go_to(40);
    EXPECT_EQ(a.get("N").as_number(), 40);
  }
}

// A program's line in a work area: append blank, replace, unlock. Another open reads the new
// record blank until the replace's write, then whole.
TEST(Table, AWorkAreasAppendedLineIsBlankToOthersUntilItsWrite) {
  TempDir dir;
  const auto path = dir / "t.dbf";
  Table::create(path, Structure({{"NEV", 'C', 6}, {"N", 'N', 3}}));
  WorkArea a(1, "A", Table::open(path));
  WorkArea b(2, "B", Table::open(path));
  for (int i = 1; i <= 40; ++i) {
    a.append_blank();
    b.go_to(static_cast<std::uint32_t>(i));
    EXPECT_TRUE(b.blank()) << i;
    EXPECT_FALSE(b.deleted()) << i;
    a.put("NEV", Value("sor"));
    a.put("N", Value::number(i));
    a.unlock();
    b.go_to(static_cast<std::uint32_t>(i));
    EXPECT_EQ(b.get("N").as_number(), i);
  }
  const std::string bytes = testing::slurp(path);
  EXPECT_EQ(format::get_u32le(bytes.data() + format::kOffPending), 0u);
}

TEST(Table, ExclusiveAppendsReachTheDiskWholeAndCounted) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"N", 'N', 7}, {"T", 'C', 22}}));
  constexpr int kRecords = 20000;  // several batches of gathered appends
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::exclusive}));
    for (int i = 1; i <= kRecords; ++i) {
      a.append_blank();
      a.put("N", Value::number(i));
    }
    for (const std::uint32_t r : {1u, 9000u, 19999u, 20000u}) {
      a.go_to(r);
      EXPECT_EQ(a.get("N").as_number(), r);
      a.put("T", Value("changed"));
    }
    a.go_top();
  }
  const std::string bytes = testing::slurp(dir / "t.dbf");
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  ASSERT_EQ(a.record_count(), static_cast<std::uint32_t>(kRecords));
  EXPECT_EQ(bytes.size(), a.table().header().header_length + kRecords * 30u + 1);
  EXPECT_EQ(bytes.back(), 0x1A);
  int n = 0, changed = 0;
  for (a.go_top(); !a.eof(); a.skip()) {
    EXPECT_EQ(a.get("N").as_number(), ++n);
    changed += a.get("T").as_text().starts_with("changed");
  }
  EXPECT_EQ(changed, 4);
}

// A Visual FoxPro table written by hand: binary I, B, T, Y fields, a 4-byte memo reference
// and the 263-byte backlink after the field descriptors.
TEST(Table, ReadsVisualFoxProBinaryFields) {
  TempDir dir;
  const struct {
    const char* name;
    char type;
    int width, decimals;
  } fields[] = {{"I", 'I', 4, 0}, {"B", 'B', 8, 2}, {"T", 'T', 8, 0}, {"Y", 'Y', 8, 4}, {"M", 'M', 4, 0}};
  const int n = 5, header_length = 32 + n * 32 + 1 + 263, record_length = 1 + 4 + 8 + 8 + 8 + 4;
  std::string h(header_length, '\0');
  h[0] = 0x30;
  h[28] = 0x02;
  format::put_u32le(h.data() + 4, 1);
  format::put_u16le(h.data() + 8, header_length);
  format::put_u16le(h.data() + 10, record_length);
  for (int i = 0; i < n; ++i) {
    char* d = h.data() + 32 + i * 32;
    std::string(fields[i].name).copy(d, 1);
    d[11] = fields[i].type;
    d[16] = static_cast<char>(fields[i].width);
    d[17] = static_cast<char>(fields[i].decimals);
  }
  h[32 + n * 32] = 0x0D;
  std::string rec(record_length, '\0');
  rec[0] = ' ';
  format::put_u32le(rec.data() + 1, static_cast<std::uint32_t>(-42));
  const double b = 3.25;
  std::memcpy(rec.data() + 5, &b, 8);
  format::put_u32le(rec.data() + 13, 2451545);  // 2000-01-01 as a Julian day
  format::put_u32le(rec.data() + 17, 3600000);  // 01:00
  const std::int64_t y = 123456;                // 12.3456
  std::memcpy(rec.data() + 21, &y, 8);
  format::put_u32le(rec.data() + 29, 8);  // memo at block 8
  testing::spit(dir / "vfp.dbf", h + rec + "\x1A");
  std::string fpt(512 + 64, '\0');
  format::put_u32be(fpt.data(), 9);
  format::put_u16be(fpt.data() + 6, 64);
  format::put_u32be(fpt.data() + 512, 1);
  format::put_u32be(fpt.data() + 516, 5);
  std::string("vfp m").copy(fpt.data() + 520, 5);
  testing::spit(dir / "vfp.fpt", fpt);

  WorkArea a(1, "V", Table::open(dir / "vfp.dbf", {OpenMode::shared, true}));
  EXPECT_DOUBLE_EQ(a.get("I").as_number(), -42);
  EXPECT_DOUBLE_EQ(a.get("B").as_number(), 3.25);
  EXPECT_EQ(a.get("B").decimals(), 2);
  EXPECT_EQ(a.get("T").as_date(), rt::core::date_from_ymd(2000, 1, 1));
  EXPECT_DOUBLE_EQ(a.get("Y").as_number(), 12.3456);
  EXPECT_EQ(a.get("M").as_text(), "vfp m");
}

TEST(Table, FilesFoundWhateverTheirCase) {
  TempDir dir;
  Table::create(dir / "KONYV.DBF", Structure({{"SZOVEG", 'M', 10}}));
  std::filesystem::rename(dir / "KONYV.FPT", dir / "konyv.fpt");
  WorkArea a(1, "K", Table::open(dir / "konyv.dbf"));
  a.append_blank();
  a.put("SZOVEG", Value("x"));
  a.unlock();
  EXPECT_EQ(a.get("SZOVEG").as_text(), "x");
}

// The file pages this process has mapped in (kB): a map's pages count once touched.
long scan_rss_file_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("RssFile:")) return std::stol(line.substr(8));
  return -1;
}

// A shared open's scan in record order through the map (rule 11): it holds a megabyte or so of
// the file's pages, not the 16 MB of the table; what it reads is the file's, a fresh open's
// reading, and the write of another open seen wherever it lands against the scan: in pages let
// go behind it (read again by number), in pages not reached yet, in the page it stands on.
TEST(Table, ASharedScanLetsGoOfThePagesBehindItAndReadsWhatTheFileHolds) {
  TempDir dir;
  const auto path = dir / "t.dbf";
  Table::create(path, Structure({{"N", 'N', 7}, {"T", 'C', 200}}));
  constexpr std::uint32_t kRecords = 80000;  // 208 bytes each: 16.6 MB
  {
    WorkArea a(1, "T", Table::open(path, {OpenMode::exclusive}));
    for (std::uint32_t i = 1; i <= kRecords; ++i) {
      a.append_blank();
      a.put("N", Value::number(i));
      a.put("T", Value(std::string(200, static_cast<char>('a' + i % 26))));
    }
  }
  struct Case {
    const char* what;
    std::uint32_t written;  // the record the other open writes while the scan stands on kAt
  };
  constexpr std::uint32_t kAt = 50000;
  const Case cases[] = {
      {"behind the scan, its page let go", 100},
      {"ahead of the scan", 70000},
      {"the record the scan stands on", kAt},
      {"the last record", kRecords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea scan(1, "S", Table::open(path));
    WorkArea other(2, "O", Table::open(path));
    const long start = scan_rss_file_kb();
    ASSERT_GE(start, 0);
    long most = 0;
    std::uint32_t seen = 0;
    const std::string changed = "changed " + std::to_string(c.written);
    for (scan.go_top(); !scan.eof(); scan.skip()) {
      const std::uint32_t r = scan.recno();
      ASSERT_EQ(scan.get("N").as_number(), r);
      const std::string text = rt::core::alltrim(scan.get("T").as_text());
      EXPECT_EQ(text, r == c.written && r > kAt ? changed : std::string(200, static_cast<char>('a' + r % 26))) << r;
      if (r == kAt) {
        other.go_to(c.written);
        ASSERT_TRUE(other.lock_record());
        other.put("T", Value(changed));
        other.unlock();
        if (c.written == kAt) {
          scan.go_to(kAt);  // read again: the page it stands on shows the write
          EXPECT_EQ(rt::core::alltrim(scan.get("T").as_text()), changed);
        }
      }
      if (r % 1000 == 0) most = std::max(most, scan_rss_file_kb() - start);
      ++seen;
    }
    EXPECT_EQ(seen, kRecords);
    EXPECT_LT(most, 6 * 1024) << "kB of the table's pages held by the scan";
    scan.go_to(c.written);
    EXPECT_EQ(rt::core::alltrim(scan.get("T").as_text()), changed);
    // Put back for the next case.
    other.go_to(c.written);
    ASSERT_TRUE(other.lock_record());
    other.put("T", Value(std::string(200, static_cast<char>('a' + c.written % 26))));
    other.unlock();
  }
  // A fresh open's reading, record by record through pread (an exclusive open's window), is the
  // scan's.
  std::vector<std::string> scanned;
  {
    WorkArea scan(1, "S", Table::open(path));
    for (scan.go_top(); !scan.eof(); scan.skip()) scanned.push_back(scan.get("T").as_text());
  }
  WorkArea fresh(2, "F", Table::open(path, {OpenMode::exclusive, true}));
  std::size_t n = 0;
  for (fresh.go_top(); !fresh.eof(); fresh.skip(), ++n) {
    ASSERT_LT(n, scanned.size());
    ASSERT_EQ(scanned[n], fresh.get("T").as_text()) << fresh.recno();
  }
  EXPECT_EQ(n, scanned.size());
}

}  // namespace
}  // namespace rt::dbf
