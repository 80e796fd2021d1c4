// The itemised partner data of the VAT return: per partner the invoices whose VAT reaches the
// value limit, gathered from the items declared in a period.
//
// The gathering walks the period's normal items of `afaan` once and keeps one record per
// invoice in the work table `szamlak` (header rule 3); the limits are then applied to those
// records in memory (OSSZERAK is pure, so its rules are tested as a table) and the items are
// written to `teteles`, whose tags give the lists and the return's partner sheets their order.
#include "vat/tetelesafa.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>

#include "framework/errorsys.h"
#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "masterdata/biztip.h"
#include "posting/szamlainfo.h"
#include "reports/foktablakez.h"
#include "reports/foktablakez_nezo.h"
#include "reports/list_run.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_nyelv.h"
#include "vat/afakigy.h"
#include "vat/field_read.h"

namespace vat {

using rt::core::alltrim;
using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;

namespace {

constexpr std::string_view kTetelesafaOwner = "TETELESAFA";
// The sales limit of the sheets that the act dropped in mid-2018: fixed, not the table's.
constexpr double kErtekesitesHatar = 1000000;
// Compared as text with an invoice's KELTE1 in year, month, day order, the day itself included:
// "20180630" still passes, "20180701" does not.
constexpr std::string_view kErtekesitesVege = "20180630";

using field_read::number;
using field_read::text;
using field_read::trimmed;

// Takes the first four characters of a period key, so "201807" gives 2018. The year decides which
// rules apply, in the gathering, in OSSZERAK and in LISTA.
int year_of(std::string_view key) { return static_cast<int>(rt::core::val(key.substr(0, 4)).value); }

// A category the itemised data read: domestic sales and every purchase.
bool itemised_category(std::string_view afamod) { return afamod == "EB" || afamod.starts_with('B'); }

// The company's BEVALLAS, read whole from `razon` of the open company.
std::string bevallas() {
  // The text is copied out before the function ends, so the result does not depend on the area
  // opened here. An empty table gives an empty string.
  framework::OwnerScope tables("TETELESAFA.RAZON");
  WorkArea& razon = tables.open("razon", framework::data_state().PATH1, "TETELESAFA_RAZON");
  razon.go_top();
  return razon.eof() ? std::string() : trimmed(razon, "BEVALLAS");
}

// Opens a table under its own alias with the wanted tag in force. The filter is cleared first,
// since a filter left on the area could hide records that a seek has to find. Separate aliases on
// one table give separate positions, which is why `afaan` and `tetel` are opened under more than
// one name.
WorkArea& ordered(framework::OwnerScope& tables, std::string_view table, std::string_view alias,
                  std::string_view tag) {
  WorkArea& area = tables.open(table, framework::data_state().PATH1, alias);
  rt::dbf::AreaIndex& index = framework::area_index(area);
  index.clear_filter();
  index.set_order(tag);
  return area;
}

// Asks for a match of the whole key, so callers pad their values to the width of the tag's fields.
// On success the area stands on the record found; on failure its position must not be relied on.
bool seek(WorkArea& area, const std::string& key) { return framework::area_index(area).seek(key, true) && !area.eof(); }

// ---- Gathering ---------------------------------------------------------------------------------

class Gyujto {
 public:
  // The areas are held as references into `tables`, so that scope has to outlive the object.
  // `szamlak_` is created new for each run and starts empty.
  Gyujto(framework::OwnerScope& tables, std::string_view key)
      : key_(key),
        year_(year_of(key)),
        afaan_(ordered(tables, "afaan", "TETELESAFA_AFAAN", "afahonap")),
        korabbi_(ordered(tables, "afaan", "TETELESAFA_AFAAN2", "tazon")),
        tetel_(ordered(tables, "tetel", "TETELESAFA_TETEL", "tazon")),
        anal_fej_(ordered(tables, "anal_fej", "TETELESAFA_ANAL_FEJ", "ny_fejazon")),
        anal_tet_(ordered(tables, "anal_tet", "TETELESAFA_ANAL_TET", "ny_fejazon")),
        szamlak_(make_szamlak(tables)) {}

