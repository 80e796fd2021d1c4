// The trading partners of a company (`vsz` in the company folder): the screen and form that
// keep them, the partner picker for one partner or for marking several, the field check.
#include "masterdata/vsz.h"

#include <unordered_set>
#include <vector>

#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/kodtabla.h"
#include "masterdata/partner.h"
#include "masterdata/company_tables.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/index_table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_jog.h"
#include "services/ujfokpr_uz.h"

namespace masterdata {

// F10 on the partner screen calls this through the entry point, and the list goes back to its top
// afterwards.
framework::EntryPoint<void()> VSZNYOMT("VSZNYOMT");

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

constexpr int kVszCodeWidth = 10;
constexpr int kVszNameWidth = 60;

// A blank country code counts as Hungarian, so a partner without one is treated like "HU". Case
// and surrounding blanks don't matter: " hu" also passes.
bool hungarian(std::string_view country) {
  const std::string c = rt::core::upper(alltrim(country));
  return c.empty() || c == "HU";
}

rt::dbf::WorkArea& vsz_area() { return selected_area("VSZ"); }

//! The postings of a partner through `tetel` tag `partner` (code + journal); the area stands
//! on the first one, or at the end when there is none.
bool seek_postings(rt::dbf::WorkArea& tetel, const std::string& code) {
  // The filter is cleared and the order set on each call, because the result depends on both. The
  // key covers only the code part of the tag, so a hit is the partner's first posting in whatever
  // journal.
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.clear_filter();
  index.set_order("partner");
  return index.seek(code_key(code, kVszCodeWidth)) && !tetel.eof();
}

// Opens `tetel` in a scope of its own for one seek. VSZMOD uses the answer to lock the code field,
// delete_partner to decide on the warning.
bool has_postings(const std::string& code) {
  framework::OwnerScope tables("VSZ.TETEL");
  return seek_postings(tables.open("tetel", company_folder()), code);
}

//! The number of letter versions (`flevel` rows with a code).
int letter_versions() {
  // Walks the whole table with the filter off and skips deleted rows and blank codes itself.
  // VSZMOD needs the count only to tell whether it is exactly 1, when there is nothing to choose.
  framework::OwnerScope tables("VSZ.FLEVEL");
  rt::dbf::WorkArea& flevel = tables.open("flevel", company_folder());
  framework::area_index(flevel).clear_filter();
  int n = 0;
  for (flevel.go_top(); !flevel.eof(); flevel.skip())
    if (!flevel.deleted() && !alltrim(text(flevel, "KOD")).empty()) ++n;
  return n;
}

// The form's working copy of one record. The defaults are the blank form of a new partner: texts
// padded to their field widths and the country preset to HU. Edits stay here until VSZMOD stores
// them, so Esc needs no undo.
struct Partner {
  std::string kod = std::string(kVszCodeWidth, ' ');
  std::string nev = std::string(kVszNameWidth, ' ');
  std::string cimzett = std::string(40, ' ');
  std::string orszagkod = "HU";
  std::string orszag = std::string(40, ' ');
  std::string irsz = std::string(8, ' ');
  std::string varos = std::string(30, ' ');
  std::string utca = std::string(50, ' ');
  std::string adoig = std::string(20, ' ');
  std::string cs_adoig = std::string(20, ' ');
  std::string flev = " ";
};

Partner read_partner(rt::dbf::WorkArea& vsz) {
  Partner p;
  p.kod = text(vsz, "KOD");
  p.nev = text(vsz, "NEV");
  p.cimzett = text(vsz, "CIMZETT");
  p.orszagkod = text(vsz, "ORSZAGKOD");
  p.orszag = text(vsz, "ORSZAG");
  p.irsz = text(vsz, "IRSZ");
  p.varos = text(vsz, "VAROS");
  p.utca = text(vsz, "UTCA");
  p.adoig = text(vsz, "ADOIG");
  p.cs_adoig = text(vsz, "CS_ADOIG");
  // Brought to exactly one character, the same width as the default, so the one-character form
  // field gets the same shape for a new and an existing partner.
  p.flev = rt::core::padr(text(vsz, "FLEV"), 1);
  return p;
}

//! Deletes the current partner after the warning and the question; its postings keep their
//! lines and lose the partner. 0 nothing changed, 2 deleted.
int delete_partner() {
  framework::TraceFrame frame("VSZTORLES");
  rt::dbf::WorkArea& vsz = vsz_area();
  if (vsz.eof()) return 0;
  // The code and record number are noted before any other table is opened. The code drives the
  // search in the postings, and the record number brings the area back for the delete at the end.
  const std::string code = text(vsz, "KOD");
  const std::uint32_t row = vsz.recno();
  if (has_postings(code))
    framework::W_UZENET(
        "A partner könyvelési bizonylaton szerepel!;Ha kéri a törlését a könyvelésből is törlésre kerül!"_852);
  // Nothing has been written up to here, so any answer other than "I" leaves both the partner and
  // its postings as they were.
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != framework::MenuKey("I")) return 0;
  {
    framework::OwnerScope tables("VSZ.TORLES");
    rt::dbf::WorkArea& tetel = tables.open("tetel", company_folder());
    // Each change moves the posting out of the partner's keys: seek the next one afresh.
    while (seek_postings(tetel, code)) {
      framework::REC_LOCK();
      tetel.put("KOD", Value(std::string(kVszCodeWidth, ' ')));
      tetel.commit();
      tetel.unlock();
    }
  }
  // The partner goes last, after its postings have been released. The area is asked for again once
  // the `tetel` scope has ended, and go_to puts it back on the noted record before the lock and
  // the delete.
  rt::dbf::WorkArea& area = vsz_area();
  area.go_to(row);
  framework::REC_LOCK();
  framework::RECTORL("vsz");
  area.unlock();
  return 2;
}

}  // namespace

