// The posting function on the posting test company: the refusal without business years, the
// module state, the journal browse for one journal and for all journals with its information
// rows, the rights, the reversal (through F3 and through its store), the journal move and the
// compound search.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/inifile.h"
#include "posting/konyvel_naplo.h"
#include "posting_company.h"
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

//! A headless screen that keeps the screen (UTF-8 rows) of every wait for input.
class WaitScreens : public rt::term::HeadlessBackend {
 public:
  // A call with a zero timeout is a poll and leaves no entry; a call with a positive timeout is
  // recorded before the key is taken. Entry n of waits is therefore the screen as it stood when
  // that wait's key was about to be read, and the effect of the key shows at entry n + 1.
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout.count() > 0) waits.push_back(lines());
    return HeadlessBackend::read_event(timeout);
  }
  // Grows over the whole test and is not emptied between two runs of KONYVELES, so a test that
  // runs the program repeatedly notes the size beforehand and looks from there on.
  std::vector<std::vector<std::string>> waits;
};

// Keys are queued first, then KONYVELES runs through them, and the test reads the recorded waits
// and the tables afterwards. Because nothing reacts to the program while it runs, a script must
// hold the exact keys for each message and question on the way; one key too few or too many shifts
// all that follow.
class NaploTest : public PostingCompanyTest {
 protected:
  // The screen is made with a bare new and handed to the terminal's unique_ptr at once: screen_
  // stays as a plain pointer for queueing keys and reading waits, while the terminal deletes the
  // object.
  NaploTest()
      : screen_(new WaitScreens()),
        terminal_(std::unique_ptr<rt::term::Backend>(screen_)),
        terminal_scope_(terminal_),
        login_scope_(login_) {
    // X00 is the journal code the tests choose for the view that lists the entries of all journals
    // together; it has a right digit of its own, the 20th.
    add("naplo", {{{"KOD", "X00"}, {"NEV", "Technikai"}, {"FIX", "1"}}});
    // The register row of the company (its balance day) and the shared code tables.
    program_folder_and_company_record();
    // Thirty ones grant each right, so a test that says nothing about rights may post into
    // whichever journal it chooses. Tests about rights call this again with one digit changed.
    rights(std::string(30, '1'));
    // Ids the tests write themselves stay below the counter.
    parameter("TAZON", "000100");
  }
  // Keys left in the queue fail the test even when its expectations held, since they mean the
  // program took another path than the script assumed. The screen can still be asked here: the
  // fixture's members are destroyed after TearDown has returned.
  void TearDown() override {
    PostingCompanyTest::TearDown();
    EXPECT_EQ(screen_->remaining(), 0u) << "script steps never read: " << screen_->unread();
  }

  // Changes the login object in place. The scope was set up on this same object, so new digits
  // count from the next call on and a loop can go through several rights within one test.
  void rights(const std::string& digits) {
    login_.DKOD = "01";
    login_.DJOG = digits;
    login_.kind = services::LoginKind::user;
  }
  //! A rights string with every right but digit `position` set to `digit`.
  static std::string all_but(int position, char digit) {
    // Positions count from 1 as the program's rights do, hence the minus one: all_but(15, '0')
    // gives fourteen ones, a zero at index 14 and fifteen more ones. The position must lie between
    // 1 and 30; a zero would wrap to a huge index.
    std::string r(30, '1');
    r[static_cast<std::size_t>(position - 1)] = digit;
    return r;
  }

  //! Deletes the entry `id` as a workstation does, under its record lock.
  void delete_entry(const std::string& id) {
    // The record lock is taken before the deletion and given back after it, and the work area is
    // closed so that the next stand_on or search opens the tables afresh. A failed ASSERT leaves
    // this helper alone, not the test that called it.
    rt::dbf::WorkArea& tetel = stand_on(id);
    ASSERT_TRUE(tetel.lock_record());
    tetel.delete_record();
    tetel.unlock();
    framework::DBCLOSE("TEST");
  }
  // Appends to the script; the codes are read once the program asks for input. The member shares
  // its name with the namespace alias, which works because name lookup in front of :: passes over
  // functions, so keys::K_ENTER still means the alias.
  void keys(const std::vector<int>& codes) { screen_->keys(codes); }
  void type(const std::string& utf8) { screen_->type(utf8); }
  //! Chooses a journal in the picker by typing its code.
  void choose(const std::string& code) {
    // The code alone does not leave the picker: Enter takes the journal. The same two steps serve
    // the target picker of the journal move.
    type(code);
    keys({keys::K_ENTER});
  }

  const std::vector<std::vector<std::string>>& waits() const { return screen_->waits; }
  //! The first wait whose screen shows `text` from `from` on; none when no wait does.
  std::optional<std::size_t> wait_showing(const std::string& text, std::size_t from = 0) const {
    // The search includes wait `from` itself. To find a later screen with a text that the known
    // wait already shows, pass its index plus one; a start beyond the last wait simply finds
    // nothing.
    for (std::size_t n = from; n < waits().size(); ++n)
      for (const std::string& row : waits()[n])
        if (row.find(text) != std::string::npos) return n;
    return std::nullopt;
  }
  // Looks through the waits of the whole test, including those of earlier KONYVELES runs. Where a
  // text must belong to one certain run, use wait_showing with a start index instead.
  bool ever(const std::string& text) const { return wait_showing(text).has_value(); }
  //! Row `row` of wait `n` from column `col`, `width` characters, trailing blanks cut.
  std::string at(std::size_t n, int row, int col, int width) const {
    // In code page 852 each character is one byte, so a screen column is a byte index. In the
    // UTF-8 row the accented letters and the frame lines take two or three bytes, and a column
    // counted there would land too far left.
    const std::string line = rt::core::utf8_to_cp852(waits().at(n).at(static_cast<std::size_t>(row)));
    std::string cut = line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width));
    // For a cell of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased and the caller gets "". Tests rely on this to state that a browse row
    // is empty.
    cut.erase(cut.find_last_not_of(' ') + 1);
    return rt::core::cp852_to_utf8(cut);
  }
  //! The browse row of an entry as drawn: id, dates, text, number, reference.
  static std::string browse_row(const std::string& id, const std::string& kelte, const std::string& konyveles,
                                const std::string& szoveg, const std::string& bizszam, const std::string& hivszam) {
    // Pads in code page 852, where resize counts characters; in UTF-8 an accented text would come
    // out too short. A value longer than its column is cut by the same resize.
    const auto pad = [](const std::string& utf8, std::size_t width) {
      std::string s = rt::core::utf8_to_cp852(utf8);
      s.resize(width, ' ');
      return rt::core::cp852_to_utf8(s);
    };
    std::string row = pad(id, 6) + " │ " + pad(kelte, 10) + " │ " + pad(konyveles, 10) + " │ " + pad(szoveg, 20) +
                      " │ " + pad(bizszam, 17) + " │ " + hivszam;
    // Trailing blanks go because at() cuts them too. With an empty hivszam the expected row thus
    // ends in its last column line, not in the blank after it.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  //! The bracketed items on the four bar rows of wait `n`, read row by row.
  std::vector<std::string> bar_items(std::size_t n) const {
    std::vector<std::string> items;
    // Works row by row from the top and from left to right within a row, so the result also fixes
    // the order in which the items are drawn, not just their presence.
    for (int row = 41; row <= 44; ++row) {
      const std::string line = rt::core::utf8_to_cp852(waits().at(n).at(static_cast<std::size_t>(row)));
      // After an item `open` is set to its closing bracket, and the loop step looks for the next
      // opening one behind it. An item without a closing bracket on its row ends that row's
      // search, so an item broken over two rows is missing from the list and the comparison shows
      // it.
      for (std::size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
        const std::size_t close = line.find(']', open);
        if (close == std::string::npos) break;
        items.push_back(rt::core::cp852_to_utf8(line.substr(open, close - open + 1)));
        open = close;
      }
    }
    return items;
  }
  //! The information rows 26 to 40 of wait `n`, the empty ones left out.
  std::vector<std::string> info(std::size_t n) const {
    std::vector<std::string> out;
    // Column 2 and width 96 leave out the frame at both ends. Since empty rows are dropped, the
    // result tells which texts are shown and in what order, but not on which row each stands.
    for (int row = 26; row <= 40; ++row)
      if (std::string line = at(n, row, 2, 96); !line.empty()) out.push_back(line);
    return out;
  }

  //! A balanced forint entry of one debit and one credit line.
  void posted(const std::string& id, const std::string& naplo, const std::string& debit, const std::string& credit,
              double amount, Row fields = {}) {
    // The header goes in before its lines, and both lines carry the same amount, so the entry
    // balances. `fields` reaches the header alone; what is left out there takes the defaults of
    // entry(), such as the document date 2025.01.10 that the browse test reads back.
    entry(id, naplo, std::move(fields));
    line("tart", id, debit, amount);
    line("kov", id, credit, amount);
  }

  //! A new entry through the header form (document date only) and the line editor: one debit
  //! and one credit line of `amount`, then Esc; the check's warnings (a cost line put on "Y")
  //! are read and the entry saved. After the first entry of a run the form offers the year, so
  //! only month and day are typed.
  void new_entry(const std::string& debit, const std::string& credit, const std::string& amount,
                 const std::string& kelte = "20250110") {
    // F10 accepts the header form right after its first field, leaving the others as proposed. In
    // the line editor Ins opens a line on the side in hand, Right goes over to the credit side,
    // and the closing Esc leaves the editor and starts the check.
    type(kelte);
    keys({keys::K_ENTER, keys::K_F10});
    keys({keys::K_INS});
    type(debit);
    keys({keys::K_ENTER});
    type(amount);
    keys({keys::K_ENTER, keys::K_RIGHT, keys::K_INS});
    type(credit);
    keys({keys::K_ENTER});
    type(amount);
    keys({keys::K_ENTER, keys::K_ESC});
    // Accounts of class 5 make the check speak up, which costs two more keys: Esc for the text and
    // N for the question. For other debit accounts these keys must stay out, or they would go to
    // the screen that follows, where Esc means leaving.
    if (debit.starts_with("5")) {
      keys({keys::K_ESC});  // the warnings' text
      type("N");            // not changed: saved
    }
  }

  //! The messages a store gave, in UTF-8.
  std::vector<std::string> messages;
  // Each call returns a function that appends to `messages` through the fixture, so it must not be
  // kept beyond the test. Nothing empties the list by itself: a test that checks a second call
  // clears it or expects the earlier texts as well.
  Uzenet sink() {
    return [this](const std::string& m) { messages.push_back(rt::core::cp852_to_utf8(m)); };
  }

 private:
  // The order of these members matters. They are initialised as declared here, and each one builds
  // on those above: the terminal takes the screen, the terminal scope the terminal, the login
  // scope the login. Destruction goes the other way, so each scope ends before the object it
  // refers to.
  WaitScreens* screen_;  // owned by the terminal
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  services::LoginState login_;
  services::LoginStateScope login_scope_;
};

