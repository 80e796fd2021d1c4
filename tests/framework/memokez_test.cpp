#include "framework/memokez.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/term/colour.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/get.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using namespace rt::term;
using rt::core::utf8_to_cp852;

using testing::colour;

//! The headless backend with looks in its script: a look runs when the
//! program reads the script up to it, so it sees the screen as the steps
//! before it left it, and it may add further steps.
class LookingBackend : public HeadlessBackend {
 public:
  void look(std::function<void()> f) {
    looks_.push_back(std::move(f));
    keys({kLook});
  }
  std::optional<InputEvent> read_event(std::chrono::milliseconds timeout) override {
    for (;;) {
      auto e = HeadlessBackend::read_event(timeout);
      if (!e || e->kind != InputEvent::Kind::key || e->code != kLook) return e;
      const std::function<void()> f = std::move(looks_.front());
      looks_.pop_front();
      f();
    }
  }

 private:
  static constexpr int kLook = -100000;  // no key has this code
  std::deque<std::function<void()>> looks_;
};

class MemoTest : public ::testing::Test {
 protected:
  MemoTest()
      : backend_(new LookingBackend()),
        terminal_(std::unique_ptr<Backend>(backend_)),
        terminal_scope_(terminal_),
        state_scope_(state_),
        insert_(rt::widgets::edit_settings().insert) {
    SZINEK();
    rt::widgets::edit_settings().insert = true;
    // Something under the window, to see it come back.
    for (int row = 0; row < 45; ++row) screen().say(row, 0, background(row));
  }
  static std::string background(int row) { return std::string(100, static_cast<char>('a' + row % 26)); }
  ~MemoTest() override { rt::widgets::edit_settings().insert = insert_; }
  void TearDown() override { EXPECT_EQ(backend_->remaining(), 0u) << "script steps never read: " << backend_->unread(); }

  LookingBackend& backend() { return *backend_; }
  Screen& screen() { return terminal_.screen(); }
  std::string cells(int row, int col, int n) const {
    return glyphs_utf8(backend_->raw_line(row).substr(static_cast<size_t>(col), static_cast<size_t>(n)));
  }
  //! Row and column where `utf8` first appears on the screen; {-1, -1} when nowhere.
  std::pair<int, int> find(const std::string& utf8) const {
    const std::string needle = utf8_to_cp852(utf8);
    for (int row = 0; row < 45; ++row) {
      const auto at = backend_->raw_line(row).find(needle);
      if (at != std::string::npos) return {row, static_cast<int>(at)};
    }
    return {-1, -1};
  }
  bool background_intact() const {
    for (int row = 0; row < 45; ++row)
      if (backend_->raw_line(row) != background(row)) return false;
    return true;
  }

 private:
  LookingBackend* backend_;  // owned by the terminal
  Terminal terminal_;
  TerminalScope terminal_scope_;
  UiState state_;
  UiStateScope state_scope_;
  bool insert_;
};

// ---- Viewing ---------------------------------------------------------------------------------

TEST_F(MemoTest, ATwoLineTextGetsAWindowOfJustThoseLinesWhateverTheArea) {
  struct Case {
    std::optional<MemoArea> area;
    int top, left;
  };
  const Case cases[] = {{std::nullopt, 29, 5}, {MemoArea{3, 10, 40, 80}, 3, 10}};
  for (const auto& c : cases) {
    std::string text = "első sor\r\nmásodik sor"_852;
    MemoSpec geometry;
    geometry.area = c.area;
    geometry.title = "Súgó"_852;
    backend().look([&] {
      EXPECT_EQ(cells(c.top, c.left, 8), "╔[Súgó]═");
      EXPECT_EQ(cells(c.top + 1, c.left, 10), "║első sor ");
      EXPECT_EQ(cells(c.top + 2, c.left, 12), "║második sor");
      EXPECT_EQ(cells(c.top + 3, c.left + 1, 3), "   ");
      EXPECT_EQ(cells(c.top + 4, c.left, 1), "╚");
      EXPECT_EQ(find("[Kilépés(Esc)]").first, c.top + 4);
      EXPECT_EQ(backend().attr(c.top + 1, c.left + 1), colour("N/W"));
      EXPECT_EQ(backend().attr(c.top, c.left), colour("N/W"));
      EXPECT_EQ(backend().attr(c.top, c.left + 1), colour("W/N*"));
      EXPECT_EQ(cells(c.top + 5, c.left, 1), std::string(1, static_cast<char>('a' + (c.top + 5) % 26)));
    });
    backend().keys({K_DOWN, K_ESC});
    EXPECT_EQ(MEMO(text, geometry), 0);
    EXPECT_EQ(text, "első sor\r\nmásodik sor"_852);
    EXPECT_TRUE(background_intact());
  }
}

