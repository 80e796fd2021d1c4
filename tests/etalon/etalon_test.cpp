// The shipped tables: every .tbl becomes a table with its structure, rows and catalogue tags,
// read back alike by our engine and by an independent reader (python3-dbfread), and a slip in a
// .tbl or the catalogue stops the build with its file and line.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "etalon.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "../runtime/dbf/temp_dir.h"

namespace etalon {
namespace {

namespace fs = std::filesystem;

using rt::dbf::testing::TempDir;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct Outcome {
  int status;
  std::string output;
};

Outcome run(const std::string& command) {
  Outcome r{0, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// ---- One text form of a table, made from the .tbl, from our engine and from dbfread ----------
// "field NAME T W D" per field, then per record the values in field order, tab-separated:
// text without trailing blanks (UTF-8), numbers with the field's decimals, T/F, "" for blank.

std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

std::string number_text(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

std::string field_lines(const std::vector<rt::dbf::Field>& fields) {
  std::string out;
  for (const auto& f : fields) out += fmt::format("field {} {} {} {}\n", f.name, f.type, f.width, int(f.decimals));
  return out;
}

// What the .tbl says, straight from its cells: nothing of the engine's conversions.
std::string expected_dump(const TableSource& t) {
  std::string out = field_lines(t.fields);
  for (const auto& row : t.rows) {
    std::vector<std::string> values(t.fields.size());
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const auto& f = t.fields[t.columns[c]];
      const std::string& cell = row.cells[c];
      std::string& v = values[t.columns[c]];
      if (cell.empty()) continue;
      if (f.type == 'N') v = number_text(std::stod(cell), f.decimals);
      else if (f.type == 'C') v = rt::core::rtrim(cell);
      else v = cell;
    }
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "\t" : "") + escape(values[i]);
    out += '\n';
  }
  return out;
}

std::string engine_dump(const fs::path& dbf) {
  rt::dbf::WorkArea area(1, "T", rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::shared, true}));
  const auto& s = area.structure();
  std::string out = field_lines(s.fields());
  for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
    area.go_to(r);
    if (area.deleted()) out += "(deleted) ";
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto& f = s.field(i);
      const int pos = static_cast<int>(i);
      std::string v;
      if (f.type == 'M') v = rt::core::cp852_to_utf8(area.get(pos).as_text());
      else if (f.type == 'C') v = rt::core::cp852_to_utf8(rt::core::rtrim(area.raw(pos)));
      else if (rt::core::alltrim(area.raw(pos)).empty()) v = "";
      else if (f.type == 'N') v = number_text(area.get(pos).as_number(), f.decimals);
      else v = area.get(pos).as_bool() ? "T" : "F";
      out += (i ? "\t" : "") + escape(v);
    }
    out += '\n';
  }
  return out;
}

// The same text form from dbfread, for every table in one run. Tables are separated by a
// "== name" line. The code page comes from the table's header, as any other reader would take it.
const char* const kDbfreadDump = R"PY(
import sys, dbfread
sys.stdout.reconfigure(encoding='utf-8')
def esc(s):
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')
def text(f, v):
    if v is None: return ''
    if f.type == 'N': return '%.*f' % (f.decimal_count, v)
    if f.type == 'L': return 'T' if v else 'F'
    return esc(v)
for name in sys.argv[2:]:
    t = dbfread.DBF(sys.argv[1] + '/' + name + '.dbf')
    print('== ' + name + ' ' + t.encoding)
    for f in t.fields:
        print('field %s %s %d %d' % (f.name, f.type, f.length, f.decimal_count))
    for rec in t:
        print('\t'.join(text(f, rec[f.name]) for f in t.fields))
)PY";

std::string table_key(const TableSource& t) { return folder_of(t) + "/" + t.name; }

class ShippedTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sources_ = new std::vector<TableSource>(read_sources(source_dir())); }
  static void TearDownTestSuite() {
    delete sources_;
    sources_ = nullptr;
  }
  static fs::path source_dir() { return fs::path(VORN_SOURCE_DIR) / "etalon"; }
  static fs::path out_dir() { return VORN_ETALON_OUT; }
  static std::vector<TableSource>* sources_;
};
std::vector<TableSource>* ShippedTables::sources_ = nullptr;

