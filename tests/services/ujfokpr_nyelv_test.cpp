// Captions, list languages, names in the list language, the translation screen, help texts
// and the manual, in a program folder made from the shipped tables, on the headless screen.
#include "services/ujfokpr_nyelv.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <variant>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"

namespace services::testing {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using Row = std::map<std::string, std::string>;
namespace fs = std::filesystem;

//! A program folder with the shipped etalon and manual folders and a company folder "CEG"
//! (PATH1) holding `razon`, `szamla` and `temaszam` from their templates.
class LanguageTest : public framework::testing::DataTest {
 protected:
  // The folder in force is read in the initializer list, before the body points the program folder
  // at the temporary one, so the destructor has the old value to put back.
  LanguageTest() : lista_scope_(lista_), previous_program_(framework::program_folder()) {
    // The shipped tables are copied rather than used in place, because tests here zap captions,
    // delete tables and remove whole folders.
    const fs::path out = VORN_ETALON_OUT;
    fs::copy(out / "etalon", dir() / "etalon", fs::copy_options::recursive);
    fs::copy(out / "konyv", dir() / "konyv", fs::copy_options::recursive);
    framework::set_program_folder(dir());
    // An empty body leaves PARAM.INI without any language key, so a test that wants list languages
    // has to write them itself.
    write_param("");
    company_ = dir() / "CEG";
    fs::create_directories(company_);
    // The memo file is optional: a table without memo fields has no .fpt, hence the existence
    // check before each copy.
    for (const char* table : {"razon", "szamla", "temaszam"})
      for (const char* ext : {".dbf", ".fpt"})
        if (fs::exists(out / "etalon" / (std::string(table) + ext)))
          fs::copy_file(out / "etalon" / (std::string(table) + ext), company_ / (std::string(table) + ext));
    data().PATH1 = company_;
    data().search_path = company_;
    // Tags are built on the emptied tables, and rows added later enter them through the open
    // index. razon gets no tag, only the zap, so the one row added below is its first record.
    index("szamla", {{"sz1", "kod"}}, true);
    index("temaszam", {{"kod", "upper(kod)"}}, true);
    index("razon", {}, true);
    add(company_, "razon", {{{"TAZON", "000000"}}});
  }
  // Runs even when an ASSERT ended the test body early, so the process-wide program folder does
  // not stay on this test's directory.
  ~LanguageTest() override {
    framework::DBCLOSE();
    framework::set_program_folder(previous_program_);
  }

