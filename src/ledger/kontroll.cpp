// The check lists: the reference check and the account clash, their dialogues and rows.
#include "ledger/kontroll.h"

#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"

namespace ledger {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

using shared::kReferenceWidth;

using shared::is_date;

//! A reference as the reference tags hold it (rule 2).
using shared::reference_key;

// Partner codes pass through here on both sides of each comparison, so "ab1 " in an entry and
// "AB1" in the master count as the same partner.
std::string trimmed_upper(std::string_view text) { return rt::core::upper(alltrim(text)); }

//! The chart's account types by trimmed code (rule 3), read once per run.
class AccountTypes {
 public:
  // One pass in record order puts the chart into memory, so the checks can ask for the type of
  // every posted account without a seek.
  explicit AccountTypes(framework::OwnerScope& tables) {
    rt::dbf::WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1);
    framework::area_index(szamla).set_order(0u);
    const int kod = szamla.field_pos("KOD"), tipus = szamla.field_pos("TIPUS");
    for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
      const std::string code = alltrim(szamla.raw(kod));
      // Blank codes are left out, so a line without an account finds no type.
      if (code.empty()) continue;
      const std::string type = alltrim(szamla.raw(tipus));
      // Only the first character of the type counts. If a code occurs twice in the chart, the
      // later record wins.
      types_[code] = type.empty() ? ' ' : type[0];
    }
  }
  //! ' ' for an account the chart lacks or one without type.
  char type(std::string_view code) const {
    // The code is trimmed but its case is kept, so account codes must match the chart's spelling
    // exactly, unlike partner codes.
    const auto at = types_.find(alltrim(code));
    return at == types_.end() ? ' ' : at->second;
  }
  bool customer_or_supplier(std::string_view code) const {
    const char t = type(code);
    return t == 'V' || t == 'S';
  }
  // Both checks need at least one such account; without it they refuse to run.
  bool any_customer_or_supplier() const {
    for (const auto& [code, t] : types_)
      if (t == 'V' || t == 'S') return true;
    return false;
  }

 private:
  std::unordered_map<std::string, char> types_;
};

//! One line table (`tart` debit, `kov` credit) read by entry id on tag "tazon".
class EntryLines {
 public:
  // The field positions are read from `area_`, which works because `area_` is declared before them
  // and members are initialised in the order of declaration.
  EntryLines(framework::OwnerScope& tables, std::string_view table)
      : area_(tables.open(table, framework::data_state().PATH1)),
        tazon_(area_.field_pos("TAZON")),
        szamla_(area_.field_pos("SZAMLA")) {
    framework::area_index(area_).set_order("tazon");
  }
  //! The trimmed accounts of entry `id`'s lines in tag order (equal keys in record order).
  std::vector<std::string> accounts(std::string_view id) {
    // Each call seeks afresh and returns copies, so calls do not depend on each other and the
    // result stays valid when the area moves on. An unknown id gives an empty list. An account
    // posted on two lines of the entry appears twice.
    std::vector<std::string> out;
    const std::string key(id);
    if (!framework::area_index(area_).seek(key)) return out;
    for (; !area_.eof() && area_.raw(tazon_) == key; area_.skip()) out.push_back(alltrim(area_.raw(szamla_)));
    return out;
  }

 private:
  rt::dbf::WorkArea& area_;
  int tazon_, szamla_;
};

//! The entry headers of the period in document-date order (rule 1).
class PeriodEntries {
 public:
  // Only a reference to the answers is kept, so they must outlive this object.
  PeriodEntries(framework::OwnerScope& tables, const CheckAnswers& answers)
      : area_(tables.open("tetel", framework::data_state().PATH1)), answers_(answers) {
    framework::area_index(area_).set_order("kelte");
    kelte_ = area_.field_pos("KELTE");
    tazon_ = area_.field_pos("TAZON");
    naplo_ = area_.field_pos("NAPLO");
    hivszam_ = area_.field_pos("HIVSZAM");
    kod_ = area_.field_pos("KOD");
  }
  //! Calls `each` on every entry of the period, the area standing on it.
  template <class F>
  void walk(F each) {
    // Unless both ends are dates, nothing is walked and the list comes out empty.
    if (!is_date(answers_.from) || !is_date(answers_.to)) return;
    // The loop tests only the upper end, so it relies on this seek to land on the first entry not
    // dated before `from`, even when no entry bears that very date.
    framework::area_index(area_).seek(answers_.from, false, true);
    for (; !area_.eof(); area_.skip()) {
      framework::TURELMET_TICK();
      const std::string_view kelte = area_.raw(kelte_);
      // Dates as yyyymmdd text sort like the days they name, so plain comparison works: "20240201"
      // is greater than "20240131". As the tag is in date order, the first later entry ends the
      // walk.
      if (kelte > std::string_view(answers_.to)) break;
      // An entry whose field holds no date is passed over without ending the walk.
      if (is_date(kelte)) each();
    }
  }
  std::string field(int pos) const { return std::string(area_.raw(pos)); }
  std::string tazon() const { return alltrim(area_.raw(tazon_)); }
  std::string naplo() const { return alltrim(area_.raw(naplo_)); }
  // The reference is returned untrimmed, as stored, because reference_key() builds the tag key
  // from it. Callers trim it for the blank test and for display.
  std::string hivszam() const { return field(hivszam_); }
  std::string kod() const { return trimmed_upper(area_.raw(kod_)); }

