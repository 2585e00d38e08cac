"""config.ini, which the manager rewrites at every start: a rewrite that cannot be completed, or a
second manager started at the same instant, never costs a setting, and the file keeps the form
its editor wrote it in."""
import os
import signal
import subprocess
import sys
import unittest

from cli_support import IS_WINDOWS_BUILD, NEWLINE, RUNNER, file_size_limit, run_program
from manager_support import ESCAPE, GAME_EXE, ModManagerTestCase

# The manager's own layout of the file, as it rewrites it, with the game folder last.
LAYOUT = ["", "# TAVRO COLLECTION MOD MANAGER v0.6.5.1 CONFIG", "",
          "# 'music_path' is the location where your music files are located", "# Example:",
          "# music_path=C:\\Music", "music_path=", "",
          "# The number maximum number of items that will be displayed per page in the menus",
          "# Default: 20 / Minimum Value: 5", "# Example:", "# num_menu_items=40", "num_menu_items=", "",
          "# 'steam_path' is the location of your TAVROC", "# Example:",
          "# steam_path=C:\\Program Files (x86)\\Steam\\steamapps\\common\\BRIMSEL vs. ARDANEX Arena Anthology"]


def rewritten(steam_path):
    """The bytes of config.ini as the manager writes it, the game folder given in bytes."""
    return "".join(line + NEWLINE for line in LAYOUT).encode() + b"steam_path=" + steam_path + NEWLINE.encode()


class SettingsFileTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        self.put_tools()
        self.make_game()

    def start(self, preexec_fn=None):
        """One start that quits at once: its exit status, standard output and error stream."""
        result = run_program(self.manager, cwd=self.work, stdin=ESCAPE, preexec_fn=preexec_fn)
        return (result.returncode, result.stdout.decode("utf-8", "replace").replace("\r\n", "\n"),
                result.stderr.decode("utf-8", "replace").replace("\r\n", "\n"))

    def hidden_files(self):
        return [name for name in os.listdir(self.work) if name.startswith(".")]

    def assert_game_found(self, out):
        self.assertIn("  Run Game\n", out)
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)


class FailedRewrite(SettingsFileTestCase):
    def assert_kept_and_named(self, before, code, out, errors):
        self.assertEqual(self.read_file("config.ini"), before)
        lines = [line for line in errors.split("\n") if line.startswith("Error writing file: config.ini (")]
        self.assertEqual(len(lines), 1, errors)
        self.assertTrue(lines[0].endswith("); the file stays as it was"), lines[0])
        self.assertEqual(code, 1)
        self.assert_game_found(out)  # the menu starts as usual, with the settings as read
        return lines[0]

    @unittest.skipIf(IS_WINDOWS_BUILD, "a file-size limit stops the Linux program itself")
    def test_a_write_that_fails_keeps_the_file_and_names_the_cause(self):
        before = self.read_file("config.ini")
        code, out, errors = self.start(preexec_fn=file_size_limit(256))
        line = self.assert_kept_and_named(before, code, out, errors)
        self.assertIn("(File too large)", line)
        self.assertEqual(self.hidden_files(), [])

    @unittest.skipIf(IS_WINDOWS_BUILD, "a file-size limit stops the Linux program itself")
    def test_a_start_killed_during_the_write_keeps_the_file(self):
        before = self.read_file("config.ini")
        code, out, errors = self.start(preexec_fn=file_size_limit(256, kill=True))
        self.assertEqual(code, -signal.SIGXFSZ, out + errors)
        self.assertEqual(self.read_file("config.ini"), before)
        # The next start takes the stopped one's new file away and rewrites the file.
        code, out, errors = self.start()
        self.assertEqual(code, 1, errors)
        self.assert_game_found(out)
        self.assertEqual(self.hidden_files(), [])
        self.assertEqual(self.read_file("config.ini"), rewritten(os.fsencode(self.game_path())))

    def test_a_full_disk_keeps_the_file_and_names_the_cause(self):
        # The manager's folder lies on a small disk of its own; the program and the game stay outside.
        before = self.read_file("config.ini")
        self.small_disk("disk")
        self.work = self.path("disk")
        self.tools = self.path("tools")
        self.put_tools()
        self.write_file("config.ini", before)
        for folder in ("extract", "backup", "ogg_music/_random", "mods"):
            os.makedirs(self.path(*folder.split("/")), exist_ok=True)
        self.fill(".", 0)
        code, out, errors = self.start()
        line = self.assert_kept_and_named(before, code, out, errors)
        # "No space left on device" on Linux; Windows says the disk is full or lacks space.
        self.assertTrue("space" in line.lower() or "full" in line.lower(), line)
        self.assertEqual(self.hidden_files(), [])


