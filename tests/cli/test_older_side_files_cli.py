"""Side files of an earlier extraction beside an entry extracted again without their converter,
through the real tessary: they stay as they are (they may hold the user's edits), and the
extraction names them in a "Warning: " line that says packing with the switch would rebuild the
entry from them. Only where packing would: all of a way's side files are there, and the kind is
one that packing turns back."""
import os
import unittest

from test_arc_tool_cli import TessaryTestCase, build_archive
from test_gmd_converter_cli import GMD_HASH, gmd_table
from test_itl_converter_cli import ITL_HASH, item_list
from test_lot_converter_cli import LOT_HASH, entry as lot_entry, lot
from test_mod_converter_cli import MOD_HASH, model
from test_side_files_agree_cli import xbox_dxt1_texture
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture
from test_xfs_converter_cli import sample_xfs


def texture(seed, big=False):
    return re6_texture(32 * seed, 64, 1, 19, pattern(1024 * seed, seed), big)


def shown(relative):
    return "a\\" + relative.replace("/", "\\")


def warning(entry, older, switches, from_=None):
    """The line for an entry (a path below a) beside older side files; from_: what packing reads,
    when that is not the older side files alone."""
    one = len(older) == 1
    names = [shown(name) for name in older]
    listed = names[0] if one else ", ".join(names[:-1]) + " and " + names[-1]
    if from_ is None:
        from_ = "that file" if one else "them"
    return "Warning: %s, %s older than %s, %s beside it: packing with %s rebuilds it from %s.\n" % (
        listed, "a side file" if one else "side files", shown(entry), "stays" if one else "stay", switches, from_)


class Row:
    def __init__(self, label, platform, first, second, name, hash_, versions, side_files, told=None, removed=(),
                 kept=None):
        self.label = label
        self.platform = platform
        self.first = first  # the switches of the earlier extraction, then of the later one
        self.second = second
        self.name = name
        self.hash = hash_
        self.versions = versions
        self.side_files = side_files  # below a, written by the earlier extraction
        self.told = told  # the warning line, or None
        self.removed = removed  # side files removed between the two extractions
        self.kept = side_files if kept is None else kept  # side files the later one leaves as they were

    def archive(self, version):
        data = self.versions[version]
        return build_archive([(self.name, self.hash, data, len(data))], self.platform)


TEX = [texture(1), texture(2)]
XFS = [sample_xfs(7), sample_xfs(9)]
ROWS = [
    Row("pc texture", "-pc", ["-tex"], [], "floor", TEX_HASH, TEX, ["floor.dds", "floor.txt"],
        warning("floor.tex", ["floor.dds", "floor.txt"], "-tex")),
    Row("pc texture, renamed image", "-pc", ["-tex", "-renameconvtex"], ["-renameconvtex"], "floor", TEX_HASH, TEX,
        ["floor-ext.dds", "floor.txt"], warning("floor.tex", ["floor-ext.dds", "floor.txt"], "-tex -renameconvtex")),
    Row("ps3 texture", "-ps3", ["-tex"], [], "floor", TEX_HASH, [texture(1, True), texture(2, True)],
        ["floor.dds", "floor.txt"], warning("floor.tex", ["floor.dds", "floor.txt"], "-tex")),
    Row("xbox texture", "-xbox", ["-tex", "-texre5"], ["-texre5"], "t", TEX_HASH,
        [xbox_dxt1_texture(1, b"\x11\x22\x33"), xbox_dxt1_texture(2, b"\x44\x55\x66")], ["t.tga", "t.txt"],
        warning("t.tex", ["t.tga", "t.txt"], "-tex")),
    Row("message table", "-pc", ["-gmd"], [], "msg\\m", GMD_HASH,
        [gmd_table(False, [b"Hello"]), gmd_table(False, [b"Goodbye"])], ["msg/m.txt"],
        warning("msg/m.gmd", ["msg/m.txt"], "-gmd")),
    Row("XFS", "-pc", ["-xfs"], [], "x", 1, XFS, ["x.00000001.txt", "x.00000001.xml"],
        warning("x.00000001", ["x.00000001.txt", "x.00000001.xml"], "-xfs")),
    Row("placement list", "-pc", ["-lot"], [], "st\\s100", LOT_HASH,
        [lot([lot_entry(1, 3)]), lot([lot_entry(1, 3), lot_entry(2, 3)])], ["st/s100.lot.txt"],
        warning("st/s100.lot", ["st/s100.lot.txt"], "-lot")),
    Row("model header", "-pc", ["-mod"], [], "m", MOD_HASH, [model(), model(materials=(2, 3))], ["m.mod.txt"],
        warning("m.mod", ["m.mod.txt"], "-mod")),
    # The converter ran again: its side files are new, but the image of the other naming stays.
    Row("renamed image, then the plain one", "-pc", ["-tex", "-renameconvtex"], ["-tex"], "floor", TEX_HASH, TEX,
        ["floor-ext.dds", "floor.txt"],
        warning("floor.tex", ["floor-ext.dds"], "-tex -renameconvtex", "a\\floor-ext.dds and a\\floor.txt"),
        kept=["floor-ext.dds"]),
    Row("plain image, then the renamed one", "-pc", ["-tex"], ["-tex", "-renameconvtex"], "floor", TEX_HASH, TEX,
        ["floor.dds", "floor.txt"], warning("floor.tex", ["floor.dds"], "-tex", "a\\floor.dds and a\\floor.txt"),
        kept=["floor.dds"]),
    # Nothing to tell.
    Row("the same converter again", "-pc", ["-tex"], ["-tex"], "floor", TEX_HASH, TEX, ["floor.dds", "floor.txt"],
        kept=[]),
    Row("item list, never packed", "-pc", ["-itl"], [], "i", ITL_HASH, [item_list(1), item_list(2)], ["i.txt"]),
    Row("3ds texture, not turned back", "-3ds", ["-tex"], [], "floor", TEX_HASH, TEX, ["floor.dds", "floor.txt"]),
    Row("image without its info text", "-pc", ["-tex"], [], "floor", TEX_HASH, TEX, ["floor.dds", "floor.txt"],
        removed=["floor.txt"], kept=["floor.dds"]),
    Row("XFS text without its XML", "-pc", ["-xfs"], [], "x", 1, XFS, ["x.00000001.txt", "x.00000001.xml"],
        removed=["x.00000001.xml"], kept=["x.00000001.txt"]),
]


