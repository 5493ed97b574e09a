#!/usr/bin/env python3
"""Checks that every #include "..." under src/ runs downward.

The order of the folders comes from src/LAYERS.md: its list items, top
first, each naming one or more folders in backticks (relative to src/,
ending in "/", as `station/shell/`); other list items are prose.
Folders on one item are peers and include neither each other nor anything
above them. A file belongs to the first listed folder its path starts with;
a header is found the way the compiler finds it (beside the including file,
then src/common, src/station, src). Headers found nowhere under src/ belong
to other libraries and are not checked.

    scripts/check-layers.py [ROOT]     ROOT: the repository (default: this one)

Exit 0 when every include runs downward; 1 with one line per offending
include; 2 when the order or the sources cannot be read.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ITEM = re.compile(r'^\s*[-*]\s+(.*)$')
FOLDER = re.compile(r'`([A-Za-z0-9_./-]+)/`')
SEARCH_ROOTS = ("common", "station", "")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")


class LayerError(Exception):
    pass


def read_layers(path):
    """The folders of LAYERS.md as {folder: level}, level 0 at the top."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise LayerError(f"cannot read the order of the folders: {e}")
    levels = {}
    for line in lines:
        item = ITEM.match(line)
        if not item:
            continue
        folders = FOLDER.findall(item.group(1))
        if not folders:
            continue
        level = len(set(levels.values()))
        for folder in folders:
            if folder in levels:
                raise LayerError(f"{path}: {folder}/ is listed twice")
            levels[folder] = level
    if not levels:
        raise LayerError(f"{path}: no folders listed")
    return levels


def folder_of(relpath, levels):
    """The listed folder that holds relpath (relative to src/), or None."""
    best = None
    for folder in levels:
        if relpath.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(src, including_dir, header):
    """The header's path relative to src/, or None when it is not ours."""
    candidates = [os.path.join(including_dir, header)]
    candidates += [os.path.join(src, root, header) for root in SEARCH_ROOTS]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), src)
    return None


def source_files(src):
    for directory, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(directory, name)


def check(root):
    """Returns (offending lines, number of files scanned)."""
    src = os.path.join(root, "src")
    levels = read_layers(os.path.join(src, "LAYERS.md"))
    problems = []
    scanned = 0
    for path in source_files(src):
        scanned += 1
        rel = os.path.relpath(path, src)
        own = folder_of(rel, levels)
        shown = os.path.join("src", rel)
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except (OSError, UnicodeDecodeError) as e:
            raise LayerError(f"cannot read {shown}: {e}")
        if own is None:
            problems.append(f"{shown}: its folder is not in src/LAYERS.md")
            continue
        for number, line in enumerate(lines, 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            header = include.group(1)
            target = resolve(src, os.path.dirname(path), header)
            if target is None:
                continue
            other = folder_of(target, levels)
            where = f'{shown}:{number}: "{header}"'
            if other is None:
                problems.append(f"{where}: {own}/ includes {os.path.dirname(target)}/, which is not in src/LAYERS.md")
            elif other == own:
                continue
            elif levels[other] < levels[own]:
                problems.append(f"{where}: {own}/ includes {other}/, which is above it")
            elif levels[other] == levels[own]:
                problems.append(f"{where}: {own}/ includes {other}/, its peer")
    if scanned == 0:
        raise LayerError(f"no source files under {src}")
    return problems, scanned


def main(argv):
    if len(argv) > 2:
        print("usage: check-layers.py [ROOT]", file=sys.stderr)
        return 2
    root = argv[1] if len(argv) == 2 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    try:
        problems, scanned = check(os.path.abspath(root))
    except LayerError as e:
        print(f"check-layers: {e}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    sys.stdout.flush()
    if problems:
        print(f"check-layers: {len(problems)} include(s) against src/LAYERS.md", file=sys.stderr)
        return 1
    print(f"check-layers: {scanned} files, every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
