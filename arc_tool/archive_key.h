// The 55-character archive key of enciphered archives. It is never part of the program: the user
// supplies it in the environment variable TESSARY_ARC_KEY, or on the first line of
// "tessary_key.txt" beside the program.
#pragma once

#include <optional>
#include <string>

inline constexpr std::size_t kArchiveKeyLength = 55;
inline constexpr const char* kArchiveKeyVariable = "TESSARY_ARC_KEY";
inline constexpr const char* kArchiveKeyFileName = "tessary_key.txt";

// Finds the key and prepares the cipher with it. Without a key of 55 characters it logs an
// "Error: " message and returns false.
bool PrepareArchiveKey();

// The key text as found (environment first, then the key file), without checking its length.
std::optional<std::string> FindArchiveKey();
