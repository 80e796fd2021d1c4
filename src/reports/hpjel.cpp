// The periodic cash report (hpjel.h).
#include "reports/hpjel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "reports/field_helpers.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

namespace {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

// Cell info shared by the opening, totals, difference and closing rows; the item rows between them
// keep TABLASOR's default.
constexpr const char* kSummaryCells = "55555";

double round2(double v) { return rt::core::round_half_away(v, 2); }
Value date_value(const std::string& yyyymmdd) { return Value::date(rt::core::stod(yyyymmdd)); }
// The dots are inserted between the digits: "20240131" gives "2024.01.31".
std::string dotted(const std::string& yyyymmdd) { return rt::core::transform(Value(yyyymmdd), "@R 9999.99.99"); }

//! One receipt or payment of the period.
struct Tetel {
  std::string kelte;
  std::string bizszam;
  std::string kod;
  double bevetel = 0;  //!< a debit line's amount
  double kiadas = 0;   //!< a credit line's amount
};

}  // namespace

// Works in two passes: the marked accounts' lines are first gathered into two opening sums and a
// list of items, then the rows are written. The opening row comes first in the report, yet its
// amount is known only after the last line has been read. The report tables must already be open,
// since TABLASOR and ADATBEIR write into them.
void hpjel_rows(const HpjelAnswers& a) {
  framework::TraceFrame frame("HPJELENTES.SOROK");
  framework::OwnerScope tables("HPJELENTES.SOROK");
  const auto& company = framework::data_state().PATH1;
  WorkArea& tetel = tables.open("tetel", company, "HPJ_TETEL");
  framework::area_index(tetel).set_order("tazon");
  WorkArea& evek = tables.open("evek", company, "HPJ_EVEK");
  framework::area_index(evek).set_order("ev");
  evek.go_top();
  // The "ev" order puts the smallest year on the first row; with no rows in `evek` the year stays
  // empty.
  const std::string first_year = evek.eof() ? std::string() : alltrim(text(evek, "EV"));

  double nyito_t = 0, nyito_k = 0;
  std::vector<Tetel> items;
  // The side belongs to the key because the debit and credit tables number their records
  // separately, so the same number occurs in both.
  std::set<std::pair<int, std::uint32_t>> counted;  // rule 1: (side, record)
  for (const std::string& code : a.accounts) {
    const std::string prefix = rt::core::upper(alltrim(code));
    for (const int side : {0, 1}) {
      WorkArea& lines = tables.open(side == 0 ? "tart" : "kov", company, side == 0 ? "HPJ_TART" : "HPJ_KOV");
      rt::dbf::AreaIndex& index = framework::area_index(lines);
      index.set_order("szamla");
      index.seek(prefix, false, true);
      // Walks the keys that begin with the code and stops at the first that does not. With "38"
      // and "381" both marked, a line on 3811 is met twice; the set drops the second meeting.
      for (; !lines.eof() && index.current_key().compare(0, prefix.size(), prefix) == 0; lines.skip()) {
        if (!counted.insert({side, lines.recno()}).second) continue;
        if (!framework::area_index(tetel).seek(text(lines, "TAZON"), true)) continue;
        const std::string tipus = rt::core::upper(alltrim(text(tetel, "KONYVTIPUS")));
        if (tipus == "Z") continue;
        const bool opening = tipus == "N";
        // Lines of all years before the period are summed, so a later year's opening entry would
        // add again the balance that the earlier lines already make up.
        if (opening && services::UZLETIEV(alltrim(text(tetel, "KONYVELES"))) != first_year) continue;
        std::string kelte = alltrim(text(tetel, "KELTE"));
        if (kelte.empty()) kelte = alltrim(text(tetel, "KONYVELES"));
        const double ertek = lines.get("ERTEK").as_number();
        // An opening entry that passed the year test goes here even when its date lies inside the
        // period, so it never appears as an item. Dates compare correctly as text because they are
        // "yyyymmdd".
        if (opening || kelte < a.from) {
          (side == 0 ? nyito_t : nyito_k) += ertek;
          continue;
        }
        if (kelte > a.to) continue;
        items.push_back({kelte, alltrim(text(tetel, "BIZSZAM")), alltrim(text(tetel, "KOD")), side == 0 ? ertek : 0,
                         side == 1 ? ertek : 0});
      }
    }
  }
  // The sort must be stable, or items of one date would lose their order of collection.
  std::stable_sort(items.begin(), items.end(), [](const Tetel& x, const Tetel& y) { return x.kelte < y.kelte; });

  services::lista_state().HEADER2 =
      services::KIV(54) + ": " + dotted(a.from) + " - " + dotted(a.to) + " (" + services::KIV(55) + ")";
  const double nyito = round2(nyito_t - nyito_k);
  TABLASOR({.cell_info = kSummaryCells});
  ADATBEIR("B", date_value(a.from));
  ADATBEIR("C", Value(services::KIV(52)));
  ADATBEIR("D", Value::number(nyito, 2));
  double bevetel = 0, kiadas = 0;
  for (const Tetel& t : items) {
    TABLASOR();
    ADATBEIR("A", Value(t.bizszam));
    ADATBEIR("B", date_value(t.kelte));
    ADATBEIR("C", Value(services::VSZP(t.kod, "nev")));
    // A zero amount leaves its cell empty, so an item fills only the column of its own side.
    if (t.bevetel != 0) ADATBEIR("D", Value::number(t.bevetel, 2));
    if (t.kiadas != 0) ADATBEIR("E", Value::number(t.kiadas, 2));
    // Rounding at each step keeps binary fraction errors from building up in the totals.
    bevetel = round2(bevetel + t.bevetel);
    kiadas = round2(kiadas + t.kiadas);
  }
  TABLASOR({.cell_info = kSummaryCells});
  ADATBEIR("C", Value(services::KIV(57)));
  ADATBEIR("D", Value::number(bevetel, 2));
  ADATBEIR("E", Value::number(kiadas, 2));
  TABLASOR({.cell_info = kSummaryCells});
  ADATBEIR("C", Value(services::KIV(102)));
  const double kulonbozet = round2(bevetel - kiadas);
  // The column shows the sign: receipts 500 and payments 700 give -200, printed as 200 under "E".
  ADATBEIR(kulonbozet >= 0 ? "D" : "E", Value::number(std::abs(kulonbozet), 2));
  TABLASOR({.cell_info = kSummaryCells});
  ADATBEIR("C", Value(services::KIV(103)));
  // The closing balance stays in "D" with its sign: opening 1000 and difference -200 give 800.
  ADATBEIR("D", Value::number(round2(nyito + kulonbozet), 2));
}

void HPJELENTES() {
  framework::TraceFrame frame("HPJELENTES");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Pénztárjelentés"_852);
  services::clear_list_lines();
  services::LISTANYELVE();

  HpjelAnswers a;
  {
    // The chooser's marks live in a work table of the dialogue's own, gone on
    // every way out.
    framework::OwnerScope work("HPJELENTES.SZAMLAK");
    services::create_chooser_table(work);
    auto& s = rt::term::screen();
    s.say(3, 2, "Jelölje ki az egy listába kerülő pénztár számlákat."_852);
    s.say(4, 2, "Időszak :"_852);
    if (!services::SZAMLAKIVALASZT(4, 0, true)) return;
    // Must be read before `work` ends, as the marks go with its table.
    a.accounts = services::chosen_accounts();
  }
  if (a.accounts.empty()) return;
  if (!services::IDOINT(a.from, a.to, 4, 13, 1, 0)) return;
  // The list lines were cleared and the language asked above, so only the tables are made here.
  // Leaving the dialogue earlier creates no report tables; from here on the destructor closes them
  // on every way out.
  ListRun list("HPJELENTES", kHpjel, ListRun::Begin::kTablesOnly);
  hpjel_rows(a);
  list.show();
}

}  // namespace reports
