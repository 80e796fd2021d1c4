// References on the posting test company: the check of the reference field in each journal
// kind, the invoice panel, the open-amount proposals, the reference picker with its
// opening-analytics and partner searches, the settlement and invoice lists, and F3 on the
// reference field of the header form.
#include <gtest/gtest.h>

#include <tuple>

#include "framework/kodbe.h"
#include "posting/konyvel_fej.h"
#include "posting/konyvel_hiv.h"
#include "header_fixture.h"
#include "posting_company.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using namespace rt::term;

class ReferenceTest : public PostingCompanyTest {
 protected:
  ReferenceTest() { add("vsz", {{{"KOD", "VEVO1"}, {"NEV", "Első Vevő Zrt."}}}); }
  ~ReferenceTest() override { HMKIVESZ("letorol", ""); }

  //! An entry under `hivszam` moving `amount` forints (and `damount` of its currency) from
  //! account `tartozik` to `kovetel`.
  void posted(const std::string& id, const std::string& naplo, const std::string& hivszam, const char* tartozik,
              const char* kovetel, double amount, Row fields, double damount) {
    fields["HIVSZAM"] = hivszam;
    if (!fields.count("BIZSZAM")) fields["BIZSZAM"] = "SZ-" + id;
    entry(id, naplo, fields);
    line("tart", id, tartozik, amount, damount);
    line("kov", id, kovetel, amount, damount);
  }
  //! An invoice of `gross` forints.
  void invoice(const std::string& id, const std::string& naplo, const std::string& hivszam, double gross,
               Row fields = {}, double dgross = 0) {
    posted(id, naplo, hivszam, "311", "911", gross, std::move(fields), dgross);
  }
  //! A bank or cash entry paying `paid` forints.
  void settlement(const std::string& id, const std::string& naplo, const std::string& hivszam, double paid,
                  Row fields = {}, double dpaid = 0) {
    posted(id, naplo, hivszam, "384", "311", paid, std::move(fields), dpaid);
  }
  //! An open invoice of the opening analytics: one line of `netto` + `afa`, `kiegy` paid before.
  void opening(const std::string& id, const std::string& hivszam, Row fields, double netto, double afa,
               double kiegy = 0) {
    fields["NY_FEJAZON"] = id;
    fields["HIVSZAM"] = hivszam;
    fields["KIEGY"] = rt::core::str(kiegy, 15, 2);
    if (!fields.count("V_SZ")) fields["V_SZ"] = "E";
    if (!fields.count("KELTE")) fields["KELTE"] = "20241205";
    if (!fields.count("DNEM")) fields["DNEM"] = "HUF";
    add("anal_fej", {fields});
    add("anal_tet", {{{"NY_FEJAZON", id}, {"NETTO", rt::core::str(netto, 15, 2)}, {"AFA", rt::core::str(afa, 15, 0)}}});
  }

  //! The reference check in journal `naplo`.
  bool check(const std::string& naplo, const std::string& hivszam) {
    konyveles().naplo = naplo;
    return HIVSZAMELL(rt::core::padr(rt::core::utf8_to_cp852(hivszam), 30));
  }

  //! The screen text at (row, col), `width` cells, UTF-8.
  std::string at(int row, int col, int width) {
    const std::string line = rt::core::utf8_to_cp852(backend().line(row));
    return rt::core::cp852_to_utf8(line.substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width)));
  }
  //! Whether some frame showed every line of a message (";" breaks its lines).
  bool showed_message(const std::string& message) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t end = message.find(';', from);
      if (!backend().ever_showed(message.substr(from, end - from))) return false;
      if (end == std::string::npos) return true;
      from = end + 1;
    }
  }
};

// ---- The check and the panel --------------------------------------------------------------------

