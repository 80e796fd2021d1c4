// The balance letters from the company menu by keys ("2 - Listák /lekérdezések" → "9 -
// Folyószámla egyeztető levél"), on a company with a part-paid sale, a purchase paid in full and
// a partner with a euro and a forint invoice: the partner choice and date, the browse and its
// blank amounts, the invoice detail, the filter, the print dialogue with its RTF output, and the
// letter texts with their refusals, steps and deletion, read back from `flevel`.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../runtime/print/print_tools.h"
#include "ledger/ekozlo_kepernyo.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "shell_fixture.h"

namespace ledger::testing {
namespace {

using rt::term::K_CTRL_Y;
using rt::term::K_DEL;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F10;
using rt::term::K_F2;
using rt::term::K_F4;
using rt::term::K_F5;
using rt::term::K_HOME;
using rt::term::K_INS;

//! One `flevel` row as the test compares it: KOD|NYELV|MEGJ|M1|M3|M6|the first 8 characters of M5.
using EkozloMenuVersion = std::string;

//! The terminal of a run during which another workstation acts once: the first time the program
//! waits with `cue` on the screen, `act` runs, as that workstation's write between two keys.
class EkozloOtherStationBackend : public shell::testing::WaitRecordingBackend {
 public:
  EkozloOtherStationBackend(std::string cue, std::function<void()> act)
      : WaitRecordingBackend({45, 100}), cue_(rt::core::utf8_to_cp852(cue)), act_(std::move(act)) {}
  std::optional<rt::term::InputEvent> read_event(std::chrono::milliseconds timeout) override {
    for (int r = 0; act_ && timeout.count() > 0 && r < size().rows; ++r)
      if (raw_line(r).find(cue_) != std::string::npos) {
        std::exchange(act_, nullptr)();
        break;
      }
    return WaitRecordingBackend::read_event(timeout);
  }

