// The petty-cash program's tables, read whole and let go (pbiz_adat.h).
#include "posting/pbiz_adat.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "framework/procedfok.h"
#include "posting/field_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/transfer.h"
#include "runtime/dbf/workarea.h"
#include "runtime/os/folders.h"

namespace posting {

namespace {

using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace stdfs = std::filesystem;

//! A field read here, by name and the types accepted for it.
struct HpMezo {
  std::string_view name;
  std::string_view types;
};

constexpr HpMezo kPenztarMezok[] = {{"KOD", "C"}, {"NEV", "C"}, {"DNEM", "C"}};
constexpr HpMezo kKapcsolatMezok[] = {{"TAZON", "C"}};
constexpr HpMezo kFejMezok[] = {{"B_K", "C"},    {"SORSZAM", "CN"}, {"KELTE", "CD"}, {"UGYFEL", "C"},
                                {"NEV", "C"},    {"STORNO", "CD"},  {"TAZON", "C"}};
constexpr HpMezo kTetelMezok[] = {{"B_K", "C"},    {"SORSZAM", "CN"}, {"SOR", "NC"},  {"KONTIRKOD", "C"},
                                  {"SZAMLA", "C"}, {"SZOVEG", "C"},   {"ERTEK", "NF"}};
constexpr HpMezo kUgyfelMezok[] = {{"KOD", "C"}, {"NEV", "C"}};

//! The largest amount the voucher window shows ("@R 99,999,999,999.99").
constexpr double kLegnagyobbOsszeg = 99999999999.99;

//! A damaged amount of the other program's table (rule 2).
struct BadAmount {};

//! The table has every field of `fields` with one of its types (rule 2).
template <std::size_t N>
bool has_fields(const rt::dbf::Structure& s, const HpMezo (&fields)[N]) {
  return std::all_of(std::begin(fields), std::end(fields), [&](const HpMezo& f) {
    const int at = s.position(f.name);
    return at >= 0 && f.types.find(s.field(static_cast<std::size_t>(at)).type) != std::string_view::npos;
  });
}

//! A character or date field as text: a date as "yyyymmdd", blank when empty.
std::string date_or_text(WorkArea& area, std::string_view name) {
  const Value v = area.get(name);
  if (v.is_date()) return v.as_date() == 0 ? std::string() : rt::core::dtos(v.as_date());
  return alltrim(v.as_text());
}

//! A voucher number held as text: digits between blanks, at most 9 of them; -1 when it is none.
long number_in_text(std::string_view text) {
  const std::string_view t = rt::core::ltrim_view(rt::core::rtrim_view(text));
  if (t.empty() || t.size() > 9) return -1;
  long n = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

//! A voucher number held as text or as a number; -1 when it is none.
long voucher_number(const Value& v) {
  if (v.is_number()) return v.as_number() < 0 ? -1 : static_cast<long>(v.as_number() + 0.5);
  return number_in_text(v.as_text());
}

long voucher_number(WorkArea& area, std::string_view name) { return voucher_number(area.get(name)); }

//! The voucher a record of a header or line table belongs to, read in place: the table's
//! 300,000 lines are passed in one read, and every line's side and number by field name
//! would cost more than the read itself. The field is found once, on the first record (its
//! layout checked by then); a character field is read from the record's stored bytes,
//! which are its text.
class VoucherOf {
 public:
  VoucherOf(char side, long number) : side_(1, side), number_(number) {}

  bool operator()(WorkArea& area) {
    find(area.structure());
    const long n = text_ ? number_in_text(area.raw(sorszam_)) : voucher_number(area.get(sorszam_));
    return n == number_ && rt::core::upper(alltrim(text(area, "B_K"))) == side_;
  }

  //! The stored bytes of a record may be the voucher's: a number held as text that is
  //! another is not, and the record is not stood on (a number field is left to the area).
  bool may_be(const rt::dbf::Structure& layout, std::string_view record) {
    find(layout);
    if (!text_) return true;
    const std::string_view stored = record.substr(offset_, width_);
    // Its last digit first: nine records in ten are another voucher's, told by one byte.
    const std::size_t last = stored.find_last_not_of(' ');
    if (digit_ != 0 && last != std::string_view::npos && stored[last] != digit_) return false;
    return number_in_text(stored) == number_;
  }

 private:
  void find(const rt::dbf::Structure& layout) {
    if (sorszam_ >= 0) return;
    sorszam_ = layout.position("SORSZAM");
    const rt::dbf::Field& f = layout.field(static_cast<std::size_t>(sorszam_));
    text_ = f.type == 'C';
    offset_ = f.offset;
    width_ = f.width;
  }

  std::string side_;
  long number_;
  char digit_ = number_ >= 0 ? static_cast<char>('0' + number_ % 10) : 0;  //!< the number's last digit
  int sorszam_ = -1;
  bool text_ = false;
  std::size_t offset_ = 0, width_ = 0;  //!< where a number held as text stands in a record
};

//! Reads `file` through (rule 1), handing each record to `visit` once the
//! layout passed `fields`; false when the table is missing or cannot be read
//! whole (rule 2), and then the caller drops what `visit` gathered. With
//! `voucher`, a record whose stored bytes are not of that voucher is read and
//! not handed over.
template <std::size_t N>
bool read_table(const stdfs::path& file, const HpMezo (&fields)[N], const std::function<void(WorkArea&)>& visit,
                VoucherOf* voucher = nullptr) {
  if (!rt::core::fs::file_exists(file)) return false;
  struct BadLayout {};
  // The layout is checked before the first record is looked at, by the filter or by `visit`.
  bool checked = false;
  const auto check = [&](const rt::dbf::Structure& s) {
    if (!checked && !has_fields(s, fields)) throw BadLayout{};
    checked = true;
  };
  rt::dbf::RecordWanted wanted;
  if (voucher != nullptr)
    wanted = [&](const rt::dbf::Structure& s, std::string_view record) {
      check(s);
      return voucher->may_be(s, record);
    };
  try {
    const rt::dbf::Structure layout =
        rt::dbf::read_through(file, "HP_OLVAS", rt::dbf::OpenOptions{rt::dbf::OpenMode::shared, true}, wanted,
                              [&](WorkArea& area) {
                                check(area.structure());
                                visit(area);
                              });
    return has_fields(layout, fields);
  } catch (const BadLayout&) {
    return false;
  } catch (const BadAmount&) {
    return false;
  } catch (const rt::core::RuntimeError&) {
    return false;
  }
}

//! The stored bytes of a numeric field are a number: blanks, a sign, digits and one point.
bool plain_number(std::string_view raw) {
  const std::string t = alltrim(raw);
  std::size_t at = (!t.empty() && t[0] == '-') ? 1 : 0;
  bool digit = false, point = false;
  for (; at < t.size(); ++at) {
    if (t[at] >= '0' && t[at] <= '9') digit = true;
    else if (t[at] == '.' && !point) point = true;
    else return false;
  }
  return digit || t.empty();
}

//! The amount of the current line (rule 2): a damaged one throws BadAmount.
double checked_amount(WorkArea& area, std::string_view name) {
  const int at = area.structure().position(name);
  const Value v = area.get(name);
  if (area.structure().field(static_cast<std::size_t>(at)).type == 'N' && !plain_number(area.raw(at))) throw BadAmount{};
  const double a = v.as_number();
  if (!(std::abs(a) <= kLegnagyobbOsszeg)) throw BadAmount{};
  return a;
}

std::string zero_padded(long number) {
  std::string t = std::to_string(number);
  return t.size() >= 7 ? t : std::string(7 - t.size(), '0') + t;
}

//! Every desk of `penztar` whose code names its tables, with its currency.
std::optional<std::vector<std::pair<PenztarSor, std::string>>> every_desk(const stdfs::path& folder) {
  std::vector<std::pair<PenztarSor, std::string>> desks;
  const bool whole = read_table(folder / "PENZTAR.DBF", kPenztarMezok, [&](WorkArea& penztar) {
    if (penztar.deleted() || !hp_penztarkod_ok(text(penztar, "KOD"))) return;
    desks.push_back({PenztarSor{text(penztar, "KOD"), 0, 0, text(penztar, "NEV")},
                     rt::core::upper(alltrim(text(penztar, "DNEM")))});
  });
  if (!whole) return std::nullopt;
  return desks;
}

//! Opens `file` shared without index files (rule 1), stands on record `recno` under its lock
//! and lets `under_lock` read and write it (rule 3); the record is written and let go, the table
//! closed. False when the record is not there or the table cannot be written.
bool write_locked_record(const stdfs::path& file, std::uint32_t recno, const std::function<void(WorkArea&)>& under_lock) {
  try {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(0);
    WorkArea& area = rt::dbf::workspace().open(file, "HP_KAPCS", rt::dbf::OpenOptions{rt::dbf::OpenMode::shared},
                                               rt::dbf::IndexOptions{false, false});
    struct Close {
      int number;
      ~Close() { rt::dbf::workspace().close(number); }
    } close{area.number()};
    if (recno == 0 || recno > area.table().record_count()) return false;
    area.go_to(recno);
    framework::REC_LOCK();
    struct Unlock {
      WorkArea& area;
      ~Unlock() { area.unlock(); }
    } unlock{area};
    under_lock(area);
    area.commit();
    return true;
  } catch (const rt::core::RuntimeError&) {
    return false;
  }
}

}  // namespace

stdfs::path hp_mappa(std::string_view drive, std::string_view dir, std::string_view ceg_kod) {
  const std::string d = alltrim(drive);
  std::string sub = alltrim(dir);
  std::replace(sub.begin(), sub.end(), '\\', '/');
  sub.erase(0, sub.find_first_not_of('/'));
  // The petty-cash program keeps its folders under Windows names: the company
  // code goes over in 1250.
  const std::string code = rt::core::cp852_to_1250(alltrim(ceg_kod));
  if (d.empty() && sub.empty() && code.empty()) return {};
  return rt::os::drive_root(d.empty() ? ' ' : d.front()) / sub / code;
}

bool hp_hasznalhato(const stdfs::path& folder) {
  return !folder.empty() && rt::core::fs::file_exists(folder / "PENZTAR.DBF") &&
         rt::core::fs::file_exists(folder / "HP_FEJ.DBF");
}

bool hp_penztarkod_ok(std::string_view code) {
  const std::string c = alltrim(code);
  if (c.empty() || c == "." || c.find("..") != std::string::npos) return false;
  return std::none_of(c.begin(), c.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return u < 0x20 || u == 0x7F || ch == '/' || ch == '\\';
  });
}

std::optional<std::vector<PenztarSor>> hp_penztarak(const stdfs::path& folder) {
  const auto desks = every_desk(folder);
  if (!desks) return std::nullopt;
  std::vector<PenztarSor> forint;
  for (const auto& [desk, dnem] : *desks)
    if (dnem == "HUF") forint.push_back(desk);
  return forint;
}

bool hp_kapcsolat_torol(const stdfs::path& folder, const std::string& id) {
  if (alltrim(id).empty()) return false;
  const auto desks = every_desk(folder);
  if (!desks) return false;
  for (const auto& [desk, dnem] : *desks) {
    const stdfs::path file = folder / ("HPFEJ" + alltrim(desk.kod) + ".DBF");
    std::uint32_t found = 0;
    if (!read_table(file, kKapcsolatMezok,
                    [&](WorkArea& fej) {
                      if (found == 0 && text(fej, "TAZON") == id) found = fej.recno();
                    }) ||
        found == 0)
      continue;
    bool cleared = false;
    // Read again under the lock: the other program may have moved on meanwhile.
    const bool written = write_locked_record(file, found, [&](WorkArea& fej) {
      if (text(fej, "TAZON") != id) return;
      fej.put("TAZON", Value(std::string()));
      cleared = true;
    });
    if (written) return cleared;
  }
  return false;
}

HpKeres hp_bizonylat(const stdfs::path& folder, std::string_view desk, char side, long number, HpBizonylat& out) {
  out = HpBizonylat{};
  out.penztar = alltrim(desk);
  if (!hp_penztarkod_ok(out.penztar)) return HpKeres::hianyos;
  const std::string s(1, side);
  bool found = false;
  VoucherOf header_of(side, number);
  const bool fej_ok = read_table(folder / ("HPFEJ" + out.penztar + ".DBF"), kFejMezok, [&](WorkArea& fej) {
    if (found || fej.deleted() || !header_of(fej)) return;
    found = true;
    out.fej = HpFej{s,
                    zero_padded(number),
                    date_or_text(fej, "KELTE"),
                    alltrim(text(fej, "UGYFEL")),
                    alltrim(text(fej, "NEV")),
                    date_or_text(fej, "STORNO"),
                    alltrim(text(fej, "TAZON")),
                    fej.recno()};
  }, &header_of);
  if (!fej_ok) return HpKeres::hianyos;
  if (!found) return HpKeres::nincs;
  // One pass over the lines, without the other program's index file (rule 1).
  VoucherOf line_of(side, number);
  const bool tetel_ok = read_table(folder / ("HPTET" + out.penztar + ".DBF"), kTetelMezok, [&](WorkArea& tet) {
    if (tet.deleted() || !line_of(tet)) return;
    const Value sor = tet.get("SOR");
    out.sorok.push_back(HpTetel{sor.is_number() ? static_cast<int>(sor.as_number())
                                                : static_cast<int>(voucher_number(tet, "SOR")),
                                rt::core::upper(alltrim(text(tet, "KONTIRKOD"))), alltrim(text(tet, "SZAMLA")),
                                alltrim(text(tet, "SZOVEG")), checked_amount(tet, "ERTEK")});
  }, &line_of);
  if (!tetel_ok) return HpKeres::hianyos;
  std::stable_sort(out.sorok.begin(), out.sorok.end(), [](const HpTetel& a, const HpTetel& b) { return a.sor < b.sor; });
  out.ugyfel_nev = out.fej.nev;
  if (!out.fej.ugyfel.empty()) {
    // A customer table that cannot be read leaves the name typed on the voucher.
    std::string nev;
    bool megvan = false;
    if (read_table(folder / "UGYFEL.DBF", kUgyfelMezok, [&](WorkArea& u) {
          if (!megvan && !u.deleted() && alltrim(text(u, "KOD")) == out.fej.ugyfel) {
            megvan = true;
            nev = alltrim(text(u, "NEV"));
          }
        }) &&
        megvan)
      out.ugyfel_nev = nev;
  }
  return HpKeres::megvan;
}

HpKapcsolas hp_kapcsolat_beir(const stdfs::path& folder, const HpBizonylat& b,
                              const std::function<bool(const std::string&)>& el,
                              const std::function<std::string()>& uj_id, std::string& tazon) {
  HpKapcsolas answer = HpKapcsolas::hiba;
  write_locked_record(folder / ("HPFEJ" + b.penztar + ".DBF"), b.fej.rekord, [&](WorkArea& fej) {
    // Read again under the lock: the other program or another workstation may have moved on.
    if (fej.deleted() || rt::core::upper(alltrim(text(fej, "B_K"))) != b.fej.b_k ||
        voucher_number(fej, "SORSZAM") != std::stol(b.fej.sorszam))
      return;
    const std::string link = alltrim(text(fej, "TAZON"));
    if (!link.empty() && el(link)) {
      tazon = link;
      answer = HpKapcsolas::konyvelt;
      return;
    }
    tazon = uj_id();
    fej.put("TAZON", Value(tazon));
    answer = HpKapcsolas::beirva;
  });
  return answer;
}

}  // namespace posting
