// The screens of the exchange-rate differences: the browse of a bank or cash journal's currency
// payments with the row of the current one below it, and the form of one difference entry.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "currency/arfkulonb.h"
#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"

namespace currency {

namespace {

using framework::KeyOutcome;
using framework::MenuItem;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

std::string text_of(WorkArea& area, std::string_view field) { return area.get(field).as_text(); }
// "20240315" comes out as "2024.03.15"; a value that is not eight characters after trimming gives
// ten blanks, so the width on the screen is the same either way.
std::string dotted(const std::string& yyyymmdd) {
  const std::string d = alltrim(yyyymmdd);
  if (d.size() != 8) return std::string(10, ' ');
  return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}
std::string amount(double v) { return rt::core::transform(Value::number(v, 2), "99,999,999,999.99"); }
// A negative rate is the FIFO mark of the payment's rate, not a number to show, so it is tested
// before formatting.
std::string rate_text(double v) { return v < 0 ? std::string("fifo") : rt::core::transform(Value::number(v, 4), "99,999.9999"); }

//! The three views: all currency payments with a reference, the posted, the waiting ones; each
//! in the order of ids and of references (Tab).
struct View {
  const char* id_tag;
  const char* reference_tag;
};
// Indexed by view_, so the order of the pairs must match kAll, kPosted and kWaiting below.
constexpr View kViews[] = {{"arfkulo", "arfkuloh"}, {"arfkulk", "arfkulkh"}, {"arfkuln", "arfkulnh"}};
constexpr int kAll = 0, kPosted = 1, kWaiting = 2;

//! The panel rows below the browse, from window row kPanelTop on.
constexpr int kPanelTop = 24;
// The last row panel() blanks. The lowest text is the account line at kPanelTop + 12 = 36, so the
// rows from 37 to 40 stay empty.
constexpr int kPanelBottom = 40;

}  // namespace

// The editing mode works on a copy and hands it back only after store_difference accepted it. A
// caller that gets false therefore still holds the row as it was before the form.
bool ARFKUL_KONTIR(ArfkulSor& row, std::string_view mode) {
  auto& s = rt::term::screen();
  if (mode == "kirak") {
    s.say(kPanelTop + 12, 4, "T: "_852 + padr(row.tartozik, 10) + " " + amount(row.osszeg) + "   K: "_852 +
                                 padr(row.kovetel, 10) + " " + amount(row.osszeg));
    return false;
  }
  // A blank type ends the call before the form opens, with nothing stored.
  const std::string biztip = masterdata::BIZONYLATTIP(row.biztip, "VNXY", false);
  if (alltrim(biztip).empty()) return false;
  ArfkulSor edited = row;
  edited.biztip = alltrim(biztip);
  // An empty text is proposed as the name of the document type. The same default is applied again
  // after the form, for a text the user cleared.
  if (alltrim(edited.szoveg).empty()) edited.szoveg = alltrim(masterdata::BIZTIPNEV(edited.biztip));
  // The values are padded to fixed widths so that each field has room for typing, and trimmed
  // again before the store. They live outside the loop, so what was typed survives a pass that is
  // sent back.
  Value kelte(padr(edited.kelte, 8)), konyveles(padr(edited.konyveles, 8)), szoveg(padr(edited.szoveg, 60)),
      bizszam(padr(edited.bizszam, 20)), tartozik(padr(edited.tartozik, 10)), osszeg(Value::number(edited.osszeg, 2)),
      kovetel(padr(edited.kovetel, 10));
  framework::Menu bar = {{.text = "[Listából(F3)]"_852, .key = keys::K_F3, .active = false},
                         {.text = "[ (OK) ]"_852, .key = keys::K_ENTER},
                         {.text = "[Nyugtázás(F10)]"_852, .key = keys::K_F10},
                         {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::ScopedWindow window(framework::WindowSpec{
      .top = 12, .left = 10, .height = 12, .width = 76, .title = "Árfolyamkülönbözet könyvelési tétel"_852});
  framework::MENUSOR(bar);
  const std::string naplo = edited.naplo;
  // Shared by both account fields. KODGET_SZAMLA can change the code it is given, and the checks
  // after it run on that changed code. They stop at the first failure, so a blank code never
  // reaches the two account checks.
  const auto account_field = [naplo](rt::widgets::Get& g) {
    std::string code = g.buffer_value().as_text();
    const bool ok = masterdata::KODGET_SZAMLA("I", std::nullopt, code);
    // A changed code goes back into the field, so what the user sees is what was checked and what
    // will be stored.
    if (code != g.buffer_value().as_text()) {
      g.var_put(Value(code));
      g.update_buffer();
    }
    return ok && !alltrim(code).empty() && services::NEMALABONTOTT(alltrim(code)) &&
           services::AFASZAMLA_ELL(naplo, alltrim(code));
  };
  bool saved = false;
  // The field the form begins with, counted from 1 when a pass is sent back: 5 is the debit
  // account, 1 the document date.
  int start = 0;
  while (true) {
    framework::Form form;
    form.field(1, 2, "Bizonylat kelte          :"_852, kelte).picture("@R 9999.99.99").valid([](rt::widgets::Get& g) {
      return posting::KELTE_ELL(alltrim(g.buffer_value().as_text()));
    });
    // Both dates are yyyymmdd text, so comparing them as text orders them by time: "20240315" is
    // not before "20240310". The document date is captured by reference to compare with its
    // present value, and the length is tested before the text is turned into a number.
    form.field(2, 2, "Könyvelés                :"_852, konyveles).picture("@R 9999.99.99").valid([&kelte](rt::widgets::Get& g) {
      const std::string d = alltrim(g.buffer_value().as_text());
      return d.size() == 8 && d >= alltrim(kelte.as_text()) && services::ELL2(rt::core::stod(d));
    });
    form.field(3, 2, "Esemény                  :"_852, szoveg).picture("@S30");
    form.field(4, 2, "Biz. szám                :"_852, bizszam);
    form.field(6, 2, "Tartozik számla          :"_852, tartozik).name("ARFK_TSZLA").valid(account_field);
    // Zero passes, a negative amount does not: the direction of the difference lies in which
    // account is debited, never in the sign.
    form.field(7, 2, "Összeg                   :"_852, osszeg).picture("99,999,999,999.99").valid([](rt::widgets::Get& g) {
      return g.buffer_value().as_number() >= 0;
    });
    form.field(8, 2, "Követel számla           :"_852, kovetel).name("ARFK_KSZLA").valid(account_field);
    // After a pass that was sent back this is still true, so it is cleared before the form is read
    // again.
    saved = false;
    framework::NYUGTAZ_READ(form.gets(), &bar, saved, start);
    if (!saved) return false;
    // A field check sees one account at a time; that the two differ can only be tested once the
    // whole form is confirmed.
    const std::string t = alltrim(tartozik.as_text()), k = alltrim(kovetel.as_text());
    if (t.empty() || k.empty() || t == k) {
      framework::W_UZENET("Hibás kontirozás."_852);
      start = 5;
      continue;
    }
    if (alltrim(kelte.as_text()).empty() || alltrim(konyveles.as_text()).empty()) {
      framework::W_UZENET("Hiányzó dátum."_852);
      start = 1;
      continue;
    }
    break;
  }
  edited.kelte = alltrim(kelte.as_text());
  edited.konyveles = alltrim(konyveles.as_text());
  edited.szoveg = alltrim(szoveg.as_text());
  if (edited.szoveg.empty()) edited.szoveg = alltrim(masterdata::BIZTIPNEV(edited.biztip));
  edited.bizszam = alltrim(bizszam.as_text());
  edited.tartozik = alltrim(tartozik.as_text());
  edited.kovetel = alltrim(kovetel.as_text());
  // Stored in hundredths, halves going away from zero: 0.125 becomes 0.13.
  edited.osszeg = rt::core::round_half_away(osszeg.as_number(), 2);
  // The store makes its own checks under the payment's lock, so it can refuse values the form
  // accepted. The message is shown and the typed values are dropped.
  if (const std::optional<std::string> refusal = store_difference(edited)) {
    framework::W_UZENET(*refusal);
    return false;
  }
  row = edited;
  return true;
}

namespace {

// The browse of one journal. It works on the caller's table by setting an order and a scope on it,
// keeps the rows it has read in cache_, and collects the references it posted for the caller's
// residue run. A new journal choice gets a new object, so cached rows and chosen opening journals
// do not carry over.
class ArfkulBrowse {
 public:
  ArfkulBrowse(WorkArea& tetel, std::string naplo, char jog, std::set<std::string>& references)
      : tetel_(tetel), naplo_(std::move(naplo)), jog_(jog), references_(references), browse_(2, 2, 20, 96) {}

  //! False when the view "osszes" is empty: the screen ends.
  bool run() {
    // The view comes first: it sets the order, the scope and the starting record that the columns
    // and the table browse then work on.
    if (!set_view(kAll)) return false;
    posting::entry_columns(browse_, tetel_, 15);
    browse_.cargo = framework::BrowseCargo::for_table(1, 0);
    framework::attach_table(browse_, tetel_);
    draw();
    framework::run_browse({.browse = &browse_,
                           .bar = &bar_,
                           .before_wait = [this] { panel(); framework::KULCSKIIR(browse_, search_); },
                           .on_key = [this](const MenuKey& key) { return on_key(key); }});
    // The table outlives this object, so the journal's scope must not stay on its order.
    clear_scope();
    return !ended_;
  }

 private:
  // The journal code at the full width it has at the front of the index keys. With the blanks,
  // "B1" becomes "B1 " and does not also match the keys of "B12".
  std::string prefix() const { return padr(naplo_, 3); }

  void set_order() {
    rt::dbf::AreaIndex& ix = framework::area_index(tetel_);
    ix.set_order(by_reference_ ? kViews[view_].reference_tag : kViews[view_].id_tag);
    // The same text as lower and upper bound leaves only the keys that begin with this journal.
    if (ix.order()) ix.order()->set_scope(prefix(), prefix());
  }
  void clear_scope() {
    rt::dbf::AreaIndex& ix = framework::area_index(tetel_);
    if (ix.order()) ix.order()->set_scope(std::nullopt, std::nullopt);
  }
  //! Puts the view in force; an empty one says so and is not taken.
  bool set_view(int view) {
    const int before = view_;
    // set_order() picks its tag by view_, so the new view must be in place before the call; the
    // old one is kept for going back.
    view_ = view;
    set_order();
    tetel_.go_top();
    if (!tetel_.eof()) return true;
    framework::W_UZENET("Üres állomány."_852);
    view_ = before;
    set_order();
    tetel_.go_top();
    return false;
  }

  // The view in force has its own menu item switched off. The bar must therefore be built again
  // after a change of view, which draw() does.
  void build_bar() {
    bar_ = {{.text = "[Összes(Alt-O)]"_852, .key = keys::K_ALT_O, .active = view_ != kAll, .level = -2},
            {.text = "[Könyvelt(Alt-K)]"_852, .key = keys::K_ALT_K, .active = view_ != kPosted, .level = -2},
            {.text = "[könyvelésre vár(Alt-N)]"_852, .key = keys::K_ALT_N, .active = view_ != kWaiting, .level = -2},
            {.text = "[Árfolyam különbözet paraméterezés(F2)]"_852, .key = keys::K_F2, .level = -1},
            {.text = "[Tömeges -gyorsított- könyvelés(F6)]"_852, .key = keys::K_F6},
            {.text = "[Könyvelés(Enter)]"_852, .key = keys::K_ENTER},
            {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  }

  void draw() {
    auto& s = rt::term::screen();
    s.fill(1, 1, s.max_row() - 1, s.max_col() - 1, ' ', rt::term::attr_of(framework::MSZIN(1)));
    // 0xC4 is the single horizontal line of code page 852; it separates the browse, which ends at
    // row 20, from the panel.
    s.say(22, 1, std::string(static_cast<std::size_t>(s.max_col() - 1), '\xC4'));
    build_bar();
    framework::MENUSOR(bar_, "defaultszurke", true);
    browse_.configure();
    browse_.refresh_all();
    recount();
  }
  void recount() { framework::follow_table_position(browse_, tetel_); }

  //! The row of the current payment, read once per journal choice and again after a store.
  ArfkulSor* current_row() {
    // The pointer returned leads into cache_. Adding other rows does not move it, but erasing this
    // payment or clearing the cache ends it.
    if (tetel_.eof()) return nullptr;
    const std::string id = alltrim(text_of(tetel_, "TAZON"));
    auto it = cache_.find(id);
    if (it == cache_.end()) {
      std::optional<ArfkulSor> row = ADATKIGYUJT(id, opening_journal());
      if (!row) return nullptr;
      it = cache_.emplace(id, *row).first;
    }
    return &it->second;
  }
  // Asks the user once for each kind and remembers the answer while this browse lasts, so a bulk
  // run does not stop again for every opening invoice. The function holds this object and must not
  // outlive it.
  OpeningJournal opening_journal() {
    return [this](char kind) {
      auto chosen = opening_choice_.find(kind);
      if (chosen != opening_choice_.end()) return chosen->second;
      const bool sales = kind == 'E';
      framework::W_UZENET(sales ? "Nyitó analitika érintett,;határozza meg melyik vevő naplóba kerüljön az árfolyam különbözet könyvelési tétel."_852
                                : "Nyitó analitika érintett,;határozza meg melyik szállító naplóba kerüljön az árfolyam különbözet könyvelési tétel."_852);
      std::string code;
      // A blank answer is asked again, so the row always gets a journal from here.
      while ((code = alltrim(masterdata::NAPLOVAL(sales ? masterdata::JournalPicking::exchange_difference_sales
                                                      : masterdata::JournalPicking::exchange_difference_purchase)))
                 .empty())
        framework::W_UZENET(sales ? "Kötelező vevő naplót választani."_852 : "Kötelező szállító naplót választani."_852);
      opening_choice_[kind] = code;
      return code;
    };
  }

  //! Step 5: what the current payment's row says, under the browse.
  void panel() {
    auto& s = rt::term::screen();
    const int width = s.max_col() - 3;
    // The text below ends at different depths, so all rows are blanked first; otherwise lines of
    // the previous payment would remain under a shorter one.
    for (int r = kPanelTop; r <= kPanelBottom; ++r) s.say(r, 2, std::string(static_cast<std::size_t>(width), ' '));
    if (tetel_.eof()) return;
    if (alltrim(text_of(tetel_, "HIVSZAM")).empty()) {
      s.say(kPanelTop, 4, "Nincs hivatkozás megadva."_852);
      return;
    }
    ArfkulSor* row = current_row();
    if (!row) return;
    // Only when both are empty is there no invoice to show. With either one filled, the invoice's
    // data are shown and row_problem() gives the reason if nothing can be proposed.
    if (row->naplo.empty() && row->szamla_dnem.empty()) {
      s.say(kPanelTop, 4, "Nincs kapcsolódó számla."_852);
      return;
    }
    s.say(kPanelTop, 4, "Kapcsolódó számla teljesítés dátuma:"_852 + " " + dotted(row->teljdat));
    s.say(kPanelTop + 1, 4, "                  devizaneme       :"_852 + " " + row->szamla_dnem);
    s.say(kPanelTop + 2, 4, "                  árfolyam         :"_852 + " " + rate_text(row->szamla_arf));
    s.say(kPanelTop + 4, 4, "Árfolyamkülönbözet könyvelési tétel"_852);
    if (const std::optional<std::string> problem = row_problem(*row)) {
      s.say(kPanelTop + 5, 4, *problem);
      return;
    }
    s.say(kPanelTop + 5, 4, "Bizonylat típus          :"_852 + " " + masterdata::BIZTIPNEV(row->biztip));
    s.say(kPanelTop + 6, 4, "Kiegyenlítéskori árfolyam:"_852 + " " + rate_text(row->kiegy_arf));
    // A proposal not yet posted shows only its type and rate; the dates, text, number and accounts
    // are shown once an entry is linked.
    if (row->arftazon.empty()) return;
    s.say(kPanelTop + 7, 4, "Azonosító                :"_852 + " " + row->arftazon);
    s.say(kPanelTop + 8, 4, "Bizonylat kelte          :"_852 + " " + dotted(row->kelte));
    s.say(kPanelTop + 9, 4, "Könyvelés                :"_852 + " " + dotted(row->konyveles));
    s.say(kPanelTop + 10, 4, "Esemény                  :"_852 + " " + row->szoveg);
    s.say(kPanelTop + 11, 4, "Biz. szám                :"_852 + " " + row->bizszam);
    ARFKUL_KONTIR(*row, "kirak");
  }

  // True means refused, with the message already shown, so callers simply leave.
  bool refuse_without_right() {
    if (jog_ == '1') return false;
    framework::W_UZENET("Az adott naplóra nincs könyvelési jogosultsága."_852);
    return true;
  }

  //! Step 6: the form of the current payment's difference.
  KeyOutcome post_one() {
    ArfkulSor* row = current_row();
    // No message here: the panel already shows why this payment has nothing to post.
    if (!row || row_problem(*row)) return KeyOutcome::handled;
    if (refuse_without_right()) return KeyOutcome::handled;
    // Only a notice. The form still opens, and the store then posts into the entry already linked.
    if (!row->arftazon.empty()) framework::W_UZENET("Lekönyvelt árfolyam különbözet!"_852);
    // The record number and the id are taken before the form: the number is where the browse
    // returns to, and the id must outlast the cached row that is erased below.
    const std::uint32_t at = tetel_.recno();
    const std::string id = row->tazon;
    const bool stored = ARFKUL_KONTIR(*row, "konyvel");
    if (stored) references_.insert(row->hivszam);
    // Dropped even when nothing was stored, so the panel reads the payment again and shows a link
    // made meanwhile by someone else.
    cache_.erase(id);
    set_order();
    draw();
    // A payment just posted is no longer among the waiting ones, so the browse cannot return to
    // its record and starts from the top.
    if (stored && view_ == kWaiting) {
      tetel_.go_top();
      browse_.go_top();
    } else {
      framework::MAKESTABLE(browse_, at, at, &tetel_);
    }
    recount();
    return KeyOutcome::redraw;
  }

  //! Step 7: every payment of the view "osszes" from its top, the browse moving with it.
  KeyOutcome post_all() {
    if (refuse_without_right()) return KeyOutcome::handled;
    // The walk needs the view of all payments: there a payment stays in the order when its link is
    // written, while in the waiting view it would drop out under the loop.
    if (view_ != kAll) set_view(kAll);
    int failed = 0;
    {
      // The block ends the busy note and closes the held tables before the closing message waits
      // for the user.
      framework::BusyNote busy;
      ArfkulTablak nyitva;
      nyitva.hold_lookups();
      for (tetel_.go_top(); !tetel_.eof(); tetel_.skip()) {
        const TomegesSor result = TOMEGES(alltrim(text_of(tetel_, "TAZON")), opening_journal(), nyitva);
        // A payment posted with no amount moved no forints, so its reference gives the residue run
        // nothing to do.
        if (result.kimenet == TomegesSor::Kimenet::posted && result.osszeg != 0) references_.insert(result.hivszam);
        // A failure is reported and counted, and the run goes on with the next payment.
        if (result.kimenet == TomegesSor::Kimenet::failed) {
          ++failed;
          framework::W_UZENET(19, result.uzenet, "piros", result.tazon);
        }
        framework::TURELMET_TICK();
      }
    }
    // Any payment may have been linked by the run, so no cached row can be kept.
    cache_.clear();
    std::string message = "Könyvelés befejeződött."_852;
    if (failed) message += ";Nem könyvelt tételek száma: "_852 + std::to_string(failed);
    framework::W_UZENET(message);
    set_order();
    draw();
    tetel_.go_top();
    browse_.go_top();
    recount();
    return KeyOutcome::redraw;
  }

  KeyOutcome switch_view(int view) {
    if (view == view_) return KeyOutcome::handled;
    // An empty view says so and goes back to "osszes"; with that empty too the screen ends.
    if (!set_view(view) && !set_view(kAll)) {
      ended_ = true;
      return KeyOutcome::close;
    }
    draw();
    browse_.go_top();
    recount();
    return KeyOutcome::redraw;
  }

  KeyOutcome on_key(const MenuKey& got) {
    if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
    const int key = got.code();
    switch (key) {
      case keys::K_ESC: return KeyOutcome::close;
      case keys::K_ENTER: return post_one();
      case keys::K_F6: return post_all();
      case keys::K_F2:
        // Rows already read may rest on the old template codes, so they are read again after new
        // ones are stored.
        if (ARFKUL_PARAMETER()) cache_.clear();
        draw();
        return KeyOutcome::redraw;
      case keys::K_ALT_O: return switch_view(kAll);
      case keys::K_ALT_K: return switch_view(kPosted);
      case keys::K_ALT_N: return switch_view(kWaiting);
      case keys::K_TAB:
        by_reference_ = !by_reference_;
        set_order();
        // The key search follows the order: column 6 by reference, column 1 by id.
        framework::move_key_search(browse_, by_reference_ ? 6 : 1, search_);
        browse_.go_top();
        recount();
        return KeyOutcome::redraw;
      default: break;
    }
    // The remaining keys go to the search, which needs the journal prefix because the index keys
    // begin with it.
    return framework::key_search_key(browse_, tetel_, search_, key, prefix());
  }

  WorkArea& tetel_;
  std::string naplo_;
  char jog_;
  std::set<std::string>& references_;
  rt::widgets::Browse browse_;
  // run_browse() holds a pointer to this bar, so build_bar() fills the same object again instead
  // of making another.
  framework::Menu bar_;
  int view_ = kAll;
  bool by_reference_ = false;
  bool ended_ = false;
  std::string search_;
  // By trimmed payment id; emptied whenever a store, a bulk run or new template codes can change
  // what a row says.
  std::map<std::string, ArfkulSor> cache_;
  std::map<char, std::string> opening_choice_;
};

}  // namespace

// Lets the user choose a journal and browses it, again and again, until no journal is chosen or a
// browse reports that it has nothing to show. One table and one set of references serve all the
// journals visited, and the residue run comes last.
void ARFKULONBOZET() {
  framework::TraceFrame frame("ARFKULONBOZET");
  framework::OwnerScope tables("ARFKULONB.KEPERNYO");
  WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "ARFK_BROWSE");
  // A set, so an invoice settled by several payments goes to the residue run once.
  std::set<std::string> references;
  {
    framework::ScopedWindow window(framework::WindowSpec{.title = "Árfolyam különbözet könyvelés"_852});
    while (true) {
      std::string naplo;
      {
        // In a block of its own, so the picker's window is closed before the browse draws.
        framework::ScopedWindow picker(framework::WindowSpec{
            .top = 4, .left = 0, .height = 30, .width = 70, .title = "Árfolyam különbözet - Napló választás"_852});
        naplo = alltrim(masterdata::NAPLOVAL(masterdata::JournalPicking::exchange_difference_bank_cash));
      }
      if (naplo.empty()) break;
      const int column = services::JOGOSZLOP(naplo);
      // The right is kept as a digit character; '1' is the one refuse_without_right() lets
      // through.
      const char jog = static_cast<char>('0' + services::JOGKI(column));
      ArfkulBrowse browse(tetel, naplo, jog, references);
      if (!browse.run()) break;
    }
  }
  // Runs however the loop ended, after the last posting: the residue of an invoice can only be
  // judged once all its differences of this session are stored.
  KEREKITES(std::vector<std::string>(references.begin(), references.end()));
}

}  // namespace currency
