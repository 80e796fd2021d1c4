// The document types of a company (`biztip` in the company folder): the picker that chooses
// and extends them, the new-type form, and the lookups posting makes on a line's type.
#include "masterdata/biztip.h"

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
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"

namespace masterdata {

using framework::KeyOutcome;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

// Shared by the name's entry field, the picker's column and the padded result of BIZTIPNEV, so the
// three stay equally wide.
constexpr int kBiztipNameWidth = 25;

//! A type code as stored: one character, the blank type included.
std::string type_code(std::string_view code) { return rt::core::padr(rt::core::upper(rt::core::rtrim(code)), 1); }

//! What `biztip` says of a type: its row's fields, none when the type is unknown.
struct TypeRow {
  std::string name;
  // Trimmed, so an unset ELOJEL is "" here; sign_in_journal then counts it as "+".
  std::string sign;
  std::string pair;
  bool fixed = false;
};
// Reads the table from the top and stops at the first undeleted row whose normalised code matches,
// so "a" finds "A" and an empty code finds the blank type. The area is left on the row found, or
// at end of file when there is none.
std::optional<TypeRow> find_type(rt::dbf::WorkArea& biztip, std::string_view code) {
  const std::string wanted = type_code(code);
  // The filter goes first: a type hidden by it would otherwise be reported as unknown.
  framework::area_index(biztip).clear_filter();
  for (biztip.go_top(); !biztip.eof(); biztip.skip())
    if (!biztip.deleted() && type_code(text(biztip, "KOD")) == wanted)
      return TypeRow{text(biztip, "NEV"), alltrim(text(biztip, "ELOJEL")), text(biztip, "STORNOKOD"),
                     biztip.get("FIX").as_bool()};
  return std::nullopt;
}

// Opens the table under an alias of its own, so a lookup made from a validator leaves the picker's
// BIZTIP area with its row and filter. The result holds copies of the fields and stays valid after
// the scope ends.
std::optional<TypeRow> find_type(std::string_view code) {
  framework::OwnerScope tables("BIZTIP.KERES");
  return find_type(tables.open("biztip", company_folder(), "BIZTIP_KERES"), code);
}

//! The type of the current `tetel` row and its journal, when a `tetel` area is open.
std::pair<std::string, std::string> current_line() {
  // Without a usable row the answer is the blank type, which may itself exist in `biztip`, and an
  // empty journal, which never turns a sign.
  rt::dbf::WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (tetel == nullptr || tetel->eof()) return {" ", ""};
  return {text(*tetel, "BIZTIP"), text(*tetel, "NAPLO")};
}

// `code` must already be in type_code's form, since only the table's side is normalised here. The
// scan ends at the first undeleted posting that uses the type.
bool used_by_postings(const std::string& code) {
  framework::OwnerScope tables("BIZTIP.HASZNALT");
  rt::dbf::WorkArea& tetel = tables.open("tetel", company_folder(), "TETEL_BIZTIP");
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  // A posting hidden by a filter would be missed, and its type could then be deleted.
  index.clear_filter();
  index.set_order(std::string_view());
  for (tetel.go_top(); !tetel.eof(); tetel.skip())
    if (!tetel.deleted() && type_code(text(tetel, "BIZTIP")) == code) return true;
  return false;
}

// Selects BIZTIP as well as returning it: ADD_REC and REC_LOCK take no area argument, so the right
// one has to be current before they are called.
rt::dbf::WorkArea& biztip_area() {
  rt::dbf::workspace().select("BIZTIP");
  return framework::current_area();
}

//! Del in the picker: 0 nothing changed, 2 deleted.
int delete_type() {
  rt::dbf::WorkArea& biztip = biztip_area();
  if (biztip.eof()) return 0;
  const std::string code = type_code(text(biztip, "KOD"));
  // The record number is kept because the usage check and the question come between here and the
  // deletion.
  const std::uint32_t row = biztip.recno();
  // The built-in flag is tested before the usage check, which may have to read the whole of
  // `tetel`.
  if (biztip.get("FIX").as_bool()) {
    framework::W_UZENET("Törlése nem kérhető."_852);
    return 0;
  }
  if (used_by_postings(code)) {
    framework::W_UZENET("A bizonylat típus használatban van, nem törölhető."_852);
    return 0;
  }
  if (framework::W_KERDES(22, "Kéri a törlést? "_852, "IN") != framework::MenuKey("I")) return 0;
  // Select BIZTIP again and return to the remembered row before locking, so that the lock and the
  // deletion fall on the row the user confirmed.
  rt::dbf::WorkArea& area = biztip_area();
  area.go_to(row);
  framework::REC_LOCK();
  framework::RECTORL("biztip");
  area.unlock();
  return 2;
}

// The starting values already have their stored widths: one character for the codes and the sign,
// 25 for the name.
struct NewType {
  std::string kod = " ";
  std::string nev = std::string(kBiztipNameWidth, ' ');
  std::string elojel = "+";
  std::string stornokod = " ";
};

}  // namespace

