// Posting: the header form of one entry and its field helpers (the bar, F2, the proposals of
// the reference, the posting date and the currency).
//
//   Rule 1: the form's variables carry the names the F3 dispatcher and F2 look fields up by
//           (`_KELTE`, `MUN_PART`, ...); KODBE_VSZ is published for the partner picker.
//   Rule 2: F10 hands the values to the store (FEJTAROL); a refused store shows the form again
//           with every value as typed.
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/dnemek.h"
#include "masterdata/fizmod.h"
#include "masterdata/vsz.h"
#include "posting/field_helpers.h"
#include "posting/konyvel_ablak.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_hiv.h"
#include "posting/szlakereso.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/names.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
namespace keys = rt::term;

namespace {


// An empty text gives the empty date, and `datum_szoveg` turns that back into "", so a date left
// blank survives the trip through the form.
Value datum_ertek(const std::string& yyyymmdd) { return Value::date(rt::core::stod(yyyymmdd)); }
// The text form of an empty date is blanks, not "". It is folded to "" here because `FejAdat`
// marks a missing date that way.
std::string datum_szoveg(const Value& v) {
  const std::string d = rt::core::dtos(v.as_date());
  return blank(d) ? std::string() : d;
}

//! The bar items of the form; F3's item is greyed on fields without a list.
framework::Menu fej_sav(bool elozo_fg, bool lista) {
  framework::Menu bar;
  bar.push_back({.text = "[Listából(F3)]"_852, .key = keys::K_F3, .active = lista});
  if (elozo_fg) bar.push_back({.text = "[Előző bizonylat(F2)]"_852, .key = keys::K_F2});
  bar.push_back({.text = "[Számla gyorskereső(Alt-X)]"_852, .key = keys::K_ALT_X});
  bar.push_back({.text = "[ (OK) ]", .key = keys::K_ENTER});
  bar.push_back({.text = "[Nyugtázás(F10)]"_852, .key = keys::K_F10});
  bar.push_back({.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC});
  // With F2's item the labels outgrow one row: they go on two, each whole.
  framework::fill_bar_rows(bar);
  return bar;
}

//! The reference of `hivszam` in entries of kind `fajta`: its currency, "" when none.
std::string hivszam_dnem(rt::dbf::WorkArea& area, std::string_view kulcs) {
  // The caller builds the key to suit the table: the padded reference plus a journal letter for
  // `tetel`, the padded reference alone for `anal_fej`.
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.set_order("hivszam");
  // A reference that is not found and one found with a blank currency both give "", so `DNEMALAP`
  // goes on to its next place in either case.
  return index.seek(kulcs, true) ? alltrim(area.get("DNEM").as_text()) : std::string();
}

}  // namespace

// The result is true in every mode, so the call can stand as a whole WHEN or as the last term of a
// condition, as the two rate fields use it.
bool K_UZ(int mode, framework::Menu& bar, bool elozo_fg) {
  if (mode == 0) {
    bar = fej_sav(elozo_fg, true);
    framework::bind_kodbe_f3(true);
    // The line editor's bar (up to four rows, F1 opens this form over it) goes first, so that
    // none of its items stays under the form's own.
    for (int offset = -3; offset <= 0; ++offset) framework::MENUSORT(offset);
  } else {
    // The item's look and the key binding change together; setting only one would show F3 as
    // usable where it does nothing, or the reverse.
    for (framework::MenuItem& item : bar)
      if (item.key == framework::MenuKey(keys::K_F3)) item.active = mode == 2;
    framework::bind_kodbe_f3(mode == 2);
  }
  framework::GETMENUSOR(bar);
  return true;
}

// Once the user has changed the field, its value differs from `alap` and nothing is typed, so
// coming back to the field does not overwrite the entry. A blank prefix types nothing either.
void LEPTET(rt::widgets::Get& g, const std::string& elotag, const std::string& alap) {
  // Typing the prefix over itself puts the cursor right after it.
  if (!blank(elotag) && g.var_get().as_text() == alap) rt::term::input().push_back_text(alltrim(elotag));
}

// The comparison ignores case and outer blanks, and any other content is left alone. With prefix
// "ab" and document number "12 ", a field holding "AB" becomes "AB12" padded to 30. With a blank
// prefix, an empty field takes the document number alone.
void FELAJANL(rt::widgets::Get& g, const std::string& elotag, const std::string& bizszam) {
  if (upper_trim(g.var_get().as_text()) != upper_trim(elotag)) return;
  g.var_put(Value(padr(rt::core::upper(alltrim(elotag) + alltrim(bizszam)), 30)));
  g.update_buffer();
  g.display(rt::term::screen());
}

