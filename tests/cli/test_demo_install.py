"""The demo install of the README: laid out by scripts/make_demo.py, started like a user would."""
import json
import os
import subprocess
import sys
import unittest

from cli_support import BIN_DIR, IS_WINDOWS_BUILD, WorkFolderTestCase, run_program

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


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


if __name__ == "__main__":
    unittest.main()
