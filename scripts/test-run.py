#!/usr/bin/env python3
"""The suites of `make test`, one line each as it ends, and the closing summary.

Every suite's whole output goes to build/test-logs/: <build>.log as ctest printed it,
<build>/<program>.log with everything each of a program's cases printed, <script>.log
for the script suites (the builds' own logs are in build/, by scripts/logged.sh). On the screen
only this program writes, a line at a time, so suites running side by side never mix
their lines. Not on a terminal (CI), the log of every failing suite follows its line in
full.

Usage: scripts/test-run.py JOBS FUZZ_SECONDS"""
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.join(top, "build")
logs = os.path.join(build, "test-logs")
terminal = sys.stdout.isatty()
screen = threading.Lock()

spec = importlib.util.spec_from_file_location("test_summary", os.path.join(top, "scripts", "test-summary.py"))
summary = importlib.util.module_from_spec(spec)
spec.loader.exec_module(summary)


def shown(path):
    return os.path.relpath(path, top)


def say(line, failed_log=None):
    """One suite's line; off a terminal, a failing suite's log after it."""
    with screen:
        print(line, flush=True)
        if failed_log and not terminal and os.path.exists(failed_log):
            print(f"---- {shown(failed_log)}")
            with open(failed_log, errors="replace") as f:
                sys.stdout.write(f.read())
            print(f"---- end of {shown(failed_log)}", flush=True)


def suite_line(target, name, ok, counts, seconds, log):
    result = "ok" if ok else "FAILED"
    text = f"{target:<11} {name:<26} {result:<7} {counts}"
    text = f"{text:<72} {seconds:6.1f} s"
    if not ok:
        text += f"  (log {shown(log)})"
    return text


def counted(passed, failed, skipped, unit="cases"):
    parts = [f"{passed} passed"]
    if failed:
        parts.insert(0, f"{failed} failed")
    if skipped:
        parts.append(f"{skipped} skipped")
    return ", ".join(parts) + ("" if unit == "cases" else f" ({unit})")


# ctest's line for a test that ended: "  3/16 Test  #3: name ....***Failed    1.02 sec".
ENDED = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.*\s*(?:\*\*\*)?(.*?)\s+([\d.]+) sec\s*$")
BLOCK = re.compile(r"^\d+/\d+ Testing: (\S+)$")


def program_of(test):
    return test.split(".", 1)[0]


def split_last_test_log(folder, target):
    """Everything each case printed, from ctest's LastTest.log, into one log per program."""
    source = os.path.join(folder, "Testing", "Temporary", "LastTest.log")
    out_dir = os.path.join(logs, target)
    os.makedirs(out_dir, exist_ok=True)
    files = {}
    current = None
    try:
        with open(source, errors="replace") as f:
            for line in f:
                m = BLOCK.match(line.rstrip("\n"))
                if m:
                    program = program_of(m.group(1))
                    if program not in files:
                        files[program] = open(os.path.join(out_dir, program + ".log"), "w")
                    current = files[program]
                if current:
                    current.write(line)
    except OSError:
        pass
    for f in files.values():
        f.close()


