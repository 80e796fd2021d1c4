// posttool on the posting test company: add, show, lines, verify and delete make round trips,
// a refused entry writes nothing, and an independent reader (python3-dbfread) reads every
// table written with the same values.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "posttool_fixture.h"

namespace posting::testing {
namespace {

TEST_F(PosttoolTest, AddShowLinesVerifyDeleteRoundTrip) {
  ToolRun r = posttool("add " + co() + " --journal V00 --kelte 20250110 --szoveg 'Bérleti díj' --bizszam B-1 "
                   "--t 5212=1000 --t 311=270 --k 454=1270");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "000001\n");
  EXPECT_EQ(turnover("454").second, 1270);

  r = posttool("show " + co() + " 000001");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out,
            "TAZON,NAPLO,KONYVTIPUS,KELTE,KONYVELES,TELJDAT,AFADAT,FIZHAT,FIZMOD,SZOVEG,BIZSZAM,HIVSZAM,KOD,DNEM,AFAMOD,"
            "AFAKULCS,BIZTIP,STORNO,ST_TT\n"
            "000001,V00,S,20250110,20250110,,,,,Bérleti díj,B-1,,,HUF,,,,,\n"
            "T_SZAMLA,T_FT,T_DEV,K_SZAMLA,K_FT,K_DEV\n"
            "5212,1000.00,0.00,454,1270.00,0.00\n"
            "311,270.00,0.00,,0.00,0.00\n");

  // Unequal sides are refused before an id is taken.
  r = posttool("add " + co() + " --journal V00 --kelte 20250110 --t 521=10 --k 454=11");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("nem egyezik"), std::string::npos) << errors();
  EXPECT_EQ(rows("tetel").size(), 1u);

  ASSERT_EQ(posttool("lines " + co() + " 000001 --t 5211=40 --k 454=40").code, 0) << errors();
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"5211", 40}}));
  EXPECT_EQ(turnover("454").second, 40);
  EXPECT_EQ(turnover("5212").first, 0);

  r = posttool("verify " + co());
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "");

  // A line of no entry, an entry without lines above the counter are findings.
  line("tart", "000008", "311", 5);
  entry("000009", "V00");
  r = posttool("verify " + co());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "line without header,000008,tart,311\n"
            "entry without lines,000009\n"
            "id above the counter,000009\n");

  // A note of the posting code goes to standard error and is acknowledged.
  entry("000010", "V00", {{"ST_TT", "000001"}});
  ASSERT_EQ(posttool("delete " + co() + " 000010").code, 0) << errors();
  EXPECT_NE(errors().find("A stornozott bizonylat azonosítója:000001"), std::string::npos) << errors();

  ASSERT_EQ(posttool("delete " + co() + " 000001").code, 0) << errors();
  EXPECT_EQ(count("tetel", "TAZON", "000001"), 0);
  EXPECT_EQ(count("kov", "TAZON", "000001"), 0);
  EXPECT_EQ(turnover("454").second, 0);
}

// What a posting cut short can leave, each named by verify in its own line: a header that never
// got its posting date, a record taken and never filled, reversal links broken each way, an
// entry reversed twice, and ties whose entry is gone.
TEST_F(PosttoolTest, VerifyNamesWhatAnInterruptedPostingLeaves) {
  parameter("TAZON", "000009");
  const auto balanced = [&](const std::string& id) {
    line("tart", id, "311", 100);
    line("kov", id, "911", 100);
  };
  entry("000001", "V00", {{"KONYVELES", ""}});
  add("tart", {{}});
  entry("000002", "V00", {{"STORNO", "000003"}});
  entry("000003", "V00", {{"ST_TT", "000002"}});
  entry("000004", "V00", {{"ST_TT", "000002"}});
  entry("000005", "V00", {{"STORNO", "000008"}});
  entry("000006", "S00", {{"HIVSZAM", "veg-1"}});
  for (const char* id : {"000002", "000003", "000004", "000005", "000006"}) balanced(id);
  add("tema", {{{"TAZON", "000006"}, {"SZAMLA", "911"}, {"T_K", "K"}, {"TEMASZAM", "Y"}, {"ERTEK", "100"}},
               {{"TAZON", "000007"}, {"SZAMLA", "911"}, {"T_K", "K"}, {"TEMASZAM", "Y"}, {"ERTEK", "100"}}});
  add("arfolyam", {{{"TAZON", "000007"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"DATUM", "20250110"}, {"ARF", "410"}}});
  add("v_kul", {{{"HIVSZAM", "VEG-1"}, {"ADOALAP", "100"}}, {{"HIVSZAM", "VEG-2"}, {"ADOALAP", "100"}}});
  const ToolRun r = posttool("verify " + co());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "header without posting date,000001,1\n"
            "blank line,,tart,1\n"
            "entry without lines,000001\n"
            "reversal links that do not point at each other,000004,000002\n"
            "reversal link to a missing entry,000005,000008\n"
            "entry reversed twice,000002,2\n"
            "cost-object row without its entry,000007,2\n"
            "rate row without its entry,000007,6\n"
            "advance base without its entry,VEG-2\n");
}

