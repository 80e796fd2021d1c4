// posttool gen: fills an existing company folder with a history of made-up but plausible
// entries, fast enough for a company of 100,000 entries in seconds, for soak runs and
// benchmarks that need books of a real size.
//
//   posttool gen CO --entries N [--lines-per-entry 4] [--accounts A] [--partners P] [--seed S]
//   posttool gen CO --lines N [--accounts A] [--partners P] [--seed S]
//   (either with [--fx M])
//   posttool gen CO [--entries N | --lines N] --opening-invoices N [...]
//   (any of them with [--shares] and [--plant N])
//   posttool gen CO --lines N --account-lines L [...]
//   posttool gen CO --lines N --journal-entries J [...]
//
//   Rule 1: the tables are written in bulk: every table written is opened exclusively first,
//           so a company in use by anyone is refused before anything changes; records are
//           appended whole and the indexes are built afresh at the end, not kept per append.
//   Rule 2: the books stay consistent: every entry balances (in forints, in its currency and
//           in central-bank forints), T_FT and K_FT grow by exactly the lines written, and the
//           id counter of `razon` ends on the last id given, so `posttool verify` stays clean.
//   Rule 3: the same seed on the same company makes the same books.
//   Rule 4: --entries dates its entries over the business year last opened, up to today.
//           --lines makes entries of 2 to 5 lines, N lines in all, over two whole business
//           years: the one last opened and the one before it, both open (a year missing from
//           `evek` is opened, a closed one refuses the run). Its amounts are bounded so that
//           every sum of its lines stays within the 12 integer digits of ERTEK.
//   Rule 5: --partners P adds partners "G00001", "G00002", ... to `vsz` until it holds P (a
//           code already there is skipped); the entries' partners are then drawn from all of
//           them, so the invoices spread over every partner.
//   Rule 6: --opening-invoices N appends N open invoices to the opening analytics, customers
//           and suppliers in turn, each with two VAT lines ("EB" or "BB", 27% and 5%), dated in
//           the 90 days before the span's first day. Of each kind one in ten is in euro (when
//           the company has a euro rate), one in five under cash accounting, one in three
//           settled in part (its cash-accounting VAT the settled part's). Every reference
//           ("NYITO-" and the id) is unique among the invoices and the entries; the invoices'
//           id counter ends on the last id given. Without --entries or --lines no entry is made.
//   Rule 7: --fx M adds M euro settlements after the entries, of the euro invoices whose
//           reference no other invoice has, each in turn paid in full or in two parts, each
//           part some days after the last, at the day's rate give or take 2 %: a customer's
//           receipt into a euro bank account of valuation mode 4 in the first bank journal; a
//           supplier's payment out of the FIFO euro account in the last bank journal, its
//           batches the account's oldest euros, which it buys from a forint bank account (an
//           entry of its own, at the day's rate) as far as it lacks them. Each settlement and
//           purchase has its own rate rows, and so has every euro invoice (its day's rate). The eight exchange-difference codes missing from
//           `razon` are named "ANY", "AV", ... as the demo company names them, and every sales
//           and purchase journal gets their templates (gain 976, loss 876, the first customer
//           or supplier account), the accounts missing from the chart added with them.
//   Rule 8: --shares shares the class 5, 8 and 9 lines among projects as the cost-object
//           window stores them: per account and side of an entry, one in three wholly on "Y",
//           the others split among one to three projects of `temaszam` (the projects "GT01",
//           ... made when it has fewer than three but "Y"; "Y" made when missing). Its random
//           numbers are its own: the entries are those of the same run without it.
//   Rule 9: --plant N makes the books such that the check lists find exactly the faults it
//           plants: each partner is a customer or a supplier (in turn, vsz grown to 2N + 6
//           partners at least) posted on the chart's first account of type "V" or "S"; a bank
//           settlement names an earlier invoice, with that invoice's partner, on its account;
//           purchase references are unique. After the entries N faults of each kind follow,
//           each printed as kind and id on a line of its own: "nopair" (a bank entry naming no
//           invoice), "partner" (an invoice paid under another customer's code), "account" (an
//           invoice paid, without a partner, onto the supplier account), "clash" (a customer,
//           its code printed, posted on a second customer account, added as "319" or near
//           when the chart has none), "dupla" (a general entry entered again, posted a day
//           apart with a note), "spoiled" (a number of the sales journal skipped and recorded
//           in `k_szla`, the number printed) and "cash" (a purchase invoice paid in cash: no
//           fault, its line in the incoming book must stay the invoice's). Not with --fx.
//   Rule 10: --account-lines L (with --lines) adds a forint account of its own ("389", else the
//           highest free three-digit code of the classes 3 and 4) that carries exactly L lines: L entries spread evenly over
//           the span are general entries of the first general journal, each with one line on it,
//           debit and credit in turn. No other line is drawn on it.
//   Rule 11: --journal-entries J (with --lines, at most N / 2) makes the first general journal
//           carry exactly J entries, for screens measured over one long journal: J general
//           entries of 2 or 3 lines each (their line counts drawn apart from the others'),
//           spread evenly over the span among the other entries, which are drawn as without it
//           from the N lines left but never into that journal (refused when the company has no
//           other). Their document numbers are the journal's own series, each one once. Not
//           with --account-lines or --plant, whose entries go into that journal too.
#pragma once

#include <string>
#include <vector>

namespace posttool {

//! Runs the command on its arguments (after "gen"); the exit code of the tool: 0 done, 1 the
//! company refused it (in use, no room for the ids), 2 a usage error. Messages on stderr.
int gen(const std::vector<std::string>& args);

}  // namespace posttool
