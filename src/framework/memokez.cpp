// The memo window: long texts (help, notes, remarks, letter texts) shown or edited
// in a framed window with the bottom bar, and the key filters of its editor.
#include "framework/memokez.h"

#include "framework/procedfok_menu.h"
#include "runtime/core/literal.h"
#include "runtime/term/input.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/memo_text.h"

namespace framework {

using namespace rt::core::literals;
using rt::widgets::MemoAnswer;
using rt::widgets::MemoEditor;
using rt::widgets::MemoStatus;

namespace {

using rt::term::input;
using rt::term::screen;

constexpr std::string_view kDefaultColour = "N/W,N/G,N";
constexpr int kPopUpKey = rt::term::K_ALT_T;

//! What the filter and the bar clicks need of the window that is up. The
//! result outlives the call: the draw mode hands back the one before it.
struct MemoWindowState {
  int result = 0;
  MemoMode mode = MemoMode::view;
  std::vector<Recolouring> marks;
  Menu bar;
  //! Where the editor writes, in the memo window's coordinates.
  rt::term::Rect text_area;
};

MemoWindowState& memo_state() {
  static MemoWindowState s;
  return s;
}


bool editable(MemoMode mode) { return mode == MemoMode::edit || mode == MemoMode::edit_hint; }

//! Bar rows the mode adds inside the window above its bottom frame line.
int extra_rows(MemoMode mode) {
  switch (mode) {
    case MemoMode::view_bar:
    case MemoMode::view_opt_out:
    case MemoMode::edit: return 1;
    case MemoMode::edit_hint: return 2;
    default: return 0;
  }
}

MenuItem bar_item(std::string text, MenuKey key, int level) {
  return MenuItem{std::move(text), key, true, false, level};
}

Menu mode_bar(MemoMode mode) {
  using namespace rt::term;
  Menu bar;
  switch (mode) {
    case MemoMode::draw: break;
    case MemoMode::view:
    case MemoMode::view_bar: bar.push_back(bar_item("[Kilépés(Esc)]"_852, K_ESC, 0)); break;
    case MemoMode::view_opt_out:
      bar.push_back(bar_item("[&Ez az információ ne jelenjen meg többet]"_852, K_ALT_E, -1));
      bar.push_back(bar_item("[Kilépés(Esc)]"_852, K_ESC, 0));
      break;
    case MemoMode::edit_hint:
      bar.push_back(bar_item(
          "Aktuális fordulónap szövegbe illesztése <fordulonap> kifejezés beírásával történik.]"_852, {}, -2));
      [[fallthrough]];
    case MemoMode::edit:
      bar.push_back(bar_item("[Insert mód (Ins)]"_852, K_INS, -1));
      bar.push_back(bar_item("[Törlés(Del)]"_852, K_DEL, -1));
      bar.push_back(bar_item("[Sor törlése(Ctrl-DEL)]"_852, K_CTRL_DEL, -1));
      bar.push_back(bar_item("[Mentés(F10)]"_852, K_F10, 0));
      bar.push_back(bar_item("[Kilépés mentés nélkül(Esc)]"_852, K_ESC, 0));
      break;
  }
  return bar;
}

void draw_marks() {
  const MemoWindowState& st = memo_state();
  if (st.marks.empty()) return;
  const rt::term::Rect& r = st.text_area;
  SZINTCSEREL(r.top, r.left, r.bottom, r.right, st.marks);
}

//! Puts back what a MEMO call changed of the program's state, also when an
//! error leaves it: the previous window's state for a nested call, the event
//! mask and the cursor.
class MemoScope {
 public:
  MemoScope()
      : saved_(std::move(memo_state())),
        mask_(input().set_event_mask(rt::term::kEventAll)),
        cursor_(screen().set_cursor(rt::term::CursorShape::normal)) {
    memo_state().result = saved_.result;
  }
  ~MemoScope() {
    const int result = memo_state().result;
    memo_state() = std::move(saved_);
    memo_state().result = result;
    input().set_event_mask(mask_);
    screen().set_cursor(cursor_);
  }
  MemoScope(const MemoScope&) = delete;
  MemoScope& operator=(const MemoScope&) = delete;

