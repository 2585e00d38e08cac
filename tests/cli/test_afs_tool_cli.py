"""Command-line behaviour of tavrocArchiveTool, run as the real program (natively or under wine).

Standard input is given and ended in every run, so the end screen's key wait takes the end of
input as a key and returns at once.
"""
import os
import struct
import unittest

from cli_support import (IS_WINDOWS_BUILD, NEWLINE, RUNNER, WorkFolderTestCase, file_size_limit, program_path,
                         run_program)

TOOL = program_path("tavrocArchiveTool")
NL = NEWLINE.encode()

if IS_WINDOWS_BUILD:
    FRAME = {k: bytes([v]) for k, v in dict(tl=0xC9, tr=0xBB, bl=0xC8, br=0xBC, h=0xCD, v=0xBA).items()}
else:
    FRAME = {k: v.encode() for k, v in dict(tl="\u2554", tr="\u2557", bl="\u255A", br="\u255D", h="\u2550",
                                             v="\u2551").items()}

USAGE = [
    "This tool will extract or create the AFS/IBIS files",
    "used in the TAVRO Collection.",
    "",
    "TO EXTRACT:",
    " Drag the tavros2.21D3D8A7 file on this .exe",
    " OR with a command line:",
    '  "tavrocArchiveTool.exe tavros2.21D3D8A7 targetFolder\\"',
    "",
    "TO CREATE:",
    " Drag the tavros2.21D3D8A7.dir folder on this .exe",
    " OR with a command line:",
    '  "tavrocArchiveTool.exe tavros2.21D3D8A7.dir filename.afs"',
]
BANNER = [
    "TAVRO COLLECTION ARCHIVE TOOL v0.85",
    "Thanks to everyone who keeps these games alive.",
    "Questions and reports: see the README beside this tool.",
]
WAIT_PROMPT = b"Press any key to continue... (Timeout in 15 seconds)" + NL


def box(lines, centered):
    """A framed box as the tool prints it, with the empty line before its top border."""
    indent, width = (b" ", 66) if centered else (b"    ", 60)
    out = NL + indent + FRAME["tl"] + FRAME["h"] * width + FRAME["tr"] + NL
    for line in lines:
        text = line.encode()
        if len(text) > width - 2:
            text = text[:width - 5] + b"..."
        before = (width - len(text) - 1) // 2 + 1 if centered else 1
        text = (b" " * before + text).ljust(width)
        out += indent + FRAME["v"] + text + FRAME["v"] + NL
    return out + indent + FRAME["bl"] + FRAME["h"] * width + FRAME["br"] + NL


def end_screen(errors):
    return (box(errors, False) if errors else b"") + box(BANNER, True) + WAIT_PROMPT


def plain_ibis(*members):
    table = b"".join(struct.pack("<II", 64 + sum(map(len, members[:i])), len(m)) for i, m in enumerate(members))
    header = b"IBIS" + struct.pack("<I", len(members)) + table
    return header.ljust(64, b"\0") + b"".join(members)


