#!/usr/bin/env python3
"""Chooses the end-to-end screen cases that the sanitizer run may leave out, by line coverage.

Usage: scripts/sanitizer_selection.py BUILD_COV COSTS OUT [--jobs N]

  BUILD_COV  a tree of ./scripts/build.sh coverage, built;
  COSTS      seconds per case under the sanitizers (tests/costs/asan.txt: "name runs seconds");
  OUT        the list to write (tests/sanitizer_skip.txt).

Every case of the coverage tree runs once, each with a coverage folder of its own
(GCOV_PREFIX), so that the lines of the program's code (src/ and tools/) each case ran are
known case by case, its children's included.

  Rule 1: only a screen case may leave: one that read a key from the headless screen or from
          the real console (HeadlessBackend::read_event, CursesBackend::read_event). The
          runtime's and the document output's cases, the kill sweeps and the soaks, and every
          case that does not pass here, stay.
  Rule 2: the cases that stay cover every line that any case covers: the screen cases that
          stay are chosen greedily, the most lines not yet covered per second of sanitizer
          time first, until nothing is left uncovered. So each case that leaves ran only lines
          that cases which stay also run.
  Rule 3: the result is checked case by case before it is written (rule 2 again, per case).
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import threading

SCREEN_READS = ("rt::term::HeadlessBackend::read_event", "rt::term::CursesBackend::read_event")
# Labels whose cases stay whatever their coverage: they kill, soak or race, and what they
# catch under the sanitizers is timing, not lines.
KEPT_LABELS = {"crash", "soak"}
# Programs whose every case stays: the runtime's and the document output's, code that parses,
# indexes, copies and frees, where a case's data matters as much as its lines.
KEPT_PROGRAMS = {"test_core", "test_expr", "test_dbf", "test_term", "test_widgets", "test_os", "test_print",
                 "test_docout"}


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def run_case(test, folder, slots):
    """Runs one case with its coverage going to FOLDER; True when it passed."""
    props = properties(test)
    need = min(int(props.get("PROCESSORS", 1)), slots.limit)
    slots.take(need)
    try:
        env = os.environ.copy()
        for entry in props.get("ENVIRONMENT", []):
            key, value = entry.split("=", 1)
            env[key] = value
        env["GCOV_PREFIX"] = folder
        env["GCOV_PREFIX_STRIP"] = "0"
        result = subprocess.run(test["command"], cwd=props.get("WORKING_DIRECTORY"), env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=3600)
        out = result.stdout.decode(errors="replace")
        return result.returncode == 0 and "[  SKIPPED ]" not in out
    except subprocess.TimeoutExpired:
        return False
    finally:
        slots.give(need)


class Slots:
    """CPUs handed out to the running cases, a sweep taking as many as it declares."""

    def __init__(self, limit):
        self.limit = limit
        self.free = limit
        self.cond = threading.Condition()

    def take(self, n):
        with self.cond:
            while self.free < n:
                self.cond.wait()
            self.free -= n

    def give(self, n):
        with self.cond:
            self.free += n
            self.cond.notify_all()


def covered_lines(folder, tree, source):
    """The program lines a case's folder of .gcda files ran ({file: [line, ...]}), and whether
    the case read a key. Runs in a worker process: gcov and its JSON take a few seconds a case."""
    source_roots = (os.path.join(source, "src") + os.sep, os.path.join(source, "tools") + os.sep)
    gcdas = []
    for root, _, files in os.walk(folder):
        for name in files:
            # The program's objects only: a test unit's notes cover gtest and the fixtures, lines
            # that are not the program's and would cost most of the reading (the program's
            # inline header code that only test code calls is not counted).
            if name.endswith(".gcda") and os.sep + "tests" + os.sep not in root[len(folder):]:
                gcdas.append(os.path.join(root, name))
    # gcov finds a .gcno beside its .gcda: link the tree's notes into the case's folder.
    for gcda in gcdas:
        original = gcda[len(folder):][:-len(".gcda")] + ".gcno"
        target = gcda[:-len(".gcda")] + ".gcno"
        if os.path.exists(original) and not os.path.exists(target):
            os.link(original, target)
    lines, screen = {}, False
    for start in range(0, len(gcdas), 64):
        # -r -s: only the files under the checkout, not the system's headers (most of the JSON).
        result = subprocess.run(["gcov", "--json-format", "--stdout", "-r", "-s", source] + gcdas[start:start + 64],
                                cwd=tree, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        for doc in result.stdout.decode(errors="replace").splitlines():
            if not doc.startswith("{"):
                continue
            for f in json.loads(doc).get("files", []):
                path = os.path.normpath(os.path.join(tree, f["file"]))
                if not path.startswith(source_roots):
                    continue
                for fn in f.get("functions", []):
                    if fn.get("execution_count", 0) and fn.get("demangled_name", "").startswith(SCREEN_READS):
                        screen = True
                lines.setdefault(path, []).extend(line["line_number"] for line in f.get("lines", []) if line["count"])
    return lines, screen


def gtest_name(name, command):
    """PROGRAM.Suite.Case as the program's filter knows it: a parameterised case's CTest name
    may carry its printed value where gtest has the index."""
    program = name.split(".", 1)[0]
    for arg in command:
        if arg.startswith("--gtest_filter="):
            return program + "." + arg[len("--gtest_filter="):]
    return name


def as_bits(lines, line_ids):
    """A case's lines as one bit set over LINE_IDS, numbered as they come."""
    ids = [line_ids.setdefault((path, n), len(line_ids)) for path, numbers in lines.items() for n in numbers]
    bits = bytearray((max(ids) // 8 + 1) if ids else 0)
    for i in ids:
        bits[i // 8] |= 1 << (i % 8)
    return int.from_bytes(bits, "little")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree")
    parser.add_argument("costs")
    parser.add_argument("out")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--reuse", action="store_true", help="read the coverage of the last run again")
    args = parser.parse_args()
    tree = os.path.abspath(args.tree)
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    listing = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"],
                             stdout=subprocess.PIPE, check=True)
    tests = json.loads(listing.stdout)["tests"]
    setups = [t for t in tests if "FIXTURES_SETUP" in properties(t)]
    cases = [t for t in tests if "FIXTURES_SETUP" not in properties(t)
             and "FIXTURES_CLEANUP" not in properties(t)]
    costs = {}
    for row in open(args.costs, encoding="utf-8"):
        fields = row.split()
        if len(fields) >= 3:
            costs[fields[0]] = float(fields[2])

    runs = os.path.join(tree, "coverage-runs")
    if not args.reuse:
        shutil.rmtree(runs, ignore_errors=True)
        os.makedirs(runs)
    slots = Slots(args.jobs)
    for t in setups if not args.reuse else []:
        run_case(t, os.path.join(runs, "setup"), slots)
    folders = {t["name"]: os.path.join(runs, str(i)) for i, t in enumerate(cases)}
    commands = {t["name"]: t["command"] for t in cases}
    labels = {t["name"]: set(properties(t).get("LABELS", [])) for t in cases}
    # The kill sweeps and soaks stay anyway and take most of the time: they are not run, so
    # the lines only they reach count as uncovered, which keeps more screen cases, never fewer.
    cases = [t for t in cases if not (labels[t["name"]] & KEPT_LABELS)]
    passed_list = os.path.join(runs, "passed.txt")
    if args.reuse:
        passed = {row.strip(): True for row in open(passed_list, encoding="utf-8")}
    else:
        passed = {}
        order = sorted(cases, key=lambda t: -costs.get(t["name"], 1.0))
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for t, ok in zip(order, pool.map(lambda t: run_case(t, folders[t["name"]], slots), order)):
                passed[t["name"]] = ok
        with open(passed_list, "w", encoding="utf-8") as out:
            out.writelines(n + "\n" for n, ok in passed.items() if ok)
    print(f"ran {len(cases)} cases, {sum(passed.values())} passed", file=sys.stderr)

    line_ids = {}
    coverage = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=args.jobs) as pool:
        measured = pool.map(covered_lines, [folders[t["name"]] for t in cases], [tree] * len(cases),
                            [source] * len(cases), chunksize=4)
        for t, (lines, screen) in zip(cases, measured):
            coverage[t["name"]] = (as_bits(lines, line_ids), screen)
    candidates = [n for n in coverage
                  if coverage[n][1] and passed.get(n) and n.split(".", 1)[0] not in KEPT_PROGRAMS]
    kept_always = [n for n in coverage if n not in set(candidates)]
    covered = 0
    for n in kept_always:
        covered |= coverage[n][0]
    remaining = 0
    for n in candidates:
        remaining |= coverage[n][0] & ~covered
    chosen = []
    pool_left = set(candidates)
    while remaining:
        best = max(sorted(pool_left),
                   key=lambda n: (coverage[n][0] & remaining).bit_count() / max(costs.get(n, 1.0), 0.05))
        gain = coverage[best][0] & remaining
        if not gain:
            break
        chosen.append(best)
        pool_left.discard(best)
        remaining &= ~gain
    leaving = sorted(pool_left)
    kept_lines = covered
    for n in chosen:
        kept_lines |= coverage[n][0]
    for n in leaving:
        missing = coverage[n][0] & ~kept_lines
        if missing:
            raise SystemExit(f"{n} would leave {missing.bit_count()} lines uncovered")
    saved = sum(costs.get(n, 0.0) for n in leaving)
    with open(args.out, "w", encoding="utf-8") as out:
        out.write("# Screen cases the sanitizer run leaves out: each of them ran only program lines that\n")
        out.write("# cases which stay in it run too (scripts/sanitizer_selection.py, from a coverage tree of\n")
        out.write("# ./scripts/build.sh coverage). ./test.sh --long runs them under the sanitizers as well.\n")
        out.write(f"# {len(leaving)} of {len(candidates)} screen cases leave, about {saved:.0f} s of sanitizer time.\n")
        for n in leaving:
            out.write(gtest_name(n, commands[n]) + "\n")
    print(f"{len(candidates)} screen cases, {len(chosen)} stay, {len(leaving)} leave (~{saved:.0f} s)",
          file=sys.stderr)


if __name__ == "__main__":
    main()
