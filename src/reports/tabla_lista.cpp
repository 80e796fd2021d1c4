// A designed table read from the company's tables and listed into the report tables, one
// column, by months or by quarters, and its printed design (tabla.h, rules 6 to 8).
#include <algorithm>
#include <string>

#include "framework/procedfok.h"
#include "reports/field_helpers.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "reports/tabla.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

namespace {

using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

constexpr const char* kKiemelt = "5555555555";

std::string szam4(int n) { return rt::core::padl(std::to_string(n), 4); }

//! The value cells of a row: C, or C to N, or C to F.
void ertek_cellak(TablaElrendezes e, const std::vector<double>& ertek) {
  if (e == TablaElrendezes::negyedeves) {
    // The twelve months come in and are added by threes: q = 1 takes indexes 3 to 5 and writes
    // column D. Rounding follows the addition, so the rounding differences of single months do not
    // pile up in the quarter.
    for (std::size_t q = 0; q < 4; ++q) {
      double sum = 0;
      for (std::size_t m = q * 3; m < q * 3 + 3 && m < ertek.size(); ++m) sum += ertek[m];
      ADATBEIR(Column(static_cast<int>(3 + q)), Value::number(rt::core::round_half_away(sum, 2), 2));
    }
    return;
  }
  for (std::size_t c = 0; c < ertek.size(); ++c)
    ADATBEIR(Column(static_cast<int>(3 + c)), Value::number(rt::core::round_half_away(ertek[c], 2), 2));
}

}  // namespace

// Row 7 gives the code followed by "0007". The zeros make the text order of the keys follow the
// row numbers up to 9999; a longer number is not cut.
std::string tabla_sor_kulcs(std::string_view kod, int sorsz) {
  const std::string n = std::to_string(sorsz);
  return std::string(kod) + std::string(n.size() < 4 ? 4 - n.size() : 0, '0') + n;
}

TablaTerv tabla_terv(std::string_view kod) {
  framework::OwnerScope tables("TABLA.TERV");
  const auto& company = framework::data_state().PATH1;
  TablaTerv t;
  t.kod = std::string(kod);
  WorkArea& fej = tables.open("tablfej", company, "TBT_FEJ");
  // The header is found by reading through the table, with both codes trimmed. Without a match the
  // name stays empty and the period kind stays 1.
  for (fej.go_top(); !fej.eof(); fej.skip()) {
    if (fej.deleted() || rt::core::alltrim(text(fej, "KOD")) != rt::core::alltrim(kod)) continue;
    t.nev = rt::core::rtrim(text(fej, "NEV"));
    t.idoszak = whole(fej, "IDOSZAK");
    break;
  }
  WorkArea& sorok = tables.open("tabltet", company, "TBT_TET");
  rt::dbf::AreaIndex& sor_index = framework::area_index(sorok);
  sor_index.set_order("tabltet");
  WorkArea& tagok = tables.open("tabltet1", company, "TBT_TET1");
  rt::dbf::AreaIndex& tag_index = framework::area_index(tagok);
  tag_index.set_order("tabltet1");
  // Unlike the header search, this uses `kod` untrimmed. The loop takes whatever key begins with
  // it, so its blanks count and it should be passed in its stored width.
  const std::string key(kod);
  sor_index.seek(key, false, true);
  for (; !sorok.eof() && sor_index.current_key().compare(0, key.size(), key) == 0; sorok.skip()) {
    TablaTerv::Sor s;
    s.sorsz = whole(sorok, "SORSZ");
    s.nev = rt::core::rtrim(text(sorok, "NEV"));
    s.jellemzo = whole(sorok, "JELLEMZO");
    // The terms of a row are the run of `tabltet1` keys that begin with the row's own key, so they
    // are read while `sorok` stands on that row.
    const std::string own = tabla_sor_kulcs(key, s.sorsz);
    tag_index.seek(own, false, true);
    for (; !tagok.eof() && tag_index.current_key().compare(0, own.size(), own) == 0; tagok.skip()) {
      const int sor = whole(tagok, "SOR");
      // `SOR` decides which fields matter: an account term reads `SZAMLA` and `ERTEK`, a sum term
      // `MUVELET`.
      if (sor == 0)
        s.szamlak.push_back({rt::core::alltrim(text(tagok, "SZAMLA")), whole(tagok, "ERTEK")});
      else
        s.tagok.push_back({sor, whole(tagok, "MUVELET")});
    }
    t.sorok.push_back(std::move(s));
  }
  return t;
}

