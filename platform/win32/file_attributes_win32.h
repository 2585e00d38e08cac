// The hidden attribute of the files kept under hidden names on Windows, where a leading "." hides
// nothing, and what keeps a file from being replaced there.
#pragma once

#include "platform/win32/file_writing_win32.h"

#include <filesystem>
#include <string>

namespace platform::win32 {

// The attributes a new file under a hidden name is made with.
inline constexpr DWORD hidden_new_file_attributes = FILE_ATTRIBUTE_HIDDEN;

// Gives the file or folder at path the hidden attribute, keeping its others; attributes are those
// it has now. Nothing for a link. The system's error code, or 0.
DWORD put_hidden_on(const std::filesystem::path& path, DWORD attributes);
DWORD put_hidden_on(const std::filesystem::path& path);

// Takes the hidden attribute off the file or folder at path, keeping its others; nothing for a
// link or for what has none. The system's error code, or 0.
DWORD take_hidden_off(const std::filesystem::path& path);

// The same for the open file of handle, which may write its attributes.
DWORD take_hidden_off(HANDLE handle);

// The same for a file that FileReplacement made, which has no other attributes than the one
// the system gives every new file: set without asking for them first, which takes a call less.
DWORD take_hidden_off_new_file(const std::filesystem::path& path);

}  // namespace platform::win32
