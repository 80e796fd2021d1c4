// The shipped tables: every .tbl becomes a table with its structure, rows and catalogue tags,
// read back alike by our engine and by an independent reader (python3-dbfread), and a slip in a
// .tbl or the catalogue stops the build with its file and line. The demo company is built the way
// make-demo.sh adds it and checked against the templates, the catalogue and the code tables.
#include <gtest/gtest.h>
#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "etalon.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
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
      // A memo keeps its line breaks as CR LF, the hard line break of memo texts.
      else if (f.type == 'M') v = rt::core::strtran(rt::core::strtran(cell, "\r\n", "\n"), "\n", "\r\n");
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
    // A postcode that serves several towns has a row for each town; every other code is one row.
    const std::string entry = table == "IRSZ" ? code + " " + row.at("OB") : rt::core::upper(code);
    EXPECT_TRUE(codes[table].insert(entry).second) << table << " repeats " << entry;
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
      {"IDOVIZSG", {"1", "2"}},
      {"IDOSZAK", {"1", "2"}},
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

// The postcode and country pickers fill the town and the country name from these rows.
TEST_F(ShippedTables, PostcodesAndCountriesCoverTheCommonAddresses) {
  std::map<std::string, std::map<std::string, std::string>> names;  // table -> code -> (first) name
  std::map<std::string, std::vector<std::string>> all_towns;          // postcode -> its towns in order
  for (const auto& row : rows_of(*sources_, "kodtabla")) {
    names[row.at("TABLA")].emplace(row.at("OA"), row.at("OB"));
    if (row.at("TABLA") == "IRSZ") all_towns[row.at("OA")].push_back(row.at("OB"));
  }
  const auto& towns = names["IRSZ"];
  // The whole public list: every postcode with every town it serves, and no code it lacks.
  std::size_t town_rows = 0;
  for (const auto& [code, list] : all_towns) town_rows += list.size();
  EXPECT_EQ(town_rows, 3574u);
  EXPECT_EQ(towns.size(), 3038u);
  for (const char* gone : {"1049", "1187"}) EXPECT_FALSE(towns.contains(gone)) << gone;
  EXPECT_EQ(all_towns["2655"], (std::vector<std::string>{"Kisecset", "Kétbodony", "Szente"}));
  for (const auto& [code, town] : towns) {
    EXPECT_TRUE(code.size() == 4 && std::all_of(code.begin(), code.end(), ::isdigit)) << code;
    EXPECT_TRUE(code[0] != '1' || town == "Budapest") << code;
  }
  // Every district of Budapest from its first code on (district XXIII's codes start at 1237).
  for (int district = 1; district <= 23; ++district) {
    const std::string first = district == 23 ? "1237" : fmt::format("1{:02}1", district);
    EXPECT_TRUE(towns.contains(first)) << first;
  }
  const std::map<std::string, std::string> county_seats = {
      {"6000", "Kecskemét"},  {"7621", "Pécs"},           {"5600", "Békéscsaba"}, {"3525", "Miskolc"},
      {"6720", "Szeged"},     {"8000", "Székesfehérvár"}, {"9021", "Győr"},       {"4024", "Debrecen"},
      {"3300", "Eger"},       {"5000", "Szolnok"},        {"2800", "Tatabánya"},  {"3100", "Salgótarján"},
      {"7400", "Kaposvár"},   {"4400", "Nyíregyháza"},    {"7100", "Szekszárd"},  {"9700", "Szombathely"},
      {"8200", "Veszprém"},   {"8900", "Zalaegerszeg"}};
  for (const auto& [code, town] : county_seats) EXPECT_EQ(towns.count(code) ? towns.at(code) : "", town) << code;

  // Every ISO 3166 country, and among them the member states whose tax numbers the VAT lists treat
  // as community ones.
  const auto& countries = names["ORSZAGK"];
  EXPECT_GE(countries.size(), 249u);
  for (const auto& [code, name] : countries)
    EXPECT_TRUE(code.size() == 2 && std::all_of(code.begin(), code.end(), ::isupper)) << code;
  for (const char* member : {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HR", "HU",
                             "IE", "IT", "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"})
    EXPECT_TRUE(countries.contains(member)) << member;
  EXPECT_EQ(countries.at("HU"), "Magyarország");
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
      "razon", "naplo", "biztip", "fmkod", "devtabla", "flevel", "szamla",
      // the company settings: the one-time conversions a new company needs no more
      "ceginfo"};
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

