// Posting: the header of one entry: its field checks and its store into `tetel`
// (the form itself is in konyvel_fejform.cpp).
#include "posting/konyvel_fej.h"

#include <set>

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/field_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

using rt::core::alltrim;
using rt::core::left;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;

namespace {

bool technikai(std::string_view afamod) { return afamod == "BF" || afamod == "BK"; }

//! The entries of one journal kind carrying one reference, in the order of tag `hivszam`.
template <class F>
void hivszam_tetelek(rt::dbf::WorkArea& tetel, std::string_view hivszam, char fajta, F each) {
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("hivszam");
  const std::string wanted = upper_trim(hivszam);
  const std::string key = padr(rt::core::upper(hivszam), 30) + std::string(1, fajta);
  for (index.seek(key); !tetel.eof(); tetel.skip()) {
    if (upper_trim(text(tetel, "HIVSZAM")) != wanted) break;
    const std::string naplo = text(tetel, "NAPLO");
    if (naplo.empty() || naplo[0] != fajta) break;
    each(tetel);
  }
}

//! Whether a reference is kept for its partner and cash-accounting setting in this journal.
bool hivszam_szamit(char fajta, const FejAdat& f) {
  if (blank(f.hivszam)) return false;
  return fajta == 'E' || fajta == 'S' || ((fajta == 'P' || fajta == 'V') && !blank(f.afamod));
}

//! Store step 4: the first failing check's message ("" when that check showed its own), none
//! when every check passes. Warnings and notes go to `uzen` on the way.
std::optional<std::string> ellenoriz(const FejAdat& f, const KonyvelesState& k, rt::dbf::WorkArea& tetel, const Uzenet& uzen) {
  const char fajta = naplo_fajta(k);
  const rt::core::DayNumber kelte = rt::core::stod(f.kelte);
  const rt::core::DayNumber konyveles = rt::core::stod(f.konyveles);
  if (kelte == 0) return "Bizonylat kelte mezőt kötelező kitölteni."_852;
  if (konyveles == 0) return "Könyvelés dátuma mezőt kötelező kitölteni."_852;
  if (konyveles < kelte) {
    const int ev = rt::core::year_of(konyveles);
    if (ev < rt::core::year_of(kelte)) {
      // An entry of the new year may go to the end of the old year's ledger, but only on its
      // balance day, so that the journal of the old year ends with it.
      const std::string fordnap = services::balance_day(ev);
      if (rt::core::dtos(konyveles).substr(4, 4) != fordnap)
        return "A könyvelés dátuma ebben az esetben csak az üzleti év utolsó fordulnapja lehet, hogy;a főkönyvi naplóban a végére kerüljön."_852;
      uzen("A bizonylat az "_852 + std::to_string(ev) + ". évi főkönyvbe kerül!"_852);
    } else {
      return "A könyvelés dátuma nem lehet kisebb, mint a bizonylat kelte."_852;
    }
  }
  if (!blank(f.afamod) && blank(f.mafak)) return "ÁFA kulcsot meg kell adni."_852;
  if (technikai(f.afamod) && blank(f.tafak))
    return "Az ÁFA kategóriához meg kell adni azt a technikai áfakulcs mértéket;amely alapján a számla az ÁFA bevallásba helyezendő."_852;
  if (blank(f.teljdat) != blank(f.afamod))
    return "Teljesítés dátum mező kitöltött, az ÁFA kategória mezőt is ki kell tölteni,;és fordítva."_852;

  if (hivszam_szamit(fajta, f)) {
    // The entry being changed counts with the form's values, not its stored ones.
    std::set<std::string> partnerek{alltrim(f.mun_part)};
    hivszam_tetelek(tetel, f.hivszam, fajta, [&](rt::dbf::WorkArea& t) {
      if (f.tazon.empty() || text(t, "TAZON") != f.tazon) partnerek.insert(alltrim(text(t, "KOD")));
    });
    if (partnerek.size() > 1)
      uzen("A naplón belül egy hivatkozás kizárólag egy partner kódhoz tartozhat.;Módosítani kell vagy a hivatkozást vagy a partner kódot!"_852);
  }
  if (fajta == 'P' && !blank(f.hivszam) && !blank(f.afamod)) {
    // A payment must know which invoice it settles: one reference, one place.
    int helyek = 0;
    for (char masik : {'E', 'S', 'V'}) {
      bool van = false;
      hivszam_tetelek(tetel, f.hivszam, masik, [&](rt::dbf::WorkArea&) { van = true; });
      helyek += van ? 1 : 0;
    }
    framework::OwnerScope tables("KONYVEL.FEJTAROL.ANAL");
    rt::dbf::WorkArea& anal = tables.open("anal_fej", framework::data_state().PATH1);
    framework::area_index(anal).set_order("hivszam");
    if (framework::area_index(anal).seek(padr(rt::core::upper(f.hivszam), 30), true)) ++helyek;
    if (helyek > 1)
      return "Azonos hivatkozás több helyen.;Kérem a helyes feldolgozás miatt különitse el;a főkönyvi naplókban és a nyitó analitikában vezetett hivatkozás rendszert."_852;
  }
  if (hivszam_szamit(fajta, f)) {
    auto nelkul = [](std::string v) { return blank(v) ? std::string("N") : alltrim(v); };
    std::set<std::string> beallitasok{nelkul(f.pforg)};
    hivszam_tetelek(tetel, f.hivszam, fajta, [&](rt::dbf::WorkArea& t) {
      if (f.tazon.empty() || text(t, "TAZON") != f.tazon) beallitasok.insert(nelkul(text(t, "PFORG")));
    });
    if (beallitasok.size() > 1)
      return "Egy hivatkozáshoz csak ugyanazt a pénzforgalmi beállítást lehet rendelni.;Módosítani kell vagy a hivatkozást vagy a pénzforgalmi beállítás mező tartalmát!"_852;
  }
  if (!AFASOR_CHECK(f, uzen)) return std::string();
  return std::nullopt;
}

//! Store step 8 for a reference's advance base: deleted, or moved to another reference.
void v_kul_kezel(const std::string& regi, const std::optional<std::string>& uj) {
  framework::OwnerScope tables("KONYVEL.FEJTAROL.V_KUL");
  rt::dbf::WorkArea& v_kul = tables.open("v_kul", framework::data_state().PATH1);
  rt::dbf::AreaIndex& index = framework::area_index(v_kul);
  index.set_order("hivszam");
  const std::string key = padr(rt::core::upper(regi), 30);
  if (!index.seek(key, true)) return;
  rt::dbf::workspace().select(v_kul.number());
  framework::REC_LOCK();
  // Rule 6 of konyvel.h: the row may have gone with another entry of the reference meanwhile.
  if (!still_keyed(v_kul, key)) {
    v_kul.unlock();
    return;
  }
  if (uj) {
    v_kul.put("HIVSZAM", Value(padr(*uj, 30)));
    v_kul.unlock();
  } else {
    framework::RECTORL();
    v_kul.unlock();
  }
}

}  // namespace

