// The invoice information objects.
#include "posting/szamlainfo.h"

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "masterdata/biztip.h"
#include "posting/field_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_arf.h"

namespace posting {

namespace {

using rt::core::alltrim;
using rt::core::padr;
using rt::core::round_half_away;

//! The numeric value of a rate code ("27" is 27; a code without digits, such as "AM", is 0).
double rate_of(const std::string& code) { return rt::core::val(alltrim(code)).value; }

}  // namespace

//! The sign letter of every document type, read once per query (the table is a handful of rows).
//! Outside the anonymous namespace, as each query (SzamlainfoQuery) holds one.
class DocumentSigns {
 public:
  explicit DocumentSigns(framework::OwnerScope& tables) {
    rt::dbf::WorkArea& biztip = tables.open("biztip", framework::data_state().PATH1, "SZI_BIZTIP");
    for (biztip.go_top(); !biztip.eof(); biztip.skip())
      signs_.emplace(biztip.get("KOD").as_text(), biztip.get("ELOJEL").as_text());
  }
  //! A document of `type` in `journal` counts negative (BELOJEL's rule, `biztip` read once).
  //! The answer depends on the type and the journal alone: a query asks it of every entry, of
  //! a handful of pairs, so each pair is worked out once.
  bool negative(const std::string& type, const std::string& journal) const {
    std::pair<std::string, std::string> asked{type, journal};
    if (const auto known = answers_.find(asked); known != answers_.end()) return known->second;
    const auto it = signs_.find(type);
    const bool answer =
        masterdata::sign_in_journal(it != signs_.end() ? it->second : std::string(), type, journal) == "-";
    answers_.emplace(std::move(asked), answer);
    return answer;
  }

