// The chart of accounts (`szamla` in the company folder): its screen and form, the checks of
// an account number, deleting, the balance window, and the account check and picker that
// every form with an account field uses.
#include "masterdata/szlaker.h"

#include <array>
#include <cmath>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/wait_loop.h"
#include "framework/window.h"
#include "masterdata/dnemek.h"
#include "masterdata/kodtabla.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/alabontas.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_uz.h"

namespace masterdata {

framework::EntryPoint<void()> SZLAKERNYOMT("SZLAKERNYOMT");

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

constexpr int kSzlakerCodeWidth = 10;
constexpr int kSzlakerNameWidth = 50;

//! The tables whose lines follow an account when it is renumbered (those of a subdivision are
//! services::kSubdividedTables).
constexpr std::array<const char*, 3> kRenumbered = {"tart", "kov", "anal_fej"};

//! Account numbers are filed as typed (not upper-cased), padded to the number's width.
std::string number_key(std::string_view number) { return rt::core::padr(alltrim(number), kSzlakerCodeWidth); }
double turnover(rt::dbf::WorkArea& szamla) { return szamla.get("T_FT").as_number() + szamla.get("K_FT").as_number(); }
bool is_active(rt::dbf::WorkArea& a) { return alltrim(a.get("TORLES").as_text()).empty(); }
bool bank_or_cash(std::string_view kind) { return kind == "B" || kind == "P"; }
bool foreign(std::string_view currency) {
  const std::string c = rt::core::upper(alltrim(currency));
  return !c.empty() && c != "HUF";
}

//! The `szamla` area opened for the screen, the form or the picker (the current one).
rt::dbf::WorkArea& szamla_area() { return selected_area("SZAMLA"); }

}  // namespace

Languages language_labels() {
  framework::OwnerScope tables("SZLAKER.NYELV");
  rt::dbf::WorkArea& razon = tables.open("razon", company_folder());
  razon.go_top();
  if (!razon.eof() && razon.get("NYELV").as_bool()) return {};
  const std::string first = alltrim(framework::INIBOLKIVESZ("nyelv1"));
  if (first.empty()) return {};
  return {first, alltrim(framework::INIBOLKIVESZ("nyelv2"))};
}

namespace {

//! `table` opened for moving its lines: every row, in tag `szamla`.
rt::dbf::WorkArea& open_lines(framework::OwnerScope& tables, std::string_view table) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  index.set_order("szamla");
  return area;
}

//! Every row of `area` (opened by open_lines) on account `from` gets account `to`, seeking
//! again after each change until none is left: one record lock each, or, while the caller
//! holds the file lock (`file_held`), under that lock, which must stay.
void move_lines(rt::dbf::WorkArea& area, const std::string& from, const std::string& to, bool file_held = false) {
  rt::dbf::AreaIndex& index = framework::area_index(area);
  rt::dbf::workspace().select(area.number());
  while (index.seek(number_key(from), true) && !area.eof()) {
    if (!file_held) framework::REC_LOCK();
    area.put("SZAMLA", Value(number_key(to)));
    area.commit();
    if (!file_held) area.unlock();
  }
}

//! The file locks of several areas, taken all or none with the waiting note (rule 4): while
//! one is refused the others go again, so two workstations never hold each other's halves.
//! Let go when the scope ends; every write meanwhile goes under them.
class HeldFiles {
 public:
  explicit HeldFiles(std::vector<rt::dbf::WorkArea*> areas) : areas_(std::move(areas)) {
    framework::wait_for_lock("ALABONTAS", "A program file foglalásra várakozik."_852, [&] {
      for (std::size_t i = 0; i < areas_.size(); ++i) {
        if (areas_[i]->lock_file()) continue;
        for (std::size_t j = 0; j < i; ++j) areas_[j]->unlock();
        return false;
      }
      return true;
    });
  }
  ~HeldFiles() {
    // Every write was committed under the locks: letting them go has nothing left to store.
    for (rt::dbf::WorkArea* area : areas_) {
      try {
        area->unlock();
      } catch (const rt::core::RuntimeError&) {
      }
    }
  }
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;

 private:
  std::vector<rt::dbf::WorkArea*> areas_;
};

//! Whether some row of `table` (tag `szamla`) names the account.
bool used_in(framework::OwnerScope& tables, std::string_view table, const std::string& number) {
  rt::dbf::WorkArea& area = tables.open(table, company_folder());
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  index.set_order("szamla");
  return index.seek(number_key(number), true) && !area.eof();
}

