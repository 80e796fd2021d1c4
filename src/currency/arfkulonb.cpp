// Exchange-rate differences of foreign-currency settlements: the row of one payment.
#include "currency/arfkulonb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "currency/held_tables.h"
#include "currency/shared.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "framework/procedfok.h"
#include "masterdata/biztip.h"
#include "posting/konyvel.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"

namespace currency {

//! The master data a run of payments looks up for each payment (its rates, the currency's unit, the
//! document types, the chart, the business years), in areas of the run's own held while it
//! lasts: a lookup reads through them where it opened its table in a scope of its own, which
//! cost a registry row, a snapshot of the area and the area put back each time, some twelve a
//! posted difference. Each lookup still reads the table as it stands then (nothing is kept
//! but the open areas), so a rate or a year closed by another workstation during the run
//! counts from the next payment on, as before. Each area is in the folder its lookup opens
//! its table in; their order and record are nobody else's.
struct ArfkulTablak::Lookups {
  framework::OwnerScope tables{"ARFKULONB.LOOKUPS"};
  rt::dbf::WorkArea& arfolyam = tables.open("arfolyam", framework::data_state().PATH1, "ARFK_ARFOLYAM");
  rt::dbf::WorkArea& devtabla = tables.open("devtabla", framework::data_state().PATH1, "ARFK_DEVTABLA");
  rt::dbf::WorkArea& biztip = tables.open("biztip", framework::data_state().PATH1, "ARFK_BIZTIP");
  rt::dbf::WorkArea& evek = tables.open("evek", framework::data_state().PATH1, "ARFK_EVEK");
  // The store's check of the chart, and ALABONT's over the search path.
  rt::dbf::WorkArea& chart = tables.open("szamla", framework::data_state().PATH1, "ARFK_SZAMLA");
  rt::dbf::WorkArea& subdivided = tables.open("szamla", {}, "ARFK_ALABONT");
  // The cost-object shares of the differences, in the folder kapcsolt_sor opens them in.
  rt::dbf::WorkArea& shares = tables.open("tema", {}, "ARFK_SHARES");
};

namespace {

using rt::core::operator""_852;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;

using shared::round2;
using shared::trimmed;

//! The tables of one row, in areas of the row's own: the caller's TETEL keeps its order,
//! filter and record, and no filter of the caller hides an invoice.
struct RowTables {
  RowTables() = default;
  //! The payments found on `tetel_alias`: the bulk run's is the store's TETEL, which the
  //! stores' writes leave decoded, where an area of the row's own decodes their pages again.
  explicit RowTables(std::string tetel_alias) : tetel(open("tetel", "tazon", std::move(tetel_alias))) {}

  framework::OwnerScope tables{"ARFKULONB.ADATKIGYUJT"};
  WorkArea& tetel = open("tetel", "tazon");
  WorkArea& lookup = open("tetel", "hivszam", "ARFK_HIV");
  WorkArea& tart = open("tart", "tazon");
  WorkArea& kov = open("kov", "tazon");
  WorkArea& anal_fej = open("anal_fej", "hivszam");
  WorkArea& naplo = open("naplo", "n1");
  WorkArea& g_tart = open("g_tart", "kod");
  WorkArea& g_kov = open("g_kov", "kod");
  WorkArea& razon = open("razon", {});

