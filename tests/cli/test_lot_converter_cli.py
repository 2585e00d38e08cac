"""tessary's LOT converter through the real program: placement lists to text at extraction with
"-lot" (found by their magic, with or without a game table) and rebuilt from the text before
packing. Lists are built here with struct."""
import struct
import unittest

from test_arc_tool_cli import TessaryTestCase, build_archive, entry_bytes, parse_archive

LOT_HASH = 0x15302EF4  # "lot" in the "-dd" table


def entry(number, kind, extras=b"", string1=b"area_1", type_text=b"em0200", position=(1.5, 0.000123456789, 300.25)):
    """An entry whose floats include some that ten decimals cannot carry (PositionY, float1)."""
    fixed = struct.pack("<i7b3i3bi", 11, 1, 2, 3, 4, 5, 6, -7, 40, 50, 60, 4, 5, -100, 70)
    middle = struct.pack("<bii10i", 8, 80, 90, *range(100, 110))
    tail = struct.pack("<i5fi4fb", 20, *position, 1e-12, 1.0, 21, 1.0, 1.0, 1.0, 0.0, -10)
    return (struct.pack("<ii", number, kind) + extras + fixed + string1 + b"\0" + middle + type_text + b"\0"
            + tail)


def lot(entries, version=2):
    return b"lot\0" + struct.pack("<II", version, len(entries)) + b"".join(entries)


def entry_data(archive_bytes, name):
    for item in parse_archive(archive_bytes)["entries"]:
        if item["name"] == name:
            return entry_bytes(item)
    raise AssertionError("no entry " + name)


