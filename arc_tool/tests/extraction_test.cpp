// Archives built byte by byte in the test and read by the tool, damaged ones included.
#include <gtest/gtest.h>

#include <zlib.h>

#include "tool_test_support.h"

namespace {

// Compresses data into a zlib stream at level 6. The buffer starts at compressBound's upper limit
// and is cut to the length compress2 writes back into size.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// Fills size bytes by cycling through the eight characters of "pattern " and adding 0, 1 or 2, a
// step that changes every 97 bytes, so the data compresses without being one repeated run. For
// example, byte 0 is 'p' and byte 97 is 'a' + 1, that is 'b'.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>("pattern "[i % 8] + i / 97 % 3);
    return data;
}

// realSize equals the stored length here, and the tests below see such entries written as copied.
RawEntry Stored(std::string name, std::uint32_t hash, std::vector<std::uint8_t> data) {
    RawEntry e;
    e.name = std::move(name);
    e.hash = hash;
    e.realSize = static_cast<std::uint32_t>(data.size());
    e.stored = std::move(data);
    return e;
}

// The stored bytes are the zlib stream of data, while realSize keeps the length before
// compression.
RawEntry Compressed(std::string name, std::uint32_t hash, const std::vector<std::uint8_t>& data) {
    RawEntry e;
    e.name = std::move(name);
    e.hash = hash;
    e.realSize = static_cast<std::uint32_t>(data.size());
    e.stored = Deflate(data);
    return e;
}

}  // namespace

TEST_F(ToolTest, ExtractsAHandBuiltPcArchive) {
    const auto texture = Pattern(3000);
    const auto raw = Bytes("raw bytes");
    WriteBytes("a.arc",
               BuildArchive({Compressed("tex\\one", 0x241F5DEB, texture), Stored("two", 0x12345678, raw)},
                            RawOrder::little));
    const std::string out = Run({"-x", "-pc", "-txt", "-v", "7", "a.arc"});
    EXPECT_TRUE(Contains(out, "Little endian ARC detected.\n")) << out;
    // Each output file takes the entry name plus the hash as eight upper-case hex digits. Messages
    // spell the path with backslashes, while the files land in the folder a, named after the
    // archive.
    EXPECT_TRUE(Contains(out, "Wrote a\\tex\\one.241F5DEB (uncompressed)\n"));
    EXPECT_TRUE(Contains(out, "Wrote a\\two.12345678 (copied)\n"));
    // The summary counts the compressed entry and the stored one separately.
    EXPECT_TRUE(Contains(out, "Extracted 2 files. 1 were compressed and 1 uncompressed.\n"));
    EXPECT_EQ(ReadBytes("a/tex/one.241F5DEB"), texture);
    EXPECT_EQ(ReadBytes("a/two.12345678"), raw);
    // The name list holds every written entry in table order, each ending in CR LF.
    EXPECT_EQ(ReadText("a.arc.txt"), "tex\\one.241F5DEB\r\ntwo.12345678\r\n");

    // With a game table the texture hash becomes "tex", in the file and in the text.
    const std::string dd = Run({"-x", "-dd", "-txt", "a.arc"});
    // Under -dd the hash 0x241F5DEB is shown as tex while 0x12345678 keeps its hex form, and the
    // name list is written again with the same change.
    EXPECT_TRUE(Contains(dd, "Wrote a\\tex\\one.tex (uncompressed)\n")) << dd;
    EXPECT_EQ(ReadText("a.arc.txt"), "tex\\one.tex\r\ntwo.12345678\r\n");
}

TEST_F(ToolTest, ReadsBigEndianPs3And3dsLayouts) {
    const auto data = Pattern(500);
    // With RawOrder::big the magic and every table field are written most significant byte first.
    WriteBytes("big.arc", BuildArchive({Compressed("e", 0x1, data)}, RawOrder::big));
    std::string out = Run({"-x", "-ps3", "big.arc"});
    EXPECT_TRUE(Contains(out, "Big endian ARC detected.\n")) << out;
    EXPECT_EQ(ReadBytes("big/e.00000001"), data);

    // The extra argument gives the 12-byte header used for -3ds, so the table starts 4 bytes later
    // than in the pc layout.
    WriteBytes("n.arc", BuildArchive({Compressed("e", 0x2, data)}, RawOrder::little, true));
    out = Run({"-x", "-3ds", "n.arc"});
    EXPECT_TRUE(Contains(out, "Little endian ARC detected.\n")) << out;
    EXPECT_EQ(ReadBytes("n/e.00000002"), data);

    // A big-endian archive given as pc is taken for xbox, whose codec is xmem.
    out = Run({"-x", "-pc", "-zlib", "big.arc"});
    EXPECT_TRUE(Contains(out, "Assuming it's xbox.")) << out;
    // Offset 88 is where the only entry's data starts: an 8-byte header plus one 80-byte record.
    EXPECT_TRUE(Contains(out, "Error: Failed to uncompress big\\e.00000001. Offset: 88\n")) << out;
}