class ArchiveToolCommandLine(WorkFolderTestCase):

    def run_tool(self, *args, stdin=b""):
        # A UTF-8 locale, so that wine hands non-ASCII arguments over unchanged.
        result = run_program(TOOL, list(args), cwd=self.work, stdin=stdin, timeout=60,
                             env={"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        self.assertEqual(result.returncode, 1, result.stdout)  # after success and failure alike
        return result.stdout

    def test_no_arguments_show_the_usage_and_the_banner(self):
        self.assertEqual(self.run_tool(), end_screen(USAGE))

    def test_a_missing_source_shows_the_usage(self):
        self.assertEqual(self.run_tool("gone.bin"), end_screen(USAGE))
        self.assertEqual(self.run_tool("gone.bin", "-Q"), end_screen(USAGE))

    def test_a_key_ends_the_wait_without_the_timeout_line(self):
        output = self.run_tool(stdin=b"x")
        self.assertTrue(output.endswith(WAIT_PROMPT), output)

    def test_dash_q_means_no_target_and_clears_the_banner(self):
        self.write_file("st01.bin", plain_ibis(b"abc", b"12345"))
        output = self.run_tool("st01.bin", "-Q")
        self.assertTrue(output.startswith(b" ... EXTRACTING FILE: st01.bin-ST01 ... " + NL), output)
        self.assertRegex(output, rb"^ \.\.\. EXTRACTING FILE: st01\.bin-ST01 \.\.\. \r?\n"
                                 rb" \.\.\. EXTRACTED: 2 ST01 FILE\(S\) TO [^\r\n]*st01\.bin\.dir \.\.\. \r?\n$")
        self.assertEqual(self.read_file("st01.bin.dir/F000.BIN"), b"abc")
        self.assertEqual(self.read_file("st01.bin.dir/F001.BIN"), b"12345")

    def test_the_comparison_with_dash_q_is_exact(self):
        self.write_file("st01.bin", plain_ibis(b"abc"))
        self.assertEqual(self.run_tool("st01.bin", "-q"),
                         b" ... EXTRACTING FILE: st01.bin-ST01 ... " + NL +
                         b" ... EXTRACTED: 1 ST01 FILE(S) TO -q ... " + NL)
        self.assertEqual(self.read_file("-q/F000.BIN"), b"abc")

    def test_an_empty_second_argument_clears_the_banner_too(self):
        self.write_file("st01.bin", plain_ibis(b"abc"))
        output = self.run_tool("st01.bin", "")
        self.assertNotIn(b"TAVRO COLLECTION ARCHIVE TOOL", output)
        self.assertEqual(self.read_file("st01.bin.dir/F000.BIN"), b"abc")

    def test_the_source_alone_ends_with_the_banner_and_the_wait(self):
        self.write_file("st01.bin", plain_ibis(b"abc"))
        output = self.run_tool("st01.bin")
        self.assertTrue(output.endswith(b"st01.bin.dir ... " + NL + end_screen([])), output)

    def test_the_mod_managers_three_arguments(self):
        self.write_file("bin/ab12.BIN", plain_ibis(b"abc", b""))
        target = os.path.join("bin", "ab12.e5bd0cd3")
        output = self.run_tool(os.path.join("bin", "ab12.BIN"), target, "-Q")
        self.assertTrue(output.endswith(b" ... EXTRACTED: 2 AB12 FILE(S) TO " + target.encode() + b" ... " + NL), output)
        self.assertEqual(sorted(os.listdir(self.path("bin", "ab12.e5bd0cd3"))), ["F000.BIN", "F001.BIN"])

        # And back: the folder into temp.bin beside it.
        folder = self.path("bin", "ab12.e5bd0cd3")
        os.rename(folder, self.path("bin", "st01.e5bd0cd3"))
        output = self.run_tool(os.path.join("bin", "st01.e5bd0cd3"), os.path.join("bin", "temp.bin"), "-Q")
        source, temp = os.path.join("bin", "st01.e5bd0cd3"), os.path.join("bin", "temp.bin")
        self.assertEqual(output, f"... CREATING ST01 {temp} FROM {source} (2 FILES) ...".encode() + NL)
        self.assertEqual(self.read_file("bin/temp.bin"), plain_ibis(b"abc", b""))

    def test_a_failure_after_a_second_argument_still_shows_the_box_the_banner_and_the_wait(self):
        self.write_file("st01.bin", b"not an archive")
        self.assertEqual(self.run_tool("st01.bin", "-Q"),
                         b" ... EXTRACTING FILE: st01.bin-ST01 ... " + NL +
                         end_screen(["This does not appear to be a TAVROC IBIS/AFS file!"]))

    def test_a_damaged_archive_is_reported(self):
        self.write_file("st01.bin", plain_ibis(b"abc")[:66])
        output = self.run_tool("st01.bin", "-Q")
        self.assertTrue(output.endswith(end_screen(["ERROR: DAMAGED ARCHIVE", "st01.bin",
                                                    "File 000 runs past the end of the file."])), output)
        self.assertFalse(os.path.exists(self.path("st01.bin.dir")))

    def test_the_alias_file_is_read_before_the_source_is_examined(self):
        self.write_file("tavroc_file_names.cfg", "a.000=Intro\r\na.001=intro\r\n")
        self.assertEqual(self.run_tool("gone.bin"),
                         end_screen(["ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", "A.INTRO", "000"]))

    def test_building_a_folder(self):
        self.write_file("tavros2.21D3D8A7.dir/F000.BIN", b"\x5a")
        self.write_file("tavros2.21D3D8A7.dir/readme.txt", b"passed over")
        output = self.run_tool("tavros2.21D3D8A7.dir", "-Q")
        self.assertEqual(output, b"... CREATING TAVROS2 tavros2.21D3D8A7 FROM tavros2.21D3D8A7.dir (1 FILES) ..." + NL)
        archive = self.read_file("tavros2.21D3D8A7")
        self.assertEqual(len(archive), 0x80040 + 2048)
        self.assertEqual(archive[:16], b"IBIS" + struct.pack("<III", 1, 64, 0x80800))
        self.assertEqual(archive[64:80], b"AFS\0" + struct.pack("<III", 1, 0x80000, 1))
        self.assertEqual(archive[0x80038:0x80041], struct.pack("<I", 0x80800) + b"\xe0\xa6\0\0\x5a")

    def test_paths_beyond_ascii(self):
        self.write_file("st\u00e4ge.bin", plain_ibis(b"abc"))
        self.run_tool("st\u00e4ge.bin", "-Q")
        self.assertEqual(self.read_file("st\u00e4ge.bin.dir/F000.BIN"), b"abc")
        output = self.run_tool("st\u00e4ge.bin.dir", "-Q")
        self.assertEqual(output, "... CREATING ST\u00e4GE st\u00e4ge.bin.new FROM st\u00e4ge.bin.dir (1 FILES) ...".encode() + NL)
        self.assertEqual(self.read_file("st\u00e4ge.bin.new"), plain_ibis(b"abc"))

    def test_alias_names_of_an_ansi_alias_file_name_their_members_there_and_back(self):
        # Saved in the ANSI code page (cp1252, as wine's is for this locale): on Windows the names are
        # taken in it, as a folder listing gives them back; elsewhere they are bytes both ways.
        self.write_file("tavroc_file_names.cfg", b"st01.000=Caf\xe9\r\nst01.001=Caf\xe8\r\n")
        self.write_file("st01.bin", plain_ibis(b"abc", b"12345"))
        self.run_tool("st01.bin", "-Q")
        spelt = (lambda name: name.decode("cp1252")) if IS_WINDOWS_BUILD else os.fsdecode
        self.assertEqual(sorted(os.listdir(self.path("st01.bin.dir"))),
                         sorted([spelt(b"CAF\xe9.BIN"), spelt(b"CAF\xe8.BIN")]))
        self.assertEqual(self.read_file("st01.bin.dir/" + spelt(b"CAF\xe8.BIN")), b"12345")
        output = self.run_tool("st01.bin.dir", "-Q")
        self.assertEqual(output, b"... CREATING ST01 st01.bin.new FROM st01.bin.dir (2 FILES) ..." + NL)
        self.assertEqual(self.read_file("st01.bin.new"), plain_ibis(b"abc", b"12345"))

    def test_building_failures(self):
        self.write_file("st01/F000.BIN", b"x")
        self.assertEqual(self.run_tool("st01", "-Q"),
                         end_screen(["Unable to determine source from path:", "st01"]))
        self.write_file("st01.gap.dir/F001.BIN", b"x")
        self.assertEqual(self.run_tool("st01.gap.dir", "-Q"), end_screen(["ERROR: Missing file number:0!"]))


class OwnFilesOfARun(WorkFolderTestCase):
    """A run never writes over what it reads: no member over the archive being unpacked, no
    archive over a member it packs."""

    run_tool = ArchiveToolCommandLine.run_tool

    def test_a_member_named_like_the_archive_being_unpacked_is_refused(self):
        archive = plain_ibis(b"zero", b"one")
        self.write_file("F001.BIN", archive)
        output = self.run_tool("F001.BIN", ".", "-Q")
        self.assertTrue(output.endswith(end_screen(["Error creating file: ", "F001.BIN",
                                                    "It is the archive being unpacked."])), output)
        self.assertEqual(self.read_file("F001.BIN"), archive)
        self.assertEqual(self.read_file("F000.BIN"), b"zero")

    def test_an_archive_named_like_a_member_it_packs_is_refused(self):
        self.write_file("st01.bin.dir/F000.BIN", b"zero")
        output = self.run_tool("st01.bin.dir", os.path.join("st01.bin.dir", "F000.BIN"))
        self.assertTrue(output.endswith(end_screen(["Error creating Archive file: ",
                                                    os.path.join("st01.bin.dir", "F000.BIN"),
                                                    "It is one of the files being packed."])), output)
        self.assertEqual(self.read_file("st01.bin.dir/F000.BIN"), b"zero")


class MemberNotWrittenWhole(WorkFolderTestCase):
    """A member that cannot be written whole (a full disk) leaves no part of itself, and a member
    file that was there (one the user edited) exactly as it was."""

    def test_a_member_that_does_not_fit_is_reported_and_leaves_the_old_file(self):
        limits = ["full disk"] + ([] if RUNNER else ["file-size limit"])
        for limit in limits:
            for old in (None, b"the user's edited member"):
                with self.subTest(limit=limit, old=old):
                    self.setUp()
                    self.write_file("st01.bin", plain_ibis(b"small", os.urandom(200 * 1024), b"after"))
                    if limit == "full disk":
                        self.small_disk("out")
                        self.fill("out", 64 * 1024)
                    else:
                        os.makedirs(self.path("out"))
                    if old:
                        self.write_file("out/F001.BIN", old)
                    result = run_program(TOOL, ["st01.bin", "out", "-Q"], cwd=self.work,
                                         preexec_fn=file_size_limit(64 * 1024) if limit == "file-size limit" else None)
                    self.assertEqual(result.stdout, b" ... EXTRACTING FILE: st01.bin-ST01 ... " + NL +
                                     end_screen(["Error creating file: ", "F001.BIN"]))
                    expected = {"F000.BIN": b"small", **({"F001.BIN": old} if old else {})}
                    files = {name: data for name, data in self.tree("out").items() if name != "filler.bin"}
                    self.assertEqual(files, expected)


class ArchiveNotWrittenWhole(WorkFolderTestCase):
    """An archive that cannot be written whole (a full disk, a run stopped part-way) leaves the
    file it was to replace as it was, and nothing of itself beside it."""

    KINDS = [("st01.abc.dir", ["Error writing Archive file: ", os.path.join("out", "target.bin")]),
             ("tavros2.abc.dir", ["Error writing Archive file."])]

    def build(self, source, preexec_fn=None):
        self.write_file(source + "/F000.BIN", b"small")
        self.write_file(source + "/F001.BIN", os.urandom(200 * 1024))
        self.write_file("out/target.bin", b"the player's archive")
        return run_program(TOOL, [source, os.path.join("out", "target.bin"), "-Q"], cwd=self.work,
                            preexec_fn=preexec_fn)

    def test_an_archive_that_does_not_fit_leaves_the_old_file(self):
        limits = ["full disk"] + ([] if RUNNER else ["file-size limit"])
        for limit in limits:
            for source, errors in self.KINDS:
                with self.subTest(limit=limit, kind=source):
                    self.setUp()
                    if limit == "full disk":
                        self.small_disk("out")
                        self.fill("out", 64 * 1024)
                    result = self.build(source, file_size_limit(64 * 1024) if limit == "file-size limit" else None)
                    self.assertTrue(result.stdout.endswith(end_screen(errors)), result.stdout)
                    files = {name: data for name, data in self.tree("out").items() if name != "filler.bin"}
                    self.assertEqual(files, {"target.bin": b"the player's archive"})

    @unittest.skipIf(RUNNER, "a file-size limit stops the Linux program itself")
    def test_a_run_stopped_part_way_leaves_the_old_file(self):
        result = self.build("st01.abc.dir", file_size_limit(64 * 1024, kill=True))
        self.assertLess(result.returncode, 0, result.stdout)
        self.assertEqual(self.read_file("out/target.bin"), b"the player's archive")


if __name__ == "__main__":
    unittest.main()
