// The customer and supplier invoice lists: one row per invoice reference of a period with its
// settlements up to a cut-off, classed as unsettled, underpaid, overpaid or settled, shown in
// a browse that narrows, groups, shows the postings and the settlements behind a row.
//
// Three stages as the trial balances (fkivonat.h): the dialogue fills VszAnswers; the invoice
// object VszList fills `szla`, the settlement store, the posting list and the left-out text
// without a screen; the browse shows them. The aging list reuses the store and its helpers.
//
//   Rule 1: a reference is matched upper-cased, trimmed and padded to the tags' 30 letters; an
//           existing row keeps the dates, number and owner of the first document that made it.
//   Rule 2: on bases 1 and 3 invoices are read from the kind letter + the period's start, on
//           basis 2 (due date) from the kind letter alone; reading stops at the first basis
//           date after the period's end, before any reference test, so the left-out text names
//           only entries that would otherwise be listed.
//   Rule 3: the class compares whole cents (values rounded to 2 decimals): s = 0 and v != 0
//           "1"; |s| < |v| "2"; v = s "4"; |s| > |v| "3"; none of them (equal size, opposite
//           sign) leaves it empty.
//   Rule 4: the settlement store keeps every record of a row in order, without a cap; the keys
//           are the row number as 6 digits and a sequence from "0001" (wider past 9999).
//   Rule 5: narrowing and grouping are work-area filter predicates, never expression text, so
//           no partner code can break them.
//   Rule 6: nothing is written to company tables; `szla` and `szamlak` are work tables of the
//           list object and go with it.
//   Rule 9: `szla` has no tags while it is built: its rows are only appended, filled and
//           dropped in record order, a reference finds its row through a map in memory (the
//           key the tag "hivszam" would hold), and the three tags are built once, from the
//           finished table, before anything reads it in an order. Upkeep of three tags on
//           every write cost a third of a big aging list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace framework {
class OwnerScope;
}
namespace masterdata {
struct ScreenAction;
}
namespace rt::dbf {
class WorkArea;
}
namespace rt::core {
class Value;
}
namespace posting {
class InvoiceQueries;
}

namespace ledger {

//! The answers of the invoice list's dialogue.
struct VszAnswers {
  int kind = 1;   //!< 1 customers ("E" journals), 2 suppliers ("S")
  int basis = 1;  //!< 1 invoice date, 2 due date, 3 performance date
  std::string from, to;  //!< yyyymmdd; on basis 2 both the due date
  std::string cutoff;    //!< settlements dated up to this count
  bool by_accounts = true;
  bool currency = false;
  //! Trimmed codes of the chosen accounts or partners: the middle stage writes them to its
  //! `szamlak` when the dialogue has not (posttool).
  std::vector<std::string> owners;
};

//! One settlement of an invoice row (a record of the store).
struct Settlement {
  std::uint32_t row = 0;  //!< `szla` record number
  std::string naplo;      //!< journal of the settling entry; "" from the opening analytics
  double amount = 0;      //!< forints
  std::string tazon;      //!< entry id; "P" a cash invoice's own payment; "N" opening analytics
  std::string bizszam;
  std::string kelte;
  double damount = 0;  //!< currency
};

//! The settlement store (rule 4).
class SettlementStore {
 public:
  void clear() { rows_.clear(); }
  void add(const Settlement& s) { rows_[s.row].push_back(s); }
  //! Forgets every record of `row` (a row the list drops).
  void drop(std::uint32_t row) { rows_.erase(row); }
  //! The records of row `row` in sequence order (empty when none).
  const std::vector<Settlement>& of(std::uint32_t row) const;
  //! The key the next record of `row` takes: its number as 6 digits and the sequence.
  std::string KULCSKEPZES(std::uint32_t row) const;
  //! The sum of the forint (3) or currency (7) amounts of `row`'s records, rounded to 2.
  double KIEGYOSSZ(int element, std::uint32_t row) const;

