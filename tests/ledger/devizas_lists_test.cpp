// The currency account card and the currency trial balance through their middle stage, on
// the posting test company with EUR lines of every kind around one March period, a central
// opening in `devnyito`, a FIFO batch and lines of another currency on the same account.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/fkartondev.h"
#include "ledger/fkivonatdev.h"
#include "posting_company.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {
namespace {

using posting::testing::PostingCompanyTest;
using posting::testing::Row;

TEST(DevClassify, ChosenCurrencyOnlyAndTheCentralOpeningCarriesEarlierYears) {
  const DevPeriod march{"20240301", "20240331", "20240101", "EUR"};
  struct Case {
    const char* posted;
    const char* dnem;
    bool central;
    Where where;
  };
  const Case cases[] = {
      {"20240315", "JPY", false, Where::kNone},    // another currency on the same account
      {"20240210", "HUF", false, Where::kNone},
      {"20230610", "EUR", false, Where::kOpening},  // no central opening: every earlier line
      {"20230610", "EUR", true, Where::kNone},      // carried by the central opening
      {"20231231", "EUR", true, Where::kNone},
      {"20240101", "EUR", true, Where::kOpening},   // the business year's own lines stay
      {"20240229", "EUR", true, Where::kOpening},
      {"20240301", "EUR", true, Where::kPeriod},
      {"20240331", "EUR", false, Where::kPeriod},
      {"20240401", "EUR", true, Where::kNone},
      {"20240401", "EUR", false, Where::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dev_classify(march, c.posted, c.dnem, c.central), c.where) << c.posted << " " << c.dnem << " " << c.central;
}

class DevListTest : public PostingCompanyTest {
 protected:
  DevListTest() : lista_scope_(lista_) {
    program_folder_and_company_record();
    list_templates();

    add("szamla", {{{"KOD", "386"}, {"NEV", "Devizaszámla EUR II"}, {"TIPUS", "B"}, {"DNEM", "EUR"}}});
    // 385 (EUR, debit-natured) around the period 2024.03.01 - 2024.03.31.
    eur("000001", "20230610", {{"tart", "385", 100}, {"kov", "911", 100}});  // earlier closed year
    eur("000002", "20240210", {{"tart", "385", 50}, {"kov", "911", 50}});    // earlier in the year
    eur("000003", "20240305", {{"tart", "384", 30}, {"kov", "385", 30}}, {{"BIZSZAM", "B-3"}, {"HIVSZAM", "H-3"}});
    eur("000004", "20240301", {{"tart", "385", 20}, {"kov", "491", 20}}, {{"KONYVTIPUS", "N"}});
    eur("000005", "20240331", {{"kov", "385", 10}, {"tart", "811", 4}, {"tart", "384", 6}}, {{"KONYVTIPUS", "Z"}});
    eur("000006", "20240310", {{"tart", "385", 999}, {"kov", "911", 999}}, {{"DNEM", "JPY"}});
    eur("000007", "20240405", {{"tart", "385", 7}, {"kov", "911", 7}});
    line("tart", "000099", "385", 0, 55);  // a line without its entry header
    add("devnyito", {{{"EV", "2024"}, {"SZAMLA", "385"}, {"OSSZEG", "1000"}, {"ARF", "380.5"}},
                     {{"EV", "2023"}, {"SZAMLA", "385"}, {"OSSZEG", "777"}, {"ARF", "370"}},
                     {{"EV", "2024"}, {"SZAMLA", "386"}, {"OSSZEG", "-200"}, {"ARF", "400"}},
                     {{"EV", "2024"}, {"SZAMLA", "311"}, {"OSSZEG", "500"}, {"ARF", "390"}},  // not its currency
                     {{"EV", "2024"}, {"SZAMLA", "399"}, {"OSSZEG", "60"}, {"ARF", "390"}}});  // no such account
    // The entries' own rates: a booked rate and a FIFO batch.
    add("arfolyam", {{{"FORMA", "1"}, {"TAZON", "000003"}, {"DNEM", "EUR"}, {"ARF", "390.5"}},
                     {{"FORMA", "1"}, {"TAZON", "000004"}, {"DNEM", "EUR"}, {"ARF", "385"}, {"OSSZEG", "20"}}});
  }

  struct Posting {
    const char* table;
    const char* account;
    double dertek;
  };
  void eur(const std::string& id, const std::string& date, const std::vector<Posting>& lines, Row fields = {}) {
    fields["KELTE"] = date;
    fields["KONYVELES"] = date;
    fields["SZOVEG"] = "Tétel " + id;
    if (!fields.count("DNEM")) fields["DNEM"] = "EUR";
    fields["BIZTIP"] = "B";
    entry(id, "B01", fields);
    for (const Posting& p : lines) line(p.table, id, p.account, p.dertek * 400, p.dertek);
  }

  //! The rows of the open report in order: types | row info | cell info | cells A to `last`,
  //! each as its export text; a rule row is "----".
  static std::vector<std::string> report(char last) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
    rt::dbf::workspace().select(tabla.number());
    framework::area_index(tabla).set_order("sorrend");
    std::vector<std::string> out;
    for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
      if (reports::ELVVONAL(tabla.get("SORAZ").as_text())) {
        out.push_back("----");
        continue;
      }
      std::string row = rt::core::alltrim(tabla.get("TIPUS").as_text()) + "|" +
                        std::to_string(static_cast<int>(tabla.get("SORINFO").as_number())) + "|" +
                        rt::core::alltrim(tabla.get("CELLAINFO").as_text());
      for (char c = 'A'; c <= last; ++c) {
        const rt::core::Value cell = reports::CELLAADAT(reports::Column(c), true);
        row += "|" + (cell.is_date() && cell.as_date() == 0 ? std::string() : services::ERTEK_STRING(cell));
      }
      out.push_back(rt::core::cp852_to_utf8(row));
    }
    return out;
  }
  static std::string caption(int n) { return rt::core::cp852_to_utf8(services::KIV(n)); }

