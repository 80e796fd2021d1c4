// The register of client companies (`partner` in the program folder) and their books: the
// register screen, the company form, the company-code and postcode checks, and the making
// and deleting of a company's folder of tables.
#include "masterdata/partner.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "framework/browse_helpers.h"
#include "framework/errorsys.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/kodbe.h"
#include "framework/listbox.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "masterdata/company_tables.h"
#include "masterdata/kodtabla.h"
#include "masterdata/torzs.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "services/ujfokpr_uz.h"

namespace masterdata {

framework::EntryPoint<std::optional<std::string>(std::string_view)> CEGVALASZT("PARTNER.CEGVALASZT");
framework::EntryPoint<void()> INDEXEK("PARTNER.INDEXEK");
framework::EntryPoint<bool(int)> BELEPETT_JOG("PARTNER.BELEPETT_JOG");

namespace fs = rt::core::fs;
using framework::KeyOutcome;
using framework::MenuKey;
using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
namespace keys = rt::term;

namespace {

const fs::Path& PATH0() { return framework::program_folder(); }

//! Tables shared by every company: they stay in the etalon folder and are never copied.
constexpr std::array<std::string_view, 13> kSharedTables = {"FORDITAS", "RTF_FORM", "DEMO",   "BEVSOROK", "KODTFEJ",
                                                            "KODTABLA", "TABLAFEJ", "TABFEJ", "CELLAK",   "TABLA",
                                                            "AFAPAR",   "ANYK",     "DBVERZIO"};

//! The settings a new company may take over from another one, file by file.
constexpr std::array<std::string_view, 13> kSettingsFiles = {
    "szamla.dbf", "naplo.dbf",   "g_tart.dbf",   "g_kov.dbf",  "gazdesem.dbf", "tablfej.dbf", "tabltet.dbf",
    "tabltet1.dbf", "biztip.dbf", "flevel.dbf", "flevel.fpt", "ceginfo.dbf",  "fmkod.dbf"};

//! Names a company may not take: its folder would be one of the program's own, or a query restore's.
constexpr std::array<std::string_view, 9> kReservedCodes = {"AFABEV", "ETALON", "LISTAK", "TEMP", "LEKERD",
                                                            "MENTES", "NAV",    "RTF",    "KONYV"};

std::string upper_trim(std::string_view text) { return rt::core::upper(alltrim(text)); }

rt::dbf::WorkArea& partner_area() { return selected_area("PARTNER"); }

// ---- The company's files ------------------------------------------------------------------------

//! A file or folder step that failed: the message names it (rule 3).
void report_failure(std::string_view what, const fs::Path& path) {
  framework::W_UZENET(std::string(what) + ";" + rt::core::cp1250_to_852(path.string()));
}

//! The data or memo file of a shared table.
bool shared_table_file(std::string_view name) {
  std::string base = rt::core::upper(name);
  for (std::string_view ext : {".DBF", ".FPT"}) {
    const std::size_t at = base.find(ext);
    if (at != std::string::npos) base.erase(at, ext.size());
  }
  return std::find(kSharedTables.begin(), kSharedTables.end(), base) != kSharedTables.end();
}

//! Whether the code names a folder of books of its own under the program folder (rule 2).
bool own_books_folder(std::string_view code) {
  const std::string name = upper_trim(code);
  return !name.empty() && name.find_first_of("/\\.:") == std::string::npos &&
         framework::company_folder_ok(company_folder(code));
}

//! The company's folder when it is one books may be deleted from (rule 2), else none.
std::optional<fs::Path> deletable_folder(const fs::Path& folder, std::string_view code) {
  if (!own_books_folder(code)) return std::nullopt;
  if (folder.parent_path() != PATH0() && folder.parent_path() != PATH0() / "RTF") return std::nullopt;
  return folder;
}

//! Deletes every file of a folder (not its subfolders) and then the folder; false and a
//! message naming the file when one stays.
bool delete_folder_files(const fs::Path& folder) {
  const fs::Path real = fs::resolve(folder);
  if (!fs::dir_exists(real)) return true;
  for (const fs::DirEntry& entry : fs::list(real))
    if (!entry.is_dir && !fs::remove_file(real / entry.name)) {
      report_failure("A file nem törölhető:"_852, real / entry.name);
      return false;
    }
  if (fs::list(real).empty()) std::filesystem::remove(real);
  return true;
}

//! The years of a company that are closed or locked.
bool has_closed_year(std::string_view code) {
  const fs::Path folder = company_folder(code);
  if (!fs::file_exists(folder / "evek.dbf")) return false;
  framework::OwnerScope tables("PARTNER.FORDULONAP");
  rt::dbf::WorkArea& evek = tables.open("evek", folder);
  for (evek.go_top(); !evek.eof(); evek.skip())
    if (!alltrim(text(evek, "ZARAS")).empty()) return true;
  return false;
}

//! Copies the thirteen settings files of `source` over the new company's, then zeroes the
//! turnovers of its chart of accounts: the settings never carry another company's figures.
void take_over_settings(const std::string& source, const fs::Path& target) {
  const fs::Path from = company_folder(source);
  if (!fs::file_exists(from / "v_szlafej.dbf")) {
    framework::W_UZENET(
        "Régi strukturájú céget választott, a beállítások nem emelhetők át.;Először az átadó cégre indítsa el a rendszert, hogy a verzióváltás lefusson a cégre."_852);
    return;
  }
  for (std::string_view name : kSettingsFiles) {
    const fs::Path file = from / std::string(name);
    if (!fs::file_exists(file)) continue;
    if (!fs::copy_file(fs::resolve(file), fs::resolve(target / std::string(name)))) {
      report_failure("A file nem másolható:"_852, target / std::string(name));
      return;
    }
  }
  INDEXEK();
  framework::OwnerScope tables("PARTNER.LETREHOZ.SZAMLA");
  rt::dbf::WorkArea& szamla = tables.open("szamla", target, {}, true);
  for (szamla.go_top(); !szamla.eof(); szamla.skip()) {
    szamla.put("T_FT", Value::number(0, 2));
    szamla.put("K_FT", Value::number(0, 2));
  }
  szamla.commit();
}

// ---- The register screen's panel ------------------------------------------------------------

constexpr std::array<const char*, 15> kPanelLabels = {
    "Név               :",   "Ország            :", "Irányítószám      :", "Város             :",
    "Utca              : ",  "Kapcsolattartó    :", "Telefon - 1       :", "Telefon - 2       :",
    "Bank              :",   "Banszámla         :", "Adóigazgatási szám:", "Csoportazonosító  :",
    "Adóazonosító jel  :",   "Fordulónap (hh.nn):", "Pénzforgalmi szemléletű ÁFA elszámolás:"};

std::string bank_account_shown(std::string_view account) {
  const std::string a = rt::core::padr(account, 24);
  return a.substr(0, 8) + "-" + a.substr(8, 8) + "-" + a.substr(16, 8);
}

std::string balance_day_shown(std::string_view day) {
  const std::string d = rt::core::padr(day, 4);
  return d.substr(0, 2) + "." + d.substr(2, 2);
}

//! The detail panel of the current row.
void KIIR() {
  auto& s = rt::term::screen();
  rt::dbf::WorkArea& p = partner_area();
  const int last_col = s.max_col();
  for (int row = 27; row <= 40; ++row) s.say(row, 23, std::string(static_cast<std::size_t>(last_col - 24), ' '));
  s.say(41, 44, std::string(static_cast<std::size_t>(last_col - 45), ' '));
  if (p.eof()) return;
  const std::array<std::string, 14> values = {
      text(p, "NEV"),    text(p, "ORSZAG"), text(p, "IRSZ"),  text(p, "VAROS"),
      text(p, "UTCA"),   text(p, "UZ_NEV"), text(p, "TEL1"),  text(p, "TEL2"),
      text(p, "BANK1"),  bank_account_shown(text(p, "BANK2")),
      text(p, "ADOIG"),  text(p, "CS_ADOIG"), text(p, "ADOAZJEL"),
      balance_day_shown(text(p, "FORDNAP"))};
  for (std::size_t i = 0; i < values.size(); ++i) s.say(27 + static_cast<int>(i), 23, values[i]);
  s.say(41, 44, KODNEV("IN", p.get("PFORG")).value_or(""));
}

}  // namespace

fs::Path company_folder(std::string_view code) { return PATH0() / rt::core::cp852_to_1250(alltrim(code)); }
fs::Path company_rtf_folder(std::string_view code) {
  return PATH0() / "RTF" / rt::core::cp852_to_1250(alltrim(code));
}
bool company_table(std::string_view table) {
  const std::string name(table);
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos || shared_table_file(name)) return false;
  return fs::file_exists(etalon_folder() / (name + ".dbf"));
}

