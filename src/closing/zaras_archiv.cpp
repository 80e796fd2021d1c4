// Archiving the oldest business year: the year list's F7 with its refusals, questions and
// backups, the archive copy trimmed to the year (ARCHIV) and the year taken out of the live
// data (ARCHIVBEFEJEZ), its open invoices carried into the opening analytics.
//
//   Rule 1: ARCHIVBEFEJEZ reads everything it will change first (the plan: the open invoices,
//           their settlements, the opening invoices' new sums, the postings to remove) through
//           the invoice queries, and writes only after, on tables opened exclusively.
//   Rule 2: the marker file "archivalas" is created in the company folder (created only when
//           absent) before the first write and deleted after the last, so a kill in between is
//           seen by the year list, which refuses until the backup made before is restored.
//   Rule 3: every pack goes through rt::dbf::pack_by_copy: a kill never leaves a table half
//           packed.
//   Rule 4: "the year" is from its first to its last day (ELSO_UTOLSO); a VAT period goes
//           only when its last day is on or before the year's last day, so a business year off
//           the calendar never takes a period of the live year after it.
#include "closing/zaras.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "closing/zaras_lista.h"
#include "closing/zaras_mezo.h"
#include "currency/rendbera.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/pack_copy.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_fajl.h"
#include "vat/afakigy.h"

