// Interoperation with independent DBF readers: Debian's python3-dbfread and python3-dbf read
// the tables we write with the same values (Hungarian text included), and we read theirs.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/dbf/index_area.h"
#include "temp_dir.h"

namespace rt::dbf {
namespace {

using rt::core::Value;
using namespace rt::core::literals;
using testing::TempDir;

// Runs /usr/bin/python3 on a script; returns what it printed (UTF-8), failing the test on an error.
std::string python(const TempDir& dir, const std::string& script) {
  testing::spit(dir / "script.py", script);
  const std::string command = "/usr/bin/python3 " + (dir / "script.py").string() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  return out;
}

// Both readers print each record as NEV|OSSZEG|ARANY|FIX|DATUM|NOTESZ in one normal form.
const char* kReaders = R"(
import sys, datetime, decimal
def norm(v):
    if v is None: return ''
    if isinstance(v, bool): return 'T' if v else 'F'
    if isinstance(v, (datetime.date,)): return v.strftime('%Y%m%d')
    if isinstance(v, (int, float, decimal.Decimal)): return '%.4f' % v
    return str(v).rstrip()
def show(name, rows):
    print('--' + name)
    for r in rows: print('|'.join(norm(v) for v in r))
import dbfread, dbf
path = sys.argv[1] if len(sys.argv) > 1 else 't.dbf'
show('dbfread', [list(r.values()) for r in dbfread.DBF(path)])
t = dbf.Table(path)
t.open(dbf.READ_ONLY)
show('dbf', [list(r) for r in t if not dbf.is_deleted(r)])
t.close()
)";

struct Row {
  std::string nev;  // 852
  double osszeg, arany;
  bool fix;
  int y, m, d;
  std::string notesz;  // 852
};

std::string expected_line(const Row& r) {
  char num[64];
  std::string line = rt::core::cp852_to_utf8(r.nev) + "|";
  std::snprintf(num, sizeof num, "%.4f|%.4f|", r.osszeg, r.arany);
  line += num;
  line += r.fix ? "T|" : "F|";
  line += r.y ? rt::core::dtos(rt::core::date_from_ymd(r.y, r.m, r.d)) : "";
  return line + "|" + rt::core::cp852_to_utf8(r.notesz);
}

TEST(Interop, IndependentReadersSeeOurValues) {
  TempDir dir;
  const Row rows[] = {
      {"Árvíztűrő tükörfúrógép"_852, 1234.56, 0.2700, true, 2024, 2, 29, "Őszi jegyzet, több sorban\r\nmásodik sor"_852},
      {"ŐRÜLT ÍRÓ ÜTŐ ÚR"_852, -0.05, 1.0001, false, 1999, 12, 31, ""},
      {"", 0, 0, false, 0, 0, 0, std::string(3000, 'x')},
  };
  Table::create(dir / "t.dbf", Structure({{"NEV", 'C', 30}, {"OSSZEG", 'N', 12, 2}, {"ARANY", 'N', 8, 4},
                                          {"FIX", 'L', 1}, {"DATUM", 'D', 8}, {"NOTESZ", 'M', 10}}));
  {
    // With a production index, so the header carries the structural-index flag as well as
    // the memo flag, which both readers must accept.
    Workspace ws;
    WorkArea& a = ws.open(dir / "t.dbf");
    a.index()->index().create_tag("NEV", "NEV");
    for (const Row& r : rows) {
      a.append_blank();
      a.put("NEV", Value(r.nev));
      a.put("OSSZEG", Value::number(r.osszeg, 2));
      a.put("ARANY", Value::number(r.arany, 4));
      a.put("FIX", Value(r.fix));
      a.put("DATUM", Value::date(r.y ? rt::core::date_from_ymd(r.y, r.m, r.d) : 0));
      a.put("NOTESZ", Value(r.notesz));
      a.unlock();
    }
    a.append_blank();  // a deleted record neither reader may show
    a.put("NEV", Value("törölt"_852));
    a.delete_record();
    a.unlock();
  }
  std::string want;
  for (const Row& r : rows) want += expected_line(r) + "\n";
  const std::string out = python(dir, std::string("import os; os.chdir('") + dir.path().string() + "')\n" + kReaders);
  EXPECT_EQ(out, "--dbfread\n" + want + "--dbf\n" + want);
}

TEST(Interop, WeReadWhatPythonDbfWrites) {
  TempDir dir;
  python(dir, std::string("import os; os.chdir('") + dir.path().string() + "')\n" + R"(
import dbf, datetime
t = dbf.Table('p.dbf', 'nev C(25); osszeg N(12,2); fix L; datum D; notesz M', codepage='cp852', dbf_type='fp')
t.open(dbf.READ_WRITE)
t.append(('Kovács Ödön', 1500.25, True, datetime.date(2023, 5, 6), 'hosszú memó ő ű'))
t.append(('törlendő', 1, False, None, ''))
t.append(('Zsűri', -3.1, False, None, ''))
dbf.delete(t[1])
t.close()
)");
  WorkArea a(1, "P", Table::open(dir / "p.dbf", {OpenMode::shared, true}));
  EXPECT_EQ(a.table().header().memo, MemoKind::fpt);
  a.go_top();
  EXPECT_EQ(a.get("NEV").as_text(), rt::core::utf8_to_cp852("Kovács Ödön") + std::string(14, ' '));
  EXPECT_DOUBLE_EQ(a.get("OSSZEG").as_number(), 1500.25);
  EXPECT_TRUE(a.get("FIX").as_bool());
  EXPECT_EQ(a.get("DATUM").as_date(), rt::core::date_from_ymd(2023, 5, 6));
  EXPECT_EQ(a.get("NOTESZ").as_text(), "hosszú memó ő ű"_852);
  a.skip();  // the deleted record is passed over
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(rt::core::cp852_to_utf8(a.get("NEV").as_text()).substr(0, 6), "Zsűri");
  EXPECT_DOUBLE_EQ(a.get("OSSZEG").as_number(), -3.1);
  EXPECT_EQ(a.get("DATUM").as_date(), 0);
  EXPECT_EQ(a.get("NOTESZ").as_text(), "");
}

TEST(Interop, WeReadDbtMemosPythonDbfWrites) {
  TempDir dir;
  python(dir, std::string("import os; os.chdir('") + dir.path().string() + "')\n" + R"(
import dbf
t = dbf.Table('regi.dbf', 'nev C(10); megj M', dbf_type='db3', codepage='cp852')
t.open(dbf.READ_WRITE)
t.append(('első', 'régi memó ő\r\nkét sor'))
t.append(('második', ''))
t.close()
)");
  WorkArea a(1, "REGI", Table::open(dir / "regi.dbf", {OpenMode::shared, true}));
  EXPECT_EQ(a.table().header().memo, MemoKind::dbt3);
  a.go_top();
  EXPECT_EQ(a.get("MEGJ").as_text(), "régi memó ő\r\nkét sor"_852);
  a.skip();
  EXPECT_EQ(a.get("NEV").as_text(), "második   "_852);
  EXPECT_EQ(a.get("MEGJ").as_text(), "");
}

// Shared appends leave spare slots behind the records (table.h rule 9): to dbfread, which
// goes by the end marker, and to dbf, which goes by the count, the table holds its records
// and nothing more, and dbf appends after them.
TEST(Interop, SpareSlotsBehindTheRecordsAreNoRecordsToOtherReaders) {
  TempDir dir;
  Table::create(dir / "t.dbf", Structure({{"NEV", 'C', 6}, {"N", 'N', 3}}));
  {
    WorkArea a(1, "T", Table::open(dir / "t.dbf"));
    for (int i = 1; i <= 30; ++i) {
      a.append_blank();
      a.put("N", Value::number(i));
      a.unlock();
    }
    ASSERT_GT(std::filesystem::file_size(dir / "t.dbf"), a.table().header().header_length + 30u * 10 + 1);
  }
  const std::string t = (dir / "t.dbf").string();
  EXPECT_EQ(python(dir, "import dbfread\nprint([r['N'] for r in dbfread.DBF('" + t + "')][-2:])\n"), "[29, 30]\n");
  EXPECT_EQ(python(dir, "import dbf\nt = dbf.Table('" + t + "')\nt.open(dbf.READ_WRITE)\nprint(len(t))\n"
                        "t.append(('dbf', 31))\nt.close()\n"),
            "30\n");
  WorkArea a(1, "T", Table::open(dir / "t.dbf"));
  EXPECT_EQ(a.record_count(), 31u);
  a.go_to(31);
  EXPECT_EQ(a.get("NEV").as_text(), "dbf   ");
  a.go_to(30);
  EXPECT_EQ(a.get("N").as_number(), 30);
}

// A process that died between an append's record and its count leaves a whole record behind
// the counted ones: we go by the count, dbfread by the end marker. A writable open ends the
// table at its count again, so both readers agree from then on; a read-only open, or one while
// another open holds a lock (it may be appending), leaves the file alone.
TEST(Interop, ARecordAppendedWithoutItsCountIsCutByTheNextWritableOpen) {
  struct Case {
    std::string name;
    bool read_only, other_holds_a_record;
    int dbfread_sees;
  };
  const std::vector<Case> cases = {
      {"writable open", false, false, 2},
      {"read-only open", true, false, 3},
      {"writable open while a record is locked", false, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Table::create(dir / "t.dbf", Structure({{"NEV", 'C', 6}}));
    {
      WorkArea a(1, "T", Table::open(dir / "t.dbf"));
      for (const char* nev : {"egy", "ketto", "harom"}) {
        a.append_blank();
        a.put("NEV", Value(std::string(nev)));
        a.unlock();
      }
    }
    std::optional<WorkArea> other;
    if (c.other_holds_a_record) {
      other.emplace(2, "O", Table::open(dir / "t.dbf"));
      other->go_to(1);
      ASSERT_TRUE(other->lock_record());
    }
    // The count goes back to 2: the third record is the dead process's append.
    std::string bytes = testing::slurp(dir / "t.dbf");
    bytes[4] = 2;
    testing::spit(dir / "t.dbf", bytes);
    {
      WorkArea a(1, "T", Table::open(dir / "t.dbf", {OpenMode::shared, c.read_only}));
      EXPECT_EQ(a.record_count(), 2u);
    }
    const std::string out = python(dir, "import dbfread\nprint(len(list(dbfread.DBF('" + (dir / "t.dbf").string() + "'))))\n");
    EXPECT_EQ(out, std::to_string(c.dbfread_sees) + "\n");
  }
}

}  // namespace
}  // namespace rt::dbf
