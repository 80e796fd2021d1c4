// The opening analytics' middle stage: the invoice and line checks and their writes, without a
// screen (zaras_nyitoanal.h).
#include "closing/zaras_nyitoanal.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "closing/zaras_mezo.h"
#include "closing/zaras_zar.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "posting/konyvel_fej.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"

namespace closing {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

using mezo::company;
using mezo::is_date;
using mezo::round2;
using mezo::text;
bool reverse_charge(std::string_view afamod) { return afamod == "BF" || afamod == "BK"; }

//! Whether `table` of the company holds a live row whose `field` is `code` (seek on `order`).
bool has_code(std::string_view table, std::string_view order, std::string_view code) {
  framework::OwnerScope tables("ZARAS.NYITOANAL_KOD");
  WorkArea& area = tables.open(table, company());
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.set_order(order);
  for (bool on = index.seek(upper(code), false); on && !area.eof(); area.skip()) {
    if (upper(text(area, "KOD")) != upper(code)) return false;
    if (!area.deleted()) return true;
  }
  return false;
}

//! HIVE on a table in hand: the refusal of `hivszam` for invoice `own` ("" a new one), "" when
//! free. `anal_fej` on order hivszam; its record is moved.
std::string reference_refusal(WorkArea& anal_fej, std::string_view hivszam, std::string_view own) {
  rt::dbf::AreaIndex& index = framework::area_index(anal_fej);
  index.set_order("hivszam");
  const std::string wanted = upper(alltrim(hivszam));
  for (bool on = index.seek(padr(wanted, 30), true); on && !anal_fej.eof(); anal_fej.skip()) {
    if (upper(text(anal_fej, "HIVSZAM")) != wanted) break;
    if (!anal_fej.deleted() && text(anal_fej, "NY_FEJAZON") != alltrim(own)) return "Létező hivatkozás, nem adható."_852;
  }
  return {};
}

//! The refusal of a new or changed reference that an "E", "S" or "V" entry carries.
std::string posted_reference(std::string_view hivszam) {
  framework::OwnerScope tables("ZARAS.NYITOANAL_HIV");
  WorkArea& tetel = tables.open("tetel", company(), "ZN_TETEL");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("hivszam");
  for (const char kind : {'E', 'S', 'V'})
    if (index.seek(padr(upper(alltrim(hivszam)), 30) + kind, true))
      return "Azonos hivatkozás több helyen.;Kérem a helyes feldolgozás miatt különitse el;a főkönyvi naplókban és a nyitó analitikában vezetett hivatkozás rendszert."_852;
  return {};
}

std::vector<std::pair<std::string_view, Value>> fields_of(const OpeningInvoice& inv) {
  return {{"BIZSZAM", Value(inv.bizszam)},
          {"SZOVEG", Value(inv.szoveg)},
          {"KELTE", Value(inv.kelte)},
          {"KONYVELES", Value(inv.konyveles)},
          {"TELJDAT", Value(inv.teljdat)},
          {"FIZHAT", Value(inv.fizhat)},
          {"FIZMOD", Value(inv.fizmod)},
          {"HIVSZAM", Value(upper(inv.hivszam))},
          {"KOD", Value(inv.kod)},
          {"SZAMLA", Value(inv.szamla)},
          {"DNEM", Value(inv.dnem)},
          {"ARF", Value::number(inv.arf, 4)},
          {"KIEGY", Value::number(inv.kiegy, 2)},
          {"DKIEGY", Value::number(inv.dkiegy, 2)},
          {"ARFKULONB", Value::number(inv.arfkulonb, 2)},
          {"PFORG", Value(inv.pforg)},
          {"PF_AFA", Value::number(inv.pf_afa, 0)}};
}

//! `anal_fej` on order ny_fejazon standing on invoice `id`; false when it is gone.
bool find_invoice(WorkArea& anal_fej, std::string_view id) {
  rt::dbf::AreaIndex& index = framework::area_index(anal_fej);
  index.set_order("ny_fejazon");
  for (bool on = index.seek(padr(alltrim(id), 6), true); on && !anal_fej.eof(); anal_fej.skip()) {
    if (text(anal_fej, "NY_FEJAZON") != alltrim(id)) return false;
    if (!anal_fej.deleted()) return true;
  }
  return false;
}

}  // namespace

