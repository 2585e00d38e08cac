"""The side files of tessary's converters through the real program.

- An extracted resource whose converter refuses it keeps no side file from an earlier run beside
  it, so that packing never rebuilds it from stale text, and each removal is told; a dropped
  resource file and turning side files back into resources never remove anything.
- Within one run, no resource's converter writes over a side file that another resource's
  converter wrote: a texture and a message table of one name both name <name>.txt.
- A side file or resource that cannot be opened for writing is reported in the converter's own
  words.
- A side file that is there but cannot be read is named with the cause on every road back, and
  the resource stays as it was.

Resources are built here with the builders of the converters' own tests.
"""
import os
import shutil
import struct
import subprocess
import unittest

from cli_support import IS_WINDOWS_BUILD, program_path, run_program
from test_arc_tool_cli import TessaryTestCase, build_archive, entry_bytes, parse_archive
from test_gmd_converter_cli import GMD_HASH, gmd_table
from test_itl_converter_cli import ITL_HASH, item_list
from test_lot_converter_cli import LOT_HASH, entry as lot_entry, lot
from test_mod_converter_cli import MOD_HASH, model
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture
from test_xbox_tex_converter_cli import pattern as xbox_pattern, re5_texture as xbox_texture
from test_xfs_converter_cli import sample_xfs

XFS_HASH = 0x00000001  # in no table: the entry is found by its magic
TEXTURE = re6_texture(8, 4, 1, 19, pattern(16, 1), False)
TABLE = gmd_table(False, [b"Hello", b"World"])
GOOD_LOT = lot([lot_entry(1, 3)])
STALE = b"from an earlier run"


class SideFileTestCase(TessaryTestCase):
    def packed(self, archive):
        return {e["name"]: entry_bytes(e) for e in parse_archive(self.read_file(archive))["entries"]}


