"""The real tavrocModManager backing up a game stand-in and restoring all or single files."""
import contextlib
import os
import re
import subprocess
import unittest

from cli_support import IS_WINDOWS_BUILD, held_open
from manager_support import DOWN, END, ENTER, ESCAPE, GAME_EXE, SEP, UP, ModManagerTestCase

ANY_KEY = b"x"  # ends the wait after " ... DONE ... "

# Main menu with a game folder: the backup rows stand just above "Run Game" and "[QUIT]".
CREATE_FIRST_BACKUP = END + UP + UP + ENTER
RESTORE = END + UP + UP + ENTER
CREATE_BACKUP_AGAIN = END + UP + UP + UP + ENTER

ARCHIVES = {"chr_main.arc": b"characters", "stage01.arc": b"stage one", "UPPER.ARC": b"capital extension"}
SONGS = {"bgm/tavro2/wav/bgm_01.sngw": b"song one", "bgm/tavro2/wav/bgm_02.sngw": b"song two",
         "bgm/sys/wav/sys_01.sngw": b"system song"}
LEFT_ALONE = {"nativeDX11x64/arc/pc/sub/nested.arc": b"nested", "nativeDX11x64/sound/readme.txt": b"not music"}


class BackupTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        self.put_tools()
        self.write_file("tools/tavroc_file_names.cfg", "chr_main.arc=Main Characters\n")
        self.make_game()
        for name, data in ARCHIVES.items():
            self.write_file("game/nativeDX11x64/arc/pc/" + name, data)
        for name, data in SONGS.items():
            self.write_file("game/nativeDX11x64/sound/" + name, data)
        for name, data in LEFT_ALONE.items():
            self.write_file("game/" + name, data)

    def run_manager(self, keys):
        code, out = super().run_manager(keys)
        self.assertEqual(code, 1, out)
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)
        return out

    def game_files(self):
        return {name: data for name, data in self.tree("game").items() if name != GAME_EXE}

    def original_game(self):
        files = {"nativeDX11x64/arc/pc/" + name: data for name, data in ARCHIVES.items()}
        files.update({"nativeDX11x64/sound/" + name: data for name, data in SONGS.items()})
        files.update(LEFT_ALONE)
        return files

    def make_backup(self):
        out = self.run_manager(CREATE_FIRST_BACKUP + ENTER + ANY_KEY + ESCAPE)
        self.assertIn(" ... DONE ... ", out)

    def mod_the_game(self):
        """Overwrites every archive and song of the game; returns the modded files."""
        modded = {}
        for name in self.original_game():
            if name in LEFT_ALONE:
                continue
            self.write_file("game/" + name, b"MODDED " + name.encode())
            modded[name] = b"MODDED " + name.encode()
        return modded


class CreateBackup(BackupTestCase):
    def test_backup_takes_archives_one_level_and_songs_as_a_tree(self):
        out = self.run_manager(CREATE_FIRST_BACKUP + ENTER + ANY_KEY + ESCAPE)
        first_menu, rest = out.split(" ... BACKING UP ", 1)
        self.assertIn("> Create Backup Files [BACKUP NOT FOUND] < ", first_menu)
        self.assertNotIn("Restore Backup Files", first_menu)
        self.assertIn(" THIS WILL OVERWRITE CURRENT FILES AT: backup" + SEP + "\n", first_menu)
        self.assertIn("3 ARC FILES ... \n ... BACKING UP 3 MUSIC FILES ... \n ... DONE ... \n", rest)
        # The main menu's next pass, on the same row, offers restoring.
        self.assertIn("> Create Backup Files < \n  Restore Backup Files\n  Run Game\n", rest)

        self.assertEqual(self.tree("backup/arc"), ARCHIVES)
        self.assertEqual(self.tree("backup/sound"), SONGS)
        self.assertEqual(self.game_files(), self.original_game())

    def test_replacing_the_backup_takes_the_games_current_files(self):
        self.make_backup()
        modded = self.mod_the_game()
        out = self.run_manager(CREATE_BACKUP_AGAIN + ENTER + ANY_KEY + ESCAPE)
        self.assertIn(" ... DONE ... ", out)
        self.assertEqual(self.tree("backup/arc")["stage01.arc"], modded["nativeDX11x64/arc/pc/stage01.arc"])

    @unittest.skipIf(IS_WINDOWS_BUILD, "links of Linux")
    def test_a_linked_song_is_backed_up_inside_the_backup_folder(self):
        # A song that the player links to a file elsewhere, two folders up from the sound folder.
        self.write_file("elsewhere/my song.ogg.sngw", b"linked song")
        song = self.game_path("nativeDX11x64", "sound", "bgm", "tavro2", "wav", "bgm_01.sngw")
        os.remove(song)
        os.symlink(os.path.join("..", "..", "..", "..", "..", "..", "elsewhere", "my song.ogg.sngw"), song)
        out = self.run_manager(CREATE_FIRST_BACKUP + ENTER + ANY_KEY + ESCAPE)
        self.assertIn(" ... DONE ... ", out)
        expected = dict(SONGS)
        expected["bgm/tavro2/wav/bgm_01.sngw"] = b"linked song"
        self.assertEqual(self.tree("backup/sound"), expected)
        self.assertFalse(os.path.islink(self.path("backup", "sound", "bgm", "tavro2", "wav", "bgm_01.sngw")))
        self.assertEqual(self.tree("elsewhere"), {"my song.ogg.sngw": b"linked song"})
        self.assertEqual(sorted(os.listdir(self.work)),
                         ["backup", "config.ini", "elsewhere", "extract", "game", "mods", "ogg_music",
                          "tavrocModManager", "tools"])

    def test_back_from_the_question_backs_up_nothing(self):
        out = self.run_manager(CREATE_FIRST_BACKUP + ESCAPE + ESCAPE)
        self.assertNotIn(" ... BACKING UP ", out)
        self.assertFalse(os.path.exists(self.path("backup", "arc")))


