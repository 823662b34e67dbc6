#!/usr/bin/env python3
"""Who may include whom: each room of the tree and the includes it must not make. The include paths
of the build keep the rooms apart already; this check also catches what an include path cannot,
a relative path that climbs out of a room. Argument: the source folder. Prints each offending line."""
import pathlib
import re
import sys

# The frameworks and the plug-in, which the stand-in host never includes.
FRAMEWORK = ("mrv", "zarnu/", "detail/", "coreinterfaces.h", "tool/")
# room, what its files must not include (prefixes of the included path)
ROOMS = [
    ("host/core/", ("mhost/app/", "mhost/program/") + FRAMEWORK),
    ("host/app/", ("mhost/program/",) + FRAMEWORK),
    ("host/program/", FRAMEWORK),
    ("host/icon/", ("mhost/program/",) + FRAMEWORK),
    ("frameworks/core.framework/", ("mhost/", "mrv", "tool/")),
    ("frameworks/morvane.framework/", ("mhost/", "tool/")),
    ("source/", ("mhost/",)),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def main(root):
    root = pathlib.Path(root)
    faults = 0
    for room, refused in ROOMS:
        for path in sorted((root / room).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".in") or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                if included.startswith("../") or any(included.startswith(prefix) for prefix in refused):
                    print(f"{path.relative_to(root)}:{number}: {room} must not include {included}")
                    faults += 1
    if faults:
        print(f"{faults} include(s) across the rooms' walls (ARCHITECTURE.md, \"Who may include whom\")")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
