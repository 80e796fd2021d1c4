// Cash vouchers of the petty-cash data posted as entries of the cash journal: the lines proposed
// from the voucher's accounts and templates, the writing with its link and its refusals, damaged
// petty-cash data, the journal browse by keys (Alt-P, Ins) and posttool voucher.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "posting/konyvel.h"
#include "posting/konyvel_naplo.h"
#include "posting/pbiz.h"
#include "posting/pbiz_adat.h"
#include "posttool_fixture.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_jog.h"

namespace posting::testing {
namespace {

namespace keys = rt::term;
using rt::core::operator""_852;
using rt::core::Value;

// Takes petty-cash vouchers from the other program's tables to entries of journal P00. The fixture
// builds that program's folder with desks, customers, voucher headers and lines; hp_bizonylat
// reads a voucher, pbiz_javaslat turns it into proposed lines, and pbiz_felir writes the entry and
// puts its id into the TAZON field of the voucher header. That link makes a second posting fail,
// and deleting the entry clears it. The tests enter at each of these steps, and also from the
// outside through the keys of KONYVELES and the posttool command.
Value pbiz_c(const std::string& utf8) { return Value(rt::core::utf8_to_cp852(utf8)); }
Value pbiz_n(double v) { return Value::number(v, 2); }

//! One voucher line of the fixture: side, number, line, template, account, text, amount.
struct PbizSorAdat {
  std::string b_k, sorszam;
  double sor;
  // The template code and the account may both be blank; the proposal depends on which of them the
  // line has.
  std::string kontirkod, szamla, szoveg;
  double ertek;
};

class PbizTest : public PosttoolTest {
 protected:
  PbizTest() : login_scope_(login_) {
    program_folder_and_company_record();
    login_.DKOD = "01";
    login_.DJOG = std::string(30, '1');
    login_.kind = services::LoginKind::user;
    // The last id given out, so the first entry posted in a test is 000101.
    parameter("TAZON", "000100");
    // The templates of the cash journal: K01 splits 70/30 with a category and a rate, K02 has
    // no percentages.
    add("gazdesem", {{{"NAPLO", "P00"}, {"KOD", "K01"}, {"NEV", "Irodaszer"}, {"AFAMOD", "BF"}, {"AFAKULCS", "27"}},
                     {{"NAPLO", "P00"}, {"KOD", "K02"}, {"NEV", "Posta"}}});
    // The template key is the journal followed by the code: P00 and K01 give P00K01. The shares of
    // K01 add up to 100 on either side, those of K02 are all 0.
    add("g_tart", {{{"KOD", "P00K01"}, {"SZAMLA", "811"}, {"SZAZALEK", "70"}, {"KEREKITES", "0"}},
                   {{"KOD", "P00K01"}, {"SZAMLA", "466"}, {"SZAZALEK", "30"}, {"KEREKITES", "0"}},
                   {{"KOD", "P00K02"}, {"SZAMLA", "811"}, {"SZAZALEK", "0"}, {"KEREKITES", "0"}},
                   {{"KOD", "P00K02"}, {"SZAMLA", "466"}, {"SZAZALEK", "0"}, {"KEREKITES", "0"}}});
    add("g_kov", {{{"KOD", "P00K01"}, {"SZAMLA", "381"}, {"SZAZALEK", "100"}, {"KEREKITES", "0"}},
                  {{"KOD", "P00K02"}, {"SZAMLA", "381"}, {"SZAZALEK", "0"}, {"KEREKITES", "0"}}});
    ::setenv("VORN_DRIVE_ROOT", (dir() / "drives").c_str(), 1);
    // This path has to agree with the parameters below: REND_DIR gives penz and CEG_KOD gives
    // CEG1, under the root named by the environment variable.
    hp_ = dir() / "drives" / "penz" / "CEG1";
    std::filesystem::create_directories(hp_);
    parameter("REND_DRV", "D");
    parameter("REND_DIR", "penz");
    parameter("CEG_KOD", "CEG1");
    make_table(hp_, "HP_FEJ", {"X:C:1:0"}, {});
    make_table(hp_, "PENZTAR", {"KOD:C:2:0", "NEV:C:20:0", "DNEM:C:3:0"},
               {{pbiz_c("01"), pbiz_c("Központi"), pbiz_c("HUF")}, {pbiz_c("03"), pbiz_c("Bolt"), pbiz_c("HUF")}});
    // The name differs from the "Kis" in the header of voucher 3, so the warning about an unknown
    // partner shows which of the two was used.
    make_table(hp_, "UGYFEL", {"KOD:C:6:0", "NEV:C:30:0"}, {{pbiz_c("U1"), pbiz_c("Kis Bolt Kft")}});
    // The rows are stored in the order of their numbers, so here a voucher's number is also its
    // record number, which link() relies on. Voucher 2 carries an id that no entry has, 3 a date
    // in a closed year, 5 a day that does not exist, and 6 has no lines until a test adds some.
    fej_table({{"B", "0000001", "20250110", "", "", "", ""},
               {"K", "0000002", "20250111", "ADOS", "Adószámos", "", "000999"},
               {"K", "0000003", "20230510", "U1", "Kis", "", ""},
               {"K", "0000004", "20250112", "", "", "", ""},
               {"B", "0000005", "20250230", "", "", "", ""},
               {"B", "0000006", "20250110", "", "", "", ""}});
    tet_table({{"B", "0000001", 1, "", "", "Befizetés", 1000},
               {"B", "0000001", 2, "", "", "Befizetés", 2000},
               {"K", "0000002", 2, "", "", "Posta", 2000},
               {"K", "0000002", 1, "", "811", "Anyag", 1000},
               {"K", "0000003", 1, "", "521", "Fuvar", 500},
               {"K", "0000003", 2, "", "1234567890", "Egyéb", 100},
               {"K", "0000004", 1, "k01", "", "Papír", 1000},
               {"K", "0000004", 2, "K02", "", "Bélyeg", 500},
               {"B", "0000005", 1, "", "", "Rossz", 10}});
  }
  // The environment belongs to the whole process, so the variable would otherwise reach the tests
  // that follow.
  ~PbizTest() override { ::unsetenv("VORN_DRIVE_ROOT"); }