class RestoreBackup(BackupTestCase):
    def setUp(self):
        super().setUp()
        self.make_backup()
        self.modded = self.mod_the_game()

    def restore(self, menu_keys):
        return self.run_manager(RESTORE + menu_keys + ANY_KEY + ESCAPE)

    def test_menu_lists_everything_with_catalogue_labels(self):
        out = self.restore(ESCAPE)
        self.assertIn(" Choose what to restore from backup:\n", out)
        self.assertIn("> Do Not Restore Any Files < \n  Restore All Files (All ARC Files & Music Folder)\n"
                      "  Restore All ARC Files\n  Restore All Music Files\n\n INDIVIDUAL ARC FILES\n", out)
        self.assertIn("  Restore backup" + SEP + "arc" + SEP + "chr_main.arc : Main Characters\n", out)
        self.assertIn("  Restore backup" + SEP + "sound" + SEP + "bgm" + SEP + "sys" + SEP + "wav" + SEP
                      + "sys_01.sngw\n", out)
        self.assertIn("\n INDIVIDUAL MUSIC FILES\n", out)
        self.assertNotIn(" ... DONE ... ", out)

    def test_restore_all(self):
        out = self.restore(DOWN + ENTER)
        self.assertIn(" ... RESTORING ALL FILES ... \n ... RESTORING ARC FILES ... \n"
                      " ... RESTORING MUSIC FILES ... \n ... DONE ... \n", out)
        self.assertEqual(self.game_files(), self.original_game())

    def test_restore_archives_only(self):
        out = self.restore(DOWN + DOWN + ENTER)
        self.assertIn(" ... RESTORING ALL ARC FILES ... \n ... DONE ... \n", out)
        expected = self.original_game()
        expected.update({name: data for name, data in self.modded.items() if "/sound/" in name})
        self.assertEqual(self.game_files(), expected)

    def test_restore_music_only(self):
        out = self.restore(DOWN * 3 + ENTER)
        self.assertIn(" ... RESTORING ALL MUSIC FILES ... \n ... DONE ... \n", out)
        expected = self.original_game()
        expected.update({name: data for name, data in self.modded.items() if "/arc/" in name})
        self.assertEqual(self.game_files(), expected)

    def test_restore_one_archive(self):
        out = self.restore(DOWN * 4 + ENTER)  # the first archive row
        chosen = re.search(r" \.\.\. RESTORING ARC FILE: backup[\\/]arc[\\/](.+?) \.\.\. \n", out).group(1)
        expected = dict(self.modded)
        expected["nativeDX11x64/arc/pc/" + chosen] = ARCHIVES[chosen]
        expected.update(LEFT_ALONE)
        self.assertEqual(self.game_files(), expected)

    def test_restore_one_song(self):
        out = self.restore(END + UP + ENTER)  # the last song row, just above "[BACK]"
        chosen = re.search(r" \.\.\. RESTORING MUSIC FILE: backup[\\/]sound[\\/](.+?) \.\.\. \n", out).group(1)
        chosen = chosen.replace("\\", "/")
        expected = dict(self.modded)
        expected["nativeDX11x64/sound/" + chosen] = SONGS[chosen]
        expected.update(LEFT_ALONE)
        self.assertEqual(self.game_files(), expected)

    def test_do_not_restore_changes_nothing(self):
        for keys in (ENTER, END + ENTER, ESCAPE):  # "Do Not Restore Any Files", "[BACK]", Escape
            out = self.restore(keys)
            self.assertNotIn(" ... RESTORING", out)
            self.assertNotIn(" ... DONE ... ", out)
            expected = dict(self.modded)
            expected.update(LEFT_ALONE)
            self.assertEqual(self.game_files(), expected)


