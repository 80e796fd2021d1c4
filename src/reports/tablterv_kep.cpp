// The designer's screens: the tables, their header form and copy, the row editor with its row
// form, the account terms of an item row and the terms of a sum row (tablterv.h).
#include <map>
#include <string>
#include <vector>

#include "framework/boxchar.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/kodtabla.h"
#include "masterdata/szlaker.h"
#include "masterdata/torzs.h"
#include "reports/field_helpers.h"
#include "reports/tabla.h"
#include "reports/tablterv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_uz.h"

namespace reports {

namespace {

using framework::KeyOutcome;
using masterdata::MasterScreen;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

// Runs the designer from the table list down to single terms. `TABLATERV` leads through the header
// form `TMOD` to `TABLATERV_SOROK`, whose row form `TABLA_SOR` is followed by `TSZLA` for an
// account row or `TSOROK` for a sum row. Rows and sums are stored by the functions of tablterv.h,
// while headers, account deletions and the flags of the standard accounts are written here. Stored
// changes can replace or remove the current record, so the lists find their row again by code or
// key, or return to the top.
constexpr const char* kNincsKod = "Nincs szabad táblázat kód (01 - 99).";
// The box takes rows 24 to 41 and its list window rows 25 to 40. The height in `panel_window`, the
// row limits 39 and 40 in the previews and the line drawn on row 23 by `TABLATERV_SOROK` are fixed
// numbers that must change together with these.
constexpr int kPanelTop = 24, kPanelBottom = 41;

// Asked while the action lists are built: without the right the editing keys are not added at all,
// so the single actions do not test it again.
bool jog() { return services::JOGKI(13) == 1; }
// Only the "I" answer counts as yes; anything else leaves the data alone.
bool igen(std::string_view kerdes) { return framework::W_KERDES(22, kerdes, "IN") == framework::MenuKey("I"); }

//! The single-lined box of the panel under the rows with its title in "R/W".
void panel_box(std::string_view title) {
  auto& s = rt::term::screen();
  s.box(kPanelTop, 1, kPanelBottom, 96, framework::BOXCHAR("single") + " ", s.colour_pair());
  s.say(kPanelTop, 3, title, rt::term::attr_of("R/W"));
}

void clear_panel() {
  // Blanks columns 0 to 97, a little wider than the box, so nothing of the previous row's panel
  // remains when the next one is shorter or empty.
  auto& s = rt::term::screen();
  for (int row = kPanelTop; row <= kPanelBottom; ++row) s.say(row, 0, std::string(98, ' '));
}

//! The window of a list in the panel, inside its box.
framework::WindowSpec panel_window() {
  return {.top = kPanelTop + 1, .left = 2, .height = 16, .width = 92, .frame = "NEM", .save_bottom_rows = false};
}
//! A list over `area` filling the panel's window.
masterdata::MasterScreenSpec panel_list(WorkArea& area) {
  // The caller still has to add columns, orders, scope and actions. `TSZLA` and `TSOROK` set the
  // scope to keep the list to their own table or row.
  masterdata::MasterScreenSpec setup;
  setup.area = &area;
  setup.top = 0;
  setup.left = 0;
  setup.bottom = 13;
  setup.right = -1;
  setup.search = false;
  return setup;
}

// ---- The header form and the copy ---------------------------------------------------------

//! `TMOD`: a new table (mode 1) or the header of the current one (2). The code of a stored
//! new table, the current code after a change; "" when nothing was stored.
std::string TMOD(int mode, WorkArea& fej) {
  // A change starts from the stored name and period; a new table starts with a blank name and
  // period kind 1.
  std::string nev = mode == 2 ? fej.get("NEV").as_text() : std::string(50, ' ');
  const std::string idoszak = mode == 2 ? std::to_string(whole(fej, "IDOSZAK")) : std::string("1");
  framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 10, .height = 10, .width = 70});
  auto& s = rt::term::screen();
  s.say(2, 2, "Megnevezés:"_852);
  s.say(3, 2, "Időszak   :"_852);
  framework::Form form;
  Value nev_v(rt::core::padr(nev, 50));
  form.field(2, 15, "", nev_v).valid([](rt::widgets::Get& g) { return !rt::core::alltrim(g.buffer_value().as_text()).empty(); });
  masterdata::CodeList lista;
  masterdata::add_code_list(form, lista, "IDOSZAK", idoszak, 3, 15);
  framework::GENERAL_READ(form.gets());
  // The blank name is tested again after the form, so nothing is stored even if the form ended
  // without the field's own check.
  if (rt::term::input().last_key() == keys::K_ESC || rt::core::alltrim(nev_v.as_text()).empty()) return {};
  const int kind = std::atoi(rt::core::alltrim(masterdata::chosen_code(lista, lista.index, idoszak)).c_str());
  // `ADD_REC` and `REC_LOCK` work on the selected area, so `fej` is selected before them.
  framework::KeepSelection keep;
  rt::dbf::workspace().select(fej.number());
  // A new code is looked for only after the form is finished, so an abandoned form takes none. A
  // change keeps its code, since rows and terms are tied to the table by it.
  std::string kod = mode == 2 ? kod_of(fej) : tabla_uj_kod();
  if (kod.empty()) {
    // `kNincsKod` is a plain literal without the `_852` suffix, so it has to be converted wherever
    // it is shown.
    framework::W_UZENET(rt::core::utf8_to_cp852(kNincsKod));
    return {};
  }
  // The new record must exist before it can be locked, and the lock is held until the commit is
  // done.
  if (mode == 1) framework::ADD_REC();
  framework::REC_LOCK();
  if (mode == 1) fej.put("KOD", Value(kod));
  fej.put("NEV", nev_v);
  fej.put("IDOSZAK", Value::number(kind, 0));
  fej.commit();
  fej.unlock();
  return kod;
}

