// The custom posting filters: named groups (`szurok`) to which the user assigns postings by
// hand (`tetszuro`, one row per posting and filter), their screen and forms.
#include "masterdata/szurok.h"

#include <cstdio>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace masterdata {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

constexpr int kFilterCodes = 9999;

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
  rt::dbf::WorkArea& szurok = open_company_table(tables, "szurok", "kod");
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
  rt::dbf::WorkArea& tetszuro = open_company_table(tables, "tetszuro", "kod");
  while (framework::area_index(tetszuro).seek(key)) {
    rt::dbf::workspace().select(tetszuro.number());
    framework::REC_LOCK();
    framework::RECTORL();
    tetszuro.unlock();
  }
  rt::dbf::WorkArea& szurok = open_company_table(tables, "szurok", "kod");
  if (!framework::area_index(szurok).seek(key)) return;
  rt::dbf::workspace().select(szurok.number());
  framework::REC_LOCK();
  framework::RECTORL();
  szurok.unlock();
}

std::vector<FilterMark> filter_marks(std::string_view tazon) {
  framework::OwnerScope tables("SZUROK.JELOLES");
  std::vector<FilterMark> marks;
  rt::dbf::WorkArea& szurok = open_company_table(tables, "szurok", "kod");
  for (szurok.go_top(); !szurok.eof(); szurok.skip()) marks.push_back({szurok.get("KOD").as_text(), false});
  const std::string posting = rt::core::padr(alltrim(tazon), 6);
  if (alltrim(posting).empty()) return marks;
  rt::dbf::WorkArea& tetszuro = open_company_table(tables, "tetszuro", "tazon");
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

std::vector<ScreenAction> UZSZ(int mode) {
  const ScreenAction add{.text = "[Új felvétel(Ins)]"_852, .key = keys::K_INS, .level = -1};
  const ScreenAction leave = exit_action();
  switch (mode) {
    case 1: {
      // Keeping the filters is master-data editing, as on every master-data screen.
      ScreenAction add_filter = add;
      add_filter.right = 4;
      return {add_filter,
              {.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .level = -1, .right = 4, .needs_row = true},
              {.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .level = 0, .right = 4, .needs_row = true},
              leave};
    }
    case 2:
      return {add, {.text = "[Kijelöl(Enter)]"_852, .key = keys::K_ENTER, .level = 0, .needs_row = true}, leave};
    default:
      return {{.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .level = 0, .needs_row = true}, leave};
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
  rt::dbf::WorkArea& szurok = open_company_table(tables, "szurok", "nev");
  szurok.go_top();
  if (mode == 3 && szurok.eof()) {
    framework::W_UZENET("Nincs egyéni szűrő."_852);
    return {};
  }

  const auto mark_of = [&marks](const std::string& code) -> FilterMark* {
    for (FilterMark& m : marks)
      if (m.code == code) return &m;
    return nullptr;
  };
  std::vector<ScreenColumn> columns;
  if (mode == 2)
    columns.push_back({.value =
                           [&mark_of](rt::dbf::WorkArea& a) {
                             const FilterMark* m = mark_of(a.get("KOD").as_text());
                             return Value(std::string(m && m->marked ? "*" : " "));
                           },
                       .width = 1});
  columns.push_back({.heading = "Megnevezés"_852, .value = [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, .width = 50});

  std::vector<std::string> result;
  const auto code = [](MasterScreen& m) { return m.area().get("KOD").as_text(); };
  std::vector<ScreenAction> actions = UZSZ(mode);
  for (ScreenAction& a : actions) {
    switch (a.key) {
      case keys::K_INS:
        a.run = [&, mode](MasterScreen& m) {
          const std::string made = UJSZURO();
          if (made.empty()) return KeyOutcome::handled;
          if (mode == 2) marks.push_back({made, true});
          // The new filter becomes the current row, in name order.
          rt::dbf::AreaIndex& index = framework::area_index(szurok);
          index.set_order("kod");
          index.seek(made);
          const std::uint32_t row = szurok.recno();
          index.set_order("nev");
          szurok.go_to(row);
          return m.show_current();
        };
        break;
      case keys::K_DEL:
        a.run = [code](MasterScreen& m) {
          if (framework::W_KERDES(22, "Kéri a törlést? "_852, "IN") != framework::MenuKey("I"))
            return KeyOutcome::handled;
          delete_filter(code(m));
          return m.go_top();
        };
        break;
      case keys::K_ENTER:
        a.run = [&, mode, code](MasterScreen& m) {
          switch (mode) {
            case 1: return SZUROMOD() ? m.go_top() : m.refresh();
            case 2:
              if (FilterMark* mark = mark_of(code(m))) mark->marked = !mark->marked;
              return m.refresh();
            default:
              result = {code(m)};
              return KeyOutcome::close;
          }
        };
        break;
      case keys::K_ESC:
        a.run = [&, mode](MasterScreen&) {
          if (mode == 2) result = marked_codes(marks);
          return KeyOutcome::close;
        };
        break;
      default: break;
    }
  }
  // Rows 2 to the third-last; a key column of 0: this screen has no search.
  run_master_screen({.area = &szurok, .top = 2, .bottom = -3, .columns = std::move(columns),
                     .orders = {{"nev", 0}}, .actions = std::move(actions)});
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
  rt::dbf::WorkArea& szurok = open_company_table(tables, "szurok", "kod");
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
