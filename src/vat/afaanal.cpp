// The VAT analytics: the menu and its questions, and the rows of the customer and supplier
// lists, the return-row list and the technical VAT list of one collected period.
#include "vat/afaanal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/kodtabla.h"
#include "masterdata/szurok.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"
#include "vat/afakigy.h"
#include "vat/field_read.h"
#include "vat/tetelesafa.h"

namespace vat {

framework::EntryPoint<void()> AFASOROK_FELTOLT("AFAANAL.AFASOROK_FELTOLT");

using reports::ADATBEIR;
using reports::RowSpec;
using reports::TABLASOR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

// ---- Periods --------------------------------------------------------------------------------

bool digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Items ----------------------------------------------------------------------------------

//! One declared item with what the lists read of its posting or opening invoice (852 texts,
//! trimmed; dates "yyyymmdd").
struct Tetel {
  std::string tazon;       //!< posting id; "" for an opening invoice
  std::string onrhonap;    //!< self-revision month, "" for a normal item
  std::string afamod, afakulcs, t_afakulcs;
  std::string afasor[3];
  std::string kod;         //!< partner code
  std::string hivszam, bizszam, kelte, teljdat;
  double netto = 0, afa = 0;
  //! The id column: the posting id, "nyitó" for an opening invoice.
  std::string azon() const { return tazon.empty() ? "nyitó"_852 : tazon; }
  bool names_row(std::string_view code) const {
    return std::any_of(std::begin(afasor), std::end(afasor), [&](const std::string& r) { return !r.empty() && r == code; });
  }
};

using field_read::trimmed;

//! The net and VAT of an item: the posting's values for the return, or the part of a
//! cash-accounting payment (`ANAL_KISZAMOL`).
void ANAL_KISZAMOL(WorkArea& afaan, Tetel& t) {
  if (trimmed(afaan, "PF_TAZON").empty()) {
    const posting::szamlainfo info = posting::szamlainfo{}.tetel_ertek(afaan.get("TAZON").as_text());
    t.netto = info.afa_netto;
    t.afa = info.afa_afa;
    return;
  }
  t.netto = afaan.get("PF_NETTO").as_number();
  t.afa = afaan.get("PF_AFA").as_number();
}

//! Every item of VAT period `key` in `afaan` order (period, then self-revision month), each
//! with its posting's or opening line's fields; items whose source is gone are left out.
std::vector<Tetel> items_of(std::string_view key) {
  framework::KeepSelection keep;
  framework::OwnerScope tables("AFAANAL.TETELEK");
  const auto& path = framework::data_state().PATH1;
  WorkArea& afaan = tables.open("afaan", path, "AA_AFAAN");
  WorkArea& tetel = tables.open("tetel", path, "AA_TETEL");
  WorkArea& fej = tables.open("anal_fej", path, "AA_ANAL_FEJ");
  WorkArea& tet = tables.open("anal_tet", path, "AA_ANAL_TET");
  framework::area_index(tetel).set_order("tazon");
  framework::area_index(fej).set_order("ny_fejazon");
  framework::area_index(tet).set_order("ny_fejazon");
  rt::dbf::AreaIndex& index = framework::area_index(afaan);
  index.set_order("afahonap");
  const std::string period = rt::core::padr(key, 6);
  std::vector<Tetel> out;
  for (index.seek(period, false, true); !afaan.eof() && afaan.get("AFAHONAP").as_text() == period; afaan.skip()) {
    framework::TURELMET_TICK();
    Tetel t;
    t.tazon = trimmed(afaan, "TAZON");
    t.onrhonap = trimmed(afaan, "ONRHONAP");
    if (!t.tazon.empty()) {
      if (!framework::area_index(tetel).seek(afaan.get("TAZON").as_text(), true) || tetel.eof()) continue;
      t.afamod = trimmed(tetel, "AFAMOD");
      t.afakulcs = trimmed(tetel, "AFAKULCS");
      t.t_afakulcs = trimmed(tetel, "T_AFAKULCS");
      for (int i = 0; i < 3; ++i) t.afasor[i] = trimmed(tetel, "AFASOR" + std::to_string(i + 1));
      t.kod = trimmed(tetel, "KOD");
      for (auto [field, member] : {std::pair{"HIVSZAM", &t.hivszam}, {"BIZSZAM", &t.bizszam}, {"KELTE", &t.kelte},
                                   {"TELJDAT", &t.teljdat}})
        *member = trimmed(tetel, field);
    } else {
      const std::string fejazon = afaan.get("NY_FEJAZON").as_text();
      if (alltrim(fejazon).empty() || !framework::area_index(fej).seek(fejazon, true) || fej.eof()) continue;
      if (!framework::area_index(tet).seek(fejazon + rt::core::padr(alltrim(afaan.get("NY_TETAZON").as_text()), 3), true) ||
          tet.eof())
        continue;
      t.afamod = trimmed(tet, "AFAMOD");
      t.afakulcs = trimmed(tet, "AFAKULCS");
      t.t_afakulcs = trimmed(tet, "T_AFAKULCS");
      for (int i = 0; i < 3; ++i) t.afasor[i] = trimmed(tet, "AFASOR" + std::to_string(i + 1));
      t.kod = trimmed(fej, "KOD");
      for (auto [field, member] : {std::pair{"HIVSZAM", &t.hivszam}, {"BIZSZAM", &t.bizszam}, {"KELTE", &t.kelte},
                                   {"TELJDAT", &t.teljdat}})
        *member = trimmed(fej, field);
    }
    ANAL_KISZAMOL(afaan, t);
    out.push_back(std::move(t));
  }
  return out;
}

// ---- Cells ----------------------------------------------------------------------------------

Value amount(double x) { return Value::number(rt::core::round_half_away(x, 2), 2); }
Value date_cell(const std::string& yyyymmdd) {
  return yyyymmdd.empty() ? Value::date(0) : Value::date(rt::core::stod(yyyymmdd));
}
//! A month "yyyymm" as "yyyy.mm"; "" for none.
std::string month_text(const std::string& month) {
  return month.size() >= 6 ? month.substr(0, 4) + "." + month.substr(4, 2) : std::string();
}
//! The payment period of a self-revision month, as the screens show it.
std::string payment_of_month(const std::string& month) { return services::BEVIDO(month, true); }

const std::string kHeading(15, '5');

void rule() { TABLASOR(RowSpec{.types = std::string(reports::kRuleRow)}); }
void heading(const std::string& types) { TABLASOR(RowSpec{.types = types, .row_info = 4, .cell_info = kHeading}); }
void plain(const std::string& types) { TABLASOR(RowSpec{.types = types}); }

struct Osszeg {
  double netto = 0, afa = 0;
  void add(double n, double a) { netto += n, afa += a; }
};

//! Groups in the order their first item came, each with its items in id order.
struct Csoport {
  std::string kulcs;
  std::vector<const Tetel*> tetelek;
  Osszeg osszeg;
};
std::vector<Csoport> group(const std::vector<const Tetel*>& items, std::string (*key)(const Tetel&), bool by_id) {
  std::vector<Csoport> out;
  for (const Tetel* t : items) {
    const std::string k = key(*t);
    auto it = std::find_if(out.begin(), out.end(), [&](const Csoport& g) { return g.kulcs == k; });
    if (it == out.end()) it = out.insert(out.end(), Csoport{k, {}, {}});
    it->tetelek.push_back(t);
    it->osszeg.add(t->netto, t->afa);
  }
  if (by_id)
    for (Csoport& g : out)
      std::stable_sort(g.tetelek.begin(), g.tetelek.end(), [](const Tetel* a, const Tetel* b) { return a->azon() < b->azon(); });
  return out;
}

std::string period_caption(std::string_view key) { return services::KIV(176) + ": " + AFAIDOSZAK(key); }

}  // namespace

