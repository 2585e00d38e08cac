/*
 * Owns the one settings record, built on first use, and restores its start values, closing any
 * open log first.
 */
#include "arc_tool/tool_settings.h"

ToolSettings& Tool() {
    static ToolSettings settings;
    return settings;
}

void ResetToolSettings() {
    ToolSettings& tool = Tool();
    if (tool.logFile != nullptr) std::fclose(tool.logFile);
    tool = ToolSettings{};
}
