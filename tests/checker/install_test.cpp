// The installation package end to end: make-package.sh's archive unpacked into a program folder
// laid out by make-demo.sh at an older version, the checker run there, then the accounting
// program started; and the same package refused over a newer installation.
#include <unistd.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "../support/program_run.h"

namespace {

namespace stdfs = std::filesystem;
using support::quoted;
using support::shell_output;

class InstallPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = stdfs::temp_directory_path() / ("vorn-install-" + std::to_string(::getpid()));
    stdfs::remove_all(dir_);
    stdfs::create_directories(dir_);
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  static std::string build() { return VORN_BUILD_DIR; }
  static std::string script(const std::string& name) { return quoted(std::string(VORN_SOURCE_DIR) + "/scripts/" + name); }
  static std::string dbftool() { return quoted(build() + "/bin/dbftool"); }

  //! A program folder of the demo with `version` installed.
  stdfs::path installation(const std::string& name, const std::string& version) {
    const stdfs::path demo = dir_ / name;
    EXPECT_TRUE(shell_output("VORN_BUILD=" + quoted(build()) + " " + script("make-demo.sh") + " " + quoted(demo.string()) +
                             " >/dev/null 2>&1"));
    std::ofstream(demo / "PARAM.INI", std::ios::binary) << "[global]\r\nverzio=" << version << "\r\ntelepites=\r\n";
    std::ofstream(dir_ / "dbverzio.csv") << "VERZIO\n" << version << "\n";
    const std::string table = quoted((demo / "etalon" / "dbverzio.dbf").string());
    EXPECT_TRUE(shell_output(dbftool() + " zap " + table + " >/dev/null && " + dbftool() + " load " + table + " " +
                             quoted((dir_ / "dbverzio.csv").string()) + " >/dev/null"));
    return demo;
  }
  //! The package, unpacked into `folder`; made once a test, as every folder gets the same one.
  void unpack(const stdfs::path& folder) {
    if (!packaged_) {
      ASSERT_TRUE(shell_output("VORN_BUILD=" + quoted(build()) + " " + script("make-package.sh") +
                               " --fast --owner 'Árvíztűrő Bt.' >/dev/null 2>&1"));
      packaged_ = true;
    }
    ASSERT_TRUE(shell_output("tar -C " + quoted(folder.string()) + " -xzf " +
                             quoted(build() + "/package/vorn-2024-1.0.tar.gz")));
  }
  static int run_checker(const stdfs::path& folder) {
    return std::system(("cd " + quoted(folder.string()) + " && env -u DISPLAY ./dodovir </dev/null >/dev/null 2>&1").c_str());
  }
  static std::map<std::string, std::string> hashes(const stdfs::path& folder) {
    std::string out;
    shell_output("cd " + quoted(folder.string()) + " && find . -type f -print0 | sort -z | xargs -0 sha256sum", &out);
    std::map<std::string, std::string> result;
    std::istringstream lines(out);
    std::string hash, name;
    while (lines >> hash >> name) result[name] = hash;
    return result;
  }

  stdfs::path dir_;
  bool packaged_ = false;
};

TEST_F(InstallPackageTest, APackageInstallsOverAnOlderVersionAndIsRefusedOverANewerOne) {
  const stdfs::path demo = installation("old", "2023-1.0");
  // A caption translation the user changed is kept by the installation.
  const std::string forditas = quoted((demo / "etalon" / "forditas.dbf").string());
  std::string rows;
  ASSERT_TRUE(shell_output(dbftool() + " dump " + forditas, &rows));
  const std::size_t at = rows.find("Ország:");
  ASSERT_NE(at, std::string::npos);
  rows.replace(at, 7, "Ország (saját):");
  std::ofstream(dir_ / "forditas.csv", std::ios::binary) << rows;
  ASSERT_TRUE(shell_output(dbftool() + " zap " + forditas + " >/dev/null && " + dbftool() + " load " + forditas + " " +
                           quoted((dir_ / "forditas.csv").string()) + " >/dev/null"));

  unpack(demo);
  EXPECT_TRUE(shell_output("cd " + quoted(demo.string()) + " && ./kordal --check >/dev/null 2>&1"));
  EXPECT_EQ(run_checker(demo), 0);

  support::ProgramRun program(demo, "./rodaro");
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.wait_for("1 - Könyvelési rendszer", std::chrono::seconds(60))) << program.screen();
  const std::string screen = program.screen();
  EXPECT_EQ(screen.find("verzió eltérés"), std::string::npos) << screen;
  EXPECT_NE(screen.find("2024-1.0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Árvíztűrő Bt."), std::string::npos) << screen;
  program.key("Escape");
  ASSERT_TRUE(program.wait_for("Kilép a programból?")) << program.screen();
  program.type("I");
  EXPECT_EQ(program.exit_code(), 0);

  std::string dbverzio;
  ASSERT_TRUE(shell_output(dbftool() + " dump " + quoted((demo / "etalon" / "dbverzio.dbf").string()), &dbverzio));
  std::erase(dbverzio, '\r');
  EXPECT_EQ(dbverzio, "VERZIO\n2024-1.0\n");
  ASSERT_TRUE(shell_output(dbftool() + " dump " + forditas, &rows));
  EXPECT_NE(rows.find("Ország (saját):"), std::string::npos);
  for (const char* gone : {"indexel", "dodovir", "kordal", "verzio.ini", "ujverzio.ini"})
    EXPECT_FALSE(stdfs::exists(demo / gone)) << gone;

  // Over a newer installation: refused, and every other file as it was.
  const stdfs::path newer = installation("new", "2025-1.0");
  auto before = hashes(newer);
  unpack(newer);
  EXPECT_EQ(run_checker(newer), 0);
  auto after = hashes(newer);
  // The package's checker replaced the one of the folder; nothing else changed.
  EXPECT_EQ(after.erase("./dodovir"), 1u);
  before.erase("./dodovir");
  std::string changed;
  for (const auto& [name, hash] : before)
    if (after.count(name) == 0 || after[name] != hash) changed += name + "\n";
  for (const auto& [name, hash] : after)
    if (before.count(name) == 0) changed += "new " + name + "\n";
  EXPECT_EQ(changed, "");
}

}  // namespace
