#include "etalon.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>

#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/error.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"

namespace etalon {

namespace fs = std::filesystem;
using rt::core::Value;

namespace {

// The files of one table, as the engine names them beside the .dbf.
const std::string kTableExtensions[] = {".dbf", ".fpt", ".cdx"};

std::vector<fs::path> sorted_entries(const fs::path& dir, bool folders) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (folders ? e.is_directory() : (e.is_regular_file() && e.path().extension() == ".tbl")) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

using Rows = std::vector<std::vector<Value>>;

// Every cell converted up front, so a bad value is reported before any table is written.
Rows convert(const TableSource& t) {
  Rows rows;
  rows.reserve(t.rows.size());
  for (const auto& row : t.rows) {
    std::vector<Value> values;
    for (std::size_t c = 0; c < row.cells.size(); ++c)
      values.push_back(cell_value(t.fields[t.columns[c]], row.cells[c], t.file, row.line));
    rows.push_back(std::move(values));
  }
  return rows;
}

void remove_table_files(const fs::path& dbf) {
  for (const std::string& ext : kTableExtensions) rt::core::fs::remove_file(fs::path(dbf).replace_extension(ext));
}

using Tags = std::vector<const CatalogueTag*>;

void write_table(const TableSource& t, const Rows& rows, const Tags& tags, const fs::path& catalogue,
                 const fs::path& dbf) {
  remove_table_files(dbf);  // a memo file or index of an earlier shape must not survive
  try {
    rt::dbf::Table::create(dbf, rt::dbf::Structure(t.fields));
    rt::dbf::WorkArea area(1, "T", rt::dbf::Table::open(dbf, {rt::dbf::OpenMode::exclusive, false}));
    for (const auto& values : rows) {
      area.append_blank();
      for (std::size_t c = 0; c < values.size(); ++c)
        if (!values[c].is_nil()) area.put(static_cast<int>(t.columns[c]), values[c]);
      area.commit();
    }
    // Tags are built over the finished rows in catalogue order: the first is the one opened.
    if (!tags.empty()) {
      rt::dbf::TableIndex index(area.table());
      for (const CatalogueTag* tag : tags) {
        try {
          // An index file keeps 10 characters of a tag's name, and the program's re-index
          // makes its tags under those 10, so a longer name is cut here as there.
          index.create_tag(tag->tag.substr(0, 10), tag->key, tag->for_expr);
        } catch (const rt::core::RuntimeError& e) {
          throw TblError(catalogue, tag->line, "tag " + tag->tag + ": " + e.what());
        }
      }
    }
    area.table().flush();  // closing would swallow a failed header write
  } catch (...) {
    remove_table_files(dbf);
    throw;
  }
}

// Table files of an output folder that no source names: left from a removed or renamed .tbl.
void remove_stale(const fs::path& dir, const std::set<std::string>& tables) {
  for (const auto& e : rt::core::fs::list(dir)) {
    const fs::path name = rt::core::lower(e.name);
    const auto ext = name.extension().string();
    const bool table_file = std::find(std::begin(kTableExtensions), std::end(kTableExtensions), ext) !=
                            std::end(kTableExtensions);
    if (!e.is_dir && table_file && !tables.count(name.stem().string())) rt::core::fs::remove_file(dir / e.name);
  }
}

}  // namespace

std::vector<TableSource> read_sources(const fs::path& source_dir) {
  if (!fs::is_directory(source_dir)) throw std::runtime_error("no folder " + source_dir.string());
  std::vector<TableSource> out;
  for (const fs::path& folder : sorted_entries(source_dir, true))
    for (const fs::path& file : sorted_entries(folder, false)) out.push_back(read_tbl(file));
  if (out.empty()) throw std::runtime_error("no <folder>/<table>.tbl file in " + source_dir.string());
  return out;
}

std::string folder_of(const TableSource& t) { return t.file.parent_path().filename().string(); }

fs::path output_path(const TableSource& t, const fs::path& out_dir) {
  return out_dir / folder_of(t) / (t.name + ".dbf");
}

void build(const fs::path& source_dir, const fs::path& out_dir) {
  const std::vector<TableSource> sources = read_sources(source_dir);
  std::vector<Rows> rows;
  for (const TableSource& t : sources) rows.push_back(convert(t));

  const fs::path catalogue_file = source_dir / "catalogue.txt";
  const std::vector<CatalogueTag> catalogue =
      fs::exists(catalogue_file) ? read_catalogue(catalogue_file) : std::vector<CatalogueTag>{};
  std::map<std::pair<std::string, std::string>, Tags> tags;  // by folder and table
  for (const CatalogueTag& tag : catalogue) {
    if (tag.folder == kUncatalogued) {
      // Defined for the program only; still a table that is shipped, wherever it lives.
      const bool shipped = std::any_of(sources.begin(), sources.end(), [&](const TableSource& t) { return t.name == tag.table; });
      if (!shipped) throw TblError(catalogue_file, tag.line, "table " + tag.table + " has no .tbl file");
      continue;
    }
    const bool company = tag.folder == kCompanyFolder;
    const std::string folder = company ? kTemplateFolder : tag.folder;
    const bool found = std::any_of(sources.begin(), sources.end(), [&](const TableSource& t) {
      return t.name == tag.table && folder_of(t) == folder;
    });
    if (!found) throw TblError(catalogue_file, tag.line, "table " + tag.table + " has no " + folder + "/" + tag.table + ".tbl");
    if (!company) tags[{folder, tag.table}].push_back(&tag);
  }

  std::map<std::string, std::set<std::string>> tables_of_folder;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const TableSource& t = sources[i];
    const fs::path dbf = output_path(t, out_dir);
    if (!rt::core::fs::make_dir(dbf.parent_path())) throw std::runtime_error("cannot create " + dbf.parent_path().string());
    write_table(t, rows[i], tags[{folder_of(t), t.name}], catalogue_file, dbf);
    tables_of_folder[folder_of(t)].insert(t.name);
  }
  for (const auto& [folder, tables] : tables_of_folder) remove_stale(out_dir / folder, tables);
}

