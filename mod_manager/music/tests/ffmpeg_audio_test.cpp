/*
 * Tests the FFmpeg helpers in two layers. The first feeds fixed report text to the readers and
 * checks the built command lines, loop ends, clamped targets and the loudness menu, so it needs no
 * FFmpeg. FfmpegTest links the system's /usr/bin/ffmpeg into the tools folder of a fresh work
 * folder, converts generated sine clips, and reads the results' Vorbis headers back; it is skipped
 * on Windows or when that binary is absent. FfmpegMissingTest creates no link, so every FFmpeg run
 * fails to start.
 */
#include "mod_manager/music/ffmpeg_audio.h"

#include <filesystem>

#include "console_kit/tests/console_output.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/music/tests/ogg_vorbis_headers.h"
#include "mod_manager/tests/work_folder.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

using test::captured_errors;

// ---------------------------------------------------------------------------------------------
// FFmpeg's report, read without FFmpeg

struct ProbeCase {
    const char* name;
    std::string report;
    bool found;
    double duration;  // expected after the call (-1: left as it was)
    int rate;         // expected after the call (-1: left as it was)
    // The exact text expected on the error stream, one line per reported failure, and empty when
    // nothing fails.
    std::string errors;
};

TEST(ProbeReport, ReadsDurationAndTheFirstSampleRate) {
    const std::string no_duration = "Error: Could not extract the duration.\n";
    const std::string no_rate = "Error: Could not extract the sample rate.\n";
    // The "no rate" and "rate out of range" cases expect 5.0 together with false, because the
    // duration is stored before the rate lookup fails. 99999999999 does not fit an int, so
    // from_chars rejects it.
    const ProbeCase cases[] = {
        {"minutes",
         "  Duration: 00:01:40.00, start: 0.025057, bitrate: 128 kb/s\n"
         "  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s\n",
         true, 100.0, 44100, ""},
        {"hours", "Duration: 01:02:03.45, bitrate: 1411 kb/s\n Stream #0:0: Audio: pcm_s16le, 48000 Hz\n",
         true, 3723.45, 48000, ""},
        {"rate before duration", "Input #0, wav, 22050 Hz\n  Duration: 00:00:10.00\n Audio: 44100 Hz\n", true,
         10.0, 22050, ""},
        {"only two decimals count", "Duration: 00:00:02.129, 32000 Hz", true, 2.12, 32000, ""},
        {"duration not a number", "Duration: N/A, bitrate: N/A\n Audio: adpcm_adx, 44100 Hz\n", false, -1, -1,
         no_duration},
        {"one decimal", "Duration: 00:00:02.1, 44100 Hz", false, -1, -1, no_duration},
        {"nothing", "", false, -1, -1, no_duration},
        {"no rate", "Duration: 00:00:05.00, bitrate: 8 kb/s\n", false, 5.0, -1, no_rate},
        {"rate out of range", "Duration: 00:00:05.00, 99999999999 Hz", false, 5.0, -1, no_rate},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields start at -1, so a field the reader leaves alone still equals the -1 the case
        // expects.
        double duration = -1;
        int rate = -1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(read_probe_report(c.report, duration, rate), c.found);
        EXPECT_EQ(captured_errors(), c.errors);
        EXPECT_DOUBLE_EQ(duration, c.duration);
        EXPECT_EQ(rate, c.rate);
    }
}

TEST(ProbeReport, LoopEndIsNinetyNinePercentOfTheSamplesTruncated) {
    const struct {
        double seconds;
        int rate;
        std::int64_t loop_end;
    } cases[] = {{100.0, 48000, 4752000}, {3723.45, 48000, 176938344}, {2.5, 48000, 118800},
                 {2.0, 44100, 87318},     {0.01, 48000, 475},          {0.0, 48000, 0}};
    for (const auto& c : cases) EXPECT_EQ(loop_end_sample(c.seconds, c.rate), c.loop_end) << c.seconds;
}

