#!/usr/bin/env python3
"""Lays out a ready-made demo install: the mod manager, its tools folder and a small game.

    scripts/make_demo.py [--bin BUILD_BIN_DIR] [--out DEMO_DIR]

The demo folder is made anew each time. Its game folder is a stand-in of the real game's
install folder: an executable that only prints a line, the archive folder and the song folders.
"""
import argparse
import os
import shutil
import stat
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME_EXE = "BrimselVsArdanexArenaAnthology.exe"
GAME_STAND_IN = """#!/bin/sh
echo "This is the demo stand-in of the game. The real game would start here."
"""
PROGRAMS = ["tessary", "tavrocArchiveTool"]


def write(path, data, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    if executable:
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def link_system_program(name, target):
    found = shutil.which(name)
    if found:
        os.symlink(found, target)
    else:
        print(f"warning: {name} is not installed; the demo runs without it", file=sys.stderr)


def make_game(game):
    write(os.path.join(game, GAME_EXE), GAME_STAND_IN, executable=True)
    for folder in (("nativeDX11x64", "arc", "pc"), ("nativeDX11x64", "sound", "bgm", "tavro2", "wav"),
                   ("nativeDX11x64", "sound", "bgm", "sys", "wav")):
        os.makedirs(os.path.join(game, *folder), exist_ok=True)


def make_demo(bin_dir, demo):
    if os.path.lexists(demo):
        shutil.rmtree(demo)
    tools = os.path.join(demo, "tools")
    os.makedirs(tools)
    shutil.copy2(os.path.join(bin_dir, "tavrocModManager"), demo)
    for program in PROGRAMS:
        shutil.copy2(os.path.join(bin_dir, program), tools)
    link_system_program("7za", os.path.join(tools, "7za"))
    link_system_program("ffmpeg", os.path.join(tools, "ffmpeg"))
    for data in ("tavroc_file_names.cfg", "tavroc_files.json"):
        shutil.copy2(os.path.join(ROOT, "data", data), tools)

    game = os.path.join(demo, "game")
    make_game(game)
    write(os.path.join(demo, "config.ini"), "steam_path=" + game + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "default", "bin"))
    parser.add_argument("--out", default=os.path.join(ROOT, "demo"))
    args = parser.parse_args()
    make_demo(os.path.abspath(args.bin), os.path.abspath(args.out))


if __name__ == "__main__":
    main()
