/*
 * Tests the MD5 functions in three ways. Whole-message digests are checked against known values,
 * and digests built with md5_init, piecewise md5_update and md5_final are checked against the
 * whole-message result. Also tested are one md5_transform step, md5_rotl, and file digests
 * compared with md5sum where it can run.
 */
#include "mod_manager/mods_and_backups/md5.h"

#include <string>
#include <vector>

#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

// One known case: the message and its digest as lower-case hex.
struct DigestCase {
    std::string input;
    const char* hex;
};

// RFC 1321's test suite, then lengths at and around the padding boundaries (56 and 120 bytes
// of a message need one and two extra blocks).
const std::vector<DigestCase> digest_cases = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
    {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
    {std::string(121, 'a'), "f6acfca2d47c87f2b14ca038234d3614"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
};

// Feeds the text in pieces of piece bytes, with the last piece shorter: 65 bytes in pieces of 64
// give updates of 64 and 1. piece must be above 0, or the loop never advances.
md5_digest digest_in_pieces(const std::string& text, std::size_t piece) {
    md5_context context;
    md5_init(context);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += piece) {
        md5_update(context, std::span(bytes + at, std::min(piece, text.size() - at)));
    }
    md5_final(context);
    // The digest is taken from the context once md5_final has run.
    return context.digest;
}

TEST(Md5Test, KnownDigests) {
    for (const DigestCase& c : digest_cases) {
        EXPECT_EQ(md5_hex(md5_of_string(c.input)), c.hex) << "length " << c.input.size();
    }
}

TEST(Md5Test, PiecesOfAnySizeGiveTheWholeDigest) {
    std::string text;
    // Byte i is i*37+11 cut to eight bits, so the 300 bytes are not all alike.
    for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 37 + 11);
    // These lengths straddle the 56-byte padding limit and the 64-byte block edges. Length 0 makes
    // no md5_update call.
    for (std::size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
        const std::string part = text.substr(0, length);
        const md5_digest whole = md5_of_string(part);
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 100u}) {
            EXPECT_EQ(digest_in_pieces(part, piece), whole) << "length " << length << ", pieces of " << piece;
        }
    }
}

TEST(Md5Test, TransformOfOnePaddedBlockIsTheDigestOfTheEmptyMessage) {
    // This is the standard MD5 starting state. One block with 0x80 in its first byte and zeros
    // elsewhere, including a length of 0, is the padded empty message.
    std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const std::uint32_t words[16] = {0x80};
    md5_transform(state, words);
    EXPECT_EQ(state[0], 0xd98c1dd4u);  // d41d8cd9 read least significant byte first
    // The top bit wraps to bit 0, so 0x80000001 rotated left once is 3.
    EXPECT_EQ(md5_rotl(0x80000001u, 1), 0x00000003u);
}

class Md5FileTest : public test::WorkFolderTest {};

// The digest md5sum gives, or "" when it cannot run.
std::string md5sum_of(const std::string& path) {
    platform::ChildOptions options;
    options.out = platform::Output::capture;
    const platform::ChildResult result = platform::run_child({"md5sum", path}, options);
    if (!result.started || result.exit_code != 0) return {};
    // md5sum prints the 32-digit hex digest first.
    return result.output.substr(0, 32);
}

TEST_F(Md5FileTest, FilesGiveTheDigestsOfMd5sum) {
    // 5 MiB plus 17 bytes, so the file ends in a partial 64-byte block.
    std::string big(5 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    const std::vector<DigestCase> files = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {std::string("tavroc\r\n\0\xff", 10), "42d8a273b11223857b7e924871a0b518"},
        {big, "0a523039caaa68cafa7767c6e1e5a786"},
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = "file" + std::to_string(i) + ".bin";
        write_file(path, files[i].input);
        const std::string ours = md5_hex_of_file(path);
        EXPECT_EQ(ours, files[i].hex) << path;
        // md5sum is consulted only off Windows.
        if (!platform::is_windows) {
            EXPECT_EQ(ours, md5sum_of(path)) << path;
        }
    }
}

// A file that cannot be opened gives empty text and one stderr line.
TEST_F(Md5FileTest, MissingFileGivesEmptyTextAndAMessage) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(md5_hex_of_file("no such file.bin"), "");
    EXPECT_EQ(test::captured_errors(), "Error opening file: no such file.bin\n");
}

}  // namespace
}  // namespace mod_manager