TEST_F(ToolTest, SfhPrefixShiftsEveryOffsetBy16) {
    const auto data = Pattern(700);
    auto inner =
        BuildArchive({Compressed("x", 0xA, data), Stored("y", 0xB, Bytes("plain"))}, RawOrder::little);
    // Sixteen bytes led by a zero and SFH come before the archive, so extraction succeeds only if
    // the tool adds 16 to each stored offset.
    std::vector<std::uint8_t> file = {0, 'S', 'F', 'H', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), inner.begin(), inner.end());
    WriteBytes("s.arc", file);
    const std::string out = Run({"-x", "-pc", "s.arc"});
    EXPECT_TRUE(Contains(out, "SFH header detected. These files are not correctly supported.\n")) << out;
    EXPECT_EQ(ReadBytes("s/x.0000000A"), data);
    EXPECT_EQ(ReadBytes("s/y.0000000B"), Bytes("plain"));
    // The listing shows offset 168, the value in the table (an 8-byte header plus two 80-byte
    // records), not the file position 184.
    Run({"-l", "s.arc"});
    EXPECT_TRUE(Contains(ReadText("s.arc.verbose.txt"), "  offset=168\r\n"))
        << "listing shows the stored offset";
}

TEST_F(ToolTest, ZlibFailuresAreReportedAndTheFileKeepsWhatWasDecoded) {
    const auto data = Pattern(4000);
    // Half of the zlib stream is cut away, so decoding runs out of input.
    RawEntry cut = Compressed("cut", 1, data);
    cut.stored.resize(cut.stored.size() / 2);
    // A realSize below the true 4000 bytes leaves no room for the output, yet the file still gets
    // the first 1000 bytes, as checked at the end.
    RawEntry small = Compressed("small", 2, data);
    small.realSize = 1000;
    // A realSize above the true length means the stream ends before the expected output is
    // complete.
    RawEntry longer = Compressed("long", 3, data);
    longer.realSize = 5000;
    WriteBytes("z.arc", BuildArchive({cut, small, longer}, RawOrder::little));
    const std::string out = Run({"-x", "-pc", "z.arc"});
    // Offset 248 is the first data byte after an 8-byte header and three 80-byte records. The
    // later entries' offsets depend on the cut stream's length, so they are not checked.
    EXPECT_TRUE(Contains(out, "Error: Failed to uncompress z\\cut.00000001. Data error. Offset: 248\n"))
        << out;
    EXPECT_TRUE(Contains(out, "Error: Failed to uncompress z\\small.00000002. Buffer error. Offset:")) << out;
    EXPECT_TRUE(Contains(out, "Error: Failed to uncompress z\\long.00000003. Data error. Offset:")) << out;
    // The cut entry gets no Wrote line, yet the summary still counts all three as compressed.
    EXPECT_FALSE(Contains(out, "Wrote z\\cut"));
    EXPECT_TRUE(Contains(out, "Extracted 3 files. 3 were compressed and 0 uncompressed.\n"));
    EXPECT_EQ(ReadBytes("z/small.00000002").size(), 1000u);
}

TEST_F(ToolTest, AlwaysCompressFeedsRawEntriesToTheDecompressor) {
    WriteBytes("r.arc", BuildArchive({Stored("raw", 1, Bytes("not zlib"))}, RawOrder::little));
    // Without the option the stored entry is copied as it is.
    std::string out = Run({"-x", "r.arc"});
    EXPECT_TRUE(Contains(out, "Wrote r\\raw.00000001 (copied)\n")) << out;
    // -alwayscomp passes the stored bytes to zlib, which reports a data error on plain text.
    out = Run({"-x", "-alwayscomp", "r.arc"});
    EXPECT_TRUE(Contains(out, "Error: Failed to uncompress r\\raw.00000001. Data error.")) << out;
}

