// Repairs of the books that the database check and the year end share: the running turnovers
// of the chart recomputed from the posting lines, and duplicate account numbers removed.
//
//   Rule 1: every repair is a plain field update or delete under the record's lock; nothing is
//           asked and nothing is undone, so a repair cut short is finished by running it again.
//   Rule 2: a turnover is written only when the lines' sum, rounded to the fillér, differs
//           from it: a repair of sound books writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::dbf {
class WorkArea;
}

namespace currency {

//! The database check and repair of the open company: `full_run` true from the company menu and
//! after archiving, false for the once-per-company version run that the company check starts.
//! Lists what it repaired and what the user must look at in the report "HIBANAPL".
void RENDBERAK(bool full_run = true);

//! One row of the check's report: A the posting id (or account, or nothing), B and C texts.
struct CheckRow {
  std::string a, b, c;
  bool operator==(const CheckRow&) const = default;
};

//! The check and its repairs without a screen: the company held, its indexes rebuilt, the
//! version step while the company key "ver_3.2" is empty, in the full run every repair, the
//! indexes rebuilt again. The rows of the report, in the order found (rendbera_check.cpp).
std::vector<CheckRow> check_company(bool full_run);

//! Sets T_FT and K_FT of every account, or only of `account`, to the sums of the ERTEK of its
//! "tart" and "kov" lines.
void SZAMLA_EGYENLEG(std::optional<std::string_view> account = std::nullopt);

//! Removes duplicate account numbers from "szamla": of two accounts with one number the one
//! without a mark in EREDETI goes (the second when neither or both have one). With `recompute`
//! the turnovers of every number that had a duplicate are recomputed.
void SZLAKERET_RENDBERAK(bool recompute = true);

//! A posting an opening (JEL 1) or a closing (JEL 2) of a year made, as "ev_azon" lists it.
struct ListedPosting {
  std::string tazon;
  std::uint32_t recno = 0;  //!< its "ev_azon" row
};
//! The live "ev_azon" rows of `year` with JEL `jel`, in tag ev1 order (`ev_azon` is moved).
std::vector<ListedPosting> listed_postings(rt::dbf::WorkArea& ev_azon, std::string_view year, int jel);

//! Undoes a year end that a kill or a dead workstation left half done, in an order that is
//! itself safe to cut: an interrupted or unlocked closing of the last year (ZARAS blank or
//! "????????" while "ev_azon" lists closing postings of it), or an interrupted opening (a last
//! year without NYITAS after a locked year). The listed postings and their lines go, every
//! turnover is recomputed from the lines, then the state is set back and the marker goes last.
//! The findings, one per repair, as the database check lists them.
std::vector<std::string> repair_interrupted_year_end();

}  // namespace currency
