// The itemised partner data of the VAT return: the limits applied to a period's invoices (as a
// table over invoice records), the gathering from declared postings, opening invoices and
// cash-accounting payments written into the VAT test company, the four lists' report tables,
// and one list on the headless screen.
#include "vat/tetelesafa.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "framework/procedfok.h"
#include "posting/konyvel_ell.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "vat/entry_points.h"
#include "vat_company.h"

namespace vat {

void PrintTo(const CegSor& c, std::ostream* out) {
  *out << "{" << c.cegkod << " " << c.m01 << c.m02 << c.m01k << c.m02k << " " << c.osszeg << "}";
}
void PrintTo(const TetelesSor& t, std::ostream* out) {
  *out << "{" << t.cegkod << " " << t.jel << t.mod << " " << t.bizszam << " " << t.kelte << " " << t.teljdat << " "
       << t.adoalap << " " << t.afa << " " << t.tipus << " " << t.bizszam1 << " " << t.kelte1 << " " << t.teljdat1
       << " " << t.adoalap1 << " " << t.afa1 << " " << t.adoalap4 << " " << t.afa4 << "}";
}

namespace {

using posting::testing::Row;
using testing::VatCompanyTest;

// ---- The limits, on invoice records ------------------------------------------------------------

// A domestic, not reverse-charge invoice record of partner `ceg`.
SzamlaRekord szamla(const std::string& ceg, const std::string& mod, const std::string& jel, const std::string& szam,
                    double afa1, double afa3 = 0) {
  return SzamlaRekord{.cegkod = ceg,
                      .jel = jel,
                      .mod = mod,
                      .bizszam1 = szam,
                      .hivszam1 = szam,
                      .kelte1 = "20180110",
                      .teljdat1 = "20180112",
                      .adoalap1 = afa1 * 4,
                      .afa1 = afa1,
                      .afa3 = afa3 == 0 ? afa1 : afa3,
                      .belfoldi = "I"};
}
SzamlaRekord with(SzamlaRekord s, const std::function<void(SzamlaRekord&)>& change) {
  change(s);
  return s;
}
// An expected item: performance date and, for a correction, issue date as szamla() gives them;
// amounts in thousands.
TetelesSor want(const std::string& ceg, const std::string& mod, const std::string& jel, const std::string& szam,
                double adoalap, double afa, const std::string& tipus = "", const std::string& eredeti = "") {
  const bool correction = jel == "S";
  return {.cegkod = ceg, .jel = jel, .mod = mod, .bizszam = szam, .kelte = correction ? "20180110" : "",
          .teljdat = "20180112", .adoalap = adoalap, .afa = afa, .tipus = tipus, .bizszam1 = eredeti};
}

TEST(Osszerak, LimitsFlagsAndTotalsPerSheetAndPeriod) {
  struct Case {
    const char* name;
    std::string key;
    double hatar;
    std::vector<SzamlaRekord> szamlak;
    CegekTomb cegek;
    std::vector<TetelesSor> tetelek;
  };
  const SzamlaRekord big = szamla("A", "B", "N", "B1", 200000);
  const SzamlaRekord small1 = szamla("A", "B", "N", "B2", 30000);
  const SzamlaRekord small2 = szamla("A", "B", "N", "B3", 20400);
  const SzamlaRekord sale = szamla("V", "E", "N", "E1", 1000000);
  const SzamlaRekord late_sale = with(sale, [](SzamlaRekord& s) { s.kelte1 = "20180701"; });
  const SzamlaRekord corr = with(szamla("K", "B", "S", "K1", -150000), [](SzamlaRekord& s) { s.bizszam2 = "B0"; });
  const SzamlaRekord corr_kt = with(corr, [](SzamlaRekord& s) { s.tipus = "KT"; });
  const SzamlaRekord foreign = with(szamla("F", "B", "N", "F1", 500000), [](SzamlaRekord& s) { s.belfoldi = "N"; });
  const SzamlaRekord reverse = with(szamla("F", "B", "N", "F2", 500000), [](SzamlaRekord& s) { s.ford_afa = "I"; });
  const std::vector<Case> cases = {
      {"an itemised partner carries the rest as a total", "20251n", 100000, {small1, big, small2},
       {{.cegkod = "A", .m02 = 1, .osszeg = 50}}, {want("A", "B", "N", "B1", 800, 200)}},
      {"only small invoices: no flag from 2019, the partner is left out", "20251n", 100000, {small1, small2}, {}, {}},
      {"before 2019 small invoices reaching the limit together flag 2", "20181n", 50000, {small1, small2},
       {{.cegkod = "A", .m02 = 2, .osszeg = 50}}, {}},
      {"sales before mid-2018 by issue date, at the fixed sales limit", "20182n", 1000000, {sale, late_sale},
       {{.cegkod = "V", .m01 = 1}}, {want("V", "E", "N", "E1", 4000, 1000)}},
      {"sales are never itemised from 2019", "20191n", 100000, {sale}, {}, {}},
      {"a correction of 2020 is itemised whatever its type", "20204n", 100000, {corr},
       {{.cegkod = "K", .m02k = 1}}, {want("K", "B", "S", "K1", -600, -150, "", "B0")}},
      {"from 2021 only a \"KT\" correction is itemised", "20211n", 100000, {corr, corr_kt},
       {{.cegkod = "K", .m02k = 1, .osszeg = 150}}, {want("K", "B", "S", "K1", -600, -150, "KT", "B0")}},
      {"before 2019 small corrections reaching the limit flag 2 by their absolute VAT", "20181n", 100000,
       {with(szamla("K", "B", "S", "K2", -60000), [](SzamlaRekord& s) { s.tipus = "KT"; }),
        with(szamla("K", "B", "S", "K3", -50000), [](SzamlaRekord& s) { s.tipus = "KT"; })},
       {{.cegkod = "K", .m02k = 2, .osszeg = 110}}, {}},
      {"reverse-charge and foreign invoices count nowhere", "20251n", 100000, {foreign, reverse}, {}, {}},
      {"partners in the order first met, each with its sheets in order", "20181n", 100000, {corr, big, sale},
       {{.cegkod = "K", .m02k = 1}, {.cegkod = "A", .m02 = 1}, {.cegkod = "V", .m01 = 1}},
       {want("K", "B", "S", "K1", -600, -150, "", "B0"), want("A", "B", "N", "B1", 800, 200),
        want("V", "E", "N", "E1", 4000, 1000)}},
  };
  for (const Case& c : cases) {
    const Osszerakas got = OSSZERAK(c.szamlak, c.key, c.hatar);
    EXPECT_EQ(got.cegek, c.cegek) << c.name;
    EXPECT_EQ(got.tetelek, c.tetelek) << c.name;
  }
}

TEST(Osszerak, ItemsCarryTheFinalInvoiceAndTheCorrectedInvoiceInThousands) {
  SzamlaRekord p = szamla("A", "B", "N", "V1", 270400);
  p.adoalap1 = 1001500;
  p.adoalap4 = 3000499;
  p.afa4 = 810500;
  SzamlaRekord k = szamla("A", "B", "S", "K1", -270000);
  k.tipus = "KT";
  k.bizszam2 = "E-1";
  k.kelte2 = "20241201";
  k.teljdat2 = "20241202";
  k.adoalap2 = 1000000;
  k.afa2 = 270000;
  const Osszerakas got = OSSZERAK({p, k}, "20251n", 100000);
  ASSERT_EQ(got.tetelek.size(), 2u);
  const TetelesSor want_p{.cegkod = "A", .jel = "N", .mod = "B", .bizszam = "V1", .teljdat = "20180112",
                          .adoalap = 1002, .afa = 270, .adoalap4 = 3000, .afa4 = 811};
  EXPECT_EQ(got.tetelek[0], want_p);
  const TetelesSor want_k{.cegkod = "A", .jel = "S", .mod = "B", .bizszam = "K1", .kelte = "20180110",
                          .teljdat = "20180112", .adoalap = -1080, .afa = -270, .tipus = "KT", .bizszam1 = "E-1",
                          .kelte1 = "20241201", .teljdat1 = "20241202", .adoalap1 = 1000, .afa1 = 270};
  EXPECT_EQ(got.tetelek[1], want_k);
}

// ---- Gathering from the books --------------------------------------------------------------------

class ItemisedTest : public VatCompanyTest {
 protected:
  ItemisedTest() { parameter("BEVALLAS", "2"); }

