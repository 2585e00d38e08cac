"""The real tavrocModManager packing MOD_FOLDER into a .MOD zip with the real 7-Zip."""
import json
import os
import re
import select
import shutil
import subprocess
import termios
import time
import unittest
import zipfile

from cli_support import IS_WINDOWS_BUILD
from manager_support import DOWN, ENTER, ESCAPE, ModManagerTestCase

# Without a game folder "Create .MOD To Share" is the fourth row after the start row.
CREATE_MOD = DOWN * 3 + ENTER
SEVEN_ZIP = shutil.which("7za")
NEEDS_7ZA = unittest.skipIf(IS_WINDOWS_BUILD or not SEVEN_ZIP,
                            "needs 7-Zip's console archiver for this build (there is no Windows 7za under wine)")

GAME_FILES = {
    "BrimselVsArdanexArenaAnthology.exe": "91fba7ca712bda2da51c2f91e85a09fe",
    "nativeDX11x64\\arc\\pc\\chr_main.arc": "0cc175b9c0f1b6a831c399e269772661",
    "nativeDX11x64\\arc\\pc\\stage01.arc": "92eb5ffee6ae2fec3ad71c777531578f",
    "nativeDX11x64\\sound\\bgm\\tavro2\\wav\\bgm_01.sngw": "4a8a08f09d37b73795649038408b5f33",
}


class ModPackageTestCase(ModManagerTestCase):
    def setUp(self):
        super().setUp()
        real_7za = not IS_WINDOWS_BUILD and SEVEN_ZIP
        self.put_tools(skip=("7za", "tavroc_files.json") if real_7za else ("tavroc_files.json",))
        if real_7za:
            os.symlink(SEVEN_ZIP, self.path("tools", "7za"))
        listing = {key: {"md5": md5, "size": 1} for key, md5 in GAME_FILES.items()}
        self.write_file("tools/tavroc_files.json", json.dumps(listing, indent=3))

    def run_manager(self, keys):
        code, out = super().run_manager(keys)
        self.assertEqual(code, 1)
        return out

    def package(self, name):
        path = self.path("mods", name)
        self.assertTrue(os.path.isfile(path), "no package " + name + " in " + str(os.listdir(self.path("mods"))))
        with zipfile.ZipFile(path) as package:
            return {info.filename: package.read(info) for info in package.infolist() if not info.is_dir()}