// ---- Start ------------------------------------------------------------------------------------------

TEST_F(NaploTest, ACompanyWithoutBusinessYearsIsRefused) {
  // Without a row in evek the program gives its message and ends. The single Enter reads it, and
  // the count of one wait proves that the journal picker was not reached.
  clear("evek");
  keys({keys::K_ENTER});
  KONYVELES();
  ASSERT_EQ(waits().size(), 1u);
  EXPECT_TRUE(ever("Szerviz feladatok - nyitó mérleg, de legalább a nyitó év megadása szükséges."));
}

// Covers what naplo_allapot reads and what it leaves alone. Prefixes are trimmed at both ends, so
// " V-  " becomes "V-", and one without a row in ceginfo is empty; gyors, set before the call,
// survives it.
TEST_F(NaploTest, TheModuleStateComesFromTheCompany) {
  parameter("AJANLAS", "2");
  add("ceginfo", {{{"NEV", "ELOTAG_VEVO"}, {"TARTALOM", " V-  "}}, {{"NEV", "ELOTAG_SZALLITO"}, {"TARTALOM", "SZ-"}}});
  KonyvelesState k;
  k.gyors = true;
  naplo_allapot(k);
  EXPECT_EQ(k.ajanlas, "2");
  EXPECT_EQ(k.elotag_vevo, "V-");
  EXPECT_EQ(k.elotag_szallito, "SZ-");
  EXPECT_EQ(k.elotag_vegyes, "");
  EXPECT_TRUE(k.fifo) << "385 is a bank account valued by FIFO";
  EXPECT_EQ(k.hazipenztar, "") << "no petty-cash folder";
  EXPECT_TRUE(k.gyors) << "modes stay";

  // Without a FIFO bank or cash account the flag is off.
  clear("szamla");
  // Each of the two accounts meets one half of the condition: 385 is a bank account with ERTMOD 0,
  // 311 has ERTMOD 1 but is of type V. The same state object is used again, so the flag has to be
  // switched off and not merely left unset.
  add("szamla", {{{"KOD", "385"}, {"TIPUS", "B"}, {"ERTMOD", "0"}}, {{"KOD", "311"}, {"TIPUS", "V"}, {"ERTMOD", "1"}}});
  naplo_allapot(k);
  EXPECT_FALSE(k.fifo);
}

//! Cuts `bytes` off the end of a table, as a copy interrupted by the other program would.
void naplo_cut_table(const std::filesystem::path& file, std::uintmax_t bytes) {
  // The header of the table still promises the full number of records while the file ends inside
  // the last one. The subtraction is unsigned: `bytes` must not exceed the size of the file.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - bytes);
}

// Goes through the conditions for a usable petty-cash folder one after another with a single state
// object: one table missing, both present, a damaged desk table, a desk table lacking a field.
// Reusing the object also shows that a later failure wipes the folder and desks found earlier.
TEST_F(NaploTest, ThePettyCashFolderHangsUnderTheDriveAndListsItsForintDesks) {
  // The drive is a folder; the folder text is the other program's, with Windows separators.
  const std::filesystem::path drives = dir() / "drives";
  ::setenv("VORN_DRIVE_ROOT", drives.c_str(), 1);
  // The drive letter adds no folder level: "D" with \penz\kassza ends up as penz/kassza directly
  // under the drive root. The company's folder name is in code page 1250 on the disk, while
  // CEG_KOD holds it in 852, so the program must convert it to find the folder.
  const std::filesystem::path folder = drives / "penz" / "kassza" / rt::core::cp852_to_1250("CÉG1"_852);
  std::filesystem::create_directories(folder);
  // Two of the five desks may remain. 02 is in euro; 03 stays because the currency is compared in
  // any letter case; ".." and the empty code are dropped, as a desk's code has to serve as a file
  // name.
  make_table(folder, "PENZTAR", {"KOD:C:2:0", "NEV:C:20:0", "DNEM:C:3:0"},
             {{rt::core::Value(std::string("01")), rt::core::Value(std::string("Központi")), rt::core::Value(std::string("HUF"))},
              {rt::core::Value(std::string("02")), rt::core::Value(std::string("Euró")), rt::core::Value(std::string("EUR"))},
              {rt::core::Value(std::string("03")), rt::core::Value(std::string("Bolt")), rt::core::Value(std::string("huf"))},
              {rt::core::Value(std::string("..")), rt::core::Value(std::string("Kilóg")), rt::core::Value(std::string("HUF"))},
              {rt::core::Value(std::string("")), rt::core::Value(std::string("Üres")), rt::core::Value(std::string("HUF"))}});
  parameter("REND_DRV", "D");
  // The blanks around the text and the backslashes are deliberate: the setting must be trimmed and
  // its separators turned before it names a folder here.
  parameter("REND_DIR", " \\penz\\kassza ");
  parameter("CEG_KOD", "CÉG1"_852);
  KonyvelesState k;
  naplo_allapot(k);
  EXPECT_EQ(k.hazipenztar, "") << "HP_FEJ.DBF is missing";

  // An HP_FEJ table without a single record is enough; its being there makes the folder count, not
  // its content.
  make_table(folder, "HP_FEJ", {"TAZON:C:6:0"}, {});
  naplo_allapot(k);
  EXPECT_EQ(k.hazipenztar, folder.string());
  std::vector<std::string> desks;
  for (const PenztarSor& p : k.penztarak) desks.push_back(rt::core::alltrim(p.kod) + " " + rt::core::alltrim(p.nev));
  EXPECT_EQ(desks, (std::vector<std::string>{"01 Központi", "03 Bolt"})) << "no desk whose code names no file";
  EXPECT_FALSE(std::filesystem::exists(folder / "PENZTAR.cdx")) << "no index file in the other program's folder";

  // The desk table cut short: the folder counts as none, and the program goes on.
  naplo_cut_table(folder / "PENZTAR.dbf", 10);
  // A record is 26 bytes long, the deletion mark and fields of 2, 20 and 3, so cutting 10 bytes
  // breaks the last one. The two desks listed by the previous call must vanish along with the
  // folder, as a half-read table may not leave a partial list behind.
  naplo_allapot(k);
  EXPECT_EQ(k.hazipenztar, "");
  EXPECT_TRUE(k.penztarak.empty());

  // A desk table without its currency field reads as none as well.
  std::filesystem::remove(folder / "PENZTAR.dbf");
  make_table(folder, "PENZTAR", {"KOD:C:2:0", "NEV:C:20:0"},
             {{rt::core::Value(std::string("01")), rt::core::Value(std::string("Központi"))}});
  naplo_allapot(k);
  EXPECT_EQ(k.hazipenztar, "");
  ::unsetenv("VORN_DRIVE_ROOT");
}

TEST_F(NaploTest, RightsFollowTheJournalKind) {
  // The digit that decides hangs on the kind of journal: the 15th for S00, the 20th for X00, the
  // 19th for Q00. The E00 case has the 15th at zero and still gets '1', which shows that the digit
  // of one kind does not touch another.
  struct Case {
    std::string naplo;
    std::string rights;
    char jog;
  };
  for (const Case& c : std::vector<Case>{{"S00", all_but(15, '0'), '0'},
                                         {"S00", all_but(15, '2'), '2'},
                                         {"E00", all_but(15, '0'), '1'},
                                         {"X00", all_but(20, '2'), '2'},
                                         {"Q00", all_but(19, '0'), '0'}}) {
    rights(c.rights);
    EXPECT_EQ(naplo_jog(c.naplo), c.jog) << c.naplo;
  }
}

TEST_F(NaploTest, ADateIsAcceptedFromTheOldDateUpToToday) {
  struct Case {
    std::string uj, regi;
    bool ok;
  };
  // The company's today is 15 March 2025: that day passes and the 16th does not. Both ends belong
  // to the range, as the old date itself is accepted too, and an empty date is refused although it
  // has nothing to compare.
  for (const Case& c : std::vector<Case>{{"20250110", "20250110", true},
                                         {"20250315", "20250110", true},
                                         {"20250316", "20250110", false},
                                         {"20250109", "20250110", false},
                                         {"", "20250110", false}})
    EXPECT_EQ(ELL21(rt::core::Value::date(rt::core::stod(c.uj)), c.regi), c.ok) << c.uj;
}

// ---- The browse -------------------------------------------------------------------------------------

