#!/usr/bin/env python3
"""The tests that the sanitizer step runs (CTest label "sanitize") have limits that fit a sanitized
build: each at least SLOWDOWN times its limit in the plain build. An unoptimised build under
AddressSanitizer and UndefinedBehaviorSanitizer took the order page's window test from 54 s to past
300 s on a loaded machine; a limit made for the plain build turned a green suite red there.

The build folder given is one of the two builds; the other is configured beside it in a temporary
folder (no build), and both lists of tests are read with `ctest --show-only=json-v1`.

usage: check_test_limits.py <source folder> <build folder>
"""

import json
import os
import re
import subprocess
import sys
import tempfile

SLOWDOWN = 6


def sanitized(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        found = re.search(r"^QVNFE_SANITIZE:BOOL=(\S+)$", cache.read(), re.MULTILINE)
    return bool(found) and found.group(1).upper() in ("ON", "1", "TRUE", "YES")


def tests_of(build):
    """Each test's name with its limit (None: CTest's default) and labels."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], capture_output=True, text=True,
                             check=True)
    tests = {}
    for test in json.loads(listing.stdout)["tests"]:
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        tests[test["name"]] = (properties.get("TIMEOUT"), properties.get("LABELS", []))
    return tests


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    source, build = argv[1], argv[2]
    with tempfile.TemporaryDirectory() as other:
        configured = subprocess.run(
            ["cmake", "-S", source, "-B", other, "-DQVNFE_SANITIZE=" + ("OFF" if sanitized(build) else "ON")],
            capture_output=True, text=True)
        if configured.returncode != 0:
            print(configured.stdout + configured.stderr)
            return 1
        plain, checked = (tests_of(other), tests_of(build)) if sanitized(build) else (tests_of(build), tests_of(other))
    failures = []
    names = sorted(name for name, (_, labels) in checked.items() if "sanitize" in labels and name in plain)
    for name in names:
        limit, _ = checked[name]
        plain_limit, _ = plain[name]
        if plain_limit is None:
            continue
        if limit is not None and float(limit) < SLOWDOWN * float(plain_limit):
            failures.append(f"{name}: {limit} s sanitized, {plain_limit} s plain; at least {SLOWDOWN} times "
                            "is needed")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{len(names)} sanitized tests, {len(failures)} with a plain build's limit")
    return 1 if failures or not names else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
