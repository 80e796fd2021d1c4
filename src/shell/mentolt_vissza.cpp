// The restore side of the backup: an archive read back into the same company, into a new
// one, or as a temporary query company, never leaving a company half-replaced.
#include "shell/mentolt_vissza.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include "docout/zip_library.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/wait_loop.h"
#include "framework/window.h"
#include "masterdata/partner.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/kill_switch.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/transfer.h"
#include "runtime/dbf/workarea.h"
#include "runtime/os/folders.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/meglet.h"
#include "services/ujfokpr_fajl.h"
#include "services/ujfokpr_jog.h"
#include "shell/cegval.h"
#include "shell/entry_points.h"
#include "shell/index.h"
#include "shell/mentolt.h"
#include "shell/rodaro.h"

namespace shell {

namespace stdfs = std::filesystem;
using rt::core::alltrim;
using rt::core::upper;
using rt::core::operator""_852;

namespace {

constexpr const char* kVtoltOwner = "MENTOLT.VTOLT";
constexpr std::string_view kFokpp = "fokpp";
constexpr std::string_view kStagingPrefix = "vissza-";

CompanyInUse* g_current_use = nullptr;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_fokpp_file(const std::string& name) {
  const std::string n = lower_ascii(name);
  return n == "fokpp.dbf" || n == "fokpp.fpt";
}

int open_register(const stdfs::path& program_folder, int flags) {
  const stdfs::path file = rt::core::fs::resolve(program_folder / "partner.dbf");
  return ::open(file.c_str(), flags | O_CLOEXEC);
}

off_t use_byte(std::string_view code) { return rt::dbf::locks::key_byte(company_use_key(code)); }

// ---- Staging --------------------------------------------------------------------------------

//! An archive open for reading, closed (discarding) at the end of its scope.
struct Archive {
  const docout::ZipLibrary& z;  //!< the functions the archive is read with, loaded
  zip_t* handle = nullptr;
  ~Archive() {
    if (handle != nullptr) z.discard(handle);
  }
};

//! The entry is a symbolic link or a folder by the attributes its maker stored.
bool link_or_folder(const Archive& archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (archive.z.file_get_external_attributes(archive.handle, index, 0, &system, &attributes) != 0) return true;
  if (system != ZIP_OPSYS_UNIX) return false;
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  return S_ISLNK(mode) || S_ISDIR(mode);
}

//! The size entry `index` declares; false when the archive cannot say.
bool declared_size(const Archive& archive, zip_uint64_t index, zip_uint64_t& size) {
  zip_stat_t st;
  archive.z.stat_init(&st);
  if (archive.z.stat_index(archive.handle, index, 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) return false;
  size = st.size;
  return true;
}

//! Writes entry `index` to a new file `name` of the open staging folder, reading it whole; an
//! entry that grows past the size it declares is stopped there (rule 1). The staging folder
//! is private, so the file takes the rights the umask gives any new file.
bool write_entry(const Archive& archive, zip_uint64_t index, int folder_fd, const std::string& name, std::string* why) {
  zip_uint64_t declared = 0;
  if (!declared_size(archive, index, declared)) {
    *why = name + ": " + archive.z.strerror(archive.handle);
    return false;
  }
  rt::dbf::before_file_operation("write " + name);
  const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *why = name + ": " + std::error_code(errno, std::generic_category()).message();
    return false;
  }
  std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> entry(archive.z.fopen_index(archive.handle, index, 0),
                                                          archive.z.fclose);
  bool ok = entry != nullptr;
  if (!ok) *why = name + ": " + archive.z.strerror(archive.handle);
  std::vector<char> block(1 << 16);
  zip_uint64_t total = 0;
  while (ok) {
    // The read of the last block fails when the CRC of what was read does not match.
    const zip_int64_t got = archive.z.fread(entry.get(), block.data(), block.size());
    if (got < 0) {
      *why = name + ": " + archive.z.file_strerror(entry.get());
      ok = false;
      break;
    }
    if (got == 0) break;
    total += static_cast<zip_uint64_t>(got);
    if (total > declared) {
      *why = name + ": more than the " + std::to_string(declared) + " bytes it declares";
      ok = false;
      break;
    }
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t put = ::write(fd, block.data() + done, static_cast<std::size_t>(got - done));
      if (put <= 0) {
        *why = name + ": " + std::error_code(put < 0 ? errno : ENOSPC, std::generic_category()).message();
        ok = false;
        break;
      }
      done += put;
    }
  }
  if (ok && total != declared) {
    *why = name + ": " + std::to_string(total) + " bytes instead of " + std::to_string(declared);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    *why = name + ": " + std::error_code(errno, std::generic_category()).message();
    ok = false;
  }
  return ok;
}

//! Why a staged table does not have the layout its tags ask of it (rule 2), "" when it has:
//! each field the tags read must be there with its template's type, unless the company check
//! brings a table of an older layout that lacks it up to the template.
std::string layout_fault(const IndexDefinition& table, const rt::dbf::Structure& staged) {
  const stdfs::path file = rt::core::fs::resolve(framework::program_folder() / "etalon" / (std::string(table.table) + ".dbf"));
  const rt::dbf::Structure templ = rt::dbf::Table::open(file, {rt::dbf::OpenMode::shared, true})->structure();
  for (const std::string& field : tag_fields(table)) {
    const int want = templ.position(field);
    if (want < 0) continue;
    const int have = staged.position(field);
    if (have < 0) {
      if (services::upgrade_supplies(table.table, field)) continue;
      return "no field " + field;
    }
    const char want_type = templ.field(static_cast<std::size_t>(want)).type;
    const char have_type = staged.field(static_cast<std::size_t>(have)).type;
    if (want_type != have_type)
      return "field " + field + " is of type " + std::string(1, have_type) + ", not " + std::string(1, want_type);
  }
  return {};
}

//! The staged tables pass rule 2; `why` names the first that does not. Every table is read,
//! not only the catalogue's: the company check reads the header of each before it writes.
restore::Staged check_tables(const stdfs::path& staging, const std::vector<std::string>& names, std::string* why) {
  bool fokpp = false;
  std::map<std::string, rt::dbf::Structure> layouts;  // by the table's lower-case name
  for (const std::string& name : names) {
    const std::string n = lower_ascii(name);
    if (n.size() < 5 || !n.ends_with(".dbf")) continue;
    const bool own = n.substr(0, n.size() - 4) == kFokpp;
    try {
      layouts.emplace(n.substr(0, n.size() - 4),
                      rt::dbf::read_through(staging / name, "VTOLTCHECK",
                                            rt::dbf::OpenOptions{rt::dbf::OpenMode::exclusive, true}));
      if (own) {
        const restore::BackedUp b = restore::backed_up(staging);
        if (b.code.empty()) {
          *why = name + ": no company row";
          return restore::Staged::failed;
        }
        fokpp = true;
      }
    } catch (const rt::core::RuntimeError& e) {
      *why = name + ": " + rt::core::cp852_to_utf8(e.what());
      return restore::Staged::failed;
    }
  }
  if (!fokpp) return restore::Staged::not_ours;
  // The books are whole: every table of the catalogue, but those the company check adds to
  // books of a version that had none, and each with the layout its tags read.
  for (const IndexDefinition* table : company_catalogue()) {
    const std::string name(table->table);
    const auto staged = layouts.find(name);
    if (staged == layouts.end()) {
      if (services::upgrade_supplies(name)) continue;
      *why = name + ".dbf: missing";
      return restore::Staged::failed;
    }
    try {
      if (const std::string fault = layout_fault(*table, staged->second); !fault.empty()) {
        *why = name + ".dbf: " + fault;
        return restore::Staged::failed;
      }
    } catch (const rt::core::RuntimeError& e) {
      *why = name + ".dbf template: " + rt::core::cp852_to_utf8(e.what());
      return restore::Staged::failed;
    }
  }
  return restore::Staged::ok;
}

//! True when an archive entry is restored: a table of the books, its memo or its index file,
//! or the backed-up register row. Anything else an archive holds (a key file, a script) is
//! left in it.
bool restored_entry(const std::string& name) {
  const std::string n = lower_ascii(name);
  const std::size_t dot = n.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string base = n.substr(0, dot), ext = n.substr(dot);
  if (base == kFokpp) return ext == ".dbf" || ext == ".fpt";
  return (ext == ".dbf" || ext == ".fpt" || ext == ".dbt" || ext == ".cdx") && masterdata::company_table(base);
}

//! Free bytes for an unprivileged writer on the file system of `folder`; none when unknown.
std::optional<std::uint64_t> free_space(const stdfs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// ---- The register ---------------------------------------------------------------------------

//! The register open as "PARTNER" (the program keeps it open; a tool may not have it yet).
rt::dbf::WorkArea& register_area() {
  auto& ws = rt::dbf::workspace();
  if (ws.find("PARTNER") == nullptr) framework::DBOPEN("RODARO.MAIN", "partner", framework::program_folder());
  ws.select("PARTNER");
  return framework::current_area();
}

// ---- The swap -------------------------------------------------------------------------------

stdfs::path sibling(const stdfs::path& folder, const char* suffix) {
  return folder.parent_path() / ("." + folder.filename().string() + suffix);
}

//! Moves a staged file into the new folder; a copy when the two lie on different file systems.
void move_file(const stdfs::path& from, const stdfs::path& to) {
  rt::dbf::before_file_operation("move " + from.filename().string());
  std::error_code ec;
  stdfs::rename(from, to, ec);
  if (!ec) return;
  stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
  if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Copy error", to.string(), ec.value());
}

void rename_folder(const stdfs::path& from, const stdfs::path& to) {
  rt::dbf::before_file_operation("rename " + from.filename().string());
  std::error_code ec;
  stdfs::rename(from, to, ec);
  if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Rename error", from.string(), ec.value());
}

void remove_marker(const stdfs::path& marker) {
  rt::dbf::before_file_operation("remove " + marker.filename().string());
  std::error_code ec;
  stdfs::remove(marker, ec);
  if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Delete error", marker.string(), ec.value());
}

void remove_folder(const stdfs::path& folder) {
  rt::dbf::before_file_operation("remove " + folder.filename().string());
  std::error_code ec;
  stdfs::remove_all(folder, ec);
  if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Delete error", folder.string(), ec.value());
}

//! Builds ".F.uj" from the staged files (fokpp aside) and the re-index marker of the folder it
//! replaces, then swaps it in (rule 3).
void swap_in(const stdfs::path& staging, const stdfs::path& folder) {
  finish_restore_swap(folder);
  const stdfs::path fresh = sibling(folder, ".uj");
  rt::dbf::before_file_operation("mkdir " + fresh.filename().string());
  std::error_code ec;
  if (!stdfs::create_directory(fresh, ec) || ec)
    rt::dbf::fail(rt::core::ErrorCode::create, "Create error", fresh.string(), ec.value());
  for (const auto& e : stdfs::directory_iterator(staging)) {
    const std::string name = e.path().filename().string();
    if (!is_fokpp_file(name)) move_file(e.path(), fresh / name);
  }
  // A re-index asked for the old books is owed to the restored ones too.
  if (const auto marker = rt::core::fs::find_existing(folder / "indexel")) {
    rt::dbf::before_file_operation("copy indexel");
    stdfs::copy_file(*marker, fresh / "indexel", ec);
  }
  const stdfs::path old = sibling(folder, ".regi");
  if (stdfs::exists(folder)) rename_folder(folder, old);
  rename_folder(fresh, folder);
}

//! The permission bits of a file or folder (set-id and sticky bits with them); none when it
//! cannot be read.
std::optional<mode_t> mode_of(const stdfs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mode & 07777;
}

//! Gives the files of the new books and their folder the rights of the books they replace
//! (rule 6). Nothing to follow without an old folder: the umask gave the rights.
void keep_rights(const stdfs::path& folder, const stdfs::path& old) {
  const std::optional<mode_t> old_folder = mode_of(old);
  if (!old_folder) return;
  std::map<std::string, mode_t> by_name;  // upper-case name -> mode
  std::map<mode_t, int> counts;
  for (const auto& e : stdfs::directory_iterator(old)) {
    if (!e.is_regular_file()) continue;
    if (const auto m = mode_of(e.path())) {
      by_name[upper(e.path().filename().string())] = *m;
      ++counts[*m];
    }
  }
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  rt::dbf::before_file_operation("chmod " + folder.filename().string());
  ::chmod(folder.c_str(), *old_folder);
  for (const auto& e : stdfs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    const auto same = by_name.find(upper(e.path().filename().string()));
    if (same != by_name.end())
      ::chmod(e.path().c_str(), same->second);
    else if (most != counts.end())
      ::chmod(e.path().c_str(), most->first);
  }
}

}  // namespace

// ---- The hold of an open company ------------------------------------------------------------

std::uint32_t company_use_key(std::string_view code) {
  // FNV-1a: the key only has to differ between the few codes of one register.
  std::uint32_t hash = 2166136261u;
  for (char c : upper(alltrim(code))) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

CompanyInUse::CompanyInUse(const stdfs::path& program_folder, std::string_view code)
    : register_file_(rt::core::fs::resolve(program_folder / "partner.dbf")),
      code_(upper(alltrim(code))),
      outer_(g_current_use) {
  take();
  g_current_use = this;
}

CompanyInUse::~CompanyInUse() {
  release();
  g_current_use = outer_;
}

CompanyInUse* CompanyInUse::current() { return g_current_use; }

void CompanyInUse::take() {
  if (fd_ >= 0) return;
  fd_ = ::open(register_file_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;  // no register, no other workstation to tell
  // A restore holds the byte only for its own run: the opening waits it out.
  framework::wait_for_lock("CEG_HASZNAL", "A program file nyitásra várakozik."_852,
                           [&] { return rt::dbf::locks::try_lock(fd_, use_byte(code_), 1, false); });
}

void CompanyInUse::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // lets go of the lock of this open
  fd_ = -1;
}

CompanyReplaceLock::CompanyReplaceLock(const stdfs::path& program_folder, std::string_view code) {
  const std::string wanted = upper(alltrim(code));
  for (CompanyInUse* use = CompanyInUse::current(); use != nullptr; use = use->outer_)
    if (use->code() == wanted && use->fd_ >= 0) {
      own_ = use;
      own_->release();
      break;
    }
  fd_ = open_register(program_folder, O_RDWR);
  if (fd_ < 0) return;
  if (!rt::dbf::locks::try_lock(fd_, use_byte(wanted), 1, true)) {
    ::close(fd_);
    fd_ = -1;
  }
}

CompanyReplaceLock::~CompanyReplaceLock() {
  if (fd_ >= 0) ::close(fd_);
  if (own_ != nullptr) own_->take();
}

// ---- The swap of a company folder -----------------------------------------------------------

void finish_restore_swap(const stdfs::path& company) {
  const stdfs::path folder = rt::core::fs::resolve(company);
  const stdfs::path old = sibling(folder, ".regi");
  const stdfs::path fresh = sibling(folder, ".uj");
  const stdfs::path passed = sibling(folder, ".kesz");
  std::error_code ec;
  if (stdfs::exists(old, ec)) {
    // With the marker the new books were in place and passed, only the old ones were still
    // to go. Without it the old books come back: the swap stopped between its renames, or
    // the new books never passed their check and index, and go first.
    if (stdfs::exists(passed, ec)) {
      remove_folder(old);
    } else {
      if (stdfs::exists(folder, ec)) remove_folder(folder);
      rename_folder(old, folder);
    }
  }
  if (stdfs::exists(fresh, ec)) remove_folder(fresh);
  if (stdfs::exists(passed, ec)) remove_marker(passed);
}

namespace restore {

std::string no_room_message() {
  return "Nincs elég szabad hely a lemezen a mentés visszatöltéséhez!"_852;
}

std::string in_use_message() {
  return "A cég adatait egy másik munkaállomás használja, a visszatöltés most nem indítható."_852;
}

bool plain_entry_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool code_names_folder(std::string_view code) {
  const std::string trimmed = alltrim(code);
  return !trimmed.empty() && trimmed.size() <= 8 && masterdata::PKOD_HIBAK(trimmed).empty();
}

stdfs::path make_staging(const stdfs::path& parent) {
  std::error_code ec;
  stdfs::create_directories(parent, ec);
  // A staging folder of a restore that was killed is nobody's any more: one restore runs at
  // a time ("blokkol").
  for (const rt::core::fs::DirEntry& e : rt::core::fs::list(parent, std::string(kStagingPrefix) + "*"))
    if (e.is_dir) remove_folder(parent / e.name);
  std::string pattern = (parent / (std::string(kStagingPrefix) + "XXXXXX")).string();
  rt::dbf::before_file_operation("mkdir staging");
  if (::mkdtemp(pattern.data()) == nullptr)
    rt::dbf::fail(rt::core::ErrorCode::create, "Create error", pattern, errno);
  return pattern;
}

Staged extract_verified(const stdfs::path& archive_file, const stdfs::path& staging, std::string* why) {
  std::string ignored;
  std::string& reason = why != nullptr ? *why : ignored;
  const docout::ZipLibrary& z = docout::libzip();
  if (!z) {
    reason = "archive: " + z.failure;
    return Staged::failed;
  }
  int error = 0;
  Archive archive{z, z.open(archive_file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error)};
  if (archive.handle == nullptr) {
    zip_error_t e;
    z.error_init_with_code(&e, error);
    reason = std::string("archive: ") + z.error_strerror(&e);
    z.error_fini(&e);
    return Staged::failed;
  }
  const zip_int64_t count = z.get_num_entries(archive.handle, 0);
  // Every name is judged before anything is written (rule 1).
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    // The stored bytes are judged as well as the name read from them: a name without the UTF-8
    // flag is read as code page 437, which shows control bytes as symbols.
    const char* raw = z.get_name(archive.handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    const char* read = z.get_name(archive.handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    const std::string name = read != nullptr ? read : "";
    if (raw == nullptr || !plain_entry_name(raw) || !plain_entry_name(name)) {
      reason = "entry name not plain: " + name;
      return Staged::failed;
    }
    if (link_or_folder(archive, static_cast<zip_uint64_t>(i))) {
      reason = "entry is a link or a folder: " + name;
      return Staged::failed;
    }
    if (!seen.insert(upper(name)).second) {
      reason = "two entries differ only in case: " + name;
      return Staged::failed;
    }
    names.push_back(name);
  }
  // Only the books come back, and only when what they declare fits on the disk (rule 1).
  std::vector<std::size_t> taken;
  std::vector<std::string> taken_names;
  std::uint64_t declared = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!restored_entry(names[i])) continue;
    zip_uint64_t size = 0;
    if (!declared_size(archive, i, size)) {
      reason = names[i] + ": " + z.strerror(archive.handle);
      return Staged::failed;
    }
    declared = size > UINT64_MAX - declared ? UINT64_MAX : declared + size;
    taken.push_back(i);
    taken_names.push_back(names[i]);
  }
  if (const auto room = free_space(staging); room && declared > *room) {
    reason = "the entries declare " + std::to_string(declared) + " bytes, the disk has " + std::to_string(*room) + " free";
    return Staged::no_room;
  }
  const int folder_fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder_fd < 0) {
    reason = "staging folder: " + std::error_code(errno, std::generic_category()).message();
    return Staged::failed;
  }
  bool ok = true;
  for (std::size_t k = 0; k < taken.size() && ok; ++k)
    ok = write_entry(archive, taken[k], folder_fd, taken_names[k], &reason);
  ::close(folder_fd);
  if (!ok) return Staged::failed;
  return check_tables(staging, taken_names, &reason);
}

BackedUp backed_up(const stdfs::path& staging) {
  auto& ws = rt::dbf::workspace();
  const int previous = ws.current_number();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(rt::core::fs::resolve(staging / "fokpp.dbf"), "FOKPPKOD",
                                    rt::dbf::OpenOptions{rt::dbf::OpenMode::shared, true}, rt::dbf::IndexOptions{false, false});
  BackedUp b;
  std::uint32_t live = 0;
  for (std::uint32_t recno = 1; recno <= area.table().record_count(); ++recno) {
    area.go_to(recno);
    if (area.deleted()) continue;
    ++live;
    b = {alltrim(area.get("KOD").as_text()), alltrim(area.get("NEV").as_text())};
  }
  ws.close(ws.current_number());
  ws.select(previous);
  return live == 1 ? b : BackedUp{};
}

std::uint32_t register_row(std::string_view code) {
  rt::dbf::WorkArea& partner = register_area();
  const std::string wanted = upper(alltrim(code));
  const std::uint32_t at = partner.eof() ? 0 : partner.recno();
  std::uint32_t found = 0;
  const std::uint32_t count = partner.table().refresh_count();
  for (std::uint32_t recno = 1; recno <= count && found == 0; ++recno) {
    partner.go_to(recno);
    if (!partner.deleted() && upper(alltrim(partner.get("KOD").as_text())) == wanted) found = recno;
  }
  if (at != 0) partner.go_to(at);
  return found;
}

std::string free_query_code() {
  for (int n = 1; n <= 99; ++n) {
    const std::string code = "LEKERD" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    if (register_row(code) == 0) return code;
  }
  return {};
}

void finish_restore_swaps(const stdfs::path& program_folder) {
  std::vector<stdfs::path> companies;
  std::error_code ec;
  for (const auto& e : stdfs::directory_iterator(program_folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < 2 || name[0] != '.') continue;
    // The folders of a swap, and the marker file of books that passed.
    for (const char* suffix : {".uj", ".regi", ".kesz"})
      if (name.ends_with(suffix) && name.size() > std::char_traits<char>::length(suffix) + 1)
        companies.push_back(program_folder / name.substr(1, name.size() - 1 - std::char_traits<char>::length(suffix)));
  }
  for (const stdfs::path& company : companies) finish_restore_swap(company);
}

bool install(const stdfs::path& staging, Into into, const std::string& code, const std::string& name,
             const std::function<void(std::string_view)>& mark) {
  const auto stage = [&mark](std::string_view done) {
    if (mark) mark(done);
  };
  framework::TraceFrame frame("VTOLT");
  const stdfs::path program = framework::program_folder();
  const stdfs::path folder = rt::core::fs::resolve(company_folder(code));
  CompanyReplaceLock lock(program, code);
  if (!lock.held()) {
    framework::W_UZENET(in_use_message());
    return false;
  }
  // The register may have changed since the choice: the company replaced must still be there,
  // a new one must still be free.
  if ((register_row(code) != 0) != (into == Into::same)) {
    framework::W_UZENET(into == Into::same ? "Nem található a fogadó cég a cégek állományában."_852
                                           : "Létező partner kód, kérem adjon meg újat."_852);
    return false;
  }
  swap_in(staging, folder);
  stage("swapped");
  if (into != Into::same) {
    const stdfs::path rtf = masterdata::company_rtf_folder(code);
    if (!rt::core::fs::dir_exists(rtf)) rt::core::fs::make_dir(rt::core::fs::resolve(rtf));
  }

  // The register row, once the folder is whole (rule 4).
  rt::dbf::WorkArea& partner = register_area();
  if (into == Into::same) {
    partner.go_to(register_row(code));
  } else {
    framework::ADD_REC();
  }
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  ws.open(rt::core::fs::resolve(staging / "fokpp.dbf"), "FOKPP", rt::dbf::OpenOptions{rt::dbf::OpenMode::shared, true},
          rt::dbf::IndexOptions{false, false});
  rt::dbf::WorkArea& fokpp = framework::current_area();
  for (fokpp.go_to(1); !fokpp.eof() && fokpp.deleted(); fokpp.skip()) {
  }
  const int fokpp_area = ws.current_number();
  ws.select("PARTNER");
  framework::REKORDMASOL("FOKPP", "PARTNER", into == Into::query ? "KOD" : "KOD,NEV");
  ws.close(fokpp_area);
  ws.select("PARTNER");
  framework::REC_LOCK();
  partner.put("KOD", rt::core::Value(code));
  if (into != Into::query) partner.put("NEV", rt::core::Value(name));
  if (into == Into::query) partner.put("FOKONYV", rt::core::Value(rt::core::dtos(rt::core::today())));
  partner.commit();
  partner.unlock();

  // The books in place: brought up to this version and indexed as the catalogue says.
  auto& data = framework::data_state();
  data.PATH1 = folder;
  data.search_path = folder;
  company_check(false);
  stage("checked");
  ws.select("PARTNER");
  INDEXEK();
  stage("indexed");
  // The new books passed: from the marker on, the old ones may go (rule 3).
  const stdfs::path old = sibling(folder, ".regi");
  std::error_code ec;
  if (stdfs::exists(old, ec)) {
    keep_rights(folder, old);
    const stdfs::path passed = sibling(folder, ".kesz");
    rt::dbf::before_file_operation("create " + passed.filename().string());
    if (!rt::core::fs::create_new(passed) && !stdfs::exists(passed, ec))
      rt::dbf::fail(rt::core::ErrorCode::create, "Create error", passed.string(), errno);
    remove_folder(old);
    remove_marker(passed);
  }
  ws.select("PARTNER");
  stage("done");
  return true;
}

}  // namespace restore

