// Cash vouchers of the petty-cash program posted as entries (pbiz.h).
#include "posting/pbiz.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/esemeny.h"
#include "posting/field_helpers.h"
#include "posting/konyvel_ablak.h"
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
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

namespace {

namespace keys = rt::term;
using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;

//! The cash account every voucher posting names.
constexpr const char* kPenztarSzamla = "381";
// Shared by the line amounts and the total of the voucher window. It has eleven digits before the
// point, the limit kLegnagyobbOsszeg sets for a line when the voucher is read, so the two change
// together.
constexpr const char* kOsszegKep = "@R 99,999,999,999.99";


//! A posting template of the cash journal: its name, VAT category and rate and its splits.
struct Sablon {
  // Becomes the entry's text unless the voucher has a single line with a text of its own.
  std::string nev;
  std::string afamod;
  std::string afakulcs;
  std::vector<KontirSor> sorok;  //!< debit splits in the debit halves, credit splits in the credit halves
};

// Draws on two sources: esemeny_sorai gives the name and the splits and decides whether the
// template exists, GAZDESEM adds the VAT fields. An empty or unknown code gives none; a template
// without a GAZDESEM record is still returned, with both VAT fields empty.
std::optional<Sablon> sablon(const std::string& naplo, const std::string& kod) {
  if (kod.empty()) return std::nullopt;
  Sablon s;
  if (!masterdata::esemeny_sorai(naplo, kod, s.sorok, s.nev)) return std::nullopt;
  framework::OwnerScope tables("PBIZ.SABLON");
  WorkArea& gazdesem = tables.open("gazdesem", {}, "PB_GAZDESEM");
  rt::dbf::AreaIndex& index = framework::area_index(gazdesem);
  index.set_order("gazdesem");
  // The key is two parts of three characters, only the journal upper-cased here: journal "p1" with
  // code "A" is sought as "P1 A  ". Without the padding the code would slide into the journal's
  // part.
  if (index.seek(padr(rt::core::upper(naplo), 3) + padr(kod, 3), true)) {
    s.afamod = alltrim(text(gazdesem, "AFAMOD"));
    s.afakulcs = alltrim(text(gazdesem, "AFAKULCS"));
  }
  return s;
}

//! One side of a template's splits over `amount` (step 6): the whole amount on the first split
//! when the percentages sum to 0, else each split its share at its decimals.
void szetoszt(PbizMunka& m, const Sablon& s, bool tartozik, double amount) {
  // Only the percentages of the side in hand are summed, so one side may go by percentages while
  // the other puts everything on its first account.
  double osszes = 0;
  for (const KontirSor& r : s.sorok) osszes += tartozik ? r.tart_szazalek : r.kov_szazalek;
  bool elso = true;
  for (const KontirSor& r : s.sorok) {
    const std::string& szamla = tartozik ? r.tart_szamla : r.kov_szamla;
    // A split without an account on this side is passed over before `elso` is cleared, so with
    // percentages of 0 the whole amount goes to the first split that has an account.
    if (alltrim(szamla).empty()) continue;
    const double szazalek = tartozik ? r.tart_szazalek : r.kov_szazalek;
    const int tizedes = tartozik ? r.tart_tizedes : r.kov_tizedes;
    // With 60 and 40 percent, 5000 gives 3000 and 2000. With all percentages 0 the first account
    // gets 5000 and each later one 0, which still makes a row in FELV. Each share is rounded by
    // itself, at its own split's decimals.
    const double resz = rt::core::round_half_away(osszes == 0 ? (elso ? amount : 0) : amount / 100 * szazalek, tizedes);
    FELV(m, tartozik ? "T" : "K", alltrim(szamla), resz);
    elso = false;
  }
}

//! The warning window of step 9.
void figyelmeztet(const std::vector<std::string>& figyelmeztetesek) {
  if (figyelmeztetesek.empty()) return;
  const std::string crlf = "\r\n";
  std::string szoveg = "Figyelmeztetés:"_852 + crlf + crlf;
  for (std::size_t i = 0; i < figyelmeztetesek.size(); ++i) szoveg += (i ? crlf : "") + figyelmeztetesek[i];
  framework::MemoSpec setup;
  setup.area = framework::MemoArea{20, 5, 35, 95};
  setup.mode = framework::MemoMode::view;
  setup.colour = "N/W , N/W ";
  framework::MEMO(szoveg, setup);
}

std::string datum(const std::string& d) {
  // A text that is no date is shown as it stands, since the field may be a character one in the
  // petty-cash table; "20240315" becomes "2024.03.15".
  return rt::core::stod(d) == 0 ? d : rt::core::transform(Value(d), "@R 9999.99.99");
}

}  // namespace

