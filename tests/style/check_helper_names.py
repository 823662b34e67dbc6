#!/usr/bin/env python3
"""The host's libraries are compiled in batches of source files, each batch as one unit. A helper that
two files of one library define at their top level (in an anonymous namespace, or static or inline)
meets the other file's in a batch: with the same parameters the batch does not compile, with others
the two overload, and a call may take the other file's helper without a word. So each such name is
given by one file of its library only. Argument: the source folder (or --fixture FOLDER: the places
named in the folder's files are exactly the lines marked "// clash"). Prints each name given twice,
with both places, and exits 1 when there is any."""
import pathlib
import re
import sys

LIBRARIES = ("host/core/src", "host/app/src", "host/program/src")
PROGRAMS = ("main.cpp",)  # beside a library's sources, never in one of its batches
# Files of one platform are never built together with the other platform's.
PLATFORMS = ("_posix", "_windows")

TOKEN = re.compile(r'\w+|::|\S')
# Comments, literals (raw ones first) and preprocessor lines; their line breaks are kept.
NOISE = re.compile(r'R"([^(\s]*)\(.*?\)\1"|//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|^\s*#[^\n]*',
                   re.S | re.M)
NOT_FUNCTIONS = {"decltype", "sizeof", "noexcept"}


def tokens(text):
    text = NOISE.sub(lambda m: "\n" * m.group(0).count("\n") + " ", text)
    line = 1
    for match in re.finditer(r'\n|' + TOKEN.pattern, text):
        if match.group(0) == "\n":
            line += 1
        else:
            yield match.group(0), line


def function_head(head):
    """For a declaration at namespace scope that declares a function: (name, line), the name None for a
    member defined out of its class, an operator or a macro. None for any other declaration."""
    words = [word for word, _ in head]
    if not words or words[0] in ("struct", "class", "enum", "union", "using", "namespace", "extern"):
        return None
    angles = 0
    for i, word in enumerate(words):
        if word == "operator":
            return None, head[i][1]
        if word == "=":
            return None
        if word == "<" and i > 0 and re.match(r'\w', words[i - 1]):
            angles += 1
        elif word == ">" and angles:
            angles -= 1
        elif word == "(" and not angles:
            if i == 0 or words[i - 1] in ("static_assert", "alignas"):
                return None
            plain = re.fullmatch(r'[A-Za-z_]\w*', words[i - 1]) and words[i - 1] not in NOT_FUNCTIONS
            if not plain or (i > 1 and words[i - 2] == "::") or words[i - 1].isupper():
                return None, head[i - 1][1]
            return words[i - 1], head[i - 1][1]
    return None


def helpers(path):
    """(name, line) of each function the file defines or declares with internal or inline linkage."""
    found = []
    scopes = []  # per open brace: "anonymous", "namespace" or None for any other block
    head = []

    def local():
        return "anonymous" in scopes or [w for w, _ in head][:1] in (["static"], ["inline"])

    stream = tokens(path.read_text(errors="replace"))
    for word, line in stream:
        if not all(scope is not None for scope in scopes):
            if word == "{":
                scopes.append(None)
            elif word == "}":
                scopes.pop()
            continue
        if word == "{":
            words = [w for w, _ in head]
            if words[:1] in (["namespace"], ["extern"]) or words[:2] == ["inline", "namespace"]:
                scopes.append("anonymous" if words[-1] == "namespace" else "namespace")
                head = []
                continue
            function = function_head(head)
            scopes.append(None)
            if function is not None:
                if function[0] and local():
                    found.append(function)
                head = []  # a function's body ends its definition
            else:
                head.append((word, line))  # an initialiser or a class body: the declaration goes on
            continue
        if word == "}" and not head:
            scopes.pop()
            continue
        if word == ";":
            function = function_head(head)
            if function is not None and function[0] and local():
                found.append(function)
            head = []
            continue
        if word == "}":
            head.append((word, line))
            continue
        if not head and word == "template":
            # the template's parameter list belongs to no name
            depth = 0
            for inner, _ in stream:
                depth += inner == "<"
                depth -= inner == ">"
                if depth == 0:
                    break
            continue
        head.append((word, line))
    return found


def platform(path):
    return next((p for p in PLATFORMS if path.stem.endswith(p)), None)


def clashes(folders):
    """(name, (path, line), (path, line)) for each name two files of one folder give."""
    found = []
    for folder in folders:
        given = {}
        for path in sorted(folder.glob("*.cpp")) + sorted(folder.glob("*.cpp.in")):
            if path.name in PROGRAMS:
                continue
            for name, line in helpers(path):
                given.setdefault(name, {}).setdefault(path, line)
        for name, files in sorted(given.items()):
            found += [(name, (a, files[a]), (b, files[b])) for a in files for b in files
                      if str(a) < str(b) and {platform(a), platform(b)} != set(PLATFORMS)]
    return found


def check_fixture(folder):
    """The places named are exactly the lines marked "// clash" in the folder's files."""
    folder = pathlib.Path(folder)
    found = sorted({place for _, *places in clashes([folder]) for place in places})
    marked = sorted((path, k + 1) for path in folder.glob("*.cpp")
                    for k, line in enumerate(path.read_text().split("\n")) if line.rstrip().endswith("// clash"))
    if found == marked:
        print(f"the {len(marked)} marked places of {folder} were named, and nothing else")
        return 0
    print(f"{folder}: marked {[f'{p.name}:{n}' for p, n in marked]}, named {[f'{p.name}:{n}' for p, n in found]}")
    return 1


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "--fixture":
        return check_fixture(arguments[1])
    if len(arguments) != 1:
        sys.exit(__doc__)
    root = pathlib.Path(arguments[0])
    found = clashes([root / library for library in LIBRARIES])
    for name, (a, lineA), (b, lineB) in found:
        print(f"{name}: {a.relative_to(root)}:{lineA} and {b.relative_to(root)}:{lineB}")
    if found:
        print(f"{len(found)} helper name(s) given by two files of one library; give each a name of its own, "
              "or declare it once in a header of the library")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