 private:
  rt::dbf::WorkArea& area_;
  const CheckAnswers& answers_;
  int kelte_, tazon_, naplo_, hivszam_, kod_;
};

// ---- The reference check --------------------------------------------------------------------

//! The invoice a reference names (rule 2).
struct Invoice {
  bool found = false;
  bool opening = false;       //!< "VA"/"SA": a row of the opening analytics
  char account_type = ' ';    //!< "S" or "V": the type its invoice account must have
  std::string tazon, naplo;   //!< a journal invoice's id and journal
  std::string kod;            //!< its partner, upper-cased and trimmed
  std::string opening_account;
};

class InvoiceFinder {
 public:
  // `tetel` is opened a second time under its own alias. PeriodEntries is walking the same table,
  // and a seek through a shared area would lose its place in the period.
  explicit InvoiceFinder(framework::OwnerScope& tables)
      : tetel_(tables.open("tetel", framework::data_state().PATH1, "KONTROLL_SZLA")),
        anal_fej_(tables.open("anal_fej", framework::data_state().PATH1)) {
    framework::area_index(tetel_).set_order("hivszam");
    framework::area_index(anal_fej_).set_order("hivszam");
  }

  Invoice find(std::string_view hivszam) {
    const std::string key = reference_key(hivszam);
    Invoice found;
    // The tag key is the reference followed by the journal kind. 'S' is tried before 'E' and the
    // first hit is returned, so a reference present in both kinds resolves to the supplier
    // invoice, with 'S' as the account type expected; an 'E' invoice expects 'V'.
    for (const auto& [kind, type] : {std::pair{'S', 'S'}, std::pair{'E', 'V'}}) {
      if (!framework::area_index(tetel_).seek(key + kind) || tetel_.eof()) continue;
      found.found = true;
      found.account_type = type;
      found.tazon = alltrim(tetel_.get("TAZON").as_text());
      found.naplo = alltrim(tetel_.get("NAPLO").as_text());
      found.kod = trimmed_upper(tetel_.get("KOD").as_text());
      return found;
    }
    // The opening analytics are consulted only when no journal holds the reference. If they lack
    // it too, the result goes back with `found` still false and its other fields at their
    // defaults.
    if (!framework::area_index(anal_fej_).seek(key) || anal_fej_.eof()) return found;
    found.found = true;
    found.opening = true;
    // Only "E" marks a customer row; any other value is treated as a supplier's.
    found.account_type = alltrim(anal_fej_.get("V_SZ").as_text()) == "E" ? 'V' : 'S';
    found.kod = trimmed_upper(anal_fej_.get("KOD").as_text());
    found.opening_account = alltrim(anal_fej_.get("SZAMLA").as_text());
    return found;
  }

 private:
  rt::dbf::WorkArea& tetel_;
  rt::dbf::WorkArea& anal_fej_;
};

//! A finding of the reference check as its "HIVELL" row shows it.
HivellFinding finding_of(const std::string& hivszam, const std::string& tazon, const std::string& naplo,
                         const Invoice* invoice, std::string_view finding) {
  // The reference arrives as stored and is trimmed here, while id and journal are already trimmed.
  // Without an invoice both invoice fields stay empty; an opening row shows "Nyitó" and no
  // journal.
  HivellFinding f{alltrim(hivszam), tazon, naplo, {}, {}, std::string(finding)};
  if (invoice != nullptr) {
    f.invoice = invoice->opening ? "Nyitó"_852 : invoice->tazon;
    if (!invoice->opening) f.invoice_naplo = invoice->naplo;
  }
  return f;
}

}  // namespace

std::string customer_supplier_refusal() {
  // The check opens the chart in a scope of its own, so it can run before a dialogue without
  // leaving the table open.
  framework::OwnerScope tables("KONTROLL.REFUSAL");
  if (AccountTypes(tables).any_customer_or_supplier()) return {};
  return "Nincs meghatározva a számlakeretben vevő/szállító típusú számlaszám."_852;
}

std::string partner_master_refusal() {
  return services::URES_VSZ() ? "Nincs kialakítva vevő/szállító törzsadatállomány."_852 : std::string();
}