 private:
  std::map<std::uint32_t, std::vector<Settlement>> rows_;
};

//! The class of a value v and a settled sum s (rule 3).
std::string settlement_class(double v, double s);

//! `MCS`: the text of a grouping code 0 to 6.
std::string MCS(int grouping);

//! Which steps of the building run: the invoice list runs them all as its dialogue answered;
//! the aging list leaves out the cash journals' invoices and tests its band on each row.
struct VszSteps {
  bool opening = false;        //!< the opening analytics are read
  bool cash_invoices = true;   //!< the "P" journals' invoices (settled by their own entry)
  //! An opening row's settlement record is kept also when it is 0 (the aging list's "Nyitó").
  bool opening_zero = false;
  //! Tested on each row as its first document has filled it (reference, dates, number, owner;
  //! no values yet), so it reads only those fields: a row it rejects takes no values from its
  //! documents, and is dropped once the invoices and the opening rows are read, before the
  //! exchange differences and settlements. Empty: every row stays.
  std::function<bool(rt::dbf::WorkArea& szla)> keep;
  //! Tested on each row once its settlements are gathered (its value and the store's records
  //! of it given): a row it rejects is dropped before the tags are built. Empty: every row stays.
  std::function<bool(rt::dbf::WorkArea& szla, const SettlementStore& store)> keep_settled;
};

//! The invoice object: `szla` and `szamlak` (work tables in its own scope), the store, the
//! posting list and the left-out text of one run.
class VszList {
 public:
  explicit VszList(const VszAnswers& answers);
  ~VszList();
  VszList(const VszList&) = delete;
  VszList& operator=(const VszList&) = delete;

  //! The opening-analytics question applies: the period starts on the first day of its
  //! business year and `anal_fej` holds a matching open invoice.
  bool opening_question_applies();
  //! Steps 3 to 8: fills `szla`, the store and the posting list.
  void build(bool with_opening) { build(VszSteps{.opening = with_opening}); }
  void build(const VszSteps& steps);
  //! Removes row `row`: blanked and deleted, its settlements and posting-list pairs forgotten.
  void drop(std::uint32_t row);

  rt::dbf::WorkArea& szla() { return *szla_; }
  rt::dbf::WorkArea& szamlak() { return *szamlak_; }
  const VszAnswers& answers() const { return answers_; }
  SettlementStore& store() { return store_; }
  //! The ids behind row `row` in the order collected ("" for an opening-analytics row).
  std::vector<std::string> postings(std::uint32_t row) const;
  const std::string& left_out() const { return left_out_; }
  //! Shows only the rows of a grouping (1 to 4 that class, 6 every class but "4", else all)
  //! of owner `narrowing` ("" every owner), on tag `tag` from the top (rule 5).
  void set_view(int grouping, const std::string& narrowing, const std::string& tag = "kelte");
  int grouping() const { return grouping_; }
  //! The value and settled sum of the current `szla` row: forint or currency by the mode.
  double value() const;
  double settled() const;

 private:
  void add_owners();
  //! Rule 9: the tags "kelte", "hivszam" and "kod1", built once from the rows there are.
  void make_tags();
  std::string owner_of_entry(rt::dbf::WorkArea& tetel, framework::OwnerScope& tables);
  void SZAMLAFELVET(rt::dbf::WorkArea& tetel, framework::OwnerScope& tables, posting::InvoiceQueries& queries,
                    bool cash);
  void read_invoices(framework::OwnerScope& tables, posting::InvoiceQueries& queries, char letter);
  void read_opening(framework::OwnerScope& tables, bool zero_record);
  //! Steps 7 and 8: each row's exchange differences and settlements up to the cut-off, and
  //! its class.
  void settlements(framework::OwnerScope& tables, posting::InvoiceQueries& queries);
  std::uint32_t row_of(std::string_view reference, bool fresh);
  //! Fills a fresh current `szla` row from an invoice (`tetel` or `anal_fej`) and its owner
  //! (rule 1); false when the row already had its first document.
  bool first_document(rt::dbf::WorkArea& document, const std::string& owner);
  //! Whether row `row` (current) takes its documents' values: `first` when its first document
  //! has just filled it, then VszSteps::keep decides once for the row.
  bool takes_values(std::uint32_t row, bool first);
  bool owner_chosen(std::string_view code);

