// The VAT-return forms shipped in the etalon folder: which form a date or period uses, and
// the program-wide row list of a form that the screens picking return lines browse.
#include "services/ujfokpr_afasor.h"

#include <algorithm>
#include <map>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/strfn.h"

namespace services {

namespace {

using rt::core::alltrim;
using rt::core::Value;

struct FormRow {
  std::string form;
  double order = 0;
  std::vector<Value> cells;  // as AFASOROK holds them
  std::string kind;
};

//! Every row of the shipped forms, in form and printed order. The table is small and read
//! whole: a program folder without its index still answers.
std::vector<FormRow> shipped_rows() {
  framework::OwnerScope tables("UJFOKPR.AFASOROK");
  rt::dbf::WorkArea& t = tables.open("bevsorok", framework::program_folder() / "etalon", "AFASOR_BEVSOROK");
  std::vector<FormRow> rows;
  for (std::uint32_t r = 1, n = t.record_count(); r <= n; ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    FormRow row{alltrim(t.get("NYOMTATV").as_text()), t.get("SORREND").as_number(), {}, t.get("JELLEG").as_text()};
    for (const char* f : {"AFASOR", "SORSZAM", "NEV", "JELLEG"}) row.cells.push_back(t.get(f));
    row.cells.emplace_back(" ");
    for (const char* f : {"FOSOR", "AFAKULCS", "APASOR"}) row.cells.push_back(t.get(f));
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const FormRow& a, const FormRow& b) {
    return a.form != b.form ? a.form < b.form : a.order < b.order;
  });
  return rows;
}

std::string form_of(const std::vector<FormRow>& rows, std::optional<std::string_view> when) {
  if (rows.empty()) return {};
  const std::string newest = rows.back().form;
  if (!when) return newest;
  const std::string text = alltrim(*when);
  std::string year = text.size() == 2 ? text : rt::core::substr(text, 3, 2);
  if (year < "17") year = "17";
  const std::string code = year + "65";
  const bool shipped = std::any_of(rows.begin(), rows.end(), [&](const FormRow& r) { return r.form == code; });
  return shipped ? code : newest;
}

}  // namespace

std::string AZ_65(std::optional<std::string_view> when, bool pad) {
  framework::TraceFrame frame("AZ_65");
  const std::string code = form_of(shipped_rows(), when);
  return pad ? rt::core::padr(code, 10) : code;
}

std::vector<Value> AFASOROK_FELTOLT(std::optional<std::string_view> when, int selection) {
  framework::TraceFrame frame("AFASOROK_FELTOLT");
  const std::vector<FormRow> rows = shipped_rows();
  const std::string form = form_of(rows, when);
  std::vector<Value> list;
  for (const FormRow& row : rows) {
    if (row.form != form) continue;
    const bool k = rt::core::contains("K", row.kind);
    const bool keep = selection == 1 ? alltrim(row.kind) != "K" && (k || rt::core::contains("T", row.kind)) : k;
    if (keep) list.push_back(Value::array(row.cells));
  }
  return list;
}

}  // namespace services
