// The VAT return's XML for the form-filling program, its hand-over, and the folders of the
// return files, of the invoice imports and of the printed lists.
#include "vat/afa_xml.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include <fmt/format.h>

#include "docout/anyk.h"
#include "docout/getfolder.h"
#include "docout/txml.h"
#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/binding.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/expr/expression.h"
#include "runtime/os/process.h"
#include "runtime/term/terminal.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_listabeall.h"

namespace vat {
namespace {

using namespace rt::core::literals;

enum class Kind { none, afabev, importszla, ms_pdf };

Kind kind_of(std::string_view kind) {
  const std::string k = rt::core::lower(kind);
  if (k == "afabev") return Kind::afabev;
  if (k == "importszla") return Kind::importszla;
  if (k == "ms_pdf") return Kind::ms_pdf;
  return Kind::none;
}

//! The file system's path of a stored (852) folder.
std::string fs_path(std::string_view stored) { return rt::core::cp852_to_utf8(stored); }

bool folder_exists(std::string_view stored) {
  return !stored.empty() && rt::core::fs::dir_exists(fs_path(stored));
}

void store(Kind kind, std::string_view folder) {
  switch (kind) {
    case Kind::importszla:
      framework::CEGINFOKEZEL("szla_path", folder);
      break;
    case Kind::afabev:
      framework::INFOKEZEL("afabev", folder);
      break;
    case Kind::ms_pdf:
      framework::INFOKEZEL("ms_pdf", folder);
      break;
    case Kind::none:
      break;
  }
}

std::string with_slashes(std::string folder) {
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

}  // namespace

std::string FILE_HOLVAN(std::string_view kind) {
  switch (kind_of(kind)) {
    case Kind::afabev: {
      std::string folder = framework::INFOKEZEL("afabev");
      if (folder_exists(folder)) return folder;
      const auto made = framework::program_folder() / "afabev";
      rt::core::fs::make_dir(made);
      folder = rt::core::utf8_to_cp852(made.string());
      framework::INFOKEZEL("afabev", folder);
      return folder;
    }
    case Kind::importszla: {
      const std::string folder = framework::CEGINFOKEZEL("szla_path");
      if (folder_exists(folder)) return folder;
      if (!folder.empty()) framework::CEGINFOKEZEL("szla_path", "");
      return {};
    }
    case Kind::ms_pdf:
      return framework::INFOKEZEL("ms_pdf");
    case Kind::none:
      break;
  }
  return {};
}

std::string MAPPAVALASZT(std::string_view kind_name) {
  const Kind kind = kind_of(kind_name);
  if (kind == Kind::none) return {};
  const std::string extension = kind == Kind::ms_pdf ? ".pdf" : ".xml";
  std::string stored = FILE_HOLVAN(kind_name);
  if (!folder_exists(stored)) stored.clear();  // rule 2

  framework::PickSpec pick;
  if (!stored.empty()) {
    pick.title = extension + " állományok tárolási helye"_852;
    const int answer = framework::TBRTOMB({stored, "Másik mappát választ"_852, "Kilépés(Esc)"_852}, {}, pick);
    if (answer == 1) return with_slashes(fs_path(stored));
    if (answer != 2) return {};
  } else {
    pick.title = "Kérem válasszon!"_852;
    if (framework::TBRTOMB({"Mappát választ"_852, "Kilépés(Esc)"_852}, {}, pick) != 1) return {};
  }
  const auto chosen = docout::GETFOLDER("Válassza ki a "_852 + extension + " állományok tárolási helyét."_852);
  if (!chosen || chosen->empty()) return {};
  store(kind, rt::core::utf8_to_cp852(*chosen));
  return with_slashes(*chosen);
}

// ---- The return's document ---------------------------------------------------------------

namespace {

using docout::TXMLNode;
using rt::core::Value;

//! The version table: the form filler refuses a file without the version it expects.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kVersions = {{{"1765", "2.0"},
                                                                                    {"1865", "6.0"},
                                                                                    {"1965", "2.0"},
                                                                                    {"2065", "7.0"},
                                                                                    {"2165", "3.0"},
                                                                                    {"2265", "2.0"},
                                                                                    {"2365", "3.0"},
                                                                                    {"2465", "1.0"},
                                                                                    {"2565", "1.0"},
                                                                                    {"2665", "1.0"}}};

constexpr int kLinesPerPage = 36;
const std::string kCrLf = "\r\n";

std::string trim(std::string_view text) { return rt::core::alltrim(text); }

std::string without_dashes(std::string text) {
  std::erase(text, '-');
  return trim(text);
}

//! A field of an area as 852 text; "" when the area has no such field (an older register).
std::string text_if_present(rt::dbf::WorkArea& area, std::string_view name) {
  if (!area.structure().has(name) || area.eof()) return {};
  const Value v = area.get(name);
  if (v.is_text()) return v.as_text();
  if (v.is_date()) return rt::core::dtos(v.as_date());
  if (v.is_number()) return services::ERTEK_STRING(v);
  return {};
}

//! The company as the return names it.
struct Company {
  std::string nev, adoig, cs_adoig, adoazjel;
  //! The group id when there is one, else the tax number, without "-".
  std::string adoszam() const { return without_dashes(trim(cs_adoig).empty() ? adoig : cs_adoig); }
};

Company current_company() {
  Company c;
  rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER");
  if (partner == nullptr) return c;
  c.nev = text_if_present(*partner, "NEV");
  c.adoig = text_if_present(*partner, "ADOIG");
  c.cs_adoig = text_if_present(*partner, "CS_ADOIG");
  c.adoazjel = text_if_present(*partner, "ADOAZJEL");
  return c;
}

//! A partner of the itemised data as its sheet names it.
struct Partner {
  std::string nev, adoig, cs_adoig;
};

class Partners {
 public:
  Partners() : tables_("AFA_XML.VSZ"), vsz_(tables_.open("vsz")) { framework::area_index(vsz_).set_order("kod"); }
  Partner find(std::string_view code) {
    Partner p;
    if (!framework::area_index(vsz_).seek(rt::core::padr(rt::core::upper(trim(code)), 10), true)) return p;
    p.nev = text_if_present(vsz_, "NEV");
    p.adoig = text_if_present(vsz_, "ADOIG");
    p.cs_adoig = text_if_present(vsz_, "CS_ADOIG");
    return p;
  }

