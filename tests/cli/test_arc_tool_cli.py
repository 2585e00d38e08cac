"""Command-line tests of tessary: the real program, natively and as tessary.exe under wine.

Archives are checked and built here byte by byte with Python's struct and zlib, and enciphered
ones with the `cryptography` package's Blowfish, so that the tool's reader and writer cannot
share one mistake.
"""
import os
import random
import struct
import unittest
import zlib

from cli_support import IS_WINDOWS_BUILD, ToolTestCase, program_path

try:
    from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
except ImportError:  # older versions of the package
    from cryptography.hazmat.primitives.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes

TESSARY = program_path("tessary")
# A key of our own for the tests (not any game's key): 55 printable characters.
TEST_KEY = "A test key of our own for tessary archives, 55 chars.!!"
assert len(TEST_KEY) == 55

PLATFORMS = {  # option: (big-endian, 3ds header)
    "-pc": (False, False),
    "-ps3": (True, False),
    "-3ds": (False, True),
    "-xbox": (True, False),
}


def swap_halves(data):
    return b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))


def blowfish(data, decipher):
    """ECB over whole 8-byte blocks with little-endian halves; a partial tail stays as it is."""
    whole = len(data) - len(data) % 8
    cipher = Cipher(Blowfish(TEST_KEY.encode()), modes.ECB())
    worker = cipher.decryptor() if decipher else cipher.encryptor()
    return swap_halves(worker.update(swap_halves(data[:whole])) + worker.finalize()) + data[whole:]


def parse_archive(data, platform="-pc", key=False):
    """Header and entries of an archive, decoded independently of the tool."""
    big, is_3ds = PLATFORMS[platform]
    order = ">" if big else "<"
    magic = data[:4]
    version, count = struct.unpack(order + "HH", data[4:8])
    table_at = 12 if is_3ds else 8
    table = data[table_at:table_at + 80 * count]
    if key:
        table = blowfish(table, decipher=True)
    entries = []
    for i in range(count):
        record = table[80 * i:80 * i + 80]
        name = record[:64].split(b"\0")[0].decode()
        hash_, stored, packed, offset = struct.unpack(order + "IIII", record[64:80])
        real = packed >> 3 if big else packed & 0x1FFFFFFF
        flag = packed & 7 if big else packed >> 29
        entries.append(dict(name=name, hash=hash_, stored=stored, packed=packed, real=real, flag=flag,
                            offset=offset, data=data[offset:offset + stored]))
    return dict(magic=magic, version=version, count=count, entries=entries)


def entry_bytes(entry):
    """The bytes of an entry of parse_archive, decompressed when they are stored compressed."""
    return entry["data"] if entry["stored"] == entry["real"] else zlib.decompress(entry["data"])


