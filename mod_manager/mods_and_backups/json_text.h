// Reading and writing the JSON files of the mod manager.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace mod_manager {

enum class json_read { ok, cannot_open, not_json };

// Reads the first JSON value of the file; whatever follows it is ignored.
json_read read_json_file(const std::string& path, nlohmann::json& document);

// The pretty form with the given indent and CR LF line ends, without a final line break.
// Strings are written as UTF-8; a byte sequence that is not UTF-8 becomes U+FFFD.
std::string json_to_text(const nlohmann::json& document, int indent);

// A path in the file list's form ("a\b") as a path of this system.
std::string key_to_local_path(const std::string& key);

}  // namespace mod_manager
