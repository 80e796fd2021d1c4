// The VAT analytics on the VAT test company: the period a payment period lists, the category
// choice and its check, and the rows of every list read back from the report tables.
#include "vat/afaanal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../reports/report_rows.h"
#include "framework/window.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/headless.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "vat_company.h"

namespace vat {
namespace {

using posting::testing::Row;
using testing::VatCompanyTest;

std::string utf8(const std::string& s) { return rt::core::cp852_to_utf8(s); }

using reports::testing::joined;

//! The declared items of the fourth quarter of 2024 (payment period 2025 quarter 1): postings
//! of every category family, two self-revision months, a cash-accounting invoice paid in two
//! instalments, an opening invoice paid in the quarter, and an item whose posting is gone.
class AnalTest : public VatCompanyTest {
 protected:
  AnalTest() {
    list_templates();
    add("vsz", {{{"KOD", "BELF"}, {"NEV", "Belföld Bt."}, {"ADOIG", "22222222-2-22"}, {"ORSZAGKOD", "HU"}}});
    // Sales: 27 % and 5 %, one of them self-revision from September.
    sale("000003", "BELF", "27", "B02", "20241110", "V-3", 2000);
    sale("000001", "ADOS", "27", "B02", "20241105", "V-1", 1000);
    sale("000002", "MAGAN", "5", "B02", "20241120", "V-2", 400);
    sale("000005", "ADOS", "27", "B02", "20240915", "V-5", 100);
    // Purchases: domestic, import (an "I" category) and reverse charge; one self-revision.
    purchase("000010", "BELF", "BB", "27", "27", {"BB", "", ""}, "20241112", "SZ-10", 1000, 270);
    purchase("000011", "KULF", "II", "27", "27", {"IK", "", ""}, "20241113", "SZ-11", 1000, 270);
    purchase("000012", "KULF", "BF", "AM", "27", {"BF", "EKB", ""}, "20241114", "SZ-12", 2000, 0);
    purchase("000013", "BELF", "BF", "AM", "5", {"BF", "", ""}, "20241115", "SZ-13", 300, 0);
    purchase("000014", "KULF", "BF", "AM", "27", {"BF", "", ""}, "20240820", "SZ-14", 500, 0);
    purchase("000015", "BELF", "BB", "27", "27", {"BB", "", ""}, "20240820", "SZ-15", 200, 54);
    // A cash-accounting invoice of 1270 paid by 508 and 762.
    sale("000020", "BELF", "27", "B02", "20241001", "V-20", 1000, {{"PFORG", "I"}});
    add("anal_fej", {{{"NY_FEJAZON", "000001"}, {"V_SZ", "E"}, {"BIZSZAM", "NY-1"}, {"HIVSZAM", "NYH-1"},
                      {"KELTE", "20231220"}, {"TELJDAT", "20231220"}, {"KOD", "MAGAN"}, {"PFORG", "I"}}});
    add("anal_tet", {{{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"AFAMOD", "EB"}, {"AFAKULCS", "27"},
                      {"AFASOR1", "B02"}, {"NETTO", "500"}, {"AFA", "135"}}});
    add("afazar", {{{"SORREND", "1"}, {"AFAHONAP", "20243n"}, {"ZARAS", "20241015"}},
                   {{"SORREND", "2"}, {"AFAHONAP", "20244n"}}});
    declare({{"000003", ""}, {"000001", ""}, {"000002", ""}, {"000005", "202409"}, {"000010", ""},
             {"000011", ""}, {"000012", ""}, {"000013", ""}, {"000014", "202408"}, {"000015", "202408"},
             {"000099", ""}});
    add("afaan", {{{"AFAHONAP", "20244n"}, {"TAZON", "000020"}, {"PF_TAZON", "000021"}, {"PF_NETTO", "400"},
                   {"PF_AFA", "108"}, {"ERTEK", "108"}},
                  {{"AFAHONAP", "20244n"}, {"TAZON", "000020"}, {"PF_TAZON", "000022"}, {"PF_NETTO", "600"},
                   {"PF_AFA", "162"}, {"ERTEK", "162"}},
                  {{"AFAHONAP", "20244n"}, {"PF_TAZON", "000023"}, {"PF_NETTO", "100"}, {"PF_AFA", "27"},
                   {"ERTEK", "27"}, {"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}},
                  // Another period's item is never listed.
                  {{"AFAHONAP", "20243n"}, {"TAZON", "000003"}, {"ERTEK", "540"}}});
  }

  //! A sales invoice of `net` at `rate` % in category "EB".
  void sale(const std::string& id, const std::string& partner, const std::string& rate, const std::string& row,
            const std::string& date, const std::string& number, double net, Row more = {}) {
    const double vat = net * std::stod(rate) / 100;
    Row fields = {{"KELTE", date}, {"TELJDAT", date}, {"KOD", partner}, {"AFAMOD", "EB"}, {"AFAKULCS", rate},
                  {"AFASOR1", row}, {"BIZSZAM", number}, {"HIVSZAM", "H" + number}, {"BIZTIP", "E"}};
    for (const auto& [k, v] : more) fields[k] = v;
    entry(id, "E00", fields);
    line("tart", id, "311", net + vat);
    line("kov", id, "911", net);
    line("kov", id, "467", vat);
  }
  void purchase(const std::string& id, const std::string& partner, const std::string& category,
                const std::string& rate, const std::string& technical, const std::vector<std::string>& rows,
                const std::string& date, const std::string& number, double net, double vat) {
    entry(id, "S00",
          {{"KELTE", date}, {"TELJDAT", date}, {"KOD", partner}, {"AFAMOD", category}, {"AFAKULCS", rate},
           {"T_AFAKULCS", technical}, {"AFASOR1", rows[0]}, {"AFASOR2", rows[1]}, {"AFASOR3", rows[2]},
           {"BIZSZAM", number}, {"HIVSZAM", "H" + number}, {"BIZTIP", "S"}});
    line("tart", id, "5211", net);
    if (vat != 0) line("tart", id, "466", vat);
    line("kov", id, "454", net + vat);
  }
  void declare(const std::vector<std::pair<std::string, std::string>>& items) {
    for (const auto& [id, month] : items)
      add("afaan", {{{"AFAHONAP", "20244n"}, {"TAZON", id}, {"ONRHONAP", month}}});
  }

  //! The rows of the report as "types sorinfo|A|B|...", trailing empty cells left out; rule
  //! rows as "-"; the three heading lines in `headers_`.
  std::vector<std::string> report() {
    std::vector<std::string> out = reports::testing::report_rows();
    const services::ListaState& lines = services::lista_state();
    headers_ = utf8(lines.HEADER1) + " / " + utf8(lines.HEADER2) + " / " + utf8(lines.HEADER3);
    return out;
  }
  //! The title the list's "XX" heading names.
  std::string title() { return utf8(reports::TNEV("XX")); }

  std::string headers_;
};

TEST(AnalPeriod, APaymentPeriodListsThePeriodBeforeIt) {
  struct Case {
    const char* payment;
    bool yearly;
    const char* vat;
  };
  const std::vector<Case> cases = {
      {"20251n", false, "20244n"}, {"20252N", false, "20251n"}, {"20244n", true, "20243n"},
      {"202501", true, "2024ev"},  {"202501", false, "202412"}, {"202503", true, "202502"},
      {"202412", false, "202411"}, {"20245n", false, ""},       {"202413", false, ""},
      {"2025", false, ""},         {"", false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(vat_period_of(c.payment, c.yearly), c.vat) << c.payment << " " << c.yearly;
}

TEST_F(AnalTest, OnlyACollectedPeriodIsListed) {
  EXPECT_EQ(ANAL("20251n"), "20244n");
  EXPECT_EQ(ANAL("20244N"), "20243n");
  EXPECT_EQ(ANAL("20243n"), std::nullopt);
  // January lists the yearly period when it was collected, else December.
  EXPECT_EQ(ANAL("202501"), std::nullopt);
  add("afazar", {{{"SORREND", "3"}, {"AFAHONAP", "202412"}}});
  EXPECT_EQ(ANAL("202501"), "202412");
  add("afazar", {{{"SORREND", "4"}, {"AFAHONAP", "2024ev"}}});
  EXPECT_EQ(ANAL("202501"), "2024ev");
}

TEST_F(AnalTest, CategoryChoiceAndItsCheck) {
  struct Pick {
    const char* chosen;
    const char* category;
    bool selected;
  };
  const std::vector<Pick> picks = {{"E", "EB", true},  {"E", "EE", true},  {"E", "BB", false}, {"B", "BB", true},
                                   {"B", "II", true},  {"B", "BF", true},  {"B", "EB", false}, {"EB", "EB", true},
                                   {"EB", "EE", false}, {"I", "II", true}, {"I", "BB", false}, {"BB", "BF", false},
                                   {"", "EB", false}};
  for (const Pick& p : picks) EXPECT_EQ(category_selected(p.chosen, p.category), p.selected) << p.chosen << "/" << p.category;

  const std::string sales_only = "Vevő számlákról készülő listánál csak értékesítés típusú ÁFA kategória választható.";
  const std::string purchases_only = "Szállító számláról készülő listánál csak beszerzés típusú ÁFA kategória választható.";
  struct Check {
    int entry;
    const char* category;
    std::optional<std::string> refusal;
  };
  const std::vector<Check> checks = {
      {1, "", std::nullopt},   {1, "E", std::nullopt},        {1, "B", std::nullopt}, {3, "I", std::nullopt},
      {1, "EB", std::nullopt}, {6, "EE", std::nullopt},       {1, "BB", sales_only},  {5, "II", sales_only},
      {3, "BB", std::nullopt}, {4, "II", std::nullopt},       {3, "EB", purchases_only}, {8, "EE", purchases_only},
      {1, "XX", std::string()}, {3, "ZZ", std::string()},
  };
  for (const Check& c : checks) {
    const std::optional<std::string> refusal = ANELL(c.entry, c.category);
    EXPECT_EQ(refusal ? std::optional<std::string>(utf8(*refusal)) : std::nullopt, c.refusal)
        << c.entry << " " << c.category;
  }
  EXPECT_EQ(utf8(KATKI("EB")), "Belföldi értékesítés");
  EXPECT_EQ(utf8(KATKI("B")), "Beszerzések");
  EXPECT_EQ(utf8(KATKI("I")), "Import beszerzések");
  EXPECT_EQ(utf8(KATKI("E")), "Értékesítések");
}

TEST_F(AnalTest, CustomerItemsByRateWithPaymentsOpeningInvoicesAndGoneItemsLeftOut) {
  services::clear_list_lines();
  reports::ListRun list("TEST", "AFAANT", reports::ListRun::Begin::kTablesOnly);
  afalist2_rows(1, "20244n", "E");
  // 27 % is met first; lines by id, "nyitó" after the digits; 000020 paid in two instalments.
  // A rule row never opens a list.
  const std::vector<std::string> rows = {
      "CCCCCCCCC 4|27% ÁFA KULCS",
      "-",
      "CCCDDNNNC 0|Adószámos Kft.(12345676-2-41)|HV-1|V-1|2024.11.05|2024.11.05|1000|270|1270|000001",
      "CCCDDNNNC 0|Belföld Bt.(22222222-2-22)|HV-3|V-3|2024.11.10|2024.11.10|2000|540|2540|000003",
      "CCCDDNNNC 0|Belföld Bt.(22222222-2-22)|HV-20|V-20|2024.10.01|2024.10.01|400|108|508|000020",
      "CCCDDNNNC 0|Belföld Bt.(22222222-2-22)|HV-20|V-20|2024.10.01|2024.10.01|600|162|762|000020",
      "CCCDDNNNC 0|Magánszemély(?)|NYH-1|NY-1|2023.12.20|2023.12.20|100|27|127|nyitó",
      "CCCCCNNNC 4|27% ÁFA kulcs  összesen:|||||4100|1107|5207",
      "-",
      "CCCCCCCCC 4|5% ÁFA KULCS",
      "-",
      "CCCDDNNNC 0|Magánszemély(?)|HV-2|V-2|2024.11.20|2024.11.20|400|20|420|000002",
      "CCCCCNNNC 4|5% ÁFA kulcs  összesen:|||||400|20|420",
      "-",
      "CCCCCNNNC 4|ÖSSZESEN:|||||4500|1127|5627",
  };
  EXPECT_EQ(joined(report()), joined(rows));
  EXPECT_EQ(headers_, "Értékesítések - tételes / Időszak: 2024.10-12 / ");
  EXPECT_EQ(title(), "Vevő számlák és ÁFA befizetési kötelezettség");
}

TEST_F(AnalTest, SupplierSummariesFollowTheCategoryChoice) {
  struct Case {
    int entry;
    const char* category;
    std::vector<std::string> rows;
    const char* headers;
  };
  const std::vector<Case> cases = {
      {4, "B",
       {"CNNN 0|27% ÁFA kulcs:|2000|540|2540", "CNNN 0|AM% ÁFA kulcs:|2300|0|2300", "-",
        "CNNN 4|ÖSSZESEN:|4300|540|4840"},
       "Beszerzések - összesítő / Időszak: 2024.10-12 / "},
      {4, "I", {"CNNN 0|27% ÁFA kulcs:|1000|270|1270", "-", "CNNN 4|ÖSSZESEN:|1000|270|1270"},
       "Import beszerzések - összesítő / Időszak: 2024.10-12 / "},
      {4, "BB", {"CNNN 0|27% ÁFA kulcs:|1000|270|1270", "-", "CNNN 4|ÖSSZESEN:|1000|270|1270"},
       "Belföldi beszerzés - összesítő / Időszak: 2024.10-12 / "},
      {2, "EE", {}, "Külföldi értékesítés - összesítő / Időszak: 2024.10-12 / "},
      // Self-revision months in the order they come, each under its payment period.
      {8, "B",
       {"CNNN 0|Időszak:2024.09|700|54|754", "-", "CNNN 4|ÖSSZESEN:|700|54|754"},
       "Beszerzések - összesítő / Időszak: 2024.10-12 / Önrevíziós tételek"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entry) + " " + c.category);
    services::clear_list_lines();
    reports::ListRun list("TEST", "AFAANO", reports::ListRun::Begin::kTablesOnly);
    afalist2_rows(c.entry, "20244n", c.category);
    EXPECT_EQ(joined(report()), joined(c.rows));
    EXPECT_EQ(headers_, c.headers);
    EXPECT_EQ(title(), c.entry == 2 ? "Vevő számlák és ÁFA befizetési kötelezettség"
                                    : "Szállító számlák és visszaigényelhető ÁFA");
  }
}

TEST_F(AnalTest, SelfRevisionItemsByMonth) {
  add("afaan", {{{"AFAHONAP", "20244n"}, {"TAZON", "000003"}, {"ONRHONAP", "202407"}}});
  services::clear_list_lines();
  reports::ListRun list("TEST", "AFAANT", reports::ListRun::Begin::kTablesOnly);
  afalist2_rows(5, "20244n", "EB");
  const std::vector<std::string> rows = {
      "CCCCCCCCC 4|Időszak:2024.08",
      "CCCDDNNNC 0|Belföld Bt.(22222222-2-22)|HV-3|V-3|2024.11.10|2024.11.10|2000|540|2540|000003",
      "CCCCCNNNC 4|2024.08 önrevízió összesen:|||||2000|540|2540",
      "CCCCCCCCC 4|Időszak:2024.10",
      "CCCDDNNNC 0|Adószámos Kft.(12345676-2-41)|HV-5|V-5|2024.09.15|2024.09.15|100|27|127|000005",
      "CCCCCNNNC 4|2024.10 önrevízió összesen:|||||100|27|127",
      "-",
      "CCCCCNNNC 4|ÖSSZESEN:|||||2100|567|2667",
  };
  EXPECT_EQ(joined(report()), joined(rows));
  EXPECT_EQ(headers_, "Belföldi értékesítés - tételes / Időszak: 2024.10-12 / Önrevíziós tételek");
}

TEST_F(AnalTest, ReturnRowListTakesTheSecondRowAndTheTechnicalRate) {
  services::clear_list_lines();
  {
    reports::ListRun list("TEST", "AFAANS", reports::ListRun::Begin::kTablesOnly);
    afabevsor_rows("20244n", {.afasor = "EKB", .afakulcs = "27"});
    EXPECT_EQ(joined(report()), joined({"CCCDDNNC 0|000012|SZ-12|HSZ-12|2024.11.14|2024.11.14|2000",
                                    "CCCCCNNC 4||Összesen:||||2000"}));
    EXPECT_EQ(headers_, "ÁFA bevallás sor: 05 Közösségi beszerzés fizetendő adója / Időszak: 2024.10-12 / ");
  }
  {
    // A row with a rate: 5 % sales only; the opening line names B02 at 27 % and stays out.
    reports::ListRun list("TEST", "AFAANS", reports::ListRun::Begin::kTablesOnly);
    afabevsor_rows("20244n", {.afasor = "B02", .afakulcs = "5"});
    EXPECT_EQ(joined(report()), joined({"CCCDDNNC 0|000002|V-2|HV-2|2024.11.20|2024.11.20|400|20",
                                    "CCCCCNNC 4||Összesen:||||400|20"}));
  }
  {
    // Normal and self-revision sums apart.
    reports::ListRun list("TEST", "AFAANS", reports::ListRun::Begin::kTablesOnly);
    afabevsor_rows("20244n", {.afasor = "BB", .afakulcs = ""});
    EXPECT_EQ(joined(report()), joined({"CCCDDNNC 0|000010|SZ-10|HSZ-10|2024.11.12|2024.11.12|1000|270",
                                    "CCCDDNNC 0|000015|SZ-15|HSZ-15|2024.08.20|2024.08.20|200|54|2024.08",
                                    "CCCCCNNC 4||Összesen:||||1000|270",
                                    "CCCCCNNC 4||Önrevízió összesen:||||200|54"}));
  }
}

TEST_F(AnalTest, ReturnRowListByPartnerAndThroughACustomFilter) {
  add("szurok", {{{"KOD", "0001"}, {"NEV", "Kiemelt"}}});
  add("tetszuro", {{{"TAZON", "000003"}, {"KOD", "0001"}}, {{"TAZON", "000002"}, {"KOD", "0001"}}});
  sale("000030", "", "27", "B02", "20241201", "V-30", 100);
  declare({{"000030", ""}});
  services::clear_list_lines();
  {
    reports::ListRun list("TEST", "AFAANSP", reports::ListRun::Begin::kTablesOnly);
    afabevsor_rows("20244n", {.afasor = "B02", .afakulcs = "27", .partner = true});
    // A posting without a partner first, under "???"; the opening invoice under its partner.
    const std::vector<std::string> rows = {
        "CCCCCDDNNC 4|???",
        "CCCCCDDNNC 0|||000030|V-30|HV-30|2024.12.01|2024.12.01|100|27",
        "CCCCCCCNNC 4||Összesen:||||||100|27",
        "-",
        "CCCCCDDNNC 4|ADOS|Adószámos Kft.|HU|12345676-2-41",
        "CCCCCDDNNC 0|||000001|V-1|HV-1|2024.11.05|2024.11.05|1000|270",
        "CCCCCDDNNC 0|||000005|V-5|HV-5|2024.09.15|2024.09.15|100|27|2024.09",
        "CCCCCCCNNC 4|ADOS|Összesen:||||||1000|270",
        "CCCCCCCNNC 4|ADOS|Önrevízió összesen:||||||100|27",
        "-",
        "CCCCCDDNNC 4|BELF|Belföld Bt.|HU|22222222-2-22",
        "CCCCCDDNNC 0|||000003|V-3|HV-3|2024.11.10|2024.11.10|2000|540",
        "CCCCCDDNNC 0|||000020|V-20|HV-20|2024.10.01|2024.10.01|400|108",
        "CCCCCDDNNC 0|||000020|V-20|HV-20|2024.10.01|2024.10.01|600|162",
        "CCCCCCCNNC 4|BELF|Összesen:||||||3000|810",
        "-",
        "CCCCCDDNNC 4|MAGAN|Magánszemély|HU",
        "CCCCCDDNNC 0|||nyitó|NY-1|NYH-1|2023.12.20|2023.12.20|100|27",
        "CCCCCCCNNC 4|MAGAN|Összesen:||||||100|27",
        "CCCCCCCNNC 4||Összesen:||||||4200|1134",
        "CCCCCCCNNC 4||Önrevízió összesen:||||||100|27",
    };
    EXPECT_EQ(joined(report()), joined(rows));
  }
  {
    // The filter holds 000003 and 000002; the opening line is not filtered.
    reports::ListRun list("TEST", "AFAANS", reports::ListRun::Begin::kTablesOnly);
    afabevsor_rows("20244n", {.afasor = "B02", .afakulcs = "27", .szuro = "0001", .szuro_nev = "Kiemelt"});
    EXPECT_EQ(joined(report()), joined({"CCCDDNNC 0|000003|V-3|HV-3|2024.11.10|2024.11.10|2000|540",
                                    "CCCDDNNC 0|nyitó|NY-1|NYH-1|2023.12.20|2023.12.20|100|27",
                                    "CCCCCNNC 4||Összesen:||||2100|567"}));
    EXPECT_EQ(headers_, "ÁFA bevallás sor: 04 Belföldi értékesítés 27% / Egyéni szűrő: Kiemelt / Időszak: 2024.10-12");
  }
}

TEST_F(AnalTest, TechnicalVatByTechnicalRate) {
  services::clear_list_lines();
  {
    reports::ListRun list("TEST", "BF-BK-N", reports::ListRun::Begin::kTablesOnly);
    ASSERT_TRUE(bf_bk_rows("20244n", "BF", false));
    const std::vector<std::string> rows = {
        "CCCCCC 4|27% technikai áfa kulcs",
        "-",
        "CCCDNN 0|Ausland GmbH(?)|000012|HSZ-12|2024.11.14|2000|540",
        "CCCCNN 4|27% technikai áfa kulcs összesen:||||2000|540",
        "-",
        "CCCCCC 4|5% technikai áfa kulcs",
        "-",
        "CCCDNN 0|Belföld Bt.(22222222-2-22)|000013|HSZ-13|2024.11.15|300|15",
        "CCCCNN 4|5% technikai áfa kulcs összesen:||||300|15",
        "-",
        "CCCCNN 4|ÖSSZESEN:||||2300|555",
    };
    EXPECT_EQ(joined(report()), joined(rows));
    EXPECT_EQ(headers_, "Fordított adózású beszerzés - tételes / Időszak: 2024.10-12 / ");
  }
  {
    reports::ListRun list("TEST", "BF-BK-O", reports::ListRun::Begin::kTablesOnly);
    ASSERT_TRUE(bf_bk_rows("20244n", "BF", true));
    const std::vector<std::string> rows = {
        "CCCCCCC 4|27% technikai áfa kulcs",
        "-",
        "CCCDNNC 0|Ausland GmbH(?)|000014|HSZ-14|2024.08.20|500|135|2024.09",
        "CCCCNNC 4|27% technikai áfa kulcs összesen:||||500|135",
        "-",
        "CCCCNNC 4|ÖSSZESEN:||||500|135",
    };
    EXPECT_EQ(joined(report()), joined(rows));
    EXPECT_EQ(headers_, "Fordított adózású beszerzés - tételes / Időszak: 2024.10-12 / Önrevíziós tételek");
  }
  {
    reports::ListRun list("TEST", "BF-BK-N", reports::ListRun::Begin::kTablesOnly);
    EXPECT_FALSE(bf_bk_rows("20244n", "BK", false));
    EXPECT_TRUE(report().empty());
  }
}

}  // namespace
}  // namespace vat

// ---- A fixed payment period (the VAT summary's F10) -------------------------------------------

namespace vat {
namespace {

//! The analytics of the test company on a headless terminal, as the summary screen opens them.
class AnalFixedPeriodTest : public AnalTest {
 protected:
  AnalFixedPeriodTest()
      : backend_(new rt::term::HeadlessBackend()),
        terminal_(std::unique_ptr<rt::term::Backend>(backend_)),
        terminal_scope_(terminal_),
        ui_scope_(ui_) {
    framework::SZINEK();
    // The list viewer reads the program's settings file.
    std::ofstream(dir() / "PARAM.INI") << "[global]\r\nverzio=2024-1.0\r\n";
  }
  void TearDown() override { EXPECT_EQ(backend_->remaining(), 0u) << "script steps never read: " << backend_->unread(); }
  //! Looks at the screen while the program waits at this step of the script.
  void look(const std::function<void()>& at_this_step) {
    ui_.CONSOLE_ABLAK = [at_this_step](bool) { at_this_step(); };
    backend_->keys({rt::term::K_ALT_B});
  }
  std::string row(int n) const { return backend_->line(n); }