// ---- The demo company ----------------------------------------------------------------------

//! The sources with "@YEAR@" replaced, as the build of the company reads them.
TableSource with_year(TableSource t, const std::string& year) {
  for (auto& row : t.rows)
    for (std::string& cell : row.cells)
      for (std::size_t at; (at = cell.find("@YEAR@")) != std::string::npos;) cell.replace(at, 6, year);
  return t;
}

//! The Hungarian tax number's check digit (weights 9 7 3 1 9 7 3 over the first seven digits),
//! its VAT-status digit and its county code, as the partner forms check them.
bool hungarian_tax_number(const std::string& number) {
  if (number.size() != 13 || number[8] != '-' || number[10] != '-') return false;
  static constexpr int kWeights[] = {9, 7, 3, 1, 9, 7, 3};
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += kWeights[i] * (number[i] - '0');
  const int county = std::stoi(number.substr(11));
  return (10 - sum % 10) % 10 == number[7] - '0' && std::string("1245").find(number[9]) != std::string::npos &&
         ((county >= 2 && county <= 44 && county != 21) || county == 51);
}

//! The field lines of a table's header and its memo flag, as the database check compares them.
std::string structure_of(const fs::path& dbf) {
  rt::dbf::WorkArea area(1, "T", rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::shared, true}));
  return field_lines(area.structure().fields()) + (fs::exists(fs::path(dbf).replace_extension(".fpt")) ? "memo\n" : "");
}

class DemoCompany : public ShippedTables {
 protected:
  static constexpr const char* kYear = "2031";
  //! A program folder laid out from the build as make-demo.sh does it, the company added.
  void SetUp() override {
    for (const char* folder : {"program", "etalon"}) {
      const fs::path to = folder == std::string("program") ? program() : program() / "etalon";
      fs::create_directories(to);
      for (const auto& e : fs::directory_iterator(out_dir() / folder)) fs::copy_file(e.path(), to / e.path().filename());
    }
    ASSERT_EQ(add_company(demo_source(), source_dir(), program(), kYear), CompanyOutcome::added);
  }
  static fs::path demo_source() { return fs::path(VORN_SOURCE_DIR) / "demo-company"; }
  fs::path program() const { return tmp_.path() / "p"; }
  fs::path books() const { return program() / "DEMO"; }
  //! The rows the company's own file gives for a table, year in place.
  TableSource book(const std::string& name) const {
    const auto layout = std::find_if(sources_->begin(), sources_->end(), [&](const TableSource& t) {
      return t.name == name && folder_of(t) == kTemplateFolder;
    });
    return with_year(read_rows_only(demo_source() / "books" / (name + ".tbl"), *layout), kYear);
  }
  TempDir tmp_;
};

TEST_F(DemoCompany, BooksAreTheTemplatesWithTheCompanysRows) {
  const std::set<std::string> shared = {"forditas", "rtf_form", "demo",   "bevsorok", "kodtfej",  "kodtabla", "tablafej",
                                        "tabfej",   "cellak",   "tabla",  "afapar",   "anyk",     "dbverzio"};
  std::set<std::string> own;
  for (const auto& e : fs::directory_iterator(demo_source() / "books")) own.insert(e.path().stem().string());
  std::size_t templates = 0;
  for (const auto& t : *sources_) {
    if (folder_of(t) != kTemplateFolder) continue;
    const fs::path dbf = books() / (t.name + ".dbf");
    if (shared.contains(t.name)) {
      EXPECT_FALSE(fs::exists(dbf)) << "a shared table stays in the etalon folder: " << t.name;
      continue;
    }
    ++templates;
    // The structure is the template's to the byte of its header fields, so the database check
    // finds nothing to rebuild; the rows are the company's own or the template's.
    EXPECT_EQ(structure_of(dbf), structure_of(output_path(t, out_dir()))) << t.name;
    EXPECT_EQ(engine_dump(dbf), expected_dump(own.contains(t.name) ? book(t.name) : t)) << t.name;
  }
  EXPECT_GT(templates, 30u);
  EXPECT_TRUE(fs::is_directory(program() / "RTF" / "DEMO")) << "the register makes the company's RTF folder too";
}

