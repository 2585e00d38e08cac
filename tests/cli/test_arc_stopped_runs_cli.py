"""The manager's archive features after a run or a tool was stopped part-way: a bin file is removed
only when its member folder gives back every member, an extraction that leaves a bin file packed
ends on FAILED, the next extraction finishes the unpacking of one that was stopped, a member
folder short of members is never packed, and the hidden new files that a stopped copy or tool
left are removed by the next run that writes the same file."""
import os
import shutil
import unittest

from cli_support import IS_WINDOWS_BUILD, file_size_limit, start_other_program
from manager_support import DOWN, ENTER, SEP, start_waiting_manager
from test_arc_features_cli import BIN, EXTRACT_STEAM, REBUILD, ArcFeatureTestCase, run_tool

COPY_TO_STEAM, DO_NOT_COPY = ENTER, DOWN + ENTER
LEAVE_FOLDER = DOWN + ENTER
BIN_FOLDER = "extract/stage01/bin"
MEMBER_FOLDER = BIN_FOLDER + "/stage01." + BIN
STALE_BIN = BIN_FOLDER + "/stage01.BIN"  # where an extraction moves each bin file to unpack it
MEMBERS = ["FLOOR.BIN", "BACKDROP.BIN", "LIGHTS.BIN"]  # the alias names of members 0, 1 and 2


def shown(path):
    return path.replace("/", SEP)


class StoppedRunTestCase(ArcFeatureTestCase):
    def setUp(self):
        super().setUp()
        self.add_archives("stage01")
        self.game_arc = os.path.join(self.arc_folder, "stage01.arc")
        self.original = self.read_file("game/nativeDX11x64/arc/pc/stage01.arc")

    def game_bin(self):
        """The bytes of the bin file that the game's archive holds."""
        check = self.path("check")
        shutil.rmtree(check, ignore_errors=True)
        os.makedirs(check)
        shutil.copy(self.game_arc, os.path.join(check, "stage01.arc"))
        run_tool("tessary", ["-x", "-pc", "-txt", "stage01.arc"], check)
        with open(os.path.join(check, "stage01", "bin", "stage01." + BIN), "rb") as f:
            return f.read()

    def assert_failed_extraction(self, out):
        self.assertIn(" FAILED TO EXTRACT ARC FILE:\n stage01.arc\n", out)
        self.assertNotIn(" ... DONE ... ", out)


@unittest.skipIf(IS_WINDOWS_BUILD, "puts a shell script in the tool's place")
class AMemberTheToolDidNotFinish(StoppedRunTestCase):
    def test_the_bin_file_stays_and_every_member_reaches_the_game(self):
        # Stopped after it wrote the third member to its hidden new file, before the rename.
        self.wrap_tool("tavrocArchiveTool", '"$REAL" "$@"; mv "$2/LIGHTS.BIN" "$2/.LIGHTS.BIN.$$.2.new"')
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assert_failed_extraction(out)
        self.assertIn(" ERROR: Unable to extract the binary file " + shown(MEMBER_FOLDER) + "\n", out)
        self.assertEqual(self.tree(BIN_FOLDER), {"stage01." + BIN: self.game_bin()})

        self.unwrap_tool("tavrocArchiveTool")
        code, out = self.run_manager(REBUILD + ENTER + COPY_TO_STEAM)
        self.assertIn("> Copy to Steam < ", out)
        members = self.rebuilt_members(self.game_arc)
        self.assertEqual(len(members), 3)
        self.assertEqual(members, self.rebuilt_members(self.write_file("original.arc", self.original)))


class AnExtractionThatLeavesABinFilePacked(StoppedRunTestCase):
    def test_a_bin_entry_that_is_no_bin_file_ends_on_failed_and_stays_for_the_next_extraction(self):
        self.write_file("damaged/bin/stage01." + BIN, b"IBIS" + (200).to_bytes(4, "little") + b"\0" * 24)
        self.write_file("damaged.arc.txt", "bin\\stage01.%s\r\n" % BIN)
        run_tool("tessary", ["-c", "-pc", "-txt", "-v", "7", "damaged"], self.work)
        shutil.move(self.path("damaged.arc"), self.game_arc)
        for keys in (b"", LEAVE_FOLDER):
            code, out = self.run_manager(EXTRACT_STEAM + ENTER + keys)
            self.assert_failed_extraction(out)
            self.assertIn(" ERROR: Unable to extract the binary file " + shown(MEMBER_FOLDER) + "\n", out)
            self.assertEqual(os.listdir(self.path(*BIN_FOLDER.split("/"))), ["stage01." + BIN])



