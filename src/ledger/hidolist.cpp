// The aging list's bands, its building on the invoice object and its two prints.
#include "ledger/hidolist.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/vszlist.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

std::string hido_text(rt::dbf::WorkArea& area, std::string_view field) { return alltrim(area.get(field).as_text()); }
Value hido_money(double v) { return Value::number(v, 2); }

//! Rule 3.
bool settled_off(double value, double settled) {
  // Both sums become whole cents first, so a binary remainder cannot keep a paid row open: 0.1 +
  // 0.2 settled against 0.3 compares 30 with 30 and is dropped. A value of 100.00 with 40.00
  // settled compares 10000 with 4000 and stays.
  const long long v = std::llround(value * 100.0), s = std::llround(settled * 100.0);
  return (v <= 0 && s == 0) || s >= v;
}

}  // namespace

const std::string& aging_band_text(int band) {
  // The texts live as long as the program, so the returned reference stays valid. The index is
  // clamped: band 0 gives the text of band 1, and band 9 that of band 7.
  static const std::array<std::string, 7> texts = {"Nem lejárt"_852,  " 0 - 30 nap",   " 31- 60 nap",
                                                   " 61- 90 nap",     " 91-180 nap",   "181-360 nap",
                                                   "360 napon túli"_852};
  return texts.at(static_cast<std::size_t>(std::clamp(band, 1, 7) - 1));
}

int aging_band(const std::string& cutoff, const std::string& due) {
  const std::string d = alltrim(due);
  // Both dates become day numbers, so the difference counts calendar days across month ends. At
  // cut-off 20240331 a due date of 20240301 is 30 days past and falls in band 2, while 20240229 is
  // 31 days past and falls in band 3. A due date after the cut-off gives a negative count and band
  // 1.
  const long long days = d.empty() ? 0 : static_cast<long long>(rt::core::stod(cutoff)) - rt::core::stod(d);
  if (days <= 0) return 1;
  if (days <= 30) return 2;
  if (days <= 60) return 3;
  if (days <= 90) return 4;
  if (days <= 180) return 5;
  if (days <= 360) return 6;
  return 7;
}

VszAnswers hido_invoice_answers(const HidoAnswers& answers) {
  VszAnswers a;
  a.kind = answers.kind;
  a.basis = 1;
  a.from = "";  // every invoice up to the cut-off
  a.to = a.cutoff = answers.cutoff;
  a.by_accounts = answers.by_accounts;
  a.currency = false;
  a.owners = answers.owners;
  return a;
}

void hido_build(VszList& list, const HidoAnswers& answers) {
  if (!alltrim(answers.cutoff).empty()) {
    // The predicates hold their own copies of the two answers, so they do not depend on how long
    // `answers` lives.
    const std::string cutoff = answers.cutoff;
    const int band = answers.band;
    list.build(VszSteps{.opening = true,
                        .cash_invoices = false,
                        .opening_zero = true,
                        .keep = [cutoff, band](rt::dbf::WorkArea& row) {
                          return aging_band(cutoff, row.get("DATUM").as_text()) == band;
                        },
                        .keep_settled = [](rt::dbf::WorkArea& row, const SettlementStore& store) {
                          return !settled_off(row.get("ERTEK1").as_number(), store.KIEGYOSSZ(3, row.recno()));
                        }});
  }
  // The view is set even when an empty cut-off has skipped the building, so the browse and the
  // prints find the order they expect. The empty narrowing shows every owner.
  list.set_view(list.grouping(), "", "hivszam");
}

// ---- The prints -------------------------------------------------------------------------------

