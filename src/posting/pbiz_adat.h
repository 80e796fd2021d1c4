// The petty-cash program's tables as posting reads them: its cash desks, and
// the one link it keeps to our books, the id of the entry a voucher was posted
// as.
//
//   Rule 1: the folder belongs to another program. Each table is found whatever
//   the case of
//           its name, opened shared without any index file, read through to its
//           end and closed again before anything is answered; nothing of ours
//           is ever made there.
//   Rule 2: a table that is missing, cut short, promises more records than it
//   holds, or
//           lacks a field read here (or has it of another type) makes its
//           answer "none" (std::nullopt), never an error of the program: the
//           caller tells the user.
//   Rule 3: the only write is the voucher link `TAZON` of a header record,
//   under that
//           record's lock, with the record read again under the lock.
//   Rule 4: a desk is offered only when its code is a plain part of a file name
//   (not empty,
//           no "/", "\", "..", no control byte): the desk's tables are named
//           after it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posting/konyvel.h"

namespace posting {

//! The petty-cash folder of the company: `drive_root`(`drive`) / `dir` /
//! `ceg_kod`, with a
//! "\" of `dir` read as "/", its leading separators dropped and the company
//! code in 1250. Empty when all three are empty.
std::filesystem::path hp_mappa(std::string_view drive, std::string_view dir, std::string_view ceg_kod);

//! "HP_FEJ.DBF" and "PENZTAR.DBF" stand in `folder`: it is a usable petty-cash
//! folder.
bool hp_hasznalhato(const std::filesystem::path& folder);

//! A code that names a desk's tables (rule 4).
bool hp_penztarkod_ok(std::string_view code);

//! The forint desks of `penztar` in record order, counters 0 (rule 4 applied);
//! none when the table cannot be read whole (rule 2).
std::optional<std::vector<PenztarSor>> hp_penztarak(const std::filesystem::path& folder);

//! Blanks the link of the voucher that names the entry `id`, in the header
//! tables of every desk of `folder` (rule 3). A table that cannot be read is
//! passed over: the entry goes whatever the other program's data. True when a
//! link was cleared.
bool hp_kapcsolat_torol(const std::filesystem::path& folder, const std::string& id);

}  // namespace posting