TEST_F(NaploTest, TheBrowseOfOneJournalAndOfAllJournalsWithTheInformationRows) {
  // Each entry carries the fields that bring up certain information rows: STORNO and NOTESZ here,
  // ST_TT on the third, AFAMOD, ARFTAZON and BIZTIP on the fourth. Its text is longer than the 20
  // characters of the column, so the drawn row also proves the cut at "hoss".
  posted("000001", "V00", "384", "311", 1000,
         {{"SZOVEG", "Bérleti díj egy hosszú szöveggel"}, {"BIZSZAM", "B-1"}, {"HIVSZAM", "REF-1"},
          {"STORNO", "000003"}, {"NOTESZ", "Helyesbítő tétel azonosítója: 000003"}});
  posted("000002", "B00", "384", "311", 500, {{"KELTE", "20250111"}, {"BIZTIP", "N"}, {"SZAZON", "000007"}});
  posted("000003", "V00", "311", "384", 1000, {{"KELTE", "20250112"}, {"ST_TT", "000001"}});
  posted("000004", "V00", "521", "454", 200,
         {{"KELTE", "20250113"}, {"AFAMOD", "BF"}, {"ARFTAZON", "000009"}, {"BIZTIP", "J"}});
  // The filter rows show the names from szurok, joined through the codes in tetszuro; an entry
  // with two filters gets two rows, after those that come from its own fields.
  add("szurok", {{{"KOD", "SZ1"}, {"NEV", "Bérletek"}}, {{"KOD", "SZ2"}, {"NEV", "Ellenőrizendő"}}});
  add("tetszuro", {{{"TAZON", "000004"}, {"KOD", "SZ1"}}, {{"TAZON", "000004"}, {"KOD", "SZ2"}}});

  // Each Down moves to the next entry and gives one more wait, so waits v00, v00 + 1 and v00 + 2
  // stand on the three V00 entries in turn. The first Esc returns to the journal picker, where X00
  // is chosen; the last two leave the browse and the picker.
  choose("V00");
  keys({keys::K_DOWN, keys::K_DOWN, keys::K_ESC});
  choose("X00");
  keys({keys::K_DOWN, keys::K_ESC, keys::K_ESC});
  KONYVELES();

  const auto v00 = wait_showing("Napló: Vegyes");
  ASSERT_TRUE(v00);
  EXPECT_EQ(at(*v00, 2, 2, 95), "Azon.    Biz. kelte   Könyvelés    Esemény                Bizonylat szám      Hivatkozás");
  EXPECT_EQ(at(*v00, 4, 2, 95), browse_row("000001", "2025.01.10", "2025.01.10", "Bérleti díj egy hoss", "B-1", "REF-1"));
  // The entry was written with KELTE 20250112 and no posting date, and both columns show that day:
  // the fixture's posting date follows the document date unless it is given.
  EXPECT_EQ(at(*v00, 5, 2, 95), browse_row("000003", "2025.01.12", "2025.01.12", "", "", ""));
  EXPECT_EQ(at(*v00, 6, 2, 95), browse_row("000004", "2025.01.13", "2025.01.13", "", "", ""));
  EXPECT_EQ(at(*v00, 7, 2, 6), "") << "the bank entry is not in the journal";
  std::string rule;
  // Built piece by piece because the line character takes three bytes in UTF-8, so the string
  // constructor that repeats a char cannot make it.
  for (int i = 0; i < 98; ++i) rule += "─";
  EXPECT_EQ(at(*v00, 22, 1, 98), rule);
  EXPECT_EQ(info(*v00), (std::vector<std::string>{"V00", "Stornozott bizonylat", "Helyesbítő tétel azonosítója: 000003"}));
  EXPECT_EQ(info(*v00 + 1), (std::vector<std::string>{"V00", "Javító bizonylat"}));
  EXPECT_EQ(info(*v00 + 2), (std::vector<std::string>{"V00", "Stornó javító tétel", "Fordított adózású beszerzés",
                                                      "Árfolyam különbözet könyvelve: 000009", "Bérletek",
                                                      "Ellenőrizendő"}));
  // The bar, with the import and the voucher items greyed outside their journals.
  EXPECT_NE(at(*v00, 42, 0, 100).find("[Új tétel(Ins)]"), std::string::npos);
  // These checks prove that the item's text stands on the row; whether it is greyed is not in the
  // characters and is not tested here.
  EXPECT_NE(at(*v00, 44, 0, 100).find("[Keresés(Alt-K)]"), std::string::npos);
  EXPECT_NE(at(*v00, 42, 0, 100).find("[Kimenő számlák importálása(Alt-I)]"), std::string::npos);

  const auto all = wait_showing("Napló: Technikai");
  ASSERT_TRUE(all);
  EXPECT_EQ(at(*all, 4, 2, 6), "000001");
  EXPECT_EQ(at(*all, 5, 2, 6), "000002");
  EXPECT_EQ(at(*all, 6, 2, 6), "000003");
  EXPECT_EQ(at(*all, 7, 2, 6), "000004");
  // One Down from the first entry stands on 000002. The first information row names the entry's
  // own journal, B00, and not X00, which is what tells the entries apart in the view of all
  // journals.
  EXPECT_EQ(info(*all + 1), (std::vector<std::string>{"B00", "Árfolyamnyereség", "Importált számla"}));
}

TEST_F(NaploTest, TheBarReadsInItsOrderRowByRow) {
  choose("V00");
  // The first Esc leaves the browse for the journal picker, the second leaves the picker and ends
  // the program. Most scripts in this file close with this pair.
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  const auto v00 = wait_showing("Napló: Vegyes");
  ASSERT_TRUE(v00);
  EXPECT_EQ(bar_items(*v00), (std::vector<std::string>{
                                 "[Kimenő számlák importálása(Alt-I)]", "[Pénztárbizonylat használata be/ki(Alt-P)]",
                                 "[Új tétel(Ins)]", "[Kiválaszt(Enter)]", "[Stornó(F3)]", "[Napló módosítás(F4)]",
                                 "[Számla gyorskereső(Alt-X)]", "[Keresés(Alt-K)]", "[Gyors rögz. be/ki(Alt-R)]",
                                 "[Kilépés(Esc)]"}));
}

// The header form appears twice, alone for a new entry and over the line editor for an existing
// one. The two bars differ by the F2 item alone, and the second check would catch items of the
// editor that the form failed to wipe.
TEST_F(NaploTest, TheHeaderFormsBarKeepsItsItemsWholeAndClearsTheEditorsBar) {
  posted("000001", "V00", "384", "311", 1000);
  choose("V00");
  keys({keys::K_INS, keys::K_ESC});  // a new entry's header, with the previous document's item; left
  keys({keys::K_ENTER, keys::K_F1});  // the entry's lines, then its header over them
  keys({keys::K_ESC, keys::K_ESC});   // the header, the lines (unchanged: saved as they were)
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  const std::vector<std::string> form_items = {"[Listából(F3)]", "[Számla gyorskereső(Alt-X)]", "[ (OK) ]",
                                               "[Nyugtázás(F10)]", "[Kilépés(Esc)]"};
  const auto fresh = wait_showing("[Előző bizonylat(F2)]");
  ASSERT_TRUE(fresh);
  std::vector<std::string> with_f2 = form_items;
  // Inserted at the second place because bar_items keeps the drawing order: the F2 item stands
  // right after the F3 one.
  with_f2.insert(with_f2.begin() + 1, "[Előző bizonylat(F2)]");
  EXPECT_EQ(bar_items(*fresh), with_f2);

  const auto lines_shown = wait_showing("[Sor törlés(Del)]");
  ASSERT_TRUE(lines_shown);
  // The search starts at the editor's screen, since the new entry's form had shown the F10 item
  // earlier and would be found first otherwise.
  const auto over_lines = wait_showing("[Nyugtázás(F10)]", *lines_shown);
  ASSERT_TRUE(over_lines);
  EXPECT_EQ(bar_items(*over_lines), form_items) << "nothing of the editor's bar under the form's";
}

// Two screens that draw an entry's header and lines over the browse must put them on the same
// rows: the rule on row 15, the first line on row 19, the totals on row 29. The reversal question
// leaves the bar rows empty, whereas the entry opened from the search has its own three items.
TEST_F(NaploTest, TheReversalAndTheSearchDrawTheLinesUnderTheHeaderWithoutABarOfTheirOwn) {
  posted("000001", "V00", "384", "311", 1000, {{"SZOVEG", "Bérleti díj"}, {"BIZSZAM", "B-1"}});
  choose("V00");
  keys({keys::K_F3});
  type("N");  // no reversal after all
  // Esc in the journal field of the search takes every journal; three times Down then passes the
  // id and the two dates to reach the text.
  keys({keys::K_ALT_K, keys::K_ESC, keys::K_DOWN, keys::K_DOWN, keys::K_DOWN});
  type("bérleti díj");
  keys({keys::K_F10, keys::K_ENTER});  // the hit's entry
  // Four levels are open at this point and each Esc closes one: the entry, the list of hits, the
  // browse and the journal picker.
  keys({keys::K_ESC, keys::K_ESC, keys::K_ESC, keys::K_ESC});
  KONYVELES();
  struct Case {
    const char* screen;                //!< what tells the screen apart
    std::vector<std::string> bar;      //!< the screen's own bar, or none
  };
  for (const Case& c : std::vector<Case>{
           {"Kéri a teljes stornót erre könyvelési tételre?", {}},
           {"[Deviza adatok(D)]", {"[Deviza adatok(D)]", "[Megjegyzés(F11)]", "[Kilépés(Esc)]"}}}) {
    const auto n = wait_showing(c.screen);
    ASSERT_TRUE(n) << c.screen;
    // The whole screen is put together for the failure messages alone, so that a row that has
    // moved can be seen without running the test by hand.
    std::string shown;
    for (const std::string& row : waits()[*n]) shown += row + "\n";
    // The rule under the header, the line, and the totals on the two rows under the lines.
    EXPECT_EQ(at(*n, 15, 3, 3), "───") << c.screen << "\n" << shown;
    EXPECT_EQ(at(*n, 19, 5, 3), "384") << c.screen << "\n" << shown;
    EXPECT_NE(at(*n, 29, 0, 100).find("1,000.00"), std::string::npos) << c.screen << "\n" << shown;
    EXPECT_EQ(bar_items(*n), c.bar) << c.screen << "\n" << shown;
  }
}

