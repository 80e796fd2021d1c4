// Posting: the cash settlement, the cash rounding, the advance-invoice base and the import review.
#include "posting/konyvel_kp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/helpers.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "posting/field_helpers.h"
#include "posting/konyvel.h"
#include "posting/konyvel_kontir.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/get.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

namespace {

using namespace rt::core::literals;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;


std::string amount_text(double value) { return alltrim(rt::core::transform(Value::number(value, 2), kAmountPicture)); }
bool yes(const MenuKey& answer) { return answer == MenuKey("I"); }


//! The tables a follow-up posting reads and writes, in areas of its own: the caller's TETEL
//! keeps its order, filter and record, and nothing the caller set hides a row.
struct KpTables {
  explicit KpTables(framework::OwnerScope& tables)
      : tetel(open(tables, "tetel", "tazon")),
        tart(open(tables, "tart", "tazon")),
        kov(open(tables, "kov", "tazon")),
        szamla(open(tables, "szamla", "sz1")),
        tables_(tables) {}
  WorkArea& tetel;
  WorkArea& tart;
  WorkArea& kov;
  WorkArea& szamla;
  WorkArea& other(const std::string& table, std::string_view tag) { return open(tables_, table, tag); }

 private:
  static WorkArea& open(framework::OwnerScope& tables, const std::string& table, std::string_view tag) {
    WorkArea& area = tables.open(table, {}, "KP_" + rt::core::upper(table));
    framework::area_index(area).set_order(tag);
    return area;
  }
  framework::OwnerScope& tables_;
};

// ---- Writing ---------------------------------------------------------------------------------

//! One new line of entry `id` with its turnover (rule 1); `debit` chooses `tart` or `kov`. The
//! amounts are rounded to the field and checked against its width before the record is added,
//! and the turnover grows by the amount the line holds.
void write_line(KpTables& t, bool debit, const std::string& id, const std::string& account, double ertek,
                double dertek = 0) {
  WorkArea& lines = debit ? t.tart : t.kov;
  const char* table = debit ? "tart" : "kov";
  const double ft = round2(ertek);
  const double dev = round2(dertek);
  check_number(lines, table, "ERTEK", ft);
  check_number(lines, table, "DERTEK", dev);
  tell_line_observer(id, debit ? 'T' : 'K', alltrim(account), ft, dev);
  rt::dbf::workspace().select(lines.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  lines.put("TAZON", Value(id));
  lines.put("SZAMLA", Value(padr(alltrim(account), 10)));
  put_number(lines, table, "ERTEK", ft);
  put_number(lines, table, "DERTEK", dev);
  lines.commit();
  lines.unlock();
  add_turnover(t.szamla, account, debit ? "T_FT" : "K_FT", ft);
}

//! Rule 1: the lines of a new entry are checked before its header is written; a line that
//! cannot be written (an account not in the chart, an amount too wide) is told and refuses them.
bool refused_lines(const std::vector<KontirSor>& lines) {
  const std::optional<std::string> hiba = KONTIR_HIBA(lines);
  if (hiba) framework::W_UZENET(*hiba);
  return hiba.has_value();
}

//! The stored header of entry `id`, field by field, read under its entry lock (rule 2); none
//! when another workstation deleted it.
std::optional<std::vector<Value>> read_header(WorkArea& tetel, const std::string& id) {
  EntryLock lock(tetel, id);
  if (!find_entry(tetel, id)) return std::nullopt;
  std::vector<Value> header;
  for (int i = 0; i < static_cast<int>(tetel.structure().size()); ++i) header.push_back(tetel.get(i));
  return header;
}

//! `names` emptied, with the callers' own changes after them.
Mezok emptied(std::initializer_list<const char*> names, Mezok changes) {
  Mezok all;
  for (const char* name : names) all.emplace_back(name, Value(std::string()));
  for (auto& change : changes) all.push_back(std::move(change));
  return all;
}

//! The fields a copied settlement header never keeps (rule 4), with the callers' own changes.
Mezok without_links(Mezok changes) {
  return emptied({"TELJDAT", "AFADAT", "FIZHAT", "FIZMOD", "AFAKULCS", "T_AFAKULCS", "AFAMOD", "AFASOR1", "AFASOR2",
                  "AFASOR3", "SZAZON", "BIZTIP", "PFORG", "STORNO", "ST_TT", "ARFTAZON"},
                 std::move(changes));
}

//! The fields the rounding's copy of an entry's header empties (rule 4), with the callers' own
//! changes after them.
Mezok rounding_header(Mezok changes) {
  return emptied({"HIVSZAM", "TELJDAT", "AFADAT", "FIZHAT", "FIZMOD", "KOD", "AFAKULCS", "AFAMOD", "AFASOR1",
                  "AFASOR2", "AFASOR3", "STORNO", "ST_TT", "ARFTAZON"},
                 std::move(changes));
}

//! The account of the first stored line of entry `id` in `lines` (order tazon) that passes
//! `also`; "" when none does.
template <class Also>
std::string first_account(WorkArea& lines, const std::string& id, Also also) {
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  for (bool on = index.seek(id, true); on && !lines.eof() && text(lines, "TAZON") == id; lines.skip()) {
    const std::string account = alltrim(text(lines, "SZAMLA"));
    if (also(account)) return account;
  }
  return {};
}
std::string first_account(WorkArea& lines, const std::string& id) {
  return first_account(lines, id, [](const std::string&) { return true; });
}

bool cash_account(const std::string& account) {
  const std::optional<std::string> tipus = szamlaszaminfo{}.szamlaszam(account).tipus;
  return tipus && alltrim(*tipus) == "P";
}

// ---- Account fields --------------------------------------------------------------------------

//! VALID of an account field: an active account (a "*" kept), the picker for anything else,
//! and no subdivided account. The chosen code replaces the typed one on the form.
bool szamla_mezo(rt::widgets::Get& g) {
  std::string code = g.buffer_value().as_text();
  const bool ok = masterdata::KODGET_SZAMLA("I", std::nullopt, code, true);
  if (code != g.buffer_value().as_text()) {
    g.var_put(Value(code));
    g.update_buffer();
    g.display(rt::term::screen());
  }
  if (!ok || alltrim(code).empty()) return false;
  return services::NEMALABONTOTT(alltrim(rt::core::strtran(code, "*")));
}

// ---- The settlement window -------------------------------------------------------------------

// The line view's five columns: debit account and amount, the middle, credit account and amount.
constexpr int kSettlementWidths[] = {10, 17, 5, 10, 17};
constexpr int kDebitAccount = 0;
constexpr int kCreditAccount = 3;

//! Enter (or a digit, which starts the text) on an account cell of the settlement's only line.
void edit_account(rt::widgets::Browse& browse, int column, int first_digit, bool sales) {
  KontirSor& row = posting_state().KONTIR.front();
  std::string& account = column == kDebitAccount ? row.tart_szamla : row.kov_szamla;
  Value code(first_digit ? std::string(10, ' ') : padr(account, 10));
  if (first_digit) rt::term::input().push_front(first_digit);
  framework::Form form;
  form.field(browse.data_top() + browse.row_pos(), browse.column_screen_col(column), "", code)
      .picture(kAccountPicture)
      .colour(framework::MSZIN(5))
      .valid(szamla_mezo);
  framework::READMODAL(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return;
  account = alltrim(code.as_text());
  // The cash side is remembered for the next settlement.
  if ((column == kDebitAccount) == sales) konyveles_state().kp_szamla = account;
  browse.refresh_all();
}

//! The window over the settlement's line (KONTIR's only row): the accounts may be changed; it
//! is left only when both are there.
void kiegyenlites_ablak(const std::string& title, bool sales) {
  framework::ScopedWindow window({.top = 30, .left = 5, .height = 10, .width = 75, .title = title});
  framework::OwnerScope tables("KONYVEL_KP.KIEGYENLITES");
  WorkArea& szamla = tables.open("szamla", {}, "KP_NEV_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  auto& s = rt::term::screen();
  const rt::term::Attr attr = rt::term::attr_of(framework::MSZIN(1));

  constexpr int kLeft = 5, kTop = 2;
  rt::widgets::Browse browse(kTop, kLeft, kTop + 2, kLeft + 10 + 17 + 5 + 10 + 17 + 4 - 1);
  for (int column = 1; column <= 5; ++column) {
    rt::widgets::BrowseColumn c;
    c.width = kSettlementWidths[column - 1];
    c.value = [&browse, column] { return Value(KONTIR_SHOWBLOCK(browse, column, "HUF")); };
    browse.add_column(std::move(c));
  }
  browse.set_colour_spec("W/B , B/W , BG+/B, GR+/R , W/G , W/B , B/W , N/GR, GR+/B");
  browse.set_column_separator(" ");
  framework::BrowseCargo cargo = framework::BrowseCargo::for_array(1);
  cargo.cell_mode = true;
  browse.cargo = cargo;
  framework::attach_array(browse);

  framework::Menu bar = {{.text = "[Számla rögzítése(Enter)]"_852, .key = keys::K_ENTER},
                         {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", true, false);
  const KontirSor& row = posting_state().KONTIR.front();
  int last_col = 0;
  for (;;) {
    // The middle column holds nothing to stand on: step over it the way the cursor came.
    step_over_middle(browse, last_col);
    browse.stabilize();
    FOOSSZEGKIIR(browse, "HUF");
    // The name of the account under the cursor stands above its side.
    s.say(kTop - 1, kLeft, rt::core::space(63), attr);
    const bool debit = browse.col_pos() < 2;
    const std::string account = alltrim(debit ? row.tart_szamla : row.kov_szamla);
    if (!account.empty() && framework::area_index(szamla).seek(padr(account, 10), true))
      s.say(kTop - 1, browse.column_screen_col(debit ? kDebitAccount : kCreditAccount),
            rt::core::left(alltrim(text(szamla, "NEV")), 28), attr);

    const MenuKey key = framework::ESEMENYKEZEL(bar, &browse, nullptr, true);
    const int code = key.code();
    const bool on_account = browse.col_pos() == kDebitAccount || browse.col_pos() == kCreditAccount;
    if (key == MenuKey(keys::K_ESC)) {
      if (!alltrim(row.tart_szamla).empty() && !alltrim(row.kov_szamla).empty()) return;
      framework::W_UZENET("Hiányos kontirozás."_852);
    } else if (key == MenuKey(keys::K_ENTER)) {
      if (on_account) edit_account(browse, browse.col_pos(), 0, sales);
    } else if (code >= '0' && code <= '9' && !key.none()) {
      if (on_account) edit_account(browse, browse.col_pos(), code, sales);
    } else if (code == keys::K_LEFT && key.is_code()) {
      browse.left();
    } else if (code == keys::K_RIGHT && key.is_code()) {
      browse.right();
    } else if (key.is_code()) {
      framework::browse_navigate(browse, code);
    }
  }
}

//! The rate row of a foreign-currency settlement (FORMA "1") at the invoice's booking rate: a
//! receipt carries mode 0, a payment its cash account's valuation mode, dated on the last day of its
//! business year under the registered rate (3); a FIFO payment is one batch of the currency gross.
void rate_row(KpTables& t, const std::string& settlement, const std::string& invoice, bool sales,
              const std::string& cash, const std::string& dnem, const std::string& kelte, const std::string& teljdat,
              double currency_gross) {
  const int mode = sales ? 0 : static_cast<int>(szamlaszaminfo{}.szamlaszam(cash).ertmod);
  const std::string datum = mode == 3 ? services::year_end(kelte) : kelte;
  double rate = services::MIAZARF(dnem, teljdat, 0, services::RateQuery{invoice});
  if (rate <= 0) rate = services::MIAZARF(dnem, teljdat, 0, services::RateQuery{0});
  WorkArea& arfolyam = t.other("arfolyam", "arf2");
  rt::dbf::workspace().select(arfolyam.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  arfolyam.put("TAZON", Value(settlement));
  arfolyam.put("FORMA", Value(std::string("1")));
  arfolyam.put("TIPUS", Value(std::to_string(mode)));
  arfolyam.put("DNEM", Value(dnem));
  arfolyam.put("DATUM", Value(datum));
  arfolyam.put("ARF", Value::number(std::max(rate, 0.0), 4));
  arfolyam.put("OSSZEG", Value::number(mode == 1 ? std::fabs(currency_gross) : 0, 2));
  arfolyam.commit();
  arfolyam.unlock();
}

// ---- The rounding ----------------------------------------------------------------------------

//! Asks the rounding income or expense account; false on Esc.
bool ask_rounding_account(bool income, std::string& account) {
  framework::ScopedWindow window({.top = 32, .left = 10, .height = 6, .width = 80});
  Value code(std::string(10, ' '));
  framework::Form form;
  form.field(2, 2, income ? "Kerekítés - Bevétel számlaszám   :"_852 : "Kerekítés - Ráfordítás számlaszám:"_852, code)
      .picture(kAccountPicture)
      .valid(szamla_mezo);
  framework::READMODAL(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC || alltrim(code.as_text()).empty()) return false;
  account = alltrim(code.as_text());
  return true;
}

bool class_8_or_9(const std::string& account) { return !account.empty() && (account[0] == '8' || account[0] == '9'); }

//! The cost-object row of a rounding line on an account of class 8 or 9: not assigned to a project.
void cost_object(KpTables& t, const std::string& id, const std::string& account, char side, double value) {
  if (!class_8_or_9(account)) return;
  WorkArea& tema = t.other("tema", "tema1");
  rt::dbf::workspace().select(tema.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  tema.put("TAZON", Value(id));
  tema.put("SZAMLA", Value(padr(account, 10)));
  tema.put("T_K", Value(std::string(1, side)));
  tema.put("TEMASZAM", Value(std::string("Y")));
  tema.put("ERTEK", Value::number(round2(value), 2));
  tema.commit();
  tema.unlock();
}

//! Posts the rounding of `amount` on the cash side `side` of `cash` as a copy of the entry in
//! hand with the note `note`.
void post_rounding(char side, double amount, const std::string& cash, const std::string& note) {
  const double rounded = framework::ROUNDF(amount, 5);
  const double difference = round2(std::fabs(rounded - amount));
  if (difference == 0) return;
  const bool income = (side == 'T' && rounded > amount) || (side == 'K' && rounded < amount);
  KonyvelesState& k = konyveles_state();
  std::string& account = income ? k.kerekites_bev : k.kerekites_raf;
  if (alltrim(account).empty() && !ask_rounding_account(income, account)) return;

  const std::string debit = income ? cash : account;
  const std::string credit = income ? account : cash;
  KontirSor line;
  line.tart_szamla = debit;
  line.kov_szamla = credit;
  line.tart_ft = line.kov_ft = difference;
  if (refused_lines({line})) return;

  const std::string id = entry_in_hand();
  bool gone = false;
  {
    framework::OwnerScope tables("KONYVEL_KP.KEREKITES");
    KpTables t(tables);
    const std::optional<std::vector<Value>> header = read_header(t.tetel, id);
    if (!header) {
      gone = true;
    } else {
      std::optional<EntryLock> new_lock;
      const std::string new_id =
          new_entry(t.tetel, *header,
                    rounding_header({{"SZOVEG", Value(income ? "Kerekítés - bevétel"_852 : "Kerekítés - ráfordítás"_852)},
                                     {"NOTESZ", Value(note)}}),
                    new_lock);
      write_line(t, true, new_id, debit, difference);
      cost_object(t, new_id, debit, 'T', difference);
      write_line(t, false, new_id, credit, difference);
      cost_object(t, new_id, credit, 'K', difference);
    }
  }
  if (gone) {
    framework::W_UZENET(kTorolveMeanwhile);
    return;
  }
  framework::W_UZENET(19, income ? "Kerekítés - bevétel lekönyvelve"_852 : "Kerekítés - ráfordítás lekönyvelve"_852,
                      "zold", {}, std::nullopt, "");
}

bool multiple_of_5(double amount) { return round2(framework::ROUNDF(amount, 5)) == round2(amount); }

// ---- The advance base --------------------------------------------------------------------------

//! The stored advance base of a reference: {base, VAT}, none without a row.
std::optional<std::pair<double, double>> stored_base(const std::string& key) {
  framework::OwnerScope tables("KONYVEL_KP.V_KUL.OLVAS");
  WorkArea& v_kul = tables.open("v_kul", {}, "KP_V_KUL");
  framework::area_index(v_kul).set_order("hivszam");
  if (!framework::area_index(v_kul).seek(key, true)) return std::nullopt;
  return std::make_pair(number(v_kul, "ADOALAP"), number(v_kul, "AFA"));
}

// ---- The import review -------------------------------------------------------------------------

//! What an unmarked entry takes from the reviewed one.
struct Minta {
  std::string biztip;
  std::string afamod;
  std::array<std::string, 3> afasor;
  std::vector<KontirSor> kontir;
};

//! Completes entry `id` from the reviewed one, under its entry lock (rule 2).
void complete_from(const std::string& id, const Minta& minta) {
  framework::OwnerScope tables("KONYVEL_KP.SZLAIMP_KONYV.KIEGESZIT");
  KpTables t(tables);
  EntryLock lock(t.tetel, id);
  if (!find_entry(t.tetel, id)) return;
  rt::dbf::workspace().select(t.tetel.number());
  framework::REC_LOCK();
  if (alltrim(text(t.tetel, "AFAMOD")).empty()) t.tetel.put("AFAMOD", Value(minta.afamod));
  if (alltrim(text(t.tetel, "AFASOR1")).empty())
    for (int n = 0; n < 3; ++n) t.tetel.put("AFASOR" + std::to_string(n + 1), Value(minta.afasor[n]));
  const bool same_type = alltrim(text(t.tetel, "BIZTIP")) == alltrim(minta.biztip);
  t.tetel.commit();
  t.tetel.unlock();
  if (framework::area_index(t.tart).seek(id, true)) return;
  // Accounts without amounts: the turnovers stay as they are.
  for (const KontirSor& r : minta.kontir) {
    if (!alltrim(r.tart_szamla).empty()) write_line(t, same_type, id, r.tart_szamla, 0);
    if (!alltrim(r.kov_szamla).empty()) write_line(t, !same_type, id, r.kov_szamla, 0);
  }
}

}  // namespace

// ---- Cash settlement -----------------------------------------------------------------------------

void KP_KIEGY(std::string_view mode) {
  WorkArea& caller = tetel_area();
  // Deleted on another workstation since it was saved, its record perhaps another entry's now.
  if (!record_in_hand()) return;
  const std::string id = text(caller, "TAZON");
  const std::string naplo = text(caller, "NAPLO");
  const char fajta = kind_of(naplo);
  if ((fajta != 'E' && fajta != 'S') || alltrim(text(caller, "FIZMOD")) != "K") return;
  const std::string hivszam = text(caller, "HIVSZAM");
  if (mode == "mod" && !alltrim(hivszam).empty()) {
    framework::OwnerScope tables("KONYVEL_KP.KIEGY.VAN");
    WorkArea& tetel = tables.open("tetel", {}, "KP_TETEL");
    framework::area_index(tetel).set_order("hivszam");
    if (framework::area_index(tetel).seek(padr(rt::core::upper(hivszam), 30) + "P", true)) return;
  }
  // A blank reference would match every entry of the journal kind that has none: such an
  // invoice is worth what the entry itself is.
  szamlainfo invoice;
  if (alltrim(hivszam).empty()) invoice.tetel_ertek(id);
  else invoice.szamla_ertek(alltrim(hivszam), true);
  const double gross = invoice.brutto;
  if (gross <= 0) return;
  if (!yes(framework::W_KERDES(
          22, "Kiegyenlítés könyvelése?;(Ha a számla összes tételét lekönyvelte!);Aktuális: "_852 + amount_text(gross),
          "IN")))
    return;
  KonyvelesState& k = konyveles_state();
  const std::string cash_journal =
      alltrim(masterdata::NAPLOVAL(masterdata::JournalPicking::cash_settlement, k.kp_naplo));
  if (cash_journal.empty()) {
    framework::W_UZENET("Nem választott naplót."_852);
    return;
  }
  k.kp_naplo = cash_journal;

  // The partner's side of the invoice is settled: its first line of that side.
  const bool sales = fajta == 'E';
  const bool plus = masterdata::BELOJEL(text(caller, "BIZTIP"), naplo) == "+";
  const double ft = std::fabs(gross), dev = std::fabs(invoice.dbrutto);
  KontirSor line;
  {
    framework::OwnerScope tables("KONYVEL_KP.KIEGY.PARTNER");
    KpTables t(tables);
    const std::string partner = sales == plus ? first_account(t.tart, id) : first_account(t.kov, id);
    line.tart_szamla = sales ? k.kp_szamla : partner;
    line.kov_szamla = sales ? partner : k.kp_szamla;
  }
  line.tart_ft = line.kov_ft = ft;
  line.tart_dev = line.kov_dev = dev;
  {
    KontirCsere own({line});
    kiegyenlites_ablak("Kp. kiegyenlítés "_852 + services::NAPLONEV(cash_journal), sales);
    line = posting_state().KONTIR.front();
  }
  const std::string cash = sales ? line.tart_szamla : line.kov_szamla;
  if (refused_lines({line})) return;

  // Nothing is stored while the window is up: a run ended there leaves no half settlement.
  std::uint32_t settlement_recno = 0;
  {
    framework::OwnerScope tables("KONYVEL_KP.KIEGY");
    KpTables t(tables);
    const std::optional<std::vector<Value>> header = read_header(t.tetel, id);
    if (header) {
      const auto field = [&](std::string_view name) {
        return (*header)[static_cast<std::size_t>(t.tetel.field_pos(name))].as_text();
      };
      std::optional<EntryLock> new_lock;
      const std::string settlement =
          new_entry(t.tetel, *header,
                    without_links({{"NAPLO", Value(padr(cash_journal, 3))},
                                   {"SZOVEG", Value(alltrim(field("SZOVEG")) + " kiegyenlítés"_852)}}),
                    new_lock);
      settlement_recno = t.tetel.recno();
      write_line(t, true, settlement, line.tart_szamla, ft, dev);
      write_line(t, false, settlement, line.kov_szamla, ft, dev);
      const std::string dnem = alltrim(field("DNEM"));
      if (!forintos(dnem))
        rate_row(t, settlement, id, sales, cash, dnem, field("KELTE"), alltrim(field("TELJDAT")), invoice.dbrutto);
    }
  }
  if (settlement_recno == 0) {
    framework::W_UZENET(kTorolveMeanwhile);
    return;
  }

  // The rounding is a copy of the settlement: the caller's TETEL stands on it meanwhile.
  const std::uint32_t invoice_recno = caller.recno();
  caller.go_to(settlement_recno);
  KP_KEREKITES(sales ? 'T' : 'K', ft, cash);
  caller.go_to(invoice_recno);
}

// ---- Cash rounding -------------------------------------------------------------------------------

void KP_KEREKITES() {
  WorkArea& tetel = tetel_area();
  if (!forintos(text(tetel, "DNEM"))) return;
  const std::string id = text(tetel, "TAZON");
  const std::string afamod = alltrim(text(tetel, "AFAMOD"));
  if (afamod == "EE" || afamod == "II") return;
  const std::string hivszam = alltrim(text(tetel, "HIVSZAM"));
  const bool plus = masterdata::BELOJEL(text(tetel, "BIZTIP"), text(tetel, "NAPLO")) == "+";

  if (!afamod.empty() && !hivszam.empty()) {
    const double amount = szamlainfo{}.szamla_ertek(hivszam, true).brutto;
    if (amount <= 0 || multiple_of_5(amount)) return;
    if (!yes(framework::W_KERDES(
            22, "Kerekítés könyvelése?;(Ha a számla összes tételét lekönyvelte!);Aktuális: "_852 + amount_text(amount),
            "IN")))
      return;
    const char side = afamod[0] == 'E' ? 'T' : 'K';
    std::string cash;
    {
      framework::OwnerScope tables("KONYVEL_KP.KEREKITES.SOR");
      KpTables t(tables);
      cash = (side == 'T') == plus ? first_account(t.tart, id) : first_account(t.kov, id);
    }
    post_rounding(side, amount, cash, "Hivatkozás: "_852 + hivszam + " könyvelési tétel kerekítése."_852);
    return;
  }

  if (!plus) return;
  const double amount = szamlainfo{}.tetel_ertek(id).brutto;
  if (multiple_of_5(amount)) return;
  char side = 'K';
  std::string cash;
  {
    framework::OwnerScope tables("KONYVEL_KP.KEREKITES.PENZTAR");
    KpTables t(tables);
    cash = first_account(t.kov, id, cash_account);
    if (cash.empty()) {
      side = 'T';
      cash = first_account(t.tart, id, cash_account);
    }
  }
  if (cash.empty()) {
    framework::W_UZENET(
        "A könyvelési tételben nincs 'pénztár' típusú számla.;(A számlakeretben hiányosak lehetnek a típus besorolások!)"_852);
    return;
  }
  post_rounding(side, amount, cash, "Azonosító: "_852 + id + " könyvelési tétel kerekítése."_852);
}

void KP_KEREKITES(char side, double amount, std::string_view cash_account) {
  WorkArea& tetel = tetel_area();
  if (!forintos(text(tetel, "DNEM")) || multiple_of_5(amount)) return;
  post_rounding(side, amount, alltrim(cash_account),
                "Azonosító: "_852 + text(tetel, "TAZON") + " könyvelési tétel kerekítése."_852);
}

// ---- Advance-invoice base ------------------------------------------------------------------------

bool V_KUL_ELL(double base, double vat) { return base == 0 || vat < base; }

void V_KUL(std::string_view mode) {
  WorkArea& caller = tetel_area();
  // Deleted on another workstation meanwhile, its record perhaps another entry's now: the
  // reference and the proposals read below would be that entry's (rule 2).
  if (!record_in_hand()) {
    framework::W_UZENET(kTorolveMeanwhile);
    return;
  }
  const std::string id = entry_in_hand();
  const bool rogzit = mode == "rogzit";
  const std::string hivszam = alltrim(text(caller, "HIVSZAM"));
  if (rogzit && hivszam.empty()) {
    framework::W_UZENET("Hivatkozás mező nincs kitöltve, adatok nem rögzíthetők."_852);
    return;
  }
  const std::optional<std::pair<double, double>> stored = stored_base(padr(rt::core::upper(hivszam), 30));
  double base = 0, vat = 0;
  if (stored) {
    std::tie(base, vat) = *stored;
  } else if (rogzit && masterdata::BELOJEL(text(caller, "BIZTIP"), text(caller, "NAPLO")) == "+") {
    const szamlainfo entry = szamlainfo{}.tetel_ertek(id);
    base = entry.afa_netto;
    vat = entry.afa_afa;
  }

  bool esc = false;
  {
    framework::ScopedWindow window(
        {.top = 32, .left = 5, .height = 8, .width = 90, .title = "65-M02 lap előlegből adódó különbözet jelöléshez"_852});
    auto& s = rt::term::screen();
    const rt::term::Attr label = rt::term::attr_of(framework::MSZIN(1));
    const rt::term::Attr value = rt::term::attr_of(framework::MSZIN(5));
    constexpr int kValueCol = 19;
    s.say(1, 2, "Ha végszámla, amely előleget is tartalmaz: (HUF)"_852, label);
    s.say(3, 2, "Hivatkozás     :"_852, label);
    s.say(4, 2, "Teljes adóalap :"_852, label);
    s.say(5, 2, "Teljes áfa     :"_852, label);
    // The rule ends under the amounts (17 wide).
    s.say(6, kValueCol + 17 - 14, "--------------", label);
    s.say(7, 2, "Számla érték   :"_852, label);
    s.say(3, kValueCol, hivszam, value);
    const auto total = [&] {
      s.say(7, kValueCol, rt::core::transform(Value::number(base + vat, 2), kAmountPicture), value);
    };
    total();
    if (!rogzit) {
      s.say(4, kValueCol, rt::core::transform(Value::number(base, 2), kAmountPicture), value);
      s.say(5, kValueCol, rt::core::transform(Value::number(vat, 0), "@R 99,999,999,999"), value);
      framework::W_UZENET(19, "Kilépés."_852, "szurke", {}, std::nullopt, "");
      return;
    }
    Value base_field = Value::number(base, 2), vat_field = Value::number(vat, 0);
    framework::Form form;
    form.field(4, kValueCol, "", base_field).picture(kAmountPicture).valid([&](rt::widgets::Get& g) {
      if (g.buffer_value().as_number() < 0) return false;
      base = round2(g.buffer_value().as_number());
      total();
      return true;
    });
    form.field(5, kValueCol, "", vat_field).picture("@R 99,999,999,999").valid([&](rt::widgets::Get& g) {
      const double typed = rt::core::round_half_away(g.buffer_value().as_number(), 0);
      if (!V_KUL_ELL(base, typed)) return false;
      vat = typed;
      total();
      return true;
    });
    framework::READMODAL(form.gets());
    esc = rt::term::input().last_key() == keys::K_ESC;
  }
  // A base lowered under the VAT and left with Esc would store what the check refuses.
  if (!V_KUL_ELL(base, vat)) return;
  // The question comes before any lock is taken (rule 3).
  if (!stored && (base == 0 || (esc && !yes(framework::W_KERDES(22, "Rögzíti az adatokat?"_852, "IN"))))) return;

  bool gone = false;
  {
    framework::OwnerScope tables("KONYVEL_KP.V_KUL");
    WorkArea& tetel = tables.open("tetel", {}, "KP_TETEL");
    framework::area_index(tetel).set_order("tazon");
    EntryLock lock(tetel, id);
    if (!find_entry(tetel, id)) {
      gone = true;
    } else {
      // The reference as stored now: another workstation may have changed it meanwhile.
      const std::string reference = rt::core::upper(alltrim(text(tetel, "HIVSZAM")));
      WorkArea& v_kul = tables.open("v_kul", {}, "KP_V_KUL");
      framework::area_index(v_kul).set_order("hivszam");
      rt::dbf::workspace().select(v_kul.number());
      const std::string key = padr(reference, 30);
      // Rule 6 of konyvel.h: the row found may have gone with another entry of the reference
      // before the lock; then it counts as missing.
      bool found = !reference.empty() && framework::area_index(v_kul).seek(key, true);
      if (found) {
        framework::REC_LOCK();
        found = still_keyed(v_kul, key);
        if (!found) v_kul.unlock();
      }
      if (found) {
        if (base == 0) {
          framework::RECTORL();
        } else {
          v_kul.put("ADOALAP", Value::number(base, 2));
          v_kul.put("AFA", Value::number(vat, 0));
          v_kul.commit();
        }
        v_kul.unlock();
      } else if (!reference.empty() && base != 0) {
        framework::ADD_REC();
        framework::REC_LOCK();
        v_kul.put("HIVSZAM", Value(padr(reference, 30)));
        v_kul.put("ADOALAP", Value::number(base, 2));
        v_kul.put("AFA", Value::number(vat, 0));
        v_kul.commit();
        v_kul.unlock();
      }
    }
  }
  if (gone) framework::W_UZENET(kTorolveMeanwhile);
}

// ---- Import review ---------------------------------------------------------------------------------

void SZLAIMP_KONYV(std::vector<ImportSor>& list, const ImportFuttato& run_given) {
  if (list.empty()) return;
  const ImportFuttato run = run_given ? run_given : ImportFuttato(KONTIROZ);
  KonyvelesState& k = konyveles_state();
  const KonyvelesState before = k;
  // The journal and the imported values are the review's own; the caller's come back after it.
  struct Restore {
    KonyvelesState& k;
    const KonyvelesState& before;
    ~Restore() {
      k.naplo = before.naplo;
      k.imp_osszeg = before.imp_osszeg;
      k.imp_elojel = before.imp_elojel;
      k.imp_biztip = before.imp_biztip;
    }
  } restore{k, before};

  framework::OwnerScope tables("KONYVEL_KP.SZLAIMP_KONYV");
  WorkArea& tetel = tables.open("tetel", {}, "TETEL");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("tazon");

  std::vector<TalalSor> shown;
  const auto show = [&] {
    shown.clear();
    for (const ImportSor& r : list) shown.push_back({r.tazon, r.jel});
  };
  show();

  framework::ScopedWindow window({.title = "Kimenő számla import kontirozás"_852});
  auto& s = rt::term::screen();
  const rt::term::Attr attr = rt::term::attr_of(framework::MSZIN(1));
  s.say(22, 1, rt::core::replicate("─"_852, s.max_col() - 1), attr);
  rt::widgets::Browse browse(2, 1, 21, s.max_col() - 2);
  struct Oszlop {
    int column;
    const char* heading;
    int width;
  };
  for (const Oszlop& o : {Oszlop{7, "", 1}, Oszlop{1, "Azon.", 6}, Oszlop{2, "Biz.kelte", 10},
                          Oszlop{3, "Könyvelés", 10}, Oszlop{4, "Esemény", 20}, Oszlop{5, "Bizonylat szám", 20},
                          Oszlop{6, "Hivatkozás", 20}}) {
    rt::widgets::BrowseColumn c;
    c.heading = rt::core::utf8_to_cp852(o.heading);
    c.width = o.width;
    c.value = [&browse, &shown, column = o.column] { return Value(SHOWBLOCK_TALAL(browse, column, shown, true)); };
    browse.add_column(std::move(c));
  }
  browse.set_heading_separator("─"_852);
  browse.set_column_separator(" ");
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(list.size()));
  framework::attach_array(browse);
  framework::Menu bar = {{.text = "[Megtekint, ellenőriz(Enter)]"_852, .key = keys::K_ENTER},
                         {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", true, false);

  // One entry reviewed; true when the review is over.
  const auto review = [&](std::size_t at) {
    const std::string id = list[at].tazon;
    std::string result = "torolt";
    if (index.seek(id, true)) {
      k.naplo = alltrim(text(tetel, "NAPLO"));
      k.imp_osszeg = forintos(text(tetel, "DNEM")) ? list[at].osszeg_ft : list[at].osszeg_dev;
      k.imp_elojel = masterdata::BELOJEL(list[at].biztip, k.naplo);
      k.imp_biztip = list[at].biztip;
      framework::ScopedWindow entry({.title = "Könyvelés "_852 + "Napló: "_852 + services::NAPLONEV(k.naplo)});
      result = run(3);
    }
    if (result == "torolt") {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
      return list.empty();
    }
    if (!index.seek(id, true)) return false;
    Minta minta{text(tetel, "BIZTIP"),
                text(tetel, "AFAMOD"),
                {text(tetel, "AFASOR1"), text(tetel, "AFASOR2"), text(tetel, "AFASOR3")},
                posting_state().KONTIR};
    KP_KIEGY("mod");
    list[at].jel = "*";
    if (list.size() == 1) return true;
    for (const ImportSor& r : list)
      if (r.jel != "*") complete_from(r.tazon, minta);
    return false;
  };
  const auto all_marked = [&] {
    return std::all_of(list.begin(), list.end(), [](const ImportSor& r) { return r.jel == "*"; });
  };

  if (list.size() == 1 && review(0)) return;
  for (;;) {
    show();
    framework::BrowseCargo* cargo = framework::browse_cargo(browse);
    cargo->count = static_cast<long long>(list.size());
    if (cargo->position > cargo->count) cargo->position = cargo->count;
    browse.refresh_all();
    browse.stabilize();
    framework::SHOWBAR(browse);
    const MenuKey key = framework::ESEMENYKEZEL(bar, &browse, nullptr, true);
    if (key == MenuKey(keys::K_ESC)) {
      if (all_marked()) return;
      framework::W_UZENET("Kérem ellenőrizze az összes könyvelési tételt!"_852);
    } else if (key == MenuKey(keys::K_ENTER)) {
      if (review(static_cast<std::size_t>(cargo->position - 1))) return;
    } else if (key.is_code()) {
      framework::browse_navigate(browse, key.code());
    }
  }
}

void SZLAIMP_KONYV(std::vector<TalalSor>& list) {
  // Without the import's own figures the entries' stored ones stand for what was imported.
  std::vector<ImportSor> rows;
  {
    framework::OwnerScope tables("KONYVEL_KP.SZLAIMP_KONYV.LISTA");
    KpTables t(tables);
    for (const TalalSor& r : list) {
      ImportSor row{r.tazon, r.jel, 0, 0, {}};
      if (find_entry(t.tetel, r.tazon)) row.biztip = text(t.tetel, "BIZTIP");
      rt::dbf::AreaIndex& index = framework::area_index(t.tart);
      for (bool on = index.seek(r.tazon, true); on && !t.tart.eof() && text(t.tart, "TAZON") == r.tazon;
           t.tart.skip()) {
        row.osszeg_ft += number(t.tart, "ERTEK");
        row.osszeg_dev += number(t.tart, "DERTEK");
      }
      rows.push_back(row);
    }
  }
  SZLAIMP_KONYV(rows);
  list.clear();
  for (const ImportSor& r : rows) list.push_back({r.tazon, r.jel});
}

}  // namespace posting