 private:
  framework::OwnerScope tables_;
  rt::dbf::WorkArea& vsz_;
};

//! One record of the item table, its texts trimmed (852) and its amounts as numbers.
struct Item {
  std::string jel, mod, bizszam, kelte, teljdat, tipus, bizszam1, kelte1, teljdat1;
  Value adoalap, afa, adoalap1, afa1, adoalap4, afa4;
};

//! The items of each partner in record order (rule 5).
std::map<std::string, std::vector<Item>> read_items() {
  std::map<std::string, std::vector<Item>> items;
  rt::dbf::WorkArea* teteles = rt::dbf::workspace().find("TETELES");
  if (teteles == nullptr) return items;
  const std::uint32_t count = teteles->record_count();
  auto number = [&](std::string_view name) {
    if (!teteles->structure().has(name)) return Value::number(0);
    const Value v = teteles->get(name);
    return v.is_number() ? v : Value::number(0);
  };
  for (std::uint32_t r = 1; r <= count; ++r) {
    teteles->go_to(r);
    if (teteles->eof() || teteles->deleted()) continue;
    Item it;
    it.jel = trim(text_if_present(*teteles, "JEL"));
    it.mod = trim(text_if_present(*teteles, "MOD"));
    it.bizszam = trim(text_if_present(*teteles, "BIZSZAM"));
    it.kelte = trim(text_if_present(*teteles, "KELTE"));
    it.teljdat = trim(text_if_present(*teteles, "TELJDAT"));
    it.tipus = trim(text_if_present(*teteles, "TIPUS"));
    it.bizszam1 = trim(text_if_present(*teteles, "BIZSZAM1"));
    it.kelte1 = trim(text_if_present(*teteles, "KELTE1"));
    it.teljdat1 = trim(text_if_present(*teteles, "TELJDAT1"));
    it.adoalap = number("ADOALAP");
    it.afa = number("AFA");
    it.adoalap1 = number("ADOALAP1");
    it.afa1 = number("AFA1");
    it.adoalap4 = number("ADOALAP4");
    it.afa4 = number("AFA4");
    items[trim(text_if_present(*teteles, "CEGKOD"))].push_back(std::move(it));
  }
  return items;
}

//! The order of a sheet's items: the tag's key after the partner code.
enum class Order { bizszam, kelte, teljdat };

std::vector<const Item*> select(const std::vector<Item>& all, std::string_view jel, std::string_view mod, Order order) {
  std::vector<const Item*> chosen;
  for (const Item& it : all)
    if (it.jel == jel && it.mod == mod) chosen.push_back(&it);
  auto key = [order](const Item* it) -> const std::string& {
    return order == Order::bizszam ? it->bizszam : order == Order::kelte ? it->kelte : it->teljdat;
  };
  std::stable_sort(chosen.begin(), chosen.end(), [&](const Item* a, const Item* b) { return key(a) < key(b); });
  return chosen;
}

std::string number_text(const Value& v) { return services::ERTEK_STRING(v); }

//! Adds <name>text</name> under `parent`; the writer escapes the text (rule 3).
TXMLNode add(TXMLNode parent, const std::string& name, std::optional<std::string> text = std::nullopt) {
  return parent.AddBelow(TXMLNode::New(0, name, {}, std::move(text)));
}

void field(TXMLNode mezok, const std::string& eazon, std::optional<std::string> value) {
  mezok.AddBelow(TXMLNode::New(0, std::string("mezo"), {{"eazon", eazon}}, std::move(value)));
}

//! The lines of one item sheet of a partner: 36 to a page, each sheet from page 1, line 1.
class ItemSheet {
 public:
  ItemSheet(TXMLNode mezok, char letter) : mezok_(mezok), letter_(letter) {}
  void next_line() {
    if (++line_ > kLinesPerPage) {
      line_ = 1;
      ++page_;
    }
  }
  void put(char column, std::string value) {
    field(mezok_, fmt::format("0{}{:04}C{:04}{}A", letter_, page_, line_, column), std::move(value));
  }

