// Evaluation cost of index keys and FOR conditions per record, over a resolver
// that reads fixed-width fields out of a record buffer as a DBF record holds them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/codepage.h"
#include "runtime/core/numfmt.h"
#include "runtime/expr/expression.h"

namespace {

using rt::core::Type;
using rt::core::Value;
using rt::expr::Expression;
using rt::expr::FieldRef;

// Fields are byte slices of one record buffer: text is returned as a view of
// the buffer, numbers are parsed from their decimal text.
class RecordResolver final : public rt::expr::Resolver {
 public:
  // Describes one column. Order in the vector is the layout in the record, and name is a bare
  // pointer that must outlive the resolver; the callers here pass string literals.
  struct Field {
    const char* name;
    Type type;
    int width;
    int decimals;
  };

  explicit RecordResolver(std::vector<Field> fields) : fields_(std::move(fields)) {
    // A running sum of widths places each field: with the layout in tetel_resolver, naplo starts
    // at 1, kod at 4, hivszam at 12.
    int offset = 1;  // the deletion flag comes first
    for (const auto& f : fields_) {
      offsets_.push_back(offset);
      offset += f.width;
    }
    record_size_ = offset;
  }

  int record_size() const { return record_size_; }
  // Keeps only the pointer, so the buffer must stay alive while fields are read. It must be called
  // before any read, since record_ starts out null; field() works without it.
  void set_record(const char* bytes) { record_ = bytes; }

  std::optional<FieldRef> field(std::string_view alias, std::string_view name) override {
    // Only unqualified names resolve; one with an alias counts as unknown.
    if (!alias.empty()) return std::nullopt;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      // Both sides are uppercased, so the match ignores case. The position found here becomes the
      // index that slice() later uses to look up the offset.
      if (rt::core::upper(name) != rt::core::upper(fields_[i].name)) continue;
      return FieldRef{0, static_cast<int>(i), fields_[i].type, fields_[i].width, fields_[i].decimals};
    }
    return std::nullopt;
  }
  // Every type other than number is delivered as its raw slice, padding blanks included.
  Value read(const FieldRef& f) override {
    if (f.type == Type::number) return Value::number(read_number(f), f.decimals);
    return Value(slice(f));
  }
  // The scratch string goes unused because the field already lies contiguous in the record.
  std::string_view read_text(const FieldRef& f, std::string&) override { return slice(f); }
  double read_number(const FieldRef& f) override { return rt::core::parse_field_number(slice(f)); }
  bool deleted() override { return record_[0] == '*'; }

 private:
  std::string_view slice(const FieldRef& f) const {
    return std::string_view(record_ + offsets_[f.index], static_cast<std::size_t>(f.width));
  }

  std::vector<Field> fields_;
  // Runs parallel to fields_: same index, byte offset from the start of the record.
  std::vector<int> offsets_;
  int record_size_ = 0;
  const char* record_ = nullptr;
};

// The widths add up to 73, so a record is 74 bytes with the flag. The format string in
// sample_table repeats these widths in the same order; change both together.
RecordResolver tetel_resolver() {
  return RecordResolver({{"naplo", Type::text, 3, 0},
                         {"kod", Type::text, 8, 0},
                         {"hivszam", Type::text, 20, 0},
                         {"konyveles", Type::text, 8, 0},
                         {"sorszam", Type::number, 6, 0},
                         {"dnem", Type::text, 3, 0},
                         {"arftazon", Type::text, 10, 0},
                         {"osszeg", Type::number, 15, 2}});
}

// 1024 records with varied contents, one after the other as in a table file.
std::string sample_table(const RecordResolver& r) {
  const char* kods[] = {"5811    ", "381     ", "5911    ", "8       ", "466     "};
  std::string table;
  // The moduli vary the fields independently, which fixes how often the conditions below hold.
  for (int i = 0; i < 1024; ++i) {
    char rec[256];
    std::snprintf(rec, sizeof rec, " %-3s%-8s%-20s%-8s%6d%-3s%-10s%15.2f", i % 3 ? "E01" : "V02", kods[i % 5],
                  ("sz-" + std::to_string(i)).c_str(), "20240331", i, i % 2 ? "HUF" : "EUR", i % 4 ? "" : "77",
                  i * 1.5);
    table.append(rec, static_cast<std::size_t>(r.record_size()));
  }
  return table;
}