//! Scanned, as "afaan" has no tag on the opening invoice's ids.
bool in_vat_return(std::string_view ny_fejazon, std::string_view ny_tetazon) {
  framework::OwnerScope tables("ZARAS.NYITOANAL_AFAAN");
  WorkArea& afaan = tables.open("afaan", company(), "ZN_AFAAN");
  if (afaan.field_pos("NY_FEJAZON") < 0) return false;
  for (afaan.go_top(); !afaan.eof(); afaan.skip()) {
    if (afaan.deleted() || text(afaan, "NY_FEJAZON") != alltrim(ny_fejazon)) continue;
    if (ny_tetazon.empty() || afaan.get("NY_TETAZON").as_text() == ny_tetazon) return true;
  }
  return false;
}

std::string HIVE(std::string_view hivszam, std::string_view own) {
  if (alltrim(hivszam).empty()) return "Kötelező kitölteni."_852;
  framework::OwnerScope tables("ZARAS.NYITOANAL_HIVE");
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ZN_ANAL_FEJ");
  return reference_refusal(anal_fej, hivszam, own);
}

Verdict VSZELL(std::string_view v_sz, std::string_view szamla) {
  Verdict v;
  framework::OwnerScope tables("ZARAS.VSZELL");
  WorkArea& chart = tables.open("szamla", company(), "ZN_SZAMLA");
  framework::area_index(chart).set_order("sz1");
  const std::string code = alltrim(szamla);
  if (code.empty() || !framework::area_index(chart).seek(padr(code, 10), true) || text(chart, "TORLES") == "T") {
    v.refusals.push_back("A(z) "_852 + code + " főkönyvi számla nem létezik vagy nem aktív."_852);
  } else if (services::ALABONT(code)) {
    v.refusals.push_back("Alábontott számla nem választható !"_852);
  } else if (v_sz == "E" && text(chart, "TIPUS") != "V") {
    v.warnings.push_back("Nem vevő típus számlát választott (vagy nincs beállítva a számlakeretben)."_852);
  } else if (v_sz == "S" && text(chart, "TIPUS") != "S") {
    v.warnings.push_back("Nem szállító típus számlát választott (vagy nincs beállítva a számlakeretben)."_852);
  }
  return v;
}

Verdict check_opening_invoice(OpeningInvoice& inv) {
  Verdict v;
  inv.hivszam = upper(alltrim(inv.hivszam));
  inv.dnem = upper(alltrim(inv.dnem));
  if (inv.dnem.empty()) inv.dnem = "HUF";
  if (inv.konyveles.empty()) inv.konyveles = inv.kelte;
  // An empty performance date would pick the newest return form for the invoice's VAT rows.
  if (inv.teljdat.empty()) inv.teljdat = inv.kelte;
  if (inv.v_sz != "E" && inv.v_sz != "S") v.refusals.push_back("Hibás számlafajta: "_852 + inv.v_sz);
  for (const std::string* d : {&inv.kelte, &inv.konyveles, &inv.teljdat})
    if (!is_date(*d)) v.refusals.push_back("Hibás dátum: "_852 + *d);
  if (!inv.fizhat.empty() && !is_date(inv.fizhat)) v.refusals.push_back("Hibás dátum: "_852 + inv.fizhat);
  if (!inv.fizmod.empty() && !has_code("fmkod", "kod", inv.fizmod))
    v.refusals.push_back("Nem létező fizetési mód: "_852 + inv.fizmod);
  if (std::string r = HIVE(inv.hivszam, inv.ny_fejazon); !r.empty()) v.refusals.push_back(r);
  if (alltrim(inv.kod).empty() || !has_code("vsz", "kod", inv.kod))
    v.refusals.push_back("Nem létező partner: "_852 + inv.kod);
  if (inv.pforg != "" && inv.pforg != "I" && inv.pforg != "N") v.refusals.push_back("Hibás pénzforgalmi jelölés: "_852 + inv.pforg);
  const Verdict account = VSZELL(inv.v_sz, inv.szamla);
  v.refusals.insert(v.refusals.end(), account.refusals.begin(), account.refusals.end());
  v.warnings.insert(v.warnings.end(), account.warnings.begin(), account.warnings.end());
  if (posting::forintos(inv.dnem)) {
    inv.arf = inv.dkiegy = inv.arfkulonb = 0;
  } else {
    if (!has_code("devtabla", "dev1", inv.dnem)) v.refusals.push_back("Nem létező devizanem: "_852 + inv.dnem);
    if (round2(inv.arf) <= 0) v.refusals.push_back("Devizás számlánál az árfolyam nem lehet 0."_852);
  }
  if (inv.pforg != "I" || round2(inv.kiegy) == 0) inv.pf_afa = 0;
  if (std::abs(inv.pf_afa) >= std::abs(round2(inv.kiegy)) && inv.pf_afa != 0)
    v.refusals.push_back("Az elszámolt ÁFA abszolút értéke kisebb kell legyen a kiegyenlítettnél."_852);
  return v;
}

