// The general journal: its dialogue and its rows.
#include "ledger/fnaplo.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "ledger/ledger_rules.h"
#include "ledger/shared.h"
#include "masterdata/naplok.h"
#include "posting/konyvel.h"
#include "reports/foktablakez.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_kontir.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_nyelv.h"

namespace ledger {

using reports::ADATBEIR;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;

namespace {

// Journal codes are padded to this width before they are compared with the raw field or put in
// front of the year in a seek key; an unpadded code would match neither.
constexpr std::size_t kJournalWidth = 3;  // tetel.NAPLO

//! Where a layout puts an entry's cells (rule 4).
struct JournalLayout {
  // Also the offset from which the border strings are counted, so it must equal the number of
  // columns before debit_account.
  int header_columns;  //!< the header's columns, before the pair's
  char debit_account, debit_amount, credit_account, credit_amount, id;
};
// With every journal listed, the header takes A to F (number, journal, posting date, voucher,
// date, text) and the pair starts at G. A single journal drops the journal column, so all later
// cells move one letter to the left.
constexpr JournalLayout kEveryJournal{6, 'G', 'H', 'I', 'J', 'K'};
constexpr JournalLayout kOneJournal{5, 'F', 'G', 'H', 'I', 'J'};

//! The frames of an entry's header row: a top border on every cell, and the vertical rule
//! between the debit amount and the credit account.
std::string header_row_borders(const JournalLayout& l) {
  // Each cell takes three characters, in column order. For kEveryJournal that is 6 header cells
  // and 5 more, 33 characters for columns A to K.
  std::string s;
  for (int i = 0; i < l.header_columns; ++i) s += "TF5";
  return s + "TF9" + "2F9" + "1F9" + "TF9" + "TF9";
}
//! The frames of a further pair's row: the vertical rule alone.
std::string pair_row_borders(const JournalLayout& l) {
  // The blanks skip the header cells and the debit account. For kEveryJournal 3 * (6 + 1) = 21
  // blanks pass A to G, so RF9 falls on H, the debit amount, and LF9 on I, the credit account.
  return std::string(static_cast<std::size_t>(3 * (l.header_columns + 1)), ' ') + "RF9" + "LF9";
}

using shared::day;

//! One entry to list: where it stands and what orders it (rule 2).
struct Listed {
  std::string business_year;
  long sorszam = 0;
  std::uint32_t recno = 0;
};

//! The entries of the period in list order (rule 2); `tetel` on its sequence tag.
std::vector<Listed> period_entries(rt::dbf::WorkArea& tetel, const JournalListAnswers& a, bool every) {
  const std::string naplo = rt::core::padr(rt::core::upper(alltrim(a.naplo)), kJournalWidth);
  const std::string first_year = a.from.substr(0, 4), last_year = a.to.substr(0, 4);
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order(every ? "fnaplo" : "nfnaplo");
  // The seek key holds only the year, so the scan can begin before a.from; the date test in the
  // loop drops those entries.
  index.seek(every ? first_year : naplo + first_year, false, true);
  const int naplo_pos = tetel.field_pos("NAPLO"), konyveles_pos = tetel.field_pos("KONYVELES"),
            sorszam_pos = tetel.field_pos("SORSZAM");
  std::map<std::string, std::string, std::less<>> years;  // posting date -> business year
  std::vector<Listed> out;
  for (; !tetel.eof(); tetel.skip()) {
    framework::TURELMET_TICK();
    // The nfnaplo order keeps a journal's entries together, so the first other code ends the scan.
    if (!every && tetel.raw(naplo_pos) != naplo) break;
    const std::string konyveles(tetel.raw(konyveles_pos));
    // Only a later year ends the scan; a date outside the period within the year is merely
    // skipped. For 20230315 to 20230630, an entry of 20230702 is passed over and reading goes on,
    // while one of 20240102 stops it.
    if (konyveles.substr(0, 4) > last_year) break;
    if (konyveles < a.from || konyveles > a.to) continue;
    auto year = years.find(konyveles);
    // UZLETIEV is asked once per distinct posting date; further entries of that day take the year
    // from the map.
    if (year == years.end()) year = years.emplace(konyveles, services::UZLETIEV(konyveles)).first;
    out.push_back({year->second, static_cast<long>(tetel.get(sorszam_pos).as_number()), tetel.recno()});
  }
  // The business year outranks the number: number 50 of 2022 precedes number 1 of 2023. Entries
  // equal in both keep the order of the tag they were read in, thanks to the stable sort.
  std::stable_sort(out.begin(), out.end(), [](const Listed& x, const Listed& y) {
    return x.business_year != y.business_year ? x.business_year < y.business_year : x.sorszam < y.sorszam;
  });
  return out;
}

//! The rows of the entry at the current TETEL record (rule 3).
void entry_rows(rt::dbf::WorkArea& tetel, const Listed& e, const JournalLayout& l, bool every) {
  // Must precede the loop over KONTIR below, which lists the pairs this call loads for the current
  // record.
  posting::FELTOLT();
  reports::TABLASOR({.borders = header_row_borders(l)});
  auto text = [&](std::string_view field) { return Value(alltrim(tetel.get(field).as_text())); };
  ADATBEIR("A", Value(std::to_string(e.sorszam)));
  // The columns after the date are counted from this letter, so the text (first + 3) lands in F
  // with every journal and in E with one, just before the pair's columns.
  const char first = every ? 'C' : 'B';  // the posting date's column
  if (every) ADATBEIR("B", text("NAPLO"));
  ADATBEIR(first, day(tetel.get("KONYVELES").as_text()));
  ADATBEIR(static_cast<char>(first + 1), text("BIZSZAM"));
  ADATBEIR(static_cast<char>(first + 2), day(tetel.get("KELTE").as_text()));
  ADATBEIR(static_cast<char>(first + 3), text("SZOVEG"));
  ADATBEIR(l.id, text("TAZON"));
  // The first pair shares the header's row and each further one opens its own. An entry of three
  // pairs gives three rows and the closing rule; one without pairs still gives its header row and
  // the rule.
  bool first_pair = true;
  for (const services::KontirSor& pair : services::posting_state().KONTIR) {
    if (!first_pair) reports::TABLASOR({.borders = pair_row_borders(l)});
    first_pair = false;
    // A side without an account leaves both its cells blank, even if the pair carries an amount
    // there.
    if (!alltrim(pair.tart_szamla).empty()) {
      ADATBEIR(l.debit_account, Value(alltrim(pair.tart_szamla)));
      ADATBEIR(l.debit_amount, Value::number(pair.tart_ft, 2));
    }
    if (!alltrim(pair.kov_szamla).empty()) {
      ADATBEIR(l.credit_account, Value(alltrim(pair.kov_szamla)));
      ADATBEIR(l.credit_amount, Value::number(pair.kov_ft, 2));
    }
  }
  reports::TABLASOR({.types = std::string(reports::kRuleRow)});
}

}  // namespace

// Case and surrounding blanks don't matter, and only the first character decides: " x1" counts as
// every journal. An empty code does not, and is tested first so that code[0] is never read from
// it.
bool every_journal(std::string_view naplo) {
  const std::string code = rt::core::upper(alltrim(naplo));
  return !code.empty() && code[0] == 'X';
}

std::string fnaplo_report_id(std::string_view naplo) { return every_journal(naplo) ? "FNAPLOX" : "FNAPLO"; }

// Returns an empty string when rows were written, otherwise the message to show instead of a list.
// SORSZAMOZ runs before the tables are opened here, and ahead of period_entries, which reads
// SORSZAM for the sorting and for column A.
std::string fnaplo_rows(const JournalListAnswers& answers) {
  services::SORSZAMOZ(answers.from, answers.to);
  framework::OwnerScope tables("FNAPLO.FOK_NAPLO");
  const bool every = every_journal(answers.naplo);
  // FELTOLT reads the entry at TETEL and only selects the line tables held open here.
  rt::dbf::WorkArea& tetel = tables.open("tetel", framework::data_state().PATH1, "TETEL");
  rt::dbf::WorkArea& tart = tables.open("tart", framework::data_state().PATH1);
  rt::dbf::WorkArea& kov = tables.open("kov", framework::data_state().PATH1);
  framework::area_index(tart).set_order("tazon");
  framework::area_index(kov).set_order("tazon");
  // The entries are collected in full before any row is written, as their final order is known
  // only after the sort. An empty result returns before the headers are touched.
  const std::vector<Listed> entries = period_entries(tetel, answers, every);
  if (entries.empty()) return every ? "Üres állomány."_852 : "Üres főkönyvi napló"_852;

  services::lista_state().HEADER2 = period_header({answers.from, answers.to, DateBasis::kPosting});
  services::lista_state().HEADER3 = services::KIV(6) + ": " + services::NAPLONEV(answers.naplo);
  const posting::KontirCsere callers_lines({});
  // Chosen by the same test as fnaplo_report_id, so the cell letters fit the report that was
  // opened.
  const JournalLayout& layout = every ? kEveryJournal : kOneJournal;
  for (const Listed& e : entries) {
    framework::TURELMET_TICK();
    // The sorted order differs from the tag's, so each entry is fetched by its record number
    // instead of by skipping.
    tetel.go_to(e.recno);
    framework::KeepSelection keep;
    // Selected anew for each entry, because FELTOLT moves the selection to the line tables while
    // working; `keep` spans one pass of the loop.
    rt::dbf::workspace().select(tetel.number());
    entry_rows(tetel, e, layout, every);
  }
  return {};
}

// ---- Dialogue ----------------------------------------------------------------------------------

namespace {

//! The journal: picked until one with a right other than "0" is chosen; "" on Esc.
std::string ask_journal() {
  for (;;) {
    const std::string code = masterdata::NAPLOVAL(masterdata::JournalPicking::general_journal_list);
    if (alltrim(code).empty()) return {};
    // A refused journal shows the message and asks again, so the only ways out are a permitted
    // code, returned trimmed, or an empty pick.
    if (services::JOGKI(services::JOGOSZLOP(code)) != 0) return alltrim(code);
    framework::W_UZENET("A kiválasztott naplóra nincs jogosultsága."_852);
  }
}

}  // namespace

void FOK_NAPLO() {
  framework::TraceFrame frame("FOK_NAPLO");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "Főkönyvi napló"_852);
  services::clear_list_lines();
  services::LISTANYELVE();

  JournalListAnswers a;
  a.naplo = ask_journal();
  if (a.naplo.empty()) return;
  rt::term::Screen& s = rt::term::screen();
  s.say(3, 2, "Napló   :"_852);
  s.say(3, 13, a.naplo + " " + services::NAPLONEV(a.naplo));
  if (!ask_period(a.from, a.to, false)) return;
  // The report id and the rows are both derived from the same a.naplo. The lambda holds `a` by
  // reference, so it must not be kept beyond this function.
  run_list_or_message("FOK_NAPLO", fnaplo_report_id(a.naplo), [&] { return fnaplo_rows(a); });
}

}  // namespace ledger
