// Every live record of a company folder as python3-dbfread reads it, one line a record, so a
// crash test compares what an independent reader sees with what the program or another state
// of the folder holds.
#pragma once

namespace crash_testing {

//! A python3 script: argument 1 the folder; each further argument "table.FIELD" is printed
//! empty (a counter that a test sets aside). A line is the table's name in lower case and the
//! field values joined by "|": numbers with their decimals, logicals "T" or "F", texts
//! right-trimmed, memos whole, with "\", "|", CR and LF escaped. With "--each" first, every
//! further argument is a folder, each printed after a line "== " and its path.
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
if sys.argv[1] == '--each':
    out = []
    for folder in sys.argv[2:]:
        out.append('== ' + folder)
        out.extend(rows(folder, set()))
else:
    out = rows(sys.argv[1], set(a.lower() for a in sys.argv[2:]))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";

}  // namespace crash_testing
