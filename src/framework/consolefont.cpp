/*
 * Keeps the console at 45 rows by 100 columns in a font remembered for each machine. At start
 * CONSOLE_ABLAK sets the code page and size, has tconsolefont read its row of console.dbf, and
 * applies the font, shrinking it until the window is large enough. With the dialog flag it lets
 * the user change the font live and then asks whether to store it. The console calls go through
 * console(), which gives null without a terminal, and each access to the table is a dbopen paired
 * with a dbclose.
 */
#include "framework/consolefont.h"

#include <chrono>
#include <thread>
#include <utility>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace framework {

using namespace rt::core::literals;
using rt::term::ConsoleStatus;

namespace {

// Both the size asked of the console and the measure of success: a font counts as fitting when the
// console still has at least this many rows and columns.
constexpr int kRows = 45;
constexpr int kCols = 100;
constexpr int kMinSize = 6;
constexpr int kDefaultSize = 18;
constexpr const char* kDefaultFace = "Lucida Console";

// Null without a terminal, so each caller tests it and reports failure or no value instead.
rt::term::Console* console() { return rt::term::has_terminal() ? &rt::term::terminal().console() : nullptr; }

// Any status other than not_supported counts as success.
bool done(ConsoleStatus s) { return s != ConsoleStatus::not_supported; }

std::optional<std::array<int, 8>> rect_pair(const std::optional<rt::term::Rect>& r) {
  if (!r) return std::nullopt;
  // The four edges are given twice in the order top, left, bottom, right; center() reads just the
  // first four.
  return std::array<int, 8>{r->top, r->left, r->bottom, r->right, r->top, r->left, r->bottom, r->right};
}

}  // namespace

// ==== Native console operations ===========================================================

int SETCONSOLEFONT(std::string_view face, int size, bool bold) {
  rt::term::Console* c = console();
  if (c == nullptr) return 0;
  c->set_font(face.empty() ? std::string_view(kDefaultFace) : face, size, bold);
  c->set_size(kRows, kCols);
  // The size is read back, because the console may grant less than it was asked for: 44 rows by
  // 100 columns gives 0, and load() then tries a smaller font.
  const ConsoleSize now = GETCONSOLESIZE();
  return now.rows >= kRows && now.cols >= kCols ? 1 : 0;
}

bool SETCONSOLECP(int input_cp, int output_cp) {
  rt::term::Console* c = console();
  return c != nullptr && done(c->set_code_page(input_cp, output_cp));
}

bool SETCONSOLEMODE(unsigned set_bits, unsigned clear_bits) {
  rt::term::Console* c = console();
  return c != nullptr && done(c->set_input_mode(set_bits, clear_bits));
}

bool DISABLERESIZE() {
  rt::term::Console* c = console();
  return c != nullptr && done(c->disable_resize());
}

ConsoleSize GETCONSOLESIZE() {
  rt::term::Console* c = console();
  if (c == nullptr) return {};
  const rt::term::Size s = c->size();
  return {s.rows, s.cols};
}

std::optional<std::array<int, 8>> GETCONSOLERECT() {
  rt::term::Console* c = console();
  return c != nullptr ? rect_pair(c->window_rect()) : std::nullopt;
}

std::optional<std::array<int, 8>> GETDESKTOPRECT() {
  rt::term::Console* c = console();
  return c != nullptr ? rect_pair(c->desktop_rect()) : std::nullopt;
}

bool MOVECONSOLE(int top, int left) {
  rt::term::Console* c = console();
  return c != nullptr && done(c->move_window(top, left));
}

std::optional<int> GETSYSTEMMETRICS(int index) {
  rt::term::Console* c = console();
  return c != nullptr ? c->system_metric(index) : std::nullopt;
}

// ==== The console font ========================================================================

tconsolefont::tconsolefont() : tconsolefont(MACHINE_ID()) {}

tconsolefont::tconsolefont(std::string machine) : machine_(std::move(machine)) {}

int tconsolefont::apply() { return SETCONSOLEFONT(facename, fontsize, bold); }

