// Deleting an entry with everything tied to it, one tie a case, on the posting test company:
// after each the entry, its lines and the tie are gone and every turnover equals its lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "posting/konyvel.h"
#include "posting_company.h"
#include "runtime/term/keys.h"

namespace posting::testing {
namespace {

// Books small balanced entries, ties rows of other tables to them, deletes through BIZTORL and
// then reads the tables back to see what went and what stayed. Successful deletions run through
// delete_entry, which also checks the lines and the turnovers, so a test adds only the checks of
// its own tie. Entries have to be booked before one is stood on, and the expected key presses
// queued before BIZTORL runs. The refused deletion calls BIZTORL directly, because there the entry
// must survive.
class BiztorlTest : public PostingCompanyTest {
 protected:
  //! Deletes entry `id` as the journal browse does: standing on it in TETEL.
  void delete_entry(const std::string& id, int messages = 0) {
    stand_on(id);
    // One Enter for each message the deletion is expected to show, queued ahead because BIZTORL
    // reads the keys while it runs.
    for (int i = 0; i < messages; ++i) backend().keys({rt::term::K_ENTER});
    EXPECT_TRUE(BIZTORL()) << id;
    // The areas held under TEST are closed before the tables are read back.
    framework::DBCLOSE("TEST");
    EXPECT_EQ(count("tetel", "TAZON", id), 0) << id;
    EXPECT_EQ(count("tart", "TAZON", id), 0) << id;
    EXPECT_EQ(count("kov", "TAZON", id), 0) << id;
    // Catches a deletion that removes the lines but leaves their 100 in the turnovers of 311 and
    // 911.
    EXPECT_EQ(turnover_mismatches(), std::vector<std::string>()) << id;
  }
  //! A balanced entry of 100 on 311 / 911.
  void booked(const std::string& id, const std::string& naplo, Row fields = {}) {
    entry(id, naplo, std::move(fields));
    line("tart", id, "311", 100);
    line("kov", id, "911", 100);
  }
  std::string field_of(const std::string& table, const std::string& id, const std::string& field) {
    for (const auto& r : rows(table))
      if (r.at("TAZON") == id) return r.at(field);
    // Differs from an empty field, so a check for "" cannot pass when the entry itself is missing.
    return "(none)";
  }
};

TEST_F(BiztorlTest, EachTieGoesWithTheEntry) {
  // The setup books the entries and their tie, messages is the number of Enters the deletion
  // needs, and check runs once the entry is gone.
  struct Case {
    const char* name;
    std::function<void()> setup;
    int messages;
    std::function<void()> check;
  };
  // The lambdas run later, in the loop, and all cases share one company without a reset between
  // them. Ids and link values must therefore stay distinct from case to case.
  const std::vector<Case> cases = {
      {"cost objects",
       [&] {
         booked("000101", "V00");
         // Both rows of 000101 must go, the one with value 0 too. The row of 000999 has the same
         // account and TEMASZAM and must stay, so the match has to be on TAZON.
         add("tema", {{{"TAZON", "000101"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "100"}},
                      {{"TAZON", "000101"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "Y"}, {"ERTEK", "0"}},
                      {{"TAZON", "000999"}, {"SZAMLA", "521"}, {"T_K", "T"}, {"TEMASZAM", "T001"}, {"ERTEK", "5"}}});
       },
       0, [&] {
         EXPECT_EQ(count("tema", "TAZON", "000101"), 0);
         EXPECT_EQ(count("tema", "TAZON", "000999"), 1);
       }},
      {"rate rows of a currency entry",
       [&] {
         booked("000102", "B01", {{"DNEM", "EUR"}});
         // Two batches, 60 and 40, make up the 100 of the entry; the row of FORMA 2 must go along
         // with those of FORMA 1.
         add("arfolyam", {{{"TAZON", "000102"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"ARF", "400"}, {"OSSZEG", "60"}},
                          {{"TAZON", "000102"}, {"FORMA", "1"}, {"DNEM", "EUR"}, {"ARF", "410"}, {"OSSZEG", "40"}},
                          {{"TAZON", "000102"}, {"FORMA", "2"}, {"DNEM", "EUR"}, {"ARF", "411"}}});
       },
       0, [&] { EXPECT_EQ(count("arfolyam", "TAZON", "000102"), 0); }},
      {"opening entry's year row",
       [&] {
         booked("000103", "V00", {{"KONYVTIPUS", "N"}});
         add("ev_azon", {{{"EV", "2025"}, {"JEL", "1"}, {"TAZON", "000103"}}, {{"EV", "2024"}, {"JEL", "2"}, {"TAZON", "000990"}}});
       },
       0, [&] {
         EXPECT_EQ(count("ev_azon", "TAZON", "000103"), 0);
         EXPECT_EQ(count("ev_azon", "TAZON", "000990"), 1);
       }},
      {"imported invoice",
       [&] {
         booked("000104", "E00", {{"SZAZON", "000007"}});
         // The tie runs through SZAZON, not TAZON: 000007 leads from the entry to one header row
         // and two item rows.
         add("v_szlafej", {{{"SZAZON", "000007"}, {"BIZSZAM", "K-7"}}});
         add("v_szlatet", {{{"SZAZON", "000007"}}, {{"SZAZON", "000007"}}});
       },
       0, [&] {
         EXPECT_EQ(count("v_szlafej", "SZAZON", "000007"), 0);
         EXPECT_EQ(count("v_szlatet", "SZAZON", "000007"), 0);
       }},
      {"advance base of a purchase invoice",
       [&] {
         // Here the link is the reference: the v_kul row of SZ-105 goes and that of SZ-999 stays.
         booked("000105", "S00", {{"HIVSZAM", "SZ-105"}, {"AFAMOD", "BB"}});
         add("v_kul", {{{"HIVSZAM", "SZ-105"}, {"ADOALAP", "100"}}, {{"HIVSZAM", "SZ-999"}, {"ADOALAP", "1"}}});
       },
       0, [&] {
         EXPECT_EQ(count("v_kul", "HIVSZAM", "SZ-105"), 0);
         EXPECT_EQ(count("v_kul", "HIVSZAM", "SZ-999"), 1);
       }},
      {"correcting entry: the reversed one may be changed again",
       [&] {
         // The entry deleted is 000107. Its ST_TT leads back to 000106, where STORNO and the note
         // naming 000107 must be emptied.
         booked("000106", "V00", {{"STORNO", "000107"}, {"NOTESZ", "Helyesbítő tétel azonosítója: 000107"}});
         booked("000107", "V00", {{"ST_TT", "000106"}, {"BIZTIP", "-"}});
       },
       1, [&] {
         EXPECT_EQ(field_of("tetel", "000106", "STORNO"), "");
         EXPECT_EQ(field_of("tetel", "000106", "NOTESZ"), "");
         EXPECT_TRUE(backend().ever_showed("A stornozott bizonylat azonosítója:000106"));
       }},
      {"reversed entry: its correcting entry keeps a link to nothing",
       [&] {
         // The opposite direction: 000108, the reversed entry, is deleted, and 000109 keeps its
         // ST_TT although no such entry exists any more.
         booked("000108", "V00", {{"STORNO", "000109"}});
         booked("000109", "V00", {{"ST_TT", "000108"}});
       },
       0, [&] { EXPECT_EQ(field_of("tetel", "000109", "ST_TT"), "000108"); }},
      {"exchange difference: the invoice loses its link",
       [&] {
         // The deleted entry is 000111, whose own ST_TT is empty, so the invoice can be found only
         // by its ARFTAZON.
         booked("000110", "E00", {{"DNEM", "EUR"}, {"ARFTAZON", "000111"}});
         booked("000111", "V00", {{"BIZTIP", "N"}, {"ST_TT", ""}});
       },
       0, [&] { EXPECT_EQ(field_of("tetel", "000110", "ARFTAZON"), ""); }},
      {"advance base of a cash purchase",
       [&] {
         booked("000112", "P00", {{"HIVSZAM", "P-112"}, {"AFAMOD", "IK"}});
         add("v_kul", {{{"HIVSZAM", "P-112"}, {"ADOALAP", "100"}}});
       },
       0, [&] { EXPECT_EQ(count("v_kul", "HIVSZAM", "P-112"), 0); }},
      {"a sales or general entry has no advance base of its own",
       [&] {
         // AFAMOD is BB as in the purchase case 000105; the journal V00 makes the difference, and
         // the v_kul row stays.
         booked("000113", "V00", {{"HIVSZAM", "V-113"}, {"AFAMOD", "BB"}});
         add("v_kul", {{{"HIVSZAM", "V-113"}, {"ADOALAP", "100"}}});
       },
       0, [&] { EXPECT_EQ(count("v_kul", "HIVSZAM", "V-113"), 1); }},
  };
  // The entries of each case are deleted in turn: the first id of each case.
  const std::vector<std::string> victims = {"000101", "000102", "000103", "000104", "000105",
                                            "000107", "000108", "000111", "000112", "000113"};
  // Cases and victims are paired by position, so a new case needs its id at the same place in both
  // lists. The sixth case, for example, books 000106 and 000107 and deletes 000107.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    cases[i].setup();
    delete_entry(victims[i], cases[i].messages);
    cases[i].check();
  }
}

TEST_F(BiztorlTest, EntryWithAnExchangeDifferenceWarnsAndKeepsIt) {
  booked("000120", "E00", {{"DNEM", "EUR"}, {"ARFTAZON", "000121"}});
  booked("000121", "V00", {{"BIZTIP", "N"}});
  delete_entry("000120", 1);
  EXPECT_TRUE(backend().ever_showed("A bizonylathoz lekönyvelt árfolyam különbözet tartozik. (000121)"));
  // Only the invoice was deleted; the difference entry remains booked after the warning.
  EXPECT_EQ(count("tetel", "TAZON", "000121"), 1);
}

TEST_F(BiztorlTest, DeletedCorrectingEntryLeavesTheReversedEntrysInvoiceAndAdvanceBase) {
  // A reversal copies the imported invoice and the reference into the correcting entry.
  booked("000130", "S00", {{"HIVSZAM", "SZ-130"}, {"AFAMOD", "BB"}, {"SZAZON", "000009"}, {"STORNO", "000131"}});
  // Both entries carry SZAZON 000009 and reference SZ-130, so deleting either one must first look
  // for another user of the shared rows.
  booked("000131", "S00", {{"HIVSZAM", "SZ-130"}, {"AFAMOD", "BB"}, {"SZAZON", "000009"}, {"ST_TT", "000130"}});
  add("v_szlafej", {{{"SZAZON", "000009"}}});
  add("v_kul", {{{"HIVSZAM", "SZ-130"}, {"ADOALAP", "100"}}});
  delete_entry("000131", 1);
  // 000130 still uses both rows at this point.
  EXPECT_EQ(count("v_szlafej", "SZAZON", "000009"), 1);
  EXPECT_EQ(count("v_kul", "HIVSZAM", "SZ-130"), 1);
  // The last entry leaning on them takes them along.
  delete_entry("000130");
  EXPECT_EQ(count("v_szlafej", "SZAZON", "000009"), 0);
  EXPECT_EQ(count("v_kul", "HIVSZAM", "SZ-130"), 0);
}

// The user confirmed the deletion of an entry that was not reversed; before the deletion takes
// the entry's lock another workstation reverses it. Deleting it now would leave the correcting
// entry pointing at nothing, so the deletion refuses and everything stays.
TEST_F(BiztorlTest, AnEntryReversedAfterTheCallerReadItIsNotDeleted) {
  booked("000150", "V00");
  // The caller's record is read here, before the other workspace writes STORNO.
  stand_on("000150");
  {
    // A second workspace plays the other workstation; its scope ends before the deletion starts.
    rt::dbf::Workspace other;
    rt::dbf::WorkArea& tetel = other.open(dir() / "tetel.dbf");
    tetel.index()->set_order(std::uint32_t{0});
    for (tetel.go_top(); !tetel.eof(); tetel.skip()) {
      if (rt::core::alltrim(tetel.get("TAZON").as_text()) != "000150") continue;
      // The write needs the record lock, and the unlock below leaves the record free for BIZTORL
      // to lock.
      ASSERT_TRUE(tetel.lock_record());
      tetel.put("STORNO", rt::core::Value(std::string("000151")));
      tetel.unlock();
      break;
    }
  }
  // Acknowledges the refusal message.
  backend().keys({rt::term::K_ENTER});
  EXPECT_FALSE(BIZTORL());
  EXPECT_TRUE(backend().ever_showed("A bizonylat stornozott, nem módosítható."));
  framework::DBCLOSE("TEST");
  EXPECT_EQ(count("tetel", "TAZON", "000150"), 1);
  EXPECT_EQ(count("tart", "TAZON", "000150"), 1);
  // The other workstation's change must survive the refused deletion.
  EXPECT_EQ(field_of("tetel", "000150", "STORNO"), "000151");
  EXPECT_EQ(turnover_mismatches(), std::vector<std::string>());
}

TEST_F(BiztorlTest, CashEntryUnlinksItsVoucherInThePettyCashFolder) {
  const std::filesystem::path folder = dir() / "hp";
  std::filesystem::create_directories(folder);
  make_table(folder, "HP_FEJ", {"X:C:1:0"}, {});
  // The desk codes 01 and 02 reappear in the names of the voucher tables, HPFEJ01 and HPFEJ02.
  make_table(folder, "PENZTAR", {"KOD:C:2:0", "NEV:C:20:0", "DNEM:C:3:0"},
             {{rt::core::Value(std::string("01")), rt::core::Value(std::string("Fő")), rt::core::Value(std::string("HUF"))},
              {rt::core::Value(std::string("02")), rt::core::Value(std::string("Bolt")), rt::core::Value(std::string("HUF"))}});
  make_table(folder, "HPFEJ01", {"SORSZAM:C:6:0", "TAZON:C:6:0"},
             {{rt::core::Value(std::string("1")), rt::core::Value(std::string("000777"))}});
  // Voucher 1 points at the entry to be deleted; voucher 2 points at another one and must keep its
  // link.
  make_table(folder, "HPFEJ02", {"SORSZAM:C:6:0", "TAZON:C:6:0"},
             {{rt::core::Value(std::string("1")), rt::core::Value(std::string("000140"))},
              {rt::core::Value(std::string("2")), rt::core::Value(std::string("000141"))}});
  // The first desk's table was cut short by the other program: passed over, left as it is.
  std::filesystem::resize_file(folder / "HPFEJ01.dbf", std::filesystem::file_size(folder / "HPFEJ01.dbf") - 3);
  // Measured after the cut, so an equal size at the end shows that the table was neither repaired
  // nor extended.
  const std::uintmax_t cut_size = std::filesystem::file_size(folder / "HPFEJ01.dbf");
  konyveles().hazipenztar = folder.string();
  entry("000140", "P00");
  line("tart", "000140", "381", 100);
  line("kov", "000140", "311", 100);
  delete_entry("000140");
  framework::KeepSelection keep;
  rt::dbf::WorkArea& vouchers = framework::NET_USE(folder / "HPFEJ02", false, "LOOK");
  // The first voucher must still be there with an empty TAZON, since only its link is removed; the
  // second is unchanged.
  vouchers.go_top();
  EXPECT_EQ(rt::core::alltrim(vouchers.get("TAZON").as_text()), "");
  vouchers.skip();
  EXPECT_EQ(vouchers.get("TAZON").as_text(), "000141");
  framework::close_area(vouchers.number());
  EXPECT_EQ(std::filesystem::file_size(folder / "HPFEJ01.dbf"), cut_size);
  // The extension is lowered first so that an index file named in capitals is caught as well.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_NE(rt::core::lower(e.path().extension().string()), ".cdx") << "no index file made there: " << e.path();
}

}  // namespace
}  // namespace posting::testing
