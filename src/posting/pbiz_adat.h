// The petty-cash program's tables as posting reads them: its cash desks, its
// vouchers with their lines and customers, and the one link it keeps to our
// books, the id of the entry a voucher was posted as.
//
//   Rule 1: the folder belongs to another program. Each table is found whatever
//           the case of its name, opened shared without any index file, read
//           through to its end and closed again before anything is answered;
//           nothing of ours is ever made there.
//   Rule 2: a table that is missing, cut short, promises more records than it
//           holds, lacks a field read here (or has it of another type), or holds
//           an amount that is no number or wider than "@R 99,999,999,999.99",
//           makes its answer "none" (std::nullopt, HpKeres::hianyos), never an
//           error of the program: the caller tells the user.
//   Rule 3: the only write is the voucher link `TAZON` of a header record,
//           under that record's lock, with the record read again under the lock.
//   Rule 4: a desk is offered only when its code is a plain part of a file name
//           (not empty, no "/", "\", "..", no control byte): the desk's tables
//           are named after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posting/konyvel.h"

namespace posting {

//! The petty-cash folder of the company: `drive_root`(`drive`) / `dir` /
//! `ceg_kod`, with a
//! "\" of `dir` read as "/", its leading separators dropped and the company
//! code in 1250. Empty when all three are empty.
std::filesystem::path hp_mappa(std::string_view drive, std::string_view dir, std::string_view ceg_kod);

//! "HP_FEJ.DBF" and "PENZTAR.DBF" stand in `folder`: it is a usable petty-cash
//! folder.
bool hp_hasznalhato(const std::filesystem::path& folder);

//! A code that names a desk's tables (rule 4).
bool hp_penztarkod_ok(std::string_view code);

//! The forint desks of `penztar` in record order, counters 0 (rule 4 applied);
//! none when the table cannot be read whole (rule 2).
std::optional<std::vector<PenztarSor>> hp_penztarak(const std::filesystem::path& folder);

//! Blanks the link of the voucher that names the entry `id`, in the header
//! tables of every desk of `folder` (rule 3). A table that cannot be read is
//! passed over: the entry goes whatever the other program's data. True when a
//! link was cleared.
bool hp_kapcsolat_torol(const std::filesystem::path& folder, const std::string& id);

//! One voucher header of "HPFEJ" + desk, as read (rule 2).
struct HpFej {
  std::string b_k;      //!< "K" payment, "B" receipt
  std::string sorszam;  //!< the number, zero-padded to 7 digits
  std::string kelte;    //!< the date as the voucher holds it ("yyyymmdd" when valid)
  std::string ugyfel;   //!< customer code of the other program, trimmed
  std::string nev;      //!< customer name typed on the voucher, trimmed
  std::string storno;   //!< cancellation date as held, trimmed
  std::string tazon;    //!< id of the entry the voucher was posted as, "" while none
  std::uint32_t rekord = 0;  //!< its record in the header table
};

//! One voucher line of "HPTET" + desk.
struct HpTetel {
  int sor = 0;            //!< line number
  std::string kontirkod;  //!< posting-template code, upper case, trimmed
  std::string szamla;     //!< account, trimmed
  std::string szoveg;     //!< text, trimmed
  double ertek = 0;       //!< amount
};

//! A voucher with its lines in line order and the customer's name to show: from
//! `ugyfel` when the voucher names a customer found there, else its own name.
struct HpBizonylat {
  std::string penztar;  //!< desk code, trimmed
  HpFej fej;
  std::vector<HpTetel> sorok;
  std::string ugyfel_nev;
};

enum class HpKeres : unsigned char { hianyos, nincs, megvan };

//! Reads voucher `side` + `number` of desk `desk`: hianyos when its header or line
//! table cannot be read whole (rule 2), nincs when the header is not there.
HpKeres hp_bizonylat(const std::filesystem::path& folder, std::string_view desk, char side, long number,
                     HpBizonylat& out);

//! The answer of hp_kapcsolat_beir.
enum class HpKapcsolas : unsigned char { beirva, konyvelt, hiba };

//! Stores the link of voucher `b` (rule 3): under the header record's lock, read
//! again, a link naming an entry for which `el` answers true refuses (konyvelt,
//! its id in `tazon`); otherwise `uj_id` gives the id, stored in `TAZON` and in
//! `tazon`, before the lock goes. hiba when the record is no longer the voucher or
//! the table cannot be written.
HpKapcsolas hp_kapcsolat_beir(const std::filesystem::path& folder, const HpBizonylat& b,
                              const std::function<bool(const std::string&)>& el,
                              const std::function<std::string()>& uj_id, std::string& tazon);

}  // namespace posting
