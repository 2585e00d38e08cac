"""Command-line tests, through the real tessary, of side files that packing cannot turn back whole:
each gets a line that names the file and why, and the resource is packed as it was. Nothing that
a side file says is passed over without a word.

The resources are built by the fixtures of each converter's own tests.
"""
import unittest

from test_xbox_tex_converter_cli import INFO_TEXT, pattern, re5_texture, tga_file, texture_image
from cli_support import ToolTestCase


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


if __name__ == "__main__":
    unittest.main()