// ---- The screens ----------------------------------------------------------------------------

namespace {

//! The window of a code and name for a new company when the backed-up code cannot be used:
//! false on Esc.
bool ask_new_code(std::string& code, std::string& name) {
  framework::W_UZENET("Létező partner kód, kérem adjon meg újat."_852);
  auto& s = rt::term::screen();
  framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 20, .height = 10, .width = 50});
  s.say(2, 2, "Partner kódja:"_852);
  s.say(4, 2, "Partner nev:"_852);
  rt::core::Value kod(std::string(8, ' '));
  rt::core::Value nev(std::string(50, ' '));
  framework::Form form;
  form.field(2, 17, "", kod).picture("@!").valid(
      [](rt::widgets::Get& g) { return masterdata::PKODELL(g.buffer_value().as_text()); });
  form.field(4, 17, "", nev).valid([](rt::widgets::Get& g) { return !alltrim(g.buffer_value().as_text()).empty(); });
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == rt::term::K_ESC) return false;
  code = upper(alltrim(kod.as_text()));
  name = alltrim(nev.as_text());
  return !code.empty() && !name.empty();
}

//! The choice of the receiving company: what the user chose, none on Esc.
struct Receiver {
  restore::Into into = restore::Into::same;
  std::string code;
  std::string name;
};

