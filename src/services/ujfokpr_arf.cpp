// The company's exchange rates.
#include "services/ujfokpr_arf.h"

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace services {

namespace {

using rt::core::alltrim;
using rt::core::padr;

constexpr std::string_view kBookingFloor = "20000101";

//! A field of the current TETEL row, "" when no entry is open or it stands at the end.
std::string entry_field(std::string_view name) {
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (tetel == nullptr || tetel->eof()) return {};
  return tetel->get(name).as_text();
}

bool forints(std::string_view currency) {
  const std::string c = rt::core::upper(alltrim(currency));
  return c.empty() || c == "HUF";
}

//! The rate row of a stored entry (`arf2`, id + form letter), or false at the end.
bool seek_entry_row(rt::dbf::WorkArea& arfolyam, std::string_view id, std::string_view forma) {
  rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
  index.set_order("arf2");
  return index.seek(padr(id, 6) + std::string(forma), true);
}

//! The rate of the daily list `prefix` (FORMA + TIPUS + DNEM) that stands on `date`: the
//! first row when it is dated on or after the date, else the nearest row dated on or before
//! it. Rows whose date is not a real day are passed over, as a calendar walk never meets
//! them. Without `floor` empty, an earlier row than `floor` answers only for its own day.
double daily_rate(rt::dbf::WorkArea& arfolyam, const std::string& prefix, std::string_view date,
                  std::string_view floor) {
  rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
  index.set_order("arf1");
  if (!index.seek(prefix)) return 0;
  const std::string first = arfolyam.get("DATUM").as_text();
  if (first >= date) return arfolyam.get("ARF").as_number();
  // The last key on or before prefix + date: the soft seek stands on the first key at or
  // after it, one step back is the last one before.
  const std::string target = prefix + std::string(date);
  if (index.seek(target, false, true) && arfolyam.get("DATUM").as_text() == date)
    return arfolyam.get("ARF").as_number();
  if (arfolyam.eof()) arfolyam.go_bottom();
  else arfolyam.skip(-1);
  for (; !arfolyam.bof() && !arfolyam.eof(); arfolyam.skip(-1)) {
    if (index.current_key().compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string day = arfolyam.get("DATUM").as_text();
    if (day > date || rt::core::stod(day) == 0 || rt::core::dtos(rt::core::stod(day)) != day) continue;
    if (!floor.empty() && day < floor) return 0;
    // The first row of that day, as an exact seek of the day finds it.
    index.seek(prefix + day, true);
    return arfolyam.get("ARF").as_number();
  }
  return 0;
}

double exact_rate(rt::dbf::WorkArea& arfolyam, const std::string& key) {
  rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
  index.set_order("arf1");
  return index.seek(key, true) ? arfolyam.get("ARF").as_number() : 0;
}

double unit_in(rt::dbf::WorkArea& devtabla, std::string_view currency) {
  rt::dbf::AreaIndex& index = framework::area_index(devtabla);
  index.set_order("dev1");
  if (!index.seek(rt::core::upper(alltrim(currency)), true)) return 1;
  const double unit = devtabla.get("EGYSEG").as_number();
  return unit == 0 ? 1 : unit;
}

double unit_of(std::string_view currency) {
  framework::OwnerScope tables("UJFOKPR.DEVIZA_EGYSEG");
  return unit_in(tables.open("devtabla", framework::data_state().PATH1), currency);
}

//! MIAZARF's answer where no rate row is read: forints, mode 1 and no query.
std::optional<double> rate_without_table(const std::string& dnem, int mode, const RateQuery& query) {
  if (forints(dnem)) return 0;
  if (mode == 1) return -1;
  if (std::holds_alternative<std::monostate>(query)) return 0;
  return std::nullopt;
}

//! MIAZARF's rate row read through `arfolyam`.
double rate_in(rt::dbf::WorkArea& arfolyam, const std::string& dnem, std::string_view date, int mode,
               const RateQuery& query) {
  if (const std::string* id = std::get_if<std::string>(&query)) {
    if (!seek_entry_row(arfolyam, *id, "1")) return 0;
    return arfolyam.get("OSSZEG").as_number() != 0 ? -1 : arfolyam.get("ARF").as_number();
  }
  const std::string day = alltrim(date);
  const std::string prefix = "1" + std::to_string(mode % 10) + padr(dnem, 3);
  if (mode == 3) return exact_rate(arfolyam, prefix + rt::core::left(day, 4) + "0101");
  switch (std::get<int>(query)) {
    case 0: return daily_rate(arfolyam, prefix, day, kBookingFloor);
    case 1: return exact_rate(arfolyam, prefix + day);
    default: return 0;
  }
}

}  // namespace

std::string ARF_FORMA() {
  framework::OwnerScope tables("UJFOKPR.ARF_FORMA");
  rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
  razon.go_top();
  if (razon.eof()) return " ";
  return razon.get("ARFALKALM").as_text();
}

double MIAZARF(std::optional<std::string_view> currency, std::string_view date, int mode, const RateQuery& query) {
  framework::TraceFrame frame("MIAZARF");
  const std::string dnem = currency ? std::string(*currency) : entry_field("DNEM");
  if (const std::optional<double> rate = rate_without_table(dnem, mode, query)) return *rate;
  framework::OwnerScope tables("UJFOKPR.MIAZARF");
  return rate_in(tables.open("arfolyam", framework::data_state().PATH1), dnem, date, mode, query);
}

double MIAZARF(rt::dbf::WorkArea& arfolyam, std::optional<std::string_view> currency, std::string_view date, int mode,
               const RateQuery& query) {
  framework::TraceFrame frame("MIAZARF");
  const std::string dnem = currency ? std::string(*currency) : entry_field("DNEM");
  if (const std::optional<double> rate = rate_without_table(dnem, mode, query)) return *rate;
  return rate_in(arfolyam, dnem, date, mode, query);
}

double MNBARF(std::string_view currency, std::string_view date, const RateQuery& query, int check) {
  framework::TraceFrame frame("MNBARF");
  if (forints(currency)) return 0;
  if (check == 1 && ARF_FORMA() != "I") return -1;
  if (std::holds_alternative<std::monostate>(query)) return 0;
  framework::OwnerScope tables("UJFOKPR.MNBARF");
  rt::dbf::WorkArea& arfolyam = tables.open("arfolyam", framework::data_state().PATH1);
  if (const std::string* id = std::get_if<std::string>(&query))
    return seek_entry_row(arfolyam, *id, "2") ? arfolyam.get("ARF").as_number() : 0;
  const std::string day = alltrim(date);
  const std::string prefix = "20" + padr(currency, 3);
  switch (std::get<int>(query)) {
    case 0: return daily_rate(arfolyam, prefix, day, {});
    case 1: return exact_rate(arfolyam, prefix + day);
    default: return 0;
  }
}

double DEVIZA_FORINTRA(double amount, double rate, std::optional<std::string_view> currency) {
  const std::string dnem = currency ? std::string(*currency) : entry_field("DNEM");
  return rt::core::round_half_away(amount * rate / unit_of(dnem), 2);
}

double DEVIZA_FORINTRA(rt::dbf::WorkArea& devtabla, double amount, double rate, std::string_view currency) {
  return rt::core::round_half_away(amount * rate / unit_in(devtabla, currency), 2);
}

double FIFO_OSSZEG(std::string_view id, std::string_view currency, bool in_forints) {
  framework::TraceFrame frame("FIFO_OSSZEG");
  const double unit = in_forints ? unit_of(currency) : 1;
  framework::OwnerScope tables("UJFOKPR.FIFO_OSSZEG");
  rt::dbf::WorkArea& arfolyam = tables.open("arfolyam", framework::data_state().PATH1);
  const std::string tazon = padr(id, 6);
  double total = 0;
  for (bool found = seek_entry_row(arfolyam, id, "1");
       found && !arfolyam.eof() && arfolyam.get("TAZON").as_text() == tazon && arfolyam.get("FORMA").as_text() == "1";
       arfolyam.skip()) {
    const double batch = arfolyam.get("OSSZEG").as_number();
    total += in_forints ? arfolyam.get("ARF").as_number() / unit * batch : batch;
  }
  return rt::core::round_half_away(total, 2);
}

bool ARF_KUL_TETEL(std::optional<std::string_view> document_type) {
  const std::string type = document_type ? std::string(*document_type) : entry_field("BIZTIP");
  return type.size() == 1 && rt::core::contains(type, "VNXY");
}

}  // namespace services
