#include "arc_tool/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "arc_tool/tool_settings.h"

void LogMessage(const char* format, ...) {
    ToolSettings& tool = Tool();
    if (tool.silent) return;

    char buffer[kLogBufferSize] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::fputs(buffer, stdout);
    if (tool.logOpen && tool.logFile != nullptr) {
        const char* line_break = std::strchr(buffer, '\n');
        if (line_break != nullptr) {
            std::fwrite(buffer, 1, static_cast<std::size_t>(line_break - buffer), tool.logFile);
            std::fwrite("\r\n", 1, 2, tool.logFile);
        } else {
            std::fputs(buffer, tool.logFile);
        }
    }
}

void OpenLogFile() {
    ToolSettings& tool = Tool();
    if (tool.silent) return;
    tool.logFile = std::fopen("log.txt", "wb");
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