// ---- Periods and categories -------------------------------------------------------------------

std::string vat_period_of(std::string_view payment_period, bool yearly_collected) {
  const std::string p = alltrim(payment_period);
  if (p.size() != 6 || !digits(p.substr(0, 4))) return {};
  const int year = std::stoi(p.substr(0, 4));
  if (period_kind(p) == PeriodKind::quarter) {
    const int q = p[4] - '0';
    if (q < 1 || q > 4) return {};
    return q == 1 ? std::to_string(year - 1) + "4n" : std::to_string(year) + std::to_string(q - 1) + "n";
  }
  if (!digits(p.substr(4, 2))) return {};
  const int month = std::stoi(p.substr(4, 2));
  if (month < 1 || month > 12) return {};
  if (month == 1) return yearly_collected ? std::to_string(year - 1) + "ev" : std::to_string(year - 1) + "12";
  return rt::core::strzero(year, 4) + rt::core::strzero(month - 1, 2);
}

std::optional<std::string> ANAL(std::string_view payment_period) {
  framework::OwnerScope tables("AFAANAL.ANAL");
  WorkArea& afazar = tables.open("afazar", framework::data_state().PATH1, "AA_AFAZAR");
  rt::dbf::AreaIndex& index = framework::area_index(afazar);
  index.set_order("afahonap");
  auto collected = [&](const std::string& key) { return !key.empty() && index.seek(key, true) && !afazar.eof(); };
  const std::string yearly = vat_period_of(payment_period, true);
  const std::string key = vat_period_of(payment_period, collected(yearly));
  if (!collected(key)) return std::nullopt;
  return key;
}