TEST_F(NaploTest, TabGoesThroughTheFiveOrdersKeepingTheJournal) {
  posted("000001", "V00", "384", "311", 1, {{"KELTE", "20250112"}, {"KONYVELES", "20250113"}, {"BIZSZAM", "C"}, {"HIVSZAM", "A"}});
  posted("000002", "V00", "384", "311", 1, {{"KELTE", "20250111"}, {"KONYVELES", "20250114"}, {"BIZSZAM", "b"}, {"HIVSZAM", "C"}});
  posted("000003", "V00", "384", "311", 1, {{"KELTE", "20250110"}, {"KONYVELES", "20250112"}, {"BIZSZAM", "A"}, {"HIVSZAM", "B"}});
  // The entry of the other journal has the earliest date and the smallest number and reference. If
  // a change of order lost the journal's scope, it would appear on the first row of those orders
  // and push the others down.
  posted("000004", "B00", "384", "311", 1, {{"KELTE", "20250101"}, {"BIZSZAM", "0"}, {"HIVSZAM", "0"}});
  choose("V00");
  keys({keys::K_TAB, keys::K_TAB, keys::K_TAB, keys::K_TAB, keys::K_TAB, keys::K_ESC, keys::K_ESC});
  KONYVELES();
  const std::size_t first = *wait_showing("Napló: Vegyes");
  // The orders are id, document date, posting date, number, reference, and by the fifth Tab the id
  // again. In the number order "A", "b", "C" gives 3, 2, 1; a comparison by plain bytes would put
  // the small b last and give 3, 1, 2, so this row also proves that letter case is ignored.
  const std::vector<std::vector<std::string>> orders = {{"000001", "000002", "000003"},
                                                        {"000003", "000002", "000001"},
                                                        {"000003", "000001", "000002"},
                                                        {"000003", "000002", "000001"},
                                                        {"000001", "000003", "000002"},
                                                        {"000001", "000002", "000003"}};
  for (std::size_t n = 0; n < orders.size(); ++n)
    EXPECT_EQ((std::vector<std::string>{at(first + n, 4, 2, 6), at(first + n, 5, 2, 6), at(first + n, 6, 2, 6)}),
              orders[n])
        << "order " << n;
}

// The amount 900 fits the second entry alone, while the browse stands on the first. Row 4 still
// showing 000001 afterwards means that the quick search restored the order and position it had
// used for its own reading.
TEST_F(NaploTest, AltXRunsTheQuickSearchAndTheBrowseStaysOnItsEntry) {
  posted("000001", "S00", "511", "454", 700, {{"HIVSZAM", "SZ-7"}, {"BIZSZAM", "B-7"}, {"AFAMOD", "AM"}});
  posted("000002", "S00", "511", "454", 900, {{"HIVSZAM", "SZ-9"}, {"BIZSZAM", "B-9"}, {"AFAMOD", "AM"}});
  choose("S00");
  keys({keys::K_ALT_X, keys::K_ENTER, keys::K_ENTER, keys::K_ENTER});  // no dates, no partner
  type("900");
  keys({keys::K_ENTER, keys::K_PGDN, keys::K_ESC});  // 900 to 900; the result window closed
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  const std::optional<std::size_t> result = wait_showing("Számla gyorskereső eredménye");
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(wait_showing("SZ-9", *result).has_value());
  // Starts one wait after the result window, so that the browse found is the one drawn on the way
  // back and not the one from which Alt-X was pressed.
  const std::optional<std::size_t> back = wait_showing("Napló: ", *result + 1);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(at(*back, 4, 2, 6), "000001") << "the browse keeps its order and record";
}

// The digits differ in what they leave open: '0' refuses Ins, Enter and F3, '2' lets Enter open
// the entry and refuses Ins and F3. Browsing itself works with both.
TEST_F(NaploTest, RightZeroBrowsesButRefusesAndTheAllJournalsViewSendsInsBack) {
  posted("000001", "S00", "521", "454", 100);
  const std::string refusal = "Az adott naplóra nincs könyvelési jogosultsága.";
  struct Case {
    std::string rights;
    std::vector<int> keys;  // each refused with a message
  };
  for (const Case& c : std::vector<Case>{{all_but(15, '0'), {keys::K_INS, keys::K_ENTER, keys::K_F3}},
                                         {all_but(15, '2'), {keys::K_INS, keys::K_F3}}}) {
    rights(c.rights);
    choose("S00");
    // The Enter after each refused key reads its message; without it the next key would be taken
    // by the message instead of the browse.
    for (int key : c.keys) keys({key, keys::K_ENTER});
    keys({keys::K_ESC, keys::K_ESC});
    const std::size_t before = waits().size();
    KONYVELES();
    // Counts the rows with the refusal among the waits of this run. Equality with the number of
    // keys means that each key brought the message up for exactly one wait.
    int shown = 0;
    for (std::size_t n = before; n < waits().size(); ++n)
      for (const std::string& row : waits()[n]) shown += row.find(refusal) != std::string::npos ? 1 : 0;
    EXPECT_EQ(shown, static_cast<int>(c.keys.size())) << c.rights;
  }

  // The all-journals view: Ins goes back to the journal choice; its own right decides Enter.
  rights(all_but(20, '0'));
  // The entry in view belongs to S00, whose digit is '1', but Enter is refused because the view's
  // own 20th digit is zero. Ins gives no message here: it leads back to the picker, which the
  // following Esc leaves.
  choose("X00");
  keys({keys::K_ENTER, keys::K_ENTER, keys::K_INS, keys::K_ESC});
  const std::size_t before = waits().size();
  KONYVELES();
  ASSERT_TRUE(wait_showing(refusal, before));
  EXPECT_TRUE(wait_showing("Napló választás", *wait_showing(refusal, before)));
}

TEST_F(NaploTest, AltIOpensTheImportOnlyInASalesJournalAndOnlyWithTheRightToPost) {
  int opened = 0;
  // The import is replaced by a counter, so the test sees whether the browse calls it without
  // running a real import. The function holds a reference to a local variable and therefore has to
  // be uninstalled before the test returns.
  SZLAIMP.install([&] { ++opened; });
  const std::string refusal = "Az adott naplóra nincs könyvelési jogosultsága.";
  struct Case {
    std::string journal;
    char right;
    int opened;   // calls of the import
    bool refused;
  };
  // Separates the two conditions: E00 with '1' calls the import once, E00 with '2' gives the
  // refusal, and S00 does nothing at all, without even a message. That is why the Enter is queued
  // for the refused case alone.
  for (const Case& c : std::vector<Case>{{"E00", '1', 1, false}, {"E00", '2', 0, true}, {"S00", '1', 0, false}}) {
    opened = 0;
    rights(std::string(30, c.right));
    choose(c.journal);
    keys({keys::K_ALT_I});
    if (c.refused) keys({keys::K_ENTER});
    keys({keys::K_ESC, keys::K_ESC});
    const std::size_t before = waits().size();
    KONYVELES();
    EXPECT_EQ(opened, c.opened) << c.journal << " " << c.right;
    EXPECT_EQ(wait_showing(refusal, before).has_value(), c.refused) << c.journal << " " << c.right;
  }
  SZLAIMP.uninstall();
}

// ---- The reversal -----------------------------------------------------------------------------------

TEST_F(NaploTest, F3ReversesOnceWithSidesSwappedAndASecondF3IsRefused) {
  posted("000001", "V00", "384", "311", 1000, {{"BIZSZAM", "B-1"}, {"SZOVEG", "Bérleti díj"}});
  choose("V00");
  // An entry in V00 without a VAT category asks for four values after the note: two dates, the
  // number and the reference. Four Enters accept them as proposed, and the reversal is written.
  keys({keys::K_F3});
  type("I");  // the whole reversal
  keys({keys::K_ENTER});  // the note
  keys({keys::K_ENTER, keys::K_ENTER, keys::K_ENTER, keys::K_ENTER});  // the proposed dates and numbers
  // The browse still stands on the original, so this F3 meets the entry just reversed; its STORNO
  // field leads to the refusal, which Enter reads.
  keys({keys::K_F3, keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  KONYVELES();

  EXPECT_TRUE(ever("Kéri a teljes stornót erre könyvelési tételre?"));
  EXPECT_TRUE(ever("Az adatrögzítés után a bizonylat nem módosítható!!!"));
  EXPECT_TRUE(ever("A bizonylat stornozott, nem módosítható."));
  // The original had 384 on the debit and 311 on the credit side; the correcting entry has them
  // the other way round with positive amounts. Both accounts therefore end with 1000 on each side
  // instead of falling back to zero.
  EXPECT_EQ(lines("kov", "000101"), (std::vector<Line>{{"384", 1000}}));
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"311", 1000}}));
  EXPECT_EQ(turnover("384"), std::make_pair(1000.0, 1000.0));
  EXPECT_EQ(turnover("311"), std::make_pair(1000.0, 1000.0));
  EXPECT_TRUE(turnover_mismatches().empty());
  // The two entries point at each other: the original's STORNO holds the new id, and the new
  // entry's ST_TT holds the original's. The notes say the same in words and are compared whole,
  // with a blank after the colon in one and none in the other.
  EXPECT_EQ(count("tetel", "STORNO", "000101"), 1);
  EXPECT_EQ(count("tetel", "ST_TT", "000001"), 1);
  EXPECT_EQ(count("tetel", "NOTESZ", "Helyesbítő tétel azonosítója: 000101"_852), 1);
  EXPECT_EQ(count("tetel", "NOTESZ", "Előzmény tétel azonosítója:000001"_852), 1);
  EXPECT_EQ(count("tetel", "BIZTIP", "-"), 1);
  // The browse counted the correcting entry.
  const auto after = wait_showing("A bizonylat stornozott, nem módosítható.");
  ASSERT_TRUE(after);
  EXPECT_EQ(at(*after - 0, 5, 2, 6), "000101");
}

