// Posting: the exchange rates of a foreign-currency entry, kept as the entry's own rows of
// `arfolyam`: the currency header that asks them, the FIFO batch editor, and the warnings
// against the daily rate lists.
//
//   Rule 1: an entry is an invoice (a sales or purchase journal, a cash entry with a VAT
//           category), valued at its performance date, or a settlement (every other entry, a
//           general-journal entry throughout), valued at its document date.
//   Rule 2: a settlement's valuation mode counts only when currency leaves its bank or cash
//           account: sign "+" with the account on the credit side, "-" on the debit side.
//           Currency coming in is valued at the day's rate, whatever the account's mode.
//   Rule 3: nothing is asked while a lock is held. The rows are written under the entry lock
//           (konyvel.h rule 1), after the entry is found again by its id, each under its own
//           record lock; an entry deleted meanwhile gets no rows and the user is told.
//   Rule 4: an entry keeps one row per rate form, or under FIFO one booking-rate row per
//           batch; a stored rate replaces every row of its form, batches left from an earlier
//           valuation included, so a single rate is never read as a batch.
#include "posting/konyvel_dev.h"

#include <optional>
#include <string>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/kodtabla.h"
#include "posting/field_helpers.h"
#include "posting/konyvel.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

constexpr const char* kRatePicture = "@R 99,999.9999";
constexpr const char* kBatchRatePicture = "@R 99999.9999";

double round4(double value) { return rt::core::round_half_away(value, 4); }

//! The entry in hand: the current record of TETEL, where the line editor stands.
struct Bizonylat {
  std::string tazon;    //!< 6 characters, as the key of `arf2` holds it
  std::string naplo;
  std::string afamod;   //!< trimmed
  std::string dnem;     //!< trimmed, upper case
  std::string kelte;    //!< document date
  std::string teljdat;  //!< performance date

  char fajta() const { return naplo.empty() ? ' ' : naplo[0]; }
  //! Rule 1.
  bool szamla() const { return fajta() == 'E' || fajta() == 'S' || (fajta() == 'P' && !afamod.empty()); }
};

Bizonylat bizonylat() {
  WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (tetel == nullptr) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  Bizonylat b;
  b.tazon = padr(text(*tetel, "TAZON"), 6);
  b.naplo = rt::core::upper(alltrim(text(*tetel, "NAPLO")));
  b.afamod = alltrim(text(*tetel, "AFAMOD"));
  b.dnem = rt::core::upper(alltrim(text(*tetel, "DNEM")));
  b.kelte = alltrim(text(*tetel, "KELTE"));
  b.teljdat = alltrim(text(*tetel, "TELJDAT"));
  return b;
}

//! The rate of the daily list `kulcs` (FORMA + TIPUS + DNEM + DATUM) on exactly that day,
//! leaving out the entry's own rows: they are what is being changed, not a rate set elsewhere.
std::optional<double> napi_lista(const std::string& kulcs, const std::string& tazon) {
  framework::OwnerScope tables("KONYVEL_DEV.NAPI_LISTA");
  WorkArea& arfolyam = tables.open("arfolyam", {}, "KD_ARFOLYAM");
  rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
  index.set_order("arf1");
  for (bool on = index.seek(kulcs, true); on && !arfolyam.eof() && index.current_key() == kulcs; arfolyam.skip())
    if (text(arfolyam, "TAZON") != tazon) return arfolyam.get("ARF").as_number();
  return std::nullopt;
}

//! Warns with `uzenet` when the list `kulcs` holds a rate of that day other than `rate`.
void lista_elteres(const std::string& kulcs, double rate, std::string_view uzenet) {
  const std::optional<double> lista = napi_lista(kulcs, bizonylat().tazon);
  if (lista && round4(*lista) != round4(rate)) framework::W_UZENET(uzenet);
}

//! The bank or cash account a settlement is valued by: the first such account on the debit
//! side of the lines, else the first on the credit side.
struct BankSzamla {
  std::string kod;
  std::string dnem;
  int ertmod = 0;
  bool tartozik = true;  //!< on the debit side
};

