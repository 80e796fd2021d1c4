// Cash-accounting VAT in the collection: the payments of the period that settle cash-accounting
// invoices, split into net and VAT by the invoice's lines, and the rounding of paid invoices.
#include "vat/afakigy_pf.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_set>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "vat/field_read.h"

namespace vat {

using rt::core::operator""_852;

namespace {

using rt::core::alltrim;
using rt::core::padr;
using rt::core::round_half_away;
using rt::core::Value;
using rt::dbf::WorkArea;

using field_read::number;
using field_read::text;
using field_read::trimmed;

double round2(double v) { return round_half_away(v, 2); }

//! A reference as the entry-side tags key it: `hivszamesv` on the reference as written.
std::string reference_key(std::string_view reference) { return padr(reference, 30); }
//! The upper-cased tags (`nhivszam`, `hivszam` of anal_fej and of tetel).
std::string upper_reference_key(std::string_view reference) { return padr(rt::core::upper(reference), 30); }

//! The journal kind of an entry: the first letter of its journal code.
char journal_kind_of(WorkArea& tetel) {
  const std::string naplo = text(tetel, "NAPLO");
  return naplo.empty() ? ' ' : naplo[0];
}

//! Exchange-difference documents carry no VAT of the invoice.
bool exchange_difference(std::string_view biztip) {
  const std::string t = alltrim(biztip);
  return t == "N" || t == "V" || t == "X" || t == "Y";
}

double rate_number(std::string_view afakulcs) { return rt::core::val(alltrim(afakulcs)).value; }

//! The VAT category, rate and row codes of the current record (tetel or anal_tet).
void take_line_fields(PfTetel& line, WorkArea& area) {
  line.afamod = trimmed(area, "AFAMOD");
  line.afakulcs = text(area, "AFAKULCS");
  line.t_afakulcs = text(area, "T_AFAKULCS");
  line.afasor1 = text(area, "AFASOR1");
  line.afasor2 = text(area, "AFASOR2");
  line.afasor3 = text(area, "AFASOR3");
}

//! What an entry is worth to the split: its net and gross, the gross in its currency, and the
//! net and VAT the return takes.
using Amounts = PfReads::Amounts;

//! An invoice entry declared in full: the current record of `area`, its values for the return.
PfTetel full_line(WorkArea& area, const Amounts& values) {
  PfTetel line;
  take_line_fields(line, area);
  line.tazon = text(area, "TAZON");
  line.netto = line.pf_netto = values.afa_netto;
  line.pf_afa = values.afa_afa;
  line.brutto = values.brutto;
  return line;
}

void add_amount(Value& cell, double amount) {
  const double now = cell.is_number() ? cell.as_number() : 0;
  cell = Value::number(round2(now + amount), 2);
}

//! Adds net and VAT to every row a line names: columns 4 and 5, or 8 and 9 for a
//! self-revision item.
void add_to_rows(SorTabla& rows, const std::vector<std::string>& codes, std::string_view rate, bool self_revision,
                 double net, double vat) {
  for (const std::string& code : codes) {
    if (alltrim(code).empty()) continue;
    const int index = SOROK_ELEM(rows, code, rate);
    if (index == 0) continue;
    AfaSorErtek& row = rows[static_cast<std::size_t>(index - 1)];
    add_amount(row.column(self_revision ? 8 : 4), net);
    add_amount(row.column(self_revision ? 9 : 5), vat);
  }
}

//! The index of `area` in order `tag`. A payment switches orders many times; the switch is
//! made only when the order is another.
rt::dbf::AreaIndex& ordered_index(WorkArea& area, std::string_view tag) {
  rt::dbf::AreaIndex& index = framework::area_index(area);
  if (rt::core::upper(index.order_name()) != rt::core::upper(tag)) index.set_order(tag);
  return index;
}

//! The tables of the cash-accounting part, opened in `owner`'s name: `afaan`, the opening
//! analytics, and a view of `tetel` of its own for looking invoices up, so that the walk over
//! the payments (TETEL) keeps its place.
struct PfTables {
  framework::OwnerScope scope;
  WorkArea& lookup;
  WorkArea& afaan;
  WorkArea& fej;  //!< anal_fej: the opening invoices
  WorkArea& tet;  //!< anal_tet: their lines