  WorkArea& open(const std::string& table, std::string_view tag, std::string alias = {}) {
    if (alias.empty()) alias = "ARFK_" + rt::core::upper(table);
    WorkArea& area = tables.open(table, framework::data_state().PATH1, alias);
    rt::dbf::AreaIndex& index = framework::area_index(area);
    index.clear_filter();
    index.set_order(tag);
    return area;
  }
};

using Lookups = ArfkulTablak::Lookups;

std::string reference_key(const std::string& reference) { return rt::core::upper(padr(reference, 30)); }

//! The journals of `kind` that take postings, in code order.
std::vector<std::string> journals_of(WorkArea& naplo, char kind) {
  std::vector<std::string> codes;
  for (naplo.go_top(); !naplo.eof(); naplo.skip()) {
    const std::string code = rt::core::upper(trimmed(naplo, "KOD"));
    if (!naplo.deleted() && !code.empty() && code[0] == kind) codes.push_back(code);
  }
  return codes;
}

//! The opening invoice of the reference (rule 2): partner, date, currency, rate, its journal.
bool opening_invoice(RowTables& t, ArfkulSor& row, const OpeningJournal& choose) {
  if (!framework::area_index(t.anal_fej).seek(reference_key(row.hivszam), true)) return false;
  const std::string side = rt::core::upper(trimmed(t.anal_fej, "V_SZ"));
  if (trimmed(t.anal_fej, "DNEM").empty() || (side != "E" && side != "S")) return false;
  row.nyito_azon = trimmed(t.anal_fej, "NY_FEJAZON");
  row.kod = trimmed(t.anal_fej, "KOD");
  row.teljdat = trimmed(t.anal_fej, "TELJDAT");
  row.szamla_dnem = rt::core::upper(trimmed(t.anal_fej, "DNEM"));
  row.szamla_arf = t.anal_fej.get("ARF").as_number();
  // The one journal of the kind takes the difference whatever its code; of several the
  // caller's choice, and without one the row has no difference journal.
  const std::vector<std::string> journals = journals_of(t.naplo, side[0]);
  if (journals.size() == 1) row.naplo = journals.front();
  else if (journals.size() > 1 && choose) row.naplo = rt::core::upper(alltrim(choose(side[0])));
  return true;
}

//! The first sales or purchase entry of the reference that is no difference itself.
bool posted_invoice(RowTables& t, ArfkulSor& row, Lookups* lookups) {
  rt::dbf::AreaIndex& index = framework::area_index(t.lookup);
  // One soft seek for both kinds: tag hivszam keeps the reference's entries by kind, so its E
  // entries come first, then those of the kinds between, then its S entries; a purchase
  // invoice's row costs no seek of the E entries it has none of.
  const std::string reference = reference_key(row.hivszam);
  index.seek(reference + 'E', false, true);
  for (; !t.lookup.eof(); t.lookup.skip()) {
    const std::string key = index.current_key();
    if (!key.starts_with(reference)) break;
    if (key.size() != reference.size() + 1 || (key.back() != 'E' && key.back() != 'S')) continue;
    if (t.lookup.deleted() || services::ARF_KUL_TETEL(t.lookup.get("BIZTIP").as_text())) continue;
    row.szamla_tazon = t.lookup.get("TAZON").as_text();
    row.naplo = rt::core::upper(trimmed(t.lookup, "NAPLO"));
    row.teljdat = trimmed(t.lookup, "TELJDAT");
    row.szamla_dnem = rt::core::upper(trimmed(t.lookup, "DNEM"));
    row.kod = trimmed(t.lookup, "KOD");
    row.szamla_arf = lookups ? services::MIAZARF(lookups->arfolyam, row.szamla_dnem, row.teljdat, 0, row.szamla_tazon)
                             : services::MIAZARF(row.szamla_dnem, row.teljdat, 0, row.szamla_tazon);
    return true;
  }
  return false;
}

//! The account of the first line of entry `id` in `lines`, and its amount.
std::pair<std::string, double> first_line(WorkArea& lines, const std::string& id) {
  if (!framework::area_index(lines).seek(id, true)) return {};
  return {trimmed(lines, "SZAMLA"), lines.get("ERTEK").as_number()};
}

//! Loads the posted difference entry; false when it is missing, after emptying the stale
//! link under the payment's lock once the entry is found missing again (rule 3).
bool posted_difference(RowTables& t, ArfkulSor& row) {
  if (posting::find_entry(t.tetel, padr(row.arftazon, 6))) {
    row.naplo = rt::core::upper(trimmed(t.tetel, "NAPLO"));
    row.biztip = trimmed(t.tetel, "BIZTIP");
    row.kelte = trimmed(t.tetel, "KELTE");
    row.konyveles = trimmed(t.tetel, "KONYVELES");
    row.bizszam = trimmed(t.tetel, "BIZSZAM");
    row.szoveg = trimmed(t.tetel, "SZOVEG");
    std::tie(row.tartozik, row.osszeg) = first_line(t.tart, padr(row.arftazon, 6));
    row.kovetel = first_line(t.kov, padr(row.arftazon, 6)).first;
    return true;
  }
  posting::EntryLock lock(t.tetel, row.tazon);
  if (posting::find_entry(t.tetel, row.tazon)) {
    const std::string link = t.tetel.get("ARFTAZON").as_text();
    if (alltrim(link) == row.arftazon && !posting::find_entry(t.tetel, padr(row.arftazon, 6))) {
      posting::find_entry(t.tetel, row.tazon);
      rt::dbf::workspace().select(t.tetel.number());
      framework::REC_LOCK();
      t.tetel.put("ARFTAZON", Value(std::string()));
      t.tetel.commit();
      t.tetel.unlock();
    }
  }
  row.arftazon.clear();
  return false;
}

//! The proposal for a payment without a difference entry (rule 4): template and type by the
//! invoice's kind, the direction of the difference and the payment's sign.
void propose(RowTables& t, ArfkulSor& row, bool payment_negative, Lookups* lookups) {
  const bool sales = row.naplo[0] == 'E';
  const bool gain = sales ? row.deviza_ft < row.ft : row.deviza_ft > row.ft;
  std::string field = std::string(sales ? "V" : "SZ") + (gain ? "ARFNY" : "ARFV");
  if (payment_negative) field += "J";
  row.biztip = payment_negative ? (gain ? "X" : "Y") : (gain ? "N" : "V");
  t.razon.go_top();
  const std::string code = t.razon.eof() ? std::string() : trimmed(t.razon, field);
  const std::string key = padr(row.naplo, 3) + padr(rt::core::upper(code), 3);
  if (!code.empty() && framework::area_index(t.g_tart).seek(key, true)) row.tartozik = trimmed(t.g_tart, "SZAMLA");
  if (!code.empty() && framework::area_index(t.g_kov).seek(key, true)) row.kovetel = trimmed(t.g_kov, "SZAMLA");
  row.osszeg = round2(std::fabs(row.deviza_ft - row.ft));
  row.szoveg =
      alltrim(lookups ? masterdata::BIZTIPNEV(lookups->biztip, row.biztip) : masterdata::BIZTIPNEV(row.biztip));
}

//! ADATKIGYUJT over the row's tables `t`: its own for one row, the bulk run's for a run of them,
//! with the run's held `lookups` when given.
std::optional<ArfkulSor> payment_row(RowTables& t, const std::string& tazon, const OpeningJournal& opening_journal,
                                     posting::InvoiceQueries* queries, Lookups* lookups) {
  framework::TraceFrame frame("ADATKIGYUJT");
  if (!posting::find_entry(t.tetel, padr(tazon, 6))) return std::nullopt;
  std::optional<posting::InvoiceQueries> own;
  if (!queries) queries = &own.emplace();
  ArfkulSor row;
  row.tazon = t.tetel.get("TAZON").as_text();
  row.hivszam = trimmed(t.tetel, "HIVSZAM");
  if (row.hivszam.empty()) return std::nullopt;
  row.kiegy_dnem = rt::core::upper(trimmed(t.tetel, "DNEM"));
  row.arftazon = trimmed(t.tetel, "ARFTAZON");
  const std::string payment_journal = trimmed(t.tetel, "NAPLO");
  const std::string type = t.tetel.get("BIZTIP").as_text();
  const bool payment_negative = (lookups ? masterdata::BELOJEL(lookups->biztip, type, payment_journal)
                                         : masterdata::BELOJEL(type, payment_journal)) == "-";
  const std::string kelte = trimmed(t.tetel, "KELTE"), konyveles = trimmed(t.tetel, "KONYVELES");
  const std::string bizszam = trimmed(t.tetel, "BIZSZAM");
  // The payment's values while its record is current (tetel_ertek of its id).
  const posting::szamlainfo paid = queries->entry(t.tetel);

  if (!opening_invoice(t, row, opening_journal)) posted_invoice(t, row, lookups);
  const bool posted = !row.arftazon.empty() && posted_difference(t, row);

  row.kiegy_arf = lookups ? services::MIAZARF(lookups->arfolyam, row.kiegy_dnem, "", 0, row.tazon)
                          : services::MIAZARF(row.kiegy_dnem, "", 0, row.tazon);
  const double dbrutto = std::fabs(paid.dbrutto);
  if (row.szamla_dnem.empty())
    row.deviza_ft = 0;
  else if (lookups)
    row.deviza_ft = services::DEVIZA_FORINTRA(lookups->devtabla, dbrutto, row.szamla_arf, row.szamla_dnem);
  else
    row.deviza_ft = services::DEVIZA_FORINTRA(dbrutto, row.szamla_arf, std::string_view(row.szamla_dnem));
  row.ft = round2(std::fabs(paid.brutto));
  if (posted) return row;
  row.kelte = kelte;
  row.konyveles = konyveles;
  row.bizszam = bizszam;
  if (!row.naplo.empty() && !row_problem(row)) propose(t, row, payment_negative, lookups);
  return row;
}

//! store_refusal with the run's held `lookups` when given.
std::optional<std::string> refusal_of(const ArfkulSor& row, Lookups* lookups) {
  if (row.naplo.empty()) return "Nincs kapcsolódó számla."_852;
  if (services::JOGKI(services::JOGOSZLOP(row.naplo)) != 1)
    return "Az adott naplóra nincs könyvelési jogosultsága."_852;
  std::optional<framework::OwnerScope> tables;
  WorkArea* szamla = lookups ? &lookups->chart : nullptr;
  if (!szamla)
    szamla = &tables.emplace("ARFKULONB.STORE_REFUSAL").open("szamla", framework::data_state().PATH1, "ARFK_SZAMLA");
  framework::area_index(*szamla).set_order("sz1");
  const auto in_chart = [&](const std::string& account) {
    return !account.empty() && framework::area_index(*szamla).seek(rt::core::upper(padr(account, 10)), true);
  };
  if (!in_chart(row.tartozik) || !in_chart(row.kovetel))
    return "Hiányos kontirozás, nem könyvelhető tétel. (Paraméterezés)"_852;
  if (rt::core::upper(row.tartozik) == rt::core::upper(row.kovetel)) return "Hibás kontirozás."_852;
  const auto subdivided = [&](const std::string& account) {
    return lookups ? services::ALABONT(lookups->subdivided, account) : services::ALABONT(account);
  };
  if (subdivided(row.tartozik)) return "T oldalon alábontott számla áll. Nem könyvelhető a tétel."_852;
  if (subdivided(row.kovetel)) return "K oldalon alábontott számla áll. Nem könyvelhető a tétel."_852;
  if (!(lookups ? services::NYITOTT_EV(lookups->evek, row.konyveles) : services::NYITOTT_EV(row.konyveles)))
    return "Lezárt év könyvelési bizonylata."_852;
  return std::nullopt;
}

std::optional<std::string> store_with(const ArfkulSor& row, Lookups* lookups);

}  // namespace

std::optional<ArfkulSor> ADATKIGYUJT(const std::string& tazon, const OpeningJournal& opening_journal,
                                     posting::InvoiceQueries* queries) {
  RowTables t;
  return payment_row(t, tazon, opening_journal, queries, nullptr);
}

std::optional<std::string> row_problem(const ArfkulSor& row) {
  if (row.naplo.empty()) return "Nincs kapcsolódó számla."_852;
  if (row.szamla_arf <= 0) return "Kapcsolódó számla - hiányzó árfolyam."_852;
  if (row.kiegy_arf == 0 || row.kiegy_arf < -1) return "Kiegyenlítés tétel - hiányzó árfolyam."_852;
  if (row.szamla_dnem != row.kiegy_dnem) return "Eltérő devizanemek, számla és kiegyenlítés, nem kérhető könyvelés!"_852;
  if (round2(row.deviza_ft) == round2(row.ft)) return "Nincs árfolyamkülönbözet."_852;
  return std::nullopt;
}

std::string difference_note(const std::string& payment) {
  return padr(payment, 6) + " azonosítójú könyvelési tétel árfolyam különbözete"_852;
}

std::optional<std::string> store_refusal(const ArfkulSor& row) { return refusal_of(row, nullptr); }

std::optional<std::string> store_difference(const ArfkulSor& row) { return store_with(row, nullptr); }

namespace {

std::optional<std::string> store_with(const ArfkulSor& row, Lookups* lookups) {
  framework::TraceFrame frame("ARFKULONB.STORE");
  if (std::optional<std::string> refusal = refusal_of(row, lookups)) return refusal;
  framework::OwnerScope tables("ARFKULONB.STORE");
  // The line writer works on the entry in hand of TETEL: the caller's own area when it has
  // one (its order and record come back at the scope's end), else one of ours.
  WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "TETEL");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("tazon");
  const std::string payment = padr(row.tazon, 6);
  std::string id = padr(row.arftazon, 6);
  const std::vector<std::pair<std::string, Value>> header = {
      {"KELTE", Value(row.kelte)},         {"KONYVELES", Value(row.konyveles)},
      {"SZOVEG", Value(row.szoveg)},       {"BIZSZAM", Value(row.bizszam)},
      {"HIVSZAM", Value(row.hivszam)},     {"KOD", Value(row.kod)},
      {"BIZTIP", Value(row.biztip)},       {"DNEM", Value(std::string("HUF"))}};
  std::string link_before;  // the payment's difference before the store, none for a new one
  {
    posting::EntryLock payment_lock(tetel, payment);
    if (!posting::find_entry(tetel, payment)) return std::string(posting::kTorolveMeanwhile);
    // Under the payment's lock its record stays the payment's: a deletion takes the lock first.
    const std::uint32_t payment_record = tetel.recno();
    const std::string link = alltrim(tetel.get("ARFTAZON").as_text());
    if (link != alltrim(row.arftazon)) return "Lekönyvelt árfolyam különbözet!"_852;
    link_before = link;
    if (link.empty()) {
      posting::Mezok fields = {{"NAPLO", Value(row.naplo)}, {"KONYVTIPUS", Value(std::string("S"))},
                               {"NOTESZ", Value(difference_note(row.tazon))}};
      fields.insert(fields.end(), header.begin(), header.end());
      std::optional<posting::EntryLock> entry_lock;
      id = posting::new_entry(tetel, {}, fields, entry_lock);
      tetel.go_to(payment_record);
      rt::dbf::workspace().select(tetel.number());
      framework::REC_LOCK();
      tetel.put("ARFTAZON", Value(id));
      tetel.commit();
      tetel.unlock();
    } else {
      posting::EntryLock entry_lock(tetel, id);
      if (!posting::find_entry(tetel, id)) return std::string(posting::kTorolveMeanwhile);
      // KONTELL's own words: the entry lies in a closed year (a difference is never an opening
      // or closing entry).
      if (services::KONTELL(false) != 0)
        return "Lezárt év könyvelési bizonylata nem módosítható; illetve nem vehető fel lezárt évre könyvelési tétel."_852;
      rt::dbf::workspace().select(tetel.number());
      framework::REC_LOCK();
      for (const auto& [name, value] : header) tetel.put(name, value);
      tetel.commit();
      tetel.unlock();
    }
  }
  // The lines go through the line writer, which keeps the turnovers and finds the entry again
  // under its own lock; the shares follow their lines.
  if (!posting::find_entry(tetel, id)) return std::string(posting::kTorolveMeanwhile);
  // A re-posting's shares go with its old lines; a new entry's id, fresh from the counter, has none.
  if (!link_before.empty()) posting::TEMATORL(id);
  services::KontirSor line;
  line.tart_szamla = padr(rt::core::upper(row.tartozik), 10);
  line.kov_szamla = padr(rt::core::upper(row.kovetel), 10);
  line.tart_ft = line.kov_ft = round2(row.osszeg);
  {
    posting::EntryInHand in_hand(id);
    posting::KontirCsere own({line});
    if (!posting::KONTIRFELIR()) return std::string(posting::kTorolveMeanwhile);
  }
  for (const auto& [account, side] : {std::pair{row.tartozik, "T"}, std::pair{row.kovetel, "K"}}) {
    if (!posting::is_cost_account(account)) continue;
    const std::vector<std::pair<std::string, Value>> share = {
        {"SZAMLA", Value(padr(rt::core::upper(account), 10))}, {"T_K", Value(std::string(side))},
        {"TEMASZAM", Value(std::string("Y"))}, {"ERTEK", Value::number(round2(row.osszeg), 2)}};
    // In a run of payments through the store's TETEL, which the line writer's scope left in order tazon
    // on the entry, and the run's own area of the shares.
    if (lookups) posting::kapcsolt_sor(tetel, lookups->shares, id, share);
    else posting::kapcsolt_sor("tema", id, share);
  }
  return std::nullopt;
}

//! An invoice's forints, currency and differences (rule 2's invoice): an opening invoice takes
//! its values from the opening analytics and its differences from the entries of the reference.
struct InvoiceValue {
  bool found = false;
  char kind = ' ';
  double brutto = 0, dbrutto = 0, arfkulonb = 0, kiegy = 0, dkiegy = 0;
  posting::szamlainfo settled;  // what the bank and cash entries of the reference settled
};

InvoiceValue invoice_value(const std::string& reference, posting::InvoiceQueries& queries) {
  InvoiceValue v;
  const posting::nyitoanalinfo opening = posting::nyitoanalinfo{}.nyitoanal_ertek(reference);
  // The invoice and what settled it from one walk over the reference's entries.
  posting::InvoiceQueries::InvoiceAndSettled both = queries.invoice_and_settled(reference);
  const posting::szamlainfo& posted = both.invoice;
  v.settled = std::move(both.settled);
  const std::string side = opening.v_sz ? rt::core::upper(alltrim(*opening.v_sz)) : std::string();
  if (opening.dnem && !alltrim(*opening.dnem).empty() && (side == "E" || side == "S")) {
    v.found = true;
    v.kind = side[0];
    v.brutto = opening.brutto;
    v.dbrutto = opening.dbrutto;
    // The difference entries of the reference are all szamla_ertek finds of it.
    v.arfkulonb = opening.arfkulonb + posted.arfkulonb;
    v.kiegy = opening.kiegy;
    v.dkiegy = opening.dkiegy;
    return v;
  }
  if (!posted.dnem) return v;
  v.found = true;
  v.brutto = posted.brutto;
  v.dbrutto = posted.dbrutto;
  v.arfkulonb = posted.arfkulonb;
  return v;
}

//! KEREKITES over a run's held tables `nyitva`.
std::vector<Kerekites> residue_run(const std::vector<std::string>& references, ArfkulTablak& nyitva) {
  framework::TraceFrame frame("KEREKITES");
  std::vector<Kerekites> changes;
  for (const std::string& reference : references) {
    const InvoiceValue invoice = invoice_value(reference, nyitva.queries());
    if (!invoice.found) continue;
    const posting::szamlainfo& settled = invoice.settled;
    if (round2(invoice.dbrutto) != round2(settled.dbrutto + invoice.dkiegy)) continue;
    const double paid = round2(settled.brutto + invoice.kiegy);
    if (round2(invoice.brutto - paid) == 0) continue;
    const double r = round2(invoice.brutto + invoice.arfkulonb - paid);
    if (r == 0 || std::fabs(r) >= 4) continue;

    framework::OwnerScope tables("ARFKULONB.KEREKITES");
    WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "TETEL");
    WorkArea& lookup = tables.open("tetel", framework::data_state().PATH1, "ARFK_KER");
    rt::dbf::AreaIndex& index = framework::area_index(lookup);
    index.clear_filter();
    index.set_order("hivszam");
    framework::area_index(tetel).set_order("tazon");
    // The invoice's kind: an opening invoice's side, else the kind of its first entry that is
    // no difference.
    char kind = invoice.kind;
    for (const char k : {'E', 'S'}) {
      if (kind != ' ') break;
      const std::string key = reference_key(reference) + k;
      for (bool on = index.seek(key, true); on && !lookup.eof() && index.current_key() == key; lookup.skip())
        if (!lookup.deleted() && !services::ARF_KUL_TETEL(lookup.get("BIZTIP").as_text())) {
          kind = k;
          break;
        }
    }
    std::string id;
    double before = 0, after = 0;
    {
      const std::string key = reference_key(reference) + kind;
      for (bool on = index.seek(key, true); on && !lookup.eof() && index.current_key() == key; lookup.skip()) {
        if (lookup.deleted() || !services::ARF_KUL_TETEL(lookup.get("BIZTIP").as_text())) continue;
        const std::string candidate = lookup.get("TAZON").as_text();
        const posting::szamlainfo own = nyitva.queries().entry(lookup);
        if (std::fabs(own.arfkulonb) <= 3) continue;
        const std::string sign = masterdata::BELOJEL(lookup.get("BIZTIP").as_text(), lookup.get("NAPLO").as_text());
        const double amount = std::fabs(own.arfkulonb);
        const double moved = round2(sign == "+" ? amount - r : amount + r);
        if (moved <= 0) continue;
        if (!posting::find_entry(tetel, candidate) || services::KONTELL(false) != 0) continue;
        id = candidate;
        before = amount;
        after = moved;
        break;
      }
    }
    if (id.empty()) continue;
    // The entry's lines as stored, the first pair moved; the line writer keeps the turnovers.
    posting::EntryInHand in_hand(id);
    posting::KontirCsere own({});
    posting::FELTOLT();
    auto& kontir = posting::posting_state().KONTIR;
    if (kontir.empty()) continue;
    kontir.front().tart_ft = after;
    kontir.front().kov_ft = after;
    if (!posting::KONTIRFELIR()) continue;
    // The "Y" shares follow their lines.
    framework::OwnerScope share_tables("ARFKULONB.KEREKITES.TEMA");
    WorkArea& tema = share_tables.open("tema", framework::data_state().PATH1, "ARFK_TEMA");
    framework::area_index(tema).set_order("tema1");
    for (const auto& [account, side] : {std::pair{alltrim(kontir.front().tart_szamla), "T"},
                                         std::pair{alltrim(kontir.front().kov_szamla), "K"}}) {
      const std::string key = padr(id, 6) + padr(rt::core::upper(account), 10) + side + padr("Y", 10);
      if (!framework::area_index(tema).seek(key, true)) continue;
      rt::dbf::workspace().select(tema.number());
      framework::REC_LOCK();
      if (posting::still_keyed(tema, key)) tema.put("ERTEK", Value::number(after, 2));
      tema.commit();
      tema.unlock();
    }
    changes.push_back({reference, id, before, after});
  }
  return changes;
}

}  // namespace

