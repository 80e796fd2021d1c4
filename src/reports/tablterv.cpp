// The designer's writes on `tablfej`, `tabltet` and `tabltet1` (tablterv.h, rules 1 to 5).
#include "reports/tablterv.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "framework/procedfok.h"
#include "reports/field_helpers.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/core/value.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace reports {

namespace {

using rt::core::operator""_852;
using rt::core::Value;
using rt::dbf::WorkArea;


//! The three tables of the designs, opened for one operation.
class Tablak {
 public:
  // `records` compares index keys, so `sor` and `tag` get their order here. `fej` gets none, and
  // the functions below search it by walking every record. The aliases are the same for each
  // `Tablak`; `tabla_masol` lets `tabla_uj_kod` and its `Tablak` finish before opening its own.
  explicit Tablak(std::string owner) : scope_(std::move(owner)) {
    const auto& company = framework::data_state().PATH1;
    fej = &scope_.open("tablfej", company, "TT_FEJ");
    sor = &scope_.open("tabltet", company, "TT_SOR");
    framework::area_index(*sor).set_order("tabltet");
    tag = &scope_.open("tabltet1", company, "TT_TAG");
    framework::area_index(*tag).set_order("tabltet1");
  }

  //! The records of `area` whose key begins with `key`, in key order, read before any write.
  std::vector<std::uint32_t> records(WorkArea& area, const std::string& key) {
    // The numbers are collected first because the callers change or blank key fields, which would
    // move records in the index under a running loop. A table code as `key` gives all its records,
    // a key from `tabla_sor_kulcs` those of one row. The prefix test relies on codes of equal
    // length, as `tabla_uj_kod` makes them. No match gives an empty list.
    std::vector<std::uint32_t> out;
    rt::dbf::AreaIndex& index = framework::area_index(area);
    index.seek(key, false, true);
    for (; !area.eof() && index.current_key().compare(0, key.size(), key) == 0; area.skip()) out.push_back(area.recno());
    return out;
  }
  //! Every term of table `kod`.
  std::vector<std::uint32_t> tagok(std::string_view kod) { return records(*tag, std::string(kod)); }
  //! The row `sorsz` of table `kod`: its record, none when the table lacks it.
  std::optional<std::uint32_t> sor_of(std::string_view kod, int sorsz) {
    const std::vector<std::uint32_t> r = records(*sor, tabla_sor_kulcs(kod, sorsz));
    if (r.empty()) return std::nullopt;
    return r.front();
  }

  //! Appends a record to `area` holding `values` under its lock (rule 5).
  static void append(WorkArea& area, const std::vector<std::pair<std::string, Value>>& values) {
    // `ADD_REC` and `REC_LOCK` take no area, so `area` has to be the selected one before they run.
    // Afterwards `area` stands on the new record, not where the caller left it.
    framework::KeepSelection keep;
    rt::dbf::workspace().select(area.number());
    framework::ADD_REC();
    framework::REC_LOCK();
    for (const auto& [name, v] : values) area.put(name, v);
    area.commit();
    area.unlock();
  }
  //! Writes `values` into record `recno` of `area` under its lock (rule 5).
  static void write(WorkArea& area, std::uint32_t recno, const std::vector<std::pair<std::string, Value>>& values) {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(area.number());
    area.go_to(recno);
    framework::REC_LOCK();
    for (const auto& [name, v] : values) area.put(name, v);
    area.commit();
    area.unlock();
  }
  // Blanks and deletes record `recno` under its lock. It leaves `area` on that record, so a caller
  // must read what it needs from the fields beforehand.
  static void remove(WorkArea& area, std::uint32_t recno) {
    framework::KeepSelection keep;
    rt::dbf::workspace().select(area.number());
    area.go_to(recno);
    framework::REC_LOCK();
    area.blank_and_delete();
    area.unlock();
  }

  // The areas are opened through `scope_`, so these pointers must not be used after the `Tablak`
  // is gone.
  WorkArea* fej = nullptr;
  WorkArea* sor = nullptr;
  WorkArea* tag = nullptr;

