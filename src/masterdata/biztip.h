// The document types of a company (`biztip` in the company folder): the sign with which a
// posted document's amounts count, and the type its reversal takes. The picker that chooses
// and extends them, the new-type form, and the lookups posting makes on a line's type.
//
//   Rule 1: a type and its reversal pair have opposite signs; a type is stored only with a
//           pair that exists, so reversing twice comes back to the first type.
//   Rule 2: a type never changes once stored; built-in types (FIX) and types that a posting
//           names are never deleted.
//   Rule 3: `biztip` has no index: it is small, and every lookup reads it in table order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rt::dbf {
class WorkArea;
}

namespace masterdata {

//! The document-type picker: starts on `preset`'s type; `allowed` (codes) keeps only those
//! types; `maintain` offers Ins (a new type) and Del. The chosen KOD; Esc gives the preset (a
//! blank without one) when maintaining, else "".
std::string BIZONYLATTIP(std::optional<std::string> preset = std::nullopt, std::string_view allowed = {},
                         bool maintain = true);
//! The new-type form: true when a type was stored (it is then the current row of `biztip`).
bool BIZTIPUJ();
//! A new type's code: "Létező kód." for a code that exists.
bool BIZELL(std::string_view code);
//! A reversal pair for the type `code` of sign `sign`: an existing type of the other sign.
bool BIZELL1(std::string_view code, std::string_view sign, std::string_view pair);
//! The type's name (25 wide, blanks when unknown); STORNOKOD of the type. Without a code: the
//! type of the current `tetel` row.
std::string BIZTIPNEV(std::optional<std::string> code = std::nullopt);
//! The name read through `biztip`, an area of the company's `biztip` the caller holds open for a
//! run of lookups (its filter is dropped, its record moved), at the cost of no scope per lookup.
std::string BIZTIPNEV(rt::dbf::WorkArea& biztip, std::string_view code);
std::string BIZTIPSTORNO(std::optional<std::string> code = std::nullopt);
//! The sign ("+" or "-") with which a document of type `type` in journal `journal` counts:
//! the type's ELOJEL, "+" for an unknown type, turned round for "N", "V", "X" and "Y" in
//! purchase journals (a journal code beginning "S").
std::string BELOJEL(std::string_view type, std::string_view journal);
//! The same read through `biztip`, as BIZTIPNEV's second form.
std::string BELOJEL(rt::dbf::WorkArea& biztip, std::string_view type, std::string_view journal);
//! The same for the current `tetel` row.
std::string BELOJEL();
//! The sign a type of sign `sign` counts with in journal `journal`: BELOJEL's turn for the
//! exchange-difference types in purchase journals, for callers that read `biztip` once and
//! sign many entries.
std::string sign_in_journal(std::string_view sign, std::string_view type, std::string_view journal);

}  // namespace masterdata