  services::ListaState lista_;
  services::ListaStateScope lista_scope_;
};

TEST_F(DevListTest, CardListsTheCurrencyLinesWithRatesContrasAndTheCentralOpening) {
  DevKartonAnswers answers;
  answers.card.accounts = {"386", "385", "311"};
  answers.card.period = {"20240301", "20240331", DateBasis::kPosting};
  answers.dnem = "EUR";
  reports::ListRun list("TEST", "DFKARTON", reports::ListRun::Begin::kTablesOnly);
  dfkarton_rows(answers);
  const std::string c47 = caption(47), c52 = caption(52);
  const std::string heading = "CCCCCCCCCCC|4|55555555555|";
  const std::vector<std::string> expected = {
      // 311 has a central opening, but not in its own currency: "-" and zeros.
      heading + "311||||Belföldi vevők||||||",
      "----",
      "SDCCCSZZCNZ|0|44444444444|||||" + c52 + "|-|0|0||0|0",
      "SDCCCSNNCNZ|4|55555555555|||||" + c47 + "||0|0||0|0",
      "----",
      heading + "385||||Devizaszámla EUR||||||",
      "----",
      // 1000 central + 50 of February; the 2023 line is carried by the central opening.
      "SDCCCSZZCZZ|0|44444444444|||||" + c52 + "|380.5|0|0||1050|0",
      "SDCCCSZZCZZ|0||B000003|2024.03.05|B-3|H-3|Tétel 000003|390.5|0|30|384|1020|0",
      // The opening entry of the period's first day is an item, its rate a FIFO batch.
      "SDCCCSZZCZZ|0||B000004|2024.03.01|||Tétel 000004|fifo|20|0|491|1040|0",
      "SDCCCSZZCZZ|0||B000005|2024.03.31|||Tétel 000005|0|0|10|811|1030|0",
      "SDCCCCCCCCC|0||||||||||384||",
      "SDCCCSNNCZZ|4|55555555555|||||" + c47 + "||20|40||1030|0",
      "----",
      // No line at all: the central opening still shows, negative on the credit side.
      heading + "386||||Devizaszámla EUR II||||||",
      "----",
      "SDCCCSZZCZZ|0|44444444444|||||" + c52 + "|400|0|0||0|200",
      "SDCCCSNNCZZ|4|55555555555|||||" + c47 + "||0|0||0|200",
  };
  EXPECT_EQ(report('K'), expected);
  EXPECT_EQ(services::lista_state().HEADER3, "Devizanem :EUR");
  EXPECT_NE(services::lista_state().HEADER2.find("2024.03.01 - 2024.03.31"), std::string::npos);
}