std::string save_opening_invoice(OpeningInvoice& inv) {
  framework::TraceFrame frame("ANALMOD_TAROL");
  framework::OwnerScope tables("ZARAS.ANALMOD");
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ZN_ANAL_FEJ");
  rt::dbf::workspace().select(anal_fej.number());
  if (inv.ny_fejazon.empty()) {
    framework::FIL_LOCK();
    std::string refusal = reference_refusal(anal_fej, inv.hivszam, "");
    if (refusal.empty()) refusal = posted_reference(inv.hivszam);
    if (!refusal.empty()) {
      anal_fej.unlock();
      return refusal;
    }
    inv.ny_fejazon = services::RAZON_FG("ny_fejazon");
    auto values = fields_of(inv);
    values.insert(values.begin(), {{"NY_FEJAZON", Value(inv.ny_fejazon)}, {"V_SZ", Value(inv.v_sz)}});
    append_whole(anal_fej, values);
    anal_fej.unlock();
    return {};
  }
  if (!find_invoice(anal_fej, inv.ny_fejazon)) return std::string(posting::kTorolveMeanwhile);
  const std::uint32_t record = anal_fej.recno();
  const std::string old_reference = upper(text(anal_fej, "HIVSZAM"));
  framework::REC_LOCK();
  std::string refusal = reference_refusal(anal_fej, inv.hivszam, inv.ny_fejazon);
  if (refusal.empty() && old_reference != inv.hivszam) refusal = posted_reference(inv.hivszam);
  anal_fej.go_to(record);
  if (!refusal.empty()) {
    anal_fej.unlock();
    return refusal;
  }
  for (const auto& [name, value] : fields_of(inv)) anal_fej.put(name, value);
  anal_fej.commit();
  anal_fej.unlock();
  if (posting::forintos(inv.dnem)) {
    // Rule 3: the header first, then the lines' currency amounts.
    WorkArea& anal_tet = tables.open("anal_tet", company(), "ZN_ANAL_TET");
    rt::dbf::AreaIndex& index = framework::area_index(anal_tet);
    index.set_order("ny_fejazon");
    const std::string key = padr(inv.ny_fejazon, 6);
    for (bool on = index.seek(key, false); on && !anal_tet.eof() && anal_tet.get("NY_FEJAZON").as_text() == key; anal_tet.skip())
      if (!anal_tet.deleted() && (anal_tet.get("DNETTO").as_number() != 0 || anal_tet.get("DAFA").as_number() != 0))
        masterdata::write_locked(anal_tet, {{"DNETTO", Value::number(0, 2)}, {"DAFA", Value::number(0, 2)}});
  }
  return {};
}

