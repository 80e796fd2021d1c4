// The database check's walk over the company: the once-per-company version step and the full
// run's repairs, each step reading what the steps before it left.
//
//   Rule 1: every repair is a plain field update or delete under the record's lock, and a field
//           is written only when its value changes, so a second full run writes nothing and
//           lists only what needs the user.
//   Rule 2: a step that must look one table up while walking it collects first and repairs
//           after: under the hold each table has one area (rendbera_tables.h rule 1).
//   Rule 3: a record whose TAZON is blank is one that an interrupted write took and never
//           filled: a blank header goes before anything counts postings, a blank line is an
//           orphan, so a blank line never counts as a line of a blank header.
//   Rule 4: the gaps a workstation killed halfway can leave in the reversal links and the
//           central-bank sums are mended after the interrupted closing is removed (its
//           postings then count as missing) and before the turnovers are recomputed.
//   Rule 5: a subdivision of an account cut short (services/alabontas.h) is finished before
//           the turnovers are recomputed: the lines still on the old account move onto the new
//           one, the recompute then gives each its lines' sums, and the marker goes last.
//   Rule 6: an entry carrying an import id that no `v_szlafej` row holds is listed, never
//           repaired: it is what an invoice import cut short wrote, and the user deletes it.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "currency/rendbera.h"
#include "currency/rendbera_tables.h"
#include "currency/shared.h"
#include "framework/errorsys.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/torzs.h"
#include "posting/konyvel.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/alabontas.h"
#include "services/ujfokpr_fajl.h"

namespace currency {

using rt::core::operator""_852;

namespace {

using detail::delete_current;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

constexpr std::string_view kOwner = "RENDBERA.RENDBERAK";
//! The company key that records the day the version step ran.
constexpr std::string_view kVersionKey = "ver_3.2";

using masterdata::text;
using shared::round2;
using shared::trimmed;

//! Live records only; a blanked deleted record is nobody's.
template <class Each>
void walk(WorkArea& area, Each&& each) {
  for (area.go_top(); !area.eof(); area.skip()) {
    framework::TURELMET_TICK();
    if (!area.deleted()) each();
  }
}

//! Writes `value` into `field` of the current record under its lock when it differs (rule 1).
void put_text(WorkArea& area, std::string_view field, const std::string& value) {
  if (text(area, field) == value || trimmed(area, field) == alltrim(value)) return;
  rt::dbf::workspace().select(area.number());
  framework::REC_LOCK();
  area.put(field, Value(value));
  area.unlock();
}

bool exchange_difference_type(const std::string& biztip) {
  return biztip == "N" || biztip == "V" || biztip == "X" || biztip == "Y";
}

//! A memo read as one line: its line breaks dropped.
std::string one_line(std::string note) {
  std::erase(note, '\r');
  std::erase(note, '\n');
  return note;
}

class Check {
 public:
  explicit Check(std::vector<CheckRow>& rows) : rows_(rows), tables_(std::string(kOwner)) {}

  void version_step();
  void full_run();

 private:
  WorkArea& open(std::string_view table, std::string_view order = {}) {
    WorkArea& area = detail::open_company_table(tables_, table, "RB_" + rt::core::upper(table));
    // Natural order unless asked: a walk that deletes must not follow a key it blanks.
    if (order.empty()) framework::area_index(area).set_order(0u);
    else framework::area_index(area).set_order(order);
    return area;
  }
  void row(std::string a, std::string b, std::string c = {}) { rows_.push_back({std::move(a), std::move(b), std::move(c)}); }

  void inactive_standard_accounts();
  void blank_headers();
  void orphan_lines();
  void postings();
  void interrupted_subdivision();
  void reversal_links();
  void central_bank_sums();
  void project_shares();
  void rate_dates();
  void vat_rows();
  void imported_invoices();
  void templates();

  //! The live postings by id, read once the blank headers are gone.
  struct Posting {
    std::string naplo, kelte, teljdat, konyveles, dnem, storno, st_tt;
  };
  std::map<std::string, Posting> read_postings();
  //! The postings as reversal_links read them. No later step adds, deletes or re-dates a header
  //! (reversal_links itself writes only STORNO and NOTESZ, which no later step reads), so the
  //! rate dates and the VAT rows take them from here instead of reading `tetel` again.
  std::map<std::string, Posting> after_reversals_;