void FELV(PbizMunka& munka, std::string_view side, std::string account, double amount) {
  account = alltrim(account);
  // An account that already carries a mark skips the chart, so it does not gain a second one.
  if (!account.empty() && !marked_account(account)) {
    framework::OwnerScope tables("PBIZ.FELV");
    WorkArea& szamla = tables.open("szamla", {}, "PB_SZAMLA");
    framework::area_index(szamla).set_order("sz1");
    // A 10-character code keeps its first 9: SZAMLA is 10 wide, and a cut mark would leave a
    // code the chart lacks unmarked.
    if (!account_in_chart(szamla, account, 1) || services::ALABONT(account))
      account = (account.size() >= 10 ? account.substr(0, 9) : account) + "*";
  }
  // Any side other than "T" or "t" counts as credit.
  auto& sorok = rt::core::upper(std::string(side)) == "T" ? munka.tartozik : munka.kovetel;
  // The search runs after the marking, so amounts meet under the code as it will be written. New
  // accounts go to the end, and this order of first appearance is the order of the entry's lines.
  const auto it = std::find_if(sorok.begin(), sorok.end(), [&](const PbizMunka::Sor& s) { return s.szamla == account; });
  if (it == sorok.end()) sorok.push_back({account, amount});
  else it->ertek += amount;
}