TEST_F(DemoCompany, EveryTagEqualsAFreshBuild) {
  std::map<std::string, std::vector<const CatalogueTag*>> catalogued;
  const auto catalogue = read_catalogue(source_dir() / "catalogue.txt");
  for (const CatalogueTag& tag : catalogue)
    if (tag.folder == kCompanyFolder) catalogued[tag.table].push_back(&tag);
  ASSERT_GT(catalogued.size(), 30u);
  for (const auto& [table, tags] : catalogued) {
    const auto t = rt::dbf::Table::open(books() / (table + ".dbf"), {rt::dbf::OpenMode::shared, true});
    rt::dbf::TableIndex index(*t);
    ASSERT_TRUE(index.opened()) << table << " would be re-indexed when opened";
    const auto stored = index.tags();
    ASSERT_EQ(stored.size(), tags.size()) << table;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      EXPECT_EQ(stored[i].name, rt::core::upper(tags[i]->tag.substr(0, 10))) << table;
      EXPECT_EQ(stored[i].key_expr, tags[i]->key) << table;
      EXPECT_EQ(stored[i].for_expr, tags[i]->for_expr) << table;
    }
    EXPECT_EQ(index.check(), "") << table;
  }
}

TEST_F(DemoCompany, TheRegisterFindsTheCompanyWithItsBooks) {
  {
    rt::dbf::WorkArea area(1, "PARTNER", rt::dbf::Table::open(program() / "partner.dbf", {rt::dbf::OpenMode::shared, true}));
    rt::dbf::TableIndex index(area.table());
    EXPECT_EQ(index.check(), "") << "the append kept the register's tags";
    EXPECT_TRUE(index.order("p_kod")->seek("DEMO", true).found);
    EXPECT_EQ(index.order("fokonyv")->key_count(), 1u) << "a company with books";
    ASSERT_EQ(area.record_count(), 1u);
    area.go_to(1);
    EXPECT_EQ(rt::core::alltrim(area.get("FOKONYV").as_text()), std::string(kYear) + "0101");
    EXPECT_TRUE(hungarian_tax_number(rt::core::alltrim(area.get("ADOIG").as_text())));
  }

  // Again: the register has it, so nothing is written; a folder with tables but no register row
  // (say, copied in by hand) is never overwritten either.
  const std::string before = rt::core::fs::read_file(program() / "partner.dbf").value();
  EXPECT_EQ(add_company(demo_source(), source_dir(), program(), "2032"), CompanyOutcome::registered);
  EXPECT_EQ(rt::core::fs::read_file(program() / "partner.dbf").value(), before);
  fs::copy_file(out_dir() / "program/partner.dbf", program() / "partner.dbf", fs::copy_options::overwrite_existing);
  fs::copy_file(out_dir() / "program/partner.cdx", program() / "partner.cdx", fs::copy_options::overwrite_existing);
  const std::string years = rt::core::fs::read_file(books() / "evek.dbf").value();
  EXPECT_EQ(add_company(demo_source(), source_dir(), program(), "2032"), CompanyOutcome::folder_in_use);
  EXPECT_EQ(rt::core::fs::read_file(books() / "evek.dbf").value(), years);
  EXPECT_EQ(rt::core::fs::read_file(program() / "partner.dbf").value(),
            rt::core::fs::read_file(out_dir() / "program/partner.dbf").value());
}

