/*
 * Checks the text and byte helpers against fixed inputs, and, through the ToolTest fixture, folder
 * creation and the log. Most parsers are tested with tables of input and expected result, and a
 * failing row is labelled with its input. The log tests show a split: standard output gets each
 * message whole with LF, while log.txt gets only its first line, ending in CR LF. A message
 * without a line end is joined to the next. Messages can also be held in a list and shown later
 * with the same result.
 */
#include "arc_tool/text_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "arc_tool/log.h"
#include "tool_test_support.h"

TEST(SplitKeyValue, CutsAtTheFirstEqualsSign) {
    struct Row {
        std::string line, key, value;
    } rows[] = {
        {"Name =a=b", "Name ", "a=b"},
        {"no equals", "no equals", ""},
        {"=", "", ""},
    };
    for (const Row& row : rows) {
        // value starts as stale, so a line without = must be seen to clear it.
        std::string line = row.line, value = "stale";
        SplitKeyValue(line, value);
        EXPECT_EQ(line, row.key) << row.line;
        EXPECT_EQ(value, row.value) << row.line;
    }
}

TEST(TrimLeadingBlanks, RemovesOnlyTheLeadingRun) {
    struct Row {
        std::string in, out;
    } rows[] = {{"\tword", "word"}, {"word  ", "word  "}, {" \t ", ""}, {"", ""}};
    // Spaces and tabs at the start go, trailing blanks stay, and an all-blank line becomes empty.
    for (const Row& row : rows) {
        std::string text = row.in;
        TrimLeadingBlanks(text);
        EXPECT_EQ(text, row.out);
    }
}

TEST(ByteFunctions, ReadU32AndReversals) {
    const std::uint8_t bytes[] = {1, 2, 3, 4};
    std::size_t cursor = 0;
    // true reads the bytes least significant first and moves the cursor on by 4, while false reads
    // them most significant first.
    EXPECT_EQ(ReadU32(bytes, cursor, true), 0x04030201u);
    EXPECT_EQ(cursor, 4u);
    cursor = 0;
    EXPECT_EQ(ReadU32(bytes, cursor, false), 0x01020304u);
    cursor = 1;
    EXPECT_EQ(ReadU32(bytes, cursor, true), 0u) << "reading past the buffer gives 0";

    std::uint8_t swap[] = {1, 2, 3, 4};
    ReverseByteOrder(4, swap);
    EXPECT_EQ(swap[0], 4);
    EXPECT_EQ(swap[3], 1);
    std::uint8_t pairs[] = {1, 2, 3, 4};
    // With 2 the bytes are swapped in pairs, giving 2 1 4 3 from 1 2 3 4.
    ReverseByteOrder(2, pairs);
    EXPECT_EQ((std::vector<int>{pairs[0], pairs[1], pairs[2], pairs[3]}), (std::vector<int>{2, 1, 4, 3}));
    std::uint8_t eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    ReverseBytes(8, eight);
    EXPECT_EQ(eight[0], 8);
    EXPECT_EQ(eight[7], 1);
}

TEST(HexText, WritesAndParsesDigits) {
    const std::uint8_t hash[] = {0x24, 0x1F, 0x5D, 0xEB};
    // false writes the bytes in the given order, true from last to first.
    EXPECT_EQ(U32ToHexText(false, hash), "241F5DEB");
    EXPECT_EQ(U32ToHexText(true, hash), "EB5D1F24");
    // ParseHexByte reads two digits from the given index, in either case: 7F at index 2 of xx7F is
    // 127.
    EXPECT_EQ(ParseHexByte(0, "eb"), 235);
    EXPECT_EQ(ParseHexByte(2, "xx7F"), 127);
    // IsHashText accepts exactly eight hex digits.
    EXPECT_TRUE(IsHashText("241f5DEB"));
    EXPECT_FALSE(IsHashText("241F5DE"));
    EXPECT_FALSE(IsHashText("tex"));
}

TEST(GetExtensionAfterLastDot, TakesTheTextAfterTheLastDot) {
    EXPECT_EQ(GetExtensionAfterLastDot("a.b\\c.tex"), "tex");
    // The text after the last dot is taken even across a backslash, and a name without a dot gives
    // an empty extension.
    EXPECT_EQ(GetExtensionAfterLastDot("dir.v2\\file"), "v2\\file");
    EXPECT_EQ(GetExtensionAfterLastDot("plain"), "");
}