// Writes nothing, so it can be refused or repeated freely. Each value falls back in steps: the
// text, for example, is the single line's own, else the template's name, else a standard text for
// the kind of voucher.
std::optional<PbizJavaslat> pbiz_javaslat(const HpBizonylat& b, const std::string& naplo,
                                          const std::function<void(const std::string&)>& uzen) {
  const rt::core::DayNumber kelte = rt::core::stod(b.fej.kelte);
  // The text must come back unchanged from the conversion: besides texts that are no date, this
  // refuses a date written in any form but "yyyymmdd", which the entry's fields are filled with
  // below.
  if (kelte == 0 || rt::core::dtos(kelte) != b.fej.kelte) {
    uzen("A pénztárbizonylat kelte hibás: "_852 + b.fej.kelte);
    return std::nullopt;
  }
  PbizJavaslat j;
  j.kelte = b.fej.kelte;
  j.konyveles = b.fej.kelte;
  j.bizszam = b.fej.sorszam;
  // Step 1.
  if (!services::ELL2(kelte)) {
    j.konyveles = rt::core::dtos(rt::core::today());
    j.figyelmeztetesek.push_back("Kontirozás után a könyvelés dátumát ellenőrizze!"_852);
  }
  // Step 2: the first line with an account, or with a template of the journal.
  std::string bizonylat_szamla;
  // The loop stops at the first hit, so at most one of the account and the template is set, and
  // step 6 chooses its branch by that. A line with an unknown code is passed over: with such a
  // line first and account 511 on the second, the voucher goes by 511.
  std::optional<Sablon> fo_sablon;
  for (const HpTetel& t : b.sorok) {
    if (!t.szamla.empty()) {
      bizonylat_szamla = t.szamla;
      break;
    }
    if ((fo_sablon = sablon(naplo, t.kontirkod))) break;
  }
  if (fo_sablon) j.szoveg = fo_sablon->nev;
  // Step 3.
  if (b.sorok.size() == 1 && !b.sorok.front().szoveg.empty()) j.szoveg = b.sorok.front().szoveg;
  // Step 4.
  const bool bevetel = b.fej.b_k == "B";
  if (j.szoveg.empty()) j.szoveg = bevetel ? "Pénztárba befizetés"_852 : "Pénztárból kifizetés"_852;
  // Either field is enough to make this a VAT entry with a performance date. A template with a
  // rate but no category gets "EB" on a receipt and "BB" on a payment; one with only a category
  // leaves the rate empty.
  if (fo_sablon && (!fo_sablon->afakulcs.empty() || !fo_sablon->afamod.empty())) {
    j.afakulcs = fo_sablon->afakulcs;
    j.teljdat = b.fej.kelte;
    j.afamod = !fo_sablon->afamod.empty() ? fo_sablon->afamod : (bevetel ? "EB" : "BB");
  }
  if (!b.fej.ugyfel.empty()) {
    const std::string nev = services::VSZP(b.fej.ugyfel, "nev");
    // A single blank from VSZP is taken as no such partner; the code is then left out of the entry
    // and the warning below is given.
    if (nev != " ") j.kod = b.fej.ugyfel;
  }
  // Step 5.
  if (j.kod.empty() && (!b.fej.ugyfel.empty() || !b.fej.nev.empty()))
    j.figyelmeztetesek.push_back("A partnert a törzsből nem lehetett beazonosítani.("_852 + b.ugyfel_nev + ")");
  // Step 6.
  const std::string penztar_oldal = bevetel ? "T" : "K";
  // A receipt debits the cash account and credits the other side, a payment the reverse.
  const std::string masik_oldal = bevetel ? "K" : "T";
  double osszes = 0;
  for (const HpTetel& t : b.sorok) osszes += t.ertek;
  PbizMunka m;
  if (!bizonylat_szamla.empty()) {
    // A line without an account joins the voucher's first one. A payment with 3000 on 511 and 2000
    // on no account gives debit 511 5000, credit 381 5000.
    for (const HpTetel& t : b.sorok) FELV(m, masik_oldal, t.szamla.empty() ? bizonylat_szamla : t.szamla, t.ertek);
    FELV(m, penztar_oldal, kPenztarSzamla, osszes);
  } else if (!fo_sablon) {
    FELV(m, penztar_oldal, kPenztarSzamla, osszes);
    // All lines go under the same bare mark, so they gather in one row holding the voucher's
    // total, for the line editor to name the account.
    for (const HpTetel& t : b.sorok) FELV(m, masik_oldal, "*", t.ertek);
  } else {
    for (const HpTetel& t : b.sorok) {
      std::optional<Sablon> sajat = t.kontirkod.empty() ? std::nullopt : sablon(naplo, t.kontirkod);
      // A line whose code is missing or unknown uses the voucher's main template. The reference
      // points into `sajat`, which lives until the end of this pass.
      const Sablon& s = sajat ? *sajat : *fo_sablon;
      // The template supplies both sides, so the cash account is not added here as in the other
      // two branches.
      szetoszt(m, s, true, t.ertek);
      szetoszt(m, s, false, t.ertek);
    }
  }
  // Step 8: the work lists paired into line rows.
  const std::size_t sorok = std::max(m.tartozik.size(), m.kovetel.size());
  // Rows are paired by position only, and the shorter side runs out first: one debit of 5000
  // against credits of 3000 and 2000 gives two rows, the second with an empty debit half.
  for (std::size_t i = 0; i < sorok; ++i) {
    KontirSor r;
    if (i < m.tartozik.size()) {
      r.tart_szamla = m.tartozik[i].szamla;
      r.tart_ft = rt::core::round_half_away(m.tartozik[i].ertek, 2);
    }
    if (i < m.kovetel.size()) {
      r.kov_szamla = m.kovetel[i].szamla;
      r.kov_ft = rt::core::round_half_away(m.kovetel[i].ertek, 2);
    }
    j.kontir.push_back(std::move(r));
  }
  return j;
}