std::optional<BankSzamla> bank_szamla() {
  for (const bool tartozik : {true, false}) {
    for (const KontirSor& r : posting_state().KONTIR) {
      const std::string kod = alltrim(tartozik ? r.tart_szamla : r.kov_szamla);
      if (kod.empty()) continue;
      szamlaszaminfo info;
      info.szamlaszam(kod);
      const std::string tipus = rt::core::upper(alltrim(info.tipus.value_or("")));
      if (tipus == "B" || tipus == "P")
        return BankSzamla{kod, alltrim(info.dnem), static_cast<int>(info.ertmod), tartozik};
    }
  }
  return std::nullopt;
}

//! One row of an entry's rates of one form.
struct ArfSor {
  std::string tipus;
  std::string datum;
  double arf = 0;
  double osszeg = 0;
};

//! Replaces the rows of form `forma` of the entry by `sorok` (rules 3 and 4): the old rows are
//! rewritten in place, the surplus deleted, the missing added. False when the entry is gone.
bool arfsorok_csereje(const Bizonylat& b, const std::string& forma, const std::vector<ArfSor>& sorok) {
  bool megvan = true;
  {
    framework::OwnerScope tables("KONYVEL_DEV.ARFSOROK");
    WorkArea& tetel = tables.open("tetel", {}, "KD_TETEL");
    framework::area_index(tetel).set_order("tazon");
    WorkArea& arfolyam = tables.open("arfolyam", {}, "KD_ARFOLYAM");
    rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
    index.set_order("arf2");

    EntryLock lock(tetel, b.tazon);
    megvan = find_entry(tetel, b.tazon);
    if (megvan) {
      const std::string kulcs = b.tazon + forma;
      std::vector<std::uint32_t> regi;
      for (bool on = index.seek(kulcs, true); on && !arfolyam.eof() && index.current_key() == kulcs; arfolyam.skip())
        regi.push_back(arfolyam.recno());
      rt::dbf::workspace().select(arfolyam.number());
      for (std::size_t i = 0; i < sorok.size(); ++i) {
        if (i < regi.size()) {
          arfolyam.go_to(regi[i]);
          framework::REC_LOCK();
          // Rule 6 of konyvel.h: a row that is no longer this entry's is left to its new owner.
          if (!still_keyed(arfolyam, kulcs)) {
            arfolyam.unlock();
            framework::ADD_REC();
            framework::REC_LOCK();
          }
        } else {
          framework::ADD_REC();
          framework::REC_LOCK();
        }
        arfolyam.put("TAZON", Value(b.tazon));
        arfolyam.put("FORMA", Value(forma));
        arfolyam.put("TIPUS", Value(sorok[i].tipus));
        arfolyam.put("DNEM", Value(padr(b.dnem, 3)));
        arfolyam.put("DATUM", Value(padr(sorok[i].datum, 8)));
        arfolyam.put("ARF", Value::number(sorok[i].arf, 4));
        arfolyam.put("OSSZEG", Value::number(sorok[i].osszeg, 2));
        arfolyam.commit();
        arfolyam.unlock();
      }
      for (std::size_t i = sorok.size(); i < regi.size(); ++i) {
        arfolyam.go_to(regi[i]);
        framework::REC_LOCK();
        if (!arfolyam.deleted() && text(arfolyam, "TAZON") == b.tazon && text(arfolyam, "FORMA") == forma)
          arfolyam.blank_and_delete();
        arfolyam.unlock();
      }
    }
  }
  if (!megvan) framework::W_UZENET(kTorolveMeanwhile);
  return megvan;
}

//! EGYSEG of the currency as `devtabla` holds it; 0 when the currency is missing.
double egyseg(const std::string& dnem) {
  framework::OwnerScope tables("KONYVEL_DEV.EGYSEG");
  WorkArea& devtabla = tables.open("devtabla", {}, "KD_DEVTABLA");
  framework::area_index(devtabla).set_order("dev1");
  return framework::area_index(devtabla).seek(padr(dnem, 3), true) ? devtabla.get("EGYSEG").as_number() : 0;
}

//! A rate field's VALID: above 0, then the list warning.
template <class Check>
auto pozitiv_es(Check check) {
  return [check](rt::widgets::Get& g) {
    const double rate = g.buffer_value().as_number();
    return rate > 0 && check(rate);
  };
}