class StaleSideFiles(SideFileTestCase):
    # what, platform, options, entry name, type hash, refused data, its side files below "a"
    EXTRACTION_ROWS = [
        ("lot type 7", "-pc", ["-lot"], "st\\s100", LOT_HASH, lot([lot_entry(1, 3), lot_entry(2, 7)]),
         ["st/s100.lot.txt"]),
        ("lot cut short", "-pc", ["-lot"], "st\\s100", LOT_HASH, GOOD_LOT[:-3], ["st/s100.lot.txt"]),
        ("xfs version", "-pc", ["-xfs"], "x", XFS_HASH, b"XFS\0" + b"\0" * 12,
         ["x.00000001.txt", "x.00000001.xml"]),
        ("xfs damaged", "-pc", ["-xfs"], "x", XFS_HASH, sample_xfs()[:-3], ["x.00000001.txt", "x.00000001.xml"]),
        ("gmd version", "-pc", ["-gmd"], "msg\\m", GMD_HASH, gmd_table(False, [b"a"], version=5), ["msg/m.txt"]),
        ("gmd magic", "-pc", ["-gmd"], "msg\\m", GMD_HASH, gmd_table(True, [b"a"]), ["msg/m.txt"]),
        ("tex type", "-pc", ["-tex"], "t", TEX_HASH, re6_texture(8, 4, 1, 26, pattern(16, 1), False),
         ["t.dds", "t.txt"]),
        ("tex renamed", "-pc", ["-tex", "-renameconvtex"], "t", TEX_HASH, TEXTURE[:18], ["t-ext.dds", "t.txt"]),
        ("tex no magic", "-ps3", ["-tex"], "t", TEX_HASH, TEXTURE, ["t.dds", "t.txt"]),
        ("xbox tex type", "-xbox", ["-tex"], "t", TEX_HASH, b"\0XET" + b"\xff" * 60, ["t.tga", "t.txt"]),
        ("mod damaged", "-pc", ["-mod"], "m", MOD_HASH, model()[:128 + 60], ["m.mod.txt"]),
        ("itl short", "-pc", ["-itl"], "i", ITL_HASH, item_list(0)[:20], ["i.txt"]),
        ("itl magic", "-pc", ["-itl"], "i", ITL_HASH, b"ITL3" + item_list(0)[4:], ["i.txt"]),
    ]

    def test_a_refused_entry_keeps_no_side_file_of_an_earlier_run(self):
        for what, platform, options, name, hash_, data, side_files in self.EXTRACTION_ROWS:
            with self.subTest(what):
                shutil.rmtree(self.path("a"), ignore_errors=True)
                for side_file in side_files:
                    self.write_file("a/" + side_file, STALE)
                self.write_file("a.arc", build_archive([(name, hash_, data, len(data))], platform))
                self.run_tool("-x", platform, "-dd", *options, "a.arc", code=0)
                self.assertEqual(self.tree("a"), {name.replace("\\", "/") + "." + entry_ext(hash_): data})

    def test_a_refused_dropped_file_leaves_the_users_side_files(self):
        # A folder of single files is the user's: a side file is only read when the user gives it.
        rows = [  # file, its bytes, side files
            ("m.gmd", gmd_table(False, [b"a"], version=5), ["m.txt"]),
            ("t.tex", TEXTURE[:18], ["t.dds", "t.txt"]),
            ("t.tex", b"\0XET" + b"\xff" * 60, ["t.tga", "t.txt"]),
            ("notes.tex", b"TEX\0junk", ["notes.dds", "notes.txt"]),
            ("x.xfs", b"XFS\0" + b"\0" * 12, ["x.xfs.txt", "x.xfs.xml"]),
            ("i.itl", b"ITL2", ["i.txt"]),
        ]
        for name, data, side_files in rows:
            with self.subTest(name=name, magic=data[:4]):
                shutil.rmtree(self.path("in"), ignore_errors=True)
                for side_file in side_files:
                    self.write_file("in/" + side_file, STALE)
                self.write_file("in/" + name, data)
                out = self.run_tool("in/" + name, code=1)
                self.assertEqual(self.tree("in"), dict({name: data}, **{f: STALE for f in side_files}))
                self.assertNotIn("Removed", out)

    def test_each_removal_is_told(self):
        self.write_file("a/t.dds", STALE)
        self.write_file("a/t.txt", STALE)
        data = re6_texture(8, 4, 1, 26, pattern(16, 1), False)
        self.write_file("a.arc", build_archive([("t", TEX_HASH, data, len(data))]))
        out = self.run_tool("-x", "-pc", "-dd", "-tex", "a.arc", code=0)
        for side_file in ("t.dds", "t.txt"):
            self.assertIn("Removed a\\%s, a side file of an earlier run: a\\t.tex was not converted.\n" % side_file,
                          out)

    def test_a_newer_list_of_an_unsupported_type_is_packed_as_it_is(self):
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, GOOD_LOT, len(GOOD_LOT))]))
        self.run_tool("-x", "-pc", "-dd", "-lot", "-txt", "a.arc", code=0)
        self.assertTrue(self.exists("a/st/s100.lot.txt"))

        newer = lot([lot_entry(1, 3), lot_entry(2, 7)])
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, newer, len(newer))]))
        out = self.run_tool("-x", "-pc", "-dd", "-lot", "-txt", "a.arc", code=0)
        self.assertIn("Unsupported type 7 with LOT file st\\s100\n", out)
        self.assertFalse(self.exists("a/st/s100.lot.txt"))

        os.remove(self.path("a.arc"))
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-txt", "a", code=0)
        self.assertNotIn("Recreated", out)
        self.assertEqual(self.packed("a.arc"), {"st\\s100": newer})

    def test_packing_removes_no_side_file(self):
        self.write_file("a.arc", build_archive([("st\\s100", LOT_HASH, GOOD_LOT, len(GOOD_LOT)),
                                                ("x", XFS_HASH, sample_xfs(), len(sample_xfs()))]))
        self.run_tool("-x", "-pc", "-dd", "-lot", "-xfs", "-txt", "a.arc", code=0)
        self.write_file("a/st/s100.lot.txt", b"not a list")
        xml = self.read_file("a/x.00000001.xml").replace(b"<u32 ", b"<s8 ")
        self.write_file("a/x.00000001.xml", xml)
        before = self.tree("a")
        os.remove(self.path("a.arc"))
        out = self.run_tool("-c", "-pc", "-dd", "-lot", "-xfs", "-txt", "a", code=0)
        self.assertIn("Magic is not as expected in a\\st\\s100.lot.txt\n", out)
        self.assertEqual(self.tree("a"), before)
        self.assertEqual(self.packed("a.arc"), {"st\\s100": GOOD_LOT, "x": sample_xfs()})


