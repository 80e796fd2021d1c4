// The invoice import's reading stage: an export streamed into the invoice list (szlaimport.h,
// rules 1 and 2), read with libxml2's reader through its late-loaded table (xml_library.h).
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string_view>

#include "currency/szlaimport.h"
#include "docout/xml_library.h"
#include "framework/iconv.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace currency {

namespace {

using namespace rt::core::literals;

// Common opening of the refusals. It stands alone when a required header element is absent, and
// OLVAS appends ";" and a third part when it can name the cause.
const std::string kHianyos = "Hiányos adattartalmú .xml file.;A beolvasás nem kérhető."_852;

//! A value of the file in code page 852: control characters made blanks, trimmed, cut to `width`.
std::string CONVERT(std::string_view utf8, std::size_t width) {
  // Static, so the converter is set up once and reused for each value.
  static const framework::TIconv to852("cp852", "utf-8");
  std::string text = to852.convert(utf8);
  // Blanks are put in before the trim, so line breaks and tabs around a value fall away with it,
  // while those inside stay as single blanks. The cut comes last and counts code page bytes, one
  // per character.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  text = rt::core::alltrim(text);
  return text.size() > width ? text.substr(0, width) : text;
}

//! The text of an element and its descendants.
std::string content(xmlNode* node) {
  // The reader library allocates this copy, so it is released through the same library's free once
  // the text is in a std::string. A null result reads as an empty text.
  xmlChar* raw = docout::libxml().node_get_content(node);
  std::string text = raw ? reinterpret_cast<const char*>(raw) : "";
  docout::libxml().free(raw);
  return text;
}

std::string_view name_of(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

//! A number of the export: an optional sign, digits and an optional point with digits, at
//! most 12 integer digits; rounded to 2 decimals. None for anything else.
std::optional<double> szam_ertek(const std::string& text) {
  // The cursor has to run through the whole text: "-1234.5" passes, while "1,5" stops at the comma
  // and is refused by the final length check.
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t first = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  const std::size_t digits = at - first;
  // Without this check a lone sign or ".5" would pass. Leading zeros count towards the 12 digits
  // too.
  if (digits == 0 || digits > 12) return std::nullopt;
  if (at < text.size() && text[at] == '.') {
    const std::size_t point = ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    // A point needs at least one digit after it, so "12." is refused.
    if (at == point) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return rt::core::round_half_away(std::strtod(text.c_str(), nullptr), 2);
}

//! A date of the export without its "-" and "." separators: 8 digits of a calendar date.
std::optional<std::string> datum(const std::string& text) {
  // "2024.02.29." becomes "20240229" and passes; "2024-2-9" leaves only six characters and is
  // refused.
  std::string d;
  for (char c : text)
    if (c != '-' && c != '.') d += c;
  if (d.size() != 8) return std::nullopt;
  // Digits are checked before the conversions below, so std::stoi cannot throw on them.
  for (char c : d)
    if (c < '0' || c > '9') return std::nullopt;
  const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(4, 2)), day = std::stoi(d.substr(6, 2));
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || day < 1) return std::nullopt;
  // The Gregorian rule: 29 February passes for 2000 and 2024 but not for 1900 or 2023.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (day > kDays[static_cast<std::size_t>(m - 1)] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
  return d;
}

//! A refusal of the file for one value of an invoice.
struct HibasAdat {
  // The complete message in code page 852; OLVAS returns it unchanged.
  std::string uzenet;
};

//! Which header element a name is; -1 for none.
int fej_index(std::string_view name) {
  // The order must match the pointer array in fej_mezo, because the position found here is the
  // index used there.
  static constexpr std::array<std::string_view, 7> kNevek = {"export_datuma",   "export_szla_db", "kezdo_ido", "zaro_ido",
                                                              "kezdo_szla_szam", "zaro_szla_szam", "nev"};
  for (std::size_t i = 0; i < kNevek.size(); ++i)
    if (kNevek[i] == name) return static_cast<int>(i);
  return -1;
}
std::optional<std::string>& fej_mezo(ImportFej& f, int i) {
  // Pointers to the members of `f` itself, so an assignment through the returned reference fills
  // the header. The index is not checked: callers pass 0 to 6 and test for -1 first.
  std::optional<std::string>* all[] = {&f.export_datuma,   &f.export_szla_db, &f.kezdo_ido, &f.zaro_ido,
                                       &f.kezdo_szla_szam, &f.zaro_szla_szam, &f.nev};
  return *all[i];
}

//! The first occurrences below one element, by name, in document order.
class Elsok {
 public:
  // The two vectors run in parallel. The names are kept as views, so they must outlive the object,
  // as the string literals passed here do.
  explicit Elsok(std::initializer_list<std::string_view> names) : names_(names), values_(names.size()) {}
  //! Takes the element when its name is one asked for and not yet taken.
  void take(xmlNode* node) {
    // An element that is present but empty also takes its place, so a later one of the same name
    // does not replace it.
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (!values_[i] && names_[i] == name_of(node)) values_[i] = content(node);
  }
  //! Every element below `top` offered to take().
  void walk(xmlNode* top) {
    // The parent is offered before its children, which gives document order. `top` itself is not
    // offered.
    for (xmlNode* c = top->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      take(c);
      walk(c);
    }
  }
  // An absent element and an empty one both give an empty string, so callers cannot tell them
  // apart.
  std::string operator[](std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name) return values_[i].value_or(std::string());
    return {};
  }

