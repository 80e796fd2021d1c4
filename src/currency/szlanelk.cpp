// The missing-invoice list: collection, browse and report rows.
#include "currency/szlanelk.h"

#include "currency/entry_lines.h"

#include <map>
#include <set>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace currency {

using rt::core::operator""_852;
namespace {

using reports::ADATBEIR;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

//! The codes of the chart's accounts of `kind`.
std::set<std::string> accounts_of_kind(char kind) {
  // The kind is compared as given while TIPUS is trimmed and upper-cased, so a stored "v " matches
  // 'V' but no lower-case kind ever would. An empty set is what szln_refusal turns into its
  // message.
  framework::OwnerScope tables("SZLANELK.SZAMLA");
  WorkArea& szamla = tables.open("szamla");
  std::set<std::string> out;
  for (szamla.go_top(); !szamla.eof(); szamla.skip())
    if (rt::core::upper(alltrim(szamla.get("TIPUS").as_text())) == std::string(1, kind))
      out.insert(alltrim(szamla.get("KOD").as_text()));
  return out;
}

// Seeks the first line of the posting and walks on while TAZON stays the same, so `lines` must be
// ordered by TAZON, as open_on_tazon opens it. `id` must be the field text with its blanks,
// because the loop compares it untrimmed. The area is left on the line where the walk stopped.
bool has_line_on(WorkArea& lines, const std::string& id, const std::set<std::string>& accounts) {
  if (!framework::area_index(lines).seek(id, true)) return false;
  for (; !lines.eof() && lines.get("TAZON").as_text() == id; lines.skip())
    if (accounts.contains(alltrim(lines.get("SZAMLA").as_text()))) return true;
  return false;
}

// Only an eight-character yyyymmdd text is converted; any other length gives the date value 0
// instead of reaching stod.
Value full_date_cell(const std::string& d) { return Value::date(d.size() == 8 ? rt::core::stod(d) : 0); }

}  // namespace

// Asks the same account set that szln_collect filters by, so a kind that passes here has at least
// one account to match.
std::optional<std::string> szln_refusal(char kind) {
  if (!accounts_of_kind(kind).empty()) return std::nullopt;
  return "A lista csak akkor futtatható, ha a számlakeretben megjelöl "_852 +
         (kind == 'V' ? std::string("vevő"_852) : "szállító"_852) + " számlát."_852;
}