namespace closing {

namespace {

namespace fs = rt::core::fs;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

constexpr std::string_view kMarker = "archivalas";

using mezo::company;
using mezo::text;
double number(WorkArea& area, std::string_view name) { return area.get(name).as_number(); }
using mezo::round2;
char journal_kind(WorkArea& tetel) {
  const std::string naplo = text(tetel, "NAPLO");
  return naplo.empty() ? ' ' : static_cast<char>(rt::core::upper(naplo.substr(0, 1))[0]);
}

//! The key of tag hivszam of "tetel" for a reference and a journal kind.
std::string reference_key(const std::string& hivszam, char kind) {
  return rt::core::padr(rt::core::upper(hivszam), 30) + std::string(1, kind);
}

//! Deletes the current record of `area` the reusable way, under its lock.
void delete_current(WorkArea& area) {
  rt::dbf::workspace().select(area.number());
  framework::REC_LOCK();
  area.blank_and_delete();
  area.unlock();
}

//! Deletes, in natural order, every live row of `area` for which `goes` holds.
template <class Test>
void delete_where(WorkArea& area, Test goes) {
  framework::area_index(area).set_order("");
  for (area.go_top(); !area.eof(); area.skip())
    if (!area.deleted() && goes(area)) delete_current(area);
}

// ---- Removing postings with their ties ------------------------------------------------------------

//! The tables a posting's removal writes, opened exclusively in one folder.
struct PostingTables {
  PostingTables(framework::OwnerScope& tables, const fs::Path& folder)
      : tetel(open(tables, folder, "tetel", "tazon")),
        tart(open(tables, folder, "tart", "tazon")),
        kov(open(tables, folder, "kov", "tazon")),
        szamla(open(tables, folder, "szamla", "sz1")),
        tema(open(tables, folder, "tema", "tema1")),
        arfolyam(open(tables, folder, "arfolyam", "arf2")),
        afaan(open(tables, folder, "afaan", "tazon")),
        v_szlafej(open(tables, folder, "v_szlafej", "szazon")),
        v_szlatet(open(tables, folder, "v_szlatet", "szazon")),
        v_kul(open(tables, folder, "v_kul", "hivszam")) {}
  static WorkArea& open(framework::OwnerScope& tables, const fs::Path& folder, const std::string& table,
                        std::string_view tag) {
    WorkArea& area = tables.open(table, folder, "AR_" + rt::core::upper(table), true);
    framework::area_index(area).set_order(tag);
    return area;
  }
  WorkArea& tetel;
  WorkArea& tart;
  WorkArea& kov;
  WorkArea& szamla;
  WorkArea& tema;
  WorkArea& arfolyam;
  WorkArea& afaan;
  WorkArea& v_szlafej;
  WorkArea& v_szlatet;
  WorkArea& v_kul;
};

//! Removes posting `id` with everything tied to it: its cost-object, rate and VAT rows, its
//! imported invoice, the advance base of its reference, then its lines (their amounts taken off
//! the turnovers) and its header last.
void remove_posting(PostingTables& t, const std::string& id) {
  if (!framework::area_index(t.tetel).seek(id, true)) return;
  const std::string szazon = t.tetel.get("SZAZON").as_text();
  const std::string hivszam = text(t.tetel, "HIVSZAM");
  const bool advance = posting::advance_base_entry(text(t.tetel, "NAPLO"), text(t.tetel, "AFAMOD"));
  posting::delete_keyed(t.tema, id);
  posting::delete_keyed(t.arfolyam, id);
  framework::area_index(t.afaan).set_order("tazon");
  posting::delete_keyed(t.afaan, id);
  framework::area_index(t.afaan).set_order("pf_tazon");
  posting::delete_keyed(t.afaan, id);
  if (!alltrim(szazon).empty()) {
    posting::delete_keyed(t.v_szlafej, szazon);
    posting::delete_keyed(t.v_szlatet, szazon);
  }
  if (advance && !hivszam.empty()) posting::delete_keyed(t.v_kul, rt::core::padr(rt::core::upper(hivszam), 30));
  posting::delete_entry_rows(id, t.tetel, t.tart, t.kov, &t.szamla);
}

//! The ids of the postings of `tetel` (natural order) whose posting date passes `keep`.
template <class Test>
std::vector<std::string> posting_ids(WorkArea& tetel, Test take) {
  std::vector<std::string> ids;
  framework::area_index(tetel).set_order("");
  for (tetel.go_top(); !tetel.eof(); tetel.skip())
    if (!tetel.deleted() && take(tetel.get("KONYVELES").as_text())) ids.push_back(tetel.get("TAZON").as_text());
  return ids;
}

void pack(const fs::Path& folder, std::initializer_list<const char*> tables) {
  for (const char* table : tables) rt::dbf::pack_by_copy(folder / (std::string(table) + ".dbf"));
}

//! A VAT period of `afazar` that the archive of the year [elso, utolso] takes (rule 4): its
//! key's year lies from the first day's year to the last day's, and it ends by the last day.
bool period_of_year(const std::string& afahonap, const std::string& elso, const std::string& utolso) {
  if (afahonap.size() < 4) return false;
  const std::string year = afahonap.substr(0, 4);
  if (year < elso.substr(0, 4) || year > utolso.substr(0, 4)) return false;
  try {
    return vat::period_days(afahonap).last <= utolso;
  } catch (const rt::core::RuntimeError&) {
    return false;  // a key that names no period is not ours to judge: it stays
  }
}

//! Deletes the VAT periods for which `goes` holds, with their return rows, in `folder`; how
//! many went.
template <class Test>
int delete_periods(const fs::Path& folder, Test goes) {
  framework::OwnerScope tables("ARCHIV.AFAZAR");
  WorkArea& afazar = tables.open("afazar", folder, "AR_AFAZAR", true);
  WorkArea& afabev = tables.open("afabev", folder, "AR_AFABEV", true);
  framework::area_index(afabev).set_order("afabev");
  std::vector<std::string> keys;
  delete_where(afazar, [&](WorkArea& a) {
    const std::string key = a.get("AFAHONAP").as_text();
    if (!goes(alltrim(key))) return false;
    keys.push_back(key);
    return true;
  });
  for (const std::string& key : keys) posting::delete_keyed(afabev, key);
  return static_cast<int>(keys.size());
}

// ---- The plan of the removal ------------------------------------------------------------------------

//! What has been settled on an invoice within the year.
struct Settled {
  double kiegy = 0;      //!< forints
  double dkiegy = 0;     //!< currency
  double pf_afa = 0;     //!< cash-accounting VAT accounted
  double arfkulonb = 0;  //!< exchange difference
};

//! An invoice of the year still open at its end.
struct OpenInvoice {
  std::string hivszam;
  char kind = 'E';  //!< "E" customer, "S" supplier
  std::string pforg;
  double brutto = 0, dbrutto = 0;
  Settled settled;
};

//! One line of a carried invoice in "anal_tet".
struct CarriedLine {
  std::vector<std::pair<std::string_view, Value>> fields;
};

//! An open invoice as it goes into the opening analytics.
struct Carried {
  std::vector<std::pair<std::string_view, Value>> header;  //!< every field of "anal_fej" but the id
  std::vector<CarriedLine> lines;
};

//! An opening invoice of "anal_fej" settled further within the year.
struct OpeningChange {
  std::uint32_t recno = 0;
  std::string ny_fejazon;
  bool settled_in_full = false;
  Settled sums;  //!< the new totals
};

struct Plan {
  std::vector<OpeningChange> openings;
  std::vector<Carried> carried;
  std::vector<std::string> postings;  //!< ids of the year's postings, in posting-date order
};

//! The query tables of the plan, opened shared: nothing is written while planning.
struct PlanTables {
  posting::QueryTables queries;
  framework::OwnerScope tables{"ARCHIV.TERV"};
  WorkArea& tetel = open("tetel", "hivszam");
  WorkArea& tart = open("tart", "tazon");
  WorkArea& kov = open("kov", "tazon");
  WorkArea& afaan = open("afaan", "pf_tazon");
  WorkArea& anal_fej = open("anal_fej", "");