std::vector<Kerekites> KEREKITES(const std::vector<std::string>& references) {
  if (references.empty()) return {};
  ArfkulTablak nyitva;
  return residue_run(references, nyitva);
}

std::vector<std::string> currency_payments(const std::string& naplo) {
  framework::OwnerScope tables("ARFKULONB.PAYMENTS");
  WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "ARFK_FIZ");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.clear_filter();
  index.set_order("ntazon");
  const std::string key = padr(rt::core::upper(alltrim(naplo)), 3);
  // The tag's key begins with the journal's bytes as stored (naplo + tazon): the walk compares
  // those, where asking the index for each record's key evaluates the expression anew.
  const int journal = tetel.field_pos("NAPLO");
  std::vector<std::string> ids;
  for (bool on = index.seek(key); on && !tetel.eof() && tetel.raw(journal) == key; tetel.skip()) {
    if (tetel.deleted() || posting::forintos(tetel.get("DNEM").as_text())) continue;
    if (trimmed(tetel, "HIVSZAM").empty()) continue;
    ids.push_back(tetel.get("TAZON").as_text());
  }
  return ids;
}

namespace {

//! TOMEGES with the row read over `held`, the run's row tables, when given. Their scope stays
//! open over the run, so the area selected before the row is selected again after it, as the
//! row's own scope would leave it.
TomegesSor payment_of(const std::string& tazon, const OpeningJournal& opening_journal,
                      posting::InvoiceQueries* queries, RowTables* held, Lookups* lookups) {
  TomegesSor result{.tazon = tazon};
  std::optional<ArfkulSor> row;
  if (held) {
    framework::KeepSelection keep;
    row = payment_row(*held, tazon, opening_journal, queries, lookups);
  } else {
    RowTables own;
    row = payment_row(own, tazon, opening_journal, queries, lookups);
  }
  if (!row) return result;
  result.hivszam = row->hivszam;
  if (!row->arftazon.empty()) {
    result.kimenet = TomegesSor::Kimenet::posted;
    return result;
  }
  if (std::optional<std::string> problem = row_problem(*row)) {
    if (*problem == "Nincs árfolyamkülönbözet."_852) return result;
    result.kimenet = TomegesSor::Kimenet::failed;
    result.uzenet = *problem;
    return result;
  }
  if (std::optional<std::string> refusal = store_with(*row, lookups)) {
    // Linked meanwhile by another workstation: that payment has its difference.
    const bool linked = *refusal == "Lekönyvelt árfolyam különbözet!"_852;
    result.kimenet = linked ? TomegesSor::Kimenet::posted : TomegesSor::Kimenet::failed;
    if (!linked) result.uzenet = *refusal;
    return result;
  }
  result.kimenet = TomegesSor::Kimenet::posted;
  result.osszeg = row->osszeg;
  return result;
}

}  // namespace