  //! Every normal item of the period (an entry, a payment of a cash-accounting invoice, a
  //! payment of an opening invoice) into `szamlak`.
  void gyujt() {
    // A normal item has a blank ONRHONAP, so the key is the period followed by six blanks, as
    // "201807" and six spaces. A record of the same period with ONRHONAP filled gets a different
    // key and stays out.
    const std::string normal = rt::core::padr(key_, 6) + std::string(6, ' ');
    auto in_period = [&] { return afaan_.get("AFAHONAP").as_text() + afaan_.get("ONRHONAP").as_text() == normal; };
    // The records first, then the work: the invoice values read other tables on the way.
    std::vector<std::uint32_t> records;
    // The tag keeps equal keys together, so the walk can stop at the first record whose key
    // differs.
    if (seek(afaan_, normal))
      for (; !afaan_.eof() && in_period(); afaan_.skip()) records.push_back(afaan_.recno());
    for (std::uint32_t r : records) {
      afaan_.go_to(r);
      const std::string tazon = trimmed(afaan_, "TAZON");
      const std::string pf_tazon = trimmed(afaan_, "PF_TAZON");
      const std::string ny_fejazon = trimmed(afaan_, "NY_FEJAZON");
      // Three kinds of record are told apart by which identifiers are filled. With neither
      // PF_TAZON nor NY_FEJAZON it is an ordinary entry; with PF_TAZON and TAZON it is a payment
      // of a cash-accounting invoice; otherwise a filled NY_FEJAZON makes it a payment of an
      // opening invoice. The order matters when several are filled: PF_TAZON with TAZON wins over
      // NY_FEJAZON. A record that fits none adds nothing.
      if (pf_tazon.empty() && ny_fejazon.empty()) {
        if (!tazon.empty()) tetel_item(tazon, false, number(afaan_, "ERTEK"));
      } else if (!pf_tazon.empty() && !tazon.empty()) {
        // The amount passed is 0 because a cash item does not use it: tetel_item takes the VAT of
        // the whole invoice instead of this payment's share.
        if (!declared_before(tazon)) tetel_item(tazon, true, 0);
      } else if (!ny_fejazon.empty()) {
        opening_item(ny_fejazon);
      }
    }
  }

  //! Every record finished, then given back in stored order: an invoice that declares a
  //! negative VAT is a correction of an unknown invoice, and a purchase that is a final invoice
  //! after advances takes that invoice's full base and VAT.
  std::vector<SzamlaRekord> lezar(framework::OwnerScope& tables) {
    // Runs once, after gyujt, because the sign of AFA3 tested below is final only when every item
    // of the invoice has been added.
    WorkArea& v_kul = ordered(tables, "v_kul", "TETELESAFA_V_KUL", "hivszam");
    std::vector<SzamlaRekord> out;
    // Walks by record number and not by the tag: JEL is part of the tag's key, and changing it
    // while walking in tag order would move the record under the walk.
    for (std::uint32_t r = 1, n = szamlak_.record_count(); r <= n; ++r) {
      szamlak_.go_to(r);
      if (szamlak_.deleted()) continue;
      if (trimmed(szamlak_, "JEL") == "N" && number(szamlak_, "AFA3") < 0) {
        szamlak_.put("JEL", Value(std::string("S")));
        szamlak_.put("TIPUS", Value(std::string("KT")));
        szamlak_.put("BIZSZAM2", Value(std::string("???")));
      }
      const std::string hivszam = trimmed(szamlak_, "HIVSZAM1");
      if (trimmed(szamlak_, "MOD") == "B" && trimmed(szamlak_, "JEL") == "N" && !hivszam.empty() &&
          seek(v_kul, rt::core::padr(rt::core::upper(hivszam), 30))) {
        // A base other than zero here is what item_rows later takes as the sign of a final invoice
        // after advances, and it then prints one more row for it.
        szamlak_.put("ADOALAP4", v_kul.get("ADOALAP"));
        szamlak_.put("AFA4", v_kul.get("AFA"));
      }
      szamlak_.commit();
      out.push_back(read(szamlak_));
    }
    return out;
  }

 private:
  // Builds the work table under a unique file name and makes its tag while the table is still
  // empty, so records appended later are found by the next seek in the same run.
  static WorkArea& make_szamlak(framework::OwnerScope& tables) {
    const std::string name = framework::UNIQUE("MN", ".DBF");
    framework::FILE_LETRE({"cegkod", "jel", "mod", "bizszam1", "hivszam1", "kelte1", "teljdat1", "adoalap1", "afa1",
                           "tipus", "bizszam2", "kelte2", "teljdat2", "adoalap2", "afa2", "afa3", "ford_afa",
                           "belfoldi", "adoalap4", "afa4"},
                          name);
    WorkArea& szamlak = tables.open(name, framework::data_state().PATH1, "szamlak", true, false);
    rt::dbf::AreaIndex& index = framework::area_index(szamlak);
    // The order and widths of these fields must agree with the key that find_or_add builds;
    // otherwise an invoice already stored is not found and gets a second record.
    index.index().create_tag("szamla", "CEGKOD+MOD+JEL+HIVSZAM1");
    index.set_order("szamla");
    return szamlak;
  }

  // Copies the current record into plain data, with the texts trimmed so that OSSZERAK can compare
  // them directly with values such as "B" or "S". The result stays valid after the work table is
  // gone.
  static SzamlaRekord read(WorkArea& s) {
    return SzamlaRekord{.cegkod = trimmed(s, "CEGKOD"),
                        .jel = trimmed(s, "JEL"),
                        .mod = trimmed(s, "MOD"),
                        .bizszam1 = trimmed(s, "BIZSZAM1"),
                        .hivszam1 = trimmed(s, "HIVSZAM1"),
                        .kelte1 = trimmed(s, "KELTE1"),
                        .teljdat1 = trimmed(s, "TELJDAT1"),
                        .adoalap1 = number(s, "ADOALAP1"),
                        .afa1 = number(s, "AFA1"),
                        .tipus = trimmed(s, "TIPUS"),
                        .bizszam2 = trimmed(s, "BIZSZAM2"),
                        .kelte2 = trimmed(s, "KELTE2"),
                        .teljdat2 = trimmed(s, "TELJDAT2"),
                        .adoalap2 = number(s, "ADOALAP2"),
                        .afa2 = number(s, "AFA2"),
                        .afa3 = number(s, "AFA3"),
                        .ford_afa = trimmed(s, "FORD_AFA"),
                        .belfoldi = trimmed(s, "BELFOLDI"),
                        .adoalap4 = number(s, "ADOALAP4"),
                        .afa4 = number(s, "AFA4")};
  }

