// The collection and the review marks of the balance-confirmation letters.
#include "ledger/ekozlo.h"

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <set>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/shared.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"

namespace ledger {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

constexpr std::string_view kOwner = "EGYENLEGKOZLO";

const rt::core::fs::Path& company() { return framework::data_state().PATH1; }
using shared::number;
using shared::text;
double round2(double v) { return rt::core::round_half_away(v, 2); }

// Rule 2.
std::string currency_of(std::string_view dnem) { return posting::forintos(dnem) ? "HUF" : alltrim(dnem); }

// Rule 5.
bool open_invoice(double ertek1, double ertek2, double threshold) {
  return round2(std::fabs(ertek1 - ertek2)) >= threshold;
}

char journal_kind(WorkArea& tetel) {
  const std::string naplo = upper(text(tetel, "NAPLO"));
  return naplo.empty() ? ' ' : naplo[0];
}

// Rule 1: the gross of the entry the walk stands on.
double entry_gross(WorkArea& tetel, posting::EntrySums& sums) {
  const posting::EntryValues e = sums.of(tetel);
  if (posting::forintos(tetel.get("DNEM").as_text())) return round2(e.netto) + round2(e.afa);
  return round2(e.dnetto) + round2(e.dafa);
}

std::string hivszam_key(std::string_view partner, std::string_view hivszam) {
  return padr(partner, 10) + padr(hivszam, 30);
}

//! The collection's tables and the partners found, in order of first appearance.
struct Walk {
  LetterCollection& c;
  const LetterAnswers& answers;
  std::set<std::string> chosen;
  std::set<std::string> seen;  //!< the codes of CEGEK
  std::string day;  //!< D as yyyymmdd
  WorkArea& szla;
  WorkArea& kiegy;

  Walk(LetterCollection& into, const LetterAnswers& a) : c(into), answers(a), szla(into.szla()), kiegy(into.kiegy()) {
    for (const std::string& code : a.partners) chosen.insert(upper(alltrim(code)));
    day = rt::core::dtos(a.fordulonap);
  }

  bool partner_chosen(std::string_view code) const { return chosen.count(upper(alltrim(code))) != 0; }

  void partner_seen(const std::string& code) {
    // The codes met so far beside CEGEK: a walk along CEGEK for every invoice cost the
    // partners times the invoices.
    if (!seen.insert(code).second) return;
    reports::LetterPartner p;
    p.code = code;
    p.currency = std::string();
    c.CEGEK.push_back(p);
  }

  //! Stands `szla` on the row of partner + reference, appended with the source's fields when
  //! new (always appended when `own_row`).
  void row(WorkArea& from, const std::string& partner, const std::string& jel, bool own_row) {
    const std::string hivszam = text(from, "HIVSZAM");
    if (!own_row && framework::area_index(szla).seek(hivszam_key(partner, hivszam), true) && !szla.eof()) return;
    std::vector<std::pair<int, Value>> fields = {{szla.field_pos("CEGKOD"), Value(partner)},
                                                 {szla.field_pos("HIVSZAM"), Value(hivszam)},
                                                 {szla.field_pos("JEL"), Value(jel)}};
    for (std::string_view f : {"KELTE", "TELJDAT", "FIZHAT", "BIZSZAM"}) fields.emplace_back(szla.field_pos(f), Value(text(from, f)));
    fields.emplace_back(szla.field_pos("DNEM"), Value(currency_of(from.get("DNEM").as_text())));
    szla.append_record(fields);  // rule 8
  }

  void add_value(std::string_view field, double value) {
    szla.put(field, Value::number(number(szla, field) + value, 2));
    szla.commit();
  }