def run_ctest(target, jobs, preset=False):
    """One build's ctest, a line per test program as its last case ends. With preset, through
    the test preset of that name, which picks the cases (the signed builds')."""
    folder = os.path.join(build, target)
    log = os.path.join(logs, target + ".log")
    where = ["--preset", target] if preset else ["--test-dir", folder]
    listing = subprocess.run(["ctest", *where, "--show-only=json-v1"], capture_output=True, text=True, cwd=top)
    try:
        tests = [t["name"] for t in json.loads(listing.stdout)["tests"]]
    except (ValueError, KeyError):
        tests = []
    left = {}
    for t in tests:
        left[program_of(t)] = left.get(program_of(t), 0) + 1
    tally = {p: {"passed": 0, "failed": 0, "skipped": 0, "seconds": 0.0} for p in left}
    program_log = lambda p: os.path.join(logs, target, p + ".log")
    failing = []

    def ended(program):
        t = tally[program]
        ok = t["failed"] == 0
        if not ok:
            failing.append(program)
        # A program that ran whole is one test to ctest: its cases are in its XML.
        passed, failed, skipped = t["passed"], t["failed"], t["skipped"]
        whole = os.path.join(folder, "test-results", program + ".xml")
        if os.path.isfile(whole):
            cases = summary.Tally().add_file(whole, target, program)
            passed, failed, skipped = cases.passed, max(len(cases.failed), failed), len(cases.skipped)
        say(suite_line(target, program, ok, counted(passed, failed, skipped), t["seconds"], program_log(program)))

    with open(log, "w") as out:
        proc = subprocess.Popen(["ctest", *where, "-j", str(jobs), "--output-on-failure"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                text=True, errors="replace", cwd=top)
        for line in proc.stdout:
            out.write(line)
            m = ENDED.match(line)
            if not m or program_of(m.group(1)) not in left:
                continue
            program, status = program_of(m.group(1)), m.group(2).strip()
            t = tally[program]
            key = "passed" if status == "Passed" else "skipped" if status == "Skipped" else "failed"
            t[key] += 1
            t["seconds"] += float(m.group(3))
            left[program] -= 1
            if left[program] == 0:
                ended(program)
        rc = proc.wait()
    # The per-program logs before anything runs ctest in this folder again.
    split_last_test_log(folder, target)
    for program, n in left.items():
        if n > 0:
            tally[program]["failed"] += n
            ended(program)
    if rc != 0 and not failing:
        say(f"{target:<11} ctest FAILED (log {shown(log)})", log)
        return False
    for program in failing:
        if not terminal:
            say(f"{target:<11} {program}: the log follows", program_log(program))
    return rc == 0


def run_script(target, results, command, env=None):
    """A script whose cases leave GoogleTest XML in results: one line for all of them."""
    log = os.path.join(logs, target + ".log")
    started = time.monotonic()
    with open(log, "w") as out:
        rc = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, cwd=top,
                            env=dict(os.environ, **(env or {}))).returncode
    tally = summary.Tally().add(results)
    ok = rc == 0 and not tally.failed
    counts = counted(tally.passed, len(tally.failed), len(tally.skipped))
    say(suite_line(target, command[1], ok, counts, time.monotonic() - started, log),
        None if ok else log)
    return ok


def main():
    jobs, fuzz_seconds = sys.argv[1], sys.argv[2]
    os.makedirs(logs, exist_ok=True)
    # The builds' logs are this run's: make wrote them just before.
    for name in os.listdir(logs):
        path = os.path.join(logs, name)
        if os.path.isdir(path) and name != "build":
            shutil.rmtree(path)
        elif os.path.isfile(path):
            os.remove(path)
    folders = [os.path.join(build, t, "test-results") for t in ("host", "sanitize", "fuzz", "win32")]
    folders += [os.path.join(build, t, "test-results") for t in ("sign-check", "repro-check", "demo-check")]
    # The sample provider's builds, with a signing key: the cases that depend on the key.
    folders += [os.path.join(build, t, "test-results") for t in ("host-signed", "win32-signed")]
    for f in folders:
        shutil.rmtree(f, ignore_errors=True)
    print(f"make test: every suite's output in {shown(logs)}/", flush=True)
    ok = run_ctest("host", jobs)
    ok = run_ctest("sanitize", jobs) and ok
    ok = run_ctest("host-signed", jobs, preset=True) and ok
    # Beside the Wine suites, which take one core at a time.
    side = {}
    fuzz = threading.Thread(target=lambda: side.update(fuzz=run_script(
        "fuzz", folders[2], ["bash", "scripts/fuzz.sh", fuzz_seconds])))
    # The demo's check builds krnh for another provider: after the second build, not beside it.
    repro = threading.Thread(target=lambda: side.update(repro=all([run_script(
        "repro-check", folders[5], ["bash", "scripts/repro-check.sh"], {"KRNH_REPRO_JOBS": "2"}), run_script(
        "demo-check", folders[6], ["bash", "scripts/demo-check.sh"], {"KRNH_DEMO_CHECK_JOBS": "2"})])))
    fuzz.start()
    repro.start()
    ok = run_ctest("win32", jobs) and ok
    ok = run_ctest("win32-signed", jobs, preset=True) and ok
    # Both package the win32 build, in its one staging folder.
    repro.join()
    ok = run_script("sign-check", folders[4], ["bash", "scripts/sign-check.sh"]) and ok
    fuzz.join()
    ok = side.get("fuzz", False) and side.get("repro", False) and ok
    tally = summary.Tally()
    for f in folders:
        tally.add(f)
    tally.print()
    return 0 if ok and tally.ok() else 1


if __name__ == "__main__":
    sys.exit(main())