  //! A posted invoice of category `afamod` (a purchase in "S00", a sale in "E00") with its net
  //! and VAT in forints; `more` overrides the header fields.
  void invoice(const std::string& id, const std::string& kod, const std::string& ref, const std::string& afamod,
               double net, double vat, const Row& more = {}) {
    const bool sale = afamod[0] == 'E';
    Row f = {{"KOD", kod},          {"HIVSZAM", ref},       {"BIZSZAM", "SZ-" + ref}, {"AFAMOD", afamod},
             {"AFAKULCS", "27"},    {"AFASOR1", sale ? "B02" : "BB"}, {"KELTE", "20250110"},
             {"TELJDAT", "20250112"}, {"PFORG", "N"}};
    if (afamod == "BF") f["AFASOR1"] = "BF";
    for (const auto& [k, v] : more) f[k] = v;
    entry(id, sale ? "E00" : "S00", f);
    if (sale) {
      line("tart", id, "311", net + vat);
      line("kov", id, "911", net);
      line("kov", id, "467", vat);
    } else {
      line("tart", id, "521", net);
      line("tart", id, "466", vat);
      line("kov", id, "454", net + vat);
    }
  }
  //! An `afaan` row of period `key`.
  void declare(const std::string& key, const std::string& tazon, double ertek, Row more = {}) {
    more["AFAHONAP"] = key;
    more["TAZON"] = tazon;
    more["ERTEK"] = rt::core::str(ertek, 15, 2);
    add("afaan", {more});
  }
  //! An opening-analytics invoice with one line.
  void opening(const std::string& id, const std::string& v_sz, const std::string& ref, double net, double vat,
               const std::string& date, const std::string& pf_afa = "0") {
    add("anal_fej", {{{"NY_FEJAZON", id}, {"V_SZ", v_sz}, {"BIZSZAM", "NY-" + ref}, {"HIVSZAM", ref},
                      {"KELTE", date}, {"TELJDAT", date}, {"KOD", "ADOS"}, {"DNEM", "HUF"}, {"PF_AFA", pf_afa}}});
    add("anal_tet", {{{"NY_FEJAZON", id}, {"NY_TETAZON", "001"}, {"AFAMOD", v_sz == "E" ? "EB" : "BB"},
                      {"AFAKULCS", "27"}, {"AFASOR1", v_sz == "E" ? "B02" : "BB"},
                      {"NETTO", rt::core::str(net, 15, 2)}, {"AFA", rt::core::str(vat, 15, 0)}}});
  }

