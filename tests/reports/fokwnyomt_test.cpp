// Lists printed through the real WTABLANYOMT with the printer and folder chosen by keys on
// the headless screen, read back with poppler's tools; the grid of a list on the recording
// device (widths, page breaks, colours, toner saving, number texts); the manual.
#include "reports/fokwnyomt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../runtime/print/cups_fixture.h"
#include "docout/entry_points.h"
#include "docout/tprinterbase.h"
#include "docout/win32prn.h"
#include "framework/inifile.h"
#include "framework/kvtables.h"
#include "report_fixture.h"
#include "reports/fokrtf.h"
#include "reports/foktablakez.h"
#include "runtime/core/date.h"
#include "runtime/os/folders.h"
#include "runtime/core/literal.h"
#include "runtime/term/keys.h"
#include "services/ujfokpr_lista.h"
#include "services/ujfokpr_listabeall.h"
#include "unrtf_reading.h"
#include "vat/entry_points.h"

namespace reports {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using rt::print::Op;
using testing::Heading;
using testing::Layout;
namespace fs = std::filesystem;
namespace keys = rt::term;

// The probe mixes accented Hungarian letters with ő and ű in both cases. Latin-1 has no ő or ű, so
// a wrong conversion between code page 852, UTF-8 and the PDF's font shows at once when the text
// is read back.
const char* const kProbe = "Árvíztűrő tükörfúrógép ŐŰ őű";

// A name, a net and a gross amount (two "N" columns of screen width 18), a date.
const Layout kList{.code = "PROBA",
                   .tipus = "CNND",
                   .hossz = "030015015008",
                   .tizedes = "0220",
                   .meret = "030018018010"};
// The "NY" text is expected to end up in HEADER1 after a printing, and the codes from "2A" to "2D"
// caption columns A to D. The tests search the output for these texts, so a changed caption has to
// be changed in the checks too.
const std::vector<Heading> kHeadings = {{"XX", 0, "Próbalista"},   {"NY", 0, "Nyomtatott próba"},
                                        {"2A", 0, "Megnevezés"},   {"2B", 0, "Nettó"},
                                        {"2C", 0, "Bruttó"},       {"2D", 0, "Dátum"}};

// Sets up one run of a printing: fixed date, output folder, HOME and list state, which the
// printing reads from process-wide places. A test opens a report, fills rows, queues the keys with
// feed() and then calls the printing function, which takes its answers from that queue.
class ListPrintTest : public testing::ReportTest {
 protected:
  // The day is pinned so that the date printed on the pages can be compared as text. The clock
  // time stays free, which is why the check of the footer accepts any digits for hours and
  // minutes.
  ListPrintTest() : today_(rt::core::date_from_ymd(2026, 12, 15)) {
    docout::install_entry_points();
    vat::install_entry_points();
    program_folder_here();
    make_table(dir(), "info", {"NEV:C:20", "TARTALOM:C:254"}, {}, {{"info", "upper(nev)"}});
    fs::create_directories(out());
    // The old HOME is copied into a string before setenv replaces it, because the pointer from
    // getenv need not stay valid after the change. With HOME at the output folder, a folder
    // chooser that starts at home stands in the right place and F10 alone takes it.
    if (const char* h = std::getenv("HOME")) saved_home_ = h;
    ::setenv("HOME", out().c_str(), 1);
    framework::ui_state().company_name = "Próba Kft."_852;
    // HEADER2, HEADER3 and LISTAVEGE belong to list state shared within the process, and a test
    // that sets them does not set them back. The clearing here keeps them from reaching the next
    // test's pages.
    services::clear_list_lines();
  }
  ~ListPrintTest() override {
    // ListGridTest's printer() sets a fixed PDF folder for the whole process. False takes that
    // setting back, so that a later test gets its folder question again.
    docout::SETPDFPATH(Value(false));
    // An engaged optional means HOME existed before, even if empty, and its value is put back.
    // Otherwise the variable is removed, as it was not there to begin with.
    if (saved_home_)
      ::setenv("HOME", saved_home_->c_str(), 1);
    else
      ::unsetenv("HOME");
  }

  fs::path out() const { return dir() / "kimenet"; }

  //! Rows of the list: `n` ordinary ones, the probe row first.
  //! `cell_info` "5555" shades every cell, so that each cell's fill shows where it lies.
  void fill_rows(int n, int row_info_at = 0, const std::string& cell_info = {}) {
    // Values follow from i, so a row can be found by its texts. Row 1 has the net amount
    // 1234568.50, the gross 1000.25 and the date 2026.02.02. The month 1 + i % 12 stays in 1..12
    // and the day 1 + i % 28 in 1..28, so any i gives a date that exists.
    for (int i = 1; i <= n; ++i) {
      RowSpec line_row;
      line_row.cell_info = cell_info;
      // Counting starts at 1, so the default 0 for row_info_at marks no row.
      if (i == row_info_at) line_row.row_info = 1;
      TABLASOR(line_row);
      ADATBEIR("A", text(i == 1 ? kProbe : "Tétel " + std::to_string(i)));
      ADATBEIR("B", Value::number(1234567.5 + i, 2));
      ADATBEIR("C", Value::number(1000.25 * i, 2));
      ADATBEIR("D", Value::date(rt::core::date_from_ymd(2026, 1 + i % 12, 1 + i % 28)));
    }
  }

  // The keys must be queued before the call that opens the dialogs, since that call does not
  // return until they are answered. Their order has to match the order of the questions.
  void feed(std::initializer_list<int> k) { backend().keys(std::vector<int>(k)); }

  fs::path manual_pdf() const { return out() / "felhasznaloi_kezikonyv.pdf"; }
  //! Prints the manual into the output folder with the keys a user presses; the PDF's text.
  std::string print_manual() {
    // With a folder kept under "ms_pdf" the printing offers it instead of sending the user through
    // the folder chooser. Two Enters are then enough: one for the offered folder, one for the
    // closing message.
    framework::INFOKEZEL("ms_pdf", rt::core::utf8_to_cp852(out().string()));
    feed({keys::K_ENTER, keys::K_ENTER});
    WFKONYV("felhasznaloi_kezikonyv");
    EXPECT_TRUE(backend().ever_showed("Nyomtatásra elküldve."));
    EXPECT_TRUE(fs::exists(manual_pdf()));
    // The final dash sends the text to standard output, and -layout keeps texts that stand side by
    // side on one line.
    return vorn_test::run_output("pdftotext -layout '" + manual_pdf().string() + "' -");
  }

  // The print job's name serves as the file name too. It is in code page 852, so pdf() converts it
  // to UTF-8 before building a path, while checks against strings inside the program use it as it
  // is.
  std::string document() const { return rt::core::alltrim(services::NYOMTSORNEV(kList.code)); }
  fs::path pdf() const { return out() / (rt::core::cp852_to_utf8(document()) + ".pdf"); }

 private:
  // Held as a member so that the fixed date lasts through the whole test body and ends with the
  // fixture.
  rt::core::FixedToday today_;
  std::optional<std::string> saved_home_;
};

// Covers the whole way from the keys to the finished file, then a second printing over the first.
// 120 rows are enough to fill at least three portrait pages, so repeated headings and page numbers
// can be checked.
TEST_F(ListPrintTest, APrintedListLandsInTheChosenFolderAndReadsBackLetterForLetter) {
  open_report(kList, kHeadings);
  fill_rows(120);
  services::lista_state().HEADER2 = "Második fejléc"_852;
  services::lista_state().HEADER3 = "Harmadik fejléc"_852;
  services::lista_state().LISTAVEGE = "Záró szöveg a lista végén."_852;
  // The PDF printer, the only one, is taken without a list; "Mappát választ", the folder
  // chooser at home (the output folder) taken with F10, then the message.
  feed({keys::K_ENTER, keys::K_F10, keys::K_ENTER});
  WTABLANYOMT();
  EXPECT_FALSE(backend().ever_showed("Válasszon nyomtatót"));
  EXPECT_TRUE(backend().ever_showed("Nyomtatásra elküldve."));
  ASSERT_TRUE(fs::exists(pdf())) << pdf();
  EXPECT_EQ(services::lista_state().HEADER1, "Nyomtatott próba"_852);  // left filled in
  // Printing moves between several tables, and the caller expects to find its list table selected
  // again afterwards.
  EXPECT_EQ(rt::dbf::workspace().current()->alias(), "TABLA");

  const std::string info = vorn_test::run_output("pdfinfo '" + pdf().string() + "'");
  const int pages = std::stoi(vorn_test::pdfinfo_field(info, "Pages"));
  EXPECT_GE(pages, 3);
  // A4 is 210 by 297 mm, which is 595.28 by 841.89 points. The pattern fixes the whole points and
  // leaves the decimals open.
  EXPECT_TRUE(std::regex_search(vorn_test::pdfinfo_field(info, "Page size"), std::regex("^595\\.\\d+ x 841\\.\\d+ pts \\(A4\\)")))
      << info;
  const std::string fonts = vorn_test::run_output("pdffonts '" + pdf().string() + "'");
  // pdffonts prints yes/no columns for embedding, subsetting and the Unicode map, and the pattern
  // wants two neighbouring yes entries. The dot does not match a line end, so they have to stand
  // on the Liberation Serif line itself.
  EXPECT_TRUE(std::regex_search(fonts, std::regex("LiberationSerif\\S*\\s.*yes\\s+yes"))) << fonts;

  const std::string text = vorn_test::run_output("pdftotext -layout '" + pdf().string() + "' -");
  EXPECT_NE(text.find("Próba Kft."), std::string::npos);
  EXPECT_NE(text.find("Nyomtatott próba"), std::string::npos);
  EXPECT_NE(text.find("Második fejléc"), std::string::npos);
  EXPECT_NE(text.find("Harmadik fejléc"), std::string::npos);
  EXPECT_NE(text.find(kProbe), std::string::npos);
  // Net amount of row 1, 1234567.5 + 1, with blanks between the thousands and two decimals. The
  // next check is the date of the same row.
  EXPECT_NE(text.find("1 234 568.50"), std::string::npos);
  EXPECT_NE(text.find("2026.02.02"), std::string::npos);
  EXPECT_NE(text.find("[Vorn program]"), std::string::npos);
  EXPECT_NE(text.find("Záró szöveg a lista végén."), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("2026\\.12\\.15 \\(\\d\\d:\\d\\d\\)")));
  // Every page has its heading, the column headings and its number.
  std::size_t from = 0;
  for (int page = 1; page <= pages; ++page) {
    // pdftotext ends a page with a form feed. When none follows, find gives npos and min turns it
    // into the end of the text, so the last page is cut correctly either way.
    const std::size_t end = std::min(text.find('\f', from), text.size());
    const std::string one = text.substr(from, end - from);
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_NE(one.find("Próba Kft."), std::string::npos);
    EXPECT_NE(one.find("Megnevezés"), std::string::npos);
    EXPECT_NE(one.find("Bruttó"), std::string::npos);
    // The word boundary keeps the number 1 from being satisfied by a page numbered 10 or 12.
    EXPECT_TRUE(std::regex_search(one, std::regex("lapszám:\\s*" + std::to_string(page) + "\\b")));
    from = end + 1;
  }

