"""tessary at its limits: damaged archives under a small address space, full disks, entries that
would land on the archive itself, names with control characters, empty and large entries.

Address-space and file-size limits are set natively only (wine needs its own address space, and
sanitized programs reserve more than the limit); the same archives still face the Windows
programs, the 32-bit one included, which has its own small address space.
"""
import os
import random
import resource
import shutil
import signal
import struct
import unittest
import zlib

from cli_support import IS_WINDOWS_BUILD, NEWLINE, RUNNER, file_size_limit, run_program
from test_arc_tool_cli import TESSARY, TEST_KEY, TessaryTestCase, build_archive, parse_archive
from test_gmd_converter_cli import gmd_table
from test_tex_dds_converter_cli import TEX_HASH, re6_texture
from test_xbox_tex_converter_cli import pattern as xbox_pattern, re5_texture as xbox_texture

SANITIZED = os.environ.get("TAVROC_SANITIZED", "0") == "1"
NATIVE = not RUNNER
ARCHIVE_HASH = 0x73850D05  # rArchive: "arc" in the -ddo table


def address_space_limit(megabytes):
    def apply():
        size = megabytes << 20
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return apply


def noise(size, seed=1):
    return random.Random(seed).randbytes(size)


def raw_archive(entries, big=False):
    """An archive of (name, hash, stored bytes, real size, stored size) rows laid out back to back
    after the table; the stored size may claim more than there is."""
    order = ">" if big else "<"
    table_end = 8 + 80 * len(entries)
    table, payload = b"", b""
    for name, hash_, stored, real, claimed in entries:
        packed = real * 8 + 2 if big else real | 2 << 29
        table += name.encode().ljust(64, b"\0") + struct.pack(order + "IIII", hash_, claimed, packed,
                                                               table_end + len(payload))
        payload += stored
    magic = b"\0CRA" if big else b"ARC\0"
    return magic + struct.pack(order + "HH", 7, len(entries)) + table + payload


class LimitTestCase(TessaryTestCase):
    def run_limited(self, args, preexec=None, env=None):
        result = run_program(TESSARY, args, cwd=self.work, env=env, preexec_fn=preexec if NATIVE else None)
        return result.returncode, result.stdout.decode("latin-1").replace(NEWLINE, "\n")


class DamagedArchiveMemoryTests(LimitTestCase):
    """Claimed sizes never end the run: each entry is extracted or reported, then the summary."""

    def cases(self):
        ok = ("ok", 2, b"hello", 5, 5)
        megabyte = noise(1 << 20)
        self.write_tree("three", {"t.241F5DEB": b"texture " * 5000, "n.00000001": noise(3000)})
        self.run_tool("-c", "-3ds", "three", code=0)
        os.rename(self.path("three"), self.path("three.source"))
        return [
            ("stored size of 0xF0000000", raw_archive([("x", 1, b"abc", 3, 0xF0000000), ok]), True),
            ("real sizes of 128 to 512 MB over 4 MB",
             raw_archive([("e%d" % i, 1, megabyte, min((128 << 20) * (i + 1), 0x1FFFFFFF), len(megabyte))
                          for i in range(4)] + [ok]), True),
            ("xbox stream claiming 512 MB",
             raw_archive([("x", 1, megabyte, 0x1FFFFFFF, len(megabyte)), ok], big=True), True),
            ("3ds archive dropped without options", self.read_file("three.arc"), False),
        ]

    def test_extraction_and_listing_under_a_small_address_space(self):
        if SANITIZED:
            self.skipTest("sanitized programs cannot run under an address-space limit")
        for name, archive, has_ok_entry in self.cases():
            with self.subTest(name):
                self.write_file("d.arc", archive)
                dropped = name.startswith("3ds")
                code, out = self.run_limited(["d.arc"] if dropped else ["-x", "-txt", "d.arc"],
                                             address_space_limit(256))
                self.assertEqual(code, 0, out)
                self.assertIn("Process complete.\n", out)
                self.assertIn("Extracted ", out)
                if has_ok_entry:
                    self.assertEqual(self.read_file("d/ok.00000002"), b"hello")
                    # The file-order text is written only when every entry it names has its file.
                    if self.exists("d.arc.txt"):
                        self.assertIn(b"ok.00000002\r\n", self.read_file("d.arc.txt"))
                        self.assertNotIn("has no file", out)
                    else:
                        self.assertRegex(out, r"Error: d\\\S+ has no file: packing d would leave that entry out\.\n")
                        self.assertIn("Error: The file order was not written to d.arc.txt, as it would name "
                                      "entries that have no file.\n", out)
                code, out = self.run_limited(["-l", "d.arc"], address_space_limit(256))
                self.assertEqual(code, 0, out)
                self.assertIn("Wrote d.arc.verbose.txt.\n", out)

    def test_a_claimed_size_that_cannot_be_held_is_an_error_of_that_entry(self):
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        compressed = zlib.compress(b"\0" * (200 << 20), 9)  # 200 MB of zeros, really
        self.write_file("z.arc", raw_archive([("zeros", 1, compressed, 200 << 20, len(compressed)),
                                              ("ok", 2, b"hello", 5, 5)]))
        code, out = self.run_limited(["-x", "z.arc"], address_space_limit(128))
        self.assertEqual(code, 0, out)
        self.assertIn("Error: Not enough memory to extract z\\zeros.00000001 (209715200 bytes). Skipping it.\n",
                      out)
        self.assertIn("Extracted 1 files. 0 were compressed and 1 uncompressed.\n", out)
        self.assertFalse(os.path.exists(self.path("z", "zeros.00000001")))
        self.assertEqual(self.read_file("z/ok.00000002"), b"hello")