class OlderSideFiles(TessaryTestCase):
    def extract(self, row, version, switches):
        self.write_file("a.arc", row.archive(version))
        return self.run_tool("-x", row.platform, "-dd", *switches, "-txt", "a.arc", code=0)

    def test_an_entry_beside_side_files_of_an_earlier_extraction_is_told_and_they_stay(self):
        for row in ROWS:
            with self.subTest(row.label):
                self.setUp()
                self.extract(row, 0, row.first)
                for name in row.removed:
                    os.remove(self.path("a", *name.split("/")))
                before = {name: self.read_file("a/" + name) for name in row.kept}
                out = self.extract(row, 1, row.second)
                told = [line + "\n" for line in out.splitlines() if "older than" in line]
                self.assertEqual(told, [row.told] if row.told else [], out)
                for name, data in before.items():
                    self.assertEqual(self.read_file("a/" + name), data, name)

    def test_packing_does_what_the_line_says(self):
        row = ROWS[0]
        self.extract(row, 0, row.first)
        self.assertIn(row.told, self.extract(row, 1, row.second))
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "-txt", "a", code=0)
        self.assertIn("1 TEX files updated with DDS image data.\n", out)
        self.assertEqual(self.read_file("a/floor.tex"), TEX[0])

    def test_many_entries_are_told_in_one_line_and_a_list(self):
        for count in (10, 11):
            with self.subTest(count=count):
                self.setUp()
                names = ["t%02d" % i for i in range(count)]
                for version, switches in ((1, ["-tex"]), (2, [])):
                    self.write_file("a.arc", build_archive([(name, TEX_HASH, texture(version), len(texture(version)))
                                                            for name in names]))
                    out = self.run_tool("-x", "-pc", "-dd", *switches, "a.arc", code=0)
                lines = [line + "\n" for line in out.splitlines()]
                warnings = [line for line in lines if line.startswith("Warning: ")]
                each = ["  a\\%s.tex: a\\%s.dds and a\\%s.txt (-tex)\n" % (name, name, name) for name in names]
                if count == 10:
                    self.assertEqual(warnings, [warning(name + ".tex", [name + ".dds", name + ".txt"], "-tex")
                                                for name in names])
                else:
                    start = lines.index("Warning: 11 entries stand beside side files older than themselves, which "
                                        "stay: packing with the switches named rebuilds each from its side files.\n")
                    self.assertEqual(lines[start + 1:start + 1 + count], each)
                    self.assertEqual(len(warnings), 1)


if __name__ == "__main__":
    unittest.main()