TEST_F(DevListTest, CardOrdersNumbersAndLeavesOutAccountsWithoutTurnover) {
  struct Case {
    int listmez;
    std::string order;
    bool turnover_only;
    bool page_break;
    std::vector<std::string> first_cells;  // A of every row that has one, in order
    std::vector<int> heading_infos;
  };
  // The journal sequence numbers count from the year's first entry in posting order:
  // 000002 is 1, 000004 2, 000003 3, 000006 4, 000005 5.
  const std::vector<Case> cases = {
      {2, "konyveles", false, true, {"311", "385", "B000004", "B000003", "B000005", "386"}, {4, 1, 1}},
      {1, "naplo", true, false, {"385", "B2", "B3", "B5"}, {4}},
      {2, "tazon", true, true, {"385", "B000003", "B000004", "B000005"}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    DevKartonAnswers answers;
    answers.card.accounts = {"311", "385", "386"};
    answers.card.period = {"20240301", "20240331", DateBasis::kPosting};
    answers.card.listmez = c.listmez;
    answers.card.order = c.order;
    answers.card.turnover_only = c.turnover_only;
    answers.card.page_break = c.page_break;
    answers.dnem = "EUR";
    reports::ListRun list("TEST", "DFKARTON", reports::ListRun::Begin::kTablesOnly);
    dfkarton_rows(answers);
    std::vector<std::string> firsts;
    std::vector<int> infos;
    for (const std::string& row : report('A')) {
      const std::size_t bar = row.rfind('|');
      if (row != "----" && bar + 1 < row.size()) firsts.push_back(row.substr(bar + 1));
      if (row.starts_with("CCCCCCCCCCC|")) infos.push_back(row[12] - '0');
    }
    EXPECT_EQ(firsts, c.first_cells);
    EXPECT_EQ(infos, c.heading_infos);
  }
}

TEST_F(DevListTest, TrialBalanceSumsTheCardsClassificationPerAccount) {
  struct Case {
    bool opening;
    bool turnover_only;
    std::vector<std::string> rows;
  };
  const std::string total = caption(57);
  const std::vector<Case> cases = {
      {true,
       false,
       {"CCCNNNNZ|0||311|Belföldi vevők||0|0|0|0|0", "CCCNNNZZ|0||385|Devizaszámla EUR|T|1050|20|40|1030|0",
        "CCCNNNZZ|0||386|Devizaszámla EUR II|K|200|0|0|0|200", "CCCNNNNN|4|5||" + total + "||0|20|40|1030|200"}},
      // Without turnover 311 and 386 are left out of the rows but not of the period sums.
      {true, true, {"CCCNNNZZ|0||385|Devizaszámla EUR|T|1050|20|40|1030|0", "CCCNNNNN|4|5||" + total + "||0|20|40|1030|0"}},
      {false,
       false,
       {"CCNNNZ|0||311|Belföldi vevők|0|0|0|0||", "CCNNZZ|0||385|Devizaszámla EUR|20|40|0|20||",
        "CCNNNZ|0||386|Devizaszámla EUR II|0|0|0|0||", "CCNNNN|4|5||" + total + "|20|40|0|20||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opening) + std::to_string(c.turnover_only));
    DevKivonatAnswers answers{.accounts = {"386", "311", "385"},
                              .from = "20240301",
                              .to = "20240331",
                              .dnem = "EUR",
                              .opening = c.opening,
                              .turnover_only = c.turnover_only};
    reports::ListRun list("TEST", fkiv_report_id(c.opening), reports::ListRun::Begin::kTablesOnly);
    fkivdev_rows(answers);
    EXPECT_EQ(report('H'), c.rows);
    EXPECT_EQ(services::lista_state().HEADER3, "Devizanem: EUR");
    EXPECT_EQ(services::lista_state().LISTAVEGE, services::KIV(c.opening ? 58 : 59));
  }
}

TEST_F(DevListTest, TheCentralOpeningStartsOnTheFirstDayOfABusinessYearOfAnyBalanceDay) {
  rt::dbf::WorkArea& partner = *rt::dbf::workspace().find("PARTNER");
  partner.lock_record();
  partner.put("FORDNAP", rt::core::Value(std::string("0630")));
  partner.unlock();
  const DevPeriod period = DevPeriod::of("20240301", "20240331", "eur");
  EXPECT_EQ(period.year_start, "20230701");
  EXPECT_EQ(period.dnem, "EUR");
  // The 2023 business year's central opening now carries everything before 2023.07.01; the
  // February line of 000002 lies inside that business year and stays in the opening.
  DevKivonatAnswers answers{.accounts = {"385"}, .from = "20240301", .to = "20240331", .dnem = "EUR"};
  reports::ListRun list("TEST", "FKIV", reports::ListRun::Begin::kTablesOnly);
  fkivdev_rows(answers);
  EXPECT_EQ(report('H').front(), "CCCNNNZZ|0||385|Devizaszámla EUR|T|827|20|40|807|0");
}

}  // namespace
}  // namespace ledger
