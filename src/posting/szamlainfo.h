// What an invoice is worth, what has been paid on it, what an open invoice of the opening
// analytics holds, and what kind of account a code is: small value objects that every list
// and check asks. A query makes a fresh object, runs one method and reads its members:
//
//   const double gross = posting::szamlainfo{}.szamla_ertek(reference, true).brutto;
//
//   Rule 1: members stand in the order below with the initial values shown. A text member
//           that nothing was found for stays without value (std::nullopt), kept apart from
//           an empty text; callers read `dnem` without value as "not found".
//   Rule 2: each method opens the tables it reads in its own name and closes them again; the
//           caller's work areas, orders, records and selection are as they were. Nothing is
//           cached between queries: a list sees what another workstation has just posted.
//   Rule 3: amounts come back rounded to 2 decimals; the VAT of an entry and its central-bank
//           VAT are whole forints before anything is derived from them.
//   Rule 4: a document typed with the sign "-" (a credit note) gives every value negated; an
//           exchange-difference document carries only its exchange difference.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::dbf {
class WorkArea;
}
namespace framework {
class OwnerScope;
}

namespace posting {

//! A currency code that means forints: blank or "HUF" (surrounding blanks ignored).
bool forintos(std::string_view dnem);

//! The values of one entry, as the invoice objects add them up.
struct EntryValues {
  double netto = 0, afa = 0;    //!< net and VAT in forints (VAT whole forints)
  double dnetto = 0, dafa = 0;  //!< the same in the entry's currency
  double arfkulonb = 0;         //!< exchange difference (exchange-difference documents only)
  double afa_netto = 0;         //!< base for the VAT return, at the central-bank rate
  double afa_afa = 0;           //!< VAT for the VAT return, at the central-bank rate
};

//! The values of the entry at the current record of `tetel`, from its lines in `tart` and
//! `kov` (both on order tazon; they are moved). The document sign is looked up in `biztip`.
EntryValues KIGYUJT(rt::dbf::WorkArea& tetel, rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov);

//! KIGYUJT over the entries of one walk (the balance letters' collection): the document signs
//! read and the places of the fields found once for its lifetime, where each KIGYUJT reads
//! and finds them anew. Each answer is the one KIGYUJT gives for the same areas.
class EntrySums {
 public:
  EntrySums(rt::dbf::WorkArea& tart, rt::dbf::WorkArea& kov);
  ~EntrySums();
  EntrySums(const EntrySums&) = delete;
  EntrySums& operator=(const EntrySums&) = delete;

  //! KIGYUJT(tetel, tart, kov).
  EntryValues of(rt::dbf::WorkArea& tetel);

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};

class szamlainfo {
 public:
  double netto = 0;
  double afa = 0;
  double dnetto = 0;
  double dafa = 0;
  std::optional<std::string> dnem;
  std::optional<std::string> pforg;
  double brutto = 0;
  double dbrutto = 0;
  double arfkulonb = 0;
  double afa_afa = 0;
  double afa_netto = 0;
  std::optional<std::string> korrekcio;  //!< document number of the entry reversing the invoice
  std::optional<std::string> elozmeny;   //!< document number of the entry the invoice reverses

  //! The invoice of `reference`: the entries of the first journal kind of "E", "S", "V",
  //! "P" that has the reference ("P" and "V" entries without a VAT category left out); when
  //! none has it and `with_opening`, the open invoice of the opening analytics.
  szamlainfo& szamla_ertek(std::string_view reference, bool with_opening);
  //! The values of entry `id`; an id not stored leaves everything as it was.
  szamlainfo& tetel_ertek(std::string_view id);
  //! The bank ("B") and cash ("P") entries of `reference`, whatever their category; with
  //! `with_opening` the amount settled before the opening adds to the gross.
  szamlainfo& szamla_kiegy(std::string_view reference, bool with_opening);
};

class nyitoanalinfo {
 public:
  double netto = 0;
  double afa = 0;
  double dnetto = 0;
  double dafa = 0;
  double brutto = 0;
  double dbrutto = 0;
  std::optional<std::string> v_sz;  //!< "E" customer, "S" supplier
  double kiegy = 0;                 //!< settled before the opening, forints
  double dkiegy = 0;                //!< settled before the opening, currency
  double arfkulonb = 0;
  std::optional<std::string> dnem;
  std::optional<std::string> pforg;
  double pf_afa = 0;
  double szamla_netto = 0;  //!< base for the VAT return
  double szamla_afa = 0;    //!< VAT for the VAT return

