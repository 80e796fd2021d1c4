// The journals' rules over the shipped company tables: the kind-letter check, what may be
// subdivided or deleted, the subdivision's warning, new code and moves (driven through the real
// subdivision with its question and form), and what the journal picker accepts for each caller.
#include "masterdata/naplok.h"

#include <gtest/gtest.h>

#include "company_tables_fixture.h"
#include "runtime/core/codepage.h"
#include "runtime/term/keys.h"

namespace masterdata::testing {
namespace {

using namespace rt::term;

// Messages come back in code page 852 while the expected texts here are UTF-8 literals, so a
// direct comparison would fail on the first accented letter.
std::string utf8(const std::string& text852) { return rt::core::cp852_to_utf8(text852); }

// The shipped tables alone serve the tests of plain rules. The sample books are filled in only by
// the tests that ask for them, so the others can add just the rows their case needs.
class JournalTest : public CompanyTablesTest {
 protected:
  //! Three sales postings and one purchase posting, two sales templates with their splits
  //! and one purchase template.
  void sample_books() {
    // The purchase posting stands between the sales ones, so a move that took a row too many or
    // too few shows at its place when the NAPLO column is read back.
    add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "E00"}, {"KONYVELES", "20240105"}},
                       {{"TAZON", "000002"}, {"NAPLO", "E00"}, {"KONYVELES", "20240106"}},
                       {{"TAZON", "000003"}, {"NAPLO", "S00"}, {"KONYVELES", "20240107"}},
                       {{"TAZON", "000004"}, {"NAPLO", "E00"}, {"KONYVELES", "20240108"}}});
    add_rows("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}, {"NEV", "Áruértékesítés"}},
                          {{"NAPLO", "E00"}, {"KOD", "002"}, {"NEV", "Szolgáltatás"}},
                          {{"NAPLO", "S00"}, {"KOD", "001"}, {"NEV", "Anyagbeszerzés"}}});
    // KOD joins the journal and the template's code: template 001 of journal E00 is "E00001". When
    // a template changes journal, the first three characters here must change with it, or its
    // split is orphaned.
    add_rows("g_tart", {{{"KOD", "E00001"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}},
                        {{"KOD", "S00001"}, {"SZAMLA", "211"}, {"SZAZALEK", "100"}},
                        {{"KOD", "E00002"}, {"SZAMLA", "311"}, {"SZAZALEK", "100"}}});
    // Template E00001 has two rows here, 80 and 20 percent, which must move together for the split
    // to still add up to 100.
    add_rows("g_kov", {{{"KOD", "E00001"}, {"SZAMLA", "911"}, {"SZAZALEK", "80"}},
                       {{"KOD", "E00001"}, {"SZAMLA", "467"}, {"SZAZALEK", "20"}},
                       {{"KOD", "S00001"}, {"SZAMLA", "454"}, {"SZAZALEK", "100"}}});
  }

  //! Runs the subdivision on the journal `code`, the journal table open as the journal
  //! screen holds it.
  bool subdivide(const std::string& code) {
    framework::OwnerScope tables("TEST.NAPLO");
    rt::dbf::WorkArea& naplo = tables.open("naplo", dir());
    // The order is set before the seek because the seek looks the code up in the active order.
    framework::area_index(naplo).set_order("n1");
    // ALABONTAS takes no argument: the record this seek leaves current in the open table is the
    // journal it subdivides.
    EXPECT_TRUE(framework::area_index(naplo).seek(code)) << code;
    return ALABONTAS();
  }

  std::vector<std::string> journals() { return column("naplo", "KOD"); }
};

TEST_F(JournalTest, ANewKindLetterMustBeFreeAndGiven) {
  // Q00 makes Q a taken letter through a journal added by hand, so the check has to read the table
  // and cannot rest on the shipped kinds alone.
  add_rows("naplo", {{{"KOD", "Q00"}, {"NEV", "Saját"}, {"FIX", "0"}}});
  // Letters are compared without regard to case: "e" is refused because E00 exists, while "r"
  // passes just as "R" does. A digit may be a kind too, but an empty or blank answer may not.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", false}, {" ", false}, {"E", false}, {"e", false}, {"X", false},
      {"Q", false}, {"R", true},  {"r", true},  {"9", true},
  };
  for (const auto& [letter, accepted] : cases) EXPECT_EQ(ELL5(letter), accepted) << "'" << letter << "'";
}

