// The printed invoice lists: the browse's visible rows by owner, with their settlements under
// each invoice (layout 1) or in the browse's own columns (layout 2), owner subtotals and a
// grand total.
#include <set>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "ledger/shared.h"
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

using shared::text_of;
Value money(double v) { return Value::number(v, 2); }
using shared::date_text;

//! What an owner, or every owner, adds up to.
struct Sums {
  // value, settled and exchange are forint sums; dvalue and dsettled are in the invoices' currency
  // and mean something only while mixed is false. In layout 1's currency mode value already
  // includes the exchange difference, in layout 2 it does not.
  double value = 0, settled = 0, dvalue = 0, dsettled = 0, exchange = 0;
  std::string dnem;  //!< the first invoice's currency
  bool mixed = false;
  bool any = false;
  void add(const std::string& currency, double v, double s, double dv, double ds, double x) {
    // The first invoice fixes the currency, even an empty one, so a flag and not an empty dnem
    // marks the start. EUR, EUR, USD sets mixed at the third call, and it stays set until a fresh
    // Sums replaces this one.
    if (!any) dnem = currency;
    if (currency != dnem) mixed = true;
    any = true;
    value += v;
    settled += s;
    dvalue += dv;
    dsettled += ds;
    exchange += x;
  }
};

//! The owner's name in the list language, from `szamlak`.
std::string owner_name(VszList& list, const std::string& owner) {
  // Leaves `szamlak` on the record it had, but on the order "kod1", which the seek by the code
  // padded to 10 needs. A code that is not found gives an empty name.
  rt::dbf::WorkArea& szamlak = list.szamlak();
  const auto at = szamlak.recno();
  std::string name;
  framework::area_index(szamlak).set_order("kod1");
  if (framework::area_index(szamlak).seek(rt::core::padr(owner, 10), true) && !szamlak.eof()) name = text_of(szamlak, "NEV1");
  szamlak.go_to(at);
  return name;
}

// Only the first letter of the journal counts. An empty journal, which marks the opening
// analytics, and any other letter both give the opening word.
std::string journal_word(const std::string& naplo) {
  if (!naplo.empty() && naplo[0] == 'B') return "Bank";
  if (!naplo.empty() && naplo[0] == 'P') return "Pénztár"_852;
  return "Nyitó"_852;
}

//! The history cell of layout 2's "E" variants.
std::string history_text(rt::dbf::WorkArea& szla) {
  if (!text_of(szla, "ELOZMENY").empty()) return "E: " + text_of(szla, "ELOZMENY");
  if (!text_of(szla, "KORREKCIO").empty()) return "H: " + text_of(szla, "KORREKCIO");
  return "";
}

const char* const kHeading9 = "555555555555555";

//! The "lr" order over the visible rows (1 invoice date, 2 document number, 3 reference).
void order_rows(rt::dbf::WorkArea& szla, int order) {
  rt::dbf::AreaIndex& index = framework::area_index(szla);
  index.index().delete_tag("lr");
  // Each key begins with the upper-cased KOD1 because the layouts open a new owner whenever that
  // value changes from one row to the next; unsorted owners would get several headings and
  // subtotals. KELTE is yyyymmdd, so its text order is date order, and any order but 2 or 3 takes
  // it.
  index.index().create_tag("lr", order == 2   ? "UPPER(KOD1)+UPPER(BIZSZAM)"
                                 : order == 3 ? "UPPER(KOD1)+UPPER(HIVSZAM)"
                                              : "UPPER(KOD1)+KELTE");
  index.set_order("lr");
  szla.go_top();
}

// ---- Layout 1 -------------------------------------------------------------------------------

