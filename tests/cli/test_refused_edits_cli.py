"""Command-line tests, through the real tessary, of side files that packing cannot turn back whole:
each gets a line that names the file and why, and the resource is packed as it was. Nothing that
a side file says is passed over without a word.

The resources are built by the fixtures of each converter's own tests.
"""
import os
import struct
import unittest

from cli_support import ToolTestCase
from test_arc_tool_cli import build_archive, entry_bytes, parse_archive
from test_lot_converter_cli import LOT_HASH, entry, lot
from test_mod_converter_cli import MOD_HASH, entry_data, model
from test_tex_dds_converter_cli import DXT1, TEX_HASH, dds_header, re5_texture as pc_re5_texture, re6_texture
from test_tex_dds_converter_cli import pattern as level_pattern
from test_xfs_converter_cli import U32, build_xfs, sample_xfs
from test_xbox_tex_converter_cli import INFO_TEXT, pattern, re5_texture, tga_file, texture_image


class XboxInfoTextTests(ToolTestCase):
    TOOL = "tessary"

    def pack(self, text):
        self.write_file("b.tex", re5_texture(pattern(5)))
        self.write_file("b.tga", tga_file(pattern(40)))
        self.write_file("b.txt", text)
        return self.run_tool("-texre5", "b.tga", code=1)

    def test_a_value_the_kept_header_does_not_hold_is_refused(self):
        tail = " (its header stays as it is), so b.tga is not packed; the texture stays as it was.\n"
        cases = [  # info text, what is wrong with it
            (INFO_TEXT.replace(b"Textype=134", b"Textype=135"), "Textype=135, but the texture's type is 134"),
            (INFO_TEXT.replace(b"Textype=134\r\n", b""), "it gives no Textype line, and the texture's type is 134"),
            (INFO_TEXT.replace(b"Format=RGBA\r\n", b"Format=RGBA\r\n\r\n"),
             "it gives no Textype line before line 5, which holds no \"=\" and ends the reading, and the texture's "
             "type is 134"),
            (INFO_TEXT.replace(b"Textype=134", b"Textype=1e39"), "Textype=1e39 is no number"),
            (INFO_TEXT.replace(b"Textype=134", b"Textype=-inf"), "Textype=-inf is no number"),
            (INFO_TEXT.replace(b"Format=RGBA", b"Format=RGBA junk"),
             "Format=RGBA junk is not one format name (DXT1, DXT5A, DXT5, CTX1 or RGBA)"),
            (INFO_TEXT.replace(b"Height=32", b"Height="), "Height= is no number"),
        ]
        for text, fault in cases:
            with self.subTest(fault=fault):
                out = self.pack(text)
                self.assertIn("Error: b.txt: " + fault + tail, out)
                self.assertNotIn("Updated", out)
                self.assertEqual(self.read_file("b.tex"), re5_texture(pattern(5)))

    def test_the_same_values_in_other_words_are_packed(self):
        for text in (INFO_TEXT, INFO_TEXT.replace(b"Textype=134", b"Textype = -122 ").replace(b"Format=RGBA",
                                                                                             b"Format= RGBA\t")):
            with self.subTest(text=text):
                out = self.pack(text)
                self.assertIn("Updated b.tex with converted TGA image data.\n", out)
                self.assertEqual(texture_image(self.read_file("b.tex")), pattern(40))


class ModTextTests(ToolTestCase):
    TOOL = "tessary"
    PATH = "a/mdl/pl0000.mod.txt"

    def setUp(self):
        super().setUp()
        self.write_file("a.arc", build_archive([("mdl\\pl0000", MOD_HASH, model(), len(model()))], "-pc"))
        self.run_tool("-x", "-pc", "-dd", "-mod", "-txt", "a.arc", code=0)
        self.text = self.read_file(self.PATH).decode()

    def test_a_line_or_section_missing_or_a_section_given_twice_is_named(self):
        text = self.text
        mesh2 = text.index("[MESH0002]")
        # The Material_Index edit of the second mesh goes with each case: it is not packed.
        edited = text[:mesh2] + text[mesh2:].replace("Material_Index = 3", "Material_Index = 7")
        render = edited.index("Render_Mode", mesh2)
        cases = [  # edited text, what the line says after the text's name
            (edited.replace("EdgeNum = 0\r\n", ""), ": the EdgeNum line is missing"),
            (edited[:mesh2] + edited[mesh2:].replace("Hash = 3237998081\r\n", ""),
             ", [MESH0002]: the Hash line is missing"),
            (edited.replace("Material_Index = 1\r\n", ""), ", [MESH0001]: the Material_Index line is missing"),
            (edited[:edited.index("[MESH0001]")] + edited[mesh2:], ": [MESH0001] is missing"),
            # The second half of a section under its section line again: no key stands twice.
            (edited[:render] + "[MESH0002]\r\n" + edited[render:], ": [MESH0002] is given twice"),
        ]
        for text, fault in cases:
            with self.subTest(fault=fault):
                self.write_file(self.PATH, text)
                out = self.run_tool("-c", "-pc", "-dd", "-mod", "-txt", "a", code=0)
                self.assertIn("Error: a\\mdl\\pl0000.mod.txt%s. The model stays as it was.\n" % fault, out)
                self.assertNotIn("MOD files updated", out)
                self.assertEqual(entry_data(self.read_file("a.arc"), "mdl\\pl0000"), model())