  struct Gathered {
    CegekTomb cegek;
    std::vector<TetelesSor> tetelek;
  };
  //! The itemised data of `key` as the return's export asks for them.
  Gathered gather(const std::string& key) {
    framework::OwnerScope tables("TEST.TETELES");
    rt::dbf::WorkArea& teteles = teteles_letrehoz(tables);
    Gathered g;
    TETELESAFA("xml", key, g.cegek);
    for (std::uint32_t r = 1; r <= teteles.record_count(); ++r) {
      teteles.go_to(r);
      auto t = [&](const char* f) { return rt::core::alltrim(teteles.get(f).as_text()); };
      auto n = [&](const char* f) { return teteles.get(f).as_number(); };
      g.tetelek.push_back({t("CEGKOD"), t("JEL"), t("MOD"), t("BIZSZAM"), t("KELTE"), t("TELJDAT"), n("ADOALAP"),
                           n("AFA"), t("TIPUS"), t("BIZSZAM1"), t("KELTE1"), t("TELJDAT1"), n("ADOALAP1"), n("AFA1"),
                           n("ADOALAP4"), n("AFA4")});
    }
    return g;
  }
};

TetelesSor purchase_row(const std::string& ref, double net, double vat, const std::string& ceg = "ADOS") {
  return {.cegkod = ceg, .jel = "N", .mod = "B", .bizszam = "SZ-" + ref, .teljdat = "20250112", .adoalap = net,
          .afa = vat};
}

TEST_F(ItemisedTest, DeclaredInvoicesBecomeItemsAndTotalsPerPartner) {
  struct Case {
    const char* name;
    std::string bevallas, key;
    std::function<void()> books;
    CegekTomb cegek;
    std::vector<TetelesSor> tetelek;
  };
  const std::vector<Case> cases = {
      {"VAT equal to the limit is itemised, one forint below goes into the total", "2", "20251n",
       [&] {
         invoice("000001", "ADOS", "A1", "BB", 370371, 100000);
         invoice("000002", "ADOS", "A2", "BB", 370000, 99999);
         // Reverse charge, a partner's entry without a partner, a posting that is gone: nothing.
         invoice("000003", "ADOS", "A3", "BF", 1000000, 270000);
         invoice("000004", "", "A4", "BB", 1000000, 270000);
         declare("20251n", "000001", 100000);
         declare("20251n", "000002", 99999);
         declare("20251n", "000003", 270000);
         declare("20251n", "000004", 270000);
         declare("20251n", "999999", 270000);
       },
       {{.cegkod = "ADOS", .m02 = 1, .osszeg = 100}}, {purchase_row("A1", 370, 100)}},
      {"a yearly filer's limit is 1", "3", "2025ev",
       [&] {
         invoice("000001", "ADOS", "A1", "BB", 1000, 270);
         declare("2025ev", "000001", 270);
       },
       {{.cegkod = "ADOS", .m02 = 1}}, {purchase_row("A1", 1, 0)}},
      {"two payments of a cash-accounting invoice count it once with its full VAT", "2", "20251n",
       [&] {
         invoice("000001", "ADOS", "C1", "BB", 470000, 126900, {{"PFORG", "I"}});
         declare("20251n", "000001", 60000, {{"PF_TAZON", "000011"}, {"PF_AFA", "60000"}});
         declare("20251n", "000001", 66900, {{"PF_TAZON", "000012"}, {"PF_AFA", "66900"}});
         // An invoice whose first payment an earlier period declared is there already.
         invoice("000002", "ADOS", "C2", "BB", 1000000, 270000, {{"PFORG", "I"}});
         declare("20244n", "000002", 100000, {{"PF_TAZON", "000013"}});
         declare("20251n", "000002", 170000, {{"PF_TAZON", "000014"}});
       },
       {{.cegkod = "ADOS", .m02 = 1}}, {purchase_row("C1", 470, 127)}},
      {"a negative invoice without a link is a \"KT\" correction of \"???\"", "2", "20251n",
       [&] {
         invoice("000001", "ADOS", "N1", "BB", -600000, -162000);
         declare("20251n", "000001", -162000);
       },
       {{.cegkod = "ADOS", .m02k = 1}},
       {{.cegkod = "ADOS", .jel = "S", .mod = "B", .bizszam = "SZ-N1", .kelte = "20250110", .teljdat = "20250112",
         .adoalap = -600, .afa = -162, .tipus = "KT", .bizszam1 = "???"}}},
      {"a correcting entry names the invoice it corrects", "2", "20251n",
       [&] {
         invoice("000001", "ADOS", "O1", "BB", 1000000, 270000, {{"KELTE", "20241210"}, {"TELJDAT", "20241211"}});
         declare("20244n", "000001", 270000);
         invoice("000002", "ADOS", "O1", "BB", -1000000, -270000,
                 {{"ST_TT", "000001"}, {"BIZTIP", "J"}, {"BIZSZAM", "SZ-O1J"}});
         declare("20251n", "000002", -270000);
       },
       {{.cegkod = "ADOS", .m02k = 1}},
       {{.cegkod = "ADOS", .jel = "S", .mod = "B", .bizszam = "SZ-O1J", .kelte = "20250110", .teljdat = "20250112",
         .adoalap = -1000, .afa = -270, .tipus = "KT", .bizszam1 = "SZ-O1", .kelte1 = "20241210",
         .teljdat1 = "20241211", .adoalap1 = 1000, .afa1 = 270}}},
      {"a \"BT\" purchase counts the full VAT of its gross", "3", "20251n",
       [&] {
         // 127,000 gross at 27 %: 27,000 VAT, of which 70 % (18,900) is posted as deductible.
         invoice("000001", "ADOS", "T1", "BT", 108100, 18900);
         declare("20251n", "000001", 18900);
       },
       {{.cegkod = "ADOS", .m02 = 1}}, {purchase_row("T1", 100, 27)}},
      {"opening invoices: once each, a paid-in-VAT one and a customer one skipped", "2", "20251n",
       [&] {
         opening("000001", "S", "NY1", 500000, 135000, "20241215");
         opening("000002", "S", "NY2", 500000, 135000, "20241215", "135000");
         opening("000003", "E", "NY3", 500000, 135000, "20241215");
         declare("20251n", "", 60000, {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"PF_TAZON", "000021"}});
         declare("20251n", "", 75000, {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"PF_TAZON", "000022"}});
         declare("20251n", "", 135000, {{"NY_FEJAZON", "000002"}, {"NY_TETAZON", "001"}, {"PF_TAZON", "000023"}});
         declare("20251n", "", 135000, {{"NY_FEJAZON", "000003"}, {"NY_TETAZON", "001"}, {"PF_TAZON", "000024"}});
       },
       {{.cegkod = "ADOS", .m02 = 1}},
       {{.cegkod = "ADOS", .jel = "N", .mod = "B", .bizszam = "NY-NY1", .teljdat = "20241215", .adoalap = 500,
         .afa = 135}}},
      {"a final invoice after advances carries its full base and VAT", "2", "20251n",
       [&] {
         invoice("000001", "ADOS", "veg-1", "BB", 1000000, 270000);
         declare("20251n", "000001", 270000);
         add("v_kul", {{{"HIVSZAM", "VEG-1"}, {"ADOALAP", "3000000"}, {"AFA", "810000"}}});
       },
       {{.cegkod = "ADOS", .m02 = 1}},
       {[] {
         TetelesSor t = purchase_row("veg-1", 1000, 270);
         t.adoalap4 = 3000;
         t.afa4 = 810;
         return t;
       }()}},
  };
  for (const Case& c : cases) {
    for (const char* table : {"tetel", "tart", "kov", "afaan", "anal_fej", "anal_tet", "v_kul"}) clear(table);
    parameter("BEVALLAS", c.bevallas);
    c.books();
    const Gathered g = gather(c.key);
    EXPECT_EQ(g.cegek, c.cegek) << c.name;
    EXPECT_EQ(g.tetelek, c.tetelek) << c.name;
  }
}

