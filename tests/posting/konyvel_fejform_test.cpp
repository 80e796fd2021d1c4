// The entry header form run headless: the fields each journal kind offers, in order and at
// their places, the proposals of a new entry, the category check, the VAT-return row picker,
// F2, and Esc leaving nothing behind.
#include <gtest/gtest.h>

#include "header_fixture.h"
#include "masterdata/kodtabla.h"
#include "services/ujfokpr_jog.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using namespace rt::term;

class HeaderFormTest : public HeaderTest {
 protected:
  //! Runs the form of a new entry in journal `naplo` with the year prefix `evelotag`.
  bool run_new(const std::string& naplo, const std::string& evelotag = "") {
    state_ = journal(naplo);
    state_.evelotag = evelotag;
    KonyvelesStateScope scope(state_);
    return FEJRESZROGZ(1, false);
  }
  //! Types a purchase of category "BK" from partner P2, dated 2025.01.10 and performed and due
  //! on `teljesites`, takes the proposed rates and the default row, and stores it.
  void intra_community_purchase(const std::string& teljesites) {
    backend().type("20250110");
    backend().keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});  // dates, text, number, reference
    backend().type("P2");
    backend().keys({K_ENTER, K_ENTER});  // the cash-accounting box
    backend().type(teljesites);
    backend().keys({K_ENTER});
    backend().type(teljesites);
    backend().keys({K_ENTER, K_ENTER, K_ENTER});  // due date, payment method
    backend().type("BK");
    backend().keys({K_ENTER, K_ENTER, K_ENTER});  // "0" and "27" proposed
    backend().keys({K_ESC});                      // its payable and deductible rows marked
    backend().keys({K_F10});
  }
  Row stored(const std::vector<std::string>& fields) {
    const auto all = rows("tetel", fields);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Row{} : all.back();
  }

  KonyvelesState state_;
};

TEST_F(HeaderFormTest, ANewSalesEntryTakesItsProposalsAndShowsEveryFieldInItsPlace) {
  // The year prefix is typed ahead: only month and day are typed.
  backend().type("0110");
  backend().keys({K_ENTER, K_ENTER});  // the posting date follows the document date
  backend().type("Árueladás");
  backend().keys({K_ENTER});
  backend().type("123");
  backend().keys({K_ENTER, K_ENTER});  // the reference is proposed from prefix and number
  backend().type("P1");
  backend().keys({K_ENTER});
  backend().type("20250110");
  backend().keys({K_ENTER});
  backend().type("20250110");
  backend().keys({K_ENTER});
  backend().type("20250125");
  backend().keys({K_ENTER, K_ENTER});  // payment method "A"
  // A sales journal refuses a purchase category; the field stays for "EB".
  backend().type("BB");
  backend().keys({K_ENTER, K_HOME});
  backend().type("EB");
  backend().keys({K_ENTER, K_ENTER});  // rate "27" proposed
  backend().keys({K_ESC});             // the row picker with its default row marked
  backend().keys({K_F10});
  ASSERT_TRUE(run_new("E00", "2025"));

  EXPECT_EQ(stored({"KELTE", "KONYVELES", "SZOVEG", "BIZSZAM", "HIVSZAM", "KOD", "TELJDAT", "AFADAT", "FIZHAT",
                    "FIZMOD", "AFAMOD", "AFAKULCS", "T_AFAKULCS", "AFASOR1", "DNEM", "PFORG", "NAPLO"}),
            (Row{{"KELTE", "20250110"}, {"KONYVELES", "20250110"}, {"SZOVEG", "Árueladás"}, {"BIZSZAM", "123"},
                 {"HIVSZAM", "V-123"}, {"KOD", "P1"}, {"TELJDAT", "20250110"}, {"AFADAT", "20250110"},
                 {"FIZHAT", "20250125"}, {"FIZMOD", "A"}, {"AFAMOD", "EB"}, {"AFAKULCS", "27"}, {"T_AFAKULCS", ""},
                 {"AFASOR1", "B02"}, {"DNEM", "HUF"}, {"PFORG", ""}, {"NAPLO", "E00"}}));
  EXPECT_EQ(counter(), "000001");
  EXPECT_EQ(state_.evelotag, "2025");
  // The places of the fields.
  EXPECT_EQ(at(4, 15, 10), "2025.01.10");
  EXPECT_EQ(at(5, 15, 10), "2025.01.10");
  EXPECT_EQ(at(6, 15, 10), "Árueladás ");
  EXPECT_EQ(at(7, 15, 4), "123 ");
  EXPECT_EQ(at(8, 15, 6), "V-123 ");
  EXPECT_EQ(at(9, 15, 3), "P1 ");
  EXPECT_EQ(at(10, 15, 17), "Első Partner Kft.");
  EXPECT_EQ(at(4, 68, 10), "2025.01.10");
  EXPECT_EQ(at(6, 68, 10), "2025.01.25");
  EXPECT_EQ(at(7, 68, 1), "A");
  EXPECT_EQ(at(8, 68, 2), "EB");
  EXPECT_EQ(at(8, 85, 2), "27");
  EXPECT_EQ(at(10, 64, 27), "06 Belföldi értékesítés 27%");
  EXPECT_EQ(at(13, 15, 3), "HUF");
  EXPECT_TRUE(backend().ever_showed("[Előző bizonylat(F2)]"));
  EXPECT_TRUE(backend().ever_showed("*65 bevallás sorok"));
}

