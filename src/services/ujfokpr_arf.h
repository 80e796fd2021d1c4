// The company's exchange-rate settings that posting, the currency screens and the lists share:
// whether central-bank rates are kept beside booking rates.
//
//   Rule 1: the setting lives only in ARFALKALM of the company's `razon` record; nothing keeps
//           a copy, so a change made on one workstation holds on every other at its next call.
//   Rule 2: only "I" means central-bank rates are kept. A blank field, a `razon` without its
//           record, or any other letter means the central-bank rate is the booking rate: the
//           safe reading, which never asks for a second rate list that was never kept.
#pragma once

#include <string>

namespace services {

//! ARFALKALM of the open company's `razon` as stored (one character; blank without a record).
std::string ARF_FORMA();

}  // namespace services