  // Again, landscape: the folder is offered as kept; the older file gives way to the new one.
  rt::dbf::WorkArea& fej = area("TABLAFEJ");
  // Only the orientation in the list's heading table changes; rows and headings stay as they are.
  // The second printing therefore has the same job name and the same target file.
  fej.put("LANDSCAPE", Value(true));
  fej.unlock();
  // One key fewer than the first time: the folder chosen then is now offered, so F10 is not
  // needed.
  feed({keys::K_ENTER, keys::K_ENTER});
  WTABLANYOMT();
  const std::string wide = vorn_test::run_output("pdfinfo '" + pdf().string() + "'");
  EXPECT_TRUE(std::regex_search(vorn_test::pdfinfo_field(wide, "Page size"), std::regex("^841\\.\\d+ x 595\\.\\d+ pts \\(A4\\)")))
      << wide;
  // Comparing the whole folder listing shows two things together: the second PDF took the place of
  // the first, and no temporary file was left beside it.
  EXPECT_EQ(vorn_test::files_in(out()), std::vector<std::string>{pdf().filename().string()});
}

TEST_F(ListPrintTest, ThePdfPrinterWithoutAFolderAsksForTheFileAndEscWritesNothing) {
  open_report(kList, kHeadings);
  fill_rows(3);
  std::optional<rt::widgets::FileChooserSpec> asked;
  std::vector<fs::path> answer;
  const docout::PdfFileChooser old = docout::pdf_file_chooser();
  // The file chooser is a replaceable hook shared by the process, so a lambda can stand in for the
  // dialog. It notes what was asked and hands back the current content of answer; an empty list
  // plays the part of Esc.
  docout::pdf_file_chooser() = [&](rt::widgets::FileChooserSpec& request) {
    asked = request;
    return answer;
  };
  // Esc in the folder question: the PDF printer asks for the file; Esc there too.
  feed({keys::K_ESC});
  WTABLANYOMT();
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->start_folder, rt::os::documents_folder());
  // The proposed name is compared in the program's own code page, hence document() without a
  // conversion to UTF-8.
  EXPECT_EQ(asked->file_name, document() + ".pdf");
  EXPECT_FALSE(backend().ever_showed("Nyomtatásra elküldve."));
  EXPECT_TRUE(vorn_test::files_in(out()).empty());
  // A file chosen there is written.
  answer = {out() / "sajat.pdf"};
  // The lambda holds answer by reference, so the assignment above changes what the second run
  // gets. Esc declines the folder again and Enter closes the message that now appears.
  feed({keys::K_ESC, keys::K_ENTER});
  WTABLANYOMT();
  EXPECT_TRUE(fs::exists(out() / "sajat.pdf"));
  EXPECT_TRUE(backend().ever_showed("Nyomtatásra elküldve."));
  // The hook outlives the test and the lambda refers to local variables, so the former chooser has
  // to be put back before they go out of scope.
  docout::pdf_file_chooser() = old;
}

TEST_F(ListPrintTest, APdfThatCannotBeWrittenIsToldAndNotReportedAsSent) {
  open_report(kList, kHeadings);
  fill_rows(2);
  // A folder stands where the file would go, so the finished PDF cannot take its name.
  fs::create_directories(pdf());
  framework::INFOKEZEL("ms_pdf", rt::core::utf8_to_cp852(out().string()));
  // The first Enter takes the kept folder, the second closes the message, which this time tells of
  // the failure.
  feed({keys::K_ENTER, keys::K_ENTER});
  WTABLANYOMT();
  EXPECT_TRUE(backend().ever_showed("A dokumentum nem került nyomtatásra: " + pdf().string()));
  EXPECT_FALSE(backend().ever_showed("Nyomtatásra elküldve."));
  // The listing holds just the blocking folder: the PDF that could not take its name must not stay
  // behind under another one.
  EXPECT_EQ(vorn_test::files_in(out()), std::vector<std::string>{pdf().filename().string()});
  EXPECT_TRUE(fs::is_directory(pdf()));
}

TEST_F(ListPrintTest, AListGoesToACupsQueueChosenInTheList) {
  // A scheduler started for this test, with queues of its own, so the expected printer list and
  // the job number do not depend on the machine's printers.
  vorn_test::TestScheduler cups;
  ASSERT_TRUE(cups.running()) << cups.log();
  cups.add_queue("irodai");
  cups.add_queue("zarva");
  cups.reject("zarva", "Karbantartas");
  open_report(kList, kHeadings);
  fill_rows(60);
  // The printers: PDF, irodai, zarva. A queue asks for no folder.
  feed({keys::K_DOWN, keys::K_ENTER, keys::K_ENTER});
  WTABLANYOMT();
  EXPECT_TRUE(backend().ever_showed("Nyomtatásra elküldve."));
  EXPECT_TRUE(vorn_test::files_in(out()).empty());
  const auto job = cups.wait_job("irodai", 1);  // a fresh scheduler's first job
  EXPECT_EQ(job.name, rt::core::cp852_to_utf8(document()));
  // The queue's output is read back as a document, which shows that the content arrived and not
  // just a job entry with the right name.
  const std::string printed = vorn_test::run_output("pdftotext -layout " + cups.output_of("irodai").string() + " -");
  EXPECT_NE(printed.find(kProbe), std::string::npos) << printed;
  EXPECT_NE(printed.find("lapszám:"), std::string::npos);
  // A queue that refuses jobs: told by name, never "sent".
  feed({keys::K_DOWN, keys::K_DOWN, keys::K_ENTER, keys::K_ENTER});
  WTABLANYOMT();
  EXPECT_TRUE(backend().ever_showed("A dokumentum nem került nyomtatásra: zarva"));
  // Esc in the printer list: nothing at all.
  const std::size_t before = vorn_test::files_in(out()).size();
  feed({keys::K_ESC});
  WTABLANYOMT();
  EXPECT_EQ(vorn_test::files_in(out()).size(), before);
}

// TABLA on a page printer of the test's own, read from the device's record.
class ListGridTest : public ListPrintTest {
 protected:
  // Gives a PDF printer with its first page started and recording switched on. The folder is set
  // beforehand so that no question comes up. Recording and the header and footer functions have to
  // be in place before StartPage, otherwise the first page's start and heading would be missing
  // from the record. The caller ends the document with EndDoc.
  std::unique_ptr<docout::TPrinterBase> printer(const std::string& doc) {
    docout::SETPDFPATH(Value(rt::core::utf8_to_cp852(out().string())));
    auto p = docout::TPrinterBase::New(std::string("PDF"), doc);
    EXPECT_TRUE(p);
    p->hPrinterDc->record(true);
    p->SetMargin(12, 12, 12, 12);
    p->pageHeader = TABLAHEADER;
    p->pageFooter = TABLAFOOTER;
    p->StartPage();
    return p;
  }
  // Copies the operations of one kind in the order they were drawn, so the result stays usable
  // while the printer goes on drawing.
  static std::vector<Op> ops(docout::TPrinterBase& p, const std::string& what) {
    std::vector<Op> out;
    for (const Op& op : p.hPrinterDc->recorded())
      if (op.what == what) out.push_back(op);
    return out;
  }
  // Finds the first drawing of exactly this text, or null when it was not drawn as one piece. The
  // pointer leads into the printer's record and is good only until more is recorded; its distance
  // from the record's first element is the operation's index.
  static const Op* text_op(docout::TPrinterBase& p, const std::string& utf8) {
    for (const Op& op : p.hPrinterDc->recorded())
      if (op.what == "text" && op.text == utf8) return &op;
    return nullptr;
  }
  //! The cell fills of the row whose text `utf8` stands in it: {left, right, colour} by left.
  static std::vector<std::array<long, 3>> row_fills(docout::TPrinterBase& p, const std::string& utf8) {
    // The row is found through the height at which the text was drawn. If the text occurs more
    // than once the last drawing counts, unlike in text_op. Without the text the result is empty,
    // so callers check the size before they index.
    const auto& all = p.hPrinterDc->recorded();
    long at = -1;
    for (long i = 0; i < static_cast<long>(all.size()); ++i)
      if (all[static_cast<std::size_t>(i)].what == "text" && all[static_cast<std::size_t>(i)].text == utf8) at = i;
    std::vector<std::array<long, 3>> fills;
    if (at < 0) return fills;
    const long y = all[static_cast<std::size_t>(at)].args[1];
    // A fill's numbers are left, top, right, bottom and colour. It belongs to the row when the
    // text's height lies below its top and not below its bottom.
    for (const Op& op : all)
      if (op.what == "fill_rect" && op.args[1] < y && op.args[3] >= y) fills.push_back({op.args[0], op.args[2], op.args[4]});
    std::sort(fills.begin(), fills.end());
    // Fills drawn twice with the same edges and colour are one cell. Removing neighbours is enough
    // because the list was sorted just before.
    fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
    return fills;
  }
};

