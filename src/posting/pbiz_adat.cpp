// The petty-cash program's tables, read whole and let go (pbiz_adat.h).
#include "posting/pbiz_adat.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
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

//! The table has every field of `fields` with one of its types (rule 2).
template <std::size_t N>
bool has_fields(const rt::dbf::Structure& s, const HpMezo (&fields)[N]) {
  return std::all_of(std::begin(fields), std::end(fields), [&](const HpMezo& f) {
    const int at = s.position(f.name);
    return at >= 0 && f.types.find(s.field(static_cast<std::size_t>(at)).type) != std::string_view::npos;
  });
}

//! Reads `file` through (rule 1), handing each record to `visit` once the
//! layout passed `fields`; false when the table is missing or cannot be read
//! whole (rule 2), and then the caller drops what `visit` gathered.
template <std::size_t N>
bool read_table(const stdfs::path& file, const HpMezo (&fields)[N], const std::function<void(WorkArea&)>& visit) {
  if (!rt::core::fs::file_exists(file)) return false;
  struct BadLayout {};
  try {
    const rt::dbf::Structure layout = rt::dbf::read_through(
        file, "HP_OLVAS", rt::dbf::OpenOptions{rt::dbf::OpenMode::shared, true}, [&](WorkArea& area) {
          if (area.recno() == 1 && !has_fields(area.structure(), fields)) throw BadLayout{};
          visit(area);
        });
    return has_fields(layout, fields);
  } catch (const BadLayout&) {
    return false;
  } catch (const rt::core::RuntimeError&) {
    return false;
  }
}

std::string text(WorkArea& area, std::string_view name) { return area.get(name).as_text(); }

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
    try {
      framework::KeepSelection keep;
      rt::dbf::workspace().select(0);
      WorkArea& fej = rt::dbf::workspace().open(file, "HP_KAPCS", rt::dbf::OpenOptions{rt::dbf::OpenMode::shared},
                                                rt::dbf::IndexOptions{false, false});
      struct Close {
        int number;
        ~Close() { rt::dbf::workspace().close(number); }
      } close{fej.number()};
      fej.go_to(found);
      framework::REC_LOCK();
      // Read again under the lock: the other program may have moved on
      // meanwhile.
      if (text(fej, "TAZON") == id) fej.put("TAZON", Value(std::string()));
      fej.unlock();
      return true;
    } catch (const rt::core::RuntimeError&) {
      continue;
    }
  }
  return false;
}

}  // namespace posting