TomegesSor TOMEGES(const std::string& tazon, const OpeningJournal& opening_journal,
                   posting::InvoiceQueries* queries) {
  return payment_of(tazon, opening_journal, queries, nullptr, nullptr);
}

TomegesSor TOMEGES(const std::string& tazon, const OpeningJournal& opening_journal, ArfkulTablak& held) {
  return payment_of(tazon, opening_journal, &held.queries(), nullptr, held.lookups());
}

ArfkulTablak::ArfkulTablak() {
  // Each under the alias and in the folder its user opens it with (an alias open in another
  // folder is opened again): the row's and the store's own (ARFK_), the rates', units', years',
  // ids' and document types', the store's TETEL, and the line writer's with its shares (posting,
  // in the search path). The invoice queries' are held_ and invoices_.
  static constexpr Nyitas kNyitasok[] = {
      {"tetel", Mappa::ceg, "ARFK_TETEL"},      {"tetel", Mappa::ceg, "ARFK_HIV"},
      {"tetel", Mappa::ceg, "ARFK_KER"},        {"tart", Mappa::ceg, "ARFK_TART"},
      {"kov", Mappa::ceg, "ARFK_KOV"},          {"anal_fej", Mappa::ceg, "ARFK_ANAL_FEJ"},
      {"naplo", Mappa::ceg, "ARFK_NAPLO"},      {"g_tart", Mappa::ceg, "ARFK_G_TART"},
      {"g_kov", Mappa::ceg, "ARFK_G_KOV"},      {"razon", Mappa::ceg, "ARFK_RAZON"},
      {"szamla", Mappa::ceg, "ARFK_SZAMLA"},    {"tema", Mappa::ceg, "ARFK_TEMA"},
      {"tetel", Mappa::ceg, "TETEL"},           {"arfolyam", Mappa::ceg, "ARFOLYAM"},
      {"devtabla", Mappa::ceg, "DEVTABLA"},     {"evek", Mappa::ceg, "EVEK"},
      {"razon", Mappa::ceg, "RAZON"},           {"biztip", Mappa::ceg, "BIZTIP_KERES"},
      {"szamla", Mappa::kereses, "SZAMLA"},     {"tart", Mappa::kereses, "TART"},
      {"kov", Mappa::kereses, "KOV"},           {"tetel", Mappa::kereses, "KF_TETEL"},
      {"tart", Mappa::kereses, "KF_TART"},      {"kov", Mappa::kereses, "KF_KOV"},
      {"szamla", Mappa::kereses, "KF_SZAMLA"},  {"arfolyam", Mappa::kereses, "KF_ARFOLYAM"},
      {"tema", Mappa::kereses, "KF_TEMA"}};
  hold_open(tables_, kNyitasok);
  // The payments' and the references' lines are read through the line writer's areas, which
  // the stores write them through: its writes leave their index pages decoded there.
  rt::dbf::WorkArea* tart = rt::dbf::workspace().find("KF_TART");
  rt::dbf::WorkArea* kov = rt::dbf::workspace().find("KF_KOV");
  invoices_ = tart && kov ? std::make_unique<posting::InvoiceQueries>(posting::InvoiceQueries::Lines{*tart, *kov})
                          : std::make_unique<posting::InvoiceQueries>();
}