std::optional<Receiver> choose_receiver(const restore::BackedUp& b) {
  const bool usable = restore::code_names_folder(b.code);
  for (;;) {
    masterdata::PickerSpec setup = company_choice::picker();
    setup.owner = kVtoltOwner;
    auto& place = std::get<masterdata::PickerWindow>(setup.place);
    place.top = 7;
    place.height = 35;
    place.rows_below = 3;  // the search row, then the bar rows of Enter and Ins
    setup.preset = usable ? b.code : std::string();
    setup.choose_text = "[Kiválasztja a fogadó céget(Enter)]"_852;
    setup.choose_level = -2;
    bool insert = false;
    setup.actions = {{.text = "[Új cégként vesz fel(Ins)]"_852,
                      .key = rt::term::K_INS,
                      .level = -1,
                      .run = [&insert](masterdata::MasterScreen&) {
                        insert = true;
                        return framework::KeyOutcome::close;
                      }},
                     {.text = "[Visszatöltés megszakítása(Esc)]"_852, .key = rt::term::K_ESC, .level = 0}};
    setup.nothing_to_pick.clear();
    const framework::PickedCode picked = masterdata::run_picker(setup);
    if (insert) {
      Receiver r{restore::Into::fresh, b.code, b.name};
      if (usable && restore::register_row(b.code) == 0) return r;
      if (!ask_new_code(r.code, r.name)) return std::nullopt;
      return r;
    }
    if (!picked || picked->empty()) return std::nullopt;
    if (usable && upper(alltrim(*picked)) == upper(b.code)) return Receiver{restore::Into::same, b.code, b.name};
    framework::W_UZENET(
        "Eltérő kód a visszatöltésre kerülő cég és a fogadó cég között!;vagy válasszon azonos kódú céget vagy vegye fel új cégként."_852);
  }
}