// The date is assigned without looking at the old value: confirming the document date again
// replaces a posting date typed in the meantime. A changed entry (mode 2) keeps its own.
void AJANLAT(int mode, const KonyvelesState& k, const std::string& kelte, Value& konyveles) {
  if (mode == 1 && k.ajanlas == "1") konyveles = datum_ertek(kelte);
}

std::string DNEMALAP(int mode, char fajta, const FejAdat& f) {
  if (mode != 1 || blank(f.hivszam)) return {};
  // Besides a bank entry ('B'), only a cash entry ('P') without a VAT category qualifies; one with
  // a category gets no proposal.
  if (!(fajta == 'B' || (fajta == 'P' && blank(f.afamod)))) return {};
  // The padding puts the journal letter at a fixed place in the key: "ab1" becomes "AB1", 27
  // blanks and then "E", 31 characters in all.
  const std::string hiv = padr(rt::core::upper(f.hivszam), 30);
  framework::OwnerScope tables("KONYVEL.DNEMALAP");
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
  // The order decides: an 'E' entry's currency wins over a 'V' entry's, and `anal_fej` is opened
  // only when neither gives one.
  for (const char* masik : {"E", "V"})
    if (std::string d = hivszam_dnem(tetel, hiv + masik); !d.empty()) return d;
  rt::dbf::WorkArea& anal = tables.open("anal_fej", framework::data_state().PATH1);
  return hivszam_dnem(anal, hiv);
}

bool FEJ_ATVETEL(const KonyvelesState& k) {
  rt::widgets::Get* g = framework::GETACTIVE();
  // Without a field in edit or a previous document, F2 changes nothing and no Enter is sent.
  if (g == nullptr || !k.elozo) return false;
  const ElozoBizonylat& e = *k.elozo;
  // The flag tells whether the field holds a date value. `_KELTE` has false although it is a date,
  // because the form edits it as text. A field missing here, such as `TAFAK` or the unnamed ones,
  // ignores F2.
  const std::map<std::string, std::pair<const std::string*, bool>> mezok = {
      {"_KELTE", {&e._KELTEA, false}},   {"_KONYVELES", {&e._KONYVELESA, true}}, {"_TELJDAT", {&e._TELJDATA, true}},
      {"_AFADAT", {&e._AFADATA, true}},  {"_FIZHAT", {&e._FIZHATA, true}},       {"_SZOVEG", {&e._SZOVEGA, false}},
      {"_BIZSZAM", {&e._BIZSZAMA, false}}, {"_DNEM", {&e._DNEMA, false}},        {"MUN_PART", {&e.MUN_PARTA, false}},
      {"MAFAK", {&e.MAFAKA, false}},     {"_AFAMOD", {&e._AFAMODA, false}},      {"_HIVSZAM", {&e._HIVSZAMA, false}},
      {"_FIZMOD", {&e._FIZMODA, false}}};
  const auto it = mezok.find(g->name());
  if (it == mezok.end()) return false;
  const auto& [ertek, datum] = it->second;
  // Text is padded to the field's present length, so the taken value does not change the field's
  // width.
  g->var_put(datum ? datum_ertek(*ertek) : Value(padr(*ertek, static_cast<int>(g->var_get().as_text().size()))));
  g->update_buffer();
  g->display(rt::term::screen());
  // The Enter goes through the key buffer, so the field's own VALID judges the taken value just as
  // it would a typed one.
  rt::term::input().push_back(keys::K_ENTER);
  return true;
}

