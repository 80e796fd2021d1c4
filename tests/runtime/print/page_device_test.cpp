// The page device: recorded operations, fonts, the PDF it writes (read back with poppler's
// tools), the temporary-file-and-rename rule, and real CUPS jobs through a test scheduler.
#include "runtime/print/page_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "cups_fixture.h"
#include "runtime/core/literal.h"
#include "runtime/print/paper.h"
#include "runtime/print/printers.h"

namespace rt::print {
namespace {

using namespace rt::core::literals;
using vorn_test::pdfinfo_field;
using vorn_test::files_in;
using vorn_test::run_output;
namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    char tmpl[] = "/tmp/vorn-print-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempFolder() {
    std::error_code ec;
    // Gives the owner full rights again first, as a folder without write permission could not be
    // emptied. The error code keeps both calls from throwing inside the destructor.
    fs::permissions(path_, fs::perms::owner_all, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// EXPECT is used because ASSERT cannot return from a function with a result; after a failure the
// caller gets the null device.
std::unique_ptr<PageDevice> pdf_device(Output output = Output::kDocument, PageSetup setup = {}) {
  auto device = PageDevice::open(kPdfPrinterName, setup, output);
  EXPECT_NE(device, nullptr);
  return device;
}

// The tests pass negative heights, which ask for the em in pixels: -100 at 600 pixels per inch is
// 100 * 72 / 600 = 12 points.
FontRequest font(std::string face, int height, int charset = 1, int width = 0) {
  FontRequest f;
  f.face = std::move(face);
  f.height = height;
  f.charset = charset;
  f.width = width;
  return f;
}


// ---- Paper and job options ----------------------------------------------------------------

TEST(Paper, SizesInPixelsAndJobOptions) {
  struct Case {
    PageSetup setup;
    int width, height;
    std::string media;
  };
  PageSetup a4;
  a4.paper = 9;
  PageSetup a4_land = a4;
  a4_land.landscape = true;
  PageSetup letter;
  letter.paper = 1;
  PageSetup by_form;
  by_form.form_name = "a5";
  PageSetup custom;
  custom.paper_width = 1000;  // 100 mm
  custom.paper_length = 1500;
  custom.paper = 9;           // a custom size wins over the paper number
  PageSetup unknown;
  unknown.paper = 999;
  // The expected pixels are the sheet at 600 per inch, rounded: 210 mm / 25.4 * 600 = 4960.6 gives
  // 4961, and 8.5 inches give 5100. Custom sizes count tenths of a millimetre, so 1000 is 100 mm
  // or 2362 pixels. Landscape swaps the pixels but keeps the media name, and an unknown paper
  // number ends up as A4, just as an empty setup does.
  const Case cases[] = {
      {a4, 4961, 7016, "iso_a4_210x297mm"},
      {a4_land, 7016, 4961, "iso_a4_210x297mm"},
      {letter, 5100, 6600, "na_letter_8.5x11in"},
      {by_form, 3496, 4961, "iso_a5_148x210mm"},
      {custom, 2362, 3543, "custom_100x150mm_100x150mm"},
      {unknown, 4961, 7016, "iso_a4_210x297mm"},
      {PageSetup{}, 4961, 7016, "iso_a4_210x297mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    EXPECT_EQ(page_size_pixels(c.setup), std::make_pair(c.width, c.height));
    EXPECT_EQ(media_name(c.setup), c.media);
  }

  PageSetup full = a4;
  full.copies = 2;
  full.duplex = 2;
  full.quality = -1;
  full.bin = 4;
  using Options = std::vector<std::pair<std::string, std::string>>;
  // The options are compared as a vector, so their order is part of the expectation. An IPP
  // print-quality of 3 is draft, which is what a quality of -1 turns into.
  EXPECT_EQ(job_options(full), (Options{{"copies", "2"},
                                        {"media", "iso_a4_210x297mm"},
                                        {"sides", "two-sided-long-edge"},
                                        {"print-quality", "3"},
                                        {"media-source", "manual"}}));
  // Nothing set: only the copies; the queue's own defaults stand for the rest.
  EXPECT_EQ(job_options(PageSetup{}), (Options{{"copies", "1"}}));
}

// ---- Recording back end -------------------------------------------------------------------

TEST(PageDeviceRecording, TextPositionsAlignmentsFontsAndColours) {
  // No document is started: with Output::kNone the calls leave only the list of operations that
  // recorded() returns.
  auto dev = pdf_device(Output::kNone);
  dev->record(true);
  ASSERT_TRUE(dev->create_font(font("Times New Roman", -100, kOemCharset)));
  EXPECT_EQ(dev->font_face(), "Liberation Serif");
  // The expected positions below are worked out from these metrics, so they do not depend on the
  // exact figures of the installed font.
  const FontMetrics m = dev->font_metrics();
  // 12 points at 600 pixels per inch: an em of 100 pixels, a cell a little higher.
  EXPECT_GT(m.ascent, 80);
  EXPECT_GT(m.descent, 15);
  EXPECT_EQ(m.height, m.ascent + m.descent);

  dev->set_text_color(0x0000FF, 0xFFFFFF);  // red on white
  const int w = dev->text_width("Abc");
  EXPECT_GT(w, 100);
  struct Case {
    int align;
    int returned;
  };
  for (const Case& c : {Case{kAlignLeft | kAlignTop, w}, Case{kAlignRight | kAlignBottom, w},
                        Case{kAlignCenter | kAlignBaseline, w}}) {
    SCOPED_TRACE(c.align);
    EXPECT_EQ(dev->text_out(1000, 2000, "Abc", c.align), c.returned);
  }
  // A forced pitch: every character at 60 pixels, the width without asking the font.
  EXPECT_EQ(dev->text_out(0, 0, "iiiWWW", kAlignLeft, 60), 360);

  const std::vector<Op>& ops = dev->recorded();
  // One font, one colour and four texts. The calls to font_metrics and text_width leave no
  // operation behind, or the indexes below would shift.
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[0].what, "font");
  // The operation names the face that was found, not "Times New Roman", while its numbers keep the
  // height and charset as requested.
  EXPECT_EQ(ops[0].text, "Liberation Serif");
  EXPECT_EQ(ops[0].args, (std::vector<long>{-100, 0, 400, 0, 0, 255}));
  EXPECT_EQ(ops[1].what, "text_color");
  EXPECT_EQ(ops[1].args, (std::vector<long>{0x0000FF, 0xFFFFFF}));
  // Left/top: the box starts at x, the baseline an ascent below y; right/bottom: the box ends
  // at x, the descent stands on y; centre/baseline: half the width each side, baseline on y.
  EXPECT_EQ(ops[2].args, (std::vector<long>{1000, 2000, 0, w, 1000, 2000 + m.ascent}));
  // A text operation holds x, y and the alignment as passed, then the results: width, left edge
  // and baseline. The alignment 10 is right with bottom, and 30 below is centre with baseline.
  EXPECT_EQ(ops[3].args, (std::vector<long>{1000, 2000, 10, w, 1000 - w, 2000 - m.descent}));
  // An odd width leaves half a pixel, which is rounded: with a width of 201 the left edge is 1000
  // - 100.5 = 899.5, recorded as 900.
  EXPECT_EQ(ops[4].args, (std::vector<long>{1000, 2000, 30, w, std::lround(1000 - w / 2.0), 2000}));
  EXPECT_EQ(ops[5].args, (std::vector<long>{0, 0, 0, 360, 0, m.ascent}));
  EXPECT_EQ(ops[5].text, "iiiWWW");
}

TEST(PageDeviceRecording, ShapesPensAndBrushesInPixels) {
  auto dev = pdf_device(Output::kNone);
  dev->record(true);
  dev->set_pen({1, 5, 0x00FF00});
  dev->set_brush({2, 0x123456, 4});
  dev->move_to(10, 20);
  dev->line_to(110, 20);
  dev->rectangle(0, 0, 600, 300, 50, 50);
  dev->fill_rect(1, 2, 3, 4, {0, 0xABCDEF, 0});
  dev->angle_arc(500, 500, 100, 0, 90);
  const std::vector<Op>& ops = dev->recorded();
  ASSERT_EQ(ops.size(), 7u);
  EXPECT_EQ(ops[0].what, "pen");
  EXPECT_EQ(ops[0].args, (std::vector<long>{1, 5, 0x00FF00}));
  EXPECT_EQ(ops[1].args, (std::vector<long>{2, 0x123456, 4}));
  EXPECT_EQ(ops[3].what, "line_to");
  // The line's start comes from the preceding move_to, so the operation can be read without
  // looking back at earlier ones.
  EXPECT_EQ(ops[3].args, (std::vector<long>{10, 20, 110, 20}));
  EXPECT_EQ(ops[4].args, (std::vector<long>{0, 0, 600, 300, 50, 50}));
  // The brush passed to fill_rect is recorded with its colour first, unlike the set_brush
  // operation above, where the colour is the second value.
  EXPECT_EQ(ops[5].args, (std::vector<long>{1, 2, 3, 4, 0xABCDEF, 0, 0}));
  EXPECT_EQ(ops[6].what, "angle_arc");
  // The brush given to fill_rect serves that one call; the brush set earlier is still the current
  // one.
  EXPECT_EQ(dev->brush(), (Brush{2, 0x123456, 4}));
}

TEST(PageDeviceFonts, AliasesBestMatchAndTheMeasuringTwin) {
  auto dev = pdf_device(Output::kNone);
  struct Case {
    std::string asked, found;
  };
  // These cases need the Liberation fonts on the machine. An empty name gets the same sans face as
  // "Arial New".
  for (const Case& c : {Case{"Times New Roman", "Liberation Serif"}, Case{"Courier New", "Liberation Mono"},
                        Case{"Arial New", "Liberation Sans"}, Case{"", "Liberation Sans"}}) {
    SCOPED_TRACE(c.asked);
    ASSERT_TRUE(dev->create_font(font(c.asked, -100)));
    EXPECT_EQ(dev->font_face(), c.found);
  }
  // A face nobody has prints in the best match, and the device says which.
  ASSERT_TRUE(dev->create_font(font("No Such Face 4711", -100)));
  // Which face is the best match depends on the fonts installed, so the test only rules out an
  // empty name and the name that was asked for.
  EXPECT_FALSE(dev->font_face().empty());
  EXPECT_NE(dev->font_face(), "No Such Face 4711");

  // A width asked for is the average width; the twin measures what the device draws.
  ASSERT_TRUE(dev->create_font(font("Courier New", -100, 1, 60)));
  EXPECT_EQ(dev->font_metrics().average_width, 60);
  // Courier New is a fixed-pitch face, so ten digits at 60 pixels each make exactly 600.
  EXPECT_EQ(dev->text_width("0123456789"), 600);
  const std::string sample = "Árvíztűrő tükörfúrógép"_852;
  ASSERT_TRUE(dev->create_font(font("Times New Roman", -123, kOemCharset)));
  // The twin is made after create_font and takes the selected font along, so it needs no
  // create_font of its own.
  auto twin = dev->measuring_twin();
  EXPECT_EQ(twin->output(), Output::kNone);
  EXPECT_EQ(twin->font_face(), "Liberation Serif");
  EXPECT_EQ(twin->text_width(sample), dev->text_width(sample));
  // Even without an output, text_out returns the width, so a layout that adds up return values
  // comes out the same on the twin.
  EXPECT_EQ(twin->text_out(0, 0, sample, 0), dev->text_width(sample));
}

TEST(PageDeviceText, DrawTextWrapsCentresAndClosesWithAnEllipsis) {
  auto dev = pdf_device(Output::kNone);
  dev->record(true);
  // At 60 pixels a character, the 600 pixel box used below holds ten characters a line.
  ASSERT_TRUE(dev->create_font(font("Courier New", -100, 1, 60)));
  const int h = dev->font_metrics().height;
  // 10 characters a line: two lines fit, the third is cut.
  EXPECT_EQ(dev->draw_text(0, 0, 600, 10 * h, "aaaa bbbb cccc"), 2 * h);
  // The text needs three lines, "aaaa bbbb", "cccc dddd" and "eeee ffff", but the box has room for
  // two, and the returned height counts only those.
  EXPECT_EQ(dev->draw_text(0, 0, 600, 2 * h, "aaaa bbbb cccc dddd eeee ffff"), 2 * h);
  // One word of 16 letters has no blank to break at, so it stays on a single line although it is
  // wider than the box.
  EXPECT_EQ(dev->draw_text(0, 0, 600, 5 * h, "abcdefghijklmnop"), h);
  // The font and the three draw_text calls: each call is one operation, however many lines it lays
  // out.
  ASSERT_EQ(dev->recorded().size(), 4u);
  // The last value is the height the text took up, not the box's height of 10 * h.
  EXPECT_EQ(dev->recorded()[1].args.back(), 2 * h);
}

// ---- The PDF ------------------------------------------------------------------------------

TEST(PageDevicePdf, PagesOrientationFontsAndLettersReadBack) {
  TempFolder tmp;
  const fs::path out = tmp.path() / "lista.pdf";
  PageSetup setup;
  setup.paper = 9;
  auto dev = pdf_device(Output::kDocument, setup);
  ASSERT_TRUE(dev->start_doc("Árvíztűrő lista"_852, out));
  ASSERT_TRUE(dev->start_page());
  ASSERT_TRUE(dev->create_font(font("Times New Roman", -100, kOemCharset)));
  dev->text_out(600, 600, "Árvíztűrő tükörfúrógép ŐŰ őű"_852, kAlignLeft | kAlignTop);
  ASSERT_TRUE(dev->end_page());
  // Landscape from the second page on.
  setup.landscape = true;
  // The new setup is given between two pages, after end_page and before the next start_page; the
  // first page keeps its portrait size, as pdfinfo shows below.
  dev->set_page_setup(setup);
  ASSERT_TRUE(dev->start_page());
  EXPECT_EQ(dev->page_width(), 7016);
  ASSERT_TRUE(dev->create_font(font("Arial New", -100, 1)));
  dev->text_out(600, 600, "Masodik \x81 lap", kAlignLeft | kAlignTop);  // 0x81: no character in 1250
  // The second page is still open here. end_doc finishes it, which is why pdfinfo counts two
  // pages.
  const DocOutcome outcome = dev->end_doc(false);
  EXPECT_TRUE(outcome.delivered) << outcome.reason;
  EXPECT_EQ(outcome.target, out.string());
  // The listing also proves that no temporary file stayed behind next to the finished document.
  EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"lista.pdf"});