// Codes are compared normalised, so "a" is refused when "A" exists. Deleted rows do not count, so
// the code of a deleted type can be used again.
bool BIZELL(std::string_view code) {
  if (find_type(code)) {
    framework::W_UZENET("Létező kód."_852);
    return false;
  }
  return true;
}

// The self-pair test comes first because a new type is not in the table yet: naming itself would
// otherwise be reported as a missing code. For a new "-" type, an existing "+" type is accepted
// and another "-" type refused.
bool BIZELL1(std::string_view code, std::string_view sign, std::string_view pair) {
  if (type_code(pair) == type_code(code)) {
    framework::W_UZENET("A stornót jelentő bizonylat típus párnak nem adható saját maga."_852);
    return false;
  }
  const std::optional<TypeRow> other = find_type(pair);
  if (!other) {
    framework::W_UZENET("Létező kódot kell választania."_852);
    return false;
  }
  if (other->sign == alltrim(sign)) {
    framework::W_UZENET("Csak ellenkező előjelű kód választható."_852);
    return false;
  }
  return true;
}

// Needs an open BIZTIP area, which the row is added to; the code checks open their own. Nothing is
// written until the form has ended, so Esc leaves the table as it was.
bool BIZTIPUJ() {
  framework::TraceFrame frame("BIZTIPUJ");
  auto& s = rt::term::screen();
  NewType t;
  bool stored = false;
  {
    // The window lives in this inner block, so it is gone before the record is added.
    const framework::WindowSpec place{.top = 10, .left = 5, .height = 8, .width = 80, .title = "Új típus felvétele"_852};
    framework::ScopedWindow window(place);
    s.say(2, 1, "Kód          :"_852);
    s.say(3, 1, "Megnevezés   :"_852);
    s.say(4, 1, "Előjel (+,-):"_852);
    s.say(5, 1, "(a feldolgozásokban a könyvelt összeg milyen előjellel jelenik meg)"_852);
    s.say(6, 1, "Stornó esetén az ellenpár kódja:"_852);
    framework::Menu bar{{.text = "[ (OK) ]", .key = keys::K_ENTER}, {.text = "[Kilépés(Esc)]"_852, .key = keys::K_ESC}};
    framework::MENUSOR(bar);
    framework::Form form;
    form.field(2, 16, "", t, &NewType::kod).picture("@!").valid([](rt::widgets::Get& g) {
      return BIZELL(g.buffer_value().as_text());
    });
    form.field(3, 16, "", t, &NewType::nev).valid([](rt::widgets::Get& g) {
      return !alltrim(g.buffer_value().as_text()).empty();
    });
    form.field(4, 16, "", t, &NewType::elojel).valid([](rt::widgets::Get& g) {
      const std::string sign = alltrim(g.buffer_value().as_text());
      return sign == "+" || sign == "-";
    });
    // The check reads the code and sign from `t`, so this field has to come after those two.
    form.field(6, 35, "", t, &NewType::stornokod).picture("@!").valid([&t](rt::widgets::Get& g) {
      return BIZELL1(t.kod, t.elojel, g.buffer_value().as_text());
    });
    framework::GENERAL_READ(form.gets(), &bar);
    stored = rt::term::input().last_key() != keys::K_ESC;
  }
  if (stored) {
    rt::dbf::WorkArea& area = biztip_area();
    framework::ADD_REC();
    framework::REC_LOCK();
    // Stored in the same form that find_type compares.
    area.put("KOD", Value(type_code(t.kod)));
    area.put("NEV", Value(t.nev));
    area.put("ELOJEL", Value(alltrim(t.elojel)));
    area.put("STORNOKOD", Value(type_code(t.stornokod)));
    // Types entered here are not built-in, so delete_type may remove them while no posting uses
    // them.
    area.put("FIX", Value(false));
    // Commit before unlocking, so the row is written out before others can lock it.
    area.commit();
    area.unlock();
  }
  return stored;
}

