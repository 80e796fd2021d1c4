/*
 * Checks reading, including, formatting and changing ini files, and the cipher that protects one
 * stored value. The file tests share a fixture that gives each of them an empty folder and a
 * cipher key; they write raw text with put, call the functions, then compare either the values
 * read or the exact bytes left on disk. Program folder, message hook and cipher key are
 * process-wide settings, so whatever a test sets must be put back for the next one. The cipher
 * tests at the end work without a folder.
 */
#include "framework/inifile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"

namespace framework {
namespace {

using namespace rt::core::literals;
namespace stdfs = std::filesystem;

// Gives every test its own temporary folder and a known cipher key, and clears the key and the
// message hook afterwards.
class IniFolder : public ::testing::Test {
 protected:
  // The process number and the test name make the folder unique, so parallel runs do not meet. It
  // is still removed first, because an aborted run with the same number could have left files
  // behind.
  void SetUp() override {
    dir_ = stdfs::temp_directory_path() / ("fw_ini_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
    set_cipher_key("próba kulcs"_852);
  }
  void TearDown() override {
    stdfs::remove_all(dir_);
    // A hook may capture locals of the test body, which are gone by now, so it must not stay
    // installed.
    set_message_hook(nullptr);
    set_cipher_key("");
  }
  // Creates the folders above the file first, so a name such as sub/b.ini works without
  // preparation.
  void put(const std::string& name, const std::string& text) {
    stdfs::create_directories((dir_ / name).parent_path());
    ASSERT_TRUE(rt::core::fs::write_file(dir_ / name, text));
  }
  // The placeholder keeps a missing file distinct from an empty one in a failed comparison.
  std::string get(const std::string& name) { return rt::core::fs::read_file(dir_ / name).value_or("<missing>"); }

  stdfs::path dir_;
};

// The sample mixes the line ends \r\n, \r and \n on purpose. The include stands before any
// section, so inc_top lands at the top level, and frominc becomes the first key of [global]
// because the included file opens that section earlier than the text does.
TEST_F(IniFolder, ParsesTheFormat) {
  put("sub/inc.ini", "inc_top = 1\n[global]\nfrominc = yes\n");
  const std::string text =
      "  top = a  \r\n"
      "; a comment line = not a key\r"
      "colon : x:y\n"
      "hashed = value # trailing comment\n"
      "long = first ||\n"
      "   second ||\n"
      "third\n"
      "# whole-line comment\n"
      "include sub/inc.ini\n"
      "[ global ]\n"
      "Key=1\n"
      "key=2\n"
      "eq = a=b\n"
      "junk line without separator\n"
      "[Other]\n"
      "k = v\n"
      "[global]\n"
      "Key = 3\n";
  const IniData d = parse_ini(text, dir_);
  EXPECT_EQ(d.get("", "top"), "a");
  EXPECT_EQ(d.get("", "colon"), "x:y");
  EXPECT_EQ(d.get("", "hashed"), "value");
  // A trailing || joins the next line on with a single blank, whatever the indentation there.
  EXPECT_EQ(d.get("", "long"), "first second third");
  EXPECT_EQ(d.get("", "inc_top"), "1");
  EXPECT_EQ(d.get("global", "frominc"), "yes");
  EXPECT_EQ(d.get("global", "Key"), "3");  // later value, first place
  EXPECT_EQ(d.get("global", "key"), "2");  // keys are case-sensitive
  EXPECT_EQ(d.get("global", "eq"), "a=b");
  EXPECT_EQ(d.get("Other", "k"), "v");
  EXPECT_EQ(d.get("other", "k"), std::nullopt);  // section names keep their case
  EXPECT_EQ(d.get("", "; a comment line"), std::nullopt);
  EXPECT_EQ(d.get("global", "junk line without separator"), std::nullopt);

  // Top-level keys are written with blanks around the equals sign and section keys without, and
  // each section is preceded by an empty line. The second [global] block is merged into the first,
  // and comments are gone.
  EXPECT_EQ(format_ini(d),
            "top = a\r\ncolon = x:y\r\nhashed = value\r\nlong = first second third\r\ninc_top = 1\r\n"
            "\r\n[global]\r\nfrominc=yes\r\nKey=3\r\nkey=2\r\neq=a=b\r\n"
            "\r\n[Other]\r\nk=v\r\n");
}

// a.ini leads to sub/b.ini, then to sub/c.ini, which names a.ini again; reading must stop there.
// c.ini is found only if names are resolved from sub, a backslash works as a separator, and a
// missing include is skipped.
TEST_F(IniFolder, IncludesAreRelativeToTheIncludingFileAndLoopsEnd) {
  put("a.ini", "a = 1\ninclude sub\\b.ini\n");
  put("sub/b.ini", "b = 2\ninclude c.ini\n");
  put("sub/c.ini", "c = 3\ninclude ../a.ini\ninclude missing.ini\n");
  const auto d = read_ini(dir_ / "A.INI");  // names match whatever their case
  ASSERT_TRUE(d);
  EXPECT_EQ(d->get("", "a"), "1");
  EXPECT_EQ(d->get("", "b"), "2");
  EXPECT_EQ(d->get("", "c"), "3");
  EXPECT_EQ(d->top_level().size(), 3u);
}

// The equals sign decides: with it the word is an ordinary key, without it the line is a
// directive.
TEST_F(IniFolder, KeyCalledIncludeIsAKey) {
  const auto d = parse_ini("include = yes\n", dir_);
  EXPECT_EQ(d.get("", "include"), "yes");
}

// The same key stands in both places with different values, so the result tells where each file is
// searched: param.ini in [global], teszt.ini at the top level.
TEST_F(IniFolder, GlobalFilesAndTopLevelFiles) {
  put("param.ini", "verzio = top\n[global]\nverzio = 2.1\n");
  put("teszt.ini", "anykteszt = I\n[global]\nanykteszt = N\n");
  put("ZeqRun.ini", "[global]\nexecutable=rodaro\n");
  EXPECT_EQ(INIBOLKIVESZ("verzio", "param.ini", dir_), "2.1");
  EXPECT_EQ(INIBOLKIVESZ("anykteszt", "teszt.ini", dir_), "I");
  EXPECT_EQ(INIBOLKIVESZ("executable", "zeqrun.ini", dir_), "rodaro");
  EXPECT_EQ(INIBOLKIVESZ("absent", "PARAM.INI", dir_), "");
  EXPECT_EQ(INIBOLKIVESZ("tul", "PARAM.INI", dir_), "");  // absent: empty, nothing deciphered
}

TEST_F(IniFolder, DefaultFolderIsTheProgramFolder) {
  put("PARAM.INI", "[global]\nverzio=3\n");
  set_program_folder(dir_);
  EXPECT_EQ(INIBOLKIVESZ("verzio"), "3");
  INIMOD("nyelv1", "angol");
  EXPECT_EQ(INIBOLKIVESZ("nyelv1"), "angol");
  // The folder is process-wide and this one is about to be deleted, so the setting must not
  // outlive the test.
  set_program_folder(".");
}

// An unchanged value, or deleting an absent key, must leave the file alone byte for byte. A real
// change writes the whole file anew from the parsed data, which is why the comments disappear and
// the line ends become \r\n.
TEST_F(IniFolder, SameValueDoesNotRewrite) {
  const std::string text = "; kept comment\n[global]\nverzio = 2.1 # why\n";
  put("PARAM.INI", text);
  INIMOD("verzio", "2.1", "PARAM.INI", dir_);
  EXPECT_EQ(get("PARAM.INI"), text);
  INIBOLTOROL("absent", "PARAM.INI", dir_);
  EXPECT_EQ(get("PARAM.INI"), text);

  INIMOD("verzio", "2.2", "PARAM.INI", dir_);
  EXPECT_EQ(get("PARAM.INI"), "\r\n[global]\r\nverzio=2.2\r\n");
}

TEST_F(IniFolder, WritesAddKeysWhereTheFileKeepsThem) {
  put("PARAM.INI", "top = 1\n");  // no [global]: it is created
  INIMOD("telepites", "OK", "param.ini", dir_);
  EXPECT_EQ(get("PARAM.INI"), "top = 1\r\n\r\n[global]\r\ntelepites=OK\r\n");
  put("cegparam.ini", "[x]\na=1\n");
  // This file keeps its keys at the top level, so the new one goes in front of [x] and not into a
  // [global] section.
  INIMOD("szla_path", "c:\\szla", "cegparam.ini", dir_);
  EXPECT_EQ(get("cegparam.ini"), "szla_path = c:\\szla\r\n\r\n[x]\r\na=1\r\n");
  INIBOLTOROL("szla_path", "CEGPARAM.INI", dir_);
  EXPECT_EQ(get("cegparam.ini"), "\r\n[x]\r\na=1\r\n");
  INIMOD("new", "v", "NEW.INI", dir_);  // a missing file is created
  EXPECT_EQ(INIBOLKIVESZ("new", "new.ini", dir_), "v");
}

TEST_F(IniFolder, ProtectedOwnerNameRoundTrips) {
  put("PARAM.INI", "[global]\nverzio=1\n");
  const std::string owner = "Kovács és Társa Kft. ŐŰ"_852;
  INIMOD("tul", owner, "PARAM.INI", dir_);
  // read_ini returns the text as stored, whereas INIBOLKIVESZ deciphers it. Storage is two
  // hexadecimal digits for every byte of the name.
  const auto stored = read_ini(dir_ / "PARAM.INI")->get("global", "tul");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), owner.size() * 2);
  EXPECT_EQ(stored->find_first_not_of("0123456789ABCDEF"), std::string::npos) << *stored;
  EXPECT_EQ(INIBOLKIVESZ("tul", "PARAM.INI", dir_), owner);
  EXPECT_EQ(INIBOLKIVESZ("TUL", "PARAM.INI", dir_), "");  // keys are case-sensitive ...
  INIMOD("TUL", "x", "PARAM.INI", dir_);                  // ... but TUL is protected too
  EXPECT_NE(read_ini(dir_ / "PARAM.INI")->get("global", "TUL"), "x");

