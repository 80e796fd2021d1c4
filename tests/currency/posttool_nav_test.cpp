// posttool nav: the accounting-data export without a screen, into the program folder's "nav",
// its CSV read back by an independent reader (python3's csv module): every line parses, every
// row has the column line's field count, lines end in CR LF, and a text holding ";" and a
// double quote comes back whole; and the export read against the books (python3-dbfread) and
// against trial balance I; and killed at random moments, each file whole, earlier or new.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "../crash/killed_run.h"
#include "../ledger/ledger_tool_fixture.h"
#include "../support/run_size.h"

namespace currency {
namespace {

//! Reads the CSV as the tax authority's tools would: prints "rows N fields F" and every text of
//! column 3 holding a double quote; exits 1 on a line that does not parse, a field count that
//! differs from the column line's, or a line not ended by CR LF.
const char* const kReader = R"(import csv, sys
data = open(sys.argv[1], 'rb').read()
lines = data.split(b'\r\n')
if lines[-1] != b'' or any(b'\n' in l or b'\r' in l for l in lines[:-1] if l.count(b'"') == 0):
    sys.exit('a line not ended by CR LF')
with open(sys.argv[1], encoding='cp1250', newline='') as f:
    rows = list(csv.reader(f, delimiter=';', strict=True))
width = len(rows[0])
for n, row in enumerate(rows):
    if len(row) != width:
        sys.exit('row %d has %d fields, not %d' % (n, len(row), width))
print('rows %d fields %d' % (len(rows), width))
for row in rows[1:]:
    if '"' in row[2]:
        print(row[2])
)";

//! Reads the export against the books, independently of the program: the CSV with python's csv
//! module, `tetel`, `tart`, `kov`, `afaan`, `vsz` and `fmkod` with python3-dbfread. Exits with
//! the first fault: a line not ended by CR LF, another column line, an amount not in the
//! export's form, a posting of the period missing, twice or with other header fields or lines,
//! postings out of posting-date order, or a TXT that read key by key holds other postings than
//! the CSV. Otherwise prints "postings N with VAT M" and per account "ACCOUNT DEBIT CREDIT" of the CSV.
//! Arguments: the CSV, the TXT, the company folder, the period's first and last day.
const char* const kBooksReader = R"(import csv, dbfread, math, os, re, sys
from collections import Counter
csv_path, txt_path, folder, first, last = sys.argv[1:6]
def fail(why):
    sys.exit(why)
def table(name):
    for n in os.listdir(folder):
        if n.lower() == name + '.dbf':
            return dbfread.DBF(os.path.join(folder, n), encoding='cp852', char_decode_errors='strict')
    return []
def text(v):
    return (v or '').strip() if isinstance(v, str) else ('' if v is None else str(v))
def away(v):
    return int(math.copysign(math.floor(abs(v) + 0.5), v))
# What the books hold: every posting of the period with its header fields and its lines.
names = {text(r['KOD']).upper(): text(r['NEV']) for r in table('vsz')}
modes = {text(r['KOD']).upper(): text(r['NEV']) for r in table('fmkod')}
vat = {}
for r in table('afaan'):
    vat.setdefault(r['TAZON'], away(r['ERTEK'] or 0))
sides = {}
for side, name in ((0, 'tart'), (1, 'kov')):
    for r in table(name):
        sides.setdefault(r['TAZON'], ([], []))[side].append((text(r['SZAMLA']), round(r['ERTEK'] or 0, 2)))
want = []
for r in table('tetel'):
    posted = text(r['KONYVELES'])
    if len(posted) != 8 or not first <= posted <= last:
        continue
    kod = text(r['KOD']).upper()
    head = (text(r['NAPLO']), text(r['BIZSZAM']), text(r['SZOVEG']), text(r['KELTE']), posted,
            text(r['TELJDAT']), text(r['FIZHAT']), text(r['HIVSZAM']), modes.get(text(r['FIZMOD']).upper(), ''),
            text(r['AFAKULCS']), (names.get(kod, '') if kod else '') or ' ', r['TAZON'] in vat,
            str(vat[r['TAZON']]) if r['TAZON'] in vat else '')
    debit, credit = sides.get(r['TAZON'], ([], []))
    want.append((head, tuple(sorted(debit)), tuple(sorted(credit))))
# The CSV: CR LF line ends, the column line, then a posting's header on its first row only.
data = open(csv_path, 'rb').read()
if not data.endswith(b'\r\n') or data.count(b'\n') != data.count(b'\r\n') or data.count(b'\r') != data.count(b'\r\n'):
    fail('the CSV has a line not ended by CR LF')
columns = ('napló;bizonylatszám;szöveg;bizonylat_kelte;könyvelés_dátuma;teljesítés_dátuma;fiz_határidő;'
           'hivatkozás;fizetési_mód;áfakulcs;partner;ÁFA-időszak;ÁFA_értek;T_oldal;T_érték;K_oldal;K_érték')
with open(csv_path, encoding='cp1250', newline='') as f:
    rows = list(csv.reader(f, delimiter=';', strict=True))
if ';'.join(rows[0]) != columns:
    fail('column line ' + ';'.join(rows[0]))
amount = re.compile(r'^ *-?\d+,\d\d$')
def csv_amount(t):
    if not amount.match(t) or len(t) < 14:
        fail('CSV amount %r' % t)
    return float(t.replace(',', '.'))
got = []
for n, row in enumerate(rows[1:], 2):
    if len(row) != 17:
        fail('CSV line %d has %d fields' % (n, len(row)))
    if row[:13] != [''] * 13:
        got.append([tuple(row[:11]) + (row[11] != '', row[12]), [], []])
    elif not got:
        fail('CSV line %d continues no posting' % n)
    for side, (account, value) in ((1, row[13:15]), (2, row[15:17])):
        if account or value:
            got[-1][side].append((account, csv_amount(value)))
got = [(h, tuple(sorted(d)), tuple(sorted(c))) for h, d, c in got]
dates = [g[0][4] for g in got]
if dates != sorted(dates):
    fail('the CSV is not in posting-date order')
if Counter(got) != Counter(want):
    extra, missing = Counter(got) - Counter(want), Counter(want) - Counter(got)
    fail('CSV postings %d, the books %d; not in the books: %r; missing: %r' % (len(got), len(want), list(extra)[:2], list(missing)[:2]))
# The TXT, read key by key, gives the same postings in the same order.
data = open(txt_path, 'rb').read()
if data and (not data.endswith(b'\r\n') or data.count(b'\n') != data.count(b'\r\n')):
    fail('the TXT has a line not ended by CR LF')
keys = ['napló', 'bizonylatszám', 'szöveg', 'kelte', 'könyvelés', 'teljesítás_dátuma', 'fizet_határidő',
        'hivatkozás', 'fizet_mód', 'áfakulcs', 'partner', 'ÁFA_bevallas_idoszak', 'ÁFA_érték']
pairs = [l.split('=', 1) for l in data.decode('cp1250').split('\r\n')[:-1]]
read = []
i = 0
while i < len(pairs):
    head = []
    for key in keys:
        if i >= len(pairs) or pairs[i][0] != key:
            fail('TXT line %d: %r where %s= belongs' % (i + 1, pairs[i] if i < len(pairs) else None, key))
        head.append(pairs[i][1])
        i += 1
    head[11] = head[11] != ''
    lines = ([], [])
    for side, (akey, vkey) in enumerate((('T-szamla', 'T-ertek'), ('K-szamla', 'K-ertek'))):
        while i + 1 < len(pairs) and pairs[i][0] == akey:
            if pairs[i + 1][0] != vkey or not re.match(r'^-?\d+\.\d\d$', pairs[i + 1][1]):
                fail('TXT line %d: %r after %s=' % (i + 2, pairs[i + 1], akey))
            lines[side].append((pairs[i][1], float(pairs[i + 1][1])))
            i += 2
    read.append((tuple(head), tuple(sorted(lines[0])), tuple(sorted(lines[1]))))
if read != got:
    at = next((i for i, (a, b) in enumerate(zip(read, got)) if a != b), min(len(read), len(got)))
    fail('the TXT holds %d postings, the CSV %d; posting %d differs: %r' % (len(read), len(got), at + 1, read[at:at + 1]))
# Per account the CSV's debits and credits, for the trial balance to compare.
sums = {}
for _, debit, credit in got:
    for side, lines in ((0, debit), (1, credit)):
        for account, value in lines:
            sums.setdefault(account, [0.0, 0.0])[side] += value
print('postings %d with VAT %d' % (len(got), sum(1 for g in got if g[0][11])))
for account in sorted(sums):
    print('%s %.2f %.2f' % (account, sums[account][0], sums[account][1]))
)";