TEST_F(ShippedTables, EveryFolderAndTableIsThere) {
  std::map<std::string, int> per_folder;
  for (const auto& t : *sources_) ++per_folder[folder_of(t)];
  EXPECT_EQ(per_folder["program"], 5);
  EXPECT_EQ(per_folder["konyv"], 1);
  EXPECT_GT(per_folder["etalon"], 40);
  for (const auto& t : *sources_) {
    const fs::path dbf = output_path(t, out_dir());
    EXPECT_TRUE(fs::exists(dbf)) << dbf;
    const bool memo = std::any_of(t.fields.begin(), t.fields.end(), [](const auto& f) { return f.type == 'M'; });
    EXPECT_EQ(fs::exists(fs::path(dbf).replace_extension(".fpt")), memo) << dbf;
  }
}

TEST_F(ShippedTables, EngineReadsBackTheStructureAndRows) {
  for (const auto& t : *sources_) EXPECT_EQ(engine_dump(output_path(t, out_dir())), expected_dump(t)) << t.file;
}

TEST_F(ShippedTables, HungarianTextSurvivesTheCodePage) {
  // kodtabla carries accented names; check one by its bytes as well as through the dumps.
  const auto it = std::find_if(sources_->begin(), sources_->end(), [](const auto& t) { return t.name == "kodtabla"; });
  ASSERT_NE(it, sources_->end());
  rt::dbf::WorkArea area(1, "T", rt::dbf::Table::open(output_path(*it, out_dir()), {rt::dbf::OpenMode::shared, true}));
  bool found = false;
  for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
    area.go_to(r);
    if (rt::core::rtrim(area.raw(area.field_pos("OB"))) == "sz\xA0ll\xA1t\xA2") found = true;  // "szállító" in 852
  }
  EXPECT_TRUE(found);
}

TEST_F(ShippedTables, CatalogueTagsAreBuiltExceptForCompanyTemplates) {
  std::map<std::string, std::vector<CatalogueTag>> expected;  // by "folder/table"
  for (const auto& tag : read_catalogue(source_dir() / "catalogue.txt"))
    if (tag.folder != kCompanyFolder && tag.folder != kUncatalogued) expected[tag.folder + "/" + tag.table].push_back(tag);
  std::size_t indexed = 0;
  for (const auto& t : *sources_) {
    const fs::path dbf = output_path(t, out_dir());
    const auto it = expected.find(table_key(t));
    if (it == expected.end()) {
      EXPECT_FALSE(fs::exists(fs::path(dbf).replace_extension(".cdx"))) << dbf;
      continue;
    }
    ++indexed;
    auto table = rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::shared, true});
    rt::dbf::TableIndex index(*table);
    ASSERT_TRUE(index.opened()) << dbf;
    const auto tags = index.tags();
    ASSERT_EQ(tags.size(), it->second.size()) << dbf;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      EXPECT_EQ(tags[i].name, rt::core::upper(it->second[i].tag)) << dbf;
      EXPECT_EQ(tags[i].key_expr, it->second[i].key) << dbf;
      EXPECT_EQ(tags[i].for_expr, it->second[i].for_expr) << dbf;
    }
    EXPECT_NO_THROW(index.file().check()) << dbf;
    EXPECT_EQ(index.verify(), "") << dbf;
  }
  EXPECT_EQ(indexed, expected.size());
}

TEST_F(ShippedTables, AnIndexOrderWalksTheCodeTables) {
  rt::dbf::WorkArea area(1, "KODTABLA",
                         rt::dbf::Table::open(out_dir() / "etalon/kodtabla.dbf", {rt::dbf::OpenMode::shared, true}));
  rt::dbf::TableIndex index(area.table());
  area.set_order(index.order("kod"));
  area.go_top();
  EXPECT_EQ(rt::core::rtrim(area.raw(area.field_pos("TABLA"))), "AFAKAT");
  EXPECT_EQ(rt::core::rtrim(area.raw(area.field_pos("OA"))), "BB");
  area.go_bottom();
  EXPECT_EQ(rt::core::rtrim(area.raw(area.field_pos("TABLA"))), "TEMATIP");
}

// ---- The rows the program relies on ------------------------------------------------------

