// Posting: the journal choice and the journal browse of the posting function, the compound
// search, the full reversal and the journal move.
#include "posting/konyvel_naplo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/kodbe.h"
#include "framework/kvtables.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/biztip.h"
#include "masterdata/kodtabla.h"
#include "masterdata/naplok.h"
#include "masterdata/szlaker.h"
#include "masterdata/vsz.h"
#include "posting/field_helpers.h"
#include "posting/konyvel_kontir.h"
#include "posting/konyvel_kp.h"
#include "posting/pbiz.h"
#include "posting/pbiz_adat.h"
#include "posting/szlakereso.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/names.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_megnez.h"
#include "services/ujfokpr_uz.h"

namespace posting {

using framework::KeyOutcome;
using framework::MenuItem;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::padr;
using rt::core::upper;
using rt::core::Value;
using rt::dbf::WorkArea;
namespace keys = rt::term;

namespace {

// The owner name the posting function's tables are opened under: KONYVELES opens its whole set
// with it, and tetel_alias uses the same name when it has to open `tetel` itself.
constexpr const char* kOwner = "KONYVEL.KONYVELES";

// A blank date becomes ten spaces, the width of the date columns, so the picture is applied only
// to a stored yyyymmdd text.
std::string shown_date(const std::string& yyyymmdd) {
  return blank(yyyymmdd) ? std::string(10, ' ') : rt::core::transform(Value(yyyymmdd), kDatePicture);
}
// date_value and date_of are inverses between the stored yyyymmdd text and a date Value. An empty
// date comes back from date_of as an empty string, not as eight blanks, so callers can ask
// `.empty()`.
Value date_value(const std::string& yyyymmdd) { return Value::date(rt::core::stod(yyyymmdd)); }
std::string date_of(const Value& v) {
  const std::string d = rt::core::dtos(v.as_date());
  return blank(d) ? std::string() : d;
}

//! The entry in hand: the alias TETEL, which the browse (or a tool) stands on; opened in the
//! posting function's name only when nothing has it open.
WorkArea& tetel_alias() {
  // The lookup goes by alias, so inside KONYVELES this is the very area the journal browse stands
  // on: moving it or changing its order moves the browse's record too. Writers therefore use
  // own_tetel and only refresh this one afterwards.
  WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) {
    framework::DBOPEN(kOwner, "tetel");
    tetel = &framework::current_area();
  }
  return *tetel;
}

//! The frame of the posting function's screen with its title, the title in `colour` when given.
void title_line(const std::string& title, std::string_view colour = {}) {
  // KEPERNYO draws the frame and the title first; with a colour given, the same heading is written
  // over it at row 0, column 3. Another order would let the frame cover the coloured title.
  framework::KEPERNYO(1, title);
  if (colour.empty()) return;
  auto& s = rt::term::screen();
  const std::string heading = " " + framework::company_title(title) + " ";
  s.say(0, 3, heading, rt::term::attr_of(colour));
}

std::string journal_title(std::string_view naplo) {
  return "Könyvelés "_852 + "Napló: "_852 + services::NAPLONEV(std::string(naplo));
}

//! Writes fields of the entry `id` of `tetel` (order tazon) under its entry lock after finding it
//! again (konyvel.h, rule 2); false when it is gone.
bool write_entry(WorkArea& tetel, const std::string& id,
                 const std::vector<std::pair<std::string_view, Value>>& values) {
  // The lock is taken before the search, so the record found cannot be deleted by another holder
  // of the entry lock between finding and writing. REC_LOCK takes no area and works on the
  // selected one, hence the select before it.
  EntryLock lock(tetel, id);
  if (!find_entry(tetel, id)) return false;
  rt::dbf::workspace().select(tetel.number());
  framework::REC_LOCK();
  for (const auto& [name, value] : values) tetel.put(name, value);
  tetel.commit();
  tetel.unlock();
  return true;
}

//! The writers' own area of `tetel` in order tazon, apart from the browse's scope and order.
WorkArea& own_tetel(framework::OwnerScope& tables) {
  // The area belongs to the caller's OwnerScope, so the reference must not be kept beyond that
  // scope. The alias KN_TETEL differs from TETEL, which keeps the browse's record, order and scope
  // untouched while an entry is sought and written here.
  WorkArea& tetel = tables.open("tetel", {}, "KN_TETEL");
  framework::area_index(tetel).set_order("tazon");
  return tetel;
}

}  // namespace

// ---- The module state -----------------------------------------------------------------------------

char naplo_jog(std::string_view naplo) {
  // The right is kept as one character, so the number is first forced into 0..9: -1 gives '0' and
  // 12 gives '9'. In this module '0' refuses the journal altogether, and '1' is the value asked
  // for before anything is written into it.
  const int digit = services::JOGKI(services::JOGOSZLOP(naplo));
  return static_cast<char>('0' + std::clamp(digit, 0, 9));
}

// Fills the parts of the state that do not depend on the chosen journal. When `razon` has no
// record, the suggestion and the petty-cash fields keep the values they came with; the prefixes
// and the FIFO flag are set in either case.
void naplo_allapot(KonyvelesState& k) {
  framework::OwnerScope tables("KONYVEL.NAPLO_ALLAPOT");
  WorkArea& razon = tables.open("razon");
  razon.go_top();
  if (!razon.eof()) {
    const std::string ajanlas = alltrim(text(razon, "AJANLAS"));
    k.ajanlas = ajanlas.empty() ? "1" : ajanlas;
    // Both are emptied before the folder is tried, so an unusable folder or an unreadable desk
    // table leaves no petty cash at all. A non-empty `hazipenztar` thus means its desks were read,
    // though their list may still be empty.
    k.hazipenztar.clear();
    k.penztarak.clear();
    const std::filesystem::path folder =
        hp_mappa(text(razon, "REND_DRV"), text(razon, "REND_DIR"), text(razon, "CEG_KOD"));
    if (hp_hasznalhato(folder)) {
      // A desk table the other program left unreadable makes the folder count as none.
      if (std::optional<std::vector<PenztarSor>> desks = hp_penztarak(folder)) {
        k.hazipenztar = folder.string();
        k.penztarak = std::move(*desks);
      }
    }
  }
  k.elotag_vevo = alltrim(framework::CEGINFOKEZEL("elotag_vevo"));
  k.elotag_szallito = alltrim(framework::CEGINFOKEZEL("elotag_szallito"));
  k.elotag_vegyes = alltrim(framework::CEGINFOKEZEL("elotag_vegyes"));
  WorkArea& szamla = tables.open("szamla");
  k.fifo = false;
  // The flag turns true at the first account of type B or P whose ERTMOD is 1. The loop condition
  // stops right there; if it went on, the assignment for the next account would set the flag back
  // to false.
  for (szamla.go_top(); !szamla.eof() && !k.fifo; szamla.skip()) {
    const std::string tipus = upper_trim(text(szamla, "TIPUS"));
    k.fifo = (tipus == "B" || tipus == "P") && number(szamla, "ERTMOD") == 1;
  }
}

// A new date must be given, must not lie after today and must not precede `regi`. Both are
// compared as yyyymmdd text, which sorts like the dates: with `regi` "20240310" the date 20240309
// fails and 20240310 passes. An empty `regi` sets no lower limit.
bool ELL21(const Value& uj, std::string_view regi) {
  const std::string d = date_of(uj);
  if (d.empty()) return false;
  return uj.as_date() <= rt::core::today() && d >= alltrim(regi);
}

// ---- The list of entries ------------------------------------------------------------------------

std::string SHB_TALAL(const std::vector<TalalSor>& list, std::size_t row, int column, bool seek) {
  // The first two answers come from the list alone: a row outside it is an empty cell, and column
  // 7 is the row's mark. Neither moves the table, so a caller who wants the entry stood on must
  // ask for another column.
  if (row >= list.size()) return {};
  if (column == 7) return list[row].jel;
  WorkArea& tetel = tetel_alias();
  // With `seek` the shared TETEL alias is put into order tazon and moved to the row's entry, and
  // it stays there after the call. Without it the cell is read from whatever entry the alias
  // stands on.
  if (seek) {
    framework::area_index(tetel).set_order("tazon");
    framework::area_index(tetel).seek(padr(list[row].tazon, 6), true);
  }
  if (tetel.eof()) return {};
  switch (column) {
    case 0: return text(tetel, "NAPLO");
    case 1: return text(tetel, "TAZON");
    case 2: return shown_date(text(tetel, "KELTE"));
    case 3: return shown_date(text(tetel, "KONYVELES"));
    case 4: return rt::core::left(text(tetel, "SZOVEG"), 20);
    case 5: return text(tetel, "BIZSZAM");
    case 6: return text(tetel, "HIVSZAM");
    default: return {};
  }
}

std::string SHOWBLOCK_TALAL(rt::widgets::Browse& browse, int column, const std::vector<TalalSor>& list, bool seek) {
  // The browse counts its rows from 1 and the list from 0, so position 1 reads list[0]. A browse
  // without cargo, or one not yet on a row, gives an empty cell.
  const framework::BrowseCargo* cargo = framework::browse_cargo(browse);
  if (!cargo || cargo->position < 1) return {};
  return SHB_TALAL(list, static_cast<std::size_t>(cargo->position - 1), column, seek);
}

// ---- The compound search --------------------------------------------------------------------------

