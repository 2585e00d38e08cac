"""Command-line tests of tessary's xbox texture road: TEX to TGA and back, natively and under wine.

The textures are built here byte by byte, their texels tiled with an address function written
out in Python, and the TGA images are read and written with Pillow, so that the tool's reader,
writer and tiling cannot share one mistake with the tests.
"""
import io
import os
import shutil
import struct
import unittest

from cli_support import ToolTestCase, import_pillow

Image = import_pillow(required=True)  # python3-pil

WIDTH, HEIGHT = 64, 32
# A8R8G8B8 texels of 4 bytes, in 32 x 32-texel tiles: the 64 x 32 surface takes 8192 bytes.
SURFACE_SIZE = 8192


def tiled_address(x, y, aligned_width, log2_bytes):
    """Byte offset of element (x, y) in the Xbox 360 tiled layout."""
    macro = ((x >> 5) + (y >> 5) * (aligned_width >> 5)) << (log2_bytes + 7)
    micro = ((x & 7) + ((y & 6) << 2)) << log2_bytes
    offset = macro + ((micro & ~15) << 1) + (micro & 15) + ((y & 8) << (3 + log2_bytes)) + ((y & 1) << 4)
    return (((offset & ~511) << 3) + ((offset & 448) << 2) + (offset & 63) + ((y & 16) << 7)
            + (((((y & 8) >> 2) + (x >> 3)) & 3) << 6))


def pattern(seed):
    """A 64 x 32 RGBA image (Pillow's byte order: red, green, blue, alpha)."""
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            pixels += bytes(((x * 4 + seed) & 255, (y * 8 + seed) & 255, ((x + y) * 2) & 255, 255 - x - seed))
    return bytes(pixels)


def re5_texture(rgba, header_extra=b"\x11\x22\x33", width=WIDTH, height=HEIGHT, surface_width=WIDTH,
                surface_size=SURFACE_SIZE, top=0):
    """A one-level RE5 xbox texture (big-endian, type 0x86: A8R8G8B8) holding the image, its rows
    from row `top` of a tiled surface `surface_width` texels wide."""
    header = (b"\x00XET" + struct.pack(">I", 0x01020304) + b"\x01" + header_extra
              + struct.pack(">HHIIfffII", width, height, 7, 0x86, 1.0, 2.0, 3.0, 9, 44))
    assert len(header) == 44
    data = bytearray(surface_size)
    for y in range(height):
        for x in range(width):
            r, g, b, a = rgba[(y * width + x) * 4:(y * width + x) * 4 + 4]
            at = tiled_address(x, y + top, surface_width, 2)
            data[at:at + 4] = bytes((a, r, g, b))  # the 32-bit word A R G B, big-endian
    return header + bytes(data)


def texture_image(tex, width=WIDTH, height=HEIGHT, surface_width=WIDTH, top=0):
    """The image of a texture built by re5_texture (or rebuilt by the tool), untiled here."""
    data = tex[44:]
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            at = tiled_address(x, y + top, surface_width, 2)
            a, r, g, b = data[at:at + 4]
            pixels += bytes((r, g, b, a))
    return bytes(pixels)


def tga_image(data):
    image = Image.open(io.BytesIO(data))
    return image.size, image.convert("RGBA").tobytes()


def tga_file(rgba, compression=None, width=WIDTH, height=HEIGHT):
    """A TGA written by Pillow: bottom-up rows, run-length packets when asked."""
    out = io.BytesIO()
    image = Image.frombytes("RGBA", (width, height), rgba)
    if compression:
        image.save(out, format="TGA", compression=compression)
    else:
        image.save(out, format="TGA")
    return out.getvalue()


INFO_TEXT = b"TEX\r\nWidth=64\r\nHeight=32\r\nFormat=RGBA\r\nTextype=134\r\n"