bool esc() { return rt::term::input().last_key() == keys::K_ESC; }

}  // namespace

// ---- Warnings ------------------------------------------------------------------------------------

bool ARFKONTROLL(std::string_view kind, int mode, double rate) {
  framework::TraceFrame frame("ARFKONTROLL");
  const Bizonylat b = bizonylat();
  const bool szla = kind == "szla";
  const std::string datum = szla ? b.teljdat : b.kelte;
  // The registered rate of a year is the list's row of 1 January, as the rate lookup reads it.
  const std::string nap = mode == 3 ? rt::core::left(datum, 4) + "0101" : datum;
  std::string_view uzenet = "A bizonylat kelte napjára már felvett egy eltérő árfolyamot!"_852v;
  if (szla) uzenet = "A teljesítés napjára már felvett egy eltérő árfolyamot!"_852v;
  else if (mode == 1 || mode == 2) uzenet = "Erre a dátumra máshol más árfolyamot határozott meg az értékelési módra!"_852v;
  else if (mode == 3) uzenet = "Erre az évre a most megadottól eltérő nyilvántartási árfolyamot határozott meg!"_852v;
  lista_elteres("1" + std::to_string(mode % 10) + padr(b.dnem, 3) + padr(nap, 8), rate, uzenet);
  return true;
}

bool ARFKONTROLLMNB(double rate) {
  framework::TraceFrame frame("ARFKONTROLLMNB");
  const Bizonylat b = bizonylat();
  lista_elteres("20" + padr(b.dnem, 3) + padr(b.teljdat, 8), rate, "A teljesítés napjára már felvett egy eltérő árfolyamot!"_852v);
  return true;
}

// ---- The currency header ---------------------------------------------------------------------------

void DEVROGZFEJ() {
  framework::TraceFrame frame("DEVROGZFEJ");
  const Bizonylat b = bizonylat();
  if (forintos(b.dnem)) return;
  const bool szamla = b.szamla();
  std::optional<BankSzamla> bank;
  int mod = 0;
  if (!szamla) {
    if (URESKONTIR()) {
      framework::W_UZENET(
          "Kontirozás hiányában nem lehet meghatározni a 'bank/pénztár' számlához tartozó értékelési módot.;Kérem először a kontirozza ki a tételt."_852);
      return;
    }
    bank = bank_szamla();
    if (bank) {
      const std::string elojel = masterdata::BELOJEL();
      const bool kiadas = (elojel == "+" && !bank->tartozik) || (elojel == "-" && bank->tartozik);  // rule 2
      mod = kiadas ? bank->ertmod : 0;
    } else if (b.fajta() == 'B' || b.fajta() == 'P') {
      framework::W_UZENET(
          "A kontirozás nem tartalmazs 'bank/pénztár' típusú számlát.;A számlakeretben hiányosak lehetnek a típus besorolások,;Nem meghatározható az értékelési mód!"_852);
      return;
    }
    // A general-journal settlement without a bank or cash account is valued at the day's rate.
  }
  const bool mnb = szamla && services::ARF_FORMA() == "I";

  bool tarolt = false;
  {
    framework::ScopedWindow window({.top = 25, .left = 10, .height = 8, .width = 60, .title = "Deviza fejrész rögzítése"_852});
    auto& s = rt::term::screen();
    s.say(1, 2, "Devizanem :"_852);
    s.say(1, 14, b.dnem);
    s.say(2, 2, "Egység    :"_852);
    s.say(2, 14, rt::core::alltrim(rt::core::str(egyseg(b.dnem), 4, 0)));
    constexpr int kMezo = 34;
    if (szamla) {
      s.say(4, 2, "Árfolyam a teljesítés napján  :"_852);
      if (mnb) s.say(5, 2, "MNB árfolyam :"_852);
    } else {
      s.say(4, 2, "Árfolyam a kiegyenlítés napján:"_852);
      if (mod != 0) {
        s.say(5, 2, "Értékelési mód                :"_852);
        s.say(5, kMezo, masterdata::KODNEV("ERTMOD", Value(std::to_string(mod))).value_or(""));
      }
    }

    if (!szamla && mod == 1) {
      FIFOROGZITES(bank->kod, bank->dnem);
      tarolt = true;
    } else {
      const std::string datum = szamla ? b.teljdat : b.kelte;
      double sajat = services::MIAZARF(b.dnem, datum, 0, b.tazon);
      if (sajat <= 0) sajat = services::MIAZARF(b.dnem, datum, mod, services::RateQuery{0});
      Value arf = Value::number(std::max(sajat, 0.0), 4);
      Value mnb_arf = Value::number(0, 4);
      if (mnb) {
        double m = services::MNBARF(b.dnem, b.teljdat, b.tazon);
        if (m <= 0) m = services::MNBARF(b.dnem, b.teljdat, services::RateQuery{0});
        mnb_arf = Value::number(std::max(m, 0.0), 4);
      }
      framework::Form form;
      form.field(4, kMezo, "", arf).picture(kRatePicture).valid(pozitiv_es([szamla, mod](double r) {
        return ARFKONTROLL(szamla ? "szla" : "kiegy", mod, r);
      }));
      if (mnb) form.field(5, kMezo, "", mnb_arf).picture(kRatePicture).valid(pozitiv_es(ARFKONTROLLMNB));
      framework::GENERAL_READ(form.gets());

      if (!esc() && arf.as_number() > 0 && (!mnb || mnb_arf.as_number() > 0)) {
        // The registered rate stands for the business year: dated on its last day.
        const std::string nap = mod == 3 ? services::year_end(b.kelte) : datum;
        const std::string tipus = szamla ? "0" : std::to_string(mod);
        tarolt = arfsorok_csereje(b, "1", {{tipus, nap, round4(arf.as_number()), 0}});
        if (tarolt && mnb) arfsorok_csereje(b, "2", {{"0", nap, round4(mnb_arf.as_number()), 0}});
      }
    }
  }
  if (tarolt) services::FEJRESZKIIR();
}

