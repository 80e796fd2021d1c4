// Posting: references. The check of the reference field, the invoice panel under the header
// form, the reference picker with its sub-pickers, and the settlement and invoice lists.
//
//   Rule 1: a lookup opens `tetel` and `anal_fej` under aliases of its own (HIV_TETEL,
//           HIV_ANAL) in the name of the function asking and closes them again, so the
//           caller's TETEL keeps its order, scopes and record. Lookups never nest: each one
//           closes before the next function that looks is called.
//   Rule 2: the pickers browse the caller's TETEL and ANAL_FEJ themselves, so that F3 on a
//           picker row and the partner-name column read the row in hand; their owner scope
//           gives back order, filter and record on every way out.
//   Rule 3: the invoice panel saves the rows under it once, when it is first drawn on a
//           screen; redrawn for another reference it keeps that save, so removing it always
//           shows what stood there before the first panel.
//   Rule 4: the open-amount proposals of the posting state change only here: HIVSZAMELL sets
//           them to 0, SZLAADATOK to the open amount of the invoice it reads.
#include "posting/konyvel_hiv.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "framework/boxchar.h"
#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/vsz.h"
#include "posting/field_helpers.h"
#include "posting/konyvel.h"
#include "posting/konyvel_ablak.h"
#include "posting/konyvel_fej.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/screen.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

namespace {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::rtrim;
using rt::core::upper;
using rt::core::Value;
namespace keys = rt::term;

// The order matters: HIVSZAMELL takes the first kind that has the reference, so E wins over S and
// S over V. The same three letters decide through invoice_kind whether a journal books invoices at
// all; B and P are tested by name where they count.
constexpr std::string_view kInvoiceKinds = "ESV";

bool invoice_kind(char kind) { return kInvoiceKinds.find(kind) != std::string_view::npos; }


std::string amount(double value, std::string_view picture) { return rt::core::transform(Value::number(value, 2), picture); }
std::string date_text(std::string_view yyyymmdd) { return rt::core::transform(Value(std::string(yyyymmdd)), kDatePicture); }

//! The key of a reference on the orders hivszam of `tetel` and `anal_fej`.
std::string reference_key(std::string_view hivszam) { return padr(upper(hivszam), 30); }

std::string field(rt::dbf::WorkArea& area, std::string_view name) { return area.get(name).as_text(); }

//! The tables of one lookup (rule 1).
class Lookup {
 public:
  // The owner name reaches the OwnerScope, which keeps apart what each function opened; callers
  // pass their own name.
  explicit Lookup(std::string owner) : tables_(std::move(owner)) {}

  rt::dbf::WorkArea& tetel(std::string_view order = "hivszam") { return open(tetel_, "tetel", "HIV_TETEL", order); }
  rt::dbf::WorkArea& anal(std::string_view order = "hivszam") { return open(anal_, "anal_fej", "HIV_ANAL", order); }

  //! Whether an entry of journal kind `kind` carries the reference; it is then current.
  bool in_kind(std::string_view hivszam, char kind) {
    // The key is 31 characters long: the reference in capitals, padded to 30, then the journal
    // letter. "ab-1" and kind E give "AB-1", 26 blanks and "E". Without the padding the letter
    // would not stand in its own place, and "AB-1" could run into "AB-12".
    return framework::area_index(tetel()).seek(reference_key(hivszam) + kind, true);
  }
  //! Whether the opening analytics hold an invoice of the reference; it is then current.
  bool in_opening(std::string_view hivszam) {
    return framework::area_index(anal()).seek(reference_key(hivszam), true);
  }

 private:
  rt::dbf::WorkArea& open(rt::dbf::WorkArea*& slot, std::string_view table, std::string_view alias,
                          std::string_view order) {
    // A table is opened on the first request and the pointer kept, so in_kind in a loop over three
    // kinds opens it once.
    if (slot == nullptr) slot = &tables_.open(table, framework::data_state().PATH1, alias);
    // The order is set on every call because one Lookup may be asked for different orders.
    // SZLAADATOK calls tetel() or anal() again after a successful seek and reads the record found,
    // so choosing the order that is already active must leave the record where it is.
    framework::area_index(*slot).set_order(order);
    return *slot;
  }

