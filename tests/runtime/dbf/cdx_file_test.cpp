// Tests of the .cdx engine: trees of many shapes against an ordered model, seeks and
// scopes, several processes under the index lock, and damaged files.
#include "runtime/dbf/cdx_file.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/cdx_format.h"
#include "runtime/dbf/cdx_node.h"
#include "runtime/dbf/key_weigh.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

namespace fs = std::filesystem;
using rt::core::RuntimeError;
using namespace rt::core::literals;

class CdxTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path path_ = dir_ / "t.cdx";
};

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The model: entries in the order the index must keep (note 6 of cdx_file.cpp).
struct ModelLess {
  KeyOrder order;
  bool operator()(const IndexEntry& a, const IndexEntry& b) const {
    if (const int c = order.compare(a.key, b.key)) return c < 0;
    return a.recno < b.recno;
  }
};
using Model = std::set<IndexEntry, ModelLess>;

std::vector<IndexEntry> as_vector(const Model& m) { return {m.begin(), m.end()}; }

void expect_same(const std::vector<IndexEntry>& got, const std::vector<IndexEntry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].key, want[i].key) << "entry " << i;
    ASSERT_EQ(got[i].recno, want[i].recno) << "entry " << i;
  }
}

std::string random_key(std::mt19937& rng, std::size_t length, int alphabet) {
  std::string k;
  std::uniform_int_distribution<int> len(1, static_cast<int>(length)), ch(0, alphabet - 1);
  const std::string letters = "AÁBEÉOÓÖŐUÜŰZaáoőz0 9"_852;
  for (int i = len(rng); i > 0; --i) k += letters[ch(rng) % letters.size()];
  return pad(k, length);
}

//! "K" and the record number in five digits, padded to 12: keys that sort as their numbers.
std::string numbered_key(std::uint32_t r) {
  char k[16];
  std::snprintf(k, sizeof k, "K%05u", r);
  return pad(k, 12);
}

//! Runs `work` in a child process, another workstation: 0 when it returned true, 2 when
//! false, 3 when it threw, -1 when the child did not end by itself.
int in_another_process(const std::function<bool()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 3;
    try {
      status = work() ? 0 : 2;
    } catch (...) {
    }
    _exit(status);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- Keys -------------------------------------------------------------------------------

TEST(IndexKey, NumericEncodingMatchesTheDocumentedBytes) {
  struct Case {
    double value;
    const char* hex;
  } cases[] = {{0.0, "8000000000000000"}, {1.0, "BFF0000000000000"}, {-1.0, "400FFFFFFFFFFFFF"},
               {2451545.0, "C142B42C80000000"}, {-0.0, "8000000000000000"}};
  for (const auto& c : cases) {
    std::string hex;
    for (unsigned char b : numeric_key(c.value)) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
    EXPECT_EQ(hex, c.hex) << c.value;
    EXPECT_EQ(numeric_key_value(numeric_key(c.value)), c.value);
  }
  EXPECT_EQ(date_key(2451545), numeric_key(2451545.0));
}

TEST(IndexKey, NumericKeysOrderByValue) {
  const double values[] = {-1e300, -5.5, -1, -0.25, 0, 1e-9, 0.25, 1, 7.5, 1e300};
  const KeyOrder order(KeyType::numeric);
  for (std::size_t i = 1; i < std::size(values); ++i)
    EXPECT_LT(order.compare(numeric_key(values[i - 1]), numeric_key(values[i])), 0) << values[i];
}

TEST(IndexKey, CharacterKeysFollowTheHungarianCollation) {
  const KeyOrder order(KeyType::character);
  const std::string sorted[] = {" ", "0", "A", "Á"_852, "B", "O", "Ó"_852, "Ö"_852, "Ő"_852, "P", "Z", "a", "á"_852, "z"};
  for (std::size_t i = 1; i < std::size(sorted); ++i)
    EXPECT_LT(order.compare(sorted[i - 1], sorted[i]), 0) << i;
  EXPECT_EQ(order.compare_prefix("ABC", "AB"), 0);
}

// The inline comparison the searches and page checks make (key_weigh.h) must order two keys of
// one length as KeyOrder::compare does: keys that share a run of any length and then differ at
// a byte inside a word, on its edge or past it, in letters whose bytes and 852 weights disagree
// (accented capitals, small letters), and numeric keys by their bytes.
TEST(IndexKey, InlineComparisonOrdersAsTheKeyOrderDoes) {
  std::mt19937 random(5);
  const std::string letters = "AÁEÉOÖŐUZaáé 0"_852 + std::string("\x01\xFF", 2);
  for (const KeyType type : {KeyType::character, KeyType::numeric}) {
    const KeyOrder order(type);
    for (const std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 31u}) {
      for (int round = 0; round < 2000; ++round) {
        std::string a(length, ' ');
        for (char& c : a) c = letters[random() % letters.size()];
        std::string b = a;
        // A shared run of any length, then bytes of their own.
        for (std::size_t i = random() % (length + 1); i < length; ++i) b[i] = letters[random() % letters.size()];
        const int want = order.compare(a, b), got = weigh_keys(a.data(), b.data(), length, order.weights());
        ASSERT_EQ(want < 0, got < 0) << a << " / " << b;
        ASSERT_EQ(want == 0, got == 0) << a << " / " << b;
      }
    }
  }
}

// ---- Trees ------------------------------------------------------------------------------

struct Shape {
  std::size_t count;
  std::uint32_t key_length;
  int alphabet;  // small alphabets make many duplicates
  KeyType type;
};

class CdxShapes : public CdxTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(CdxShapes, BulkBuildReadsBackInModelOrder) {
  const Shape shape = GetParam();
  std::mt19937 rng(42);
  Model model{ModelLess{KeyOrder(shape.type)}};
  std::vector<IndexEntry> entries;
  std::uniform_real_distribution<double> num(-1e6, 1e6);
  for (std::uint32_t r = 1; r <= shape.count; ++r) {
    std::string key = shape.type == KeyType::character ? random_key(rng, shape.key_length, shape.alphabet)
                      : shape.type == KeyType::date ? date_key(2451545 + static_cast<long>(rng() % 400))
                                                    : numeric_key(std::round(num(rng) / 1000) * 0.5);
    entries.push_back({key, r});
    model.insert({key, r});
  }
  std::shuffle(entries.begin(), entries.end(), rng);
  {
    auto file = CdxFile::create(path_);
    file->add_tag({"T", "KEYEXPR", "", shape.type, shape.key_length}, entries);
  }
  auto file = CdxFile::open(path_);
  file->check();
  expect_same(file->entries("T"), as_vector(model));
  EXPECT_EQ(file->key_count("T"), shape.count);

  // The cursor walks the same sequence both ways, and knows each entry's place.
  CdxCursor cursor(*file, "t");
  std::vector<IndexEntry> forward, backward;
  for (cursor.go_top(); !cursor.eof(); cursor.skip()) {
    forward.push_back({cursor.key(), cursor.recno()});
    if (forward.size() % 97 == 1) {
      ASSERT_EQ(cursor.position(), forward.size());
    }
  }
  for (bool ok = cursor.go_bottom(); ok; ok = cursor.skip(-1) == -1) backward.push_back({cursor.key(), cursor.recno()});
  std::reverse(backward.begin(), backward.end());
  expect_same(forward, as_vector(model));
  expect_same(backward, as_vector(model));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CdxShapes,
    ::testing::Values(Shape{0, 10, 20, KeyType::character}, Shape{1, 10, 20, KeyType::character},
                      Shape{40, 10, 20, KeyType::character},      // about one page
                      Shape{5000, 20, 20, KeyType::character},    // three levels
                      Shape{3000, 240, 20, KeyType::character},   // long keys: fan-out 2, deep
                      Shape{5000, 3, 2, KeyType::character},      // almost all duplicates
                      Shape{4000, 8, 0, KeyType::numeric}, Shape{2000, 8, 0, KeyType::date}));

TEST_F(CdxTest, EqualKeysKeepRecordOrderWhateverTheInsertOrder) {
  auto file = CdxFile::create(path_);
  file->add_tag({"K", "K", "", KeyType::character, 6}, {});
  std::vector<std::uint32_t> recnos(2000);
  for (std::uint32_t i = 0; i < recnos.size(); ++i) recnos[i] = i + 1;
  std::shuffle(recnos.begin(), recnos.end(), std::mt19937(7));
  for (auto r : recnos) file->insert_key("K", r % 3 ? "SAME" : "OTHER", r);
  const auto got = file->entries("K");
  for (std::size_t i = 1; i < got.size(); ++i)
    if (got[i].key == got[i - 1].key) {
      ASSERT_LT(got[i - 1].recno, got[i].recno);
    }
  file->check();
}