TEST(ProbeReport, ReadsTheIntegratedLoudnessOfTheLastEbur128Summary) {
    // Two summaries as FFmpeg prints them. Reading the first would give -70.0, so getting -12.9
    // shows the last one is used; the next call checks that a leading plus is accepted.
    const std::string summary =
        "[Parsed_ebur128_0 @ 0x54] Summary:\n\n  Integrated loudness:\n    I:         -70.0 LUFS\n"
        "[Parsed_ebur128_0 @ 0x55] Summary:\n\n  Integrated loudness:\n"
        "    I:         -12.9 LUFS\n    Threshold: -22.9 LUFS\n";
    EXPECT_DOUBLE_EQ(read_loudness_report(summary), -12.9);
    EXPECT_DOUBLE_EQ(read_loudness_report("Integrated loudness: I: +1.5 LUFS"), 1.5);
    ::testing::internal::CaptureStderr();
    // "-inf" has no digits around a point, so nothing matches, and the result is -1.0 plus one
    // message.
    EXPECT_DOUBLE_EQ(read_loudness_report("Integrated loudness:\n I: -inf LUFS\n"), -1.0);
    EXPECT_EQ(captured_errors(), "Error: Could not extract the loudness.\n");
}

// ---------------------------------------------------------------------------------------------
// Command lines

TEST(FfmpegCommands, LevelsAboveTheFiltersRangeAreMadeAsLoudAsItAllows) {
    struct Case {
        const char* level;
        const char* target;
    };
    const Case cases[] = {
        {"-29.0", "-29.0"}, {"-5.0", "-5.0"}, {"-1.0", "-5.0"}, {"+3.0", "-5.0"}, {"-80.0", "-70.0"}};
    for (const Case& c : cases) EXPECT_EQ(loudnorm_target(c.level), c.target) << c.level;
}

TEST(FfmpegCommands, ConversionKeepsTheLevelsSignInFilterAndTag) {
    const std::string input = "music" + sep + "Album" + sep + "song.mp3";
    const std::string output = "ogg_music" + sep + "song.ogg";
    // "+3.0" is the level where the filter target (-5.0) and the tag (+3.0) differ; "-13.0" is in
    // range, so both carry it.
    for (const std::string level : {"+3.0", "-13.0"}) {
        SCOPED_TRACE(level);
        const std::string target = level == "+3.0" ? "-5.0" : level;
        const FfmpegCommand command = ffmpeg_convert_command(input, output, level, 4752000);
        // Any change to the options or their spacing in ffmpeg_convert_command must be mirrored in
        // this expected text and in the vector below.
        EXPECT_EQ(command.text,
                  ffmpeg_exe + " -i \"" + input +
                      "\" -y -vn -c:a libvorbis  -hide_banner -stats -v quiet -ar 48000 -qscale:a 5"
                      " -map_metadata -1 -filter:a loudnorm=I=" +
                      target +
                      ":LRA=7:TP=-1.5 -metadata Ver=0002 -metadata Time=20231030160041"
                      " -metadata LOUNDNESS=" +
                      level +
                      " -metadata MP3NAME=\"song.mp3\" -metadata LoopStart=0  -metadata LoopEnd=4752000"
                      " \"" +
                      output + "\" >nul 2>nul");
        const std::vector<std::string> expected = {ffmpeg_exe,
                                                   "-i",
                                                   input,
                                                   "-y",
                                                   "-vn",
                                                   "-c:a",
                                                   "libvorbis",
                                                   "-hide_banner",
                                                   "-stats",
                                                   "-v",
                                                   "quiet",
                                                   "-ar",
                                                   "48000",
                                                   "-qscale:a",
                                                   "5",
                                                   "-map_metadata",
                                                   "-1",
                                                   "-filter:a",
                                                   "loudnorm=I=" + target + ":LRA=7:TP=-1.5",
                                                   "-metadata",
                                                   "Ver=0002",
                                                   "-metadata",
                                                   "Time=20231030160041",
                                                   "-metadata",
                                                   "LOUNDNESS=" + level,
                                                   "-metadata",
                                                   "MP3NAME=song.mp3",
                                                   "-metadata",
                                                   "LoopStart=0",
                                                   "-metadata",
                                                   "LoopEnd=4752000",
                                                   output};
        EXPECT_EQ(command.argv, expected);
    }
}

