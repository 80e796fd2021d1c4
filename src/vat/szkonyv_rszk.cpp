// The register of spoiled outgoing invoices: its screen, its form and its guarded writes
// (rules 5 to 7 of szkonyv.h).
#include "vat/szkonyv.h"

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/wait_loop.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace vat {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

constexpr int kNumberWidth = 30;
constexpr int kPartnerWidth = 60;

std::string typed_number(std::string_view typed) { return rt::core::upper(alltrim(typed)); }

std::string taken_message() { return "Ez a számlaszám már szerepel a rontott számlák között."_852; }

//! Another live record than `except` holds `number`; the area's record is kept.
bool number_taken(WorkArea& k_szla, const std::string& number, std::uint32_t except) {
  const std::uint32_t at = k_szla.recno();
  rt::dbf::AreaIndex& index = framework::area_index(k_szla);
  bool taken = false;
  const std::string key = rt::core::padr(number, kNumberWidth);
  if (index.seek(key, true))
    for (; !k_szla.eof() && typed_number(k_szla.get("BIZSZAM").as_text()) == number; k_szla.skip())
      if (k_szla.recno() != except) {
        taken = true;
        break;
      }
  k_szla.go_to(at);
  return taken;
}


//! The current record still holds `shown` (rule 6).
bool still_holds(WorkArea& k_szla, std::uint32_t record, const std::string& shown) {
  k_szla.go_to(record);
  return !k_szla.eof() && !k_szla.deleted() && typed_number(k_szla.get("BIZSZAM").as_text()) == typed_number(shown);
}

std::string date_text(const Value& v) { return v.is_date() && v.as_date() != 0 ? rt::core::dtos(v.as_date()) : ""; }

Value date_value(std::string_view stored) {
  const std::string d = alltrim(stored);
  return Value::date(d.size() == 8 ? rt::core::stod(d) : 0);
}

//! A date as the register shows it.
Value shown_date(WorkArea& a, std::string_view field) {
  const std::string d = alltrim(a.get(field).as_text());
  return Value(d.empty() ? std::string(10, ' ') : rt::core::transform(Value(d), "@R 9999.99.99"));
}

WorkArea& k_szla_area() { return masterdata::selected_area("K_SZLA"); }

bool can_edit() { return services::JOGKI(kSpoiledRight) == 1; }

}  // namespace

std::string spoiled_refusal(const SpoiledInvoice& invoice, std::string_view today) {
  if (typed_number(invoice.bizszam).empty()) return "A számlaszám nem lehet üres."_852;
  if (alltrim(invoice.kelte).empty()) return "A kelte nem lehet üres."_852;
  for (const std::string* d : {&invoice.kelte, &invoice.teljdat}) {
    const std::string day = alltrim(*d);
    if (day.empty()) continue;
    if (day.size() != 8 || rt::core::stod(day) == 0) return "Hibás dátum."_852;
    if (day > today) return "A megadott dátum nagyobb, mint a napi dátum."_852;
  }
  return {};
}

SpoiledResult store_spoiled(WorkArea& k_szla, const SpoiledInvoice& invoice, std::uint32_t record,
                            const std::optional<std::string>& shown) {
  if (std::string refusal = spoiled_refusal(invoice, rt::core::dtos(rt::core::today())); !refusal.empty())
    return {SpoiledStore::refused, std::move(refusal)};
  const std::string number = typed_number(invoice.bizszam);
  framework::KeepSelection keep;
  rt::dbf::workspace().select(k_szla.number());
  const framework::FileLockScope lock(k_szla);
  if (shown && !still_holds(k_szla, record, *shown)) return {SpoiledStore::gone, {}};
  if (number_taken(k_szla, number, shown ? record : 0)) return {SpoiledStore::refused, taken_message()};
  if (shown) {
    k_szla.go_to(record);
  } else {
    framework::ADD_REC();
  }
  framework::REC_LOCK();
  k_szla.put("BIZSZAM", Value(number));
  k_szla.put("KELTE", Value(alltrim(invoice.kelte)));
  k_szla.put("TELJDAT", Value(alltrim(invoice.teljdat)));
  k_szla.put("PARTNER", Value(rt::core::left(rt::core::rtrim(invoice.partner), kPartnerWidth)));
  k_szla.put("HIVSZAM", Value(rt::core::left(alltrim(invoice.hivszam), kNumberWidth)));
  k_szla.commit();
  // The file lock's release below lets the record go too.
  return {};
}

bool delete_spoiled(WorkArea& k_szla, std::uint32_t record, const std::string& shown) {
  framework::KeepSelection keep;
  rt::dbf::workspace().select(k_szla.number());
  k_szla.go_to(record);
  framework::REC_LOCK();  // re-reads what another workstation wrote before the lock
  const bool holds = still_holds(k_szla, record, shown);
  if (holds) k_szla.blank_and_delete();
  k_szla.unlock();
  return holds;
}