// ---- Checks -------------------------------------------------------------------------------------

bool PKODELL(std::string_view code) {
  framework::TraceFrame frame("PKODELL");
  if (alltrim(code).empty()) return false;
  auto& ws = rt::dbf::workspace();
  const int previous_area = ws.current_number();
  constexpr const char* owner = "PARTNER.PKODELL";
  framework::DBTAROL(owner, "partner");
  rt::dbf::WorkArea& partner = partner_area();
  framework::area_index(partner).set_order("p_kod");
  const bool exists = framework::area_index(partner).seek(rt::core::upper(rt::core::rtrim(code)), true);
  framework::DBVISSZA(owner, "partner");
  ws.select(previous_area);
  if (exists) {
    framework::W_UZENET("Létező kód!"_852);
    return false;
  }
  const std::vector<std::string> refusals = PKOD_HIBAK(code);
  for (const std::string& refusal : refusals) framework::W_UZENET(refusal);
  return refusals.empty();
}

std::vector<std::string> PKOD_HIBAK(std::string_view code) {
  std::vector<std::string> refusals;
  const std::string trimmed = alltrim(code);
  if (trimmed.empty()) return {"Nem választható technikai okok miatt partner kódnak."_852};
  const std::string name = rt::core::upper(trimmed);
  if (std::find(kReservedCodes.begin(), kReservedCodes.end(), name) != kReservedCodes.end() ||
      name.starts_with("LEKERD"))
    refusals.push_back("Nem választható technikai okok miatt partner kódnak."_852);
  if (trimmed.find(' ') != std::string::npos) refusals.push_back("Szóközt nem tartalmazhat a kód"_852);
  if (trimmed != framework::LECSEREL(trimmed))
    refusals.push_back("A kód speciális karaktereket, ékezetes betűket nem tartalmazhat."_852);
  return refusals;
}