 private:
  std::vector<std::string_view> names_;
  std::vector<std::optional<std::string>> values_;
};

//! One invoice's subtree read into the list, with the header's first occurrences on the way.
class SzamlaOlvaso {
 public:
  SzamlaOlvaso(ImportFej& fej, std::size_t pozicio) : fej_(fej), pozicio_(pozicio) {}

  ImportSzamla olvas(xmlNode* szamla) {
    // The walk must come first: it only collects raw texts, and everything below picks from them.
    walk(szamla);
    ImportSzamla s;
    // Set before the dates and amounts, because their refusal messages quote the invoice number.
    s.bizszam = CONVERT(szamla_["szlasorszam"], 30);
    s.vevonev = CONVERT(vevo_["nev"], 60);
    s.irsz = CONVERT(vevo_["iranyitoszam"], 8);
    s.varos = CONVERT(vevo_["telepules"], 30);
    // Address parts are joined by one blank and empty ones are skipped: a street name, a type and
    // "12" with no district give "name type 12". The joined text is then cut to 50.
    std::string cim;
    for (const char* part : {"kerulet", "kozterulet_neve", "kozterulet_jellege", "hazszam", "epulet", "lepcsohaz",
                             "szint", "ajto"}) {
      const std::string p = CONVERT(vevo_[part], 50);
      if (p.empty()) continue;
      cim += (cim.empty() ? "" : " ") + p;
    }
    s.utca = cim.substr(0, 50);
    s.adoig = CONVERT(vevo_["adoszam"], 20);
    s.cs_adoig = CONVERT(vevo_["csopadoszam"], 20);
    s.tipus = CONVERT(szamla_["szlatipus"], 2);
    s.kelte = datum_of("szladatum", szamla_["szladatum"], s.bizszam);
    s.teljdat = datum_of("teljdatum", szamla_["teljdatum"], s.bizszam);
    s.fizhat = datum_of("fiz_hatarido", szamla_["fiz_hatarido"], s.bizszam);
    s.fizmod = CONVERT(szamla_["fiz_mod"], 30);
    const std::string dnem = rt::core::upper(CONVERT(szamla_["penznem"], 20));
    // A missing currency means forint. "Ft" is raised to "FT", found in the list and stored as
    // HUF; "EUR" is not found and stays as it is.
    s.dnem = dnem.empty() || std::string_view("FT,FORINT,MAGYAR FORINT").find(dnem) != std::string_view::npos ? "HUF" : dnem;
    s.eredeti = CONVERT(modosito_["eredeti_sorszam"], 30);
    s.netto = szam_of("nettoarossz", vegosszeg_["nettoarossz"], s.bizszam);
    s.afa = szam_of("afaertekossz", vegosszeg_["afaertekossz"], s.bizszam);
    s.brutto = szam_of("bruttoarossz", vegosszeg_["bruttoarossz"], s.bizszam);
    for (const Elsok& t : tetelek_) {
      ImportTetel i;
      i.nev = CONVERT(t["termeknev"], 60);
      i.netto = szam_of("nettoar", t["nettoar"], s.bizszam);
      i.kulcs = CONVERT(t["adokulcs"], 10);
      i.afa = szam_of("adoertek", t["adoertek"], s.bizszam);
      i.brutto = szam_of("bruttoar", t["bruttoar"], s.bizszam);
      // A negative net or gross amount marks the item; the tax amount is not consulted.
      i.elojel = i.netto < 0 || i.brutto < 0 ? '-' : ' ';
      // When an item carries both codes, the exemption code in the first test wins.
      if (!CONVERT(t["adomentes_kod"], 10).empty()) i.mentes = "AM";
      else if (!CONVERT(t["adan_kivuli_kod"], 10).empty()) i.mentes = "AN";
      const std::string kozv = rt::core::upper(CONVERT(t["kozv_szolgaltatas"], 10));
      // One such item is enough to mark the whole invoice, and later items do not clear it.
      // "false" is recognised in any letter case.
      if (!kozv.empty() && kozv != "FALSE") s.kozv = true;
      s.tetelek.push_back(std::move(i));
    }
    return s;
  }

