// One entry of the check lists' test companies: its header's journal, document date, reference
// and partner, and one debit and one credit line.
#pragma once

namespace ledger::testing {

struct CheckListEntry {
  const char* id;
  const char* naplo;
  const char* kelte;
  const char* hivszam;
  const char* kod;
  const char* debit;
  const char* credit;
};

}  // namespace ledger::testing
