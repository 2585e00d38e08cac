"""The real tavrocModManager driven by keys on standard input."""
import os
import unittest

from cli_support import IS_WINDOWS_BUILD
from manager_support import ENTER, ESCAPE, GAME_EXE, SEP, UP, END, ModManagerTestCase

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


if __name__ == "__main__":
    unittest.main()