  // Owns both areas. The two pointers below and every reference handed out by tetel() and anal()
  // are good only while this object lives, so values needed later are copied out as strings or
  // numbers before the block ends.
  framework::OwnerScope tables_;
  rt::dbf::WorkArea* tetel_ = nullptr;
  rt::dbf::WorkArea* anal_ = nullptr;
};

//! Calls `fn` on every record whose key in the active order starts with `prefix`.
template <class Fn>
void each_key(rt::dbf::WorkArea& area, const std::string& prefix, Fn fn) {
  // The order must already be chosen by the caller. Matching keys stand next to each other in it,
  // so one seek and a walk to the first different key find them all; with no match `fn` is not
  // called. `fn` has to leave the area on its record and in its order, as the skip goes on from
  // there. A `return` inside `fn` ends only that record.
  rt::dbf::AreaIndex& index = framework::area_index(area);
  if (!index.seek(prefix)) return;
  for (; !area.eof() && index.current_key().compare(0, prefix.size(), prefix) == 0; area.skip()) fn();
}

// ---- The invoice panel (rule 3) ------------------------------------------------------------

constexpr int kPanelTop = 25, kPanelBottom = 29, kPanelLeft = 5, kPanelRight = 94;

struct Panel {
  // Used for comparing addresses only, never to reach the screen through it. It also says whether
  // `under` holds a save: with null here the region is empty and must not be restored.
  const rt::term::Screen* screen = nullptr;  //!< where the panel stands; null: no panel
  rt::term::SavedRegion under;
};
// One panel for the whole program, kept between calls, since it is drawn by one check of the
// reference field and taken away by a later one.
Panel& panel() {
  static Panel p;
  return p;
}

void remove_panel() {
  Panel& p = panel();
  auto& s = rt::term::screen();
  // The save is put back only on the screen it was taken from. With no panel, or with another
  // screen current, nothing is drawn, but the state is cleared in either case, so the next
  // draw_panel takes a fresh save.
  if (p.screen == &s) s.restore_region(p.under);
  p = {};
}

void draw_panel(const SzlaAdatok& d) {
  auto& s = rt::term::screen();
  Panel& p = panel();
  if (p.screen != &s) {
    // The save spans the full width of rows 25 to 29 although the box reaches only from column 5
    // to 94. It must come before the box is drawn, or the panel itself would be saved as the
    // background.
    p.under = s.save_region(kPanelTop, 0, kPanelBottom, s.max_col());
    p.screen = &s;
  }
  const rt::term::Attr attr = s.colour_pair(1);
  // The blank after the frame characters fills the inside, so a forint invoice drawn after a
  // currency invoice does not keep the old currency row.
  s.box(kPanelTop, kPanelLeft, kPanelBottom, kPanelRight, framework::BOXCHAR("double") + " ", attr);
  s.say(26, 12, "Kelte  Bizonylatszám                           Számla érték       Kiegyenlítve"_852, attr);
  constexpr const char* picture = "@R 99,999,999,999.99";
  s.say(27, 7,
        date_text(d.kelte) + "  " + padr(d.bizszam, 30) + "  " + amount(d.brutto, picture) + " HUF  " +
            amount(d.kiegy, picture),
        attr);
  // Column 51 puts the currency amount right under the forint amount: the row above starts at 7,
  // then come a date of 10, 2 blanks, a number of 30 and 2 blanks, and 7 + 10 + 2 + 30 + 2 = 51. A
  // change in any of these widths has to be carried over here and to the heading.
  if (d.dbrutto != 0)
    s.say(28, 51, amount(d.dbrutto, picture) + " " + d.dnem + "  " + amount(d.dkiegy, picture), attr);
}

// ---- Browses ------------------------------------------------------------------------------

//! A picker over a table (rule 2): the browse fills the window but for its search row; Enter
//! answers the reference of the row in hand, Esc nothing, typed keys search the active order.
//! `own_key` sees every other key first and may answer and close itself.
struct TablePicker {
  framework::WindowSpec window;
  rt::dbf::WorkArea* area = nullptr;
  std::vector<Column> columns;
  framework::Menu bar;
  std::function<KeyOutcome(int key, std::optional<std::string>& answer)> own_key;
};

// Shared by HIVATKOZASOK and NYANAL_HIVSZAM. The caller opens the area and sets its order and
// filter beforehand; this function only moves the record, starting from the top, and leaves it on
// the last row in hand. An empty optional means that the user left without choosing.
std::optional<std::string> run_table_picker(TablePicker& p) {
  rt::dbf::WorkArea& area = *p.area;
  framework::ScopedWindow window(p.window);
  rt::widgets::Browse browse(1, 1, p.window.height - 2, p.window.width - 2);
  framework::attach_table(browse, area);
  // The two separators are the single horizontal and vertical line of code page 852, given as
  // bytes.
  browse.set_heading_separator("\xC4");
  browse.set_column_separator("\xB3");
  add_columns(browse, p.columns);
  area.go_top();
  const framework::TablePosition at = framework::table_position(area);
  browse.cargo = framework::BrowseCargo::for_table(1, at.count);
  framework::MENUSOR(p.bar, "defaultszurke", false, false);

  // The typed search text lives as long as the picker: the key handler changes it and before_wait
  // shows it before each wait.
  std::string search;
  std::optional<std::string> answer;
  framework::run_browse(
      {.browse = &browse,
       .bar = &p.bar,
       .before_wait = [&] { framework::KULCSKIIR(browse, search); },
       .on_key = [&](const MenuKey& got) {
         if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
         const int key = got.code();
         // Esc and Enter are settled before `own_key` is asked, so a picker cannot give them
         // another meaning through it.
         if (key == keys::K_ESC) return KeyOutcome::close;
         if (key == keys::K_ENTER) {
           // With no record in hand, as in an empty table, Enter does nothing and the picker stays
           // open.
           if (area.eof()) return KeyOutcome::handled;
           answer = rtrim(field(area, "HIVSZAM"));
           return KeyOutcome::close;
         }
         if (p.own_key) {
           const KeyOutcome own = p.own_key(key, answer);
           // Only `ignored` lets the key go on to the search. A picker that has dealt with a key
           // must return something else, or the key would be taken for search text as well.
           if (own != KeyOutcome::ignored) return own;
         }
         return framework::key_search_key(browse, area, search, key);
       }});
  return answer;
}

framework::MenuItem esc_item(std::string text = "[Kilépés(Esc)]"_852) {
  return {.text = std::move(text), .key = keys::K_ESC};
}

//! Where every reference window stands: row 18, column 2, 25 rows by 95 columns.
framework::WindowSpec reference_window(std::string title) {
  return {.top = 18, .left = 2, .height = 25, .width = 95, .title = std::move(title)};
}

}  // namespace