//! Another account's number begins with this one's.
bool subdivided(const std::string& number) {
  framework::OwnerScope tables("SZLAKER.ALABONT");
  framework::area_index(tables.open("szamla", company_folder())).clear_filter();
  return services::ALABONT(number);
}

// ---- The form's values ---------------------------------------------------------------------

struct Account {
  std::string kod = std::string(kSzlakerCodeWidth, ' ');
  std::string nev = std::string(kSzlakerNameWidth, ' ');
  std::string nev1 = std::string(kSzlakerNameWidth, ' ');
  std::string nev2 = std::string(kSzlakerNameWidth, ' ');
  std::string tipus = " ";
  std::string dnem = "   ";
  std::string ertmod = "4";
  std::string eredeti;
};

Account read_account(rt::dbf::WorkArea& szamla) {
  Account a;
  a.kod = text(szamla, "KOD");
  a.nev = text(szamla, "NEV");
  a.nev1 = text(szamla, "NEV1");
  a.nev2 = text(szamla, "NEV2");
  a.tipus = rt::core::padr(text(szamla, "TIPUS"), 1);
  a.dnem = rt::core::padr(text(szamla, "DNEM"), 3);
  const int mode = static_cast<int>(szamla.get("ERTMOD").as_number());
  a.ertmod = mode == 0 ? "4" : std::to_string(mode);
  a.eredeti = alltrim(text(szamla, "EREDETI"));
  return a;
}

}  // namespace

bool protected_account(std::string_view number, std::string_view mark) {
  const std::string n = alltrim(number);
  const std::string m = alltrim(mark);
  return n == "466" || n == "467" || n == "468" || m == "491" || m == "492" || m == "493" || m == "59";
}

// ---- The checks of the number -------------------------------------------------------------

bool ELL4(std::string_view number, std::string& parent, bool is_new) {
  parent.clear();
  const std::string n = alltrim(number);
  if (n.empty()) return false;
  if ((n.size() > 3 && (n.starts_with("491") || n.starts_with("492") || n.starts_with("493"))) ||
      (n.size() > 2 && n.starts_with("59"))) {
    framework::W_UZENET(
        "Technikai okokból 491,492,493,59 számlaszámok nem bonthatók alá,; nyitás/zárásához használt számlaszámok."_852);
    return false;
  }
  constexpr const char* owner = "SZLAKER.ELL4";
  framework::KeepSelection selection;
  framework::DBTAROL(owner, "szamla");
  rt::dbf::WorkArea& szamla = szamla_area();
  const std::uint32_t edited = szamla.recno();
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.set_order("sz1");
  index.clear_filter();
  bool ok = true;
  if (index.seek(number_key(n), true) && !szamla.eof() && (is_new || szamla.recno() != edited)) {
    framework::W_UZENET(is_active(szamla) ? "Létező számlaszám."_852
                                          : "Létező számlaszám.;Passzív, aktiválható a Törzsadatok-Számlakeret részben."_852);
    ok = false;
  }
  for (std::size_t len = n.size() - 1; ok && len >= 1; --len) {
    const std::string prefix = n.substr(0, len);
    if (index.seek(number_key(prefix), true) && !szamla.eof() && turnover(szamla) != 0) {
      parent = prefix;
      framework::W_UZENET("A felvenni kivánt számlaszám fölött a(z)"_852 + prefix +
                          " számla forgalommal rendelkezik.;Amennyiben a számlaszámot felveszi, az összes könyvelési tétel;automatikusan az új számlaszámra átkerül!"_852);
      break;
    }
  }
  framework::DBVISSZA(owner, "szamla");
  return ok;
}

bool ELL51(std::string_view number) {
  rt::dbf::WorkArea& szamla = szamla_area();
  const std::string mark = alltrim(text(szamla, "EREDETI"));
  if (mark.empty()) return true;
  if (alltrim(number).substr(0, 2) == mark.substr(0, 2)) return true;
  framework::W_UZENET("Technikai okok miatt, az első két poziciót változatlanul kell hagyni."_852);
  return false;
}

// ---- The form ------------------------------------------------------------------------------------

