// The restore of a backup archive: into the same company, as a new one and as a query company,
// through posttool (a real process, so a kill can stop it anywhere) and on the headless screen;
// hostile and damaged archives change nothing; a killed restore leaves old books or new ones.
#include "shell/mentolt_vissza.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "docout/tzip.h"
#include "docout/zip_library.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/os/folders.h"
#include "shell/mentolt.h"
#include "shell_fixture.h"
#include "../support/kill_sweep.h"

namespace shell::testing {
namespace {

namespace fs = std::filesystem;

//! Every record of every table of a folder as python3-dbfread reads it, deleted ones included
//! (marked "*"), one line each, tables by name. With "--each" first, every further argument is
//! a folder, each dump written to a file of that name with ".dump" added: one python run for the
//! folders of a whole sweep (support::testing::keep_tables).
const char* const kDump = R"(import dbfread, os, sys
def dump(folder):
    out = []
    for name in sorted(n for n in os.listdir(folder) if n.lower().endswith('.dbf')):
        if name.lower() == 'fokpp.dbf':
            continue
        table = dbfread.DBF(os.path.join(folder, name), encoding='cp852', char_decode_errors='strict')
        for mark, records in ((' ', table.records), ('*', table.deleted)):
            for r in records:
                out.append(name.lower() + mark + repr(list(r.values())))
    return ('\n'.join(out) + '\n').encode('utf-8')
if sys.argv[1] == '--each':
    for folder in sys.argv[2:]:
        with open(folder + '.dump', 'wb') as f:
            f.write(dump(folder))
else:
    sys.stdout.buffer.write(dump(sys.argv[1]))
)";

//! Rewrites a zip: argv 1 in, 2 out, 3 the change, 4 its argument.
const char* const kHostile = R"(import sys, zipfile, struct, zlib
src, dst, change, arg = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
data = open(src, 'rb').read()
if change == 'bomb':
    # Entry NAME of REAL zero bytes that declares DECLARED (local header and directory alike,
    # in zip64 fields past 4 GB): built by hand, as no zip library writes a size that lies.
    name, real, declared = arg.split(':')
    real, declared = int(real), int(declared)
    with zipfile.ZipFile(src) as z:
        entries = [(i.filename, z.read(i.filename), None) for i in z.infolist() if i.filename.lower() != name]
    entries.append((name, real, declared))
    out, central = bytearray(), bytearray()
    for fname, body, claimed in entries:
        packer, crc, packed = zlib.compressobj(9, zlib.DEFLATED, -15), 0, bytearray()
        chunks = [body] if isinstance(body, bytes) else [bytes(min(1 << 20, body - at)) for at in range(0, body, 1 << 20)]
        for chunk in chunks:
            crc = zlib.crc32(chunk, crc)
            packed += packer.compress(chunk)
        packed += packer.flush()
        size = len(body) if isinstance(body, bytes) else body
        size = size if claimed is None else claimed
        wide = size >= 0xFFFFFFFF
        raw = fname.encode()
        local_extra = struct.pack('<HHQQ', 1, 16, size, len(packed)) if wide else b''
        small = (0xFFFFFFFF, 0xFFFFFFFF) if wide else (len(packed), size)
        offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 45, 0x800, 8, 0, 0x21, crc, small[0], small[1], len(raw), len(local_extra))
        out += raw + local_extra + packed
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 45, 45, 0x800, 8, 0, 0x21, crc, small[0], small[1],
                               len(raw), len(local_extra), 0, 0, 0, 0, offset)
        central += raw + local_extra
    out += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(out), 0)
    open(dst, 'wb').write(bytes(out))
    sys.exit(0)
if change in ('flip-data', 'flip-directory'):
    with zipfile.ZipFile(src) as z:
        info = z.getinfo(arg)
        if change == 'flip-data':
            head = info.header_offset
            name_len, extra_len = struct.unpack('<HH', data[head + 26:head + 30])
            at = head + 30 + name_len + extra_len + info.compress_size // 2
        else:
            end = data.rfind(b'PK\x05\x06')
            at = struct.unpack('<I', data[end + 16:end + 20])[0] + 16
    data = bytearray(data)
    data[at] ^= 0x55
    open(dst, 'wb').write(bytes(data))
    sys.exit(0)
with zipfile.ZipFile(src) as z, zipfile.ZipFile(dst, 'w', zipfile.ZIP_DEFLATED) as out:
    twin = z.read(arg) if change == 'twin' else b''
    layout, place = arg.split(':') if change == 'as' else ('', '')
    for info in z.infolist():
        body = z.read(info.filename)
        info = zipfile.ZipInfo(info.filename, info.date_time)
        if change == 'drop' and info.filename.lower() == arg:
            continue
        if change == 'only' and not info.filename.lower().startswith(arg):
            continue
        if change == 'as' and info.filename.lower() == place:
            body = z.read(layout)
        if change == 'overcount' and info.filename.lower() == arg:
            count = struct.unpack('<I', body[4:8])[0]
            body = body[:4] + struct.pack('<I', count + 5) + body[8:]
        out.writestr(info, body)
    if change == 'name':
        out.writestr(zipfile.ZipInfo(arg), b'x')
    elif change == 'twin':
        out.writestr(zipfile.ZipInfo(arg.upper()), twin)
    elif change == 'symlink':
        link = zipfile.ZipInfo(arg)
        link.create_system = 3
        link.external_attr = (0o120777 << 16)
        out.writestr(link, b'/etc/passwd')
    elif change == 'folder':
        out.writestr(zipfile.ZipInfo(arg + '/'), b'')
    elif change == 'extra':
        out.writestr(zipfile.ZipInfo(arg), b'#!/bin/sh\necho planted\n')
)";