class AnExtractionStoppedWhileItUnpacked(StoppedRunTestCase):
    """An extraction stopped while it unpacked a bin file leaves it under the name it was moved to,
    stage01.BIN, beside the member folder: the next extraction finishes that step, and every one
    after it works as well."""

    def finish_twice(self, done, member_folders):
        """Extracts over the work folder twice: the first run shows what became of stage01.BIN, and
        both leave the member folders as they were (folder: files) and no bin file."""
        for run in ("the first run", "the run after it"):
            code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
            self.assertIn(" ... DONE ... ", out, run)
            self.assertNotIn("FAILED", out, run)
            if run == "the first run":
                self.assertIn(" ... " + done + " ...\n", out)
            else:
                self.assertNotIn("LEFT BY A STOPPED EXTRACTION", out)
            self.assertEqual(sorted(os.listdir(self.path(*BIN_FOLDER.split("/")))), sorted(member_folders), run)
            for folder, files in member_folders.items():
                self.assertEqual(self.tree(BIN_FOLDER + "/" + folder), files, run)

    @staticmethod
    def left(done):
        return "REMOVED " + shown(STALE_BIN) + ", LEFT BY A STOPPED EXTRACTION: " + done

    def test_beside_its_whole_member_folder_it_is_removed_and_the_folder_stays_as_it_is(self):
        edits = [("unedited", {}, self.left(shown(MEMBER_FOLDER) + " HOLDS EVERY MEMBER OF IT")),
                 ("edited since", {"FLOOR.BIN": b"edited member", "my notes.txt": b"try a darker floor"},
                  self.left("THE ARCHIVE HOLDS IT; THE MEMBER FOLDER " + shown(MEMBER_FOLDER) +
                            " STAYS AS YOU LEFT IT"))]
        for what, edit, done in edits:
            with self.subTest(member_folder=what):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.run_manager(EXTRACT_STEAM + ENTER)
                for name, data in edit.items():
                    self.write_file(MEMBER_FOLDER + "/" + name, data)
                members = self.tree(MEMBER_FOLDER)
                self.write_file(STALE_BIN, self.game_bin())
                self.finish_twice(done, {"stage01." + BIN: members})

    @unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
    def test_stopped_before_the_tool_finished_its_folder_stays_short_of_the_members_it_lacks(self):
        # Two members written, then the whole session stopped.
        self.wrap_tool("tavrocArchiveTool", '"$REAL" "$@"; rm "$2/LIGHTS.BIN"; kill -9 $PPID')
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertEqual(code, -9)
        self.unwrap_tool("tavrocArchiveTool")
        self.assertTrue(self.exists(STALE_BIN))
        members = self.tree(MEMBER_FOLDER)
        self.assertEqual(sorted(members), sorted(MEMBERS[:2]))
        self.finish_twice(self.left("THE ARCHIVE HOLDS IT; THE MEMBER FOLDER " + shown(MEMBER_FOLDER) +
                                    " STAYS AS YOU LEFT IT"), {"stage01." + BIN: members})

    def two_bin_files(self):
        """The game's archive with a second bin entry, stage01.b: (its bin file, each member folder
        by name with its files, as an extraction unpacks them)."""
        other = self.build_bin([b"second bin, member 0", b"member 1"])
        self.write_file("two/bin/stage01." + BIN, self.game_bin())
        self.write_file("two/bin/stage01.b." + BIN, other)
        self.write_file("two.arc.txt", "bin\\stage01.%s\r\nbin\\stage01.b.%s\r\n" % (BIN, BIN))
        run_tool("tessary", ["-c", "-pc", "-txt", "-v", "7", "two"], self.work)
        shutil.move(self.path("two.arc"), self.game_arc)
        folders = {"stage01." + BIN: {name: self.rebuilt_member(self.game_arc, "F%03d.BIN" % number)
                                      for number, name in enumerate(MEMBERS)},
                   "stage01.b." + BIN: {"FLOOR.BIN": b"second bin, member 0", "BACKDROP.BIN": b"member 1"}}
        return other, folders

    def test_with_two_bin_files_it_goes_with_the_folder_that_gives_it_back(self):
        other, folders = self.two_bin_files()
        bins = {"stage01." + BIN: self.game_bin(), "stage01.b." + BIN: other}
        for owner, bin_bytes in bins.items():
            with self.subTest(left_by=owner):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.run_manager(EXTRACT_STEAM + ENTER)
                # The other bin file was not unpacked yet: the next extraction writes it anew.
                for folder in folders:
                    if folder != owner:
                        shutil.rmtree(self.path(*BIN_FOLDER.split("/"), folder))
                self.write_file(STALE_BIN, bin_bytes)
                self.finish_twice(self.left(shown(BIN_FOLDER + "/" + owner) + " HOLDS EVERY MEMBER OF IT"), folders)

    @unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
    def test_stopped_once_the_tool_unpacked_the_first_of_two(self):
        other, folders = self.two_bin_files()
        self.wrap_tool("tavrocArchiveTool", '"$REAL" "$@"; kill -9 $PPID')
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertEqual(code, -9)
        self.unwrap_tool("tavrocArchiveTool")
        bin_folder = self.path(*BIN_FOLDER.split("/"))
        unpacked = [f for f in os.listdir(bin_folder) if os.path.isdir(os.path.join(bin_folder, f))]
        self.assertEqual(len(unpacked), 1)
        self.assertTrue(self.exists(STALE_BIN))
        self.finish_twice(self.left(shown(BIN_FOLDER + "/" + unpacked[0]) + " HOLDS EVERY MEMBER OF IT"), folders)

    def test_one_that_neither_its_folder_nor_the_archive_holds_is_kept(self):
        # Unpacked from an earlier version of the archive, and edited since.
        earlier = self.build_bin([b"an earlier floor", b"backdrop"])
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file(MEMBER_FOLDER + "/FLOOR.BIN", b"edited member")
        members = self.tree(MEMBER_FOLDER)
        self.write_file(STALE_BIN, earlier)
        kept = "kept_from_rebuild/stage01/bin/stage01.BIN"
        self.finish_twice("MOVED " + shown(STALE_BIN) + ", LEFT BY A STOPPED EXTRACTION, TO " + shown(kept) +
                          ": NEITHER A MEMBER FOLDER NOR THE ARCHIVE HOLDS ALL IT HOLDS", {"stage01." + BIN: members})
        self.assertEqual(self.read_file(kept), earlier)