HivellResult hivell_collect(const CheckAnswers& answers) {
  HivellResult out;
  framework::OwnerScope tables("KONTROLL.HIVELL11");
  const AccountTypes types(tables);
  // Without a typed account no invoice account could be recognised, so the run ends with the
  // message before any entry is read.
  if (!types.any_customer_or_supplier()) {
    out.refusal = customer_supplier_refusal();
    return out;
  }
  // An empty partner master only switches off the partner comparison here, whereas
  // utkoztet_collect() refuses to run in that case.
  const bool partners = !services::URES_VSZ();
  EntryLines debit(tables, "tart"), credit(tables, "kov");
  InvoiceFinder invoices(tables);
  PeriodEntries entries(tables, answers);
  const auto found = [&out](auto&&... args) { out.findings.push_back(finding_of(args...)); };

  entries.walk([&] {
    const std::string hivszam = entries.hivszam();
    const std::string naplo = entries.naplo();
    // The test for an empty journal must come before its first character is read. Only entries of
    // journals beginning with 'B' or 'P' that carry a reference are checked.
    if (alltrim(hivszam).empty() || naplo.empty() || (naplo[0] != 'B' && naplo[0] != 'P')) return;
    const std::string tazon = entries.tazon();
    const Invoice invoice = invoices.find(hivszam);
    // With no invoice there is neither an account nor a partner to compare, so this is the entry's
    // only finding.
    if (!invoice.found) {
      found(hivszam, tazon, naplo, nullptr, "Nincs párja a vevő/szállító naplóban/nyító analitikában"_852);
      return;
    }
    // The invoice's account is the first one of the expected type, debit lines before credit
    // lines; an opening row offers just its own account. If none has that type, `account` stays
    // empty and the account comparison is skipped without a finding.
    std::string account;
    if (invoice.opening) {
      if (types.type(invoice.opening_account) == invoice.account_type) account = invoice.opening_account;
    } else {
      for (EntryLines* side : {&debit, &credit}) {
        for (const std::string& code : side->accounts(invoice.tazon))
          if (types.type(code) == invoice.account_type) {
            account = code;
            break;
          }
        // The inner break leaves only one side's lines; this one keeps the credit side from
        // replacing an account found on the debit side.
        if (!account.empty()) break;
      }
    }
    if (!account.empty()) {
      // The entry agrees when any of its lines, on either side, uses the invoice's account. If the
      // invoice stands on 311, an entry posting to 311 passes and one posting only to 312 is
      // reported, even if 312 has the same type.
      bool touched = false;
      for (EntryLines* side : {&debit, &credit})
        for (const std::string& code : side->accounts(tazon)) touched = touched || code == account;
      if (!touched) found(hivszam, tazon, naplo, &invoice, "Vevő/Szállító főkönyvi számla eltérés"_852);
    }
    // This test runs whatever the account test gave, so one entry can produce two findings. An
    // entry without a partner code is not compared.
    const std::string kod = entries.kod();
    if (partners && !kod.empty() && kod != invoice.kod)
      found(hivszam, tazon, naplo, &invoice, "Vevő/Szállító partner eltérés"_852);
  });
  return out;
}

void hivell_write(const CheckAnswers& answers, const std::vector<HivellFinding>& findings) {
  services::lista_state().HEADER2 = services::period_caption(answers.from, answers.to);
  for (const HivellFinding& f : findings) {
    // Each finding opens its row first, as the cells that follow go into that row. The invoice
    // cells are written only when they are set, so a missing pair leaves them untouched.
    reports::TABLASOR();
    reports::ADATBEIR("A", Value(f.hivszam));
    reports::ADATBEIR("B", Value(f.tazon));
    reports::ADATBEIR("C", Value(f.naplo));
    reports::ADATBEIR("D", Value(std::string("<-->")));
    if (!f.invoice.empty()) reports::ADATBEIR("E", Value(f.invoice));
    if (!f.invoice_naplo.empty()) reports::ADATBEIR("F", Value(f.invoice_naplo));
    reports::ADATBEIR("G", Value(f.finding));
  }
}

std::string hivell_rows(const CheckAnswers& answers) {
  const HivellResult found = hivell_collect(answers);
  // A refusal writes neither header nor rows, and its text goes back to the caller. A check
  // without findings returns "" and writes the header line alone.
  if (found.refusal.empty()) hivell_write(answers, found.findings);
  return found.refusal;
}