  const std::string info = run_output("pdfinfo -f 1 -l 2 " + out.string());
  EXPECT_EQ(pdfinfo_field(info, "Pages"), "2");
  // The size in points follows from the whole pixels: 4961 * 72 / 600 = 595.32 and 7016 * 72 / 600
  // = 841.92.
  EXPECT_EQ(pdfinfo_field(info, "Page    1 size"), "595.32 x 841.92 pts (A4)");
  EXPECT_EQ(pdfinfo_field(info, "Page    2 size"), "841.92 x 595.32 pts (A4)");
  EXPECT_EQ(pdfinfo_field(info, "Title"), "Árvíztűrő lista");
  const std::string fonts = run_output("pdffonts " + out.string());
  EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  // The search covers the whole listing, so a "no" in one of the columns beside the embedding
  // would fail it as well.
  EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "every font embedded:\n" << fonts;
  const std::string text = run_output("pdftotext -layout " + out.string() + " -");
  EXPECT_NE(text.find("Árvíztűrő tükörfúrógép ŐŰ őű"), std::string::npos) << text;
  // A byte without a character prints as a question mark, and the text after it is kept.
  EXPECT_NE(text.find("Masodik ? lap"), std::string::npos) << text;
}

TEST(PageDevicePdf, NoFileUnlessTheDocumentEndsComplete) {
  TempFolder tmp;
  const fs::path out = tmp.path() / "regi.pdf";
  // A file already stands under the target name; in each case below it must keep its content, so
  // nothing may be written to that name early.
  std::ofstream(out) << "older";
  struct Case {
    const char* name;
    bool draw;
    bool abort;
  };
  // The second case ends its document normally, with abort false, and still counts as aborted
  // because its page stayed empty.
  for (const Case& c : {Case{"aborted", true, true}, Case{"nothing drawn", false, false}}) {
    SCOPED_TRACE(c.name);
    auto dev = pdf_device();
    ASSERT_TRUE(dev->start_doc("x", out));
    dev->start_page();
    dev->text_out(0, 0, "", 0);  // an empty text draws nothing
    if (c.draw) dev->text_out(0, 0, "text", 0);
    const DocOutcome outcome = dev->end_doc(c.abort);
    EXPECT_FALSE(outcome.delivered);
    EXPECT_TRUE(outcome.aborted);
    // Finding only the old file shows that the temporary file was removed too.
    EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"regi.pdf"});
    EXPECT_EQ(run_output("cat " + out.string()), "older");
  }
  {  // A device dropped with its document open aborts it.
    auto dev = pdf_device();
    ASSERT_TRUE(dev->start_doc("x", out));
    dev->start_page();
    dev->text_out(0, 0, "text", 0);
  }
  EXPECT_EQ(files_in(tmp.path()), std::vector<std::string>{"regi.pdf"});
  // The PDF printer needs a file to write.
  EXPECT_FALSE(pdf_device()->start_doc("x", {}));
}

