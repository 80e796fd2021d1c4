// Every live record of a company folder as python3-dbfread reads it, one line a record, so a
// crash test compares what an independent reader sees with what the program or another state
// of the folder holds.
#pragma once

#include <map>
#include <string>

namespace crash_testing {

//! A python3 script: argument 1 the folder; each further argument "table.FIELD" is printed
//! empty (a counter that a test sets aside). A line is the table's name in lower case and the
//! field values joined by "|": numbers with their decimals, logicals "T" or "F", texts
//! right-trimmed, memos whole, with "\", "|", CR and LF escaped. With "--each" first, every
//! further argument is a folder, each printed after a line "== " and its path, but one
//! "--aside=table.FIELD", which sets that field aside in every folder. A folder that does not
//! read is named on standard error and the others are still read, so one run over the folders
//! of many kill points names each that fails; the exit code is then 1.
inline constexpr const char* kDbfreadPrint = R"(import dbfread, os, sys
def rows(folder, aside):
    out = []
    for name in sorted(n for n in os.listdir(folder) if n.lower().endswith('.dbf')):
        table = dbfread.DBF(os.path.join(folder, name), encoding='cp852', char_decode_errors='strict')
        for r in table:
            row = [name[:-4].lower()]
            for f in table.fields:
                v = r[f.name]
                if (row[0] + '.' + f.name).lower() in aside:
                    row.append('')
                elif f.type == 'N':
                    row.append('%.*f' % (f.decimal_count, (v or 0) + 0.0))
                elif f.type == 'L':
                    row.append('T' if v else 'F')
                else:
                    s = (v or '') if f.type == 'M' else (v or '').rstrip(' \0')
                    for a, b in (('\\', '\\\\'), ('|', '\\|'), ('\r', '\\r'), ('\n', '\\n')):
                        s = s.replace(a, b)
                    row.append(s)
            out.append('|'.join(row))
    return out
failed = False
if sys.argv[1] == '--each':
    out = []
    aside = set(a[len('--aside='):].lower() for a in sys.argv[2:] if a.startswith('--aside='))
    for folder in (a for a in sys.argv[2:] if not a.startswith('--aside=')):
        out.append('== ' + folder)
        try:
            out.extend(rows(folder, aside))
        except Exception as e:
            sys.stderr.write(folder + ': ' + repr(e) + '\n')
            failed = True
else:
    out = rows(sys.argv[1], set(a.lower() for a in sys.argv[2:]))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
sys.exit(1 if failed else 0)
)";

//! The print of a run with "--each" split by folder: each folder's path to its lines.
inline std::map<std::string, std::string> split_each(const std::string& printed) {
  std::map<std::string, std::string> read;
  std::string* current = nullptr;
  for (std::size_t at = 0, end; at < printed.size(); at = end + 1) {
    end = printed.find('\n', at);
    if (end == std::string::npos) end = printed.size();
    const std::string line = printed.substr(at, end - at);
    if (line.starts_with("== ")) current = &read[line.substr(3)];
    else if (current != nullptr && !line.empty()) *current += line + "\n";
  }
  return read;
}

}  // namespace crash_testing