  // Each call truncates the file, so `body` replaces the keys of an earlier call instead of adding
  // to them. Binary mode keeps the written CR LF pairs unchanged on every platform.
  void write_param(const std::string& body) const {
    std::ofstream(dir() / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=1\r\n" << body;
  }
  //! Tags a company table, emptied of its shipped rows when `zap`.
  void index(const std::string& table, const std::vector<std::pair<std::string, std::string>>& tags, bool zap) {
    // KeepSelection is declared first and so destroyed last, after the fixture's area is closed,
    // which gives the caller its selected area back. The zap comes before the tags, so they are
    // built over no rows.
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(company_ / table, true, "FIXTURE_");
    if (zap) area.table().zap();
    for (const auto& [tag, key] : tags) framework::area_index(area).index().create_tag(tag, key);
    framework::close_area(area.number());
  }
  //! Appends rows (field to UTF-8 text, or a number for N and L "T"/"F") to folder/table.
  void add(const fs::path& folder, const std::string& table, const std::vector<Row>& rows) {
    // Fields a row does not name keep the blank value from append_blank, which is how tests make
    // an empty translation. The selected area returns to the caller's when the function ends.
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(folder / table, false, "FIXTURE_");
    for (const Row& row : rows) {
      area.append_blank();
      for (const auto& [name, value] : row) {
        const rt::dbf::Field& f = area.structure().field(area.field_pos(name));
        // The table's own structure decides the conversion, so callers write everything as text. A
        // numeric field needs text that std::stod can read; an empty string there throws.
        if (f.type == 'N') area.put(name, Value::number(std::stod(value), f.decimals));
        else if (f.type == 'L') area.put(name, Value(value == "T"));
        else area.put(name, Value(rt::core::utf8_to_cp852(value)));
      }
      // Unlocked after each row is filled, so no lock from the fixture is left for the code under
      // test to meet.
      area.unlock();
    }
    framework::close_area(area.number());
  }
  //! The test's captions in place of the shipped ones, which use the same ids.
  void captions(const std::vector<Row>& rows) {
    {
      // The inner block ends before add() opens the same table: the area is closed and the
      // selection restored first, so the table is not open twice under the fixture's prefix.
      framework::KeepSelection keep;
      rt::dbf::WorkArea& shipped = framework::NET_USE(dir() / "etalon" / "forditas", true, "FIXTURE_");
      shipped.table().zap();
      framework::close_area(shipped.number());
    }
    add(dir() / "etalon", "forditas", rows);
  }
  std::string utf8(const std::string& cp852) const { return rt::core::cp852_to_utf8(cp852); }
  //! The UTF-8 text of screen row `row` from column `col`, `n` cells (to the end: -1).
  std::string at(int row, int col = 0, int n = -1) {
    // Pending output is brought to the backend first; otherwise the line read could be the one
    // before the last drawing.
    rt::term::screen().refresh();
    // Cut while still in code page 852, where one byte is one cell, and converted only afterwards.
    // "Nem tartozik hozzá help." is thus 24 cells, though its UTF-8 form has 25 bytes. A column
    // past the line's end makes substr throw.
    const std::string line = backend().raw_line(row);
    return utf8(n < 0 ? line.substr(static_cast<std::size_t>(col))
                      : line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
  }
  bool shows(const std::string& text) {
    rt::term::screen().refresh();
    return backend().shows(text);
  }
  //! Runs `look` at this step of the key script, while a browse waits for input: the window
  //! size key of every input loop hands over to the next look in line.
  void look_then(std::function<void()> look) {
    // The hook is installed once, with the first look, and an existing one is not replaced. It
    // captures this fixture, so later looks only need to be queued.
    if (looks_.empty() && !framework::ui_state().CONSOLE_ABLAK)
      framework::ui_state().CONSOLE_ABLAK = [this](bool) { take_look(); };
    looks_.push_back(std::move(look));
    // The key goes in behind those already scripted, so the look happens after them and before
    // whatever is queued next. The order of look_then and keys calls in a test is therefore the
    // order of events.
    backend().keys({rt::term::K_ALT_B});
  }
  void take_look() {
    // ASSERT returns from this function on failure, so front() is not reached on an empty queue.
    ASSERT_FALSE(looks_.empty()) << "a look asked for that the script did not plan";
    std::function<void()> look = std::move(looks_.front());
    // Removed before it runs, so that a nested input loop taking another look during this one gets
    // the following entry and not the same again.
    looks_.pop_front();
    look();
  }
  void keys(const std::vector<int>& codes) { backend().keys(codes); }
  void type(const std::string& text) { backend().type(text); }

  // Planned looks, taken from the front; one K_ALT_B in the key script belongs to each entry.
  std::deque<std::function<void()>> looks_;

  // Must stay declared before lista_scope_, which is built from it: members are constructed in
  // this order and destroyed in reverse, so the state outlives the scope that refers to it.
  ListaState lista_;
  ListaStateScope lista_scope_;
  fs::path company_;

 private:
  fs::path previous_program_;
};

// ---- KIV ---------------------------------------------------------------------------------------

class CaptionTest : public LanguageTest {
 protected:
  // The rows are chosen for their edges: 1132 has blanks around its text and an empty first
  // translation, and the id of 1133 begins with the whole id of 1132, which would expose a lookup
  // by prefix.
  CaptionTest() {
    captions({
        {{"KOD", "1131"}, {"AZONOSITO", "VSZTORZS.2A"}, {"NEV", "Címzett megnevezése:"}, {"NEV1", "Addressee:"},
         {"NEV2", "Empfänger:"}, {"HOSSZ", "20"}},
        {{"KOD", "1132"}, {"AZONOSITO", "KIV.0131"}, {"NEV", "  Ország  "}, {"NEV1", ""}, {"NEV2", "Land"}},
        {{"KOD", "1133"}, {"AZONOSITO", "KIV.01310"}, {"NEV", "Hosszabb azonosító"}},
    });
  }
};

TEST_F(CaptionTest, LooksUpByNumberOrIdInTheListLanguageWithEveryWidth) {
  struct Case {
    int language;
    std::variant<int, std::string> key;
    int width;
    std::string expected;  // UTF-8
  };
  // Width 0 gives the trimmed text, while a positive width cuts or pads the stored field without
  // trimming the front: "  Ország" at 4 is "  Or", and the 20 characters of caption 1131 at 25
  // gain 5 blanks. The raw form is 2 blanks, 6 letters and 92 blanks, 100 in all.
  const std::vector<Case> cases = {
      {0, 1131, 0, "Címzett megnevezése:"},
      {1, 1131, 0, "Addressee:"},
      {2, 1131, 0, "Empfänger:"},
      {0, 1132, 0, "Ország"},
      // Raw is the stored field, 100 wide.
      {0, 1132, KIV_RAW, "  Ország" + std::string(92, ' ')},
      {0, 1132, 4, "  Or"},
      {0, 1131, 25, "Címzett megnevezése:     "},
      // An untranslated caption of an existing row reads the Hungarian text.
      {1, 1132, 0, "Ország"},
      {2, 1132, 0, "Land"},
      // Missing captions are empty, or blanks of the width asked.
      {0, 999, 0, ""},
      {1, 999, 10, "          "},
      {0, 999, KIV_RAW, ""},
      // Ids are trimmed and upper-cased, and never stand for a longer id they begin.
      {0, std::string("vsztorzs.2a"), 0, "Címzett megnevezése:"},
      {1, std::string("  Vsztorzs.2A "), 0, "Addressee:"},
      {0, std::string("KIV.0131"), 0, "Ország"},
      {0, std::string("KIV.01310"), 0, "Hosszabb azonosító"},
      {0, std::string("KIV.013"), 6, "      "},
      {0, std::string("VSZTORZS"), 0, ""},
  };
  for (const Case& c : cases) {
    // KIV takes no language argument; it is steered through the list state the fixture put in
    // force.
    lista_.LNYELV = c.language;
    // The variant's alternative selects the overload, so number and id lookups share one table of
    // cases.
    const std::string got = std::holds_alternative<int>(c.key) ? KIV(std::get<int>(c.key), c.width)
                                                             : KIV(std::get<std::string>(c.key), c.width);
    const std::string label = std::holds_alternative<int>(c.key) ? std::to_string(std::get<int>(c.key)) : std::get<std::string>(c.key);
    EXPECT_EQ(utf8(got), c.expected) << label << " language " << c.language << " width " << c.width;
  }
}

TEST_F(CaptionTest, LeavesTheCallersWorkAreasAsTheyWere) {
  framework::DBOPEN("TEST", "szamla");
  // The number is taken with szamla open and selected, so a lookup that forgot to reselect the
  // caller's area shows up as a different number.
  const int selected = rt::dbf::workspace().current_number();
  EXPECT_EQ(utf8(KIV(1131)), "Címzett megnevezése:");
  EXPECT_EQ(rt::dbf::workspace().current_number(), selected);
  // The caption table's own area has to be gone too, not merely deselected.
  EXPECT_EQ(rt::dbf::workspace().find("KIV_FORDITAS"), nullptr);
  framework::DBCLOSE("TEST");
}

// ---- The list language and names in it -----------------------------------------------------------

TEST_F(LanguageTest, TheListLanguageIsAskedOnlyWhenANameIsGivenAndTheCompanyAllowsIt) {
  struct Case {
    std::string param;           // PARAM.INI's language keys
    bool always_hungarian;       // razon.NYELV
    std::vector<int> script;     // keys in the pick list; none: nothing may be asked
    int expected;                // LNYELV afterwards
    std::vector<std::string> offered;
  };
  // Without nyelv1 nothing is asked, even if later names are given. With three names the script
  // presses Down three times yet ends at 2: the list holds Hungarian and two translations, so the
  // third Down has nowhere to go. Esc after Down gives 0, not the row the bar stood on.
  const std::vector<Case> cases = {
      {"", false, {}, 0, {}},
      {"nyelv2=Deutsch\r\nnyelv3=Polski\r\n", false, {}, 0, {}},
      {"nyelv1=English\r\nnyelv2=Deutsch\r\n", true, {}, 0, {}},
      {"nyelv1=English\r\n", false, {rt::term::K_DOWN, rt::term::K_ENTER}, 1, {"Magyar", "English"}},
      {"nyelv1=English\r\nnyelv2=Deutsch\r\nnyelv3=Polski\r\n", false,
       {rt::term::K_DOWN, rt::term::K_DOWN, rt::term::K_DOWN, rt::term::K_ENTER}, 2, {"Magyar", "English", "Deutsch"}},
      {"nyelv1=English\r\nnyelv2=Deutsch\r\n", false, {rt::term::K_ENTER}, 0, {"Magyar"}},
      {"nyelv1=English\r\nnyelv2=Deutsch\r\n", false, {rt::term::K_DOWN, rt::term::K_ESC}, 0, {"Deutsch"}},
  };
  for (const Case& c : cases) {
    write_param(c.param);
    {
      // The company row is changed through a separate area that is closed again before LISTANYELVE
      // runs, so the setting is already in the table when it is read.
      framework::KeepSelection keep;
      rt::dbf::WorkArea& razon = framework::NET_USE(company_ / "razon", false, "FIXTURE_");
      razon.go_top();
      // Takes no area argument: it locks the current record of the selected area, which NET_USE
      // has just made razon.
      framework::REC_LOCK();
      razon.put("NYELV", Value(c.always_hungarian));
      razon.unlock();
      framework::close_area(razon.number());
    }
    // Starts from 2 so that an expected 0 proves LISTANYELVE reset the language, rather than
    // finding it at 0 already.
    lista_.LNYELV = 2;
    std::vector<std::string> seen;
    if (!c.script.empty()) {
      // Queued ahead of the choosing keys, so the names are collected while the pick list is still
      // open. The lambda holds `seen` by reference, which is valid because it runs inside
      // LISTANYELVE in this same round.
      look_then([&] {
        for (const char* name : {"Magyar", "English", "Deutsch", "Polski", "Lista nyelve:"})
          if (shows(name)) seen.push_back(name);
      });
      keys(c.script);
    }
    LISTANYELVE();
    EXPECT_EQ(lista_.LNYELV, c.expected) << c.param;
    // Checks only that these names were among those seen, not that they were the whole list; the
    // Polski check below covers the upper limit.
    for (const std::string& name : c.offered) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name << " not offered: " << c.param;
    }
    if (!c.script.empty()) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), "Lista nyelve:"), seen.end()) << c.param;
      EXPECT_EQ(std::find(seen.begin(), seen.end(), "Polski"), seen.end()) << "the third language is offered";
    }
    // A leftover key would mean the list closed early or never opened, and it would also spill
    // into the next case's script.
    EXPECT_EQ(backend().remaining(), 0u) << c.param;
  }
}

