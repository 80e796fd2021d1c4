// The account nature and the balance cells every ledger list writes.
#include "ledger/ledger_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ledger {
namespace {

// Pins, by two tables, how a balance is split into a debit and a credit cell and where a ledger
// line falls relative to a period: in the opening, in the turnover or nowhere. The balance cases
// also fix the sign rule of natured, which agrees with the sign balance_cells expects. The
// classify cases pass in the business-year tests built by years(), so the year rules are tried
// without a company or its tables.
TEST(BalanceCells, ZeroShowsOnTheNaturalSideOnlyAndAnyOtherBalanceFillsOneColumn) {
  struct Case {
    const char* code;
    double balance;
    double debit, credit;
    // Debit cell, then credit cell: N lets a zero show, Z leaves it blank.
    const char* types;
  };
  // The balance is signed by the account's nature: 454 with 150 fills the credit cell, with -20
  // the debit cell. The code with a leading blank checks that the blank does not hide the credit
  // nature of class 9.
  const Case cases[] = {
      {"311", 0, 0, 0, "NZ"},     {"454", 0, 0, 0, "ZN"},       {"911", 0, 0, 0, "ZN"},
      {"311", 150, 150, 0, "ZZ"}, {"311", -150, 0, 150, "ZZ"},  {"454", 150, 0, 150, "ZZ"},
      {"454", -20, 20, 0, "ZZ"},  {" 9", 5, 0, 5, "ZZ"},        {"5211", -1, 0, 1, "ZZ"},
  };
  for (const Case& c : cases) {
    const BalanceCells cells = balance_cells(c.code, c.balance);
    EXPECT_EQ(cells.debit, c.debit) << c.code << " " << c.balance;
    EXPECT_EQ(cells.credit, c.credit) << c.code << " " << c.balance;
    EXPECT_EQ(cells.types, c.types) << c.code << " " << c.balance;
  }
  // Arguments are debit, then credit: 100 - 30 = 70 on 311, and 30 - 100 = -70 on the
  // credit-natured 454.
  EXPECT_EQ(natured("454", 100, 30), -70);
  EXPECT_EQ(natured("311", 100, 30), 70);
}


// Year tests of a company whose business year ends on `last_day` ("1231", "0630"), named after
// the calendar year it starts in, with the given business years open.
YearTests years(const std::string& last_day, std::set<std::string> open) {
  // last_day is copied, since the lambda outlives this call inside the returned YearTests.
  auto business_year = [last_day](std::string_view date) {
    const int year = std::stoi(std::string(date.substr(0, 4)));
    // MMDD strings compare in date order. With 0630, 20240901 is in the year begun in 2024 and
    // 20240601 in the one begun in 2023. 1231 needs its own test, as no day is later than it and
    // the comparison would give the year before for the whole year.
    return std::to_string(last_day == "1231" || std::string(date.substr(4, 4)) > last_day ? year : year - 1);
  };
  return YearTests{business_year, [business_year, open](std::string_view date) {
                     return open.count(business_year(date)) > 0;
                   }};
}

TEST(Classify, OneTableOverBasisPlaceOfTheLineEntryTypeAndOpenYears) {
  const Where O = Where::kOpening, P = Where::kPeriod, X = Where::kNone;
  const DateBasis post = DateBasis::kPosting, perf = DateBasis::kPerformance, vat = DateBasis::kVat;
  struct Case {
    const char* what;
    DateBasis basis;
    const char* from;
    const char* to;
    const char* konyveles;
    const char* teljdat;
    const char* afadat;
    char type;
    const char* last_day;  // the balance day
    // Named by starting year: with 0630, 2023 stands for 1 July 2023 to 30 June 2024.
    std::set<std::string> open;
    // False drops a closing entry inside the period; one before it still counts in the opening.
    bool keep_closing;
    Where where;
    // True when the performance basis had to fall back on the posting date; the VAT basis falls
    // back without reporting it.
    bool missing;
  };
  // On the posting basis an earlier line counts in the opening if its business year is open or is
  // that of the first day: with no year open, 20240115 counts before 20240201, but 20231215 with
  // 2024 alone open does not. With 0630 the first day 20250301 is in the year 2024, so 20240901
  // counts and 20240601 needs 2023 open.
  const Case cases[] = {
      // Posting date: earlier lines by the open-year test.
      {"closed earlier year", post, "20240101", "20240331", "20231215", "", "", 'S', "1231", {"2024"}, true, X, false},
      {"open earlier year", post, "20240101", "20240331", "20231215", "", "", 'S', "1231", {"2023", "2024"}, true, O, false},
      {"earlier in the same closed year", post, "20240201", "20240331", "20240115", "", "", 'S', "1231", {}, true, O, false},
      {"closing of the closed year", post, "20240101", "20240331", "20231231", "", "", 'Z', "1231", {"2024"}, true, X, false},
      {"first day", post, "20240201", "20240331", "20240201", "", "", 'S', "1231", {"2024"}, true, P, false},
      {"last day", post, "20240201", "20240331", "20240331", "", "", 'S', "1231", {"2024"}, true, P, false},
      {"after the period", post, "20240201", "20240331", "20240401", "", "", 'S', "1231", {"2024"}, true, X, false},
      // Opening and closing entries inside the period.
      {"opening entry on the first day", post, "20240101", "20240331", "20240101", "", "", 'N', "1231", {"2024"}, true, O, false},
      {"opening entry later", post, "20240101", "20240331", "20240115", "", "", 'N', "1231", {"2024"}, true, P, false},
      {"closing entry kept", post, "20241201", "20241231", "20241231", "", "", 'Z', "1231", {"2024"}, true, P, false},
      {"closing entry left out", post, "20241201", "20241231", "20241231", "", "", 'Z', "1231", {"2024"}, false, X, false},
      {"closing entry before the period", post, "20250101", "20250131", "20241231", "", "", 'Z', "1231", {"2024"}, false, O, false},
      // Performance date: every earlier line; an empty one takes the posting date and is named.
      {"performance in a closed year", perf, "20240101", "20240331", "20240105", "20231215", "", 'S', "1231", {"2024"}, true, O, false},
      {"performance after the period", perf, "20240101", "20240331", "20240305", "20240405", "", 'S', "1231", {"2024"}, true, X, false},
      {"no performance date, in the period", perf, "20240101", "20240331", "20240210", "", "", 'S', "1231", {"2024"}, true, P, true},
      {"no performance date, closed year", perf, "20240101", "20240331", "20230510", "", "", 'S', "1231", {"2024"}, true, O, true},
      {"no performance date, after", perf, "20240101", "20240331", "20240510", "", "", 'S', "1231", {"2024"}, true, X, true},
      {"opening entry on the first day by performance", perf, "20240101", "20240331", "20240101", "20240101", "", 'N', "1231", {"2024"}, true, O, false},
      // VAT date, else the performance date, else the posting date.
      {"VAT date rules", vat, "20240101", "20240331", "20240301", "20240301", "20240405", 'S', "1231", {"2024"}, true, X, false},
      {"VAT date earlier", vat, "20240101", "20240331", "20240301", "20240301", "20231220", 'S', "1231", {"2024"}, true, O, false},
      {"no VAT date: performance", vat, "20240101", "20240331", "20240405", "20240301", "", 'S', "1231", {"2024"}, true, P, false},
      {"neither: posting date", vat, "20240101", "20240331", "20240405", "", "", 'S', "1231", {"2024"}, true, X, false},
      // Balance day 30 June: the line's business year is compared with that of the first day,
      // not with the first day's calendar year.
      {"0630 same business year, closed", post, "20250301", "20250331", "20240901", "", "", 'S', "0630", {}, true, O, false},
      {"0630 earlier business year, closed", post, "20250301", "20250331", "20240601", "", "", 'S', "0630", {}, true, X, false},
      {"0630 earlier business year, open", post, "20250301", "20250331", "20240601", "", "", 'S', "0630", {"2023"}, true, O, false},
  };
  for (const Case& c : cases) {
    const Classified got = classify(Period{c.from, c.to, c.basis},
                                    LineFacts{c.konyveles, c.teljdat, c.afadat, c.type}, c.keep_closing,
                                    years(c.last_day, c.open));
    EXPECT_EQ(got.where, c.where) << c.what;
    EXPECT_EQ(got.missing_performance_date, c.missing) << c.what;
  }
}

}  // namespace
}  // namespace ledger