bool KeresFeltetel::ures() const {
  // Only the lower ends of the ranges are asked: an upper end without its lower end is no
  // criterion in InRange either, so such a search would list every entry and counts as empty here.
  return blank(naplo) && blank(tazon_tol) && blank(kelte_tol) && blank(konyveles_tol) && blank(szoveg) &&
         blank(bizszam) && blank(hivszam) && blank(partner) && foosszeg == 0 && blank(szamla) && sorosszeg == 0;
}

namespace {

//! A range criterion prepared once: a value passes when it lies in from..to as stored (byte
//! order), a missing "to" taking the "from"; no "from": no criterion.
class InRange {
 public:
  // With from "20240301" and no upper end, only that one day passes. An upper end below the lower
  // one lets nothing pass.
  InRange(const std::string& from, const std::string& to) : on_(!blank(from)), low_(from), high_(blank(to) ? from : to) {}
  bool on() const { return on_; }
  // Byte order serves as value order because ids are zero-filled to six digits and dates are
  // stored as yyyymmdd. An id left as "42" would sort after "000100", which is why tetel_kereses
  // fills up the limits first.
  bool operator()(std::string_view value) const { return !on_ || (value >= low_ && value <= high_); }

 private:
  bool on_;
  std::string low_, high_;
};

//! A field of the entries the search reads on every one of them: a character field's stored
//! bytes, its place found once. A field of another type, or one the table lacks, is read by
//! name as any reader does, so it gives the same text or the same error.
class ReadField {
 public:
  // Keeps the name as a view, so the name must outlive the reader; the callers here pass string
  // literals. Only a field found and of type C gets a position, the others leave `pos_` at -1 and
  // go by name.
  ReadField(WorkArea& area, std::string_view name) : name_(name) {
    const int pos = area.field_pos(name);
    if (pos >= 0 && area.structure().field(static_cast<std::size_t>(pos)).type == 'C') pos_ = pos;
  }
  //! Read from the record's bytes: reading it can fail in no way, so it may be left unread.
  bool stored() const { return pos_ >= 0; }
  //! The field of the current record, valid until the area moves.
  std::string_view operator()(WorkArea& area) {
    if (pos_ >= 0) return area.raw(pos_);
    // The text read by name is kept in the object, as the returned view points into it. The next
    // call overwrites it, so one reader cannot hold two values at once.
    read_ = text(area, name_);
    return read_;
  }

 private:
  std::string_view name_;
  int pos_ = -1;
  std::string read_;
};

//! Some line of the entry in `lines` passes the account and amount criteria.
bool has_line(WorkArea& lines, const std::string& id, const KeresFeltetel& f) {
  // `lines` must already stand in order tazon: the seek finds the entry's first line and the walk
  // ends where TAZON changes. One and the same line has to meet both criteria; an account on one
  // line and the amount on another do not make a match.
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  for (bool on = index.seek(id, true); on && !lines.eof() && text(lines, "TAZON") == id; lines.skip()) {
    // The whole trimmed account is compared, not its beginning: "381" does not find a line on
    // "3811".
    if (!blank(f.szamla) && alltrim(text(lines, "SZAMLA")) != alltrim(f.szamla)) continue;
    // Both amounts go through round2, so a remainder left by binary arithmetic does not prevent
    // equality. A criterion of 0 means that no amount was asked, so lines of zero cannot be
    // searched for.
    if (f.sorosszeg != 0 && round2(number(lines, "ERTEK")) != round2(f.sorosszeg)) continue;
    return true;
  }
  return false;
}

// The entry's main amount as the search understands it: the sum of its debit lines alone. Rounding
// comes once, after the sum, so 0.1 + 0.2 compares equal to 0.3. An entry without debit lines
// totals 0.
double debit_total(WorkArea& tart, const std::string& id) {
  double total = 0;
  rt::dbf::AreaIndex& index = framework::area_index(tart);
  for (bool on = index.seek(id, true); on && !tart.eof() && text(tart, "TAZON") == id; tart.skip())
    total += number(tart, "ERTEK");
  return round2(total);
}

}  // namespace

std::vector<TalalSor> tetel_kereses(const KeresFeltetel& f) {
  // The three tables are opened under aliases of the search's own, so the walk does not disturb
  // the entry in hand. They belong to this scope, which is why the result holds copied ids and no
  // views into records.
  framework::OwnerScope tables("KONYVEL.TETELKERES");
  WorkArea& tetel = tables.open("tetel", {}, "KN_KERES");
  WorkArea& tart = tables.open("tart", {}, "KN_KTART");
  WorkArea& kov = tables.open("kov", {}, "KN_KKOV");
  framework::area_index(tart).set_order("tazon");
  framework::area_index(kov).set_order("tazon");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);

  // The first criterion with a tag of its own is sought, and the scan ends where its value
  // ends; without one every entry is read. Sought padded to the key's width, so "AB" never
  // lands on "ABC".
  struct Scan {
    // One way to narrow the walk: the criterion, the tag whose key starts with it, the field that
    // tells when the tag has left the value, and the width of that key part.
    const std::string* value;
    const char* tag;
    const char* field;
    int width;
  };
  // The order is the order of preference. The journal must stay first, because the narrowing by
  // journal and document number below recognises it by its address, &scans[0].
  const Scan scans[] = {{&f.naplo, "ntazon", "NAPLO", 3},
                        {&f.bizszam, "bizszam", "BIZSZAM", 30},
                        {&f.hivszam, "hivszam", "HIVSZAM", 30},
                        {&f.partner, "partner", "KOD", 10}};
  const Scan* scan = nullptr;
  for (const Scan& candidate : scans)
    if (!blank(*candidate.value)) {
      scan = &candidate;
      break;
    }
  const std::string seek_value = scan ? upper_trim(*scan->value) : std::string();
  if (scan) {
    index.set_order(scan->tag);
    index.seek(padr(seek_value, scan->width), false);
  } else {
    index.set_order("tazon");
    tetel.go_top();
  }

  // Every criterion is prepared before the walk and every field compared where the record
  // holds it: the walk reads every entry when no tag narrows it.
  const std::string tol = blank(f.tazon_tol) ? std::string() : rt::core::strzero(std::stod(f.tazon_tol), 6);
  const std::string ig = blank(f.tazon_ig) ? std::string() : rt::core::strzero(std::stod(f.tazon_ig), 6);
  const InRange tazon_ok(tol, ig), kelte_ok(f.kelte_tol, f.kelte_ig), konyveles_ok(f.konyveles_tol, f.konyveles_ig);
  const SameText scanned(scan ? *scan->value : std::string_view()), naplo_ok(f.naplo), szoveg_ok(f.szoveg),
      bizszam_ok(f.bizszam), hivszam_ok(f.hivszam), partner_ok(f.partner);
  // Without a scan the first reader is given TAZON merely to have a valid field; the loop tests
  // `scan` before using it.
  ReadField scan_field(tetel, scan ? scan->field : "TAZON"), tazon(tetel, "TAZON"), naplo(tetel, "NAPLO"),
      kelte(tetel, "KELTE"), konyveles(tetel, "KONYVELES"), szoveg(tetel, "SZOVEG"), bizszam(tetel, "BIZSZAM"),
      hivszam(tetel, "HIVSZAM"), kod(tetel, "KOD");
  // The dates are read only for a criterion of theirs; a field read by name is read always, as
  // it always was, so a table without it gives its error whatever is asked.
  const auto outside = [&](const InRange& range, ReadField& field) {
    return (range.on() || !field.stored()) && !range(field(tetel));
  };
  //! The current entry passes every criterion.
  const auto passes = [&](std::string_view id) {
    // The tests run from cheap to dear: first the id, then the header fields already in the
    // record, and last the sums and lines, which need seeks in `tart` and `kov`. `id` is a view
    // into the current `tetel` record; it stays valid because nothing here moves that area.
    if (!tazon_ok(id)) return false;
    if (!naplo_ok.none() && !naplo_ok(naplo(tetel))) return false;
    if (outside(kelte_ok, kelte) || outside(konyveles_ok, konyveles)) return false;
    if (!szoveg_ok.none() && !szoveg_ok(szoveg(tetel))) return false;
    if (!bizszam_ok.none() && !bizszam_ok(bizszam(tetel))) return false;
    if (!hivszam_ok.none() && !hivszam_ok(hivszam(tetel))) return false;
    if (!partner_ok.none() && !partner_ok(kod(tetel))) return false;
    if (f.foosszeg != 0 && debit_total(tart, std::string(id)) != round2(f.foosszeg)) return false;
    // The line may be on either side, so the credit lines are searched only when no debit line
    // fits. An account and an amount given together must still meet on one line of one side.
    if ((!blank(f.szamla) || f.sorosszeg != 0) && !has_line(tart, std::string(id), f) && !has_line(kov, std::string(id), f))
      return false;
    return true;
  };
  std::vector<TalalSor> found;
  if (scan == &scans[0]) {
    // A journal with a document number or a reference: the journal's tag of that field holds
    // the entries carrying it together, however many the journal has. A field passes when its
    // text, trimmed and upper-cased, is the criterion: its key is the criterion after some
    // blanks, padded, one seek for each count of leading blanks the field has room for (only a
    // blank upper-cases to a blank). The hits go in the journal's id order, the order of the
    // walk of the journal's tag they stand for.
    struct Narrow {
      const std::string* value;
      const char* tag;
      const char* field;
    };
    const Narrow narrows[] = {{&f.bizszam, "nbizszam", "BIZSZAM"}, {&f.hivszam, "nhivszam", "HIVSZAM"}};
    for (const Narrow& narrow : narrows) {
      // A position of -1 stands for a criterion not given or a field the table lacks. Such a
      // criterion, a field not of type C, or a tag that cannot be set passes on to the next
      // candidate; when neither serves, the walk below does the work.
      const int pos = blank(*narrow.value) ? -1 : tetel.field_pos(narrow.field);
      if (pos < 0 || tetel.structure().field(static_cast<std::size_t>(pos)).type != 'C' || !index.set_order(narrow.tag))
        continue;
      const std::size_t width = tetel.structure().field(static_cast<std::size_t>(pos)).width;
      const std::string wanted = upper_trim(*narrow.value);
      // The journal part of the key is padded to its 3 characters, so journal "S1" is sought as
      // "S1 " and cannot run into "S12".
      const std::string journal = padr(seek_value, scan->width);
      std::vector<std::pair<std::string, std::uint32_t>> hits;  // id and record
      // For "AB12" in a field 30 wide, `lead` runs from 0 to 26, which makes 27 seeks: "AB12", "
      // AB12" and so on up to 26 blanks before it. A criterion longer than the field makes no seek
      // and finds nothing.
      for (std::size_t lead = 0; lead + wanted.size() <= width; ++lead) {
        const std::string key = journal + padr(std::string(lead, ' ') + wanted, static_cast<int>(width));
        // Equal keys stand together, so the walk ends at the first other key. The remaining
        // criteria are still applied to each hit by `passes`: if both a document number and a
        // reference were given, the tag covers only the first of them.
        for (bool on = index.seek(key, false); on && !tetel.eof() && index.current_key() == key; tetel.skip()) {
          const std::string_view id = tazon(tetel);
          if (passes(id)) hits.emplace_back(std::string(id), tetel.recno());
        }
      }
      // The hits came grouped by the number of leading blanks, so they are brought into id order
      // here; the record number decides only between equal ids.
      std::sort(hits.begin(), hits.end());
      for (auto& hit : hits) found.push_back({std::move(hit.first), ""});
      // Returns even with nothing found: the seeks have already covered every place where the
      // criterion could stand, so walking the journal could add no hit.
      return found;
    }
  }
  for (; !tetel.eof(); tetel.skip()) {
    // The tag keeps equal values together, so the first entry with another value ends the scan.
    // Without a narrowing criterion the walk runs to the end of the table.
    if (scan && !scanned(scan_field(tetel))) break;
    const std::string_view id = tazon(tetel);
    if (passes(id)) found.push_back({std::string(id), ""});
  }
  return found;
}

