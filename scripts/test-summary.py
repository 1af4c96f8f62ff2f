#!/usr/bin/env python3
"""Counts GoogleTest cases of every result folder given and prints one plain closing line.

A program that ran whole left <program>.xml in the folder; a program whose cases ran one
by one (the host's discovered tests) left a folder <program>/ with one file per case."""
import glob
import os
import sys
import xml.etree.ElementTree as ET


def results(folder):
    """The XML files of one results folder, and how many programs wrote them."""
    files = sorted(glob.glob(os.path.join(folder, "*.xml")))
    count = len(files)
    for sub in sorted(glob.glob(os.path.join(folder, "*", ""))):
        count += 1
        files += sorted(glob.glob(os.path.join(sub, "**", "*.xml"), recursive=True))
    return files, count


passed = failed = skipped = 0
programs = 0
for folder in sys.argv[1:]:
    files, count = results(folder)
    programs += count
    for path in files:
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError:
            print(f"unreadable test result: {path}")
            failed += 1
            continue
        for case in root.iter("testcase"):
            if case.find("failure") is not None or case.find("error") is not None:
                failed += 1
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                skipped += 1
            elif case.get("status", "run") == "run":
                passed += 1
line = f"{passed} passed, {failed} failed"
if skipped:
    line += f", {skipped} skipped"
print()
print(f"({programs} test programs on both targets)")
print(line)
sys.exit(1 if failed or passed == 0 else 0)
