#!/usr/bin/env python3
"""Checks the includes of src/ against the map of rooms in docs/development.md.

Usage: check-rooms.py SOURCE_DIR. Prints every include that crosses the map and exits 1, or
exits 0 when there is none.
"""
import pathlib
import re
import sys

# Which rooms each room may include (besides itself and resources/). Keep in step with the map in
# docs/development.md.
MAY_USE = {
    "lesson": {"platform", "app", "editor", "frame", "tutorial"},
    "platform": {"app", "frame"},
    "editor": {"lesson", "platform", "progress", "frame"},
    "tutorial": {"lesson", "platform", "progress", "editor", "frame", "app"},
    "progress": {"lesson", "platform", "frame"},
    "check": {"lesson", "platform", "progress", "editor", "frame"},
    "preview": {"lesson", "platform", "editor", "frame", "app"},
    "frame": {"lesson", "platform", "progress", "editor", "tutorial", "check", "preview", "app"},
    "app": {"lesson", "platform", "progress", "tutorial", "frame"},
}
# What of frame/ the other rooms may see: the hub the panes share, never the whole frame.
FRAME_HEADERS_FOR_OTHERS = {
    "frame/cmdtarget.h", "frame/commandtable.h", "frame/layoutpolicy.h", "frame/mainwnd.h",
    "frame/statusbar.h", "frame/smartsplitter.h",
}
# The rooms that may include the whole frame.
MAINFRAME_ROOMS = {"app", "frame"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def core_files(src):
    """The files each room's CMakeLists puts in the Qt-free core."""
    files = set()
    for lists in src.glob("*/CMakeLists.txt"):
        text = lists.read_text(encoding="utf-8")
        for block in re.findall(r"bolto_room\((.*?)\)", text, re.S):
            part = None
            for word in block.split():
                if re.fullmatch(r"[A-Z]+", word):
                    part = word
                elif part == "CORE" and not word.startswith("#"):
                    files.add(f"{lists.parent.name}/{word}")
    return files


def main():
    src = pathlib.Path(sys.argv[1]) / "src"
    core = core_files(src)
    faults = []
    for path in sorted(src.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        room = path.parent.name
        name = f"{room}/{path.name}"
        text = path.read_text(encoding="utf-8")
        for kind, included in INCLUDE.findall(text):
            if name in core:
                if kind == "<" and included.startswith("Q"):
                    faults.append(f"{name}: the core is Qt-free, but includes <{included}>")
                elif kind == '"' and "/" in included and included not in core:
                    faults.append(f"{name}: the core includes {included}, which is not core")
            if kind != '"' or "/" not in included:
                continue
            other = included.split("/", 1)[0]
            if other in (room, "resources") or other not in MAY_USE:
                continue
            if other not in MAY_USE.get(room, set()):
                faults.append(f"{name}: {room}/ may not use {other}/ ({included})")
            elif other == "frame" and room not in MAINFRAME_ROOMS and \
                    included not in FRAME_HEADERS_FOR_OTHERS:
                faults.append(f"{name}: only app/ and frame/ see {included}")
        if room not in MAINFRAME_ROOMS and re.search(r"\bCMainFrame\b", text):
            faults.append(f"{name}: names CMainFrame; features talk back by signals")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