 private:
  std::map<std::string, std::string> signs_;
  mutable std::map<std::pair<std::string, std::string>, bool> answers_;
};

//! A line table (tart or kov) with the places of the fields sum_side reads, found at its first
//! sum and kept for the query: the quick search sums the sides of a few thousand entries. A
//! character field's stored bytes are its text. Outside the anonymous namespace, as each query
//! holds two.
struct SideTable {
  explicit SideTable(rt::dbf::WorkArea& lines, bool shared = false) : area(lines), shared(shared) {}
  void find() {
    if (tazon >= 0) return;
    szamla = field_at(area, "SZAMLA");
    ertek = field_at(area, "ERTEK");
    dertek = field_at(area, "DERTEK");
    mnb = field_at(area, "MNB_FT");
    tazon = field_at(area, "TAZON");
    const auto decimal = [&](int pos) {
      const char type = area.structure().field(static_cast<std::size_t>(pos)).type;
      return type == 'N' || type == 'F';
    };
    in_place = decimal(ertek) && decimal(dertek) && decimal(mnb);
  }
  //! The value of amount field `pos` as get() gives it. The amounts are decimal fields in the
  //! tables as shipped: their bytes are parsed where they stand, as get() parses them, without
  //! the value made around the number (three on every line of every entry a search sums).
  double amount(int pos) const {
    return in_place ? rt::core::parse_field_number(area.raw(pos)) : area.get(pos).as_number();
  }
  rt::dbf::WorkArea& area;
  //! The area is a caller's, which others move between sums: its order is set before a seek.
  bool shared = false;
  int tazon = -1, szamla = -1, ertek = -1, dertek = -1, mnb = -1;
  bool in_place = false;
};

//! A field of tetel that collect reads on every entry, its place kept from the last area it was
//! read from. The place is confirmed by the name found there (cheaper than looking the name up,
//! and right for whichever area on tetel is read: the query's own or a caller's); a character
//! field's stored bytes are its text, as get() gives it. Outside the anonymous namespace, as
//! each query holds a set.
struct EntryField {
  const char* name;
  int pos = -1;
  std::string text(rt::dbf::WorkArea& area) {
    const rt::dbf::Structure& fields = area.structure();
    if (pos < 0 || static_cast<std::size_t>(pos) >= fields.size() || fields.field(static_cast<std::size_t>(pos)).name != name)
      pos = field_at(area, name);
    if (fields.field(static_cast<std::size_t>(pos)).type != 'C') return area.get(pos).as_text();
    return std::string(area.raw(pos));
  }
};

struct EntryFields {
  EntryField tazon{"TAZON"}, biztip{"BIZTIP"}, afamod{"AFAMOD"}, afakulcs{"AFAKULCS"}, naplo{"NAPLO"};
  EntryField dnem{"DNEM"}, storno{"STORNO"}, st_tt{"ST_TT"};  // what an entry's answer reads besides
};

namespace {

bool vat_account(std::string_view account) {
  return account.compare(0, 3, "466") == 0 || account.compare(0, 3, "467") == 0;
}

struct Side {
  double total = 0, dtotal = 0, central = 0;  // T, TD, M
  double vat = 0, dvat = 0, central_vat = 0;  // V, VD, VM
};

//! The lines of one side of entry `id`; the central-bank value of a line without one is its
//! forint value.
Side sum_side(SideTable& table, const std::string& id) {
  Side s;
  rt::dbf::WorkArea& lines = table.area;
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  if (table.shared && index.order_name() != "TAZON") index.set_order("tazon");
  index.seek(id, true);
  table.find();
  for (; !lines.eof() && lines.raw(table.tazon) == id; lines.skip()) {
    const double ertek = table.amount(table.ertek), dertek = table.amount(table.dertek);
    const double mnb = table.amount(table.mnb);
    const double central = mnb != 0 ? mnb : ertek;
    s.total += ertek;
    s.dtotal += dertek;
    s.central += central;
    if (vat_account(lines.raw(table.szamla))) {
      s.vat += ertek;
      s.dvat += dertek;
      s.central_vat += central;
    }
  }
  return s;
}

EntryValues collect(rt::dbf::WorkArea& tetel, SideTable& tart, SideTable& kov, const DocumentSigns& signs,
                    EntryFields& fields) {
  const std::string id = fields.tazon.text(tetel);
  const Side debit = sum_side(tart, id);
  double v = debit.vat, vd = debit.dvat, vm = debit.central_vat;
  if (v == 0) {
    // A sales invoice has its VAT on the credit side only.
    const Side credit = sum_side(kov, id);
    v = credit.vat;
    vd = credit.dvat;
    vm = credit.central_vat;
  }
  v = round_half_away(v, 0);
  vm = round_half_away(vm, 0);
  EntryValues e;
  const std::string type = fields.biztip.text(tetel);
  if (services::ARF_KUL_TETEL(type)) {
    e.arfkulonb = debit.total;
  } else {
    e.netto = debit.total - v;
    e.afa = v;
    e.dnetto = debit.dtotal - vd;
    e.dafa = vd;
    e.afa_afa = vm;
    const std::string category = alltrim(fields.afamod.text(tetel));
    if (!category.empty()) {
      const double rate = rate_of(fields.afakulcs.text(tetel));
      const double vat = std::fabs(vm);
      if (category == "BT" || category == "BG") {
        e.afa_netto = rate == 0 ? 0 : round_half_away(vat * 100 / rate, 0);
      } else {
        // Of a category starting with "I" the gross is the one the VAT was taken out of.
        const double gross = category[0] == 'I' && rate != 0
                                 ? round_half_away(vat * 100 / (100 - 10000 / (100 + rate)), 2)
                                 : std::fabs(debit.central);
        e.afa_netto = round_half_away(gross - vat, 0);
      }
      // A credit note written with negative amounts declares the negative of its positive
      // twin's base, as its VAT is the negative of the twin's: the VAT's size taken from a
      // negative gross would count it twice (-12,700 - 2,700 for a base of -10,000).
      if (debit.central < 0) e.afa_netto = -e.afa_netto;
    }
  }
  if (signs.negative(type, fields.naplo.text(tetel))) {
    for (double* x : {&e.netto, &e.afa, &e.dnetto, &e.dafa, &e.arfkulonb, &e.afa_netto, &e.afa_afa}) *x = -*x;
  }
  return e;
}

}  // namespace

//! The tables of one query, opened in its own name under aliases of its own, so a caller
//! standing on TETEL keeps its record, and closed when the query ends.
struct SzamlainfoQuery {
  //! `owner` names the scope: a query held for a run (InvoiceQueries) has a name of its own, so
  //! the single queries inside the run, closing what "SZAMLAINFO" opened, leave its areas be.
  explicit SzamlainfoQuery(std::string owner = "SZAMLAINFO") : tables(std::move(owner)) {}
  //! The lines read through the caller's areas `lines` (tart, kov) instead of areas of its own.
  SzamlainfoQuery(std::string owner, const InvoiceQueries::Lines& lines)
      : tables(std::move(owner)), tart(lines.tart), kov(lines.kov), tart_lines{tart, true}, kov_lines{kov, true} {}

