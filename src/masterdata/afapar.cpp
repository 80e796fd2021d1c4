// The company's VAT-return parameters in its `razon` record: how often the return is made,
// the refund threshold and whether the company is being wound up.
#include "masterdata/afapar.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"

namespace masterdata {

using rt::core::operator""_852;
using rt::core::Value;

namespace {

//! The three frequencies: the pick list's text and the text shown beside the label.
struct Frequency {
  const char* choice;
  const char* shown;
  // Forints, written to EHATAR when this frequency replaces another one.
  double threshold;
};
// Position is the code: the entry at index i is stored as i + 1, and the pick list's row numbers
// follow the same order, so reordering the entries would change what stored records mean.
const std::array<Frequency, 3>& frequencies() {
  static const std::array<Frequency, 3> list = {{{"Havi", "havi", 1'000'000},
                                                 {"Negyedéves", "negyedéves", 250'000},
                                                 {"Éves", "éves", 50'000}}};
  return list;
}

rt::dbf::WorkArea& razon_area() { return selected_area("RAZON"); }

// BEVALLAS holds the code as a character: "2" gives '2' - '0' = 2. Blank or other text gives 0,
// which equals no selectable frequency, so the first choice on a new record is written.
int stored_frequency(rt::dbf::WorkArea& razon) {
  const std::string code = rt::core::alltrim(razon.get("BEVALLAS").as_text());
  return code == "1" || code == "2" || code == "3" ? code[0] - '0' : 0;
}

}  // namespace

// Code 2 reads index 1 and gives 250000; a code outside 1 to 3 gives 0 instead of reading past the
// list.
double default_threshold(int frequency) {
  return frequency >= 1 && frequency <= 3 ? frequencies()[static_cast<std::size_t>(frequency - 1)].threshold : 0;
}

void HATNAP(int frequency) {
  framework::TraceFrame frame("HATNAP");
  rt::dbf::WorkArea& razon = razon_area();
  // Going from 1 to 2 writes "2" and 250000 together; with 2 already stored, a threshold edited to
  // 300000 stays.
  if (frequency != stored_frequency(razon)) {
    write_locked(razon, {{"BEVALLAS", Value(std::to_string(frequency))},
                         {"EHATAR", Value::number(default_threshold(frequency), 0)}});
  }
  auto& s = rt::term::screen();
  s.say(9, 5, "ÁFA bevallás időszak           :"_852);
  // The index is not range-checked here, so callers must pass 1 to 3.
  s.say(9, 38, rt::core::utf8_to_cp852(frequencies()[static_cast<std::size_t>(frequency - 1)].shown));
  s.say(10, 5, "Visszaigénylési értékhatár     :             Ft."_852);
  s.say(12, 5, "Megszűnés alatt levő cég? (I/N):"_852);
  struct Values {
    double ehatar = 0;
    std::string megszun = "N";
  } v;
  // Read after the write above, so the form opens with the new frequency's threshold.
  v.ehatar = razon.get("EHATAR").as_number();
  v.megszun = rt::core::padr(razon.get("MEGSZUN").as_text(), 1);
  framework::Form form;
  form.field(10, 38, "", v, &Values::ehatar).picture("@R 9999,999,999").valid([](rt::widgets::Get& g) {
    return g.buffer_value().as_number() > 0;
  });
  form.field(12, 38, "", v, &Values::megszun).picture("@R! A").valid([](rt::widgets::Get& g) {
    const std::string flag = rt::core::alltrim(g.buffer_value().as_text());
    return flag == "I" || flag == "N";
  });
  framework::GENERAL_READ(form.gets());
  // The last key tells how the read ended, so test it before taking other input.
  if (rt::term::input().last_key() == rt::term::K_ESC) return;
  write_locked(razon_area(), {{"EHATAR", Value::number(v.ehatar, 0)}, {"MEGSZUN", Value(v.megszun)}});
}

// HATNAP finds the table by its alias, so it has to run while `tables` still holds `razon` open.
void AFA_PAR() {
  framework::TraceFrame frame("AFA_PAR");
  framework::WindowSpec whole;
  whole.title = "ÁFA elszámolás paraméterek"_852;
  framework::ScopedWindow full(whole);
  framework::OwnerScope tables("AFAPAR.AFA_PAR");
  rt::dbf::WorkArea& razon = open_company_table(tables, "razon");
  razon.go_top();
  // An empty table is at end of file after go_top; the added record gives the later reads and
  // writes a row.
  if (razon.eof()) framework::ADD_REC();
  std::vector<std::string> rows;
  for (const Frequency& f : frequencies()) rows.push_back(rt::core::utf8_to_cp852(f.choice));
  framework::PickSpec pick;
  pick.title = "ÁFA bevallás időszak választás:"_852;
  // With no frequency stored, 0 is raised to 1 and the list starts on its first row.
  pick.start_row = std::max(1, stored_frequency(razon));
  const int chosen = framework::TBRTOMB(rows, {}, pick);
  if (chosen < 1 || chosen > 3) return;
  HATNAP(chosen);
}

}  // namespace masterdata