  rt::term::HeadlessBackend* backend_;  // owned by the terminal
  rt::term::Terminal terminal_;
  rt::term::TerminalScope terminal_scope_;
  framework::UiState ui_;
  framework::UiStateScope ui_scope_;
};

TEST_F(AnalFixedPeriodTest, TheGivenPeriodIsNotAskedAndListsItsVatPeriod) {
  backend_->keys({rt::term::K_ENTER});  // entry 1
  backend_->keys({rt::term::K_ENTER});  // category "E": the first question
  std::string viewer;
  look([&] {
    for (int r = 0; r < 45; ++r) viewer += row(r) + "\n";
  });
  backend_->keys({rt::term::K_ESC, rt::term::K_ESC});  // the viewer, the menu
  AFALST("20251n");
  EXPECT_NE(viewer.find("27% ÁFA KULCS"), std::string::npos) << viewer;
}

TEST_F(AnalFixedPeriodTest, AnUncollectedFixedPeriodIsShownAndRefused) {
  std::string message;
  backend_->keys({rt::term::K_DOWN, rt::term::K_DOWN, rt::term::K_ENTER});  // entry 3
  look([&] {
    for (int r = 0; r < 45; ++r) message += row(r) + "\n";
  });
  backend_->keys({rt::term::K_ENTER, rt::term::K_ESC});  // the message, the menu
  AFALST("20243n");
  EXPECT_NE(message.find("A megadott időszakhoz nem készült ÁFA összesítés."), std::string::npos) << message;
  EXPECT_NE(message.find("│ Befizetési időszak: 2024.3n"), std::string::npos) << message;
}

}  // namespace
}  // namespace vat