void VSZNY1(VszList& list, int order) {
  // One pass over the ordered rows: a change of owner closes the previous owner's sums and opens a
  // new heading, each invoice is followed by its settlements, and the last owner and the grand
  // total are closed after the loop.
  rt::dbf::WorkArea& szla = list.szla();
  const bool currency = list.answers().currency;
  order_rows(szla, order);
  Sums owner, total;
  std::string current;
  // The captions of every invoice row and of its first settlement, read once: each lookup
  // opens the caption table.
  const Value invoice_caption(services::KIV(67)), settlements_caption(services::KIV(85));
  auto subtotal = [&](const Sums& s, int caption, bool grand) {
    // Rule 8: sums over two currencies have no currency value; the template's type would
    // print the empty one as 0.
    RowSpec sums{.row_info = grand ? 4 : 0, .cell_info = kHeading9};
    // The 8th and 12th letters stand for columns H and L, the two currency sums that stay unfilled
    // below for a mixed owner.
    if (currency && s.mixed) sums.types = "CCCCDDCZCNNZZ";
    TABLASOR(sums);
    ADATBEIR("A", Value(services::KIV(caption)));
    if (!currency) {
      ADATBEIR("G", money(s.value));
      ADATBEIR("H", money(s.settled));
      return;
    }
    if (!s.mixed) {
      ADATBEIR("G", Value(s.dnem));
      ADATBEIR("H", money(s.dvalue));
      ADATBEIR("L", money(s.dsettled));
    }
    ADATBEIR("I", Value(std::string("HUF")));
    ADATBEIR("J", money(s.value));
    ADATBEIR("M", money(s.settled));
  };
  for (; !szla.eof(); szla.skip()) {
    framework::TURELMET_TICK();
    // Upper-cased like the sort key, so codes that differ only in case stay one owner; the heading
    // shows the code as the first row has it.
    const std::string kod = rt::core::upper(text_of(szla, "KOD1"));
    if (kod != current) {
      if (!current.empty()) subtotal(owner, 57, false);
      // FEJLEC1: the owner's rule and heading rows.
      TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
      TABLASOR(RowSpec{.types = currency ? "CCCCDDZCZCZZZZ" : "CCCCDDZZZ", .row_info = 4, .cell_info = kHeading9});
      ADATBEIR("A", Value(text_of(szla, "KOD1")));
      ADATBEIR("B", Value(owner_name(list, text_of(szla, "KOD1"))));
      current = kod;
      owner = Sums{};
    }
    const std::uint32_t row = szla.recno();
    const std::vector<Settlement>& records = list.store().of(row);
    // A cash invoice settled by its own entry is told by its first record. Its payment is written
    // into the invoice row itself.
    const bool own_cash = !records.empty() && records.front().tazon == "P";
    const std::string jel = text_of(szla, "JEL");
    RowSpec invoice;
    if (jel != "1") invoice.types = currency ? "CCCCDDCZCZZZZ" : "CCCCDDZZ";
    TABLASOR(invoice);
    ADATBEIR("A", invoice_caption);
    ADATBEIR("B", Value(text_of(szla, "HIVSZAM")));
    if (own_cash) ADATBEIR("C", Value("Pénztár"_852));
    ADATBEIR("D", Value(text_of(szla, "BIZSZAM")));
    ADATBEIR("E", date_cell(text_of(szla, "KELTE")));
    ADATBEIR("F", date_cell(text_of(szla, "DATUM")));
    // ERTEK1 is the forint value, ERTEK2 the value in the invoice's currency and ERTEK3 the
    // exchange difference in forints.
    const double e1 = szla.get("ERTEK1").as_number(), e2 = szla.get("ERTEK2").as_number();
    const double e3 = szla.get("ERTEK3").as_number();
    const std::string dnem = text_of(szla, "DNEM");
    if (currency) {
      ADATBEIR("G", Value(dnem));
      ADATBEIR("H", money(e2));
      ADATBEIR("I", Value(std::string("HUF")));
      ADATBEIR("J", money(e1));
      ADATBEIR("K", money(e3));
      if (own_cash) {
        ADATBEIR("L", money(records.front().damount));
        ADATBEIR("M", money(records.front().amount));
      }
    } else {
      ADATBEIR("G", money(e1));
      if (own_cash) ADATBEIR("H", money(records.front().amount));
    }
    const double settled = list.store().KIEGYOSSZ(3, row), dsettled = list.store().KIEGYOSSZ(7, row);
    // The sum rows of this layout do not fill the exchange column K, so in currency mode the
    // difference goes into the value: 100000 and 2500 add 102500 to column J, which then compares
    // with the settled sum in M.
    const double value = currency ? e1 + e3 : e1;
    // Owner and total judge the currency separately: one EUR owner and one USD owner are each
    // unmixed, while the grand total is mixed.
    owner.add(dnem, value, settled, e2, dsettled, e3);
    total.add(dnem, value, settled, e2, dsettled, e3);
    // Placed after the sums, so that a cash invoice counts in them although its output ends here,
    // without settlement rows or a closing rule.
    if (own_cash) continue;
    bool first = true;
    for (const Settlement& s : records) {
      TABLASOR(RowSpec{.types = currency ? "CCCCDDCZCZZNN" : "CCCCDDZN"});
      if (first) ADATBEIR("A", settlements_caption);
      first = false;
      ADATBEIR("C", Value(journal_word(s.naplo)));
      ADATBEIR("D", Value(s.bizszam));
      ADATBEIR("E", date_cell(alltrim(s.kelte)));
      if (currency) {
        ADATBEIR("L", money(s.damount));
        ADATBEIR("M", money(s.amount));
      } else {
        ADATBEIR("H", money(s.amount));
      }
    }
    TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
  }
  // Without a visible row nothing is printed, not even a grand total of 0.
  if (current.empty()) return;
  // The loop closes an owner when the next one begins, so the last owner is closed here, before
  // the grand total.
  subtotal(owner, 57, false);
  subtotal(total, 138, true);
}

