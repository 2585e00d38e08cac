"""Inputs that are no regular file, through the real programs: a pipe (or a folder, a device)
where tessary or tavrocArchiveTool reads a file never makes a run wait for a writer that never
comes, and is named in a line; a file given alone that cannot be read says so instead of being
taken for a folder to pack.

Pipes are made on Linux and the runs as another user are made there too: the Windows build under
wine skips them."""
import os
import shutil
import subprocess
import unittest

from cli_support import IS_WINDOWS_BUILD, WorkFolderTestCase, program_path, run_program
from test_afs_tool_cli import USAGE, end_screen, plain_ibis
from test_arc_tool_cli import TessaryTestCase, build_archive, parse_archive

# A run that meets a pipe ends at once; one that waits for a writer is stopped after this.
WAIT_LIMIT = 30
NOBODY = 65534


def not_regular(path):
    return "Error: %s is not a regular file. Skipping it.\n" % path


@unittest.skipIf(IS_WINDOWS_BUILD, "pipes are made on Linux, where wine does not show them as such")
class PipesWhereTessaryReads(TessaryTestCase):
    def run_briefly(self, *args):
        """Runs tessary; fails the test (instead of waiting) when the run does not end."""
        try:
            result = run_program(program_path("tessary"), list(args), cwd=self.work, timeout=WAIT_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("tessary %s still waited after %i s" % (" ".join(args), WAIT_LIMIT))
        return result.returncode, result.stdout.decode("latin-1")

    def packed_names(self):
        return [entry["name"] for entry in parse_archive(self.read_file("a.arc"))["entries"]]

    def test_a_pipe_given_as_the_archive_or_alone_is_named_and_nothing_is_written(self):
        rows = [  # arguments, exit code
            (["-x", "-pc", "-txt", "p.arc"], 0),
            (["-l", "p.arc"], 0),
            (["p.arc"], 1),
            (["p.gmd"], 1),
            (["p"], 1),
            (["log.txt"], 1),  # no log is opened over it, which would wait for a reader
        ]
        for args, code in rows:
            with self.subTest(args=args):
                self.setUp()
                os.mkfifo(self.path(args[-1]))
                got, out = self.run_briefly(*args)
                self.assertEqual(got, code, out)
                self.assertIn(not_regular(args[-1]), out)
                self.assertNotIn("FindFirstFile", out)
                self.assertNotIn("Couldn't open", out)
                self.assertEqual(sorted(os.listdir(self.work)), sorted({args[-1], "log.txt"}))

    def test_a_pipe_as_the_file_order_text_stops_packing_at_once(self):
        self.write_file("a/x.00000001", b"x")
        self.write_file("a.arc", b"the player's archive")
        for args in (["-c", "-pc", "-txt", "a"], ["-c", "-pc", "-txt", "a", "order.txt"]):
            with self.subTest(args=args):
                text = "a.arc.txt" if len(args) == 4 else args[-1]
                os.mkfifo(self.path(text))
                code, out = self.run_briefly(*args)
                self.assertEqual(code, 0, out)
                self.assertIn(not_regular(text), out)
                self.assertNotIn("created", out)
                self.assertEqual(self.read_file("a.arc"), b"the player's archive")
                os.remove(self.path(text))

    def test_a_pipe_in_a_packed_folder_is_left_out_with_a_line(self):
        for use_text in (False, True):
            with self.subTest(file_order_text=use_text):
                self.setUp()
                self.write_file("a/x.00000001", b"first")
                self.write_file("a/z.00000001", b"last")
                os.mkfifo(self.path("a", "p.00000001"))
                if use_text:
                    self.write_file("a.arc.txt", "x.00000001\r\np.00000001\r\nz.00000001\r\n")
                code, out = self.run_briefly("-c", "-pc", *(["-txt"] if use_text else []), "a")
                self.assertEqual(code, 0, out)
                self.assertIn(not_regular("a\\p.00000001"), out)
                self.assertNotIn("bytes an entry can hold", out)
                self.assertIn("a.arc created with 2 files", out)
                self.assertEqual(self.packed_names(), ["x", "z"])

    def test_a_pipe_as_the_key_file_beside_the_program_is_named(self):
        # A copy of the program, so that the key file beside it is this test's.
        program = self.path("bin", "tessary")
        os.makedirs(os.path.dirname(program))
        shutil.copy2(program_path("tessary"), program)
        os.mkfifo(self.path("bin", "tessary_key.txt"))
        self.write_file("e.arc", build_archive([("x", 1, b"abc", 3)], encipher=True))
        try:
            result = run_program(program, ["-x", "-pc", "e.arc"], cwd=self.work, timeout=WAIT_LIMIT,
                                 env={"TESSARY_ARC_KEY": ""})
        except subprocess.TimeoutExpired:
            self.fail("tessary still waited after %i s" % WAIT_LIMIT)
        out = result.stdout.decode("latin-1")
        self.assertIn(not_regular(self.path("bin", "tessary_key.txt")), out)
        self.assertIn("Error: Enciphered archives need the archive key", out)
        self.assertFalse(os.path.exists(self.path("e")))

    def test_a_device_reached_through_a_link_is_refused_like_a_pipe(self):
        os.symlink("/dev/zero", self.path("z.arc"))
        code, out = self.run_briefly("-x", "-pc", "z.arc")
        self.assertEqual(code, 0, out)
        self.assertIn(not_regular("z.arc"), out)
        self.assertFalse(os.path.exists(self.path("z")))


def as_nobody():
    """A preexec_fn that runs the program as the user nobody, whom file permissions hold back."""
    def apply():
        os.setgid(NOBODY)
        os.setuid(NOBODY)
    return apply


@unittest.skipIf(IS_WINDOWS_BUILD, "file permissions are tried on Linux; under wine the user is the Linux one")
class UnreadableFileGivenAlone(TessaryTestCase):
    def runner_held_back_by_permissions(self):
        """A preexec_fn for a run that file permissions hold back (None: this user is held back)."""
        if os.geteuid() != 0:
            return None
        os.chmod(self.work, 0o777)  # the run writes its log here
        try:
            probe = run_program(program_path("tessary"), ["-h"], cwd=self.work, preexec_fn=as_nobody())
        except (subprocess.SubprocessError, OSError) as error:
            self.skipTest("the program cannot run as the user nobody here: %s" % error)
        if probe.returncode != 0:
            self.skipTest("the program cannot run as the user nobody here")
        return as_nobody()

    def test_a_file_that_cannot_be_read_is_named_with_the_cause(self):
        runner = self.runner_held_back_by_permissions()
        for name in ("t.gmd", "notes.arc", "data.bin"):
            with self.subTest(name=name):
                path = self.write_file(name, b"GMD\0 the user's file")
                os.chmod(path, 0o200)
                result = run_program(program_path("tessary"), [name], cwd=self.work, preexec_fn=runner)
                out = result.stdout.decode("latin-1")
                self.assertEqual(result.returncode, 1, out)
                self.assertIn("Error: Couldn't read %s: Permission denied\n" % name, out)
                self.assertNotIn("FindFirstFile", out)
                self.assertNotIn("No platform was defined", out)
                os.remove(path)


@unittest.skipIf(IS_WINDOWS_BUILD, "pipes are made on Linux, where wine does not show them as such")
class PipesWhereTheArchiveToolReads(WorkFolderTestCase):
    def run_briefly(self, *args):
        try:
            result = run_program(program_path("tavrocArchiveTool"), list(args), cwd=self.work, timeout=WAIT_LIMIT)
        except subprocess.TimeoutExpired:
            self.fail("tavrocArchiveTool %s still waited after %i s" % (" ".join(args), WAIT_LIMIT))
        self.assertEqual(result.returncode, 1, result.stdout)
        return result.stdout

    def test_a_pipe_as_the_alias_file_is_named_and_passed_over(self):
        os.mkfifo(self.path("tavroc_file_names.cfg"))
        self.write_file("st01.bin", plain_ibis(b"abc"))
        out = self.run_briefly("st01.bin", "out", "-Q")
        self.assertIn(b"Error: tavroc_file_names.cfg is not a regular file. Skipping it.", out)
        self.assertIn(b" ... EXTRACTED: 1 ST01 FILE(S) TO out ... ", out)
        self.assertEqual(self.tree("out"), {"F000.BIN": b"abc"})

    def test_a_pipe_as_the_archive_or_a_member_ends_the_run_with_its_message(self):
        os.mkfifo(self.path("st01.bin"))
        self.assertEqual(self.run_briefly("st01.bin", "out", "-Q"), end_screen(USAGE))
        self.write_file("st01.abc.dir/F000.BIN", b"abc")
        os.mkfifo(self.path("st01.abc.dir", "F001.BIN"))
        member = os.path.join("st01.abc.dir", "F001.BIN")
        self.assertEqual(self.run_briefly("st01.abc.dir", "out.bin", "-Q"),
                         end_screen(["Error reading file: ", member]))
        self.assertFalse(os.path.exists(self.path("out.bin")))


if __name__ == "__main__":
    unittest.main()
