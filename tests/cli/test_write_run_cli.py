"""What one run of tessary writes, through the real program: a write that fails, a run that is
killed, a name written twice, a disk with little room, long names and files that are not what
they seem never cost the user a file, half-update a resource's side files or report a file that
is not there."""
import os
import signal
import threading
import unittest
import zlib

from cli_support import IS_WINDOWS_BUILD, file_size_limit, program_path, run_program
from test_arc_tool_cli import TessaryTestCase, build_archive
from test_arc_tool_limits_cli import NATIVE, noise
from test_converter_side_files_cli import OpenFailures, TEX_HASH
from test_gmd_converter_cli import GMD_HASH, gmd_table
from test_tex_dds_converter_cli import pattern, re6_texture
from test_xfs_converter_cli import sample_xfs

# 512 x 256 DXT1, one level: a DDS of 64 KiB and 128 bytes.
LARGE_TEXTURE = re6_texture(512, 256, 1, 19, pattern(65536, 1), False)
OLD_IMAGE = b"the user's edited image"
OLD_TEXT = b"the user's edited text"


class FailedSideFileWrites(TessaryTestCase):
    """A side file that cannot be written leaves every side file of its resource as it was, and
    no line says that a file was written that is not there."""

    read_only_file = OpenFailures.read_only_file

    def assert_pair_kept(self, folder=""):
        self.assertEqual(self.read_file(folder + "t.dds"), OLD_IMAGE)
        self.assertEqual(self.read_file(folder + "t.txt"), OLD_TEXT)

    def test_a_full_disk_keeps_the_users_pair_of_a_dropped_texture(self):
        self.small_disk("d", "1m")
        self.write_file("d/t.tex", LARGE_TEXTURE)
        self.write_file("d/t.dds", OLD_IMAGE)
        self.write_file("d/t.txt", OLD_TEXT)
        self.fill("d", 16 * 1024)
        out = self.run_tool("d/t.tex", code=1)
        self.assertRegex(out, r"Error: Couldn't write d[\\/]t\.dds: ")
        self.assertNotIn("Wrote", out)
        self.assert_pair_kept("d/")
        self.assertEqual(sorted(os.listdir(self.path("d"))), ["filler.bin", "t.dds", "t.tex", "t.txt"])

    def test_a_side_file_that_cannot_be_opened_keeps_the_pair_at_extraction(self):
        for read_only in ("t.dds", "t.txt"):
            with self.subTest(read_only=read_only):
                self.setUp()
                self.write_file("a.arc", build_archive([("t", TEX_HASH, LARGE_TEXTURE, len(LARGE_TEXTURE))]))
                for name, data in (("t.dds", OLD_IMAGE), ("t.txt", OLD_TEXT)):
                    (self.read_only_file if name == read_only else self.write_file)("a/" + name, data)
                out = self.run_tool("-x", "-pc", "-dd", "-tex", "a.arc", code=0)
                self.assertIn("Error: Couldn't open a\\%s for writing.\n" % read_only, out)
                self.assertNotIn("Wrote", out)
                self.assertNotIn("Removed", out)
                self.assert_pair_kept("a/")
                # Nor does the texture stand beside a pair that is not its own.
                self.assertIn("Error: Couldn't write a\\t.tex: it goes with a\\%s, which could not be written\n"
                              % read_only, out)
                self.assertFalse(self.exists("a/t.tex"))

    def test_a_folder_where_a_side_file_goes_is_refused_when_opened(self):
        self.write_file("t.tex", LARGE_TEXTURE)
        os.makedirs(self.path("t.dds", "inside"))
        self.write_file("t.txt", OLD_TEXT)
        out = self.run_tool("t.tex", code=1)
        self.assertIn("Error: Couldn't open t.dds for writing.\n", out)
        self.assertNotIn("Wrote", out)
        self.assertNotIn("Couldn't write", out)
        self.assertEqual(self.read_file("t.txt"), OLD_TEXT)
        self.assertTrue(os.path.isdir(self.path("t.dds", "inside")))


