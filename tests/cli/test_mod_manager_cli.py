"""The real tavrocModManager driven by keys on standard input."""
import os
import shutil
import stat
import unittest

from cli_support import IS_WINDOWS_BUILD, program_path
from manager_support import ENTER, ESCAPE, GAME_EXE, SEP, UP, END, ModManagerTestCase

RUN_GAME = END + UP + ENTER

class StartUp(ModManagerTestCase):
    def test_empty_folder_names_the_first_missing_tool(self):
        code, out = self.run_manager(b"")
        self.assertEqual(code, 1)
        self.assertIn("\n Unable to locate the necessary file:\n tools" + SEP + "tavroc_file_names.cfg\n"
                      " Please reinstall the TAVROC Mod Manager\n", out)
        self.assertIn("TAVRO COLLECTION MOD MANAGER v0.6.5.1", out)
        self.assertIn("(Timeout in 99 seconds)", out)
        self.assertTrue(os.path.isfile(self.path("config.ini")))

    def test_without_game_the_menu_offers_only_what_needs_no_game(self):
        self.put_tools()
        code, out = self.run_manager(ESCAPE)
        self.assertEqual(code, 1)
        self.assertIn("[UNABLE TO DETECT STEAM PATH]", out)
        menu = out.split("\f")[1]
        rows = [line for line in menu.split("\n") if line.startswith(("  ", "> "))]
        self.assertEqual(rows, ["> Extract Backup ARC Files < ", "  Rebuild ARC File",
                                "  Convert Music For Game [FFMPEG MISSING]", "  Create .MOD To Share",
                                "  Manage MODS.ARC File [TODO]", "  [QUIT]"])
        self.assertIn("(Timeout in 5 seconds)", out)
        for marker in ("extract", "backup", "ogg_music", "mods"):
            self.assertTrue(os.path.isdir(self.path(marker)), marker)

    def test_config_ini_is_rewritten_with_its_comments(self):
        self.put_tools()
        self.write_file("config.ini", "num_menu_items = 40abc\nmine=kept\n")
        self.run_manager(ESCAPE)
        text = self.read_file("config.ini").decode()
        self.assertIn("# Default: 20 / Minimum Value: 5", text)
        self.assertIn("mine=kept", text)
        self.assertIn("num_menu_items=40abc", text)
        self.assertEqual(text.count("\r\n") > 0, IS_WINDOWS_BUILD)

    def test_settings_written_in_the_ansi_code_page_still_name_the_game(self):
        # "caf\xe9" is the ANSI code page's (1252) text of "caf\u00e9"; the Windows build reads
        # it so, and on Linux, where names are bytes, it names a folder with that byte.
        self.put_tools()
        work = os.fsencode(self.work)
        game = os.path.join(work, "café".encode() if IS_WINDOWS_BUILD else b"caf\xe9")
        os.makedirs(os.path.join(game, b"nativeDX11x64", b"arc", b"pc"))
        with open(os.path.join(game, GAME_EXE.encode()), "wb") as f:
            f.write(b"")
        os.makedirs(self.path("music"), exist_ok=True)
        with open(self.path("config.ini"), "wb") as f:
            f.write(b"steam_path=" + work + b"/caf\xe9\nmusic_path=" + work + b"/m\xfcsic\n")
        code, out = self.run_manager(ESCAPE)
        self.assertEqual(code, 1)
        self.assertIn("[QUIT]", out)
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)
        self.assertIn("  Run Game\n", out)

    @unittest.skipIf(IS_WINDOWS_BUILD, "the Linux build reads what Steam records on Linux")
    def test_game_in_a_steam_library_is_found_through_the_home_folder(self):
        self.put_tools()
        home = self.path("home")
        library = self.path("drive", "SteamLibrary")
        self.write_file("home/.steam/steam/steamapps/libraryfolders.vdf",
                        '"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' % library)
        self.write_file("drive/SteamLibrary/steamapps/appmanifest_5170462.acf",
                        '"AppState"\n{\n\t"appid"\t\t"5170462"\n\t"installdir"\t\t"Anthology"\n}\n')
        self.write_file("drive/SteamLibrary/steamapps/common/Anthology/" + GAME_EXE, "")
        os.makedirs(os.path.join(library, "steamapps", "common", "Anthology", "nativeDX11x64"))
        result_code, out = self.run_manager(ESCAPE, env={"HOME": home})
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)
        self.assertIn("  Run Game\n", out)