class SideFileMemoryTests(LimitTestCase):
    """A side file too large to hold in memory is named with that cause on the way back to its
    resource, which stays as it was."""

    def test_a_side_file_that_cannot_be_held_is_named(self):
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        texture = re6_texture(8, 4, 1, 19, bytes(16), False)
        xbox = xbox_texture(xbox_pattern(0))
        tga_info = b"TEX\r\nWidth=64\r\nHeight=32\r\nFormat=RGBA\r\nTextype=134\r\n"
        cases = [  # switches, resource, its bytes, small side file and its text, the large side file
            (["-pc", "-dd", "-tex"], "a/body.tex", texture, "a/body.txt",
             b"TEX\r\nTexversion=RE6\r\nTextype=19\r\nUint1=0\r\nByte1=0\r\nByte2=0\r\nByte3=0\r\n", "a/body.dds"),
            (["-xbox", "-dd", "-tex", "-texre5"], "a/body.tex", xbox, "a/body.txt", tga_info, "a/body.tga"),
            (["-pc", "-lot"], "a/st.15302EF4", b"lot\0" + bytes(8), None, None, "a/st.15302EF4.txt"),
            (["-pc", "-dd", "-mod"], "a/m.mod", bytes(128), None, None, "a/m.mod.txt"),
        ]
        for switches, resource, data, side, text, large in cases:
            with self.subTest(large=large):
                self.write_file(resource, data)
                if side:
                    self.write_file(side, text)
                with open(self.write_file(large, b""), "wb") as f:
                    f.truncate(300 << 20)  # sparse: takes no room on the disk
                code, out = self.run_limited(["-c"] + switches + ["a"], address_space_limit(256))
                kept = self.read_file(resource)
                shutil.rmtree(self.path("a"))
                self.assertEqual(code, 0, out)
                self.assertIn("Error: Not enough memory to read %s.\n" % large.replace("/", "\\"), out)
                self.assertEqual(kept, data)

    def large_file(self, relative, start=b""):
        """A file of 300 MB that takes no room on the disk: start, then zero bytes."""
        with open(self.write_file(relative, start), "r+b") as f:
            f.truncate(300 << 20)

    def test_a_gmd_text_that_cannot_be_held_is_named_at_packing_and_alone(self):
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        table = gmd_table(False, [b"Hello"])
        runs = [  # arguments, exit code, the text as named, the table
            (["-c", "-pc", "-dd", "-gmd", "a"], 0, "a\\g.txt", "a/g.gmd"),
            (["g.txt"], 1, "g.txt", "g.gmd"),
        ]
        for args, exit_code, text, gmd in runs:
            with self.subTest(args=args):
                self.write_file(gmd, table)
                self.large_file(gmd[:-3] + "txt", b"GMD\r\nLANGUAGE=English\r\nVERSION=66306\r\nTEXT0000=")
                code, out = self.run_limited(args, address_space_limit(256))
                self.assertEqual(code, exit_code, out)
                self.assertIn("Error: Not enough memory to read %s.\n" % text, out)
                self.assertNotIn("Recreated", out)
                self.assertEqual(self.read_file(gmd), table)

    def test_a_file_that_cannot_be_held_given_alone_gets_one_line(self):
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        self.large_file("big.gmd", gmd_table(False, [b"Hello"]))
        code, out = self.run_limited(["big.gmd"], address_space_limit(256))
        self.assertEqual(code, 1, out)
        self.assertEqual([line for line in out.splitlines() if line.startswith("Error")],
                         ["Error: Not enough memory to read big.gmd."])

    def test_a_texture_too_large_to_compare_is_rebuilt_from_its_dds_without_an_error(self):
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        small = re6_texture(8, 4, 1, 19, bytes(16), False)
        self.write_file("a/t.tex", small)
        self.run_tool("-pc", "a/t.tex", code=1)  # the DDS and its info text
        self.large_file("a/t.tex", small)
        code, out = self.run_limited(["-c", "-pc", "-dd", "-tex", "a"], address_space_limit(256))
        self.assertEqual(code, 0, out)
        self.assertNotIn("Error", out)
        self.assertIn("Updated a\\t.tex with DDS image data.\n", out)
        self.assertEqual(self.read_file("a/t.tex"), small)