bool FEJRESZROGZ(int mode, bool elozo_fg) {
  framework::TraceFrame frame("FEJRESZROGZ");
  KonyvelesState& k = konyveles_state();
  const char fajta = naplo_fajta(k);
  const bool szamla = fajta == 'E' || fajta == 'S';
  const bool afas = szamla || fajta == 'P' || fajta == 'V';
  k.nyitott_ft = 0;
  k.nyitott_dev = 0;
  // A new entry offers F2 whatever the caller passed; for a changed entry the caller decides.
  elozo_fg = elozo_fg || mode == 1;

  rt::dbf::WorkArea* ceg = rt::dbf::workspace().find("partner");
  // When the `partner` table is not open or stands at its end, the company counts as "N".
  const std::string ceg_pforg = ceg && !ceg->eof() ? alltrim(ceg->get("PFORG").as_text()) : "N";
  FejAdat f = mode == 1 ? uj_fej(k, ceg_pforg) : tarolt_fej();
  // Set after `tarolt_fej`, whose result replaces the whole structure. It must be known before
  // `csillag`, which decides which fields are built.
  if (mode == 2) f.lezart = services::AFABANSZEREPEL(0);
  // Only the pair "N" and 'E' drops the box; a company with "N" still gets it in an 'S', 'P' or
  // 'V' journal.
  const bool pforg_doboz = !(ceg_pforg == "N" && fajta == 'E');
  const bool csillag = afas && !f.lezart;  // the fields a closed VAT return stands on
  // This and `kelte_alap` keep the values from before any typing; `LEPTET` compares with them to
  // see whether a field is still untouched.
  const std::string hiv_alap = f.hivszam;
  const std::string kelte_alap = f.kelte;
  const std::string elotag = k.elotag(fajta);

  rt::core::NameScope names;
  names.bind("KODBE_VSZ", Value(true));

  auto& s = rt::term::screen();
  services::FEJRESZ(k.naplo);
  if (mode == 2) {
    s.say(3, 15, f.tazon);
    if (fajta != 'B' && !blank(f.mun_part)) s.say(10, 15, padr(services::VSZP(f.mun_part, "nev"), 30));
  }
  framework::Menu bar;
  K_UZ(0, bar, elozo_fg);

  std::vector<std::string> pforg_nevek;
  std::vector<framework::CodePair> pforg_parok;
  bool mentve = false;
  // Each turn builds a new form from `f`. The loop ends on a successful store or on Esc; after a
  // refused store it goes round with the typed values.
  for (;;) {
    // Widths as the table holds them: a field is as wide as its text.
    f.kelte = padr(f.kelte, 8);
    f.szoveg = padr(f.szoveg, 60);
    f.bizszam = padr(f.bizszam, 30);
    f.hivszam = padr(f.hivszam, 30);
    f.mun_part = padr(f.mun_part, 10);
    f.fizmod = padr(f.fizmod, 1);
    f.afamod = padr(f.afamod, 2);
    f.mafak = padr(f.mafak, 2);
    f.tafak = padr(f.tafak, 2);
    f.dnem = padr(f.dnem, 3);
    // Dates are edited in these variables, not in `f`, and are copied back after the read. They
    // must outlive the form, whose fields refer to them. `sorjel` is only a blank for the field
    // that opens the row picker.
    Value konyveles = datum_ertek(f.konyveles), teljdat = datum_ertek(f.teljdat), afadat = datum_ertek(f.afadat),
          fizhat = datum_ertek(f.fizhat), sorjel(std::string(" "));

    framework::Form form;
    auto uz = [&](int m) { return [&bar, elozo_fg, m] { return K_UZ(m, bar, elozo_fg); }; };
    // The VALID of the document date holds this by reference, because the posting-date field does
    // not exist yet when that VALID is made. It is set to 1 below, before the read starts.
    std::size_t konyveles_mezo = 0;
    form.field(4, 15, "", f, &FejAdat::kelte).name("_KELTE").picture("@R 9999.99.99")
        .when([&](rt::widgets::Get& g) {
          K_UZ(1, bar, elozo_fg);
          if (mode == 1) LEPTET(g, k.evelotag, kelte_alap);
          return true;
        })
        .valid([&](rt::widgets::Get& g) {
          // The check takes the text from the edit buffer. Only an accepted date reaches
          // `AJANLAT`, and the posting date is then redrawn because it changed outside its own
          // field.
          const std::string kelte = g.buffer_value().as_text();
          if (!KELTE_ELL(kelte)) return false;
          AJANLAT(mode, k, kelte, konyveles);
          form.gets()[konyveles_mezo].display(s);
          return true;
        });
    konyveles_mezo = form.gets().size();
    form.field(5, 15, "", konyveles).name("_KONYVELES").when(uz(1)).valid([](rt::widgets::Get& g) {
      return services::ELL2(g.buffer_value().as_date());
    });
    form.field(6, 15, "", f, &FejAdat::szoveg).name("_SZOVEG").picture("@S30").when(uz(1));
    form.field(7, 15, "", f, &FejAdat::bizszam).name("_BIZSZAM").when(uz(1));
    // The WHEN runs after the document number has been entered above, so an invoice journal can
    // build the reference from it. In a new 'P' or 'V' entry only the prefix is typed, and the
    // user goes on from there.
    form.field(8, 15, "", f, &FejAdat::hivszam).name("_HIVSZAM").picture("@R!").when([&](rt::widgets::Get& g) {
      K_UZ(2, bar, elozo_fg);
      if (szamla) FELAJANL(g, elotag, f.bizszam);
      if ((fajta == 'P' || fajta == 'V') && mode == 1) LEPTET(g, elotag, hiv_alap);
      return true;
    }).valid([](rt::widgets::Get& g) { return HIVSZAMELL(g.buffer_value().as_text()); });
    if (fajta != 'B') {
      const std::string part_mode = szamla ? "I" : "N";
      form.field(9, 15, "", f, &FejAdat::mun_part).name("MUN_PART").picture("@R!").when(uz(2))
          .valid([part_mode](rt::widgets::Get& g) {
            return torzs_kod(g, [&](std::string& kod) {
              return masterdata::KODGET_PART(part_mode, framework::CodeNamePlace{10, 15, 30}, kod, true);
            });
          });
    }
    // The list box edits a row number, not the code. `LB_FELT` finds the row of `f.pforg`, and
    // `LB_KOD` turns the chosen row back into a code after the read.
    Value pforg_sor = Value::number(1, 0);
    if (csillag && pforg_doboz) {
      int selected = 1, bottom = 0, right = 0;
      framework::LB_FELT("INN", pforg_nevek, pforg_parok, f.pforg, selected, 3, 68, bottom, right);
      std::vector<framework::ListBoxItem> items;
      for (const auto& [code, name] : pforg_parok) items.emplace_back(name, code);
      pforg_sor = Value::number(selected, 0);
      auto box = framework::_LISTBOX_(3, 68, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {},
                                      true, false);
      // Opened by Space or Alt-Down, not on entry: an open list would swallow the Esc of F10.
      box->autoDropDown = false;
      form.field(3, 68, "", pforg_sor).listbox(box).when(uz(2));
    }
    // For an entry in a closed return these fields are not created at all, so their values in `f`
    // cannot be edited here and reach the store as loaded.
    if (csillag) {
      form.field(4, 68, "", teljdat).name("_TELJDAT").when(uz(1));
      form.field(5, 68, "", afadat).name("_AFADAT").when(uz(1));
    }
    if (szamla) form.field(6, 68, "", fizhat).name("_FIZHAT").when(uz(1));
    if (szamla || fajta == 'V')
      form.field(7, 68, "", f, &FejAdat::fizmod).name("_FIZMOD").picture("@R!").when(uz(2))
          .valid([](rt::widgets::Get& g) {
            return torzs_kod(g, [](std::string& kod) { return masterdata::KODGET_FIZMOD("N", std::nullopt, kod); });
          });
    if (csillag) {
      // The category takes index size(), so the rate is one further and the technical rate two.
      // With ten fields before it, they are 10, 11 and 12. These three fields must stay adjacent
      // and in this order, or the VALID redraws the wrong ones.
      const std::size_t mafak_mezo = form.gets().size() + 1;
      form.field(8, 68, "", f, &FejAdat::afamod).name("_AFAMOD").picture("@R! XX").when(uz(2))
          .valid([&, mafak_mezo](rt::widgets::Get& g) {
            if (!framework::KODGET("N", std::nullopt, g, "AFAKAT")) return false;
            // The check runs on a copy carrying the category just typed, since `AFAMODELL` may
            // change the rates. A refusal thus leaves `f` untouched; only an accepted category
            // passes its rates on.
            FejAdat probe = f;
            probe.afamod = g.buffer_value().as_text();
            if (!AFAMODELL(fajta, probe)) return false;
            f.mafak = padr(probe.mafak, 2);
            f.tafak = padr(probe.tafak, 2);
            form.gets()[mafak_mezo].display(s);
            form.gets()[mafak_mezo + 1].display(s);
            return true;
          });
      auto kulcs_ell = [](rt::widgets::Get& g) {
        return framework::KODGET("N", std::nullopt, g, "AFAKULCS") && services::AFABE(g.buffer_value().as_text());
      };
      // The blank test comes first: without a category the field is skipped and the bar is not
      // redrawn for it.
      form.field(8, 85, "", f, &FejAdat::mafak).name("MAFAK").picture("@R! XX")
          .when([&] { return !blank(f.afamod) && K_UZ(2, bar, elozo_fg); })
          .valid(kulcs_ell);
      form.field(9, 85, "", f, &FejAdat::tafak).name("TAFAK").picture("@R! XX")
          .when([&] { return (alltrim(f.afamod) == "BF" || alltrim(f.afamod) == "BK") && K_UZ(2, bar, elozo_fg); })
          .valid(kulcs_ell);
      // This field is never edited: its WHEN opens the row picker and returns false. It stands
      // after the category and the rates because the picker needs both.
      form.field(10, 63, "", sorjel).when([&] {
        K_UZ(1, bar, elozo_fg);
        return AFASOR_HOZZARENDEL(alltrim(f.afamod), f.afasor, alltrim(afasor_kulcs(f)), 1);
      });
    }
    form.field(13, 15, "", f, &FejAdat::dnem).name("_DNEM").picture("@R!")
        .when([&](rt::widgets::Get& g) {
          K_UZ(2, bar, elozo_fg);
          if (fajta == 'B' || fajta == 'P' || fajta == 'V') {
            // The lookup runs each time the field is entered, so a currency found through the
            // reference replaces whatever stands there. An empty result leaves the field alone.
            if (const std::string d = DNEMALAP(mode, fajta, f); !d.empty()) {
              g.var_put(Value(padr(d, 3)));
              g.update_buffer();
              g.display(s);
            }
          }
          return true;
        })
        .valid([](rt::widgets::Get& g) {
          return torzs_kod(g, [](std::string& kod) { return masterdata::KODGET_DNEM("I", std::nullopt, kod); });
        });

    rt::term::input().set_key(keys::K_F2, [&k, elozo_fg](const rt::term::KeyCall&) {
      if (elozo_fg) FEJ_ATVETEL(k);
    });
    // The quick search runs inside the read and gives the form back as it found it.
    rt::term::input().set_key(keys::K_ALT_X, [](const rt::term::KeyCall&) { SZLA_KERES(); });
    framework::NYUGTAZ_READ(form.gets(), &bar, mentve);

    // Copied back before the outcome is looked at, so that a refused store shows the dates as
    // typed too.
    f.konyveles = datum_szoveg(konyveles);
    f.teljdat = datum_szoveg(teljdat);
    f.afadat = datum_szoveg(afadat);
    f.fizhat = datum_szoveg(fizhat);
    // The same condition as for building the box. Without the box the code list is empty, and
    // `f.pforg` must keep its loaded value.
    if (csillag && pforg_doboz) {
      bool changed = false;
      framework::LB_KOD(static_cast<int>(pforg_sor.as_number()), f.pforg, pforg_parok, changed);
    }
    if (mentve) {
      // The store gets a trimmed copy. `f` keeps the padded values as typed, whatever a refused
      // store has changed in the copy.
      FejAdat tarolando = f;
      for (std::string* t : {&tarolando.mun_part, &tarolando.fizmod, &tarolando.afamod, &tarolando.mafak,
                             &tarolando.tafak, &tarolando.dnem, &tarolando.pforg})
        *t = alltrim(*t);
      if (FEJTAROL(tarolando, k, kepernyo_uzenet())) {
        f = tarolando;
        break;
      }
      // The flag is also the function's result, so it may stay true only for a header that was
      // really stored.
      mentve = false;
      continue;
    }
    if (rt::term::input().last_key() == keys::K_ESC) {
      k.gyors = false;
      if (mode == 2) services::FEJRESZKIIR(k.naplo);
      break;
    }
  }
  // The last field visited may have left F3 bound, so it is released on both ways out, after a
  // store and after Esc.
  framework::bind_kodbe_f3(false);
  HMKIVESZ("letorol", "");
  return mentve;
}