class AMemberFolderShortOfMembers(StoppedRunTestCase):
    def extract_with_members(self, *kept):
        shutil.rmtree(self.path("extract"), ignore_errors=True)
        self.run_manager(EXTRACT_STEAM + ENTER)
        for name in MEMBERS:
            if name not in kept:
                os.remove(self.path(*MEMBER_FOLDER.split("/"), name))

    def test_a_folder_that_lost_its_last_members_is_not_packed_and_fails_the_rebuild(self):
        for kept, missing in [(MEMBERS[:2], " LIGHTS.BIN (member 2)\n"),
                              (MEMBERS[:1], " BACKDROP.BIN (member 1), LIGHTS.BIN (member 2)\n")]:
            with self.subTest(kept=kept):
                self.extract_with_members(*kept)
                before = self.tree("extract")
                code, out = self.run_manager(REBUILD + ENTER + COPY_TO_STEAM)
                self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n ERROR: " + shown(MEMBER_FOLDER) + " lacks %d of the "
                              "3 members of its bin file in " % (3 - len(kept)), out)
                self.assertIn("stage01.arc:\n" + missing, out)
                self.assertNotIn("BUILDING", out)
                self.assertNotIn("COPY FILE TO STEAM", out)
                self.assertEqual(self.tree("extract"), before)
                self.assertEqual(self.read_file("game/nativeDX11x64/arc/pc/stage01.arc"), self.original)

    def test_a_member_the_modder_added_still_packs(self):
        self.extract_with_members(*MEMBERS)
        self.write_file(MEMBER_FOLDER + "/F003.BIN", b"a member of the modder's")
        code, out = self.run_manager(REBUILD + ENTER + COPY_TO_STEAM)
        self.assertIn("> Copy to Steam < ", out)
        members = self.rebuilt_members(self.game_arc)
        self.assertEqual(sorted(members), ["F000.BIN", "F001.BIN", "F002.BIN", "F003.BIN"])

        # The backup holds the game's own archive, the game the modded one: a folder extracted
        # from the backup holds every member of the backup's bin file, and packs.
        os.makedirs(self.path("backup", "arc"))
        self.write_file("backup/arc/stage01.arc", self.original)
        shutil.rmtree(self.path("extract"))
        self.run_manager(DOWN + ENTER + ENTER)  # "Extract Backup ARC Files"
        self.assertEqual(sorted(self.tree(MEMBER_FOLDER)), sorted(MEMBERS))
        code, out = self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
        self.assertIn("> Copy to Steam < ", out)