  void settlement(std::string_view bizszam, std::string_view kelte, double ertek) {
    kiegy.append_record({{kiegy.field_pos("REC"), Value::number(szla.recno(), 0)},  // rule 8
                         {kiegy.field_pos("BIZSZAM"), Value(std::string(bizszam))},
                         {kiegy.field_pos("KELTE"), Value(std::string(kelte))},
                         {kiegy.field_pos("ERTEK"), Value::number(ertek, 2)}});
  }
};

bool invoice_document(std::string_view biztip) {
  const std::string t = upper(alltrim(biztip));
  return t != "N" && t != "V" && t != "X" && t != "Y";
}

// Steps 1 and 3: the invoices of the journals of `kind` ("E", "S" or the cash journals "P").
void invoices(Walk& w, char kind, WorkArea& tetel, posting::EntrySums& sums) {
  framework::area_index(w.szla).set_order("hivszam");
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    if (journal_kind(tetel) != kind || text(tetel, "KELTE") > w.day) continue;
    const std::string partner = upper(text(tetel, "KOD"));
    if (partner.empty() || !w.partner_chosen(partner)) continue;
    const std::string hivszam = text(tetel, "HIVSZAM");
    if (kind == 'P') {
      const std::string afamod = upper(text(tetel, "AFAMOD"));
      if (afamod.empty()) continue;
      w.partner_seen(partner);
      const double value = entry_gross(tetel, sums);
      // Rule 4: without a reference the cash invoice is a row of its own.
      w.row(tetel, partner, afamod[0] == 'E' ? "E" : "S", hivszam.empty());
      w.add_value("ERTEK1", value);
      w.add_value("ERTEK2", value);
      w.settlement(text(tetel, "BIZSZAM"), text(tetel, "KELTE"), value);
      continue;
    }
    if (hivszam.empty() || !invoice_document(tetel.get("BIZTIP").as_text())) continue;
    w.partner_seen(partner);
    const double value = entry_gross(tetel, sums);
    w.row(tetel, partner, std::string(1, kind), false);
    w.add_value("ERTEK1", value);
  }
}

// Step 2: the open invoices of the opening analytics.
void opening_invoices(Walk& w, framework::OwnerScope& tables) {
  // nyitoanalinfo reads the current row of the caller's ANAL_FEJ.
  WorkArea& anal_fej = tables.open("anal_fej", company(), "ANAL_FEJ");
  framework::area_index(anal_fej).set_order("");
  framework::area_index(w.szla).set_order("hivszam");
  for (anal_fej.go_top(); !anal_fej.eof(); anal_fej.skip()) {
    if (text(anal_fej, "HIVSZAM").empty() || text(anal_fej, "KELTE") > w.day) continue;
    const std::string partner = upper(text(anal_fej, "KOD"));
    if (partner.empty() || !w.partner_chosen(partner)) continue;
    posting::nyitoanalinfo info;
    info.nyitoanal_ertek();
    const bool forint = posting::forintos(anal_fej.get("DNEM").as_text());
    const double value = forint ? info.brutto : info.dbrutto;
    const double settled = forint ? number(anal_fej, "KIEGY") : number(anal_fej, "DKIEGY");
    w.partner_seen(partner);
    w.row(anal_fej, partner, text(anal_fej, "V_SZ"), false);
    w.add_value("ERTEK1", value);
    w.add_value("ERTEK2", settled);
    w.settlement("", "", settled);
  }
}

// Step 4: the bank and cash entries of each reference not yet settled.
void settlements(Walk& w, WorkArea& tetel, posting::EntrySums& sums) {
  framework::area_index(tetel).set_order("hivszam");
  framework::area_index(w.szla).set_order("");
  const std::uint32_t rows = w.szla.record_count();
  for (std::uint32_t rec = 1; rec <= rows; ++rec) {
    w.szla.go_to(rec);
    const std::string hivszam = text(w.szla, "HIVSZAM");
    if (hivszam.empty() || round2(number(w.szla, "ERTEK1")) == round2(number(w.szla, "ERTEK2"))) continue;
    double sum = 0;
    for (const char kind : {'B', 'P'}) {
      const std::string key = padr(upper(hivszam), 30) + kind;
      rt::dbf::AreaIndex& index = framework::area_index(tetel);
      for (bool found = index.seek(key, true); found && !tetel.eof() && index.current_key() == key; tetel.skip()) {
        if (tetel.deleted() || text(tetel, "KELTE") > w.day) continue;
        const double value = entry_gross(tetel, sums);
        w.szla.go_to(rec);
        w.settlement(text(tetel, "BIZSZAM"), text(tetel, "KELTE"), value);
        sum += value;
      }
    }
    w.szla.go_to(rec);
    w.add_value("ERTEK2", sum);
  }
}

