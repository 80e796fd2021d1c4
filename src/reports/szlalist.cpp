// The invoice quick search's printout (szlalist.h).
#include "reports/szlalist.h"

#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "services/ujfokpr_lista.h"

namespace reports {

namespace {

using rt::core::operator""_852;
using rt::core::Value;

// Inserts the dots into the eight digits: "20240315" comes out as "2024.03.15".
std::string datum(const std::string& yyyymmdd) { return rt::core::transform(Value(yyyymmdd), "@R 9999.99.99"); }
// The picture has no decimal places, so the header shows whole amounts; alltrim removes the blanks
// that pad the picture's width.
std::string ertek(double v) {
  return rt::core::alltrim(rt::core::transform(Value::number(v, 2), "@R 9999,999,999,999"));
}

}  // namespace

void szlalist_rows(const services::SzlaKeresFeltetel& f, const std::vector<services::SzlaKeresSor>& sorok) {
  services::ListaState& lines = services::lista_state();
  if (!f.tol.empty()) lines.HEADER2 = services::KIV(90) + ": " + datum(f.tol) + " - " + datum(f.ig);
  // One bound other than 0 is enough to print the range; two zeros mean that no value range was
  // given.
  if (f.ertek_tol != 0 || f.ertek_ig != 0) {
    const std::string text = "Számla érték:"_852 + ertek(f.ertek_tol) + " - " + ertek(f.ertek_ig);
    (lines.HEADER2.empty() ? lines.HEADER2 : lines.HEADER3) = text;
  }
  for (const services::SzlaKeresSor& s : sorok) {
    // Begins the report row that the ten cells below fill, so it has to come before them.
    TABLASOR();
    ADATBEIR("A", Value(s.kod));
    ADATBEIR("B", Value(s.hivszam));
    ADATBEIR("C", Value(s.bizszam));
    ADATBEIR("D", Value::date(rt::core::stod(s.kelte)));
    ADATBEIR("E", Value(s.naplo));
    ADATBEIR("F", Value(s.dnem));
    ADATBEIR("G", Value::number(s.brutto, 2));
    ADATBEIR("H", Value::number(s.dbrutto, 2));
    ADATBEIR("I", Value::number(s.kiegy, 2));
    ADATBEIR("J", Value::number(s.dkiegy, 2));
  }
}

// The constructor of `run` clears the list lines and asks the language, so it must come before the
// rows are written. The tables live as long as `run` does, which is why the viewer is shown before
// the function returns.
void KINYOMT(const services::SzlaKeresFeltetel& f, const std::vector<services::SzlaKeresSor>& sorok) {
  ListRun run("KINYOMT", kSzlalist);
  szlalist_rows(f, sorok);
  run.show();
}

}  // namespace reports