// ---- Layout 2 -------------------------------------------------------------------------------

void VSZNY2(VszList& list, bool history, int order) {
  rt::dbf::WorkArea& szla = list.szla();
  const bool currency = list.answers().currency;
  order_rows(szla, order);
  // The columns after the dates move one to the right with the history column.
  const int shift = history ? 1 : 0;
  // Letters are given as in the variant without history: 'E' is column E there and F with the
  // history column. Columns A and B do not move and are written directly.
  auto col = [shift](char letter) { return reports::Column(static_cast<char>(letter + shift)); };
  // The Z, 8th letter without history and 9th with it, is the exchange column, which a currency
  // line leaves unfilled.
  const std::string currency_row = history ? "CCCDDCNNZN" : "CCDDCNNZN";
  Sums owner, total;
  std::string current;
  auto subtotal = [&](const Sums& s, int caption, bool grand) {
    // An owner's closing rule is written by the loop, when a next owner follows; the grand total
    // brings its own.
    if (grand) TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
    if (!currency) {
      TABLASOR(RowSpec{.row_info = grand ? 4 : 0, .cell_info = kHeading9});
      ADATBEIR("A", Value(services::KIV(caption)));
      ADATBEIR(col('E'), money(s.value));
      ADATBEIR(col('F'), money(s.settled));
      ADATBEIR(col('G'), money(s.value - s.settled));
      return;
    }
    // One currency gives two lines, the currency line with the caption and the forint line under
    // it. Mixed sums get the forint line alone, which then carries the caption.
    if (!s.mixed) {
      TABLASOR(RowSpec{.types = currency_row, .row_info = grand ? 4 : 0, .cell_info = kHeading9});
      ADATBEIR("A", Value(services::KIV(caption)));
      ADATBEIR(col('E'), Value(s.dnem));
      ADATBEIR(col('F'), money(s.dvalue));
      ADATBEIR(col('G'), money(s.dsettled));
      ADATBEIR(col('I'), money(s.dvalue - s.dsettled));
    }
    TABLASOR(RowSpec{.row_info = grand ? 4 : 0, .cell_info = kHeading9});
    if (s.mixed) ADATBEIR("A", Value(services::KIV(caption)));
    ADATBEIR(col('E'), Value(std::string("HUF")));
    ADATBEIR(col('F'), money(s.value));
    ADATBEIR(col('G'), money(s.settled));
    ADATBEIR(col('H'), money(s.exchange));
    // The exchange difference is kept apart from the value in this layout and joins it only in the
    // balance: value 100000, difference 2500 and settled 102500 leave 0.
    ADATBEIR(col('I'), money(s.value + s.exchange - s.settled));
  };
  for (; !szla.eof(); szla.skip()) {
    framework::TURELMET_TICK();
    const std::string kod = rt::core::upper(text_of(szla, "KOD1"));
    if (kod != current) {
      if (!current.empty()) {
        subtotal(owner, 57, false);
        TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)});
      }
      // FEJLEC2: the owner's heading row.
      const std::string types = currency ? (history ? "CCCDDCZZZZ" : "CCDDCZZZZ") : (history ? "CCCDDZZZ" : "CCDDZZZ");
      TABLASOR(RowSpec{.types = types, .row_info = 4, .cell_info = kHeading9});
      ADATBEIR("A", Value(owner_name(list, text_of(szla, "KOD1"))));
      current = kod;
      owner = Sums{};
    }
    const std::uint32_t row = szla.recno();
    const double e1 = szla.get("ERTEK1").as_number(), e2 = szla.get("ERTEK2").as_number();
    const double e3 = szla.get("ERTEK3").as_number();
    const double settled = list.store().KIEGYOSSZ(3, row), dsettled = list.store().KIEGYOSSZ(7, row);
    const std::string dnem = text_of(szla, "DNEM");
    // The cells both modes share. They go into the row opened last, so TABLASOR has to come before
    // the call.
    auto identity = [&] {
      ADATBEIR("A", Value(text_of(szla, "HIVSZAM")));
      ADATBEIR("B", Value(text_of(szla, "BIZSZAM")));
      if (history) ADATBEIR("C", Value(history_text(szla)));
      ADATBEIR(col('C'), date_cell(text_of(szla, "KELTE")));
      ADATBEIR(col('D'), date_cell(text_of(szla, "DATUM")));
    };
    if (!currency) {
      TABLASOR();
      identity();
      ADATBEIR(col('E'), money(e1));
      ADATBEIR(col('F'), money(settled));
      ADATBEIR(col('G'), money(e1 - settled));
      owner.add(dnem, e1, settled, e2, dsettled, e3);
      total.add(dnem, e1, settled, e2, dsettled, e3);
      continue;
    }
    TABLASOR(RowSpec{.types = currency_row});
    identity();
    ADATBEIR(col('E'), Value(dnem));
    ADATBEIR(col('F'), money(e2));
    ADATBEIR(col('G'), money(dsettled));
    ADATBEIR(col('I'), money(e2 - dsettled));
    TABLASOR();
    ADATBEIR(col('E'), Value(std::string("HUF")));
    ADATBEIR(col('F'), money(e1));
    ADATBEIR(col('G'), money(settled));
    ADATBEIR(col('H'), money(e3));
    ADATBEIR(col('I'), money(e1 + e3 - settled));
    owner.add(dnem, e1, settled, e2, dsettled, e3);
    total.add(dnem, e1, settled, e2, dsettled, e3);
  }
  if (current.empty()) return;
  subtotal(owner, 57, false);
  subtotal(total, 138, true);
}

}  // namespace

