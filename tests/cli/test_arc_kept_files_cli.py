"""The manager's archive features keep every file they did not make: what a member folder holds
beside its members, an archive rebuilt earlier, a file of the player's beside the work folder,
and an extraction that left entries stale is shown as failed."""
import os
import shutil
import unittest

from cli_support import IS_WINDOWS_BUILD
from manager_support import DOWN, ENTER, SEP
from test_arc_features_cli import BIN, EXTRACT_STEAM, REBUILD, ArcFeatureTestCase, demo_archives

DO_NOT_COPY = DOWN + ENTER
DELETE_FOLDER, LEAVE_FOLDER = ENTER, DOWN + ENTER
MEMBER_FOLDER = "extract/stage01/bin/stage01." + BIN
KEPT_FOLDER = "kept_from_rebuild/stage01/bin/stage01." + BIN
GO_ON = ENTER  # the key that the list of kept files waits for
SKY = ("stage", "harbour", "sky." + demo_archives.TEXTURE)


def shown(*parts):
    return SEP.join(parts)


class RebuildKeepsWhatNoBinHolds(ArcFeatureTestCase):
    def test_files_and_folders_beside_the_members_are_moved_out_and_named(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        floor = self.read_file(MEMBER_FOLDER + "/FLOOR.BIN")
        players = {"FLOOR - Copy.BIN": floor, "my notes.txt": b"try a darker floor",
                   "originals/FLOOR.BIN": floor}
        for name, data in players.items():
            self.write_file(MEMBER_FOLDER + "/" + name, data)
        self.write_file(MEMBER_FOLDER + "/FLOOR.BIN", b"edited member")
        self.write_file(KEPT_FOLDER + "/my notes.txt", b"kept by an earlier rebuild")

        code, out = self.run_manager(REBUILD + ENTER + GO_ON + DO_NOT_COPY)
        self.assertIn("> Copy to Steam < ", out)
        players["my notes (2).txt"] = players.pop("my notes.txt")
        players["my notes.txt"] = b"kept by an earlier rebuild"
        self.assertEqual(self.tree(KEPT_FOLDER), players)
        kept_bin = shown("kept_from_rebuild", "stage01", "bin", "stage01." + BIN)
        # The list stays on the screen until a key is pressed; the copy offer clears the screen.
        listed = out[out.index("KEPT IN " + shown("kept_from_rebuild", "stage01")):]
        listed = listed[:listed.index("\f")]
        for name in ("FLOOR - Copy.BIN", "my notes (2).txt", "originals"):
            self.assertIn("\n " + kept_bin + SEP + name + "\n", listed)
        self.assertIn("\nPress any key to continue...\n", listed)
        self.assertNotIn("Timeout", listed)
        # The bin file holds the members, edit included, and nothing else stays in the bin folder.
        self.assertEqual(os.listdir(self.extracted("stage01", "bin")), ["stage01." + BIN])
        members = self.rebuilt_members(self.extracted("stage01.arc"))
        self.assertEqual(sorted(members), ["F000.BIN", "F001.BIN", "F002.BIN"])
        self.assertEqual(members["F000.BIN"], b"edited member")


    def test_no_folder_of_kept_files_is_offered_for_a_rebuild(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file(MEMBER_FOLDER + "/my notes.txt", b"try a darker floor")
        self.write_file("extract/stage01 (kept from the rebuild)/bin/stage01." + BIN + "/notes.txt", b"an earlier version's")
        self.run_manager(REBUILD + ENTER + GO_ON + DO_NOT_COPY)
        code, out = self.run_manager(REBUILD)
        menu = out[out.index("SELECT FOLDER TO TURN INTO ARC"):]
        self.assertIn("> stage01 : Stage 1 - Harbour at Dusk < \n  [BACK]\n", menu)
        self.assertNotIn("kept", menu)
        self.assertTrue(self.exists(KEPT_FOLDER + "/my notes.txt"))


class ExtractionKeepsARebuiltArchive(ArcFeatureTestCase):
    def test_the_archive_waiting_in_extract_stays_with_either_answer_and_without_a_question(self):
        self.add_archives("stage01")
        answers = [("Delete Existing Folder", DELETE_FOLDER), ("Leave Folder There", LEAVE_FOLDER),
                   ("work folder deleted by hand", b"")]
        for what, keys in answers:
            with self.subTest(extraction=what):
                shutil.rmtree(self.path("extract"), ignore_errors=True)
                self.run_manager(EXTRACT_STEAM + ENTER)
                self.write_file(MEMBER_FOLDER + "/FLOOR.BIN", b"edited member")
                self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
                rebuilt = self.read_file("extract/stage01.arc")
                if not keys:
                    shutil.rmtree(self.extracted("stage01"))

                code, out = self.run_manager(EXTRACT_STEAM + ENTER + keys)
                self.assertIn(" ... DONE ... ", out)
                self.assertEqual(self.read_file("extract/stage01.arc"), rebuilt)
                self.assertIn(" ... THE ARCHIVE REBUILT EARLIER STAYS AT " + shown("extract", "stage01.arc") + " ...",
                              out)
                self.assertEqual(sorted(f for f in os.listdir(self.path("extract")) if f.startswith("stage01")),
                                 ["stage01", "stage01.arc", "stage01.arc.txt"])
                self.assertTrue(os.path.isdir(self.extracted("stage01", "bin", "stage01." + BIN)))


    def test_a_folder_at_the_archive_name_is_not_called_a_rebuilt_archive(self):
        self.add_archives("stage01")
        self.write_file("extract/stage01.arc/mine.txt", b"the player's")
        code, out = self.run_manager(EXTRACT_STEAM + ENTER)
        self.assertIn(" ... DONE ... ", out)
        self.assertNotIn("REBUILT EARLIER", out)
        self.assertEqual(self.tree("extract/stage01.arc"), {"mine.txt": b"the player's"})


class RebuildBesideTheArchiveName(ArcFeatureTestCase):
    def test_a_folder_at_the_archive_name_stops_the_rebuild_before_anything_moves(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file("extract/stage01.arc/mine.txt", b"the player's")
        before = self.tree("extract")
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n ERROR: " + shown("extract", "stage01.arc") +
                      " is not a file; it stays as it is.\n", out)
        self.assertNotIn("BUILDING", out)
        self.assertNotIn("COPY FILE TO STEAM", out)
        self.assertEqual(self.tree("extract"), before)

    def test_a_file_of_the_players_beside_the_archive_survives_a_rebuild(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.run_manager(REBUILD + ENTER + DO_NOT_COPY)  # an earlier archive, set aside by the next rebuild
        self.write_file("extract/stage01.arc.previous", b"the player's")
        self.write_file("extract/stage01/" + "/".join(SKY), b"edited sky")
        code, out = self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
        self.assertIn("> Copy to Steam < ", out)
        self.assertEqual(self.read_file("extract/stage01.arc.previous"), b"the player's")
        self.assertEqual(sorted(f for f in os.listdir(self.path("extract")) if "stage01" in f),
                         ["stage01", "stage01.arc", "stage01.arc.previous", "stage01.arc.txt"])


class StaleEntriesFailTheExtraction(ArcFeatureTestCase):
    def extract_and_edit(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file("extract/stage01/" + "/".join(SKY), b"edited sky")
        self.order_text = self.read_file("extract/stage01.arc.txt")
        self.members = self.tree(MEMBER_FOLDER)

    def test_an_entry_that_could_not_be_put_in_place_is_named_and_the_log_kept(self):
        self.extract_and_edit()
        floor = ("stage", "harbour", "floor." + demo_archives.TEXTURE)
        os.remove(self.extracted("stage01", *floor))
        self.write_file("extract/stage01/" + "/".join(floor) + "/mine.txt", b"a folder at an entry's name")
        code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
        self.assertIn(" FAILED TO EXTRACT ARC FILE:\n stage01.arc\n", out)
        self.assertIn(" Error: Couldn't open extract" + SEP + "stage01\\" + "\\".join(floor) + " for writing.\n", out)
        # The lines name the player's file-order text, never the manager's copy of the archive.
        self.assertIn(" Error: The file order was not written to " + shown("extract", "stage01.arc.txt") + ", as it "
                      "would name entries that have no file.\n", out)
        self.assertNotIn("being-extracted", out)
        self.assertIn(" The archive tool's messages are in log.txt.\n", out)
        self.assertNotIn(" ... DONE ... ", out)
        self.assertIn("Couldn't open", self.read_file("log.txt").decode("utf-8", "replace"))
        self.assertEqual(self.read_file("extract/stage01.arc.txt"), self.order_text)
        self.assertEqual(self.tree(MEMBER_FOLDER), self.members)

    def test_member_folders_at_the_bin_entries_leave_nothing_stale(self):
        self.extract_and_edit()
        code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
        self.assertIn(" ... DONE ... ", out)
        self.assertNotIn("FAILED", out)
        self.assertNotEqual(self.read_file("extract/stage01/" + "/".join(SKY)), b"edited sky")
        self.assertEqual(self.tree(MEMBER_FOLDER), self.members)
        self.assertFalse(self.exists("log.txt"))

    @unittest.skipIf(IS_WINDOWS_BUILD, "puts a shell script in the tool's place")
    def test_a_file_order_text_held_back_for_member_folders_alone_leaves_the_earlier_one(self):
        self.extract_and_edit()
        # The lines of a tool that puts the file-order text in place only when every entry it names
        # has its file; the member folder stands at the bin entry's name.
        self.wrap_tool("tessary", '"$REAL" "$@"\nif [ "$1" = -x ]; then folder="${6%.*}"; rm -f "$6.txt"\n'
                       'printf "%s\\n" "Error: $folder\\\\bin\\\\stage01.' + BIN + ' has no file: packing $folder '
                       'would leave that entry out." "Error: The file order was not written to $6.txt, as it would '
                       'name entries that have no file."; fi')
        code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
        self.assertIn(" ... DONE ... ", out)
        self.assertNotIn("FAILED", out)
        self.assertEqual(self.read_file("extract/stage01.arc.txt"), self.order_text)
        self.assertNotEqual(self.read_file("extract/stage01/" + "/".join(SKY)), b"edited sky")


@unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
class LeftoversOfAKilledBuild(ArcFeatureTestCase):
    def test_the_hidden_new_file_of_temp_bin_is_removed_by_the_next_rebuild(self):
        self.add_archives("stage01")
        self.run_manager(EXTRACT_STEAM + ENTER)
        bin_folder = "extract/stage01/bin/"
        players = {".temp.bin.mine.new": b"the player's", "temp.bin.17.0.new": b"the player's too"}
        for name, data in players.items():
            self.write_file(bin_folder + name, data)
        # Killed while the tool writes temp.bin through its hidden new file.
        self.wrap_tool("tavrocArchiveTool", 'printf IBIS > "$(dirname "$2")/.temp.bin.$$.0.new"; kill -9 $PPID')
        code, out = self.run_manager(REBUILD + ENTER)
        self.assertEqual(code, -9)
        left = [f for f in os.listdir(self.extracted("stage01", "bin")) if f.startswith(".temp.bin.") and f not in players]
        self.assertEqual(len(left), 1)

        self.unwrap_tool("tavrocArchiveTool")
        code, out = self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
        self.assertIn("> Copy to Steam < ", out)
        self.assertEqual(sorted(os.listdir(self.extracted("stage01", "bin"))),
                         sorted(["stage01." + BIN] + list(players)))
        for name, data in players.items():
            self.assertEqual(self.read_file(bin_folder + name), data)


if __name__ == "__main__":
    unittest.main()