class PosttoolNavTest : public ledger::testing::LedgerToolTest {};

TEST_F(PosttoolNavTest, TheExportLandsInTheProgramFoldersNavAndItsCsvParsesWhole) {
  entry("000001", "V00", {{"KELTE", "20250110"}, {"KONYVELES", "20250111"}, {"SZOVEG", "Áru; \"A\" típus"}});
  line("tart", "000001", "521", 12.5);
  line("tart", "000001", "5211", 7);
  line("kov", "000001", "454", 19.5);
  framework::DBCLOSE();
  ASSERT_EQ(posttool("gen " + co() + " --entries 300 --shares --seed 7").code, 0) << errors();

  const auto run = posttool("nav " + co() + " --from 20250101 --to 20251231");
  ASSERT_EQ(run.code, 0) << errors();
  const std::vector<std::string> paths = ledger::testing::text_lines(run.out);
  ASSERT_EQ(paths.size(), 2u) << run.out;
  const std::filesystem::path txt = paths[0], csv = paths[1];
  EXPECT_EQ(txt.extension(), ".txt");
  EXPECT_EQ(csv.extension(), ".csv");
  EXPECT_EQ(std::filesystem::canonical(csv.parent_path()), std::filesystem::canonical(program_ / "nav"));
  EXPECT_GT(std::filesystem::file_size(txt), 0u);

  const std::filesystem::path reader = dir() / "read_nav.py";
  std::ofstream(reader) << kReader;
  std::string out;
  ASSERT_TRUE(shell("/usr/bin/python3 " + reader.string() + " '" + csv.string() + "' 2>&1", out)) << out;
  const std::vector<std::string> lines = ledger::testing::text_lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  // The column line and at least a row per generated posting; 17 fields each.
  EXPECT_TRUE(lines[0].rfind("rows ", 0) == 0 && lines[0].find(" fields 17") != std::string::npos) << out;
  EXPECT_GT(std::stoi(lines[0].substr(5)), 300) << out;
  EXPECT_EQ(lines[1], "Áru; \"A\" típus");

  // A period without postings: the column line alone, exit 0.
  ASSERT_EQ(posttool("nav " + co() + " --from 20300101 --to 20300131").code, 0) << errors();
  ASSERT_TRUE(shell("/usr/bin/python3 " + reader.string() + " '" + csv.string() + "' 2>&1", out)) << out;
  EXPECT_EQ(out, "rows 1 fields 17\n");
  // "nav" as a regular file: the export's message, exit 1.
  std::filesystem::remove_all(program_ / "nav");
  std::ofstream(program_ / "nav") << "x";
  EXPECT_EQ(posttool("nav " + co() + " --from 20250101 --to 20251231").code, 1);
  EXPECT_NE(errors().find("A file nem nyitható meg, a lista nem készül el."), std::string::npos) << errors();
  EXPECT_EQ(posttool("nav " + co() + " --from 2025 --to 20251231").code, 2);
}