bool category_selected(std::string_view chosen, std::string_view category) {
  const std::string c = alltrim(chosen);
  const std::string k = alltrim(category);
  if (c == "E") return k.starts_with('E');
  if (c == "B") return k.starts_with('B') || k.starts_with('I');
  // A single "I" stands for the categories its heading names: those beginning with "I".
  if (c == "I") return k.starts_with('I');
  return !c.empty() && c == k;
}

std::optional<std::string> ANELL(int entry, std::string_view category) {
  const std::string c = alltrim(category);
  if (c.empty() || c == "E" || c == "B" || c == "I") return std::nullopt;
  if (!masterdata::KODNEV("AFAKAT", Value(c), true)) return std::string();
  const bool customer = entry == 1 || entry == 2 || entry == 5 || entry == 6;
  if (customer && !c.starts_with('E'))
    return "Vevő számlákról készülő listánál csak értékesítés típusú ÁFA kategória választható."_852;
  if (!customer && !c.starts_with('B') && !c.starts_with('I'))
    return "Szállító számláról készülő listánál csak beszerzés típusú ÁFA kategória választható."_852;
  return std::nullopt;
}

std::string KATKI(std::string_view chosen) {
  const std::string c = alltrim(chosen);
  if (c == "I") return services::KIV(30);
  if (c == "E") return services::KIV(31);
  if (c == "B") return services::KIV(32);
  return alltrim(masterdata::KODNEV("AFAKAT", Value(c)).value_or(std::string()));
}

// ---- Customer and supplier lists --------------------------------------------------------------

