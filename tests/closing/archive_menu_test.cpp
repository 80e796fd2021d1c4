// Archiving from the year list by keys: F7's refusals before any question, its two questions,
// the backup before it and the archive's own backup as the test's stand-in dialog answers them,
// and the year list refusing while an archiving's marker stands in the company folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_fajl.h"
#include "shell_fixture.h"

namespace closing {
namespace {

using rt::term::K_ENTER;
using rt::term::K_ESC;
using rt::term::K_F7;

using Row = std::map<std::string, std::string>;
using Call = std::tuple<std::string, bool, std::string>;

constexpr const char* kFirstQuestion = "Indítja az archiválást? ";
constexpr const char* kNoBackup = "A biztonsági mentésenk archiválás előtt sikeresen le kell futnia.";
constexpr const char* kNoArchive = "Az archiválás mentés része nem futott le, ismételni kell a teljes archiválási folyamatot!";

class ArchiveMenuTest : public shell::testing::ShellTest {
 protected:
  ArchiveMenuTest() {
    log_in_without_window(std::string(30, '1'));
    add_company("EVV", "Évvége Kft.");
    add_company_rows("EVV", "szamla", {{{"KOD", "911"}, {"NEV", "Belföldi értékesítés"}},
                                       {{"KOD", "491"}, {"NEV", "Nyitó mérleg"}, {"EREDETI", "491"}},
                                       {{"KOD", "492"}, {"NEV", "Záró mérleg"}, {"EREDETI", "492"}},
                                       {{"KOD", "493"}, {"NEV", "Eredmény"}, {"EREDETI", "493"}}});
    for (const auto& [id, day] : {std::pair{"000001", "20230301"}, std::pair{"000002", "20240301"}}) {
      add_company_rows("EVV", "tetel", {{{"TAZON", id}, {"NAPLO", "V00"}, {"KONYVTIPUS", "S"}, {"KELTE", day},
                                         {"KONYVELES", day}, {"DNEM", "HUF"}}});
      add_company_rows("EVV", "tart", {{{"TAZON", id}, {"SZAMLA", "384"}, {"ERTEK", "100"}}});
      add_company_rows("EVV", "kov", {{{"TAZON", id}, {"SZAMLA", "911"}, {"ERTEK", "100"}}});
    }
  }
  ~ArchiveMenuTest() override { services::MENTVISSZA.uninstall(); }

  //! The backup dialog as the test's stand-in: records each call and answers `results` in turn.
  void backups(std::vector<bool> results) {
    services::MENTVISSZA.install([this, results](std::string mode, bool before, std::string suffix) {
      calls_.emplace_back(mode, before, suffix);
      return calls_.size() <= results.size() && results[calls_.size() - 1];
    });
  }
  void years(const std::vector<std::vector<std::string>>& rows) {
    std::vector<Row> out;
    for (const auto& r : rows) out.push_back({{"EV", r[0]}, {"NYITAS", r[1]}, {"ZARAS", r[2]}});
    add_company_rows("EVV", "evek", out);
  }
  void year_list(const std::vector<int>& inside, const std::vector<std::string>& answers = {}) {
    open_company("EVV");
    type("7");
    keys({K_ENTER});
    keys(inside);
    for (const std::string& a : answers) type(a);
  }
  void leave_list() {
    keys({K_ESC, K_ESC});
    leave();
  }
  std::vector<std::string> column(const std::filesystem::path& folder, const std::string& table, const char* field) {
    auto& ws = rt::dbf::workspace();
    ws.select(0);
    rt::dbf::WorkArea& area =
        ws.open(folder / (table + ".dbf"), "LOOK", rt::dbf::OpenOptions{}, rt::dbf::IndexOptions{false});
    std::vector<std::string> out;
    for (area.go_top(); !area.eof(); area.skip())
      if (!area.deleted()) out.push_back(rt::core::alltrim(area.get(field).as_text()));
    ws.close(ws.current_number());
    return out;
  }

