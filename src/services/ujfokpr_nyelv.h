// List languages, help texts and the user manual: the caption lookup every list uses, the
// choice of the list language, names in that language, the translation screen, the numbered
// help texts, the manual's chapter browser and its assembled, justified print form.
//
//   Rule 1: a caption, account name or project name of an existing row never comes out blank
//           because its translation is: an empty text in the chosen language gives the
//           Hungarian one. A caption missing from `forditas` gives the empty text (blanks of
//           the width asked).
//   Rule 2: the list language is LNYELV of the list state (services/ujfokpr_lista.h); only
//           LISTANYELVE and FKONYVNYOMTAT set it. The third language is kept and translated but
//           never offered for lists.
//   Rule 3: every function opens the tables it reads in its own name and leaves the work areas
//           as it found them; the manual browser also puts back the table path and the default
//           folder on every way out.
//   Rule 4: a missing manual folder, `konyv` or `demo` table is told to the user by folder and
//           file name and the function returns; it is never an unrecovered error.
//   Rule 5: the preview reaches the viewer and the printed outputs through the entry points
//           below (the list output lies above this layer); until one is installed, its key
//           only returns to the top of the preview.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/entry_points.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"

namespace services {

// ---- Calls by name: filled by the list output ---------------------------------------------

//! One column of the read-only viewer: heading (centred), the expression giving its value
//! ("lista->sor"; one holding "CELLAK->" reads that cell of the report row), screen width.
struct ViewerColumn {
  std::string heading;
  std::string expression;
  int width = 0;
};

//! The arguments of the read-only viewer of the current work area.
struct ViewerCall {
  int top = 0;  //!< the box, screen rows and columns
  int left = 0;
  int bottom = 0;
  int right = 0;
  bool scroll_bar = true;
  std::vector<framework::MenuItem> bar;  //!< the caller's bar items
  std::string colours;                   //!< "": the first colour string of the scheme
  std::vector<ViewerColumn> columns;
  int mode = 0;        //!< 1: Esc, F2 and F10 end it and are returned
  std::string title;   //!< of its own window
  //! The caller's window to show it in; none: the viewer opens its own over the box.
  std::optional<framework::WindowHandle> window;
};

//! The read-only viewer: 0 after Esc, or in mode 1 the key that ended it (27, -1 F2, -9 F10).
extern framework::EntryPoint<int(const ViewerCall& call)> MEGTEKINTO;
//! Prints the manual: the rows of the open work area `konyv` from its top, or the manual
//! folder's chapters when none is open (document name).
extern framework::EntryPoint<void(std::string document)> WFKONYV;
//! Writes the RTF document of a report code, "flevel" or "felhasznaloi_kezikonyv".
extern framework::EntryPoint<void(std::string code)> RTFNYOMT;

//! What the invoice quick search looks for. Dates "yyyymmdd", "" for no range; values in
//! forints, both 0 for no range.
struct SzlaKeresFeltetel {
  std::string tol;            //!< document date from
  std::string ig;             //!< document date to
  std::string partner;        //!< partner code, "" for every partner
  double ertek_tol = 0;       //!< forint gross from
  double ertek_ig = 0;        //!< forint gross to
  std::string oldal = "B";    //!< "B" purchases, "E" sales, "O" both (code table "EB")
};

//! One invoice the quick search found: the gross and the settled amount of one reference (or
//! of one entry without a reference).
struct SzlaKeresSor {
  std::string kod;       //!< partner code
  std::string hivszam;   //!< reference; "" for an entry without one
  std::string kelte;     //!< document date, "yyyymmdd"
  std::string bizszam;   //!< document number
  std::string naplo;     //!< journal code; "" for an invoice of the opening analytics
  std::string dnem;      //!< currency
  double brutto = 0;     //!< gross, forints
  double dbrutto = 0;    //!< gross, currency
  double kiegy = 0;      //!< settled, forints
  double dkiegy = 0;     //!< settled, currency
};

//! Prints the quick search's result through the report tables (the list output lies above
//! posting, which calls it).
extern framework::EntryPoint<void(const SzlaKeresFeltetel& feltetel, const std::vector<SzlaKeresSor>& sorok)> KINYOMT;

// ---- Captions and names in the list language ----------------------------------------------

//! Width of a caption: the stored text untouched.
inline constexpr int KIV_RAW = -1;

//! The caption of number `kod` in the list language: width -1 raw, 0 trimmed, n cut or padded
//! to n. A number missing from `forditas` gives "" (n blanks).
std::string KIV(int kod, int width = 0);
//! The caption of text id `azonosito` (trimmed, compared upper-cased), as above.
std::string KIV(std::string_view azonosito, int width = 0);

//! Sets LNYELV: 0 without a question when the company's lists are always Hungarian or no first
//! language is named; otherwise the pick list "Lista nyelve:" (Esc: Hungarian).
void LISTANYELVE();

//! The trimmed name of the current `szamla` row in the list language.
std::string SZLANEV();
//! The trimmed name of project number `kod` in the list language; "" when there is none.
std::string TSZNEV(std::string_view kod);

// ---- Screens --------------------------------------------------------------------------------

//! The language names and caption translations ("2 - Nyelvezet" of the service menu).
void NYELVEZET();
//! Shows help text `n` of `demo` read-only (0: nothing).
void DSZOV(int n);
//! Shows the manual chapter `kod` read-only; nothing when the manual has no such chapter.
void KONYVBE(std::string_view kod);
//! The manual's chapter browser ("4 - Felhasználói kézikönyv").
void FKONYV();
//! Assembles the manual, justified, into a work table and offers it for printing.
void FKONYVNYOMTAT();
//! The preview of the work area "lista" (field SOR) as document `name`, with printing.
void KINYOMTAT(std::string_view name);

// ---- The manual --------------------------------------------------------------------------------

//! The manual folder, PATH0 + "konyv", as it exists on disk whatever the case of its name;
//! every reader of the manual (browser, help key, printed and RTF manual) takes it from here.
rt::core::fs::Path manual_folder();
//! The manual `konyv` opened for `owner` as `alias` in chapter order (`sorrend`), its tags made
//! when its index file is missing; nothing, after telling the user which file is missing,
//! when the manual folder holds no manual (rule 4).
rt::dbf::WorkArea* open_manual(framework::OwnerScope& owner, std::string_view alias);

// ---- Text --------------------------------------------------------------------------------------

//! `line` (right-trimmed) justified to `width` by widening its gaps, leftmost narrowest first;
//! unchanged when `next` is empty, when the first word of `next` would have fitted on this line,
//! or when the line has no blank.
std::string JOBBRA(std::string_view line, int width, std::string_view next);

}  // namespace services