TEST_F(MemoTest, ALongTextKeepsTheAreaAndScrolls) {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "sor " + std::to_string(i) + "\r\n";
  backend().look([&] {
    EXPECT_EQ(cells(30, 6, 5), "sor 1");
    EXPECT_EQ(cells(39, 6, 6), "sor 10");
    EXPECT_EQ(find("[Kilépés(Esc)]").first, 40);
  });
  backend().keys({K_PGDN});
  backend().look([&] { EXPECT_EQ(cells(30, 6, 6), "sor 11"); });
  backend().keys({K_ESC});
  EXPECT_EQ(MEMO(text), 0);
}

TEST_F(MemoTest, ViewingKeepsTheTextWhateverIsTypedAndF10EndsWithOne) {
  std::string text = "olvasásra"_852;
  backend().keys({'x', 'y', K_ENTER, K_DEL, K_CTRL_DEL, K_ESC});
  EXPECT_EQ(MEMO(text), 0);
  EXPECT_EQ(text, "olvasásra"_852);
  backend().keys({K_F10});
  EXPECT_EQ(MEMO(text), 1);
  EXPECT_EQ(text, "olvasásra"_852);
}

// ---- Editing --------------------------------------------------------------------------------------

TEST_F(MemoTest, EditingSavesOnF10OrAltWAndEscLeavesTheTextAsItWas) {
  struct Case {
    std::vector<int> keys;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {{K_CTRL_END, ' ', 'x', K_ESC}, 0, "egy\r\nkettő"},
      {{K_CTRL_END, ' ', 'x', K_F10}, 1, "egy\r\nkettő x"},
      {{K_CTRL_END, K_ENTER, 'h', K_ALT_W}, 1, "egy\r\nkettő\r\nh"},
      {{K_CTRL_DEL, K_F10}, 1, "kettő"},
      {{K_DEL, K_F10}, 1, "gy\r\nkettő"},
      {{K_INS, 'E', K_F10}, 1, "Egy\r\nkettő"},  // Ins: overwrite
      {{K_F10}, 1, "egy\r\nkettő"},
  };
  for (MemoMode mode : {MemoMode::edit, MemoMode::edit_hint}) {
    for (const auto& c : cases) {
      rt::widgets::edit_settings().insert = true;
      std::string text = "egy\r\nkettő"_852;
      MemoSpec geometry;
      geometry.mode = mode;
      backend().keys(c.keys);
      EXPECT_EQ(MEMO(text, geometry), c.result) << c.text;
      EXPECT_EQ(text, utf8_to_cp852(c.text));
      EXPECT_TRUE(background_intact());
    }
  }
}

TEST_F(MemoTest, EachModeShowsItsBarOnItsRowsAndEndsByItsKeys) {
  struct Case {
    MemoMode mode;
    std::vector<std::pair<std::string, int>> labels;  // and their screen rows
    std::vector<int> keys;
    int result;
  };
  const std::string hint = "Aktuális fordulónap szövegbe illesztése <fordulonap> kifejezés beírásával történik.]";
  const Case cases[] = {
      {MemoMode::view_bar, {{"[Kilépés(Esc)]", 21}}, {K_ALT_E, K_ESC}, 0},
      {MemoMode::view_opt_out,
       {{"[Ez az információ ne jelenjen meg többet]", 20}, {"[Kilépés(Esc)]", 21}},
       {K_ALT_E},
       1},
      {MemoMode::edit,
       {{"[Insert mód (Ins)]", 20},
        {"[Törlés(Del)]", 20},
        {"[Sor törlése(Ctrl-DEL)]", 20},
        {"[Mentés(F10)]", 21},
        {"[Kilépés mentés nélkül(Esc)]", 21}},
       {K_ESC},
       0},
      {MemoMode::edit_hint, {{hint, 20}, {"[Insert mód (Ins)]", 21}, {"[Mentés(F10)]", 22}}, {K_ALT_W}, 1},
  };
  for (const auto& c : cases) {
    std::string text = "levél"_852;
    MemoSpec geometry;
    geometry.mode = c.mode;
    geometry.area = MemoArea{10, 5, 20, 94};
    backend().look([&] {
      // The bar rows the mode adds lie inside the window, above its bottom frame line.
      for (const auto& [label, row] : c.labels) EXPECT_EQ(find(label).first, row) << label;
      EXPECT_EQ(cells(11, 6, 5), "levél");
      EXPECT_EQ(cells(19, 6, 5), "     ");  // the editor's last row
    });
    backend().keys(c.keys);
    EXPECT_EQ(MEMO(text, geometry), c.result) << static_cast<int>(c.mode);
    EXPECT_TRUE(background_intact());
  }
}

