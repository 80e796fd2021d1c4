// Posting: the line operations on KONTIR that need no key of their own.
//
//   Rule 1: a refused operation leaves KONTIR as it was, except the decimals of the VAT lines,
//           which follow the view as soon as the lines have passed the account checks.
//   Rule 2: every amount put into a line is rounded to that line's decimals (a percentage
//           share) or to the view's decimals (a VAT share), so the totals the editor shows
//           are the amounts the line writer stores.
//   Rule 3: the cost-object rows of a line are replaced as a whole, under the entry lock and
//           with the entry found again by its id, so two workstations never mix their shares
//           of one line and no share is written for an entry deleted meanwhile.
#include "posting/konyvel_muv.h"

#include <algorithm>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/temat.h"
#include "posting/field_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"

namespace posting {

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;


double round_to(double value, int decimals) { return rt::core::round_half_away(value, decimals); }

//! Reads an amount (at least 0) at (row, col) of the current window; false on Esc, which
//! leaves the amount as it was.
bool ask_value(int row, int col, double& amount) {
  Value value = Value::number(amount, 2);
  framework::Form form;
  form.field(row, col, "", value).picture(kAmountPicture).valid([](rt::widgets::Get& g) {
    return g.buffer_value().as_number() >= 0;
  });
  framework::READMODAL(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  amount = value.as_number();
  return true;
}

//! One side of a KONTIR row seen as a line of its own, so the split runs once for both sides.
struct Oldal {
  std::string KontirSor::*szamla;
  double KontirSor::*ft;
  double KontirSor::*dev;
  double KontirSor::*szazalek;
  int KontirSor::*tizedes;
};
constexpr Oldal kTart{&KontirSor::tart_szamla, &KontirSor::tart_ft, &KontirSor::tart_dev, &KontirSor::tart_szazalek,
                      &KontirSor::tart_tizedes};
constexpr Oldal kKov{&KontirSor::kov_szamla, &KontirSor::kov_ft, &KontirSor::kov_dev, &KontirSor::kov_szazalek,
                     &KontirSor::kov_tizedes};
const Oldal& oldal_by_letter(char t_k) { return t_k == 'K' || t_k == 'k' ? kKov : kTart; }

//! The amount of a line in the view: forints for "HUF", else the currency amount.
double& osszeg(KontirSor& r, const Oldal& o, bool huf) { return huf ? r.*o.ft : r.*o.dev; }

//! The rows of KONTIR that hold a line on side `o`, in order.
std::vector<KontirSor*> sorai(const Oldal& o) {
  std::vector<KontirSor*> out;
  for (KontirSor& r : posting_state().KONTIR)
    if (!alltrim(r.*o.szamla).empty()) out.push_back(&r);
  return out;
}

double szazalek_osszeg(const std::vector<KontirSor*>& lines, const Oldal& o) {
  double sum = 0;
  for (const KontirSor* r : lines) sum += r->*o.szazalek;
  return round_to(sum, 2);
}

void say(const Uzenet& uzen, std::string_view message) {
  if (uzen) uzen(std::string(message));
}

//! The main amount as step 5 takes it: the cursor side's total unless one was given, then the
//! field when asked. False when the field was left by Esc with nothing to split.
bool foosszeg_beker(const KontirHely& hely, std::string_view currency, bool ask, double& amount) {
  if (amount == 0) amount = FOERTEK(hely.oldal == 'K' ? "K" : "T", currency);
  if (!ask || hely.browse == nullptr) return true;
  // In the totals row under the browse, over the total of the cursor's side.
  const rt::widgets::Browse& b = *hely.browse;
  return ask_value(b.bottom() + 2, b.column_screen_col(hely.oldal == 'K' ? 4 : 1), amount) || amount != 0;
}

//! VAT split of one side that holds a VAT line: two lines take VAT and net, any other count
//! leaves all but the first VAT line alone; a single line on the other side takes the gross.
void afa_oldal(const Oldal& afas, const Oldal& masik, bool huf, double afa, double netto) {
  const std::vector<KontirSor*> lines = sorai(afas);
  if (lines.size() == 2) {
    for (KontirSor* r : lines) osszeg(*r, afas, huf) = is_vat_account(r->*afas.szamla) ? afa : netto;
  } else {
    for (KontirSor* r : lines)
      if (is_vat_account(r->*afas.szamla)) {
        osszeg(*r, afas, huf) = afa;
        break;
      }
  }
  const std::vector<KontirSor*> other = sorai(masik);
  if (other.size() == 1) osszeg(*other[0], masik, huf) = round_to(netto + afa, 2);
}

bool van_afasor(const Oldal& o) {
  for (const KontirSor* r : sorai(o))
    if (is_vat_account(r->*o.szamla)) return true;
  return false;
}

// ---- The cost-object list ---------------------------------------------------------------------

//! One entry of the cost-object window.
struct TemaElem {
  std::string temaszam;  //!< project code (10 characters), "" for the empty placeholder
  std::string nev;       //!< its name, first 30 characters
  double ertek = 0;      //!< forints
};

//! The list the window shows: SHOWBLOCK_TEMA reads it through the browse's column blocks.
std::vector<TemaElem>* g_tema_lista = nullptr;

class TemaListaScope {
 public:
  explicit TemaListaScope(std::vector<TemaElem>& lista) : previous_(g_tema_lista) { g_tema_lista = &lista; }
  ~TemaListaScope() { g_tema_lista = previous_; }
  TemaListaScope(const TemaListaScope&) = delete;
  TemaListaScope& operator=(const TemaListaScope&) = delete;

 private:
  std::vector<TemaElem>* previous_;
};


//! The name of a project code, "" when it is not in `temaszam`.
std::string tema_nev(WorkArea& temaszam, const std::string& kod) {
  if (!framework::area_index(temaszam).seek(rt::core::upper(padr(alltrim(kod), 10)), true)) return {};
  return padr(text(temaszam, "NEV"), 30);
}

double tema_osszesen(const std::vector<TemaElem>& lista) {
  double sum = 0;
  for (const TemaElem& e : lista) sum += e.ertek;
  return round_to(sum, 2);
}

//! The Ins window: a project code and its amount; the entry, none on Esc or without a code.
std::optional<TemaElem> uj_tema() {
  auto& s = rt::term::screen();
  framework::ScopedWindow window(framework::WindowSpec{.top = 20, .left = 20, .height = 5, .width = 50});
  s.say(1, 2, "Témaszám:"_852);
  s.say(2, 2, "Érték   :"_852);
  Value kod(std::string(10, ' '));
  Value ertek = Value::number(0, 2);
  framework::Form form;
  form.field(1, 12, "", kod).name("_TEMA").picture("@!").valid([](rt::widgets::Get& g) {
    std::string code = g.buffer_value().as_text();
    const std::string typed = code;
    const bool ok = masterdata::KODGET_TEMASZAM("N", framework::CodeNamePlace{1, 23, 25}, code);
    if (code != typed) {
      g.var_put(Value(code));
      if (g.has_focus()) g.update_buffer();
    }
    return ok;
  });
  form.field(2, 12, "", ertek)
      .picture(kAmountPicture)
      .when([&] { return !alltrim(kod.as_text()).empty(); })
      .valid([](rt::widgets::Get& g) { return g.buffer_value().as_number() >= 0; });
  framework::bind_kodbe_f3(true);
  framework::READMODAL(form.gets());
  framework::bind_kodbe_f3(false);
  if (rt::term::input().last_key() == keys::K_ESC || alltrim(kod.as_text()).empty()) return std::nullopt;
  return TemaElem{rt::core::upper(padr(alltrim(kod.as_text()), 10)), {}, ertek.as_number()};
}

//! Replaces the `tema` rows of line `szamla`/`t_k` of entry `id` by the list (rule 3). False,
//! with the message, when the entry was deleted meanwhile.
bool tema_felir(const std::string& id, const std::string& szamla, char t_k, const std::vector<TemaElem>& lista) {
  bool gone = false;
  {
    framework::OwnerScope tables("KONYVEL_MUV.TEMAREND");
    WorkArea& tetel = tables.open("tetel", {}, "KM_TETEL");
    framework::area_index(tetel).set_order("tazon");
    WorkArea& tema = tables.open("tema", {}, "KM_TEMA");
    EntryLock entry(tetel, id);
    if (!find_entry(tetel, id)) {
      gone = true;
    } else {
      TEMATORL(id + szamla + t_k);
      for (const TemaElem& e : lista) {
        if (alltrim(e.temaszam).empty()) continue;
        rt::dbf::workspace().select(tema.number());
        framework::ADD_REC();
        framework::REC_LOCK();
        tema.put("TAZON", Value(id));
        tema.put("SZAMLA", Value(szamla));
        tema.put("T_K", Value(std::string(1, t_k)));
        tema.put("TEMASZAM", Value(e.temaszam));
        tema.put("ERTEK", Value::number(round_to(e.ertek, 2), 2));
        tema.commit();
        tema.unlock();
      }
    }
  }
  if (gone) framework::W_UZENET(kTorolveMeanwhile);
  return !gone;
}

}  // namespace

// ---- Main amount ------------------------------------------------------------------------------

bool FOOSSZEG(const KontirHely& hely, std::string_view currency, double amount, bool ask, const Uzenet& uzen) {
  auto& kontir = posting_state().KONTIR;
  const bool huf = currency == "HUF";
  const int d = huf ? 0 : 2;
  if (URESKONTIR()) {
    say(uzen, "Hiányzó kontirozás."_852);
    return false;
  }
  if (services::AFABANSZEREPEL(0)) {
    say(uzen, services::afaban_uzenet());
    return false;
  }
  const std::vector<KontirSor*> tart = sorai(kTart);
  const std::vector<KontirSor*> kov = sorai(kKov);
  for (const KontirSor& r : kontir)
    if (rt::core::contains("*", r.tart_szamla) || rt::core::contains("*", r.kov_szamla)) {
      say(uzen, "Főkönyvi számlaszám * -ot tartalmaz, nem lehet fő összeget megadni."_852);
      return false;
    }
  for (const KontirSor* r : tart)
    if (services::ALABONT(alltrim(r->tart_szamla))) {
      say(uzen, "A T oldal alábontott számlát tartalmaz, nem lehet fő összeget megadni."_852);
      return false;
    }
  for (const KontirSor* r : kov)
    if (services::ALABONT(alltrim(r->kov_szamla))) {
      say(uzen, "A K oldal alábontott számlát tartalma, nem lehet fő összeget megadni."_852);
      return false;
    }

  bool nulla_szazalek = false;
  for (const Oldal* o : {&kTart, &kKov})
    for (KontirSor* r : sorai(*o)) {
      if (r->*o->szazalek == 0) nulla_szazalek = true;
      if (is_vat_account(r->*o->szamla)) r->*o->tizedes = d;
    }

  const bool szazalekos =
      (szazalek_osszeg(tart, kTart) == 100 && szazalek_osszeg(kov, kKov) == 100 && !nulla_szazalek) ||
      (tart.size() == 1 && kov.size() == 1);
  if (szazalekos) {
    if (!foosszeg_beker(hely, currency, ask, amount)) return false;
    if (tart.size() == 1 && kov.size() == 1) {
      osszeg(*tart[0], kTart, huf) = amount;
      osszeg(*kov[0], kKov, huf) = amount;
    } else {
      for (const Oldal* o : {&kTart, &kKov})
        for (KontirSor* r : sorai(*o))
          osszeg(*r, *o, huf) = round_to(amount / 100 * (r->*o->szazalek), r->*o->tizedes);
    }
    const double main = round_to(amount, 2);
    if (main != FOERTEK("T", currency) || main != FOERTEK("K", currency))
      say(uzen,
          "Szétosztás eredménye és megadott főösszeg között kerekítésbeli eltérés kezeléséről;Önnek kell gondoskodnia."_852);
    return true;
  }

  WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  const std::string kulcs = tetel ? padr(text(*tetel, "AFAKULCS"), 2) : std::string("  ");
  const std::string afamod = tetel ? alltrim(text(*tetel, "AFAMOD")) : std::string();
  const bool tart_afa = van_afasor(kTart), kov_afa = van_afasor(kKov);
  if ((!tart_afa && !kov_afa) || kulcs == "AM" || kulcs == "AN" || kulcs == "0 " || alltrim(kulcs).empty() ||
      afamod.starts_with("I")) {
    say(uzen, "Nem lehet a fő összeget szétosztani!"_852);
    return false;
  }
  if (!foosszeg_beker(hely, currency, ask, amount)) return false;
  const double kulcs_ertek = rt::core::val(kulcs).value;
  const double afa_pontos = amount * (1 - 100 / (100 + kulcs_ertek));
  // The deductible part is cut from the exact VAT and rounded once: rounding the VAT first
  // could move the deductible part by a unit.
  const double afa = afamod == "BT"   ? round_to(afa_pontos * 0.7, d)
                     : afamod == "BG" ? round_to(afa_pontos * 0.5, d)
                                      : round_to(afa_pontos, d);
  const double netto = round_to(amount - afa, 2);
  // A VAT line on each side (reverse charge): each side splits into its own net and VAT.
  if (tart_afa) afa_oldal(kTart, kKov, huf, afa, netto);
  if (kov_afa) afa_oldal(kKov, kTart, huf, afa, netto);
  return true;
}

void SZAZALEKSZETOSZTAS(const KontirHely& hely, std::string_view currency) {
  auto& kontir = posting_state().KONTIR;
  if (hely.sor >= kontir.size()) return;
  const bool huf = currency == "HUF";
  int nem_nulla = 0;
  for (const Oldal* o : {&kTart, &kKov})
    for (KontirSor* r : sorai(*o)) nem_nulla += round_to(osszeg(*r, *o, huf), 2) != 0 ? 1 : 0;
  const bool szaz = szazalek_osszeg(sorai(kTart), kTart) == 100 || szazalek_osszeg(sorai(kKov), kKov) == 100;
  const Oldal& o = oldal_by_letter(hely.oldal);
  KontirSor& typed_row = kontir[hely.sor];
  const double typed = osszeg(typed_row, o, huf);
  const double szazalek = typed_row.*o.szazalek;
  if (nem_nulla != 1 || !szaz || typed == 0 || szazalek == 0) return;
  FOOSSZEG(KontirHely{hely.sor, hely.oldal, nullptr}, currency, typed / szazalek * 100, false, Uzenet{});
  if (osszeg(typed_row, o, huf) == typed) return;
  // The typed amount stands; the lines of the same share follow it rather than the rounding.
  for (const Oldal* s : {&kTart, &kKov})
    for (KontirSor* r : sorai(*s))
      if (r->*s->szazalek == szazalek) osszeg(*r, *s, huf) = typed;
}

// ---- Cost objects -----------------------------------------------------------------------------

std::string SHOWBLOCK_TEMA(rt::widgets::Browse& browse, int column) {
  const framework::BrowseCargo* cargo = framework::browse_cargo(browse);
  if (!g_tema_lista || !cargo || cargo->position < 1 ||
      static_cast<std::size_t>(cargo->position) > g_tema_lista->size())
    return {};
  const TemaElem& e = (*g_tema_lista)[static_cast<std::size_t>(cargo->position - 1)];
  switch (column) {
    case 1: return padr(e.temaszam, 10);
    case 2: return padr(e.nev, 30);
    case 3:
      return alltrim(e.temaszam).empty() ? std::string(17, ' ')
                                          : rt::core::transform(Value::number(e.ertek, 2), kAmountPicture);
    default: return {};
  }
}

std::optional<std::string> TEMA_HIBA(std::string_view szamla, double sor_ft, const std::vector<TemaResz>& shares) {
  if (!is_cost_account(szamla)) return "Témaszámot csak 5,8,9-es számlaosztályhoz lehet hozzárendelni."_852;
  if (rt::core::contains("*", szamla)) return "A főkönyvi számla *-ot tartalmaz."_852;
  std::vector<TemaElem> lista;
  for (const TemaResz& r : shares) {
    const std::string kod = rt::core::upper(padr(alltrim(r.temaszam), 10));
    if (alltrim(kod).empty()) continue;
    for (const TemaElem& e : lista)
      if (e.temaszam == kod) return "A témaszámot már felvették a számlaszámhoz, nem került rögzítésre."_852;
    lista.push_back({kod, {}, r.ertek});
  }
  if (tema_osszesen(lista) > round_to(sor_ft, 2))
    return "A témaszám(ok)hoz rendelt összérték nagyobb mint a számlára könyvelt érték."_852;
  return std::nullopt;
}

bool TEMA_FELIR(const std::string& id, std::string_view szamla, char t_k, const std::vector<TemaResz>& shares) {
  std::vector<TemaElem> lista;
  for (const TemaResz& r : shares) lista.push_back({rt::core::upper(padr(alltrim(r.temaszam), 10)), {}, r.ertek});
  return tema_felir(id, padr(szamla, 10), t_k, lista);
}

bool TEMAREND(const KontirHely& hely) {
  auto& kontir = posting_state().KONTIR;
  if (hely.sor >= kontir.size()) return false;
  const Oldal& o = oldal_by_letter(hely.oldal);
  const char t_k = &o == &kKov ? 'K' : 'T';
  const std::string szamla = padr(kontir[hely.sor].*o.szamla, 10);
  const double sor_ft = round_to(kontir[hely.sor].*o.ft, 2);
  if (const std::optional<std::string> hiba = TEMA_HIBA(szamla, sor_ft, {})) {
    framework::W_UZENET(*hiba);
    return false;
  }

  WorkArea* tetel_alias = rt::dbf::workspace().find("TETEL");
  if (!tetel_alias) return false;
  const std::string id = text(*tetel_alias, "TAZON");
  std::vector<TemaElem> lista;
  {
    framework::OwnerScope tables("KONYVEL_MUV.TEMALISTA");
    WorkArea& temaszam = tables.open("temaszam", {}, "KM_TEMASZAM");
    framework::area_index(temaszam).set_order("kod");
    if (!has_project_codes(temaszam)) {
      framework::W_UZENET("Nincs témaszám rendszer kialakítva (Törzsadatállományok)"_852);
      return false;
    }
    WorkArea& tema = tables.open("tema", {}, "KM_TEMA");
    rt::dbf::AreaIndex& index = framework::area_index(tema);
    index.set_order("tema1");
    const std::string kulcs = id + szamla + t_k;
    for (bool on = index.seek(kulcs, false); on && !tema.eof(); tema.skip()) {
      if (rt::core::left(index.current_key(), static_cast<int>(kulcs.size())) != kulcs) break;
      const double ertek = tema.get("ERTEK").as_number();
      if (ertek == 0) continue;
      const std::string kod = text(tema, "TEMASZAM");
      lista.push_back({kod, tema_nev(temaszam, kod), ertek});
    }
  }
  if (lista.empty()) lista.push_back({});

  bool written = false;
  const framework::WindowSpec place{.top = 1, .left = 5, .height = 12, .width = 75,
                                    .title = "Témaszám hozzárendelés -> "_852 + alltrim(szamla)};
  framework::ScopedWindow window(place);
  TemaListaScope scope(lista);
  auto& s = rt::term::screen();
  // Row 0 of the window is its frame: headings from row 1, the rule and the total under the data.
  rt::widgets::Browse browse(1, 1, 9, place.width);
  const std::vector<std::pair<std::string, int>> oszlopok = {{"Témaszám"_852, 10}, {"", 30}, {"Összeg"_852, 17}};
  for (std::size_t i = 0; i < oszlopok.size(); ++i) {
    rt::widgets::BrowseColumn c;
    c.heading = oszlopok[i].first;
    c.width = oszlopok[i].second;
    const int column = static_cast<int>(i) + 1;
    c.value = [&browse, column] { return Value(SHOWBLOCK_TEMA(browse, column)); };
    browse.add_column(std::move(c));
  }
  browse.set_column_separator(" │ "_852);
  browse.set_heading_separator("─┼─"_852);
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(lista.size()));
  framework::attach_array(browse);
  const auto at = [&] { return static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1); };
  const auto recount = [&] { framework::browse_cargo(browse)->count = static_cast<long long>(lista.size()); };
  const auto osszesen = [&] {
    browse.stabilize();  // the amount column has its place only once the browse is laid out
    const int col = browse.column_screen_col(2);
    s.say(browse.bottom() + 1, col, rt::core::replicate("─"_852, 17));
    s.say(browse.bottom() + 2, col, rt::core::transform(Value::number(tema_osszesen(lista), 2), kAmountPicture));
  };

  framework::Menu bar{{.text = "[Új témaszám(Ins)]"_852, .key = keys::K_INS},
                      {.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER},
                      {.text = "[Törlés(Del)]"_852, .key = keys::K_DEL},
                      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar);
  const auto on_key = [&](const framework::MenuKey& key) {
    if (key == framework::MenuKey(keys::K_INS)) {
      std::optional<TemaElem> uj = uj_tema();
      if (!uj) return framework::KeyOutcome::redraw;
      const bool megvan = std::any_of(lista.begin(), lista.end(), [&](const TemaElem& e) {
        return !alltrim(e.temaszam).empty() && padr(alltrim(e.temaszam), 10) == uj->temaszam;
      });
      if (megvan) {
        framework::W_UZENET("A témaszámot már felvették a számlaszámhoz, nem került rögzítésre."_852);
        return framework::KeyOutcome::redraw;
      }
      {
        framework::OwnerScope tables("KONYVEL_MUV.TEMANEV");
        WorkArea& temaszam = tables.open("temaszam", {}, "KM_TEMASZAM");
        framework::area_index(temaszam).set_order("kod");
        uj->nev = tema_nev(temaszam, uj->temaszam);
      }
      if (lista.size() == 1 && alltrim(lista[0].temaszam).empty()) lista[0] = *uj;
      else lista.push_back(*uj);
      recount();
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(keys::K_ENTER)) {
      TemaElem& e = lista[at()];
      if (alltrim(e.temaszam).empty()) return framework::KeyOutcome::handled;
      ask_value(browse.data_top() + browse.row_pos(), browse.column_screen_col(2), e.ertek);
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(keys::K_DEL)) {
      if (alltrim(lista[at()].temaszam).empty()) return framework::KeyOutcome::handled;
      if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I"))
        return framework::KeyOutcome::redraw;
      lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(at()));
      if (lista.empty()) lista.push_back({});
      recount();
      browse.go_top();
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(keys::K_ESC)) {
      std::vector<TemaResz> shares;
      for (const TemaElem& e : lista) shares.push_back({e.temaszam, e.ertek});
      if (const std::optional<std::string> hiba = TEMA_HIBA(szamla, sor_ft, shares)) {
        framework::W_UZENET(*hiba);
        return framework::KeyOutcome::redraw;
      }
      written = tema_felir(id, szamla, t_k, lista);
      return framework::KeyOutcome::close;
    }
    return framework::KeyOutcome::ignored;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .before_wait = osszesen, .on_key = on_key});
  return written;
}

// ---- Checks -----------------------------------------------------------------------------------

bool ELL3(std::string_view szamla) {
  if (!is_vat_account(szamla) || !services::AFABANSZEREPEL(0)) return true;
  framework::W_UZENET("Lezárt időszakú ÁFA bevallás miatt a számlaszám nem vehető fel."_852);
  return false;
}

}  // namespace posting