//! The shipped rows of a table as field name -> cell (UTF-8 as written; "" for a field the rows
//! do not give).
std::vector<std::map<std::string, std::string>> rows_of(const std::vector<TableSource>& sources, const std::string& name) {
  const auto it = std::find_if(sources.begin(), sources.end(), [&](const TableSource& t) { return t.name == name; });
  EXPECT_NE(it, sources.end()) << name;
  std::vector<std::map<std::string, std::string>> out;
  if (it == sources.end()) return out;
  for (const auto& row : it->rows) {
    auto& cells = out.emplace_back();
    for (std::size_t c = 0; c < row.cells.size(); ++c) cells[it->fields[it->columns[c]].name] = row.cells[c];
  }
  return out;
}

//! Characters of a UTF-8 text: what a code page 852 field holds of it.
std::size_t characters(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST_F(ShippedTables, EveryRightHasACaption) {
  // The rights editor writes one digit per row, and the special logins are 30 digits long.
  const auto jogok = rows_of(*sources_, "jogok");
  ASSERT_EQ(jogok.size(), 30u);
  for (std::size_t n = 0; n < jogok.size(); ++n) EXPECT_NE(jogok[n].at("NEV"), "") << "right " << n + 1;
  EXPECT_EQ(jogok[1].at("NEV"), "Felhasználók/jogosultságok");
}

TEST_F(ShippedTables, EveryCodeTableHasItsHeaderAndNamedCodes) {
  // Header by table: the widths its drop-down lists and pickers cut codes and names to.
  std::map<std::string, std::pair<std::size_t, std::size_t>> widths;
  for (const auto& head : rows_of(*sources_, "kodtfej")) {
    const std::string& table = head.at("TABLA");
    EXPECT_EQ(table, rt::core::upper(table)) << "headers are sought upper-cased";
    for (const char* field : {"NEV", "FEJNEVA", "FEJNEVB"}) EXPECT_NE(head.at(field), "") << table << " " << field;
    const std::string& hossz = head.at("HOSSZ");
    ASSERT_EQ(hossz.size(), 6u) << table;
    widths[table] = {std::stoul(hossz.substr(0, 3)), std::stoul(hossz.substr(3))};
  }

  std::map<std::string, std::set<std::string>> codes;
  for (const auto& row : rows_of(*sources_, "kodtabla")) {
    const std::string& table = row.at("TABLA");
    const std::string& code = row.at("OA");
    ASSERT_TRUE(widths.contains(table)) << "kodtfej has no header for " << table;
    EXPECT_TRUE(codes[table].insert(rt::core::upper(code)).second) << table << " repeats " << code;
    EXPECT_NE(row.at("OB"), "") << table << " " << code << " has no name";
    EXPECT_LE(characters(code), widths[table].first) << table << " " << code;
    EXPECT_LE(characters(row.at("OB")), widths[table].second) << table << " " << code;
    if (table == "AFAKULCS") {
      // The rate is the code's numeric value; the exemption codes carry none.
      const double rate = code == "AM" || code == "AN" ? 0.0 : std::stod(code);
      EXPECT_EQ(std::stod(row.at("AFA_TART")), rate) << code;
    }
  }

  // Every table the program reads by name, with the codes it tests.
  const std::map<std::string, std::set<std::string>> tested = {
      {"AFAKULCS", {"27", "18", "05", "0", "AM", "AN"}},
      {"AFAKAT", {"EB", "EE", "BB", "BT", "BG", "BF", "BK", "II"}},
      {"IMPORT", {"I"}},
      {"IRSZ", {}},
      {"ORSZAGK", {"HU"}},
      {"SZLATIP", {"V", "S", "B", "P", ""}},
      {"ERTMOD", {"1", "2", "3", "4"}},
      {"IN", {"I", "N"}},
      {"INN", {"I", "N"}},
      {"IDOVIZSG", {"1"}},
      {"IDOSZAK", {"1"}},
      {"TEMATIP", {"1", "2"}},
      {"TARTALOM", {"1", "2", "3", "4", "5"}},
      {"JELLEMZO", {"1", "2", "3"}},
      {"JOGCIM", {"A", "B", "C", "D"}},
      {"EB", {"B", "E", "O"}},
  };
  for (const auto& [table, needed] : tested) {
    EXPECT_TRUE(widths.contains(table)) << table;
    EXPECT_FALSE(codes[table].empty()) << table << " ships no code";
    for (const std::string& code : needed) EXPECT_TRUE(codes[table].contains(code)) << table << " lacks " << code;
  }
  EXPECT_EQ(widths.size(), tested.size()) << "a header without a table the program reads";
}

// New books are a copy of the templates, so these rows are every company's built-in data.
TEST_F(ShippedTables, CompanyTemplatesCarryTheBuiltInRows) {
  std::set<std::string> journals;
  for (const auto& row : rows_of(*sources_, "naplo")) {
    journals.insert(row.at("KOD"));
    EXPECT_EQ(row.at("FIX"), "1") << row.at("KOD");
  }
  EXPECT_EQ(journals, (std::set<std::string>{"E00", "S00", "B00", "P00", "V00", "X00"}));

  // Every document type has a reversal pair of the opposite sign; the tested ones are built in.
  std::map<std::string, std::map<std::string, std::string>> types;
  for (const auto& row : rows_of(*sources_, "biztip")) types[row.at("KOD")] = row;
  for (const char* code : {"", "-", "J", "N", "V", "X", "Y"}) {
    ASSERT_TRUE(types.contains(code)) << "type \"" << code << "\"";
    EXPECT_EQ(types[code].at("FIX"), "T") << code;
  }
  for (const auto& [code, row] : types) {
    EXPECT_NE(row.at("NEV"), "") << code;
    const auto pair = types.find(row.at("STORNOKOD"));
    ASSERT_NE(pair, types.end()) << "type \"" << code << "\" has no reversal pair";
    EXPECT_NE(pair->second.at("ELOJEL"), row.at("ELOJEL")) << code;
  }

  // The accounts found by number (cash, VAT) and by mark (the standard accounts).
  std::map<std::string, std::string> marks;
  for (const auto& row : rows_of(*sources_, "szamla")) marks[row.at("KOD")] = row.at("EREDETI");
  for (const char* account : {"381", "466", "467", "468"}) EXPECT_TRUE(marks.contains(account)) << account;
  for (const char* mark : {"491", "492", "493", "59"}) EXPECT_EQ(marks[mark], mark);

  std::set<std::string> methods;
  for (const auto& row : rows_of(*sources_, "fmkod")) methods.insert(row.at("KOD"));
  EXPECT_EQ(methods, (std::set<std::string>{"A", "K"}));
  for (const auto& row : rows_of(*sources_, "fmkod")) {
    EXPECT_NE(row.at("NEV"), "") << row.at("KOD");
    EXPECT_EQ(row.at("IMPKOD"), row.at("KOD") == "A" ? "ÁTUTALÁS" : "KÉSZPÉNZ");
  }

  // One parameter record whose counters start at zero, so the first id issued is "000001".
  const auto razon = rows_of(*sources_, "razon");
  ASSERT_EQ(razon.size(), 1u);
  const std::map<std::string, std::string> parameters = {
      {"TAZON", "000000"}, {"SZAZON", "000000"}, {"NY_FEJAZON", "000000"}, {"SORSZAM", "1"},
      {"NYELV", "F"},      {"TAKAREKOS", "F"},   {"BEVALLAS", "2"},        {"EHATAR", "250000"},
      {"MEGSZUN", "N"},    {"ARFALKALM", "N"},   {"AJANLAS", "1"}};
  for (const auto& [field, value] : parameters) EXPECT_EQ(razon[0].at(field), value) << field;

  const auto currencies = rows_of(*sources_, "devtabla");
  ASSERT_EQ(currencies.size(), 1u);
  EXPECT_EQ(currencies[0], (std::map<std::string, std::string>{{"KOD", "HUF"}, {"NEV", "magyar forint"}, {"EGYSEG", "1"}}));

  // The default letter: every text a letter prints is there, and the blocks that name the day
  // carry its placeholder (the editor warns when none does).
  const auto letters = rows_of(*sources_, "flevel");
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters[0].at("KOD"), "*");
  EXPECT_NE(letters[0].at("NYELV"), "");
  for (const char* field : {"M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M13", "M14", "M16", "M17", "M18", "M19"})
    EXPECT_NE(letters[0].at(field), "") << field;
  for (const char* field : {"M5", "M9", "M10"})
    EXPECT_NE(letters[0].at(field).find("<fordulonap>"), std::string::npos) << field;

  // A new company starts with these rows only: every other company template is empty.
  const std::set<std::string> with_rows = {
      // shared tables and report templates, which stay in the etalon folder
      "kodtfej", "kodtabla", "forditas", "bevsorok", "rtf_form", "demo", "anyk", "dbverzio", "afahatar",
      "tablafej", "tabfej", "tabla", "cellak",
      // company templates with starting data
      "razon", "naplo", "biztip", "fmkod", "devtabla", "flevel", "szamla"};
  for (const auto& t : *sources_) {
    if (folder_of(t) != "etalon" || with_rows.contains(t.name)) continue;
    EXPECT_TRUE(t.rows.empty()) << t.name;
  }
}

