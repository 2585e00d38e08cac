"""What the programs show on a console: names and the frames of text boxes as characters.

The programs run with a terminal (a pseudo-terminal) as their output, which wine turns into a
Windows console: what the console then shows reaches the terminal as UTF-8, among the sequences
that place the cursor. Those sequences and the blanks (which a console may draw by moving the
cursor) are left out before the text is compared. Natively the terminal gets the bytes as they are.
"""
import os
import pty
import re
import subprocess
import unittest

from cli_support import IS_WINDOWS_BUILD, RUNNER, WorkFolderTestCase, program_path
from test_arc_tool_cli import build_archive

# A UTF-8 locale, so that wine hands names beyond ASCII over unchanged; its ANSI code page is cp1252.
LOCALE = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}


def shown_on_terminal(name, args, cwd):
    """Runs a program with a terminal as its output and no input; what the terminal shows, as text
    without cursor sequences and blanks."""
    env = dict(os.environ, WINEDEBUG="-all", **LOCALE)
    command = ([RUNNER] if RUNNER else []) + [program_path(name)] + list(args)
    leader, follower = pty.openpty()
    try:
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=follower, stderr=follower,
                                   cwd=cwd, env=env)
    finally:
        os.close(follower)
    shown = b""
    try:
        while True:
            try:
                piece = os.read(leader, 65536)
            except OSError:  # the terminal's last holder closed it
                break
            if not piece:
                break
            shown += piece
    finally:
        os.close(leader)
        process.wait(timeout=120)
    text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", shown).decode("utf-8", "replace")
    return "".join(text.split())


class ConsoleText(WorkFolderTestCase):
    def test_tessary_shows_entry_names_as_characters(self):
        entries = [("st\u00e4ge", 1, b"abc", 3)]
        if IS_WINDOWS_BUILD:
            entries.append((b"m\xe9", 1, b"xyz", 3))  # in the ANSI code page: shown as the file is named
        with open(self.path("d.arc"), "wb") as archive:
            archive.write(build_archive(entries))
        shown = shown_on_terminal("tessary", ["-x", "d.arc"], self.work)
        self.assertIn("Wroted\\st\u00e4ge.00000001(copied)", shown)
        if IS_WINDOWS_BUILD:
            self.assertIn("Wroted\\m\u00e9.00000001(copied)", shown)
        self.assertIn("Extracted%dfiles." % len(entries), shown)

    def test_the_archive_tool_shows_box_frames_and_names_as_characters(self):
        os.mkdir(self.path("st\u00e4ge"))  # a folder name without "." names no archive
        shown = shown_on_terminal("tavrocArchiveTool", ["st\u00e4ge"], self.work)
        self.assertIn("\u2554" + "\u2550" * 60 + "\u2557", shown)
        self.assertIn("\u2551Unabletodeterminesourcefrompath:\u2551\u2551st\u00e4ge\u2551", shown)
        self.assertIn("\u255a" + "\u2550" * 60 + "\u255d", shown)
        self.assertIn("\u2551TAVROCOLLECTIONARCHIVETOOLv0.85\u2551", shown)

    def test_the_manager_shows_box_frames_as_characters(self):
        # Without its tools the manager goes to its end screen with the banner box.
        shown = shown_on_terminal("tavrocModManager", [], self.work)
        self.assertIn("Unabletolocatethenecessaryfile:", shown)
        self.assertIn("\u2554" + "\u2550" * 66 + "\u2557\u2551TAVROCOLLECTIONMODMANAGERv0.6.5.1\u2551", shown)
        self.assertIn("\u255a" + "\u2550" * 66 + "\u255d", shown)


if __name__ == "__main__":
    unittest.main()