  std::vector<Call> calls_;
};

// Refused before any question: the oldest year not locked, or no next year. (A next year
// without its opening day is refused by the list itself as an interrupted opening.)
struct Refusal {
  std::vector<std::vector<std::string>> years;
  std::string message;
};
class ArchiveRefusalTest : public ArchiveMenuTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ArchiveRefusalTest, ComesBeforeAnyQuestion) {
  years(GetParam().years);
  backups({true, true});
  year_list({K_F7, K_ENTER});
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed(GetParam().message)) << GetParam().message;
  EXPECT_FALSE(ever_showed(kFirstQuestion));
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(column(dir() / "EVV", "tetel", "TAZON"), (std::vector<std::string>{"000001", "000002"}));
}

INSTANTIATE_TEST_SUITE_P(
    Years, ArchiveRefusalTest,
    ::testing::Values(Refusal{{{"2023", "20230101", ""}, {"2024", "", ""}}, "Az archiválható év nincs lezárva."},
                      Refusal{{{"2023", "20230101", "????????"}, {"2024", "20240101", ""}},
                              "Az archiválható év nincs lezárva."},
                      Refusal{{{"2023", "20230101", "20240115"}},
                              "Nincs archiválható év, mert nincs nyitva a következő év."}));

// The backups as the dialog answers them: each failure has its message and leaves the live
// data as it was; both done, the year is archived and the list shows the next year only.
struct Backups {
  std::vector<bool> results;
  std::vector<Call> calls;
  const char* message;  // nullptr: archived
};
class ArchiveBackupTest : public ArchiveMenuTest, public ::testing::WithParamInterface<Backups> {};

TEST_P(ArchiveBackupTest, DecidesWhatHappens) {
  const Backups& c = GetParam();
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  backups(c.results);
  year_list({K_F7}, {"I", "I"});
  keys({K_ESC});  // the failure's message, or the database check's report
  leave_list();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed(kFirstQuestion));
  EXPECT_TRUE(ever_showed("Ha egy év anyagát archiválja, az a későbbiekben csak lekérdezhető lesz!"));
  EXPECT_TRUE(ever_showed("Archiválható év az 2023. év."));
  EXPECT_EQ(calls_, c.calls);
  const std::vector<std::string> live = column(dir() / "EVV", "tetel", "TAZON");
  if (c.message) {
    EXPECT_TRUE(ever_showed(c.message)) << c.message;
    EXPECT_EQ(live, (std::vector<std::string>{"000001", "000002"}));
    EXPECT_EQ(column(dir() / "EVV", "evek", "EV"), (std::vector<std::string>{"2023", "2024"}));
    return;
  }
  EXPECT_FALSE(ever_showed(kNoBackup));
  EXPECT_FALSE(ever_showed(kNoArchive));
  EXPECT_EQ(live, std::vector<std::string>{"000002"});
  EXPECT_EQ(column(dir() / "EVV", "evek", "EV"), std::vector<std::string>{"2024"});
  EXPECT_EQ(column(dir() / "TEMP", "tetel", "TAZON"), std::vector<std::string>{"000001"});
  EXPECT_FALSE(exists("EVV/archivalas"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ArchiveBackupTest,
    ::testing::Values(Backups{{false}, {Call{"mentes", true, ""}}, kNoBackup},
                      Backups{{true, false}, {Call{"mentes", true, ""}, Call{"archiv", false, "2023"}}, kNoArchive},
                      Backups{{true, true}, {Call{"mentes", true, ""}, Call{"archiv", false, "2023"}}, nullptr}));

TEST_F(ArchiveMenuTest, TheListRefusesWhileAnArchivingsMarkerStands) {
  years({{"2023", "20230101", "20240115"}, {"2024", "20240101", ""}});
  write("EVV/archivalas", "");
  year_list({K_ENTER});
  keys({K_ESC});
  leave();
  ASSERT_EQ(run(), 0) << read("hiba.log");
  EXPECT_TRUE(ever_showed("Az archiválás nem futott le teljesen."));
  EXPECT_TRUE(ever_showed("Kérem töltse vissza az archiválás előtti biztonsági mentést!"));
  EXPECT_FALSE(ever_showed("F7 - Lezárt év anyagának archiválása"));
}

}  // namespace
}  // namespace closing