TEST_F(MemoTest, ClicksOnTheBarDoWhatTheirKeysDo) {
  auto click = [this](const std::string& label) {
    backend().look([this, label] {
      const auto [row, col] = find(label);
      ASSERT_GE(row, 0) << label;
      backend().mouse(K_MOUSEMOVE, row, col + 2);
      backend().look([this, row, col] {
        EXPECT_EQ(backend().attr(row, col + 2), colour(SZINKOD("defaultszurke", "fokusz")));
      });
      backend().mouse(K_LBUTTONDOWN, row, col + 2, true);
      backend().mouse(K_LBUTTONUP, row, col + 2);
    });
  };
  std::string text = "első\r\nmásodik"_852;
  MemoSpec geometry;
  geometry.mode = MemoMode::edit;
  click("[Sor törlése(Ctrl-DEL)]");
  click("[Mentés(F10)]");
  EXPECT_EQ(MEMO(text, geometry), 1);
  EXPECT_EQ(text, "második"_852);

  click("[Kilépés mentés nélkül(Esc)]");
  EXPECT_EQ(MEMO(text, geometry), 0);
  // A click beside the bar is nothing.
  backend().mouse(K_LBUTTONUP, 2, 2);
  backend().keys({K_ESC});
  EXPECT_EQ(MEMO(text, geometry), 0);
  EXPECT_EQ(text, "második"_852);
}

// ---- Marks ---------------------------------------------------------------------------------------

TEST_F(MemoTest, MarksAreHighlightedWheneverTheEditorWaits) {
  std::string text = "A ZÁRÓ egyenleg és a nyitó ZÁRÓ sora"_852;
  MemoSpec geometry;
  geometry.mode = MemoMode::edit;
  geometry.marks = {{"ZÁRÓ"_852, "R/W"}, {"nyitó"_852, "GR+/B"}};
  backend().timeout();  // the editor finds no key waiting
  backend().look([&] {
    const auto [row, col] = find("ZÁRÓ");
    EXPECT_EQ(backend().attr(row, col), colour("R/W"));
    EXPECT_EQ(backend().attr(row, col + 3), colour("R/W"));
    EXPECT_EQ(backend().attr(row, col + 4), colour("N/W"));
    EXPECT_EQ(backend().attr(row, col + 25), colour("R/W"));  // the second one
    EXPECT_EQ(backend().attr(row, col + 19), colour("GR+/B"));
  });
  // Typing redraws the line in the text colour; the next wait marks it again.
  backend().keys({'!'});
  backend().timeout();
  backend().look([&] {
    const auto [row, col] = find("ZÁRÓ");
    EXPECT_EQ(backend().attr(row, col), colour("R/W"));
  });
  backend().keys({K_ESC});
  EXPECT_EQ(MEMO(text, geometry), 0);
}

// ---- Drawing only ---------------------------------------------------------------------------------

TEST_F(MemoTest, DrawModeLeavesTheTextOnScreenAndReturnsTheLastResult) {
  std::string text = "ez marad"_852;
  backend().keys({K_F10});
  ASSERT_EQ(MEMO(text), 1);
  MemoSpec geometry;
  geometry.mode = MemoMode::draw;
  geometry.area = MemoArea{5, 10, 8, 40};
  geometry.framed = false;
  EXPECT_EQ(MEMO(text, geometry), 1);  // no key read: the script is empty
  EXPECT_EQ(cells(6, 11, 9), "ez marad ");
  EXPECT_EQ(cells(5, 10, 3), "   ");  // no frame
  EXPECT_EQ(cells(4, 10, 3), "eee");
  EXPECT_EQ(screen().window_current(), 0);

  backend().keys({K_ESC});
  ASSERT_EQ(MEMO(text), 0);
  EXPECT_EQ(MEMO(text, geometry), 0);
}

// ---- Areas and the plain filter ------------------------------------------------------------------

TEST_F(MemoTest, ACentredAreaIsSeventyColumnsUnlessToldOtherwise) {
  const MemoArea wide = centred_memo_area(5, 20);
  EXPECT_EQ(wide.left, 14);
  EXPECT_EQ(wide.right, 84);
  const MemoArea narrow = centred_memo_area(5, 20, 50);
  EXPECT_EQ(narrow.left, 24);
  EXPECT_EQ(narrow.right, 74);
  EXPECT_EQ(narrow.top, 5);
  EXPECT_EQ(narrow.bottom, 20);
}

TEST_F(MemoTest, ThePlainFilterSetsKilep) {
  for (auto [key, saved] : {std::pair{K_F10, true}, std::pair{K_ALT_W, true}, std::pair{K_ESC, false}}) {
    bool kilep = !saved;
    rt::widgets::MemoEditor editor(1, 1, 5, 40, "szöveg"_852);
    editor.set_filter([&kilep](rt::widgets::MemoEditor&, rt::widgets::MemoStatus status, int k) {
      return ALAPMEMOFG(kilep, status, k);
    });
    backend().keys({'x', key});
    EXPECT_EQ(editor.run(), saved);
    EXPECT_EQ(kilep, saved);
    EXPECT_EQ(editor.text(), saved ? "xszöveg"_852 : "szöveg"_852);
  }
}

}  // namespace
}  // namespace framework
