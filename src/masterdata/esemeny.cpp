// Master data: posting templates. A template belongs to one journal and gives an entry its
// default VAT category and rate and a split of its amount over debit and credit accounts by
// percentage; kept from the menu, copied into an entry's lines from posting, picked by code.
#include "masterdata/esemeny.h"

#include <algorithm>
#include <functional>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_uz.h"

namespace masterdata {

// Printing is reached by name: this module only calls the entry point, from F10 on the template
// screen, and passes the journal code.
framework::EntryPoint<void(const std::string& naplo)> GLIST("GLIST");

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace esemeny {

namespace {

// Journal codes and template codes share this width, so journal plus code makes a key of six
// characters: "E01" and "12" give "E0112 ".
constexpr int kKodWidth = 3;
constexpr int kNevWidth = 50;
constexpr int kSzamlaWidth = 10;

// Account fields are padded with spaces, so "empty" here means nothing but spaces.
bool blank(std::string_view text) { return alltrim(text).empty(); }

// Rounds halves away from zero. Percentages are compared with 0 and 100 exactly, which sums of
// binary fractions would miss without it.
double round2(double value) { return rt::core::round_half_away(value, 2); }

std::string& szamla_of(GSor& sor, Oldal oldal) { return oldal == Oldal::tartozik ? sor.tart_szamla : sor.kov_szamla; }

// Writes the account, percentage and decimals of one side together and leaves the other side
// alone. A default OldalErtek therefore empties the side.
void set_side(GSor& sor, Oldal oldal, const OldalErtek& ertek) {
  if (oldal == Oldal::tartozik) {
    sor.tart_szamla = ertek.szamla;
    sor.tart_szazalek = ertek.szazalek;
    sor.tart_tizedes = ertek.tizedes;
  } else {
    sor.kov_szamla = ertek.szamla;
    sor.kov_szazalek = ertek.szazalek;
    sor.kov_tizedes = ertek.tizedes;
  }
}

OldalErtek side_of(const GSor& sor, Oldal oldal) {
  if (oldal == Oldal::tartozik) return {sor.tart_szamla, sor.tart_szazalek, sor.tart_tizedes};
  return {sor.kov_szamla, sor.kov_szazalek, sor.kov_tizedes};
}

//! The first row whose side is empty, a new row when none is.
GSor& free_row(GKontir& sorok, Oldal oldal) {
  // A side counts as free when its account is blank, whatever its percentage says. The returned
  // reference points into the vector and is good only until the next row is added or removed.
  auto it = std::find_if(sorok.begin(), sorok.end(), [oldal](GSor& s) { return blank(szamla_of(s, oldal)); });
  if (it != sorok.end()) return *it;
  return sorok.emplace_back();
}

}  // namespace

// Tells whether the table holds no lines: no row, or a single row with both accounts blank.
// `clear` also tidies an empty table: true leaves it without rows, false makes sure it has one
// blank row for the browse to stand on, and no value changes nothing. A table with lines is not
// touched.
bool URESGKONTIR(GKontir& sorok, std::optional<bool> clear) {
  const bool empty =
      sorok.empty() || (sorok.size() == 1 && blank(sorok[0].tart_szamla) && blank(sorok[0].kov_szamla));
  if (empty && clear) {
    if (*clear) sorok.clear();
    else if (sorok.empty()) sorok.emplace_back();
  }
  return empty;
}

void beir(GKontir& sorok, Oldal oldal, const OldalErtek& ertek) {
  // The blank row kept for the browse goes first, along with a percentage it may carry, so the
  // entry starts in a fresh row.
  URESGKONTIR(sorok, true);
  // The sides fill independently: with three debits and one credit, a new credit lands beside the
  // second debit, not in a fourth row.
  set_side(free_row(sorok, oldal), oldal, ertek);
}

void torol(GKontir& sorok, std::size_t row, Oldal oldal) {
  // Empties one side of the row. An index past the end empties nothing, but the table is still
  // packed.
  if (row < sorok.size()) set_side(sorok[row], oldal, {});
  GKontir packed;
  // Packs by rebuilding: debits first, one to a row, then credits into the first free credit side,
  // both in their old order. From A|X, B|Y, C|- with debit A deleted the result is B|X, C|Y. A
  // debit and a credit in the same row are thus not tied to each other.
  for (const GSor& s : sorok)
    if (!blank(s.tart_szamla)) set_side(packed.emplace_back(), Oldal::tartozik, side_of(s, Oldal::tartozik));
  for (const GSor& s : sorok)
    if (!blank(s.kov_szamla)) set_side(free_row(packed, Oldal::kovetel), Oldal::kovetel, side_of(s, Oldal::kovetel));
  // The browse needs a row to stand on, so a table that lost its last entry gets a blank one.
  if (packed.empty()) packed.emplace_back();
  sorok = std::move(packed);
}

// The split is accepted when both sides add up to 0, or both to 100. Debit 100 against credit 0 is
// refused.
bool szazalek_rendben(const GKontir& sorok) {
  double tart = 0, kov = 0;
  for (const GSor& s : sorok) {
    tart += s.tart_szazalek;
    kov += s.kov_szazalek;
  }
  // Shares such as 33.33, 33.33 and 33.34 may add up to a hair off 100 in binary; rounding to two
  // decimals makes the exact comparison below hold.
  tart = round2(tart);
  kov = round2(kov);
  return (tart == 0 && kov == 0) || (tart == 100 && kov == 100);
}

namespace {
// A line table row and a KONTIR row name their sides alike; the amounts of KONTIR stay 0.
template <class To, class From>
std::vector<To> copy_sides(const std::vector<From>& from) {
  std::vector<To> to;
  // Copies the six side fields one by one; whatever else the target type has keeps its initial
  // value.
  for (const From& f : from) {
    To& t = to.emplace_back();
    t.tart_szamla = f.tart_szamla;
    t.tart_szazalek = f.tart_szazalek;
    t.tart_tizedes = f.tart_tizedes;
    t.kov_szamla = f.kov_szamla;
    t.kov_szazalek = f.kov_szazalek;
    t.kov_tizedes = f.kov_tizedes;
  }
  return to;
}
}  // namespace

GKontir kontirbol(const std::vector<services::KontirSor>& kontir) { return copy_sides<GSor>(kontir); }

std::vector<services::KontirSor> kontirba(const GKontir& sorok) { return copy_sides<services::KontirSor>(sorok); }

// Checks the first letter of the VAT category against the kind of journal: "E" for kind E, "B" or
// "I" for kind S. Other kinds take any category and an empty one is accepted everywhere, so a
// template may leave it open.
bool AFAMODELL(char fajta, std::string_view kategoria) {
  const std::string k = rt::core::upper(alltrim(kategoria));
  if (k.empty()) return true;
  if (fajta == 'E') return k.front() == 'E';
  if (fajta == 'S') return k.front() == 'B' || k.front() == 'I';
  return true;
}

std::string SHBLOCK(const GSor& sor, int column) {
  // Columns 1 to 3 are the debit side, 5 to 7 the credit side. Column 4 is the line between them
  // and uses no value of the side.
  const bool debit = column <= 4;
  const OldalErtek side = side_of(sor, debit ? Oldal::tartozik : Oldal::kovetel);
  switch (column) {
    case 1:
    case 5: return rt::core::padr(side.szamla, kSzamlaWidth);
    case 2:
    case 6:
      // A share of 0 shows as seven spaces, the width of a filled cell: 50 shows as " 50.00%".
      if (side.szazalek == 0) return std::string(7, ' ');
      return rt::core::transform(Value::number(side.szazalek, 2), "@R 999.99") + "%";
    case 3:
    // 0 decimals shows as a blank, so only shares with decimals carry a digit.
    case 7: return side.tizedes == 0 ? std::string(" ") : std::to_string(side.tizedes);
    // The vertical line of code page 852, written as a byte because the screen text is in that
    // code page.
    default: return "\xB3";
  }
}

// ---- The screen's tables and the current template -------------------------------------------

namespace {

//! What the template screen's functions share: the journal, whether editing is allowed, the
//! open tables (the template screen's scope holds them) and the line table in hand.
struct Kepernyo {
  std::string naplo;  // the journal code, upper case, 3 characters
  // The first letter of the journal code. E is a sales journal and B a bank journal; the checks
  // and the form fields depend on it.
  char fajta = ' ';
  bool szerkeszt = false;
  // The three areas are borrowed: GAZDESEM opens them and they must stay open as long as this
  // struct is in use.
  rt::dbf::WorkArea* gazdesem = nullptr;
  rt::dbf::WorkArea* g_tart = nullptr;
  rt::dbf::WorkArea* g_kov = nullptr;
  // Filled again from the tables each time the list repaints, so edits live here only while the
  // line editor runs, until store_lines files them.
  GKontir sorok;
};

std::string journal_key(std::string_view naplo) { return code_key(naplo, kKodWidth); }

//! The key of the splits of the template at the current `gazdesem` row: journal + code.
std::string split_key(Kepernyo& k) { return k.naplo + code_key(text(*k.gazdesem, "KOD"), kKodWidth); }

//! The splits filed under `key` as a line table (G_FELTOLT's rule): debit rows first, then
//! every credit row into the first row with a free credit side.
GKontir splits_of(rt::dbf::WorkArea& g_tart, rt::dbf::WorkArea& g_kov, const std::string& key) {
  GKontir sorok;
  // The debits have to come first: each opens a row of its own, and the credits then fill the free
  // sides. One debit and two credits give two rows, the second with an empty debit side.
  for (auto [area, oldal] : {std::pair{&g_tart, Oldal::tartozik}, std::pair{&g_kov, Oldal::kovetel}}) {
    rt::dbf::AreaIndex& index = framework::area_index(*area);
    index.set_order("kod");
    // seek lands on the first row with the key; in order kod the others follow it, so the first
    // different KOD ends the loop.
    for (bool on = index.seek(key); on && !area->eof() && text(*area, "KOD") == key; area->skip()) {
      const OldalErtek ertek{text(*area, "SZAMLA"), area->get("SZAZALEK").as_number(),
                             static_cast<int>(area->get("KEREKITES").as_number())};
      if (oldal == Oldal::tartozik) set_side(sorok.emplace_back(), oldal, ertek);
      else set_side(free_row(sorok, oldal), oldal, ertek);
    }
  }
  return sorok;
}

//! Deletes every split filed under `key` in `area` (order kod), seeking again until none is left.
void delete_splits(rt::dbf::WorkArea& area, const std::string& key) {
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.set_order("kod");
  // REC_LOCK and RECTORL are called without an area and work on the selected one, so this area has
  // to be selected before the loop.
  rt::dbf::workspace().select(area.number());
  // The loop ends because a deleted row is no longer found under the key; each pass starts with a
  // new seek instead of a skip from the deleted row.
  while (index.seek(key) && !area.eof() && text(area, "KOD") == key) {
    framework::REC_LOCK();
    framework::RECTORL();
    area.unlock();
  }
}

//! Files every split of `from` under `to`, one record lock at a time; the row leaves the key as
//! it is written, so the next seek finds the next one.
void move_splits(rt::dbf::WorkArea& area, const std::string& from, const std::string& to) {
  // `from` and `to` must differ, or the rewritten row would be found again without end. MODOSIT
  // calls this only when the code has changed.
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.set_order("kod");
  while (index.seek(from) && !area.eof() && text(area, "KOD") == from) write_locked(area, {{"KOD", Value(to)}});
}

void G_FELTOLT(Kepernyo& k) {
  k.sorok.clear();
  // At end of file there is no template, and the line table stays empty.
  if (!k.gazdesem->eof()) k.sorok = splits_of(*k.g_tart, *k.g_kov, split_key(k));
}

//! The template of the journal under `code` exists (looked up in an area of its own, so the
//! screen's record stays).
bool template_exists(const std::string& naplo, const std::string& code) {
  framework::OwnerScope tables("ESEMENY.KERES");
  rt::dbf::WorkArea& area = tables.open("gazdesem", company_folder(), "GAZDESEM_KERES");
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  index.set_order("gazdesem");
  // An exact seek on the full key, so both parts must already have their three characters.
  return index.seek(naplo + code, true) && !area.eof();
}

//! How many templates of the journal are the default of the invoice import.
int import_defaults(const std::string& naplo) {
  framework::OwnerScope tables("ESEMENY.IMPORT");
  rt::dbf::WorkArea& area = tables.open("gazdesem", company_folder(), "GAZDESEM_IMPORT");
  rt::dbf::AreaIndex& index = framework::area_index(area);
  // A filter on the area would hide rows from the count.
  index.clear_filter();
  index.set_order("gazdesem");
  int count = 0;
  // The journal code is the first part of the key in this order, so its templates lie together and
  // the walk stops at the next journal.
  for (bool on = index.seek(naplo); on && !area.eof() && text(area, "NAPLO") == naplo; area.skip())
    if (alltrim(text(area, "IMPORT")) == "I") ++count;
  return count;
}

// ---- The template head form ------------------------------------------------------------------

bool ELL7(const Kepernyo& k, int mode, std::string_view typed, const std::string& old_code) {
  // The code is compared in its stored form, so typing "a1" for an existing "A1 " is caught as
  // well.
  const std::string code = code_key(typed, kKodWidth);
  if (blank(code)) return false;
  // When a template is changed its own code is found in the table too; an unchanged code must pass
  // without the lookup.
  if (mode == 2 && code == old_code) return true;
  if (!template_exists(k.naplo, code)) return true;
  framework::W_UZENET("Létező kód!"_852);
  return false;
}

// The blanks give each form field its full width from the start.
struct Fej {
  std::string kod = std::string(kKodWidth, ' ');
  std::string nev = std::string(kNevWidth, ' ');
  std::string afamod = "  ";
  std::string afakulcs = "  ";
  std::string import = " ";
};

// Edits a template's head; true means it was stored, and the callers open the line editor only
// then. Mode 1 appends a row, mode 2 rewrites the row the cursor stood on when the form opened.
bool MODOSIT(Kepernyo& k, int mode) {
  framework::TraceFrame frame("MODOSIT");
  framework::KeepSelection selection;
  rt::dbf::WorkArea& gazdesem = *k.gazdesem;
  if (mode == 2 && gazdesem.eof()) return false;
  Fej f;
  if (mode == 2) {
    f.kod = rt::core::padr(text(gazdesem, "KOD"), kKodWidth);
    f.nev = rt::core::padr(text(gazdesem, "NEV"), kNevWidth);
    f.afamod = rt::core::padr(text(gazdesem, "AFAMOD"), 2);
    f.afakulcs = rt::core::padr(text(gazdesem, "AFAKULCS"), 2);
    f.import = rt::core::padr(text(gazdesem, "IMPORT"), 1);
  }
  // The code and record number from before the form are kept: the first tells whether the lines
  // must move, the second brings the cursor back to the row.
  const std::string old_code = code_key(f.kod, kKodWidth);
  const std::uint32_t row = gazdesem.recno();
  const bool sales = k.fajta == 'E';
  {
    auto& s = rt::term::screen();
    framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 20, .height = 10, .width = 75});
    s.say(1, 1, "Kód                 :"_852);
    s.say(2, 1, "Megnevezés          :"_852);
    s.say(3, 1, "ÁFA kategória, kulcs:"_852);
    if (sales) s.say(4, 1, "Alapértelmezés beállítása importhoz (I/ ):"_852);
    framework::Menu bar;
    services::UZ(0, bar);
    framework::Form form;
    form.field(1, 23, "", f, &Fej::kod).picture("@! XXX").valid([&k, mode, &old_code](rt::widgets::Get& g) {
      return ELL7(k, mode, g.buffer_value().as_text(), old_code);
    });
    form.field(2, 23, "", f, &Fej::nev).valid([](rt::widgets::Get& g) { return !blank(g.buffer_value().as_text()); });
    // In a bank journal the two VAT fields are left out of the form, and their values are written
    // back as they were loaded.
    if (k.fajta != 'B') {
      form.field(3, 23, "", f, &Fej::afamod).name("_AFAMOD").picture("@R! XX").valid([&k](rt::widgets::Get& g) {
        // The category must pass the code check first; AFAMODELL then decides whether it suits the
        // kind of journal.
        return framework::KODGET("N", std::nullopt, g, "AFAKAT") && AFAMODELL(k.fajta, g.buffer_value().as_text());
      });
      form.field(3, 26, "", f, &Fej::afakulcs).name("MAFAK").picture("@R!").valid([](rt::widgets::Get& g) {
        return framework::KODGET("N", std::nullopt, g, "AFAKULCS") && services::AFABE(g.buffer_value().as_text());
      });
    }
    if (sales)
      form.field(4, 44, "", f, &Fej::import).name("_IMPORT").picture("@R!").valid([](rt::widgets::Get& g) {
        const std::string flag = rt::core::upper(alltrim(g.buffer_value().as_text()));
        return flag.empty() || flag == "I";
      });
    framework::GENERAL_READ(form.gets(), &bar);
    // Esc leaves before anything is written, the lines included.
    if (rt::term::input().last_key() == keys::K_ESC) return false;
  }

  const std::string new_code = code_key(f.kod, kKodWidth);
  rt::dbf::workspace().select(gazdesem.number());
  if (mode == 1) {
    framework::ADD_REC();
  } else {
    // The row is read again by its number, so the test below sees its present state and the write
    // goes to the right record.
    gazdesem.go_to(row);
    // Deleted meanwhile at another workstation: nothing left to change, its lines included.
    if (gazdesem.eof() || gazdesem.deleted()) return false;
    // Lines refer to their template only by journal and code. On a change from "12" to "15" they
    // move from "E0112 " to "E0115 "; left behind, they would no longer show under this template.
    if (new_code != old_code) {
      move_splits(*k.g_tart, k.naplo + old_code, k.naplo + new_code);
      move_splits(*k.g_kov, k.naplo + old_code, k.naplo + new_code);
      rt::dbf::workspace().select(gazdesem.number());
    }
  }
  // The same write serves both modes. IMPORT is stored empty outside sales journals, whose form is
  // the one that offers the field.
  write_locked(gazdesem, {{"NAPLO", Value(k.naplo)},
                          {"KOD", Value(new_code)},
                          {"NEV", Value(f.nev)},
                          {"AFAKULCS", Value(rt::core::upper(alltrim(f.afakulcs)))},
                          {"AFAMOD", Value(rt::core::upper(alltrim(f.afamod)))},
                          {"IMPORT", Value(sales ? rt::core::upper(alltrim(f.import)) : std::string())}});
  // The count runs after the write, so it includes this row. A second default is reported but
  // stays stored; the user has to clear one of them.
  if (sales && import_defaults(k.naplo) > 1)
    framework::W_UZENET(
        "Kimenő számla importhoz alapértelmezett gazdasági eseményt csak egyet határozzon meg.;Kérem módpsítsa!"_852);
  return true;
}

// ---- The line editor --------------------------------------------------------------------------

constexpr int kLinesTop = 30;
constexpr int kLinesLeft = 5;
constexpr int kLinesBottom = 40;
constexpr int kLinesRight = 58;
constexpr int kSeparatorColumn = 3;  // 0-based: the "│" between the sides
constexpr int kNameRow = kLinesTop - 1;
constexpr int kEsemenyNameWidth = 20;
// One width for each column that SHBLOCK fills, in the same order. They add up to 37, or 43 with
// the six separators, and fit the 54 screen columns from 5 to 58.
constexpr int kWidths[] = {10, 7, 1, 1, 10, 7, 1};

// The separator column counts as debit here, though the cursor is moved off it before the editor
// waits for a key.
Oldal side_at(int col_pos) { return col_pos <= kSeparatorColumn ? Oldal::tartozik : Oldal::kovetel; }
// Column 0 or 4, the account column of the side; percentage and decimals follow at +1 and +2.
int first_column(Oldal oldal) { return oldal == Oldal::tartozik ? 0 : kSeparatorColumn + 1; }

bool vat_account(std::string_view szamla) {
  const std::string a = alltrim(szamla);
  return a.starts_with("466") || a.starts_with("467");
}

//! The checks of an account typed for a side: a leaf or a "*" account of the chart, and no VAT
//! account in a bank journal.
bool account_ok(const Kepernyo& k, rt::widgets::Get& g) {
  // The VAT test runs only on an account the chart check has accepted, and it sees the code as
  // that check left it. check_field passes the text by reference, so a picked account gets back
  // into the field.
  return check_field(g, [&k](std::string& code) {
    return KODGET_SZAMLA("I", std::nullopt, code, true) && services::AFASZAMLA_ELL(k.naplo, code);
  });
}
bool percent_ok(rt::widgets::Get& g) {
  const double p = g.buffer_value().as_number();
  return p >= 0 && p <= 100;
}
//! Decimals below 3; a VAT account's share is a whole forint amount.
bool decimals_ok(rt::widgets::Get& g, const std::string& szamla) {
  // Account 911 may have 0, 1 or 2 decimals, account 467 only 0.
  const double d = g.buffer_value().as_number();
  return d >= 0 && d < 3 && (d == 0 || !vat_account(szamla));
}

//! The bar of a side's fields: the picker with the "*" hint, OK and leave.
void account_bar(framework::Menu& bar) { services::UZ(5, bar); }

// Takes a new entry for the side the cursor is on. The three fields are drawn over the browse's
// first data row, and the result goes to the first free place of that side, not to the cursor's
// row.
bool UJSOR(Kepernyo& k, rt::widgets::Browse& b) {
  const Oldal oldal = side_at(b.col_pos());
  const int first = first_column(oldal);
  const int row = b.data_top();
  OldalErtek u{std::string(kSzamlaWidth, ' '), 0, 0};
  framework::Menu bar;
  account_bar(bar);
  framework::Form form;
  form.field(row, b.column_screen_col(first), "", u, &OldalErtek::szamla)
      .name("MUN_SZLA")
      .picture("@R 9XXXXXXXXX")
      .valid([&k](rt::widgets::Get& g) { return account_ok(k, g); });
  form.field(row, b.column_screen_col(first + 1), "", u, &OldalErtek::szazalek).picture("@R 999.99").valid(percent_ok);
  // The check looks at u.szamla, the account typed in the first field of this same form, so the
  // reference to `u` must stay valid while the form runs.
  form.field(row, b.column_screen_col(first + 2), "", u, &OldalErtek::tizedes).picture("9").valid(
      [&u](rt::widgets::Get& g) { return decimals_ok(g, u.szamla); });
  framework::GENERAL_READ(form.gets(), &bar);
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  beir(k.sorok, oldal, u);
  return true;
}

// Changes just the cell under the cursor. The side is copied out, edited and put back, so Esc
// leaves the row as it was.
bool SORMOD(Kepernyo& k, rt::widgets::Browse& b) {
  // Browse positions start at 1 and the vector at 0, hence the range test and the -1 below.
  const long long at = framework::browse_cargo(b)->position;
  if (at < 1 || at > static_cast<long long>(k.sorok.size())) return false;
  GSor& sor = k.sorok[static_cast<std::size_t>(at - 1)];
  const int col = b.col_pos();
  const Oldal oldal = side_at(col);
  OldalErtek u = side_of(sor, oldal);
  // A blank side holds an empty string; padded to ten characters the account field has room to
  // type in.
  u.szamla = rt::core::padr(u.szamla, kSzamlaWidth);
  const int row = b.data_top() + b.row_pos();
  const int screen_col = b.column_screen_col(col);
  framework::Menu bar;
  framework::Form form;
  // 0 is the account, 1 the percentage and 2 the decimals, counted from the first column of the
  // side.
  switch (col - first_column(oldal)) {
    case 0:
      account_bar(bar);
      form.field(row, screen_col, "", u, &OldalErtek::szamla)
          .name("MUN_SZLA")
          .picture("@R 9XXXXXXXXX")
          .valid([&k](rt::widgets::Get& g) { return account_ok(k, g); });
      break;
    case 1: form.field(row, screen_col, "", u, &OldalErtek::szazalek).picture("@R 999.99").valid(percent_ok); break;
    default:
      form.field(row, screen_col, "", u, &OldalErtek::tizedes).picture("9").valid([&u](rt::widgets::Get& g) {
        return decimals_ok(g, u.szamla);
      });
      break;
  }
  // Only the account field has a bar of its own; the other two run without one.
  framework::GENERAL_READ(form.gets(), bar.empty() ? nullptr : &bar);
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  set_side(sor, oldal, u);
  return true;
}

bool SORTORL(Kepernyo& k, rt::widgets::Browse& b) {
  const long long at = framework::browse_cargo(b)->position;
  if (at < 1 || at > static_cast<long long>(k.sorok.size())) return false;
  if (framework::W_KERDES(22, "Kéri a sor törlést?"_852, "IN") != framework::MenuKey("I")) return false;
  // Only the side under the cursor is deleted, then both sides move up. The account opposite stays
  // in the table but may land in another row.
  torol(k.sorok, static_cast<std::size_t>(at - 1), side_at(b.col_pos()));
  return true;
}

//! Replaces the splits of the current template by the line table (rule 2).
void store_lines(Kepernyo& k) {
  framework::KeepSelection selection;
  const std::string key = split_key(k);
  // The old lines go first and the whole table is filed anew, so lines need no matching by
  // position. The key was read before that, from the current template row.
  delete_splits(*k.g_tart, key);
  delete_splits(*k.g_kov, key);
  for (const GSor& sor : k.sorok)
    for (auto [area, oldal] : {std::pair{k.g_tart, Oldal::tartozik}, std::pair{k.g_kov, Oldal::kovetel}}) {
      const OldalErtek side = side_of(sor, oldal);
      // A side without an account is not filed; this covers uneven sides and the blank row kept
      // for the browse.
      if (blank(side.szamla)) continue;
      // ADD_REC appends to the selected area, and the loop switches between the two tables.
      rt::dbf::workspace().select(area->number());
      framework::ADD_REC();
      write_locked(*area, {{"KOD", Value(key)},
                           {"SZAMLA", Value(rt::core::padr(side.szamla, kSzamlaWidth))},
                           {"SZAZALEK", Value::number(round2(side.szazalek), 2)},
                           {"KEREKITES", Value::number(side.tizedes, 0)}});
    }
}

//! The first 20 characters of the name of the account on the cursor's side, over that side.
void show_account_name(Kepernyo& k, rt::widgets::Browse& b, rt::dbf::WorkArea& szamla) {
  auto& s = rt::term::screen();
  // The whole name line is cleared first, so no part of a longer name stays behind when the cursor
  // moves to a blank or unknown account.
  s.say(kNameRow, kLinesLeft, std::string(kLinesRight - kLinesLeft + 1, ' '));
  const long long at = framework::browse_cargo(b)->position;
  if (at < 1 || at > static_cast<long long>(k.sorok.size())) return;
  const Oldal oldal = side_at(b.col_pos());
  std::string account = alltrim(side_of(k.sorok[static_cast<std::size_t>(at - 1)], oldal).szamla);
  // The chart is searched without the star: "91*" is looked up as "91" padded to ten characters.
  account.erase(std::remove(account.begin(), account.end(), '*'), account.end());
  if (account.empty()) return;
  if (!framework::area_index(szamla).seek(rt::core::padr(account, kSzamlaWidth), true) || szamla.eof()) return;
  const int col = b.column_screen_col(first_column(oldal));
  // A column that is off the screen has a negative position; the name then starts at the left
  // edge.
  s.say(kNameRow, col < 0 ? kLinesLeft : col, rt::core::left(alltrim(text(szamla, "NEV")), kEsemenyNameWidth));
}

// Source 0 loads the lines of the current template; any other source works on what the caller put
// into k.sorok. Mode 1 edits, mode 2 views and mode 3 paints the lines once under the list and
// returns false without reading a key.
bool GKONTIROZ(Kepernyo& k, int source, int mode) {
  framework::TraceFrame frame("GKONTIROZ");
  if (source == 0) G_FELTOLT(k);
  // Puts a blank row into an empty table, so the browse has a position to show and the first entry
  // a place to start.
  URESGKONTIR(k.sorok, false);
  auto& s = rt::term::screen();

  rt::widgets::Browse browse(kLinesTop, kLinesLeft, kLinesBottom, kLinesRight);
  for (int column = 1; column <= 7; ++column)
    browse.add_column({.value =
                           [&browse, &k, column] {
                             // The cell is looked up when it is drawn, so changes to k.sorok show
                             // at the next redraw without building the columns again.
                             const long long at = framework::browse_cargo(browse)->position;
                             if (at < 1 || at > static_cast<long long>(k.sorok.size())) return Value(std::string());
                             return Value(SHBLOCK(k.sorok[static_cast<std::size_t>(at - 1)], column));
                           },
                       .width = kWidths[column - 1]});
  browse.set_heading_separator("");
  browse.set_column_separator(" ");
  framework::BrowseCargo cargo = framework::BrowseCargo::for_array(static_cast<long long>(k.sorok.size()));
  cargo.cell_mode = true;
  browse.cargo = cargo;
  framework::attach_array(browse);

  // Painting ends here, before the chart is opened or a bar is set, as it runs each time the list
  // waits for a key. The highlight is taken off because the cursor belongs to the list.
  if (mode == 3) {
    s.fill(kNameRow, kLinesLeft, kNameRow, kLinesRight, ' ', s.colour_pair(1));
    browse.stabilize();
    browse.dehilite();
    return false;
  }

  const rt::term::SavedRegion saved = s.save_screen();
  framework::OwnerScope tables("ESEMENY.GKONTIROZ");
  rt::dbf::WorkArea& szamla = open_company_table(tables, "szamla", "sz1");
  framework::Menu bar;
  if (mode == 1) {
    bar.push_back({.text = "[Új sor(Ins)]"_852, .key = keys::K_INS});
    bar.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER});
    bar.push_back({.text = "[Sor törlés(Del)]"_852, .key = keys::K_DEL});
  }
  bar.push_back({.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC});
  // The template screen's bar has a row more: it goes while the editor runs.
  framework::MENUSOR(bar, "defaultszurke", true);

  // The table changed: the browse counts its rows again and the bar comes back after a form.
  const auto changed = [&] {
    framework::BrowseCargo* c = framework::browse_cargo(browse);
    c->count = static_cast<long long>(k.sorok.size());
    // After a deletion the position can lie past the end, say on row 3 of 2; the browse then
    // starts again from the top.
    if (c->position > c->count) browse.go_top();
    framework::MENUSOR(bar, "defaultszurke", true);
    return KeyOutcome::redraw;
  };
  bool to_left = false;  // the direction of the last Left or Right
  framework::run_browse(
      {.browse = &browse,
       .bar = &bar,
       .before_wait =
           [&] {
             // The cursor does not rest on the separator: it goes on in the direction of the last
             // arrow, so Right from column 2 ends on 4 and Left from 4 on 2.
             if (browse.col_pos() == kSeparatorColumn) to_left ? browse.left() : browse.right();
             show_account_name(k, browse, szamla);
           },
       .on_key = [&](const framework::MenuKey& got) {
         if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
         const int key = got.code();
         // The arrows are handled here and not left to the browse, because the direction must be
         // noted for the step over the separator.
         if (key == keys::K_LEFT || key == keys::K_RIGHT) {
           to_left = key == keys::K_LEFT;
           to_left ? browse.left() : browse.right();
           return KeyOutcome::handled;
         }
         // In view mode Esc is the one key with an effect here; the rest go back to the browse as
         // ignored.
         if (mode != 1) return key == keys::K_ESC ? KeyOutcome::close : KeyOutcome::ignored;
         switch (key) {
           // The result is not looked at: after Esc in the form the screen has to be redrawn too.
           case keys::K_INS: UJSOR(k, browse); return changed();
           case keys::K_ENTER: SORMOD(k, browse); return changed();
           case keys::K_DEL:
             if (!k.sorok.empty()) SORTORL(k, browse);
             return changed();
           case keys::K_ESC:
             // Leaving is also saving: Esc files the lines and closes. While the percentages do
             // not add up the editor stays open and nothing is written.
             if (!szazalek_rendben(k.sorok)) {
               framework::W_UZENET("Százalék megoszlás hiba!"_852);
               return KeyOutcome::handled;
             }
             store_lines(k);
             return KeyOutcome::close;
           default: break;
         }
         if (key >= '0' && key <= '9') {
           // The digit is the first character of the entry it starts.
           rt::term::input().push_front(key);
           // With no lines yet the digit starts a new entry. Otherwise it starts editing the cell
           // under the cursor, the percentage if the cursor is there.
           if (URESGKONTIR(k.sorok)) UJSOR(k, browse);
           else SORMOD(k, browse);
           return changed();
         }
         return KeyOutcome::ignored;
       }});
  s.restore_region(saved);
  return true;
}

