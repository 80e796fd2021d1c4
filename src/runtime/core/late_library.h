// A shared library loaded at the first call that needs it rather than when the program starts,
// and the functions of it one module calls, looked up by name into that module's table.
//
// A library linked the ordinary way is mapped and relocated, with everything it depends on, at
// every start of every program and tool, though most runs never call it; the crash sweeps and
// the tests start these programs thousands of times. A module whose library most runs do not
// need (the printer list over CUPS, the page drawing over cairo) keeps a table of the functions
// it calls, declared from the library's own header and filled here on first use.
//
//   Rule 1: the libraries are opened once, at the first get(), in the order named (each one's
//           dependencies come with it), and never closed: what they hand out may outlive any
//           scope of ours.
//   Rule 2: a library that does not load, or lacks one of the functions, leaves the table's
//           failure set to the loader's words after the caller's own (UTF-8), and functions
//           not found null; the caller tests the table before its first call and answers as a
//           system without the library would.
//   Rule 3: use() names other library files for the next get(), for tests of a system without
//           them; a table handed out before stays valid.
//   Rule 4: once filled, get() costs one atomic load and takes no lock: the XML and zip code
//           ask for their table at every call, node by node and block by block.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rt::core {

//! What a table of a late library's functions carries besides the functions.
struct LibraryTable {
  std::string failure;  //!< why the library cannot be used (UTF-8), empty when it can
  explicit operator bool() const { return failure.empty(); }
};

//! The library files and the words that tell why they cannot be used.
struct LibraryFiles {
  std::vector<std::string> files;  //!< sonames, opened in this order
  std::string cannot_load;         //!< put before the loader's words ("... nem tölthető be: ")
  std::string lacks;               //!< put before the name of a missing function ("... hiányzik: ")
};

//! Finds the functions of a table in the libraries opened for it (rule 2).
class SymbolFinder {
 public:
  SymbolFinder(const LibraryFiles& wanted, std::string& failure);
  template <typename F>
  void operator()(const char* name, F& into) {
    into = reinterpret_cast<F>(find(name));
  }

 private:
  void* find(const char* name);
  const LibraryFiles& wanted_;
  std::string& failure_;
  std::vector<void*> handles_;
};

//! The table of one late library. Table derives from LibraryTable and has a member
//! `void bind(SymbolFinder& find)` that calls find(name, member) for each function.
template <typename Table>
class LateLibrary {
 public:
  explicit LateLibrary(LibraryFiles wanted) : wanted_(std::move(wanted)) {}

  //! The table, the libraries loaded at the first call (rules 1 and 4).
  const Table& get() {
    // Acquire pairs with the release below: a thread that sees the pointer sees the table
    // filled behind it.
    if (const Table* ready = current_.load(std::memory_order_acquire)) return *ready;
    std::lock_guard<std::mutex> hold(mutex_);
    if (const Table* ready = current_.load(std::memory_order_relaxed)) return *ready;
    auto table = std::make_unique<Table>();
    SymbolFinder find(wanted_, table->failure);
    if (table->failure.empty()) table->bind(find);
    const Table* filled = table.get();
    kept_.push_back(std::move(table));
    current_.store(filled, std::memory_order_release);
    return *filled;
  }

  //! The library files the next get() loads (rule 3).
  void use(std::vector<std::string> files) {
    std::lock_guard<std::mutex> hold(mutex_);
    wanted_.files = std::move(files);
    current_.store(nullptr, std::memory_order_release);
  }

 private:
  std::mutex mutex_;
  LibraryFiles wanted_;
  std::atomic<const Table*> current_{nullptr};
  std::vector<std::unique_ptr<Table>> kept_;
};

}  // namespace rt::core
