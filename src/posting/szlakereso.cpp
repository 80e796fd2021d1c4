// The invoice quick search (szlakereso.h): the collection, the form and the
// result window.
#include "posting/szlakereso.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/kodtabla.h"
#include "masterdata/vsz.h"
#include "posting/field_helpers.h"
#include "posting/konyvel_ablak.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_uz.h"

namespace posting {

namespace {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;


//! The rows being collected, with the row of each reference (rule 2).
struct Gyujtes {
  std::vector<SzlaKeresSor> sorok;
  std::vector<bool> kp_kiegy;                  //!< the row counts a cash entry's own payment (rule 3)
  std::map<std::string, std::size_t> hivszam;  //!< upper-case reference -> row

  //! The row of `reference`, made from `make` when the reference is new or
  //! empty.
  std::size_t sor(const std::string& reference, SzlaKeresSor make) {
    const std::string key = upper(alltrim(reference));
    if (!key.empty())
      if (const auto at = hivszam.find(key); at != hivszam.end()) return at->second;
    sorok.push_back(std::move(make));
    kp_kiegy.push_back(false);
    if (!key.empty()) hivszam.emplace(key, sorok.size() - 1);
    return sorok.size() - 1;
  }
};

//! The VAT category `afamod` belongs to the side `oldal` ("E" sales, "B" or "I"
//! purchases).
bool oldali_kategoria(std::string_view afamod, std::string_view oldal) {
  const std::string a = upper(alltrim(afamod));
  if (a.empty()) return false;
  const bool vevo = a[0] == 'E', szallito = a[0] == 'B' || a[0] == 'I';
  if (oldal == "E") return vevo;
  if (oldal == "B") return szallito;
  return vevo || szallito;
}

bool in_period(const std::string& date, const SzlaKeresFeltetel& f) {
  return f.tol.empty() || (date >= f.tol && date <= f.ig);
}

bool partner_ok(const std::string& kod, const SzlaKeresFeltetel& f) {
  return f.partner.empty() || upper(alltrim(kod)) == upper(alltrim(f.partner));
}

//! The fields of `tetel` the walk reads on every entry, found once: a character field's stored
//! bytes are its text.
struct TetelMezok {
  explicit TetelMezok(WorkArea& tetel)
      : naplo(field_at(tetel, "NAPLO")), kelte(field_at(tetel, "KELTE")), kod(field_at(tetel, "KOD")),
        biztip(field_at(tetel, "BIZTIP")), hivszam(field_at(tetel, "HIVSZAM")), afamod(field_at(tetel, "AFAMOD")),
        bizszam(field_at(tetel, "BIZSZAM")), dnem(field_at(tetel, "DNEM")) {}
  int naplo, kelte, kod, biztip, hivszam, afamod, bizszam, dnem;
};

//! `SZAMLAFELVET`: the entry at the current record of `tetel` into its row.
void SZAMLAFELVET(WorkArea& tetel, const TetelMezok& m, InvoiceQueries& queries, Gyujtes& g) {
  const std::string naplo = alltrim(tetel.raw(m.naplo));
  const std::string hivszam = alltrim(tetel.raw(m.hivszam));
  const szamlainfo e = queries.entry(tetel);
  const std::size_t at = g.sor(hivszam, {.kod = alltrim(tetel.raw(m.kod)),
                                         .hivszam = hivszam,
                                         .kelte = alltrim(tetel.raw(m.kelte)),
                                         .bizszam = alltrim(tetel.raw(m.bizszam)),
                                         .naplo = naplo,
                                         .dnem = alltrim(tetel.raw(m.dnem))});
  SzlaKeresSor& s = g.sorok[at];
  s.brutto = round2(s.brutto + e.brutto);
  s.dbrutto = round2(s.dbrutto + e.dbrutto);
  if (!naplo.empty() && naplo[0] == 'P' && !alltrim(tetel.raw(m.afamod)).empty()) {
    s.kiegy = round2(s.kiegy + e.brutto);
    s.dkiegy = round2(s.dkiegy + e.dbrutto);
    g.kp_kiegy[at] = true;
  }
}

}  // namespace

std::vector<SzlaKeresSor> KERES_SOROK(const SzlaKeresFeltetel& f) {
  framework::TraceFrame frame("SZLAKERESO.KERES");
  QueryTables opening;  // the opening analytics' queries of step 4
  InvoiceQueries queries;
  framework::OwnerScope tables("SZLAKERESO.KERES");
  const auto& company = framework::data_state().PATH1;
  // The walk stands on the queries' area: the month's entries are the ones their values and
  // references are read of, so their pages are touched through one map.
  WorkArea& tetel = queries.tetel();
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  Gyujtes g;

  // Steps 1 to 3: the entries of each journal kind, by document date.
  index.set_order("nnkelte");
  // The tag's key, left(naplo,1) + kelte, is made from the record's bytes as the index makes it.
  const TetelMezok m(tetel);
  for (const char kind : std::string_view("ESPV")) {
    if ((f.oldal == "B" && kind == 'E') || (f.oldal == "E" && kind == 'S')) continue;
    const std::string prefix(1, kind);
    const std::string last = f.tol.empty() ? prefix : prefix + f.ig;
    index.seek(f.tol.empty() ? prefix : prefix + f.tol, false, true);
    for (; !tetel.eof(); tetel.skip()) {
      const std::string key = std::string(tetel.raw(m.naplo).substr(0, 1)).append(tetel.raw(m.kelte));
      if (key.compare(0, 1, prefix) != 0 || (!f.tol.empty() && key.substr(0, last.size()) > last)) break;
      if (!in_period(alltrim(tetel.raw(m.kelte)), f) || !partner_ok(std::string(tetel.raw(m.kod)), f)) continue;
      if (services::ARF_KUL_TETEL(tetel.raw(m.biztip))) continue;
      const bool invoice = kind == 'E' || kind == 'S' ? !alltrim(tetel.raw(m.hivszam)).empty()
                                                      : oldali_kategoria(tetel.raw(m.afamod), f.oldal);
      if (invoice) SZAMLAFELVET(tetel, m, queries, g);
    }
  }

  // Step 4: the invoices of the opening analytics.
  WorkArea& anal = tables.open("anal_fej", company, "SZK_ANAL");
  framework::area_index(anal).set_order("");
  for (anal.go_top(); !anal.eof(); anal.skip()) {
    const std::string v_sz = upper(alltrim(text(anal, "V_SZ")));
    if ((f.oldal == "B" && v_sz == "E") || (f.oldal == "E" && v_sz == "S")) continue;
    const std::string hivszam = alltrim(text(anal, "HIVSZAM"));
    if (hivszam.empty() || !partner_ok(text(anal, "KOD"), f) || !in_period(alltrim(text(anal, "KELTE")), f)) continue;
    nyitoanalinfo n;
    n.nyitoanal_ertek(hivszam);
    SzlaKeresSor& s = g.sorok[g.sor(hivszam, {.kod = alltrim(text(anal, "KOD")),
                                              .hivszam = hivszam,
                                              .kelte = alltrim(text(anal, "KELTE")),
                                              .bizszam = alltrim(text(anal, "BIZSZAM")),
                                              .naplo = "",
                                              .dnem = alltrim(text(anal, "DNEM"))})];
    s.brutto = round2(s.brutto + n.brutto);
    s.dbrutto = round2(s.dbrutto + n.dbrutto);
    s.kiegy = round2(s.kiegy + anal.get("KIEGY").as_number());
    s.dkiegy = round2(s.dkiegy + anal.get("DKIEGY").as_number());
  }

  // Steps 5 to 7: exchange differences of each referenced row (rule 2), the value range, then
  // what was paid. A reference's entries of every kind are read in one walk, which gives
  // both its exchange differences and its payments. The rows kept move to the front of the
  // vector they stand in: a second vector of rows would be as many fresh pages again.
  std::vector<SzlaKeresSor>& sorok = g.sorok;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < sorok.size(); ++i) {
    SzlaKeresSor& s = sorok[i];
    std::optional<InvoiceQueries::ReferenceValues> reference;
    if (!s.hivszam.empty()) {
      reference = queries.of_reference(s.hivszam);
      for (const double arfkulonb : reference->arfkulonb) s.brutto = round2(s.brutto + arfkulonb);
    }
    if ((f.ertek_tol != 0 || f.ertek_ig != 0) && (s.brutto < f.ertek_tol || s.brutto > f.ertek_ig)) continue;
    if (reference && !g.kp_kiegy[i]) {
      s.kiegy = round2(s.kiegy + reference->settled.brutto);
      s.dkiegy = round2(s.dkiegy + reference->settled.dbrutto);
    }
    if (kept != i) sorok[kept] = std::move(s);
    ++kept;
  }
  sorok.resize(kept);

