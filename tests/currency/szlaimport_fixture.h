// The posting templates of the sales journal "E00" that the invoice import's tests post by:
// "001" 311 / 911 + 467 with category "EB", the journal's import template; "002" 311 / 911 + 912
// without VAT line; "003" 311 / 911; "004" on the subdivided account "3", which no line may take.
// And xmllint's word on the exports the tests make up.
#pragma once

#include <string>
#include <vector>

#include "../posting/posting_company.h"
#include "../support/program_run.h"

namespace currency::testing {

//! Adds the accounts and templates through the fixture's `add(table, rows)`.
template <class Add>
void szlaimport_sablonok(Add add) {
  add("szamla", {{{"KOD", "912"}, {"NEV", "Export árbevétel"}}, {{"KOD", "3"}, {"NEV", "KÖVETELÉSEK"}}});
  add("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}, {"NEV", "Belföldi értékesítés"}, {"AFAMOD", "EB"}, {"IMPORT", "I"}},
                   {{"NAPLO", "E00"}, {"KOD", "002"}, {"NEV", "Kétféle árbevétel"}},
                   {{"NAPLO", "E00"}, {"KOD", "003"}, {"NEV", "Bruttó árbevétel"}},
                   {{"NAPLO", "E00"}, {"KOD", "004"}, {"NEV", "Hibás számla"}}});
  add("g_tart", {{{"KOD", "E00001"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}},
                 {{"KOD", "E00002"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}},
                 {{"KOD", "E00003"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}},
                 {{"KOD", "E00004"}, {"SZAMLA", "3"}, {"SZAZALEK", "100"}}});
  add("g_kov", {{{"KOD", "E00001"}, {"SZAMLA", "911"}, {"SZAZALEK", "79"}},
                {{"KOD", "E00001"}, {"SZAMLA", "467"}, {"SZAZALEK", "21"}},
                {{"KOD", "E00002"}, {"SZAMLA", "911"}, {"SZAZALEK", "50"}},
                {{"KOD", "E00002"}, {"SZAMLA", "912"}, {"SZAZALEK", "50"}},
                {{"KOD", "E00003"}, {"SZAMLA", "911"}, {"SZAZALEK", "100"}},
                {{"KOD", "E00004"}, {"SZAMLA", "911"}, {"SZAZALEK", "100"}}});
}

//! xmllint is installed: a test checking exports with it skips the check cleanly without it.
inline bool has_xmllint() { return support::shell_output("command -v xmllint >/dev/null 2>&1"); }

//! What `xmllint --noout` says of a file it refuses; "" when it accepts it.
inline std::string xmllint_says(const std::string& file) {
  std::string out;
  if (support::shell_output("xmllint --noout " + support::quoted(file) + " 2>&1", &out)) return "";
  return out.empty() ? "xmllint refused " + file : out;
}

}  // namespace currency::testing
