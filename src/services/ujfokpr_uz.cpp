// The bottom bar of the input forms: which of "from the list", OK, store and leave a form
// offers, with F3 bound to the code-field picker while the list item is live.
#include "services/ujfokpr_uz.h"

#include "framework/kodbe.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"

namespace services {

namespace {

using namespace rt::core::literals;
using framework::MenuItem;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_F3;

MenuItem item(std::string text, framework::MenuKey key, int level = 0) {
  return MenuItem{std::move(text), key, true, false, level};
}
MenuItem list_item(int level = 0) { return item("[Listából(F3)]"_852, K_F3, level); }
MenuItem ok_item() { return item("[ (OK) ]", K_ENTER); }
MenuItem store_item() { return item("[Nyugtázás(F10)]"_852, K_F10); }
MenuItem esc_item() { return item("[Kilépés(Esc)]"_852, K_ESC); }

// The list item of the bar turned on or off, with F3 following it.
void list_live(framework::Menu& bar, bool live) {
  framework::bind_kodbe_f3(live);
  for (MenuItem& m : bar)
    if (m.key == framework::MenuKey(K_F3)) m.active = live;
}

}  // namespace

bool UZ(int mode, framework::Menu& bar) {
  switch (mode) {
    case 0:
      bar = {list_item(), ok_item(), esc_item()};
      framework::bind_kodbe_f3(true);
      break;
    case 1:
      list_live(bar, false);
      break;
    case 2:
      list_live(bar, true);
      break;
    case 4:
      bar = {ok_item(), store_item(), esc_item()};
      break;
    case 5:
      bar = {list_item(-1), item("[Tovább bontható számlánál * a számlaszám végére]"_852, {}, -1), ok_item(),
             esc_item()};
      framework::bind_kodbe_f3(true);
      break;
    case 6:
      bar = {list_item(), ok_item(), store_item(), esc_item()};
      framework::bind_kodbe_f3(true);
      break;
    default:
      break;
  }
  framework::GETMENUSOR(bar);
  return true;
}

}  // namespace services