TEST_F(ReferenceTest, TheCheckAcceptsOrRefusesAReferenceByWhereItStands) {
  const std::string kConflict =
      "Azonos hivatkozás több helyen.;Kérem a helyes feldolgozás miatt különitse el;a főkönyvi naplókban és a nyitó "
      "analitikában vezetett hivatkozás rendszert.";
  const std::string kNowhere =
      "A megadott hivatkozásra nincs könyvelési tétel főkönyvi naplóban és nyitó analitikában sem.;(Csak jelzés)";
  invoice("000001", "E00", "V-100", 1000);
  invoice("000002", "E00", "KETTOS", 500);
  invoice("000003", "S00", "KETTOS", 500);
  invoice("000004", "E00", "NYITOIS", 700);
  opening("000001", "NYITOIS", {}, 700, 0);
  opening("000002", "CSAKNYITO", {}, 300, 0);
  struct Case {
    const char* naplo;
    const char* hivszam;
    bool valid;
    std::string message;  // "" none
  };
  const std::vector<Case> cases = {
      {"E00", "V-100", true, ""},               // only in "E": valid for a new "E" entry
      {"V00", "V-100", true, ""},               // one kind is no conflict in another journal either
      {"E00", "KETTOS", false, kConflict},       // in "E" and in "S"
      {"E00", "NYITOIS", false, kConflict},      // in "E" and in the opening analytics
      {"S00", "CSAKNYITO", false, kConflict},    // in the opening analytics alone
      {"E00", "UJ-1", true, ""},                 // a new reference
      {"B00", "UJ-1", true, kNowhere},           // found nowhere: a note only
      {"P00", "UJ-1", true, kNowhere},
      {"B00", "V-100", true, ""},                // found: the panel, no message
      {"B00", "   ", true, ""},                  // empty: nothing to check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.naplo) + " " + c.hivszam);
    if (!c.message.empty()) backend().keys({K_ENTER});
    konyveles().nyitott_ft = 99;
    EXPECT_EQ(check(c.naplo, c.hivszam), c.valid);
    if (!c.message.empty()) {
      EXPECT_TRUE(showed_message(c.message));
    }
    // The check sets the proposal to 0; only a panel sets it to the invoice's open amount.
    if (std::string(c.hivszam) != "   ") {
      EXPECT_EQ(konyveles().nyitott_ft, c.naplo[0] == 'B' && c.message.empty() ? 1000 : 0);
    }
    EXPECT_EQ(backend().remaining(), 0u) << "a message nobody showed, or one more than expected";
  }
}

TEST_F(ReferenceTest, TheInvoicePanelShowsTheInvoiceOfABankEntryAndGivesTheRowsBackWhenRemoved) {
  invoice("000001", "E00", "V-100", 1000, {{"BIZSZAM", "2025/001"}, {"KELTE", "20250110"}});
  settlement("000002", "B00", "V-100", 400);
  invoice("000003", "E00", "EUR-7", 41025, {{"DNEM", "EUR"}, {"BIZSZAM", "2025/007"}}, 100);
  opening("000001", "NY-5", {{"BIZSZAM", "2024/099"}}, 800, 216, 16);
  auto& s = rt::term::screen();
  s.say(27, 0, std::string(100, 'x'));
  const auto before = backend().lines();

  ASSERT_TRUE(check("B00", "V-100"));
  EXPECT_EQ(at(26, 12, 78), "Kelte  Bizonylatszám                           Számla érték       Kiegyenlítve");
  EXPECT_EQ(at(27, 7, 84), "2025.01.10  2025/001                                 1,000.00 HUF             400.00");
  EXPECT_EQ(at(25, 5, 1), "╔");
  EXPECT_EQ(at(29, 94, 1), "╝");
  EXPECT_EQ(at(28, 51, 10), "          ") << "no currency line for a forint invoice";
  EXPECT_EQ(konyveles().nyitott_ft, 600);

  // Another reference redraws the panel; a currency invoice adds its currency line.
  ASSERT_TRUE(check("P00", "EUR-7"));
  EXPECT_EQ(at(27, 7, 22), "2025.01.10  2025/007  ");
  EXPECT_EQ(at(28, 51, 40), "           100.00 EUR               0.00");
  EXPECT_EQ(konyveles().nyitott_dev, 100);

  // An invoice of the opening analytics: its gross, and what was paid before the opening.
  ASSERT_TRUE(check("B00", "NY-5"));
  EXPECT_EQ(at(27, 7, 84), "2024.12.05  2024/099                                 1,016.00 HUF              16.00");

  HMKIVESZ("letorol", "");
  EXPECT_EQ(backend().lines(), before) << "the rows under the panel as they were before the first panel";
}

