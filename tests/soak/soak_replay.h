// The soak checker's model: the logs of the workers (tools/posttool/soak.h) read back and
// replayed into what the tables must hold, and the comparison with what they do hold.
//
//  Rule 1: a log line without its newline is a write the kill cut off: it is dropped.
//  Rule 2: of the completed saves of one entry, the tables may hold any that no other save
//          certainly followed (one began after it ended, by the machine's one clock); two saves
//          that overlapped in time may have reached the tables in either order.
//  Rule 3: an entry that an operation cut off by a kill named (its begin, an id it was issued)
//          is "uncertain": it may be in any state the crash table allows, so only what no crash
//          can explain is held against it (a line of a completed deletion, an id twice). Each
//          such operation may also have taken one id that no log names.
//  Rule 4: a turnover may differ from its lines only on an account of an uncertain entry, and
//          only by the amount of one of its lines (the writers change a turnover right after
//          each line).
#pragma once

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace soak::testing {

struct Event {
  int worker = 0;
  long op = 0;
  long long clock = 0;
  std::string kind;
  std::vector<std::string> fields;
};

//! The events of a log file in order (rule 1).
inline std::vector<Event> read_log(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<Event> out;
  std::size_t at = 0;
  for (std::size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1) {
    std::vector<std::string> parts;
    std::stringstream line(all.substr(at, nl - at));
    for (std::string part; std::getline(line, part, '\t');) parts.push_back(part);
    if (parts.size() < 4) continue;
    Event e;
    e.worker = std::stoi(parts[0]);
    e.op = std::stol(parts[1]);
    e.clock = std::stoll(parts[2]);
    e.kind = parts[3];
    e.fields.assign(parts.begin() + 4, parts.end());
    out.push_back(e);
  }
  return out;
}

//! One line as the checker compares them: side, account, forints, currency, as text.
using LineKey = std::string;
inline std::string cents(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.2f", std::round(v * 100) / 100 + 0.0);
  return text;
}
inline LineKey line_key(char side, const std::string& account, double ft, double dev) {
  return std::string(1, side) + " " + account + " " + cents(ft) + " " + cents(dev);
}
using Lines = std::vector<LineKey>;  // sorted

inline Lines lines_of(const std::vector<std::string>& f, std::size_t from) {
  Lines out;
  const std::size_t n = f.size() > from ? std::stoul(f[from]) : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = from + 1 + 4 * i;
    if (at + 3 >= f.size()) break;
    out.push_back(line_key(f[at][0], f[at + 1], std::stod(f[at + 2]), std::stod(f[at + 3])));
  }
  std::sort(out.begin(), out.end());
  return out;
}

//! Whether `off` (in fillér) is what some cut-off operations left between lines and turnover:
//! a sum of up to four of `amounts`, each added or taken away. Each kill cuts one operation,
//! which can leave one line without its turnover change (a line written before its turnover,
//! or a turnover taken off before its line), so on a hot account two or more kills add up.
inline bool left_by_cut_operations(const std::vector<long long>& amounts, long long off) {
  const int n = static_cast<int>(amounts.size());
  // Every signed sum of one or two distinct lines, with the lines it used.
  std::unordered_multimap<long long, std::pair<int, int>> sums;
  for (int i = 0; i < n; ++i) {
    for (long long a : {amounts[i], -amounts[i]}) {
      sums.emplace(a, std::pair{i, -1});
      for (int j = i + 1; j < n; ++j)
        for (long long b : {amounts[j], -amounts[j]}) sums.emplace(a + b, std::pair{i, j});
    }
  }
  if (sums.count(off)) return true;
  for (const auto& [sum, used] : sums) {
    const auto [from, to] = sums.equal_range(off - sum);
    for (auto it = from; it != to; ++it) {
      const auto [i, j] = it->second;
      if (i != used.first && i != used.second && (j < 0 || (j != used.first && j != used.second))) return true;
    }
  }
  return false;
}

//! What the logs say of one entry.
struct Fate {
  struct Save {
    long long begun = 0, ended = 0;
    Lines lines;
  };
  std::vector<Save> saves;
  int issued = 0;
  bool deleted = false;
  int deleted_by_code = 0;  //!< deletions the posting code itself reported done
  bool uncertain = false;
  std::vector<Lines> intended;  //!< lines an operation cut off was writing
  std::vector<std::string> reversed_by;  //!< the correcting entries of completed reversals
  std::string reverses;         //!< the entry this correcting entry reverses
  //! A deletion of this entry was cut off: it may have freed the entry it reverses (the first
  //! step of a deletion) without getting as far as the header.
  bool deletion_cut_off = false;