  //! The open invoice of `reference` in `anal_fej`; without a reference the current row of
  //! the caller's ANAL_FEJ. A reference not there leaves the object as it was.
  nyitoanalinfo& nyitoanal_ertek(std::optional<std::string_view> reference = std::nullopt);
};

//! Keeps the tables the invoice queries read open for its lifetime, so that a run of many
//! queries (a collection over every payment of a period) selects them instead of opening the
//! files anew for each. The queries keep rule 2: each still leaves the areas as it found them.
class QueryTables {
 public:
  QueryTables();
  ~QueryTables();
  QueryTables(const QueryTables&) = delete;
  QueryTables& operator=(const QueryTables&) = delete;

 private:
  std::unique_ptr<framework::OwnerScope> tables_;
};

struct SzamlainfoQuery;

//! The entry and settlement queries of one collection over many entries (the invoice quick
//! search): the tables open and the document signs read once for its lifetime, where each
//! szamlainfo query opens them and reads the signs anew. Each answer is the one the
//! szamlainfo method named gives; the caller's areas are left as they were (rule 2). Its
//! tables are held in a name of their own: single szamlainfo queries made while it lives
//! close only what they opened, and put back its areas' order and record.
class InvoiceQueries {
 public:
  InvoiceQueries();
  //! Areas on tart and kov held by the caller for a run that also writes lines through them
  //! (the line writer's): read through them, the index pages its writes changed are the ones
  //! it left decoded, where areas of the queries' own decode them again after every write.
  //! Their order and record are moved; the caller's users set their own.
  struct Lines {
    rt::dbf::WorkArea& tart;
    rt::dbf::WorkArea& kov;
  };
  explicit InvoiceQueries(const Lines& lines);
  ~InvoiceQueries();
  InvoiceQueries(const InvoiceQueries&) = delete;
  InvoiceQueries& operator=(const InvoiceQueries&) = delete;

  //! `tetel_ertek` of the entry at the current record of `tetel` (any area on tetel).
  szamlainfo entry(rt::dbf::WorkArea& tetel);
  //! What the entries of one reference add to its invoice, from one walk over them on tag
  //! hivszam, which keeps every kind of a reference together (where asking each kind on its
  //! own costs a seek each).
  struct ReferenceValues {
    //! `tetel_ertek`(id).arfkulonb of each exchange-difference entry of kind E, S or V, in
    //! the order of tag nnhivszam (kind, then record).
    std::vector<double> arfkulonb;
    //! `szamla_kiegy`(reference, false).
    szamlainfo settled;
  };
  ReferenceValues of_reference(std::string_view reference);
  //! `szamla_ertek`(reference, false): the residue run asks it of every reference it met.
  szamlainfo invoice(std::string_view reference);
  //! `szamla_ertek`(reference, false) and `szamla_kiegy`(reference, false) from one walk over
  //! the reference's entries, each entry's lines summed once (a cash entry both settles and
  //! may be the invoice): the residue run asks both of every reference it met.
  struct InvoiceAndSettled {
    szamlainfo invoice;
    szamlainfo settled;
  };
  InvoiceAndSettled invoice_and_settled(std::string_view reference);
  //! `szamla_kiegy`(reference, false) alone, for a caller that needs no other kind.
  szamlainfo settled(std::string_view reference);
  //! The queries' own area on tetel, for a collection that walks the entries it asks about:
  //! one open and one map of the table instead of two, so a record both read is read from
  //! one page. The walk sets its order and record; of_reference, invoice and settled move it,
  //! entry() leaves it where it stood.
  rt::dbf::WorkArea& tetel();

 private:
  std::unique_ptr<SzamlainfoQuery> query_;
};

class szamlaszaminfo {
 public:
  std::optional<std::string> tipus;
  std::string dnem;
  double ertmod = 0;
  double t_ft = 0;
  double k_ft = 0;

  //! The chart's data of account `code`; "HUF" for an account without a currency. A code not
  //! in the chart leaves the object as it was.
  szamlaszaminfo& szamlaszam(std::string_view code);
};

}  // namespace posting