TEST_F(NaploTest, F3WarnsOfTheSameNumberAndGoesBackToTheFormOnAYes) {
  posted("000001", "S00", "521", "454", 1000, {{"AFAMOD", "BB"}, {"TELJDAT", "20250110"}, {"BIZSZAM", "S-1"}});
  choose("S00");
  keys({keys::K_F3});
  type("I");
  keys({keys::K_ENTER});
  // With a VAT category the form also asks for the performance and VAT dates, so six Enters go
  // through it where an entry without one needs four.
  const std::vector<int> through_the_form(6, keys::K_ENTER);  // dates, number, reference, performance, VAT date
  keys(through_the_form);
  keys({keys::K_ENTER});  // the warning
  type("I");              // back to the form
  keys(through_the_form);
  keys({keys::K_ENTER});  // the warning again
  type("N");              // goes on
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  int warnings = 0;
  for (const auto& screen : waits())
    for (const std::string& row : screen)
      warnings += row.find("Normál és javító bizonylat bizonylatszáma megegyezik???") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(count("tetel", "ST_TT", "000001"), 1);
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"454", 1000}}));
}

// Calls the store without the screen on a euro invoice. The amounts fit the rate of 410.25: 100
// euro make 41 025 forint, split into 32 303 for 78.74 and 8 722 for 21.26, so both currencies
// balance before and after the sides are swapped.
TEST_F(NaploTest, TheStoreOfAReversalCopiesRatesDropsCostObjectsAndTakesThePairType) {
  entry("000001", "E00", {{"DNEM", "EUR"}, {"AFAMOD", "EB"}, {"TELJDAT", "20250110"}, {"BIZTIP", "N"}, {"BIZSZAM", "E-1"}});
  line("tart", "000001", "311", 41025, 100);
  line("kov", "000001", "911", 32303, 78.74);
  line("kov", "000001", "467", 8722, 21.26);
  add("arfolyam", {{{"TAZON", "000001"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "410.25"}},
                   {{"TAZON", "000001"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "411"}}});
  add("tema", {{{"TAZON", "000001"}, {"SZAMLA", "911"}, {"T_K", "K"}, {"TEMASZAM", "T001"}}});
  stand_on("000001");
  // storno_alap fills the proposal from the entry in hand, which is why stand_on has to come
  // first. Whatever the test does not overwrite goes into the correcting entry as it was.
  StornoAdat s = storno_alap();
  EXPECT_EQ(s.kelte, "20250110");
  EXPECT_EQ(s.bizszam, "E-1");
  s.kelte = "20250301";
  s.konyveles = "20250302";
  s.teljdat = "20250303";
  s.bizszam = "E-1/S";
  const auto id = storno_rogzit(s, sink());
  ASSERT_EQ(id, std::optional<std::string>("000101"));
  EXPECT_TRUE(messages.empty());

  EXPECT_EQ(lines("kov", "000101"), (std::vector<Line>{{"311", 41025, 100}}));
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"911", 32303, 78.74}, {"467", 8722, 21.26}}));
  EXPECT_TRUE(turnover_mismatches().empty());
  std::vector<std::pair<std::string, std::string>> rates;
  // Only the copies are collected, as the original keeps its own two rates. The dated one moves to
  // the new performance date 20250303; the one without a date stays without, so the copying does
  // not invent one.
  for (const auto& r : rows("arfolyam"))
    if (r.at("TAZON") == "000101") rates.emplace_back(r.at("FORMA"), r.at("DATUM"));
  EXPECT_EQ(rates, (std::vector<std::pair<std::string, std::string>>{{"1", "20250303"}, {"2", ""}}))
      << "an invoice's dated rate takes the new performance date";
  // The table had one row, belonging to the original. Zero means that the reversal removes the
  // original's cost object too, rather than just not copying it.
  EXPECT_EQ(rows("tema").size(), 0u);
  for (const auto& r : rows("tetel")) {
    if (r.at("TAZON") != "000101") continue;
    // The type follows from that of the original: "N" turns into "X" here, while the entry without
    // a type in the F3 test got "-".
    EXPECT_EQ(r.at("BIZTIP"), "X");
    EXPECT_EQ(r.at("KELTE"), "20250301");
    EXPECT_EQ(r.at("KONYVELES"), "20250302");
    EXPECT_EQ(r.at("TELJDAT"), "20250303");
    EXPECT_EQ(r.at("BIZSZAM"), "E-1/S");
    EXPECT_EQ(r.at("DNEM"), "EUR");
    EXPECT_EQ(r.at("AFAMOD"), "EB");
    EXPECT_EQ(r.at("STORNO"), "");
  }

  // Reversed meanwhile: refused under the lock before an id is taken.
  stand_on("000001");
  // The same values are stored a second time. The refusal must come before the counter is raised,
  // which the two checks below confirm: the counter still reads 000101 and there are still two
  // entries.
  EXPECT_EQ(storno_rogzit(s, sink()), std::nullopt);
  EXPECT_EQ(messages, (std::vector<std::string>{"A bizonylat stornozott, nem módosítható."}));
  EXPECT_EQ(count("razon", "TAZON", "000101"), 1) << "the counter stays";
  EXPECT_EQ(rows("tetel").size(), 2u);
}

// A new entry can be reversed from its header on, while another workstation still types its
// lines: a correcting entry of nothing would stay empty, and the lines saved after it would
// stand unreversed.
TEST_F(NaploTest, AnEntryWithoutLinesIsNotReversedAndTakesNoId) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250110"}});
  // Sets the counter to the id already used, so the next one given out would be 000002. That the
  // later reversal gets exactly this id proves that the refused attempt did not use one up.
  parameter("TAZON", "000001");
  stand_on("000001");
  StornoAdat s = storno_alap();
  s.kelte = s.konyveles = "20250301";
  EXPECT_EQ(storno_rogzit(s, sink()), std::nullopt);
  EXPECT_EQ(messages, (std::vector<std::string>{"A bizonylatnak nincs kontírozása, nem stornózható."}));
  EXPECT_EQ(count("razon", "TAZON", "000001"), 1) << "the counter stays";
  EXPECT_EQ(rows("tetel").size(), 1u);
  EXPECT_EQ(rows("tetel")[0].at("STORNO"), "");
  // With a line on either side it is reversed.
  line("kov", "000001", "911", 10);
  framework::DBCLOSE("TEST");
  stand_on("000001");
  EXPECT_EQ(storno_rogzit(s, sink()), std::optional<std::string>("000002"));
  EXPECT_EQ(lines("tart", "000002"), (std::vector<Line>{{"911", 10}}));
}

// One of the two lines has a sound account. Still neither is copied, no header is written and the
// original is not marked: the accounts of all lines are looked up before the first write, so a
// refusal leaves nothing half done.
TEST_F(NaploTest, AReversalWithALineOffTheChartIsRefusedBeforeItsHeader) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250110"}});
  parameter("TAZON", "000001");
  line("tart", "000001", "3999", 10);  // its account deleted from the chart since
  line("kov", "000001", "911", 10);
  stand_on("000001");
  StornoAdat s = storno_alap();
  s.kelte = s.konyveles = "20250301";
  EXPECT_EQ(storno_rogzit(s, sink()), std::nullopt);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "A(z) 3999 főkönyvi számla nincs a számlakeretben.;A tétel nem került rögzítésre."}));
  EXPECT_EQ(count("razon", "TAZON", "000001"), 1) << "the counter stays";
  EXPECT_EQ(rows("tetel").size(), 1u);
  EXPECT_EQ(rows("tetel")[0].at("STORNO"), "");
  EXPECT_EQ(rows("tart").size(), 1u);
  EXPECT_EQ(rows("kov").size(), 1u);
}

// The counterpart of the dated rate in the store test above: this bank entry has no VAT category,
// so its rate takes the new document date 20250301, although the entry does carry a performance
// date.
TEST_F(NaploTest, ASettlementsRatesTakeTheNewDocumentDate) {
  entry("000001", "B01", {{"DNEM", "EUR"}, {"TELJDAT", "20250110"}});
  line("tart", "000001", "385", 41025, 100);
  line("kov", "000001", "311", 41025, 100);
  add("arfolyam", {{{"TAZON", "000001"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "410.25"}}});
  stand_on("000001");
  StornoAdat s = storno_alap();
  s.kelte = "20250301";
  ASSERT_TRUE(storno_rogzit(s, sink()));
  int copied = 0;
  for (const auto& r : rows("arfolyam"))
    if (r.at("TAZON") == "000101") copied += r.at("DATUM") == "20250301" ? 1 : 0;
  EXPECT_EQ(copied, 1);
}

TEST_F(NaploTest, TheCorrectingEntrysValuesAreCheckedAsTheFormChecksThem) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250111"}});
  entry("000002", "S00", {{"KELTE", "20231220"}, {"KONYVELES", "20231220"}, {"AFAMOD", "BB"}, {"TELJDAT", "20231220"}});
  struct Case {
    std::string id;
    StornoAdat s;
    std::string field;
  };
  // The first three values are the document, posting and performance dates. Each of the first two
  // may not lie before the original's own date nor after 15 March 2025; the performance date is
  // required for the entry with a VAT category and may stay empty for the one without. An empty
  // result means that each field passed.
  const std::vector<Case> cases = {
      {"000001", {"20250110", "20250111", "", "", "", ""}, ""},
      {"000001", {"", "20250111", "", "", "", ""}, "kelte"},
      {"000001", {"20250109", "20250111", "", "", "", ""}, "kelte"},
      {"000001", {"20250316", "20250111", "", "", "", ""}, "kelte"},
      {"000001", {"20250110", "20250110", "", "", "", ""}, "konyveles"},
      {"000001", {"20250110", "20250316", "", "", "", ""}, "konyveles"},
      // An entry of the closed year 2023 may be reversed, but not into that year.
      {"000002", {"20231231", "20231231", "20231231", "", "", ""}, "konyveles"},
      {"000002", {"20250110", "20250110", "", "", "", ""}, "teljdat"},
      {"000002", {"20250110", "20250110", "20250110", "", "", ""}, ""},
  };
  for (const Case& c : cases) {
    stand_on(c.id);
    // The closed year is the one case that speaks up by itself, so it alone gets a key. The other
    // wrong values are reported through the returned field name without a wait.
    if (c.s.konyveles == "20231231") keys({keys::K_ENTER});  // ELL2's message
    EXPECT_EQ(storno_hibas_mezo(c.s), c.field) << c.id << " " << c.s.kelte << " " << c.s.konyveles;
    framework::DBCLOSE("TEST");
  }
  EXPECT_TRUE(ever("Lezárt üzleti év, nem adható."));
}

