// The currency header and the FIFO batch editor of a foreign-currency entry, driven by keys on
// the headless screen of the posting test company, and the warnings against the daily lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "framework/inifile.h"
#include "posting/konyvel_dev.h"
#include "posting_company.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

using rt::term::K_DEL;
using rt::term::K_DOWN;
using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F2;
using rt::term::K_INS;

//! A rate row of an entry as the tests compare them: FORMA, TIPUS, DNEM, DATUM, ARF, OSSZEG.
using Rate = std::vector<std::string>;
using Rates = std::vector<Rate>;

class CurrencyHeaderTest : public PostingCompanyTest {
 protected:
  CurrencyHeaderTest() : previous_program_(framework::program_folder()) {
    // The code table naming the valuation modes lies in the program folder's etalon folder.
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    std::filesystem::create_directories(dir() / "prog" / "etalon");
    for (const char* name : {"kodtabla.dbf", "kodtabla.cdx", "kodtfej.dbf", "kodtfej.cdx"})
      std::filesystem::copy_file(etalon / name, dir() / "prog" / "etalon" / name);
    framework::set_program_folder(dir() / "prog");
    // The company row the shell keeps open: balance day "1231".
    make_table(dir() / "prog", "partner", {"KOD:C:8:0", "FORDNAP:C:4:0"},
               {{rt::core::Value(std::string("CEG")), rt::core::Value(std::string("1231"))}});
    partner_ = &framework::NET_USE(dir() / "prog" / "partner", false, "partner");
    partner_->go_top();
    add("szamla", {{{"KOD", "386"}, {"NEV", "Devizaszámla nyilvántartási"}, {"TIPUS", "B"}, {"DNEM", "EUR"}, {"ERTMOD", "3"}}});
  }
  ~CurrencyHeaderTest() override {
    framework::close_area(partner_->number());
    framework::set_program_folder(previous_program_);
  }

  //! A euro entry of journal `naplo` with its lines in KONTIR; TETEL stands on it as the line
  //! editor leaves it.
  void euro_entry(const std::string& id, const std::string& naplo, std::vector<KontirSor> lines, Row fields = {}) {
    fields["DNEM"] = "EUR";
    if (!fields.count("TELJDAT")) fields["TELJDAT"] = "20250110";
    entry(id, naplo, fields);
    state().KONTIR = std::move(lines);
    stand_on(id);
  }
  //! The rate rows of entry `id`, in record order.
  Rates rates(const std::string& id) {
    Rates out;
    for (const auto& r : rows("arfolyam"))
      if (r.at("TAZON") == id)
        out.push_back({r.at("FORMA"), r.at("TIPUS"), r.at("DNEM"), r.at("DATUM"), r.at("ARF"), r.at("OSSZEG")});
    return out;
  }
  void rate_row(const std::string& id, const std::string& forma, const std::string& tipus, const std::string& datum,
                const std::string& arf, const std::string& osszeg = "0") {
    add("arfolyam", {{{"TAZON", id}, {"FORMA", forma}, {"TIPUS", tipus}, {"DNEM", "EUR"}, {"DATUM", datum},
                      {"ARF", arf}, {"OSSZEG", osszeg}}});
  }
  //! Another workstation's view of the entry is gone: the caller's TETEL closed again.
  void leave() { framework::DBCLOSE("TEST"); }

  static KontirSor pair(const std::string& debit, const std::string& credit) {
    return KontirSor{debit, 41025, 100, 0, 0, credit, 41025, 100, 0, 0};
  }

  //! Types a batch into the edit of the current row: rate, amount.
  void batch(const std::string& rate, const std::string& amount) {
    backend().type(rate);
    backend().keys({K_ENTER});
    backend().type(amount);
    backend().keys({K_ENTER});
  }
  //! Answers the header as the rows `stored` show: the day's rate as proposed, or under FIFO
  //! the batch {390.5, 100} typed into the empty batch.
  void answer(const Rates& stored) {
    backend().keys({K_ENTER});
    if (stored.at(0).at(1) != "1") return;
    batch("390.5", "100");
    backend().keys({K_ESC});
  }

  rt::dbf::WorkArea* partner_ = nullptr;

 private:
  rt::core::fs::Path previous_program_;
};

const std::string kNoLines =
    "Kontirozás hiányában nem lehet meghatározni a 'bank/pénztár' számlához tartozó értékelési módot.";
const std::string kNoBank = "A kontirozás nem tartalmazs 'bank/pénztár' típusú számlát.";