// Random inserts and deletes against the model, with fixed seeds: several key lengths so
// leaves split into many pieces, interior levels grow, and nodes empty and leave.
TEST_F(CdxTest, RandomChangesMatchTheModel) {
  for (std::uint32_t key_length : {4u, 30u, 240u}) {
    SCOPED_TRACE(key_length);
    std::mt19937 rng(key_length);
    auto file = CdxFile::create(path_);
    file->add_tag({"R", "R", "", KeyType::character, key_length}, {});
    Model model{ModelLess{KeyOrder(KeyType::character)}};
    std::vector<IndexEntry> live;
    for (int step = 0; step < 4000; ++step) {
      if (live.empty() || rng() % 3 != 0) {
        IndexEntry e{random_key(rng, key_length, key_length == 4 ? 4 : 16), static_cast<std::uint32_t>(rng() % 100000 + 1)};
        if (model.insert(e).second) live.push_back(e);
        file->insert_key("R", e.key, e.recno);
      } else {
        const std::size_t i = rng() % live.size();
        EXPECT_TRUE(file->delete_key("R", live[i].key, live[i].recno));
        model.erase(live[i]);
        live[i] = live.back();
        live.pop_back();
      }
      if (step == 3300) {  // drain most of it, so nodes empty out
        for (std::size_t i = 0; i + 20 < live.size(); ++i) {
          ASSERT_TRUE(file->delete_key("R", live[i].key, live[i].recno));
          model.erase(live[i]);
        }
        live.erase(live.begin(), live.end() - std::min<std::size_t>(20, live.size()));
        file->check();
      }
    }
    EXPECT_FALSE(file->delete_key("R", "NOT THERE", 1));
    file->check();
    expect_same(file->entries("R"), as_vector(model));
    auto again = CdxFile::open(path_);
    expect_same(again->entries("R"), as_vector(model));
    EXPECT_EQ(again->key_count("R"), model.size());
  }
}

// ---- Seek and scopes --------------------------------------------------------------------

class CdxSeek : public CdxTest {
 protected:
  void SetUp() override {
    CdxTest::SetUp();
    file_ = CdxFile::create(path_);
    std::vector<IndexEntry> entries;
    std::uint32_t r = 1;
    for (const char* k : {"ALMA", "ALMA", "ÁRPA", "BARACK", "BAB", "KÖRTE", "KORTE", "ŐSZI", "SZILVA"})
      entries.push_back({rt::core::utf8_to_cp852(k), r++});
    for (int i = 0; i < 500; ++i) entries.push_back({"X" + std::to_string(1000 + i), r++});
    file_->add_tag({"NEV", "UPPER(NEV)", "", KeyType::character, 10}, entries);
  }
  std::unique_ptr<CdxFile> file_;
};

TEST_F(CdxSeek, ExactPrefixMissingAndPastTheEnd) {
  struct Case {
    const char* sought;
    bool exact;
    bool found;
    const char* lands_on;  // key at the position, "" for eof
    std::uint32_t recno;
  } cases[] = {
      {"ALMA", false, true, "ALMA", 1},    {"AL", false, true, "ALMA", 1},
      {"ALMA", true, true, "ALMA", 1},     {"ALM", true, false, "ALMA", 1},
      {"Á", false, true, "ÁRPA", 3},       {"AZ", false, false, "ÁRPA", 3},
      {"BAC", false, false, "BARACK", 4},  {"KP", false, false, "ŐSZI", 8},
      {"X1499", false, true, "X1499", 509}, {"Y", false, false, "", 0},
      {"", false, true, "ALMA", 1},
  };
  CdxCursor cursor(*file_, "NEV");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sought);
    EXPECT_EQ(cursor.seek(rt::core::utf8_to_cp852(c.sought), c.exact), c.found);
    EXPECT_EQ(cursor.eof(), *c.lands_on == 0);
    if (*c.lands_on) {
      EXPECT_EQ(cursor.key(), pad(rt::core::utf8_to_cp852(c.lands_on), 10));
    }
    EXPECT_EQ(cursor.recno(), c.recno);
  }
}

TEST_F(CdxSeek, ScopeHidesKeysFromTopBottomSkipAndSeek) {
  CdxCursor cursor(*file_, "NEV");
  cursor.set_scope("B", "K");
  ASSERT_TRUE(cursor.go_top());
  EXPECT_EQ(cursor.key(), pad("BAB", 10));
  EXPECT_EQ(cursor.position(), 1u);
  EXPECT_EQ(cursor.key_count(), 4u);  // BAB BARACK KORTE KÖRTE
  std::vector<std::string> seen;
  for (; !cursor.eof(); cursor.skip()) seen.push_back(cursor.key().substr(0, 6));
  EXPECT_EQ(seen, (std::vector<std::string>{"BAB   ", "BARACK", "KORTE ", pad("KÖRTE"_852, 6)}));
  ASSERT_TRUE(cursor.go_bottom());
  EXPECT_EQ(cursor.key(), pad("KÖRTE"_852, 10));
  EXPECT_EQ(cursor.position(), 4u);
  EXPECT_EQ(cursor.skip(-10), -3);
  EXPECT_TRUE(cursor.bof());
  EXPECT_EQ(cursor.key(), pad("BAB", 10));
  EXPECT_FALSE(cursor.seek("ALMA"));
  EXPECT_EQ(cursor.key(), pad("BAB", 10));  // the first visible key, not ALMA
  EXPECT_FALSE(cursor.seek("X"));
  EXPECT_TRUE(cursor.eof());
  EXPECT_EQ(cursor.skip(-1), -1);  // from eof back onto the last visible key
  EXPECT_EQ(cursor.key(), pad("KÖRTE"_852, 10));
  cursor.set_scope("Q", "R");  // nothing inside
  EXPECT_FALSE(cursor.go_top());
  EXPECT_FALSE(cursor.go_bottom());
  EXPECT_EQ(cursor.key_count(), 0u);
}

// Note 17: seeks spread over many more leaves than are kept (an invoice search's references)
// find what they seek, the first leaves again once they left the cache, and hold at most the
// last kSeekLeaves leaves they decoded beside the interior pages and the leaves this open wrote.
TEST_F(CdxTest, SeeksOverManyLeavesKeepOnlyTheLastLeaves) {
  struct Case {
    const char* name;
    std::uint32_t stride;  // every stride-th key is sought
    bool shuffled;
    std::uint32_t insert_every;  // a key put in after every so many seeks; 0: none
  } cases[] = {
      {"ascending", 7, false, 0},
      {"shuffled", 3, true, 0},
      {"shuffled, keys put in between the seeks", 5, true, 40},
  };
  constexpr std::uint32_t kKeys = 20000;
  // The number first, so the keys ascend with it; letters after it that share no run with a
  // neighbour's, so a leaf holds some twenty keys and the tag some thousand leaves.
  const auto key = [](std::uint32_t r, const char* tail = "") {
    char k[16];
    std::snprintf(k, sizeof k, "R%08u", r);
    std::string text = k;
    std::mt19937 letters(r);
    for (int i = 0; i < 16; ++i) text += static_cast<char>('A' + letters() % 26);
    return pad(text + tail, 30);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IndexEntry> entries;
    for (std::uint32_t r = 1; r <= kKeys; ++r) entries.push_back({key(r), r});
    Model model{ModelLess{KeyOrder(KeyType::character)}};
    model.insert(entries.begin(), entries.end());
    CdxFile::create(path_)->add_tag({"H", "HIVSZAM", "", KeyType::character, 30}, entries);
    auto file = CdxFile::open(path_);
    CdxCursor cursor(*file, "H");
    std::vector<std::uint32_t> sought;
    for (std::uint32_t r = 1; r <= kKeys; r += c.stride) sought.push_back(r);
    if (c.shuffled) std::shuffle(sought.begin(), sought.end(), std::mt19937(c.stride));
    std::uint32_t inserted = 0;
    for (std::size_t i = 0; i < sought.size(); ++i) {
      ASSERT_TRUE(cursor.seek(key(sought[i]), true)) << sought[i];
      ASSERT_EQ(cursor.recno(), sought[i]);
      if (c.insert_every != 0 && i % c.insert_every == 0) {
        file->insert_key("H", key(sought[i], "B"), kKeys + ++inserted);
        model.insert({key(sought[i], "B"), kKeys + inserted});
      }
    }
    // Some ninety interior pages lead to those leaves; the pages a key put in wrote stay with
    // their written page: the two halves of a full leaf split, their parent, now and then the
    // parent's split. Kept whole, the thousand leaves sought would be far beyond this.
    EXPECT_LE(file->decoded_pages(), CdxFile::kSeekLeaves + 150 + 4 * inserted);
    for (std::size_t i = 0; i < 20 && i < sought.size(); ++i) {
      ASSERT_TRUE(cursor.seek(key(sought[i]), true)) << sought[i];
      ASSERT_EQ(cursor.recno(), sought[i]);
    }
    file->check();
    expect_same(file->entries("H"), as_vector(model));
  }
}

TEST_F(CdxSeek, CursorFindsItsPlaceAfterAnotherOpenChangedTheFile) {
  CdxCursor cursor(*file_, "NEV");
  ASSERT_TRUE(cursor.seek("BARACK"));
  auto other = CdxFile::open(path_);
  other->delete_key("NEV", "BARACK", 4);
  other->insert_key("NEV", "BARACK", 600);
  other->insert_key("NEV", "BB", 601);
  EXPECT_EQ(cursor.skip(), 1);  // the entry it stood on is gone: its successor is next
  EXPECT_EQ(cursor.recno(), 600u);
  EXPECT_EQ(cursor.skip(), 1);
  EXPECT_EQ(cursor.key(), pad("BB", 10));
  EXPECT_EQ(cursor.position(), 6u);
  EXPECT_EQ(cursor.key_count(), 510u);
}

