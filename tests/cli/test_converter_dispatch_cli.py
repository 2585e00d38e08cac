"""Which converter tessary runs on a dropped file, and on the entries of an archive it extracts.

The dispatch's own lines ("Single-file mode.", the type and magic messages) and the exit code
are checked exactly. Where a row reaches a converter, the row names the line that converter
writes for the input the row gives it: its first line is told apart from every other
converter's, so a row that reaches the wrong converter fails.
"""
import re
import struct
import unittest

from cli_support import NEWLINE, WorkFolderTestCase, program_path, run_program
from test_arc_tool_cli import build_archive

TESSARY = program_path("tessary")

PREFIX = "RE6 tex format selected.\nSingle-file mode.\n"


TEX_TO_DDS = "(?:%s|%s)" % (re.escape("Unrecognized DDS format 0xFF with t.tex.\n"),
                            re.escape("Error: Texture t.tex is shorter than its header.\n"))
TEX_TO_TGA = re.escape("Error: Unrecognized texture format detected. Type is 255. File is t. TGA conversion failed.\n")
# Without its info text an image is not packed, and that is said.
DDS_TO_TEX = re.escape("Warning: a.dds has no info text a.txt beside it, so it is not packed; the texture stays as it "
                       "was.\n")
TGA_TO_TEX = re.escape("Warning: g.tga has no info text g.txt beside it, so it is not packed; the texture stays as it "
                       "was.\n")


def xfs_to_text(name):
    return re.escape("Error: Unrecognized XFS version 0 in file %s\n" % name)


def itl_to_text(name):
    return re.escape("Wrote %s.txt\n" % name)


# Resources of each magic, made so that a built converter writes a known line for them.
LE_TEX = b"TEX\0" + b"\0" * 8 + b"\xff" * 4 + b"\0" * 16     # type 0xFF: no DDS kind
BE_TEX = b"\0XET" + b"\xff" * 60                             # type 0xFF: no xbox format
XFS = b"XFS\0" + b"\0" * 12                                  # version 0: not an XFS version
ITL = b"ITL2" + b"\0" * 20                                   # no items
GMD = b"GMD\0" + struct.pack("<IIIIIIIII", 0x10201, 1, 0, 0, 0, 1, 0, 2, 7) + b"TextWeb\0" + b"a\0"
GMD_TEXT = b"GMD\r\nLANGUAGE=English\r\nVERSION=66049\r\n\r\nTEXT0000=a"

# name, bytes, options, exit code, expected output (a regular expression over all of it)
SINGLE_FILE_ROWS = [
    ("data.bin", b"abcd", [], 1, PREFIX + "Could not determine compatible file type.\n"),
    ("n.txt", b"GMD\n", [], 1, PREFIX + "Could not determine compatible file type.\n"),
    ("m.gmd", GMD, [], 1, PREFIX + re.escape("Wrote m.txt\n")),
    ("M.GMD", GMD, [], 1, PREFIX + re.escape("Wrote M.txt\n")),
    ("my.folder/msgs.Gmd", GMD, [], 1, PREFIX + re.escape("Wrote my.folder/msgs.txt\n")),
    ("t.gmd", XFS, [], 1, PREFIX + re.escape("t is not a valid GMD file. Skipping text conversion.\n")),
    ("m.txt", GMD_TEXT, [], 1, PREFIX + re.escape("Recreated m.gmd from text file.\n")),
    ("M.TXT", GMD_TEXT, [], 1, PREFIX + re.escape("Recreated M.gmd from text file.\n")),
    ("t.tex", LE_TEX, [], 1, PREFIX + TEX_TO_DDS),
    ("t.TEX", LE_TEX, [], 1, PREFIX + TEX_TO_DDS),
    ("t.tex", LE_TEX, ["-xbox"], 1, PREFIX + TEX_TO_DDS),
    ("t.tex", LE_TEX, ["-ps3"], 1, PREFIX + TEX_TO_DDS),
    ("t.tex", LE_TEX, ["-3ds"], 1, PREFIX + TEX_TO_DDS),
    ("t.tex", BE_TEX, [], 1, PREFIX + TEX_TO_TGA),
    ("t.tex", BE_TEX, ["-pc"], 1, PREFIX + TEX_TO_TGA),
    ("t.tex", BE_TEX, ["-3ds"], 1, PREFIX + TEX_TO_TGA),
    ("t.tex", BE_TEX, ["-xbox"], 1, PREFIX + TEX_TO_TGA),
    ("t.tex", BE_TEX, ["-ps3"], 1, PREFIX + TEX_TO_DDS),
    ("t.tex", b"DDS " + LE_TEX, [], 1, PREFIX + "This is not a valid TEX file.\n"),
    ("t.tex", b"TE", [], 1, PREFIX + "This is not a valid TEX file.\n"),
    ("a.dds", b"DDS " + b"\0" * 124, [], 1, PREFIX + DDS_TO_TEX),
    ("a.DDS", b"DDS " + b"\0" * 124, ["-ps3"], 1, PREFIX + DDS_TO_TEX),
    ("g.tga", b"\0" * 18, [], 1, PREFIX + TGA_TO_TEX),
    ("x.xfs", XFS, [], 1, PREFIX + xfs_to_text("x")),
    ("x.XFS", XFS, ["-xbox"], 1, PREFIX + xfs_to_text("x")),
    ("x.bin", XFS, [], 1, PREFIX + xfs_to_text("x")),
    ("noext", XFS, [], 1, PREFIX + xfs_to_text("noext")),
    ("my.folder/thing", XFS, [], 1, PREFIX + xfs_to_text("my.folder/thing")),
    ("p.pla", b"PLA\0rest", [], 1, PREFIX),
    ("p.PLA", b"PLB\0rest", [], 1, PREFIX + "This is not a valid PLA file.\n"),
    ("s.spkg", b"anything", [], 1, PREFIX),
    ("i.itl", ITL, [], 1, PREFIX + itl_to_text("i")),
    ("i.ITL", ITL[:23], [], 1, PREFIX + "Error: Size or magic is not correct for ITL file.\n"),
    ("e.itl", b"", [], 1, PREFIX + "Error: Size or magic is not correct for ITL file.\n"),
]