TEST_F(CurrencyHeaderTest, AnInvoiceWithoutItsOwnRateTakesTheLatestDailyRateOnOrBeforeItsPerformanceDate) {
  rate_row("", "1", "0", "20250301", "412");
  rate_row("", "1", "0", "20250310", "420");
  euro_entry("000100", "E00", {pair("311", "911")}, {{"TELJDAT", "20250305"}});
  backend().keys({K_ENTER});
  DEVROGZFEJ();
  EXPECT_EQ(rates("000100"), (Rates{{"1", "0", "EUR", "20250305", "412.0000", "0.00"}}));
  EXPECT_TRUE(backend().ever_showed("Deviza fejrész rögzítése"));
  EXPECT_TRUE(backend().ever_showed("Devizanem : EUR"));
  EXPECT_TRUE(backend().ever_showed("Egység    : 1"));
  EXPECT_TRUE(backend().ever_showed("Árfolyam a teljesítés napján  :    412.0000"));
  // Without central-bank rates kept there is no second rate to ask.
  EXPECT_FALSE(backend().ever_showed("MNB árfolyam"));
}

TEST_F(CurrencyHeaderTest, UnderCentralBankRatesAnInvoiceGetsABookingAndACentralBankRow) {
  parameter("ARFALKALM", "I");
  // A purchase invoice and a cash entry with a VAT category are invoices alike.
  for (const auto& [id, naplo, afamod] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"000110", "S00", ""}, {"000111", "P00", "A"}}) {
    euro_entry(id, naplo, {pair("521", "454")}, {{"AFAMOD", afamod}});
    backend().type("400");
    backend().keys({K_ENTER, K_ENTER});  // the central-bank rate as proposed
    DEVROGZFEJ();
    leave();
    EXPECT_EQ(rates(id), (Rates{{"1", "0", "EUR", "20250110", "400.0000", "0.00"},
                                {"2", "0", "EUR", "20250110", "411.0000", "0.00"}}))
        << naplo;
  }
  EXPECT_TRUE(backend().ever_showed("MNB árfolyam :"));
  EXPECT_TRUE(backend().ever_showed("411.0000"));
}

TEST_F(CurrencyHeaderTest, EscStoresNothingAndAStoredRateIsChangedInPlace) {
  euro_entry("000120", "E00", {pair("311", "911")});
  rate_row("000120", "1", "0", "20250110", "400");
  backend().type("500");
  backend().keys({K_ESC});
  DEVROGZFEJ();
  EXPECT_EQ(rates("000120"), (Rates{{"1", "0", "EUR", "20250110", "400.0000", "0.00"}}));
  EXPECT_TRUE(backend().ever_showed("    400.0000"));  // its own rate is the proposal

  backend().type("405.5");
  backend().keys({K_ENTER});
  DEVROGZFEJ();
  EXPECT_EQ(rates("000120"), (Rates{{"1", "0", "EUR", "20250110", "405.5000", "0.00"}}));
}

// The account's valuation mode counts only when currency leaves the account; FIFO then asks
// the batches used instead of one rate.
TEST_F(CurrencyHeaderTest, ABankReceiptIsValuedAtTheDaysRateAndAPaymentFromAFifoAccountByItsBatches) {
  struct Case {
    std::string id, biztip;
    KontirSor line;
    Rates stored;
  };
  const std::vector<Case> cases = {
      {"000130", "", pair("385", "311"), {{"1", "0", "EUR", "20250110", "410.2500", "0.00"}}},   // "+" in on debit
      {"000131", "", pair("454", "385"), {{"1", "1", "EUR", "20250110", "390.5000", "100.00"}}},  // "+" out on credit
      {"000132", "-", pair("385", "311"), {{"1", "1", "EUR", "20250110", "390.5000", "100.00"}}}, // "-" out on debit
      {"000133", "-", pair("454", "385"), {{"1", "0", "EUR", "20250110", "410.2500", "0.00"}}},   // "-" in on credit
  };
  for (const Case& c : cases) {
    euro_entry(c.id, "B01", {c.line}, {{"BIZTIP", c.biztip}});
    answer(c.stored);
    DEVROGZFEJ();
    leave();
    EXPECT_EQ(rates(c.id), c.stored) << c.id;
  }
  EXPECT_TRUE(backend().ever_showed("FIFO devizafelhasználás rögzítése"));
  EXPECT_TRUE(backend().ever_showed("Értékelési mód                : FIFO"));
}

