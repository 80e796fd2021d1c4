// A small company of invoices written by a test: each entry its header and its
// debit and credit lines, over the tables the invoice objects read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../services/company_tables.h"

namespace posting::testing {

//! One line: account, forint value, and optionally currency and central-bank
//! values.
struct InvoiceLine {
  std::string account;
  double ft;
  double cur = 0, mnb = 0;
};

struct InvoiceEntry {
  std::string id, journal, reference;
  std::vector<InvoiceLine> debit, credit;
  services::testing::Row header = {};  // further header fields
};

class InvoiceCompanyTest : public services::testing::CompanyTablesTest {
 protected:
  InvoiceCompanyTest() {
    for (const char* t : {"tetel", "tart", "kov", "anal_fej", "anal_tet", "szamla"}) table(t);
    table("biztip", true);  // the shipped document types: "-", "X" and "Y" carry
                            // the sign "-"
  }
  void post(const std::vector<InvoiceEntry>& entries) {
    for (const InvoiceEntry& e : entries) {
      services::testing::Row header = e.header;
      header["TAZON"] = e.id;
      header["NAPLO"] = e.journal;
      header["HIVSZAM"] = e.reference;
      if (!header.count("BIZSZAM")) header["BIZSZAM"] = "B-" + e.id;
      add("tetel", {header});
      for (const auto& [side, lines] : {std::pair{"tart", &e.debit}, std::pair{"kov", &e.credit}})
        for (const InvoiceLine& l : *lines)
          add(side, {{{"TAZON", e.id},
                      {"SZAMLA", l.account},
                      {"ERTEK", std::to_string(l.ft)},
                      {"DERTEK", std::to_string(l.cur)},
                      {"MNB_FT", std::to_string(l.mnb)}}});
    }
  }
};

}  // namespace posting::testing
