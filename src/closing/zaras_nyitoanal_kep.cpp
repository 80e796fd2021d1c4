// The opening analytics' screens: the list of one kind's open invoices with its panel, the
// invoice form, the lines of an invoice and the form of one line, and the printed list
// (zaras_nyitoanal.h). Every write goes through the middle stage of zaras_nyitoanal.cpp.
//
//   Rule 1: the list's Ins, Enter and Del act at level 1 of right 12, F2 at every level (the
//           lines' keys then answer with the right's message), F10 unless the level is 0.
//   Rule 2: a form fills one struct; the middle stage checks it again and writes it, and the
//           form shows what it refused and stays open for the correction.
//   Rule 3: every gross shown or printed is the opening-analytics information's (nyitoanalinfo).
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

#include "closing/zaras_mezo.h"
#include "closing/zaras_nyitoanal.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/dnemek.h"
#include "masterdata/fizmod.h"
#include "masterdata/kodtabla.h"
#include "masterdata/szlaker.h"
#include "masterdata/torzs.h"
#include "masterdata/vsz.h"
#include "posting/konyvel.h"
#include "posting/konyvel_ablak.h"
#include "posting/konyvel_fej.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/get.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace closing {

using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

using mezo::company;
using mezo::date_text;
using mezo::text;

// The picture is 17 characters wide, so a forint amount drawn at column 20 ends at 36 and " HUF"
// at 40; the currency amount then runs from 46 to 62, short of its code at 67. A wider picture
// would need these columns moved too.
constexpr std::string_view kAmount = "@R 99,999,999,999.99";
constexpr std::string_view kRate = "@R 99,999.9999";
constexpr int kValueCol = 20;
constexpr int kSecondCol = 55;
constexpr int kSecondValueCol = 72;
//! The currency amounts and their currency code, clear of the forint amounts and their "HUF".
constexpr int kCurrencyCol = 46;
constexpr int kCurrencyCodeCol = 67;

std::string amount_text(double v, std::string_view picture = kAmount) {
  return rt::core::transform(Value::number(v, 2), picture);
}
// A blank currency counts as forint, so a new invoice shows no currency amounts and opens no
// currency fields until a foreign code is entered.
bool foreign(std::string_view dnem) { return !alltrim(dnem).empty() && !posting::forintos(alltrim(dnem)); }
// Any kind other than "E" is taken as a supplier. Both labels are 16 characters long, so the
// account value starts at the same column for either kind.
std::string account_label(std::string_view v_sz) { return v_sz == "E" ? "Vevő számla    :"_852 : "Szállító számla:"_852; }

//! The trimmed name of account `code`; "" when the chart lacks it.
std::string account_name_of(std::string_view code) {
  // The chart is opened anew on each call under an alias of its own, which is why the printed list
  // keeps the names it has already looked up.
  framework::OwnerScope tables("ZARAS.NYITOANAL_SZLANEV");
  WorkArea& chart = tables.open("szamla", company(), "ZN_SZAMLA");
  framework::area_index(chart).set_order("sz1");
  // The key is padded to 10 characters for the seek, and the code of the record reached is
  // compared again, so a seek that stops on a neighbouring account gives "" and not that account's
  // name. A blank code is turned away before the seek.
  if (alltrim(code).empty() || !framework::area_index(chart).seek(padr(alltrim(code), 10), true) ||
      text(chart, "KOD") != alltrim(code))
    return {};
  return text(chart, "NEV");
}

std::string inn_name(std::string_view code) {
  // A blank code skips the look-up, and a code that the table does not know gives an empty text.
  return alltrim(code).empty() ? std::string() : masterdata::KODNEV("INN", Value(std::string(alltrim(code)))).value_or("");
}

// ---- The panel ----------------------------------------------------------------------------------

//! NYITOANALKEP: the panel's labels under the list's rule.
void NYITOANALKEP(std::string_view v_sz) {
  auto& s = rt::term::screen();
  // The whole panel area is blanked first, from column 1 up to the one before the last, so nothing
  // of the previous invoice stays, row 39 included, whose label is not among those drawn here.
  for (int row = 22; row <= 39; ++row) s.say(row, 1, rt::core::space(s.max_col() - 1));
  s.say(22, 2, "Bizonylat kelte:"_852);
  s.say(22, kSecondCol, "Könyvelés      :"_852);
  s.say(23, 2, "Teljesítés     :"_852);
  s.say(24, 2, "Fiz. határidő  :"_852);
  s.say(24, kSecondCol, "Fizetési mód   :"_852);
  s.say(26, 2, "Esemény        :"_852);
  s.say(27, 2, "Bizonylatszám  :"_852);
  s.say(28, 2, "Hivatkozás     :"_852);
  s.say(29, 2, "Partner        :"_852);
  s.say(30, 2, "Pénzforgalmi   :"_852);
  s.say(32, 2, account_label(v_sz));
  s.say(34, 2, "Devizanem      :"_852);
  s.say(35, 2, "Telj. napi árf.:"_852);
  s.say(36, 2, "Számlaérték    :"_852);
  s.say(37, 2, "Kiegyenlítve   :"_852);
  s.say(38, 2, "Elszámolt árfolyamkülönbözet:"_852);
}

//! ARFDEV: the currency code beside the currency amounts, blank for a forint invoice.
void ARFDEV(std::string_view dnem) {
  auto& s = rt::term::screen();
  // Three spaces are written for a forint invoice so that the code of the invoice or currency
  // shown before is wiped. The panel calls this for the stored currency, the form as soon as a new
  // one is accepted.
  const std::string code = foreign(dnem) ? padr(alltrim(dnem), 3) : rt::core::space(3);
  s.say(36, kCurrencyCodeCol, code);
  s.say(37, kCurrencyCodeCol, code);
}

