// Business years: the closing states of a year, the kinds of year posting, and the shipped
// layouts of the business-year and opening-analytics tables.
#include "closing/zaras.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../etalon/shipped_layout.h"

namespace closing {
namespace {

TEST(YearClosing, ReadFromZaras) {
  EXPECT_EQ(year_closing(""), YearClosing::open);
  EXPECT_EQ(year_closing("        "), YearClosing::open);
  EXPECT_EQ(year_closing("????????"), YearClosing::posted);
  EXPECT_EQ(year_closing("20240131"), YearClosing::locked);
}

TEST(YearPosting, EntryTypes) {
  EXPECT_EQ(entry_type(YearPosting::opening), 'N');
  EXPECT_EQ(entry_type(YearPosting::closing), 'Z');
  EXPECT_EQ(static_cast<int>(YearPosting::opening), 1);
  EXPECT_EQ(static_cast<int>(YearPosting::closing), 2);
}

using etalon::testing::shipped_fields;

using Fields = std::vector<std::string>;

TEST(YearTables, ShippedLayouts) {
  EXPECT_EQ(shipped_fields("evek"), (Fields{"EV C 4 0", "NYITAS C 8 0", "ZARAS C 8 0", "ZARMOD C 1 0"}));
  EXPECT_EQ(shipped_fields("ev_azon"), (Fields{"EV C 4 0", "JEL N 1 0", "TAZON C 6 0"}));
  EXPECT_EQ(shipped_fields("anal_fej"),
            (Fields{"NY_FEJAZON C 6 0", "V_SZ C 1 0", "BIZSZAM C 30 0", "SZOVEG C 60 0", "KELTE C 8 0",
                    "KONYVELES C 8 0", "TELJDAT C 8 0", "FIZHAT C 8 0", "FIZMOD C 1 0", "HIVSZAM C 30 0",
                    "KOD C 10 0", "SZAMLA C 10 0", "DNEM C 3 0", "ARF N 10 4", "KIEGY N 15 2", "DKIEGY N 15 2",
                    "ARFKULONB N 15 2", "PFORG C 1 0", "PF_AFA N 15 0"}));
  EXPECT_EQ(shipped_fields("anal_tet"),
            (Fields{"NY_FEJAZON C 6 0", "NY_TETAZON C 3 0", "AFAMOD C 2 0", "AFAKULCS C 2 0", "T_AFAKULCS C 2 0",
                    "AFASOR1 C 4 0", "AFASOR2 C 4 0", "AFASOR3 C 4 0", "NETTO N 15 2", "AFA N 15 0",
                    "DNETTO N 15 2", "DAFA N 15 2"}));
}

}  // namespace
}  // namespace closing
