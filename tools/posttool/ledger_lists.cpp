// posttool: the ledger lists without a screen, and the journal export (see ledger_lists.h).
#include "ledger_lists.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "closing/zaras_nyitoanal.h"
#include "docout/getfolder.h"
#include "command.h"
#include "currency/duplalek.h"
#include "currency/szlanelk.h"
#include "currency/devarf.h"
#include "currency/devlista.h"
#include "framework/procedfok.h"
#include "helpers.h"
#include "ledger/fkarton.h"
#include "ledger/fkartondev.h"
#include "ledger/fkivonat.h"
#include "ledger/fkivonatdev.h"
#include "ledger/fnaplo.h"
#include "ledger/kontroll.h"
#include "ledger/szurolista.h"
#include "ledger/temakigy.h"
#include "reports/fokrtf.h"
#include "reports/foktablakez.h"
#include "reports/hpjel.h"
#include "reports/list_run.h"
#include "reports/szlalist.h"
#include "reports/tabla.h"
#include "posting/szlakereso.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/print/printers.h"
#include "runtime/term/headless.h"
#include "ledger/ekozlo.h"
#include "reports/fokwnyomt.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_lista.h"
#include "station.h"
#include "verify.h"
#include "vat/szkonyv.h"
#include "vszlista.h"