TEST_F(LanguageTest, AccountAndProjectNamesFollowTheListLanguageWithTheHungarianForAGap) {
  // The gaps are deliberate: the account lacks a second translation, T1 lacks the first and T10
  // the second, so each language has to fall back to Hungarian somewhere.
  add(company_, "szamla", {{{"KOD", "381"}, {"NEV", "Pénztár"}, {"NEV1", "Cash  "}, {"NEV2", ""}}});
  add(company_, "temaszam", {{{"KOD", "T1"}, {"NEV", " Építés "}, {"NEV1", ""}, {"NEV2", "Bau"}},
                             {{"KOD", "T10"}, {"NEV", "Tervezés"}, {"NEV1", "Design"}}});
  framework::DBOPEN("TEST", "szamla", company_);
  framework::area_index(framework::current_area()).set_order("sz1");
  // SZLANEV has no parameter and reads the account the selected area stands on, so the record must
  // be found first; without it the name checks below would mean nothing.
  ASSERT_TRUE(framework::area_index(framework::current_area()).seek("381"));
  struct Case {
    int language;
    std::string account, t1, t10, lower_t1, missing;
  };
  const std::vector<Case> cases = {
      {0, "Pénztár", "Építés", "Tervezés", "Építés", ""},
      {1, "Cash", "Építés", "Design", "Építés", ""},
      {2, "Pénztár", "Bau", "Tervezés", "Bau", ""},
  };
  for (const Case& c : cases) {
    lista_.LNYELV = c.language;
    EXPECT_EQ(utf8(SZLANEV()), c.account) << c.language;
    EXPECT_EQ(utf8(TSZNEV("T1")), c.t1) << c.language;
    EXPECT_EQ(utf8(TSZNEV("T10")), c.t10) << c.language;
    // Blanks and lower case in the code are accepted: " t1 " is found as T1, in line with the
    // upper(kod) key of the tag.
    EXPECT_EQ(utf8(TSZNEV(" t1 ")), c.lower_t1) << c.language;
    // "T" begins both T1 and T10, so a partial seek would return a name here instead of the empty
    // string.
    EXPECT_EQ(utf8(TSZNEV("T")), c.missing) << "a code is never the beginning of a longer one";
    EXPECT_EQ(utf8(TSZNEV("")), "");
  }
  EXPECT_EQ(framework::current_area().alias(), "SZAMLA") << "the caller's area stays selected";
  framework::DBCLOSE("TEST");
}

