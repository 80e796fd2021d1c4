// The currency trial balance ("Főkönyvi kivonat-I" of the currency module, reports "FKIV"
// and "FKIV1"): trial balance I on the currency amounts of one foreign currency, its opening
// by the currency card's rule (fkartondev.h).
#pragma once

#include <string>
#include <vector>

#include "ledger/fkivonat.h"

namespace ledger {

struct DevKivonatAnswers {
  std::vector<std::string> accounts;  //!< leaf account codes
  std::string from, to;               //!< the period; the basis is the posting date
  std::string dnem;
  bool opening = true;
  bool turnover_only = false;
};

//! The middle stage: fills the open report tables of fkiv_report_id(answers.opening)
//! (HEADER2, HEADER3 and LISTAVEGE too).
void fkivdev_rows(const DevKivonatAnswers& answers);

void FKIV_DEV();

}  // namespace ledger
