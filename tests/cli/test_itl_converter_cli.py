"""tessary's ITL converter through the real program: item lists to text at extraction of a pc
archive with "-itl", and a single dropped ".itl" file. Lists are built here with struct."""
import struct
import unittest

from test_arc_tool_cli import TessaryTestCase, build_archive

ITL_HASH = 0x157388D3  # "itl" in the "-dd" table


def item_list(count, records=None):
    """A list of count items; records (bytes of 128) fill it from the first."""
    body = b"".join(records or []).ljust(128 * count, b"\0")
    return b"ITL2" + b"\0" * 4 + struct.pack("<H", count) + b"\0" * 4 + body


def record():
    data = bytearray(128)
    struct.pack_into("<hib", data, 0, -2, 70000, -56)
    data[62:66] = bytes([0x12, 0x34, 0xAB, 0xCD])
    struct.pack_into("<f", data, 70, 2.5)
    struct.pack_into("<i", data, 78, 1500)
    struct.pack_into("<q", data, 82, -5000000000)
    return bytes(data)


class ItlConverterTest(TessaryTestCase):
    def extract(self, data, platform="-pc", *options):
        self.write_file("a.arc", build_archive([("items\\itemlist", ITL_HASH, data, len(data))], platform))
        return self.run_tool("-x", platform, "-dd", "-itl", *options, "a.arc")

    def test_packing_names_an_edited_text_which_it_cannot_pack(self):
        data = item_list(1, [record()])
        self.extract(data, "-pc", "-txt")
        out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
        self.assertNotIn("Warning", out)
        text = self.read_file("a/items/itemlist.txt")
        self.write_file("a/items/itemlist.txt", text.replace(b"sellValue = 1500", b"sellValue = 9"))
        out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
        self.assertIn("Warning: a\\items\\itemlist.txt no longer lists what a\\items\\itemlist.itl holds, but item "
                      "lists are not made from their text: the edits are not packed.\n", out)
        self.assertEqual(self.read_file("a/items/itemlist.itl"), data)

    def test_a_text_whose_line_ends_alone_changed_gets_no_warning(self):
        data = item_list(1, [record()])
        self.extract(data, "-pc", "-txt")
        text = self.read_file("a/items/itemlist.txt")
        for edited in (text.replace(b"\r\n", b"\n"), text.replace(b"\r\n", b"\r"), b"\xef\xbb\xbf" + text,
                       text.rstrip(b"\r\n")):
            with self.subTest(edited=edited[:8]):
                self.write_file("a/items/itemlist.txt", edited)
                out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
                self.assertNotIn("Warning", out)

    def test_extraction_writes_the_text_beside_the_raw_list(self):
        data = item_list(2, [record()])
        out = self.extract(data)
        self.assertIn("Wrote a\\items\\itemlist.txt\n", out)
        self.assertEqual(self.read_file("a/items/itemlist.itl"), data)
        text = self.read_file("a/items/itemlist.txt").decode()
        self.assertTrue(text.startswith("ITL\r\nitemCount = 2\r\n\r\n[Item0000] #Airtight Flask\r\n"
                                        "unknown37 = -2\r\nunknown38 = 70000\r\nphysicalDef = -56\r\n"), text)
        for line in ("modelID1 = 1234ABCD", "modelID2 = 00000000", "weight = 2.500000", "sellValue = 1500",
                     "unknown30 = -5000000000"):
            self.assertIn("\r\n" + line + "\r\n", text)
        self.assertIn("\r\n\r\n[Item0001] #Scrag of Beast\r\nunknown37 = 0\r\n", text)
        self.assertEqual(text.count("\r\nunknown36 = "), 2)

    def test_nothing_is_converted_on_xbox(self):
        data = item_list(1)
        self.extract(data, "-xbox")
        self.assertEqual(self.tree("a"), {"items/itemlist.itl": data})

    def test_short_and_damaged_lists_give_a_message_and_only_the_raw_entry(self):
        cases = (
            ("shorter than 24 bytes", item_list(0)[:20], "Error: Size or magic is not correct for ITL file.\n"),
            ("wrong magic", b"ITL1" + item_list(1)[4:], "Error: Size or magic is not correct for ITL file.\n"),
            ("count past the end", item_list(3)[:-1],
             "Error: The 3 items of items\\itemlist reach past the end of the ITL file.\n"),
        )
        for what, data, message in cases:
            with self.subTest(what):
                out = self.extract(data)
                self.assertIn(message, out)
                self.assertEqual(self.tree("a"), {"items/itemlist.itl": data})

    def test_single_file(self):
        data = item_list(1, [record()])
        self.write_file("drop/list.ITL", data)
        out = self.run_tool("drop/list.ITL", code=1)
        self.assertEqual(out.splitlines()[-2:], ["Single-file mode.", "Wrote drop/list.txt"])
        text = self.read_file("drop/list.txt").decode()
        self.assertTrue(text.startswith("ITL\r\nitemCount = 1\r\n\r\n[Item0000] #Airtight Flask\r\n"))

        self.write_file("drop/short.itl", data[:23])
        out = self.run_tool("drop/short.itl", code=1)
        self.assertIn("Error: Size or magic is not correct for ITL file.\n", out)
        self.assertFalse(self.tree("drop").get("short.txt"))


if __name__ == "__main__":
    unittest.main()