bool IRSZELL(std::string_view old_postcode, std::string& town, std::string& irsz, std::string_view country) {
  const std::string code = alltrim(irsz);
  if (code.empty()) return true;
  if (upper_trim(country) == "HU" && code.size() != 4) {
    framework::W_UZENET("Irányítószám hossza hiba."_852);
    return false;
  }
  if (code.size() != 4) return true;
  if (alltrim(town).empty() || rt::core::rtrim(irsz) != rt::core::rtrim(old_postcode)) {
    // A postcode that serves several towns keeps a town already named that is one of them;
    // otherwise the first of its towns comes, and the user may type another.
    const std::vector<std::string> towns = code_names("IRSZ", code);
    const std::string named = upper_trim(town);
    const bool one_of_them = std::any_of(towns.begin(), towns.end(),
                                         [&](const std::string& t) { return rt::core::upper(t) == named; });
    if (!towns.empty() && !one_of_them) town = rt::core::padr(towns.front(), 30);
  }
  irsz = rt::core::padr(code, 8);
  return true;
}

bool FORDULONAP(int mode, std::string_view new_day) {
  if (mode == 1) return true;
  rt::dbf::WorkArea& partner = partner_area();
  if (alltrim(text(partner, "FOKONYV")).empty()) return true;
  if (rt::core::rtrim(text(partner, "FORDNAP")) == rt::core::rtrim(new_day)) return true;
  if (!has_closed_year(text(partner, "KOD"))) return true;
  framework::W_UZENET("Lezárt üzleti év miatt a fordulónap mező tartalma nem módosítható."_852);
  return false;
}

// ---- The books ----------------------------------------------------------------------------------

void RENDSZERTOROL() {
  framework::TraceFrame frame("RENDSZERTOROL");
  framework::KeepSelection selection;
  rt::dbf::WorkArea& partner = partner_area();
  const std::string code = text(partner, "KOD");
  write_locked(partner, {{"FOKONYV", std::string()}});
  if (alltrim(code).empty()) return;
  if (auto folder = deletable_folder(company_folder(code), code)) {
    if (!delete_folder_files(*folder)) return;
  } else {
    return;
  }
  if (auto rtf = deletable_folder(company_rtf_folder(code), code)) delete_folder_files(*rtf);
}