// ---- The check, the data and the panel -------------------------------------------------------

bool HIVSZAMELL(std::string_view hivszam) {
  framework::TraceFrame frame("HIVSZAMELL");
  if (blank(hivszam)) return HMKIVESZ("letorol", "");
  KonyvelesState& k = konyveles_state();
  k.nyitott_ft = 0;
  k.nyitott_dev = 0;
  // The journal kind splits the check in three. E, S and V must not reuse a reference kept
  // elsewhere, B and P should find an invoice to settle, and every other kind passes without a
  // lookup.
  const char fajta = naplo_fajta(k);

  if (invoice_kind(fajta)) {
    bool conflict = false;
    {
      Lookup q("KONYVEL.HIVSZAMELL");
      // Counts in how many invoice kinds the reference occurs, not how many entries carry it. Ten
      // entries under E give 1 and pass; one under E and one under S give 2 and are refused. A
      // single invoice in the opening analytics is enough to refuse as well.
      int kinds = 0;
      for (char kind : kInvoiceKinds) kinds += q.in_kind(hivszam, kind) ? 1 : 0;
      conflict = kinds > 1 || q.in_opening(hivszam);
    }
    if (conflict)
      framework::W_UZENET(
          "Azonos hivatkozás több helyen.;Kérem a helyes feldolgozás miatt különitse el;a főkönyvi naplókban és a nyitó analitikában vezetett hivatkozás rendszert."_852);
    return !conflict;
  }
  if (fajta != 'B' && fajta != 'P') return true;

  std::string found;
  {
    // The block closes the lookup before HMKIVESZ runs, because that leads to SZLAADATOK, which
    // opens tables under the same aliases. Only the letter found is carried out of it.
    Lookup q("KONYVEL.HIVSZAMELL");
    for (char kind : kInvoiceKinds)
      if (q.in_kind(hivszam, kind)) {
        found = std::string(1, kind);
        break;
      }
    // The opening analytics come last, so a reference that is also in an invoice journal is shown
    // from the journal.
    if (found.empty() && q.in_opening(hivszam)) found = "A";
  }
  if (found.empty()) {
    framework::W_UZENET(
        "A megadott hivatkozásra nincs könyvelési tétel főkönyvi naplóban és nyitó analitikában sem.;(Csak jelzés)"_852);
    // Clears a panel left from an earlier reference and returns true, so a settlement without a
    // known invoice is still accepted after the message.
    return HMKIVESZ("letorol", "");
  }
  return HMKIVESZ(found, hivszam);
}