TEST_F(ReferenceTest, TheOpenAmountIsWhatIsLeftOfTheInvoiceAndNothingOfACreditNote) {
  invoice("000001", "E00", "TUL", 1000);
  settlement("000002", "B00", "TUL", 1200);
  invoice("000003", "E00", "JOVA", 500, {{"BIZTIP", "-"}});
  invoice("000004", "S00", "RESZ", 1000);
  settlement("000005", "P00", "RESZ", 300);
  settlement("000006", "B00", "RESZ", 200);
  invoice("000007", "E00", "DEV", 41025, {{"DNEM", "EUR"}}, 100);
  settlement("000008", "B01", "DEV", 16410, {{"DNEM", "EUR"}}, 40);
  opening("000001", "NYITO", {}, 1000, 270, 270);
  struct Case {
    const char* kind;
    const char* hivszam;
    double brutto, kiegy, nyitott_ft, nyitott_dev;
  };
  for (const Case& c : std::vector<Case>{{"E", "TUL", 1000, 1200, 200, 0},   // overpaid: the difference
                                         {"E", "JOVA", -500, 0, 0, 0},        // a credit note proposes nothing
                                         {"S00", "RESZ", 1000, 500, 500, 0},  // a journal code names its kind
                                         {"E", "DEV", 41025, 16410, 24615, 60},
                                         {"A", "NYITO", 1270, 270, 1000, 0}}) {
    SCOPED_TRACE(c.hivszam);
    const SzlaAdatok d = SZLAADATOK(c.kind, c.hivszam);
    EXPECT_EQ(d.brutto, c.brutto);
    EXPECT_EQ(d.kiegy, c.kiegy);
    EXPECT_EQ(konyveles().nyitott_ft, c.nyitott_ft);
    EXPECT_EQ(konyveles().nyitott_dev, c.nyitott_dev);
  }
  const SzlaAdatok d = SZLAADATOK("E", "DEV");
  EXPECT_EQ(d.dnem, "EUR");
  EXPECT_EQ(d.kelte, "20250110");
  EXPECT_EQ(d.bizszam, "SZ-000007");
  EXPECT_EQ(d.dbrutto, 100);
  EXPECT_EQ(d.dkiegy, 40);
}

// ---- The pickers -------------------------------------------------------------------------------

class ReferencePickerTest : public ReferenceTest {
 protected:
  ReferencePickerTest() {
    invoice("000001", "E00", "A-1", 1000, {{"KOD", "ADOS"}});
    settlement("000002", "B00", "A-1", 1000);
    invoice("000003", "S00", "C-3", 2000, {{"KOD", "KULF"}});
    invoice("000004", "V00", "B-2", 3000);
    opening("000001", "NY-1", {{"BIZSZAM", "2024/1"}, {"KOD", "ADOS"}}, 100, 27);
    opening("000002", "NY-2", {{"BIZSZAM", "2024/2"}, {"KOD", "ADOS"}, {"V_SZ", "S"}}, 200, 54);
    opening("000003", "", {{"BIZSZAM", "2024/3"}}, 300, 81);
  }
  framework::PickedCode pick(const std::string& naplo) {
    konyveles().naplo = naplo;
    return HIVATKOZASOK();
  }
};

TEST_F(ReferencePickerTest, AnInvoiceJournalPicksAmongEveryEntryAndSearchesByTyping) {
  backend().type("c");  // searches the upper-cased key
  backend().keys({K_ENTER});
  EXPECT_EQ(pick("E00"), "C-3");
  EXPECT_TRUE(backend().ever_showed("Vevő/Szállító/Vegyes naplóban szereplő hivatkozások:"));
  EXPECT_TRUE(backend().ever_showed("B00")) << "a bank entry stands in the list of an invoice journal";
  EXPECT_TRUE(backend().ever_showed("Adószámos Kft.")) << "the partner's name";
  EXPECT_TRUE(backend().ever_showed("[Nyitó analitika(F6)]"));
  EXPECT_FALSE(backend().ever_showed("[Cég keresés(F4)]"));
  EXPECT_FALSE(backend().ever_showed("[Számla információ(F3)]"));

  backend().keys({K_F4, K_DOWN, K_ESC});  // F4 is no key of an invoice journal's list
  EXPECT_EQ(pick("S00"), std::nullopt);
}

