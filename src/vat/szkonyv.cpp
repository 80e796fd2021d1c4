// The invoice book: collection, rows and the dialogue.
#include "vat/szkonyv.h"

#include <algorithm>
#include <map>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/picture.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace vat {

using rt::core::operator""_852;
namespace {

using reports::ADATBEIR;
using rt::core::alltrim;
using rt::core::Value;
using rt::dbf::WorkArea;

Value full_date_cell(const std::string& d) { return Value::date(d.size() == 8 ? rt::core::stod(d) : 0); }

//! The entry at the current `tetel` record belongs to the book (rule 1).
bool in_book(WorkArea& tetel, bool outgoing) {
  const std::string naplo = alltrim(tetel.get("NAPLO").as_text());
  const char kind = naplo.empty() ? ' ' : naplo[0];
  const bool referenced = !alltrim(tetel.get("HIVSZAM").as_text()).empty();
  const bool sales_category = alltrim(tetel.get("AFAMOD").as_text()).starts_with("E");
  if (kind == (outgoing ? 'E' : 'S')) return referenced;
  return kind == 'P' && sales_category == outgoing;
}

}  // namespace

std::vector<SzlakonyLine> szlakony_lines(const SzlakonyAnswers& answers) {
  struct Taken {
    std::string id;
    std::string key;  //!< "P" for a cash entry without a VAT category: perhaps a settlement
    SzlakonyLine line;
  };
  std::vector<Taken> taken;
  {
    framework::OwnerScope tables("SZKONYV.RSZKNYOMT");
    WorkArea& anal_fej = tables.open("anal_fej");
    framework::area_index(anal_fej).set_order("hivszam");
    WorkArea& tetel = tables.open("tetel");
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    index.set_order("kelte");
    index.seek(answers.from, false, true);
    services::OncePerCode partner_name([](const std::string& kod) { return alltrim(services::VSZP(kod, "nev")); });
    for (; !tetel.eof(); tetel.skip()) {
      framework::TURELMET_TICK();
      const std::string kelte = tetel.get("KELTE").as_text();
      if (kelte > answers.to) break;
      if (kelte < answers.from || !in_book(tetel, answers.outgoing)) continue;
      SzlakonyLine line;
      line.hivszam = alltrim(tetel.get("HIVSZAM").as_text());
      line.kelte = alltrim(kelte);
      line.fizhat = alltrim(tetel.get("FIZHAT").as_text());
      line.teljdat = alltrim(tetel.get("TELJDAT").as_text());
      line.bizszam = alltrim(tetel.get("BIZSZAM").as_text());
      line.partner = partner_name(alltrim(tetel.get("KOD").as_text()));
      line.dnem = alltrim(tetel.get("DNEM").as_text());
      line.forint = posting::forintos(line.dnem);
      const bool settles = tetel.get("NAPLO").as_text().starts_with("P") && alltrim(tetel.get("AFAMOD").as_text()).empty();
      taken.push_back({tetel.get("TAZON").as_text(), settles ? "P" : "", line});
    }
    // Rule 2: an uncategorised cash entry naming an invoice is its settlement.
    index.set_order("hivszam");
    std::map<std::string, bool> names_invoice;
    std::erase_if(taken, [&](const Taken& t) {
      if (t.key != "P" || t.line.hivszam.empty()) return false;
      const std::string ref = rt::core::upper(t.line.hivszam);
      auto [it, fresh] = names_invoice.try_emplace(ref, false);
      if (fresh) {
        const std::string key = rt::core::padr(ref, 30);
        it->second = index.seek(key + "E", true) || index.seek(key + "S", true) ||
                     framework::area_index(anal_fej).seek(key, true);
      }
      return it->second;
    });
  }

  std::vector<SzlakonyLine> lines;
  std::map<std::string, std::size_t> by_reference;
  {
    const posting::QueryTables queries;
    for (Taken& t : taken) {
      const posting::szamlainfo values = posting::szamlainfo{}.tetel_ertek(t.id);
      std::size_t at = lines.size();
      if (!t.line.hivszam.empty()) {
        // Rule 3: one line per reference and currency.
        const std::string key = rt::core::upper(t.line.hivszam) + '\x01' + (t.line.forint ? "HUF" : t.line.dnem);
        auto [it, fresh] = by_reference.try_emplace(key, lines.size());
        at = it->second;
        if (fresh) lines.push_back(t.line);
      } else {
        lines.push_back(t.line);
      }
      SzlakonyLine& line = lines[at];
      line.netto += line.forint ? values.netto : values.dnetto;
      line.afa += line.forint ? values.afa : values.dafa;
      line.brutto += line.forint ? values.brutto : values.dbrutto;
    }
  }
  for (SzlakonyLine& line : lines) {
    line.netto = rt::core::round_half_away(line.netto, 2);
    line.afa = rt::core::round_half_away(line.afa, 2);
    line.brutto = rt::core::round_half_away(line.brutto, 2);
  }

  if (answers.outgoing) {
    framework::OwnerScope tables("SZKONYV.K_SZLA");
    WorkArea& k_szla = tables.open("k_szla");
    for (k_szla.go_top(); !k_szla.eof(); k_szla.skip()) {
      const std::string kelte = alltrim(k_szla.get("KELTE").as_text());
      if (kelte.size() != 8 || kelte < answers.from || kelte > answers.to) continue;
      SzlakonyLine line;
      line.bizszam = alltrim(k_szla.get("BIZSZAM").as_text());
      line.hivszam = alltrim(k_szla.get("HIVSZAM").as_text());
      line.partner = alltrim(k_szla.get("PARTNER").as_text());
      line.kelte = kelte;
      line.teljdat = alltrim(k_szla.get("TELJDAT").as_text());
      line.has_values = false;
      lines.push_back(line);
    }
  }
  std::stable_sort(lines.begin(), lines.end(), [](const SzlakonyLine& a, const SzlakonyLine& b) {
    return std::tie(a.kelte, a.bizszam) < std::tie(b.kelte, b.bizszam);
  });
  return lines;
}

