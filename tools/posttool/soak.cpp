// posttool soak: one workstation posting at random through the posting code for a while (soak.h).
//
// Each operation is what a user does at the posting screen, done by the functions the screens
// call, in the order they call them: the header store, the entry check, the line writer, the
// deletion, the reversal, the journal move, the cash rounding. Every operation picks its entry
// and its amounts from the worker's own random stream, so a seed repeats a worker's choices
// (not the interleaving with other workers).
//
//  Rule 1: the log is written as soak.h says: "begin" before the first write, the results after
//          the write that made them completed, "end" last.
//  Rule 2: a refusal by the posting code (a check, an entry deleted or reversed meanwhile) is a
//          normal outcome; a run-time error is logged as "failed" and ends the run with exit 1,
//          since it means the books or the code are at fault.
//  Rule 3: a fifth of the picks of an existing entry take one of the newest ids, which other
//          workers are most likely changing, reversing or deleting at that moment.
//  Rule 4: the company is the posting test company with the accounts 5231..5239 and 9131..9139
//          besides its own (so that twenty lines need no account twice on a side) and the
//          rounding accounts 869 and 969; the soak test adds them.
#include "soak.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "framework/window.h"
#include "helpers.h"
#include "posting/konyvel.h"
#include "posting/konyvel_ell.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_kp.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "soak_screen.h"
#include "station.h"

namespace posttool {

namespace {

using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;
using namespace rt::core::literals;

constexpr const char* kOwner = "SOAK";

using helpers::round2;
using helpers::text_of;

//! The screen under a worker: nobody reads it. Every wait for a key is answered with Esc, which
//! closes a note and answers a question with its default, as a hurried user does.
class EscBackend : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout > std::chrono::milliseconds(0)) keys({rt::term::K_ESC});
    return HeadlessBackend::read_event(timeout);
  }
};

//! The workstation of the worker: with every right, and the rounding accounts of the soak
//! company chosen as the settlement's window would remember them.
class Station : public HeadlessStation {
 public:
  explicit Station(const std::string& folder) : HeadlessStation(folder, std::make_unique<EscBackend>(), service_login()) {
    konyveles().kerekites_bev = "969";
    konyveles().kerekites_raf = "869";
  }

 private:
  static services::LoginState service_login() {
    services::LoginState login;
    login.DKOD = "";
    login.DJOG = services::service_rights();
    login.kind = services::LoginKind::service;
    return login;
  }
};

//! What an operation needs to know of an existing entry.
struct SoakEntry {
  std::string id, naplo, dnem, afamod, storno, st_tt;
};

//! A refusal of the posting code (rule 2): logged, not a fault.
struct PostingRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Worker {
 public:
  Worker(const SoakOptions& o, SoakLog& log, Station& station)
      : o_(o), log_(log), station_(station), random_(o.seed * 1000003 + static_cast<std::uint64_t>(o.worker)) {
    framework::set_wait_observer([this](std::string_view what, std::chrono::steady_clock::duration waited) {
      const double seconds = std::chrono::duration<double>(waited).count();
      if (seconds > 1.0) log_.wait(op_, what, seconds);
    });
    posting::set_line_observer([this](const std::string& id, char side, const std::string& account, double ft, double dev) {
      log_.writing_line(op_, id, side, account, ft, dev);
      written_.insert(id);
    });
  }
  ~Worker() {
    framework::set_wait_observer({});
    posting::set_line_observer({});
  }

