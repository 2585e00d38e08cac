"""What an extraction puts in place, through the real tessary: the file-order text names only
entries that have their file, an entry's file and its side files stand or fall together (also
when the archive names the entry twice, and when a name cannot be renamed over), and one file
that fails never takes the others down with it."""
import os
import subprocess
import unittest
import zlib

from cli_support import IS_WINDOWS_BUILD, file_size_limit, program_path, run_program
from test_arc_tool_cli import TessaryTestCase, build_archive
from test_arc_tool_limits_cli import NATIVE, noise
import test_converter_side_files_cli as side_files
from test_tex_dds_converter_cli import pattern, re6_texture

SMALL_TEXTURE = re6_texture(64, 64, 1, 19, pattern(2048, 1), False)  # DXT1, a DDS of 2 KiB
LARGE_TEXTURE = re6_texture(512, 256, 1, 19, pattern(65536, 2), False)  # a DDS of 64 KiB
OLD_IMAGE = b"the user's edited image"
OLD_TEXT = b"the user's edited text"
NO_FILE_ORDER = "Error: The file order was not written to a.arc.txt, as it would name entries that have no file.\n"


def has_no_file(path):
    return "Error: %s has no file: packing a would leave that entry out.\n" % path


def mount_bind(source, target):
    """Binds source over target; false where mounting is not allowed."""
    return subprocess.run(["mount", "--bind", source, target], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class FileOrderText(TessaryTestCase):
    """The file-order text is put in place only when every entry it names has its file, so that
    packing never turns a failed extraction into a smaller archive."""

    put_in_the_way = side_files.OpenFailures.read_only_file

    def entries(self, fill=b"n"):
        big = noise(200 << 10, 3)
        return [("p", 1, fill * 10, 10), ("big", 1, big, len(big)), ("r", 1, fill * 20, 20)]

    def assert_packing_refused(self):
        original = self.read_file("a.arc")
        out = self.run_tool("-c", "-pc", "-txt", "-v", "7", "a", code=0)
        self.assertIn("Error: Couldn't open a.arc.txt for reading.", out)
        self.assertNotIn("created with", out)
        self.assertEqual(self.read_file("a.arc"), original)

    @unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
    def test_an_entry_that_could_not_be_written_keeps_the_text_out(self):
        self.write_file("a.arc", build_archive(self.entries()))
        result = run_program(program_path("tessary"), ["-x", "-pc", "-txt", "-v", "7", "a.arc"], cwd=self.work,
                             preexec_fn=file_size_limit(100 << 10))
        out = result.stdout.decode("latin-1")
        self.assertIn("Error: Couldn't write a\\big.00000001: File too large\n", out)
        self.assertIn("Extracted 2 files.", out)
        self.assertIn(has_no_file("a\\big.00000001") + NO_FILE_ORDER, out)
        self.assertNotIn("Wrote file order", out)
        self.assertFalse(self.exists("a.arc.txt"))
        self.assertEqual(self.read_file("a/r.00000001"), b"n" * 20)
        self.assert_packing_refused()

    def test_a_name_taken_by_a_folder_keeps_the_text_out_and_an_earlier_text_stays(self):
        for earlier in (False, True):
            with self.subTest(earlier_text=earlier):
                self.setUp()
                self.write_file("a.arc", build_archive(self.entries()))
                if earlier:
                    self.run_tool("-x", "-pc", "-txt", "a.arc", code=0)
                    self.write_file("a.arc.txt", b"p.00000001\r\nbig.00000001\r\n")  # the user's own
                    os.remove(self.path("a", "big.00000001"))
                os.makedirs(self.path("a", "big.00000001", "inside"))
                self.write_file("a.arc", build_archive(self.entries(b"m")))
                out = self.run_tool("-x", "-pc", "-txt", "a.arc", code=0)
                self.assertIn("Error: Couldn't open a\\big.00000001 for writing.\n", out)
                self.assertIn(has_no_file("a\\big.00000001") + NO_FILE_ORDER, out)
                self.assertEqual(self.read_file("a/r.00000001"), b"m" * 20)
                if earlier:
                    self.assertEqual(self.read_file("a.arc.txt"), b"p.00000001\r\nbig.00000001\r\n")
                else:
                    self.assert_packing_refused()

    def test_an_entry_whose_earlier_file_stayed_is_named_in_the_text(self):
        self.write_file("a.arc", build_archive(self.entries()))
        self.put_in_the_way("a/big.00000001", b"an earlier extraction's bytes")
        out = self.run_tool("-x", "-pc", "-txt", "a.arc", code=0)
        self.assertIn("Error: Couldn't open a\\big.00000001 for writing.\n", out)
        self.assertNotIn("has no file", out)
        self.assertIn("Wrote file order to a.arc.txt.\n", out)
        self.assertEqual(self.read_file("a.arc.txt"), b"p.00000001\r\nbig.00000001\r\nr.00000001\r\n")


@unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
class LaterCopyOfAnEntry(TessaryTestCase):
    """An archive that names an entry twice: the later copy takes the earlier one's place only once
    it is complete, and with it all of the earlier copy's side files go."""

    def extract(self, entries, *options, limit=64 << 10):
        self.write_file("a.arc", build_archive(entries))
        result = run_program(program_path("tessary"), ["-x", "-pc", *options, "a.arc"], cwd=self.work,
                             preexec_fn=file_size_limit(limit))
        return result.stdout.decode("latin-1")

    def test_a_later_copy_that_cannot_be_written_leaves_the_earlier_one(self):
        later = noise(200 << 10, 4)
        out = self.extract([("x", 1, b"0123456789", 10), ("x", 1, later, len(later))])
        self.assertEqual(out.count("Wrote a\\x.00000001 (copied)\n"), 1)
        self.assertIn("Error: Couldn't write a\\x.00000001: File too large\n", out)
        self.assertIn("Extracted 1 files.", out)
        self.assertEqual(self.read_file("a/x.00000001"), b"0123456789")

    def test_a_later_copy_that_cannot_be_decompressed_leaves_the_earlier_one(self):
        data = b"".join(b"line %04d of the entry\r\n" % i for i in range(125))  # 3,000 bytes
        stream = zlib.compress(data)
        for later in (stream[:len(stream) // 2], b"not a zlib stream at all"):
            with self.subTest(later=len(later)):
                self.setUp()
                self.write_file("a.arc", build_archive([("d\\x", 0x10, stream, len(data)),
                                                        ("d\\x", 0x10, later, len(data))]))
                out = self.run_tool("-x", "-pc", "-txt", "a.arc", code=0)
                self.assertIn("Error: Failed to uncompress a\\d\\x.00000010.", out)
                self.assertIn("Error: Entry a\\d\\x.00000010 is not written over a\\d\\x.00000010, which an "
                              "earlier entry wrote, as it could not be decompressed.\n", out)
                self.assertEqual(out.count("Wrote a\\d\\x.00000010 (uncompressed)\n"), 1)
                self.assertIn("Extracted 1 files. 1 were compressed and 0 uncompressed.\n", out)
                self.assertEqual(self.read_file("a/d/x.00000010"), data)

    def test_an_entry_alone_that_cannot_be_decompressed_keeps_its_decoded_bytes(self):
        data = bytes(range(256)) * 12
        stream = zlib.compress(data, 0)
        self.write_file("a.arc", build_archive([("x", 0x10, stream[:len(stream) // 2], len(data))]))
        out = self.run_tool("-x", "-pc", "a.arc", code=0)
        self.assertIn("Error: Failed to uncompress a\\x.00000010.", out)
        decoded = self.read_file("a/x.00000010")
        self.assertTrue(0 < len(decoded) < len(data))
        self.assertEqual(decoded, data[:len(decoded)])

    def test_a_texture_named_twice_keeps_one_whole_triple(self):
        self.write_file("a/t.dds", OLD_IMAGE)
        self.write_file("a/t.txt", OLD_TEXT)
        out = self.extract([("t", side_files.TEX_HASH, SMALL_TEXTURE, len(SMALL_TEXTURE)),
                            ("t", side_files.TEX_HASH, LARGE_TEXTURE, len(LARGE_TEXTURE))], "-dd", "-tex")
        self.assertIn("Extracted 1 files.", out)
        first = self.tree("a")
        self.assertEqual(first["t.tex"], SMALL_TEXTURE)
        # The side files are the first copy's, both of them.
        self.assertNotIn(OLD_IMAGE, first.values())
        self.assertNotIn(OLD_TEXT, first.values())
        self.assertEqual(len(first["t.dds"]), 128 + 2048)
        self.assertIn(b"Width=64", first["t.txt"])

    def test_the_earlier_copys_side_files_never_stay_beside_the_later_resource(self):
        damaged = b"TEX\0junk"
        out = self.extract([("t", side_files.TEX_HASH, SMALL_TEXTURE, len(SMALL_TEXTURE)), ("t", side_files.TEX_HASH, damaged, len(damaged))],
                           "-dd", "-tex", limit=1 << 30)
        self.assertNotIn("Wrote a\\t.dds", out)
        self.assertEqual(self.tree("a"), {"t.tex": damaged})


@unittest.skipIf(IS_WINDOWS_BUILD, "a name is made busy by a bind mount on Linux")
class BusyName(TessaryTestCase):
    """A side file whose name cannot be renamed over keeps the other side files of its resource
    from replacing theirs, and the entry from standing beside them; one already set aside gets its
    old file back."""

    def test_a_busy_side_file_keeps_the_pair_as_it_was(self):
        rows = [  # the entry, the busy side file, what the run cannot do with it
            (SMALL_TEXTURE, "t.dds", "written"),
            (SMALL_TEXTURE, "t.txt", "written"),
            (b"TEX\0junk", "t.dds", "removed"),  # refused by the converter: its old side files go
        ]
        for data, busy, failure in rows:
            with self.subTest(busy=busy, failure=failure):
                self.setUp()
                self.write_file("a.arc", build_archive([("t", side_files.TEX_HASH, data, len(data))]))
                self.write_file("a/t.dds", OLD_IMAGE)
                self.write_file("a/t.txt", OLD_TEXT)
                source = self.write_file("bound", b"bound over the name")
                if not mount_bind(source, self.path("a", busy)):
                    self.skipTest("no permission to mount here")
                try:
                    out = self.run_tool("-x", "-pc", "-dd", "-tex", "a.arc", code=0)
                finally:
                    subprocess.run(["umount", "-l", self.path("a", busy)])
                if failure == "written":
                    other = "t.txt" if busy == "t.dds" else "t.dds"
                    self.assertIn("Error: Couldn't write a\\%s: Device or resource busy\n" % busy, out)
                    self.assertIn("Error: Couldn't write a\\%s: it goes with a\\%s, which could not be written\n"
                                  % (other, busy), out)
                else:
                    self.assertIn("Error: Couldn't remove the old side file a\\%s: Device or resource busy\n" % busy,
                                  out)
                    self.assertNotIn("Removed", out)
                self.assertIn("Error: Couldn't write a\\t.tex: it goes with a\\%s, which could not be %s\n"
                              % (busy, failure), out)
                self.assertNotIn("Wrote", out)
                self.assertEqual(self.read_file("a/t.dds"), OLD_IMAGE)
                self.assertEqual(self.read_file("a/t.txt"), OLD_TEXT)
                self.assertEqual(sorted(os.listdir(self.path("a"))), ["t.dds", "t.txt"])


@unittest.skipIf(IS_WINDOWS_BUILD, "file permissions of a user without rights are tried on Linux")
class OneFailureIsItsOwn(TessaryTestCase):
    """A file that cannot be opened again once written is made durable through another way in, and
    never costs the other files of the run their place."""

    def test_a_file_its_user_may_write_but_not_read_is_replaced_with_the_others(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to run the program as another user")

        def as_nobody():
            os.setgid(65534)
            os.setuid(65534)

        os.chmod(self.work, 0o777)
        for fill in (b"a", b"b"):
            self.write_file("a.arc", build_archive([(n, 1, fill * 8, 8) for n in ("x", "y", "z")]))
            os.chmod(self.path("a.arc"), 0o644)
            result = run_program(program_path("tessary"), ["-x", "-pc", "a.arc"], cwd=self.work,
                                 preexec_fn=as_nobody)
            out = result.stdout.decode("latin-1")
            self.assertNotIn("Error", out)
            self.assertIn("Extracted 3 files.", out)
            # Another user's file that the run's user may read and write: the new file takes its
            # permissions, which let its owner only write it.
            os.chown(self.path("a", "x.00000001"), 0, 0)
            os.chmod(self.path("a", "x.00000001"), 0o266)
        for name in ("x", "y", "z"):
            with open(self.path("a", name + ".00000001"), "rb") as f:
                self.assertEqual(f.read(), b"b" * 8)


if __name__ == "__main__":
    unittest.main()
