// One list's report tables from creation to deletion.
#include "reports/list_run.h"

#include <iterator>

#include "framework/procedfok.h"
#include "reports/foktablakez_nezo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace reports {

ListRun::ListRun(std::string_view list, std::string_view code, Begin begin)
    : owner_(std::string(list) + ".LISTA"), code_(code) {
  if (begin == Begin::kClearAndAskLanguage) {
    services::clear_list_lines();
    services::LISTANYELVE();
  }
  services::LISTATABLA(prefix_, code_);
  try {
    open();
  } catch (...) {
    framework::LISTATABLAZARAS(owner_, prefix_);
    throw;
  }
}

ListRun::~ListRun() { framework::LISTATABLAZARAS(owner_, prefix_); }

void ListRun::show() { TABLANYOMTATAS(code_); }

void ListRun::open() { open_report_tables(owner_, prefix_, code_); }

void open_report_tables(std::string_view owner, std::string_view prefix, std::string_view code) {
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  const std::string_view aliases[] = {"tablafej", "tabfej", "tabla", "cellak"};
  for (std::size_t i = 0; i < std::size(aliases); ++i)
    framework::DBOPEN(owner, std::string(prefix) + std::string(services::kReportSuffixes[i]), folder, aliases[i], true);
  rt::dbf::WorkArea& tablafej = *rt::dbf::workspace().find("TABLAFEJ");
  framework::area_index(tablafej).seek(rt::core::padr(code, 8), true);
}

namespace {

// Each heading cell of the current report that `wanted` accepts, in the list's copy, under
// its record lock.
template <typename Wanted, typename Write>
void each_heading(Wanted wanted, Write write) {
  rt::dbf::WorkArea* tabfej = rt::dbf::workspace().find("TABFEJ");
  rt::dbf::WorkArea* tablafej = rt::dbf::workspace().find("TABLAFEJ");
  if (tabfej == nullptr || tablafej == nullptr || tablafej->eof()) return;
  const std::string code = tablafej->get("TABLA").as_text();
  const auto at = tabfej->recno();
  for (tabfej->go_top(); !tabfej->eof(); tabfej->skip()) {
    if (tabfej->get("TABLA").as_text() != code || !wanted(tabfej->get("FEJCELLA").as_text())) continue;
    framework::KeepSelection keep;
    rt::dbf::workspace().select(tabfej->number());
    framework::REC_LOCK();
    write(*tabfej);
    tabfej->unlock();
  }
  tabfej->go_to(at);
}

// A caption into a heading cell: its number, and its text in the list language, with which the
// copy was made.
void put_caption(rt::dbf::WorkArea& tabfej, int caption) {
  tabfej.put("MEZOKOD", rt::core::Value::number(caption, 0));
  tabfej.put("NEV", rt::core::Value(services::KIV(caption)));
}

}  // namespace

void title_caption(int caption) {
  each_heading([](const std::string& cell) { return cell == "XX" || cell == "NY"; },
               [&](rt::dbf::WorkArea& tabfej) { put_caption(tabfej, caption); });
}

void heading_caption(std::string_view cell, int caption) {
  const std::string wanted = rt::core::padr(rt::core::upper(rt::core::alltrim(cell)), 2);
  each_heading([&](const std::string& c) { return c == wanted; },
               [&](rt::dbf::WorkArea& tabfej) { put_caption(tabfej, caption); });
}

void heading_text(std::string_view cell, std::string_view text) {
  const std::string wanted = rt::core::padr(cell, 2);
  each_heading([&](const std::string& c) { return c == wanted; },
               [&](rt::dbf::WorkArea& tabfej) { tabfej.put("NEV", rt::core::Value(text)); });
}

}  // namespace reports