// ---- Deleting a template ------------------------------------------------------------------------

bool ESEMTORL(Kepernyo& k) {
  framework::TraceFrame frame("ESEMTORL");
  framework::KeepSelection selection;
  rt::dbf::WorkArea& gazdesem = *k.gazdesem;
  if (gazdesem.eof()) return false;
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return false;
  // Record number and key are taken while the cursor is still on the template, since both are
  // needed after work on the other tables.
  const std::uint32_t row = gazdesem.recno();
  const std::string key = split_key(k);
  // The lines go before the head. In the other order a break in between could leave lines without
  // a template, and a new template with the same code would take them over.
  delete_splits(*k.g_tart, key);
  delete_splits(*k.g_kov, key);
  rt::dbf::workspace().select(gazdesem.number());
  gazdesem.go_to(row);
  framework::REC_LOCK();
  framework::RECTORL();
  gazdesem.unlock();
  return true;
}

// ---- The template screen --------------------------------------------------------------------

//! The lines passed from posting may take a template: they hold no debit account yet.
bool copy_offered(const std::vector<services::KontirSor>* lines) {
  // Without a line table from the caller there is nothing to copy into. An empty table does
  // qualify, as it holds no debit account.
  if (!lines) return false;
  return std::none_of(lines->begin(), lines->end(), [](const services::KontirSor& r) { return !blank(r.tart_szamla); });
}

