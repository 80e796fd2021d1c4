// posttool: posts, shows, deletes and verifies entries of a company folder from the command
// line with the program's own posting code, without a terminal, for tests, benchmarks and soak
// runs. Text on the command line and in the output is UTF-8; the tables hold 852.
//
//   posttool add CO --journal V00 --kelte yyyymmdd [header options] [--konyvtipus N|Z]
//                   [--template CODE] [--main AMOUNT] [--repeat N]
//                   --t ACC=HUF[/CUR] ... --t ACC%PERCENT ... --k ...
//   posttool lines CO ID [--template CODE] [--main AMOUNT] --t ... --k ...
//   posttool delete CO ID
//   posttool show CO ID
//   posttool reverse CO ID --kelte yyyymmdd --konyveles yyyymmdd [--teljdat --afadat --bizszam --hivszam]
//   posttool move CO ID JOURNAL
//   posttool verify CO
//   posttool gen CO --entries N [--lines-per-entry 4] [--accounts A] [--seed S]
//   posttool gen CO --lines N [--accounts A] [--seed S]
//   posttool gen CO [--entries N | --lines N] --opening-invoices N [...]
//   posttool gen CO --lines N --account-lines L [...]
//   (with [--partners P] [--shares] [--plant N], gen.h)
//   posttool soak CO --seconds N --seed S --log FILE [--worker K] [--screen] [--operations M] [--tell-waits FD]
//   posttool settle CO ID --naplo JOURNAL --szamla CASH --bev INCOME --raf EXPENSE
//   posttool account CO NUMBER NAME         (crash_scenarios.h)
//   posttool voucher CO --journal P00 --desk 01 --side K|B --number N
//   posttool report CO LIST [answers] [--rtf FILE [--times]]  (ledger_lists.h)
//   posttool manual CO --rtf FILE           (ledger_lists.h)
//   posttool letters CO --date yyyymmdd ... (ledger_lists.h)
//   posttool filter CO CODE --name TEXT (--ids ID,... | --every N)  (ledger_lists.h)
//   posttool export CO --journal-file FILE  (ledger_lists.h)
//   posttool spoiled CO add|change|delete   (spoiled.h)
//   posttool nav CO --from D --to D         (nav.h)
//   posttool vat CO collect|drop [...]      (vat.h)
//   posttool year CO YEAR lock D|unlock|delete-opening|leave  (yearend_list.h)
//   posttool repair CO                      (yearend_list.h)
//   posttool close CO YEAR --kelte D [...]  (yearend_close.h)
//   posttool open CO YEAR --date D [--journal J]  (yearend_open.h)
//   posttool archive CO YEAR --without-backup (yearend_archive.h)
//   posttool check CO [--version] [--times] (check.h)
//   posttool invoices FILE --count N [...]  (szlaimport.h)
//   posttool import CO FILE --journal J [...] (szlaimport.h)
//   posttool start CO YEAR
//   posttool opening CO add --kelte D [--konyveles --szoveg --bizszam --journal J] --t ... --k ...
//   posttool opening CO lines ID --t ... --k ... | delete ID | list
//   posttool nyitoanal CO add E|S ... | line ID ... | change ID ... | delete ID [LINE]
//
//   Rule 1: CO is the company folder; its parent is the program folder. Missing indexes are
//           built on open from the catalogue, as the program does.
//   Rule 2: exit 0 on success, 1 when a check refuses or verify finds anything, 2 on a usage error.
//   Rule 3: add and lines run the entry check the line editor runs on leaving. Its stops, errors
//           and warnings go to standard error; an error or a stop ends with exit 1 and writes no
//           lines (a new entry is deleted again, its id stays used); warnings are answered so
//           that the entry is saved, as a user who reads and accepts them. A line that cannot be
//           written (an account not in the chart, a value too wide) refuses a new entry before
//           its header is stored.
//   Rule 4: add --repeat N (for benchmarks) stores N entries of the same header and lines in one
//           process, one id a line: the first as rule 3 has it, the others through the header
//           store and the line writer alone, as the reference of what storing an entry costs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cmath>
#include <optional>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "closing/zaras_indulo.h"
#include "closing/zaras_nyitoanal.h"
#include "closing/zaras_zar.h"
#include "fx.h"
#include "command.h"
#include "backup.h"
#include "gen.h"
#include "helpers.h"
#include "ledger_lists.h"
#include "nav.h"
#include "spoiled.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/entry_points.h"
#include "posting/konyvel.h"
#include "masterdata/esemeny.h"
#include "posting/konyvel_ell.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_muv.h"
#include "posting/konyvel_naplo.h"
#include "posting/pbiz.h"
#include "posting/pbiz_adat.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "shell/index.h"
#include "soak.h"
#include "szlaimport.h"
#include "station.h"
#include "yearend_archive.h"
#include "yearend_close.h"
#include "crash_scenarios.h"
#include "verify.h"
#include "vat.h"
#include "yearend_list.h"
#include "yearend_open.h"
#include "restore.h"