// Opens the font table and remembers the selected area and the two automatic index settings. On
// success the settings are put back at once, but the table's area stays selected until the caller
// hands the result to dbclose. On failure everything is undone here and the caller gets nothing to
// close.
std::optional<ConsoleDb> tconsolefont::dbopen() {
  auto& ws = rt::dbf::workspace();
  ConsoleDb db;
  db.previous_area = ws.current_number();
  db.previous_auto_open = rt::dbf::auto_open_index();
  db.previous_auto_order = rt::dbf::auto_order();
  // Both settings must be on before the open, so that the index comes with the table and
  // area.index() has something to return.
  rt::dbf::set_auto_open_index(true);
  rt::dbf::set_auto_order(true);
  try {
    ws.select(0);
    rt::dbf::WorkArea& area = ws.open(program_folder() / "console.dbf", "CONSOLE");
    db.area = area.number();
    db.index = area.index();
    // The searches by machine need an active order; when none is active, the tag on MACHINE is
    // created and selected here.
    if (db.index != nullptr && db.index->order_number() == 0) {
      db.index->index().create_tag("CONSOLE", "MACHINE");
      db.index->set_order("CONSOLE");
    }
  } catch (const rt::core::RuntimeError&) {
    // A null index marks the failure for the test below, also when the table itself was already
    // open; dbclose then closes that area.
    db.index = nullptr;
  }
  if (db.index == nullptr) {
    dbclose(db);
    return std::nullopt;
  }
  rt::dbf::set_auto_open_index(db.previous_auto_open);
  rt::dbf::set_auto_order(db.previous_auto_order);
  return db;
}

void tconsolefont::dbclose(ConsoleDb& db) {
  auto& ws = rt::dbf::workspace();
  // The pointer is dropped before its area closes, and the area number is zeroed after, so a
  // second call would not close anything again. The earlier selection comes back last.
  db.index = nullptr;
  if (db.area != 0) ws.close(db.area);
  db.area = 0;
  rt::dbf::set_auto_open_index(db.previous_auto_open);
  rt::dbf::set_auto_order(db.previous_auto_order);
  ws.select(db.previous_area);
}

namespace {

// This workstation's row, else the DEFAULT row; false when neither exists. A seek that fails
// (a damaged index) gives way to a search record by record.
bool find_row(ConsoleDb& db, const std::string& machine) {
  rt::dbf::WorkArea& area = db.index->area();
  try {
    return db.index->seek(machine, true) || db.index->seek("DEFAULT", true);
  } catch (const rt::core::RuntimeError&) {
  }
  // The whole table is searched for the machine before DEFAULT is tried, so a DEFAULT row standing
  // earlier does not win over the machine's own. Trailing blanks of the field are cut before the
  // comparison.
  for (const std::string& wanted : {machine, std::string("DEFAULT")}) {
    for (std::uint32_t r = 1; r <= area.record_count(); ++r) {
      area.go_to(r);
      if (!area.deleted() && rt::core::rtrim(area.get("MACHINE").as_text()) == wanted) return true;
    }
  }
  area.go_to(0);
  return false;
}

}  // namespace

int tconsolefont::load() {
  // The defaults go in first, so they hold when the table does not open or has no matching row.
  facename = kDefaultFace;
  fontsize = kDefaultSize;
  bold = false;
  autocenter = false;
  std::optional<ConsoleDb> db = dbopen();
  if (!db) return 1;
  try {
    if (find_row(*db, machine_)) {
      rt::dbf::WorkArea& area = db->index->area();
      const std::string face = rt::core::rtrim(area.get("FACENAME").as_text());
      const int size = static_cast<int>(area.get("FONTSIZE").as_number());
      facename = face.empty() ? kDefaultFace : face;
      // A blank face or a size of 0 in the row stands for the default of that field alone.
      fontsize = size == 0 ? kDefaultSize : size;
      bold = area.get("BOLD").as_bool();
      autocenter = area.get("AUTOCENTER").as_bool();
    }
  } catch (const rt::core::RuntimeError&) {
    // A damaged row reads as no row: the defaults.
  }
  // The table is closed before the font is applied, so no area stays open during the console
  // calls.
  dbclose(*db);

  int result = apply();
  while (result == 0 && fontsize > kMinSize) result = zoom_out();
  if (autocenter) center();
  return result;
}