def line_number(text, at):
    """The number (from 1) of the line of text that holds position at; lines end in CR LF."""
    return text[:at].count("\r\n") + 1


class ArchiveTestCase(ToolTestCase):
    """Extracts one resource with its side files into the folder a and packs it back."""
    TOOL = "tessary"

    def extract(self, platform, options, name, type_hash, data):
        self.write_file("a.arc", build_archive([(name, type_hash, data, len(data))], platform))
        self.run_tool("-x", platform, "-dd", *options, "-txt", "a.arc", code=0)
        os.remove(self.path("a.arc"))

    def packed(self, platform):
        return {e["name"]: entry_bytes(e) for e in parse_archive(self.read_file("a.arc"), platform)["entries"]}


class LongLineTests(ArchiveTestCase):
    """A line longer than the readers of its kind hold was read in parts, the rest as a line of its
    own; it is refused with its own number, and a name as long as its file makes it is read whole."""

    def test_a_texture_info_text_line_of_more_than_1059_characters_is_refused(self):
        re5 = ("-pc", ("-tex", "-texre5"), pc_re5_texture(8, 4, 1, DXT1, level_pattern(16, 1), False))
        re6 = ("-ps3", ("-tex",), re6_texture(8, 4, 1, 19, level_pattern(16, 1), True))
        zeros = "0" * 1100
        cases = [  # layout, line, its long form, its number
            (re5, "Uint3=-2147483647", "Uint3=-" + zeros + "2147483647", 15),  # read as Uint3=0
            (re6, "Byte3=51", "Byte3=" + zeros + "51", 10),  # read as Byte3=0
            (re6, "Height=4", "Height=" + zeros + "4", 5),  # named the next part "line 6"
        ]
        for (platform, options, texture), line, long_line, number in cases:
            with self.subTest(line=line):
                self.extract(platform, options, "body", TEX_HASH, texture)
                text = self.read_file("a/body.txt").decode()
                self.assertIn(line + "\r\n", text)
                self.write_file("a/body.txt", text.replace(line, long_line))
                self.write_file("a/body.dds", self.read_file("a/body.dds")[:128] + level_pattern(16, 9))
                out = self.run_tool("-c", platform, "-dd", *options, "a", code=0)
                self.assertIn("Error: a\\body.txt: line %d is longer than the 1059 characters that a line may hold, so "
                              "a\\body.dds is not packed; the texture stays as it was.\n" % number, out)
                self.assertEqual(self.packed(platform), {"body": texture})

    def test_an_xbox_info_text_line_of_more_than_1059_characters_is_refused(self):
        self.write_file("b.tex", re5_texture(pattern(5)))
        self.write_file("b.tga", tga_file(pattern(40)))
        self.write_file("b.txt", INFO_TEXT.replace(b"Textype=134", b"Textype=" + b"0" * 1100 + b"134"))
        out = self.run_tool("-texre5", "b.tga", code=1)
        self.assertIn("Error: b.txt: line 5 is longer than the 1059 characters that a line may hold (its header "
                      "stays as it is), so b.tga is not packed; the texture stays as it was.\n", out)
        self.assertEqual(self.read_file("b.tex"), re5_texture(pattern(5)))

    def test_a_model_or_placement_text_line_of_more_than_2000_characters_is_refused(self):
        placements = lot([entry(1, 3), entry(2, 10, b"\x01\xff")])
        cases = [  # option, name, type hash, resource, text, line, its long form, what stays
            ("-mod", "mdl\\pl0000", MOD_HASH, model(), "a/mdl/pl0000.mod.txt", "Material_Index = 3",
             "Material_Index = " + "0" * 2100 + "7", "model"),
            ("-lot", "st\\s100", LOT_HASH, placements, "a/st/s100.lot.txt", "string1 = area_1",
             "string1 = area_" + "1" * 2100, "LOT"),
        ]
        for option, name, type_hash, data, path, line, long_line, kind in cases:
            with self.subTest(option=option):
                self.extract("-pc", (option,), name, type_hash, data)
                text = self.read_file(path).decode()
                at = text.rindex(line)
                self.write_file(path, text[:at] + long_line + text[at + len(line):])
                out = self.run_tool("-c", "-pc", "-dd", option, "-txt", "a", code=0)
                self.assertIn("Error: %s: line %d is longer than the 2000 characters that a line may hold. The %s stays "
                              "as it was.\n" % (path.replace("/", "\\"), line_number(text, at), kind), out)
                self.assertEqual(self.packed("-pc"), {name: data})

    def test_an_xfs_member_name_of_any_length_is_read_whole(self):
        name = "n" * 2500
        xfs = build_xfs([(0x0BADF00D, [(name, U32)])], struct.pack("<II", 1, 7))
        self.extract("-pc", ("-xfs",), "data", 0x12345678, xfs)
        self.assertIn("Name = %s; Type = u32" % name, self.read_file("a/data.12345678.txt").decode())
        xml = self.read_file("a/data.12345678.xml").decode()
        self.write_file("a/data.12345678.xml", xml.replace('value="7"', 'value="8"'))
        out = self.run_tool("-c", "-pc", "-xfs", "-txt", "a", code=0)
        self.assertIn("Recreated a\\data.12345678 from text file.\n", out)
        self.assertEqual(self.packed("-pc"), {"data": xfs[:-4] + struct.pack("<I", 8)})


