#!/usr/bin/python3
"""Function lengths in lines, from the first line of a definition to its
closing brace: fails for any longer than MOST in the folders named, except
in the files named after --except; lists the longest either way. A table
of data (an initializer, a lambda given as an argument) is no function;
a lambda inside a function counts with it. Reads clang-formatted code.
    function_length.py SOURCE_DIR MOST FOLDER... [--except FILE...]
"""
import pathlib
import re
import sys


def blank_out(text):
    """Comments, string and character literals and preprocessor lines made
    spaces, line breaks kept, so that braces in them do not count."""
    out, i, n = [], 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and (text[j] != "\n" or text[j - 1] == "\\"):
                j += 1
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
            continue
        if c == "\n":
            line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            line_start = False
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
        elif c == "R" and text.startswith('R"', i) and not (i and (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.index("(", i)
            end = ")" + text[i + 2:k] + '"'
            j = text.index(end, k) + len(end)
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'" and not (c == "'" and i and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (j + 1 - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def is_data(head):
    """Whether the text before a brace at namespace or class level starts
    data rather than a function body."""
    flat, depth = "", 0
    for ch in head:
        depth += ch in "([{"
        depth -= ch in ")]}"
        flat += ch if depth == 0 or ch in "()" else " "
    flat = re.sub(r"operator\s*\S+\s*\(", "operator(", flat)
    if re.search(r"(^|[^=!<>])=($|[^=])", flat):
        return True
    return ")" not in flat


def functions(path):
    """(lines, first line, name) of every function defined in the file."""
    text = blank_out(path.read_text(errors="replace"))
    found = []
    # A stack of what each open brace is: "scope" (namespace, class, enum),
    # "function", "data" or "inner" (anything within a function or data).
    stack, head, head_line, paren = [], "", None, 0
    line = 1
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        at_scope = all(k == "scope" for k in stack)
        if c in "([":
            paren += 1
        elif c in ")]":
            paren -= 1
        if c == "{":
            if not at_scope:
                stack.append("inner")
                continue
            glued = i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")
            if paren > 0 or glued and re.search(r"\)\s*:", head):
                kind = "data"
            elif re.search(r"\b(namespace|class|struct|union|enum|extern)\b", head) and "(" not in head:
                kind = "scope"
            else:
                kind = "data" if is_data(head) else "function"
            stack.append((kind, head_line, head.strip()) if kind == "function" else kind)
            if kind != "data":
                head, head_line = "", None
            else:
                head += c
            continue
        if c == "}":
            if not stack:
                continue
            top = stack.pop()
            if isinstance(top, tuple):
                _, first, name = top
                found.append((line - first + 1, first, " ".join(name.split())[:100]))
                head, head_line = "", None
            elif top == "data" and all(k == "scope" for k in stack):
                head += c
            elif top == "scope":
                head, head_line = "", None
            continue
        if all(k == "scope" for k in stack):
            if c == ";" and paren == 0:
                head, head_line = "", None
            else:
                if head_line is None and not c.isspace():
                    head_line = line
                head += c
    return found


def main():
    args = sys.argv[1:]
    excepted = set()
    if "--except" in args:
        k = args.index("--except")
        excepted = set(args[k + 1:])
        args = args[:k]
    root, most, folders = pathlib.Path(args[0]), int(args[1]), args[2:]
    rows = []
    for folder in folders:
        for path in sorted((root / folder).glob("*.[ch]*")):
            rel = str(path.relative_to(root))
            for lines, first, name in functions(path):
                rows.append((lines, f"{rel}:{first}", name, rel in excepted))
    rows.sort(reverse=True)
    print(f"longest functions in {' '.join(folders)}:")
    for lines, where, name, ex in rows[:8]:
        print(f"  {lines:4d} {where} {name}{'  (excepted)' if ex else ''}")
    over = [r for r in rows if r[0] > most and not r[3]]
    for lines, where, name, _ in over:
        print(f"FAIL: {where}: {lines} lines, more than {most}: {name}")
    if over:
        sys.exit(1)
    print(f"PASS: none longer than {most} lines" + (f" outside {' '.join(sorted(excepted))}" if excepted else ""))


main()