  //! Runs operations until the time or the count is up; the number of failed ones.
  int run() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(o_.seconds);
    int failures = 0;
    for (long n = 0;; ++n) {
      if (o_.operations > 0 ? n >= o_.operations : std::chrono::steady_clock::now() >= until) break;
      if (!one()) ++failures;
    }
    return failures;
  }

 private:
  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }
  template <class T>
  const T& any(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(pick(0, static_cast<int>(v.size()) - 1))];
  }

  //! One operation, from "begin" to "end"; false when it failed (rule 2).
  bool one() {
    const int roll = pick(1, 100);
    std::string_view kind = roll <= 40 ? soak_op::kNew
                            : roll <= 60 ? soak_op::kLines
                            : roll <= 72 ? soak_op::kDelete
                            : roll <= 82 ? soak_op::kReverse
                            : roll <= 90 ? soak_op::kMove
                                         : soak_op::kCash;
    std::optional<SoakEntry> e;
    if (kind != soak_op::kNew && kind != soak_op::kCash) {
      e = existing();
      if (!e) kind = soak_op::kNew;
    }
    op_ = log_.begin(kind, e ? e->id : std::string());
    bool ok = true;
    try {
      if (kind == soak_op::kNew) make_new();
      else if (kind == soak_op::kLines) new_lines(*e);
      else if (kind == soak_op::kDelete) remove(*e);
      else if (kind == soak_op::kReverse) reverse(*e);
      else if (kind == soak_op::kMove) move(*e);
      else cash();
    } catch (const PostingRefused& r) {
      log_.refused(op_, r.what());
    } catch (const std::exception& x) {
      log_.failed(op_, x.what());
      std::cerr << "posttool soak: worker " << o_.worker << " operation " << op_ << " " << kind << ": "
                << rt::core::cp852_to_utf8(x.what()) << '\n';
      ok = false;
    }
    framework::DBCLOSE(kOwner);
    log_.end(op_);
    return ok;
  }

  // ---- Entries -----------------------------------------------------------------------------

  //! `tetel` open in the worker's name in id order.
  WorkArea& tetel() {
    framework::DBOPEN(kOwner, "tetel");
    WorkArea& area = framework::current_area();
    framework::area_index(area).set_order("tazon");
    return area;
  }

  static SoakEntry entry_of(WorkArea& t) {
    return SoakEntry{text_of(t, "TAZON"), alltrim(text_of(t, "NAPLO")), alltrim(text_of(t, "DNEM")),
                 alltrim(text_of(t, "AFAMOD")), alltrim(text_of(t, "STORNO")), alltrim(text_of(t, "ST_TT"))};
  }

  //! A random existing entry (rule 3); none when the books are empty.
  std::optional<SoakEntry> existing() {
    WorkArea& t = tetel();
    if (chance(20)) {
      framework::OwnerScope tables("SOAK.RAZON");
      WorkArea& razon = tables.open("razon");
      razon.go_top();
      const int top = std::atoi(alltrim(text_of(razon, "TAZON")).c_str());
      if (top > 0) {
        const std::string id = rt::core::strzero(std::max(1, top - pick(0, 10)), 6);
        if (framework::area_index(t).seek(id, true)) return entry_of(t);
      }
    }
    const std::uint32_t count = t.record_count();
    for (int tries = 0; count > 0 && tries < 20; ++tries) {
      t.go_to(static_cast<std::uint32_t>(pick(1, static_cast<int>(count))));
      if (!t.eof() && !t.deleted() && !alltrim(text_of(t, "TAZON")).empty()) return entry_of(t);
    }
    return std::nullopt;
  }

  //! Stands the worker's `tetel` on entry `id`; a refusal when it is gone.
  void stand_on(const std::string& id) {
    WorkArea& t = tetel();
    if (!framework::area_index(t).seek(rt::core::padr(id, 6), true)) throw PostingRefused("no entry " + id);
  }

  //! The stored lines of entry `id` read under its entry lock, so no writer is half way.
  std::vector<posting::KontirSor> stored_lines(const std::string& id) {
    stand_on(id);
    posting::EntryLock lock(framework::current_area(), id);
    stand_on(id);
    posting::FELTOLT();
    return station_.state().KONTIR;
  }

  // ---- Lines -----------------------------------------------------------------------------

  //! Lines for an entry of journal kind `kind` in `dnem`; with VAT when `afamod` is given: two
  //! to twenty lines, most of them on the accounts every worker uses.
  std::vector<posting::KontirSor> lines_for(char kind, const std::string& dnem, const std::string& afamod) {
    std::vector<posting::KontirSor> k;
    const bool eur = dnem == "EUR";
    const auto amount = [&](double& ft, double& dev) {
      if (eur) {
        dev = round2(pick(100, 500000) / 100.0);
        ft = round2(dev * 410.25);
      } else {
        ft = pick(1, 2000000) / (chance(50) ? 1.0 : 100.0);
        dev = 0;
      }
    };
    if (!afamod.empty()) {
      // A purchase invoice at 27 %: net, VAT in whole forints, gross to the supplier.
      const double net = pick(100, 900000);
      const double vat = rt::core::round_half_away(net * 0.27, 0);
      k.push_back(posting::KontirSor{"5211", net, 0, 0, 2, "454", net + vat, 0, 0, 2});
      k.push_back(posting::KontirSor{"466", vat, 0, 0, 0, "", 0, 0, 0, 0});
      return k;
    }
    // An account stands once on a side of an entry: each side draws its accounts without
    // putting one back, the hot ones first with a good chance.
    std::vector<std::string> debit = {"384", "5211", "811"}, credit = {"911", "454", "311"};
    for (int n = 1; n <= 9; ++n) debit.push_back("523" + std::to_string(n)), credit.push_back("913" + std::to_string(n));
    const auto draw = [&](std::vector<std::string>& pool) {
      const std::size_t at = chance(70) ? static_cast<std::size_t>(pick(0, 2)) : static_cast<std::size_t>(pick(0, static_cast<int>(pool.size()) - 1));
      std::string account = pool[at];
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
      return account;
    };
    const int rows = pick(1, 10);
    for (int r = 0; r < rows; ++r) {
      posting::KontirSor s;
      s.tart_szamla = kind == 'B' && r == 0 ? "384" : draw(debit);
      if (kind == 'B' && r == 0) debit.erase(std::find(debit.begin(), debit.end(), "384"));
      s.kov_szamla = draw(credit);
      amount(s.tart_ft, s.tart_dev);
      s.kov_ft = s.tart_ft, s.kov_dev = s.tart_dev;
      s.tart_tizedes = s.kov_tizedes = 2;
      k.push_back(s);
    }
    return k;
  }

  //! The entry check as posttool answers it: warnings accepted, errors and stops refuse; the
  //! first error or stop is kept in `why` for the log.
  static posting::EllenorzoFelulet answers(std::string& why) {
    posting::EllenorzoFelulet f;
    f.uzenet = [&why](const std::string& m) { why = m; };
    f.kerdes = [&why](const std::string& q) {
      why = q;
      return false;
    };
    f.kezel = [&why](std::string_view errors, std::string_view) -> std::string {
      why = std::string(errors.substr(0, errors.find('\r')));
      return errors.empty() ? "ok" : "hibas";
    };
    return f;
  }

  //! Checks and writes `lines` as the lines of the entry the worker stands on; `fresh` deletes
  //! a new entry again when the check refuses it.
  void write_lines(const std::string& id, std::vector<posting::KontirSor> lines, int kind, bool fresh) {
    const posting::EntryInHand in_hand(id);
    station_.state().KONTIR = std::move(lines);
    std::string why;
    const std::string result = posting::KILEPELL(kind, answers(why));
    if (result != "ok") {
      if (fresh && posting::BIZTORL()) log_.deleted(op_, id);
      throw PostingRefused("check " + result + ": " + why);
    }
    log_.writing(op_, id, station_.state().KONTIR);
    if (!posting::KONTIRFELIR()) throw PostingRefused("deleted meanwhile");
    log_.saved(op_, id, station_.state().KONTIR);
  }

  // ---- Operations --------------------------------------------------------------------------

  //! The header of a new entry through the form's store; its id.
  std::string new_header(const std::string& naplo, const std::string& dnem, const std::string& afamod, char kind) {
    posting::KonyvelesState& k = station_.konyveles();
    k.naplo = naplo;
    posting::FejAdat f;
    f.kelte = "202501" + rt::core::strzero(pick(2, 28), 2);
    if (chance(50)) f.kelte = "202502" + rt::core::strzero(pick(1, 28), 2);
    f.konyveles = f.kelte;
    f.fizmod = kind == 'P' ? "K" : (kind == 'E' || kind == 'S') ? "A" : "";
    f.szoveg = "soak " + std::to_string(o_.worker) + "/" + std::to_string(op_);
    f.bizszam = "W" + std::to_string(o_.worker) + "-" + std::to_string(op_);
    if (kind == 'E' || kind == 'S') f.hivszam = "H" + std::to_string(o_.worker) + "-" + std::to_string(op_);
    f.dnem = dnem;
    if (!afamod.empty()) {
      f.afamod = afamod, f.mafak = "27", f.afasor[0] = afamod, f.teljdat = f.kelte, f.pforg = "N";
    }
    std::string message;
    if (!posting::FEJTAROL(f, k, [&](const std::string& m) { message = m; }))
      throw PostingRefused("header: " + message);
    log_.issued(op_, f.tazon);
    return f.tazon;
  }

  //! A row tied to entry `id` in `table` (a rate or a cost-object row), as the screens add them.
  void tied_row(const std::string& table, const std::string& id, const std::vector<std::pair<std::string, Value>>& fields) {
    // Another worker may delete the new entry as soon as its header is stored.
    if (!posting::kapcsolt_sor(table, id, fields)) throw PostingRefused("deleted meanwhile");
  }

  void make_new() {
    static const std::vector<std::string> journals = {"E00", "S00", "B00", "B01", "P00", "V00", "V00", "B00"};
    const std::string naplo = any(journals);
    const char kind = naplo[0];
    const bool eur = naplo == "B01" || (kind == 'V' && chance(25));
    const bool vat = kind == 'S' && chance(60);
    const std::string dnem = eur ? "EUR" : "HUF";
    const std::string afamod = vat ? "BB" : "";
    const std::string id = new_header(naplo, dnem, afamod, kind);
    if (eur) {
      tied_row("arfolyam", id, {{"FORMA", Value(std::string("1"))}, {"DNEM", Value(dnem)}, {"DATUM", Value(std::string("20250102"))},
                                {"ARF", Value::number(410.25, 4)}});
      tied_row("arfolyam", id, {{"FORMA", Value(std::string("2"))}, {"DNEM", Value(dnem)}, {"DATUM", Value(std::string("20250102"))},
                                {"ARF", Value::number(411, 4)}});
    }
    std::vector<posting::KontirSor> lines = lines_for(kind, dnem, afamod);
    if (!vat && chance(20))
      tied_row("tema", id, {{"SZAMLA", Value(lines[0].tart_szamla)}, {"T_K", Value(std::string("T"))},
                            {"TEMASZAM", Value(std::string("T001"))}, {"ERTEK", Value::number(lines[0].tart_ft, 2)}});
    stand_on(id);
    write_lines(id, std::move(lines), 1, true);
  }

  void new_lines(const SoakEntry& e) {
    // The line editor opens neither side of a reversal pair for changes.
    if (!e.storno.empty() || !e.st_tt.empty()) throw PostingRefused("a reversal pair is not changed");
    stand_on(e.id);
    station_.konyveles().naplo = e.naplo;
    write_lines(e.id, lines_for(e.naplo.empty() ? 'V' : e.naplo[0], e.dnem, e.afamod), 2, false);
  }

  void remove(const SoakEntry& e) {
    // A reversed entry is not offered for deletion; its correcting entry is.
    if (!e.storno.empty()) throw PostingRefused("a reversed entry is not deleted");
    stand_on(e.id);
    // The mark as the record in hand shows it: another workstation may have reversed the
    // entry since it was chosen, and the deletion goes on for an entry its user saw reversed.
    if (!alltrim(text_of(tetel(), "STORNO")).empty()) throw PostingRefused("a reversed entry is not deleted");
    const posting::EntryInHand in_hand(e.id);
    if (!posting::BIZTORL()) throw PostingRefused("deleted meanwhile");
    log_.deleted(op_, e.id);
  }

  void reverse(const SoakEntry& e) {
    stand_on(e.id);
    const posting::EntryInHand in_hand(e.id);
    if (!posting::storno_engedelyezett()) throw PostingRefused("not to be reversed");
    posting::StornoAdat s = posting::storno_alap();
    s.kelte = s.konyveles = "20250310";
    if (!posting::storno_hibas_mezo(s).empty()) throw PostingRefused("the correcting entry's fields");
    const std::optional<std::string> id = posting::storno_rogzit(s, [](const std::string&) {});
    if (!id) throw PostingRefused("reversed or deleted meanwhile");
    log_.issued(op_, *id);
    log_.reversed(op_, e.id, *id);
    log_.saved(op_, *id, stored_lines(*id));
  }

  void move(const SoakEntry& e) {
    static const std::vector<std::string> journals = {"E00", "S00", "B00", "B01", "P00", "V00"};
    const std::string target = any(journals);
    if (target == e.naplo) throw PostingRefused("already in " + target);
    stand_on(e.id);
    const posting::EntryInHand in_hand(e.id);
    if (!posting::naplo_athelyez(target, [](const std::string&) {})) throw PostingRefused("not moved");
    log_.moved(op_, e.id, target);
  }

  //! A cash receipt or payment of an amount that is seldom a multiple of 5, then its rounding.
  void cash() {
    const std::string id = new_header("P00", "HUF", "", 'P');
    const double amount = pick(1000, 99999);
    const bool receipt = chance(50);
    std::vector<posting::KontirSor> lines = {receipt ? posting::KontirSor{"381", amount, 0, 0, 2, "311", amount, 0, 0, 2}
                                                     : posting::KontirSor{"454", amount, 0, 0, 2, "381", amount, 0, 0, 2}};
    stand_on(id);
    write_lines(id, std::move(lines), 1, true);
    stand_on(id);
    // The rounding entry is the one whose lines the rounding writes. Not found again by the note
    // naming the entry it rounds: another workstation may reverse it at once, which writes its
    // own note over that one.
    written_.clear();
    {
      const posting::EntryInHand in_hand(id);
      posting::KP_KEREKITES();
    }
    written_.erase(id);
    for (const std::string& r : written_) {
      log_.issued(op_, r);
      log_.saved(op_, r, stored_lines(r));
    }
  }

  const SoakOptions& o_;
  SoakLog& log_;
  Station& station_;
  std::mt19937_64 random_;
  long op_ = 0;
  std::set<std::string> written_;  //!< entries whose lines were written since last cleared
};