void szlakony_rows(const SzlakonyAnswers& answers, const std::vector<SzlakonyLine>& lines) {
  reports::title_caption(answers.outgoing ? 70 : 71);
  reports::heading_caption("2B", answers.outgoing ? 8 : 15);
  services::lista_state().HEADER2 =
      services::period_caption(answers.from, answers.to);
  for (const SzlakonyLine& line : lines) {
    // Forints show whole, a currency its cents; a spoiled invoice's value cells stay blank
    // (a zero of type Z shows as blanks), not zeros a reader would take for an invoice of 0.
    reports::TABLASOR(reports::RowSpec{.types = line.has_values ? std::nullopt : std::optional<std::string>("CCDDDCZZZ"),
                                       .decimals = line.forint ? "000000000" : "000000222"});
    ADATBEIR("A", Value(line.bizszam));
    ADATBEIR("B", Value(line.partner));
    ADATBEIR("C", full_date_cell(line.kelte));
    ADATBEIR("D", full_date_cell(line.teljdat));
    ADATBEIR("E", full_date_cell(line.fizhat));
    ADATBEIR("F", Value(line.dnem));
    if (!line.has_values) continue;
    ADATBEIR("G", Value::number(line.netto, 2));
    ADATBEIR("H", Value::number(line.afa, 2));
    ADATBEIR("I", Value::number(line.brutto, 2));
  }
}

namespace {

//! RSZKNYOMT: the book, the interval and the list.
void RSZKNYOMT() {
  const std::vector<std::string> books = {"Kimenő számla"_852, "Bejövő számla"_852, "Kilépés"_852};
  const int chosen = framework::TBRTOMB(books, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
  if (chosen != 1 && chosen != 2) return;
  SzlakonyAnswers answers;
  answers.outgoing = chosen == 1;
  services::clear_list_lines();
  rt::term::screen().say(4, 2, "Időszak :"_852);
  if (!services::IDOINT(answers.from, answers.to, 4, 13, 1, 0)) return;
  services::LISTANYELVE();
  reports::ListRun list("SZAMLAKONYV", "SZLAKONY", reports::ListRun::Begin::kTablesOnly);
  std::vector<SzlakonyLine> lines;
  {
    const framework::BusyNote busy;
    lines = szlakony_lines(answers);
  }
  szlakony_rows(answers, lines);
  list.show();
}

}  // namespace

void SZAMLAKONYV() {
  framework::TraceFrame frame("SZAMLAKONYV");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Számlakönyv"_852);
  const std::vector<std::string> rows = {"Rontott (nem könyvelt) kimenő számlák rögzítése"_852,
                                         "Számlakönyv nyomtatás"_852, "Kilépés"_852};
  for (;;) {
    const int chosen = framework::TBRTOMB(rows, {}, framework::PickSpec{.title = "Kérem válasszon!"_852});
    if (chosen == 2) {
      RSZKNYOMT();
      continue;
    }
    if (chosen != 1) return;
    RSZK();
  }
}

}  // namespace vat