class XfsXmlTests(ToolTestCase):
    """XML that is not well-formed is refused with its line, whatever its edit; a DOCTYPE is passed
    over and its entities are never read."""
    TOOL = "tessary"
    XML = "p/d.9A8B7C6D.xml"

    def setUp(self):
        super().setUp()
        self.xfs = sample_xfs()
        self.write_file("p.arc", build_archive([("d", 0x9A8B7C6D, self.xfs, len(self.xfs))]))
        self.run_tool("-x", "-pc", "-xfs", "p.arc", code=0)
        os.remove(self.path("p.arc"))
        # Each case carries an edit, which is not packed.
        self.xml = self.read_file(self.XML).decode().replace('value="7"', 'value="9"')

    def pack(self, xml):
        self.write_file(self.XML, xml.encode() if isinstance(xml, str) else xml)
        return self.run_tool("-c", "-pc", "-xfs", "p", code=0)

    def test_xml_that_is_not_well_formed_is_named_with_its_line(self):
        xml = self.xml
        self.assertTrue(xml.endswith('\t</array>\r\n</class>\r\n'), xml)
        unreadable = "Error: Couldn't read the XML file p\\d.9A8B7C6D.xml at "
        refused = "Error: p\\d.9A8B7C6D.xml"
        stays = ". The XFS stays as it was.\n"
        cases = [  # edited XML, what is said
            (xml.replace("\t</array>\r\n", ""),
             refused + ", element items: </class> of line 8 closes <array> of line 5" + stays),
            (xml[:-len("</class>\r\n")], refused + ": <class> of line 2 is not closed: the XML ends before its </class>"
             + stays),
            (xml + "</array>\r\n", refused + ": </array> of line 10 closes no element: the root element ends before it"
             + stays),
            (xml + "</class>\r\n", refused + ": </class> of line 10 closes no element: the root element ends before it"
             + stays),
            (xml.replace('\t<string name="label"', '\0\t<string name="label"'),
             unreadable + "line 4, column 1: a zero byte stands between the tags, where XML allows only blanks and "
             "line breaks.\n"),
            (xml.replace('value="hi"', 'value="h&#0;i"'), unreadable + "line 4, column 31: \"&#0;\" is no character.\n"),
            (xml.replace('value="hi"', 'value="h&nbsp;i"'),
             unreadable + "line 4, column 31: \"&nbsp;\" is no reference that XML knows (&amp;, &lt;, &gt;, &quot;, "
             "&apos; or a character number); entities are not read.\n"),
            (xml.replace("<class", '<!DOCTYPE x [<!ENTITY e SYSTEM "secret.txt">]>\r\n<class', 1)
             .replace('value="hi"', 'value="&e;"'),
             unreadable + "line 5, column 30: \"&e;\" is no reference that XML knows (&amp;, &lt;, &gt;, &quot;, "
             "&apos; or a character number); entities are not read.\n"),
        ]
        self.write_file("p/secret.txt", b"secret")
        for edited, said in cases:
            with self.subTest(said=said):
                out = self.pack(edited)
                self.assertIn(said, out)
                self.assertNotIn("XFS files recreated", out)
                self.assertEqual(self.read_file("p/d.9A8B7C6D"), self.xfs)

    def test_a_doctype_is_passed_over(self):
        out = self.pack(self.xml.replace("<class", '<!DOCTYPE x [<!ENTITY e "]>">]>\r\n<class', 1))
        self.assertIn("1 XFS files recreated from text/xml files.\n", out)
        self.assertEqual(self.read_file("p/d.9A8B7C6D"), sample_xfs(speed=9))


