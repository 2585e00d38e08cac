"""The mod manager's "Extract ... ARC File" and "Rebuild ARC File" with the real archive tools."""
import filecmp
import os
import re
import shutil
import sys
import unittest

import stat
import subprocess

from cli_support import EXE_SUFFIX, IS_WINDOWS_BUILD, RUNNER, held_open, program_path
from manager_support import DOWN, ENTER, ESCAPE, ROOT, SEP, ModManagerTestCase, run_tool

sys.path.insert(0, os.path.join(ROOT, "scripts"))
import demo_archives  # noqa: E402

# Main menu with a game folder and without FFmpeg: row 1 extracts from the game, 2 from the
# backup, 3 rebuilds. A script that ends reads as Escape, which ends every wait and menu.
EXTRACT_STEAM = ENTER
EXTRACT_BACKUP = DOWN + ENTER
REBUILD = DOWN + DOWN + ENTER
BIN = demo_archives.BIN_HASH


class ArcFeatureTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        self.put_tools(real=("tessary", "tavrocArchiveTool", "aliases"))
        self.make_game()
        self.arc_folder = self.game_path("nativeDX11x64", "arc", "pc")

    def add_archives(self, *names):
        demo_archives.make_archives(self.tools, self.arc_folder, names=names, runner=RUNNER or None,
                                    suffix=EXE_SUFFIX)

    def extracted(self, *parts):
        return self.path("extract", *parts)

    def build_bin(self, members):
        """The bytes of a plain IBIS bin file of these members, built by this build's tool."""
        work = self.path("bin_source")
        os.makedirs(work, exist_ok=True)
        return demo_archives.build_bin(self.tools, work, "ibis", members, runner=RUNNER or None, suffix=EXE_SUFFIX)


    def wrap_tool(self, name, script):
        """Puts a shell script in the tool's place that runs `script` with $REAL naming the real tool."""
        wrapper = os.path.join(self.tools, name)
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nREAL='%s'\n%s\n" % (program_path(name), script))
        os.chmod(wrapper, stat.S_IRWXU)

    def unwrap_tool(self, name):
        shutil.copy(program_path(name), os.path.join(self.tools, name))

    def rebuilt_member(self, arc, member_file):
        """The bytes of one member file of the bin file inside a rebuilt archive (unpacked without
        the alias file, so members are named F000.BIN, F001.BIN, ...)."""
        return self.rebuilt_members(arc)[member_file]

    def rebuilt_members(self, arc):
        """Every member file of the bin file inside a rebuilt archive, by name."""
        check = self.path("check")
        shutil.rmtree(check, ignore_errors=True)
        os.makedirs(check)
        shutil.copy(arc, os.path.join(check, "stage01.arc"))
        run_tool("tessary", ["-x", "-pc", "-txt", "stage01.arc"], check)
        bin_dir = os.path.join(check, "stage01", "bin")
        os.rename(os.path.join(bin_dir, "stage01." + BIN), os.path.join(bin_dir, "stage01.BIN"))
        run_tool("tavrocArchiveTool", ["stage01.BIN", "members", "-Q"], bin_dir)
        return self.tree(os.path.relpath(os.path.join(bin_dir, "members"), self.work).replace(os.sep, "/"))


