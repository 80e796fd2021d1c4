// A list's four report tables made from the shipped templates in a temporary company folder,
// with one layout row and its heading cells, open under the aliases a list uses.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../framework/data_fixture.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace reports::testing {

//! The layout row of a report; texts in UTF-8.
struct Layout {
  std::string code = "TESZT";
  std::string tipus;
  std::string hossz;
  std::string tizedes;
  std::string meret;
  int fixal = 0;
  std::vector<std::string> spans;  //!< FEJSOR1A, FEJSOR1B, ...
  std::string osszesen;
  std::string dnem;
  int megyseg = 0;
};

// Every type letter once: A text right, B text left, C memo, D code, E tax number, F amount,
// G amount left out of equalisation, H amount blank at 0, I date, J year and month.
inline const Layout kAllTypes{.tipus = "SCEKANMZDR",
                              .hossz = "010010040005013008008008008006",
                              .tizedes = "0000002200",
                              .meret = "010010012006013012012012010007"};

//! One heading cell: FEJCELLA, MEZOKOD, NEV (UTF-8).
struct Heading {
  std::string cell;
  int mezokod = 0;
  std::string nev;
};

class ReportTest : public framework::testing::DataTest {
 private:
  std::optional<std::filesystem::path> previous_program_;

 protected:
  static constexpr const char* kOwner = "REPORTTEST";
  static constexpr const char* kPrefix = "LI0001";

  ~ReportTest() override {
    framework::DBCLOSE();
    if (previous_program_) framework::set_program_folder(*previous_program_);
  }

  //! Makes the test folder the program folder, with an empty "etalon" folder under it, for the
  //! rest of the test (the shipped tables a test needs it copies or makes there itself).
  void program_folder_here() {
    if (!previous_program_) previous_program_ = framework::program_folder();
    framework::set_program_folder(dir());
    std::filesystem::create_directories(dir() / "etalon");
  }

  //! Makes and opens the four copies with `layout` and `headings`; tablafej stands on the row.
  void open_report(const Layout& layout, const std::vector<Heading>& headings = {}) {
    framework::DBCLOSE(kOwner);
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"tablafej", "TT"}, {"tabfej", "TF"}, {"tabla", "TA"}, {"cellak", "CC"}};
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>> tags = {
        {"tablafej", {{"tablafej", "tabla"}}},
        {"tabfej", {{"tabfej", "tabla+fejcella"}}},
        {"tabla", {{"egyediaz", "tabla + soraz"}, {"sorrend", "tabla + strzero(sorrend,6)"}}},
        {"cellak", {{"cellak", "tabla + soraz + cella"}}}};
    for (const auto& [table, suffix] : copies) {
      const std::string name = std::string(kPrefix) + suffix;
      for (const char* ext : {".dbf", ".fpt", ".cdx"}) std::filesystem::remove(dir() / (name + ext));
      for (const char* ext : {".dbf", ".fpt"})
        if (std::filesystem::exists(etalon / (table + ext)))
          std::filesystem::copy_file(etalon / (table + ext), dir() / (name + ext),
                                     std::filesystem::copy_options::overwrite_existing);
      framework::KeepSelection keep;
      rt::dbf::WorkArea& area = framework::NET_USE(dir() / name, true, "FIXTURE_");
      area.table().zap();
      for (const auto& [tag, key] : tags.at(table)) framework::area_index(area).index().create_tag(tag, key);
      if (table == "tablafej") write_layout(area, layout);
      if (table == "tabfej")
        for (const Heading& h : headings) {
          area.append_blank();
          area.put("TABLA", text(layout.code));
          area.put("FEJCELLA", text(h.cell));
          area.put("MEZOKOD", rt::core::Value::number(h.mezokod));
          area.put("NEV", text(h.nev));
          area.unlock();
        }
      framework::close_area(area.number());
    }
    for (const auto& [table, suffix] : copies)
      framework::DBOPEN(kOwner, std::string(kPrefix) + suffix, dir(), table, true);
    rt::dbf::WorkArea& fej = *rt::dbf::workspace().find("TABLAFEJ");
    framework::area_index(fej).seek(rt::core::padr(layout.code, 8), true);
    rt::dbf::workspace().select("TABLA");
  }

  static rt::core::Value text(const std::string& utf8) { return rt::core::Value(rt::core::utf8_to_cp852(utf8)); }
  static std::string utf8(const std::string& cp852) { return rt::core::cp852_to_utf8(cp852); }
  static rt::dbf::WorkArea& area(const char* alias) { return *rt::dbf::workspace().find(alias); }

 private:
  static void write_layout(rt::dbf::WorkArea& area, const Layout& l) {
    area.append_blank();
    area.put("TABLA", text(l.code));
    area.put("TIPUS", text(l.tipus));
    area.put("HOSSZ", text(l.hossz));
    area.put("TIZEDES", text(l.tizedes));
    area.put("MERET", text(l.meret));
    area.put("FIXAL", rt::core::Value::number(l.fixal));
    for (std::size_t i = 0; i < l.spans.size(); ++i)
      area.put(std::string("FEJSOR1") + static_cast<char>('A' + i), text(l.spans[i]));
    area.put("OSSZESEN", text(l.osszesen));
    area.put("DNEM", text(l.dnem));
    area.put("MEGYSEG", rt::core::Value::number(l.megyseg));
    area.unlock();
  }
};

}  // namespace reports::testing