void LETREHOZ() {
  framework::TraceFrame frame("LETREHOZ");
  constexpr const char* owner = "PARTNER.LETREHOZ";
  rt::dbf::WorkArea& partner = partner_area();
  if (!own_books_folder(text(partner, "KOD"))) {
    framework::W_UZENET(
        "Hibás cégkód, a könyvelési rendszer nem indítható.;Javítsa ki a cég kódját (Módosítás) vagy törölje a céget."_852);
    return;
  }
  if (!alltrim(text(partner, "FOKONYV")).empty()) {
    framework::W_UZENET(
        "A partnerre már ki lett alakítva egy könyvtár.;Ha nem tudja elindítani a főkönyvi rendszert, hívja a fejlesztőt."_852);
    return;
  }
  auto& ws = rt::dbf::workspace();
  const int previous_area = ws.current_number();
  framework::DBTAROL(owner, "partner");
  auto& data = framework::data_state();
  data.search_path = PATH0();
  const std::uint32_t row = partner.recno();
  const std::string code = text(partner, "KOD");
  const fs::Path folder = company_folder(code);
  data.PATH1 = folder;

  const auto finish = [&] {
    framework::DBVISSZA(owner, "partner");
    ws.select(previous_area);
  };
  for (const fs::Path& dir : {folder, company_rtf_folder(code)})
    if (!fs::make_dir(fs::resolve(dir))) {
      report_failure("A könyvtár nem hozható létre:"_852, dir);
      finish();
      return;
    }
  const fs::Path etalon = fs::resolve(etalon_folder());
  for (const fs::DirEntry& entry : fs::list(etalon)) {
    if (entry.is_dir || shared_table_file(entry.name)) continue;
    if (!fs::copy_file(etalon / entry.name, folder / entry.name)) {
      report_failure("A file nem másolható:"_852, folder / entry.name);
      finish();
      return;
    }
  }
  ws.select("PARTNER");
  write_locked(partner, {{"FOKONYV", rt::core::dtos(rt::core::today())}});
  INDEXEK();

  if (framework::W_KERDES(22, "Átveszi valamelyik cég könyvelési paramétereit az új cégre?"_852, "IN") ==
      MenuKey("I")) {
    const std::optional<std::string> source = CEGVALASZT(code);
    if (source && !alltrim(*source).empty()) {
      partner_area().go_to(row);
      take_over_settings(*source, folder);
    }
  }
  finish();
}

// ---- The company form ---------------------------------------------------------------------------