// The export against the books and trial balance I: every posting of a period without opening
// or closing entries once, in posting-date order, with its header fields and each of its lines
// on its side; per account the CSV's debits and credits are the trial balance's period debit
// and credit (posting-date basis, no opening), their totals its total row.
TEST_F(PosttoolNavTest, TheExportReadIndependentlyHoldsEveryPostingAndLineAndAgreesWithTrialBalanceOne) {
  // Beside the generated postings, which carry no VAT record: one with a text to quote and a
  // VAT amount of half a forint, rounded away from zero in the export.
  entry("000001", "S00", {{"KELTE", "20250310"}, {"SZOVEG", "Áru; \"A\" típus"}, {"KOD", "PARTNER"}});
  line("tart", "000001", "5211", 1000.01);
  line("tart", "000001", "466", 262.5);
  line("kov", "000001", "454", 1262.51);
  add("afaan", {{{"AFAHONAP", "20251n"}, {"TAZON", "000001"}, {"ERTEK", "262.5"}}});
  framework::DBCLOSE();
  ASSERT_EQ(posttool("gen " + co() + " --entries 2000 --shares --seed 7").code, 0) << errors();
  const std::string from = "20250201", to = "20251130";
  const auto run = posttool("nav " + co() + " --from " + from + " --to " + to);
  ASSERT_EQ(run.code, 0) << errors();
  const std::vector<std::string> paths = ledger::testing::text_lines(run.out);
  ASSERT_EQ(paths.size(), 2u) << run.out;

  const std::filesystem::path reader = dir() / "read_books.py";
  std::ofstream(reader) << kBooksReader;
  std::string out;
  ASSERT_TRUE(shell("/usr/bin/python3 " + reader.string() + " '" + paths[1] + "' '" + paths[0] + "' '" + co() + "' " +
                        from + " " + to + " 2>&1",
                    out))
      << out;
  std::vector<std::string> lines = ledger::testing::text_lines(out);
  ASSERT_FALSE(lines.empty());
  ASSERT_TRUE(lines[0].starts_with("postings ")) << out;
  EXPECT_GT(std::stoi(lines[0].substr(9)), 1000) << out;
  EXPECT_TRUE(lines[0].ends_with(" with VAT 1")) << out;
  std::map<std::string, std::pair<double, double>> exported;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string account;
    double debit = 0, credit = 0;
    fields >> account >> debit >> credit;
    exported[account] = {debit, credit};
  }

  const auto rows = report_rows("fkiv --accounts all --opening N --basis 1 --from " + from + " --to " + to);
  std::map<std::string, std::pair<double, double>> listed;
  const ReportRow* total = nullptr;
  for (const ReportRow& row : rows) {
    if (row.sorinfo == 4) total = &row;
    else if (std::fabs(row.number('C')) > 0.005 || std::fabs(row.number('D')) > 0.005)
      listed[row.text('A')] = {row.number('C'), row.number('D')};
  }
  ASSERT_GE(listed.size(), 10u) << out;  // every account the generator posts on
  double debits = 0, credits = 0;
  for (const auto& [account, sums] : exported) {
    debits += sums.first, credits += sums.second;
    const auto it = listed.find(account);
    ASSERT_NE(it, listed.end()) << account << " is exported but has no turnover in trial balance I";
    EXPECT_NEAR(sums.first, it->second.first, 0.005) << account << " debit";
    EXPECT_NEAR(sums.second, it->second.second, 0.005) << account << " credit";
  }
  for (const auto& [account, sums] : listed) EXPECT_TRUE(exported.count(account)) << account << " is not exported";
  ASSERT_NE(total, nullptr) << "no total row";
  EXPECT_NEAR(total->number('C'), debits, 0.005);
  EXPECT_NEAR(total->number('D'), credits, 0.005);
}