// ---- JOBBRA --------------------------------------------------------------------------------------

TEST(JustifyTest, WidensTheNarrowestGapsFromTheLeftUntilTheLineIsExactlyTheWidth) {
  struct Case {
    std::string line;
    int width;
    std::string next;
    std::string expected;
    const char* why;
  };
  // Worked for "otodik": the line has 15 characters and needs 5 more. Two rounds over both gaps
  // give 19, then the leftmost takes the last blank, leaving gaps of 4 and 3. In "a b  c" to 9,
  // the single gap grows to 2 first, then each gap to 3. At width 400, 300 steps turn one blank
  // into 301 and the line stays short of the width.
  const std::vector<Case> cases = {
      {"egy ketto harom  ", 20, "", "egy ketto harom", "next line empty: only trimmed"},
      {"egy ketto harom", 20, "   ", "egy ketto harom", "a blank next line is empty"},
      {"egy ketto harom", 20, "negy", "egy ketto harom", "15 + blank + 4 = 20: the word would have fitted"},
      {"egy ketto harom", 20, "otodik", "egy    ketto   harom", "15 + blank + 6 > 20: widened to 20"},
      {"egyketto", 20, "harom negy", "egyketto", "no blank in the line"},
      {"a b  c", 9, "dddd", "a   b   c", "gaps of one widened before gaps of two"},
      {"a b c d", 11, "eeee", "a   b  c  d", "the leftmost gap first at each width"},
      {"  a b", 8, "cccc", "  a    b", "a leading indent is no gap"},
      {"a b", 400, std::string(400, 'x'), std::string("a") + std::string(301, ' ') + "b", "at most 300 steps"},
  };
  for (const Case& c : cases) {
    const std::string got = JOBBRA(c.line, c.width, c.next);
    EXPECT_EQ(got, c.expected) << c.why;
  }
  EXPECT_EQ(JOBBRA("egy ketto harom", 20, "otodik").size(), 20u);
}

// ---- Help texts and chapters -----------------------------------------------------------------------

TEST_F(LanguageTest, AHelpTextShowsInTheMemoWindowAndAMissingOneSaysSo) {
  // Read-only in the memo window, its frame right before the text (the rows are checked where a
  // screen waits for the help key, on the master-data screens).
  keys({rt::term::K_ESC});
  // Returns only because an Esc is already queued; the memo window waits for a key.
  DSZOV(1);
  // Asks the screen's history, since the window is closed again by the time DSZOV returns.
  EXPECT_TRUE(backend().ever_showed("║Az importált számlák tételeinek alapértelmezett"));
  EXPECT_EQ(backend().remaining(), 0u) << "the help text waited for a key";

  // Cleared so that the next check cannot be met by text left from the previous call; the same
  // holds for the later clears.
  rt::term::screen().clear();
  // No key is queued here: the message for a missing text is written at the top left and does not
  // wait.
  DSZOV(77);
  EXPECT_EQ(at(0, 0, 24), "Nem tartozik hozzá help.");

  rt::term::screen().clear();
  // Zero counts as no help number at all, so unlike 77 it gives no message.
  DSZOV(0);
  EXPECT_FALSE(shows("Nem tartozik"));

  // A program folder without the table answers as a missing row does, never without a word.
  fs::remove(dir() / "etalon" / "demo.dbf");
  rt::term::screen().clear();
  DSZOV(1);
  EXPECT_EQ(at(0, 0, 24), "Nem tartozik hozzá help.");
  EXPECT_EQ(backend().remaining(), 0u);
}