ArfkulTablak::~ArfkulTablak() = default;

void ArfkulTablak::hold_lookups() {
  // The area the held tables left selected stays selected, as before the lookups were held.
  framework::KeepSelection keep;
  if (!lookups_) lookups_ = std::make_unique<Lookups>();
}

TomegesFutas bulk_run(const std::string& naplo, const OpeningJournal& opening_journal) {
  framework::TraceFrame frame("ARFKULONB.BULK_RUN");
  ArfkulTablak nyitva;
  nyitva.hold_lookups();
  // The row's tables in one scope for the run: opened and closed per payment, each of them
  // cost a registry row, a snapshot of its area and the area put back. Without a screen
  // nobody else stands on TETEL: the rows find the payments on the store's own.
  RowTables rows("TETEL");
  TomegesFutas run;
  // The references in the order of their first difference, for the residue run; looked up in
  // a set, since a journal's run meets thousands of them.
  std::vector<std::string> references;
  std::unordered_set<std::string> met;
  for (const std::string& tazon : currency_payments(naplo)) {
    TomegesSor sor = payment_of(tazon, opening_journal, &nyitva.queries(), &rows, nyitva.lookups());
    if (sor.kimenet == TomegesSor::Kimenet::failed) ++run.nem_konyvelt;
    if (sor.kimenet == TomegesSor::Kimenet::posted && sor.osszeg != 0 && met.insert(sor.hivszam).second)
      references.push_back(sor.hivszam);
    run.sorok.push_back(std::move(sor));
  }
  // The residue run over the run's own held tables and queries.
  if (!references.empty()) run.kerekitesek = residue_run(references, nyitva);
  return run;
}

