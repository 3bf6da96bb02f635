#!/usr/bin/env python3
"""Writes a large C project for the project-open benchmark and journey.

    make_project.py [--reveal] OUT_DIR [FILES] [FOLDERS]

OUT_DIR gets big.vws, big.vpj and the project's files on disk (FILES small C
sources and headers, default 10,000, spread evenly over FOLDERS folders,
default 500, three levels deep: top folders, then middle, then leaf folders),
and big.cbp, the same files as a project of the peer IDE the benchmark
compares with. With --reveal the workspace has the deepest last file open,
so opening it reveals that row. Prints the deep file's path relative to
OUT_DIR.
"""
from xml.sax.saxutils import quoteattr
import json
import os
import sys


def write_peer_project(out, paths):
    with open(os.path.join(out, "big.cbp"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>\n<CodeBlocks_project_file>\n'
                '\t<FileVersion major="1" minor="6" />\n\t<Project>\n\t\t<Option title="big" />\n'
                '\t\t<Option compiler="gcc" />\n\t\t<Build>\n\t\t\t<Target title="Debug">\n'
                '\t\t\t\t<Option output="bin/Debug/big" prefix_auto="1" extension_auto="1" />\n'
                '\t\t\t\t<Option type="1" />\n\t\t\t\t<Option compiler="gcc" />\n'
                '\t\t\t</Target>\n\t\t</Build>\n')
        for path in paths:
            f.write('\t\t<Unit filename=%s />\n' % quoteattr(path))
        f.write('\t</Project>\n</CodeBlocks_project_file>\n')


def main():
    args = sys.argv[1:]
    reveal = "--reveal" in args
    args = [a for a in args if a != "--reveal"]
    if not args:
        sys.exit(__doc__)
    out = args[0]
    files = int(args[1]) if len(args) > 1 else 10000
    folders = int(args[2]) if len(args) > 2 else 500
    # Folders: tops * (1 + mids * (1 + leaves)) == folders, roughly.
    tops = max(1, round(folders / 50))
    mids = 7
    leaves = max(0, round((folders / tops - 1) / mids - 1))
    folder_paths = []
    names = ["src"] + ["module%d" % i for i in range(1, tops)]
    tree = []
    for top in names:
        entry = {"folder": top, "files": []}
        folder_paths.append((top, entry))
        for m in range(mids):
            mid = {"folder": "part%d" % m, "files": []}
            entry["files"].append(mid)
            folder_paths.append((top + "/part%d" % m, mid))
            for leaf in range(leaves):
                node = {"folder": "unit%d" % leaf, "files": []}
                mid["files"].append(node)
                folder_paths.append((top + "/part%d/unit%d" % (m, leaf), node))
        tree.append(entry)
    per_folder, extra = divmod(files, len(folder_paths))
    number = 0
    deep = None
    paths = ["main.c"]
    for index, (path, entry) in enumerate(folder_paths):
        os.makedirs(os.path.join(out, path), exist_ok=True)
        names_here = []
        for _ in range(per_folder + (1 if index < extra else 0)):
            name = "file%05d.%s" % (number, "h" if number % 4 == 3 else "c")
            number += 1
            names_here.append(name)
            paths.append(path + "/" + name)
            with open(os.path.join(out, path, name), "w") as f:
                f.write("/* %s */\nint f%d(void) { return %d; }\n" % (name, number, number)
                        if name.endswith(".c") else "int f%d(void);\n" % number)
            if path.count("/") == 2:
                deep = path + "/" + name
        # Files before the sub-folders, as the tree shows them.
        entry["files"][:0] = names_here
    with open(os.path.join(out, "main.c"), "w") as f:
        f.write("int main(void) { return 0; }\n")
    project = {
        "version": 0.2,
        "moduleName": "big",
        "options": {"warnings": "all", "targetType": "executable", "targetFileName": "big",
                    "targetDirectory": "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)",
                    "objectsDirectory": "obj/$(CONFIG).$(PLATFORM)$(COMPILER_SUFFIX)$(DEBUG_SUFFIX)",
                    "console": True},
        "configurations": [{"name": "Debug", "options": {"debug": True, "optimization": "none"}},
                           {"name": "Release", "options": {"optimization": "speed"}}],
        "files": ["main.c"] + tree,
    }
    with open(os.path.join(out, "big.vpj"), "w") as f:
        json.dump(project, f, indent=1)
    write_peer_project(out, paths)
    deep = deep or folder_paths[-1][0]
    opened = ('    openedFiles: [ { path: "%s", state: opened, lineNumber: 1, position: 0,'
              ' scroll: { x: 0, y: 0 }, modified: 1893456000 } ],\n' % deep) if reveal else ""
    with open(os.path.join(out, "big.vws"), "w") as f:
        f.write('{\n  format: "Vardo IDE Workspace File",\n  version: "0.1",\n  workspace: {\n'
                '    name: "big",\n    activeCompiler: "Default",\n    bitDepth: 0,\n'
                '    addedProjects: [ { path: "big.vpj", activeConfig: "Debug" } ],\n'
                + opened + '  },\n}\n')
    print(deep)


if __name__ == "__main__":
    main()
