#!/usr/bin/env python3
"""The failure paths of engine/ and ui/: every catch hands its failure on (throws, or uses the caught
failure's reason: shows it, returns it, puts it in a result) unless the allowed list names it with its
reason; and no ui/ file names the database's statement and transaction classes, which belong to the
engine's operations.

usage: check_failure_paths.py <source folder> <allowed list>

The allowed list has one place a line: "<path> <the catch's text up to its brace> # <reason>".
A line whose catch is gone fails the check, so that the list only holds places that exist.
"""

import os
import re
import sys

LAYERS = ("engine", "ui")
STATEMENT_CLASSES = ("TransactionScope", "StatementHolder", "BufferedQuery")
LOG_CALLS = re.compile(r"\bq(?:Warning|Debug|Info|Critical)\s*\(")
# A throw, a call of a helper that only throws, or the failure kept to be thrown on another thread's
# return.
HANDS_ON = re.compile(r"\bthrow\b|\b(?:Fail|FalharGeracao|PararComMensagem)\s*\(|\bstd::current_exception\s*\(")


def blank_comments_and_strings(text):
    """The text with comments, string and character literals replaced by blanks, newlines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + re.sub(r"[^\n]", " ", text[i + 1:j - 1]) + '"')
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def sources(root):
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(folder, name)
                    yield os.path.relpath(path, root).replace(os.sep, "/"), path


def catches(code):
    """(line, head, variable, body) of each catch clause."""
    for m in re.finditer(r"\bcatch\s*\(", code):
        depth, i = 1, m.end()
        while i < len(code) and depth:
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        declaration = code[m.end():i - 1].strip()
        brace = code.find("{", i)
        depth, j = 1, brace + 1
        while j < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[j], 0)
            j += 1
        body = code[brace + 1:j - 1]
        variable = None
        if declaration != "...":
            words = re.findall(r"[A-Za-z_]\w*", declaration)
            if words and not declaration.rstrip().endswith(("&", "*")) and len(words) > 1:
                last = words[-1]
                if last not in ("const",):
                    variable = last
        head = " ".join(code[m.start():brace].split())
        yield code.count("\n", 0, m.start()) + 1, head, variable, body


def hands_on(variable, body):
    if HANDS_ON.search(body):
        return True
    if not variable:
        return False
    for statement in body.split(";"):
        if re.search(r"\b%s\b" % re.escape(variable), statement) and not LOG_CALLS.search(statement):
            return True
    return False


def read_allowed(path):
    """Each place with the line numbers that name it: a place named twice allows two such catches."""
    allowed = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            place, _, reason = line.partition(" # ")
            file, _, head = place.partition(" ")
            if not reason.strip() or not head.strip():
                raise SystemExit(f"{path}:{number}: a place needs its file, its catch and \" # <reason>\"")
            allowed.setdefault((file, " ".join(head.split())), []).append(number)
    return allowed


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    root, allowed = argv[1], read_allowed(argv[2])
    problems, used = [], {}
    for rel, path in sources(root):
        with open(path, encoding="utf-8") as f:
            code = blank_comments_and_strings(f.read())
        if rel.startswith("ui/"):
            for name in STATEMENT_CLASSES:
                for m in re.finditer(r"\b%s\b" % name, code):
                    line = code.count("\n", 0, m.start()) + 1
                    problems.append(f"{rel}:{line}: names {name}: ui/ calls the engine's operations instead")
        for line, head, variable, body in catches(code):
            if hands_on(variable, body):
                continue
            key = (rel, head)
            if used.get(key, 0) < len(allowed.get(key, [])):
                used[key] = used.get(key, 0) + 1
                continue
            problems.append(f"{rel}:{line}: {head} neither throws nor hands on the failure's reason")
    for key, numbers in allowed.items():
        for number in numbers[used.get(key, 0):]:
            problems.append(f"{argv[2]}:{number}: no such catch any more: {key[0]} {key[1]}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