// verify says what a crash left and mends nothing of it: a record written behind the count (an
// append whose count never came), which any writable open would cut off, is still there after
// it, and no file of the company or the program folder changed by a byte.
TEST_F(PosttoolTest, VerifyWritesNothingNotEvenTheMendsOfAWritableOpen) {
  parameter("TAZON", "000009");
  entry("000001", "V00");
  line("tart", "000001", "311", 100);
  line("kov", "000001", "911", 100);
  framework::DBCLOSE();
  {
    // The last line again behind the count, where the end marker stood.
    std::fstream f(dir() / "tart.dbf", std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    std::uint32_t count = 0;
    std::uint16_t header = 0, length = 0;
    std::memcpy(&count, bytes.data() + 4, 4);
    std::memcpy(&header, bytes.data() + 8, 2);
    std::memcpy(&length, bytes.data() + 10, 2);
    ASSERT_GT(count, 0u);
    const std::size_t end = header + std::size_t(count) * length;
    f.seekp(static_cast<std::streamoff>(end));
    f.write(bytes.data() + end - length, length);
    f.put('\x1a');
  }
  const auto before = file_bytes(program_);
  const auto company_before = file_bytes(dir());
  const ToolRun r = posttool("verify " + co());
  EXPECT_EQ(r.code, 0) << r.out << errors();
  EXPECT_TRUE(file_bytes(program_) == before);
  const auto company_after = file_bytes(dir());
  for (const auto& [name, bytes] : company_before) EXPECT_TRUE(company_after.at(name) == bytes) << name;
}

// A header or a line that cannot be written is refused before the entry takes an id: nothing
// stored, the counter and the turnovers as they were.
TEST_F(PosttoolTest, TheHeaderAndLineChecksRefuseBeforeAnIdIsTaken) {
  struct Case {
    std::string options, message;
  };
  const std::string lines = " --t 521=10 --k 454=10";
  const std::vector<Case> refused = {
      {"--kelte 20250110 --konyveles 20250109" + lines, "A könyvelés dátuma nem lehet kisebb, mint a bizonylat kelte."},
      {"--kelte 20250110 --afamod BB --teljdat 20250110" + lines, "ÁFA kulcsot meg kell adni."},
      {"--kelte 20250110 --teljdat 20250110" + lines, "az ÁFA kategória mezőt is ki kell tölteni"},
      {"--kelte 20250110 --t 5211=10 --k 9999=10", "A(z) 9999 főkönyvi számla nincs a számlakeretben."},
      {"--kelte 20250110 --t 9999=10 --k 454=10", "A(z) 9999 főkönyvi számla nincs a számlakeretben."},
      {"--kelte 20250110 --t 5211=10000000000000 --k 454=10000000000000", "nem fér el a(z) tart->ERTEK mezőben."},
  };
  for (const Case& c : refused) {
    const ToolRun r = posttool("add " + co() + " --journal V00 " + c.options);
    EXPECT_EQ(r.code, 1) << c.options;
    EXPECT_EQ(r.out, "") << c.options;
    EXPECT_NE(errors().find(c.message), std::string::npos) << c.options << ": " << errors();
    EXPECT_EQ(rows("tetel").size(), 0u) << c.options;
    EXPECT_EQ(count("razon", "TAZON", "000000"), 1) << c.options << ": the counter stays";
    EXPECT_EQ(turnover("454").second, 0) << c.options;
  }
}

// --repeat stores the entry again and again through the header store and the line writer alone:
// each copy the first's header and lines under an id of its own, the turnovers of every copy;
// what it cannot repeat is refused before anything is written.
TEST_F(PosttoolTest, RepeatStoresTheSameEntryUnderIdsOfTheirOwn) {
  const std::string entry = " --journal V00 --kelte 20250110 --szoveg Ismétlés --t 311=10 --k 454=10";
  struct Case {
    std::string options;
  };
  const std::vector<Case> refused = {{" --repeat 0"}, {" --repeat 2x"}, {" --repeat 2 --main 10"},
                                     {" --repeat 2 --tema 311/T/P1=10"}};
  for (const Case& c : refused) {
    EXPECT_EQ(posttool("add " + co() + entry + c.options).code, 2) << c.options;
    EXPECT_EQ(rows("tetel").size(), 0u) << c.options;
  }

  const ToolRun r = posttool("add " + co() + entry + " --repeat 3");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(r.out, "000001\n000002\n000003\n");
  const std::string first = posttool("show " + co() + " 000001").out;
  for (const std::string id : {"000002", "000003"}) {
    std::string shown = posttool("show " + co() + " " + id).out;
    ASSERT_EQ(shown.find(id), shown.find('\n') + 1) << shown;
    EXPECT_EQ(shown.replace(shown.find(id), id.size(), "000001"), first) << id;
  }
  EXPECT_EQ(lines("kov", "000003"), (std::vector<Line>{{"454", 10}}));
  EXPECT_EQ(turnover("311").first, 30);
  EXPECT_EQ(turnover("454").second, 30);
  EXPECT_EQ(posttool("verify " + co()).code, 0) << errors();
}

TEST_F(PosttoolTest, ALineThatCannotBeWrittenLeavesAStoredEntrysLinesAsTheyWere) {
  // The lines of a stored entry: refused, its lines as they were.
  ASSERT_EQ(posttool("add " + co() + " --journal V00 --kelte 20250110 --t 5211=10 --k 454=10").code, 0) << errors();
  const ToolRun r = posttool("lines " + co() + " 000001 --t 5211=20 --k 9999=20");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("A(z) 9999 főkönyvi számla nincs a számlakeretben."), std::string::npos) << errors();
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"5211", 10}}));
  EXPECT_EQ(lines("kov", "000001"), (std::vector<Line>{{"454", 10}}));
  EXPECT_EQ(turnover("454").second, 10);
  EXPECT_EQ(posttool("verify " + co()).code, 0) << errors();
}

