"""tessary's log and a file of the user's named log.txt in the working folder: a run that reads or
writes that file as one of its own writes no log, so the file is neither truncated before it is
read nor mixed with log lines; every other run starts log.txt afresh."""
import os
import unittest

from cli_support import NEWLINE, ToolTestCase, program_path, run_program
from test_arc_tool_cli import build_archive, parse_archive
from test_gmd_converter_cli import FULL_TEXT, GMD_HASH, TEXTS, VARIABLES, gmd_table
from test_tex_dds_converter_cli import pattern, re6_texture

NO_LOG = "log.txt is one of the files of this run, so no log is written.\n"
USERS_FILE = b"the user's own log.txt\r\n"


class UsersFileNamedLogTxt(ToolTestCase):
    TOOL = "tessary"

    def run_in(self, folder, *args):
        result = run_program(program_path("tessary"), list(args), cwd=self.path(*folder.split("/")))
        return result.stdout.decode("latin-1").replace(NEWLINE, "\n")

    def test_an_edited_message_table_text_named_log_txt_is_read_before_anything_is_written(self):
        table = gmd_table(False, TEXTS, VARIABLES)
        self.write_file("t.arc", build_archive([("log", GMD_HASH, table, len(table))]))
        self.run_tool("-x", "-dd", "-gmd", "t.arc", code=0)
        self.assertEqual(self.read_file("t/log.txt"), FULL_TEXT)
        self.write_file("t/log.txt", FULL_TEXT.replace(b"Hello", b"Howdy"))

        out = self.run_in("t", "log.txt")
        self.assertEqual(self.read_file("t/log.gmd"), gmd_table(False, [b"Howdy"] + TEXTS[1:], VARIABLES))
        self.assertEqual(self.read_file("t/log.txt"), FULL_TEXT.replace(b"Hello", b"Howdy"))
        self.assertIn(NO_LOG, out)

    def test_a_texture_named_log_keeps_its_info_text_for_the_way_back(self):
        texture = re6_texture(32, 8, 3, 39, pattern(32 * 8 * 4 + 16 * 4 * 4 + 8 * 2 * 4, 4), False,
                              block=0, texel=4)
        self.write_file("log.tex", texture)
        first = self.run_tool("log.tex", code=1)
        info = self.read_file("log.txt")
        self.assertTrue(info.startswith(b"TEX"), info)

        os.remove(self.path("log.tex"))
        second = self.run_tool("log.dds", code=1)
        self.assertEqual(self.read_file("log.tex"), texture)
        self.assertEqual(self.read_file("log.txt"), info)
        self.assertIn(NO_LOG, first)
        self.assertIn(NO_LOG, second)

    def test_runs_whose_own_file_is_log_txt_and_runs_that_keep_the_log(self):
        archive = build_archive([("n", 1, b"abc", 3)])
        table = gmd_table(False, TEXTS, VARIABLES)
        table_archive = build_archive([("log", GMD_HASH, table, len(table))])

        def packed_names():
            return [entry["name"] for entry in parse_archive(self.read_file("pack.arc"))["entries"]]

        cases = [
            # (what, files before the run, arguments, what the run made: (path, its bytes) or a check,
            #  whether log.txt is one of the run's files)
            ("an archive named log.txt", {"log.txt": archive}, ["-x", "log.txt"], ("log/n.00000001", b"abc"), True),
            ("a file-order text named log.txt", {"pack/a.00000001": b"abc", "log.txt": b"a.00000001\r\n"},
             ["-c", "-txt", "pack", "log.txt"], lambda: self.assertEqual(packed_names(), ["a"]), True),
            ("a message table named log", {"log.gmd": table}, ["log.gmd"],
             ("log.txt", FULL_TEXT), True),
            ("a message table extracted beside its archive as log", {"t.arc": table_archive},
             ["-x", "-noextractdir", "-dd", "-gmd", "t.arc"], ("log.txt", FULL_TEXT), True),
            ("an archive beside log.txt", {"a.arc": archive, "log.txt": USERS_FILE}, ["-x", "a.arc"],
             ("a/n.00000001", b"abc"), False),
            ("a file of an unknown type named log", {"log.xyz": b"data", "log.txt": USERS_FILE}, ["log.xyz"],
             None, False),
        ]
        for what, files, args, made, own in cases:
            with self.subTest(run=what):
                self.setUp()
                for name, data in files.items():
                    self.write_file(name, data)
                out = self.run_tool(*args)
                if callable(made):
                    made()
                elif made:
                    self.assertEqual(self.read_file(made[0]), made[1])
                if own:
                    self.assertIn(NO_LOG, out)
                    if "log.txt" in files:
                        self.assertEqual(self.read_file("log.txt"), files["log.txt"])
                else:
                    self.assertNotIn(NO_LOG, out)
                    self.assertEqual(self.read_file("log.txt").decode("latin-1"), out.replace("\n", "\r\n"))

    def test_a_folder_named_log_txt_stays_and_the_run_goes_on_without_a_log(self):
        os.makedirs(self.path("log.txt", "inside"))
        self.write_file("a.arc", build_archive([("n", 1, b"abc", 3)]))
        out = self.run_tool("-x", "-pc", "a.arc", code=0)
        self.assertIn("Couldn't open log.txt for writing.\n", out)
        self.assertIn("Extracted 1 files.", out)
        self.assertTrue(os.path.isdir(self.path("log.txt", "inside")))
        self.assertEqual(self.read_file("a/n.00000001"), b"abc")


if __name__ == "__main__":
    unittest.main()