namespace posttool {
namespace {

using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

using helpers::field;

//! The station every command of this family runs on: nothing is asked, nothing is shown
//! (the printed letters' screen, NoteBackend, shows their notes).
HeadlessStation station_on(const std::string& folder,
                           std::unique_ptr<rt::term::Backend> screen = std::make_unique<rt::term::HeadlessBackend>()) {
  return HeadlessStation(folder, std::move(screen), {});
}

// ---- report -----------------------------------------------------------------------------------

//! A number without needless zeros: "1500", "12.5", "-0.25".
std::string number_text(double v) {
  std::string s = alltrim(rt::core::str(v, 30, 4));
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

//! A cell as the CSV shows it (rule 1).
std::string cell_text(const Value& v) {
  if (v.is_number()) return number_text(v.as_number());
  if (v.is_date()) return v.as_date() == 0 ? std::string() : rt::core::dtos(v.as_date());
  if (v.is_logical()) return v.as_bool() ? "T" : "F";
  if (v.is_text()) return csv(v.as_text());
  return {};
}

bool yes(const Options& o, const std::string& name, bool fallback) {
  const std::string v = rt::core::upper(o.get(name, fallback ? "I" : "N"));
  if (v != "I" && v != "N") throw UsageError("--" + name + " is I or N");
  return v == "I";
}

int whole(const Options& o, const std::string& name, int fallback, int low, int high) {
  const std::string text = o.get(name);
  if (text.empty()) return fallback;
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    if (used == text.size() && v >= low && v <= high) return v;
  } catch (const std::exception&) {
  }
  throw UsageError("--" + name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high));
}

std::string date_option(const Options& o, const std::string& name) {
  const std::string d = o.get(name);
  if (d.size() != 8 || rt::core::stod(d) == 0) throw UsageError("report needs --" + name + " yyyymmdd");
  return d;
}

//! The codes of a comma-separated option, upper-cased 852, in the order given.
std::vector<std::string> codes_of(const std::string& given) {
  std::vector<std::string> codes;
  for (std::size_t at = 0; at <= given.size();) {
    const std::size_t comma = std::min(given.find(',', at), given.size());
    const std::string code = rt::core::upper(rt::core::utf8_to_cp852(given.substr(at, comma - at)));
    if (!code.empty()) codes.push_back(code);
    at = comma + 1;
  }
  return codes;
}

//! The accounts of --accounts (rule 2), as 852 codes in code order.
std::vector<std::string> accounts_of(const Options& o, bool subdivided_too) {
  const std::string given = o.get("accounts", "all");
  std::vector<std::string> codes;
  if (given != "all") {
    codes = codes_of(given);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  framework::OwnerScope tables("POSTTOOL.REPORT");
  WorkArea& szamla = tables.open("szamla");
  framework::area_index(szamla).set_order("sz1");
  for (szamla.go_top(); !szamla.eof(); szamla.skip())
    if (!field(szamla, "KOD").empty()) codes.push_back(rt::core::upper(field(szamla, "KOD")));
  if (subdivided_too) return codes;
  std::vector<std::string> leaves;
  for (const std::string& code : codes)
    if (!services::ALABONT(code)) leaves.push_back(code);
  return leaves;
}

ledger::Period period_of(const Options& o) {
  ledger::Period p;
  p.from = date_option(o, "from");
  p.to = date_option(o, "to");
  if (p.to < p.from) throw UsageError("--to is before --from");
  p.basis = static_cast<ledger::DateBasis>(whole(o, "basis", 1, 1, 3));
  return p;
}

//! --kind: the customer (out, V) or the supplier (in, S) side; `out` or `in` answered.
char kind_of(const Options& o, char out, char in) {
  const std::string k = rt::core::upper(o.get("kind", "out"));
  if (k == "OUT" || k == "V") return out;
  if (k == "IN" || k == "S") return in;
  throw UsageError("--kind is out, in, V or S");
}

ledger::KartonAnswers card_of(const Options& o, bool subdivided_too) {
  ledger::KartonAnswers a;
  a.accounts = accounts_of(o, subdivided_too);
  a.period = period_of(o);
  a.listmez = whole(o, "listmez", 2, 1, 2);
  a.order = o.get("order", "tazon");
  static const char* const kOrders[] = {"naplo", "tazon", "bizkelte", "konyveles"};
  if (std::find(std::begin(kOrders), std::end(kOrders), a.order) == std::end(kOrders))
    throw UsageError("--order is naplo, tazon, bizkelte or konyveles");
  a.page_break = yes(o, "pagebreak", false);
  a.turnover_only = yes(o, "turnover", false);
  return a;
}

std::string currency_of(const Options& o) {
  const std::string dnem = rt::core::upper(o.get("dnem"));
  if (dnem.empty() || dnem == "HUF") throw UsageError("the currency lists need --dnem, not HUF");
  return rt::core::utf8_to_cp852(dnem);
}

//! An amount option in forints, 0 when not given.
double amount_option(const Options& o, const std::string& name) {
  const std::string text = o.get(name);
  if (text.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || v < 0) throw UsageError("--" + name + " is an amount of forints");
  return v;
}

//! The quick search's values as its form hands them over (rule 9).
services::SzlaKeresFeltetel search_of(const Options& o) {
  services::SzlaKeresFeltetel f;
  if (!o.get("from").empty() || !o.get("to").empty()) {
    f.tol = date_option(o, "from");
    f.ig = date_option(o, "to");
    if (f.ig < f.tol) throw UsageError("--to is before --from");
  }
  f.partner = rt::core::upper(rt::core::utf8_to_cp852(o.get("partner")));
  f.ertek_tol = amount_option(o, "min");
  f.ertek_ig = amount_option(o, "max");
  if (f.ertek_tol == 0) f.ertek_tol = f.ertek_ig;
  if (f.ertek_ig == 0) f.ertek_ig = f.ertek_tol;
  if (f.ertek_ig < f.ertek_tol) throw UsageError("--max is below --min");
  f.oldal = o.get("side", "B");
  if (f.oldal != "B" && f.oldal != "E" && f.oldal != "O") throw UsageError("--side is B, E or O");
  if (f.tol.empty() && f.partner.empty() && f.ertek_tol == 0) throw Refused("Nem határozott meg kereső paramétert.");
  return f;
}

//! Runs the list's middle stage into the open report tables; the memo of entries without a
//! performance date comes back, or with `refusal` a message that ends the list (rule 5).
struct List {
  std::string report_id;
  std::function<std::string()> rows;
  bool refusal = false;
  std::string ends;  //!< the message that ends the list before its tables (rule 8), 852
  //! The reading of the books, for a list whose middle stage reads before it writes its rows:
  //! run first, so that --times tells the two apart (rule 12).
  std::function<void()> collect;
};

//! A list read by `collect` into a `Found` and written by `write` (rule 12); the refusal that
//! `refusal_of` takes from what was found ends it as the middle stage's message.
template <typename Found>
List collected_list(std::string report_id, std::function<Found()> collect, std::function<std::string(const Found&)> write) {
  auto found = std::make_shared<Found>();
  List list{std::move(report_id), [found, write] { return write(*found); }, true};
  list.collect = [found, collect] { *found = collect(); };
  return list;
}

//! The answers of the check lists: the period alone.
ledger::CheckAnswers check_of(const Options& o) {
  const ledger::Period p = period_of(o);
  return {p.from, p.to};
}

//! The answers of the project-number lists (rule 6).
ledger::TemaAnswers tema_of(const Options& o) {
  ledger::TemaAnswers a;
  for (const std::string& code : codes_of(o.get("tema")))
    if (!alltrim(code).empty()) a.projects.push_back(alltrim(code));
  if (a.projects.empty()) throw UsageError("the project lists need --tema CODE[,CODE...]");
  a.from = date_option(o, "from");
  a.to = date_option(o, "to");
  if (a.to < a.from) throw UsageError("--to is before --from");
  a.document_basis = whole(o, "basis", 1, 1, 2) == 1;
  for (const std::string& code : accounts_of(o, false))
    if (code[0] == '5' || code[0] == '8' || code[0] == '9') a.accounts.push_back(code);
  return a;
}

//! The answers of the currency usage lists: --year, --dnem, --mode, and --accounts, where
//! "all" (or none) is every leaf account of that currency and mode.
currency::DevListaAnswers devlista_of(const Options& o) {
  currency::DevListaAnswers a;
  a.ev = o.get("year");
  if (!currency::four_digit_year(a.ev)) throw UsageError("the currency usage lists need --year YYYY");
  a.dnem = currency_of(o);
  a.mode = whole(o, "mode", 1, 1, 4);
  const std::string given = o.get("accounts", "all");
  a.accounts = given == "all" ? currency::devlista_accounts(a.dnem, a.mode) : codes_of(given);
  return a;
}

//! The design of --table, refused when unknown or when its sums loop.
reports::TablaTerv design_of(const Options& o) {
  const std::string kod = rt::core::utf8_to_cp852(o.get("table"));
  if (kod.empty()) throw UsageError("the designed tables need --table KOD");
  reports::TablaTerv t = reports::tabla_terv(kod);
  if (t.nev.empty() && t.sorok.empty()) throw Refused("Nincs ilyen táblázat: " + o.get("table"));
  return t;
}

//! The print dialogue's answers of a designed table: the period by the table's kind, the
//! layout, the closing answer and the typed values ("SORSZ=AMOUNT", by months
//! "SORSZ@yyyymm=AMOUNT").
reports::TablaValasz tabla_of(const Options& o, const reports::TablaTerv& t) {
  const std::string loop = reports::tabla_korbe(t);
  if (!loop.empty()) throw Refused(rt::core::cp852_to_utf8(loop));
  reports::TablaValasz a;
  a.kod = t.kod;
  if (t.idoszak == 1) {
    if (!o.get("year").empty() || !o.get("layout").empty()) throw UsageError("a date-range table takes --from and --to");
    a.idoszak.tol = date_option(o, "from");
    a.idoszak.ig = date_option(o, "to");
    if (a.idoszak.ig < a.idoszak.tol) throw UsageError("--to is before --from");
    const std::string basis = o.get("basis", "konyveles");
    if (basis != "konyveles" && basis != "kelte") throw UsageError("--basis is konyveles or kelte");
    a.idoszak.kelte = basis == "kelte";
  } else {
    if (!o.get("from").empty() || !o.get("to").empty() || !o.get("basis").empty())
      throw UsageError("a yearly table takes --year and --layout");
    const int year = whole(o, "year", 0, 1900, 2999);
    if (year == 0) throw UsageError("a yearly table takes --year YYYY");
    a.idoszak = reports::tabla_ev(year);
    const int layout = whole(o, "layout", 1, 1, 3);
    a.elrendezes = layout == 2   ? reports::TablaElrendezes::havi
                   : layout == 3 ? reports::TablaElrendezes::negyedeves
                                 : reports::TablaElrendezes::egy_oszlop;
    if (layout == 3 && !reports::negyedeves_valaszthato(year))
      throw Refused("A negyedéves bontás csak 1231-es mérlegfordulónappal választható.");
  }
  a.idoszak.zaro = yes(o, "closing", false);
  const bool by_months = a.elrendezes != reports::TablaElrendezes::egy_oszlop;
  const std::vector<std::string> honapok = reports::tabla_honapok(a.idoszak.tol);
  for (const std::string& given : o.value) {
    const std::size_t eq = given.find('=');
    const std::size_t at = given.find('@');
    const std::string bad = "--value is SORSZ=AMOUNT, by months SORSZ@yyyymm=AMOUNT";
    if (eq == std::string::npos || (at != std::string::npos) != by_months || (at != std::string::npos && at > eq))
      throw UsageError(bad);
    int sorsz = 0;
    double amount = 0;
    try {
      std::size_t used = 0;
      sorsz = std::stoi(given.substr(0, std::min(at, eq)), &used);
      if (used != std::min(at, eq)) throw UsageError(bad);
      const std::string number = given.substr(eq + 1);
      amount = std::stod(number, &used);
      if (used != number.size()) throw UsageError(bad);
    } catch (const std::logic_error&) {
      throw UsageError(bad);
    }
    std::vector<double>& values = a.ertekek[sorsz];
    values.resize(by_months ? 12 : 1, 0.0);
    if (!by_months) {
      values[0] = amount;
      continue;
    }
    std::string month = given.substr(at + 1, eq - at - 1);
    if (month.size() == 6) month.insert(4, ".");
    const auto it = std::find(honapok.begin(), honapok.end(), month);
    if (it == honapok.end()) throw UsageError("--value names a month outside the year: " + given);
    values[static_cast<std::size_t>(it - honapok.begin())] = amount;
  }
  return a;
}

//! The general journal (rule 11): --journal a journal code, or X for every journal (the
//! technical journal's code, as the picker gives it).
List journal_list_of(const Options& o) {
  ledger::JournalListAnswers a;
  a.naplo = rt::core::upper(rt::core::utf8_to_cp852(o.get("journal")));
  if (a.naplo.empty()) throw UsageError("fnaplo needs --journal CODE|X");
  if (a.naplo == "X") a.naplo = "X00";
  const ledger::Period p = period_of(o);
  a.from = p.from, a.to = p.to;
  return {ledger::fnaplo_report_id(a.naplo), [a] { return ledger::fnaplo_rows(a); }, true};
}

//! The filter list (rule 11): --filter the code, --columns the letters, stored first as the
//! column dialogue stores them; without it the filter's stored columns.
List filter_list_of(const Options& o) {
  ledger::FilterListAnswers a;
  a.code = rt::core::utf8_to_cp852(o.get("filter"));
  if (a.code.empty()) throw UsageError("szurolst needs --filter CODE");
  const ledger::Period p = period_of(o);
  a.from = p.from, a.to = p.to;
  const ledger::FilterRow filter = ledger::filter_row(a.code);
  if (!filter.found) throw Refused("no custom filter " + o.get("filter"));
  const std::string given = o.get("columns");
  a.columns = given.empty() ? filter.columns : ledger::valid_columns(given);
  if (a.columns.empty()) throw Refused("no list columns: give --columns");
  if (!given.empty()) ledger::store_columns(a.code, a.columns);
  return {"SZUROLST", [a] {
            const std::vector<std::string> ids = ledger::szurolist_entries(a);
            if (ids.empty()) return ledger::empty_filter_list_message();
            ledger::szurolist_rows(a, ids);
            return std::string();
          },
          true};
}

List list_of(const std::string& name, const Options& o) {
  if (name == "fifo11" || name == "fifo12") {
    const int which = name == "fifo11" ? 1 : 2;
    return {name == "fifo11" ? "FIFO11" : "FIFO12",
            [a = devlista_of(o), which] { return currency::fifoarf11_rows(a, which), std::string(); }};
  }
  if (name == "fifo2") return {"FIFO2", [a = devlista_of(o)] { return currency::fifoarf2_rows(a), std::string(); }};
  if (name == "nyilvarl") return {"NYILVARL", [a = devlista_of(o)] { return currency::nyilvar_rows(a), std::string(); }};
  if (name == "atlagarl") return {"ATLAGARL", [a = devlista_of(o)] { return currency::atlagar_rows(a), std::string(); }};
  if (name == "tabla") {
    const reports::TablaValasz a = tabla_of(o, design_of(o));
    return {reports::tabla_report(a.elrendezes), [a] { return reports::tabla_rows(a); }, true};
  }
  if (name == "tblaterv") {
    const std::string kod = design_of(o).kod;
    return {reports::kTblaterv, [kod] { return reports::tblaterv_rows(kod), std::string(); }};
  }
  if (name == "fkarton") {
    const ledger::KartonAnswers a = card_of(o, true);
    return {"FKARTON", [a] { return ledger::fkarton_rows(a); }};
  }
  if (name == "dfkarton") {
    const ledger::DevKartonAnswers a{card_of(o, false), currency_of(o)};
    return {"DFKARTON", [a] { return ledger::dfkarton_rows(a), std::string(); }};
  }
  if (name == "fkiv") {
    ledger::KivonatAnswers a;
    a.accounts = accounts_of(o, false);
    a.period = period_of(o);
    a.opening = yes(o, "opening", true);
    a.turnover_only = yes(o, "turnover", false);
    a.closing = yes(o, "closing", false);
    return {ledger::fkiv_report_id(a.opening), [a] { return ledger::fkiv_rows(a); }};
  }
  if (name == "specfkiv") {
    ledger::SpecAnswers a;
    const ledger::Period p = period_of(o);
    a.from = p.from, a.to = p.to;
    a.depth = whole(o, "depth", 0, 0, 9);
    a.class_page_break = yes(o, "pagebreak", false);
    a.closing = yes(o, "closing", false);
    return {"FKIV", [a] { return ledger::specfkiv_rows(a), std::string(); }};
  }
  if (name == "fkivdev") {
    ledger::DevKivonatAnswers a;
    a.accounts = accounts_of(o, false);
    const ledger::Period p = period_of(o);
    a.from = p.from, a.to = p.to;
    a.dnem = currency_of(o);
    a.opening = yes(o, "opening", true);
    a.turnover_only = yes(o, "turnover", false);
    return {ledger::fkiv_report_id(a.opening), [a] { return ledger::fkivdev_rows(a), std::string(); }};
  }
  if (name == "hpjel") {
    if (o.get("accounts").empty() || o.get("accounts") == "all") throw UsageError("hpjel needs --accounts CODE,...");
    reports::HpjelAnswers a;
    a.accounts = accounts_of(o, true);
    const ledger::Period p = period_of(o);
    a.from = p.from, a.to = p.to;
    return {reports::kHpjel, [a] { return reports::hpjel_rows(a), std::string(); }};
  }
  if (name == "szlalist") return {reports::kSzlalist, [f = search_of(o)] {
                                    reports::szlalist_rows(f, posting::KERES_SOROK(f));
                                    return std::string();
                                  }};
  if (name == "hivell") {
    const ledger::CheckAnswers a = check_of(o);
    return collected_list<ledger::HivellResult>(
        "HIVELL", [a] { return ledger::hivell_collect(a); },
        [a](const ledger::HivellResult& found) {
          if (found.refusal.empty()) ledger::hivell_write(a, found.findings);
          return found.refusal;
        });
  }
  if (name == "utkoztet") {
    const ledger::CheckAnswers a = check_of(o);
    return collected_list<ledger::UtkoztetResult>(
        "UTKOZTET", [a] { return ledger::utkoztet_collect(a); },
        [a](const ledger::UtkoztetResult& found) {
          if (found.refusal.empty()) ledger::utkoztet_write(a, found);
          return found.refusal;
        });
  }
  if (name == "tematet") return {"TEMATET", [a = tema_of(o)] { return ledger::tematet_rows(a), std::string(); }};
  if (name == "temakiv") return {"TEMAKIV", [a = tema_of(o)] { return ledger::temakiv_rows(a, false), std::string(); }};
  if (name == "temaresult") {
    ledger::TemaAnswers a = tema_of(o);
    a.accounts = ledger::result_classes();
    return {"TEMAKIV", [a] { return ledger::temakiv_rows(a, true), std::string(); }};
  }
  if (name == "temafok")
    return {"TEMAKIV", [a = tema_of(o)] {
              return ledger::temafok_rows(a) ? ledger::temafok_subdivided_note() : std::string();
            }};
  if (name == "dupla") {
    const ledger::Period p = period_of(o);
    auto pairs = std::make_shared<std::vector<currency::DuplaPair>>(currency::dupla_pairs(p.from, p.to));
    if (pairs->empty()) return {"DUPLA", {}, false, rt::core::utf8_to_cp852("Nincs dupla könyvelési tétel az adott időszakban.")};
    return {"DUPLA", [p, pairs] { return currency::dupla_rows(p.from, p.to, *pairs), std::string(); }};
  }
  if (name == "szlanelk") {
    const ledger::Period p = period_of(o);
    const char kind = kind_of(o, 'V', 'S');
    if (const auto refusal = currency::szln_refusal(kind)) return {"SZLANELK", {}, false, *refusal};
    auto found = std::make_shared<std::vector<currency::MissingInvoice>>(currency::szln_collect(kind, p.from, p.to));
    if (found->empty()) return {"SZLANELK", {}, false, rt::core::utf8_to_cp852("Üres lista.")};
    return {"SZLANELK", [p, found] { return currency::szln_rows(p.from, p.to, *found), std::string(); }};
  }
  if (name == "szlakony") {
    const ledger::Period p = period_of(o);
    const vat::SzlakonyAnswers a{kind_of(o, 'O', 'I') == 'O', p.from, p.to};
    List list = collected_list<std::vector<vat::SzlakonyLine>>(
        "SZLAKONY", [a] { return vat::szlakony_lines(a); },
        [a](const std::vector<vat::SzlakonyLine>& lines) { return vat::szlakony_rows(a, lines), std::string(); });
    list.refusal = false;
    return list;
  }
  if (name == "nyitoan") {
    const std::string kind = rt::core::upper(o.get("kind"));
    if (kind != "E" && kind != "S") throw UsageError("nyitoan needs --kind E|S");
    return {"NYITOAN", [kind] {
              closing::opening_analytics_rows(kind);
              return std::string();
            }};
  }
  if (name == "fnaplo") return journal_list_of(o);
  if (name == "szurolst") return filter_list_of(o);
  throw UsageError(
      "report lists fkarton, dfkarton, fkiv, specfkiv, fkivdev, hivell, utkoztet, tematet, temakiv, temaresult, "
      "temafok, dupla, szlanelk, szlakony, hpjel, szlalist, nyitoan, fifo11, fifo12, fifo2, nyilvarl, atlagarl, "
      "tabla, tblaterv, fnaplo, szurolst, vszlista or hidol");
}

//! The rows of the open report tables, one CSV line each (rule 1). A cell the row does not
//! have is the empty value of its column's type (foktablakez.h, rule 1), the type being the
//! row's letter or the header's; each row's cells are read in one ordered pass
//! (foktablakez.h, rule 7), the values CELLAADAT gives trimmed. The tables are walked as the
//! fill wrote them where that is their tags' order (foktablakez.h, rule 8), else through the
//! tags; the lines wait until one of the walks has read every row.
void print_list_rows(bool borders = false) {
  WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
  framework::KeepSelection keep;
  rt::dbf::workspace().select(tabla.number());
  const int soraz = tabla.field_pos("SORAZ"), tipus = tabla.field_pos("TIPUS"), sorinfo = tabla.field_pos("SORINFO"),
            cellainfo = tabla.field_pos("CELLAINFO"), cellakeret = tabla.field_pos("CELLAKERET");
  // Room for every line at once: pages of it that no line reaches are never touched, while
  // growing by doubling would touch fresh pages and copy into them at every step.
  std::string lines;
  lines.reserve(static_cast<std::size_t>(tabla.record_count()) * 256);
  const auto line = [&](const reports::RowRead& row) {
    lines += csv(tabla.get(soraz).as_text()) + ',' + csv(tabla.get(tipus).as_text()) + ',' +
             number_text(tabla.get(sorinfo).as_number()) + ',' + csv(tabla.get(cellainfo).as_text());
    for (const Value& v : row.values) {
      lines += ',';
      lines += cell_text(v);
    }
    // Three characters a column: the leading blanks keep the frames in their columns.
    if (borders) lines += ',' + rt::core::rtrim(tabla.get(cellakeret).as_text());
    lines += '\n';
  };
  if (!reports::read_rows_as_written(reports::kMaxColumns, true, line)) {
    lines.clear();
    framework::area_index(tabla).set_order("sorrend");
    for (tabla.go_top(); !tabla.eof(); tabla.skip()) line(reports::read_row(reports::kMaxColumns, true));
  }
  std::cout << lines;
}

//! The rows of the open report tables.
long report_row_count() {
  WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
  long n = 0;
  for (tabla.go_top(); !tabla.eof(); tabla.skip()) ++n;
  return n;
}

//! The open report tables as CSV on standard output (rule 1).
void print_tables() {
  const services::ListaState& lines = services::lista_state();
  for (const auto& [name, text] : {std::pair{"HEADER2", &lines.HEADER2}, std::pair{"HEADER3", &lines.HEADER3},
                                   std::pair{"LISTAVEGE", &lines.LISTAVEGE}})
    std::cout << name << ',' << csv(*text) << '\n';
  print_list_rows(true);
}

}  // namespace

namespace {

//! Takes the flag `name` (an option without a value) out of `args`; whether it was there.
bool take_flag(std::vector<std::string>& args, const std::string& name) {
  const auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

using helpers::seconds_since;

//! The open report (or the manual) as an RTF document through F2's writer; 1 with the reason
//! when it cannot be written.
int write_document(std::string_view code, const std::string& file) {
  const reports::RtfOutcome outcome = reports::write_rtf_document(code, file);
  if (outcome.ok()) return 0;
  std::cerr << "cannot write " << file;
  if (!outcome.reason.empty()) std::cerr << ": " << rt::core::cp852_to_utf8(outcome.reason);
  std::cerr << '\n';
  return 1;
}

}  // namespace

void print_report_tables() { print_tables(); }

int manual(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("manual CO --rtf FILE");
  HeadlessStation station = station_on(args[0]);
  const std::string file = parse(args, 1).get("rtf");
  if (file.empty()) throw UsageError("manual CO --rtf FILE");
  return write_document(reports::kManualDocument, file);
}

int report(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  const bool times = take_flag(args, "--times");
  if (args.size() < 2) throw UsageError("report CO LIST [answers] [--rtf FILE [--times]]");
  // Every report's --today, the invoice list's too: taken out before the list reads its options.
  std::optional<rt::core::FixedToday> today;
  if (const auto at = std::find(args.begin() + 2, args.end(), "--today"); at != args.end()) {
    const std::vector<std::string> pair(at, std::min(at + 2, args.end()));
    today.emplace(rt::core::stod(date_option(parse(pair, 0), "today")));
    args.erase(at, at + static_cast<std::ptrdiff_t>(pair.size()));
  }
  if (args[1] == "vszlista") return invoice_list(args);  // its own output (vszlista.h)
  if (args[1] == "hidol") return aging_list(args);      // likewise
  HeadlessStation station = station_on(args[0]);
  const Options o = parse(args, 2);
  // The printed design is always in Hungarian.
  const int language = args[1] == "tblaterv" ? 0 : whole(o, "lang", 0, 0, 2);
  // Rule 12: the lists that read their books while their answers are taken (dupla,
  // szlanelk) or in a stage of their own are timed apart from the writing of their rows.
  const auto collecting = std::chrono::steady_clock::now();
  const List list = list_of(args[1], o);
  if (!list.ends.empty()) {
    std::cerr << rt::core::cp852_to_utf8(list.ends) << '\n';
    return 0;
  }
  if (list.collect) list.collect();
  const double collected = seconds_since(collecting);
  services::clear_list_lines();
  services::lista_state().LNYELV = language;
  reports::ListRun run(rt::core::upper(args[1]), list.report_id, reports::ListRun::Begin::kTablesOnly);
  const auto filling = std::chrono::steady_clock::now();
  const std::string memo = list.rows();
  const double filled = seconds_since(filling);
  if (times && o.get("rtf").empty())
    std::cerr << "collect " << collected << " s\nwrite " << filled << " s\nrows " << report_row_count() << '\n';
  if (list.refusal) {
    if (!memo.empty()) {
      std::cerr << rt::core::cp852_to_utf8(memo) << '\n';
      return 0;
    }
  } else if (list.report_id == "TEMAKIV") {
    if (!memo.empty()) std::cerr << rt::core::cp852_to_utf8(memo) << '\n';
  } else if (!memo.empty()) {
    std::cerr << "entries without performance date: " << rt::core::cp852_to_utf8(memo) << '\n';
  }
  const std::string rtf = o.get("rtf");
  if (rtf.empty()) {
    print_tables();
    return 0;
  }
  const auto writing = std::chrono::steady_clock::now();
  const int status = write_document(list.report_id, rtf);
  if (times) std::cout << "fill " << filled << " s\nwrite " << seconds_since(writing) << " s\n";
  return status;
}

// ---- letters ----------------------------------------------------------------------------------

namespace {

rt::core::DayNumber day_option(const Options& o, const std::string& name, rt::core::DayNumber fallback) {
  const std::string v = o.get(name);
  if (v.empty()) return fallback;
  const rt::core::DayNumber day = rt::core::stod(v);
  if (v.size() != 8 || day == 0) throw UsageError("--" + name + " is yyyymmdd");
  return day;
}

//! The codes of `--partners`: every partner of vsz for "all".
std::vector<std::string> partner_codes(const std::string& given) {
  std::vector<std::string> codes;
  if (given.empty() || given == "all") {
    framework::OwnerScope tables("POSTTOOL.LETTERS");
    WorkArea& vsz = tables.open("vsz", framework::data_state().PATH1, "PT_VSZ");
    for (vsz.go_top(); !vsz.eof(); vsz.skip())
      if (!vsz.deleted()) codes.push_back(field(vsz, "KOD"));
    return codes;
  }
  return code_list(given);
}

//! Refuses a file the printed letters cannot go to as it is named: a folder, a folder that does
//! not exist or takes no new file (the PDF is written beside its name and renamed into it, page
//! device rule 1), or a name the letters' printer cannot carry (it takes the file in 852).
void check_pdf_file(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path path = fs::absolute(file);
  std::string why;
  if (rt::core::cp852_to_utf8(rt::core::utf8_to_cp852(file)) != file) why = "the name has letters outside code page 852";
  else if (fs::is_directory(path)) why = "it is a folder";
  else if (!fs::is_directory(path.parent_path())) why = "no folder " + path.parent_path().string();
  else if (::access(path.parent_path().c_str(), W_OK | X_OK) != 0) why = "the folder takes no new file";
  if (!why.empty()) throw Refused("cannot write " + file + ": " + why);
}

//! The letters' printer asks MAPPAVALASZT for the PDF folder (fokwnyomt.cpp), and an answer
//! that is no folder is the file itself (docout::WIN32PRN): for the scope's life it answers
//! `file`. posttool installs no chooser of its own, so none is lost when the scope ends.
class PdfFileScope {
 public:
  explicit PdfFileScope(std::string file) {
    docout::MAPPAVALASZT.install([file = std::move(file)](std::string_view) { return file; });
  }
  ~PdfFileScope() { docout::MAPPAVALASZT.uninstall(); }
  PdfFileScope(const PdfFileScope&) = delete;
  PdfFileScope& operator=(const PdfFileScope&) = delete;
};

ledger::LetterFilter filter_of(const std::string& name) {
  if (name == "rendezetlen") return ledger::LetterFilter::rendezetlen;
  if (name == "rendezett") return ledger::LetterFilter::rendezett;
  if (name == "osszes") return ledger::LetterFilter::osszes;
  throw UsageError("--filter is rendezetlen, rendezett or osszes");
}

}  // namespace

int letters(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  const bool times = take_flag(args, "--times");
  const char* usage =
      "letters CO --date yyyymmdd [--partners all|CODE,...] [--filter rendezetlen|rendezett|osszes "
      "--threshold N] [--settled I|N] [--letter-date yyyymmdd] [--rtf FILE | --pdf FILE] [--times]";
  if (args.empty()) throw UsageError(usage);
  const Options o = parse(args, 1);
  take_only(o, {"date", "partners", "filter", "threshold", "settled", "letter-date", "rtf", "pdf"}, "letters");
  const std::string rtf = o.get("rtf");
  const std::string pdf = o.get("pdf");
  if (o.single.contains("pdf") && (pdf.empty() || !rtf.empty())) throw UsageError(usage);
  if (!pdf.empty()) check_pdf_file(pdf);
  HeadlessStation station = pdf.empty() ? station_on(args[0]) : station_on(args[0], std::make_unique<NoteBackend>());
  ledger::LetterAnswers answers;
  answers.fordulonap = day_option(o, "date", 0);
  if (answers.fordulonap == 0) throw UsageError(usage);
  answers.partners = partner_codes(o.get("partners"));
  answers.threshold = whole(o, "threshold", 1, 0, 99999);
  answers.settled = yes(o, "settled", false) ? "I" : "N";
  answers.levdat = day_option(o, "letter-date", rt::core::today());

  const auto collecting = std::chrono::steady_clock::now();
  ledger::LetterCollection collection;
  const std::string message = ledger::FLEV_KIGYUJT(collection, answers);
  if (!message.empty()) {
    std::cerr << rt::core::cp852_to_utf8(message) << '\n';
    return 1;
  }
  if (!o.get("filter").empty()) ledger::CEGSZURES_ALKALMAZ(collection, filter_of(o.get("filter")), answers.threshold);
  const double collected = seconds_since(collecting);

  for (const reports::LetterPartner& p : collection.CEGEK)
    std::cout << "CEGEK," << csv(p.code) << ',' << csv(p.currency.value_or("")) << ','
              << (p.currency ? number_text(p.invoiced) + ',' + number_text(p.settled) : std::string(",")) << ','
              << csv(p.mark) << '\n';
  for (const reports::LetterPartner& p : collection.CEGEK)
    for (const ledger::LetterInvoice& r : collection.invoices(p.code))
      std::cout << "SZLA," << csv(r.cegkod) << ',' << csv(r.hivszam) << ',' << csv(r.jel) << ','
                << number_text(r.ertek1) << ',' << number_text(r.ertek2) << ',' << csv(r.dnem) << ',' << csv(r.jel1)
                << '\n';

  const ledger::LetterTables tables;
  const reports::LetterRun run = ledger::letter_run(collection, answers);
  if (!pdf.empty()) {
    // As the letters' menu refuses its print: without a marked partner there is no letter.
    if (std::none_of(collection.CEGEK.begin(), collection.CEGEK.end(),
                     [](const reports::LetterPartner& p) { return !alltrim(p.mark).empty(); }))
      throw Refused("no partner is marked: no letters to print");
    const PdfFileScope into(pdf);
    const auto writing = std::chrono::steady_clock::now();
    const bool delivered = reports::W_FLEVEL(run, std::string(rt::print::kPdfPrinterName));
    if (times) std::cout << "collect " << collected << " s\nwrite " << seconds_since(writing) << " s\n";
    if (delivered) return 0;
    std::cerr << "cannot write " << pdf << '\n';
    return 1;
  }
  if (rtf.empty()) {
    const std::vector<std::string> missing =
        reports::each_letter(run, [&](int number, const reports::LetterPartner& who, const reports::LetterData&) {
          if (who.currency) {
            const reports::LetterReport balance = run.CEGEGYENLEGTABLA(number);
            std::cout << "FLEVELEG," << csv(who.code) << '\n';
            print_list_rows();
            reports::close_letter_report(balance);
          }
          const reports::LetterReport invoices = run.CEGSZAMLAI(number);
          std::cout << "FLEVELSZ," << csv(who.code) << '\n';
          print_list_rows();
          reports::close_letter_report(invoices);
        });
    for (const std::string& code : missing) std::cerr << "no letter, partner missing: " << csv(code) << '\n';
    return 0;
  }
  const auto writing = std::chrono::steady_clock::now();
  const reports::RtfOutcome outcome = reports::write_rtf_document(reports::kLetterDocument, rtf, &run);
  if (times) std::cout << "collect " << collected << " s\nwrite " << seconds_since(writing) << " s\n";
  for (const std::string& code : outcome.missing_partners) std::cerr << "no letter, partner missing: " << csv(code) << '\n';
  if (outcome.ok()) return 0;
  std::cerr << "cannot write " << rtf;
  if (!outcome.reason.empty()) std::cerr << ": " << rt::core::cp852_to_utf8(outcome.reason);
  std::cerr << '\n';
  return 1;
}

// ---- filter -----------------------------------------------------------------------------------

int filter_command(const std::vector<std::string>& args) {
  const char* usage_text = "filter CO CODE --name TEXT (--ids ID,... | --every N)";
  if (args.size() < 2) throw UsageError(usage_text);
  HeadlessStation station = station_on(args[0]);
  const std::string code = rt::core::utf8_to_cp852(args[1]);
  if (code.empty() || code.size() > 4) throw UsageError("a filter code has 1 to 4 characters");
  const Options o = parse(args, 2);
  const std::string name = rt::core::utf8_to_cp852(o.get("name"));
  if (name.empty()) throw UsageError(usage_text);
  const std::vector<std::string> ids = codes_of(o.get("ids"));
  const int every = whole(o, "every", 0, 1, 1000000);
  if (ids.empty() == (every == 0)) throw UsageError(usage_text);

  framework::OwnerScope tables("POSTTOOL.FILTER");
  const rt::core::fs::Path& company = framework::data_state().PATH1;
  WorkArea& szurok = tables.open("szurok", company);
  WorkArea& tetszuro = tables.open("tetszuro", company);
  WorkArea& tetel = tables.open("tetel", company, "PT_TETEL");
  framework::area_index(szurok).set_order("kod");
  framework::area_index(tetszuro).set_order("tazon_kod");
  framework::area_index(tetel).set_order("tazon");
  const std::string key = rt::core::padr(code, 4);
  //! Writes `fields` into the current record of `area` (a new one when `fresh`) under its lock.
  auto write = [](WorkArea& area, bool fresh, const std::vector<std::pair<const char*, std::string>>& fields) {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(area.number());
    if (fresh) framework::ADD_REC();
    framework::REC_LOCK();
    for (const auto& [field, value] : fields) area.put(field, Value(value));
    area.unlock();
  };
  const bool exists = framework::area_index(szurok).seek(key, true) && !szurok.eof();
  write(szurok, !exists, {{"KOD", key}, {"NEV", name}});

  std::vector<std::string> members;
  if (every > 0) {
    long n = 0;
    for (tetel.go_top(); !tetel.eof(); tetel.skip())
      if (++n % every == 0) members.push_back(tetel.get("TAZON").as_text());
  } else {
    for (const std::string& id : ids) {
      const std::string padded = rt::core::padl(id, 6, '0');
      if (!framework::area_index(tetel).seek(padded, true) || tetel.eof()) throw Refused("no entry " + id);
      members.push_back(padded);
    }
  }
  long added = 0;
  for (const std::string& id : members) {
    if (framework::area_index(tetszuro).seek(id + key, true) && !tetszuro.eof()) continue;
    write(tetszuro, true, {{"TAZON", id}, {"KOD", key}});
    ++added;
  }
  std::cout << "members added " << added << '\n';
  return 0;
}

// ---- export -----------------------------------------------------------------------------------

namespace {

struct Posting {
  std::string account;
  double amount = 0;  //!< debit positive, credit negative
};

//! Every live row of a company table in natural order, read without its index, as verify reads.
template <class F>
void scan_for_export(const std::string& table, F&& each) {
  framework::KeepSelection keep;
  rt::dbf::workspace().select(0);
  WorkArea& area = rt::dbf::workspace().open(framework::data_state().PATH1 / (table + ".dbf"), "EXPORT_",
                                             rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
  for (area.go_top(); !area.eof(); area.skip())
    if (!area.deleted()) each(area);
  rt::dbf::workspace().close(area.number());
}

//! A description or account the journal format reads as text: no comment mark, no line break.
std::string plain(const std::string& cp852) {
  std::string s = rt::core::cp852_to_utf8(alltrim(cp852));
  for (char& c : s)
    if (c == ';' || c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

//! A tag value as the journal format reads it: a comma would end it.
std::string tag_value(const std::string& cp852) {
  std::string v = plain(cp852);
  for (char& c : v)
    if (c == ',') c = ' ';
  return rt::core::alltrim(v);
}

//! The entry's tags (rule 7): the partner, the reference and the journal kind, each when set.
std::string entry_tags(WorkArea& tetel) {
  std::string out;
  const std::string naplo = rt::core::upper(field(tetel, "NAPLO"));
  const std::pair<const char*, std::string> values[] = {
      {"partner", tag_value(rt::core::upper(tetel.get("KOD").as_text()))},
      {"ref", tag_value(tetel.get("HIVSZAM").as_text())},
      {"kind", naplo.empty() ? std::string() : naplo.substr(0, 1)}};
  for (const auto& [name, value] : values) {
    if (value.empty()) continue;
    out += out.empty() ? "  ; " : ", ";
    out += std::string(name) + ":" + value;
  }
  return out;
}

}  // namespace

int export_journal(const std::vector<std::string>& given) {
  std::vector<std::string> args = given;
  const bool tags = take_flag(args, "--tags");
  if (args.empty()) throw UsageError("export CO --journal-file FILE");
  HeadlessStation station = station_on(args[0]);
  const Options o = parse(args, 1);
  const std::string file = o.get("journal-file");
  if (file.empty()) throw UsageError("export needs --journal-file FILE");
  const std::string date_field = o.get("date", "konyveles");
  if (date_field != "konyveles" && date_field != "kelte") throw UsageError("--date is konyveles or kelte");
  // Rule 10: the entries of one currency in their currency amounts.
  const std::string currency = rt::core::upper(o.get("currency"));
  if (!currency.empty() && (currency == "HUF" || currency.size() != 3 ||
                            !std::all_of(currency.begin(), currency.end(), [](unsigned char c) { return std::isalpha(c); })))
    throw UsageError("--currency takes a foreign currency code of three letters");
  const char* const value_field = currency.empty() ? "ERTEK" : "DERTEK";
  const std::string commodity = currency.empty() ? std::string() : " " + currency;

  std::map<std::string, std::vector<Posting>> lines;  // by entry id
  for (const auto& [table, sign] : {std::pair{"tart", 1.0}, std::pair{"kov", -1.0}})
    scan_for_export(table, [&, sign = sign](WorkArea& a) {
      const std::string id = field(a, "TAZON");
      if (!id.empty()) lines[id].push_back({plain(a.get("SZAMLA").as_text()), sign * a.get(value_field).as_number()});
    });
  struct Header {
    std::string date, text, type, tags;
  };
  std::map<std::string, Header> entries;
  long undated = 0;
  std::set<std::string> other_currency;  // entries left out by --currency, their lines with them
  scan_for_export("tetel", [&](WorkArea& a) {
    const std::string id = field(a, "TAZON");
    const std::string date = field(a, date_field == "kelte" ? "KELTE" : "KONYVELES");
    if (id.empty()) return;
    if (!currency.empty() && rt::core::upper(field(a, "DNEM")) != currency) {
      other_currency.insert(id);
      return;
    }
    if (date.size() != 8) {
      ++undated;
      return;
    }
    const std::string type = field(a, "KONYVTIPUS");
    entries[id] = {date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2), plain(a.get("SZOVEG").as_text()),
                   type.empty() ? "S" : type, tags ? entry_tags(a) : std::string()};
  });

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw Refused("cannot write " + file);
  long unbalanced = 0, written = 0;
  for (const auto& [id, header] : entries) {
    // The entry type is the transaction's code, so that the ledger tools can select the
    // opening ("N") and closing ("Z") postings; the id leads the description.
    out << header.date << " (" << header.type << ") " << id << (header.text.empty() ? "" : " ") << header.text
        << header.tags << '\n';
    const auto it = lines.find(id);
    if (it != lines.end()) {
      double sum = 0;
      for (const Posting& p : it->second) sum += p.amount;
      // Rule 3: an entry that does not add up is still counted, outside the tools' check.
      const bool balanced = rt::core::round_half_away(sum, 2) == 0;
      if (!balanced) {
        ++unbalanced;
        std::cerr << "entry " << id << " does not balance by " << amount(sum) << '\n';
      }
      for (const Posting& p : it->second)
        out << "    " << (balanced ? p.account : "(" + p.account + ")") << "  " << amount(p.amount) << commodity << '\n';
      lines.erase(it);
    }
    out << '\n';
    ++written;
  }
  out.close();
  if (!out) throw Refused("cannot write " + file);
  long orphans = 0;
  for (const auto& [id, postings] : lines)
    if (!other_currency.count(id)) orphans += static_cast<long>(postings.size());
  std::cerr << "entries " << written << ", unbalanced " << unbalanced << ", lines without an entry " << orphans
            << ", entries without posting date " << undated << '\n';
  return 0;
}

}  // namespace posttool