TEST_F(ReferencePickerTest, ASettlementJournalPicksAmongInvoicesOnlyWithTheirValueOnF3) {
  backend().keys({K_F3, K_ESC});  // the value of the first row's invoice
  backend().keys({K_DOWN, K_ENTER});
  EXPECT_EQ(pick("B00"), "B-2");
  EXPECT_FALSE(backend().ever_showed("B00")) << "settlements are no invoices";
  EXPECT_TRUE(backend().ever_showed("[Cég keresés(F4)]"));
  EXPECT_TRUE(backend().ever_showed("Számla érték       Kiegyenlítve"));
  EXPECT_TRUE(backend().ever_showed("1,000.00 HUF           1,000.00"));
}

TEST_F(ReferencePickerTest, F6PicksAReferenceOfTheOpeningAnalytics) {
  backend().keys({K_F6, K_DOWN, K_ENTER});
  EXPECT_EQ(pick("E00"), "NY-2");
  EXPECT_TRUE(backend().ever_showed("Nyitó analitikában szereplő hivatkozások"));
  EXPECT_TRUE(backend().ever_showed("[Kilépés/Vissza(Esc)]"));
  EXPECT_TRUE(backend().ever_showed("Szállító"));
  EXPECT_FALSE(backend().ever_showed("2024/3")) << "an invoice without a reference is none to pick";

  // Esc in the opening analytics goes back to the first list.
  backend().keys({K_F6, K_ESC, K_ENTER});
  EXPECT_EQ(pick("P00"), "A-1");
}

TEST_F(ReferencePickerTest, F4FindsThePartnersInvoicesWithACurrencyRowUnderACurrencyInvoice) {
  invoice("000005", "E00", "EUR-9", 41025, {{"KOD", "KULF"}, {"DNEM", "EUR"}, {"BIZSZAM", "E/9"}}, 100);
  invoice("000006", "V00", "V-KULF", 5000, {{"KOD", "KULF"}});
  invoice("000007", "V00", "", 5000, {{"KOD", "KULF"}});
  backend().keys({K_F4});
  backend().type("V");
  backend().type("KULF");
  backend().keys({K_ENTER});
  backend().keys({K_DOWN});  // the currency row of the euro invoice
  backend().keys({K_ENTER});
  EXPECT_EQ(pick("B00"), "EUR-9");
  EXPECT_TRUE(backend().ever_showed("Kérem válasszon:"));
  EXPECT_TRUE(backend().ever_showed("Vevő: KULF"));
  // The forint row, then the currency row without reference, date and number.
  EXPECT_TRUE(backend().ever_showed("EUR-9               │2025.01.10│E/9                 │     41,025.00│HUF│          0.00"));
  EXPECT_TRUE(backend().ever_showed("                    │          │                    │        100.00│EUR│          0.00"));
  EXPECT_TRUE(backend().ever_showed("V-KULF")) << "a general entry of the partner";
  EXPECT_FALSE(backend().ever_showed("│2025.01.10│SZ-000003")) << "a supplier invoice is not on the customer side";
}

TEST_F(ReferenceTest, ThePartnerSearchSaysWhenThePartnerHasNoInvoiceAndGivesNothingOnEsc) {
  backend().type("S");
  backend().type("MAGAN");
  backend().keys({K_ENTER, K_ENTER});  // the partner, then the message
  EXPECT_EQ(CEGKERES(), "");
  EXPECT_TRUE(backend().ever_showed("A kiválasztott cégre nincs számla rögzítve."));
  backend().keys({K_ESC});
  EXPECT_EQ(CEGKERES(), "");
}

// ---- The lists of the line editor -------------------------------------------------------------