 private:
  framework::OwnerScope scope_;
};

Value num(int n) { return Value::number(n, 0); }

//! Moves row `regi` to `uj` by copy, repoint, delete (rule 2).
void athelyez(Tablak& t, std::string_view kod, int regi, int uj) {
  // The target number is not tested here: callers must make sure `uj` is free, by `SORSZELL` or by
  // the order of moves in `ATSORSZ`. Equal numbers leave at once, otherwise the row would be
  // stored a second time under its own number.
  if (regi == uj) return;
  const std::optional<std::uint32_t> row = t.sor_of(kod, regi);
  if (!row) return;
  t.sor->go_to(*row);
  // Name and kind are taken out before `append`, which moves the area off the old record.
  const std::string nev = t.sor->get("NEV").as_text();
  const int jellemzo = whole(*t.sor, "JELLEMZO");
  Tablak::append(*t.sor, {{"KOD", Value(std::string(kod))}, {"SORSZ", num(uj)}, {"NEV", Value(nev)},
                          {"JELLEMZO", num(jellemzo)}});
  // Moving 20 to 15 turns the term (`SORSZ` 20, `SOR` 10) into (15, 10) and the term (30, 20) into
  // (30, 15). Both rows exist during this loop, so each term names a stored row at every step.
  for (const std::uint32_t r : t.tagok(kod)) {
    t.tag->go_to(r);
    const bool own = whole(*t.tag, "SORSZ") == regi;
    const bool names = regi != 0 && whole(*t.tag, "SOR") == regi;  // rule 1
    if (own && names) Tablak::write(*t.tag, r, {{"SORSZ", num(uj)}, {"SOR", num(uj)}});
    else if (own) Tablak::write(*t.tag, r, {{"SORSZ", num(uj)}});
    else if (names) Tablak::write(*t.tag, r, {{"SOR", num(uj)}});
  }
  Tablak::remove(*t.sor, *row);
}

}  // namespace

// Gaps are filled first: with "01" and "03" in use the result is "02". Deleted headers do not
// count, so their codes become free again.
std::string tabla_uj_kod() {
  Tablak t("TABLATERV.KOD");
  std::set<std::string> used;
  for (t.fej->go_top(); !t.fej->eof(); t.fej->skip())
    if (!t.fej->deleted()) used.insert(kod_of(*t.fej));
  for (int n = 1; n <= 99; ++n) {
    const std::string kod = (n < 10 ? "0" : "") + std::to_string(n);
    if (!used.count(kod)) return kod;
  }
  return {};
}

// Gathers the existing row numbers, then tests both ends of each term. With rows 10 and 20, the
// term (`SORSZ` 20, `SOR` 30) goes because 30 is missing, while (10, 0) stays, since 0 marks an
// account and names no row.
void TABLARENDBERAK(std::string_view kod) {
  Tablak t("TABLARENDBERAK");
  std::set<int> sorok;
  for (const std::uint32_t r : t.records(*t.sor, std::string(kod))) {
    t.sor->go_to(r);
    sorok.insert(whole(*t.sor, "SORSZ"));
  }
  for (const std::uint32_t r : t.tagok(kod)) {
    t.tag->go_to(r);
    const int names = whole(*t.tag, "SOR");
    if (!sorok.count(whole(*t.tag, "SORSZ")) || (names != 0 && !sorok.count(names))) Tablak::remove(*t.tag, r);
  }
}

// The header goes last. While it exists its code counts as used, so `tabla_uj_kod` cannot give the
// code to a new table whose rows would mix with those still waiting for removal.
void tabla_torles(std::string_view kod) {
  Tablak t("TABLATERV.TORLES");
  for (const std::uint32_t r : t.tagok(kod)) Tablak::remove(*t.tag, r);
  for (const std::uint32_t r : t.records(*t.sor, std::string(kod))) Tablak::remove(*t.sor, r);
  std::vector<std::uint32_t> fejek;
  for (t.fej->go_top(); !t.fej->eof(); t.fej->skip())
    if (!t.fej->deleted() && kod_of(*t.fej) == kod) fejek.push_back(t.fej->recno());
  for (const std::uint32_t r : fejek) Tablak::remove(*t.fej, r);
}