TEST_F(ItemisedTest, SalesAndCorrectionsFollowTheRulesOfThePeriodsYear) {
  // A sale and an opening supplier invoice with a negative net (a correction without a "KT"
  // type), declared in the first quarter of each year.
  struct Case {
    const char* year;
    CegekTomb cegek;
    std::size_t items;
  };
  const std::vector<Case> cases = {
      {"2018", {{.cegkod = "ADOS", .m01 = 1, .m02k = 1}}, 2},
      {"2020", {{.cegkod = "ADOS", .m02k = 1}}, 1},
      {"2022", {}, 0},
  };
  for (const Case& c : cases) {
    for (const char* table : {"tetel", "tart", "kov", "afaan", "anal_fej", "anal_tet"}) clear(table);
    const std::string y = c.year;
    const std::string key = y + "1n";
    invoice("000001", "ADOS", "E1", "EB", 4000000, 1080000, {{"KELTE", y + "0110"}, {"TELJDAT", y + "0110"}});
    declare(key, "000001", 1080000);
    opening("000001", "S", "NY1", -4000000, -1080000, y + "0105");
    declare(key, "", -1080000, {{"NY_FEJAZON", "000001"}, {"NY_TETAZON", "001"}, {"PF_TAZON", "000021"}});
    const Gathered g = gather(key);
    EXPECT_EQ(g.cegek, c.cegek) << c.year;
    EXPECT_EQ(g.tetelek.size(), c.items) << c.year;
  }
}