//! What a process did.
struct Outcome {
  int code = -1;
  bool killed = false;
  std::string out, err;
};

//! Every file under a folder and its bytes.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    files[rel] = e.is_directory() ? std::string("<dir>") : whole_file(e.path());
  }
  return files;
}

std::string first_difference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (const auto& [name, bytes] : a) {
    const auto it = b.find(name);
    if (it == b.end()) return name + " is gone";
    if (it->second != bytes) return name + " changed";
  }
  for (const auto& [name, bytes] : b)
    if (!a.count(name)) return name + " is new";
  return {};
}

class RestoreTest : public ShellTest {
 protected:
  RestoreTest() {
    scratch_ = dir().parent_path() / (dir().filename().string() + "-scratch");
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
    std::ofstream(scratch_ / "dump.py") << kDump;
    std::ofstream(scratch_ / "hostile.py") << kHostile;
    fs::create_directories(dir() / "TEMP");  // as the program's start makes it
    add_company("ALFA", "Alfa Kft.");
    add_company_rows("ALFA", "szamla", {{{"KOD", "161"}, {"NEV", "Beruházások"}}, {{"KOD", "3811"}, {"NEV", "Pénztár"}}});
    set_register_field("ALFA", "VAROS", "Győr");
    set_register_field("ALFA", "ADOIG", "12345678-2-08");
  }
  ~RestoreTest() override { fs::remove_all(scratch_); }

  const fs::path& scratch() const { return scratch_; }

  //! The scratch folder moves too, beside the copy of the program folder.
  void move_to_copy(const fs::path& folder) override {
    ShellTest::move_to_copy(folder);
    const fs::path scratch = folder.string() + "-scratch";
    fs::remove_all(scratch);
    fs::copy(scratch_, scratch, fs::copy_options::recursive);
    scratch_ = scratch;
  }

  void set_register_field(const std::string& code, const std::string& field, const std::string& utf8) const {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "SETROW", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    for (area.go_top(); !area.eof(); area.skip())
      if (rt::core::alltrim(area.get("KOD").as_text()) == code) {
        area.lock_record();
        area.put(field, rt::core::Value(rt::core::utf8_to_cp852(utf8)));
        area.commit();
        area.unlock();
      }
    ws.close(ws.current_number());
    fs::remove(dir() / "partner.cdx");
  }

  //! The register row of `code` as field name to text; empty when there is none.
  std::map<std::string, std::string> register_row(const std::string& code) const {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "READROW", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::map<std::string, std::string> row;
    for (area.go_top(); !area.eof(); area.skip()) {
      if (area.deleted() || rt::core::alltrim(area.get("KOD").as_text()) != code) continue;
      for (std::size_t i = 0; i < area.structure().size(); ++i) {
        const std::string name = area.structure().field(i).name;
        const rt::core::Value v = area.get(name);
        row[name] = v.is_text() ? rt::core::alltrim(v.as_text()) : rt::core::alltrim(v.to_display());
      }
    }
    ws.close(ws.current_number());
    return row;
  }

  //! The company's files and its register row as "fokpp" (the row alone), zipped by TZIP as
  //! the backup makes them; `fokpp_code` overrides the backed-up code.
  fs::path backup(const std::string& code, const std::string& name, std::string fokpp_code = {}) const {
    const fs::path pack = scratch_ / ("pack-" + name);
    fs::create_directories(pack);
    fs::copy_file(dir() / "partner.dbf", pack / "fokpp.dbf", fs::copy_options::overwrite_existing);
    fs::copy_file(dir() / "partner.fpt", pack / "fokpp.fpt", fs::copy_options::overwrite_existing);
    {
      auto& ws = rt::dbf::workspace();
      ws.select(0);
      rt::dbf::WorkArea& area = ws.open(pack / "fokpp.dbf", "FOKPPMAKE", rt::dbf::OpenOptions{rt::dbf::OpenMode::exclusive},
                                        rt::dbf::IndexOptions{false});
      for (std::uint32_t r = 1; r <= area.table().record_count(); ++r) {
        area.go_to(r);
        if (rt::core::alltrim(area.get("KOD").as_text()) != code) area.delete_record();
        else if (!fokpp_code.empty()) area.put("KOD", rt::core::Value(fokpp_code));
      }
      area.commit();
      area.table().pack();
      ws.close(ws.current_number());
    }
    const fs::path zip = scratch_ / (name + ".zip");
    docout::TZIP z;
    EXPECT_TRUE(z.create(zip.string()));
    for (const auto& e : fs::directory_iterator(dir() / code)) EXPECT_GE(z.add_file(e.path().string()), 0);
    for (const char* f : {"fokpp.dbf", "fokpp.fpt"}) EXPECT_GE(z.add_file((pack / f).string()), 0);
    EXPECT_EQ(z.close(), 0);
    return zip;
  }

  fs::path hostile(const fs::path& zip, const std::string& change, const std::string& arg) const {
    const fs::path out = scratch_ / (change + "-" + std::to_string(++variants_) + ".zip");
    std::string ignored;
    EXPECT_TRUE(shell_output("/usr/bin/python3 " + quoted((scratch_ / "hostile.py").string()) + " " + quoted(zip.string()) +
                             " " + quoted(out.string()) + " " + quoted(change) + " " + quoted(arg), &ignored))
        << change;
    return out;
  }