TEST_F(PosttoolTest, APostingDateOnTheLastDayOfThePreviousYearGoesToThatYearsBooks) {
  ToolRun r = posttool("add " + co() + " --journal V00 --kelte 20250110 --konyveles 20241230 --t 521=10 --k 454=10");
  EXPECT_EQ(r.code, 1) << errors();
  EXPECT_EQ(rows("tetel").size(), 0u);
  r = posttool("add " + co() + " --journal V00 --kelte 20250110 --konyveles 20241231 --t 5211=10 --k 454=10");
  EXPECT_EQ(r.code, 0) << errors();
  EXPECT_NE(errors().find("A bizonylat az 2024. évi főkönyvbe kerül!"), std::string::npos) << errors();
  EXPECT_EQ(rows("tetel").size(), 1u);
}

TEST_F(PosttoolTest, CurrencyEntryWithItsRatesAndAnIndependentReaderAgrees) {
  const ToolRun r = posttool("add " + co() + " --journal B01 --kelte 20250110 --dnem EUR "
                         "--rate 410.25 --mnbrate 411 --t 385=41025/100 --k 311=41025/100");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(count("arfolyam", "TAZON", "000001"), 2);
  // python3-dbfread reads what the program wrote: the same lines and turnovers.
  const std::string script = (dir() / "read.py").string();
  std::ofstream(script) << "import dbfread, sys\n"
                           "for t in ('tart', 'kov'):\n"
                           "    for r in dbfread.DBF(sys.argv[1] + '/' + t + '.dbf', encoding='cp852'):\n"
                           "        print(t, r['TAZON'], r['SZAMLA'].strip(), '%.2f' % r['ERTEK'], '%.2f' % r['DERTEK'])\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/szamla.dbf', encoding='cp852'):\n"
                           "    if r['KOD'].strip() in ('385', '311'): print(r['KOD'].strip(), '%.2f' % (r['T_FT'] or 0), '%.2f' % (r['K_FT'] or 0))\n"
                           "for r in dbfread.DBF(sys.argv[1] + '/tetel.dbf', encoding='cp852'):\n"
                           "    print(r['TAZON'], r['NAPLO'], r['DNEM'], r['KELTE'])\n";
  FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + co() + " 2>&1").c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_EQ(out,
            "tart 000001 385 41025.00 100.00\n"
            "kov 000001 311 41025.00 100.00\n"
            "311 0.00 41025.00\n"
            "385 41025.00 0.00\n"
            "000001 B01 EUR 20250110\n");
}