class PackingMemoryTests(LimitTestCase):
    def test_an_entry_stored_uncompressed_for_want_of_memory_is_named(self):
        """Just below the address space in which a 30 MB entry is compressed, the entry is stored
        as it is, or packing stops for want of memory: either is told, in a line naming it."""
        if SANITIZED or not NATIVE:
            self.skipTest("needs an address-space limit")
        self.write_file("a/big.00000010", (b"words that compress well " * 1300000)[:30 << 20])

        def pack(kilobytes):
            def limit():
                resource.setrlimit(resource.RLIMIT_AS, (kilobytes << 10, kilobytes << 10))
            code, out = self.run_limited(["-c", "-pc", "a"], limit)
            self.assertEqual(code, 0, out)
            return out

        # The smallest address space (to 64 KB) in which the entry is compressed.
        low, high = 32 << 10, 512 << 10
        self.assertIn("a\\big.00000010 (compressed)\n", pack(high))
        while high - low > 64:
            middle = (low + high) // 2
            if "(compressed)" in pack(middle):
                high = middle
            else:
                low = middle
        for kilobytes in range(low, low - 1024, -64):
            out = pack(kilobytes)
            with self.subTest(kilobytes=kilobytes):
                if "a\\big.00000010 (copied)\n" in out:
                    self.assertIn("Warning: Not enough memory to compress a\\big.00000010. It is stored "
                                  "uncompressed.\n", out)
                    self.assertIn("a.arc created with 1 files. No files compressed.\n", out)
                else:
                    self.assertIn("Error: Not enough memory to pack a\\big.00000010.\n", out)


@unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
class FullDiskTests(LimitTestCase):
    """A file-size limit makes writes fail the way a full disk does."""

    def test_a_file_not_written_whole_is_removed_reported_and_not_counted(self):
        self.write_file("full.arc", build_archive([("small", 1, b"s" * 100, 100),
                                                   ("large", 1, noise(200000), 200000),
                                                   ("after", 1, b"a" * 100, 100)]))
        self.write_file("full/large.00000001", b"the user's old file")
        code, out = self.run_limited(["-x", "-txt", "full.arc"], file_size_limit(65536))
        self.assertEqual(code, 0, out)
        self.assertIn("Error: Couldn't write full\\large.00000001: File too large\n", out)
        self.assertNotIn("Wrote full\\large", out)
        self.assertIn("Wrote full\\after.00000001 (copied)\n", out)
        self.assertIn("Extracted 2 files. 0 were compressed and 2 uncompressed.\n", out)
        self.assertEqual(self.tree("full"), {"small.00000001": b"s" * 100, "after.00000001": b"a" * 100,
                                             "large.00000001": b"the user's old file"})
        self.assertIn("Wrote file order to full.arc.txt.\n", out)

    def test_file_order_text_and_listing_not_written_whole(self):
        names = ["folder\\entry_with_a_long_name_%04d" % i for i in range(400)]
        self.write_file("many.arc", build_archive([(n, 1, b"", 0) for n in names]))
        self.write_file("many.arc.txt", b"old order")
        code, out = self.run_limited(["-x", "-txt", "many.arc"], file_size_limit(8192))
        self.assertIn("Extracted 400 files.", out)
        self.assertIn("Error: Couldn't write many.arc.txt: File too large\n", out)
        self.assertNotIn("Wrote file order", out)
        self.assertEqual(self.read_file("many.arc.txt"), b"old order")

        code, out = self.run_limited(["-l", "many.arc"], file_size_limit(8192))
        self.assertIn("Error: Couldn't write many.arc.verbose.txt: File too large\n", out)
        self.assertNotIn("Wrote many.arc.verbose.txt", out)
        self.assertFalse(os.path.exists(self.path("many.arc.verbose.txt")))


    def test_a_new_archive_not_written_whole_leaves_the_old_one(self):
        self.write_tree("pack", {"small.00000001": b"s" * 100, "large.00000001": noise(200000)})
        self.write_file("pack.arc", b"the user's old archive")
        code, out = self.run_limited(["-c", "-pc", "pack"], file_size_limit(65536))
        self.assertIn("Error: Couldn't write all data to pack.arc: File too large\n", out)
        self.assertNotIn("created with", out)
        self.assertEqual(self.read_file("pack.arc"), b"the user's old archive")
        self.assertEqual(sorted(os.listdir(self.work)), ["log.txt", "pack", "pack.arc"])


def small_texture(seed):
    """An RE6 DXT1 texture of 8 x 8 with 2 levels and its data from seed."""
    return re6_texture(8, 8, 2, 19, noise(32 + 8, seed), False)


