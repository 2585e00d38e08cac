"""A rebuild that fails or is stopped once it has packed the member folders leaves each member
folder as it was, edits and the files beside the members included, and no bin file packed from it:
the rebuild puts them back itself, or, when it was stopped, the next rebuild or extraction of the
folder does. Two managers on one work folder leave each other's files alone."""
import os
import shutil
import subprocess
import time
import unittest

from cli_support import IS_WINDOWS_BUILD, file_size_limit, start_other_program
from manager_support import ENTER, SEP, start_waiting_manager
from test_arc_features_cli import BIN, EXTRACT_STEAM, REBUILD
from test_arc_stopped_runs_cli import BIN_FOLDER, DO_NOT_COPY, LEAVE_FOLDER, MEMBER_FOLDER, StoppedRunTestCase, shown

MEMBER = "stage01." + BIN
BACK = (" THE MEMBER FOLDERS ARE BACK AS THEY WERE BEFORE THE REBUILD:\n " + shown(MEMBER_FOLDER) + "\n"
        " Your edits are in them: mend the cause, then rebuild again.\n")
KILLED = -9


def refusal(process):
    """What a rebuild or an extraction of extract/stage01 shows while a manager of that number runs."""
    return (" ERROR: Another run of the manager (process %d) is working on %s; nothing was changed. Try again once "
            "it has ended, or remove its claim %s once no manager runs.\n"
            % (process, shown("extract/stage01"), shown("extract/.stage01.in-use.%d.0.new" % process)))


def when_building(script):
    """A stand-in for tessary that runs the script in place of a rebuild's packing."""
    return 'if [ "$1" = -c ]; then %s; else exec "$REAL" "$@"; fi' % script


class EditedMemberFolderTestCase(StoppedRunTestCase):
    def extract_and_edit(self):
        """A fresh extraction with an edited member and a file of the player's beside the members."""
        shutil.rmtree(self.path("extract"), ignore_errors=True)
        shutil.rmtree(self.path("kept_from_rebuild"), ignore_errors=True)
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.write_file(MEMBER_FOLDER + "/FLOOR.BIN", b"edited member")
        self.write_file(MEMBER_FOLDER + "/my notes.txt", b"try a darker floor")
        self.members = self.tree(MEMBER_FOLDER)

    def assert_member_folder_as_it_was(self, when):
        self.assertEqual(os.listdir(self.path(*BIN_FOLDER.split("/"))), [MEMBER], when)
        self.assertEqual(self.tree(MEMBER_FOLDER), self.members, when)
        self.assertFalse(self.exists("kept_from_rebuild"), when)


