// posttool: the consistency check of a company's posted books. It says what a posting that was
// cut short, or two workstations that got in each other's way, left behind; it repairs nothing.
//
//   Rule 1: a record whose id is blank is a record that ADD_REC took and nobody filled: it is
//           reported as such ("blank line", or a header without posting date) and counted
//           nowhere else.
//   Rule 2: a reversal pair names itself both ways: the reversed entry's STORNO names the
//           correcting entry, whose ST_TT names the reversed one; only one correcting entry
//           may name a reversed entry. A ST_TT naming no entry is sound: after archiving, the
//           reversed entry lives only in its year's archive.
//   Rule 3: a tie (cost-object row, the entry's own rate row) belongs to a live entry by its
//           id; an advance base (`v_kul`) to a live entry that can lean on it by its reference:
//           one of an "S" journal, or of a "P" journal whose VAT category starts with B or I,
//           the entries whose deletion takes the base with them.
//   Rule 5: the tables are opened read-only: a writable open mends what it meets (an append
//           cut short, a dead appender's record), and the check must show what was left.
//   Rule 7: an entry carrying an import id that no `v_szlafej` row holds is an invoice import
//           cut short (or the deletion of an imported entry cut short): "import cut short".
//   Rule 6: the marker of a subdivision still standing is a finding (services/alabontas.h):
//           its account's lines may lie on both accounts until the database check finishes it.
//   Rule 7: the opening invoices keep their own rules (closing/zaras_nyitoanal.h): one
//           reference each, a kind, no currency amounts in forints, PF_AFA only under cash
//           accounting; every line belongs to a live invoice.
#include "verify.h"

#include <map>
#include <set>

#include "framework/procedfok.h"
#include "helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "services/alabontas.h"

