// The company menu's invoice lists on the headless screen: a shell test that lays out invoice,
// payment and opening entries of one company, each a header with one debit and one credit line.
#pragma once

#include <string>
#include <vector>

#include "shell_fixture.h"

namespace ledger::testing {

class InvoiceScreenTest : public shell::testing::ShellTest {
 protected:
  struct Entry {
    const char* id;
    const char* naplo;
    const char* kelte;
    const char* fizhat;  //!< "" none
    const char* hivszam;
    const char* kod;
    const char* bizszam;
    const char* debit;
    const char* credit;
    const char* ertek;
  };

  //! Writes each entry's `tetel` row and its `tart` and `kov` lines into company `code`.
  void add_entries(const std::string& code, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      add_company_rows(code, "tetel", {{{"TAZON", e.id}, {"NAPLO", e.naplo}, {"KONYVTIPUS", "S"}, {"KELTE", e.kelte},
                                        {"KONYVELES", e.kelte}, {"FIZHAT", e.fizhat}, {"HIVSZAM", e.hivszam},
                                        {"KOD", e.kod}, {"BIZSZAM", e.bizszam}, {"DNEM", "HUF"}}});
      add_company_rows(code, "tart", {{{"TAZON", e.id}, {"SZAMLA", e.debit}, {"ERTEK", e.ertek}}});
      add_company_rows(code, "kov", {{{"TAZON", e.id}, {"SZAMLA", e.credit}, {"ERTEK", e.ertek}}});
    }
  }
};

}  // namespace ledger::testing