// The export killed at a random moment of its run: the TXT is the earlier export's or the new
// one's byte for byte, so is the CSV, and both are of one export unless the kill fell between
// the two renames (the TXT is renamed first: the new TXT beside the earlier CSV). A hidden
// temporary may stay behind; the next complete export removes it.
TEST_F(PosttoolNavTest, AKillAtAnyMomentLeavesEachFileWholeEarlierOrNew) {
  framework::DBCLOSE();
  ASSERT_EQ(posttool("gen " + co() + " --entries 2000 --shares --seed 7").code, 0) << errors();
  const std::string export_args = "nav " + co() + " --from 20250101 --to 20251231";
  const auto run = posttool(export_args);
  ASSERT_EQ(run.code, 0) << errors();
  const std::vector<std::string> paths = ledger::testing::text_lines(run.out);
  ASSERT_EQ(paths.size(), 2u) << run.out;
  const std::filesystem::path txt = paths[0], csv = paths[1];
  const auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto put = [](const std::filesystem::path& p, const std::string& b) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
  };
  const std::string txt_a = bytes(txt), csv_a = bytes(csv);
  // One posting more in the period: the new export differs in both files.
  ASSERT_EQ(posttool("add " + co() + " --journal V00 --kelte 20250615 --szoveg Kiegészítés --t 5211=10 --k 454=10").code, 0)
      << errors();
  const auto started = [&] {
    std::string why;
    const pid_t pid = crash_testing::start_program("posttool " + export_args, dir() / "err.txt", -1, 0, why);
    EXPECT_NE(pid, 0) << why;
    return pid;
  };
  const auto ended = [](pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return crash_testing::exit_code(status);
  };
  // The run time of a complete export, the longest of three: the kills spread over it.
  std::chrono::nanoseconds run_time{0};
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = started();
    ASSERT_NE(pid, 0);
    ASSERT_EQ(ended(pid), 0) << errors();
    run_time = std::max(run_time, std::chrono::steady_clock::now() - t0);
  }
  const std::string txt_b = bytes(txt), csv_b = bytes(csv);
  ASSERT_NE(txt_a, txt_b);
  ASSERT_NE(csv_a, csv_b);

  const std::filesystem::path nav = txt.parent_path();
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(nav)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> pair = names();
  ASSERT_EQ(pair.size(), 2u);

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> delay_ns(0, run_time.count() * 6 / 5);
  const int rounds = support::testing::long_run() ? 60 : 6;
  std::map<std::string, int> outcomes;  // "txt csv" by export, for the failure message
  for (int round = 0; round < rounds; ++round) {
    put(txt, txt_a);
    put(csv, csv_a);
    const std::chrono::nanoseconds delay(delay_ns(random));
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " kill after " +
                 std::to_string(delay.count() / 1000) + " us of a run of " + std::to_string(run_time.count() / 1000) +
                 " us");
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = started();
    ASSERT_NE(pid, 0);
    std::this_thread::sleep_until(t0 + delay);
    ::kill(pid, SIGKILL);  // a run already ended is a zombie until the wait: the kill misses it
    const int code = ended(pid);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL) << code << " " << errors();

    const std::string t = bytes(txt), c = bytes(csv);
    const char txt_is = t == txt_a ? 'A' : t == txt_b ? 'B' : '?';
    const char csv_is = c == csv_a ? 'A' : c == csv_b ? 'B' : '?';
    ++outcomes[std::string{txt_is, ' ', csv_is}];
    EXPECT_NE(txt_is, '?') << "the TXT is neither export's, " << t.size() << " bytes";
    EXPECT_NE(csv_is, '?') << "the CSV is neither export's, " << c.size() << " bytes";
    EXPECT_FALSE(txt_is == 'A' && csv_is == 'B') << "the new CSV beside the earlier TXT";
    for (const std::string& name : names())
      EXPECT_TRUE(std::find(pair.begin(), pair.end(), name) != pair.end() || name.starts_with("."))
          << "a file neither of the pair nor hidden: " << name;

    // The next complete export writes the new pair and removes what the killed one left.
    const pid_t again = started();
    ASSERT_NE(again, 0);
    ASSERT_EQ(ended(again), 0) << errors();
    EXPECT_EQ(bytes(txt), txt_b);
    EXPECT_EQ(bytes(csv), csv_b);
    EXPECT_EQ(names(), pair);
    if (HasFailure()) break;
  }
  std::string seen;
  for (const auto& [outcome, n] : outcomes) seen += " [" + outcome + "] " + std::to_string(n);
  RecordProperty("outcomes", seen + " of runs of " + std::to_string(run_time.count() / 1000) + " us");
  EXPECT_FALSE(HasFailure()) << "outcomes (TXT CSV):" << seen;
}

}  // namespace
}  // namespace currency