  //! The invoice queries of the part, one set of their tables and document signs for all of
  //! them; each answer is the one the szamlainfo method of the same name gives.
  posting::InvoiceQueries queries;

  explicit PfTables(std::string owner)
      : scope(std::move(owner)),
        lookup(scope.open("tetel", framework::data_state().PATH1, "PF_TETEL")),
        afaan(scope.open("afaan", framework::data_state().PATH1, "AFAAN")),
        fej(scope.open("anal_fej", framework::data_state().PATH1, "PF_ANAL_FEJ")),
        tet(scope.open("anal_tet", framework::data_state().PATH1, "PF_ANAL_TET")) {}

  //! What the entry `entry` stands on is worth: tetel_ertek of its id, read of the record
  //! itself, which is the one entry of its id that tetel_ertek would seek; asked of the books
  //! once in a collection (rule 5).
  Amounts values_of(Gyujtes& g, WorkArea& entry) {
    const auto [it, added] = g.reads.entries.try_emplace(entry.recno());
    if (added) {
      const posting::szamlainfo v = queries.entry(entry);
      it->second = {v.netto, v.brutto, v.dbrutto, v.afa_netto, v.afa_afa};
    }
    return it->second;
  }
  //! szamla_ertek(reference, false), asked of the books once in a collection (rule 5).
  const posting::szamlainfo& invoice(Gyujtes& g, std::string_view reference) {
    auto it = g.reads.invoices.find(reference);
    if (it == g.reads.invoices.end()) it = g.reads.invoices.emplace(std::string(reference), queries.invoice(reference)).first;
    return it->second;
  }

  rt::dbf::AreaIndex& lookup_by(std::string_view tag) { return ordered_index(lookup, tag); }
  rt::dbf::AreaIndex& afaan_by(std::string_view tag) { return ordered_index(afaan, tag); }
  //! Stands `lookup` on the first invoice entry ("E", "S" or "V" journal) of a reference.
  bool seek_invoice(std::string_view reference) {
    return !alltrim(reference).empty() && lookup_by("hivszamesv").seek(reference_key(reference), true);
  }
  //! Whether the payment already has its `afaan` rows.
  bool declared_payment(std::string_view pf_tazon) { return afaan_by("pf_tazon").seek(padr(pf_tazon, 6), true); }
  //! Whether the invoice entry was declared the ordinary way (a row of it without a payment).
  bool declared_ordinarily(std::string_view tazon) {
    rt::dbf::AreaIndex& index = afaan_by("tazon");
    const std::string key = padr(tazon, 6);
    for (index.seek(key, true); !afaan.eof() && text(afaan, "TAZON") == key; afaan.skip())
      if (alltrim(text(afaan, "PF_TAZON")).empty()) return true;
    return false;
  }
  //! Stands `fej` on the opening invoice of a reference; false when there is none or it is not a
  //! cash-accounting one.
  bool seek_cash_opening(std::string_view reference) {
    if (alltrim(reference).empty()) return false;
    return ordered_index(fej, "hivszam").seek(upper_reference_key(reference), true) && trimmed(fej, "PFORG") == "I";
  }
};

//! The lines of the opening invoice `fej` stands on, each line's net its weight.
std::vector<PfTetel> opening_lines(WorkArea& fej, WorkArea& tet) {
  rt::dbf::AreaIndex& index = ordered_index(tet, "ny_fejazon");
  const std::string invoice = text(fej, "NY_FEJAZON");
  std::vector<PfTetel> lines;
  for (index.seek(invoice); !tet.eof() && text(tet, "NY_FEJAZON") == invoice; tet.skip()) {
    PfTetel line;
    take_line_fields(line, tet);
    line.ny_fejazon = invoice;
    line.ny_tetazon = text(tet, "NY_TETAZON");
    line.netto = number(tet, "NETTO");
    line.pf_netto = number(tet, "NETTO");
    line.pf_afa = number(tet, "AFA");
    lines.push_back(std::move(line));
  }
  return lines;
}

//! An opening invoice paid in one: each line in full. The return wants the base of a
//! margin-scheme line taken back from its VAT.
void declare_lines_in_full(std::vector<PfTetel>& lines) {
  for (PfTetel& line : lines) {
    line.brutto = line.pf_netto + line.pf_afa;
    if (line.afamod != "BT" && line.afamod != "BG") continue;
    const double rate = rate_number(line.afakulcs);
    // The base keeps the line's sign, so a credit note declares a negative base with its VAT.
    if (rate != 0) line.pf_netto = std::copysign(round_half_away(std::fabs(line.pf_afa) * 100 / rate, 0), line.pf_netto);
  }
}

const std::string& opening_note_heading() {
  static const std::string heading =
      "Pénzforgalmi szemléletű nyitó analitikában szereplő számla teljes mértékben kiegyenlítésre került."_852 +
      "\r\n" + "Kerekítésbeli lehetséges eltérések miatt kérem ellenőrizze a következő nyitó analitika hivatkozásokat:"_852;
  return heading;
}

void add_opening_note(Gyujtes& g, WorkArea& fej, std::string_view reference) {
  if (g.nyito_megjegyzes.empty()) g.nyito_megjegyzes = opening_note_heading();
  g.nyito_megjegyzes += "\r\n";
  g.nyito_megjegyzes += trimmed(fej, "V_SZ") == "E" ? "Vevő - "_852 : "Szállító - "_852;
  g.nyito_megjegyzes += alltrim(reference);
}

//! The references of `g.reszfizetett`, trimmed, for finding one at once among thousands.
struct PartPaidIndex {
  std::unordered_set<std::string> references;

