#include "etalon.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/error.h"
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
          index.create_tag(tag->tag, tag->key, tag->for_expr);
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

}  // namespace etalon
