"""Symbolic links where the tools write, through the real programs. The archive named on the
command line as the one to make (tessary's "-c" target, tavrocArchiveTool's output) may be a link
into the game's folder: the file it points to is replaced and the link stays. A link met inside a
folder the tools write (an entry, a side file, a member) is replaced by a plain file, and what it
points to is never written.

Links are made on Linux, where wine shows a link as the file it points to: the Windows build
skips these tests."""
import os
import unittest

from cli_support import IS_WINDOWS_BUILD, WorkFolderTestCase, program_path, run_program
from test_afs_tool_cli import plain_ibis
from test_arc_tool_cli import TessaryTestCase, build_archive, parse_archive
from test_gmd_converter_cli import GMD_HASH, TEXTS, gmd_table
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture

PLAYERS_ARCHIVE = b"the game's archive as it was"
OUTSIDE = b"a file outside the folder"
TEXTURE = re6_texture(64, 64, 1, 19, pattern(2048, 1), False)
ALIASES = b"xx.000=SOMETHING\r\n"


@unittest.skipIf(IS_WINDOWS_BUILD, "links are made on Linux, where wine shows a link as the file it points to")
class LinkAtTheArchiveToMake(TessaryTestCase):
    # Where the link at a.arc points, from the work folder, and the file that is then replaced.
    LINKS = [  # link text, file it leads to
        ("game/a.arc", "game/a.arc"),
        (None, "game/a.arc"),  # the absolute path
        ("chain.arc", "game/a.arc"),  # a link to a link
        ("game/new.arc", "game/new.arc"),  # a link to no file yet
    ]

    def test_the_file_a_link_points_to_is_replaced_and_the_link_stays(self):
        for link, destination in self.LINKS:
            with self.subTest(link=link):
                self.setUp()
                self.write_file("a/x.00000001", b"the new entry")
                if destination == "game/a.arc":
                    self.write_file("game/a.arc", PLAYERS_ARCHIVE)
                else:
                    os.makedirs(self.path("game"))
                if link == "chain.arc":
                    os.symlink("game/a.arc", self.path("chain.arc"))
                os.symlink(link or self.path("game", "a.arc"), self.path("a.arc"))
                out = self.run_tool("-c", "-pc", "a", code=0)
                self.assertIn("a.arc created with 1 files", out)
                self.assertTrue(os.path.islink(self.path("a.arc")))
                self.assertEqual(os.readlink(self.path("a.arc")), link or self.path("game", "a.arc"))
                archive = parse_archive(self.read_file(destination))
                self.assertEqual([entry["name"] for entry in archive["entries"]], ["x"])
                self.assertEqual(sorted(os.listdir(self.path("game"))), [os.path.basename(destination)])

    def test_a_failed_run_leaves_the_file_a_link_points_to(self):
        self.write_file("a/x.00000001", b"the new entry")
        self.write_file("game/a.arc", PLAYERS_ARCHIVE)
        os.symlink("game/a.arc", self.path("a.arc"))
        out = self.run_tool("-c", "-pc", "-txt", "a", "missing.txt", code=0)
        self.assertIn("Error: Couldn't open missing.txt for reading.\n", out)
        self.assertTrue(os.path.islink(self.path("a.arc")))
        self.assertEqual(self.read_file("game/a.arc"), PLAYERS_ARCHIVE)


@unittest.skipIf(IS_WINDOWS_BUILD, "links are made on Linux, where wine shows a link as the file it points to")
class LinkAtTheArchiveToolsOutput(WorkFolderTestCase):
    def test_the_file_a_link_points_to_is_replaced_and_the_link_stays(self):
        for source in ("st01.abc.dir", "tavros2.abc.dir"):
            with self.subTest(source=source):
                self.setUp()
                self.write_file(source + "/F000.BIN", b"abc")
                self.write_file("game/temp.bin", PLAYERS_ARCHIVE)
                os.symlink(os.path.join("game", "temp.bin"), self.path("temp.bin"))
                result = run_program(program_path("tavrocArchiveTool"), [source, "temp.bin", "-Q"], cwd=self.work)
                self.assertIn(b"... CREATING ", result.stdout)
                self.assertTrue(os.path.islink(self.path("temp.bin")))
                built = self.read_file("game/temp.bin")
                self.assertEqual(built[:4], b"IBIS")
                if source.startswith("st01"):
                    self.assertEqual(built, plain_ibis(b"abc"))
                self.assertEqual(os.listdir(self.path("game")), ["temp.bin"])


