"""GMD message tables through tessary: extraction with "-gmd" writes the text beside the raw entry,
packing with "-gmd" turns the edited text back into the table inside the new archive.

Tables and texts are built here with Python's struct, independently of the tool.
"""
import struct
import unittest
import zlib

from cli_support import ToolTestCase
from test_arc_tool_cli import build_archive, parse_archive

GMD_HASH = 0x242BB29A  # "gmd" in the "-dd" table
OTHER_HASH = 0x00000010


def gmd_table(big, texts, variables=(), version=0x10302, language=1):
    """A table of version 0x10201 or 0x10302; variables are (number, value, name) rows."""
    order = ">" if big else "<"
    names = b"".join(name + b"\0" for _, _, name in variables)
    text_block = b"".join(text + b"\0" for text in texts)
    header = struct.pack(order + "IIIIIIIIII", 0x444D47, version, language, 0, 0, len(variables), len(texts),
                         len(names), len(text_block), 7) + b"TextWeb\0"
    pairs = b"".join(struct.pack(order + "II", number, value) for number, value, _ in variables)
    return header + pairs + names + text_block


VARIABLES = [(3, 100, b"alpha"), (5, 7, b"beta")]
TEXTS = [b"Hello", b"two\r\nlines"]
FULL_TEXT = (b"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\n"
             b"\r\nVAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\nVAR0005=beta\r\n"
             b"\r\nTEXT0000=Hello\r\nTEXT0001=two\r\nlines")
SIMPLE_TEXT = (b"\r\nVAR0003=100\r\nVAR0005=7\r\nVAR0003=alpha\r\nVAR0005=beta\r\n"
               b"TEXT=Hello\r\n\r\nTEXT=two\r\nlines")

# GMD fields are reversed on every platform but pc, also on 3ds, whose archives are little-endian.
PLATFORMS = {"-pc": False, "-ps3": True, "-3ds": True}