TEST_F(ItemisedTest, TheLimitFollowsTheDateAndTheFrequency) {
  struct Case {
    const char* bevallas;
    const char* date;
    double limit;
  };
  const std::vector<Case> cases = {{"2", "20180630", 1000000}, {"2", "20180701", 100000}, {"1", "20250101", 100000},
                                   {"", "20250101", 100000},   {"3", "20180101", 1},      {"2", "20100101", 1000000}};
  for (const Case& c : cases) {
    parameter("BEVALLAS", c.bevallas);
    EXPECT_EQ(TETELESAFA_ERTEKHATAR(c.date), c.limit) << c.bevallas << " " << c.date;
  }
  // Posting asks the same limit by name once the subsystem is installed.
  install_entry_points();
  parameter("BEVALLAS", "2");
  EXPECT_EQ(posting::TETELESAFA_ERTEKHATAR("20250101"), 100000);
}

// ---- The lists -----------------------------------------------------------------------------------

class ItemisedListTest : public ItemisedTest {
 protected:
  ItemisedListTest() { list_templates(); }

  //! The rows of list `code` of `key` as "A|B|...", trailing empty cells left out; rule rows "-".
  std::vector<std::string> list_rows(const std::string& code, const std::string& key) {
    framework::OwnerScope tables("TEST.TETELES");
    teteles_letrehoz(tables);
    CegekTomb cegek;
    TETELESAFA("xml", key, cegek);
    services::clear_list_lines();
    reports::ListRun list("TEST", code, reports::ListRun::Begin::kTablesOnly);
    lista_sorok(code, key);
    header1_ = rt::core::cp852_to_utf8(services::lista_state().HEADER1);
    // A cell as the viewer prints it: texts trimmed, an empty date or a 0 as nothing.
    const auto cell = [](char col) -> std::string {
      const rt::core::Value v = reports::CELLAADAT(reports::Column(col), true);
      if (v.is_text()) return rt::core::cp852_to_utf8(v.as_text());
      const std::string shown = services::ERTEK_STRING(v);
      return (v.is_date() && v.as_date() == 0) || shown == "0" ? std::string() : shown;
    };
    std::vector<std::string> rows;
    rt::dbf::WorkArea& tabla = *rt::dbf::workspace().find("TABLA");
    framework::area_index(tabla).set_order("sorrend");
    for (tabla.go_top(); !tabla.eof(); tabla.skip()) {
      std::string row = reports::ELVVONAL(tabla.get("SORAZ").as_text()) ? "-" : cell('A');
      if (row != "-")
        for (char col = 'B'; col <= 'G'; ++col) row += "|" + cell(col);
      while (row.ends_with("|")) row.pop_back();
      rows.push_back(row);
    }
    return rows;
  }
  std::string header1_;
};