TEST_F(LanguageTest, AChapterIsSoughtWholeAndShownAtItsRows) {
  // Planted once, before the loop; the first KONYVBE already has to remove it, and the later
  // rounds check that it does not come back.
  std::ofstream(dir() / "konyv" / "konyv.dbt") << "leftover";
  struct Case {
    std::string code;
    std::string text;  // the start of the chapter's first line; "" nothing shown
  };
  // "8.7" and "8.7." are two different chapters, so the final dot must count in the search. "7.7"
  // does not exist and must leave the screen untouched.
  const std::vector<Case> cases = {
      {"8.7", "Saját pénzügyi táblázat"},
      {"8.7.", "A 2 - Listák /lekérdezések menü 6"},
      {"3.", "A rendszermenü 2 - Cégek állománya"},
      {"4.", "A listák fejlécei magyarul"},
      {"8.6.", "Az ÁFA kulcsok és az ÁFA kategóriák"},
      {"7.7", ""},
  };
  for (const Case& c : cases) {
    rt::term::screen().clear();
    // Esc is queued only where a window is expected; for the missing chapter it would stay unread
    // in the queue.
    if (!c.text.empty()) keys({rt::term::K_ESC});
    KONYVBE(c.code);
    if (!c.text.empty()) {
      // The frame character directly before the text ties the match to the start of a window line,
      // so the same words further inside a chapter do not count.
      EXPECT_TRUE(backend().ever_showed("║" + c.text)) << c.code;
    }
    EXPECT_FALSE(fs::exists(dir() / "konyv" / "konyv.dbt")) << "a leftover memo file of the manual goes";
    if (c.text.empty()) {
      for (int row = 0; row <= rt::term::screen().max_row(); ++row) EXPECT_EQ(at(row).find_first_not_of(' '), std::string::npos);
    }
  }
}

TEST_F(LanguageTest, AMissingManualIsToldByFolderAndFile) {
  fs::remove_all(dir() / "konyv");
  // One Enter for each of the two messages: KONYVBE and FKONYV both report the missing folder and
  // wait.
  keys({rt::term::K_ENTER, rt::term::K_ENTER});
  KONYVBE("3.");
  FKONYV();
  EXPECT_TRUE(backend().ever_showed("konyv"));
  // The folder now exists but is empty, so the message has to name the table file instead.
  fs::create_directories(dir() / "konyv");
  keys({rt::term::K_ENTER});
  FKONYV();
  EXPECT_TRUE(backend().ever_showed("konyv.dbf"));
}

// ---- The manual browser, its print form and the preview ---------------------------------------------

//! Uninstalls the preview's entry points a test filled.
class ManualTest : public LanguageTest {
 protected:
  // The installed lambdas refer to local variables of the test body. They are removed here, and
  // not at the end of each test, so that a failed ASSERT cannot leave a handler pointing at dead
  // variables.
  ~ManualTest() override {
    MEGTEKINTO.uninstall();
    WFKONYV.uninstall();
    RTFNYOMT.uninstall();
  }
  //! The rows of the work area LISTA from its top, right-trimmed, 852.
  static std::vector<std::string> lista_rows() {
    // Without a LISTA area the result is an empty list, which the callers' size checks turn into a
    // failure.
    std::vector<std::string> rows;
    rt::dbf::WorkArea* lista = rt::dbf::workspace().find("LISTA");
    if (!lista) return rows;
    for (lista->go_top(); !lista->eof(); lista->skip(1)) rows.push_back(rt::core::rtrim(lista->get("SOR").as_text()));
    // The code under test shares this work area, so it is put back on the first record rather than
    // left at the end.
    lista->go_top();
    return rows;
  }
};

TEST_F(ManualTest, TheBrowserShowsTheChaptersInOrderWithTheCurrentTextAndPutsTheFoldersBack) {
  // Without its index file the browser has to build the tags itself before it can show the
  // chapters in order.
  fs::remove(dir() / "konyv" / "konyv.cdx");
  // FKONYV changes both the current folder and the search path while it is open; both are kept to
  // compare afterwards.
  const fs::path cwd = fs::current_path();
  const fs::path search = data().search_path;
  const int last = rt::term::screen().max_row();
  std::vector<std::string> seen_while_open;
  look_then([&] {
    EXPECT_NE(at(0).find("Felhasználói kézikönyv"), std::string::npos) << at(0);
    EXPECT_NE(at(2).find("Fejezet"), std::string::npos) << at(2);
    EXPECT_NE(at(4).find("1.       │ A program célja"), std::string::npos) << at(4);
    EXPECT_NE(at(5).find("2.       │ Indítás és bejelentkezés"), std::string::npos) << at(5);
    std::string box;
    // The 17 rows of the text box are joined before the search, so the check does not depend on
    // the row in which the phrase lands.
    for (int row = last - 20; row <= last - 4; ++row) box += at(row, 5, 90);
    EXPECT_NE(box.find("kettős könyvvitelt"), std::string::npos) << box;
    EXPECT_TRUE(shows("[Kiválaszt(Enter)]"));
    EXPECT_TRUE(shows("[Nyomtatás(F10)]"));
    EXPECT_TRUE(shows("[Kilépés(Esc)]"));
    seen_while_open.push_back(fs::current_path().filename().string());
  });
  // Moves the bar between the two looks: the first sees the first chapter's text, the second must
  // see the next one's.
  keys({rt::term::K_DOWN});
  look_then([&] {
    std::string box;
    for (int row = last - 20; row <= last - 4; ++row) box += at(row, 5, 90);
    EXPECT_NE(box.find("bekéri a felhasználó kódját"), std::string::npos) << "the box follows the row: " << box;
  });
  // Enter opens the chapter read-only over the box; Esc closes it, then the browser.
  keys({rt::term::K_ENTER, rt::term::K_ESC, rt::term::K_ESC});
  FKONYV();
  EXPECT_EQ(seen_while_open, std::vector<std::string>{"konyv"});
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_EQ(data().search_path, search);
  EXPECT_TRUE(fs::exists(dir() / "konyv" / "konyv.cdx")) << "the missing tags are made";
  EXPECT_EQ(rt::dbf::workspace().find("KONYV"), nullptr);
}