  WorkArea& open(const std::string& table, std::string_view tag) {
    WorkArea& area = tables.open(table, company(), "AT_" + rt::core::upper(table));
    framework::area_index(area).set_order(tag);
    return area;
  }
  //! The cash-accounting VAT accounted by settling posting `id`.
  double cash_vat_of(const std::string& id) {
    double sum = 0;
    rt::dbf::AreaIndex& index = framework::area_index(afaan);
    for (bool found = index.seek(id, true); found && !afaan.eof() && afaan.get("PF_TAZON").as_text() == id; afaan.skip())
      if (!afaan.deleted()) sum += number(afaan, "PF_AFA");
    return sum;
  }
  //! Adds to `s` the bank and cash postings of `hivszam` dated in [elso, utolso]. With
  //! `linked_difference` a posting's exchange difference is that of the posting its ARFTAZON
  //! names (an invoice of the year), otherwise its own (an opening invoice).
  void settle(const std::string& hivszam, bool cash_accounting, bool linked_difference, Settled& s) {
    const EvVege& y = ev_vege();
    for (const char kind : {'B', 'P'}) {
      const std::string key = reference_key(hivszam, kind);
      std::vector<std::string> ids;
      rt::dbf::AreaIndex& index = framework::area_index(tetel);
      for (bool found = index.seek(key, true); found && !tetel.eof() && index.current_key() == key; tetel.skip()) {
        const std::string day = tetel.get("KONYVELES").as_text();
        if (!tetel.deleted() && day >= y.elso && day <= y.utolso) ids.push_back(tetel.get("TAZON").as_text());
      }
      for (const std::string& id : ids) {
        posting::szamlainfo own;
        own.tetel_ertek(id);
        s.kiegy += own.brutto;
        s.dkiegy += own.dbrutto;
        if (cash_accounting) s.pf_afa += cash_vat_of(id);
        if (!linked_difference) {
          s.arfkulonb += own.arfkulonb;
          continue;
        }
        framework::area_index(tetel).set_order("tazon");
        const std::string linked = index.seek(id, true) ? tetel.get("ARFTAZON").as_text() : std::string();
        framework::area_index(tetel).set_order("hivszam");
        if (!alltrim(linked).empty()) s.arfkulonb += posting::szamlainfo{}.tetel_ertek(linked).arfkulonb;
      }
    }
  }
};

//! The account of the invoice's partner: the first debit line of entry `id` on an account of
//! `tipus`, else the first such credit line, else empty.
std::string partner_account(PlanTables& t, const std::string& id, const std::string& tipus) {
  for (WorkArea* lines : {&t.tart, &t.kov}) {
    rt::dbf::AreaIndex& index = framework::area_index(*lines);
    for (bool found = index.seek(id, true); found && !lines->eof() && lines->get("TAZON").as_text() == id; lines->skip()) {
      if (lines->deleted()) continue;
      const std::string account = text(*lines, "SZAMLA");
      if (posting::szamlaszaminfo{}.szamlaszam(account).tipus.value_or("") == tipus) return account;
    }
  }
  return {};
}

//! Step 6's rows of one open invoice: its header from its first posting in its own journal
//! kind, a line for every posting of the reference there that is not an exchange difference.
Carried carry(PlanTables& t, const OpenInvoice& inv) {
  Carried c;
  const std::string key = reference_key(inv.hivszam, inv.kind);
  rt::dbf::AreaIndex& index = framework::area_index(t.tetel);
  if (!index.seek(key, true)) return c;
  const std::string id = t.tetel.get("TAZON").as_text();
  const std::string dnem = t.tetel.get("DNEM").as_text();
  const auto copy = [&](std::string_view name) { c.header.emplace_back(name, t.tetel.get(name)); };
  for (std::string_view name : {"BIZSZAM", "SZOVEG", "KELTE", "KONYVELES", "TELJDAT", "FIZHAT", "HIVSZAM", "FIZMOD",
                                "PFORG", "KOD", "DNEM"})
    copy(name);
  const double arf = services::MIAZARF(dnem, t.tetel.get("KONYVELES").as_text(), 0, services::RateQuery{id});
  c.header.emplace_back("KIEGY", Value::number(inv.settled.kiegy, 2));
  c.header.emplace_back("DKIEGY", Value::number(inv.settled.dkiegy, 2));
  c.header.emplace_back("ARFKULONB", Value::number(inv.settled.arfkulonb, 2));
  c.header.emplace_back("ARF", Value::number(std::max(arf, 0.0), 4));
  c.header.emplace_back("V_SZ", Value(std::string(1, inv.kind)));
  c.header.emplace_back("PF_AFA", Value::number(inv.settled.pf_afa, 0));
  c.header.emplace_back("SZAMLA", Value(partner_account(t, id, inv.kind == 'E' ? "V" : "S")));
  std::vector<std::string> ids;
  for (; !t.tetel.eof() && index.current_key() == key; t.tetel.skip()) {
    const std::string biztip = text(t.tetel, "BIZTIP");
    if (t.tetel.deleted() || biztip == "N" || biztip == "V" || biztip == "X" || biztip == "Y") continue;
    CarriedLine line;
    for (std::string_view name : {"AFAKULCS", "T_AFAKULCS", "AFAMOD", "AFASOR1", "AFASOR2", "AFASOR3"})
      line.fields.emplace_back(name, t.tetel.get(name));
    ids.push_back(t.tetel.get("TAZON").as_text());
    c.lines.push_back(std::move(line));
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    posting::szamlainfo value;
    value.tetel_ertek(ids[i]);
    CarriedLine& line = c.lines[i];
    line.fields.emplace_back("NY_TETAZON", Value(rt::core::padl(std::to_string(i + 1), 3)));
    line.fields.emplace_back("NETTO", Value::number(value.netto, 2));
    line.fields.emplace_back("AFA", Value::number(value.afa, 0));
    line.fields.emplace_back("DNETTO", Value::number(value.dnetto, 2));
    line.fields.emplace_back("DAFA", Value::number(value.dafa, 2));
  }
  return c;
}

//! Steps 1 to 7 of the removal, read without a write (rule 1).
Plan plan_removal() {
  const EvVege& y = ev_vege();
  PlanTables t;
  Plan plan;

  // Step 1: the invoices of the year, each reference once, in posting-date order.
  std::vector<OpenInvoice> invoices;
  std::map<std::string, std::size_t> listed;
  framework::area_index(t.tetel).set_order("konyveles");
  for (framework::area_index(t.tetel).seek(y.elso, false, true); !t.tetel.eof(); t.tetel.skip()) {
    if (t.tetel.get("KONYVELES").as_text() > y.utolso) break;
    const char kind = journal_kind(t.tetel);
    const std::string hivszam = text(t.tetel, "HIVSZAM");
    if (t.tetel.deleted() || (kind != 'E' && kind != 'S') || hivszam.empty()) continue;
    if (!listed.emplace(rt::core::upper(hivszam), invoices.size()).second) continue;
    invoices.push_back({hivszam, kind, text(t.tetel, "PFORG"), 0, 0, {}});
  }
  plan.postings = posting_ids(t.tetel, [&](const std::string& day) { return day <= y.utolso; });
  framework::area_index(t.tetel).set_order("hivszam");
  for (OpenInvoice& inv : invoices) {
    const posting::szamlainfo value = posting::szamlainfo{}.szamla_ertek(inv.hivszam, false);
    inv.brutto = value.brutto;
    inv.dbrutto = value.dbrutto;
    // Step 2.
    t.settle(inv.hivszam, inv.pforg == "I", true, inv.settled);
  }
  // Step 3.
  std::erase_if(invoices, [](const OpenInvoice& inv) {
    return round2(inv.brutto) == round2(inv.settled.kiegy) ||
           (round2(inv.dbrutto) != 0 && round2(inv.dbrutto) == round2(inv.settled.dkiegy));
  });

  // Steps 4 and 5: the opening invoices of earlier years.
  std::vector<std::pair<std::uint32_t, std::string>> opening_rows;
  for (t.anal_fej.go_top(); !t.anal_fej.eof(); t.anal_fej.skip())
    if (!t.anal_fej.deleted() && !text(t.anal_fej, "HIVSZAM").empty())
      opening_rows.emplace_back(t.anal_fej.recno(), text(t.anal_fej, "HIVSZAM"));
  for (const auto& [recno, hivszam] : opening_rows) {
    t.anal_fej.go_to(recno);
    OpeningChange change{recno, t.anal_fej.get("NY_FEJAZON").as_text(), false,
                         {number(t.anal_fej, "KIEGY"), number(t.anal_fej, "DKIEGY"), number(t.anal_fej, "PF_AFA"),
                          number(t.anal_fej, "ARFKULONB")}};
    const bool forint = posting::forintos(t.anal_fej.get("DNEM").as_text());
    t.settle(hivszam, text(t.anal_fej, "PFORG") == "I", false, change.sums);
    posting::nyitoanalinfo value;
    value.nyitoanal_ertek(hivszam);
    change.settled_in_full = forint ? round2(change.sums.kiegy) == round2(value.brutto)
                                    : round2(change.sums.dkiegy) == round2(value.dbrutto);
    plan.openings.push_back(std::move(change));
  }

  // Step 6.
  for (const OpenInvoice& inv : invoices) plan.carried.push_back(carry(t, inv));
  return plan;
}

// ---- Writing the plan -----------------------------------------------------------------------------

void apply_openings(const Plan& plan, WorkArea& anal_fej, WorkArea& anal_tet) {
  for (const OpeningChange& change : plan.openings) {
    anal_fej.go_to(change.recno);
    if (anal_fej.deleted() || anal_fej.get("NY_FEJAZON").as_text() != change.ny_fejazon) continue;
    if (change.settled_in_full) {
      if (!alltrim(change.ny_fejazon).empty()) posting::delete_keyed(anal_tet, change.ny_fejazon);
      anal_fej.go_to(change.recno);
      delete_current(anal_fej);
      continue;
    }
    masterdata::write_locked(anal_fej, {{"KIEGY", Value::number(change.sums.kiegy, 2)},
                                {"DKIEGY", Value::number(change.sums.dkiegy, 2)},
                                {"ARFKULONB", Value::number(change.sums.arfkulonb, 2)},
                                {"PF_AFA", Value::number(change.sums.pf_afa, 0)}});
  }
}

using Fields = std::vector<std::pair<std::string_view, Value>>;

//! Appends a row of opening invoice `id` with `fields` to `area`.
void append_row(WorkArea& area, const std::string& id, const Fields& fields) {
  rt::dbf::workspace().select(area.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  area.put("NY_FEJAZON", Value(id));
  for (const auto& [name, value] : fields) area.put(name, value);
  area.unlock();
}

void write_carried(const Plan& plan, WorkArea& anal_fej, WorkArea& anal_tet) {
  for (const Carried& c : plan.carried) {
    if (c.header.empty()) continue;
    const std::string id = services::RAZON_FG("ny_fejazon");
    append_row(anal_fej, id, c.header);
    for (const CarriedLine& line : c.lines) append_row(anal_tet, id, line.fields);
  }
}

//! Removes the marker of an archiving in progress when the scope ends normally; a run-time
//! error leaves it, since the year may be half removed.
class Marker {
 public:
  Marker() : path_(company() / std::string(kMarker)), made_(fs::create_new(path_)) {}
  ~Marker() {
    if (made_ && std::uncaught_exceptions() == uncaught_) fs::remove_file(path_);
  }
  Marker(const Marker&) = delete;
  Marker& operator=(const Marker&) = delete;
  bool made() const { return made_; }

 private:
  fs::Path path_;
  bool made_;
  int uncaught_ = std::uncaught_exceptions();
};

}  // namespace

bool archiving_interrupted() { return fs::exists(company() / std::string(kMarker)); }

std::string archiving_interrupted_message() {
  return "Az archiválás nem futott le teljesen.;Kérem töltse vissza az archiválás előtti biztonsági mentést!"_852;
}

std::string archive_refusal() {
  if (archiving_interrupted()) return archiving_interrupted_message();
  const std::vector<BusinessYear> years = business_years();
  if (years.empty() || year_closing(years.front().zaras) != YearClosing::locked)
    return "Az archiválható év nincs lezárva."_852;
  if (years.size() < 2 || years[1].nyitas.empty())
    return "Nincs archiválható év, mert nincs nyitva a következő év."_852;
  return {};
}

bool archive_oldest_year() {
  framework::TraceFrame frame("archive_oldest_year");
  if (const std::string refusal = archive_refusal(); !refusal.empty()) {
    framework::W_UZENET(refusal);
    return false;
  }
  const std::string year = business_years().front().ev;
  if (framework::W_KERDES(22,
                          "Archiválás egyszerre csak egy gépről indítható, kérem győzödjön meg róla,; hogy más gépen "
                          "nem történik archiválás vagy; adatállomány mentés, visszatöltés.; Indítja az archiválást? "_852,
                          "IN") != framework::MenuKey("I"))
    return false;
  if (framework::HOSSZUKERDES(17, "Ha egy év anyagát archiválja, az a későbbiekben csak lekérdezhető lesz!"_852,
                              "Archiválható év az "_852 + year + ". év.;Indítja az archiválást?"_852) !=
      framework::MenuKey("I"))
    return false;
  if (!services::MENTVISSZA("mentes", true, "")) {
    framework::W_UZENET("A biztonsági mentésenk archiválás előtt sikeresen le kell futnia."_852);
    return false;
  }
  ARCHIV(year);
  if (!services::MENTVISSZA("archiv", false, year)) {
    framework::W_UZENET(
        "Az archiválás mentés része nem futott le, ismételni kell a teljes archiválási folyamatot!; Indítás a "
        "biztonsági mentést vissza kell tölteni !!!"_852);
    return false;
  }
  // The year list runs the database check once it has closed its own tables.
  return ARCHIVBEFEJEZ(year, [] {}).started;
}

fs::Path archive_folder() { return framework::program_folder() / "TEMP"; }

void ARCHIV(std::string_view year) {
  framework::TraceFrame frame("ARCHIV");
  ELSO_UTOLSO(year);
  const EvVege y = ev_vege();
  const fs::Path temp = archive_folder();
  fs::make_dir(temp);
  services::TEMPTOR(temp);
  services::FILE_ATMASOL(company(), temp, false);
  const framework::BusyNote busy;
  {
    framework::OwnerScope tables("ARCHIV.MASOLAT");
    PostingTables t(tables, temp);
    // Step 1.
    for (const std::string& id : posting_ids(t.tetel, [&](const std::string& day) { return day > y.utolso; })) {
      framework::area_index(t.tetel).set_order("tazon");
      remove_posting(t, id);
      framework::TURELMET_TICK();
    }
  }
  // Step 2.
  pack(temp, {"tetel", "tart", "kov", "arfolyam", "szamla", "tema", "afaan", "v_szlafej", "v_szlatet", "v_kul"});
  // Steps 3, 4 and 6.
  const std::string ev = rt::core::padr(alltrim(year), 4);
  {
    framework::OwnerScope tables("ARCHIV.EVEK");
    delete_where(tables.open("k_szla", temp, "AR_K_SZLA", true), [&](WorkArea& a) {
      const std::string kelte = a.get("KELTE").as_text();
      return kelte < y.elso || kelte > y.utolso;
    });
    delete_where(tables.open("evek", temp, "AR_EVEK", true), [&](WorkArea& a) { return a.get("EV").as_text() != ev; });
    delete_where(tables.open("ev_azon", temp, "AR_EV_AZON", true),
                 [&](WorkArea& a) { return a.get("EV").as_text() != ev; });
  }
  // Step 5.
  delete_periods(temp, [&](const std::string& key) { return key.substr(0, 4) > y.utolso.substr(0, 4); });
  pack(temp, {"k_szla", "evek", "afazar", "afabev", "ev_azon"});
}

ArchiveRemoval ARCHIVBEFEJEZ(std::string_view year, const std::function<void()>& database_check) {
  framework::TraceFrame frame("ARCHIVBEFEJEZ");
  ELSO_UTOLSO(year);
  const EvVege y = ev_vege();
  const std::string ev = rt::core::padr(alltrim(year), 4);
  const framework::BusyNote busy;
  const Plan plan = plan_removal();

  ArchiveRemoval done;
  Marker marker;  // rule 2
  if (!marker.made()) {
    framework::W_UZENET(archiving_interrupted_message());
    return done;
  }
  done.started = true;
  done.postings = static_cast<int>(plan.postings.size());
  done.opening_invoices = static_cast<int>(plan.carried.size());
  for (const OpeningChange& change : plan.openings) done.settled_openings += change.settled_in_full ? 1 : 0;
  {
    framework::OwnerScope tables("ARCHIV.BEFEJEZ");
    PostingTables t(tables, company());
    WorkArea& anal_fej = PostingTables::open(tables, company(), "anal_fej", "ny_fejazon");
    WorkArea& anal_tet = PostingTables::open(tables, company(), "anal_tet", "ny_fejazon");
    // Steps 4 to 6.
    apply_openings(plan, anal_fej, anal_tet);
    write_carried(plan, anal_fej, anal_tet);
    // Step 7.
    for (const std::string& id : plan.postings) {
      remove_posting(t, id);
      framework::TURELMET_TICK();
    }
    // Step 8.
    delete_where(t.afaan, [&](WorkArea& a) {
      const std::string ny = a.get("NY_FEJAZON").as_text();
      return !alltrim(ny).empty() && !framework::area_index(anal_fej).seek(ny, true);
    });
    // Step 9.
    delete_where(PostingTables::open(tables, company(), "devnyito", ""),
                 [&](WorkArea& a) { return a.get("EV").as_text() < ev; });
  }
  // Step 10.
  pack(company(), {"tetel", "tart", "kov", "arfolyam", "szamla", "tema", "afaan", "anal_fej", "anal_tet", "v_szlafej",
                   "v_szlatet"});
  {
    framework::OwnerScope tables("ARCHIV.EVEK");
    // Step 11.
    delete_where(tables.open("k_szla", company(), "AR_K_SZLA", true), [&](WorkArea& a) {
      const std::string kelte = a.get("KELTE").as_text();
      return kelte >= y.elso && kelte <= y.utolso;
    });
    // Step 12. The year list holds "evek" open while it runs archiving, so the year's row is
    // deleted under its record lock and the table is not packed: a deleted row is reused.
    delete_where(tables.open("evek", company(), "AR_EVEK"), [&](WorkArea& a) { return a.get("EV").as_text() == ev; });
    delete_where(tables.open("ev_azon", company(), "AR_EV_AZON", true),
                 [&](WorkArea& a) { return a.get("EV").as_text() == ev; });
  }
  pack(company(), {"k_szla", "ev_azon"});
  // Step 13.
  done.vat_periods =
      delete_periods(company(), [&](const std::string& key) { return period_of_year(key, y.elso, y.utolso); });
  pack(company(), {"afazar", "afabev"});
  // Step 14.
  if (database_check) database_check();
  else currency::RENDBERAK(true);
  return done;
}

}  // namespace closing