TEST_F(NaploTest, TheNumbersOfTheCorrectingEntryWarn) {
  entry("000001", "E00", {{"AFAMOD", "EB"}, {"BIZSZAM", "E-1"}, {"HIVSZAM", "REF"}});
  entry("000002", "V00", {{"BIZSZAM", "V-1"}, {"HIVSZAM", "REF"}});
  entry("000003", "V00", {{"HIVSZAM", "REF"}});  // no document number
  const std::string same = "Normál és javító bizonylat bizonylatszáma megegyezik???";
  const std::string ref = "Eltérő bizonylatszám és azonos hivatkozás???";
  struct Case {
    std::string id, bizszam, hivszam;
    std::vector<std::string> warnings;
  };
  // Two separate warnings. An equal number, trimmed and in any case, warns for the E00 entry but
  // not for the V00 one. An equal reference warns when the numbers differ, and an empty reference
  // does not count as equal. For 000003 an empty number against "V-3" differs, two empty ones do
  // not.
  for (const Case& c : std::vector<Case>{{"000001", " e-1 ", "REF", {same}},
                                         {"000001", "E-2", "REF", {ref}},
                                         {"000001", "E-2", "MAS", {}},
                                         {"000002", "V-1", "REF", {}},
                                         {"000002", "V-2", "ref", {ref}},
                                         {"000002", "V-2", "", {}},
                                         {"000003", "", "REF", {}},  // two empty numbers do not differ
                                         {"000003", "V-3", "REF", {ref}}}) {
    stand_on(c.id);
    std::vector<std::string> got;
    for (const std::string& w : storno_figyelmeztetesek({"", "", "", "", c.bizszam, c.hivszam}))
      got.push_back(rt::core::cp852_to_utf8(w));
    EXPECT_EQ(got, c.warnings) << c.id << " " << c.bizszam << " " << c.hivszam;
    framework::DBCLOSE("TEST");
  }
}

TEST_F(NaploTest, OpeningClosingReversedAndCorrectingEntriesAreNotReversed) {
  entry("000001", "V00", {{"KONYVTIPUS", "N"}});
  entry("000002", "V00", {{"KONYVTIPUS", "Z"}});
  entry("000003", "V00", {{"STORNO", "000004"}});
  entry("000004", "V00", {{"ST_TT", "000003"}});
  entry("000005", "V00", {{"KELTE", "20231220"}});  // a closed year
  // The first four ids are refused for one reason each, and the fifth, from a closed year, is
  // allowed: the year is checked on the correcting entry's dates, not on the original.
  for (const std::string id : {"000001", "000002", "000003", "000004", "000005"}) {
    stand_on(id);
    const bool closed_year = id == "000005";
    // Each refusal waits for a key, and the permitted entry brings no message; an Enter queued for
    // it would stay unread and fail in TearDown.
    if (!closed_year) keys({keys::K_ENTER});
    EXPECT_EQ(storno_engedelyezett(), closed_year) << id;
    framework::DBCLOSE("TEST");
  }
  EXPECT_TRUE(ever("A bizonylat stornozott, nem módosítható."));
  EXPECT_TRUE(ever("Javító bizonylat, csak a fejrész módosítható, vagy törlés kérhető."));
}

// ---- The journal move -------------------------------------------------------------------------------

TEST_F(NaploTest, JournalMovesAllowedAndRefused) {
  const std::string bank = "ÁFA kategória kitöltött, cél naplónak Bank napló nem választható.";
  const std::string category = "Az áthelyezés nem kérhető az ÁFA kategória miatt.";
  struct Case {
    Row fields;
    std::string from, to;
    std::string message;  // "" moved
  };
  // A filled VAT category bars the way to a bank journal. Otherwise "EB" may not go to S00 and
  // "BB" not to E00, wherever the entry comes from, while the fitting direction is open. An
  // opening or closing entry is held back in both cases tried, and one without these marks moves
  // freely.
  const std::vector<Case> cases = {
      {{}, "B00", "B01", ""},
      {{{"AFAMOD", "EB"}}, "E00", "E00", ""},  // refused by the screen before; the store just writes
      {{{"KONYVTIPUS", "N"}}, "V00", "B00", "Nyitó/záró bizonylat nem helyezhető át más típusú naplóba."},
      {{{"KONYVTIPUS", "Z"}}, "V00", "P00", "Nyitó/záró bizonylat nem helyezhető át más típusú naplóba."},
      {{{"AFAMOD", "BB"}}, "S00", "B00", bank},
      {{{"AFAMOD", "EB"}}, "E00", "S00", category},
      {{{"AFAMOD", "BB"}}, "S00", "E00", category},
      {{{"AFAMOD", "EB"}}, "V00", "S00", category},
      {{{"AFAMOD", "BB"}}, "V00", "E00", category},
      {{{"AFAMOD", "BB"}}, "V00", "S00", ""},
      {{{"AFAMOD", "EB"}}, "P00", "E00", ""},
      {{}, "V00", "B00", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = rt::core::strzero(++n, 6);
    entry(id, c.from, c.fields);
    stand_on(id);
    messages.clear();
    const bool moved = naplo_athelyez(c.to, sink());
    EXPECT_EQ(moved, c.message.empty()) << c.from << " -> " << c.to;
    EXPECT_EQ(messages, c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.from << " -> " << c.to;
    // Checks the table and not just the returned value: a refused entry must still be in its old
    // journal, a moved one in the new. The table is emptied after each case so that the count of
    // one stays valid.
    EXPECT_EQ(count("tetel", "NAPLO", moved ? c.to : c.from), 1) << id;
    framework::DBCLOSE("TEST");
    clear("tetel");
  }

  // The target kind needs the posting right.
  rights(all_but(16, '2'));
  entry("000050", "V00");
  stand_on("000050");
  messages.clear();
  EXPECT_FALSE(naplo_athelyez("B00", sink()));
  EXPECT_EQ(messages, (std::vector<std::string>{"A választott naplóra nincs könyvelési jogosultsága."}));
}

TEST_F(NaploTest, AMoveWarnsOfTheReferenceInBothKinds) {
  // Moving 000001 leaves 000002 behind in V00 with the same reference, which gives the first
  // warning; B00 already has that reference under another partner, which gives the second. Both
  // are warnings and no refusals: the move is carried out and B00 ends with two entries.
  entry("000001", "V00", {{"HIVSZAM", "REF-1"}, {"KOD", "ADOS"}});
  entry("000002", "V00", {{"HIVSZAM", "REF-1"}, {"KOD", "ADOS"}});
  entry("000003", "B00", {{"HIVSZAM", "REF-1"}, {"KOD", "MAGAN"}});
  stand_on("000001");
  ASSERT_TRUE(naplo_athelyez("B00", sink()));
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "Az áthelyezésre kerülő tétel hivatkozására a forrás naplóban (V00) több könyvelési tétel szerepel.;"
                "A hivatkozásnak naplónként egyedinek kell lennie, kérem ellenőrizze!",
                "A cél naplón belül egy hivatkozás kizárólag egy partner kódhoz tartozhat.;Módosítani kell vagy a "
                "hivatkozást vagy a partner kódot!"}));
  EXPECT_EQ(count("tetel", "NAPLO", "B00"), 2);

  // The last of its reference in the kind, to a kind with one partner: no warning.
  framework::DBCLOSE("TEST");
  // Here neither reason holds: the target has the reference under the same partner, and after the
  // move no entry in the source journal carries it.
  entry("000004", "S00", {{"HIVSZAM", "REF-2"}, {"KOD", "ADOS"}});
  entry("000005", "V00", {{"HIVSZAM", "REF-2"}, {"KOD", "ADOS"}});
  stand_on("000005");
  messages.clear();
  ASSERT_TRUE(naplo_athelyez("S00", sink()));
  EXPECT_TRUE(messages.empty());
}

TEST_F(NaploTest, F4MovesFromTheBrowse) {
  posted("000001", "B01", "384", "311", 10);
  choose("B01");
  // F4 in the browse moves the entry, whereas F4 in the line editor deletes it. The target is
  // chosen in a second picker that works like the first.
  keys({keys::K_F4});
  choose("V00");  // the target picker
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  EXPECT_TRUE(ever("A könyvelési tétel"));
  EXPECT_TRUE(ever("Cél napló választása"));
  EXPECT_EQ(count("tetel", "NAPLO", "V00"), 1);
}

// ---- The compound search ----------------------------------------------------------------------------

