// The duplicate-entry list: grouping, line comparison, rows and the dialogue.
#include "currency/duplalek.h"

#include "currency/entry_lines.h"

#include <algorithm>
#include <map>
#include <optional>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"

namespace currency {

using rt::core::operator""_852;
namespace {

using reports::ADATBEIR;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

// Both line sets stay unset for a posting that is alone in its group, as nothing is compared with
// it.
struct Collected {
  std::string id, posted;
  std::optional<std::vector<std::string>> debit, credit;  //!< read when first compared
};

//! The compared header fields of a record as one key (rule 2): each field's stored text
//! followed by a separator no field holds.
std::string header_key(WorkArea& tetel, const std::vector<int>& fields) {
  std::string key;
  for (int i : fields) {
    const Value v = tetel.get(i);
    // Numbers are written at a fixed width and four decimals, so equal values give equal text.
    key += v.is_number() ? rt::core::str(v.as_number(), 20, 4) : v.is_text() ? v.as_text() : std::string();
    // Without the separator the fields "AB", "C" and "A", "BC" would give the same key.
    key += '\x01';
  }
  return key;
}

//! The lines of entry `id` in `lines` (order tazon) as sorted account + trimmed forint texts.
std::vector<std::string> line_set(WorkArea& lines, const std::string& id) {
  // `id` must come padded to the stored width, because the walk compares it with the untrimmed
  // TAZON.
  std::vector<std::string> out;
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  if (index.seek(id, true))
    for (; !lines.eof() && lines.get("TAZON").as_text() == id; lines.skip())
      out.push_back(alltrim(lines.get("SZAMLA").as_text()) + '\x01' +
                    alltrim(rt::core::str(lines.get("ERTEK").as_number(), 20, 2)));
  // Sorting makes the comparison independent of line order while repeats still count: X 100 twice
  // differs from X 100 once.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// Filters by header first and by lines second, so that lines are read only for postings whose
// headers already agree. Dates are compared as yyyymmdd text, and both ends of the period are
// included.
std::vector<DuplaPair> dupla_pairs(std::string_view from, std::string_view to) {
  framework::OwnerScope tables("DUPLALEK.DUPLATETEL");
  WorkArea& tart = open_on_tazon(tables, "tart");
  WorkArea& kov = open_on_tazon(tables, "kov");
  WorkArea& tetel = tables.open("tetel");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order("kelte");

  // Positions in the record structure, which header_key passes to get(). TAZON is among the
  // ignored names, since a posting's own id in the key would keep duplicates apart.
  std::vector<int> fields;
  const auto& structure = tetel.structure().fields();
  for (std::size_t i = 0; i < structure.size(); ++i) {
    const std::string name = rt::core::upper(structure[i].name);
    if (std::find(std::begin(kIgnoredFields), std::end(kIgnoredFields), name) == std::end(kIgnoredFields))
      fields.push_back(static_cast<int>(i));
  }

  // Rule 3: one walk in document-date order, each posting into the group of its header.
  std::vector<Collected> postings;
  // The values are positions in `postings`, added in walk order, so they ascend within each group.
  std::map<std::string, std::vector<std::size_t>> groups;
  // A soft seek, so the walk also starts when nothing is dated on the first day.
  index.seek(std::string(from), false, true);
  for (; !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    const std::string kelte = tetel.get("KELTE").as_text();
    // The kelte order allows stopping at the first later date.
    if (kelte > to) break;
    if (kelte < from || !alltrim(tetel.get("STORNO").as_text()).empty()) continue;
    // The size is taken before the posting is appended and is thus the position it is about to
    // get.
    groups[header_key(tetel, fields)].push_back(postings.size());
    postings.push_back({alltrim(tetel.get("TAZON").as_text()), alltrim(tetel.get("KONYVELES").as_text()), {}, {}});
  }

  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    for (std::size_t m : members) {
      Collected& c = postings[m];
      // The id was trimmed when collected and needs its width back for line_set.
      const std::string id = rt::core::padr(c.id, 6);
      c.debit = line_set(tart, id);
      c.credit = line_set(kov, id);
    }
    for (std::size_t i = 0; i < members.size(); ++i)
      for (std::size_t j = i + 1; j < members.size(); ++j) {
        // With j above i, the first member of a pair is the one met earlier in the walk.
        const Collected &a = postings[members[i]], &b = postings[members[j]];
        if (a.debit == b.debit && a.credit == b.credit) found.emplace_back(members[i], members[j]);
      }
  }
  // The map yields groups in key order, so pairs may be found as (1, 2), (0, 3); sorting the
  // positions restores the walk order (0, 3), (1, 2).
  std::sort(found.begin(), found.end());
  std::vector<DuplaPair> out;
  out.reserve(found.size());
  for (const auto& [i, j] : found)
    out.push_back({postings[i].id, postings[i].posted, postings[j].id, postings[j].posted});
  return out;
}

// Needs the report tables already open, as DUPLATETEL does by creating the ListRun first.
void dupla_rows(std::string_view from, std::string_view to, const std::vector<DuplaPair>& pairs) {
  services::lista_state().HEADER2 = services::period_caption(from, to) + " (" +
                                    services::KIV(55) + ")";
  // A posting without a date gets the empty date and is not passed to stod.
  auto date_cell = [](const std::string& d) { return d.empty() ? Value::date(0) : Value::date(rt::core::stod(d)); };
  for (const DuplaPair& p : pairs) {
    reports::TABLASOR();
    ADATBEIR("A", Value(p.first));
    ADATBEIR("B", date_cell(p.first_posted));
    ADATBEIR("C", Value("<-->"));
    ADATBEIR("D", Value(p.second));
    ADATBEIR("E", date_cell(p.second_posted));
  }
}

// Searches before any report table is opened, so leaving the period dialogue or finding no pairs
// ends without a list run.
void DUPLATETEL() {
  framework::TraceFrame frame("DUPLATETEL");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Dupla könyvelési tételek kiszűrése"_852);
  services::clear_list_lines();
  rt::term::screen().say(4, 2, "Időszak :"_852);
  std::string from, to;
  if (!services::IDOINT(from, to, 4, 13, 0, 0)) return;
  std::vector<DuplaPair> pairs;
  {
    // Scoped to the search, so the busy note is gone before the message or the viewer appears.
    const framework::BusyNote busy;
    pairs = dupla_pairs(from, to);
  }
  if (pairs.empty()) {
    framework::W_UZENET("Nincs dupla könyvelési tétel az adott időszakban."_852);
    return;
  }
  reports::ListRun list("DUPLATETEL", "DUPLA", reports::ListRun::Begin::kTablesOnly);
  dupla_rows(from, to, pairs);
  list.show();
}

}  // namespace currency