namespace {

//! Renumbers the current account: its lines first, then its number (rule 1).
void renumber(const std::string& from, const std::string& to) {
  {
    framework::OwnerScope tables("SZLAKER.SZKMOD.ATSZAMOZ");
    for (const char* table : kRenumbered) move_lines(open_lines(tables, table), from, to);
  }
  write_locked(szamla_area(), {{"KOD", Value(number_key(to))}});
}

//! Moves the totals and the lines of `parent` onto the new account, the current row (rule 2:
//! the row already exists), under the file locks of every table it changes and the marker
//! (rule 4). The totals are read under the locks, so they are those of the lines that move.
void subdivide(const std::string& parent, const std::string& child) {
  rt::dbf::WorkArea& szamla = szamla_area();
  const std::uint32_t child_row = szamla.recno();
  framework::OwnerScope tables("SZLAKER.SZKMOD.ALABONT");
  std::vector<rt::dbf::WorkArea*> areas = {&szamla};
  for (std::string_view table : services::kSubdividedTables) areas.push_back(&open_lines(tables, table));
  {
    const HeldFiles held(areas);
    rt::dbf::AreaIndex& index = framework::area_index(szamla);
    rt::dbf::workspace().select(szamla.number());
    if (index.seek(number_key(parent), true) && !szamla.eof()) {
      const Value debit = Value::number(szamla.get("T_FT").as_number(), 2);
      const Value credit = Value::number(szamla.get("K_FT").as_number(), 2);
      services::mark_subdivision({alltrim(parent), alltrim(child)});
      szamla.put("T_FT", Value::number(0, 2));
      szamla.put("K_FT", Value::number(0, 2));
      szamla.commit();
      szamla.go_to(child_row);
      szamla.put("T_FT", debit);
      szamla.put("K_FT", credit);
      szamla.commit();
      for (std::size_t i = 1; i < areas.size(); ++i) move_lines(*areas[i], parent, child, true);
      services::unmark_subdivision();
    }
  }
  szamla_area().go_to(child_row);
}

}  // namespace