bool has_fokpp(const stdfs::path& staging) {
  if (rt::core::fs::file_exists(staging / "fokpp.dbf")) return true;
  framework::W_UZENET("Nem ehhez a rendszerhez tartozó adatbázis!"_852);
  return false;
}

//! Runs `body` with the register's state kept, then stands on the row `body` left current.
template <class F>
bool keeping_register(F&& body) {
  register_area();
  framework::DBTAROL(kVtoltOwner, "partner");
  bool done = false;
  std::uint32_t row = 0;
  try {
    done = body();
    if (done) row = framework::current_area().recno();
  } catch (...) {
    framework::DBVISSZA(kVtoltOwner, "partner");
    throw;
  }
  framework::DBVISSZA(kVtoltOwner, "partner");
  if (done) register_area().go_to(row);
  return done;
}

}  // namespace

bool VTOLT(const stdfs::path& staging) {
  framework::TraceFrame frame("VTOLT");
  if (!has_fokpp(staging)) return false;
  const restore::BackedUp b = restore::backed_up(staging);
  framework::KeepSelection selection;
  return keeping_register([&] {
    framework::WindowSpec whole;
    whole.title = "Adatállomány visszatöltése mentésből"_852;
    framework::ScopedWindow window(whole);
    framework::MEMOABLAK("Visszatöltendő cég:\n"_852 + b.code + "\n" + b.name, {.top = 1, .left = 5});
    const std::optional<Receiver> r = choose_receiver(b);
    if (!r) return false;
    if (!restore::install(staging, r->into, r->code, r->name)) return false;
    register_area();
    return true;
  });
}

