// posttool soak --screen (soak_screen.h): the posting function driven by keys, one operation a
// run of it, each read back from the tables and logged.
#include "soak_screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "posting/entry_points.h"
#include "posting/konyvel.h"
#include "posting/konyvel_naplo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"
#include "station.h"

namespace posttool {
namespace {

namespace keys = rt::term;
using rt::core::alltrim;
using rt::dbf::WorkArea;
using Clock = std::chrono::steady_clock;

//! Ends an operation from a wait for input; the screens close by their destructors.
struct Abandon : std::runtime_error {
  using std::runtime_error::runtime_error;
};

//! A key, or a text typed character by character (UTF-8).
struct Key {
  int code = 0;
  std::string text;
};
Key typed(std::string text) { return Key{0, std::move(text)}; }

//! One step of an operation: its keys go when the screen shows every text of `expect`. Only a
//! step that `answers` a note or a question goes while one is up: the screen behind a window
//! may show what another step expects.
struct PlanStep {
  std::vector<std::string> expect;
  std::vector<Key> keys;
  bool answers = false;
};

// The texts the worker recognises its screens by (UTF-8, as the headless screen shows them).
constexpr const char* kJournalChoice = "Napló választás";
constexpr const char* kBrowseBar = "[Új tétel(Ins)]";
constexpr const char* kAnyKey = "[Üssön le egy billentyűt]";
constexpr const char* kCheckMemoError = "Hiba:";
constexpr const char* kCheckMemoWarning = "Figyelmeztetés:";
constexpr const char* kModify = "Módosít";
constexpr const char* kQuestion = "[ Nem(N) ]";
constexpr const char* kLineEditor = "[Fejrész(F1)]";
constexpr const char* kIdLabel = "Azonosító : ";

//! The user at the headless terminal: at every wait for input with nothing typed ahead it
//! looks at the screen and types the next step of its plan, or answers what came up instead
//! (rule 1 of soak_screen.h). A lock note on the screen is timed from the flushes.
class Pilot : public rt::term::HeadlessBackend {
 public:
  //! How many waits for input one operation may take before it is given up (rule 2).
  static constexpr int kWaitLimit = 300;
  static constexpr int kEscLimit = 40;

  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout > std::chrono::milliseconds(0) && remaining() == 0) decide();
    return HeadlessBackend::read_event(timeout);
  }

