"""An extracted entry and its side files never disagree, through the real tessary: after an
extraction over an earlier one that fails, or is killed at any rename, while it puts a resource's
entry and side files in place, packing the folder gives each resource as the entry beside its side
files stands, old or new: rebuilt from side files of its own, or taken as it is. It is never
rebuilt from side files of the other version.

Each resource has two versions whose side files tell them apart: a pc texture (another size and
type), an XFS (another structure) and an xbox texture (another image and header bytes, the same
info text)."""
import os
import shutil
import subprocess
import struct
import unittest

from cli_support import IS_WINDOWS_BUILD, file_size_limit, program_path, run_program
from test_arc_tool_cli import TessaryTestCase, build_archive, entry_bytes, parse_archive
from test_arc_tool_limits_cli import NATIVE
from test_extraction_units_cli import mount_bind
from test_tex_dds_converter_cli import TEX_HASH, pattern, re6_texture
from test_xfs_converter_cli import F32, STRING, U32, build_xfs, sample_xfs


def xbox_dxt1_texture(seed, header_extra):
    """A one-level RE5 xbox texture of 256 x 128 DXT1 texels (any bytes are DXT1 blocks), whose
    TGA is eight times its size."""
    header = (b"\x00XET" + struct.pack(">I", 0x01020304) + b"\x01" + header_extra
              + struct.pack(">HHIIfffII", 256, 128, 7, 0x52, 1.0, 2.0, 3.0, 9, 44))
    return header + bytes((i * 31 + seed * 101 + i // 7) & 0xFF for i in range(16384))


def wider_xfs():
    structs = [(0x0BADF00D, [("speed", U32), ("label", STRING), ("items", F32), ("extra", U32)])]
    values = (struct.pack("<II", 1, 9) + struct.pack("<I", 1) + b"hey\0" + struct.pack("<Ifff", 3, 1.5, -0.25, 8.0)
              + struct.pack("<II", 1, 99))
    return build_xfs(structs, values)


class Kind:
    def __init__(self, label, platform, options, entry, hash_, versions, side_files):
        self.label = label
        self.platform = platform
        self.options = [platform, "-dd", *options]
        self.entry = entry  # the entry's name in the archive
        self.file = "a/" + entry + (".tex" if hash_ == TEX_HASH else ".%08X" % hash_)
        self.hash = hash_
        self.versions = versions  # the entry's bytes in the earlier and the later archive
        self.side_files = ["a/" + name for name in side_files]

    def archive(self, version):
        data = self.versions[version]
        return build_archive([(self.entry, self.hash, data, len(data))], self.platform)


KINDS = [
    Kind("pc texture", "-pc", ["-tex"], "floor", TEX_HASH,
         [re6_texture(64, 64, 1, 19, pattern(2048, 1), False),
          re6_texture(128, 64, 1, 23, pattern(8192, 2), False, block=16, uint1=0x0A0B0C0D,
                      bytes_=(0x44, 0x55, 0x66))],
         ["floor.dds", "floor.txt"]),
    Kind("XFS", "-pc", ["-xfs"], "x", 1, [sample_xfs(7), wider_xfs()], ["x.00000001.txt", "x.00000001.xml"]),
    Kind("xbox texture", "-xbox", ["-tex", "-texre5"], "t", TEX_HASH,
         [xbox_dxt1_texture(1, b"\x11\x22\x33"), xbox_dxt1_texture(2, b"\x44\x55\x66")], ["t.tga", "t.txt"]),
]


class ExtractionTestCase(TessaryTestCase):
    def extract(self, kind, version, folder=".", preexec_fn=None, wrapper=()):
        """Extracts the version's archive (over what the folder holds), with the wrapper program
        before tessary if one is given; returns the output."""
        self.write_file(folder + "/a.arc", kind.archive(version))
        command = [*wrapper, program_path("tessary"), "-x", *kind.options, "-txt", "a.arc"]
        result = run_program(command[0], command[1:], cwd=self.path(folder), preexec_fn=preexec_fn)
        return result.stdout.decode("latin-1")

    def packed(self, kind, folder="."):
        """Packs the folder a; returns the output and the entry that the archive holds."""
        args = ["-c", *kind.options, "-nocomp", "-txt", "a"]
        out = run_program(program_path("tessary"), args, cwd=self.path(folder)).stdout.decode("latin-1")
        entries = parse_archive(self.read_file(folder + "/a.arc"), kind.platform)["entries"]
        return out, entry_bytes(entries[0])

    def earlier_extraction(self, kind):
        """In a fresh work folder: the earlier version extracted into a, and what packing gives
        after a whole extraction of each version (the entry rebuilt from its own side files), each
        in a folder of its own (whole0/a, whole1/a)."""
        self.setUp()
        whole = []
        for version in (0, 1):
            folder = "whole%d" % version
            os.makedirs(self.path(folder))
            self.extract(kind, version, folder)
            whole.append(self.packed(kind, folder)[1])
        self.extract(kind, 0)
        return whole

    def assert_packs_as_it_stands(self, kind, whole, out, context=""):
        """The entry in the folder is the version the run told as written (else the earlier one),
        and packing gives it rebuilt from its own side files or as it is. Gives the version."""
        entry = self.read_file(kind.file)
        self.assertTrue(entry in kind.versions, "%s: the entry is neither version" % context)
        version = kind.versions.index(entry)
        if out is not None:
            self.assertEqual(version, int("Wrote %s (" % kind.file.replace("/", "\\") in out), out)
        out, packed = self.packed(kind)
        self.assertTrue(packed in (entry, whole[version]),
                      "%s: the version %d entry was packed as neither itself nor rebuilt from its own side "
                      "files\n%s" % (context, version + 1, out))
        return version


class WholeExtraction(ExtractionTestCase):
    def test_an_extraction_over_an_earlier_one_leaves_the_later_files_and_nothing_hidden(self):
        for kind in KINDS:
            with self.subTest(kind=kind.label):
                whole = self.earlier_extraction(kind)
                out = self.extract(kind, 1)
                self.assertEqual(self.assert_packs_as_it_stands(kind, whole, out), 1)
                self.assertEqual(self.tree("a"), self.tree("whole1/a"))


@unittest.skipUnless(NATIVE, "limits, bind mounts and strace are set up on a native run")
class EntryAndSideFilesAgree(ExtractionTestCase):
    def test_a_side_file_whose_name_is_busy_keeps_the_earlier_resource(self):
        for kind in KINDS:
            for busy in kind.side_files:
                with self.subTest(kind=kind.label, busy=busy):
                    whole = self.earlier_extraction(kind)
                    source = self.write_file("bound", self.read_file(busy))
                    if not mount_bind(source, self.path(*busy.split("/"))):
                        self.skipTest("no permission to mount here")
                    try:
                        out = self.extract(kind, 1)
                    finally:
                        subprocess.run(["umount", "-l", self.path(*busy.split("/"))])
                    version = self.assert_packs_as_it_stands(kind, whole, out)
                    # A side file that the later version leaves as it is need not be renamed.
                    changes = self.read_file("whole0/" + busy) != self.read_file("whole1/" + busy)
                    self.assertEqual(version, 0 if changes else 1)
                    if changes:
                        self.assertRegex(out, r"Error: Couldn't write a\\%s: " % os.path.basename(busy))
                        self.assertIn("Error: Couldn't write %s: it goes with %s, which could not be written\n"
                                      % (kind.file.replace("/", "\\"), busy.replace("/", "\\")), out)

    def test_a_side_file_that_cannot_be_written_keeps_the_earlier_resource(self):
        for kind in KINDS:
            with self.subTest(kind=kind.label):
                whole = self.earlier_extraction(kind)
                # Room for the entry, not for its largest side file.
                limit = len(kind.versions[1]) + 1
                self.assertGreater(max(len(self.read_file("whole1/" + name)) for name in kind.side_files), limit)
                out = self.extract(kind, 1, preexec_fn=file_size_limit(limit))
                self.assertIn("File too large", out)
                self.assertEqual(self.assert_packs_as_it_stands(kind, whole, out), 0)

    @unittest.skipUnless(shutil.which("strace"), "strace stops the run at each rename")
    def test_a_run_killed_at_any_rename_leaves_each_resource_old_or_new(self):
        for kind in KINDS:
            with self.subTest(kind=kind.label):
                whole = self.earlier_extraction(kind)
                shutil.copytree(self.path("a"), self.path("earlier"))
                self.write_file("earlier.txt", self.read_file("a.arc.txt"))
                renames = self.renames_of_a_re_extraction(kind)
                self.assertGreaterEqual(len(renames), 3)
                seen = set()
                for number, (call, nth) in enumerate(renames, 1):
                    shutil.rmtree(self.path("a"))
                    shutil.copytree(self.path("earlier"), self.path("a"))
                    self.write_file("a.arc.txt", self.read_file("earlier.txt"))
                    inject = "inject=%s:signal=KILL:when=%d" % (call, nth)
                    self.extract(kind, 1, wrapper=["strace", "-f", "-qq", "-o", os.devnull, "-e", "trace=" + call,
                                                   "-e", inject])
                    context = "killed at rename %d of %d" % (number, len(renames))
                    seen.add(self.assert_packs_as_it_stands(kind, whole, None, context))
                # The run ends with the later version in place.
                self.assertIn(1, seen)

    def renames_of_a_re_extraction(self, kind):
        """Each rename of an extraction of the later version over the earlier one, as the system
        call and its count among the calls of that name."""
        shutil.copytree(self.path("a"), self.path("traced"))
        trace = self.path("trace.txt")
        self.extract(kind, 1, wrapper=["strace", "-f", "-qq", "-o", trace, "-e", "trace=rename,renameat,renameat2"])
        shutil.rmtree(self.path("a"))
        os.rename(self.path("traced"), self.path("a"))
        renames, counts = [], {}
        with open(trace) as f:
            for line in f:
                call = line.split(None, 1)[1].split("(", 1)[0]
                counts[call] = counts.get(call, 0) + 1
                renames.append((call, counts[call]))
        return renames


if __name__ == "__main__":
    unittest.main()
