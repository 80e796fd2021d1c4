// Moving structure and records between tables: copy a structure, the structure table
// (one row per field) and back, and appending the records of another table by field name and type.
#pragma once

#include <filesystem>

#include "runtime/dbf/structure.h"

namespace rt::dbf {

class Table;
class WorkArea;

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

}  // namespace rt::dbf
