// Master data: posting templates. A template belongs to one journal and gives an entry its
// default VAT category and rate and a split of its amount over debit and credit accounts by
// percentage; kept from the menu, copied into an entry's lines from posting, picked by code.
//
//   Rule 1: a template is a `gazdesem` row keyed by journal + code; its debit and credit
//           splits are the `g_tart` and `g_kov` rows whose KOD is that same six-character key.
//           A code change moves the splits to the new key before the row takes the code.
//   Rule 2: the splits of a template are written only when their editor is left with
//           percentages that add up to 0 on both sides or to 100 on both: first every old
//           split goes, then the new ones are written in table order.
//   Rule 3: in the line table the debit and credit sides of a row are independent; rows pair
//           them by position only. Every change packs both sides upwards, so neither column
//           has a gap and at least one (blank) row stays.
//   Rule 4: editing needs right 8 of the user's rights string at "1" and the journal's right
//           at "1"; without them the screen only shows and copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/kodbe.h"
#include "services/ujfokpr_kontir.h"

namespace masterdata {

//! The template screen of the menu: asks the journal, then shows its templates.
void ESEMENYEK();
//! The printed templates of a journal (F10 of the template screen), filled by the list output.
extern framework::EntryPoint<void(const std::string& naplo)> GLIST;

//! The templates of journal `naplo`. `lines` null from the menu; from posting the entry's
//! KONTIR, which a copied template replaces (then `name` gets its trimmed name). `right` is the
//! user's right digit for the journal's kind.
void GAZDESEM(const std::string& naplo, std::vector<services::KontirSor>* lines, char right, std::string* name);

//! The template picker of a journal: the chosen code, none on Esc.
framework::PickedCode KODKIV_ESEM(const std::string& naplo, int window_mode, const std::string& preset);

//! The template-field check of the picker pattern.
bool KODGET_KKOD(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                 const std::string& naplo);

//! The lines of template `kod` of journal `naplo` as KONTIR rows (what Enter of the template
//! screen copies), and its trimmed name; false when the template is missing or has no lines.
bool esemeny_sorai(const std::string& naplo, const std::string& kod, std::vector<services::KontirSor>& lines,
                   std::string& name);

namespace esemeny {

//! One row of the line table (rule 3): an account "" when its side is empty.
struct GSor {
  std::string tart_szamla;   //!< debit account as stored (10 characters, may end in "*")
  double tart_szazalek = 0;  //!< debit share in percent, 0 to 100
  int tart_tizedes = 0;      //!< decimals the debit share is rounded to, 0 to 2
  std::string kov_szamla;    //!< credit account
  double kov_szazalek = 0;
  int kov_tizedes = 0;
  bool operator==(const GSor&) const = default;
};
using GKontir = std::vector<GSor>;

enum class Oldal : unsigned char { tartozik, kovetel };

//! One side of a row: an account, its share and its decimals.
struct OldalErtek {
  std::string szamla;
  double szazalek = 0;
  int tizedes = 0;
};

//! Without `clear`: whether the table is empty (no row, or one row without accounts). With
//! true an empty table is emptied; with false an empty table gets one blank row. The answer is
//! the emptiness before the change either way.
bool URESGKONTIR(GKontir& sorok, std::optional<bool> clear = std::nullopt);

//! Puts a side into the first row whose side is empty, or a new row (an empty table is
//! emptied first).
void beir(GKontir& sorok, Oldal oldal, const OldalErtek& ertek);
//! The side of row `row` (0-based) emptied, then both sides packed upwards (rule 3).
void torol(GKontir& sorok, std::size_t row, Oldal oldal);

//! The percentages can be stored: both sides sum to 0, or both to 100 (each sum at 2 decimals).
bool szazalek_rendben(const GKontir& sorok);

//! A line table from an entry's KONTIR rows, and KONTIR rows from a line table (amounts 0).
GKontir kontirbol(const std::vector<services::KontirSor>& kontir);
std::vector<services::KontirSor> kontirba(const GKontir& sorok);

//! The category check by journal kind: a sales journal wants a category beginning with "E",
//! a purchase journal one beginning with "B" or "I"; an empty category and other kinds pass.
bool AFAMODELL(char fajta, std::string_view kategoria);

//! The text of a cell of the line table: column 1..7 (account, percent, decimals, separator,
//! account, percent, decimals).
std::string SHBLOCK(const GSor& sor, int column);

}  // namespace esemeny
}  // namespace masterdata