 private:
  TXMLNode mezok_;
  char letter_;
  int page_ = 1;
  int line_ = 0;
};

void invoice_line(ItemSheet& sheet, const Item& it) {
  sheet.next_line();
  sheet.put('A', CONVERT(it.bizszam));
  sheet.put('B', it.teljdat);
  sheet.put('C', number_text(it.adoalap));
  sheet.put('D', number_text(it.afa));
}

void invoice_lines_from_2021(ItemSheet& sheet, const Item& it) {
  const bool final_after_advances = it.adoalap4.as_number() != 0;
  if (final_after_advances) {
    sheet.next_line();
    sheet.put('A', CONVERT(it.bizszam));
    sheet.put('B', it.teljdat);
    sheet.put('C', number_text(it.adoalap4));
    sheet.put('D', number_text(it.afa4));
    sheet.put('E', "V");
  }
  invoice_line(sheet, it);
  if (final_after_advances) sheet.put('E', CONVERT("KÜL"_852));
}

void correction_lines(ItemSheet& sheet, const Item& it) {
  sheet.next_line();
  sheet.put('A', CONVERT(it.bizszam1));
  sheet.put('B', "E");
  sheet.put('D', it.kelte1);
  sheet.put('E', it.teljdat1);
  sheet.put('F', number_text(it.adoalap1));
  sheet.put('G', number_text(it.afa1));
  sheet.next_line();
  sheet.put('A', CONVERT(it.bizszam));
  sheet.put('B', CONVERT(it.tipus));
  sheet.put('C', CONVERT(it.bizszam1));
  sheet.put('D', it.kelte);
  sheet.put('E', it.teljdat);
  sheet.put('F', number_text(it.adoalap));
  sheet.put('G', number_text(it.afa));
}

//! One item sheet of a partner: whether it is written, which items in which order, its letter,
//! and the lines an item takes.
struct ItemSheetKind {
  bool written;
  std::string_view jel, mod;
  Order order;
  char letter;
  void (*lines)(ItemSheet&, const Item&);
};

void item_sheets(TXMLNode mezok, const std::vector<Item>& items, std::initializer_list<ItemSheetKind> kinds) {
  for (const ItemSheetKind& kind : kinds) {
    if (!kind.written) continue;
    ItemSheet sheet(mezok, kind.letter);
    for (const Item* it : select(items, kind.jel, kind.mod, kind.order)) kind.lines(sheet, *it);
  }
}

//! What every sheet's nyomtatvanyinformacio holds.
struct SheetInfo {
  std::string version;
  std::string tol, ig;
  Company company;
  std::string adoszam;  //!< of `adozo`
};

//! A `nyomtatvany` with its nyomtatvanyinformacio; `sub` names the partner of a partner sheet.
TXMLNode sheet(TXMLNode root, const SheetInfo& info, const std::string& form_id,
               const std::optional<std::pair<std::string, std::string>>& sub) {
  TXMLNode nyomtatvany = add(root, "nyomtatvany");
  TXMLNode inf = add(nyomtatvany, "nyomtatvanyinformacio");
  add(inf, "nyomtatvanyazonosito", form_id);
  add(inf, "nyomtatvanyverzio", info.version);
  TXMLNode adozo = add(inf, "adozo");
  add(adozo, "nev", CONVERT(info.company.nev));
  add(adozo, "adoszam", info.adoszam);
  add(adozo, "adoazonosito", CONVERT(info.company.adoazjel));
  if (sub) {
    TXMLNode alb = add(inf, "albizonylatazonositas");
    add(alb, "megnevezes", sub->first);
    add(alb, "azonosito", sub->second);
  }
  TXMLNode idoszak = add(inf, "idoszak");
  add(idoszak, "tol", info.tol);
  add(idoszak, "ig", info.ig);
  return add(nyomtatvany, "mezok");
}

// ---- Main sheet ----

//! The number that names a cell in a test file: printed number, rate and side.
double test_number(const AfaSorErtek& row, const std::string& rate, bool net) {
  std::string sorszam = row.sorszam;
  std::erase(sorszam, '.');
  std::erase(sorszam, '/');
  std::replace(sorszam.begin(), sorszam.end(), 'a', '0');
  std::replace(sorszam.begin(), sorszam.end(), 'b', '1');
  std::string text = trim(sorszam) + (rate.empty() ? std::string("00") : rate == "AM" ? std::string("99") : rate) +
                     (net ? "1" : "2");
  return rt::core::val(text).value;
}

//! The value of a field linked to a return row; nothing for no field, "" for a field without value.
std::optional<std::string> row_value(const SorTabla& rows, const std::string& link, bool test) {
  const size_t first = link.find(',');
  const size_t second = first == std::string::npos ? std::string::npos : link.find(',', first + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string code = rt::core::upper(trim(link.substr(0, first)));
  const std::string rate = rt::core::upper(trim(link.substr(first + 1, second - first - 1)));
  const std::string letter = rt::core::upper(trim(link.substr(second + 1)));
  const bool net = letter == "N";
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const AfaSorErtek& r) {
    return trim(r.afasor) == code && trim(r.afakulcs) == rate;
  });
  if (row == rows.end()) return test ? std::optional<std::string>("") : std::nullopt;
  if (test) return number_text(Value::number(test_number(*row, rate, net)));
  const double value = row->amount(net ? 6 : 7);
  const double other = row->amount(net ? 7 : 6);
  if (value == 0) return other != 0 ? std::optional<std::string>("0") : std::nullopt;
  return number_text(Value::number(value));
}