namespace {

//! The working values of the company form.
struct Company {
  std::string kod, nev, orszag, irsz, varos, utca, uz_nev, tel1, tel2, bank1, bank2, adoig, cs_adoig, adoazjel,
      fordnap, pforg;
};

constexpr std::array<const char*, 16> kFormLabels = {
    "Cég kódja          :", "Név               :", "Ország            :", "Irányítószám      :",
    "Város             :",  "Utca              : ", "Kapcsolattartó    :", "Telefon - 1       :",
    "Telefon - 2       :",  "Bank              :", "Bankszámla        :", "Adóigazgatási szám:",
    "Csoportazonosító  :",  "Adóazonosító jel  :", "Fordulónap (hh.nn):",
    "Pénzforgalmi szemléletű ÁFA elszámolás:"};

//! The balance-sheet day's field: month 01-12 and day 01-31, the month's length unchecked.
bool balance_day_ok(std::string_view day) {
  const std::string d = rt::core::padr(day, 4);
  const std::string month = d.substr(0, 2);
  const std::string dd = d.substr(2, 2);
  return month >= "01" && month <= "12" && dd >= "01" && dd <= "31";
}

//! The form's field rules over every field, as F10 applies them whatever field the cursor
//! stood on: the 1-based field of the first rule broken, after its message; 0 when all hold.
//! The postcode check may fill the town.
int refused_field(Company& c, bool code_field, const std::string& start_irsz) {
  int field = 0;
  if (code_field) {
    ++field;
    if (alltrim(c.kod).empty()) {
      framework::W_UZENET("Cég kódja mezőt kötelező kitölteni."_852);
      return field;
    }
    if (!PKODELL(c.kod)) return field;
  }
  ++field;
  if (alltrim(c.nev).empty()) {
    framework::W_UZENET("Név mezőt kötelező kitölteni."_852);
    return field;
  }
  field += 2;  // the country is free
  if (alltrim(c.irsz).empty()) {
    framework::W_UZENET("Irányítószám mezőt kötelező kitölteni."_852);
    return field;
  }
  if (!IRSZELL(start_irsz, c.varos, c.irsz)) return field;
  field += 11;  // the town to the personal tax identifier are free
  if (!balance_day_ok(c.fordnap)) {
    framework::W_UZENET("A fordulónap hónapja 01-12, napja 01-31 lehet."_852);
    return field;
  }
  return 0;
}

Company blank_company(rt::dbf::WorkArea& p, int mode) {
  Company c;
  const auto take = [&](std::string_view name) {
    return mode == 2 ? text(p, name)
                     : std::string(p.structure().field(static_cast<std::size_t>(p.structure().position(name))).width, ' ');
  };
  c.kod = take("KOD");
  c.nev = take("NEV");
  c.orszag = take("ORSZAG");
  c.irsz = take("IRSZ");
  c.varos = take("VAROS");
  c.utca = take("UTCA");
  c.uz_nev = take("UZ_NEV");
  c.tel1 = take("TEL1");
  c.tel2 = take("TEL2");
  c.bank1 = take("BANK1");
  c.bank2 = take("BANK2");
  c.adoig = take("ADOIG");
  c.cs_adoig = take("CS_ADOIG");
  c.adoazjel = take("ADOAZJEL");
  c.fordnap = mode == 2 ? text(p, "FORDNAP") : "1231";
  c.pforg = mode == 2 ? text(p, "PFORG") : "N";
  return c;
}

}  // namespace

