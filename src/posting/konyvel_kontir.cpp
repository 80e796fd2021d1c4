// Posting: the line editor of one entry and the run of one entry (header form, then lines).
#include "posting/konyvel_kontir.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/esemeny.h"
#include "masterdata/szlaker.h"
#include "masterdata/szurok.h"
#include "posting/field_helpers.h"
#include "posting/konyvel.h"
#include "posting/konyvel_dev.h"
#include "posting/konyvel_ell.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_hiv.h"
#include "posting/konyvel_kp.h"
#include "posting/szlakereso.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_uz.h"

namespace posting {

namespace {

using namespace rt::core::literals;
using framework::MenuItem;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

// Widths of the five columns: debit account and amount, the middle, credit account and amount.
constexpr int kWidths[] = {10, 17, 5, 10, 17};
constexpr int kLeft = 5;
// The name shown above a side is cut to the width of that side's two columns: 10 for the account,
// 1 blank separator and 17 for the amount make 28, so a debit name does not run into the middle
// column.
constexpr int kNameWidth = 28;

// The result is the last screen column, counted inclusively: the widths add up to 59, so 5 + 59 +
// 4 - 1 = 67. Changing a width in kWidths moves the edge by itself, but a sixth column would also
// need a fifth separator here.
int browse_right() {
  int width = 0;
  for (int w : kWidths) width += w;
  return kLeft + width + 4 - 1;  // four one-blank separators
}

rt::term::Attr colour(int n) { return rt::term::attr_of(framework::MSZIN(n)); }

// Reads the record the caller's TETEL area stands on at the moment of the call. Results change
// after a refresh, so a value that must outlive a write has to be copied out first.
std::string tetel_mezo(std::string_view name) { return tetel_area().get(name).as_text(); }

// An empty currency counts as forint, as entries without a currency are posted in forints. The
// view is turned into exactly "HUF" with this test, which the plain comparisons with "HUF"
// elsewhere depend on.
bool forint(std::string_view dnem) {
  const std::string d = alltrim(dnem);
  return d.empty() || d == "HUF";
}

//! A VAT line is kept in whole forints in the forint view, in cents in the currency view.
int tizedes(std::string_view szamla, std::string_view currency) {
  return is_vat_account(szamla) && currency == "HUF" ? 0 : 2;
}

//! One half of a KONTIR row, by side.
struct Fel {
  // The members are references into the row given to fel, so writing through a Fel changes the
  // KONTIR row itself. A Fel must not be kept across an insertion into the array or its
  // replacement, which would leave the references dangling; callers fetch a new one after a form
  // or a table write.
  std::string& szamla;
  double& ft;
  double& dev;
  double& szazalek;
  int& tizedes;
  double& ertek(std::string_view currency) { return currency == "HUF" ? ft : dev; }
};
// Only 'T' chooses the debit half; whatever other letter comes in is taken as credit, so callers
// must pass 'T' or 'K'.
Fel fel(KontirSor& r, char oldal) {
  if (oldal == 'T') return {r.tart_szamla, r.tart_ft, r.tart_dev, r.tart_szazalek, r.tart_tizedes};
  return {r.kov_szamla, r.kov_ft, r.kov_dev, r.kov_szazalek, r.kov_tizedes};
}
//! Empties one half of a row: no account, no amounts, no percentage.
void torol_fel(KontirSor& r, char oldal) {
  Fel f = fel(r, oldal);
  f.szamla.clear();
  f.ft = f.dev = f.szazalek = 0;
  f.tizedes = 0;
}
// The account alone decides: a half with an amount but a blank account counts as empty, and new
// lines and the packing after a deletion may reuse or drop it.
bool ures_fel(const KontirSor& r, char oldal) {
  return alltrim(oldal == 'T' ? r.tart_szamla : r.kov_szamla).empty();
}

// Columns 0 and 1 are debit, the rest credit. The middle column 2 would count as credit too, which
// is one reason the cursor is moved off it before keys are read.
char oldal_of(const rt::widgets::Browse& b) { return b.col_pos() < 2 ? 'T' : 'K'; }
bool szamla_oszlop(const rt::widgets::Browse& b) { return b.col_pos() == 0 || b.col_pos() == 3; }

//! The cost-object key prefix of one line of the current entry.
std::string tema_kulcs(std::string_view szamla, char oldal) {
  // The account is padded to its full 10 characters before the side letter, so "511" on the debit
  // side ends in "511", seven blanks and "T". Without the padding the letter would stand at a
  // different place for each account length and the stored keys would not be matched.
  return tetel_mezo("TAZON") + padr(alltrim(szamla), 10) + std::string(1, oldal);
}

//! Runs an account check on the value being edited; a code its picker chose replaces the
//! typed one in the field.
bool szamla_kod(rt::widgets::Get& g, const std::function<bool(std::string&)>& check) {
  std::string kod = g.buffer_value().as_text();
  const bool jo = check(kod);
  // The write-back depends only on whether the check changed the code, not on its verdict, so a
  // code put in by a picker appears in the field even when a later check refuses it. The code is
  // padded to 10 to fill the field.
  if (kod != g.buffer_value().as_text()) {
    g.var_put(Value(padr(kod, 10)));
    g.update_buffer();
    g.display(rt::term::screen());
  }
  return jo;
}

//! The checks of an account field of the editor; `ell3` adds the closed-return check of a new line.
bool szamla_ervenyes(rt::widgets::Get& g, bool ell3) {
  if (alltrim(g.buffer_value().as_text()).empty()) return false;
  // The order matters: KODGET_SZAMLA may replace the code, and the checks after it must judge the
  // replacement rather than what was typed. The first refusal ends the chain, so the later checks
  // are not run on a refused code.
  return szamla_kod(g, [ell3](std::string& kod) {
    if (!masterdata::KODGET_SZAMLA("I", std::nullopt, kod, true)) return false;
    if (!services::NEMALABONTOTT(alltrim(kod))) return false;
    if (ell3 && !ELL3(kod)) return false;
    return services::AFASZAMLA_ELL(konyveles_state().naplo, alltrim(kod));
  });
}

bool nem_negativ(rt::widgets::Get& g) { return g.buffer_value().as_number() >= 0; }

//! Types the key that opened a field into it as its first character.
void elso_billentyu(int first_key) {
  // The key goes back into the input queue, so this must run before READMODAL, which then reads it
  // as if typed in the field. A digit '5' that opened an amount field becomes its first digit; 0,
  // passed when Enter or Ins opened the field, types nothing.
  if (first_key > 0) rt::term::input().push_back(first_key);
}

//! Runs `write` on the stored entry under its entry lock, once the entry is found again by its
//! id (in an area of its own, selected); the caller's TETEL reads its record again. False (with
//! the message) when another workstation deleted the entry meanwhile.
bool bizonylatba(const std::function<void(framework::OwnerScope& tables, WorkArea& tetel)>& write) {
  WorkArea& caller = tetel_area();
  const std::string id = entry_in_hand();
  bool gone = false;
  {
    framework::OwnerScope tables("KONYVEL.KONTIR_IR");
    WorkArea& tetel = tables.open("tetel", {}, "KK_TETEL");
    framework::area_index(tetel).set_order("tazon");
    EntryLock lock(tetel, id);
    // The entry is looked up only once its lock is held. A lookup before the lock could find an
    // entry that another workstation deletes before the write starts.
    gone = !find_entry(tetel, id);
    if (!gone) {
      rt::dbf::workspace().select(tetel.number());
      write(tables, tetel);
    }
  }
  // The inner block has ended here, so the lock and then the table scope are already destroyed.
  // The caller therefore reads the record as the write left it, and the message below does not
  // keep the entry locked while the user reads it.
  caller.refresh();
  if (gone) framework::W_UZENET(kTorolveMeanwhile);
  return !gone;
}

//! Deletes the stored cost objects of one line of the entry (rule 2). False (with the message)
//! when another workstation deleted the entry meanwhile.
bool tema_torles(std::string_view szamla, char oldal) {
  // The key is built before the entry is locked, from the id in the caller's record and the
  // account as it stood before the change. Callers therefore run this while they still know the
  // old account.
  const std::string kulcs = tema_kulcs(szamla, oldal);
  return bizonylatba([&](framework::OwnerScope&, WorkArea&) { TEMATORL(kulcs); });
}

//! Writes fields of the stored entry (rule 2).
bool tetel_ir(const std::vector<std::pair<std::string, Value>>& mezok) {
  // All fields go in under one record lock, so another workstation that respects the lock does not
  // see half of them changed. With the entry gone nothing is written and the caller gets false.
  return bizonylatba([&](framework::OwnerScope&, WorkArea& tetel) {
    framework::REC_LOCK();
    for (const auto& [name, value] : mezok) tetel.put(name, value);
    tetel.unlock();
  });
}

//! Replaces the custom-filter rows of the current entry by one row per code (rule 2).
void tetszuro_ir(const std::vector<std::string>& kodok) {
  bizonylatba([&](framework::OwnerScope& tables, WorkArea& tetel) {
    const std::string id = tetel.get("TAZON").as_text();
    WorkArea& tetszuro = tables.open("tetszuro", {}, "KK_TETSZURO");
    rt::dbf::AreaIndex& index = framework::area_index(tetszuro);
    index.set_order("tazon");
    // Each round seeks from the start again, because blanking a row takes its id out of the index
    // and would upset a plain skip. The row is checked once more after the lock, since it may have
    // changed between the seek and the lock. The loop ends when no row with this id is found.
    while (index.seek(id, true)) {
      framework::REC_LOCK();
      if (!tetszuro.deleted() && tetszuro.get("TAZON").as_text() == id) tetszuro.blank_and_delete();
      tetszuro.unlock();
    }
    // An empty list leaves the entry with no filter rows, as the old ones are already gone. A code
    // occurring twice in the list gets two rows.
    for (const std::string& kod : kodok) {
      framework::ADD_REC();
      framework::REC_LOCK();
      tetszuro.put("TAZON", Value(id));
      tetszuro.put("KOD", Value(kod));
      tetszuro.commit();
      tetszuro.unlock();
    }
  });
}

//! The posting-date proposal of the company, kept in `razon` and in the module state.
void ajanlas_ir(const std::string& ajanlas) {
  {
    framework::OwnerScope tables("KONYVEL.AJANLAS");
    WorkArea& razon = tables.open("razon", {}, "KK_RAZON");
    // Only the first record of `razon` is used. With an empty table nothing is stored, but the
    // module state below still takes the proposal for the running session.
    razon.go_top();
    if (!razon.eof()) {
      rt::dbf::workspace().select(razon.number());
      framework::REC_LOCK();
      razon.put("AJANLAS", Value(ajanlas));
      razon.unlock();
    }
  }
  konyveles_state().ajanlas = ajanlas;
}

//! The header values of the entry just saved, offered again by F2 of the next header form.
ElozoBizonylat elozo_ertekek() {
  ElozoBizonylat e;
  // Every value is trimmed text, dates included, read from the stored record rather than from the
  // form. The caller runs this only after the lines were written, so an entry that failed to save
  // is not offered as a pattern.
  const auto t = [](std::string_view name) { return alltrim(tetel_mezo(name)); };
  e._KELTEA = t("KELTE");
  e._KONYVELESA = t("KONYVELES");
  e._TELJDATA = t("TELJDAT");
  e._AFADATA = t("AFADAT");
  e._FIZHATA = t("FIZHAT");
  e._SZOVEGA = t("SZOVEG");
  e._BIZSZAMA = t("BIZSZAM");
  e._DNEMA = t("DNEM");
  e.MUN_PARTA = t("KOD");
  e.MAFAKA = t("AFAKULCS");
  e._AFAMODA = t("AFAMOD");
  e._HIVSZAMA = t("HIVSZAM");
  e._FIZMODA = t("FIZMOD");
  e._PFORGA = t("PFORG");
  return e;
}

//! The text of Alt-I: the VAT returns the entry stands in.
std::string afa_informacio() {
  const std::string id = tetel_mezo("TAZON");
  const char fajta = naplo_fajta(konyveles_state());
  const std::string crlf = "\r\n";
  framework::OwnerScope tables("KONYVEL.AFAINFO");
  WorkArea& afaan = tables.open("afaan", {}, "KK_AFAAN");
  rt::dbf::AreaIndex& index = framework::area_index(afaan);
  const auto idoszak = [&] { return services::BEVIDO(alltrim(afaan.get("AFAHONAP").as_text()), true); };
  std::string text;
  // An entry with its own VAT mode is looked up by its id and may stand in several returns. One
  // without it is looked up only in a bank or cash journal and only when it carries a reference,
  // by the id of the settling entry.
  if (!alltrim(tetel_mezo("AFAMOD")).empty()) {
    index.set_order("tazon");
    std::vector<std::string> sorok;
    // The index keeps the rows of one entry together, so the loop stops at the first row with
    // another id instead of reading to the end of the table.
    for (bool on = index.seek(id, true); on && !afaan.eof() && afaan.get("TAZON").as_text() == id; afaan.skip()) {
      std::string sor = idoszak();
      const std::string onr = alltrim(afaan.get("ONRHONAP").as_text());
      if (!onr.empty()) sor += " Önrevizíós időszak:"_852 + services::BEVIDO(onr, true);
      if (!alltrim(afaan.get("PF_TAZON").as_text()).empty()) sor += " (pénzforgalmi szemlélet)"_852;
      sorok.push_back(sor);
    }
    if (!sorok.empty()) {
      text = "A könyvelési tétel a következő áfa bevallásban szerepel:"_852;
      for (const std::string& sor : sorok) text += crlf + sor;
    }
  } else if ((fajta == 'P' || fajta == 'B') && !alltrim(tetel_mezo("HIVSZAM")).empty()) {
    index.set_order("pf_tazon");
    // Only the first matching row is reported here, so the text names one period even when the
    // settlement has several rows.
    if (index.seek(id, true))
      text = "A könyvelési tétel a következő áfa bevallásban szerepel (pénzforgalmi szemlélet):"_852 + crlf + idoszak();
  }
  return text.empty() ? "Nincs ÁFA információ."_852 : text;
}

}  // namespace

// ---- The bar ------------------------------------------------------------------------------------

framework::Menu KONTIRUZTOMB(const KontirSavAllapot& a) {
  // The bar is built from the passed state alone and is more than a display: the editor looks a
  // key up in it and ignores one without an active item. Rights and modes are thus enforced here,
  // and a change to an item's condition changes what the key may do.
  if (a.mode == "lapoz") {
    framework::Menu bar{MenuItem{"[Kilépés(Esc)]"_852, keys::K_ESC}};
    return bar;
  }
  // Whatever writes (into the entry, its lines, its cost objects and filters, or the posting
  // proposal) needs the posting right; a query right only looks.
  const bool jog1 = a.jog == '1';
  // Right '1' may write; '0' has none. Any other value counts as jog_van, which matters only for
  // the V item: it stays active there, and its handler then just shows the data.
  const bool jog_van = a.jog != '0';
  const bool konyvel = a.mode == "konyvel";
  const bool javito = a.mode == "javito";
  const bool kiegy = a.fajta == 'E' || a.fajta == 'S';
  const bool kapcs = a.fajta == 'B' || a.fajta == 'P';
  // The test for an empty VAT mode must precede the look at its first character. A cash entry with
  // mode "B..." or "I..." gets the item active, one with an empty mode does not.
  const bool elolegbol = jog_van && (a.fajta == 'S' || (a.fajta == 'P' && !a.afamod.empty() &&
                                                         (a.afamod[0] == 'B' || a.afamod[0] == 'I')));
  // Outside "konyvel" only the looking keys stay; a correcting entry keeps its header and deletion.
  enum Marad { nem, igen, javitoban };
  framework::Menu bar;
  // An item that may not be used is still put in the bar, only inactive. For F4, marked javitoban,
  // right '1' gives an active item in "konyvel" and "javito" but an inactive one in "lekerdezhet";
  // Alt-X, left at the default nem, is active in "konyvel" alone.
  const auto add = [&](std::string text, MenuKey key, bool aktiv, Marad marad = nem) {
    const bool marad_most = marad == igen || (marad == javitoban && javito);
    bar.push_back(MenuItem{std::move(text), key, aktiv && (konyvel || marad_most)});
  };
  if (!a.deviza_nezet) {
    add("[Fejrész(F1)]"_852, keys::K_F1, jog1, javitoban);
    add("[Gazd. esemény(F2)]"_852, keys::K_F2, jog1);
    add("[Előlegből adódó különbözet jelölés(V)]"_852, "V", elolegbol, igen);
    add("[Bizonylat típus(Alt-J)]"_852, keys::K_ALT_J, jog1);
    add("[Fő összeg(F5)]"_852, keys::K_F5, jog1);
    add("[Új sor(Ins)]"_852, keys::K_INS, jog1);
    add("[Kiválaszt(Enter)]"_852, keys::K_ENTER, jog1);
    add("[Sor törlés(Del)]"_852, keys::K_DEL, jog1);
    add("[Kilépés(Esc)]"_852, keys::K_ESC, true, igen);
    add("[Deviza rész rögzítése(D)]"_852, "D", a.deviza_tetel, igen);
    add("[Egyéni szűrő(Alt-E)]"_852, keys::K_ALT_E, jog1, igen);
    if (kiegy) add("[Kiegyenlítések(Alt-K)]"_852, keys::K_ALT_K, a.kind != 3, igen);
    if (kapcs) add("[Kapcsolódó számla(Alt-S)]"_852, keys::K_ALT_S, true, igen);
    add("[ÁFA információ(Alt-I)]"_852, keys::K_ALT_I, a.kind != 3, igen);
    add("[Számla gyorskereső(Alt-X)]"_852, keys::K_ALT_X, true);
    add("[Törlés(F4)]"_852, keys::K_F4, jog1, javitoban);
    add("[Témaszám(F7)]"_852, keys::K_F7, jog1, igen);
    add("[Számla aktuális egyenleg(F9)]"_852, keys::K_F9, true, igen);
    add("[Megjegyzés(F11)]"_852, keys::K_F11, jog1, igen);
    add("[Könyvelési dátum rögzítése(Alt-N)]"_852, keys::K_ALT_N, jog1 && a.kind != 3);
  } else {
    // The currency view has no items for V, D, F4, F7, F9, Alt-I and Alt-N, so those keys do
    // nothing until Esc brings back the forint view.
    add("[Deviza fejrész(F1)]"_852, keys::K_F1, jog1, javitoban);
    add("[Gazd. esemény(F2)]"_852, keys::K_F2, jog1);
    add("[Bizonylat típus(Alt-J)]"_852, keys::K_ALT_J, jog1);
    add("[Fő összeg(F5)]"_852, keys::K_F5, jog1);
    add("[Új sor(Ins)]"_852, keys::K_INS, jog1);
    add("[Kiválaszt(Enter)]"_852, keys::K_ENTER, jog1);
    add("[Sor törlés(Del)]"_852, keys::K_DEL, jog1);
    add("[HUF-os kontirozáshoz visszalép(Esc)]"_852, keys::K_ESC, true, igen);
    add("[Egyéni szűrő(Alt-E)]"_852, keys::K_ALT_E, jog1, igen);
    if (kiegy) add("[Kiegyenlítések(Alt-K)]"_852, keys::K_ALT_K, a.kind != 3, igen);
    if (kapcs) add("[Kapcsolódó számla(Alt-S)]"_852, keys::K_ALT_S, true, igen);
    add("[Számla gyorskereső(Alt-X)]"_852, keys::K_ALT_X, true);
    add("[Megjegyzés(F11)]"_852, keys::K_F11, jog1, igen);
  }
  framework::fill_bar_rows(bar);
  return bar;
}

// Column 2 holds no editable value, so the cursor jumps on in its direction of travel. Left from
// column 3 lands on 2 with last_col 3 and goes on to 1; Right from 1 lands on 2 with last_col 1
// and goes on to 3. last_col must be kept between calls, or the direction is lost.
void step_over_middle(rt::widgets::Browse& browse, int& last_col) {
  if (browse.col_pos() == 2) {
    if (last_col > 2) browse.left();
    else browse.right();
  }
  last_col = browse.col_pos();
}

// The browse counts rows from 1 and the array from 0, so position 3 becomes row 2. A missing cargo
// or a position of 0 gives row 0, which may not exist either, so callers compare the row with the
// array size first. The result points at the browse and must not outlive it.
KontirHely kontir_hely(rt::widgets::Browse& browse) {
  KontirHely hely;
  const framework::BrowseCargo* cargo = framework::browse_cargo(browse);
  hely.sor = cargo && cargo->position > 0 ? static_cast<std::size_t>(cargo->position - 1) : 0;
  hely.oldal = oldal_of(browse);
  hely.browse = &browse;
  return hely;
}

// ---- Line operations ------------------------------------------------------------------------------

bool MODSOR(rt::widgets::Browse& browse, std::string_view currency, int first_key) {
  // One cell is edited in a form laid over it: an account column changes the code, the others the
  // amount. The result is true when a value was taken over, which tells the editor to redraw;
  // every refusal and Esc gives false and leaves the row as it was.
  auto& kontir = posting_state().KONTIR;
  const KontirHely hely = kontir_hely(browse);
  if (hely.sor >= kontir.size()) return false;
  const char oldal = hely.oldal;
  const int row = browse.data_top() + browse.row_pos();
  const int col = browse.column_screen_col(browse.col_pos());
  const std::string regi = fel(kontir[hely.sor], oldal).szamla;

  if (szamla_oszlop(browse)) {
    Value szamla_ertek(padr(regi, 10));
    framework::Form form;
    form.field(row, col, "", szamla_ertek).name(oldal == 'T' ? "SZLA_T" : "SZLA_K").picture(kAccountPicture)
        .valid([](rt::widgets::Get& g) { return szamla_ervenyes(g, false); });
    framework::Menu bar;
    services::UZ(0, bar);
    elso_billentyu(first_key);
    framework::READMODAL(form.gets());
    framework::bind_kodbe_f3(false);
    if (rt::term::input().last_key() == keys::K_ESC) return false;
    const std::string szamla = alltrim(szamla_ertek.as_text());
    // Typing the same account again counts as no change, so its stored cost objects are not
    // deleted for nothing.
    if (szamla.empty() || szamla == alltrim(regi)) return false;
    // The return is asked only when the first three characters differ and one of the two accounts
    // is a VAT account. From 4661 to 4662 both begin with 466 and the change passes; from 4661 to
    // 5110 AFABANSZEREPEL is asked if either is a VAT account.
    if (rt::core::left(szamla, 3) != rt::core::left(alltrim(regi), 3) && (is_vat_account(regi) || is_vat_account(szamla)) &&
        services::AFABANSZEREPEL(0)) {
      framework::W_UZENET("Lezárt időszakú ÁFA bevallás miatt ez a számlaszám nem adható."_852);
      return false;
    }
    // Cost objects are stored under the account and side, so those of the old account must go
    // before the row takes the new code; afterwards their key could no longer be built from the
    // row. If the entry was deleted meanwhile, the row stays unchanged.
    if (currency == "HUF" && is_cost_account(regi) && !tema_torles(regi, oldal)) return false;
    // The half is fetched only now, after the form and the table writes. The decimals are worked
    // out again with the account, because a VAT account may round differently from the one it
    // replaces.
    Fel f = fel(kontir[hely.sor], oldal);
    f.szamla = padr(szamla, 10);
    f.tizedes = tizedes(szamla, currency);
    return true;
  }

  if (is_vat_account(regi) && services::AFABANSZEREPEL(0)) {
    framework::W_UZENET("Lezárt időszakú ÁFA bevallás miatt a számlához tartozó érték nem módosítható."_852);
    return false;
  }
  if (alltrim(regi).empty()) {
    framework::W_UZENET("Hiányzó főkönyvi számlaszám, értéket nem lehet rögzíteni."_852);
    return false;
  }
  if (regi.find('*') != std::string::npos) {
    framework::W_UZENET("A főkönyvi számlaszám *-ot tartalmaz.;Először a főkönyvi számlaszámot kell pontosítani !"_852);
    return false;
  }
  Value ertek = Value::number(fel(kontir[hely.sor], oldal).ertek(currency), 2);
  framework::Form form;
  form.field(row, col, "", ertek).picture(kAmountPicture).valid(nem_negativ);
  elso_billentyu(first_key);
  framework::READMODAL(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return false;
  fel(kontir[hely.sor], oldal).ertek(currency) = ertek.as_number();

  // Counts the accounts on the edited side, this one included. A single line that is not VAT
  // carries the whole side, so its amount is handed to FOOSSZEG as the main amount. With accounts
  // in two rows db is 2, and SZAZALEKSZETOSZTAS works from the changed line instead.
  int db = 0;
  for (const KontirSor& r : kontir) db += ures_fel(r, oldal) ? 0 : 1;
  if (db == 1 && !is_vat_account(regi)) FOOSSZEG(hely, currency, ertek.as_number(), false, Uzenet{});
  else SZAZALEKSZETOSZTAS(hely, currency);
  FOOSSZEGKIIR(browse, currency);
  return true;
}

bool UJSOR(rt::widgets::Browse& browse, std::string_view currency, int first_key) {
  const char oldal = oldal_of(browse);
  // The form for a new line lies over the first data row, wherever the cursor stands; only the
  // side is taken from the cursor. The line's place in the array is chosen after the form is
  // accepted.
  const int row = browse.data_top();
  const int szamla_col = browse.column_screen_col(oldal == 'T' ? 0 : 3);
  const int ertek_col = browse.column_screen_col(oldal == 'T' ? 1 : 4);
  Value szamla_ertek(rt::core::space(10));
  Value ertek = Value::number(0, 2);
  // Both `when` conditions hold a reference to this bar, so it is declared ahead of the form and
  // must live until READMODAL has returned.
  framework::Menu bar;
  framework::Form form;
  form.field(row, szamla_col, "", szamla_ertek).name(oldal == 'T' ? "SZLA_T" : "SZLA_K").picture(kAccountPicture)
      .when([&bar] { return services::UZ(2, bar); })
      .valid([](rt::widgets::Get& g) { return szamla_ervenyes(g, true); });
  form.field(row, ertek_col, "", ertek).picture(kAmountPicture).when([&bar] { return services::UZ(1, bar); })
      .valid(nem_negativ);
  services::UZ(0, bar);
  elso_billentyu(first_key);
  framework::READMODAL(form.gets());
  framework::bind_kodbe_f3(false);
  // A blank account means the new line was abandoned, just like Esc, and the array is not touched.
  const std::string szamla = alltrim(szamla_ertek.as_text());
  if (rt::term::input().last_key() == keys::K_ESC || szamla.empty()) return false;

  auto& kontir = posting_state().KONTIR;
  URESKONTIR(true);
  // The line takes the first row whose half on this side is free, and a row is added only when
  // there is none. With debit accounts in rows 0 and 1 and a credit account in row 0, a new credit
  // line lands in row 1 beside the second debit. The iterator is taken from insert, as the old one
  // is invalid after it.
  auto hova = std::find_if(kontir.begin(), kontir.end(), [oldal](const KontirSor& r) { return ures_fel(r, oldal); });
  if (hova == kontir.end()) hova = kontir.insert(kontir.end(), KontirSor{});
  Fel f = fel(*hova, oldal);
  f.szamla = padr(szamla, 10);
  f.ertek(currency) = ertek.as_number();
  f.tizedes = tizedes(szamla, currency);
  // A new line breaks any split by percentages: the main amount is split anew.
  for (KontirSor& r : kontir) r.tart_szazalek = r.kov_szazalek = 0;
  return true;
}

bool SORTORLES(rt::widgets::Browse& browse, std::string_view currency) {
  auto& kontir = posting_state().KONTIR;
  const KontirHely hely = kontir_hely(browse);
  if (hely.sor >= kontir.size() || ures_fel(kontir[hely.sor], hely.oldal)) return false;
  // The question comes before the VAT check and the table write, so a refusal changes nothing. The
  // default way out is also a refusal: only the answer "I" goes on.
  if (framework::W_KERDES(22, "Kéri a sor törlést?"_852, "IN") != MenuKey("I")) return false;
  const std::string szamla = fel(kontir[hely.sor], hely.oldal).szamla;
  if (is_vat_account(szamla) && services::AFABANSZEREPEL(0)) {
    framework::W_UZENET("Lezárt időszakú ÁFA bevallás miatt nem törölhető."_852);
    return false;
  }
  // The cost objects are removed from the table at once, while the line itself goes only from the
  // array in memory. They go first because their key needs the account that torles_utan clears; on
  // failure the line stays.
  if (is_cost_account(szamla) && !tema_torles(szamla, hely.oldal)) return false;
  torles_utan(kontir, hely);
  FOOSSZEGKIIR(browse, currency);
  return true;
}

// Each side closes up on its own, so accounts that shared a row may part. From A/X, B/Y, C/- the
// deletion of debit B gives A/X, C/Y: C moves up to the second row and Y stays there. A row number
// past the end deletes nothing but still packs.
void torles_utan(std::vector<KontirSor>& kontir, const KontirHely& hely) {
  if (hely.sor < kontir.size()) torol_fel(kontir[hely.sor], hely.oldal);
  // Both columns packed again: debit halves first in their order, credit halves beside them.
  std::vector<KontirSor> uj;
  for (const KontirSor& r : kontir) {
    if (ures_fel(r, 'T')) continue;
    uj.push_back(r);
    // The copied row brought its credit half along. Left in place, it would count as taken in the
    // second pass, and the same credit line would be added again in another row.
    torol_fel(uj.back(), 'K');
  }
  for (const KontirSor& r : kontir) {
    if (ures_fel(r, 'K')) continue;
    auto hova = std::find_if(uj.begin(), uj.end(), [](const KontirSor& s) { return ures_fel(s, 'K'); });
    if (hova == uj.end()) hova = uj.insert(uj.end(), KontirSor{});
    hova->kov_szamla = r.kov_szamla;
    hova->kov_ft = r.kov_ft;
    hova->kov_dev = r.kov_dev;
    hova->kov_szazalek = r.kov_szazalek;
    hova->kov_tizedes = r.kov_tizedes;
  }
  kontir = std::move(uj);
  // The array is left with at least one row, blank if need be, because the browse needs a row for
  // its cursor.
  if (kontir.empty()) kontir.emplace_back();
}

// ---- The editor ------------------------------------------------------------------------------------

namespace {

//! The running editor: its screen, its bar and the keys.
class Szerkeszto {
 public:
  Szerkeszto(int top, std::string_view mode, std::string_view view, int kind)
      : top_(top),
        mode_(mode),
        kind_(kind),
        k_(konyveles_state()),
        kezben_(entry_in_hand()),
        dnem_(alltrim(tetel_mezo("DNEM"))),
        view_(forint(view) ? std::string("HUF") : alltrim(view)),
        tables_("KONYVEL.KONTIR_TBROWSE"),
        szamla_(tables_.open("szamla", {}, "KK_SZAMLA")),
        browse_(top + 3, kLeft, top + 12, browse_right()) {
    framework::area_index(szamla_).set_order("sz1");
    // Opening the account table must not leave the editor on another work area, so the entry's
    // area is selected again before the lines are loaded.
    rt::dbf::workspace().select(tetel_area().number());
    auto& kontir = posting_state().KONTIR;
    if (kind == 1) kontir.clear();
    else FELTOLT();
    if (kontir.empty()) URESKONTIR(false);
    for (int column = 1; column <= 5; ++column) {
      rt::widgets::BrowseColumn c;
      c.width = kWidths[column - 1];
      // The block captures the editor itself and reads view_ and the array while drawing, so a
      // change of view needs no new columns. It also means the object must not be copied or moved.
      // A position outside the array draws as empty text.
      c.value = [this, column] {
        const long long at = framework::browse_cargo(browse_)->position;
        const auto& rows = posting_state().KONTIR;
        if (at < 1 || at > static_cast<long long>(rows.size())) return Value(std::string());
        return Value(KONTIR_SHBLOCK(static_cast<std::size_t>(at - 1), column, view_));
      };
      browse_.add_column(std::move(c));
    }
    browse_.set_colour_spec("W/B , B/W , BG+/B, GR+/R , W/G , W/B , B/W , N/GR, GR+/B");
    browse_.set_heading_separator("─"_852);
    browse_.set_column_separator(" ");
    framework::BrowseCargo cargo = framework::BrowseCargo::for_array(static_cast<long long>(kontir.size()));
    cargo.cell_mode = true;
    browse_.cargo = cargo;
    framework::attach_array(browse_);
  }

  // Mode "kirak" draws once and returns an empty text without reading a key. Otherwise the loop
  // runs until kezel gives a result: "ok" after the lines were saved, "torolt" after the entry was
  // deleted, and an empty text for the other ways out.
  std::string run() {
    uj_sav();
    rajzol();
    if (mode_ == "kirak") return {};
    for (;;) {
      step_over_middle();
      browse_.stabilize();
      framework::SHOWBAR(browse_);
      show_account_name();
      const MenuKey key = framework::ESEMENYKEZEL(bar_, &browse_, nullptr, true);
      if (std::optional<std::string> result = kezel(key)) return *result;
    }
  }

 private:
  bool deviza_tetel() const { return !forint(dnem_); }
  // dnem_ is the entry's currency and view_ the one on screen. A EUR entry is edited with view_
  // "HUF" or "EUR", so deviza_tetel stays true while deviza_nezet changes; a forint entry gives
  // false for both.
  bool deviza_nezet() const { return view_ != "HUF"; }

  // The bar is a snapshot of the view, the currency, the kind and the VAT mode. After one of them
  // changes this must run again, or keys are allowed or refused by the old state.
  void uj_sav() {
    const std::string afamod = alltrim(tetel_mezo("AFAMOD"));
    bar_ = KONTIRUZTOMB({.mode = mode_,
                         .deviza_nezet = deviza_nezet(),
                         .jog = k_.jog,
                         .kind = kind_,
                         .fajta = naplo_fajta(k_),
                         .deviza_tetel = deviza_tetel(),
                         .afamod = afamod});
  }

  //! Whether `key` chooses an active item of the bar (a key without an active item does nothing).
  bool aktiv(const MenuKey& key) const {
    // Letters match in either case, so "d" chooses "D". The test for a positive code comes first
    // because toupper is undefined for most negative values. An inactive item is passed over as if
    // it were not in the bar.
    return std::any_of(bar_.begin(), bar_.end(), [&](const MenuItem& m) {
      if (!m.active) return false;
      if (m.key.is_letter()) return key.code() > 0 && std::toupper(key.code()) == std::toupper(m.key.code());
      return m.key == key;
    });
  }

  //! The array changed: the browse counts it again and every row and the totals are redrawn.
  void frissit() {
    if (posting_state().KONTIR.empty()) URESKONTIR(false);
    framework::BrowseCargo* cargo = framework::browse_cargo(browse_);
    cargo->count = static_cast<long long>(posting_state().KONTIR.size());
    // After a deletion the cursor may stand past the end: position 5 with 3 rows left becomes 3.
    // The clamp needs a count of at least 1, which is why an empty array is dealt with first.
    cargo->position = std::clamp<long long>(cargo->position, 1, cargo->count);
    browse_.configure();
    browse_.refresh_all();
    browse_.stabilize();
    FOOSSZEGKIIR(browse_, view_);
  }

  //! The whole editor again, after a form or a window that may have covered part of it.
  void rajzol() {
    auto& s = rt::term::screen();
    s.say(top_, 3, rt::core::replicate("─"_852, s.max_col() - 5), colour(1));
    // Drawn only, the lines leave the bar to the screen they stand on.
    if (mode_ != "kirak") framework::MENUSOR(bar_, "defaultszurke", true);
    frissit();
  }

  // The view must be set first, since both the bar and the cells drawn after it are worked out
  // from view_.
  void nezet(const std::string& view) {
    view_ = view;
    uj_sav();
    rajzol();
  }

  //! Keeps the cursor off the middle column, stepping on in the direction it came from.
  void step_over_middle() { posting::step_over_middle(browse_, last_col_); }

  std::string aktualis_szamla() {
    const KontirHely hely = kontir_hely(browse_);
    const auto& kontir = posting_state().KONTIR;
    if (hely.sor >= kontir.size()) return {};
    return hely.oldal == 'T' ? kontir[hely.sor].tart_szamla : kontir[hely.sor].kov_szamla;
  }

  //! The name of the current side's account over that side's columns, the rest of the row blank.
  void show_account_name() {
    auto& s = rt::term::screen();
    const int row = top_ + 2;
    // The whole row is blanked before the name is written, so a shorter name, a blank account or
    // one not found in the account table leaves nothing of the previous name behind.
    s.say(row, kLeft, rt::core::space(browse_right() - kLeft + 1), colour(1));
    const std::string account = alltrim(aktualis_szamla());
    if (account.empty()) return;
    std::string name;
    if (framework::area_index(szamla_).seek(padr(account, 10), true)) name = alltrim(szamla_.get("NEV").as_text());
    const int col = browse_.column_screen_col(oldal_of(browse_) == 'T' ? 0 : 3);
    s.say(row, col < 0 ? kLeft : col, rt::core::left(name, kNameWidth), colour(1));
  }

  // The two checks run in this order, and STELL is not asked once KONTELL has refused. Every
  // operation on the lines passes here before a form opens, so nothing is typed in vain.
  static bool valtoztathato() { return services::KONTELL(true) == 0 && services::STELL(true); }

  //! One key; a result when the editor ends.
  std::optional<std::string> kezel(const MenuKey& key) {
    const int code = key.code();
    // The upper bound of 256 keeps isalpha within the values it is defined for, as key codes of
    // function keys may lie outside them. Letters other than D and V end here without effect.
    const bool betu = key.is_letter() || (key.is_code() && code > 0 && code < 256 && std::isalpha(code));
    if (betu) {
      const int letter = std::toupper(code);
      if (letter == 'D' && aktiv(key)) deviza_gomb();
      if (letter == 'V' && aktiv(key)) return elolegbol();
      return std::nullopt;
    }
    if (!key.is_code()) return std::nullopt;
    if (code >= '0' && code <= '9') {
      // A digit stands for Ins on an empty array and for Enter otherwise, so it needs the matching
      // item to be active. It is then passed on and typed as the first character of the field it
      // opens.
      if (URESKONTIR() ? aktiv(MenuKey(keys::K_INS)) : aktiv(MenuKey(keys::K_ENTER))) sor_gomb(code);
      return std::nullopt;
    }
    if (code == keys::K_ESC) return kilep();
    if (code == keys::K_LEFT) {
      browse_.left();
      return std::nullopt;
    }
    if (code == keys::K_RIGHT) {
      browse_.right();
      return std::nullopt;
    }
    const bool kattintas = code == framework::K_BROWSE_ROW || code == framework::K_BROWSE_CELL;
    // A click first moves the cursor to the clicked place and then goes on as Enter, so the edit
    // below finds the new row and column. It is therefore checked against the Enter item of the
    // bar.
    if (kattintas) framework::browse_navigate(browse_, code);
    // Enter is kept from the browse so that it reaches the switch. Keys the browse uses for moving
    // end here, before the check of the bar, because looking through the lines needs no right.
    if (code != keys::K_ENTER && !kattintas && framework::browse_navigate(browse_, code)) return std::nullopt;
    if (!aktiv(kattintas ? MenuKey(keys::K_ENTER) : key)) return std::nullopt;
    switch (code) {
      case keys::K_INS:
        ujsor(0);
        break;
      case keys::K_ENTER:
      case framework::K_BROWSE_ROW:
      case framework::K_BROWSE_CELL:
        if (valtoztathato() && MODSOR(browse_, view_, 0)) frissit();
        break;
      case keys::K_DEL:
        if (valtoztathato() && SORTORLES(browse_, view_)) frissit();
        break;
      case keys::K_F5: foosszeg(); break;
      case keys::K_F2: gazdasagi_esemeny(); break;
      case keys::K_F1: fejresz(); break;
      case keys::K_F4:
        if (std::optional<std::string> r = torles()) return r;
        break;
      case keys::K_F7:
        if (services::STELL(false)) {
          TEMAREND(kontir_hely(browse_));
          rajzol();
        }
        break;
      case keys::K_ALT_J: bizonylat_tipus(); break;
      case keys::K_ALT_N: ajanlas(); break;
      case keys::K_ALT_E: tetszuro_ir(masterdata::SZURO(2)); break;
      case keys::K_ALT_K: SZLAINFO("kiegy"); break;
      case keys::K_ALT_S: SZLAINFO("szamla"); break;
      case keys::K_ALT_I: afa_info(); break;
      case keys::K_F9: egyenleg(); break;
      case keys::K_F11: megjegyzes(); break;
      case keys::K_ALT_X:
        SZLA_KERES();
        rajzol();
        break;
      default: break;
    }
    return std::nullopt;
  }

  //! Ins, or a digit on an empty array: a new line, then the cursor on its amount.
  void ujsor(int first_key) {
    if (!valtoztathato()) return;
    const char oldal = oldal_of(browse_);
    if (!UJSOR(browse_, view_, first_key)) {
      // The abandoned form had covered the first data row, so the rows are drawn again although
      // the array has not changed.
      browse_.refresh_all();
      return;
    }
    frissit();
    browse_.go_top();
    framework::browse_cargo(browse_)->position = 1;
    browse_.set_col_pos(oldal == 'T' ? 1 : 4);
    // The remembered column follows the cursor set here, so that the next step onto the middle is
    // judged from it: Right from column 1 then goes on to 3.
    last_col_ = browse_.col_pos();
    browse_.refresh_all();
  }

  void sor_gomb(int digit) {
    if (URESKONTIR()) {
      ujsor(digit);
      return;
    }
    if (valtoztathato() && MODSOR(browse_, view_, digit)) frissit();
  }

  //! V: the advance-invoice base is kept only for an entry that passes the check, so its lines
  //! are written first; from then on the entry is an existing one.
  std::optional<std::string> elolegbol() {
    if (mode_ != "konyvel" || k_.jog != '1') {
      V_KUL("lekerd");
      rajzol();
      return std::nullopt;
    }
    if (KILEPELL(kind_) != "ok") {
      framework::W_UZENET("Csak hibátlan könyvelési tételre kérhető az előlegből adódó különbözet jelölés."_852);
      frissit();
      return std::nullopt;
    }
    if (!KONTIRFELIR()) return std::string();
    // The lines are stored by now, so later checks and the rebuilt bar must treat the entry as
    // existing. This comes before the V_KUL call and is not taken back afterwards.
    kind_ = 2;
    V_KUL("rogzit");
    uj_sav();
    rajzol();
    return std::nullopt;
  }

  std::optional<std::string> kilep() {
    // In the currency view Esc only steps back to forints; leaving the editor takes a second Esc,
    // and the closing check runs in the forint view.
    if (deviza_nezet()) {
      nezet("HUF");
      return std::nullopt;
    }
    if (mode_ != "konyvel" || k_.jog != '1') return std::string();
    // The check decides how the editor ends: "kilep" leaves without writing, "biztorl" deletes the
    // entry, "ok" writes the lines. Every other answer keeps the user in the editor, with the rows
    // redrawn because the check may have changed them.
    const std::string eredmeny = KILEPELL(kind_);
    if (eredmeny == "kilep") return std::string();
    if (eredmeny == "biztorl") return BIZTORL() ? std::string("torolt") : std::string();
    if (eredmeny != "ok") {
      frissit();
      return std::nullopt;
    }
    if (!KONTIRFELIR()) return std::string();
    // Taken only after the lines were written, so F2 of the next header offers values of an entry
    // that was really completed.
    k_.elozo = elozo_ertekek();
    return std::string("ok");
  }

  void deviza_gomb() {
    if (deviza_nezet()) return;
    if (services::ARF_KUL_TETEL()) {
      framework::W_UZENET("Bizonylat típusa árfolyam különbözet, nem hívható."_852);
      return;
    }
    const char fajta = naplo_fajta(k_);
    const std::string afamod = alltrim(tetel_mezo("AFAMOD"));
    if ((fajta == 'B' || fajta == 'P') && afamod.empty() && URESKONTIR() && k_.fifo) {
      framework::W_UZENET("Árfolyam értékelési mód miatt kérem kontirozza ki előbb a tételt."_852);
      return;
    }
    nezet(dnem_);
    const bool szamla = fajta == 'E' || fajta == 'S' || (fajta == 'P' && !afamod.empty());
    // Only an entry being posted is asked its rate: the viewing modes and a query right just
    // show the currency.
    if (mode_ == "konyvel" && k_.jog == '1' && szamla &&
        services::MIAZARF(dnem_, tetel_mezo("TELJDAT"), 0, tetel_mezo("TAZON")) == 0) {
      DEVROGZFEJ();
      rajzol();
    }
  }

  void foosszeg() {
    if (!valtoztathato() || services::AFABANSZEREPEL(1)) return;
    const char fajta = naplo_fajta(k_);
    double javaslat = 0;
    // The open amount is proposed only while both sides have no main amount. In a bank or cash
    // journal a forint entry gets nyitott_ft and a currency entry in its own view nyitott_dev; a
    // currency entry in the forint view gets 0 here and is worked out from its rate below.
    if (FOERTEK("T", view_) == 0 && FOERTEK("K", view_) == 0) {
      if (fajta == 'B' || fajta == 'P') javaslat = !deviza_tetel() ? k_.nyitott_ft : deviza_nezet() ? k_.nyitott_dev : 0;
      else if (kind_ == 3 && deviza_nezet() == deviza_tetel()) javaslat = k_.imp_osszeg;
    }
    if (javaslat == 0 && !deviza_nezet() && deviza_tetel()) {
      const std::string id = tetel_mezo("TAZON");
      // The rate answer has two special values: -1 takes the amount from FIFO_OSSZEG, and 0 means
      // no rate, so the proposal stays 0. For a EUR entry with 100 on the debit side and a rate of
      // 400, the forint proposal is the conversion of 100 at 400.
      const double arf = services::MIAZARF(dnem_, tetel_mezo("TELJDAT"), 0, id);
      if (arf == -1) javaslat = services::FIFO_OSSZEG(id, dnem_, true);
      else if (arf != 0) javaslat = services::DEVIZA_FORINTRA(FOERTEK("T", dnem_), arf, dnem_);
    }
    FOOSSZEG(kontir_hely(browse_), view_, javaslat, true, kepernyo_uzenet());
    frissit();
  }

  void gazdasagi_esemeny() {
    auto& kontir = posting_state().KONTIR;
    // Must be remembered before GAZDESEM, which gets the array itself and may fill it. Afterwards
    // it could not be told whether the lines came from the chosen event, and the event's name is
    // offered as text only in that case.
    const bool ures_volt = URESKONTIR();
    std::string nev;
    masterdata::GAZDESEM(k_.naplo, &kontir, k_.jog, &nev);
    rajzol();
    const bool teli = !kontir.empty() && !alltrim(kontir[0].tart_szamla).empty() && !alltrim(kontir[0].kov_szamla).empty();
    // The name goes into the entry only if its text is still blank, so a text typed by the user is
    // kept. The header is redrawn only when the write succeeded.
    if (ures_volt && teli && alltrim(tetel_mezo("SZOVEG")).empty() && !alltrim(nev).empty()) {
      if (tetel_ir({{"SZOVEG", Value(padr(alltrim(nev), 60))}})) services::FEJRESZKIIR(k_.naplo);
    }
  }

  void fejresz() {
    if (deviza_nezet()) {
      DEVROGZFEJ();
      rajzol();
      return;
    }
    if (services::AFABANSZEREPEL(0))
      framework::W_UZENET(
          "A könyvelési tétel ÁFA bevallásban szerepel, csak olyan adat módosítható;ami a bevallást nem érinti!"_852);
    FEJRESZROGZ(2, kind_ == 4);
    // The record is read again before the currency is compared, because the header form may have
    // stored a new one. A changed currency alters whether D is active, so the bar is rebuilt; the
    // view needs no change, as this point is reached only in forints.
    tetel_area().refresh();
    const std::string dnem = alltrim(tetel_mezo("DNEM"));
    if (dnem != dnem_) {
      dnem_ = dnem;
      uj_sav();
    }
    rajzol();
  }

  std::optional<std::string> torles() {
    if (services::AFABANSZEREPEL(1)) return std::nullopt;
    // Unlike the line operations, which stop at any answer but 0, deletion stops outright only at
    // 3. Codes 1 and 2, an opening or closing posting, may still be deleted while their year is
    // open, with a question of their own.
    const int ev = services::KONTELL(false);
    if (ev == 3) {
      services::KONTELL(true);
      return std::nullopt;
    }
    // An opening or closing posting of a year that is no longer open is part of a year end
    // the next year builds on; only the year list removes it, with the rest of that year end.
    if ((ev == 1 || ev == 2) && !services::NYITOTT_EV(alltrim(tetel_mezo("KONYVELES")))) {
      framework::W_UZENET("Lezárt év nyitó vagy záró mérleg bizonylata nem törölhető."_852);
      return std::nullopt;
    }
    const std::string kerdes = ev == 1   ? "A bizonylat NYITÓ MÉRLEG BIZONYLAT;Kéri a bizonylat törlését?"_852
                               : ev == 2 ? "A bizonylat ZÁRÓ MÉRLEG BIZONYLAT;Kéri a bizonylat törlését?"_852
                                         : "Kéri a bizonylat törlését?"_852;
    if (framework::W_KERDES(22, kerdes, "IN") != MenuKey("I")) return std::nullopt;
    return BIZTORL() ? std::string("torolt") : std::string();
  }

  void bizonylat_tipus() {
    if (services::KONTELL(true) != 0 || services::AFABANSZEREPEL(1)) return;
    framework::W_UZENET("Ha ellenkező előjelűre módosítja a bizonylat típust, érinti az ÁFA összesítést."_852);
    const std::string regi = alltrim(tetel_mezo("BIZTIP"));
    const std::string uj = alltrim(masterdata::BIZONYLATTIP(regi));
    if (uj.empty() || uj == regi) return;
    const bool arfkul = services::ARF_KUL_TETEL(uj);
    const char fajta = naplo_fajta(k_);
    if (arfkul && fajta != 'E' && fajta != 'S') {
      framework::W_UZENET("Árfolyam különbözet bizonylat típus, csak Vevő/Szállító naplónál lehet választani."_852);
      return;
    }
    if (arfkul && deviza_tetel()) {
      framework::W_UZENET("Árfolyam különbözet típust csak HUF devizanemű tételre választhat."_852);
      return;
    }
    // Crossing between an exchange-difference type and an ordinary one only warns; the new type is
    // stored all the same. The journal and currency tests above are the ones that refuse.
    if (arfkul != services::ARF_KUL_TETEL(regi))
      framework::W_UZENET("Jó a kiválasztott bizonylat típus?;Kérem ellenőrizze."_852);
    if (tetel_ir({{"BIZTIP", Value(uj)}}))
      rt::term::screen().say(14, 3, masterdata::BIZTIPNEV(uj), colour(5));
  }

  //! F11: the note is stored through the entry's id under its lock (rule 2), and only while the
  //! record the screen read it from still holds that entry.
  void megjegyzes() {
    if (!record_in_hand()) {
      framework::W_UZENET(kTorolveMeanwhile);
      return;
    }
    // No value means the note was left unchanged and nothing is written. An emptied note is still
    // a value and is stored, so a note can be cleared.
    if (const std::optional<std::string> text = services::NOTESZ_SZERKESZT(tetel_mezo("NOTESZ")))
      tetel_ir({{"NOTESZ", Value(*text)}});
  }

  void ajanlas() {
    const std::vector<framework::Answer> valaszok = {{"[ Bizonylat kelte(1) ]", "1"}, {"[ Napi dátum(2) ]"_852, "2"}};
    const MenuKey valasz = framework::W_KERDES(22, "Könyvelés dátumának rögzítésekor az ajánlás:"_852, valaszok);
    // Any other way out of the question leaves the stored proposal as it was.
    if (valasz == MenuKey("1") || valasz == MenuKey("2")) ajanlas_ir(valasz.text());
  }

  void afa_info() {
    std::string text = afa_informacio();
    framework::MemoSpec setup;
    setup.area = framework::MemoArea{15, 5, 30, 95};
    setup.mode = framework::MemoMode::view;
    setup.colour = "N/W , N/W ";
    framework::MEMO(text, setup);
  }

  void egyenleg() {
    const KontirHely hely = kontir_hely(browse_);
    auto& kontir = posting_state().KONTIR;
    if (hely.sor >= kontir.size() || ures_fel(kontir[hely.sor], hely.oldal)) return;
    Fel f = fel(kontir[hely.sor], hely.oldal);
    // The forint amount is passed whatever the view, which fits because F9 has an item only in the
    // forint bar.
    services::SZLAEGY(f.szamla, tetel_mezo("KONYVELES"), tetel_mezo("TAZON"), f.ft, std::string(1, hely.oldal));
  }

  int top_;
  std::string mode_;
  int kind_;
  KonyvelesState& k_;
  //! The entry whose lines are edited, by the id it was opened by: the screen reads its record
  //! again after every write, and that record may meanwhile belong to another entry.
  EntryInHand kezben_;
  std::string dnem_;
  std::string view_;
  // Members are set up in the order they are declared, so this scope must stay ahead of szamla_,
  // which refers to a table opened through it. Swapping the two would use the scope before it
  // exists.
  framework::OwnerScope tables_;
  WorkArea& szamla_;
  rt::widgets::Browse browse_;
  framework::Menu bar_;
  int last_col_ = 0;
};

}  // namespace

std::string KONTIR_TBROWSE(int top, std::string_view mode, std::string_view view, int kind) {
  Szerkeszto szerkeszto(top, mode, view, kind);
  return szerkeszto.run();
}

std::string KONTIROZ(int kind) {
  KonyvelesState& k = konyveles_state();
  // The open amounts belong to the reference of one entry. Cleared here, those of the previous
  // entry cannot turn up as the F5 proposal of this one.
  k.nyitott_ft = 0;
  k.nyitott_dev = 0;
  // Evaluated at each call and not once at the start, because for a new entry the currency is
  // known only after the header was saved and the record found.
  const auto nezet = [] { return forint(tetel_mezo("DNEM")) ? std::string("HUF") : alltrim(tetel_mezo("DNEM")); };
  if (kind == 1) {
    posting_state().KONTIR.clear();
    // Draws the empty editor as a background for the header form. The entry does not exist yet, so
    // nothing is edited and the result is not used.
    KONTIR_TBROWSE(kKontirTop, "kirak", "HUF", 1);
    if (!FEJRESZROGZ(1, false)) return "megszakitotta";
    WorkArea& tetel = tetel_area();
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    // The search by id needs the "tazon" order, and the order in use before is put back even when
    // the entry is not found, so that the caller's area goes on as it was.
    const std::uint32_t order = index.order_number();
    index.set_order("tazon");
    const bool found = find_entry(tetel, k.uj_tazon);
    index.set_order(order);
    if (!found) return "megszakitotta";
    services::FEJRESZKIIR(k.naplo);
    return KONTIR_TBROWSE(kKontirTop, "konyvel", nezet(), 1);
  }
  services::FEJRESZ(k.naplo);
  services::FEJRESZKIIR(k.naplo);
  if (kind != 2) return KONTIR_TBROWSE(kKontirTop, "konyvel", nezet(), kind);
  std::string mode = "konyvel";
  // KONTELL is asked first, so an entry it refuses is only looked at, whatever STELL would say. If
  // STELL refuses, an entry with a blank STORNO opens as "javito", which keeps F1 and F4, and one
  // with a filled STORNO as "stornozott", which does not.
  if (services::KONTELL(true) != 0) mode = "lekerdezhet";
  else if (!services::STELL(true)) mode = alltrim(tetel_mezo("STORNO")).empty() ? "javito" : "stornozott";
  // An existing entry opens in the forint view even if it has a currency; D leads from there to
  // the currency view.
  return KONTIR_TBROWSE(kKontirTop, mode, "HUF", 2);
}

}  // namespace posting
