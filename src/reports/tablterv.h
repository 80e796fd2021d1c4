// The designer of the company's own tables: the tables, their numbered rows, the accounts of
// an item row and the rows a sum row adds or subtracts, kept in `tablfej`, `tabltet` and
// `tabltet1`, and the screens that edit them.
//
//   Rule 1: `SOR` 0 marks an account term, so row number 0 is never given to a new or a
//           changed row (1 to 9999), never marked in a sum, and deleting or renumbering a
//           stored row 0 leaves the account terms of the table alone.
//   Rule 2: a row gets a new number by copy, repoint, delete: the row appended under its new
//           number, then its own terms and the terms naming it moved, then the old row
//           removed; renumbering the whole table moves the rows getting a lower number in
//           ascending order, then those getting a higher number in descending order. No two
//           rows ever share a number, and a kill leaves at most one row twice, never a term
//           that `TABLARENDBERAK` would delete.
//   Rule 3: the terms of a sum are chosen in memory (the marks `JEL` and `MUVELET` are never
//           written, so two users choosing sums of one table cannot mix their marks), and only
//           the difference is written: new terms first, a changed operation in place,
//           removals last.
//   Rule 4: a table code is the first free one of "01" to "99"; with none free nothing is
//           stored ("Nincs szabad táblázat kód (01 - 99).").
//   Rule 5: every write takes the record's lock for that write only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/tabla.h"

namespace reports {

// ---- The data ------------------------------------------------------------------------------

//! The first free table code, "" when "01" to "99" are all used (rule 4).
std::string tabla_uj_kod();
//! Deletes every term of table `kod` whose own row is gone or whose referred row (`SOR` not 0)
//! is gone.
void TABLARENDBERAK(std::string_view kod);
//! Deletes every row and term of table `kod` and the table.
void tabla_torles(std::string_view kod);
//! A copy of table `kod` named `nev` with every row and term under the first free code; the
//! new code, "" when none is free (rule 4).
std::string tabla_masol(std::string_view kod, std::string_view nev);
//! Deletes row `sorsz` of table `kod`: its own terms, every term naming it (rule 1), the row.
void sor_torles(std::string_view kod, int sorsz);
//! Row `regi` of table `kod` gets number `uj` (rule 2); nothing when they are equal.
void sor_atszamoz(std::string_view kod, int regi, int uj);
//! `ATSORSZ` without a screen: the rows in number order get 10, 20, 30 ... (rule 2).
void ATSORSZ(std::string_view kod);
//! `SORSZELL`: "" when row number `uj` may be stored for the row now numbered `regi` (none: a
//! new row), else the message: "Létező sorszám, nem adható." or the range of rule 1.
std::string SORSZELL(std::string_view kod, std::optional<int> regi, int uj);
//! `TABLA_SOR`'s store: a new row (`regi` none) appended, or row `regi` renumbered (rule 2),
//! its own terms dropped when its kind changed, its caption and kind written.
void sor_mentes(std::string_view kod, std::optional<int> regi, int sorsz, std::string_view nev, int jellemzo);
//! Appends the account term {`szamla`, `ertek`} to row `sorsz` of table `kod`.
void szamla_tag_uj(std::string_view kod, int sorsz, std::string_view szamla, int ertek);
//! Writes the terms of sum row `sorsz` as `tagok` (rule 3).
void osszeg_tagok_ment(std::string_view kod, int sorsz, const std::vector<TablaTag>& tagok);
//! Whether marking row `jelolt` in sum row `osszeg` is refused: the message, or "".
std::string TSOROK_jeloles(const TablaTerv& t, int osszeg, const std::vector<TablaTag>& jelolt_tagok, int jelolt);

// ---- The screens ----------------------------------------------------------------------------

//! "8 - Táblázat tervezés".
void TABLATERV();
//! The row editor of table `kod` (from the designer, and from F8 of the print list).
void TABLATERV_SOROK(std::string_view kod);

}  // namespace reports