  // The values of a row follow the order of the field list below, with the link to the entry last.
  void fej_table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::vector<Value>> values;
    for (const auto& r : rows) {
      std::vector<Value> v;
      for (const std::string& t : r) v.push_back(pbiz_c(t));
      values.push_back(std::move(v));
    }
    std::filesystem::remove(hp_ / "HPFEJ01.dbf");
    make_table(hp_, "HPFEJ01",
               {"B_K:C:1:0", "SORSZAM:C:7:0", "KELTE:C:8:0", "UGYFEL:C:6:0", "NEV:C:30:0", "STORNO:C:8:0", "TAZON:C:6:0"},
               values);
  }
  void tet_table(const std::vector<PbizSorAdat>& rows) {
    std::vector<std::vector<Value>> values;
    for (const PbizSorAdat& r : rows)
      values.push_back({pbiz_c(r.b_k), pbiz_c(r.sorszam), Value::number(r.sor, 0), pbiz_c(r.kontirkod),
                        pbiz_c(r.szamla), pbiz_c(r.szoveg), pbiz_n(r.ertek)});
    // The old file goes first, so a test can call this again to replace the lines as a whole.
    std::filesystem::remove(hp_ / "HPTET01.dbf");
    make_table(hp_, "HPTET01",
               {"B_K:C:1:0", "SORSZAM:C:7:0", "SOR:N:2:0", "KONTIRKOD:C:4:0", "SZAMLA:C:10:0", "SZOVEG:C:40:0",
                "ERTEK:N:14:2"},
               values);
  }