TEST(PageDevicePdf, AFileThatCannotBeMadeIsReportedAtTheEnd) {
  // A folder that does not exist fails for every user alike (root writes into any folder).
  TempFolder tmp;
  auto dev = pdf_device();
  // start_doc succeeds although nothing can be created in the missing folder. The error is kept
  // and comes out of end_doc, so a caller must check the outcome and not only this result.
  ASSERT_TRUE(dev->start_doc("x", tmp.path() / "nincs" / "x.pdf"));
  dev->start_page();
  dev->text_out(0, 0, "text", 0);
  const DocOutcome outcome = dev->end_doc(false);
  EXPECT_FALSE(outcome.delivered);
  // A failed write is told apart from an aborted document: delivered is false in both, aborted
  // only in the latter.
  EXPECT_FALSE(outcome.aborted);
  EXPECT_EQ(outcome.reason, "No such file or directory");
  EXPECT_TRUE(files_in(tmp.path()).empty());
}

// ---- CUPS ---------------------------------------------------------------------------------

TEST(PageDeviceCups, PrinterListJobOptionsAndRefusal) {
  // The scheduler must exist before the first printer call, since its constructor points libcups
  // at the test's socket.
  vorn_test::TestScheduler cups;
  ASSERT_TRUE(cups.running()) << cups.log();
  EXPECT_EQ(default_printer(), std::string(kPdfPrinterName));  // no queue yet
  cups.add_queue("vornq");
  cups.add_queue("elutasit");
  cups.make_default("vornq");

  const std::vector<PrinterInfo> list = printers();
  ASSERT_EQ(list.size(), 3u);
  // The PDF printer leads the list and the queues follow by name: "elutasit" comes before "vornq"
  // although it was added second.
  EXPECT_EQ(list[0].name, kPdfPrinterName);
  EXPECT_EQ(list[0].driver, kPdfDriverName);
  EXPECT_EQ(list[1].name, "elutasit");
  EXPECT_EQ(list[2].name, "vornq");
  EXPECT_EQ(list[2].driver, "Pass Through");
  EXPECT_EQ(default_printer(), "vornq");
  EXPECT_FALSE(find_printer("nincs_ilyen"));

  PageSetup setup;
  setup.paper = 9;
  setup.copies = 2;
  auto dev = PageDevice::open("", setup);  // the default destination
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->printer().name, "vornq");
  // The queue's default media has margins: the printable area starts inside the sheet.
  EXPECT_EQ(dev->offsets().left, mm_to_pixels(18 * 25.4 / 72));
  // A queue needs no file name, so the path is empty; the PDF printer refuses the same call.
  ASSERT_TRUE(dev->start_doc("Két oldal"_852, {}));
  for (const char* page : {"Elso oldal", "Masodik oldal"}) {
    dev->start_page();
    dev->create_font(font("Times New Roman", -100));
    dev->text_out(600, 600, page, 0);
    dev->end_page();
  }
  const DocOutcome outcome = dev->end_doc(false);
  ASSERT_TRUE(outcome.delivered) << outcome.reason << cups.log();
  EXPECT_EQ(outcome.target, "vornq");
  // end_doc only hands the job over. Printing goes on in the scheduler, so the output file may be
  // read only after this wait.
  const auto job = cups.wait_job("vornq", outcome.job_id);
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << cups.log();
  EXPECT_EQ(job.name, "Két oldal");
  // The two copies travel from the page setup through the job options to the scheduler, which
  // reports them here.
  EXPECT_EQ(job.copies, 2);
  const std::string text = run_output("pdftotext " + cups.output_of("vornq").string() + " -");
  EXPECT_NE(text.find("Elso oldal"), std::string::npos) << text;
  EXPECT_NE(text.find("Masodik oldal"), std::string::npos) << text;

  // An aborted document never reaches the queue.
  const auto before = fs::last_write_time(cups.output_of("vornq"));
  // The same device takes a second document after the first has ended.
  ASSERT_TRUE(dev->start_doc("Megszakitva", {}));
  dev->start_page();
  dev->text_out(0, 0, "x", 0);
  EXPECT_TRUE(dev->end_doc(true).aborted);

  cups.reject("elutasit", "Karbantartas");
  auto refusing = PageDevice::open("elutasit", setup);
  ASSERT_NE(refusing, nullptr);
  // A rejecting queue still opens and accepts the document and its drawing; the refusal shows up
  // only when end_doc submits the job.
  ASSERT_TRUE(refusing->start_doc("x", {}));
  refusing->start_page();
  refusing->text_out(0, 0, "x", 0);
  const DocOutcome refused = refusing->end_doc(false);
  EXPECT_FALSE(refused.delivered);
  EXPECT_FALSE(refused.aborted);
  // The wording is not fixed by the test, so it only has to be present.
  EXPECT_FALSE(refused.reason.empty());
  // One comparison covers both the aborted and the refused document: neither may have touched the
  // output of "vornq".
  EXPECT_EQ(fs::last_write_time(cups.output_of("vornq")), before);
}

