#!/usr/bin/env python3
"""Checks the contract tags of the frameworks' author headers.

The author headers are the framework headers that the umbrella header includes. Every function and
every public or protected field declared in them, outside a `detail` namespace and before the line
that opens the machinery (`// ---- Behind the author's API`), carries a tag in the fixed vocabulary:
a bracket at the start of the comment block above it (one block may serve a run of declarations with
no blank line between them) or, for a field, in a trailing comment on its line.

Usage: check_contracts.py UMBRELLA INCLUDE_DIR...   (or --headers FILE... to check files directly;
       --fixture FILE checks that the faults found are exactly the lines marked "// fault")
Prints one line per fault, "file:line: what", and exits 1 when there is any.
"""
import re
import sys
from pathlib import Path

WHEN = {"any time", "load", "bound", "hosted", "start", "tool", "drag"}
THREAD = {"main thread", "any thread"}
OWNERSHIP = {"caller owns", "borrowed", "host owns", "takes"}
NULLS = {"null ok", "may answer null"}
FIELD_TERMS = {"value", "caller owns", "borrowed", "host owns", "null ok"}
VOCABULARY = WHEN | THREAD | OWNERSHIP | NULLS | FIELD_TERMS

MACHINERY = "// ---- Behind the author's API"
NOT_DECLARATIONS = ("using ", "typedef ", "static_assert", "friend ", "enum ", "enum:", "class ", "struct ",
                    "union ", "namespace ", "return ", "extern ", "concept ")
TAG = re.compile(r"//\s*\[([^\]]*)\]")


