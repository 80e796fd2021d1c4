// The printer object: the output-file rule of the PDF printer with each answer of its
// callback, fonts and forced pitch, text alignment and advance, page set-up between pages,
// documents with nothing drawn, and real jobs through a test CUPS scheduler.
#include "docout/win32prn.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../runtime/print/cups_fixture.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"

namespace docout {
namespace {

using namespace rt::core::literals;
using rt::core::Value;
using vorn_test::pdfinfo_field;
using vorn_test::files_in;
using vorn_test::run_output;
namespace fs = std::filesystem;

// A documents folder of the test's own, the PDF rule cleared and the chooser scripted.
class Win32PrnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorn-prn-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(docs());
    fs::create_directories(other());
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    if (old != nullptr) old_docs_ = old;
    ::setenv("XDG_DOCUMENTS_DIR", docs().c_str(), 1);
    SETPDFPATH(Value(false));
    old_chooser_ = pdf_file_chooser();
    pdf_file_chooser() = [this](rt::widgets::FileChooserSpec& request) {
      asked_ = request;
      return answer_;
    };
  }
  void TearDown() override {
    pdf_file_chooser() = old_chooser_;
    SETPDFPATH(Value(false));
    if (old_docs_)
      ::setenv("XDG_DOCUMENTS_DIR", old_docs_->c_str(), 1);
    else
      ::unsetenv("XDG_DOCUMENTS_DIR");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path docs() const { return root_ / "Dokumentumok"; }
  fs::path other() const { return root_ / "masik"; }
  static std::string s852(const fs::path& p) { return rt::core::utf8_to_cp852(p.string()); }

  //! A PDF printer, created, recording.
  std::unique_ptr<WIN32PRN> pdf_printer() {
    auto prn = std::make_unique<WIN32PRN>();
    prn->New(std::string(rt::print::kPdfPrinterName));
    EXPECT_TRUE(prn->Create());
    prn->hPrinterDc->record(true);
    return prn;
  }

  //! The text operations recorded since the last call.
  std::vector<rt::print::Op> texts(WIN32PRN& prn) {
    std::vector<rt::print::Op> out;
    for (const rt::print::Op& op : prn.hPrinterDc->recorded())
      if (op.what == "text") out.push_back(op);
    prn.hPrinterDc->clear_recorded();
    return out;
  }

  fs::path root_;
  std::optional<std::string> old_docs_;
  PdfFileChooser old_chooser_;
  std::optional<rt::widgets::FileChooserSpec> asked_;
  std::vector<fs::path> answer_;
};


TEST_F(Win32PrnTest, NewCreateAndTheInitialData) {
  WIN32PRN prn;
  EXPECT_EQ(prn.SetTextVert, 8);
  EXPECT_EQ(prn.Copies, 1);
  EXPECT_EQ(prn.fCharSet, 1);
  EXPECT_TRUE(prn.DriverInfo.is_nil());
  EXPECT_FALSE(prn.TextOut("x"));  // no device: nothing happens

  prn.New("PDF");
  ASSERT_TRUE(prn.DriverInfo.is_hash());
  EXPECT_EQ(prn.DriverInfo.as_hash().get("NAME").as_text(), "Microsoft Print to PDF");
  EXPECT_EQ(prn.DriverInfo.as_hash().size(), 16u);
  prn.FormType = Value::number(9);
  ASSERT_TRUE(prn.Create());
  EXPECT_EQ(prn.PageWidth, 4961);
  EXPECT_EQ(prn.PageHeight, 7016);
  EXPECT_EQ(prn.LeftMargin, 0);
  EXPECT_EQ(prn.RightMargin, 4962);
  EXPECT_EQ(prn.LineHeight, 100);
  EXPECT_EQ(prn.MM_TO_POSX(25.4), 600);
  EXPECT_EQ(prn.INCH_TO_POSY(2), 1200);
  EXPECT_EQ(prn.MaxRow(), 69);
  EXPECT_EQ(prn.FontName, "Liberation Mono");  // the default font, Courier New, as found
  EXPECT_EQ(prn.CharWidth, 60);
  EXPECT_EQ(prn.MaxCol(), 81);
  bool mono_listed = false;
  const Value fonts = prn.GetFonts();
  for (const Value& f : fonts.as_array())
    if (f.at(1).as_text() == "Liberation Mono") mono_listed = f.at(2).as_bool() && f.at(3).as_bool();
  EXPECT_TRUE(mono_listed) << "Liberation Mono, fixed pitch, scalable";
  prn.SetPRC(3, 4);
  EXPECT_EQ(prn.PosY, 300);
  EXPECT_EQ(prn.PosX, 240);
  EXPECT_EQ(prn.PRow(), 3);
  EXPECT_EQ(prn.PCol(), 4);

  // A printer that is gone: no driver description, no device.
  WIN32PRN gone;
  gone.New("eltunt_nyomtato");
  EXPECT_TRUE(gone.DriverInfo.is_hash());
  EXPECT_EQ(gone.DriverInfo.as_hash().size(), 0u);
  EXPECT_FALSE(gone.Create());
  // A form the printer does not know is refused.
  WIN32PRN odd;
  odd.New("PDF");
  odd.FormType = Value("Nincs ilyen lap");
  EXPECT_FALSE(odd.Create());
}

TEST_F(Win32PrnTest, StartDocPdfRuleWithEveryAnswer) {
  std::ofstream(other() / "sajat.pdf") << "";
  const std::string own_file = s852(root_ / "sajat_nev.pdf");
  const std::string chosen = (root_ / "valasztott.pdf").string();
  enum class Rule { kFolder, kTrue, kCleared, kCallback };
  struct Case {
    const char* what;
    Rule rule;
    Value answer;             // of the callback
    bool started;
    std::string output;       // expected OutputName (852); "" none
    bool chooser_asked;
    std::vector<fs::path> chooser_answer;
  };
  const std::string in_other = s852(other() / "Lista.pdf");
  const std::string in_docs = s852(docs() / "Lista.pdf");
  const Case cases[] = {
      {"folder rule", Rule::kFolder, Value(), true, in_other, false, {}},
      {"true rule", Rule::kTrue, Value(), true, in_docs, false, {}},
      {"callback: an existing folder", Rule::kCallback, Value(s852(other())), true, in_other, false, {}},
      {"callback: a file path", Rule::kCallback, Value(own_file), true, own_file, false, {}},
      {"callback: true", Rule::kCallback, Value(true), true, in_docs, false, {}},
      {"callback: false, a file chosen", Rule::kCallback, Value(false), true, chosen, true, {chosen}},
      {"callback: false, Esc", Rule::kCallback, Value(false), false, "", true, {}},
      {"callback: an empty text, Esc", Rule::kCallback, Value("  "), false, "", true, {}},
      {"callback: a number", Rule::kCallback, Value::number(7), true, chosen, true, {chosen}},
      {"callback: nothing at all", Rule::kCallback, Value(), false, "", false, {}},
      {"no rule", Rule::kCleared, Value(), true, chosen, true, {chosen}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Value> seen;
    switch (c.rule) {
      case Rule::kFolder: SETPDFPATH(Value(s852(other()))); break;
      case Rule::kTrue: SETPDFPATH(Value(true)); break;
      case Rule::kCleared: SETPDFPATH(Value(false)); break;
      case Rule::kCallback:
        SETPDFPATH(Value::block([&](std::span<const Value> args) {
          seen.assign(args.begin(), args.end());
          return c.answer;
        }));
        break;
    }
    asked_.reset();
    answer_ = c.chooser_answer;
    auto prn = pdf_printer();
    EXPECT_EQ(prn->StartDoc("/tmp/valahol/Lista.txt"), c.started);
    EXPECT_EQ(prn->Printing, c.started);
    EXPECT_EQ(prn->OutputName, c.output);
    EXPECT_EQ(asked_.has_value(), c.chooser_asked);
    if (asked_) {
      EXPECT_EQ(asked_->mode, rt::widgets::FileChooserSpec::Mode::kSave);
      EXPECT_EQ(asked_->start_folder, docs());
      EXPECT_EQ(asked_->file_name, "Lista.pdf");
    }
    if (c.rule == Rule::kCallback) {
      ASSERT_EQ(seen.size(), 2u);
      EXPECT_EQ(seen[0].as_text(), "/tmp/valahol/Lista.txt");
      EXPECT_EQ(seen[1].as_object().type, "WIN32PRN");
    }
    if (c.started) prn->EndDoc(true);
  }
}

TEST_F(Win32PrnTest, FileNamesFromDocumentNames) {
  struct Case {
    std::string doc, file;
  };
  const Case cases[] = {
      {"FLEVEL" + std::string(34, ' '), "FLEVEL"},
      {"  Főkönyvi kivonat.txt  "_852, "Főkönyvi kivonat"_852},
      {"C:\\lista\\Napló"_852, "Napló"_852},
      {"Egy\tket\x01harom", "Egy_ket_harom"},
      {"Kivonat 2026.12", "Kivonat 2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_file_name(c.doc), c.file) << c.doc;

  SETPDFPATH(Value(s852(other())));
  auto prn = pdf_printer();
  ASSERT_TRUE(prn->StartDoc("FLEVEL" + std::string(34, ' ')));
  EXPECT_EQ(prn->OutputName, s852(other() / "FLEVEL.pdf"));
  prn->EndDoc(true);
  // Without a name the document is named after the program, with the date and time.
  SETPDFPATH(Value(false));
  answer_ = {root_ / "nevtelen.pdf"};
  ASSERT_TRUE(prn->StartDoc());
  EXPECT_NE(prn->DocName.find("["), std::string::npos);
  EXPECT_EQ(prn->DocName.back(), ']');
  prn->EndDoc(true);
}

TEST_F(Win32PrnTest, SetFontWidthFormsAndTheForcedPitch) {
  auto prn = pdf_printer();
  struct Case {
    const char* what;
    Value width;
    std::array<int, 2> stored;
    long device_width;  // average width asked of the device, pixels
  };
  const Case cases[] = {
      {"{n, d}", Value::array({Value::number(1), Value::number(12)}), {1, 12}, 50},
      {"a number", Value::number(10), {1, 10}, 60},
      {"NIL keeps it", Value(), {1, 10}, 60},
      {"empty", Value::new_array(), {0, 0}, 0},
      {"forced pitch", Value::array({Value::number(1), Value::number(-10)}), {1, -10}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prn->hPrinterDc->clear_recorded();
    ASSERT_TRUE(prn->SetFont(std::string("Times New Roman"), 10.0, c.width, 700));
    EXPECT_EQ(prn->FontWidth, c.stored);
    EXPECT_EQ(prn->FontName, "Liberation Serif");
    const rt::print::Op& op = prn->hPrinterDc->recorded().back();
    ASSERT_EQ(op.what, "font");
    // Height: -(10 points x 600 / 72); the width from the form; weight as given.
    EXPECT_EQ(op.args[0], -83);
    EXPECT_EQ(op.args[1], c.device_width);
    EXPECT_EQ(op.args[2], 700);
  }
  // {1, -10}: every character advances a tenth of an inch, widths without the font.
  EXPECT_EQ(prn->fCharWidth, -60);
  EXPECT_EQ(prn->CharWidth, 60);
  EXPECT_EQ(prn->GetCharWidth(), 60);
  EXPECT_EQ(prn->GetTextWidth("iiiWW"), 300);
  answer_ = {root_ / "x.pdf"};
  ASSERT_TRUE(prn->StartDoc("x"));
  prn->SetPos(100, 500);
  prn->TextOut("iiiWW");
  EXPECT_EQ(prn->PosX, 400);
  EXPECT_EQ(texts(*prn).back().args[3], 300);
  // The old value comes back; while printing the font is made again.
  EXPECT_EQ(prn->Bold(0), 700);
  EXPECT_EQ(prn->hPrinterDc->recorded().back().args[2], 400);
  EXPECT_EQ(prn->CharSet(255), 0);  // the default font's
  EXPECT_EQ(prn->hPrinterDc->recorded().back().args[5], 255);
  prn->EndDoc(true);
}

TEST_F(Win32PrnTest, TextOutAlignmentsAdvanceAndNewLine) {
  auto prn = pdf_printer();
  ASSERT_TRUE(prn->SetFont(std::string("Arial New"), 12.0, Value::new_array()));
  EXPECT_EQ(prn->FontName, "Liberation Sans");
  const int w = prn->GetTextWidth("Szia");
  struct Case {
    std::optional<int> hori, vert;
    bool advance, new_line;
    long align;
    int pos_x, pos_y;  // after
  };
  const Case cases[] = {
      {{}, {}, true, false, 8, 1000 + w, 2000},   // the defaults: left, bottom edge on PosY
      {2, {}, true, false, 10, 1000 + w, 2000},   // right
      {6, 24, false, false, 30, 1000, 2000},      // centred on the baseline, no advance
      {0, 0, true, true, 0, 0, 2100},             // a new line after it
  };
  for (const Case& c : cases) {
    prn->SetPos(1000, 2000);
    ASSERT_TRUE(prn->TextOut("Szia", c.new_line, c.advance, c.hori, c.vert));
    const auto ops = texts(*prn);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].args[2], c.align);
    EXPECT_EQ(ops[0].args[3], w);
    EXPECT_EQ(prn->PosX, c.pos_x);
    EXPECT_EQ(prn->PosY, c.pos_y);
  }
  // UTF-16 text, two bytes a character.
  prn->TextOutWAt(0, 0, std::string("\x50\x01\x71\x01", 4));  // Ő ű
  EXPECT_EQ(texts(*prn).back().text, "Őű");
  // Another font and colour once, then both come back.
  prn->SetColor(0x000000u, 0xFFFFFFu);
  prn->TextAtFont(0, 0, "x", std::string("Courier New"), 8.0, Value(), {}, {}, {}, {}, false, true, 0x0000FFu);
  EXPECT_EQ(prn->FontName, "Liberation Sans");
  EXPECT_EQ(prn->FontPointSize, 12);
  EXPECT_EQ(prn->TextColor, 0u);
}

TEST_F(Win32PrnTest, NothingDrawnAbortsAndLandscapeWaitsForTheNextPage) {
  SETPDFPATH(Value(s852(other())));
  {
    auto prn = pdf_printer();
    ASSERT_TRUE(prn->StartDoc("Ures"));
    prn->StartPage();
    EXPECT_FALSE(prn->EndDoc());
    EXPECT_TRUE(prn->LastOutcome.aborted);
    EXPECT_FALSE(fs::exists(other() / "Ures.pdf"));
  }
  auto prn = pdf_printer();
  prn->FormType = Value::number(9);
  ASSERT_TRUE(prn->StartDoc("Fekvo"));
  prn->StartPage();
  prn->TextOut("Elso");
  prn->Landscape = true;  // asked for on the first page: the second page takes it
  EXPECT_EQ(prn->PageWidth, 4961);
  prn->EndPage(true);
  EXPECT_EQ(prn->PageWidth, 7016);
  EXPECT_EQ(prn->PosX, prn->LeftMargin);
  prn->TextOut("Masodik");
  EXPECT_EQ(prn->SetDuplexType(2), 0);  // in force from the next page
  EXPECT_EQ(prn->fDuplexType, 0);
  ASSERT_TRUE(prn->EndDoc());
  EXPECT_TRUE(prn->LastOutcome.delivered) << prn->LastOutcome.reason;
  const std::string info = run_output("pdfinfo -f 1 -l 2 " + (other() / "Fekvo.pdf").string());
  EXPECT_EQ(pdfinfo_field(info, "Pages"), "2");
  EXPECT_EQ(pdfinfo_field(info, "Page    1 size"), "595.32 x 841.92 pts (A4)");
  EXPECT_EQ(pdfinfo_field(info, "Page    2 size"), "841.92 x 595.32 pts (A4)");

  // A page begun by NewPage and left empty does not come out blank; a dropped printer object
  // aborts its document and keeps the older file.
  auto again = pdf_printer();
  ASSERT_TRUE(again->StartDoc("Egy"));
  again->StartPage();
  again->TextOut("Egyetlen");
  again->NewPage();
  ASSERT_TRUE(again->EndDoc());
  EXPECT_EQ(pdfinfo_field(run_output("pdfinfo " + (other() / "Egy.pdf").string()), "Pages"), "1");
  ASSERT_TRUE(again->StartDoc("Egy"));
  again->StartPage();
  again->TextOut("Felbehagyott");
  again.reset();
  EXPECT_EQ(files_in(other()), (std::vector<std::string>{"Egy.pdf", "Fekvo.pdf"}));
  EXPECT_EQ(run_output("pdftotext " + (other() / "Egy.pdf").string() + " -").find("Felbehagyott"), std::string::npos);
}

TEST_F(Win32PrnTest, CupsQueueIgnoresTheRuleAndReportsRefusal) {
  vorn_test::TestScheduler cups;
  ASSERT_TRUE(cups.running()) << cups.log();
  cups.add_queue("irodai");
  cups.add_queue("zarva");
  bool called = false;
  SETPDFPATH(Value::block([&](std::span<const Value>) {
    called = true;
    return Value();  // would cancel a PDF job
  }));
  WIN32PRN prn;
  prn.New("irodai");
  EXPECT_EQ(prn.DriverInfo.as_hash().get("NAME").as_text(), "Pass Through");
  prn.Copies = 2;
  prn.FormType = Value::number(9);
  ASSERT_TRUE(prn.Create());
  EXPECT_GT(prn.LeftMargin, 0);  // the queue's media margins
  ASSERT_TRUE(prn.StartDoc("Főkönyv"_852));
  EXPECT_FALSE(called);
  EXPECT_EQ(prn.OutputName, "");
  prn.StartPage();
  prn.TextOut("Elso lap");
  prn.NewPage();
  prn.TextOut("Masodik lap");
  ASSERT_TRUE(prn.EndDoc()) << prn.LastOutcome.reason << cups.log();
  const auto job = cups.wait_job("irodai", prn.LastOutcome.job_id);
  EXPECT_EQ(job.name, "Főkönyv");
  EXPECT_EQ(job.copies, 2);
  const std::string text = run_output("pdftotext " + cups.output_of("irodai").string() + " -");
  EXPECT_NE(text.find("Elso lap"), std::string::npos) << text;
  EXPECT_NE(text.find("Masodik lap"), std::string::npos) << text;
  EXPECT_EQ(pdfinfo_field(run_output("pdfinfo " + cups.output_of("irodai").string()), "Pages"), "2");

  cups.reject("zarva", "Karbantartas");
  WIN32PRN closed;
  closed.New("zarva");
  ASSERT_TRUE(closed.Create());
  ASSERT_TRUE(closed.StartDoc("Lista"));
  closed.StartPage();
  closed.TextOut("x");
  EXPECT_FALSE(closed.EndDoc());
  EXPECT_FALSE(closed.LastOutcome.aborted);
  EXPECT_EQ(closed.LastOutcome.target, "zarva");
  EXPECT_FALSE(closed.LastOutcome.reason.empty());
}

}  // namespace
}  // namespace docout