TEST_F(ManualTest, ThePrintFormHoldsTitleRowsAndJustifiedParagraphsAndGoesAway) {
  // Both values differ from what printing the manual should leave, so the checks after the call
  // show that it sets them and does not merely find them.
  lista_.LNYELV = 2;
  lista_.FOOTER2 = "régi";
  std::vector<std::string> rows;
  std::vector<fs::path> work_files;
  ViewerCall seen;
  int calls = 0;
  // Stands in for the viewer. The first call collects everything and answers F10 to print; the
  // preview then calls again, and Esc ends it. The rows and files must be gathered inside the
  // call, because the work table is deleted before FKONYVNYOMTAT returns.
  MEGTEKINTO.install([&](const ViewerCall& call) {
    if (++calls == 1) {
      rows = lista_rows();
      seen = call;
      for (const auto& e : fs::directory_iterator(dir() / "konyv"))
        if (rt::core::upper(e.path().filename().string()).starts_with("MN")) work_files.push_back(e.path());
      return static_cast<int>(rt::term::K_F10);
    }
    EXPECT_EQ(rt::dbf::workspace().find("LISTA")->recno(), 1u) << "back at the top after printing";
    return static_cast<int>(rt::term::K_ESC);
  });
  std::vector<std::string> printed;
  WFKONYV.install([&](std::string name) { printed.push_back(name); });
  FKONYVNYOMTAT();

  EXPECT_EQ(printed, std::vector<std::string>{"felhasznaloi_kezikonyv"});
  EXPECT_EQ(lista_.LNYELV, 0);
  EXPECT_EQ(utf8(lista_.HEADER1), "Felhasználói kézikönyv");
  EXPECT_EQ(lista_.FOOTER2, "");
  ASSERT_EQ(seen.columns.size(), 1u);
  EXPECT_EQ(seen.columns[0].expression, "lista->sor");
  EXPECT_EQ(seen.columns[0].width, 89);
  EXPECT_EQ(seen.mode, 1);
  // ASSERT rather than EXPECT, because the next line indexes the first element.
  ASSERT_EQ(work_files.size(), 1u);
  EXPECT_FALSE(fs::exists(work_files[0])) << "the work table is deleted after the preview";
  EXPECT_EQ(rt::dbf::workspace().find("LISTA"), nullptr);

  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(utf8(rows[1]), "1. A program célja");
  EXPECT_EQ(rows[2], "");
  // Paragraphs (and title rows): runs of text rows between empty rows. Every row but a paragraph's last that has a
  // blank is exactly 89 wide (the wrap counts the blank before a word that moved down, so its
  // next first word never fitted); the last row keeps its single blanks; no word is lost.
  int titles = 0;
  std::vector<std::string> paragraph;
  // Works on the rows gathered since the last empty one and then clears them. A row of one long
  // word has no gap to widen and is skipped; sizes are in code page 852, so bytes equal
  // characters.
  const auto check_paragraph = [&] {
    // Written as i + 1 < size so that an empty paragraph does not wrap the unsigned size below
    // zero, which size - 1 would do.
    for (std::size_t i = 0; i + 1 < paragraph.size(); ++i)
      if (paragraph[i].find(' ') != std::string::npos) {
        EXPECT_EQ(paragraph[i].size(), 89u) << utf8(paragraph[i]);
      }
    if (!paragraph.empty()) {
      EXPECT_LE(paragraph.back().size(), 89u);
      EXPECT_EQ(paragraph.back().find("  "), std::string::npos) << "the last line is never justified";
    }
    paragraph.clear();
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) {
      check_paragraph();
      continue;
    }
    paragraph.push_back(rows[i]);
  }
  // The last paragraph has no empty row behind it to trigger the check, so it is checked once more
  // after the loop.
  check_paragraph();
  // The rows are still in code page 852, so the titles are compared as 852 literals. Both the
  // chapter without the final dot and the one with it must appear.
  for (const std::string& r : rows)
    if (r == "8.7 Táblázat tervezés"_852 || r == "8.7. Táblázat nyomtatás"_852) ++titles;
  EXPECT_EQ(titles, 2);
}