TEST_F(ToolTest, UnsafeEntryNamesAreNotWritten) {
    // Four names leave the folder u: through .., a leading backslash, a drive letter, or enough ..
    // parts after a folder. ok\..x only has .. inside one part and is kept.
    WriteBytes("u.arc", BuildArchive({Stored("..\\escape", 1, Bytes("a")), Stored("\\abs", 2, Bytes("b")),
                                      Stored("C:\\drive", 3, Bytes("c")), Stored("ok\\..x", 4, Bytes("d")),
                                      Stored("a\\..\\..\\up", 5, Bytes("e"))},
                                     RawOrder::little));
    const std::string out = Run({"-x", "-txt", "u.arc"});
    for (const char* name : {"..\\escape", "\\abs", "C:\\drive", "a\\..\\..\\up"}) {
        EXPECT_TRUE(Contains(out, std::string("Error: Entry name ") + name +
                                      " points outside the extraction folder. Skipping it.\n"))
            << name << "\n"
            << out;
    }
    EXPECT_TRUE(Contains(out, "Extracted 1 files."));
    // The first entry, had it been written, would land in the working folder beside u.
    EXPECT_FALSE(std::filesystem::exists("escape.00000001"));
    // Only the written entry appears in the name list.
    EXPECT_EQ(ReadText("u.arc.txt"), "ok\\..x.00000004\r\n");
}

// Damaged archives: every case ends with a message, no crash, and no buffer larger than the
// file justifies (realSize of 2^29 - 1 over a few stored bytes).
TEST_F(ToolTest, DamagedArchivesGiveMessages) {
    const auto good =
        BuildArchive({Compressed("e", 1, Pattern(300)), Stored("f", 2, Bytes("xyz"))}, RawOrder::little);
    // 2^29 - 1 is the largest realSize the little-endian field holds beside the three flag bits,
    // here paired with a stream made from only 64 bytes.
    RawEntry huge = Compressed("huge", 3, Pattern(64));
    huge.realSize = 0x1FFFFFFF;
    // Offset 0x7FFFFFF0, printed as 2147483632, lies far beyond the archive.
    RawEntry past_end = Stored("past", 4, Bytes("abc"));
    past_end.offset = 0x7FFFFFF0;
    // compressedSize 0xFFFFFFF0 at the real offset reaches past the end of the file.
    RawEntry too_long = Stored("long", 5, Bytes("abc"));
    too_long.compressedSize = 0xFFFFFFF0;
    // Equal real and compressed sizes of 2^29 - 1 over three stored bytes, for which the expected
    // message is about the data range, not about decoding.
    RawEntry huge_raw = Stored("hugeraw", 6, Bytes("abc"));
    huge_raw.realSize = 0x1FFFFFFF;
    huge_raw.compressedSize = 0x1FFFFFFF;

    // Each case gives an archive's name without extension, its bytes and a part of the message
    // that extraction must print.
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, "Error: Couldn't detect this as valid ARC file.\n"},
        {"magic only", {'A', 'R', 'C', 0}, "Error: The header of magic only.arc is cut short.\n"},
        {"bad magic", Bytes("ZIP\0ZIP\0ZIP\0"), "Error: Couldn't detect this as valid ARC file.\n"},
        {"sfh only", {0, 'S', 'F', 'H', 0, 0}, "Error: Couldn't detect this as valid ARC file.\n"},
        {"count past end", BuildArchive({}, RawOrder::little, false, 0, 60000),
         "Error: The entry table of count past end.arc is cut short: 60000 entries need 4800000 bytes from "
         "offset 8.\n"},
        {"table cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 100),
         "Error: The entry table of table cut.arc is cut short"},
        {"huge real size", BuildArchive({huge}, RawOrder::little),
         "Error: Failed to uncompress huge real size\\huge.00000003. Data error."},
        {"offset past end", BuildArchive({past_end}, RawOrder::little),
         "Error: Data of offset past end\\past.00000004 lies outside the archive. Offset: 2147483632\n"},
        {"size past end", BuildArchive({too_long}, RawOrder::little),
         "Error: Data of size past end\\long.00000005 lies outside the archive."},
        {"raw size past end", BuildArchive({huge_raw}, RawOrder::little),
         "Error: Data of raw size past end\\hugeraw.00000006 lies outside the archive."},
    };
    // Each case is written, extracted and listed. For count past end, 60000 records of 80 bytes
    // need 4800000 bytes from offset 8, while the file holds only the header. table cut keeps 100
    // bytes, ending inside the second record (88 to 168).
    for (const Case& c : cases) {
        const std::string archive = c.name + ".arc";
        WriteBytes(archive, c.bytes);
        const std::string out = Run({"-x", archive});
        EXPECT_TRUE(Contains(out, c.message)) << c.name << ":\n" << out;
        const std::string listing = Run({"-l", archive});
        // Listing a damaged archive must still print something.
        EXPECT_FALSE(listing.empty()) << c.name;
    }
    // Every truncation of a good archive is read without harm.
    for (std::size_t size = 0; size < good.size(); size += 7) {
        WriteBytes("cut.arc",
                   std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        const std::string out = Run({"-x", "cut.arc"});
        EXPECT_TRUE(Contains(out, "Error:")) << size << "\n" << out;
    }
}