bool PARTMOD(int mode) {
  framework::TraceFrame frame("PARTMOD");
  auto& s = rt::term::screen();
  rt::dbf::WorkArea& partner = partner_area();
  Company c = blank_company(partner, mode);
  const std::string start_irsz = c.irsz;
  // A row whose code names no folder of its own (a blank form stored by an older program) gets
  // its code corrected here; with books marked they go first (F4), so none are left behind.
  const bool code_field =
      mode == 1 || (alltrim(text(partner, "FOKONYV")).empty() && !own_books_folder(c.kod));
  // The cash-accounting list: read once, kept across the passes of the form.
  std::vector<std::string> pforg_names;
  std::vector<framework::CodePair> pforg_pairs;

  const framework::WindowSpec place{.top = 10, .left = 5, .height = 22, .width = 80};
  const std::string previous_colour = framework::SZIN(1);
  framework::ScopedWindow window(place);
  for (std::size_t i = 0; i < kFormLabels.size(); ++i)
    s.say(1 + static_cast<int>(i), 2, rt::core::utf8_to_cp852(kFormLabels[i]));
  framework::Menu bar;

  bool saved = false;
  int start = 0;
  for (;;) {
    // Each pass binds F3 again: the READ before unbound it when it ended.
    services::UZ(6, bar);
    framework::Form form;
    if (code_field)
      form.field(1, 22, "", c, &Company::kod).picture("@!").valid([](rt::widgets::Get& g) {
        return PKODELL(g.buffer_value().as_text());
      });
    else
      s.say(1, 22, c.kod);
    form.field(2, 22, "", c, &Company::nev).valid([](rt::widgets::Get& g) {
      return !alltrim(g.buffer_value().as_text()).empty();
    });
    form.field(3, 22, "", c, &Company::orszag);
    const std::size_t town_field = code_field ? 4 : 3;
    form.field(4, 22, "", c, &Company::irsz).name("_IRSZ").valid([&](rt::widgets::Get& g) {
      std::string irsz = g.buffer_value().as_text();
      if (alltrim(irsz).empty()) return false;
      const std::string town_before = c.varos;
      if (!IRSZELL(start_irsz, c.varos, irsz)) return false;
      if (c.varos != town_before) form.gets()[town_field].display(s);
      return true;
    });
    form.field(5, 22, "", c, &Company::varos);
    form.field(6, 22, "", c, &Company::utca);
    form.field(7, 22, "", c, &Company::uz_nev);
    form.field(8, 22, "", c, &Company::tel1);
    form.field(9, 22, "", c, &Company::tel2);
    form.field(10, 22, "", c, &Company::bank1);
    form.field(11, 22, "", c, &Company::bank2).picture("@R xxxxxxxx-xxxxxxxx-xxxxxxxx");
    form.field(12, 22, "", c, &Company::adoig);
    form.field(13, 22, "", c, &Company::cs_adoig);
    form.field(14, 22, "", c, &Company::adoazjel);
    form.field(15, 22, "", c, &Company::fordnap).picture("@R 99.99").valid([](rt::widgets::Get& g) {
      return balance_day_ok(g.buffer_value().as_text());
    });
    int selected = 1, bottom = 0, right = 0;
    framework::LB_FELT("IN", pforg_names, pforg_pairs, c.pforg, selected, 16, 42, bottom, right);
    std::vector<framework::ListBoxItem> items;
    for (const auto& [code, name] : pforg_pairs) items.emplace_back(name, code);
    Value pforg_index = Value::number(selected, 0);
    auto box = framework::_LISTBOX_(16, 42, bottom, right, selected, items, "", "", framework::MSZIN(16), {}, {},
                                    true, false);
    // The list opens on Space or Alt-Down rather than on entry: an open list would take the Esc
    // by which F10 ends the form from the field before it.
    box->autoDropDown = false;
    form.field(16, 42, "", pforg_index).listbox(box);

    framework::NYUGTAZ_READ(form.gets(), &bar, saved, start);
    bool changed = false;
    framework::LB_KOD(static_cast<int>(pforg_index.as_number()), c.pforg, pforg_pairs, changed);
    start = 0;
    if (saved) {
      // F10 may come from any field: the rules of the fields not yet passed hold as well.
      start = refused_field(c, code_field, start_irsz);
      if (start == 0) break;
      saved = false;
      continue;
    }
    if (rt::term::input().last_key() == keys::K_ESC) break;
  }

  if (saved) {
    if (!FORDULONAP(mode, c.fordnap)) c.fordnap = text(partner_area(), "FORDNAP");
    rt::dbf::WorkArea& p = partner_area();
    if (mode == 1) {
      framework::ADD_REC();
      write_locked(p, {{"KOD", c.kod}});
    }
    if (alltrim(c.adoig).empty() && alltrim(c.cs_adoig).empty() && alltrim(c.adoazjel).empty())
      framework::W_UZENET(
          "ÁFA bevallás miatt adószámot vagy csoportazonosítót vagy adóazonosító jelet meg kell majd adni."_852);
    write_locked(p, {{"KOD", c.kod},
                     {"NEV", c.nev},
                     {"ORSZAG", c.orszag},
                     {"IRSZ", rt::core::padr(alltrim(c.irsz), 8)},
                     {"VAROS", c.varos},
                     {"UTCA", c.utca},
                     {"UZ_NEV", c.uz_nev},
                     {"TEL1", c.tel1},
                     {"TEL2", c.tel2},
                     {"BANK1", c.bank1},
                     {"BANK2", c.bank2},
                     {"ADOIG", c.adoig},
                     {"FORDNAP", c.fordnap},
                     {"PFORG", c.pforg},
                     {"ADOAZJEL", c.adoazjel},
                     {"CS_ADOIG", c.cs_adoig}});
  }
  framework::SZIN(std::string_view(previous_colour));
  return saved;
}

// ---- The register screen ------------------------------------------------------------------------

