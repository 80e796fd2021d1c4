// Packing a table so that a kill at any moment leaves either the old table or the packed one:
// the pack runs on a copy in a work folder beside it, which is then moved over the original.
//
//   Rule 1: the original's index goes first, then the packed table takes the original's place
//           in one rename, then its memo and index follow. A kill before the table's rename
//           leaves the old table whole; after it, the packed table whole. Either may be
//           without its index, which the program rebuilds when it opens a table without one.
//   Rule 2: the table must not be open anywhere while it is packed (the caller has closed it).
//   Rule 3: the packing itself is Table::pack on the copy, its index rebuilt by the pack's own
//           change hook; nothing here reads or writes a record. The copy keeps the table's
//           file name, since a key or FOR condition may name the table by it.
#pragma once

#include <filesystem>

namespace rt::dbf {

//! The work folder of pack_by_copy beside the tables; it exists only while a pack runs.
inline constexpr const char* kPackFolder = "_pack";

//! Packs the table at `dbf` (its .dbf path; memo and index beside it) by way of a copy in the
//! folder kPackFolder beside it (rule 1). A missing table is nothing to do.
void pack_by_copy(const std::filesystem::path& dbf);

}  // namespace rt::dbf
