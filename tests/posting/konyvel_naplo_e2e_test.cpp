// The posting function end to end by keys on the headless screen: cash-paid invoices typed in
// the journal browse, settled in the cash journal and rounded; and the browse of a journal that
// two other processes post into while it is open.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "posting/konyvel_naplo.h"
#include "posttool_fixture.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_jog.h"

namespace posting::testing {
namespace {

namespace keys = rt::term;
using rt::core::operator""_852;

//! A headless screen that keeps the screen of every wait for input and can run a hook once,
//! at the first wait whose screen shows a given text, before the key is read.
class HookedScreen : public rt::term::HeadlessBackend {
 public:
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) {
      waits.push_back(lines());
      if (hook && shows(waits.back(), hook_text)) {
        auto run = std::move(hook);
        hook = nullptr;
        run();
      }
    }
    return HeadlessBackend::read_event(timeout);
  }
  static bool shows(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::vector<std::string>> waits;
  std::string hook_text;
  std::function<void()> hook;
};

class NaploE2eTest : public PosttoolTest {
 protected:
  NaploE2eTest()
      : screen_(new HookedScreen()),
        terminal_(std::unique_ptr<rt::term::Backend>(screen_)),
        terminal_scope_(terminal_),
        login_scope_(login_) {
    add("szamla", {{{"KOD", "969"}, {"NEV", "Egyéb bevételek"}}, {{"KOD", "869"}, {"NEV", "Egyéb ráfordítások"}}});
    program_folder_and_company_record();
    login_.DKOD = "01";
    login_.DJOG = std::string(30, '1');
    login_.kind = services::LoginKind::user;
    parameter("TAZON", "000100");
  }
  void TearDown() override {
    PosttoolTest::TearDown();
    EXPECT_EQ(screen_->remaining(), 0u) << "script steps never read: " << screen_->unread();
  }

  void keys(const std::vector<int>& codes) { screen_->keys(codes); }
  void type(const std::string& utf8) { screen_->type(utf8); }
  void choose(const std::string& code) {
    type(code);
    keys({keys::K_ENTER});
  }
  //! Every screen the program waited on, for a failure message.
  std::string screens() const {
    std::string all;
    for (const auto& screen : screen_->waits) {
      for (const std::string& row : screen)
        if (row.find_first_not_of(' ') != std::string::npos) all += row + "\n";
      all += "----\n";
    }
    return all;
  }
  bool ever(const std::string& text) const {
    for (const auto& screen : screen_->waits)
      if (HookedScreen::shows(screen, text)) return true;
    return false;
  }
  //! Entries other than `own`.
  std::vector<Row> made(const std::set<std::string>& own) {
    std::vector<Row> out;
    for (const auto& r : rows("tetel"))
      if (!own.contains(r.at("TAZON"))) out.push_back(r);
    return out;
  }

  HookedScreen* screen_;  // owned by the terminal

