#!/usr/bin/env python3
"""Lists the mutable variables with static storage in the program's layers.

Reports, per layer, every variable at namespace scope that is not const,
constexpr or a reference to a constant, and every `static` or `thread_local`
variable inside a function body. Class members and locals are not counted.
The parser follows braces and statements, which is enough for this code's
style; it is a report, not a check.

Each one is put in one of three groups:
  state   the layer's state struct (a variable of a type named `<Layer>State`,
          or of the platform's per-system kind of it);
  signal  state that a signal handler or the crash path reaches, marked so
          where it is defined: a comment "signal-path state" or "crash-path
          state" on the line, or in the comment block directly above the
          definition or above the run of definitions it starts;
  other   everything else (the layout aims at none).

    tools/count_globals.py [--list] [layer ...]
"""
import os
import re
import sys

LAYERS = ["platform", "values", "io", "console", "run", "app"]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def strip_comments_and_strings(text):
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            seg = text[i:(n if j < 0 else j + 2)]
            out.append("\n" * seg.count("\n"))
            i = n if j < 0 else j + 2
        elif text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i)
            seg = text[i:end + len(m.group(1)) + 2]
            out.append('""' + "\n" * seg.count("\n"))
            i = end + len(m.group(1)) + 2
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def drop_preprocessor(text):
    lines = []
    cont = False
    for line in text.split("\n"):
        if cont or line.lstrip().startswith("#"):
            cont = line.rstrip().endswith("\\")
            lines.append("")
        else:
            lines.append(line)
    return "\n".join(lines)


NOT_VARIABLE = re.compile(
    r"^(using|typedef|namespace|template|class|struct|enum|union|friend|"
    r"static_assert|extern\s+\"|return|public|private|protected)\b")
CONSTANT = re.compile(r"\b(const|constexpr|consteval)\b")


def is_variable(stmt, block_scope=False):
    s = " ".join(stmt.split())
    # `struct T;` declares a type; `struct T name[...]` (C style) is a variable.
    if re.match(r"^(class|struct|union|enum)\s+\w+\s+(\*\s*)*\w+\s*(\[[^\]]*\])*\s*(=.*)?$", s):
        return is_variable(re.sub(r"^(class|struct|union|enum)\s+", "", s))
    if not s or NOT_VARIABLE.match(s):
        return False
    if re.match(r"^(class|struct|enum)\b", s):
        return False
    head = re.split(r"[={]", s, 1)[0]
    # Neither an alignment nor an array bound makes a parameter list.
    head = re.sub(r"\balignas\s*\([^()]*(\([^()]*\))?[^()]*\)\s*", "", head)
    head = re.sub(r"\[[^\]]*\]", "[]", head)
    # A function declaration has a parameter list before any initialiser.
    # (A block-scope `static` cannot declare a function: there `T name(args)`
    # is a variable.)
    if block_scope and "(" in head:
        head = head[:head.index("(")]
    if "(" in head and not re.search(r"\w\s*\(\s*\)\s*$", head):
        # `T name(args);` is also a direct-initialised variable, but this code
        # initialises with `=` or braces; treat parentheses as a function.
        return False
    if re.search(r"\boperator\b", head):
        return False
    if re.search(r"\(\s*\)\s*$", head):
        return False
    if CONSTANT.search(head.replace("constinit", "")) and not re.search(
            r"\*\s*const\b", head) is None:
        pass
    # `const T* p` is a mutable pointer; `T* const p` and `const T x` are not.
    words = head
    if re.search(r"\bconstexpr\b", words):
        return False
    if re.search(r"\*\s*const\s+\w+\s*(\[.*\])?\s*$", words):
        return False
    if re.search(r"\bconst\b", words) and "*" not in words:
        return False
    if re.search(r"&\s*\w+\s*$", words) and re.search(r"\bconst\b", words):
        return False
    # A reference names state kept elsewhere; it holds none itself.
    if re.search(r"&\s*\w+\s*$", words):
        return False
    return re.search(r"\w\s*(\[[^\]]*\])*\s*$", head) is not None