  // A payment of an invoice that an earlier period already declared: the invoice is there.
  bool declared_before(const std::string& tazon) {
    // Searches through the second `afaan` area, so the position of `afaan_` in the gathering loop
    // is left alone.
    const std::string id = rt::core::padr(tazon, 6);
    if (!seek(korabbi_, id)) return false;
    // Periods are compared as text: for key "201807" a normal record of "201805" counts as
    // declared, one of "201807" does not. So several payments within the current period do not
    // shut each other out here; `cash_seen_` deals with those.
    for (; !korabbi_.eof() && korabbi_.get("TAZON").as_text() == id; korabbi_.skip())
      if (trimmed(korabbi_, "ONRHONAP").empty() && korabbi_.get("AFAHONAP").as_text() < key_) return true;
    return false;
  }

  // Stands `szamlak` on the invoice's record, appending it when new; true for a new one.
  bool find_or_add(const std::string& cegkod, const std::string& mod, const std::string& jel,
                   const std::string& hivszam) {
    // The key is the partner padded to 10, one letter of MOD, one letter of JEL and the invoice
    // number padded to 30. An ordinary invoice and a correction with the same number therefore
    // keep separate records. For a new record just these four fields are filled; the caller must
    // supply the rest when the result is true.
    const std::string key = rt::core::padr(cegkod, 10) + mod + jel + rt::core::padr(hivszam, 30);
    if (seek(szamlak_, key)) return false;
    szamlak_.append_blank();
    szamlak_.put("CEGKOD", Value(cegkod));
    szamlak_.put("MOD", Value(mod));
    szamlak_.put("JEL", Value(jel));
    szamlak_.put("HIVSZAM1", Value(hivszam));
    return true;
  }

  // Adds to what the current record holds, so `szamlak_` must already stand on the right invoice.
  // A new record starts from zero.
  void add(std::string_view field, double amount) {
    szamlak_.put(field, Value::number(number(szamlak_, field) + amount, 0));
  }

  // An ordinary item (its afaan VAT `ertek`) or a cash-accounting one (`cash`).
  void tetel_item(const std::string& tazon, bool cash, double ertek) {
    if (!seek(tetel_, rt::core::padr(tazon, 6))) return;  // the posting is gone
    const std::string afamod = rt::core::upper(trimmed(tetel_, "AFAMOD"));
    const std::string kod = trimmed(tetel_, "KOD");
    if (!itemised_category(afamod) || kod.empty()) return;
    // From 2019 sales are dropped already here, in line with OSSZERAK, which itemises sales just
    // for earlier years.
    if (year_ >= 2019 && afamod.starts_with('E')) return;
    // Rule 3: later payments of a cash-accounting invoice in this run add nothing.
    if (cash && !cash_seen_.insert(tazon).second) return;
    // A filled ST_TT names the posting that this one corrects, and that alone makes the item a
    // correction. MOD is the first letter of the category, so "BF" and "BT" both go under "B".
    const std::string st_tt = trimmed(tetel_, "ST_TT");
    const std::string mod(1, afamod[0]);
    const std::string jel = st_tt.empty() ? "N" : "S";
    // These are read while `tetel_` stands on this posting; corrected() below may move the same
    // area to the corrected entry.
    const std::string hivszam = text(tetel_, "HIVSZAM");
    const std::string bizszam = text(tetel_, "BIZSZAM");
    const std::string kelte = text(tetel_, "KELTE"), teljdat = text(tetel_, "TELJDAT");
    const BizonylatErtek ertekek = BIZONYLAT_ERTEK(tazon);
    // A cash-accounting invoice counts with its full VAT at its first payment, an ordinary item
    // with the amount that `afaan` holds for it.
    const double afa3 = cash ? posting::szamlainfo{}.tetel_ertek(tazon).afa_afa : ertek;
    // The descriptive fields come from the first item of an invoice and are not overwritten by
    // later ones; the amounts below are added for each item.
    if (find_or_add(kod, mod, jel, hivszam)) {
      szamlak_.put("BIZSZAM1", Value(bizszam));
      szamlak_.put("KELTE1", Value(kelte));
      szamlak_.put("TELJDAT1", Value(teljdat));
      // OSSZERAK leaves out records marked "I" here, so a "BF" purchase is gathered but reaches
      // neither the items nor the totals.
      szamlak_.put("FORD_AFA", Value(std::string(afamod == "BF" ? "I" : "N")));
      szamlak_.put("BELFOLDI", Value(services::BELFOLDI_AFA(tazon)));
    }
    // Postings with the same partner, kind and invoice number add up, and the limit is applied to
    // their sum. Two postings with VAT of 60 000 and 50 000 make one invoice of 110 000, which
    // reaches a limit of 100 000 although neither does alone.
    add("AFA3", afa3);
    add("ADOALAP1", ertekek.netto);
    add("AFA1", ertekek.afa);
    if (jel == "S") corrected(st_tt);
    szamlak_.commit();
  }