// Collects the invoice from two places: number, date and currency from the record found, the
// totals from the info classes. `kind` is "A" for the opening analytics or an invoice journal
// letter, in either case of letter. Any other kind fills in no invoice data, but the payments are
// still added.
SzlaAdatok SZLAADATOK(std::string_view kind, std::string_view hivszam) {
  framework::TraceFrame frame("SZLAADATOK");
  SzlaAdatok d;
  const std::string which = upper(alltrim(kind));
  if (which == "A") {
    {
      Lookup q("KONYVEL.SZLAADATOK");
      if (q.in_opening(hivszam)) {
        rt::dbf::WorkArea& anal = q.anal();
        d.kiegy = anal.get("KIEGY").as_number();
        d.dkiegy = anal.get("DKIEGY").as_number();
        d.dnem = alltrim(field(anal, "DNEM"));
        d.kelte = field(anal, "KELTE");
        d.bizszam = rtrim(field(anal, "BIZSZAM"));
      }
    }
    // Read only after the block above has closed its lookup, in line with rule 1; the journal
    // branch below keeps the same order.
    nyitoanalinfo opening;
    opening.nyitoanal_ertek(hivszam);
    d.brutto = opening.brutto;
    d.dbrutto = opening.dbrutto;
  } else if (!which.empty() && invoice_kind(which[0])) {
    {
      Lookup q("KONYVEL.SZLAADATOK");
      if (q.in_kind(hivszam, which[0])) {
        rt::dbf::WorkArea& tetel = q.tetel();
        d.dnem = alltrim(field(tetel, "DNEM"));
        d.kelte = field(tetel, "KELTE");
        d.bizszam = rtrim(field(tetel, "BIZSZAM"));
      }
    }
    szamlainfo invoice;
    invoice.szamla_ertek(hivszam, true);
    d.brutto = invoice.brutto;
    d.dbrutto = invoice.dbrutto;
  }
  // The opening analytics carry what was paid before the opening in KIEGY already.
  szamlainfo paid;
  paid.szamla_kiegy(hivszam, false);
  d.kiegy = round2(d.kiegy + paid.brutto);
  d.dkiegy = round2(d.dkiegy + paid.dbrutto);

  KonyvelesState& k = konyveles_state();
  // An invoice of 1000 with 300 in KIEGY and 200 paid since has kiegy = 500, so 500 is proposed. A
  // negative total proposes 0. Forint and currency are worked out separately, each by the sign of
  // its own total.
  k.nyitott_ft = d.brutto < 0 ? 0 : round2(std::fabs(d.brutto - d.kiegy));
  k.nyitott_dev = d.dbrutto < 0 ? 0 : round2(std::fabs(d.dbrutto - d.dkiegy));
  return d;
}

bool HMKIVESZ(std::string_view kind, std::string_view hivszam) {
  framework::TraceFrame frame("HMKIVESZ");
  const std::string which = upper(alltrim(kind));
  // "letorol" is the command to remove the panel and needs no reference. It is tested before the
  // kind is cut to one letter below.
  if (which == "LETOROL") {
    remove_panel();
    return true;
  }
  // Drawing the panel also sets the open-amount proposals, as SZLAADATOK does so on each call.
  // HIVSZAMELL relies on this after setting them to 0.
  draw_panel(SZLAADATOK(which == "A" ? which : which.substr(0, 1), hivszam));
  return true;
}

// ---- The pickers ---------------------------------------------------------------------------

