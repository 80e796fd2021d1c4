// The invoice object of the invoice lists: `szla`, the settlement store and the posting list.
#include "ledger/vszlist.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "posting/szamlainfo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_ev.h"

namespace ledger {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

using shared::kReferenceWidth;

//! Rule 1.
using shared::reference_key;

// Amounts are compared and summed as whole hundredths, so binary rests vanish: 0.1 + 0.2 gives 30,
// the same as 0.3. Halves round away from zero.
long long cents(double v) { return std::llround(v * 100.0); }

using shared::stored_text;

// These entries carry exchange differences: the forint list does not take them as invoices, and
// settlements() adds them to the invoice that has the same reference.
bool exchange_document(std::string_view biztip) {
  const std::string t = alltrim(biztip);
  return t == "N" || t == "V" || t == "X" || t == "Y";
}

//! The field of the date basis on `tetel` and `anal_fej`.
std::string_view basis_field(int basis) { return basis == 2 ? "FIZHAT" : basis == 3 ? "TELJDAT" : "KELTE"; }
// read_invoices() relies on these tags sorting by journal letter first and then by the basis date,
// because it stops at the first other letter or later date.
std::string_view basis_tag(int basis) { return basis == 2 ? "nnfizhat" : basis == 3 ? "nnteljdat" : "nnkelte"; }

//! The date lies in the period on the basis: on basis 2 up to the end, else between both.
bool in_period(const VszAnswers& a, std::string_view date) {
  // Dates are yyyymmdd text, so comparing them as text orders them by day. Basis 2 ignores the
  // start: with a period of 20240101 to 20240331, a date of 20231115 is in on basis 2 and out on
  // the others.
  if (a.basis == 2) return date <= std::string_view(a.to);
  return std::string_view(a.from) <= date && date <= std::string_view(a.to);
}

}  // namespace

// ---- The settlement store ---------------------------------------------------------------------

const std::vector<Settlement>& SettlementStore::of(std::uint32_t row) const {
  // A row without settlements gets this shared empty list, so a reference can be returned without
  // adding an entry to the store.
  static const std::vector<Settlement> none;
  const auto at = rows_.find(row);
  return at == rows_.end() ? none : at->second;
}

// The key is the row number and the position the next settlement will take: row 12 with two
// settlements stored gives "0000120003". It has to be asked for before that settlement is added.
std::string SettlementStore::KULCSKEPZES(std::uint32_t row) const {
  char key[32];
  std::snprintf(key, sizeof key, "%06u%04zu", row, of(row).size() + 1);
  return key;
}

// Element 7 sums the currency amounts; any other element sums the forint ones. The sum runs in
// hundredths, and a row without settlements gives 0.
double SettlementStore::KIEGYOSSZ(int element, std::uint32_t row) const {
  long long sum = 0;
  for (const Settlement& s : of(row)) sum += cents(element == 7 ? s.damount : s.amount);
  return static_cast<double>(sum) / 100.0;
}

// Classes an invoice value v against its settled sum s; the result is stored in JEL. For v = 100,
// s = 0 gives "1", 40 gives "2", 150 gives "3" and 100 gives "4". Zero against zero is "4",
// because the first test needs a value. Sizes are compared without their sign, so 100 against -100
// matches no test and gives the empty class.
std::string settlement_class(double v, double s) {
  const long long vc = cents(v), sc = cents(s);
  if (sc == 0 && vc != 0) return "1";
  if (std::llabs(sc) < std::llabs(vc)) return "2";
  if (vc == sc) return "4";
  if (std::llabs(sc) > std::llabs(vc)) return "3";
  return "";
}

// The numbers are the groupings of set_view(): 1 to 4 are the classes of settlement_class(), and 6
// is whatever is not class 4.
std::string MCS(int grouping) {
  switch (grouping) {
    case 1: return "Kiegyenlítés nélküli számlák"_852;
    case 2: return "Alúlfizetett számlák"_852;
    case 3: return "Túlfizetett számlák"_852;
    case 4: return "Rendezett számlák"_852;
    case 5: return "-";
    case 6: return "Rendezetlen számlák"_852;
    default: return "";
  }
}

// ---- The invoice object -----------------------------------------------------------------------

