// The custom posting filters: named groups (`szurok`) to which the user assigns postings by
// hand (`tetszuro`, one row per posting and filter), their screen and forms.
#include "masterdata/szurok.h"

#include <cstdio>

#include "framework/errorsys.h"
#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"

namespace masterdata {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

constexpr int kFilterCodes = 9999;

const rt::core::fs::Path& company_folder() { return framework::data_state().PATH1; }

rt::dbf::WorkArea& open_ordered(framework::OwnerScope& tables, std::string_view table, std::string_view tag) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  framework::area_index(area).set_order(tag);
  return area;
}

std::string filter_code(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

//! The name field of the filter forms: required, 50 wide, scrolled in `shown` columns.
//! False when the form ended with Esc.
bool ask_name(std::string& name, int row, int col, int shown) {
  Value value(rt::core::padr(name, 50));
  framework::Form form;
  form.field(row, col, "", value).picture("@S" + std::to_string(shown)).valid([](rt::widgets::Get& g) {
    return !alltrim(g.buffer_value().as_text()).empty();
  });
  framework::READMODAL(form.gets());
  name = value.as_text();
  return rt::term::input().last_key() != keys::K_ESC && !alltrim(name).empty();
}

}  // namespace

// ---- The data side ---------------------------------------------------------------------------

std::optional<std::string> free_filter_code() {
  framework::OwnerScope tables("SZUROK.UJKOD");
  rt::dbf::WorkArea& szurok = open_ordered(tables, "szurok", "kod");
  // Codes are filed in order: walk them beside the counter and stop at the first gap.
  int expected = 1;
  for (szurok.go_top(); !szurok.eof() && expected <= kFilterCodes; szurok.skip()) {
    const std::string code = szurok.get("KOD").as_text();
    if (code < filter_code(expected)) continue;
    if (code != filter_code(expected)) break;
    ++expected;
  }
  if (expected > kFilterCodes) return std::nullopt;
  return filter_code(expected);
}

void delete_filter(std::string_view code) {
  const std::string key = rt::core::padr(alltrim(code), 4);
  framework::OwnerScope tables("SZUROK.TORLES");
  rt::dbf::WorkArea& tetszuro = open_ordered(tables, "tetszuro", "kod");
  while (framework::area_index(tetszuro).seek(key)) {
    rt::dbf::workspace().select(tetszuro.number());
    framework::REC_LOCK();
    framework::RECTORL();
    tetszuro.unlock();
  }
  rt::dbf::WorkArea& szurok = open_ordered(tables, "szurok", "kod");
  if (!framework::area_index(szurok).seek(key)) return;
  rt::dbf::workspace().select(szurok.number());
  framework::REC_LOCK();
  framework::RECTORL();
  szurok.unlock();
}

std::vector<FilterMark> filter_marks(std::string_view tazon) {
  framework::OwnerScope tables("SZUROK.JELOLES");
  std::vector<FilterMark> marks;
  rt::dbf::WorkArea& szurok = open_ordered(tables, "szurok", "kod");
  for (szurok.go_top(); !szurok.eof(); szurok.skip()) marks.push_back({szurok.get("KOD").as_text(), false});
  const std::string posting = rt::core::padr(alltrim(tazon), 6);
  if (alltrim(posting).empty()) return marks;
  rt::dbf::WorkArea& tetszuro = open_ordered(tables, "tetszuro", "tazon");
  for (framework::area_index(tetszuro).seek(posting); !tetszuro.eof() && tetszuro.get("TAZON").as_text() == posting;
       tetszuro.skip()) {
    const std::string code = tetszuro.get("KOD").as_text();
    for (FilterMark& m : marks)
      if (m.code == code) m.marked = true;
  }
  return marks;
}

std::vector<std::string> marked_codes(const std::vector<FilterMark>& marks) {
  std::vector<std::string> codes;
  for (const FilterMark& m : marks)
    if (m.marked) codes.push_back(m.code);
  return codes;
}

framework::Menu UZSZ(int mode) {
  using framework::MenuItem;
  const MenuItem add{.text = "[Új felvétel(Ins)]"_852, .key = keys::K_INS, .level = -1};
  const MenuItem choose{.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .level = 0};
  const MenuItem leave{.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC, .level = 0};
  switch (mode) {
    case 1: {
      // Keeping the filters is master-data editing: without its right only Esc is left.
      if (services::JOGKI(4) != 1) return {leave};
      return {add, MenuItem{.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .level = -1}, choose, leave};
    }
    case 2: return {add, MenuItem{.text = "[Kijelöl(Enter)]"_852, .key = keys::K_ENTER, .level = 0}, leave};
    default: return {choose, leave};
  }
}

// ---- The filter screen -----------------------------------------------------------------------