  explicit PartPaidIndex(const Gyujtes& g) {
    for (const ReszFizetett& r : g.reszfizetett) references.insert(alltrim(r.hivszam));
  }

  void add(Gyujtes& g, std::string_view reference, std::string_view payment, const PfTetel& first) {
    if (!references.insert(alltrim(reference)).second) return;
    // The rows are looked up again with the rate the line was declared with, so the remainder
    // of a reverse-charge line lands on the rows its payments went to.
    g.reszfizetett.push_back({std::string(reference), std::string(payment), first.lookup_rate(), first.afasor1,
                              first.afasor2, first.afasor3});
  }
};

void declare_payment(Gyujtes& g, PfTables& tables, PartPaidIndex& part_paid);

//! The afaan rows of `lines` and their amounts in the row table.
void write_lines(Gyujtes& g, WorkArea& afaan, const std::vector<PfTetel>& lines) {
  framework::KeepSelection keep;
  rt::dbf::workspace().select(afaan.number());
  const bool self_revision = !alltrim(g.onrhonap).empty();
  const auto at = [&](std::string_view field) { return afaan.structure().position(field); };
  const int afahonap = at("AFAHONAP"), tazon = at("TAZON"), onrhonap = at("ONRHONAP"), ertek = at("ERTEK"),
            pf_tazon = at("PF_TAZON"), pf_netto = at("PF_NETTO"), pf_afa = at("PF_AFA"), ny_fejazon = at("NY_FEJAZON"),
            ny_tetazon = at("NY_TETAZON");
  for (const PfTetel& line : lines) {
    // The row goes in whole: appended, its keys are put once, not first as a blank row's.
    framework::ADD_REC({{afahonap, Value(g.key)},
                        {tazon, Value(line.tazon)},
                        {onrhonap, Value(g.onrhonap)},
                        {ertek, Value::number(round2(line.pf_afa), 2)},
                        {pf_tazon, Value(line.pf_tazon)},
                        {pf_netto, Value::number(round2(line.pf_netto), 2)},
                        {pf_afa, Value::number(round2(line.pf_afa), 2)},
                        {ny_fejazon, Value(line.ny_fejazon)},
                        {ny_tetazon, Value(line.ny_tetazon)}});
    afaan.commit();
    afaan.unlock();
    add_to_rows(g.rows, {line.afasor1, line.afasor2, line.afasor3}, line.lookup_rate(), self_revision, line.pf_netto,
                line.pf_afa);
  }
}

}  // namespace

std::string PfTetel::lookup_rate() const { return afamod == "BF" || afamod == "BK" ? t_afakulcs : afakulcs; }

double pf_vat_of_share(double share, std::string_view afakulcs, std::string_view afamod) {
  const double rate = rate_number(afakulcs);
  double vat = share * (1 - 100 / (100 + rate));
  const std::string category = alltrim(afamod);
  if (category == "BT") vat *= 0.7;
  if (category == "BG") vat *= 0.5;
  return round_half_away(vat, 0);
}

std::vector<double> pf_shares(double gross, const std::vector<double>& weights) {
  std::vector<double> shares(weights.size(), 0);
  if (shares.empty()) return shares;
  const double weight = std::accumulate(weights.begin(), weights.end(), 0.0);
  if (shares.size() == 1 || weight == 0) {
    shares[0] = gross;
    return shares;
  }
  for (std::size_t i = 0; i < shares.size(); ++i) shares[i] = round_half_away(gross * weights[i] / weight, 0);
  const double difference = round2(gross - std::accumulate(shares.begin(), shares.end(), 0.0));
  if (difference == 0) return shares;
  // Too much is taken off a line that stays above 0; too little is added to a line that has a
  // share, so a line without weight never gets a payment it cannot have.
  auto takes = [&](double share) { return difference < 0 ? share + difference > 0 : share != 0; };
  auto it = std::find_if(shares.begin(), shares.end(), takes);
  if (it == shares.end()) it = shares.begin();
  *it = round2(*it + difference);
  return shares;
}

void AFAFELDOLGOZ_PF(Gyujtes& g, const std::vector<PfTetel>& lines) {
  framework::TraceFrame frame("AFAFELDOLGOZ_PF");
  PfTables tables("AFAFELDOLGOZ_PF");
  write_lines(g, tables.afaan, lines);
}

void PF_AFA(Gyujtes& g) {
  PfTables tables("PF_AFA");
  PartPaidIndex part_paid(g);
  declare_payment(g, tables, part_paid);
}

namespace {

void declare_payment(Gyujtes& g, PfTables& tables, PartPaidIndex& part_paid) {
  framework::TraceFrame frame("PF_AFA");
  WorkArea* current = rt::dbf::workspace().find("TETEL");
  if (current == nullptr || current->eof()) return;
  WorkArea& payment = *current;
  const std::string payment_id = text(payment, "TAZON");
  const std::string reference = text(payment, "HIVSZAM");
  const std::string category = trimmed(payment, "AFAMOD");
  const Amounts paid = tables.values_of(g, payment);

  std::vector<PfTetel> lines;
  auto declare = [&] {
    for (PfTetel& line : lines) line.pf_tazon = payment_id;
    write_lines(g, tables.afaan, lines);
  };

  // A cash entry with a VAT category is its own invoice.
  if (journal_kind_of(payment) == 'P' && !category.empty()) {
    lines.push_back(full_line(payment, paid));
    declare();
    return;
  }

  if (category.empty()) {
    const posting::szamlainfo& invoice = tables.invoice(g, reference);
    const bool forint = invoice.dnem && posting::forintos(*invoice.dnem);
    const bool in_one = invoice.dnem && (forint ? round2(paid.brutto) == round2(invoice.brutto)
                                                : round2(paid.dbrutto) == round2(invoice.dbrutto));
    if (in_one) {
      // An invoice whose VAT went into a return the ordinary way must not be declared twice.
      if (tables.seek_invoice(reference) && tables.declared_ordinarily(text(tables.lookup, "TAZON"))) return;
      for (bool found = tables.seek_invoice(reference);
           found && !tables.lookup.eof() && text(tables.lookup, "HIVSZAM") == reference_key(reference);
           tables.lookup.skip()) {
        if (trimmed(tables.lookup, "AFAMOD").empty() || exchange_difference(text(tables.lookup, "BIZTIP"))) continue;
        lines.push_back(full_line(tables.lookup, tables.values_of(g, tables.lookup)));
      }
      declare();
      return;
    }
  }

  if (tables.seek_invoice(reference)) {
    if (tables.declared_ordinarily(text(tables.lookup, "TAZON"))) return;
    const std::string key = text(tables.lookup, "NAPLO") + upper_reference_key(reference);
    rt::dbf::AreaIndex& index = tables.lookup_by("nhivszam");
    for (index.seek(key, true); !tables.lookup.eof() && index.current_key() == key; tables.lookup.skip()) {
      if (trimmed(tables.lookup, "AFAMOD").empty() || exchange_difference(text(tables.lookup, "BIZTIP"))) continue;
      PfTetel line;
      take_line_fields(line, tables.lookup);
      line.tazon = text(tables.lookup, "TAZON");
      line.netto = tables.values_of(g, tables.lookup).netto;
      lines.push_back(std::move(line));
    }
  } else if (tables.seek_cash_opening(reference)) {
    WorkArea& fej = tables.fej;
    lines = opening_lines(fej, tables.tet);
    const posting::nyitoanalinfo opening = posting::nyitoanalinfo{}.nyitoanal_ertek(reference);
    const bool forint = posting::forintos(text(fej, "DNEM"));
    const bool in_one = forint ? opening.kiegy == 0 && round2(opening.brutto) == round2(paid.brutto)
                               : opening.dkiegy == 0 && round2(opening.dbrutto) == round2(paid.dbrutto);
    // A difference changes the invoice's forint value (a loss on a customer invoice lowers
    // it), so the invoice is complete when its value with the differences is settled.
    if (round2(opening.brutto + opening.arfkulonb) == round2(opening.kiegy + paid.brutto))
      add_opening_note(g, fej, reference);
    if (in_one) {
      declare_lines_in_full(lines);
      declare();
      return;
    }
  }
  if (lines.empty()) return;

  part_paid.add(g, reference, payment_id, lines.front());
  std::vector<double> weights;
  for (const PfTetel& line : lines) weights.push_back(std::fabs(line.netto));
  const double sign = paid.brutto < 0 ? -1 : 1;
  const std::vector<double> shares = pf_shares(std::fabs(paid.brutto), weights);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PfTetel& line = lines[i];
    const double vat = pf_vat_of_share(shares[i], line.afakulcs, line.afamod);
    line.brutto = sign * shares[i];
    line.pf_afa = sign * vat;
    line.pf_netto = sign * round_half_away(shares[i] - vat, 0);
  }
  declare();
}

}  // namespace

