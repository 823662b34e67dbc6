#!/usr/bin/env python3
"""Replays the hostile scenes through morvane-host, each under a time limit.

Every case is answered as a user should be answered: status 0 with nothing printed (the program runs
with --quiet), or status 2 with exactly one line "morvane-host: ..." saying why. A crash, a sanitizer
finding, a hang, status 1 or a second line fails the case. The cases are the files here, named
ok_*.json or bad_*.json for the status they must get, and the large ones generated below. Prints
"hostile scenes: A of B ..." and exits non-zero when A < B.
"""
import argparse
import concurrent.futures
import json
import os
import pathlib
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SELECTED = {"name": "Crate", "position": [-3, 1, 0], "selected": True}


def generated(folder, plugin):
    """The cases too large to keep as files: (name, expected status, arguments)."""
    def scene(name, content):
        path = folder / name
        path.write_text(content if isinstance(content, str) else json.dumps(content))
        return ["--scene", str(path)]

    steps = [[(i * 37) % 640, (i * 53) % 480] for i in range(20000)]
    objects = [{"name": "Stone%d" % i, "position": [(i % 50) * 0.2 - 5, (i // 50) * 0.2 - 4, i % 3],
                "selected": i % 2 == 0} for i in range(2000)]
    yield "bad_nested_100000_deep", 2, scene("deep.json", "[" * 100000 + "]" * 100000)
    yield "bad_nested_objects_100000_deep", 2, scene("deep_objects.json", '{"a":' * 100000 + "1" + "}" * 100000)
    yield "ok_name_of_1_mib", 0, scene("long_name.json", {"objects": [dict(SELECTED, name="N" * (1 << 20))],
                                                         "drags": [{"steps": [[200, 200], [300, 250]]}]})
    yield "ok_2000_objects", 0, scene("many_objects.json", {"objects": objects, "hover": [320, 240],
                                                           "drags": [{"steps": [[120, 360], [478, 162]]},
                                                                     {"steps": [[480, 160], [300, 300]],
                                                                      "escape": True}]})
    yield "ok_20000_steps", 0, scene("many_steps.json", {"objects": [SELECTED], "drags": [
        {"steps": steps}, {"steps": steps, "escape": True}]})
    yield "ok_500_drags", 0, scene("many_drags.json", {"objects": [SELECTED], "drags": [
        {"steps": [[i % 640, 100], [(i * 7) % 640, 300]], "escape": i % 2 == 1} for i in range(500)]})
    yield "ok_5000_snap_targets", 0, scene("many_targets.json", {"objects": [SELECTED], "snap": {
        "targets": [[(i % 100) * 0.1, (i // 100) * 0.1, 0] for i in range(5000)]},
        "drags": [{"steps": [[200, 200], [330, 190]]}]})
    # Just under the limit a scene may have, nearly all of it white space.
    big = folder / "whitespace.json"
    with big.open("w") as out:
        out.write('{"objects": [' + json.dumps(SELECTED) + "]" + " " * ((63 << 20) - 200) + "}")
    yield "ok_63_mib_of_white_space", 0, ["--scene", str(big)]
    # Sparse: past the limit without writing it.
    large = folder / "too_large.json"
    with large.open("wb") as out:
        out.truncate((64 << 20) + 1)
    yield "bad_scene_over_64_mib", 2, ["--scene", str(large)]
    yield "bad_scene_is_a_device", 2, ["--scene", "/dev/zero"]
    yield "bad_scene_is_a_folder", 2, ["--scene", str(folder)]
    fifo = folder / "scene.fifo"
    os.mkfifo(fifo)
    yield "bad_scene_is_a_pipe", 2, ["--scene", str(fifo)]
    yield "bad_scene_missing", 2, ["--scene", str(folder / "missing.json")]
    # Plug-in files: cut inside its loadable segments, no module at all, a folder.
    module = pathlib.Path(plugin).read_bytes()
    (folder / "cut.so").write_bytes(module[:65536])
    yield "bad_plugin_cut_short", 2, ["--plugin", str(folder / "cut.so")]
    (folder / "header.so").write_bytes(module[:64])
    yield "bad_plugin_only_a_header", 2, ["--plugin", str(folder / "header.so")]
    (folder / "text.so").write_text("not a module\n")
    yield "bad_plugin_text", 2, ["--plugin", str(folder / "text.so")]
    yield "bad_plugin_a_folder", 2, ["--plugin", str(folder)]
    yield "bad_picture_in_missing_folder", 2, ["--png", str(folder / "missing" / "view.png")]
    # A picture replaces only a regular file: a pipe, a link to one, a device node (root alone makes one).
    picture_pipe = folder / "picture.fifo"
    os.mkfifo(picture_pipe)
    yield "bad_picture_is_a_pipe", 2, ["--png", str(picture_pipe)]
    (folder / "picture_link").symlink_to(picture_pipe)
    yield "bad_picture_is_a_link_to_a_pipe", 2, ["--png", str(folder / "picture_link")]
    if os.geteuid() == 0:
        device = folder / "picture_device"
        os.mknod(device, stat.S_IFCHR | 0o600, os.makedev(1, 3))
        yield "bad_picture_is_a_device", 2, ["--png", str(device)]


def check(host, plugin, picture, timeout, case):
    name, expected, arguments = case
    command = [host, "--quiet", "--png", picture]
    if "--plugin" not in arguments:
        command += ["--plugin", plugin]
    command += arguments
    try:
        run = subprocess.run(command, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return name, "no answer within %g s" % timeout
    out = run.stdout.decode("utf-8", "replace")
    err = run.stderr.decode("utf-8", "replace")
    if run.returncode != expected:
        return name, "status %d, expected %d: %s" % (run.returncode, expected, (out + err)[-600:])
    if expected == 0 and out + err:
        return name, "printed with --quiet: %s" % (out + err)[:600]
    if expected == 2 and (out or err.count("\n") != 1 or not err.startswith("morvane-host: ")):
        return name, "not one line: %r" % (out + err)[:600]
    return name, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    build = HERE.parent.parent / "build" / "bin"
    parser.add_argument("--host", default=str(build / "morvane-host"),
                        help="the morvane-host program (default: build/bin/morvane-host)")
    parser.add_argument("--plugin", default=str(build / "tarrowtool.so"),
                        help="the plug-in module it runs (default: build/bin/tarrowtool.so)")
    parser.add_argument("--timeout", type=float, default=30, help="seconds a run may take (default 30)")
    parser.add_argument("--jobs", type=int, default=2, help="runs at a time (default 2)")
    parser.add_argument("--label", default="", help="said after the figure's name, e.g. the build")
    options = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="mhost_hostile_"))
    try:
        cases = [(path.stem, 0 if path.name.startswith("ok_") else 2, ["--scene", str(path)])
                 for path in sorted(HERE.glob("*.json"))]
        cases += list(generated(folder, options.plugin))
        with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
            results = list(pool.map(
                lambda item: check(options.host, options.plugin, str(folder / ("view%d.png" % item[0])),
                                   options.timeout, item[1]), enumerate(cases)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    failed = [(name, why) for name, why in results if why is not None]
    for name, why in failed:
        print("%s: %s" % (name, why))
    print("hostile scenes%s: %d of %d answered with status 0 or 2 and at most one line, each within %g s" %
          (" (%s)" % options.label if options.label else "", len(cases) - len(failed), len(cases), options.timeout))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
