#!/usr/bin/python3
"""The folders' layers as docs/ARCHITECTURE.md's folder table gives them.

Checks that no source includes from a folder after its own in the table,
that CMakeLists.txt makes the folders' libraries in the table's order and
links each only to libraries before it, that every folder of the tree
holding sources is in the table, and that the README's Layout section
names every folder of the tree.
    layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
faults = []

# The table's rows: | `plan/` | `zant_plan` ... |
table = re.findall(r"^\| `([a-z]+)/` \| `(zant_[a-z]+)`", (root / "docs/ARCHITECTURE.md").read_text(), re.M)
folders = [f for f, _ in table]
library_of = {lib: f for f, lib in table}
if len(folders) < 5:
    sys.exit(f"FAIL: the folder table of docs/ARCHITECTURE.md gave {folders}")
rank = {f: i for i, f in enumerate(folders)}

# 1. Includes.
include = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)
for folder in folders:
    for source in sorted((root / folder).glob("*.[ch]*")):
        for used in include.findall(source.read_text(errors="replace")):
            if used in rank and rank[used] > rank[folder]:
                faults.append(f"{source.relative_to(root)} includes from {used}/, after {folder}/ in the table")

# 2. The libraries of CMakeLists.txt: the table's order, links only before.
made = re.findall(r"^zant_library\((zant_[a-z]+) ([a-z]+)([^)]*)\)", (root / "CMakeLists.txt").read_text(), re.M)
if [d for _, d, _ in made] != folders:
    faults.append(f"CMakeLists.txt makes {[d for _, d, _ in made]}, the table lists {folders}")
for lib, folder, links in made:
    for used in re.findall(r"\bzant_[a-z]+\b", links):
        if used in library_of and rank.get(library_of[used], -1) >= rank.get(folder, -1):
            faults.append(f"{lib} links {used}, which is not before it in the table")

# 3. Every folder of the tree with sources is in the table (those of the
#    tests, benchmarks and fuzz targets aside), and the README names every
#    folder.
aside = {"tests", "bench", "fuzz", "packaging"}
tree = sorted(p.name for p in root.iterdir()
              if p.is_dir() and not p.name.startswith((".", "build")))
for name in tree:
    if name not in rank and name not in aside and any((root / name).glob("*.cpp")):
        faults.append(f"{name}/ holds sources but is not in the folder table")
for name in folders:
    if not (root / name).is_dir():
        faults.append(f"the folder table lists {name}/, which the tree lacks")
readme = (root / "README.md").read_text()
layout = readme[readme.index("## Layout"):]
layout = layout[:layout.find("\n## ", 1)] if "\n## " in layout[1:] else layout
for name in tree:
    if f"`{name}/`" not in layout:
        faults.append(f"README.md's Layout section does not name {name}/")

for f in faults:
    print("FAIL:", f)
if faults:
    sys.exit(1)
print(f"PASS: {len(folders)} folders in order: {' '.join(folders)}")