TEST_F(ListGridTest, WidthsNumberTextsAndColumnsOfEqualWidth) {
  open_report(kList, kHeadings);
  // Shading the four cells makes each of them leave a fill in the record, and from the fills'
  // edges the column widths can be read.
  fill_rows(4, 0, "5555");
  auto p = printer("szelesseg");
  TABLA(*p);
  // "N" through the display picture with blanks for thousands, right-aligned at the cell's right.
  const Op* n = text_op(*p, "1 234 568.50");
  ASSERT_NE(n, nullptr);
  // The mask 6 leaves the horizontal part of the alignment flags, where 2 is right and 6 would be
  // centred, as in the Win32 text alignment values.
  EXPECT_EQ(n->args[2] & 6, 2);
  const auto fills = row_fills(*p, "1 234 568.50");
  ASSERT_EQ(fills.size(), 4u);
  // Both "N" columns of screen width 18 are as wide as the wider of them.
  EXPECT_EQ(fills[1][1] - fills[1][0], fills[2][1] - fills[2][0]);
  // A list that fits is centred.
  const long left_gap = fills[0][0] - p->LeftMargin;
  const long right_gap = p->LeftMargin + p->ClientWidth() - fills[3][1];
  // A leftover width that is an odd number cannot be halved evenly, so the two margins may differ
  // by one unit.
  EXPECT_LE(std::abs(left_gap - right_gap), 1);
  p->EndDoc();

  // Texts too wide for the page: numbers and dates keep their widths, the text column wraps.
  rt::dbf::WorkArea& tabla = area("TABLA");
  // Row 1 is made current before its text is replaced. It is the row with 1 234 568.50, so
  // row_fills finds the same row in both printings.
  tabla.go_top();
  std::string long_text;
  // Forty numbered words make 350 characters: ten of 8 and thirty of 9, blanks included. The
  // numbers let the last word, szöveg39, be looked for in the finished file.
  for (int i = 0; i < 40; ++i) long_text += "szöveg" + std::to_string(i) + " ";
  ADATBEIR("A", text(long_text));
  auto q = printer("tordeles");
  TABLA(*q);
  const auto narrow = row_fills(*q, "1 234 568.50");
  ASSERT_EQ(narrow.size(), 4u);
  // Columns 1 to 3 are the two amounts and the date. They must be exactly as wide as in the first
  // printing, so the narrowing falls on the text column alone.
  for (std::size_t c = 1; c < 4; ++c) EXPECT_EQ(narrow[c][1] - narrow[c][0], fills[c][1] - fills[c][0]) << c;
  EXPECT_EQ(narrow[0][0], q->LeftMargin);
  EXPECT_LE(narrow[3][1], q->LeftMargin + q->ClientWidth() + 1);
  // A wrapped line begins with a whole word, hence with "szöveg". Collecting the heights in a set
  // counts the lines, and more than two shows real wrapping.
  std::set<long> lines_of_text;
  for (const Op& op : ops(*q, "text"))
    if (op.text.rfind("szöveg", 0) == 0) lines_of_text.insert(op.args[1]);
  EXPECT_GT(lines_of_text.size(), 2u);
  q->EndDoc();
  // "Z" 0 prints nothing: a list of a zero "Z" amount and an "N" one.
  const std::string pdftext = vorn_test::run_output("pdftotext -layout '" + (out() / "tordeles.pdf").string() + "' -");
  // The file can be read only after EndDoc has finished it. Finding the last word shows that the
  // long text was wrapped and not cut off.
  EXPECT_NE(pdftext.find("szöveg39"), std::string::npos);
}

TEST_F(ListGridTest, ZeroOfAZColumnPrintsNothing) {
  open_report(Layout{.code = "ZTESZT", .tipus = "CZN", .hossz = "010015015", .tizedes = "022", .meret = "010018018"},
              {{"2A", 0, "Név"}, {"2B", 0, "Z"}, {"2C", 0, "N"}});
  // Column B, the "Z" one, is left unfilled on purpose, so it holds the zero whose printing is
  // under test.
  TABLASOR();
  ADATBEIR("A", text("nulla"));
  ADATBEIR("C", Value::number(1234567.5, 2));
  auto p = printer("zerus");
  TABLA(*p);
  EXPECT_NE(text_op(*p, "1 234 567.50"), nullptr);
  // The amount of the "N" column ends in .50, so a "0.00" anywhere in the record could come only
  // from the empty "Z" cell.
  for (const Op& op : ops(*p, "text")) EXPECT_EQ(op.text.find("0.00"), std::string::npos) << op.text;
  p->EndDoc();
}

TEST_F(ListGridTest, AMemoCellKeepsItsHardLinesAndReflowsItsSoftOnes) {
  open_report(Layout{.code = "MEMO", .tipus = "CE", .hossz = "010060", .tizedes = "00", .meret = "010060"},
              {{"2A", 0, "Név"}, {"2B", 0, "Megjegyzés"}});
  // The grid spreads the columns over the page: the memo's column is wide enough for any line.
  rt::dbf::WorkArea& fej = area("TABLAFEJ");
  // Without this setting the memo's column could be narrow enough to wrap the joined line, and the
  // search for it as one text would fail for the wrong reason.
  fej.put("IGAZITAS", text("J"));
  fej.unlock();
  TABLASOR();
  ADATBEIR("A", text("sor"));
  // As the memo editor saves a paragraph it wrapped: a soft break where it wrapped, CR LF
  // between the paragraphs.
  ADATBEIR("B", Value(text("Első bekezdés eleje").as_text() + "\x8D\n" + text("és vége\r\nMásodik bekezdés").as_text()));
  auto p = printer("memo");
  TABLA(*p);
  // No blank stands before the soft break in the stored text, so the one between "eleje" and "és"
  // must come from the reflow.
  const Op* first = text_op(*p, "Első bekezdés eleje és vége");
  const Op* second = text_op(*p, "Második bekezdés");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // If the soft break were taken for a hard one, the second half would be drawn as a text of its
  // own.
  EXPECT_EQ(text_op(*p, "és vége"), nullptr);
  EXPECT_GT(second->args[1], first->args[1]) << "the hard break starts a paragraph of its own";
  p->EndDoc();
}

TEST_F(ListGridTest, AYearMonthColumnIsAsWideAsItsValue) {
  open_report(Layout{.code = "HONAP", .tipus = "CR", .hossz = "010006", .tizedes = "00", .meret = "010008"},
              {{"2A", 0, "Név"}, {"2B", 0, "Hó"}});
  RowSpec shaded;
  shaded.cell_info = "55";
  TABLASOR(shaded);
  ADATBEIR("A", text("x"));
  ADATBEIR("B", text("202403"));
  auto p = printer("honap");
  // The printed value with its allowance, in the bold of the row, plus two characters.
  docout::TPrinterBase& m = *p->work;
  m.SetFont2(docout::TFont("Times New Roman", 10, {0, 0}, 400, false, false, 255, true));
  // The two extra characters are measured in the normal weight and the value in bold, so the font
  // has to be changed between the two measurements.
  const int two_chars = 2 * m.GetCharWidth();
  m.SetFont2(docout::TFont("Times New Roman", 10, {0, 0}, 700, false, false, 255, true));
  const long expected = m.GetTextWidth("2024.03W") + two_chars;
  // If the picture "yyyy.mm" happened to be as wide as the value, the test would pass whichever of
  // them the column was sized by. This guard stops it in that case.
  ASSERT_NE(expected, m.GetTextWidth("yyyy.mmW") + two_chars) << "the fixture tells the two apart";
  TABLA(*p);
  ASSERT_NE(text_op(*p, "2024.03"), nullptr);
  const auto fills = row_fills(*p, "2024.03");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1][1] - fills[1][0], expected);
  p->EndDoc();
}

TEST_F(ListGridTest, ARowOfSorinfoOneStartsAPageAndHeadingsRepeat) {
  open_report(kList, kHeadings);
  // Five rows would fit on one page, so the second page can come only from the mark on row 3.
  fill_rows(5, 3);
  auto p = printer("oldaltores");
  TABLA(*p);
  const auto& all = p->hPrinterDc->recorded();
  std::vector<long> pages, headings;
  long third = -1;
  // The record keeps the drawing order, so a larger index means drawn later. Comparing indexes
  // tells which page a text belongs to without knowing any coordinates.
  for (long i = 0; i < static_cast<long>(all.size()); ++i) {
    const Op& op = all[static_cast<std::size_t>(i)];
    if (op.what == "start_page") pages.push_back(i);
    if (op.what == "text" && op.text == "Megnevezés") headings.push_back(i);
    if (op.what == "text" && op.text == "Tétel 3") third = i;
  }
  // One page start comes from printer() and one from the marked row. The checks below then want
  // this order: page start, column headings, row 3, with row 2 still before the break.
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(headings.size(), 2u);
  EXPECT_GT(third, pages[1]);
  EXPECT_GT(headings[1], pages[1]);
  EXPECT_LT(headings[1], third);
  // text_op points into the same record as all, so subtracting the address of the first element
  // gives the index.
  EXPECT_LT(text_op(*p, "Tétel 2") - &all[0], pages[1]);
  p->EndDoc();
}

TEST_F(ListGridTest, TonerSavingPrintsShadedCellsBlackOnWhiteButBold) {
  open_report(kList, kHeadings);
  RowSpec bold_row;
  bold_row.cell_info = "5555";
  TABLASOR(bold_row);
  ADATBEIR("A", text("Összesen"));
  ADATBEIR("B", Value::number(10, 2));
  // The same open report is drawn twice, on a printer of its own each time, so the two results
  // differ only by the toner flag.
  for (const bool toner : {false, true}) {
    SCOPED_TRACE(toner ? "toner saving" : "colours");
    auto p = printer(toner ? "takarekos" : "szines");
    TABLA(*p, toner);
    const std::uint32_t fore = toner ? 0u : 9109504u;
    // Shaded: every cell of the heading and of the row on light grey; saving toner: on the
    // white sheet, with nothing filled.
    for (const char* cell : {"Megnevezés", "Összesen"}) {
      // The helper looks only for fills, so an empty result in the toner run means that nothing
      // was painted behind the row, not even white. The text itself is proved to be there by the
      // loop further down.
      const auto fills = row_fills(*p, cell);
      EXPECT_EQ(fills.size(), toner ? 0u : 4u) << cell;
      for (const auto& f : fills) EXPECT_EQ(f[2], 15066597L) << cell;
    }
    // The text colour and font in force when "Összesen" was drawn.
    long colour = -1, weight = -1;
    // Colour and font are set by earlier operations and stay in force until changed. Replaying the
    // record up to the text gives the state it was drawn in; -1 would remain if none had been set.
    for (const Op& op : p->hPrinterDc->recorded()) {
      if (op.what == "text_color") colour = op.args[0];
      if (op.what == "font") weight = op.args[2];
      if (op.what == "text" && op.text == "Összesen") break;
    }
    EXPECT_EQ(colour, static_cast<long>(fore));
    // Bold is wanted in both runs: with toner saving it is what still sets the shaded row apart.
    EXPECT_EQ(weight, 700);
    p->EndDoc();
  }
}

