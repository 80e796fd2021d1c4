// Posting: the entry check run when the line editor is left: stops, line errors, further
// errors and warnings, and the repairs written on the way.
//
//   Rule 1: the check reads the entry at the current record of the alias TETEL and KONTIR; it
//           opens what else it reads under aliases of its own (KE_...), so the caller's areas,
//           orders, records and selection are as they were when it returns.
//   Rule 2: a repair (VAT-return rows, document type, cash-accounting mark, cost-object "Y"
//           rows) is written at once under the entry lock, with the entry found again by its
//           id, whatever the user answers afterwards; the caller's TETEL record is re-read so
//           the editor shows what was written.
//   Rule 3: an entry another workstation deleted meanwhile gets no repair: the check tells the
//           user and the editor leaves without writing ("kilep").
//   Rule 4: every collected message ends with CR LF; the line errors are listed in one fixed
//           order of their codes, not in the order the lines show them.
#include "posting/konyvel_ell.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "posting/field_helpers.h"
#include "posting/konyvel.h"
#include "posting/konyvel_fej.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"

namespace posting {

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using rt::dbf::WorkArea;

const std::string kCrLf = "\r\n";

//! The entry was deleted by another workstation while it was being checked (rule 3).
struct Torolve {};


std::string penznem(std::string_view dnem) {
  const std::string d = upper(alltrim(dnem));
  return d.empty() ? "HUF" : d;
}

bool kezdodik(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
char elso(std::string_view s) { return s.empty() ? ' ' : s[0]; }

//! The rate codes that carry no VAT: "AM", "AN", "0 " and blank.
bool kulcs_nelkul(std::string_view code) {
  const std::string c = padr(code, 2);
  return c == "AM" || c == "AN" || c == "0 " || c == "  ";
}

bool bf_bk(std::string_view afamod) { return afamod == "BF" || afamod == "BK"; }

std::string kep(double value, std::string_view picture) {
  return alltrim(rt::core::transform(Value::number(round2(value), 2), picture));
}


//! The header fields the check reads, trimmed (AFAKULCS keeps its width: "0 " is a code).
struct Fej {
  std::string id, naplo, dnem, biztip, afamod, afakulcs, t_afakulcs, hivszam, kod;
  std::string kelte, konyveles, teljdat, afadat, pforg;
  std::array<std::string, 3> afasor;
  char fajta = ' ';
  bool deviza = false;
};

Fej fej_olvas(WorkArea& t) {
  // The check writes marks into its header: not into another entry's that took the record.
  if (!record_in_hand()) throw Torolve{};
  Fej f;
  f.id = text(t, "TAZON");
  f.naplo = alltrim(text(t, "NAPLO"));
  f.fajta = static_cast<char>(std::toupper(static_cast<unsigned char>(elso(f.naplo))));
  f.dnem = penznem(text(t, "DNEM"));
  f.deviza = f.dnem != "HUF";
  f.biztip = alltrim(text(t, "BIZTIP"));
  f.afamod = upper(alltrim(text(t, "AFAMOD")));
  f.afakulcs = text(t, "AFAKULCS");
  f.t_afakulcs = text(t, "T_AFAKULCS");
  f.hivszam = alltrim(text(t, "HIVSZAM"));
  f.kod = alltrim(text(t, "KOD"));
  f.kelte = alltrim(text(t, "KELTE"));
  f.konyveles = alltrim(text(t, "KONYVELES"));
  f.teljdat = alltrim(text(t, "TELJDAT"));
  f.afadat = alltrim(text(t, "AFADAT"));
  f.pforg = alltrim(text(t, "PFORG"));
  for (int i = 0; i < 3; ++i) f.afasor[static_cast<std::size_t>(i)] = alltrim(text(t, "AFASOR" + std::to_string(i + 1)));
  return f;
}

//! One line of KONTIR: its side ('T' or 'K'), account (trimmed) and amounts.
struct Sor {
  char oldal;
  std::string szamla;
  double ft, dev;
};

//! The open company's cash-accounting setting and balance day (the current `partner` row).
struct Ceg {
  std::string pforg = "N";
  std::string fordnap = "1231";
  bool nyitva = false;
};

Ceg ceg_olvas() {
  Ceg c;
  WorkArea* partner = rt::dbf::workspace().find("partner");
  if (!partner || partner->eof()) return c;
  c.nyitva = true;
  // A register not yet upgraded has no cash-accounting field: such a company is not one.
  if (partner->field_pos("PFORG") >= 0) c.pforg = alltrim(text(*partner, "PFORG"));
  const std::string nap = alltrim(text(*partner, "FORDNAP"));
  if (!nap.empty()) c.fordnap = nap;
  return c;
}

//! What the chart says of an account, read once per account per check.
struct SzamlaAdat {
  std::string tipus, dnem, eredeti;
  bool alabontott = false;  //!< the chart has sub-accounts under it: only its leaves take lines
};

//! The tables the check reads and writes, under aliases of its own (rule 1), each opened once
//! per check: opening a table is what a check costs most.
class Tablak {
 public:
  Tablak() : scope_("KONYVEL_ELL.KILEPELL") {}

  WorkArea& nyit(const std::string& table, std::string_view tag) {
    WorkArea& area = scope_.open(table, {}, "KE_" + upper(table));
    if (!tag.empty()) framework::area_index(area).set_order(tag);
    return area;
  }

  const SzamlaAdat& szamla(const std::string& kod) {
    const std::string key = upper(kod);
    auto it = szamlak_.find(key);
    if (it != szamlak_.end()) return it->second;
    SzamlaAdat a;
    a.dnem = "HUF";
    WorkArea& sz = nyit("szamla", "sz1");
    if (!key.empty() && framework::area_index(sz).seek(padr(key, 10), true)) {
      a.tipus = alltrim(text(sz, "TIPUS"));
      a.dnem = penznem(text(sz, "DNEM"));
      a.eredeti = alltrim(text(sz, "EREDETI"));
      a.alabontott = services::ALABONT(key);
    }
    return szamlak_.emplace(key, a).first->second;
  }
  bool bank_penztar(const std::string& kod) {
    const std::string& t = szamla(kod).tipus;
    return t == "B" || t == "P";
  }

  //! Runs `change` on the stored entry `id` under its entry lock, found again by its id
  //! (rule 2); the caller's TETEL record is read again afterwards.
  void bejegyzes_ir(const std::string& id, const std::function<void(WorkArea& tetel)>& change) {
    WorkArea& tetel = nyit("tetel", "tazon");
    {
      EntryLock lock(tetel, id);
      if (!find_entry(tetel, id)) throw Torolve{};
      change(tetel);
    }
    tetel_area().refresh();
  }

  //! Sets header fields of the stored entry (rule 2).
  void mezot_ir(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values) {
    bejegyzes_ir(id, [&](WorkArea& tetel) {
      rt::dbf::workspace().select(tetel.number());
      framework::REC_LOCK();
      for (const auto& [name, value] : values) tetel.put(name, Value(value));
      tetel.commit();
      tetel.unlock();
    });
  }

 private:
  framework::OwnerScope scope_;
  std::map<std::string, SzamlaAdat> szamlak_;
};

//! The line errors of stage 2, in the order they are listed whatever order they were found in.
enum Hibakod { E1 = 1, E2, E3, E4, E5, E6, E7, E8, E9, E10, E11, E12 };

struct HibaSzoveg {
  Hibakod kod;
  std::string_view szoveg;
};

constexpr HibaSzoveg kHibaSorrend[] = {
    {E1, "A T oldal alábontott számlát tartalmaz vagy '*' szerepel benne."_852v},
    {E7, "Kontirozás hiba, egy számla többször szerepel a T oldalon."_852v},
    {E4, "ÁFA kategória->értékesítést jelez és 466 - Visszaigényelhető ÁFA-t könyvelt."_852v},
    {E5, "ÁFA kategória->beszerzést jelez és 467 - Befizetendő ÁFA-t könyvelt."_852v},
    {E6, "Kérem állítsa be a bizonylat típusát az ALT-J funkcióval."_852v},
    {E8, "Tételes ÁFA értékhatár miatt a partner megadása kötelező."_852v},
    {E2, "A T oldal 0 értékkel könyvelt főkönyvi számlát tartalmaz."_852v},
    {E3, "A T oldal 0 deviza értékkel könyvelt főkönyvi számlát tartalmaz."_852v},
    {E10, "A K oldal 0 értékkel könyvelt főkönyvi számlát tartalmaz."_852v},
    {E11, "A K oldal 0 deviza értékkel könyvelt főkönyvi számlát tartalmaz."_852v},
    {E9, "A K oldal alábontott számlát tartalmaz vagy '*' szerepel benne."_852v},
    {E12, "Kontirozás hiba, egy számla többször szerepel a K oldalon."_852v},
};

//! One run of the check over the entry in hand.
class Ellenorzes {
 public:
  Ellenorzes(int kind, const EllenorzoFelulet& felulet)
      : kind_(kind), ui_(felulet), fej_(fej_olvas(tetel_area())), ceg_(ceg_olvas()) {
    // The lines in the order the checks read them: each row's debit half, then its credit half.
    for (const KontirSor& r : posting_state().KONTIR) {
      if (!alltrim(r.tart_szamla).empty()) sorok_.push_back({'T', alltrim(r.tart_szamla), r.tart_ft, r.tart_dev});
      if (!alltrim(r.kov_szamla).empty()) sorok_.push_back({'K', alltrim(r.kov_szamla), r.kov_ft, r.kov_dev});
      tdev_ += r.tart_dev;
      kdev_ += r.kov_dev;
    }
    df_ = FOERTEK("T");
    cf_ = FOERTEK("K");
    tdev_ = round2(tdev_);
    kdev_ = round2(kdev_);
    elojel_ = masterdata::BELOJEL(fej_.biztip, fej_.naplo);
  }

  std::string run() {
    if (std::string r = megallok(); !r.empty()) return r;
    if (std::string r = sorhibak(); !r.empty()) return r;
    tovabbiak();
    return kezel(hibak_, figyelmeztetesek_);
  }

 private:
  void uzen(std::string_view s) const {
    if (ui_.uzenet) ui_.uzenet(std::string(s));
  }
  bool kerdez(const std::string& s) const { return ui_.kerdes && ui_.kerdes(s); }
  std::string kezel(std::string_view errors, std::string_view warnings) const {
    return ui_.kezel ? ui_.kezel(errors, warnings) : KILEPELLKEZEL(errors, warnings);
  }
  void hiba(std::string_view s) { hibak_ += std::string(s) + kCrLf; }
  void figyel(std::string_view s) { figyelmeztetesek_ += std::string(s) + kCrLf; }

  bool arf_kul() const { return services::ARF_KUL_TETEL(fej_.biztip); }

  // ---- Stage 1: each stops the check at once -------------------------------------------------

  std::string megallok() {
    if (round2(df_) != round2(cf_)) {
      uzen("Tartozik - Követel fő összeg nem egyezik!"_852v);
      return "hibas";
    }
    if (tdev_ + kdev_ != 0 && tdev_ != kdev_) {
      uzen("Deviza kontirozás, Tartozik - Követel fő összeg nem egyezik!"_852v);
      return "hibas";
    }
    if (fej_.deviza && arf_kul()) {
      uzen("Árfolyam különbözet bizonylat típust csak HUF-ban könyvelt tételhez rendelhető."_852v);
      return "hibas";
    }
    if (round2(df_ + cf_) == 0)
      return kerdez("Nincs könyvelési mód megadva a bizonylathoz,;ha kilép a bizonylat törlésre kerül.;Kilép?"_852)
                 ? "biztorl"
                 : "hibas";
    lezart_ = services::AFABANSZEREPEL(0);
    if (lezart_) {
      const double tarolt = FOERTEK("T", "HUF", true);
      if (round2(tarolt) != round2(df_))
        return kerdez("A tétel lezárt ÁFA bevallásban szerepel, a főösszeg nem változhat! ("_852 +
                      kep(tarolt, "9999,999,999,999.99") + ");Módosít?"_852)
                   ? "hibas"
                   : "kilep";
    }
    if (kind_ == 3 || kind_ == 4) {
      for (const KontirSor& r : posting_state().KONTIR)
        if (r.tart_ft < 0 || r.tart_dev < 0 || r.kov_ft < 0 || r.kov_dev < 0) {
          uzen("Negatív könyvelési érték."_852v);
          return "hibas";
        }
    }
    if (!fej_.afamod.empty() && fej_.afasor[0].empty()) {
      const bool valaszt = (kind_ == 3 || kind_ == 4) && ui_.afasor;
      const std::string kulcs = alltrim(bf_bk(fej_.afamod) ? fej_.t_afakulcs : fej_.afakulcs);
      do {
        uzen("A könyvelési tételhez az ÁFA miatt min. egy áfa sort hozzá kell rendelni. (Fejrész)"_852v);
        if (!valaszt) return "hibas";
        std::array<std::string, 3> sorok = fej_.afasor;
        ui_.afasor(fej_.afamod, sorok, kulcs);
        for (std::string& s : sorok) s = alltrim(s);
        tablak_.mezot_ir(fej_.id, {{"AFASOR1", padr(sorok[0], 4)}, {"AFASOR2", padr(sorok[1], 4)}, {"AFASOR3", padr(sorok[2], 4)}});
        fej_.afasor = sorok;
      } while (fej_.afasor[0].empty());
    }
    return {};
  }

  // ---- Stage 2: line errors, gathered ------------------------------------------------------

  std::string sorhibak() {
    const bool rendezo = std::any_of(sorok_.begin(), sorok_.end(), [](const Sor& s) { return kezdodik(s.szamla, "468"); });
    const bool afasor = std::any_of(sorok_.begin(), sorok_.end(), [](const Sor& s) { return is_vat_account(s.szamla); });
    zaro_ = zaro_szamla('T') || zaro_szamla('K');
    rendezo_ = rendezo;
    afasor_ = afasor;

    const bool deviza_kontir = tdev_ + kdev_ != 0;
    const bool mentes = fej_.fajta == 'V' && bf_bk(fej_.afamod);
    std::set<int> talalt;
    std::set<std::string> volt_t, volt_k;
    for (const Sor& s : sorok_) {
      const bool t = s.oldal == 'T';
      if (s.szamla.find('*') != std::string::npos || tablak_.szamla(s.szamla).alabontott) talalt.insert(t ? E1 : E9);
      if (round2(s.ft) == 0) talalt.insert(t ? E2 : E10);
      if (deviza_kontir && round2(s.dev) == 0) talalt.insert(t ? E3 : E11);
      const bool f466 = kezdodik(s.szamla, "466"), f467 = kezdodik(s.szamla, "467");
      if (!mentes) {
        if (f466 && elso(fej_.afamod) == 'E') talalt.insert(E4);
        if (f467 && (elso(fej_.afamod) == 'B' || elso(fej_.afamod) == 'I')) talalt.insert(E5);
      }
      if (!rendezo) {
        // A sales document credits 467 and a purchase debits 466; a credit note turns both round.
        const bool rossz = t ? (f467 && elojel_ == "+") || (f466 && elojel_ == "-")
                             : (f466 && elojel_ == "+") || (f467 && elojel_ == "-");
        if (rossz) talalt.insert(E6);
      }
      if (!(t ? volt_t : volt_k).insert(upper(s.szamla)).second) talalt.insert(t ? E7 : E12);
    }

    if (fej_.fajta != 'V' && elso(fej_.afamod) == 'B' && !bf_bk(fej_.afamod)) {
      double afa = 0;
      for (const KontirSor& r : posting_state().KONTIR) {
        if (is_vat_account(r.tart_szamla)) afa += r.tart_ft;
        else if (is_vat_account(r.kov_szamla)) afa += r.kov_ft;
      }
      tetelesafa_ = tetelesafa_elerve(std::fabs(round2(afa)), fej_.teljdat);
      if (tetelesafa_ && fej_.kod.empty()) talalt.insert(E8);
    }

    if (!afasor && !kulcs_nelkul(fej_.afakulcs)) {
      hiba("ÁFA kulcs megadása esetén 466* , 467* főkönyvi számlát kell megadni."_852v);
    } else if (afasor && fej_.afamod.empty() && !rendezo) {
      hiba("466* , 467* számlaszámhoz nem adott meg ÁFA kulcsot."_852v);
    } else if ((afasor && kulcs_nelkul(fej_.afakulcs) && !rendezo && !bf_bk(fej_.afamod)) ||
               (mentes && afasor && kulcs_nelkul(fej_.afakulcs) && kulcs_nelkul(fej_.t_afakulcs) && !rendezo)) {
      hiba("466* , 467* számlaszám esetén értékes ÁFA kulcsot kell adni."_852v);
    }
    for (const HibaSzoveg& h : kHibaSorrend)
      if (talalt.count(h.kod)) hiba(h.szoveg);
    if (hibak_.empty()) return {};
    kezel(hibak_, "");
    return "hibas";
  }

  //! The first account of a side that starts with "49" is a closing-balance or result account.
  bool zaro_szamla(char oldal) {
    for (const Sor& s : sorok_) {
      if (s.oldal != oldal || !kezdodik(s.szamla, "49")) continue;
      const std::string& e = tablak_.szamla(s.szamla).eredeti;
      return e == "492" || e == "493";
    }
    return false;
  }

  // ---- Stage 3: further errors and warnings ------------------------------------------------

  void tovabbiak() {
    azonos_szamla();
    zaro_tetel();
    if (afasor_ && rendezo_) {
      if (!fej_.afamod.empty())
        figyel("A könyvelési tétel rendező tétel? A megadott ÁFA kategória miatt;szerepelni fog az ÁFA analitikában!;Módosít?"_852v);
      else if (fej_.fajta != 'V')
        figyel("A tétel nem fog szerepelni az ÁFA analitikában.;Amennyiben rendező tétel, kérem helyezze át a Vegyes naplóba."_852v);
    }
    soronkent();
    if (fej_.fajta == 'P' || fej_.fajta == 'B') bank_penztar();
    eloleg_alap();
    datumok();
    deviza();
    hivatkozas_deviza();
    bank_deviza();
    penzforgalmi_partner();
    if (fej_.fajta == 'P' && !fej_.afamod.empty() && !fej_.hivszam.empty())
      figyel("Amennyiben ez egy kp. fizetéses számla egyszerűsített módon könyvelve, (nem tartozik hozzá számla "
             "vevő/szállító naplóban) akkor a további helyes feldolgozások miatt ne adjon meg hivatkozást!"_852v);
    if (kind_ == 3) import_egyezes();
    if (bf_bk(fej_.afamod) && fej_.pforg == "I") {
      pforg_ir("N");
      figyel("Kérem ellenőrizze, a megadott áfa ketegória nem lehet pénzforgalmi szemléletű, átállításra került!"_852v);
    }
    if (!lezart_) penzforgalmi();
    if (tetelesafa_) tetelesafa_partner();
  }

  //! Item 1: each side's scan adds the warning once.
  void azonos_szamla() {
    for (char oldal : {'T', 'K'}) {
      const bool van = std::any_of(sorok_.begin(), sorok_.end(), [&](const Sor& s) {
        return s.oldal == oldal && std::any_of(sorok_.begin(), sorok_.end(), [&](const Sor& m) {
                 return m.oldal != oldal && upper(m.szamla) == upper(s.szamla);
               });
      });
      if (van) figyel("T és K  oldalon azonos számlaszám szerepel?"_852v);
    }
  }

  //! Item 2.
  void zaro_tetel() {
    if (!zaro_) return;
    const auto honap_nap = [](const std::string& d) { return d.size() >= 8 ? d.substr(4, 4) : d; };
    if (honap_nap(fej_.kelte) != ceg_.fordnap)
      figyel("Zárómérleg vagy eredmény számlára könyvelt, a bizonylat keltének a fordulónapot ("_852 + ceg_.fordnap +
             ") kellene adni."_852);
    if (honap_nap(fej_.konyveles) != ceg_.fordnap)
      figyel("Zárómérleg vagy eredmény számlára könyvelt, a könyvelés dátumának a fordulónapot ("_852 + ceg_.fordnap +
             ") kellene adni."_852);
    if (fej_.fajta != 'V')
      figyel("Zárómérleg vagy eredmény számlára könyvelt tétel csak a Vegyes naplóban szerepelhet, kérem helyezze át "
             "a Napló módosítás(F4) funkcióval."_852v);
  }

  //! Item 4: forint VAT lines with fillér, and the cost objects of classes 5, 8 and 9.
  void soronkent() {
    if (!fej_.deviza)
      for (const Sor& s : sorok_)
        if (is_vat_account(s.szamla) && round2(s.ft) != std::round(round2(s.ft))) figyel("ÁFA számla fillért tartalmaz! (F5 főösszeg)"_852v);
    const auto koltseg = [](const Sor& s) { return is_cost_account(s.szamla); };
    if (std::none_of(sorok_.begin(), sorok_.end(), koltseg)) return;
    const bool temaszamos = van_temaszam();
    // One lock for all the line's rows: the messages come out in line order.
    WorkArea& tema = tablak_.nyit("tema", "tema1");
    rt::dbf::AreaIndex& index = framework::area_index(tema);
    tablak_.bejegyzes_ir(fej_.id, [&](WorkArea&) {
      for (const Sor& s : sorok_) {
        if (!koltseg(s)) continue;
        const std::string elotag = fej_.id + padr(s.szamla, 10) + std::string(1, s.oldal);
        const std::string y_kulcs = elotag + padr("Y", 10);
        if (!temaszamos) {
          y_sor(tema, y_kulcs, s, [&](double) { return round2(s.ft); });
          continue;
        }
        double osszeg = 0;
        for (bool on = index.seek(elotag); on && !tema.eof() && kezdodik(index.current_key(), elotag); tema.skip())
          osszeg += number(tema, "ERTEK");
        if (round2(osszeg) > round2(s.ft)) {
          hiba("A "_852 + std::string(1, s.oldal) + s.szamla +
               "-hoz rendelt témaszám össz érték nagyobb, mint a könyvelt érték."_852);
        } else if (round2(osszeg) < round2(s.ft)) {
          figyel("A "_852 + std::string(1, s.oldal) + " " + s.szamla +
                 "-hoz tartozó témaszám össz érték és a számla érték eltér egymástól. Y - Függő témaszámra kerül a "
                 "különbözet."_852);
          const double kulonbseg = round2(s.ft) - round2(osszeg);
          y_sor(tema, y_kulcs, s, [&](double regi) { return round2(regi + kulonbseg); });
        }
      }
    });
  }

  //! The company keeps project codes other than "Y" (not assigned).
  bool van_temaszam() { return has_project_codes(tablak_.nyit("temaszam", "")); }

  //! Writes the line's "Y" row, made when missing: its amount becomes `uj` of the old one.
  static void y_sor(WorkArea& tema, const std::string& kulcs, const Sor& s, const std::function<double(double)>& uj) {
    rt::dbf::workspace().select(tema.number());
    if (framework::area_index(tema).seek(kulcs, true)) {
      framework::REC_LOCK();
      if (still_keyed(tema, kulcs)) {
        tema.put("ERTEK", Value::number(uj(number(tema, "ERTEK")), 2));
        tema.commit();
        tema.unlock();
        return;
      }
      tema.unlock();
    }
    framework::ADD_REC();
    framework::REC_LOCK();
    tema.put("TAZON", Value(kulcs.substr(0, 6)));
    tema.put("SZAMLA", Value(padr(s.szamla, 10)));
    tema.put("T_K", Value(std::string(1, s.oldal)));
    tema.put("TEMASZAM", Value(padr("Y", 10)));
    tema.put("ERTEK", Value::number(uj(0), 2));
    tema.commit();
    tema.unlock();
  }

  //! Item 5: bank and cash journals.
  void bank_penztar() {
    std::string tipus;
    if (!fej_.afamod.empty()) {
      tipus = fej_.afamod.substr(0, 1);
    } else if (!fej_.hivszam.empty()) {
      for (char fajta : {'E', 'S'}) {
        tipus = hivatkozott_kategoria(fajta);
        if (!tipus.empty()) break;
      }
      if (tipus.empty()) tipus = nyitoanalinfo{}.nyitoanal_ertek(fej_.hivszam).v_sz.value_or("");
      tipus = alltrim(tipus);
    }
    if (!tipus.empty()) {
      bool tart = false, kov = false;
      for (const Sor& s : sorok_)
        if (tablak_.bank_penztar(s.szamla)) (s.oldal == 'T' ? tart : kov) = true;
      // A receipt on a customer invoice debits the bank; a payment of a supplier invoice credits it.
      const bool vevo = tipus == "E";
      const bool elso_eset = elojel_ == "+" && (vevo ? kov : tart);
      const bool masodik_eset = elojel_ == "-" && (vevo ? tart : kov);
      if (elso_eset || masodik_eset) {
        if (fej_.biztip == "-" && masodik_eset) {
          tablak_.mezot_ir(fej_.id, {{"BIZTIP", padr("", 1)}});
          fej_.biztip.clear();
          elojel_ = masterdata::BELOJEL(fej_.biztip, fej_.naplo);
          figyel("Kérem ellenőrizze, a bizonylat típusa Normál(+) lett állítva!"_852v);
        } else {
          hiba("Nincs összhangban a könyvelés a bizonylat típussal, kérem állítsa be!"_852v);
        }
      }
    }
    if (!fej_.hivszam.empty() && fej_.afamod.empty()) {
      const szamlainfo szamla = szamlainfo{}.szamla_ertek(fej_.hivszam, true);
      const bool forintos = szamla.dnem && penznem(*szamla.dnem) == "HUF";
      if (forintos && (ceg_.pforg == "I" || szamla.pforg.value_or("") == "I")) {
        const double kiegy = szamlainfo{}.szamla_kiegy(fej_.hivszam, true).brutto;
        const double tarolt = szamlainfo{}.tetel_ertek(fej_.id).brutto;
        if (round2(szamla.brutto) < round2(kiegy - tarolt + df_))
          figyel("Túlfizetés?  (kiegyenlítés összege nagyobb mint a számlaérték)"_852v);
      }
    }
  }

  //! The first letter of the category of the entry of a journal kind with this reference.
  std::string hivatkozott_kategoria(char fajta) {
    WorkArea& t = tablak_.nyit("tetel", "hivszam");
    const std::string kulcs = upper(padr(fej_.hivszam, 30)) + std::string(1, fajta);
    rt::dbf::AreaIndex& index = framework::area_index(t);
    for (bool on = index.seek(kulcs, true); on && !t.eof() && index.current_key() == kulcs; t.skip()) {
      const std::string m = alltrim(text(t, "AFAMOD"));
      if (!m.empty()) return m.substr(0, 1);
    }
    return {};
  }

  //! Item 6: the advance base recorded for the reference (a company may lack `v_kul`).
  void eloleg_alap() {
    if (fej_.hivszam.empty() || fej_.afamod.empty() || (fej_.fajta != 'S' && fej_.fajta != 'P')) return;
    if (!rt::core::fs::file_exists(framework::data_state().PATH1 / "v_kul.dbf")) return;
    WorkArea& v_kul = tablak_.nyit("v_kul", "hivszam");
    if (!framework::area_index(v_kul).seek(padr(upper(fej_.hivszam), 30), true)) return;
    const double adoalap = number(v_kul, "ADOALAP");
    if (round2(adoalap) == 0) return;
    const szamlainfo szamla = szamlainfo{}.szamla_ertek(fej_.hivszam, true);
    if (szamla.dnem && penznem(*szamla.dnem) == "HUF" && round2(szamla.brutto) > round2(adoalap + number(v_kul, "AFA")))
      figyel("A számlához rögzített teljes(!) adóalap+áfa kisebb mint a hivatkozásra rögzített össz. számlaérték. "
             "(65-M02 lap előlegből adódó különbözet jelölés)"_852v);
  }

  //! Item 7: dates in other calendar years, except in the first month of the business year.
  void datumok() {
    if (fej_.kelte.size() < 8) return;
    const std::string elso_nap = ceg_.nyitva ? services::UZLEVELSONAP(fej_.kelte.substr(0, 4)) : "0101";
    if (fej_.kelte.substr(4, 2) == elso_nap.substr(0, 2)) return;
    const std::string ev = fej_.kelte.substr(0, 4);
    if (!fej_.teljdat.empty() && fej_.teljdat.substr(0, 4) != ev)
      figyel("Bizonylat kelte és/vagy a teljesítés dátuma jó?"_852v);
    if (!fej_.afadat.empty() && fej_.afadat.substr(0, 4) != ev)
      figyel("Bizonylat kelte és/vagy az áfa esedékesség dátuma jó?"_852v);
  }

  //! Item 8: the forint total against the currency total converted.
  void deviza() {
    if (!fej_.deviza) return;
    const double arf = services::MIAZARF(fej_.dnem, fej_.teljdat, 0, fej_.id);
    if (arf == 0) {
      figyel("Nem határozott meg a könyvelési tételhez árfolyamot."_852v);
      return;
    }
    const bool fifo = arf == -1;
    const double szamolt = fifo ? services::FIFO_OSSZEG(fej_.id, fej_.dnem, true)
                                : services::DEVIZA_FORINTRA(tdev_, arf, fej_.dnem);
    if (std::fabs(rt::core::round_half_away(szamolt, 0) - rt::core::round_half_away(df_, 0)) > 1)
      figyel((fifo ? "Fifo módszerrel rögzített devizafelhasználás Ft összege nem egyezik meg a főösszeggel. Eltérés:"_852
                   : "Devizaérték és a Ft főösszeg nem egyezik. Eltérés:"_852) +
             kep(szamolt - df_, "@R 999,999,999.99") + " Ft.");
    if (fifo) {
      const double tetelek = services::FIFO_OSSZEG(fej_.id, fej_.dnem, false);
      if (round2(tetelek) != round2(tdev_))
        hiba("Fifo módszerrel rögzített devizafelhasználás deviza összege nem egyezik meg a főösszeggel. Eltérés:"_852 +
             kep(tetelek - tdev_, "@R 999,999,999.99") + fej_.dnem);
    }
  }

  //! Item 9: every entry of one reference is in one currency.
  void hivatkozas_deviza() {
    if (fej_.hivszam.empty() || arf_kul()) return;
    WorkArea& t = tablak_.nyit("tetel", "hivszam");
    rt::dbf::AreaIndex& index = framework::area_index(t);
    const std::string kulcs = upper(padr(fej_.hivszam, 30));
    bool van = false;
    for (bool on = index.seek(kulcs); on && !t.eof() && kezdodik(index.current_key(), kulcs); t.skip()) {
      if (text(t, "TAZON") == fej_.id || services::ARF_KUL_TETEL(alltrim(text(t, "BIZTIP")))) continue;
      van = true;
      if (penznem(text(t, "DNEM")) != fej_.dnem) {
        figyel("Erre a hivatkozásra eltérő devizanemet rögzített egy másik tételben! Javítania kell!"_852v);
        return;
      }
    }
    if (van) return;
    const nyitoanalinfo nyito = nyitoanalinfo{}.nyitoanal_ertek(fej_.hivszam);
    if (nyito.dnem && penznem(*nyito.dnem) != fej_.dnem)
      figyel("Erre a hivatkozásra eltérő devizanemet tartalmaz a nyitó analitika! Javítania kell!"_852v);
  }

  //! Item 10.
  void bank_deviza() {
    if (!fej_.deviza) return;
    for (const Sor& s : sorok_)
      if (tablak_.bank_penztar(s.szamla) && tablak_.szamla(s.szamla).dnem != fej_.dnem) {
        figyel("A kontirozásban megadott bank/pénztár típusú számlához rendelt devizanem (Törzsadatállományok) eltérő a "
               "könyvelési tétel devizanemétől!"_852v);
        return;
      }
  }

  //! Item 11: another purchase of the partner in the year carries the cash-accounting mark.
  void penzforgalmi_partner() {
    if (ceg_.pforg == "I" || elso(fej_.afamod) != 'B' || fej_.kod.empty() || fej_.pforg == "I") return;
    WorkArea& t = tablak_.nyit("tetel", "partner");
    rt::dbf::AreaIndex& index = framework::area_index(t);
    const std::string kulcs = padr(fej_.kod, 10);
    const std::string ev = fej_.kelte.substr(0, 4);
    for (bool on = index.seek(kulcs); on && !t.eof() && kezdodik(index.current_key(), kulcs); t.skip()) {
      if (text(t, "TAZON") == fej_.id) continue;
      if (elso(alltrim(text(t, "AFAMOD"))) == 'B' && text(t, "KELTE").substr(0, 4) == ev && alltrim(text(t, "PFORG")) == "I") {
        figyel("Az adott cégre van olyan könyvelési tétel ugyanabban az évben amely pénzforgalmi jelölést kapott."_852v);
        return;
      }
    }
  }

  //! Item 13: the entry against what the invoice import read.
  void import_egyezes() {
    const KonyvelesState& k = konyveles_state();
    const bool mas_tipus = k.imp_biztip.empty() ? elojel_ != k.imp_elojel : fej_.biztip != alltrim(k.imp_biztip);
    if (mas_tipus)
      hiba("Az importált számla adatai és a bizonylat típusa nincs összhangban (előjel probléma)."_852v);
    const double tetel = fej_.deviza ? tdev_ : df_;
    if (round2(k.imp_osszeg) != round2(tetel))
      figyel((fej_.deviza ? "Import deviza összeg eltérés ("_852 : "Import Ft összeg eltérés ("_852) +
             kep(k.imp_osszeg, "99,999,999,999.99") + ")");
  }

  void pforg_ir(const std::string& ertek) {
    tablak_.mezot_ir(fej_.id, {{"PFORG", ertek}});
    fej_.pforg = ertek;
  }

  //! Item 15: the entry's cash-accounting mark against the company's and its return rows.
  void penzforgalmi() {
    const bool belfoldi = services::BELFOLDI_AFA(fej_.id, "tetel") == "I";
    if (!bf_bk(fej_.afamod) && ceg_.pforg == "I" && belfoldi && (fej_.pforg.empty() || fej_.pforg == "N"))
      figyel("Kérem ellenőrizze, a könyvelési tétel pénzforgalmi mező tartalmát, mert a cég beállítása szerint "
             "pénzforgalmi szemléletű !"_852v);
    if (!belfoldi && fej_.pforg == "I")
      figyel("Pénzforgalmi mező beállítása jó? (áfa bevallás sorhoz rendelés és áfa kategória mező összhangja!)"_852v);
    if (ceg_.pforg != "I" && fej_.pforg == "I" && elso(fej_.afamod) == 'E') {
      pforg_ir("N");
      figyel("Kérem ellenőrizze, a könyvelési tétel pénzforgalmi mező tartalmát, mert a cég beállítása szerint NEM "
             "pénzforgalmi szemléletű. Átállításra került!"_852v);
    }
  }

  //! Item 16: the partner data the itemised return needs.
  void tetelesafa_partner() {
    if (fej_.kod.empty()) return;
    WorkArea& vsz = tablak_.nyit("vsz", "kod");
    if (!framework::area_index(vsz).seek(upper(fej_.kod)) || upper(alltrim(text(vsz, "KOD"))) != upper(fej_.kod)) return;
    if (alltrim(text(vsz, "ADOIG")).empty())
      figyel("Tételes ÁFA-ban érintett, hiányzó adóigazgatási szám a partnernél."_852v);
    if (upper(alltrim(text(vsz, "ORSZAGKOD"))) != "HU")
      figyel("Tételes ÁFA-ban érintett, szállító törzsben megadott országkód nem 'HU'."_852v);
  }

  int kind_;
  const EllenorzoFelulet& ui_;
  Fej fej_;
  Ceg ceg_;
  Tablak tablak_;
  std::vector<Sor> sorok_;
  double df_ = 0, cf_ = 0, tdev_ = 0, kdev_ = 0;
  std::string elojel_;
  bool lezart_ = false, zaro_ = false, rendezo_ = false, afasor_ = false, tetelesafa_ = false;
  std::string hibak_, figyelmeztetesek_;
};

}  // namespace

framework::EntryPoint<double(std::string_view date)> TETELESAFA_ERTEKHATAR("TETELESAFA_ERTEKHATAR");

bool tetelesafa_elerve(double afa, std::string_view teljdat) {
  const double hatar = TETELESAFA_ERTEKHATAR(teljdat);
  return hatar > 0 && std::fabs(afa) >= hatar;
}

EllenorzoFelulet kepernyo_felulet() {
  EllenorzoFelulet f;
  f.uzenet = [](const std::string& s) { framework::W_UZENET(s); };
  f.kerdes = [](const std::string& s) { return framework::W_KERDES(19, s, "IN") == framework::MenuKey("I"); };
  f.kezel = [](std::string_view errors, std::string_view warnings) { return KILEPELLKEZEL(errors, warnings); };
  f.afasor = [](std::string_view afamod, std::array<std::string, 3>& sorok, std::string_view kulcs) {
    AFASOR_HOZZARENDEL(afamod, sorok, kulcs, 1);
  };
  return f;
}

std::string KILEPELL(int kind, const EllenorzoFelulet& felulet) {
  try {
    Ellenorzes e(kind, felulet);
    return e.run();
  } catch (const Torolve&) {
    if (felulet.uzenet) felulet.uzenet(std::string(kTorolveMeanwhile));
    return "kilep";
  }
}

}  // namespace posting