namespace posttool {
namespace {

using rt::core::alltrim;
using rt::dbf::WorkArea;

using helpers::field;
using helpers::round2;

//! Every live row of a table in natural order, read without its index; a table the company
//! does not have is skipped (an older company may lack the advance bases). Read-only: a
//! writable open would mend what it meets (an append cut short, a dead appender's record), and
//! the check says what a crash left, it changes nothing.
template <class F>
void scan(const std::string& table, F&& each) {
  const rt::core::fs::Path path = framework::data_state().PATH1 / (table + ".dbf");
  if (!rt::core::fs::file_exists(path)) return;
  framework::KeepSelection keep;
  rt::dbf::workspace().select(0);
  WorkArea& area = rt::dbf::workspace().open(path, "VERIFY_", rt::dbf::OpenOptions{.read_only = true},
                                                rt::dbf::IndexOptions{false});
  for (area.go_top(); !area.eof(); area.skip())
    if (!area.deleted()) each(area);
  rt::dbf::workspace().close(area.number());
}

struct VerifyEntry {
  int count = 0;
  double t = 0, k = 0, td = 0, kd = 0, tm = 0, km = 0;
  int lines = 0;
  std::string storno, st_tt;
  bool leans_on_base = false;  // rule 3
};

bool leans_on_base(WorkArea& a) {
  const std::string naplo = field(a, "NAPLO");
  const std::string afamod = field(a, "AFAMOD");
  const char kind = naplo.empty() ? ' ' : naplo[0];
  return kind == 'S' || (kind == 'P' && !afamod.empty() && (afamod[0] == 'B' || afamod[0] == 'I'));
}

//! Rule 4. A year end is interrupted when the last year is not locked while closing postings of
//! it are listed, or when the last year has no opening day after a locked year.
template <class Entries>
void year_end_findings(const Entries& entries, std::vector<std::string>& findings) {
  std::map<std::string, std::pair<std::string, std::string>> years;  // EV -> NYITAS, ZARAS
  scan("evek", [&](WorkArea& a) {
    if (!field(a, "EV").empty()) years[field(a, "EV")] = {field(a, "NYITAS"), field(a, "ZARAS")};
  });
  std::set<std::string> listed, closing_of_last;
  const std::string last = years.empty() ? std::string() : years.rbegin()->first;
  scan("ev_azon", [&](WorkArea& a) {
    const std::string id = field(a, "TAZON");
    listed.insert(id);
    if (!entries.count(id)) findings.push_back("year-end row naming no entry," + csv(id) + "," + field(a, "EV"));
    if (!years.contains(field(a, "EV")))
      findings.push_back("year-end row of a year without business year," + csv(id) + "," + field(a, "EV"));
    if (field(a, "EV") == last && static_cast<int>(a.get("JEL").as_number()) == 2) closing_of_last.insert(id);
  });
  if (!years.empty()) {
    const std::string zaras = years.rbegin()->second.second;
    const bool last_locked = !zaras.empty() && zaras != "????????";
    bool after_locked = false;
    if (years.size() > 1) {
      const std::string before = std::next(years.rbegin())->second.second;
      after_locked = !before.empty() && before != "????????";
    }
    if ((!last_locked && !closing_of_last.empty()) || (years.rbegin()->second.first.empty() && after_locked))
      findings.push_back("interrupted year end," + last);
  }
  scan("tetel", [&](WorkArea& a) {
    const std::string type = field(a, "KONYVTIPUS");
    const std::string id = field(a, "TAZON");
    if ((type == "N" || type == "Z") && !id.empty() && !listed.count(id))
      findings.push_back("year-end entry not listed," + csv(id) + "," + type);
  });
}

//! Rule 7. An opening invoice has its own reference and a kind; its lines belong to a live
//! invoice; a forint invoice holds no currency amounts, and only cash accounting accounts VAT
//! on payments.
void opening_analytics_findings(std::vector<std::string>& findings) {
  std::map<std::string, int> references;
  std::set<std::string> invoices;
  scan("anal_fej", [&](WorkArea& a) {
    const std::string id = field(a, "NY_FEJAZON");
    invoices.insert(id);
    const std::string reference = rt::core::upper(field(a, "HIVSZAM"));
    const std::string kind = field(a, "V_SZ");
    if (reference.empty() || (kind != "E" && kind != "S"))
      findings.push_back("opening invoice without reference or kind," + csv(id));
    if (!reference.empty() && ++references[reference] == 2) findings.push_back("opening reference twice," + csv(reference));
    const std::string dnem = field(a, "DNEM");
    if ((dnem.empty() || dnem == "HUF") &&
        (round2(a.get("ARF").as_number()) != 0 || round2(a.get("DKIEGY").as_number()) != 0 ||
         round2(a.get("ARFKULONB").as_number()) != 0))
      findings.push_back("forint opening invoice with currency amounts," + csv(id));
    if (round2(a.get("PF_AFA").as_number()) != 0 && field(a, "PFORG") != "I")
      findings.push_back("cash-accounting VAT without cash accounting," + csv(id));
  });
  scan("anal_tet", [&](WorkArea& a) {
    const std::string id = field(a, "NY_FEJAZON");
    if (!invoices.contains(id)) findings.push_back("opening line without invoice," + csv(id) + "," + csv(a.get("NY_TETAZON").as_text()));
  });
}

}  // namespace

std::string csv(const std::string& cp852) {
  std::string s = rt::core::cp852_to_utf8(alltrim(cp852));
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string amount(double v) { return alltrim(rt::core::str(v, 20, 2)); }

std::string finding_kind(const std::string& finding) { return finding.substr(0, finding.find(',')); }

std::vector<std::string> verify_findings() {
  std::vector<std::string> findings;
  std::map<std::string, VerifyEntry> entries;
  std::set<std::string> bases_leant_on;  // upper-cased references
  std::map<std::string, std::string> imported;  // id -> its import id (rule 7)
  scan("tetel", [&](WorkArea& a) {
    const std::string id = field(a, "TAZON");
    if (!id.empty() && !field(a, "SZAZON").empty()) imported[id] = field(a, "SZAZON");
    if (id.empty() || field(a, "KONYVELES").empty())
      findings.push_back("header without posting date," + csv(id) + "," + std::to_string(a.recno()));
    if (id.empty()) return;
    VerifyEntry& e = entries[id];
    ++e.count;
    e.storno = field(a, "STORNO");
    e.st_tt = field(a, "ST_TT");
    e.leans_on_base = leans_on_base(a);
    if (e.leans_on_base && !field(a, "HIVSZAM").empty()) bases_leant_on.insert(rt::core::upper(field(a, "HIVSZAM")));
  });
  std::map<std::string, std::pair<double, double>> sums;
  for (const char* table : {"tart", "kov"}) {
    const bool debit = std::string(table) == "tart";
    scan(table, [&](WorkArea& a) {
      const std::string id = field(a, "TAZON");
      if (id.empty()) {
        findings.push_back(std::string("blank line,,") + table + "," + std::to_string(a.recno()));
        return;
      }
      const double ft = a.get("ERTEK").as_number();
      auto& s = sums[field(a, "SZAMLA")];
      (debit ? s.first : s.second) += ft;
      auto it = entries.find(id);
      if (it == entries.end()) {
        findings.push_back("line without header," + csv(id) + "," + table + "," + csv(a.get("SZAMLA").as_text()));
        return;
      }
      VerifyEntry& e = it->second;
      ++e.lines;
      (debit ? e.t : e.k) += ft;
      (debit ? e.td : e.kd) += a.get("DERTEK").as_number();
      (debit ? e.tm : e.km) += a.get("MNB_FT").as_number();
    });
  }
  scan("szamla", [&](WorkArea& a) {
    const std::string kod = field(a, "KOD");
    const auto s = sums[kod];
    if (round2(s.first - a.get("T_FT").as_number()) != 0 || round2(s.second - a.get("K_FT").as_number()) != 0)
      findings.push_back("turnover unequal to lines," + csv(kod) + ",T_FT " + amount(a.get("T_FT").as_number()) +
                         " lines " + amount(s.first) + ",K_FT " + amount(a.get("K_FT").as_number()) + " lines " +
                         amount(s.second));
  });
  std::string counter;
  scan("razon", [&](WorkArea& a) {
    if (counter.empty()) counter = field(a, "TAZON");
  });
  std::map<std::string, int> reversals;  // reversed id -> correcting entries naming it
  for (const auto& [id, e] : entries) {
    if (e.count > 1) findings.push_back("id twice," + csv(id));
    if (e.lines == 0) findings.push_back("entry without lines," + csv(id));
    if (round2(e.t - e.k) != 0) findings.push_back("unbalanced in forints," + csv(id) + "," + amount(e.t - e.k));
    if (round2(e.td - e.kd) != 0) findings.push_back("unbalanced in its currency," + csv(id) + "," + amount(e.td - e.kd));
    if (round2(e.tm - e.km) != 0) findings.push_back("unequal central-bank sums," + csv(id) + "," + amount(e.tm - e.km));
    if (!counter.empty() && id > counter) findings.push_back("id above the counter," + csv(id));
    // Rule 2, from each side of the pair.
    const auto link = [&](const std::string& to, std::string VerifyEntry::*back) {
      if (to.empty()) return;
      const auto other = entries.find(to);
      if (other == entries.end()) {
        // A correcting entry may outlive the entry it reversed: archiving takes the older year.
        if (back == &VerifyEntry::st_tt) findings.push_back("reversal link to a missing entry," + csv(id) + "," + csv(to));
      } else if (other->second.*back != id)
        findings.push_back("reversal links that do not point at each other," + csv(id) + "," + csv(to));
    };
    link(e.storno, &VerifyEntry::st_tt);
    link(e.st_tt, &VerifyEntry::storno);
    if (!e.st_tt.empty()) ++reversals[e.st_tt];
  }
  for (const auto& [id, n] : reversals)
    if (n > 1) findings.push_back("entry reversed twice," + csv(id) + "," + std::to_string(n));
  // Rule 3.
  for (const char* table : {"tema", "arfolyam"})
    scan(table, [&](WorkArea& a) {
      const std::string id = field(a, "TAZON");
      if (id.empty() || entries.count(id)) return;
      findings.push_back(std::string(table == std::string("tema") ? "cost-object row" : "rate row") +
                         " without its entry," + csv(id) + "," + std::to_string(a.recno()));
    });
  scan("v_kul", [&](WorkArea& a) {
    const std::string ref = field(a, "HIVSZAM");
    if (!ref.empty() && !bases_leant_on.count(rt::core::upper(ref)))
      findings.push_back("advance base without its entry," + csv(ref));
  });
  // Rule 7.
  std::set<std::string> invoices;
  scan("v_szlafej", [&](WorkArea& a) { invoices.insert(field(a, "SZAZON")); });
  for (const auto& [id, szazon] : imported)
    if (!invoices.count(szazon)) findings.push_back("import cut short," + csv(id) + "," + csv(szazon));
  year_end_findings(entries, findings);
  opening_analytics_findings(findings);
  // Rule 6.
  if (const auto cut = services::pending_subdivision())
    findings.push_back("subdivision cut short," + csv(cut->parent) + "," + csv(cut->child));
  return findings;
}

}  // namespace posttool
