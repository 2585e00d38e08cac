"""Side texts as editors save them, through the real tessary: lines of nothing but blanks and tabs
where a text takes empty lines (editors that indent leave them), texts saved as UTF-16 with their
byte-order mark (Windows Notepad's "Unicode" and "Unicode big endian"), UTF-16 that is not well
formed or has no byte-order mark, and the LANGUAGE word of a GMD text. The resources are built with
the fixtures of each kind's own tests."""
import os
import shutil
import unittest

from cli_support import ToolTestCase
from test_arc_tool_cli import build_archive
from test_gmd_converter_cli import GMD_HASH, TEXTS, VARIABLES, gmd_table
from test_itl_converter_cli import ITL_HASH, item_list, record
from test_lot_converter_cli import LOT_HASH, entry, lot
from test_mod_converter_cli import MOD_HASH, model
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture
from test_xbox_tex_converter_cli import INFO_TEXT, re5_texture, tga_file
from test_xbox_tex_converter_cli import pattern as xbox_pattern
from test_xfs_converter_cli import sample_xfs

LOT_LIST = lot([entry(1, 3), entry(2, 10, b"\x01\xff"), entry(3, 23, bytes(range(30)), b"")])
GMD_TABLE = gmd_table(False, TEXTS, VARIABLES)
PC_TEXTURE = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
XBOX_TEXTURE = re5_texture(xbox_pattern(5))


class Kind:
    """One road back: how its side texts are made, how it packs, what an edit of a text gives.

    edited: the resource after the edit, or None where the edit is refused with `refused`."""

    def __init__(self, name, files, extract, pack, resource, texts, done, edit, edited, refused=None):
        self.name, self.files, self.extract, self.pack = name, files, extract, pack
        self.resource, self.texts, self.done = resource, texts, done
        self.edit, self.edited, self.refused = edit, edited, refused


KINDS = [
    Kind("LOT", {"a.arc": build_archive([("st\\s100", LOT_HASH, LOT_LIST, len(LOT_LIST))])},
         ("-x", "-pc", "-dd", "-lot", "-txt", "a.arc"), ("-c", "-pc", "-dd", "-lot", "-txt", "a"),
         "a/st/s100.lot", ["a/st/s100.lot.txt"], "Recreated a\\st\\s100.lot from text file.\n",
         ("a/st/s100.lot.txt", "PositionX = 1.5000000000", "PositionX = -8.75"),
         lot([entry(1, 3, position=(-8.75, 0.000123456789, 300.25)), entry(2, 10, b"\x01\xff"),
              entry(3, 23, bytes(range(30)), b"")])),
    Kind("MOD", {"a.arc": build_archive([("mdl\\pl0000", MOD_HASH, model(), len(model()))])},
         ("-x", "-pc", "-dd", "-mod", "-txt", "a.arc"), ("-c", "-pc", "-dd", "-mod", "-txt", "a"),
         "a/mdl/pl0000.mod", ["a/mdl/pl0000.mod.txt"], "Updated a\\mdl\\pl0000.mod with info from text file.\n",
         ("a/mdl/pl0000.mod.txt", "Material_Index = 3", "Material_Index = 7"), model(materials=(1, 7))),
    Kind("GMD", {"a.arc": build_archive([("msg\\m", GMD_HASH, GMD_TABLE, len(GMD_TABLE))])},
         ("-x", "-pc", "-dd", "-gmd", "-txt", "a.arc"), ("-c", "-pc", "-dd", "-gmd", "-txt", "a", "a.arc.txt"),
         "a/msg/m.gmd", ["a/msg/m.txt"], "Recreated a\\msg\\m.gmd from text file.\n",
         ("a/msg/m.txt", "TEXT0000=Hello", "TEXT0000=Gr\u00fc\u00dfe \U0001F600"),
         gmd_table(False, ["Gr\u00fc\u00dfe \U0001F600".encode(), TEXTS[1]], VARIABLES)),
    Kind("XFS", {"a.arc": build_archive([("stage\\foo", 0x9A8B7C6D, sample_xfs(), len(sample_xfs()))])},
         ("-x", "-pc", "-xfs", "-txt", "a.arc"), ("-c", "-pc", "-xfs", "-txt", "a"),
         "a/stage/foo.9A8B7C6D", ["a/stage/foo.9A8B7C6D.txt", "a/stage/foo.9A8B7C6D.xml"],
         "Recreated a\\stage\\foo.9A8B7C6D from text file.\n",
         ("a/stage/foo.9A8B7C6D.xml", 'value="7"', 'value="42"'), sample_xfs(speed=42)),
    Kind("pc texture", {"a.arc": build_archive([("body", TEX_HASH, PC_TEXTURE, len(PC_TEXTURE))])},
         ("-x", "-pc", "-dd", "-tex", "a.arc"), ("-c", "-pc", "-dd", "-tex", "a"),
         "a/body.tex", ["a/body.txt"], "Updated a\\body.tex with DDS image data.\n",
         ("a/body.txt", "Uint1=16909060", "Uint1=3000000000"),
         re6_texture(8, 4, 1, 19, pattern(16, 1), False, uint1=3000000000)),
    # An xbox info text holds nothing that the texture takes from it: an edit is refused, which
    # shows that the text was read.
    Kind("xbox texture", {"b.tex": XBOX_TEXTURE, "b.tga": tga_file(xbox_pattern(5)), "b.txt": INFO_TEXT},
         None, ("-texre5", "b.tga"), "b.tex", ["b.txt"], "Updated b.tex with converted TGA image data.\n",
         ("b.txt", "Width=64", "Width=128"), None,
         "Error: b.txt: Width=128, but the texture is 64 wide (its header stays as it is), so b.tga is not "
         "packed; the texture stays as it was.\n"),
]