TEST(FfmpegCommands, TagNamesTheFileWithItsExtensionAndNothingWhenThePathEndsInASeparator) {
    EXPECT_EQ(
        ffmpeg_convert_command("music" + sep + "Mix1" + sep + "ADX_S000.BIN", "o.ogg", "-13.0", 1).argv[26],
        "MP3NAME=ADX_S000.BIN");
    EXPECT_EQ(ffmpeg_convert_command("music" + sep, "o.ogg", "-13.0", 1).argv[26], "MP3NAME=");
    EXPECT_EQ(ffmpeg_convert_command("song.mp3", "o.ogg", "-13.0", 1).argv[26], "MP3NAME=song.mp3");
}

TEST(FfmpegCommands, LoudnessMenuOpensOnTheStandardLevel) {
    const auto& levels = loudness_levels();
    ASSERT_EQ(levels.size(), 10u);
    EXPECT_EQ(levels[standard_loudness_row].value, "-13.0");
    EXPECT_EQ(levels[standard_loudness_row].label, "5 - Standard Loudness");
    EXPECT_EQ(levels.back().value, "back");
    ASSERT_EQ(ffmpeg_missing_notice().size(), 5u);
    // The third line starts with exactly three spaces: within its first four characters, the first
    // non-space is at index 3.
    EXPECT_EQ(ffmpeg_missing_notice()[2].substr(0, 4).find_first_not_of(' '), 3u);
}

// ---------------------------------------------------------------------------------------------
// The real FFmpeg

class FfmpegTest : public test::WorkFolderTest {
  protected:
    static constexpr const char* system_ffmpeg = "/usr/bin/ffmpeg";

    void SetUp() override {
        test::WorkFolderTest::SetUp();
        if (platform::is_windows || !std::filesystem::exists(system_ffmpeg)) {
            GTEST_SKIP() << "needs the system's ffmpeg (there is none for the Windows build)";
        }
        std::filesystem::create_directories("tools");
        // The code under test runs ffmpeg_exe, so linking that name to the system binary puts
        // FFmpeg where the helpers look for it.
        std::filesystem::create_symlink(system_ffmpeg, ffmpeg_exe);
        std::filesystem::create_directories("music");
        std::filesystem::create_directories("ogg_music");
    }

    // A sine tone with a tag of its own, which the conversion must drop.
    static void make_clip(const std::string& path, const std::string& seconds, int rate) {
        // The lavfi sine source generates a 440 Hz tone at the given length and rate. Its title
        // tag must be gone after conversion, because -map_metadata -1 drops the source's tags.
        const platform::ChildResult made = platform::run_child(
            {system_ffmpeg, "-v", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=" + seconds + ":sample_rate=" + std::to_string(rate), "-metadata",
             "title=Source Title", path});
        ASSERT_EQ(made.exit_code, 0) << path;
    }
};

TEST_F(FfmpegTest, ConvertedFileIsVorbisAt48000HzWithExactlyTheSixTags) {
    // The name contains quotes, an ampersand, a semicolon and $(...). The name reaches FFmpeg as
    // one argument and is never run by a shell, so no file named PWNED appears, and MP3NAME keeps
    // the name intact.
    const std::string name = "clip 'one' \"two\" & $(touch PWNED); x.wav";
    const std::string input = "music" + sep + name;
    make_clip(input, "2.5", 44100);
    double duration = 0;
    int rate = 0;
    ASSERT_TRUE(probe_audio(input, duration, rate));
    EXPECT_DOUBLE_EQ(duration, 2.5);
    EXPECT_EQ(rate, 44100);

    const std::string output = "ogg_music" + sep + "clip.ogg";
    ASSERT_TRUE(convert_to_ogg(input, output, "-13.0"));
    const auto headers = test::read_vorbis_headers(read_file(output));
    ASSERT_TRUE(headers.has_value());
    EXPECT_EQ(headers->sample_rate, 48000u);
    std::vector<std::string> tags;
    for (const std::string& comment : headers->comments) {
        // After FFmpeg's own encoder comment is filtered out, exactly the six tags remain, in
        // command order; LoopEnd is 2.5 × 48000 × 0.99 = 118800.
        if (comment.rfind("encoder=", 0) != 0) tags.push_back(comment);  // FFmpeg names itself
    }
    EXPECT_EQ(tags, (std::vector<std::string>{"Ver=0002", "Time=20231030160041", "LOUNDNESS=-13.0",
                                              "MP3NAME=" + name, "LoopStart=0", "LoopEnd=118800"}));
    EXPECT_FALSE(exists("PWNED"));
}