namespace {

//! Del on the register: a row without books goes after the question; 2 when it went.
int delete_company() {
  rt::dbf::WorkArea& partner = partner_area();
  if (framework::W_KERDES(22, "Kéri a törlést?"_852, "IN") != MenuKey("I")) return 0;
  if (!alltrim(text(partner, "FOKONYV")).empty()) {
    framework::W_UZENET(
        "A cégre főkönyvi rendszert lett indítva.;Csak akkor törölhető, ha először a rendszer törlését kéri(F4)"_852);
    return 0;
  }
  framework::REC_LOCK();
  framework::RECTORL("partner");
  partner.unlock();
  return 2;
}

//! Alt-N: the company's notes in the memo window.
KeyOutcome edit_notes(rt::dbf::WorkArea& partner) {
  std::string text = partner.get("SZOV").as_text();
  const std::string before = text;
  framework::MemoSpec memo;
  memo.area = framework::MemoArea{27, 5, 40, 94};
  memo.mode = framework::MemoMode::edit;
  if (framework::MEMO(text, memo) == 1 && text != before) write_locked(partner, {{"SZOV", text}});
  return KeyOutcome::redraw;
}

//! F4: deletes the books with right 4, after the warning.
KeyOutcome delete_books(rt::dbf::WorkArea& partner) {
  if (alltrim(text(partner, "FOKONYV")).empty()) return KeyOutcome::handled;
  if (!BELEPETT_JOG(4)) {
    framework::W_UZENET("Nincs jogosultsága a könyvelési rendszer törléséhez."_852);
    return KeyOutcome::handled;
  }
  if (framework::W_KERDES(
          22,
          "Ha megerősíti a főkönyvi rendszer törlését, akkor a partnerhez tartozó;összes könyvelési adat végleg törlésre kerül.;Kéri a törlést?"_852,
          "IN") == MenuKey("I"))
    RENDSZERTOROL();
  return KeyOutcome::redraw;
}

}  // namespace

void CEGEK() {
  framework::TraceFrame frame("CEGEK");
  framework::data_state().search_path = PATH0();
  framework::OwnerScope tables("PARTNER.CEGEK");
  rt::dbf::WorkArea& partner = tables.open("partner", PATH0());

  framework::WindowSpec whole;
  whole.title = "Partner nyilvántartás"_852;
  framework::ScopedWindow window(whole);
  auto& s = rt::term::screen();
  const int last_row = s.max_row();
  const int last_col = s.max_col();
  const std::string double_frame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
  s.box(1, 1, 25, last_col - 1, double_frame, s.colour_pair(1));
  s.box(26, 1, last_row - 2, last_col - 1, double_frame, s.colour_pair(1));
  for (std::size_t i = 0; i < kPanelLabels.size(); ++i)
    s.say(27 + static_cast<int>(i), 3, rt::core::utf8_to_cp852(kPanelLabels[i]));

  // The register edits without a right of its own: only deleting books asks for one.
  MasterScreenSpec setup;
  setup.area = &partner;
  setup.top = 2;
  setup.left = 2;
  setup.bottom = 24;
  setup.right = 61;
  setup.columns = {{"Kód"_852, [](rt::dbf::WorkArea& a) { return a.get("KOD"); }, 8},
                  {"Név"_852, [](rt::dbf::WorkArea& a) { return a.get("NEV"); }, 50}};
  setup.orders = {{"p_kod", 1}, {"p_nev", 2}};
  // The search field stands on the frame under the key column, drawn in its double line.
  setup.look = framework::KeySearchLook{.line_char = 0xCD};
  setup.actions = edit_actions({.add = [] { return PARTMOD(1); },
                               .modify = [] { return PARTMOD(2); },
                               .remove = delete_company,
                               .right = 0,
                               .add_text = "[Új cég felvétele(Ins)]"_852});
  setup.actions.push_back({.text = "[Notesz(Alt-N)]",
                          .key = keys::K_ALT_N,
                          .level = -1,
                          .needs_row = true,
                          .run = [](MasterScreen& m) { return edit_notes(m.area()); }});
  setup.actions.push_back({.text = "[Könyvelési rendszer indítása(F2)]"_852,
                          .key = keys::K_F2,
                          .needs_row = true,
                          .run = [](MasterScreen&) {
                            LETREHOZ();
                            return KeyOutcome::redraw;
                          }});
  setup.actions.push_back({.text = "[Könyvelési rendszer törlése(F4)]"_852,
                          .key = keys::K_F4,
                          .needs_row = true,
                          .run = [](MasterScreen& m) { return delete_books(m.area()); }});
  setup.actions.push_back(exit_action());
  // The bar has no help item; F1 opens the manual all the same, as on every master-data screen.
  setup.actions.push_back(manual_action("3.", "[Segít(F1)]"_852, 200));
  setup.before_wait = KIIR;
  run_master_screen(setup);
}

}  // namespace masterdata