namespace {

// Gives one row for each row of the design in the same order, so index i means the same row in
// both; tabla_rows relies on this. Terms are passed on for sum rows alone, and the values start at
// 0 in `columns` columns.
std::vector<TablaSor> szamolo_sorok(const TablaTerv& t, std::size_t columns) {
  std::vector<TablaSor> rows;
  for (const TablaTerv::Sor& s : t.sorok)
    rows.push_back({s.sorsz, s.jellemzo, s.jellemzo == 2 ? s.tagok : std::vector<TablaTag>{},
                    std::vector<double>(columns, 0.0)});
  return rows;
}

}  // namespace

std::string tabla_korbe(const TablaTerv& t) {
  // One column of zeros is enough, since whether the sums loop depends on the terms and not on the
  // values.
  std::vector<TablaSor> rows = szamolo_sorok(t, 1);
  const std::optional<std::vector<int>> loop = osszegsorok(rows);
  return loop ? korbe_uzenet(*loop) : std::string();
}

bool ertek_kerendo(const TablaTerv::Sor& s) { return s.jellemzo == 1 && s.szamlak.empty(); }

const char* tabla_report(TablaElrendezes e) {
  switch (e) {
    case TablaElrendezes::havi: return kTabla2;
    case TablaElrendezes::negyedeves: return kTabla3;
    default: return kTabla1;
  }
}

// From "20240401" the list runs from "2024.04" to "2025.03". `tol` must begin with six digits.
std::vector<std::string> tabla_honapok(std::string_view tol) {
  int year = std::stoi(std::string(tol.substr(0, 4)));
  int month = std::stoi(std::string(tol.substr(4, 2)));
  std::vector<std::string> out;
  for (int i = 0; i < 12; ++i) {
    out.push_back(std::to_string(year) + "." + (month < 10 ? "0" : "") + std::to_string(month));
    if (++month > 12) month = 1, ++year;
  }
  return out;
}

TablaIdoszak tabla_ev(int ev) {
  TablaIdoszak p;
  const std::string year = std::to_string(ev);
  // The first day has to be set before the last, which is derived from it. `honapok` keeps its
  // default here; tabla_rows sets it from the layout.
  p.tol = year + services::UZLEVELSONAP(year);
  p.ig = services::year_end(p.tol);
  return p;
}

bool negyedeves_valaszthato(int ev) { return services::balance_day(ev) == "1231"; }