TEST_F(ReferenceTest, AltKListsTheSettlementsAndAltSTheInvoiceOfTheEntryInHand) {
  invoice("000001", "E00", "V-100", 1000, {{"BIZSZAM", "2025/001"}});
  settlement("000002", "B00", "V-100", 400, {{"BIZSZAM", "BANK-7"}, {"KELTE", "20250201"}});
  settlement("000003", "P00", "V-100", 100, {{"BIZSZAM", "PT-3"}});
  invoice("000004", "V00", "V-100", 25, {{"BIZTIP", "N"}, {"BIZSZAM", "ARF-1"}});  // an exchange difference
  invoice("000005", "E00", "v-100", 50);  // the same reference in other letters is another one
  struct Case {
    const char* id;  // the entry in hand
    const char* mode;
    std::vector<std::string> shown;  // the title, then rows
  };
  for (const Case& c : std::vector<Case>{
           {"000001", "kiegy",
            {"Kiegyenlítések", "B00  │000002│BANK-7       │2025.02.01│          400.00 HUF",
             "P00  │000003│PT-3         │2025.01.10│          100.00 HUF"}},
           {"000002", "szamla",
            {"Kapcsolódó számla tételek", "E00        │000001│2025/001     │2025.01.10│        1,000.00 HUF",
             "V00(árfkül)│000004│ARF-1        │2025.01.10│           25.00 HUF"}}}) {
    SCOPED_TRACE(c.mode);
    stand_on(c.id);
    backend().keys({K_ESC});
    EXPECT_TRUE(SZLAINFO(c.mode));
    for (const std::string& text : c.shown) EXPECT_TRUE(backend().ever_showed(text)) << text;
  }
  EXPECT_FALSE(backend().ever_showed("000005"));
}

TEST_F(ReferenceTest, TheListsSayWhatTheyFoundNothingOf) {
  invoice("000001", "E00", "MAGANYOS", 1000);
  settlement("000002", "B00", "ARVA", 1000);
  entry("000003", "V00");
  struct Case {
    const char* id;
    const char* mode;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{"000001", "kiegy", "Az adott hivatkozásra nincs kiegyenlítés könyvelve."},
                                         {"000002", "szamla", "Az adott hivatkozáshoz nem tartozik számla könyvelve."},
                                         {"000003", "kiegy", "Nincs hivatkozás megadva."}}) {
    SCOPED_TRACE(c.message);
    stand_on(c.id);
    backend().keys({K_ENTER});
    EXPECT_FALSE(SZLAINFO(c.mode));
    EXPECT_TRUE(backend().ever_showed(c.message));
  }
}

TEST_F(ReferenceTest, AnInvoiceBothInTheOpeningAnalyticsAndInTheBooksIsWarnedOfOnClosingTheList) {
  invoice("000001", "E00", "KETSZER", 1000);
  settlement("000002", "B00", "KETSZER", 1000);
  opening("000001", "KETSZER", {{"BIZSZAM", "2024/77"}, {"ARFKULONB", "12"}}, 800, 200);
  stand_on("000002");
  backend().keys({K_ESC, K_ENTER});
  EXPECT_TRUE(SZLAINFO("szamla"));
  EXPECT_TRUE(backend().ever_showed("Nyitó anal.   │      │2024/77      │2024.12.05│        1,000.00 HUF"));
  EXPECT_TRUE(backend().ever_showed("Nyitó árf.kül.│"));
  EXPECT_TRUE(showed_message(
      "Figyelem! Ön ugyanazon a hivatkozáson szerepeltet egy számlát;a nyitó analitikában és könyvelésben.;Ez "
      "problémát jelenthet."));
}

TEST_F(ReferencePickerTest, TheCallersEntryStaysWhereItStoodWhateverLooksOrPicks) {
  // The header form and the line editor stand on their entry while these run.
  rt::dbf::WorkArea& tetel = stand_on("000002");
  const auto stood = [&] {
    EXPECT_EQ(rt::core::alltrim(tetel.get("TAZON").as_text()), "000002");
    EXPECT_EQ(framework::area_index(tetel).order_name(), "TAZON");
  };
  EXPECT_TRUE(check("B00", "C-3"));
  stood();
  backend().keys({K_ESC});
  EXPECT_TRUE(SZLAINFO("szamla"));
  stood();
  backend().keys({K_END, K_F3, K_ESC, K_ENTER});
  EXPECT_EQ(pick("B00"), "C-3");
  stood();
}