def scan(path):
    text = drop_preprocessor(strip_comments_and_strings(open(path, encoding="utf-8").read()))
    found = []
    # stack of block kinds: 'ns', 'type', 'func', 'init'
    stack = []
    stmt = ""
    line = 1
    stmt_line = 1

    def scope():
        for k in reversed(stack):
            if k != "init":
                return k
        return "ns"

    for ch in text:
        if ch == "\n":
            line += 1
        if not stmt.strip() and not ch.isspace():
            stmt_line = line
        if ch == "{":
            head = " ".join(stmt.split())
            in_func = scope() == "func"
            if re.search(r"\bnamespace\b[^;=]*$", head) or head.startswith('extern "'):
                kind = "ns"
            elif re.search(r"^(template\s*<.*>\s*)?(class|struct|union|enum)\b[^=;(]*$", head) and not in_func:
                kind = "type"
            elif re.search(r"[=,(\[]\s*$", head) or re.search(r"\w\s*$", head) and not re.search(r"\)\s*(const|noexcept|override|final|\s)*$", head) and not re.search(r"\b(else|do|try)\s*$", head):
                kind = "init"  # a brace initialiser: part of the statement
            else:
                kind = "func" if scope() in ("ns", "type") or in_func else "func"
            stack.append(kind)
            if kind == "init":
                stmt += "{"
            else:
                stmt = ""
            continue
        if ch == "}":
            kind = stack.pop() if stack else "ns"
            if kind == "init":
                stmt += "}"
            else:
                stmt = ""
            continue
        if ch == ";" and (not stack or stack[-1] != "init"):
            s = " ".join(stmt.split())
            where = scope()
            if where == "ns" and is_variable(s) and not s.startswith("extern "):
                found.append((stmt_line, "namespace", s))
            elif where == "func" and re.match(r"^(static|thread_local)\b", s) and is_variable(s, True):
                found.append((stmt_line, "function static", s))
            stmt = ""
            continue
        if ch == "(" or ch == ")":
            pass
        stmt += ch
    return found


STATE_TYPE = re.compile(
    r"\b(Values|Io|Console|Run|Platform|PosixPlatform|WindowsPlatform)State\s+g_\w+")
MARK = re.compile(r"(signal|crash)-path state", re.IGNORECASE)


def group(lines, number, stmt):
    """state, signal or other, for the definition starting at line `number`."""
    def marked(text):
        at = text.find("//")
        return at >= 0 and MARK.search(text[at:]) is not None
    if marked(lines[number - 1]):
        return "signal"
    i = number - 2
    while i >= 0 and lines[i].strip():
        t = lines[i].strip()
        if t.startswith(("//", "/*", "*")) and MARK.search(t):
            return "signal"
        i -= 1
    if STATE_TYPE.search(" ".join(stmt.split())):
        return "state"
    return "other"


GROUPS = ("state", "signal", "other")


def main(argv):
    show = "--list" in argv
    layers = [a for a in argv if not a.startswith("--")] or LAYERS
    total = 0
    sums = dict.fromkeys(GROUPS, 0)
    print(f"{'':10} {'all':>4}  " + "  ".join(f"{g:>6}" for g in GROUPS))
    for layer in layers:
        rows = []
        for dirpath, _, files in os.walk(os.path.join(ROOT, layer)):
            for name in sorted(files):
                if name.endswith((".cpp", ".hpp")):
                    path = os.path.join(dirpath, name)
                    lines = open(path, encoding="utf-8").read().split("\n")
                    for ln, kind, s in scan(path):
                        rows.append((os.path.relpath(path, ROOT), ln, kind, group(lines, ln, s), s))
        total += len(rows)
        counts = {g: sum(1 for r in rows if r[3] == g) for g in GROUPS}
        for g in GROUPS:
            sums[g] += counts[g]
        print(f"{layer:10} {len(rows):4}  " + "  ".join(f"{counts[g]:6}" for g in GROUPS))
        if show:
            for p, ln, kind, g, s in sorted(rows):
                print(f"    {p}:{ln}: [{kind}, {g}] {s[:100]}")
    print(f"{'total':10} {total:4}  " + "  ".join(f"{sums[g]:6}" for g in GROUPS))


if __name__ == "__main__":
    main(sys.argv[1:])