  //! A new operation with its plan; what the last one left behind is forgotten. `own` is set
  //! for a new entry: one that goes wrong is deleted again on the way out, never saved half
  //! typed.
  void start(std::vector<PlanStep> plan, bool own = false) {
    plan_.assign(plan.begin(), plan.end());
    own_ = own;
    new_id.clear();
    deleted_new = false;
    waits_ = escapes_ = 0;
    leaving_ = false;
    messages.clear();
    warnings.clear();
    surprises.clear();
    just_read_ = false;
    trace.clear();
  }
  bool shows(const std::string& text) const {
    for (const std::string& row : lines())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  //! The plan ran to its end.
  bool completed() const { return plan_.empty() && !leaving_; }
  //! A message window showed `text` (852) during the operation.
  bool told(std::string_view text) const {
    const std::string utf8 = rt::core::cp852_to_utf8(std::string(text));
    for (const std::string& m : messages)
      if (m.find(utf8) != std::string::npos) return true;
    return false;
  }

  //! Texts of the message windows acknowledged, of the warnings gone past and of the screens
  //! not foreseen; every screen waited on, for the report of an operation that did not go as
  //! planned.
  std::vector<std::string> messages, warnings, surprises;
  std::vector<std::string> trace;
  //! The id of the new entry the header store wrote during the operation; whether the worker
  //! deleted it again on the way out.
  std::string new_id;
  bool deleted_new = false;

 private:
  void send(const std::vector<Key>& ks) {
    for (const Key& k : ks) {
      if (!k.text.empty()) type(k.text);
      else keys({k.code});
    }
  }
  //! The text of the window whose row shows `marker`: its rows from the top frame down to that
  //! row, read between the window's side frames (852 frame bytes: single and double).
  std::string window_text(const std::string& marker) const {
    const auto side = [](unsigned char c) { return c == 0xB3 || c == 0xBA; };
    const std::string needle = rt::core::utf8_to_cp852(marker);
    for (int row = 0; row < size().rows; ++row) {
      const std::string raw = raw_line(row);
      const auto at = raw.find(needle);
      if (at == std::string::npos) continue;
      std::size_t left = at;
      while (left > 0 && !side(static_cast<unsigned char>(raw[left]))) --left;
      std::string text;
      for (int r = row - 1; r >= 0; --r) {
        const std::string above = raw_line(r);
        if (left >= above.size() || !side(static_cast<unsigned char>(above[left]))) break;
        std::size_t right = left + 1;
        while (right < above.size() && !side(static_cast<unsigned char>(above[right]))) ++right;
        const std::string inside = alltrim(above.substr(left + 1, right - left - 1));
        if (!inside.empty()) text = inside + (text.empty() ? "" : " ") + text;
      }
      return rt::core::cp852_to_utf8(text);
    }
    return {};
  }
  std::string screen_text() const {
    std::string all;
    for (const std::string& row : lines(true))
      if (!row.empty()) all += row + "\n";
    return all;
  }

  //! A note, a question or the entry check's report is in front of the screens.
  bool dialog_up() const {
    return shows(kAnyKey) || shows(kQuestion) || shows(kCheckMemoError) || shows(kCheckMemoWarning);
  }

  void decide() {
    trace.push_back(screen_text());
    // The header store names the id the counter gave at once; the screens may never show it
    // (another workstation may delete the entry before its line editor opens).
    if (const std::string& id = posting::konyveles_state().uj_tazon; !id.empty()) new_id = id;
    if (++waits_ > kWaitLimit) throw Abandon("the operation took more than " + std::to_string(kWaitLimit) + " screens");
    if (!leaving_ && !plan_.empty() && (plan_.front().answers || !dialog_up())) {
      bool all = true;
      for (const std::string& e : plan_.front().expect) all = all && shows(e);
      if (all) {
        const PlanStep step = plan_.front();
        plan_.pop_front();
        send(step.keys);
        return;
      }
    }
    // What came up instead: a note is read, a question after warnings says "save as it is", a
    // check's report is closed; anything else sends the worker out with Esc.
    const bool after_note = just_read_;
    just_read_ = false;
    if (shows(kAnyKey)) {
      messages.push_back(window_text(kAnyKey));
      just_read_ = true;
      keys({keys::K_ENTER});
      return;
    }
    // A question: "no" goes on with the plan; on the way out "yes" to leaving (a new entry
    // without lines is deleted again then), "no" to anything else. A note that "Módosít?"
    // follows was a warning, which the user goes past: no refusal.
    if (shows(kQuestion)) {
      const std::string question = window_text(kQuestion);
      if (!shows(kModify)) surprises.push_back(question);
      if (shows(kModify) && after_note && !messages.empty()) {
        warnings.push_back(messages.back());
        messages.pop_back();
      }
      const bool yes = leaving_ && (question.find("Kilép") != std::string::npos ||
                                    (own_ && question.find("törlését") != std::string::npos));
      deleted_new = deleted_new || (yes && own_);
      type(yes ? "I" : "N");
      return;
    }
    // The check's report: warnings are read and the entry saved as it is. Errors refuse the
    // save: an entry of another is left as it stands (no write is under way while its report is
    // read), a new one of this worker is deleted again on the way out.
    if (shows(kCheckMemoError)) {
      surprises.push_back("the entry check found errors");
      if (!own_) throw Abandon("the entry check found errors");
      leaving_ = true;
      keys({keys::K_ESC});
      return;
    }
    if (shows(kCheckMemoWarning)) {
      keys({keys::K_ESC});
      return;
    }
    if (!leaving_) surprises.push_back(screen_text());
    leaving_ = true;
    if (++escapes_ > kEscLimit) throw Abandon("Esc did not lead out of the screens");
    // Esc in the line editor saves what it holds: a new entry of this worker is deleted
    // instead, and an entry of another is left where no write is under way.
    if (shows(kLineEditor) && !own_) throw Abandon("left the line editor of an entry unsaved");
    keys({shows(kLineEditor) ? keys::K_F4 : keys::K_ESC});
  }

  std::deque<PlanStep> plan_;
  bool own_ = false;
  bool just_read_ = false;  // the last key acknowledged a note
  int waits_ = 0, escapes_ = 0;
  bool leaving_ = false;
};

// ---- The tables, read between runs of the screens ---------------------------------------------

//! What the worker needs to know of an entry to choose an operation on it.
struct ScreenEntry {
  std::string tazon, naplo;
  bool reversed = false, correcting = false;
  bool forint = true;  //!< the line editor opens such an entry in the view its lines are typed in
};

std::vector<ScreenEntry> entries_of(const std::vector<std::string>& journals) {
  framework::OwnerScope tables("SOAKSCREEN.ENTRIES");
  WorkArea& tetel = tables.open("tetel", {}, "SS_TETEL");
  std::vector<ScreenEntry> out;
  for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
    if (tetel.deleted()) continue;
    ScreenEntry e{tetel.get("TAZON").as_text(), alltrim(tetel.get("NAPLO").as_text())};
    e.reversed = !alltrim(tetel.get("STORNO").as_text()).empty();
    e.correcting = !alltrim(tetel.get("ST_TT").as_text()).empty();
    const std::string dnem = alltrim(tetel.get("DNEM").as_text());
    e.forint = dnem.empty() || dnem == "HUF";
    if (std::find(journals.begin(), journals.end(), e.naplo) != journals.end()) out.push_back(std::move(e));
  }
  return out;
}

