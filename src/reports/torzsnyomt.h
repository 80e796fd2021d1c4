// The printed lists of the master data: the chart of accounts, a journal's posting templates,
// the trading partners and the project numbers, each shown in the list viewer.
//
//   Rule 1: each list lives as every list does: the list lines cleared, the list language
//           chosen, its report tables made, filled and shown, and deleted on every way out.
//   Rule 2: the master table a list walks is the screen's own open table; its order, filter
//           and record are as the screen left them when the list returns.
#pragma once

#include <string>

namespace reports {

//! The chart of accounts in number order as report "SZLAKER"; a subdivided account is a
//! heading row.
void SZLAKERNYOMT();
//! The posting templates of journal `naplo` as report "GLISTA", in the order and scope of the
//! open `gazdesem` (the template screen's), each template with all its account lines.
void GLIST(const std::string& naplo);
//! The trading partners in code order as report "VSZTORZS": a heading row per partner and
//! seven rows of its address data.
void VSZNYOMT();
//! The project numbers in code order as report "TEMASZAM".
void TEMASZNYOMT();

}  // namespace reports