TEST_F(ShippedTables, DbfreadReadsEveryTableAlike) {
  TempDir tmp;
  write(tmp.path() / "dump.py", kDbfreadDump);
  std::string command = "/usr/bin/python3 " + (tmp.path() / "dump.py").string() + " " + out_dir().string();
  for (const auto& t : *sources_) command += " " + table_key(t);
  const Outcome r = run(command);
  ASSERT_EQ(r.status, 0) << "python3-dbfread (scripts/install-deps.sh installs it) failed:\n" << r.output;

  // "== name encoding" opens each table's part of the output.
  std::map<std::string, std::string> dumps;
  std::string* current = nullptr;
  for (std::size_t pos = 0; pos < r.output.size();) {
    const std::size_t end = r.output.find('\n', pos);
    const std::string line = r.output.substr(pos, end - pos);
    pos = end == std::string::npos ? r.output.size() : end + 1;
    if (line.rfind("== ", 0) == 0) {
      const std::size_t blank = line.find(' ', 3);
      current = &dumps[line.substr(3, blank - 3)];
      *current = "encoding " + line.substr(blank + 1) + "\n";
    } else if (current) {
      *current += line + "\n";
    }
  }
  EXPECT_EQ(dumps.size(), sources_->size());
  for (const auto& t : *sources_) EXPECT_EQ(dumps[table_key(t)], "encoding cp852\n" + expected_dump(t)) << t.file;
}

