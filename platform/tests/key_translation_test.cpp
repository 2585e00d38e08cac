/*
 * Checks that KeyReader turns the bytes of a ByteSource into key codes: escape sequences become an
 * extended key of two codes, either line end becomes one code, and other bytes pass as they are.
 * ScriptSource plays a fixed string and SilentSource never delivers, so the waiting behaviour can
 * be tested too. Key codes come one per read_key call, key_waiting reports whether one is ready
 * within the given wait, and read_line takes whole lines.
 */
#include "platform/common/key_translation.h"
#include "platform/common/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using platform::detail::ByteSource;
using platform::detail::KeyReader;
using platform::detail::ScriptSource;

// No byte ever arrives: every wait times out.
class SilentSource final : public ByteSource {
  public:
    // Returns the timed_out code of ByteSource for every wait, whatever its length.
    int next_byte(std::int64_t) override { return timed_out; }
};

// Reads exactly count keys, so a case lists all codes its script yields, both codes of an extended
// key included.
std::vector<int> read_keys(const std::string& script, std::size_t count) {
    ScriptSource source(script);
    KeyReader reader(source, 0);
    std::vector<int> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(reader.read_key());
    return keys;
}

struct TranslationCase {
    const char* name;
    std::string script;
    std::vector<int> keys;
};

TEST(KeyTranslation, EscapeSequencesBecomeExtendedKeys) {
    const TranslationCase cases[] = {
        {"up", "\x1b[A", {0xE0, 0x48}},
        {"down", "\x1b[B", {0xE0, 0x50}},
        {"right", "\x1b[C", {0xE0, 0x4D}},
        {"left", "\x1b[D", {0xE0, 0x4B}},
        {"application mode up", "\x1bOA", {0xE0, 0x48}},
        {"page up", "\x1b[5~", {0xE0, 0x49}},
        {"page down", "\x1b[6~", {0xE0, 0x51}},
        {"home", "\x1b[H", {0xE0, 0x47}},
        {"home vt", "\x1b[1~", {0xE0, 0x47}},
        {"end", "\x1b[F", {0xE0, 0x4F}},
        {"end vt", "\x1b[4~", {0xE0, 0x4F}},
        {"enter as line feed", "\n", {0x0D}},
        {"enter as carriage return", "\r", {0x0D}},
        {"plain letters", "Px", {'P', 'x'}},
        {"lone escape then a letter", "\x1bx", {0x1B, 'x'}},
        {"unknown sequence is one key", "\x1b[99Zq", {0x00, 'q'}},
        {"escape at the end", "\x1b", {0x1B}},
    };
    // The whole list is compared at once; c.name tells which case failed.
    for (const TranslationCase& c : cases) {
        EXPECT_EQ(read_keys(c.script, c.keys.size()), c.keys) << c.name;
    }
}

// The second code is held in the reader, so key_waiting(0) is true without asking the source
// again.
TEST(KeyTranslation, SecondCodeOfAnExtendedKeyStaysWaiting) {
    ScriptSource source("\x1b[A");
    KeyReader reader(source, 0);
    EXPECT_EQ(reader.read_key(), 0xE0);
    EXPECT_TRUE(reader.key_waiting(0));
    EXPECT_EQ(reader.read_key(), 0x48);
}

// Once the script is used up, every read gives an escape and a key always counts as waiting; three
// rounds show this does not stop.
TEST(KeyTranslation, EndedInputIsAnEndlessEscape) {
    ScriptSource source("a");
    KeyReader reader(source, 0);
    EXPECT_EQ(reader.read_key(), 'a');
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reader.key_waiting(0));
        EXPECT_EQ(reader.read_key(), 0x1B);
    }
}

// Even a wait of 1000 reports no key when every wait of the source times out.
TEST(KeyTranslation, NoInputYetMeansNoKeyWaiting) {
    SilentSource source;
    KeyReader reader(source, 0);
    EXPECT_FALSE(reader.key_waiting(1000));
}

// "\r\n" and "\n" both end a line, a last line without an end is still given, and after it
// read_line returns nullopt.
TEST(KeyTranslation, LinesAreReadWholeWithoutTheirEnds) {
    ScriptSource source("first line\r\nsecond\nlast");
    KeyReader reader(source, 0);
    EXPECT_EQ(reader.read_line(), "first line");
    EXPECT_EQ(reader.read_line(), "second");
    EXPECT_EQ(reader.read_line(), "last");
    EXPECT_EQ(reader.read_line(), std::nullopt);
}

}  // namespace