TEST_F(HeaderFormTest, AnIntraCommunityPurchaseGetsItsRatesAndItsDefaultRow) {
  intra_community_purchase("20250110");
  ASSERT_TRUE(run_new("S00"));
  EXPECT_EQ(stored({"AFAMOD", "AFAKULCS", "T_AFAKULCS", "AFASOR1", "AFASOR2", "KOD", "PFORG", "HIVSZAM"}),
            (Row{{"AFAMOD", "BK"}, {"AFAKULCS", "0"}, {"T_AFAKULCS", "27"}, {"AFASOR1", "EKB"}, {"AFASOR2", "IK"},
                 {"KOD", "P2"}, {"PFORG", "N"}, {"HIVSZAM", "SZ-"}}));
  EXPECT_EQ(at(8, 85, 2), "0 ");
  EXPECT_EQ(at(9, 85, 2), "27");
  EXPECT_EQ(at(10, 64, 35), "14 Közösségi beszerzés fizetendő ad");
  EXPECT_EQ(at(11, 64, 29), "66 Fordított adózás beszerzés");
}

TEST_F(HeaderFormTest, TheWithdrawnRatesAreNamedButRefused) {
  // Converted books carry the rates in force before 2012: the shipped code table names them
  // and the rate check refuses them with its message.
  EXPECT_TRUE(services::AFABE("27"));
  for (const char* rate : {"25", "20", "15", "12"}) {
    SCOPED_TRACE(rate);
    EXPECT_FALSE(masterdata::KODNEV("AFAKULCS", rt::core::Value(std::string(rate))).value_or("").empty());
    const std::size_t from = backend().frame_count();
    backend().keys({K_ENTER});
    EXPECT_FALSE(services::AFABE(rate));
    EXPECT_TRUE(backend().showed_since(from, "Passzív, törölt ÁFA kulcs, nem adható meg."));
  }
}

TEST_F(HeaderFormTest, ThePickedRowsShowTheTextsOfTheNewestForm) {
  // The 2024 form numbers the same row otherwise; the picker lists the newest form's rows.
  {
    framework::OwnerScope tables("TEST.BEVSOROK");
    rt::dbf::WorkArea& b = tables.open("bevsorok", dir() / "etalon");
    b.append_blank();
    masterdata::testing::put_row(b, {{"NYOMTATV", "2465"}, {"SORREND", "1"}, {"AFASOR", "EKB"}, {"AFAKULCS", "27"},
                                     {"SORSZAM", "40"}, {"NEV", "Régi közösségi sor"}, {"JELLEG", "K"}, {"FOSOR", "B"}});
    b.unlock();
    b.append_blank();
    masterdata::testing::put_row(b, {{"NYOMTATV", "2465"}, {"SORREND", "2"}, {"AFASOR", "IK"}, {"AFAKULCS", "27"},
                                     {"SORSZAM", "41"}, {"NEV", "Régi levonható sor"}, {"JELLEG", "K"}, {"FOSOR", "B"}});
    b.unlock();
  }
  intra_community_purchase("20241220");  // performed and due in the year of the older form
  ASSERT_TRUE(run_new("S00"));
  EXPECT_EQ(stored({"AFADAT", "AFASOR1"}), (Row{{"AFADAT", "20241220"}, {"AFASOR1", "EKB"}}));
  EXPECT_EQ(at(10, 64, 35), "14 Közösségi beszerzés fizetendő ad");
}

