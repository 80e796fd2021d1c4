// The VAT rates and VAT categories: read-only lists of two shipped code tables, shown
// because the VAT return's printed form fixes their content.
#include "masterdata/szotarak.h"

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/kodtabla.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace masterdata {

using framework::KeyOutcome;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

//! An edit key that only explains why it cannot act.
ScreenAction refusal(std::string text, int key, std::string message) {
  return {.text = std::move(text),
          .key = key,
          .level = -1,
          .right = kEditRight,
          .run = [message = std::move(message)](MasterScreen&) {
            framework::W_UZENET(message);
            return KeyOutcome::redraw;
          }};
}

}  // namespace

void SZOTARKARB(std::string_view table) {
  framework::TraceFrame frame("SZOTARKARB");
  const bool rates = rt::core::upper(table) == "AFAKULCS";
  const CodeTableLook look = code_table_look(table).value_or(CodeTableLook{});
  ScreenFrame screen_frame({.title = rates ? "ÁFA kulcsok szótára"_852 : "ÁFA kategóriák"_852,
                            .owner = "SZOTARAK.SZOTARKARB",
                            .table = "kodtabla",
                            .folder = framework::program_folder() / "etalon",
                            .inner = {.top = 3, .left = 10, .height = 20, .width = 70},
                            .rule_up = 5,
                            .to_top = false});
  rt::dbf::WorkArea& kodtabla = screen_frame.area();
  auto& s = rt::term::screen();
  const int last = s.max_row();

  MasterScreenSpec setup;
  setup.area = &kodtabla;
  setup.bottom = last - 6;
  setup.right = -2;
  setup.scope = code_table_key(table);
  setup.search = false;
  setup.orders = {{look.kind == "OA" ? "kod" : "sorrend", 1}};
  setup.columns = {{look.code_heading, [](rt::dbf::WorkArea& a) { return a.get("OA"); }, look.code_width},
                  {look.name_heading, [](rt::dbf::WorkArea& a) { return a.get("OB"); }, look.name_width}};
  if (rates) {
    setup.columns.push_back({"%",
                            [](rt::dbf::WorkArea& a) {
                              return Value(rt::core::transform(Value::number(a.get("AFA_TART").as_number(), 2), "@R 99.99"));
                            },
                            5});
    setup.columns.push_back(
        {"T", [](rt::dbf::WorkArea& a) { return Value(std::string(a.get("TOROLT").as_bool() ? "T" : " ")); }, 1});
  } else {
    setup.actions.push_back({.text = "[Kód 1. poz: B-Beszerzés, E-Értékesítés, I-Import]"_852, .level = -2, .right = kEditRight});
  }
  const std::string why = "ÁFA bevallás nyomtatvány tartalma miatt közvetlenül Ön nem "_852;
  setup.actions.push_back(refusal("[Új felvétel(Ins)]"_852, keys::K_INS, why + "bővítheti."_852));
  setup.actions.push_back(refusal("[Módosítás(Enter)]"_852, keys::K_ENTER, why + "módosíthatja."_852));
  setup.actions.push_back(refusal("[Törlés(Del)]"_852, keys::K_DEL, why + "törölheti."_852));
  setup.actions.push_back(manual_action("8.6.", "[Segít(F1)]"_852));
  setup.actions.push_back(exit_action());
  run_master_screen(setup);
}

void AFAKULCSOK() { SZOTARKARB("AFAKULCS"); }

void AFA_KAT() { SZOTARKARB("AFAKAT"); }

}  // namespace masterdata
