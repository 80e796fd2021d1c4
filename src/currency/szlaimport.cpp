// The invoice import's marks, the review's values, the partner identification and the write
// (szlaimport.h, rules 3 to 7).
#include "currency/szlaimport.h"

#include <cmath>
#include <map>
#include <set>

#include "currency/held_tables.h"
#include "currency/shared.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "masterdata/esemeny.h"
#include "masterdata/kodtabla.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"

namespace currency {

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using masterdata::text;
using rt::dbf::WorkArea;

using shared::round2;
std::string upper_trim(const std::string& s) { return upper(alltrim(s)); }

// The alias is SI_ plus the table's name in upper case, the form the SI_ entries of kJelek and
// kTobbi use. One area has one active order, so a walk that needs a second order of the same table
// beside it opens its own alias, as LEKONYVEL does for tetel.
WorkArea& open(framework::OwnerScope& tables, const std::string& table, std::string_view tag) {
  WorkArea& area = tables.open(table, framework::data_state().PATH1, "SI_" + upper(table));
  framework::area_index(area).set_order(tag);
  return area;
}

//! The `v_szlafej` key of an invoice: its upper-case number (30) and issue date.
std::string kontroll_kulcs(const std::string& bizszam, const std::string& kelte) {
  // The number is cut or filled to 30 characters and the date to 8, so "ab-12" of 20240105 becomes
  // "AB-12", 25 blanks and "20240105". Walks rebuild the key from the stored row with this same
  // function to see where a run of equal keys ends, so it must stay in step with the index.
  return padr(upper(alltrim(bizszam)), 30) + padr(kelte, 8);
}

//! A field of the rows a walk reads, found by its name once for the walk, not on every row: a
//! second import reads a few fields of two or three rows per invoice.
class Mezo {
 public:
  // A negative position means the area gave no place for the name; reading then goes by name
  // through text() on each row.
  Mezo(WorkArea& area, std::string_view name) : area_(area), name_(name), pos_(area.field_pos(name)) {}
  std::string operator()() const { return pos_ < 0 ? text(area_, name_) : area_.get(pos_).as_text(); }

