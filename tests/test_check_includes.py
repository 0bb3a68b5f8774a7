#!/usr/bin/env python3
"""The include check on a copy of the source folder's layers: the copy passes as it is, and each
include planted in it that closes a loop of units within one layer fails it, naming the loop and the
planted line; a loop on the allowed list passes, and a listed loop that is gone fails.

usage: test_check_includes.py <source folder>
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_includes.py")
ALLOWED = os.path.join(HERE, "include_loops_allowed.txt")

# (case, file, include planted after its first line, the loop the check must name)
PLANTED = [
    ("a record module includes the order rules", "engine/database/pedido_records.cpp",
     "engine/orders/order_rules.h", "loop of 2 units in engine/: engine/database/pedido_records engine/orders/order_rules"),
    ("a chain of four headers in signing", "signing/openssl_objects.cpp", "signing/xml_signer.h",
     "loop of 4 units in signing/: signing/certificate_choice signing/certificate_store signing/openssl_objects "
     "signing/xml_signer"),
    ("a list model includes the lists built on it", "ui/list_model.cpp", "ui/reference_lists.h",
     "loop of 2 units in ui/: ui/list_model ui/reference_lists"),
]


def copy_layers(source, target):
    for folder in os.listdir(source):
        cmake = os.path.join(source, folder, "CMakeLists.txt")
        if folder in ("tests", "bench", "build") or folder.startswith(".") or not os.path.isfile(cmake):
            continue
        shutil.copytree(os.path.join(source, folder), os.path.join(target, folder),
                        ignore=shutil.ignore_patterns("*.json", "*.sql", "*.csv", "*.xsd", "*.png", "data"))


def run(root, allowed):
    result = subprocess.run([sys.executable, CHECK, root, allowed], capture_output=True, text=True)
    return result.returncode, result.stdout


def plant(root, path, header):
    full = os.path.join(root, path)
    with open(full, encoding="utf-8") as f:
        lines = f.read().split("\n")
    lines.insert(1, f'#include "{header}"')
    with open(full, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        pristine = os.path.join(scratch, "pristine")
        os.mkdir(pristine)
        copy_layers(argv[1], pristine)
        code, output = run(pristine, ALLOWED)
        if code != 0:
            failures.append(f"the copy as it is fails the check:\n{output}")
        for case, path, header, loop in PLANTED:
            root = os.path.join(scratch, "planted")
            shutil.copytree(pristine, root)
            plant(root, path, header)
            code, output = run(root, ALLOWED)
            line = f'{path}: #include "{header}"'
            if code != 1 or loop not in output.splitlines() or f"  {line}" not in output.splitlines():
                failures.append(f"{case}: exit {code}, expected 1 naming \"{loop}\" and \"{line}\":\n{output}")
            # Listed as a loop being taken apart, it passes.
            listed = os.path.join(scratch, "allowed.txt")
            units = loop.split(": ", 1)[1]
            with open(ALLOWED, encoding="utf-8") as f, open(listed, "w", encoding="utf-8") as out:
                out.write(f.read() + units + "\n")
            code, output = run(root, listed)
            if code != 0:
                failures.append(f"{case}, listed as allowed: exit {code}:\n{output}")
            # Once the loop is gone, its line on the list fails the check until it is taken off.
            code, output = run(pristine, listed)
            if code != 1 or f"allowed loop no longer there, take it off the list: {units}" not in output:
                failures.append(f"{case}, listed but gone: exit {code}:\n{output}")
            shutil.rmtree(root)
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{len(PLANTED)} planted includes, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