TEST_F(JournalTest, MainJournalsAndSubdividedKinds) {
  // One sub-journal is enough to make kind B subdivided. Kind E keeps only E00 and so is not.
  add_rows("naplo", {{{"KOD", "B01"}, {"NEV", "OTP"}}});
  // Being a main journal is judged by the form of the code: Q00 passes although no such journal is
  // in the table, and "E" alone is too short. Being subdivided depends on the rows: E01 is false
  // there since the table has no sub-journal of kind E.
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      // code, a main journal, its kind subdivided
      {"B00", true, true}, {"b00", true, true}, {"B01", false, true}, {"E00", true, false},
      {"E01", false, false}, {"", false, false}, {"E", false, false}, {"Q00", true, false},
  };
  for (const auto& [code, main, subdivided] : cases) {
    EXPECT_EQ(main_journal(code), main) << "'" << code << "'";
    EXPECT_EQ(kind_subdivided(code), subdivided) << "'" << code << "'";
  }
}

TEST_F(JournalTest, WhatMayBeSubdivided) {
  // With E01 present the case of E00 still expects no refusal, so a kind that is already
  // subdivided may be subdivided again; only the sub-journal itself is turned away.
  add_rows("naplo", {{{"KOD", "E01"}, {"NEV", "Belföld"}, {"FIX", "0"}}, {{"KOD", "Q00"}, {"NEV", "Saját"}}});
  struct Case {
    std::string code, rights, refusal;
  };
  const std::string all(30, '1');
  // Each string differs from full rights at a single position, which shows which one governs which
  // kind: index 13 decides for E00 and leaves S00 alone, index 18 decides for the added kind Q. A
  // '2' at index 13 is refused just like a '0'.
  std::string no_sales = all, query_sales = all, no_other = all;
  no_sales[13] = '0';
  query_sales[13] = '2';
  no_other[18] = '0';
  const std::string no_right = "Nincs könyvelési jogosultsága a kiválasztott naplóra, nem lehet alábontani.";
  const std::vector<Case> cases = {
      {"E00", all, ""},
      {"E01", all, "Csak fő szinten álló naplót lehet alábontani."},
      {"X00", all, "Technikai naplót nem lehet tovább bontani."},
      {"E00", no_sales, no_right},
      {"E00", query_sales, no_right},
      {"S00", no_sales, ""},
      {"Q00", all, ""},
      {"Q00", no_other, no_right},
      {"E00", "11111", no_right},  // a short rights string grants nothing it does not name
  };
  for (const Case& c : cases) {
    // The rights are set anew for each case before asking, as the refusal depends on them and the
    // previous case's string would otherwise still apply.
    rights(c.rights);
    const auto refusal = subdivision_refusal(c.code);
    // No refusal comes back as an empty optional, which is compared as "" so that the table can
    // hold both outcomes in one field.
    EXPECT_EQ(refusal ? utf8(*refusal) : "", c.refusal) << c.code << " " << c.rights;
  }
}

TEST_F(JournalTest, TheWarningNamesPostingsAndTemplates) {
  const std::string postings =
      "Olyan naplót akar alábontani, amely napló már forgalommal, könyvelési tétellel rendelkezik.\r\n"
      "Amennyiben kéri az alábontást, az újonnan kialakított naplótípusra átkerülnek automatikusan a fő naplóban "
      "szereplő könyvelési tételek.";
  const std::string templates =
      "Olyan naplót akar alábontani, amely naplóra már felvett gazdasági eseményt.\r\n"
      "Amennyiben kéri az alábontást, az újonnan kialakított naplótípusra átkerülnek automatikusan a fő naplóban "
      "szereplő gazdasági események.";
  // The rows give each journal a different mix: E00 has a posting and a template, B00 only a
  // posting, S00 only a template, P00 neither.
  add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "E00"}}, {{"TAZON", "000002"}, {"NAPLO", "B00"}}});
  add_rows("gazdesem", {{{"NAPLO", "E00"}, {"KOD", "001"}}, {{"NAPLO", "S00"}, {"KOD", "001"}}});
  // The heading comes once, and an empty line separates the two paragraphs only when both are
  // there. With nothing to move the whole text is empty, heading included, and that is how the
  // caller can tell that no warning is due.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"E00", "Figyelmeztetés!\r\n" + postings + "\r\n\r\n" + templates},
      {"B00", "Figyelmeztetés!\r\n" + postings},
      {"S00", "Figyelmeztetés!\r\n" + templates},
      {"P00", ""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(utf8(subdivision_warning(code)), text) << code;
}