namespace {

//! The entry in hand in a full window: header and lines, with its currency and note on keys.
void show_found_entry() {
  // Shows the entry TETEL stands on, so the caller must have placed the alias first; show_found
  // does it through SHB_TALAL.
  framework::ScopedWindow window(framework::WindowSpec{.title = "Összetett keresés eredménye"_852});
  WorkArea& tetel = tetel_alias();
  const std::string dnem = alltrim(text(tetel, "DNEM"));
  // Kept as one step because the currency view is drawn over the forint lines: after the key press
  // the whole screen has to be built up again.
  const auto draw = [&] {
    services::FEJRESZ();
    services::FEJRESZKIIR();
    FELTOLT();
    KONTIR_TBROWSE(kKontirTop, "kirak", "HUF");
  };
  draw();
  framework::Menu bar{{.text = "[Deviza adatok(D)]", .key = "D"},
                      {.text = "[Megjegyzés(F11)]"_852, .key = keys::K_F11},
                      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  for (;;) {
    framework::MENUSOR(bar, "defaultszurke", false, false);
    const MenuKey key = framework::ESEMENYKEZEL(bar);
    if (key == MenuKey(keys::K_ESC)) return;
    if (key == MenuKey("D") || key == MenuKey::letter('d')) {
      // An entry with no currency, or with HUF, has no second view to show, so only the message
      // appears and the menu waits on.
      if (dnem.empty() || dnem == "HUF") {
        framework::W_UZENET("Nem devizás tétel."_852);
        continue;
      }
      KONTIR_TBROWSE(kKontirTop, "kirak", dnem);
      auto& s = rt::term::screen();
      s.say(s.max_row() - 1, 2, "Üssőn le egy billentyűt a folytatáshoz."_852);
      framework::wait_any_key();
      draw();
    } else if (key == MenuKey(keys::K_F11)) {
      services::NOTESZ(false, "tetel");
    }
  }
}

//! The hits in a full window; Enter shows one.
void show_found(std::vector<TalalSor>& list) {
  framework::ScopedWindow window(framework::WindowSpec{.title = "Összetett keresés eredménye"_852});
  auto& s = rt::term::screen();
  // As wide as the window: the frame's own column stands where the scroll bar goes.
  rt::widgets::Browse browse(1, 1, s.max_row() - 3, s.max_col() - 2);
  // The position in this table is the column number of SHB_TALAL, so the two must be changed
  // together. The widths add up to 89, and six separators of one character make 95.
  static const std::pair<const char*, int> kColumns[] = {{"", 3},          {"Azon.", 6},          {"Biz.kelte", 10},
                                                          {"Könyvelés", 10}, {"Esemény", 20},      {"Bizonylat szám", 20},
                                                          {"Hivatkozás", 20}};
  for (int column = 0; column < 7; ++column) {
    rt::widgets::BrowseColumn c;
    c.heading = rt::core::utf8_to_cp852(kColumns[column].first);
    c.width = kColumns[column].second;
    // The cell keeps references to the browse and the list, both of which live until run_browse
    // returns, and `column` by value since the loop variable does not. Each cell seeks its entry
    // again, so painting leaves TETEL on the last cell's entry, not on the highlighted one.
    c.value = [&browse, &list, column] {
      return Value(padr(SHOWBLOCK_TALAL(browse, column, list, true), kColumns[column].second));
    };
    browse.add_column(std::move(c));
  }
  // One-character separators: the seven columns fit the window's width without panning.
  browse.set_heading_separator("\xC4");
  browse.set_column_separator("\xB3");
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(list.size()));
  framework::attach_array(browse);
  framework::Menu bar{{.text = "[Megtekint(Enter)]", .key = keys::K_ENTER},
                      {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  framework::run_browse({.browse = &browse, .bar = &bar, .on_key = [&](const MenuKey& key) {
                           if (key == MenuKey(keys::K_ESC)) return KeyOutcome::close;
                           if (key != MenuKey(keys::K_ENTER)) return KeyOutcome::ignored;
                           const auto row = static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1);
                           // Called for its side effect, the text is dropped: it brings TETEL back
                           // to the highlighted row, from which show_found_entry reads. Column 1
                           // is used because column 7 would return before the seek.
                           SHB_TALAL(list, row, 1, true);
                           show_found_entry();
                           // The entry's screen had a menu bar of its own, so the bar of the list
                           // is drawn again before the rows.
                           framework::MENUSOR(bar, "defaultszurke", false, false);
                           return KeyOutcome::redraw;
                         }});
}

//! Runs a code check on the value being edited; a code its picker chose replaces the typed one.
template <class Check>
bool checked_code(rt::widgets::Get& g, Check check) {
  // The check gets a copy it may change, and a change is how a picked code is noticed. The
  // variable, the edit buffer and the screen are then renewed together; the padding to 10 is the
  // width of the partner and account fields that use this. The new code goes in whatever the check
  // answers.
  std::string kod = g.buffer_value().as_text();
  const bool ok = check(kod);
  if (kod != g.buffer_value().as_text()) {
    g.var_put(Value(padr(kod, 10)));
    g.update_buffer();
    g.display(rt::term::screen());
  }
  return ok;
}

}  // namespace

// Asks for a journal, then the other criteria, runs tetel_kereses and shows the hits. One search
// ends the function, with or without a result. A form left neither by confirming nor by Esc starts
// again from the journal choice.
void TETELKERES() {
  framework::ScopedWindow window(
      framework::WindowSpec{.top = 10, .left = 5, .height = 20, .width = 80, .title = "Összetett keresés"_852});
  auto& s = rt::term::screen();
  WorkArea& tetel = tetel_alias();
  // The place and the order are noted first, as the hit list sets order tazon on this same alias
  // and moves it from hit to hit.
  const std::uint32_t before = tetel.recno();
  const std::string order = framework::area_index(tetel).order_name();
  rt::core::NameScope names;
  for (;;) {
    std::string naplo;
    for (;;) {
      naplo = masterdata::NAPLOVAL(masterdata::JournalPicking::posting_search);
      // No journal chosen is accepted and means no journal criterion. A journal with right '0' is
      // refused and asked again; any other right is enough for searching.
      if (naplo.empty() || naplo_jog(naplo) != '0') break;
      framework::W_UZENET("A kiválasztott naplóra nincs jogosultsága."_852);
    }
    static const char* const kLabels[] = {
        "     Napló                  :",
        "és   tétel azonosító        : xxxxxx - tól xxxxxx - ig",
        "és   bizonylat kelte        : 9999.99.99.- tól 9999.99.99.-ig",
        "és   könyvelelés dátuma     : 9999.99.99.- tól 9999.99.99.-ig",
        "és   esemény megnevezés     :",
        "és   bizonylat száma        :",
        "és   hivatkozás             :",
        "és   partner                :",
        "és   könyvelés  fő összeg   :",
        "és   főkönyvi számla        :",
        "és   főkönyvi számla összeg :"};
    // The labels fill rows 2 to 12 and the fields below are placed by fixed row numbers, so a
    // label added in the middle shifts the rows of the fields after it.
    for (int i = 0; i < 11; ++i) s.say(2 + i, 2, rt::core::utf8_to_cp852(kLabels[i]));
    s.say(2, 32, padr(naplo.empty() ? std::string() : naplo + " " + services::NAPLONEV(naplo), 40));

    // The form edits these values in place and they are read back after it, so they must outlive
    // the form. They are made new in each round: going round again starts with empty criteria.
    Value tol = Value::number(0, 0), ig = Value::number(0, 0);
    Value kelte_tol = Value::date(0), kelte_ig = Value::date(0), konyv_tol = Value::date(0), konyv_ig = Value::date(0);
    Value szoveg(std::string(40, ' ')), bizszam(std::string(30, ' ')), hivszam(std::string(30, ' ')),
        partner(std::string(10, ' ')), szamla(std::string(10, ' '));
    Value foosszeg = Value::number(0, 2), sorosszeg = Value::number(0, 2);
    framework::Menu bar;
    services::UZ(6, bar);
    framework::Form form;
    form.field(3, 32, "", tol).picture("999999").valid([](rt::widgets::Get& g) { return g.buffer_value().as_number() >= 0; });
    // The upper end can be entered only once the lower one is filled, here and at both dates,
    // which matches InRange ignoring an upper end that stands alone.
    form.field(3, 45, "", ig).picture("999999").when([&] { return tol.as_number() > 0; });
    form.field(4, 32, "", kelte_tol);
    form.field(4, 49, "", kelte_ig).when([&] { return !date_of(kelte_tol).empty(); });
    form.field(5, 32, "", konyv_tol);
    form.field(5, 49, "", konyv_ig).when([&] { return !date_of(konyv_tol).empty(); });
    form.field(6, 32, "", szoveg).picture("@S40");
    form.field(7, 32, "", bizszam);
    form.field(8, 32, "", hivszam).picture("@!");
    form.field(9, 32, "", partner).name("MUN_PART").picture("@!").valid([](rt::widgets::Get& g) {
      return checked_code(g, [](std::string& kod) {
        return masterdata::KODGET_PART("N", framework::CodeNamePlace{9, 44, 30}, kod, false);
      });
    });
    form.field(10, 32, "", foosszeg).picture("@R 99,999,999,999.99");
    form.field(11, 32, "", szamla).name("MUN_SZLA").picture("@R 9XXXXXXXXX").valid([](rt::widgets::Get& g) {
      return checked_code(g, [](std::string& kod) {
        // A blank account is accepted as no criterion. Otherwise both checks must pass, and the
        // second one sees the code the first may have replaced by a picked one.
        return blank(kod) || (masterdata::KODGET_SZAMLA("N", framework::CodeNamePlace{11, 44, 30}, kod) &&
                              services::NEMALABONTOTT(kod));
      });
    });
    form.field(12, 32, "", sorosszeg).picture("@R 99,999,999,999.99");
    bool search = false;
    framework::NYUGTAZ_READ(form.gets(), &bar, search);

    KeresFeltetel f;
    f.naplo = naplo;
    // Zero means not asked, so it stays an empty criterion instead of becoming "000000".
    if (tol.as_number() > 0) f.tazon_tol = rt::core::strzero(tol.as_number(), 6);
    if (ig.as_number() > 0) f.tazon_ig = rt::core::strzero(ig.as_number(), 6);
    f.kelte_tol = date_of(kelte_tol);
    f.kelte_ig = date_of(kelte_ig);
    f.konyveles_tol = date_of(konyv_tol);
    f.konyveles_ig = date_of(konyv_ig);
    f.szoveg = szoveg.as_text();
    f.bizszam = bizszam.as_text();
    f.hivszam = hivszam.as_text();
    f.partner = partner.as_text();
    f.foosszeg = foosszeg.as_number();
    f.szamla = szamla.as_text();
    f.sorosszeg = sorosszeg.as_number();
    const bool esc = !search && rt::term::input().last_key() == keys::K_ESC;
    // Confirming without any criterion leaves the search rather than listing every entry. A chosen
    // journal alone counts as a criterion.
    if (esc || (search && f.ures())) break;
    if (!search) continue;

    std::vector<TalalSor> hits = tetel_kereses(f);
    if (hits.empty()) {
      framework::W_UZENET("A lekérdezésnek nincs eredménye."_852);
    } else {
      show_found(hits);
    }
    break;
  }
  // The order goes back before the record, so the alias stands on the old entry in the old order.
  // The scope is not restored here; the journal browse sets it again in `back`.
  framework::area_index(tetel).set_order(order);
  if (before) tetel.go_to(before);
}

// ---- The reversal ---------------------------------------------------------------------------------

StornoAdat storno_alap() {
  // The values must follow the member order of StornoAdat, as they are filled in by position:
  // document date, posting date, TELJDAT, AFADAT, document number, reference. STORNO rebuilds the
  // structure in the same order after its form.
  WorkArea& tetel = tetel_alias();
  const auto field = [&](std::string_view name) { return alltrim(text(tetel, name)); };
  return {field("KELTE"), field("KONYVELES"), field("TELJDAT"), field("AFADAT"), field("BIZSZAM"), field("HIVSZAM")};
}

// Gives the name of the first field that fails, in lower case, or an empty string when all hold.
// Neither date may precede the one of the entry being reversed, and the posting date must pass
// ELL2 as well.
std::string storno_hibas_mezo(const StornoAdat& s) {
  WorkArea& tetel = tetel_alias();
  if (blank(s.kelte) || !ELL21(date_value(s.kelte), alltrim(text(tetel, "KELTE")))) return "kelte";
  if (blank(s.konyveles) || !ELL21(date_value(s.konyveles), alltrim(text(tetel, "KONYVELES"))) ||
      !services::ELL2(rt::core::stod(s.konyveles)))
    return "konyveles";
  // TELJDAT is demanded only from an entry with AFAMOD filled, and only its presence is checked,
  // not its place in time.
  if (!blank(text(tetel, "AFAMOD")) && blank(s.teljdat)) return "teljdat";
  return {};
}

std::vector<std::string> storno_figyelmeztetesek(const StornoAdat& s) {
  WorkArea& tetel = tetel_alias();
  std::vector<std::string> out;
  const std::string bizszam = upper_trim(text(tetel, "BIZSZAM"));
  // Case and outer blanks do not count, so "ab12 " and "AB12" are the same number. The first
  // warning needs equal numbers and the second different ones, so at most one comes out.
  const bool differs = upper_trim(s.bizszam) != bizszam;
  if (!blank(text(tetel, "AFAMOD")) && !bizszam.empty() && !differs)
    out.push_back("Normál és javító bizonylat bizonylatszáma megegyezik???"_852);
  // Two empty numbers do not differ: the reference alone warns of nothing.
  if (differs && !blank(s.hivszam) && upper_trim(s.hivszam) == upper_trim(text(tetel, "HIVSZAM")))
    out.push_back("Eltérő bizonylatszám és azonos hivatkozás???"_852);
  return out;
}

// States 1 and 2 of KONTELL refuse the reversal after a second call with true; for any other state
// STELL has the last word.
bool storno_engedelyezett() {
  const int state = services::KONTELL(false);
  if (state == 1 || state == 2) {
    services::KONTELL(true);
    return false;
  }
  return services::STELL(true);
}

//! Why an entry without lines is not reversed.
const std::string kNincsKontirozas = "A bizonylatnak nincs kontírozása, nem stornózható."_852;

// The work has two halves. Up to KONTIR_HIBA everything is read and checked, and each refusal
// returns without having written. After that the id is taken, the old header marked, the new
// header, the rates and the swapped lines stored. A new refusal belongs in the first half, or it
// would leave a partial entry.
std::optional<std::string> storno_rogzit(const StornoAdat& s, const Uzenet& uzen) {
  tetel_alias();  // opened in the posting function's name when nothing has it open
  const std::string id = entry_in_hand();
  std::optional<std::string> uj;
  {
    framework::OwnerScope tables("KONYVEL.STORNO");
    WorkArea& tetel = own_tetel(tables);
    EntryLock lock(tetel, id);
    if (!find_entry(tetel, id)) {
      uzen(std::string(kTorolveMeanwhile));
      return std::nullopt;
    }
    // Read again under the lock: another workstation may have reversed it since the check.
    if (!blank(text(tetel, "STORNO"))) {
      uzen(std::string(kStornozott));
      return std::nullopt;
    }
    // The lines are read under the lock before an id is taken: an entry without lines (a new
    // one whose lines are still being typed on another workstation) has nothing to reverse,
    // and a correcting entry of nothing would stay empty for good.
    WorkArea& tart = tables.open("tart", {}, "KN_TART");
    WorkArea& kov = tables.open("kov", {}, "KN_KOV");
    WorkArea& szamla = tables.open("szamla", {}, "KN_SZAMLA");
    framework::area_index(tart).set_order("tazon");
    framework::area_index(kov).set_order("tazon");
    framework::area_index(szamla).set_order("sz1");
    // The lines are copied into memory because both tables are written later: debit lines go into
    // `kov` and credit lines into `tart`, and each added record moves the area it is added to. The
    // walk needs order tazon and ends where the id changes.
    const auto read_lines = [&](WorkArea& lines) {
      std::vector<std::vector<std::pair<std::string, Value>>> out;
      rt::dbf::AreaIndex& index = framework::area_index(lines);
      for (bool on = index.seek(id, true); on && !lines.eof() && text(lines, "TAZON") == id; lines.skip()) {
        std::vector<std::pair<std::string, Value>> row;
        for (const rt::dbf::Field& f : lines.structure().fields()) row.emplace_back(f.name, lines.get(f.name));
        out.push_back(std::move(row));
      }
      return out;
    };
    const auto debit = read_lines(tart);
    const auto credit = read_lines(kov);
    if (debit.empty() && credit.empty()) {
      uzen(std::string(kNincsKontirozas));
      return std::nullopt;
    }
    // A line that cannot be written (its account gone from the chart) refuses the reversal
    // before its header is stored: it would stand without the rest of its lines.
    std::vector<KontirSor> sorok;
    for (const auto* rows : {&debit, &credit}) {
      for (const auto& row : *rows) {
        // Each stored line becomes a row with only one side filled, on the side where it stands
        // now. The references choose that side once, so the field loop below need not distinguish
        // debit from credit.
        KontirSor& sor = sorok.emplace_back();
        std::string& account = rows == &debit ? sor.tart_szamla : sor.kov_szamla;
        double& ft = rows == &debit ? sor.tart_ft : sor.kov_ft;
        double& dev = rows == &debit ? sor.tart_dev : sor.kov_dev;
        for (const auto& [name, value] : row) {
          if (name == "SZAMLA") account = value.as_text();
          if (name == "ERTEK") ft = value.as_number();
          if (name == "DERTEK") dev = value.as_number();
        }
      }
    }
    if (const std::optional<std::string> hiba = KONTIR_HIBA(sorok)) {
      uzen(*hiba);
      return std::nullopt;
    }
    // These facts are read while the area still stands on the old entry; adding the new header
    // moves it away. `invoice` and `currency` are used only later, for the exchange rates.
    const std::string naplo = upper_trim(text(tetel, "NAPLO"));
    const char kind = kind_of(naplo);
    const bool category = !blank(text(tetel, "AFAMOD"));
    const bool invoice = kind == 'E' || kind == 'S' || (kind == 'P' && category);
    const bool currency = !blank(text(tetel, "DNEM")) && upper_trim(text(tetel, "DNEM")) != "HUF";
    const std::string biztip = masterdata::BIZTIPSTORNO(alltrim(text(tetel, "BIZTIP")));

    const std::string new_id = services::RAZON_FG("tazon");
    uj = new_id;
    // The correcting entry is in the journal as soon as its header is stored; until its last
    // line is written another workstation's deletion or line writer waits here, or it would
    // leave lines without a header. Always the reversed entry's lock first, then this one.
    EntryLock new_lock(tetel, new_id);
    // The copy is taken before the old header is marked, so neither the STORNO id nor the note
    // written below gets into the new entry.
    std::vector<std::pair<std::string, Value>> copy;
    for (const rt::dbf::Field& f : tetel.structure().fields()) copy.emplace_back(f.name, tetel.get(f.name));
    rt::dbf::workspace().select(tetel.number());
    framework::REC_LOCK();
    // The two entries point at each other. When 000120 is reversed by 000121, the old one gets
    // STORNO 000121 and the new one ST_TT 000120. A filled STORNO is also what refuses a second
    // reversal above.
    tetel.put("STORNO", Value(new_id));
    tetel.put("NOTESZ", Value("Helyesbítő tétel azonosítója: "_852 + new_id));
    tetel.commit();
    tetel.unlock();

    // The fields in which the correcting entry differs; everything else is carried over from the
    // copy. The names are looked up while walking the copied fields, so a name the table does not
    // have is simply never asked for.
    const std::map<std::string, Value> changed = {
        {"TAZON", Value(new_id)},
        {"KELTE", Value(padr(s.kelte, 8))},
        {"KONYVELES", Value(padr(s.konyveles, 8))},
        {"TELJDAT", Value(padr(s.teljdat, 8))},
        {"AFADAT", Value(padr(s.afadat, 8))},
        {"BIZSZAM", Value(padr(s.bizszam, 30))},
        {"HIVSZAM", Value(padr(upper(s.hivszam), 30))},
        {"STORNO", Value(std::string())},
        {"ST_TT", Value(id)},
        {"NOTESZ", Value("Előzmény tétel azonosítója:"_852 + id)},
        {"BIZTIP", Value(biztip)},
    };
    framework::ADD_REC();
    framework::REC_LOCK();
    for (const auto& [name, value] : copy) {
      const auto it = changed.find(name);
      tetel.put(name, it == changed.end() ? value : it->second);
    }
    tetel.commit();
    tetel.unlock();

    TEMATORL(id);

    if (currency) {
      WorkArea& arfolyam = tables.open("arfolyam", {}, "KN_ARFOLYAM");
      rt::dbf::AreaIndex& index = framework::area_index(arfolyam);
      index.set_order("arf2");
      // The rates are collected before any is written: the copies go into the same table that is
      // being walked, and adding a record would move the area out of the walk.
      std::vector<std::vector<std::pair<std::string, Value>>> rates;
      for (bool on = index.seek(id, false); on && !arfolyam.eof() && text(arfolyam, "TAZON") == id; arfolyam.skip()) {
        std::vector<std::pair<std::string, Value>> row;
        for (const rt::dbf::Field& f : arfolyam.structure().fields()) row.emplace_back(f.name, arfolyam.get(f.name));
        rates.push_back(std::move(row));
      }
      // Copied rates take the new TELJDAT for an invoice kind, and for the others the new document
      // date. E and S journals count as invoices, a P journal only with AFAMOD filled. A rate
      // whose DATUM is blank keeps it blank.
      const std::string redate = invoice ? s.teljdat : s.kelte;
      for (const auto& row : rates) {
        rt::dbf::workspace().select(arfolyam.number());
        framework::ADD_REC();
        framework::REC_LOCK();
        for (const auto& [name, value] : row) {
          if (name == "TAZON") arfolyam.put(name, Value(new_id));
          else if (name == "DATUM" && !blank(value.as_text())) arfolyam.put(name, Value(padr(redate, 8)));
          else arfolyam.put(name, value);
        }
        arfolyam.commit();
        arfolyam.unlock();
      }
    }

    // The lines with their sides swapped, each added to the turnover of its new side.
    const auto write_lines = [&](WorkArea& target, const std::vector<std::vector<std::pair<std::string, Value>>>& rows,
                                 std::string_view turnover) {
      // The amounts keep their sign, only the side changes: a debit of 1000 on one account and a
      // credit of 1000 on another become a credit of 1000 on the first and a debit of 1000 on the
      // second.
      for (const auto& row : rows) {
        std::string account;
        double amount = 0, currency_amount = 0;
        for (const auto& [name, value] : row) {
          if (name == "SZAMLA") account = value.as_text();
          if (name == "ERTEK") amount = value.as_number();
          if (name == "DERTEK") currency_amount = value.as_number();
        }
        tell_line_observer(new_id, turnover == "T_FT" ? 'T' : 'K', alltrim(account), amount, currency_amount);
        rt::dbf::workspace().select(target.number());
        framework::ADD_REC();
        framework::REC_LOCK();
        for (const auto& [name, value] : row) {
          // The row comes from the table of the other side, so a field that the target does not
          // have is left out. The rest go over by name, with the new entry's id in TAZON.
          if (!target.structure().has(name)) continue;
          target.put(name, name == "TAZON" ? Value(new_id) : value);
        }
        target.commit();
        target.unlock();
        add_turnover(szamla, account, turnover, amount);
      }
    };
    // The crossing happens here: debit rows go to `kov` and raise K_FT, credit rows go to `tart`
    // and raise T_FT. The table and the turnover field must be changed as a pair, since the
    // observer also learns the side from the field name.
    write_lines(kov, debit, "K_FT");
    write_lines(tart, credit, "T_FT");
  }
  // Done after the block, when the locks are released and the own areas given back, so the alias
  // shows the STORNO mark and the note just written.
  tetel_alias().refresh();
  return uj;
}

// The screen side of the reversal: shows the entry, asks for consent, takes the new dates and
// numbers and passes them to storno_rogzit, which checks the entry again under its lock. False
// means that nothing was reversed.
bool STORNO() {
  WorkArea& tetel = tetel_alias();
  const std::string naplo = alltrim(text(tetel, "NAPLO"));
  framework::ScopedWindow window(framework::WindowSpec{.title = journal_title(naplo)});
  services::FEJRESZ(naplo);
  services::FEJRESZKIIR(naplo);
  FELTOLT();
  KONTIR_TBROWSE(kKontirTop, "kirak", "HUF");
  // Only an explicit "I" goes on; any other key leaves before anything is asked.
  if (framework::W_KERDES(22, "Kéri a teljes stornót erre könyvelési tételre?"_852, "IN") != MenuKey("I"))
    return false;
  framework::W_UZENET(22, "Az adatrögzítés után a bizonylat nem módosítható!!!"_852);

  const bool category = !blank(text(tetel, "AFAMOD"));
  const std::string old_kelte = alltrim(text(tetel, "KELTE"));
  const std::string old_konyveles = alltrim(text(tetel, "KONYVELES"));
  StornoAdat adat = storno_alap();
  for (;;) {
    // The form starts from `adat`, which after the first round holds what was typed, so choosing
    // to modify brings back the user's values and not the old entry's.
    Value kelte = date_value(adat.kelte), konyveles = date_value(adat.konyveles), teljdat = date_value(adat.teljdat),
          afadat = date_value(adat.afadat);
    Value bizszam(padr(adat.bizszam, 30)), hivszam(padr(adat.hivszam, 30));
    framework::Form form;
    form.field(4, 15, "", kelte).valid([&](rt::widgets::Get& g) {
      return !date_of(g.buffer_value()).empty() && ELL21(g.buffer_value(), old_kelte);
    });
    form.field(5, 15, "", konyveles).valid([&](rt::widgets::Get& g) {
      return ELL21(g.buffer_value(), old_konyveles) && services::ELL2(g.buffer_value().as_date());
    });
    form.field(7, 15, "", bizszam);
    form.field(8, 15, "", hivszam).picture("@!");
    // Both dates are offered only for an entry with AFAMOD filled. Otherwise the values taken from
    // the old entry by storno_alap go on unchanged.
    if (category) {
      form.field(4, 68, "", teljdat).valid([](rt::widgets::Get& g) { return !date_of(g.buffer_value()).empty(); });
      form.field(5, 68, "", afadat);
    }
    framework::GENERAL_READ(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) return false;
    adat = {date_of(kelte), date_of(konyveles), date_of(teljdat), date_of(afadat), alltrim(bizszam.as_text()),
            upper_trim(hivszam.as_text())};
    bool again = false;
    for (const std::string& warning : storno_figyelmeztetesek(adat)) {
      framework::W_UZENET(22, warning);
      // A warning does not forbid the reversal: "I" returns to the form, any other answer accepts
      // the data as typed.
      if (framework::W_KERDES(22, "Módosít?"_852, "IN") == MenuKey("I")) {
        again = true;
        break;
      }
    }
    if (!again) break;
  }
  return storno_rogzit(adat, kepernyo_uzenet()).has_value();
}

// ---- The journal move -----------------------------------------------------------------------------

bool naplo_athelyez(std::string_view cel_naplo, const Uzenet& uzen) {
  // Moves the entry in hand by rewriting its NAPLO field. The refusals come first and leave the
  // entry as it was. The messages about the reference come after the write: they ask for a check,
  // but the move stands and the result is true.
  const std::string cel = upper_trim(cel_naplo);
  tetel_alias();  // opened in the posting function's name when nothing has it open
  const std::string id = entry_in_hand();
  if (naplo_jog(cel) != '1') {
    uzen("A választott naplóra nincs könyvelési jogosultsága."_852);
    return false;
  }
  std::string forras, hivszam;
  {
    framework::OwnerScope tables("KONYVEL.NAPLOMODOSITAS");
    WorkArea& tetel = own_tetel(tables);
    EntryLock lock(tetel, id);
    if (!find_entry(tetel, id)) {
      uzen(std::string(kTorolveMeanwhile));
      return false;
    }
    forras = upper_trim(text(tetel, "NAPLO"));
    hivszam = upper_trim(text(tetel, "HIVSZAM"));
    const char from = kind_of(forras), to = kind_of(cel);
    const std::string afamod = upper_trim(text(tetel, "AFAMOD"));
    // Between journals of one kind the move is free. The rules below concern only a change of
    // kind.
    if (from != to) {
      if (from == 'V' && upper_trim(text(tetel, "KONYVTIPUS")) != "S") {
        uzen("Nyitó/záró bizonylat nem helyezhető át más típusú naplóba."_852);
        return false;
      }
      if (!afamod.empty()) {
        if (to == 'B') {
          uzen("ÁFA kategória kitöltött, cél naplónak Bank napló nem választható."_852);
          return false;
        }
        // The first letter of AFAMOD binds the entry: with 'E' it may not go to an S journal, with
        // another letter it may not go to an E journal. A move between E and S is refused with
        // either. An entry coming from V follows the same letter rule.
        const bool sales = afamod[0] == 'E';
        if ((from == 'E' && to == 'S') || (from == 'S' && to == 'E') || (to == 'S' && sales) || (to == 'E' && !sales)) {
          uzen("Az áthelyezés nem kérhető az ÁFA kategória miatt."_852);
          return false;
        }
      }
    }
    rt::dbf::workspace().select(tetel.number());
    framework::REC_LOCK();
    tetel.put("NAPLO", Value(padr(cel, 3)));
    tetel.commit();
    tetel.unlock();
    if (from != to && !hivszam.empty()) {
      rt::dbf::AreaIndex& index = framework::area_index(tetel);
      index.set_order("hivszam");
      // The tag reads upper(HIVSZAM) + kind, so the key of one kind is the padded reference and its letter.
      if (index.seek(padr(hivszam, 30) + std::string(1, from), true))
        uzen("Az áthelyezésre kerülő tétel hivatkozására a forrás naplóban ("_852 + forras +
             ") több könyvelési tétel szerepel.;A hivatkozásnak naplónként egyedinek kell lennie, kérem ellenőrizze!"_852);
      std::set<std::string> partners;
      // The moved entry is now among those under this key, so its partner is counted too. The set
      // keeps different codes once each: two or more mean that the reference is shared by several
      // partners. A blank code counts as one of them.
      const std::string key = padr(hivszam, 30) + std::string(1, to);
      for (bool on = index.seek(key, true); on && !tetel.eof() && index.current_key() == key; tetel.skip())
        partners.insert(upper_trim(text(tetel, "KOD")));
      if (partners.size() > 1)
        uzen("A cél naplón belül egy hivatkozás kizárólag egy partner kódhoz tartozhat.;Módosítani kell vagy a hivatkozást vagy a partner kódot!"_852);
    }
  }
  tetel_alias().refresh();
  return true;
}

bool NAPLOMODOSITAS() {
  WorkArea& tetel = tetel_alias();
  auto& s = rt::term::screen();
  const std::string naplo = alltrim(text(tetel, "NAPLO"));
  s.say(25, 2, "A könyvelési tétel"_852);
  s.say(26, 2, naplo);
  s.say(27, 2, "naplóban szerepel."_852);
  const std::string cel = masterdata::NAPLOVAL(masterdata::JournalPicking::journal_move_target);
  // Choosing nothing, or the journal the entry is already in, ends without a write. The comparison
  // ignores case and outer blanks.
  if (blank(cel) || upper_trim(cel) == upper_trim(naplo)) return false;
  return naplo_athelyez(cel, kepernyo_uzenet());
}

// ---- The journal browse ---------------------------------------------------------------------------

void entry_columns(rt::widgets::Browse& browse, WorkArea& tetel, int number_width) {
  // The cells read the table when they are painted, through a captured reference, so the area must
  // outlive the browse. The order of the columns matters to JournalBrowse: kRendek names them by
  // their number counted from 1.
  const auto column = [&browse](const char* heading, int width, std::function<std::string()> value) {
    framework::add_text_column(browse, heading, width, std::move(value));
  };
  column("Azon.", 6, [&tetel] { return text(tetel, "TAZON"); });
  column("Biz. kelte", 10, [&tetel] { return shown_date(text(tetel, "KELTE")); });
  column("Könyvelés", 10, [&tetel] { return shown_date(text(tetel, "KONYVELES")); });
  column("Esemény", 20, [&tetel] { return rt::core::left(text(tetel, "SZOVEG"), 20); });
  column("Bizonylat szám", number_width,
         [&tetel, number_width] { return rt::core::left(text(tetel, "BIZSZAM"), number_width); });
  column("Hivatkozás", number_width,
         [&tetel, number_width] { return rt::core::left(text(tetel, "HIVSZAM"), number_width); });
  framework::entry_browse_look(browse);
}

namespace {

//! The orders of the browse: the tag of one journal and the tag of the all-journals view, and
//! the column the key search runs in.
struct Rend {
  const char* naplo_tag;
  const char* osszes_tag;
  int key_column;
};
// The third number is the place of the column in entry_columns; column 4, the text, has no order.
// The first row is the one a browse opens with. next_order steps with a fixed 5, so a row added
// here needs that number changed as well.
constexpr Rend kRendek[] = {{"ntazon", "tazon", 1},
                            {"nkelte", "kelte", 2},
                            {"nkonyveles", "konyveles", 3},
                            {"nbizszam", "bizszam", 5},
                            {"nhivszam", "hivszam", 6}};

//! Exchange-difference postings carry these document types.
bool exchange_difference(std::string_view biztip) {
  const std::string t = upper_trim(biztip);
  return t == "N" || t == "V" || t == "X" || t == "Y";
}

// The browse of one chosen journal, or of all when its kind is 'X'. `run` sets the order with the
// journal as its scope, then each key goes through on_key to a handler. A handler that opened
// another screen returns through `back` or `to_bottom`, which set the order and scope again before
// the rows are drawn.
class JournalBrowse {
 public:
  JournalBrowse(WorkArea& tetel, KonyvelesState& k)
      : tetel_(tetel), k_(k), naplo_(k.naplo), all_(kind_of(k.naplo) == 'X'), browse_(2, 2, 21, 96) {}