// ---- The build itself, on small folders --------------------------------------------------

TEST(EtalonBuild, ReadsQuotingMemosAndLineEndingsAsWritten) {
  TempDir tmp;
  write(tmp.path() / "src/etalon/minta.tbl",
        "# minta: a sample\r\n"
        "[fields]\r\n"
        "KOD        C   4  0\r\n"
        "\r\n"
        "OSSZEG     N   8  2\r\n"
        "AKTIV      L   1  0\r\n"
        "SZOVEG     M  10  0\r\n"
        "[rows]\r\n"
        "SZOVEG,KOD,AKTIV\r\n"
        "\"első sor\r\nmásodik, \"\"idézve\"\"\",\"a,b\",T\r\n"
        ",\"ŐŰ\",F\r\n");
  const fs::path out = tmp.path() / "out";
  build(tmp.path() / "src", out);
  const auto sources = read_sources(tmp.path() / "src");
  ASSERT_EQ(sources.size(), 1u);
  ASSERT_EQ(sources[0].rows.size(), 2u);
  EXPECT_EQ(sources[0].rows[0].cells[0], "első sor\r\nmásodik, \"idézve\"");
  EXPECT_EQ(sources[0].rows[1].line, 12u);  // the quoted line break counts
  EXPECT_EQ(engine_dump(out / "etalon/minta.dbf"), expected_dump(sources[0]));
}

TEST(EtalonBuild, RebuildRemovesFilesNoSourceNamesAnyMore) {
  TempDir tmp;
  const fs::path src = tmp.path() / "src", out = tmp.path() / "out";
  write(src / "program/a.tbl", "[fields]\nKOD C 2 0\nSZOV M 10 0\n");
  write(src / "program/b.tbl", "[fields]\nKOD C 2 0\n");
  build(src, out);
  EXPECT_TRUE(fs::exists(out / "program/a.fpt"));
  write(out / "program/b.cdx", "an index of an earlier build");
  fs::remove(src / "program/b.tbl");
  write(src / "program/a.tbl", "[fields]\nKOD C 2 0\n");
  write(out / "program/notes.txt", "not a table file");
  build(src, out);
  EXPECT_TRUE(fs::exists(out / "program/a.dbf"));
  EXPECT_FALSE(fs::exists(out / "program/a.fpt"));
  EXPECT_FALSE(fs::exists(out / "program/b.dbf"));
  EXPECT_FALSE(fs::exists(out / "program/b.cdx"));
  EXPECT_TRUE(fs::exists(out / "program/notes.txt"));
}

