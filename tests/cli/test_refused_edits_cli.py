"""Command-line tests, through the real tessary, of side files that packing cannot turn back whole:
each gets a line that names the file and why, and the resource is packed as it was. Nothing that
a side file says is passed over without a word.

The resources are built by the fixtures of each converter's own tests.
"""
import unittest

from cli_support import ToolTestCase
from test_arc_tool_cli import build_archive
from test_mod_converter_cli import MOD_HASH, entry_data, model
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


if __name__ == "__main__":
    unittest.main()