class RebuildThatFailsAfterThePacking(EditedMemberFolderTestCase):
    def test_the_member_folders_come_back_and_a_reextraction_keeps_the_edits(self):
        archive_size = os.path.getsize(self.game_arc)
        room = (len(self.game_bin()) + archive_size) // 2  # for the bin file, not for the archive
        self.assertLess(room, archive_size)
        missing = (" ERROR: The file-order text " + shown("extract/stage01.arc.txt") + " is missing.\n"
                   " To write it again and keep your member folders, move them out of " + shown(BIN_FOLDER) +
                   ", extract the archive with \"Leave Folder There\", then put them back in place of the folders it "
                   "unpacks.\n")
        # (what fails, the tool in whose place a stand-in runs, its script, what the rebuild shows)
        failures = [("the file-order text missing before the rebuild", None, None, missing + " Nothing was packed.\n")]
        if not IS_WINDOWS_BUILD:
            failures += [
                ("the file-order text going while the member folders are packed", "tavrocArchiveTool",
                 '"$REAL" "$@"; rm extract/stage01.arc.txt', missing),
                ("the ARC tool failing", "tessary", when_building("exit 1"), ""),
                ("the ARC tool writing a damaged archive", "tessary",
                 when_building('"$REAL" "$@"; truncate -s -100 "$6.arc"'), ""),
                ("a full disk", None, None, ""),
            ]
        for what, tool, stand_in, shows in failures:
            with self.subTest(failing=what):
                self.extract_and_edit()
                if what.endswith("before the rebuild"):
                    os.remove(self.path("extract", "stage01.arc.txt"))
                if tool:
                    self.wrap_tool(tool, stand_in)
                limit = file_size_limit(room) if what == "a full disk" else None
                code, out = self.run_manager(REBUILD + ENTER + DO_NOT_COPY, preexec_fn=limit)
                if tool:
                    self.unwrap_tool(tool)
                self.assert_member_folder_as_it_was("after the failed rebuild")
                self.assertIn(" FAILED TO CREATE ARC FILE:\n stage01.arc\n" + shows, out)
                if what.endswith("before the rebuild"):
                    self.assertNotIn("BUILDING", out)
                else:
                    self.assertIn(" ... BUILDING BINARY FILES FILE FROM ", out)
                    self.assertIn(BACK, out)
                self.assertNotIn("COPY FILE TO STEAM", out)
                self.assertFalse(self.exists("extract/stage01.arc"))

                # Without the file-order text, the tool does not write one over member folders.
                text_gone = not self.exists("extract/stage01.arc.txt")
                code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
                self.assertIn(" ... EXTRACTING stage01.arc ...", out)
                self.assertIn(" FAILED TO EXTRACT ARC FILE:" if text_gone else " ... DONE ... ", out)
                self.assert_member_folder_as_it_was("after the extraction over it")

    @unittest.skipIf(IS_WINDOWS_BUILD, "stops the Linux program with a shell script in the tool's place")
    def test_a_stopped_rebuild_is_put_back_by_the_next_extraction_or_rebuild(self):
        # (when the manager is killed, tessary's stand-in, the run after it)
        stops = [
            ("while the ARC tool builds", when_building("kill -9 $PPID"), "extraction"),
            ("once the archive was built", when_building('"$REAL" "$@"; kill -9 $PPID'), "extraction"),
            ("once the archive was built", when_building('"$REAL" "$@"; kill -9 $PPID'), "rebuild"),
        ]
        for when, stand_in, next_run in stops:
            with self.subTest(killed=when, next_run=next_run):
                self.extract_and_edit()
                self.wrap_tool("tessary", stand_in)
                code, out = self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
                self.unwrap_tool("tessary")
                self.assertEqual(code, KILLED)
                self.assertTrue(os.path.isfile(self.path(*MEMBER_FOLDER.split("/"))))  # packed when killed

                if next_run == "extraction":
                    code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
                    self.assert_member_folder_as_it_was("after the extraction")
                    self.assertIn(" ... DONE ... ", out)
                else:
                    code, out = self.run_manager(REBUILD + ENTER + ENTER + DO_NOT_COPY)  # a key after the kept list
                    self.assertEqual(self.read_file("kept_from_rebuild/stage01/bin/%s/my notes.txt" % MEMBER),
                                     b"try a darker floor")
                    self.assertIn("> Copy to Steam < ", out)
                    self.assertEqual(os.listdir(self.path(*BIN_FOLDER.split("/"))), [MEMBER])
                    self.assertEqual(self.rebuilt_member(self.path("extract", "stage01.arc"), "F000.BIN"),
                                     b"edited member")
                self.assertEqual([f for f in os.listdir(self.path("extract")) if f.startswith(".")], [])


class EarlierArchiveSetAside(StoppedRunTestCase):
    def test_the_next_extraction_puts_back_what_a_stopped_rebuild_set_aside_and_no_running_one(self):
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
        earlier = self.read_file("extract/stage01.arc")
        other = start_other_program(self)
        running = start_waiting_manager(self, self.path("other_manager"))
        asides = [("by an earlier version", ".stage01.arc.earlier-rebuild", True),
                  ("by a rebuild that has ended", ".stage01.arc.4999999.3.old", True),
                  ("by a rebuild whose number another program has now", ".stage01.arc.%d.0.old" % other, True),
                  ("by a manager that still runs", ".stage01.arc.%d.0.old" % running, False)]
        for what, name, put_back in asides:
            with self.subTest(set_aside=what):
                os.rename(self.path("extract", "stage01.arc"), self.path("extract", name))
                self.write_file("extract/stage01.arc", b"what the stopped rebuild wrote")
                code, out = self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)
                self.assertIn(" ... DONE ... ", out)
                if put_back:
                    self.assertEqual(self.read_file("extract/stage01.arc"), earlier)
                    self.assertFalse(self.exists("extract/" + name))
                else:
                    self.assertEqual(self.read_file("extract/stage01.arc"), b"what the stopped rebuild wrote")
                    self.assertEqual(self.read_file("extract/" + name), earlier)
                    os.replace(self.path("extract", name), self.path("extract", "stage01.arc"))


