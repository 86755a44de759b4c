#!/usr/bin/env python3
"""Checks the layering of the source tree: every folder is one CMake target,
and a target includes only headers of its own folder and of the folders
below it in LAYERS (the foundation first). An include of a folder above, or
of a folder that is not in LAYERS, is reported with its file and line.

Usage: check-layering.py [SOURCE_ROOT]   (default: the repository root)
Exit status: 0 when the layering holds, 1 otherwise.
"""

import os
import re
import sys

# From the bottom up; a folder may include its own headers and those of the
# folders before it.
LAYERS = [
    "common/base",       # values, errors, formatting, text, settings, redirection
    "common/data",       # the dataset layer
    "common/logging",    # the structured logger
    "common/recomp",     # dataset helpers, CSV writer
    "common/binder",     # the mapping engine
    "xmlrpc",            # the XML-RPC client over HTTPS
    "common/timeclock",  # the timeclock import file
    "common/tavapi",     # the payroll server's API, session, company data cache
    "common",            # the timeclock import run
    "common/gui",        # the windows every client of the API shares
    "app/aloha",         # the Aloha export files
    "app/journal",       # the import journal
    "app/team",          # the team database (PostgreSQL)
    "app",               # the import logic
    "app/commands",      # the commands without the window
    "app/gui",           # the program's window
]
# The executable's own start may include anything.
TOP_FILES = {"app/main.cpp"}
SOURCE_ENDINGS = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    return os.path.dirname(path).replace(os.sep, "/")


def check(root):
    rank = {folder: i for i, folder in enumerate(LAYERS)}
    problems = []
    files = 0
    for folder in LAYERS:
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith(SOURCE_ENDINGS):
                continue
            path = folder + "/" + name
            if path in TOP_FILES:
                continue
            files += 1
            with open(os.path.join(root, path), encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match or "/" not in match.group(1):
                        continue  # a header beside the file, or a generated form
                    included = match.group(1)
                    target = folder_of(included)
                    if not included.startswith(("common/", "app/", "xmlrpc/")):
                        continue  # not the program's own
                    if target not in rank:
                        problems.append(f"{path}:{number}: includes {included} from {target}/, which is no layer")
                    elif rank[target] > rank[folder]:
                        problems.append(f"{path}:{number}: {folder}/ includes {included} from {target}/, a layer above it")
    return files, problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    files, problems = check(root)
    for problem in problems:
        print(problem)
    if files == 0:
        print("no source files found under " + root)
        return 1
    print(f"{files} files checked, {len(problems)} includes against the layering")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