// The design is read into memory first and the header is stored before the rows, so the new code
// is taken from then on. Row numbers are kept, so sum terms can be copied without translating the
// rows they name.
std::string tabla_masol(std::string_view kod, std::string_view nev) {
  const std::string uj = tabla_uj_kod();
  if (uj.empty()) return {};
  const TablaTerv terv = tabla_terv(kod);
  Tablak t("TABLAMASOL");
  Tablak::append(*t.fej, {{"KOD", Value(uj)}, {"NEV", Value(std::string(nev))}, {"IDOSZAK", num(terv.idoszak)}});
  for (const TablaTerv::Sor& s : terv.sorok) {
    Tablak::append(*t.sor,
                   {{"KOD", Value(uj)}, {"SORSZ", num(s.sorsz)}, {"NEV", Value(s.nev)}, {"JELLEMZO", num(s.jellemzo)}});
    // One table holds two shapes of term: an account term has `SOR` 0 with `SZAMLA` and `ERTEK`, a
    // sum term has a row number in `SOR` with `MUVELET`.
    for (const TablaTerv::Szamla& sz : s.szamlak)
      Tablak::append(*t.tag, {{"KOD", Value(uj)}, {"SORSZ", num(s.sorsz)}, {"SOR", num(0)}, {"SZAMLA", Value(sz.szamla)},
                              {"ERTEK", num(sz.ertek)}});
    for (const TablaTag& tag : s.tagok)
      Tablak::append(*t.tag, {{"KOD", Value(uj)}, {"SORSZ", num(s.sorsz)}, {"SOR", num(tag.sor)},
                              {"MUVELET", num(tag.muvelet)}});
  }
  return uj;
}

void sor_torles(std::string_view kod, int sorsz) {
  Tablak t("TABLATERV.SORTORLES");
  for (const std::uint32_t r : t.tagok(kod)) {
    t.tag->go_to(r);
    if (whole(*t.tag, "SORSZ") == sorsz || (sorsz != 0 && whole(*t.tag, "SOR") == sorsz)) Tablak::remove(*t.tag, r);
  }
  if (const std::optional<std::uint32_t> row = t.sor_of(kod, sorsz)) Tablak::remove(*t.sor, *row);
}

void sor_atszamoz(std::string_view kod, int regi, int uj) {
  Tablak t("TABLA_SOR.ATSZAMOZ");
  athelyez(t, kod, regi, uj);
}

void ATSORSZ(std::string_view kod) {
  Tablak t("ATSORSZ");
  std::vector<int> sorok;
  for (const std::uint32_t r : t.records(*t.sor, std::string(kod))) {
    t.sor->go_to(r);
    sorok.push_back(whole(*t.sor, "SORSZ"));
  }
  // The position in this list decides the new number, so it must be in numeric order.
  std::sort(sorok.begin(), sorok.end());
  // Rows 20, 30, 40 become 10, 20, 30 in that order; moving 40 first would meet the row still
  // numbered 30.
  for (std::size_t i = 0; i < sorok.size(); ++i)  // lower numbers, ascending
    if (static_cast<int>(i + 1) * 10 < sorok[i]) athelyez(t, kod, sorok[i], static_cast<int>(i + 1) * 10);
  // Rows 5, 10, 12 become 10, 20, 30 from the end: 12 to 30, 10 to 20, then 5 to 10. Starting with
  // 5 would meet the row still numbered 10.
  for (std::size_t i = sorok.size(); i-- > 0;)  // higher numbers, descending
    if (static_cast<int>(i + 1) * 10 > sorok[i]) athelyez(t, kod, sorok[i], static_cast<int>(i + 1) * 10);
}

std::string SORSZELL(std::string_view kod, std::optional<int> regi, int uj) {
  // A row's own number passes before the range test, so a stored row 0 can be edited without being
  // renumbered.
  if (regi && *regi == uj) return {};
  if (uj < 1 || uj > 9999) return "A sorszám 1 és 9999 között lehet."_852;
  Tablak t("SORSZELL");
  return t.sor_of(kod, uj) ? "Létező sorszám, nem adható."_852 : std::string();
}