//! The value of a field computed by its ADAT expression; nothing for no field.
std::optional<std::string> expression_value(const std::string& source, const std::string& marks, std::string& missing) {
  Value v;
  try {
    rt::dbf::AreaResolver resolver(rt::dbf::workspace());
    const rt::expr::Expression e = rt::expr::Expression::compile(source, resolver);
    v = e.evaluate(resolver);
  } catch (const rt::core::RuntimeError&) {
    // A shipped expression that fails leaves its field out and says so, the rest is written.
    missing += "Hibás kifejezés: "_852 + source + kCrLf;
    return std::nullopt;
  }
  if (v.is_number()) {
    if (v.as_number() == 0) return marks.find(",0,") != std::string::npos ? std::optional<std::string>("0") : std::nullopt;
    return number_text(v);
  }
  if (v.is_date()) {
    if (v.as_date() == 0) return std::nullopt;
    return rt::core::dtos(v.as_date());
  }
  if (v.is_text()) {
    std::string text = CONVERT(v.as_text());
    if (text.empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

void main_fields(TXMLNode mezok, const SorTabla& rows, bool test, std::string_view form, const std::string& last_day,
                 std::string& missing) {
  struct Field {
    std::string eazon, bevsorok, adat, datum_ig, marks;
  };
  std::vector<Field> fields;
  {
    framework::OwnerScope tables("AFA_XML.ANYK");
    rt::dbf::WorkArea& anyk = tables.open("anyk", framework::program_folder() / "etalon");
    const std::string wanted = std::string(form) + "A";
    for (anyk.go_top(); !anyk.eof(); anyk.skip())
      if (trim(text_if_present(anyk, "NYOMTATV")) == wanted)
        fields.push_back({text_if_present(anyk, "EAZON"), trim(text_if_present(anyk, "BEVSOROK")), trim(text_if_present(anyk, "ADAT")),
                          trim(text_if_present(anyk, "DATUM_IG")), text_if_present(anyk, "SPEC")});
  }
  // In EAZON order, as the table's tag gives them; equal ids keep their record order.
  std::stable_sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.eazon < b.eazon; });
  const std::string last_year = last_day.substr(0, 4);
  for (const Field& f : fields) {
    if (!f.datum_ig.empty() && f.datum_ig < last_year) continue;
    std::optional<std::string> value;
    if (!f.bevsorok.empty())
      value = row_value(rows, f.bevsorok, test);
    else if (!f.adat.empty())
      value = expression_value(f.adat, f.marks, missing);
    if (value) field(mezok, CONVERT(f.eazon), value->empty() && test ? std::nullopt : value);
  }
}

// ---- Partner sheets ----

std::string first8(std::string_view text) { return trim(std::string(trim(text)).substr(0, 8)); }

void partner_sheet(TXMLNode root, const SheetInfo& base, std::string_view form, int year, const CegSor& ceg,
                   const Partner& p, const std::vector<Item>& items, std::string& missing) {
  const std::string form_id = std::string(form) + "M";
  const std::string name = CONVERT(p.nev);
  const Company& c = base.company;
  if (year >= 2019) {
    const std::string id = first8(trim(p.cs_adoig).empty() ? p.adoig : p.cs_adoig);
    if (id.empty()) missing += "Hiányzó adószám/csoportazonosító szám: "_852 + trim(p.nev) + kCrLf;
    TXMLNode mezok = sheet(root, base, form_id, std::make_pair(name, id));
    field(mezok, "0A0001C001A", base.adoszam);
    field(mezok, "0A0001C002A", CONVERT(c.adoazjel));
    if (year >= 2021) {
      field(mezok, "0A0001C004A", CONVERT(c.nev));
      field(mezok, "0A0001C005A", id);
      field(mezok, "0A0001C006A", name);
    } else {
      field(mezok, "0A0001C005A", CONVERT(c.nev));
      field(mezok, "0A0001C006A", id);
      field(mezok, "0A0001C008A", name);
    }
    field(mezok, "0A0001D001A", base.tol);
    field(mezok, "0A0001D002A", base.ig);
    item_sheets(mezok, items,
                {{ceg.m02 != 0, "N", "B", Order::teljdat, 'B', year >= 2021 ? invoice_lines_from_2021 : invoice_line},
                 {ceg.m02k != 0, "S", "B", Order::kelte, 'C', correction_lines}});
    return;
  }
  // Before 2019: four item sheets, and the total under the limit in the header.
  const bool after_cut = base.ig >= "20180726";
  if (after_cut && ceg.m01 == 0 && ceg.m01k == 0 && (ceg.m02 == 0 || ceg.m02 == 2) &&
      (ceg.m02k == 0 || ceg.m02k == 2))
    return;
  const std::string id = first8(p.adoig);
  if (trim(p.adoig).empty()) missing += "Hiányzó adóig. szám: "_852 + trim(p.nev) + kCrLf;
  SheetInfo info = base;
  info.adoszam = without_dashes(c.adoig);
  TXMLNode mezok = sheet(root, info, form_id, std::make_pair(name, id));
  field(mezok, "0A0001C001A", info.adoszam);
  field(mezok, "0A0001C002A", CONVERT(c.adoazjel));
  field(mezok, "0A0001C005A", CONVERT(c.nev));
  field(mezok, "0A0001C006A", id);
  if (!trim(p.cs_adoig).empty()) field(mezok, "0A0001C007A", first8(p.cs_adoig));
  field(mezok, "0A0001C008A", name);
  field(mezok, "0A0001D001A", base.tol);
  field(mezok, "0A0001D002A", base.ig);
  if (!after_cut && ceg.osszeg != 0) field(mezok, "0A0001E0006DA", number_text(Value::number(ceg.osszeg)));
  item_sheets(mezok, items,
              {{ceg.m01 == 1, "N", "E", Order::bizszam, 'B', invoice_line},
               {ceg.m02 != 0, "N", "B", Order::teljdat, 'D', invoice_line},
               {ceg.m01k == 1, "S", "E", Order::kelte, 'C', correction_lines},
               {ceg.m02k != 0, "S", "B", Order::kelte, 'E', correction_lines}});
}

//! The key of the current `afazar` period; the last period when no record is current.
std::string current_period() {
  if (rt::dbf::WorkArea* afazar = rt::dbf::workspace().find("AFAZAR"); afazar != nullptr && !afazar->eof())
    return trim(text_if_present(*afazar, "AFAHONAP"));
  framework::OwnerScope tables("AFA_XML.AFAZAR");
  rt::dbf::WorkArea& afazar = tables.open("afazar");
  std::string key;
  for (afazar.go_top(); !afazar.eof(); afazar.skip()) key = trim(text_if_present(afazar, "AFAHONAP"));
  return key;
}

//! The folder of the form-filling program as stored; taken from the registry when none is.
std::string anyk_folder() {
  std::string folder = framework::INFOKEZEL("anyk_path");
  if (trim(folder).empty()) {
    if (const auto found = docout::ANYK_PATH()) {
      folder = rt::core::utf8_to_cp852(*found);
      framework::INFOKEZEL("anyk_path", folder);
    }
  }
  return trim(folder);
}

}  // namespace