TEST_F(ItemisedListTest, EachSheetListsItsItemsPerPartner) {
  // 2018, first quarter: every sheet has items.
  invoice("000001", "ADOS", "P1", "BB", 4000000, 1080000, {{"KELTE", "20180110"}, {"TELJDAT", "20180112"}});
  declare("20181n", "000001", 1080000);
  add("v_kul", {{{"HIVSZAM", "P1"}, {"ADOALAP", "6000000"}, {"AFA", "1620000"}}});
  invoice("000002", "KULF", "P2", "BB", 5000000, 1350000, {{"KELTE", "20180115"}, {"TELJDAT", "20180116"}});
  declare("20181n", "000002", 1350000);
  invoice("000003", "ADOS", "E1", "EB", 4000000, 1080000, {{"KELTE", "20180120"}, {"TELJDAT", "20180121"}});
  declare("20181n", "000003", 1080000);
  invoice("000004", "ADOS", "E2", "EB", -4000000, -1080000, {{"KELTE", "20180125"}, {"TELJDAT", "20180126"}});
  declare("20181n", "000004", -1080000);
  invoice("000005", "ADOS", "P3", "BB", -4000000, -1080000, {{"KELTE", "20180201"}, {"TELJDAT", "20180202"}});
  declare("20181n", "000005", -1080000);
  struct Case {
    const char* code;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"M01", {"Adószámos Kft.", "SZ-E1|2018.01.21|4000|1080"}},
      {"M02",
       {"Adószámos Kft.", "||6000|1620|V", "SZ-P1|2018.01.12|4000|1080|KUL", "-", "Ausland GmbH",
        "SZ-P2|2018.01.16|5000|1350"}},
      {"M01K", {"Adószámos Kft.", "", "???|E", "SZ-E2|KT|???|2018.01.25|2018.01.26|-4000|-1080"}},
      {"M02K", {"Adószámos Kft.", "", "???|E", "SZ-P3|KT|???|2018.02.01|2018.02.02|-4000|-1080"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_rows(c.code, "20181n"), c.rows) << c.code;
    EXPECT_EQ(header1_, "Időszak: 2018.01-03") << c.code;
  }
}