// A print job waits in the temporary folder readable by its user alone, and still prints; a
// PDF gets what the user's umask gives any new file. Neither changes the process's umask.
TEST(PageDeviceCups, AJobFileStaysPrivateAndAPdfFollowsTheUmask) {
  vorn_test::TestScheduler cups;
  ASSERT_TRUE(cups.running()) << cups.log();
  cups.add_queue("vornq");
  TempFolder tmp;
  const char* old_tmpdir = std::getenv("TMPDIR");
  // The value is copied before setenv, which may invalidate the pointer getenv returned. After
  // that the pointer is only compared with null.
  const std::string saved_tmpdir = old_tmpdir != nullptr ? old_tmpdir : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  // With a mask of 027 a new file gets 0666 without those bits, 0640: read and write for the
  // owner, read for the group. That is the mode expected of the PDF, while the job file stays at
  // 0600.
  const mode_t saved_mask = ::umask(027);
  const auto mode_of = [](const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; };
  // Finds the waiting file by the start of its name, as the rest is not known to the test. Both
  // kinds land in this folder: the job through TMPDIR, the PDF beside its target.
  const auto one_file = [&](const std::string& prefix) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
    EXPECT_EQ(found.size(), 1u) << prefix;
    return found.empty() ? fs::path() : found[0];
  };
  struct Case {
    std::string printer;
    std::string waiting;  // how the file waiting for the document's end begins
    fs::perms mode;
  };
  const fs::path pdf = tmp.path() / "lista.pdf";
  for (const Case& c : {Case{"vornq", "vorn-job-", fs::perms::owner_read | fs::perms::owner_write},
                        Case{std::string(kPdfPrinterName), ".lista.pdf.",
                             fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read}}) {
    SCOPED_TRACE(c.printer);
    auto dev = PageDevice::open(c.printer, {});
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->start_doc("Lista", c.printer == kPdfPrinterName ? pdf : fs::path()));
    // The mask can only be read by setting it, so the value already in force is set again and the
    // old one compared.
    EXPECT_EQ(::umask(027), 027u) << "the umask stays the process's own";
    // The mode is checked while the document is still open, since the waiting file is what other
    // users could read.
    EXPECT_EQ(mode_of(one_file(c.waiting)), c.mode);
    dev->start_page();
    dev->text_out(600, 600, "Elso oldal", 0);
    const DocOutcome outcome = dev->end_doc(false);
    ASSERT_TRUE(outcome.delivered) << outcome.reason << cups.log();
    if (c.printer == kPdfPrinterName) {
      // The finished file has the same mode as the waiting one, so delivery does not change the
      // rights.
      EXPECT_EQ(mode_of(pdf), c.mode);
    } else {
      EXPECT_EQ(cups.wait_job("vornq", outcome.job_id).state, IPP_JSTATE_COMPLETED) << cups.log();
      EXPECT_NE(run_output("pdftotext " + cups.output_of("vornq").string() + " -").find("Elso oldal"), std::string::npos);
    }
  }
  ::umask(saved_mask);
  // An unset TMPDIR and an empty one are different states, so each is restored in its own way.
  if (old_tmpdir != nullptr)
    ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

