// The values of a designed table's rows, sums in the order of their dependencies.
#include "reports/tabla.h"

#include <algorithm>
#include <map>

#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"

namespace reports {

namespace {

using rt::core::operator""_852;

// uj: not reached yet; folyamatban: on the stack with its terms still being worked out; kesz: its
// values are final. Meeting a row that is folyamatban again is what reveals a loop.
enum class Allapot { uj, folyamatban, kesz };

//! Depth-first over the sums of one table. An explicit stack: a chain of sums is as deep as
//! the table is long, and the machine stack is no place for a user's design.
class Osszegzo {
 public:
  // Keeps a reference and positions into `rows`, so the vector must outlive this object and must
  // not be reordered meanwhile. If two rows share a number, the later one answers for it.
  explicit Osszegzo(std::vector<TablaSor>& rows) : rows_(rows) {
    for (std::size_t i = 0; i < rows_.size(); ++i) index_[rows_[i].sorsz] = i;
  }

  //! Works out row `start` and every sum it needs; the loop's numbers when one is met.
  std::optional<std::vector<int>> megold(std::size_t start) {
    // One sum row on the stack and the position of the term to look at next.
    struct Keret {
      std::size_t sor;
      std::size_t kovetkezo_tag = 0;
    };
    if (allapot(start) == Allapot::kesz) return std::nullopt;
    std::vector<Keret> stack{{start}};
    allapot_[start] = Allapot::folyamatban;
    while (!stack.empty()) {
      Keret& k = stack.back();
      const TablaSor& sor = rows_[k.sor];
      if (k.kovetkezo_tag < sor.tagok.size()) {
        // The position moves on before anything is pushed, so the row resumes at its following
        // term when it is on top again. It also has to happen here because push_back may move the
        // stack and leave `k` dangling.
        const std::optional<std::size_t> tag = sum_term(sor.tagok[k.kovetkezo_tag++]);
        // Item rows, headings and unknown numbers need no visit, and a finished sum is not worked
        // out twice.
        if (!tag || allapot(*tag) == Allapot::kesz) continue;
        if (allapot(*tag) == Allapot::folyamatban) return loop_of(stack, *tag);
        allapot_[*tag] = Allapot::folyamatban;
        stack.push_back({*tag});
        continue;
      }
      // Reached when no terms are left, so the sums among them are kesz and their values can be
      // read. With 5 = 3 + 4 and 3 = 1 + 2, row 5 is pushed first, but row 3 is added up first.
      add_up(k.sor);
      allapot_[k.sor] = Allapot::kesz;
      stack.pop_back();
    }
    return std::nullopt;
  }

  //! The row a term names when it is a sum row; item rows need no working out.
  std::optional<std::size_t> sum_term(const TablaTag& t) const {
    const std::optional<std::size_t> at = find(t.sor);
    if (!at || rows_[*at].jellemzo != 2) return std::nullopt;
    return at;
  }

  std::optional<std::size_t> find(int sorsz) const {
    // Tested before the lookup, so 0 finds nothing even if a row should carry that number.
    if (sorsz == 0) return std::nullopt;  // rule 3
    const auto it = index_.find(sorsz);
    if (it == index_.end()) return std::nullopt;
    return it->second;
  }

 private:
  Allapot allapot(std::size_t i) const {
    const auto it = allapot_.find(i);
    return it == allapot_.end() ? Allapot::uj : it->second;
  }

  void add_up(std::size_t i) {
    TablaSor& sor = rows_[i];
    // Whatever the sum row held before is dropped; the result comes from its terms alone.
    std::fill(sor.ertek.begin(), sor.ertek.end(), 0.0);
    for (const TablaTag& t : sor.tagok) {
      const std::optional<std::size_t> at = find(t.sor);
      if (!at) continue;
      const TablaSor& tag = rows_[*at];
      if (tag.jellemzo != 1 && tag.jellemzo != 2) continue;  // rule 3
      // Operation 2 subtracts and any other value adds.
      const double sign = t.muvelet == 2 ? -1.0 : 1.0;
      for (std::size_t c = 0; c < sor.ertek.size() && c < tag.ertek.size(); ++c) sor.ertek[c] += sign * tag.ertek[c];
    }
  }

