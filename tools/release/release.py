#!/usr/bin/env python3
"""The archives a user of the tool unpacks into the host's plug-in folder.

  pack      writes NAME-VERSION-PLATFORM.tar.gz (or .zip for Windows) from a built module and its res/
  collect   copies archives into one folder and writes their SHA256SUMS beside them
  check     unpacks an archive into a fresh folder and runs its module as a user would meet it
  twice     builds the archive in two build folders from two source folders and compares the bytes

An archive holds one folder, NAME-VERSION-PLATFORM/, with the folder the host loads (NAME/: the
module and res/), the text for the tool's users and the project's licence when it has one. Its bytes
depend only on those files and SOURCE_DATE_EPOCH: entries sorted, owner root, modes 0755/0644, every
date the epoch, and a gzip header without a name or a time.
"""

import argparse
import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
USERS_TEXT = HERE / "README.txt.in"
LICENCE_NAMES = ("LICENSE", "LICENSE.txt", "LICENSE.md", "COPYING")
RESOURCE_FAILURE = "Failed to load resource!"
# A text the tool finds only in its res/ folder: the story prints it among the settings' names.
RESOURCE_TEXT = "Snap Radius"
# The earliest time a zip entry can carry.
ZIP_EPOCH = 315532800


def fail(message):
    sys.exit(f"release: {message}")


def source_date_epoch(source_dir):
    """SOURCE_DATE_EPOCH when set, otherwise the time of the source folder's last commit."""
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value is None and source_dir:
        try:
            value = subprocess.run(["git", "-C", str(source_dir), "log", "-1", "--format=%ct"], check=True,
                                   capture_output=True, text=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            value = None
    if not value or not value.isdigit():
        fail("no date for the archive's entries: set SOURCE_DATE_EPOCH or build from a git checkout")
    return int(value)


def is_windows(platform):
    return platform.startswith("windows")


def archive_name(name, version, platform):
    return f"{name}-{version}-{platform}" + (".zip" if is_windows(platform) else ".tar.gz")


def users_text(name, version, platform, module_file, has_licence):
    text = USERS_TEXT.read_text(encoding="utf-8")
    separator = "\\" if is_windows(platform) else "/"
    values = {"NAME": name, "VERSION": version, "PLATFORM": platform, "MODULE": module_file,
              "INSTALLED": separator.join(["plugins", name, module_file]),
              "UNPACKED": separator.join([name, module_file]),
              "HOST": "morvane-host.exe" if is_windows(platform) else "morvane-host",
              "LICENCE": ("The licence is in LICENSE beside this text." if has_licence else
                          "This release carries no licence file.")}
    title, underline, rest = re.sub(r"@([A-Z]+)@", lambda m: values[m.group(1)], text).split("\n", 2)
    text = "\n".join([title, "=" * len(title), rest])
    # Notepad of older Windows shows a file of bare line feeds as one line.
    return text.replace("\n", "\r\n") if is_windows(platform) else text


def find_licence(source_dir):
    for licence_name in LICENCE_NAMES:
        path = Path(source_dir) / licence_name
        if path.is_file():
            return path
    return None


def archive_entries(args):
    """(path in the archive, bytes or None for a folder, executable), sorted by path."""
    top = f"{args.name}-{args.version}-{args.platform}"
    module = Path(args.module)
    entries = [(top, None, False), (f"{top}/{args.name}", None, False), (f"{top}/{args.name}/res", None, False),
               (f"{top}/{args.name}/{module.name}", module.read_bytes(), True)]
    resources = sorted(p for p in Path(args.resources).iterdir() if p.is_file())
    if not resources:
        fail(f"no resource files in {args.resources}")
    entries += [(f"{top}/{args.name}/res/{p.name}", p.read_bytes(), False) for p in resources]
    licence = find_licence(args.source_dir) if args.source_dir else None
    if licence:
        entries.append((f"{top}/LICENSE", licence.read_bytes(), False))
    elif args.source_dir:
        print(f"release: warning: no licence file in {args.source_dir} ({', '.join(LICENCE_NAMES)}); "
              "the archive carries none", file=sys.stderr)
    text = users_text(args.name, args.version, args.platform, module.name, licence is not None)
    entries.append((f"{top}/README.txt", text.encode("utf-8"), False))
    return sorted(entries, key=lambda e: e[0])


def write_tar_gz(path, entries, epoch, compresslevel=9):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.PAX_FORMAT) as archive:
        for name, data, executable in entries:
            info = tarfile.TarInfo(name)
            info.mtime = epoch
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if data is None:
                info.type, info.mode = tarfile.DIRTYPE, 0o755
                archive.addfile(info)
            else:
                info.mode, info.size = (0o755 if executable else 0o644), len(data)
                archive.addfile(info, io.BytesIO(data))
    with open(path, "wb") as raw, gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0,
                                                 compresslevel=compresslevel) as out:
        out.write(buffer.getvalue())