//! The values of invoice `inv` on the panel, with its gross from the opening-analytics
//! information (rule 3).
void panel_values(const OpeningInvoice& inv, const posting::nyitoanalinfo& info) {
  auto& s = rt::term::screen();
  // The values are padded to their field's width, so a shorter one covers the whole of a longer
  // one when drawn over it.
  s.say(22, kValueCol, padr(date_text(inv.kelte), 10));
  s.say(22, kSecondValueCol, padr(date_text(inv.konyveles), 10));
  s.say(23, kValueCol, padr(date_text(inv.teljdat), 10));
  s.say(24, kValueCol, padr(date_text(inv.fizhat), 10));
  // The two-character code and a space put the name at column 75 (72 + 3), the same place where
  // the form's payment method field writes it.
  s.say(24, kSecondValueCol, padr(inv.fizmod, 2) + " " + padr(masterdata::FIZMODNEV(inv.fizmod), 20));
  s.say(26, kValueCol, padr(inv.szoveg, 60));
  s.say(27, kValueCol, padr(inv.bizszam, 30));
  s.say(28, kValueCol, padr(inv.hivszam, 30));
  s.say(29, kValueCol, padr(inv.kod, 10));
  s.say(29, 32, padr(alltrim(services::VSZP(inv.kod, "nev")), 50));
  s.say(30, kValueCol, padr(inn_name(inv.pforg), 30));
  s.say(32, kValueCol, padr(inv.szamla, 10));
  s.say(32, 32, padr(account_name_of(inv.szamla), 50));
  s.say(34, kValueCol, padr(inv.dnem, 3));
  // One test decides the rate, the three currency amounts and, through ARFDEV, the code beside
  // them, so they appear and vanish together.
  const bool currency = foreign(inv.dnem);
  s.say(35, kValueCol, currency ? amount_text(inv.arf, kRate) : rt::core::space(14));
  // The gross is computed by the information object, while the settled amount comes from the
  // invoice record itself.
  s.say(36, kValueCol, amount_text(info.brutto) + " HUF");
  s.say(37, kValueCol, amount_text(inv.kiegy) + " HUF");
  // Twenty spaces cover the 17 characters of an amount and, from column 46, end at 65, before the
  // currency code at 67.
  const std::string blank = rt::core::space(20);
  s.say(36, kCurrencyCol, currency ? amount_text(info.dbrutto) : blank);
  s.say(37, kCurrencyCol, currency ? amount_text(inv.dkiegy) : blank);
  s.say(38, 32, currency ? amount_text(inv.arfkulonb) : blank);
  ARFDEV(inv.dnem);
  const std::string pf_label = "Pénzforgalmi szemlélet alapján elszámolt ÁFA:"_852;
  // Row 39 belongs to cash accounting alone. The label fills columns 2 to 46 and the amount 48 to
  // 61, so the 70 spaces of the other branch wipe both.
  if (inv.pforg == "I") {
    s.say(39, 2, pf_label);
    s.say(39, 48, amount_text(inv.pf_afa, "@R 99,999,999,999"));
  } else {
    s.say(39, 2, rt::core::space(70));
  }
}

// ---- The invoice form ---------------------------------------------------------------------------

//! The "inn" drop-down of the invoice form, as the header form's. An invoice without cash
//! accounting opens it on an empty row of its own above the code table's rows: the table has
//! none, and without it the first row ("I") would stand both for "left as it was" and for
//! "chosen", so a new invoice could never be put under cash accounting.
struct InnList {
  // The names and the pairs run in parallel: position n must mean the same row in both, because
  // the chosen position is turned back into a code through the pairs.
  std::vector<std::string> names;
  std::vector<framework::CodePair> pairs;
  // The 1-based position of the chosen row. The form field is bound to this number and not to the
  // code, so this object has to outlive the form.
  Value index = Value::number(1, 0);
  std::shared_ptr<framework::HBListBox> box;

  InnList(std::string_view code, int row, int col) {
    const std::string current = alltrim(code);
    int selected = 1, bottom = 0, right = 0;
    // Fills both lists and works out the starting row and the lower right corner of the box from
    // the place given.
    framework::LB_FELT("INN", names, pairs, current, selected, row, col, bottom, right);
    if (current.empty()) {
      const std::string blank(names.empty() ? 0 : names.front().size(), ' ');
      // The blank row goes to the front of both lists to keep them parallel. It becomes position
      // 1, and what was the table's first row becomes position 2.
      names.insert(names.begin(), blank);
      pairs.insert(pairs.begin(), framework::CodePair{std::string(), blank});
      selected = 1;
      // The box grows by one row for the blank one, but not beyond the last row of the screen.
      bottom = std::min(bottom + 1, rt::term::screen().max_row());
    }
    std::vector<framework::ListBoxItem> items;
    for (const auto& [code, name] : pairs) items.emplace_back(name, code);
    index = Value::number(selected, 0);
    box = framework::_LISTBOX_(row, col, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {}, true, false);
    // Opened by Space or Alt-Down, not on entry: an open list would swallow the form's Esc.
    box->autoDropDown = false;
  }
  // Turns the current position back into a code; the blank row gives "". It can be called while
  // the form is still being filled, as the guard of the cash accounting VAT field does.
  std::string code() const {
    std::string code;
    bool changed = false;
    framework::LB_KOD(static_cast<int>(index.as_number()), code, pairs, changed);
    return alltrim(code);
  }
};

// This and date_of convert between the eight-digit text of the struct and the date value the field
// edits. On the way back an empty date, day number 0, becomes an empty string.
Value date_of_text(std::string_view yyyymmdd) { return Value::date(rt::core::stod(alltrim(yyyymmdd))); }
std::string date_of(const Value& v) { return v.is_date() && v.as_date() != 0 ? rt::core::dtos(v.as_date()) : std::string(); }
bool has_date(rt::widgets::Get& g) {
  // The edit buffer is tested and not the bound variable, so the answer concerns what stands in
  // the field at that moment.
  const Value v = g.buffer_value();
  return v.is_date() && v.as_date() != 0;
}

