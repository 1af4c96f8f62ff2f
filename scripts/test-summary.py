#!/usr/bin/env python3
"""Counts GoogleTest cases of every result folder given and prints one plain closing line."""
import glob
import os
import sys
import xml.etree.ElementTree as ET

passed = failed = skipped = 0
programs = 0
for folder in sys.argv[1:]:
    for path in sorted(glob.glob(os.path.join(folder, "*.xml"))):
        programs += 1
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