class NamesInTheWay(TessaryTestCase):
    """A folder, or a file that may not be written, where an entry or the file-order text goes is
    refused when it is opened, stays as it is, and nothing says or counts it as written. (A
    rebuilt resource's: test_converter_side_files_cli.OpenFailures.)"""

    read_only_file = OpenFailures.read_only_file

    def put_in_the_way(self, relative, kind):
        if kind == "folder":
            os.makedirs(self.path(*relative.split("/"), "inside"))
        else:
            self.read_only_file(relative, b"the user's file")

    def assert_untouched(self, relative, kind):
        if kind == "folder":
            self.assertTrue(os.path.isdir(self.path(*relative.split("/"), "inside")))
        else:
            self.assertEqual(self.read_file(relative), b"the user's file")

    def test_at_extraction(self):
        for name, shown in (("a/x.00000001", "a\\x.00000001"), ("a.arc.txt", "a.arc.txt")):
            for kind in ("folder", "read-only file"):
                with self.subTest(name=name, kind=kind):
                    self.setUp()
                    self.write_file("a.arc", build_archive([("x", 1, b"new", 3)]))
                    self.put_in_the_way(name, kind)
                    out = self.run_tool("-x", "-pc", "-txt", "a.arc", code=0)
                    self.assertIn("Error: Couldn't open %s for writing.\n" % shown, out)
                    self.assertNotIn("Wrote " + shown, out)
                    if name == "a.arc.txt":
                        self.assertNotIn("Wrote file order", out)
                    else:
                        self.assertIn("Extracted 0 files.", out)
                    self.assert_untouched(name, kind)

    def test_an_entry_that_cannot_be_written_does_not_stop_the_others(self):
        for kind in ("folder", "read-only file"):
            with self.subTest(kind=kind):
                self.setUp()
                self.write_file("a.arc", build_archive([("p", 1, b"P", 1), ("bin\\q", 1, b"Q", 1), ("r", 1, b"R", 1)]))
                self.put_in_the_way("a/bin/q.00000001", kind)
                out = self.run_tool("-x", "-pc", "a.arc", code=0)
                self.assertIn("Error: Couldn't open a\\bin\\q.00000001 for writing.\n", out)
                self.assertIn("Wrote a\\r.00000001 (copied)\n", out)
                self.assertIn("Extracted 2 files. 0 were compressed and 2 uncompressed.\n", out)
                self.assertEqual(self.read_file("a/r.00000001"), b"R")
                self.assert_untouched("a/bin/q.00000001", kind)


class PackingRebuilds(TessaryTestCase):
    def test_a_resource_rebuilt_to_the_bytes_it_holds_is_not_written(self):
        table = gmd_table(False, [b"Hello"])
        self.write_file("a.arc", build_archive([("t", TEX_HASH, LARGE_TEXTURE, len(LARGE_TEXTURE)),
                                                ("u", TEX_HASH, LARGE_TEXTURE, len(LARGE_TEXTURE)),
                                                ("g", GMD_HASH, table, len(table))]))
        self.run_tool("-x", "-pc", "-dd", "-tex", "-gmd", "-txt", "a.arc", code=0)
        os.remove(self.path("a.arc"))
        dds = self.read_file("a/u.dds")
        self.write_file("a/u.dds", dds[:128] + bytes(len(dds) - 128))  # one image edited
        inode = {name: os.stat(self.path("a", name)).st_ino for name in ("t.tex", "u.tex", "g.gmd")}
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "-gmd", "-txt", "a", code=0)
        self.assertIn("2 TEX files updated with DDS image data.\n", out)
        self.assertEqual(os.stat(self.path("a", "t.tex")).st_ino, inode["t.tex"])
        self.assertEqual(os.stat(self.path("a", "g.gmd")).st_ino, inode["g.gmd"])
        self.assertNotEqual(os.stat(self.path("a", "u.tex")).st_ino, inode["u.tex"])
        self.assertEqual(self.read_file("a/t.tex"), LARGE_TEXTURE)
        self.assertEqual(self.read_file("a/u.tex"), LARGE_TEXTURE[:-65536] + bytes(65536))


    def test_the_resource_rebuilt_as_the_waiting_files_reach_their_bound_is_put_in_place(self):
        # The 2000th rebuilt texture makes the files that wait reach their bound and be put in
        # place while its old bytes are still being looked at (on Windows, mapped).
        count = 2001
        textures = [re6_texture(8, 4, 1, 19, pattern(16, i), False) for i in range(count)]
        self.write_file("a.arc", build_archive([("t%04d" % i, TEX_HASH, tex, len(tex))
                                                for i, tex in enumerate(textures)]))
        self.run_tool("-x", "-pc", "-dd", "-tex", "-txt", "a.arc", code=0)
        os.remove(self.path("a.arc"))
        for i in range(count):
            dds = bytearray(self.read_file("a/t%04d.dds" % i))
            dds[-1] ^= 0xFF
            self.write_file("a/t%04d.dds" % i, bytes(dds))
        out = self.run_tool("-c", "-pc", "-dd", "-tex", "-txt", "a", code=0)
        self.assertEqual([line for line in out.splitlines() if "Error" in line], [])
        self.assertIn("%d TEX files updated with DDS image data.\n" % count, out)
        for i in (0, count - 2, count - 1):
            self.assertEqual(self.read_file("a/t%04d.tex" % i)[-1], textures[i][-1] ^ 0xFF)


