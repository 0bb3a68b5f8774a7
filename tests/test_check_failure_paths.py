#!/usr/bin/env python3
"""The failure-path check on a copy of engine/ and ui/: the copy passes as it is, and each fault
planted in it fails it, naming the place: a catch that drops its failure (in engine/ and in ui/, also
one that only logs it), a ui/ file that names a statement class, and an allowed place that is gone.

usage: test_check_failure_paths.py <source folder>
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_failure_paths.py")
ALLOWED = os.path.join(HERE, "catches_allowed.txt")

# (case, file, text appended to it, a line the check's output must hold)
PLANTED = [
    ("an empty catch-all in engine/", "engine/orders/salvar_nota.cpp",
     "void Plantado() {\n    try {\n        Trabalho();\n    } catch (...) {}\n}\n",
     "catch (...) neither throws nor hands on the failure's reason"),
    ("an empty catch-all in ui/", "ui/register_common.cpp",
     "void planted() {\n    try {\n        work();\n    } catch (...) {\n    }\n}\n",
     "catch (...) neither throws nor hands on the failure's reason"),
    ("a catch that only logs", "engine/registers/register_saves.cpp",
     "void Plantado() {\n    try {\n        Trabalho();\n    } catch (const DatabaseError &e) {\n"
     "        qWarning() << e.message();\n    }\n}\n",
     "catch (const DatabaseError &e) neither throws nor hands on the failure's reason"),
    ("a ui/ file runs its own transaction", "ui/product_page.cpp",
     "void planted(TDM1 &dm) { TransactionScope scope(dm); }\n",
     "names TransactionScope: ui/ calls the engine's operations instead"),
]


def copy_layers(source, target):
    for folder in ("engine", "ui"):
        shutil.copytree(os.path.join(source, folder), os.path.join(target, folder),
                        ignore=shutil.ignore_patterns("*.json", "*.sql", "*.csv", "*.xsd", "*.png", "*.ui", "data"))


def run(root, allowed):
    result = subprocess.run([sys.executable, CHECK, root, allowed], capture_output=True, text=True)
    return result.returncode, result.stdout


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
        for case, path, text, expected in PLANTED:
            root = os.path.join(scratch, "planted")
            shutil.copytree(pristine, root)
            with open(os.path.join(root, path), "a", encoding="utf-8") as f:
                f.write("\n" + text)
            code, output = run(root, ALLOWED)
            if code != 1 or not any(line.startswith(path + ":") and line.endswith(expected)
                                    for line in output.splitlines()):
                failures.append(f"{case}: exit {code}, expected 1 with \"{path}:<line>: ... {expected}\":\n{output}")
            shutil.rmtree(root)

        # An allowed place whose catch is gone: the list must not keep it.
        listed = os.path.join(scratch, "allowed.txt")
        with open(ALLOWED, encoding="utf-8") as f, open(listed, "w", encoding="utf-8") as out:
            out.write(f.read() + "engine/orders/salvar_nota.cpp catch (...) # planted, never there\n")
        code, output = run(pristine, listed)
        if code != 1 or "no such catch any more: engine/orders/salvar_nota.cpp catch (...)" not in output:
            failures.append(f"a listed catch that is gone: exit {code}, expected 1 naming it:\n{output}")

        # A dropped failure in a comment or a text is no catch.
        root = os.path.join(scratch, "quoted")
        shutil.copytree(pristine, root)
        with open(os.path.join(root, "ui/register_common.cpp"), "a", encoding="utf-8") as f:
            f.write('\n// catch (...) {} and TransactionScope in words only\n'
                    'const char *planted = "catch (...) {} TransactionScope";\n')
        code, output = run(root, ALLOWED)
        if code != 0:
            failures.append(f"words in a comment and a text fail the check:\n{output}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