// What a new user needs to try the screens: every kind of account the reminders ask for, the
// currencies and rates of the currency accounts, partners whose codes the checks accept.
TEST_F(DemoCompany, DataHoldsTogether) {
  std::map<std::string, std::set<std::string>> codes;  // shipped code table -> codes
  for (const auto& row : rows_of(*sources_, "kodtabla")) codes[row.at("TABLA")].insert(row.at("OA"));

  const auto accounts = rows_of({book("szamla")}, "szamla");
  std::map<std::string, std::map<std::string, std::string>> by_code;
  for (const auto& a : accounts) by_code[a.at("KOD")] = a;
  for (const auto& template_row : rows_of(*sources_, "szamla"))
    for (const char* field : {"NEV", "TIPUS", "EREDETI", "TORLES"})
      EXPECT_EQ(by_code[template_row.at("KOD")][field], template_row.at(field)) << template_row.at("KOD") << " " << field;
  std::set<std::string> currencies;
  for (const auto& c : rows_of({book("devtabla")}, "devtabla")) currencies.insert(c.at("KOD"));
  std::set<std::string> kinds;
  for (auto it = by_code.begin(); it != by_code.end(); ++it) {
    const auto& [code, a] = *it;
    const auto next = std::next(it);
    const bool subdivided = next != by_code.end() && next->first.rfind(code, 0) == 0;
    EXPECT_TRUE(std::string("123456789").find(code[0]) != std::string::npos) << code;
    EXPECT_TRUE(a.at("TIPUS").empty() || codes["SZLATIP"].contains(a.at("TIPUS"))) << code;
    if (subdivided) continue;
    kinds.insert(a.at("TIPUS"));
    const bool money = a.at("TIPUS") == "B" || a.at("TIPUS") == "P";
    EXPECT_EQ(money, !a.at("DNEM").empty()) << code << ": bank and cash accounts name their currency";
    EXPECT_TRUE(!money || currencies.contains(a.at("DNEM"))) << code;
    const bool foreign = money && a.at("DNEM") != "HUF";
    EXPECT_EQ(foreign, !a.at("ERTMOD").empty()) << code << ": a currency account has a valuation mode";
    EXPECT_TRUE(!foreign || codes["ERTMOD"].contains(a.at("ERTMOD"))) << code;
  }
  for (const char* kind : {"P", "B", "V", "S"}) EXPECT_TRUE(kinds.contains(kind)) << "no account of kind " << kind;
  // Every class of the standard chart heads accounts that take postings; the closing of costs by
  // cost centre and activity closes classes 6 and 7.
  for (const char* klass : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) {
    ASSERT_TRUE(by_code.contains(klass)) << "class " << klass;
    const auto in_class = std::count_if(by_code.begin(), by_code.end(), [&](const auto& a) {
      return a.first.size() == 3 && a.first[0] == klass[0];
    });
    EXPECT_GT(in_class, 0) << "class " << klass << " has no account";
  }
  for (const char* leaf : {"3841", "3842"}) EXPECT_EQ(by_code[leaf].at("KOD").substr(0, 3), "384");
  EXPECT_NE(by_code["3841"].at("DNEM"), by_code["3842"].at("DNEM"));

  std::size_t foreign_partners = 0;
  for (const auto& p : rows_of({book("vsz")}, "vsz")) {
    EXPECT_EQ(p.at("KOD"), rt::core::upper(p.at("KOD")));
    EXPECT_TRUE(codes["ORSZAGK"].contains(p.at("ORSZAGKOD"))) << p.at("KOD");
    if (p.at("ORSZAGKOD") != "HU") {
      ++foreign_partners;
      continue;
    }
    EXPECT_TRUE(codes["IRSZ"].contains(p.at("IRSZ"))) << p.at("KOD") << " " << p.at("IRSZ");
    EXPECT_TRUE(hungarian_tax_number(p.at("ADOIG"))) << p.at("KOD") << " " << p.at("ADOIG");
  }
  EXPECT_GT(foreign_partners, 0u);

  for (const auto& p : rows_of({book("temaszam")}, "temaszam"))
    EXPECT_NE(std::toupper(static_cast<unsigned char>(p.at("KOD")[0])), 'Y') << "a project number never begins with Y";
  for (const auto& r : rows_of({book("arfolyam")}, "arfolyam")) {
    EXPECT_TRUE(currencies.contains(r.at("DNEM"))) << r.at("DNEM");
    EXPECT_EQ(r.at("DATUM").substr(0, 4), kYear);
  }
  const auto years = rows_of({book("evek")}, "evek");
  ASSERT_EQ(years.size(), 1u);
  EXPECT_EQ(years[0].at("EV"), kYear);
  const auto closed = years[0].find("ZARAS");
  EXPECT_TRUE(closed == years[0].end() || closed->second.empty()) << "the year is open";
}