// Works in two passes over "tetel": by date to gather candidates, then by reference to drop those
// that name an invoice. The candidates are held in memory because changing the order or seeking
// during the date walk would lose its place.
std::vector<MissingInvoice> szln_collect(char kind, std::string_view from, std::string_view to) {
  const std::set<std::string> accounts = accounts_of_kind(kind);
  std::vector<MissingInvoice> found;
  {
    framework::OwnerScope tables("SZLANELK.SZN");
    WorkArea& tart = open_on_tazon(tables, "tart");
    WorkArea& kov = open_on_tazon(tables, "kov");
    WorkArea& anal_fej = tables.open("anal_fej");
    // Set once for the last of the three lookups in the second pass, which seeks the bare
    // 30-character reference.
    framework::area_index(anal_fej).set_order("hivszam");
    WorkArea& tetel = tables.open("tetel");
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    index.set_order("kelte");

    std::vector<MissingInvoice> candidates;
    index.seek(std::string(from), false, true);
    for (; !tetel.eof(); tetel.skip()) {
      framework::TURELMET_TICK();
      const std::string kelte = tetel.get("KELTE").as_text();
      // Ending the walk here is right only under the "kelte" order. Dates are yyyymmdd text, so
      // text order is date order: "20240401" is past a `to` of "20240331".
      if (kelte > to) break;
      if (kelte < from || alltrim(tetel.get("HIVSZAM").as_text()).empty()) continue;
      // Either field being filled drops the posting; both must be blank.
      if (!alltrim(tetel.get("STORNO").as_text()).empty() || !alltrim(tetel.get("ST_TT").as_text()).empty()) continue;
      const std::string naplo = alltrim(tetel.get("NAPLO").as_text());
      // Only the first character of the journal code counts, so "B1" and "P2" both pass.
      if (naplo.empty() || (naplo[0] != 'B' && naplo[0] != 'P')) continue;
      // Kept with its blanks for has_line_on; the candidate stores the trimmed form.
      const std::string id = tetel.get("TAZON").as_text();
      // One matching line in either table is enough, and "kov" is searched only when "tart" has
      // none.
      if (!has_line_on(tart, id, accounts) && !has_line_on(kov, id, accounts)) continue;
      // The final 0 is the gross value, filled in at the end for the postings that remain.
      candidates.push_back({alltrim(id), naplo, alltrim(tetel.get("BIZSZAM").as_text()), alltrim(kelte),
                            alltrim(tetel.get("HIVSZAM").as_text()), 0});
    }

    // Rule 2: each reference is looked up once, on the invoice tag of the same table.
    index.set_order("hivszam");
    // Maps an upper-cased reference to whether it names an invoice.
    std::map<std::string, bool> named;
    for (MissingInvoice& c : candidates) {
      const std::string ref = rt::core::upper(c.hivszam);
      // try_emplace inserts only an unknown reference, so `fresh` marks the one time a lookup is
      // needed. Postings with "ab-1" and "AB-1" share one entry and one answer.
      auto [it, fresh] = named.try_emplace(ref, false);
      if (fresh) {
        // The padding puts the entry letter right after a 30-character reference field: "AB-1"
        // becomes "AB-1", 26 blanks and then "S". Unpadded, the letter would stand inside the
        // reference part of the key.
        const std::string key = rt::core::padr(ref, 30);
        it->second = index.seek(key + "S", true) || index.seek(key + "E", true) ||
                     framework::area_index(anal_fej).seek(key, true);
      }
      // The candidate is moved out, so it must not be read after this. Candidates are taken in
      // their own order, which keeps the list in date order.
      if (!it->second) found.push_back(std::move(c));
    }
  }
  // Declared outside the loop so that one object spans all the value queries.
  const posting::QueryTables queries;
  for (MissingInvoice& m : found) m.brutto = posting::szamlainfo{}.tetel_ertek(m.tazon).brutto;
  return found;
}

// Needs the report tables open already; SZNNYOMT sees to that by creating its ListRun first.
void szln_rows(std::string_view from, std::string_view to, const std::vector<MissingInvoice>& list) {
  services::lista_state().HEADER2 = services::period_caption(from, to);
  for (const MissingInvoice& m : list) {
    // Starts the posting's row, so it has to come before the cells A to F.
    reports::TABLASOR();
    ADATBEIR("A", Value(m.tazon));
    ADATBEIR("B", Value(m.naplo));
    ADATBEIR("C", Value(m.bizszam));
    ADATBEIR("D", full_date_cell(m.kelte));
    ADATBEIR("E", Value(m.hivszam));
    ADATBEIR("F", Value::number(m.brutto, 2));
  }
}

