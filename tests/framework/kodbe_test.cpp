/*
 * Checks picking a code with F3, validating a typed code, filling drop-down lists and the
 * incremental key search in a browse. The fixture builds small code tables under a temporary
 * program folder and replaces the pickers with functions that record their call and return a
 * preset answer, so a test sets the answer, runs the code and compares the recorded calls with the
 * variable. A second fixture adds an indexed name table with a browse on it for the search tests.
 * Results shown to the user are read back from the screen cells, which hold code page 852 text.
 */
#include "framework/kodbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_fixture.h"
#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/listbox.h"
#include "framework/procedfok_menu.h"
#include "runtime/core/literal.h"
#include "runtime/core/names.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/codepage.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/term/keys.h"
#include "runtime/widgets/browse.h"

namespace framework {
namespace {

using namespace rt::core::literals;
using rt::core::Value;

//! A program folder whose etalon holds three code tables: AFAKULCS (with the withdrawn
//! rate "99"), IN, and SOK with 40 codes. Every picker is a test picker that writes down
//! how it was called and answers `answer`.
class KodbeTest : public testing::DataTest {
 protected:
  // The old folder is saved in the initializer list, before the body replaces it, so that the
  // destructor can restore it.
  KodbeTest() : old_program_folder_(program_folder()) {
    const auto etalon = dir() / "etalon";
    std::filesystem::create_directories(etalon);
    set_program_folder(dir());
    make_table(etalon, "kodtfej", {"TABLA:C:8:0", "HOSSZ:C:6:0"},
               {{Value("AFAKULCS"), Value("002030")}, {Value("IN"), Value("001010")}, {Value("SOK"), Value("003012")}},
               {{"tabla", "TABLA"}});
    std::vector<std::vector<Value>> rows{
        {Value("AFAKULCS"), Value("27"), Value("27%-os adókulcs"_852), num(1), Value(false)},
        {Value("AFAKULCS"), Value("05"), Value("5%-os kedvezményes"_852), num(2), Value(false)},
        {Value("AFAKULCS"), Value("99"), Value("Régi kulcs"_852), num(3), Value(true)},
        {Value("IN"), Value("N"), Value("Nem"), num(2), Value(false)},
        {Value("IN"), Value("I"), Value("Igen"), num(1), Value(false)},
    };
    for (int i = 1; i <= 40; ++i)
      rows.push_back({Value("SOK"), Value(rt::core::strzero(i, 3)), Value("tétel "_852 + std::to_string(i)), num(i),
                      Value(false)});
    // The order number is padded with zeros because the index key is text: "010" sorts after
    // "002", whereas a plain "10" would come before "2".
    make_table(etalon, "kodtabla", {"TABLA:C:8:0", "OA:C:10:0", "OB:C:40:0", "SORREND:N:3:0", "TOROLT:L:1:0"}, rows,
               {{"kod", "UPPER(TABLA)+UPPER(OA)"}, {"sorrend", "UPPER(TABLA)+STRZERO(SORREND,3)"}});
    install_pickers();
  }
  // The installed lambdas hold a pointer to this fixture, so they must be removed before it is
  // gone.
  ~KodbeTest() override {
    for (auto* e : std::initializer_list<EntryPointBase*>{&KODKIV, &KODKIV_SZAMLA, &PARTNERVALASZT, &KODKIV_ESEM,
                                                          &NAPLOVAL, &HIVATKOZASOK, &KODKIV_DNEM, &KODKIV_TEMASZAM,
                                                          &KODKIV_FIZMOD})
      uninstall(*e);
    set_program_folder(old_program_folder_);
  }