def utf16(text, big):
    """The bytes of a UTF-8 text saved as UTF-16 with its byte-order mark."""
    return b"\xfe\xff" + text.decode().encode("utf-16-be") if big else b"\xff\xfe" + text.decode().encode("utf-16-le")


def unmarked_utf16(text, big):
    """The bytes of a UTF-8 text saved as UTF-16 without its byte-order mark."""
    return text.decode().encode("utf-16-be" if big else "utf-16-le")


def unmarked_utf16_line(name):
    return ("Error: %s is UTF-16 without a byte-order mark, so it is not read; save it as UTF-8 or as UTF-16 "
            "with its byte-order mark. The resource stays as it was.\n" % name)


def refusals(out):
    """The lines of the output that refuse or warn."""
    return [line for line in out.splitlines(True) if line.startswith(("Error", "Warning"))]


class SideTextFormsTest(ToolTestCase):
    TOOL = "tessary"

    def fresh(self, kind):
        """An empty work folder with the kind's side texts as the extraction writes them."""
        for name in os.listdir(self.work):
            full = self.path(name)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        for relative, data in kind.files.items():
            self.write_file(relative, data)
        if kind.extract:
            self.run_tool(*kind.extract)
        return {text: self.read_file(text) for text in kind.texts}

    def pack(self, kind, texts):
        """Packs with the texts (path: bytes) in place; the output and the resource afterwards."""
        for relative, data in texts.items():
            self.write_file(relative, data)
        out = self.run_tool(*kind.pack)
        return out, self.read_file(kind.resource)

    def edited(self, texts, kind):
        path, old, new = kind.edit
        self.assertIn(old.encode(), texts[path])
        return dict(texts, **{path: texts[path].replace(old.encode(), new.encode(), 1)})

    def assert_edit_taken(self, kind, out, resource, original):
        if kind.edited is None:
            self.assertIn(kind.refused, out)
            self.assertEqual(resource, original)
        else:
            self.assertIn(kind.done, out)
            self.assertEqual(resource, kind.edited)

    def unedited(self, kind):
        """The side texts as the extraction writes them, the resource as it was, and the resource
        that they pack to unedited."""
        texts = self.fresh(kind)
        original = self.read_file(kind.resource)
        out, packed = self.pack(kind, texts)
        self.assertIn(kind.done, out)
        return texts, original, packed

    def test_texts_saved_as_utf16_with_their_mark_are_read_as_written(self):
        for kind in KINDS:
            texts, original, packed = self.unedited(kind)
            for big in (False, True):
                with self.subTest(kind=kind.name, big_endian=big):
                    self.fresh(kind)
                    out, resource = self.pack(kind, {p: utf16(t, big) for p, t in texts.items()})
                    self.assertIn(kind.done, out)
                    self.assertEqual(resource, packed)

                    self.fresh(kind)
                    out, resource = self.pack(kind, {p: utf16(t, big) for p, t in self.edited(texts, kind).items()})
                    self.assertNotIn("UTF-16", out)
                    self.assert_edit_taken(kind, out, resource, original)

    def test_utf16_that_is_not_well_formed_is_named_and_the_resource_kept(self):
        breaks = [  # how the UTF-16 is broken, the fault named
            (lambda data: data + b"\n", "an odd number of bytes"),
            (lambda data: data[:4] + b"\x00\xd8" + data[4:], "an unpaired surrogate (0xD800) at byte 4"),
            (lambda data: data[:6] + b"\x01\xdc" + data[6:], "an unpaired surrogate (0xDC01) at byte 6"),
        ]
        for kind in KINDS:
            texts = self.fresh(kind)
            original = self.read_file(kind.resource)
            for broken_text in kind.texts:
                for broken, fault in breaks:
                    with self.subTest(kind=kind.name, text=broken_text, fault=fault):
                        self.fresh(kind)
                        given = dict(texts, **{broken_text: broken(utf16(texts[broken_text], False))})
                        out, resource = self.pack(kind, given)
                        name = broken_text.replace("/", "\\")
                        self.assertIn("Error: %s is UTF-16 text that is not well formed (%s), so it is not read; "
                                      "save it as UTF-8 or ANSI. The resource stays as it was.\n" % (name, fault),
                                      out)
                        self.assertNotIn(kind.done, out)
                        self.assertEqual(resource, original)

    def test_utf16_without_its_mark_is_named_and_the_resource_kept(self):
        for kind in KINDS:
            texts = self.fresh(kind)
            original = self.read_file(kind.resource)
            for text in kind.texts:
                for big in (False, True):
                    with self.subTest(kind=kind.name, text=text, big_endian=big):
                        self.fresh(kind)
                        out, resource = self.pack(kind, dict(texts, **{text: unmarked_utf16(texts[text], big)}))
                        self.assertEqual(refusals(out), [unmarked_utf16_line(text.replace("/", "\\"))])
                        self.assertNotIn(kind.done, out)
                        self.assertEqual(resource, original)

    def test_an_item_list_text_in_utf16_without_its_mark_is_named_not_taken_for_an_edit(self):
        data = item_list(1, [record()])
        self.write_file("a.arc", build_archive([("items\\itemlist", ITL_HASH, data, len(data))]))
        self.run_tool("-x", "-pc", "-dd", "-itl", "-txt", "a.arc")
        text = self.read_file("a/items/itemlist.txt")
        for big in (False, True):
            with self.subTest(big_endian=big):
                self.write_file("a/items/itemlist.txt", unmarked_utf16(text, big))
                out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
                self.assertEqual(refusals(out), [unmarked_utf16_line("a\\items\\itemlist.txt")])
                self.assertEqual(self.read_file("a/items/itemlist.itl"), data)

    def test_a_single_gmd_text_in_utf16_without_its_mark_is_named(self):
        self.write_file("m.gmd", GMD_TABLE)
        self.run_tool("m.gmd", code=1)
        text = self.read_file("m.txt")
        for big in (False, True):
            with self.subTest(big_endian=big):
                self.write_file("m.txt", unmarked_utf16(text, big))
                out = self.run_tool("m.txt", code=1)
                self.assertEqual(refusals(out), [unmarked_utf16_line("m.txt")])
                self.assertEqual(self.read_file("m.gmd"), GMD_TABLE)

    def test_lines_of_blanks_and_tabs_count_as_empty_lines(self):
        # Where the text has empty lines, and amid the lines of a section.
        blank_lines = {
            "LOT": [("\r\n\r\n", "\r\n \t \r\n"), ("int2 = 11\r\n", "int2 = 11\r\n    \r\n\t\r\n")],
            "MOD": [("\r\n\r\n", "\r\n\t\r\n"), ("BoneCount = 4\r\n", "BoneCount = 4\r\n   \r\n")],
            "XFS": [("\r\n\r\n", "\r\n  \r\n"), ("structCount = 1\r\n", "structCount = 1\r\n\t \r\n")],
            "GMD": [("\r\n\r\n", "\r\n \t\r\n"), ("VERSION=66306\r\n", "VERSION=66306\r\n  \r\n")],
        }
        for kind in KINDS:
            if kind.name not in blank_lines:
                continue
            texts, original, packed = self.unedited(kind)
            path = kind.texts[0]

            def indented(text):
                for old, new in blank_lines[kind.name]:
                    self.assertIn(old.encode(), text)
                    text = text.replace(old.encode(), new.encode())
                return text
            with self.subTest(kind=kind.name):
                self.fresh(kind)
                out, resource = self.pack(kind, dict(texts, **{path: indented(texts[path])}))
                self.assertIn(kind.done, out)
                self.assertEqual(resource, packed)

                self.fresh(kind)
                edited = self.edited(texts, kind)
                out, resource = self.pack(kind, dict(edited, **{path: indented(edited[path])}))
                self.assert_edit_taken(kind, out, resource, original)

    def test_an_item_list_text_saved_as_utf16_is_compared_as_written(self):
        data = item_list(1, [record()])
        self.write_file("a.arc", build_archive([("items\\itemlist", ITL_HASH, data, len(data))]))
        self.run_tool("-x", "-pc", "-dd", "-itl", "-txt", "a.arc")
        text = self.read_file("a/items/itemlist.txt")
        for big in (False, True):
            for edited, warned in ((text, False), (text.replace(b"sellValue = 1500", b"sellValue = 9"), True)):
                with self.subTest(big_endian=big, edited=warned):
                    self.write_file("a/items/itemlist.txt", utf16(edited, big))
                    out = self.run_tool("-c", "-pc", "-dd", "-itl", "-txt", "a")
                    self.assertEqual("Warning: a\\items\\itemlist.txt no longer lists" in out, warned, out)
                    self.assertEqual(self.read_file("a/items/itemlist.itl"), data)

    def test_a_single_gmd_text_with_a_byte_order_mark_is_turned_back(self):
        self.write_file("m.gmd", GMD_TABLE)
        self.run_tool("m.gmd", code=1)
        text = self.read_file("m.txt").replace(b"TEXT0000=Hello", "TEXT0000=H\u00e9".encode())
        expected = gmd_table(False, ["H\u00e9".encode(), TEXTS[1]], VARIABLES)
        for form, saved in (("UTF-8 with its mark", b"\xef\xbb\xbf" + text), ("UTF-16LE", utf16(text, False)),
                            ("UTF-16BE", utf16(text, True))):
            with self.subTest(form=form):
                self.write_file("m.gmd", GMD_TABLE)
                self.write_file("m.txt", saved)
                out = self.run_tool("m.txt", code=1)
                self.assertIn("Recreated m.gmd from text file.\n", out)
                self.assertEqual(self.read_file("m.gmd"), expected)

    def test_a_gmd_language_word_is_found_in_the_value_or_gives_english(self):
        kind = next(k for k in KINDS if k.name == "GMD")
        defaulted = "Error: Could not determine language from a\\msg\\m.txt. Defaulting to English.\n"
        cases = [  # LANGUAGE line, language packed, whether the default is said
            ("LANGUAGE=EnglishX", 1, False),
            ("LANGUAGE=english", 1, False),
            ("LANGUAGE=GermanFrench", 2, False),  # French is looked for before German
            ("LANGUAGE=Klingon", 1, True),
            ("LANGUAGE=jApanese", 1, True),  # capitalised, in capitals or in small letters only
            ("LANGUAGE=", 1, True),
        ]
        texts = self.fresh(kind)
        for line, language, said in cases:
            with self.subTest(line=line):
                self.fresh(kind)
                given = texts["a/msg/m.txt"].replace(b"LANGUAGE=English", line.encode(), 1)
                out, resource = self.pack(kind, {"a/msg/m.txt": given})
                self.assertEqual(defaulted in out, said, out)
                self.assertIn(kind.done, out)
                self.assertEqual(resource, gmd_table(False, TEXTS, VARIABLES, language=language))
        # Without a LANGUAGE line the text is refused, and the table kept.
        self.fresh(kind)
        out, resource = self.pack(kind, {"a/msg/m.txt": texts["a/msg/m.txt"].replace(b"LANGUAGE=English\r\n", b"")})
        self.assertIn("Error: a\\msg\\m.txt has no LANGUAGE line, so the table's language is not known. Skipped "
                      "conversion.\n", out)
        self.assertEqual(resource, GMD_TABLE)


if __name__ == "__main__":
    unittest.main()