TEST_F(JournalTest, TheNewSubJournalTakesTheFirstFreeNumber) {
  EXPECT_EQ(free_subjournal("E00"), "E01");
  // The gaps matter here: S01, S02 and S04 leave S03 as the first free number, so counting the
  // rows or adding one to the highest code would give a wrong answer.
  add_rows("naplo", {{{"KOD", "E02"}}, {{"KOD", "S01"}}, {{"KOD", "S02"}}, {{"KOD", "S04"}}});
  EXPECT_EQ(free_subjournal("E00"), "E01") << "a deleted E01 is made again while E02 stays";
  // A lower-case code finds the same journals, and the new code is made with a capital letter.
  EXPECT_EQ(free_subjournal("s00"), "S03");
  std::vector<Row> full;
  // The number is padded to two digits, so 7 gives "V07" and 12 gives "V12"; codes of another
  // length would not occupy the numbers being tested.
  for (int n = 1; n <= 99; ++n) full.push_back({{"KOD", std::string("V") + (n < 10 ? "0" : "") + std::to_string(n)}});
  add_rows("naplo", full);
  // Two digits end at 99, so with V01 to V99 all taken there is no code left to give, and the
  // answer is empty rather than a longer code.
  EXPECT_EQ(free_subjournal("V00"), std::nullopt);
}

TEST_F(JournalTest, SubdividingTheSalesJournalTwice) {
  sample_books();
  // The first time: the warning (any key), yes, the new journal's name.
  backend().keys({K_ENTER});
  // The question takes the letter alone, without Enter; an Enter added here would go on to the
  // name field that follows.
  backend().type("I");
  backend().type("Belföldi");
  backend().keys({K_ENTER});
  EXPECT_TRUE(subdivide("E00"));
  EXPECT_TRUE(backend().ever_showed("Figyelmeztetés!"));
  // The second time the main journal is empty: no warning.
  backend().type("I");
  backend().type("Export");
  backend().keys({K_ENTER});
  EXPECT_TRUE(subdivide("E00"));

  // New journals are appended after the six shipped ones: E01 is row index 6 and E02 the last. FIX
  // is "0", so a journal made this way is not protected from deletion as a fixed one.
  EXPECT_EQ(rows("naplo", {"KOD", "NEV", "FIX"}).back(), (Row{{"KOD", "E02"}, {"NEV", "Export"}, {"FIX", "0"}}));
  EXPECT_EQ(rows("naplo", {"KOD", "NEV"}).at(6), (Row{{"KOD", "E01"}, {"NEV", "Belföldi"}}));
  // All three sales postings stay in E01. The second subdivision found E00 empty, so E02 starts
  // without any, and the purchase posting was never touched.
  EXPECT_EQ(column("tetel", "NAPLO"), (std::vector<std::string>{"E01", "E01", "S00", "E01"}));
  EXPECT_EQ(column("gazdesem", "NAPLO"), (std::vector<std::string>{"E01", "E01", "S00"}));
  EXPECT_EQ(column("gazdesem", "KOD"), (std::vector<std::string>{"001", "002", "001"}));
  // Only the journal part of the key changes: "E00001" becomes "E01001" and "E00002" becomes
  // "E01002", so the templates keep their own numbers and still find their splits.
  EXPECT_EQ(column("g_tart", "KOD"), (std::vector<std::string>{"E01001", "S00001", "E01002"}));
  EXPECT_EQ(column("g_kov", "KOD"), (std::vector<std::string>{"E01001", "E01001", "S00001"}));
  EXPECT_EQ(column("g_kov", "SZAMLA"), (std::vector<std::string>{"911", "467", "454"}));
  // The move rewrites fields that the indexes are built on, so the tags are checked in each table
  // it writes to; right field values alone would not prove that a later seek finds the rows.
  for (const char* table : {"naplo", "tetel", "gazdesem", "g_tart", "g_kov"})
    EXPECT_EQ(tag_faults(table), "") << table;

  // E00 now takes nothing: the picker's "A" refuses it, a sub-journal passes.
  const auto e00 = journal_choice("E00", std::string("ESBPVX"), "A");
  EXPECT_FALSE(e00.take);
  EXPECT_EQ(utf8(e00.message), "A napló alábontott, nem választható.");
  EXPECT_TRUE(journal_choice("E02", std::string("ESBPVX"), "A").take);
  EXPECT_EQ(deletion_refusal("E02"), std::nullopt) << "an empty sub-journal may go";
  // E01 holds both postings and templates by now. The templates are tested first, so theirs is the
  // reason given.
  EXPECT_EQ(utf8(*deletion_refusal("E01")), "A naplóhoz gazdasági esemény van rendelve - nem törölhető.");
}