TEST_F(NaploTest, TheSearchMatchesEveryCriterionOnTheWholeValue) {
  posted("000001", "V00", "384", "311", 1000,
         {{"KELTE", "20240105"}, {"KONYVELES", "20240106"}, {"SZOVEG", "Bérleti díj"}, {"BIZSZAM", "ab-1"},
          {"HIVSZAM", "REF-1"}, {"KOD", "ADOS"}});
  posted("000002", "B00", "384", "311", 250,
         {{"KELTE", "20240106"}, {"KONYVELES", "20240107"}, {"SZOVEG", "Bérleti díj januárra"}, {"BIZSZAM", "AB-12"},
          {"HIVSZAM", "REF-12"}, {"KOD", "ADOSX"}});
  posted("000003", "V00", "521", "454", 250, {{"KELTE", "20240104"}, {"SZOVEG", "BÉRLETI DÍJ"}, {"KOD", "ADOS"}});
  line("tart", "000003", "466", 50);
  line("kov", "000003", "454", 50);
  struct Case {
    std::string name;
    KeresFeltetel f;
    std::vector<std::string> ids;
  };
  // Starts from an empty condition and lets the given function set a few fields, so each case
  // below names just the criteria it is about; the others stay unset and do not restrict the
  // search.
  const auto with = [](auto set) {
    KeresFeltetel f;
    set(f);
    return f;
  };
  // A lower bound alone asks for that very value: date 20240105 finds one entry and not the later
  // ones, and "2" is read as id 000002. The main amount is the total of the entry, 250 + 50 = 300
  // for the third, while the line amount is compared with single lines. With an account given,
  // account and amount must meet on the same line.
  const std::vector<Case> cases = {
      {"journal", with([](auto& f) { f.naplo = "V00"; }), {"000001", "000003"}},
      {"id range", with([](auto& f) { f.tazon_tol = "2"; f.tazon_ig = "3"; }), {"000002", "000003"}},
      {"id alone", with([](auto& f) { f.tazon_tol = "2"; }), {"000002"}},
      {"document date alone", with([](auto& f) { f.kelte_tol = "20240105"; }), {"000001"}},
      {"document dates", with([](auto& f) { f.kelte_tol = "20240105"; f.kelte_ig = "20240106"; }), {"000001", "000002"}},
      {"posting date", with([](auto& f) { f.konyveles_tol = "20240107"; }), {"000002"}},
      {"text, whole and any case", with([](auto& f) { f.szoveg = "bérleti DÍJ"_852; }), {"000001", "000003"}},
      {"number, whole and any case", with([](auto& f) { f.bizszam = "AB-1"; }), {"000001"}},
      {"reference", with([](auto& f) { f.hivszam = "ref-12"; }), {"000002"}},
      {"partner", with([](auto& f) { f.partner = "ADOS"; }), {"000001", "000003"}},
      {"main amount", with([](auto& f) { f.foosszeg = 300; }), {"000003"}},
      {"account", with([](auto& f) { f.szamla = "454"; }), {"000003"}},
      {"account and amount", with([](auto& f) { f.szamla = "454"; f.sorosszeg = 50; }), {"000003"}},
      {"credit account and amount", with([](auto& f) { f.szamla = "311"; f.sorosszeg = 250; }), {"000002"}},
      {"amount alone", with([](auto& f) { f.sorosszeg = 250; }), {"000002", "000003"}},
      {"journal and text", with([](auto& f) { f.naplo = "V00"; f.szoveg = "Bérleti díj"_852; f.partner = "ADOS"; }),
       {"000001", "000003"}},
      {"nothing", with([](auto& f) { f.bizszam = "AB"; }), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const TalalSor& t : tetel_kereses(c.f)) got.push_back(t.tazon);
    EXPECT_EQ(got, c.ids) << c.name;
  }
  // A condition without criteria reports itself as empty, and one criterion, here a line amount of
  // 1, is enough to change that.
  EXPECT_TRUE(KeresFeltetel{}.ures());
  EXPECT_FALSE(with([](auto& f) { f.sorosszeg = 1; }).ures());
}

// The search by a text reads every entry and compares each text where the record holds it:
// trimmed at both ends, upper-cased through the 852 table, the whole of it. The entries are
// written out of their id order, so a walk in any other order than the ids' shows.
TEST_F(NaploTest, TheSearchByATextComparesTheWholeTrimmedTextInAnyCase) {
  // The field for the text is 60 characters wide, so this value fills it without a trailing blank.
  // It tests the end of the comparison: 60 must match, while 59 and 61 must not.
  const std::string full(60, 'X');  // as wide as the field: no blank after it
  const std::vector<std::pair<std::string, std::vector<std::string>>> entries = {
      {"000009", {"V00", "Bérleti díj"}},  // the last id, written first
      {"000002", {"V00", "Bérleti díj januárra"}},
      {"000003", {"B00", "   bérleti DÍJ   "}},
      {"000004", {"V00", "árvíztűrő tükörfúrógép"}},
      {"000005", {"V00", "Bérleti dij"}},
      {"000006", {"V00", "Bérleti díj"}},  // deleted below
      {"000007", {"V00", "Bérleti díj 7"}},
      {"000008", {"B00", full}},
      {"000010", {"V00", "Bérleti  díj"}},
      {"000001", {"V00", "Bérleti díj"}},  // the first id, written last
  };
  // The field after the text begins as a longer criterion goes on: a comparison running past
  // the text's width would find it there.
  for (const auto& [id, e] : entries) entry(id, e[0], {{"SZOVEG", e[1]}, {"BIZSZAM", "X-1"}});
  delete_entry("000006");
  struct Case {
    std::string name;
    std::string naplo;
    std::string szoveg;  // UTF-8
    std::vector<std::string> ids;
  };
  // The neighbours of "Bérleti díj" in the table each differ in one respect: a longer text, a
  // plain i for the accented one, a number behind it, two blanks inside. Blanks at the ends and
  // letter case are ignored, anything else counts, so the base case finds 1, 3 and 9 and none of
  // those neighbours.
  const std::vector<Case> cases = {
      {"first, middle and last, blanks around, the deleted one left out", "", "bérleti díj",
       {"000001", "000003", "000009"}},
      {"in capitals", "", "BÉRLETI DÍJ", {"000001", "000003", "000009"}},
      {"the criterion's own blanks", "", "  Bérleti díj  ", {"000001", "000003", "000009"}},
      {"in the middle alone", "", "BÉRLETI DÍJ JANUÁRRA", {"000002"}},
      {"accented lower case", "", "ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP", {"000004"}},
      {"accented, cases mixed", "", "árvíztűrő TÜKÖRfúrógép", {"000004"}},
      {"an accent is a letter of its own", "", "arvizturo tukorfurogep", {}},
      {"an accent is a letter of its own (the other way)", "", "BÉRLETI DIJ", {"000005"}},
      {"a number after it", "", "bérleti díj 7", {"000007"}},
      {"a longer criterion", "", "bérleti díj 7x", {}},
      {"the beginning of a text is not the text", "", "bérleti", {}},
      {"blanks inside count", "", "bérleti  díj", {"000010"}},
      {"as wide as the field", "", full, {"000008"}},
      {"as wide as the field, in lower case", "", std::string(60, 'x'), {"000008"}},
      {"longer than the field", "", full + "X", {}},
      {"one shorter than the field", "", std::string(59, 'X'), {}},
      {"nothing has it", "", "Nincs ilyen", {}},
      {"in one journal", "B00", "bérleti díj", {"000003"}},
      {"in another journal", "V00", "BÉRLETI DÍJ", {"000001", "000009"}},
      {"in a journal without it", "X00", "bérleti díj", {}},
  };
  for (const Case& c : cases) {
    KeresFeltetel f;
    f.naplo = c.naplo;
    // The table holds code page 852, and the search compares in it; a criterion left in UTF-8
    // would miss each accented text.
    f.szoveg = rt::core::utf8_to_cp852(c.szoveg);
    std::vector<std::string> got;
    for (const TalalSor& t : tetel_kereses(f)) got.push_back(t.tazon);
    EXPECT_EQ(got, c.ids) << c.name;
  }
}

// A journal with a document number or a reference: the hits are the journal's entries whose
// field, trimmed and upper-cased, is the criterion whole, in the order of their ids, whatever
// order they were written in, leading blanks and letter case as stored.
TEST_F(NaploTest, TheSearchOfAJournalByANumberFindsItsEntriesInTheirIdOrder) {
  struct Written {
    std::string id, naplo, bizszam, hivszam, szoveg;
  };
  // Leading and trailing blanks and small letters are stored on purpose, in the number of 000002
  // and in the reference of 000001 among others. A lookup that trusted the stored form would miss
  // these entries or return them out of their id order.
  const std::vector<Written> written = {
      {"000009", "V00", "V-7", "R-1", "Bér"},  // the last id, written first
      {"000002", "V00", "  v-7", "r-1", "Más"},
      {"000005", "B00", "V-7", "R-1", "Bér"},  // another journal, the same number
      {"000003", "V00", "V-77", "R-11", "Bér"},
      {"000004", "V00", "V-7", "", "Bér"},  // deleted below
      {"000006", "V00", std::string(30, 'N'), "", "Bér"},  // as wide as the field
      {"000007", "V00", "V-", "R-", "Bér"},
      {"000001", "V00", "V-7  ", "  R-1", "Más"},  // the first id, written last
  };
  for (const Written& w : written)
    entry(w.id, w.naplo, {{"BIZSZAM", w.bizszam}, {"HIVSZAM", w.hivszam}, {"SZOVEG", w.szoveg}});
  delete_entry("000004");
  struct Case {
    std::string name, naplo, bizszam, hivszam, szoveg;
    std::vector<std::string> ids;
  };
  // The criterion of 31 characters must find nothing. If it were cut to the field's 30 it would
  // match 000006. Where a second field is given, both must hold: the number "V-7" has three hits,
  // and the text "bér" leaves 000009 of them.
  const std::vector<Case> cases = {
      {"a number: blanks and case as stored, the deleted one and the other journal's left out", "V00", "v-7", "", "",
       {"000001", "000002", "000009"}},
      {"the criterion's own blanks", "V00", "  V-7 ", "", "", {"000001", "000002", "000009"}},
      {"the beginning of a number is not the number", "V00", "V-", "", "", {"000007"}},
      {"a longer number", "V00", "V-77", "", "", {"000003"}},
      {"as wide as the field", "V00", std::string(30, 'n'), "", "", {"000006"}},
      {"longer than the field", "V00", std::string(31, 'N'), "", "", {}},
      {"the other journal", "B00", "V-7", "", "", {"000005"}},
      {"a journal without it", "E00", "V-7", "", "", {}},
      {"a reference", "V00", "", "R-1", "", {"000001", "000002", "000009"}},
      {"a number and a reference", "V00", "V-7", "r-1", "", {"000001", "000002", "000009"}},
      {"a number and another reference", "V00", "V-7", "R-11", "", {}},
      {"a number and a text", "V00", "V-7", "", "bér", {"000009"}},
      {"a reference and a text", "V00", "", "R-1", "MÁS", {"000001", "000002"}},
  };
  for (const Case& c : cases) {
    KeresFeltetel f;
    f.naplo = c.naplo;
    f.bizszam = c.bizszam;
    f.hivszam = c.hivszam;
    f.szoveg = rt::core::utf8_to_cp852(c.szoveg);
    std::vector<std::string> got;
    for (const TalalSor& t : tetel_kereses(f)) got.push_back(t.tazon);
    EXPECT_EQ(got, c.ids) << c.name;
  }
}

