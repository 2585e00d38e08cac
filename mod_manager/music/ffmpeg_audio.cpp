/*
 * Builds and runs the FFmpeg commands the music features need. A probe's text report gives a
 * file's duration and sample rate. A conversion makes a loudness-normalised Ogg Vorbis file at
 * 48000 Hz that carries the loop tags. An ebur128 pass gives a summary from which the integrated
 * loudness is read. Each command is built twice: as an argument vector, which is what
 * platform::run_child runs, and as a display line, which is printed only when a conversion fails.
 * convert_to_ogg must probe before it converts because the LoopEnd tag is computed from the
 * duration, and the report readers take plain text so they can be checked without FFmpeg.
 */
#include "mod_manager/music/ffmpeg_audio.h"

#include <cstdlib>

#include <charconv>
#include <regex>

#include "console_kit/console_text.h"
#include "mod_manager/frame/manager_state.h"
#include "platform/platform.h"

namespace mod_manager {
namespace {

// Every conversion resamples to this rate with -ar, so the loop end is counted in samples at this
// rate and never at the source's rate.
constexpr int output_rate = 48000;

// FFmpeg reads no keys: its input is an empty pipe rather than the user's console.
platform::ChildOptions child_options(platform::Output out, platform::Output err) {
    platform::ChildOptions options;
    options.out = out;
    options.err = err;
    options.input = std::string();
    return options;
}

// Every parse and conversion failure is reported through here, one line each, so callers see the
// reason first and their own summary after it.
void report_error(const char* message) {
    console_kit::write_error_line(message);
}

// The last component of a path, extension included; empty when the path ends with a separator.
std::string file_name_part(const std::string& path) {
    // On Windows both separators split the path, elsewhere only '/'; "music/Album/song.mp3" gives
    // "song.mp3" and "music/" gives "".
    const std::size_t slash = path.find_last_of(platform::is_windows ? "\\/" : "/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

template <typename Number>
bool read_number(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed and the value must fit: "12a" fails, "99999999999" read into
    // an int fails as out of range, and a leading '+' is rejected by from_chars.
    return error == std::errc() && stop == end;
}

}  // namespace

std::string run_and_capture(const std::vector<std::string>& argv) {
    const platform::ChildResult result =
        platform::run_child(argv, child_options(platform::Output::capture, platform::Output::join_output));
    // The exit status is not looked at. Given only an input and no output, FFmpeg prints the
    // input's description and then exits with an error, and that printed report is the part
    // wanted.
    return result.started ? result.output : std::string();
}

FfmpegCommand ffmpeg_probe_command(const std::string& path) {
    // The display text wraps the path in quotes; the vector passes it unquoted as one argument, so
    // spaces or quotes in the name need no escaping there.
    return {{ffmpeg_exe, "-hide_banner", "-stats", "-i", path},
            ffmpeg_exe + " -hide_banner -stats -i \"" + path + "\""};
}

std::string loudnorm_target(const std::string& loudness) {
    // FFmpeg's loudness filter takes integrated targets from -70 to -5 LUFS; a louder level is
    // made as loud as the filter allows, and the level chosen is still written into the tag.
    char* end = nullptr;
    const double level = std::strtod(loudness.c_str(), &end);
    // strtod read no number, so the text goes to the filter unchanged and FFmpeg judges it.
    if (end == loudness.c_str()) return loudness;
    if (level > -5.0) return "-5.0";
    if (level < -70.0) return "-70.0";
    // In-range text is returned as given, not reformatted: "-13.0" stays "-13.0", "+3.0" (3.0)
    // becomes "-5.0", and "-80.0" becomes "-70.0".
    return loudness;
}

FfmpegCommand ffmpeg_convert_command(const std::string& input, const std::string& output,
                                     const std::string& loudness, std::int64_t loop_end) {
    const std::string rate = std::to_string(output_rate);
    const std::string name = file_name_part(input);
    const std::string end = std::to_string(loop_end);
    // LRA and TP are fixed; only the integrated target follows the chosen level, after clamping,
    // while the LOUNDNESS tag below keeps the level exactly as chosen.
    const std::string filter = "loudnorm=I=" + loudnorm_target(loudness) + ":LRA=7:TP=-1.5";
    FfmpegCommand command;
    // clang-format off
    command.argv = {
        ffmpeg_exe, "-i", input, "-y", "-vn", "-c:a", "libvorbis", "-hide_banner", "-stats", "-v", "quiet",
        "-ar", rate, "-qscale:a", "5", "-map_metadata", "-1", "-filter:a", filter,
        "-metadata", "Ver=0002",
        "-metadata", "Time=20231030160041",
        "-metadata", "LOUNDNESS=" + loudness,
        "-metadata", "MP3NAME=" + name,
        "-metadata", "LoopStart=0",
        "-metadata", "LoopEnd=" + end,
        output,
    };
    // clang-format on
    command.text = ffmpeg_exe + " -i \"" + input +
                   "\" -y -vn -c:a libvorbis  -hide_banner -stats -v quiet -ar " + rate +
                   " -qscale:a 5 -map_metadata -1 -filter:a " + filter +
                   " -metadata Ver=0002 -metadata Time=20231030160041 -metadata LOUNDNESS=" + loudness +
                   " -metadata MP3NAME=\"" + name + "\" -metadata LoopStart=0  -metadata LoopEnd=" + end +
                   " \"" + output + "\" >nul 2>nul";
    return command;
}

FfmpegCommand ffmpeg_loudness_command(const std::string& path) {
    return {
        {ffmpeg_exe, "-i", path, "-hide_banner", "-stats", "-filter_complex", "ebur128=peak=true", "-f",
         "null", "-"},
        ffmpeg_exe + " -i \"" + path + "\" -hide_banner -stats -filter_complex ebur128=peak=true -f null - "};
}

bool read_probe_report(const std::string& report, double& duration, int& sample_rate) {
    // The seconds field needs two digits, a point and two more. A third decimal lies outside the
    // match, so "02.129" reads as 2.12; "N/A" or a single decimal does not match.
    static const std::regex duration_pattern(R"(Duration: (\d{2}):(\d{2}):(\d{2}\.\d{2}))");
    // The first "<n> Hz" anywhere in the report is taken, even one printed before the Duration
    // line.
    static const std::regex rate_pattern(R"((\d+) Hz)");

    std::smatch match;
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    if (!std::regex_search(report, match, duration_pattern) || !read_number(match.str(1), hours) ||
        !read_number(match.str(2), minutes) || !read_number(match.str(3), seconds)) {
        report_error("Error: Could not extract the duration.");
        return false;
    }
    // For example, 01:02:03.45 gives 3600 + 120 + 3.45 = 3723.45 seconds. The duration is written
    // here, before the rate is searched for, so a report without a rate still changes the caller's
    // duration.
    duration = seconds + static_cast<double>(hours * 3600 + minutes * 60);

    int rate = 0;
    if (!std::regex_search(report, match, rate_pattern) || !read_number(match.str(1), rate)) {
        report_error("Error: Could not extract the sample rate.");
        return false;
    }
    sample_rate = rate;
    return true;
}

bool probe_audio(const std::string& path, double& duration, int& sample_rate) {
    // An FFmpeg that cannot be started yields empty text, which fails at the duration search.
    return read_probe_report(run_and_capture(ffmpeg_probe_command(path).argv), duration, sample_rate);
}

bool convert_to_ogg(const std::string& input, const std::string& output, const std::string& loudness) {
    double duration = 0.0;
    int probed_rate = 0;  // the output is always 48000 Hz
    // A failed probe prints two lines: the reader's reason, then this one.
    if (!probe_audio(input, duration, probed_rate)) {
        report_error("Error: Failed to extract file information.");
        return false;
    }
    const FfmpegCommand command =
        ffmpeg_convert_command(input, output, loudness, loop_end_sample(duration, output_rate));
    const platform::ChildResult result = platform::run_child(
        command.argv, child_options(platform::Output::discard, platform::Output::discard));
    // A run that never started and a nonzero status are treated alike. Both streams were
    // discarded, so the printed command line is the only trace of the failure, and the pause keeps
    // it on screen.
    if (!result.started || result.exit_code != 0) {
        report_error("Error: Failed to convert MP3 to OGG.");
        console_kit::write_error_line(command.text);
        platform::pause();
        return false;
    }
    return true;
}

double read_loudness_report(const std::string& report) {
    // The number needs digits on both sides of a point, so a summary reading "-inf" does not
    // match.
    static const std::regex loudness_pattern(R"(Integrated loudness:\s*I:\s*([-+]?\d+\.\d+)\s*LUFS)");
    // FFmpeg sets a complex filter graph up twice and prints a summary for each: the first one
    // measured nothing (-70.0 LUFS), the last one measured the file.
    std::string number;
    for (auto match = std::sregex_iterator(report.begin(), report.end(), loudness_pattern);
         match != std::sregex_iterator(); ++match) {
        // Each later match overwrites the earlier one, so the last summary in the report wins.
        number = match->str(1);
    }
    double loudness = 0.0;
    if (!number.empty() && number.front() == '+') number.erase(0, 1);  // from_chars takes no plus sign
    // No match at all leaves number empty. The failure value is -1.0, which is also a loudness a
    // quiet file could really measure.
    if (number.empty() || !read_number(number, loudness)) {
        report_error("Error: Could not extract the loudness.");
        return -1.0;
    }
    return loudness;
}

double probe_loudness(const std::string& path) {
    // FFmpeg prints the ebur128 summary on its error stream, so both streams are read.
    const platform::ChildResult result =
        platform::run_child(ffmpeg_loudness_command(path).argv,
                            child_options(platform::Output::capture, platform::Output::join_output));
    // Unlike a report with no summary, a program that cannot start gives -1.0 without printing any
    // message.
    if (!result.started) return -1.0;
    return read_loudness_report(result.output);
}

std::int64_t loop_end_sample(double seconds, int rate) {
    // The result is truncated, not rounded: 100 s at 48000 gives 4752000; 2.0 s at 44100 gives
    // 88200 × 0.99 = 87318; 0.01 s at 48000 gives 475.2, which becomes 475.
    return static_cast<std::int64_t>(static_cast<double>(rate) * seconds * 0.99);
}

const std::vector<console_kit::menu_item>& loudness_levels() {
    // The values are passed on unchanged as the loudness text. Levels 7, 8 and 9 (-5.0, -1.0,
    // +3.0) all give the filter target -5.0 and differ only in their tag. Index 4 must stay the
    // standard row, because standard_loudness_row points to it.
    static const std::vector<console_kit::menu_item> levels = {
        {"-29.0", "1 - Quietest"},
        {"-25.0", "2"},
        {"-21.0", "3"},
        {"-17.0", "4"},
        {"-13.0", "5 - Standard Loudness"},
        {"-9.0", "6"},
        {"-5.0", "7"},
        {"-1.0", "8"},
        {"+3.0", "9 - Loudest"},
        {"back", "[BACK]"},
    };
    return levels;
}

const std::vector<std::string>& ffmpeg_missing_notice() {
#ifdef _WIN32
    // The Windows and other lists keep the same shape: five lines with the third indented by
    // exactly three spaces, which a test checks.
    static const std::vector<std::string> notice = {
        "Unable to locate the FFMPEG.exe in the tools folder",
        "1. Download ffmpeg download from:",
        "   https://www.gyan.dev/ffmpeg/builds/ffmpeg-release-essentials.zip",
        "2. Place 'ffmpeg.exe' in the 'tools' folder",
        "3. Try again",
    };
#else
    static const std::vector<std::string> notice = {
        "Unable to locate ffmpeg in the tools folder",
        "1. Install your distribution's ffmpeg package, for example:",
        "   sudo apt install ffmpeg",
        "2. Link it into the 'tools' folder: ln -s \"$(command -v ffmpeg)\" tools/ffmpeg",
        "3. Try again",
    };
#endif
    return notice;
}

}  // namespace mod_manager