Uzenet kepernyo_uzenet() {
  return [](const std::string& uzenet) { framework::W_UZENET(uzenet); };
}

FejAdat uj_fej(const KonyvelesState& k, std::string_view ceg_pforg) {
  const char fajta = naplo_fajta(k);
  FejAdat f;
  f.kelte = padr(k.evelotag, 8);
  f.konyveles = rt::core::dtos(rt::core::today());
  f.fizmod = fajta == 'P' ? "K" : (fajta == 'E' || fajta == 'S') ? "A" : "";
  f.pforg = ceg_pforg == "I" ? "I" : "N";
  if (ceg_pforg == "N" && fajta == 'E') f.pforg = "";
  f.hivszam = padr(k.elotag(fajta), 30);
  f.afamod = fajta == 'E' ? "EB" : fajta == 'S' ? "BB" : "";
  f.dnem = "HUF";
  return f;
}

FejAdat tarolt_fej() {
  rt::dbf::WorkArea& t = framework::area_index("tetel").area();
  auto datum = [&](std::string_view field) { return blank(text(t, field)) ? std::string() : text(t, field); };
  FejAdat f;
  // Stored under the id in hand: a record that another entry took meanwhile is not written.
  f.tazon = entry_in_hand();
  f.kelte = text(t, "KELTE");
  f.konyveles = datum("KONYVELES");
  f.szoveg = text(t, "SZOVEG");
  f.bizszam = text(t, "BIZSZAM");
  f.hivszam = text(t, "HIVSZAM");
  f.mun_part = text(t, "KOD");
  f.teljdat = datum("TELJDAT");
  f.afadat = datum("AFADAT");
  f.fizhat = datum("FIZHAT");
  f.fizmod = text(t, "FIZMOD");
  f.afamod = text(t, "AFAMOD");
  f.mafak = text(t, "AFAKULCS");
  f.tafak = text(t, "T_AFAKULCS");
  f.afasor = {text(t, "AFASOR1"), text(t, "AFASOR2"), text(t, "AFASOR3")};
  f.dnem = text(t, "DNEM");
  f.pforg = text(t, "PFORG");
  return f;
}

