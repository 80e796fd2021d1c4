// The invoice import's reading stage: what an export gives the invoice list, and every file
// that is refused whole with its message.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <variant>
#include <vector>

#include "../posting/posting_company.h"
#include "currency/szlaimport.h"
#include "docout/xml_library.h"
#include "runtime/core/codepage.h"

namespace currency {
namespace {

namespace fs = std::filesystem;

class SzlaimportOlvasTest : public posting::testing::PostingCompanyTest {
 protected:
  // The files read lie beside the company folder, not in it: a test compares every file of the
  // company before and after a read, and the largest of them are beyond 1 GB.
  SzlaimportOlvasTest() : in_(dir().parent_path() / (dir().filename().string() + "-in")) {
    fs::remove_all(in_);
    fs::create_directories(in_);
  }
  ~SzlaimportOlvasTest() override { fs::remove_all(in_); }
  const fs::path& in() const { return in_; }
  //! Every file of the company with its size and a digest of its bytes: a difference names the
  //! file without printing tables.
  std::map<std::string, std::string> company_digests() const {
    std::map<std::string, std::string> out;
    for (const auto& [path, bytes] : posting::testing::file_bytes(dir()))
      out[path] = std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
    return out;
  }

  std::string put(const std::string& name, const std::string& text) {
    const fs::path p = in_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  //! The invoice list of a text, failing the test on a refusal.
  ImportFajl read(const std::string& text) {
    auto r = OLVAS(put("in.xml", text));
    if (const std::string* m = std::get_if<std::string>(&r)) {
      ADD_FAILURE() << rt::core::cp852_to_utf8(*m);
      return {};
    }
    return std::get<ImportFajl>(r);
  }
  //! The refusal of a file (UTF-8, its lines split by "\n"), "" when it was read.
  std::string refusal(const std::string& path) {
    auto r = OLVAS(path);
    const std::string* m = std::get_if<std::string>(&r);
    std::string text = m ? rt::core::cp852_to_utf8(*m) : std::string();
    for (char& c : text)
      if (c == ';') c = '\n';
    return text;
  }

 private:
  fs::path in_;
};

std::string szlaimport_olvas_export(const std::string& invoices, const std::string& header = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<szamlak>" +
         (header.empty() ? std::string("<export_datuma>2025-03-01</export_datuma><export_szla_db>1</export_szla_db>")
                         : header) +
         invoices + "</szamlak>\n";
}

std::string szlaimport_olvas_item(const std::string& more, const std::string& net = "100",
                                  const std::string& vat = "27", const std::string& gross = "127") {
  return "<termek_szolgaltatas_tetelek><termeknev>Áru</termeknev><nettoar>" + net + "</nettoar>" + more +
         "<adoertek>" + vat + "</adoertek><bruttoar>" + gross + "</bruttoar></termek_szolgaltatas_tetelek>";
}

TEST(SzlaimportAfakulcs, RateTextsMapToTheirCodes) {
  struct Case {
    std::string kulcs, mentes, code;
  };
  const std::vector<Case> cases = {{"0.27", "", "27"}, {"27", "", "27"}, {"0.18", "", "18"}, {"0.05", "", "05"},
                                   {"5", "", "05"},    {"", "", "AM"},   {"", "AN", "AM"},  {"0", "AM", "AM"},
                                   {"0", "AN", "AN"},  {"0", "", "0"},   {"abc", "", "??"}};
  for (const Case& c : cases) EXPECT_EQ(afakulcs_kod(c.kulcs, c.mentes), c.code) << c.kulcs << "/" << c.mentes;
}

TEST_F(SzlaimportOlvasTest, AnInvoiceGivesItsValuesAndItemsAsTheListHoldsThem) {
  const ImportFajl f = read(szlaimport_olvas_export(
      "<szamla><szamlakibocsato><nev>Kibocsátó Kft.</nev></szamlakibocsato>"
      "<szlasorszam> a-1 </szlasorszam><szlatipus>3</szlatipus><szladatum>2025.01.05.</szladatum>"
      "<teljdatum>2025-01-06</teljdatum><fiz_hatarido>20250120</fiz_hatarido><fiz_mod>Átutalás</fiz_mod>"
      "<penznem>eur</penznem><vevo><nev>Őrség\tŰr Kft.</nev><iranyitoszam>9021</iranyitoszam>"
      "<telepules>Győr</telepules><kozterulet_neve>Fő</kozterulet_neve><hazszam>2</hazszam><ajto>3</ajto>"
      "<adoszam>12345678-2-42</adoszam><csopadoszam>17781234-5-44</csopadoszam></vevo>"
      "<modosito_szla><eredeti_sorszam>A-0</eredeti_sorszam></modosito_szla>" +
      szlaimport_olvas_item("<adokulcs>0.27</adokulcs><kozv_szolgaltatas>FALSE</kozv_szolgaltatas>") +
      szlaimport_olvas_item("<adokulcs>0</adokulcs><adan_kivuli_kod>x</adan_kivuli_kod><kozv_szolgaltatas/>",
                            "-50.005", "0", "-50.005") +
      "<vegosszeg><nettoarossz>49.99</nettoarossz><afaertekossz>27</afaertekossz>"
      "<bruttoarossz>76.99</bruttoarossz></vegosszeg></szamla>"));
  ASSERT_EQ(f.szamlak.size(), 1u);
  EXPECT_EQ(rt::core::cp852_to_utf8(*f.fej.nev), "Kibocsátó Kft.") << "the first nev is the issuer's";
  const ImportSzamla& s = f.szamlak[0];
  EXPECT_EQ(s.bizszam, "a-1");
  EXPECT_EQ(rt::core::cp852_to_utf8(s.vevonev), "Őrség Űr Kft.") << "a tab is a blank";
  EXPECT_EQ(s.irsz, "9021");
  EXPECT_EQ(rt::core::cp852_to_utf8(s.varos), "Győr");
  EXPECT_EQ(rt::core::cp852_to_utf8(s.utca), "Fő 2 3") << "empty parts left out";
  EXPECT_EQ(s.adoig, "12345678-2-42");
  EXPECT_EQ(s.cs_adoig, "17781234-5-44");
  EXPECT_EQ(s.kelte, "20250105");
  EXPECT_EQ(s.teljdat, "20250106");
  EXPECT_EQ(s.fizhat, "20250120");
  EXPECT_EQ(s.dnem, "EUR");
  EXPECT_EQ(s.tipus, "3");
  EXPECT_EQ(s.eredeti, "A-0");
  EXPECT_FALSE(s.kozv) << "\"FALSE\" and an empty element are no public service";
  EXPECT_DOUBLE_EQ(s.netto, 49.99);
  EXPECT_DOUBLE_EQ(s.brutto, 76.99);
  ASSERT_EQ(s.tetelek.size(), 2u);
  EXPECT_EQ(s.tetelek[0].kulcs, "0.27");
  EXPECT_EQ(s.tetelek[0].elojel, ' ');
  EXPECT_EQ(s.tetelek[1].mentes, "AN");
  EXPECT_EQ(s.tetelek[1].elojel, '-');
  EXPECT_DOUBLE_EQ(s.tetelek[1].netto, -50.01) << "rounded half away from zero";
}

TEST_F(SzlaimportOlvasTest, CurrencyNamesAndPublicServiceMarksAsTheFileWritesThem) {
  struct Case {
    std::string penznem;  // "-" no element
    std::string kozv;     // "-" no element
    std::string dnem;
    bool kozv_mark;
  };
  const std::vector<Case> cases = {{"", "true", "HUF", true},        {"Ft", "false", "HUF", false},
                                   {"forint", "", "HUF", false},     {"Magyar forint", "-", "HUF", false},
                                   {"-", "I", "HUF", true},          {"eur", "FaLsE", "EUR", false}};
  std::string invoices;
  for (const Case& c : cases)
    invoices += "<szamla><szlasorszam>X</szlasorszam>" +
                (c.penznem == "-" ? std::string() : "<penznem>" + c.penznem + "</penznem>") +
                szlaimport_olvas_item(c.kozv == "-" ? std::string() : "<kozv_szolgaltatas>" + c.kozv + "</kozv_szolgaltatas>") +
                "</szamla>";
  const ImportFajl f = read(szlaimport_olvas_export(invoices));
  ASSERT_EQ(f.szamlak.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(f.szamlak[i].dnem, cases[i].dnem) << cases[i].penznem;
    EXPECT_EQ(f.szamlak[i].kozv, cases[i].kozv_mark) << cases[i].kozv;
  }
}

TEST_F(SzlaimportOlvasTest, EveryDateFormPassesAndAnyOtherValueRefusesTheFile) {
  for (const std::string d : {"2024-02-29", "2025.01.05", "2025.01.05.", "20250105"}) {
    const ImportFajl f = read(szlaimport_olvas_export("<szamla><szladatum>" + d + "</szladatum></szamla>"));
    ASSERT_EQ(f.szamlak.size(), 1u);
    EXPECT_EQ(f.szamlak[0].kelte.size(), 8u) << d;
  }
  struct Case {
    std::string element, value;
  };
  const std::vector<Case> bad = {{"szladatum", "2025-02-30"}, {"teljdatum", "2023-02-29"}, {"fiz_hatarido", "2025/01/05"},
                                 {"nettoar", "1 234.50"},     {"nettoar", "1234,50"},      {"adoertek", "1e3"},
                                 {"bruttoar", "1234567890123"}, {"nettoarossz", "12."}};
  for (const Case& c : bad) {
    const bool item = c.element == "nettoar" || c.element == "adoertek" || c.element == "bruttoar";
    const std::string field = "<" + c.element + ">" + c.value + "</" + c.element + ">";
    const std::string body = item ? "<termek_szolgaltatas_tetelek>" + field + "</termek_szolgaltatas_tetelek>"
                             : c.element == "nettoarossz" ? "<vegosszeg>" + field + "</vegosszeg>"
                                                          : field;
    EXPECT_EQ(refusal(put("bad.xml", szlaimport_olvas_export("<szamla/><szamla><szlasorszam>B-2</szlasorszam>" + body +
                                                              "</szamla>"))),
              "Hibás adat a(z) 2. számlában (B-2): " + c.element + " = " + c.value + "\nA beolvasás nem kérhető.")
        << c.element << " " << c.value;
  }
}

TEST_F(SzlaimportOlvasTest, HostileAndMalformedFilesAreRefusedWithTheirMessage) {
  const std::string hianyos = "Hiányos adattartalmú .xml file.\nA beolvasás nem kérhető.";
  const std::string secret = put("secret.txt", "titok");
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE szamlak [\n<!ENTITY a \"aaaaaaaaaa\">\n";
  for (char c = 'b'; c <= 'j'; ++c) bomb += std::string("<!ENTITY ") + c + " \"&" + char(c - 1) + ";&" + char(c - 1) + ";\">\n";
  bomb += "]>\n<szamlak><export_datuma>&j;</export_datuma><export_szla_db>1</export_szla_db></szamlak>\n";
  std::string deep = "<?xml version=\"1.0\"?><szamlak><export_datuma>1</export_datuma><export_szla_db>1</export_szla_db>";
  for (int i = 0; i < 300; ++i) deep += "<d>";
  for (int i = 0; i < 300; ++i) deep += "</d>";
  deep += "</szamlak>";
  std::string many_items = "<szamla>";
  for (int i = 0; i < 10000; ++i) many_items += "<termek_szolgaltatas_tetelek/>";
  many_items += "</szamla>";

  fs::create_directory(in() / "folder.xml");
  ::mkfifo((in() / "fifo.xml").c_str(), 0600);
  {
    std::ofstream(in() / "huge.xml");
    fs::resize_file(in() / "huge.xml", kMaxFajl + 1);
    std::ofstream(in() / "sparse.xml");
    fs::resize_file(in() / "sparse.xml", 200ull << 20);
  }
  struct Case {
    std::string what, path, message;  // message: the whole refusal, or its start ending in "\n"
  };
  const std::vector<Case> cases = {
      {"a folder", (in() / "folder.xml").string(), "Az adatfile a megadott helyen nem nyitható meg."},
      {"a FIFO", (in() / "fifo.xml").string(), "Az adatfile a megadott helyen nem nyitható meg."},
      {"a missing file", (in() / "nincs.xml").string(), "Az adatfile a megadott helyen nem nyitható meg."},
      {"beyond 1 GB", (in() / "huge.xml").string(), "Az import file túl nagy, a beolvasás nem kérhető."},
      {"200 MB of zeros", (in() / "sparse.xml").string(), hianyos + "\n"},
      {"not well-formed", put("a.xml", "<?xml version=\"1.0\"?><szamlak><export_datuma>"), hianyos + "\n"},
      {"invalid UTF-8", put("b.xml", "<?xml version=\"1.0\"?><szamlak><nev>\xC3\x28</nev></szamlak>"), hianyos + "\n"},
      {"an external entity",
       put("c.xml", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><szamlak>&x;</szamlak>"),
       hianyos + "\nA file DTD-t tartalmaz, ez nem megengedett."},
      {"an entity bomb", put("d.xml", bomb), hianyos + "\n"},
      {"a plain DOCTYPE", put("e.xml", "<?xml version=\"1.0\"?><!DOCTYPE szamlak SYSTEM \"x.dtd\">" + szlaimport_olvas_export("").substr(38)),
       hianyos + "\nA file DTD-t tartalmaz, ez nem megengedett."},
      {"a deep tree", put("f.xml", deep), hianyos + "\n"},
      {"no export_szla_db", put("g.xml", szlaimport_olvas_export("", "<export_datuma>1</export_datuma>")), hianyos},
      {"no export_datuma", put("h.xml", szlaimport_olvas_export("", "<export_szla_db>1</export_szla_db>")), hianyos},
      {"10,000 items in one invoice", put("i.xml", szlaimport_olvas_export(many_items)),
       "Az import file több számlát vagy tételsort tartalmaz, mint amennyi feldolgozható.\nA beolvasás nem kérhető."},
  };
  // Every file of the company, as a refused read must leave it: nothing of a refused file is kept.
  const std::map<std::string, std::string> company = company_digests();
  ASSERT_FALSE(company.empty());
  for (const Case& c : cases) {
    const std::string got = refusal(c.path);
    const std::map<std::string, std::string> now = company_digests();
    std::vector<std::string> changed;
    for (const auto& [path, digest] : company)
      if (!now.count(path) || now.at(path) != digest) changed.push_back(path);
    for (const auto& [path, digest] : now)
      if (!company.count(path)) changed.push_back(path);
    EXPECT_EQ(changed, std::vector<std::string>{}) << c.what << ": the files of the company a refused read changed";
    if (c.message.back() == '\n') {
      EXPECT_EQ(got.substr(0, c.message.size()), c.message) << c.what << ": " << got;
      EXPECT_GT(got.size(), c.message.size()) << c.what << ": the reader's reason on a third line";
    } else {
      EXPECT_EQ(got, c.message) << c.what;
    }
  }
}

// libxml2 comes at the first file read (docout/xml_library.h): without it a well-formed export
// is refused with the loader's words, and read again once the library is back.
TEST_F(SzlaimportOlvasTest, WithoutTheXmlLibraryAFileIsRefusedWithTheLoadersWords) {
  const std::string path = put("in.xml", szlaimport_olvas_export("<szamla><szlasorszam>A-1</szlasorszam></szamla>"));
  docout::detail::use_xml_library({"libvorn-no-such-xml2.so.2"});
  const std::string got = refusal(path);
  docout::detail::use_xml_library({"libxml2.so.2"});
  EXPECT_NE(got.find("libvorn-no-such-xml2.so.2"), std::string::npos) << got;
  EXPECT_NE(got.find("nem tölthető be"), std::string::npos) << got;
  EXPECT_NE(got.find("\nA beolvasás nem kérhető."), std::string::npos) << got;
  EXPECT_EQ(read(szlaimport_olvas_export("<szamla><szlasorszam>A-1</szlasorszam></szamla>")).szamlak.size(), 1u);
}

}  // namespace
}  // namespace currency