TEST(PageDeviceCups, AnUnreachableSchedulerLeavesThePdfPrinter) {
  ::setenv("CUPS_SERVER", "/tmp/vorn-no-such-socket", 1);
  // Both settings are needed, as in TestScheduler, and both are taken back at the end so that
  // later tests do not look for this socket.
  cupsSetServer("/tmp/vorn-no-such-socket");
  EXPECT_EQ(default_printer(), std::string(kPdfPrinterName));
  EXPECT_EQ(printers().size(), 1u);
  EXPECT_EQ(PageDevice::open("", {})->printer().name, kPdfPrinterName);
  ::unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

TEST(PageDeviceCups, WithoutLibcupsThePdfPrinterStandsAloneAndAJobIsRefusedWithTheReason) {
  // The runtime is given a library name that cannot be loaded. The setting outlives the test, so
  // the real name must be put back below.
  detail::use_cups_library("libvorn-no-such-cups.so.2");
  EXPECT_EQ(default_printer(), std::string(kPdfPrinterName));
  ASSERT_EQ(printers().size(), 1u);
  EXPECT_FALSE(find_printer("vornq"));
  EXPECT_EQ(printable_offsets({"vornq", "", false}).left, 0);
  EXPECT_EQ(PageDevice::open("", {})->printer().name, kPdfPrinterName);
  TempFolder tmp;
  // The queue is described by hand because no list offers it now. x.pdf was never written either,
  // yet the reason must speak of CUPS and not of the file.
  const JobOutcome job = submit_job({"vornq", "", false}, tmp.path() / "x.pdf", "x", {});
  EXPECT_FALSE(job.accepted);
  EXPECT_NE(job.reason.find("CUPS"), std::string::npos) << job.reason;
  detail::use_cups_library("libcups.so.2");
  EXPECT_EQ(printers().front().name, kPdfPrinterName);
}

// Without cairo, fontconfig and FreeType a device still opens and lays a document out, so a
// list runs to its end, where the document is refused with the loader's words and no file is
// left; the next device after the libraries are back draws again.
TEST(PageDeviceCairo, WithoutTheDrawingLibrariesADocumentIsRefusedWithTheReasonAndNoFileIsLeft) {
  detail::use_graphics_libraries({"libvorn-no-such-cairo.so.2"});
  TempFolder tmp;
  {
    auto dev = pdf_device();
    ASSERT_NE(dev, nullptr);
    ASSERT_TRUE(dev->create_font(font("Courier New", -100)));
    EXPECT_GT(dev->font_metrics().height, 0);
    // Without a font library each character counts as one average width, so four letters measure
    // four times that.
    EXPECT_EQ(dev->text_width("Abcd"), 4 * dev->font_metrics().average_width);
    EXPECT_TRUE(dev->fonts().empty());
    ASSERT_TRUE(dev->start_doc("Lista", tmp.path() / "lista.pdf"));
    ASSERT_TRUE(dev->start_page());
    dev->text_out(600, 600, "Elso oldal", 0);
    dev->rectangle(600, 800, 1200, 1000);
    const DocOutcome outcome = dev->end_doc(false);
    EXPECT_FALSE(outcome.delivered);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_NE(outcome.reason.find("libvorn-no-such-cairo.so.2"), std::string::npos) << outcome.reason;
    // The reason is a Hungarian message for the user; this part says that the library cannot be
    // loaded.
    EXPECT_NE(outcome.reason.find("nem tölthető be"), std::string::npos) << outcome.reason;
    EXPECT_TRUE(files_in(tmp.path()).empty());
  }
  // The device made without the libraries is gone by now, as its block has ended; the document
  // below uses a new one.
  detail::use_graphics_libraries({"libcairo.so.2", "libfontconfig.so.1", "libfreetype.so.6"});
  auto dev = pdf_device();
  ASSERT_TRUE(dev->start_doc("Lista", tmp.path() / "lista.pdf"));
  dev->start_page();
  // No font was created on this device, so the text is drawn in the one it starts with.
  dev->text_out(600, 600, "Elso oldal", 0);
  ASSERT_TRUE(dev->end_doc(false).delivered);
  const std::string text = run_output("pdftotext " + (tmp.path() / "lista.pdf").string() + " -");
  EXPECT_NE(text.find("Elso oldal"), std::string::npos);
}

}  // namespace
}  // namespace rt::print