bool KELTE_ELL(std::string_view kelte) {
  if (kelte.size() < 8 || kelte.find(' ') != std::string_view::npos) return false;
  const rt::core::DayNumber datum = rt::core::stod(kelte);
  if (datum == 0) return false;
  if (datum > rt::core::today()) {
    framework::W_UZENET("A megadott dátum nagyobb, mint a napi dátum."_852);
    return false;
  }
  const std::string ev = services::UZLETIEV(kelte);
  std::string utolso;
  {
    framework::OwnerScope tables("KONYVEL.KELTE_ELL");
    rt::dbf::WorkArea& evek = tables.open("evek", framework::data_state().PATH1);
    for (evek.go_top(); !evek.eof(); evek.skip()) utolso = std::max(utolso, alltrim(text(evek, "EV")));
  }
  if (!utolso.empty() && ev < utolso) {
    // A document of a year behind the last one whose previous year is closed is most often a
    // typing slip of the year.
    const services::YearRow elozo = services::year_row(std::to_string(std::atoi(ev.c_str()) - 1));
    if (elozo.found && elozo.closed && framework::W_KERDES(22, "Jó a dátum? (I/N)"_852, "IN") == framework::MenuKey("N"))
      return false;
  }
  return true;
}

bool AFAMODELL(char fajta, FejAdat& f) {
  if (blank(f.afamod)) {
    f.mafak.clear();
    f.tafak.clear();
    return true;
  }
  if (fajta == 'E' && f.afamod[0] != 'E') return false;
  if (fajta == 'S' && f.afamod[0] != 'B' && f.afamod[0] != 'I') return false;
  if (blank(f.mafak)) {
    if (technikai(f.afamod)) {
      f.mafak = "0";
      f.tafak = "27";
    } else {
      f.mafak = "27";
      f.tafak.clear();
    }
  }
  return true;
}

std::string afasor_kulcs(const FejAdat& f) { return technikai(f.afamod) ? f.tafak : f.mafak; }

std::vector<std::string> afasor_alap(std::string_view afamod, std::string_view kulcs) {
  // Each code is a row of every shipped edition, and the edition's totals add it (etalon
  // CHOICES.md), so an entry posted with what is proposed lands in the payable and the
  // deductible totals of its return.
  std::vector<std::string> sorok;
  if (afamod == "BB" || afamod == "BT" || afamod == "BG" || afamod == "II") sorok = {"BB"};
  else if (afamod == "BF") sorok = {"FA", "BB"};
  else if (afamod == "BK") sorok = {"EKB", "IK"};
  else if (afamod == "EB") sorok = {alltrim(kulcs) == "AM" ? "EM" : "B02"};
  else if (afamod == "EE") sorok = {"ES"};
  for (std::string& sor : sorok) sor = padr(sor, 4);
  return sorok;
}