class SetAsideUnderTheNumberOfAnotherProgram(EditedMemberFolderTestCase):
    """The number of a stopped rebuild may since have been given to a process of another program:
    what that rebuild set aside comes back, and its claim on the folder goes, all the same. Only a
    number that runs a manager holds them, and the refusal then names the claim's file."""

    def test_a_member_folder_comes_back_unless_a_manager_that_runs_set_it_aside(self):
        other = start_other_program(self)
        running = start_waiting_manager(self, self.path("other_manager"))
        for whose, process, put_back in [("a rebuild whose number another program has now", other, True),
                                         ("a manager that still runs", running, False)]:
            for next_run, keys in [("extraction", EXTRACT_STEAM + ENTER + LEAVE_FOLDER),
                                   ("rebuild", REBUILD + ENTER + ENTER + DO_NOT_COPY)]:  # a key after the kept list
                with self.subTest(set_aside_by=whose, next_run=next_run):
                    self.extract_and_edit()
                    aside = "%s/.%s.%d.0.old" % (BIN_FOLDER, MEMBER, process)
                    os.rename(self.path(*MEMBER_FOLDER.split("/")), self.path(*aside.split("/")))
                    code, out = self.run_manager(keys)
                    if not put_back:
                        self.assertEqual(self.tree(aside), self.members)
                    elif next_run == "extraction":
                        self.assertIn(" ... DONE ... ", out)
                        self.assert_member_folder_as_it_was("after the extraction")
                    else:
                        self.assertIn("> Copy to Steam < ", out)
                        self.assertEqual(self.rebuilt_member(self.path("extract", "stage01.arc"), "F000.BIN"),
                                         b"edited member")
                    shutil.rmtree(self.path(*aside.split("/")), ignore_errors=True)

    def test_a_claim_holds_the_folder_only_while_a_manager_runs_under_its_number(self):
        self.run_manager(EXTRACT_STEAM + ENTER)
        other = start_other_program(self)
        running = start_waiting_manager(self, self.path("other_manager"))
        for what, keys, failed, done in [("rebuild", REBUILD + ENTER + DO_NOT_COPY, "CREATE", "> Copy to Steam < "),
                                         ("extraction", EXTRACT_STEAM + ENTER + LEAVE_FOLDER, "EXTRACT",
                                          " ... DONE ... ")]:
            with self.subTest(run=what, claim_of="another program"):
                claim = "extract/.stage01.in-use.%d.0.new" % other
                self.write_file(claim, b"")
                code, out = self.run_manager(keys)
                self.assertIn(done, out)
                self.assertFalse(self.exists(claim))
            with self.subTest(run=what, claim_of="a manager that runs"):
                claim = "extract/.stage01.in-use.%d.0.new" % running
                self.write_file(claim, b"")
                before = self.tree("extract")
                code, out = self.run_manager(keys)
                self.assertIn(" FAILED TO %s ARC FILE:\n stage01.arc\n" % failed + refusal(running), out)
                self.assertEqual(self.tree("extract"), before)
                os.remove(self.path(*claim.split("/")))


@unittest.skipIf(IS_WINDOWS_BUILD, "holds the Linux program in a shell script in the tool's place")
class TwoManagersOnOneFolder(StoppedRunTestCase):
    def wait_for(self, name, first):
        for _ in range(1200):
            if self.exists(name) or first.poll() is not None:
                break
            time.sleep(0.05)
        self.assertTrue(self.exists(name), "the first manager never reached the ARC tool")

    def test_a_second_manager_leaves_the_folder_that_the_first_rebuilds(self):
        self.run_manager(EXTRACT_STEAM + ENTER)
        self.run_manager(REBUILD + ENTER + DO_NOT_COPY)
        earlier = self.read_file("extract/stage01.arc")
        self.run_manager(EXTRACT_STEAM + ENTER + LEAVE_FOLDER)  # the member folder again
        self.write_file(MEMBER_FOLDER + "/FLOOR.BIN", b"edited member")
        # The first rebuild to reach the ARC tool waits there until the test lets it go on.
        self.wrap_tool("tessary", when_building(
            'if mkdir held 2>/dev/null; then : > waiting; n=0; while [ ! -e go ] && [ $n -lt 1200 ]; do sleep 0.05; '
            'n=$((n+1)); done; fi; exec "$REAL" "$@"'))
        with open(self.path("first.out"), "wb") as first_out:
            first = subprocess.Popen([self.manager], cwd=self.work, stdin=subprocess.PIPE, stdout=first_out,
                                     stderr=subprocess.DEVNULL)
            self.addCleanup(first.wait)
            self.addCleanup(first.kill)
            first.stdin.write(REBUILD + ENTER + DO_NOT_COPY)
            first.stdin.close()
            self.wait_for("waiting", first)
            while_first_builds = self.tree("extract")
            self.assertTrue(os.path.isfile(self.path(*MEMBER_FOLDER.split("/"))))  # packed by the first

            refused = refusal(first.pid)
            for what, keys, failed in [("rebuild", REBUILD + ENTER + DO_NOT_COPY, "CREATE"),
                                       ("extraction", EXTRACT_STEAM + ENTER + LEAVE_FOLDER, "EXTRACT")]:
                with self.subTest(second=what):
                    code, out = self.run_manager(keys)
                    self.assertEqual(self.tree("extract"), while_first_builds)
                    self.assertIn(" FAILED TO %s ARC FILE:\n stage01.arc\n" % failed + refused, out)

            self.write_file("go", b"")
            self.assertEqual(first.wait(timeout=120), 1)
        self.assertIn(" ... DONE ... ", self.read_file("first.out").decode("utf-8", "replace"))
        self.assertNotEqual(self.read_file("extract/stage01.arc"), earlier)
        self.assertEqual(self.rebuilt_member(self.path("extract", "stage01.arc"), "F000.BIN"), b"edited member")
        self.assertEqual([f for f in os.listdir(self.path("extract")) if f.startswith(".")], [])


if __name__ == "__main__":
    unittest.main()