namespace {

const char* const kHidoHeading = "555555555555555";

//! The owner's name from `szamlak`, which keeps its order and record.
std::string hido_owner_name(VszList& list, const std::string& owner) {
  // The lookup moves `szamlak`, so its order and record are saved before the seek and put back
  // after it. An owner not found gives an empty name and the heading row is still printed.
  rt::dbf::WorkArea& szamlak = list.szamlak();
  rt::dbf::AreaIndex& index = framework::area_index(szamlak);
  const auto at = szamlak.recno();
  const std::string order = index.order_name();
  std::string name;
  index.set_order("kod1");
  if (index.seek(rt::core::padr(rt::core::upper(owner), 10), true) && !szamlak.eof()) name = hido_text(szamlak, "NEV1");
  index.set_order(order);
  szamlak.go_to(at);
  return name;
}

struct HidoSums {
  double value = 0, settled = 0;
  void add(double v, double s) {
    value += v;
    settled += s;
  }
};

//! The sums row of either layout: heading style, the caption in `label`, the sums from `first`.
void hido_sums_row(const HidoSums& sums, bool grand, const char* label, char first) {
  // The row has to be opened before its cells are written. The three sums fill consecutive
  // columns: 'E' puts value, settled and balance in E, F and G.
  TABLASOR(RowSpec{.row_info = grand ? 4 : 0, .cell_info = kHidoHeading});
  ADATBEIR(label, Value(services::KIV(57)));
  ADATBEIR(reports::Column(first), hido_money(sums.value));
  ADATBEIR(reports::Column(static_cast<char>(first + 1)), hido_money(sums.settled));
  ADATBEIR(reports::Column(static_cast<char>(first + 2)), hido_money(sums.value - sums.settled));
}

//! One invoice's cells from column `first`: number, dates, value, settled, balance.
void hido_invoice_cells(VszList& list, char first, HidoSums& owner, HidoSums& total) {
  rt::dbf::WorkArea& szla = list.szla();
  // The settled sum is looked up by record number, so `szla` must stand on the invoice when this
  // is called.
  const double value = szla.get("ERTEK1").as_number(), settled = list.store().KIEGYOSSZ(3, szla.recno());
  // Six columns are counted from `first`. From 'B' the amounts fall in E, F and G, from 'A' in D,
  // E and F; the sums rows of HNY1 and HNY2 start at 'E' and 'D' to stand under them. A change of
  // the cell order has to be made in both places.
  auto col = [first](int i) { return reports::Column(static_cast<char>(first + i)); };
  ADATBEIR(col(0), Value(hido_text(szla, "BIZSZAM")));
  ADATBEIR(col(1), date_cell(hido_text(szla, "KELTE")));
  ADATBEIR(col(2), date_cell(hido_text(szla, "DATUM")));
  ADATBEIR(col(3), hido_money(value));
  ADATBEIR(col(4), hido_money(settled));
  ADATBEIR(col(5), hido_money(value - settled));
  owner.add(value, settled);
  total.add(value, settled);
}

//! `FEJLEC1` of the aging list: a rule row and the owner's heading row.
void FEJLEC1(VszList& list, const std::string& owner) {
  TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
  TABLASOR(RowSpec{.types = "CCDCZZZ", .row_info = 4, .cell_info = kHidoHeading});
  ADATBEIR("A", Value(owner));
  ADATBEIR("B", Value(hido_owner_name(list, owner)));
}

void HNY1(VszList& list) {
  rt::dbf::WorkArea& szla = list.szla();
  // The tag brings each owner's invoices together, which the change of code below relies on. With
  // A 100/40, A 50/0 and B 30/10 as value/settled, A closes at 150/40/110, B at 30/10/20 and the
  // grand total is 180/50/130.
  framework::area_index(szla).set_order("kod1");
  HidoSums owner, total;
  std::string current;
  bool any = false;
  for (szla.go_top(); !szla.eof(); szla.skip()) {
    framework::TURELMET_TICK();
    const std::string kod = rt::core::upper(hido_text(szla, "KOD1"));
    // `any` marks the first row by itself, because an owner with a blank code would equal the
    // still empty `current` and get no heading. Codes are compared in upper case, so spellings
    // that differ only in case share one group.
    if (!any || kod != current) {
      // The finished owner's sums must be written before the new heading and before `owner` is
      // cleared.
      if (any) hido_sums_row(owner, false, "B", 'E');
      FEJLEC1(list, hido_text(szla, "KOD1"));
      current = kod;
      owner = HidoSums{};
      any = true;
    }
    TABLASOR();
    hido_invoice_cells(list, 'B', owner, total);
  }
  if (!any) return;
  // The loop closes an owner only when another one follows, so the last owner's sums are written
  // here.
  hido_sums_row(owner, false, "B", 'E');
  hido_sums_row(total, true, "B", 'E');
}

void HNY2(VszList& list) {
  rt::dbf::WorkArea& szla = list.szla();
  framework::area_index(szla).set_order("kod1");
  // hido_invoice_cells() adds to two sums; this layout has no owner breaks, so the first is filled
  // and ignored.
  HidoSums unused, total;
  bool any = false;
  for (szla.go_top(); !szla.eof(); szla.skip()) {
    framework::TURELMET_TICK();
    TABLASOR();
    hido_invoice_cells(list, 'A', unused, total);
    any = true;
  }
  if (any) hido_sums_row(total, true, "A", 'D');
}

}  // namespace