TEST_F(ReferenceTest, TheValueOfAnInvoiceComesFromTheBooksOrElseFromTheOpeningAnalytics) {
  invoice("000001", "E00", "EUR-7", 41025, {{"DNEM", "EUR"}}, 100);
  invoice("000002", "E00", "EUR-7", 250, {{"BIZTIP", "N"}});  // its exchange gain
  settlement("000003", "B01", "EUR-7", 16410, {{"DNEM", "EUR"}}, 40);
  opening("000001", "NY-8", {}, 1000, 270, 70);
  settlement("000004", "B00", "NY-8", 100);
  struct Case {
    const char* id;  // the row in hand
    std::vector<std::string> lines;
  };
  for (const Case& c : std::vector<Case>{
           {"000003",
            {"        41,025.00 HUF          16,410.00", "           100.00 EUR              40.00",
             "Elszámolt árfolyamkülönbözet:            250.00"}},
           // Nothing in the books: the opening invoice, paid 70 before the opening and 100 since.
           {"000004", {"         1,270.00 HUF             170.00"}}}) {
    SCOPED_TRACE(c.id);
    stand_on(c.id);
    backend().keys({K_ENTER, K_ESC});  // only Esc closes it
    HMKIVESZ1();
    for (const std::string& text : c.lines) EXPECT_TRUE(backend().ever_showed(text)) << text;
  }
}

TEST(ReferenceColumnWidth, IsTheLongestTrimmedTextAndAtLeastTheMinimum) {
  EXPECT_EQ(MHOSSZ({}, 0, 5), 5u);
  EXPECT_EQ(MHOSSZ({{"  ab  ", "x"}, {"abcdefg   "}, {}}, 0, 5), 7u);
  EXPECT_EQ(MHOSSZ({{"  ab  ", "x"}, {"abcdefg   "}}, 1, 0), 1u) << "rows without the column count as empty";
}

// ---- The header form ----------------------------------------------------------------------------

// The header form needs the company record and the shipped tables of its program folder.
class ReferenceFieldTest : public HeaderTest {};

TEST_F(ReferenceFieldTest, F3OnTheReferenceFieldOfTheHeaderFormPicksAReference) {
  framework::HIVATKOZASOK.install([] { return HIVATKOZASOK(); });
  for (const auto& [id, hivszam, gross] : {std::tuple{"000001", "A-1", "1000"}, std::tuple{"000002", "B-2", "2500"}}) {
    add_rows("tetel", {{{"TAZON", id}, {"NAPLO", "E00"}, {"KELTE", "20250110"}, {"HIVSZAM", hivszam}, {"DNEM", "HUF"}}});
    add_rows("tart", {{{"TAZON", id}, {"SZAMLA", "311"}, {"ERTEK", gross}}});
    add_rows("kov", {{{"TAZON", id}, {"SZAMLA", "911"}, {"ERTEK", gross}}});
  }
  backend().type("20250120");
  backend().keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // dates, text, number
  backend().keys({K_F3, K_DOWN, K_ENTER});              // the picker: the second invoice
  backend().keys({K_ENTER});                            // the reference is checked: its panel
  backend().keys({K_F10});
  KonyvelesState k = journal("B00");
  {
    KonyvelesStateScope scope(k);
    ASSERT_TRUE(FEJRESZROGZ(1, false));
  }
  framework::HIVATKOZASOK.uninstall();
  EXPECT_EQ(column("tetel", "HIVSZAM"), (std::vector<std::string>{"A-1", "B-2", "B-2"}));
  EXPECT_TRUE(backend().ever_showed("2,500.00 HUF")) << "the panel of the reference chosen";
  EXPECT_EQ(k.nyitott_ft, 2500);
  EXPECT_FALSE(backend().shows("Kelte  Bizonylatszám")) << "the panel goes with the form";
}

}  // namespace
}  // namespace posting::testing
