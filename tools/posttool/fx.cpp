// posttool: exchange-rate differences of currency payments without a screen (fx.h).
#include "fx.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>

#include "command.h"
#include "currency/arfkulonb.h"
#include "currency/devarf.h"
#include "helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_jog.h"
#include "verify.h"

namespace posttool {

namespace {

using rt::core::operator""_852;

constexpr const char* kFxUsage =
    "fx CO rows --journal J [--view V] [--opening-journal J] | fx CO post PAYMENT [...] | fx CO bulk --journal J";

std::string fixed(double value, int decimals) { return rt::core::alltrim(rt::core::str(value, 20, decimals)); }
using helpers::to852;
using helpers::utf8;

//! The row as rule 1's CSV line.
std::string row_line(const currency::ArfkulSor& r) {
  const std::vector<std::string> values = {
      r.tazon,    r.hivszam,  r.szamla_tazon,       r.naplo,         r.teljdat,
      r.szamla_dnem, fixed(r.szamla_arf, 4), r.kod, r.tartozik,      r.kovetel,
      fixed(r.osszeg, 2), r.konyveles, r.biztip,    r.kelte,         r.bizszam,
      r.kiegy_arf == -1 ? std::string("fifo") : fixed(r.kiegy_arf, 4), fixed(r.deviza_ft, 2), fixed(r.ft, 2),
      r.arftazon, r.szoveg,   r.nyito_azon,         r.kiegy_dnem,
      r.arftazon.empty() ? currency::row_problem(r).value_or("") : std::string()};
  std::string line;
  for (const std::string& v : values) line += (line.empty() ? "" : ",") + csv(v);
  return line;
}

void print_residue(const std::vector<currency::Kerekites>& changes) {
  for (const currency::Kerekites& k : changes)
    std::cout << "residue " << utf8(k.hivszam) << ' ' << k.tazon << ' ' << fixed(k.elotte, 2) << ' '
              << fixed(k.utana, 2) << '\n';
}

int rows(const Options& o, const currency::OpeningJournal& opening) {
  const std::string view = o.get("view", "osszes");
  if (view != "osszes" && view != "konyvelt" && view != "nemkonyvelt") throw UsageError(kFxUsage);
  for (const std::string& id : currency::currency_payments(to852(o.get("journal")))) {
    const std::optional<currency::ArfkulSor> row = currency::ADATKIGYUJT(id, opening);
    if (!row) continue;
    if (view == "konyvelt" && row->arftazon.empty()) continue;
    if (view == "nemkonyvelt" && !row->arftazon.empty()) continue;
    std::cout << row_line(*row) << '\n';
  }
  return 0;
}

int post(const std::string& payment, const Options& o, const currency::OpeningJournal& opening) {
  std::optional<currency::ArfkulSor> row = currency::ADATKIGYUJT(payment, opening);
  if (!row) throw Refused("no currency payment with a reference: " + payment);
  if (row->arftazon.empty()) {
    if (const std::optional<std::string> problem = currency::row_problem(*row)) throw Refused(utf8(*problem));
  }
  const std::map<std::string, std::string*> fields = {
      {"biztip", &row->biztip},   {"kelte", &row->kelte},     {"konyveles", &row->konyveles},
      {"szoveg", &row->szoveg},   {"bizszam", &row->bizszam}, {"debit", &row->tartozik},
      {"credit", &row->kovetel}};
  for (const auto& [name, value] : o.single) {
    if (name == "opening-journal") continue;
    if (name == "amount") {
      row->osszeg = rt::core::val(value).value;
      if (row->osszeg < 0) throw Refused("the amount is 0 or more");
      continue;
    }
    const auto it = fields.find(name);
    if (it == fields.end()) throw UsageError(kFxUsage);
    *it->second = to852(name == "biztip" ? rt::core::upper(value) : value);
  }
  if (row->biztip.size() != 1 || std::string("VNXY").find(row->biztip) == std::string::npos)
    throw Refused("the document type is one of V, N, X, Y");
  if (row->kelte.empty() || row->konyveles.empty()) throw Refused(utf8("Hiányzó dátum."_852));
  if (row->konyveles < row->kelte) throw Refused("the posting date is before the document date");
  if (const std::optional<std::string> refusal = currency::store_difference(*row)) throw Refused(utf8(*refusal));
  print_residue(currency::KEREKITES({row->hivszam}));
  return 0;
}

int bulk(const Options& o, const currency::OpeningJournal& opening) {
  const currency::TomegesFutas run = currency::bulk_run(to852(o.get("journal")), opening);
  for (const currency::TomegesSor& s : run.sorok) {
    std::cout << s.tazon << ' ';
    switch (s.kimenet) {
      case currency::TomegesSor::Kimenet::posted: std::cout << "posted " << fixed(s.osszeg, 2); break;
      case currency::TomegesSor::Kimenet::none: std::cout << "none"; break;
      case currency::TomegesSor::Kimenet::failed: std::cout << "failed " << utf8(s.uzenet); break;
    }
    std::cout << '\n';
  }
  print_residue(run.kerekitesek);
  std::cout << "not posted " << run.nem_konyvelt << '\n';
  return 0;
}

}  // namespace

int fx_command(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError(kFxUsage);
  const std::string& what = args[1];
  const bool post_command = what == "post";
  if (post_command && args.size() < 3) throw UsageError(kFxUsage);
  if (!post_command && what != "rows" && what != "bulk") throw UsageError(kFxUsage);
  const Options o = parse(args, post_command ? 3 : 2);
  if (!post_command && o.get("journal").empty()) throw UsageError(kFxUsage);
  const std::string chosen = to852(rt::core::upper(o.get("opening-journal")));
  const currency::OpeningJournal opening = [chosen](char) { return chosen; };
  return on_company(args[0], [&] {
    // The tool acts with every right, as the service login does.
    services::LoginState login;
    login.DJOG = services::service_rights();
    services::LoginStateScope scope(login);
    if (post_command) return post(args[2], o, opening);
    return what == "rows" ? rows(o, opening) : bulk(o, opening);
  });
}

int devny_command(const std::vector<std::string>& args) {
  constexpr const char* kDevnyUsage = "devny CO set|delete --year YYYY --account ACC [--amount X --rate R] [--row N]";
  if (args.size() < 2 || (args[1] != "set" && args[1] != "delete")) throw UsageError(kDevnyUsage);
  const Options o = parse(args, 2);
  const currency::DevNyito row{to852(rt::core::upper(o.get("account"))), o.get("year"),
                               rt::core::val(o.get("amount", "0")).value, rt::core::val(o.get("rate", "0")).value};
  if (row.szamla.empty() || row.ev.empty()) throw UsageError(kDevnyUsage);
  const std::string nth = o.get("row");
  return on_company(args[0], [&] {
    std::optional<std::uint32_t> recno;
    if (!nth.empty()) {
      const std::vector<std::uint32_t> rows = currency::devny_rows(row.ev, row.szamla);
      const std::size_t n = static_cast<std::size_t>(std::max(0, std::atoi(nth.c_str())));
      if (n < 1 || n > rows.size()) throw Refused("no row " + nth + " of that year and account");
      recno = rows[n - 1];
    }
    if (args[1] == "delete") {
      if (!recno) throw UsageError(kDevnyUsage);
      if (!currency::devny_delete(*recno, row)) throw Refused("the row is gone");
      return 0;
    }
    std::string message;
    if (!currency::devny_store(row, recno, row, message)) throw Refused(utf8(message));
    return 0;
  });
}

}  // namespace posttool