class ReplacedFilesTests(LimitTestCase):
    """Files that are there are replaced together at the end of a road, and only by new bytes."""

    def test_an_extraction_over_an_extraction_rewrites_only_what_changed(self):
        entries = [("same", 1, b"unchanged bytes", 15), ("changed", 1, b"new bytes", 9),
                   ("sub\\longer", 1, b"grown longer", 12), ("sub\\shorter", 1, b"cut", 3)]
        self.write_file("a.arc", build_archive(entries))
        self.write_tree("a", {"same.00000001": b"unchanged bytes", "changed.00000001": b"old bytes",
                              "sub/longer.00000001": b"grown", "sub/shorter.00000001": b"cut short"})
        before = {name: os.stat(self.path("a", *name.split("/"))).st_ino for name in self.tree("a")}
        out = self.run_tool("-x", "-txt", "a.arc", code=0)
        self.assertIn("Extracted 4 files. 0 were compressed and 4 uncompressed.\n", out)
        self.assertEqual(self.tree("a"), {"same.00000001": b"unchanged bytes", "changed.00000001": b"new bytes",
                                          "sub/longer.00000001": b"grown longer", "sub/shorter.00000001": b"cut"})
        after = {name: os.stat(self.path("a", *name.split("/"))).st_ino for name in self.tree("a")}
        self.assertEqual(after["same.00000001"], before["same.00000001"])  # not written at all
        for name in ("changed.00000001", "sub/longer.00000001", "sub/shorter.00000001"):
            self.assertNotEqual(after[name], before[name], name)
        self.assertEqual(sorted(os.listdir(self.path("a"))), ["changed.00000001", "same.00000001", "sub"])

    @unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
    def test_a_run_killed_part_way_leaves_every_file_old_or_new(self):
        """Extraction, its converter's side files and the packing's rebuilt textures: the files a
        run replaces are put in place together at its end, so a run killed before leaves them all
        as they were (beside hidden new files of its own)."""
        textures = [("t%02d" % i, small_texture(i)) for i in range(20)]
        big = noise(300000, 7)
        self.write_file("a.arc", build_archive([(n, TEX_HASH, t, len(t)) for n, t in textures] +
                                               [("big", 1, big, len(big))]))
        self.run_tool("-x", "-dd", "-tex", "a.arc", code=0)
        old = self.tree("a")
        # Every entry and side file differs now; the large entry crosses the limit last.
        edited = [(n, small_texture(100 + i)) for i, (n, _) in enumerate(textures)]
        self.write_file("a.arc", build_archive([(n, TEX_HASH, t, len(t)) for n, t in edited] +
                                               [("big", 1, noise(300001, 8), 300001)]))
        code, out = self.run_limited(["-x", "-dd", "-tex", "a.arc"], file_size_limit(200000, kill=True))
        self.assertEqual(code, -signal.SIGXFSZ)
        self.assertEqual(self.visible_tree("a"), old)

        # Packing: the textures are rebuilt from edited images, the archive is written last.
        for name, _ in textures:
            dds = self.read_file("a/%s.dds" % name)
            self.write_file("a/%s.dds" % name, dds[:128] + noise(len(dds) - 128, 9))
        self.write_file("a.arc", b"the old archive")
        code, out = self.run_limited(["-c", "-dd", "-tex", "a"], file_size_limit(200000, kill=True))
        self.assertEqual(code, -signal.SIGXFSZ)
        files = self.visible_tree("a")
        for name, _ in textures:
            self.assertIn(files[name + ".tex"], (old[name + ".tex"], self.rebuilt(name)), name)
        self.assertEqual(self.read_file("a.arc"), b"the old archive")

    def visible_tree(self, folder):
        """The tree without the hidden new files that a killed run leaves beside their targets."""
        return {name: data for name, data in self.tree(folder).items()
                if not os.path.basename(name).startswith(".")}

    def rebuilt(self, name):
        dds = self.read_file("a/%s.dds" % name)
        return small_texture(0)[:24] + dds[128:]

    @unittest.skipUnless(NATIVE, "the file-size limit is set on a native run")
    def test_converter_files_not_written_whole_are_reported_and_keep_their_old_bytes(self):
        texture = small_texture(1)
        # 128 x 64, one level: 4 KiB of data (zeros, so that an archive of it stays small), whose DDS
        # is too large for a limit of 4200 bytes.
        wide = re6_texture(128, 64, 1, 19, bytes(4096), False)
        self.write_file("a.arc", build_archive([("small", TEX_HASH, texture, len(texture)),
                                                ("wide", TEX_HASH, wide, len(wide))]))
        self.write_tree("a", {"wide.dds": b"the user's image", "wide.txt": b"the user's text"})
        code, out = self.run_limited(["-x", "-dd", "-tex", "a.arc"], file_size_limit(4200))
        self.assertIn("Error: Couldn't write a\\wide.dds: File too large\n", out)
        self.assertNotIn("Wrote a\\wide.dds", out)
        self.assertIn("Wrote a\\small.dds\n", out)
        # A texture whose side files could not be written keeps those of the earlier run as they
        # were, the pair whole: the user's edits are not lost to a full disk, and nothing is cut.
        # Nor does the texture stand beside them: packing would rebuild it from them.
        self.assertEqual(self.read_file("a/wide.dds"), b"the user's image")
        self.assertEqual(self.read_file("a/wide.txt"), b"the user's text")
        self.assertIn("Error: Couldn't write a\\wide.tex: it goes with a\\wide.dds, which could not be written\n",
                      out)
        self.assertFalse(self.exists("a/wide.tex"))

        # Packing: a rebuilt texture that cannot be written keeps the old one. (The archive's header
        # block alone is larger than the limit, so the packing stops after the conversions.)
        os.remove(self.path("a.arc"))
        self.write_file("a/wide.tex", wide)
        self.write_file("a/wide.dds", self.read_file("a/small.dds")[:128] + noise(8000, 3))
        self.write_file("a/wide.txt", self.read_file("a/small.txt"))
        code, out = self.run_limited(["-c", "-dd", "-tex", "a"], file_size_limit(4200))
        self.assertIn("Error: Couldn't write a\\wide.tex: File too large\n", out)
        self.assertIn("Updated a\\small.tex with DDS image data.\n", out)
        self.assertEqual(self.read_file("a/wide.tex"), wide)