//! ANALMOD: the invoice form over `inv` (a new one when its id is empty); true when saved.
bool ANALMOD(OpeningInvoice& inv) {
  framework::TraceFrame frame("ANALMOD");
  // Each pass builds the field values anew from `inv`. A refused pass has stored what was typed
  // there, so the form reopens with the user's entries and not with the saved ones.
  for (;;) {
    Value kelte = date_of_text(inv.kelte), konyveles = date_of_text(inv.konyveles);
    Value teljdat = date_of_text(inv.teljdat), fizhat = date_of_text(inv.fizhat);
    // Texts are padded to the full width of their fields to leave room for typing; the padding is
    // taken off again when the struct is filled.
    Value fizmod(padr(inv.fizmod, 2)), szoveg(padr(inv.szoveg, 60)), bizszam(padr(inv.bizszam, 30));
    Value hivszam(padr(inv.hivszam, 30)), kod(padr(inv.kod, 10)), szamla(padr(inv.szamla, 10));
    Value dnem(padr(inv.dnem, 3));
    Value arf = Value::number(inv.arf, 4), kiegy = Value::number(inv.kiegy, 2), dkiegy = Value::number(inv.dkiegy, 2);
    Value arfkulonb = Value::number(inv.arfkulonb, 2), pf_afa = Value::number(inv.pf_afa, 0);
    // Rebuilt on each pass too: if "I" was chosen and the save was refused, the struct now has a
    // code and the list comes back without the blank row.
    InnList inn(inv.pforg, 30, kValueCol);
    // Copies for the validators, which capture them by value. An empty `own` stands for an invoice
    // that has not been saved yet.
    const std::string v_sz = inv.v_sz, own = inv.ny_fejazon;
    // Captures the field's variable by reference, so the guards further down follow the currency
    // entered in this same pass and not the one the form was opened with.
    const auto currency = [&dnem] { return foreign(dnem.as_text()); };

    // The fields refer to the values declared above, so those have to be declared before the form
    // and stay alive until it has been read.
    framework::Form form;
    form.field(22, kValueCol, "", kelte).valid(has_date);
    // KONYVELES_ALAP: an empty posting date takes the document date.
    form.field(22, kSecondValueCol, "", konyveles)
        .when([&](rt::widgets::Get& g) {
          // Runs on entering the field. The date is put into the variable first, then into the
          // edit buffer, then on the screen, and the guard still returns true, so the user can
          // change it. A document date of 20240115 is thus offered as the posting date.
          if (!has_date(g)) {
            g.var_put(kelte);
            g.update_buffer();
            g.display(rt::term::screen());
          }
          return true;
        })
        .valid(has_date);
    form.field(23, kValueCol, "", teljdat).name("_TELJDAT");
    form.field(24, kValueCol, "", fizhat).name("_FIZHAT");
    // The name of the accepted code is written at column 72 + 3 = 75, 20 wide, over the name the
    // panel shows.
    form.field(24, kSecondValueCol, "", fizmod).name("_FIZMOD").picture("@R!").valid([](rt::widgets::Get& g) {
      return posting::torzs_kod(g, [](std::string& c) {
        return masterdata::KODGET_FIZMOD("N", framework::CodeNamePlace{24, kSecondValueCol + 3, 20}, c);
      });
    });
    form.field(26, kValueCol, "", szoveg);
    form.field(27, kValueCol, "", bizszam);
    // An empty answer means the reference is accepted. Otherwise its text is shown and the field
    // is not left. The invoice's own id goes along with the typed reference.
    form.field(28, kValueCol, "", hivszam).picture("@R!").valid([own](rt::widgets::Get& g) {
      const std::string refusal = HIVE(g.buffer_value().as_text(), own);
      if (!refusal.empty()) framework::W_UZENET(refusal);
      return refusal.empty();
    });
    form.field(29, kValueCol, "", kod).name("MUN_PART").picture("@R!").valid([](rt::widgets::Get& g) {
      return posting::torzs_kod(g, [](std::string& c) {
        return masterdata::KODGET_PART("I", framework::CodeNamePlace{29, 32, 50}, c);
      });
    });
    // Bound to the position in the list; the code is worked out from it after the form has been
    // read.
    form.field(30, kValueCol, "", inn.index).listbox(inn.box);
    // The account goes through two tests: it has to be found in the chart, and then it has to suit
    // the kind of invoice.
    form.field(32, kValueCol, "", szamla).name("MUN_SZLA").picture("@R 9XXXXXXXXX").valid([v_sz](rt::widgets::Get& g) {
      std::string code;
      if (!posting::torzs_kod(g, [&code](std::string& c) {
            const bool ok = masterdata::KODGET_SZAMLA("I", framework::CodeNamePlace{32, 32, 50}, c);
            // The code is padded back to the 10 characters of the field and copied out, so the
            // second test sees the code the look-up settled on, which may differ from what was
            // typed.
            c = padr(c, 10);
            code = c;
            return ok;
          }))
        return false;
      // All refusals and warnings are shown, but a warning does not hold the user in the field; a
      // refusal does.
      const Verdict v = VSZELL(v_sz, code);
      for (const std::string& r : v.refusals) framework::W_UZENET(r);
      for (const std::string& w : v.warnings) framework::W_UZENET(w);
      return v.ok();
    });
    form.field(34, kValueCol, "", dnem).name("_DNEM").picture("@R!").valid([](rt::widgets::Get& g) {
      const bool ok = posting::torzs_kod(g, [](std::string& c) { return masterdata::KODGET_DNEM("N", std::nullopt, c); });
      // The code beside the amounts is redrawn once the currency has been accepted, so the screen
      // agrees with the guards of the currency fields below.
      if (ok) ARFDEV(g.buffer_value().as_text());
      return ok;
    });
    // Asked for a foreign currency. A rate of 0 passes this test, a negative one does not.
    form.field(35, kValueCol, "", arf).picture(std::string(kRate)).when(currency).valid([](rt::widgets::Get& g) {
      return g.buffer_value().as_number() >= 0;
    });
    form.field(37, kValueCol, "", kiegy).picture(std::string(kAmount));
    // This and the exchange difference are passed over for a forint invoice, whereas the forint
    // settlement above can always be reached.
    form.field(37, kCurrencyCol, "", dkiegy).picture(std::string(kAmount)).when(currency);
    form.field(38, 32, "", arfkulonb).picture(std::string(kAmount)).when(currency);
    form.field(39, 48, "", pf_afa)
        .picture("@R 99,999,999,999")
        .when([&] {
          // The field opens if the list stands on "I" and something has been settled. The amount
          // is rounded to two decimals first, so 0.004 counts as nothing settled.
          const bool open = inn.code() == "I" && mezo::round2(kiegy.as_number()) != 0;
          // The label is drawn here because the empty panel does not have it, and a new invoice or
          // one just put under cash accounting would show the amount without a name.
          if (open) rt::term::screen().say(39, 2, "Pénzforgalmi szemlélet alapján elszámolt ÁFA:"_852);
          return open;
        })
        .valid([&kiegy](rt::widgets::Get& g) {
          // Sizes are compared without their sign, and the VAT must stay below the settled amount:
          // with -1,000 settled, -999 is accepted and -1,000 is not. Zero passes in any case.
          const double v = g.buffer_value().as_number();
          return v == 0 || std::abs(v) < std::abs(mezo::round2(kiegy.as_number()));
        });
    framework::GENERAL_READ(form.gets());
    // Leaving with Esc writes nothing. After an earlier refused pass `inv` still holds what was
    // typed then, so a caller must not use it when the result is false.
    if (rt::term::input().last_key() == keys::K_ESC) return false;

    // Starts as a copy of `inv`, so the id, the kind and whatever else has no field in the form
    // are carried over unchanged.
    OpeningInvoice typed = inv;
    typed.kelte = date_of(kelte);
    typed.konyveles = date_of(konyveles);
    typed.teljdat = date_of(teljdat);
    typed.fizhat = date_of(fizhat);
    typed.fizmod = alltrim(fizmod.as_text());
    // The free texts lose just their trailing padding, so leading spaces that were typed stay;
    // codes and the reference are trimmed on both sides.
    typed.szoveg = rt::core::rtrim(szoveg.as_text());
    typed.bizszam = rt::core::rtrim(bizszam.as_text());
    typed.hivszam = alltrim(hivszam.as_text());
    typed.kod = alltrim(kod.as_text());
    typed.szamla = alltrim(szamla.as_text());
    typed.dnem = alltrim(dnem.as_text());
    typed.pforg = inn.code();
    typed.arf = arf.as_number();
    typed.kiegy = kiegy.as_number();
    typed.dkiegy = dkiegy.as_number();
    typed.arfkulonb = arfkulonb.as_number();
    typed.pf_afa = pf_afa.as_number();
    // The check covers the fields together, after each has passed its own test.
    const Verdict verdict = check_opening_invoice(typed);
    // Stored before the verdict is looked at, since the next pass builds its fields from `inv`.
    // Moved below the refusal branch, it would lose the user's entries on every refusal.
    inv = typed;
    if (!verdict.ok()) {
      // One refusal is shown at a time; if several apply, the next one appears after the first has
      // been corrected.
      framework::W_UZENET(verdict.refusals.front());
      continue;
    }
    // `inv` itself is handed over, and the caller that adds an invoice goes on with the id found
    // in it afterwards.
    const std::string refusal = save_opening_invoice(inv);
    if (refusal.empty()) return true;
    framework::W_UZENET(refusal);
    // If the invoice was deleted in the meantime, no correction can help, so the form closes.
    // After any other refusal the loop opens it again.
    if (refusal == posting::kTorolveMeanwhile) return false;
  }
}