class XboxTextureTests(ToolTestCase):
    TOOL = "tessary"

    def test_extraction_writes_tga_and_text_and_packing_rebuilds_the_edited_texture(self):
        original = pattern(0)
        tex = re5_texture(original)
        self.write_file("x/tex/a.tex", tex)
        self.run_tool("-c", "-xbox", "-dd", "x", code=0)
        shutil.rmtree(self.path("x"))

        out = self.run_tool("-x", "-xbox", "-dd", "-tex", "-texre5", "-txt", "x.arc", code=0)
        self.assertIn("Wrote x\\tex\\a.tga\n", out)
        self.assertIn("Wrote x\\tex\\a.txt\n", out)
        self.assertEqual(self.read_file("x/tex/a.tex"), tex)
        self.assertEqual(tga_image(self.read_file("x/tex/a.tga")), ((WIDTH, HEIGHT), original))
        self.assertEqual(self.read_file("x/tex/a.txt"), INFO_TEXT)

        edited = pattern(77)
        self.write_file("x/tex/a.tga", tga_file(edited, "tga_rle"))
        os.remove(self.path("x.arc"))
        out = self.run_tool("-c", "-xbox", "-dd", "-tex", "-texre5", "-txt", "x", code=0)
        self.assertIn("Updated x\\tex\\a.tex with converted TGA image data.\n", out)
        self.assertIn("1 TEX files updated with converted TGA image data.\n", out)
        rebuilt = self.read_file("x/tex/a.tex")
        self.assertEqual(rebuilt[:44], tex[:44])
        self.assertEqual(len(rebuilt), len(tex))
        self.assertEqual(texture_image(rebuilt), edited)

        # The new archive holds the rebuilt texture.
        shutil.rmtree(self.path("x"))
        self.run_tool("-x", "-xbox", "-dd", "-tex", "-texre5", "x.arc", code=0)
        self.assertEqual(self.read_file("x/tex/a.tex"), rebuilt)
        self.assertEqual(tga_image(self.read_file("x/tex/a.tga"))[1], edited)

    def test_renameconvtex_names_the_image_ext(self):
        self.write_file("x/tex/a.tex", re5_texture(pattern(3)))
        self.run_tool("-c", "-xbox", "-dd", "x", code=0)
        shutil.rmtree(self.path("x"))
        out = self.run_tool("-x", "-xbox", "-dd", "-tex", "-texre5", "-renameconvtex", "x.arc", code=0)
        self.assertIn("Wrote x\\tex\\a-ext.tga\n", out)
        self.assertFalse(os.path.exists(self.path("x", "tex", "a.tga")))
        self.write_file("x/tex/a-ext.tga", tga_file(pattern(9)))
        out = self.run_tool("-c", "-xbox", "-dd", "-tex", "-texre5", "-renameconvtex", "x", code=0)
        self.assertIn("1 TEX files updated with converted TGA image data.\n", out)
        self.assertEqual(texture_image(self.read_file("x/tex/a.tex")), pattern(9))

    def test_single_big_endian_tex_and_single_tga(self):
        tex = re5_texture(pattern(5))
        self.write_file("b.tex", tex)
        out = self.run_tool("-texre5", "b.tex", code=1)
        self.assertIn("Single-file mode.\n", out)
        self.assertIn("Wrote b.tga\n", out)
        self.assertIn("Wrote b.txt\n", out)
        self.assertEqual(tga_image(self.read_file("b.tga"))[1], pattern(5))
        self.assertEqual(self.read_file("b.tex"), tex)

        self.write_file("b.tga", tga_file(pattern(40)))
        out = self.run_tool("-texre5", "b.tga", code=1)
        self.assertIn("Updated b.tex with converted TGA image data.\n", out)
        self.assertEqual(texture_image(self.read_file("b.tex")), pattern(40))

        # An info text whose lines end in a bare CR reads as one with CR LF.
        self.write_file("b.txt", self.read_file("b.txt").replace(b"\r\n", b"\r"))
        self.write_file("b.tga", tga_file(pattern(41)))
        out = self.run_tool("-texre5", "b.tga", code=1)
        self.assertIn("Updated b.tex with converted TGA image data.\n", out)
        self.assertEqual(texture_image(self.read_file("b.tex")), pattern(41))

    def test_damaged_tga_and_missing_tex_leave_everything_as_it_was(self):
        tex = re5_texture(pattern(5))
        self.write_file("b.tex", tex)
        self.write_file("b.txt", INFO_TEXT)
        self.write_file("b.tga", tga_file(pattern(40))[:500])
        out = self.run_tool("-texre5", "b.tga", code=1)
        self.assertIn("Error: Couldn't read the TGA image b.tga", out)
        self.assertNotIn("Updated", out)
        self.assertEqual(self.read_file("b.tex"), tex)

        self.write_file("c.txt", INFO_TEXT)
        self.write_file("c.tga", tga_file(pattern(40)))
        out = self.run_tool("-texre5", "c.tga", code=1)
        self.assertIn("Couldn't open c.tex for reading.\n", out)
        self.assertFalse(os.path.exists(self.path("c.tex")))

    def test_an_image_whose_info_text_cannot_be_used_is_named(self):
        tex = re5_texture(pattern(5))
        cases = [  # info text (None: none), message
            (None, "Warning: b.tga has no info text b.txt beside it, so it is not packed; the texture stays as it "
                   "was.\n"),
            (INFO_TEXT.replace(b"Format=RGBA", b"Format=BC3"),
             "Error: b.txt names no texture format to build (a \"Format=\" line of DXT1, DXT5A, DXT5, CTX1 or RGBA, "
             "before the first line without \"=\"), so b.tga is not packed; the texture stays as it was.\n"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                self.write_file("b.tex", tex)
                self.write_file("b.tga", tga_file(pattern(40)))
                if text is None:
                    if os.path.exists(self.path("b.txt")):
                        os.remove(self.path("b.txt"))
                else:
                    self.write_file("b.txt", text)
                out = self.run_tool("-texre5", "b.tga", code=1)
                self.assertIn(message, out)
                self.assertEqual(self.read_file("b.tex"), tex)

    def test_an_info_text_that_disagrees_with_the_kept_header_is_refused_before_any_work(self):
        tex = re5_texture(pattern(5))
        tail = ", so b.tga is not packed; the texture stays as it was.\n"
        cases = [  # info text, message
            (INFO_TEXT.replace(b"Format=RGBA", b"Format=DXT1"),
             "Error: b.txt: Format=DXT1, but the texture is RGBA (its header stays as it is)" + tail),
            (INFO_TEXT.replace(b"Width=64", b"Width=128"),
             "Error: b.txt: Width=128, but the texture is 64 wide (its header stays as it is)" + tail),
            (INFO_TEXT.replace(b"Height=32", b"Height=262176"),
             "Error: b.txt: Height=262176, but the texture is 32 high (its header stays as it is)" + tail),
            (INFO_TEXT.replace(b"Format=RGBA", b"Format=RGBA\r\nMips=3"),
             "Error: b.txt: Mips=3, but the texture has 1 level (its header stays as it is)" + tail),
            (INFO_TEXT.replace(b"Width=64", b"Width=sixty"),
             "Error: b.txt: Width=sixty is no number (its header stays as it is)" + tail),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                self.write_file("b.tex", tex)
                self.write_file("b.tga", tga_file(pattern(40)))
                self.write_file("b.txt", text)
                out = self.run_tool("-texre5", "b.tga", code=1)
                self.assertIn(message, out)
                self.assertNotIn("Updated", out)
                self.assertEqual(self.read_file("b.tex"), tex)
        # Without Width and Height lines the texture keeps its own size.
        self.write_file("b.txt", b"TEX\r\nFormat=RGBA\r\nTextype=134\r\n")
        out = self.run_tool("-texre5", "b.tga", code=1)
        self.assertIn("Updated b.tex with converted TGA image data.\n", out)
        self.assertEqual(texture_image(self.read_file("b.tex")), pattern(40))

    def test_wide_texture_of_few_texels_converts_to_tga_and_back(self):
        # RE5 header sides are 16-bit: 20000 x 4 texels. Level 0 shares the packed mip tail (its
        # smaller side is 4), where it lies 16 rows down in a 32768 x 32 surface.
        width, height, surface_width, surface_height, top = 20000, 4, 32768, 32, 16

        def texels(seed):
            return bytes(((x * 3 + y * 50 + seed + c * 60) & 255) if c < 3 else 255 - y
                         for y in range(height) for x in range(width) for c in range(4))

        tex = re5_texture(texels(0), width=width, height=height, surface_width=surface_width,
                          surface_size=surface_width * surface_height * 4, top=top)
        self.write_file("w.tex", tex)
        out = self.run_tool("-texre5", "w.tex", code=1)
        self.assertIn("Wrote w.tga\n", out)
        self.assertEqual(tga_image(self.read_file("w.tga")), ((width, height), texels(0)))

        self.write_file("w.tga", tga_file(texels(99), width=width, height=height))
        out = self.run_tool("-texre5", "w.tga", code=1)
        self.assertIn("Updated w.tex with converted TGA image data.\n", out)
        rebuilt = self.read_file("w.tex")
        self.assertEqual(len(rebuilt), len(tex))
        self.assertEqual(rebuilt[:44], tex[:44])
        self.assertEqual(texture_image(rebuilt, width=width, height=height, surface_width=surface_width,
                                       top=top), texels(99))

    def test_pla_entries_of_pc_archives_are_passed_over(self):
        self.write_file("p/effect/a.pla", b"PLA\x00" + bytes(range(60)))
        self.run_tool("-c", "-pc", "-dmc4se", "p", code=0)
        shutil.rmtree(self.path("p"))
        out = self.run_tool("-x", "-pc", "-dmc4se", "-pla", "p.arc", code=0)
        self.assertIn("Wrote p\\effect\\a.pla", out)
        self.assertNotIn("TGA", out)
        self.assertEqual(sorted(self.tree("p")), ["effect/a.pla"])


if __name__ == "__main__":
    unittest.main()