// ---- FIFO batches ----------------------------------------------------------------------------------

framework::EntryPoint<void(std::string account, std::string currency, std::string year)> FIFOLEK("FIFOLEK");

void FIFOROGZITES(std::string_view account, std::string_view currency) {
  framework::TraceFrame frame("FIFOROGZITES");
  const Bizonylat b = bizonylat();
  struct Tetel {
    double arf = 0;
    double osszeg = 0;
    bool ures() const { return arf == 0 && osszeg == 0; }
  };
  std::vector<Tetel> tetelek;
  {
    framework::OwnerScope tables("KONYVEL_DEV.FIFO");
    WorkArea& arfolyam = tables.open("arfolyam", {}, "KD_ARFOLYAM");
    rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
    index.set_order("arf2");
    const std::string kulcs = b.tazon + "1";
    for (bool on = index.seek(kulcs, true); on && !arfolyam.eof() && index.current_key() == kulcs; arfolyam.skip())
      tetelek.push_back({arfolyam.get("ARF").as_number(), arfolyam.get("OSSZEG").as_number()});
  }
  if (tetelek.empty()) tetelek.push_back({});

  {
    framework::ScopedWindow window(
        {.top = 10, .left = 10, .height = 10, .width = 80, .title = "FIFO devizafelhasználás rögzítése"_852});
    auto& s = rt::term::screen();
    // Rate and amount side by side over the batches; the rule and the sum under the amount.
    constexpr int kBal = 2, kArfSzeles = 10, kOsszegSzeles = 17;
    constexpr int kOsszegOszlop = kBal + kArfSzeles + 1;
    rt::widgets::Browse browse(1, kBal, 7, kOsszegOszlop + kOsszegSzeles - 1);
    browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(tetelek.size()));
    framework::BrowseCargo& cargo = *framework::browse_cargo(browse);
    const auto aktualis = [&]() -> Tetel& { return tetelek[static_cast<std::size_t>(cargo.position - 1)]; };
    const auto oszlop = [&](std::string heading, int width, double Tetel::*ertek, const char* picture) {
      rt::widgets::BrowseColumn c;
      c.heading = std::move(heading);
      c.width = width;
      c.value = [&aktualis, ertek, picture] {
        const double v = aktualis().*ertek;
        return Value(v == 0 ? std::string() : rt::core::transform(Value::number(v, 4), picture));
      };
      browse.add_column(std::move(c));
    };
    oszlop("Árfolyam"_852, kArfSzeles, &Tetel::arf, kBatchRatePicture);
    oszlop("Összeg"_852, kOsszegSzeles, &Tetel::osszeg, kAmountPicture);
    browse.set_heading_separator("─"_852);
    framework::attach_array(browse);

    framework::Menu bar{{.text = "[Deviza felhasználás lekérdezés(F2)]"_852, .key = keys::K_F2, .level = -1},
                        {.text = "[Új felvét(Ins)]"_852, .key = keys::K_INS},
                        {.text = "[Módosít(Enter)]"_852, .key = keys::K_ENTER},
                        {.text = "[Töröl(Del)]"_852, .key = keys::K_DEL},
                        {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
    framework::MENUSOR(bar, "defaultszurke", false, false);

    // Enter edits the batch on its row; Esc, or a rate or amount not above 0, keeps the old one.
    const auto szerkeszt = [&] {
      browse.stabilize();
      const int sor = browse.data_top() + browse.row_pos();
      Tetel& t = aktualis();
      Value arf = Value::number(t.arf, 4), osszeg = Value::number(t.osszeg, 2);
      const auto pozitiv = [](rt::widgets::Get& g) { return g.buffer_value().as_number() > 0; };
      framework::Form form;
      form.field(sor, browse.column_screen_col(0), "", arf).picture(kBatchRatePicture).colour(framework::MSZIN(5)).valid(pozitiv);
      form.field(sor, browse.column_screen_col(1), "", osszeg).picture(kAmountPicture).colour(framework::MSZIN(5)).valid(pozitiv);
      framework::READMODAL(form.gets());
      if (!esc() && arf.as_number() > 0 && osszeg.as_number() > 0)
        t = {round4(arf.as_number()), rt::core::round_half_away(osszeg.as_number(), 2)};
      browse.refresh_all();
    };
    const auto on_key = [&](const framework::MenuKey& key) {
      if (!key.is_code()) return framework::KeyOutcome::ignored;
      switch (key.code()) {
        case keys::K_F2:
          // The stored batches only: those in hand are stored on leaving.
          FIFOLEK(std::string(account), std::string(currency), services::UZLETIEV(b.kelte));
          return framework::KeyOutcome::redraw;
        case keys::K_INS:
          if (tetelek.size() != 1 || !tetelek.front().ures()) {
            tetelek.push_back({});
            cargo.count = static_cast<long long>(tetelek.size());
          }
          browse.go_bottom();
          szerkeszt();
          return framework::KeyOutcome::redraw;
        case keys::K_ENTER:
          szerkeszt();
          return framework::KeyOutcome::redraw;
        case keys::K_DEL:
          if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I"))
            return framework::KeyOutcome::handled;
          tetelek.erase(tetelek.begin() + (cargo.position - 1));
          if (tetelek.empty()) tetelek.push_back({});
          cargo.count = static_cast<long long>(tetelek.size());
          cargo.position = std::min(cargo.position, cargo.count);
          browse.refresh_all();
          return framework::KeyOutcome::redraw;
        case keys::K_ESC:
          return framework::KeyOutcome::close;
        default:
          return framework::KeyOutcome::ignored;
      }
    };
    const auto osszesen = [&] {
      double sum = 0;
      for (const Tetel& t : tetelek) sum += t.osszeg;
      s.say(8, kOsszegOszlop, rt::core::replicate("-", kOsszegSzeles));
      s.say(9, kOsszegOszlop, rt::core::transform(Value::number(rt::core::round_half_away(sum, 2), 2), kAmountPicture));
      s.say(9, kOsszegOszlop + kOsszegSzeles + 1, b.dnem);
    };
    framework::run_browse({.browse = &browse, .bar = &bar, .before_wait = osszesen, .on_key = on_key});
  }

  std::vector<ArfSor> sorok;
  for (const Tetel& t : tetelek)
    if (t.arf != 0 && t.osszeg != 0) sorok.push_back({"1", b.kelte, t.arf, t.osszeg});
  arfsorok_csereje(b, "1", sorok);
}

}  // namespace posting