VszList::VszList(const VszAnswers& answers)
    : answers_(answers), tables_(std::make_unique<framework::OwnerScope>("VSZLISTA.VSZL1")) {
  // A unique file name keeps this object's work table apart from that of another list open at the
  // same time.
  const std::string name = framework::UNIQUE("MN", ".DBF");
  framework::FILE_LETRE({"kod1", "hivszam", "kelte", "datum", "bizszam", "ertek1", "ertek2", "ertek3", "dnem", "jel",
                         "elozmeny", "korrekcio"},
                        name);
  szla_ = &tables_->open(name, framework::data_state().PATH1, "SZLA", true, false);
  create_chooser_table(*tables_);
  // SZAMLAK is looked up by its alias, so this has to follow create_chooser_table().
  szamlak_ = rt::dbf::workspace().find("SZAMLAK");
}

VszList::~VszList() = default;

// Runs once per object, when the rows are complete. It also empties the reference map, after which
// row_of() would append a second row for a known reference, so no document may be read in
// afterwards.
void VszList::make_tags() {
  if (tagged_) return;
  tagged_ = true;
  rows_of_references_.clear();
  rt::dbf::AreaIndex& index = framework::area_index(*szla_);
  index.index().create_tag("kelte", "KELTE");
  index.index().create_tag("hivszam", "UPPER(HIVSZAM)");
  index.index().create_tag("kod1", "UPPER(KOD1)");
  index.set_order("hivszam");
}

void VszList::add_owners() {
  rt::dbf::AreaIndex& chosen = framework::area_index(*szamlak_);
  // The pickers tag what they write; owners given without them are tagged here.
  if (!chosen.set_order("kod1")) {
    chosen.index().create_tag("kod1", "KOD1");
    chosen.index().create_tag("nev", "UPPER(NEV)");
    chosen.set_order("kod1");
  }
  // Without owners in the answers, the rows already in the chooser table stand as the choice.
  if (answers_.owners.empty()) return;
  framework::OwnerScope tables("VSZLISTA.SZAMLAK");
  rt::dbf::WorkArea& master = answers_.by_accounts ? tables.open("szamla", framework::data_state().PATH1)
                                                   : tables.open("vsz", framework::data_state().PATH1);
  framework::area_index(master).set_order(answers_.by_accounts ? "sz1" : "kod");
  for (const std::string& code : answers_.owners) {
    const std::string c = rt::core::upper(alltrim(code));
    // Blank codes are passed over, and a code given twice is added once, because the first pass
    // has already put it in the table.
    if (c.empty() || owner_chosen(c)) continue;
    Value nev(std::string{});
    // A code that the master table lacks is still added, with an empty name.
    if (framework::area_index(master).seek(rt::core::padr(c, 10), true) && !master.eof()) nev = master.get("NEV");
    szamlak_->append_blank();
    szamlak_->put("KOD1", Value(c));
    szamlak_->put("NEV", nev);
    szamlak_->put("NEV1", nev);
    szamlak_->unlock();
  }
}

// The seek moves the chooser table's record pointer and sets its order, so a caller must not count
// on its position afterwards. Codes are compared trimmed, in upper case and padded to ten
// characters.
bool VszList::owner_chosen(std::string_view code) {
  rt::dbf::AreaIndex& chosen = framework::area_index(*szamlak_);
  chosen.set_order("kod1");
  return chosen.seek(rt::core::padr(rt::core::upper(alltrim(code)), 10), true) && !szamlak_->eof();
}

// Documents with the same reference share one row; `fresh` skips the lookup and forces a new one.
// The new row is not yet in the map: first_document() enters it once the reference is stored.
std::uint32_t VszList::row_of(std::string_view reference, bool fresh) {
  if (!fresh) {
    const auto at = rows_of_references_.find(reference_key(reference));
    if (at != rows_of_references_.end()) return at->second;
  }
  szla_->append_blank();
  szla_->unlock();
  return szla_->recno();
}

