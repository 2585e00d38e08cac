"""Copies that cannot be completed (a full disk, a run killed part-way) leave the file they were
to replace exactly as it was: a game archive, a backup."""
import os
import signal
import sys
import unittest

from cli_support import EXE_SUFFIX, IS_WINDOWS_BUILD, RUNNER, file_size_limit
from manager_support import DOWN, END, ENTER, ESCAPE, ROOT, SEP, UP, ModManagerTestCase

sys.path.insert(0, os.path.join(ROOT, "scripts"))
import demo_archives  # noqa: E402

# With a backup in place, "Create Backup Files" stands three rows above "[QUIT]".
CREATE_BACKUP = END + UP + UP + UP + ENTER + ENTER     # "Replace Existing Backup Files"
RESTORE_ALL_ARCHIVES = END + UP + UP + ENTER + DOWN + DOWN + ENTER
EXTRACT_STEAM = ENTER
REBUILD_AND_COPY = DOWN + DOWN + ENTER + ENTER + ENTER  # the folder, then "Copy to Steam"

GAME_ARCHIVES = "game/nativeDX11x64/arc/pc"


class PlayerFilesTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        self.put_tools(real=("tessary", "tavrocArchiveTool", "aliases"))
        self.make_game()
        self.write_file("game/nativeDX11x64/sound/bgm/bgm_01.sngw", b"song")
        self.write_file("backup/sound/bgm/bgm_01.sngw", b"song")
        self.new_archive = os.urandom(300 * 1024)

    def assert_refused(self, out, target):
        error = [line for line in out.split("\n") if line.startswith(" ERROR: ")]
        # "No space left on device" on Linux; Windows says the disk is full or lacks space.
        self.assertTrue(error and ("space" in error[0].lower() or "full" in error[0].lower()), out)
        self.assertIn(" TARGET: " + target + "\n", out)


class FullDisk(PlayerFilesTestCase):
    def check_full_disk(self, disk, keys, source, target, shown_target):
        self.small_disk(disk)
        self.write_file(target, b"the player's good file")
        self.write_file(source, self.new_archive)
        self.fill(disk, 64 * 1024)
        code, out = self.run_manager(keys + ESCAPE)
        self.assertEqual(self.read_file(target), b"the player's good file")
        self.assertEqual(sorted(os.listdir(self.path(*disk.split("/")))), ["a.arc", "filler.bin"])
        self.assert_refused(out, shown_target)
        self.assertNotIn(" ... DONE ... ", out)

    def test_replacing_a_backup_that_does_not_fit_leaves_the_backup(self):
        self.check_full_disk("backup/arc", CREATE_BACKUP, GAME_ARCHIVES + "/a.arc", "backup/arc/a.arc",
                             SEP.join(["backup", "arc", "a.arc"]))

    def test_restoring_an_archive_that_does_not_fit_leaves_the_games_archive(self):
        self.check_full_disk(GAME_ARCHIVES, RESTORE_ALL_ARCHIVES, "backup/arc/a.arc", GAME_ARCHIVES + "/a.arc",
                             SEP.join([self.game_path(), "nativeDX11x64", "arc", "pc", "a.arc"]))

    def test_copy_to_steam_that_does_not_fit_leaves_the_games_archive(self):
        demo_archives.make_archives(self.tools, self.path(*GAME_ARCHIVES.split("/")), names=("stage01",),
                                    runner=RUNNER or None, suffix=EXE_SUFFIX)
        original = self.read_file(GAME_ARCHIVES + "/stage01.arc")
        self.run_manager(EXTRACT_STEAM + ENTER)
        sky = "extract/stage01/stage/harbour/sky." + demo_archives.TEXTURE
        self.write_file(sky, os.urandom(200 * 1024))  # the rebuilt archive grows
        self.small_disk(GAME_ARCHIVES)
        self.write_file(GAME_ARCHIVES + "/stage01.arc", original)
        self.fill(GAME_ARCHIVES, 64 * 1024)
        code, out = self.run_manager(REBUILD_AND_COPY + ESCAPE)
        self.assertIn("> Copy to Steam < ", out)
        self.assertEqual(self.read_file(GAME_ARCHIVES + "/stage01.arc"), original)
        self.assertEqual(sorted(os.listdir(self.path(*GAME_ARCHIVES.split("/")))), ["filler.bin", "stage01.arc"])
        self.assertIn(" SOURCE: extract" + SEP + "stage01.arc\n", out)
        self.assert_refused(out, SEP.join([self.game_path(), "nativeDX11x64", "arc", "pc", "stage01.arc"]))


@unittest.skipIf(IS_WINDOWS_BUILD, "a file-size limit stops the Linux program itself")
class KilledCopy(PlayerFilesTestCase):
    def test_a_run_killed_during_the_copy_leaves_the_target_as_it_was(self):
        cases = [("Replace Existing Backup Files", CREATE_BACKUP, GAME_ARCHIVES + "/a.arc", "backup/arc/a.arc"),
                 ("Restore All ARC Files", RESTORE_ALL_ARCHIVES, "backup/arc/a.arc", GAME_ARCHIVES + "/a.arc")]
        for feature, keys, source, target in cases:
            with self.subTest(feature=feature):
                self.write_file(target, b"the player's good file")
                self.write_file(source, self.new_archive)
                code, out = self.run_manager(keys + ESCAPE, preexec_fn=file_size_limit(100 * 1024, kill=True))
                self.assertEqual(code, -signal.SIGXFSZ, out)
                self.assertEqual(self.read_file(target), b"the player's good file")
                os.remove(self.path(*source.split("/")))


if __name__ == "__main__":
    unittest.main()