TEST_F(CurrencyHeaderTest, ABatchWithoutAnAmountIsNotStored) {
  // A rate stored while the entry took currency in reads as a batch without an amount.
  euro_entry("000140", "B01", {pair("454", "385")});
  rate_row("000140", "1", "0", "20250110", "395");
  backend().keys({K_INS});
  batch("390.5", "100");
  backend().keys({K_ESC});
  DEVROGZFEJ();
  EXPECT_EQ(rates("000140"), (Rates{{"1", "1", "EUR", "20250110", "390.5000", "100.00"}}));
  EXPECT_TRUE(backend().ever_showed("  395.0000"));
  EXPECT_TRUE(backend().ever_showed("100.00 EUR"));
}

TEST_F(CurrencyHeaderTest, TheBatchEditorEditsDeletesAndKeepsItsSumCurrent) {
  euro_entry("000150", "B01", {pair("454", "385")});
  rate_row("000150", "1", "1", "20250110", "400", "60");
  rate_row("000150", "1", "1", "20250110", "410", "40");
  backend().keys({K_F2});  // the usage query is not there yet: nothing happens
  backend().keys({K_ENTER});
  backend().type("401");
  backend().keys({K_ESC});            // the edit left: the old batch stays
  backend().keys({K_DOWN, K_DEL});
  backend().type("I");
  backend().keys({K_DEL});
  backend().type("N");
  backend().keys({K_ESC});
  FIFOROGZITES("385", "EUR");
  EXPECT_EQ(rates("000150"), (Rates{{"1", "1", "EUR", "20250110", "400.0000", "60.00"}}));
  EXPECT_TRUE(backend().ever_showed("100.00 EUR"));
  EXPECT_TRUE(backend().ever_showed("60.00 EUR"));
  EXPECT_TRUE(backend().ever_showed("Kéri a törlést?"));
  EXPECT_TRUE(backend().ever_showed("[Deviza felhasználás lekérdezés(F2)]"));

  // The last batch deleted leaves an empty one, and nothing is stored.
  backend().keys({K_DEL});
  backend().type("I");
  backend().keys({K_ESC});
  FIFOROGZITES("385", "EUR");
  EXPECT_EQ(rates("000150"), Rates{});
}

TEST_F(CurrencyHeaderTest, ARegisteredRatePaymentIsDatedOnTheBalanceDayOfItsBusinessYear) {
  rate_row("", "1", "3", "20240101", "385");
  // A business year from July ends in the calendar year after the one it is named by.
  for (const auto& [id, balance_day, dated] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"000160", "1231", "20241231"}, {"000161", "0630", "20240630"}}) {
    partner_->lock_record(partner_->recno());
    partner_->put("FORDNAP", rt::core::Value(balance_day));
    partner_->unlock();
    euro_entry(id, "B01", {pair("454", "386")}, {{"KELTE", "20240310"}, {"TELJDAT", "20240310"}});
    backend().keys({K_ENTER});
    DEVROGZFEJ();
    leave();
    EXPECT_EQ(rates(id), (Rates{{"1", "3", "EUR", dated, "385.0000", "0.00"}})) << balance_day;
  }
  EXPECT_TRUE(backend().ever_showed("Értékelési mód                : Év eleji árfolyam"));
}

TEST_F(CurrencyHeaderTest, ASettlementStopsWithoutLinesOrABankAccountExceptInAGeneralJournal) {
  struct Case {
    std::string id, naplo;
    std::vector<KontirSor> lines;
    std::string message;  // "" when the header opens
    Rates stored;
  };
  const std::vector<Case> cases = {
      {"000170", "B01", {}, kNoLines, {}},
      {"000171", "B01", {pair("521", "454")}, kNoBank, {}},
      {"000172", "P00", {pair("521", "454")}, kNoBank, {}},
      {"000173", "V00", {}, kNoLines, {}},
      // A general-journal entry without a bank or cash account: the rate of its document date.
      {"000174", "V00", {pair("521", "454")}, "", {{"1", "0", "EUR", "20250110", "410.2500", "0.00"}}},
      // ... and with one, a settlement like any other.
      {"000175", "V00", {pair("454", "385")}, "", {{"1", "1", "EUR", "20250110", "390.5000", "100.00"}}},
  };
  for (const Case& c : cases) {
    euro_entry(c.id, c.naplo, c.lines);
    if (!c.message.empty()) backend().keys({K_ESC});
    else answer(c.stored);
    DEVROGZFEJ();
    leave();
    EXPECT_EQ(rates(c.id), c.stored) << c.id;
    EXPECT_EQ(backend().remaining(), 0u) << c.id;
    if (!c.message.empty()) {
      EXPECT_TRUE(backend().ever_showed(c.message)) << c.id;
    }
  }
}