class OwnArchiveTests(LimitTestCase):
    def test_no_entry_is_written_over_the_archive_being_read(self):
        cases = [  # archive, options, entry name and hash, the target as the tool names it
            ("a.arc", ["-ddo"], "a", ARCHIVE_HASH, ".\\a.arc"),
            ("b.12345678", [], "b", 0x12345678, ".\\b.12345678"),
        ]
        for archive_name, options, entry, hash_, target in cases:
            with self.subTest(archive_name):
                self.setUp()
                archive = build_archive([(entry, hash_, b"x" * 60, 60), ("other", 1, b"kept", 4)])
                self.write_file(archive_name, archive)
                out = self.run_tool("-x", "-noextractdir", *options, archive_name, code=0)
                self.assertIn("Error: Entry %s would be written over the archive being read. Skipping it.\n"
                              % target, out)
                self.assertEqual(self.read_file(archive_name), archive)
                self.assertEqual(self.read_file("other.00000001"), b"kept")
                self.assertIn("Extracted 1 files.", out)


    def test_another_name_of_the_archive_at_an_entrys_name_is_replaced(self):
        archive = build_archive([("link", 0x12345678, b"x" * 60, 60), ("other", 1, b"kept", 4)])
        self.write_file("c.arc", archive)
        os.link(self.path("c.arc"), self.path("link.12345678"))
        out = self.run_tool("-x", "-noextractdir", "c.arc", code=0)
        if IS_WINDOWS_BUILD:
            # Windows replaces no name of a file that is open, here the archive being read.
            self.assertIn("Error: Couldn't write .\\link.12345678: ", out)
            self.assertIn("Extracted 1 files.", out)
        else:
            self.assertNotIn("Error", out)
            self.assertIn("Extracted 2 files.", out)
            self.assertEqual(self.read_file("link.12345678"), b"x" * 60)
        self.assertEqual(self.read_file("c.arc"), archive)


class ControlCharacterNameTests(LimitTestCase):
    def test_names_with_control_characters_are_refused_and_shown_escaped(self):
        rows = [("first", 1, b"1", 1), ("carriage\rreturn", 1, b"2", 1), ("line\nfeed", 1, b"3", 1),
                ("escape\x1b[2J", 1, b"4", 1), ("delete\x7f", 1, b"5", 1), ("last", 1, b"6", 1)]
        self.write_file("n.arc", build_archive(rows))
        result = run_program(TESSARY, ["-x", "-txt", "n.arc"], cwd=self.work)
        out = result.stdout.decode("latin-1").replace(NEWLINE, "\n")
        for shown in ("carriage<0D>return", "line<0A>feed", "escape<1B>[2J", "delete<7F>"):
            self.assertIn("Error: Entry name %s holds a control character. Skipping it.\n" % shown, out)
        self.assertNotIn("\x1b", out)
        self.assertIn("Extracted 2 files.", out)
        self.assertEqual(self.read_file("n.arc.txt"), b"first.00000001\r\nlast.00000001\r\n")
        # What the text lists is what the rebuild packs.
        os.remove(self.path("n.arc"))
        out = self.run_tool("-c", "-txt", "n", code=0)
        self.assertIn("n.arc created with 2 files.", out)