// The test is for an empty text, so a blank field has to be trimmed by the caller; the empty date
// is day number 0.
Value date_cell(std::string_view yyyymmdd) {
  return yyyymmdd.empty() ? Value::date(0) : Value::date(rt::core::stod(std::string(yyyymmdd)));
}

std::string vsznyomt_id(VszList& list, int layout, bool& history) {
  const std::string prefix = list.answers().currency ? "D" : "";
  history = false;
  // Layout 1 has no history variant, so `history` stays false and the rows are not read.
  if (layout == 1) return prefix + "VSZL1";
  rt::dbf::WorkArea& szla = list.szla();
  for (szla.go_top(); !szla.eof() && !history; szla.skip())
    history = !text_of(szla, "ELOZMENY").empty() || !text_of(szla, "KORREKCIO").empty();
  szla.go_top();
  return prefix + (history ? "VSZL2E" : "VSZL2");
}

void vsznyomt_rows(VszList& list, int layout, bool history, int order) {
  const VszAnswers& a = list.answers();
  const int title = a.kind == 1 ? 87 : 88;
  reports::title_caption(title);
  services::ListaState& lines = services::lista_state();
  lines.HEADER1 = services::KIV(title) + (list.grouping() == 5 ? std::string() : " - " + MCS(list.grouping()));
  if (a.basis == 2)
    lines.HEADER2 = services::KIV(89) + ": " + date_text(a.from);
  else
    lines.HEADER2 = services::KIV(a.basis == 1 ? 90 : 91) + ": " + date_text(a.from) + " - " + date_text(a.to);
  if (layout == 1)
    VSZNY1(list, order);
  else
    VSZNY2(list, history, order);
  framework::area_index(list.szla()).set_order("kelte");
  list.szla().go_top();
}

void VSZNYOMT(VszList& list) {
  framework::TraceFrame frame("VSZNYOMT");
  const framework::MenuKey how =
      framework::W_KERDES(22, "Hogyan készüljön a lista?"_852,
                          {{"[Kiegyenlítésekkel(1)]"_852, "1"},
                           {"[Képernyővel egyező formátumú lista(2)]"_852, "2"},
                           {"[Kilépés(Esc)]"_852, framework::MenuKey(27)}},
                          {}, {27});
  const int layout = how == framework::MenuKey("1") ? 1 : how == framework::MenuKey("2") ? 2 : 0;
  if (layout == 0) return;
  int order = framework::TBRTOMB({"Bizonylat kelte"_852, "Bizonylatszám"_852, "Hivatkozás"_852}, {},
                                 {.title = "Rendezettség:"_852});
  // Leaving this menu does not cancel the print; it sorts by invoice date.
  if (order == 0) order = 1;
  bool history = false;
  // The id must be known before the run is opened with it, and `history` must reach vsznyomt_rows
  // as set here, or the shifted columns would not match the chosen variant.
  const std::string id = vsznyomt_id(list, layout, history);
  services::clear_list_lines();
  reports::ListRun run("VSZNYOMT", id, reports::ListRun::Begin::kTablesOnly);
  {
    const framework::BusyNote busy;
    vsznyomt_rows(list, layout, history, order);
  }
  run.show();
}

}  // namespace ledger