// A seek whose place lies in the leaf the cursor stands in is answered from that leaf, not by a
// walk from the root: from every place a cursor can stand (each leaf's entries, a run of equal
// keys across leaves, eof, inside a scope) every seek must land where a fresh cursor's walk
// lands, with the same answer.
TEST_F(CdxTest, ASeekFromTheLeafTheCursorStandsInLandsWhereAWalkFromTheRootDoes) {
  auto file = CdxFile::create(path_);
  std::vector<IndexEntry> entries;
  std::uint32_t r = 1;
  for (int i = 0; i < 1500; ++i) entries.push_back({"K" + std::to_string(10000 + 2 * i), r++});
  for (int i = 0; i < 300; ++i) entries.push_back({"DUP", r++});  // equal keys over several leaves
  file->add_tag({"K", "K", "", KeyType::character, 8}, entries);
  std::vector<std::string> sought = {"", "A", "DUP", "DU", "DUQ", "K", "Z", "K12999", "K13000"};
  for (int i = 0; i < 3000; i += 7) {
    sought.push_back("K" + std::to_string(10000 + i));  // present when i is even, else between two
    sought.push_back("K" + std::to_string(10000 + i) + "5");
  }
  struct Scope {
    std::optional<std::string> top, bottom;
  };
  for (const Scope& scope : {Scope{}, Scope{"K11", "K12"}, Scope{"DUP", std::nullopt}}) {
    for (std::size_t from = 0; from < sought.size(); from += 5) {
      for (const bool exact : {false, true}) {
        CdxCursor cursor(*file, "K");
        cursor.set_scope(scope.top, scope.bottom);
        for (const std::string& s : sought) {
          cursor.seek(sought[from]);  // the leaf the seek starts from
          CdxCursor fresh(*file, "K");
          fresh.set_scope(scope.top, scope.bottom);
          SCOPED_TRACE("from " + sought[from] + " to " + s + (exact ? " exact" : "") + " in scope " +
                       scope.top.value_or("-") + "/" + scope.bottom.value_or("-"));
          ASSERT_EQ(cursor.seek(s, exact), fresh.seek(s, exact));
          ASSERT_EQ(cursor.eof(), fresh.eof());
          ASSERT_EQ(cursor.key(), fresh.key());
          ASSERT_EQ(cursor.recno(), fresh.recno());
          ASSERT_EQ(cursor.skip(), fresh.skip());  // and the walk on goes on from the same place
          ASSERT_EQ(cursor.recno(), fresh.recno());
        }
      }
    }
  }
  // The leaf is another open's once it changed the file: a key it put there is found.
  CdxCursor cursor(*file, "K");
  ASSERT_TRUE(cursor.seek("K11000"));
  auto other = CdxFile::open(path_);
  other->insert_key("K", "K110005", 5000);
  other->delete_key("K", "K11002", entries[501].recno);
  EXPECT_TRUE(cursor.seek("K110005", true));
  EXPECT_EQ(cursor.recno(), 5000u);
  EXPECT_FALSE(cursor.seek("K11002", true));
  EXPECT_EQ(cursor.key(), pad("K11004", 8));
}

// ---- Tags -------------------------------------------------------------------------------

TEST_F(CdxTest, TagsAreListedInCreationOrderAndReplacedInPlace) {
  auto file = CdxFile::create(path_);
  // Enough tags that the directory itself splits into several leaves.
  for (int i = 0; i < 120; ++i) {
    const std::string name = "T" + std::to_string(1000 - i);
    file->add_tag({name, "FIELD" + std::to_string(i), i % 2 ? "!DELETED()" : "", KeyType::character, 10},
                  {{"K" + std::to_string(i), 1}});
  }
  file->add_tag({"t999", "NEWKEY", "", KeyType::numeric, 0}, {{numeric_key(5), 3}});
  EXPECT_TRUE(file->delete_tag("T950"));
  EXPECT_FALSE(file->delete_tag("NOPE"));
  file->check();
  auto reopened = CdxFile::open(path_);
  const auto tags = reopened->tags();
  ASSERT_EQ(tags.size(), 119u);
  EXPECT_EQ(tags[0].name, "T1000");
  EXPECT_EQ(tags[1].name, "T999");
  EXPECT_EQ(tags[1].number, 2u);
  EXPECT_EQ(tags[1].key_expr, "NEWKEY");
  EXPECT_EQ(tags[1].type, KeyType::numeric);
  EXPECT_EQ(tags[3].for_expr, "!DELETED()");
  EXPECT_EQ(tags[2].for_expr, "");
  EXPECT_FALSE(reopened->find_tag("T950"));
  EXPECT_EQ(reopened->entries("T999")[0].key, numeric_key(5));
  EXPECT_THROW(reopened->insert_key("NOPE", "X", 1), RuntimeError);
}

// ---- Several processes (notes 1-3) ------------------------------------------------------

TEST_F(CdxTest, EightProcessesChangeOneIndexUnderTheLock) {
  CdxFile::create(path_)->add_tag({"P", "P", "", KeyType::character, 12}, {});
  constexpr int kProcesses = 8, kSteps = 300;
  // Process p inserts keys "p-i" (record p*1000+i) and deletes every third one again.
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    if (pid == 0) {
      int status = 0;
      try {
        auto file = CdxFile::open(path_);
        for (int i = 0; i < kSteps; ++i) {
          const std::string key = std::to_string(i % 37) + "-" + std::to_string(p);
          file->insert_key("P", key, static_cast<std::uint32_t>(p * 1000 + i + 1));
          if (i % 3 == 2) {
            CdxFile::Lock both(*file, true);  // one change of two keys
            if (!file->delete_key("P", key, static_cast<std::uint32_t>(p * 1000 + i + 1))) status = 2;
          }
        }
      } catch (...) {
        status = 3;
      }
      _exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  Model model{ModelLess{KeyOrder(KeyType::character)}};
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kSteps; ++i)
      if (i % 3 != 2) model.insert({pad(std::to_string(i % 37) + "-" + std::to_string(p), 12), static_cast<std::uint32_t>(p * 1000 + i + 1)});
  auto file = CdxFile::open(path_);
  file->check();
  expect_same(file->entries("P"), as_vector(model));
  // Every change added 2 (note 3): one tag build, and per process 300 inserts + 100 deletes.
  EXPECT_EQ(file->change_counter(), 2u * (1 + kProcesses * (kSteps + kSteps / 3)));
}

// Note 10: a reader whose scope took no lock meets a page another process rewrote meanwhile;
// its operation runs again on the new file instead of mixing pages of the two versions.
TEST_F(CdxTest, AReaderWithoutTheLockStartsAgainWhenAWriterCameBetween) {
  const auto key = numbered_key;
  std::vector<IndexEntry> entries;
  for (std::uint32_t r = 1; r <= 3000; ++r) entries.push_back({key(r), r});
  CdxFile::create(path_)->add_tag({"K", "K", "", KeyType::character, 12}, entries);
  auto reader = CdxFile::open(path_);
  CdxCursor cursor(*reader, "K");
  ASSERT_TRUE(cursor.go_top());  // the path to the first leaf is cached, the leaves after it not
  {
    CdxFile::Lock scope(*reader, false, true);  // light: the counter has not moved
    ASSERT_EQ(in_another_process([&] {
                auto writer = CdxFile::open(path_);
                CdxFile::Lock change(*writer, true);
                bool all = true;
                for (std::uint32_t r = 2; r <= 1500; ++r) all = writer->delete_key("K", key(r), r) && all;
                return all;
              }),
              0);
    // The skip crosses into leaves it has not read: the writer is found, the skip starts
    // again from K00001 on the new file.
    EXPECT_EQ(cursor.skip(200), 200);
    EXPECT_EQ(cursor.key(), key(1700));
  }
  EXPECT_EQ(cursor.skip(-200), -200);
  EXPECT_EQ(cursor.key(), key(1));
  EXPECT_EQ(cursor.key_count(), 1501u);
  reader->check();
}