std::optional<std::string> form_version(std::string_view form) {
  const std::string f = trim(form);
  for (const auto& [code, version] : kVersions)
    if (code == f) return std::string(version);
  return std::nullopt;
}

std::string GYAKORISAG() {
  framework::OwnerScope tables("AFA_XML.GYAKORISAG");
  rt::dbf::WorkArea& razon = tables.open("razon");
  razon.go_top();
  const std::string bevallas = trim(text_if_present(razon, "BEVALLAS"));
  // An empty frequency is quarterly, as every other VAT rule reads it.
  if (bevallas == "1") return "H";
  if (bevallas == "2" || bevallas.empty()) return "N";
  return "E";
}

std::string CONVERT(std::string_view text) { return rt::core::cp852_to_utf8(trim(text)); }

std::string MENTNEV(std::string_view company, std::string_view form, std::int32_t day, int seconds) {
  const std::string prefix = rt::core::upper(trim(std::string(trim(company)).substr(0, 9)));
  const std::string safe = framework::LECSEREL(prefix + "_" + std::string(form) + "_");
  const std::string date = rt::core::dtos(day);
  return safe + date.substr(4, 2) + "-" + date.substr(6, 2) + "_" +
         fmt::format("{:02}-{:02}", seconds / 3600, (seconds / 60) % 60);
}