//! `TABLAMASOL`: the copy's code, "" when none was made.
std::string TABLAMASOL(WorkArea& fej) {
  if (!igen("Erről a tábláról készít egy másolatot?"_852)) return {};
  const std::string kod = kod_of(fej);
  // The stored name is trimmed first, otherwise the suffix would come after its trailing blanks.
  Value nev(rt::core::padr(rt::core::alltrim(fej.get("NEV").as_text()) + " - másolat"_852, 50));
  {
    framework::ScopedWindow window(framework::WindowSpec{.top = 10, .left = 10, .height = 5, .width = 70});
    framework::Form form;
    rt::term::screen().say(2, 2, "Táblázat neve:"_852);
    form.field(2, 17, "", nev).valid([](rt::widgets::Get& g) { return !rt::core::alltrim(g.buffer_value().as_text()).empty(); });
    framework::GENERAL_READ(form.gets());
    // Nothing has been stored up to here, so Esc leaves without a trace; the empty result makes
    // the caller just redraw.
    if (rt::term::input().last_key() == keys::K_ESC) return {};
  }
  const std::string uj = tabla_masol(kod, rt::core::rtrim(nev.as_text()));
  if (uj.empty()) framework::W_UZENET(rt::core::utf8_to_cp852(kNincsKod));
  return uj;
}

//! Stands `fej` on table `kod`.
void fej_ra(WorkArea& fej, const std::string& kod) {
  // Compares codes record by record from the top. If no record has the code, `fej` is left at end
  // of file.
  for (fej.go_top(); !fej.eof(); fej.skip())
    if (kod_of(fej) == kod) return;
}

// ---- The account terms of an item row ----------------------------------------------------------

