// The shipped-data text files: each table's .tbl (its fields and the rows shipped in it) and the
// catalogue of index tags, read strictly so a slip stops the build with its file and line.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/dbf/structure.h"

namespace etalon {

//! A fault in a .tbl file; the message starts "file:line: ".
class TblError : public std::runtime_error {
 public:
  TblError(const std::filesystem::path& file, std::size_t line, const std::string& what);
};

//! One .tbl file as written: the fields in table order and the rows as UTF-8 cells.
struct TableSource {
  std::filesystem::path file;
  std::string name;                 //!< the table name: the file name without .tbl, lower case
  std::vector<rt::dbf::Field> fields;
  std::vector<std::size_t> columns; //!< the field (index into fields) of each CSV column
  struct Row {
    std::size_t line = 0;           //!< where the row starts in the file
    std::vector<std::string> cells; //!< one per column, UTF-8 as written
  };
  std::vector<Row> rows;
};

//! Reads the text of a .tbl file; `file` names it in errors. Throws TblError.
TableSource parse_tbl(std::string_view text, const std::filesystem::path& file);
//! Reads a .tbl file from disk. Throws TblError (an unreadable file is line 0).
TableSource read_tbl(const std::filesystem::path& file);

//! Reads a rows-only file: comments, then "[rows]" and the CSV as in a .tbl, with the fields of
//! `layout` (a shipped table), so that rows kept elsewhere can never drift from that layout. A
//! "[fields]" section of its own is refused. Throws TblError.
TableSource parse_rows_only(std::string_view text, const std::filesystem::path& file, const TableSource& layout);
TableSource read_rows_only(const std::filesystem::path& file, const TableSource& layout);

//! The value a cell stores into its field: C and M text converted to code page 852, N a number
//! with the field's decimals, L a logical; nil for an empty cell (the field stays blank).
//! A text too long for a C field, a character 852 lacks, a number that does not fit the width
//! and decimals or a logical other than T/F throws TblError at `line`.
rt::core::Value cell_value(const rt::dbf::Field& field, const std::string& cell,
                           const std::filesystem::path& file, std::size_t line);

//! The folder words of the catalogue. The first four are where a catalogued table lives, spelt as
//! the program's locations are; a table of kUncatalogued has index definitions that nothing
//! rebuilds (the report templates, whose copies get their own tags).
inline constexpr const char* kCatalogueFolders[] = {"company", "etalon", "konyv", "program"};
inline constexpr const char* kUncatalogued = "none";

//! One line of the catalogue: a tag of a table that has index definitions.
struct CatalogueTag {
  std::size_t line = 0;
  std::string table, folder, tag, key, for_expr;
};

//! The lines of a catalogue ("<table> <folder> <tag> | <key> | <for>", '#' comments); `file`
//! names it in errors. Throws TblError naming the line of a malformed one. Besides the shape of
//! each line it holds the rules the program's copy is generated on:
//!   1. table and tag names are lower-case letters, digits and "_";
//!   2. the folder is one of kCatalogueFolders or kUncatalogued;
//!   3. a table's lines stand together (their order is the rebuild order) and name one folder;
//!   4. no tag name repeats within a table, nor its first 10 characters (what the index keeps).
std::vector<CatalogueTag> parse_catalogue(std::string_view text, const std::filesystem::path& file);
std::vector<CatalogueTag> read_catalogue(const std::filesystem::path& file);

}  // namespace etalon