// The templates a new user tries F2 with: each belongs to a journal that takes postings, its
// category fits the journal, and its splits post on leaf accounts of the chart with shares that
// the line editor accepts.
TEST_F(DemoCompany, TemplatesSplitOnLeafAccountsOfJournalsThatTakePostings) {
  std::map<std::string, std::set<std::string>> codes;  // shipped code table -> codes
  for (const auto& row : rows_of(*sources_, "kodtabla")) codes[row.at("TABLA")].insert(row.at("OA"));
  std::set<std::string> accounts;
  for (const auto& a : rows_of({book("szamla")}, "szamla")) accounts.insert(a.at("KOD"));
  const auto leaf = [&](const std::string& code) {
    const auto next = accounts.upper_bound(code);
    return accounts.contains(code) && (next == accounts.end() || next->rfind(code, 0) != 0);
  };
  std::map<char, int> journals_of_kind;
  std::set<std::string> journals;
  for (const auto& j : rows_of({book("naplo")}, "naplo")) {
    journals.insert(j.at("KOD"));
    ++journals_of_kind[j.at("KOD")[0]];
  }
  std::map<std::string, std::pair<double, double>> shares;  // key -> debit, credit
  for (const auto& [table, debit] : {std::pair{"g_tart", true}, std::pair{"g_kov", false}})
    for (const auto& line : rows_of({book(table)}, table)) {
      EXPECT_TRUE(leaf(line.at("SZAMLA"))) << table << " " << line.at("SZAMLA");
      EXPECT_FALSE(line.at("KOD")[0] == 'B' && line.at("SZAMLA").rfind("46", 0) == 0) << "no VAT account in a bank journal";
      (debit ? shares[line.at("KOD")].first : shares[line.at("KOD")].second) += std::stod(line.at("SZAZALEK"));
    }
  // The exchange-difference templates `razon` names: the customer's four in every sales journal,
  // the supplier's in every purchase journal; their entries carry no VAT category.
  const auto razon = rows_of({book("razon")}, "razon");
  ASSERT_EQ(razon.size(), 1u);
  std::map<std::string, char> differences;
  for (const char* field : {"VARFNY", "VARFV", "VARFNYJ", "VARFVJ"}) differences[razon[0].at(field)] = 'E';
  for (const char* field : {"SZARFNY", "SZARFV", "SZARFNYJ", "SZARFVJ"}) differences[razon[0].at(field)] = 'S';
  ASSERT_EQ(differences.size(), 8u) << "eight codes of their own";
  std::set<std::string> difference_templates;
  std::set<std::string> sales, purchases, bank;
  int import_defaults = 0;
  for (const auto& t : rows_of({book("gazdesem")}, "gazdesem")) {
    const std::string journal = t.at("NAPLO");
    const char kind = journal[0];
    EXPECT_TRUE(journals.contains(journal)) << journal;
    EXPECT_FALSE(journal.ends_with("00") && journals_of_kind[kind] > 1) << journal << " is subdivided: it takes no postings";
    const std::string category = t.at("AFAMOD");
    EXPECT_TRUE(category.empty() || codes["AFAKAT"].contains(category)) << category;
    EXPECT_TRUE(t.at("AFAKULCS").empty() || codes["AFAKULCS"].contains(t.at("AFAKULCS"))) << t.at("AFAKULCS");
    const auto difference = differences.find(t.at("KOD"));
    if (difference != differences.end()) {
      EXPECT_EQ(kind, difference->second) << t.at("KOD");
      EXPECT_TRUE(category.empty()) << t.at("KOD");
      difference_templates.insert(journal + t.at("KOD"));
    } else {
      EXPECT_TRUE(kind != 'E' || category.starts_with("E")) << category;
      EXPECT_TRUE(kind != 'S' || category.starts_with("B") || category.starts_with("I")) << category;
    }
    import_defaults += kind == 'E' && t.at("IMPORT") == "I";
    const std::string key = journal + rt::core::padr(t.at("KOD"), 3);
    ASSERT_TRUE(shares.contains(key)) << key << " has lines";
    const auto [debit, credit] = shares[key];
    EXPECT_TRUE((debit == 0 && credit == 0) || (std::round(debit * 100) == 10000 && std::round(credit * 100) == 10000))
        << key << " " << debit << " / " << credit;
    (kind == 'E' ? sales : kind == 'S' ? purchases : bank).insert(key);
  }
  for (const auto& [code, kind] : differences)
    for (const std::string& journal : journals) {
      if (journal[0] != kind || (journal.ends_with("00") && journals_of_kind[kind] > 1)) continue;
      EXPECT_TRUE(difference_templates.contains(journal + code)) << journal << " lacks " << code;
    }
  EXPECT_EQ(import_defaults, 1) << "one default template for the invoice import";
  EXPECT_FALSE(sales.empty());
  EXPECT_FALSE(purchases.empty());
  EXPECT_FALSE(bank.empty());
}