std::optional<std::string> HIVATKOZASOK() {
  framework::TraceFrame frame("HIVATKOZASOK");
  const char fajta = naplo_fajta(konyveles_state());
  const bool settlement = fajta == 'B' || fajta == 'P';
  framework::OwnerScope tables("KONYVEL.HIVATKOZASOK");
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1);
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  // A filter left on TETEL by the caller would hide references, so it is lifted here; the owner
  // scope puts it back on return.
  index.clear_filter();
  index.set_order(settlement ? "hivszamesv" : "hivszam");

  TablePicker p;
  p.window = reference_window("Vevő/Szállító/Vegyes naplóban szereplő hivatkozások:"_852);
  p.area = &tetel;
  p.columns = {{"Hivatkozás"_852, 20, [&] { return field(tetel, "HIVSZAM"); }},
               {"", 3, [&] { return field(tetel, "NAPLO"); }},
               {"Bizonylatszám"_852, 20, [&] { return field(tetel, "BIZSZAM"); }},
               {"Kelte", 10, [&] { return date_text(field(tetel, "KELTE")); }},
               {"Partner", 10, [&] { return field(tetel, "KOD"); }},
               {"", 20, [] { return SHB_H("tetel"); }}};
  // The bar only shows the keys; what they do is decided in `own_key` below. A key added here
  // needs a case there, and F3 and F4 depend on `settlement` in both places.
  p.bar.push_back({.text = "[Nyitó analitika(F6)]"_852, .key = keys::K_F6});
  if (settlement) {
    p.bar.push_back({.text = "[Számla információ(F3)]"_852, .key = keys::K_F3});
    p.bar.push_back({.text = "[Cég keresés(F4)]"_852, .key = keys::K_F4});
  }
  p.bar.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER});
  p.bar.push_back(esc_item());
  p.own_key = [&](int key, std::optional<std::string>& answer) {
    // A sub-picker that chose a reference answers for the picker.
    const auto take = [&](std::string chosen) {
      // Both sub-pickers answer an empty string when left without a choice. The picker then stays
      // open and is redrawn, as their windows stood over it; a reference closes it at once,
      // without a second Enter.
      if (blank(chosen)) return KeyOutcome::redraw;
      answer = std::move(chosen);
      return KeyOutcome::close;
    };
    switch (key) {
      case keys::K_F6: return take(NYANAL_HIVSZAM());
      case keys::K_F3:
        if (!settlement) return KeyOutcome::ignored;
        // HMKIVESZ1 takes no argument: it reads the reference from TETEL, which stands on the row
        // in hand because the browse works on that same area.
        if (!tetel.eof()) HMKIVESZ1();
        return KeyOutcome::redraw;
      case keys::K_F4: return settlement ? take(CEGKERES()) : KeyOutcome::ignored;
      default: return KeyOutcome::ignored;
    }
  };
  return run_table_picker(p);
}

std::string NYANAL_HIVSZAM() {
  framework::TraceFrame frame("NYANAL_HIVSZAM");
  framework::OwnerScope tables("KONYVEL.NYANAL_HIVSZAM");
  rt::dbf::WorkArea& anal = tables.open("anal_fej", framework::data_state().PATH1);
  rt::dbf::AreaIndex& index = framework::area_index(anal);
  index.set_order("hivszam");
  // Rows without a reference are hidden, so Enter cannot answer a blank one and an empty result
  // means Esc.
  index.set_filter([](rt::dbf::WorkArea& a) { return !blank(a.get("HIVSZAM").as_text()); }, "!empty(hivszam)");

  TablePicker p;
  p.window = reference_window("Nyitó analitikában szereplő hivatkozások"_852);
  p.area = &anal;
  p.columns = {{"Hivatkozás"_852, 30, [&] { return field(anal, "HIVSZAM"); }},
               {"Bizonylatszám"_852, 20, [&] { return field(anal, "BIZSZAM"); }},
               {"", 8, [&] { return field(anal, "V_SZ") == "E" ? "Vevő"_852 : "Szállító"_852; }},
               {"Kelte", 10, [&] { return date_text(field(anal, "KELTE")); }},
               {"Partner", 10, [&] { return field(anal, "KOD"); }}};
  p.bar = {{.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER}, esc_item("[Kilépés/Vissza(Esc)]"_852)};
  const std::optional<std::string> chosen = run_table_picker(p);
  // The picker's own filter goes before the owner scope gives the area back.
  index.clear_filter();
  // Turns "no choice" into an empty string, the form that `take` in HIVATKOZASOK expects.
  return chosen.value_or(std::string());
}