TEST_F(PosttoolTest, AddAndLinesRunTheEntryCheck) {
  struct Case {
    std::string name, command, stderr_text;
    int code;
  };
  const std::string add = "add " + co() + " --journal V00 --kelte 20250110 ";
  // A stored entry whose lines the refused changes must leave alone.
  ASSERT_EQ(posttool(add + "--t 5211=500 --k 454=500").code, 0) << errors();
  const std::vector<Case> cases = {
      {"an error of a new entry", add + "--t 521=10 --k 454=10",
       "Hiba:\nA T oldal alábontott számlát tartalmaz vagy '*' szerepel benne.\n", 1},
      {"a stop of a changed entry", "lines " + co() + " 000001 --t 5211=10 --k 454=11",
       "Tartozik - Követel fő összeg nem egyezik!\n", 1},
      {"a stopping question", "lines " + co() + " 000001 --t 5211=0 --k 454=0",
       "Nincs könyvelési mód megadva a bizonylathoz,\nha kilép a bizonylat törlésre kerül.\nKilép?\n", 1},
      {"warnings, saved", add + "--t 311=100 --k 311=100",
       "Figyelmeztetés:\nT és K  oldalon azonos számlaszám szerepel?\nT és K  oldalon azonos számlaszám szerepel?\n", 0},
  };
  for (const Case& c : cases) {
    const ToolRun r = posttool(c.command);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << errors();
    EXPECT_NE(errors().find(c.stderr_text), std::string::npos) << c.name << ": " << errors();
  }
  // The refused new entry took id 000002 and is gone again; the saved one after it is 000003.
  EXPECT_EQ(count("tetel", "TAZON", "000002"), 0);
  EXPECT_EQ(count("tetel", "TAZON", "000003"), 1);
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"5211", 500}}));
  EXPECT_EQ(lines("kov", "000003"), (std::vector<Line>{{"311", 100}}));
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>{});
}

TEST_F(PosttoolTest, LinesByShareAndTheMainAmount) {
  struct Case {
    std::string name, options;
    std::vector<Line> debit, credit;
  };
  const std::vector<Case> cases = {
      {"shares of a main amount", "--journal V00 --t 5211%60 --t 5212%40 --k 454%100 --main 1000",
       {{"5211", 600}, {"5212", 400}}, {{"454", 1000}}},
      {"shares rounded to fillér", "--journal V00 --t 5211%60 --t 5212%40 --k 454%100 --main 333.33",
       {{"5211", 200}, {"5212", 133.33}}, {{"454", 333.33}}},
      {"gross split into net and VAT", "--journal S00 --afamod BB --afakulcs 27 --afasor BB --teljdat 20250110 "
       "--t 5211=0 --t 466=0 --k 454=0 --main 12700",
       {{"5211", 10000}, {"466", 2700}}, {{"454", 12700}}},
  };
  int id = 0;
  for (const Case& c : cases) {
    const ToolRun r = posttool("add " + co() + " --kelte 20250110 " + c.options);
    ASSERT_EQ(r.code, 0) << c.name << ": " << errors();
    const std::string tazon = rt::core::strzero(++id, 6);
    EXPECT_EQ(r.out, tazon + "\n") << c.name;
    EXPECT_EQ(lines("tart", tazon), c.debit) << c.name;
    EXPECT_EQ(lines("kov", tazon), c.credit) << c.name;
  }
  // Two lines on a side, no shares and no VAT line: the split is refused and the new entry
  // deleted again.
  const ToolRun r = posttool("add " + co() + " --journal V00 --kelte 20250110 --t 5211=0 --t 5212=0 --k 454=0 --main 100");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(errors().find("Nem lehet a fő összeget szétosztani!"), std::string::npos) << errors();
  EXPECT_EQ(count("tetel", "TAZON", rt::core::strzero(++id, 6)), 0);
}

TEST_F(PosttoolTest, ATemplateGivesTheLinesAndTheTextOfAnEmptyEntry) {
  add("gazdesem", {{{"NAPLO", "V00"}, {"KOD", "BER"}, {"NEV", "Bérleti díj"}}});
  add("g_tart", {{{"KOD", "V00BER"}, {"SZAMLA", "5211"}, {"SZAZALEK", "70"}, {"KEREKITES", "2"}},
                 {{"KOD", "V00BER"}, {"SZAMLA", "5212"}, {"SZAZALEK", "30"}, {"KEREKITES", "2"}}});
  add("g_kov", {{{"KOD", "V00BER"}, {"SZAMLA", "454"}, {"SZAZALEK", "100"}, {"KEREKITES", "2"}}});
  ToolRun r = posttool("add " + co() + " --journal V00 --kelte 20250110 --template ber --main 2000");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(lines("tart", "000001"), (std::vector<Line>{{"5211", 1400}, {"5212", 600}}));
  EXPECT_EQ(lines("kov", "000001"), (std::vector<Line>{{"454", 2000}}));
  EXPECT_EQ(rows("tetel").at(0).at("SZOVEG"), rt::core::utf8_to_cp852("Bérleti díj"));
  // A text of its own stays.
  r = posttool("add " + co() + " --journal V00 --kelte 20250110 --szoveg Saját --template BER --main 100");
  ASSERT_EQ(r.code, 0) << errors();
  EXPECT_EQ(rows("tetel").at(1).at("SZOVEG"), rt::core::utf8_to_cp852("Saját"));
  // An unknown template takes no id.
  r = posttool("add " + co() + " --journal V00 --kelte 20250110 --template XYZ --main 100");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(rows("tetel").size(), 2u);
  EXPECT_EQ(count("razon", "TAZON", "000002"), 1);
}

}  // namespace
}  // namespace posting::testing