  std::string field_of(const std::string& table, const std::string& id, const std::string& field) {
    for (const auto& r : rows(table))
      if (r.at("TAZON") == id) return r.at(field);
    // Told apart from an entry whose field is empty.
    return "(none)";
  }
  HpBizonylat voucher(char side, long number) {
    HpBizonylat b;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that has one. After a failure the voucher goes back as far as it was filled.
    EXPECT_EQ(hp_bizonylat(hp_, "01", side, number, b), HpKeres::megvan) << side << number;
    return b;
  }
  //! The link field of header record `recno` of the desk.
  std::string link(std::uint32_t recno) {
    // The table is opened under an alias of its own and closed again, with the text copied before,
    // so looking at the link does not move the caller.
    framework::KeepSelection keep;
    rt::dbf::WorkArea& fej = framework::NET_USE(hp_ / "HPFEJ01", false, "PBIZ_LOOK");
    fej.go_to(recno);
    const std::string t = rt::core::alltrim(fej.get("TAZON").as_text());
    framework::close_area(fej.number());
    return t;
  }
  //! Posts voucher `side` + `number` as the browse does, standing in TETEL; its id or none,
  //! the messages gathered in `uzenetek`.
  std::optional<std::string> felir(char side, long number, std::vector<std::string>& uzenetek,
                                   std::vector<std::string>* figyelmeztetesek = nullptr) {
    // The writer expects to stand in the entry table. The voucher is read anew on each call, so a
    // second posting sees the link the first one wrote.
    framework::DBOPEN("TEST", "tetel");
    std::vector<std::string> f;
    const auto id = pbiz_felir(hp_, voucher(side, number), "P00", f, [&](const std::string& m) {
      uzenetek.push_back(rt::core::cp852_to_utf8(m));
    });
    framework::DBCLOSE("TEST");
    if (figyelmeztetesek) *figyelmeztetesek = f;
    return id;
  }

