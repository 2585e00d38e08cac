"""The demo install of the README: laid out by scripts/make_demo.py, started like a user would."""
import json
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

from cli_support import BIN_DIR, IS_WINDOWS_BUILD, WorkFolderTestCase, import_pillow, run_program
from manager_support import DOWN, END, ENTER, ESCAPE, UP
from test_arc_tool_cli import entry_bytes, parse_archive

Image = import_pillow(required=True)  # python3-pil

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# The README's worked example: this game's texture table, every converter that reads its
# archives, and version 7 when packing.
UNPACK = ["-x", "-pc", "-txt", "-utavro3", "-tex", "-xfs", "-lot"]
PACK = ["-c", "-pc", "-txt", "-v", "7", "-utavro3", "-tex", "-xfs", "-lot"]


@unittest.skipIf(IS_WINDOWS_BUILD, "the demo install is laid out from the native build")
class DemoInstall(WorkFolderTestCase):
    def setUp(self):
        super().setUp()
        self.demo = self.path("demo")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_demo.py"), "--bin", BIN_DIR,
                        "--out", self.demo], check=True)

    def test_manager_starts_with_the_game_found(self):
        result = run_program(os.path.join(self.demo, "tavrocModManager"), cwd=self.demo, stdin=b"\x1b")
        out = result.stdout.decode()
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("[UNABLE TO DETECT STEAM PATH]", out)
        for row in ("Extract Steam ARC File", "Convert Music For Game [music/]", "Run Game"):
            self.assertIn(row, out)

    def test_game_file_list_names_the_demo_game_files(self):
        with open(os.path.join(ROOT, "data", "tavroc_files.json"), "rb") as f:
            listed = set(json.loads(f.read().decode()))
        present = {name.replace("/", "\\") for name in self.tree("demo/game")}
        self.assertEqual(listed, present)

    def test_readme_lies_beside_the_manager_and_the_archive_tools(self):
        with open(os.path.join(ROOT, "README.md"), "rb") as f:
            readme = f.read()
        for folder in ("demo", "demo/tools"):
            self.assertEqual(self.read_file(folder + "/README.md"), readme)

    def test_every_archive_unpacks_to_side_files_and_packs_back_to_the_same_entries(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for switches, name in ((UNPACK, "stage01.arc"), (PACK, "stage01")):
            command = "tessary " + " ".join(switches) + " " + name
            self.assertTrue(command in readme, "the README's worked example lacks " + command)

        tessary = os.path.join(self.demo, "tools", "tessary")
        archives = self.path("demo", "game", "nativeDX11x64", "arc", "pc")
        names = sorted(n[:-4] for n in os.listdir(archives) if n.endswith(".arc"))
        self.assertEqual(len(names), 5)
        converted = {"dds": 0, "xfs": 0, "lot": 0}
        for name in names:
            with self.subTest(archive=name):
                work = self.path("mod", name)
                os.makedirs(work)
                shutil.copy(os.path.join(archives, name + ".arc"), work)
                result = run_program(tessary, UNPACK + [name + ".arc"], cwd=work)
                self.assertEqual(result.returncode, 0, result.stdout)
                files = self.tree("mod/%s/%s" % (name, name))
                for path, data in files.items():
                    if path.endswith(".tex"):
                        self.assert_dds_shows_the_texture(os.path.join(work, name), files, path[:-4])
                        converted["dds"] += 1
                    elif data[:4] == b"XFS\0":
                        self.assertIn(path + ".txt", files)
                        self.assertIn(b"<class ", files[path + ".xml"])
                        converted["xfs"] += 1
                    elif data[:4] == b"lot\0":
                        self.assertTrue(files[path + ".txt"].startswith(b"LOT (v1)\r\n"))
                        converted["lot"] += 1

                original = os.path.join(work, name + ".original")
                os.rename(os.path.join(work, name + ".arc"), original)
                result = run_program(tessary, PACK + [name], cwd=work)
                self.assertEqual(result.returncode, 0, result.stdout)
                with open(original, "rb") as f:
                    before = parse_archive(f.read())
                with open(os.path.join(work, name + ".arc"), "rb") as f:
                    after = parse_archive(f.read())
                self.assertEqual(after["version"], 7)
                self.assertEqual(entries(after), entries(before))
        self.assertEqual(converted, {"dds": 5, "xfs": 1, "lot": 2})

    def assert_dds_shows_the_texture(self, folder, files, base):
        """The DDS opens in Pillow with the size that the texture's info text gives."""
        info = dict(line.split("=", 1) for line in files[base + ".txt"].decode().split("\r\n") if "=" in line)
        with Image.open(os.path.join(folder, *base.split("/")) + ".dds") as image:
            self.assertEqual(image.size, (int(info["Width"]), int(info["Height"])))
            self.assertGreater(len(set(image.convert("RGBA").getdata())), 1)  # a picture, not one colour


# The keys of the README's first session. With a backup in place, "Restore Backup Files" stands
# two rows above "[QUIT]".
CREATE_FIRST_BACKUP = END + UP + UP + ENTER + ENTER  # "Create Backup Files [BACKUP NOT FOUND]"
EXTRACT_STEAM = ENTER
REBUILD = DOWN + DOWN + ENTER
RESTORE_ALL_ARCHIVES = END + UP + UP + ENTER + DOWN + DOWN + ENTER
CREATE_MOD = END + UP + UP + UP + UP + UP + ENTER + ENTER  # the list of files, then "Create Mod"


@unittest.skipIf(IS_WINDOWS_BUILD, "the demo install is laid out from the native build")
class FirstSession(WorkFolderTestCase):
    """The README's first session in the manager, step by step on the demo install: every
    command it gives works as it says, and the edits reach the game and the package."""

    def setUp(self):
        super().setUp()
        self.demo = self.path("demo")
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_demo.py"), "--bin", BIN_DIR,
                        "--out", self.demo], check=True)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.session = readme[readme.index("## A first session in the manager"):readme.index("## Worked example")]

    def manager(self, keys, typed=b""):
        result = run_program(os.path.join(self.demo, "tavrocModManager"), cwd=self.demo, stdin=keys + typed + ESCAPE)
        return result.stdout.decode("utf-8", "replace")

    def shell(self, folder, command):
        """Runs a command line of the README in a folder of the demo, as a user would type it."""
        self.assertIn(command, self.session)
        result = subprocess.run(["sh", "-c", command], cwd=self.path(*folder.split("/")),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        return result.stdout.decode("utf-8", "replace")

    @staticmethod
    def row_keys(out, heading, label):
        """The DOWN keys from the first row of the menu under a heading to the row of a label."""
        rows = []
        for line in out[out.index(heading):].split("\n")[2:]:
            rows.append(line[2:].rstrip(" <"))
            if "[BACK]" in line:
                break
        return DOWN * next(i for i, row in enumerate(rows) if row.startswith(label))

    def game_archive(self, stem):
        with open(os.path.join(self.demo, "game", "nativeDX11x64", "arc", "pc", stem + ".arc"), "rb") as f:
            return f.read()

    def test_the_first_session_runs_as_the_readme_tells(self):
        self.assertIn(" ... DONE ...", self.manager(CREATE_FIRST_BACKUP))
        originals = {stem: self.game_archive(stem) for stem in ("stage01", "chara_brimsel")}
        self.assertEqual(self.read_file("demo/backup/arc/stage01.arc"), originals["stage01"])

        # Extract both archives; the second stands further down the list.
        self.assertIn(" ... DONE ...", self.manager(EXTRACT_STEAM + ENTER))
        listing = self.manager(EXTRACT_STEAM + ESCAPE)
        out = self.manager(EXTRACT_STEAM + self.row_keys(listing, "SELECT ARC FILE TO EXTRACT", "chara_brimsel.arc")
                           + ENTER)
        self.assertIn(" ... DONE ...", out)
        self.assertTrue(self.exists("demo/extract/stage01/bin/stage01.19DDF06A/FLOOR.BIN"))

        harbour, message = "demo/extract/stage01/stage/harbour", "demo/extract/chara_brimsel/chara/brimsel/message"
        self.shell(harbour, "cp floor.241F5DEB floor.tex && ../../../../tools/tessary floor.tex")
        self.assertIn(b"DDSFormat=DXT1", self.read_file(harbour + "/floor.txt"))
        self.shell(harbour, "cd ../../../chara_brimsel/chara/brimsel/message")
        self.shell(message, "cp win_quote.242BB29A win_quote.gmd && ../../../../../tools/tessary win_quote.gmd")
        text = self.read_file(message + "/win_quote.txt")
        self.assertIn(b"\r\nTEXT0000=The harbour was mine before you came.\r\n", text)

        # The edits: new words for the first message, and new texels for the first block of the floor.
        self.write_file(message + "/win_quote.txt", text.replace(b"was mine before you came", b"is mine again"))
        dds = bytearray(self.read_file(harbour + "/floor.dds"))
        dds[128:132] = b"\x00\xf8\x1f\x00"  # red and blue end points: a DXT1 block all the same
        self.write_file(harbour + "/floor.dds", bytes(dds))
        self.assertIn("Recreated win_quote.gmd from text file.",
                      self.shell(message, "../../../../../tools/tessary win_quote.txt"))
        self.shell(message, "mv win_quote.gmd win_quote.242BB29A")
        self.shell(message, "cd ../../../../stage01/stage/harbour")
        self.assertIn("Updated floor.tex with DDS image data.", self.shell(harbour, "../../../../tools/tessary floor.dds"))
        self.shell(harbour, "mv floor.tex floor.241F5DEB")

        # Rebuild each archive and copy it into the game.
        for stem in ("stage01", "chara_brimsel"):
            listing = self.manager(REBUILD + ESCAPE)
            out = self.manager(REBUILD + self.row_keys(listing, "SELECT FOLDER TO TURN INTO ARC", stem) + ENTER + ENTER)
            self.assertIn("Copy to Steam", out)
            self.assertIn(" ... DONE ...", out)
            self.assertEqual(self.game_archive(stem), self.read_file("demo/extract/%s.arc" % stem))
        entries_now = {e["name"]: entry_bytes(e) for e in parse_archive(self.game_archive("chara_brimsel"))["entries"]}
        self.assertIn(b"The harbour is mine again.\0", entries_now["chara\\brimsel\\message\\win_quote"])
        floors = [{e["name"]: entry_bytes(e) for e in parse_archive(data)["entries"]}["stage\\harbour\\floor"]
                  for data in (self.game_archive("stage01"), originals["stage01"])]
        self.assertEqual(floors[0], self.read_file(harbour + "/floor.241F5DEB"))
        self.assertNotEqual(floors[0], floors[1])

        # The package, then the game's own archives back.
        self.assertIn("mkdir -p MOD_FOLDER && cp extract/stage01.arc MOD_FOLDER/", self.session)
        self.shell("demo", "mkdir -p MOD_FOLDER && cp extract/stage01.arc MOD_FOLDER/")
        out = self.manager(CREATE_MOD, b"Newcomer\nHarbour planks\nNew planks for the harbour\n")
        self.assertIn("stage01.arc -> nativeDX11x64\\arc\\pc\\stage01.arc", out)
        with zipfile.ZipFile(self.path("demo", "mods", "Newcomer - Harbour planks.MOD")) as package:
            self.assertEqual(package.read("nativeDX11x64/arc/pc/stage01.arc"), self.read_file("demo/extract/stage01.arc"))
            self.assertEqual(json.loads(package.read("tavrocmm.json"))["date"], "Oct 17 2024")
        self.assertIn(" ... DONE ...", self.manager(RESTORE_ALL_ARCHIVES))
        for stem, data in originals.items():
            self.assertEqual(self.game_archive(stem), data)


def entries(archive):
    """(name, type hash, bytes) of every entry, in archive order."""
    return [(e["name"], e["hash"], entry_bytes(e)) for e in archive["entries"]]


if __name__ == "__main__":
    unittest.main()
