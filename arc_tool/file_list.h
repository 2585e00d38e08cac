// The list of files that creation packs, built from a file-order text or from a folder scan.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

inline constexpr int kMaxFileListSlots = 20000;

struct FileListSlot {
    std::string path;  // relative to the folder, "\" separated
    bool active = false;
    std::uint32_t size = 0;
    bool isDirectory = false;
};

struct FileList {
    std::vector<FileListSlot> slots;
    std::vector<int> archiveOrder;  // slot numbers in archive order
};

// Builds the list from a file-order text, one relative path per line (the tool's folderName is
// the folder). Missing files, names that are no regular file (a folder, a pipe), duplicates and
// unsafe or overlong paths are left out with messages.
void ReadFileOrderText(std::string_view text, FileList& list);

// Builds the list from a scan of the tool's folderName: folder by folder, the files of each
// folder in name order. What is neither a folder nor a regular file (a pipe, a device, a link to
// nothing) is left out with a message. False when the folder itself cannot be listed.
bool ScanFolder(FileList& list);

// The extension of a listed path: the text after the last "." of its file name ("" without one).
std::string ListedExtension(std::string_view path);
// The path without that extension and its ".".
std::string ListedPathWithoutExtension(std::string_view path);