bool VTOLT_LEKERD(const stdfs::path& staging) {
  framework::TraceFrame frame("VTOLT_LEKERD");
  if (!has_fokpp(staging)) return false;
  framework::KeepSelection selection;
  const bool done = keeping_register([&] {
    const std::string code = restore::free_query_code();
    if (code.empty()) {
      framework::W_UZENET("Nincs szabad lekérdezési cégkód (LEKERD01 - LEKERD99)."_852);
      return false;
    }
    if (!restore::install(staging, restore::Into::query, code, {})) return false;
    register_area();
    return true;
  });
  if (done) services::ARCHIVLEKERD(true);
  return done;
}

bool zip_restore(MentState& state) {
  framework::TraceFrame frame("ZIP_KEZELES");
  const bool query = state.operation == "lekerd";
  const std::string prefix = query ? "FOKARCH" : "FOKMENT";
  const stdfs::path backups = rt::os::drive_root(state.drive) / state.folder;
  std::vector<std::string> names;
  for (const rt::core::fs::DirEntry& e : rt::core::fs::list(backups, prefix + "*.zip"))
    if (!e.is_dir) names.push_back(e.name);
  if (names.empty()) {
    framework::W_UZENET("A mentés helyének megadott útvonal "_852 + rt::core::utf8_to_cp852(backups.string()) +
                        " mappa nem tartalmaz;" + prefix + " rodaroű "_852 + ".zip" + " kiterjesztésű file-t."_852);
    return false;
  }
  framework::Menu bar{{.text = query ? "[Kérem válassza ki a lekérdezendő cég állományát(Enter)]"_852
                                     : "[Kérem válassza ki a visszatöltendő cég állományát(Enter)]"_852,
                       .key = rt::term::K_ENTER,
                       .level = -1},
                      {.text = "[Kilépés(Esc)]"_852, .key = rt::term::K_ESC}};
  std::vector<std::string> rows;
  for (const std::string& n : names) rows.push_back(rt::core::utf8_to_cp852(n));
  const int chosen = framework::TBRTOMB(rows, bar, {.title = "Kérem válasszon!"_852});
  if (chosen <= 0) return false;

  const stdfs::path program = framework::program_folder();
  const stdfs::path marker = program / "blokkol";
  rt::dbf::before_file_operation("create blokkol");
  if (!rt::core::fs::create_new(marker)) {
    framework::W_UZENET("Másik gépről mentés/visszatöltés történik, kicsit várni kell."_852);
    return false;
  }
  restore::finish_restore_swaps(program);
  const stdfs::path temp = rt::core::fs::resolve(program / "TEMP");
  services::TEMPTOR(backups / "temp");
  services::TEMPTOR(temp);
  rt::core::fs::make_dir(backups / "temp");
  const stdfs::path staging = restore::make_staging(temp);
  struct Cleanup {
    stdfs::path staging;
    ~Cleanup() {
      std::error_code ec;
      stdfs::remove_all(staging, ec);
    }
  } cleanup{staging};

  std::string why;
  bool done = false;
  switch (restore::extract_verified(backups / names[static_cast<std::size_t>(chosen - 1)], staging, &why)) {
    case restore::Staged::failed:
      framework::W_UZENET("Az adatbázis visszatöltése sikertelen volt - ismételni kell!"_852);
      break;
    case restore::Staged::not_ours:
      framework::W_UZENET("Nem ehhez a rendszerhez tartozó adatbázis!"_852);
      break;
    case restore::Staged::no_room:
      framework::W_UZENET(restore::no_room_message());
      break;
    case restore::Staged::ok:
      done = query ? VTOLT_LEKERD(staging) : VTOLT(staging);
      break;
  }
  services::TEMPTOR(backups / "temp");
  services::TEMPTOR(temp);
  rt::dbf::before_file_operation("remove blokkol");
  rt::core::fs::remove_file(marker);
  return done;
}

}  // namespace shell
