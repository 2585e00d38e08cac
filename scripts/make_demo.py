#!/usr/bin/env python3
"""Lays out a ready-made demo install: the mod manager, its tools folder and a small game.

    scripts/make_demo.py [--bin BUILD_BIN_DIR] [--out DEMO_DIR]

The demo folder is made anew each time. README.md lies beside the manager and beside the
archive tools in tools/, where the programs' end screens send their users. The game folder is a
stand-in of the real game's install folder: an executable that only prints a line, archives made
by our own tools, and the song folders.
With FFmpeg installed, the song folders hold short tones named like the game's songs, and the
demo gets music to convert (a few files and a DC mix of ADX tracks) and a small pool for random
music. FFmpeg makes every sound from tones, bit-exact, so the same FFmpeg makes the same files.
"""
import argparse
import os
import shutil
import stat
import subprocess
import sys

import demo_archives

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GAME_EXE = "BrimselVsArdanexArenaAnthology.exe"
GAME_STAND_IN = """#!/bin/sh
echo "This is the demo stand-in of the game. The real game would start here."
"""
PROGRAMS = ["tessary", "tavrocArchiveTool"]
BGM = ("nativeDX11x64", "sound", "bgm")
TAVRO2_SONGS = ["s000", "s010", "s020", "s030", "s040", "s050", "s060", "s070", "s080", "s090", "s0a0",
                "s0b0", "selc", "capl", "cont", "here", "menu", "open", "over", "rank", "staf", "wins"]
SYSTEM_SONGS = ["cyt_ending", "cyt_gallery", "cyt_result", "cyt_select", "cyt_title"]
ADX = ["-c:a", "adpcm_adx", "-f", "adx"]
VORBIS = ["-c:a", "libvorbis", "-qscale:a", "0", "-f", "ogg"]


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
    for folder in (("nativeDX11x64", "arc", "pc"), BGM + ("tavro2", "wav"), BGM + ("sys", "wav")):
        os.makedirs(os.path.join(game, *folder), exist_ok=True)


def sounds():
    """(path below the demo folder, seconds, FFmpeg output options) of every sound of the demo."""
    game_songs = [(os.path.join("game", *BGM, "tavro2", "wav", name + ".sngw"), 1, VORBIS) for name in TAVRO2_SONGS]
    game_songs += [(os.path.join("game", *BGM, "sys", "wav", name + ".sngw"), 1, VORBIS) for name in SYSTEM_SONGS]
    music = [
        (os.path.join("music", "Demo Album", "01 Morning Tones.mp3"), 2, ["-c:a", "libmp3lame", "-b:a", "64k"]),
        (os.path.join("music", "Demo Album", "02 Evening Tones.wav"), 2, ["-c:a", "pcm_s16le"]),
        (os.path.join("music", "Demo DC Mix", "ADX_S000.BIN"), 2, ADX),
        (os.path.join("music", "Demo DC Mix", "ADX_S010.BIN"), 2, ADX),
        (os.path.join("music", "Demo DC Mix", "ADX_WINS.BIN"), 2, ADX),
    ]
    pool = [(os.path.join("ogg_music", "_random", "Pool Tone %d.ogg" % n), 1, VORBIS) for n in (1, 2, 3)]
    return game_songs + music + pool


def make_sounds(demo, ffmpeg):
    """Writes every sound with one FFmpeg run: a sine tone of its own pitch for each file."""
    command = [ffmpeg, "-hide_banner", "-v", "error", "-y"]
    listed = sounds()
    for index, (_, seconds, _) in enumerate(listed):
        command += ["-f", "lavfi", "-i", "sine=frequency=%d:duration=%d:sample_rate=44100" % (220 + 20 * index, seconds)]
    for index, (path, _, options) in enumerate(listed):
        target = os.path.join(demo, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        command += ["-map", "%d:a" % index, *options, "-fflags", "+bitexact", "-flags:a", "+bitexact", target]
    subprocess.run(command, check=True)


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
    for folder in (demo, tools):
        shutil.copy2(os.path.join(ROOT, "README.md"), folder)

    game = os.path.join(demo, "game")
    make_game(game)
    demo_archives.make_archives(tools, os.path.join(game, "nativeDX11x64", "arc", "pc"))
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg:
        make_sounds(demo, ffmpeg)
    write(os.path.join(demo, "config.ini"), "steam_path=" + game + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=os.path.join(ROOT, "build", "default", "bin"))
    parser.add_argument("--out", default=os.path.join(ROOT, "demo"))
    args = parser.parse_args()
    make_demo(os.path.abspath(args.bin), os.path.abspath(args.out))


if __name__ == "__main__":
    main()