  std::vector<CheckRow>& rows_;
  framework::OwnerScope tables_;
};

// ---- The version step ---------------------------------------------------------------------------

void Check::version_step() {
  WorkArea& tetel = open("tetel", "nnkelte");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  const std::string marker = "azonosítójú könyvelési tétel árfolyam különbözete"_852;
  // The bank postings of the difference types: listed, and a note naming a posting cleared.
  for (index.seek("B"); !tetel.eof() && rt::core::left(text(tetel, "NAPLO"), 1) == "B"; tetel.skip()) {
    framework::TURELMET_TICK();
    if (tetel.deleted() || !exchange_difference_type(trimmed(tetel, "BIZTIP"))) continue;
    row(trimmed(tetel, "TAZON"), "Ezt a banki tételt ellenőrizze (bizonylat típus, esemény)"_852);
    if (one_line(text(tetel, "NOTESZ")).find(marker) != std::string::npos) put_text(tetel, "NOTESZ", "");
  }
  // The purchase, then the sales difference postings whose bank posting knows only the note.
  for (std::string_view kind : {"S", "E"}) {
    std::vector<std::pair<std::string, std::string>> unnamed;  // id, note (rule 2)
    for (index.seek(kind); !tetel.eof() && rt::core::left(text(tetel, "NAPLO"), 1) == kind; tetel.skip()) {
      framework::TURELMET_TICK();
      if (!tetel.deleted() && exchange_difference_type(trimmed(tetel, "BIZTIP")))
        unnamed.emplace_back(text(tetel, "TAZON"), one_line(text(tetel, "NOTESZ")));
    }
    for (const auto& [id, note] : unnamed) {
      index.set_order("arfkultazon");
      if (alltrim(id).empty() || index.seek(id, true)) continue;
      const std::string named = alltrim(rt::core::strtran(note, " "_852 + marker, ""));
      if (named.size() != 6 || rt::core::val(named).value == 0) continue;
      index.set_order("tazon");
      if (!index.seek(named, true)) continue;
      if (rt::core::left(text(tetel, "NAPLO"), 1) == "B" && trimmed(tetel, "ARFTAZON").empty())
        put_text(tetel, "ARFTAZON", id);
      else
        row(named, "Ehhez a tételhez több árf. kül. tétel tartozik? "_852 + alltrim(id));
    }
    index.set_order("nnkelte");
  }
  framework::CEGINFOKEZEL(kVersionKey, rt::core::dtos(rt::core::today()));
}

// ---- The full run ---------------------------------------------------------------------------------

void Check::full_run() {
  inactive_standard_accounts();
  blank_headers();
  orphan_lines();
  postings();
  for (std::string& finding : repair_interrupted_year_end()) row({}, std::move(finding));
  interrupted_subdivision();
  reversal_links();
  central_bank_sums();
  project_shares();
  SZLAKERET_RENDBERAK(false);
  SZAMLA_EGYENLEG();
  rate_dates();
  vat_rows();
  imported_invoices();
  templates();
}

void Check::interrupted_subdivision() {
  const std::optional<services::Subdivision> cut = services::pending_subdivision();
  if (!cut) return;
  const std::string from = rt::core::padr(cut->parent, 10), to = rt::core::padr(cut->child, 10);
  for (std::string_view table : services::kSubdividedTables) {
    if (!detail::company_has(table)) continue;
    WorkArea& lines = open(table, "szamla");
    rt::dbf::AreaIndex& index = framework::area_index(lines);
    // The tag follows the change: seek again until no row is left on the old account.
    while (index.seek(from, true) && !lines.eof()) put_text(lines, "SZAMLA", to);
  }
  row(cut->child, "Megszakadt főkönyvi számla alábontás befejezve, a tételek átkerültek: "_852 + cut->parent +
                      " -> " + cut->child);
  services::unmark_subdivision();
}

void Check::inactive_standard_accounts() {
  WorkArea& szamla = open("szamla");
  walk(szamla, [&] {
    const std::string eredeti = trimmed(szamla, "EREDETI");
    if (eredeti == "491" || eredeti == "492" || eredeti == "493" || trimmed(szamla, "KOD") == "59")
      put_text(szamla, "TORLES", "T");
  });
}

void Check::blank_headers() {
  WorkArea& tetel = open("tetel");
  walk(tetel, [&] {
    if (trimmed(tetel, "TAZON").empty()) delete_current(tetel);
  });
}

std::map<std::string, Check::Posting> Check::read_postings() {
  std::map<std::string, Posting> postings;
  WorkArea& tetel = open("tetel");
  walk(tetel, [&] {
    postings[text(tetel, "TAZON")] = {text(tetel, "NAPLO"),     text(tetel, "KELTE"), text(tetel, "TELJDAT"),
                                      text(tetel, "KONYVELES"), trimmed(tetel, "DNEM"), text(tetel, "STORNO"),
                                      text(tetel, "ST_TT")};
  });
  return postings;
}

void Check::orphan_lines() {
  const std::map<std::string, Posting> postings = read_postings();
  const std::string today = rt::core::transform(Value(rt::core::dtos(rt::core::today())), "@R 9999.99.99");
  for (const bool debit : {true, false}) {
    WorkArea& lines = open(debit ? "tart" : "kov");
    walk(lines, [&] {
      const std::string id = text(lines, "TAZON");
      if (!alltrim(id).empty() && postings.count(id)) return;
      const std::string what = "Hiányzó tétel rekord. Számlaszám : "_852 + (debit ? "T -" : "K -") +
                               trimmed(lines, "SZAMLA") +
                               rt::core::transform(Value::number(lines.get("ERTEK").as_number(), 2), "@r 9999,999,999.99");
      if (debit) row(alltrim(id), today, what);
      else row(alltrim(id), what);
      delete_current(lines);
    });
  }
}

void Check::postings() {
  struct Sums {
    double t = 0, k = 0, td = 0, kd = 0;
    bool lines = false;
  };
  std::map<std::string, Sums> sums;
  for (const bool debit : {true, false}) {
    WorkArea& lines = open(debit ? "tart" : "kov");
    walk(lines, [&] {
      Sums& s = sums[text(lines, "TAZON")];
      s.lines = true;
      (debit ? s.t : s.k) += lines.get("ERTEK").as_number();
      (debit ? s.td : s.kd) += lines.get("DERTEK").as_number();
    });
  }
  WorkArea& tetel = open("tetel", "tazon");
  std::vector<std::uint32_t> undated;  // rule 2: deleting moves the record in this order
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    if (tetel.deleted()) continue;
    const std::string id = text(tetel, "TAZON");
    const auto it = sums.find(id);
    if (it == sums.end()) {
      if (trimmed(tetel, "KONYVELES").empty()) undated.push_back(tetel.recno());
      else row(alltrim(id), "Hiányzó kontirozás."_852);
      continue;
    }
    const Sums& s = it->second;
    const std::string dnem = trimmed(tetel, "DNEM");
    if (round2(s.t) != round2(s.k) || (!dnem.empty() && dnem != "HUF" && round2(s.td) != round2(s.kd)))
      row(alltrim(id), "T és K oldal öszege nem egyezik."_852);
  }
  for (const std::uint32_t recno : undated) {
    tetel.go_to(recno);
    delete_current(tetel);
  }
}

void Check::reversal_links() {
  after_reversals_ = read_postings();
  const std::map<std::string, Posting>& postings = after_reversals_;
  const std::string correcting = "Helyesbítő tétel azonosítója: "_852;
  std::set<std::pair<std::string, std::string>> mismatched;  // reversed, correcting
  std::vector<std::string> dangling;
  for (const auto& [id, p] : postings) {
    if (!alltrim(p.storno).empty()) {
      const auto other = postings.find(p.storno);
      if (other == postings.end()) dangling.push_back(id);
      else if (other->second.st_tt != id) mismatched.insert({id, p.storno});
    }
    // A correcting entry whose reversed entry lives only in an archive names nothing here.
    if (!alltrim(p.st_tt).empty()) {
      const auto other = postings.find(p.st_tt);
      if (other != postings.end() && other->second.storno != id) mismatched.insert({p.st_tt, id});
    }
  }
  WorkArea& tetel = open("tetel", "tazon");
  for (const std::string& id : dangling) {
    if (!framework::area_index(tetel).seek(id, true)) continue;
    const std::string named = text(tetel, "STORNO");
    rt::dbf::workspace().select(tetel.number());
    framework::REC_LOCK();
    // The note goes only when it is the one the reversal wrote; a user's own note stays.
    if (text(tetel, "STORNO") == named) {
      tetel.put("STORNO", Value(std::string()));
      if (alltrim(one_line(text(tetel, "NOTESZ"))) == correcting + alltrim(named))
        tetel.put("NOTESZ", Value(std::string()));
    }
    tetel.unlock();
    row(alltrim(id), "Nem létező helyesbítő tételre mutató stornó jelzés törölve: "_852 + alltrim(named));
  }
  for (const auto& [reversed, correcting_id] : mismatched) {
    // Listed at the entry whose link the check found not answered; both when neither answers.
    const bool from_reversed = postings.at(reversed).storno == correcting_id;
    row(alltrim(from_reversed ? reversed : correcting_id),
        "A stornó hivatkozások nem egymásra mutatnak: "_852 + alltrim(reversed) + " - " + alltrim(correcting_id));
  }
}

void Check::central_bank_sums() {
  std::map<std::string, std::pair<double, double>> sums;
  for (const bool debit : {true, false}) {
    WorkArea& lines = open(debit ? "tart" : "kov");
    walk(lines, [&] {
      auto& s = sums[text(lines, "TAZON")];
      (debit ? s.first : s.second) += lines.get("MNB_FT").as_number();
    });
  }
  WorkArea& tart = open("tart", "tazon");
  WorkArea& kov = open("kov", "tazon");
  for (const auto& [id, s] : sums) {
    const double debit = round2(s.first), credit = round2(s.second);
    if (debit == credit) continue;
    const std::string difference = alltrim(rt::core::str(std::fabs(round2(debit - credit)), 20, 2));
    if (posting::even_central_bank(id, tart, kov, debit, credit))
      row(alltrim(id), "Az MNB értékek T és K összege eltért, a különbözet kiegyenlítésre került: "_852 + difference);
    else
      row(alltrim(id), "Az MNB értékek T és K összege eltér, nincs sor a kiegyenlítésre: "_852 + difference);
  }
}

void Check::project_shares() {
  // Shares are kept per posting, account and side, not per line: two lines of one account are
  // compared with their shares once, as one sum.
  using Key = std::tuple<std::string, std::string, std::string>;  // TAZON, SZAMLA, T_K
  std::map<Key, double> lines_sum, shares;
  std::map<Key, std::uint32_t> pending;  // the share on project "Y"
  for (const bool debit : {true, false}) {
    WorkArea& lines = open(debit ? "tart" : "kov");
    walk(lines, [&] {
      if (posting::is_cost_account(text(lines, "SZAMLA")))
        lines_sum[{text(lines, "TAZON"), text(lines, "SZAMLA"), debit ? "T" : "K"}] += lines.get("ERTEK").as_number();
    });
  }
  if (lines_sum.empty()) return;
  WorkArea& tema = open("tema");
  walk(tema, [&] {
    const Key key{text(tema, "TAZON"), text(tema, "SZAMLA"), text(tema, "T_K")};
    shares[key] += tema.get("ERTEK").as_number();
    if (trimmed(tema, "TEMASZAM") == "Y" && !pending.count(key)) pending[key] = tema.recno();
  });
  // Books without shares get a row for nearly every cost line: the deleted rows are found
  // once, and the tags are written once at the end, not key by key per row (the hold has the
  // table alone, and nothing here seeks it).
  framework::ReusableRecords reusable(tema);
  const int tazon = tema.field_pos("TAZON"), szamla = tema.field_pos("SZAMLA"), t_k = tema.field_pos("T_K"),
            temaszam = tema.field_pos("TEMASZAM");
  framework::hold_index_keys(tema);
  for (const auto& [key, sum] : lines_sum) {
    const double difference = round2(round2(sum) - round2(shares[key]));
    if (difference == 0) continue;
    const auto& [id, account, side] = key;
    rt::dbf::workspace().select(tema.number());
    if (const auto it = pending.find(key); it != pending.end()) {
      tema.go_to(it->second);
      framework::REC_LOCK();
      posting::put_number(tema, "tema", "ERTEK", tema.get("ERTEK").as_number() + difference);
    } else {
      reusable.add({{tazon, Value(id)}, {szamla, Value(account)}, {t_k, Value(side)}, {temaszam, Value(std::string("Y"))}});
      posting::put_number(tema, "tema", "ERTEK", difference);
    }
    tema.unlock();
    row(alltrim(id), "Témaszám hozzárendelés(Y függőben levő témaszámra lett helyezve a különbözet)"_852);
  }
  framework::write_held_keys(tema);
}

void Check::rate_dates() {
  const std::map<std::string, Posting>& postings = after_reversals_;
  WorkArea& arfolyam = open("arfolyam");
  walk(arfolyam, [&] {
    if (!trimmed(arfolyam, "DATUM").empty() || trimmed(arfolyam, "TAZON").empty()) return;
    const auto it = postings.find(text(arfolyam, "TAZON"));
    if (it == postings.end()) return delete_current(arfolyam);
    const Posting& p = it->second;
    const std::string kind = rt::core::left(p.naplo, 1);
    const bool document_date = kind == "B" || kind == "P" || alltrim(p.teljdat).empty();
    put_text(arfolyam, "DATUM", document_date ? p.kelte : p.teljdat);
  });
}

void Check::vat_rows() {
  if (!detail::company_has("afazar")) return;
  std::set<std::string> periods, postings, opening_invoices;
  WorkArea& afazar = open("afazar");
  walk(afazar, [&] { periods.insert(text(afazar, "AFAHONAP")); });
  for (const auto& [id, p] : after_reversals_) postings.insert(id);
  if (detail::company_has("anal_fej")) {
    WorkArea& anal_fej = open("anal_fej");
    walk(anal_fej, [&] { opening_invoices.insert(text(anal_fej, "NY_FEJAZON")); });
  }
  if (detail::company_has("afabev")) {
    WorkArea& afabev = open("afabev");
    walk(afabev, [&] {
      if (!periods.count(text(afabev, "AFAHONAP"))) delete_current(afabev);
    });
  }
  if (!detail::company_has("afaan")) return;
  WorkArea& afaan = open("afaan");
  walk(afaan, [&] {
    const std::string tazon = text(afaan, "TAZON"), fej = text(afaan, "NY_FEJAZON");
    if (!periods.count(text(afaan, "AFAHONAP")) || (!alltrim(tazon).empty() && !postings.count(tazon)) ||
        (!alltrim(fej).empty() && !opening_invoices.count(fej)))
      delete_current(afaan);
  });
}

void Check::imported_invoices() {
  if (!detail::company_has("v_szlafej")) return;
  std::set<std::string> carried;
  WorkArea& tetel = open("tetel");
  walk(tetel, [&] { carried.insert(text(tetel, "SZAZON")); });
  WorkArea& fej = open("v_szlafej");
  std::vector<std::string> gone;
  std::set<std::string> kept;
  walk(fej, [&] {
    if (carried.count(text(fej, "SZAZON"))) return void(kept.insert(text(fej, "SZAZON")));
    gone.push_back(text(fej, "SZAZON"));
    delete_current(fej);
  });
  // An entry whose invoice row never came is an import cut short (its row is written last) or
  // the deletion of an imported entry cut short. Only the user can tell which entries to keep:
  // the import marks the invoice "!" until they are deleted, then imports it whole again.
  walk(tetel, [&] {
    if (trimmed(tetel, "SZAZON").empty() || kept.count(text(tetel, "SZAZON"))) return;
    row(trimmed(tetel, "TAZON"),
        "A számla importja megszakadt, törölje a tételt, majd importálja újra a számlát: "_852 + trimmed(tetel, "BIZSZAM"));
  });
  if (gone.empty() || !detail::company_has("v_szlatet")) return;
  WorkArea& tet = open("v_szlatet", "szazon");
  for (const std::string& szazon : gone) posting::delete_keyed(tet, szazon);
}

void Check::templates() {
  if (!detail::company_has("gazdesem")) return;
  std::set<std::string> journals, codes;
  WorkArea& naplo = open("naplo");
  walk(naplo, [&] { journals.insert(text(naplo, "KOD")); });
  WorkArea& gazdesem = open("gazdesem");
  walk(gazdesem, [&] {
    if (journals.count(text(gazdesem, "NAPLO"))) codes.insert(text(gazdesem, "NAPLO") + text(gazdesem, "KOD"));
    else delete_current(gazdesem);
  });
  // A template line whose template went, now or before, goes with it.
  for (std::string_view table : {"g_tart", "g_kov"}) {
    if (!detail::company_has(table)) continue;
    WorkArea& lines = open(table);
    walk(lines, [&] {
      if (!codes.count(text(lines, "KOD"))) delete_current(lines);
    });
  }
}

}  // namespace

std::vector<CheckRow> check_company(bool full_run) {
  framework::TraceFrame frame("check_company");
  std::vector<CheckRow> rows;
  detail::CompanyHold hold;
  services::INDEXEK();
  {
    Check check(rows);
    if (alltrim(framework::CEGINFOKEZEL(kVersionKey)).empty()) check.version_step();
    if (full_run) check.full_run();
  }
  services::INDEXEK();
  return rows;
}

}  // namespace currency