def entry_ext(hash_):
    return {LOT_HASH: "lot", GMD_HASH: "gmd", TEX_HASH: "tex", MOD_HASH: "mod", ITL_HASH: "itl"}.get(
        hash_, "%08X" % hash_)


class SharedSideFile(SideFileTestCase):
    """ui\\title.tex and ui\\title.gmd both name ui\\title.txt."""

    def test_the_second_resource_gets_no_side_file_and_the_archive_packs_back_the_same(self):
        for first, second in (("tex", "gmd"), ("gmd", "tex")):
            with self.subTest(first=first):
                self.setUp()
                self.write_file("pack/ui/title.tex", TEXTURE)
                self.write_file("pack/ui/title.gmd", TABLE)
                self.write_file("pack/ui/other.00000010", b"x")
                self.write_file("pack.arc.txt", "ui\\title.%s\r\nui\\title.%s\r\nui\\other.00000010\r\n"
                                % (first, second))
                self.run_tool("-c", "-pc", "-dd", "-txt", "pack", code=0)
                original = self.read_file("pack.arc")
                shutil.rmtree(self.path("pack"))
                # A stale image of an earlier run goes as well when the texture is refused.
                self.write_file("pack/ui/title.dds", STALE)

                out = self.run_tool("-x", "-pc", "-dd", "-tex", "-gmd", "-txt", "pack.arc", code=0)
                self.assertIn("Error: pack\\ui\\title.txt was already written for pack\\ui\\title.%s. "
                              "Skipping conversion of pack\\ui\\title.%s.\n" % (first, second), out)
                self.assertEqual(out.count("Wrote pack\\ui\\title.txt\n"), 1, out)
                text = self.read_file("pack/ui/title.txt")
                if first == "tex":
                    self.assertTrue(text.startswith(b"TEX\r\nTexversion=RE6\r\n"), text)
                    self.assertEqual(len(self.read_file("pack/ui/title.dds")), 128 + 16)
                else:
                    self.assertTrue(text.startswith(b"GMD\r\nLANGUAGE=English\r\n"), text)
                    self.assertFalse(self.exists("pack/ui/title.dds"))

                os.rename(self.path("pack.arc"), self.path("first.arc"))
                self.run_tool("-c", "-pc", "-dd", "-tex", "-gmd", "-txt", "pack", code=0)
                self.assertEqual(self.read_file("pack.arc"), original)

    def test_names_that_differ_in_case_are_one_file_only_on_windows(self):
        self.write_file("a.arc", build_archive([("UI\\Title", TEX_HASH, TEXTURE, len(TEXTURE)),
                                                ("ui\\title", GMD_HASH, TABLE, len(TABLE))]))
        out = self.run_tool("-x", "-pc", "-dd", "-tex", "-gmd", "a.arc", code=0)
        if IS_WINDOWS_BUILD:
            self.assertIn("Error: a\\ui\\title.txt was already written for a\\UI\\Title.tex. "
                          "Skipping conversion of a\\ui\\title.gmd.\n", out)
        else:
            self.assertIn("Wrote a\\UI\\Title.txt\n", out)
            self.assertIn("Wrote a\\ui\\title.txt\n", out)
            self.assertNotIn("Error", out)

    def test_a_list_and_a_table_of_other_names(self):
        # The GMD text of "m.lot" is "m.lot.txt", the LOT text of "m" as well.
        self.write_file("a.arc", build_archive([("m", LOT_HASH, GOOD_LOT, len(GOOD_LOT)),
                                                ("m.lot", GMD_HASH, TABLE, len(TABLE))]))
        out = self.run_tool("-x", "-pc", "-dd", "-lot", "-gmd", "a.arc", code=0)
        self.assertIn("Error: a\\m.lot.txt was already written for a\\m.lot. "
                      "Skipping conversion of a\\m.lot.gmd.\n", out)
        self.assertTrue(self.read_file("a/m.lot.txt").startswith(b"LOT (v1)\r\n"))