class CreateMod(ModPackageTestCase):
    @NEEDS_7ZA
    def test_package_holds_the_description_and_each_file_at_its_game_path(self):
        mod = {"CHR_MAIN.arc": os.urandom(70000), "bgm_01.sngw": b"\x00song\xff" * 999, "readme.txt": b"read me\r\n"}
        for name, data in mod.items():
            self.write_file("MOD_FOLDER/" + name, data)
        self.write_file("MOD_FOLDER/folder.info", "marker")

        out = self.run_manager(CREATE_MOD + ENTER + "Jane Doe\nBig Mod\nIt changes things\n".encode())
        self.assertIn(" CHR_MAIN.arc -> nativeDX11x64\\arc\\pc\\chr_main.arc\n", out)
        self.assertIn(" bgm_01.sngw -> nativeDX11x64\\sound\\bgm\\tavro2\\wav\\bgm_01.sngw\n", out)
        self.assertIn(" readme.txt  [NOT FOUND]\n", out)
        self.assertIn("Enter Author Name: Enter Mod Name: Enter Mod Description:  ... CREATING MODFILE: "
                      "Jane Doe - Big Mod.MOD ... \n ... DONE ... \n", out)
        self.assertFalse(os.path.exists(self.path("modtmpfolder")))

        files = self.package("Jane Doe - Big Mod.MOD")
        self.assertEqual(set(files), {"tavrocmm.json", "nativeDX11x64/arc/pc/chr_main.arc",
                                      "nativeDX11x64/sound/bgm/tavro2/wav/bgm_01.sngw", "readme.txt"})
        self.assertEqual(files["nativeDX11x64/arc/pc/chr_main.arc"], mod["CHR_MAIN.arc"])
        self.assertEqual(files["nativeDX11x64/sound/bgm/tavro2/wav/bgm_01.sngw"], mod["bgm_01.sngw"])
        self.assertEqual(files["readme.txt"], mod["readme.txt"])

        description = files["tavrocmm.json"]
        targets = json.loads(description)["files"]
        self.assertEqual(sorted(targets), ["nativeDX11x64\\arc\\pc\\chr_main.arc",
                                           "nativeDX11x64\\sound\\bgm\\tavro2\\wav\\bgm_01.sngw", "readme.txt"])
        expected = ("{\r\n"
                    '    "author": "Jane Doe",\r\n'
                    '    "date": "Oct 17 2024",\r\n'
                    '    "description": "It changes things",\r\n'
                    '    "files": [\r\n'
                    + ",\r\n".join("        " + json.dumps(target) for target in targets) + "\r\n"
                    "    ],\r\n"
                    '    "mod_name": "Big Mod"\r\n'
                    "}")
        self.assertEqual(description.decode(), expected)
        self.assertEqual(sorted(os.listdir(self.path("MOD_FOLDER"))), ["CHR_MAIN.arc", "bgm_01.sngw", "folder.info",
                                                                        "readme.txt"])

    @NEEDS_7ZA
    def test_three_empty_answers_and_a_mod_file_named_like_the_description(self):
        self.write_file("MOD_FOLDER/tavrocmm.json", "the mod's own file")
        out = self.run_manager(CREATE_MOD + ENTER + b"\n\n\n")
        self.assertIn(" tavrocmm.json  [NOT FOUND]\n", out)
        self.assertIn(" ... CREATING MODFILE:  - .MOD ... \n", out)
        files = self.package(" - .MOD")
        self.assertEqual(list(files), ["tavrocmm.json"])
        self.assertEqual(json.loads(files["tavrocmm.json"]),
                         {"author": "", "date": "Oct 17 2024", "description": "", "files": ["tavrocmm.json"],
                          "mod_name": ""})

    @NEEDS_7ZA
    def test_packing_again_under_the_same_name_replaces_the_earlier_package(self):
        self.write_file("MOD_FOLDER/stage01.arc", b"first")
        self.write_file("MOD_FOLDER/old.txt", b"only in the first package")
        self.run_manager(CREATE_MOD + ENTER + b"me\nmod\n\n")
        os.remove(self.path("MOD_FOLDER", "old.txt"))
        self.write_file("MOD_FOLDER/stage01.arc", b"second")
        self.run_manager(CREATE_MOD + ENTER + b"me\nmod\n\n")
        files = self.package("me - mod.MOD")
        self.assertEqual(sorted(files), ["nativeDX11x64/arc/pc/stage01.arc", "tavrocmm.json"])
        self.assertEqual(files["nativeDX11x64/arc/pc/stage01.arc"], b"second")
        self.assertEqual(sorted(os.listdir(self.path("mods"))), ["MOD FILES WILL GO HERE.info", "me - mod.MOD"])

    @NEEDS_7ZA
    def test_reserved_characters_leave_the_package_name_but_not_the_description(self):
        self.write_file("MOD_FOLDER/stage01.arc", b"stage")
        self.run_manager(CREATE_MOD + ENTER + "AC/DC: x\nM*d?\nd\n".encode())
        files = self.package("AC_DC_ x - M_d_.MOD")
        self.assertEqual(files["nativeDX11x64/arc/pc/stage01.arc"], b"stage")
        description = json.loads(files["tavrocmm.json"])
        self.assertEqual((description["author"], description["mod_name"]), ("AC/DC: x", "M*d?"))

    def test_two_files_for_one_game_path_are_named_and_nothing_is_packed(self):
        # "01.arc" is found inside "stage01.arc": both would go to that archive's path.
        self.write_file("MOD_FOLDER/stage01.arc", os.urandom(5000))
        self.write_file("MOD_FOLDER/01.arc", b"01")
        out = self.run_manager(CREATE_MOD + ENTER + b"me\nmod\n\n")
        stage = "nativeDX11x64\\arc\\pc\\stage01.arc"
        self.assertIn(" stage01.arc -> " + stage + "\n", out)
        self.assertIn(" 01.arc -> " + stage + "\n", out)
        clash = re.search(r"\n !!! THESE FILES GO TO ONE PATH, SO NO MOD CAN BE CREATED: !!!\n (.*) -> (.*)\n"
                          r" Leave one file for each path in 'MOD_FOLDER' \(a name also matches longer names\)\n", out)
        self.assertIsNotNone(clash, out)
        self.assertIn(clash.group(1), ("stage01.arc and 01.arc", "01.arc and stage01.arc"))
        self.assertEqual(clash.group(2), stage)
        self.assertNotIn("Create Mod", out)
        self.assertNotIn("Enter Author Name: ", out)
        self.assertEqual([name for name in os.listdir(self.path("mods")) if name != "MOD FILES WILL GO HERE.info"], [])
        self.assertFalse(os.path.exists(self.path("modtmpfolder")))

    def test_empty_mod_folder_explains_what_to_do(self):
        out = self.run_manager(CREATE_MOD)
        self.assertIn(" No files found in found in 'MOD_FOLDER'\n"
                      " Place any files that you want to be in your mod in the folder\n", out)
        self.assertTrue(os.path.isdir(self.path("MOD_FOLDER")))

    def test_unreadable_game_file_list_ends_the_feature(self):
        self.write_file("MOD_FOLDER/stage01.arc", b"stage")
        self.write_file("tools/tavroc_files.json", "{ not json")
        sep = "\\" if IS_WINDOWS_BUILD else "/"
        out = self.run_manager(CREATE_MOD)
        self.assertIn(" Error loading JSON file: \n tools" + sep + "tavroc_files.json\n", out)
        self.assertNotIn("Create Mod", out)

    def test_back_packs_nothing(self):
        self.write_file("MOD_FOLDER/stage01.arc", b"stage")
        out = self.run_manager(CREATE_MOD + DOWN + ENTER)
        self.assertIn(" stage01.arc -> nativeDX11x64\\arc\\pc\\stage01.arc\n", out)
        self.assertNotIn("Enter Author Name: ", out)
        self.assertEqual([name for name in os.listdir(self.path("mods")) if name.endswith(".MOD")], [])
        self.assertFalse(os.path.exists(self.path("modtmpfolder")))