 private:
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

TEST_F(NaploE2eTest, CashInvoicesTypedInTheBrowseAreSettledAndRounded) {
  choose("E00");
  keys({keys::K_INS});
  // The header: dates, text, number, reference, partner, performance, VAT and due dates,
  // payment method "K", category and rate as proposed; the row picker left by Esc.
  for (const char* text : {"20250110", "", "Árueladás", "K-1", "", "ADOS", "20250110", "20250110", "20250125", "K", "", ""}) {
    type(text);
    keys({keys::K_ENTER});
  }
  keys({keys::K_ESC, keys::K_F10});
  // 311 10 003 / 911 7 876 + 467 2 127, Esc; the check's warning read and the entry saved.
  type("311");
  keys({keys::K_ENTER});
  type("10003");
  keys({keys::K_ENTER, keys::K_RIGHT, keys::K_INS});
  type("911");
  keys({keys::K_ENTER});
  type("7876");
  keys({keys::K_ENTER, keys::K_INS});
  type("467");
  keys({keys::K_ENTER});
  type("2127");
  keys({keys::K_ENTER, keys::K_ESC});
  keys({keys::K_ESC});
  type("N");
  // The settlement: yes, the cash journal, the cash account typed into the empty debit cell
  // (Esc refused before it), Esc; the rounding account asked and the note of the rounding.
  type("I");
  type("P");
  keys({keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  type("381");
  keys({keys::K_ENTER, keys::K_ESC});
  type("969");
  keys({keys::K_ENTER, keys::K_ESC});
  // A cash-paid purchase of 10 002 in S00: 5211 7 876 + 466 2 126 / 454 10 002. The journal and
  // the cash and rounding accounts are remembered from the sale.
  keys({keys::K_ESC});
  choose("S00");
  keys({keys::K_INS});
  for (const char* text : {"0110", "", "Fuvar", "B-1", "", "ADOS", "", "20250110", "20250110", "20250125", "K", "", ""}) {
    type(text);
    keys({keys::K_ENTER});
  }
  keys({keys::K_ESC, keys::K_F10});
  type("5211");
  keys({keys::K_ENTER});
  type("7876");
  keys({keys::K_ENTER, keys::K_INS});
  type("466");
  keys({keys::K_ENTER});
  type("2126");
  keys({keys::K_ENTER, keys::K_RIGHT, keys::K_INS});
  type("454");
  keys({keys::K_ENTER});
  type("10002");
  keys({keys::K_ENTER, keys::K_ESC});
  keys({keys::K_ESC});
  type("N");
  type("I");
  keys({keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();

  ASSERT_EQ(rows("tetel").size(), 6u) << screens();
  const Row invoice = rows("tetel")[0];
  EXPECT_EQ(invoice.at("NAPLO"), "E00");
  EXPECT_EQ(invoice.at("FIZMOD"), "K");
  EXPECT_EQ(invoice.at("KOD"), "ADOS");
  const std::string id = invoice.at("TAZON");
  EXPECT_EQ(lines("tart", id), (std::vector<Line>{{"311", 10003}}));
  EXPECT_EQ(lines("kov", id), (std::vector<Line>{{"911", 7876}, {"467", 2127}}));
  EXPECT_TRUE(ever("Kiegyenlítés könyvelése?"));
  EXPECT_TRUE(ever("Aktuális: 10,003.00"));
  EXPECT_TRUE(ever("Hiányos kontirozás."));
  EXPECT_TRUE(ever("Kerekítés - Bevétel számlaszám"));

  const std::vector<Row> entries = made({id, rows("tetel")[3].at("TAZON"), rows("tetel")[4].at("TAZON"),
                                         rows("tetel")[5].at("TAZON")});
  ASSERT_EQ(entries.size(), 2u);
  const Row& settlement = entries[0];
  EXPECT_EQ(settlement.at("NAPLO"), "P00");
  EXPECT_EQ(settlement.at("HIVSZAM"), invoice.at("HIVSZAM"));
  EXPECT_EQ(lines("tart", settlement.at("TAZON")), (std::vector<Line>{{"381", 10003}}));
  EXPECT_EQ(lines("kov", settlement.at("TAZON")), (std::vector<Line>{{"311", 10003}}));
  const Row& rounding = entries[1];
  EXPECT_EQ(rounding.at("NAPLO"), "P00");
  EXPECT_EQ(rounding.at("SZOVEG"), "Kerekítés - bevétel"_852);
  EXPECT_EQ(lines("tart", rounding.at("TAZON")), (std::vector<Line>{{"381", 2}}));
  EXPECT_EQ(lines("kov", rounding.at("TAZON")), (std::vector<Line>{{"969", 2}}));

  const Row purchase = rows("tetel")[3];
  EXPECT_EQ(purchase.at("NAPLO"), "S00");
  EXPECT_EQ(purchase.at("FIZMOD"), "K");
  const std::string pid = purchase.at("TAZON");
  EXPECT_EQ(lines("tart", pid), (std::vector<Line>{{"5211", 7876}, {"466", 2126}}));
  EXPECT_EQ(lines("kov", pid), (std::vector<Line>{{"454", 10002}}));
  const Row payment = rows("tetel")[4];
  EXPECT_EQ(payment.at("NAPLO"), "P00");
  EXPECT_EQ(payment.at("HIVSZAM"), purchase.at("HIVSZAM"));
  EXPECT_EQ(lines("tart", payment.at("TAZON")), (std::vector<Line>{{"454", 10002}}));
  EXPECT_EQ(lines("kov", payment.at("TAZON")), (std::vector<Line>{{"381", 10002}}));
  // Paid 10 000 in cash for 10 002: income again.
  const Row paid_rounding = rows("tetel")[5];
  EXPECT_EQ(paid_rounding.at("NAPLO"), "P00");
  EXPECT_EQ(lines("tart", paid_rounding.at("TAZON")), (std::vector<Line>{{"381", 2}}));
  EXPECT_EQ(lines("kov", paid_rounding.at("TAZON")), (std::vector<Line>{{"969", 2}}));

  EXPECT_EQ(turnover("311"), (std::pair<double, double>{10003, 10003}));
  EXPECT_EQ(turnover("454"), (std::pair<double, double>{10002, 10002}));
  EXPECT_EQ(turnover("381"), (std::pair<double, double>{10005 + 2, 10002}));
  EXPECT_EQ(turnover("969").second, 4);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

TEST_F(NaploE2eTest, ACashEntryTypedInTheBrowseIsRoundedWithoutAsking) {
  choose("P00");
  keys({keys::K_INS});
  for (const char* text : {"20250110", "", "Befizetés", "P-1"}) {
    type(text);
    keys({keys::K_ENTER});
  }
  keys({keys::K_F10});
  // A receipt of 1 002 from a customer: 381 / 311, Esc writes it.
  type("381");
  keys({keys::K_ENTER});
  type("1002");
  keys({keys::K_ENTER, keys::K_RIGHT, keys::K_INS});
  type("311");
  keys({keys::K_ENTER});
  type("1002");
  keys({keys::K_ENTER, keys::K_ESC});
  // No question: the expense account is asked, since none is remembered, and the note read.
  type("869");
  keys({keys::K_ENTER, keys::K_ESC});
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();

  ASSERT_EQ(rows("tetel").size(), 2u) << screens();
  const std::string id = rows("tetel")[0].at("TAZON");
  EXPECT_EQ(lines("tart", id), (std::vector<Line>{{"381", 1002}}));
  EXPECT_EQ(lines("kov", id), (std::vector<Line>{{"311", 1002}}));
  EXPECT_FALSE(ever("Kerekítés könyvelése?"));
  EXPECT_TRUE(ever("Kerekítés - Ráfordítás számlaszám"));
  // 1 000 in the desk for 1 002 received: 2 to expense, out of the cash.
  const Row rounding = rows("tetel")[1];
  EXPECT_EQ(rounding.at("NAPLO"), "P00");
  EXPECT_EQ(lines("tart", rounding.at("TAZON")), (std::vector<Line>{{"869", 2}}));
  EXPECT_EQ(lines("kov", rounding.at("TAZON")), (std::vector<Line>{{"381", 2}}));
  EXPECT_EQ(turnover("381"), (std::pair<double, double>{1002, 2}));
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

//! A shell loop of `count` posttool adds into V00, each of its own amount; exits 1 at the
//! first refused one.
std::string posting_loop(const std::string& co, int process, int count) {
  return "for i in $(seq 1 " + std::to_string(count) + "); do " + std::string(VORN_BIN_DIR) + "/posttool add " + co +
         " --journal V00 --kelte 20250110 --szoveg P" + std::to_string(process) + " --t 384=" +
         std::to_string(process * 1000) + "$i --k 311=" + std::to_string(process * 1000) +
         "$i >/dev/null 2>&1 || exit 1; done";
}

TEST_F(NaploE2eTest, EntriesPostedByTwoProcessesWhileTheBrowseIsOpenAllShowAfterwards) {
  constexpr int kEach = 20;
  std::vector<int> exits;
  // The two processes start while the browse of V00 waits for its first key and are waited
  // for before that key is read.
  screen_->hook_text = "Napló: Vegyes";
  screen_->hook = [&] {
    std::vector<pid_t> children;
    for (int process = 1; process <= 2; ++process) {
      const std::string loop = posting_loop(co(), process, kEach);
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::setpgid(0, 0);
        ::execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      children.push_back(pid);
    }
    // A process stuck on a lock the browse holds would hang the test: it is ended after a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (pid_t pid : children) {
      int status = 0;
      pid_t done = 0;
      while (pid > 0 && (done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
      if (pid > 0 && done == 0) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        exits.push_back(-2);
        continue;
      }
      exits.push_back(done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
  };
  choose("V00");
  // Out to the journal picker and back in; one entry more typed here.
  keys({keys::K_ESC});
  choose("V00");
  keys({keys::K_INS});
  type("20250110");
  keys({keys::K_ENTER, keys::K_F10, keys::K_INS});
  type("384");
  keys({keys::K_ENTER});
  type("500");
  keys({keys::K_ENTER, keys::K_RIGHT, keys::K_INS});
  type("311");
  keys({keys::K_ENTER});
  type("500");
  keys({keys::K_ENTER, keys::K_ESC});
  // The whole journal page by page from the top.
  keys({keys::K_HOME, keys::K_PGDN, keys::K_PGDN, keys::K_PGDN, keys::K_ESC, keys::K_ESC});
  KONYVELES();

  EXPECT_EQ(exits, (std::vector<int>{0, 0}));
  const std::vector<Row> entries = rows("tetel");
  std::set<std::string> ids;
  for (const Row& r : entries) ids.insert(r.at("TAZON"));
  EXPECT_EQ(entries.size(), 2u * kEach + 1);
  EXPECT_EQ(ids.size(), entries.size()) << "every id once";
  // Every entry shows in the browse: the screens after Home and after each PgDn (the waits
  // for the three PgDn and the first Esc), their ids from row 4 on.
  const auto& waits = screen_->waits;
  ASSERT_GE(waits.size(), 5u);
  std::set<std::string> shown;
  for (std::size_t n = waits.size() - 5; n < waits.size() - 1; ++n) {
    ASSERT_TRUE(HookedScreen::shows(waits[n], "Napló: Vegyes")) << screens();
    for (std::size_t row = 4; row < waits[n].size(); ++row) {
      const std::string line = rt::core::utf8_to_cp852(waits[n][row]);
      const std::string cell = line.size() >= 8 ? line.substr(2, 6) : "";
      if (ids.contains(cell)) shown.insert(cell);
    }
  }
  EXPECT_EQ(shown, ids) << screens();
  EXPECT_EQ(posttool("verify " + co()).code, 0) << errors();
}

}  // namespace
}  // namespace posting::testing
