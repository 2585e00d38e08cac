"""A run of tessary never writes over a file it reads, nor over its own file-order text: not by
the same name, not through another name of the same file, and its log neither."""
import os
import unittest

from cli_support import IS_WINDOWS_BUILD
from test_arc_tool_cli import TessaryTestCase, build_archive
from test_gmd_converter_cli import GMD_HASH, gmd_table
from test_tex_dds_converter_cli import pattern, re6_texture

TEX_HASH = 0x241F5DEB
TEXTURE = re6_texture(64, 64, 1, 19, pattern(2048, 1), False)


class OwnFiles(TessaryTestCase):
    def test_a_side_file_never_takes_the_place_of_the_archive_or_the_file_order_text(self):
        table = gmd_table(False, [b"Hello"])
        rows = [  # archive, entry, type hash, data, options, the side file in the way, what it is
            ("pack.dds", "pack", TEX_HASH, TEXTURE, ["-tex"], ".\\pack.dds", "pack.dds, the archive being read"),
            ("a.arc", "a.arc", GMD_HASH, table, ["-gmd", "-txt"], ".\\a.arc.txt",
             "a.arc.txt, the file-order text of this run"),
        ]
        for archive, entry, hash_, data, options, side_file, what in rows:
            with self.subTest(side_file=side_file):
                self.setUp()
                self.write_file(archive, build_archive([(entry, hash_, data, len(data))]))
                original = self.read_file(archive)
                out = self.run_tool("-x", "-pc", "-dd", "-noextractdir", *options, archive, code=0)
                self.assertIn("Error: %s would be written over %s. Skipping it.\n" % (side_file, what), out)
                self.assertNotIn("Wrote " + side_file, out)
                self.assertEqual(out.count(side_file), 1, out)  # the refusal is its one line
                self.assertEqual(self.read_file(archive), original)
                if "-txt" in options:
                    self.assertIn("Wrote file order to a.arc.txt.\n", out)
                    self.assertEqual(self.read_file("a.arc.txt"), b"a.arc.gmd\r\n")

    @unittest.skipIf(IS_WINDOWS_BUILD, "a second name of a file is made with os.link on Linux")
    def test_a_log_txt_that_is_another_name_of_a_packed_file_keeps_its_bytes(self):
        data = b"the entry's own bytes"
        self.write_file("p/x.00000001", data)
        os.link(self.path("p", "x.00000001"), self.path("log.txt"))
        out = self.run_tool("-c", "-pc", "-nocomp", "p", code=0)
        self.assertIn("p.arc created with 1 files.", out)
        self.assertEqual(self.read_file("p/x.00000001"), data)
        self.assertIn(data, self.read_file("p.arc"))
        self.assertIn(b"p.arc created with 1 files.", self.read_file("log.txt"))


if __name__ == "__main__":
    unittest.main()