class RestoreGoesOnPastFilesInTheWay(BackupTestCase):
    """A game file that cannot be replaced keeps only itself from being restored: on Windows one
    that the game holds open or a read-only one, elsewhere one on a file system mounted read-only
    (a file, or the folder of a song). The restore goes on with the others and lists each file it
    could not put back with its cause, in place of " ... DONE ... "."""
    ARCHIVE = "nativeDX11x64/arc/pc/stage01.arc"
    SONG = "nativeDX11x64/sound/bgm/sys/wav/sys_01.sngw"
    if IS_WINDOWS_BUILD:
        CAUSES = {ARCHIVE: "The target is in use by another program, such as the game: close it and try again",
                  SONG: "The target is read-only: clear its read-only attribute and try again"}
    else:
        CAUSES = {ARCHIVE: "Read-only file system", SONG: "Read-only file system"}

    @contextlib.contextmanager
    def in_the_way(self, name):
        relative = os.path.join("game", *name.split("/"))
        if IS_WINDOWS_BUILD and name == self.ARCHIVE:
            with held_open(relative, self.work):
                yield
        elif IS_WINDOWS_BUILD:
            os.chmod(self.path(relative), 0o444)
            try:
                yield
            finally:
                os.chmod(self.path(relative), 0o644)
        else:
            # The archive itself, and the folder of the song, bound read-only over themselves.
            place = self.path(relative) if name == self.ARCHIVE else os.path.dirname(self.path(relative))
            if subprocess.run(["mount", "--bind", place, place], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode != 0:
                self.skipTest("no permission to mount here")
            try:
                subprocess.run(["mount", "-o", "remount,bind,ro", place], check=True)
                yield
            finally:
                subprocess.run(["umount", "-l", place], check=True)

    def test_each_restore_goes_on_and_lists_what_it_could_not_put_back(self):
        rows = [  # keys, what the choice restores, files in the way of it
            (DOWN + ENTER, ("/arc/", "/sound/"), [self.ARCHIVE, self.SONG]),
            (DOWN * 2 + ENTER, ("/arc/",), [self.ARCHIVE]),
            (DOWN * 3 + ENTER, ("/sound/",), [self.SONG]),
        ]
        for keys, parts, blocked in rows:
            with self.subTest(parts=parts):
                self.setUp()
                self.make_backup()
                modded = self.mod_the_game()
                with contextlib.ExitStack() as stack:
                    for name in blocked:
                        stack.enter_context(self.in_the_way(name))
                    out = self.run_manager(RESTORE + keys + ANY_KEY + ESCAPE)
                restored = sum(1 for name in modded if any(part in name for part in parts))
                self.assertIn("\n ... %d OF %d FILES COULD NOT BE RESTORED (LISTED ABOVE) ... \n"
                              % (len(blocked), restored), out)
                self.assertNotIn(" ... DONE ... ", out)
                for name in blocked:
                    source = name.replace("nativeDX11x64/arc/pc/", "backup/arc/").replace(
                        "nativeDX11x64/sound/", "backup/sound/")
                    self.assertRegex(out, r"\n ERROR: %s\n SOURCE: %s\n TARGET: [^\n]*%s\n" % (
                        re.escape(self.CAUSES[name]), re.escape(source.replace("/", SEP)),
                        r"[\\/]".join(re.escape(part) for part in name.split("/"))))
                # Every other file of the choice is back; the ones in the way are as they were.
                expected = dict(modded)
                expected.update({name: data for name, data in self.original_game().items()
                                 if any(part in name for part in parts) and name not in blocked})
                expected.update(LEFT_ALONE)
                self.assertEqual(self.game_files(), expected)


class LeftoversOfStoppedCopies(BackupTestCase):
    """A backup or restore stopped while it copied leaves the hidden new file of each copy it had
    begun beside its target; the next run that copies to that target removes it."""
    LEFT = [".stage01.arc.4999999.0.new", ".UPPER.ARC.4999999.1.new", "bgm/tavro2/wav/.bgm_01.sngw.4999999.2.new"]
    # Other forms, and names that no run copies to: never removed.
    OTHERS = [".stage01.arc.x.3.new", ".stage01.arc.4.new", "stage01.arc.4999999.6.new", ".notes.txt.4999999.5.new",
              "bgm/tavro2/wav/.bgm_01.sngw.4242.new"]

    def test_the_next_backup_or_restore_removes_what_a_stopped_one_left(self):
        # The leftovers in the backup folder bring the restore row into the main menu.
        cases = [("backup", "backup/arc", "backup/sound", CREATE_BACKUP_AGAIN + ENTER + ANY_KEY + ESCAPE),
                 ("restore", "game/nativeDX11x64/arc/pc", "game/nativeDX11x64/sound",
                  RESTORE + DOWN + ENTER + ANY_KEY + ESCAPE)]
        for what, arc_folder, sound_folder, keys in cases:
            with self.subTest(run=what):
                def place(name):
                    return (sound_folder if name.startswith("bgm/") else arc_folder) + "/" + name
                for name in self.LEFT + self.OTHERS:
                    self.write_file(place(name), b"left by a stopped copy")
                out = self.run_manager(keys)
                self.assertIn(" ... DONE ... ", out)
                for name in self.LEFT:
                    self.assertFalse(self.exists(place(name)), name)
                for name in self.OTHERS:
                    self.assertEqual(self.read_file(place(name)), b"left by a stopped copy")


if __name__ == "__main__":
    unittest.main()
