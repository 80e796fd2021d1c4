// The build of the shipped tables: every <folder>/<table>.tbl of the source folder becomes
// <folder>/<table>.dbf (with its .fpt, and its .cdx when the catalogue gives it tags) in the
// output folder, every source checked before any table is written.
#pragma once

#include <filesystem>
#include <vector>

#include "tbl.h"

namespace etalon {

//! Catalogue tags of the "company" folder belong to the templates in "etalon": those are built
//! in each company's own folder, so the shipped templates carry no index.
inline constexpr const char* kCompanyFolder = "company";
inline constexpr const char* kTemplateFolder = "etalon";

//! Every .tbl file one folder below `source_dir`, parsed, ordered by folder then table name.
//! Throws TblError for a malformed file and std::runtime_error when there is none at all.
std::vector<TableSource> read_sources(const std::filesystem::path& source_dir);

//! The folder a table belongs to ("program", "etalon", "konyv"): the one its .tbl file is in.
std::string folder_of(const TableSource& t);
//! Where the table of `t` is written under `out_dir`.
std::filesystem::path output_path(const TableSource& t, const std::filesystem::path& out_dir);

//! Reads and checks every source and `source_dir`/catalogue.txt (when there is one), then
//! (re)creates every table under `out_dir` with the tags the catalogue gives it outside the
//! company folder (none for a table of kUncatalogued), and removes table files there that no
//! source names any more. A bad source,
//! or a catalogued table without one, stops the build before a single file is touched; a failed
//! write or a tag the engine refuses removes that table's files and throws.
void build(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir);

}  // namespace etalon
