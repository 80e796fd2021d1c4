// Moving structure and records between tables: copy a structure, the structure table
// (one row per field) and back, appending the records of another table by field name and type,
// and reading a table through that another program or an archive left.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "runtime/dbf/structure.h"

namespace rt::dbf {

class Table;
class WorkArea;
struct OpenOptions;

//! Creates an empty table at `target` with the structure of `source`.
void copy_structure(const Table& source, const std::filesystem::path& target);

//! Creates the structure table of `s` at `target`: fields FIELD_NAME C10, FIELD_TYPE C1,
//! FIELD_LEN N5, FIELD_DEC N3, one record per field, names in lower case when `lower_names`.
void write_structure_table(const Structure& s, const std::filesystem::path& target, bool lower_names = false);
//! The structure a structure table describes (its live records, in record order).
Structure read_structure_table(const std::filesystem::path& source);

//! Appends every live record of `source` to the table of `target`, copying the fields whose
//! name and type both tables have (text cut or padded, numbers rounded to the target's decimals,
//! memo text copied); the other fields stay blank. Each record is appended whole, in one write,
//! and unlocked as the program does. Returns the count of records appended.
std::uint32_t append_from(WorkArea& target, Table& source);

//! Opens `file` alone under `alias` with `options`, without any index file, reads every record
//! (deleted ones too) and every memo of it, and hands each record to `visit` standing on it;
//! closes it and selects the area that was current on every way out. The engine throws on what
//! it cannot read (a record cut short, a memo block that is not there), so a table read through
//! to its end is whole; the other fields are decoded from the record's bytes, which cannot fail,
//! and only when `visit` asks for them. Its layout.
Structure read_through(const std::filesystem::path& file, std::string_view alias, const OpenOptions& options,
                       const std::function<void(WorkArea&)>& visit = {});

//! Whether a record read through may be one the reader wants, asked of its stored bytes (the
//! delete flag, then each field at its offset in the layout) before the area stands on it.
using RecordWanted = std::function<bool(const Structure& layout, std::string_view record)>;

//! read_through that hands `visit` only the records `wanted` lets by: a reader after a few
//! records of a long table is spared standing on every other. Every record is still read, so
//! what cannot be read throws as above.
Structure read_through(const std::filesystem::path& file, std::string_view alias, const OpenOptions& options,
                       const RecordWanted& wanted, const std::function<void(WorkArea&)>& visit);

}  // namespace rt::dbf