TEST_F(HeaderFormTest, EachJournalKindOffersItsFieldsInOrder) {
  // The values typed land field by field: one field more or less moves them.
  struct Case {
    const char* naplo;
    std::vector<const char*> typed;  // one text per field, "" to confirm it as it is
    Row expected;
  };
  const std::vector<Case> cases = {
      // "" after a reference found nowhere: the note about it takes a key.
      {"B00", {"20250110", "", "Bank", "K1", "BK-1", "", "EUR"},
       {{"SZOVEG", "Bank"}, {"BIZSZAM", "K1"}, {"HIVSZAM", "BK-1"}, {"DNEM", "EUR"}, {"KOD", ""}, {"AFAMOD", ""}}},
      {"P00", {"20250110", "", "Pénztár", "P1", "PK-1", "", "P1", "", "", "", "", "EUR"},
       {{"SZOVEG", "Pénztár"}, {"BIZSZAM", "P1"}, {"HIVSZAM", "PK-1"}, {"KOD", "P1"}, {"FIZMOD", "K"}, {"DNEM", "EUR"}}},
      {"V00", {"20250110", "", "Vegyes", "V1", "", "", "", "", "", "K", "", "EUR"},
       {{"SZOVEG", "Vegyes"}, {"BIZSZAM", "V1"}, {"HIVSZAM", "VE-"}, {"KOD", ""}, {"FIZMOD", ""}, {"DNEM", "EUR"}}},
  };
  for (const Case& c : cases) {
    for (const char* text : c.typed) {
      backend().type(text);
      backend().keys({K_ENTER});
    }
    backend().keys({K_F10});
    EXPECT_TRUE(run_new(c.naplo)) << c.naplo;
    std::vector<std::string> fields;
    for (const auto& [field, value] : c.expected) fields.push_back(field);
    Row got = rows("tetel", fields).back();
    EXPECT_EQ(got, c.expected) << c.naplo;
  }
}

TEST_F(HeaderFormTest, EscLeavesNoRecordAndTheCounterAsItWas) {
  backend().type("20250110");
  backend().keys({K_ENTER});
  backend().type("Félbehagyott");
  backend().keys({K_ESC});
  state_ = journal("S00");
  state_.gyors = true;
  {
    KonyvelesStateScope scope(state_);
    EXPECT_FALSE(FEJRESZROGZ(1, false));
  }
  EXPECT_FALSE(state_.gyors) << "Esc ends the quick entry";
  EXPECT_TRUE(column("tetel", "TAZON").empty());
  EXPECT_EQ(counter(), "000000");
}

TEST_F(HeaderFormTest, ARefusedStoreShowsTheFormAgainWithTheValuesTyped) {
  backend().type("20250110");
  backend().keys({K_ENTER});
  backend().type("20250105");  // before the document date
  backend().keys({K_F10});
  backend().keys({K_ENTER});  // the message; the form starts again from its first field
  backend().keys({K_ENTER});
  backend().type("20250112");
  backend().keys({K_F10});
  state_ = journal("B00");
  KonyvelesStateScope scope(state_);
  ASSERT_TRUE(FEJRESZROGZ(1, false));
  EXPECT_TRUE(backend().ever_showed("A könyvelés dátuma nem lehet kisebb, mint a bizonylat kelte."));
  EXPECT_EQ(stored({"KELTE", "KONYVELES"}), (Row{{"KELTE", "20250110"}, {"KONYVELES", "20250112"}}));
}

TEST_F(HeaderFormTest, AltXRunsTheQuickSearchAndGivesBackTheFieldWithWhatWasTyped) {
  backend().type("20250110");
  backend().keys({K_ENTER, K_ENTER});
  backend().type("Félig");
  backend().keys({K_ALT_X, K_ESC});  // the search form, left at once
  backend().type("kész");
  backend().keys({K_F10});
  state_ = journal("B00");
  KonyvelesStateScope scope(state_);
  ASSERT_TRUE(FEJRESZROGZ(1, false));
  EXPECT_TRUE(backend().ever_showed("Számla gyorskereső"));
  EXPECT_EQ(stored({"KELTE", "SZOVEG"}), (Row{{"KELTE", "20250110"}, {"SZOVEG", "Féligkész"}}));
}

