"""The demo install of the README: laid out by scripts/make_demo.py, started like a user would."""
import json
import os
import shutil
import subprocess
import sys
import unittest

from cli_support import BIN_DIR, IS_WINDOWS_BUILD, WorkFolderTestCase, import_pillow, run_program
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


def entries(archive):
    """(name, type hash, bytes) of every entry, in archive order."""
    return [(e["name"], e["hash"], entry_bytes(e)) for e in archive["entries"]]


if __name__ == "__main__":
    unittest.main()