  static Value num(int n) { return Value::number(n, 0); }
  // Reads n cells from the screen and converts them, so that expected texts with letters and box
  // lines can be written as plain UTF-8 literals.
  static std::string cells_utf8(int row, int col, int n) {
    return rt::core::cp852_to_utf8(rt::term::screen().text(row, col, n));
  }
  template <class E>
  static void uninstall_as(EntryPointBase& e) {
    // A cast to the wrong type gives null and does nothing, which lets the caller try one type
    // after another.
    if (auto* p = dynamic_cast<E*>(&e)) p->uninstall();
  }
  // The base class pointer does not tell the entry point's type, so the known types are tried in
  // turn. An entry point of a type not tried here would stay installed.
  static void uninstall(EntryPointBase& e) {
    uninstall_as<decltype(KODKIV)>(e);
    uninstall_as<decltype(KODKIV_SZAMLA)>(e);
    uninstall_as<decltype(PARTNERVALASZT)>(e);
    uninstall_as<decltype(KODKIV_ESEM)>(e);
    uninstall_as<decltype(NAPLOVAL)>(e);
    uninstall_as<decltype(HIVATKOZASOK)>(e);
    uninstall_as<decltype(KODKIV_DNEM)>(e);
  }

  void install_pickers() {
    KODKIV.install([this](const std::string& t, int top, int bottom, const std::string& a, const std::string& p) {
      return note("KODKIV " + t + " " + std::to_string(top) + " " + std::to_string(bottom) + " " + a + " [" + p + "]");
    });
    KODKIV_SZAMLA.install([this](int m, int top, const std::string& a, const std::string& p) {
      return note("KODKIV_SZAMLA " + std::to_string(m) + " " + std::to_string(top) + " " + a + " [" + p + "]");
    });
    PARTNERVALASZT.install([this](int m, bool vsz, const std::string& p) {
      return note("PARTNERVALASZT " + std::to_string(m) + (vsz ? " .T." : " .F.") + " [" + p + "]");
    });
    // The first argument may be nil, so it is read as text only after the check.
    KODKIV_ESEM.install([this](const Value& esem, int m, const std::string& p) {
      return note("KODKIV_ESEM " + (esem.is_text() ? esem.as_text() : "NIL") + " " + std::to_string(m) + " [" + p +
                  "]");
    });
    NAPLOVAL.install([this](int m, const std::string& f) { return note("NAPLOVAL " + std::to_string(m) + " [" + f + "]"); });
    HIVATKOZASOK.install([this] { return note("HIVATKOZASOK"); });
    KODKIV_DNEM.install([this](int m, const std::string& p) { return note("KODKIV_DNEM " + std::to_string(m) + " [" + p + "]"); });
    KODKIV_TEMASZAM.install(
        [this](int m, const std::string& p) { return note("KODKIV_TEMASZAM " + std::to_string(m) + " [" + p + "]"); });
    KODKIV_FIZMOD.install(
        [this](int m, const std::string& p) { return note("KODKIV_FIZMOD " + std::to_string(m) + " [" + p + "]"); });
  }
  // Reads answer at the time of the call, so a test may change it after the pickers are installed.
  PickedCode note(std::string call) {
    calls.push_back(std::move(call));
    return answer;
  }

  std::vector<std::string> calls;
  // What the next picker call returns. Without a value it acts like leaving the picker with Esc.
  PickedCode answer = "NEW";