Xml65Dokumentum XML65_DOKUMENTUM(const SorTabla& rows, std::string_view mode, std::string_view key,
                                 std::string_view form, const CegekTomb& cegek) {
  Xml65Dokumentum out;
  const bool test = mode == "teszt";
  SheetInfo info;
  info.version = form_version(form).value_or("");
  info.tol = AFA_TOL_IG(key, 1);
  info.ig = AFA_TOL_IG(key, 2);
  info.company = current_company();
  info.adoszam = info.company.adoszam();
  if (trim(info.company.adoig).empty() && trim(info.company.cs_adoig).empty())
    out.hianyzo += "Hiányzó adószám/csoportazonosító szám: "_852 + trim(info.company.nev) + kCrLf;

  // The declaration as the form filler's own files write it, with a blank after "version=".
  docout::TXmlDocument doc("<?xml version= \"1.0\" encoding=\"utf-8\"?><nyomtatvanyok xmlns=\"" +
                           std::string(kAnykNamespace) + "\"/>");
  const TXMLNode root = doc.oRoot().oChild();
  TXMLNode mezok = sheet(root, info, std::string(form) + "A", std::nullopt);
  main_fields(mezok, rows, test, form, info.ig, out.hianyzo);

  const int year = static_cast<int>(rt::core::val(key.substr(0, 4)).value);
  const auto items = read_items();
  static const std::vector<Item> none;
  Partners partners;
  for (const CegSor& ceg : cegek) {
    const auto found = items.find(trim(ceg.cegkod));
    partner_sheet(root, info, form, year, ceg, partners.find(ceg.cegkod), found == items.end() ? none : found->second,
                  out.hianyzo);
  }
  out.text = doc.ToString(1).value_or("");
  return out;
}