bool SZKMOD(int mode) {
  framework::TraceFrame frame("SZKMOD");
  constexpr const char* owner = "SZLAKER.SZKMOD";
  auto& s = rt::term::screen();
  framework::KeepSelection selection;
  framework::DBTAROL(owner, "szamla");
  rt::dbf::WorkArea& szamla = szamla_area();
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.set_order("sz1");
  index.clear_filter();  // inactive accounts count for the checks
  if (mode == 2 && szamla.eof()) {
    framework::DBVISSZA(owner, "szamla");
    return false;
  }
  const Languages languages = language_labels();
  Account a = mode == 1 ? Account{} : read_account(szamla);
  const std::string old_number = a.kod;
  bool stored = false;
  std::string parent;
  std::uint32_t new_row = 0;
  {
    const framework::WindowSpec place{.top = 10, .left = 10, .height = 20, .width = 80};
    framework::ScopedWindow window(place);
    s.say(1, 2, "Számlaszám:"_852);
    s.say(2, 2, "Név       :"_852);
    if (!languages.first.empty()) s.say(3, 2, languages.first + ":");
    if (!languages.second.empty()) s.say(4, 2, languages.second + ":");
    s.say(5, 2, "Típus     :"_852);
    s.say(6, 2, "Bank és Pénztár típusú számla esetén:"_852);
    s.say(7, 2, "Devizanem :"_852);
    s.say(8, 2, "Érték. mód:"_852);
    // The forms' bar of the list, OK and leave, with F3 bound to the code pickers for each READ.
    framework::Menu bar;

    // The number step.
    bool go_on = true;
    bool number_may_change = mode == 1;
    if (mode == 2) {
      s.say(1, 15, a.kod);
      s.say(2, 15, a.nev);
      s.say(5, 15, KODNEV("SZLATIP", Value(a.tipus)).value_or(""));
      number_may_change = true;
      if (a.eredeti.empty()) {
        framework::OwnerScope lines("SZLAKER.SZKMOD.FORGALOM");
        if (used_in(lines, "tart", a.kod) || used_in(lines, "kov", a.kod)) {
          framework::W_UZENET(
              "A főkönyvi számlaszám forgalommal rendelkezik, figyeljen a paraméterekre!"_852);
          number_may_change = false;
        } else {
          rt::dbf::WorkArea& devnyito = lines.open("devnyito", company_folder());
          bool opening = false;
          for (devnyito.go_top(); !devnyito.eof() && !opening; devnyito.skip())
            opening = alltrim(text(devnyito, "SZAMLA")) == alltrim(a.kod);
          if (opening)
            framework::W_UZENET(
                "A főkönyvi számlaszámra deviza nyitó pénzkészletet rögzítettek, figyeljen a paraméterekre!"_852);
        }
      }
    }
    if (number_may_change) {
      framework::Form form;
      form.field(1, 15, "", a, &Account::kod).picture("9999999999").valid([&](rt::widgets::Get& g) {
        const std::string typed = g.buffer_value().as_text();
        if (mode == 1) return ELL4(typed, parent, true);
        return ELL4(typed, parent, false) && ELL51(typed);
      });
      services::UZ(0, bar);
      framework::GENERAL_READ(form.gets(), &bar);
      go_on = rt::term::input().last_key() != keys::K_ESC;
      if (mode == 2) parent.clear();  // only a new account takes over a parent's lines
    }

    // The field step.
    if (go_on) {
      const bool name_editable = mode == 1 || !protected_account(old_number, a.eredeti);
      framework::Form form;
      if (name_editable)
        form.field(2, 15, "", a, &Account::nev);
      else
        s.say(2, 15, a.nev);
      if (!languages.first.empty()) form.field(3, 15, "", a, &Account::nev1);
      if (!languages.first.empty() && !languages.second.empty()) form.field(4, 15, "", a, &Account::nev2);
      CodeList kinds;
      add_code_list(form, kinds, "SZLATIP", a.tipus, 5, 15);
      const auto kind_now = [&] { return alltrim(chosen_code(kinds, kinds.index, a.tipus)); };
      form.field(7, 15, "", a, &Account::dnem)
          .picture("@R!")
          .name("_DNEM")
          .when([&] { return bank_or_cash(kind_now()); })
          .valid([](rt::widgets::Get& g) {
            std::string code = g.buffer_value().as_text();
            const std::string typed = code;
            const bool ok = KODGET_DNEM("N", std::nullopt, code);
            if (code != typed) {
              g.var_put(Value(code));
              if (g.has_focus()) g.update_buffer();
            }
            return ok;
          });
      CodeList modes;
      add_code_list(form, modes, "ERTMOD", a.ertmod, 8, 15);
      form.gets().back().set_when([&](rt::widgets::Get&) { return bank_or_cash(kind_now()) && foreign(a.dnem); });
      services::UZ(0, bar);
      framework::GENERAL_READ(form.gets(), &bar);
      if (rt::term::input().last_key() != keys::K_ESC) {
        a.tipus = rt::core::padr(chosen_code(kinds, kinds.index, a.tipus), 1);
        a.ertmod = alltrim(chosen_code(modes, modes.index, a.ertmod));
        stored = true;
      }
    }

    if (stored) {
      rt::dbf::WorkArea& area = szamla_area();
      if (mode == 1) {
        framework::ADD_REC();
        write_locked(area, {{"KOD", Value(number_key(a.kod))}});
      } else if (alltrim(a.kod) != alltrim(old_number)) {
        renumber(old_number, a.kod);
      }
      const std::string kind = alltrim(a.tipus);
      if (!bank_or_cash(kind)) {
        a.dnem.clear();
        a.ertmod.clear();
      } else if (!foreign(a.dnem)) {
        a.ertmod.clear();
      }
      write_locked(area, {{"NEV", Value(a.nev)},
                   {"NEV1", Value(a.nev1)},
                   {"NEV2", Value(a.nev2)},
                   {"TIPUS", Value(kind)},
                   {"DNEM", Value(a.dnem)},
                   {"ERTMOD", Value::number(rt::core::val(a.ertmod).value, 0)}});
      new_row = area.recno();
      if (mode == 1 && !parent.empty()) subdivide(parent, a.kod);
      const std::string upper_name = rt::core::upper(a.nev);
      if (bank_or_cash(kind) && foreign(a.dnem) && upper_name.find("ÁRFOLYAM"_852) != std::string::npos &&
          upper_name.find("KÜLÖNB"_852) != std::string::npos)
        framework::W_UZENET(
            "Amennyiben az adott számla árfolyam különbözet számla, annak devizaneme csak HUF lehet.;(Csak figyelmeztetés)"_852);
    }
  }
  framework::DBVISSZA(owner, "szamla");
  if (stored && mode == 1) szamla_area().go_to(new_row);
  return stored;
}

// ---- Delete and balance -------------------------------------------------------------------

