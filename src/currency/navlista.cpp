// The accounting-data export: the files, the rows of a posting and the dialogue.
#include "currency/navlista.h"

#include "currency/entry_lines.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "framework/inifile.h"
#include "framework/errorsys.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "masterdata/fizmod.h"
#include "runtime/core/codepage.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_listabeall.h"
#include "services/ujfokpr_megnez.h"
#include "vat/afakigy.h"

namespace currency {

using rt::core::operator""_852;
namespace {

using rt::core::alltrim;
using rt::dbf::WorkArea;

// Each as the program has always written it, the CSV's without its accent.
std::string txt_failure() { return "A file nem nyitható meg, a lista nem készül el."_852; }
std::string csv_failure() { return "A file nem nyitható meg, a lista nem készul el."_852; }

//! CONVERT: 852 to Windows-1250; a character 1250 lacks becomes "?".
std::string to_1250(std::string_view text) { return rt::core::cp852_to_1250(text); }

//! An amount as "@R 99999999999.99" (rule 3), wider amounts whole.
std::string amount_text(double value) {
  char buffer[64];
  // Rounding comes first so that a tiny negative shows no sign: -0.004 rounds to a negative zero,
  // which the next line replaces with 0.0, giving "0.00" and not "-0.00".
  const double rounded = std::round(value * 100) / 100;
  std::snprintf(buffer, sizeof buffer, "%.2f", rounded == 0 ? 0.0 : rounded);
  return buffer;
}

// Relies on `amount_text` putting a point before the two decimals: 1234.5 gives "1234.50", then
// "1234,50" behind seven blanks to fill 14.
std::string csv_amount(double value) {
  std::string text = amount_text(value);
  text.replace(text.find('.'), 1, ",");
  return text.size() < 14 ? std::string(14 - text.size(), ' ') + text : text;
}

//! A text-file value: CR and LF become blanks (rule 4).
std::string txt_value(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

//! A CSV field, quoted when it must be (rule 4).
std::string csv_field(const std::string& text) {
  // A field without any of these characters goes out bare; A "B";C becomes "A ""B"";C".
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

struct Line {
  std::string account;
  double amount = 0;
};

// Collects the lines of one posting in index order, so `lines` must already be on its TAZON order.
// `id` is compared with the stored field untrimmed, and a posting without lines gives an empty
// vector. The area is left moved.
std::vector<Line> lines_of(WorkArea& lines, const std::string& id) {
  std::vector<Line> out;
  if (framework::area_index(lines).seek(id, true))
    for (; !lines.eof() && lines.get("TAZON").as_text() == id; lines.skip())
      out.push_back({alltrim(lines.get("SZAMLA").as_text()), lines.get("ERTEK").as_number()});
  return out;
}

//! Buffers one file's lines and hands them to its writer converted, in large pieces: the
//! conversion maps character by character (CR and LF to themselves), so one conversion of a
//! piece gives the bytes a conversion per line would, at a fraction of the calls.
class Sink {
 public:
  explicit Sink(rt::core::fs::ReplacingFile& file) : file_(file) {}
  //! RTFIR: one line with CR LF.
  void RTFIR(std::string_view text) {
    buffer_ += text;
    buffer_ += "\r\n";
    // Tested only after a whole line is in, so a piece always ends at a line end, at 65536 bytes
    // or a little more.
    if (buffer_.size() >= (1u << 16)) flush();
  }
  // A failed write is remembered in `ok_` and the buffer is dropped, so the export runs on and the
  // last call still reports the failure. No destructor flushes: the caller must call this at the
  // end or lose the tail.
  bool flush() {
    if (!buffer_.empty() && !file_.write(to_1250(buffer_))) ok_ = false;
    buffer_.clear();
    return ok_;
  }

 private:
  rt::core::fs::ReplacingFile& file_;
  std::string buffer_;
  bool ok_ = true;
};

//! The text file's keys of a posting's header fields, in their order.
constexpr const char* kHeaderKeys[] = {"napló=",       "bizonylatszám=", "szöveg=",
                                       "kelte=",       "könyvelés=",     "teljesítás_dátuma=",
                                       "fizet_határidő=", "hivatkozás=", "fizet_mód=",
                                       "áfakulcs=",    "partner=",       "ÁFA_bevallas_idoszak=",
                                       "ÁFA_érték="};

}  // namespace

// Thirteen header columns, in the order of `kHeaderKeys`, then account and amount for each side:
// 17 in all, which every row built in `write` must match.
std::string nav_column_line() {
  return "napló;bizonylatszám;szöveg;bizonylat_kelte;könyvelés_dátuma;teljesítés_dátuma;fiz_határidő;hivatkozás;"
         "fizetési_mód;áfakulcs;partner;ÁFA-időszak;ÁFA_értek;T_oldal;T_érték;K_oldal;K_érték"_852;
}

// The first step that fails leaves its message in `failure_` and ends the work, so the file
// pointers after it stay null.
NavExport::NavExport() {
  base_ = alltrim(services::NYOMTSORNEV("NAV"));
  folder_ = framework::program_folder() / "nav";
  if (!rt::core::fs::make_dir(folder_)) {
    failure_ = txt_failure();
    return;
  }
  folder_ = rt::core::fs::resolve(folder_);
  // The hidden names carry the 1250 form of the base, as the files do.
  const std::string hidden = to_1250(base_) + ".";
  txt_ = std::make_unique<rt::core::fs::ReplacingFile>(txt_path(), hidden);
  if (!txt_->ok()) {
    failure_ = txt_failure();
    return;
  }
  csv_ = std::make_unique<rt::core::fs::ReplacingFile>(csv_path(), hidden);
  if (!csv_->ok()) failure_ = csv_failure();
}

// Defined here because the header only declares `ReplacingFile`, and the `unique_ptr` members need
// the complete type to delete it.
NavExport::~NavExport() = default;

std::filesystem::path NavExport::txt_path() const { return folder_ / (to_1250(base_) + ".txt"); }
std::filesystem::path NavExport::csv_path() const { return folder_ / (to_1250(base_) + ".csv"); }

// The folder's name is converted to 852 because the rest of the message is in that code page.
std::string NavExport::done_message() const {
  return base_ + " txt és csv kiterjesztésben megtalálható a "_852 +
         rt::core::cp1250_to_852(framework::program_folder().string()) + "/nav mappában."_852;
}

std::string NavExport::write(std::string_view from, std::string_view to) {
  // Must come before the sinks: after a failed constructor `txt_` or `csv_` may be null, and the
  // next line dereferences both.
  if (!failure_.empty()) return failure_;
  Sink txt(*txt_), csv(*csv_);
  {
    framework::OwnerScope tables("NAVLISTA");
    // These three are sought by posting id for each header, hence their TAZON order.
    WorkArea& afaan = open_on_tazon(tables, "afaan");
    WorkArea& tart = open_on_tazon(tables, "tart");
    WorkArea& kov = open_on_tazon(tables, "kov");
    WorkArea& tetel = tables.open("tetel");
    rt::dbf::AreaIndex& index = framework::area_index(tetel);
    // Posting date order is what lets the loop below stop at the first date past `to`.
    index.set_order("konyveles");

    // Names and VAT periods once per code in a run: many postings share each.
    services::OncePerCode partner_name([](const std::string& kod) {
      std::string name = services::VSZP(kod, "nev");
      // A partner without a name is written as one blank, so the value is never empty.
      return alltrim(name).empty() ? std::string(" ") : name;
    });
    services::OncePerCode payment_mode([](const std::string& kod) { return masterdata::FIZMODNEV(kod); });
    services::OncePerCode vat_period([](const std::string& key) { return vat::AFAIDOSZAK(key); });
    // The literals are UTF-8 while the table data is 852; a line must be wholly in 852 before the
    // sink converts it.
    std::vector<std::string> header_keys;  // in 852, converted once
    for (const char* key : kHeaderKeys) header_keys.push_back(rt::core::utf8_to_cp852(key));
    csv.RTFIR(nav_column_line());
    index.seek(std::string(from), false, true);
    for (; !tetel.eof(); tetel.skip()) {
      framework::TURELMET_TICK();
      const std::string posted = alltrim(tetel.get("KONYVELES").as_text());
      if (posted > to) break;
      // Dates compare as text, which is right for yyyymmdd. An undated posting trims to "" and is
      // dropped by the length test.
      if (posted < from || posted.size() != 8) continue;
      // Kept at its stored width, since it serves as the exact key in `afaan`, `tart` and `kov`.
      const std::string id = tetel.get("TAZON").as_text();
      auto text = [&](const char* field) { return alltrim(tetel.get(field).as_text()); };
      std::string period, vat;
      // Period and amount come from the row the seek finds; without one both stay empty, and their
      // keys are still written. The amount is rounded to a whole number: 1234.5 gives "1235".
      if (framework::area_index(afaan).seek(id, true)) {
        period = vat_period(afaan.get("AFAHONAP").as_text());
        vat = alltrim(rt::core::str(std::round(afaan.get("ERTEK").as_number()), 20, 0));
      }
      const std::string values[] = {text("NAPLO"),   text("BIZSZAM"), text("SZOVEG"),
                                    text("KELTE"),   posted,          text("TELJDAT"),
                                    text("FIZHAT"),  text("HIVSZAM"), payment_mode(text("FIZMOD")),
                                    text("AFAKULCS"), partner_name(text("KOD")), period,
                                    vat};
      // Checks the count only. Values and keys are paired by position, so a swapped pair would
      // still compile and put data under the wrong key.
      static_assert(std::size(values) == std::size(kHeaderKeys));
      std::string first_fields;
      for (std::size_t i = 0; i < std::size(values); ++i) {
        txt.RTFIR(header_keys[i] + txt_value(values[i]));
        first_fields += csv_field(values[i]) + ";";
      }
      // The text file lists all debit lines and then all credit lines, while the CSV sets the two
      // sides next to each other by position.
      const std::vector<Line> debit = lines_of(tart, id), credit = lines_of(kov, id);
      for (const Line& l : debit) {
        txt.RTFIR("T-szamla=" + txt_value(l.account));
        txt.RTFIR("T-ertek=" + amount_text(l.amount));
      }
      for (const Line& l : credit) {
        txt.RTFIR("K-szamla=" + txt_value(l.account));
        txt.RTFIR("K-ertek=" + amount_text(l.amount));
      }
      // One semicolon for each header field, as `first_fields` ends each of its 13 with one. A new
      // header field must change this number and `nav_column_line` too.
      static const std::string kEmptyHeader(13, ';');
      // The longer side sets the number of rows: three debit lines and one credit line give three
      // rows, the header fields only in the first. A posting without lines gets no CSV row, though
      // its header is in the text file.
      for (std::size_t n = 0; n < std::max(debit.size(), credit.size()); ++n) {
        std::string row = n == 0 ? first_fields : kEmptyHeader;
        // A side that has run out adds a lone ";", its empty account and amount, so the row keeps
        // 16 semicolons and 17 fields.
        row += n < debit.size() ? csv_field(debit[n].account) + ";" + csv_amount(debit[n].amount) : ";";
        row += ";";
        row += n < credit.size() ? csv_field(credit[n].account) + ";" + csv_amount(credit[n].amount) : ";";
        csv.RTFIR(row);
      }
    }
  }
  // Both files are flushed and synced before either is committed, so a failure in the CSV is found
  // while the earlier text file is still in place.
  if (!txt.flush() || !txt_->sync()) return txt_failure();
  if (!csv.flush() || !csv_->sync()) return csv_failure();
  if (!txt_->commit()) return txt_failure();
  if (!csv_->commit()) return csv_failure();
  return {};
}

void NAVLISTA() {
  framework::TraceFrame frame("NAVLISTA");
  framework::ScopedWindow window(framework::WindowSpec{});
  framework::KEPERNYO(1, "NAV könyvelési adatbázis"_852);
  NavExport files;
  if (!files.failure().empty()) {
    framework::W_UZENET(files.failure());
    return;
  }
  rt::term::screen().say(4, 2, "Időszak :"_852);
  std::string from, to;
  // Leaving here destroys `files` without a commit, so neither name is replaced.
  if (!services::IDOINT(from, to, 4, 13, 0, 0)) return;
  std::string failure;
  {
    // The inner block ends the busy note before the closing message is shown.
    const framework::BusyNote busy;
    failure = files.write(from, to);
  }
  framework::W_UZENET(19, failure.empty() ? files.done_message() : failure, failure.empty() ? "zold" : "piros");
}

}  // namespace currency