  //! The saves the tables may hold (rule 2).
  std::vector<const Lines*> candidates() const {
    long long latest_begin = 0;
    for (const Save& s : saves) latest_begin = std::max(latest_begin, s.begun);
    std::vector<const Lines*> out;
    for (const Save& s : saves)
      if (s.ended >= latest_begin) out.push_back(&s.lines);
    return out;
  }
};

//! The whole replay of a set of logs.
struct Replay {
  std::map<std::string, Fate> entries;
  std::vector<std::string> faults;   //!< what the logs alone show wrong (an id twice, a failure)
  int operations = 0, completed = 0, refused = 0, cut_off = 0, cut_off_issuers = 0;
  std::vector<std::string> long_waits;
  std::string highest_id;
  std::map<std::string, int> by_kind;
  //! Workers that log a deletion when they find their entry gone afterwards (the screen
  //! worker reads its results back from the tables): another worker's deletion of the same
  //! entry may show in their log too, so only the others' deletions count for "deleted twice".
  std::set<int> read_back;

  void add_log(const std::vector<Event>& events) {
    struct Op {
      std::string kind, id;
      long long begun = 0;
      bool ended = false;
      std::set<std::string> touched;
      std::vector<Lines> writing;
    };
    std::map<std::pair<int, long>, Op> ops;
    for (const Event& e : events) {
      Op& op = ops[{e.worker, e.op}];
      const std::string id = e.fields.empty() ? std::string() : e.fields[0];
      if (e.kind == "begin") {
        op.kind = e.fields.empty() ? "" : e.fields[0];
        op.id = e.fields.size() > 1 ? e.fields[1] : "";
        op.begun = e.clock;
        if (!op.id.empty()) op.touched.insert(op.id);
        ++operations;
        ++by_kind[op.kind];
      } else if (e.kind == "issued") {
        Fate& f = entries[id];
        if (++f.issued > 1) faults.push_back("id " + id + " issued twice");
        highest_id = std::max(highest_id, id);
        op.touched.insert(id);
      } else if (e.kind == "writing") {
        op.writing.push_back(lines_of(e.fields, 1));
        op.touched.insert(id);
      } else if (e.kind == "saved") {
        entries[id].saves.push_back({op.begun, e.clock, lines_of(e.fields, 1)});
      } else if (e.kind == "deleted") {
        Fate& f = entries[id];
        if (!read_back.count(e.worker) && f.deleted_by_code++) faults.push_back("entry " + id + " deleted twice");
        f.deleted = true;
      } else if (e.kind == "reversed" && e.fields.size() >= 2) {
        entries[id].reversed_by.push_back(e.fields[1]);
        entries[e.fields[1]].reverses = id;
      } else if (e.kind == "refused") {
        ++refused;
      } else if (e.kind == "failed") {
        faults.push_back("worker " + std::to_string(e.worker) + " operation " + std::to_string(e.op) + " " + op.kind +
                         " failed: " + (e.fields.empty() ? "" : e.fields[0]));
      } else if (e.kind == "wait") {
        long_waits.push_back("worker " + std::to_string(e.worker) + " " + (e.fields.empty() ? "" : e.fields[0]) + " " +
                             (e.fields.size() > 1 ? e.fields[1] : "") + " s");
      } else if (e.kind == "end") {
        op.ended = true;
        ++completed;
      }
    }
    for (auto& [key, op] : ops) {
      if (op.ended || op.begun == 0) continue;
      ++cut_off;
      if (op.kind == "new" || op.kind == "reverse") ++cut_off_issuers;
      if (op.kind == "cash") cut_off_issuers += 2;  // the entry and its rounding
      if (op.kind == "delete" && !op.id.empty()) entries[op.id].deletion_cut_off = true;
      for (const std::string& id : op.touched) {
        Fate& f = entries[id];
        f.uncertain = true;
        for (const Lines& l : op.writing) f.intended.push_back(l);
      }
    }
  }

  //! What only the whole set of logs shows: an entry with two live correcting entries; an
  //! entry that other workers used though no log issued it, which a cut-off operation made.
  void finish() {
    for (auto& [id, f] : entries) {
      if (f.issued == 0) f.uncertain = true;
      int live = 0;
      for (const std::string& c : f.reversed_by) {
        const auto it = entries.find(c);
        live += it != entries.end() && (it->second.deleted || it->second.deletion_cut_off) ? 0 : 1;
      }
      if (live > 1) faults.push_back("entry " + id + " reversed twice");
    }
  }
};

}  // namespace soak::testing