// Works out all the values before it touches the list lines or the report tables, so a loop can
// return its message with nothing written. The caller must have the report tables open by then.
std::string tabla_rows(const TablaValasz& a) {
  const TablaTerv t = tabla_terv(a.kod);
  const bool egy = a.elrendezes == TablaElrendezes::egy_oszlop;
  TablaIdoszak p = a.idoszak;
  // Quarters are computed as twelve months too and are added up when the cells are written. The
  // caller's `honapok` is not used.
  p.honapok = egy ? 1 : 12;
  if (!egy) p.kelte = false;  // by months the posting date places a line
  const std::size_t columns = static_cast<std::size_t>(p.honapok);

  std::vector<TablaSor> rows = szamolo_sorok(t, columns);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TablaTerv::Sor& s = t.sorok[i];
    if (s.jellemzo != 1) continue;
    if (ertek_kerendo(s)) {
      const auto given = a.ertekek.find(s.sorsz);
      // A row without a typed value keeps its zeros, and a list shorter than the columns fills
      // just the first ones.
      if (given != a.ertekek.end())
        for (std::size_t c = 0; c < columns && c < given->second.size(); ++c) rows[i].ertek[c] = given->second[c];
      continue;
    }
    for (const TablaTerv::Szamla& sz : s.szamlak) {
      // `v` has exactly `columns` entries because `p.honapok` was set to that number above. An
      // item row with several accounts is the total of their values.
      const std::vector<double> v = tag_forgalom(p, sz.szamla, sz.ertek);
      for (std::size_t c = 0; c < columns; ++c) rows[i].ertek[c] += v[c];
    }
  }
  if (const std::optional<std::vector<int>> loop = osszegsorok(rows)) return korbe_uzenet(*loop);

  services::ListaState& lines = services::lista_state();
  lines.HEADER1 = t.nev;
  title_text(t.nev);
  // Reads `p` and not `a.idoszak`, so by months the caption names the posting date that was really
  // used.
  lines.HEADER2 = services::period_caption(p.tol, p.ig) + " (" + services::KIV(p.kelte ? 55 : 56) + ")";
  if (!egy) {
    const std::vector<std::string> honapok = tabla_honapok(p.tol);
    for (std::size_t c = 0; c < (a.elrendezes == TablaElrendezes::havi ? 12u : 4u); ++c) {
      // The cells run from "2C" to "2N" by months and from "2C" to "2F" by quarters, matching the
      // columns ertek_cellak fills.
      const std::string cell = std::string("2") + static_cast<char>('C' + c);
      // A quarter is named by its first and last month: c = 1 in a year from January 2024 gives
      // "2024.04-2024.06".
      heading_text(cell, a.elrendezes == TablaElrendezes::havi ? honapok[c]
                                                               : honapok[c * 3] + "-" + honapok[c * 3 + 2]);
    }
  }

  std::map<int, int> sorszam;  // row number -> line number (rule 6)
  // The whole map is filled before the first row is written, because a sum may name a row that
  // stands below it.
  for (std::size_t i = 0; i < t.sorok.size(); ++i) sorszam[t.sorok[i].sorsz] = static_cast<int>(i + 1);
  for (std::size_t i = 0; i < t.sorok.size(); ++i) {
    const TablaTerv::Sor& s = t.sorok[i];
    std::string nev = s.nev;
    if (s.jellemzo == 2) {
      std::string terms;
      for (const TablaTag& tag : s.tagok) {
        const auto at = sorszam.find(tag.sor);
        if (tag.sor == 0 || at == sorszam.end()) continue;
        terms += (tag.muvelet == 2 ? "-" : "+") + std::to_string(at->second) + (egy ? "" : ".");
      }
      nev += (egy ? " (" : "(") + terms + ")";
      // Adds a separate row above the sum and leaves it without cells; the cells written below
      // belong to the row begun next.
      TABLASOR({.types = std::string(kRuleRow)});
      TABLASOR({.cell_info = kKiemelt});
    } else if (s.jellemzo == 1) {
      TABLASOR();
    } else {
      TABLASOR({.row_info = 4, .cell_info = kKiemelt});
    }
    // Shows the line number and not `SORSZ`: stored rows 10, 20 and 30 list as 1., 2. and 3., the
    // numbers the sum captions use.
    ADATBEIR("A", Value(std::to_string(i + 1) + "."));
    ADATBEIR("B", Value(nev));
    // Heading rows get no value cells, so their columns stay blank instead of showing zeros.
    if (s.jellemzo == 1 || s.jellemzo == 2) ertek_cellak(a.elrendezes, rows[i].ertek);
  }
  return {};
}

// Lists the design itself, without working out values or looking for loops, so a looping design
// can be printed as well.
void tblaterv_rows(std::string_view kod) {
  const TablaTerv t = tabla_terv(kod);
  services::ListaState& lines = services::lista_state();
  lines.HEADER2 = t.nev;
  lines.HEADER3 = "Időszak: "_852 + (t.idoszak == 1 ? "-tól -ig"_852 : "xxxx. év"_852);
  for (const TablaTerv::Sor& s : t.sorok) {
    TABLASOR({.row_info = 4, .cell_info = "5555"});
    ADATBEIR("A", Value(szam4(s.sorsz)));
    ADATBEIR("B", Value(s.nev));
    ADATBEIR("C", Value(SHBLOCK(1, s.jellemzo)));
    // Terms are listed by the row's kind: account terms stored under a sum row, or sum terms under
    // an item row, are not printed.
    if (s.jellemzo == 1)
      for (const TablaTerv::Szamla& sz : s.szamlak) {
        TABLASOR();
        ADATBEIR("C", Value(sz.szamla));
        ADATBEIR("D", Value(SHBLOCK(2, sz.ertek)));
      }
    if (s.jellemzo == 2)
      for (const TablaTag& tag : s.tagok) {
        TABLASOR();
        ADATBEIR("C", Value(tag.muvelet == 1 ? "+" : "-"));
        // This is the stored row number, matching column A of this list, where tabla_rows would
        // print the line number.
        ADATBEIR("D", Value(szam4(tag.sor)));
      }
  }
}

}  // namespace reports