bool AFASOR_CHECK(const FejAdat& f, const Uzenet& uzen) {
  const std::string datum = !blank(f.afadat) ? f.afadat : f.teljdat;
  const std::string ev = blank(datum) ? std::string() : datum.substr(0, 4);
  const std::string nyomtatv = services::AZ_65(ev.empty() ? std::nullopt : std::optional<std::string_view>(ev), true);
  std::vector<std::string> sorok;
  for (const std::string& s : f.afasor)
    if (!blank(s)) sorok.push_back(padr(alltrim(s), 4));

  const std::string kulcs = alltrim(afasor_kulcs(f));
  if (!kulcs.empty() && !sorok.empty()) {
    framework::OwnerScope tables("KONYVEL.AFASOR_CHECK");
    rt::dbf::WorkArea& bevsorok = tables.open("bevsorok", framework::program_folder() / "etalon");
    rt::dbf::AreaIndex& index = framework::area_index(bevsorok);
    index.set_order("afasor");
    for (const std::string& sor : sorok) {
      if (index.seek(nyomtatv + sor + padr(kulcs, 2), true)) continue;
      // A title-like row without a rate takes any rate.
      if (index.seek(nyomtatv + sor + "  ", true) && rt::core::contains("T", text(bevsorok, "JELLEG"))) continue;
      if (!ev.empty() && ev <= "2023" && kulcs == "0") {
        uzen("0%-os áfa kulcs a teljesítés dátuma alapján?"_852);
      } else {
        const std::string sorszoveg = services::AFASORKI(datum, sor, kulcs);
        uzen("Az ÁFA kulcs és a bevallás sor összerendelés egymásnak ellentmond,;a tételt ebbe az ÁFA sorba helyezi el?;"_852 +
             left(sorszoveg, 85));
      }
      break;
    }
  }
  if (sorok.empty()) return true;

  const std::vector<services::AfaSor> lista = services::AFASOROK_FELTOLT();
  auto sor_a_listaban = [&](const std::string& sor) -> const services::AfaSor* {
    for (const services::AfaSor& row : lista)
      if (padr(alltrim(row.AFASOR), 4) == sor) return &row;
    return nullptr;
  };
  int ertekesites = 0, beszerzes = 0;
  for (const std::string& sor : sorok)
    if (const services::AfaSor* row = sor_a_listaban(sor)) {
      const std::string fosor = alltrim(row->FOSOR);
      ertekesites += fosor == "E" ? 1 : 0;
      beszerzes += fosor == "B" ? 1 : 0;
    }
  if (ertekesites > 1 || beszerzes > 1) {
    uzen("Ez az ÁFA bevallás besorolás duplázni fogja az ÁFA értéket a bevallásban.; Kérem ellenőrizze!"_852);
    return false;
  }
  if (!technikai(f.afamod) && !blank(f.afamod)) {
    const char k = f.afamod[0];
    if ((k == 'E' && ertekesites == 0) || ((k == 'B' || k == 'I') && beszerzes == 0))
      uzen("Jó a könyvelési tétel ÁFA bevallás sor hozzárendelése?;(Csak figyelmeztetés)"_852);
  }
  for (const std::string& sor : sorok) {
    const services::AfaSor* row = sor_a_listaban(sor);
    if (!row) continue;
    const std::string apasor = alltrim(row->APASOR);
    if (apasor.empty()) continue;
    bool benne = false;
    for (const std::string& masik : sorok)
      if (rt::core::contains("," + alltrim(masik) + ",", "," + rt::core::strtran(apasor, " ") + ","))
        benne = true;
    if (!benne) uzen("Jó a könyvelési tétel ÁFA bevallás besorolása (kiemelés)?;(Csak figyelmeztetés)"_852);
  }
  return true;
}