TEST_F(CurrencyHeaderTest, AnEntryDeletedMeanwhileGetsNoRates) {
  euro_entry("000180", "E00", {pair("311", "911")});
  {
    // Another workstation deletes the entry while the user types the rate.
    framework::OwnerScope tables("TEST.DELETE");
    rt::dbf::WorkArea& tetel = tables.open("tetel", {}, "OTHER");
    framework::area_index(tetel).set_order("tazon");
    ASSERT_TRUE(framework::area_index(tetel).seek("000180", true));
    tetel.lock_record();
    tetel.blank_and_delete();
    tetel.unlock();
  }
  backend().keys({K_ENTER, K_ESC});
  DEVROGZFEJ();
  EXPECT_EQ(rates("000180"), Rates{});
  EXPECT_TRUE(backend().ever_showed("törölték, a módosítás nem került rögzítésre"));
}

// ---- Warnings against the daily lists -----------------------------------------------------------

struct WarningCase {
  std::string kind;  // "szla", "kiegy", or "mnb" for the central-bank check
  int mode = 0;
  std::string date;  // the entry's document and performance date
  double rate = 0;
  std::string message;  // "" none
};

void PrintTo(const WarningCase& c, std::ostream* out) {
  *out << c.kind << " mode " << c.mode << " on " << c.date << " at " << c.rate;
}

const std::string kPerformanceDay = "A teljesítés napjára már felvett egy eltérő árfolyamot!";
const std::string kDocumentDay = "A bizonylat kelte napjára már felvett egy eltérő árfolyamot!";
const std::string kModeDay = "Erre a dátumra máshol más árfolyamot határozott meg az értékelési módra!";
const std::string kRegisteredYear = "Erre az évre a most megadottól eltérő nyilvántartási árfolyamot határozott meg!";

class RateWarningTest : public CurrencyHeaderTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(RateWarningTest, WarnsOnlyWhenTheListHoldsAnotherRateOfThatDay) {
  const WarningCase& c = GetParam();
  rate_row("", "1", "1", "20250102", "400");
  rate_row("", "1", "2", "20250102", "401");
  rate_row("", "1", "3", "20250101", "402");
  rate_row("", "1", "4", "20250102", "403");
  rate_row("000190", "1", "0", "20250105", "500");  // the entry's own rate is no list rate
  euro_entry("000190", "B01", {}, {{"KELTE", c.date}, {"TELJDAT", c.date}});
  if (!c.message.empty()) backend().keys({K_ESC});
  EXPECT_TRUE(c.kind == "mnb" ? ARFKONTROLLMNB(c.rate) : ARFKONTROLL(c.kind, c.mode, c.rate));
  for (const std::string& m : {kPerformanceDay, kDocumentDay, kModeDay, kRegisteredYear})
    EXPECT_EQ(backend().ever_showed(m), m == c.message) << m;
}

INSTANTIATE_TEST_SUITE_P(Cases, RateWarningTest,
                         ::testing::Values(WarningCase{"szla", 0, "20250102", 410.25, ""},
                                           WarningCase{"szla", 0, "20250102", 999, kPerformanceDay},
                                           WarningCase{"kiegy", 0, "20250102", 999, kDocumentDay},
                                           WarningCase{"kiegy", 4, "20250102", 999, kDocumentDay},
                                           WarningCase{"kiegy", 1, "20250102", 999, kModeDay},
                                           WarningCase{"kiegy", 2, "20250102", 999, kModeDay},
                                           WarningCase{"kiegy", 2, "20250102", 401, ""},
                                           WarningCase{"kiegy", 3, "20250620", 999, kRegisteredYear},
                                           WarningCase{"kiegy", 3, "20250620", 402, ""},
                                           WarningCase{"kiegy", 0, "20250103", 999, ""},  // no rate that day
                                           WarningCase{"kiegy", 0, "20250105", 999, ""},  // only its own
                                           WarningCase{"mnb", 0, "20250102", 999, kPerformanceDay},
                                           WarningCase{"mnb", 0, "20250102", 411, ""}));

}  // namespace
}  // namespace posting::testing