class SizeAndSideFileTests(ArchiveTestCase):
    """What a texture cannot be, and side files that cannot make a whole."""

    def test_a_dds_of_no_texels_is_refused(self):
        re6 = re6_texture(16, 8, 1, 19, level_pattern(64, 1), False)
        re5 = pc_re5_texture(16, 8, 1, DXT1, level_pattern(64, 1), False)
        cases = [(("-tex",), re6, 16, 0), (("-tex",), re6, 0, 8), (("-tex", "-texre5"), re5, 0, 8),
                 (("-tex", "-texre5"), re5, 16, 0)]
        for options, texture, width, height in cases:
            with self.subTest(options=options, width=width, height=height):
                self.extract("-pc", options, "body", TEX_HASH, texture)
                self.write_file("a/body.dds", dds_header(width, height, 1) + level_pattern(64, 2))
                out = self.run_tool("-c", "-pc", "-dd", *options, "a", code=0)
                self.assertIn("Error: a\\body.dds is %dx%d, an image of no texels, so it is not packed; the texture "
                              "stays as it was.\n" % (width, height), out)
                self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_an_unedited_texture_whose_small_levels_are_short_grows_by_what_its_warning_says(self):
        texture = re6_texture(8, 4, 3, 19, level_pattern(24, 1), False)  # 16 + 8 of 16 + 8 + 8 bytes
        self.write_file("a.arc", build_archive([("body", TEX_HASH, texture, len(texture))], "-pc"))
        out = self.run_tool("-x", "-pc", "-dd", "-tex", "-txt", "a.arc", code=0)
        self.assertIn("and so does a texture packed from it, even unedited: 8 bytes longer than this one.\n", out)
        self.run_tool("-c", "-pc", "-dd", "-tex", "-txt", "a", code=0)
        self.assertEqual(self.packed("-pc"), {"body": texture + bytes(8)})

    def test_an_xfs_whose_values_cannot_be_written_gets_neither_side_file(self):
        cases = [  # members, values, the extraction's line
            ([("many", U32)], struct.pack("<I", 1001) + bytes(4 * 1001), "Error: Count too high during XFS conversion.\n"),
            ([("turn", 22)], struct.pack("<I", 1) + bytes(16),
             "Error: Unsupported XFS variable type \"quaternion\" in file d at position "),
        ]
        for members, values, said in cases:
            with self.subTest(said=said):
                xfs = build_xfs([(0x0BADF00D, members)], values)
                # Side files of an earlier extraction go: they would not match the resource.
                self.write_file("a/d.9A8B7C6D.txt", b"XFS (v1)\r\n")
                self.write_file("a/d.9A8B7C6D.xml", b"<class/>")
                self.extract("-pc", ("-xfs",), "d", 0x9A8B7C6D, xfs)
                self.assertEqual(sorted(self.tree("a")), ["d.9A8B7C6D"])
                out = self.run_tool("-c", "-pc", "-xfs", "-txt", "a", code=0)
                self.assertNotIn("Warning", out)
                self.assertEqual(self.packed("-pc"), {"d": xfs})
                self.write_file("d.xfs", xfs)
                out = self.run_tool("d.xfs", code=1)
                self.assertIn(said, out)
                self.assertFalse(os.path.exists(self.path("d.xfs.txt")))


if __name__ == "__main__":
    unittest.main()