TEST(EtalonBuild, MalformedFilesNameTheLineAndTheFault) {
  const std::string head = "# t: sample\n[fields]\nKOD C 3 0\nSZAM N 5 2\nJEL L 1 0\n[rows]\n";
  struct Case {
    std::string text;
    std::size_t line;
    std::string fault;
  };
  const Case cases[] = {
      {"[fields]\nKOD C 3\n", 2, "NAME TYPE WIDTH DECIMALS"},
      {"[fields]\nKOD D 8 0\n", 2, "type must be C, N, L or M"},
      {"[fields]\nKod C 3 0\n", 2, "upper case"},
      {"[fields]\nKOD C 3 0\nKOD N 3 0\n", 3, "listed twice"},
      {"[fields]\nSZAM N 3 2\n", 2, "too many decimals"},
      {"[fields]\nKOD C 8x 0\n", 2, "whole numbers"},
      {"# t\nKOD C 3 0\n", 2, "text before [fields]"},
      {"# t\n[rows]\nKOD\n", 2, "[rows] before [fields]"},
      {"[fields]\nKOD C 3 0\n[index]\n", 3, "unknown section"},
      {"# only a comment\n", 1, "no [fields] section"},
      {head + "KOD,NEV\n", 7, "\"NEV\", which is no field"},
      {head + "KOD,KOD\n", 7, "KOD twice"},
      {head + "KOD,SZAM\n\"ab\"\n", 8, "1 cells, the header names 2"},
      {head + "KOD\n\"ab\"\n\n\"cd\"\n", 9, "blank line"},
      {head + "KOD\n\"abcd\"\n", 8, "4 characters, longer than the field's 3"},
      {head + "KOD\n\"őző\"\n\"ab\n", 9, "not closed"},
      {head + "KOD\n\"x\"\n\"€\"\n", 9, "code page 852 lacks"},
      {head + "KOD\n\"日\"\n", 8, "code page 852 lacks"},
      {head + "SZAM\n1234.5\n", 8, "does not fit the field's width 5.2"},
      {head + "SZAM\n1.234\n", 8, "more decimals than the field's 2"},
      {head + "SZAM\n12a\n", 8, "not a number"},
      {head + "SZAM\n1.\n", 8, "not a number"},
      {head + "JEL\nY\n", 8, "not a logical (T or F)"},
  };
  for (const auto& c : cases) {
    try {
      const TableSource t = parse_tbl(c.text, "etalon/t.tbl");
      for (const auto& row : t.rows)
        for (std::size_t i = 0; i < row.cells.size(); ++i) cell_value(t.fields[t.columns[i]], row.cells[i], t.file, row.line);
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const TblError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("etalon/t.tbl:" + std::to_string(c.line) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << message;
    }
  }
}

TEST(EtalonBuild, CatalogueFaultsNameTheLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"# tags\npartner program p_kod upper(kod)\n", "<table> <folder> <tag> | <key> | <for>"},
      {"# tags\npartner program | kod |\n", "starts with <table> <folder> <tag>"},
      {"# tags\npartner program p_kod |  |\n", "has no key"},
      {"# tags\npartner program p_kod | kod | a | b\n", "<table> <folder> <tag> | <key> | <for>"},
      // The rules the program's catalogue is generated on.
      {"# tags\npartner programs p_kod | kod |\n", "no folder programs"},
      {"# tags\nPartner program p_kod | kod |\n", "lower-case letters, digits and _"},
      {"# tags\npartner program p-kod | kod |\n", "lower-case letters, digits and _"},
      {"t program a | x |\nt etalon b | x |\n", "table t is in folder program at line 1"},
      {"t program a | x |\nt program a | y |\n", "tag a of t repeats line 1"},
      {"t program arfkultazon | x |\nt program arfkultazo | y |\n", "tag arfkultazo of t repeats line 1"},
      {"t program a | x |\nu program a | x |\nt program b | x |\n", "table t has tags at line 1 already"},
  };
  for (const auto& [text, fault] : cases) {
    try {
      parse_catalogue(text, "catalogue.txt");
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const TblError& e) {
      const std::size_t last_line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      EXPECT_EQ(std::string(e.what()).rfind("catalogue.txt:" + std::to_string(last_line) + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
  }
  const auto tags = parse_catalogue("t program a | upper(x) + y | !empty(y)\nt program b | x |\n", "c");
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].key, "upper(x) + y");
  EXPECT_EQ(tags[0].for_expr, "!empty(y)");
  EXPECT_EQ(tags[1].for_expr, "");
}