 private:
  rt::core::fs::Path old_program_folder_;
};

// ---- F3 ----------------------------------------------------------------------------------

TEST_F(KodbeTest, TheFieldNameChoosesThePickerAndTheChoiceLandsInTheVariable) {
  // The field name alone selects the picker and its fixed arguments, in upper or lower case. The
  // journal fields pass an empty text although the variable holds old.
  struct Case {
    const char* field;
    const char* call;  // "" when F3 does nothing
  };
  const Case cases[] = {
      {"mafak", "KODKIV AFAKULCS 3 0 B [old]"},        {"TAFAK", "KODKIV AFAKULCS 3 0 B [old]"},
      {"_afamod1", "KODKIV AFAKAT 3 0 B [old]"},       {"_IMPORT", "KODKIV IMPORT 3 0 B [old]"},
      {"_irsz", "KODKIV IRSZ 3 0 B [old]"},            {"_ORSZAGKOD", "KODKIV ORSZAGK 3 0 B [old]"},
      {"SZLA_K", "KODKIV_SZAMLA 3 0 B [old]"},         {"MUN_PART", "PARTNERVALASZT 1 .T. [old]"},
      {"KKOD", "KODKIV_ESEM V 1 [old]"},               {"_NAPLO", "NAPLOVAL 1 []"},
      {"__NAPLO", "NAPLOVAL 1 []"},                    {"_HIVSZAM", "HIVATKOZASOK"},
      {"_dnem", "KODKIV_DNEM 1 [old]"},                {"_TEMA", "KODKIV_TEMASZAM 1 [old]"},
      {"_FIZMOD", "KODKIV_FIZMOD 1 [old]"},            {"NEV", ""},
      {"", ""},
  };
  // These two names sit in an outer scope, as a form would provide them, and are picked up from
  // there: KODBE_VSZ shows as .T. in the PARTNERVALASZT call and KODBE_ESEM as V in the
  // KODKIV_ESEM call.
  rt::core::NameScope form;
  form.bind("KODBE_VSZ", Value(true));
  form.bind("KODBE_ESEM", Value("V"));
  for (const Case& c : cases) {
    calls.clear();
    // A new scope for every case keeps the variable of the previous one from being found.
    rt::core::NameScope scope;
    // KODBE gets just the name and has to find this variable through the scope; the reference lets
    // the test see what was written.
    Value& var = scope.bind(c.field, Value("old"));
    KODBE(c.field);
    if (*c.call) {
      ASSERT_EQ(calls, std::vector<std::string>{c.call}) << c.field;
      EXPECT_EQ(var.as_text(), "NEW") << c.field;
    } else {
      EXPECT_TRUE(calls.empty()) << c.field;
      EXPECT_EQ(var.as_text(), "old") << c.field;
    }
  }
}

TEST_F(KodbeTest, EscInThePickerLeavesTheFieldAndAnEmptyJournalIsNoChoice) {
  rt::core::NameScope scope;
  Value& dnem = scope.bind("_DNEM", Value("HUF"));
  answer.reset();
  KODBE("_dnem");
  EXPECT_EQ(dnem.as_text(), "HUF");

  Value& naplo = scope.bind("_NAPLO", Value("B1"));
  // Blanks are a returned choice, unlike the missing value above, yet the journal field has to
  // keep B1.
  answer = "  ";
  KODBE("_NAPLO");
  EXPECT_EQ(naplo.as_text(), "B1");
}

TEST_F(KodbeTest, AListGivenDirectlyGoesToTheCodeTablePickerAndFillsTheValue) {
  Value v("I");
  // Without a field name the value comes through the pointer and the list name is passed on as
  // written, in lower case.
  KODBE({}, &v, "in");
  EXPECT_EQ(calls, std::vector<std::string>{"KODKIV in 3 0 B [I]"});
  EXPECT_EQ(v.as_text(), "NEW");
}

// The first F3 falls on nev, which has no picker, and Enter moves on; the second F3 falls on _dnem
// and fetches EUR, and the last Enter ends the form. So exactly one call is recorded.
TEST_F(KodbeTest, F3InAFormPicksByTheFieldsNameAndOnOtherFieldsDoesNothing) {
  Form form;
  Value dnem("HUF");
  Value nev("Kis Pál"_852);
  form.field(3, 2, "Név:"_852, nev).name("nev");
  form.field(4, 2, "Devizanem:", dnem).name("_dnem");
  answer = "EUR";
  // Has to come before GENERAL_READ, which consumes the queued keys.
  bind_kodbe_f3(true);
  backend().keys({rt::term::K_F3, rt::term::K_ENTER, rt::term::K_F3, rt::term::K_ENTER});
  GENERAL_READ(form.gets());
  EXPECT_EQ(calls, std::vector<std::string>{"KODKIV_DNEM 1 [HUF]"});
  EXPECT_EQ(dnem.as_text(), "EUR");
  EXPECT_EQ(nev.as_text(), "Kis Pál"_852);
  EXPECT_EQ(rt::term::input().key_handler(rt::term::K_F3), nullptr) << "the form unbinds F3";
}

// ---- The code check ---------------------------------------------------------------------

TEST_F(KodbeTest, KodgetChecksTheCodeInBothModes) {
  struct Case {
    const char* mode;
    const char* list;
    const char* code;
    bool valid;
  };
  const Case cases[] = {
      {"I", "AFAKULCS", "27", true},  {"I", "afakulcs", "05", true}, {"N", "in", "i", true},
      {"I", "AFAKULCS", "2", false},  {"I", "AFAKULCS", "", false},  {"N", "AFAKULCS", "  ", true},
      {"I", "AFAKULCS", "99", false}, {"N", "AFAKULCS", "99", false}, {"I", "NINCS", "27", false},
  };
  KODKIV.uninstall();  // a list without a picker just fails
  for (const Case& c : cases) {
    Value code(c.code);
    EXPECT_EQ(KODGET(c.mode, std::nullopt, code, c.list), c.valid) << c.mode << " " << c.list << " [" << c.code << "]";
    // With KODKIV installed, a refused code would have been overwritten with NEW; here it has to
    // stay as typed.
    EXPECT_EQ(code.as_text(), c.code);
  }
}

// The outer owner has the table open with its own order, position and no filter. KODGET needs a
// different view of the same table, so all three are compared after the call.
TEST_F(KodbeTest, KodgetLeavesAnOpenCodeTableAsItFoundIt) {
  OwnerScope outer("OUTER");
  rt::dbf::WorkArea& kodtabla = outer.open("kodtabla", dir() / "etalon");
  area_index(kodtabla).set_order("sorrend");
  kodtabla.go_to(3);  // the withdrawn rate, which KODGET's filter hides
  Value code("27");
  EXPECT_TRUE(KODGET("I", std::nullopt, code, "AFAKULCS"));
  EXPECT_EQ(kodtabla.recno(), 3u);
  EXPECT_EQ(area_index(kodtabla).order_name(), "SORREND");
  EXPECT_EQ(area_index(kodtabla).filter_text(), "");
}

TEST_F(KodbeTest, KodgetWritesTheNameOrBlanksBesideTheField) {
  auto& s = rt::term::screen();
  Value code("27");
  // The place is given as row, column and width, where width 0 means the whole name.
  ASSERT_TRUE(KODGET("I", CodeNamePlace{5, 10, 0}, code, "AFAKULCS"));
  EXPECT_EQ(s.text(5, 10, 16), "27%-os adókulcs "_852);
  code = Value("05");
  ASSERT_TRUE(KODGET("I", CodeNamePlace{6, 10, 3}, code, "AFAKULCS"));
  // Width 3 cuts the name to "5%-"; the fourth cell stays blank.
  EXPECT_EQ(s.text(6, 10, 4), "5%- ");

  // The row is filled with x first, so that the number of cells blanked can be seen: 40, the
  // length of OB, leaves five of the 45. With width 4 below, six of ten remain.
  s.say(7, 10, std::string(45, 'x'));
  code = Value("");
  ASSERT_TRUE(KODGET("N", CodeNamePlace{7, 10, 0}, code, "AFAKULCS"));
  EXPECT_EQ(s.text(7, 10, 45), std::string(40, ' ') + "xxxxx") << "as wide as the name field";
  s.say(8, 10, std::string(10, 'x'));
  ASSERT_TRUE(KODGET("N", CodeNamePlace{8, 10, 4}, code, "AFAKULCS"));
  EXPECT_EQ(s.text(8, 10, 10), "    xxxxxx");
}

// The picker's choice is stored, yet the same call still returns false; the new code is judged by
// the next one. That second call finds 27 valid and opens no picker, so the count stays at 1.
TEST_F(KodbeTest, AnInvalidCodeOpensThePickerAndThePickedCodePassesNextTime) {
  Value code("");
  answer = "27";
  EXPECT_FALSE(KODGET("I", std::nullopt, code, "AFAKULCS"));
  EXPECT_EQ(calls, std::vector<std::string>{"KODKIV AFAKULCS 3 0 B []"});
  EXPECT_EQ(code.as_text(), "27");
  EXPECT_TRUE(KODGET("I", std::nullopt, code, "AFAKULCS"));
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(KodbeTest, KodgetAsTheValidOfAFormField) {
  Form form;
  // Two blanks are not a valid code in mode I, so the first Enter is certain to fail.
  Value afa("  ");
  form.field(3, 2, "ÁFA:"_852, afa).name("MAFAK").valid([](rt::widgets::Get& g) {
    return KODGET("I", CodeNamePlace{3, 20, 0}, g, "AFAKULCS");
  });
  answer = "05";
  // The first Enter fails and opens the picker; the second passes with the picked code.
  backend().keys({rt::term::K_ENTER, rt::term::K_ENTER});
  GENERAL_READ(form.gets());
  EXPECT_EQ(afa.as_text(), "05");
  EXPECT_TRUE(backend().shows("5%-os kedvezményes"));
}

// ---- Drop-down lists ---------------------------------------------------------------------

//! What LB_FELT fills, kept from call to call as a form keeps it.
struct DropDown {
  // items holds the names to show and pairs the code with its name; both run in the same row
  // order.
  std::vector<std::string> items;
  std::vector<CodePair> pairs;
  // index is the chosen row counted from 1. bottom and right are worked out by LB_FELT from the
  // top, the left edge and the contents.
  int index = 0, bottom = 0, right = 0;
  void fill(std::string_view list, std::string_view code, int top, int left) {
    LB_FELT(list, items, pairs, code, index, top, left, bottom, right);
  }
};

// Rows come by order number, so 27, 05 and 99 take the places 1, 2 and 3. For top 4 and three rows
// the bottom is 4 + 2 + 3 = 9; the right edge is 31 columns, the padded width of a name, past the
// left one.
TEST_F(KodbeTest, LbFeltFillsTheListWithWithdrawnRowsAndSizesIt) {
  DropDown d;
  d.fill("afakulcs", "99", 4, 10);
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.pairs[2], CodePair("99", rt::core::padr("Régi kulcs"_852, 31)));
  EXPECT_EQ(d.items[0], rt::core::padr("27%-os adókulcs"_852, 31));
  EXPECT_EQ(d.index, 3) << "a withdrawn code is offered";
  EXPECT_EQ(d.bottom, 4 + 2 + 3);
  EXPECT_EQ(d.right, 10 + 31);

  std::string code = "99";
  bool changed = false;
  EXPECT_TRUE(LB_KOD(1, code, d.pairs, changed));
  EXPECT_EQ(code, "27");
  EXPECT_TRUE(changed);
  // LB_KOD sets the flag on a change but does not clear it otherwise, so it is reset here to make
  // the second call tell something.
  changed = false;
  EXPECT_TRUE(LB_KOD(1, code, d.pairs, changed));
  EXPECT_FALSE(changed);

  // A filled list is kept; an unknown code stands on the first row.
  d.fill("AFAKULCS", "xx", 4, 10);
  EXPECT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.index, 1);
}

// Forty rows would need a bottom of 10 + 2 + 40, so the height is cut to 17 and the bottom becomes
// 27. The chosen row is still 40, as the list itself is complete.
TEST_F(KodbeTest, ADropDownOfFortyCodesIsSeventeenRowsTall) {
  DropDown d;
  d.fill("SOK", "040", 10, 5);
  ASSERT_EQ(d.items.size(), 40u);
  EXPECT_EQ(d.index, 40);
  EXPECT_EQ(d.pairs[0].first, "001");
  EXPECT_EQ(d.bottom - 10, 17);
  // Opened below its line, the list box over these coordinates takes 17 rows of the screen.
  HBListBox box(10, 5, d.bottom, d.right, true);
  for (const auto& [code, name] : d.pairs) box.AddItem(name, code);
  box.SELECT(d.index);
  box.Open();
  // Counts the rows whose cell in the box's left column is not blank, from the line below the
  // field to the end of the screen.
  int rows = 0;
  for (int row = 11; row <= 44; ++row)
    if (rt::term::screen().text(row, 5, 1) != " ") ++rows;
  EXPECT_EQ(rows, 17);
  // Never below the last row of the screen.
  d.fill("SOK", "040", 35, 5);
  // 35 + 17 would be 52, so the bottom is held at 44.
  EXPECT_EQ(d.bottom, 44);
}

// ---- Incremental key search --------------------------------------------------------------

//! A browse of NEV over `lista` (ordered by upper-cased name) at rows 2..11, columns 2..20.
class KeySearchTest : public KodbeTest {
 protected:
  // Opens the table, chooses its order and goes to the first record before the browse is built
  // over it. The browse is drawn last, once its column, its table and its position data are in
  // place.
  KeySearchTest() {
    std::vector<std::vector<Value>> rows;
    for (const char* n : {"alma", "banan", "barack", "citrom", "dinnye", "eper", "füge", "gesztenye", "körte",
                          "málna", "narancs", "szilva", "szőlő"})
      rows.push_back({Value(rt::core::utf8_to_cp852(n))});
    make_table(dir(), "lista", {"NEV:C:12:0"}, rows, {{"nev", "UPPER(NEV)"}});
    DBOPEN("TEST", "lista", dir());  // closed with everything by the fixture
    area_ = &current_area();
    area_index(*area_).set_order("nev");
    area_->go_top();
    browse_.emplace(2, 2, 11, 20);
    rt::widgets::BrowseColumn column;
    // The column reads the table's current record whenever a cell is drawn, so the browse has to
    // move the table along with its rows.
    column.value = [this] { return area_->get("NEV"); };
    column.width = 12;
    browse_->add_column(std::move(column));
    attach_table(*browse_, *area_);
    const TablePosition at = table_position(*area_);
    browse_->cargo = BrowseCargo::for_table(at.position, at.count);
    browse_->stabilize();
  }
  // The name under the table's current record, without the padding of the field, in UTF-8 for
  // comparing with literals.
  std::string current() { return rt::core::rtrim(rt::core::cp852_to_utf8(area_->get("NEV").as_text())); }
  // The pointer is followed unchecked, which holds because the constructor has put a BrowseCargo
  // into the browse.
  BrowseCargo& cargo() { return *browse_cargo(*browse_); }