// ---- One line -------------------------------------------------------------------------------------

//! The category's side test without a message (AFAMBE1): a customer invoice takes no purchase
//! category ("I", "B"), a supplier invoice no sales category ("E").
bool category_of_side(std::string_view v_sz, std::string_view afamod) {
  // The first letter alone decides: "EB" suits a customer invoice and "BB" does not, while for a
  // supplier invoice it is the other way round. A blank category suits neither.
  const std::string c = alltrim(afamod);
  if (c.empty()) return false;
  return v_sz == "E" ? c.front() != 'I' && c.front() != 'B' : c.front() != 'E';
}
// Exactly these two categories count, not all that begin with "B". The answer opens the technical
// VAT rate field and selects the rate by which the return rows are assigned.
bool reverse_charge_trimmed(std::string_view afamod) { return alltrim(afamod) == "BF" || alltrim(afamod) == "BK"; }

//! A VAT rate field: a code of "AFAKULCS" (the picker on an unknown one), not withdrawn.
bool rate_valid(rt::widgets::Get& g) {
  // The look-up comes first because the picker may replace the typed code; the withdrawal test
  // below then reads the code finally chosen.
  if (!framework::KODGET("N", std::nullopt, g, "AFAKULCS")) return false;
  // No answer and an empty answer both mean that the rate can be used; a text is the reason for
  // refusing it.
  if (const std::optional<std::string> r = services::afakulcs_hiba(alltrim(g.buffer_value().as_text())); r && !r->empty()) {
    framework::W_UZENET(*r);
    return false;
  }
  return true;
}