# A helper that each manager of a pair starts through: it says that it is ready, waits until the
# test closes the pipe, which wakes both helpers at once, and then becomes the manager.
AT_THE_SAME_INSTANT = """
import os, sys
ready, go = int(sys.argv[1]), int(sys.argv[2])
os.write(ready, b"r")
os.close(ready)
os.read(go, 1)
os.execv(sys.argv[3], sys.argv[3:])
"""


class TwoManagersAtOnce(SettingsFileTestCase):
    PAIRS = 10 if IS_WINDOWS_BUILD else 40  # each start under wine takes a good part of a second

    def start_pair(self):
        ready_read, ready_write = os.pipe()
        go_read, go_write = os.pipe()
        command = ([RUNNER] if RUNNER else []) + [self.manager]
        managers = []
        try:
            for _ in range(2):
                with open(self.path("keys"), "wb") as keys:
                    keys.write(ESCAPE)
                with open(self.path("keys"), "rb") as keys:
                    managers.append(subprocess.Popen(
                        [sys.executable, "-c", AT_THE_SAME_INSTANT, str(ready_write), str(go_read)] + command,
                        cwd=self.work, stdin=keys, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                        pass_fds=(ready_write, go_read), env=dict(os.environ, WINEDEBUG="-all")))
            os.close(ready_write)
            ready_write = -1
            waiting = 0
            while waiting < 2:
                got = os.read(ready_read, 2 - waiting)
                self.assertTrue(got, "a manager of the pair never started")
                waiting += len(got)
        finally:
            for fd in (ready_read, ready_write, go_read):
                if fd >= 0:
                    os.close(fd)
            os.close(go_write)  # both go on now
        outs = [manager.communicate(timeout=120)[0].decode("utf-8", "replace").replace("\r\n", "\n")
                for manager in managers]
        self.assertEqual([manager.returncode for manager in managers], [1, 1], outs)
        return outs

    def test_both_keep_the_game_folder(self):
        expected = rewritten(os.fsencode(self.game_path()))
        for pair in range(self.PAIRS):
            for out in self.start_pair():
                self.assertIn("[QUIT]", out)
                self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out, "pair %d" % pair)
            self.assertEqual(self.read_file("config.ini"), expected, "pair %d" % pair)
        self.assertEqual(self.hidden_files(), [])


class FormOfTheFile(SettingsFileTestCase):
    def test_the_rewrite_keeps_the_form_the_file_was_read_in(self):
        # A game folder with a letter outside ASCII: "caf\u00e9" in UTF-8, and in the ANSI code page
        # (1252) "caf\xe9", which names the same folder on Windows and a folder of that byte on Linux.
        work = os.fsencode(self.work)
        utf8_game = os.path.join(work, "café".encode())
        ansi_game = os.path.join(work, "café".encode("cp1252") if not IS_WINDOWS_BUILD else "café".encode())
        for game in (utf8_game, ansi_game):
            os.makedirs(os.path.join(game, b"nativeDX11x64"), exist_ok=True)
            with open(os.path.join(game, GAME_EXE.encode()), "wb"):
                pass
        utf8 = rewritten(os.path.join(work, "café".encode()))
        cases = [("UTF-8", utf8),
                 ("UTF-8 with its byte-order mark", b"\xef\xbb\xbf" + utf8),
                 ("ANSI", utf8.decode().encode("cp1252"))]
        for form, text in cases:
            with self.subTest(form=form):
                with open(self.path("config.ini"), "wb") as f:
                    f.write(text)
                code, out, errors = self.start()
                self.assertEqual(code, 1, errors)
                self.assert_game_found(out)
                self.assertEqual(self.read_file("config.ini"), text)


if __name__ == "__main__":
    unittest.main()