// An empty KOD1 marks a row just appended, so the owner passed in must not be blank. Only the
// first document fills the heading fields; later ones with the same reference leave them as they
// are and get false.
bool VszList::first_document(rt::dbf::WorkArea& document, const std::string& owner) {
  if (!alltrim(stored_text(*szla_, "KOD1")).empty()) return false;
  szla_->put("HIVSZAM", document.get("HIVSZAM"));
  // Rule 9: the key the tag holds, so that a reference found here is the one a seek found
  // (the first row of the key; a stored reference with leading blanks is never found).
  rows_of_references_.emplace(rt::core::upper(stored_text(*szla_, "HIVSZAM")), szla_->recno());
  szla_->put("KELTE", document.get("KELTE"));
  szla_->put("DATUM", document.get("FIZHAT"));
  szla_->put("BIZSZAM", document.get("BIZSZAM"));
  szla_->put("KOD1", Value(owner));
  szla_->put("DNEM", document.get("DNEM"));
  return true;
}

// The keep test is asked once, on the row's first document, when the heading fields are filled but
// the values are not. A rejected row stays in the table until build() drops it, so later documents
// with that reference still find it and are refused too, instead of starting a new row.
bool VszList::takes_values(std::uint32_t row, bool first) {
  if (first && keep_ && !keep_(*szla_)) rejected_.insert(row);
  return !rejected_.contains(row);
}

std::vector<std::string> VszList::postings(std::uint32_t row) const {
  const auto at = postings_.find(row);
  return at == postings_.end() ? std::vector<std::string>() : at->second;
}

double VszList::value() const {
  return szla_->get(answers_.currency ? "ERTEK2" : "ERTEK1").as_number();
}

// Both this and value() work on the row the invoice table stands on, and both follow the list's
// currency choice, so their results can be compared.
double VszList::settled() const { return store_.KIEGYOSSZ(answers_.currency ? 7 : 3, szla_->recno()); }

void VszList::set_view(int grouping, const std::string& narrowing, const std::string& tag) {
  make_tags();
  grouping_ = grouping;
  const std::string owner = rt::core::upper(alltrim(narrowing));
  if (owner.empty() && (grouping < 1 || grouping > 6 || grouping == 5)) {
    szla_->set_filter({});
  } else {
    // The owner and the grouping must both match. An empty JEL shows under grouping 6 but under
    // none of 1 to 4; grouping 5 or a number out of range narrows by owner alone. The values are
    // captured by copy, because the filter outlives this call.
    szla_->set_filter([owner, grouping](rt::dbf::WorkArea& szla) {
      if (!owner.empty() && rt::core::upper(alltrim(szla.get("KOD1").as_text())) != owner) return false;
      const std::string jel = alltrim(szla.get("JEL").as_text());
      if (grouping >= 1 && grouping <= 4) return jel == std::to_string(grouping);
      return grouping != 6 || jel != "4";
    });
  }
  framework::area_index(*szla_).set_order(tag);
  szla_->go_top();
}

bool VszList::opening_question_applies() {
  // Only the month and day are compared, for example "0101" of "20240101", with what the service
  // gives for the business year of that date.
  if (answers_.from.size() != 8 || answers_.from.substr(4) != services::UZLEVELSONAP(services::UZLETIEV(answers_.from)))
    return false;
  framework::OwnerScope tables("VSZLISTA.NYITO");
  rt::dbf::WorkArea& fej = tables.open("anal_fej", framework::data_state().PATH1);
  const std::string kind = answers_.kind == 1 ? "E" : "S";
  // One live opening item of the list's kind and period is enough. The chosen owners are not
  // looked at, so true does not promise that the opening adds a row.
  for (fej.go_top(); !fej.eof(); fej.skip()) {
    if (fej.deleted() || alltrim(stored_text(fej, "V_SZ")) != kind) continue;
    if (!in_period(answers_, stored_text(fej, basis_field(answers_.basis)))) continue;
    if (answers_.currency && posting::forintos(stored_text(fej, "DNEM"))) continue;
    return true;
  }
  return false;
}

