"""Command-line tests of tessary's XFS converter: extraction with "-xfs", packing with "-xfs" and
single files, through the real program (natively and under wine).

XFS files are built here byte by byte with Python's struct, independently of the tool.
"""
import os
import shutil
import struct
import subprocess
import unittest
import zlib

from cli_support import ToolTestCase
from test_arc_tool_cli import build_archive, entry_bytes, parse_archive

CLASS, U32, F32, STRING = 1, 6, 12, 14


def build_xfs(structs, values, version=15, wide=False):
    """structs: [(hash, [(name, type)])]; values: the member values after the root prefix."""
    field = "<Q" if wide else "<I"
    field_size = struct.calcsize(field)
    record_size = 80 if wide else 24
    position = field_size * len(structs)
    offsets = []
    for _, members in structs:
        offsets.append(position)
        position += 2 * field_size + record_size * len(members)
    names, name_offsets = b"", {}
    for _, members in structs:
        for name, _ in members:
            if name not in name_offsets:
                name_offsets[name] = position + len(names)
                names += name.encode() + b"\0"
    data_offset = (position + len(names) + 3) // 4 * 4
    header = struct.pack("<IHHII", 0x534658, version, 0, 0, 0) + struct.pack("<II", len(structs), data_offset)
    body = b"".join(struct.pack(field, o) for o in offsets)
    for hash_, members in structs:
        body += struct.pack(field, hash_) + struct.pack(field, len(members))
        for name, type_ in members:
            record = struct.pack(field, name_offsets[name]) + bytes([type_, 0])
            record += b"".join(struct.pack(field, v) for v in (4, 0, 0, 0)) + struct.pack("<H", 0)
            body += record.ljust(record_size, b"\xcd")
    body = (body + names).ljust(data_offset, b"\0")
    size = struct.pack(field, field_size + len(values))
    return header + body + struct.pack("<HH", 1, 0) + size + values


def sample_xfs(speed=7, wide=False):
    structs = [(0x0BADF00D, [("speed", U32), ("label", STRING), ("items", F32)])]
    values = struct.pack("<II", 1, speed) + struct.pack("<I", 1) + b"hi\0" + struct.pack("<Iff", 2, 1.5, -0.25)
    return build_xfs(structs, values, wide=wide)


class XfsConverterTestCase(ToolTestCase):
    TOOL = "tessary"


class ExtractAndPackTests(XfsConverterTestCase):
    def test_extraction_writes_side_files_and_packing_rebuilds_the_edited_value(self):
        xfs = sample_xfs()
        damaged = sample_xfs()[:-5]
        rows = [("stage\\foo", 0x9A8B7C6D, zlib.compress(xfs), len(xfs)),
                ("bad", 0x12345678, damaged, len(damaged)),
                ("plain", 0x00000011, b"not xfs", 7)]
        self.write_file("pack.arc", build_archive(rows))
        out = self.run_tool("-x", "-pc", "-xfs", "-txt", "pack.arc", code=0)
        self.assertIn("Wrote pack\\stage\\foo.9A8B7C6D.xml\n", out)
        self.assertIn("Error: XFS file bad is damaged: the values run past the end of the file", out)
        files = self.tree("pack")
        self.assertEqual(sorted(files), ["bad.12345678", "plain.00000011", "stage/foo.9A8B7C6D",
                                         "stage/foo.9A8B7C6D.txt", "stage/foo.9A8B7C6D.xml"])
        self.assertEqual(files["stage/foo.9A8B7C6D"], xfs)
        self.assertEqual(files["bad.12345678"], damaged)
        text = files["stage/foo.9A8B7C6D.txt"].decode()
        self.assertTrue(text.startswith("XFS (v1)\r\nversion = 15\r\ntype = 0\r\nint1 = 0\r\nstructCount = 1\r\n"))
        self.assertIn("[STRUCT0000]\r\nHash = 195948557\r\nName = speed; Type = u32; unknown = 0; Size = 4\r\n", text)
        xml = files["stage/foo.9A8B7C6D.xml"].decode()
        self.assertIn('\t<u32 name="speed" value="7"/>\r\n', xml)
        self.assertIn('\t<array name="items" type="f32" count="2">\r\n\t\t<f32 value="1.5000000000"/>\r\n', xml)

        self.write_file("pack/stage/foo.9A8B7C6D.xml", xml.replace('value="7"', 'value="42"'))
        os.rename(self.path("pack.arc"), self.path("original.arc"))
        out = self.run_tool("-c", "-pc", "-xfs", "-txt", "pack", code=0)
        self.assertIn("Recreated pack\\stage\\foo.9A8B7C6D from text file.\n", out)
        self.assertIn("1 XFS files recreated from text/xml files.\n", out)
        self.assertEqual(self.read_file("pack/stage/foo.9A8B7C6D"), sample_xfs(speed=42))
        entries = {e["name"]: e for e in parse_archive(self.read_file("pack.arc"))["entries"]}
        self.assertEqual(entry_bytes(entries["stage\\foo"]), sample_xfs(speed=42))
        self.assertEqual(entry_bytes(entries["bad"]), damaged)

    def test_packing_without_the_switch_leaves_the_file(self):
        self.write_file("p/foo.9A8B7C6D", sample_xfs())
        self.write_file("p/foo.9A8B7C6D.txt", b"XFS (v1)\r\n")
        self.write_file("p/foo.9A8B7C6D.xml", b"")
        out = self.run_tool("-c", "-pc", "p", code=0)
        self.assertNotIn("XFS files recreated", out)
        self.assertEqual(self.read_file("p/foo.9A8B7C6D"), sample_xfs())