void afalist2_rows(int entry, std::string_view key, std::string_view category) {
  const bool customer = entry == 1 || entry == 2 || entry == 5 || entry == 6;
  const bool itemised = entry % 2 == 1;
  const bool self_revision = entry >= 5;
  reports::title_caption(customer ? 1 : 4);
  services::ListaState& lines = services::lista_state();
  lines.HEADER1 = KATKI(category) + " - " + services::KIV(itemised ? 2 : 16);
  lines.HEADER2 = period_caption(key);
  lines.HEADER3 = self_revision ? services::KIV(18) : std::string();

  const std::vector<Tetel> all = items_of(key);
  std::vector<const Tetel*> chosen;
  for (const Tetel& t : all)
    if (t.onrhonap.empty() != self_revision && category_selected(category, t.afamod)) chosen.push_back(&t);
  const std::vector<Csoport> groups =
      group(chosen, self_revision ? +[](const Tetel& t) { return t.onrhonap; } : +[](const Tetel& t) { return t.afakulcs; },
            true);
  Osszeg grand;
  for (const Csoport& g : groups) grand.add(g.osszeg.netto, g.osszeg.afa);

  if (!itemised) {
    for (const Csoport& g : groups) {
      plain("CNNN");
      ADATBEIR("A", Value(self_revision ? "Időszak:"_852 + payment_of_month(g.kulcs) : g.kulcs + "% ÁFA kulcs:"_852));
      ADATBEIR("B", amount(g.osszeg.netto));
      ADATBEIR("C", amount(g.osszeg.afa));
      ADATBEIR("D", amount(g.osszeg.netto + g.osszeg.afa));
    }
    if (groups.empty()) return;
    rule();
    heading("CNNN");
    ADATBEIR("A", Value("ÖSSZESEN:"_852));
    ADATBEIR("B", amount(grand.netto));
    ADATBEIR("C", amount(grand.afa));
    ADATBEIR("D", amount(grand.netto + grand.afa));
    return;
  }

  auto sums = [](const Osszeg& s) {
    ADATBEIR("F", amount(s.netto));
    ADATBEIR("G", amount(s.afa));
    ADATBEIR("H", amount(s.netto + s.afa));
  };
  for (const Csoport& g : groups) {
    if (self_revision) {
      heading("CCCCCCCCC");
      ADATBEIR("A", Value("Időszak:"_852 + payment_of_month(g.kulcs)));
    } else {
      rule();
      heading("CCCCCCCCC");
      ADATBEIR("A", Value(g.kulcs + "% ÁFA KULCS"_852));
      rule();
    }
    for (const Tetel* t : g.tetelek) {
      plain("CCCDDNNNC");
      ADATBEIR("A", Value(services::VSZP(t->kod, "nev+adoig")));
      ADATBEIR("B", Value(t->hivszam));
      ADATBEIR("C", Value(t->bizszam));
      ADATBEIR("D", date_cell(t->kelte));
      ADATBEIR("E", date_cell(t->teljdat));
      ADATBEIR("F", amount(t->netto));
      ADATBEIR("G", amount(t->afa));
      ADATBEIR("H", amount(t->netto + t->afa));
      ADATBEIR("I", Value(t->azon()));
    }
    heading("CCCCCNNNC");
    ADATBEIR("A", Value(self_revision ? payment_of_month(g.kulcs) + " " + services::KIV(19) + " összesen:"_852
                                      : g.kulcs + "% ÁFA kulcs  összesen:"_852));
    sums(g.osszeg);
  }
  if (groups.empty()) return;
  rule();
  heading("CCCCCNNNC");
  ADATBEIR("A", Value("ÖSSZESEN:"_852));
  sums(grand);
}

// ---- The return-row list --------------------------------------------------------------------

namespace {

//! The partner heading row of the breakdown: code, name, country and tax number, or "???"
//! for the items without a partner.
void FEJSOR(const std::string& kod) {
  rule();
  heading("CCCCCDDNNC");
  if (kod.empty()) {
    ADATBEIR("A", Value("???"));
    return;
  }
  ADATBEIR("A", Value(kod));
  ADATBEIR("B", Value(services::VSZP(kod, "nev")));
  ADATBEIR("C", Value(alltrim(services::VSZP(kod, "orszagkod"))));
  ADATBEIR("D", Value(services::VSZP(kod, "adoig")));
}

//! True when the posting `tazon` is in custom filter `szuro`.
bool in_filter(WorkArea& tetszuro, const std::string& tazon, const std::string& szuro) {
  return framework::area_index(tetszuro).seek(rt::core::padr(tazon, 6) + rt::core::padr(szuro, 4), true) &&
         !tetszuro.eof();
}

}  // namespace

