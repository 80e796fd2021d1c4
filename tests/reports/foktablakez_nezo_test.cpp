// The list viewer and the plain viewer, driven by keys, wheel and clicks on the headless
// screen, the screen compared at each step.
#include "reports/foktablakez_nezo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>

#include "framework/inifile.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "services/ujfokpr_afasor.h"
#include "reports/foktablakez.h"
#include "report_fixture.h"
#include "runtime/core/date.h"
#include "runtime/term/colour.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace reports {
namespace {

using rt::core::Value;
using testing::Heading;
using testing::Layout;

using testing::kAllTypes;
namespace keys = rt::term;

//! A headless screen that keeps what was shown each time the program waited for input.
class StepBackend : public rt::term::HeadlessBackend {
 public:
  using Screen = std::vector<std::vector<rt::term::Cell>>;
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout > std::chrono::milliseconds(0) && remaining() > 0) {
      if (on_wait) std::exchange(on_wait, nullptr)();
      Screen shot(45, std::vector<rt::term::Cell>(100));
      for (int r = 0; r < 45; ++r)
        for (int c = 0; c < 100; ++c) shot[r][c] = cell(r, c);
      screens.push_back(std::move(shot));
    }
    return HeadlessBackend::read_event(timeout);
  }
  std::vector<Screen> screens;
  //! Runs once, at the first wait.
  std::function<void()> on_wait;
};

class ViewerTest : public testing::ReportTest {
 protected:
  ViewerTest() : steps_(new StepBackend()), terminal_(std::unique_ptr<rt::term::Backend>(steps_)), scope_(terminal_) {}

  StepBackend& steps() { return *steps_; }
  std::size_t waits() const { return steps_->screens.size(); }
  //! Columns `from` .. `from + count - 1` of row `row` as shown at wait `n`, as UTF-8.
  std::string shown(std::size_t n, int row, int from = 0, int count = 100) const {
    std::string text;
    for (int c = from; c < from + count; ++c) text += static_cast<char>(steps_->screens.at(n).at(row).at(c).ch);
    return rt::core::cp852_to_utf8(text);
  }
  rt::term::Attr attr(std::size_t n, int row, int col) const { return steps_->screens.at(n).at(row).at(col).attr; }
  //! The data row (screen row) whose first cell shows the selected colour at wait `n`.
  int selected_row(std::size_t n, int col, int from, int to) const {
    for (int r = from; r <= to; ++r)
      if (attr(n, r, col) == rt::term::attr_of("B/W")) return r;
    return -1;
  }

 private:
  StepBackend* steps_;
  rt::term::Terminal terminal_;
  rt::term::TerminalScope scope_;
};

void fill_rows(int count) {
  for (int i = 1; i <= count; ++i) {
    TABLASOR();
    ADATBEIR("A", Value("sor " + std::to_string(i)));
    ADATBEIR("B", Value::number(1000.5 * i, 2));
    ADATBEIR("C", Value::date(rt::core::date_from_ymd(2024, 1, i)));
  }
}

const Layout kNarrow{.tipus = "CND", .hossz = "010008010", .tizedes = "020", .meret = "010012010"};
const std::vector<Heading> kNarrowHeadings{
    {"XX", 0, "Próba lista"}, {"2A", 0, "Név"}, {"2B", 0, "Összeg"}, {"2C", 0, "Dátum"}};

const Layout kWide{.tipus = "CNNNNNNN",
                   .hossz = "010010010010010010010010",
                   .tizedes = "00000000",
                   .meret = "015015015015015015015015",
                   .fixal = 1,
                   .spans = {"BC", "DE"}};
const std::vector<Heading> kWideHeadings{
    {"XX", 0, "Széles lista"}, {"1A", 0, "Első két szám"}, {"1B", 0, "Második pár"},
    {"2A", 0, "Név"},          {"2B", 0, "Egy"},           {"2C", 0, "Kettő"},
    {"2D", 0, "Három"},        {"2E", 0, "Négy"},          {"2F", 0, "Öt"},
    {"2G", 0, "Hat"},          {"2H", 0, "Hét nagyon hosszú felirat"}};