//! `UJSZAMLA`: a new account term of row `sorsz`; true when stored.
bool UJSZAMLA(const std::string& kod, int sorsz) {
  framework::ScopedWindow window(framework::WindowSpec{.top = 20, .left = 20, .height = 8, .width = 50});
  auto& s = rt::term::screen();
  s.say(1, 2, "Számla    :"_852);
  s.say(2, 2, "Tartalom  :"_852);
  // Ten blanks match the ten positions of the picture below.
  Value szamla(std::string(10, ' '));
  // The form's bar offers the account picker (F3) on the account and shows it inactive on the
  // list box, where F3 has nothing to pick.
  framework::Menu bar;
  // `bar` is captured by reference in the field conditions, so it must stay declared before the
  // form and live until the read is over.
  services::UZ(0, bar);
  framework::Form form;
  form.field(1, 15, "", szamla)
      .name("MUN_SZLA")
      .picture("@R 9XXXXXXXXX")
      .when([&bar] { return services::UZ(2, bar); })
      .valid([](rt::widgets::Get& g) {
        return masterdata::torzs_kod(g, [](std::string& code) { return masterdata::KODGET_SZAMLA("I", std::nullopt, code); });
      });
  masterdata::CodeList lista;
  masterdata::add_code_list(form, lista, "TARTALOM", "1", 2, 15).when([&bar] { return services::UZ(1, bar); });
  framework::GENERAL_READ(form.gets(), &bar);
  // A blank account counts as giving up, like Esc: no term is stored and `TSZLA` only redraws.
  if (rt::term::input().last_key() == keys::K_ESC || rt::core::alltrim(szamla.as_text()).empty()) return false;
  const int ertek = std::atoi(rt::core::alltrim(masterdata::chosen_code(lista, lista.index, "1")).c_str());
  szamla_tag_uj(kod, sorsz, rt::core::alltrim(szamla.as_text()), ertek);
  return true;
}

//! The account name of a term's code, "" for a prefix the chart lacks.
std::string szamla_nev(WorkArea& szamla, const std::string& kod) {
  // Needs `szamla` on the order `sz1`, as `TSZLA` sets it, and moves the area with each lookup.
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  if (!index.seek(rt::core::upper(kod), true)) return {};
  return szamla.get("NEV").as_text();
}