SoakOptions options_of(const std::vector<std::string>& args) {
  if (args.empty()) throw std::invalid_argument("soak CO --seconds N --seed S --log FILE");
  SoakOptions o;
  o.company = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--screen") {
      o.screen = true;
      continue;
    }
    if (i + 1 >= args.size()) throw std::invalid_argument("bad option " + a);
    const std::string v = args[++i];
    if (a == "--seconds") o.seconds = std::stod(v);
    else if (a == "--seed") o.seed = std::stoull(v);
    else if (a == "--log") o.log = v;
    else if (a == "--worker") o.worker = std::stoi(v);
    else if (a == "--operations") o.operations = std::stol(v);
    else if (a == "--tell-waits") o.tell_waits = std::stoi(v);
    else throw std::invalid_argument("bad option " + a);
  }
  if (o.log.empty()) throw std::invalid_argument("soak needs --log FILE");
  return o;
}

}  // namespace

int soak_command(const std::vector<std::string>& args) {
  SoakOptions o;
  try {
    o = options_of(args);
  } catch (const std::exception& e) {
    std::cerr << "posttool soak: " << e.what() << '\n';
    return 2;
  }
  SoakLog log(o.log, o.worker);
  if (o.tell_waits >= 0)
    framework::set_wait_start_observer([fd = o.tell_waits](std::string_view) {
      [[maybe_unused]] const auto n = ::write(fd, "w", 1);
    });
  if (o.screen) return soak_screen_worker(o, log);
  Station station(o.company);
  Worker worker(o, log, station);
  return worker.run() == 0 ? 0 : 1;
}

}  // namespace posttool
