#include "afs_tool/alias_file.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "console_kit/console_text.h"
#include "console_kit/formatting.h"
#include "platform/platform.h"

namespace afs {
namespace {

constexpr std::string_view counter_mark = "!!";

// Names that Windows maps to devices whatever extension follows them.
constexpr std::array<std::string_view, 22> device_names{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// One line of the file, already upper-cased and holding "=".
struct AliasLine {
    std::string archive;
    std::string number;
    std::string name;
};

AliasLine split_line(const std::string& line) {
    const std::size_t equals = line.find('=');
    const std::size_t dot = line.find('.');
    AliasLine parts;
    if (dot == std::string::npos) {
        parts.archive = default_archive_name;
        parts.number = line.substr(0, equals);
    } else {
        parts.archive = line.substr(0, dot);
        parts.number = equals < dot ? line.substr(dot + 1) : line.substr(dot + 1, equals - dot - 1);
    }
    parts.name = line.substr(equals + 1);
    return parts;
}

// Replaces the first "!!" by the template's counter and counts the use.
void expand_counter(std::string& name, AliasCatalogue& catalogue) {
    const std::size_t mark = name.find(counter_mark);
    if (mark == std::string::npos) return;
    std::int32_t& uses = catalogue.name_counters[name];
    const std::int32_t counter = uses++;
    name.replace(mark, counter_mark.size(), console_kit::to_hex_upper(counter, 2));
}

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(platform::to_path(path), error);
}

}  // namespace

std::string to_upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

message_list read_alias_text(std::string_view text, AliasCatalogue& catalogue) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.find('=') == std::string_view::npos) continue;

        // A name is written and compared as UTF-8, the form in which a folder listing gives it.
        const std::string line = to_upper_ascii(platform::settings_text_to_utf8(raw));
        AliasLine parts = split_line(line);
        expand_counter(parts.name, catalogue);
        if (parts.name.empty() || line.front() == '=') continue;

        catalogue.number_to_name[parts.archive + "." + parts.number] = parts.name;
        const std::string name_key = parts.archive + "." + parts.name;
        if (auto known = catalogue.name_to_number.find(name_key); known != catalogue.name_to_number.end()) {
            return {"ERROR: DUPLICATE FILE NAME FOUND IN ALIAS FILE", name_key, known->second};
        }
        catalogue.name_to_number.emplace(name_key, parts.number);
    }
    return {};
}

message_list load_alias_file(AliasCatalogue& catalogue) {
    std::string path(alias_file_name);
    if (!exists(path)) {
        path = std::string("tools") + platform::path_separator + path;
        if (!exists(path)) return {};
    }
    // The opening never waits, whatever stands at the name; a file that cannot be opened gives no
    // aliases, and only one that is no regular file (a pipe, a folder) is told.
    platform::WholeFile file;
    if (!file.open(platform::to_path(path))) {
        if (file.failure() == platform::WholeFile::Failure::not_regular)
            console_kit::write_line("Error: " + path + " is not a regular file. Skipping it.");
        return {};
    }
    catalogue.file = path;
    return read_alias_text(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                           catalogue);
}

std::string member_number_text(std::size_t index) {
    std::string digits = std::to_string(index);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

std::string member_file_name(const AliasCatalogue& catalogue, std::string_view archive, std::size_t index) {
    const std::string digits = member_number_text(index);
    const auto alias = catalogue.number_to_name.find(std::string(archive) + "." + digits);
    const std::string base = alias != catalogue.number_to_name.end() ? alias->second : "F" + digits;
    return base + ".BIN";
}

bool is_safe_member_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    // Windows ignores what follows the first "." and trailing blanks when it looks for a device.
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string upper = to_upper_ascii(stem);
    for (std::string_view device : device_names) {
        if (upper == device) return false;
    }
    return true;
}

}  // namespace afs
