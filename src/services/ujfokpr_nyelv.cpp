// List languages, help texts and the user manual: the caption lookup every list uses, the
// choice of the list language, names in that language, the translation screen, the numbered
// help texts, the manual's chapter browser and its assembled, justified print form.
#include "services/ujfokpr_nyelv.h"

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_lista.h"

namespace services {

framework::EntryPoint<int(const ViewerCall&)> MEGTEKINTO("MEGTEKINTO");
framework::EntryPoint<void(std::string)> WFKONYV("WFKONYV");
framework::EntryPoint<void(std::string)> RTFNYOMT("RTFNYOMT");

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::fs::Path;

Path etalon_folder() { return framework::program_folder() / "etalon"; }

//! The name columns of a row by list language; the Hungarian one first.
constexpr const char* kNameField[] = {"NEV", "NEV1", "NEV2"};

//! The text of the row's name column for `language`; the Hungarian one when that is empty
//! (rule 1) or when the language is out of range.
std::string name_in_language(rt::dbf::WorkArea& area, int language) {
  const std::string hungarian = area.get("NEV").as_text();
  if (language < 1 || language > 2) return hungarian;
  std::string text = area.get(kNameField[language]).as_text();
  return alltrim(text).empty() ? hungarian : text;
}

std::string shaped(const std::string& text, int width) {
  if (width < 0) return text;
  if (width == 0) return alltrim(text);
  return rt::core::padr(text, width);
}

//! KIV's lookup: the caption of the row found by `key` in `tag`, shaped to `width`.
std::string caption(std::string_view tag, const std::string& key, int width) {
  framework::OwnerScope tables("UJFOKPR.KIV");
  rt::dbf::WorkArea& forditas = tables.open("forditas", etalon_folder(), "KIV_FORDITAS");
  rt::dbf::AreaIndex& index = framework::area_index(forditas);
  index.set_order(tag);
  if (!index.seek(key, true)) return shaped("", width);
  return shaped(name_in_language(forditas, lista_state().LNYELV), width);
}

}  // namespace

// ---- Captions and names ------------------------------------------------------------------

std::string KIV(int kod, int width) { return caption("kod", rt::core::str(kod, 4), width); }

std::string KIV(std::string_view azonosito, int width) {
  // The tag's key is the whole upper-cased field, so the id is padded to it: "KIV.013" must
  // not find "KIV.0131".
  return caption("azonosito", rt::core::padr(rt::core::upper(alltrim(azonosito)), 20), width);
}

void LISTANYELVE() {
  ListaState& state = lista_state();
  state.LNYELV = 0;
  bool always_hungarian = false;
  {
    framework::OwnerScope tables("UJFOKPR.LISTANYELVE");
    rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
    razon.go_top();
    always_hungarian = !razon.eof() && razon.get("NYELV").as_bool();
  }
  const std::string first = alltrim(framework::INIBOLKIVESZ("nyelv1"));
  if (always_hungarian || first.empty()) return;
  std::vector<std::string> rows{"Magyar"_852, first};
  const std::string second = alltrim(framework::INIBOLKIVESZ("nyelv2"));
  if (!second.empty()) rows.push_back(second);
  framework::PickSpec spec;
  spec.title = "Lista nyelve:"_852;
  const int chosen = framework::TBRTOMB(rows, {}, spec);
  state.LNYELV = chosen > 0 ? chosen - 1 : 0;
}

std::string SZLANEV() {
  rt::dbf::WorkArea* szamla = rt::dbf::workspace().find("SZAMLA");
  if (!szamla || szamla->eof()) return {};
  return alltrim(name_in_language(*szamla, lista_state().LNYELV));
}

std::string TSZNEV(std::string_view kod) {
  framework::OwnerScope tables("UJFOKPR.TSZNEV");
  rt::dbf::WorkArea& temaszam = tables.open("temaszam", framework::data_state().PATH1, "TSZ_TEMASZAM");
  rt::dbf::AreaIndex& index = framework::area_index(temaszam);
  index.set_order("kod");
  const std::string key = rt::core::upper(alltrim(kod));
  if (key.empty() || !index.seek(key, true)) return {};
  // The key is the code upper-cased: the seek lands on the first code that begins with it.
  if (rt::core::upper(alltrim(temaszam.get("KOD").as_text())) != key) return {};
  return alltrim(name_in_language(temaszam, lista_state().LNYELV));
}

}  // namespace services
