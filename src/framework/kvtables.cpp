// Run-time settings in the key/value tables info (program folder) and ceginfo (company
// folder), the start-up version check, and this workstation's identity.
#include "framework/kvtables.h"

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"

namespace framework {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::upper;
namespace fs = rt::core::fs;

namespace {

std::string key_value(std::string_view owner, std::string_view table, const fs::Path& folder,
                      std::string_view key, std::optional<std::string_view> value) {
  OwnerScope tables{std::string(owner)};
  rt::dbf::WorkArea& area = tables.open(table, folder);
  // The key tag is named as the table; a caller further up may have left the shared area
  // in another order, which the owner's close puts back.
  rt::dbf::AreaIndex& index = area_index(area);
  index.set_order(table);
  const std::string up_key = upper(key);
  // The whole key must match: a key that begins another ("AFA" and "AFABEV") is another key.
  const bool found = index.seek(up_key, true);
  if (!value) return found ? alltrim(area.get("TARTALOM").as_text()) : std::string();
  if (!found) {
    ADD_REC();
    REC_LOCK();
    area.put("NEV", up_key);
    area.unlock();
  }
  REC_LOCK();
  area.put("TARTALOM", std::string(*value));
  area.unlock();
  return std::string();
}

}  // namespace

std::string INFOKEZEL(std::string_view key, std::optional<std::string_view> value) {
  return key_value("kvtables.INFOKEZEL", "info", program_folder(), key, value);
}

std::string CEGINFOKEZEL(std::string_view key, std::optional<std::string_view> value) {
  return key_value("kvtables.CEGINFOKEZEL", "ceginfo", data_state().PATH1, key, value);
}

void DB_PRG_VERZIO(std::string_view program_version) {
  const std::string installed = upper(alltrim(INIBOLKIVESZ("verzio")));
  std::string database;
  {
    OwnerScope tables("kvtables.DB_PRG_VERZIO");
    database = upper(alltrim(tables.open("dbverzio", program_folder() / "etalon").get("VERZIO").as_text()));
  }

  const std::string program = upper(alltrim(program_version));
  auto agrees = [&](const std::string& version) { return rt::core::strtran(version, program, "").empty(); };
  if (agrees(installed) && agrees(database)) return;
  W_UZENET(
      "Az adatbázis és a program nincs összhangban egymással, verzió eltérés!;Ismételt telepítéssel helyreállítható!"_852);
  W_UZENET("Telepítő verzió :"_852 + installed + ";Program verzió  :"_852 + program + "(" +
           INIBOLKIVESZ("executable", "ZEQRUN.INI") + ");Adatbázis verzió:"_852 + database);
  W_UZENET("A program bezáródik."_852);
  throw rt::core::QuitRequest(0);
}

std::string MACHINE_ID() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto text = fs::read_file(file)) {
      const std::string id = alltrim(rt::core::strtran(rt::core::strtran(*text, "\n", ""), "\r", ""));
      if (!id.empty()) return id;
    }
  }
  return {};
}

}  // namespace framework