bool FEJTAROL(FejAdat& f, KonyvelesState& k, const Uzenet& uzen) {
  const char fajta = naplo_fajta(k);
  // Steps 1 to 3: what the journal kind and the category settle without asking.
  if (fajta == 'P' && !f.lezart) {
    f.teljdat = blank(f.mafak) ? std::string() : blank(f.teljdat) ? alltrim(f.kelte) : f.teljdat;
    f.fizhat = f.teljdat;
    f.fizmod = "K";
  }
  if (fajta == 'V' && blank(f.mafak)) f.fizmod.clear();
  if (!technikai(f.afamod)) f.tafak.clear();

  framework::OwnerScope tables("KONYVEL.FEJTAROL");
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
  if (const std::optional<std::string> hiba = ellenoriz(f, k, tetel, uzen)) {
    if (!hiba->empty()) uzen(*hiba);
    return false;
  }
  if (blank(f.afamod)) {
    f.afasor = {"", "", ""};
    f.pforg.clear();
  }
  k.evelotag = left(f.kelte, 4);

  rt::dbf::workspace().select(tetel.number());
  // A changed entry is written under its entry lock, like its lines: found again by id and its
  // record locked before anything of it (its advance-base row included) changes.
  std::optional<EntryLock> entry_lock;
  if (f.tazon.empty()) {
    f.tazon = services::RAZON_FG("tazon");
    k.uj_tazon = f.tazon;
    framework::ADD_REC();
    framework::REC_LOCK();
    tetel.put("TAZON", Value(f.tazon));
    tetel.put("NAPLO", Value(k.naplo));
    tetel.put("KONYVTIPUS", Value(std::string("S")));
  } else {
    entry_lock.emplace(tetel, f.tazon);
    framework::area_index(tetel).set_order("tazon");
    if (find_entry(tetel, f.tazon)) framework::REC_LOCK();
    if (!find_entry(tetel, f.tazon)) {
      tetel.unlock();
      uzen(std::string(kTorolveMeanwhile));
      return false;
    }
    const std::string regi_dnem = alltrim(text(tetel, "DNEM"));
    if (!regi_dnem.empty() && regi_dnem != "HUF" && alltrim(f.dnem) == "HUF" && !blank(text(tetel, "ARFTAZON")))
      uzen("A bizonylathoz könyvelt árfolyam különbözet tartozik!!! ("_852 + text(tetel, "ARFTAZON") +
           ");A könyvelési tétel kezeléséről Önnek kell gondoskodnia!!!"_852);
    const std::string regi_hiv = upper_trim(text(tetel, "HIVSZAM"));
    const std::string regi_afamod = alltrim(text(tetel, "AFAMOD"));
    if ((fajta == 'S' || fajta == 'P') && !regi_hiv.empty()) {
      const bool ertekesitesre = !blank(f.afamod) && f.afamod[0] == 'E' && (regi_afamod.empty() || regi_afamod[0] != 'E');
      if (blank(f.afamod) || ertekesitesre) {
        v_kul_kezel(regi_hiv, std::nullopt);
      } else if (upper_trim(f.hivszam) != regi_hiv) {
        v_kul_kezel(regi_hiv, blank(f.hivszam) ? std::nullopt : std::optional<std::string>(upper_trim(f.hivszam)));
      }
      rt::dbf::workspace().select(tetel.number());
    }
  }
  auto datum = [](const std::string& d) { return padr(alltrim(d), 8); };
  const std::pair<const char*, std::string> mezok[] = {
      {"KELTE", datum(f.kelte)},     {"KONYVELES", datum(f.konyveles)}, {"SZOVEG", f.szoveg},
      {"BIZSZAM", f.bizszam},        {"TELJDAT", datum(f.teljdat)},     {"AFADAT", datum(f.afadat)},
      {"FIZHAT", datum(f.fizhat)},   {"FIZMOD", f.fizmod},              {"HIVSZAM", f.hivszam},
      {"KOD", f.mun_part},           {"AFAKULCS", f.mafak},             {"T_AFAKULCS", f.tafak},
      {"AFAMOD", f.afamod},          {"AFASOR1", f.afasor[0]},          {"AFASOR2", f.afasor[1]},
      {"AFASOR3", f.afasor[2]},      {"DNEM", f.dnem},                  {"PFORG", f.pforg}};
  for (const auto& [mezo, ertek] : mezok) tetel.put(mezo, Value(ertek));
  tetel.unlock();
  return true;
}

}  // namespace posting