std::string CEGKERES() {
  framework::TraceFrame frame("CEGKERES");
  const MenuKey side = framework::W_KERDES(22, "Kérem válasszon:"_852,
                                           {{.label = "[Vevő(V)]"_852, .key = "V"},
                                            {.label = "[Szállító(S)]"_852, .key = "S"},
                                            {.label = "[Kilépés választás nélkül(Esc)]"_852, .key = keys::K_ESC}},
                                           {}, {keys::K_ESC});
  // Esc gives neither letter and leaves with an empty string, the same answer as a partner picker
  // left without a code.
  if (side != MenuKey("V") && side != MenuKey("S")) return {};
  const bool vevo = side == MenuKey("V");
  const framework::PickedCode kod = masterdata::PARTNERVALASZT(1, false);
  if (!kod || blank(*kod)) return {};

  // The partner's invoices: those of the opening analytics on its side first, then its
  // entries in the invoice journals of that side and in general journals.
  const char v_sz = vevo ? 'E' : 'S';
  // The partner part of the key is 10 wide, so code "1234" is followed by 6 blanks before any
  // journal letter. Without them the walk would also pick up "12345".
  const std::string partner_key = padr(*kod, 10);
  std::vector<std::pair<std::string, std::string>> invoices;  // kind, reference
  {
    Lookup q("KONYVEL.CEGKERES");
    rt::dbf::WorkArea& anal = q.anal("partner");
    each_key(anal, partner_key, [&] {
      // This order is searched by partner alone, so the side has to be tested on each record. On
      // TETEL the journal letter is part of the prefix and the walk is narrowed by the key itself.
      if (field(anal, "V_SZ") == std::string(1, v_sz) && !blank(field(anal, "HIVSZAM")))
        invoices.emplace_back("A", rtrim(field(anal, "HIVSZAM")));
    });
    rt::dbf::WorkArea& tetel = q.tetel("partner");
    for (char kind : {v_sz, 'V'})
      each_key(tetel, partner_key + kind, [&] {
        // An entry without a reference names no invoice to choose.
        if (!blank(field(tetel, "HIVSZAM"))) invoices.emplace_back(std::string(1, kind), rtrim(field(tetel, "HIVSZAM")));
      });
  }
  struct Sor {
    std::string hivszam;
    bool deviza = false;  //!< the currency row under the forint row of a currency invoice
    SzlaAdatok d;
  };
  std::vector<Sor> sorok;
  // References are gathered first and read only now, when the lookup is closed, since SZLAADATOK
  // opens one itself. Each call also writes the proposals in the posting state, so after the loop
  // they belong to the last invoice read.
  for (const auto& [kind, hivszam] : invoices) {
    const SzlaAdatok d = SZLAADATOK(kind, hivszam);
    sorok.push_back({hivszam, false, d});
    // A currency invoice takes two rows with the same data. The second one keeps the reference,
    // though its column shows blank, so Enter on either row chooses the same invoice.
    if (!forintos(d.dnem)) sorok.push_back({hivszam, true, d});
  }
  // The list below reads sorok[at] from at = 0 and so needs at least one row.
  if (sorok.empty()) {
    framework::W_UZENET("A kiválasztott cégre nincs számla rögzítve."_852);
    return {};
  }

  constexpr const char* picture = "@R 999,999,999.99";
  std::size_t at = 0;
  const auto sor = [&]() -> const Sor& { return sorok[at]; };
  ArrayList l;
  l.window = {.top = 18, .left = 1, .height = 20, .width = 97,
              .title = (vevo ? "Vevő: "_852 : "Szállító: "_852) + rtrim(*kod), .colour = "W/N*"};
  l.rows = sorok.size();
  // The list moves `at` through this pointer, and every column reads its row through `sor`, so
  // `at` and `sorok` must outlive run_array_list.
  l.current = &at;
  l.colour_spec = "W/N* , N+/W";
  l.columns = {{"Hivatkozás"_852, 20, [&] { return sor().deviza ? std::string() : sor().hivszam; }},
               {"Kelte", 10, [&] { return sor().deviza ? std::string() : date_text(sor().d.kelte); }},
               {"Bizonylatszám"_852, 20, [&] { return sor().deviza ? std::string() : sor().d.bizszam; }},
               {"Számlaérték"_852, 14, [&] { return amount(sor().deviza ? sor().d.dbrutto : sor().d.brutto, picture); }},
               {"", 3, [&] { return sor().deviza ? sor().d.dnem : std::string("HUF"); }},
               {"Kiegyenlítés"_852, 14, [&] { return amount(sor().deviza ? sor().d.dkiegy : sor().d.kiegy, picture); }}};
  l.bar = {{.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER}, esc_item()};
  std::string chosen;
  l.own_key = [&](int key) {
    if (key == keys::K_ENTER) {
      chosen = sor().hivszam;
      return KeyOutcome::close;
    }
    return key == keys::K_ESC ? KeyOutcome::close : KeyOutcome::ignored;
  };
  run_array_list(l);
  return chosen;
}

