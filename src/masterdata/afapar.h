// The company's VAT-return parameters in its `razon` record: how often the return is made,
// the refund threshold and whether the company is being wound up.
//
//   Rule 1: a new frequency brings the threshold that belongs to it; choosing the frequency
//           already set keeps whatever threshold the user gave.
//   Rule 2: every value is written under a record lock, and only when the form ended
//           without Esc.
#pragma once

namespace masterdata {

//! The VAT-return parameter screen.
void AFA_PAR();
//! With `razon` open on its record: stores a changed frequency (1 monthly, 2 quarterly, 3
//! yearly) with its threshold, then edits the threshold and the winding-up flag.
void HATNAP(int frequency);
//! The threshold that comes with a frequency, in forints.
double default_threshold(int frequency);

}  // namespace masterdata