// ---- A sample company ---------------------------------------------------------------------------

namespace {

//! The tables that stay in the etalon folder for all companies: the company register leaves
//! exactly these out when it copies the templates into new books.
constexpr std::array<std::string_view, 13> kSharedTables = {"forditas", "rtf_form", "demo",   "bevsorok", "kodtfej",
                                                            "kodtabla", "tablafej", "tabfej", "cellak",   "tabla",
                                                            "afapar",   "anyk",     "dbverzio"};

bool shared_table(const std::string& name) {
  return std::find(kSharedTables.begin(), kSharedTables.end(), name) != kSharedTables.end();
}

const TableSource* find_source(const std::vector<TableSource>& sources, std::string_view folder, std::string_view name) {
  for (const TableSource& t : sources)
    if (t.name == name && folder_of(t) == folder) return &t;
  return nullptr;
}

void put_year(TableSource& t, std::string_view year) {
  static constexpr std::string_view kYear = "@YEAR@";
  for (auto& row : t.rows)
    for (std::string& cell : row.cells)
      for (std::size_t at = cell.find(kYear); at != std::string::npos; at = cell.find(kYear, at + year.size()))
        cell.replace(at, kYear.size(), year);
}

//! The register's code of the company: plain letters and digits, since it names a folder.
std::string company_code(const TableSource& partner, const std::vector<Value>& row) {
  std::string code;
  for (std::size_t c = 0; c < partner.columns.size(); ++c)
    if (partner.fields[partner.columns[c]].name == "KOD" && !row[c].is_nil()) code = rt::core::alltrim(row[c].as_text());
  const bool plain = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) throw TblError(partner.file, partner.rows[0].line, "KOD must be upper-case letters and digits, not \"" + code + "\"");
  return code;
}

//! Whether the register of the open partner area has the code already.
bool registered(rt::dbf::WorkArea& partner, const std::string& code) {
  const int kod = partner.field_pos("KOD");
  for (std::uint32_t r = 1; r <= partner.record_count(); ++r) {
    partner.go_to(r);
    if (!partner.deleted() && rt::core::upper(rt::core::alltrim(partner.get(kod).as_text())) == code) return true;
  }
  return false;
}

}  // namespace

