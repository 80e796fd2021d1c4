// A company with business years and the postings an opening and a closing made, for the tests
// that delete or repair them: each listed in "ev_azon" as the year end lists it.
#pragma once

#include <string>
#include <vector>

#include "../posting/posting_company.h"
#include "../posting/posttool_fixture.h"

namespace closing::testing {

//! Over the posting test company, or over it reached by posttool (PosttoolTest).
template <class Base = posting::testing::PostingCompanyTest>
class YearEndTestOf : public Base {
 protected:
  //! The years of the test, replacing the fixture's: {EV, NYITAS, ZARAS}.
  void years(const std::vector<std::vector<std::string>>& rows) {
    this->clear("evek");
    for (const auto& r : rows) this->add("evek", {{{"EV", r[0]}, {"NYITAS", r[1]}, {"ZARAS", r[2]}}});
  }
  //! A posting of the year end, listed for `year` with `jel` (1 opening, 2 closing): a debit and
  //! a credit line of `amount`, the turnovers kept as the line writer keeps them.
  void listed(const std::string& id, const std::string& year, int jel, const std::string& debit,
              const std::string& credit, double amount) {
    this->add("ev_azon", {{{"EV", year}, {"JEL", std::to_string(jel)}, {"TAZON", id}}});
    this->entry(id, "V00", {{"KONYVTIPUS", jel == 1 ? "N" : "Z"}, {"KELTE", year + "1231"}});
    this->line("tart", id, debit, amount);
    this->line("kov", id, credit, amount);
  }
  //! Sets field `name` of account `code` in the chart.
  void account_field(const std::string& code, const std::string& name, const std::string& value) {
    framework::KeepSelection keep;
    rt::dbf::WorkArea& area = framework::NET_USE(this->dir() / "szamla", false, "FIXTURE_");
    for (area.go_top(); !area.eof(); area.skip())
      if (rt::core::alltrim(area.get("KOD").as_text()) == code) {
        area.lock_record();
        area.put(name, rt::core::Value(value));
        area.unlock();
      }
    framework::close_area(area.number());
  }
  //! The ids of the live rows of `table`.
  std::vector<std::string> ids(const std::string& table) {
    std::vector<std::string> out;
    for (const auto& r : this->rows(table)) out.push_back(r.at("TAZON"));
    return out;
  }
  std::string zaras(const std::string& year) {
    for (const auto& r : this->rows("evek"))
      if (r.at("EV") == year) return r.at("ZARAS");
    return "(no row)";
  }
};

using YearEndTest = YearEndTestOf<>;

}  // namespace closing::testing