// The order matters: proposal and line check first, then the voucher's link, the header, and last
// the lines. The header must be committed before the caller's own work area looks for it.
std::optional<std::string> pbiz_felir(const std::filesystem::path& folder, const HpBizonylat& b,
                                      const std::string& naplo, std::vector<std::string>& figyelmeztetesek,
                                      const std::function<void(const std::string&)>& uzen) {
  std::optional<PbizJavaslat> j = pbiz_javaslat(b, naplo, uzen);
  if (!j) return std::nullopt;
  // Rule 2: a line that cannot be written refuses the voucher before its link and header.
  if (const std::optional<std::string> hiba = KONTIR_HIBA(j->kontir)) {
    uzen(*hiba);
    return std::nullopt;
  }
  std::string id;
  {
    framework::OwnerScope tables("PBIZ.FELIR");
    WorkArea& tetel = tables.open("tetel", {}, "PB_TETEL");
    framework::area_index(tetel).set_order("tazon");
    // Both callbacks run under the voucher header's record lock. The first tells whether an
    // existing link names an entry, the second takes a new id only once the voucher proved free,
    // so a refused one uses up none. `id` comes back as the new id or as that of the entry already
    // posted.
    const HpKapcsolas kapcsolas = hp_kapcsolat_beir(
        folder, b, [&](const std::string& link) { return find_entry(tetel, padr(link, 6)); },
        [] { return services::RAZON_FG("tazon"); }, id);
    if (kapcsolas == HpKapcsolas::konyvelt) {
      uzen("A pénztárbizonylat már könyvelve, azonosító: "_852 + id);
      return std::nullopt;
    }
    if (kapcsolas == HpKapcsolas::hiba) {
      uzen("Hiányos adatbázis a HP rendszerben."_852);
      return std::nullopt;
    }
    // Rule 3: the header under the new entry's lock, the lines after it by the line writer.
    EntryLock lock(tetel, id);
    // ADD_REC and REC_LOCK name no area and act on the selected one, so this table has to be
    // selected before them.
    rt::dbf::workspace().select(tetel.number());
    framework::ADD_REC();
    framework::REC_LOCK();
    const std::pair<const char*, std::string> mezok[] = {
        {"TAZON", id},           {"NAPLO", naplo},        {"KELTE", j->kelte},       {"KONYVELES", j->konyveles},
        {"SZOVEG", j->szoveg},   {"BIZSZAM", j->bizszam}, {"DNEM", "HUF"},           {"KONYVTIPUS", "S"},
        {"AFAKULCS", j->afakulcs}, {"TELJDAT", j->teljdat}, {"AFAMOD", j->afamod}, {"KOD", j->kod}};
    for (const auto& [name, value] : mezok) tetel.put(name, Value(value));
    tetel.commit();
    tetel.unlock();
  }
  KonyvelesState& k = konyveles_state();
  k.uj_tazon = id;
  WorkArea& caller = tetel_area();
  rt::dbf::AreaIndex& index = framework::area_index(caller);
  const std::uint32_t order = index.order_number();
  // The search needs the id order; the caller's own order is put back whether or not the entry was
  // found, so its browse keeps its sequence.
  index.set_order("tazon");
  const bool found = find_entry(caller, id);
  index.set_order(order);
  if (!found) {
    uzen(std::string(kTorolveMeanwhile));
    return std::nullopt;
  }
  const EntryInHand in_hand(id);
  // KONTIRFELIR takes no arguments: the lines reach it through the posting state, so they must be
  // there before the call.
  posting_state().KONTIR = j->kontir;
  if (!KONTIRFELIR()) return std::nullopt;
  // Handed over only after the lines are written; on a refusal the caller's list stays as it was.
  figyelmeztetesek = std::move(j->figyelmeztetesek);
  return id;
}

bool PBIZKONT(const std::filesystem::path& folder, const HpBizonylat& b, const std::string& naplo) {
  framework::TraceFrame frame("PBIZKONT");
  std::vector<std::string> figyelmeztetesek;
  const auto uzen = [](const std::string& m) { framework::W_UZENET(m); };
  if (!pbiz_felir(folder, b, naplo, figyelmeztetesek, uzen)) return false;
  figyelmeztet(figyelmeztetesek);
  return true;
}