void afabevsor_rows(std::string_view key, const SorLekerdezes& q) {
  const std::string row = alltrim(q.afasor);
  const std::string rate = alltrim(q.afakulcs);
  services::ListaState& lines = services::lista_state();
  lines.HEADER1 = "ÁFA bevallás sor: "_852 + services::AFASORKI(AFA_TOL_IG(key, 1), row, rate, "sornev");
  if (q.szuro.empty()) {
    lines.HEADER2 = period_caption(key);
    lines.HEADER3.clear();
  } else {
    lines.HEADER2 = "Egyéni szűrő: "_852 + alltrim(q.szuro_nev);
    lines.HEADER3 = period_caption(key);
  }

  const std::vector<Tetel> all = items_of(key);
  std::vector<const Tetel*> chosen;
  {
    framework::OwnerScope tables("AFAANAL.SZURO");
    WorkArea* tetszuro = nullptr;
    if (!q.szuro.empty()) {
      tetszuro = &tables.open("tetszuro", framework::data_state().PATH1, "AA_TETSZURO");
      framework::area_index(*tetszuro).set_order("tazon_kod");
    }
    for (const Tetel& t : all) {
      if (!t.names_row(row)) continue;
      if (t.tazon.empty()) {
        if (!rate.empty() && t.afakulcs != rate) continue;
      } else {
        if (tetszuro != nullptr && !in_filter(*tetszuro, t.tazon, alltrim(q.szuro))) continue;
        if (!rate.empty() && t.afakulcs != rate && t.t_afakulcs != rate) continue;
      }
      chosen.push_back(&t);
    }
  }
  std::stable_sort(chosen.begin(), chosen.end(), [&](const Tetel* a, const Tetel* b) {
    if (q.partner && a->kod != b->kod) return a->kod < b->kod;
    return a->azon() < b->azon();
  });

  // Sum rows: the normal items, and the self-revision items when they have a net.
  auto sum_rows = [](const std::string& a, const Osszeg& normal, const Osszeg& own, const char* types,
                     const char* label_col, const char* net_col, const char* vat_col) {
    for (int pass = 0; pass < 2; ++pass) {
      const Osszeg& s = pass == 0 ? normal : own;
      if (pass == 1 && s.netto == 0) break;
      heading(types);
      if (!a.empty()) ADATBEIR("A", Value(a));
      ADATBEIR(label_col, Value(services::KIV(pass == 0 ? 57 : 190)));
      ADATBEIR(net_col, amount(s.netto));
      ADATBEIR(vat_col, amount(s.afa));
    }
  };

  if (!q.partner) {
    Osszeg normal, own;
    for (const Tetel* t : chosen) {
      plain("CCCDDNNC");
      ADATBEIR("A", Value(t->azon()));
      ADATBEIR("B", Value(t->bizszam));
      ADATBEIR("C", Value(t->hivszam));
      ADATBEIR("D", date_cell(t->kelte));
      ADATBEIR("E", date_cell(t->teljdat));
      ADATBEIR("F", amount(t->netto));
      ADATBEIR("G", amount(t->afa));
      if (!t->onrhonap.empty()) ADATBEIR("H", Value(month_text(t->onrhonap)));
      (t->onrhonap.empty() ? normal : own).add(t->netto, t->afa);
    }
    if (chosen.empty()) return;
    sum_rows({}, normal, own, "CCCCCNNC", "B", "F", "G");
    return;
  }

  Osszeg normal, own;
  for (std::size_t i = 0; i < chosen.size();) {
    const std::string kod = chosen[i]->kod;
    FEJSOR(kod);
    Osszeg p_normal, p_own;
    for (; i < chosen.size() && chosen[i]->kod == kod; ++i) {
      const Tetel* t = chosen[i];
      plain("CCCCCDDNNC");
      ADATBEIR("C", Value(t->azon()));
      ADATBEIR("D", Value(t->bizszam));
      ADATBEIR("E", Value(t->hivszam));
      ADATBEIR("F", date_cell(t->kelte));
      ADATBEIR("G", date_cell(t->teljdat));
      ADATBEIR("H", amount(t->netto));
      ADATBEIR("I", amount(t->afa));
      if (!t->onrhonap.empty()) ADATBEIR("J", Value(month_text(t->onrhonap)));
      (t->onrhonap.empty() ? p_normal : p_own).add(t->netto, t->afa);
    }
    sum_rows(kod, p_normal, p_own, "CCCCCCCNNC", "B", "H", "I");
    normal.add(p_normal.netto, p_normal.afa);
    own.add(p_own.netto, p_own.afa);
  }
  if (chosen.empty()) return;
  sum_rows({}, normal, own, "CCCCCCCNNC", "B", "H", "I");
}

// ---- The technical VAT list -----------------------------------------------------------------