void fill_wide(int count) {
  for (int i = 1; i <= count; ++i) {
    TABLASOR();
    ADATBEIR("A", Value("sor " + std::to_string(i)));
    for (int c = 2; c <= 8; ++c) ADATBEIR(c, Value::number(i * 100 + c, 0));
  }
}

std::string KOZEP_UTF8(const std::string& utf8, int width) {
  return rt::core::cp852_to_utf8(framework::KOZEP(rt::core::utf8_to_cp852(utf8), width));
}

std::string line(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST_F(ViewerTest, ANarrowReportIsCentredAndFollowsKeysWheelAndClicks) {
  open_report(kNarrow, kNarrowHeadings);
  fill_rows(3);
  steps().keys({keys::K_DOWN});
  steps().mouse(keys::K_MWBACKWARD, 10, 40);
  steps().mouse(keys::K_MWFORWARD, 10, 40);
  steps().keys({keys::K_UP, keys::K_UP});
  steps().mouse(keys::K_LBUTTONDOWN, 8, 40, true);
  steps().mouse(keys::K_LBUTTONUP, 8, 40);
  steps().keys({keys::K_HOME, keys::K_END, keys::K_ESC});
  EXPECT_EQ(TABLANYOMTATAS("TESZT"), std::nullopt);

  // Columns 10, 12 and 10 wide: 34 with the separators, centred from column 32.
  EXPECT_EQ(shown(0, 2, 31, 37), "╔Próba lista" + line("═", 24) + "╗");
  EXPECT_EQ(shown(0, 3, 31, 37), "║" + std::string(35, ' ') + "║");
  EXPECT_EQ(attr(0, 2, 32), rt::term::attr_of("W+/N*"));  // the title, white on dark grey
  EXPECT_NE(attr(0, 2, 44), rt::term::attr_of("W+/N*"));
  EXPECT_EQ(shown(0, 4, 32, 34), "   Név    " + std::string(" ") + "   Összeg   " + " " + "  Dátum   ");
  EXPECT_EQ(shown(0, 5, 32, 34), line("─", 10) + " " + line("─", 12) + " " + line("─", 10));
  EXPECT_EQ(shown(0, 6, 32, 34), "sor 1     │    1,000.50│2024.01.01");
  EXPECT_EQ(shown(0, 8, 32, 34), "sor 3     │    3,001.50│2024.01.03");
  EXPECT_EQ(shown(0, 9, 32, 34), std::string(10, ' ') + "│" + std::string(12, ' ') + "│" + std::string(10, ' '));
  // The last four rows of the box are given up under a rule; the scroll bar is the right frame.
  EXPECT_EQ(shown(0, 39, 32, 34), line("─", 34));
  EXPECT_EQ(shown(0, 6, 67, 1), "\x1E");
  EXPECT_NE(shown(0, 44).find("[Nyomtatóra, PDF is(F10)]"), std::string::npos);
  EXPECT_NE(shown(0, 44).find("[.RTF -Word- nyomatási forma(F2)"), std::string::npos);
  EXPECT_NE(shown(0, 44).find("[Kilépés(Esc)]"), std::string::npos);

  // Down, wheel down, wheel up, Up, Up (beeps at the top), a click on the third row, Home, End.
  const std::vector<int> rows = {6, 7, 8, 7, 6, 6, 8, 6, 8};
  ASSERT_EQ(waits(), rows.size() + 1);  // the press of the click waits too
  std::vector<int> seen;
  for (std::size_t n = 0; n < waits(); ++n)
    if (n != 6) seen.push_back(selected_row(n, 32, 6, 38));
  EXPECT_EQ(seen, rows);
  EXPECT_FALSE(steps().tones().empty());
}

TEST_F(ViewerTest, AWideReportScrollsSidewaysUnderItsFrozenColumnAndMarksTheColumn) {
  open_report(kWide, kWideHeadings);
  fill_wide(50);
  steps().keys({keys::K_RIGHT, keys::K_RIGHT, keys::K_RIGHT, keys::K_RIGHT, keys::K_RIGHT, keys::K_RIGHT,
                keys::K_RIGHT, keys::K_PGDN, keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  ASSERT_EQ(waits(), 9u);

  // From column 1 to 98: the frame, the data from column 2, the scroll bar on column 98.
  EXPECT_EQ(shown(0, 2, 1, 14), "╔Széles lista═");
  EXPECT_EQ(shown(0, 2, 98, 1), "╗");
  EXPECT_EQ(shown(0, 8, 98, 1), "\x1E");
  // Span captions over B+C and D+E, sliced by the columns; wrapped caption of H off screen.
  EXPECT_EQ(shown(0, 4, 2, 96), std::string(24, ' ') + "Első ké t szám" + std::string(19, ' ') + "Másodi k pár" +
                                    std::string(27, ' '));
  EXPECT_EQ(shown(0, 6, 2, 32), "      Név             Egy       ");
  EXPECT_EQ(shown(0, 8, 2, 31), "sor 1          │            102");
  // No marker before the first move.
  EXPECT_EQ(shown(0, 7, 2, 31), line("─", 15) + " " + line("─", 15));

  // After each Right the marker stands on the current column, after the frozen one.
  for (std::size_t n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    std::string expected;
    for (std::size_t c = 0; c < 8; ++c) expected += c == n ? "»" : " ";
    EXPECT_EQ(shown(n, 7, 18, 8), expected);
    EXPECT_EQ(attr(n, 7, 18 + static_cast<int>(n)), rt::term::attr_of("R+/W*"));
    EXPECT_EQ(shown(n, 8, 2, 15), "sor 1          ");
  }
  // At the last column the report has scrolled: the frozen name, then C.. is gone, D to H show,
  // the headings moved with the data and H's two-line caption shows.
  EXPECT_EQ(shown(7, 6, 2, 32), "      Név            Három      ");
  EXPECT_EQ(shown(7, 8, 2, 31), "sor 1          │            104");
  EXPECT_EQ(shown(7, 5, 82, 15), "  Hét nagyon   ");
  EXPECT_EQ(shown(7, 6, 82, 15), "hosszú felirat ");
  EXPECT_EQ(shown(8, 8, 2, 15), "sor 20         ");
}

TEST_F(ViewerTest, AReportWithoutRowsOnlyShowsItsEmptyMessage) {
  struct Case {
    std::string message;   // given to the viewer
    std::string expected;  // shown
  };
  for (const Case& c : {Case{"", "Üres listaállomány."}, Case{"Nincs könyvelt tétel.", "Nincs könyvelt tétel."}}) {
    SCOPED_TRACE(c.expected);
    open_report(kNarrow, kNarrowHeadings);
    steps().screens.clear();
    steps().keys({keys::K_ENTER});
    EXPECT_EQ(TABLANYOMTATAS("TESZT", rt::core::utf8_to_cp852(c.message)), std::nullopt);
    ASSERT_EQ(waits(), 1u);
    bool found = false;
    for (int r = 0; r < 45; ++r) found = found || shown(0, r).find(c.expected) != std::string::npos;
    EXPECT_TRUE(found);
    // The window is gone and tabla is left where it was.
    EXPECT_EQ(steps().line(2).find("╔"), std::string::npos);
    framework::DBCLOSE(kOwner);
  }
}

TEST_F(ViewerTest, AReportWithoutHeadingTextStartsItsDataBelowOneEmptyRow) {
  open_report(kNarrow);
  fill_rows(2);
  steps().keys({keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  EXPECT_EQ(shown(0, 2, 31, 37), "╔" + line("═", 35) + "╗");
  EXPECT_EQ(shown(0, 3, 32, 34), std::string(34, ' '));
  EXPECT_EQ(shown(0, 4, 32, 34), "sor 1     │    1,000.50│2024.01.01");
}

TEST_F(ViewerTest, PrintingAndTheDocumentReturnToTheFirstRow) {
  open_report(kNarrow, kNarrowHeadings);
  fill_rows(5);
  std::vector<std::string> documents;
  services::RTFNYOMT.install([&](std::string code) { documents.push_back(code); });
  struct Uninstall {
    ~Uninstall() { services::RTFNYOMT.uninstall(); }
  } uninstall;
  area("TABLA").go_bottom();
  // F10 takes the only printer without a list (here no folder is chosen, so nothing is
  // written) and comes back to the first row.
  steps().keys({keys::K_DOWN, keys::K_DOWN, keys::K_F10, keys::K_DOWN, keys::K_F2, keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  std::vector<int> rows;
  for (std::size_t n = 0; n < waits(); ++n) rows.push_back(selected_row(n, 32, 6, 38));
  EXPECT_EQ(rows, (std::vector<int>{6, 7, 8, 6, 7, 6}));
  EXPECT_EQ(documents, std::vector<std::string>{"TESZT"});
  // The viewer leaves tabla where the list left it.
  EXPECT_EQ(rt::core::alltrim(area("TABLA").get("SORAZ").as_text()), "0000000005");
}

TEST_F(ViewerTest, TheVatSummaryModeEndsOnItsOwnKeys) {
  program_folder_here();
  const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
  for (const char* f : {"bevsorok.dbf", "bevsorok.cdx", "bevsorok.fpt"})
    std::filesystem::copy_file(etalon / f, dir() / "etalon" / f);
  make_table(dir(), "afazar", {"AFAHONAP:C:6:0"}, {{Value("202403")}});
  framework::DBOPEN(kOwner, "afazar", dir(), "afazar");
  // The viewer names the form of the period the summary's own AFAZAR area stands on; this
  // fixture's area is not that one, so the viewer names the form of today.
  const std::string form = rt::core::cp852_to_utf8(services::AZ_65());

  struct Case {
    std::string name;
    bool test_mode;
    std::vector<int> keys;
    std::optional<int> result;
  };
  const std::vector<Case> cases = {
      {"F5", false, {keys::K_F5}, -4},
      {"Esc", false, {keys::K_ESC}, std::nullopt},
      {"Alt-X outside test mode", false, {keys::K_ALT_X, keys::K_ESC}, std::nullopt},
      {"Alt-X in test mode", true, {keys::K_ALT_X}, 301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir() / "teszt.ini");
    if (c.test_mode) framework::INIMOD("anykteszt", "I", "TESZT.INI");
    open_report(kNarrow, kNarrowHeadings);
    fill_rows(1);
    steps().screens.clear();
    steps().keys(c.keys);
    EXPECT_EQ(TABLANYOMTATAS("TESZT", {}, 1), c.result);
    EXPECT_NE(shown(0, 43).find("[ANYK " + form + ".xml file összeállítása(F5)]"), std::string::npos) << shown(0, 43);
    EXPECT_EQ(shown(0, 44).find("További menü") != std::string::npos, c.test_mode);
    framework::DBCLOSE(kOwner, "tablafej");
    framework::DBCLOSE(kOwner, "tabfej");
    framework::DBCLOSE(kOwner, "tabla");
    framework::DBCLOSE(kOwner, "cellak");
  }
}

TEST_F(ViewerTest, AListCutAtItsLimitSaysSoBeforeTheViewer) {
  open_report(kNarrow, kNarrowHeadings);
  rt::dbf::WorkArea& tabla = area("TABLA");
  tabla.append_blank();
  tabla.put("TABLA", Value("TESZT"));
  tabla.put("SORAZ", Value(rt::core::padl(std::to_string(kMaxRows), 10, '0')));
  tabla.put("SORREND", Value::number(kMaxRows));
  tabla.unlock();
  TABLASOR();
  ASSERT_TRUE(list_full());
  steps().keys({keys::K_ENTER, keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  ASSERT_EQ(waits(), 2u);
  bool said = false;
  for (int r = 0; r < 45; ++r)
    said = said || shown(0, r).find("A lista túl hosszú, csak az első 999 999 sora látható.") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(shown(1, 6, 32, 10), std::string(10, ' '));  // the viewer, on the row without cells
}

TEST_F(ViewerTest, AReportTheTemplatesLackOpensWithoutColumnsAndEscLeaves) {
  for (const std::string seek : {"TESZT", "NINCS"}) {
    SCOPED_TRACE(seek);
    open_report({.meret = ""});
    framework::area_index(area("TABLAFEJ")).seek(rt::core::padr(seek, 8), true);
    TABLASOR();
    TABLASOR();
    ADATBEIR("A", Value("x"));
    steps().keys({keys::K_DOWN, keys::K_RIGHT, keys::K_ESC});
    EXPECT_EQ(TABLANYOMTATAS(seek), std::nullopt);
    framework::DBCLOSE(kOwner);
  }
}

TEST_F(ViewerTest, TheThumbDraggedToTheEndShowsTheLastRows) {
  open_report(kWide, kWideHeadings);
  fill_wide(50);
  // The thumb starts at the top of the track on the right frame line.
  steps().mouse(keys::K_LBUTTONDOWN, 9, 98, true);
  steps().mouse(keys::K_MOUSEMOVE, 37, 98, true);
  steps().mouse(keys::K_LBUTTONUP, 37, 98);
  steps().keys({keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  const std::size_t last = waits() - 1;
  EXPECT_EQ(shown(last, selected_row(last, 2, 8, 38), 2, 15), "sor 50         ");
}


TEST_F(ViewerTest, ThePlainViewerShowsItsColumnsAndReturnsTheKeyThatEndedIt) {
  // A work table "lista" of one text field, as the manual's preview shows it.
  std::vector<std::vector<Value>> values;
  for (int i = 1; i <= 4; ++i) values.push_back({text("szöveg " + std::to_string(i))});
  make_table(dir(), "lista", {"SOR:C:89:0"}, values);
  struct Case {
    int mode;
    int key;
    int result;
  };
  for (const Case& c : {Case{0, keys::K_ESC, 0}, Case{1, keys::K_ESC, 27}, Case{1, keys::K_F2, -1},
                        Case{1, keys::K_F10, -9}}) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.key));
    framework::DBOPEN(kOwner, "lista", dir(), "lista");
    steps().screens.clear();
    // F5 is no key of the viewer: it stays.
    steps().keys({keys::K_DOWN, keys::K_F5, c.key});
    services::ViewerCall call{.top = 1, .left = 1, .bottom = 42, .right = 97};
    call.bar = {{"[Kilépés(Esc)]", keys::K_ESC, true, false, 0}};
    call.columns = {{"Sor", "lista->sor", 20}};
    call.mode = c.mode;
    call.title = "Előnézet";
    EXPECT_EQ(MEGTEKINTO(call), c.result);
    // Its own window: the heading centred over the column, the rows below the separator.
    EXPECT_EQ(shown(0, 2, 3, 20), KOZEP_UTF8("Sor", 20));
    EXPECT_EQ(shown(0, 4, 3, 20), "szöveg 1            ");
    // The whole current row in the selected pair; the second after Down.
    EXPECT_NE(attr(0, 4, 3), attr(0, 5, 3));
    EXPECT_EQ(attr(1, 5, 3), attr(0, 4, 3));
    framework::DBCLOSE(kOwner);
  }
}

TEST_F(ViewerTest, ThePlainViewersBarAddsItsOwnEscItemWhenTheCallersBarLacksOne) {
  // The manual's preview: a bar of F10 and F2 only.
  make_table(dir(), "lista", {"SOR:C:89:0"}, {{text("szöveg")}});
  struct Case {
    int mode;
    int result;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 27}}) {
    SCOPED_TRACE(c.mode);
    framework::DBOPEN(kOwner, "lista", dir(), "lista");
    steps().screens.clear();
    steps().keys({keys::K_ESC});
    services::ViewerCall call{.top = 1, .left = 1, .bottom = 42, .right = 97};
    call.bar = {{rt::core::utf8_to_cp852("[Nyomtatóra, PDF is(F10)]"), keys::K_F10, true, false, 0},
                {rt::core::utf8_to_cp852("[.RTF -Word- nyomatási forma(F2)"), keys::K_F2, true, false, 0}};
    call.columns = {{"Sor", "lista->sor", 20}};
    call.mode = c.mode;
    call.title = "Dokumentum előnézet";
    EXPECT_EQ(MEGTEKINTO(call), c.result);
    ASSERT_EQ(waits(), 1u);
    // The window's bottom frame line (screen row 42) carries the three items.
    const std::string bar = shown(0, 42);
    EXPECT_NE(bar.find("[Nyomtatóra, PDF is(F10)]"), std::string::npos) << bar;
    EXPECT_NE(bar.find("[.RTF -Word- nyomatási forma(F2)"), std::string::npos) << bar;
    EXPECT_NE(bar.find("[Kilépés(Esc)]"), std::string::npos) << bar;
    framework::DBCLOSE(kOwner);
  }
}

TEST_F(ViewerTest, ThePlainViewerReadsReportCellsByColumnLetter) {
  open_report(kNarrow, kNarrowHeadings);
  fill_rows(2);
  rt::dbf::workspace().select("TABLA");
  framework::area_index(area("TABLA")).set_order("sorrend");
  area("TABLA").go_top();
  steps().keys({keys::K_ESC});
  services::ViewerCall call{.top = 1, .left = 1, .bottom = 42, .right = 97};
  call.columns = {{"", "cellak->a", 10}, {"", "CELLAK->C", 10}};
  call.scroll_bar = false;
  EXPECT_EQ(MEGTEKINTO(call), 0);
  EXPECT_EQ(shown(0, 2, 3, 10), "sor 1     ");
  EXPECT_EQ(shown(0, 3, 3, 10), "sor 2     ");
  EXPECT_NE(shown(0, 2, 3, 40).find("2024.01.01"), std::string::npos);
}

TEST_F(ViewerTest, AnIndependentReaderSeesTheRowsAndCellsWhileTheListIsOpen) {
  open_report(kAllTypes);
  TABLASOR();
  ADATBEIR("B", text("árvíztűrő"));
  ADATBEIR("F", Value::number(1234.56, 2));
  ADATBEIR("I", Value::date(rt::core::date_from_ymd(2024, 2, 29)));
  ADATBEIR("A", Value("eltűnik"));
  ADATBEIR("A", Value(""));
  TABLASOR({.types = std::string(kRuleRow)});
  TABLASOR({.row_info = 1});
  ADATBEIR("C", text("első\r\nmásodik"));
  // Read by another process while the viewer shows the list.
  const std::string script = (dir() / "read.py").string();
  std::ofstream(script) << "import dbfread, sys\n"
                           "p = sys.argv[1] + '/LI0001'\n"
                           "for r in dbfread.DBF(p + 'TA.dbf', encoding='cp852'):\n"
                           "    print('row', r['SORAZ'].strip(), int(r['SORREND']), int(r['SORINFO']), r['TIPUS'].strip())\n"
                           "for r in dbfread.DBF(p + 'CC.dbf', encoding='cp852'):\n"
                           "    print('cell', r['SORAZ'], r['CELLA'], '%.2f' % (r['ERTEK'] or 0), repr(r['SZ'] or ''))\n";
  std::string out;
  int status = -1;
  steps().on_wait = [&] {
    FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + dir().string() + " 2>&1").c_str(), "r");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    status = ::pclose(pipe);
  };
  steps().keys({keys::K_ESC});
  TABLANYOMTATAS("TESZT");
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "row 0000000001 1 0 SCEKANMZDR\n"
            "row 9999998 2 0 SCEKANMZDR\n"
            "row 0000000003 3 1 SCEKANMZDR\n"
            "cell 0000000001 B 0.00 'árvíztűrő'\n"
            "cell 0000000001 F 1234.56 ''\n"
            "cell 0000000001 I 0.00 '2024.02.29'\n"
            "cell 0000000003 C 0.00 'első\\r\\nmásodik'\n");
}

}  // namespace
}  // namespace reports