bool PSORSZAM(const std::filesystem::path& folder, std::vector<PenztarSor>& penztarak, const std::string& naplo,
              std::string& oldal) {
  framework::TraceFrame frame("PSORSZAM");
  if (penztarak.empty()) return false;
  framework::ScopedWindow full(framework::WindowSpec{});
  // Step 1: the desk.
  std::size_t desk = 0;
  // A single desk is taken without asking. The pick list counts from 1 and gives less than 1 when
  // nothing was chosen.
  if (penztarak.size() > 1) {
    std::vector<std::string> sorok;
    for (const PenztarSor& p : penztarak) sorok.push_back(alltrim(p.kod) + " - " + alltrim(p.nev));
    const int chosen = framework::TBRTOMB(sorok, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
    if (chosen < 1) return false;
    desk = static_cast<std::size_t>(chosen - 1);
  }
  PenztarSor& p = penztarak[desk];
  // Step 2: the kind.
  const int kind = framework::TBRTOMB({"Kiadás"_852, "Bevétel"_852}, {},
                                      framework::PickSpec{.title = alltrim(p.kod) + " pénztár"_852,
                                                          .start_row = oldal == "B" ? 2 : 1});
  if (kind < 1) return false;
  oldal = kind == 2 ? "B" : "K";
  // In this list `nyito` holds the desk's last payment number and `zaro` its last receipt number.
  // The reference makes the assignment below reach the caller's list.
  double& utolso = oldal == "K" ? p.nyito : p.zaro;
  // Step 3: the number.
  double szam = utolso == 0 ? 0 : utolso + 1;
  {
    framework::ScopedWindow window({.top = 10, .left = 10, .height = 10, .width = 50});
    auto& s = rt::term::screen();
    const int top = 11, left = 12;
    s.say(top + 1, left, "Pénztár: "_852 + alltrim(p.kod) + " " + alltrim(p.nev));
    s.say(top + 2, left, oldal == "K" ? "Kiadás"_852 : "Bevétel"_852);
    framework::Form form;
    Value mezo = Value::number(szam, 0);
    form.field(top + 4, left, "Sorszám:"_852, mezo).picture("9999999");
    framework::GENERAL_READ(form.gets());
    // Leaving with Esc comes before the number is stored, so the desk's next offer does not
    // change.
    if (rt::term::input().last_key() == keys::K_ESC) return false;
    szam = std::floor(mezo.as_number());
  }
  // Kept before the voucher is looked up, so a number that does not exist counts as used too:
  // after 12 the next offer is 13.
  utolso = szam;
  // Steps 4 and 5.
  HpBizonylat b;
  switch (hp_bizonylat(folder, p.kod, oldal[0], static_cast<long>(szam), b)) {
    case HpKeres::hianyos: framework::W_UZENET("Hiányos adatbázis a HP rendszerben."_852); return false;
    case HpKeres::nincs: framework::W_UZENET("Nincs ilyen sorszámú pénztárbizonylat."_852); return false;
    case HpKeres::megvan: break;
  }
  // Step 7's refusal before the window.
  if (b.sorok.empty()) {
    framework::W_UZENET("Nem rögzítettek adatot a pénztárbizonylatra."_852);
    return false;
  }
  // Steps 6 and 7: the voucher and its lines.
  double osszes = 0;
  for (const HpTetel& t : b.sorok) osszes += t.ertek;
  std::size_t at = 0;
  // The columns read the row through `at`, which the list moves by `l.current`. The voucher has at
  // least one line by now and its lines do not change while the window is open, so the index stays
  // valid.
  const auto sor = [&]() -> const HpTetel& { return b.sorok[at]; };
  ArrayList l;
  l.window = {.top = 10, .left = 5, .height = 15, .width = 90,
              .title = (oldal == "K" ? "Kiadási"_852 : "Bevételi"_852) + " pénztárbizonylat"_852};
  l.rows = b.sorok.size();
  l.current = &at;
  l.rect = std::array<int, 4>{4, 1, 12, 88};
  l.colour_spec = "W/B , B/W , W+/R , GR+/G  , GR+/G , N/W  ";
  l.columns = {{"", 2, [&] { return rt::core::str(sor().sor, 2, 0); }},
               {"Kk.", 4, [&] { return sor().kontirkod; }},
               {"Fők.sz"_852, 8, [&] { return sor().szamla; }},
               {"Szöveg"_852, 40, [&] { return sor().szoveg; }},
               {"Összeg"_852, 17, [&] { return rt::core::transform(Value::number(sor().ertek, 2), kOsszegKep); }}};
  l.bar = {{.text = "[Kontirozás(Enter)]"_852, .key = keys::K_ENTER}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  // `drawn` keeps the heading and the total to the first wait; they do not depend on the current
  // row.
  bool drawn = false, posted = false;
  l.before_wait = [&] {
    if (drawn) return;
    drawn = true;
    auto& s = rt::term::screen();
    s.say(1, 1, "Sorszám    Kelte    Ügyfél                           Stornó     Könyvelve"_852);
    // The values under their headings: number, date, customer code and name, cancellation, entry.
    s.say(2, 1, padr(b.fej.sorszam, 9) + padr(datum(b.fej.kelte), 11) + padr(b.fej.ugyfel, 7) +
                     padr(rt::core::left(b.ugyfel_nev, 23), 24) + padr(datum(b.fej.storno), 13) + padr(b.fej.tazon, 6));
    // Window rows and columns. Under the amount column: the list's left edge and the four
    // columns before it, each with its one-character separator.
    s.say(13, 1 + 3 + 5 + 9 + 41, rt::core::transform(Value::number(osszes, 2), kOsszegKep));
  };
  l.own_key = [&](int key) {
    // The window closes whether or not the posting succeeded; `posted` carries the result out, and
    // stays false after Esc.
    if (key == keys::K_ENTER) {
      posted = PBIZKONT(folder, b, naplo);
      return KeyOutcome::close;
    }
    return key == keys::K_ESC ? KeyOutcome::close : KeyOutcome::ignored;
  };
  run_array_list(l);
  return posted;
}

}  // namespace posting
