#!/usr/bin/env python3
"""unity-names.py [ROOT]: the file-scope names that two source files of one target share.

The program's libraries and programs are compiled several files to a unit (cmake/vorn.cmake,
VORN_UNITY). There, a name a file keeps to itself (an anonymous namespace, a static) meets the
names of every other file of its unit: the same name twice is a compile error at best, and at
worst an overload of a neighbour's that a call silently picks instead of the file's own (a
`datum(const std::string&)` beats a `datum(std::string_view)` for a string). So within one
folder (one target), a file-scope name of a .cpp is its own: no other .cpp of the folder has
it at file scope, and no header of the folder names it at namespace scope.

  Rule 1: a name counts at file scope when it is declared at the top level of an anonymous
          namespace, or at namespace level with `static`; functions, variables, constants,
          types and aliases alike. Overloads within one file are that file's own business.
  Rule 2: the scan reads the text, not the compiler's tree: comments, strings and character
          literals are blanked first, and braces are counted to know the level.
  Rule 3: aliases (`using Row = std::map<...>`) are left out: a unit accepts the same alias
          again and refuses a different one, so they cannot change a call unseen. The test
          framework's macros are not names of the files.
  Rule 4: prints "FOLDER: NAME in FILE, FILE" per shared name and exits 1 when there is one.
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
FOLDERS = ["src", "tools", "tests"]
# The test framework's macros and customisation points, which every test file uses at file scope.
GTEST = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_SUITE", "INSTANTIATE_TEST_SUITE_P",
         "GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST", "PrintTo", "main"}
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "operator",
            "static_assert", "template", "typename", "noexcept", "requires", "catch"}


def blank(text):
    """Comments, strings and character literals replaced by spaces (newlines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i)); i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j])); i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j])); i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c); i = j + 1
        else:
            out.append(c); i += 1
    return "".join(out)


def statements(text):
    """(level, kind, text) of each top-level statement: kind 'anon' inside an anonymous
    namespace at its top, 'ns' at namespace level, brace bodies skipped."""
    stack = []  # one entry per open brace: 'anon', 'ns' or 'body'
    start = 0
    i = 0
    n = len(text)
    result = []
    while i < n:
        c = text[i]
        if c == "{":
            head = text[start:i]
            if not stack or stack[-1] in ("anon", "ns"):
                kind = stack[-1] if stack else "ns"
                if re.search(r"\bnamespace\s*$", head) or re.fullmatch(r"\s*(inline\s+)?namespace\s*", head):
                    stack.append("anon")
                elif re.search(r"\bnamespace\s+[\w:]+\s*$", head) or re.search(r'extern\s+"C"\s*$', head):
                    stack.append("ns")
                else:
                    result.append((kind, head))
                    stack.append("body")
            else:
                stack.append("body")
            start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            start = i + 1
        elif c == ";":
            if not stack or stack[-1] in ("anon", "ns"):
                result.append((stack[-1] if stack else "ns", text[start:i]))
            start = i + 1
        i += 1
    return result


def declared_name(stmt):
    """The name a top-level statement declares, or None."""
    s = " ".join(stmt.split())
    s = re.sub(r"^(template\s*<.*?>\s*)+", "", s)
    if not s or s.startswith(("using namespace", "#", "friend", "namespace")) or "operator" in s.split("(", 1)[0]:
        return None  # a namespace alias must be the same wherever it is repeated
    s = re.sub(r"^\s*#.*$", "", s)
    m = re.match(r"^using\s+(\w+)\s*=", s)
    if m:
        return m.group(1)
    m = re.match(r"^using\s+[\w:]*::(\w+)$", s)
    if m:
        return None  # a using-declaration names someone else's
    m = re.match(r"^(?:enum\s+(?:class\s+|struct\s+)?|struct\s+|class\s+|union\s+)(\w+)", s)
    if m:
        return m.group(1)
    # A function: the last identifier before the first parenthesis of its parameter list.
    before_eq = s.split("=", 1)[0]
    m = re.search(r"([~\w]+)\s*\($", before_eq.split("(", 1)[0] + "(") if "(" in before_eq else None
    if m and m.group(1) not in KEYWORDS:
        return m.group(1)
    # A variable or constant: the last identifier before '=', '{' or the end, past any array bound.
    head = re.sub(r"\[[^\]]*\]", "", before_eq).strip()
    m = re.search(r"(\w+)\s*$", head)
    if m and m.group(1) not in KEYWORDS and not re.match(r"^\w+$", head):
        return m.group(1)
    return None


def file_scope_names(path):
    """{name: True when it stands in an anonymous namespace, False for a namespace-level static}"""
    text = blank(open(path, encoding="utf-8", errors="replace").read())
    # Preprocessor lines hold no declarations the scan needs; blank them whole.
    text = re.sub(r"(?m)^[ \t]*#.*(?:\\\n.*)*$", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    names = {}
    for kind, stmt in statements(text):
        name = declared_name(stmt)
        if not name or name in GTEST:
            continue
        if re.match(r"\s*using\s+\w+\s*=", stmt):
            continue  # rule 3
        if kind == "anon":
            names[name] = True
        elif kind == "ns" and re.match(r"\s*(static|constexpr|const)\b", stmt) and not re.search(r"\bextern\b", stmt):
            names.setdefault(name, False)
    return names


def header_names(path):
    text = blank(open(path, encoding="utf-8", errors="replace").read())
    text = re.sub(r"(?m)^[ \t]*#.*(?:\\\n.*)*$", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    return {n for kind, stmt in statements(text) if kind == "ns" for n in [declared_name(stmt)] if n}


def main():
    bad = 0
    for top in FOLDERS:
        for folder, _, files in sorted(os.walk(os.path.join(ROOT, top))):
            sources = sorted(f for f in files if f.endswith(".cpp"))
            if len(sources) < 2:
                continue
            owners, hidden = {}, {}
            for f in sources:
                for name, anonymous in file_scope_names(os.path.join(folder, f)).items():
                    owners.setdefault(name, []).append(f)
                    if anonymous:
                        hidden.setdefault(name, []).append(f)
            headers = {}
            for f in sorted(f for f in files if f.endswith(".h")):
                for name in header_names(os.path.join(folder, f)):
                    headers.setdefault(name, []).append(f)
            rel = os.path.relpath(folder, ROOT)
            for name, where in sorted(owners.items()):
                # A namespace-level constant of the same name as a header's is that header's
                # definition; one in an anonymous namespace beside a header's name is a second.
                if len(where) > 1 or (name in headers and name in hidden):
                    print(f"{rel}: {name} in {', '.join(where + headers.get(name, []))}")
                    bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