class GmdArchiveTests(ToolTestCase):
    TOOL = "tessary"

    def run_tool(self, *args):
        return super().run_tool(*args, code=0)

    def make_archive(self, platform):
        table = gmd_table(PLATFORMS[platform], TEXTS, VARIABLES)
        self.write_file("a.arc", build_archive([("msg\\m", GMD_HASH, table, len(table)),
                                                ("other", OTHER_HASH, b"GMD\0data", 8)], platform))
        return table

    def packed_entries(self, platform):
        entries = {}
        for entry in parse_archive(self.read_file("a.arc"), platform)["entries"]:
            data = entry["data"]
            entries[entry["name"]] = zlib.decompress(data) if len(data) != entry["real"] else data
        return entries

    def test_extraction_writes_the_text_beside_the_raw_entry(self):
        for platform in PLATFORMS:
            with self.subTest(platform=platform):
                table = self.make_archive(platform)
                out = self.run_tool("-x", platform, "-dd", "-gmd", "a.arc")
                self.assertIn("Wrote a\\msg\\m.txt\nWrote a\\msg\\m.gmd (copied)\n", out)
                self.assertEqual(self.tree("a"), {"msg/m.gmd": table, "msg/m.txt": FULL_TEXT,
                                                  "other.00000010": b"GMD\0data"})

    def test_simple_text_and_no_text_without_the_switch(self):
        self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-gmd", "-simplegmd", "a.arc")
        self.assertEqual(self.read_file("a/msg/m.txt"), SIMPLE_TEXT)
        self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-noextractdir", "a.arc")
        self.assertNotIn("m.txt", self.tree("msg"))

    def test_table_in_the_wrong_byte_order_is_skipped_and_still_extracted(self):
        table = gmd_table(True, TEXTS)
        self.write_file("a.arc", build_archive([("m", GMD_HASH, table, len(table))], "-pc"))
        out = self.run_tool("-x", "-pc", "-dd", "-gmd", "a.arc")
        self.assertIn("m is not a valid GMD file. Skipping text conversion.\nWrote a\\m.gmd (copied)\n", out)
        self.assertEqual(self.tree("a"), {"m.gmd": table})

    def test_packing_turns_the_edited_text_into_the_table_and_counts_it(self):
        for platform, big in PLATFORMS.items():
            with self.subTest(platform=platform):
                self.make_archive(platform)
                self.run_tool("-x", platform, "-dd", "-txt", "-gmd", "a.arc")
                edited = FULL_TEXT.replace(b"TEXT0000=Hello", b"TEXT0000=Goodbye\r\nfor now")
                self.write_file("a/msg/m.txt", edited)
                out = self.run_tool("-c", platform, "-dd", "-txt", "-gmd", "a", "a.arc.txt")
                self.assertIn("Recreated a\\msg\\m.gmd from text file.\n", out)
                self.assertTrue(out.endswith("Used file order from text file.\n"
                                             "1 GMD files recreated from text files.\n"), out)
                expected = gmd_table(big, [b"Goodbye\r\nfor now", TEXTS[1]], VARIABLES)
                self.assertEqual(self.read_file("a/msg/m.gmd"), expected)
                self.assertEqual(self.packed_entries(platform), {"msg\\m": expected, "other": b"GMD\0data"})

    def test_unedited_round_trip_gives_back_every_table_byte_for_byte(self):
        tables = {  # entry name: (texts, variables)
            "falling": ([b"t"], [(5, 50, b"five"), (3, 30, b"three")]),
            "repeating": ([b"t"], [(3, 1, b"a"), (3, 2, b"b"), (1, 3, b"c"), (3, 4, b"d")]),
            "line ends": ([b"lone\nLF", b"lone\rCR", b"ends in CR\r", b"\n", b"mixed\r\n\n\r", b"last\r\n"],
                          [(1, 1, b"name with\rCR")]),
            "last LF": ([b"a", b"ends in LF\n"], []),
        }
        for platform, big in PLATFORMS.items():
            with self.subTest(platform=platform):
                originals = {name: gmd_table(big, texts, variables) for name, (texts, variables) in tables.items()}
                self.write_file("a.arc", build_archive(
                    [(name, GMD_HASH, table, len(table)) for name, table in originals.items()], platform))
                out = self.run_tool("-x", platform, "-dd", "-txt", "-gmd", "a.arc")
                self.assertNotIn("Warning", out)
                out = self.run_tool("-c", platform, "-dd", "-txt", "-gmd", "a", "a.arc.txt")
                self.assertIn("4 GMD files recreated from text files.\n", out)
                self.assertEqual(self.packed_entries(platform), originals)

    def test_a_text_the_text_file_cannot_carry_is_named_at_extraction(self):
        table = gmd_table(False, [b"fine", b"x\r\nTEXT0002=y"], [(7, 1, b"two\nlines")])
        self.write_file("a.arc", build_archive([("m", GMD_HASH, table, len(table))], "-pc"))
        out = self.run_tool("-x", "-pc", "-dd", "-gmd", "a.arc")
        self.assertIn("Warning: The name of VAR0007 in m holds a line break; a GMD rebuilt from its text will end "
                      "the name there.\n"
                      "Warning: TEXT0001 of m holds a line that reads as the start of a new text; a GMD rebuilt "
                      "from its text will split it there.\n"
                      "Wrote a\\m.txt\n", out)
        self.assertEqual(self.read_file("a/m.gmd"), table)

    def test_single_files_round_trip(self):
        table = gmd_table(False, [b"a\nb", b"c\r\n"], [(2, 0, b"x"), (2, 1, b"y")])
        self.write_file("m.gmd", table)
        self.assertIn("Wrote m.txt\n", super().run_tool("m.gmd", code=1))
        self.write_file("m.gmd", b"old")
        self.assertIn("Recreated m.gmd from text file.\n", super().run_tool("m.txt", code=1))
        self.assertEqual(self.read_file("m.gmd"), table)

    def test_packing_refuses_a_simple_text_and_keeps_the_table(self):
        table = self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-txt", "-gmd", "-simplegmd", "a.arc")
        out = self.run_tool("-c", "-pc", "-dd", "-txt", "-gmd", "a", "a.arc.txt")
        self.assertIn("Error: a\\msg\\m.txt has no VERSION line (a text written with -simplegmd can't be "
                      "turned back into a GMD). Skipped conversion.\n", out)
        self.assertNotIn("GMD files recreated", out)
        self.assertEqual(self.packed_entries("-pc")["msg\\m"], table)

    def test_a_line_the_table_cannot_hold_keeps_the_table(self):
        table = self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-txt", "-gmd", "a.arc")
        cases = [  # edited text, the line named
            (FULL_TEXT.replace(b"VAR0005=7", b"VAR0005 7"), 'Line 6 of a\\msg\\m.txt ("VAR0005 7")'),
            # A name line that is none is named, not the value line left without a name.
            (FULL_TEXT.replace(b"VAR0005=beta", b"VAR0005x=beta"), 'Line 8 of a\\msg\\m.txt ("VAR0005x=beta")'),
            (FULL_TEXT.replace(b"VAR0005=beta", b"VAR0005 beta"), 'Line 8 of a\\msg\\m.txt ("VAR0005 beta")'),
            (FULL_TEXT.replace(b"VERSION=66306\r\n", b"VERSION=66306\r\nVOLUME=3\r\n"),
             'Line 4 of a\\msg\\m.txt ("VOLUME=3")'),
        ]
        for edited, named in cases:
            with self.subTest(named=named):
                self.write_file("a/msg/m.txt", edited)
                out = self.run_tool("-c", "-pc", "-dd", "-txt", "-gmd", "a", "a.arc.txt")
                self.assertIn("Error: %s is no line of a GMD text: it would be lost. Skipped conversion.\n" % named,
                              out)
                self.assertNotIn("GMD files recreated", out)
                self.assertEqual(self.packed_entries("-pc")["msg\\m"], table)

    def test_variable_lines_that_do_not_pair_up_and_zero_bytes_keep_the_table(self):
        table = self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-txt", "-gmd", "a.arc")
        cases = [  # edited text, the line named and why
            (FULL_TEXT.replace(b"VAR0005=beta\r\n", b""),
             'Line 6 of a\\msg\\m.txt ("VAR0005=7"): this variable has no name line, so the table would take the '
             'name of the next variable or text for it'),
            (FULL_TEXT.replace(b"VAR0005=beta", b"VAR0006=beta"),
             'Line 8 of a\\msg\\m.txt ("VAR0006=beta"): the name lines must repeat the numbers of the value lines '
             'in their order, and the value line at its place is VAR0005'),
            (FULL_TEXT.replace(b"VAR0005=beta", b"VAR0005=beta\r\nVAR0009=gamma"),
             'Line 9 of a\\msg\\m.txt ("VAR0009=gamma"): no value line has this name\'s place, so the name would '
             'be lost'),
            (FULL_TEXT.replace(b"VAR0005=7", b"VAR0005=4294967296"),
             'Line 6 of a\\msg\\m.txt ("VAR0005=4294967296"): its value is more than its field holds '
             '(-2147483648 to 4294967295)'),
            (FULL_TEXT.replace(b"TEXT0000=Hello", b"TEXT0000=Hel\0lo"),
             'Line 10 of a\\msg\\m.txt ("TEXT0000=Hel?lo"): it holds a zero byte, which would end its text or name '
             'there, so all after it would be lost'),
        ]
        for edited, named in cases:
            with self.subTest(named=named):
                self.write_file("a/msg/m.txt", edited)
                out = self.run_tool("-c", "-pc", "-dd", "-txt", "-gmd", "a", "a.arc.txt")
                self.assertIn("Error: %s. Skipped conversion.\n" % named, out)
                self.assertNotIn("GMD files recreated", out)
                self.assertEqual(self.packed_entries("-pc")["msg\\m"], table)

    def test_a_text_line_whose_equals_sign_follows_a_carriage_return(self):
        # "TEXT" and a CR is no numbered text line: its text would have no place.
        self.write_file("m.txt", b"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\nTEXT\r=")
        self.write_file("m.gmd", b"old")
        out = super().run_tool("m.txt", code=1)
        self.assertIn('Error: Line 4 of m.txt ("TEXT?="): a carriage return stands before its "=", which would end its '
                      "key there. Skipped conversion.\n", out)
        self.assertEqual(self.read_file("m.gmd"), b"old")

    def test_packing_without_a_text_leaves_the_table_silently(self):
        table = self.make_archive("-pc")
        self.run_tool("-x", "-pc", "-dd", "-txt", "a.arc")
        out = self.run_tool("-c", "-pc", "-dd", "-txt", "-gmd", "a", "a.arc.txt")
        self.assertNotIn("GMD", out)
        self.assertEqual(self.packed_entries("-pc")["msg\\m"], table)