namespace {

//! SZNNYOMT: the list as a report, in the language it was made in.
void SZNNYOMT(std::string_view from, std::string_view to, const std::vector<MissingInvoice>& list) {
  services::clear_list_lines();
  // The run must exist before szln_rows writes and must outlive it, since show() is called on it
  // last.
  reports::ListRun run("SZLA_NELK", "SZLANELK", reports::ListRun::Begin::kTablesOnly);
  szln_rows(from, to, list);
  run.show();
}

//! SZN: the period, the collection and the browse of one kind.
void SZN(char kind) {
  rt::term::Screen& s = rt::term::screen();
  s.say(2, 2, kind == 'V' ? "Vevő számlák"_852 : "Szállító  számlák"_852);
  s.say(4, 2, "Időszak :"_852);
  std::string from, to;
  // Fills both ends of the period; when it returns false nothing is collected.
  if (!services::IDOINT(from, to, 4, 13, 0, 0)) return;
  std::vector<MissingInvoice> list;
  {
    // Lives only in this block, so the note is gone before the empty-list message or the browse
    // appears.
    const framework::BusyNote busy;
    list = szln_collect(kind, from, to);
  }
  // Besides telling the user, this return guarantees the browse at least one row, which at()
  // relies on.
  if (list.empty()) {
    framework::W_UZENET("Üres lista."_852);
    return;
  }
  // SHOWBLOCK and SHBLOCK: the columns and what each shows of the current row.
  rt::widgets::Browse browse(6, 2, 40, 95);
  // The cargo's position counts from 1, so position 1 reads list[0]. The cargo is set only after
  // the columns are defined, which works because they call this when a cell is shown, not when it
  // is added.
  auto at = [&]() -> const MissingInvoice& {
    return list[static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1)];
  };
  auto column = [&](std::string heading, int width, std::function<Value()> value, std::string picture = {}) {
    rt::widgets::BrowseColumn c;
    c.heading = std::move(heading);
    c.width = width;
    c.value = std::move(value);
    c.picture = std::move(picture);
    browse.add_column(std::move(c));
  };
  column("Azon.", 6, [&] { return Value(at().tazon); });
  column("", 3, [&] { return Value(at().naplo); });
  // Cut to the column width for display only; the list and the report keep the full number.
  column("Bizonylat", 26, [&] { return Value(rt::core::left(at().bizszam, 26)); });
  // The date stays text here and the picture puts in the dots: "20240315" shows as 2024.03.15. The
  // report writes a real date instead.
  column("Kelte", 10, [&] { return Value(at().kelte); }, "@R 9999.99.99");
  column("Hivatkozás"_852, 26, [&] { return Value(rt::core::left(at().hivszam, 26)); });
  column("Kiegyenlítés"_852, 18, [&] { return Value::number(at().brutto, 2); }, "@R 999,999,999,999.99");
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(list.size()));
  framework::attach_array(browse);
  framework::Menu bar{{"[Könyvelési mód(Enter)]"_852, rt::term::K_ENTER, true, false, -1},
                      {"[Nyomtatás(F10)]"_852, rt::term::K_F10, true, false, -1},
                      {"[Kilépés(Esc)]"_852, rt::term::K_ESC, true, false, 0}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const framework::MenuKey& key) {
    if (key == framework::MenuKey(rt::term::K_ENTER)) {
      // The list is not collected again afterwards, so changes made to the posting show only when
      // the list is next run.
      services::KONYVMOD({at().tazon}, false);
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(rt::term::K_F10)) {
      // Prints the rows already collected, so paper and screen agree.
      SZNNYOMT(from, to, list);
      return framework::KeyOutcome::redraw;
    }
    if (key == framework::MenuKey(rt::term::K_ESC)) return framework::KeyOutcome::close;
    return framework::KeyOutcome::ignored;
  }});
}

}  // namespace

void SZLA_NELK() {
  framework::TraceFrame frame("SZLA_NELK");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Számla nélküli könyvelési tételek"_852);
  services::clear_list_lines();
  const std::vector<std::string> kinds = {"Vevő számlák"_852, "Szállítói számlák"_852};
  // The answer counts from 1, and below 1 nothing was chosen. The order of `kinds` therefore
  // decides the letter: 1 is 'V', 2 is 'S'.
  const int chosen = framework::TBRTOMB(kinds, {}, framework::PickSpec{.title = "Lista készül:"_852});
  if (chosen < 1) return;
  const char kind = chosen == 1 ? 'V' : 'S';
  // Checked before the period is asked; without accounts the collection would merely come back
  // empty and the user would not learn why.
  if (const auto refusal = szln_refusal(kind)) {
    framework::W_UZENET(*refusal);
    return;
  }
  SZN(kind);
}

}  // namespace currency