bool bf_bk_rows(std::string_view key, std::string_view category, bool self_revision) {
  const std::string cat = alltrim(category);
  const std::vector<Tetel> all = items_of(key);
  std::vector<const Tetel*> chosen;
  for (const Tetel& t : all)
    if (!t.tazon.empty() && t.afamod == cat && t.onrhonap.empty() != self_revision) chosen.push_back(&t);
  if (chosen.empty()) return false;

  services::ListaState& lines = services::lista_state();
  lines.HEADER1 = KATKI(cat) + " - " + services::KIV(2);
  lines.HEADER2 = period_caption(key);
  lines.HEADER3 = self_revision ? services::KIV(18) : std::string();

  auto technical = [](const Tetel& t) {
    return rt::core::round_half_away(t.netto * rt::core::val(t.t_afakulcs).value / 100, 0);
  };
  const std::vector<Csoport> groups = group(chosen, +[](const Tetel& t) { return t.t_afakulcs; }, false);
  const std::string line_types = self_revision ? "CCCDNNC" : "CCCDNN";
  const std::string total_types = self_revision ? "CCCCNNC" : "CCCCNN";
  const std::string head_types = self_revision ? "CCCCCCC" : "CCCCCC";
  double net_total = 0, vat_total = 0;
  for (const Csoport& g : groups) {
    rule();
    heading(head_types);
    ADATBEIR("A", Value(g.kulcs + "% technikai áfa kulcs"_852));
    rule();
    double net = 0, vat = 0;
    for (const Tetel* t : g.tetelek) {
      plain(line_types);
      ADATBEIR("A", Value(services::VSZP(t->kod, "nev+adoig")));
      ADATBEIR("B", Value(t->azon()));
      ADATBEIR("C", Value(t->hivszam));
      ADATBEIR("D", date_cell(t->teljdat));
      ADATBEIR("E", amount(t->netto));
      ADATBEIR("F", amount(technical(*t)));
      if (self_revision) ADATBEIR("G", Value(payment_of_month(t->onrhonap)));
      net += t->netto;
      vat += technical(*t);
    }
    heading(total_types);
    ADATBEIR("A", Value(g.kulcs + "% technikai áfa kulcs összesen:"_852));
    ADATBEIR("E", amount(net));
    ADATBEIR("F", amount(vat));
    net_total += net;
    vat_total += vat;
  }
  rule();
  heading(total_types);
  ADATBEIR("A", Value("ÖSSZESEN:"_852));
  ADATBEIR("E", amount(net_total));
  ADATBEIR("F", amount(vat_total));
  return true;
}

// ---- The screens ------------------------------------------------------------------------------

namespace {

namespace keys = rt::term;

const std::vector<std::string>& menu_entries() {
  static const std::vector<std::string> entries = {
      "Vevő számlák és ÁFA befizetési kötelezettség             - tételes"_852,
      "                                                         - öszesítő"_852,
      "Szállító számlák és visszaigényelhető ÁFA                - tételes"_852,
      "                                                         - összesítő"_852,
      "Vevő számlák és ÁFA befizetési kötelezettség - önrevízió - tételes"_852,
      "                                             - önrevízió - összesítő"_852,
      "Szállító számlák és visszaigényelhető ÁFA    - önrevízió - tételes"_852,
      "                                             - önrevízió - összesítő"_852,
      "Tételes ÁFA lista                                                   "_852,
      "ÁFA bevallás sor lekérdezés"_852,
      "Fordított áfa-s és közösségi beszerzés technikai ÁFA lekérdezés"_852,
  };
  return entries;
}

//! The title of a list entry: a summary names the entry before it with "összesítő".
std::string entry_title(int entry) {
  const std::vector<std::string>& e = menu_entries();
  if (entry % 2 == 1) return alltrim(e[static_cast<std::size_t>(entry - 1)]);
  std::string t = alltrim(e[static_cast<std::size_t>(entry - 2)]);
  const std::string itemised = "tételes"_852;
  const std::size_t at = t.rfind(itemised);
  if (at != std::string::npos) t.replace(at, itemised.size(), "összesítő"_852);
  return t;
}

bool escaped() { return rt::term::input().last_key() == keys::K_ESC; }

//! Asks the payment period at (row, col) after `label`, or shows the fixed one. The VAT
//! period it names, none on Esc, for an empty answer or an uncollected period (told so).
std::optional<std::string> ask_period(int row, std::string_view label, const std::optional<std::string>& fixed) {
  rt::term::Screen& s = rt::term::screen();
  s.say(row, 2, std::string(label));
  const int col = 2 + static_cast<int>(label.size()) + 1;
  std::string answer;
  if (fixed) {
    answer = *fixed;
    s.say(row, col, payment_period_caption(answer));
  } else {
    Value period(std::string(6, ' '));
    framework::Form form;
    form.field(row, col, "", period).picture("@R XXXX.XX");
    framework::READMODAL(form.gets());
    if (escaped()) return std::nullopt;
    answer = alltrim(period.as_text());
  }
  if (answer.empty()) return std::nullopt;
  std::optional<std::string> key = ANAL(answer);
  if (!key) framework::W_UZENET("A megadott időszakhoz nem készült ÁFA összesítés."_852);
  return key;
}

//! Asks the category at (row, col): `valid` says whether an answer may leave the field.
std::optional<std::string> ask_category(int row, std::string_view label, const std::string& preset,
                                        std::function<bool(const std::string&)> valid) {
  rt::term::Screen& s = rt::term::screen();
  s.say(row, 2, std::string(label));
  Value category(rt::core::padr(preset, 2));
  framework::Form form;
  form.field(row, 2 + static_cast<int>(label.size()) + 1, "", category).picture("@!").valid([valid](rt::widgets::Get& g) {
    return valid(alltrim(g.buffer_value().as_text()));
  });
  framework::READMODAL(form.gets());
  if (escaped()) return std::nullopt;
  const std::string c = alltrim(category.as_text());
  if (c.empty()) return std::nullopt;
  return c;
}

//! Entries 1 to 8.
void AFALIST2(int entry, const std::optional<std::string>& fixed) {
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 2, entry_title(entry));
  const std::optional<std::string> key = ask_period(4, "Befizetési időszak:"_852, fixed);
  if (!key) return;
  const bool customer = entry == 1 || entry == 2 || entry == 5 || entry == 6;
  s.say(6, 2, "(Az ÁFA kat. 1 poz.-ra lehet a listát kérni.)"_852);
  const std::optional<std::string> category =
      ask_category(5, "ÁFA kategória:"_852, customer ? "E" : "B", [entry](const std::string& c) {
        const std::optional<std::string> refusal = ANELL(entry, c);
        if (refusal && !refusal->empty()) framework::W_UZENET(*refusal);
        return !refusal;
      });
  if (!category) return;
  services::clear_list_lines();
  services::LISTANYELVE();
  reports::ListRun list("AFALIST2", entry % 2 == 1 ? "AFAANT" : "AFAANO", reports::ListRun::Begin::kTablesOnly);
  {
    const framework::BusyNote busy;
    afalist2_rows(entry, *key, *category);
  }
  list.show();
}