  // The entry a correction corrects: its number and dates once, its values every time.
  void corrected(const std::string& st_tt) {
    // Works on the `szamlak` record on which tetel_item has just placed the area, and leaves the
    // commit to it. The values are taken through a separate alias, so they do not depend on where
    // `tetel_` stands.
    const BizonylatErtek ertekek = BIZONYLAT_ERTEK(st_tt);
    // TIPUS doubles as the mark that the number and dates were already looked up. If the corrected
    // entry is not found, the type is still set and those fields stay blank.
    if (trimmed(szamlak_, "TIPUS") != "KT") {
      szamlak_.put("TIPUS", Value(std::string("KT")));
      if (seek(tetel_, rt::core::padr(st_tt, 6))) {
        szamlak_.put("BIZSZAM2", tetel_.get("BIZSZAM"));
        szamlak_.put("KELTE2", tetel_.get("KELTE"));
        szamlak_.put("TELJDAT2", tetel_.get("TELJDAT"));
      }
    }
    add("ADOALAP2", ertekek.netto);
    add("AFA2", ertekek.afa);
  }

  // One line in an itemised category is enough for the whole opening invoice to count.
  bool opening_lines_itemised(const std::string& ny_fejazon) {
    const std::string id = rt::core::padr(ny_fejazon, 6);
    // The lines' tag holds the invoice and the line: the invoice is a prefix of the key.
    if (!framework::area_index(anal_tet_).seek(id) || anal_tet_.eof()) return false;
    for (; !anal_tet_.eof() && anal_tet_.get("NY_FEJAZON").as_text() == id; anal_tet_.skip())
      if (itemised_category(rt::core::upper(trimmed(anal_tet_, "AFAMOD")))) return true;
    return false;
  }

  void opening_item(const std::string& ny_fejazon) {
    if (!seek(anal_fej_, rt::core::padr(ny_fejazon, 6))) return;
    if (number(anal_fej_, "PF_AFA") != 0) return;
    const std::string kod = trimmed(anal_fej_, "KOD");
    if (kod.empty() || !opening_lines_itemised(ny_fejazon)) return;
    // An opening invoice counts once per run with its full values, however many payments the
    // period holds, so the later payments stop here.
    if (!opening_seen_.insert(ny_fejazon).second) return;
    const std::string v_sz = trimmed(anal_fej_, "V_SZ");
    if (year_ >= 2019 && v_sz == "E") return;
    const std::string hivszam = text(anal_fej_, "HIVSZAM");
    const std::string bizszam = text(anal_fej_, "BIZSZAM");
    const std::string kelte = text(anal_fej_, "KELTE"), teljdat = text(anal_fej_, "TELJDAT");
    // The values are looked up by invoice number, while the identifier `ny_fejazon` serves for the
    // lines and the VAT marks.
    const posting::nyitoanalinfo info = posting::nyitoanalinfo{}.nyitoanal_ertek(alltrim(hivszam));
    // Whatever is not "E" in V_SZ is taken as a purchase. A negative net value makes the invoice a
    // correction; no entry is named as corrected, so TIPUS and the fields of the other invoice
    // stay blank.
    const std::string mod = v_sz == "E" ? "E" : "B";
    const std::string jel = info.szamla_netto < 0 ? "S" : "N";
    if (find_or_add(kod, mod, jel, hivszam)) {
      szamlak_.put("BIZSZAM1", Value(bizszam));
      szamlak_.put("KELTE1", Value(kelte));
      szamlak_.put("TELJDAT1", Value(teljdat));
      szamlak_.put("FORD_AFA", Value(services::FORDITOTT_AFA_NYITO(ny_fejazon)));
      szamlak_.put("BELFOLDI", Value(services::BELFOLDI_AFA(ny_fejazon, "nyito")));
    }
    add("AFA3", info.afa);
    add("ADOALAP1", info.szamla_netto);
    add("AFA1", info.szamla_afa);
    szamlak_.commit();
  }

