// Posting: references. A reference (`HIVSZAM`) ties an invoice entry of a sales, purchase or
// general journal to its settlements in bank and cash journals and to an open invoice of the
// opening analytics; here are its check on the header form, the invoice panel under the form,
// the reference picker with its sub-pickers, and the settlement and invoice lists of the line
// editor.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::widgets {
class Browse;
}

namespace posting {

//! VALID of the reference field: false only for a reference used in conflicting places of
//! "E", "S" and "V" journals and the opening analytics. Sets the open-amount proposals to 0.
bool HIVSZAMELL(std::string_view hivszam);

//! The invoice panel under the header form: kind "letorol" removes it (true); "A" shows the
//! opening-analytics invoice of `hivszam`, a journal code of kind "E", "S" or "V" that kind's.
bool HMKIVESZ(std::string_view kind, std::string_view hivszam);

//! What SZLAADATOK finds of one invoice.
struct SzlaAdatok {
  double brutto = 0;    //!< invoice gross, forints
  double dbrutto = 0;   //!< invoice gross, currency
  double kiegy = 0;     //!< settled, forints
  double dkiegy = 0;    //!< settled, currency
  std::string dnem;     //!< currency
  std::string kelte;    //!< document date, "yyyymmdd"
  std::string bizszam;  //!< document number
};

//! The values of the invoice of `hivszam` (kind "A" the opening analytics, else the first
//! letter names the journal kind); also sets the open-amount proposals of the posting state.
SzlaAdatok SZLAADATOK(std::string_view kind, std::string_view hivszam);

//! The reference picker (F3 on `_HIVSZAM`): the chosen reference, none on Esc.
std::optional<std::string> HIVATKOZASOK();
//! The opening-analytics picker: the chosen reference or "".
std::string NYANAL_HIVSZAM();
//! The search by partner: the chosen reference or "".
std::string CEGKERES();
//! The value of the current `tetel` row's reference, in a window.
void HMKIVESZ1();

//! The settlements ("kiegy") or the invoice ("szamla") of the current entry's reference, in a
//! window; true when anything was listed.
bool SZLAINFO(std::string_view mode);

//! The partner-name column of a reference browse over `tetel` or (any other name) `anal_fej`.
std::string SHB_H(std::string_view table);
std::string SHOWB_H(rt::widgets::Browse& browse, std::string_view table);

//! The length of the longest trimmed text in `column` (0-based) of `rows`, at least `minimum`.
std::size_t MHOSSZ(const std::vector<std::vector<std::string>>& rows, std::size_t column, std::size_t minimum);

}  // namespace posting