def write_zip(path, entries, epoch):
    stamp = time.gmtime(max(epoch, ZIP_EPOCH))[:6]
    with zipfile.ZipFile(path, "w") as archive:
        for name, data, executable in entries:
            info = zipfile.ZipInfo(name + "/" if data is None else name, date_time=stamp)
            info.create_system = 3  # the mode bits below are Unix ones
            mode = 0o40755 if data is None else (0o100755 if executable else 0o100644)
            info.external_attr = (mode << 16) | (0x10 if data is None else 0)
            info.compress_type = zipfile.ZIP_STORED if data is None else zipfile.ZIP_DEFLATED
            archive.writestr(info, b"" if data is None else data, compresslevel=9)


def command_pack(args):
    epoch = source_date_epoch(args.source_dir)
    entries = archive_entries(args)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    path = out / archive_name(args.name, args.version, args.platform)
    # An archive of another version left there would be gathered with this one.
    for stale in out.glob(f"{args.name}-*-{args.platform}.*"):
        stale.unlink()
    temporary = path.with_name(path.name + ".part")
    (write_zip if is_windows(args.platform) else write_tar_gz)(temporary, entries, epoch)
    temporary.replace(path)
    print(path)


def command_collect(args):
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    lines = []
    for archive in sorted(args.archives, key=lambda p: Path(p).name):
        target = out / Path(archive).name
        shutil.copyfile(archive, target)
        lines.append(f"{hashlib.sha256(target.read_bytes()).hexdigest()}  {target.name}\n")
    (out / "SHA256SUMS").write_text("".join(lines))
    print("".join(lines), end="")


class Members:
    """An archive's files by name, read without unpacking anything."""

    def __init__(self, path):
        self.path = Path(path)
        self.files, self.folders = {}, set()
        if self.path.name.endswith(".zip"):
            with zipfile.ZipFile(self.path) as archive:
                for info in archive.infolist():
                    if info.is_dir():
                        self.folders.add(info.filename.rstrip("/"))
                    else:
                        self.files[info.filename] = archive.read(info)
                    self.check_stamp(info.filename, info.date_time, None)
        else:
            with tarfile.open(self.path) as archive:
                for info in archive.getmembers():
                    if info.isdir():
                        self.folders.add(info.name)
                    elif info.isfile():
                        self.files[info.name] = archive.extractfile(info).read()
                    else:
                        fail(f"{self.path.name}: {info.name} is neither a file nor a folder")
                    self.check_stamp(info.name, info.mtime, (info.uid, info.gid, info.uname, info.gname))
        names = list(self.folders | set(self.files))
        for name in names:
            if name.startswith("/") or "\\" in name or ".." in name.split("/"):
                fail(f"{self.path.name}: {name} is not a plain relative name")
        tops = {name.split("/")[0] for name in names}
        if len(tops) != 1:
            fail(f"{self.path.name}: the archive must hold one folder, not {sorted(tops)}")
        self.top = tops.pop()

    def check_stamp(self, name, stamp, owner):
        if not hasattr(self, "stamp"):
            self.stamp = stamp
        if stamp != self.stamp or owner not in (None, (0, 0, "root", "root")):
            fail(f"{self.path.name}: {name} carries a date or owner of its own ({stamp}, {owner})")


def run(command, log):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
    log.write_text(result.stdout)
    return result.returncode, result.stdout


def banner_lines(text):
    """The console lines the user text promises, as the host's console shows them."""
    lines = text.replace("\r\n", "\n").split("\n")
    rule = "    " + "=" * 32
    starts = [i for i, line in enumerate(lines) if line == rule]
    if len(starts) < 2:
        fail("README.txt shows no start-up banner between two rules")
    return [line[4:] for line in lines[starts[0]:starts[1] + 1]]