 private:
  std::string cue_;
  std::function<void()> act_;
};

const std::string kEkozloShippedTexts = "Egyenlegközlő levél|Folyószámla|Számlázott összeg|Tisztelt";
const std::string kEkozloShipped = "*|magyar|Alapértelmezett szöveg|" + kEkozloShippedTexts;

class EkozloMenuTest : public shell::testing::ShellTest {
 protected:
  EkozloMenuTest() {
    add_company("EKL", "Levél Kft.");
    add_company_rows("EKL", "vsz",
                     {{{"KOD", "ADOS"}, {"NEV", "Adós {Árvíztűrő} tükörfúrógép\\ ŐŰ őű"}},
                      {{"KOD", "MAGAN"}, {"NEV", "Magán Bt."}},
                      {{"KOD", "DEVIZ"}, {"NEV", "Deviza Zrt."}}});
    struct Entry {
      const char* id;
      const char* naplo;
      const char* kelte;
      const char* hivszam;
      const char* kod;
      const char* debit;
      const char* credit;
      const char* ft;
      const char* dnem;
      const char* cur;
    };
    for (const Entry& e : {Entry{"000001", "E00", "20251010", "A1", "ADOS", "311", "911", "12700", "HUF", "0"},
                           Entry{"000002", "B00", "20251101", "A1", "ADOS", "384", "311", "5000", "HUF", "0"},
                           Entry{"000003", "S00", "20251015", "M1", "MAGAN", "521", "454", "10000", "HUF", "0"},
                           Entry{"000004", "B00", "20251120", "M1", "MAGAN", "454", "384", "10000", "HUF", "0"},
                           Entry{"000005", "E00", "20251012", "D1", "DEVIZ", "311", "911", "4000", "EUR", "10"},
                           Entry{"000006", "E00", "20251013", "D2", "DEVIZ", "311", "911", "1000", "HUF", "0"}}) {
      add_company_rows("EKL", "tetel",
                       {{{"TAZON", e.id},
                         {"NAPLO", e.naplo},
                         {"KONYVTIPUS", "S"},
                         {"KELTE", e.kelte},
                         {"KONYVELES", e.kelte},
                         {"HIVSZAM", e.hivszam},
                         {"KOD", e.kod},
                         {"DNEM", e.dnem},
                         {"BIZSZAM", std::string("SZ-") + e.id}}});
      add_company_rows("EKL", "tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", e.ft}, {"DERTEK", e.cur}}});
      add_company_rows("EKL", "kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", e.ft}, {"DERTEK", e.cur}}});
    }
  }

  //! From the system menu into the letters' menu of company EKL.
  void into_letters() {
    open_company("EKL");
    type("2");
    keys({K_ENTER});
    type("9");
    keys({K_ENTER});
  }
  //! From the letters' menu out of the program.
  void out_of_letters() {
    keys({K_ESC, K_ESC, K_ESC});
    leave();
  }
  //! Every partner chosen and today's balance date taken.
  void collect() {
    keys({K_ENTER});       // "Folyószámla egyeztetés"
    keys({K_INS, K_F10});  // every partner marked and confirmed
    keys({K_ENTER});       // "Fordulónap:" today
  }
  //! A new version by Ins in the letter texts, and LEVELMOD's three steps taken without change.
  void new_version(const std::string& code, const std::string& language) {
    keys({K_INS});
    type(code);
    keys({K_ENTER});
    type(language);
    keys({K_ENTER});
    type("Teszt");
    keys({K_ENTER});
    keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // M1 to M4
    keys({K_ESC});                               // M5's window left: not counted
    keys({K_ENTER, K_ENTER, K_ENTER});           // M6 to M8
    keys({K_ESC, K_ESC, K_ESC});                 // M9, M10, M11
    keys(std::vector<int>(7, K_ENTER));          // M13 to M19
  }

  //! Runs `use` on a table of the test's folder, opened apart from the program's areas and
  //! closed again; its index goes when `drop_index`, so the program's next open rebuilds it.
  template <class F>
  void on_table(const std::filesystem::path& file, F use, bool drop_index = false) const {
    auto& ws = rt::dbf::workspace();
    const int previous = ws.current_number();
    ws.select(0);
    use(ws.open(file, "EKTABLE", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false}));
    ws.close(ws.current_number());
    ws.select(previous);
    if (drop_index) std::filesystem::remove(std::filesystem::path(file).replace_extension(".cdx"));
  }

  //! The company's letter versions as the test compares them.
  std::vector<EkozloMenuVersion> versions() const {
    std::vector<EkozloMenuVersion> out;
    on_table(dir() / "EKL" / "flevel.dbf", [&](rt::dbf::WorkArea& area) {
      for (area.go_top(); !area.eof(); area.skip()) {
        if (area.deleted()) continue;
        auto t = [&](const char* f) { return rt::core::cp852_to_utf8(rt::core::alltrim(area.get(f).as_text())); };
        out.push_back(t("KOD") + "|" + t("NYELV") + "|" + t("MEGJ") + "|" + t("M1") + "|" + t("M3") + "|" + t("M6") +
                      "|" + rt::core::cp852_to_utf8(area.get("M5").as_text().substr(0, 8)));
      }
    });
    return out;
  }

  //! Deletes every row of a table of the company the reusable way, as another workstation would.
  void blank_rows(const std::string& table) const {
    on_table(
        dir() / "EKL" / (table + ".dbf"),
        [](rt::dbf::WorkArea& area) {
          for (area.go_top(); !area.eof(); area.skip()) {
            ASSERT_TRUE(area.lock_record());
            area.blank_and_delete();
            area.unlock();
          }
        },
        true);
  }

  //! The row of wait n that holds `needle`, as UTF-8; "" when none does.
  std::string row_with(std::size_t n, const std::string& needle) const {
    const std::string text = rt::core::utf8_to_cp852(needle);
    for (const std::string& row : wait(n))
      if (row.find(text) != std::string::npos) return rt::core::cp852_to_utf8(row);
    return {};
  }

  //! The print marks of the browse at each wait that shows it, "CODE*" or "CODE", a state
  //! listed once however many waits show it in a row.
  std::vector<std::string> mark_states() const {
    std::vector<std::string> out;
    for (std::size_t n = 0; n < wait_count(); ++n) {
      if (!shows(n, "Tartozik")) continue;
      std::string state;
      for (const char* code : {"ADOS", "DEVIZ", "MAGAN"}) {
        const std::string row = row_with(n, code);
        state += std::string(state.empty() ? "" : " ") + code +
                 (row.substr(0, row.find(code)).find('*') != std::string::npos ? "*" : "");
      }
      if (out.empty() || out.back() != state) out.push_back(state);
    }
    return out;
  }

  std::string read_binary(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  rt::core::FixedToday today_{rt::core::stod("20251231")};
};