//! The return-row picker: the rows of the form of the VAT period's year; the chosen row's
//! code and rate, none on Esc.
std::optional<services::AfaSor> AFASORVALASZT(std::string_view key) {
  const std::vector<services::AfaSor> rows = services::AFASOROK_FELTOLT(key.substr(0, 4), 1);
  std::optional<services::AfaSor> chosen;
  services::ReturnRowBrowse picker{
      .rows = &rows,
      .bar = {{.text = "[ÁFA bevallás sor választása]"_852, .key = keys::K_ENTER}},
      .on_key = [&](std::size_t at, const framework::MenuKey& k) {
        if (k == framework::MenuKey(keys::K_ESC)) return framework::KeyOutcome::close;
        if (k != framework::MenuKey(keys::K_ENTER)) return framework::KeyOutcome::ignored;
        if (rt::core::contains("F", rows[at].JELLEG)) {
          framework::W_UZENET("Nem választható, címsor."_852);
          return framework::KeyOutcome::redraw;
        }
        chosen = rows[at];
        return framework::KeyOutcome::close;
      }};
  services::browse_return_rows(picker);
  AFASOROK_FELTOLT();
  return chosen;
}

//! Entry 10.
void AFABEVSOR_LISTA(const std::optional<std::string>& fixed) {
  rt::term::Screen& s = rt::term::screen();
  s.say(5, 2, "ÁFA bevallás sor választás:"_852);
  s.say(6, 2, "Parner bontásban          :"_852);
  s.say(7, 2, "Egyéni szűrő választás    :"_852);
  const std::optional<std::string> key = ask_period(4, "Befizetési időszak        :"_852, fixed);
  if (!key) return;
  const std::optional<services::AfaSor> row = AFASORVALASZT(*key);
  if (!row) return;
  SorLekerdezes q{.afasor = alltrim(row->AFASOR), .afakulcs = alltrim(row->AFAKULCS)};
  s.say(5, 30, rt::core::left(alltrim(row->SORSZAM) + " " + alltrim(row->NEV), 68));

  std::vector<std::string> names;
  std::vector<framework::CodePair> pairs;
  int selected = 1, bottom = 0, right = 0;
  framework::LB_FELT("IN", names, pairs, "N", selected, 6, 30, bottom, right);
  std::vector<framework::ListBoxItem> items;
  for (const auto& [code, name] : pairs) items.emplace_back(name, code);
  Value partner_row = Value::number(selected, 0);
  auto box = framework::_LISTBOX_(6, 30, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {}, true, false);
  framework::Form form;
  form.field(6, 30, "", partner_row).listbox(box);
  framework::READMODAL(form.gets());
  if (escaped()) return;
  std::string partner = "N";
  bool changed = false;
  framework::LB_KOD(static_cast<int>(partner_row.as_number()), partner, pairs, changed);
  q.partner = alltrim(partner) == "I";

  const std::vector<std::string> filter = masterdata::SZURO(3);
  if (!filter.empty()) {
    q.szuro = alltrim(filter.front());
    framework::OwnerScope tables("AFAANAL.SZUROK");
    WorkArea& szurok = tables.open("szurok", framework::data_state().PATH1, "AA_SZUROK");
    framework::area_index(szurok).set_order("kod");
    if (framework::area_index(szurok).seek(rt::core::padr(q.szuro, 4), true) && !szurok.eof())
      q.szuro_nev = alltrim(szurok.get("NEV").as_text());
  }
  s.say(7, 30, q.szuro.empty() ? std::string("---") : q.szuro_nev);

  services::clear_list_lines();
  services::LISTANYELVE();
  reports::ListRun list("AFABEVSOR_LISTA", q.partner ? "AFAANSP" : "AFAANS", reports::ListRun::Begin::kTablesOnly);
  {
    const framework::BusyNote busy;
    afabevsor_rows(*key, q);
  }
  list.show();
}