std::string BIZONYLATTIP(std::optional<std::string> preset, std::string_view allowed, bool maintain) {
  framework::TraceFrame frame("BIZONYLATTIP");
  const std::string allowed_codes(allowed);
  // Stays empty without a preset, and start_row is then not set; a blank preset is different and
  // looks for the blank type.
  const std::string start = preset ? type_code(*preset) : std::string();
  const auto sign_text = [](rt::dbf::WorkArea& a) { return Value(rt::core::padr(text(a, "ELOJEL"), 6)); };
  PickerSpec setup{.owner = "BIZTIP.BIZONYLATTIP",
                  .table = "biztip",
                  .folder = company_folder(),
                  .columns = {{"Kód"_852, [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 1},
                              {"Megnevezés"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, kBiztipNameWidth},
                              {"Előjel"_852, sign_text, 6},
                              {"Storno pár"_852, [](rt::dbf::WorkArea& a) { return a.get("STORNOKOD"); }, 10}},
                  .headings = true,
                  .place = PickerWindow{.top = 3, .left = 5, .height = 18, .width = 50,
                                        .title = "Bizonylat típusok"_852, .browse_top = 1, .rows_below = 2},
                  .on_esc = maintain ? PickerEsc::preset : PickerEsc::empty,
                  // A narrow separator: the four columns fill the 50 columns of the window.
                  .column_separator = "\xB3",
                  .search = false};
  setup.preset = preset ? type_code(*preset) : std::string(" ");
  if (!allowed_codes.empty()) {
    setup.filter = [allowed_codes](rt::dbf::WorkArea& a) {
      // type_code gives one character, so the search is a membership test: "NV" keeps types N and
      // V. The blank type passes only if `allowed` contains a space.
      return allowed_codes.find(type_code(text(a, "KOD"))) != std::string::npos;
    };
    // The same condition as the lambda above, in text form; change both together.
    setup.filter_text = "biztip->kod $ \"" + allowed_codes + "\"";
  }
  if (preset) setup.start_row = [start](rt::dbf::WorkArea& a) { return type_code(text(a, "KOD")) == start; };
  // Without `maintain` neither Ins nor Del is offered and the picker can only choose.
  if (maintain) {
    setup.on_insert = BIZTIPUJ;
    setup.insert_text = "[Új felvétel(Ins)]"_852;
    setup.insert_level = -1;
    // After a deletion the current row is gone, so the list returns to its top; a refused or
    // declined deletion leaves it in place.
    setup.actions.push_back({.text = "[Törlés(Del)]"_852,
                            .key = keys::K_DEL,
                            .level = -1,
                            .needs_row = true,
                            .run = [](MasterScreen& m) { return delete_type() == 2 ? m.go_top() : KeyOutcome::handled; }});
  }
  setup.actions.push_back(exit_action());
  const framework::PickedCode chosen = run_picker(setup);
  return chosen ? *chosen : std::string();
}

namespace {

// Both branches give 25 characters, so printed columns line up for unknown types too.
std::string type_name(const std::optional<TypeRow>& row) {
  return row ? rt::core::padr(row->name, kBiztipNameWidth) : std::string(kBiztipNameWidth, ' ');
}

}  // namespace

std::string BIZTIPNEV(std::optional<std::string> code) { return type_name(find_type(code ? *code : current_line().first)); }

std::string BIZTIPNEV(rt::dbf::WorkArea& biztip, std::string_view code) { return type_name(find_type(biztip, code)); }

// An unknown type gives an empty string, whereas a known type gives its STORNOKOD as stored, which
// may be blank.
std::string BIZTIPSTORNO(std::optional<std::string> code) {
  const std::optional<TypeRow> row = find_type(code ? *code : current_line().first);
  return row ? row->pair : std::string();
}

// Type "N" with sign "+" gives "-" in journal "S1" and stays "+" in "V1". A blank sign becomes "+"
// before the turn, so an unknown type "N" also gives "-" in "S1".
std::string sign_in_journal(std::string_view sign, std::string_view type, std::string_view journal) {
  const std::string s = alltrim(sign).empty() ? std::string("+") : alltrim(sign);
  const std::string t = type_code(type);
  // A difference changes the invoice's value: a gain lowers what a supplier is owed, so in a
  // purchase journal the types count the other way round.
  if (alltrim(journal).starts_with("S") && (t == "N" || t == "V" || t == "X" || t == "Y")) return s == "-" ? "+" : "-";
  return s;
}

// Opens and scans `biztip` on each call; for many lines, use the form that takes an open area, or
// sign_in_journal with a sign already read.
std::string BELOJEL(std::string_view type, std::string_view journal) {
  const std::optional<TypeRow> row = find_type(type);
  return sign_in_journal(row ? row->sign : std::string(), type, journal);
}

std::string BELOJEL(rt::dbf::WorkArea& biztip, std::string_view type, std::string_view journal) {
  const std::optional<TypeRow> row = find_type(biztip, type);
  return sign_in_journal(row ? row->sign : std::string(), type, journal);
}

// With no current `tetel` row this gives the blank type's sign, or "+" if there is no such type.
std::string BELOJEL() {
  const auto [type, journal] = current_line();
  return BELOJEL(type, journal);
}

}  // namespace masterdata
