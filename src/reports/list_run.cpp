// One list's report tables from creation to deletion.
#include "reports/list_run.h"

#include <iterator>

#include "framework/procedfok.h"
#include "reports/foktablakez.h"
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

void ListRun::show() {
  end_fill();
  TABLANYOMTATAS(code_);
}

void ListRun::open() { open_report_tables(owner_, prefix_, code_); }

void open_report_tables(std::string_view owner, std::string_view prefix, std::string_view code) {
  const rt::core::fs::Path& folder = framework::data_state().PATH1;
  const std::string_view aliases[] = {"tablafej", "tabfej", "tabla", "cellak"};
  for (std::size_t i = 0; i < std::size(aliases); ++i)
    framework::DBOPEN(owner, std::string(prefix) + std::string(services::kReportSuffixes[i]), folder, aliases[i], true);
  rt::dbf::WorkArea& tablafej = *rt::dbf::workspace().find("TABLAFEJ");
  framework::area_index(tablafej).seek(rt::core::padr(code, 8), true);
  begin_fill();
}

namespace {

// Gives each heading cell of the current report that `wanted` accepts, in the list's copy and
// under its record lock, the caption `caption` with its text in the list language, or for
// caption 0 the text `text`; the caption number is cleared then, so that nothing that reads the
// number (the RTF title) brings the shipped caption back.
template <typename Wanted>
void set_headings(Wanted wanted, int caption, std::string_view text) {
  rt::dbf::WorkArea* tabfej = rt::dbf::workspace().find("TABFEJ");
  rt::dbf::WorkArea* tablafej = rt::dbf::workspace().find("TABLAFEJ");
  if (tabfej == nullptr || tablafej == nullptr || tablafej->eof()) return;
  const std::string code = tablafej->get("TABLA").as_text();
  const auto at = tabfej->recno();
  for (tabfej->go_top(); !tabfej->eof(); tabfej->skip()) {
    if (tabfej->get("TABLA").as_text() != code || !wanted(rt::core::alltrim(tabfej->get("FEJCELLA").as_text())))
      continue;
    framework::KeepSelection keep;
    rt::dbf::workspace().select(tabfej->number());
    framework::REC_LOCK();
    tabfej->put("MEZOKOD", rt::core::Value::number(caption, 0));
    // The copy was made with the caption's text in the list language; it goes along.
    tabfej->put("NEV", rt::core::Value(caption != 0 ? services::KIV(caption) : std::string(text)));
    tabfej->unlock();
  }
  tabfej->go_to(at);
}

bool title_cell(const std::string& cell) { return cell == "XX" || cell == "NY"; }

}  // namespace

void title_caption(int caption) { set_headings(title_cell, caption, {}); }

void title_text(std::string_view text) { set_headings(title_cell, 0, text); }

void heading_caption(std::string_view cell, int caption) {
  const std::string wanted = rt::core::upper(rt::core::alltrim(cell));
  set_headings([&](const std::string& c) { return c == wanted; }, caption, {});
}

void heading_text(std::string_view cell, std::string_view text) {
  const std::string wanted = rt::core::upper(rt::core::alltrim(cell));
  set_headings([&](const std::string& c) { return c == wanted; }, 0, text);
}

}  // namespace reports