TEST_F(FfmpegTest, IntegratedLoudnessLandsNearTheChosenLevel) {
    const std::string input = "music" + sep + "long.wav";
    make_clip(input, "5", 48000);
    for (const std::string level : {"-21.0", "-13.0"}) {
        SCOPED_TRACE(level);
        const std::string output = "ogg_music" + sep + "long" + level + ".ogg";
        ASSERT_TRUE(convert_to_ogg(input, output, level));
        // The measured loudness must land within 1.5 LUFS of each chosen level.
        EXPECT_NEAR(probe_loudness(output), std::stod(level), 1.5);
    }
}

TEST_F(FfmpegTest, LoudestLevelIsMadeAsLoudAsTheFilterAllowsAndKeepsItsTag) {
    const std::string input = "music" + sep + "loud.wav";
    make_clip(input, "5", 48000);
    const std::string output = "ogg_music" + sep + "loud.ogg";
    ASSERT_TRUE(convert_to_ogg(input, output, "+3.0"));
    const auto headers = test::read_vorbis_headers(read_file(output));
    ASSERT_TRUE(headers.has_value());
    EXPECT_NE(std::find(headers->comments.begin(), headers->comments.end(), "LOUNDNESS=+3.0"),
              headers->comments.end());
    // The tag keeps +3.0, while the measured loudness sits near the clamped filter target.
    EXPECT_NEAR(probe_loudness(output), -5.0, 1.5);  // the filter's loudest target
}

TEST_F(FfmpegTest, FailedConversionShowsTheCommandLineAndPauses) {
    const std::string input = "music" + sep + "short.wav";
    make_clip(input, "1", 44100);
    // The output's folder does not exist, so the probe succeeds but FFmpeg cannot write the output
    // and exits nonzero.
    const std::string output = "no such folder" + sep + "short.ogg";
    ::testing::internal::CaptureStderr();
    console_kit::test::start_capture();
    EXPECT_FALSE(convert_to_ogg(input, output, "-13.0"));
    const std::string shown = console_kit::test::captured();
    // Rebuilds the command the failure prints, with a loop end of 1 × 48000 × 0.99 = 47520.
    const FfmpegCommand command = ffmpeg_convert_command(input, output, "-13.0", 47520);
    EXPECT_EQ(captured_errors(), "Error: Failed to convert MP3 to OGG.\n" + command.text + "\n");
    EXPECT_NE(shown.find("Press any key to continue . . . "), std::string::npos);  // the pause
}

TEST_F(FfmpegTest, FileThatIsNoAudioIsNotConverted) {
    // The text file gives no Duration line, so the probe fails and the conversion never runs,
    // which leaves no output file.
    write_file("music" + sep + "notes.txt", "not music\n");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(convert_to_ogg("music" + sep + "notes.txt", "ogg_music" + sep + "notes.ogg", "-13.0"));
    EXPECT_EQ(captured_errors(),
              "Error: Could not extract the duration.\nError: Failed to extract file information.\n");
    EXPECT_FALSE(exists("ogg_music" + sep + "notes.ogg"));
}

class FfmpegMissingTest : public test::WorkFolderTest {};

TEST_F(FfmpegMissingTest, ProgramThatCannotStartGivesAnEmptyReport) {
    // With no tools link, run_child cannot start: the report is empty, the conversion fails at the
    // duration, and the loudness is -1.0 with no message.
    write_file("music" + sep + "song.mp3", "ID3");
    EXPECT_EQ(run_and_capture(ffmpeg_probe_command("music" + sep + "song.mp3").argv), "");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(convert_to_ogg("music" + sep + "song.mp3", "song.ogg", "-13.0"));
    EXPECT_EQ(captured_errors(),
              "Error: Could not extract the duration.\nError: Failed to extract file information.\n");
    EXPECT_DOUBLE_EQ(probe_loudness("music" + sep + "song.mp3"), -1.0);
}

}  // namespace
}  // namespace mod_manager