class OpenFailures(SideFileTestCase):
    """A read-only file at the path that the converter writes cannot be opened for writing: one
    with the read-only attribute on Windows, one bound read-only over it elsewhere (the attribute
    holds nobody back who runs as root there)."""

    def read_only_file(self, relative, data=b""):
        target = self.write_file(relative, data)
        if IS_WINDOWS_BUILD:
            os.chmod(target, 0o444)
            return
        source = self.write_file("bound/" + relative, data)
        if subprocess.run(["mount", "--bind", source, target], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no permission to mount here")
        self.addCleanup(subprocess.run, ["umount", "-l", target])
        subprocess.run(["mount", "-o", "remount,bind,ro", target], check=True)

    def check(self, out, message, entry=None):
        """The side file is named once, in the converter's words; an extracted entry that goes
        with it is not written."""
        self.assertIn(message, out)
        told = [line for line in out.splitlines() if "Couldn't write" in line]
        if entry is None:
            self.assertEqual(told, [])
        else:
            side_file = message.split(" open ")[1].split(" for writing")[0]
            self.assertEqual(told, ["Error: Couldn't write %s: it goes with %s, which could not be written"
                                    % (entry, side_file)])

    def test_side_files_of_dropped_files(self):
        rows = [  # file, bytes, options, read-only side file, message
            ("m.gmd", TABLE, [], "m.txt", "Could not open m.txt for writing.\n"),
            ("t.tex", TEXTURE, [], "t.dds", "Error: Couldn't open t.dds for writing.\n"),
            ("t.tex", TEXTURE, [], "t.txt", "Error: Couldn't open t.txt for writing.\n"),
            ("t.tex", xbox_texture(xbox_pattern(0)), ["-texre5"], "t.tga",
             "Error: Couldn't open t.tga for writing.\n"),
            ("x.xfs", sample_xfs(), [], "x.xfs.txt", "Error: Could not open x.xfs.txt for writing.\n"),
            ("x.xfs", sample_xfs(), [], "x.xfs.xml", "Error: Could not open x.xfs.xml for writing.\n"),
            ("i.itl", item_list(1), [], "i.txt", "Error: Could not open i.txt for writing.\n"),
        ]
        for name, data, options, read_only, message in rows:
            with self.subTest(read_only=read_only):
                self.setUp()
                self.write_file(name, data)
                self.read_only_file(read_only)
                self.check(self.run_tool(*options, name, code=1), message)

    def test_side_files_at_extraction(self):
        rows = [  # entry, type hash, data, option, read-only side file, message
            ("m", MOD_HASH, model(), "-mod", "a/m.mod.txt", "Error: Couldn't open a\\m.mod.txt for writing.\n"),
            ("s", LOT_HASH, GOOD_LOT, "-lot", "a/s.lot.txt", "Error: Could not open a\\s.lot.txt for writing.\n"),
        ]
        for name, hash_, data, option, read_only, message in rows:
            with self.subTest(option=option):
                self.setUp()
                self.write_file("a.arc", build_archive([(name, hash_, data, len(data))]))
                self.read_only_file(read_only)
                entry = "a\\%s.%s" % (name, option[1:])
                self.check(self.run_tool("-x", "-pc", "-dd", option, "a.arc", code=0), message, entry)
                self.assertFalse(self.exists(entry.replace("\\", "/")))

    def test_resources_rebuilt_from_their_side_files(self):
        rows = [  # entry, type hash, data, option, message
            ("m", MOD_HASH, model(), "-mod", "Error: Failed to open a\\m.mod for writing.\n"),
            ("s", LOT_HASH, GOOD_LOT, "-lot", "Error: Could not open a\\s.lot for writing.\n"),
            ("x", XFS_HASH, sample_xfs(), "-xfs", "Error: Could not open a\\x.00000001 for writing.\n"),
            ("g", GMD_HASH, TABLE, "-gmd", "Could not open a\\g.gmd for writing.\n"),
            ("t", TEX_HASH, TEXTURE, "-tex", "Couldn't open a\\t.tex for writing.\n"),
        ]
        for name, hash_, data, option, message in rows:
            with self.subTest(option=option):
                self.setUp()
                self.write_file("a.arc", build_archive([(name, hash_, data, len(data))]))
                self.run_tool("-x", "-pc", "-dd", option, "-txt", "a.arc", code=0)
                os.remove(self.path("a.arc"))
                self.read_only_file("a/%s.%s" % (name, entry_ext(hash_)), data)
                self.check(self.run_tool("-c", "-pc", "-dd", option, "-txt", "a", code=0), message)
                self.assertEqual(self.packed("a.arc"), {name: data})

    def test_textures_rebuilt_from_a_dropped_image(self):
        xbox = xbox_texture(xbox_pattern(0))
        for image, data, options in (("t.dds", TEXTURE, []), ("t.tga", xbox, ["-texre5"])):
            with self.subTest(image=image):
                self.setUp()
                self.write_file("t.tex", data)
                self.run_tool(*options, "t.tex", code=1)
                os.remove(self.path("t.tex"))
                self.read_only_file("t.tex", data)
                self.check(self.run_tool(*options, image, code=1), "Couldn't open t.tex for writing.\n")


# The user that the tool runs as when the tests run as root, which reads every file whatever its
# mode.
NOBODY = 65534


@unittest.skipIf(IS_WINDOWS_BUILD, "a file is made unreadable by its mode, for a user other than root")
class UnreadableSideFiles(SideFileTestCase):
    """A side file that is there but may not be read (or, on Windows, is locked by an editor) is
    named with its cause on every road back, never passed over, and the resource stays as it was."""

    def run_unprivileged(self, *args, code):
        preexec = None
        if os.geteuid() == 0:
            for parent, folders, files in os.walk(self.work):
                for name in [parent] + [os.path.join(parent, n) for n in folders + files]:
                    os.chown(name, NOBODY, NOBODY)

            def preexec():
                os.setgid(NOBODY)
                os.setuid(NOBODY)
        result = run_program(program_path("tessary"), list(args), cwd=self.work, preexec_fn=preexec)
        self.assertEqual(result.returncode, code)
        return result.stdout.decode("latin-1")

    def unreadable(self, relative):
        os.chmod(self.path(*relative.split("/")), 0)

    def test_at_packing(self):
        xbox = xbox_texture(xbox_pattern(0))
        rows = [  # entry, type hash, data, platform and options, unreadable side file
            ("t", TEX_HASH, TEXTURE, ["-pc", "-tex"], "a/t.dds"),
            ("t", TEX_HASH, TEXTURE, ["-pc", "-tex"], "a/t.txt"),
            ("t", TEX_HASH, xbox, ["-xbox", "-tex", "-texre5"], "a/t.tga"),
            ("t", TEX_HASH, xbox, ["-xbox", "-tex", "-texre5"], "a/t.txt"),
            ("g", GMD_HASH, TABLE, ["-pc", "-gmd"], "a/g.txt"),
            ("s", LOT_HASH, GOOD_LOT, ["-pc", "-lot"], "a/s.lot.txt"),
            ("m", MOD_HASH, model(), ["-pc", "-mod"], "a/m.mod.txt"),
            ("x", XFS_HASH, sample_xfs(), ["-pc", "-xfs"], "a/x.00000001.xml"),
            ("x", XFS_HASH, sample_xfs(), ["-pc", "-xfs"], "a/x.00000001.txt"),
        ]
        for name, hash_, data, options, side in rows:
            with self.subTest(side=side, options=options):
                self.setUp()
                platform = options[0]
                self.write_file("a.arc", build_archive([(name, hash_, data, len(data))], platform))
                self.run_tool("-x", "-dd", *options, "-txt", "a.arc", code=0)
                os.remove(self.path("a.arc"))
                self.unreadable(side)
                out = self.run_unprivileged("-c", "-dd", *options, "-txt", "a", code=0)
                self.assertIn("Error: Couldn't read %s: Permission denied\n" % side.replace("/", "\\"), out)
                self.assertNotIn("files recreated", out)
                self.assertNotIn("files updated", out)
                self.assertIn("a.arc created with 1 files", out)
                self.assertEqual(self.read_file("a/%s.%s" % (name, entry_ext(hash_))), data)

    def test_a_dropped_image_whose_info_text_cannot_be_read(self):
        xbox = xbox_texture(xbox_pattern(0))
        for dropped, data, options in (("t.tga", xbox, ["-texre5"]), ("t.dds", TEXTURE, [])):
            with self.subTest(dropped=dropped):
                self.setUp()
                self.write_file("t.tex", data)
                self.run_tool(*options, "t.tex", code=1)
                self.unreadable("t.txt")
                out = self.run_unprivileged(*options, dropped, code=1)
                self.assertIn("Error: Couldn't read t.txt: Permission denied\n", out)
                self.assertNotIn("Updated", out)
                self.assertEqual(self.read_file("t.tex"), data)

if __name__ == "__main__":
    unittest.main()