bool AFASOR_HOZZARENDEL(std::string_view afamod, std::array<std::string, 3>& sorok, std::string_view kulcs,
                        int elrendezes) {
  // Without a category the rows and the screen stay as they are.
  if (blank(afamod)) return false;
  const std::vector<services::AfaSor> lista = services::AFASOROK_FELTOLT();
  auto kod = [&](std::size_t i) { return padr(alltrim(lista[i].AFASOR), 4); };
  // One mark for each list row, under the same index. The browse changes the marks directly, so
  // neither vector may be resized or reordered while it runs.
  std::vector<bool> jel(lista.size(), false);
  bool van_sor = false;
  for (const std::string& sor : sorok) van_sor = van_sor || !blank(sor);
  // A code stands in the list once per rate: the row of the entry's rate is marked, else the
  // code's first row, so that a code is named once however many rates its rows split it into.
  const auto jelol = [&](const std::string& sor) {
    // Say a code stands at rows 4 and 5 with rates A and B. Rate B marks row 5; rate C matches
    // neither, so row 4 is marked. A code absent from the list marks nothing.
    std::optional<std::size_t> elso_sor;
    for (std::size_t i = 0; i < lista.size(); ++i) {
      if (kod(i) != sor) continue;
      if (alltrim(lista[i].AFAKULCS) == alltrim(kulcs)) {
        jel[i] = true;
        return;
      }
      if (!elso_sor) elso_sor = i;
    }
    if (elso_sor) jel[*elso_sor] = true;
  };
  // Rows already chosen take precedence; the proposal for category and rate is used only when all
  // three are blank.
  if (van_sor) {
    for (const std::string& sor : sorok)
      if (!blank(sor)) jelol(padr(alltrim(sor), 4));
  } else {
    for (const std::string& sor : afasor_alap(afamod, kulcs)) jelol(sor);
  }

  // The cursor starts on the first marked row.
  const auto elso = std::find(jel.begin(), jel.end(), true);
  services::ReturnRowBrowse valaszto{
      .rows = &lista,
      .marks = &jel,
      .bar = {{.text = "[ÁFA bevallás sorhoz hozzárendel/levesz(Enter)]"_852, .key = keys::K_ENTER},
              {.text = "[Folytatás, kilépés(Esc)]"_852, .key = keys::K_ESC}},
      .start = elso == jel.end() ? 0 : static_cast<std::size_t>(elso - jel.begin()),
      .on_key = [&](std::size_t at, const framework::MenuKey& key) {
        if (key == framework::MenuKey(keys::K_ENTER)) {
          if (rt::core::contains("F", lista[at].JELLEG)) framework::W_UZENET("Nem választható, címsor."_852);
          else jel[at] = !jel[at];
          return framework::KeyOutcome::redraw;
        }
        if (key != framework::MenuKey(keys::K_ESC)) return framework::KeyOutcome::ignored;
        // Marks are counted, not codes: two marked rows of one code with different rates count as
        // two. Esc closes the picker only with one to three marks, so the picker cannot be left
        // with none.
        const auto db = std::count(jel.begin(), jel.end(), true);
        if (db == 0) {
          framework::W_UZENET("Min. egy bevallás sort ki kell jelölni."_852);
          return framework::KeyOutcome::redraw;
        }
        if (db > 3) {
          framework::W_UZENET("Egy könyvelési tételt max. 3 bevallás sorhoz lehet hozzárendelni."_852);
          return framework::KeyOutcome::redraw;
        }
        return framework::KeyOutcome::close;
      }};
  services::browse_return_rows(valaszto);

  std::size_t n = 0;
  // The old codes are dropped only now, after the marks were made from them. The new ones follow
  // the list's order, not the order of marking, and each code is taken once: marks on two rows of
  // one code and one of another give two codes and a "".
  sorok = {"", "", ""};
  for (std::size_t i = 0; i < lista.size() && n < 3; ++i)
    if (jel[i] && std::find(sorok.begin(), sorok.end(), kod(i)) == sorok.end()) sorok[n++] = kod(i);
  // The rows were picked from the newest form: their texts come from it too.
  auto& s = rt::term::screen();
  // Layout 1 writes to rows 10 to 12 from column 64, 35 wide; the other to rows 4 to 6 from column
  // 26, 60 wide.
  const int sor0 = elrendezes == 1 ? 10 : 4, oszlop = elrendezes == 1 ? 64 : 26, szeles = elrendezes == 1 ? 35 : 60;
  // All three places are written even when fewer rows were chosen, so that blanks cover the text
  // of an earlier choice.
  for (std::size_t i = 0; i < 3; ++i) {
    std::string szoveg;
    if (!blank(sorok[i])) szoveg = services::AFASORKI(std::nullopt, sorok[i], kulcs);
    s.say(sor0 + static_cast<int>(i), oszlop, padr(szoveg, szeles));
  }
  return false;
}

}  // namespace posting