 private:
  MemoWindowState saved_;
  int mask_;
  rt::term::CursorShape cursor_;
};

}  // namespace

MemoArea centred_memo_area(int top, int bottom, int width) {
  if (width == 0) width = 70;
  const int left = (screen().max_col() - width) / 2;
  return {top, left, bottom, left + width};
}

int MEMO(std::string& text, const MemoSpec& geometry) {
  rt::term::Screen& s = screen();
  MemoScope scope;
  MemoWindowState& st = memo_state();
  st.mode = geometry.mode;
  st.marks = geometry.marks;
  st.bar.clear();

  MemoArea area = geometry.area.value_or(MemoArea{s.max_row() - 15, 5, s.max_row() - 4, s.max_col() - 5});
  const bool draw_only = geometry.mode == MemoMode::draw;
  std::optional<rt::term::SavedRegion> whole;
  if (!draw_only) {
    whole = s.save_screen();
    for (int offset = -3; offset <= 0; ++offset) MENUSORT(offset);
  }
  if (geometry.mode == MemoMode::view) {
    // A short text gets a window of its own height, whatever the area asked.
    const int lines = rt::widgets::memo_line_count(text, area.right - area.left - 1) + 1;
    if (lines < area.bottom - area.top - 1) area.bottom = area.top + lines + 1;
  }

  const int extra = extra_rows(geometry.mode);
  WindowSpec ws;
  ws.top = area.top;
  ws.left = area.left;
  ws.height = area.bottom - area.top - 1 + extra;
  ws.width = area.right - area.left - 1;
  if (!geometry.framed) ws.frame = "NEM";
  ws.title = geometry.title;
  ws.colour = geometry.colour;
  if (geometry.colour == kDefaultColour) {
    ws.frame_colour = "N/W";
    ws.title_colour = "W/N*";
  }
  ws.save_bottom_rows = false;
  const WindowHandle window = WINDOWOPEN(ws);

  st.text_area = {1, 1, s.max_row() - 1 - extra, s.max_col() - 1};
  MemoEditor editor(st.text_area.top, st.text_area.left, st.text_area.bottom, st.text_area.right, text,
                    editable(geometry.mode));
  try {
    if (draw_only) {
      editor.display();
    } else {
      st.bar = mode_bar(geometry.mode);
      if (geometry.mode == MemoMode::view)
        MENUSOR(st.bar, "DEFAULTZOLD");
      else
        MENUSOR(st.bar);
      editor.set_filter(MEMOFG);
      editor.run();
    }
  } catch (...) {
    WINDOWCLOSE(window);
    if (whole) s.restore_region(*whole);
    throw;
  }
  text = editor.text();

  if (draw_only) {
    // The text stays where it was drawn, over whatever the window covered.
    const rt::term::SavedRegion drawn = s.save_region(0, 0, s.max_row(), s.max_col());
    WINDOWCLOSE(window);
    s.restore_region(drawn);
  } else {
    WINDOWCLOSE(window);
    s.restore_region(*whole);
  }
  return st.result;
}

void MEMOESEMENY(int& key) {
  using namespace rt::term;
  Menu& bar = memo_state().bar;
  if (key < K_MOUSEMOVE) {
    MENUABLAKTOROL(bar);
    return;
  }
  const int index = MENUELEM(bar);
  MenuItem* item = index > 0 ? &bar[static_cast<std::size_t>(index - 1)] : nullptr;
  const bool choosable = item && item->key.is_code();
  if ((key == K_LBUTTONUP || key == K_LDBLCLK) && choosable) {
    if (item->key.code() == kPopUpKey)
      MENUABLAK(bar, false);
    else
      key = item->key.code();
    return;
  }
  if (key == K_MOUSEMOVE && !input().left_down()) {
    // The item under the mouse is the only focused one.
    for (int i = 1; i <= static_cast<int>(bar.size()); ++i)
      if (i != index && bar[static_cast<std::size_t>(i - 1)].focused) MENUSZINEZ(bar, i, MenuState::alap);
    if (choosable) {
      MENUSZINEZ(bar, index, MenuState::fokusz);
      if (item->key.code() == kPopUpKey) MENUABLAK(bar, false);
    }
    return;
  }
  if (key == K_LBUTTONUP) MENUABLAKTOROL(bar);
}

MemoAnswer MEMOFG(MemoEditor& /*editor*/, MemoStatus status, int key) {
  using namespace rt::term;
  if (status == MemoStatus::init) return MemoAnswer::proceed();
  if (status != MemoStatus::idle) MEMOESEMENY(key);
  draw_marks();
  if (status == MemoStatus::idle) return MemoAnswer::proceed();

  MemoWindowState& st = memo_state();
  if ((key >= 32 && key <= 256) || key == K_ENTER) return MemoAnswer::take_as_text();
  switch (key) {
    case K_ALT_E:
      if (st.mode != MemoMode::view_opt_out) break;
      st.result = 1;
      return MemoAnswer::save();
    case K_F10:
    case K_ALT_W: st.result = 1; return MemoAnswer::save();
    case K_ESC: st.result = 0; return MemoAnswer::abort();
    // A click on their bar items comes as a mouse event: do what the key does.
    case K_DEL:
    case K_INS: return MemoAnswer::perform(key);
    case K_CTRL_DEL: return MemoAnswer::perform(K_CTRL_Y);
    default: break;
  }
  return MemoAnswer::proceed();
}

MemoAnswer ALAPMEMOFG(bool& KILEP, MemoStatus status, int key) {
  using namespace rt::term;
  if (status == MemoStatus::init || status == MemoStatus::idle) return MemoAnswer::proceed();
  switch (key) {
    case K_F10:
    case K_ALT_W: KILEP = true; return MemoAnswer::save();
    case K_ESC: KILEP = false; return MemoAnswer::abort();
    default: return MemoAnswer::proceed();
  }
}

}  // namespace framework