TEST_F(DemoCompany, DbfreadReadsTheHungarianText) {
  write(tmp_.path() / "dump.py", kDbfreadDump);
  const Outcome r = run("/usr/bin/python3 " + (tmp_.path() / "dump.py").string() + " " + books().string() +
                        " szamla vsz naplo temaszam devtabla");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* name : {"szamla", "vsz", "naplo", "temaszam", "devtabla"}) {
    const std::string part = "== " + std::string(name) + " cp852\n" + expected_dump(book(name));
    EXPECT_NE(r.output.find(part), std::string::npos) << name;
  }
  EXPECT_NE(r.output.find("Mönckebergstraße"), std::string::npos);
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

// A sample company's files are read whole before the program folder is touched, so a slip in one
// leaves neither a register row nor a folder behind.
TEST(EtalonBuild, CompanyFilesAreCheckedBeforeAnythingIsWritten) {
  TempDir tmp;
  const fs::path src = tmp.path() / "src", program = tmp.path() / "p", company = tmp.path() / "c";
  write(src / "program/partner.tbl", "[fields]\nKOD C 8 0\nFOKONYV C 8 0\n");
  write(src / "etalon/szamla.tbl", "[fields]\nKOD C 10 0\nNEV C 20 0\n[rows]\nKOD,NEV\n\"381\",\"Pénztár\"\n");
  write(src / "etalon/kodtabla.tbl", "[fields]\nTABLA C 8 0\n");
  write(src / "catalogue.txt", "partner program p_kod | upper(kod) |\nszamla company sz1 | kod |\n");
  build(src, tmp.path() / "out");
  fs::copy(tmp.path() / "out/program", program);
  const std::string good_partner = "# the register row\n[rows]\nKOD,FOKONYV\n\"MINTA\",\"@YEAR@0101\"\n";
  const std::string good_books = "[rows]\nKOD,NEV\n\"381\",\"Pénztár\"\n\"3841\",\"Bank @YEAR@\"\n";
  struct Case {
    std::string file, text, fault;
  };
  const Case cases[] = {
      {"books/nincs.tbl", "[rows]\nKOD\n", "no company table nincs"},
      {"books/kodtabla.tbl", "[rows]\nTABLA\n\"IN\"\n", "no company table kodtabla"},  // shared: never a company's
      {"books/szamla.tbl", "[fields]\nKOD C 10 0\n[rows]\n", "no [fields] here"},
      {"books/szamla.tbl", "KOD,NEV\n", "text before [rows]"},
      {"books/szamla.tbl", "# only a comment\n", "no [rows] section"},
      {"books/szamla.tbl", "[rows]\nKOD,NEV\n\"12345678901\",\"x\"\n", "longer than the field's 10"},
      {"partner.tbl", "[rows]\nKOD,XYZ\n\"MINTA\",\"1\"\n", "which is no field"},
      {"partner.tbl", "[rows]\nKOD\n\"de mo\"\n", "KOD must be upper-case letters and digits"},
      {"partner.tbl", "[rows]\nKOD\n\"A\"\n\"B\"\n", "is one row"},
  };
  const std::string register_before = rt::core::fs::read_file(program / "partner.dbf").value();
  for (const Case& c : cases) {
    fs::remove_all(company);
    write(company / "partner.tbl", good_partner);
    write(company / "books/szamla.tbl", good_books);
    write(company / c.file, c.text);
    try {
      add_company(company, src, program, "2030");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TblError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(program / "MINTA")) << c.text;
    EXPECT_EQ(rt::core::fs::read_file(program / "partner.dbf").value(), register_before) << c.text;
  }

  // The tool: the company added once, quietly; the year in place in every cell that names it.
  fs::remove_all(company);
  write(company / "partner.tbl", good_partner);
  write(company / "books/szamla.tbl", good_books);
  const std::string tool = std::string(VORN_BIN_DIR) + "/etalonbuild --company " + company.string() + " " +
                           src.string() + " " + program.string();
  for (int run_number = 0; run_number < 2; ++run_number) {
    const Outcome r = run(tool);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "") << "run " << run_number;
  }
  EXPECT_NE(engine_dump(program / "MINTA/szamla.dbf").find("Bank 20"), std::string::npos);
  EXPECT_TRUE(fs::exists(program / "MINTA/szamla.cdx"));
  EXPECT_EQ(run(std::string(VORN_BIN_DIR) + "/etalonbuild --company a b").status, 2);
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