bool tconsolefont::save() {
  std::optional<ConsoleDb> db = dbopen();
  if (!db) return true;
  try {
    rt::dbf::WorkArea& area = db->index->area();
    // Only the machine's own key is sought, so settings that came from the DEFAULT row are stored
    // as a new row for this machine.
    if (!db->index->seek(machine_, true)) area.append_blank();
    // Only the font store waits silently: nobody holds a console row for long.
    while (!area.lock_record()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    area.put("MACHINE", rt::core::Value(machine_));
    area.put("FACENAME", rt::core::Value(facename));
    area.put("FONTSIZE", rt::core::Value::number(fontsize));
    area.put("BOLD", rt::core::Value(bold));
    area.put("AUTOCENTER", rt::core::Value(autocenter));
    area.unlock();
  } catch (...) {
    // The caller's area and index settings have to be restored before the error travels on.
    dbclose(*db);
    throw;
  }
  dbclose(*db);
  return true;
}

// With check set, refuses to grow past the screen: no value is returned and the size stays. If a
// metric is unknown, the test is skipped. Otherwise the larger size is kept even when the result
// is 0.
std::optional<int> tconsolefont::zoom_in(bool check) {
  if (check) {
    const auto maximised = GETSYSTEMMETRICS(62), caption = GETSYSTEMMETRICS(4), border = GETSYSTEMMETRICS(6),
               frame = GETSYSTEMMETRICS(33);
    if (maximised && caption && border && frame) {
      // With metrics 1000, 20, 1 and 8 the usable height is 1000 - 20 - 2 * 9 = 962. Size 20 may
      // grow, since 45 * 21 = 945, but size 21 may not, since 45 * 22 = 990.
      const int usable = *maximised - *caption - 2 * (*border + *frame);
      if (kRows * (fontsize + 1) > usable) return std::nullopt;
    }
  }
  ++fontsize;
  const int result = apply();
  if (autocenter) center();
  return result;
}

int tconsolefont::zoom_out() {
  // The size does not go below 6; at 6 the same font is simply applied again.
  fontsize = std::max(kMinSize, fontsize - 1);
  const int result = apply();
  if (autocenter) center();
  return result;
}

// An argument left out keeps its field, so the dialog can change the weight alone. The size is
// taken as given, without the lower limit of zoom_out.
int tconsolefont::set(std::optional<std::string> face, std::optional<int> size, std::optional<bool> bold_) {
  if (face) facename = std::move(*face);
  if (size) fontsize = *size;
  if (bold_) bold = *bold_;
  const int result = apply();
  if (autocenter) center();
  return result;
}

tconsolefont& tconsolefont::center() {
  const auto window = GETCONSOLERECT();
  const auto desktop = GETDESKTOPRECT();
  if (window && desktop) {
    const int height = (*window)[2] - (*window)[0], width = (*window)[3] - (*window)[1];
    const int desk_height = (*desktop)[2] - (*desktop)[0], desk_width = (*desktop)[3] - (*desktop)[1];
    // Half of the spare space goes on each side: a window 900 high on a desktop 1080 high gets top
    // 90. If either rectangle is unknown, the window is not moved.
    MOVECONSOLE((desk_height - height) / 2, (desk_width - width) / 2);
  }
  return *this;
}

// ==== The set-up and the dialog ================================================================

namespace {

// Opens and closes the table once through the owner-scoped layer, so that the catalogue
// rebuilds a missing index file. A missing or locked table never stops the program.
void touch_table() {
  try {
    rt::core::ErrorsCaught handled_here;
    OwnerScope("CONSOLE_ABLAK").open("console", program_folder());
  } catch (const rt::core::RuntimeError&) {
  }
}

void set_screen_mode() {
  if (rt::term::Console* c = console()) c->set_size(kRows, kCols);
}

// Lets the user try fonts on the live console and stores nothing until the question at the end.
// Answering N leaves the tried font on the screen but not in the table.
void font_dialog() {
  auto& term = rt::term::terminal();
  auto& input = term.input();
  const KeepSelection keep;
  touch_table();
  set_screen_mode();
  tconsolefont font;
  font.load();
  // Remembered after load(), so a size that load() itself reduced does not count as a change by
  // the user.
  const std::string face = font.facename;
  const int size = font.fontsize;
  const bool was_bold = font.bold;

  // Mouse and wheel events must reach inkey() for the dialog; the caller's mask is put back once
  // the window is closed.
  const int previous_mask = input.set_event_mask(rt::term::kEventAll);
  WindowSpec geometry;
  geometry.top = 4;
  geometry.left = 35;
  geometry.height = 7;
  geometry.width = 60;
  geometry.colour = "N+/W";
  geometry.frame_colour = "W/N*";
  geometry.save_bottom_rows = false;
  {
    ScopedWindow window(geometry);
    auto& screen = term.screen();
    const std::string colour = SZIN(std::string_view("W/N*"));
    screen.say(2, 1, "Ablakméret beállítás => scroll(görgő) vagy "_852);
    screen.say(3, 1, "Normál/félkövér betűtípus váltás => bal/jobb egérgomb, "_852);
    screen.say(5, 1, std::string(58, '\xC4'));
    screen.say(6, 1, "Kilépés-Esc"_852);
    SZIN(std::string_view(colour));

    for (int key = input.inkey(); key != rt::term::K_ESC; key = input.inkey()) {
      switch (key) {
        case rt::term::K_UP:
        case rt::term::K_MWFORWARD:
        case rt::term::K_PGUP:
          // Growing is not checked against the screen metrics here.
          font.zoom_in(false);
          break;
        case rt::term::K_DOWN:
        case rt::term::K_MWBACKWARD:
        case rt::term::K_PGDN:
          font.zoom_out();
          break;
        case rt::term::K_LEFT:
        case rt::term::K_LBUTTONDOWN:
        case rt::term::K_LDBLCLK:
          font.set(std::nullopt, std::nullopt, false);
          break;
        case rt::term::K_RIGHT:
        case rt::term::K_RBUTTONDOWN:
        case rt::term::K_RDBLCLK:
          font.set(std::nullopt, std::nullopt, true);
          break;
        default:
          break;
      }
      // This test stands outside the switch so that its break leaves the key loop; the question
      // about saving still follows.
      if (key == rt::term::K_ALT_T) {
        set_trace(true);
        break;
      }
      set_screen_mode();
    }

    if (font.facename != face || font.fontsize != size || font.bold != was_bold) {
      const std::vector<Answer> answers{{"[Menti a beállítást (I)]"_852, "I", -1},
                                        {"[Nem menti (N)]", "N", -1},
                                        {"[Visszaáll az alap beállításra (A)]"_852, "A", -1}};
      const MenuKey choice = W_KERDES(22, "Válasszon!"_852, answers);
      if (choice == MenuKey("I")) {
        font.save();
      } else if (choice == MenuKey("A")) {
        // Only the size returns to 18; the face and weight chosen in the dialog stay and are saved
        // with it.
        font.set(std::nullopt, kDefaultSize, std::nullopt);
        font.save();
      }
    }
  }
  input.set_event_mask(previous_mask);
}

}  // namespace

void CONSOLE_ABLAK(bool dialog) {
  if (!rt::term::has_terminal()) return;
  if (dialog) {
    font_dialog();
    return;
  }
  // The table is touched before load() opens it, so that load() finds the index already rebuilt.
  touch_table();
  // The program's screen texts are bytes of code page 852, so input and output are both set to it.
  SETCONSOLECP(852, 852);
  set_screen_mode();
  // The object is temporary: the settings live on in the console, and the dialog reads them from
  // the table again.
  tconsolefont().load();
  // Mouse input on, quick-edit selection off.
  SETCONSOLEMODE(0x50, 0);
  // Must follow the call above, which sets 0x40 along with 0x10; this one clears 0x40 and keeps
  // 0x10.
  SETCONSOLEMODE(0x10, 0x40);
  set_screen_mode();
}

}  // namespace framework