  void run() {
    // The order and its scope come before go_top, so the first record is the first of this journal
    // and not of the table.
    set_order(0);
    tetel_.go_top();
    entry_columns(browse_, tetel_, 17);
    browse_.cargo = framework::BrowseCargo::for_table(1, 0);
    framework::attach_table(browse_, tetel_);
    build_bar();
    recount();
    draw();
    framework::run_browse({.browse = &browse_,
                           .bar = &bar_,
                           .before_wait = [this] { info(); framework::KULCSKIIR(browse_, search_, look_); },
                           .on_key = [this](const MenuKey& key) { return on_key(key); }});
    clear_scope();
  }

 private:
  // The journal tags begin with the journal on 3 characters. Padding makes the scope exact: "S1 "
  // leaves out "S12". In the view of all journals there is nothing to prefix.
  std::string prefix() const { return all_ ? std::string() : padr(naplo_, 3); }

  void set_order(int index) {
    rend_ = index;
    rt::dbf::AreaIndex& ix = framework::area_index(tetel_);
    ix.set_order(all_ ? kRendek[index].osszes_tag : kRendek[index].naplo_tag);
    // Both ends of the scope are the same prefix, which keeps the keys beginning with this
    // journal. The scope belongs to the order just set, so it is given again at each change of
    // order.
    if (ix.order()) ix.order()->set_scope(all_ ? std::nullopt : std::optional<std::string>(prefix()),
                                          all_ ? std::nullopt : std::optional<std::string>(prefix()));
  }
  void clear_scope() {
    rt::dbf::AreaIndex& ix = framework::area_index(tetel_);
    if (ix.order()) ix.order()->set_scope(std::nullopt, std::nullopt);
  }