  const std::string before = get("PARAM.INI");
  INIMOD("tul", owner, "PARAM.INI", dir_);  // the same owner again: no rewrite
  EXPECT_EQ(get("PARAM.INI"), before);

  INIMOD("tul", "", "PARAM.INI", dir_);  // empty stays empty
  EXPECT_EQ(read_ini(dir_ / "PARAM.INI")->get("global", "tul"), "");
  EXPECT_EQ(INIBOLKIVESZ("tul", "PARAM.INI", dir_), "");

  put("OTHER.INI", "tul = plain\n");  // only PARAM.INI protects it
  EXPECT_EQ(INIBOLKIVESZ("tul", "other.ini", dir_), "plain");
}

TEST_F(IniFolder, ProtectedValueNeedsTheKey) {
  put("PARAM.INI", "[global]\n");
  set_cipher_key("");
  // The exception must come before anything is written, so the file keeps even its original \n.
  EXPECT_THROW(INIMOD("tul", "x", "PARAM.INI", dir_), rt::core::RuntimeError);
  EXPECT_EQ(get("PARAM.INI"), "[global]\n");
}

// The user sees one message and then the program ends through a QuitRequest with code 0. The name
// was asked for as param.ini, but the message shows it in capitals.
TEST_F(IniFolder, MissingFileEndsTheProgram) {
  std::string shown;
  int calls = 0;
  set_message_hook([&](const std::string& text) {
    shown = text;
    ++calls;
  });
  try {
    INIBOLKIVESZ("verzio", "param.ini", dir_);
    FAIL() << "no quit";
  } catch (const rt::core::QuitRequest& q) {
    EXPECT_EQ(q.exit_code(), 0);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(shown, "Hiányzó file a rendszerben, kérem telepítse újra a rendszert."_852 + dir_.string() + "/PARAM.INI");
}

// The key is the first line without its line end. A missing file and an empty first line both
// count as having no key.
TEST_F(IniFolder, CipherKeyFileOfTheInstallation) {
  EXPECT_EQ(read_cipher_key(dir_), std::nullopt);
  put("RODARO.KEY", "titok kulcs\r\nsecond line\r\n");
  EXPECT_EQ(read_cipher_key(dir_), "titok kulcs");
  put("RODARO.KEY", "\n");
  EXPECT_EQ(read_cipher_key(dir_), std::nullopt);
}

TEST(Cipher, IsReversibleOnEveryByteAndKeyed) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Doubling the 256 byte values puts each of them at two different positions in the text.
  all += all;
  for (const std::string key : {"a", "KALP", "egy hosszabb kulcs szöveg"}) {
    const auto c = encipher(all, key);
    EXPECT_EQ(c.size(), all.size());
    EXPECT_NE(c, all);
    EXPECT_EQ(decipher(c, key), all);
    EXPECT_NE(decipher(c, key + "x"), all);
  }
  EXPECT_EQ(encipher("ABC", "k"), encipher("ABC", "k"));  // deterministic
  // Equal letters must not give equal output, so the result depends on the position as well as on
  // the key.
  EXPECT_NE(encipher("AAAA", "k").substr(0, 2), encipher("AAAA", "k").substr(2, 2));
  EXPECT_EQ(DE("", std::string("k")), "");
  EXPECT_EQ(DE("abc", std::nullopt), "abc");
  EXPECT_EQ(DE(encipher("jelszo", "KEY1"), std::string("KEY1")), "jelszo");
}

// Stored owner names and passwords depend on these exact bytes: a change of the
// cipher makes every installation's stored values unreadable.
TEST(Cipher, KnownAnswer) {
  EXPECT_EQ(rt::core::hex_encode(encipher("Kovacs Kft.", "KALP")), "40DA18F7B00314D810D220");
}

// CRYPT and DE1 take the process-wide key, which is set here and cleared at the end because no
// fixture does it. Ten letters become 20 digits.
TEST(Cipher, CryptIsUpperHexAndDe1Inverts) {
  set_cipher_key("k");
  EXPECT_EQ(CRYPT(""), "");
  EXPECT_EQ(DE1(""), "");
  const auto hex = CRYPT("Tulajdonos");
  EXPECT_EQ(hex.size(), 20u);
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(DE1(hex), "Tulajdonos");
  set_cipher_key("");
}

}  // namespace
}  // namespace framework
