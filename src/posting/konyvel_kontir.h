// Posting: the line editor of one entry, in its forint view or its currency view, and the run
// of one entry (header form, then lines) for the journal browse and the invoice-import review.
//
//   Rule 1: the lines live in KONTIR only while the entry is edited; nothing of them reaches
//           the tables before the entry check passes on Esc in the forint view, and then only
//           through the line writer, so leaving without saving leaves every turnover as it was.
//   Rule 2: what the editor writes into the stored entry at once (the text from a template,
//           the document type, the custom filters, the note) is written under the entry lock,
//           after the entry is found again by its id; `AJANLAS` of `razon` under its record lock.
//   Rule 3: a key whose bar item is inactive does nothing: the bar and the keys are one table.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/procedfok_menu.h"
#include "posting/konyvel_muv.h"

namespace rt::widgets {
class Browse;
}

namespace posting {

//! Runs one entry of kind `kind` (1 new, 2 existing, 3 invoice import, 4 cash voucher): "ok",
//! "torolt", "" or (a new entry left in the header form) "megszakitotta".
std::string KONTIROZ(int kind);

//! The top row of the line view on a screen of an entry: under the header (rows 3 to 14), so
//! that its totals stay above the four rows of the bar.
inline constexpr int kKontirTop = 15;

//! The line editor: top row, mode ("konyvel", "javito", "stornozott", "lekerdezhet", "lapoz",
//! "kirak"), view currency and entry kind. "ok", "torolt" or ""; mode "kirak" returns "".
std::string KONTIR_TBROWSE(int top = 30, std::string_view mode = "konyvel", std::string_view view = "HUF",
                           int kind = 0);

//! What the bar of the line editor depends on.
struct KontirSavAllapot {
  std::string_view mode = "konyvel";  //!< the editor's mode
  bool deviza_nezet = false;          //!< the currency view is shown
  char jog = '1';                     //!< the user's right digit for the journal's kind
  int kind = 0;                       //!< entry kind (1 new, 2 existing, 3 import, 4 voucher)
  char fajta = ' ';                   //!< journal kind letter
  bool deviza_tetel = false;          //!< the entry is in a foreign currency
  std::string_view afamod;            //!< the entry's VAT category (trimmed)
};

//! The bar of the line editor for its mode and view: every item with its key and whether it is
//! active. The items stand on the bottom rows in their order; what does not fit goes to the
//! pop-up.
framework::Menu KONTIRUZTOMB(const KontirSavAllapot& allapot);

//! Keeps the cursor of a line view off its middle column, stepping on in the direction it came
//! from (`last_col` the column it stood on before, kept here).
void step_over_middle(rt::widgets::Browse& browse, int& last_col);

//! Where the browse's cursor stands in KONTIR.
KontirHely kontir_hely(rt::widgets::Browse& browse);

//! Changes the cell under the cursor (account or amount); `first_key` is typed into the field
//! first (0 none). True when something changed.
bool MODSOR(rt::widgets::Browse& browse, std::string_view currency, int first_key = 0);
//! Asks a new line (account and amount) on the cursor's side on the first row of the browse.
//! False on Esc.
bool UJSOR(rt::widgets::Browse& browse, std::string_view currency, int first_key = 0);
//! Deletes the line under the cursor after asking; the halves are packed again. True when
//! deleted.
bool SORTORLES(rt::widgets::Browse& browse, std::string_view currency);
//! What every deletion of a half does to the array (`kontir`, KONTIR's rule 1): the half at
//! `hely` blanked, then the debit halves in their order each with a blank credit half, and
//! every credit half in its order into the first pair whose credit half is free. An empty
//! result keeps one blank pair, as the editor shows it.
void torles_utan(std::vector<KontirSor>& kontir, const KontirHely& hely);

}  // namespace posting
