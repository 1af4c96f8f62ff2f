#!/usr/bin/env python3
"""Counts GoogleTest cases of every result folder given and prints the closing summary:
every failed and every skipped case by name, with the reason GoogleTest recorded, then
one plain closing line.

A program that ran whole left <program>.xml in the folder; a program whose cases ran one
by one (the host's discovered tests) left a folder <program>/ with one file per case. A
folder <build>/test-results is named by its build (host, win32, sign-check, ...)."""
import glob
import os
import re
import sys
import xml.etree.ElementTree as ET


def results(folder):
    """The XML files of one results folder, each with its program, and how many programs."""
    files = [(path, os.path.basename(path)[:-4]) for path in sorted(glob.glob(os.path.join(folder, "*.xml")))]
    count = len(files)
    for sub in sorted(glob.glob(os.path.join(folder, "*", ""))):
        count += 1
        program = os.path.basename(os.path.dirname(sub))
        files += [(path, program) for path in sorted(glob.glob(os.path.join(sub, "**", "*.xml"), recursive=True))]
    return files, count


def target_of(folder):
    folder = os.path.normpath(folder)
    name = os.path.basename(folder)
    return os.path.basename(os.path.dirname(folder)) if name == "test-results" else name


def reason(element):
    """GoogleTest's message without the file:line it starts with, on one line."""
    text = element.get("message") or (element.text or "")
    text = re.sub(r"^\S+:\d+\n", "", text.strip())
    return " ".join(text.split()) or "no reason given"


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = []   # (target, program, case, reason)
        self.skipped = []  # the same
        self.programs = 0

    def add(self, folder):
        files, count = results(folder)
        self.programs += count
        target = target_of(folder)
        for path, program in files:
            self.add_file(path, target, program)
        return self

    def add_file(self, path, target, program):
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            self.failed.append((target, program, os.path.basename(path), "unreadable test result"))
            return self
        for case in root.iter("testcase"):
            name = f"{case.get('classname', '')}.{case.get('name', '')}".lstrip(".")
            failure = case.find("failure")
            if failure is None:
                failure = case.find("error")
            skipped = case.find("skipped")
            if failure is not None:
                self.failed.append((target, program, name, reason(failure)))
            elif case.get("result") == "skipped" or skipped is not None:
                self.skipped.append((target, program, name, reason(skipped) if skipped is not None else "skipped"))
            elif case.get("status", "run") == "run":
                self.passed += 1
        return self

    def print(self, out=sys.stdout):
        for title, cases in (("failed", self.failed), ("skipped", self.skipped)):
            if cases:
                print(f"\n{len(cases)} {title}:", file=out)
                for target, program, name, why in cases:
                    print(f"  {target} {program} {name}: {why}", file=out)
        line = f"{self.passed} passed, {len(self.failed)} failed"
        if self.skipped:
            line += f", {len(self.skipped)} skipped"
        print(file=out)
        print(f"({self.programs} test programs on both targets)", file=out)
        print(line, file=out)

    def ok(self):
        return not self.failed and self.passed > 0


def main(folders):
    tally = Tally()
    for folder in folders:
        tally.add(folder)
    tally.print()
    return 0 if tally.ok() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