  framework::OwnerScope tables;
  rt::dbf::WorkArea& tetel = open("tetel", "SZI_TETEL", "tazon");
  rt::dbf::WorkArea& tart = open("tart", "SZI_TART", "tazon");
  rt::dbf::WorkArea& kov = open("kov", "SZI_KOV", "tazon");
  DocumentSigns signs{tables};
  SideTable tart_lines{tart}, kov_lines{kov};
  EntryFields entry_fields;

  rt::dbf::WorkArea& open(const char* table, const char* alias, const char* order) {
    rt::dbf::WorkArea& area = tables.open(table, framework::data_state().PATH1, alias);
    framework::area_index(area).set_order(order);
    return area;
  }
  EntryValues values() { return collect(tetel, tart_lines, kov_lines, signs, entry_fields); }

  //! The document number of entry `id`, none when the id is blank or not stored. The
  //! current entry's record is kept.
  std::optional<std::string> document_number(const std::string& id) {
    if (alltrim(id).empty()) return std::nullopt;
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    const std::uint32_t here = tetel.recno();
    const std::string order = index.order_name();
    index.set_order("tazon");
    std::optional<std::string> number;
    if (index.seek(id, true)) number = rt::core::rtrim(tetel.get("BIZSZAM").as_text());
    index.set_order(order);
    tetel.go_to(here);
    return number;
  }
  //! The reversal links of the current entry of `entry` (an area on tetel): the entry
  //! reversing it, else the one it reverses.
  void links(rt::dbf::WorkArea& entry, szamlainfo& info) {
    const std::string storno = entry_fields.storno.text(entry), reversed = entry_fields.st_tt.text(entry);
    if (!alltrim(storno).empty()) info.korrekcio = document_number(storno);
    else if (!alltrim(reversed).empty()) info.elozmeny = document_number(reversed);
  }
};

namespace {

std::string kind_reference_key(std::string_view reference, char kind) {
  return padr(rt::core::upper(reference), 30) + kind;
}

//! Steps through the entries of `kind` with `reference` on order hivszam; false when none.
template <class Fn>
bool each_entry(rt::dbf::WorkArea& tetel, std::string_view reference, char kind, Fn fn) {
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("hivszam");
  const std::string key = kind_reference_key(reference, kind);
  if (!index.seek(key, true)) return false;
  for (bool first = true; !tetel.eof() && index.current_key() == key; tetel.skip(), first = false) fn(first);
  return true;
}

//! The net, VAT and gross of `e` added: what a payment adds.
void add_gross(szamlainfo& info, const EntryValues& e) {
  info.netto += e.netto;
  info.afa += e.afa;
  info.dnetto += e.dnetto;
  info.dafa += e.dafa;
  info.brutto += e.netto + e.afa;
  info.dbrutto += e.dnetto + e.dafa;
}

void add(szamlainfo& info, const EntryValues& e) {
  add_gross(info, e);
  info.arfkulonb += e.arfkulonb;
  info.afa_netto += e.afa_netto;
  info.afa_afa += e.afa_afa;
}

void round_amounts(szamlainfo& info) {
  for (double* x : {&info.netto, &info.afa, &info.dnetto, &info.dafa, &info.brutto, &info.dbrutto, &info.arfkulonb,
                    &info.afa_afa, &info.afa_netto})
    *x = round2(*x);
}

//! `tetel_ertek` of the entry at the current record of `entry` (an area on tetel, perhaps
//! not q's own).
void entry_of(SzamlainfoQuery& q, rt::dbf::WorkArea& entry, szamlainfo& info) {
  info.dnem = q.entry_fields.dnem.text(entry);
  q.links(entry, info);
  const EntryValues e = collect(entry, q.tart_lines, q.kov_lines, q.signs, q.entry_fields);
  info.netto = round2(e.netto);
  info.afa = round2(e.afa);
  info.dnetto = round2(e.dnetto);
  info.dafa = round2(e.dafa);
  info.brutto = info.netto + info.afa;
  info.dbrutto = info.dnetto + info.dafa;
  info.arfkulonb = e.arfkulonb;
  info.afa_netto = e.afa_netto;
  info.afa_afa = e.afa_afa;
}

//! `szamla_ertek` of `reference` without the opening, added into `info`; false when no kind
//! has the reference.
bool invoice_of(SzamlainfoQuery& q, std::string_view reference, szamlainfo& info) {
  for (char kind : {'E', 'S', 'V', 'P'}) {
    const bool found = each_entry(q.tetel, reference, kind, [&](bool first) {
      if (first) {
        info.dnem = q.tetel.get("DNEM").as_text();
        info.pforg = q.tetel.get("PFORG").as_text();
        q.links(q.tetel, info);
      }
      // A cash or general entry without a VAT category only settles or rebooks the invoice.
      if ((kind == 'P' || kind == 'V') && alltrim(q.tetel.get("AFAMOD").as_text()).empty()) return;
      add(info, q.values());
    });
    if (found) return true;
  }
  return false;
}

//! `szamla_kiegy` of `reference` without the opening.
void settled_of(SzamlainfoQuery& q, std::string_view reference, szamlainfo& info) {
  for (char kind : {'B', 'P'}) {
    each_entry(q.tetel, reference, kind, [&](bool first) {
      if (first) info.dnem = q.tetel.get("DNEM").as_text();
      add_gross(info, q.values());
    });
  }
  round_amounts(info);
}

}  // namespace

bool forintos(std::string_view dnem) {
  const std::string d = alltrim(dnem);
  return d.empty() || d == "HUF";
}

struct EntrySums::Held {
  Held(rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov) : debit(tart), credit(kov) {}
  framework::OwnerScope tables{"SZAMLAINFO.KIGYUJT"};
  const DocumentSigns signs{tables};
  SideTable debit, credit;
  EntryFields fields;
};

EntrySums::EntrySums(rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov) : held_(std::make_unique<Held>(tart, kov)) {}

EntrySums::~EntrySums() = default;

EntryValues EntrySums::of(rt::dbf::WorkArea& tetel) {
  framework::TraceFrame frame("KIGYUJT");
  return collect(tetel, held_->debit, held_->credit, held_->signs, held_->fields);
}

EntryValues KIGYUJT(rt::dbf::WorkArea& tetel, rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov) {
  framework::TraceFrame frame("KIGYUJT");
  return EntrySums(tart, kov).of(tetel);
}

szamlainfo& szamlainfo::szamla_ertek(std::string_view reference, bool with_opening) {
  framework::TraceFrame frame("SZAMLAINFO.SZAMLA_ERTEK");
  bool found = false;
  {
    SzamlainfoQuery q;
    found = invoice_of(q, reference, *this);
  }
  if (!found && with_opening) {
    nyitoanalinfo opening;
    opening.nyitoanal_ertek(reference);
    if (opening.dnem) {
      netto = opening.netto;
      afa = opening.afa;
      dnetto = opening.dnetto;
      dafa = opening.dafa;
      brutto = opening.brutto;
      dbrutto = opening.dbrutto;
      arfkulonb = opening.arfkulonb;
      dnem = opening.dnem;
      pforg = opening.pforg;
      afa_netto = opening.szamla_netto;
      afa_afa = opening.szamla_afa;
    }
  }
  round_amounts(*this);
  return *this;
}

szamlainfo& szamlainfo::tetel_ertek(std::string_view id) {
  framework::TraceFrame frame("SZAMLAINFO.TETEL_ERTEK");
  SzamlainfoQuery q;
  if (!framework::area_index(q.tetel).seek(padr(id, 6), true)) return *this;
  entry_of(q, q.tetel, *this);
  return *this;
}

szamlainfo& szamlainfo::szamla_kiegy(std::string_view reference, bool with_opening) {
  framework::TraceFrame frame("SZAMLAINFO.SZAMLA_KIEGY");
  {
    SzamlainfoQuery q;
    settled_of(q, reference, *this);
  }
  if (with_opening) {
    nyitoanalinfo opening;
    opening.nyitoanal_ertek(reference);
    if (opening.dnem) {
      brutto = round2(brutto + opening.kiegy);
      if (dnem && *opening.dnem == *dnem) dbrutto = round2(dbrutto + opening.dkiegy);
    }
  }
  return *this;
}

nyitoanalinfo& nyitoanalinfo::nyitoanal_ertek(std::optional<std::string_view> reference) {
  framework::TraceFrame frame("NYITOANALINFO.NYITOANAL_ERTEK");
  framework::OwnerScope tables("NYITOANALINFO");
  const auto& company = framework::data_state().PATH1;
  rt::dbf::WorkArea* fej = nullptr;
  if (reference) {
    fej = &tables.open("anal_fej", company, "SZI_ANAL_FEJ");
    rt::dbf::AreaIndex& index = framework::area_index(*fej);
    index.set_order("hivszam");
    if (!index.seek(padr(rt::core::upper(*reference), 30), true)) return *this;
  } else {
    fej = rt::dbf::workspace().find("ANAL_FEJ");
    if (fej == nullptr || fej->eof()) return *this;
  }
  kiegy = fej->get("KIEGY").as_number();
  dkiegy = fej->get("DKIEGY").as_number();
  v_sz = fej->get("V_SZ").as_text();
  arfkulonb = fej->get("ARFKULONB").as_number();
  dnem = fej->get("DNEM").as_text();
  pforg = fej->get("PFORG").as_text();
  pf_afa = fej->get("PF_AFA").as_number();
  const std::string invoice = fej->get("NY_FEJAZON").as_text();

  rt::dbf::WorkArea& tet = tables.open("anal_tet", company, "SZI_ANAL_TET");
  rt::dbf::AreaIndex& index = framework::area_index(tet);
  index.set_order("ny_fejazon");
  for (index.seek(invoice); !tet.eof() && tet.get("NY_FEJAZON").as_text() == invoice; tet.skip()) {
    const double line_net = tet.get("NETTO").as_number(), line_vat = tet.get("AFA").as_number();
    netto += line_net;
    afa += line_vat;
    dnetto += tet.get("DNETTO").as_number();
    dafa += tet.get("DAFA").as_number();
    const std::string category = alltrim(tet.get("AFAMOD").as_text());
    if (category != "BT" && category != "BG") {
      szamla_netto += line_net;
      szamla_afa += line_vat;
      continue;
    }
    // The return wants the full VAT of a margin-scheme line: taken out of its gross again.
    const double rate = rate_of(tet.get("AFAKULCS").as_text());
    const double gross = std::fabs(line_net + line_vat);
    const double vat = rate == 0 ? 0 : round_half_away(gross * (1 - 100 / (100 + rate)), 0);
    const double sign = line_net > 0 ? 1 : -1;
    szamla_netto += sign * round_half_away(gross - vat, 2);
    szamla_afa += sign * vat;
  }
  for (double* x : {&netto, &afa, &dnetto, &dafa, &szamla_netto, &szamla_afa}) *x = round_half_away(*x, 2);
  brutto = netto + afa;
  dbrutto = dnetto + dafa;
  return *this;
}

QueryTables::QueryTables() : tables_(std::make_unique<framework::OwnerScope>("SZAMLAINFO.TABLAK")) {
  const auto& company = framework::data_state().PATH1;
  for (const auto& [table, alias] : {std::pair{"tetel", "SZI_TETEL"}, std::pair{"tart", "SZI_TART"},
                                     std::pair{"kov", "SZI_KOV"}, std::pair{"biztip", "SZI_BIZTIP"},
                                     std::pair{"anal_fej", "SZI_ANAL_FEJ"}, std::pair{"anal_tet", "SZI_ANAL_TET"}})
    tables_->open(table, company, alias);
}

QueryTables::~QueryTables() = default;

InvoiceQueries::InvoiceQueries() : query_(std::make_unique<SzamlainfoQuery>("SZAMLAINFO.SOROZAT")) {}

InvoiceQueries::InvoiceQueries(const Lines& lines)
    : query_(std::make_unique<SzamlainfoQuery>("SZAMLAINFO.SOROZAT", lines)) {}

InvoiceQueries::~InvoiceQueries() = default;

szamlainfo InvoiceQueries::entry(rt::dbf::WorkArea& tetel) {
  szamlainfo info;
  entry_of(*query_, tetel, info);
  return info;
}

namespace {

//! Steps through every entry of `reference` on tag hivszam, one seek for all its kinds, in the
//! tag's order (kind, then record): fn(kind, first) with q.tetel on the entry, `first` the
//! first entry of its kind.
template <class Fn>
void each_of_reference(SzamlainfoQuery& q, std::string_view reference, Fn fn) {
  // Tag hivszam holds the 30 characters of the reference, then the kind.
  const std::string key = padr(rt::core::upper(reference), 30);
  rt::dbf::AreaIndex& index = framework::area_index(q.tetel);
  // A run of references keeps the order it set for the first: setting it makes a new one.
  if (index.order_name() != "HIVSZAM") index.set_order("hivszam");
  // The tag's key, upper(hivszam) + left(naplo,1), made from the record's bytes as the index
  // makes it (852 capitals), not asked of the index: that evaluates the expression anew.
  const int hivszam = field_at(q.tetel, "HIVSZAM"), naplo = field_at(q.tetel, "NAPLO");
  char kind = 0;
  if (!index.seek(key)) return;
  for (; !q.tetel.eof(); q.tetel.skip()) {
    // Its bytes are taken one by one as the key is compared, not made into a text first.
    const std::string_view ref = q.tetel.raw(hivszam), journal = q.tetel.raw(naplo).substr(0, 1);
    const auto current = [&](std::size_t i) {
      return i < ref.size() ? static_cast<char>(rt::core::upper_char(static_cast<unsigned char>(ref[i])))
                            : journal[i - ref.size()];
    };
    const std::size_t size = ref.size() + journal.size();
    std::size_t same = 0;
    while (same < key.size() && same < size && current(same) == key[same]) ++same;
    if (same < key.size()) break;
    const char k = size > key.size() ? current(key.size()) : ' ';
    const bool first = k != kind;
    kind = k;
    fn(k, first);
    // The next reference's first entry lies anywhere in the table: when the index pages say
    // the next key is another reference's, the walk ends without reading its record.
    if (const auto next = index.key_after(); next && next->substr(0, key.size()) != key) break;
  }
}

}  // namespace

InvoiceQueries::ReferenceValues InvoiceQueries::of_reference(std::string_view reference) {
  SzamlainfoQuery& q = *query_;
  ReferenceValues out;
  // A longer text than the tag's 30 characters names no entry of nnhivszam's, whose key is the
  // kind and the whole reference.
  const bool whole = reference.size() <= 30;
  each_of_reference(q, reference, [&](char k, bool first) {
    if (k == 'B' || k == 'P') {
      // settled_of: each kind's first entry gives the currency.
      if (first) out.settled.dnem = q.entry_fields.dnem.text(q.tetel);
      add_gross(out.settled, q.values());
    } else if ((k == 'E' || k == 'S' || k == 'V') && whole && services::ARF_KUL_TETEL(q.tetel.get("BIZTIP").as_text())) {
      out.arfkulonb.push_back(q.values().arfkulonb);
    }
  });
  round_amounts(out.settled);
  return out;
}

InvoiceQueries::InvoiceAndSettled InvoiceQueries::invoice_and_settled(std::string_view reference) {
  SzamlainfoQuery& q = *query_;
  InvoiceAndSettled out;
  // invoice_of takes the first kind of "E", "S", "V", "P" that has the reference; the walk
  // meets them as "E", "P", "S", "V", so each is summed apart until the kinds before it in
  // that choice are known to be absent: a kind found, those after it are only stepped over.
  constexpr std::string_view kChoice = "ESVP";
  std::array<szamlainfo, 4> invoice;
  std::array<bool, 4> found{};
  const auto chosen_before = [&](std::size_t at) {
    for (std::size_t i = 0; i < at; ++i)
      if (found[i]) return true;
    return false;
  };
  each_of_reference(q, reference, [&](char k, bool first) {
    const std::size_t at = kChoice.find(k);
    const bool settles = k == 'B' || k == 'P';
    const bool may_be_invoice = at != std::string_view::npos && !chosen_before(at);
    if (at != std::string_view::npos) found[at] = true;
    if (!settles && !may_be_invoice) return;
    if (settles && first) out.settled.dnem = q.tetel.get("DNEM").as_text();
    if (may_be_invoice && first) {
      szamlainfo& info = invoice[at];
      info.dnem = q.tetel.get("DNEM").as_text();
      info.pforg = q.tetel.get("PFORG").as_text();
      q.links(q.tetel, info);
    }
    // A cash or general entry without a VAT category only settles or rebooks the invoice.
    const bool adds = may_be_invoice && !((k == 'P' || k == 'V') && alltrim(q.tetel.get("AFAMOD").as_text()).empty());
    if (!settles && !adds) return;
    const EntryValues e = q.values();
    if (settles) add_gross(out.settled, e);
    if (adds) add(invoice[at], e);
  });
  for (std::size_t i = 0; i < kChoice.size(); ++i)
    if (found[i]) {
      out.invoice = std::move(invoice[i]);
      break;
    }
  round_amounts(out.invoice);
  round_amounts(out.settled);
  return out;
}

rt::dbf::WorkArea& InvoiceQueries::tetel() { return query_->tetel; }

szamlainfo InvoiceQueries::invoice(std::string_view reference) {
  szamlainfo info;
  invoice_of(*query_, reference, info);
  round_amounts(info);
  return info;
}

szamlainfo InvoiceQueries::settled(std::string_view reference) {
  szamlainfo info;
  settled_of(*query_, reference, info);
  return info;
}

szamlaszaminfo& szamlaszaminfo::szamlaszam(std::string_view code) {
  framework::TraceFrame frame("SZAMLASZAMINFO.SZAMLASZAM");
  framework::OwnerScope tables("SZAMLASZAMINFO");
  rt::dbf::WorkArea& szamla = tables.open("szamla", framework::data_state().PATH1, "SZI_SZAMLA");
  rt::dbf::AreaIndex& index = framework::area_index(szamla);
  index.set_order("sz1");
  if (!index.seek(rt::core::upper(alltrim(code)), true)) return *this;
  tipus = szamla.get("TIPUS").as_text();
  const std::string currency = szamla.get("DNEM").as_text();
  dnem = alltrim(currency).empty() ? "HUF" : currency;
  ertmod = szamla.get("ERTMOD").as_number();
  t_ft = szamla.get("T_FT").as_number();
  k_ft = szamla.get("K_FT").as_number();
  return *this;
}

}  // namespace posting