  //! The tables of a folder as dbfread reads them.
  std::string dump(const fs::path& folder) const {
    std::string out;
    EXPECT_TRUE(shell_output("/usr/bin/python3 " + quoted((scratch_ / "dump.py").string()) + " " + quoted(folder.string()), &out));
    return out;
  }

  //! posttool with the arguments (UTF-8), `kill_at` > 0 ending it before that file write.
  Outcome posttool(const std::vector<std::string>& args, int kill_at = 0, const std::string& env = {}) const {
    std::string command = env + (kill_at > 0 ? " VORN_KILL_BEFORE_WRITE=" + std::to_string(kill_at) + " " : " ");
    command += "exec " + quoted(std::string(VORN_BUILD_DIR) + "/bin/posttool");
    for (const std::string& a : args) command += " " + quoted(a);
    command += " 2>" + quoted((scratch_ / "err").string());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir());
    std::FILE* p = ::popen(command.c_str(), "r");
    Outcome o;
    char buf[4096];
    for (std::size_t n; p != nullptr && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) o.out.append(buf, n);
    const int status = p != nullptr ? ::pclose(p) : -1;
    fs::current_path(cwd);
    o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // The shell reports a child killed by a signal as 128 + the signal.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) o.killed = true;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.err = whole_file(scratch_ / "err");
    return o;
  }

  std::string company(const std::string& code) const { return (dir() / code).string(); }

  //! Nothing left of a restore's staging anywhere in the program folder.
  void expect_no_staging() const {
    for (const auto& e : fs::recursive_directory_iterator(dir())) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name.starts_with("vissza-") || name.ends_with(".uj") || name.ends_with(".regi") ||
                   name.ends_with(".kesz"))
          << e.path();
    }
    EXPECT_FALSE(fs::exists(dir() / "blokkol"));
  }

 private:
  fs::path scratch_;
  mutable int variants_ = 0;
};

// ---- posttool restore ---------------------------------------------------------------------------