std::string VszList::owner_of_entry(rt::dbf::WorkArea& tetel, framework::OwnerScope& tables) {
  if (!answers_.by_accounts) {
    const std::string kod = rt::core::upper(alltrim(stored_text(tetel, "KOD")));
    return !kod.empty() && owner_chosen(kod) ? kod : std::string();
  }
  const std::string id = stored_text(tetel, "TAZON");
  // An entry gets one owner: the first chosen account among its "tart" lines, and only if there is
  // none, among its "kov" lines.
  for (std::string_view side : {"tart", "kov"}) {
    rt::dbf::WorkArea& lines = tables.open(side, framework::data_state().PATH1);
    framework::area_index(lines).set_order("tazon");
    if (!framework::area_index(lines).seek(id, true)) continue;
    for (; !lines.eof() && stored_text(lines, "TAZON") == id; lines.skip()) {
      const std::string code = alltrim(stored_text(lines, "SZAMLA"));
      if (!code.empty() && owner_chosen(code)) return code;
    }
  }
  return {};
}

// Adds one journal entry to its invoice row. Period and owner are tested before row_of(), so an
// entry that does not belong to the list leaves no empty row behind.
void VszList::SZAMLAFELVET(rt::dbf::WorkArea& tetel, framework::OwnerScope& tables, posting::InvoiceQueries& queries,
                           bool cash) {
  if (!in_period(answers_, stored_text(tetel, basis_field(answers_.basis)))) return;
  const std::string owner = owner_of_entry(tetel, tables);
  if (owner.empty()) return;
  const std::string id = stored_text(tetel, "TAZON");
  const std::string hivszam = stored_text(tetel, "HIVSZAM");
  // Cash entries without a reference cannot be told apart by key, so each gets a row of its own.
  const bool fresh = cash && alltrim(hivszam).empty();
  const std::uint32_t row = row_of(hivszam, fresh);
  szla_->go_to(row);
  const bool first = first_document(tetel, owner);
  if (!takes_values(row, first)) {
    szla_->unlock();
    return;
  }
  const posting::szamlainfo info = queries.entry(tetel);
  if (first) {
    szla_->put("ELOZMENY", Value(info.elozmeny.value_or("")));
    szla_->put("KORREKCIO", Value(info.korrekcio.value_or("")));
  }
  // Entries that share a reference add up: 1000 followed by -200 leaves 800 on the row.
  szla_->put("ERTEK1", Value::number(szla_->get("ERTEK1").as_number() + info.brutto, 2));
  szla_->put("ERTEK2", Value::number(szla_->get("ERTEK2").as_number() + info.dbrutto, 2));
  // A cash invoice counts as paid by itself: a settlement of the same amount is stored with "P" in
  // place of an entry id. settlements() recognises the row by that "P" and looks for no further
  // payments.
  if (cash && !alltrim(stored_text(tetel, "AFAMOD")).empty()) {
    store_.add({row, alltrim(stored_text(tetel, "NAPLO")), info.brutto, "P", alltrim(stored_text(tetel, "BIZSZAM")),
                stored_text(tetel, "KELTE"), info.dbrutto});
    szla_->put("JEL", Value(std::string("4")));
  }
  szla_->unlock();
  postings_[row].push_back(alltrim(id));
}

void VszList::read_invoices(framework::OwnerScope& tables, posting::InvoiceQueries& queries, char letter) {
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "VSZL1_TETEL");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order(basis_tag(answers_.basis));
  // For letter E and a start of 20240101 the walk begins at "E20240101". On basis 2 it begins at
  // the letter alone, since earlier dates count there too.
  const std::string start = std::string(1, letter) + (answers_.basis == 2 ? std::string() : answers_.from);
  index.seek(start, false, true);
  const std::string_view field = basis_field(answers_.basis);
  const bool cash = letter == 'P';
  for (; !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    const std::string naplo = stored_text(tetel, "NAPLO");
    if (naplo.empty() || naplo[0] != letter) break;
    if (stored_text(tetel, field) > answers_.to) break;  // rule 2: the end before the reference
    const bool foreign = !posting::forintos(stored_text(tetel, "DNEM"));
    const std::string biztip = stored_text(tetel, "BIZTIP");
    if (cash) {
      const std::string afamod = alltrim(stored_text(tetel, "AFAMOD"));
      const bool counts = answers_.kind == 1 ? afamod.rfind('E', 0) == 0
                                             : afamod.rfind('B', 0) == 0 || afamod.rfind('I', 0) == 0;
      if (!counts) continue;
    } else if (alltrim(stored_text(tetel, "HIVSZAM")).empty()) {
      // Entries without a reference cannot become a row; those the list would otherwise take are
      // collected by id for the caller. This comes before the owner test, so entries of owners not
      // chosen are named as well.
      if (!exchange_document(biztip) && (!answers_.currency || foreign))
        left_out_ += alltrim(stored_text(tetel, "TAZON")) + ", ";
      continue;
    }
    // The currency list takes every foreign entry, exchange documents included; the forint list
    // takes every entry except exchange documents.
    if (answers_.currency ? foreign : !exchange_document(biztip)) SZAMLAFELVET(tetel, tables, queries, cash);
  }
}