TEST_F(ToolTest, EntryLimitOf50000) {
    // Creates 50001 entries with no data and hash 0. max.arc takes the first 50000 and over.arc
    // all of them, a count the 16-bit field still holds.
    std::vector<RawEntry> entries(50001);
    for (std::size_t i = 0; i < entries.size(); ++i) entries[i].name = "e" + std::to_string(i);
    WriteBytes("max.arc",
               BuildArchive(std::vector<RawEntry>(entries.begin(), entries.end() - 1), RawOrder::little));
    WriteBytes("over.arc", BuildArchive(entries, RawOrder::little));

    std::string out = Run({"-l", "over.arc"});
    // Listing stops at the limit: e49999 is the 50000th entry, and e50000 never appears.
    EXPECT_TRUE(Contains(out, "Error: Entry limit of 50000 reached!\n")) << out.substr(0, 500);
    const std::string listing = ReadText("over.arc.verbose.txt");
    EXPECT_TRUE(Contains(listing, "Path=e49999\r\n"));
    EXPECT_FALSE(Contains(listing, "Path=e50000\r\n"));

#ifdef _WIN32
    GTEST_SKIP() << "50000 file creations take minutes under wine; the native pass extracts them";
#endif
    // Extracting exactly 50000 entries gives no limit error, yet the note about possibly
    // unextracted files still appears once entry 50000 is reached.
    out = Run({"-x", "-txt", "max.arc"});
    EXPECT_FALSE(Contains(out, "Error: Entry limit of"));
    EXPECT_TRUE(Contains(out, "Extracted 50000 files. 0 were compressed and 50000 uncompressed.\n"));
    EXPECT_TRUE(
        Contains(out, "Entry limit #50000 reached. There's probably unextracted files from the archive.\n"));
    // Hash 0 gives the extension 00000000.
    EXPECT_TRUE(std::filesystem::exists("max/e49999.00000000"));
}

TEST_F(ToolTest, CountOfZeroExtractsNothing) {
    // BuildArchive with no entries gives an 8-byte header with count 0 and nothing after it.
    WriteBytes("zero.arc", BuildArchive({}, RawOrder::little));
    const std::string out = Run({"-x", "zero.arc"});
    EXPECT_TRUE(Contains(out, "Extracted 0 files. 0 were compressed and 0 uncompressed.\n")) << out;
}

TEST_F(ToolTest, StageRenamingWithRe5) {
    // Under -re5, hash 0x15302EF4 shows as lot and 0x241F5DEB as tex.
    WriteBytes("s401.arc", BuildArchive({Stored("stage\\s401\\s401_map", 0x15302EF4, Bytes("lot")),
                                         Stored("stage\\s401\\s401_tex", 0x241F5DEB, Bytes("tex"))},
                                        RawOrder::little));
    // -tostage 402 changes the output folder, the name list and the lot entry's path, while the
    // tex entry keeps its s401 path.
    const std::string out = Run({"-x", "-re5", "-txt", "-tostage", "402", "s401.arc"});
    EXPECT_TRUE(Contains(out, "Renaming stage to s402.\n")) << out;
    EXPECT_EQ(ReadText("s402/stage/s402/s402_map.lot"), "lot");
    EXPECT_EQ(ReadText("s402/stage/s401/s401_tex.tex"), "tex");
    EXPECT_EQ(ReadText("s402.arc.txt"), "stage\\s402\\s402_map.lot\r\nstage\\s401\\s401_tex.tex\r\n");

    // -re6 writes the stage with four digits, so 401 becomes s0401.
    EXPECT_TRUE(Contains(Run({"-x", "-re6", "-tostage", "401", "s401.arc"}), "Renaming stage to s0401.\n"));
    EXPECT_TRUE(Contains(Run({"-x", "-dd", "-tostage", "401", "s401.arc"}),
                         "Stage renaming only works with RE5 and RE6.\n"));
    // Under -re5 the stage has three digits, so 4020 is refused and nothing is renamed.
    EXPECT_TRUE(Contains(Run({"-x", "-re5", "-tostage", "4020", "s401.arc"}),
                         "Error: Stage number 4020 doesn't fit a stage name of 3 digits. No renaming.\n"));
}

TEST_F(ToolTest, NoExtractDirWritesBesideTheArchive) {
    WriteBytes("a.arc", BuildArchive({Stored("inner\\f", 1, Bytes("x"))}, RawOrder::little));
    const std::string out = Run({"-x", "-noextractdir", "a.arc"});
    // Without an extraction folder the paths start at ., the folder holding the archive.
    EXPECT_TRUE(Contains(out, "Wrote .\\inner\\f.00000001 (copied)\n")) << out;
    EXPECT_EQ(ReadText("inner/f.00000001"), "x");
}
