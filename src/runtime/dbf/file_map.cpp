#include "runtime/dbf/file_map.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>

namespace rt::dbf {

namespace {

// The maps the bus-error handler may repair (rule 2). A fixed array of atomics, because
// the handler runs inside a signal and may neither lock nor allocate.
struct Slot {
  std::atomic<bool> used{false};
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::size_t> size{0};
  std::atomic<bool> lost{false};
};
constexpr int kSlots = 1024;  // a read map and a head map for each open table and index
Slot g_slots[kSlots];

struct sigaction g_previous {};
std::mutex g_install;

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

void on_bus_error(int sig, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (Slot& s : g_slots) {
    if (!s.used.load(std::memory_order_acquire)) continue;
    const std::uintptr_t start = s.start.load(std::memory_order_acquire);
    if (address < start || address - start >= s.size.load(std::memory_order_acquire)) continue;
    // Zeros in place of the page the file no longer has; the reader sees lost() and reports.
    // Writable, so a head map's store lands there harmlessly and reports lost() too (rule 5).
    const std::uintptr_t page = address & ~(std::uintptr_t(page_size()) - 1);
    ::mmap(reinterpret_cast<void*>(page), page_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
           -1, 0);
    s.lost.store(true, std::memory_order_release);
    return;
  }
  // Not ours: whoever handled bus errors before us, or the default (the fault repeats).
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) g_previous.sa_sigaction(sig, info, context);
    return;
  }
  if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(sig);
    return;
  }
  ::signal(sig, SIG_DFL);
}

// Installs the handler unless it is already the current one: a program may install its own
// fatal-signal handler after the first map, and ours must then go in front of it again.
void install_handler() {
  std::lock_guard<std::mutex> guard(g_install);
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == on_bus_error) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_bus_error;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO | SA_NODEFER | (current.sa_flags & SA_ONSTACK);
  g_previous = current;
  ::sigaction(SIGBUS, &sa, nullptr);
}

int take_slot() {
  for (int i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (g_slots[i].used.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

void register_slot(int slot, void* start, std::size_t size) {
  Slot& s = g_slots[slot];
  s.lost.store(false);
  s.start.store(reinterpret_cast<std::uintptr_t>(start), std::memory_order_release);
  s.size.store(size, std::memory_order_release);
}

void free_slot(int slot) {
  g_slots[slot].used.store(false, std::memory_order_release);
  g_slots[slot].size.store(0);
  g_slots[slot].lost.store(false);
}

bool slot_lost(int slot) { return slot >= 0 && g_slots[slot].lost.load(std::memory_order_acquire); }

}  // namespace

FileMap::~FileMap() { release(); }

void FileMap::release() {
  if (slot_ >= 0) {
    free_slot(slot_);
    slot_ = -1;
  }
  if (base_) ::munmap(base_, mapped_);
  base_ = nullptr;
  mapped_ = 0;
  length_ = 0;
}

bool FileMap::cover(int fd, bool writable) {
  if (!decided_) {
    decided_ = true;
    writable_ = writable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (base_ && size <= mapped_) {
    if (!lost()) length_ = size;
    return !lost();
  }
  if (lost()) return false;
  // Room to grow, so a table that others append to is not mapped anew on every record.
  const std::size_t page = page_size();
  const std::size_t want = ((size + size / 4 + (1u << 20)) + page - 1) / page * page;
  release();
  if (size == 0) return false;
  install_handler();
  void* p = ::mmap(nullptr, want, writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  slot_ = take_slot();
  if (slot_ < 0) {
    ::munmap(p, want);
    return false;
  }
  base_ = static_cast<char*>(p);
  mapped_ = want;
  length_ = size;
  register_slot(slot_, p, want);
  return true;
}

std::uint32_t FileMap::u32le(std::uint64_t offset) const {
  if (offset % 4 == 0) {
    // One load, as a head map's store is one store (rule 4): the old word or the new one.
    std::uint32_t value = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(base_ + offset), __ATOMIC_ACQUIRE);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
    return value;
  }
  const volatile unsigned char* b = reinterpret_cast<const volatile unsigned char*>(base_ + offset);
  return std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
}

bool FileMap::lost() const { return slot_lost(slot_); }

// Rule 9. MADV_DONTNEED of a shared file map drops only this process's entries of the pages;
// the pages themselves are the file's, in the page cache, where every pwrite lands. A page the
// bus-error handler put in place of a lost one (rule 2) reads as zeros again, as it did.
void FileMap::release(std::uint64_t from, std::uint64_t to) const {
  const std::uint64_t page = page_size();
  from -= from % page;
  to = std::min<std::uint64_t>(to, mapped_);
  to -= to % page;
  if (base_ == nullptr || to <= from) return;
  ::madvise(base_ + from, to - from, MADV_DONTNEED);
}

bool FileMap::write(const void* data, std::size_t n, std::uint64_t offset) {
  if (!writable() || offset + n > length_ || lost()) return false;
  // Whatever was stored before (a change counter made odd) is seen before these bytes.
  std::atomic_thread_fence(std::memory_order_release);
  std::memcpy(base_ + offset, data, n);
  return !lost();
}

// ---- HeadMap ---------------------------------------------------------------------------------

HeadMap::~HeadMap() {
  if (slot_ >= 0) free_slot(slot_);
  if (base_) ::munmap(base_, page_size());
}

bool HeadMap::attach(int fd) {
  if (base_) return !slot_lost(slot_);
  if (tried_) return false;
  tried_ = true;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < 4) return false;
  install_handler();
  void* p = ::mmap(nullptr, page_size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  slot_ = take_slot();
  if (slot_ < 0) {
    ::munmap(p, page_size());
    return false;
  }
  register_slot(slot_, p, page_size());
  base_ = static_cast<char*>(p);
  length_ = std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), page_size());
  return true;
}

bool HeadMap::store_u32le(std::uint32_t offset, std::uint32_t value) {
  if (!base_ || offset % 4 != 0 || offset + 4 > length_ || slot_lost(slot_)) return false;
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  // Release: the pages and records written before this word are seen before it (rule 4).
  __atomic_store_n(reinterpret_cast<std::uint32_t*>(base_ + offset), value, __ATOMIC_RELEASE);
  return !slot_lost(slot_);
}

bool HeadMap::add_u32le(std::uint32_t offset, std::uint32_t delta) {
  // A sum of a byte-swapped word is no sum: such a machine keeps no count (rule 8).
  if constexpr (std::endian::native == std::endian::big) return false;
  if (!base_ || offset % 4 != 0 || offset + 4 > length_ || slot_lost(slot_)) return false;
  __atomic_fetch_add(reinterpret_cast<std::uint32_t*>(base_ + offset), delta, __ATOMIC_ACQ_REL);
  return !slot_lost(slot_);
}

std::uint32_t HeadMap::u32le(std::uint32_t offset) const {
  std::uint32_t value = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(base_ + offset), __ATOMIC_ACQUIRE);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap32(value);
  return value;
}

}  // namespace rt::dbf