  // Declared before the scope that is built from it: members are constructed in this order and
  // destroyed in the reverse one, so the scope ends while the login state still exists.
  services::LoginState login_;
  services::LoginStateScope login_scope_;
  std::filesystem::path hp_;
};

// One text for a row makes a failed comparison readable. Amounts are shown without decimals, so
// these tests compare whole forints.
std::string pbiz_sor(const KontirSor& r) {
  return rt::core::alltrim(r.tart_szamla) + ":" + rt::core::str(r.tart_ft, 10, 0) + " / " +
         rt::core::alltrim(r.kov_szamla) + ":" + rt::core::str(r.kov_ft, 10, 0);
}

TEST_F(PbizTest, TheLinesComeFromTheVoucherAccountsOrItsTemplates) {
  struct Case {
    char side;
    long number;
    std::vector<std::string> lines;  // debit : amount / credit : amount, amounts right-aligned
    std::string szoveg, konyveles, afamod, afakulcs, kod;
    std::vector<std::string> warnings;
  };
  // The expected rows pass through the same formatting as the proposed ones, so the padding of the
  // amounts cannot differ.
  const auto row = [](const std::string& t, double tv, const std::string& k, double kv) {
    KontirSor r;
    r.tart_szamla = t;
    r.tart_ft = tv;
    r.kov_szamla = k;
    r.kov_ft = kv;
    return pbiz_sor(r);
  };
  // Voucher 4 as an example: K01 splits 1000 into 700 on 811 and 300 on 466, and the 500 of K02
  // goes whole to its first account, 811. That gives 1200 and 300 against 1000 + 500 = 1500 on
  // 381. For voucher 3 the cash side is 500 + 100 = 600 in the first row, and the second row has
  // no credit.
  const std::vector<Case> cases = {
      // Without accounts or templates: the cash side on 381, the other on one "*" line.
      {'B', 1, {row("381", 3000, "*", 3000)}, "Pénztárba befizetés", "20250110", "", "", "", {}},
      // The first account is the voucher's: a line without one takes it; the partner is known.
      {'K', 2, {row("811", 3000, "381", 3000)}, "Pénztárból kifizetés", "20250111", "", "", "ADOS", {}},
      // A subdivided account and one the chart lacks (10 characters: 9 and the mark); a closed
      // year gives today's posting date; the customer's name comes from the other program.
      {'K',
       3,
       {row("521*", 500, "381", 600), row("123456789*", 100, "", 0)},
       "Pénztárból kifizetés",
       "20250315",
       "",
       "",
       "",
       {"Kontirozás után a könyvelés dátumát ellenőrizze!", "A partnert a törzsből nem lehetett beazonosítani.(Kis Bolt Kft)"}},
      // Templates: K01 70/30 with its category and rate, K02 without percentages on its first split.
      {'K', 4, {row("811", 1200, "381", 1500), row("466", 300, "", 0)}, "Irodaszer", "20250112", "BF", "27", "", {}},
  };
  for (const Case& c : cases) {
    // Only voucher 3 has a date in a closed year and so a message that waits for a key. A key
    // queued for the others would be left over for a later case.
    if (c.number == 3) backend().keys({keys::K_ENTER});  // "Lezárt üzleti év, nem adható."
    std::vector<std::string> uzenetek;
    const std::optional<PbizJavaslat> j =
        pbiz_javaslat(voucher(c.side, c.number), "P00", [&](const std::string& m) { uzenetek.push_back(m); });
    ASSERT_TRUE(j.has_value()) << c.number;
    std::vector<std::string> lines;
    for (const KontirSor& r : j->kontir) lines.push_back(pbiz_sor(r));
    std::vector<std::string> expected;
    for (const std::string& l : c.lines) expected.push_back(l);
    EXPECT_EQ(lines, expected) << c.number;
    EXPECT_EQ(rt::core::cp852_to_utf8(j->szoveg), c.szoveg) << c.number;
    EXPECT_EQ(j->konyveles, c.konyveles) << c.number;
    EXPECT_EQ(j->afamod, c.afamod) << c.number;
    EXPECT_EQ(j->afakulcs, c.afakulcs) << c.number;
    // The performance date is filled only where a template brings a VAT category, and is then the
    // date of the voucher.
    EXPECT_EQ(j->teljdat, c.afamod.empty() ? "" : j->kelte) << c.number;
    EXPECT_EQ(j->kod, c.kod) << c.number;
    // The entry keeps the number with leading zeros to seven characters: 4 becomes 0000004.
    EXPECT_EQ(j->bizszam, rt::core::strzero(c.number, 7)) << c.number;
    std::vector<std::string> warnings;
    for (const std::string& w : j->figyelmeztetesek) warnings.push_back(rt::core::cp852_to_utf8(w));
    EXPECT_EQ(warnings, c.warnings) << c.number;
  }
}

TEST_F(PbizTest, AVoucherIsPostedOnceWithItsLinkAndMarkedLinesMoveNoTurnover) {
  std::vector<std::string> uzenetek;
  // Voucher 2's link names no entry: it counts as not posted.
  const std::optional<std::string> id = felir('K', 2, uzenetek);
  ASSERT_TRUE(id.has_value()) << ::testing::PrintToString(uzenetek);
  EXPECT_EQ(*id, "000101");
  // The id that led to no entry has been replaced by the new one.
  EXPECT_EQ(link(2), "000101");
  EXPECT_EQ(field_of("tetel", "000101", "NAPLO"), "P00");
  EXPECT_EQ(field_of("tetel", "000101", "BIZSZAM"), "0000002");
  EXPECT_EQ(field_of("tetel", "000101", "KOD"), "ADOS");
  EXPECT_EQ(field_of("tetel", "000101", "KELTE"), "20250111");
  EXPECT_EQ(field_of("tetel", "000101", "DNEM"), "HUF");
  // The voucher lines of 1000 and 2000 are on the same account and become one line of 3000.
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"811", 3000}}));
  EXPECT_EQ(lines("kov", "000101"), (std::vector<Line>{{"381", 3000}}));
  EXPECT_EQ(konyveles().uj_tazon, "000101");

  // Again: refused by its link, nothing written.
  const auto before = rows("tetel").size();
  EXPECT_FALSE(felir('K', 2, uzenetek).has_value());
  // The messages of all calls are gathered in one list, so the last one belongs to this refusal.
  EXPECT_EQ(uzenetek.back(), "A pénztárbizonylat már könyvelve, azonosító: 000101");
  EXPECT_EQ(rows("tetel").size(), before);

  // A "*" line: stored, on no turnover; deleting the entry takes it off without an error and
  // clears the voucher's link.
  const auto t381 = turnover("381");
  const std::optional<std::string> star = felir('B', 1, uzenetek);
  ASSERT_TRUE(star.has_value());
  EXPECT_EQ(lines("kov", *star), (std::vector<Line>{{"*", 3000}}));
  // The cash side moves by the full 3000, while the other side stands on no account of the chart.
  EXPECT_EQ(turnover("381").first, t381.first + 3000);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  // felir was given the folder as an argument; for the deletion the test sets it in the shared
  // state, as BIZTORL has no parameter for it.
  konyveles().hazipenztar = hp_.string();
  stand_on(*star);
  EXPECT_TRUE(BIZTORL());
  framework::DBCLOSE("TEST");
  EXPECT_EQ(link(1), "");
  EXPECT_EQ(turnover("381").first, t381.first);
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  // The folder holds another program's tables, so reading and linking may not leave index files
  // behind; the extension is compared in small letters.
  for (const auto& e : std::filesystem::directory_iterator(hp_))
    EXPECT_NE(rt::core::lower(e.path().extension().string()), ".cdx") << e.path();
}