// ---- The checks -------------------------------------------------------------------------------

bool ELL(std::string_view typed, int mode) {
  const std::string code = alltrim(typed);
  if (code.empty()) return false;
  rt::dbf::WorkArea* current = rt::dbf::workspace().find("VSZ");
  // When a partner is modified, its own record must not count as a duplicate. With the form on
  // record 12, finding the code on 12 passes and finding it on 30 is refused. For a new partner
  // own is 0, which no dbf record has, so every hit is a duplicate.
  const std::uint32_t own = current != nullptr && mode != 1 && !current->eof() ? current->recno() : 0;
  framework::OwnerScope tables("VSZ.ELL");
  rt::dbf::WorkArea& vsz = tables.open("vsz", company_folder(), "VSZ_ELL");
  rt::dbf::AreaIndex& index = framework::area_index(vsz);
  index.clear_filter();
  index.set_order("kod");
  if (index.seek(code_key(code, kVszCodeWidth), true) && !vsz.eof() && vsz.recno() != own) {
    framework::W_UZENET("Létező kód."_852);
    return false;
  }
  return true;
}

bool ELL1(std::string_view version) {
  const std::string v = rt::core::upper(alltrim(version));
  // Blank is accepted as no version chosen. A "*" skips the search below with found still false,
  // so it is refused with the same message as an unknown code.
  if (v.empty()) return true;
  bool found = false;
  if (v != "*") {
    framework::OwnerScope tables("VSZ.ELL1");
    rt::dbf::WorkArea& flevel = tables.open("flevel", company_folder());
    framework::area_index(flevel).clear_filter();
    for (flevel.go_top(); !flevel.eof() && !found; flevel.skip())
      found = !flevel.deleted() && rt::core::upper(alltrim(text(flevel, "KOD"))) == v;
  }
  if (!found) framework::W_UZENET("Az egyenlegközlő formátum nem szerepel a listában."_852);
  return found;
}

// Fills the addressee from the name only while it is blank, so one typed by hand survives later
// changes of the name. The result is fitted to the 40 characters of the field.
void ALAP_CIMZETT(std::string_view name, std::string& addressee) {
  if (alltrim(addressee).empty()) addressee = rt::core::padr(alltrim(name), 40);
}

bool ORSZAGKODELL(std::string_view old_code, std::string_view code, std::string& country) {
  const std::string c = alltrim(code);
  if (c.empty()) return true;
  // The name is looked up again if it is blank or the code differs from old_code, which is the
  // code the form opened with. Opened with HU and left at HU, a country name typed by hand stays;
  // with DE typed, it is replaced. A code that KODNEV cannot name gives a blank name.
  if (alltrim(country).empty() || c != alltrim(old_code))
    country = rt::core::padr(alltrim(KODNEV("ORSZAGK", Value(c)).value_or("")), 40);
  // The result is true on every path: an unknown country code does not hold the user in the field.
  return true;
}