void VszList::read_opening(framework::OwnerScope& tables, bool zero_record) {
  rt::dbf::WorkArea& fej = tables.open("anal_fej", framework::data_state().PATH1, "VSZL1_ANAL_FEJ");
  framework::area_index(fej).set_order(0u);
  const std::string kind = answers_.kind == 1 ? "E" : "S";
  for (fej.go_top(); !fej.eof(); fej.skip()) {
    framework::TURELMET_TICK();
    if (fej.deleted()) continue;
    const bool foreign = !posting::forintos(stored_text(fej, "DNEM"));
    const std::string hivszam = stored_text(fej, "HIVSZAM");
    if (alltrim(hivszam).empty()) {
      if (!answers_.currency || foreign) left_out_ += "nyító analitika: "_852 + alltrim(stored_text(fej, "BIZSZAM")) + ", ";
      continue;
    }
    if (alltrim(stored_text(fej, "V_SZ")) != kind || !in_period(answers_, stored_text(fej, basis_field(answers_.basis)))) continue;
    const std::string owner =
        answers_.by_accounts ? alltrim(stored_text(fej, "SZAMLA")) : rt::core::upper(alltrim(stored_text(fej, "KOD")));
    if (owner.empty() || !owner_chosen(owner)) continue;
    if (answers_.currency && !foreign) continue;
    // An opening item whose reference was already read from the journals joins that row, and its
    // values are added to it.
    const std::uint32_t row = row_of(hivszam, false);
    szla_->go_to(row);
    if (!takes_values(row, first_document(fej, owner))) {
      szla_->unlock();
      continue;
    }
    posting::nyitoanalinfo info;
    info.nyitoanal_ertek(alltrim(hivszam));
    // The forint list counts the exchange difference into the value itself; the currency list
    // keeps it apart in ERTEK3, so that ERTEK2 stays pure currency.
    szla_->put("ERTEK1", Value::number(szla_->get("ERTEK1").as_number() + info.brutto + (answers_.currency ? 0 : info.arfkulonb), 2));
    szla_->put("ERTEK2", Value::number(szla_->get("ERTEK2").as_number() + info.dbrutto, 2));
    if (answers_.currency) szla_->put("ERTEK3", Value::number(szla_->get("ERTEK3").as_number() + info.arfkulonb, 2));
    szla_->unlock();
    // An opening item has no journal entry, so an empty id stands in its place.
    postings_[row].emplace_back();
    // The "N" marks what was settled before the opening. Unlike "P", it does not stop
    // settlements() from adding later payments to the row.
    if (zero_record || info.kiegy != 0 || info.dkiegy != 0) store_.add({row, "", info.kiegy, "N", "", "", info.dkiegy});
  }
}