TEST_F(PbizTest, DamagedPettyCashDataIsRefusedWithoutWriting) {
  // A date that is no real date: told, nothing written.
  std::vector<std::string> uzenetek;
  // The files are compared by content, so a change that is undone only in part would show as well.
  const auto before = file_bytes(dir());
  EXPECT_FALSE(felir('B', 5, uzenetek).has_value());
  EXPECT_EQ(uzenetek, (std::vector<std::string>{"A pénztárbizonylat kelte hibás: 20250230"}));
  EXPECT_EQ(file_bytes(dir()), before);

  // nincs stands for a voucher that is not there, hianyos for data that is there in part or cannot
  // be read as it should.
  struct Case {
    const char* what;
    std::function<void()> damage;
    HpKeres expected;
  };
  const std::filesystem::path tet = hp_ / "HPTET01.dbf";
  // A line record has 1 + 1 + 7 + 2 + 4 + 10 + 40 + 14 = 79 bytes, so taking 7 bytes off the end
  // cuts into the last amount. 123456789012.00 needs 15 characters where the field has 14.
  const std::vector<Case> cases = {
      {"no voucher of that number", [] {}, HpKeres::nincs},
      {"the line table missing", [&] { std::filesystem::remove(tet); }, HpKeres::hianyos},
      {"the line table cut short", [&] { std::filesystem::resize_file(tet, std::filesystem::file_size(tet) - 7); },
       HpKeres::hianyos},
      {"an amount that is no number",
       [&] {
         // The first line's amount field, overwritten in the file with text.
         std::FILE* f = std::fopen(tet.c_str(), "r+b");
         // Bytes 8 and 9 of a DBF header hold its length, low byte first; the first record begins
         // at that offset.
         unsigned char head[10];
         ASSERT_EQ(std::fread(head, 1, 10, f), 10u);
         const long header = head[8] | (head[9] << 8);
         // Past the deletion mark and the six fields before it, 65 bytes in all, ERTEK begins. The
         // text written is exactly its 14 characters, so the record keeps its length. The seek is
         // also what C requires between reading and writing the same stream.
         std::fseek(f, header + 1 + 1 + 7 + 2 + 4 + 10 + 40, SEEK_SET);
         std::fwrite("   12x45.00   ", 1, 14, f);
         std::fclose(f);
       },
       HpKeres::hianyos},
      {"an amount too wide", [&] { tet_table({{"B", "0000006", 1, "", "", "Sok", 123456789012.0}}); },
       HpKeres::hianyos},
      {"an amount field of another type",
       [&] {
         std::filesystem::remove(tet);
         // The text "10" would pass as a number; it is the type of the field that must be refused.
         make_table(hp_, "HPTET01",
                    {"B_K:C:1:0", "SORSZAM:C:7:0", "SOR:N:2:0", "KONTIRKOD:C:4:0", "SZAMLA:C:10:0", "SZOVEG:C:40:0",
                     "ERTEK:C:14:0"},
                    {{pbiz_c("B"), pbiz_c("0000006"), Value::number(1, 0), pbiz_c(""), pbiz_c(""), pbiz_c("x"),
                      pbiz_c("10")}});
       },
       HpKeres::hianyos},
  };
  for (const Case& c : cases) {
    // A sound table before each case undoes the damage of the one before. Removing a file that is
    // already gone is no error, so this also works after the case that deleted it.
    tet_table({{"B", "0000006", 1, "", "", "Jó", 10}});
    c.damage();
    HpBizonylat b;
    // 77 has no header at all, while 6 has one in the fixture, so its cases get as far as the
    // lines.
    const long number = c.expected == HpKeres::nincs ? 77 : 6;
    EXPECT_EQ(hp_bizonylat(hp_, "01", 'B', number, b), c.expected) << c.what;
  }
}

