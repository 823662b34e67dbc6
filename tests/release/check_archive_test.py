#!/usr/bin/env python3
"""The release check passes the archive as packed and fails each broken one for its reason.

usage: check_archive_test.py TOOLS_RELEASE_DIR MODULE RESOURCE_DIR MORVANE_HOST
"""

import argparse
import io
import subprocess
import sys
import tarfile
import tempfile
import unittest
from pathlib import Path

RELEASE_DIR, MODULE, RESOURCES, HOST = sys.argv[1:5]
sys.path.insert(0, RELEASE_DIR)
import release  # noqa: E402

TOP = "tarrowtool-0.0.1-linux-x86_64"
BUILD_PATH = "/home/builder/checkout/build"
# The check reads any gzip; the cases are packed at the fastest level, a release's level 9 took most of
# the test's time on the unstripped module.
LEVEL = 1


def entries():
    args = argparse.Namespace(name="tarrowtool", version="0.0.1", platform="linux-x86_64", module=MODULE,
                              resources=RESOURCES, source_dir=None)
    return release.archive_entries(args)


def without_texts(items):
    return [e for e in items if not e[0].endswith(".mres")]


def with_other_banner(items):
    return [(n, d.replace(b"from the MORVANE SDK", b"from another SDK") if n.endswith("README.txt") else d, x)
            for n, d, x in items]


def with_build_path(items):
    return [(n, d + BUILD_PATH.encode() if n.endswith("README.txt") else d, x) for n, d, x in items]


def with_second_folder(items):
    return items + [("stray", None, False)]


def with_climbing_name(items):
    return items + [(f"{TOP}/../outside.txt", b"x", False)]


def retouched(change):
    """An archive whose entries are rewritten by change(index, TarInfo) after packing."""

    def rewrite(path):
        with tarfile.open(path) as source:
            members = [(m, source.extractfile(m).read() if m.isfile() else None) for m in source.getmembers()]
        with tarfile.open(path, "w:gz", compresslevel=LEVEL) as target:
            for index, (member, data) in enumerate(members):
                change(index, member)
                target.addfile(member, io.BytesIO(data) if data is not None else None)

    return rewrite


def dated(index, member):
    if index == 3:
        member.mtime += 1


def owned(index, member):
    if index == 3:
        member.uid, member.uname = 1000, "builder"


CASES = [
    # name, entries, rewrite after packing, the check's complaint (None: it passes)
    ("as packed", lambda e: e, None, None),
    # A module that cannot start fails the validator's start check before the story is told.
    ("texts missing from res/", without_texts, None, "the unpacked module fails validation"),
    ("README.txt shows another banner", with_other_banner, None, "does not start as README.txt says"),
    ("a file holds a build path", with_build_path, None, f"holds the build's path {BUILD_PATH}"),
    ("a second folder at the top", with_second_folder, None, "must hold one folder"),
    ("a name climbing out", with_climbing_name, None, "is not a plain relative name"),
    ("an entry of another date", lambda e: e, retouched(dated), "carries a date or owner of its own"),
    ("an entry of another owner", lambda e: e, retouched(owned), "carries a date or owner of its own"),
]


class CheckArchive(unittest.TestCase):
    def test_each_case(self):
        with tempfile.TemporaryDirectory() as work:
            for name, change, rewrite, complaint in CASES:
                with self.subTest(name):
                    path = Path(work) / f"{TOP}.tar.gz"
                    release.write_tar_gz(path, sorted(change(entries()), key=lambda e: e[0]), 1700000000, LEVEL)
                    if rewrite:
                        rewrite(path)
                    result = subprocess.run(
                        [sys.executable, str(Path(RELEASE_DIR) / "release.py"), "check", str(path), "--host", HOST,
                         "--validate", "--forbid", BUILD_PATH], capture_output=True, text=True)
                    if complaint is None:
                        self.assertEqual(result.returncode, 0, result.stderr)
                    else:
                        self.assertNotEqual(result.returncode, 0, result.stdout)
                        self.assertIn(complaint, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
