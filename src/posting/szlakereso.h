// The invoice quick search: invoices by document date, partner, forint value
// and side, across the invoice, cash and general journals and the opening
// analytics, each with its gross and what has been paid on it.
//
//   Rule 1: the collection (`KERES_SOROK`) is a stage of its own: it asks
//   nothing and shows
//           nothing, and reads `tetel` and the invoice objects under aliases of
//           its own, so the caller's TETEL keeps its order, scopes and record.
//   Rule 2: a reference makes one row, whatever its case; an entry without a
//   reference makes
//           a row of its own, and such a row takes no settlements and no
//           exchange differences (the settlements of an empty reference would
//           be every payment without one).
//   Rule 3: a cash-journal row that already counts its own payment (a cash
//   entry with a VAT
//           category settles itself) takes no settlements of its reference on
//           top.
//   Rule 4: rows stand in document-date order; rows of one date keep the order
//   of collection. Rule 5: the screen runs inside the header form's read too:
//   the key bindings are saved on
//           entry and given back on every way out.
#pragma once

#include <vector>

#include "services/ujfokpr_nyelv.h"

namespace posting {

using services::SzlaKeresFeltetel;
using services::SzlaKeresSor;

//! `KERES`'s collection, steps 1 to 8, for the search values `f` (a date range
//! with both ends, a value range with its end not below its start).
std::vector<SzlaKeresSor> KERES_SOROK(const SzlaKeresFeltetel& f);

//! The search form and the result window ("Számla gyorskereső", Alt-X).
void SZLA_KERES();

}  // namespace posting
