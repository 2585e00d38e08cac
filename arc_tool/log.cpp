#include "arc_tool/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

std::vector<HeldMessage>* held_messages = nullptr;

// Prints the text; when logged and the log is open, writes its first line to the log.
void ShowText(const char* text, bool logged) {
    ToolSettings& tool = Tool();
    platform::write_text(text);
    if (!logged || !tool.logOpen || tool.logFile == nullptr) return;
    const char* line_break = std::strchr(text, '\n');
    if (line_break != nullptr) {
        std::fwrite(text, 1, static_cast<std::size_t>(line_break - text), tool.logFile);
        std::fwrite("\r\n", 1, 2, tool.logFile);
    } else {
        std::fputs(text, tool.logFile);
    }
}

void Take(HeldMessage message) {
    if (held_messages != nullptr) {
        held_messages->push_back(std::move(message));
    } else {
        ShowMessage(message);
    }
}

}  // namespace

void LogMessage(const char* format, ...) {
    if (Tool().silent) return;
    va_list args;
    va_start(args, format);
    if (held_messages == nullptr) {
        // The common road formats on the stack and allocates nothing.
        char buffer[kLogBufferSize] = {};
        va_list again;
        va_copy(again, args);
        const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (length < static_cast<int>(sizeof buffer)) {
            va_end(again);
            ShowText(buffer, true);
            return;
        }
        const std::string whole = FormattedTextList(format, again);
        va_end(again);
        ShowText(whole.c_str(), true);
        return;
    }
    Take({FormattedTextList(format, args), true, 0});
    va_end(args);
}

void LogFileMessage(std::size_t file, const char* format, ...) {
    if (Tool().silent) return;
    va_list args;
    va_start(args, format);
    Take({FormattedTextList(format, args), true, file});
    va_end(args);
}

void PrintFileMessage(std::size_t file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Take({FormattedTextList(format, args), false, file});
    va_end(args);
}

void HoldMessagesIn(std::vector<HeldMessage>* held) {
    held_messages = held;
}

void ShowMessage(const HeldMessage& message) {
    ShowText(message.text.c_str(), message.logged);
}

void OpenLogFile() {
    ToolSettings& tool = Tool();
    if (tool.silent) return;
    // A new empty file takes the name, as every file the tool writes does, and the log goes on
    // there: a log.txt that is another name or a link of a file the user keeps (a file the run
    // packs, say) is never written through.
    platform::FileReplacement fresh(platform::to_path("log.txt"));
    std::string error;
    const std::filesystem::path made = fresh.open() ? fresh.hand_over(false) : std::filesystem::path();
    if (!made.empty() && platform::rename_over(made, platform::to_path("log.txt"), error)) {
        tool.logFile = std::fopen("log.txt", "ab");
    } else {
        if (!made.empty()) platform::remove_new_file(made);
        tool.logFile = nullptr;
    }
    if (tool.logFile != nullptr) {
        tool.logOpen = true;
    } else {
        LogMessage("Couldn't open log.txt for writing.\n");
    }
}

void CloseLogFile() {
    ToolSettings& tool = Tool();
    if (tool.logFile != nullptr) std::fclose(tool.logFile);
    tool.logFile = nullptr;
    tool.logOpen = false;
}
