#!/usr/bin/env python3
"""Writes the file list of a folder tree in the game file list format (tavroc_files.json).

    scripts/write_file_list.py FOLDER OUTPUT

Members are the files' paths relative to the folder with "\\" separators, sorted by their
bytes, each with its MD5 digest and size; indent 3, CR LF line ends, a final line break.
"""
import hashlib
import json
import os
import sys


def file_list_text(folder):
    entries = {}
    for parent, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                data = f.read()
            key = os.path.relpath(path, folder).replace(os.sep, "\\")
            entries[key] = {"md5": hashlib.md5(data).hexdigest(), "size": len(data)}
    if not entries:
        return "null\r\n"
    ordered = dict(sorted(entries.items(), key=lambda item: item[0].encode()))
    return json.dumps(ordered, indent=3, ensure_ascii=False).replace("\n", "\r\n") + "\r\n"


if __name__ == "__main__":
    with open(sys.argv[2], "wb") as out:
        out.write(file_list_text(sys.argv[1]).encode())