TEST_F(ListPrintTest, TheManualPrintsItsChaptersWithHeadingAndPageNumbers) {
  std::string long_paragraph;
  // Thirty repeats of 14 characters make a paragraph of 420, too long for one line, so the
  // manual's wrapping is used as well.
  for (int i = 0; i < 30; ++i) long_paragraph += "hosszú szöveg ";
  make_table(dir(), "konyv", {"KOD:C:8", "NEV:C:50", "SORREND:N:5:0", "SZOVEG:M:10"},
             {{text("2."), text("Második fejezet"), Value::number(200), text("Második szöveg.")},
              {text("1."), text("Első fejezet"), Value::number(100), text("Első bekezdés.\r\n\r\nMásodik bekezdés " + long_paragraph + "vége.")},
              {text("3."), text("Harmadik fejezet"), Value::number(300), text(std::string(kProbe))}},
             {{"sorrend", "sorrend"}});
  // Plays the part of the manual's browser, which has the chapters open while it prints. The scope
  // owns the table and must outlive print_manual().
  framework::OwnerScope tables("MANUALTEST");
  rt::dbf::WorkArea& konyv = tables.open("konyv", dir());
  // The records were stored as 2, 1, 3. The order by SORREND (100, 200, 300) is what the printed
  // chapters have to follow.
  framework::area_index(konyv).set_order("sorrend");
  const std::string text = print_manual();
  const std::size_t first = text.find("1. Első fejezet");
  const std::size_t second = text.find("2. Második fejezet");
  const std::size_t third = text.find("3. Harmadik fejezet");
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  EXPECT_NE(text.find("Felhasználói kézikönyv"), std::string::npos);
  EXPECT_TRUE(std::regex_search(text, std::regex("Oldal:\\s*1")));
  // Only the beginning of the long paragraph is looked for, because a line break may fall anywhere
  // further on.
  EXPECT_NE(text.find("Második bekezdés"), std::string::npos);
  EXPECT_NE(text.find(kProbe), std::string::npos);
  EXPECT_NE(text.find("[Vorn program]"), std::string::npos);
}

TEST_F(ListPrintTest, WithoutTheBrowsersChaptersTheManualComesFromTheManualFolder) {
  // The program folder's manual, without its index file; the etalon folder holds none.
  fs::create_directories(dir() / "konyv");
  // No index is made and the records lie in the wrong order, so the right order of the chapters
  // has to come from SORREND without the help of a stored tag.
  make_table(dir() / "konyv", "konyv", {"KOD:C:8", "NEV:C:50", "SORREND:N:5:0", "SZOVEG:M:10"},
             {{text("2."), text("Második fejezet"), Value::number(200), text("Második szöveg.")},
              {text("1."), text("Első fejezet"), Value::number(100), text("Első szöveg.")}});
  // The test makes sense only if no one has the chapters open. The same check after the printing
  // shows that the table opened for it was closed again.
  ASSERT_EQ(rt::dbf::workspace().find("KONYV"), nullptr);
  const std::string text = print_manual();
  const std::size_t first = text.find("1. Első fejezet");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, text.find("2. Második fejezet")) << "in chapter order";
  EXPECT_NE(text.find("Második szöveg."), std::string::npos);
  EXPECT_EQ(rt::dbf::workspace().find("KONYV"), nullptr) << "closed again";

  // No manual: the missing file is named and no printer is asked for.
  fs::remove_all(dir() / "konyv");
  const fs::path file = manual_pdf();
  // The PDF of the first half is removed, so that its absence at the end shows that nothing new
  // was written.
  fs::remove(file);
  // ever_showed would look at the whole test, in which a printing has already taken place. From
  // this frame on, only what the second call shows is considered.
  const std::size_t from = backend().frame_count();
  feed({keys::K_ENTER});
  WFKONYV("felhasznaloi_kezikonyv");
  EXPECT_TRUE(backend().showed_since(from, "Hiányzik a(z) " + (dir() / "konyv" / "konyv.dbf").string() + " file"));
  EXPECT_FALSE(backend().showed_since(from, "Válasszon nyomtatót"));
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ListGridTest, CellBordersFollowTheirGroups) {
  open_report(kList, kHeadings);
  rt::dbf::WorkArea& fej = area("TABLAFEJ");
  // The list's grid lines are switched on because they decide where the vertical border lines end;
  // the last check relies on it.
  fej.put("KERET", Value(true));
  fej.unlock();
  RowSpec line_row;
  // Three characters belong to a column: "TF5" to A, blanks to B, "2R2" to C, and nothing is left
  // for D. By the pens expected below, the first is a black top edge 5 wide and the second a red
  // top and right edge 12 wide.
  line_row.borders = "TF5   2R2";
  line_row.cell_info = "5555";
  TABLASOR(line_row);
  ADATBEIR("A", text("Keretes"));
  ADATBEIR("C", Value::number(7, 2));
  auto p = printer("keret");
  TABLA(*p);
  const auto fills = row_fills(*p, "Keretes");
  ASSERT_EQ(fills.size(), 4u);
  // Each group draws in its own pen; left, right and bottom stop 10 above the cell's bottom
  // while the grid lines show. Lines by the pen they were drawn with:
  std::map<std::vector<long>, std::vector<std::vector<long>>> by_pen;
  std::vector<long> pen{0, 0, 0};
  // The record has pen changes and lines as separate operations. Remembering the last pen while
  // walking through it files a line under the pen it was drawn with; the pen's numbers are style,
  // width and colour.
  for (const Op& op : p->hPrinterDc->recorded()) {
    if (op.what == "pen") pen = op.args;
    if (op.what == "line_to") by_pen[pen].push_back(op.args);
  }
  std::vector<std::vector<long>> black_over_a;
  // Of the lines in this pen only those running exactly from the left to the right edge of cell A
  // count, which leaves out vertical lines and lines of other cells.
  for (const auto& l : by_pen[{0, 5, 0}])
    if (l[0] == fills[0][0] && l[2] == fills[0][1]) black_over_a.push_back(l);
  ASSERT_EQ(black_over_a.size(), 1u);
  EXPECT_EQ(black_over_a[0][1], black_over_a[0][3]);  // the top edge only
  const auto& red = by_pen[{0, 12, 255}];  // "2R2": top and right, red, 10 + 2 wide
  // The count is asserted before the indexes are used. The top edge is drawn first and the right
  // edge second, and the checks below rely on that order.
  ASSERT_EQ(red.size(), 2u);
  EXPECT_EQ(red[0][0], fills[2][0]);
  EXPECT_EQ(red[0][2], fills[2][1]);
  EXPECT_EQ(red[0][1], red[0][3]);
  EXPECT_EQ(red[1][0], fills[2][1]);
  long bottom = 0;
  // The cell's bottom is taken from its shading: the fill that starts at column C's left edge and
  // spans the height of the red top line.
  for (const Op& op : ops(*p, "fill_rect"))
    if (op.args[0] == fills[2][0] && op.args[1] <= red[0][1] && op.args[3] > red[0][1]) bottom = op.args[3];
  EXPECT_EQ(red[1][1], red[0][1]);
  EXPECT_EQ(red[1][3], bottom - 10);
  p->EndDoc();
}

}  // namespace
}  // namespace reports

namespace reports {
namespace {

// Three partners: one in forints with the shipped letter text, one whose invoices are in
// several currencies, one with a letter version of its own.
class LetterTest : public ListPrintTest {
 protected:
  // Builds the letters' tables in the test folder, then opens them under the aliases the letters
  // use. The tables are filled and closed before the opening at the end. Tests reach them through
  // area() with the upper-case names.
  LetterTest() {
    // The sender's own data. The account number is stored as 24 digits in a row, while the letter
    // is expected to print it in three groups of eight joined by hyphens.
    make_table(dir(), "partner", {"NEV:C:50", "ORSZAG:C:20", "IRSZ:C:8", "VAROS:C:30", "UTCA:C:20", "UZ_NEV:C:25",
                                  "TEL1:C:15", "BANK1:C:20", "BANK2:C:24", "ADOIG:C:20"},
               {{text("Próba Kft."), text(""), text("1111"), text("Budapest"), text("Fő utca 1."), text("Kiss Anna"),
                 text("123-4567"), text("Első Bank"), text("111111112222222233333333"), text("12345678-2-41")}});
    // V2 has an addressee of its own in CIMZETT. V3 names letter version 1 in FLEV, and the others
    // leave it blank. The tests rest on these differences.
    make_table(dir(), "vsz", {"KOD:C:10", "NEV:C:60", "CIMZETT:C:40", "ORSZAG:C:40", "IRSZ:C:8", "VAROS:C:30",
                              "UTCA:C:50", "FLEV:C:1"},
               {{text("V1"), text("Vevő Egy Bt."), text(""), text(""), text("6720"), text("Szeged"), text("Tisza 2."), text("")},
                {text("V2"), text("Vevő Kettő Zrt."), text("Pénzügy"), text(""), text("4025"), text("Debrecen"), text("Piac 3."), text("")},
                {text("V3"), text("Vevő Három Kft."), text(""), text(""), text("9021"), text("Győr"), text("Duna 4."), text("1")}});
    {
      // The letters find the partner on its tag, as the company's vsz has it.
      rt::dbf::WorkArea& vsz = framework::NET_USE(dir() / "vsz", true, "LETTERTEST_VSZ");
      // The tag is on the code in capitals, so a partner can be found by a code written in small
      // letters too. A later test asks for "v3" and relies on it.
      framework::area_index(vsz).index().create_tag("kod", "upper(kod)");
      framework::close_area(vsz.number());
    }
    const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
    // The shipped letter texts are copied so that versions can be added without touching the
    // originals. The memo file goes along, since the table cannot be used without it.
    for (const char* f : {"flevel.dbf", "flevel.fpt"}) fs::copy_file(etalon / f, dir() / f);
    {
      framework::OwnerScope own("LETTERTEST.FLEVEL");
      rt::dbf::WorkArea& flevel = own.open("flevel", dir(), "FLEVEL_W", true);
      flevel.append_blank();
      // The code equals V3's FLEV, which ties this version to that partner. M9 is the text for a
      // partner without open invoices, M10 for one with them, and <fordulonap> is replaced by the
      // balance date in print.
      flevel.put("KOD", text("1"));
      flevel.put("M3", text("Saját"));
      flevel.put("M4", text("levél"));
      flevel.put("M9", text("Saját szöveg: nincs nyitott számla <fordulonap>."));
      flevel.put("M10", text("Saját szöveg: nyitott számlák <fordulonap>."));
      flevel.put("M11", text("aláírás"));
      flevel.unlock();
    }
    for (const char* t : {"partner", "vsz", "flevel"}) framework::DBOPEN("LETTERTEST", t, dir(), t);
    framework::INFOKEZEL("ms_pdf", rt::core::utf8_to_cp852(out().string()));
  }