//! The current template's category, rate and import flag under the list.
void draw_panel(Kepernyo& k) {
  auto& s = rt::term::screen();
  rt::dbf::WorkArea& g = *k.gazdesem;
  // On an empty list the values are painted as blanks, which wipes those of the row shown before.
  const bool row = !g.eof();
  s.say(25, 2, "ÁFA kategória:"_852);
  s.say(26, 2, "ÁFA kulcs    :"_852);
  s.say(25, 17, rt::core::padr(row ? text(g, "AFAMOD") : std::string(), 2));
  s.say(26, 17, rt::core::padr(row ? text(g, "AFAKULCS") : std::string(), 2));
  if (k.fajta != 'E') return;
  s.say(27, 2, "Számla importálásakor alapértelemezett(ajánlás):"_852);
  // "-" is padded to four characters so that it covers an earlier "Igen".
  s.say(27, 51, row && alltrim(text(g, "IMPORT")) == "I" ? "Igen" : "-   ");
}

}  // namespace
}  // namespace esemeny

// ---- The entry points ---------------------------------------------------------------------------

void ESEMENYEK() {
  framework::TraceFrame frame("ESEMENYEK");
  framework::WindowSpec whole;
  whole.title = "Gazdasági események"_852;
  framework::ScopedWindow full(whole);
  // After a journal's templates are closed, or a journal is refused, the picker comes back; an
  // empty choice ends the loop.
  for (;;) {
    const std::string naplo = NAPLOVAL(JournalPicking::posting_templates);
    if (alltrim(naplo).empty()) return;
    const int right = services::JOGKI(services::JOGOSZLOP(naplo));
    if (right == 0) {
      framework::W_UZENET("A kiválasztott naplóra nincs jogosultsága."_852);
      continue;
    }
    // The right is passed on as a digit character, so 1 becomes '1', the value GAZDESEM needs for
    // editing. The null pointers switch off copying to and from an entry.
    GAZDESEM(naplo, nullptr, static_cast<char>('0' + right), nullptr);
  }
}