TEST(EtalonBuild, CatalogueMustMatchTheSourcesAndTheEngine) {
  TempDir tmp;
  const fs::path src = tmp.path() / "src", out = tmp.path() / "out";
  write(src / "program/partner.tbl", "[fields]\nKOD C 8 0\n[rows]\nKOD\n\"B\"\n\"a\"\n");
  write(src / "etalon/tetel.tbl", "[fields]\nTAZON C 6 0\n");

  write(src / "catalogue.txt",
        "partner program p_kod | upper(kod) |\ntetel company tazon | tazon |\ntetel2 none tazon | tazon |\n");
  write(src / "etalon/tetel2.tbl", "[fields]\nTAZON C 6 0\n");
  build(src, out);
  EXPECT_TRUE(fs::exists(out / "program/partner.cdx"));
  EXPECT_FALSE(fs::exists(out / "etalon/tetel.cdx"));  // templates are indexed in each company
  EXPECT_FALSE(fs::exists(out / "etalon/tetel2.cdx"));  // defined, never built

  const std::pair<std::string, std::string> cases[] = {
      {"partner program p_kod | kod |\nnaplo company n1 | kod |\n", "catalogue.txt:2: table naplo has no etalon/naplo.tbl"},
      {"# tags\npartner program p_kod | upper(kod |\n", "catalogue.txt:2: tag p_kod: "},
      {"partner program p_kod | kod |\nkodok none kod | kod |\n", "catalogue.txt:2: table kodok has no .tbl file"},
  };
  for (const auto& [text, fault] : cases) {
    write(src / "catalogue.txt", text);
    try {
      build(src, out);
      ADD_FAILURE() << "accepted:\n" << text;
    } catch (const TblError& e) {
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(fs::exists(out / "program/partner.dbf"));  // a refused tag leaves no half-built table
}

TEST(EtalonBuild, ToolRefusesABadSourceAndWritesNothing) {
  TempDir tmp;
  const fs::path src = tmp.path() / "src", out = tmp.path() / "out";
  write(src / "etalon/jo.tbl", "[fields]\nKOD C 2 0\n[rows]\nKOD\n\"01\"\n");
  write(src / "program/rossz.tbl", "[fields]\nKOD C 2 0\n[rows]\nKOD\n\"01\"\n\"012\"\n");
  const std::string tool = std::string(VORN_BIN_DIR) + "/etalonbuild";
  const Outcome r = run(tool + " " + src.string() + " " + out.string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find((src / "program/rossz.tbl").string() + ":6: field KOD"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(out / "etalon/jo.dbf"));

  EXPECT_EQ(run(tool + " " + (tmp.path() / "missing").string() + " " + out.string()).status, 1);
  EXPECT_EQ(run(tool).status, 2);
}

// The program's catalogue is this tool's output: keys keep their quotes and inner blanks, a byte
// outside ASCII cannot merge with a digit after it, and a bad catalogue writes nothing.
TEST(EtalonBuild, CatalogueGeneratorWritesTheProgramsList) {
  TempDir tmp;
  const std::string tool = std::string(VORN_BIN_DIR) + "/cataloguegen";
  const fs::path inc = tmp.path() / "gen/catalogue.inc";
  write(tmp.path() / "catalogue.txt",
        "# c\nt company a | x |\nt company b | y + \"\\\" | z <>  \"\xc3\xa9" "1\"\nr none c | x |\n");
  const Outcome r = run(tool + " " + (tmp.path() / "catalogue.txt").string() + " " + inc.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(inc, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("{{\"t\",\n  {{\"a\", \"x\", \"\"},\n   {\"b\", \"y + \\\"\\\\\\\"\", "
                      "\"z <>  \\\"\\303\\2511\\\"\"}}},\n shell::Location::company},\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("{{\"r\",\n  {{\"c\", \"x\", \"\"}}},\n std::nullopt},\n"), std::string::npos) << text;

  write(tmp.path() / "bad.txt", "t company a | x |\nt etalon b | x |\n");
  const Outcome bad = run(tool + " " + (tmp.path() / "bad.txt").string() + " " + (tmp.path() / "bad.inc").string());
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("bad.txt:2: table t is in folder company"), std::string::npos) << bad.output;
  EXPECT_FALSE(fs::exists(tmp.path() / "bad.inc"));
  EXPECT_EQ(run(tool).status, 2);
}

}  // namespace
}  // namespace etalon
