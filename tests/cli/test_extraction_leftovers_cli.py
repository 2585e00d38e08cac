"""What a stopped tessary leaves, through the real program: the next extraction into the same
folder removes the hidden new files (".<name>.<process>.<n>.new") of runs whose process no
longer runs one of the project's programs (the number of a stopped run may since have been given
to another program), where the name is one it writes there (an entry, a side file of any
converter, the file-order text beside the archive), and says how many in one line. It keeps the
".old" files (side files a stopped run set aside), the new files of a running program of the
project, names of any other form and names it does not write, and every folder it does not write
into."""
import os
import shutil
import unittest

from cli_support import IS_WINDOWS_BUILD, program_path, run_program, start_other_program
from manager_support import start_waiting_manager
from test_arc_tool_cli import TessaryTestCase, build_archive
from test_arc_tool_limits_cli import NATIVE
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture

DEAD = 4999999  # above the largest process number Linux gives, and no Windows process number


def removed_line(count):
    if count == 1:
        return "Removed 1 hidden .new file that a stopped run of tessary left unfinished.\n"
    return "Removed %d hidden .new files that stopped runs of tessary left unfinished.\n" % count


def hidden_files(root, ending):
    found = []
    for parent, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(parent, name), root).replace(os.sep, "/")
                  for name in names if name.startswith(".") and name.endswith(ending)]
    return sorted(found)


class LeftoversOfStoppedRuns(TessaryTestCase):
    def test_the_next_extraction_removes_what_dead_runs_left_of_its_own_names(self):
        self.write_file("a.arc", build_archive([("e", 1, b"entry", 5), ("sub\\t", TEX_HASH, b"TEX?", 4)]))
        leftovers = [  # each: an entry, a side file of some converter (switch or not), the file-order text
            "a/.e.00000001.%d.0.new" % DEAD, "a/.e.00000001.xml.%d.1.new" % DEAD, "a/sub/.t.tex.%d.2.new" % DEAD,
            "a/sub/.t.dds.%d.3.new" % (DEAD - 1), "a/sub/.t-ext.tga.%d.4.new" % DEAD, "a/sub/.t.txt.%d.5.new" % DEAD,
            "a/sub/.t.mod.txt.%d.6.new" % DEAD, ".a.arc.txt.%d.7.new" % DEAD,
        ]
        kept = [
            "a/sub/.t.dds.%d.8.old" % DEAD,  # a side file a stopped run set aside
            ".a.arc.%d.9.new" % DEAD, ".a.arc.verbose.txt.%d.10.new" % DEAD,  # names the extraction does not write
            "a/.other.00000001.%d.11.new" % DEAD,
            "a/.e.00000001.12a.4.new", "a/.e.00000001.4.new", "a/e.00000001.1.2.new", "a/.e.00000001.1.2.new.bak",
            "a/.e.00000001..2.new", "a/..e.00000001.%d.0.new" % DEAD,  # other forms
            "a/unused/.e.00000001.%d.0.new" % DEAD, "b/.e.00000001.%d.0.new" % DEAD,  # folders it does not write into
        ]
        # The number of a stopped run may since have been given to a process of another program.
        leftovers.append("a/sub/.t.tex.%d.13.new" % start_other_program(self))
        # A program of this project that runs may be writing its file.
        kept.append("a/sub/.t.tex.%d.16.new" % start_waiting_manager(self, self.path("other_manager")))
        for name in leftovers + kept:
            self.write_file(name, b"left: " + name.encode())
        os.makedirs(self.path("a", ".e.00000001.%d.14.new" % DEAD))
        if not IS_WINDOWS_BUILD:
            os.symlink(self.path("b", ".e.00000001.%d.0.new" % DEAD), self.path("a", ".e.00000001.%d.15.new" % DEAD))

        out = self.run_tool("-x", "-pc", "-dd", "-txt", "a.arc", code=0)
        self.assertEqual(out.count("Removed"), 1, out)
        self.assertIn(removed_line(len(leftovers)), out)
        self.assertIn("Extracted 2 files.", out)
        for name in leftovers:
            self.assertFalse(self.exists(name), name)
        for name in kept:
            self.assertEqual(self.read_file(name), b"left: " + name.encode(), name)
        self.assertTrue(os.path.isdir(self.path("a", ".e.00000001.%d.14.new" % DEAD)))
        if not IS_WINDOWS_BUILD:
            self.assertTrue(os.path.islink(self.path("a", ".e.00000001.%d.15.new" % DEAD)))

        # Nothing more to remove: no line.
        self.assertNotIn("Removed", self.run_tool("-x", "-pc", "-dd", "-txt", "a.arc", code=0))


@unittest.skipUnless(NATIVE and shutil.which("strace"), "strace stops the Linux program part-way")
class AKilledExtraction(TessaryTestCase):
    COUNT = 40

    def extract(self, version, wrapper=()):
        textures = [re6_texture(64, 64, 1, 19, pattern(2048, i + version), False) for i in range(self.COUNT)]
        self.write_file("a.arc", build_archive([("t%02d" % i, TEX_HASH, tex, len(tex))
                                                for i, tex in enumerate(textures)]))
        command = [*wrapper, program_path("tessary"), "-x", "-pc", "-dd", "-tex", "-txt", "a.arc"]
        result = run_program(command[0], command[1:], cwd=self.work)
        return result.stdout.decode("latin-1").replace("\r\n", "\n")

    def test_the_next_extraction_leaves_no_hidden_new_file_and_keeps_the_old_ones(self):
        self.extract(1)
        earlier = {name: self.read_file("a/" + name) for name in ("t00.dds", "t00.tex")}
        shutil.copytree(self.path("a"), self.path("earlier"))
        traced = self.path("trace.txt")
        self.extract(2, ["strace", "-f", "-qq", "-o", traced, "-e", "trace=rename,renameat,renameat2"])
        with open(traced) as f:
            calls = [line.split(None, 1)[1].split("(", 1)[0] for line in f]
        # Killed as it puts the first texture in place: log.txt is in place, the old image set
        # aside and the old entry given a second name; every new file of the run waits under
        # its hidden name.
        third = calls[2]
        shutil.rmtree(self.path("a"))
        shutil.copytree(self.path("earlier"), self.path("a"))
        self.extract(2, ["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=rename,renameat,renameat2",
                         "-e", "inject=%s:signal=KILL:when=%d" % (third, calls[:3].count(third))])
        left = hidden_files(self.work, ".new")
        # Each texture's entry and image (its info text holds the same bytes, and is not written).
        self.assertGreaterEqual(len(left), 2 * self.COUNT, left)
        old = hidden_files(self.work, ".old")
        self.assertEqual([name.split(".")[1] for name in old], ["t00", "t00"], old)
        kept = {name: self.read_file(name) for name in old}
        self.assertEqual(sorted(kept.values()), sorted(earlier.values()))

        out = self.extract(2)
        self.assertIn(removed_line(len(left)), out)
        self.assertEqual(hidden_files(self.work, ".new"), [])
        self.assertEqual({name: self.read_file(name) for name in hidden_files(self.work, ".old")}, kept)
        self.assertIn("Extracted %d files." % self.COUNT, out)

if __name__ == "__main__":
    unittest.main()