void GAZDESEM(const std::string& naplo, std::vector<services::KontirSor>* lines, char right, std::string* name) {
  framework::TraceFrame frame("GAZDESEM");
  using esemeny::Kepernyo;
  Kepernyo k;
  k.naplo = esemeny::journal_key(naplo);
  // journal_key pads to three characters, so there is a first letter even for an empty journal.
  k.fajta = k.naplo.front();
  // Editing needs both the general right and '1' from the caller; otherwise the screen only shows,
  // prints and copies.
  k.szerkeszt = services::JOGKI(8) == 1 && right == '1';
  const std::string nev = services::NAPLONEV(k.naplo);

  framework::WindowSpec whole;
  whole.title = "Gazdasági események - "_852 + nev;
  framework::ScopedWindow full(whole);
  // The scope holds the tables that `k` points to, so it has to last until the screen below has
  // finished.
  framework::OwnerScope tables("ESEMENY.GAZDESEM");
  rt::dbf::WorkArea& gazdesem = open_company_table(tables, "gazdesem");
  framework::area_index(gazdesem).clear_filter();
  rt::dbf::WorkArea& g_tart = open_company_table(tables, "g_tart", "kod");
  rt::dbf::WorkArea& g_kov = open_company_table(tables, "g_kov", "kod");
  k.gazdesem = &gazdesem;
  k.g_tart = &g_tart;
  k.g_kov = &g_kov;

  auto& s = rt::term::screen();
  s.box(2, 1, 23, 62, rt::term::kFrameSingle, s.colour_pair(1));
  s.say(2, 3, k.naplo + " - " + nev, rt::term::attr_of("R/W"));

  // Copying goes one way at a time: into an entry that has no debit account yet, or out of one
  // whose first line has a debit account. Both cannot be true together.
  const bool copy = esemeny::copy_offered(lines);
  const bool copy_out = lines && !lines->empty() && !alltrim(lines->front().tart_szamla).empty();
  const int row_level = k.szerkeszt ? -1 : 0;
  std::vector<ScreenAction> actions;
  if (k.szerkeszt)
    actions.push_back({.text = "[Létrehozás(Ins)]"_852, .key = keys::K_INS, .level = -1, .run = [&](MasterScreen& m) {
                         // On Esc no template was stored, so the line editor must not open; it
                         // would work on the row under the cursor.
                         if (!esemeny::MODOSIT(k, 1)) return KeyOutcome::redraw;
                         const bool take = copy_out && framework::W_KERDES(22, "Kimásolja a könyvelési tételt?"_852, "IN") ==
                                                           framework::MenuKey("I");
                         if (take) k.sorok = esemeny::kontirbol(*lines);
                         // Source 1 keeps the lines just taken from the entry. Source 0 would load
                         // the new template's lines, of which there are none yet.
                         esemeny::GKONTIROZ(k, take ? 1 : 0, 1);
                         return m.show_current();
                       }});
  if (copy)
    actions.push_back({.text = "[Bemásolás(Enter)]"_852,
                       .key = keys::K_ENTER,
                       .level = row_level,
                       .needs_row = true,
                       .run = [&](MasterScreen&) {
                         esemeny::G_FELTOLT(k);
                         // A template without lines changes nothing for the caller: the message
                         // appears and the screen closes with `lines` and `name` as they were.
                         if (esemeny::URESGKONTIR(k.sorok)) {
                           framework::W_UZENET("Hiányzó kontirozás, nincs mit bemásolni."_852);
                         } else {
                           *lines = esemeny::kontirba(k.sorok);
                           if (name) *name = alltrim(text(gazdesem, "NEV"));
                         }
                         return KeyOutcome::close;
                       }});
  actions.push_back({.text = k.szerkeszt ? "[Módosítás, megtekint(F3)]"_852 : "[Megtekint(F3)]"_852,
                     .key = keys::K_F3,
                     .level = row_level,
                     .needs_row = true,
                     .run = [&](MasterScreen& m) {
                       // F3 views without the right to edit. With it the head form comes first,
                       // and the lines follow only when the head was stored.
                       if (!k.szerkeszt) esemeny::GKONTIROZ(k, 0, 2);
                       else if (esemeny::MODOSIT(k, 2)) esemeny::GKONTIROZ(k, 0, 1);
                       return m.refresh();
                     }});
  if (k.szerkeszt)
    actions.push_back({.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .needs_row = true, .run = [&](MasterScreen& m) {
                         // The row under the cursor is gone after a deletion, so the list starts
                         // again at the top.
                         return esemeny::ESEMTORL(k) ? m.go_top() : KeyOutcome::handled;
                       }});
  actions.push_back({.text = "[Nyomtat(F10)]"_852, .key = keys::K_F10, .needs_row = true, .run = [&](MasterScreen& m) {
                       GLIST(k.naplo);
                       return m.refresh();
                     }});
  actions.push_back(order_switch_action());
  actions.push_back(exit_action());
  // The bar has no help item; F1 opens the manual all the same, as on every master-data screen.
  actions.push_back(manual_action("8.3", "[Segít(F1)]"_852, 200));

  MasterScreenSpec setup;
  setup.area = &gazdesem;
  setup.top = 3;
  setup.left = 2;
  setup.bottom = 22;
  setup.right = 60;
  setup.columns = {{"Kód"_852, [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, esemeny::kKodWidth},
                   {"Megnevezés"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, esemeny::kNevWidth}};
  setup.orders = {{"gazdesem", 1}, {"gazdesemnev", 2}};
  // Limits the list to one journal. The scope is a key prefix, so both orders above have to begin
  // with the journal code.
  setup.scope = k.naplo;
  setup.actions = std::move(actions);
  // Runs whenever the list is about to wait for a key, so the panel and the lines follow the
  // cursor. It also reloads k.sorok from the tables.
  setup.before_wait = [&] {
    esemeny::draw_panel(k);
    esemeny::GKONTIROZ(k, 0, 3);
  };
  run_master_screen(setup);
}

framework::PickedCode KODKIV_ESEM(const std::string& naplo, int window_mode, const std::string& preset) {
  framework::TraceFrame frame("KODKIV_ESEM");
  const PickerModes windows{
      .by_mode = {{1, {.top = 3, .left = 5, .height = 20, .width = 60, .title = "Kontirkód választás"_852}}},
      .other = {.top = 25, .from_bottom = true, .left = 10, .height = 20, .width = 60}};
  // The picker has just the exit action beside choosing, so templates cannot be edited from here.
  // The padded journal code limits the list to that journal.
  return run_picker({.owner = "ESEMENY.KODKIV_ESEM",
                     .table = "gazdesem",
                     .folder = company_folder(),
                     .scope = esemeny::journal_key(naplo),
                     .orders = {{"gazdesem", 1}},
                     .columns = {{"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, esemeny::kKodWidth},
                                 {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, esemeny::kNevWidth}},
                     .place = windows.of(window_mode),
                     .preset = preset,
                     .actions = {exit_action()}});
}

bool KODGET_KKOD(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                 const std::string& naplo) {
  // The code is looked up within one journal, so the same code in another journal does not count.
  // The picker lambda holds a reference to `naplo`, which is valid because the check runs before
  // this function returns.
  CodeCheckSpec setup{.owner = "ESEMENY.KODGET_KKOD",
                      .table = "gazdesem",
                      .folder = company_folder(),
                      .tag = "gazdesem",
                      .scope = esemeny::journal_key(naplo),
                      .name_field = "NEV",
                      .code_width = esemeny::kKodWidth,
                      .name_width = esemeny::kNevWidth,
                      .picker = [&naplo](const std::string& typed) { return KODKIV_ESEM(naplo, 1, typed); },
                      .on_esc = CheckEsc::keep,
                      .name_after_pick = false};
  return check_code(setup, mode, place, code);
}

// Gets a template's lines without a screen. False means no such template or one without lines, and
// `lines` and `name` are then left as they were.
bool esemeny_sorai(const std::string& naplo, const std::string& kod, std::vector<services::KontirSor>& lines,
                   std::string& name) {
  const std::string key = esemeny::journal_key(naplo) + code_key(kod, esemeny::kKodWidth);
  framework::OwnerScope tables("ESEMENY.SORAI");
  // The three tables are opened under aliases of their own, so the cursors of a template screen
  // that may be open are not moved.
  rt::dbf::WorkArea& gazdesem = tables.open("gazdesem", company_folder(), "GAZDESEM_SORAI");
  rt::dbf::AreaIndex& index = framework::area_index(gazdesem);
  index.clear_filter();
  index.set_order("gazdesem");
  if (!index.seek(key, true) || gazdesem.eof()) return false;
  esemeny::GKontir sorok = esemeny::splits_of(tables.open("g_tart", company_folder(), "G_TART_SORAI"),
                                              tables.open("g_kov", company_folder(), "G_KOV_SORAI"), key);
  // A head without lines gives the entry nothing to take over, so it is reported like an unknown
  // code.
  if (esemeny::URESGKONTIR(sorok)) return false;
  lines = esemeny::kontirba(sorok);
  name = alltrim(text(gazdesem, "NEV"));
  return true;
}

}  // namespace masterdata