TEST_F(ManualTest, ThePreviewAnswersItsKeysWithoutTheViewer) {
  // Two rows are needed so that the record pointer can be moved off the first one before each
  // call.
  make_table(dir(), "minta", {"SOR:C:255:0"}, {{Value(std::string("egy sor"))}, {Value(std::string("masik"))}});
  // Opened under the alias LISTA, the name the preview's work table has, while the file itself is
  // called minta.
  framework::DBOPEN("TEST", "minta", dir(), "LISTA");
  std::vector<std::string> rtf, printed;
  RTFNYOMT.install([&](std::string name) { rtf.push_back(name); });
  WFKONYV.install([&](std::string name) { printed.push_back(name); });
  struct Case {
    std::string name;
    std::vector<std::string> printed;
  };
  // Both names get the same keys. F2 must reach RTFNYOMT for each, but F10 reaches WFKONYV only
  // for the manual's name, so the list for fkarton stays empty.
  for (const Case& c : {Case{"fkarton", {}}, Case{"felhasznaloi_kezikonyv", {"felhasznaloi_kezikonyv"}}}) {
    rtf.clear();
    printed.clear();
    look_then([&] {
      EXPECT_TRUE(shows("Dokumentum előnézet"));
      EXPECT_TRUE(shows("[Nyomtatóra, PDF is(F10)]"));
      EXPECT_TRUE(shows("[.RTF -Word- nyomatási forma(F2)"));
    });
    keys({rt::term::K_F2, rt::term::K_F10, rt::term::K_ESC});
    // Puts the pointer on record 2, so the final recno check proves that KINYOMTAT goes back to
    // the top itself.
    framework::current_area().skip(1);
    KINYOMTAT(c.name);
    EXPECT_EQ(rtf, std::vector<std::string>{c.name});
    EXPECT_EQ(printed, c.printed) << "only the manual is printed from here";
    EXPECT_EQ(framework::current_area().recno(), 1u);
  }
  framework::DBCLOSE("TEST");
}

// ---- The translation screen ----------------------------------------------------------------------------

