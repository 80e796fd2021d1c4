// The printed lists of the master data: chart of accounts, posting templates, trading partners
// and project numbers.
#include "reports/torzsnyomt.h"

#include <functional>
#include <string_view>
#include <vector>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "masterdata/esemeny.h"
#include "reports/foktablakez.h"
#include "reports/foktablakez_nezo.h"
#include "reports/list_run.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_kontir.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

// The heading row of a group (a subdivided account, a partner): space around it in print and
// every cell of it in the heading style.
const RowSpec kGroupHeading{.row_info = 4, .cell_info = "5555"};

// The screen's own open table (rule 2), in `tag` order without a filter for the list's walk.
rt::dbf::WorkArea& walk(framework::OwnerScope& tables, std::string_view table, std::string_view tag) {
  rt::dbf::WorkArea& area = tables.open(table, framework::data_state().PATH1);
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  index.set_order(tag);
  return area;
}

// A list of one row group per record of a master table, walked as walk() gives it.
void list_each(std::string_view owner, std::string_view code, std::string_view table, std::string_view tag,
               const std::function<void(rt::dbf::WorkArea&)>& add_rows) {
  ListRun list(owner, code);
  {
    framework::OwnerScope tables{std::string(owner)};
    rt::dbf::WorkArea& area = walk(tables, table, tag);
    for (area.go_top(); !area.eof(); area.skip()) add_rows(area);
  }
  list.show();
}

Value trimmed_cell(rt::dbf::WorkArea& area, std::string_view field) { return Value(alltrim(area.get(field).as_text())); }

std::string kind_text(std::string_view kind) {
  if (kind == "P") return "pénztár"_852;
  if (kind == "B") return "bank";
  if (kind == "V") return "vevő"_852;
  if (kind == "S") return "szállító"_852;
  return {};
}

}  // namespace

void SZLAKERNYOMT() {
  framework::TraceFrame frame("SZLAKERNYOMT");
  list_each("TORZSNYOMT.SZLAKERNYOMT", "SZLAKER", "szamla", "sz1", [](rt::dbf::WorkArea& szamla) {
    const std::string code = alltrim(szamla.get("KOD").as_text());
    TABLASOR(services::ALABONT(code) ? kGroupHeading : RowSpec{});
    ADATBEIR("A", Value(code));
    ADATBEIR("B", Value(services::SZLANEV()));
    ADATBEIR("C", trimmed_cell(szamla, "TORLES"));
    ADATBEIR("D", Value(kind_text(alltrim(szamla.get("TIPUS").as_text()))));
  });
}

void GLIST(const std::string& naplo) {
  framework::TraceFrame frame("GLIST");
  ListRun list("TORZSNYOMT.GLIST", "GLISTA");
  services::lista_state().HEADER1 = TNEV("NY") + ": " + services::NAPLONEV(naplo);
  {
    framework::OwnerScope tables("TORZSNYOMT.GLIST");
    // The screen's order and scope stand: the list follows what the screen shows.
    rt::dbf::WorkArea& gazdesem = tables.open("gazdesem", framework::data_state().PATH1);
    for (gazdesem.go_top(); !gazdesem.eof(); gazdesem.skip()) {
      const std::string code = alltrim(gazdesem.get("KOD").as_text());
      std::vector<services::KontirSor> lines;
      std::string name;
      masterdata::esemeny_sorai(naplo, code, lines, name);
      TABLASOR({.borders = "TF5TF5TF5TF01F0"});
      ADATBEIR("A", Value(code));
      ADATBEIR("B", trimmed_cell(gazdesem, "NEV"));
      ADATBEIR("C", Value(alltrim(alltrim(gazdesem.get("AFAMOD").as_text()) + " " +
                                  alltrim(gazdesem.get("AFAKULCS").as_text()))));
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) TABLASOR({.borders = "         RF0LF0"});
        ADATBEIR("D", Value(alltrim(lines[i].tart_szamla)));
        ADATBEIR("E", Value(alltrim(lines[i].kov_szamla)));
      }
    }
  }
  list.show();
}

void VSZNYOMT() {
  framework::TraceFrame frame("VSZNYOMT");
  // Caption and field of the seven address rows under a partner.
  static constexpr struct {
    int caption;
    const char* field;
  } kDetails[] = {{132, "CIMZETT"}, {131, "ORSZAG"}, {133, "IRSZ"}, {134, "VAROS"},
                  {135, "UTCA"},    {136, "ADOIG"},  {137, "FLEV"}};
  list_each("TORZSNYOMT.VSZNYOMT", "VSZTORZS", "vsz", "kod", [](rt::dbf::WorkArea& vsz) {
    TABLASOR(kGroupHeading);
    ADATBEIR("A", trimmed_cell(vsz, "KOD"));
    ADATBEIR("B", trimmed_cell(vsz, "NEV"));
    for (const auto& d : kDetails) {
      TABLASOR();
      ADATBEIR("A", Value(services::KIV(d.caption)));
      ADATBEIR("B", trimmed_cell(vsz, d.field));
    }
  });
}

void TEMASZNYOMT() {
  framework::TraceFrame frame("TEMASZNYOMT");
  list_each("TORZSNYOMT.TEMASZNYOMT", "TEMASZAM", "temaszam", "kod", [](rt::dbf::WorkArea& temaszam) {
    const std::string code = alltrim(temaszam.get("KOD").as_text());
    TABLASOR();
    ADATBEIR("A", Value(code));
    ADATBEIR("B", Value(services::TSZNEV(code)));
    ADATBEIR("C", Value(std::string(temaszam.get("FIX").as_number() == 1 ? "fix" : "")));
  });
}

}  // namespace reports