// Whether `partner` has a `szla` row: the seek LetterCollection::invoices starts with, without
// reading the rows into a list only to count them.
bool has_rows(LetterCollection& c, std::string_view partner) {
  WorkArea& s = c.szla();
  framework::area_index(s).set_order("kelte");
  const std::string key = padr(partner, 10);
  return framework::area_index(s).seek(key) && !s.eof() && s.get("CEGKOD").as_text() == key;
}

// Step 6: currencies, marks and totals.
void partner_totals(LetterCollection& c) {
  for (reports::LetterPartner& p : c.CEGEK) {
    const std::vector<LetterInvoice> rows = c.invoices(p.code);
    std::optional<std::string> currency;
    bool mixed = false, open = false;
    double invoiced = 0, settled = 0;
    for (const LetterInvoice& r : rows) {
      if (!currency) currency = r.dnem;
      mixed = mixed || *currency != r.dnem;
      open = open || round2(r.ertek1) != round2(r.ertek2);
      const double sign = r.jel == "E" ? 1 : -1;
      invoiced += sign * r.ertek1;
      settled += sign * r.ertek2;
    }
    p.currency = mixed ? std::nullopt : currency;
    p.invoiced = mixed ? 0 : round2(invoiced);
    p.settled = mixed ? 0 : round2(settled);
    p.mark = open ? "*" : "";
  }
  WorkArea& szla = c.szla();
  framework::area_index(szla).set_order("");
  for (szla.go_top(); !szla.eof(); szla.skip()) {
    szla.put("JEL1", Value(std::string(round2(number(szla, "ERTEK1")) != round2(number(szla, "ERTEK2")) ? "*" : "")));
    szla.commit();
  }
}

}  // namespace

// ---- The work tables ---------------------------------------------------------------------------

LetterCollection::LetterCollection() : tables_(std::make_unique<framework::OwnerScope>(std::string(kOwner) + ".SZLA")) {
  szla_name_ = framework::UNIQUE("EK", ".DBF");
  framework::FILE_LETRE({"cegkod", "hivszam", "jel", "kelte", "teljdat", "fizhat", "bizszam", "ertek1", "ertek2",
                         "dnem", "jel1"},
                        szla_name_);
  WorkArea& s = tables_->open(szla_name_, company(), "SZLA", true, false);
  framework::area_index(s).index().create_tag("kelte", "CEGKOD+KELTE");
  framework::area_index(s).index().create_tag("hivszam", "CEGKOD+HIVSZAM");
  kiegy_name_ = framework::UNIQUE("EK", ".DBF");
  framework::FILE_LETRE({"rec", "bizszam", "kelte", "ertek"}, kiegy_name_);
  WorkArea& k = tables_->open(kiegy_name_, company(), "KIEGY", true, false);
  framework::area_index(k).index().create_tag("rec", "STR(REC,7)");
  framework::area_index(k).set_order("rec");
  szla_ = &s;
  kiegy_ = &k;
}

LetterCollection::~LetterCollection() {
  tables_.reset();
  for (const std::string& name : {szla_name_, kiegy_name_})
    for (const char* ext : {".dbf", ".cdx"}) rt::core::fs::remove_file(company() / (name + ext));
}


std::vector<LetterInvoice> LetterCollection::invoices(std::string_view partner) {
  WorkArea& s = szla();
  framework::area_index(s).set_order("kelte");
  const std::string key = padr(partner, 10);
  std::vector<LetterInvoice> out;
  rt::dbf::AreaIndex& index = framework::area_index(s);
  for (bool found = index.seek(key); found && !s.eof() && s.get("CEGKOD").as_text() == key; s.skip())
    out.push_back({text(s, "CEGKOD"), text(s, "HIVSZAM"), text(s, "JEL"), text(s, "KELTE"), text(s, "FIZHAT"),
                   text(s, "BIZSZAM"), text(s, "DNEM"), text(s, "JEL1"), number(s, "ERTEK1"), number(s, "ERTEK2"), s.recno()});
  return out;
}