void AFAKIGY_PF(Gyujtes& g) {
  framework::TraceFrame frame("AFAKIGY_PF");
  const posting::QueryTables open_for_the_queries;
  PfTables tables("AFAKIGY_PF");
  PartPaidIndex part_paid(g);
  WorkArea& tetel = tables.scope.open("tetel", framework::data_state().PATH1, "TETEL");
  rt::dbf::AreaIndex& walk = framework::area_index(tetel);
  walk.set_order("nnkelte");
  const framework::BusyNote busy;
  for (const char kind : {'B', 'P'}) {
    for (walk.seek(std::string(1, kind), false, true); !tetel.eof() && journal_kind_of(tetel) == kind; tetel.skip()) {
      framework::TURELMET_TICK();
      const std::string reference = text(tetel, "HIVSZAM");
      const bool has_reference = !alltrim(reference).empty();
      const bool has_category = !trimmed(tetel, "AFAMOD").empty();
      if (kind == 'B' && !has_reference) continue;
      if (kind == 'P' && !has_category && !has_reference) continue;
      // The walk is in date order: the first payment after the period ends this kind.
      const std::string month = text(tetel, "KELTE").substr(0, 6);
      if (month > g.last_month) break;
      const std::string id = text(tetel, "TAZON");
      if (tables.declared_payment(id)) continue;
      bool cash_accounting = false;
      if (kind == 'P' && has_category) {
        cash_accounting = trimmed(tetel, "PFORG") == "I";
      } else if (tables.seek_invoice(reference)) {
        cash_accounting = trimmed(tables.lookup, "PFORG") == "I";
      } else {
        cash_accounting = tables.seek_cash_opening(reference);
      }
      if (!cash_accounting) continue;
      g.onrhonap = month < g.first_month ? month : std::string();
      declare_payment(g, tables, part_paid);
    }
  }
  g.onrhonap.clear();
}

