/*
 * Supplies the fixed texts of the usage screen and of the end-screen banner, building a fresh
 * message list on each call.
 */
#include "afs_tool/messages.h"

namespace afs {

// The escaped quotes and backslash make the example command lines print with their quotes. The two
// blank strings are among the twelve lines.
message_list usage_lines() {
    return {
        "This tool will extract or create the AFS/IBIS files",
        "used in the TAVRO Collection.",
        "",
        "TO EXTRACT:",
        " Drag the tavros2.21D3D8A7 file on this .exe",
        " OR with a command line:",
        "  \"tavrocArchiveTool.exe tavros2.21D3D8A7 targetFolder\\\"",
        "",
        "TO CREATE:",
        " Drag the tavros2.21D3D8A7.dir folder on this .exe",
        " OR with a command line:",
        "  \"tavrocArchiveTool.exe tavros2.21D3D8A7.dir filename.afs\"",
    };
}

message_list banner_lines() {
    return {
        "TAVRO COLLECTION ARCHIVE TOOL v0.85",
        "Thanks to everyone who keeps these games alive.",
        "Questions and reports: see the README beside this tool.",
    };
}

}  // namespace afs
