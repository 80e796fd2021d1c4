// The invoice import: outgoing invoices of an invoice-data XML export read into an invoice list,
// reviewed one by one and posted into the sales journal as one entry per group of items.
//
// Three stages kept apart; the screens drive them and posttool calls them without a screen:
//
//     file ──OLVAS──▶ ImportFajl ──ATTEKINT, VSZ_AZONOSITAS──▶ Attekintes ──LEKONYVEL──▶ tables
//     (reading)        (invoice list, marks)   (the review's values)            (entries, v_szlafej)
//
//   Rule 1: the reader streams the file (libxml2's text reader): one `szamla` subtree is in
//           memory at a time, so an export of any size the format allows is read with bounded
//           memory. One walk over each invoice's subtree takes every first occurrence.
//   Rule 2: a file is read whole or refused whole, before anything is shown: not a regular file,
//           beyond 1 GB, not well-formed, with a DOCTYPE, without `export_datuma` or
//           `export_szla_db`, with more invoices or items than the list holds, or with an amount
//           or an invoice date that is not one. Nothing of a refused file is kept.
//   Rule 3: the mark of an invoice (KONYVELT): "*" when `v_szlafej` holds its number with its
//           issue date (written whole, rule 5); "!" when not, but a live entry carries an
//           import id with that number and date (an import cut short); else blank.
//   Rule 4: every check of F10 (F10_HIBA) runs before the first write; a refused invoice leaves
//           every table as it was.
//   Rule 5: LEKONYVEL holds the `v_szlafej` file lock from the mark test to the invoice's
//           `v_szlafej` row, so two workstations never post one invoice. Under it: the mark
//           is tested again, `v_szlafej` rows of this invoice no live entry carries go with
//           their items, the import id is taken, then the entries with their rate rows,
//           lines and cost-object rows, the items, and the `v_szlafej` row last: a kill
//           leaves either nothing, entries without their invoice ("!"), or the whole ("*").
//           No question waits under the lock; the review of the new entries comes after it.
//   Rule 6: lines are written only by the line writer (KONTIRFELIR) with the new entry in hand,
//           which keeps the turnovers and the central-bank forints as every save does.
//   Rule 7: a partner is found by the exact trimmed upper-case name or whole foreign tax
//           number (the 8 digits of a Hungarian one stay a prefix); an empty invoice value
//           never replaces a stored one; a new code is chosen and appended under the `vsz`
//           file lock, so no code is given twice.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/procedfok.h"
#include "posting/konyvel_kp.h"

namespace currency {

// ---- The invoice list ---------------------------------------------------------------------------

//! One item of an invoice as read.
struct ImportTetel {
  std::string nev;     //!< item name (60)
  double netto = 0;    //!< net value
  std::string kulcs;   //!< rate text as read (10)
  double afa = 0;      //!< VAT
  double brutto = 0;   //!< gross value
  std::string kkod;    //!< posting code (3), the default until the review sets it
  std::string afamod;  //!< VAT category (2)
  char elojel = ' ';   //!< '-' when the net or the gross is negative
  std::string mentes;  //!< exemption code: "AM", "AN" or ""
};

//! One invoice of the list: the 19 values and its items in file order.
struct ImportSzamla {
  std::string vevonev, irsz, varos, utca, adoig;
  std::string bizszam;                  //!< invoice number as read (30)
  std::string kelte, teljdat, fizhat;   //!< yyyymmdd or ""
  std::string fizmod;                   //!< payment method text (30)
  std::string dnem;                     //!< currency, "HUF" for the forint's names
  bool kozv = false;                    //!< an item is a public service
  std::string jel = " ";                //!< the mark: " ", "*" or "!" (rule 3)
  double netto = 0, afa = 0, brutto = 0;  //!< totals of `vegosszeg`
  std::string tipus;                    //!< invoice type ("3" modifying, "4" cancelling)
  std::string eredeti;                  //!< number of the invoice it modifies (30)
  std::string cs_adoig;                 //!< buyer's group id
  std::vector<ImportTetel> tetelek;
};

//! The header elements of an export; none for an element the file lacks.
struct ImportFej {
  std::optional<std::string> export_datuma, export_szla_db, kezdo_ido, zaro_ido, kezdo_szla_szam, zaro_szla_szam, nev;
};

struct ImportFajl {
  ImportFej fej;
  std::vector<ImportSzamla> szamlak;
};

//! The most invoices and items of one invoice the list holds.
inline constexpr std::size_t kMaxSzamla = 99999;
inline constexpr std::size_t kMaxTetel = 9999;
//! The largest file read (rule 2).
inline constexpr unsigned long long kMaxFajl = 1ull << 30;

//! Reads an export (rule 1): its invoice list with blank marks, or the message refusing it
//! (code page 852, lines split by ";").
std::variant<ImportFajl, std::string> OLVAS(const std::string& path);

//! The marks' two tables (`v_szlafej`, `tetel`) held open for a run of invoices, so that each
//! invoice's mark and ids are read without opening and closing them again: a second import of
//! a file asks both of every invoice, and the opens and closes were most of its work beyond the
//! reading. Each question reads the tables as they stand then (what the run or another
//! workstation posted since shows), and sets the order it needs, since the review and the
//! write of an invoice use the same areas in between (every user opens these tables shared in
//! the company's folder, so the areas stay the ones it opened). Holding them holds no lock.
//! Each holds its tables in an owner's name of its own: a question on its own (KONYVELT) while
//! a run's Jelek lives would otherwise close the run's areas as its scope ends.
class Jelek {
 public:
  Jelek();
  //! The mark of an invoice (rule 3).
  std::string jel(const ImportSzamla& szamla);
  //! The ids of the live entries an invoice marked "*" or "!" stands in: for "*" those carrying
  //! its `v_szlafej` rows' import ids and not reversed, for "!" every one carrying an import id
  //! with its number and issue date.
  std::vector<std::string> tetelek(const ImportSzamla& szamla, const std::string& jel);