class SameNameTests(LimitTestCase):
    def test_an_entry_written_over_an_earlier_one_is_told_and_the_later_one_wins(self):
        rows = [  # first name, second name, one file on this system
            ("ui\\title", "ui\\title", True),
            ("ui\\title", "ui/title", True),
            ("ui\\title", "ui\\\\title", True),
            ("ui\\title", "ui\\.\\title", True),
            ("ui\\title", "UI\\Title", IS_WINDOWS_BUILD),
            ("st\u00e4ge", "ST\u00c4GE", IS_WINDOWS_BUILD),
        ]
        if IS_WINDOWS_BUILD:
            rows.append(("ui.\\title", "ui\\title", True))  # Windows drops the dot that ends a folder name
        for first, second, one_file in rows:
            with self.subTest(first=first, second=second):
                self.setUp()
                self.write_file("d.arc", build_archive([(first, 1, b"first", 5), ("other", 1, b"x", 1),
                                                        (second, 1, b"second", 6)]))
                # A UTF-8 locale, so that wine keeps names beyond ASCII as they are.
                out = self.run_tool("-x", "d.arc", code=0, env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
                # Only what is in place is counted: the earlier of two entries of one file is not.
                self.assertIn("Extracted %d files." % (2 if one_file else 3), out)
                shown_first, shown_second = (n.encode().decode("latin-1") for n in (first, second))
                warning = ("Warning: Entry d\\%s.00000001 is written over d\\%s.00000001, which an earlier "
                           "entry wrote.\n" % (shown_second, shown_first))
                if one_file:
                    self.assertIn(warning, out)
                    self.assertLess(out.index(warning), out.rindex("Wrote d\\%s.00000001" % shown_second))
                    self.assertEqual(sorted(self.tree("d").values()), [b"second", b"x"])
                else:
                    self.assertNotIn("Warning", out)
                    self.assertEqual(sorted(self.tree("d").values()), [b"first", b"second", b"x"])


class EmptyEntryTests(LimitTestCase):
    def test_an_empty_entry_round_trips_on_every_platform_and_option(self):
        files = {"empty.00000010": b"", "one.00000011": b"x"}
        env = {"TESSARY_ARC_KEY": TEST_KEY}
        for platform in ("-pc", "-ps3", "-3ds", "-xbox"):
            for options in ((), ("-nocomp",), ("-alwayscomp",), ("-encrypt",), ("-noxmemmagic", "-alwayscomp")):
                with self.subTest(platform=platform, options=options):
                    self.setUp()
                    self.write_tree("e", files)
                    self.run_tool("-c", platform, *options, "e", env=env, code=0)
                    os.rename(self.path("e"), self.path("source"))
                    for read_options in ((), options):
                        out = self.run_tool("-x", platform, *read_options, "e.arc", env=env, code=0)
                        self.assertNotIn("Error", out)
                        self.assertRegex(out, r"Wrote e\\empty\.00000010 \((copied|uncompressed)\)\n")
                        self.assertEqual(self.tree("e"), files)


class LargeXboxEntryTests(LimitTestCase):
    def test_an_incompressible_file_of_100_mb_is_stored(self):
        data = noise(100_000_001, seed=5)
        for options, how in (((), "copied"), (("-alwayscomp",), "compressed")):
            with self.subTest(options=options):
                self.setUp()
                self.write_file("big/noise.00000001", data)
                out = self.run_tool("-c", "-xbox", *options, "big", code=0)
                self.assertIn("big\\noise.00000001 (%s)\n" % how, out)
                self.assertIn("big.arc created with 1 files.", out)
                entry = parse_archive(self.read_file("big.arc"), "-xbox")["entries"][0]
                self.assertEqual(entry["real"], len(data))
                os.rename(self.path("big"), self.path("source"))
                out = self.run_tool("-x", "-xbox", *options, "big.arc", code=0)
                self.assertNotIn("Error", out)
                self.assertTrue(self.read_file("big/noise.00000001") == data)

if __name__ == "__main__":
    unittest.main()