TEST(ParseNumber, ReadsDecimalAndHexForms) {
    struct Row {
        const char* text;
        std::int32_t value;
    } rows[] = {{"  0x8000", 32768}, {"$10", 16}, {"-12", -12}, {"10h", 10},
                {"x10", 0},          {"", 0},     {"12ab", 12}, {"0x1F", 31}};
    // Blanks are skipped, and 0x and $ mark hex while a trailing h does not. Digits stop at the
    // first other character, so 12ab gives 12 and x10 gives 0.
    for (const Row& row : rows) EXPECT_EQ(ParseNumber(row.text), row.value) << row.text;
}

TEST(ParseNumberList, FillsTargetsInTurn) {
    std::int32_t window = 0x20000, partition = 0x80000;
    // A single number fills only the first target and leaves partition at 0x80000. A
    // comma-separated list with leading blanks fills both in turn.
    ParseNumberList("0x8000", {&window, &partition});
    EXPECT_EQ(window, 0x8000);
    EXPECT_EQ(partition, 0x80000);
    ParseNumberList("  1, 2", {&window, &partition});
    EXPECT_EQ(window, 1);
    EXPECT_EQ(partition, 2);
}

TEST(ParseDecimal, ReadsCommandLineNumbers) {
    // Leading blanks are skipped, a minus sign is kept and reading stops at the first non-digit,
    // and text without digits gives 0.
    EXPECT_EQ(ParseDecimal(" 7"), 7);
    EXPECT_EQ(ParseDecimal("-401x"), -401);
    EXPECT_EQ(ParseDecimal("word"), 0);
}

TEST_F(ToolTest, CreateFoldersOfPathCreatesEveryFolderButTheFileName) {
    // Both slash kinds separate folders, and the last part is taken as a file name that is not
    // created.
    CreateFoldersOfPath("one\\two/three\\file.bin");
    EXPECT_TRUE(std::filesystem::is_directory("one/two/three"));
    EXPECT_FALSE(std::filesystem::exists("one/two/three/file.bin"));
}

TEST_F(ToolTest, LogMessageWritesTheFirstLineWithCrLf) {
    // log.txt holds the default-platform and tex-format lines before the error, each with CR LF,
    // while standard output uses LF.
    const std::string output = Run({"-l", "missing.arc"});
    EXPECT_NE(output.find("Error: Couldn't open missing.arc for reading.\n"), std::string::npos);
    EXPECT_EQ(ReadText("log.txt"),
              "No platform was defined. Going with default: pc.\r\nRE6 tex format selected.\r\n"
              "Error: Couldn't open missing.arc for reading.\r\n");
}

TEST_F(ToolTest, LogMessageKeepsOnlyTheFirstLineAndJoinsUnendedTexts) {
    // No run opens the log here, so silent is set to false and the log file is opened by hand.
    Tool().silent = false;
    OpenLogFile();
    testing::internal::CaptureStdout();
    LogMessage("two\nlines\n");
    LogMessage("no end ");
    LogMessage("%s\n\n", "then end");
    const std::string printed = testing::internal::GetCapturedStdout();
    CloseLogFile();
    // The second line of the first message and the blank line after then end reach standard output
    // only.
    EXPECT_EQ(printed, "two\nlines\nno end then end\n\n");
    EXPECT_EQ(ReadText("log.txt"), "two\r\nno end then end\r\n");
}

// A message longer than the buffer keeps its end and its line break, as given out at once and as
// held back by a run.
TEST_F(ToolTest, LogMessageLongerThanItsBufferStaysWhole) {
    Tool().silent = false;
    const std::string long_part(3000, 'x');
    const std::string expected = "Error: " + long_part + " stays whole.\n";
    // One pass prints at once. The other holds messages in a list until HoldMessagesIn(nullptr)
    // and then shows them with ShowMessage. Both must give the same output and log.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held back" : "at once");
        OpenLogFile();
        std::vector<HeldMessage> messages;
        if (held) HoldMessagesIn(&messages);
        testing::internal::CaptureStdout();
        LogMessage("Error: %s stays whole.\n", long_part.c_str());
        LogMessage("next\n");
        HoldMessagesIn(nullptr);
        for (const HeldMessage& message : messages) ShowMessage(message);
        const std::string printed = testing::internal::GetCapturedStdout();
        CloseLogFile();
        EXPECT_EQ(printed, expected + "next\n");
        EXPECT_EQ(ReadText("log.txt"), "Error: " + long_part + " stays whole.\r\nnext\r\n");
    }
}

TEST_F(ToolTest, SilentRunPrintsAndLogsNothing) {
    // -silent prints nothing and creates no log.txt.
    EXPECT_EQ(Run({"-silent", "-l", "missing.arc"}), "");
    EXPECT_FALSE(std::filesystem::exists("log.txt"));
}
