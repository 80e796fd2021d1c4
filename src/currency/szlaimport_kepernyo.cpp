// The invoice import's screens: the import menu, the invoice list and the review of one invoice
// (szlaimport.h). Every value they show and every write comes from the stages without a screen.
#include <sys/stat.h>

#include <filesystem>
#include <variant>

#include "currency/shared.h"
#include "currency/szlaimport.h"
#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/helpers.h"
#include "framework/inifile.h"
#include "framework/kodbe.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/esemeny.h"
#include "masterdata/fizmod.h"
#include "masterdata/vsz.h"
#include "posting/konyvel.h"
#include "posting/konyvel_kp.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_nyelv.h"
#include "vat/afa_xml.h"

namespace currency {

namespace {

using namespace rt::core::literals;
namespace keys = rt::term;
using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;

bool yes(const MenuKey& answer) { return answer == MenuKey("I"); }

// An eight-character date such as 20240315 becomes 2024.03.15; anything else, an empty date
// included, is padded to ten characters, so the columns that follow it on the header row keep
// their place.
std::string datum_kep(const std::string& d) {
  return d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : padr(d, 10);
}

using shared::ids_text;

// ---- Deleting an import file -------------------------------------------------------------------

//! Only a regular file ending in ".xml" right in the import folder, not reached through a link:
//! the chooser may leave the folder, and a table of the books must not go this way.
bool torolheto(const std::string& file, const std::string& folder) {
  namespace fs = std::filesystem;
  // lstat looks at the name itself, where stat would follow a symbolic link and report its target
  // as a regular file. An empty folder is refused first, since there would be nothing to compare
  // the file's place with.
  struct stat st {};
  if (folder.empty() || ::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const fs::path p(file);
  if (rt::core::upper(p.extension().string()) != ".XML") return false;
  std::error_code ec;
  // canonical resolves links and ".." in both paths, so the comparison is of real folders and not
  // of spellings. Both calls share one error code: if the second succeeds it clears an error of
  // the first, but then `in` is empty and cannot equal `home`. The folder setting is in code page
  // 852 and needs converting before the file system sees it.
  const fs::path in = fs::canonical(p.parent_path(), ec);
  const fs::path home = fs::canonical(fs::path(rt::core::cp852_to_utf8(folder)), ec);
  return !ec && in == home;
}

void import_file_torlese() {
  const std::string folder = vat::FILE_HOLVAN("importszla");
  const auto file = framework::OPENFILE("A törlendő import file kiválasztása"_852, folder, "xml");
  if (!file || file->empty()) return;
  if (!torolheto(*file, folder)) {
    framework::W_UZENET("Csak az import mappa .xml állománya törölhető."_852);
    return;
  }
  // The chosen path is UTF-8 for the file system, so it is converted just for the question. The
  // question comes after torolheto, and the same unconverted path then goes to the removal.
  if (!yes(framework::W_KERDES(22, rt::core::utf8_to_cp852(*file) + ";" + "Kéri a file törlését?"_852))) return;
  std::error_code ec;
  std::filesystem::remove(*file, ec);
}

// ---- The review ----------------------------------------------------------------------------------

constexpr const char* kImportAmountPicture = "99999,999,999.99";

// The picture is 16 characters long, the same as the width of the three amount columns in the item
// browse: 1234567.5 shows as 1,234,567.50 with four blanks before it. A longer picture needs wider
// columns.
std::string osszeg(double v) { return rt::core::transform(Value::number(v, 2), kImportAmountPicture); }

//! The rate of a rate code in per cent from the code table, "" when 0 or unknown.
std::string kulcs_szazalek(const std::string& afakulcs) {
  const double rate = std::atof(afakulcs.c_str());
  return rate == 0 ? std::string() : rt::core::str(rate, 3, 0) + "%";
}

//! The partner of a valid code shown and taken into the review.
void VEVOKIIR(const std::string& code, Attekintes& a) {
  framework::OwnerScope tables("SZLAIMP.VEVOKIIR");
  rt::dbf::WorkArea& vsz = tables.open("vsz", framework::data_state().PATH1, "SI_VEVOKIIR");
  framework::area_index(vsz).set_order("kod");
  // A code not found leaves the review untouched, its old code included, because nothing is
  // assigned before this test. The key is upper-cased and padded to ten characters to match the
  // `kod` order.
  if (!framework::area_index(vsz).seek(padr(rt::core::upper(code), 10), true)) return;
  a.kod = code;
  a.vevonev = alltrim(vsz.get("NEV").as_text());
  a.irsz = alltrim(vsz.get("IRSZ").as_text());
  a.varos = alltrim(vsz.get("VAROS").as_text());
  a.utca = alltrim(vsz.get("UTCA").as_text());
}


// The review screen of one invoice. It works on the caller's Attekintes by reference: F1 and Enter
// change it, F10 checks and posts it as it stands, and an F10 that is refused returns to the
// browse with the edits kept. Both referenced objects must outlive it.
class Attekinto {
 public:
  Attekinto(Attekintes& a, const ImportBeallitas& b) : a_(a), b_(b) {}

  //! The review; true when the invoice was written.
  bool run() {
    auto& s = rt::term::screen();
    framework::ScopedWindow window({.title = "Kimenő számlák importja"_852});
    fej();
    const int top = 12;
    rt::widgets::Browse browse(top, 1, s.max_row() - 3, s.max_col() - 2);
    struct Oszlop {
      const char* heading;
      int width;
      std::function<std::string(const TetelSor&)> value;
    };
    // The order of this list fixes the column numbers kKod and kKat below, so a column put in
    // before "Kkód" or between the two means changing them as well.
    const std::vector<Oszlop> oszlopok = {
        {"Tétel", 20, [](const TetelSor& r) { return rt::core::left(r.nev, 20); }},
        {"Nettó érték", 16, [](const TetelSor& r) { return osszeg(r.netto); }},
        {"Bruttó érték", 16, [](const TetelSor& r) { return osszeg(r.brutto); }},
        {"ÁFA", 4, [](const TetelSor& r) { return kulcs_szazalek(r.afakulcs); }},
        {"ÁFA érték", 16, [](const TetelSor& r) { return osszeg(r.afa); }},
        {"Kkód", 4, [](const TetelSor& r) { return r.kkod; }},
        {"ÁFA kat.", 8, [](const TetelSor& r) { return r.afamod; }},
    };
    for (const Oszlop& o : oszlopok) {
      rt::widgets::BrowseColumn c;
      c.heading = rt::core::utf8_to_cp852(o.heading);
      c.width = o.width;
      // The row is looked up through sor() at the moment of painting, so an edited value shows on
      // the next redraw. The getter and the width are copied into the closure, which leaves it
      // independent of the loop variable.
      c.value = [this, &browse, value = o.value, w = o.width] { return Value(padr(value(sor(browse)), w)); };
      browse.add_column(std::move(c));
    }
    browse.set_heading_separator("─"_852);
    browse.set_column_separator(" ");
    // One position more than there are items, for the sum row: three items give positions 1 to 4,
    // and sor() answers position 4 with `osszesen`. An invoice without items still has that one
    // row. The cargo must be in place before the cursor moves, since sor() reads its position.
    framework::BrowseCargo cargo = framework::BrowseCargo::for_array(static_cast<long long>(a_.sorok.size() + 1));
    cargo.cell_mode = true;
    browse.cargo = cargo;
    framework::attach_array(browse);
    // It starts on the sum row in the posting-code column.
    browse.go_bottom();
    while (browse.col_pos() < kKod) browse.right();

    framework::Menu bar = {{.text = "[Számla fej adatok(F1)]"_852, .key = keys::K_F1},
                           {.text = "[Kontirkód/ÁFA kategória(Enter)]"_852, .key = keys::K_ENTER},
                           {.text = "[Lekönyvel(F10)]"_852, .key = keys::K_F10},
                           {.text = "[Kilép feldolgozás nélkül(Esc)]"_852, .key = keys::K_ESC}};
    framework::MENUSOR(bar, "defaultszurke", true, false);
    bool written = false;
    framework::BrowseScreen screen{.browse = &browse, .bar = &bar};
    screen.on_key = [&](const MenuKey& key) -> KeyOutcome {
      if (!key.is_code()) return KeyOutcome::handled;
      switch (key.code()) {
        case keys::K_ESC: return KeyOutcome::close;
        case keys::K_F1:
          MODOSIT();
          fej();
          return KeyOutcome::redraw;
        case keys::K_ENTER:
          GAZDESEMKOD(browse);
          return KeyOutcome::redraw;
        case keys::K_F10:
          // A false here covers a failed check, a declined question and a refusal by the write
          // itself; the screen stays open in each case, and the header is drawn again.
          if (lekonyvel()) {
            written = true;
            return KeyOutcome::close;
          }
          fej();
          return KeyOutcome::redraw;
        // Left and Right move only between the posting code and the category.
        case keys::K_LEFT:
          // The key is reported as handled even when the cursor stays, so the browse's own
          // movement does not take it into the amount columns, where the Enter form has no field.
          if (browse.col_pos() == kKat) browse.left();
          return KeyOutcome::handled;
        case keys::K_RIGHT:
          if (browse.col_pos() == kKod) browse.right();
          return KeyOutcome::handled;
        default: return KeyOutcome::ignored;
      }
    };
    framework::run_browse(screen);
    return written;
  }

 private:
  // Column numbers counted from 0 in run()'s list, used for the cursor limits and for placing the
  // Enter form over its cells.
  static constexpr int kKod = 5, kKat = 6;

  //! The row under the cursor: an item, or the sum row after the last.
  TetelSor& sor(rt::widgets::Browse& browse) {
    // Positions count from 1 and the vector from 0, so position 1 is sorok[0]. Whatever lies
    // outside the items falls to the sum row. The result is a reference into a_, so a write
    // through it changes the review itself.
    const long long at = framework::browse_cargo(browse)->position;
    if (at >= 1 && at <= static_cast<long long>(a_.sorok.size())) return a_.sorok[static_cast<std::size_t>(at - 1)];
    return a_.osszesen;
  }
  // This compares addresses, not contents, so an item with the same values as the sum row is still
  // told apart from it. It depends on sor() returning a reference and would fail with a copy.
  bool on_sum(rt::widgets::Browse& browse) { return &sor(browse) == &a_.osszesen; }

  void fej() {
    auto& s = rt::term::screen();
    const rt::term::Attr attr = rt::term::attr_of(framework::MSZIN(1));
    // The ten header rows are blanked first, because this runs again after edits and a shorter
    // name or rate would otherwise leave the tail of the longer one on screen.
    for (int r = 1; r <= 10; ++r) s.say(r, 1, rt::core::space(s.max_col() - 2), attr);
    s.say(1, 2, "Számlaszám  : "_852 + a_.bizszam, attr);
    s.say(2, 2, "Hivatkozás  : "_852 + a_.hivszam, attr);
    s.say(3, 2, "Vevő        : "_852 + padr(a_.kod, 10) + " " + rt::core::left(a_.vevonev, 50), attr);
    s.say(4, 16, a_.irsz + " " + a_.varos + " " + a_.utca, attr);
    s.say(5, 2, "Adóig. szám : "_852 + a_.adoig, attr);
    if (!alltrim(a_.cs_adoig).empty()) s.say(5, 40, "Csop. adószám: "_852 + a_.cs_adoig, attr);
    s.say(6, 2, "Esemény     : "_852 + a_.szoveg, attr);
    s.say(7, 2, "Közv. szolg.: "_852 + (a_.kozv ? "I" : "N"), attr);
    std::string dnem = "Dnem        : "_852 + a_.dnem;
    if (a_.dnem != "HUF") {
      dnem += "   Árfolyam : "_852 + alltrim(rt::core::str(a_.arf, 12, 4));
      if (a_.mnb) dnem += "   MNB. árf.: "_852 + alltrim(rt::core::str(a_.mnbarf, 12, 4));
    }
    s.say(8, 2, dnem, attr);
    s.say(9, 2, "Kelte     Teljesítés   ÁFA esed.    Fiz. hat.   Fiz. mód"_852, attr);
    s.say(10, 2, datum_kep(a_.kelte) + " " + datum_kep(a_.teljdat) + "   " + datum_kep(a_.afadat) + "   " +
                     datum_kep(a_.fizhat) + "  " + a_.fizmod, attr);
    if ((a_.tipus == "3" || a_.tipus == "4") && !alltrim(a_.eredeti).empty())
      s.say(1, 50, (a_.tipus == "3" ? "Módosító számla"_852 : "Érvénytelenítő számla"_852) + "  Eredeti számlaszám: "_852 +
                       a_.eredeti, attr);
  }

  //! F1: the header's editable values; Esc discards every edit.
  void MODOSIT() {
    // Editing goes on in a copy. The partner code's check writes name and address into that copy
    // as well, so leaving with Esc drops them together with the typed values.
    Attekintes uj = a_;
    // The texts are padded to their full field width so that the user has room to type: a
    // three-character reference becomes 30 characters here. The trimming after the form undoes it,
    // so the review keeps its values without the blanks.
    uj.hivszam = padr(uj.hivszam, 30), uj.kod = padr(uj.kod, 10), uj.szoveg = padr(uj.szoveg, 60);
    uj.afadat = padr(uj.afadat, 8), uj.fizmod = padr(uj.fizmod, 1);
    framework::ScopedWindow window({.top = 14, .left = 5, .height = 9, .width = 90, .title = "Számla fej adatok"_852});
    framework::Form form;
    form.field(1, 2, "Hivatkozás  :"_852, uj, &Attekintes::hivszam).picture("@!");
    // The code is put back padded to ten characters whether or not it was accepted, which keeps
    // the field's width. The partner's data are loaded after acceptance alone, so a refused code
    // leaves the name and address as they were.
    form.field(2, 2, "Partner kód :"_852, uj, &Attekintes::kod).picture("@!").valid([&](rt::widgets::Get& g) {
      std::string code = g.buffer_value().as_text();
      const bool ok = masterdata::KODGET_PART("I", framework::CodeNamePlace{2, 30, 50}, code, true);
      g.var_put(Value(padr(code, 10)));
      g.update_buffer();
      if (ok) VEVOKIIR(alltrim(code), uj);
      return ok;
    });
    form.field(3, 2, "Esemény     :"_852, uj, &Attekintes::szoveg);
    // Forint invoices get no rate fields, and the central-bank rate has its own further condition.
    // The check on both refuses a negative rate but lets 0 through.
    if (a_.dnem != "HUF") {
      form.field(4, 2, "Árfolyam    :"_852, uj, &Attekintes::arf).picture("99999.9999").valid([](rt::widgets::Get& g) {
        return g.buffer_value().as_number() >= 0;
      });
      if (a_.mnb)
        form.field(5, 2, "MNB. árf.   :"_852, uj, &Attekintes::mnbarf).picture("99999.9999").valid([](rt::widgets::Get& g) {
          return g.buffer_value().as_number() >= 0;
        });
    }
    form.field(6, 2, "ÁFA esed.   :"_852, uj, &Attekintes::afadat).picture("@R 9999.99.99").valid([](rt::widgets::Get& g) {
      const std::string d = alltrim(g.buffer_value().as_text());
      // A date is accepted when it survives the trip to a date value and back unchanged: 20240229
      // does, while 20240230 names no day and cannot come back as itself. An empty date is
      // allowed.
      return d.empty() || rt::core::dtos(rt::core::stod(d)) == d;
    });
    form.field(7, 2, "Fiz. mód    :"_852, uj, &Attekintes::fizmod).picture("@!").valid([](rt::widgets::Get& g) {
      std::string code = g.buffer_value().as_text();
      const bool ok = masterdata::KODGET_FIZMOD("I", framework::CodeNamePlace{7, 20, 30}, code);
      g.var_put(Value(padr(code, 1)));
      g.update_buffer();
      return ok;
    });
    framework::READMODAL(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) return;
    for (std::string* t : {&uj.hivszam, &uj.kod, &uj.szoveg, &uj.afadat, &uj.fizmod}) *t = alltrim(*t);
    a_ = std::move(uj);
  }

  //! Enter: the posting code and category of the row; on the sum row a value goes to every row.
  void GAZDESEMKOD(rt::widgets::Browse& browse) {
    // The reference stays valid through the form because nothing here adds or removes rows. The
    // form edits the copies `kod` and `kat`, so Esc leaves the row unchanged.
    TetelSor& r = sor(browse);
    Value kod(padr(r.kkod, 3)), kat(padr(r.afamod, 2));
    const int row = browse.data_top() + browse.row_pos();
    framework::Form form;
    form.field(row, browse.column_screen_col(kKod), "", kod).valid([&](rt::widgets::Get& g) {
      std::string code = g.buffer_value().as_text();
      // An empty code passes without a lookup: on an item it clears the code, and on the sum row
      // it means that the items keep theirs.
      if (alltrim(code).empty()) return true;
      const bool ok = masterdata::KODGET_KKOD("I", std::nullopt, code, b_.naplo);
      g.var_put(Value(padr(code, 3)));
      g.update_buffer();
      return ok;
    });
    form.field(row, browse.column_screen_col(kKat), "", kat).picture("@!").valid([](rt::widgets::Get& g) {
      Value code = g.buffer_value();
      const std::string c = alltrim(code.as_text());
      if (c.empty()) return true;
      // The first letter is tested before the lookup, so a category not starting with E is refused
      // without KODGET being called.
      return c[0] == 'E' && framework::KODGET("N", std::nullopt, code, "AFAKAT");
    });
    framework::READMODAL(form.gets());
    if (rt::term::input().last_key() == keys::K_ESC) return;
    const std::string k = alltrim(kod.as_text());
    std::string c = alltrim(kat.as_text());
    // A code entered without a category takes the category of its template; a category the user
    // typed or left standing wins over it. When the journal has no such template the category
    // stays empty.
    if (!k.empty() && c.empty()) c = GS(k);
    if (on_sum(browse)) {
      // Empty values are skipped here, so giving just a category on the sum row changes the items'
      // categories and leaves their codes alone.
      for (TetelSor& t : a_.sorok) {
        if (!k.empty()) t.kkod = k;
        if (!c.empty()) t.afamod = c;
      }
    }
    // The row under the cursor takes both values even when they are empty, unlike the loop above.
    // That is how a single item is cleared, and how the sum row shows what was entered on it.
    r.kkod = k, r.afamod = c;
  }

  //! The category of template `kod` of the journal.
  std::string GS(const std::string& kod) const {
    framework::OwnerScope tables("SZLAIMP.GS");
    rt::dbf::WorkArea& g = tables.open("gazdesem", framework::data_state().PATH1, "SI_GS");
    framework::area_index(g).set_order("gazdesem");
    // The key is two fixed three-character parts, journal then template: journal "V" with template
    // "12" is sought as "V  12 ". Without the padding of the first part the template would start
    // at the wrong place.
    if (!framework::area_index(g).seek(padr(b_.naplo, 3) + padr(kod, 3), true)) return {};
    return alltrim(g.get("AFAMOD").as_text());
  }

  //! F10; true when the invoice was written.
  bool lekonyvel() {
    // Having a value is what stops the posting, not its text: an empty message refuses the invoice
    // just the same, without a notice.
    if (const auto hiba = F10_HIBA(a_, b_)) {
      if (!hiba->empty()) framework::W_UZENET(*hiba);
      return false;
    }
    // This is a notice and not a stop; posting goes on once it has been read. The question for a
    // cancelling invoice below can still turn back, and it too comes before anything is written.
    if (ellentetes_elojel(a_))
      framework::W_UZENET("Ellenkező előjelű számla tételsorhoz azonos kontirkód került meghatározásra,;összevonásra kerülhet áfakulcsonként,;ellenőrizze a könyvelés helyességét."_852);
    if (a_.tipus == "4") {
      const std::vector<framework::Answer> gombok = {{"[Könyvel(I)]"_852, MenuKey("I")}, {"[Kihagy(N)]"_852, MenuKey("N")}};
      if (!yes(framework::W_KERDES(22, "Érvénytelenítő számla, kontirozáskor az eredeti számlára a Storno funckiót kellene hívni."_852, gombok)))
        return false;
    }
    // A refusal is still possible after the checks above, since the write tests the mark again
    // under its lock and another workstation may have posted the invoice meanwhile.
    Lekonyveles l = LEKONYVEL(a_, b_);
    if (!l.uzenet.empty()) {
      // A message of blanks alone still means that nothing was written, but it is not shown; just
      // the wholly empty one stands for success.
      if (alltrim(l.uzenet).size()) framework::W_UZENET(l.uzenet);
      return false;
    }
    // The invoice lock is let go by now: the review of the entries waits for the user.
    posting::SZLAIMP_KONYV(l.tetelek);
    return true;
  }

  Attekintes& a_;
  const ImportBeallitas& b_;
};

//! The partner form on the row the identification found, as the user completes it.
void partner_urlap(const Attekintes& a) {
  framework::OwnerScope tables("SZLAIMP.PARTNER");
  rt::dbf::WorkArea& vsz = tables.open("vsz", framework::data_state().PATH1, "VSZ");
  framework::area_index(vsz).set_order("kod");
  // VSZMOD is not given the partner's code, so the row has to be found and current in this area
  // before the call. A code not in the table opens no form.
  if (!framework::area_index(vsz).seek(padr(rt::core::upper(a.kod), 10), true)) return;
  masterdata::VSZMOD(2);
}

// The steps depend on each other: the identification needs the review's values and sets the code
// and `partner_nezni`, and the partner is read again after the form so that what the user
// completed there reaches the review. The identification writes to `vsz` before the review opens,
// so Esc in the review does not take back a partner completed or added.
bool FELDOLGOZ(ImportSzamla& s, const ImportBeallitas& b) {
  Attekintes a = ATTEKINT(s, b);
  VSZ_AZONOSITAS(a);
  if (a.partner_nezni) {
    partner_urlap(a);
    VEVOKIIR(a.kod, a);
  }
  return Attekinto(a, b).run();
}

}  // namespace

// ---- The invoice list ------------------------------------------------------------------------------

namespace {

//! Enter on an invoice: its mark decides whether it is reviewed.
void valaszt(ImportSzamla& s, const ImportBeallitas& b) {
  // The mark in the list may be old, as another workstation can have posted the invoice since it
  // was read, so it is taken from the tables again before deciding.
  s.jel = KONYVELT(s);
  if (s.jel == "!") {
    framework::W_UZENET("A számla importja megszakadt, a már rögzített tételei: "_852 + ids_text(konyvelt_tetelek(s, "!")) +
                        ".;Törölje ezeket a tételeket, majd importálja újra a számlát."_852);
    return;
  }
  if (s.jel == "*") {
    const auto ids = konyvelt_tetelek(s, "*");
    // A "*" without live entries, for instance when they were all reversed, asks nothing and goes
    // straight to the review. With live entries a second posting needs an explicit yes.
    if (!ids.empty() &&
        !yes(framework::W_KERDES(22, "A számla már le van könyvelve (tétel: "_852 + ids_text(ids) + ").;Ismét lekönyveli?"_852)))
      return;
  }
  FELDOLGOZ(s, b);
  // The mark is read back from the tables instead of being set from FELDOLGOZ's result, so it is
  // right after a posting and after a review left with Esc alike.
  s.jel = KONYVELT(s);
}

void szamla_lista(ImportFajl& f, const ImportBeallitas& b) {
  auto& s = rt::term::screen();
  framework::ScopedWindow window({.title = "Kimenő számlák importja"_852});
  rt::widgets::Browse browse(5, 1, s.max_row() - 3, s.max_col() - 2);
  const auto at = [&]() -> ImportSzamla& {
    // Positions count from 1. The reference leads into the list itself, so the mark that valaszt
    // renews is the one the browse shows and the exit question tests. It needs a non-empty list,
    // which Enter checks before calling it.
    return f.szamlak[static_cast<std::size_t>(framework::browse_cargo(browse)->position - 1)];
  };
  struct Oszlop {
    const char* heading;
    int width;
    std::function<std::string(const ImportSzamla&)> value;
  };
  const std::vector<Oszlop> oszlopok = {
      {"Könyvelve", 9, [](const ImportSzamla& i) { return framework::KOZEP(i.jel, 9); }},
      {"Bizonylatszám", 30, [](const ImportSzamla& i) { return i.bizszam; }},
      {"Kelte", 10, [](const ImportSzamla& i) { return datum_kep(i.kelte); }},
      {"Vevő", 35, [](const ImportSzamla& i) { return rt::core::left(i.vevonev, 35); }},
      {"Típus", 9, [](const ImportSzamla& i) {
         return i.tipus == "3" ? "módosító"_852 : i.tipus == "4" ? "stornó"_852 : std::string();
       }}};
  for (const Oszlop& o : oszlopok) {
    rt::widgets::BrowseColumn c;
    c.heading = rt::core::utf8_to_cp852(o.heading);
    c.width = o.width;
    c.value = [&at, value = o.value, w = o.width] { return Value(padr(value(at()), w)); };
    browse.add_column(std::move(c));
  }
  browse.set_heading_separator("─"_852);
  browse.set_column_separator(" ");
  browse.cargo = framework::BrowseCargo::for_array(static_cast<long long>(f.szamlak.size()));
  framework::attach_array(browse);
  framework::Menu bar = {{.text = "[Feldolgozásra kiválaszt(Enter)]"_852, .key = keys::K_ENTER},
                         {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", true, false);
  framework::BrowseScreen screen{.browse = &browse, .bar = &bar};
  screen.on_key = [&](const MenuKey& key) -> KeyOutcome {
    if (!key.is_code()) return KeyOutcome::handled;
    if (key.code() == keys::K_ENTER && !f.szamlak.empty()) {
      valaszt(at(), b);
      browse.refresh_all();
      // The cursor moves on after each Enter, whether or not the invoice was posted. With five
      // invoices, position 5 brings the message instead of a step down.
      if (framework::browse_cargo(browse)->position >= static_cast<long long>(f.szamlak.size()))
        framework::W_UZENET("Nincs több számla."_852);
      else
        browse.down();
      return KeyOutcome::redraw;
    }
    if (key.code() == keys::K_ESC) {
      bool all = true;
      // Blank and "!" both count as not posted, so one cut-short import is enough to bring the
      // question. An empty list leaves `all` true and closes at once. The marks are those last
      // read, not asked of the tables again.
      for (const ImportSzamla& i : f.szamlak) all = all && i.jel == "*";
      if (all || yes(framework::W_KERDES(22, "Még nem könyvelt le minden számlát.;Kilép?"_852))) return KeyOutcome::close;
      return KeyOutcome::handled;
    }
    return KeyOutcome::ignored;
  };
  // It must be a named variable living until the browse ends: its destructor lets the tables go,
  // so a temporary would have closed them before the first invoice.
  const ImportTablak nyitva;
  framework::run_browse(screen);
}

//! The long question over the export's header; true to go on.
bool inditja(const ImportFajl& f) {
  const auto v = [](const std::optional<std::string>& o) { return o ? *o : std::string("???"); };
  std::string text = "Export file készítés dátuma:"_852 + v(f.fej.export_datuma);
  text += ";Cég neve                   :"_852 + rt::core::left(v(f.fej.nev), 50);
  text += ";Időintervallum             :"_852 + v(f.fej.kezdo_ido) + " - " + v(f.fej.zaro_ido);
  text += ";Számlaszám intervallum     :"_852 + v(f.fej.kezdo_szla_szam) + " - " + f.fej.zaro_szla_szam.value_or("");
  text += ";Számla darabszám           :"_852 + v(f.fej.export_szla_db);
  // The announced count and the number of invoices found are compared as texts, so a count written
  // "007" also adds the line for 7 invoices. A difference is shown for the user to judge and stops
  // nothing.
  if (alltrim(v(f.fej.export_szla_db)) != std::to_string(f.szamlak.size()))
    text += ";A file-ban talált számlák száma: "_852 + std::to_string(f.szamlak.size());
  return yes(framework::HOSSZUKERDES(17, text, "Indítja a feldolgozást?"_852, framework::igen_nem(), {}, "zold"));
}

//! The default posting date; none on Esc.
std::optional<std::string> alap_datum() {
  // The two empty outcomes differ: no value means Esc and ends the import, while an empty string
  // is a valid answer that leaves the posting date to each invoice's issue date.
  framework::ScopedWindow window({.top = 15, .left = 20, .height = 4, .width = 60});
  auto& s = rt::term::screen();
  s.say(2, 2, "(ÜRES ha a könyvelés dátuma azonos a bizonylat keltével)"_852);
  Value datum(std::string(8, ' '));
  framework::Form form;
  form.field(1, 2, "Adja meg az alapértelmezett könyvelési dátumot:"_852, datum)
      .picture("@R 9999.99.99")
      .valid([](rt::widgets::Get& g) {
        const std::string d = alltrim(g.buffer_value().as_text());
        if (d.empty()) return true;
        // The round trip comes before ELL2, so that check is given a real date and not the remains
        // of a mistyped one.
        if (rt::core::dtos(rt::core::stod(d)) != d) return false;
        return services::ELL2(rt::core::stod(d));
      });
  framework::READMODAL(form.gets());
  if (rt::term::input().last_key() == keys::K_ESC) return std::nullopt;
  return alltrim(datum.as_text());
}

// The settings are taken by value because the posting date is filled in below; the menu's own copy
// keeps its empty date for the next file.
void FOGADAS(ImportBeallitas b) {
  const auto file = framework::OPENFILE("Import file kiválasztása"_852, vat::FILE_HOLVAN("importszla"), "xml");
  if (!file || file->empty()) return;
  if (!rt::core::fs::file_exists(framework::program_folder() / "23_2014_szamlasema-extended.xsd"))
    framework::W_UZENET("Hiányzó xml validálási séma (xsd file), az xml file ellenőrzése elmarad."_852);
  std::variant<ImportFajl, std::string> read;
  {
    // The block ends the busy note before a message or question opens; the one around jelol does
    // the same before the list.
    const framework::BusyNote note;
    read = OLVAS(*file);
  }
  if (const std::string* hiba = std::get_if<std::string>(&read)) {
    framework::W_UZENET(*hiba);
    return;
  }
  // A reference into `read`, which must therefore stay alive and unassigned until the list is
  // closed.
  ImportFajl& f = std::get<ImportFajl>(read);
  if (!inditja(f)) return;
  const auto datum = alap_datum();
  if (!datum) return;
  b.konyveles = *datum;
  {
    const framework::BusyNote note;
    // OLVAS leaves the marks blank, so they are filled here before the list is shown. It waits
    // until both questions are answered, so a run given up there does not read the tables for each
    // invoice.
    jelol(f);
  }
  szamla_lista(f, b);
}

}  // namespace

void SZLAIMP() {
  const ImportBeallitas b = beallitas(posting::konyveles_state().naplo);
  framework::ScopedWindow screen({.title = "Könyvelés - számla import"_852});
  const std::vector<std::string> rows = {"Könyvelésre file-t választ         "_852, "Import file törlése                "_852,
                                         ".XML állományok tárolási helye     "_852, "Alapértelmezett kontirkódok        "_852};
  // The row last chosen becomes the starting row, so the menu comes back where the user left it; 0
  // is the way out.
  for (int start = 1;;) {
    const int n = framework::TBRTOMB(rows, {}, framework::PickSpec{.title = "Számla import"_852, .start_row = start});
    if (n == 0) return;
    start = n;
    switch (n) {
      case 1: FOGADAS(b); break;
      case 2: import_file_torlese(); break;
      case 3: vat::MAPPAVALASZT("importszla"); break;
      default: services::DSZOV(1); break;
    }
  }
}

}  // namespace currency