namespace {

using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

using posttool::Options;
using posttool::parse;
using posttool::Refused;
using posttool::UsageError;

using posttool::helpers::to852;
std::string to_utf8(const std::string& cp852) { return rt::core::cp852_to_utf8(cp852); }
using posttool::helpers::round2;
using posttool::helpers::text_of;

using namespace rt::core::literals;

//! ACC=HUF[/CUR] -> account, forint amount, currency amount; ACC%PERCENT -> account and share.
struct LineArg {
  std::string account;
  double ft = 0, dev = 0;
  std::optional<double> percent;
};
double amount_of(const std::string& text, const std::string& whole) {
  try {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  throw UsageError("not an amount: " + whole);
}
LineArg parse_line(const std::string& text) {
  const auto eq = text.find('=');
  const auto pc = text.find('%');
  LineArg l;
  if (eq == std::string::npos && pc != std::string::npos && pc > 0) {
    l.account = to852(text.substr(0, pc));
    l.percent = amount_of(text.substr(pc + 1), text);
    return l;
  }
  if (eq == std::string::npos || eq == 0) throw UsageError("a line is ACC=HUF[/CUR] or ACC%PERCENT: " + text);
  l.account = to852(text.substr(0, eq));
  const std::string amounts = text.substr(eq + 1);
  const auto slash = amounts.find('/');
  l.ft = amount_of(amounts.substr(0, slash), text);
  if (slash != std::string::npos) l.dev = amount_of(amounts.substr(slash + 1), text);
  return l;
}

bool vat_account(const std::string& account) {
  const std::string a = alltrim(account);
  return a.rfind("466", 0) == 0 || a.rfind("467", 0) == 0;
}

//! Adds the lines given to KONTIR, each half into the first row whose half on its side is
//! empty, so the halves of each side stay without a gap. A line given by its share is rounded
//! as the line editor rounds it in the forint view: VAT lines to whole forints, others to fillér.
void add_lines(std::vector<posting::KontirSor>& k, const Options& o) {
  const auto place = [&](const std::string& text, bool debit) {
    const LineArg l = parse_line(text);
    std::size_t row = 0;
    while (row < k.size() && !alltrim(debit ? k[row].tart_szamla : k[row].kov_szamla).empty()) ++row;
    if (row == k.size()) k.emplace_back();
    posting::KontirSor& r = k[row];
    const int decimals = vat_account(l.account) ? 0 : 2;
    if (debit) {
      r.tart_szamla = l.account, r.tart_ft = l.ft, r.tart_dev = l.dev;
      r.tart_szazalek = l.percent.value_or(0), r.tart_tizedes = decimals;
    } else {
      r.kov_szamla = l.account, r.kov_ft = l.ft, r.kov_dev = l.dev;
      r.kov_szazalek = l.percent.value_or(0), r.kov_tizedes = decimals;
    }
  };
  for (const std::string& t : o.debit) place(t, true);
  for (const std::string& t : o.credit) place(t, false);
}

//! KONTIR of the lines given alone.
std::vector<posting::KontirSor> kontir_of(const Options& o) {
  std::vector<posting::KontirSor> k;
  add_lines(k, o);
  return k;
}

using posttool::to_stderr;

//! The company folder in force for the run, with the catalogue's index check on every open: one
//! headless workstation on it, its notes going to standard error.
class Company {
 public:
  explicit Company(const std::string& folder, posttool::Access access = posttool::Access::write)
      : station_(checked(folder), std::make_unique<posttool::NoteBackend>(), {}, access) {}

  posting::PostingState& state() { return station_.state(); }
  posting::KonyvelesState& konyveles() { return station_.konyveles(); }

 private:
  static const std::string& checked(const std::string& folder) {
    if (!std::filesystem::is_directory(std::filesystem::absolute(folder))) throw UsageError("no company folder " + folder);
    return folder;
  }
  posttool::HeadlessStation station_;
};

}  // namespace

int posttool::on_company(const std::string& folder, const std::function<int()>& body) {
  Company company(folder);
  return body();
}

namespace {

//! Opens `tetel` as the callers of posting have it and stands on entry `id`.
void stand_on(const std::string& id) {
  framework::DBOPEN("POSTTOOL", "tetel");
  WorkArea& tetel = framework::current_area();
  framework::area_index(tetel).set_order("tazon");
  if (!framework::area_index(tetel).seek(rt::core::padr(id, 6), true)) throw Refused("no entry " + id);
}

// ---- The header of a new entry ----------------------------------------------------------------

//! The FIFO batches of --batches "RATE:AMOUNT,...": each rate above 0 and amount not 0.
std::vector<std::pair<double, double>> batches_of(const Options& o) {
  std::vector<std::pair<double, double>> batches;
  const std::string text = o.get("batches");
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const std::size_t colon = item.find(':');
    if (colon == std::string::npos) throw UsageError("--batches RATE:AMOUNT,...");
    const rt::core::ParsedNumber rate = rt::core::val(item.substr(0, colon));
    const rt::core::ParsedNumber amount = rt::core::val(item.substr(colon + 1));
    if (rate.value <= 0 || amount.value == 0) throw Refused("a batch needs a rate above 0 and an amount: " + item);
    batches.emplace_back(rate.value, amount.value);
    at = comma + 1;
  }
  return batches;
}

//! Stores the header of a new entry through the form's own store, with the form's defaults for
//! what is not given, and returns its id; nullopt when a check refused it (its messages are on
//! standard error). The store takes the id only after its last check, so a refused header
//! leaves `tetel` and the counter as they were.
std::optional<std::string> store_header(const Options& o, posting::KonyvelesState& k) {
  const auto get = [&](const std::string& name, const std::string& fallback = {}) {
    const auto it = o.single.find(name);
    return it == o.single.end() ? fallback : it->second;
  };
  const std::string naplo = rt::core::upper(get("journal"));
  const std::string kelte = get("kelte");
  if (naplo.empty() || kelte.size() != 8) throw UsageError("add needs --journal and --kelte yyyymmdd");
  const char kind = naplo[0];
  // "N" opening and "Z" closing entries stand only in a general ("V") journal, as the year's
  // opening and closing write them.
  const std::string konyvtipus = rt::core::upper(get("konyvtipus", "S"));
  if (konyvtipus != "S" && konyvtipus != "N" && konyvtipus != "Z") throw UsageError("--konyvtipus is N or Z");
  if (konyvtipus != "S" && kind != 'V') throw Refused("an opening or closing entry belongs in a V journal");
  k.naplo = to852(naplo);
  posting::FejAdat f;
  f.kelte = kelte;
  f.konyveles = get("konyveles", kelte);
  f.teljdat = get("teljdat");
  f.afadat = get("afadat");
  f.fizhat = get("fizhat");
  f.fizmod = to852(rt::core::upper(get("fizmod", kind == 'P' ? "K" : (kind == 'E' || kind == 'S') ? "A" : "")));
  f.szoveg = to852(get("szoveg"));
  f.bizszam = to852(get("bizszam"));
  f.hivszam = to852(rt::core::upper(get("hivszam")));
  f.mun_part = to852(rt::core::upper(get("partner")));
  f.dnem = to852(rt::core::upper(get("dnem", "HUF")));
  f.afamod = to852(rt::core::upper(get("afamod")));
  f.mafak = to852(get("afakulcs"));
  f.tafak = to852(get("tafakulcs"));
  f.pforg = to852(get("pforg", f.afamod.empty() ? "" : "N"));
  const std::string rows = get("afasor");
  std::size_t at = 0;
  for (std::size_t n = 0; n < 3 && !rows.empty(); ++n) {
    const auto comma = rows.find(',', at);
    f.afasor[n] = to852(rows.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // The year an opening or closing entry is listed for is worked out before the first write,
  // so a company whose balance day cannot be read stops with nothing written.
  const std::string ev = konyvtipus == "S" ? std::string() : services::UZLETIEV(f.konyveles);
  if (!posting::FEJTAROL(f, k, to_stderr)) return std::nullopt;
  const std::string id = f.tazon;

  framework::OwnerScope tables("POSTTOOL.HEADER");
  const std::string biztip = get("biztip");
  if (!biztip.empty() || konyvtipus != "S") {
    // The document type is chosen with the lines, not in the header form; the entry type of
    // an opening or closing entry is set by the year's opening and closing, never by the form.
    WorkArea& tetel = tables.open("tetel");
    framework::area_index(tetel).set_order("tazon");
    if (!framework::area_index(tetel).seek(id, true)) throw Refused("no entry " + id);
    framework::REC_LOCK();
    if (!biztip.empty()) tetel.put("BIZTIP", Value(to852(biztip)));
    if (konyvtipus != "S") tetel.put("KONYVTIPUS", Value(konyvtipus));
    tetel.commit();
    tetel.unlock();
  }
  if (konyvtipus != "S") {
    // Every opening and closing entry is listed for the business year of its posting date, as
    // the year's opening and closing list theirs.
    WorkArea& ev_azon = tables.open("ev_azon");
    closing::append_whole(ev_azon, {{"EV", Value(ev)}, {"JEL", Value::number(konyvtipus == "N" ? 1 : 2)}, {"TAZON", Value(id)}});
  }
  // The entry's own rates: booking ("1") and central bank ("2"), dated by performance or document date.
  WorkArea& arfolyam = tables.open("arfolyam");
  for (const auto& [option, forma] : {std::pair{"rate", "1"}, std::pair{"mnbrate", "2"}}) {
    const std::string rate = get(option);
    if (rate.empty()) continue;
    rt::dbf::workspace().select(arfolyam.number());
    framework::ADD_REC();
    framework::REC_LOCK();
    arfolyam.put("TAZON", Value(id));
    arfolyam.put("FORMA", Value(std::string(forma)));
    if (std::string(forma) == "1") arfolyam.put("TIPUS", Value(get("ratetipus")));
    arfolyam.put("DNEM", Value(to852(rt::core::upper(get("dnem", "HUF")))));
    arfolyam.put("DATUM", Value(get("teljdat", kelte)));
    arfolyam.put("ARF", Value::number(std::stod(rate), 4));
    arfolyam.commit();
    arfolyam.unlock();
  }
  // FIFO batches as the batch editor stores them: booking rows of kind "1" dated by the document.
  for (const auto& [rate, amount] : batches_of(o)) {
    rt::dbf::workspace().select(arfolyam.number());
    framework::ADD_REC();
    framework::REC_LOCK();
    arfolyam.put("TAZON", Value(id));
    arfolyam.put("FORMA", Value(std::string("1")));
    arfolyam.put("TIPUS", Value(std::string("1")));
    arfolyam.put("DNEM", Value(to852(rt::core::upper(get("dnem", "HUF")))));
    arfolyam.put("DATUM", Value(kelte));
    arfolyam.put("ARF", Value::number(rate, 4));
    arfolyam.put("OSSZEG", Value::number(amount, 2));
    arfolyam.commit();
    arfolyam.unlock();
  }
  return id;
}

// ---- Lines, the check and the writer ------------------------------------------------------

//! The entry check's side of the tool (rule 3): every text to standard error; the questions
//! that stop the check are answered "N" (each stops it whatever the answer); warnings are
//! accepted, so the entry is saved.
posting::EllenorzoFelulet tool_felulet() {
  posting::EllenorzoFelulet f;
  f.uzenet = to_stderr;
  f.kerdes = [](const std::string& question) {
    to_stderr(question);
    return false;
  };
  f.kezel = [](std::string_view errors, std::string_view warnings) -> std::string {
    if (!errors.empty()) to_stderr("Hiba:\r\n" + std::string(errors));
    if (!warnings.empty()) to_stderr("Figyelmeztetés:"_852 + "\r\n" + std::string(warnings));
    return errors.empty() ? "ok" : "hibas";
  };
  return f;
}

//! The lines and the name of template `--template` of journal `naplo` (852); none without the option.
struct Template {
  std::vector<posting::KontirSor> lines;
  std::string name;
};
std::optional<Template> template_of(const Options& o, const std::string& naplo) {
  const auto it = o.single.find("template");
  if (it == o.single.end()) return std::nullopt;
  Template t;
  const std::string code = to852(rt::core::upper(it->second));
  if (!masterdata::esemeny_sorai(naplo, code, t.lines, t.name) || t.lines.empty())
    throw Refused("no template " + it->second + " in journal " + to_utf8(naplo));
  return t;
}

//! Stores a template's name as the text of the entry in hand when the entry has none, as F2 of
//! the line editor does; written under the entry lock with the entry found again by its id.
void name_from_template(const Template& t, const std::string& id) {
  if (alltrim(t.name).empty() || t.lines.empty()) return;
  if (alltrim(t.lines[0].tart_szamla).empty() || alltrim(t.lines[0].kov_szamla).empty()) return;
  framework::OwnerScope tables("POSTTOOL.SZOVEG");
  WorkArea& tetel = tables.open("tetel", {}, "PT_TETEL");
  framework::area_index(tetel).set_order("tazon");
  posting::EntryLock lock(tetel, id);
  if (!posting::find_entry(tetel, id)) throw Refused(to_utf8(std::string(posting::kTorolveMeanwhile)));
  if (!alltrim(text_of(tetel, "SZOVEG")).empty()) return;
  framework::REC_LOCK();
  tetel.put("SZOVEG", Value(alltrim(t.name)));
  tetel.commit();
  tetel.unlock();
}

//! The project shares of one line: --tema ACC/T|K/PROJECT=AMOUNT, grouped by account and side.
struct LineShares {
  std::string account;  //!< 852, trimmed
  char side = 'T';
  std::vector<posting::TemaResz> shares;
};
std::vector<LineShares> shares_of(const Options& o) {
  std::vector<LineShares> out;
  for (const std::string& text : o.tema) {
    const auto first = text.find('/'), second = text.find('/', first == std::string::npos ? 0 : first + 1);
    const auto eq = text.find('=', second == std::string::npos ? 0 : second + 1);
    if (first == std::string::npos || second != first + 2 || eq == std::string::npos || first == 0 || eq == second + 1)
      throw UsageError("a project share is ACC/T|K/PROJECT=AMOUNT: " + text);
    const char side = static_cast<char>(std::toupper(static_cast<unsigned char>(text[first + 1])));
    if (side != 'T' && side != 'K') throw UsageError("a project share is ACC/T|K/PROJECT=AMOUNT: " + text);
    const std::string account = alltrim(to852(text.substr(0, first)));
    const posting::TemaResz share{rt::core::upper(to852(text.substr(second + 1, eq - second - 1))),
                                  amount_of(text.substr(eq + 1), text)};
    auto at = std::find_if(out.begin(), out.end(),
                           [&](const LineShares& l) { return l.account == account && l.side == side; });
    if (at == out.end()) at = out.insert(out.end(), LineShares{account, side, {}});
    at->shares.push_back(share);
  }
  return out;
}

//! The refusal of the cost-object window for `shares` against the entry's lines, or of a
//! project the company lacks; none when every share may be written.
std::optional<std::string> shares_refused(const std::vector<LineShares>& shares,
                                          const std::vector<posting::KontirSor>& kontir) {
  framework::OwnerScope tables("POSTTOOL.TEMA");
  WorkArea& temaszam = tables.open("temaszam", {}, "PT_TEMASZAM");
  framework::area_index(temaszam).set_order("kod");
  for (const LineShares& l : shares) {
    double line_ft = 0;
    for (const posting::KontirSor& r : kontir) {
      if (alltrim(l.side == 'T' ? r.tart_szamla : r.kov_szamla) == l.account) line_ft += l.side == 'T' ? r.tart_ft : r.kov_ft;
    }
    if (const std::optional<std::string> hiba = posting::TEMA_HIBA(l.account, line_ft, l.shares)) return to_utf8(*hiba);
    for (const posting::TemaResz& r : l.shares)
      if (!framework::area_index(temaszam).seek(rt::core::padr(alltrim(r.temaszam), 10), true) || temaszam.eof())
        return "no project " + to_utf8(alltrim(r.temaszam));
  }
  return std::nullopt;
}

//! The lines of the entry in hand: the template's, then those given; the main amount split
//! when asked; the entry check of `kind`; the writer. A refusal deletes a new entry again
//! (`fresh`), whose id stays used, and ends with exit 1.
void post_entry(const Options& o, posting::PostingState& state, int kind, const std::optional<Template>& t, bool fresh) {
  WorkArea& tetel = framework::current_area();
  const std::string id = text_of(tetel, "TAZON");
  const posting::EntryInHand in_hand(id);
  const auto refuse = [&](const std::string& why) {
    if (fresh) {
      posting::BIZTORL();
      std::cerr << "posttool: entry " << id << " deleted again\n";
    }
    throw Refused(why);
  };
  state.KONTIR.clear();
  if (t) {
    state.KONTIR = t->lines;
    name_from_template(*t, id);
    tetel.refresh();
  }
  add_lines(state.KONTIR, o);
  if (const auto it = o.single.find("main"); it != o.single.end()) {
    const double amount = amount_of(it->second, it->second);
    if (!posting::FOOSSZEG(posting::KontirHely{}, "HUF", amount, false, to_stderr)) refuse("the main amount was not split");
  }
  if (const std::optional<std::string> hiba = posting::KONTIR_HIBA(state.KONTIR)) refuse(to_utf8(*hiba));
  const std::vector<LineShares> shares = shares_of(o);
  if (const std::optional<std::string> hiba = shares_refused(shares, state.KONTIR)) refuse(*hiba);
  const std::string result = posting::KILEPELL(kind, tool_felulet());
  if (result != "ok") refuse("the entry check ended with " + result);
  if (!posting::KONTIRFELIR()) throw Refused("the entry was deleted meanwhile");
  for (const LineShares& l : shares)
    if (!posting::TEMA_FELIR(id, l.account, l.side, l.shares)) throw Refused("the entry was deleted meanwhile");
}

//! Lines given only by value: unequal sides are refused before a new entry takes its id.
void precheck(const Options& o) {
  // The rate's kind and the batches are checked before anything is written.
  const std::string tipus = o.get("ratetipus");
  if (!tipus.empty() && (tipus.size() != 1 || tipus[0] < '0' || tipus[0] > '4')) throw UsageError("--ratetipus 0-4");
  batches_of(o);
  if (o.single.count("template") || o.single.count("main")) return;
  const auto kontir = kontir_of(o);
  double t = 0, k = 0, td = 0, kd = 0;
  for (const auto& r : kontir) {
    if (r.tart_szazalek != 0 || r.kov_szazalek != 0) return;
    t += r.tart_ft, k += r.kov_ft, td += r.tart_dev, kd += r.kov_dev;
  }
  if (round2(t) != round2(k) || round2(td) != round2(kd)) throw Refused("A tartozik és a követel oldal nem egyezik.");
}

// ---- Commands -------------------------------------------------------------------------------

//! The count of --repeat (rule 4), 1 without it; only lines given by value repeat.
int repeat_of(const Options& o, bool from_template) {
  const std::string text = o.get("repeat", "1");
  const int n = std::atoi(text.c_str());
  if (n < 1 || std::to_string(n) != text) throw UsageError("--repeat N, N at least 1");
  if (n > 1 && (from_template || o.single.count("main") || !o.tema.empty()))
    throw UsageError("--repeat stores lines given by value, without --template, --main or --tema");
  return n;
}

//! Rule 4: `count` more entries of the same header and lines, each through the header store and
//! the line writer alone. The entry check passed the first of them, and its verdict holds for
//! the same header and lines. The tables the store and the writer open by name are held open
//! for the run, as a run of documents holds them (currency/held_tables.h), so that what is
//! measured is their work and not opening a table per entry.
void store_again(const Options& o, Company& company, const std::vector<posting::KontirSor>& lines, int count) {
  WorkArea& tetel = framework::current_area();
  framework::OwnerScope held("POSTTOOL.REPEAT");
  for (const auto& [table, alias] : {std::pair{"razon", "RAZON"}, std::pair{"arfolyam", "ARFOLYAM"},
                                     std::pair{"tart", "KF_TART"}, std::pair{"kov", "KF_KOV"},
                                     std::pair{"szamla", "KF_SZAMLA"}, std::pair{"arfolyam", "KF_ARFOLYAM"}})
    held.open(table, framework::data_state().PATH1, alias);
  for (int n = 0; n < count; ++n) {
    const std::optional<std::string> id = store_header(o, company.konyveles());
    if (!id) throw Refused("the header was refused");
    rt::dbf::workspace().select(tetel.number());
    if (!framework::area_index(tetel).seek(*id, true)) throw Refused("no entry " + *id);
    const posting::EntryInHand in_hand(*id);
    company.state().KONTIR = lines;
    if (!posting::KONTIRFELIR()) throw Refused("the entry was deleted meanwhile");
    std::cout << *id << '\n';
  }
}

int add(const std::vector<std::string>& args) {
  if (args.size() < 1) throw UsageError("add CO ...");
  Company company(args[0]);
  const Options o = parse(args, 1);
  precheck(o);
  shares_of(o);  // a malformed share is refused before the header takes an id
  const auto journal = o.single.find("journal");
  const std::optional<Template> t =
      template_of(o, to852(rt::core::upper(journal == o.single.end() ? std::string() : journal->second)));
  const int repeat = repeat_of(o, t.has_value());
  // A line that cannot be written refuses the entry before its header is stored; lines the
  // main amount fills are checked again once it is split.
  std::vector<posting::KontirSor> given = t ? t->lines : std::vector<posting::KontirSor>{};
  add_lines(given, o);
  if (const std::optional<std::string> hiba = posting::KONTIR_HIBA(given)) throw Refused(to_utf8(*hiba));
  const std::optional<std::string> id = store_header(o, company.konyveles());
  if (!id) throw Refused("the header was refused");
  stand_on(*id);
  post_entry(o, company.state(), 1, t, true);
  std::cout << *id << '\n';
  if (repeat > 1) store_again(o, company, given, repeat - 1);
  return 0;
}

int lines(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("lines CO ID ...");
  Company company(args[0]);
  const Options o = parse(args, 2);
  stand_on(args[1]);
  WorkArea& tetel = framework::current_area();
  company.konyveles().naplo = alltrim(text_of(tetel, "NAPLO"));
  const std::optional<Template> t = template_of(o, company.konyveles().naplo);
  post_entry(o, company.state(), 2, t, false);
  return 0;
}

int remove(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("delete CO ID");
  Company company(args[0]);
  stand_on(args[1]);
  const posting::EntryInHand in_hand(text_of(framework::current_area(), "TAZON"));
  if (!posting::BIZTORL()) throw Refused("the entry was deleted meanwhile");
  return 0;
}

using posttool::amount;
using posttool::csv;

int show(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("show CO ID");
  Company company(args[0]);
  stand_on(args[1]);
  WorkArea& tetel = framework::current_area();
  static const char* const kHeader[] = {"TAZON", "NAPLO", "KONYVTIPUS", "KELTE", "KONYVELES", "TELJDAT",
                                        "AFADAT", "FIZHAT", "FIZMOD", "SZOVEG", "BIZSZAM", "HIVSZAM",
                                        "KOD", "DNEM", "AFAMOD", "AFAKULCS", "BIZTIP", "STORNO", "ST_TT"};
  std::string names, values;
  for (const char* name : kHeader) {
    names += std::string(names.empty() ? "" : ",") + name;
    values += (values.empty() && name == kHeader[0] ? "" : ",") + csv(tetel.get(name).as_text());
  }
  std::cout << names << '\n' << values << '\n';
  posting::FELTOLT();
  std::cout << "T_SZAMLA,T_FT,T_DEV,K_SZAMLA,K_FT,K_DEV\n";
  for (const auto& r : company.state().KONTIR)
    std::cout << csv(r.tart_szamla) << ',' << amount(r.tart_ft) << ',' << amount(r.tart_dev) << ',' << csv(r.kov_szamla)
              << ',' << amount(r.kov_ft) << ',' << amount(r.kov_dev) << '\n';
  return 0;
}

// ---- verify -------------------------------------------------------------------------------

int verify(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("verify CO");
  // It says what a crash left behind: it must not mend any of it on the way.
  Company company(args[0], posttool::Access::read);
  const std::vector<std::string> findings = posttool::verify_findings();
  for (const std::string& f : findings) std::cout << f << '\n';
  return findings.empty() ? 0 : 1;
}

// ---- reverse and move ---------------------------------------------------------------------------

//! The tool acts with every right, as the service login does.
struct ServiceLogin {
  ServiceLogin() : scope_(state_) {
    state_.DKOD = "";
    state_.DJOG = services::service_rights();
    state_.kind = services::LoginKind::service;
  }

 private:
  services::LoginState state_;
  services::LoginStateScope scope_;
};

//! Messages of the reversal and the move on standard error, one line per ";".
void print_message(const std::string& message) {
  std::string text = to_utf8(message);
  std::replace(text.begin(), text.end(), ';', '\n');
  std::cerr << text << '\n';
}

//! The full reversal as F3 makes it: the form's proposals for what is not given, its checks,
//! its warnings printed (and gone past), then the correcting entry; its id on standard output.
int reverse(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("reverse CO ID --kelte yyyymmdd --konyveles yyyymmdd ...");
  Company company(args[0]);
  ServiceLogin login;
  const Options o = parse(args, 2);
  for (const char* required : {"kelte", "konyveles"})
    if (o.single.count(required) == 0) throw UsageError(std::string("reverse needs --") + required);
  stand_on(args[1]);
  if (!posting::storno_engedelyezett()) throw Refused("the entry cannot be reversed");
  posting::StornoAdat s = posting::storno_alap();
  const std::map<std::string, std::string*> fields = {{"kelte", &s.kelte},     {"konyveles", &s.konyveles},
                                                      {"teljdat", &s.teljdat}, {"afadat", &s.afadat},
                                                      {"bizszam", &s.bizszam}, {"hivszam", &s.hivszam}};
  for (const auto& [name, value] : o.single) {
    const auto it = fields.find(name);
    if (it == fields.end()) throw UsageError("reverse takes no --" + name);
    *it->second = name == "hivszam" ? rt::core::upper(to852(value)) : to852(value);
  }
  if (const std::string field = posting::storno_hibas_mezo(s); !field.empty())
    throw Refused("--" + field + " is not accepted for the correcting entry");
  for (const std::string& warning : posting::storno_figyelmeztetesek(s)) print_message(warning);
  const std::optional<std::string> id = posting::storno_rogzit(s, print_message);
  if (!id) throw Refused("the entry was not reversed");
  std::cout << *id << '\n';
  return 0;
}

//! The journal move as F4 makes it; the reference warnings printed.
int move(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("move CO ID JOURNAL");
  Company company(args[0]);
  ServiceLogin login;
  stand_on(args[1]);
  const std::string target = rt::core::upper(to852(args[2]));
  if (alltrim(framework::current_area().get("NAPLO").as_text()) == target) throw Refused("the entry is in " + args[2]);
  if (!posting::naplo_athelyez(target, print_message)) throw Refused("the entry was not moved");
  return 0;
}

//! The cash settlement of a cash-paid invoice with its rounding, as the posting screen offers it.
int settle(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("settle CO ID --naplo P00 --szamla 381 --bev 969 --raf 869");
  Company company(args[0]);
  const Options o = parse(args, 2);
  posttool::CashSettlement where;
  for (const auto& [name, value] : {std::pair{"naplo", &where.naplo}, std::pair{"szamla", &where.szamla},
                                    std::pair{"bev", &where.bevetel}, std::pair{"raf", &where.raforditas}}) {
    const auto it = o.single.find(name);
    if (it == o.single.end()) throw UsageError(std::string("settle needs --") + name);
    *value = to852(rt::core::upper(it->second));
  }
  stand_on(args[1]);
  posttool::settle_in_cash(company.konyveles(), where);
  return 0;
}

// ---- account ------------------------------------------------------------------------------------

int account(const std::vector<std::string>& args) {
  if (args.size() != 3) throw UsageError("account CO NUMBER NAME");
  Company company(args[0]);
  ServiceLogin login;
  return posttool::add_account(to852(args[1]), to852(args[2])) ? 0 : 1;
}

// ---- voucher ------------------------------------------------------------------------------------

//! A cash voucher of the petty-cash data posted as the journal browse's Ins posts it, without
//! its screens: the choice's checks, then the voucher posting's lines as it proposes them.
int voucher(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("voucher CO --journal P00 --desk 01 --side K|B --number N");
  const Options o = parse(args, 1);
  const std::string naplo = to852(rt::core::upper(o.get("journal")));
  const std::string desk = to852(o.get("desk"));
  const std::string side = rt::core::upper(o.get("side"));
  const std::string number = o.get("number");
  if (naplo.empty() || naplo[0] != 'P') throw UsageError("voucher needs --journal of a cash journal");
  if (side != "K" && side != "B") throw UsageError("--side is K or B");
  if (number.empty() || number.size() > 7 || number.find_first_not_of("0123456789") != std::string::npos)
    throw UsageError("--number is up to 7 digits");
  Company company(args[0]);
  ServiceLogin login;
  posting::KonyvelesState& k = company.konyveles();
  posting::naplo_allapot(k);
  k.naplo = naplo;
  if (k.hazipenztar.empty()) throw Refused("the company has no petty-cash folder");
  const auto it = std::find_if(k.penztarak.begin(), k.penztarak.end(),
                               [&](const posting::PenztarSor& p) { return alltrim(p.kod) == alltrim(desk); });
  if (it == k.penztarak.end()) throw Refused("no forint cash desk " + o.get("desk"));
  posting::HpBizonylat b;
  switch (posting::hp_bizonylat(k.hazipenztar, desk, side[0], std::stol(number), b)) {
    case posting::HpKeres::hianyos: to_stderr("Hiányos adatbázis a HP rendszerben."_852); return 1;
    case posting::HpKeres::nincs: to_stderr("Nincs ilyen sorszámú pénztárbizonylat."_852); return 1;
    case posting::HpKeres::megvan: break;
  }
  if (b.sorok.empty()) {
    to_stderr("Nem rögzítettek adatot a pénztárbizonylatra."_852);
    return 1;
  }
  framework::DBOPEN("POSTTOOL", "tetel");
  std::vector<std::string> warnings;
  const std::optional<std::string> id = posting::pbiz_felir(k.hazipenztar, b, naplo, warnings, to_stderr);
  if (!id) return 1;
  for (const std::string& w : warnings) to_stderr(w);
  std::cout << *id << '\n';
  return 0;
}

// ---- The first opening balance -------------------------------------------------------------------

//! start CO YEAR: the start year made, or changed while no ordinary posting exists; the year and
//! its first day printed.
int start(const std::vector<std::string>& args) {
  if (args.size() != 2) throw UsageError("start CO YEAR");
  Company company(args[0]);
  closing::mend_start_year();
  const closing::StartYear found = closing::start_year();
  if (!found.refusal.empty()) throw Refused(to_utf8(found.refusal));
  if (!closing::start_year_valid(args[1])) throw Refused("Hibás év: " + args[1]);
  const int year = std::atoi(args[1].c_str());
  std::string ev = found.ev;
  if (ev.empty()) {
    ev = closing::make_start_year(year);
  } else if (ev != args[1]) {
    if (const std::string refusal = closing::change_start_year_refusal(year); !refusal.empty()) throw Refused(to_utf8(refusal));
    closing::change_start_year(year);
    ev = args[1];
  }
  std::cout << ev << ' ' << closing::ELSO_NAP(std::atoi(ev.c_str())) << '\n';
  return 0;
}

//! The start year an opening posting belongs to; refused when there is none.
std::string opening_year() {
  const closing::StartYear found = closing::start_year();
  if (!found.refusal.empty()) throw Refused(to_utf8(found.refusal));
  if (found.ev.empty()) throw Refused("the company has no start year (posttool start)");
  return found.ev;
}

//! The exit check of opening lines, refused with its texts on standard error.
void check_opening(const std::vector<posting::KontirSor>& lines, const std::function<void()>& on_refusal) {
  const closing::LinesVerdict v = closing::check_opening_lines(lines);
  if (v.kind == closing::LinesVerdict::Kind::ok) return;
  on_refusal();
  if (v.kind == closing::LinesVerdict::Kind::empty) throw Refused("the posting has no lines");
  to_stderr(v.text);
  throw Refused("the lines were refused");
}

//! opening CO add|lines|delete|list: the list of opening postings without its screen.
int opening(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("opening CO add|lines|delete|list ...");
  Company company(args[0]);
  const std::string& what = args[1];
  const std::string ev = opening_year();
  closing::OpeningVisit visit;
  if (what == "list") {
    if (args.size() != 2) throw UsageError("opening CO list");
    std::cout << "Azon.,Kelte,Könyvelés,Esemény,Bizonylat szám\n";
    for (const closing::OpeningRow& r : closing::opening_postings(ev))
      std::cout << r.tazon << ',' << r.kelte << ',' << r.konyveles << ',' << posttool::csv(rt::core::left(r.szoveg, 20)) << ','
                << posttool::csv(r.bizszam) << '\n';
    return 0;
  }
  if (what == "delete") {
    if (args.size() != 3) throw UsageError("opening CO delete ID");
    if (!closing::delete_opening_posting(rt::core::padr(args[2], 6))) throw Refused("no opening posting " + args[2]);
    visit.made(rt::core::padr(args[2], 6), "");
    visit.deleted(rt::core::padr(args[2], 6));
    closing::leave_opening_list(ev, visit);
    return 0;
  }
  if (what == "lines") {
    if (args.size() < 3) throw UsageError("opening CO lines ID --t ... --k ...");
    const std::string id = rt::core::padr(args[2], 6);
    const std::vector<closing::OpeningRow> rows = closing::opening_postings(ev);
    if (!std::any_of(rows.begin(), rows.end(), [&](const closing::OpeningRow& r) { return r.tazon == id; }))
      throw Refused("no opening posting " + args[2]);
    const std::vector<posting::KontirSor> lines = kontir_of(parse(args, 3));
    closing::mark_opening_accounts(true);
    check_opening(lines, [&] { closing::leave_opening_list(ev, visit); });
    if (!closing::store_opening_lines(id, lines)) throw Refused(to_utf8(std::string(posting::kTorolveMeanwhile)));
    closing::leave_opening_list(ev, visit);
    return 0;
  }
  if (what != "add") throw UsageError("opening CO add|lines|delete|list ...");
  const Options o = parse(args, 2);
  closing::OpeningHeader h{o.get("kelte"), o.get("konyveles", o.get("kelte")), to852(o.get("szoveg")), to852(o.get("bizszam"))};
  const closing::Verdict verdict = closing::check_opening_header(h, ev);
  for (const std::string& w : verdict.warnings) to_stderr(w);
  if (!verdict.ok()) {
    for (const std::string& r : verdict.refusals) to_stderr(r);
    throw Refused("the header was refused");
  }
  std::string naplo = to852(rt::core::upper(o.get("journal")));
  if (naplo.empty()) naplo = closing::single_general_journal().value_or("");
  if (naplo.empty()) throw Refused("Nem választott Vegyes naplót!");
  const std::vector<posting::KontirSor> lines = kontir_of(o);
  closing::mark_opening_accounts(true);
  const std::string id = closing::new_opening_posting(naplo, ev, h);
  visit.made(id, h.kelte);
  check_opening(lines, [&] {
    closing::delete_opening_posting(id);
    visit.deleted(id);
    closing::leave_opening_list(ev, visit);
    std::cerr << "posttool: opening posting " << id << " deleted again\n";
  });
  if (!closing::store_opening_lines(id, lines)) throw Refused(to_utf8(std::string(posting::kTorolveMeanwhile)));
  closing::leave_opening_list(ev, visit);
  std::cout << id << '\n';
  return 0;
}

// ---- The opening analytics -------------------------------------------------------------------------

//! Warnings on standard error; refusals too, then the command is refused.
void tell(const closing::Verdict& v, const std::string& what) {
  for (const std::string& w : v.warnings) to_stderr(w);
  if (v.ok()) return;
  for (const std::string& r : v.refusals) to_stderr(r);
  throw Refused(what + " was refused");
}

double number_of(const Options& o, const std::string& name, double fallback) {
  const std::string v = o.get(name);
  return v.empty() ? fallback : amount_of(v, "--" + name + " " + v);
}

//! The invoice options over `inv` (a change keeps what is not given).
void invoice_options(const Options& o, closing::OpeningInvoice& inv) {
  const auto set = [&o](const std::string& name, std::string& field, bool upper = false) {
    if (!o.single.contains(name)) return;
    field = to852(o.get(name));
    if (upper) field = rt::core::upper(field);
  };
  set("kelte", inv.kelte);
  set("konyveles", inv.konyveles);
  set("teljdat", inv.teljdat);
  set("fizhat", inv.fizhat);
  set("fizmod", inv.fizmod, true);
  set("szoveg", inv.szoveg);
  set("bizszam", inv.bizszam);
  set("hivszam", inv.hivszam, true);
  set("partner", inv.kod, true);
  set("szamla", inv.szamla, true);
  set("dnem", inv.dnem, true);
  set("pforg", inv.pforg, true);
  inv.arf = number_of(o, "arf", inv.arf);
  inv.kiegy = number_of(o, "kiegy", inv.kiegy);
  inv.dkiegy = number_of(o, "dkiegy", inv.dkiegy);
  inv.arfkulonb = number_of(o, "arfkulonb", inv.arfkulonb);
  inv.pf_afa = number_of(o, "pfafa", inv.pf_afa);
}

//! nyitoanal CO add|line|change|delete: the opening invoices and their lines without a screen.
int nyitoanal(const std::vector<std::string>& args) {
  if (args.size() < 3) throw UsageError("nyitoanal CO add|line|change|delete ...");
  Company company(args[0]);
  const std::string& what = args[1];
  const auto invoice = [](const std::string& id) {
    std::optional<closing::OpeningInvoice> inv = closing::opening_invoice(rt::core::padr(id, 6));
    if (!inv) throw Refused("no opening invoice " + id);
    return *inv;
  };
  const auto refused_if = [](const std::string& refusal) {
    if (refusal.empty()) return;
    to_stderr(refusal);
    throw Refused("refused");
  };
  if (what == "add" || what == "change") {
    closing::OpeningInvoice inv;
    if (what == "add") inv.v_sz = rt::core::upper(args[2]);
    else inv = invoice(args[2]);
    invoice_options(parse(args, 3), inv);
    tell(closing::check_opening_invoice(inv), "the invoice");
    refused_if(closing::save_opening_invoice(inv));
    if (what == "add") std::cout << inv.ny_fejazon << '\n';
    return 0;
  }
  if (what == "line") {
    const closing::OpeningInvoice inv = invoice(args[2]);
    const Options o = parse(args, 3);
    closing::OpeningInvoiceLine line;
    line.afamod = rt::core::upper(o.get("afamod"));
    line.afakulcs = rt::core::upper(o.get("afakulcs", line.afakulcs));
    line.t_afakulcs = rt::core::upper(o.get("tafakulcs"));
    for (std::string rows = o.get("afasor"); !rows.empty();) {
      const std::size_t comma = rows.find(',');
      line.afasor.push_back(rt::core::padr(rows.substr(0, comma), 4));
      rows = comma == std::string::npos ? "" : rows.substr(comma + 1);
    }
    line.netto = number_of(o, "netto", 0);
    line.afa = number_of(o, "afa", 0);
    line.dnetto = number_of(o, "dnetto", 0);
    line.dafa = number_of(o, "dafa", 0);
    tell(closing::check_opening_line(inv, line), "the line");
    refused_if(closing::save_opening_line(inv.ny_fejazon, line));
    std::cout << line.ny_tetazon << '\n';
    return 0;
  }
  if (what == "delete") {
    if (args.size() > 4) throw UsageError("nyitoanal CO delete ID [LINE]");
    if (args.size() == 4) refused_if(closing::delete_opening_line(rt::core::padr(args[2], 6), args[3]));
    else refused_if(closing::delete_opening_invoice(rt::core::padr(args[2], 6)));
    return 0;
  }
  throw UsageError("nyitoanal CO add|line|change|delete ...");
}

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&);
};
const Command kCommands[] = {{"add", add}, {"lines", lines}, {"delete", remove}, {"show", show}, {"verify", verify},
                            {"reverse", reverse}, {"move", move}, {"gen", posttool::gen},
                            {"soak", posttool::soak_command}, {"settle", settle}, {"report", posttool::report}, {"manual", posttool::manual},
                            {"letters", posttool::letters}, {"filter", posttool::filter_command},
                            {"export", posttool::export_journal}, {"vat", posttool::vat_command},
                            {"year", posttool::year_command}, {"repair", posttool::repair_command},
                            {"close", posttool::close_year}, {"open", posttool::open_year},
                            {"archive", posttool::archive_year}, {"check", posttool::check_command},
                            {"backup", posttool::backup_command}, {"restore", posttool::restore_command},
                            {"account", account}, {"invoices", posttool::invoices_command},
                            {"import", posttool::import_command}, {"start", start}, {"opening", opening},
                            {"nyitoanal", nyitoanal}, {"spoiled", posttool::spoiled_command}, {"nav", posttool::nav_command}, {"voucher", voucher},
                            {"fx", posttool::fx_command}, {"devny", posttool::devny_command}};

int usage() {
  std::cerr << "usage:\n"
               "  posttool add CO --journal V00 --kelte yyyymmdd [--konyveles --teljdat --afadat --fizhat --fizmod\n"
               "           --szoveg --bizszam --hivszam --partner --afamod --afakulcs --tafakulcs --afasor R1,R2,R3\n"
               "           --pforg --biztip --dnem --rate --ratetipus 0-4 --mnbrate --batches RATE:AMOUNT,...\n"
               "           --konyvtipus N|Z] [--template CODE] [--main AMOUNT] [--repeat N]\n"
               "           --t ACC=HUF[/CUR] ... --k ACC=HUF[/CUR] ... [--tema ACC/T|K/PROJECT=AMOUNT ...]\n"
               "  posttool lines CO ID [--template CODE] [--main AMOUNT] --t ... --k ... [--tema ACC/T|K/PROJECT=AMOUNT ...]\n"
               "  posttool delete CO ID\n"
               "  posttool show CO ID\n"
               "  posttool reverse CO ID --kelte yyyymmdd --konyveles yyyymmdd [--teljdat --afadat --bizszam --hivszam]\n"
               "  posttool move CO ID JOURNAL\n"
               "  posttool verify CO\n"
               "  posttool gen CO --entries N [--lines-per-entry 4] [--accounts A] [--seed S]\n"
               "  posttool gen CO --lines N [--accounts A] [--seed S]\n"
               "  posttool gen CO [--entries N | --lines N] --opening-invoices N [...]\n"
               "  posttool gen CO --lines N --account-lines L [...]\n"
               "  (with [--partners P] [--shares] [--plant N])\n"
               "  posttool soak CO --seconds N --seed S --log FILE [--worker K] [--screen] [--operations M] [--tell-waits FD]\n"
               "  posttool settle CO ID --naplo P00 --szamla 381 --bev 969 --raf 869\n"
               "  posttool account CO NUMBER NAME\n"
               "  posttool voucher CO --journal P00 --desk 01 --side K|B --number N\n"
               "  posttool fx CO rows --journal J [--view osszes|konyvelt|nemkonyvelt] [--opening-journal J]\n"
               "  posttool fx CO post PAYMENT [--opening-journal J] [--biztip --kelte --konyveles --szoveg --bizszam\n"
               "           --debit --credit --amount]\n"
               "  posttool fx CO bulk --journal J [--opening-journal J]\n"
               "  posttool report CO fkarton|dfkarton|fkiv|specfkiv|fkivdev --from yyyymmdd --to yyyymmdd\n"
               "           [--accounts all|CODE,...] [--basis 1|2|3] [--listmez 1|2] [--order naplo|tazon|bizkelte|konyveles]\n"
               "           [--pagebreak I|N] [--opening I|N] [--turnover I|N] [--closing I|N] [--depth 0-9]\n"
               "           [--dnem CUR] [--lang 0|1|2] [--rtf FILE [--times]]\n"
               "  posttool report CO hivell|utkoztet --from yyyymmdd --to yyyymmdd [--times]\n"
               "  posttool report CO nyitoan --kind E|S\n"
               "  posttool report CO fnaplo --journal CODE|X --from yyyymmdd --to yyyymmdd\n"
               "  posttool report CO szurolst --filter CODE [--columns LETTERS] --from yyyymmdd --to yyyymmdd\n"
               "           (every report also takes --today yyyymmdd)\n"
               "  posttool filter CO CODE --name TEXT (--ids ID,... | --every N)\n"
               "  posttool report CO vszlista --kind V|S --basis 1|2|3 --from yyyymmdd [--to yyyymmdd] --cutoff\n"
               "                  period|today --by partners|accounts [--select CODE,...|all] [--opening I|N]\n"
               "                  [--currency] [--group 1-6] [--narrow CODE] [--today yyyymmdd]\n"
               "  posttool report CO hidol --kind V|S --cutoff yyyymmdd --band 1-7 --by partners|accounts\n"
               "                  [--select CODE,...|all] [--print 1|2] [--today yyyymmdd]\n"
               "  posttool report CO fifo11|fifo12|fifo2|nyilvarl|atlagarl --year YYYY --dnem CUR [--mode 1-4]\n"
               "           [--accounts all|CODE,...] [--lang 0|1|2]\n"
               "  posttool devny CO set --year YYYY --account ACC --amount X --rate R [--row N]\n"
               "  posttool devny CO delete --year YYYY --account ACC [--row N]\n"
               "  posttool report CO tematet|temakiv|temaresult|temafok --tema CODE[,CODE...] --from yyyymmdd\n"
               "           --to yyyymmdd [--basis 1|2] [--accounts all|CODE,...] [--lang 0|1|2]\n"
               "  posttool manual CO --rtf FILE\n"
               "  posttool letters CO --date yyyymmdd [--partners all|CODE,...] [--filter rendezetlen|rendezett|osszes\n"
               "                   --threshold N] [--settled I|N] [--letter-date yyyymmdd] [--rtf FILE | --pdf FILE] [--times]\n"
               "  posttool report CO dupla|szlanelk|szlakony --from yyyymmdd --to yyyymmdd [--kind out|in|V|S] [--times]\n"
               "  posttool report CO hpjel --accounts CODE,... --from yyyymmdd --to yyyymmdd [--lang 0|1|2]\n"
               "  posttool report CO szlalist [--from yyyymmdd --to yyyymmdd] [--partner P] [--min A --max A]\n"
               "           [--side B|E|O] [--lang 0|1|2]\n"
               "  posttool report CO tabla --table KOD (--from yyyymmdd --to yyyymmdd [--basis konyveles|kelte] |\n"
               "           --year YYYY [--layout 1|2|3]) [--closing I|N] [--value SORSZ=AMOUNT|SORSZ@yyyymm=AMOUNT ...]\n"
               "           [--lang 0|1|2]\n"
               "  posttool report CO tblaterv --table KOD\n"
               "  posttool export CO --journal-file FILE [--date konyveles|kelte] [--tags] [--currency CUR]\n"
               "  posttool nav CO --from yyyymmdd --to yyyymmdd\n"
               "  posttool spoiled CO add|change NUMBER|delete NUMBER [--bizszam --kelte --teljdat --partner --hivszam\n"
               "           --today yyyymmdd]\n"
               "  posttool vat CO collect [--today yyyymmdd] [--first yyyymm] [--last yyyymm] [--start I|N]\n"
               "  posttool vat CO drop\n"
               "  posttool year CO YEAR lock yyyymmdd|unlock|delete-opening|leave\n"
               "  posttool repair CO\n"
               "  posttool check CO [--version] [--times]\n"
               "  posttool close CO YEAR --kelte yyyymmdd [--method 1|2|3|4] [--target COST=ACC ...] [--journal J]\n"
               "           [--lock yyyymmdd]\n"
               "  posttool open CO YEAR --date yyyymmdd [--journal J]\n"
               "  posttool start CO YEAR\n"
               "  posttool opening CO add --kelte yyyymmdd [--konyveles --szoveg --bizszam --journal J] --t ACC=HUF ... --k ...\n"
               "  posttool opening CO lines ID --t ACC=HUF ... --k ...\n"
               "  posttool opening CO delete ID\n"
               "  posttool opening CO list\n"
               "  posttool nyitoanal CO add E|S --kelte D --hivszam R --partner P --szamla A [--konyveles --teljdat --fizhat\n"
               "           --fizmod --szoveg --bizszam --pforg --dnem --arf --kiegy --dkiegy --arfkulonb --pfafa]\n"
               "  posttool nyitoanal CO line ID --afamod C --afakulcs K [--tafakulcs K --afasor R1,R2,R3] --netto X --afa X\n"
               "           [--dnetto X --dafa X]\n"
               "  posttool nyitoanal CO change ID [...] | delete ID [LINE]\n"
               "  posttool archive CO YEAR --without-backup\n"
               "  posttool backup CO [--drive X] [--archive YEAR]\n"
               "  posttool restore CO ZIP [--as CODE NAME | --query] [--times]\n"
               "  posttool invoices FILE --count N [--seed S] [--items MIN-MAX] [--buyers B] [--currency-share P]\n"
               "           [--credit-share P]\n"
               "  posttool import CO FILE --journal J [--date yyyymmdd] [--list] [--only POS,...] [--kkod CODE]\n"
               "           [--afamod CAT] [--rate R] [--mnbrate R] [--fizmod C]\n"
               "\n"
               "  A line is ACC=HUF[/CUR], or ACC%PERCENT for its share of the main amount (--main). --template\n"
               "  copies a posting template's lines first. add and lines run the entry check: its messages,\n"
               "  errors and warnings go to standard error; an error or a stop exits 1 and writes no lines (a\n"
               "  new entry is deleted again); after warnings the entry is saved. --tema shares a line of\n"
               "  classes 5, 8, 9 among projects as the line editor's cost objects do, with their refusals.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& c : kCommands) {
    if (name != c.name) continue;
    try {
      return c.run(args);
    } catch (const UsageError& e) {
      std::cerr << "posttool " << name << ": " << e.what() << '\n';
      return usage();
    } catch (const Refused& e) {
      std::cerr << "posttool " << name << ": " << e.what() << '\n';
      return 1;
    } catch (const std::exception& e) {
      std::cerr << "posttool " << name << ": " << to_utf8(e.what()) << '\n';
      return 1;
    }
  }
  std::cerr << "posttool: unknown command " << name << '\n';
  return usage();
}
