// The code-table picker reached through the F3 dispatcher by the names of the code fields,
// and the lookup of a code's name, run inside the program on a company made from the etalon.
#include "masterdata/kodtabla.h"

#include "codes_fixture.h"
#include "framework/kodbe.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;
using rt::core::Value;

TEST_F(CodesTest, EveryCodeFieldNameOpensItsTableAndAnswersTheRowChosen) {
  struct Case {
    const char* field;
    std::string start;
    std::vector<int> keys;
    std::string typed;  //!< searched before the keys
    std::string after;
    bool by_name = false;  //!< Tab to the name order before the search
  };
  const std::vector<Case> cases = {
      {"MAFAK", "27", {K_UP, K_ENTER}, "", "18"},             // starts on the preset, in code order
      {"TAFAK", "XX", {K_ENTER}, "", "0 "},                    // not a code: the first row
      {"_AFAMOD", "", {K_ENTER}, "E", "EB"},                   // the search, table name as prefix
      {"_AFAMOD1", "EB", {K_ESC}, "", "EB"},                   // Esc keeps the value
      {"_IMPORT", "", {K_ENTER}, "", "I"},
      {"_IRSZ", "    ", {K_ENTER}, "1013", "1013"},
      {"_ORSZAGKOD", "", {K_ENTER}, "HU", "HU"},
      {"_ORSZAGKOD", "", {K_ENTER}, "MAGYARO", "HU", true},
  };
  std::vector<Value> values;
  for (const Case& c : cases) values.emplace_back(c.start);
  run_in_company([&] {
    for (std::size_t i = 0; i < cases.size(); ++i) framework::KODBE(cases[i].field, &values[i]);
  });
  for (const Case& c : cases) {
    if (c.by_name) picker_keys({K_TAB});
    picker_type(c.typed);
    picker_keys(c.keys);
  }
  leave_menus(false);
  EXPECT_EQ(run(), 0);
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(rt::core::rtrim(values[i].as_text()), rt::core::rtrim(cases[i].after)) << cases[i].field << " " << i;
  EXPECT_TRUE(ever_showed("[Indexváltás(«»Tab)]"));
  EXPECT_TRUE(ever_showed("Budapest"));
}

TEST_F(CodesTest, ATableTheHeaderLacksIsRefusedWithAMessageAndNothingChosen) {
  Value value(std::string("AB"));
  framework::PickedCode chosen = std::string("x");
  run_in_company([&] {
    framework::KODBE("", &value, "NINCSILY");
    chosen = KODKIV("NINCSILY", 3, 0, "B", "AB");
  });
  keys({K_ENTER, K_ENTER});  // both messages
  leave_menus(false);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(value.as_text(), "AB");
  EXPECT_FALSE(chosen.has_value());
  EXPECT_TRUE(ever_showed("Nem létező tábla."));
}

TEST_F(CodesTest, AnEmptyTableGivesAnEmptyListAndANameListHasNoSearchButShowsWithdrawnRows) {
  const std::filesystem::path etalon = dir() / "etalon";
  add_rows("kodtfej",
           {{{"TABLA", "URES"}, {"HOSSZ", "002030"}, {"KODKIV", "OAOB"}},
            {{"TABLA", "NEVEK"}, {"HOSSZ", "002030"}, {"KODKIV", "OB"}}},
           false, etalon);
  add_rows("kodtabla",
           {{{"TABLA", "NEVEK"}, {"OA", "A"}, {"OB", "Alfa"}, {"SORREND", "1"}},
            {{"TABLA", "NEVEK"}, {"OA", "B"}, {"OB", "Bravo"}, {"SORREND", "2"}},
            {{"TABLA", "NEVEK"}, {"OA", "C"}, {"OB", "Charlie"}, {"SORREND", "3"}, {"TOROLT", "T"}}},
           false, etalon);
  std::vector<framework::PickedCode> chosen;
  run_in_company([&] {
    chosen.push_back(KODKIV("URES", 3, 0, "B"));
    chosen.push_back(KODKIV("NEVEK", 3, 0, "K"));
  });
  picker_keys({K_ENTER, K_ESC});  // nothing to choose in the empty list
  picker_type("C");               // no search: the list stays on Alfa
  picker_keys({K_DOWN, K_ENTER});
  leave_menus(false);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_FALSE(chosen[0].has_value());
  EXPECT_EQ(chosen[1], "B ");
  // The name column is 30 wide; the withdrawn column follows it.
  EXPECT_TRUE(ever_showed("Charlie" + std::string(23, ' ') + " │ I"));
  EXPECT_TRUE(ever_showed("Bravo" + std::string(25, ' ') + " │  "));
}

TEST_F(CodesTest, TheNameOfACodeIsFoundWhateverTheCaseOfTheTableAndNeverForANumber) {
  std::vector<std::optional<std::string>> names;
  run_in_company([&] {
    names.push_back(KODNEV("in", Value(std::string("I"))));
    names.push_back(KODNEV("AFAKULCS", Value(std::string("27"))));
    names.push_back(KODNEV("in", Value::number(1, 0)));
    names.push_back(KODNEV("in", Value(std::string("X"))));
    names.push_back(KODNEV("in", Value(std::string("X")), true));
  });
  leave_menus(false);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[0], rt::core::utf8_to_cp852("Igen"));
  EXPECT_EQ(names[1], rt::core::utf8_to_cp852("27%-os adókulcs"));
  EXPECT_EQ(names[2], std::string());
  EXPECT_EQ(names[3], std::string());
  EXPECT_FALSE(names[4].has_value());
}

}  // namespace
}  // namespace masterdata::testing