@unittest.skipIf(IS_WINDOWS_BUILD, "links are made on Linux, where wine shows a link as the file it points to")
class LinksInsideWrittenFolders(TessaryTestCase):
    def link(self, relative, points_to):
        full = self.path(*relative.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(points_to, full)

    def assert_replaced(self, relative, data):
        self.assertFalse(os.path.islink(self.path(*relative.split("/"))), relative)
        self.assertEqual(self.read_file(relative), data)

    def test_a_link_at_an_entrys_or_a_side_files_name_is_replaced(self):
        table = gmd_table(False, TEXTS)
        rows = [  # linked name, what the link points to (made here), options
            ("a/x.00000001", "file", []),
            ("a/x.00000001", "folder", []),
            ("a/g.txt", "file", ["-dd", "-gmd"]),
            ("a/g.txt", "folder", ["-dd", "-gmd"]),
        ]
        for linked, kind, options in rows:
            with self.subTest(linked=linked, points_to=kind):
                self.setUp()
                self.write_file("a.arc", build_archive([("x", 1, b"entry x", 7), ("g", GMD_HASH, table, len(table))]))
                if kind == "file":
                    self.write_file("outside/file", OUTSIDE)
                else:
                    os.makedirs(self.path("outside", "file"))
                self.link(linked, self.path("outside", "file"))
                out = self.run_tool("-x", "-pc", *options, "a.arc", code=0)
                self.assertNotIn("Error", out)
                self.assertIn("Extracted 2 files", out)
                if linked.endswith("x.00000001"):
                    self.assert_replaced(linked, b"entry x")
                else:
                    self.assertFalse(os.path.islink(self.path("a", "g.txt")))
                    self.assertTrue(self.read_file("a/g.txt").startswith(b"GMD\r\n"))
                if kind == "file":
                    self.assertEqual(self.read_file("outside/file"), OUTSIDE)
                else:
                    self.assertEqual(os.listdir(self.path("outside", "file")), [])

    def test_a_link_at_a_members_name_is_replaced(self):
        self.write_file("st01.bin", plain_ibis(b"abc"))
        self.write_file("outside/file", OUTSIDE)
        self.link("out/F000.BIN", self.path("outside", "file"))
        run_program(program_path("tavrocArchiveTool"), ["st01.bin", "out", "-Q"], cwd=self.work)
        self.assert_replaced("out/F000.BIN", b"abc")
        self.assertEqual(self.read_file("outside/file"), OUTSIDE)


@unittest.skipIf(IS_WINDOWS_BUILD, "links are made on Linux, where wine shows a link as the file it points to")
class LinkIntoWhatTheRunReads(TessaryTestCase):
    """The archive to make is written through a link at its name: where the link leads to a file
    the run reads, nothing is written and one line names both."""

    def texture_folder(self):
        """A folder extracted with "-tex" whose DDS was painted since."""
        self.write_file("a.arc", build_archive([("t", TEX_HASH, TEXTURE, len(TEXTURE))]))
        self.run_tool("-x", "-pc", "-txt", "-dd", "-tex", "a.arc", code=0)
        os.remove(self.path("a.arc"))
        painted = self.read_file("a/t.dds")[:128] + bytes(range(256)) * 8
        self.write_file("a/t.dds", painted)

    def test_tessary_writes_nothing_through_a_link_to_a_file_it_reads(self):
        rows = [  # options, where a.arc leads, what that file is
            (["-c", "-pc", "a"], "a/x.00000010", "a\\x.00000010, one of the files being packed"),
            (["-c", "-pc", "-txt", "-dd", "-tex", "a"], "a/t.dds", "a\\t.dds, a file beside the files being packed"),
            (["-c", "-pc", "-txt", "-dd", "-tex", "a"], "a/t.txt", "a\\t.txt, a file beside the files being packed"),
            (["-c", "-pc", "-txt", "-dd", "-tex", "a"], "a.arc.txt", "a.arc.txt, the file-order text of this run"),
        ]
        for options, destination, named in rows:
            with self.subTest(options=options, destination=destination):
                self.setUp()
                if "-tex" in options:
                    self.texture_folder()
                else:
                    self.write_file("a/x.00000010", b"my entry")
                before = {name: self.read_file(name) for name in ("a/" + n for n in os.listdir(self.path("a")))}
                os.symlink(destination, self.path("a.arc"))
                out = self.run_tool(*options, code=0)
                self.assertIn("Error: a.arc is a link to %s. Nothing is written.\n" % named, out)
                self.assertNotIn("created with", out)
                self.assertNotIn("Updated", out)
                self.assertEqual({name: self.read_file(name) for name in before}, before)
                self.assertEqual(os.readlink(self.path("a.arc")), destination)

    def test_tavroc_archive_tool_writes_nothing_through_a_link_to_a_file_it_reads(self):
        rows = [  # where out.bin leads, the error box's line
            ("tavroc_file_names.cfg", "It is a link to the alias file:"),
            ("st01.dir/F000.BIN", "It is a link to one of the files being packed:"),
        ]
        for destination, line in rows:
            with self.subTest(destination=destination):
                self.setUp()
                self.write_file("tavroc_file_names.cfg", ALIASES)
                self.write_file("st01.dir/F000.BIN", b"abc")
                os.symlink(destination, self.path("out.bin"))
                result = run_program(program_path("tavrocArchiveTool"), ["st01.dir", "out.bin", "-Q"], cwd=self.work)
                self.assertIn(line.encode(), result.stdout)
                self.assertIn(destination.encode(), result.stdout)
                self.assertNotIn(b"... CREATING ", result.stdout)
                self.assertEqual(self.read_file("tavroc_file_names.cfg"), ALIASES)
                self.assertEqual(self.read_file("st01.dir/F000.BIN"), b"abc")


@unittest.skipIf(IS_WINDOWS_BUILD, "links are made on Linux, where wine shows a link as the file it points to")
class LinkAtANameTheRunReplaces(TessaryTestCase):
    """A file the tools write is written beside its name and renamed over it: a link at the name,
    symbolic or hard, is replaced, whatever file it leads to, and that file keeps its bytes."""

    ARCHIVE = build_archive([("x", 1, b"entry x", 7), ("g", GMD_HASH, gmd_table(False, TEXTS), len(gmd_table(False, TEXTS)))])

    def test_tessary_replaces_a_link_that_leads_to_the_archive(self):
        rows = [  # options, the linked name, what the run says it wrote there
            (["-x", "-pc", "-txt"], "a.arc.txt", "Wrote file order to a.arc.txt.\n"),
            (["-l"], "a.arc.verbose.txt", "Wrote a.arc.verbose.txt.\n"),
            (["-x", "-pc", "-dd", "-gmd"], "a/g.txt", "Wrote a\\g.txt\n"),
            (["-x", "-pc"], "a/x.00000001", "Wrote a\\x.00000001 (copied)\n"),
        ]
        for options, linked, wrote in rows:
            for kind in ("symbolic", "hard"):
                with self.subTest(options=options, linked=linked, kind=kind):
                    self.setUp()
                    self.write_file("a.arc", self.ARCHIVE)
                    os.makedirs(self.path("a"))
                    if kind == "symbolic":
                        os.symlink(self.path("a.arc"), self.path(linked))
                    else:
                        os.link(self.path("a.arc"), self.path(linked))
                    out = self.run_tool(*options, "a.arc", code=0)
                    self.assertNotIn("Error", out)
                    self.assertEqual(out.count(wrote), 1)
                    if "-x" in options:
                        self.assertIn("Extracted 2 files.", out)
                    self.assertFalse(os.path.islink(self.path(linked)))
                    self.assertNotEqual(os.stat(self.path(linked)).st_ino, os.stat(self.path("a.arc")).st_ino)
                    self.assertEqual(self.read_file("a.arc"), self.ARCHIVE)

    def test_a_side_file_linked_to_the_texture_given_alone_is_replaced(self):
        for kind in ("symbolic", "hard"):
            with self.subTest(kind=kind):
                self.setUp()
                self.write_file("t.tex", TEXTURE)
                (os.symlink if kind == "symbolic" else os.link)(self.path("t.tex"), self.path("t.txt"))
                out = self.run_tool("t.tex", code=1)
                self.assertNotIn("Error", out)
                self.assertIn("Wrote t.txt", out)
                self.assertIn("Wrote t.dds", out)
                self.assertEqual(self.read_file("t.tex"), TEXTURE)
                self.assertTrue(self.read_file("t.txt").startswith(b"TEX"))

    def test_tavroc_archive_tool_replaces_a_member_linked_to_the_archive(self):
        for kind in ("symbolic", "hard"):
            with self.subTest(kind=kind):
                self.setUp()
                archive = plain_ibis(b"abc", b"de")
                self.write_file("st01.bin", archive)
                os.makedirs(self.path("out"))
                if kind == "symbolic":
                    os.symlink(self.path("st01.bin"), self.path("out", "F000.BIN"))
                else:
                    os.link(self.path("st01.bin"), self.path("out", "F000.BIN"))
                result = run_program(program_path("tavrocArchiveTool"), ["st01.bin", "out", "-Q"], cwd=self.work)
                self.assertIn(b" ... EXTRACTED: 2 ", result.stdout)
                self.assertFalse(os.path.islink(self.path("out", "F000.BIN")))
                self.assertEqual(self.read_file("out/F000.BIN"), b"abc")
                self.assertEqual(self.read_file("out/F001.BIN"), b"de")
                self.assertEqual(self.read_file("st01.bin"), archive)


if __name__ == "__main__":
    unittest.main()