int SZLATORLES() {
  framework::TraceFrame frame("SZLATORLES");
  rt::dbf::WorkArea& szamla = szamla_area();
  if (szamla.eof()) return 0;
  const std::string number = alltrim(text(szamla, "KOD"));
  if (!is_active(szamla)) {
    if (framework::W_KERDES(22, "Aktiválja a számlát?"_852, "IN") != framework::MenuKey("I")) return 0;
    if (subdivided(number))
      framework::W_UZENET(
          "Alábontott számla, az aktiválás ellenére könyvelni nem lehet rá a későbbiekben, csak listát kérni."_852);
    write_locked(szamla_area(), {{"TORLES", Value(std::string(" "))}});
    return 1;
  }
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  const std::uint32_t row = szamla.recno();
  bool deactivate = false;
  bool refused = false;
  if (protected_account(number, text(szamla, "EREDETI"))) {
    framework::W_UZENET("Kiemelt főkönyvi számlaszám, csak passzívvá tehető."_852);
    deactivate = true;
  }
  if (subdivided(number)) {
    framework::W_UZENET("A számla alábontott, csak passzívvá tehető."_852);
    deactivate = true;
  }
  szamla_area().go_to(row);
  if (!deactivate && turnover(szamla_area()) != 0) {
    framework::W_UZENET("A számla forgalommal rendelkezik, csak passzívvá tehető."_852);
    deactivate = true;
  }
  if (!deactivate) {
    framework::OwnerScope tables("SZLAKER.SZLATORLES");
    rt::dbf::WorkArea& others = tables.open("szamla", company_folder(), "SZLA_ZAR");
    for (others.go_top(); !others.eof() && !refused; others.skip())
      refused = others.recno() != row && alltrim(text(others, "ZARAS_SZLA")) == number;
    if (refused) framework::W_UZENET("A számla nem törölhető, záráskor használt."_852);
  }
  if (!deactivate && !refused) {
    framework::OwnerScope tables("SZLAKER.SZLATORLES.GAZD");
    if (used_in(tables, "g_tart", number) || used_in(tables, "g_kov", number)) {
      framework::W_UZENET("A számla gazdasági eseményhez van rendelve, csak passzívvá tehető"_852);
      deactivate = true;
    }
  }
  rt::dbf::WorkArea& area = szamla_area();
  area.go_to(row);
  if (refused) return 0;
  if (deactivate) {
    write_locked(area, {{"TORLES", Value(std::string("T"))}});
    return 1;
  }
  framework::REC_LOCK();
  framework::RECTORL("szamla");
  area.unlock();
  return 2;
}