UtkoztetResult utkoztet_collect(const CheckAnswers& answers) {
  UtkoztetResult out;
  framework::OwnerScope tables("KONTROLL.UTKOZTET");
  const AccountTypes types(tables);
  // The chart is tested before the partner master, so when both are lacking the message about the
  // chart is returned.
  if (!types.any_customer_or_supplier()) {
    out.refusal = customer_supplier_refusal();
    return out;
  }
  if (services::URES_VSZ()) {
    out.refusal = partner_master_refusal();
    return out;
  }
  EntryLines debit(tables, "tart"), credit(tables, "kov");
  PeriodEntries entries(tables, answers);

  // Rule 4: the accounts of each partner code in order of first appearance.
  struct Accounts {
    // The vector keeps the order of first appearance and the set tells quickly whether an account
    // is already there.
    std::vector<std::string> order;
    std::set<std::string> seen;
  };
  std::map<std::string, Accounts> by_partner;
  entries.walk([&] {
    const std::string kod = entries.kod();
    if (kod.empty()) return;
    const std::string tazon = entries.tazon();
    for (EntryLines* side : {&debit, &credit})
      for (const std::string& code : side->accounts(tazon)) {
        // The filter comes before by_partner[kod], which creates its entry on first use; a partner
        // with no customer or supplier account thus never enters the map.
        if (!types.customer_or_supplier(code)) continue;
        Accounts& a = by_partner[kod];
        // insert() reports whether the account is new, so postings to 311, 454 and 311 again leave
        // 311, 454.
        if (a.seen.insert(code).second) a.order.push_back(code);
      }
  });

  rt::dbf::WorkArea& vsz = tables.open("vsz", framework::data_state().PATH1);
  framework::area_index(vsz).set_order("kod");
  const int kod = vsz.field_pos("KOD");
  // Walking the master gives the result its order by code and its spelling of the code. Codes
  // found in entries but lacking in the master stay behind in the map and are not listed.
  for (vsz.go_top(); !vsz.eof(); vsz.skip()) {
    const auto at = by_partner.find(trimmed_upper(vsz.raw(kod)));
    if (at == by_partner.end()) continue;
    out.partners.push_back({alltrim(vsz.raw(kod)), std::move(at->second.order)});
    by_partner.erase(at);  // a code twice in the master is one partner
  }
  return out;
}

void utkoztet_write(const CheckAnswers& answers, const UtkoztetResult& found) {
  services::lista_state().HEADER2 = services::period_caption(answers.from, answers.to);
  for (const auto& [partner, accounts] : found.partners) {
    // The partner's code is printed on its first row only; the rows of its further accounts leave
    // column A empty. A partner with a single account is listed as well.
    bool first = true;
    for (const std::string& account : accounts) {
      reports::TABLASOR();
      if (first) reports::ADATBEIR("A", Value(partner));
      reports::ADATBEIR("B", Value(account));
      first = false;
    }
  }
}

std::string utkoztet_rows(const CheckAnswers& answers) {
  const UtkoztetResult found = utkoztet_collect(answers);
  if (found.refusal.empty()) utkoztet_write(answers, found);
  return found.refusal;
}

// ---- Dialogues ------------------------------------------------------------------------------------

void HIVATELL() {
  framework::TraceFrame frame("HIVATELL");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Hivatkozás + főkönyvi számla egyeztetés"_852);
  services::clear_list_lines();
  // Tested before the period is asked, so the user does not fill in a dialogue for nothing.
  // hivell_collect() tests it again, as it can also be called without this dialogue.
  if (const std::string refusal = customer_supplier_refusal(); !refusal.empty()) {
    framework::W_UZENET(refusal);
    return;
  }
  CheckAnswers answers;
  if (!ask_period(answers.from, answers.to, false)) return;
  // The rows are produced inside the call, and the text they return decides between the list and a
  // message.
  run_list_or_message("HIVATELL", "HIVELL", [&] { return hivell_rows(answers); });
}

void UTKOZTET() {
  framework::TraceFrame frame("UTKOZTET");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Partner törzs és főkönyvi számla ütköztetés"_852);
  services::clear_list_lines();
  // Both texts are worked out before the loop begins, and only the first that is not empty is
  // shown.
  for (const std::string& refusal : {customer_supplier_refusal(), partner_master_refusal()})
    if (!refusal.empty()) {
      framework::W_UZENET(refusal);
      return;
    }
  const int near_bottom = rt::term::screen().max_row() - 10;
  framework::W_UZENET(near_bottom, "Ellenőrző lista -> egy céget milyen vevő illetve szállító számlákra könyveltek."_852);
  // Any answer other than "I" leaves without asking for the period.
  if (framework::W_KERDES(near_bottom, "Indítja?"_852, "IN") != framework::MenuKey("I")) return;
  CheckAnswers answers;
  if (!ask_period(answers.from, answers.to, false)) return;
  run_list_or_message("UTKOZTET", "UTKOZTET", [&] { return utkoztet_rows(answers); });
}

}  // namespace ledger