std::optional<OpeningInvoice> opening_invoice(const std::string& ny_fejazon) {
  framework::OwnerScope tables("ZARAS.NYITOANAL_OLVAS");
  WorkArea& a = tables.open("anal_fej", company(), "ZN_ANAL_FEJ");
  if (!find_invoice(a, ny_fejazon)) return std::nullopt;
  return opening_invoice_at(a);
}

OpeningInvoice opening_invoice_at(WorkArea& a) {
  const auto t = [&a](std::string_view name) { return rt::core::rtrim(a.get(name).as_text()); };
  const auto n = [&a](std::string_view name) { return a.get(name).as_number(); };
  return OpeningInvoice{text(a, "NY_FEJAZON"), text(a, "V_SZ"), t("KELTE"), t("KONYVELES"), t("TELJDAT"), t("FIZHAT"),
                        t("FIZMOD"), t("SZOVEG"), t("BIZSZAM"), t("HIVSZAM"), t("KOD"), t("SZAMLA"), t("DNEM"),
                        t("PFORG"), n("ARF"), n("KIEGY"), n("DKIEGY"), n("ARFKULONB"), n("PF_AFA")};
}

std::string delete_opening_invoice(const std::string& ny_fejazon) {
  framework::TraceFrame frame("NY_ANAL_TOROL");
  if (in_vat_return(ny_fejazon)) return "Nem törölhető, áfa nyilvántartásban szerepel."_852;
  framework::OwnerScope tables("ZARAS.NY_ANAL_TOROL");
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ZN_ANAL_FEJ");
  if (!find_invoice(anal_fej, ny_fejazon)) return std::string(posting::kTorolveMeanwhile);
  posting::delete_keyed(anal_fej, padr(alltrim(ny_fejazon), 6));
  WorkArea& anal_tet = tables.open("anal_tet", company(), "ZN_ANAL_TET");
  framework::area_index(anal_tet).set_order("ny_fejazon");
  posting::delete_keyed(anal_tet, padr(alltrim(ny_fejazon), 6));
  return {};
}

Verdict check_opening_line(const OpeningInvoice& inv, OpeningInvoiceLine& line) {
  Verdict v;
  line.afamod = upper(alltrim(line.afamod));
  if (line.afamod.empty()) {
    v.refusals.push_back("Kötelező kitölteni."_852);
    return v;
  }
  const char first = line.afamod.front();
  if ((inv.v_sz == "E" && (first == 'I' || first == 'B')) || (inv.v_sz == "S" && first == 'E'))
    v.refusals.push_back("Hibás ÁFA kategória: "_852 + line.afamod);
  if (!reverse_charge(line.afamod)) line.t_afakulcs.clear();
  for (const std::string* rate : {&line.afakulcs, &line.t_afakulcs})
    if (const std::optional<std::string> r = services::afakulcs_hiba(alltrim(*rate)))
      v.refusals.push_back(r->empty() ? "Nem létező ÁFA kulcs: "_852 + *rate : *r);
  if (line.afasor.empty())
    line.afasor = posting::afasor_alap(line.afamod, reverse_charge(line.afamod) ? line.t_afakulcs : line.afakulcs);
  if (line.afasor.size() > 3) v.refusals.push_back("Legfeljebb három bevallási sor adható meg."_852);
  if (posting::forintos(inv.dnem)) line.dnetto = line.dafa = 0;
  if (reverse_charge(line.afamod) && inv.pforg == "I")
    v.warnings.push_back("Az áfa kategória miatt a számla nem lehet pénzforgalmi szemléletű."_852);
  return v;
}