std::vector<LetterSettlement> LetterCollection::settlements(std::uint32_t rec) {
  WorkArea& k = kiegy();
  if (const std::uint32_t rows = k.record_count(); settled_rows_ != rows) {
    // The visible rows in record order: a record's rows come out as the tag "rec" orders rows
    // of one key, by record number.
    settled_.clear();
    framework::area_index(k).set_order("");
    for (k.go_top(); !k.eof(); k.skip()) {
      const double of = number(k, "REC");
      settled_[static_cast<std::uint32_t>(of)].push_back(
          {static_cast<std::uint32_t>(of), text(k, "BIZSZAM"), text(k, "KELTE"), number(k, "ERTEK")});
    }
    framework::area_index(k).set_order("rec");
    settled_rows_ = rows;
  }
  const auto it = settled_.find(rec);
  return it == settled_.end() ? std::vector<LetterSettlement>{} : it->second;
}

void LetterCollection::mark_invoice(std::uint32_t rec, bool marked) {
  WorkArea& s = szla();
  s.go_to(rec);
  s.put("JEL1", Value(std::string(marked ? "*" : "")));
  s.commit();
}

// ---- The collection ----------------------------------------------------------------------------

std::string FLEV_KIGYUJT(LetterCollection& into, const LetterAnswers& answers) {
  framework::OwnerScope tables{std::string(kOwner) + ".FLEV"};
  const posting::QueryTables queries;
  into.CEGEK.clear();
  WorkArea& tetel = tables.open("tetel", company(), "EK_TETEL");
  WorkArea& tart = tables.open("tart", company(), "EK_TART");
  WorkArea& kov = tables.open("kov", company(), "EK_KOV");
  framework::area_index(tetel).set_order("");
  framework::area_index(tart).set_order("tazon");
  framework::area_index(kov).set_order("tazon");
  Walk w(into, answers);
  // Rule 8.
  framework::hold_index_keys(into.szla());
  framework::hold_index_keys(into.kiegy());
  // Rule 1: every entry's lines summed with the signs and fields of one set.
  posting::EntrySums sums(tart, kov);
  invoices(w, 'E', tetel, sums);
  invoices(w, 'S', tetel, sums);
  opening_invoices(w, tables);
  invoices(w, 'P', tetel, sums);
  settlements(w, tetel, sums);
  framework::write_held_keys(into.szla());
  framework::write_held_keys(into.kiegy());
  if (into.CEGEK.empty()) return "Az adott időszakra eredménytelen a kigyűjtés."_852;
  // Step 5: a partner whose entries all fell away has no row; it gets no letter.
  std::vector<reports::LetterPartner> kept;
  for (const reports::LetterPartner& p : into.CEGEK)
    if (has_rows(into, p.code)) kept.push_back(p);
  into.CEGEK = std::move(kept);
  if (into.CEGEK.empty()) return "Az adott fordulónapra a kijelölt cégekre üres lista állomány."_852;
  partner_totals(into);
  return "";
}

// ---- The review ----------------------------------------------------------------------------------

void CEGOSSZESEN(LetterCollection& c, std::optional<std::size_t> entry, bool only_marked, bool remark,
                 double threshold) {
  WorkArea& szla = c.szla();
  for (std::size_t i = 0; i < c.CEGEK.size(); ++i) {
    reports::LetterPartner& p = c.CEGEK[i];
    if (entry && *entry != i) continue;
    if (!entry && only_marked && alltrim(p.mark).empty()) continue;
    double invoiced = 0, settled = 0;
    const std::string key = padr(p.code, 10);
    framework::area_index(szla).set_order("kelte");
    rt::dbf::AreaIndex& index = framework::area_index(szla);
    for (bool found = index.seek(key); found && !szla.eof() && szla.get("CEGKOD").as_text() == key; szla.skip()) {
      const double e1 = number(szla, "ERTEK1"), e2 = number(szla, "ERTEK2");
      if (remark) {
        szla.put("JEL1", Value(std::string(open_invoice(e1, e2, threshold) ? "*" : "")));
        szla.commit();
      }
      if (text(szla, "JEL1") != "*") continue;
      const double sign = text(szla, "JEL") == "E" ? 1 : -1;
      invoiced += sign * e1;
      settled += sign * e2;
    }
    if (!p.currency) continue;
    p.invoiced = round2(invoiced);
    p.settled = round2(settled);
  }
}