// ---- The form ------------------------------------------------------------------------------------

bool VSZMOD(int mode) {
  framework::TraceFrame frame("VSZMOD");
  auto& s = rt::term::screen();
  framework::KeepSelection selection;
  rt::dbf::WorkArea& vsz = vsz_area();
  if (mode == 2 && vsz.eof()) return false;
  const int versions = letter_versions();
  Partner p = mode == 1 ? Partner{} : read_partner(vsz);
  // Remembered because the checks and look-ups of the form open other tables; the store step
  // returns to this record explicitly.
  const std::uint32_t row = vsz.recno();
  const std::string start_code = p.kod;
  const std::string start_country = p.orszagkod;
  const std::string start_irsz = p.irsz;
  // Postings refer to the partner by its code. Once there is one, the code is only displayed,
  // since changing it here would leave those postings under the old code.
  const bool code_editable = mode == 1 || !has_postings(p.kod);
  bool stored = false;
  {
    const framework::WindowSpec place{.top = 15, .left = 5, .height = 14, .width = 90};
    framework::ScopedWindow window(place);
    s.say(2, 2, "Partner kódja      :"_852);
    static const char* const kLabels[] = {"Partner neve       :", "Címzett megnevezése:", "Országkód / Ország :",
                                          "Irányítószám       :", "Város              :", "Utca               :",
                                          "Adóigazgatási szám :", "Csoport adószám    :", "Egyenlegközlő nyelv:"};
    for (int i = 0; i < 9; ++i) s.say(3 + i, 2, rt::core::utf8_to_cp852(kLabels[i]));
    // The form bar binds F3 to the picker of the field's name (postcode, country code).
    framework::Menu bar;
    services::UZ(0, bar);

    framework::Form form;
    if (code_editable)
      form.field(2, 23, "", p, &Partner::kod).picture("@R!").valid([mode](rt::widgets::Get& g) {
        return ELL(g.buffer_value().as_text(), mode);
      });
    else
      s.say(2, 23, p.kod);
    // The position of the name field: 1 when the code field was added before it, 0 when the code
    // is only shown. The checks below redraw neighbours by distance from it: +1 addressee, +3
    // country name, +5 town. A field inserted among these shifts the distances.
    const std::size_t first = form.gets().size();
    form.field(3, 23, "", p, &Partner::nev).valid([&](rt::widgets::Get& g) {
      const std::string name = g.buffer_value().as_text();
      if (alltrim(name).empty()) return false;
      const std::string before = p.cimzett;
      ALAP_CIMZETT(name, p.cimzett);
      // The check changed p behind the back of a field already on the screen, so that field has to
      // be redrawn. This is done only on a real change.
      if (p.cimzett != before) form.gets()[first + 1].display(s);
      return true;
    });
    form.field(4, 23, "", p, &Partner::cimzett);
    form.field(5, 23, "", p, &Partner::orszagkod).picture("@R!").name("_ORSZAGKOD").valid([&](rt::widgets::Get& g) {
      const std::string before = p.orszag;
      ORSZAGKODELL(start_country, g.buffer_value().as_text(), p.orszag);
      if (p.orszag != before) form.gets()[first + 3].display(s);
      return true;
    });
    form.field(5, 26, "", p, &Partner::orszag);
    form.field(6, 23, "", p, &Partner::irsz)
        .name("_IRSZ")
        .when([&](rt::widgets::Get& g) {
          // The postcode list is Hungarian: F3 offers it only to a Hungarian partner.
          g.set_name(hungarian(p.orszagkod) ? "_IRSZ" : "");
          return true;
        })
        .valid([&](rt::widgets::Get& g) {
          std::string irsz = g.buffer_value().as_text();
          const std::string before = p.varos;
          // IRSZELL gets the town by reference and may fill it in, hence the comparison with the
          // earlier value and the redraw. If it refuses, the cursor stays in the postcode.
          if (!IRSZELL(start_irsz, p.varos, irsz, alltrim(p.orszagkod))) return false;
          if (p.varos != before) form.gets()[first + 5].display(s);
          return true;
        });
    form.field(7, 23, "", p, &Partner::varos);
    form.field(8, 23, "", p, &Partner::utca);
    form.field(9, 23, "", p, &Partner::adoig).valid([&](rt::widgets::Get& g) {
      // The tax number is checked against the country now in the form, not the one the record was
      // opened with.
      return services::ADOIGELL(g.buffer_value().as_text(), alltrim(p.orszagkod));
    });
    form.field(10, 23, "", p, &Partner::cs_adoig).valid([&](rt::widgets::Get& g) {
      return services::ADOIGELL(g.buffer_value().as_text(), alltrim(p.orszagkod));
    });
    // With exactly one letter version the field is display only. With none it can still be edited,
    // but then ELL1 lets only a blank through.
    if (versions != 1)
      form.field(11, 23, "", p, &Partner::flev).picture("@R !").valid([](rt::widgets::Get& g) {
        return ELL1(g.buffer_value().as_text());
      });
    else
      s.say(11, 23, p.flev);
    framework::GENERAL_READ(form.gets(), &bar);
    // Esc is the only way to leave without storing; any other key that ends the form counts as
    // acceptance.
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  if (stored) {
    rt::dbf::WorkArea& area = vsz_area();
    if (mode == 1) {
      // A new record is appended first and then locked, and its code is always written. The edit
      // branch goes back to the noted record instead and locks that.
      framework::ADD_REC();
      framework::REC_LOCK();
      area.put("KOD", Value(code_key(p.kod, kVszCodeWidth)));
    } else {
      area.go_to(row);
      framework::REC_LOCK();
      const std::string key = code_key(p.kod, kVszCodeWidth);
      // Both codes are brought to the same key form before comparing, so a difference in padding
      // alone does not count as a change and KOD is left untouched.
      if (key != code_key(start_code, kVszCodeWidth)) area.put("KOD", Value(key));
    }
    area.put("NEV", Value(p.nev));
    area.put("ADOIG", Value(p.adoig));
    area.put("CIMZETT", Value(p.cimzett));
    area.put("ORSZAG", Value(p.orszag));
    area.put("IRSZ", Value(p.irsz));
    area.put("VAROS", Value(p.varos));
    area.put("UTCA", Value(p.utca));
    // The version and the country code are stored in upper case, the form in which ELL1 and
    // hungarian compare them.
    area.put("FLEV", Value(rt::core::upper(p.flev)));
    area.put("ORSZAGKOD", Value(rt::core::upper(p.orszagkod)));
    area.put("CS_ADOIG", Value(p.cs_adoig));
    // Committed while the lock is still held, so the record is released only when all its fields
    // are written.
    area.commit();
    area.unlock();
  }
  return stored;
}

// ---- The screen -----------------------------------------------------------------------------------

void VSZPARTNER() {
  framework::TraceFrame frame("VSZPARTNER");
  framework::WindowSpec whole;
  whole.title = "Vevő/Szállító analitika törzs"_852;
  framework::ScopedWindow full(whole);
  auto& s = rt::term::screen();
  framework::OwnerScope tables("VSZ.VSZPARTNER");
  // This opening is the area that VSZMOD and delete_partner reach through vsz_area(), so it has to
  // stay open for as long as the screen runs.
  rt::dbf::WorkArea& vsz = tables.open("vsz", company_folder());
  framework::area_index(vsz).clear_filter();
  vsz.go_top();

  const int box_bottom = s.max_row() - 3;
  s.box(30, 1, box_bottom, s.max_col() - 1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", s.colour_pair(1));
  // The title stands clear of the search field, which runs on the box's top line under the
  // key column.
  s.say(30, s.max_col() - 14, "Cégadatok:"_852);
  static const char* const kLabels[] = {"Címzett megnevezése:", "Országkód / Ország :", "Irányítószám       :",
                                        "Város              :", "Utca               :", "Adóigazgatási szám :",
                                        "Csoport adószám    :", "Egyenlegközlő nyelv:"};
  // Eight labels on rows 32 to 39; before_wait writes the values on the same rows from column 23.
  // A label added or moved here needs the matching change there.
  for (int i = 0; i < 8; ++i) s.say(32 + i, 2, rt::core::utf8_to_cp852(kLabels[i]));

  MasterScreenSpec setup;
  setup.area = &vsz;
  setup.top = 3;
  setup.left = 2;
  setup.bottom = 29;
  setup.right = 80;
  setup.columns = {{"Partnerkód"_852, [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kVszCodeWidth},
                  {"Partner neve"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kVszNameWidth}};
  setup.column_separator = " \xB3 ";
  // Each tag is paired with the number of the column it sorts by: code 1, name 2. The marking
  // picker has a mark column in front, so there the same tags go with 2 and 3.
  setup.orders = {{"kod", 1}, {"nev", 2}};
  setup.actions = edit_actions({.add = [] { return VSZMOD(1); },
                               .modify = [] { return VSZMOD(2); },
                               .remove = delete_partner,
                               .right = kEditRight});
  setup.actions.push_back({.text = "[Nyomtatás(F10l)]"_852, .key = keys::K_F10, .run = [](MasterScreen& m) {
                            VSZNYOMT();
                            return m.go_top();
                          }});
  setup.actions.push_back(manual_action("8.9.", "[Segít(F1l)]"_852));
  setup.actions.push_back(order_switch_action());
  setup.actions.push_back({.text = "[Kilépés(Escl)]"_852, .key = keys::K_ESC, .run = [](MasterScreen&) {
                            return KeyOutcome::close;
                          }});
  // Refreshes the company data box for the row the list stands on. It captures vsz and s by
  // reference, which holds because run_master_screen is called while both are alive.
  setup.before_wait = [&] {
    const bool row = !vsz.eof();
    const auto show = [&](int r, int c, std::string_view field, int width) {
      // Padding to the full width wipes what a longer value of the previous row left behind. With
      // no row the fields are shown blank instead of keeping the last partner's data.
      s.say(r, c, rt::core::padr(row ? text(vsz, field) : std::string(), width));
    };
    show(32, 23, "CIMZETT", 40);
    show(33, 23, "ORSZAGKOD", 2);
    show(33, 26, "ORSZAG", 40);
    show(34, 23, "IRSZ", 8);
    show(35, 23, "VAROS", 30);
    show(36, 23, "UTCA", 50);
    show(37, 23, "ADOIG", 20);
    show(38, 23, "CS_ADOIG", 20);
    show(39, 23, "FLEV", 1);
  };
  run_master_screen(setup);
}

// ---- The picker and the field check ---------------------------------------------------------------

namespace {

//! The calling form's hot keys put aside while the picker runs (rule 4).
class HotKeysAside {
 public:
  // The empty set of bindings goes in and the caller's comes back as the return value, to be kept.
  // The destructor puts it back on every way out of the picker, exceptions included.
  HotKeysAside() : saved_(rt::term::input().set_bindings({})) {}
  ~HotKeysAside() { rt::term::input().set_bindings(saved_); }
  // Not copyable: a copy would restore the bindings a second time when it is destroyed, possibly
  // over newer ones.
  HotKeysAside(const HotKeysAside&) = delete;
  HotKeysAside& operator=(const HotKeysAside&) = delete;

 private:
  rt::term::KeyBindings saved_;
};

// The picker's window: inside its frame 35 rows, the rule on the third-last and the browse
// from row 2 to the fourth-last.
constexpr int kPickerHeight = 35;
// Row 34, used both for the drawn rule and for the key search line in picker_look, so the two stay
// together.
constexpr int kRuleRow = kPickerHeight - 1;

framework::KeySearchLook picker_look() {
  framework::KeySearchLook look;
  look.row = kRuleRow;
  look.text_colour = "R/W";
  look.line_colour = "W/N*";
  return look;
}

void rule_above_partner_bar() { draw_rule(kRuleRow); }

ScreenColumn code_column() { return {"", [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, kVszCodeWidth}; }
ScreenColumn name_column() { return {"", [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kVszNameWidth}; }

//! The marks in the order they were made, and a set to find them fast.
struct Marks {
  std::vector<std::string> order;
  std::unordered_set<std::string> set;
  void toggle(const std::string& code) {
    if (set.erase(code) > 0) {
      std::erase(order, code);
    } else {
      set.insert(code);
      order.push_back(code);
    }
  }
  // Unlike toggle, this leaves a code already marked in its place, so marking all rows keeps the
  // earlier marks and their order.
  void add(const std::string& code) {
    if (set.insert(code).second) order.push_back(code);
  }
  void clear() {
    order.clear();
    set.clear();
  }
};

//! Writes the marked partners to the caller's `szamlak` and gives it its two tags.
void write_marks(const Marks& marks) {
  rt::dbf::WorkArea* szamlak = rt::dbf::workspace().find("SZAMLAK");
  // The list belongs to the caller, who must have it open. Without it the marks are dropped
  // silently, though mark_partners still reports success.
  if (szamlak == nullptr) return;
  framework::OwnerScope tables("VSZ.PARTNERVALASZT.KERES");
  rt::dbf::WorkArea& vsz = tables.open("vsz", company_folder(), "VSZ_JELOLT");
  rt::dbf::AreaIndex& index = framework::area_index(vsz);
  index.clear_filter();
  index.set_order("kod");
  for (const std::string& code : marks.order) {
    // The name is not kept with the mark, so each partner is looked up again by its code. One no
    // longer found is left out of the list.
    if (!index.seek(code_key(code, kVszCodeWidth), true) || vsz.eof()) continue;
    const Value name = vsz.get("NEV");
    // Rows are added after whatever the list already holds; nothing is cleared here. Each row is
    // unlocked as soon as it is filled.
    szamlak->append_blank();
    szamlak->put("KOD1", Value(rt::core::upper(code)));
    szamlak->put("NEV", name);
    szamlak->put("NEV1", name);
    szamlak->unlock();
  }
  // The tags are made after the rows, so the caller gets the list sorted by code and not in the
  // order of marking.
  rt::dbf::AreaIndex& list = framework::area_index(*szamlak);
  list.index().create_tag("kod1", "KOD1");
  list.index().create_tag("nev", "UPPER(NEV)");
  list.set_order("kod1");
}

// Lets the user mark any number of partners and hands them over through `szamlak`, not through the
// result. That is only the sign "T"; leaving without F10, or confirming with nothing marked, gives
// no value.
framework::PickedCode mark_partners(std::string_view preset) {
  const framework::WindowSpec place{.top = 5, .left = 5, .height = kPickerHeight, .width = 90,
                                    .title = "Vevő/Szállító analitika törzs"_852};
  Marks marks;
  bool confirmed = false;
  {
    framework::OwnerScope tables("VSZ.PARTNERVALASZT");
    rt::dbf::WorkArea& vsz = tables.open("vsz", company_folder());
    framework::area_index(vsz).clear_filter();
    rt::dbf::AreaIndex& index = framework::area_index(vsz);
    index.set_order("kod");
    std::optional<std::uint32_t> start;
    // Only the record number is noted, and the area then returns to the top. The screen moves to
    // the partner through start_record; a blank or unknown preset leaves it empty.
    if (!alltrim(preset).empty() && index.seek(code_key(preset, kVszCodeWidth)) && !vsz.eof()) start = vsz.recno();
    vsz.go_top();
    framework::ScopedWindow window(place);
    rule_above_partner_bar();
    MasterScreenSpec setup;
    setup.area = &vsz;
    setup.top = 2;
    setup.left = 1;
    setup.bottom = -4;
    setup.right = -4;
    setup.columns = {{"",
                     [&marks](rt::dbf::WorkArea& a) {
                       // Looks up the code exactly as the table returns it, padding included. The
                       // Enter and Ins actions store it in the same form; a trimmed code in the
                       // set would not match here.
                       return Value(std::string(marks.set.count(a.get("KOD").as_text()) ? "*" : " "));
                     },
                     1},
                    code_column(), name_column()};
    setup.column_separator = " \xB3 ";
    setup.orders = {{"kod", 2}, {"nev", 3}};
    setup.look = picker_look();
    setup.edge_tone = false;
    setup.start_record = start;
    setup.actions = {
        {.text = "[Kijelöl/kijelölést levesz(Enter)]"_852,
         .key = keys::K_ENTER,
         .needs_row = true,
         .run = [&marks](MasterScreen& m) {
           marks.toggle(m.area().get("KOD").as_text());
           return KeyOutcome::redraw;
         }},
        {.text = "[Összes kijelöl(Ins)]"_852,
         .key = keys::K_INS,
         .level = -1,
         .run = [&marks](MasterScreen& m) {
           rt::dbf::WorkArea& a = m.area();
           // Runs through the table in the order now active, so newly marked partners follow that
           // order. The loop ends past the last row, which is why the list is sent back to its
           // top.
           for (a.go_top(); !a.eof(); a.skip()) marks.add(a.get("KOD").as_text());
           return m.go_top();
         }},
        {.text = "[Összes kijelölés törlése(Del)]"_852,
         .key = keys::K_DEL,
         .level = -1,
         .run = [&marks](MasterScreen& m) {
           marks.clear();
           return m.go_top();
         }},
        {.text = "[Nyugtázás(F10)]"_852,
         .key = keys::K_F10,
         .run = [&confirmed](MasterScreen&) {
           // Set only by F10. Leaving through the exit action closes the same screen with the flag
           // still false, and the marks are discarded.
           confirmed = true;
           return KeyOutcome::close;
         }},
        order_switch_action(),
        exit_action()};
    run_master_screen(setup);
  }
  if (!confirmed) return std::nullopt;
  if (marks.order.empty()) {
    framework::W_UZENET("Nem jelölt ki partnert."_852);
    return std::nullopt;
  }
  // Runs after the block above has closed the window and its tables; write_marks opens `vsz` for
  // itself.
  write_marks(marks);
  return std::string("T");
}

}  // namespace

// Mode 1 picks one partner and returns the choice of run_picker; any other value goes to the
// marking screen, where edit_allowed has no effect. The caller's hot keys are off in both cases
// until the return.
framework::PickedCode PARTNERVALASZT(int mode, bool edit_allowed, std::string_view preset) {
  framework::TraceFrame frame("PARTNERVALASZT");
  HotKeysAside hot_keys;
  if (mode != 1) return mark_partners(preset);
  PickerSpec setup{.owner = "VSZ.PARTNERVALASZT",
                  .table = "vsz",
                  .folder = company_folder(),
                  .orders = {{"kod", 1}, {"nev", 2}},
                  .columns = {code_column(), name_column()},
                  .place = PickerWindow{.top = 5, .left = 5, .height = kPickerHeight, .width = 90,
                                        .title = "Vevő/Szállító analitika törzs"_852, .browse_top = 2,
                                        .rows_below = 3},
                  .preset = std::string(preset),
                  .choose_text = "[Céget kiválaszt(Enter)]"_852,
                  .decorate = rule_above_partner_bar,
                  .look = picker_look()};
  // Adding and modifying use the same VSZMOD form as the partner screen, and are offered only if
  // the caller allows it.
  if (edit_allowed) {
    setup.on_insert = [] { return VSZMOD(1); };
    setup.insert_text = "[Új felvétel(Ins)]"_852;
    setup.insert_level = -1;
    setup.actions.push_back({.text = "[Módosítás(F3)]"_852,
                            .key = keys::K_F3,
                            .level = -1,
                            .needs_row = true,
                            .run = [](MasterScreen& m) {
                              VSZMOD(2);
                              // Refreshed whether or not the form stored anything, as the result
                              // of VSZMOD is not looked at.
                              return m.refresh();
                            }});
  }
  setup.actions.push_back(exit_action());
  return run_picker(setup);
}

// Describes the partner table to the general check_code, which does the work on the caller's code.
// If it needs the picker, that opens in single mode without a preset, and edit_flag decides
// whether partners can be added or changed from there.
bool KODGET_PART(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                 bool edit_flag) {
  CodeCheckSpec setup{.owner = "VSZ.KODGET_PART",
                     .table = "vsz",
                     .folder = company_folder(),
                     .tag = "kod",
                     .name_field = "NEV",
                     .code_width = kVszCodeWidth,
                     .name_width = kVszNameWidth,
                     .picker = [edit_flag](const std::string&) { return PARTNERVALASZT(1, edit_flag); },
                     .on_esc = CheckEsc::keep};
  return check_code(setup, mode, place, code);
}

}  // namespace masterdata