// Note 16: an open whose counter moved only by other opens of this process keeps the pages it
// decoded and drops those they wrote; a change by another process among them, before or after
// ours, drops every page. Each case caches the paths to its keys in the reader first, then
// changes the leaves they lie in, in this process and in a child, and seeks them again.
TEST_F(CdxTest, AnOpenSeesEveryChangeToThePagesItHoldsWhoeverMadeIt) {
  const auto key = numbered_key;
  struct Step {
    bool other_process;
    std::uint32_t insert, remove;  // one change: an odd key in, an even one out of its leaf
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"one change here", {{false, 1001, 1000}}},
      {"three changes here", {{false, 1001, 1000}, {false, 1003, 1002}, {false, 2999, 2998}}},
      {"another process after a change here", {{false, 1001, 1000}, {true, 1003, 1002}}},
      {"another process before a change here", {{true, 1003, 1002}, {false, 1001, 1000}}},
      {"another process alone", {{true, 1001, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<IndexEntry> entries;
    for (std::uint32_t r = 2; r <= 6000; r += 2) entries.push_back({key(r), r});
    fs::remove(path_);
    CdxFile::create(path_)->add_tag({"K", "K", "", KeyType::character, 12}, entries);
    auto reader = CdxFile::open(path_);
    CdxCursor cursor(*reader, "K");
    for (const Step& s : c.steps) {
      EXPECT_FALSE(cursor.seek(key(s.insert), true));
      EXPECT_TRUE(cursor.seek(key(s.remove), true));
    }
    auto writer = CdxFile::open(path_);
    const auto change = [&](CdxFile& file, const Step& s) {
      CdxFile::Lock both(file, true);
      file.insert_key("K", key(s.insert), s.insert);
      return file.delete_key("K", key(s.remove), s.remove);
    };
    for (const Step& s : c.steps) {
      if (s.other_process) ASSERT_EQ(in_another_process([&] { return change(*CdxFile::open(path_), s); }), 0);
      else ASSERT_TRUE(change(*writer, s));
    }
    for (const Step& s : c.steps) {
      EXPECT_TRUE(cursor.seek(key(s.insert), true)) << s.insert;
      EXPECT_EQ(cursor.recno(), s.insert);
      EXPECT_FALSE(cursor.seek(key(s.remove), true)) << s.remove;
    }
    EXPECT_EQ(cursor.key_count(), entries.size());
    reader->check();
  }
}

//! A fresh index at `path` of one tag "K" holding the keys of the even numbers 2 to 6000 (some
//! thirty leaves of 12-byte keys under a root), and its model.
Model even_keys(const fs::path& path) {
  Model model{ModelLess{KeyOrder(KeyType::character)}};
  for (std::uint32_t r = 2; r <= 6000; r += 2) model.insert({numbered_key(r), r});
  fs::remove(path);
  CdxFile::create(path)->add_tag({"K", "K", "", KeyType::character, 12}, as_vector(model));
  return model;
}

// Note 16 over many changes: an open reading after changes made by other opens of this process
// sees the pages they wrote as the file has them. Each case runs batches of changes through
// a writer (keys in that split leaves and grow the file, keys out that empty leaves and free
// their pages, keys in again that take the freed pages), some in a child process between them;
// after each batch a reader that walked the whole tree before, one that sought a few keys and
// one opened only now must each find exactly the model's entries, by a walk and by seeks.
TEST_F(CdxTest, PagesWrittenByAnotherOpenHereAreReadAsTheFileHasThem) {
  const auto key = numbered_key;
  struct Batch {
    bool other_process;
    bool insert;                       // keys in, else out
    std::uint32_t first, last, step;  // the record numbers (and keys) of the batch
    bool one_change;                   // under one write lock, else a change per key
  };
  struct Case {
    const char* name;
    std::vector<Batch> batches;
  };
  const Case cases[] = {
      {"leaves split at the end", {{false, true, 6002, 7000, 2, true}}},
      {"leaves split inside, a change per key", {{false, true, 1001, 1299, 2, false}}},
      {"leaves emptied, then taken again",
       {{false, false, 2, 2400, 2, true}, {false, true, 1, 2399, 2, true}}},
      {"another process between changes here",
       {{false, true, 1001, 1199, 2, false}, {true, false, 2, 1000, 2, true}, {false, true, 1, 999, 2, true}}},
      {"another process changes our pages, then we change others",
       {{false, true, 1001, 1199, 2, true}, {true, false, 1002, 1198, 2, true}, {false, true, 5001, 5099, 2, true}}},
      {"another process after changes here", {{false, false, 2, 1600, 2, true}, {true, true, 1, 1599, 2, true}}},
      {"another process first",
       {{true, true, 6002, 6600, 2, true}, {false, false, 6002, 6600, 4, false}, {false, true, 3, 899, 4, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model = even_keys(path_);
    auto holding = CdxFile::open(path_);
    expect_same(holding->entries("K"), as_vector(model));
    auto seeking = CdxFile::open(path_);
    {
      CdxCursor cursor(*seeking, "K");
      for (const std::uint32_t r : {2u, 1000u, 3000u, 6000u}) EXPECT_TRUE(cursor.seek(key(r), true));
    }
    auto writer = CdxFile::open(path_);
    const auto run = [&](CdxFile& file, const Batch& b) {
      std::optional<CdxFile::Lock> whole;
      if (b.one_change) whole.emplace(file, true);
      bool all = true;
      for (std::uint32_t r = b.first; r <= b.last; r += b.step) {
        if (b.insert) file.insert_key("K", key(r), r);
        else all = file.delete_key("K", key(r), r) && all;
      }
      return all;
    };
    for (const Batch& b : c.batches) {
      if (b.other_process) ASSERT_EQ(in_another_process([&] { return run(*CdxFile::open(path_), b); }), 0);
      else ASSERT_TRUE(run(*writer, b));
      for (std::uint32_t r = b.first; r <= b.last; r += b.step) {
        if (b.insert) model.insert({key(r), r});
        else model.erase({key(r), r});
      }
      auto fresh = CdxFile::open(path_);
      for (CdxFile* reader : {holding.get(), seeking.get(), fresh.get()}) {
        CdxCursor cursor(*reader, "K");
        for (std::uint32_t r = b.first; r <= b.last; r += b.step) {
          EXPECT_EQ(cursor.seek(key(r), true), b.insert) << r;
          if (b.insert) {
            EXPECT_EQ(cursor.recno(), r);
          }
        }
        expect_same(reader->entries("K"), as_vector(model));
        EXPECT_EQ(cursor.key_count(), model.size());
      }
    }
    holding->check();
  }
}

// Note 17: after another process's change an open keeps the pages it holds and compares each
// with the file before it serves; only a page whose bytes differ is decoded again. Each case
// changes the index in a child process while an open holds every page of the tag (it sought
// every key); that open must then find exactly the model's entries, decoding no more pages
// than the change left different (counted from the file's bytes before and after), where it
// used to decode every page again.
TEST_F(CdxTest, AnOpenDecodesAgainOnlyThePagesAnotherProcessChanged) {
  const auto key = numbered_key;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> insert, remove;  // record numbers (and keys) the child changes
    bool remake = false;                         // the child makes the tag again from the model
  };
  const Case cases[] = {
      {"one key into one leaf", {1001}, {}},
      {"a key out of one leaf", {}, {3000}},
      {"keys into leaves far apart", {11, 3011, 5911}, {}},
      {"the tag made again over its own pages", {7, 9}, {2, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model = even_keys(path_);
    const auto bytes = [&] {
      std::ifstream in(path_, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto holder = CdxFile::open(path_);
    CdxCursor cursor(*holder, "K");
    for (const IndexEntry& e : model) ASSERT_TRUE(cursor.seek(e.key, true));
    const std::uint64_t first_reading = holder->pages_decoded();
    const std::string before = bytes();
    ASSERT_EQ(in_another_process([&] {
                auto file = CdxFile::open(path_);
                if (c.remake) {
                  Model changed = model;
                  for (std::uint32_t r : c.insert) changed.insert({key(r), r});
                  for (std::uint32_t r : c.remove) changed.erase({key(r), r});
                  file->add_tag({"K", "K", "", KeyType::character, 12}, as_vector(changed));
                  return true;
                }
                CdxFile::Lock one(*file, true);
                for (std::uint32_t r : c.insert) file->insert_key("K", key(r), r);
                bool all = true;
                for (std::uint32_t r : c.remove) all = file->delete_key("K", key(r), r) && all;
                return all;
              }),
              0);
    for (std::uint32_t r : c.insert) model.insert({key(r), r});
    for (std::uint32_t r : c.remove) model.erase({key(r), r});
    const std::string after = bytes();
    std::uint64_t changed = 0;
    for (std::size_t at = cdx::kHeaderSize; at < std::min(before.size(), after.size()); at += cdx::kPageSize)
      changed += before.compare(at, cdx::kPageSize, after, at, cdx::kPageSize) != 0;
    changed += (std::max(before.size(), after.size()) - std::min(before.size(), after.size())) / cdx::kPageSize;
    const std::uint64_t decoded = holder->pages_decoded();
    for (const IndexEntry& e : model) {
      ASSERT_TRUE(cursor.seek(e.key, true)) << e.recno;
      ASSERT_EQ(cursor.recno(), e.recno);
    }
    for (std::uint32_t r : c.remove) EXPECT_FALSE(cursor.seek(key(r), true)) << r;
    EXPECT_EQ(cursor.key_count(), model.size());
    const std::uint64_t again = holder->pages_decoded() - decoded;
    EXPECT_LE(again, changed) << "of " << first_reading << " pages held";
    if (!c.remake) {
      EXPECT_LT(changed, first_reading / 2) << "a change of a few pages";
    }
    expect_same(holder->entries("K"), as_vector(model));
    holder->check();
  }
}

// ---- Damaged files (note 4) -------------------------------------------------------------

void patch(const fs::path& path, std::uint32_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string u32le(std::uint32_t v) {
  std::string s(4, '\0');
  cdx::put_u32le(reinterpret_cast<unsigned char*>(s.data()), v);
  return s;
}

TEST_F(CdxTest, DamagedFilesGiveAClearErrorNeverACrashOrHang) {
  // A three-level tree whose page offsets the cases below aim at.
  std::vector<IndexEntry> entries;
  for (std::uint32_t r = 1; r <= 3000; ++r) entries.push_back({"KEY" + std::to_string(r * 7919 % 100000), r});
  {
    auto file = CdxFile::create(path_);
    file->add_tag({"D", "D", "", KeyType::character, 12}, entries);
  }
  const std::string good = *rt::core::fs::read_file(path_);
  const std::uint32_t tag = 1536;                    // first tag header, right after the directory root
  const std::uint32_t first_leaf = tag + 1024;       // the bulk build writes leaves first
  const std::uint32_t second_leaf = first_leaf + 512;
  // The root is interior: its first entry's child offset (after the key and the record number).
  const std::uint32_t root = cdx::get_u32le(reinterpret_cast<const unsigned char*>(good.data()) + tag);
  const std::uint32_t first_child = root + cdx::kInteriorEntries + 12 + 4;
  const std::uint32_t size = static_cast<std::uint32_t>(good.size());
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"truncated", [&] { fs::resize_file(path_, size - 512 * 5); }},
      {"truncated mid-page", [&] { fs::resize_file(path_, size - 100); }},
      {"header only", [&] { fs::resize_file(path_, 700); }},
      {"root outside the file", [&] { patch(path_, tag, u32le(size + 512)); }},
      {"directory root outside the file", [&] { patch(path_, cdx::kHdrRoot, u32le(size + 512 * 40)); }},
      {"directory root into the header", [&] { patch(path_, cdx::kHdrRoot, u32le(512)); }},
      {"directory root off a page boundary", [&] { patch(path_, cdx::kHdrRoot, u32le(1024 + 7)); }},
      {"free list outside the file", [&] { patch(path_, cdx::kHdrFree, u32le(size * 4)); }},
      {"free list's second link outside the file", [&] {
         // A free page added at the end, linking on far past it.
         rt::core::fs::write_file(path_, good + u32le(size * 4) + std::string(512 - 4, '\0'));
         patch(path_, cdx::kHdrFree, u32le(size));
       }},
      {"root points at a leaf in the middle", [&] { patch(path_, tag, u32le(second_leaf)); }},
      {"child pointer outside the file", [&] {
         std::string be(4, '\0');
         cdx::put_u32be(reinterpret_cast<unsigned char*>(be.data()), size + 512 * 8);
         patch(path_, first_child, be);
       }},
      {"sibling loop", [&] { patch(path_, second_leaf + cdx::kNodeRight, u32le(first_leaf)); }},
      {"sibling to itself", [&] { patch(path_, first_leaf + cdx::kNodeRight, u32le(first_leaf)); }},
      {"key count lies high", [&] { patch(path_, first_leaf + cdx::kNodeCount, std::string("\x60\x00", 2)); }},
      {"key count lies low", [&] { patch(path_, first_leaf + cdx::kNodeCount, std::string("\x02\x00", 2)); }},
      {"bad attributes", [&] { patch(path_, first_leaf, std::string("\x07\x00", 2)); }},
      {"leaf widths", [&] { patch(path_, first_leaf + cdx::kLeafEntryBytes, std::string("\x09", 1)); }},
      {"interrupted update", [&] { patch(path_, cdx::kHdrCounter, u32le(5)); }},
      {"garbage page", [&] { patch(path_, second_leaf, std::string(512, '\xA5')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rt::core::fs::write_file(path_, good);
    c.damage();
    bool reported = false;
    try {
      auto file = CdxFile::open(path_);
      file->check();
      CdxCursor cursor(*file, "D");
      for (cursor.go_top(); !cursor.eof();) cursor.skip();
      for (cursor.go_bottom(); !cursor.bof() && !cursor.eof();) cursor.skip(-1);
      file->insert_key("D", "NEW", 5000);
    } catch (const RuntimeError& e) {
      reported = e.error().code == rt::core::ErrorCode::corruption;
      EXPECT_TRUE(reported) << e.what();
    }
    EXPECT_TRUE(reported);
  }
}

// Note 4: a page whose entries do not ascend strictly by (key, record number) is damage. The
// check passes over the bytes two keys share a word at a time and weighs the first that
// differs: a root leaf of two entries written over a tag's must be refused exactly when the
// model's order puts them the other way or makes them one, wherever the difference falls
// (inside a word, on its edge, past it), when bytes and the 852 collation disagree, and for
// numeric keys, whose order is the bytes'.
TEST_F(CdxTest, APageWhoseEntriesDoNotAscendIsRefusedWhereverTheyDiffer) {
  struct Case {
    KeyType type;
    std::string a;
    std::uint32_t ra;
    std::string b;
    std::uint32_t rb;
  };
  const std::string e = "É"_852, o = "Ö"_852;
  const std::vector<Case> cases = {
      {KeyType::character, "A", 1, "B", 2},          {KeyType::character, "B", 1, "A", 2},
      {KeyType::character, "A", 1, "A", 2},          {KeyType::character, "A", 2, "A", 1},
      {KeyType::character, "A", 3, "A", 3},          {KeyType::character, e, 1, "F", 2},
      {KeyType::character, "F", 1, e, 2},            {KeyType::character, "E", 1, e, 2},
      {KeyType::character, e, 1, "E", 2},            {KeyType::character, o, 1, "P", 2},
      {KeyType::character, "P", 1, o, 2},            {KeyType::character, "AAAAAAAB", 1, "AAAAAAAA", 2},
      {KeyType::character, "AAAAAAAA", 1, "AAAAAAAB", 2}, {KeyType::character, "AAAAAAAAB", 1, "AAAAAAAAA", 2},
      {KeyType::character, "AAAAAAAAA", 1, "AAAAAAAAB", 2}, {KeyType::character, "AAAAAAAAAAAZ", 1, "AAAAAAAAAAAY", 2},
      {KeyType::character, "AAAAAAAAAAAY", 1, "AAAAAAAAAAAZ", 2}, {KeyType::character, "AAAAAAA" + e, 1, "AAAAAAAF", 2},
      {KeyType::character, "AAAAAAAF", 1, "AAAAAAA" + e, 2},  {KeyType::character, "AAAAAAAA" + e + "X", 1, "AAAAAAAA" + e + "W", 2},
      {KeyType::numeric, numeric_key(1), 1, numeric_key(2), 2},   {KeyType::numeric, numeric_key(2), 1, numeric_key(1), 2},
      {KeyType::numeric, numeric_key(-1), 1, numeric_key(1), 2},  {KeyType::numeric, numeric_key(1), 1, numeric_key(-1), 2},
      {KeyType::numeric, numeric_key(5), 2, numeric_key(5), 1},   {KeyType::numeric, numeric_key(5), 1, numeric_key(5), 2},
  };
  for (const Case& c : cases) {
    const std::uint32_t length = c.type == KeyType::character ? 12 : kNumericKeyLength;
    const char pad_byte = key_pad(c.type);
    const auto padded = [&](std::string k) {
      k.resize(length, pad_byte);
      return k;
    };
    const ModelLess less{KeyOrder(c.type)};
    const bool in_order = less({padded(c.a), c.ra}, {padded(c.b), c.rb});
    SCOPED_TRACE(std::to_string(&c - cases.data()) + (in_order ? ": in order" : ": out of order"));
    fs::remove(path_);
    {
      auto file = CdxFile::create(path_);
      file->add_tag({"T", "T", "", c.type, length}, {{padded("\x01"), 1}});
    }
    const std::string good = *rt::core::fs::read_file(path_);
    const std::uint32_t root = cdx::get_u32le(reinterpret_cast<const unsigned char*>(good.data()) + 1536);
    cdx::Node leaf;
    leaf.offset = root;
    leaf.root = true;
    leaf.key_length = length;
    leaf.append(padded(c.a), c.ra);
    leaf.append(padded(c.b), c.rb);
    std::string page(cdx::kPageSize, '\0');
    cdx::encode_node(leaf, pad_byte, reinterpret_cast<unsigned char*>(page.data()));
    patch(path_, root, page);
    bool refused = false;
    try {
      auto file = CdxFile::open(path_);
      CdxCursor cursor(*file, "T");
      for (cursor.go_top(); !cursor.eof();) cursor.skip();
    } catch (const RuntimeError& e) {
      refused = e.error().code == rt::core::ErrorCode::corruption;
      EXPECT_TRUE(refused) << e.what();
    }
    EXPECT_EQ(refused, !in_order);
  }
}

TEST_F(CdxTest, ATornChangeBreaksTheObjectAndMarksTheFile) {
  {
    auto file = CdxFile::create(path_);
    file->add_tag({"A", "A", "", KeyType::character, 8}, {{"X", 1}});
    try {
      CdxFile::Lock lock(*file, true);
      file->insert_key("A", "Y", 2);
      throw std::runtime_error("power cut");
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(file->tags(), RuntimeError);  // note 5: sticky
  }
  EXPECT_THROW(CdxFile::open(path_), RuntimeError);  // note 3: odd counter
}

// Note 9: an open with a key source rebuilds an interrupted file in place, whatever the dead
// writer left in its trees (here a garbage leaf). A heal that dies half-way (its key source
// throws at the second tag, after the first is rebuilt) leaves the counter odd, so the next
// open heals again; the healed file reuses the old pages instead of growing.
TEST_F(CdxTest, AnInterruptedFileIsRebuiltInPlaceFromItsKeySourceAndAFailedRebuildStaysMarked) {
  auto keys_of = [](const std::string& tag, int shift) {
    std::vector<IndexEntry> entries;
    const int n = tag == "A" ? 3000 : 500;
    for (int i = 1; i <= n; ++i) entries.push_back({tag + std::to_string((i * 7 + shift) % n), std::uint32_t(i)});
    return entries;
  };
  std::uint32_t marked = 0;
  {
    auto file = CdxFile::create(path_);
    file->add_tag({"A", "A", "", KeyType::character, 10}, keys_of("A", 0));
    file->add_tag({"B", "B", "X > 1", KeyType::character, 10}, keys_of("B", 0));
    marked = file->change_counter() + 1;
  }
  const auto size = fs::file_size(path_);
  patch(path_, cdx::kHdrCounter, u32le(marked));
  patch(path_, 1536 + 1024 + 512, std::string(512, '\xA5'));  // a leaf of A torn by the dead writer
  auto source = [&](bool fail_at_b) {
    return [&, fail_at_b](const TagInfo& tag, KeySorter& keys) {
      if (fail_at_b && tag.name == "B") throw std::runtime_error("killed");
      for (const IndexEntry& e : keys_of(tag.name, 1)) keys.add(e.key, e.recno);
    };
  };
  try {
    CdxFile::open(path_, false, false, source(true));
    FAIL() << "a failed rebuild opened";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.error().code, rt::core::ErrorCode::corruption);
    EXPECT_NE(std::string(e.what()).find("interrupted"), std::string::npos) << e.what();
  }
  EXPECT_EQ(rt::core::fs::read_file(path_)->substr(cdx::kHdrCounter, 4), u32le(marked));
  EXPECT_THROW(CdxFile::open(path_), RuntimeError);  // no key source: reported

  auto file = CdxFile::open(path_, false, false, source(false));
  EXPECT_EQ(file->change_counter(), marked + 1);
  file->check();
  for (const std::string tag : {"A", "B"}) {
    std::vector<IndexEntry> want = keys_of(tag, 1);
    for (auto& e : want) e.key = pad(e.key, 10);
    std::sort(want.begin(), want.end(), ModelLess{KeyOrder(KeyType::character)});
    expect_same(file->entries(tag), want);
  }
  const std::vector<TagInfo> tags = file->tags();
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[1].for_expr, "X > 1");
  EXPECT_LE(fs::file_size(path_), size);
}


// The one-pass fit test of a changed leaf must agree with taking its entries one by one, at
// every size up to the first entry that no longer fits: a leaf it passes wrongly would not
// encode into its page. Keys share prefixes and end in pads; record numbers vary in width.
TEST(CdxNode, LeafFitsAgreesWithTakingEntriesOneByOne) {
  std::mt19937 random(7);
  for (const std::uint32_t key_length : {1u, 8u, 16u, 40u, 240u}) {
    for (int round = 0; round < 50; ++round) {
      std::vector<std::string> keys;
      for (int i = 0; i < 400; ++i) {
        std::string k(key_length, ' ');
        const std::uint32_t used = random() % (key_length + 1);
        for (std::uint32_t c = 0; c < used; ++c) k[c] = static_cast<char>('A' + random() % 3);
        keys.push_back(k);
      }
      std::sort(keys.begin(), keys.end());
      cdx::Node node;
      node.key_length = key_length;
      cdx::LeafSpace space(key_length, ' ');
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t recno = round % 2 ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(i + 1);
        node.append(keys[i], recno);
        const bool taken = space.take(keys[i], recno);
        ASSERT_EQ(cdx::leaf_fits(node, ' '), taken) << "key length " << key_length << ", entry " << i;
        if (!taken) break;
      }
    }
  }
}

// A changed leaf is encoded by the pass that finds whether it fits: that pass must refuse
// exactly the leaves taking entries one by one refuses (never writing past the page while it
// finds out), and a page it accepts must decode to the same entries.
TEST(CdxNode, EncodeLeafFitsExactlyAndDecodesBack) {
  std::mt19937 random(11);
  const std::string name = "fits.cdx";
  // Keys of three letters and pads, so neighbours share prefixes and end in pads.
  const auto key = [&](std::uint32_t length) {
    std::string k(length, ' ');
    std::generate_n(k.begin(), random() % (length + 1), [&] { return static_cast<char>('A' + random() % 3); });
    return k;
  };
  for (const std::uint32_t key_length : {1u, 8u, 16u, 40u, 240u}) {
    for (int round = 0; round < 30; ++round) {
      std::vector<std::string> keys(400);
      std::generate(keys.begin(), keys.end(), [&] { return key(key_length); });
      std::sort(keys.begin(), keys.end());
      cdx::Node node;
      node.key_length = key_length;
      node.offset = 1024;
      node.root = round % 3 == 0;
      cdx::LeafSpace space(key_length, ' ');
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t recno = round % 2 ? static_cast<std::uint32_t>(random()) | 1u : static_cast<std::uint32_t>(i + 1);
        node.append(keys[i], recno);
        const bool taken = space.take(keys[i], recno);
        unsigned char page[cdx::kPageSize + 64];
        std::memset(page + cdx::kPageSize, 0x5A, 64);
        ASSERT_EQ(cdx::encode_leaf(node, ' ', page), taken) << "key length " << key_length << ", entry " << i;
        for (int b = 0; b < 64; ++b) ASSERT_EQ(page[cdx::kPageSize + b], 0x5A) << "written past the page";
        if (!taken) break;
        const cdx::Node back = cdx::decode_node(page, node.offset, {key_length, ' ', 1u << 20, &name});
        ASSERT_TRUE(back.leaf);
        ASSERT_EQ(back.root, node.root);
        ASSERT_EQ(back.recnos, node.recnos);
        ASSERT_EQ(back.keys, node.keys) << "key length " << key_length << ", entry " << i;
      }
    }
  }
}

// A leaf stores each key without its trailing pads and without the bytes it shares with the key
// before it, counted in whole words where they can be: the counts must come out the same
// wherever the first difference and the first trailing pad fall, within a word, on its
// boundary or across it, with a pad inside the key that is not trailing, so a page's free
// bytes are what the byte-by-byte definition of the format gives and the keys decode back.
TEST(CdxNode, LeafCountsSharedAndTrailingBytesWhereverTheyFall) {
  const std::string name = "counts.cdx";
  const auto trailing = [](const std::string& k, char pad) {
    std::size_t t = 0;
    while (t < k.size() && k[k.size() - 1 - t] == pad) ++t;
    return t;
  };
  const auto shared = [](const std::string& a, const std::string& b, std::size_t limit) {
    std::size_t d = 0;
    while (d < limit && a[d] == b[d]) ++d;
    return d;
  };
  struct Case {
    std::uint32_t key_length;
    char pad;
  };
  for (const Case c : {Case{1, ' '}, Case{7, ' '}, Case{8, ' '}, Case{9, ' '}, Case{16, ' '}, Case{17, ' '},
                       Case{33, ' '}, Case{8, '\0'}, Case{24, '\0'}}) {
    const std::uint32_t kl = c.key_length;
    const char other = c.pad == ' ' ? 'Q' : '\x01';
    for (std::uint32_t differ = 0; differ < kl; ++differ) {
      for (std::uint32_t pads = 0; pads <= kl; ++pads) {
        // A pad inside both keys, before the first difference where there is room.
        std::string a(kl, other);
        if (differ > 1) a[differ / 2] = c.pad;
        std::string b = a;
        b[differ] = static_cast<char>(other + 1);
        for (std::uint32_t i = kl - pads; i < kl; ++i) a[i] = b[i] = c.pad;
        cdx::Node node;
        node.key_length = kl;
        node.offset = 1024;
        node.append(a, 3);
        node.append(b, 7);
        unsigned char page[cdx::kPageSize];
        ASSERT_TRUE(cdx::encode_leaf(node, c.pad, page));
        const std::size_t tb = trailing(b, c.pad);
        const std::size_t stored = (kl - trailing(a, c.pad)) + (kl - shared(a, b, kl - tb) - tb);
        const std::size_t free = cdx::kLeafSpace - 2 * page[cdx::kLeafEntryBytes] - stored;
        ASSERT_EQ(cdx::get_u16le(page + cdx::kLeafFree), free)
            << "key length " << kl << ", first difference " << differ << ", trailing pads " << pads;
        ASSERT_TRUE(cdx::leaf_fits(node, c.pad));
        const cdx::Node back = cdx::decode_node(page, node.offset, {kl, c.pad, 1u << 20, &name});
        ASSERT_EQ(back.keys, node.keys) << "key length " << kl << ", first difference " << differ << ", trailing pads " << pads;
      }
    }
  }
}


// Rule 1 of cdx_node.h: a leaf read from the file is kept for the patches only when its page is
// byte for byte the whole encode of its entries. Each case lays the same entries out as another
// writer might (the counts and widths its own, the key bytes one after the other from the end)
// and changes one thing; every variant decodes to the same keys, and only the whole encode's
// layout is adopted, with the places of the key bytes the encode gives.
TEST(CdxNode, APageReadBackIsKeptOnlyWhenItIsTheWholeEncode) {
  const std::string name = "adopt.cdx";
  constexpr std::uint32_t kl = 10;
  cdx::Node node;
  node.key_length = kl;
  node.offset = 1024;
  for (const char* k : {"ALMA", "ALMAFA", "ALMAFA", "BARACK  X", "BARACK  XY", "K"})
    node.append(pad(k, kl), static_cast<std::uint32_t>(node.size() * 7 + 3));
  const std::size_t count = node.size();
  // The counts encode_leaf takes: every trailing and shared run as long as it can be.
  std::vector<std::uint32_t> dup(count), trail(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view k = node.key(i);
    while (trail[i] < kl && k[kl - 1 - trail[i]] == ' ') ++trail[i];
    if (i > 0)
      while (dup[i] < kl - trail[i] && node.key(i - 1)[dup[i]] == k[dup[i]]) ++dup[i];
  }
  // 7 record bits fit record numbers up to 127; 4 bits count 0..10; so 2 bytes an entry.
  const auto lay_out = [&](const std::vector<std::uint32_t>& d, const std::vector<std::uint32_t>& t, unsigned n,
                           unsigned char* page) {
    const unsigned db = 4, tb = 4, rb = 8 * n - db - tb;
    std::memset(page, 0, cdx::kPageSize);
    cdx::put_u16le(page + cdx::kNodeAttr, cdx::kAttrLeaf);
    cdx::put_u16le(page + cdx::kNodeCount, static_cast<std::uint16_t>(count));
    cdx::put_u32le(page + cdx::kNodeLeft, cdx::kNone);
    cdx::put_u32le(page + cdx::kNodeRight, cdx::kNone);
    cdx::put_u32le(page + cdx::kLeafRecMask, static_cast<std::uint32_t>((std::uint64_t(1) << rb) - 1));
    page[cdx::kLeafDupMask] = (1u << db) - 1;
    page[cdx::kLeafTrailMask] = (1u << tb) - 1;
    page[cdx::kLeafRecBits] = static_cast<unsigned char>(rb);
    page[cdx::kLeafDupBits] = db;
    page[cdx::kLeafTrailBits] = tb;
    page[cdx::kLeafEntryBytes] = static_cast<unsigned char>(n);
    std::size_t end = cdx::kPageSize;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t v = node.recnos[i] | (std::uint64_t(d[i]) << rb) | (std::uint64_t(t[i]) << (rb + db));
      for (unsigned b = 0; b < n; ++b) page[cdx::kLeafEntries + i * n + b] = static_cast<unsigned char>(v >> (8 * b));
      const std::size_t stored = kl - d[i] - t[i];
      end -= stored;
      std::memcpy(page + end, node.key(i).data() + d[i], stored);
    }
    cdx::put_u16le(page + cdx::kLeafFree, static_cast<std::uint16_t>(end - cdx::kLeafEntries - count * n));
  };
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint32_t>& d, std::vector<std::uint32_t>& t, unsigned& n)> vary;
    std::function<void(unsigned char* page)> after;
    bool adopted;
  };
  const Case cases[] = {
      {"the whole encode", nullptr, nullptr, true},
      {"a trailing run one short", [](auto&, auto& t, auto&) { --t[0]; }, nullptr, false},
      {"the trailing run of a key that has a pad inside", [](auto&, auto& t, auto&) { --t[3]; }, nullptr, false},
      {"a shared run one short", [](auto& d, auto&, auto&) { --d[1]; }, nullptr, false},
      {"a run of equal keys not shared", [](auto& d, auto&, auto&) { d[2] = 0; }, nullptr, false},
      {"entries a byte wider", [](auto&, auto&, auto& n) { n = 3; }, nullptr, false},
      {"a byte left in the gap", nullptr, [](unsigned char* page) { page[cdx::kPageSize / 2] = 0x41; }, false},
  };
  unsigned char want[cdx::kPageSize];
  ASSERT_TRUE(cdx::encode_leaf(node, ' ', want));
  cdx::Node encoded = node;
  ASSERT_TRUE(cdx::keep_leaf_page(encoded, ' '));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> d = dup, t = trail;
    unsigned n = 2;
    if (c.vary) c.vary(d, t, n);
    unsigned char page[cdx::kPageSize];
    lay_out(d, t, n, page);
    if (c.after) c.after(page);
    // Only a decode asked to keep the page keeps it.
    const cdx::Node plain = cdx::decode_node(page, node.offset, {kl, ' ', 1u << 20, &name});
    EXPECT_TRUE(plain.page.empty());
    EXPECT_TRUE(plain.key_at.empty());
    cdx::Node back = cdx::decode_node(page, node.offset, {kl, ' ', 1u << 20, &name, true});
    ASSERT_EQ(back.keys, node.keys);
    ASSERT_EQ(back.recnos, node.recnos);
    ASSERT_EQ(plain.keys, node.keys);
    ASSERT_EQ(plain.recnos, node.recnos);
    EXPECT_EQ(std::memcmp(page, want, cdx::kPageSize) == 0, c.adopted) << "the layout of the case";
    ASSERT_EQ(!back.page.empty(), c.adopted);
    if (!c.adopted) {
      EXPECT_TRUE(back.page.empty());
      continue;
    }
    EXPECT_EQ(back.page, encoded.page);
    EXPECT_EQ(back.key_at, encoded.key_at);
    // The next key patches the adopted page into the whole encode of the new entries.
    cdx::leaf_insert(back, 2, pad("ALMAFAK", kl), 40, ' ');
    cdx::Node whole = back;
    whole.page.clear();
    whole.key_at.clear();
    ASSERT_TRUE(cdx::keep_leaf_page(back, ' '));
    ASSERT_TRUE(cdx::keep_leaf_page(whole, ' '));
    EXPECT_EQ(back.page, whole.page);
  }
}

// A key in or out of a leaf patches the page it was last written as, moving the later entries'
// bytes instead of encoding every key again: the page must come out byte for byte what a whole
// encode of the same entries gives (the file may not change by one byte), with the place of
// each entry's key bytes that the next patch starts from. Each case edits a leaf, checking
// after every edit; `kept` says whether the last edit could patch (the width of the entries
// changed, or the page overflowed: then the whole encode of the next store takes over).
TEST(CdxNode, LeafEditsPatchThePageAsAWholeEncodeWritesIt) {
  struct Edit {
    bool insert;
    std::size_t at;
    std::string key;  // padded to the key length with the case's pad
    std::uint32_t recno = 0;
  };
  struct Case {
    const char* name;
    std::uint32_t key_length;
    char pad;
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    std::vector<Edit> edits;
    bool kept;
  };
  // A leaf filled with ascending keys until the next would not fit, and the key it refused.
  const auto full = [](std::uint32_t kl, const std::string& stem, std::uint32_t first_recno) {
    std::vector<std::pair<std::string, std::uint32_t>> entries;
    cdx::LeafSpace space(kl, ' ');
    for (int i = 0;; ++i) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%04d", i);
      const std::string key = pad(stem + digits, kl);
      if (!space.take(key, first_recno + static_cast<std::uint32_t>(i))) break;
      entries.emplace_back(key, first_recno + static_cast<std::uint32_t>(i));
    }
    return entries;
  };
  const auto full30 = full(30, "PARTNER-", 10);
  const std::size_t n30 = full30.size();
  const std::vector<std::pair<std::string, std::uint32_t>> abc = {
      {"ALMA", 4}, {"ALMAFA", 9}, {"BARACK", 2}, {"KORTE", 7}, {"SZILVA", 5}};
  const std::vector<Case> cases = {
      {"insert at the front, sharing nothing with the next", 10, ' ', abc, {{true, 0, "0000", 11}}, true},
      {"insert at the front, sharing a prefix with the next", 10, ' ', abc, {{true, 0, "AL", 11}}, true},
      {"insert in the middle, the next sharing more with it than before", 10, ' ', abc,
       {{true, 2, "ALMAFAK", 11}}, true},
      {"insert in the middle, sharing nothing with either neighbour", 10, ' ', abc, {{true, 2, "B", 11}}, true},
      {"insert equal to its neighbour: every byte shared", 10, ' ', abc, {{true, 2, "ALMAFA", 12}}, true},
      {"insert at the end", 10, ' ', abc, {{true, 5, "ZAB", 11}}, true},
      {"insert into an empty root leaf", 10, ' ', {}, {{true, 0, "ALMA", 1}}, true},
      {"insert of trailing blanks alone", 10, ' ', abc, {{true, 0, "", 11}}, true},
      {"insert with blanks inside and at the end", 10, ' ', abc, {{true, 1, "ALMA  A", 11}}, true},
      {"insert of a full-length key without trailing blanks", 10, ' ', abc, {{true, 3, "BARACKOSOK", 11}}, true},
      {"numeric keys: zero bytes trail", 8, '\0',
       {{std::string("\x80\x10\0\0\0\0\0\0", 8), 1}, {std::string("\x80\x20\0\0\0\0\0\x01", 8), 2}},
       {{true, 1, std::string("\x80\x10\x01\0\0\0\0\0", 8), 3}, {false, 0}}, true},
      {"erase the first: the next stores its shared bytes again", 10, ' ', abc, {{false, 0}}, true},
      {"erase the last", 10, ' ', abc, {{false, 4}}, true},
      {"erase in the middle: the next shares with the one before", 10, ' ', abc, {{false, 1}}, true},
      {"erase down to one entry, then insert again", 10, ' ', abc,
       {{false, 4}, {false, 0}, {false, 2}, {false, 1}, {true, 0, "AAAA", 3}}, true},
      {"erase the only entry", 10, ' ', {{"ALMA", 1}}, {{false, 0}}, false},
      {"a wider record number widens every entry", 10, ' ', abc, {{true, 5, "ZZ", 1u << 20}}, false},
      {"erasing the only wide record number narrows every entry", 10, ' ',
       {{"ALMA", 4}, {"BARACK", 1u << 20}, {"KORTE", 7}}, {{false, 1}}, false},
      {"erasing one of two wide record numbers keeps the width", 10, ' ',
       {{"ALMA", 1u << 20}, {"BARACK", (1u << 20) + 1}, {"KORTE", 7}}, {{false, 1}}, true},
      {"a full leaf refuses one more in the middle", 30, ' ', full30,
       {{true, n30 / 2, full30[n30 / 2].first.substr(0, 12) + "5", 5000}}, false},
      {"a full leaf refuses one more at the end", 30, ' ', full30, {{true, n30, "PARTNER-9999", 5000}}, false},
      {"a full leaf takes back the key it lost: the fill limit exactly", 30, ' ', full30,
       {{false, n30 / 2}, {true, n30 / 2, full30[n30 / 2].first, full30[n30 / 2].second}}, true},
      {"the longest keys", 240, ' ', {{"A", 1}, {std::string(240, 'B'), 2}},
       {{true, 1, std::string(200, 'A') + "C", 3}, {false, 2}}, true},
      {"one-byte keys", 1, ' ', {{"A", 1}, {"C", 2}}, {{true, 1, "B", 3}, {true, 0, " ", 4}, {false, 1}}, true},
  };
  const std::string name = "edit.cdx";
  // The same entries in the same place, without the page: what a whole encode starts from.
  const auto entries_of = [](const cdx::Node& n) {
    cdx::Node w;
    w.key_length = n.key_length;
    w.offset = n.offset;
    w.left = n.left;
    w.root = n.root;
    w.keys = n.keys;
    w.recnos = n.recnos;
    return w;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto padded = [&](const std::string& k) {
      std::string p = k;
      p.resize(c.key_length, c.pad);
      return p;
    };
    cdx::Node node;
    node.key_length = c.key_length;
    node.offset = 2048;
    node.left = 1536;
    node.root = c.entries.empty();
    for (const auto& [key, recno] : c.entries) node.append(padded(key), recno);
    ASSERT_TRUE(cdx::keep_leaf_page(node, c.pad));
    for (std::size_t e = 0; e < c.edits.size(); ++e) {
      const Edit& edit = c.edits[e];
      if (edit.insert) cdx::leaf_insert(node, edit.at, padded(edit.key), edit.recno, c.pad);
      else cdx::leaf_erase(node, edit.at, c.pad);
      cdx::Node whole = entries_of(node);
      const bool fits = cdx::keep_leaf_page(whole, c.pad);
      if (e + 1 == c.edits.size()) {
        ASSERT_EQ(!node.page.empty(), c.kept);
      }
      if (node.page.empty()) continue;
      ASSERT_TRUE(fits) << "edit " << e << ": a page kept for entries that do not fit";
      ASSERT_EQ(node.key_at, whole.key_at) << "edit " << e;
      ASSERT_EQ(std::memcmp(node.page.data(), whole.page.data(), cdx::kPageSize), 0) << "edit " << e;
      ASSERT_TRUE(cdx::keep_leaf_page(node, c.pad));
      const auto* page = reinterpret_cast<const unsigned char*>(node.page.data());
      const cdx::Node back = cdx::decode_node(page, node.offset, {c.key_length, c.pad, 1u << 20, &name});
      ASSERT_EQ(back.keys, node.keys) << "edit " << e;
      ASSERT_EQ(back.recnos, node.recnos) << "edit " << e;
    }
    if (c.kept) continue;
    // The page dropped: the next store encodes whole, as before any patch.
    if (node.size() == 0) continue;
    const cdx::Node whole = entries_of(node);
    unsigned char want[cdx::kPageSize];
    const bool fits = cdx::encode_leaf(whole, c.pad, want);
    ASSERT_EQ(cdx::keep_leaf_page(node, c.pad), fits);
  }
}

//! An index file read whole from the disk once its object has closed it, and its pages decoded
//! as the engine decodes them.
struct FileOnDisk {
  FileOnDisk(const fs::path& path, std::uint32_t key_length)
      : bytes(read(path)), name(path.string()), ctx{key_length, ' ', bytes.size(), &name} {}
  FileOnDisk(const FileOnDisk&) = delete;
  FileOnDisk& operator=(const FileOnDisk&) = delete;

  const unsigned char* at(std::uint32_t offset) const {
    return reinterpret_cast<const unsigned char*>(bytes.data()) + offset;
  }
  cdx::Node node(std::uint32_t offset) const { return cdx::decode_node(at(offset), offset, ctx); }
  //! The root page of the tag whose header is at `header`.
  std::uint32_t root(std::uint32_t header) const { return cdx::get_u32le(at(header + cdx::kHdrRoot)); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  const std::string bytes;
  const std::string name;
  const cdx::NodeContext ctx;
};

// Through the file: after many keys in and out of one tag (leaves split, empty and leave), every
// leaf page on disk must be what a whole encode of its entries writes, siblings and root flag
// included, so no kept page outlives a change of its node.
// With `turns`, the edits go by turns to this process and to a child, each taking over the
// leaves the other wrote (read from the file and adopted, cdx_node.h rule 1, or encoded whole).
TEST_F(CdxTest, EveryLeafWrittenThroughEditsIsItsWholeEncode) {
  struct Case {
    std::uint32_t key_length;
    int turns;  // edits a process makes before the other takes over; 0: this one alone
  };
  for (const Case c : {Case{6, 0}, Case{30, 0}, Case{6, 250}, Case{30, 100}}) {
    const std::uint32_t key_length = c.key_length;
    SCOPED_TRACE(::testing::Message() << key_length << " by turns of " << c.turns);
    std::mt19937 rng(key_length + 1);
    auto file = CdxFile::create(path_);
    file->add_tag({"R", "R", "", KeyType::character, key_length}, {});
    std::vector<IndexEntry> live;
    // One edit drawn and made on `on`; without it only drawn, as another process made it.
    const auto edit = [&](CdxFile* on, int step) {
      if (live.empty() || rng() % 3 != 0) {
        IndexEntry e{random_key(rng, key_length, 6), static_cast<std::uint32_t>(rng() % (step < 1500 ? 200 : 70000) + 1)};
        if (on) on->insert_key("R", e.key, e.recno);
        live.push_back(e);
      } else {
        const std::size_t i = rng() % live.size();
        if (on) on->delete_key("R", live[i].key, live[i].recno);
        live[i] = live.back();
        live.pop_back();
      }
    };
    for (int step = 0; step < 3000;) {
      const int last = c.turns == 0 ? 3000 : std::min(3000, step + c.turns);
      if (c.turns != 0 && (step / c.turns) % 2 == 1) {
        // The child makes the edits; this process draws the same ones after it, to know them.
        ASSERT_EQ(in_another_process([&] {
                    auto other = CdxFile::open(path_);
                    for (int s = step; s < last; ++s) edit(other.get(), s);
                    return true;
                  }),
                  0);
        for (int s = step; s < last; ++s) edit(nullptr, s);
      } else {
        for (int s = step; s < last; ++s) edit(file.get(), s);
      }
      step = last;
    }
    file->check();
    const std::uint32_t header = file->tags().at(0).header;
    file.reset();
    const FileOnDisk disk(path_, key_length);
    // Down the leftmost path, then along the leaf level.
    std::uint32_t offset = disk.root(header);
    cdx::Node node = disk.node(offset);
    while (!node.leaf) {
      offset = node.children.front();
      node = disk.node(offset);
    }
    std::size_t leaves = 0;
    for (;;) {
      ++leaves;
      unsigned char want[cdx::kPageSize];
      ASSERT_TRUE(cdx::encode_leaf(node, ' ', want));
      ASSERT_EQ(std::memcmp(disk.at(offset), want, cdx::kPageSize), 0) << "leaf at " << offset;
      if (node.right == cdx::kNone) break;
      offset = node.right;
      node = disk.node(offset);
    }
    EXPECT_GT(leaves, 5u);
  }
}

// Keys that move their leaf's entry in the level above (a key after every other in its leaf,
// as appended rows give every tag) change the interior nodes on the way up at each insert: every
// level, read from the file, must hold its nodes in sibling order with each node's entries the
// last entries of its children, the root flag on the root alone, and every interior page the
// whole encode of its entries.
TEST_F(CdxTest, InteriorNodesChangedByEveryInsertKeepTheirLevelsWhole) {
  struct Case {
    const char* name;
    std::uint32_t key_length;
    std::function<IndexEntry(std::mt19937&, std::uint32_t)> next;  // the i-th entry, i from 1
  };
  const std::vector<Case> cases = {
      {"keys after every other", 6,
       [](std::mt19937&, std::uint32_t i) { return IndexEntry{numbered_key(i).substr(0, 6), i}; }},
      {"one key in rising record numbers", 6,
       [](std::mt19937&, std::uint32_t i) { return IndexEntry{pad("", 6), i}; }},
      {"keys before every other", 30,
       [](std::mt19937&, std::uint32_t i) { return IndexEntry{pad(numbered_key(100'000 - i), 30), i}; }},
      {"random keys", 30, [](std::mt19937& rng, std::uint32_t i) { return IndexEntry{random_key(rng, 30, 16), i}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(5);
    auto file = CdxFile::create(path_);
    file->add_tag({"R", "R", "", KeyType::character, c.key_length}, {});
    Model model{ModelLess{KeyOrder(KeyType::character)}};
    for (std::uint32_t i = 1; i <= 6000; ++i) {
      const IndexEntry e = c.next(rng, i);
      file->insert_key("R", e.key, e.recno);
      model.insert(e);
    }
    file->check();
    expect_same(file->entries("R"), as_vector(model));
    const std::uint32_t header = file->tags().at(0).header;
    file.reset();
    const FileOnDisk disk(path_, c.key_length);
    std::vector<std::uint32_t> level{disk.root(header)};
    int interior_levels = 0;
    for (int depth = 0;; ++depth) {
      ASSERT_LT(depth, 32);
      std::vector<cdx::Node> nodes;
      for (std::uint32_t offset : level) nodes.push_back(disk.node(offset));
      for (std::size_t i = 0; i < nodes.size(); ++i) {
        const cdx::Node& n = nodes[i];
        ASSERT_EQ(n.root, depth == 0) << "node at " << n.offset;
        ASSERT_EQ(n.left, i == 0 ? cdx::kNone : nodes[i - 1].offset) << "node at " << n.offset;
        ASSERT_EQ(n.right, i + 1 == nodes.size() ? cdx::kNone : nodes[i + 1].offset) << "node at " << n.offset;
        ASSERT_EQ(n.leaf, nodes.front().leaf) << "node at " << n.offset;
      }
      if (nodes.front().leaf) break;
      ++interior_levels;
      std::vector<std::uint32_t> below;
      for (const cdx::Node& n : nodes) {
        unsigned char want[cdx::kPageSize];
        cdx::encode_node(n, ' ', want);
        ASSERT_EQ(std::memcmp(disk.at(n.offset), want, cdx::kPageSize), 0) << "interior node at " << n.offset;
        for (std::size_t e = 0; e < n.size(); ++e) {
          const cdx::Node child = disk.node(n.children[e]);
          ASSERT_GT(child.size(), 0u);
          ASSERT_EQ(child.key(child.size() - 1), n.key(e)) << "entry " << e << " of node at " << n.offset;
          ASSERT_EQ(child.recnos.back(), n.recnos[e]) << "entry " << e << " of node at " << n.offset;
          below.push_back(n.children[e]);
        }
      }
      level = std::move(below);
    }
    EXPECT_GE(interior_levels, 2);
  }
}

}  // namespace
}  // namespace rt::dbf