void CEGSZURES_ALKALMAZ(LetterCollection& c, LetterFilter filter, double threshold) {
  for (reports::LetterPartner& p : c.CEGEK) {
    if (filter == LetterFilter::osszes) {
      p.mark = "*";
      continue;
    }
    bool any_open = false;
    for (const LetterInvoice& r : c.invoices(p.code)) any_open = any_open || open_invoice(r.ertek1, r.ertek2, threshold);
    const bool marked = filter == LetterFilter::rendezetlen ? any_open : !any_open;
    p.mark = marked ? "*" : "";
  }
  CEGOSSZESEN(c, std::nullopt, true, true, threshold);
}

// ---- The letters' tables -------------------------------------------------------------------------

namespace {

// The report tables of `code` under a new prefix, open with the prefix as their owner.
reports::LetterReport letter_report(std::string_view code) {
  services::clear_list_lines();
  std::string prefix;
  services::LISTATABLA(prefix, code);
  try {
    reports::open_report_tables(prefix, prefix, code);
  } catch (...) {
    framework::LISTATABLAZARAS(prefix, prefix);
    throw;
  }
  return {prefix, prefix};
}

std::string flevel_text(std::string_view field) {
  WorkArea* flevel = rt::dbf::workspace().find("FLEVEL");
  return flevel == nullptr || flevel->eof() ? std::string() : text(*flevel, field);
}

Value rounded_amount(double v) { return Value::number(round2(v), 2); }

Value day_of(std::string_view yyyymmdd) {
  return alltrim(yyyymmdd).empty() ? Value::date(0) : Value::date(rt::core::stod(std::string(yyyymmdd)));
}

}  // namespace