namespace {

//! The eight codes of the form, in the order of `razon`'s fields below.
struct Parameterek {
  std::array<Value, 8> kod;
};
//! The fields of the codes: customer gain, its correcting, loss, its correcting; then supplier.
constexpr std::array<const char*, 8> kParameterMezok = {"VARFNY", "VARFNYJ", "VARFV", "VARFVJ",
                                                         "SZARFNY", "SZARFNYJ", "SZARFV", "SZARFVJ"};

}  // namespace

bool ARFKUL_PARAMETER() {
  framework::TraceFrame frame("ARFKUL_PARAMETER");
  framework::OwnerScope tables("ARFKULONB.PARAMETER");
  WorkArea& razon = tables.open("razon", framework::data_state().PATH1, "ARFK_RAZON");
  razon.go_top();
  Parameterek p;
  for (std::size_t i = 0; i < kParameterMezok.size(); ++i)
    p.kod[i] = Value(padr(razon.eof() ? std::string() : trimmed(razon, kParameterMezok[i]), 3));
  bool stored = false;
  {
    framework::ScopedWindow window(framework::WindowSpec{
        .top = 8, .left = 10, .height = 14, .width = 72, .title = "Árfolyamkülönbözet gazdasági eseményei"_852});
    auto& s = rt::term::screen();
    s.say(1, 2, "Minden érintett Vevő/Szállító naplóban azonos gazdasági esemény kód"_852);
    s.say(2, 2, "alatt kell szerepelnie!"_852);
    framework::Form form;
    // Two blocks of two rows: gain and loss, each with the code of a payment of sign "-".
    const std::array<std::pair<int, const char*>, 2> blocks = {std::pair{4, "Kimenő számla (vevő)    "},
                                                               std::pair{8, "Bejövő számla (szállító)"}};
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const int top = blocks[b].first;
      s.say(top, 2, rt::core::utf8_to_cp852(blocks[b].second));
      s.say(top + 1, 2, "- Árfolyam nyereség    :     Javító biz.:"_852);
      s.say(top + 2, 2, "- Árfolyam veszteség   :     Javító biz.:"_852);
      for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
          Value& code = p.kod[b * 4 + static_cast<std::size_t>(row * 2 + column)];
          form.field(top + 1 + row, column == 0 ? 27 : 44, "", code).picture("@!");
        }
    }
    framework::GENERAL_READ(form.gets());
    stored = rt::term::input().last_key() != rt::term::K_ESC;
  }
  if (!stored) return false;
  std::vector<std::pair<std::string_view, Value>> values;
  for (std::size_t i = 0; i < kParameterMezok.size(); ++i)
    values.emplace_back(kParameterMezok[i], Value(rt::core::upper(alltrim(p.kod[i].as_text()))));
  rt::dbf::workspace().select(razon.number());
  if (razon.eof()) framework::ADD_REC();
  framework::REC_LOCK();
  for (const auto& [name, value] : values) razon.put(name, value);
  razon.commit();
  razon.unlock();
  return true;
}

}  // namespace currency