std::optional<std::string> XML65_IR(std::string_view text, std::string_view stem) {
  const std::string folder = FILE_HOLVAN("afabev");
  const std::string shown = folder + "/" + std::string(stem) + ".xml";
  docout::TXmlDocument doc(text);
  if (doc.nStatus() == 1 && doc.Write(fs_path(shown), 1)) return shown;
  framework::W_UZENET("Az XML fájl nem írható: "_852 + shown + ";Mappa: "_852 + folder + ";Fájl: "_852 +
                      std::string(stem) + ".xml;Az XML nem készült el."_852);
  return std::nullopt;
}

void XML65_KESZIT(const SorTabla& rows, std::string_view mode) {
  framework::TraceFrame frame("XML65_KESZIT");
  const std::string key = current_period();
  if (key.empty()) {
    framework::W_UZENET("Nincs ÁFA összesítés, az XML nem készült el."_852);
    return;
  }
  const std::string form = trim(mode == "teszt" ? services::AZ_65() : services::AZ_65(key.substr(0, 4)));
  if (!form_version(form)) {
    framework::W_UZENET("A(z) "_852 + form + " nyomtatvány verziója nem ismert, az XML nem készült el."_852);
    return;
  }
  Xml65Dokumentum doc;
  {
    const framework::BusyNote busy("Türelmét kérem, .XML fájl összeállítása."_852);
    framework::OwnerScope tables("AFA_XML.TETELES");
    teteles_letrehoz(tables);
    CegekTomb cegek;
    TETELESAFA("xml", key, cegek);
    doc = XML65_DOKUMENTUM(rows, mode, key, form, cegek);
  }
  const std::string stem = MENTNEV(current_company().nev, form, rt::core::today(), rt::core::seconds_of_day());
  const std::optional<std::string> path = XML65_IR(doc.text, stem);
  if (!path) return;
  framework::W_UZENET(19, "Xml összeállításra került.;"_852 + *path, "zold", {}, std::nullopt, "vidam");
  if (!doc.hianyzo.empty()) {
    std::string memo = "Az XML file tartalma hiányos a következő okok miatt:"_852 + kCrLf + doc.hianyzo;
    framework::MEMO(memo);
  }
  ANYK_NYITAS_IMPORT(*path);
}