class LotConverterTest(TessaryTestCase):
    LIST = lot([entry(1, 3), entry(2, 10, b"\x01\xff"), entry(3, 23, bytes(range(30)), b"")])

    def extract(self, data, *options):
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, data, len(data))]))
        return self.run_tool("-x", "-pc", "-lot", *options, "-txt", "a.arc")

    def test_extraction_by_magic_with_and_without_a_game_table(self):
        for options, text_name in (((), "s100.15302EF4.txt"), (("-dd",), "s100.lot.txt")):
            with self.subTest(options=options):
                out = self.extract(self.LIST, *options)
                self.assertIn("Wrote a\\st\\%s\n" % text_name, out)
                text = self.read_file("a/st/" + text_name).decode()
                self.assertTrue(text.startswith("LOT (v1)\r\nversion = 2\r\ncount = 3\r\n\r\n[ENTRY0001]\r\n"
                                                "int1 = 3\r\nint2 = 11\r\n"), text)
                self.assertIn("\r\n[ENTRY0002]\r\nint1 = 10\r\nextra1 = 1\r\nextra2 = -1\r\nint2 = 11\r\n", text)
                self.assertIn("\r\nType = em0200 (Wolf)\r\n", text)
                self.assertIn("\r\nPositionZ = 300.2500000000\r\n", text)
                self.assertTrue(text.endswith("\r\nfloat3 = 0.0000000000\r\nbyte10 = -10\r\n"), text)

    def test_unsupported_type_and_damaged_lists_leave_only_the_raw_entry(self):
        cases = (
            ("type 7", lot([entry(1, 3), entry(2, 7)]), "Unsupported type 7 with LOT file st\\s100\n"),
            ("cut short", self.LIST[:-3],
             "Error: Entry 3 of 3 in LOT file st\\s100 reaches past the end of its data.\n"),
        )
        for what, data, message in cases:
            with self.subTest(what):
                out = self.extract(data)
                self.assertIn(message, out)
                self.assertEqual(self.tree("a"), {"st/s100.15302EF4": data})

    def test_packing_rebuilds_the_list_from_its_text(self):
        self.extract(self.LIST, "-dd")
        # Unchanged, the text gives the same bytes back.
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        self.assertIn("Recreated a\\st\\s100.lot from text file.\n", out)
        self.assertIn("1 LOT files recreated from text files.\n", out)
        self.assertEqual(entry_data(self.read_file("a.arc"), "st\\s100"), self.LIST)

        # Edited: a position, the enemy type, and the third entry renumbered onto the first.
        path = "a/st/s100.lot.txt"
        text = self.read_file(path).decode()
        text = (text.replace("PositionX = 1.5000000000", "positionx = -8.75", 1)
                .replace("Type = em0200 (Wolf)", "Type = em0900", 1)
                .replace("[ENTRY0003]", "[ENTRY0001]"))
        self.write_file(path, text)
        self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        expected = lot([entry(1, 3, type_text=b"em0900", position=(-8.75, 0.000123456789, 300.25)),
                        entry(2, 10, b"\x01\xff"), entry(3, 23, bytes(range(30)), b"")])
        self.assertEqual(entry_data(self.read_file("a.arc"), "st\\s100"), expected)

    def test_packing_leaves_the_list_alone_for_a_foreign_text_or_without_the_switch(self):
        self.extract(self.LIST, "-dd")
        self.write_file("a/st/s100.lot.txt", "XFS\r\n[ENTRY0001]\r\nint1 = 3\r\n")
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        self.assertIn("Magic is not as expected in a\\st\\s100.lot.txt\n", out)
        self.assertNotIn("LOT files recreated", out)
        self.assertEqual(self.read_file("a/st/s100.lot"), self.LIST)
        self.write_file("a/st/s100.lot.txt", "LOT (v1)\r\n")
        self.run_tool("-c", "-pc", "-dd", "-txt", "a")
        self.assertEqual(self.read_file("a/st/s100.lot"), self.LIST)

    def test_an_edit_the_list_cannot_hold_is_named_and_the_list_kept(self):
        self.extract(self.LIST, "-dd")
        path = "a/st/s100.lot.txt"
        text = self.read_file(path).decode()
        cases = [  # edit, message after the text's name
            (("PositionX = 1.5000000000", "PositonX = 3"),
             "[ENTRY0001]: \"PositonX\" names no field of an entry; its line would be lost"),
            (("extra2 = -1", "extra2 = -1\r\nextra3 = 4"),
             "[ENTRY0002]: extra3 would be lost: entries of type 10 hold 2 type-specific bytes"),
            (("string1 = area_1", "string1 = area 1"),
             "[ENTRY0001]: the value of string1 holds more than one word (\"area 1\"); all after the first would "
             "be lost"),
        ]
        self.assert_edits_refused(path, text, cases)

    def assert_edits_refused(self, path, text, cases):
        """Each edit of the text keeps the list as it was, with the line that names why."""
        for (old, new), message in cases:
            with self.subTest(message=message):
                self.write_file(path, text.replace(old, new, 1))
                out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
                self.assertIn("Error: a\\st\\s100.lot.txt, %s. The LOT stays as it was.\n" % message, out)
                self.assertNotIn("LOT files recreated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "st\\s100"), self.LIST)

    def test_a_number_the_list_cannot_hold_or_a_type_it_cannot_read_is_named_and_the_list_kept(self):
        self.extract(self.LIST, "-dd")
        path = "a/st/s100.lot.txt"
        text = self.read_file(path).decode()
        cases = [  # edit, message after the text's name
            (("int2 = 11", "int2 = 4294967296"),
             "[ENTRY0001]: the value of int2 (\"4294967296\") is more than its field holds (-2147483648 to "
             "4294967295)"),
            (("byte1 = 5", "byte1 = 300"),
             "[ENTRY0001]: the value of byte1 (\"300\") is more than its field holds (-128 to 255)"),
            (("int4 = 40", "int4 ="), "[ENTRY0001]: the value of int4 (\"\") is no number"),
            (("int1 = 3", "int1 = 12345"),
             "[ENTRY0001]: int1 = 12345 is no entry type that tessary reads, so the list could not be extracted "
             "again"),
        ]
        self.assert_edits_refused(path, text, cases)
        # Bytes above 127 and 32-bit numbers above 2^31 are the same bits, as the listing shows them.
        self.write_file(path, text.replace("byte1 = 5", "byte1 = 200", 1).replace("int2 = 11", "int2 = 4294967295", 1))
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        self.assertIn("1 LOT files recreated from text files.\n", out)

    def test_a_long_line_is_quoted_short_and_its_message_stays_whole(self):
        self.extract(self.LIST, "-dd")
        path = "a/st/s100.lot.txt"
        long_value = "area " + "x" * 1500
        self.write_file(path, self.read_file(path).decode().replace("string1 = area_1", "string1 = " + long_value, 1))
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")
        line = ("Error: a\\st\\s100.lot.txt, [ENTRY0001]: the value of string1 holds more than one word (\"%s...\"); "
                "all after the first would be lost. The LOT stays as it was.\n" % long_value[:60])
        # Whole, with its line end: the next message starts a line of its own, in the console and
        # in the log.
        self.assertIn(line, out)
        self.assertIn(line.replace("\n", "\r\n").encode(), self.read_file("log.txt"))


class WholeTextTest(TessaryTestCase):
    """The way back reads the whole text as the extraction wrote it: an entry or a line that is
    missing is refused, as the list would lose it, and the edits that say what they mean pass."""
    LIST = LotConverterTest.LIST
    PATH = "a/st/s100.lot.txt"

    def setUp(self):
        super().setUp()
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, self.LIST, len(self.LIST))]))
        self.run_tool("-x", "-pc", "-dd", "-lot", "-txt", "a.arc")
        self.text = self.read_file(self.PATH).decode()

    def pack(self, text):
        self.write_file(self.PATH, text)
        return self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a")

    def test_a_text_that_does_not_say_all_that_the_list_holds_is_refused(self):
        text = self.text
        entry2 = text.index("[ENTRY0002]")
        entry3 = text.index("\r\n[ENTRY0003]")
        scale_x = text.index("ScaleX", entry2)
        cases = [  # edited text, message after the text's name
            (text[:entry2], ": it holds 1 entries, but its count line says 3 (an entry added or removed changes the "
                            "count)"),
            (text[:entry3], ": it holds 2 entries, but its count line says 3 (an entry added or removed changes the "
                            "count)"),
            (text[:scale_x] + text[text.index("\r\n", scale_x) + 2:],
             ", [ENTRY0002]: it gives no ScaleX line, which the list holds (a text with a count line needs every "
             "line that the extraction writes)"),
            (text.replace("extra2 = -1\r\n", ""),
             ", [ENTRY0002]: it gives no extra2 line, which the list holds (a text with a count line needs every "
             "line that the extraction writes)"),
            (text.replace("version = 2\r\n", ""),
             ": it has a count line but no version line (a text with a count line needs every line that the "
             "extraction writes)"),
            (text.replace("[ENTRY0002]", "[ENTRY 2"), ", [ENTRY0001]: \"[ENTRY 2\" is no [ENTRYnnnn] line"),
            (text.replace("byte1 = 5", "byte1 = -129", 1),
             ", [ENTRY0001]: the value of byte1 (\"-129\") is less than its field holds (-128 to 255)"),
            (text.replace("Type = em0200 (Wolf)", "Type = em0200 Wolf", 1),
             ", [ENTRY0001]: the value of Type holds more than one word (\"em0200 Wolf\"); all after the first "
             "would be lost"),
        ]
        for edited, message in cases:
            with self.subTest(message=message):
                out = self.pack(edited)
                self.assertIn("Error: a\\st\\s100.lot.txt%s. The LOT stays as it was.\n" % message, out)
                self.assertNotIn("LOT files recreated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "st\\s100"), self.LIST)

    def test_edits_that_say_what_they_mean_are_packed(self):
        text = self.text
        entry3 = text.index("\r\n[ENTRY0003]")
        unchanged = self.LIST
        cases = [  # edited text, the list packed
            ("\ufeff" + text, unchanged),
            (text.replace("\r\n", "\r"), unchanged),
            (text.replace("\r\n", "\n"), unchanged),
            # The note after Type is the listing's own, whatever it says.
            (text.replace("Type = em0200 (Wolf)", "Type = em9999 (Dragon)", 1),
             lot([entry(1, 3, type_text=b"em9999"), entry(2, 10, b"\x01\xff"), entry(3, 23, bytes(range(30)), b"")])),
            # An entry removed, with the count that says so.
            (text[:entry3].replace("count = 3", "count = 2"), lot([entry(1, 3), entry(2, 10, b"\x01\xff")])),
            # Without its header lines a text is read as one written by hand: a missing line is 0.
            (text.replace("version = 2\r\ncount = 3\r\n", "").replace("int2 = 11\r\n", "", 1),
             lot([entry(1, 3)[:8] + bytes(4) + entry(1, 3)[12:], entry(2, 10, b"\x01\xff"),
                  entry(3, 23, bytes(range(30)), b"")], version=0)),
        ]
        for edited, expected in cases:
            with self.subTest(edited=edited[:40]):
                out = self.pack(edited.encode())
                self.assertIn("1 LOT files recreated from text files.\n", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "st\\s100"), expected)


if __name__ == "__main__":
    unittest.main()