TEST_F(HeaderFormTest, F2TakesThePreviousDocumentsValueAndConfirmsTheField) {
  ElozoBizonylat e;
  e._KELTEA = "20250103";
  e._KONYVELESA = "20250104";
  e._SZOVEGA = rt::core::utf8_to_cp852("Előző szöveg");
  e._BIZSZAMA = "E-9";
  e._DNEMA = "EUR";
  backend().keys({K_F2, K_F2, K_F2, K_F2, K_ENTER, K_F2, K_F10});
  state_ = journal("B00");
  state_.elozo = e;
  state_.ajanlas = "2";
  KonyvelesStateScope scope(state_);
  ASSERT_TRUE(FEJRESZROGZ(1, false));
  EXPECT_EQ(stored({"KELTE", "KONYVELES", "SZOVEG", "BIZSZAM", "DNEM"}),
            (Row{{"KELTE", "20250103"}, {"KONYVELES", "20250104"}, {"SZOVEG", "Előző szöveg"}, {"BIZSZAM", "E-9"},
                 {"DNEM", "EUR"}}));
}

TEST_F(HeaderFormTest, F2FillsThePartnerPaymentAndVatFieldsOfAnInvoiceToo) {
  ElozoBizonylat e;
  e._KELTEA = "20250101";
  e._KONYVELESA = "20250102";
  e._SZOVEGA = "Beszerzés";
  e._BIZSZAMA = "B-1";
  e._HIVSZAMA = "SZ-55";
  e.MUN_PARTA = "P2";
  e._TELJDATA = "20250103";
  e._AFADATA = "20250104";
  e._FIZHATA = "20250120";
  e._FIZMODA = "K";
  e.MAFAKA = "18";
  e._DNEMA = "EUR";
  e._AFAMODA = "BB";
  // Every field takes F2; the cash-accounting box and the row picker (its default row) do not.
  backend().keys({K_F2, K_F2, K_F2, K_F2, K_F2, K_F2, K_ENTER, K_F2, K_F2, K_F2, K_F2, K_F2, K_F2, K_ESC, K_F2});
  backend().keys({K_F10, K_ENTER});  // stored, after the note on the row's rate
  state_ = journal("S00");
  state_.elozo = e;
  state_.ajanlas = "2";
  KonyvelesStateScope scope(state_);
  ASSERT_TRUE(FEJRESZROGZ(1, false));
  EXPECT_EQ(stored({"HIVSZAM", "KOD", "TELJDAT", "AFADAT", "FIZHAT", "FIZMOD", "AFAMOD", "AFAKULCS", "AFASOR1", "DNEM"}),
            (Row{{"HIVSZAM", "SZ-55"}, {"KOD", "P2"}, {"TELJDAT", "20250103"}, {"AFADAT", "20250104"},
                 {"FIZHAT", "20250120"}, {"FIZMOD", "K"}, {"AFAMOD", "BB"}, {"AFAKULCS", "18"}, {"AFASOR1", "BB"},
                 {"DNEM", "EUR"}}));
  EXPECT_TRUE(backend().ever_showed("Az ÁFA kulcs és a bevallás sor összerendelés egymásnak ellentmond,"));
}

}  // namespace
}  // namespace posting::testing