class TranslationTest : public LanguageTest {
 protected:
  // The KIV row is added last but sorts first by id, so the screen's order cannot be mistaken for
  // record order. The recommended length of 10 on the first row is what later triggers the note.
  TranslationTest() {
    captions({
        {{"KOD", "1001"}, {"AZONOSITO", "VSZTORZS.2A"}, {"NEV", "Partnerkód"}, {"HOSSZ", "10"}},
        {{"KOD", "1002"}, {"AZONOSITO", "VSZTORZS.2B"}, {"NEV", "Partner neve"}, {"HOSSZ", "0"}},
        {{"KOD", "1003"}, {"AZONOSITO", "KIV.0131"}, {"NEV", "Címzett megnevezése:"}, {"NEV1", "Addressee:"}},
    });
  }
  // An id that is not found gives an empty map, which differs from every expected row and so fails
  // the comparison. Values are right-trimmed, so unfilled fields read as "".
  Row caption_row(const std::string& id) {
    Row row;
    framework::KeepSelection keep;
    rt::dbf::WorkArea& f = framework::NET_USE(dir() / "etalon" / "forditas", false, "FIXTURE_");
    for (f.go_top(); !f.eof(); f.skip(1))
      if (rt::core::alltrim(f.get("AZONOSITO").as_text()) == id)
        for (const char* name : {"NEV", "NEV1", "NEV2", "NEV3"}) row[name] = utf8(rt::core::rtrim(f.get(name).as_text()));
    framework::close_area(f.number());
    return row;
  }
  std::string param() const {
    std::ifstream in(dir() / "PARAM.INI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(TranslationTest, NamesAndTranslationsAreStoredAndShownUnderTheCaptions) {
  // The name window: two names, the third left empty.
  type("English");
  // Enter moves to the next name; the last Enter below leaves the third name empty and closes the
  // window.
  keys({rt::term::K_ENTER});
  type("Deutsch");
  keys({rt::term::K_ENTER, rt::term::K_ENTER});
  look_then([&] {
    EXPECT_NE(at(0).find("Listák nyelvezete / fordítás"), std::string::npos) << at(0);
    EXPECT_NE(at(2).find("Név"), std::string::npos) << at(2);
    EXPECT_NE(at(4).find("Címzett megnevezése:"), std::string::npos) << "in id order, KIV first: " << at(4);
    EXPECT_NE(at(5).find("Partnerkód"), std::string::npos) << at(5);
    // Each named language takes two rows, its name above its translation: 36 and 37 for English,
    // 38 for the second language's name.
    EXPECT_EQ(at(36, 2, 9), "English :");
    EXPECT_EQ(at(37, 2, 10), "Addressee:");
    EXPECT_EQ(at(38, 2, 9), "Deutsch :");
    EXPECT_TRUE(shows("[Fordítás(Enter)]"));
    EXPECT_TRUE(shows("[Segítség(F1)]"));
  });
  // Enter on "Partnerkód": a translation longer than its 10 is noted and kept.
  keys({rt::term::K_DOWN, rt::term::K_ENTER});
  // 12 characters against the recommended 10, and the German text below has 14, so each brings up
  // the note, yet both are stored in full.
  type("Partner code");
  keys({rt::term::K_ENTER, rt::term::K_ENTER});  // the note, then on to the second language
  type("Partnerkennung");
  keys({rt::term::K_ENTER, rt::term::K_ENTER});  // the note again; the last field ends the edit
  // The bar is still on the edited row, so the new text must show without leaving the screen.
  look_then([&] { EXPECT_EQ(at(37, 2, 12), "Partner code"); });
  // Enter on the next caption, then Esc: nothing stored.
  keys({rt::term::K_DOWN, rt::term::K_ENTER});
  type("Name");
  // The first Esc drops the edit with the typed text, the second closes the caption list.
  keys({rt::term::K_ESC, rt::term::K_ESC});
  // Everything above only fills the key script; the looks and edits all take place inside this
  // call.
  NYELVEZET();

  EXPECT_NE(param().find("nyelv1=English"), std::string::npos) << param();
  EXPECT_NE(param().find("nyelv2=Deutsch"), std::string::npos) << param();
  EXPECT_TRUE(backend().ever_showed("A szöveg ajánlott hossza: 10. (Nem hiba!)"));
  EXPECT_EQ(caption_row("VSZTORZS.2A"), (Row{{"NEV", "Partnerkód"}, {"NEV1", "Partner code"}, {"NEV2", "Partnerkennung"}, {"NEV3", ""}}));
  EXPECT_EQ(caption_row("VSZTORZS.2B"), (Row{{"NEV", "Partner neve"}, {"NEV1", ""}, {"NEV2", ""}, {"NEV3", ""}}));
}

TEST_F(TranslationTest, TheNameWindowKeepsTheOrderOfTheLanguagesAndEscStoresNothing) {
  // A second name without a first is refused; Esc then leaves the window with nothing stored.
  keys({rt::term::K_DOWN});
  type("Deutsch");
  keys({rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ESC, rt::term::K_ESC});
  NYELVEZET();
  EXPECT_TRUE(backend().ever_showed("Előbb az előző nyelvet kell megadni."));
  // The fixture's PARAM.INI has no language key, so finding "nyelv" anywhere would mean that the
  // refused name was written.
  EXPECT_EQ(param().find("nyelv"), std::string::npos) << param();

  // A first name emptied while a second stands is refused too.
  write_param("nyelv1=English\r\nnyelv2=Deutsch\r\n");
  // Ctrl+Y empties the first name while the second remains, which would leave a gap in the order
  // of languages.
  keys({rt::term::K_CTRL_Y, rt::term::K_ENTER, rt::term::K_ENTER, rt::term::K_ESC, rt::term::K_ESC});
  NYELVEZET();
  EXPECT_TRUE(backend().ever_showed("Amíg a következő nyelv meg van adva, ez a név nem lehet üres."));
  EXPECT_NE(param().find("nyelv1=English"), std::string::npos) << param();

  // Esc after typing keeps the stored names.
  type("Francais");
  keys({rt::term::K_ESC, rt::term::K_ESC});
  NYELVEZET();
  EXPECT_NE(param().find("nyelv1=English"), std::string::npos) << param();
  EXPECT_EQ(param().find("Francais"), std::string::npos) << param();
}

// ---- The shipped manual -----------------------------------------------------------------------------

TEST_F(LanguageTest, TheShippedManualHoldsEveryChapterTheHelpKeysOpenInParagraphs) {
  struct Chapter {
    std::string title, text;
    int order;
  };
  std::map<std::string, Chapter> chapters;
  std::set<int> orders;
  {
    // The rows are copied into the map and the table is closed at the end of this block, so the
    // checks below need no open area.
    framework::KeepSelection keep;
    rt::dbf::WorkArea& konyv = framework::NET_USE(dir() / "konyv" / "konyv", false, "FIXTURE_");
    for (konyv.go_top(); !konyv.eof(); konyv.skip(1)) {
      const std::string code = rt::core::alltrim(konyv.get("KOD").as_text());
      const int order = static_cast<int>(konyv.get("SORREND").as_number());
      // emplace does not overwrite an existing key, so its false result reveals a repeated code;
      // the set of orders below works the same way.
      EXPECT_TRUE(chapters.emplace(code, Chapter{rt::core::alltrim(konyv.get("NEV").as_text()),
                                                 konyv.get("SZOVEG").as_text(), order})
                      .second)
          << "chapter " << code << " twice";
      EXPECT_TRUE(orders.insert(order).second) << "order " << order << " twice";
    }
    framework::close_area(konyv.number());
  }
  for (const char* code : {"3.", "4.", "8.2", "8.3", "8.6.", "8.7", "8.7.", "8.9.", "9.4", "11.", "12."}) {
    // Must stop the test: reading a missing code with [] further down would insert an empty
    // chapter into the map.
    ASSERT_TRUE(chapters.count(code)) << "no chapter " << code;
    EXPECT_FALSE(chapters[code].title.empty()) << code;
  }
  EXPECT_LT(chapters["8.7"].order, chapters["8.7."].order) << "the designer before its printing";
  EXPECT_LT(chapters["3."].order, chapters["12."].order);
  for (const auto& [code, chapter] : chapters) {
    // Paragraphs are single lines parted by one empty line: every line break comes in pairs.
    const std::string& text = chapter.text;
    EXPECT_FALSE(text.empty()) << code;
    // Each hit is taken as the start of a pair and the search resumes 4 bytes on. In "A\r\n\r\nB"
    // the pair is at 1 and "B" follows at 5, so it passes; a third break would be found at 5 and
    // fail the second check.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 4)) {
      EXPECT_EQ(text.compare(at, 4, "\r\n\r\n"), 0) << code << ": a line break inside a paragraph";
      EXPECT_NE(text.compare(at + 4, 2, "\r\n"), 0) << code << ": more than one empty line";
    }
    // The loop above looks only for CR LF, so a bare LF would slip past it; this one checks the
    // byte before every LF, with i > 0 guarding the first position.
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << code << ": a line end without CR";
      }
  }
}

}  // namespace
}  // namespace services::testing