bool K_SZLAMOD(int mode) {
  framework::TraceFrame frame("K_SZLAMOD");
  auto& s = rt::term::screen();
  framework::KeepSelection selection;
  WorkArea& k_szla = k_szla_area();
  if (mode == 2 && k_szla.eof()) return false;
  const std::uint32_t record = k_szla.recno();
  struct Form {
    std::string bizszam = std::string(kNumberWidth, ' ');
    Value kelte = Value::date(rt::core::today());
    Value teljdat = Value::date(rt::core::today());
    std::string partner = std::string(kPartnerWidth, ' ');
    std::string hivszam = std::string(kNumberWidth, ' ');
  } f;
  std::string shown;
  if (mode == 2) {
    shown = typed_number(k_szla.get("BIZSZAM").as_text());
    f.bizszam = rt::core::padr(shown, kNumberWidth);
    f.kelte = date_value(k_szla.get("KELTE").as_text());
    f.teljdat = date_value(k_szla.get("TELJDAT").as_text());
    f.partner = rt::core::padr(k_szla.get("PARTNER").as_text(), kPartnerWidth);
    f.hivszam = rt::core::padr(k_szla.get("HIVSZAM").as_text(), kNumberWidth);
  }
  const auto not_after_today = [](rt::widgets::Get& g) {
    const Value v = g.buffer_value();
    if (v.is_date() && v.as_date() > rt::core::today()) {
      framework::W_UZENET("A megadott dátum nagyobb, mint a napi dátum."_852);
      return false;
    }
    return true;
  };
  for (;;) {
    bool escaped = false;
    {
      framework::ScopedWindow window(framework::WindowSpec{.top = 12, .left = 10, .height = 8, .width = 70});
      s.say(1, 2, "Számlaszám  :"_852);
      s.say(2, 2, "Kelte       :"_852);
      s.say(3, 2, "Telj. dátuma:"_852);
      s.say(4, 2, "Vevő        :"_852);
      s.say(5, 2, "Hivatkozás  :"_852);
      framework::Menu bar{{.text = "[ (OK) ]", .key = keys::K_ENTER}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
      framework::MENUSOR(bar);
      framework::Form form;
      form.field(1, 16, "", f, &Form::bizszam).picture("@!").valid([&](rt::widgets::Get& g) {
        const std::string number = typed_number(g.buffer_value().as_text());
        if (number.empty()) return false;
        framework::OwnerScope tables("SZKONYV.K_SZLAMOD");
        WorkArea& other = masterdata::open_company_table(tables, "k_szla", "bizszam");
        if (number_taken(other, number, mode == 2 ? record : 0)) {
          framework::W_UZENET(taken_message());
          return false;
        }
        return true;
      });
      form.field(2, 16, "", f, &Form::kelte).valid([&](rt::widgets::Get& g) {
        const Value v = g.buffer_value();
        if (!v.is_date() || v.as_date() == 0) {
          framework::W_UZENET("A kelte nem lehet üres."_852);
          return false;
        }
        return not_after_today(g);
      });
      form.field(3, 16, "", f, &Form::teljdat).valid(not_after_today);
      form.field(4, 16, "", f, &Form::partner).picture("@S50");
      form.field(5, 16, "", f, &Form::hivszam);
      framework::GENERAL_READ(form.gets(), &bar);
      escaped = rt::term::input().last_key() == keys::K_ESC;
    }
    if (escaped) return false;
    const SpoiledInvoice invoice{typed_number(f.bizszam), date_text(f.kelte), date_text(f.teljdat), f.partner, f.hivszam};
    const SpoiledResult result =
        store_spoiled(k_szla_area(), invoice, record, mode == 2 ? std::optional<std::string>(shown) : std::nullopt);
    if (result.outcome == SpoiledStore::refused) {
      // Another workstation stored the number meanwhile: the form comes back to change it.
      framework::W_UZENET(result.message);
      continue;
    }
    return result.outcome == SpoiledStore::stored;
  }
}

void RSZK() {
  framework::TraceFrame frame("RSZK");
  masterdata::ScreenFrame screen_frame({.title = "Rontott kimenő számlák"_852,
                                        .owner = "SZKONYV.RSZK",
                                        .table = "k_szla",
                                        .folder = masterdata::company_folder(),
                                        .inner = {.top = 3, .left = 1, .height = 38, .width = 96},
                                        .rule_up = 5});
  WorkArea& k_szla = screen_frame.area();
  auto& s = rt::term::screen();

  masterdata::MasterScreenSpec setup;
  setup.area = &k_szla;
  setup.top = 1;
  setup.left = 1;
  setup.bottom = s.max_row() - 6;
  setup.right = -2;
  setup.columns = {{"Számlaszám"_852, [](WorkArea& a) { return Value(rt::core::left(a.get("BIZSZAM").as_text(), 20)); }, 20},
                   {"Kelte", [](WorkArea& a) { return shown_date(a, "KELTE"); }, 10},
                   {"Teljesítés"_852, [](WorkArea& a) { return shown_date(a, "TELJDAT"); }, 10},
                   {"Hivatkozás"_852, [](WorkArea& a) { return Value(rt::core::left(a.get("HIVSZAM").as_text(), 20)); }, 20},
                   {"Partner", [](WorkArea& a) { return Value(rt::core::left(a.get("PARTNER").as_text(), 30)); }, 30}};
  setup.orders = {{"bizszam", 1}};
  // Rule 7: without the right the register is only shown.
  if (can_edit()) {
    setup.actions = masterdata::edit_actions({.add = [] { return K_SZLAMOD(1); },
                                              .modify = [] { return K_SZLAMOD(2); },
                                              .remove =
                                                  [] {
                                                    WorkArea& area = k_szla_area();
                                                    if (area.eof()) return 0;
                                                    const std::uint32_t record = area.recno();
                                                    const std::string shown = typed_number(area.get("BIZSZAM").as_text());
                                                    if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") !=
                                                        framework::MenuKey("I"))
                                                      return 0;
                                                    return delete_spoiled(k_szla_area(), record, shown) ? 2 : 1;
                                                  },
                                              .right = 0,
                                              .add_text = "[Új számla(Ins)]"_852});
  }
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

}  // namespace vat