// The browse shows each partner's totals, blank for the mixed currencies; F4's Del unmarks the
// sale and its partner's totals follow on leaving, the other partners untouched; F5 "Összes"
// marks everyone and re-marks the open invoices; F10 refuses while only the shipped text
// exists, and after a version is added by F2 writes the letters' RTF document.
TEST_F(EkozloMenuTest, TheBrowseDetailFilterAndPrintDialogueByKeys) {
  log_in_without_window();
  into_letters();
  collect();
  keys({K_F4, K_DEL, K_ESC});                      // ADOS's invoice unmarked
  keys({K_F5, K_DOWN, K_DOWN, K_ENTER, K_ENTER});  // "Összes", threshold 1
  keys({K_F10, K_ENTER});                          // no version of the company's own
  keys({K_F2});
  new_version("1", "magyar");
  keys({K_ESC});
  keys({K_F10});
  type("I");                // settled invoices printed
  keys({K_ENTER});          // the letter date: today
  keys({K_DOWN, K_ENTER});  // ".RTF -Word- nyomtatási forma"
  keys({K_CTRL_Y});
  type("levelek");
  keys({K_ENTER});
  keys({K_ESC});  // DOKSIKI
  keys({K_ESC});  // the browse
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");

  // The browse as first shown.
  const std::size_t browse = first_wait_showing("Tartozik");
  ASSERT_LT(browse, wait_count());
  EXPECT_TRUE(shows(browse, "Fordulónap: 2025.12.31")) << screen_text(browse);
  for (const char* heading : {"Ny.", "Partner", "Tartozik", "Követel"})
    EXPECT_TRUE(shows(browse, heading)) << heading << "\n" << screen_text(browse);
  const std::string ados = row_with(browse, "ADOS");
  EXPECT_NE(ados.find("*"), std::string::npos) << ados;
  EXPECT_NE(ados.find("Adós {Árvíztűrő} tükörfúrógép\\ ŐŰ"), std::string::npos) << ados;
  EXPECT_NE(ados.find("12,700.00"), std::string::npos) << ados;
  EXPECT_NE(ados.find("5,000.00"), std::string::npos) << ados;
  EXPECT_NE(ados.find("HUF"), std::string::npos) << ados;
  const std::string magan = row_with(browse, "MAGAN");
  EXPECT_NE(magan.find("10,000.00"), std::string::npos) << magan;
  EXPECT_EQ(magan.find("*"), std::string::npos) << magan;
  const std::string deviz = row_with(browse, "DEVIZ");
  EXPECT_EQ(deviz.find_first_of("0123456789", deviz.find("Zrt.")), std::string::npos)
      << "amounts of mixed currencies: " << deviz;

  // The invoice detail of the first partner.
  const std::size_t detail = first_wait_showing("Bizonylatszám");
  ASSERT_LT(detail, wait_count());
  const std::string invoice = row_with(detail, "SZ-000001");
  for (const char* cell : {"kimenő", "*", "2025.10.10", "12,700.00 HUF", "5,000.00 HUF"})
    EXPECT_NE(invoice.find(cell), std::string::npos) << cell << ": " << invoice;
  EXPECT_TRUE(shows(detail, "ADOS Adós {Árvíztűrő}")) << screen_text(detail);
  EXPECT_TRUE(shows(detail, "[Nyomtatásra összes(Ins)]"));
  // Back in the browse: the sale unmarked, so ADOS totals nothing; MAGAN as it was.
  const std::size_t after = detail + 2;
  ASSERT_LT(after, wait_count());
  EXPECT_TRUE(shows(after, "Tartozik")) << screen_text(after);
  EXPECT_EQ(row_with(after, "ADOS").find("12,700.00"), std::string::npos) << screen_text(after);
  EXPECT_NE(row_with(after, "ADOS").find("0.00"), std::string::npos) << screen_text(after);
  EXPECT_NE(row_with(after, "MAGAN").find("10,000.00"), std::string::npos) << screen_text(after);

  // The filter's window, then every partner marked and the sale's totals back.
  EXPECT_TRUE(ever_showed("Rendezetlen tételekkel rendelkező partnerek"));
  EXPECT_TRUE(ever_showed("Min. egyenleghatár :"));
  EXPECT_TRUE(ever_showed("a pénzügyi teljesítés egyenlege nem éri el a min. értékhatárt."));
  const std::size_t filtered = first_wait_showing("Nincs egyenlegközlő formátum kialakítva.");
  ASSERT_LT(filtered, wait_count());
  for (const char* code : {"ADOS", "MAGAN", "DEVIZ"})
    EXPECT_EQ(row_with(filtered, code).substr(0, 10).find("*") != std::string::npos, true) << code << "\n"
                                                                                           << screen_text(filtered);
  EXPECT_NE(row_with(filtered, "ADOS").find("12,700.00"), std::string::npos) << screen_text(filtered);

  // The print dialogue and its document: a letter for each marked partner.
  EXPECT_TRUE(ever_showed("Rendezett számla szerepeljen a listán ?"));
  EXPECT_TRUE(ever_showed("A levél készítésének dátuma:"));
  EXPECT_TRUE(ever_showed("Nyomtatóra, PDF is"));
  const std::filesystem::path document = dir() / "rtf" / "EKL" / "levelek.RTF";
  EXPECT_TRUE(ever_showed("A dokumentum neve: levelek.RTF"));
  ASSERT_TRUE(std::filesystem::exists(document));
  const std::string rtf = read_binary(document);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  for (const char* text : {"Lev\\'e9l Kft.", "Ad\\'f3s \\{\\'c1rv\\'edzt\\'fbr\\'f5\\}", "Mag\\'e1n Bt.", "Deviza Zrt.",
                           "SZ-000001", "SZ-000003", "SZ-000005"})
    EXPECT_NE(rtf.find(text), std::string::npos) << text;
  EXPECT_EQ(versions(), (std::vector<EkozloMenuVersion>{kEkozloShipped, "1|magyar|Teszt|" + kEkozloShippedTexts}));
}