  void build_bar() {
    const char kind = kind_of(naplo_);
    // Inactive items depend on the kind of the journal and on the petty-cash folder. The handlers
    // of Alt-I and Alt-P test the same conditions once more, so the keys do nothing where the item
    // is not active.
    bar_ = {{.text = "[Kimenő számlák importálása(Alt-I)]"_852, .key = keys::K_ALT_I, .active = kind == 'E'},
            {.text = "[Pénztárbizonylat használata be/ki(Alt-P)]"_852, .key = keys::K_ALT_P,
             .active = kind == 'P' && !k_.hazipenztar.empty()},
            {.text = "[Új tétel(Ins)]"_852, .key = keys::K_INS},
            {.text = "[Kiválaszt(Enter)]"_852, .key = keys::K_ENTER},
            {.text = "[Stornó(F3)]"_852, .key = keys::K_F3},
            {.text = "[Napló módosítás(F4)]"_852, .key = keys::K_F4},
            {.text = "[Számla gyorskereső(Alt-X)]"_852, .key = keys::K_ALT_X},
            {.text = "[Keresés(Alt-K)]"_852, .key = keys::K_ALT_K},
            {.text = "[Gyors rögz. be/ki(Alt-R)]"_852, .key = keys::K_ALT_R, .highlighted = k_.gyors},
            {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
    framework::fill_bar_rows(bar_);
  }

  //! The quick-entry item, lit while quick entry is on.
  MenuItem& gyors_item() {
    // The result is used without a test for the end, so build_bar must have run and must keep an
    // Alt-R item in the bar.
    return *std::find_if(bar_.begin(), bar_.end(), [](const MenuItem& m) { return m.key == MenuKey(keys::K_ALT_R); });
  }

  //! The frame, the title, the rule and the bar: what a screen of an entry leaves behind it.
  void draw() {
    auto& s = rt::term::screen();
    s.fill(1, 1, s.max_row() - 1, s.max_col() - 1, ' ', rt::term::attr_of(framework::MSZIN(1)));
    title_line(journal_title(naplo_), "W/G");
    s.say(22, 1, std::string(static_cast<std::size_t>(s.max_col() - 1), '\xC4'));
    gyors_item().highlighted = k_.gyors;
    framework::MENUSOR(bar_, "defaultszurke", true);
    browse_.configure();
    browse_.refresh_all();
  }

  //! The information of the current entry under the browse.
  void info() {
    auto& s = rt::term::screen();
    const int width = s.max_col() - 3;
    // Rows 25 to 40 are blanked before each wait, so a longer text of the previous entry leaves
    // nothing behind. On an empty journal the area stays blank.
    for (int row = 25; row <= 40; ++row) s.say(row, 2, std::string(static_cast<std::size_t>(width), ' '));
    if (tetel_.eof()) return;
    std::vector<std::string> lines;
    lines.push_back(text(tetel_, "NAPLO"));
    // One state line at most is shown for the three cases: a reversed entry first, then a
    // correcting one, and only an ordinary entry shows the name of its document type.
    if (!blank(text(tetel_, "STORNO"))) lines.push_back("Stornozott bizonylat"_852);
    else if (!blank(text(tetel_, "ST_TT"))) lines.push_back("Javító bizonylat"_852);
    else lines.push_back(masterdata::BIZTIPNEV(alltrim(text(tetel_, "BIZTIP"))));
    if (!blank(text(tetel_, "SZAZON"))) lines.push_back("Importált számla"_852);
    const std::string afamod = upper_trim(text(tetel_, "AFAMOD"));
    if (afamod == "BF" || afamod == "BK")
      lines.push_back(masterdata::KODNEV("afakat", Value(afamod)).value_or(std::string()));
    if (!blank(text(tetel_, "ARFTAZON")))
      lines.push_back("Árfolyam különbözet könyvelve: "_852 + alltrim(text(tetel_, "ARFTAZON")));
    const std::string note = framework::SZMEMO(text(tetel_, "NOTESZ"), width);
    if (!note.empty()) lines.push_back(note);
    for (const std::string& name : filter_names(text(tetel_, "TAZON"))) lines.push_back(name);
    // Printing starts at row 26 and stops after row 40, so fifteen lines fit and the rest are
    // dropped. The filter names come last and are the first to be lost.
    int row = 26;
    for (const std::string& line : lines) {
      if (row > 40) break;
      s.say(row++, 2, padr(line, width));
    }
  }

  std::vector<std::string> filter_names(const std::string& id) {
    std::vector<std::string> out;
    // Names of the filters attached to an entry: TETSZURO is walked by entry id and each code is
    // looked up in SZUROK. If either table is not open the list is empty, and a code without a
    // record is passed over. The selected area is put back on leaving.
    framework::KeepSelection keep;
    WorkArea* tetszuro = rt::dbf::workspace().find("TETSZURO");
    WorkArea* szurok = rt::dbf::workspace().find("SZUROK");
    if (!tetszuro || !szurok) return out;
    rt::dbf::AreaIndex& index = framework::area_index(*tetszuro);
    index.set_order("tazon");
    framework::area_index(*szurok).set_order("kod");
    for (bool on = index.seek(id, true); on && !tetszuro->eof() && text(*tetszuro, "TAZON") == id; tetszuro->skip())
      if (framework::area_index(*szurok).seek(text(*tetszuro, "KOD"), true)) out.push_back(alltrim(text(*szurok, "NEV")));
    return out;
  }

  void recount() { framework::follow_table_position(browse_, tetel_); }
  KeyOutcome to_bottom() {
    // Used where the entry in hand may no longer be in the journal, after a deletion, a move or an
    // import. The order is set again first, so that the bottom is the last entry of this journal.
    set_order(rend_);
    browse_.go_bottom();
    recount();
    return KeyOutcome::redraw;
  }
  //! After an entry screen: everything drawn again, the browse on the entry the table stands on.
  KeyOutcome back(std::uint32_t from) {
    // What ran meanwhile may have set another order on the alias, which drops the scope.
    set_order(rend_);
    draw();
    // When the table stands on no record, there is no entry to return to and the browse starts
    // from the top. Otherwise it is settled on the current record, `from` being the one it stood
    // on before.
    if (tetel_.eof()) {
      browse_.go_top();
    } else {
      framework::MAKESTABLE(browse_, from, tetel_.recno(), &tetel_);
    }
    recount();
    return KeyOutcome::redraw;
  }

  // True means refused, with the message already shown. Only the right '1' may write; '0' and the
  // higher digits may not.
  bool refuse_without_right() {
    if (k_.jog == '1') return false;
    framework::W_UZENET("Az adott naplóra nincs könyvelési jogosultsága."_852);
    return true;
  }

  KeyOutcome new_entries() {
    // The view of all journals has no single journal to post into, so the browse closes and
    // KONYVELES asks for a journal again.
    if (all_) return KeyOutcome::close;
    if (refuse_without_right()) return KeyOutcome::handled;
    const std::uint32_t from = tetel_.recno();
    bool bottom = false;
    // Entries are typed one after another. An interrupted one always ends the loop. After a
    // finished or deleted one it goes on only in quick entry. A deletion outside quick entry sends
    // the browse to the bottom.
    for (;;) {
      const int kind = kind_of(naplo_) == 'P' && k_.penztarbiz ? 4 : 1;
      // A cash voucher is written first; the line editor then goes on with it as the entry in
      // hand, which the voucher posting left the browse's table standing on.
      std::optional<EntryInHand> in_hand;
      if (kind == 4) {
        // No voucher written means no entry to go on with, so the loop ends before the line editor
        // opens. `in_hand` lives for one round only, and the next voucher sets its own.
        if (!PSORSZAM(k_.hazipenztar, k_.penztarak, naplo_, k_.penztar_oldal)) break;
        in_hand.emplace(k_.uj_tazon);
      }
      services::FEJRESZ(naplo_);
      const std::string result = KONTIROZ(kind);
      if (result == "ok") {
        const char fajta = kind_of(naplo_);
        if (fajta == 'E' || fajta == 'S') KP_KIEGY("uj");
        if (fajta == 'P') KP_KEREKITES();
      }
      if (result == "megszakitotta") break;
      if (result == "torolt" && !k_.gyors) bottom = true;
      if ((result == "ok" || result == "torolt") && !k_.gyors) break;
    }
    draw();
    if (bottom) return to_bottom();
    return back(from);
  }

  //! Alt-P: the cash-voucher mode on or off, in a cash journal with a petty-cash folder.
  KeyOutcome cash_voucher_mode() {
    if (kind_of(naplo_) != 'P' || k_.hazipenztar.empty()) return KeyOutcome::handled;
    // An open desk is needed only for switching the mode on; switching it off is always possible.
    if (!k_.penztarbiz && k_.penztarak.empty()) {
      framework::W_UZENET("Nincs Ft pénztár nyitva;a funció nem hívható."_852);
      return KeyOutcome::handled;
    }
    k_.penztarbiz = !k_.penztarbiz;
    return KeyOutcome::handled;
  }

  KeyOutcome open_entry() {
    if (tetel_.eof()) return KeyOutcome::handled;
    // Opening needs less than writing: only '0' is refused here, while new entries and the
    // reversal ask for '1'.
    if (k_.jog == '0') {
      framework::W_UZENET("Az adott naplóra nincs könyvelési jogosultsága."_852);
      return KeyOutcome::handled;
    }
    const std::uint32_t from = tetel_.recno();
    const std::string id = text(tetel_, "TAZON");
    const EntryInHand in_hand(id);
    const std::string own = alltrim(text(tetel_, "NAPLO"));
    if (exchange_difference(text(tetel_, "BIZTIP")))
      framework::W_UZENET("Árfolyam különbözet könyvelési tétel (csak figyelmeztetés)."_852);
    // An entry without a currency gets HUF stored before it is opened. The write goes through an
    // own area under the entry lock, so the browse's alias has to be refreshed to see it.
    if (blank(text(tetel_, "DNEM"))) {
      framework::OwnerScope tables("KONYVEL.KONYVELES.DNEM");
      write_entry(own_tetel(tables), id, {{"DNEM", Value(std::string("HUF"))}});
      tetel_.refresh();
    }
    // In the view of all journals the state holds the 'X' journal, so the entry's own one is put
    // in for the line editor and the settlement offer. It must be set back on every way out,
    // before the browse is drawn again.
    k_.naplo = own;
    title_line(journal_title(own), "W/G");
    services::FEJRESZ(own);
    const std::string result = KONTIROZ(2);
    // The settlement offer looks at the entry's own journal, so the browse's comes back after it.
    if (result == "ok") KP_KIEGY("mod");
    k_.naplo = naplo_;
    if (result == "torolt") {
      draw();
      return to_bottom();
    }
    return back(from);
  }

  KeyOutcome reverse() {
    if (tetel_.eof()) return KeyOutcome::handled;
    if (refuse_without_right()) return KeyOutcome::handled;
    const std::uint32_t from = tetel_.recno();
    const EntryInHand in_hand(text(tetel_, "TAZON"));
    // STORNO is asked only when storno_engedelyezett allows it. After success the browse stays on
    // the reversed entry, which now shows its mark; refusal or cancelling goes through the full
    // return.
    if (storno_engedelyezett() && STORNO()) {
      draw();
      recount();
      return KeyOutcome::redraw;
    }
    return back(from);
  }

  KeyOutcome move() {
    if (tetel_.eof()) return KeyOutcome::handled;
    const std::uint32_t from = tetel_.recno();
    const EntryInHand in_hand(text(tetel_, "TAZON"));
    // A moved entry has left this journal's scope, so the browse cannot stay on it and goes to the
    // bottom. The right to the target journal is checked in naplo_athelyez.
    if (NAPLOMODOSITAS()) {
      draw();
      return to_bottom();
    }
    return back(from);
  }

  //! Alt-I: the invoice import, only where the item is active (a sales journal) and only for a
  //! user who may post into the journal, as Ins asks: the import writes entries.
  KeyOutcome import_invoices() {
    if (all_ || kind_of(naplo_) != 'E') return KeyOutcome::handled;
    if (refuse_without_right()) return KeyOutcome::handled;
    SZLAIMP();
    draw();
    return to_bottom();
  }

  KeyOutcome next_order() {
    // Goes to the next row of kRendek and from the fifth back to the first. The key search moves
    // to the column of the new order, and the browse restarts at the top because the old row has
    // no matching place.
    set_order((rend_ + 1) % 5);
    framework::move_key_search(browse_, kRendek[rend_].key_column, search_, look_);
    browse_.go_top();
    recount();
    return KeyOutcome::redraw;
  }

  KeyOutcome on_key(const MenuKey& got) {
    // Events that are neither a key code nor a letter are swallowed here, so the switch and the
    // key search below see only real keys.
    if (!got.is_code() && !got.is_letter()) return KeyOutcome::handled;
    const int key = got.code();
    switch (key) {
      case keys::K_ESC: return KeyOutcome::close;
      case keys::K_INS: return new_entries();
      case keys::K_ENTER: return open_entry();
      case keys::K_F3: return reverse();
      case keys::K_F4: return move();
      case keys::K_ALT_K: {
        const std::uint32_t from = tetel_.recno();
        // TETELKERES gives back the record and the order but not the scope, so the return through
        // `back` is needed even when nothing was found.
        TETELKERES();
        return back(from);
      }
      case keys::K_ALT_R:
        // Switching quick entry on starts typing at once; switching it off only redraws the bar.
        // The flag is in the shared state, so it stays on for the next journal chosen.
        k_.gyors = !k_.gyors;
        if (k_.gyors) return new_entries();
        draw();
        return KeyOutcome::redraw;
      case keys::K_ALT_I: return import_invoices();
      case keys::K_ALT_X:
        SZLA_KERES();
        return KeyOutcome::redraw;
      case keys::K_ALT_P: return cash_voucher_mode();
      case keys::K_TAB:
      case keys::K_LEFT:
      case keys::K_RIGHT: return next_order();
      default: break;
    }
    // Any other key belongs to the key search. The journal prefix is passed along because the keys
    // of the journal tags begin with it, while the user types only what follows.
    return framework::key_search_key(browse_, tetel_, search_, key, prefix(), look_);
  }

  WorkArea& tetel_;
  // A reference to the state of KONYVELES, so the quick-entry and cash-voucher modes set here
  // outlive this browse.
  KonyvelesState& k_;
  // A copy of its own, since open_entry changes the journal in the state for a while and restores
  // it from here.
  const std::string naplo_;
  const bool all_;
  rt::widgets::Browse browse_;
  framework::Menu bar_;
  framework::KeySearchLook look_{.row = 23};
  std::string search_;
  // Index into kRendek of the current order, needed to set the same order again after another
  // screen has changed it.
  int rend_ = 0;
};

}  // namespace

framework::EntryPoint<void()> SZLAIMP("SZLAIMP");

// The entry of the posting function: checks that a year exists, builds the state, opens the tables
// for the whole session, and then alternates between the journal choice and the browse of the
// chosen journal until none is chosen.
void KONYVELES() {
  framework::TraceFrame frame("KONYVELES");
  framework::ScopedWindow window(framework::WindowSpec{.title = "Könyvelés"_852});
  framework::KEPERNYO(1, "Könyvelés"_852);
  {
    // The year table is needed only for this test, so it has a scope of its own and is given back
    // before the session's tables are opened.
    framework::OwnerScope probe("KONYVEL.KONYVELES.EVEK");
    WorkArea& evek = probe.open("evek");
    evek.go_top();
    if (evek.eof()) {
      framework::W_UZENET("Szerviz feladatok - nyitó mérleg, de legalább a nyitó év megadása szükséges."_852);
      return;
    }
  }
  // The order of these three matters on leaving: locals are destroyed in reverse, so the tables
  // are given back first, then the state scope ends, and `k`, which it refers to, goes last.
  KonyvelesState k;
  KonyvelesStateScope scope(k);
  framework::OwnerScope tables(kOwner);
  for (const char* table : {"anal_fej", "afaan", "naplo", "tetel", "szamla", "tart", "kov", "biztip", "vsz",
                            "tetszuro", "szurok"})
    tables.open(table);
  framework::area_index("SZUROK").set_order("kod");
  naplo_allapot(k);
  // The pointer is used without a test because "tetel" was opened just above; that name must stay
  // in the list. The browse also looks up TETSZURO and SZUROK by alias among these tables.
  WorkArea& tetel = *rt::dbf::workspace().find("TETEL");

  for (;;) {
    title_line("Könyvelés - Napló választás"_852);
    const std::string naplo = masterdata::NAPLOVAL(masterdata::JournalPicking::posting_browse);
    if (blank(naplo)) break;
    k.naplo = upper_trim(naplo);
    k.jog = naplo_jog(k.naplo);
    // Each journal gets a new browse, with its order, search text and position starting afresh,
    // while `k` carries the modes from one journal to the next.
    JournalBrowse(tetel, k).run();
  }
  // Whatever order the alias was left in, it must not keep one journal's scope once the browsing
  // is over.
  rt::dbf::AreaIndex& ix = framework::area_index(tetel);
  if (ix.order()) ix.order()->set_scope(std::nullopt, std::nullopt);
}

}  // namespace posting