def nested_xfs():
    """A root of a u32, an array of three f32 (the first one not exact in ten decimals) and an object
    of a second struct (hash 77)."""
    structs = [(0x0BADF00D, [("speed", U32), ("items", F32), ("child", CLASS)]), (77, [("v", U32)])]
    values = (struct.pack("<II", 1, 7) + struct.pack("<Ifff", 3, 0.000123456789, 1.0, 2.0) +
              struct.pack("<IHHI", 1, 3, 1, 12) + struct.pack("<II", 1, 5))
    return build_xfs(structs, values)


class XmlEditTests(XfsConverterTestCase):
    """An edited XML that does not fit the structs is named with the element and the fault, and
    the XFS is packed as it was: never with part of the edit."""

    def extract(self, xfs):
        self.write_file("p.arc", build_archive([("d", 0x9A8B7C6D, xfs, len(xfs))]))
        self.run_tool("-x", "-pc", "-xfs", "p.arc", code=0)
        os.remove(self.path("p.arc"))

    def test_xml_that_does_not_fit_is_reported_and_the_file_kept(self):
        xfs = nested_xfs()
        self.extract(xfs)
        xml = self.read_file("p/d.9A8B7C6D.xml").decode()
        self.assertIn('\t<array name="items" type="f32" count="3">\r\n', xml)
        last = '\t\t<f32 value="2.0000000000"/>\r\n'
        cases = [  # edited XML, what is said after the file's name
            (xml.replace(last, '\t\t<f32 value="3.0"/>\r\n' + last),
             'element items: count="3" but 4 elements'),
            (xml.replace(last, ""), 'element items[2]: count="3" but 2 elements'),
            (xml.replace(last, '\t\t<u32 value="2"/>\r\n'), "element items[2]: a <u32> element in an array of f32"),
            (xml.replace('type="77"', 'type="185339151"'), "element child: no struct of type 185339151"),
            (xml.replace('<u32 name="v" value="5"/>', '<u32 name="v" value="5"/><u32 name="w" value="6"/>'),
             "element child: more elements than its struct has members (<u32>)"),
            (xml[:xml.index('\t<class name="child"')] + '\t<class name="child" type="77"/>\r\n</class>\r\n',
             "element child: it holds none of the 1 members of struct 77"),
            (xml.replace('<u32 name="speed" value="7"/>', '<s32 name="speed" value="7"/>'),
             "element speed: a <s32> element where the member is of type u32"),
        ]
        for edited, what in cases:
            with self.subTest(what=what):
                self.write_file("p/d.9A8B7C6D.xml", edited)
                out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
                self.assertIn("Error: p\\d.9A8B7C6D.xml, %s. The XFS stays as it was.\n" % what, out)
                self.assertNotIn("XFS files recreated", out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)
        self.write_file("p/d.9A8B7C6D.xml", xml)
        out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
        self.assertIn("1 XFS files recreated from text/xml files.\n", out)
        self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)

    def test_values_the_file_cannot_hold_are_named_and_the_file_kept(self):
        xfs = nested_xfs()
        self.extract(xfs)
        text = self.read_file("p/d.9A8B7C6D.txt").decode()
        xml = self.read_file("p/d.9A8B7C6D.xml").decode()
        not_read = "is no XFS version that tessary reads (6, 15 or 265), so the XFS could not be extracted again"
        cases = [  # edited text, edited XML, the lines said
            (text.replace("version = 15", "version = 7"), xml,
             "Warning: Unfamiliar XFS version. Assuming v15 size.\n"
             "Error: p\\d.9A8B7C6D.txt: version = 7 %s." % not_read),
            (text.replace("version = 15\r\n", ""), xml,
             "Error: p\\d.9A8B7C6D.txt: it has no version line (6, 15 or 265), so the XFS could not be extracted "
             "again."),
            (text, xml.replace('<u32 name="speed" value="7"/>', '<u32 name="speed" value="4294967296"/>'),
             'Error: p\\d.9A8B7C6D.xml, element speed: value="4294967296" is more than its field holds '
             '(0 to 4294967295).'),
            (text, xml.replace('<u32 name="speed" value="7"/>', '<u32 name="speed" value="abc"/>'),
             'Error: p\\d.9A8B7C6D.xml, element speed: value="abc" is no number.'),
            (text, xml.replace('<f32 value="1.0000000000"/>', '<f32 value="1.5x"/>'),
             'Error: p\\d.9A8B7C6D.xml, element items[1]: value="1.5x" is no number.'),
        ]
        for edited_text, edited_xml, said in cases:
            with self.subTest(said=said):
                self.write_file("p/d.9A8B7C6D.txt", edited_text)
                self.write_file("p/d.9A8B7C6D.xml", edited_xml)
                out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
                self.assertIn(said + " The XFS stays as it was.\n", out)
                self.assertNotIn("XFS files recreated", out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)

    def test_a_zero_byte_in_a_string_value_is_named_and_the_file_kept(self):
        xfs = sample_xfs()
        self.extract(xfs)
        xml = self.read_file("p/d.9A8B7C6D.xml")
        self.write_file("p/d.9A8B7C6D.xml", xml.replace(b'value="hi"', b'value="h\0i"'))
        out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
        self.assertIn('Error: p\\d.9A8B7C6D.xml, element label: value="h?i" holds a zero byte, which would end the '
                      'text there. The XFS stays as it was.\n', out)
        self.assertNotIn("XFS files recreated", out)
        self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)

    def test_one_side_file_without_the_other_is_named(self):
        xfs = nested_xfs()
        self.extract(xfs)
        for kept, removed in (("xml", "txt"), ("txt", "xml")):
            with self.subTest(kept=kept):
                side = {ext: self.read_file("p/d.9A8B7C6D." + ext) for ext in ("txt", "xml")}
                os.remove(self.path("p", "d.9A8B7C6D." + removed))
                out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
                self.assertIn("Warning: p\\d.9A8B7C6D.%s has no p\\d.9A8B7C6D.%s beside it, so p\\d.9A8B7C6D is "
                              "packed as it was.\n" % (kept, removed), out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)
                self.write_file("p/d.9A8B7C6D." + removed, side[removed])
        for ext in ("txt", "xml"):
            os.remove(self.path("p", "d.9A8B7C6D." + ext))
        out = self.run_tool("-c", "-pc", "-xfs", "p", code=0)
        self.assertNotIn("d.9A8B7C6D.", out)