std::vector<std::string> SZURO(int mode) {
  framework::TraceFrame frame("SZURO");
  using framework::KeyOutcome;
  // The posting whose filters mode 2 marks: the current row of the caller's `tetel`.
  std::string tazon;
  if (mode == 2)
    if (rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL"); tetel && !tetel->eof())
      tazon = tetel->get("TAZON").as_text();

  const char* title = mode == 1   ? "Egyéni szűrők könyvelési tételekre"
                      : mode == 2 ? "Egy vagy több szűrő választása"
                                  : "Válasszon szűrőt";
  framework::ScopedWindow window(framework::WindowSpec{
      .top = 10, .left = 10, .height = 20, .width = 60, .title = rt::core::utf8_to_cp852(title)});
  std::vector<FilterMark> marks = mode == 2 ? filter_marks(tazon) : std::vector<FilterMark>{};
  framework::OwnerScope tables("SZUROK.SZURO");
  rt::dbf::WorkArea& szurok = open_ordered(tables, "szurok", "nev");
  rt::dbf::AreaIndex& index = framework::area_index(szurok);
  szurok.go_top();
  if (mode == 3 && szurok.eof()) {
    framework::W_UZENET("Nincs egyéni szűrő."_852);
    return {};
  }

  auto& s = rt::term::screen();
  rt::widgets::Browse browse(2, 1, s.max_row() - 2, s.max_col() - 1);
  browse.cargo = framework::BrowseCargo::for_table(1, static_cast<long long>(index.key_count()));
  framework::browse_cargo(browse)->key_column = 0;  // no search on this screen
  framework::attach_table(browse, szurok);
  browse.set_heading_separator("\xC4");
  const auto mark_of = [&marks](const std::string& code) -> FilterMark* {
    for (FilterMark& m : marks)
      if (m.code == code) return &m;
    return nullptr;
  };
  if (mode == 2)
    browse.add_column({.heading = "",
                       .value =
                           [&] {
                             const FilterMark* m = mark_of(szurok.get("KOD").as_text());
                             return Value(std::string(m && m->marked ? "*" : " "));
                           },
                       .width = 1});
  browse.add_column({.heading = "Megnevezés"_852, .value = [&szurok] { return szurok.get("NEV"); }, .width = 50});

  framework::Menu bar = UZSZ(mode);
  framework::MENUSOR(bar);
  const auto offered = [&bar](int key) {
    for (const framework::MenuItem& item : bar)
      if (item.key == framework::MenuKey(key)) return true;
    return false;
  };
  const auto recount = [&] {
    if (auto* cargo = framework::browse_cargo(browse)) {
      const framework::TablePosition at = framework::table_position(szurok);
      cargo->count = at.count;
      cargo->position = std::min(at.position, at.count);
    }
    browse.refresh_all();
    return KeyOutcome::redraw;
  };

  std::vector<std::string> result;
  framework::run_browse(
      {.browse = &browse,
       .bar = &bar,
       .edge_tone = true,
       .on_key = [&](const framework::MenuKey& got) {
         if (!got.is_code()) return KeyOutcome::handled;
         const int key = got.code();
         if (key == keys::K_ESC) {
           if (mode == 2) result = marked_codes(marks);
           return KeyOutcome::close;
         }
         if (key != keys::K_INS && key != keys::K_ENTER && key != keys::K_DEL) return KeyOutcome::ignored;
         if (!offered(key)) return KeyOutcome::handled;
         if (key == keys::K_INS) {
           const std::string code = UJSZURO();
           if (code.empty()) return KeyOutcome::handled;
           if (mode == 2) marks.push_back({code, true});
           // The new filter becomes the current row, in name order.
           index.set_order("kod");
           index.seek(code);
           const std::uint32_t row = szurok.recno();
           index.set_order("nev");
           szurok.go_to(row);
           return recount();
         }
         if (szurok.eof()) return KeyOutcome::handled;
         const std::string code = szurok.get("KOD").as_text();
         if (key == keys::K_DEL) {
           if (framework::W_KERDES(22, "Kéri a törlést? "_852, "IN") != framework::MenuKey("I"))
             return KeyOutcome::handled;
           delete_filter(code);
           browse.go_top();
           return recount();
         }
         switch (mode) {
           case 1:
             if (SZUROMOD()) browse.go_top();
             return recount();
           case 2:
             if (FilterMark* m = mark_of(code)) m->marked = !m->marked;
             browse.refresh_current();
             return KeyOutcome::redraw;
           default:
             result = {code};
             return KeyOutcome::close;
         }
       }});
  return result;
}

// ---- Forms -----------------------------------------------------------------------------------

std::string UJSZURO() {
  framework::TraceFrame frame("UJSZURO");
  framework::KeepSelection selection;
  const std::optional<std::string> code = free_filter_code();
  if (!code) {
    framework::W_UZENET("Minden szűrőkód (0001-9999) foglalt,;új egyéni szűrő nem vehető fel."_852);
    return {};
  }
  std::string name;
  {
    framework::ScopedWindow window(framework::WindowSpec{
        .top = 10, .left = 20, .height = 5, .width = 60, .title = "Új egyéni szűrő felvétele"_852});
    if (!ask_name(name, 2, 4, 50)) return {};
  }
  framework::OwnerScope tables("SZUROK.UJSZURO");
  rt::dbf::WorkArea& szurok = open_ordered(tables, "szurok", "kod");
  rt::dbf::workspace().select(szurok.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  szurok.put("KOD", Value(*code));
  szurok.put("NEV", Value(name));
  szurok.commit();
  szurok.unlock();
  framework::area_index(szurok).set_order("nev");
  return *code;
}

bool SZUROMOD() {
  framework::TraceFrame frame("SZUROMOD");
  framework::KeepSelection selection;
  rt::dbf::workspace().select("SZUROK");
  rt::dbf::WorkArea& szurok = framework::current_area();
  if (szurok.eof()) return false;
  std::string name = szurok.get("NEV").as_text();
  {
    framework::ScopedWindow window(framework::WindowSpec{
        .top = 10, .left = 10, .height = 5, .width = 50, .title = "Megnevezés módosítás"_852});
    if (!ask_name(name, 2, 2, 44)) return false;
  }
  rt::dbf::workspace().select(szurok.number());
  framework::REC_LOCK();
  szurok.put("NEV", Value(name));
  szurok.commit();
  szurok.unlock();
  return true;
}

}  // namespace masterdata