TEST_F(JournalTest, EscWhileNamingLeavesEverythingAsItWas) {
  sample_books();
  // The snapshot is taken after the sample books are in and before the first run, and it serves
  // both ways of backing out below.
  const std::vector<Row> journals_before = rows("naplo", {"KOD", "NEV", "FIX"});
  backend().keys({K_ENTER});
  backend().type("I");
  backend().type("Félbe");
  // Esc comes after part of the name has been typed, the last point at which the user can still
  // back out. Nothing may have been moved by then.
  backend().keys({K_ESC});
  EXPECT_FALSE(subdivide("E00"));
  EXPECT_EQ(rows("naplo", {"KOD", "NEV", "FIX"}), journals_before);
  EXPECT_EQ(column("tetel", "NAPLO"), (std::vector<std::string>{"E00", "E00", "S00", "E00"}));
  EXPECT_EQ(column("g_tart", "KOD"), (std::vector<std::string>{"E00001", "S00001", "E00002"}));
  // E01 is still free, so no half-made journal row was left behind to use up the number.
  EXPECT_EQ(free_subjournal("E00"), "E01");
  EXPECT_EQ(tag_faults("naplo"), "");

  // No at the question changes nothing either.
  backend().keys({K_ENTER});
  // The warning appears again before this question, because the postings are still in E00 after
  // the abandoned first run.
  backend().type("N");
  EXPECT_FALSE(subdivide("E00"));
  EXPECT_EQ(rows("naplo", {"KOD", "NEV", "FIX"}), journals_before);
}

TEST_F(JournalTest, AKindWithEverySubJournalTakenIsRefusedUntouched) {
  std::vector<Row> full;
  for (int n = 1; n <= 99; ++n) full.push_back({{"KOD", std::string("B") + (n < 10 ? "0" : "") + std::to_string(n)}});
  add_rows("naplo", full);
  // This posting would call for the warning, and it must also be found unmoved at the end.
  add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "B00"}}});
  const std::vector<Row> before = rows("naplo", {"KOD", "NEV"});
  // A single key is queued, since the run ends at this message: with no number left there is no
  // point in asking the question.
  backend().keys({K_ENTER});  // the message
  EXPECT_FALSE(subdivide("B00"));
  EXPECT_TRUE(backend().ever_showed("a napló tovább nem bontható."));
  EXPECT_FALSE(backend().ever_showed("Kéri az alábontást?"));
  EXPECT_EQ(rows("naplo", {"KOD", "NEV"}), before);
  EXPECT_EQ(column("tetel", "NAPLO"), std::vector<std::string>{"B00"});
}

TEST_F(JournalTest, DeletionIsRefusedAtTheFirstFailingTest) {
  // The added journals carry FIX "0", because the fixed mark is tested before anything else and
  // would hide the reasons the later cases look for.
  add_rows("naplo", {{{"KOD", "S01"}, {"NEV", "Import"}, {"FIX", "0"}},
                     {{"KOD", "V01"}, {"NEV", "Bér"}, {"FIX", "0"}},
                     {{"KOD", "V02"}, {"NEV", "Egyéb"}, {"FIX", "0"}},
                     {{"KOD", "Q00"}, {"NEV", "Saját"}, {"FIX", "0"}},
                     {{"KOD", "R00"}, {"NEV", "Második"}, {"FIX", "0"}},
                     {{"KOD", "R01"}, {"NEV", "Alnapló"}, {"FIX", "0"}}});
  add_rows("gazdesem", {{{"NAPLO", "V01"}, {"KOD", "001"}}});
  add_rows("tetel", {{{"TAZON", "000001"}, {"NAPLO", "V01"}, {"KONYVELES", "20240105"}},
                     {{"TAZON", "000002"}, {"NAPLO", "V02"}, {"KONYVELES", "20240105"}}});
  // V01 has both a template and a posting and is refused for the template; V02 has only a posting
  // and so reaches the next test. Of the main journals Q00 may go, while R00 may not as long as
  // R01 exists.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"E00", "Fix megjelölésű naplót nem lehet törölni."},
      {"S01", ""},
      {"V01", "A naplóhoz gazdasági esemény van rendelve - nem törölhető."},
      {"V02", "A napló forgalommal rendelkezik - nem törölhető."},
      {"Q00", ""},
      {"R00", "A napló alábontott, nem lehet törölni."},
      {"R01", ""},
  };
  for (const auto& [code, refusal] : cases) {
    const auto got = deletion_refusal(code);
    EXPECT_EQ(got ? utf8(*got) : "", refusal) << code;
  }
}