// Completes each live row with its exchange differences and its payments dated up to the cutoff,
// then sets its class. Rows are visited by record number, so no order on the invoice table is
// needed.
void VszList::settlements(framework::OwnerScope& tables, posting::InvoiceQueries& queries) {
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "VSZL1_TETEL");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  // Tag hivszam holds the reference, then the journal's kind letter: one walk over a
  // reference's entries meets its exchange differences (the kind of the list's invoices, in
  // record order as tag nnhivszam has them) and its bank and cash settlements.
  index.set_order("hivszam");
  const char letter = answers_.kind == 1 ? 'E' : 'S';
  const char* const value_field = answers_.currency ? "ERTEK3" : "ERTEK1";
  for (std::uint32_t row = 1; row <= szla_->record_count(); ++row) {
    szla_->go_to(row);
    if (szla_->deleted()) continue;
    const std::vector<Settlement>& first = store_.of(row);
    // Decided before the walk, because the walk itself adds to this row's settlements.
    const bool settled_by_itself = !first.empty() && first.front().tazon == "P";
    const std::string reference = stored_text(*szla_, "HIVSZAM");
    const std::string key = reference_key(reference);
    bool any_of_kind = false;  // an entry of the invoices' kind: the exchange sum is written
    double exchange = 0;
    if (!alltrim(reference).empty() && index.seek(key)) {
      for (; !tetel.eof(); tetel.skip()) {
        const std::string current = index.current_key();
        if (current.compare(0, key.size(), key) != 0) break;
        framework::TURELMET_TICK();
        // The character right after the reference in the key is the journal's kind letter.
        if (current.size() > key.size() && current[key.size()] == letter) {
          any_of_kind = true;
          if (exchange_document(stored_text(tetel, "BIZTIP")) && stored_text(tetel, "KELTE") <= answers_.cutoff) {
            exchange += queries.entry(tetel).arfkulonb;
            if (!answers_.currency) postings_[row].push_back(alltrim(stored_text(tetel, "TAZON")));
          }
        }
        // A row paid by itself still collects its exchange differences above, but no payments.
        if (settled_by_itself) continue;
        const std::string naplo = alltrim(stored_text(tetel, "NAPLO"));
        if (naplo.empty() || (naplo[0] != 'B' && naplo[0] != 'P') || stored_text(tetel, "KELTE") > answers_.cutoff) continue;
        const posting::szamlainfo info = queries.entry(tetel);
        store_.add({row, naplo, info.brutto, alltrim(stored_text(tetel, "TAZON")), alltrim(stored_text(tetel, "BIZSZAM")),
                    stored_text(tetel, "KELTE"), info.dbrutto});
      }
    }
    szla_->go_to(row);
    if (any_of_kind) szla_->put(value_field, Value::number(szla_->get(value_field).as_number() + exchange, 2));
    // The class comes after the exchange sum is written, because value() reads it back in the
    // forint list: 1000 with a difference of 50 and 1000 paid is class "2", not "4".
    szla_->put("JEL", Value(settlement_class(value(), settled())));
    szla_->unlock();
  }
}

// Clears the row together with its settlements and postings, so no sum can pick them up later. The
// reference map keeps its entry, so rows may be dropped only after the documents are read.
void VszList::drop(std::uint32_t row) {
  szla_->go_to(row);
  szla_->blank_and_delete();
  szla_->unlock();
  store_.drop(row);
  postings_.erase(row);
}

void VszList::build(const VszSteps& steps) {
  add_owners();
  const posting::QueryTables held;
  // The entries' values with the document signs read once for the run, not per entry.
  posting::InvoiceQueries queries;
  framework::OwnerScope tables("VSZLISTA.VSZL1.BUILD");
  keep_ = steps.keep;
  rejected_.clear();
  // The order decides the heading: the list's own journals come first, then cash, then the
  // opening, and the first document of a reference sets date, owner and currency for the row.
  read_invoices(tables, queries, answers_.kind == 1 ? 'E' : 'S');
  if (steps.cash_invoices) read_invoices(tables, queries, 'P');
  if (steps.opening) read_opening(tables, steps.opening_zero);
  keep_ = {};
  auto drop_unless = [this](const auto& keep) {
    for (std::uint32_t row = 1; row <= szla_->record_count(); ++row) {
      szla_->go_to(row);
      if (!szla_->deleted() && !keep(*szla_)) drop(row);
    }
  };
  // Rejected rows go before settlements(), so no payments are gathered for them.
  if (!rejected_.empty()) drop_unless([this](rt::dbf::WorkArea& row) { return !rejected_.contains(row.recno()); });
  rejected_.clear();
  settlements(tables, queries);
  // This test needs the finished JEL and the filled store, so it can only run after settlements().
  if (steps.keep_settled) drop_unless([&](rt::dbf::WorkArea& row) { return steps.keep_settled(row, store_); });
  make_tags();
  framework::area_index(*szla_).set_order("kelte");
  szla_->go_top();
}

}  // namespace ledger