//! `TSZLA`: the account terms of row `sorsz` in the panel; with `edit` Ins, Del and Esc act.
void TSZLA(const std::string& kod, int sorsz, bool edit) {
  panel_box("[A sorban szereplő főkönyvi számlák és azok forgalma:]"_852);
  framework::OwnerScope tables("TSZLA");
  const auto& company = framework::data_state().PATH1;
  WorkArea& szamla = tables.open("szamla", company, "TSZ_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  WorkArea& tag = tables.open("tabltet1", company, "TSZ_TAG");
  framework::area_index(tag).set_order("tabltet1");
  // Builds a term's line for both the preview and the list, so the two look alike. Its widths are
  // 10 + 1 + 50 + 1 + 17 = 79 characters, which fits the 80 of the column.
  const auto sor = [&szamla](WorkArea& a) {
    const std::string code = rt::core::alltrim(a.get("SZAMLA").as_text());
    return Value(rt::core::padr(code, 10) + " " + rt::core::padr(szamla_nev(szamla, code), 50) + " " +
                 rt::core::padr(SHBLOCK(2, whole(a, "ERTEK")), 17));
  };
  // The preview only draws and returns, without a window or key handling, because `sor_panel`
  // calls it before each wait of the row list.
  if (!edit) {
    auto& s = rt::term::screen();
    const std::string key = tabla_sor_kulcs(kod, sorsz);
    rt::dbf::AreaIndex& index = framework::area_index(tag);
    index.seek(key, false, true);
    int row = kPanelTop + 1;
    // Rows 25 to 39 have room for 15 terms; further ones are not drawn in the preview. The key
    // test stops at the first term of another row.
    for (; !tag.eof() && row <= 39 && index.current_key().compare(0, key.size(), key) == 0; tag.skip())
      s.say(row++, 3, sor(tag).as_text());
    return;
  }
  framework::ScopedWindow window(panel_window());
  masterdata::MasterScreenSpec setup = panel_list(tag);
  setup.columns = {{"Számlaszám     Megnevezés                                           Jellemző"_852, sor, 80}};
  setup.orders = {{"tabltet1", 1}};
  // Keeps the list to the terms of this one row, since the table holds those of all rows and
  // designs.
  setup.scope = tabla_sor_kulcs(kod, sorsz);
  setup.search = false;
  setup.actions.push_back({.text = "[Új számla(Ins)]"_852, .key = keys::K_INS, .run = [&](MasterScreen& m) {
                             if (!UJSZAMLA(kod, sorsz)) return KeyOutcome::redraw;
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .needs_row = true, .run = [&](MasterScreen& m) {
                             if (!igen("Kéri a számla törlését?"_852)) return KeyOutcome::redraw;
                             // `RECTORL` is given no area, so `tag` must be selected first. The
                             // current term is then gone, which is why the list goes back to its
                             // top.
                             framework::KeepSelection keep;
                             rt::dbf::workspace().select(tag.number());
                             framework::RECTORL();
                             return m.go_top();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

// ---- The terms of a sum row -----------------------------------------------------------------

//! `TSOROK`: the rows sum row `sorsz` adds or subtracts, marked in memory and written on Esc.
void TSOROK(const std::string& kod, int sorsz) {
  // Read once: the rows' stored terms do not change here while the marks are edited, and
  // `TSOROK_jeloles` gets the marks separately.
  const TablaTerv terv = tabla_terv(kod);
  std::map<int, int> jel;  // marked row -> operation
  for (const TablaTerv::Sor& s : terv.sorok)
    if (s.sorsz == sorsz)
      for (const TablaTag& t : s.tagok) jel[t.sor] = t.muvelet;
  // Gives the present marks in row number order, both for the circle test before a new mark and
  // for the final store.
  const auto tagok = [&jel] {
    std::vector<TablaTag> out;
    for (const auto& [sor, muvelet] : jel) out.push_back({sor, muvelet});
    return out;
  };
  panel_box("[Összegzett táblázat sorok]"_852);
  framework::OwnerScope tables("TSOROK");
  WorkArea& sor = tables.open("tabltet", framework::data_state().PATH1, "TSO_SOR");
  framework::area_index(sor).set_order("tabltet");
  framework::ScopedWindow window(panel_window());
  masterdata::MasterScreenSpec setup = panel_list(sor);
  // An unmarked row gives operation 0, which no mark has, since the picker's 0 is never stored in
  // `jel`.
  const auto muvelet = [&jel](WorkArea& a) {
    const auto it = jel.find(whole(a, "SORSZ"));
    return it == jel.end() ? 0 : it->second;
  };
  setup.columns = {{" ", [&jel](WorkArea& a) { return Value(jel.count(whole(a, "SORSZ")) ? "*" : " "); }, 1},
                   {"Művelet"_852, [muvelet](WorkArea& a) { return Value(SHBLOCK(3, muvelet(a))); }, 10},
                   {"Sor", [](WorkArea& a) { return Value(rt::core::padl(std::to_string(whole(a, "SORSZ")), 4)); }, 4},
                   {"Megnevezés"_852, [](WorkArea& a) { return a.get("NEV"); }, 50},
                   {"Jellemző"_852, [](WorkArea& a) { return Value(SHBLOCK(1, whole(a, "JELLEMZO"))); }, 10}};
  setup.orders = {{"tabltet", 3}};
  setup.scope = kod;
  setup.search = false;
  setup.actions.push_back({.text = "[Kijelölés be/ki(Enter)]"_852, .key = keys::K_ENTER, .needs_row = true,
                           .run = [&](MasterScreen& m) {
                             const int jelolt = whole(sor, "SORSZ");
                             // Enter on a marked row takes the mark off and is finished. No test
                             // is needed, as dropping a term cannot create a circle.
                             if (jel.erase(jelolt)) return m.refresh();
                             const std::string refused = TSOROK_jeloles(terv, sorsz, tagok(), jelolt);
                             if (!refused.empty()) {
                               framework::W_UZENET(refused);
                               return KeyOutcome::redraw;
                             }
                             // The position in this list is stored as `MUVELET`: 1 adds, 2
                             // subtracts. Changing the order of the two texts would reverse the
                             // meaning of the stored sums.
                             const int chosen = framework::TBRTOMB(
                                 {"összeadás"_852, "kivonás"_852}, {},
                                 framework::PickSpec{.place = "lent", .start_row = 1});
                             if (chosen == 0) return KeyOutcome::redraw;  // Esc leaves the row unmarked
                             jel[jelolt] = chosen;
                             return m.refresh();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
  // Runs however the list was left. If the marks are the same as at the start, nothing is written.
  osszeg_tagok_ment(kod, sorsz, tagok());
}

// ---- The row form ----------------------------------------------------------------------------

//! `TABLA_SOR`: a new row (mode 1) or the current one (2); the stored row's number, none when
//! nothing was stored.
std::optional<int> TABLA_SOR(int mode, const std::string& kod, WorkArea& sor, int utolso) {
  // No old number means a new row; `SORSZELL` and `sor_mentes` both tell the two cases apart by
  // this.
  const std::optional<int> regi = mode == 2 ? std::optional<int>(whole(sor, "SORSZ")) : std::nullopt;
  // A new row is offered the highest number plus 10: after 30 it is 40, and in a table without
  // rows, where `utolso` is 0, it is 10. The gaps leave room for rows put between later.
  Value szam = Value::number(mode == 2 ? *regi : utolso + 10, 0);
  Value nev(mode == 2 ? sor.get("NEV").as_text() : std::string(50, ' '));
  const std::string jellemzo = mode == 2 ? std::to_string(whole(sor, "JELLEMZO")) : std::string("1");
  framework::ScopedWindow window(framework::WindowSpec{.top = 20, .left = 10, .height = 10, .width = 80});
  auto& s = rt::term::screen();
  s.say(2, 2, "Sorszám   :"_852);
  s.say(3, 2, "Megnevezés:"_852);
  s.say(4, 2, "Jellemző  :"_852);
  framework::Form form;
  form.field(2, 15, "", szam).picture("9999").valid([&](rt::widgets::Get& g) {
    // `regi` goes along so that a row keeping its own number is not refused as already existing.
    const std::string refused = SORSZELL(kod, regi, static_cast<int>(g.buffer_value().as_number()));
    if (refused.empty()) return true;
    framework::W_UZENET(refused);
    return false;
  });
  form.field(3, 15, "", nev);
  masterdata::CodeList lista;
  masterdata::add_code_list(form, lista, "JELLEMZO", jellemzo, 4, 15);
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return std::nullopt;
  const int uj = static_cast<int>(szam.as_number());
  // Tested once more right before storing, because `sor_mentes` itself does not check whether the
  // number is free or in range.
  if (!SORSZELL(kod, regi, uj).empty()) return std::nullopt;
  const int kind = std::atoi(rt::core::alltrim(masterdata::chosen_code(lista, lista.index, jellemzo)).c_str());
  sor_mentes(kod, regi, uj, rt::core::rtrim(nev.as_text()), kind);
  return uj;
}

//! The panel of the current row: its accounts, its sum or the heading box.
void sor_panel(const std::string& kod, WorkArea& sor) {
  // The panel is cleared first, so a table without rows shows an empty panel and not the last
  // row's content.
  clear_panel();
  if (sor.eof()) return;
  const int sorsz = whole(sor, "SORSZ");
  switch (whole(sor, "JELLEMZO")) {
    case 1: TSZLA(kod, sorsz, false); return;
    case 2: {
      panel_box("[Összegzett táblázat sorok]"_852);
      std::string text;
      // Reads the stored design again at each call, so a sum just edited shows its new terms.
      // Adding 10 and 20 and subtracting 30 gives "+10+20-30".
      for (const TablaTerv::Sor& s : tabla_terv(kod).sorok)
        if (s.sorsz == sorsz)
          for (const TablaTag& t : s.tagok) text += (t.muvelet == 2 ? "-" : "+") + std::to_string(t.sor);
      auto& s = rt::term::screen();
      // Cuts 92 characters off the front for each line, from row 25 to row 40 at most. Text of 100
      // characters gives one line of 92 and one of 8; a break may fall inside a number.
      for (int row = kPanelTop + 1; row <= 40 && !text.empty(); ++row, text.erase(0, std::min<std::size_t>(92, text.size())))
        s.say(row, 3, text.substr(0, 92));
      return;
    }
    // Kinds other than 1 and 2 have no terms to show, in line with `TSOROK_jeloles`, which refuses
    // them as heading rows.
    default: panel_box("[Fejsor]"); return;
  }
}

//! The standard accounts the database check makes inactive (`EREDETI` "491", "492", "493" and
//! the account "59") are active while the designer is open, so that the account picker offers
//! them to a term, and inactive again on every way out. Each write holds its record's lock only.
class AktivNormalSzamlak {
 public:
  // Blank in `TORLES` makes the accounts active, "T" inactive. The pair sits in constructor and
  // destructor so that an early return or an exception that unwinds the stack also restores the
  // mark.
  AktivNormalSzamlak() { jelol(" "); }
  ~AktivNormalSzamlak() { jelol("T"); }
  // A copy would set the accounts inactive when it is destroyed, while the designer is still using
  // them.
  AktivNormalSzamlak(const AktivNormalSzamlak&) = delete;
  AktivNormalSzamlak& operator=(const AktivNormalSzamlak&) = delete;

 private:
  // Walks the whole chart once, with the area opened for this pass only. Deleted records are
  // passed over, and only the matching accounts are locked and written.
  static void jelol(const char* torles) {
    framework::OwnerScope tables("TABLATERV.SZAMLA");
    WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1, "TTV_SZAMLA");
    framework::KeepSelection keep;
    rt::dbf::workspace().select(szamla.number());
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      if (szamla.deleted()) continue;
      const std::string eredeti = rt::core::alltrim(szamla.get("EREDETI").as_text());
      if (eredeti != "491" && eredeti != "492" && eredeti != "493" && kod_of(szamla) != "59") continue;
      framework::REC_LOCK();
      szamla.put("TORLES", Value(std::string(torles)));
      szamla.commit();
      szamla.unlock();
    }
  }
};

}  // namespace

void TABLATERV_SOROK(std::string_view kod_view) {
  framework::TraceFrame frame("TABLATERV_SOROK");
  const std::string kod(kod_view);
  // Must come before `tabla_terv`, so the design read here holds no term whose row is missing.
  TABLARENDBERAK(kod);
  const TablaTerv terv = tabla_terv(kod);
  // A period kind without a name in the code table leaves the title with an empty period.
  const std::string idoszak =
      masterdata::KODNEV("IDOSZAK", Value(std::to_string(terv.idoszak))).value_or(std::string());
  framework::ScopedWindow window(framework::WindowSpec{
      .title = "Táblázat tervezése - "_852 + rt::core::alltrim(terv.nev) + " " + " Időszak: "_852 + idoszak});
  framework::OwnerScope tables("TABLATERV_SOROK");
  WorkArea& sor = tables.open("tabltet", framework::data_state().PATH1, "TTS_SOR");
  framework::area_index(sor).set_order("tabltet");
  // The byte is the horizontal line character of code page 852; it separates the list, which ends
  // at row 22, from the panel starting at 24.
  rt::term::screen().say(23, 1, std::string(96, '\xC4'));
  masterdata::MasterScreenSpec setup;
  setup.area = &sor;
  setup.top = 2;
  setup.left = 1;
  setup.bottom = 22;
  setup.right = 96;
  setup.colour_spec = "W/B , B/W , W+/B , GR+/R , R/W  , GR+/G , N/W ";
  setup.columns = {{"Sorszám"_852,
                    [](WorkArea& a) {
                      const int n = whole(a, "SORSZ");
                      // Row number 0 is shown as blanks, though the row can still be selected,
                      // changed or deleted.
                      return Value(n == 0 ? std::string(4, ' ') : rt::core::padl(std::to_string(n), 4));
                    },
                    7},
                   {"Sor megnevezése"_852, [](WorkArea& a) { return a.get("NEV"); }, 50},
                   {"Jellemző"_852, [](WorkArea& a) { return Value(SHBLOCK(1, whole(a, "JELLEMZO"))); }, 10}};
  setup.orders = {{"tabltet", 1}};
  setup.scope = kod;
  setup.search = false;
  // Called each time the list is about to wait for a key, so the panel follows the cursor.
  setup.before_wait = [&kod, &sor] { sor_panel(kod, sor); };
  // Reads the design anew at each call, because rows may have been added or renumbered since the
  // editor was opened. Without rows it gives 0.
  const auto utolso = [&] {
    int n = 0;
    for (const TablaTerv::Sor& s : tabla_terv(kod).sorok) n = std::max(n, s.sorsz);
    return n;
  };
  //! After a stored row: stand on it, then its accounts or its sum's terms.
  const auto utana = [&](MasterScreen& m, int sorsz) {
    // A renumbered row is a new record, so the list finds it by key rather than by its earlier
    // position. Heading rows open no term screen. The second lookup puts the list back on the row
    // after the term screens.
    framework::area_index(sor).seek(tabla_sor_kulcs(kod, sorsz), true);
    m.show_current();
    if (whole(sor, "JELLEMZO") == 1) TSZLA(kod, sorsz, true);
    else if (whole(sor, "JELLEMZO") == 2) TSOROK(kod, sorsz);
    framework::area_index(sor).seek(tabla_sor_kulcs(kod, sorsz), true);
    return m.show_current();
  };
  if (jog()) {
    setup.actions.push_back({.text = "[Új sor(Ins)]"_852, .key = keys::K_INS, .level = -1, .run = [&](MasterScreen& m) {
                               const std::optional<int> stored = TABLA_SOR(1, kod, sor, utolso());
                               return stored ? utana(m, *stored) : KeyOutcome::redraw;
                             }});
    setup.actions.push_back({.text = "[Módosítás(Enter)]"_852, .key = keys::K_ENTER, .level = -1, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               const std::optional<int> stored = TABLA_SOR(2, kod, sor, utolso());
                               return stored ? utana(m, *stored) : m.refresh();
                             }});
    setup.actions.push_back({.text = "[Sor törlése(Del)]"_852, .key = keys::K_DEL, .level = -1, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               if (!igen("Kéri a táblázat sor törlését?"_852)) return KeyOutcome::redraw;
                               // The record under the cursor is gone after this, so the list
                               // starts again from the top.
                               sor_torles(kod, whole(sor, "SORSZ"));
                               return m.go_top();
                             }});
    setup.actions.push_back({.text = "[Átsorszámozás(F3)]"_852, .key = keys::K_F3, .run = [&](MasterScreen& m) {
                               // Renumbering appends and removes records, so the old position
                               // cannot be kept and the list returns to the top.
                               ATSORSZ(kod);
                               return m.go_top();
                             }});
  }
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

void TABLATERV() {
  framework::TraceFrame frame("TABLATERV");
  masterdata::ScreenFrame screen({.title = "Táblázat tervezése"_852,
                                  .owner = "TABLATERV",
                                  .table = "tablfej",
                                  .folder = framework::data_state().PATH1,
                                  .inner = framework::WindowSpec{.top = 1, .left = 1, .height = 40, .width = 96,
                                                                 .frame = "NEM", .save_bottom_rows = false},
                                  .rule_up = 0});
  // Lives until `TABLATERV` returns, so the standard accounts stay active in the row editor opened
  // from here as well. Its destructor runs before that of `screen`, which was declared earlier.
  const AktivNormalSzamlak aktiv;
  WorkArea& fej = screen.area();
  framework::area_index(fej).set_order("tablfej");
  fej.go_top();
  masterdata::MasterScreenSpec setup;
  setup.area = &fej;
  setup.top = 1;
  setup.left = 2;
  setup.bottom = 37;
  setup.right = 80;
  setup.colour_spec = "W/B , B/W , W+/B , GR+/R , W/G  , GR+/G , N/W ";
  setup.columns = {{"Táblázat neve"_852, [](WorkArea& a) { return a.get("NEV"); }, 50},
                   {"Időszak"_852,
                    [](WorkArea& a) { return Value(idoszak_szoveg(static_cast<int>(a.get("IDOSZAK").as_number()))); },
                    10}};
  setup.orders = {{"tablfej", 1}};
  setup.search = false;
  if (jog()) {
    setup.actions.push_back({.text = "[Új táblázat(Ins)]"_852, .key = keys::K_INS, .level = -1, .run = [&](MasterScreen& m) {
                               const std::string kod = TMOD(1, fej);
                               if (kod.empty()) return KeyOutcome::redraw;
                               // Stands on the new table so that the list shows it before the row
                               // editor opens; the same call afterwards returns to it.
                               fej_ra(fej, kod);
                               m.show_current();
                               TABLATERV_SOROK(kod);
                               fej_ra(fej, kod);
                               return m.show_current();
                             }});
    setup.actions.push_back({.text = "[Módosítás(Enter)]"_852, .key = keys::K_ENTER, .level = -1, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               const std::string kod = TMOD(2, fej);
                               if (kod.empty()) return KeyOutcome::redraw;
                               TABLATERV_SOROK(kod);
                               fej_ra(fej, kod);
                               return m.show_current();
                             }});
    setup.actions.push_back({.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .level = -1, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               if (!igen("Kéri a táblázat törlését?"_852)) return KeyOutcome::redraw;
                               // Removes the header under the cursor too, hence the return to the
                               // top.
                               tabla_torles(kod_of(fej));
                               return m.go_top();
                             }});
    setup.actions.push_back({.text = "[Táblázat másolás(F3)]"_852, .key = keys::K_F3, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               const std::string uj = TABLAMASOL(fej);
                               if (uj.empty()) return KeyOutcome::redraw;
                               // The cursor moves to the copy, so the next key acts on it and not
                               // on the table it was made from.
                               fej_ra(fej, uj);
                               return m.show_current();
                             }});
  } else {
    // Without the right Enter still opens the row editor, which then adds no editing keys either,
    // so the design can only be looked at.
    setup.actions.push_back({.text = "[Kiválasztás(Enter)]"_852, .key = keys::K_ENTER, .needs_row = true,
                             .run = [&](MasterScreen& m) {
                               TABLATERV_SOROK(kod_of(fej));
                               return m.refresh();
                             }});
  }
  setup.actions.push_back(masterdata::manual_action("8.7", "[Segít(F1)]"_852));
  setup.actions.push_back({.text = "[Nyomtatás(F10)]"_852, .key = keys::K_F10, .needs_row = true,
                           .run = [&](MasterScreen& m) {
                             // Prints the design of the current table, not its figures, so no
                             // period or layout is asked.
                             TBLATERVNYOMT(kod_of(fej));
                             return m.refresh();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

}  // namespace reports