class ExtractAndRebuild(ArcFeatureTestCase):
    def test_extract_unpacks_bin_files_into_alias_named_member_folders(self):
        self.add_archives("stage01")
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn("stage01.arc : Stage 1 - Harbour at Dusk", out)
        self.assertIn(" ... EXTRACTING stage01.arc ...", out)
        self.assertIn("Extracted", out)
        self.assertIn(" ... EXTRACTING BINARY FILES FROM 'stage01" + SEP + "bin' ...", out)
        self.assertIn(" ... DONE ... ", out)
        self.assertEqual(sorted(self.tree("extract/stage01")), [
            "bin/stage01.%s/BACKDROP.BIN" % BIN, "bin/stage01.%s/FLOOR.BIN" % BIN, "bin/stage01.%s/LIGHTS.BIN" % BIN,
            "model/harbour/boat.%s" % demo_archives.MODEL,
            "stage/harbour/floor.%s" % demo_archives.TEXTURE, "stage/harbour/sky.%s" % demo_archives.TEXTURE])
        self.assertTrue(os.path.isfile(self.extracted("stage01.arc.txt")))
        self.assertFalse(os.path.exists(self.extracted("stage01.arc")))
        self.assertFalse(os.path.exists(self.path("log.txt")))

    def test_unchanged_rebuild_gives_the_same_bytes(self):
        self.add_archives("stage01", "announcer")
        for name in ("stage01", "announcer"):
            with self.subTest(archive=name):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                original = os.path.join(self.arc_folder, name + ".arc")
                keep = shutil.copy(original, self.path(name + ".original"))
                os.rename(original, original + ".away")  # one archive in the list at a time
                other = [f for f in os.listdir(self.arc_folder) if f.endswith(".arc")]
                for f in other:
                    os.rename(os.path.join(self.arc_folder, f), os.path.join(self.arc_folder, f + ".away"))
                os.rename(original + ".away", original)
                self.run_manager(EXTRACT_STEAM + ENTER)
                code, out = self.run_manager(REBUILD + ENTER + DOWN + ENTER)  # do not copy
                self.assertIn(" ... BUILDING " + name + ".arc ...", out)
                self.assertIn("> Copy to Steam < ", out)
                self.assertTrue(filecmp.cmp(self.extracted(name + ".arc"), keep, shallow=False))
                self.assertTrue(filecmp.cmp(original, keep, shallow=False))  # not copied
                for f in other:
                    os.rename(os.path.join(self.arc_folder, f + ".away"), os.path.join(self.arc_folder, f))

    def test_edits_reach_the_rebuilt_archive_and_the_game_on_request(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        floor_member = self.extracted("stage01", "bin", "stage01." + BIN, "FLOOR.BIN")
        sky = self.extracted("stage01", "stage", "harbour", "sky." + demo_archives.TEXTURE)
        self.write_file(os.path.relpath(floor_member, self.work).replace(os.sep, "/"), b"edited member")
        self.write_file(os.path.relpath(sky, self.work).replace(os.sep, "/"), b"edited sky")

        code, out = self.run_manager(REBUILD + ENTER + ENTER)  # copy to the game
        self.assertTrue(filecmp.cmp(self.extracted("stage01.arc"), os.path.join(self.arc_folder, "stage01.arc"),
                                    shallow=False))
        # The bin folder holds a bin file again, and the rebuilt archive carries both edits.
        self.assertTrue(os.path.isfile(self.extracted("stage01", "bin", "stage01." + BIN)))
        check = self.path("check")
        os.makedirs(check)
        shutil.copy(self.extracted("stage01.arc"), check)
        run_tool("tessary", ["-x", "-pc", "-txt", "stage01.arc"], check)
        with open(os.path.join(check, "stage01", "stage", "harbour", "sky." + demo_archives.TEXTURE), "rb") as f:
            self.assertEqual(f.read(), b"edited sky")
        bin_dir = os.path.join(check, "stage01", "bin")
        os.rename(os.path.join(bin_dir, "stage01." + BIN), os.path.join(bin_dir, "stage01.BIN"))
        run_tool("tavrocArchiveTool", ["stage01.BIN", "members", "-Q"], bin_dir)
        with open(os.path.join(bin_dir, "members", "F000.BIN"), "rb") as f:
            self.assertEqual(f.read(), b"edited member")

    def test_names_with_blanks_quotes_and_shell_characters_are_one_name(self):
        self.add_archives("stage02")
        hostile = "stage02 $(touch PWNED) & 'x';" + ("" if EXE_SUFFIX else '"q"')
        os.rename(os.path.join(self.arc_folder, "stage02.arc"), os.path.join(self.arc_folder, hostile + ".arc"))
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertTrue(os.path.isdir(self.extracted(hostile, "bin", "stage02." + BIN)))
        self.run_manager(REBUILD + ENTER + DOWN + ENTER)
        self.assertTrue(os.path.isfile(self.extracted(hostile + ".arc")))
        self.assertFalse(os.path.exists(self.path("PWNED")))
        self.assertFalse(os.path.exists(self.extracted("PWNED")))


class FailureRoads(ArcFeatureTestCase):
    def test_no_archives(self):
        code, out = self.run_manager(EXTRACT_BACKUP)
        self.assertIn(" No ARC Files found found in:\n backup" + SEP + "arc\n", out)
        self.assertTrue(os.path.isdir(self.path("backup", "arc")))
        code, out = self.run_manager(REBUILD)
        self.assertIn(" No folders found in extract" + SEP + "\n", out)

    def test_existing_folder_can_be_left_or_deleted(self):
        self.add_archives("chara_brimsel")
        self.run_manager(EXTRACT_STEAM + ENTER)
        added = self.write_file("extract/chara_brimsel/my notes.txt", "mine")
        body = self.extracted("chara_brimsel", "chara", "brimsel", "body." + demo_archives.MODEL)
        with open(body, "wb") as f:
            f.write(b"edited")
        code, out = self.run_manager(EXTRACT_STEAM + ENTER + DOWN + ENTER)  # leave the folder there
        self.assertIn("extract" + SEP + "chara_brimsel Already exists...", out)
        self.assertTrue(os.path.isfile(added))
        with open(body, "rb") as f:
            self.assertNotEqual(f.read(), b"edited")  # written over by the new extraction
        self.run_manager(EXTRACT_STEAM + ENTER + ENTER)  # delete it
        self.assertFalse(os.path.exists(added))
        self.assertTrue(os.path.isfile(body))

    def test_escape_on_every_screen_changes_nothing(self):
        self.add_archives("chara_brimsel")
        self.run_manager(EXTRACT_STEAM + ESCAPE)
        self.assertEqual(os.listdir(self.path("extract")), ["EXTRACTED ARC FILES WILL GO HERE.info"])
        self.run_manager(EXTRACT_STEAM + ENTER)
        before = sorted(self.tree("extract"))
        self.run_manager(EXTRACT_STEAM + ENTER + ESCAPE)  # existing folder question
        self.run_manager(REBUILD + ESCAPE)
        self.assertEqual(sorted(self.tree("extract")), before)

    def test_damaged_bin_file_survives_under_its_own_name(self):
        source = self.path("damaged")
        self.write_file("damaged/bin/stage01." + BIN, b"IBIS" + (200).to_bytes(4, "little") + b"\0" * 24)
        self.write_file("damaged.arc.txt", "bin\\stage01.%s\r\n" % BIN)
        run_tool("tessary", ["-c", "-pc", "-txt", "-v", "7", "damaged"], self.work)
        shutil.move(self.path("damaged.arc"), os.path.join(self.arc_folder, "stage01.arc"))
        shutil.rmtree(source)
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn("ERROR: DAMAGED ARCHIVE", out)
        bin_file = self.extracted("stage01", "bin", "stage01." + BIN)
        self.assertTrue(os.path.isfile(bin_file))
        self.assertIn("ERROR: Unable to extract the binary file " + os.path.join("extract", "stage01", "bin", "stage01." + BIN).replace(os.sep, SEP), out)
        self.assertEqual(os.listdir(self.extracted("stage01", "bin")), ["stage01." + BIN])

    def test_missing_file_order_text_fails_the_rebuild(self):
        self.add_archives("chara_brimsel")
        self.run_manager(EXTRACT_STEAM + ENTER)
        os.remove(self.extracted("chara_brimsel.arc.txt"))
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertIn(" FAILED TO CREATE ARC FILE:\n chara_brimsel.arc\n", out)
        self.assertFalse(os.path.exists(self.extracted("chara_brimsel.arc")))

    def test_member_folder_that_cannot_be_packed_stays_and_blocks_the_copy(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        member_folder = self.extracted("stage01", "bin", "stage01." + BIN)
        shutil.copy(os.path.join(member_folder, "BACKDROP.BIN"), os.path.join(member_folder, "F001.BIN"))  # member 1 twice: the tool refuses
        before = self.tree("extract/stage01/bin/stage01." + BIN)
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertIn("UNABLE TO BUILD THESE BINARY FILES:", out)
        self.assertNotIn("COPY FILE TO STEAM", out)
        self.assertEqual(self.tree("extract/stage01/bin/stage01." + BIN), before)
        self.assertFalse(os.path.exists(os.path.join(self.extracted("stage01", "bin"), "temp.bin")))

    def test_a_folder_named_temp_bin_stays_with_everything_in_it(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file("extract/stage01/bin/temp.bin/notes/mine.txt", b"the player's notes")
        member_folder = "extract/stage01/bin/stage01." + BIN
        before = self.tree(member_folder)
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertEqual(self.tree("extract/stage01/bin/temp.bin"), {"notes/mine.txt": b"the player's notes"})
        self.assertEqual(self.tree(member_folder), before)
        self.assertIn("ERROR: " + SEP.join(["extract", "stage01", "bin", "temp.bin"]) + " is not a file; it stays as it is.",
                      out)
        self.assertNotIn("COPY FILE TO STEAM", out)

    def test_archive_that_does_not_read_back_whole_is_not_offered(self):
        self.add_archives("stage01")
        original = self.read_file("game/nativeDX11x64/arc/pc/stage01.arc")
        self.run_manager(EXTRACT_STEAM + ENTER)
        cases = [("a listed file the tool left out", None, lambda: os.remove(self.extracted(
                     "stage01", "stage", "harbour", "sky." + demo_archives.TEXTURE)))]
        if not IS_WINDOWS_BUILD:
            cases += [
                ("cut short", 'if [ "$1" = -c ]; then "$REAL" "$@"; truncate -s -100 "$6.arc"; else exec "$REAL" "$@"; fi',
                 None),
                ("no archive", 'if [ "$1" = -c ]; then echo damaged > "$6.arc"; else exec "$REAL" "$@"; fi', None),
            ]
        for what, wrapper, change in reversed(cases):
            with self.subTest(archive=what):
                if wrapper:
                    self.wrap_tool("tessary", wrapper)
                if change:
                    change()
                code, out = self.run_manager(REBUILD + ENTER + ENTER)
                self.unwrap_tool("tessary")
                self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n", out)
                self.assertNotIn("COPY FILE TO STEAM", out)
                self.assertEqual(self.read_file("game/nativeDX11x64/arc/pc/stage01.arc"), original)

    def test_a_rebuild_that_does_not_read_back_leaves_the_earlier_archive(self):
        self.add_archives("stage01")
        sky = ("stage01", "stage", "harbour", "sky." + demo_archives.TEXTURE)
        for earlier in (True, False):
            with self.subTest(earlier_archive=earlier):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.run_manager(EXTRACT_STEAM + ENTER)
                if earlier:
                    self.run_manager(REBUILD + ENTER + DOWN + ENTER)  # a good archive, not copied
                    good = self.read_file("extract/stage01.arc")
                os.remove(self.extracted(*sky))  # a listed file: the tool packs the rest
                code, out = self.run_manager(REBUILD + ENTER)
                left = sorted(f for f in os.listdir(self.path("extract")) if f.startswith("stage01."))
                if earlier:
                    self.assertEqual(left, ["stage01.arc", "stage01.arc.txt"])
                    self.assertEqual(self.read_file("extract/stage01.arc"), good)
                    self.assertIn(" extract" + SEP + "stage01.arc is the earlier archive, as it was.\n", out)
                else:
                    self.assertEqual(left, ["stage01.arc.txt"])
                self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n", out)
                self.assertIn(" The archive tool's messages are in log.txt.\n", out)

    def test_the_failure_screen_shows_what_the_tool_could_not_pack(self):
        self.add_archives("stage01")
        sky, floor = "stage\\harbour\\sky." + demo_archives.TEXTURE, "stage\\harbour\\floor.tex"
        tool_path = "extract" + SEP + "stage01\\"
        outside = ["..\\outside%d.%s" % (number, demo_archives.TEXTURE) for number in range(1, 13)]
        # (what goes wrong, lines added to the file-order text, what the failure screen shows)
        cases = [
            ("a listed file gone", [], " The archive lacks " + sky + "\n Couldn't open " + tool_path + sky +
             " for reading during text processing. Skipping file.\n The archive tool's messages are in log.txt.\n"),
            ("an entry the tool refuses", [floor], " The archive lacks " + floor + "\n Error: The extension of " +
             tool_path + floor + " is neither a type hash nor in the extension table. Skipping it.\n"),
            ("twelve lines it refuses", outside,
             "".join(" Error: File-order line %s points outside the folder. Skipping it.\n" % line
                     for line in outside[:10]) + " ... and 2 more.\n The archive tool's messages are in log.txt.\n"),
        ]
        for what, added, shows in cases:
            with self.subTest(folder=what):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.run_manager(EXTRACT_STEAM + ENTER)
                if what == "a listed file gone":
                    os.remove(self.extracted("stage01", *sky.split("\\")))
                for line in added:
                    with open(self.extracted("stage01.arc.txt"), "ab") as f:
                        f.write(line.encode() + b"\r\n")
                    if line == floor:
                        self.write_file("extract/stage01/" + floor.replace("\\", "/"), b"a texture the table names")
                code, out = self.run_manager(REBUILD + ENTER)
                self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n", out)
                self.assertIn(shows, out)

    def test_failed_extraction_shows_an_error_and_leaves_the_bin_files(self):
        self.add_archives("stage01")
        self.write_file("tools/tessary" + EXE_SUFFIX, "")  # a tool that cannot even start
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn(" FAILED TO EXTRACT ARC FILE:\n stage01.arc\n The folder extract" + SEP + "stage01 was not made.\n",
                      out)
        self.assertNotIn(" ... DONE ... ", out)
        self.assertNotIn("EXTRACTING BINARY FILES", out)
        self.assertFalse(os.path.exists(self.extracted("stage01.arc")))

    @unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
    def test_extraction_on_a_full_disk_shows_an_error(self):
        self.add_archives("stage01")
        self.small_disk("extract", size="64k")
        # Room for the archive's copy, not for all it holds.
        size = os.path.getsize(os.path.join(self.arc_folder, "stage01.arc"))
        self.fill("extract", (size // 4096 + 2) * 4096)
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn(" FAILED TO EXTRACT ARC FILE:\n stage01.arc\n", out)
        self.assertNotIn(" ... DONE ... ", out)


@unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
class InterruptedRebuild(ArcFeatureTestCase):
    def test_a_killed_rebuild_keeps_every_member_file_and_the_next_one_packs_the_edits(self):
        kill_points = [
            ("while the tool writes temp.bin", 'printf IBIS > "$2"; kill -9 $PPID'),
            ("after the tool wrote temp.bin", '"$REAL" "$@"; kill -9 $PPID'),
        ]
        for when, script in kill_points:
            with self.subTest(killed=when):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.add_archives("stage01")
                self.run_manager(EXTRACT_STEAM + ENTER)
                member_folder = "extract/stage01/bin/stage01." + BIN
                self.write_file(member_folder + "/FLOOR.BIN", b"edited member")
                before = self.tree(member_folder)

                self.wrap_tool("tavrocArchiveTool", script)
                code, out = self.run_manager(REBUILD + ENTER)
                self.assertEqual(code, -9)
                self.assertEqual(self.tree(member_folder), before)

                self.unwrap_tool("tavrocArchiveTool")
                code, out = self.run_manager(REBUILD + ENTER + ENTER)
                self.assertIn("> Copy to Steam < ", out)
                self.assertEqual(os.listdir(self.extracted("stage01", "bin")), ["stage01." + BIN])
                self.assertEqual(self.rebuilt_member(os.path.join(self.arc_folder, "stage01.arc"), "F000.BIN"),
                                 b"edited member")

    def test_a_rebuild_killed_after_the_tool_wrote_leaves_the_earlier_archive_to_the_next_one(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.run_manager(REBUILD + ENTER + DOWN + ENTER)  # a good archive, not copied
        good = self.read_file("extract/stage01.arc")
        os.remove(self.extracted("stage01", "stage", "harbour", "sky." + demo_archives.TEXTURE))

        self.wrap_tool("tessary", 'if [ "$1" = -c ]; then "$REAL" "$@"; kill -9 $PPID; else exec "$REAL" "$@"; fi')
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertEqual(code, -9)
        self.unwrap_tool("tessary")
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n", out)
        self.assertEqual(self.read_file("extract/stage01.arc"), good)
        self.assertEqual(sorted(f for f in os.listdir(self.path("extract")) if f.startswith("stage01.")),
                         ["stage01.arc", "stage01.arc.txt"])

    def test_a_refused_removal_keeps_every_member_file_and_the_next_rebuild_packs_the_edits(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        member_folder = "extract/stage01/bin/stage01." + BIN
        # The file removed last is the one refused, so the others are gone by then.
        names = os.listdir(self.path(*member_folder.split("/")))
        self.write_file(member_folder + "/" + names[0], b"edited member")
        stuck = self.path(*member_folder.split("/"), names[-1])
        if subprocess.run(["chattr", "+i", stuck], stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no chattr, or this file system cannot make a file immutable")
        moved = self.path(*member_folder.split("/")) + ".removing"
        self.addCleanup(subprocess.run, ["chattr", "-i", os.path.join(moved, names[-1])],
                        stderr=subprocess.DEVNULL)
        self.addCleanup(subprocess.run, ["chattr", "-i", stuck], stderr=subprocess.DEVNULL)

        code, out = self.run_manager(REBUILD + ENTER + ENTER + DOWN + ENTER)  # a key after the problem, no copy
        self.assertIn("Unable to remove", out)
        self.assertIn("> Do Not Copy to Steam < ", out)
        subprocess.run(["chattr", "-i", os.path.join(moved, names[-1])], stderr=subprocess.DEVNULL)
        subprocess.run(["chattr", "-i", stuck], stderr=subprocess.DEVNULL)

        code, out = self.run_manager(REBUILD + ENTER + ENTER)
        self.assertIn("> Copy to Steam < ", out)
        self.assertEqual(os.listdir(self.extracted("stage01", "bin")), ["stage01." + BIN])
        self.assertIn(b"edited member", self.rebuilt_members(os.path.join(self.arc_folder, "stage01.arc")).values())


@unittest.skipUnless(IS_WINDOWS_BUILD, "only Windows keeps a file that another program holds open, or a "
                                        "read-only one, from being replaced")
class CopyToSteamOverAGameArchiveInTheWay(ArcFeatureTestCase):
    """"Copy to Steam" over the game's archive while the game holds it open, or while it is
    read-only: the error line says so (the system says only "Access denied"), and the archive
    stays as it was."""

    def test_the_error_names_what_keeps_the_archive_from_being_replaced(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        relative = os.path.join("game", "nativeDX11x64", "arc", "pc", "stage01.arc")
        original = self.read_file(relative.replace(os.sep, "/"))
        rows = [("in use", "The target is in use by another program, such as the game: close it and try again"),
                ("read-only", "The target is read-only: clear its read-only attribute and try again")]
        for obstacle, cause in rows:
            with self.subTest(obstacle=obstacle):
                if obstacle == "in use":
                    with held_open(relative, self.work):
                        code, out = self.run_manager(REBUILD + ENTER + ENTER)  # copy to the game
                else:
                    os.chmod(self.path(relative), 0o444)
                    try:
                        code, out = self.run_manager(REBUILD + ENTER + ENTER)
                    finally:
                        os.chmod(self.path(relative), 0o644)
                self.assertIn("> Copy to Steam < ", out)
                self.assertRegex(out, r"\n ERROR: %s\n SOURCE: extract\\stage01\.arc\n TARGET: [^\n]*"
                                      r"nativeDX11x64\\arc\\pc\\stage01\.arc\n" % re.escape(cause))
                self.assertIn("\n ERROR\n", out)  # the exit screen
                self.assertEqual(self.read_file(relative.replace(os.sep, "/")), original)
                self.assertEqual(os.listdir(self.arc_folder), ["stage01.arc"])


if __name__ == "__main__":
    unittest.main()