//! ANAL_TET_SOR: the form of one line of `inv` (a new one when its id is empty); true when saved.
bool ANAL_TET_SOR(const OpeningInvoice& inv, OpeningInvoiceLine& line) {
  framework::TraceFrame frame("ANAL_TET_SOR");
  framework::ScopedWindow window(framework::WindowSpec{.top = 20, .left = 10, .height = 12, .width = 80,
                                                       .title = "Számla tételsor adatai"_852});
  auto& s = rt::term::screen();
  constexpr int kCol = 25;
  // The order matters: the label at index i goes to row i + 1, and the fields below are placed by
  // these row numbers. The texts are plain UTF-8 here and converted in the loop.
  const char* labels[] = {"ÁFA kategória        :", "ÁFA kulcs            :", "Technikai ÁFA kulcs  :",
                          "ÁfA bevallás sor - 1 :", "ÁfA bevallás sor - 2 :", "ÁfA bevallás sor - 3 :",
                          "Nettó érték          :", "ÁFA értéke           :", "Nettó érték devizában:",
                          "ÁFA devizában        :"};
  for (int i = 0; i < 10; ++i) s.say(i + 1, 2, rt::core::utf8_to_cp852(labels[i]));
  const bool currency = foreign(inv.dnem);
  // Three fixed slots, of which the unused ones stay empty. They live outside the loop, so the
  // rows assigned in a refused pass are still there in the next.
  std::array<std::string, 3> rows;
  for (std::size_t i = 0; i < 3 && i < line.afasor.size(); ++i) rows[i] = line.afasor[i];
  const auto show_rows = [&] {
    // Each slot is looked up with the invoice's fulfilment date and padded to 52 characters, so an
    // emptied slot also wipes the name shown before.
    for (int i = 0; i < 3; ++i)
      s.say(4 + i, kCol, padr(services::AFASORKI(inv.teljdat, alltrim(rows[i]), {}, "sornev"), 52));
  };
  show_rows();
  // As in the invoice form, a refused pass has already put the typed values into `line`, and the
  // fields are built from them again.
  for (;;) {
    Value afamod(padr(line.afamod, 2)), afakulcs(padr(line.afakulcs, 3)), t_afakulcs(padr(line.t_afakulcs, 3));
    Value netto = Value::number(line.netto, 2), afa = Value::number(line.afa, 0);
    Value dnetto = Value::number(line.dnetto, 2), dafa = Value::number(line.dafa, 2);
    const std::string v_sz = inv.v_sz;
    framework::Form form;
    form.field(1, kCol, "", afamod).name("_AFAMOD").picture("@R! XX").valid([v_sz](rt::widgets::Get& g) {
      // AFAMBE1
      if (alltrim(g.buffer_value().as_text()).empty()) {
        framework::W_UZENET("Kötelező kitölteni."_852);
        return false;
      }
      if (!framework::KODGET("I", std::nullopt, g, "AFAKAT")) return false;
      // The side test runs on the code after the look-up. It gives no message, so a category of
      // the wrong side simply keeps the cursor in the field.
      return category_of_side(v_sz, g.buffer_value().as_text());
    });
    // Without a category the rate is skipped.
    form.field(2, kCol, "", afakulcs).name("MAFAK").when([&afamod] { return !alltrim(afamod.as_text()).empty(); })
        .valid(rate_valid);
    // The technical rate is asked for "BF" and "BK" and passed over for the other categories.
    form.field(3, kCol, "", t_afakulcs).name("TAFAK").when([&afamod] { return reverse_charge_trimmed(afamod.as_text()); })
        .valid(rate_valid);
    // The return rows: the picker runs on reaching this place and the field is passed over.
    Value place(std::string(1, ' '));
    // The guard does the work and then returns false, so the cursor never stops here. It runs
    // whenever the user moves across this place, which brings the rows up to date after a changed
    // category or rate.
    form.field(4, kCol - 2, "", place).when([&] {
      // For "BF" and "BK" the technical rate decides the rows, for the other categories the
      // ordinary one. Both rates are entered above this place, so they are known by now.
      const std::string kulcs = reverse_charge_trimmed(afamod.as_text()) ? alltrim(t_afakulcs.as_text()) : alltrim(afakulcs.as_text());
      posting::AFASOR_HOZZARENDEL(alltrim(afamod.as_text()), rows, kulcs, 2);
      // The slots may have changed, so their names are drawn again.
      show_rows();
      return false;
    });
    form.field(7, kCol, "", netto).picture("@R 9999,999,999.99");
    form.field(8, kCol, "", afa).picture("@R 9999,999,999");
    form.field(9, kCol, "", dnetto).picture("@R 9999,999,999.99").when([currency] { return currency; });
    form.field(10, kCol, "", dafa).picture("@R 9999,999,999.99").when([currency] { return currency; });
    framework::GENERAL_READ(form.gets());
    // Esc leaves without writing, and the entries of this pass are dropped.
    if (rt::term::input().last_key() == keys::K_ESC) return false;
    line.afamod = alltrim(afamod.as_text());
    line.afakulcs = alltrim(afakulcs.as_text());
    line.t_afakulcs = alltrim(t_afakulcs.as_text());
    // The list is built anew without the empty slots, so if just the second slot is filled, the
    // line carries one row and not three.
    line.afasor.clear();
    for (const std::string& r : rows)
      if (!alltrim(r).empty()) line.afasor.push_back(alltrim(r));
    line.netto = netto.as_number();
    line.afa = afa.as_number();
    line.dnetto = dnetto.as_number();
    line.dafa = dafa.as_number();
    // The check needs the invoice as well as the line.
    const Verdict verdict = check_opening_line(inv, line);
    if (!verdict.ok()) {
      framework::W_UZENET(verdict.refusals.front());
      continue;
    }
    // Warnings are shown once nothing has been refused, and the save goes on after them.
    for (const std::string& w : verdict.warnings) framework::W_UZENET(w);
    // A refusal from the save itself closes the form with false; a refusal from the check above
    // leads back to the fields.
    const std::string refusal = save_opening_line(inv.ny_fejazon, line);
    if (refusal.empty()) return true;
    framework::W_UZENET(refusal);
    return false;
  }
}

// ---- The lines ------------------------------------------------------------------------------------