  // Points at the area opened by DBOPEN and does not own it.
  rt::dbf::WorkArea* area_ = nullptr;
  // Optional because the browse can be built only in the constructor's body, after the table is
  // open.
  std::optional<rt::widgets::Browse> browse_;
};

// Each key is upper-cased and added to the text if some record starts with the longer text. B
// finds banan, BAR finds barack, third of 13; BARX finds nothing, so text and record stay. F3 is
// not a character and changes nothing.
TEST_F(KeySearchTest, KeysNarrowTheSearchAndAMissKeepsTextAndRecord) {
  std::string text;
  KULCSKERES(*browse_, *area_, text, 'b');
  EXPECT_EQ(text, "B");
  EXPECT_EQ(current(), "banan");
  KULCSKERES(*browse_, *area_, text, 'a');
  KULCSKERES(*browse_, *area_, text, 'r');
  EXPECT_EQ(text, "BAR");
  EXPECT_EQ(current(), "barack");
  EXPECT_EQ(cargo().position, 3);
  EXPECT_EQ(cargo().count, 13);
  KULCSKERES(*browse_, *area_, text, 'x');
  EXPECT_EQ(text, "BAR");
  EXPECT_EQ(current(), "barack");
  KULCSKERES(*browse_, *area_, text, rt::term::K_F3);
  EXPECT_EQ(text, "BAR");
  // The search field under the key column shows the text on its line.
  EXPECT_EQ(cells_utf8(12, 2, 13), "BAR──────────");

  text = "SZ";  // the caller shortened the text; no key searches again
  // No key means that the text is searched for as it stands.
  KULCSKERES(*browse_, *area_, text, std::nullopt);
  EXPECT_EQ(current(), "szilva");
  // The found record comes to the top row of the browse.
  EXPECT_EQ(browse_->row_pos(), browse_->row_count() - 2) << "too few rows below it: the rows above fill the browse";
  KULCSKERES(*browse_, *area_, text, 0x8B);  // "ő"
  EXPECT_EQ(current(), "szőlő");
  EXPECT_EQ(cargo().position, 13);
}

// By default the text goes to row 12, just under the browse that ends at row 11; the look can name
// another row.
TEST_F(KeySearchTest, AnEmptyTextShowsBarsAndAPipeOnlyTheLine) {
  KULCSKIIR(*browse_, "");
  EXPECT_EQ(cells_utf8(12, 2, 13), "||───────────");
  KULCSKIIR(*browse_, "|", KeySearchLook{.row = 14});
  EXPECT_EQ(cells_utf8(14, 2, 13), "─────────────");
}

// The search keys of a browse loop: what each does to the text, the record and the loop.
TEST_F(KeySearchTest, TheLoopsSearchKeysShortenClearAndExtendTheText) {
  std::string text;
  // Replaces the single line that fills the rest of the search field with a double one.
  const KeySearchLook double_line{.line_char = 0xCD};
  EXPECT_EQ(key_search_key(*browse_, *area_, text, 's', {}, double_line), KeyOutcome::handled);
  EXPECT_EQ(key_search_key(*browse_, *area_, text, 'z', {}, double_line), KeyOutcome::handled);
  EXPECT_EQ(key_search_key(*browse_, *area_, text, 0x8B, {}, double_line), KeyOutcome::handled);
  EXPECT_EQ(text, "SZŐ"_852);
  EXPECT_EQ(current(), "szőlő");
  EXPECT_EQ(cells_utf8(12, 2, 13), "SZŐ══════════");

  // Moves from szőlő to szilva, one record up, while the text still says SZŐ.
  browse_->up();  // the user moves away from the found record
  browse_->stabilize();
  EXPECT_EQ(key_search_key(*browse_, *area_, text, rt::term::K_BS, {}, double_line), KeyOutcome::handled);
  EXPECT_EQ(text, "SZ");
  EXPECT_EQ(current(), "szilva") << "Backspace only shortens: the record stays";
  EXPECT_EQ(cells_utf8(12, 2, 13), "SZ═══════════");
  // Two of the three presses empty SZ and the third meets an empty text. No look is passed, so the
  // field returns to the single line.
  for (int i = 0; i < 3; ++i) key_search_key(*browse_, *area_, text, rt::term::K_BS);
  EXPECT_EQ(text, "") << "Backspace on an empty text leaves it empty";
  EXPECT_EQ(cells_utf8(12, 2, 13), "||───────────");

  text = "SZ";
  // A click drops the search text but is still reported as ignored, because the loop has its own
  // work to do with it.
  EXPECT_EQ(key_search_key(*browse_, *area_, text, K_BROWSE_CLICK), KeyOutcome::ignored)
      << "the loop still moves to the clicked row";
  EXPECT_EQ(text, "");
  // 31 and 256 lie just outside the range 32 to 255 and must not be taken for characters, just
  // like the function and arrow keys.
  for (int key : {rt::term::K_F3, rt::term::K_DOWN, 256, 31}) {
    text = "B";
    EXPECT_EQ(key_search_key(*browse_, *area_, text, key), KeyOutcome::ignored) << key;
    EXPECT_EQ(text, "B") << key;
  }
}

// The text is compared with the rows as written and, if that fails, with the rows in upper case. C
// finds Cekla at 4 directly; CI fits no row as written, but citrom becomes CITROM and is found at
// 5. A miss such as CIQ changes neither text nor position.
TEST_F(KeySearchTest, AnArrayBrowseFindsTheFirstRowThatStartsWithTheText) {
  const std::vector<std::string> column{"alma", "Banan", "bab", "Cekla", "citrom"};
  rt::widgets::Browse b(2, 40, 8, 60);
  rt::widgets::BrowseColumn col;
  // Positions count from 1 and the vector from 0, hence the subtraction.
  col.value = [&] { return Value(column[static_cast<std::size_t>(browse_cargo(b)->position - 1)]); };
  col.width = 10;
  b.add_column(std::move(col));
  b.cargo = BrowseCargo::for_array(static_cast<long long>(column.size()));
  browse_cargo(b)->key_column = 1;
  attach_array(b);
  b.stabilize();
  std::string text;
  KULCSKERES(b, text, 'b', column);
  EXPECT_EQ(text, "B");
  EXPECT_EQ(browse_cargo(b)->position, 2) << "as written first";
  // The search does not start over by itself; the caller has to empty the text, or the c would be
  // added to B.
  text.clear();
  KULCSKERES(b, text, 'c', column);
  EXPECT_EQ(browse_cargo(b)->position, 4);
  KULCSKERES(b, text, 'i', column);
  EXPECT_EQ(text, "CI");
  EXPECT_EQ(browse_cargo(b)->position, 5) << "upper-cased when nothing starts with it as written";
  KULCSKERES(b, text, 'q', column);
  EXPECT_EQ(text, "CI");
  EXPECT_EQ(browse_cargo(b)->position, 5);
  MAKESTABLE(b, 5, 1, nullptr);
  EXPECT_EQ(browse_cargo(b)->position, 1);
}

}  // namespace
}  // namespace framework