 private:
  WorkArea& area_;
  // A view, not a copy: the name must outlive the object. The walks here pass string literals.
  std::string_view name_;
  int pos_;
};

//! The import ids of the invoice's `v_szlafej` rows.
std::vector<std::string> fej_azonok(WorkArea& fej, const std::string& kulcs) {
  std::vector<std::string> out;
  const Mezo bizszam(fej, "BIZSZAM"), kelte(fej, "KELTE"), szazon(fej, "SZAZON");
  // The area must already stand on order kontroll. Equal keys lie side by side there, so the walk
  // ends at the first row whose rebuilt key differs. Several rows can share a key when an invoice
  // was posted more than once.
  for (bool on = framework::area_index(fej).seek(kulcs, true); on && !fej.eof(); fej.skip()) {
    if (kontroll_kulcs(bizszam(), kelte()) != kulcs) break;
    out.push_back(szazon());
  }
  return out;
}

//! The ids of the entries carrying `szazon` (tetel on order szazon), live or unreversed only.
std::vector<std::string> szazon_tetelek(WorkArea& tetel, const std::string& szazon, bool unreversed) {
  std::vector<std::string> out;
  // Without this a blank id would be filled to six blanks and would match the entries that carry
  // no import id.
  if (alltrim(szazon).empty()) return out;
  const std::string kulcs = padr(szazon, 6);
  const Mezo sor_szazon(tetel, "SZAZON"), storno(tetel, "STORNO"), st_tt(tetel, "ST_TT"), tazon(tetel, "TAZON");
  for (bool on = framework::area_index(tetel).seek(kulcs, true); on && !tetel.eof(); tetel.skip()) {
    if (sor_szazon() != kulcs) break;
    // An entry counts as unreversed only while both STORNO and ST_TT are blank; one filled field
    // is enough to leave it out.
    if (unreversed && !(alltrim(storno()).empty() && alltrim(st_tt()).empty())) continue;
    out.push_back(tazon());
  }
  return out;
}

//! The entries an import cut short left: live, with an import id, this number and issue date.
std::vector<std::string> csonka_tetelek(WorkArea& tetel, const ImportSzamla& s) {
  std::vector<std::string> out;
  const std::string szam = padr(upper(alltrim(s.bizszam)), 30), datum = padr(s.kelte, 8);
  const Mezo bizszam(tetel, "BIZSZAM"), kelte(tetel, "KELTE"), szazon(tetel, "SZAZON"), tazon(tetel, "TAZON");
  for (bool on = framework::area_index(tetel).seek(szam, true); on && !tetel.eof(); tetel.skip()) {
    if (upper(bizszam()) != szam) break;
    // The order runs by number, so rows of another issue date are passed over without ending the
    // walk. An entry with a blank SZAZON did not come with an import id and does not count as a
    // remnant.
    if (kelte() == datum && !alltrim(szazon()).empty()) out.push_back(tazon());
  }
  return out;
}

//! The area's order set to `tag` unless it is already: setting it makes a new order each time.
void rendez(WorkArea& area, std::string_view tag) {
  // The area must have its order set by name before a seek. Names are compared without regard to
  // case, so "KONTROLL" and "kontroll" do not cause a new order for each invoice of a list.
  rt::dbf::AreaIndex& ix = framework::area_index(area);
  if (upper(ix.order_name()) != upper(tag)) ix.set_order(tag);
}

// Accepts three capital letters A to Z, so "EUR" passes while "eur", "E1R" and an empty code do
// not. ATTEKINT asks this before it adds a currency row, which keeps malformed codes out of
// devtabla.
bool harom_betu(const std::string& dnem) {
  if (dnem.size() != 3) return false;
  for (char c : dnem)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

//! A template's accounts of one side, in its order.
struct Sablon {
  std::vector<std::string> tart, kov;
  std::string nev;
  bool van = false;
};
// Blank accounts are dropped, so the two sides may differ in length and the index of an account is
// not the number of its template line.
Sablon sablon(const std::string& naplo, const std::string& kkod) {
  Sablon s;
  std::vector<services::KontirSor> lines;
  s.van = masterdata::esemeny_sorai(naplo, padr(kkod, 3), lines, s.nev);
  for (const auto& l : lines) {
    if (!alltrim(l.tart_szamla).empty()) s.tart.push_back(alltrim(l.tart_szamla));
    if (!alltrim(l.kov_szamla).empty()) s.kov.push_back(alltrim(l.kov_szamla));
  }
  return s;
}

//! One group of items: one entry.
struct Csoport {
  std::string afakulcs, kkod, afamod;
  // '-' marks a negative group. The amounts below lose their sign, so this character alone carries
  // it: sorok swaps the sides by it and LEKONYVEL stores it as BIZTIP.
  char elojel = ' ';
  double netto = 0, afa = 0, brutto = 0;  // absolute values in the invoice's currency
};

// Lines with the same VAT rate, template code and VAT mode are added into one group, in the order
// their keys first appear. Net 100 and net 50 under one key give a group of 150. A line without a
// template code is not merged and forms a group of its own.
std::vector<Csoport> csoportok(const Attekintes& a) {
  std::vector<Csoport> out;
  std::map<std::string, std::size_t> by_key;
  for (const TetelSor& t : a.sorok) {
    std::size_t at = out.size();
    if (!alltrim(t.kkod).empty()) {
      const std::string key = t.afakulcs + "|" + alltrim(t.kkod) + "|" + alltrim(t.afamod);
      const auto [it, fresh] = by_key.emplace(key, out.size());
      at = it->second;
      if (!fresh) {
        out[at].netto += t.netto, out[at].afa += t.afa, out[at].brutto += t.brutto;
        continue;
      }
    }
    out.push_back({t.afakulcs, alltrim(t.kkod), alltrim(t.afamod), ' ', t.netto, t.afa, t.brutto});
  }
  for (Csoport& c : out) {
    // Rounding comes before the sign test, and the sign test before the absolute values. A
    // remainder such as -0.004 thus becomes zero and does not turn the group negative, while -100
    // gives '-' and 100.
    c.netto = round2(c.netto), c.afa = round2(c.afa), c.brutto = round2(c.brutto);
    c.elojel = c.netto < 0 || c.brutto < 0 ? '-' : ' ';
    c.netto = std::fabs(c.netto), c.afa = std::fabs(c.afa), c.brutto = std::fabs(c.brutto);
  }
  // A single group stands for the whole invoice, so it takes the invoice's totals and the entry
  // agrees with them: with lines adding up to 1000.01 and a stated total of 1000.00, 1000.00 is
  // posted. With several groups there is no such adjustment.
  if (out.size() == 1) {
    out[0].netto = std::fabs(a.osszesen.netto), out[0].afa = std::fabs(a.osszesen.afa);
    out[0].brutto = std::fabs(a.osszesen.brutto);
  }
  return out;
}

//! Every group with its template (none for a group without code): read once, by the checks
//! of F10, and written from by LEKONYVEL.
using Terv = std::vector<std::pair<Csoport, Sablon>>;
// Keeping group and template together lets LEKONYVEL write from the very accounts that f10_hiba
// checked. A group without a code gets an empty template, hence no accounts.
Terv terv(const Attekintes& a, const ImportBeallitas& b) {
  Terv out;
  for (const Csoport& c : csoportok(a)) out.emplace_back(c, c.kkod.empty() ? Sablon{} : sablon(b.naplo, c.kkod));
  return out;
}

//! The lines of a group by its template's splits (the line writer's array).
std::vector<services::KontirSor> sorok(const Csoport& c, const Sablon& s, const Attekintes& a) {
  // The sides are copied so that they can be swapped: a negative group posts its absolute amounts
  // with debit and credit exchanged.
  std::vector<std::string> tart = s.tart, kov = s.kov;
  if (c.elojel == '-') std::swap(tart, kov);
  const bool huf = a.dnem == "HUF";
  struct Osszeg {
    double ft = 0, dev = 0;
  };
  Osszeg brutto, afa, netto;
  // A forint invoice fills only the forint amounts. For another currency dev holds the invoice's
  // amount and ft its conversion; the forint VAT and net stay zero here because the one-to-one
  // case below needs the gross alone.
  if (huf) {
    brutto.ft = c.brutto, afa.ft = c.afa, netto.ft = c.netto;
  } else {
    brutto = {services::DEVIZA_FORINTRA(c.brutto, a.arf, a.dnem), c.brutto};
    afa.dev = c.afa, netto.dev = c.netto;
  }
  std::vector<Osszeg> t_ertek(tart.size()), k_ertek(kov.size());
  // One account on each side: both take the gross, even when one of them is a VAT account, and the
  // forint amount keeps its two decimals.
  if (tart.size() == 1 && kov.size() == 1) {
    t_ertek[0] = k_ertek[0] = brutto;
  } else {
    if (!huf) {
      // Several lines of a currency invoice: VAT and gross in whole forints, the net between.
      brutto.ft = rt::core::round_half_away(brutto.ft, 0);
      afa.ft = rt::core::round_half_away(services::DEVIZA_FORINTRA(c.afa, a.arf, a.dnem), 0);
      // The net is the difference, not a conversion of its own, so net and VAT add up to the
      // gross. If the conversions give 49599.85 and 10544.85, the gross is 49600, the VAT 10545
      // and the net 39055.
      netto.ft = brutto.ft - afa.ft;
    }
    const auto has_vat = [](const std::vector<std::string>& side) {
      for (const auto& acc : side)
        if (posting::is_vat_account(acc)) return true;
      return false;
    };
    const bool vat_tart = has_vat(tart), vat_kov = has_vat(kov);
    const auto fill = [&](const std::vector<std::string>& side, std::vector<Osszeg>& out, bool vat_side, bool any_vat) {
      bool first = true;
      // A VAT account takes the VAT. The first other account takes the net if its own side has a
      // VAT account, otherwise the gross; further accounts stay at zero. With gross 127 and VAT
      // 27, one debit account against an income and a VAT account gives 127 on the debit side, 100
      // and 27 on the credit side.
      for (std::size_t i = 0; i < side.size(); ++i) {
        if (any_vat && posting::is_vat_account(side[i])) {
          out[i] = afa;
        } else if (first) {
          // Without a VAT line on either side the first line of each side takes the gross,
          // so the entry balances.
          out[i] = !any_vat ? brutto : vat_side ? netto : brutto;
          first = false;
        }
      }
    };
    const bool any = vat_tart || vat_kov;
    fill(tart, t_ertek, vat_tart, any);
    fill(kov, k_ertek, vat_kov, any);
  }
  // Row i pairs the i-th debit account with the i-th credit account. The longer side sets the
  // number of rows, and the shorter side's remaining cells keep their defaults.
  std::vector<services::KontirSor> out(std::max(tart.size(), kov.size()));
  for (std::size_t i = 0; i < tart.size(); ++i)
    out[i].tart_szamla = padr(tart[i], 10), out[i].tart_ft = round2(t_ertek[i].ft), out[i].tart_dev = round2(t_ertek[i].dev);
  for (std::size_t i = 0; i < kov.size(); ++i)
    out[i].kov_szamla = padr(kov[i], 10), out[i].kov_ft = round2(k_ertek[i].ft), out[i].kov_dev = round2(k_ertek[i].dev);
  return out;
}

//! The caller's line array, put back when the scope ends: the write fills it per entry.
class KontirMentes {
 public:
  // The array is moved out, not copied, and the destructor puts it back also when the write leaves
  // by an exception. Whatever the write put into KONTIR meanwhile is lost at that point.
  KontirMentes() : saved_(std::move(posting::posting_state().KONTIR)) {}
  ~KontirMentes() { posting::posting_state().KONTIR = std::move(saved_); }
  KontirMentes(const KontirMentes&) = delete;
  KontirMentes& operator=(const KontirMentes&) = delete;

 private:
  std::vector<services::KontirSor> saved_;
};

using shared::ids_text;

}  // namespace

// ---- Marks ---------------------------------------------------------------------------------------

Jelek::Jelek()
    : tables_([] {
        // The running number gives each object an owner name of its own ("SZLAIMP.KONYVELT.1",
        // then "SZLAIMP.KONYVELT.2"), so two objects alive at once do not go by the same name.
        static unsigned long long n = 0;
        return "SZLAIMP.KONYVELT." + std::to_string(++n);
      }()),
      fej_(open(tables_, "v_szlafej", "kontroll")),
      tetel_(open(tables_, "tetel", "bizszam")) {}

// "*" means a v_szlafej row exists, "!" that only entries exist, a blank that neither does. The
// header is asked first because LEKONYVEL writes it last: entries with an import id but no header
// are what a broken write leaves behind.
std::string Jelek::jel(const ImportSzamla& s) {
  rendez(fej_, "kontroll");
  if (!fej_azonok(fej_, kontroll_kulcs(s.bizszam, s.kelte)).empty()) return "*";
  rendez(tetel_, "bizszam");
  return csonka_tetelek(tetel_, s).empty() ? " " : "!";
}

// For "!" there is no header to lead to an import id, so the entries are found by number and date.
// For any other mark the way goes from the header rows to their ids and on to the unreversed
// entries; if all were reversed the list is empty although the mark is "*".
std::vector<std::string> Jelek::tetelek(const ImportSzamla& s, const std::string& jel) {
  if (jel == "!") {
    rendez(tetel_, "bizszam");
    return csonka_tetelek(tetel_, s);
  }
  rendez(fej_, "kontroll");
  rendez(tetel_, "szazon");
  std::vector<std::string> out;
  for (const std::string& szazon : fej_azonok(fej_, kontroll_kulcs(s.bizszam, s.kelte)))
    for (std::string& id : szazon_tetelek(tetel_, szazon, true)) out.push_back(std::move(id));
  return out;
}

// Opens both tables for this one invoice. For a list, one Jelek shared through jelol spares the
// repeated opening.
std::string KONYVELT(const ImportSzamla& szamla) { return Jelek().jel(szamla); }

std::vector<std::string> konyvelt_tetelek(const ImportSzamla& s, const std::string& jel) { return Jelek().tetelek(s, jel); }

// The marks show the tables as they stand at this moment. LEKONYVEL looks again under its lock
// before it writes.
void jelol(ImportFajl& fajl, Jelek& jelek) {
  for (ImportSzamla& s : fajl.szamlak) s.jel = jelek.jel(s);
}

void jelol(ImportFajl& fajl) {
  Jelek jelek;
  jelol(fajl, jelek);
}

// ---- The review's values ----------------------------------------------------------------------

ImportBeallitas beallitas(const std::string& naplo) {
  // Without an import row in gazdesem, kkod and afamod stay empty: the lines then come without a
  // template code, and ATTEKINT picks the VAT mode by currency. The posting date base (konyveles)
  // is not filled here, though ATTEKINT reads it.
  ImportBeallitas b;
  b.naplo = alltrim(naplo);
  {
    framework::OwnerScope tables("SZLAIMP.BEALLITAS");
    WorkArea& g = open(tables, "gazdesem", "gazdesem");
    const std::string key = padr(b.naplo, 3);
    // The key is the journal alone, the first part of the tag, so the seek lands on the journal's
    // first row and the walk goes on until the journal changes.
    for (bool on = framework::area_index(g).seek(key); on && !g.eof(); g.skip()) {
      if (text(g, "NAPLO") != key) break;
      if (upper_trim(text(g, "IMPORT")) != "I") continue;
      b.kkod = alltrim(text(g, "KOD"));
      b.afamod = alltrim(text(g, "AFAMOD"));
      break;  // the tag orders by code: the first is the lowest
    }
  }
  b.elotag = alltrim(framework::CEGINFOKEZEL("elotag_vevo"));
  b.mnb = upper_trim(services::ARF_FORMA()) == "I";
  return b;
}

std::string afakulcs_kod(const std::string& kulcs, const std::string& mentes) {
  const std::string k = alltrim(kulcs);
  if (k.find("18") != std::string::npos) return "18";
  if (k.find("27") != std::string::npos) return "27";
  if (k.find('5') != std::string::npos) return "05";
  if (k.empty()) return "AM";
  if (k.find('0') != std::string::npos) return mentes.empty() ? "0" : mentes;
  return "??";
}

std::string konyvelesi_datum(const std::string& alap, const std::string& kelte) {
  // Dates are yyyymmdd text, so comparing them as text compares them as dates. A blank base, or
  // one not earlier than the issue date, gives the issue date; only when that is empty does the
  // base come back.
  if (alltrim(alap).empty() || kelte.empty() || alap >= kelte) return kelte.empty() ? alap : (alap == kelte ? alap : kelte);
  const int ev = std::stoi(alap.substr(0, 4));
  // An earlier base holds only if it is the balance day of an earlier year. With balance day 1231
  // and issue date 20240110, base 20231231 is kept, while base 20231130 gives 20240110.
  if (ev < std::stoi(kelte.substr(0, 4)) && alap.substr(4, 4) == services::balance_day(ev)) return alap;
  return kelte;
}

std::string fizmod_kod(const std::string& szoveg) {
  const std::string t = upper_trim(szoveg);
  if (t.empty()) return "?";
  framework::OwnerScope tables("SZLAIMP.FIZMOD");
  WorkArea& fm = open(tables, "fmkod", "kod");
  // A single character that is a known code is taken as it stands. Anything else, an unknown
  // single character included, is looked up in IMPKOD row by row, and the first match wins. "?"
  // stands for blank and unknown alike, and f10_hiba refuses it.
  if (t.size() == 1 && framework::area_index(fm).seek(t, true)) return t;
  for (fm.go_top(); !fm.eof(); fm.skip())
    if (upper_trim(text(fm, "IMPKOD")) == t) return alltrim(text(fm, "KOD"));
  return "?";
}

// Gathers the values for the review without posting anything, but it is not free of writes: a
// well-formed currency missing from devtabla is added there. The partner code is left to
// VSZ_AZONOSITAS.
Attekintes ATTEKINT(const ImportSzamla& s, const ImportBeallitas& b) {
  Attekintes a;
  a.bizszam = upper(alltrim(s.bizszam)).substr(0, 30);
  a.vevonev = s.vevonev, a.adoig = s.adoig, a.cs_adoig = s.cs_adoig;
  a.irsz = s.irsz, a.varos = s.varos, a.utca = s.utca;
  // Only a one-item invoice lends its item name as text. Otherwise the text stays empty and
  // LEKONYVEL takes the template's name.
  a.szoveg = s.tetelek.size() == 1 ? s.tetelek[0].nev : "";
  a.hivszam = upper(b.elotag + a.bizszam).substr(0, 30);
  a.kelte = s.kelte, a.teljdat = s.teljdat, a.fizhat = s.fizhat;
  a.konyveles = konyvelesi_datum(b.konyveles, s.kelte);
  a.fizmod = fizmod_kod(s.fizmod);
  a.dnem = s.dnem, a.tipus = s.tipus, a.eredeti = s.eredeti, a.kozv = s.kozv, a.jel = s.jel;
  const bool huf = a.dnem == "HUF";
  if (!huf && harom_betu(a.dnem)) {
    framework::OwnerScope tables("SZLAIMP.DEVIZA");
    WorkArea& dev = open(tables, "devtabla", "kod");
    // A new currency gets unit 1 and its own code in lower case as name. This is done before the
    // rates are asked for below.
    if (!framework::area_index(dev).seek(a.dnem, true)) {
      rt::dbf::workspace().select(dev.number());
      framework::ADD_REC();
      framework::REC_LOCK();
      dev.put("KOD", Value(a.dnem));
      dev.put("NEV", Value(rt::core::lower(a.dnem)));
      dev.put("EGYSEG", Value::number(1));
      dev.commit();
      dev.unlock();
    }
  }
  if (!huf && harom_betu(a.dnem)) {
    // A negative answer is turned into 0, the value f10_hiba reports as a missing rate. A zero
    // mnbarf does not stop the posting; it only means that no second rate row is written.
    a.arf = std::max(0.0, services::MIAZARF(a.dnem, a.teljdat, 0, services::RateQuery{0}));
    a.mnb = b.mnb;
    if (a.mnb) a.mnbarf = std::max(0.0, services::MNBARF(a.dnem, a.teljdat, services::RateQuery{0}));
  }
  double netto = 0, afa = 0, brutto = 0;
  for (const ImportTetel& t : s.tetelek) {
    TetelSor r;
    r.nev = t.nev, r.netto = t.netto, r.afa = t.afa, r.brutto = t.brutto, r.kulcs = t.kulcs, r.elojel = t.elojel;
    r.afakulcs = afakulcs_kod(t.kulcs, t.mentes);
    if (!masterdata::KODNEV("AFAKULCS", Value(r.afakulcs), true)) r.afakulcs = "??";
    r.kkod = b.kkod;
    r.afamod = b.afamod.empty() ? (huf ? "EB" : "EE") : b.afamod;
    netto += t.netto, afa += t.afa, brutto += t.brutto;
    a.sorok.push_back(std::move(r));
  }
  // A non-zero net total on the invoice makes its three totals count as a set. With a zero net all
  // three come from the lines, summed first and rounded once at the end.
  a.vegosszeg = s.netto != 0;
  a.osszesen.nev = a.vegosszeg ? "Számla végösszesen:"_852 : "Tételsor összesen:"_852;
  a.osszesen.netto = a.vegosszeg ? s.netto : round2(netto);
  a.osszesen.afa = a.vegosszeg ? s.afa : round2(afa);
  a.osszesen.brutto = a.vegosszeg ? s.brutto : round2(brutto);
  return a;
}

// ---- Partners ----------------------------------------------------------------------------------

namespace {

std::string kotojel_nelkul(const std::string& s) { return alltrim(rt::core::strtran(s, "-")); }
bool szammal_kezdodik(const std::string& s) {
  return s.size() >= 2 && std::isdigit(static_cast<unsigned char>(s[0])) && std::isdigit(static_cast<unsigned char>(s[1]));
}

//! The partner row the invoice names (rule 7); the area stands on it when found.
bool keres(WorkArea& vsz, const Attekintes& a) {
  // Only one key is tried: the tax number, without it the group tax number, without both the name.
  // An invoice whose tax number is not found is not looked up by name, so VSZ_AZONOSITAS will add
  // a new partner for it.
  std::string tag, field, value;
  if (!alltrim(a.adoig).empty()) tag = "adoig", field = "ADOIG", value = alltrim(a.adoig);
  else if (!alltrim(a.cs_adoig).empty()) tag = "cs_adoig", field = "CS_ADOIG", value = alltrim(a.cs_adoig);
  else tag = "nev", field = "NEV", value = alltrim(a.vevonev);
  if (value.empty()) return false;
  // A number starting with two digits is compared on its first 8 characters, so "12345678-2-41"
  // finds a partner stored as "12345678-1-41". Other numbers and names must agree in full.
  const bool prefix = field != "NEV" && szammal_kezdodik(value);
  const std::string key = prefix ? value.substr(0, 8) : upper(value);
  framework::area_index(vsz).set_order(tag);
  // The seek may land on a longer value that merely begins with the key. The walk passes such rows
  // until one matches in full or the beginning differs.
  for (bool on = framework::area_index(vsz).seek(key); on && !vsz.eof(); vsz.skip()) {
    const std::string stored = upper(text(vsz, field));
    if (stored.compare(0, key.size(), key) != 0) break;
    if (prefix || alltrim(stored) == key) return true;
  }
  return false;
}

//! The invoice's values over the partner row in hand; an empty value keeps the stored one.
void kitolt(WorkArea& vsz, const Attekintes& a) {
  // The caller must stand on the row and hold its lock, and must commit afterwards.
  const std::pair<const char*, const std::string*> fields[] = {{"NEV", &a.vevonev}, {"ADOIG", &a.adoig},
                                                                {"CS_ADOIG", &a.cs_adoig}, {"VAROS", &a.varos},
                                                                {"UTCA", &a.utca}, {"IRSZ", &a.irsz}};
  for (const auto& [name, value] : fields)
    if (!alltrim(*value).empty()) vsz.put(name, Value(alltrim(*value)));
  // The country is filled only where it is blank, and only for a tax number that starts with two
  // digits.
  if (alltrim(text(vsz, "ORSZAGKOD")).empty() && szammal_kezdodik(alltrim(a.adoig))) vsz.put("ORSZAGKOD", Value("HU"));
}

//! A free partner code from `base` (the name made a code), under the `vsz` file lock.
std::string szabad_kod(WorkArea& vsz, const std::string& base) {
  // The search moves the record pointer and leaves the area on order kod. The file lock must stay
  // on until the code is stored, or another workstation could take the same one.
  framework::area_index(vsz).set_order("kod");
  const auto foglalt = [&](const std::string& kod) { return framework::area_index(vsz).seek(padr(kod, 10), true); };
  if (!foglalt(base)) return base;
  // "01" to "99" after the first 8 characters, then "100" to "999" after the first 7, and so on.
  for (int digits = 2; digits <= 10; ++digits) {
    const std::string stem = base.substr(0, std::min<std::size_t>(base.size(), 10 - digits));
    // With two digits the count starts at 1 and is filled with a zero; longer numbers start at
    // their first full value. If "NAGYKERESK" is taken, "NAGYKERE01" to "NAGYKERE99" follow, then
    // "NAGYKER100". A short base keeps its whole length: "VEVO" gives "VEVO01".
    long long from = digits == 2 ? 1 : static_cast<long long>(std::pow(10, digits - 1));
    const long long to = static_cast<long long>(std::pow(10, digits)) - 1;
    for (long long n = from; n <= to; ++n) {
      std::string num = std::to_string(n);
      num = std::string(static_cast<std::size_t>(digits) - num.size(), '0') + num;
      if (!foglalt(stem + num)) return stem + num;
    }
  }
  return base;
}

}  // namespace

void VSZ_AZONOSITAS(Attekintes& a) {
  framework::OwnerScope tables("SZLAIMP.VSZ");
  WorkArea& vsz = open(tables, "vsz", "kod");
  if (keres(vsz, a)) {
    a.kod = alltrim(text(vsz, "KOD"));
    // Hyphens do not count as a difference, so "12345678-2-41" equals "12345678241". An empty
    // value on the invoice is no difference either, since kitolt would leave the stored one alone.
    const auto differs = [&](const char* field, const std::string& value) {
      return !alltrim(value).empty() && kotojel_nelkul(text(vsz, field)) != kotojel_nelkul(value);
    };
    // This must be worked out before kitolt, which overwrites the stored numbers and may fill the
    // country; afterwards the difference could no longer be seen.
    a.partner_nezni = alltrim(text(vsz, "ORSZAGKOD")).empty() || differs("ADOIG", a.adoig) || differs("CS_ADOIG", a.cs_adoig);
    rt::dbf::workspace().select(vsz.number());
    framework::REC_LOCK();
    kitolt(vsz, a);
    vsz.commit();
    vsz.unlock();
    return;
  }
  std::string base;
  for (char c : a.vevonev)
    if (c != ' ') base += c;
  base = upper(framework::LECSEREL(base)).substr(0, 10);
  if (alltrim(base).empty()) base = "VEVO";
  rt::dbf::workspace().select(vsz.number());
  // One lock covers both the search for a free code and the new row, so two workstations cannot
  // settle on the same code.
  framework::FIL_LOCK();
  try {
    a.kod = szabad_kod(vsz, alltrim(base));
    framework::ADD_REC();
    vsz.put("KOD", Value(a.kod));
    kitolt(vsz, a);
    vsz.commit();
  } catch (...) {
    // An error on the way must not leave the partner table locked for the others; it is passed on
    // after the release.
    vsz.unlock();
    throw;
  }
  vsz.unlock();
  a.partner_nezni = true;
}

// ---- F10 -----------------------------------------------------------------------------------------

bool ellentetes_elojel(const Attekintes& a) {
  // Collects the signs of the lines for each template code. A code seen with two different signs
  // gives true; lines without a code are left out.
  std::map<std::string, std::set<char>> signs;
  for (const TetelSor& t : a.sorok)
    if (!alltrim(t.kkod).empty()) signs[alltrim(t.kkod)].insert(t.elojel);
  for (const auto& [code, s] : signs)
    if (s.size() > 1) return true;
  return false;
}

namespace {

//! F10_HIBA, leaving the groups with their templates in `plan` once it has read them.
std::optional<std::string> f10_hiba(const Attekintes& a, const ImportBeallitas& b, Terv& plan) {
  // No value means the invoice can be posted, a text is the reason it cannot, and an empty text
  // means refused with the reason already shown.
  if (a.kelte.empty() || a.teljdat.empty() || alltrim(a.bizszam).empty()) return "A bizonylat fej adatai hiányosak."_852;
  if (!harom_betu(a.dnem)) return "Érvénytelen devizanem a számlában: "_852 + a.dnem;
  if (a.dnem != "HUF" && a.arf == 0) return "Hiányzó árfolyam."_852;
  if (alltrim(a.fizmod).empty() || alltrim(a.fizmod) == "?") return "Hiányzó fizetési mód."_852;
  if (a.sorok.empty()) return "A számlának nincs tételsora, nem könyvelhető."_852;
  // ELL2 tells its own reason.
  if (!services::ELL2(rt::core::stod(a.konyveles))) return std::string();

  framework::OwnerScope tables("SZLAIMP.F10");
  WorkArea& szamla = open(tables, "szamla", "sz1");
  WorkArea& tet = open(tables, "v_szlatet", "szazon");
  WorkArea& tart = open(tables, "tart", "tazon");
  const auto nem_fer = [](double v) {
    return "A számla összege nem fér el a könyvelési mezőkben: "_852 + alltrim(rt::core::str(v, 20, 2));
  };
  // Sizes are tested against the real fields before anything is written, so an oversized amount
  // cannot stop the write halfway.
  for (const TetelSor& t : a.sorok)
    for (const auto& [field, v] : {std::pair{"NETTOAR", t.netto}, std::pair{"ADOERTEK", t.afa}, std::pair{"BRUTTOAR", t.brutto}})
      if (!posting::number_fits(tet, field, v)) return nem_fer(v);
  std::set<std::string> checked;
  plan = terv(a, b);
  for (const auto& [c, s] : plan) {
    if (c.kkod.empty()) continue;
    for (const std::vector<std::string>* side : {&s.tart, &s.kov})
      for (const std::string& acc : *side) {
        // An account shared by several groups or by both sides is looked up once.
        if (!checked.insert(acc).second) continue;
        const bool postable = acc.find('*') == std::string::npos && posting::account_in_chart(szamla, acc, 1) &&
                              !services::ALABONT(acc);
        if (!postable)
          return "A(z) "_852 + c.kkod + " kontirkód "_852 + acc + " főkönyvi számlája nem könyvelhető.;A számla nem került lekönyvelésre."_852;
      }
    // The lines are worked out exactly as LEKONYVEL will write them, so the converted and rounded
    // forint amounts are tested too, not just those of the invoice.
    for (const auto& r : sorok(c, s, a))
      for (double v : {r.tart_ft, r.tart_dev, r.kov_ft, r.kov_dev})
        if (!posting::number_fits(tart, "ERTEK", v)) return nem_fer(v);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> F10_HIBA(const Attekintes& a, const ImportBeallitas& b) {
  Terv plan;
  return f10_hiba(a, b, plan);
}

// ---- The write -------------------------------------------------------------------------------------

Lekonyveles LEKONYVEL(const Attekintes& a, const ImportBeallitas& b) {
  // The order matters: check, lock, look for earlier postings, then entries with their tied rows,
  // items, and the header last. Each refusal comes back in uzenet before any row is touched.
  Lekonyveles out;
  Terv plan;
  if (const std::optional<std::string> hiba = f10_hiba(a, b, plan)) {
    // The empty text becomes one blank so that the caller can tell a refusal from success, where
    // uzenet stays empty.
    out.uzenet = hiba->empty() ? std::string(" ") : *hiba;
    return out;
  }
  std::string szoveg = a.szoveg;

  framework::OwnerScope tables("SZLAIMP.LEKONYVEL");
  WorkArea& fej = open(tables, "v_szlafej", "kontroll");
  WorkArea& tet = open(tables, "v_szlatet", "szazon");
  WorkArea& tetel = open(tables, "tetel", "tazon");
  // A second area on the same table: tetel stays on order tazon for the new entries while this one
  // walks by import id.
  WorkArea& szazon_tetel = tables.open("tetel", framework::data_state().PATH1, "SI_TETEL_SZAZON");
  framework::area_index(szazon_tetel).set_order("szazon");

  // Rule 5: the file lock of v_szlafej from the mark test to the invoice's row.
  {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(fej.number());
    framework::FIL_LOCK();
  }
  // Releases the lock on every way out, the early return and exceptions included.
  struct Elenged {
    WorkArea& fej;
    ~Elenged() { fej.unlock(); }
  } elenged{fej};

  const std::string kulcs = kontroll_kulcs(a.bizszam, a.kelte);
  // The mark in a.jel dates from before the lock, and another workstation may have posted since,
  // so the search is repeated here.
  const std::vector<std::string> meglevo = fej_azonok(fej, kulcs);
  std::vector<std::string> elo;
  std::set<std::string> arva;
  for (const std::string& sz : meglevo) {
    const auto ids = szazon_tetelek(szazon_tetel, sz, false);
    // An id with no entry at all is an orphan. One whose entries are all reversed is neither
    // orphan nor live: its header stays and the invoice may be posted again.
    if (ids.empty()) arva.insert(sz);
    for (const auto& id : szazon_tetelek(szazon_tetel, sz, true)) elo.push_back(id);
  }
  if (a.jel != "*" && !elo.empty()) {
    out.uzenet = "A számla már le van könyvelve (tétel: "_852 + ids_text(elo) + ")."_852;
    return out;
  }
  // Rows of this invoice that no live entry carries go with their items.
  for (const std::string& sz : arva) {
    // The items go before the header that leads to them. If the work stops in between, the header
    // still shows the id and the next run finds the orphan again.
    posting::delete_keyed(tet, sz);
    for (bool on = framework::area_index(fej).seek(kulcs, true); on && !fej.eof(); fej.skip()) {
      if (kontroll_kulcs(text(fej, "BIZSZAM"), text(fej, "KELTE")) != kulcs) break;
      if (text(fej, "SZAZON") != sz) continue;
      fej.blank_and_delete();
      fej.commit();
      break;
    }
  }

  // This one id ties together the header, the items and all entries of the invoice.
  out.szazon = services::RAZON_FG("szazon");
  const KontirMentes mentes;
  const std::string notesz =
      alltrim(a.eredeti).empty() ? std::string() : "Import számla állományban eredeti számlára hivatkozás: "_852 + a.eredeti;
  for (const auto& [c, s] : plan) {
    // The first template name found is kept for the entries that follow, so they share one text.
    if (alltrim(szoveg).empty() && !c.kkod.empty()) szoveg = s.nev;
    const std::string id = services::RAZON_FG("tazon");
    {
      posting::EntryLock lock(tetel, id);
      rt::dbf::workspace().select(tetel.number());
      framework::ADD_REC();
      framework::REC_LOCK();
      const std::pair<const char*, std::string> fields[] = {
          {"TAZON", id},          {"SZAZON", out.szazon}, {"NAPLO", b.naplo},      {"KELTE", a.kelte},
          {"KONYVELES", a.konyveles}, {"KONYVTIPUS", "S"},   {"BIZSZAM", a.bizszam},  {"SZOVEG", szoveg},
          {"TELJDAT", a.teljdat}, {"FIZHAT", a.fizhat},   {"AFADAT", a.afadat},    {"HIVSZAM", a.hivszam},
          {"FIZMOD", a.fizmod},   {"AFAKULCS", c.afakulcs}, {"AFAMOD", c.afamod},  {"KOD", a.kod},
          {"BIZTIP", c.elojel == '-' ? "-" : ""}, {"DNEM", a.dnem}, {"NOTESZ", notesz}};
      for (const auto& [name, value] : fields) tetel.put(name, Value(value));
      tetel.commit();
      tetel.unlock();
    }
    const bool huf = a.dnem == "HUF";
    if (!huf) {
      // Form "1" carries the rate used for the conversion, form "2" the MNB rate if the setting
      // asks for it. A zero rate gets no row.
      for (const auto& [forma, arf] : {std::pair{"1", a.arf}, std::pair{"2", a.mnb ? a.mnbarf : 0.0}})
        if (arf != 0)
          posting::kapcsolt_sor("arfolyam", id, {{"FORMA", Value(std::string(forma))}, {"TIPUS", Value("0")},
                                                 {"DNEM", Value(a.dnem)}, {"DATUM", Value(a.teljdat)},
                                                 {"ARF", Value::number(arf, 4)}});
    }
    double ft = huf ? c.brutto : services::DEVIZA_FORINTRA(c.brutto, a.arf, a.dnem);
    if (!c.kkod.empty()) {
      // KONTIRFELIR takes no lines as argument: they go through the shared array, and in_hand
      // names the entry they belong to. The caller's own lines are meanwhile in mentes.
      posting::posting_state().KONTIR = sorok(c, s, a);
      {
        const posting::EntryInHand in_hand(id);
        posting::KONTIRFELIR();
      }
      // Only cost accounts beginning with 9 get a tema row, on whichever side they stand, so the
      // swapped sides of a negative group are covered as well.
      for (const auto& r : posting::posting_state().KONTIR)
        for (const auto& [acc, v, tk] : {std::tuple{r.tart_szamla, r.tart_ft, "T"}, std::tuple{r.kov_szamla, r.kov_ft, "K"}})
          if (posting::is_cost_account(acc) && alltrim(acc)[0] == '9')
            posting::kapcsolt_sor("tema", id, {{"TEMASZAM", Value("Y")}, {"SZAMLA", Value(padr(alltrim(acc), 10))},
                                               {"T_K", Value(std::string(tk))}, {"ERTEK", Value::number(v, 2)}});
    }
    out.tetelek.push_back({id, "?", round2(ft), huf ? 0.0 : c.brutto, c.elojel == '-' ? "-" : ""});
  }
  // Items are stored line by line with their own signs, not by group: two lines merged into one
  // entry remain two rows here.
  for (const TetelSor& t : a.sorok) {
    rt::dbf::workspace().select(tet.number());
    framework::ADD_REC();
    framework::REC_LOCK();
    tet.put("SZAZON", Value(out.szazon));
    tet.put("NEV", Value(t.nev));
    tet.put("NETTOAR", Value::number(t.netto, 2));
    tet.put("ADOKULCS", Value(t.afakulcs));
    tet.put("ADOERTEK", Value::number(t.afa, 2));
    tet.put("BRUTTOAR", Value::number(t.brutto, 2));
    tet.commit();
    tet.unlock();
  }
  // The header comes last because jel reads it as proof of a finished import. A stop before this
  // point leaves entries without a header, which show up as "!". The file lock taken at the start
  // also covers the new row.
  rt::dbf::workspace().select(fej.number());
  framework::ADD_REC();
  const std::pair<const char*, std::string> fields[] = {
      {"SZAZON", out.szazon}, {"KELTE", a.kelte},      {"TELJDAT", a.teljdat}, {"FIZHAT", a.fizhat},
      {"BIZSZAM", a.bizszam}, {"FIZMOD", a.fizmod},    {"VEVONEV", a.vevonev}, {"IRSZ", a.irsz},
      {"VAROS", a.varos},     {"UTCA", a.utca},        {"ADOIG", a.adoig},     {"CS_ADOIG", a.cs_adoig},
      {"DNEM", a.dnem},       {"KOZV", a.kozv ? "I" : ""}};
  for (const auto& [name, value] : fields) fej.put(name, Value(value));
  fej.commit();
  return out;
}

// ---- A run of invoices ----------------------------------------------------------------------

namespace {

// Each under the alias and in the folder its user opens it with (an alias open in another
// folder is opened again). The marks' (KONYVELT, konyvelt_tetelek) first, then the review's and
// the write's own (SI_), the templates' (esemeny), the ids', years' and rate form's, the code
// tables' (etalon), and the line writer's with its tied rows (posting, in the search path).
constexpr Nyitas kJelek[] = {{"v_szlafej", Mappa::ceg, "SI_V_SZLAFEJ"}, {"tetel", Mappa::ceg, "SI_TETEL"}};
// A table appears once per alias, since each alias is an area of its own: tetel, for one, stands
// here for the walk by import id and for the line writer.
constexpr Nyitas kTobbi[] = {
    {"v_szlatet", Mappa::ceg, "SI_V_SZLATET"},  {"tetel", Mappa::ceg, "SI_TETEL_SZAZON"},
    {"szamla", Mappa::ceg, "SI_SZAMLA"},        {"tart", Mappa::ceg, "SI_TART"},
    {"vsz", Mappa::ceg, "SI_VSZ"},              {"fmkod", Mappa::ceg, "SI_FMKOD"},
    {"devtabla", Mappa::ceg, "SI_DEVTABLA"},    {"gazdesem", Mappa::ceg, "GAZDESEM_SORAI"},
    {"g_tart", Mappa::ceg, "G_TART_SORAI"},     {"g_kov", Mappa::ceg, "G_KOV_SORAI"},
    {"razon", Mappa::ceg, "RAZON"},             {"evek", Mappa::ceg, "EVEK"},
    {"kodtabla", Mappa::etalon, "KODTABLA"},    {"tetel", Mappa::kereses, "KF_TETEL"},
    {"tart", Mappa::kereses, "KF_TART"},        {"kov", Mappa::kereses, "KF_KOV"},
    {"szamla", Mappa::kereses, "KF_SZAMLA"},    {"arfolyam", Mappa::kereses, "KF_ARFOLYAM"},
    {"tema", Mappa::kereses, "KF_TEMA"},        {"devtabla", Mappa::kereses, "DEVTABLA"},
    {"szamla", Mappa::kereses, "SZAMLA"}};

}  // namespace

ImportTablak::ImportTablak(bool mind) {
  hold_open(tables_, kJelek);
  if (mind) this->mind();
}

void ImportTablak::mind() {
  // A repeated call does nothing. The flag is set after the opening, so if hold_open throws, the
  // next call tries again.
  if (mind_) return;
  hold_open(tables_, kTobbi);
  mind_ = true;
}

}  // namespace currency
