// The user manual, its print preview and the list languages from the menus, and the help key of
// the master-data screens, through the real start-up in a program folder of the shipped tables.
#include <string>
#include <vector>

#include "shell_fixture.h"

namespace shell::testing {
namespace {

using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F1;
using rt::term::K_F10;
using rt::term::K_F2;

class ManualMenuTest : public ShellTest {
 protected:
  ManualMenuTest() { log_in_without_window(); }
  //! The work tables left in the manual folder.
  std::vector<std::string> work_tables() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir() / "KONYV")) {
      std::string name = e.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name.starts_with("MN")) out.push_back(name);
    }
    return out;
  }
};

TEST_F(ManualMenuTest, TheManualOpensFromTheSystemMenuAndItsPreviewShowsTheJustifiedText) {
  type("4");
  keys({K_ENTER});  // the manual
  keys({K_DOWN});   // the text box follows the row
  keys({K_F10});    // the print form in the preview
  keys({K_F2});     // the RTF document's name...
  keys({K_ESC});    // ...left, and the print called off: no document
  type("I");
  keys({K_ESC});    // the preview
  keys({K_ESC});    // the manual
  leave();
  EXPECT_EQ(run(), 0);

  const std::size_t browser = first_wait_showing("[Nyomtatás(F10)]");
  ASSERT_LT(browser, wait_count());
  EXPECT_TRUE(shows(browser, "Felhasználói kézikönyv"));
  EXPECT_TRUE(at(browser, 4, 2, "1.       │ A program célja"));
  EXPECT_TRUE(at(browser, 25, 6, "A program kettős könyvvitelt vezet"));
  EXPECT_TRUE(at(browser + 1, 25, 6, "Indításkor a program ellenőrzi")) << "the box shows the current chapter";

  const std::size_t preview = first_wait_showing("Dokumentum előnézet");
  ASSERT_LT(preview, wait_count());
  EXPECT_TRUE(shows(preview, "[Nyomtatóra, PDF is(F10)]"));
  EXPECT_TRUE(shows(preview, "[.RTF -Word- nyomatási forma(F2)"));
  EXPECT_TRUE(shows(preview, "1. A program célja"));
  // The first paragraph's second line, justified to 89: its first gaps widened, its last word
  // at the edge of the column of 89 that starts at column 4.
  std::size_t second = 0;
  for (std::size_t row = 0; row < wait(preview).size() && !second; ++row)
    if (at(preview, static_cast<int>(row), 4, "ügyfélcég  könyveit  kezeli:  minden cég")) second = row;
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(at(preview, static_cast<int>(second), 4 + 89 - 6, "táblák"));
  EXPECT_TRUE(at(preview, static_cast<int>(second) + 1, 4, "(kódtáblák, listák fordításai, nyomtatványsorok) az etalon mappában. "))
      << "a paragraph's last line keeps its single blanks";
  EXPECT_TRUE(shows(preview + 1, "1. A program célja")) << "F2 leaves the preview on its first rows";
  EXPECT_TRUE(work_tables().empty()) << "the print form's work table is deleted";
}

TEST_F(ManualMenuTest, TheServiceMenuNamesTheListLanguages) {
  type("3");
  keys({K_ENTER});  // the service sub-menu
  type("2");
  keys({K_ENTER});  // list languages
  type("English");
  keys({K_ENTER, K_ENTER, K_ENTER});
  keys({K_ESC});  // the translation browse
  keys({K_ESC});  // the sub-menu
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("Listák nyelvezete / fordítás"));
  EXPECT_TRUE(ever_showed("Nyelv megadása:"));
  EXPECT_NE(read("PARAM.INI").find("nyelv1=English"), std::string::npos) << read("PARAM.INI");
}

TEST_F(ManualMenuTest, TheHelpKeyOfEachMasterDataScreenOpensItsChapter) {
  add_company("KVK", "Könyvelő Kft.");
  struct Case {
    const char* screen;
    std::vector<std::string> to_screen;  // typed from the company menu; "\n" is Enter
    int escapes;                          // from the screen back to the company menu
    const char* chapter_text;             // the start of the chapter's text
  };
  const std::vector<Case> cases = {
      {"partners", {"4", "\n", "2", "\n"}, 2, "A vevő és szállító analitika törzs"},
      {"posting templates", {"4", "\n", "3", "\n", "\n"}, 3, "A gazdasági esemény egy naplóhoz"},
      {"journals", {"4", "\n", "4", "\n"}, 2, "Minden tétel egy naplóba tartozik."},
      {"project numbers", {"4", "\n", "6", "\n"}, 2, "A témaszámok listájában Ins"},
      {"VAT categories", {"4", "\n", "9", "\n"}, 2, "Az ÁFA kulcsok és az ÁFA kategóriák"},
      {"VAT rates", {"4", "\n", "0", "\n"}, 2, "Az ÁFA kulcsok és az ÁFA kategóriák"},
  };
  for (const Case& c : cases) {
    open_company("KVK");
    for (const std::string& step : c.to_screen) {
      if (step == "\n") keys({K_ENTER});
      else type(step);
    }
    keys({K_F1, K_ESC});
    for (int i = 0; i < c.escapes; ++i) keys({K_ESC});
    keys({K_ESC});  // the company menu
    leave();
    EXPECT_EQ(run(), 0) << c.screen;
    // The chapter in the memo window: its text right after the window's frame.
    EXPECT_TRUE(ever_showed("║" + std::string(c.chapter_text))) << c.screen;
  }
  // The company register lies on the system menu.
  type("2");
  keys({K_ENTER, K_F1, K_ESC, K_ESC});
  leave();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(ever_showed("║A rendszermenü 2 - Cégek állománya pontja"));
}

}  // namespace
}  // namespace shell::testing
