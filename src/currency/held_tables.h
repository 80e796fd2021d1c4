// The tables a run of documents (an invoice import, an exchange-difference bulk run) holds open
// while it lasts, so that each document's functions, opening their tables in their own names,
// find them open and only select them.
//
//   Rule 1: each table is opened under the alias and in the folder its user opens it with: an
//           alias open in another folder would be opened again, and the hold would save nothing.
//   Rule 2: holding a table open holds no lock (locks.h rule 1); what is written is the same as
//           without the hold.
#pragma once

#include <span>

#include "framework/procedfok.h"

namespace currency {

//! Where a held table is opened: the company's folder, the search path or the shipped tables.
enum class Mappa { ceg, kereses, etalon };

//! One table to hold: its name, folder and alias.
struct Nyitas {
  const char* table;
  Mappa mappa;
  const char* alias;
};

//! Opens each of `nyitasok` in `tables` (rule 1).
void hold_open(framework::OwnerScope& tables, std::span<const Nyitas> nyitasok);

}  // namespace currency