class WholeSideFilesTests(XfsConverterTestCase):
    """The way back reads both side files whole, as written: a member line without a field that the
    extraction writes, and an element whose name or type is not its member's, are refused;
    numbers, attribute orders and marks that say the same are packed."""

    extract = XmlEditTests.extract

    def pack(self, text, xml):
        self.write_file("p/d.9A8B7C6D.txt", text)
        self.write_file("p/d.9A8B7C6D.xml", xml)
        return self.run_tool("-c", "-pc", "-xfs", "p", code=0)

    def test_side_files_that_do_not_say_what_the_file_holds_are_refused(self):
        xfs = nested_xfs()
        self.extract(xfs)
        text = self.read_file("p/d.9A8B7C6D.txt")
        xml = self.read_file("p/d.9A8B7C6D.xml")
        speed = b"Name = speed; Type = u32; unknown = 0; Size = 4"
        cases = [  # edited text, edited XML, what is said
            (text.replace(speed, speed.replace(b"Size", b"Sise")), xml,
             'p\\d.9A8B7C6D.txt, [STRUCT0000], member speed: "Sise" names no field of a member line'),
            (text.replace(speed, speed.replace(b"; Size = 4", b"")), xml,
             "p\\d.9A8B7C6D.txt, [STRUCT0000], member speed: the member line gives no Size (every member line "
             "gives Name, Type, unknown and Size)"),
            (text.replace(b"structCount = 2", b"structCount = 3"), xml,
             "p\\d.9A8B7C6D.txt: it holds 2 structs, but its structCount line says 3 (a struct added or removed "
             "changes the count)"),
            (text, xml.replace(b'<u32 name="speed"', b'<u32 name="gain"'),
             'p\\d.9A8B7C6D.xml, element speed: the element is named "gain", but the member at its place is speed'),
            (text, xml.replace(b'type="f32" count="3"', b'type="s32" count="3"'),
             'p\\d.9A8B7C6D.xml, element items: an array of type="s32" where the member is of type f32'),
            (text, xml.replace(b'name="speed" value="7"', b'name="speed" value="7" old="6"'),
             'p\\d.9A8B7C6D.xml, element speed: old="6" is no attribute of a u32 value'),
            (text, xml.replace(b'name="speed" value="7"', b'name="speed" value="-1"'),
             'p\\d.9A8B7C6D.xml, element speed: value="-1" is less than its field holds (0 to 4294967295)'),
        ]
        for edited_text, edited_xml, said in cases:
            with self.subTest(said=said):
                out = self.pack(edited_text, edited_xml)
                self.assertIn("Error: %s. The XFS stays as it was.\n" % said, out)
                self.assertNotIn("XFS files recreated", out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)

    def test_numbers_orders_and_marks_that_say_the_same_are_packed(self):
        xfs = nested_xfs()
        self.extract(xfs)
        text = self.read_file("p/d.9A8B7C6D.txt")
        xml = self.read_file("p/d.9A8B7C6D.xml")
        at = xfs.rindex(struct.pack("<III", 1, 7, 3))  # speed's count and value, then the array's count
        with_speed = {speed: xfs[:at] + struct.pack("<II", 1, speed) + xfs[at + 8:] for speed in (600, 8, 9, 10)}
        big = xfs.replace(struct.pack("<f", 1.0), struct.pack("<f", 3.4028234663852886e38))
        cases = [  # edited text, edited XML, the file packed
            (b"\xef\xbb\xbf" + text, xml, xfs),
            (text, xml.replace(b'value="7"', b'value="0600"'), with_speed[600]),
            (text, xml.replace(b'value="7"', b'value="010"'), with_speed[10]),
            (text, xml.replace(b'value="7"', b'value="09"'), with_speed[9]),
            (text, xml.replace(b'value="1.0000000000"', b'value="3.4028235e38"'), big),
            (text, xml.replace(b'<u32 name="speed" value="7"/>', b'<u32 value="8" name="speed"/>'), with_speed[8]),
        ]
        for edited_text, edited_xml, expected in cases:
            with self.subTest(text=edited_text[:5], xml=edited_xml[edited_xml.index(b"<u32"):][:40]):
                out = self.pack(edited_text, edited_xml)
                self.assertIn("1 XFS files recreated from text/xml files.\n", out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), expected)

    @unittest.skipIf(shutil.which("xmllint") is None, "xmllint is not installed")
    def test_xml_whose_attributes_a_tool_sorted_is_the_same_xml(self):
        xfs = nested_xfs()
        self.extract(xfs)
        canonical = subprocess.run(["xmllint", "--c14n", self.path("p", "d.9A8B7C6D.xml")], check=True,
                                   capture_output=True).stdout
        self.assertIn(b'<array count="3" name="items" type="f32">', canonical)
        out = self.pack(self.read_file("p/d.9A8B7C6D.txt"), canonical)
        self.assertIn("1 XFS files recreated from text/xml files.\n", out)
        self.assertEqual(self.read_file("p/d.9A8B7C6D"), xfs)


class SingleFileTests(XfsConverterTestCase):
    def test_dropped_file_gets_its_side_files_beside_it(self):
        self.write_file("in/thing.xfs", sample_xfs())
        out = self.run_tool("in/thing.xfs", code=1)
        self.assertIn("Single-file mode.\n", out)
        self.assertIn("Wrote in/thing.xfs.xml\n", out)
        self.assertEqual(sorted(self.tree("in")), ["thing.xfs", "thing.xfs.txt", "thing.xfs.xml"])

    def test_wide_layout_with_its_option(self):
        self.write_file("wide.xfs", sample_xfs(wide=True))
        self.run_tool("-re5ps4", "wide.xfs")
        self.write_file("narrow.xfs", sample_xfs())
        self.run_tool("narrow.xfs")
        self.assertEqual(self.read_file("wide.xfs.xml"), self.read_file("narrow.xfs.xml"))


if __name__ == "__main__":
    unittest.main()