 private:
  //! The one walk: every element offered to the header's and the invoice's first occurrences;
  //! the first `vevo`, `modosito_szla`, `vegosszeg` and every item read for their own.
  void walk(xmlNode* top) {
    for (xmlNode* c = top->children; c; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      const std::string_view name = name_of(c);
      // Header values are stored raw here; OLVAS converts them at the end. "nev" is a header name
      // too, so if none came earlier, the first one inside an invoice fills it.
      if (const int i = fej_index(name); i >= 0 && !fej_mezo(fej_, i)) fej_mezo(fej_, i) = content(c);
      szamla_.take(c);
      // The flag keeps a second `vevo` out: without it, that element would fill the fields the
      // first one left absent, mixing two parties.
      if (name == "vevo" && !vevo_seen_) vevo_seen_ = true, vevo_.walk(c);
      if (name == "modosito_szla" && !modosito_seen_) modosito_seen_ = true, modosito_.walk(c);
      if (name == "vegosszeg" && !vegosszeg_seen_) vegosszeg_seen_ = true, vegosszeg_.walk(c);
      if (name == "termek_szolgaltatas_tetelek") {
        // Tested before the insertion, so exactly kMaxTetel items are accepted per invoice and the
        // next one abandons the file.
        if (tetelek_.size() == kMaxTetel) throw Tobb{};
        tetelek_.push_back(Elsok{"termeknev", "nettoar", "adokulcs", "adomentes_kod", "adan_kivuli_kod",
                                 "kozv_szolgaltatas", "adoertek", "bruttoar"});
        tetelek_.back().walk(c);
      }
      // The descent goes on below the blocks handled above as well, so invoice fields are found at
      // whatever depth they stand.
      walk(c);
    }
  }

  std::string datum_of(const char* element, const std::string& value, const std::string& szam) const {
    const std::string v = rt::core::alltrim(value);
    // Absent or blank is accepted and stays empty; only a text that is present and malformed
    // refuses the file.
    if (v.empty()) return {};
    if (const auto d = datum(v)) return *d;
    throw hibas(element, v, szam);
  }
  double szam_of(const char* element, const std::string& value, const std::string& szam) const {
    const std::string v = rt::core::alltrim(value);
    // A missing amount counts as 0, unlike a malformed one, which throws.
    if (v.empty()) return 0;
    if (const auto n = szam_ertek(v)) return *n;
    throw hibas(element, v, szam);
  }
  HibasAdat hibas(const char* element, const std::string& value, const std::string& szam) const {
    // `szam` has already been converted, but `value` is still the file's UTF-8, so it goes through
    // CONVERT here and is cut to 60.
    return {"Hibás adat a(z) "_852 + std::to_string(pozicio_) + ". számlában ("_852 + szam + "): "_852 + element +
            " = " + CONVERT(value, 60) + ";A beolvasás nem kérhető."_852};
  }

 public:
  //! More items than the list holds.
  struct Tobb {};

 private:
  // A reference to the header all invoices of the file share, so a value taken in one invoice is
  // not overwritten by the next.
  ImportFej& fej_;
  // Counted from 1, used only in the refusal message.
  std::size_t pozicio_;
  Elsok szamla_{"szlasorszam", "szlatipus", "szladatum", "teljdatum", "fiz_hatarido", "fiz_mod", "penznem"};
  Elsok vevo_{"nev",       "iranyitoszam", "telepules", "kerulet", "kozterulet_neve", "kozterulet_jellege", "hazszam",
              "epulet",    "lepcsohaz",    "szint",     "ajto",    "adoszam",         "csopadoszam"};
  Elsok modosito_{"eredeti_sorszam"};
  Elsok vegosszeg_{"nettoarossz", "afaertekossz", "bruttoarossz"};
  std::vector<Elsok> tetelek_;
  bool vevo_seen_ = false, modosito_seen_ = false, vegosszeg_seen_ = false;
};

const std::string kTobb =
    "Az import file több számlát vagy tételsort tartalmaz, mint amennyi feldolgozható.;A beolvasás nem kérhető."_852;

//! The reader's first error, in code page 852.
struct ReaderHiba {
  // Empty means no error so far; OLVAS relies on this after the loop.
  std::string text;
  static void capture(void* arg, const char* msg, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
    auto* self = static_cast<ReaderHiba*>(arg);
    // Warnings are passed over, so they do not refuse a file.
    if (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR) return;
    // Later errors are often consequences of the first, so the first is kept.
    if (!self->text.empty()) return;
    std::string m = msg ? msg : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    const int line = docout::libxml().text_reader_locator_line_number(locator);
    self->text = rt::core::utf8_to_cp852("line " + std::to_string(line) + ": " + m);
  }
};