TEST_F(PbizTest, InsInCashVoucherModePostsTheChosenVoucherAndOpensItsLines) {
  // Alt-P in the cash journal, Ins: desk 01 of two, "Kiadás" as preset, number 2, Enter posts.
  backend().type("P00");
  backend().keys({keys::K_ENTER, keys::K_ALT_P, keys::K_INS, keys::K_ENTER, keys::K_ENTER});
  backend().type("2");
  backend().keys({keys::K_ENTER, keys::K_ENTER});
  // The line editor on the new entry: its lines as proposed, Esc saves them after the check's
  // warning (a cost line without its project code) is read.
  backend().keys({keys::K_ESC, keys::K_ESC});
  // Answers no to the question whether to change the lines, so the warning does not hold back the
  // save.
  backend().type("N");
  // Esc again: the same voucher is refused the second time; then out.
  backend().keys({keys::K_INS, keys::K_ENTER, keys::K_ENTER});
  backend().type("2");
  backend().keys({keys::K_ENTER, keys::K_ENTER, keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  // All input is queued by now. The call reads it to the end and returns with the last Esc, so a
  // dialog more or less on the way would shift every key after it.
  KONYVELES();
  EXPECT_TRUE(backend().ever_showed("Kérem válasszon!"));
  EXPECT_TRUE(backend().ever_showed("01 pénztár"));
  EXPECT_TRUE(backend().ever_showed("Kiadási pénztárbizonylat"));
  EXPECT_TRUE(backend().ever_showed("Sorszám    Kelte    Ügyfél                           Stornó     Könyvelve"));
  EXPECT_TRUE(backend().ever_showed("0000002  2025.01.11 ADOS   Adószámos"));
  const std::vector<std::string> window = backend().last_frame_showing("Kiadási pénztárbizonylat");
  // The rows below are reached by index, so a shorter frame has to end the test here.
  ASSERT_GE(window.size(), 24u);
  EXPECT_NE(window[16].find("│811     │Anyag"), std::string::npos) << window[16];
  EXPECT_NE(window[23].find("3,000.00"), std::string::npos) << "the total under the amounts: " << window[23];
  EXPECT_TRUE(backend().ever_showed("A pénztárbizonylat már könyvelve, azonosító: 000101"));
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"811", 3000}}));
  EXPECT_EQ(lines("kov", "000101"), (std::vector<Line>{{"381", 3000}}));
  EXPECT_EQ(link(2), "000101");
  // The voucher was chosen twice, but one entry exists.
  EXPECT_EQ(rows("tetel").size(), 1u);
}

TEST_F(PbizTest, AltPWithoutForintDesksIsRefused) {
  // The desks of the fixture are replaced by a single one in euros, which leaves none that Alt-P
  // could offer.
  std::filesystem::remove(hp_ / "PENZTAR.dbf");
  make_table(hp_, "PENZTAR", {"KOD:C:2:0", "NEV:C:20:0", "DNEM:C:3:0"}, {{pbiz_c("02"), pbiz_c("Euró"), pbiz_c("EUR")}});
  backend().type("P00");
  backend().keys({keys::K_ENTER, keys::K_ALT_P, keys::K_ENTER, keys::K_ESC, keys::K_ESC});
  KONYVELES();
  EXPECT_TRUE(backend().ever_showed("Nincs Ft pénztár nyitva"));
}

TEST_F(PbizTest, PosttoolVoucherPostsAndRefusesASecondTime) {
  const ToolRun first = posttool("voucher " + co() + " --journal P00 --desk 01 --side K --number 3");
  const std::string first_err = errors();
  EXPECT_EQ(first.code, 0) << first_err;
  // Standard output carries the id alone, for use by a script; the warnings go to the error output
  // and leave the exit code at 0.
  EXPECT_EQ(first.out, "000101\n");
  EXPECT_NE(first_err.find("Kontirozás után a könyvelés dátumát ellenőrizze!"), std::string::npos) << first_err;
  // The marked accounts are stored as proposed. The 10-character code is cut to 9 so that the mark
  // still fits the field.
  EXPECT_EQ(lines("tart", "000101"), (std::vector<Line>{{"521*", 500}, {"123456789*", 100}}));
  EXPECT_NE(field_of("tetel", "000101", "KONYVELES"), "20230510") << "a closed year's date is not kept";
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
  const ToolRun again = posttool("voucher " + co() + " --journal P00 --desk 01 --side K --number 3");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(errors().find("A pénztárbizonylat már könyvelve, azonosító: 000101"), std::string::npos) << errors();
  // No header has this side and number, which is reported with the same exit code as a voucher
  // already posted but with a message of its own.
  const ToolRun missing = posttool("voucher " + co() + " --journal P00 --desk 01 --side B --number 9");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(errors().find("Nincs ilyen sorszámú pénztárbizonylat."), std::string::npos) << errors();
}

}  // namespace
}  // namespace posting::testing