namespace {

// The invoice table of CEGSZAMLAI into the open, empty report tables of "FLEVELSZ".
void fill_invoice_report(LetterCollection& c, const LetterAnswers& answers, int entry) {
  // A version that leaves a head blank keeps the shipped caption.
  const std::pair<const char*, const char*> heads[] = {{"2B", "M13"}, {"2C", "M14"}, {"2D", "M16"}, {"2E", "M6"}, {"2F", "M7"}};
  for (const auto& [cell, field] : heads)
    if (const std::string t = flevel_text(field); !t.empty()) reports::heading_text(cell, t);
  const reports::LetterPartner& who = c.CEGEK.at(static_cast<std::size_t>(entry - 1));
  using reports::ADATBEIR;
  using reports::RowSpec;
  using reports::TABLASOR;
  // The version's row stands where the letter put it for the whole fill, so its texts are read
  // once, not for every row that shows one.
  static const Value invoice_text("Számla"_852);
  const Value settled_text(flevel_text("M17")), opening_text(flevel_text("M18")), total_text(flevel_text("M19")),
      open_text(flevel_text("M8"));
  for (const LetterInvoice& r : c.invoices(who.code)) {
    const bool equal = round2(r.ertek1) == round2(r.ertek2);
    if (r.jel1 != "*" && !(equal && answers.settled == "I")) continue;
    const bool outgoing = r.jel == "E";
    // The side of the invoice's value; its settlements stand on the other.
    const char own = outgoing ? 'E' : 'F', other = outgoing ? 'F' : 'E';
    TABLASOR();
    ADATBEIR("A", invoice_text);
    ADATBEIR("B", Value(r.bizszam));
    ADATBEIR("C", day_of(r.kelte));
    ADATBEIR("D", day_of(r.fizhat));
    ADATBEIR(own, rounded_amount(r.ertek1));
    for (const LetterSettlement& k : c.settlements(r.rec)) {
      TABLASOR();
      if (k.kelte.empty()) {
        ADATBEIR("A", opening_text);
      } else {
        ADATBEIR("A", settled_text);
        ADATBEIR("B", Value(k.bizszam));
        ADATBEIR("C", day_of(k.kelte));
      }
      ADATBEIR(other, rounded_amount(k.ertek));
    }
    TABLASOR(RowSpec{.cell_info = "44444444"});
    ADATBEIR("A", total_text);
    ADATBEIR(own, rounded_amount(r.ertek1));
    ADATBEIR(other, rounded_amount(r.ertek2));
    if (equal) {
      TABLASOR(RowSpec{.types = outgoing ? "CCDDNZ" : "CCDDZN", .cell_info = "5555555"});
      ADATBEIR("A", open_text);
      ADATBEIR(own, rounded_amount(0));
      continue;
    }
    TABLASOR(RowSpec{.cell_info = "5555555"});
    ADATBEIR("A", open_text);
    const double open = r.ertek1 - r.ertek2;
    ADATBEIR(open > 0 ? own : other, rounded_amount(std::fabs(open)));
  }
}

// The balance table of CEGEGYENLEGTABLA into the open, empty report tables of "FLEVELEG".
void fill_balance_report(LetterCollection& c, int entry) {
  const reports::LetterPartner& who = c.CEGEK.at(static_cast<std::size_t>(entry - 1));
  const std::string currency = who.currency.value_or("");
  const std::tuple<const char*, double, const char*> rows[] = {
      {"M6", who.invoiced, ""}, {"M7", who.settled, ""}, {"M8", who.invoiced - who.settled, "555555"}};
  for (const auto& [field, value, style] : rows) {
    reports::TABLASOR(reports::RowSpec{.cell_info = style});
    reports::ADATBEIR("A", Value(flevel_text(field) + ":"));
    reports::ADATBEIR("B", rounded_amount(value));
    reports::ADATBEIR("C", Value(currency));
  }
}

// The report tables of both letter reports for one run. services::LISTATABLA (four templates
// copied, the report's rows kept, tagged) was most of a letter's time when each letter made
// its own; here each report's tables are made at its first letter and kept: a letter opens
// them, finds its rows and cells emptied and its heading cells as made, and closes them
// without deleting them (reports::LetterReport::kept). Inside the writers' letter loop the
// close only parks them (reports rule 7): the next letter of the same report takes them back
// still open, each area put as the open leaves it (order, no filter, tablafej on the report),
// and only a letter with both tables opens them again. The tables go with the run.
class LetterReportSets {
 public:
  LetterReportSets() = default;
  LetterReportSets(const LetterReportSets&) = delete;
  LetterReportSets& operator=(const LetterReportSets&) = delete;
  ~LetterReportSets() {
    for (const auto& [code, set] : sets_) {
      try {
        framework::LISTATABLAZARAS(set.prefix, set.prefix);
      } catch (...) {  // a file that cannot go now is nobody's list: the next list takes its prefix
      }
    }
  }

  //! The tables of report `code`, open under the usual aliases with the prefix as owner, empty
  //! and with the heading cells they were made with.
  reports::LetterReport open(std::string_view code) {
    auto it = sets_.find(code);
    if (it == sets_.end()) {
      reports::reclaim_parked_letter_report({});  // the other report's parked tables free the aliases
      const reports::LetterReport made = letter_report(code);
      Set set{made.prefix, {}, {}};
      for (std::size_t i = 0; i < kAliases.size(); ++i)
        set.orders[i] = framework::area_index(*rt::dbf::workspace().find(kAliases[i])).order_number();
      WorkArea& tabfej = *rt::dbf::workspace().find("TABFEJ");
      for (tabfej.go_top(); !tabfej.eof(); tabfej.skip())
        set.headings.push_back({tabfej.recno(), tabfej.get("MEZOKOD"), tabfej.get("NEV")});
      it = sets_.emplace(std::string(code), std::move(set)).first;
      return {made.owner, made.prefix, true};
    }
    const std::string& prefix = it->second.prefix;
    services::clear_list_lines();
    if (reports::reclaim_parked_letter_report(prefix)) {
      as_opened(it->second, code);
      reports::begin_fill();
    } else {
      reports::open_report_tables(prefix, prefix, code);
    }
    // Emptied with their keys written as they stand, then held again for the fill (begin_fill).
    reports::end_fill();
    for (const char* alias : {"TABLA", "CELLAK"}) {
      WorkArea& a = *rt::dbf::workspace().find(alias);
      a.table().zap();
      a.go_top();
    }
    // A version's heads (CEGSZAMLAI) were written into the copy; the next letter starts from
    // the heads as made.
    WorkArea& tabfej = *rt::dbf::workspace().find("TABFEJ");
    for (const Heading& h : it->second.headings) {
      tabfej.go_to(h.recno);
      if (tabfej.get("MEZOKOD") == h.caption && tabfej.get("NEV") == h.name) continue;
      tabfej.lock_record();
      tabfej.put("MEZOKOD", h.caption);
      tabfej.put("NEV", h.name);
      tabfej.unlock();
    }
    tabfej.go_top();
    reports::begin_fill();
    return {prefix, prefix, true};
  }