void HMKIVESZ1() {
  framework::TraceFrame frame("HMKIVESZ1");
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  // Without an open TETEL, or past its last record, there is no reference to show and no window is
  // opened.
  if (tetel == nullptr || tetel->eof()) return;
  const std::string hivszam = rtrim(field(*tetel, "HIVSZAM"));

  szamlainfo invoice;
  invoice.szamla_ertek(hivszam, false);
  double brutto = invoice.brutto, dbrutto = invoice.dbrutto, kiegy = 0, dkiegy = 0, arfkulonb = invoice.arfkulonb;
  std::string dnem = alltrim(invoice.dnem.value_or(std::string()));
  // A zero journal total is taken to mean that the invoice stands in the opening analytics. Then
  // amounts, currency and earlier payments all come from there, while the exchange difference is
  // added to the one already read.
  if (brutto == 0) {
    nyitoanalinfo opening;
    opening.nyitoanal_ertek(hivszam);
    brutto = opening.brutto;
    dbrutto = opening.dbrutto;
    dnem = alltrim(opening.dnem.value_or(std::string()));
    kiegy = opening.kiegy;
    dkiegy = opening.dkiegy;
    arfkulonb += opening.arfkulonb;
  }
  szamlainfo paid;
  paid.szamla_kiegy(hivszam, false);
  // `kiegy` is still 0 for a journal invoice and holds the payments before the opening for the
  // other kind. With 300 there and 200 from the journals the window shows 500.
  kiegy = round2(kiegy + paid.brutto);
  dkiegy = round2(dkiegy + paid.dbrutto);

  constexpr const char* picture = "@R 99,999,999,999.99";
  framework::ScopedWindow window({.top = 10, .left = 10, .height = 6, .width = 60});
  auto& s = rt::term::screen();
  s.say(1, 8, "Számla érték       Kiegyenlítve"_852);
  s.say(2, 2, amount(brutto, picture) + " HUF  " + amount(kiegy, picture));
  if (!forintos(dnem)) {
    s.say(3, 2, amount(dbrutto, picture) + " " + dnem + "  " + amount(dkiegy, picture));
    if (arfkulonb != 0) s.say(4, 2, "Elszámolt árfolyamkülönbözet: "_852 + amount(arfkulonb, picture));
  }
  framework::Menu bar{esc_item()};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  // The window is for reading only: every event but Esc is dropped, and ScopedWindow takes the
  // window away on return.
  while (framework::ESEMENYKEZEL(bar) != MenuKey(keys::K_ESC)) {
  }
}

// ---- The lists of the line editor ------------------------------------------------------------