std::string centred(std::string_view heading, int width) {
  // The spare width is split with the odd space on the right: a 7-character heading in 12 has 5 to
  // spare, 2 before and 3 after. The length counts bytes, which equals screen cells as long as the
  // heading is in code page 852. A heading that is too long is returned uncut.
  const int pad = std::max(0, width - static_cast<int>(heading.size()));
  return rt::core::space(pad / 2) + std::string(heading) + rt::core::space(pad - pad / 2);
}

//! ANAL_TETEL: the lines of invoice `id`.
void ANAL_TETEL(const std::string& id) {
  framework::TraceFrame frame("ANAL_TETEL");
  // The invoice is read again by its id, since it may have been deleted after the list was drawn.
  const std::optional<OpeningInvoice> found = opening_invoice(id);
  if (!found) {
    framework::W_UZENET(posting::kTorolveMeanwhile);
    return;
  }
  const OpeningInvoice inv = *found;
  framework::ScopedWindow window(framework::WindowSpec{.top = 30, .left = 2, .height = 10, .width = 96,
                                                       .title = "Számla tételsorok"_852});
  framework::OwnerScope tables("ZARAS.ANAL_TETEL");
  WorkArea& anal_tet = tables.open("anal_tet", company(), "ZN_TETEL_LISTA");
  // The helpers below each return a function that the list calls with the area standing on the row
  // to draw. The field name is captured by value because the helper has long returned by then.
  const auto t = [](std::string name, int width) {
    return [name, width](WorkArea& a) { return Value(padr(text(a, name), width)); };
  };
  const auto rate = [](std::string name) {
    // An empty rate gives five spaces instead of a lone "%"; "27" becomes "27%" padded to 5.
    return [name](WorkArea& a) { return Value(text(a, name).empty() ? rt::core::space(5) : padr(text(a, name) + "%", 5)); };
  };
  const auto row = [&inv](std::string name) {
    // The invoice is captured by reference, which holds because the list runs and ends inside this
    // method.
    return [&inv, name](WorkArea& a) { return Value(padr(services::AFASORKI(inv.teljdat, text(a, name), {}, "sor"), 7)); };
  };
  const auto amount = [](std::string name, std::string picture) {
    return [name, picture](WorkArea& a) { return Value(rt::core::transform(Value::number(a.get(name).as_number(), 2), picture)); };
  };
  masterdata::MasterScreenSpec setup;
  setup.area = &anal_tet;
  setup.top = 1;
  setup.left = 1;
  setup.bottom = -3;
  setup.columns = {{"ÁK"_852, t("AFAMOD", 2), 2},
                   {"Kulcs", rate("AFAKULCS"), 5},
                   {"Tech.", rate("T_AFAKULCS"), 5},
                   {"besor-1", row("AFASOR1"), 7},
                   {"besor-2", row("AFASOR2"), 7},
                   {"besor-3", row("AFASOR3"), 7},
                   {centred("Nettó HUF"_852, 15), amount("NETTO", "@R 9999,999,999.99"), 15},
                   {centred("ÁFA HUF"_852, 12), amount("AFA", "@R 9999,999,999"), 12}};
  // A forint invoice gets no currency columns; for the others the heading carries the invoice's
  // currency code.
  if (foreign(inv.dnem)) {
    setup.columns.push_back({centred("Nettó "_852 + inv.dnem, 15), amount("DNETTO", "@R 9999,999,999.99"), 15});
    setup.columns.push_back({centred("ÁFA "_852 + inv.dnem, 12), amount("DAFA", "@R 9999,999,999.99"), 12});
  }
  setup.orders = {{"ny_fejazon", 1}};
  // The file holds the lines of all invoices. Ordered by invoice id and limited to this id, padded
  // to the 6 characters of the key, the list shows the lines of this one alone.
  setup.scope = padr(id, 6);
  setup.search = false;
  const auto line_of = [](WorkArea& a) {
    // Copies the current row into a struct, so the form edits the copy and the table changes
    // through the save alone. Empty return rows are left out, just as the form leaves them out.
    OpeningInvoiceLine l;
    l.ny_tetazon = a.get("NY_TETAZON").as_text();
    l.afamod = text(a, "AFAMOD");
    l.afakulcs = text(a, "AFAKULCS");
    l.t_afakulcs = text(a, "T_AFAKULCS");
    for (const char* f : {"AFASOR1", "AFASOR2", "AFASOR3"})
      if (!text(a, f).empty()) l.afasor.push_back(text(a, f));
    l.netto = a.get("NETTO").as_number();
    l.afa = a.get("AFA").as_number();
    l.dnetto = a.get("DNETTO").as_number();
    l.dafa = a.get("DAFA").as_number();
    return l;
  };
  setup.actions.push_back({.text = "[Új sor(Ins)]"_852, .key = keys::K_INS, .run = [&](masterdata::MasterScreen& m) {
                             // The right is tested when the key is pressed, since F2 opens this
                             // list without testing it. The other two writing keys do the same.
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             OpeningInvoiceLine l;
                             // The starting category is one that passes the side test for its
                             // kind: "EB" begins with "E" for a customer, "BB" with "B" for a
                             // supplier.
                             l.afamod = inv.v_sz == "E" ? "EB" : "BB";
                             if (ANAL_TET_SOR(inv, l)) return m.go_top();
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER, .needs_row = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             // Edits a copy of the row. The result of the form is not needed,
                             // because the refresh reads the table again in either case.
                             OpeningInvoiceLine l = line_of(anal_tet);
                             ANAL_TET_SOR(inv, l);
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Törlés(Del)]"_852, .key = keys::K_DEL, .needs_row = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             // The line's id is taken before the question is asked, so the test
                             // and the deletion concern the same line.
                             const std::string line = anal_tet.get("NY_TETAZON").as_text();
                             // A line that is in a VAT return stays; this is tested before the
                             // question, so the user is not asked in vain.
                             if (in_vat_return(id, line)) {
                               framework::W_UZENET("Nem törölhető, áfa nyilvántartásban szerepel."_852);
                               return KeyOutcome::handled;
                             }
                             // Any answer other than "I" leaves the line in place.
                             if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != MenuKey("I")) return KeyOutcome::handled;
                             if (const std::string r = delete_opening_line(id, line); !r.empty()) framework::W_UZENET(r);
                             return m.go_top();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  // Runs until the user leaves the list. The columns and actions refer to local variables of this
  // method, so they must not be kept beyond this call.
  masterdata::run_master_screen(setup);
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------------

void NY_ANAL(std::string_view kind) {
  framework::TraceFrame frame("NY_ANAL");
  // An owned copy, which the lambdas below can capture without depending on the caller's text.
  const std::string v_sz(kind);
  framework::ScopedWindow window(framework::WindowSpec{
      .title = "Nyitó analitika rögzítése - "_852 + (v_sz == "E" ? "VEVŐ"_852 : "SZÁLLÍTÓ"_852)});
  framework::OwnerScope tables("ZARAS.NY_ANAL");
  // Under the alias the opening-analytics information reads its current row by (rule 3).
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ANAL_FEJ");
  // The rule on row 21 parts the list, which ends on row 20, from the panel, which begins on row
  // 22.
  masterdata::draw_rule(21);
  //! The invoice under the cursor, read again; none when there is none or it is gone.
  const auto current = [&anal_fej, v_sz] {
    // With an empty list the area stands at its end. A deleted row or one of the other kind is not
    // taken either, so the panel and Enter get nothing instead of a wrong invoice.
    if (anal_fej.eof() || anal_fej.deleted() || text(anal_fej, "V_SZ") != v_sz) return std::optional<OpeningInvoice>();
    return opening_invoice(text(anal_fej, "NY_FEJAZON"));
  };
  const auto t = [](std::string name, int width) {
    // The columns are narrower than some of the fields: the form takes 30 characters of document
    // number and the list shows 22.
    return [name, width](WorkArea& a) { return Value(rt::core::left(padr(a.get(name).as_text(), width), width)); };
  };
  const auto d = [](std::string name) { return [name](WorkArea& a) { return Value(padr(date_text(text(a, name)), 10)); }; };
  masterdata::MasterScreenSpec setup;
  setup.area = &anal_fej;
  setup.top = 2;
  setup.left = 1;
  setup.bottom = 20;
  setup.columns = {{"Bizonylat", t("BIZSZAM", 22), 22},
                   {"Biz. kelte", d("KELTE"), 10},
                   {"Könyvelés"_852, d("KONYVELES"), 10},
                   {"Esemény"_852, t("SZOVEG", 25), 25},
                   {"Hivatkozás"_852, t("HIVSZAM", 22), 22}};
  // Kind is chosen by the order alone, as no scope is set, so the list shows what that order
  // contains.
  setup.orders = {{v_sz == "E" ? "vevo" : "szallito", 1}};
  // Runs before the list waits for a key. The panel is emptied and drawn again, so when there is
  // no invoice the labels remain without values.
  setup.before_wait = [&] {
    NYITOANALKEP(v_sz);
    if (const std::optional<OpeningInvoice> inv = current()) {
      posting::nyitoanalinfo info;
      // Without an argument the values are taken for the current row, so the area must still stand
      // on the invoice under the cursor here.
      info.nyitoanal_ertek();
      panel_values(*inv, info);
    }
  };
  const auto show_id = [&anal_fej](masterdata::MasterScreen& m, const std::string& id) {
    m.refresh();
    rt::dbf::AreaIndex& index = framework::area_index(anal_fej);
    const std::string order = index.order_name();
    // The list's order is not by id, so the order is switched for the seek. The record number is
    // noted, the list's order put back, and then the record is selected by number, which means the
    // same in every order.
    index.set_order("ny_fejazon");
    index.seek(padr(id, 6), true);
    const std::uint32_t record = anal_fej.recno();
    index.set_order(order);
    anal_fej.go_to(record);
    return m.show_current();
  };
  setup.actions.push_back({.text = "[Új számla(Ins)]"_852, .key = keys::K_INS, .level = -1, .right = 12, .level_one = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             OpeningInvoice inv;
                             // The kind has to be set before the form opens, as the account field
                             // is tested against it and the form has no field to enter it.
                             inv.v_sz = v_sz;
                             NYITOANALKEP(v_sz);
                             // The panel keeps the half-filled form after Esc until the refresh.
                             if (!ANALMOD(inv)) return m.refresh();
                             // The form hands the struct back by reference, so its id is the saved
                             // invoice's. The cursor moves onto the new invoice, and its lines are
                             // opened at once for entry.
                             show_id(m, inv.ny_fejazon);
                             ANAL_TETEL(inv.ny_fejazon);
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Számla tételsorok(F2)]"_852, .key = keys::K_F2, .level = -1, .needs_row = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             ANAL_TETEL(text(anal_fej, "NY_FEJAZON"));
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Módosít(Enter)]"_852, .key = keys::K_ENTER, .right = 12, .level_one = true,
                           .needs_row = true, .run = [&](masterdata::MasterScreen& m) {
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             // Read again at the moment of the key press, so the form starts from
                             // the stored state and not from what the panel shows.
                             std::optional<OpeningInvoice> inv = current();
                             if (!inv) {
                               framework::W_UZENET(posting::kTorolveMeanwhile);
                               return m.refresh();
                             }
                             // The form's result can be ignored, because the refresh shows the
                             // stored invoice whether it was saved or not.
                             ANALMOD(*inv);
                             return m.refresh();
                           }});
  setup.actions.push_back({.text = "[Töröl(Del)]"_852, .key = keys::K_DEL, .right = 12, .level_one = true,
                           .needs_row = true, .run = [&](masterdata::MasterScreen& m) {
                             if (!mezo::year_end_right()) return KeyOutcome::handled;
                             const std::string id = text(anal_fej, "NY_FEJAZON");
                             // Called without a line, the test is for the whole invoice.
                             if (in_vat_return(id)) {
                               framework::W_UZENET("Nem törölhető, áfa nyilvántartásban szerepel."_852);
                               return KeyOutcome::handled;
                             }
                             if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != MenuKey("I")) return KeyOutcome::handled;
                             if (const std::string r = delete_opening_invoice(id); !r.empty()) framework::W_UZENET(r);
                             // The list goes back to its top after a refused deletion as well.
                             return m.go_top();
                           }});
  setup.actions.push_back({.text = "[Nyomtat(F10)]"_852, .key = keys::K_F10, .right = 12, .needs_row = true,
                           .run = [&](masterdata::MasterScreen& m) {
                             // Level 0 gets the message; the other levels may print, so unlike the
                             // writing keys this one does not ask for level 1.
                             if (services::JOGKI(12) == 0) {
                               mezo::tell_missing_right();
                               return KeyOutcome::handled;
                             }
                             NYANAL_NYOMT(v_sz);
                             return m.refresh();
                           }});
  setup.actions.push_back(masterdata::exit_action());
  masterdata::run_master_screen(setup);
}