TEST_F(JournalTest, WhatEachCallerOfThePickerMayChoose) {
  // These rows subdivide kinds P and B and leave E and X whole, so the five codes tried below
  // cover main journals of both sorts and one sub-journal.
  add_rows("naplo", {{{"KOD", "P01"}, {"NEV", "Házipénztár"}}, {{"KOD", "B01"}, {"NEV", "OTP"}},
                     {{"KOD", "B02"}, {"NEV", "K&H"}}});
  const std::string not_here = "A napló itt nem választható.";
  const std::string subdivided = "A napló alábontott, nem választható.";
  struct Case {
    JournalPicking caller;
    std::string kinds;  // "-" for every kind
    int window_mode;
    std::string select_mode;
    // What Enter does on E00, X00, B00 (subdivided), B01 and P00 (subdivided): "+" takes,
    // "" ignores, else the message.
    std::vector<std::string> on;
  };
  // The kind is tested before the subdivision: for the cash settlement, which takes only P, B00 is
  // "not here" although it is subdivided as well. None of the five codes is of kind S or V, so
  // those callers refuse them all. With an empty select mode the subdivision is not looked at, and
  // even B00 is taken.
  const std::vector<Case> cases = {
      {JournalPicking::posting_browse, "ESBPVX", 1, "A", {"+", "+", subdivided, "+", subdivided}},
      {JournalPicking::general_journal_list, "ESBPVX", 1, "A", {"+", "+", subdivided, "+", subdivided}},
      {JournalPicking::posting_templates, "ESBPV", 1, "A", {"+", not_here, subdivided, "+", subdivided}},
      {JournalPicking::posting_search, "ESBPV", 1, "A", {"+", not_here, subdivided, "+", subdivided}},
      {JournalPicking::journal_move_target, "ESBPV", 2, "A", {"+", not_here, subdivided, "+", subdivided}},
      {JournalPicking::cash_settlement, "P", 1, "A", {not_here, not_here, not_here, not_here, subdivided}},
      {JournalPicking::exchange_difference_bank_cash, "BP", 1, "A",
       {not_here, not_here, subdivided, "+", subdivided}},
      {JournalPicking::exchange_difference_sales, "E", 2, "A", {"+", not_here, not_here, not_here, not_here}},
      {JournalPicking::exchange_difference_purchase, "S", 2, "A",
       {not_here, not_here, not_here, not_here, not_here}},
      {JournalPicking::closing_and_opening, "V", 1, "A", {not_here, not_here, not_here, not_here, not_here}},
      {JournalPicking::journal_field, "-", 1, "", {"+", "+", "+", "+", "+"}},
  };
  // The order must match the `on` lists above, which are read by the same index.
  const std::vector<std::string> codes = {"E00", "X00", "B00", "B01", "P00"};
  for (const Case& c : cases) {
    const JournalPickerCall call = journal_picker_call(c.caller);
    EXPECT_EQ(call.kinds.value_or("-"), c.kinds) << c.kinds;
    EXPECT_EQ(call.window_mode, c.window_mode) << c.kinds;
    EXPECT_EQ(call.select_mode, c.select_mode) << c.kinds;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      // The rule gets the very arguments the caller's entry supplies, so a wrong entry shows here
      // as a wrong choice and not only as a wrong setting.
      const JournalChoice got = journal_choice(codes[i], call.kinds, call.select_mode);
      EXPECT_EQ(got.take ? "+" : utf8(got.message), c.on[i]) << c.kinds << " on " << codes[i];
    }
  }
  // "F" takes main journals only and passes over a sub-journal without a word.
  EXPECT_TRUE(journal_choice("B00", std::nullopt, "F").take);
  // No kinds are given, so the refusal can come only from the "F" mode.
  const JournalChoice sub = journal_choice("B01", std::nullopt, "F");
  EXPECT_FALSE(sub.take);
  EXPECT_EQ(sub.message, "");
}