TEST_F(ItemisedListTest, OnTheScreenThePickListOffersThePeriodsSheetsAndShowsTheList) {
  invoice("000001", "ADOS", "P1", "BB", 400000, 108000);
  declare("20251n", "000001", 108000);
  // The program's settings, without list languages: no language is asked.
  std::ofstream(dir() / "PARAM.INI") << "[global]\r\nverzio=2024-1.0\r\n";
  namespace keys = rt::term;
  // "M-02" first, then "M-02-K" which has no item, then Esc.
  backend().keys({keys::K_ENTER, keys::K_ESC, keys::K_DOWN, keys::K_ENTER, keys::K_ENTER, keys::K_ESC});
  CegekTomb cegek;
  TETELESAFA("lista", "20251n", cegek);
  EXPECT_TRUE(backend().ever_showed("Kérem válasszon!"));
  EXPECT_TRUE(backend().ever_showed("Beszerzés               (M-02 lap)"));
  EXPECT_TRUE(backend().ever_showed("Beszerzés   - korrekció (M-02-K lap)"));
  EXPECT_FALSE(backend().ever_showed("(M-01 lap)"));
  EXPECT_TRUE(backend().ever_showed("Tételes ÁFA - beszerzés (M-02 lap)"));
  EXPECT_TRUE(backend().ever_showed("Adószámos Kft."));
  EXPECT_TRUE(backend().ever_showed("SZ-P1"));
  EXPECT_TRUE(backend().ever_showed("Üres lista."));
  EXPECT_EQ(cegek, (CegekTomb{{.cegkod = "ADOS", .m02 = 1}}));
}

}  // namespace
}  // namespace vat