void sor_mentes(std::string_view kod, std::optional<int> regi, int sorsz, std::string_view nev, int jellemzo) {
  Tablak t("TABLA_SOR");
  if (!regi) {
    Tablak::append(*t.sor, {{"KOD", Value(std::string(kod))}, {"SORSZ", num(sorsz)}, {"NEV", Value(std::string(nev))},
                            {"JELLEMZO", num(jellemzo)}});
    return;
  }
  athelyez(t, kod, *regi, sorsz);
  // Looked up again by number, because a renumbered row is a new record.
  const std::optional<std::uint32_t> row = t.sor_of(kod, sorsz);
  if (!row) return;
  t.sor->go_to(*row);
  // Compared before the new kind is written. Only the row's own terms go, as account and sum terms
  // do not fit another kind; terms of other rows naming this one stay.
  if (whole(*t.sor, "JELLEMZO") != jellemzo)
    for (const std::uint32_t r : t.records(*t.tag, tabla_sor_kulcs(kod, sorsz))) Tablak::remove(*t.tag, r);
  Tablak::write(*t.sor, *row, {{"NEV", Value(std::string(nev))}, {"JELLEMZO", num(jellemzo)}});
}

void szamla_tag_uj(std::string_view kod, int sorsz, std::string_view szamla, int ertek) {
  Tablak t("UJSZAMLA");
  Tablak::append(*t.tag, {{"KOD", Value(std::string(kod))}, {"SORSZ", num(sorsz)}, {"SOR", num(0)},
                          {"SZAMLA", Value(std::string(szamla))}, {"ERTEK", num(ertek)}});
}

void osszeg_tagok_ment(std::string_view kod, int sorsz, const std::vector<TablaTag>& tagok) {
  Tablak t("TSOROK");
  std::map<int, std::pair<std::uint32_t, int>> most;  // referred row -> record, operation
  for (const std::uint32_t r : t.records(*t.tag, tabla_sor_kulcs(kod, sorsz))) {
    t.tag->go_to(r);
    // Account terms are left out of `most`, so the removal loop at the end cannot touch them.
    if (whole(*t.tag, "SOR") != 0) most[whole(*t.tag, "SOR")] = {r, whole(*t.tag, "MUVELET")};
  }
  std::set<int> kell;
  // With 10 and 20 stored as additions and `tagok` holding 10 as subtraction and 30 as addition,
  // 10 is rewritten, 30 appended and 20 removed. Unchanged terms are not written.
  for (const TablaTag& tag : tagok) {
    kell.insert(tag.sor);
    const auto it = most.find(tag.sor);
    if (it == most.end())
      Tablak::append(*t.tag, {{"KOD", Value(std::string(kod))}, {"SORSZ", num(sorsz)}, {"SOR", num(tag.sor)},
                              {"MUVELET", num(tag.muvelet)}});
    else if (it->second.second != tag.muvelet)
      Tablak::write(*t.tag, it->second.first, {{"MUVELET", num(tag.muvelet)}});
  }
  for (const auto& [sor, at] : most)
    if (!kell.count(sor)) Tablak::remove(*t.tag, at.first);
}

std::string TSOROK_jeloles(const TablaTerv& t, int osszeg, const std::vector<TablaTag>& jelolt_tagok, int jelolt) {
  if (jelolt == osszeg) return "Önmagát nem lehet kijelölni összegzésre."_852;
  std::vector<TablaSor> rows;
  // The sum row is entered with the marks on the screen, not its stored terms, so the circle test
  // sees choices not yet saved. If row 30 already sums row 20, marking 30 in row 20 is refused.
  for (const TablaTerv::Sor& s : t.sorok) {
    if (s.sorsz == jelolt && s.jellemzo != 1 && s.jellemzo != 2) return "Fejsor, nem tartalmaz adatot."_852;
    rows.push_back({s.sorsz, s.jellemzo, s.sorsz == osszeg ? jelolt_tagok : s.tagok, {}});
  }
  if (jelolt == 0) return "A 0 sorszámú sor nem jelölhető ki, kérem sorszámozza át (F3)."_852;
  if (korbe_vezet(rows, osszeg, jelolt)) return "Körbe hivatkozó összegzés, a sor nem jelölhető ki."_852;
  return {};
}

}  // namespace reports