TEST_F(RestoreTest, SameCompanyGetsBackEveryRecordOfTheBackupAndTheRowsFieldsButCodeAndName) {
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  // Later work: a new account, a deleted one, a table that the backup does not hold.
  add_company_rows("ALFA", "szamla", {{{"KOD", "999"}, {"NEV", "Később"}}});
  std::ofstream(dir() / "ALFA" / "later.dbf") << "not a table";
  set_register_field("ALFA", "VAROS", "Pécs");

  const Outcome o = posttool({"restore", company("ALFA"), zip.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(dump(dir() / "ALFA"), at_backup);
  EXPECT_FALSE(fs::exists(dir() / "ALFA" / "later.dbf"));
  EXPECT_FALSE(fs::exists(dir() / "ALFA" / "fokpp.dbf"));
  EXPECT_EQ(register_row("ALFA")["VAROS"], rt::core::utf8_to_cp852("Győr"));
  expect_no_staging();
}

TEST_F(RestoreTest, TheProgramsOwnBackupComesBackRecordByRecord) {
  fs::create_directories(scratch() / "home");
  const Outcome made = posttool({"backup", company("ALFA")}, 0, "HOME=" + quoted((scratch() / "home").string()));
  ASSERT_EQ(made.code, 0) << made.err;
  const fs::path zip = rt::core::alltrim(made.out.substr(0, made.out.find('\n')));
  const std::string at_backup = dump(dir() / "ALFA");
  add_company_rows("ALFA", "szamla", {{{"KOD", "999"}, {"NEV", "Később"}}});
  const Outcome o = posttool({"restore", company("ALFA"), zip.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(dump(dir() / "ALFA"), at_backup);
  expect_no_staging();
}

TEST_F(RestoreTest, AsNewCompanyCopiesTheTablesAndEveryFieldOfTheRowButCodeAndName) {
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  const Outcome o = posttool({"restore", company("ALFA"), zip.string(), "--as", "BETA", "Béta Zrt."});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(dump(dir() / "BETA"), at_backup);
  EXPECT_EQ(dump(dir() / "ALFA"), at_backup);
  std::map<std::string, std::string> source = register_row("ALFA"), restored = register_row("BETA");
  EXPECT_EQ(restored["NEV"], rt::core::utf8_to_cp852("Béta Zrt."));
  for (const char* f : {"KOD", "NEV"}) source.erase(f), restored.erase(f);
  EXPECT_EQ(restored, source);
  EXPECT_TRUE(fs::is_directory(dir() / "RTF" / "BETA") || fs::is_directory(dir() / "rtf" / "BETA"));
  expect_no_staging();
}

TEST_F(RestoreTest, RefusesAnotherCodeAnExistingNewCodeAndAFullSetOfQueryCodes) {
  add_company("GAMMA", "Gamma Bt.");
  const fs::path zip = backup("ALFA", "alfa");
  const auto before = snapshot(dir());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"restore", company("GAMMA"), zip.string()}, "Eltérő kód a visszatöltésre kerülő cég és a fogadó cég között!"},
      {{"restore", company("ALFA"), zip.string(), "--as", "GAMMA", "Új"}, "Létező partner kód, kérem adjon meg újat."},
      {{"restore", company("ALFA"), zip.string(), "--as", "LEKERD05", "Új"}, "Nem választható technikai okok"},
  };
  for (const Case& c : cases) {
    const Outcome o = posttool(c.args);
    EXPECT_EQ(o.code, 1) << c.args[1];
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(first_difference(before, snapshot(dir())), "");
}

TEST_F(RestoreTest, TwoQueryRestoresTakeTheFirstFreeCodesAndAFullSetIsRefused) {
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  for (const char* code : {"LEKERD01", "LEKERD02"}) {
    const Outcome o = posttool({"restore", company("ALFA"), zip.string(), "--query"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, (dir() / code).string() + "\n");
    EXPECT_EQ(dump(dir() / code), at_backup);
    EXPECT_EQ(register_row(code)["FOKONYV"], rt::core::dtos(rt::core::today()));
    EXPECT_EQ(register_row(code)["NEV"], rt::core::utf8_to_cp852("Alfa Kft."));
  }
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(dir() / "partner.dbf", "FILL", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (int n = 3; n <= 99; ++n) {
    area.append_blank();
    area.put("KOD", rt::core::Value("LEKERD" + std::string(n < 10 ? "0" : "") + std::to_string(n)));
    area.unlock();
  }
  ws.close(ws.current_number());
  fs::remove(dir() / "partner.cdx");
  const Outcome full = posttool({"restore", company("ALFA"), zip.string(), "--query"});
  EXPECT_EQ(full.code, 1);
  EXPECT_NE(full.err.find("Nincs szabad lekérdezési cégkód (LEKERD01 - LEKERD99)."), std::string::npos) << full.err;
}

TEST_F(RestoreTest, DamagedAndHostileArchivesChangeNoFileAndLeaveNoStaging) {
  const fs::path zip = backup("ALFA", "alfa");
  // The first refused restore settles what any run of the tool does (the register's index).
  posttool({"restore", company("ALFA"), hostile(zip, "drop", "fokpp.dbf").string()});
  const auto before = snapshot(dir());
  const fs::path truncated = scratch() / "truncated.zip";
  {
    const std::string bytes = whole_file(zip);
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  struct Case {
    fs::path archive;
    std::vector<std::string> mode;  // after CO and ZIP
    std::string message;
    std::string shell = {};  // a shell command before the tool's start
  };
  const std::string failed = "Az adatbázis visszatöltése sikertelen volt - ismételni kell!";
  const std::string no_room = "Nincs elég szabad hely a lemezen a mentés visszatöltéséhez!";
  const std::string not_ours = "Nem ehhez a rendszerhez tartozó adatbázis!";
  const std::string other_code = "Eltérő kód a visszatöltésre kerülő cég és a fogadó cég között!";
  const std::vector<Case> cases = {
      {truncated, {}, failed},
      {hostile(zip, "flip-data", "szamla.dbf"), {}, failed},
      {hostile(zip, "flip-directory", "szamla.dbf"), {}, failed},
      {hostile(zip, "drop", "fokpp.dbf"), {}, not_ours},
      {hostile(zip, "drop", "fokpp.dbf"), {"--query"}, not_ours},
      {hostile(zip, "name", "../x.dbf"), {}, failed},
      {hostile(zip, "name", "/tmp/x.dbf"), {}, failed},
      {hostile(zip, "name", "a/../../x.dbf"), {}, failed},
      {hostile(zip, "name", "C:\\x.dbf"), {}, failed},
      {hostile(zip, "name", "sub/tetel.dbf"), {}, failed},
      {hostile(zip, "name", ".."), {}, failed},
      {hostile(zip, "name", "bad\x01name.dbf"), {}, failed},
      {hostile(zip, "folder", "sub"), {}, failed},
      {hostile(zip, "symlink", "notes.txt"), {}, failed},
      {hostile(zip, "twin", "tetel.dbf"), {}, failed},
      {hostile(zip, "overcount", "tetel.dbf"), {}, failed},
      {hostile(zip, "overcount", "fokpp.dbf"), {}, failed},
      // Books that are not whole: a table missing, only the register row, a table of another
      // layout under the name of one the books need.
      {hostile(zip, "drop", "tetel.dbf"), {}, failed},
      {hostile(zip, "only", "fokpp."), {}, failed},
      {hostile(zip, "as", "naplo.dbf:tetel.dbf"), {}, failed},
      {hostile(zip, "as", "naplo.dbf:tetel.dbf"), {"--query"}, failed},
      // Size bombs: an entry that declares a petabyte is refused before anything is written;
      // one that declares 100000 bytes and inflates to 200 MB is stopped where it outgrows its
      // size, long before the file-size limit of the run (tens of MB) would end the tool.
      {hostile(zip, "bomb", "tetel.fpt:1:1125899906842624"), {}, no_room},
      {hostile(zip, "bomb", "tetel.dbf:209715200:100000"), {}, failed, "ulimit -f 40000;"},
      {backup("ALFA", "slipcode", "../../x"), {}, other_code},
      {backup("ALFA", "slipcode2", "../../x"), {"--query"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"restore", company("ALFA"), c.archive.string()};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    const Outcome o = posttool(args, 0, c.shell);
    if (c.message.empty()) {
      // A query restore does not use the backed-up code: the books come in under LEKERD01.
      EXPECT_EQ(o.code, 0) << o.err;
      EXPECT_TRUE(fs::is_directory(dir() / "LEKERD01"));
      EXPECT_EQ(register_row("LEKERD01")["NEV"], rt::core::utf8_to_cp852("Alfa Kft."));
      continue;
    }
    EXPECT_EQ(o.code, 1) << c.archive.filename();
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.archive.filename() << ": " << o.err;
    EXPECT_EQ(first_difference(before, snapshot(dir())), "") << c.archive.filename();
    expect_no_staging();
  }
}

// libzip comes at the first archive (docout/zip_library.h): without it the archive is refused
// with the loader's words before anything is staged, and read once the library is back.
TEST_F(RestoreTest, WithoutTheZipLibraryTheArchiveIsRefusedWithTheReasonAndNothingIsStaged) {
  const fs::path zip = backup("ALFA", "alfa");
  const fs::path staging = restore::make_staging(dir() / "TEMP");
  docout::detail::use_zip_library({"libvorn-no-such-zip.so.4"});
  std::string why;
  const restore::Staged staged = restore::extract_verified(zip, staging, &why);
  docout::detail::use_zip_library({"libzip.so.4"});
  EXPECT_EQ(staged, restore::Staged::failed);
  EXPECT_NE(why.find("libvorn-no-such-zip.so.4"), std::string::npos) << why;
  EXPECT_NE(why.find("nem tölthető be"), std::string::npos) << why;
  EXPECT_TRUE(fs::is_empty(staging));
  // With the library back the entries are read and staged; this company's books outside the
  // program lack tables, which is the judgement of a later step.
  why.clear();
  restore::extract_verified(zip, staging, &why);
  EXPECT_EQ(why.find("nem tölthető be"), std::string::npos) << why;
  EXPECT_TRUE(fs::exists(staging / "fokpp.dbf")) << why;
  fs::remove_all(staging);
}

// The restored books stay open to the other workstations' accounts: each file takes the rights
// its old file had (the rebuilt indexes too), a file new to the folder those of the others,
// the folder its old rights; a query company, with no old folder, what the umask gives. Only
// the books come back: a key file or a script in the archive is not written anywhere.
TEST_F(RestoreTest, RestoredBooksKeepTheRightsOfTheOldOnesAndLeaveOtherEntriesOut) {
  const fs::path plain = backup("ALFA", "alfa");
  const fs::path zip = hostile(hostile(plain, "extra", "rodaro.key"), "extra", "indit.sh");
  const fs::path books = dir() / "ALFA";
  for (const auto& e : fs::directory_iterator(books)) fs::permissions(e.path(), fs::perms(0664));
  fs::permissions(books / "szamla.dbf", fs::perms(0666));
  fs::permissions(books, fs::perms(0775));
  fs::remove(books / "v_kul.dbf");  // a table the restore brings that the folder lacks
  struct Case {
    std::vector<std::string> mode;
    const char* umask;
    std::string folder;
    fs::perms files, szamla, folder_rights;
  };
  for (const Case& c : {Case{{}, "077", "ALFA", fs::perms(0664), fs::perms(0666), fs::perms(0775)},
                        Case{{"--query"}, "022", "LEKERD01", fs::perms(0644), fs::perms(0644), fs::perms(0755)}}) {
    SCOPED_TRACE(c.folder);
    std::vector<std::string> args = {"restore", company("ALFA"), zip.string()};
    args.insert(args.end(), c.mode.begin(), c.mode.end());
    const Outcome o = posttool(args, 0, std::string("umask ") + c.umask + ";");
    ASSERT_EQ(o.code, 0) << o.err;
    const fs::path restored = dir() / c.folder;
    EXPECT_EQ(fs::status(restored).permissions() & fs::perms::all, c.folder_rights);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(restored)) {
      const std::string name = rt::core::lower(e.path().filename().string());
      if (name == "indexel") continue;
      ++files;
      EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all, name == "szamla.dbf" ? c.szamla : c.files) << name;
    }
    EXPECT_GT(files, 30u);
    EXPECT_TRUE(fs::exists(restored / "v_kul.dbf"));
    EXPECT_TRUE(fs::exists(restored / "tetel.cdx"));
    for (const auto& e : fs::recursive_directory_iterator(dir()))
      for (const char* planted : {"rodaro.key", "indit.sh"})
        EXPECT_FALSE(e.path().filename() == planted && e.path().parent_path() != dir()) << e.path();
  }
}

// A backup of an older version lacks the tables the company check adds to such books: it is
// restored, and the check adds them.
TEST_F(RestoreTest, ABackupWithoutTheTablesAnOlderVersionLackedIsRestoredAndCompleted) {
  const fs::path zip = hostile(hostile(backup("ALFA", "alfa"), "drop", "v_kul.dbf"), "drop", "ceginfo.dbf");
  const Outcome o = posttool({"restore", company("ALFA"), zip.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  for (const char* table : {"v_kul.dbf", "ceginfo.dbf"}) EXPECT_TRUE(fs::exists(dir() / "ALFA" / table)) << table;
  expect_no_staging();
}

TEST_F(RestoreTest, ACompanyThatAnotherWorkstationHasOpenIsNotReplaced) {
  const fs::path zip = backup("ALFA", "alfa");
  posttool({"restore", company("ALFA"), hostile(zip, "drop", "fokpp.dbf").string()});
  const auto before = snapshot(dir());
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The other workstation: in the company until told to leave.
    CompanyInUse in_use(dir(), "ALFA");
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const Outcome refused = posttool({"restore", company("ALFA"), zip.string()});
  (void)!::write(done[1], &c, 1);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("A cég adatait egy másik munkaállomás használja, a visszatöltés most nem indítható."),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(first_difference(before, snapshot(dir())), "");
  expect_no_staging();
  // Once it has left, the restore goes through.
  EXPECT_EQ(posttool({"restore", company("ALFA"), zip.string()}).code, 0);
}

// What the opening of a company does with a swap cut short: the old books go only when the
// new ones passed (the marker); otherwise the old books come back, the new ones go.
TEST_F(RestoreTest, TheRepairOfACutShortSwapKeepsTheOldBooksUnlessTheNewOnesPassed) {
  struct Case {
    const char* name;
    bool fresh_in_place;  // the new books took the company's name
    bool passed;          // the marker of books that passed is there
    const char* kept;     // whose books the company holds afterwards
  };
  for (const Case& c : {Case{"between the renames", false, false, "old"}, Case{"before the check", true, false, "old"},
                        Case{"after the check", true, true, "new"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir() / ".ALFA.regi");
    fs::create_directories(dir() / "ALFA");
    std::ofstream(dir() / "ALFA" / "whose") << "old";
    fs::rename(dir() / "ALFA", dir() / ".ALFA.regi");
    if (c.fresh_in_place) {
      fs::create_directories(dir() / "ALFA");
      std::ofstream(dir() / "ALFA" / "whose") << "new";
    }
    if (c.passed) std::ofstream(dir() / ".ALFA.kesz");
    finish_restore_swap(dir() / "ALFA");
    EXPECT_EQ(whole_file(dir() / "ALFA" / "whose"), c.kept);
    expect_no_staging();
  }
}

TEST(RestoreNames, OnlyPlainFileNamesAndFileSafeCodesPass) {
  for (const char* name : {"tetel.dbf", "TETEL.CDX", "a b.txt", "árfolyam.dbf"})
    EXPECT_TRUE(restore::plain_entry_name(name)) << name;
  for (const char* name : {"", ".", "..", "../x.dbf", "/tmp/x", "a\\b", "C:x.dbf", "sub/", "a\tb", "a\x7f"})
    EXPECT_FALSE(restore::plain_entry_name(name)) << name;
  for (const char* code : {"ALFA", "CEG_1", "ABCDEFGH"}) EXPECT_TRUE(restore::code_names_folder(code)) << code;
  for (const char* code : {"", "../../x", "A B", "TEMP", "LEKERD01", "ABCDEFGHI", "A/B"})
    EXPECT_FALSE(restore::code_names_folder(code)) << code;
}

}  // namespace
}  // namespace shell::testing

namespace shell::testing {
namespace {

TEST_F(RestoreTest, AKilledRestoreLeavesTheOldBooksOrTheBackupNeverAMix) {
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  add_company_rows("ALFA", "szamla", {{{"KOD", "999"}, {"NEV", "Később"}}});
  posttool({"restore", company("ALFA"), hostile(zip, "drop", "fokpp.dbf").string()});
  const std::string old_books = dump(dir() / "ALFA");
  ASSERT_NE(old_books, at_backup);
  rt::dbf::workspace().close_all();

  // Each kill is followed by what the users do next: "blokkol" deleted as its message asks, and
  // the company opened; its books are then the old ones or the backup's, never a mix. What the
  // run stopped before, nothing when it completed. The kill points of the sweep leave the
  // company's tables in `kept`, named by the books they must hold, for one python run at the end.
  const fs::path kept = dir().string() + "-kept";
  fs::remove_all(kept);
  const auto books_are = [&](int kill_at, const std::string& whose, const std::string& err, bool in_sweep) {
    if (!in_sweep) {
      EXPECT_EQ(dump(dir() / "ALFA"), whose == "backup" ? at_backup : old_books)
          << "killed before write " << kill_at << ": " << err;
      return;
    }
    const fs::path to = kept / (std::to_string(kill_at) + "-" + whose);
    support::testing::keep_tables(dir() / "ALFA", to);
    std::ofstream(to.string() + ".err", std::ios::binary) << err;
  };
  const auto killed_at = [&](int kill_at, bool in_sweep = false) -> std::optional<std::string> {
    // With --times the tool names each stage of the restore as it ends, "done" the last.
    const Outcome o = posttool({"restore", company("ALFA"), zip.string(), "--times"}, kill_at);
    if (!o.killed) {
      EXPECT_EQ(o.code, 0) << o.err;
      books_are(kill_at, "backup", "(not killed) " + o.err, in_sweep);
      return std::nullopt;
    }
    const std::size_t to = o.err.find(" to ");
    const std::string op = to == std::string::npos ? std::string() : o.err.substr(to + 4, o.err.find('\n', to) - to - 4);
    // Until the new books have passed their check and index, the old ones are the books.
    const bool passed = fs::exists(dir() / ".ALFA.kesz") || o.err.starts_with("done ") ||
                        o.err.find("\ndone ") != std::string::npos;
    fs::remove(dir() / "blokkol");
    finish_restore_swap(dir() / "ALFA");
    books_are(kill_at, passed ? "backup" : "old", o.err, in_sweep);
    return op;
  };
  const support::testing::SweepBody on_a_copy = [&](support::testing::KillRun& kill) {
    move_to_copy(kill.folder() / "program");
    const std::optional<std::string> op = killed_at(kill.n(), true);
    kill.ended(op.has_value());
    if (op) kill.report(*op);
  };
  std::map<int, std::optional<std::string>> stopped_before;  // kill point -> what its run stopped before
  const auto learn = [&](const std::map<int, support::testing::KillPoint>& points) {
    for (const auto& [n, point] : points)
      stopped_before[n] = point.killed() && !point.lines.empty() ? std::optional(point.lines[0]) : std::nullopt;
  };
  // The company check's and the re-index's table writes in a sample, every 61st write, and the
  // last writes one by one, so the removal of the old folder is hit too; then every third write
  // of a stretch that starts or ends at a step of the restore's own or a staged entry (all
  // alike); then every write of a stretch that starts or ends at a step of its own.
  const fs::path runs = dir().string() + "-sweep";
  const support::testing::SweepResult sweep = support::testing::sweep_kill_points(runs, 50000, on_a_copy, 61);
  ASSERT_NE(sweep.completed_at, 0) << "the restore never ends";
  learn(sweep.points);
  const auto staged_entry = [](const std::string& op) { return op.starts_with("write "); };
  const auto own_step = [](const std::string& op) {
    return op.starts_with("move ") || op.starts_with("mkdir ") || op.starts_with("rename ") || op.starts_with("remove ") ||
           op.starts_with("create ") || op.starts_with("chmod ");
  };
  const auto finer = [&](int every, const std::function<bool(const std::string&)>& near) {
    const auto at = [&](const std::optional<std::string>& op) { return op && near(*op); };
    std::vector<int> more;
    for (auto a = stopped_before.begin(), b = std::next(a); b != stopped_before.end(); ++a, ++b)
      if (at(a->second) || at(b->second))
        for (int n = a->first + every; n < b->first; n += every) more.push_back(n);
    learn(support::testing::run_kill_points(runs, more, on_a_copy));
  };
  finer(3, [&](const std::string& op) { return staged_entry(op) || own_step(op); });
  finer(1, own_step);
  {
    // The tables every kill point kept, each read as the books it must hold.
    std::vector<fs::path> folders;
    std::set<int> kept_by;
    std::string command = "/usr/bin/python3 " + quoted((scratch() / "dump.py").string()) + " --each";
    for (const auto& e : fs::directory_iterator(kept))
      if (e.is_directory()) command += " " + quoted(folders.emplace_back(e.path()).string());
    EXPECT_TRUE(shell_output(command));
    for (const fs::path& f : folders) {
      const std::string name = f.filename().string();
      kept_by.insert(std::stoi(name));
      EXPECT_EQ(whole_file(f.string() + ".dump"), name.ends_with("-backup") ? at_backup : old_books)
          << "killed before write " << name.substr(0, name.find('-')) << ": " << whole_file(f.string() + ".err");
    }
    for (const auto& [n, op] : stopped_before) EXPECT_TRUE(kept_by.count(n)) << "kill point " << n << " kept no tables";
    fs::remove_all(kept);
  }
  for (const char* step : {"rename ALFA", "rename .ALFA.uj", "remove .ALFA.regi", "mkdir .ALFA.uj", "move tetel.dbf",
                           "create .ALFA.kesz", "remove .ALFA.kesz"})
    EXPECT_TRUE(std::any_of(stopped_before.begin(), stopped_before.end(), [&](const auto& s) { return s.second == step; }))
        << step;
  // A kill right after the swap, the new books in place but not yet checked: the old books
  // come back whole at the next open.
  const auto swap = std::find_if(stopped_before.begin(), stopped_before.end(),
                                 [](const auto& s) { return s.second == "rename .ALFA.uj"; });
  ASSERT_NE(swap, stopped_before.end());
  ASSERT_TRUE(killed_at(swap->first + 1));
  EXPECT_EQ(dump(dir() / "ALFA"), old_books);
  EXPECT_FALSE(fs::exists(dir() / ".ALFA.regi"));
  // After a kill (one among the last writes) the next restore starts afresh.
  ASSERT_TRUE(killed_at(sweep.writes() - 11));
  fs::remove(dir() / "blokkol");
  EXPECT_EQ(posttool({"restore", company("ALFA"), zip.string()}).code, 0);
  expect_no_staging();
}

}  // namespace
}  // namespace shell::testing

// ---- The screens --------------------------------------------------------------------------------

namespace shell::testing {
namespace {

using namespace rt::term;

//! The restore screens run inside the program: the company menu of ALFA stands in for the
//! backup dialog and hands a staged archive to the screen under test.
class RestoreScreenTest : public RestoreTest {
 protected:
  RestoreScreenTest() { log_in_without_window(); }
  ~RestoreScreenTest() override { CEGMENU.uninstall(); }

  //! In the company menu: stages `zip` and runs `screen` on it; its answer goes to `result`.
  void on_menu(const fs::path& zip, bool (*screen)(const fs::path&)) {
    CEGMENU.install([this, zip, screen] {
      const fs::path staging = restore::make_staging(dir() / "TEMP");
      EXPECT_EQ(restore::extract_verified(zip, staging), restore::Staged::ok);
      result = screen(staging);
      fs::remove_all(staging);
      query_code = services::login_state().ARCHIV_LEKERD;
    });
  }

  std::optional<bool> result;
  std::string query_code;
};

TEST_F(RestoreScreenTest, EnterOnAnotherCodeIsRefusedAndInsWithAnExistingCodeAsksForANewOne) {
  add_company("GAMMA", "Gamma Bt.");
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  on_menu(zip, &VTOLT);
  open_company("ALFA");
  type("GAMMA");
  keys({K_ENTER, K_ENTER, K_INS, K_ENTER});
  type("DELTA");
  keys({K_ENTER});
  type("Delta Kft.");
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);

  ASSERT_EQ(result, true);
  const std::size_t chooser = first_wait_showing("Visszatöltendő cég:");
  ASSERT_LT(chooser, wait_count());
  EXPECT_TRUE(shows(chooser, "Adatállomány visszatöltése mentésből"));
  EXPECT_TRUE(shows(chooser, "Cégválasztás"));
  for (const char* item : {"[Kiválasztja a fogadó céget(Enter)]", "[Új cégként vesz fel(Ins)]", "[Visszatöltés megszakítása(Esc)]"})
    EXPECT_TRUE(shows(chooser, item)) << item;
  EXPECT_TRUE(shows(chooser, "Kód")) << "the chooser's columns";
  const std::size_t refused = first_wait_showing("Eltérő kód a visszatöltésre kerülő cég és a fogadó cég között!");
  ASSERT_LT(refused, wait_count());
  EXPECT_TRUE(shows(refused, "vagy válasszon azonos kódú céget vagy vegye fel új cégként."));
  const std::size_t asked = first_wait_showing("Létező partner kód, kérem adjon meg újat.");
  ASSERT_LT(asked, wait_count());
  EXPECT_GT(asked, refused);
  const std::size_t form = first_wait_showing("Partner kódja:");
  ASSERT_LT(form, wait_count());
  EXPECT_TRUE(shows(form, "Partner nev:"));

  EXPECT_EQ(dump(dir() / "DELTA"), at_backup);
  EXPECT_EQ(dump(dir() / "GAMMA").find("161"), std::string::npos) << "the refused company stays as it was";
  EXPECT_EQ(register_row("DELTA")["NEV"], "Delta Kft.");
  EXPECT_EQ(register_row("DELTA")["VAROS"], rt::core::utf8_to_cp852("Győr"));
}

TEST_F(RestoreScreenTest, EscAbandonsTheRestoreAndChangesNothing) {
  const fs::path zip = backup("ALFA", "alfa");
  add_company_rows("ALFA", "szamla", {{{"KOD", "999"}, {"NEV", "Később"}}});
  on_menu(zip, &VTOLT);
  open_company("ALFA");
  keys({K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(result, false);
  EXPECT_NE(dump(dir() / "ALFA").find("999"), std::string::npos);
}

TEST_F(RestoreScreenTest, AQueryCompanyIsTheFirstFreeCodeAndGoesWhenTheProgramEnds) {
  const fs::path zip = backup("ALFA", "alfa");
  on_menu(zip, &VTOLT_LEKERD);
  open_company("ALFA");
  leave();
  keys({K_ENTER});  // the note that the query company goes
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(result, true);
  EXPECT_EQ(rt::core::alltrim(query_code), "LEKERD01");
  EXPECT_TRUE(ever_showed("Kilép a programból, a lekérdezésre visszatöltött állományt törlésre kerül a rendszerből."));
  EXPECT_TRUE(register_row("LEKERD01").empty());
  EXPECT_FALSE(fs::exists(dir() / "LEKERD01" / "tetel.dbf"));
}

//! The zip step of a restore from the backup folder of drive C (the user's home here).
class ZipRestoreTest : public RestoreScreenTest {
 protected:
  ZipRestoreTest() {
    const char* home = std::getenv("HOME");
    old_home_ = home != nullptr ? home : "";
    ::setenv("HOME", (scratch() / "home").c_str(), 1);
    fs::create_directories(backups());
  }
  ~ZipRestoreTest() override { ::setenv("HOME", old_home_.c_str(), 1); }

  fs::path backups() const { return rt::os::drive_root('C') / "konyvel_mentes"; }

  void on_menu_zip(const std::string& operation) {
    CEGMENU.install([this, operation] {
      MentState state{.operation = operation};
      result = zip_restore(state);
      query_code = services::login_state().ARCHIV_LEKERD;
    });
  }

 private:
  std::string old_home_;
};

TEST_F(ZipRestoreTest, AnEmptyBackupFolderAndAnArchiveOfAnotherSystemChangeNothing) {
  const fs::path zip = backup("ALFA", "alfa");
  on_menu_zip("lekerd");
  open_company("ALFA");
  keys({K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(result, false);
  // The folder's name is as long as the test's temporary folder makes it: the line may run off.
  EXPECT_TRUE(ever_showed("A mentés helyének megadott útvonal " + backups().string()));
  EXPECT_TRUE(ever_showed("FOKARCH rodaroű .zip kiterjesztésű file-t."));

  // Two archives, so the list is offered; the first is no backup of this system.
  fs::copy_file(hostile(zip, "drop", "fokpp.dbf"), backups() / "FOKARCH_ALFA_2022.zip");
  fs::copy_file(zip, backups() / "FOKARCH_ALFA_2023.zip");
  const auto before = snapshot(dir() / "ALFA");
  result.reset();
  on_menu_zip("lekerd");
  open_company("ALFA");
  keys({K_ENTER, K_ENTER});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(result, false);
  EXPECT_TRUE(ever_showed("Nem ehhez a rendszerhez tartozó adatbázis!"));
  EXPECT_TRUE(ever_showed("[Kérem válassza ki a lekérdezendő cég állományát(Enter)]"));
  EXPECT_EQ(query_code, "") << "the open company does not become a query company";
  EXPECT_TRUE(register_row("LEKERD01").empty());
  EXPECT_EQ(first_difference(before, snapshot(dir() / "ALFA")), "");
  EXPECT_FALSE(fs::exists(dir() / "blokkol"));
}

TEST_F(ZipRestoreTest, ABackupChosenFromTheListIsRestoredIntoItsCompany) {
  const fs::path zip = backup("ALFA", "alfa");
  const std::string at_backup = dump(dir() / "ALFA");
  fs::copy_file(zip, backups() / "FOKMENT_ALFA_20240105.zip");
  add_company_rows("ALFA", "szamla", {{{"KOD", "999"}, {"NEV", "Később"}}});
  on_menu_zip("vissza");
  open_company("ALFA");
  keys({K_ENTER});  // the one archive is taken without a list; Enter on ALFA in the chooser
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(result, true);
  EXPECT_EQ(dump(dir() / "ALFA"), at_backup);
  expect_no_staging();
}

}  // namespace
}  // namespace shell::testing