  //! A report of `rows` invoices of the entry, open under the usual aliases.
  LetterReport report(int entry, int rows) {
    // Opening a report takes the place of the one open before, so the letter code has to finish
    // with one report before it asks for the next. The owner and the prefix returned tell it where
    // the tables are. With rows = 0 the report is open but empty, and the letter gets no invoice
    // page.
    open_report(kList, kHeadings);
    for (int i = 1; i <= rows; ++i) {
      TABLASOR();
      ADATBEIR("A", text("Számla " + std::to_string(entry) + "/" + std::to_string(i)));
      ADATBEIR("B", Value::number(1000 * i, 2));
    }
    return {kOwner, kPrefix};
  }
};

TEST_F(LetterTest, EachMarkedPartnerGetsASectionWithItsOwnText) {
  LetterRun run;
  // An entry holds the partner's code, the currency, two amounts and the mark. No currency stands
  // for invoices in several currencies, and an entry without "X" is left out.
  run.CEGEK = {{text("V1").as_text(), "HUF", 3000, 1000, "X"},
               {text("V9").as_text(), "HUF", 0, 0, ""},  // not marked: no letter
               {text("V2").as_text(), std::nullopt, 5000, 0, "X"},
               {text("V3").as_text(), "EUR", 100, 100, "X"}};
  run._FORDULONAP = rt::core::date_from_ymd(2026, 12, 31);
  run._LEVDAT = rt::core::date_from_ymd(2027, 1, 10);
  std::vector<std::string> built;
  // The callbacks get the entry's position in CEGEK counted from 1, unmarked ones included: V1 is
  // 1, V2 is 3 and V3 is 4. Noting the calls shows which reports were asked for and in what order.
  run.CEGEGYENLEGTABLA = [&](int entry) {
    built.push_back("egyenleg " + std::to_string(entry));
    return report(entry, 1);
  };
  run.CEGSZAMLAI = [&](int entry) {
    built.push_back("szamlak " + std::to_string(entry));
    // V3, the fourth entry, gets an empty report, which leads to the text for no open invoices and
    // to a letter of one page.
    return report(entry, entry == 4 ? 0 : 2);
  };
  feed({keys::K_ENTER, keys::K_ENTER});
  W_FLEVEL(run);
  EXPECT_TRUE(backend().ever_showed("Nyomtatásra elküldve."));
  // The mixed-currency partner has no balance part.
  EXPECT_EQ(built, (std::vector<std::string>{"egyenleg 1", "szamlak 1", "szamlak 3", "egyenleg 4", "szamlak 4"}));
  const std::vector<std::string> files = vorn_test::files_in(out());
  ASSERT_EQ(files.size(), 1u);
  const std::string text = vorn_test::run_output("pdftotext -layout '" + (out() / files[0]).string() + "' -");
  // The file name is made from a document name; a blank in it would count as a mistake here.
  EXPECT_EQ(files[0].find(' '), std::string::npos) << files[0];
  // Pages: letter 1 (text, invoices), letter 2 (text, invoices), letter 3 (text only).
  std::vector<std::string> pages;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\f', from), text.size());
    pages.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  // Two pages each for the first two letters and one for the third. The indexes used below hold
  // only for this division.
  ASSERT_EQ(pages.size(), 5u) << text;
  // Reads the number standing alone on the page's first line; -1 means there is none.
  const auto number_of = [](const std::string& page) {
    std::smatch m;
    return std::regex_search(page, m, std::regex("^\\s*(\\d+)\\s*\\n")) ? std::stoi(m[1]) : -1;
  };
  EXPECT_EQ(number_of(pages[0]), 1);
  EXPECT_EQ(number_of(pages[1]), 2);
  EXPECT_EQ(number_of(pages[2]), 1);  // every letter starts at page 1
  EXPECT_EQ(number_of(pages[4]), 1);
  EXPECT_NE(pages[0].find("Vevő Egy Bt."), std::string::npos);
  EXPECT_NE(pages[0].find("Folyószámla egyeztetés"), std::string::npos);
  // Justified: the gaps between its words are wider than one blank.
  EXPECT_TRUE(std::regex_search(pages[0], std::regex("2026\\.12\\.31\\s+napon\\s+Önökkel\\s+szemben")));
  // The 24 digits stored for the sender, split 8-8-8.
  EXPECT_NE(pages[0].find("11111111-22222222-33333333"), std::string::npos);
  EXPECT_NE(pages[0].find("Tel.: 123-4567"), std::string::npos);
  EXPECT_NE(pages[0].find("2027.01.10"), std::string::npos);
  EXPECT_NE(pages[1].find("Számla 1/2"), std::string::npos);
  // Mixed currencies: straight to the invoices' text; the addressee's own line.
  EXPECT_EQ(pages[2].find("alábbi egyenleget"), std::string::npos);
  EXPECT_NE(pages[2].find("Pénzügy"), std::string::npos);
  EXPECT_TRUE(std::regex_search(pages[2], std::regex("Az\\s+egyenleg\\s+2026\\.12\\.31\\s+napon")));
  // Its own letter version, no invoices: M9 and no invoice page.
  EXPECT_NE(pages[4].find("Saját levél"), std::string::npos);
  // Between the words any run of white space is accepted, because justified text is stretched and
  // may break into lines. The date shows that the placeholder was filled in.
  EXPECT_TRUE(std::regex_search(pages[4], std::regex("Saját\\s+szöveg:\\s+nincs\\s+nyitott\\s+számla\\s+2026\\.12\\.31\\.")));
  EXPECT_EQ(text.find("Vevő Kilenc"), std::string::npos);
}

// A blank FLEV finds a version of blank code before the shipped one; a partner deleted since
// the collection gets no letter, and the user is told.
TEST_F(LetterTest, ABlankVersionIsFoundAndAMissingPartnerGetsNoLetter) {
  {
    rt::dbf::WorkArea& flevel = area("FLEVEL");
    flevel.append_blank();
    // V1's FLEV is blank, and so is the code of this version, so the lookup has to prefer it to
    // the shipped text.
    flevel.put("KOD", text(" "));
    flevel.put("M3", text("Üres"));
    flevel.put("M4", text("kódú"));
    flevel.put("M9", text("Üres kódú szöveg."));
    flevel.unlock();
  }
  LetterRun run;
  run.CEGEK = {{text("V1").as_text(), std::nullopt, 0, 0, "X"}, {text("V8").as_text(), std::nullopt, 0, 0, "X"},
               {text("v3").as_text(), std::nullopt, 0, 0, "X"}};
  run._FORDULONAP = rt::core::date_from_ymd(2026, 12, 31);
  run._LEVDAT = rt::core::date_from_ymd(2027, 1, 10);
  // letter_data gives the texts of one letter without printing, so the choice of version and
  // partner is checked directly before the printed result.
  const LetterData blank = letter_data(run, run.CEGEK[0]);
  EXPECT_TRUE(blank.partner_found);
  EXPECT_EQ(rt::core::cp852_to_utf8(blank.title), "Üres kódú");
  EXPECT_EQ(rt::core::cp852_to_utf8(blank.addressee.town), "6720 Szeged");
  EXPECT_FALSE(letter_data(run, run.CEGEK[1]).partner_found);
  // A lower-case code finds its partner; its own version.
  EXPECT_EQ(rt::core::cp852_to_utf8(letter_data(run, run.CEGEK[2]).title), "Saját levél");
  // One Enter more than for a run with no partner missing: the message naming V8 has to be closed
  // as well.
  feed({keys::K_ENTER, keys::K_ENTER, keys::K_ENTER});
  W_FLEVEL(run);
  EXPECT_TRUE(backend().ever_showed("Nem készült levél, a partner hiányzik a törzsből: V8"));
  const std::vector<std::string> files = vorn_test::files_in(out());
  ASSERT_EQ(files.size(), 1u);
  const std::string pdf = vorn_test::run_output("pdftotext -layout '" + (out() / files[0]).string() + "' -");
  EXPECT_NE(pdf.find("Üres kódú szöveg."), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Saját levél"), std::string::npos);
}

// The letters as an RTF document: a section per letter, the pages counted anew from the second,
// every datum escaped, the closing's lines kept apart, the invoice table after an empty
// paragraph and a page break, and no letter for a partner no longer in vsz.
TEST_F(LetterTest, TheRtfLettersWriteTheLetterDataEscaped) {
  const std::filesystem::path etalon = std::filesystem::path(VORN_ETALON_OUT) / "etalon";
  fs::create_directories(dir() / "etalon");
  // The RTF writer's form table is copied into the etalon folder under the test directory, with
  // those companion files that exist.
  for (const char* ext : {".dbf", ".fpt", ".cdx"})
    if (fs::exists(etalon / (std::string("rtf_form") + ext)))
      fs::copy_file(etalon / (std::string("rtf_form") + ext), dir() / "etalon" / (std::string("rtf_form") + ext),
                    fs::copy_options::overwrite_existing);
  for (const char* alias : {"VSZ", "FLEVEL"}) {
    rt::dbf::WorkArea& a = area(alias);
    a.go_top();
    // An existing record has to be locked before it is changed. The first record of VSZ is V1,
    // which uses the first letter version, so both changes show in the same letter.
    ASSERT_TRUE(a.lock_record());
    if (std::string(alias) == "VSZ")
      a.put("NEV", text("Vevő {Egy} \\ Bt."));
    else
      a.put("M11", text("cégszerű\r\naláírás"));
    a.unlock();
  }
  LetterRun run;
  run.CEGEK = {{text("V1").as_text(), "HUF", 3000, 1000, "X"},
               {text("V8").as_text(), "HUF", 0, 0, "X"},  // deleted since the collection
               {text("V3").as_text(), std::nullopt, 0, 0, "X"}};
  run._FORDULONAP = rt::core::date_from_ymd(2026, 12, 31);
  run._LEVDAT = rt::core::date_from_ymd(2027, 1, 10);
  run.CEGEGYENLEGTABLA = [&](int entry) { return report(entry, 1); };
  // The third entry is V3, which thus gets no invoice table. With V8 gone as well, a single table
  // page is left in the document, as the count of page breaks requires.
  run.CEGSZAMLAI = [&](int entry) { return report(entry, entry == 3 ? 0 : 2); };
  const fs::path target = dir() / "levelek.rtf";
  const RtfOutcome outcome = write_rtf_document(kLetterDocument, target, &run);
  ASSERT_TRUE(outcome.ok()) << outcome.reason;
  EXPECT_EQ(outcome.missing_partners, std::vector<std::string>{"V8"});
  // Binary mode keeps the line ends as written, since the searches below contain CR LF.
  std::ifstream in(target, std::ios::binary);
  const std::string rtf((std::istreambuf_iterator<char>(in)), {});
  // Counts the places where a piece of RTF occurs. A search that includes the CR LF after \sect
  // does not count the \sectd that opens a section.
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = rtf.find(what); at != std::string::npos; at = rtf.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\\sect\r\n"), 2u);
  // Two letters are written and only the second has to begin its page count anew, so the restart
  // appears once.
  EXPECT_EQ(count("\\sectd\\pgnrestart"), 1u);
  // The name: its braces and backslash escaped, its letters as 1250 bytes.
  EXPECT_NE(rtf.find("\\b Vev\\'f5 \\{Egy\\} \\\\ Bt.\\par"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\sb240\\b Foly\\'f3sz\\'e1mla egyeztet\\'e9s\\par"), std::string::npos);
  // The CR LF inside the closing text has become \line, a new line within the same paragraph.
  EXPECT_NE(rtf.find("c\\'e9gszer\\'fb\\line al\\'e1\\'edr\\'e1s"), std::string::npos);
  EXPECT_NE(rtf.find("Saj\\'e1t sz\\'f6veg: nincs nyitott sz\\'e1mla 2026.12.31."), std::string::npos);
  // The first letter's invoice table: after the signature row an empty paragraph, then the break.
  EXPECT_EQ(count("\\page"), 1u);
  EXPECT_NE(rtf.find("\\pard\\plain\\fs10\\par\r\n\\pard \\fs10\\ql\\page\\par"), std::string::npos);
  // Groups balance: every unescaped brace counted.
  int depth = 0;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    // The character after a backslash is skipped, so \{ and \} do not count as groups: "\{Egy\}"
    // leaves the depth unchanged. A depth below zero would mean a group closed before it was
    // opened.
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
    ASSERT_GE(depth, 0) << i;
  }
  EXPECT_EQ(depth, 0);
}

//! Where a word stands on the first page of a PDF: its top in points; -1 when it is not there.
double top_of(const std::string& bbox, const std::string& word) {
  std::smatch m;
  const std::regex at("<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
  // If the end of a page is missing, npos makes substr take the whole text. The word is put into
  // the pattern as it is, so it must not contain characters with a meaning in a regular
  // expression.
  const std::size_t page_end = bbox.find("</page>");
  const std::string first = bbox.substr(0, page_end);
  return std::regex_search(first, m, at) ? std::stod(m[1]) : -1;
}

TEST_F(LetterTest, AddressBlocksKeepTheirTownAndStreetLinesWhenEmpty) {
  struct Case {
    const char* what;
    bool empty_address;
  };
  std::vector<double> bank_below_sender, title_below_addressee;
  // The full address has to come first: the second pass empties the fields in the same tables, and
  // the comparison at the end takes index 0 for the full case.
  for (const Case& c : {Case{"a full address", false}, Case{"no postcode, town or street", true}}) {
    SCOPED_TRACE(c.what);
    if (c.empty_address) {
      for (const char* alias : {"PARTNER", "VSZ"}) {
        rt::dbf::WorkArea& who = area(alias);
        who.go_top();
        ASSERT_TRUE(who.lock_record());
        for (const char* field : {"IRSZ", "VAROS", "UTCA"}) who.put(field, text(""));
        who.unlock();
      }
    }
    // The PDF of the pass before is removed, so that the single file found afterwards belongs to
    // this one.
    for (const fs::path& f : fs::directory_iterator(out())) fs::remove(f);
    LetterRun run;
    run.CEGEK = {{text("V1").as_text(), std::nullopt, 0, 0, "X"}};
    run._FORDULONAP = rt::core::date_from_ymd(2026, 12, 31);
    run._LEVDAT = rt::core::date_from_ymd(2027, 1, 10);
    feed({keys::K_ENTER, keys::K_ENTER});
    W_FLEVEL(run);
    const std::vector<std::string> files = vorn_test::files_in(out());
    ASSERT_EQ(files.size(), 1u);
    const std::string bbox = vorn_test::run_output("pdftotext -bbox '" + (out() / files[0]).string() + "' -");
    const std::string text = vorn_test::run_output("pdftotext -layout '" + (out() / files[0]).string() + "' -");
    // Checks that the case is what it claims to be: the town line is present with the full address
    // and gone with the empty one.
    EXPECT_EQ(text.find("6720 Szeged") != std::string::npos, !c.empty_address);
    // The words are first words of known lines: the sender's name, its bank, the addressee's name
    // and the title. top_of answers -1 for a missing one, which the assertions after them catch.
    const double sender = top_of(bbox, "Próba");
    const double bank = top_of(bbox, "Első");
    const double addressee = top_of(bbox, "Vevő");
    const double title = top_of(bbox, "Folyószámla");
    ASSERT_GT(sender, 0);
    ASSERT_GT(bank, 0);
    ASSERT_GT(addressee, 0);
    ASSERT_GT(title, 0);
    // Distances are stored, not positions, so a shift of the whole block would not matter. Only
    // lines that close up over an empty address change them.
    bank_below_sender.push_back(bank - sender);
    title_below_addressee.push_back(title - addressee);
  }
  // The lines below an empty address stand where they stand below a full one.
  EXPECT_NEAR(bank_below_sender[1], bank_below_sender[0], 0.5);
  EXPECT_NEAR(title_below_addressee[1], title_below_addressee[0], 0.5);
}


// ---- Independent readers ---------------------------------------------------------------------------

//! One word of a PDF as pdftotext -bbox places it (points, pages from 0).
struct ReadersWord {
  std::string text;
  int page = 0;
  // The left, top, right and bottom edge. The heights grow downwards, so y1 is the bottom edge and
  // a larger value stands lower on the page.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::vector<ReadersWord> readers_words(const fs::path& pdf) {
  const std::string bbox = vorn_test::run_output("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
  std::vector<ReadersWord> words;
  // Starting at -1 makes the first page element set the page to 0.
  int page = -1;
  const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*)</word>");
  std::istringstream lines(bbox);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<page ") != std::string::npos) ++page;
    std::smatch m;
    if (!std::regex_search(line, m, word)) continue;
    std::string t = m[5];
    // The ampersand comes last, so a literal "&lt;" in the document, sent as "&amp;lt;", turns
    // back into "&lt;" and not into "<". The search goes on behind the replaced place, so nothing
    // is decoded twice.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
      for (std::size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + 1)) t.replace(at, from.size(), to);
    words.push_back({t, page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return words;
}

//! The only word `text` of the PDF; a failure when it is missing or not alone.
ReadersWord readers_word(const std::vector<ReadersWord>& words, const std::string& text) {
  std::vector<ReadersWord> found;
  for (const ReadersWord& w : words)
    if (w.text == text) found.push_back(w);
  // A word that occurs twice could be taken from the wrong row, so this is a failure as well. With
  // nothing found an empty word is returned and the test can go on to its other checks.
  EXPECT_EQ(found.size(), 1u) << text;
  return found.empty() ? ReadersWord{} : found.front();
}

//! Whitespace runs made one blank.
std::string readers_collapsed(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

//! `expected` in this order among `pieces`, each a piece of its own letter for letter.
void readers_expect_cells(const std::vector<std::string>& pieces, const std::vector<std::string>& expected,
                          const std::string& what) {
  // Other pieces may stand between the expected ones. After a hit the search goes on behind it, so
  // a caption expected twice needs two pieces of its own.
  std::size_t at = 0;
  for (const std::string& e : expected) {
    const auto it = std::find(pieces.begin() + static_cast<std::ptrdiff_t>(at), pieces.end(), e);
    if (it == pieces.end()) {
      ADD_FAILURE() << what << ": \"" << e << "\" not found in order after piece " << at;
      return;
    }
    at = static_cast<std::size_t>(it - pieces.begin()) + 1;
  }
}

//! `expected` in this order in `text`; answers where the last ended.
std::size_t readers_expect_in_order(const std::string& text, const std::vector<std::string>& expected,
                                    const std::string& what, std::size_t from = 0) {
  for (const std::string& e : expected) {
    // Searches for parts of a running text, unlike the search by whole pieces above. The expected
    // text is collapsed here, while the text itself must have been collapsed by the caller. The
    // returned end lets the next letter be sought after this one.
    const std::size_t at = text.find(readers_collapsed(e), from);
    if (at == std::string::npos) {
      ADD_FAILURE() << what << ": \"" << e << "\" not found in order after " << text.substr(from, 200);
      return from;
    }
    from = at + readers_collapsed(e).size();
  }
  return from;
}

std::vector<std::string> readers_pages(const std::string& text) {
  std::vector<std::string> pages;
  // The loop ends once the start reaches the end of the text, so the form feed after the last page
  // adds no empty page: "a\fb\f" gives two.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\f', from), text.size());
    pages.push_back(readers_collapsed(text.substr(from, end - from)));
    from = end + 1;
  }
  return pages;
}

// Adds braces and a "\b" to the accented letters. Written to RTF without escaping, the braces
// would form a group and the \b would switch on bold, so the text would not come back letter for
// letter.
const char* const kReadersProbe = "Árvíztűrő tükörfúrógép ŐŰ őű áé {a} \\b";

// A portrait list with a span, a frame and a new page on row 8 (and on row 1, which makes none);
// a landscape one.
const Layout kReadersPortrait{.code = "OLVASO",
                              .tipus = "CNND",
                              .hossz = "040015015008",
                              .tizedes = "0220",
                              .meret = "020018018010",
                              .spans = {"BC"}};
const std::vector<Heading> kReadersPortraitHeadings = {{"NY", 0, "Olvasói próba"}, {"1A", 0, "Összegek {ő} \\ ű"},
                                                       {"2A", 0, "Név \\ {x}"},     {"2B", 0, "Nettó"},
                                                       {"2C", 0, "Bruttó"},         {"2D", 0, "Dátum"}};
const Layout kReadersLandscape{.code = "FEKVO",
                               .tipus = "CCNNND",
                               .hossz = "030020015015015008",
                               .tizedes = "002220",
                               .meret = "030020018018018010"};
const std::vector<Heading> kReadersLandscapeHeadings = {{"NY", 0, "Fekvő próba"}, {"2A", 0, "Megnevezés"},
                                                        {"2B", 0, "Partner"},     {"2C", 0, "Nettó"},
                                                        {"2D", 0, "ÁFA"},         {"2E", 0, "Bruttó"},
                                                        {"2F", 0, "Kelte"}};

// The lists, the manual and the letters as RTF, read by unrtf and by LibreOffice (one start for
// every file) against what the program meant to write; the letters also against the printed
// letters of W_FLEVEL.
class RtfReadersTest : public LetterTest {
 protected:
  RtfReadersTest() {
    const fs::path etalon = fs::path(VORN_ETALON_OUT) / "etalon";
    for (const char* ext : {".dbf", ".fpt", ".cdx"})
      if (fs::exists(etalon / (std::string("rtf_form") + ext)))
        fs::copy_file(etalon / (std::string("rtf_form") + ext), dir() / "etalon" / (std::string("rtf_form") + ext),
                      fs::copy_options::overwrite_existing);
    // The RTF files go to a folder of their own, so the output folder holds nothing but the
    // printed letters' PDF.
    fs::create_directories(rtf());
  }
  fs::path rtf() const { return dir() / "rtf"; }

  // Works in whole hundredths, so no rounding enters the expected text: 1050 gives 10.50 and 2001
  // gives 20.01. The lists' amounts stay below 1000, so no blank between thousands is needed.
  static std::string money(int hundredths) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", hundredths / 100, hundredths % 100);
    return buf;
  }
  static std::string day(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "2026.01.%02d", i);
    return buf;
  }

  //! The portrait list's rows: row i's cells "Sor-i" (the probe on row 1), 10.50 × i, 3.33 × i
  //! and 2026.01.i; each cell but the probe's one word.
  std::vector<std::vector<std::string>> portrait_rows() const {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 12; ++i)
      rows.push_back({i == 1 ? kReadersProbe : "Sor-" + std::to_string(i), money(1050 * i), money(333 * i), day(i)});
    return rows;
  }
  // The gross is the net plus the tax: row 1 has 20.01, 5.40 and 25.41. The partner's name holds
  // braces, so escaping is tried in an ordinary cell too.
  std::vector<std::vector<std::string>> landscape_rows() const {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 5; ++i)
      rows.push_back({"Fekvő-" + std::to_string(i), "P{" + std::to_string(i) + "}", money(2000 * i + 1),
                      money(540 * i), money(2540 * i + 1), day(10 + i)});
    return rows;
  }

  void write_lists() {
    open_report(kReadersPortrait, kReadersPortraitHeadings);
    area("TABLAFEJ").put("KERET", Value(true));
    area("TABLAFEJ").unlock();
    const auto portrait = portrait_rows();
    for (std::size_t i = 0; i < portrait.size(); ++i) {
      RowSpec row;
      // Rows 1 and 8 ask for a new page. The first stands at the top of a page already, so a
      // single break is expected.
      row.row_info = i == 0 || i == 7 ? 1 : 0;
      TABLASOR(row);
      ADATBEIR("A", text(portrait[i][0]));
      // Amounts and dates repeat the formulas of portrait_rows(). The two have to be changed
      // together, since the expected texts come from there.
      ADATBEIR("B", Value::number(1050 * static_cast<int>(i + 1) / 100.0, 2));
      ADATBEIR("C", Value::number(333 * static_cast<int>(i + 1) / 100.0, 2));
      ADATBEIR("D", Value::date(rt::core::date_from_ymd(2026, 1, static_cast<int>(i + 1))));
    }
    const RtfOutcome p = write_rtf_document(kReadersPortrait.code, rtf() / "allo.rtf");
    ASSERT_TRUE(p.ok()) << p.reason;

    // The portrait list is written by now; opening the second report puts the landscape one in its
    // place.
    open_report(kReadersLandscape, kReadersLandscapeHeadings);
    area("TABLAFEJ").put("LANDSCAPE", Value(true));
    area("TABLAFEJ").unlock();
    const auto landscape = landscape_rows();
    for (std::size_t i = 0; i < landscape.size(); ++i) {
      const int n = static_cast<int>(i + 1);
      TABLASOR();
      ADATBEIR("A", text(landscape[i][0]));
      ADATBEIR("B", text(landscape[i][1]));
      ADATBEIR("C", Value::number((2000 * n + 1) / 100.0, 2));
      ADATBEIR("D", Value::number(540 * n / 100.0, 2));
      ADATBEIR("E", Value::number((2540 * n + 1) / 100.0, 2));
      ADATBEIR("F", Value::date(rt::core::date_from_ymd(2026, 1, 10 + n)));
    }
    const RtfOutcome l = write_rtf_document(kReadersLandscape.code, rtf() / "fekvo.rtf");
    ASSERT_TRUE(l.ok()) << l.reason;
  }

  //! Three chapters, the third the probe.
  void write_manual() {
    make_table(dir(), "konyv", {"KOD:C:8", "NEV:C:50", "SORREND:N:5:0", "SZOVEG:M:10"},
               {{text("2."), text("Második {fejezet}"), Value::number(200), text("Második szöveg \\ ő.")},
                {text("1."), text("Első fejezet"), Value::number(100), text("Első bekezdés.\r\n\r\nMásodik bekezdés.")},
                {text("3."), text("Harmadik fejezet"), Value::number(300), text(kReadersProbe)}},
               {{"sorrend", "sorrend"}});
    // The chapters are opened in SORREND order for the writer and closed when the function
    // returns.
    framework::OwnerScope tables("READERSTEST");
    rt::dbf::WorkArea& konyv = tables.open("konyv", dir());
    framework::area_index(konyv).set_order("sorrend");
    const RtfOutcome m = write_rtf_document(kManualDocument, rtf() / "kezikonyv.rtf");
    ASSERT_TRUE(m.ok()) << m.reason;
  }

  //! Three partners with two invoices each; the second's name holds the probe's letters.
  LetterRun letter_run() {
    rt::dbf::WorkArea& vsz = area("VSZ");
    vsz.go_top();
    // One step from the first record reaches V2 in the order the partners were stored. The change
    // has to be made before the letters are written, as both outputs read the name from this
    // table.
    vsz.skip(1);
    EXPECT_TRUE(vsz.lock_record());
    vsz.put("NEV", text("Vevő {Kettő} \\ Zrt. őűŐŰáé"));
    vsz.unlock();
    LetterRun run;
    run.CEGEK = {{text("V1").as_text(), "HUF", 3000, 1000, "X"},
                 {text("V2").as_text(), "HUF", 5000, 0, "X"},
                 {text("V3").as_text(), "HUF", 100, 0, "X"}};
    run._FORDULONAP = rt::core::date_from_ymd(2026, 12, 31);
    run._LEVDAT = rt::core::date_from_ymd(2027, 1, 10);
    // The callbacks hold a pointer to the fixture, so the run returned may be used as long as the
    // test lasts. They can be called again for a second output, because each call opens and fills
    // the report anew.
    run.CEGEGYENLEGTABLA = [this](int entry) {
      open_report(kList, kHeadings);
      TABLASOR();
      ADATBEIR("A", text("Egyenleg-" + std::to_string(entry)));
      ADATBEIR("B", Value::number(2000, 2));
      return LetterReport{kOwner, kPrefix};
    };
    run.CEGSZAMLAI = [this](int entry) { return report(entry, 2); };
    return run;
  }
};

TEST_F(RtfReadersTest, ListsManualAndLettersReadTheSameInUnrtfAndLibreOffice) {
  write_lists();
  write_manual();
  LetterRun run = letter_run();
  const RtfOutcome letters = write_rtf_document(kLetterDocument, rtf() / "levelek.rtf", &run);
  ASSERT_TRUE(letters.ok()) << letters.reason;
  // The same run is now printed. Since both outputs come from the same entries, tables and dates,
  // their texts can be compared at the end.
  feed({keys::K_ENTER, keys::K_ENTER});
  W_FLEVEL(run);
  const std::vector<std::string> printed = vorn_test::files_in(out());
  ASSERT_EQ(printed.size(), 1u);

  // ---- unrtf: every caption and cell in row and column order, letter for letter.
  const std::vector<std::vector<std::string>> unrtf =
      testing::unrtf_pieces({rtf() / "allo.rtf", rtf() / "fekvo.rtf", rtf() / "kezikonyv.rtf", rtf() / "levelek.rtf"});
  ASSERT_EQ(unrtf.size(), 4u);
  const auto portrait = portrait_rows();
  const std::vector<std::string> portrait_heads = {"Összegek {ő} \\ ű", "Név \\ {x}", "Nettó", "Bruttó", "Dátum"};
  std::vector<std::string> expected = portrait_heads;
  for (std::size_t i = 0; i < portrait.size(); ++i) {
    // Index 7 is row 8, where the new page begins: the five captions, the one over the span first,
    // are expected once more before its cells.
    if (i == 7) expected.insert(expected.end(), portrait_heads.begin(), portrait_heads.end());
    expected.insert(expected.end(), portrait[i].begin(), portrait[i].end());
  }
  readers_expect_cells(unrtf[0], expected, "portrait list");
  expected = {"Megnevezés", "Partner", "Nettó", "ÁFA", "Bruttó", "Kelte"};
  for (const auto& row : landscape_rows()) expected.insert(expected.end(), row.begin(), row.end());
  readers_expect_cells(unrtf[1], expected, "landscape list");
  const auto joined = [](const std::vector<std::string>& pieces) {
    std::string all;
    for (const std::string& p : pieces) all += p + " ";
    return readers_collapsed(all);
  };
  readers_expect_in_order(joined(unrtf[2]),
                          {"Felhasználói kézikönyv", "1. Első fejezet", "Első bekezdés.", "Második bekezdés.",
                           "2. Második {fejezet}", "Második szöveg \\ ő.", "3. Harmadik fejezet", kReadersProbe},
                          "manual");
  const std::string unrtf_letters = joined(unrtf[3]);
  // The position is carried from letter to letter, so the texts of the second are looked for only
  // behind those of the first.
  std::size_t from = 0;
  for (int entry = 1; entry <= 3; ++entry) {
    const LetterData data = letter_data(run, run.CEGEK[static_cast<std::size_t>(entry - 1)]);
    from = readers_expect_in_order(unrtf_letters,
                                   {utf8(data.sender.name), utf8(data.addressee.name), utf8(data.title),
                                    "Számla " + std::to_string(entry) + "/1", "1 000.00",
                                    "Számla " + std::to_string(entry) + "/2", "2 000.00"},
                                   "letter " + std::to_string(entry), from);
  }

  // The headings repeat after the break in the RTF itself: LibreOffice ignores \trhdr.
  {
    std::ifstream in(rtf() / "allo.rtf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::size_t heading_rows = 0;
    for (std::size_t at = text.find("\\trhdr"); at != std::string::npos; at = text.find("\\trhdr", at + 1)) ++heading_rows;
    EXPECT_EQ(heading_rows, 4u) << "span and caption rows, at the top and after the break";
  }

  // ---- LibreOffice: one start converts every file.
  const fs::path lo = dir() / "lo";
  // A profile in the build folder keeps LibreOffice away from the user's own settings, and later
  // runs find it already made.
  const std::string profile = std::string(VORN_BUILD_DIR) + "/lo-profile";
  const std::string converted = vorn_test::run_output(
      "cd '" + rtf().string() + "' && soffice --headless -env:UserInstallation=file://" + profile +
      " --convert-to pdf --outdir '" + lo.string() + "' allo.rtf fekvo.rtf kezikonyv.rtf levelek.rtf");
  for (const char* name : {"allo.pdf", "fekvo.pdf", "kezikonyv.pdf", "levelek.pdf"})
    ASSERT_TRUE(fs::exists(lo / name)) << name << "\n" << converted;

  const auto page_sizes = [](const fs::path& pdf) {
    const std::string info = vorn_test::run_output("pdfinfo -f 1 -l 999 '" + pdf.string() + "'");
    std::vector<std::pair<long, long>> sizes;
    const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
    // With a page range pdfinfo gives the size of every page. Rounded to whole points, A4 is 595
    // by 842.
    for (std::sregex_iterator it(info.begin(), info.end(), size), end; it != end; ++it)
      sizes.emplace_back(std::lround(std::stod((*it)[1])), std::lround(std::stod((*it)[2])));
    return sizes;
  };
  // Each row's cells left to right on one baseline; an amount column's right edges within 1 pt.
  const auto rows_line_up = [](const std::vector<ReadersWord>& words, const std::vector<std::vector<std::string>>& rows,
                               const std::vector<std::size_t>& amounts, std::size_t first_row, const std::string& what) {
    std::map<std::size_t, std::vector<double>> right;
    // The starting row can be set because the portrait list's first row holds the probe, which
    // consists of several words and cannot be found as one.
    for (std::size_t r = first_row; r < rows.size(); ++r) {
      SCOPED_TRACE(what + " row " + std::to_string(r + 1));
      std::vector<ReadersWord> cells;
      for (const std::string& cell : rows[r]) cells.push_back(readers_word(words, cell));
      for (std::size_t c = 1; c < cells.size(); ++c) {
        EXPECT_EQ(cells[c].page, cells[0].page);
        // Words on one baseline in the same font have the same bottom edge. Half a point is
        // allowed for rounding, and the cells must follow one another without overlapping.
        EXPECT_NEAR(cells[c].y1, cells[0].y1, 0.5) << rows[r][c];
        EXPECT_LT(cells[c - 1].x1, cells[c].x0) << rows[r][c];
      }
      for (const std::size_t c : amounts) right[c].push_back(cells[c].x1);
    }
    for (const auto& [c, edges] : right) {
      // Amounts set to the right end at the same place whatever their length, so the spread
      // between the leftmost and rightmost end has to be small.
      const auto [lo_edge, hi_edge] = std::minmax_element(edges.begin(), edges.end());
      EXPECT_LE(*hi_edge - *lo_edge, 1.0) << what << " column " << c;
    }
  };

  const auto portrait_sizes = page_sizes(lo / "allo.pdf");
  EXPECT_EQ(portrait_sizes.size(), 2u) << "one break, none before the first row";
  for (const auto& s : portrait_sizes) EXPECT_EQ(s, (std::pair<long, long>{595, 842}));
  const std::vector<ReadersWord> portrait_words = readers_words(lo / "allo.pdf");
  rows_line_up(portrait_words, portrait, {1, 2}, 1, "portrait");
  {
    // Row 8 starts the second page under the headings again; row 7 ends the first.
    const ReadersWord eighth = readers_word(portrait_words, "Sor-8");
    EXPECT_EQ(eighth.page, 1);
    EXPECT_EQ(readers_word(portrait_words, "Sor-7").page, 0);
    std::vector<std::string> heads_on_second;
    // Gathers what stands above row 8 on the second page. The captions have to be among these
    // words, which shows that the headings were repeated there and not merely printed on the first
    // page.
    for (const ReadersWord& w : portrait_words)
      if (w.page == 1 && w.y1 < eighth.y0) heads_on_second.push_back(w.text);
    for (const char* head : {"Összegek", "Név", "Nettó", "Bruttó", "Dátum"})
      EXPECT_NE(std::find(heads_on_second.begin(), heads_on_second.end(), head), heads_on_second.end()) << head;
    for (const ReadersWord& w : portrait_words)
      if (w.page == 1 && w.text.rfind("Sor-", 0) == 0) {
        EXPECT_GE(w.y0, eighth.y0) << w.text;
      }
  }

  const auto landscape_sizes = page_sizes(lo / "fekvo.pdf");
  ASSERT_EQ(landscape_sizes.size(), 1u);
  EXPECT_EQ(landscape_sizes[0], (std::pair<long, long>{842, 595}));
  std::vector<std::vector<std::string>> landscape = landscape_rows();
  rows_line_up(readers_words(lo / "fekvo.pdf"), landscape, {2, 3, 4}, 0, "landscape");

  // Taken without -layout and with white space collapsed, so the place where LibreOffice breaks
  // the lines does not matter.
  const std::string manual = readers_collapsed(vorn_test::run_output("pdftotext '" + (lo / "kezikonyv.pdf").string() + "' -"));
  readers_expect_in_order(manual,
                          {"Felhasználói kézikönyv", "1. Első fejezet", "Első bekezdés.", "Második bekezdés.",
                           "2. Második {fejezet}", "Második szöveg \\ ő.", "3. Harmadik fejezet", kReadersProbe},
                          "manual in LibreOffice");

  // Letters: each starts a page with sender, addressee and title; its invoices on the next.
  const std::vector<std::string> lo_pages =
      readers_pages(vorn_test::run_output("pdftotext '" + (lo / "levelek.pdf").string() + "' -"));
  const std::vector<std::string> printed_pages =
      readers_pages(vorn_test::run_output("pdftotext '" + (out() / printed[0]).string() + "' -"));
  // Three letters of two pages each, text and invoices. The page indexes in the loop depend on it:
  // letter 3 has pages 4 and 5, counted from 0.
  ASSERT_EQ(lo_pages.size(), 6u);
  ASSERT_EQ(printed_pages.size(), 6u);
  for (int entry = 1; entry <= 3; ++entry) {
    SCOPED_TRACE("letter " + std::to_string(entry));
    const LetterData data = letter_data(run, run.CEGEK[static_cast<std::size_t>(entry - 1)]);
    const std::size_t first = static_cast<std::size_t>(2 * (entry - 1));
    readers_expect_in_order(lo_pages[first], {utf8(data.sender.name), utf8(data.addressee.name), utf8(data.title)},
                            "first page");
    // The invoice table has to begin on a new page, so its first row must not be found under the
    // letter's text.
    EXPECT_EQ(lo_pages[first].find("Számla " + std::to_string(entry) + "/1"), std::string::npos);
    readers_expect_in_order(lo_pages[first + 1],
                            {"Számla " + std::to_string(entry) + "/1", "Számla " + std::to_string(entry) + "/2"},
                            "invoice page");
    // The two outputs carry every text of the letter data in the same order.
    std::vector<std::string> texts;
    for (const std::string* t :
         {&data.sender.name, &data.sender.country, &data.sender.town, &data.sender.street, &data.sender.account,
          &data.sender.tax, &data.sender.contact, &data.sender.phone, &data.addressee.name, &data.addressee.country,
          &data.addressee.town, &data.addressee.street, &data.addressee.to, &data.title, &data.before_balance,
          &data.with_invoices, &data.letter_date, &data.closing})
      if (!rt::core::alltrim(*t).empty()) texts.push_back(utf8(rt::core::alltrim(*t)));
    const std::string lo_letter = lo_pages[first] + " " + lo_pages[first + 1];
    const std::string printed_letter = printed_pages[first] + " " + printed_pages[first + 1];
    std::vector<std::pair<std::size_t, std::string>> in_lo, in_printed;
    for (const std::string& t : texts) {
      const std::size_t a = lo_letter.find(readers_collapsed(t));
      const std::size_t b = printed_letter.find(readers_collapsed(t));
      EXPECT_NE(a, std::string::npos) << "LibreOffice lacks \"" << t << "\"";
      EXPECT_NE(b, std::string::npos) << "the printed letter lacks \"" << t << "\"";
      in_lo.emplace_back(a, t);
      in_printed.emplace_back(b, t);
    }
    // Sorting the pairs by position turns them into the order in which the texts appear. Only that
    // order is compared, as the positions themselves differ between the two layouts.
    std::sort(in_lo.begin(), in_lo.end());
    std::sort(in_printed.begin(), in_printed.end());
    std::vector<std::string> lo_order, printed_order;
    for (const auto& [at, t] : in_lo) lo_order.push_back(t);
    for (const auto& [at, t] : in_printed) printed_order.push_back(t);
    EXPECT_EQ(lo_order, printed_order);
  }
}

}  // namespace
}  // namespace reports