def build_archive(entries, platform="-pc", version=7, encipher=False):
    """An archive from (name, hash, stored bytes, real size) rows, laid out like the tool's writer.
    A name is text (written as UTF-8) or the bytes themselves."""
    big, is_3ds = PLATFORMS[platform]
    order = ">" if big else "<"
    header = 12 if is_3ds else 8
    table_end = header + 80 * len(entries)
    block = table_end if platform == "-ps3" else (table_end // 32768 + 1) * 32768
    if big:
        magic = b"CCRA" if encipher else b"\0CRA"
    else:
        magic = b"ARCC" if encipher else b"ARC\0"
    table = b""
    payload = b""
    for name, hash_, stored, real in entries:
        if encipher:
            stored = blowfish(stored + b"\0" * (-len(stored) % 8), decipher=False)
        packed = real * 8 + 2 if big else real + 0x40000000
        name = name if isinstance(name, bytes) else name.encode()
        table += name.ljust(64, b"\0") + struct.pack(order + "IIII", hash_, len(stored), packed, block + len(payload))
        payload += stored
    if encipher:
        table = blowfish(table, decipher=False)
    head = magic + struct.pack(order + "HH", version, len(entries)) + (b"\0" * 4 if is_3ds else b"")
    return (head + table).ljust(block, b"\0") + payload


def mixed_files(seed=1):
    """A small folder tree: compressible, incompressible, empty and one-byte files."""
    rng = random.Random(seed)
    return {
        "a.241F5DEB": bytes(rng.getrandbits(8) for _ in range(3000)),
        "text.242BB29A": b"line of text\r\n" * 400,
        "empty.00000010": b"",
        "one.00000011": b"x",
        "deep/er/nest.58A15856": bytes(range(256)) * 40,
        "deep/er/noise.157388D3": bytes(rng.getrandbits(8) for _ in range(100)),
    }


class TessaryTestCase(ToolTestCase):
    TOOL = "tessary"

    def write_tree(self, folder, files):
        for relative, data in files.items():
            self.write_file(folder + "/" + relative, data)



class UsageTests(TessaryTestCase):
    def test_no_arguments_show_the_short_usage_and_leave_an_empty_log(self):
        out = self.run_tool(code=0)
        self.assertEqual(out, "Dunmere's ARC extract/repack tool. v0.9.711\n\n"
                              "Usage: tessary [options] [name of archive/folder to unpack/repack]\n"
                              "-x for extracting archives. -c for recreating archives.\n"
                              "-h or -? for viewing the full list of options and commands.\n\n")
        self.assertEqual(self.read_file("log.txt"), b"")

    def test_help_is_printed_even_when_silent_and_nothing_is_logged(self):
        out = self.run_tool("-silent", "-h", code=0)
        self.assertIn("-tostage for renaming a RE5 or RE6 stage.\n", out)
        self.assertTrue(out.endswith("Ex. tessary.exe -xfs -re5ps4 s400_em00.lot\n"))
        self.assertFalse(os.path.exists(self.path("log.txt")))
        self.assertEqual(self.run_tool("-?"), out)

    def test_mode_without_name_shows_the_short_usage(self):
        for mode in ("-x", "-c", "-l"):
            self.assertIn("-x for extracting archives.", self.run_tool(mode, code=0))


class RoundTripTests(TessaryTestCase):
    """folder -> "-c" -> archive -> "-x" -> the same files; made again from them, the same bytes."""

    def round_trip(self, platform, *options, env=None):
        files = mixed_files()
        self.write_tree("pack", files)
        out = self.run_tool("-c", platform, "-v", "7", *options, "pack", env=env, code=0)
        self.assertIn("pack.arc created with 6 files.", out)
        first = self.read_file("pack.arc")

        os.rename(self.path("pack"), self.path("original"))
        out = self.run_tool("-x", platform, "-txt", *options, "pack.arc", env=env, code=0)
        self.assertIn("Extracted 6 files.", out)
        self.assertEqual(self.tree("pack"), files)
        order = self.read_file("pack.arc.txt")

        os.rename(self.path("pack.arc"), self.path("first.arc"))
        self.run_tool("-c", platform, "-v", "7", "-txt", *options, "pack", env=env, code=0)
        self.assertEqual(self.read_file("pack.arc"), first)
        os.remove(self.path("pack.arc"))
        self.run_tool("-x", platform, "-txt", *options, "first.arc", env=env, code=0)
        self.assertEqual(self.read_file("first.arc.txt"), order)
        return parse_archive(first, platform, key="-encrypt" in options), order, out

    def test_every_platform_and_option_mix(self):
        key_env = {"TESSARY_ARC_KEY": TEST_KEY}
        for platform in ("-pc", "-ps3", "-3ds"):
            for options in ((), ("-nocomp",), ("-alwayscomp",), ("-encrypt",)):
                with self.subTest(platform=platform, options=options):
                    self.setUp()
                    archive, order, _ = self.round_trip(platform, *options, env=key_env)
                    self.check_layout(archive, platform, options)
                    self.assertEqual(order.count(b"\r\n"), 6)
        with self.subTest(platform="-xbox -zlib"):
            self.setUp()
            archive, _, _ = self.round_trip("-xbox", "-zlib")
            self.check_layout(archive, "-xbox", ())

    def check_layout(self, archive, platform, options):
        big, is_3ds = PLATFORMS[platform]
        encrypted = "-encrypt" in options
        magic = (b"CCRA" if encrypted else b"\0CRA") if big else (b"ARCC" if encrypted else b"ARC\0")
        self.assertEqual(archive["magic"], magic)
        self.assertEqual(archive["version"], 7)
        entries = archive["entries"]
        table_end = (12 if is_3ds else 8) + 80 * len(entries)
        block = table_end if platform == "-ps3" else 32768
        self.assertEqual(entries[0]["offset"], block)
        for previous, entry in zip(entries, entries[1:]):
            self.assertEqual(entry["offset"], previous["offset"] + previous["stored"])
        for entry in entries:
            self.assertEqual(entry["flag"], 2)
            self.assertEqual(entry["packed"], entry["real"] * 8 + 2 if big else entry["real"] + 0x40000000)
            data = entry["data"]
            if encrypted:
                self.assertEqual(entry["stored"] % 8, 0)
                data = blowfish(data, decipher=True)
            compressed = entry["stored"] != entry["real"] or "-alwayscomp" in options or encrypted
            if "-nocomp" in options and not encrypted:
                self.assertFalse(entry["stored"] != entry["real"])
            if compressed:
                self.assertEqual(len(zlib.decompressobj().decompress(data)), entry["real"])

    def test_nocomp_and_alwayscomp_choices(self):
        self.write_tree("pack", mixed_files())
        out = self.run_tool("-c", "-pc", "-nocomp", "pack")
        self.assertIn("pack.arc created with 6 files. No files compressed.\n", out)
        out = self.run_tool("-c", "-pc", "-alwayscomp", "pack")
        self.assertIn("pack.arc created with 6 files. All files compressed.\n", out)
        entries = {e["name"]: e for e in parse_archive(self.read_file("pack.arc"))["entries"]}
        self.assertGreater(entries["a"]["stored"], entries["a"]["real"], "kept compressed though larger")
        out = self.run_tool("-c", "-pc", "pack")
        self.assertIn("pack\\a.241F5DEB (copied)\n", out)
        self.assertIn("pack\\text.242BB29A (compressed)\n", out)
        self.assertIn("pack.arc created with 6 files. 2 were compressed, and 4 not compressed.\n", out)

    def test_compressed_as_long_as_the_file_gets_four_zero_bytes(self):
        rng = random.Random(7)
        noise = bytes(rng.getrandbits(8) for _ in range(1000))
        data = next(noise + b"a" * k for k in range(200) if len(zlib.compress(noise + b"a" * k, 6)) == 1000 + k)
        self.write_file("pack/same.00000001", data)
        out = self.run_tool("-c", "-pc", "-alwayscomp", "pack")
        self.assertIn("Warning: Compressed size and real size is the same for pack\\same.00000001.\n", out)
        entry = parse_archive(self.read_file("pack.arc"))["entries"][0]
        self.assertEqual(entry["stored"], len(data) + 4)
        self.assertTrue(entry["data"].endswith(b"\0\0\0\0"))
        os.rename(self.path("pack"), self.path("original"))
        self.run_tool("-x", "-alwayscomp", "pack.arc")
        self.assertEqual(self.read_file("pack/same.00000001"), data)

    def test_header_block_grows_after_409_entries(self):
        for count, block in ((409, 32768), (410, 65536)):
            with self.subTest(count=count):
                self.setUp()
                self.write_tree("many", {"f%04d.00000001" % i: b"" for i in range(count)})
                self.run_tool("-c", "-pc", "many")
                archive = self.read_file("many.arc")
                self.assertEqual(len(archive), block)
                self.assertEqual(parse_archive(archive)["entries"][0]["offset"], block)


class NameTests(TessaryTestCase):
    def test_names_beyond_ascii_and_with_blanks(self):
        # A UTF-8 locale, so that wine hands non-ASCII arguments over unchanged.
        env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        files = {"stäge/flöor.241F5DEB": b"texture", "one.00000011": b"x"}
        self.write_tree("päck ü", files)
        self.run_tool("-c", "-pc", "-v", "7", "päck ü", env=env, code=0)
        self.assertTrue(os.path.isfile(self.path("päck ü.arc")))
        os.rename(self.path("päck ü"), self.path("original"))
        self.run_tool("-x", "-pc", "päck ü.arc", env=env, code=0)
        self.assertEqual(self.tree("päck ü"), files)

    def test_names_that_are_no_utf8_stay_distinct_and_pack_back(self):
        # Entry names in the ANSI code page of the system that made the archive: Windows takes such a
        # name in its own ANSI code page, Linux keeps the bytes. Wine takes the code page from the
        # locale: cp1252 for this one, which also passes the UTF-8 of the folder's name unchanged.
        env = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        code_page = "cp1252"
        names = [b"m\xe9", b"m\xe8",
                 b"\x83e\x83X\x83g\x82\xa0", b"\x83e\x83X\x83g\x82\xa2"]  # Shift-JIS, one byte apart
        entries = [(name, 1, b"bytes of %d" % i, 10) for i, name in enumerate(names)]
        archive = build_archive(entries)
        self.write_file("päck ü.arc", archive)
        out = self.run_tool("-x", "-pc", "-txt", "päck ü.arc", env=env, code=0)
        self.assertIn("Extracted 4 files.", out)
        self.assertNotIn("Warning", out)
        spelt = (lambda name: name.decode(code_page)) if IS_WINDOWS_BUILD else os.fsdecode
        self.assertEqual(self.tree("päck ü"), {spelt(name + b".00000001"): data for name, _, data, _ in entries})
        self.assertEqual(self.read_file("päck ü.arc.txt"), b"".join(n + b".00000001\r\n" for n in names))

        os.rename(self.path("päck ü.arc"), self.path("first.arc"))
        out = self.run_tool("-c", "-pc", "-v", "7", "-txt", "päck ü", env=env, code=0)
        self.assertIn(".arc created with 4 files.", out)
        self.assertEqual(self.read_file("päck ü.arc"), archive)


class HandBuiltArchiveTests(TessaryTestCase):
    def test_extracts_archives_built_here_for_every_platform(self):
        data = b"resource " * 500
        rows = [("dir\\first", 0x241F5DEB, zlib.compress(data, 9), len(data)), ("raw", 0x7, b"raw!", 4)]
        for platform in ("-pc", "-ps3", "-3ds"):
            with self.subTest(platform=platform):
                self.setUp()
                self.write_file("hand.arc", build_archive(rows, platform))
                out = self.run_tool("-x", platform, "-txt", "hand.arc")
                self.assertIn("Wrote hand\\dir\\first.241F5DEB (uncompressed)\n", out)
                self.assertIn("Wrote hand\\raw.00000007 (copied)\n", out)
                self.assertEqual(self.read_file("hand/dir/first.241F5DEB"), data)
                self.assertEqual(self.read_file("hand/raw.00000007"), b"raw!")
                self.assertEqual(self.read_file("hand.arc.txt"), b"dir\\first.241F5DEB\r\nraw.00000007\r\n")

    def test_ps3_data_starts_at_88_and_3ds_table_at_12(self):
        self.write_file("one/x.00000001", b"data")
        self.run_tool("-c", "-ps3", "one")
        archive = self.read_file("one.arc")
        self.assertEqual(len(archive), 92)
        self.assertEqual(archive[88:], b"data")
        self.run_tool("-c", "-3ds", "one")
        archive = self.read_file("one.arc")
        self.assertEqual(archive[8:12], b"\0\0\0\0")
        self.assertEqual(archive[12:14], b"x\0")
        self.assertEqual(struct.unpack("<I", archive[12 + 72:12 + 76])[0], 4 + 0x40000000)
        self.run_tool("-c", "-xbox", "-zlib", "one")
        self.assertEqual(struct.unpack(">I", self.read_file("one.arc")[8 + 72:8 + 76])[0], 4 * 8 + 2)


class EncryptionTests(TessaryTestCase):
    KEY = {"TESSARY_ARC_KEY": TEST_KEY}

    def test_reads_an_archive_enciphered_here(self):
        data = b"secret resource data " * 100
        stored = zlib.compress(data)
        self.write_file("enc.arc", build_archive([("s\\t", 0x241F5DEB, stored, len(data))], "-pc", encipher=True))
        out = self.run_tool("-x", "-pc", "enc.arc", env=self.KEY)
        self.assertIn("Forcing always compression on since encryption is on.\n", out)
        self.assertIn("Wrote enc\\s\\t.241F5DEB (uncompressed)\n", out)
        self.assertEqual(self.read_file("enc/s/t.241F5DEB"), data)

    def test_partial_block_stays_as_stored_with_a_warning(self):
        data = b"x" * 3000
        stored = zlib.compress(data)
        plain = stored + b"\0" * (-len(stored) % 8)
        enciphered = blowfish(plain, decipher=False) + b"\0" * 5  # a 5-byte tail, left as it is
        self.write_file("tail.arc", build_archive([("t", 1, enciphered, len(data))], "-pc", encipher=False)
                        .replace(b"ARC\0", b"ARCC", 1))
        # The table of this archive is plain; encipher it as the format wants.
        raw = bytearray(self.read_file("tail.arc"))
        raw[8:88] = blowfish(bytes(raw[8:88]), decipher=False)
        self.write_file("tail.arc", bytes(raw))
        out = self.run_tool("-x", "tail.arc", env=self.KEY)
        self.assertIn("Warning: Compressed size for tail\\t.00000001 isn't divisible by 8.\n", out)
        self.assertEqual(self.read_file("tail/t.00000001"), data)

    def test_created_archive_pads_and_enciphers_table_and_data(self):
        self.write_file("p/odd.00000001", bytes(range(13)))
        out = self.run_tool("-c", "-pc", "-encrypt", "p", env=self.KEY)
        self.assertIn("Forcing always compression on since encryption is on.\n", out)
        raw = self.read_file("p.arc")
        self.assertEqual(raw[:4], b"ARCC")
        self.assertNotEqual(raw[8:10], b"od", "table enciphered from its first byte")
        entry = parse_archive(raw, key=True)["entries"][0]
        self.assertEqual(entry["name"], "odd")
        self.assertEqual(entry["stored"] % 8, 0)
        self.assertEqual(zlib.decompress(blowfish(entry["data"], decipher=True)), bytes(range(13)))

    def test_without_a_key_nothing_is_written(self):
        self.write_file("p/f.00000001", b"data")
        env = {"TESSARY_ARC_KEY": "short key"}
        out = self.run_tool("-c", "-pc", "-encrypt", "p", env=env)
        self.assertIn("Error: Enciphered archives need the archive key of 55 characters.", out)
        self.assertFalse(os.path.exists(self.path("p.arc")))
        self.write_file("enc.arc", build_archive([("t", 1, zlib.compress(b"abc"), 3)], encipher=True))
        out = self.run_tool("-x", "-txt", "enc.arc", env=env)
        self.assertIn("Error: Enciphered archives need the archive key of 55 characters.", out)
        self.assertFalse(os.path.exists(self.path("enc")))
        self.assertFalse(os.path.exists(self.path("enc.arc.txt")))
        # The header stays readable without the key.
        self.assertIn("Little endian ARC detected.\n", out)


class CreationListTests(TessaryTestCase):
    def test_file_order_text_decides_content_and_order(self):
        self.write_tree("f", {"b.00000002": b"bb", "a.00000001": b"a", "unlisted.00000003": b"u"})
        self.write_file("f.arc.txt", b"b.00000002\r\na.00000001\r\nb.00000002\r\n\r\nmissing.00000004\r\n"
                                     b"..\\outside.00000005\r\nC:\\x.00000006\r\n")
        out = self.run_tool("-c", "-pc", "-txt", "f")
        self.assertIn("Couldn't open f\\missing.00000004 for reading during text processing. Skipping file.\n", out)
        self.assertIn("Found and skipped 1 duplicate file entries in text file.\n", out)
        self.assertIn("Error: File-order line ..\\outside.00000005 points outside the folder. Skipping it.\n", out)
        self.assertIn("Error: File-order line C:\\x.00000006 points outside the folder. Skipping it.\n", out)
        self.assertIn("Used file order from text file.\n", out)
        names = [e["name"] for e in parse_archive(self.read_file("f.arc"))["entries"]]
        self.assertEqual(names, ["b", "a"])
        # A separator after the folder name changes nothing.
        os.remove(self.path("f.arc"))
        self.run_tool("-c", "-pc", "-txt", "f/")
        self.assertEqual([e["name"] for e in parse_archive(self.read_file("f.arc"))["entries"]], ["b", "a"])
        # A second name is the file-order text; a third is ignored.
        self.write_file("other.txt", b"a.00000001\n")
        self.run_tool("-c", "-txt", "f", "other.txt", "third")
        self.assertEqual([e["name"] for e in parse_archive(self.read_file("f.arc"))["entries"]], ["a"])

    def test_folder_scan_leaves_side_files_out_and_maps_game_extensions(self):
        self.write_tree("s", {"a.tex": b"t", "a.dds": b"d", "a.txt": b"x", "b.XML": b"x", "c.TGA": b"x",
                              "sub/m.mod": b"m", "0.00000001": b"0"})
        out = self.run_tool("-c", "-pc", "-dd", "s")
        self.assertIn("Loaded Dragon's Dogma extensions.\n", out)
        entries = parse_archive(self.read_file("s.arc"))["entries"]
        self.assertEqual([(e["name"], e["hash"]) for e in entries],
                         [("0", 1), ("a", 0x241F5DEB), ("sub\\m", 0x58A15856)])

    def test_unknown_extension_and_long_name_are_refused(self):
        self.write_tree("u", {"readme": b"x", "a.tex": b"t", ("n" * 64) + ".00000001": b"x"})
        out = self.run_tool("-c", "-pc", "u")
        self.assertIn("Error: The extension of u\\readme is neither a type hash nor in the extension table.", out)
        self.assertIn("Error: The extension of u\\a.tex is neither", out)
        self.assertIn("Error: Entry name %s is longer than 63 characters. Skipping it.\n" % ("n" * 64), out)
        self.assertIn("u.arc created with 0 files.", out)

    def test_missing_folder_or_text_writes_no_archive(self):
        for args in (["-c", "-pc", "nothing"], ["nothing"], ["floor.dds"]):
            with self.subTest(args=args):
                out = self.run_tool(*args, code=0)
                self.assertIn("FindFirstFile failed (", out)
                self.assertIn("Error: There is no file or folder named %s.\n" % args[-1], out)
                self.assertEqual(os.listdir(self.work), ["log.txt"])
        out = self.run_tool("-c", "-pc", "-txt", "nothing")
        self.assertIn("Error: Couldn't open nothing.arc.txt for reading.\n", out)

    def test_xbox_archives_with_xmem(self):
        """xbox archives round-trip like the others, in both windows."""
        files = mixed_files()
        for options in ((), ("-alwayscomp",), ("-noxmemmagic",)):
            with self.subTest(options=options):
                self.setUp()
                self.write_tree("x", files)
                self.run_tool("-c", "-xbox", *options, "x", code=0)
                first = self.read_file("x.arc")
                archive = parse_archive(first, "-xbox")
                self.assertEqual(archive["magic"], b"\0CRA")
                for entry in archive["entries"]:
                    self.assertEqual(entry["packed"], entry["real"] * 8 + 2)
                os.rename(self.path("x"), self.path("original"))
                self.run_tool("-x", "-xbox", "-txt", *options, "x.arc", code=0)
                self.assertEqual(self.tree("x"), files)
                self.run_tool("-c", "-xbox", "-txt", *options, "x", code=0)
                self.assertEqual(self.read_file("x.arc"), first)

    def test_xmem_window_must_match(self):
        self.write_tree("x", {"text.00000010": b"the same words again and again " * 500})
        self.run_tool("-c", "-xbox", "x", code=0)
        os.rename(self.path("x"), self.path("original"))
        out = self.run_tool("-x", "-xbox", "-noxmemmagic", "x.arc", code=0)
        self.assertIn("Error: Failed to uncompress x\\text", out)

    def test_version_option(self):
        self.write_file("v/f.00000001", b"data")
        self.run_tool("-c", "-v", "word", "v")
        self.assertEqual(parse_archive(self.read_file("v.arc"))["version"], 0)
        self.run_tool("-c", "-v", "65538", "v")
        self.assertEqual(parse_archive(self.read_file("v.arc"))["version"], 2)
        self.run_tool("-c", "v")
        self.assertEqual(parse_archive(self.read_file("v.arc"))["version"], 17)


class ExtractionOptionTests(TessaryTestCase):
    def test_upper_case_options_and_the_platform_correction(self):
        self.write_file("a.arc", build_archive([("n", 0x241F5DEB, b"abc", 3)], "-pc"))
        out = self.run_tool("-X", "-PC", "a.arc")
        self.assertIn("Little endian ARC detected.\n", out)
        out = self.run_tool("-x", "-xbox", "a.arc")
        self.assertIn("Xbox or ps3, but this is a PC or 3DS ARC. Assuming it's PC.", out)
        self.assertEqual(self.read_file("a/n.241F5DEB"), b"abc")

    def test_listing(self):
        self.write_file("l.arc", build_archive([("t\\x", 0x241F5DEB, b"12345", 5)], "-pc"))
        out = self.run_tool("-l", "-dd", "l.arc")
        self.assertIn("Wrote l.arc.verbose.txt.\n", out)
        self.assertEqual(self.read_file("l.arc.verbose.txt"),
                         b"Path=t\\x\r\n  filenameHash=606035435\r\n  correctExt=tex\r\n  compressedSize=5\r\n"
                         b"  offset=32768\r\n  flags=1073741829\r\n  realSize=5\r\n  unknownFlag=2\r\n")
        self.assertFalse(os.path.exists(self.path("l")))

    def test_log_file_matches_the_console_with_crlf(self):
        self.write_file("a.arc", build_archive([("n", 1, b"abc", 3)], "-pc"))
        out = self.run_tool("-x", "-pc", "a.arc")
        self.assertEqual(self.read_file("log.txt").decode(), out.replace("\n", "\r\n"))


class TableTests(TessaryTestCase):
    def test_duplicate_ppv_of_dmc4se(self):
        out = self.run_tool("-l", "-dmc4se", "none.arc")
        self.assertEqual(out.count("Error: Tried to add ext ppv which has already been defined!\n"), 1)
        self.assertIn("Loaded DMC4 Special Edition extensions.\n", out)
        out = self.run_tool("-l", "-dmc4se", "-allowDuplicateExt", "none.arc")
        self.assertNotIn("Tried to add", out)

    def test_all_tables_load_quietly(self):
        out = self.run_tool("-l", "-allext", "none.arc")
        self.assertNotIn("Tried to add", out)
        self.assertEqual(out.count("Loaded Resident Evil HD extensions.\n"), 2)
        self.assertIn("Loaded Ultimate Brimsel vs Ardanex 3 extensions.\n", out)

    def test_table_names_extracted_files(self):
        rows = [("t", 0x3CAD8076, b"t", 1), ("m", 0x1041BD9E, b"m", 1)]
        self.write_file("d.arc", build_archive(rows))
        for option in ("-dmc4", "-lp"):
            out = self.run_tool("-x", option, "d.arc")
            self.assertIn("Wrote d\\t.tex (copied)\n", out)
            self.assertIn("Wrote d\\m.mod (copied)\n", out)
        out = self.run_tool("-x", "-lp", "-noextcorrect", "d.arc")
        self.assertIn("Wrote d\\t.3CAD8076 (copied)\n", out)


class SingleFileTests(TessaryTestCase):
    def test_dropped_archive_folder_and_other_file(self):
        self.write_file("drop/f.00000001", b"data")
        out = self.run_tool("drop", code=0)
        self.assertTrue(out.startswith("RE6 tex format selected.\nNo platform was defined. Going with default: pc.\n"
                                       "Processing files for archive.\n"), out)
        self.assertIn("drop.arc created with 1 files.", out)
        os.rename(self.path("drop"), self.path("kept"))
        out = self.run_tool("drop.arc", code=0)
        self.assertIn("No platform was defined. Going with default: pc.\nLittle endian ARC detected.\n", out)
        self.assertEqual(self.read_file("drop/f.00000001"), b"data")
        self.write_file("data.bin", b"1234")
        out = self.run_tool("data.bin", code=1)
        self.assertIn("Single-file mode.\nCould not determine compatible file type.\n", out)


if __name__ == "__main__":
    unittest.main()