class WholeTextTests(ToolTestCase):
    """The way back reads the whole text as written: text numbers out of order, a missing or
    unknown language and words after a number are refused, and line ends and marks that say the
    same are packed."""
    TOOL = "tessary"

    def setUp(self):
        super().setUp()
        self.table = gmd_table(False, TEXTS, VARIABLES)
        self.write_file("a.arc", build_archive([("msg\\m", GMD_HASH, self.table, len(self.table))], "-pc"))
        self.run_tool("-x", "-pc", "-dd", "-txt", "-gmd", "a.arc", code=0)
        self.assertEqual(self.read_file("a/msg/m.txt"), FULL_TEXT)

    def pack(self, text):
        self.write_file("a/msg/m.txt", text)
        out = self.run_tool("-c", "-pc", "-dd", "-txt", "-gmd", "a", "a.arc.txt", code=0)
        packed = {e["name"]: e for e in parse_archive(self.read_file("a.arc"), "-pc")["entries"]}["msg\\m"]
        data = packed["data"]
        return out, zlib.decompress(data) if len(data) != packed["real"] else data

    def test_a_text_that_does_not_say_what_the_table_holds_is_refused(self):
        cases = [  # edited text, the line named and why
            (FULL_TEXT.replace(b"TEXT0000=Hello\r\nTEXT0001=two", b"TEXT0001=two\r\nlines\r\nTEXT0000=Hello")
             .replace(b"Hello\r\nlines", b"Hello"),
             'Line 10 of a\\msg\\m.txt ("TEXT0001=two"): texts are numbered 0, 1, 2, ... in order, and this '
             "line's place is TEXT0000"),
            (FULL_TEXT.replace(b"TEXT0000=Hello", b"TEXT0000=Hello\r\nTEXT0000=Bye"),
             'Line 11 of a\\msg\\m.txt ("TEXT0000=Bye"): texts are numbered 0, 1, 2, ... in order, and this '
             "line's place is TEXT0001"),
            (FULL_TEXT.replace(b"VERSION=66306", b"VERSION=66306 66306"),
             'Line 3 of a\\msg\\m.txt ("VERSION=66306 66306"): its value is no number'),
            (FULL_TEXT.replace(b"VERSION=66306", b"VERSION=66306\rLANGUAGE=French"),
             'Line 3 of a\\msg\\m.txt ("VERSION=66306?LANGUAGE=French"): its value ends at a carriage return, so '
             "all after it would be lost"),
            (FULL_TEXT.replace(b"VERSION=66306\r\n", b"VERSION=66306\r\nNUMLINES=2\rVAR0009=5\r\n"),
             'Line 4 of a\\msg\\m.txt ("NUMLINES=2?VAR0009=5"): its value ends at a carriage return, so all after '
             "it would be lost"),
            (FULL_TEXT.replace(b"LANGUAGE=English", b"LANGUAGE\rX=English"),
             'Line 2 of a\\msg\\m.txt ("LANGUAGE?X=English"): a carriage return stands before its "=", which would '
             "end its key there"),
        ]
        for edited, named in cases:
            with self.subTest(named=named):
                out, packed = self.pack(edited)
                self.assertIn("Error: %s. Skipped conversion.\n" % named, out)
                self.assertNotIn("GMD files recreated", out)
                self.assertEqual(packed, self.table)
        out, packed = self.pack(FULL_TEXT.replace(b"LANGUAGE=English\r\n", b""))
        self.assertIn("Error: a\\msg\\m.txt has no LANGUAGE line, so the table's language is not known. Skipped "
                      "conversion.\n", out)
        self.assertEqual(packed, self.table)

    def test_blanks_and_tabs_around_variable_keys_count_for_nothing(self):
        cases = [  # a variable line, the same line with blanks and tabs in its framing
            (b"VAR0005=7", b"VAR0005 =7"),
            (b"VAR0005=7", b"VAR0005 = 7"),
            (b"VAR0005=7", b"  VAR0005=7"),
            (b"VAR0003=100", b"\tVAR0003=100"),
            (b"VAR0003=alpha", b" VAR0003\t =alpha"),
        ]
        for line, framed in cases:
            with self.subTest(framed=framed):
                out, packed = self.pack(FULL_TEXT.replace(line, framed, 1))
                self.assertIn("1 GMD files recreated from text files.\n", out)
                self.assertEqual(packed, self.table)
        # A name is all that follows its "=", blanks included.
        out, packed = self.pack(FULL_TEXT.replace(b"VAR0005=beta", b"VAR0005 = beta"))
        self.assertIn("1 GMD files recreated from text files.\n", out)
        self.assertEqual(packed, gmd_table(False, TEXTS, [VARIABLES[0], (5, 7, b" beta")]))

    def test_line_ends_and_marks_that_say_the_same_are_packed(self):
        cases = [  # edited text, the table packed
            (b"\xef\xbb\xbf" + FULL_TEXT, self.table),
            # Lines ending in a bare CR: each is read as CR LF, inside a text too.
            (FULL_TEXT.replace(b"\r\n", b"\r"), self.table),
            (FULL_TEXT.replace(b"LANGUAGE=English", b"LANGUAGE=german"), gmd_table(False, TEXTS, VARIABLES, language=4)),
        ]
        for edited, expected in cases:
            with self.subTest(edited=edited[:30]):
                out, packed = self.pack(edited)
                self.assertIn("1 GMD files recreated from text files.\n", out)
                self.assertEqual(packed, expected)


if __name__ == "__main__":
    unittest.main()
