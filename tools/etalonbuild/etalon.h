// The build of the shipped tables: every <folder>/<table>.tbl of the source folder becomes
// <folder>/<table>.dbf (with its .fpt, and its .cdx when the catalogue gives it tags) in the
// output folder, every source checked before any table is written.
#pragma once

#include <filesystem>
#include <string_view>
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

// ---- A sample company ---------------------------------------------------------------------------
//
// A company kept as text beside the shipped data: "partner.tbl" holds its one register row and
// "books/<table>.tbl" the rows of those company tables that differ from the templates; all are
// rows-only files laid out by the shipped table of the same name. In any cell "@YEAR@" stands
// for the year the company is added in, so its business year and rates stay current.
//
//   Rule 1: the company's folder is made as the company register makes new books: every company
//           template of the etalon folder (the tables shared by all companies excepted), each
//           with the template's own structure and, unless the company gives rows of its own, its
//           rows; then the tags the catalogue gives the company tables, as a re-index makes them.
//   Rule 2: data already there is never touched: a program folder whose register has the
//           company's code, or which has tables in the company's folder, is left as it is.
//   Rule 3: every file is read and checked before the first table is written.

//! What add_company did.
enum class CompanyOutcome {
  added,         //!< the register row and the folder were made
  registered,    //!< the register already has the code: nothing done
  folder_in_use  //!< the folder holds tables while the register lacks the code: nothing done
};

//! Adds the company of `company_dir` to the laid-out program folder `program_dir` (its
//! "partner.dbf" with its index must exist), taking layouts, template rows and tags from the
//! shipped-data sources in `source_dir`; `year` replaces "@YEAR@". Throws TblError for a bad file
//! and std::runtime_error for a program folder it cannot work in.
CompanyOutcome add_company(const std::filesystem::path& company_dir, const std::filesystem::path& source_dir,
                           const std::filesystem::path& program_dir, std::string_view year);

}  // namespace etalon
