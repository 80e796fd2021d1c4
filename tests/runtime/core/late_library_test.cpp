// The late-library loader: what a table answers when its library or a function is missing,
// that threads asking at once share one table filled once, and that use() swaps the library
// for the next table while a table handed out before stays callable.
#include "runtime/core/late_library.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace rt::core {
namespace {

std::atomic<int> binds{0};

// Two functions of the C library, the second named by the case so that it can be missing.
struct Strings : LibraryTable {
  static inline const char* second_name = "strcmp";
  decltype(&::strlen) length = nullptr;
  decltype(&::strcmp) compare = nullptr;
  void bind(SymbolFinder& find) {
    ++binds;
    find("strlen", length);
    find(second_name, compare);
  }
};

LibraryFiles files(std::vector<std::string> names) {
  return {std::move(names), "a szöveg könyvtár nem tölthető be: ", "a szöveg könyvtárból hiányzik: "};
}

TEST(LateLibrary, AMissingLibraryOrFunctionLeavesTheReasonAndNoFunctionToCall) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    const char* second;
    std::string failure;  //!< what the failure starts with, "" for a table that works
  };
  const Case cases[] = {
      {"all there", {"libc.so.6"}, "strcmp", ""},
      {"no such library", {"libvorn-no-such-c.so.6"}, "strcmp", "a szöveg könyvtár nem tölthető be: libvorn-no-such-c"},
      {"the second of two missing", {"libc.so.6", "libvorn-no-such-c.so.6"}, "strcmp",
       "a szöveg könyvtár nem tölthető be: libvorn-no-such-c"},
      {"no such function", {"libc.so.6"}, "vorn_no_such_function", "a szöveg könyvtárból hiányzik: vorn_no_such_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings::second_name = c.second;
    LateLibrary<Strings> library(files(c.files));
    const Strings& table = library.get();
    EXPECT_EQ(table.failure.substr(0, c.failure.size()), c.failure) << table.failure;
    EXPECT_EQ(static_cast<bool>(table), c.failure.empty());
    if (c.failure.empty()) {
      ASSERT_NE(table.length, nullptr);
      EXPECT_EQ(table.length("abc"), 3u);
      EXPECT_EQ(table.compare("a", "a"), 0);
    } else if (std::strcmp(c.second, "strcmp") == 0) {
      EXPECT_GT(table.failure.size(), c.failure.size()) << "the loader's own words follow";
      EXPECT_EQ(table.length, nullptr);
    } else {
      EXPECT_EQ(table.failure, c.failure);
      EXPECT_EQ(table.compare, nullptr);
    }
  }
  Strings::second_name = "strcmp";
}

TEST(LateLibrary, ThreadsAskingAtOnceShareOneTableFilledOnce) {
  LateLibrary<Strings> library(files({"libc.so.6"}));
  const int before = binds;
  std::vector<const Strings*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 10000; ++k) {
        const Strings& table = library.get();
        if (table.length("ab") != 2u) return;  // a table seen before it was filled
        seen[i] = &table;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(binds - before, 1);
  for (const Strings* table : seen) EXPECT_EQ(table, seen.front());
  EXPECT_NE(seen.front(), nullptr);
}

TEST(LateLibrary, UseLoadsAnewForTheNextTableAndTheOldOneStaysCallable) {
  LateLibrary<Strings> library(files({"libc.so.6"}));
  const Strings& first = library.get();
  library.use({"libvorn-no-such-c.so.6"});
  const Strings& missing = library.get();
  EXPECT_FALSE(missing);
  EXPECT_EQ(first.length("abcd"), 4u);
  library.use({"libc.so.6"});
  const Strings& again = library.get();
  EXPECT_TRUE(again);
  EXPECT_NE(&again, &first);
  EXPECT_EQ(again.length("a"), 1u);
}

}  // namespace
}  // namespace rt::core