void EGYENLEG() {
  rt::dbf::WorkArea& szamla = szamla_area();
  if (szamla.eof()) return;
  const double debit = szamla.get("T_FT").as_number();
  const double credit = szamla.get("K_FT").as_number();
  const std::string number = alltrim(text(szamla, "KOD"));
  const char account_class = number.empty() ? ' ' : number.front();
  const bool credit_side = account_class == '4' || account_class == '9';
  const double balance = credit_side ? credit - debit : debit - credit;
  const char* side = (balance >= 0) == credit_side ? "K" : "T";
  auto& s = rt::term::screen();
  const framework::WindowSpec place{.top = s.max_row() - 9, .left = s.max_col() - 50, .height = 6, .width = 40};
  framework::ScopedWindow window(place);
  constexpr const char* picture = "@R 9999,999,999,999.99";
  s.say(1, 2, "T. forg.:");
  s.say(2, 2, "K. forg.:");
  s.say(3, 2, "          -------------------");
  s.say(4, 2, "Egy.    :");
  s.say(1, 12, rt::core::transform(Value::number(debit, 2), picture));
  s.say(2, 12, rt::core::transform(Value::number(credit, 2), picture));
  s.say(4, 12, rt::core::transform(Value::number(std::fabs(balance), 2), picture));
  s.say(4, 8, side);
  framework::Menu bar{{.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  while (framework::ESEMENYKEZEL(bar) != framework::MenuKey(keys::K_ESC)) {
  }
}

// ---- The account check and picker -----------------------------------------------------------

namespace {

bool active_filter(rt::dbf::WorkArea& a) { return is_active(a); }
constexpr const char* kActiveFilter = "empty(szamla->torles)";

}  // namespace

std::string SHOWBLOCK(int column) {
  rt::dbf::WorkArea& szamla = szamla_area();
  return column == 1 ? text(szamla, "KOD") : text(szamla, "NEV");
}

ScreenColumn MAKESHOWBLOCK(int column) {
  if (column == 1) return {"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kSzlakerCodeWidth};
  return {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kSzlakerNameWidth};
}

bool KODGET_SZAMLA(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                   bool star_allowed) {
  CodeCheckSpec setup{.owner = "SZLAKER.KODGET_SZAMLA",
                     .table = "szamla",
                     .folder = company_folder(),
                     .tag = "sz1",
                     .filter = active_filter,
                     .filter_text = kActiveFilter,
                     .name_field = "NEV",
                     .code_width = kSzlakerCodeWidth,
                     .name_width = kSzlakerNameWidth,
                     .picker = [](const std::string&) { return KODKIV_SZAMLA(3, 0, "B"); },
                     .on_esc = CheckEsc::blank};
  return check_code(setup, mode, place, code, star_allowed);
}

framework::PickedCode KODKIV_SZAMLA(int top, int bottom, std::string_view alignment, std::string_view preset) {
  framework::TraceFrame frame("KODKIV_SZAMLA");
  PickerSpec setup{.owner = "SZLAKER.KODKIV_SZAMLA",
                  .table = "szamla",
                  .folder = company_folder(),
                  .filter = active_filter,
                  .filter_text = kActiveFilter,
                  .orders = {{"sz1", 1}, {"sz2", 2}},
                  .columns = {MAKESHOWBLOCK(1), MAKESHOWBLOCK(2)},
                  .place = PickerAligned{top, bottom, std::string(alignment)},
                  .preset = std::string(preset),
                  .on_insert = [] { return SZKMOD(1); }};
  return run_picker(setup);
}

// ---- The screen ---------------------------------------------------------------------------------

void SZLAKERET() {
  framework::TraceFrame frame("SZLAKERET");
  const Languages languages = language_labels();
  // The rule on the fifth-last row; the search text stands on it under the key column.
  ScreenFrame screen_frame({.title = "Számlakeret és paraméterezése"_852,
                            .owner = "SZLAKER.SZLAKERET",
                            .table = "szamla",
                            .folder = company_folder(),
                            .inner = {.top = 3, .left = 2, .height = 38, .width = 93},
                            .rule_up = 4});
  rt::dbf::WorkArea& szamla = screen_frame.area();
  auto& s = rt::term::screen();
  const int last = s.max_row();

  const auto for_bank_or_cash = [](rt::dbf::WorkArea& a, Value v) {
    return bank_or_cash(alltrim(text(a, "TIPUS"))) ? v : Value(std::string());
  };
  MasterScreenSpec setup;
  setup.area = &szamla;
  setup.top = 1;
  setup.left = 1;
  setup.bottom = last - 5;
  setup.right = -4;
  setup.columns = {MAKESHOWBLOCK(1),
                  MAKESHOWBLOCK(2),
                  {"Törlés"_852, [](rt::dbf::WorkArea& a) { return a.get("TORLES"); }, 6},
                  {"Tipus", [](rt::dbf::WorkArea& a) { return a.get("TIPUS"); }, 5},
                  {"Dnem", [=](rt::dbf::WorkArea& a) { return for_bank_or_cash(a, a.get("DNEM")); }, 4},
                  {"Érték mód"_852,
                   [=](rt::dbf::WorkArea& a) {
                     const int m = static_cast<int>(a.get("ERTMOD").as_number());
                     return for_bank_or_cash(
                         a, Value(m == 0 ? std::string() : KODNEV("ERTMOD", Value(std::to_string(m))).value_or("")));
                   },
                   10}};
  setup.orders = {{"sz1", 1}, {"sz2", 2}};
  setup.actions = edit_actions({.add = [] { return SZKMOD(1); }, .modify = [] { return SZKMOD(2); }, .remove = SZLATORLES});
  setup.actions.push_back({.text = "[Egyenleg(F2)]"_852,
                          .key = keys::K_F2,
                          .needs_row = true,
                          .run = [](MasterScreen&) {
                            EGYENLEG();
                            return KeyOutcome::redraw;
                          }});
  setup.actions.push_back({.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10, .run = [](MasterScreen& m) {
                            SZLAKERNYOMT();
                            return m.go_top();
                          }});
  setup.actions.push_back(order_switch_action());
  setup.actions.push_back(exit_action());
  setup.before_wait = [&] {
    const int first = last - 3;
    const std::size_t width = static_cast<std::size_t>(s.max_col() - 15);
    if (!languages.first.empty()) {
      s.say(first, 1, languages.first + ":");
      s.say(first, 15, rt::core::padr(szamla.eof() ? std::string() : text(szamla, "NEV1"), static_cast<int>(width)));
    }
    if (!languages.second.empty()) {
      s.say(first + 1, 1, languages.second + ":");
      s.say(first + 1, 15, rt::core::padr(szamla.eof() ? std::string() : text(szamla, "NEV2"), static_cast<int>(width)));
    }
  };
  run_master_screen(setup);
}

}  // namespace masterdata