void run_key(benchmark::State& state, const char* key) {
  RecordResolver r = tetel_resolver();
  const std::string table = sample_table(r);
  // Compiled once, before any record is set, so the loop times evaluation alone.
  const auto e = Expression::compile(key, r);
  // Declared outside the loop so that one string serves every iteration.
  std::string out;
  std::size_t i = 0;
  for (auto _ : state) {
    // Wraps around the table: iteration 1025 reads record 1 again, at byte 74.
    r.set_record(table.data() + (i++ % 1024) * r.record_size());
    e.evaluate_text(r, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void run_condition(benchmark::State& state, const char* condition) {
  RecordResolver r = tetel_resolver();
  const std::string table = sample_table(r);
  const auto e = Expression::compile(condition, r);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    r.set_record(table.data() + (i++ % 1024) * r.record_size());
    hits += e.evaluate_logical(r);
  }
  // Using the count after the loop keeps the evaluations from being optimized away.
  benchmark::DoNotOptimize(hits);
}

void BM_KeyNaploUpperHivszam(benchmark::State& state) { run_key(state, "naplo+upper(hivszam)"); }
void BM_KeySubstrStr(benchmark::State& state) { run_key(state, "substr(konyveles,1,4) + str(sorszam,6)"); }
// True for 2 of the 5 kod values: 5811 and 8 pass, 5911 passes the first test but fails the
// second, and 381 and 466 fail the first.
void BM_ForKodPrefix(benchmark::State& state) {
  run_condition(state, "left(kod,1) $ \"58\" .AND. left(kod,2) <> \"59\"");
}
// True for one record in four: EUR needs an even i, and an empty arftazon needs i not divisible by
// 4, which leaves i % 4 == 2.
void BM_ForCurrency(benchmark::State& state) {
  run_condition(state, "dnem <> \"HUF\" .AND.  empty(arftazon)  .AND. !empty(hivszam)");
}
void BM_FormulaArithmetic(benchmark::State& state) {
  RecordResolver r = tetel_resolver();
  const std::string table = sample_table(r);
  // Mixes two parsed numbers: for record 2, osszeg is 3.00, 0.81 rounds to 1, and adding sorszam
  // gives 3.
  const auto e = Expression::compile("round(osszeg * 0.27, 0) + sorszam", r);
  std::size_t i = 0;
  for (auto _ : state) {
    r.set_record(table.data() + (i++ % 1024) * r.record_size());
    benchmark::DoNotOptimize(e.evaluate(r));
  }
}
void BM_Compile(benchmark::State& state) {
  RecordResolver r = tetel_resolver();
  for (auto _ : state) {
    auto e = Expression::compile("left(kod,1) $ \"58\" .AND. left(kod,2) <> \"59\"", r);
    benchmark::DoNotOptimize(&e);
  }
}

// For scale: reading one record of the same table from a file (page cache warm).
void BM_ReadRecordFromFile(benchmark::State& state) {
  RecordResolver r = tetel_resolver();
  const std::string table = sample_table(r);
  char path[] = "/tmp/expr_bench_XXXXXX";
  // mkstemp replaces the X's in path with the name it made, so the array must be writable and
  // unlink below removes that same file.
  const int fd = mkstemp(path);
  if (fd < 0 || write(fd, table.data(), table.size()) != static_cast<ssize_t>(table.size())) {
    state.SkipWithError("cannot write the sample table");
    return;
  }
  std::vector<char> buf(static_cast<std::size_t>(r.record_size()));
  std::size_t i = 0;
  for (auto _ : state) {
    const off_t at = static_cast<off_t>((i++ % 1024) * r.record_size());
    // pread takes its own offset, so each iteration is a single call with no seek.
    benchmark::DoNotOptimize(pread(fd, buf.data(), buf.size(), at));
  }
  close(fd);
  unlink(path);
}

}  // namespace

// No iteration count is fixed, so the library picks one; the modulo in the loops lets any count
// cycle over the same 1024 records.
BENCHMARK(BM_KeyNaploUpperHivszam);
BENCHMARK(BM_KeySubstrStr);
BENCHMARK(BM_ForKodPrefix);
BENCHMARK(BM_ForCurrency);
BENCHMARK(BM_FormulaArithmetic);
BENCHMARK(BM_Compile);
BENCHMARK(BM_ReadRecordFromFile);
