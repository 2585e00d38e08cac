// FFmpeg, the optional audio tool in the tools folder: learning a music file's duration and
// sample rate, and converting it into a loudness-normalised Ogg Vorbis file at 48000 Hz that
// carries the loop tags the game reads.
//
// Every FFmpeg run starts from an argument vector; the command line text beside it is what the
// user is shown. FFmpeg's standard input is an empty pipe, so it never takes the user's keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console_kit/menu.h"

namespace mod_manager {

// One FFmpeg command: the arguments that run, and the same command as one line of text.
struct FfmpegCommand {
    std::vector<std::string> argv;
    std::string text;
};

// Runs the program and returns everything it wrote, its error stream joined to its standard
// output; the empty text when it cannot be started.
std::string run_and_capture(const std::vector<std::string>& argv);

FfmpegCommand ffmpeg_probe_command(const std::string& path);
// The target the loudness filter gets for a level: the level itself, kept to the filter's
// range of -70.0 to -5.0.
std::string loudnorm_target(const std::string& loudness);
FfmpegCommand ffmpeg_convert_command(const std::string& input, const std::string& output,
                                     const std::string& loudness, std::int64_t loop_end);
FfmpegCommand ffmpeg_loudness_command(const std::string& path);

// Reads "Duration: HH:MM:SS.ss" and the first "<n> Hz" of FFmpeg's report. The duration is
// stored as soon as it is found; false (with a message on the error stream) when either is missing.
bool read_probe_report(const std::string& report, double& duration, int& sample_rate);

// Probes the file with FFmpeg and reads the report.
bool probe_audio(const std::string& path, double& duration, int& sample_rate);

// Converts the input into the output (overwritten) with the loudness level, e.g. "-13.0".
// True when the probe worked and FFmpeg ended with status 0. The output's folder must exist.
bool convert_to_ogg(const std::string& input, const std::string& output, const std::string& loudness);

// The integrated loudness of an ebur128 summary, or -1.0 (with a message) when it has none.
double read_loudness_report(const std::string& report);

// The integrated loudness FFmpeg measures for the file, or -1.0.
double probe_loudness(const std::string& path);

// The loop end at the rate: rate x seconds x 0.99, truncated toward zero.
std::int64_t loop_end_sample(double seconds, int rate);

// The loudness menu: nine levels from quietest to loudest, then "[BACK]".
const std::vector<console_kit::menu_item>& loudness_levels();

// Start index of the loudness menu: "5 - Standard Loudness".
inline constexpr int standard_loudness_row = 4;

// The five lines shown when FFmpeg is not in the tools folder.
const std::vector<std::string>& ffmpeg_missing_notice();

}  // namespace mod_manager