void PF_KEREKIT(Gyujtes& g) {
  framework::TraceFrame frame("PF_KEREKIT");
  const posting::QueryTables open_for_the_queries;
  PfTables tables("PF_KEREKIT");
  for (const ReszFizetett& r : g.reszfizetett) {
    const posting::szamlainfo& invoice = tables.invoice(g, r.hivszam);
    std::optional<posting::nyitoanalinfo> opening;
    if (!invoice.dnem) {
      opening = posting::nyitoanalinfo{}.nyitoanal_ertek(r.hivszam);
      if (!opening->dnem) continue;
    }
    const bool forint = posting::forintos(invoice.dnem ? *invoice.dnem : *opening->dnem);
    double paid = 0, declared_vat = 0, declared_net = 0;
    rt::dbf::AreaIndex& index = tables.lookup_by("hivszam");
    for (const char kind : {'B', 'P'}) {
      const std::string key = upper_reference_key(r.hivszam) + kind;
      for (index.seek(key, true); !tables.lookup.eof() && index.current_key() == key; tables.lookup.skip()) {
        if (text(tables.lookup, "KELTE").substr(0, 6) > g.last_month) continue;
        const std::string id = text(tables.lookup, "TAZON");
        const Amounts payment = tables.values_of(g, tables.lookup);
        paid += forint ? payment.brutto : payment.dbrutto;
        rt::dbf::AreaIndex& rows = tables.afaan_by("pf_tazon");
        for (rows.seek(padr(id, 6), true); !tables.afaan.eof() && text(tables.afaan, "PF_TAZON") == padr(id, 6);
             tables.afaan.skip()) {
          declared_vat += number(tables.afaan, "PF_AFA");
          declared_net += number(tables.afaan, "PF_NETTO");
        }
      }
    }
    if (opening) paid += forint ? opening->kiegy : opening->dkiegy;
    const double gross = invoice.dnem ? (forint ? invoice.brutto : invoice.dbrutto)
                                      : (forint ? opening->brutto : opening->dbrutto);
    // A credit note is paid in full by refunds down to its (negative) gross.
    const bool paid_in_full = gross >= 0 ? round2(paid) >= round2(gross) : round2(paid) <= round2(gross);
    if (!paid_in_full) continue;
    double vat_difference = 0, net_difference = 0;
    if (opening) {
      vat_difference = round2(opening->afa - (declared_vat + opening->pf_afa));
    } else {
      vat_difference = round2(invoice.afa_afa - declared_vat);
      net_difference = round2(invoice.afa_netto - declared_net);
    }
    if (vat_difference == 0 && net_difference == 0) continue;

    rt::dbf::AreaIndex& rows = tables.afaan_by("pf_tazon");
    if (!rows.seek(padr(r.pf_tazon, 6), true)) continue;
    WorkArea& afaan = tables.afaan;
    const double pf_afa = round2(number(afaan, "PF_AFA") + vat_difference);
    const bool self_revision = !trimmed(afaan, "ONRHONAP").empty();
    framework::KeepSelection keep;
    rt::dbf::workspace().select(afaan.number());
    framework::REC_LOCK();
    afaan.put("PF_AFA", Value::number(pf_afa, 2));
    afaan.put("ERTEK", Value::number(pf_afa, 2));
    afaan.put("PF_NETTO", Value::number(round2(number(afaan, "PF_NETTO") + net_difference), 2));
    afaan.commit();
    afaan.unlock();
    // The remainder goes to the columns of the payment that takes it, so the stored return
    // rows and the payment's afaan row tell the same.
    add_to_rows(g.rows, {r.afasor1, r.afasor2, r.afasor3}, r.afakulcs, self_revision, net_difference, vat_difference);
  }
}

}  // namespace vat