  // Step 8 (rule 4), by the rows' places: a row is a dozen strings, moved once along its cycle
  // of the order instead of at every merge, and into no new vector.
  std::vector<std::size_t> order(kept);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&sorok](std::size_t a, std::size_t b) { return sorok[a].kelte < sorok[b].kelte; });
  std::vector<bool> placed(order.size(), false);
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    // Place j takes the row at order[j]: along the cycle from `start`, each place takes the
    // next one's row, the last the row that stood at `start`.
    SzlaKeresSor first = std::move(sorok[start]);
    std::size_t j = start;
    for (;;) {
      placed[j] = true;
      const std::size_t from = order[j];
      if (from == start) {
        sorok[j] = std::move(first);
        break;
      }
      sorok[j] = std::move(sorok[from]);
      j = from;
    }
  }
  return std::move(sorok);
}

namespace {

constexpr const char* kDatum = "@R 9999.99.99";

std::string datum_text(std::string_view yyyymmdd) { return rt::core::transform(Value(std::string(yyyymmdd)), kDatum); }
std::string osszeg_text(double v, std::string_view picture) { return rt::core::transform(Value::number(v, 2), picture); }

//! The four labels of the form and of the result window, with the search values
//! in the result window (`ertekek`).
void cimkek(const SzlaKeresFeltetel* ertekek) {
  auto& s = rt::term::screen();
  s.say(2, 2, "Számla kelte      :            - "_852);
  s.say(3, 2, "Partner           :"_852);
  s.say(4, 2, "Számla érték (HUF):                   -"_852);
  s.say(5, 2, "Besz. / Ért.      :"_852);
  if (ertekek == nullptr) return;
  const SzlaKeresFeltetel& f = *ertekek;
  if (!f.tol.empty()) {
    s.say(2, 23, datum_text(f.tol));
    s.say(2, 36, datum_text(f.ig));
  }
  if (!f.partner.empty()) s.say(3, 23, padr(f.partner, 10) + " " + padr(services::VSZP(f.partner, "nev"), 40));
  if (f.ertek_tol != 0 || f.ertek_ig != 0) {
    s.say(4, 23, osszeg_text(f.ertek_tol, "@R 9,999,999,999"));
    s.say(4, 43, osszeg_text(f.ertek_ig, "@R 9,999,999,999"));
  }
  s.say(5, 23, masterdata::KODNEV("EB", Value(f.oldal)).value_or(std::string()));
}

//! `KERES`'s result window over `sorok` (step 9); F10 prints.
void eredmeny(const SzlaKeresFeltetel& f, const std::vector<SzlaKeresSor>& sorok) {
  if (sorok.empty()) {
    framework::W_UZENET("Nincs a feltételnek megfelelő számla."_852);
    return;
  }
  constexpr const char* ft = "@R 99,999,999,999.99";
  std::size_t at = 0;
  const auto sor = [&]() -> const SzlaKeresSor& { return sorok[at]; };
  ArrayList l;
  l.window = {.title = "Számla gyorskereső eredménye"_852};
  l.rows = sorok.size();
  l.current = &at;
  l.rect = std::array<int, 4>{7, 1, 34, 96};
  l.colour_spec = "W/B , B/W , W+/R , GR+/G  , GR+/G , N/W  ";
  l.columns = {{"Hivatkozás"_852, 28, [&] { return sor().hivszam; }},
               {"Kelte", 10, [&] { return datum_text(sor().kelte); }},
               {"Bizonylatszám"_852, 18, [&] { return sor().bizszam; }},
               {"Számla érték(HUF)"_852, 17, [&] { return osszeg_text(sor().brutto, ft); }},
               {"Kiegyenlítés(HUF)"_852, 17, [&] { return osszeg_text(sor().kiegy, ft); }}};
  l.bar = {{.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  bool drawn = false;
  l.before_wait = [&] {
    auto& s = rt::term::screen();
    if (!drawn) {
      cimkek(&f);
      s.say(35, 1, std::string(96, '\xC4'));
      drawn = true;
    }
    constexpr const char* dev = "@R 9999,999,999.99";
    s.say(36, 2, padr("Partner     : "_852 + padr(sor().kod, 10) + " " + services::VSZP(sor().kod, "nev"), 90));
    const bool deviza = !forintos(sor().dnem);
    s.say(37, 2, padr(deviza ? "Számlaérték : "_852 + alltrim(osszeg_text(sor().dbrutto, dev)) + " " + sor().dnem : "", 60));
    s.say(38, 2, padr(deviza ? "Kiegyenlítés: "_852 + alltrim(osszeg_text(sor().dkiegy, dev)) + " " + sor().dnem : "", 60));
  };
  l.own_key = [&](int key) {
    if (key == keys::K_F10) {
      services::KINYOMT(f, sorok);
      return KeyOutcome::handled;
    }
    return key == keys::K_ESC ? KeyOutcome::close : KeyOutcome::ignored;
  };
  run_array_list(l);
}

}  // namespace

void SZLA_KERES() {
  framework::TraceFrame frame("SZLA_KERES");
  // Rule 5: the header form's keys are put aside while the search runs.
  struct KeepKeys {
    rt::term::KeyBindings saved = rt::term::input().set_bindings({});
    ~KeepKeys() { rt::term::input().set_bindings(std::move(saved)); }
  } keep_keys;
  services::lista_state().LNYELV = 0;

  struct Urlap {
    Value tol = Value::date(rt::core::stod(""));
    Value ig = Value::date(rt::core::stod(""));
    std::string partner = padr("", 10);
    double ertek_tol = 0;
    double ertek_ig = 0;
    Value oldal_sor = Value::number(1, 0);
  } u;
  std::string oldal = "B";
  {
    framework::ScopedWindow window(
        {.top = 10, .left = 5, .height = 12, .width = 60, .title = "Számla gyorskereső"_852});
    cimkek(nullptr);
    framework::Menu bar;
    services::UZ(0, bar);
    std::vector<std::string> nevek;
    std::vector<framework::CodePair> parok;
    int selected = 1, bottom = 0, right = 0;
    framework::LB_FELT("EB", nevek, parok, oldal, selected, 5, 23, bottom, right);
    std::vector<framework::ListBoxItem> items;
    for (const auto& [code, name] : parok) items.emplace_back(name, code);
    u.oldal_sor = Value::number(selected, 0);
    auto box =
        framework::_LISTBOX_(5, 23, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {}, true, false);
    box->autoDropDown = false;

    framework::Form form;
    auto uz = [&bar](int m) { return [&bar, m] { return services::UZ(m, bar); }; };
    form.field(2, 23, "", u, &Urlap::tol).when(uz(1));
    form.field(2, 36, "", u, &Urlap::ig).when(uz(1)).valid([&](rt::widgets::Get& g) {
      const Value v = g.buffer_value();
      return rt::core::dtos(v.as_date()).find_first_not_of(' ') == std::string::npos || v.as_date() >= u.tol.as_date();
    });
    form.field(3, 23, "", u, &Urlap::partner).picture("@!").name("PARTNER").when(uz(2)).valid([](rt::widgets::Get& g) {
      return torzs_kod(g, [](std::string& kod) {
        return masterdata::KODGET_PART("N", framework::CodeNamePlace{3, 34, 40}, kod, false);
      });
    });
    form.field(4, 23, "", u, &Urlap::ertek_tol).picture("9999999999").when(uz(1));
    form.field(4, 43, "", u, &Urlap::ertek_ig).picture("9999999999").when(uz(1)).valid([&](rt::widgets::Get& g) {
      const double v = g.buffer_value().as_number();
      return v == 0 || v >= u.ertek_tol;
    });
    form.field(5, 23, "", u, &Urlap::oldal_sor).listbox(box).when(uz(1));
    framework::GENERAL_READ(form.gets(), &bar);
    if (rt::term::input().last_key() == keys::K_ESC) return;
    bool changed = false;
    framework::LB_KOD(static_cast<int>(u.oldal_sor.as_number()), oldal, parok, changed);
  }

  SzlaKeresFeltetel f;
  f.tol = alltrim(rt::core::dtos(u.tol.as_date()));
  f.ig = alltrim(rt::core::dtos(u.ig.as_date()));
  if (f.tol.empty()) f.tol = f.ig;
  if (f.ig.empty()) f.ig = f.tol;
  f.partner = alltrim(u.partner);
  f.ertek_tol = u.ertek_tol;
  f.ertek_ig = u.ertek_ig;
  if (f.ertek_tol == 0) f.ertek_tol = f.ertek_ig;
  if (f.ertek_ig == 0) f.ertek_ig = f.ertek_tol;
  f.oldal = alltrim(oldal).empty() ? "B" : alltrim(oldal);
  if (f.tol.empty() && f.partner.empty() && f.ertek_tol == 0) {
    framework::W_UZENET("Nem határozott meg kereső paramétert."_852);
    return;
  }
  eredmeny(f, KERES_SOROK(f));
}

}  // namespace posting