class DuplicateEntryNames(TessaryTestCase):
    def test_the_later_entry_wins_in_every_run(self):
        self.write_file("d.arc", build_archive([("a\\x", 1, b"FIRST", 5), ("a\\x", 1, b"SECOND", 6)]))
        for run in ("first", "over the first"):
            with self.subTest(run=run):
                out = self.run_tool("-x", "-txt", "d.arc", code=0)
                self.assertIn("Warning: Entry d\\a\\x.00000001 is written over d\\a\\x.00000001, which an "
                              "earlier entry wrote.\n", out)
                self.assertEqual(self.tree("d"), {"a/x.00000001": b"SECOND"})


@unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
class KilledExtraction(TessaryTestCase):
    def test_a_killed_fresh_extraction_leaves_no_file_that_looks_whole(self):
        big = noise(3 << 20, 5)
        self.write_file("k.arc", build_archive([("small", 1, b"s" * 100, 100), ("big", 1, big, len(big))]))
        original = self.read_file("k.arc")
        result = run_program(program_path("tessary"), ["-x", "-pc", "-txt", "k.arc"], cwd=self.work,
                             preexec_fn=file_size_limit(1 << 20, kill=True))
        self.assertEqual(result.returncode, -signal.SIGXFSZ)
        self.assertFalse(self.exists("k.arc.txt"))
        visible = {n for n in self.tree("k") if not os.path.basename(n).startswith(".")}
        self.assertEqual(visible, set())

        out = self.run_tool("-c", "-pc", "-txt", "-v", "7", "k", code=0)
        self.assertIn("Error: Couldn't open k.arc.txt for reading.", out)
        self.assertNotIn("created with", out)
        self.assertEqual(self.read_file("k.arc"), original)


class RoomOnTheDisk(TessaryTestCase):
    """Files are put in place whenever what waits passes 256 MiB, so that an extraction over an
    earlier one needs no more free room than that and its largest file."""

    ENTRY = 8 << 20
    COUNT = 48  # 384 MiB in all

    def archive(self, fill):
        data = bytes([fill]) * self.ENTRY
        stored = zlib.compress(data, 9)
        return build_archive([("e%02d" % i, 1, stored, len(data)) for i in range(self.COUNT)])

    def test_an_extraction_over_an_extraction_fits_beside_it(self):
        # The first extraction, plus 256 MiB, its largest file and a little more for the archives.
        self.small_disk("disk", "%dm" % (self.COUNT * 8 + 256 + 8 + 16))
        self.write_file("disk/k.arc", self.archive(0))
        out = self.run_tool("-x", "-pc", "disk/k.arc", code=0)
        self.assertIn("Extracted %d files." % self.COUNT, out)
        self.write_file("disk/k.arc", self.archive(1))
        out = self.run_tool("-x", "-pc", "disk/k.arc", code=0)
        self.assertNotIn("Error", out)
        self.assertIn("Extracted %d files." % self.COUNT, out)
        names = sorted(os.listdir(self.path("disk", "k")))
        self.assertEqual(names, ["e%02d.00000001" % i for i in range(self.COUNT)])
        for name in (names[0], names[-1]):
            with open(self.path("disk", "k", name), "rb") as f:
                self.assertEqual(f.read(16), b"\1" * 16)