std::string save_opening_line(const std::string& ny_fejazon, OpeningInvoiceLine& line) {
  framework::TraceFrame frame("ANAL_TET_SOR_TAROL");
  framework::OwnerScope tables("ZARAS.ANAL_TET_SOR");
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ZN_ANAL_FEJ");
  if (!find_invoice(anal_fej, ny_fejazon)) return std::string(posting::kTorolveMeanwhile);
  WorkArea& anal_tet = tables.open("anal_tet", company(), "ZN_ANAL_TET");
  rt::dbf::AreaIndex& index = framework::area_index(anal_tet);
  index.set_order("ny_fejazon");
  const std::string key = padr(alltrim(ny_fejazon), 6);
  std::vector<std::pair<std::string_view, Value>> values = {
      {"AFAMOD", Value(line.afamod)}, {"AFAKULCS", Value(line.afakulcs)}, {"T_AFAKULCS", Value(line.t_afakulcs)},
      {"NETTO", Value::number(line.netto, 2)}, {"AFA", Value::number(line.afa, 0)},
      {"DNETTO", Value::number(line.dnetto, 2)}, {"DAFA", Value::number(line.dafa, 2)}};
  const char* rows[] = {"AFASOR1", "AFASOR2", "AFASOR3"};
  for (std::size_t i = 0; i < 3; ++i) values.push_back({rows[i], Value(i < line.afasor.size() ? line.afasor[i] : "")});

  // Rule 2: the free id found and the line appended under the invoice's record lock.
  rt::dbf::workspace().select(anal_fej.number());
  framework::REC_LOCK();
  const auto release = [&anal_fej] { anal_fej.unlock(); };
  if (line.ny_tetazon.empty()) {
    std::set<std::string> used;
    for (bool on = index.seek(key, false); on && !anal_tet.eof() && anal_tet.get("NY_FEJAZON").as_text() == key; anal_tet.skip())
      if (!anal_tet.deleted()) used.insert(anal_tet.get("NY_TETAZON").as_text());
    std::string free;
    for (int n = 1; n <= 999 && free.empty(); ++n) {
      const std::string id = rt::core::strzero(n, 3);
      if (!used.contains(id)) free = id;
    }
    if (free.empty()) {
      release();
      return "Egy számlához legfeljebb 999 tételsor vehető fel."_852;
    }
    line.ny_tetazon = free;
    values.insert(values.begin(), {{"NY_FEJAZON", Value(key)}, {"NY_TETAZON", Value(free)}});
    append_whole(anal_tet, values);
  } else {
    bool found = false;
    for (bool on = index.seek(key + line.ny_tetazon, true);
         on && !anal_tet.eof() && anal_tet.get("NY_FEJAZON").as_text() == key && anal_tet.get("NY_TETAZON").as_text() == line.ny_tetazon;
         anal_tet.skip())
      if (!anal_tet.deleted()) {
        masterdata::write_locked(anal_tet, values);
        found = true;
        break;
      }
    if (!found) {
      release();
      return std::string(posting::kTorolveMeanwhile);
    }
  }
  rt::dbf::workspace().select(anal_fej.number());
  // Rule 4: a reverse-charge line ends the invoice's cash accounting.
  if (reverse_charge(line.afamod) && text(anal_fej, "PFORG") == "I") {
    anal_fej.put("PFORG", Value(std::string("N")));
    anal_fej.put("PF_AFA", Value::number(0, 0));
    anal_fej.commit();
  }
  release();
  return {};
}

std::string delete_opening_line(const std::string& ny_fejazon, const std::string& ny_tetazon) {
  framework::TraceFrame frame("ANAL_TETEL_TOROL");
  if (in_vat_return(ny_fejazon, ny_tetazon)) return "Nem törölhető, áfa nyilvántartásban szerepel."_852;
  framework::OwnerScope tables("ZARAS.ANAL_TETEL_TOROL");
  WorkArea& anal_tet = tables.open("anal_tet", company(), "ZN_ANAL_TET");
  rt::dbf::AreaIndex& index = framework::area_index(anal_tet);
  index.set_order("ny_fejazon");
  const std::string key = padr(alltrim(ny_fejazon), 6) + ny_tetazon;
  if (!index.seek(key, false)) return std::string(posting::kTorolveMeanwhile);
  posting::delete_keyed(anal_tet, key);
  return {};
}

}  // namespace closing