def blank_comments_and_strings(text):
    """The text with comments, literals and preprocessor lines turned to spaces, lines kept."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        if c in "\"'" and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def strip_template_prefix(statement):
    s = statement.lstrip()
    while s.startswith("[["):
        s = s[s.find("]]") + 2:].lstrip()
    if s.startswith("template"):
        depth, k = 0, s.find("<")
        while k < len(s):
            depth += {"<": 1, ">": -1}.get(s[k], 0)
            k += 1
            if depth == 0:
                break
        s = s[k:].lstrip()
    return s


def is_function(statement):
    s = re.sub(r"\b(alignas|decltype)\s*\([^()]*\)", "", strip_template_prefix(statement)).lstrip()
    if not s or s.startswith(NOT_DECLARATIONS) or re.match(r"[A-Z_][A-Z0-9_]*\s*\(", s):
        return None
    if "operator" in s:
        return True
    depth = 0
    for ch in s:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth <= 0 and ch == "=":
            return False
        elif depth <= 0 and ch == "(":
            return True
    return False


def declarations(text):
    """(first line, kind) of each author-visible function or field; lines count from 1."""
    code = blank_comments_and_strings(text)
    lines = text.split("\n")
    cut = next((k for k, line in enumerate(lines) if line.strip().startswith(MACHINERY)), len(lines))
    found, openers = [], set()
    scopes = []  # [kind, access, hidden]
    statement, start = "", None
    i, line = 0, 1

    def visible():
        return all(not hidden for _, _, hidden in scopes) and (not scopes or scopes[-1][1] != "private")

    def at_class():
        return bool(scopes) and scopes[-1][0] == "class"

    def skip_block(k, ln):
        depth = 0
        while k < len(code):
            ch = code[k]
            ln += ch == "\n"
            depth += {"{": 1, "}": -1}.get(ch, 0)
            k += 1
            if depth == 0:
                break
        return k, ln

    while i < len(code):
        c = code[i]
        if c == "\n":
            line += 1
        if line > cut:
            break
        if not c.isspace() and start is None and c not in "{};":
            start = line
        if c == "{":
            s = strip_template_prefix(statement)
            head = re.match(r"(namespace|class|struct|union|enum|extern)\b\s*(\w*)", s)
            if head and "(" not in s.split(":")[0]:
                kind = head.group(1)
                if kind == "namespace" or kind == "extern":
                    scopes.append(["namespace", "public", "detail" in s])
                elif kind == "enum":
                    i, line = skip_block(i, line)
                    statement, start = "", None
                    continue
                else:
                    scopes.append(["class", "private" if kind == "class" else "public", False])
                openers.add(line)
                statement, start = "", None
                i += 1
                continue
            function = is_function(statement)
            if function and visible() and "= delete" not in statement:
                found.append((start, "function"))
            i, line = skip_block(i, line)
            if function or not statement.strip():
                statement, start = "", None
            continue
        if c == "}":
            if scopes:
                scopes.pop()
            statement, start = "", None
            i += 1
            continue
        if c == ";":
            function = is_function(statement)
            s = strip_template_prefix(statement)
            if visible() and "= delete" not in statement:
                if function:
                    found.append((start, "function"))
                elif function is False and at_class() and not re.match(r"(static|constexpr|inline)\b", s):
                    found.append((start, "field"))
            statement, start = "", None
            i += 1
            continue
        if c == ":" and at_class() and re.fullmatch(r"\s*(public|private|protected)\s*", statement):
            scopes[-1][1] = statement.strip()
            statement, start = "", None
            i += 1
            continue
        statement += c
        i += 1
    return found, openers


def tag_of(lines, first, openers, kind):
    """The tag that covers the declaration starting at line `first`, or None. A field has its own:
    on its line or directly above it."""
    k = first - 1
    trailing = TAG.search(lines[k])
    if trailing:
        return trailing.group(1)
    k -= 1
    if kind == "field" and (k < 0 or not lines[k].strip().startswith("//")):
        return None
    while k >= 0:
        text = lines[k].strip()
        if not text or text.endswith(":") or (k + 1) in openers:
            return None
        if text.startswith("//"):
            while k > 0 and lines[k - 1].strip().startswith("//"):
                k -= 1
            match = re.match(r"\s*//\s*\[([^\]]*)\]", lines[k])
            return match.group(1) if match else None
        k -= 1
    return None


def check_tag(tag, kind):
    terms = [t.strip() for t in tag.split(",")]
    unknown = [t for t in terms if t not in VOCABULARY]
    if unknown:
        return "unknown term(s) " + ", ".join(repr(t) for t in unknown)
    if kind == "function":
        if terms[0] not in WHEN:
            return "the first term must say when: " + " | ".join(sorted(WHEN))
        if sum(t in WHEN for t in terms) != 1:
            return "more than one term of when"
        if sum(t in THREAD for t in terms) != 1:
            return "exactly one thread term: main thread | any thread"
    elif not any(t in FIELD_TERMS for t in terms):
        return "a field needs one of " + " | ".join(sorted(FIELD_TERMS))
    return None


def check_header(path):
    text = Path(path).read_text()
    lines = text.split("\n")
    faults = []
    found, openers = declarations(text)
    for first, kind in found:
        tag = tag_of(lines, first, openers, kind)
        if tag is None:
            faults.append(f"{path}:{first}: {kind} without a contract tag: {lines[first - 1].strip()}")
            continue
        fault = check_tag(tag, kind)
        if fault:
            faults.append(f"{path}:{first}: {fault}")
    return faults, len(found)


def author_headers(umbrella, include_dirs):
    headers = []
    for name in re.findall(r'^#include\s+"([^"]+)"', Path(umbrella).read_text(), re.M):
        if "/detail/" in "/" + name:
            continue
        for folder in include_dirs:
            candidate = Path(folder) / name
            if candidate.is_file():
                headers.append(str(candidate))
                break
        else:
            sys.exit(f"check_contracts: {umbrella} includes {name}, found in none of the include folders")
    return headers


def check_fixture(path):
    faults, _ = check_header(path)
    found = sorted({int(f.split(":")[1]) for f in faults})
    lines = Path(path).read_text().split("\n")
    marked = [k + 1 for k, line in enumerate(lines) if line.rstrip().endswith("// fault")]
    if found == marked:
        print(f"the {len(marked)} marked faults of {path} were found, and nothing else")
        return 0
    print(f"{path}: marked {marked}, found {found}")
    for fault in faults:
        print(fault)
    return 1


def main(argv):
    if len(argv) == 2 and argv[0] == "--fixture":
        return check_fixture(argv[1])
    if len(argv) >= 2 and argv[0] == "--headers":
        headers = argv[1:]
    elif len(argv) >= 2:
        headers = [argv[0]] + author_headers(argv[0], argv[1:])
    else:
        sys.exit(__doc__)
    faults, total = [], 0
    for header in headers:
        found, count = check_header(header)
        faults += found
        total += count
    for fault in faults:
        print(fault)
    print(f"{total} declarations in {len(headers)} author header(s), {len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