 private:
  struct Heading {
    std::uint32_t recno;
    Value caption, name;
  };
  //! The aliases in the order reports::open_report_tables opens them.
  static constexpr std::array<const char*, 4> kAliases = {"TABLAFEJ", "TABFEJ", "TABLA", "CELLAK"};
  struct Set {
    std::string prefix;
    std::vector<Heading> headings;
    std::array<std::uint32_t, 4> orders;  //!< of kAliases' areas as first opened
  };

  // The parked tables of `set` as reports::open_report_tables leaves a fresh open: each area in
  // its first order without a filter on its first row, tablafej on the report, cellak selected.
  static void as_opened(const Set& set, std::string_view code) {
    for (std::size_t i = 0; i < kAliases.size(); ++i) {
      WorkArea& a = *rt::dbf::workspace().find(kAliases[i]);
      rt::dbf::AreaIndex& index = framework::area_index(a);
      if (!index.relations().empty()) index.clear_relations();
      index.clear_filter();
      index.set_order(set.orders[i]);
      a.go_top();
      rt::dbf::workspace().select(a.number());
    }
    framework::area_index(*rt::dbf::workspace().find("TABLAFEJ")).seek(padr(code, 8), true);
  }

  std::map<std::string, Set, std::less<>> sets_;
};

}  // namespace

reports::LetterReport CEGSZAMLAI(LetterCollection& c, const LetterAnswers& answers, int entry) {
  const reports::LetterReport report = letter_report(kLetterInvoiceReport);
  fill_invoice_report(c, answers, entry);
  return report;
}

reports::LetterReport CEGEGYENLEGTABLA(LetterCollection& c, int entry) {
  const reports::LetterReport report = letter_report(kLetterBalanceReport);
  fill_balance_report(c, entry);
  return report;
}

LetterTables::LetterTables() : tables_(std::make_unique<framework::OwnerScope>(std::string(kOwner) + ".LEVEL")) {
  framework::area_index(tables_->open("vsz", company(), "VSZ")).set_order("kod");
  WorkArea& flevel = tables_->open("flevel", company(), "FLEVEL");
  framework::area_index(flevel).set_order("");
  framework::area_index(flevel).clear_filter();
}

LetterTables::~LetterTables() = default;

reports::LetterRun letter_run(LetterCollection& c, const LetterAnswers& answers) {
  reports::LetterRun run;
  run.CEGEK = c.CEGEK;
  run._FORDULONAP = answers.fordulonap;
  run._LEVDAT = answers.levdat;
  const auto sets = std::make_shared<LetterReportSets>();
  run.CEGEGYENLEGTABLA = [&c, sets](int entry) {
    const reports::LetterReport report = sets->open(kLetterBalanceReport);
    fill_balance_report(c, entry);
    reports::end_fill();  // the writers read the table whole, as the viewer does (list_run.cpp)
    return report;
  };
  run.CEGSZAMLAI = [&c, &answers, sets](int entry) {
    const reports::LetterReport report = sets->open(kLetterInvoiceReport);
    fill_invoice_report(c, answers, entry);
    reports::end_fill();
    return report;
  };
  return run;
}

}  // namespace ledger