// "Nyomtatóra, PDF is": the printed letters of the marked partners go to the PDF folder, each
// partner's letter with its own texts, and without the settled invoices when asked so.
TEST_F(EkozloMenuTest, ThePrinterOutputWritesTheMarkedPartnersLetters) {
  const std::filesystem::path pdf = dir() / "pdf";
  std::filesystem::create_directories(pdf);
  on_table(
      dir() / "info.dbf",
      [&](rt::dbf::WorkArea& info) {
        info.append_blank();
        info.put("NEV", rt::core::Value(std::string("MS_PDF")));
        info.put("TARTALOM", rt::core::Value(pdf.string()));
        info.unlock();
      },
      true);
  log_in_without_window();
  into_letters();
  collect();
  keys({K_F2});
  new_version("1", "magyar");
  keys({K_ESC});
  keys({K_F10});
  type("N");                 // settled invoices left out
  keys({K_ENTER, K_ENTER});  // today's letter date, "Nyomtatóra, PDF is"
  keys({K_ENTER, K_ENTER});  // the PDF printer and its file
  keys({K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nyomtatásra elküldve."));
  const std::vector<std::string> files = vorn_test::files_in(pdf);
  ASSERT_EQ(files.size(), 1u);
  const std::string text = vorn_test::run_output("pdftotext -layout '" + (pdf / files[0]).string() + "' -");
  for (const char* printed :
       {"Levél Kft.", "Adós {Árvíztűrő} tükörfúrógép\\ ŐŰ őű", "Deviza Zrt.", "SZ-000001", "SZ-000005"})
    EXPECT_NE(text.find(printed), std::string::npos) << printed << "\n" << text;
  // MAGAN has nothing open and was not marked: no letter.
  EXPECT_EQ(text.find("Magán Bt."), std::string::npos) << text;
}

// F5 over the filter's cases, Esc on its pick list or at its threshold changing nothing, Enter toggling a mark, and
// F10 refusing when no partner is marked.
TEST_F(EkozloMenuTest, TheFilterAndEnterSetTheMarksThePrintDialogueNeeds) {
  log_in_without_window();
  into_letters();
  collect();
  keys({K_F5, K_ESC});                    // the pick list left: nothing changes
  keys({K_F5, K_DOWN, K_DOWN, K_ENTER});  // "Összes", its threshold typed over and left:
  type("0");                              // neither marks nor threshold change
  keys({K_ESC});
  keys({K_F5, K_DOWN, K_ENTER, K_ENTER});  // "Rendezett", threshold 1: only the settled purchase
  keys({K_F5, K_ENTER});                   // "Rendezetlen ...", threshold 0: every partner
  type("0");
  keys({K_ENTER});
  keys({K_ENTER});                         // the first partner unmarked
  keys({K_F5, K_DOWN, K_ENTER, K_ENTER});  // "Rendezett", threshold 0: nobody
  keys({K_F10, K_ENTER});
  keys({K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(mark_states(), (std::vector<std::string>{"ADOS* DEVIZ* MAGAN", "ADOS DEVIZ MAGAN*", "ADOS* DEVIZ* MAGAN*",
                                                     "ADOS DEVIZ* MAGAN*", "ADOS DEVIZ MAGAN"}));
  EXPECT_TRUE(ever_showed("Nem jelölt ki céget nyomtatásra."));
  EXPECT_FALSE(ever_showed("Rendezett számla szerepeljen a listán ?"));
}

// The letter texts: Ins refuses "*" and a used code and wants a language, then opens the new
// version in its editor; a step left by Esc stores nothing; Del asks; without right 4 the keys
// do nothing. Read back from `flevel`.
TEST_F(EkozloMenuTest, TheLetterTextsAreAddedEditedAndDeletedByTheirRight) {
  log_in_without_window();
  into_letters();
  keys({K_DOWN, K_ENTER});  // "Egyenlegközlő szövegtartalom"
  keys({K_INS});
  type("*");
  keys({K_ENTER, K_ENTER, K_HOME});  // refused, the message taken away
  type("1");
  keys({K_ENTER, K_ENTER});  // an empty language is refused
  type("angol");
  keys({K_ENTER});
  type("Saját");
  keys({K_ENTER});
  // The new version's editor: M3 retyped, M5 written and confirmed, the rest as copied.
  keys({K_ENTER, K_ENTER, K_CTRL_Y});
  type("Egyeztetés");
  keys({K_ENTER, K_ENTER});
  type("Kedves! ");
  keys({K_F10, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ESC, K_ESC});
  keys(std::vector<int>(7, K_ENTER));
  // A used code, then Esc.
  keys({K_INS});
  type("1");
  keys({K_ENTER, K_ENTER, K_ESC});
  // Esc at step 1, at step 2's fields and at step 3's fields: nothing stored.
  keys({K_ENTER, K_CTRL_Y});
  type("Elveszik");
  keys({K_ESC});
  keys({K_ENTER, K_CTRL_Y});
  type("Elveszik");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ESC});
  keys({K_ENTER, K_CTRL_Y});
  type("Elveszik");
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ESC, K_ESC, K_ESC});
  // A second version, then Del: "N" keeps it, "I" deletes it.
  keys({K_INS});
  type("2");
  keys({K_ENTER});
  type("német");
  keys({K_ENTER, K_ENTER});
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ENTER, K_ENTER, K_ENTER, K_ESC, K_ESC, K_ESC});
  keys(std::vector<int>(7, K_ENTER));
  keys({K_DEL});
  type("N");
  keys({K_DEL});
  type("I");
  keys({K_ESC, K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  for (const char* message : {"Nem választható kódnak.", "Létező kód.", "Kéri a törlést?", "Új típus felvétele",
                              "Folyószámla egyeztető levél karbantartáss", "Etalon"})
    EXPECT_TRUE(ever_showed(message)) << message;
  EXPECT_FALSE(ever_showed("A fordulónapot nem nyomtatja az egyenlegközlön?"));
  EXPECT_EQ(versions(),
            (std::vector<EkozloMenuVersion>{
                kEkozloShipped, "1|angol|Saját|Egyenlegközlő levél|Egyeztetés|Számlázott összeg|Kedves! "}));

  // Without right 4 the bar's keys are there but do nothing.
  log_in_without_window("111011111111111111111111111111");
  into_letters();
  keys({K_DOWN, K_ENTER, K_INS, K_ENTER, K_DEL, K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("[Új felvétel(Ins)]"));
  EXPECT_FALSE(ever_showed("Új típus felvétele"));
  EXPECT_EQ(versions().size(), 2u);
}

// A balance date before every invoice ends the collection with its message, Esc at the date
// returns to the menu, and a company without partners is told so before the choice.
TEST_F(EkozloMenuTest, TheMenuTellsAnEmptyCollectionAndAnEmptyPartnerMaster) {
  log_in_without_window();
  into_letters();
  keys({K_ENTER, K_INS, K_F10});
  type("20250101");
  keys({K_ENTER, K_ENTER});  // the message taken away
  keys({K_ENTER, K_INS, K_F10, K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Az adott időszakra eredménytelen a kigyűjtés."));
  EXPECT_EQ(first_wait_showing("Tartozik"), wait_count()) << "no browse";

  blank_rows("vsz");
  into_letters();
  keys({K_ENTER, K_ENTER});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Nincs kialakítva partner törzs."));
  EXPECT_FALSE(ever_showed("Vevő/Szállító analitika törzs"));
}

// A memo counts only when its window is confirmed; a version whose texts never name the balance
// date is stored with the warning.
TEST_F(EkozloMenuTest, AMemoCountsWhenConfirmedAndAnUndatedVersionIsWarnedOf) {
  add_company_rows("EKL", "flevel",
                   {{{"KOD", "3"}, {"NYELV", "saját"}, {"M5", "Első."}, {"M9", "Üres."}, {"M10", "Számlák."}}});
  log_in_without_window();
  into_letters();
  keys({K_DOWN, K_ENTER, K_ENTER});  // the letter texts, version "3"
  keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  type("Elvetve ");
  keys({K_ESC});  // M5 typed into, then left: not counted
  keys({K_ENTER, K_ENTER, K_ENTER});
  type("Nyitott ");
  keys({K_F10, K_ESC, K_ESC});  // M9 confirmed
  keys(std::vector<int>(7, K_ENTER));
  keys({K_ENTER, K_ESC, K_ESC});  // the warning, the list, the menu
  keys({K_ESC, K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("A fordulónapot nem nyomtatja az egyenlegközlön?"));
  std::string m5, m9;
  on_table(dir() / "EKL" / "flevel.dbf", [&](rt::dbf::WorkArea& area) {
    for (area.go_top(); !area.eof(); area.skip())
      if (area.get("KOD").as_text() == "3") {
        m5 = rt::core::cp852_to_utf8(area.get("M5").as_text());
        m9 = rt::core::cp852_to_utf8(area.get("M9").as_text());
      }
  });
  EXPECT_EQ(m5, "Első.");
  EXPECT_EQ(m9.rfind("Nyitott ", 0), 0u) << m9;
}

TEST(EkozloPontokkalTest, AMemoShowsItsFirstFiftyCharactersOnOneLine) {
  const std::string fifty(50, 'x');
  const struct {
    std::string memo, shown;
  } cases[] = {
      {"rövid", "rövid"},
      {fifty, fifty},
      {fifty + "y", fifty + " ..."},
      {"első sor\r\nmásodik", "első sor második"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::core::cp852_to_utf8(PONTOKKAL(rt::core::utf8_to_cp852(c.memo))), c.shown) << c.memo;
}

// Another workstation deletes version "3" while this one has it on the screen, and its next new
// version "4" takes the deleted record: neither Del nor the editor's store touches "4".
TEST_F(EkozloMenuTest, AVersionDeletedMeanwhileIsNeitherWrittenNorDeletedAgain) {
  add_company_rows("EKL", "flevel", {{{"KOD", "3"}, {"NYELV", "saját"}, {"M3", "Hármas"}}});
  const auto replace_three_by_four = [this] {
    on_table(dir() / "EKL" / "flevel.dbf", [](rt::dbf::WorkArea& area) {
      for (area.go_top(); !area.eof(); area.skip()) {
        if (area.get("KOD").as_text() != "3") continue;
        ASSERT_TRUE(area.lock_record());
        area.blank_and_delete();
        area.recall();
        area.put("KOD", rt::core::Value(std::string("4")));
        area.put("NYELV", rt::core::Value(std::string("negyes")));
        area.put("M3", rt::core::Value(std::string("Negyes")));
        area.unlock();
      }
    });
  };
  struct Case {
    const char* what;
    const char* cue;
    std::vector<int> keys;  //!< from the letter texts' list on version "3" back to it
  };
  const std::vector<Case> cases = {
      {"Del", "Kéri a törlést?", {K_DEL, 'I', K_ENTER}},
      {"the editor's store",
       "Folyószámla egyeztető levél karbantartáss",
       {K_ENTER, K_ENTER, K_ENTER, K_CTRL_Y, 'X',     K_ENTER, K_ENTER, K_ESC,   K_ENTER, K_ENTER, K_ENTER,
        K_ESC,   K_ESC,   K_ESC,   K_ENTER,  K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    on_table(dir() / "EKL" / "flevel.dbf", [](rt::dbf::WorkArea& area) {
      for (area.go_top(); !area.eof(); area.skip()) {
        if (area.get("KOD").as_text() != "4") continue;
        ASSERT_TRUE(area.lock_record());
        area.put("KOD", rt::core::Value(std::string("3")));
        area.unlock();
      }
    });
    adopt(new EkozloOtherStationBackend(c.cue, replace_three_by_four));
    log_in_without_window();
    into_letters();
    keys({K_DOWN, K_ENTER});
    keys(c.keys);
    keys({K_ESC});
    out_of_letters();
    ASSERT_EQ(run(), 0) << read("hiba.log");
    EXPECT_TRUE(ever_showed("A szövegváltozatot időközben egy másik munkahely törölte."));
    ASSERT_EQ(versions().size(), 2u);
    EXPECT_EQ(versions()[1].substr(0, 9), "4|negyes|");
    EXPECT_NE(versions()[1].find("|Negyes|"), std::string::npos) << versions()[1];
  }
}

// A company whose `flevel` lost the shipped row gets the etalon's before the menu reads it.
TEST_F(EkozloMenuTest, AMissingShippedVersionIsTakenFromTheEtalon) {
  blank_rows("flevel");
  ASSERT_TRUE(versions().empty());
  log_in_without_window();
  into_letters();
  keys({K_ESC});
  out_of_letters();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_EQ(versions(), std::vector<EkozloMenuVersion>{kEkozloShipped});
}

}  // namespace
}  // namespace ledger::testing