//! The lines of entry `id` as one completed save left them, read under the entry's lock so no
//! other workstation's save is half in them; none when the entry is gone. With `storno` the
//! entry's reversal link as well.
std::optional<std::vector<services::KontirSor>> entry_lines_of(const std::string& id, std::string* storno = nullptr) {
  framework::OwnerScope tables("SOAKSCREEN.READ");
  WorkArea& tetel = tables.open("tetel");
  framework::area_index(tetel).set_order("tazon");
  posting::EntryLock lock(tetel, id);
  if (!posting::find_entry(tetel, id)) return std::nullopt;
  if (storno) *storno = alltrim(tetel.get("STORNO").as_text());
  posting::FELTOLT();
  std::vector<services::KontirSor> lines = posting::posting_state().KONTIR;
  posting::posting_state().KONTIR.clear();
  return lines;
}

// ---- The operations ------------------------------------------------------------------------------

//! The journals the worker posts into, with the title their browse shows.
struct Journal {
  const char* code;
  const char* title;
};
constexpr Journal kJournals[] = {{"V00", "Napló: Vegyes"}};

//! One line typed into the line editor: account and whole forints.
std::vector<std::string> journal_codes() {
  std::vector<std::string> codes;
  for (const Journal& j : kJournals) codes.push_back(j.code);
  return codes;
}

struct Typed {
  std::string account;
  long amount = 0;
};

class ScreenWorker {
 public:
  //! A lock note takes no key: the wait goes on until the other workstation lets go, and the
  //! waiting loops report how long it took.
  ScreenWorker(const SoakOptions& o, SoakLog& log, Pilot& pilot)
      : o_(o), log_(log), pilot_(pilot), random_(o.seed * 1000003 + static_cast<std::uint64_t>(o.worker)) {
    framework::set_wait_observer([this](std::string_view what, Clock::duration waited) {
      const double seconds = std::chrono::duration<double>(waited).count();
      if (seconds > 1.0) log_.wait(op_, what, seconds);
    });
    // The screens log nothing before they write: the lines each writer is about to store are
    // what a kill in the middle of a save can leave without their turnover.
    posting::set_line_observer([this](const std::string& id, char side, const std::string& account, double ft, double dev) {
      log_.writing_line(op_, id, side, account, ft, dev);
    });
  }
  ~ScreenWorker() {
    framework::set_wait_observer({});
    posting::set_line_observer({});
  }