// ---- The printed list -----------------------------------------------------------------------------

namespace {

//! One label and value row of an invoice; the first of an invoice is framed.
void label_row(std::string_view label, const std::string& value, bool first = false) {
  reports::TABLASOR({.borders = first ? "TF7TF7" : ""});
  // An empty label leaves column A unwritten; the currency rows use this to stand under the forint
  // row they belong to.
  if (!label.empty()) reports::ADATBEIR("A", Value(std::string(label)));
  reports::ADATBEIR("B", Value(value));
}

// The column padding is removed, as the printed amount is followed directly by its currency.
std::string printed_amount(double v) { return alltrim(amount_text(v)); }

}  // namespace

// Writes the rows into the list run that is already open, so the caller has to start the run
// before and show it after.
void opening_analytics_rows(std::string_view kind) {
  framework::TraceFrame frame("NYANAL_NYOMT_SOROK");
  const std::string v_sz(kind);
  services::lista_state().HEADER2 = services::KIV(v_sz == "E" ? 8 : 15);
  framework::OwnerScope tables("ZARAS.NYANAL_NYOMT");
  // Kept open for the run under the aliases nyitoanalinfo opens them by: its look-up of each
  // invoice then selects these areas and seeks the invoice and its lines, instead of opening
  // and closing both files once an invoice.
  tables.open("anal_fej", company(), "SZI_ANAL_FEJ");
  tables.open("anal_tet", company(), "SZI_ANAL_TET");
  // The names repeat over the invoices (a few methods, the partners and accounts in use): each
  // is looked up once a run.
  services::OncePerCode partner_name([](const std::string& kod) { return alltrim(services::VSZP(kod, "nev")); });
  services::OncePerCode method_name([](const std::string& fizmod) { return masterdata::FIZMODNEV(fizmod); });
  services::OncePerCode inn_text([](const std::string& pforg) { return inn_name(pforg); });
  services::OncePerCode account_text([](const std::string& szamla) { return account_name_of(szamla); });
  // The walk uses an area of its own. The information object seeks in the area opened above as
  // "SZI_ANAL_FEJ", and sharing that one would move the loop's position.
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ZN_NYOMT_FEJ");
  // The kind is not tested in the loop; the order chosen here decides which invoices are printed.
  framework::area_index(anal_fej).set_order(v_sz == "E" ? "vevo" : "szallito");
  for (anal_fej.go_top(); !anal_fej.eof(); anal_fej.skip()) {
    if (anal_fej.deleted()) continue;
    // Taken from the row the walk stands on, without a seek by id.
    const OpeningInvoice inv = opening_invoice_at(anal_fej);
    posting::nyitoanalinfo info;
    // Looked up by the invoice's reference, since the list's current row, which the panel relies
    // on, does not follow this walk.
    info.nyitoanal_ertek(inv.hivszam);
    const bool currency = foreign(inv.dnem);
    // A rule row comes before each invoice, the first one included.
    reports::TABLASOR({.types = std::string(reports::kRuleRow)});
    label_row("Bizonylatszám:"_852, inv.bizszam, true);
    label_row("Hivatkozás:"_852, inv.hivszam);
    label_row("Bizonylat kelte:"_852, date_text(inv.kelte));
    label_row("Könyvelés:"_852, date_text(inv.konyveles));
    label_row("Teljesítés dátuma:"_852, date_text(inv.teljdat));
    label_row("Fizetési határidő:"_852,
              date_text(inv.fizhat) + " Fizetési mód: "_852 + method_name(inv.fizmod));
    label_row("Pénzforgalmi:"_852, inn_text(inv.pforg));
    label_row("Esemény:"_852, inv.szoveg);
    label_row("Partner:"_852, inv.kod + " " + partner_name(inv.kod));
    label_row(v_sz == "E" ? "Vevő számla:"_852 : "Szállító számla:"_852,
              inv.szamla + " " + account_text(inv.szamla));
    label_row("Számlaérték:"_852, printed_amount(info.brutto) + " HUF");
    // A foreign invoice gets a second row with the gross in its own currency and the rate to four
    // decimals.
    if (currency)
      label_row("", printed_amount(info.dbrutto) + " " + inv.dnem + " (Árfolyam: "_852 +
                        alltrim(rt::core::transform(Value::number(inv.arf, 4), kRate)) + ")");
    label_row("Kiegyenlítés:"_852, printed_amount(inv.kiegy) + " HUF");
    if (currency) label_row("", printed_amount(inv.dkiegy) + " " + inv.dnem);
  }
}

void NYANAL_NYOMT(std::string_view kind) {
  framework::TraceFrame frame("NYANAL_NYOMT");
  // The run has to exist before the rows are written, and it is shown once they are complete.
  reports::ListRun list("ZARAS.NYANAL_NYOMT", "NYITOAN");
  opening_analytics_rows(kind);
  list.show();
}

}  // namespace closing