class RunGame(ModManagerTestCase):
    def test_game_stand_in_is_started_and_waited_for(self):
        self.put_tools()
        self.make_game()
        code, out = self.run_manager(END + UP + ENTER + ESCAPE)
        self.assertEqual(code, 1)
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)
        self.assertIn("> Run Game < ", out)
        self.assertIn(" ... STARTING " + GAME_EXE + " ...\n", out)
        if not IS_WINDOWS_BUILD:
            self.assertIn(" ... STARTING " + GAME_EXE + " ...\nGAME STAND-IN RAN\n ... DONE ... \n", out)
        self.assertIn(" ... DONE ... \nPress any key to continue... (Timeout in 5 seconds)\n", out)

    def test_without_executable_there_is_no_game_and_no_run_row(self):
        self.put_tools()
        self.make_game(with_exe=False)
        code, out = self.run_manager(ESCAPE)
        self.assertIn("[UNABLE TO DETECT STEAM PATH]", out)
        self.assertNotIn("Run Game", out)

    def test_hostile_game_folder_name_runs_nothing_else(self):
        self.put_tools()
        self.make_game()
        hostile = self.path("game $(touch PWNED) & echo PWNED;")
        os.rename(self.path("game"), hostile)
        self.write_file("config.ini", "steam_path=" + hostile + "\n")
        code, out = self.run_manager(END + UP + ENTER + ESCAPE)
        self.assertIn(" ... STARTING " + GAME_EXE + " ...\n", out)
        self.assertNotIn("PWNED\n", out)
        self.assertFalse(os.path.exists(self.path("PWNED")))

    def test_a_game_that_cannot_start_shows_an_error_instead_of_done(self):
        self.put_tools()
        self.make_game()
        exe = self.game_path(GAME_EXE)
        self.write_file("game/" + GAME_EXE, "no program at all")
        os.chmod(exe, stat.S_IRUSR | stat.S_IWUSR)
        code, out = self.run_manager(RUN_GAME + ESCAPE)
        self.assertIn(" ... STARTING " + GAME_EXE + " ...\n\n ERROR: Unable to start the game:\n " +
                      self.game_path() + SEP + GAME_EXE + "\n", out)
        self.assertNotIn(" ... DONE ... ", out)

    @unittest.skipIf(IS_WINDOWS_BUILD, "Linux starts a Windows game through the Steam client")
    def test_a_windows_game_starts_through_the_steam_client_on_the_path(self):
        self.put_tools()
        self.make_game()
        self.write_file("game/" + GAME_EXE, b"MZ\x90\x00" + bytes(60))
        steam_bin = self.path("steam_bin")
        self.write_file("steam_bin/steam", '#!/bin/sh\necho "$@" > "%s"\n' % self.path("steam_called"))
        os.chmod(os.path.join(steam_bin, "steam"), stat.S_IRWXU)
        code, out = self.run_manager(RUN_GAME + ESCAPE, env={"PATH": steam_bin})
        self.assertEqual(self.read_file("steam_called"), b"-applaunch 5170462\n")
        self.assertIn(" ... STARTING " + GAME_EXE + " ...\n ... DONE ... \n", out)

        code, out = self.run_manager(RUN_GAME + ESCAPE, env={"PATH": self.path("nothing here")})
        self.assertIn(" ... STARTING " + GAME_EXE + " ...\n\n ERROR: Unable to start the game through Steam:\n"
                      " the Steam client \"steam\" is not on the PATH.\n", out)
        self.assertNotIn(" ... DONE ... ", out)


if __name__ == "__main__":
    unittest.main()