//! Entry 11.
void BF_BK_ANALITIKA(const std::optional<std::string>& fixed) {
  const std::optional<std::string> key = ask_period(4, "Befizetési időszak:"_852, fixed);
  if (!key) return;
  const std::optional<std::string> category = ask_category(
      5, "ÁFA kategória:"_852, "BF", [](const std::string& c) { return c == "BF" || c == "BK"; });
  if (!category) return;
  const framework::MenuKey answer = framework::W_KERDES(
      22, "Kérem válasszon!"_852,
      std::vector<framework::Answer>{{"[Normál áfa bevallás(N)]"_852, "N"}, {"[Önrevíziós tételek(O)]"_852, "O"}},
      {}, {keys::K_ESC});
  if (answer == framework::MenuKey(keys::K_ESC) || answer.none()) return;
  const bool self_revision = answer != framework::MenuKey("N");
  services::clear_list_lines();
  services::LISTANYELVE();
  reports::ListRun list("BF_BK_ANALITIKA", self_revision ? "BF-BK-O" : "BF-BK-N", reports::ListRun::Begin::kTablesOnly);
  bool filled = false;
  {
    const framework::BusyNote busy;
    filled = bf_bk_rows(*key, *category, self_revision);
  }
  if (!filled) {
    framework::W_UZENET("Üres lista állomány."_852);
    return;
  }
  list.show();
}

}  // namespace

void AFALST(std::optional<std::string_view> payment_period) {
  const std::optional<std::string> fixed =
      payment_period ? std::optional<std::string>(alltrim(*payment_period)) : std::nullopt;
  framework::ScopedWindow window(framework::WindowSpec{});
  for (int start = 1;;) {
    framework::KEPERNYO(1, "ÁFA analitika"_852);
    const int entry =
        framework::TBRTOMB(menu_entries(), {}, framework::PickSpec{.title = "Kérem válasszon!"_852, .start_row = start});
    if (entry == 0) return;
    start = entry;
    framework::KEPERNYO(1, "ÁFA analitika"_852);
    if (entry <= 8) {
      AFALIST2(entry, fixed);
    } else if (entry == 9) {
      const std::optional<std::string> key = ask_period(4, "Befizetési időszak:"_852, fixed);
      if (!key) continue;
      CegekTomb cegek;
      TETELESAFA("lista", *key, cegek);
      return;
    } else if (entry == 10) {
      AFABEVSOR_LISTA(fixed);
    } else {
      BF_BK_ANALITIKA(fixed);
    }
  }
}

}  // namespace vat