@unittest.skipIf(IS_WINDOWS_BUILD, "Windows paths end at 259 characters")
class LongNames(TessaryTestCase):
    def test_a_file_of_the_longest_name_is_replaced(self):
        name = "n" * 236 + ".arc"  # its file-order text has a name of 244 characters
        for entries in ([("a", 1, b"a", 1)], [("a", 1, b"a", 1), ("b", 1, b"b", 1)]):
            self.write_file(name, build_archive(entries))
            out = self.run_tool("-x", "-pc", "-txt", name, code=0)
            self.assertNotIn("Error", out)
            self.assertIn("Wrote file order to %s.txt.\n" % name, out)
        self.assertEqual(self.read_file(name + ".txt"), b"a.00000001\r\nb.00000001\r\n")


@unittest.skipIf(IS_WINDOWS_BUILD, "pipes and truncation by another program are tried on Linux")
class SpecialAndChangingFiles(TessaryTestCase):
    def extracted(self, name, hash_, data, *options):
        self.write_file("a.arc", build_archive([(name, hash_, data, len(data))]))
        self.run_tool("-x", "-pc", "-dd", *options, "-txt", "a.arc", code=0)
        os.remove(self.path("a.arc"))

    def pack(self, *options, timeout=60):
        result = run_program(program_path("tessary"), ["-c", "-pc", "-dd", *options, "-txt", "a"], cwd=self.work,
                             timeout=timeout)
        return result.returncode, result.stdout.decode("latin-1")

    def test_a_pipe_in_place_of_a_side_file_is_refused(self):
        rows = [  # entry, type hash, data, option, the side file made a pipe
            ("x", 1, sample_xfs(), "-xfs", "x.00000001.xml"),
            ("x", 1, sample_xfs(), "-xfs", "x.00000001.txt"),
            ("g", GMD_HASH, gmd_table(False, [b"Hello"]), "-gmd", "g.txt"),
            ("t", TEX_HASH, LARGE_TEXTURE, "-tex", "t.dds"),
            ("t", TEX_HASH, LARGE_TEXTURE, "-tex", "t.txt"),
        ]
        for name, hash_, data, option, pipe in rows:
            with self.subTest(pipe=pipe):
                self.setUp()
                self.extracted(name, hash_, data, option)
                os.remove(self.path("a", pipe))
                os.mkfifo(self.path("a", pipe))
                code, out = self.pack(option, timeout=30)
                self.assertEqual(code, 0, out)
                self.assertIn("Error: a\\%s is not a regular file. Skipping it.\n" % pipe, out)
                self.assertIn("a.arc created with 1 files", out)

    def test_a_side_file_shortened_while_it_is_read_ends_in_a_line_never_a_signal(self):
        self.extracted("x", 1, sample_xfs(), "-xfs")
        xml = self.path("a", "x.00000001.xml")
        content = self.read_file("a/x.00000001.xml")
        # Blanks after the first line, which the reader walks through.
        first_line = content.index(b"\n") + 1
        padded = content[:first_line] + b" " * (64 << 20) + content[first_line:]
        # Shortened at moments from before the read to after it.
        for delay_ms in range(0, 160, 10):
            with self.subTest(delay_ms=delay_ms):
                with open(xml, "wb") as f:
                    f.write(padded)
                shortener = threading.Timer(delay_ms / 1000, os.truncate, (xml, 4096))
                shortener.start()
                try:
                    code, out = self.pack("-xfs")
                finally:
                    shortener.join()
                self.assertEqual(code, 0, out)
                self.assertIn("a.arc created with 1 files", out)
                for line in out.splitlines():
                    if line.startswith("Error"):
                        self.assertIn("a\\x.00000001.xml", line)
                os.remove(self.path("a.arc"))


if __name__ == "__main__":
    unittest.main()