def command_check(args):
    members = Members(args.archive)
    name, top = args.name, members.top
    windows = members.path.name.endswith(".zip")
    module = f"{top}/{name}/{name}" + (".dll" if windows else ".so")
    expected = {f"{top}/README.txt", module}
    missing = sorted(expected - set(members.files))
    resources = [f for f in members.files if f.startswith(f"{top}/{name}/res/")]
    if missing or not resources:
        fail(f"{members.path.name}: missing {missing or 'the resource files'}")
    for forbidden in args.forbid:
        for file_name, data in members.files.items():
            if forbidden.encode() in data:
                fail(f"{members.path.name}: {file_name} holds the build's path {forbidden}")

    work = Path(tempfile.mkdtemp(prefix="tarrowtool-check-"))
    try:
        unpacked = work / "unpacked"
        if windows:
            with zipfile.ZipFile(members.path) as archive:
                archive.extractall(unpacked)
        else:
            with tarfile.open(members.path) as archive:
                # Members already holds only plain files and folders under relative names.
                archive.extractall(unpacked, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
        module_path = unpacked / module
        host = args.emulator + [args.host]
        if args.validate:
            status, output = run(host + ["validate", str(module_path)], work / "validate.log")
            if status != 0:
                fail(f"{members.path.name}: the unpacked module fails validation:\n{output}")
        status, output = run(host + ["--plugin", str(module_path), "--png", str(work / "view.png")],
                             work / "story.log")
        # The host marks the plug-in's console lines in front; the banner is their ends, in a row.
        lines = output.splitlines()
        banner = banner_lines((unpacked / top / "README.txt").read_text(encoding="utf-8"))
        position = next((i for i in range(len(lines) - len(banner) + 1)
                         if all(lines[i + k].endswith(b) for k, b in enumerate(banner))), None)
        if status != 0 or position is None or RESOURCE_FAILURE in output or RESOURCE_TEXT not in output:
            fail(f"{members.path.name}: the unpacked module does not start as README.txt says "
                 f"(status {status}; banner {'shown' if position is not None else 'not shown'}):\n{output}")
        print(f"{members.path.name}: unpacked, {'validated, ' if args.validate else ''}"
              f"started with its banner and resources, story played")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def copy_sources(source, target):
    """The files a build reads, without build folders, archives or the repository."""
    root = Path(source).resolve()
    at_top = re.compile(r"^(build.*|dist|\.git)$")

    def skipped(folder, names):
        return [n for n in names if n == "__pycache__" or (Path(folder).resolve() == root and at_top.match(n))]

    shutil.copytree(root, target, ignore=skipped, symlinks=True)


def command_twice(args):
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    # The second build reads a copy of the sources in another folder, so neither folder may leave a trace.
    trees = [(Path(args.source), work / "first"), (work / "second-sources", work / "second" / "b")]
    copy_sources(args.source, trees[1][0])
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(source_date_epoch(args.source)))
    archives = []
    for source, build in trees:
        configure = ["cmake", "-S", str(source), "-B", str(build), "-G", "Ninja", "-DMRV_REPRODUCIBLE=ON",
                     "-DBUILD_TESTING=OFF"] + args.cmake_args
        for command in (configure, ["cmake", "--build", str(build), "-j", str(args.jobs), "--target", args.target]):
            result = subprocess.run(command, env=environment, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True)
            if result.returncode != 0:
                fail(f"{' '.join(command)} failed:\n{result.stdout[-4000:]}")
        found = sorted((build / "dist").glob("*.tar.gz")) + sorted((build / "dist").glob("*.zip"))
        if len(found) != 1:
            fail(f"{build}/dist holds {len(found)} archives, not one")
        archives.append(found[0])
    first, second = (a.read_bytes() for a in archives)
    if first != second:
        fail(f"{archives[0]} and {archives[1]} differ (cmp -l shows where)")
    print(f"{archives[0].name}: the same {len(first)} bytes from {trees[0][1]} and {trees[1][1]}")
    if args.host:
        windows = archives[0].name.endswith(".zip")
        command_check(argparse.Namespace(archive=str(archives[0]), name=args.name, host=args.host,
                                         emulator=[a for a in args.emulator.split(";") if a], validate=not windows,
                                         forbid=[str(t[0]) for t in trees] + [str(work)]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)

    pack = commands.add_parser("pack", help="write the archive of a built module")
    pack.add_argument("--name", required=True)
    pack.add_argument("--version", required=True)
    pack.add_argument("--platform", required=True, help="linux-x86_64 or windows-x86_64")
    pack.add_argument("--module", required=True)
    pack.add_argument("--resources", required=True, help="the res/ folder beside the module")
    pack.add_argument("--source-dir", help="the project's folder: its licence, and its last commit's time")
    pack.add_argument("--out", required=True)
    pack.set_defaults(run=command_pack)

    collect = commands.add_parser("collect", help="copy archives into one folder with their SHA256SUMS")
    collect.add_argument("out")
    collect.add_argument("archives", nargs="+")
    collect.set_defaults(run=command_collect)

    check = commands.add_parser("check", help="unpack an archive into a fresh folder and run its module")
    check.add_argument("archive")
    check.add_argument("--name", default="tarrowtool")
    check.add_argument("--host", required=True, help="morvane-host of the archive's platform")
    check.add_argument("--validate", action="store_true", help="also run morvane-host validate on the module")
    check.add_argument("--forbid", action="append", default=[], help="a path no file of the archive may hold")
    check.set_defaults(run=command_check)

    twice = commands.add_parser("twice", help="build the archive in two folders and compare the bytes")
    twice.add_argument("--source", required=True)
    twice.add_argument("--work", required=True)
    twice.add_argument("--name", default="tarrowtool")
    twice.add_argument("--target", default="tarrowtool_archive")
    twice.add_argument("--jobs", type=int, default=2)
    twice.add_argument("--host", help="morvane-host that checks the first archive once they match")
    twice.add_argument("--emulator", default="", help="the command that runs that host, as a ;-separated list")
    twice.set_defaults(run=command_twice)

    # After "--": for check the command that runs the host (an emulator), for twice CMake arguments.
    argv = sys.argv[1:]
    extra = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:len(argv) - len(extra) - (1 if "--" in argv else 0)])
    if args.command == "check":
        args.emulator = extra
    args.cmake_args = extra
    args.run(args)


if __name__ == "__main__":
    main()