  std::string key_;
  int year_;
  WorkArea& afaan_;
  WorkArea& korabbi_;
  WorkArea& tetel_;
  WorkArea& anal_fej_;
  WorkArea& anal_tet_;
  WorkArea& szamlak_;
  std::set<std::string> cash_seen_;
  std::set<std::string> opening_seen_;
};

// Moves the finished items into the table that the lists read. The amounts are already in
// thousands at this point.
void write_items(WorkArea& teteles, const std::vector<TetelesSor>& items) {
  for (const TetelesSor& t : items) {
    teteles.append_blank();
    const std::pair<const char*, std::string> texts[] = {
        {"CEGKOD", t.cegkod},     {"JEL", t.jel},           {"MOD", t.mod},         {"BIZSZAM", t.bizszam},
        {"KELTE", t.kelte},       {"TELJDAT", t.teljdat},   {"TIPUS", t.tipus},     {"BIZSZAM1", t.bizszam1},
        {"KELTE1", t.kelte1},     {"TELJDAT1", t.teljdat1}};
    for (const auto& [field, value] : texts) teteles.put(field, Value(value));
    const std::pair<const char*, double> amounts[] = {{"ADOALAP", t.adoalap},   {"AFA", t.afa},
                                                      {"ADOALAP1", t.adoalap1}, {"AFA1", t.afa1},
                                                      {"ADOALAP4", t.adoalap4}, {"AFA4", t.afa4}};
    for (const auto& [field, value] : amounts) teteles.put(field, Value::number(value, 0));
    teteles.unlock();
  }
  rt::dbf::AreaIndex& index = framework::area_index(teteles);
  // Made after the records are in. Each tag begins with CEGKOD, so a partner's items stay together
  // in each order; lista_sorok needs that to print one heading per partner.
  index.index().create_tag(kCegekBizszam, "CEGKOD+BIZSZAM");
  index.index().create_tag(kCegekKelte, "CEGKOD+KELTE");
  index.index().create_tag(kCegekTeljdat, "CEGKOD+TELJDAT");
}

// ---- Lists -------------------------------------------------------------------------------------

struct ListaValasztas {
  const char* szoveg;  // the pick-list row, as the user sees it (UTF-8 here)
  const char* kod;     // list id
  const char* jel;
  const char* mod;
  // Purchases go by TELJDAT and corrections by KELTE. The ordinary items carry no KELTE, so that
  // order would not sort them within a partner.
  std::string_view tag;
  // Must cover the columns that item_rows fills: A to D for M01, A to E for M02, A to G for the
  // two correction lists.
  std::size_t oszlopok;  // columns of the list's template
};

constexpr ListaValasztas kM01{"Értékesítés             (M-01 lap)", "M01", "N", "E", kCegekBizszam, 4};
constexpr ListaValasztas kM02{"Beszerzés               (M-02 lap)", "M02", "N", "B", kCegekTeljdat, 5};
constexpr ListaValasztas kM01K{"Értékesítés - korrekció (M-01-K lap)", "M01K", "S", "E", kCegekKelte, 7};
constexpr ListaValasztas kM02K{"Beszerzés   - korrekció (M-02-K lap)", "M02K", "S", "B", kCegekKelte, 7};

// A blank field becomes the zero date instead of being passed to the conversion.
Value datum(WorkArea& a, std::string_view field) {
  const std::string d = trimmed(a, field);
  return d.empty() ? Value::date(0) : Value::date(rt::core::stod(d));
}
Value ezres(WorkArea& a, std::string_view field) { return Value::number(number(a, field), 0); }

// Compares KOD again after the seek and falls back to the code itself, so a partner missing from
// `vsz` still gets a heading.
std::string partner_name(framework::OwnerScope& tables, const std::string& cegkod) {
  WorkArea& vsz = ordered(tables, "vsz", "TETELESAFA_VSZ", "kod");
  if (seek(vsz, rt::core::upper(cegkod)) && rt::core::upper(trimmed(vsz, "KOD")) == rt::core::upper(cegkod))
    return trimmed(vsz, "NEV");
  return cegkod;
}

void item_rows(const ListaValasztas& lista, WorkArea& t) {
  const bool correction = std::string_view(lista.jel) == "S";
  if (!correction) {
    // A purchase with a full base in ADOALAP4 takes two rows: first the full base and VAT marked
    // "V", then the invoice's own amounts marked "KUL". With a full base of 500 and an own base of
    // 200, the first row shows 500 and the second 200. Other items take the second row alone, with
    // column E left empty.
    const bool advance = std::string_view(lista.mod) == "B" && number(t, "ADOALAP4") != 0;
    if (advance) {
      reports::TABLASOR();
      reports::ADATBEIR("C", ezres(t, "ADOALAP4"));
      reports::ADATBEIR("D", ezres(t, "AFA4"));
      reports::ADATBEIR("E", Value(std::string("V")));
    }
    reports::TABLASOR();
    reports::ADATBEIR("A", Value(trimmed(t, "BIZSZAM")));
    reports::ADATBEIR("B", datum(t, "TELJDAT"));
    reports::ADATBEIR("C", ezres(t, "ADOALAP"));
    reports::ADATBEIR("D", ezres(t, "AFA"));
    if (advance) reports::ADATBEIR("E", Value(std::string("KUL")));
    return;
  }
  // The first of these two rows stays empty and sets the pair apart from what is above it. The
  // second takes the corrected invoice; the correction follows in a third row, which repeats the
  // corrected number in column C.
  reports::TABLASOR();
  reports::TABLASOR();
  reports::ADATBEIR("A", Value(trimmed(t, "BIZSZAM1")));
  reports::ADATBEIR("B", Value(std::string("E")));
  reports::ADATBEIR("D", datum(t, "KELTE1"));
  reports::ADATBEIR("E", datum(t, "TELJDAT1"));
  reports::ADATBEIR("F", ezres(t, "ADOALAP1"));
  reports::ADATBEIR("G", ezres(t, "AFA1"));
  reports::TABLASOR();
  reports::ADATBEIR("A", Value(trimmed(t, "BIZSZAM")));
  reports::ADATBEIR("B", Value(trimmed(t, "TIPUS")));
  reports::ADATBEIR("C", Value(trimmed(t, "BIZSZAM1")));
  reports::ADATBEIR("D", datum(t, "KELTE"));
  reports::ADATBEIR("E", datum(t, "TELJDAT"));
  reports::ADATBEIR("F", ezres(t, "ADOALAP"));
  reports::ADATBEIR("G", ezres(t, "AFA"));
}

// The result points to a constant of this namespace, so it stays valid. An unknown id gives null,
// which lista_sorok turns into an exception.
const ListaValasztas* valasztas_of(std::string_view kod) {
  for (const ListaValasztas* v : {&kM01, &kM02, &kM01K, &kM02K})
    if (kod == v->kod) return v;
  return nullptr;
}

// Prints one list: earlier list lines are cleared first, then the rows are filled in, and the
// printing comes last because it works from those rows.
void lista(const ListaValasztas& lista, std::string_view key) {
  framework::TraceFrame frame("LISTA");
  services::clear_list_lines();
  reports::ListRun run("TETELESAFA.LISTA", lista.kod, reports::ListRun::Begin::kTablesOnly);
  lista_sorok(lista.kod, key);
  reports::TABLANYOMTATAS(lista.kod, "Üres lista."_852);
}

}  // namespace

// ---- Public ------------------------------------------------------------------------------------

rt::dbf::WorkArea& teteles_letrehoz(framework::OwnerScope& tables) {
  // Creates the table without tags; write_items adds them. The alias TETELES is the name under
  // which lista_sorok looks for it, so the scope passed in must stay open until the lists are
  // done.
  const std::string name = framework::UNIQUE("MN", ".DBF");
  framework::FILE_LETRE({"cegkod", "jel", "mod", "bizszam", "kelte", "teljdat", "adoalap", "afa", "tipus", "bizszam1",
                         "kelte1", "teljdat1", "adoalap1", "afa1", "adoalap4", "afa4"},
                        name);
  return tables.open(name, framework::data_state().PATH1, "TETELES", true, false);
}

// Forints to whole thousands, halves away from zero: 1499 gives 1, 1500 gives 2, -1500 gives -2.
// The limits are compared with the forint amounts, before this rounding.
double ezer(double forint) { return rt::core::round_half_away(forint / 1000, 0); }

Osszerakas OSSZERAK(const std::vector<SzamlaRekord>& szamlak, std::string_view key, double hatar) {
  const int year = year_of(key);
  const bool elotte_2019 = year < 2019;
  Osszerakas out;
  std::vector<std::string> partners;
  // Partners keep the order of their first invoice, and that is the order of `cegek` in the
  // result.
  for (const SzamlaRekord& s : szamlak)
    if (std::find(partners.begin(), partners.end(), s.cegkod) == partners.end()) partners.push_back(s.cegkod);

  // The second argument decides whether KELTE is filled; ordinary items leave it blank and
  // corrections carry it.
  auto item = [&](const SzamlaRekord& s, bool with_issue_date) {
    TetelesSor t{.cegkod = s.cegkod,
                 .jel = s.jel,
                 .mod = s.mod,
                 .bizszam = s.bizszam1,
                 .teljdat = s.teljdat1,
                 .adoalap = ezer(s.adoalap1),
                 .afa = ezer(s.afa1)};
    if (with_issue_date) t.kelte = s.kelte1;
    return t;
  };
  auto correction_item = [&](const SzamlaRekord& s) {
    TetelesSor t = item(s, true);
    t.tipus = s.tipus;
    t.bizszam1 = s.bizszam2;
    t.kelte1 = s.kelte2;
    t.teljdat1 = s.teljdat2;
    t.adoalap1 = ezer(s.adoalap2);
    t.afa1 = ezer(s.afa2);
    return t;
  };

  for (const std::string& partner : partners) {
    CegSor ceg{.cegkod = partner};
    // Picks one partner's invoices of one kind. Those with reverse-charge mark "I" and those not
    // marked domestic with "I" drop out here, so they count in no total either. The pointers lead
    // into `szamlak`, which does not change during the call.
    auto invoices = [&](std::string_view mod, std::string_view jel) {
      std::vector<const SzamlaRekord*> v;
      for (const SzamlaRekord& s : szamlak)
        if (s.cegkod == partner && s.mod == mod && s.jel == jel && s.ford_afa != "I" && s.belfoldi == "I")
          v.push_back(&s);
      return v;
    };
    // What stays under the limit: itemised partners carry it as a total, and before 2019 a
    // partner whose small invoices together reach the limit is declared by that total alone.
    auto total = [&](int& flag, double sum) {
      // With flag 1 a remainder of 45 600 adds 46 to the partner's total. With flag 0, a year
      // before 2019 and a limit of 100 000, small invoices of 120 000 together set the flag to 2
      // and add 120; from 2019 the same partner adds nothing. Ordinary purchases and corrections
      // both add to the same `osszeg`.
      if (flag == 1) {
        ceg.osszeg += ezer(sum);
      } else if (elotte_2019 && sum >= hatar) {
        flag = 2;
        ceg.osszeg += ezer(sum);
      }
    };

    // Sales use the fixed limit and date instead of `hatar`, and leave no total of the smaller
    // ones. The test keeps the sign, so a negative amount does not qualify here.
    if (elotte_2019)
      for (const SzamlaRekord* s : invoices("E", "N"))
        if (s->afa1 >= kErtekesitesHatar && s->kelte1 <= kErtekesitesVege) {
          ceg.m01 = 1;
          out.tetelek.push_back(item(*s, false));
        }

    double sum = 0;
    // The limit is tested on the invoice's full VAT (AFA1), while the remainder is built from the
    // VAT declared in the period (AFA3). With a limit of 100 000 and invoices of 150 000, 30 000
    // and 20 000, equal in both values, the first is itemised and 50 000 remains for total().
    for (const SzamlaRekord* s : invoices("B", "N")) {
      sum += s->afa3;
      if (std::fabs(s->afa1) >= hatar) {
        ceg.m02 = 1;
        TetelesSor t = item(*s, false);
        t.adoalap4 = ezer(s->adoalap4);
        t.afa4 = ezer(s->afa4);
        out.tetelek.push_back(t);
        sum -= s->afa3;
      }
    }
    total(ceg.m02, sum);

    if (elotte_2019)
      for (const SzamlaRekord* s : invoices("E", "S"))
        if (std::fabs(s->afa1) >= kErtekesitesHatar && s->kelte1 <= kErtekesitesVege) {
          ceg.m01k = 1;
          out.tetelek.push_back(correction_item(*s));
        }

    sum = 0;
    // Corrections count by size, so -40 000 and 30 000 make 70 000 instead of nearly cancelling
    // out.
    for (const SzamlaRekord* s : invoices("B", "S")) {
      sum += std::fabs(s->afa3);
      // From 2021 a correction is itemised just when its type is "KT"; another one stays in the
      // remainder even if it reaches the limit.
      if (std::fabs(s->afa1) >= hatar && (year < 2021 || s->tipus == "KT")) {
        ceg.m02k = 1;
        sum -= std::fabs(s->afa3);
        out.tetelek.push_back(correction_item(*s));
      }
    }
    total(ceg.m02k, sum);

    // Either flag value keeps the partner, so one declared by its total alone (2) is in the result
    // without any item.
    if (ceg.m01 || ceg.m02 || ceg.m01k || ceg.m02k) out.cegek.push_back(ceg);
  }
  return out;
}

// Starts from the posted values and returns them unchanged unless the posting is found and its
// category is "BT" or "BG".
BizonylatErtek BIZONYLAT_ERTEK(std::string_view tazon) {
  const posting::szamlainfo info = posting::szamlainfo{}.tetel_ertek(tazon);
  BizonylatErtek e{info.netto, info.brutto, info.afa};
  framework::OwnerScope tables("TETELESAFA.BIZONYLAT_ERTEK");
  WorkArea& tetel = ordered(tables, "tetel", "TETELESAFA_BIZ_TETEL", "tazon");
  if (!seek(tetel, rt::core::padr(tazon, 6))) return e;
  const std::string afamod = rt::core::upper(trimmed(tetel, "AFAMOD"));
  if (afamod != "BT" && afamod != "BG") return e;
  // A partly deductible purchase posts only the deductible part of its VAT; the invoice's own
  // VAT is the share of its gross that the rate gives.
  const double rate = rt::core::val(trimmed(tetel, "AFAKULCS")).value;
  const double gross = std::fabs(info.brutto);
  // The VAT is taken out of the gross: 127 000 at a rate of 27 gives 27 000 of VAT and leaves 100
  // 000 as net. Computing the net as the difference keeps net plus VAT equal to the gross after
  // rounding.
  const double vat = rate == 0 ? 0 : rt::core::round_half_away(gross * (1 - 100 / (100 + rate)), 0);
  // The calculation above uses the size of the gross; the sign comes from the document type and
  // journal. For "-" the example becomes -100 000, -127 000 and -27 000.
  const double sign = masterdata::BELOJEL(text(tetel, "BIZTIP"), text(tetel, "NAPLO")) == "-" ? -1 : 1;
  return BizonylatErtek{sign * (gross - vat), sign * gross, sign * vat};
}

// Runs the whole chain: gathering, limits, storing of the items and, in "lista" mode, the choice
// of lists. In that mode it creates the item table itself; in another mode the caller must have
// TETELES open and reads the items from there afterwards.
void TETELESAFA(std::string_view mode, std::string_view key, CegekTomb& cegek) {
  framework::TraceFrame frame("TETELESAFA");
  framework::OwnerScope tables{std::string(kTetelesafaOwner)};
  const bool lista_mod = mode == "lista";
  WorkArea* teteles = lista_mod ? &teteles_letrehoz(tables) : rt::dbf::workspace().find("TETELES");
  if (teteles == nullptr) throw std::logic_error("TETELESAFA: the caller has not opened the item table");
  // The limit valid on the first day of the period holds for the whole period.
  const double hatar = TETELESAFA_ERTEKHATAR(period_days(key).first);
  std::vector<SzamlaRekord> szamlak;
  {
    // The work tables belong to this inner block. The records leave it as plain data, so the later
    // steps do not need those tables.
    framework::OwnerScope work("TETELESAFA.SZAMLAK");
    Gyujto gyujto(work, key);
    gyujto.gyujt();
    szamlak = gyujto.lezar(work);
  }
  Osszerakas osszerakas = OSSZERAK(szamlak, key, hatar);
  cegek = std::move(osszerakas.cegek);
  // Has to come before LISTA, which reads the items back from the table and uses the tags made
  // here.
  write_items(*teteles, osszerakas.tetelek);
  if (lista_mod) LISTA(key);
}

double TETELESAFA_ERTEKHATAR(std::string_view date) {
  // For a yearly return the limit is one forint, so a purchase with any VAT of at least that size
  // is itemised.
  if (frequency_of(bevallas()) == Frequency::yearly) return 1;
  framework::OwnerScope tables("TETELESAFA.AFAHATAR");
  WorkArea& afahatar =
      tables.open("afahatar", framework::program_folder() / "etalon", "TETELESAFA_AFAHATAR", false, false);
  // Before the first row the first row's limit holds: the table starts before any period the
  // program collects, and a date older than that is better served by the oldest known limit
  // than by none, which would itemise every invoice.
  std::optional<double> first, valid;
  // Rows are read in stored order and the last one dated on or before `date` wins, so the table
  // has to be in ascending date order. With rows of 20130101 and 20150101, the date 20140301 takes
  // the first row's limit. An empty table gives 0.
  for (std::uint32_t r = 1, n = afahatar.record_count(); r <= n; ++r) {
    afahatar.go_to(r);
    if (afahatar.deleted()) continue;
    const double value = number(afahatar, "ERTEK");
    if (!first) first = value;
    if (trimmed(afahatar, "DATUM") <= date) valid = value;
  }
  return valid.value_or(first.value_or(0));
}

// Fills in the rows of one list from the open item table. The tags must exist already, so
// write_items has to have run.
void lista_sorok(std::string_view kod, std::string_view key) {
  const ListaValasztas* lista = valasztas_of(kod);
  if (lista == nullptr) throw std::logic_error("TETELESAFA: no such list");
  services::lista_state().HEADER1 = services::KIV(176) + ": " + AFAIDOSZAK(key);
  framework::OwnerScope tables("TETELESAFA.LISTA.VSZ");
  WorkArea* teteles = rt::dbf::workspace().find("TETELES");
  if (teteles == nullptr) throw std::logic_error("TETELESAFA: the item table is not open");
  framework::area_index(*teteles).set_order(lista->tag);
  std::string partner;
  bool first = true;
  for (teteles->go_top(); !teteles->eof(); teteles->skip()) {
    if (trimmed(*teteles, "JEL") != lista->jel || trimmed(*teteles, "MOD") != lista->mod) continue;
    const std::string cegkod = trimmed(*teteles, "CEGKOD");
    // `first` is needed besides the comparison: a blank code in the first item would equal the
    // empty starting value and get no heading. Items of other lists are skipped before this point,
    // so a partner without rows here gets no heading either.
    if (first || cegkod != partner) {
      // The rule stands between two partners, so none is drawn above the first.
      if (!first) reports::TABLASOR(reports::RowSpec{.types = std::string(reports::kRuleRow)});
      reports::TABLASOR(reports::RowSpec{.types = std::string(lista->oszlopok, 'C'), .row_info = 4,
                                         .cell_info = std::string(lista->oszlopok, '5')});
      reports::ADATBEIR("A", Value(partner_name(tables, cegkod)));
      partner = cegkod;
      first = false;
    }
    item_rows(*lista, *teteles);
  }
}

void LISTA(std::string_view key) {
  framework::TraceFrame frame("LISTA");
  const bool elotte_2019 = year_of(key) < 2019;
  // The sales lists are offered just for years before 2019, since later periods gather no sales.
  std::vector<const ListaValasztas*> valasztas =
      elotte_2019 ? std::vector<const ListaValasztas*>{&kM01, &kM02, &kM01K, &kM02K}
                  : std::vector<const ListaValasztas*>{&kM02, &kM02K};
  std::vector<std::string> sorok;
  // The rows are converted to the code page of the screen and keep the order of `valasztas`, so a
  // row's position also identifies its list.
  for (const ListaValasztas* v : valasztas) sorok.push_back(rt::core::utf8_to_cp852(v->szoveg));
  services::clear_list_lines();
  services::LISTANYELVE();
  framework::PickSpec pick{.title = "Kérem válasszon!"_852};
  for (;;) {
    // The answer counts from 1; 0 or another value outside the list ends the loop. After a printed
    // list the choice comes back with the cursor on the same row.
    const int chosen = framework::TBRTOMB(sorok, {}, pick);
    if (chosen < 1 || chosen > static_cast<int>(valasztas.size())) return;
    pick.start_row = chosen;
    lista(*valasztas[static_cast<std::size_t>(chosen - 1)], key);
  }
}

}  // namespace vat