  int run() {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o_.seconds));
    int code = 0;
    for (long n = 0; o_.operations ? n < o_.operations : Clock::now() < until; ++n) {
      if (!one()) code = 1;
    }
    return code;
  }

 private:
  long pick(long from, long to) { return std::uniform_int_distribution<long>(from, to)(random_); }
  const Journal& journal_of(const std::string& code) const {
    for (const Journal& j : kJournals)
      if (code == j.code) return j;
    return kJournals[0];
  }

  //! Balanced lines over the hot accounts every worker uses, at most `most` a side. The entry
  //! check refuses an account twice on one side, so a side takes only accounts that `taken`
  //! (the entry's stored lines) does not have on it; none when a side has no account left.
  std::optional<std::pair<std::vector<Typed>, std::vector<Typed>>> some_lines(
      int most, const std::vector<services::KontirSor>& taken = {}) {
    static const std::vector<std::string> kHot = {"311", "381", "384", "454", "468"};
    const auto free_on = [&](bool debit) {
      std::vector<std::string> out;
      for (const std::string& a : kHot) {
        bool used = false;
        for (const services::KontirSor& r : taken) used = used || alltrim(debit ? r.tart_szamla : r.kov_szamla) == a;
        if (!used) out.push_back(a);
      }
      std::shuffle(out.begin(), out.end(), random_);
      return out;
    };
    const std::vector<std::string> debit_accounts = free_on(true), credit_accounts = free_on(false);
    if (debit_accounts.empty() || credit_accounts.empty()) return std::nullopt;
    const long debit = pick(1, std::min<long>(most, static_cast<long>(debit_accounts.size())));
    const long credit = pick(1, std::min<long>(most, static_cast<long>(credit_accounts.size())));
    std::vector<Typed> t, k;
    long total = 0;
    for (long i = 0; i < debit; ++i) {
      t.push_back({debit_accounts[static_cast<std::size_t>(i)], pick(credit, 99999)});
      total += t.back().amount;
    }
    for (long i = 0; i < credit; ++i) {
      const long amount = i + 1 == credit ? total : pick(1, std::max(1L, (total - (credit - 1 - i)) / 2));
      k.push_back({credit_accounts[static_cast<std::size_t>(i)], amount});
      total -= amount;
    }
    return std::pair{t, k};
  }

  //! The keys of lines typed into the line editor: every debit line, then the credit side.
  static std::vector<PlanStep> line_steps(const std::string& editor, const std::vector<Typed>& t, const std::vector<Typed>& k) {
    std::vector<PlanStep> steps;
    const auto add = [&](const Typed& l, bool credit_first) {
      std::vector<Key> ks;
      if (credit_first) ks.push_back({keys::K_RIGHT});
      ks.push_back({keys::K_INS});
      ks.push_back(typed(l.account));
      ks.push_back({keys::K_ENTER});
      ks.push_back(typed(std::to_string(l.amount)));
      ks.push_back({keys::K_ENTER});
      steps.push_back({{editor}, ks});
    };
    for (const Typed& l : t) add(l, false);
    for (std::size_t i = 0; i < k.size(); ++i) add(k[i], i == 0);
    return steps;
  }

  //! Into the journal's browse, and at the end out of it and of the posting function.
  static std::vector<PlanStep> around(const Journal& j, std::vector<PlanStep> inside) {
    std::vector<PlanStep> plan{{{kJournalChoice}, {typed(j.code), {keys::K_ENTER}}}};
    plan.insert(plan.end(), inside.begin(), inside.end());
    plan.push_back({{j.title, kBrowseBar}, {{keys::K_ESC}}});
    plan.push_back({{kJournalChoice}, {{keys::K_ESC}}});
    return plan;
  }

  //! Runs the posting function once under `plan`; false when it ended in a run-time error.
  bool drive(long op, std::vector<PlanStep> plan, bool own = false) {
    pilot_.start(std::move(plan), own);
    bool ok = true;
    try {
      posting::KONYVELES();
    } catch (const Abandon& e) {
      log_.refused(op, rt::core::utf8_to_cp852(std::string("screens given up: ") + e.what()));
    } catch (const std::exception& e) {
      log_.failed(op, e.what());
      ok = false;
    }
    for (const std::string& m : pilot_.messages) log_.refused(op, rt::core::utf8_to_cp852(m));
    if (!ok || !pilot_.surprises.empty()) keep_trace(op);
    return ok;
  }

  //! The screens of an operation that did not go as planned, beside the log for its reader.
  void keep_trace(long op) {
    std::ofstream out(o_.log + ".screens", std::ios::app);
    out << "==== worker " << o_.worker << " operation " << op << "\n";
    for (const std::string& s : pilot_.surprises) out << "surprise: " << s << "\n";
    for (const std::string& screen : pilot_.trace) out << screen << "----\n";
  }

  long begin(std::string_view kind, std::string_view id = {}) { return op_ = log_.begin(kind, id); }

  //! One operation on the journals of the worker: of every kind on the entries of any worker.
  //! Only forint entries are changed by keys here, whose lines the editor shows as typed.
  bool one() {
    // A reversed entry can no longer be changed or deleted; a correcting one can be deleted.
    std::vector<ScreenEntry> deletable, plain;
    for (const ScreenEntry& e : entries_of(journal_codes())) {
      if (!e.forint || e.reversed) continue;
      deletable.push_back(e);
      if (!e.correcting) plain.push_back(e);
    }
    const long dice = pick(0, 9);
    if (plain.empty() || dice < 4) return new_entry();
    const auto one_of = [&](const std::vector<ScreenEntry>& v) { return v[static_cast<std::size_t>(pick(0, static_cast<long>(v.size()) - 1))]; };
    if (dice < 7) {
      const ScreenEntry e = one_of(plain);
      const auto stored = entry_lines_of(e.tazon);
      const auto chosen = stored ? some_lines(2, *stored) : std::nullopt;
      return chosen ? new_lines(e, chosen->first, chosen->second) : new_entry();
    }
    if (dice < 9) return remove(one_of(deletable));
    return reverse(one_of(plain));
  }

  bool new_entry() {
    const Journal& j = kJournals[pick(0, static_cast<long>(std::size(kJournals)) - 1)];
    const long op = begin(soak_op::kNew);
    // The entry's text names worker, operation and seed for the reader of a failed run.
    const std::string text = "SCR " + std::to_string(o_.worker) + "-" + std::to_string(op) + "-" + std::to_string(o_.seed);
    const auto [t, k] = *some_lines(3);
    std::vector<PlanStep> inside{{{j.title, kBrowseBar}, {{keys::K_INS}}},
                             {{"Biz. kelte"}, {typed("2025" + two(pick(1, 3)) + two(pick(1, 28))), {keys::K_ENTER},
                                          {keys::K_ENTER}, typed(text), {keys::K_ENTER}, {keys::K_F10}}}};
    for (PlanStep& s : line_steps(kLineEditor, t, k)) inside.push_back(std::move(s));
    inside.push_back({{kLineEditor}, {{keys::K_ESC}}});
    const bool ok = drive(op, around(j, inside), true);
    record_new(op);
    log_.end(op);
    return ok;
  }

  //! The entry the screens made, whatever became of the plan: its id, and its lines as they
  //! stand, or its deletion when the worker deleted it again on the way out. One that another
  //! workstation changed, moved or deleted meanwhile is that workstation's to log.
  void record_new(long op) {
    const std::string id = pilot_.new_id;
    if (id.empty()) {
      log_.refused(op, "the header was not stored");
      return;
    }
    log_.issued(op, id);
    const auto lines = entry_lines_of(id);
    if (lines && !lines->empty()) log_.saved(op, id, *lines);
    if (!lines && pilot_.deleted_new) log_.deleted(op, id);
  }

  //! Operation `kind` on entry `e` of any worker: the browse of its journal is put on it by
  //! the key search on its id, `key` acts on it, `then` goes on; `record` logs what came of it
  //! once the screens are closed.
  bool on_entry(std::string_view kind, const ScreenEntry& e, int key, const std::vector<PlanStep>& then,
                const std::function<void(long)>& record) {
    const Journal& j = journal_of(e.naplo);
    const long op = begin(kind, e.tazon);
    // The key search keeps only what it finds: an entry gone meanwhile shows a shorter text, and
    // the browse would stand on a neighbour.
    std::vector<PlanStep> inside{{{j.title, kBrowseBar}, {typed(e.tazon)}},
                                 {{j.title, kBrowseBar, " " + e.tazon + "─"}, {{key}}}};
    inside.insert(inside.end(), then.begin(), then.end());
    const bool ok = drive(op, around(j, inside));
    record(op);
    log_.end(op);
    return ok;
  }

  //! New lines typed into the line editor of the entry and saved by Esc through the check.
  bool new_lines(const ScreenEntry& e, const std::vector<Typed>& t, const std::vector<Typed>& k) {
    const std::string editor = kIdLabel + e.tazon;
    std::vector<PlanStep> then = line_steps(editor, t, k);
    then.push_back({{editor, kLineEditor}, {{keys::K_ESC}}});
    return on_entry(soak_op::kLines, e, keys::K_ENTER, then, [&](long op) {
      if (!pilot_.completed() || pilot_.told(posting::kTorolveMeanwhile)) return;
      if (const auto lines = entry_lines_of(e.tazon)) log_.saved(op, e.tazon, *lines);
      else log_.refused(op, "the entry was deleted meanwhile");
    });
  }

  //! F4 of the line editor and "I".
  bool remove(const ScreenEntry& e) {
    const std::vector<PlanStep> then{{{kIdLabel + e.tazon, kLineEditor}, {{keys::K_F4}}},
                                     {{"Kéri a bizonylat törlését?"}, {typed("I")}, true}};
    return on_entry(soak_op::kDelete, e, keys::K_ENTER, then, [&](long op) {
      // The notes of a correcting entry's deletion are no refusal; one deleted by another
      // workstation meanwhile is.
      if (pilot_.completed() && !pilot_.told(posting::kTorolveMeanwhile) && !entry_lines_of(e.tazon)) log_.deleted(op, e.tazon);
    });
  }

  //! F3 of the browse, "I", the note, and the correcting entry's form accepted as proposed.
  bool reverse(const ScreenEntry& e) {
    const std::vector<PlanStep> then{{{kIdLabel + e.tazon, "Kéri a teljes stornót"}, {typed("I")}, true},
                                     {{"Az adatrögzítés után"}, {{keys::K_ENTER}}, true},
                                     {{}, {{keys::K_F10}}}};
    return on_entry(soak_op::kReverse, e, keys::K_F3, then, [&](long op) {
      // Every refusal of a reversal (reversed or deleted meanwhile) is a message; without one
      // the link is this worker's.
      std::string storno;
      if (!pilot_.completed() || !pilot_.messages.empty() || !entry_lines_of(e.tazon, &storno) || storno.empty()) return;
      const std::string id = rt::core::padr(storno, 6);
      log_.issued(op, id);
      if (const auto lines = entry_lines_of(id)) log_.saved(op, id, *lines);
      log_.reversed(op, e.tazon, id);
    });
  }

  static std::string two(long n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

  const SoakOptions& o_;
  SoakLog& log_;
  Pilot& pilot_;
  std::mt19937_64 random_;
  long op_ = 0;
};

}  // namespace

int soak_screen_worker(const SoakOptions& options, SoakLog& log) {
  // A user who may post into every journal.
  services::LoginState user;
  user.DKOD = "01";
  user.DJOG = services::service_rights();
  user.kind = services::LoginKind::user;
  auto pilot = std::make_unique<Pilot>();
  Pilot& driver = *pilot;
  HeadlessStation station(options.company, std::move(pilot), user);
  return ScreenWorker(options, log, driver).run();
}

}  // namespace posttool