CompanyOutcome add_company(const fs::path& company_dir, const fs::path& source_dir, const fs::path& program_dir,
                           std::string_view year) {
  // Rule 3: every file read and converted first.
  const std::vector<TableSource> sources = read_sources(source_dir);
  const fs::path catalogue_file = source_dir / "catalogue.txt";
  const std::vector<CatalogueTag> catalogue = read_catalogue(catalogue_file);

  const TableSource* partner_layout = find_source(sources, "program", "partner");
  if (!partner_layout) throw std::runtime_error("no program/partner.tbl in " + source_dir.string());
  TableSource partner = read_rows_only(company_dir / "partner.tbl", *partner_layout);
  if (partner.rows.size() != 1) throw TblError(partner.file, 0, "the register row of one company is one row");
  put_year(partner, year);
  const Rows partner_rows = convert(partner);
  const std::string code = company_code(partner, partner_rows[0]);

  std::map<std::string, TableSource> books;
  if (fs::is_directory(company_dir / "books"))
    for (const fs::path& file : sorted_entries(company_dir / "books", false)) {
      const std::string name = rt::core::lower(file.stem().string());
      const TableSource* layout = find_source(sources, kTemplateFolder, name);
      if (!layout || shared_table(name)) throw TblError(file, 0, "no company table " + name + " among the templates");
      TableSource rows = read_rows_only(file, *layout);
      put_year(rows, year);
      books.emplace(name, std::move(rows));
    }
  std::vector<std::pair<const TableSource*, Rows>> tables;
  for (const TableSource& t : sources) {
    if (folder_of(t) != kTemplateFolder || shared_table(t.name)) continue;
    const auto own = books.find(t.name);
    const TableSource& chosen = own == books.end() ? t : own->second;
    tables.emplace_back(&chosen, convert(chosen));
  }
  std::map<std::string, Tags> tags;
  for (const CatalogueTag& tag : catalogue)
    if (tag.folder == kCompanyFolder) tags[tag.table].push_back(&tag);

  // Rule 2: the register and the folder as they stand decide whether anything is written.
  const auto partner_file = rt::core::fs::find_existing(program_dir / "partner.dbf");
  if (!partner_file) throw std::runtime_error("no partner.dbf in " + program_dir.string() + ": lay out the program folder first");
  auto& ws = rt::dbf::workspace();
  ws.select(0);
  rt::dbf::WorkArea& area = ws.open(*partner_file, "PARTNER", {rt::dbf::OpenMode::shared, false});
  const int area_number = ws.current_number();
  struct Closer {
    rt::dbf::Workspace& ws;
    int number;
    ~Closer() { ws.close(number); }
  } closer{ws, area_number};
  if (registered(area, code)) return CompanyOutcome::registered;
  const fs::path folder = rt::core::fs::resolve(program_dir / code);
  if (!rt::core::fs::list(folder, "*.dbf").empty()) return CompanyOutcome::folder_in_use;

  // Rule 1: the books first, so a register row never points at a half-made folder.
  for (const fs::path& dir : {folder, rt::core::fs::resolve(program_dir / "RTF" / code)})
    if (!rt::core::fs::make_dir(dir)) throw std::runtime_error("cannot create " + dir.string());
  try {
    for (const auto& [t, rows] : tables) write_table(*t, rows, tags[t->name], catalogue_file, folder / (t->name + ".dbf"));
  } catch (...) {
    // Half a company would stand in the way of the next run (rule 2): take back what was written.
    for (const auto& entry : tables) remove_table_files(folder / (entry.first->name + ".dbf"));
    throw;
  }

  area.append_blank();
  for (std::size_t c = 0; c < partner_rows[0].size(); ++c)
    if (!partner_rows[0][c].is_nil()) area.put(static_cast<int>(partner.columns[c]), partner_rows[0][c]);
  area.commit();
  area.unlock();
  area.table().flush();
  return CompanyOutcome::added;
}

}  // namespace etalon