TEST_F(JournalTest, ThePickerDrivenWithEachCallersArguments) {
  // The two sub-journals stand right after their main journals in code order, so one Down from the
  // refused B00 or P00 reaches one that may be taken.
  add_rows("naplo", {{{"KOD", "P01"}, {"NEV", "Házipénztár"}}, {{"KOD", "B01"}, {"NEV", "OTP"}}});
  // The list in code order: B00 B01 E00 P00 P01 S00 V00 X00.
  const std::string not_here = "A napló itt nem választható.";
  const std::string subdivided = "A napló alábontott, nem választható.";
  struct Step {
    std::string text;  // typed first (the incremental search)
    std::vector<int> keys;
  };
  struct Case {
    JournalPicking caller;
    std::string preset;
    std::vector<Step> script;
    std::string chosen;
    std::string title;    // the window's title, "" none
    std::string refused;  // a message shown on the way, "" none
  };
  // The title follows the caller's window mode: mode 1 shows the first, mode 2 the second.
  const std::string pick = "[Napló választás]", target = "[Cél napló választása]";
  // Each refusal needs an extra Enter to close its message. For the cash settlement without a
  // preset: Enter on B00 is refused and closed, "P" moves to P00, which is refused and closed too,
  // then Down and Enter take P01. Leaving with Esc gives an empty code.
  const std::vector<Case> cases = {
      {JournalPicking::posting_browse, "", {{"X", {K_ENTER}}}, "X00", pick, ""},
      {JournalPicking::general_journal_list, "", {{"B", {K_ENTER, K_ENTER, K_DOWN, K_ENTER}}}, "B01", pick, subdivided},
      {JournalPicking::posting_templates, "", {{"X", {K_ENTER, K_ENTER, K_ESC}}}, "", pick, not_here},
      {JournalPicking::posting_search, "", {{"E", {K_ENTER}}}, "E00", pick, ""},
      {JournalPicking::journal_move_target, "", {{"S", {K_ENTER}}}, "S00", target, ""},
      {JournalPicking::cash_settlement, "P01", {{"", {K_ENTER}}}, "P01", pick, ""},
      {JournalPicking::cash_settlement, "", {{"", {K_ENTER, K_ENTER}}, {"P", {K_ENTER, K_ENTER, K_DOWN, K_ENTER}}},
       "P01", pick, subdivided},
      {JournalPicking::exchange_difference_bank_cash, "", {{"", {K_ENTER, K_ENTER, K_DOWN, K_ENTER}}}, "B01", pick,
       subdivided},
      {JournalPicking::exchange_difference_sales, "", {{"E", {K_ENTER}}}, "E00", target, ""},
      {JournalPicking::exchange_difference_purchase, "", {{"", {K_ENTER, K_ENTER}}, {"S", {K_ENTER}}}, "S00", target,
       not_here},
      {JournalPicking::closing_and_opening, "", {{"V", {K_ENTER}}}, "V00", pick, ""},
      // A preset that is no journal starts on the first; a field takes any journal.
      {JournalPicking::journal_field, "Z05", {{"", {K_ENTER}}}, "B00", pick, ""},
  };
  for (const Case& c : cases) {
    // The whole script is queued before the picker is called, because the call returns only when a
    // journal is chosen or the picker is left.
    for (const Step& step : c.script) {
      backend().type(step.text);
      backend().keys(step.keys);
    }
    EXPECT_EQ(NAPLOVAL(c.caller, c.preset), c.chosen) << journal_picker_call(c.caller).kinds.value_or("-");
    if (!c.title.empty()) {
      EXPECT_TRUE(backend().ever_showed(c.title)) << c.chosen;
    }
    if (!c.refused.empty()) {
      EXPECT_TRUE(backend().ever_showed(c.refused)) << c.chosen;
    }
  }
  EXPECT_FALSE(backend().shows("B00    │ Bank                 │ fix")) << "the picker closed its window";

  // "F" passes over a sub-journal silently and takes a main journal; the other window is untitled.
  backend().keys({K_DOWN, K_ENTER, K_UP, K_ENTER});
  // Down and Enter try B01, then Up and Enter take B00. No key is queued to close a message
  // between them, so the run also relies on the sub-journal being passed over silently.
  EXPECT_EQ(NAPLOVAL(std::nullopt, 3, "F"), "B00");
  // Six shipped journals and the two added at the top make eight.
  EXPECT_EQ(rows("naplo", {"KOD"}).size(), 8u) << "choosing writes nothing";
}

}  // namespace
}  // namespace masterdata::testing