void ANYK_NYITAS_IMPORT(std::string_view file) {
  framework::TraceFrame frame("ANYK_NYITAS_IMPORT");
  framework::ScopedWindow window(framework::WindowSpec{.title = "ÁNYK kapcsolat"_852});
  std::string folder = anyk_folder();
  auto& s = rt::term::screen();
  for (;;) {
    s.say(30, 2, "Az .xml file beolvasását az ANYK programba később is megteheti, az "_852);
    s.say(31, 2, "ANYK - Szeviz feladatok - Egyedi import funkcióval."_852);
    s.say(35, 2, rt::core::padr("ANYK program indítási helye: "_852 + folder, s.max_col() - 3));
    framework::PickSpec pick;
    pick.title = "Kérem válasszon!"_852;
    const int answer = framework::TBRTOMB({"ANYK program megnyítása és az .xml file beolvasása"_852,
                                           "ANYK program elérési helyének módosítása"_852, "Kilépés"_852},
                                          {}, pick);
    if (answer == 1) {
      std::optional<long> started;
      if (!folder.empty()) {
        std::string dir = fs_path(folder);
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
        started = docout::ANYK_IMPORT(fs_path(file), dir);
      }
      if (!started || *started < 0) framework::W_UZENET("Az ANYK programba való beolvasás sikertelen volt."_852);
      return;
    }
    if (answer != 2) return;
    const auto chosen = docout::GETFOLDER("Válassza ki az ANYK program indítási helyét"_852);
    if (!chosen || chosen->empty()) continue;
    if (!rt::core::fs::file_exists(*chosen + "/" + std::string(rt::os::kFormFillerImportScript))) {
      framework::W_UZENET("A kiválasztott mappából nem lehet elindítani a beolvasást."_852);
      continue;
    }
    folder = rt::core::utf8_to_cp852(with_slashes(*chosen));
    framework::INFOKEZEL("anyk_path", folder);
  }
}

void AFABEV_XML(const SorTabla& rows, std::string_view mode) {
  framework::TraceFrame frame("AFABEV_XML");
  const std::string key = current_period();
  const std::string form = trim(key.empty() ? services::AZ_65() : services::AZ_65(key.substr(0, 4)));
  FILE_HOLVAN("afabev");
  framework::ScopedWindow window(framework::WindowSpec{.title = "ÁNYK kapcsolat"_852});
  for (;;) {
    framework::PickSpec pick;
    pick.title = "Kérem válasszon!"_852;
    const int answer = framework::TBRTOMB({"ÁNYK felé "_852 + form + " bevallás - .XML fájl összeállítása"_852,
                                           ".XML állományok tárolási helye"_852},
                                          {}, pick);
    if (answer == 1)
      XML65_KESZIT(rows, mode);
    else if (answer == 2)
      MAPPAVALASZT("afabev");
    else
      return;
  }
}

}  // namespace vat