// Lets the unique_ptr release the reader through the loaded library on every way out of OLVAS.
struct ReaderFree {
  void operator()(xmlTextReader* r) const { docout::libxml().free_text_reader(r); }
};

}  // namespace

// Gives either the whole list or one message in code page 852. A refusal at any invoice drops
// those already read, so the caller never gets a partial list.
std::variant<ImportFajl, std::string> OLVAS(const std::string& path) {
  const std::string nem_nyithato = "Az adatfile a megadott helyen nem nyitható meg."_852;
  struct stat st {};
  // A directory or other non-regular file is answered like a missing one.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nem_nyithato;
  if (static_cast<unsigned long long>(st.st_size) > kMaxFajl)
    return "Az import file túl nagy, a beolvasás nem kérhető."_852;
  // Without libxml2 no file can be read: the loader's words say why.
  const docout::XmlLibrary& xml = docout::libxml();
  if (!xml) return rt::core::utf8_to_cp852(xml.failure) + ";A beolvasás nem kérhető."_852;
  // No network, no external DTD or entity, no substitution: what a file names is never fetched.
  std::unique_ptr<xmlTextReader, ReaderFree> reader(xml.reader_for_file(path.c_str(), nullptr, XML_PARSE_NONET));
  if (!reader) return nem_nyithato;
  ReaderHiba hiba;
  xml.text_reader_set_error_handler(reader.get(), &ReaderHiba::capture, &hiba);
  xmlTextReader* r = reader.get();

  ImportFajl fajl;
  std::vector<std::string> stack;  // element names by depth
  const auto refused = [&](const std::string& third) { return kHianyos + ";" + third; };
  try {
    // The reader returns 1 for a node, 0 at the end of the document and a negative value on
    // failure.
    int ret = xml.text_reader_read(r);
    while (ret == 1) {
      const int type = xml.text_reader_node_type(r);
      // The doctype stands before the root element, so such a file is refused before any invoice
      // is read.
      if (type == XML_READER_TYPE_DOCUMENT_TYPE) return refused("A file DTD-t tartalmaz, ez nem megengedett."_852);
      if (type != XML_READER_TYPE_ELEMENT) {
        ret = xml.text_reader_read(r);
        continue;
      }
      const int depth = xml.text_reader_depth(r);
      // End tags are not tracked; cutting the stack to the current depth drops the closed elements
      // instead. With {root, szamlak} on the stack, an element at depth 2 keeps both, while one at
      // depth 1 leaves only the root.
      stack.resize(static_cast<std::size_t>(depth));
      const char* local = reinterpret_cast<const char*>(xml.text_reader_const_local_name(r));
      const std::string name = local ? local : "";
      const bool in_szamlak = std::find(stack.begin(), stack.end(), "szamlak") != stack.end();
      if (name == "szamla" && in_szamlak) {
        // Builds the invoice's subtree in memory. The node belongs to the reader and holds only
        // until it moves on, so olvas copies out what it needs first.
        xmlNode* node = xml.text_reader_expand(r);
        // `ret` is still 1 here, so leaving the loop this way ends in the refusal below.
        if (!node) break;
        if (fajl.szamlak.size() == kMaxSzamla) return kTobb;
        SzamlaOlvaso o(fajl.fej, fajl.szamlak.size() + 1);
        fajl.szamlak.push_back(o.olvas(node));
        // Steps over the subtree, which olvas has already read in full; a plain read would go down
        // into it again.
        ret = xml.text_reader_next(r);
        continue;
      }
      if (const int i = fej_index(name); i >= 0 && !fej_mezo(fajl.fej, i)) {
        xmlNode* node = xml.text_reader_expand(r);
        if (!node) break;
        // Expanding does not move the reader, so the read below still visits this element's
        // children.
        fej_mezo(fajl.fej, i) = content(node);
      }
      // An empty element has no children, so its name is not needed as an ancestor.
      if (!xml.text_reader_is_empty_element(r)) stack.push_back(name);
      ret = xml.text_reader_read(r);
    }
    // An error recorded by the handler refuses the file even when the reader reached the end
    // normally.
    if (ret != 0 || !hiba.text.empty())
      return refused(hiba.text.empty() ? std::string("the document is not well-formed") : hiba.text);
  } catch (const HibasAdat& h) {
    return h.uzenet;
  } catch (const SzamlaOlvaso::Tobb&) {
    return kTobb;
  }
  // Only these two header elements are required, and present but empty is enough; the other five
  // may be absent.
  if (!fajl.fej.export_datuma || !fajl.fej.export_szla_db) return kHianyos;
  // The bound must follow the number of names in fej_index. Absent values stay absent, the others
  // turn from UTF-8 into code page 852.
  for (int i = 0; i < 7; ++i)
    if (auto& v = fej_mezo(fajl.fej, i)) v = CONVERT(*v, 60);
  return fajl;
}

}  // namespace currency