TEST_F(NaploTest, AltKListsTheHitsAndShowsOne) {
  posted("000001", "V00", "384", "311", 1000, {{"SZOVEG", "Bérleti díj"}, {"BIZSZAM", "B-1"}});
  posted("000002", "V00", "384", "311", 1000, {{"SZOVEG", "Más"}});
  posted("000003", "B00", "384", "311", 1000, {{"SZOVEG", "Bérleti díj"}});
  choose("V00");
  keys({keys::K_ALT_K});
  keys({keys::K_ESC});  // every journal
  keys({keys::K_DOWN, keys::K_DOWN, keys::K_DOWN});  // past the id and the dates to the text
  type("bérleti díj");
  keys({keys::K_F10});
  keys({keys::K_ENTER});  // the entry
  // D asks for the currency data of the opened entry; since it has none, a message comes and takes
  // the Enter. The Esc behind it returns from the entry to the list.
  type("D");
  keys({keys::K_ENTER, keys::K_ESC});  // not a currency entry; back to the list
  keys({keys::K_ESC, keys::K_ESC, keys::K_ESC});
  KONYVELES();
  const auto list = wait_showing("Összetett keresés eredménye");
  ASSERT_TRUE(list);
  // The cells are cut or filled to fixed widths, 20 characters for the text and for the number, so
  // the row is compared with its blanks and column lines. Its position on row 3 makes the V00
  // entry the first hit.
  EXPECT_NE(waits()[*list][3].find("│V00│000001│2025.01.10│2025.01.10│Bérleti díj         │B-1                 │"),
            std::string::npos)
      << [&] { std::string all; for (auto& r : waits()[*list]) all += r + "\n"; return all; }();
  // Nothing but the frame right of the columns: the list's rows end as the window does.
  for (int row = 1; row <= 41; ++row) {
    EXPECT_EQ(at(*list, row, 97, 2), "") << row;
    EXPECT_EQ(at(*list, row, 99, 1), "│") << row;
  }
  EXPECT_TRUE(ever("Nem devizás tétel."));
  // Back in the browse the journal's scope holds again.
  const auto back = wait_showing("Napló: Vegyes", *list);
  ASSERT_TRUE(back);
  EXPECT_EQ(at(*back, 5, 2, 6), "000002");
  EXPECT_EQ(at(*back, 6, 2, 6), "");

  // Nothing found.
  choose("V00");
  // After Esc has taken every journal the cursor is in the id field, so the 9 asks for entry
  // 000009. There is none; the message takes one Enter and the browse comes back without a list.
  keys({keys::K_ALT_K, keys::K_ESC});
  type("9");
  keys({keys::K_F10, keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  KONYVELES();
  EXPECT_TRUE(ever("A lekérdezésnek nincs eredménye."));
}

TEST_F(NaploTest, TheListCellsOfAnEntry) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250111"}, {"SZOVEG", "Egy nagyon hosszú esemény szövege"},
                          {"BIZSZAM", "B-1"}, {"HIVSZAM", "REF"}});
  entry("000002", "B00");
  // The list is in another order than the ids, and the work area stands on its first entry while
  // the cells of the second are asked for. Correct cells thus prove that the function seeks the
  // row's own entry and does not use the one in hand.
  const std::vector<TalalSor> list = {{"000002", ""}, {"000001", "*"}};
  stand_on("000002");
  std::vector<std::string> cells;
  for (int column = 0; column <= 7; ++column) cells.push_back(rt::core::alltrim(SHB_TALAL(list, 1, column, true)));
  EXPECT_EQ(cells, (std::vector<std::string>{"V00", "000001", "2025.01.10", "2025.01.11", "Egy nagyon hosszú es"_852,
                                             "B-1", "REF", "*"}));
  EXPECT_EQ(SHB_TALAL(list, 0, 0, true), "B00");
  // With the last argument false no record is sought: the id comes from the list itself. A row
  // number beyond the list gives an empty cell and no failure.
  EXPECT_EQ(SHB_TALAL(list, 0, 1, false), "000002") << "without seeking the entry in hand";
  EXPECT_EQ(SHB_TALAL(list, 5, 1, true), "");
}


// ---- Entries from the browse ------------------------------------------------------------------------

TEST_F(NaploTest, InsWritesANewEntryInTheJournalInHand) {
  struct Case {
    std::string naplo, debit, credit;
  };
  int n = 0;
  for (const Case& c : std::vector<Case>{{"V00", "5211", "454"}, {"B01", "384", "311"}}) {
    // The counter stands at 000100 and goes on over both runs, so the first case writes 000101 and
    // the second 000102.
    const std::string id = rt::core::strzero(101 + n++, 6);
    choose(c.naplo);
    keys({keys::K_INS});
    new_entry(c.debit, c.credit, "1000");
    keys({keys::K_ESC, keys::K_ESC});
    const std::size_t before = waits().size();
    KONYVELES();
    EXPECT_EQ(count("tetel", "NAPLO", c.naplo), 1) << c.naplo;
    EXPECT_EQ(lines("tart", id), (std::vector<Line>{{c.debit, 1000}})) << c.naplo;
    EXPECT_EQ(lines("kov", id), (std::vector<Line>{{c.credit, 1000}})) << c.naplo;
    EXPECT_EQ(turnover(c.debit).first, 1000) << c.naplo;
    EXPECT_EQ(turnover(c.credit).second, 1000) << c.naplo;
    // The browse stands on the new entry when it comes back (the wait before the journal choice's).
    ASSERT_GE(waits().size(), before + 2);
    // The last wait is the journal picker, read by the final Esc; the one before it is the browse,
    // read by the first Esc. In it the new entry must stand on row 4, the first row of the list.
    const std::size_t back = waits().size() - 2;
    EXPECT_EQ(at(back, 4, 2, 6), id) << c.naplo;
    EXPECT_NE(waits()[back][0].find("Napló: "), std::string::npos) << c.naplo;
  }
  EXPECT_TRUE(turnover_mismatches().empty());
}

TEST_F(NaploTest, QuickEntryGoesFromOneNewEntryToTheNextUntilTheHeaderIsLeft) {
  choose("V00");
  // Quick entry changes what follows a saved entry: the next header form opens by itself, so the
  // second new_entry needs no Ins. Esc in that form ends the mode, and from there on Ins is needed
  // again and the browse returns after the third entry.
  keys({keys::K_ALT_R});  // on: a new entry at once
  new_entry("5211", "454", "100");
  new_entry("5211", "454", "200", "0110");  // the next one without Ins
  keys({keys::K_ESC});  // left in the header form: quick entry off
  keys({keys::K_INS});
  new_entry("5211", "454", "300", "0110");  // after this one the browse comes back
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"5211", 100}}));
  EXPECT_EQ(lines("tart", "000102"), (std::vector<Line>{{"5211", 200}}));
  EXPECT_EQ(lines("tart", "000103"), (std::vector<Line>{{"5211", 300}}));
  // Three entries and no fourth: the header form left by Esc stored nothing, and the ids run on
  // without a gap.
  EXPECT_EQ(rows("tetel").size(), 3u);
  EXPECT_EQ(turnover("454").second, 600);
}

TEST_F(NaploTest, EnterChangesAnEntryAndF4InTheEditorDeletesOne) {
  posted("000001", "V00", "5211", "454", 1000);
  posted("000002", "V00", "384", "311", 500);
  choose("V00");
  keys({keys::K_ENTER});                 // the first entry
  // The cursor starts on the debit account. Both amounts have to be changed before Esc, since with
  // 2000 against 1000 the sides would no longer agree.
  keys({keys::K_RIGHT});                 // onto the debit amount
  type("2000");
  keys({keys::K_ENTER, keys::K_RIGHT, keys::K_RIGHT});  // past the middle onto the credit amount
  type("2000");
  keys({keys::K_ENTER, keys::K_ESC});
  keys({keys::K_ESC});  // the check's warnings (the cost line on "Y")
  type("N");            // saved
  keys({keys::K_DOWN, keys::K_ENTER, keys::K_F4});  // the second entry, deleted
  type("I");
  keys({keys::K_ESC, keys::K_ESC});
  KONYVELES();
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"5211", 2000}}));
  EXPECT_EQ(lines("kov", "000001"), (std::vector<Line>{{"454", 2000}}));
  EXPECT_EQ(count("tetel", "TAZON", "000002"), 0);
  EXPECT_TRUE(lines("tart", "000002").empty());
  EXPECT_EQ(turnover("384"), std::make_pair(0.0, 0.0));
  EXPECT_EQ(turnover("454").second, 2000);
  EXPECT_TRUE(turnover_mismatches().empty());
}

}  // namespace
}  // namespace posting::testing
