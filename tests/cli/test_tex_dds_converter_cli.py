"""Command-line tests of tessary's pc/ps3/3ds texture converters: the real program turns textures
laid out here byte by byte into DDS images with their info texts and back, while extracting, before
packing and for single files.

The DDS files the tool writes are opened with Pillow's DDS reader, which knows nothing of this
tool, and must show the pixels of the texture's top level.
"""
import os
import struct
import unittest

from cli_support import ToolTestCase, import_pillow
from test_arc_tool_cli import build_archive, entry_bytes, parse_archive

Image = import_pillow()

TEX_HASH = 0x241F5DEB  # "tex" in the "-dd" table
BIG = {"-pc": False, "-ps3": True, "-3ds": False}

DXT1, DXT3, DXT5 = (struct.unpack("<I", code)[0] for code in (b"DXT1", b"DXT3", b"DXT5"))


def level_bytes(width, height, level, block, texel):
    w, h = max(width >> level, 1), max(height >> level, 1)
    return ((w + 3) // 4) * ((h + 3) // 4) * block if block else w * h * texel


def pattern(size, seed):
    return bytes((i * 7 + seed * 13 + i // 5) & 0xFF for i in range(size))


def re6_texture(width, height, levels, type_, data, big, block=8, texel=0, uint1=0x01020304,
                bytes_=(0x11, 0x22, 0x33)):
    """An RE6 texture: data is the whole level data; the offsets follow the true level sizes."""
    order = ">" if big else "<"
    offsets, at = [], 16 + 4 * levels
    for level in range(levels):
        offsets.append(at)
        at += level_bytes(width, height, level, block, texel)
    b1, b2, b3 = bytes_
    head = struct.pack(order + "IIII", 0x00584554, uint1, ((height * 2048 + width // 4) << 8) | levels,
                       b1 | type_ << 8 | b2 << 16 | b3 << 24)
    return head + struct.pack(order + "%dI" % levels, *offsets) + data


def re5_texture(width, height, levels, type_, data, big, block=8, texel=0,
                float_bits=(0x3F000000, 0xC0000000, 0x42800000)):
    """float_bits: the three floats' bits (0.5, -2.0 and 64.0 unless given)."""
    order = ">" if big else "<"
    offsets, at = [], 40 + 4 * levels
    for level in range(levels):
        offsets.append(at)
        at += level_bytes(width, height, level, block, texel)
    head = (struct.pack(order + "II", 0x00584554, 0xFFFFFFF0) + bytes([levels, 4, 5, 6]) +
            struct.pack(order + "HHIIIIII", width, height, 9, type_, *float_bits, 0x80000001))
    return head + struct.pack(order + "%dI" % levels, *offsets) + data


def dds_header(width, height, mipmaps, four_cc=b"DXT1", flags=0x21007, pf_flags=4, bit_count=b"\0\0\0\0",
               masks=(0, 0, 0, 0), caps=0x1000, pitch=None):
    if pitch is None:
        pitch = ((width + 3) // 4) * ((height + 3) // 4) * (8 if four_cc in (b"DXT1", b"ATI1") else 16)
    return (b"DDS " + struct.pack("<7I", 124, flags, height, width, pitch, 0, mipmaps) + bytes(44) +
            struct.pack("<II", 32, pf_flags) + four_cc + bit_count + struct.pack("<5I", *masks, caps) + bytes(16))


class TexConverterTestCase(ToolTestCase):
    TOOL = "tessary"


class ExtractionTests(TexConverterTestCase):
    def test_textures_of_each_platform_become_dds_and_text_beside_the_raw_entry(self):
        data = pattern(32, 1)
        for platform, big in BIG.items():
            with self.subTest(platform=platform):
                texture = re6_texture(8, 4, 3, 19, data, big)
                self.write_file("a.arc", build_archive([("tex\\body", TEX_HASH, texture, len(texture))], platform))
                out = self.run_tool("-x", platform, "-dd", "-tex", "a.arc", code=0)
                self.assertIn("Wrote a\\tex\\body.dds\nWrote a\\tex\\body.txt\n", out)
                self.assertEqual(self.read_file("a/tex/body.tex"), texture)
                self.assertEqual(self.read_file("a/tex/body.dds"), dds_header(8, 4, 3) + data)
                self.assertEqual(self.read_file("a/tex/body.txt"),
                                 b"TEX\r\nTexversion=RE6\r\nTextype=19\r\nWidth=8\r\nHeight=4\r\nMips=3\r\n"
                                 b"Uint1=16909060\r\nByte1=17\r\nByte2=34\r\nByte3=51\r\nDDSFormat=DXT1\r\n")

    def test_rename_option_and_layouts(self):
        rgba = pattern(16 * 4 * 4 + 8 * 2 * 4, 2)
        dxt1 = pattern(16, 3)
        cases = [  # options, texture, its level data, image name, part of the info text
            (("-renameconvtex",), re6_texture(16, 4, 2, 7, rgba, False, block=0, texel=4), rgba, "body-ext.dds",
             b"Texversion=RE6\r\nTextype=7\r\n"),
            (("-texdmc4se",), re6_texture(8, 4, 1, 25, dxt1, False), dxt1, "body.dds",
             b"Texversion=DMC4SE\r\nTextype=25\r\n"),
            (("-texre5",), re5_texture(16, 4, 2, 21, rgba, False, block=0, texel=4), rgba, "body.dds",
             b"TEX\r\nTexversion=RE5\r\nTextype=21\r\nWidth=16\r\nHeight=4\r\nMips=2\r\nByte1=4\r\nByte2=5\r\n"
             b"Byte3=6\r\nFloat1=0.500000\r\nFloat2=-2.000000\r\nFloat3=64.000000\r\nUint1=-16\r\nUint2=9\r\n"
             b"Uint3=-2147483647\r\n"),
        ]
        for options, texture, data, image, text in cases:
            with self.subTest(options=options):
                self.write_file("a.arc", build_archive([("tex\\body", TEX_HASH, texture, len(texture))]))
                self.run_tool("-x", "-pc", "-dd", "-tex", *options, "a.arc", code=0)
                self.assertEqual(sorted(os.listdir(self.path("a", "tex"))), sorted(["body.tex", image, "body.txt"]))
                self.assertIn(text, self.read_file("a/tex/body.txt"))
                self.assertEqual(self.read_file("a/tex/" + image)[128:], data)
                for name in os.listdir(self.path("a", "tex")):
                    os.remove(self.path("a", "tex", name))

    def test_refused_textures_keep_their_raw_entry_and_get_no_side_files(self):
        short = re6_texture(8, 4, 3, 19, b"", False)[:24]
        cases = [
            (re6_texture(8, 4, 1, 26, pattern(16, 1), False), "Unsupported DDS format 0x1A with tex\\body.tex.\n"),
            (re6_texture(8, 4, 1, 60, pattern(16, 1), False), "Unrecognized DDS format 0x3C with tex\\body.tex.\n"),
            (short, "Error: Texture tex\\body.tex is shorter than its header.\n"),
        ]
        for texture, message in cases:
            with self.subTest(message=message):
                self.write_file("a.arc", build_archive([("tex\\body", TEX_HASH, texture, len(texture))]))
                out = self.run_tool("-x", "-pc", "-dd", "-tex", "a.arc", code=0)
                self.assertIn(message, out)
                self.assertEqual(os.listdir(self.path("a", "tex")), ["body.tex"])
                self.assertEqual(self.read_file("a/tex/body.tex"), texture)

    def test_without_a_game_table_textures_stay_raw(self):
        texture = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
        self.write_file("a.arc", build_archive([("body", TEX_HASH, texture, len(texture))]))
        self.run_tool("-x", "-pc", "-tex", "a.arc", code=0)
        self.assertEqual(os.listdir(self.path("a")), ["body.241F5DEB"])


class PackingTests(TexConverterTestCase):
    def extract(self, platform, entries):
        rows = [(name, TEX_HASH, texture, len(texture)) for name, texture in entries]
        self.write_file("a.arc", build_archive(rows, platform))
        self.run_tool("-x", platform, "-dd", "-tex", "a.arc", code=0)
        os.remove(self.path("a.arc"))

    def packed(self, platform):
        return {e["name"]: entry_bytes(e) for e in parse_archive(self.read_file("a.arc"), platform)["entries"]}

    def test_edited_textures_are_rebuilt_inside_the_new_archive_and_counted(self):
        for platform in ("-pc", "-ps3"):
            with self.subTest(platform=platform):
                big = BIG[platform]
                first = re6_texture(16, 8, 4, 23, pattern(128 + 32 + 16 + 16, 1), big, block=16)
                second = re6_texture(8, 8, 2, 19, pattern(32 + 8, 2), big)
                self.extract(platform, [("tex\\first", first), ("second", second)])
                edited = pattern(128 + 32 + 16 + 16, 9)
                dds = self.read_file("a/tex/first.dds")
                self.write_file("a/tex/first.dds", dds[:128] + edited)
                out = self.run_tool("-c", platform, "-dd", "-tex", "a", code=0)
                self.assertIn("Updated a\\tex\\first.tex with DDS image data.\n", out)
                self.assertIn("Updated a\\second.tex with DDS image data.\n", out)
                self.assertIn("2 TEX files updated with DDS image data.\n", out)
                self.assertEqual(self.packed(platform),
                                 {"tex\\first": re6_texture(16, 8, 4, 23, edited, big, block=16), "second": second})

    def test_re5_floats_come_back_to_the_same_bits(self):
        # 1/3, 1e-7 and a NaN with a payload; 0.1 keeps its six-decimal form.
        cases = [((0x3EAAAAAB, 0x33D6BF95, 0x7FC00001), b"Float1=0.33333334\r\nFloat2=1e-07\r\nFloat3=nan(0x400001)\r\n"),
                 ((0x3DCCCCCD, 0x80000000, 0xFF800000), b"Float1=0.100000\r\nFloat2=-0.000000\r\nFloat3=-inf\r\n"),
                 # The quiet NaN of each sign as "%f" writes it.
                 ((0x7FC00000, 0xFFC00000, 0x3F800000), b"Float1=nan\r\nFloat2=-nan\r\nFloat3=1.000000\r\n")]
        for platform in ("-pc", "-ps3"):
            for bits, lines in cases:
                with self.subTest(platform=platform, lines=lines):
                    texture = re5_texture(8, 4, 1, DXT1, pattern(16, 1), BIG[platform], float_bits=bits)
                    self.write_file("a.arc", build_archive([("body", TEX_HASH, texture, len(texture))], platform))
                    self.run_tool("-x", platform, "-dd", "-tex", "-texre5", "a.arc", code=0)
                    self.assertIn(lines, self.read_file("a/body.txt"))
                    out = self.run_tool("-c", platform, "-dd", "-tex", "-texre5", "a", code=0)
                    self.assertIn("1 TEX files updated with DDS image data.\n", out)
                    self.assertEqual(self.packed(platform), {"body": texture})

    def test_a_dds_that_cannot_be_used_leaves_the_texture_as_it_was(self):
        texture = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
        cases = [  # DDS bytes, message
            (dds_header(8, 4, 1, four_cc=b"DX10") + bytes(20 + 16),
             "Error: a\\body.dds has a DX10 header, which is not supported."),
            (dds_header(8, 4, 1)[:100], "Error: a\\body.dds is shorter than a DDS header (128 bytes).\n"),
            (dds_header(8, 8192, 1) + bytes(16), "Error: Height value is too big in texture a\\body.tex "
                                                 "(maximum allowed value is either 8191 or 4096)\n"),
            (dds_header(8192, 4, 1) + bytes(16), "Error: a\\body.dds is 8192x4, but texture a\\body.tex holds widths "
                                                 "up to 8188, in steps of 4, so it is not packed; the texture stays "
                                                 "as it was.\n"),
        ]
        for dds, message in cases:
            with self.subTest(message=message):
                self.extract("-pc", [("body", texture)])
                self.write_file("a/body.dds", dds)
                out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
                self.assertIn(message, out)
                self.assertNotIn("TEX files updated", out)
                self.assertEqual(self.read_file("a/body.tex"), texture)
                self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_missing_side_files(self):
        texture = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
        self.extract("-pc", [("body", texture)])
        os.remove(self.path("a", "body.dds"))
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
        self.assertIn("Couldn't open a\\body.dds for reading.\n", out)
        self.write_file("a/body.dds", dds_header(8, 4, 1) + pattern(16, 5))
        os.remove(self.path("a", "body.txt"))
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
        self.assertIn("Warning: a\\body.dds has no info text a\\body.txt beside it, so it is not packed; the "
                      "texture stays as it was.\n", out)
        self.assertNotIn("TEX files updated", out)
        self.assertEqual(self.packed("-pc"), {"body": texture})
        os.remove(self.path("a", "body.dds"))
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
        self.assertNotIn("body", out.replace("a\\body.tex (copied)", ""))
        self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_a_dds_of_another_format_than_the_texture_is_refused(self):
        texture = re6_texture(8, 4, 1, 19, pattern(16, 1), False)  # DXT1
        rgba = dict(four_cc=b"\0\0\0\0", flags=0x100F, pf_flags=0x41, bit_count=struct.pack("<I", 32), pitch=32)
        cases = [  # DDS header, its format as named
            (dds_header(8, 4, 1, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000), **rgba),
             "32-bit with the channels in another order (red mask 0x000000FF)"),
            (dds_header(8, 4, 1, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000), **rgba), "RGBA"),
            (dds_header(8, 4, 1, four_cc=b"DXT5"), "DXT5"),
            (dds_header(8, 4, 1, four_cc=b"BC5U"), "BC5U"),
            (dds_header(8, 4, 1, four_cc=b"\0\0\0\0", pf_flags=0x40, bit_count=struct.pack("<I", 24), pitch=24,
                        masks=(0xFF0000, 0xFF00, 0xFF, 0)), "uncompressed 24-bit"),
        ]
        for header, named in cases:
            with self.subTest(named=named):
                self.extract("-pc", [("body", texture)])
                self.write_file("a/body.dds", header + pattern(8 * 4 * 4, 7))
                out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
                self.assertIn("Error: a\\body.dds is %s, but the texture a\\body.tex is DXT1: save the image as DXT1. "
                              "The texture stays as it was.\n" % named, out)
                self.assertNotIn("TEX files updated", out)
                self.assertEqual(self.read_file("a/body.tex"), texture)
                self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_an_info_text_that_cannot_describe_the_texture_is_named(self):
        texture = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
        cases = [  # info text, message
            ("TEX\r\nTexversion=RE5\r\nTextype=19\r\n",
             "Error: a\\body.txt is no info text of RE6 or DMC4SE textures (its first line and its Texversion line), "
             "so a\\body.dds is not packed; the texture stays as it was.\n"),
            ("TEX\r\nTexversion=RE6\r\nTextype=26\r\nUint1=0\r\nByte1=0\r\nByte2=0\r\nByte3=0\r\n",
             "Error: Textype=26 in a\\body.txt is no texture type that is converted, so a\\body.dds is not packed; "
             "the texture stays as it was.\n"),
        ]
        for text, message in cases:
            with self.subTest(text=text):
                self.extract("-pc", [("body", texture)])
                self.write_file("a/body.txt", text)
                out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
                self.assertIn(message, out)
                self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_a_dds_or_an_info_text_the_texture_cannot_hold_is_refused(self):
        texture = re6_texture(64, 64, 1, 19, pattern(2048, 1), False)  # DXT1, 16 x 16 blocks
        info = "TEX\r\nTexversion=RE6\r\nTextype=19\r\nUint1=16909060\r\nByte1=17\r\nByte2=34\r\nByte3=51\r\n"
        cases = [  # DDS, info text, message
            (dds_header(64, 64, 1) + pattern(100, 3), info,
             "Error: a\\body.dds holds 100 bytes of image data, but a 64x64 image of 1 level takes 2048, so it is "
             "not packed; the texture stays as it was.\n"),
            (dds_header(66, 64, 1) + pattern(17 * 16 * 8, 3), info,
             "Error: a\\body.dds is 66x64, but texture a\\body.tex holds widths in steps of 4 and heights in "
             "steps of 2, so it is not packed; the texture stays as it was.\n"),
            (dds_header(64, 63, 1) + pattern(16 * 16 * 8, 3), info,
             "Error: a\\body.dds is 64x63, but texture a\\body.tex holds widths in steps of 4 and heights in "
             "steps of 2, so it is not packed; the texture stays as it was.\n"),
            (dds_header(64, 64, 1) + pattern(2048, 3), info.replace("Textype=19", "Textype=275"),
             "Error: a\\body.txt: Textype=275 is more than its field holds (-128 to 255), so a\\body.dds is not "
             "packed; the texture stays as it was.\n"),
            (dds_header(64, 64, 1) + pattern(2048, 3), info.replace("Byte1=17", "Byte1=300"),
             "Error: a\\body.txt: Byte1=300 is more than its field holds (-128 to 255), so a\\body.dds is not "
             "packed; the texture stays as it was.\n"),
            (dds_header(64, 64, 1) + pattern(2048, 3), info.replace("Uint1=16909060", "Uint1=4294967296"),
             "Error: a\\body.txt: Uint1=4294967296 is more than its field holds (-2147483648 to 4294967295), so "
             "a\\body.dds is not packed; the texture stays as it was.\n"),
        ]
        for dds, text, message in cases:
            with self.subTest(message=message):
                self.extract("-pc", [("body", texture)])
                self.write_file("a/body.dds", dds)
                self.write_file("a/body.txt", text)
                out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
                self.assertIn(message, out)
                self.assertNotIn("TEX files updated", out)
                self.assertEqual(self.packed("-pc"), {"body": texture})

    def test_a_dds_cut_short_in_its_mipmaps_is_refused(self):
        # 64 x 64 DXT1 with all 7 levels takes 2744 bytes; a DDS of 228 holds 100 of them.
        texture = re6_texture(64, 64, 7, 19, pattern(2744, 1), False)
        self.extract("-pc", [("body", texture)])
        self.write_file("a/body.dds", self.read_file("a/body.dds")[:128 + 100])
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "a", code=0)
        self.assertIn("Error: a\\body.dds holds 100 bytes of image data, but a 64x64 image of 7 levels takes 2744, so "
                      "it is not packed; the texture stays as it was.\n", out)
        self.assertNotIn("TEX files updated", out)
        self.assertEqual(self.packed("-pc"), {"body": texture})


class WholeInfoTextTests(TexConverterTestCase):
    """The way back reads the whole info text: a field that it keeps and that the text no longer
    gives is refused, and lines ending in a bare CR or a byte-order mark are read."""
    packed = PackingTests.packed
    # Per layout: options, texture, the field lines of its text after Height.
    LAYOUTS = {
        "RE6 ps3": ("-ps3", (), re6_texture(8, 4, 1, 19, pattern(16, 1), True)),
        "RE5 pc": ("-pc", ("-texre5",), re5_texture(8, 4, 1, DXT1, pattern(16, 1), False)),
    }

    def pack(self, layout, text):
        platform, options, texture = self.LAYOUTS[layout]
        self.extract_with(platform, options, texture)
        original = self.read_file("a/body.txt")
        self.write_file("a/body.txt", text(original))
        return self.run_tool("-c", platform, "-dd", "-tex", *options, "a", code=0), texture, platform

    def extract_with(self, platform, options, texture):
        self.write_file("a.arc", build_archive([("body", TEX_HASH, texture, len(texture))], platform))
        self.run_tool("-x", platform, "-dd", "-tex", *options, "a.arc", code=0)
        os.remove(self.path("a.arc"))

    def test_a_field_that_the_text_no_longer_gives_is_refused(self):
        not_packed = ", so a\\body.dds is not packed; the texture stays as it was.\n"
        cases = [  # layout, edit of the text, what is said after the text's name
            ("RE6 ps3", lambda t: t.replace(b"Height=4\r\n", b"Height=4\r\n\r\n"),
             "it gives no Uint1 line before line 6, which holds no \"=\" and ends the reading"),
            ("RE6 ps3", lambda t: t.replace(b"Byte2=34\r\n", b""), "it gives no Byte2 line"),
            ("RE6 ps3", lambda t: t.replace(b"Byte1=", b"Bite1="), "it gives no Byte1 line"),
            ("RE6 ps3", lambda t: t.replace(b"Uint1=", b"Uin\0t1="), "it gives no Uint1 line"),
            ("RE5 pc", lambda t: t.replace(b"Height=4\r\n", b"Height=4\r\n\r\n"),
             "it gives no Byte1 line before line 6, which holds no \"=\" and ends the reading"),
            ("RE5 pc", lambda t: t.replace(b"Float2=-2.000000\r\n", b""), "it gives no Float2 line"),
            ("RE5 pc", lambda t: t.replace(b"Uint3=", b"Unit3="), "it gives no Uint3 line"),
        ]
        for layout, edit, said in cases:
            with self.subTest(layout=layout, said=said):
                out, texture, platform = self.pack(layout, edit)
                self.assertIn("Error: a\\body.txt: " + said + not_packed, out)
                self.assertNotIn("TEX files updated", out)
                self.assertEqual(self.packed(platform), {"body": texture})

    def test_line_ends_and_marks_that_say_the_same_are_packed(self):
        cases = [  # edit of the text
            lambda t: t.replace(b"\r\n", b"\r"),
            lambda t: t.replace(b"\r\n", b"\n"),
            lambda t: b"\xef\xbb\xbf" + t,
        ]
        for layout in self.LAYOUTS:
            for edit in cases:
                with self.subTest(layout=layout, edit=edit(b"\r\n")):
                    out, texture, platform = self.pack(layout, edit)
                    self.assertIn("1 TEX files updated with DDS image data.\n", out)
                    self.assertEqual(self.packed(platform), {"body": texture})

    def test_a_word_above_2_to_the_31_is_packed_as_written(self):
        # The extraction writes it as a negative number; the same bits written positive are the same.
        out, _, platform = self.pack("RE6 ps3", lambda t: t.replace(b"Uint1=16909060", b"Uint1=3000000000"))
        self.assertIn("1 TEX files updated with DDS image data.\n", out)
        self.assertEqual(self.packed(platform), {"body": re6_texture(8, 4, 1, 19, pattern(16, 1), True,
                                                                      uint1=3000000000)})

    def test_a_texture_whose_small_levels_are_short_gets_whole_levels_in_its_dds(self):
        # 8 x 4 DXT1 with 3 levels takes 16 + 8 + 8 bytes; the last level is not stored.
        texture = re6_texture(8, 4, 3, 19, pattern(24, 1), True)
        self.write_file("a.arc", build_archive([("body", TEX_HASH, texture, len(texture))], "-ps3"))
        out = self.run_tool("-x", "-ps3", "-dd", "-tex", "a.arc", code=0)
        self.assertIn("Warning: Texture body.tex holds 24 bytes of image data, but its 3 levels of 8x4 take 32 in "
                      "whole blocks: its DDS holds the 8 bytes missing from its smaller levels as zeros, and so does "
                      "a texture packed from it, even unedited: 8 bytes longer than this one.\n", out)
        self.assertEqual(self.read_file("a/body.dds"), dds_header(8, 4, 3) + pattern(24, 1) + bytes(8))
        # An edit of the image is packed.
        edited = pattern(32, 5)
        self.write_file("a/body.dds", dds_header(8, 4, 3) + edited)
        out = self.run_tool("-c", "-ps3", "-dd", "-tex", "a", code=0)
        self.assertIn("1 TEX files updated with DDS image data.\n", out)
        self.assertEqual(self.packed("-ps3"), {"body": re6_texture(8, 4, 3, 19, edited, True)})


class SingleFileTests(TexConverterTestCase):
    def test_a_tex_gives_dds_and_text_and_a_dds_gives_the_texture_back(self):
        for options, big in (((), False), (("-ps3",), True)):
            with self.subTest(options=options):
                data = pattern(32 * 8 * 4 + 16 * 4 * 4 + 8 * 2 * 4, 4)
                texture = re6_texture(32, 8, 3, 39, data, big, block=0, texel=4)
                self.write_file("in/a.tex", texture)
                out = self.run_tool(*options, "in/a.tex", code=1)
                self.assertIn("Single-file mode.\n", out)
                self.assertIn("Wrote in\\a.dds\n", out.replace("/", "\\"))
                os.remove(self.path("in", "a.tex"))
                out = self.run_tool(*options, "in/a.dds", code=1)
                self.assertIn("Updated in", out)
                self.assertEqual(self.read_file("in/a.tex"), texture)

    def test_texture_info_text_decides_the_header(self):
        self.write_file("a.dds", dds_header(8, 4, 0, four_cc=b"DXT5") + pattern(32, 1))
        self.write_file("a.tex", b"old")
        self.write_file("a.txt", "TEX\r\nTexversion=RE5\r\n")
        out = self.run_tool("a.dds", code=1)
        self.assertNotIn("Updated", out)
        self.assertEqual(self.read_file("a.tex"), b"old")
        self.write_file("a.txt", "TEX\nTextype=894720068\nTexversion=RE5\nByte1=0\nByte2=0\nByte3=0\nFloat1=0\n"
                                 "Float2=0\nFloat3=0\nUint1=0\nUint2=0\nUint3=0\n")
        self.run_tool("-texre5", "a.dds", code=1)
        tex = self.read_file("a.tex")
        self.assertEqual(tex[:24], struct.pack("<IIBBBBHHII", 0x00584554, 0, 1, 0, 0, 0, 8, 4, 0, DXT5))
        self.assertEqual(tex[40:], struct.pack("<I", 44) + pattern(32, 1))


def dxt1_block(c0, c1, indices):
    return struct.pack("<HHI", c0, c1, sum(index << (2 * i) for i, index in enumerate(indices)))


def rgb565(value):
    r, g, b = value >> 11, (value >> 5) & 63, value & 31
    return ((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2))


def alpha_block(a0, a1, indices):
    bits = sum(index << (3 * i) for i, index in enumerate(indices))
    return bytes([a0, a1]) + bits.to_bytes(6, "little")


# Blocks of an 8 x 4 top level: two 4 x 4 blocks side by side, with known texels.
CHECKER = [(x + y) % 2 for y in range(4) for x in range(4)]
ROWS = [1 if y % 2 else 0 for y in range(4) for x in range(4)]
COLOURS = [(0xF800, 0x001F), (0x07E0, 0x001F)]


def top_level(kind):
    """Level data of an 8 x 4 texture of the kind and the RGBA pixels of its top level, by rows."""
    pixels = [[None] * 8 for _ in range(4)]
    data = b""
    for block in range(2):
        c0, c1 = COLOURS[block]
        colour = dxt1_block(c0, c1, CHECKER)
        for i in range(16):
            x, y = block * 4 + i % 4, i // 4
            rgb = rgb565(c0 if CHECKER[i] == 0 else c1)
            if kind == "DXT1":
                pixels[y][x] = rgb + (255,)
            elif kind == "DXT3":
                pixels[y][x] = rgb + ((i * 3 % 16) * 17,)
            elif kind == "DXT5":
                pixels[y][x] = rgb + ((200, 10)[ROWS[i]],)
        if kind == "DXT1":
            data += colour
        elif kind == "DXT3":
            nibbles = [i * 3 % 16 for i in range(16)]
            data += bytes(nibbles[2 * j] | nibbles[2 * j + 1] << 4 for j in range(8)) + colour
        elif kind == "DXT5":
            data += alpha_block(200, 10, ROWS) + colour
    if kind == "RGBA":
        for y in range(4):
            for x in range(8):
                pixels[y][x] = (x * 30, y * 60, 255 - x * 20, 128 + x + y)
                r, g, b, a = pixels[y][x]
                data += bytes([b, g, r, a])
    return data, pixels


@unittest.skipIf(Image is None, "Pillow's DDS reader is not installed")
class IndependentReaderTests(TexConverterTestCase):
    def test_written_dds_shows_the_top_level_pixels(self):
        cases = [  # kind, RE6 type, bytes of a 4 x 4 block or of a texel
            ("DXT1", 19, 8, 0), ("DXT3", 21, 16, 0), ("DXT5", 24, 16, 0), ("RGBA", 7, 0, 4)]
        for kind, type_, block, texel in cases:
            for platform in ("-pc", "-ps3"):
                with self.subTest(kind=kind, platform=platform):
                    top, pixels = top_level(kind)
                    rest = pattern(level_bytes(8, 4, 1, block, texel) + level_bytes(8, 4, 2, block, texel), 3)
                    texture = re6_texture(8, 4, 3, type_, top + rest, BIG[platform], block=block, texel=texel)
                    self.write_file("a.arc", build_archive([("t", TEX_HASH, texture, len(texture))], platform))
                    self.run_tool("-x", platform, "-dd", "-tex", "a.arc", code=0)
                    with Image.open(self.path("a", "t.dds")) as image:
                        self.assertEqual(image.size, (8, 4))
                        rgba = image.convert("RGBA")
                        self.assertEqual([[rgba.getpixel((x, y)) for x in range(8)] for y in range(4)], pixels)

    def test_ati_kinds_show_their_channels(self):
        red = alpha_block(250, 5, ROWS)
        green = alpha_block(40, 180, CHECKER)
        expect_red = [[(250, 5)[ROWS[y * 4 + x % 4]] for x in range(8)] for y in range(4)]
        expect_green = [[(40, 180)[CHECKER[y * 4 + x % 4]] for x in range(8)] for y in range(4)]
        cases = [("-texdmc4se", 25, red * 2, 8), ("-texre6", 27, (red + green) * 2, 16)]
        for option, type_, top, block in cases:
            with self.subTest(option=option):
                texture = re6_texture(8, 4, 1, type_, top, False, block=block)
                self.write_file("a.arc", build_archive([("t", TEX_HASH, texture, len(texture))]))
                self.run_tool("-x", "-pc", "-dd", "-tex", option, "a.arc", code=0)
                with Image.open(self.path("a", "t.dds")) as image:
                    self.assertEqual(image.size, (8, 4))
                    bands = image.split()
                    self.assertEqual([[bands[0].getpixel((x, y)) for x in range(8)] for y in range(4)], expect_red)
                    if type_ == 27:
                        self.assertEqual([[bands[1].getpixel((x, y)) for x in range(8)] for y in range(4)],
                                         expect_green)


if __name__ == "__main__":
    unittest.main()