@unittest.skipIf(IS_WINDOWS_BUILD, "a pseudo-terminal of Linux")
class TerminalPrompts(ModPackageTestCase):
    """The manager on a real pseudo-terminal, as a player types into it."""

    def start_on_terminal(self):
        master, slave = os.openpty()
        self.terminal = master
        self.shown = b""
        self.process = subprocess.Popen([self.manager], cwd=self.work, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True)
        os.close(slave)
        self.addCleanup(os.close, master)
        self.addCleanup(lambda: self.process.poll() is None and self.process.kill())

    def wait_for(self, text, seconds=10):
        """Reads the terminal until it has shown text; returns what it showed before the text."""
        deadline = time.monotonic() + seconds
        while text not in self.shown:
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, "the terminal never showed %r; it showed %r" % (text, self.shown[-600:]))
            if select.select([self.terminal], [], [], left)[0]:
                try:
                    self.shown += os.read(self.terminal, 4096)
                except OSError:  # the program has ended
                    break
        self.assertIn(text, self.shown)
        before, self.shown = self.shown.split(text, 1)
        return before

    def type(self, keys):
        os.write(self.terminal, keys)

    def type_line(self, keys, seconds=10):
        """Types an answer once the program reads whole lines: what is typed before then is taken
        without echo, as on any terminal."""
        deadline = time.monotonic() + seconds
        while not termios.tcgetattr(self.terminal)[3] & termios.ICANON:
            self.assertGreater(deadline - time.monotonic(), 0, "the program never read a line")
            time.sleep(0.01)
        self.type(keys)

    @NEEDS_7ZA
    def test_prompts_show_what_is_typed_and_backspace_takes_a_letter_back(self):
        self.write_file("MOD_FOLDER/stage01.arc", b"stage")
        self.start_on_terminal()
        self.wait_for(b"[QUIT]")
        self.type(b"\x1b[B" * 3 + b"\r")  # the arrow keys as the terminal sends them
        self.wait_for(b"Create Mod")
        self.type(b"\r")
        self.wait_for(b"Enter Author Name: ")
        self.type_line(b"Jx\x7fo\r")  # Backspace as the terminal sends it
        self.assertIn(b"Jx\b \bo", self.wait_for(b"Enter Mod Name: "))
        self.type_line(b"Big Mod\r")
        self.wait_for(b"Big Mod")
        self.wait_for(b"Enter Mod Description: ")
        self.type_line(b"d\r")
        self.wait_for(b" ... DONE ... ")
        # Back in key mode: one key ends the wait at once, without Enter.
        self.type(b"x")
        self.wait_for(b"[QUIT]", seconds=3)
        self.type(b"\x1b")
        self.wait_for(b"Thank you")
        self.type(b"x")
        self.assertEqual(self.process.wait(timeout=10), 1)
        self.assertEqual(json.loads(self.package("Jo - Big Mod.MOD")["tavrocmm.json"])["author"], "Jo")


if __name__ == "__main__":
    unittest.main()