class DispatchTestCase(WorkFolderTestCase):
    def run_tool(self, *args):
        result = run_program(TESSARY, list(args), cwd=self.work)
        return result.returncode, result.stdout.decode("latin-1").replace(NEWLINE, "\n")


class SingleFileDispatch(DispatchTestCase):
    def test_each_type_magic_and_platform_switch(self):
        for name, data, options, code, expected in SINGLE_FILE_ROWS:
            with self.subTest(name=name, options=options, magic=data[:4]):
                self.write_file(name, data)
                got_code, out = self.run_tool(*options, name)
                self.assertEqual(got_code, code, out)
                self.assertRegex(out, "^" + expected + r"\Z")

    def test_a_gmd_and_its_text_go_back_and_forth_beside_the_file(self):
        self.write_file("my.folder/msgs.gmd", GMD)
        self.run_tool("my.folder/msgs.gmd")
        self.assertEqual(self.read_file("my.folder/msgs.txt"), GMD_TEXT)
        self.write_file("my.folder/msgs.gmd", b"old")
        code, out = self.run_tool("my.folder/msgs.txt")
        self.assertEqual((code, out), (1, PREFIX + "Recreated my.folder/msgs.gmd from text file.\n"))
        self.assertEqual(self.read_file("my.folder/msgs.gmd"), GMD)

    def test_archives_and_folders_are_not_single_files(self):
        empty_archive = b"ARC\0" + struct.pack("<HH", 7, 0)
        for name in ("a.arc", "B.ARC"):
            with self.subTest(name=name):
                self.write_file(name, empty_archive)
                code, out = self.run_tool(name)
                self.assertEqual(code, 0, out)
                self.assertNotIn("Single-file mode.", out)
                self.assertIn("No platform was defined. Going with default: pc.\nLittle endian ARC detected.\n", out)
        self.write_file("folder.v2/f.00000001", b"data")
        code, out = self.run_tool("folder.v2")
        self.assertEqual(code, 0, out)
        self.assertNotIn("Single-file mode.", out)
        self.assertIn("folder.v2.arc created with 1 files.", out)


class ExtractionDispatch(DispatchTestCase):
    """Entries of a pc archive with every switch on; the first matching row decides."""
    ENTRIES = [  # name, type hash, data
        ("gmd_with_xfs_magic", 0x242BB29A, XFS),  # "gmd" with -dd: the GMD row, not the XFS one
        ("short_itl", 0x157388D3, ITL[:20]),
        ("model", 0x58A15856, b"MOD\0" + b"\0" * 60),
        ("magic_xfs", 0x00000001, XFS),  # no table mapping: decided by the magic
        ("tiny", 0x00000002, b"XF"),  # too short for a magic
    ]

    def extract(self, platform, *options):
        self.write_file("a.arc", build_archive([(n, h, d, len(d)) for n, h, d in self.ENTRIES], platform))
        return self.run_tool("-x", platform, "-gmd", "-tex", "-xfs", "-lot", "-mod", "-itl", "-pla",
                             *options, "a.arc")

    def test_first_matching_row_decides_and_raw_entries_are_written(self):
        code, out = self.extract("-pc", "-dd")
        self.assertEqual(code, 0, out)
        self.assertIn("gmd_with_xfs_magic is not a valid GMD file. Skipping text conversion.\n", out)
        self.assertIn("Error: Size or magic is not correct for ITL file.\n", out)
        self.assertRegex(out, xfs_to_text("magic_xfs"))
        self.assertEqual(out.count("XFS"), 1, out)  # only the entry decided by its magic
        files = self.tree("a")
        self.assertEqual(files["gmd_with_xfs_magic.gmd"], XFS)
        self.assertEqual(files["tiny.00000002"], b"XF")
        self.assertEqual(files["short_itl.itl"], ITL[:20])
        self.assertEqual(len([f for f in files if not f.endswith(".txt")]), 5)
        self.assertEqual(len(self.lines_naming_the_model(out)), 1, out)

    def test_mod_and_itl_rows_only_on_pc(self):
        code, out = self.extract("-ps3", "-dd")
        self.assertEqual(code, 0, out)
        self.assertNotIn("ITL", out)
        self.assertEqual(self.lines_naming_the_model(out), [])
        self.assertRegex(out, xfs_to_text("magic_xfs"))

    @staticmethod
    def lines_naming_the_model(out):
        """Lines that the MOD converter writes for the entry "model"."""
        return [line for line in out.splitlines()
                if "model" in line and not line.startswith("Wrote a\\model.mod ")]


if __name__ == "__main__":
    unittest.main()
