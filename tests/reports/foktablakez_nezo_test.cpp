// The list viewer and the plain viewer, driven by keys, wheel and clicks on the headless
// screen, the screen compared at each step.
#include "reports/foktablakez_nezo.h"

#include <gtest/gtest.h>

#include <chrono>

#include "framework/procedfok_menu.h"
#include "reports/foktablakez.h"
#include "report_fixture.h"
#include "runtime/core/date.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace reports {
namespace {

using rt::core::Value;
using testing::Heading;
using testing::Layout;
namespace keys = rt::term;

//! A headless screen that keeps what was shown each time the program waited for input.
class StepBackend : public rt::term::HeadlessBackend {
 public:
  using Screen = std::vector<std::vector<rt::term::Cell>>;
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    if (timeout > std::chrono::milliseconds(0) && remaining() > 0) {
      Screen shot(45, std::vector<rt::term::Cell>(100));
      for (int r = 0; r < 45; ++r)
        for (int c = 0; c < 100; ++c) shot[r][c] = cell(r, c);
      screens.push_back(std::move(shot));
    }
    return HeadlessBackend::read_event(timeout);
  }
  std::vector<Screen> screens;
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
    std::string marks(8, ' ');
    std::string expected;
    for (std::size_t c = 0; c < 8; ++c) expected += c == n ? "»" : " ";
    EXPECT_EQ(shown(n, 7, 18, 8), expected);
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

}  // namespace
}  // namespace reports