  template <typename Stack>
  std::vector<int> loop_of(const Stack& stack, std::size_t back_to) const {
    // The stack is the path from the starting row. Rows before `back_to` lead into the loop
    // without belonging to it: with 7, 3, 5 on the stack and 5 naming 3, the answer is 3, 5.
    std::vector<int> loop;
    bool in = false;
    for (const auto& k : stack) {
      in = in || k.sor == back_to;
      if (in) loop.push_back(rows_[k.sor].sorsz);
    }
    return loop;
  }

  std::vector<TablaSor>& rows_;
  std::map<int, std::size_t> index_;
  std::map<std::size_t, Allapot> allapot_;
};

}  // namespace

std::optional<std::vector<int>> osszegsorok(std::vector<TablaSor>& rows) {
  // Works on a copy, because some sums may already be filled in when a loop turns up; `rows` is
  // replaced after the last sum has resolved.
  std::vector<TablaSor> work = rows;
  Osszegzo o(work);
  for (std::size_t i = 0; i < work.size(); ++i)
    if (work[i].jellemzo == 2)
      if (std::optional<std::vector<int>> loop = o.megold(i)) return loop;
  rows = std::move(work);
  return std::nullopt;
}

bool korbe_vezet(const std::vector<TablaSor>& rows, int osszeg, int jelolt) {
  if (osszeg == jelolt) return true;
  std::map<int, const TablaSor*> by_number;
  for (const TablaSor& r : rows) by_number[r.sorsz] = &r;
  // Walks from `jelolt` down through the terms of sum rows. If row 3 already adds row 5, marking 3
  // in sum 5 goes from 3 to 5 and answers true.
  std::vector<int> todo{jelolt};
  std::map<int, bool> seen;
  while (!todo.empty()) {
    const int n = todo.back();
    todo.pop_back();
    if (n == osszeg) return true;
    // `seen` ends the walk even when the stored rows already contain a loop that does not pass
    // through `osszeg`.
    if (n == 0 || seen[n]) continue;
    seen[n] = true;
    const auto it = by_number.find(n);
    if (it == by_number.end() || it->second->jellemzo != 2) continue;
    for (const TablaTag& t : it->second->tagok) todo.push_back(t.sor);
  }
  return false;
}

double tag_ertek(int ertek, std::string_view szamla, double tartozik, double kovetel) {
  // For an all-blank account find_first_not_of gives npos; min turns that into the size, so substr
  // yields an empty text instead of throwing.
  const std::string_view kod = szamla.substr(std::min(szamla.find_first_not_of(' '), szamla.size()));
  if (kod.empty()) return 0;
  switch (ertek) {
    case 1: return tartozik;
    case 2: return kovetel;
    // With debit 100 and credit 250, account "454" gives 150 and account "311" gives -150.
    case 3: return kod[0] == '4' || kod[0] == '9' ? kovetel - tartozik : tartozik - kovetel;
    case 4: return tartozik - kovetel;
    case 5: return kovetel - tartozik;
    default: return 0;
  }
}

std::vector<double> tag_forgalom(const TablaIdoszak& p, std::string_view szamla, int ertek) {
  const std::size_t columns = p.honapok > 1 ? static_cast<std::size_t>(p.honapok) : 1;
  std::vector<double> tartozik(columns, 0.0), kovetel(columns, 0.0), out(columns, 0.0);
  const std::string prefix = rt::core::upper(rt::core::alltrim(szamla));
  // Leaves before a table is opened; an empty prefix would match the key of every line.
  if (prefix.empty()) return out;  // rule 4
  framework::OwnerScope tables("TABLA.FORGALOM");
  const auto& company = framework::data_state().PATH1;
  rt::dbf::WorkArea& tetel = tables.open("tetel", company, "TBF_TETEL");
  framework::area_index(tetel).set_order("tazon");
  // Months are counted through the years, so a period may cross a year end. From "20240401" the
  // first month is 24291; a line of January 2025 is 24300 and goes to column 9, the tenth. `tol`
  // must begin with the digits of year and month, or stoi throws.
  const int first_month = std::stoi(p.tol.substr(0, 4)) * 12 + std::stoi(p.tol.substr(4, 2)) - 1;
  for (const int side : {1, 2}) {
    if ((side == 1 && ertek == 2) || (side == 2 && ertek == 1)) continue;
    rt::dbf::WorkArea& lines = tables.open(side == 1 ? "tart" : "kov", company, side == 1 ? "TBF_TART" : "TBF_KOV");
    rt::dbf::AreaIndex& index = framework::area_index(lines);
    index.set_order("szamla");
    index.seek(prefix, false, true);
    std::vector<double>& sums = side == 1 ? tartozik : kovetel;
    // Lines of one prefix stand together in the account order, so the walk stops at the first key
    // that begins otherwise. Prefix "38" takes both "381" and "384".
    for (; !lines.eof() && index.current_key().compare(0, prefix.size(), prefix) == 0; lines.skip()) {
      // The dates and the entry type are on the entry, not on the line; a line whose entry is not
      // found counts nothing.
      if (!framework::area_index(tetel).seek(lines.get("TAZON").as_text(), true)) continue;
      if (!p.zaro && rt::core::upper(rt::core::alltrim(tetel.get("KONYVTIPUS").as_text())) == "Z") continue;
      const std::string date = rt::core::alltrim(tetel.get(p.kelte ? "KELTE" : "KONYVELES").as_text());
      // Both ends of the period are included. The length test keeps blank or partial dates out of
      // the text comparison and of the stoi calls below.
      if (date.size() != 8 || date < p.tol || date > p.ig) continue;
      std::size_t column = 0;
      if (columns > 1) {
        const int month = std::stoi(date.substr(0, 4)) * 12 + std::stoi(date.substr(4, 2)) - 1 - first_month;
        if (month < 0 || month >= static_cast<int>(columns)) continue;
        column = static_cast<std::size_t>(month);
      }
      sums[column] += lines.get("ERTEK").as_number();
    }
  }
  // The kind is applied to the finished sums of each column, and `prefix` decides the sign of kind
  // 3 for all the accounts it took together.
  for (std::size_t c = 0; c < columns; ++c) out[c] = tag_ertek(ertek, prefix, tartozik[c], kovetel[c]);
  return out;
}

std::string SHBLOCK(int what, int value) {
  switch (what) {
    case 1:
      if (value == 1) return "tételsor "_852;
      if (value == 2) return "összegsor"_852;
      if (value == 3) return "fejsor   ";
      return std::string(9, ' ');
    case 2: {
      static const char* const kinds[] = {"", "T forgalom", "K forgalom", "Egyenleg(normál)", "Egyenleg(T - K)",
                                          "Egyenleg(K - T)"};
      // The range is tested before the array is read, so an unknown kind gives an empty text.
      return value >= 0 && value <= 5 ? rt::core::utf8_to_cp852(kinds[value]) : std::string();
    }
    case 3:
      if (value == 1) return "összeadás"_852;
      if (value == 2) return "kivonás  "_852;
      return std::string(10, ' ');
    default: return {};
  }
}

std::string korbe_uzenet(const std::vector<int>& loop) {
  std::string text = "A táblázat összegsorai körbe hivatkoznak: "_852;
  for (std::size_t i = 0; i < loop.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(loop[i]);
  return text;
}

}  // namespace reports
