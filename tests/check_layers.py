#!/usr/bin/env python3
"""Fails when a source file includes one from a higher layer of the pipeline.

The layers, lowest first: base, io, records, months, pass, render, cli, and main.cpp above them all.
"""
import pathlib
import re
import sys

LAYERS = ["base", "io", "records", "months", "pass", "render", "cli"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def main(source_dir):
    root = pathlib.Path(source_dir)
    wrong = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        folder = path.relative_to(root).parts[0]
        rank = LAYERS.index(folder) if folder in LAYERS else len(LAYERS)
        for included in INCLUDE.findall(path.read_text()):
            if included not in LAYERS:
                wrong.append(f"{path}: includes from an unknown folder {included}/")
            elif LAYERS.index(included) > rank:
                wrong.append(f"{path}: {folder}/ includes {included}/, a higher layer")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