std::string hido_print_id(int layout) { return layout == 1 ? "HILIST1" : "HILIST2"; }

void hido_print_rows(VszList& list, const HidoAnswers& answers, int layout) {
  rt::dbf::WorkArea& szla = list.szla();
  rt::dbf::WorkArea& szamlak = list.szamlak();
  rt::dbf::AreaIndex& index = framework::area_index(szla);
  // The prints walk `szla` and seek in `szamlak` while the browse may stand on them, so the order
  // and record of both are kept for the end. The walk goes through the current view: a narrowing
  // still set would limit the print to one owner.
  const std::string order = index.order_name(), chosen_order = framework::area_index(szamlak).order_name();
  const auto at = szla.recno(), chosen_at = szamlak.recno();
  reports::title_caption(answers.kind == 1 ? 122 : 123);
  services::ListaState& lines = services::lista_state();
  lines.HEADER2 = services::KIV(120) + ": " + rt::core::transform(Value(answers.cutoff), "@R 9999.99.99");
  const std::string& band = aging_band_text(answers.band);
  // Most band texts begin with a blank and some do not. The blank is added only where it is
  // missing, so " 31- 60 nap" gets no second one and "181-360 nap" does not run into the caption.
  lines.HEADER3 = services::KIV(121) + (band.starts_with(' ') ? "" : " ") + band;
  if (layout == 1)
    HNY1(list);
  else
    HNY2(list);
  index.set_order(order);
  szla.go_to(at);
  framework::area_index(szamlak).set_order(chosen_order);
  szamlak.go_to(chosen_at);
}

void HNYOMT(VszList& list, const HidoAnswers& answers) {
  framework::TraceFrame frame("HNYOMT");
  services::clear_list_lines();
  const framework::MenuKey how = framework::W_KERDES(22, "Hogyan készüljön a lista?"_852,
                                                     {{"[Cégenkénti bontásban(1)]"_852, "1"},
                                                      {"[Összevontan(2)]"_852, "2"},
                                                      {"[Kilépés(Esc)]"_852, framework::MenuKey(27)}},
                                                     {}, {27});
  // Esc and every key other than the two layouts give 0, and the function leaves before any report
  // table is opened.
  const int layout = how == framework::MenuKey("1") ? 1 : how == framework::MenuKey("2") ? 2 : 0;
  if (layout == 0) return;
  // The run opens the tables of the chosen layout, so it must exist before hido_print_rows()
  // writes to them.
  reports::ListRun run("HNYOMT", hido_print_id(layout), reports::ListRun::Begin::kTablesOnly);
  {
    // The inner block ends the busy note before the viewer takes the screen.
    const framework::BusyNote busy;
    hido_print_rows(list, answers, layout);
  }
  run.show();
}

}  // namespace ledger