class LeftoversOfStoppedCopies(StoppedRunTestCase):
    # Hidden files of other forms, and of names that no run writes: never removed.
    OTHERS = [".stage01.arc.12a.4.new", ".stage01.arc.4.new", ".stage01.arc.1.2.new.bak", "stage01.arc.1.2.new",
              ".stage01.arc..2.new", ".other.arc.1.2.new"]

    def leave(self, folder, names):
        for name in names + self.OTHERS:
            self.write_file(folder + "/" + name, b"left by a stopped run: " + name.encode())

    def assert_tidied(self, folder, names):
        for name in names:
            self.assertFalse(self.exists(folder + "/" + name), name)
        for name in self.OTHERS:
            self.assertEqual(self.read_file(folder + "/" + name), b"left by a stopped run: " + name.encode())

    @staticmethod
    def runs(process, other):
        """Each run that writes through hidden new files, with those that runs of the two process
        numbers left: (what, folder, names, keys, what the run shows when it is done)."""
        return [
            ("extraction", "extract",
             [".stage01.arc-being-extracted.%d.0.new" % process, ".stage01.arc-being-extracted.txt.%d.1.new" % process,
              ".stage01.arc.%d.1.new" % process], EXTRACT_STEAM + ENTER + ENTER, " ... DONE ... "),
            ("rebuild", "extract", [".stage01.arc.%d.1.new" % process], REBUILD + ENTER + DO_NOT_COPY,
             "> Copy to Steam < "),
            ("the rebuild's packing", BIN_FOLDER, [".temp.bin.%d.0.new" % process], REBUILD + ENTER + DO_NOT_COPY,
             "> Copy to Steam < "),
            ("copy into the game", "game/nativeDX11x64/arc/pc",
             [".stage01.arc.%d.0.new" % process, ".stage01.arc.%d.12.new" % other],
             REBUILD + ENTER + COPY_TO_STEAM, " ... DONE ... "),
        ]

    def test_the_next_run_of_each_feature_removes_what_it_would_have_written_through(self):
        # The number of a stopped run may since have been given to a process of another program.
        other = start_other_program(self)
        for whose, process, second in [("runs that have ended", 4999999, 4999998), ("another program", other, other)]:
            for what, folder, names, keys, done in self.runs(process, second):
                with self.subTest(run=what, numbers_of=whose):
                    self.leave(folder, names)
                    code, out = self.run_manager(keys)
                    self.assertIn(done, out)
                    self.assert_tidied(folder, names)

    def test_what_a_manager_that_runs_writes_through_stays(self):
        # Another manager, or a tool it started, may be writing these now.
        running = start_waiting_manager(self, self.path("other_manager"))
        for what, folder, names, keys, done in self.runs(running, running):
            with self.subTest(run=what):
                self.leave(folder, names)
                code, out = self.run_manager(keys)
                self.assertIn(done, out)
                for name in names:
                    self.assertEqual(self.read_file(folder + "/" + name), b"left by a stopped run: " + name.encode())

    @unittest.skipIf(IS_WINDOWS_BUILD, "limits the size of the files the Linux program writes")
    def test_a_copy_stopped_part_way_is_removed_by_the_next_extraction(self):
        code, out = self.run_manager(EXTRACT_STEAM + ENTER, preexec_fn=file_size_limit(2048, kill=True))
        self.assertNotEqual(code, 1)
        left = sorted(f for f in os.listdir(self.path("extract")) if f.startswith("."))
        self.assertEqual(len(left), 2, left)
        self.assertRegex(left[0], r"^\.stage01\.arc-being-extracted\.\d+\.\d+\.new$")
        self.assertRegex(left[1], r"^\.stage01\.in-use\.\d+\.0\.new$")  # its claim on the folder

        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn(" ... DONE ... ", out)
        self.assertEqual([f for f in os.listdir(self.path("extract")) if f.startswith(".")], [])

    def test_a_hidden_file_of_another_form_in_a_bin_folder_is_never_unpacked(self):
        self.run_manager(EXTRACT_STEAM + ENTER)
        players = {".temp.bin.12a.4.new": self.game_bin(), ".stage01.%s.x.new" % BIN: self.game_bin()}
        for name, data in players.items():
            self.write_file(BIN_FOLDER + "/" + name, data)
        code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
        self.assertIn(" ... DONE ... ", out)
        for name, data in players.items():
            self.assertEqual(self.read_file(BIN_FOLDER + "/" + name), data)
        self.assertEqual(sorted(os.listdir(self.path(*BIN_FOLDER.split("/")))), sorted(["stage01." + BIN] + list(players)))


if __name__ == "__main__":
    unittest.main()