namespace posting::testing {
namespace {

using namespace rt::term;

using RowPickerTest = HeaderTest;

TEST_F(RowPickerTest, MarksAreRefusedOnATitleWithoutAnyRowAndBeyondThree) {
  // The list: T1 (title), B02, E2, EM, BB 27 and 5, EKB, IK, X; "BB" is marked for a purchase and the cursor is on it.
  backend().keys({K_ENTER, K_ESC, K_ENTER});            // unmarked: none left, refused
  backend().keys({K_HOME, K_ENTER, K_ENTER});           // the title row
  backend().keys({K_DOWN, K_ENTER, K_DOWN, K_ENTER, K_DOWN, K_ENTER, K_DOWN, K_ENTER});  // B02, E2, EM, BB
  backend().keys({K_ESC, K_ENTER});                     // four: refused
  backend().keys({K_UP, K_ENTER, K_ESC});               // EM off: three
  std::array<std::string, 3> rows{"", "", ""};
  EXPECT_FALSE(AFASOR_HOZZARENDEL("BB", rows, "27", 2));
  EXPECT_EQ(rows, (std::array<std::string, 3>{"B02 ", "E2  ", "BB  "}));
  EXPECT_TRUE(backend().ever_showed("Min. egy bevallás sort ki kell jelölni."));
  EXPECT_TRUE(backend().ever_showed("Nem választható, címsor."));
  EXPECT_TRUE(backend().ever_showed("Egy könyvelési tételt max. 3 bevallás sorhoz lehet hozzárendelni."));
  // Layout 2 shows the rows' texts at rows 4 to 6 from column 26.
  EXPECT_EQ(at(4, 26, 27), "06 Belföldi értékesítés 27%");
  EXPECT_EQ(at(6, 26, 25), "65 Levonható előzetes adó");
}

TEST_F(RowPickerTest, TheWindowHoldsTheMarkTheNumberAndTheWholeNameUnderTheFullName) {
  backend().keys({K_ESC});  // "BB" marked for a purchase
  std::array<std::string, 3> rows{"", "", ""};
  EXPECT_FALSE(AFASOR_HOZZARENDEL("BB", rows, "27", 2));
  const std::vector<std::string> frame = backend().last_frame_showing("*65 bevallás sorok");
  ASSERT_FALSE(frame.empty());
  std::string shown;
  for (const std::string& row : frame) shown += row + "\n";
  const auto at_frame = [&frame](int row, int col, std::size_t width) {
    const std::string line = rt::core::utf8_to_cp852(frame.at(static_cast<std::size_t>(row)));
    return rt::core::cp852_to_utf8(line.substr(static_cast<std::size_t>(col), width));
  };
  // From row 17, column 1, 25 rows by 97 columns inside the frame.
  EXPECT_EQ(at_frame(17, 1, 1), "╔") << shown;
  EXPECT_EQ(at_frame(43, 99, 1), "╝") << shown;
  // The fifth row of the list, under the cursor: its mark, its number, its name.
  EXPECT_EQ(at_frame(22, 2, 32), "* 65      Levonható előzetes adó") << shown;
  EXPECT_EQ(at_frame(41, 2, 23), "Levonható előzetes adó ") << shown;
  // Right of the name only the frame, which the scroll bar takes over when the list is long.
  EXPECT_EQ(at_frame(22, 97, 3), "  ║") << shown;
  EXPECT_EQ(rows, (std::array<std::string, 3>{"BB  ", "", ""}));
}

TEST_F(RowPickerTest, RowsGivenAreMarkedAndTypingSearchesTheRowNumber) {
  backend().type("66");  // IK
  backend().keys({K_ENTER, K_ESC});
  std::array<std::string, 3> rows{"E2", "", ""};
  EXPECT_FALSE(AFASOR_HOZZARENDEL("EB", rows, "27", 1));
  EXPECT_EQ(rows, (std::array<std::string, 3>{"E2  ", "IK  ", ""}));
  std::array<std::string, 3> none{"", "", ""};
  EXPECT_FALSE(AFASOR_HOZZARENDEL("", none, "27", 1)) << "no category, no picker";
  EXPECT_EQ(none, (std::array<std::string, 3>{"", "", ""}));
}

TEST_F(RowPickerTest, ACodeSplitByRateIsMarkedOnceAtTheEntrysRate) {
  struct Case {
    const char* rate;
    const char* shown;  // the row text under the form
  };
  for (const Case& c : {Case{"05", "64 Levonható előzetes adó 5%"}, Case{"27", "65 Levonható előzetes adó"},
                        Case{"18", "65 Levonható előzetes adó"}}) {  // no 18 % row: the code's first
    backend().keys({K_ESC});
    std::array<std::string, 3> rows{"", "", ""};
    EXPECT_FALSE(AFASOR_HOZZARENDEL("BB", rows, c.rate, 1));
    EXPECT_EQ(rows, (std::array<std::string, 3>{"BB  ", "", ""})) << c.rate;
    EXPECT_EQ(at(10, 64, 28).substr(0, std::string(c.shown).size()), c.shown) << c.rate;
  }
}

using DocumentDateTest = HeaderTest;

TEST_F(DocumentDateTest, EmptyPartialAndFutureDatesAreRefusedAndAnOldYearIsAsked) {
  backend().keys({K_ENTER});  // the future date's message
  backend().type("N");        // 2024 behind 2025 with 2023 closed: not meant
  backend().type("I");        // ...meant
  struct Case {
    const char* kelte;
    bool accepted;
  };
  const std::vector<Case> cases = {{"", false},         {"2025    ", false}, {"20251340", false},
                                   {"20991231", false}, {"20240105", false}, {"20240105", true},
                                   {"20250105", true}};
  for (const Case& c : cases) EXPECT_EQ(KELTE_ELL(c.kelte), c.accepted) << c.kelte;
  EXPECT_TRUE(backend().ever_showed("A megadott dátum nagyobb, mint a napi dátum."));
  EXPECT_TRUE(backend().ever_showed("Jó a dátum? (I/N)"));
}

class ChangedHeaderTest : public HeaderTest {
 protected:
  //! Runs the form on the stored entry `tazon` of journal `naplo`.
  bool run_change(const std::string& naplo, const std::string& tazon) {
    KonyvelesState k = journal(naplo);
    KonyvelesStateScope scope(k);
    framework::OwnerScope tables("TEST.KONYVELES");
    rt::dbf::WorkArea& tetel = tables.open("tetel", dir());
    framework::area_index(tetel).set_order("tazon");
    EXPECT_TRUE(framework::area_index(tetel).seek(tazon, true));
    return FEJRESZROGZ(2, false);
  }
};

TEST_F(ChangedHeaderTest, ADeclaredCashEntryKeepsItsVatFields) {
  add_rows("tetel", {{{"TAZON", "000050"}, {"NAPLO", "P00"}, {"KONYVTIPUS", "S"}, {"KELTE", "20250110"},
                      {"KONYVELES", "20250110"}, {"TELJDAT", "20250110"}, {"AFADAT", "20250110"},
                      {"FIZHAT", "20250125"}, {"FIZMOD", "A"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"},
                      {"AFASOR1", "BB"}, {"PFORG", "N"}, {"HIVSZAM", "PK-5"}, {"KOD", "P1"}, {"DNEM", "HUF"}}});
  add_rows("afaan", {{{"AFAHONAP", "202501"}, {"TAZON", "000050"}}});
  // Document date, posting date, text, number, reference (its note: found nowhere), partner,
  // then the currency.
  backend().keys({K_ENTER, K_ENTER});
  backend().type("Módosított");
  backend().keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  backend().type("EUR");
  backend().keys({K_F10});
  ASSERT_TRUE(run_change("P00", "000050"));
  const auto got = rows("tetel", {"SZOVEG", "DNEM", "TELJDAT", "FIZHAT", "FIZMOD", "AFAMOD", "AFAKULCS", "AFASOR1"});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Row{{"SZOVEG", "Módosított"}, {"DNEM", "EUR"}, {"TELJDAT", "20250110"}, {"FIZHAT", "20250125"},
                         {"FIZMOD", "A"}, {"AFAMOD", "BB"}, {"AFAKULCS", "27"}, {"AFASOR1", "BB"}}));
  EXPECT_EQ(counter(), "000000") << "a changed entry takes no id";
}

TEST_F(ChangedHeaderTest, EscShowsTheStoredHeaderAgain) {
  add_rows("tetel", {{{"TAZON", "000051"}, {"NAPLO", "B00"}, {"KELTE", "20250110"}, {"KONYVELES", "20250111"},
                      {"SZOVEG", "Eredeti"}, {"DNEM", "HUF"}}});
  backend().keys({K_ENTER, K_ENTER});
  backend().type("Eldobott");
  backend().keys({K_ESC});
  EXPECT_FALSE(run_change("B00", "000051"));
  EXPECT_EQ(column("tetel", "SZOVEG"), std::vector<std::string>{"Eredeti"});
  EXPECT_EQ(at(6, 15, 8), "Eredeti ");
}

TEST_F(HeaderTest, ABankEntryTakesTheCurrencyOfItsInvoice) {
  add_rows("tetel", {{{"TAZON", "000060"}, {"NAPLO", "E00"}, {"HIVSZAM", "V-77"}, {"DNEM", "EUR"}}});
  backend().type("20250110");
  backend().keys({K_ENTER, K_ENTER, K_ENTER, K_ENTER});
  backend().type("V-77");
  backend().keys({K_ENTER, K_F10});  // the currency proposed on entering its field
  KonyvelesState k = journal("B00");
  KonyvelesStateScope scope(k);
  ASSERT_TRUE(FEJRESZROGZ(1, false));
  EXPECT_EQ(column("tetel", "DNEM"), (std::vector<std::string>{"EUR", "EUR"}));
}

}  // namespace
}  // namespace posting::testing