  VszAnswers answers_;
  std::unique_ptr<framework::OwnerScope> tables_;
  rt::dbf::WorkArea* szla_ = nullptr;
  rt::dbf::WorkArea* szamlak_ = nullptr;
  SettlementStore store_;
  // Each row's postings in the order read: a row dropped, or asked for, is found by its key
  // (the aging list drops most rows of a big company one by one).
  std::map<std::uint32_t, std::vector<std::string>> postings_;
  // Rule 9: the row of each reference key while `szla` has no tags.
  std::unordered_map<std::string, std::uint32_t> rows_of_references_;
  bool tagged_ = false;
  // VszSteps::keep while the documents are read, and the rows it rejected.
  std::function<bool(rt::dbf::WorkArea& szla)> keep_;
  std::unordered_set<std::uint32_t> rejected_;
  std::string left_out_;
  int grouping_ = 5;
};

//! `KIEGYENLITESEK`: the settlements of the current `szla` row. `with_heading`: the browse's
//! heading lines and the row are repeated (the invoice list; the aging list passes false).
void KIEGYENLITESEK(VszList& list, bool with_heading);

//! F2 of the invoice and aging browses: `KIEGYENLITESEK` on the current row.
masterdata::ScreenAction settlements_action(VszList& list, bool with_heading);

//! A date cell of a print: yyyymmdd, or the empty date.
rt::core::Value date_cell(std::string_view yyyymmdd);

//! What a `UZSOR` writes of the narrowing: "Összes kijelölt" and 60 blanks, or the code, a
//! blank and its `NEV1` from `szamlak`, padded to 75.
std::string narrowing_label(VszList& list, const std::string& narrowing);

//! `PSZVAL`: one row of `szamlak`; its KOD1 trimmed, "" on Esc.
std::string PSZVAL(rt::dbf::WorkArea& szamlak);

// ---- The printed lists ---------------------------------------------------------------------
//
//   Rule 7: a print lists the rows the browse shows (its grouping and narrowing in force),
//           by owner in the order chosen; the browse finds `szla` on tag "kelte" afterwards.
//   Rule 8: an owner's currency is its first invoice's; another currency marks it mixed, and a
//           mixed owner (or, for the grand total, a mixed list) gets no currency sums.

//! The report id of layout 1 (with settlements) or 2 (the browse's columns) in the list's
//! mode; layout 2 takes the "E" variant, with `history` set, when a shown row has a history.
std::string vsznyomt_id(VszList& list, int layout, bool& history);
//! Fills the open report tables of the print (VSZNY1 or VSZNY2) and HEADER1, HEADER2. `order`:
//! 1 invoice date, 2 document number, 3 reference, each within the owner.
void vsznyomt_rows(VszList& list, int layout, bool history, int order);
//! F10 of the browse: the two questions, the tables and the viewer.
void VSZNYOMT(VszList& list);

//! The selection's question (the aging list asks it too): true for accounts, also when the
//! partner master is empty or the answer is not `master_text`, the first.
bool ask_by_accounts(const std::string& master_text);
//! The accounts (customer or supplier ones, without subdivided ones) or partners picked into
//! the list's `szamlak` as its answers say; false, with the picker's message, when none.
bool pick_owners(VszList& list);

//! The browse of a built list (VSZL1 after building).
void vszl1_browse(VszList& list);

//! The menu rows: forint (false) or currency mode.
void VSZLISTA(bool currency);

}  // namespace ledger