 private:
  framework::OwnerScope tables_;
  rt::dbf::WorkArea& fej_;
  rt::dbf::WorkArea& tetel_;
};

//! The mark of an invoice in the open company (Jelek::jel, the tables opened for it alone).
std::string KONYVELT(const ImportSzamla& szamla);
//! The ids an invoice stands in (Jelek::tetelek, the tables opened for it alone).
std::vector<std::string> konyvelt_tetelek(const ImportSzamla& szamla, const std::string& jel);
//! Every invoice's mark renewed.
void jelol(ImportFajl& fajl);
void jelol(ImportFajl& fajl, Jelek& jelek);

// ---- The review -----------------------------------------------------------------------------------

//! What the import menu fixes for every invoice of a run.
struct ImportBeallitas {
  std::string naplo;       //!< the sales journal
  std::string kkod;        //!< default posting code: the journal's template with IMPORT "I"
  std::string afamod;      //!< its category
  std::string elotag;      //!< reference prefix ("elotag_vevo")
  bool mnb = false;        //!< the central-bank rate is recorded (ARFALKALM "I")
  std::string konyveles;   //!< default posting date, "" for the issue date
};

//! The settings of journal `naplo` in the open company; the posting date stays empty.
ImportBeallitas beallitas(const std::string& naplo);

//! One row of the review's item browse (also its sum row).
struct TetelSor {
  std::string nev;
  double netto = 0, afa = 0, brutto = 0;
  std::string kulcs;     //!< rate text as read
  std::string afakulcs;  //!< rate code: "18", "27", "05", "AM", "AN", "0" or "??"
  std::string kkod, afamod;
  char elojel = ' ';
};

//! The values the review shows and the write stores.
struct Attekintes {
  std::string bizszam, vevonev, adoig, cs_adoig, irsz, varos, utca;
  std::string szoveg, hivszam, konyveles, afadat, fizmod, kod;
  std::string kelte, teljdat, fizhat, dnem, tipus, eredeti;
  bool kozv = false;
  double arf = 0, mnbarf = 0;
  bool mnb = false;            //!< the central-bank rate is recorded and the invoice is in currency
  bool partner_nezni = false;  //!< the partner form should be opened (VSZ_AZONOSITAS)
  std::vector<TetelSor> sorok;
  TetelSor osszesen;           //!< the sum row
  bool vegosszeg = false;      //!< the sum row holds the file's totals ("Számla végösszesen:")
  std::string jel;             //!< the mark when the review opened
};

//! The rate code of a rate text and an item's exemption code, before the code-table check.
std::string afakulcs_kod(const std::string& kulcs, const std::string& mentes);
//! The posting date of an invoice: the default, or the issue date when the default is empty or
//! later; an earlier default only on the balance day of an earlier year, as the header form keeps it.
std::string konyvelesi_datum(const std::string& alap, const std::string& kelte);
//! The payment-method code of a text: a one-character `fmkod` code, else by `IMPKOD`, else "?".
std::string fizmod_kod(const std::string& szoveg);

//! The review's values of an invoice (steps 1, 2, 4 to 6); a missing currency is added to
//! `devtabla` when its code is one. The partner is identified apart (VSZ_AZONOSITAS).
Attekintes ATTEKINT(const ImportSzamla& szamla, const ImportBeallitas& b);
//! The partner of the review (rule 7): its code in `a.kod`, `a.partner_nezni` when it needs a
//! look; the `vsz` row found is completed from the invoice, or a new one appended.
void VSZ_AZONOSITAS(Attekintes& a);

// ---- The write ---------------------------------------------------------------------------------

//! The stops of F10 (rule 4): the first message, none when the invoice may be posted.
std::optional<std::string> F10_HIBA(const Attekintes& a, const ImportBeallitas& b);
//! Two item rows of opposite sign under one posting code (the warning of F10).
bool ellentetes_elojel(const Attekintes& a);

//! What LEKONYVEL did.
struct Lekonyveles {
  std::string uzenet;                       //!< why nothing was written; "" when posted
  std::string szazon;                       //!< the import id
  std::vector<posting::ImportSor> tetelek;  //!< the new entries for the review
};

//! The write (rule 5): the invoice's entries, items and `v_szlafej` row. The `v_szlafej` lock
//! is let go on return.
Lekonyveles LEKONYVEL(const Attekintes& a, const ImportBeallitas& b);

// ---- A run of invoices ----------------------------------------------------------------------

//! The tables the review and the write of an invoice open, held open while a run of invoices is
//! reviewed and posted: each function still opens its tables in its own name, finds them open
//! and only selects them, and its scope puts back their order and record, where opening and
//! closing them again for every invoice took most of an invoice's time. Holding a table open
//! holds no lock (locks.h rule 1).
//! A run that only meets invoices already posted reviews none: with `mind` false only the
//! marks' tables are held (a second import of a file is mostly that), and mind() opens the rest
//! before the first review.
class ImportTablak {
 public:
  explicit ImportTablak(bool mind = true);
  void mind();

 private:
  framework::OwnerScope tables_{"SZLAIMP.TABLAK"};
  bool mind_ = false;
};

// ---- Screens -----------------------------------------------------------------------------------

//! The import menu of the journal in hand ("Számla import").
void SZLAIMP();

}  // namespace currency