bool SZLAINFO(std::string_view mode) {
  framework::TraceFrame frame("SZLAINFO");
  // Exactly "kiegy" lists the settlements; any other mode lists the invoice entries. The result is
  // true only if a list was shown.
  const bool kiegy_mod = mode == "kiegy";
  rt::dbf::WorkArea* current = rt::dbf::workspace().find("TETEL");
  const std::string hivszam = current && !current->eof() ? rtrim(field(*current, "HIVSZAM")) : std::string();
  if (blank(hivszam)) {
    framework::W_UZENET("Nincs hivatkozás megadva."_852);
    return false;
  }

  constexpr const char* ft_picture = "@R 99999,999,999.99";
  constexpr const char* dev_picture = "@R 9999,999,999.99";
  const auto currency_text = [&](double value, std::string_view dnem) {
    return !forintos(dnem) ? amount(value, dev_picture) + " " + alltrim(dnem) : std::string();
  };
  // Every row has six cells: journal, entry id, document number, date, forint amount, currency
  // amount. The columns and the test of r[5] below index them without a check, so a new kind of
  // row must fill all six, with empty strings where it has nothing.
  std::vector<std::vector<std::string>> rows;
  bool opening_listed = false, invoice_listed = false;

  nyitoanalinfo opening;
  opening.nyitoanal_ertek(hivszam);
  {
    Lookup q("KONYVEL.SZLAINFO");
    if (q.in_opening(hivszam)) {
      rt::dbf::WorkArea& anal = q.anal();
      const std::string number = rtrim(field(anal, "BIZSZAM")), kelte = date_text(field(anal, "KELTE"));
      const std::string dnem = opening.dnem.value_or(std::string());
      if (kiegy_mod) {
        rows.push_back({"Nyitó anal."_852, "", number, kelte, amount(anal.get("KIEGY").as_number(), ft_picture) + " HUF",
                        currency_text(anal.get("DKIEGY").as_number(), dnem)});
      } else {
        rows.push_back({"Nyitó anal."_852, "", number, kelte, amount(opening.brutto, ft_picture) + " HUF",
                        currency_text(opening.dbrutto, dnem)});
        opening_listed = true;
        if (opening.arfkulonb != 0)
          rows.push_back({"Nyitó árf.kül."_852, "", "", "", amount(opening.arfkulonb, ft_picture) + " HUF", ""});
      }
    }
    rt::dbf::WorkArea& tetel = q.tetel();
    // Rows come grouped by journal letter in the order of this string, after those of the opening
    // analytics, and within a letter in key order.
    for (char kind : std::string_view(kiegy_mod ? "BP" : "ESV")) {
      each_key(tetel, reference_key(hivszam) + kind, [&] {
        // The order does not tell case apart; the list takes the reference exactly as written.
        if (rtrim(field(tetel, "HIVSZAM")) != hivszam) return;
        const std::string id = field(tetel, "TAZON"), naplo = rtrim(field(tetel, "NAPLO"));
        const std::string number = rtrim(field(tetel, "BIZSZAM")), kelte = date_text(field(tetel, "KELTE"));
        szamlainfo e;  // reads under aliases of its own: this area keeps its place
        e.tetel_ertek(id);
        // An exchange difference entry shows only its difference and leaves before
        // `invoice_listed` is set. Such an entry beside an opening invoice therefore does not
        // raise the double invoice warning at the end.
        if (!kiegy_mod && services::ARF_KUL_TETEL(field(tetel, "BIZTIP"))) {
          rows.push_back({naplo + "(árfkül)"_852, id, number, kelte, amount(e.arfkulonb, ft_picture) + " HUF", ""});
          return;
        }
        rows.push_back({naplo, id, number, kelte, amount(e.brutto, ft_picture) + " HUF",
                        currency_text(e.dbrutto, field(tetel, "DNEM"))});
        invoice_listed = true;
      });
    }
  }

  if (rows.empty()) {
    framework::W_UZENET(kiegy_mod ? "Az adott hivatkozásra nincs kiegyenlítés könyvelve."_852
                                  : "Az adott hivatkozáshoz nem tartozik számla könyvelve."_852);
    return false;
  }

  std::size_t at = 0;
  // `column` is captured by value because each returned function outlives this call; `rows` and
  // `at` are taken by reference so that the cell follows the cursor.
  const auto cell = [&](std::size_t column) { return [&, column] { return rows[at][column]; }; };
  ArrayList l;
  l.window = {.top = 17, .left = 1, .height = 9, .width = 98,
              .title = kiegy_mod ? "Kiegyenlítések"_852 : "Kapcsolódó számla tételek"_852};
  l.rows = rows.size();
  l.current = &at;
  l.frozen = 1;
  const std::vector<std::pair<std::string, std::size_t>> headings = {
      {"Napló"_852, 5}, {"Azon.", 5}, {"Bizonylatszám"_852, 13}, {"Kelte", 5}};
  for (std::size_t i = 0; i < headings.size(); ++i)
    l.columns.push_back({headings[i].first, static_cast<int>(MHOSSZ(rows, i, headings[i].second)), cell(i)});
  l.columns.push_back({"", 21, cell(4)});
  // The currency column appears only if some row has a currency amount; currency_text gives an
  // empty string for forint entries, so a pure forint list stays narrower.
  if (std::any_of(rows.begin(), rows.end(), [](const auto& r) { return !blank(r[5]); }))
    l.columns.push_back({"", 20, cell(5)});
  l.bar = {esc_item()};
  run_array_list(l);

  // Only a warning, given after the list is closed. Both flags are set in invoice mode alone, and
  // the result stays true.
  if (!kiegy_mod && opening_listed && invoice_listed)
    framework::W_UZENET(
        "Figyelem! Ön ugyanazon a hivatkozáson szerepeltet egy számlát;a nyitó analitikában és könyvelésben.;Ez problémát jelenthet."_852);
  return true;
}

// ---- Small pieces ---------------------------------------------------------------------------

std::string SHB_H(std::string_view table) {
  // Reads the row in hand of the area open under the alias TETEL or ANAL_FEJ, so a Lookup's own
  // aliases are not seen here. Any name but "tetel", in either case of letter, means ANAL_FEJ. No
  // such area, or no record, gives an empty name, which lets a browse draw an empty table.
  rt::dbf::WorkArea* area = rt::dbf::workspace().find(rt::core::lower(table) == "tetel" ? "TETEL" : "ANAL_FEJ");
  if (area == nullptr || area->eof()) return {};
  return services::VSZP(alltrim(field(*area, "KOD")), "nev");
}

std::string SHOWB_H(rt::widgets::Browse&, std::string_view table) { return SHB_H(table); }

std::size_t MHOSSZ(const std::vector<std::vector<std::string>>& rows, std::size_t column, std::size_t minimum) {
  // Starting from `minimum` keeps room for the heading and gives a width for an empty list too.
  // With a minimum of 5, the cells "E01" and "E01(árfkül)" give 11. Length is counted in bytes,
  // which equals screen columns as long as the text is in a single-byte code page.
  std::size_t longest = minimum;
  for (const auto& row : rows)
    if (column < row.size()) longest = std::max(longest, alltrim(row[column]).size());
  return longest;
}

}  // namespace posting
