// The master-data subsystem's part of the calls by name: what it installs into the entry
// points that lower layers call it through.
#include "masterdata/entry_points.h"

#include "framework/kodbe.h"
#include "masterdata/biztip.h"
#include "masterdata/dnemek.h"
#include "masterdata/esemeny.h"
#include "masterdata/fizmod.h"
#include "masterdata/kodtabla.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "masterdata/temat.h"
#include "masterdata/vsz.h"
#include "services/ujfokpr_megnez.h"

namespace masterdata {

// The pickers of master data reach the F3 dispatcher here; the screens are installed by the
// shell, whose menu names them.
void install_entry_points() {
  framework::KODKIV_SZAMLA.install([](int top, int bottom, const std::string& alignment, const std::string& preset) {
    return KODKIV_SZAMLA(top, bottom, alignment, preset);
  });
  framework::KODKIV.install([](const std::string& table, int top, int bottom, const std::string& alignment,
                               const std::string& preset) { return KODKIV(table, top, bottom, alignment, preset); });
  framework::KODKIV_DNEM.install([](int mode, const std::string& preset) { return KODKIV_DNEM(mode, preset); });
  framework::PARTNERVALASZT.install([](int mode, bool edit, const std::string& preset) { return PARTNERVALASZT(mode, edit, preset); });
  framework::KODKIV_TEMASZAM.install([](int mode, const std::string& preset) { return KODKIV_TEMASZAM(mode, preset); });
  // The template picker of a KKOD field: the journal is the one its form publishes.
  framework::KODKIV_ESEM.install([](const rt::core::Value& naplo, int mode, const std::string& preset) {
    return KODKIV_ESEM(naplo.is_text() ? naplo.as_text() : std::string(), mode, preset);
  });
  framework::KODKIV_FIZMOD.install([](int mode, const std::string& preset) { return KODKIV_FIZMOD(mode, preset); });
  services::BIZTIPNEV.install([](std::string code) { return BIZTIPNEV(code); });
  // The entry header shows the name of its cash-accounting mark from the shared code tables.
  services::KODNEV.install([](std::string table, std::string code) {
    return KODNEV(table, rt::core::Value(code)).value_or(std::string());
  });
  // F3 on a journal field: the kinds its owner allows (none set: every journal), any journal.
  framework::NAPLOVAL.install([](int mode, const std::string& kinds) -> framework::PickedCode {
    return NAPLOVAL(kinds.empty() ? std::nullopt : std::optional<std::string>(kinds), mode);
  });
}

}  // namespace masterdata
