"""Starting the real mod manager in a work folder of its own, with tools and a game stand-in."""
import os
import re
import shutil
import stat
import subprocess
import time

from cli_support import EXE_SUFFIX, IS_WINDOWS_BUILD, RUNNER, WorkFolderTestCase, program_path, run_program

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SEP = "\\" if IS_WINDOWS_BUILD else "/"
UP, DOWN, END, HOME, ENTER, ESCAPE = b"\xe0\x48", b"\xe0\x50", b"\xe0\x4f", b"\xe0\x47", b"\r", b"\x1b"
GAME_EXE = "BrimselVsArdanexArenaAnthology.exe"
REQUIRED = ["tavroc_file_names.cfg", "tessary" + EXE_SUFFIX, "tavrocArchiveTool" + EXE_SUFFIX,
            "7za" + EXE_SUFFIX, "tavroc_files.json"] + (["7za.dll"] if IS_WINDOWS_BUILD else [])


class ModManagerTestCase(WorkFolderTestCase):
    """self.work holds the manager; put_tools() and make_game() fill in the rest."""

    def setUp(self):
        super().setUp()
        self.manager = shutil.copy(program_path("tavrocModManager"), self.work)
        self.tools = self.path("tools")

    def put_tools(self, skip=(), real=()):
        """Empty stand-ins of the required files, except the programs of this build named in
        real ("tessary", "tavrocArchiveTool") and the shipped alias file when "aliases" is in real."""
        for name in REQUIRED:
            if name in skip:
                continue
            stem = name[:-len(EXE_SUFFIX)] if EXE_SUFFIX and name.endswith(EXE_SUFFIX) else name
            os.makedirs(self.tools, exist_ok=True)
            if stem in real:
                shutil.copy(program_path(stem), os.path.join(self.tools, name))
            elif name == "tavroc_file_names.cfg" and "aliases" in real:
                shutil.copy(os.path.join(ROOT, "data", name), self.tools)
            else:
                self.write_file("tools/" + name, "")

    def game_path(self, *parts):
        return self.path("game", *parts)

    def make_game(self, with_exe=True):
        """A game folder stand-in; its executable prints a line that proves it ran."""
        os.makedirs(self.game_path("nativeDX11x64", "arc", "pc"), exist_ok=True)
        if with_exe:
            exe = self.game_path(GAME_EXE)
            if IS_WINDOWS_BUILD:
                shutil.copy(program_path("tessary"), exe)
            else:
                with open(exe, "w") as f:
                    f.write("#!/bin/sh\necho GAME STAND-IN RAN\n")
                os.chmod(exe, os.stat(exe).st_mode | stat.S_IXUSR)
        self.write_file("config.ini", "steam_path=" + self.game_path() + "\n")

    def run_manager(self, keys, env=None, preexec_fn=None):
        result = run_program(self.manager, cwd=self.work, stdin=keys, env=env, preexec_fn=preexec_fn)
        return result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")


def start_waiting_manager(test, folder):
    """Starts a manager of this build in a work folder of its own, made at `folder`, that waits
    until the test ends at its question whether to delete the work folder of the one archive it
    extracts, holding its claim on that folder meanwhile. Returns its process number as the
    programs of this build see it (a Windows one under wine), read from the name of that claim."""
    for name in REQUIRED:
        os.makedirs(os.path.join(folder, "tools"), exist_ok=True)
        open(os.path.join(folder, "tools", name), "wb").close()
    game = os.path.join(folder, "game")
    os.makedirs(os.path.join(game, "nativeDX11x64", "arc", "pc"))
    for name in (GAME_EXE, os.path.join("nativeDX11x64", "arc", "pc", "held.arc")):
        open(os.path.join(game, name), "wb").close()
    with open(os.path.join(folder, "config.ini"), "w") as f:
        f.write("steam_path=" + game + "\n")
    extract = os.path.join(folder, "extract")
    os.makedirs(os.path.join(extract, "held"))
    env = dict(os.environ)
    env.setdefault("WINEDEBUG", "-all")
    manager = shutil.copy(program_path("tavrocModManager"), folder)
    process = subprocess.Popen(([RUNNER] if RUNNER else []) + [manager], cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)

    def end():
        process.stdin.close()  # read as Escape: back to the main menu, and out
        process.wait(timeout=60)
    test.addCleanup(end)
    process.stdin.write(ENTER + ENTER)  # "Extract Steam ARC File", the archive
    process.stdin.flush()
    for _ in range(1200):
        claims = [re.fullmatch(r"\.held\.in-use\.(\d+)\.0\.new", name) for name in os.listdir(extract)]
        claims = [claim for claim in claims if claim]
        if claims:
            return int(claims[0].group(1))
        test.assertIsNone(process.poll(), "the waiting manager ended")
        time.sleep(0.05)
    test.fail("the waiting manager never claimed its work folder")


def run_tool(name, args, cwd):
    """Runs tessary or tavrocArchiveTool of this build; returns its output text."""
    result = run_program(program_path(name), args, cwd=cwd)
    return result.stdout.decode("utf-8", "replace")
