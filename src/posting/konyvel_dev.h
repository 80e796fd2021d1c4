// Posting: the exchange rates a foreign-currency entry carries as its own rows of `arfolyam`,
// asked by the currency header (an invoice at the rate of its performance date, a settlement at
// the rate of its document date under its bank or cash account's valuation mode, FIFO batches
// by the batch editor), and the warnings against the daily rate lists.
#pragma once

#include <string>
#include <string_view>

#include "framework/entry_points.h"

namespace posting {

//! The currency header of the current entry (current `tetel` record, lines in KONTIR); redraws
//! the entry header when anything was stored. A forint entry asks nothing; a settlement without
//! lines, or a bank or cash entry whose lines hold no bank or cash account, is told why and
//! asks nothing.
void DEVROGZFEJ();

//! Compares `rate` with the daily list rate of valuation `mode` for the exact date (kind "szla":
//! the performance date, "kiegy": the document date; mode 3 the list's rate of the year);
//! warns on a difference. Rows of the entry itself are no list rate. Always true.
bool ARFKONTROLL(std::string_view kind, int mode, double rate);
//! The same for a central-bank rate against the daily central-bank list. Always true.
bool ARFKONTROLLMNB(double rate);

//! The FIFO batch editor of the current entry for a bank or cash account and its currency;
//! replaces the entry's batches on leaving.
void FIFOROGZITES(std::string_view account, std::string_view currency);

//! F2 of the batch editor: the FIFO usage lists of the account and currency in a business year,
//! installed by the currency lists above posting. It leaves KONTIR, the entry in hand, every
//! work area and the selection as it found them.
extern framework::EntryPoint<void(std::string account, std::string currency, std::string year)> FIFOLEK;

}  // namespace posting
