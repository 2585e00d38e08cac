/*
 * Turns a folder of member files into one archive. create_archive takes the archive name from the
 * folder name and numbers each entry through member_number_of, from an "F" name or a catalogue
 * alias. The numbers must run from 0 to count-1 with no gap or repeat. It then takes each file's
 * size, picks and checks the output path, and passes the list to the writer. The IBIS+AFS writer
 * is used only for the default archive name. Every failure comes back as message lines, and all
 * checks end before the writer opens anything.
 */
#include "afs_tool/create_archive.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "afs_tool/archive_writer.h"
#include "console_kit/console_text.h"
#include "console_kit/formatting.h"
#include "platform/platform.h"

namespace afs {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A path ending in a separator has an empty filename, which leads archive_name_of_folder to return
// empty.
std::string folder_name_of(std::string_view source) {
    return platform::from_path(platform::to_path(source).filename());
}

bool path_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(platform::to_path(path), error);
}

struct ListedMember {
    std::string upper_name;   // for messages and matching
    std::string listed_name;  // as the file system spells it, for opening
};

// Numbers every entry of the folder; the lines of a failure, or an empty list.
message_list list_members(const std::string& source, const std::string& archive,
                          const AliasCatalogue& catalogue, std::map<std::int32_t, ListedMember>& members) {
    const message_list cannot_list{"Unable to read folder:", source};
    std::error_code error;
    // These error_code forms report problems instead of throwing. A failure to open the folder or
    // to step through it ends the listing with the same two lines.
    std::filesystem::directory_iterator entry(platform::to_path(source), error);
    if (error) return cannot_list;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) return cannot_list;
        const std::string listed = platform::from_path(entry->path().filename());
        const std::string upper = to_upper_ascii(listed);
        // An entry that is neither an F name nor an alias is skipped, so other files in the folder
        // do not stop the build.
        const std::optional<std::int32_t> number = member_number_of(upper, archive, catalogue);
        if (!number) continue;
        // Two entries with one number, such as F005.BIN and an alias whose number is 005, stop the
        // build and name both.
        if (auto earlier = members.find(*number); earlier != members.end()) {
            return {"ERROR: Duplicate file number:" + std::to_string(*number) + " found!",
                    upper + " & " + earlier->second.upper_name};
        }
        members.emplace(*number, ListedMember{upper, listed});
    }
    if (error) return cannot_list;
    return {};
}

// The size of a member file; nothing when it is not a readable regular file.
std::optional<std::uint64_t> member_size(const std::string& path) {
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file counts. A folder or pipe at the
    // name is refused before its size is asked.
    if (!std::filesystem::is_regular_file(platform::to_path(path), error)) return std::nullopt;
    // A filesystem_error from the size query counts as an unreadable member rather than ending the
    // run.
    try {
        return console_kit::get_file_size(path);
    } catch (const std::filesystem::filesystem_error&) {
        return std::nullopt;
    }
}

// Nothing the run reads (a member, the alias file) is written over by the archive. The archive
// is written beside its name and renamed over it, so its name is compared by place; where the name
// is a symbolic link, the file it leads to is written and is compared by identity.
message_list check_output(const std::string& output, const std::vector<archive_entry>& entries,
                          const AliasCatalogue& catalogue) {
    const std::filesystem::path name = platform::to_path(output);
    const std::filesystem::path landing = platform::link_destination(name);
    // A landing that differs from the name means the name is a symbolic link whose target will be
    // replaced.
    const bool through_link = landing != name;
    const auto lands_on = [&](const std::string& path) {
        // Through a link, the target file is what gets replaced, so the same file counts.
        // Otherwise the rename lands on the name, so only the same place counts.
        return through_link ? platform::names_one_file(landing, platform::to_path(path))
                            : platform::names_one_place(name, platform::to_path(path));
    };
    const auto refusal = [&](const std::string& path, const std::string& what) -> message_list {
        if (through_link) return {"Error creating Archive file: ", output, "It is a link to " + what + ":", path};
        return {"Error creating Archive file: ", output, "It is " + what + "."};
    };
    for (const archive_entry& entry : entries) {
        if (lands_on(entry.path)) return refusal(entry.path, "one of the files being packed");
    }
    // An empty file means no alias file was read, so there is nothing there to protect.
    if (!catalogue.file.empty() && lands_on(catalogue.file)) return refusal(catalogue.file, "the alias file");
    return {};
}

}  // namespace

// Example: "data/st01.dir" gives "ST01". ".dir" gives empty, because the dot is at 0.
std::string archive_name_of_folder(std::string_view source) {
    const std::string name = folder_name_of(source);
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return {};
    return to_upper_ascii(name.substr(0, dot));
}

std::string output_path_for(std::string_view source, std::string_view target) {
    if (!target.empty()) return std::string(target);
    const std::string name = folder_name_of(source);
    std::string output(source);
    // Example: "data/st01.dir" has name "st01.dir" with ".dir" at 4, so the output becomes
    // "data/st01". ends_with keeps the cut to the last component.
    if (const std::size_t dir = name.find(".dir"); dir != std::string::npos && output.ends_with(name)) {
        output.erase(output.size() - name.size() + dir);
    }
    // Only one ".new" is added; the archive goes to that name whether or not it exists.
    if (path_exists(output)) output += ".new";
    return output;
}

std::optional<std::int32_t> parse_alias_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size() || !is_digit(text[i])) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        // Checking after each digit stops long digit strings before int64 overflows. INT32_MAX + 1
        // is let through so that "-2147483648" still fits.
        if (value > std::int64_t{INT32_MAX} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // A positive INT32_MAX + 1 ends here; negative values are returned as they are.
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> member_number_of(std::string_view upper_name, std::string_view archive,
                                             const AliasCatalogue& catalogue) {
    // Only the three digits after "F" count, whatever follows: "F012ABC.BIN" is member 12 and
    // "F1000.BIN" is member 100. This form wins over any alias of the same text.
    if (upper_name.size() >= 4 && upper_name[0] == 'F' && is_digit(upper_name[1]) &&
        is_digit(upper_name[2]) && is_digit(upper_name[3])) {
        return (upper_name[1] - '0') * 100 + (upper_name[2] - '0') * 10 + (upper_name[3] - '0');
    }
    // Aliases are looked up by the text before the first ".", under the archive: "INTRO.BIN" in
    // ST01's folder looks up "ST01.INTRO". An entry with no "." has no alias.
    const std::size_t dot = upper_name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto alias =
        catalogue.name_to_number.find(std::string(archive) + "." + std::string(upper_name.substr(0, dot)));
    if (alias == catalogue.name_to_number.end()) return std::nullopt;
    // Number text from the alias file that does not parse drops the entry as not a member.
    return parse_alias_number(alias->second);
}

message_list create_archive(const std::string& source, const std::string& target,
                            const AliasCatalogue& catalogue) {
    const std::string archive = archive_name_of_folder(source);
    if (archive.empty()) return {"Unable to determine source from path:", folder_name_of(source)};
    // Only the default archive name gives the IBIS+AFS kind; every other name is plain IBIS.
    const bool afs = archive == default_archive_name;

    std::map<std::int32_t, ListedMember> members;
    if (message_list failure = list_members(source, archive, catalogue, members); !failure.empty())
        return failure;
    if (members.empty()) return {"No Files found!"};
    const auto count = static_cast<std::int64_t>(members.size());
    // The numbers are distinct keys, so finding each of 0 to count-1 means there is no other. A
    // negative or large number leaves some i missing: numbers 0, 1 and 7 give count 3 and the
    // error for 2.
    for (std::int64_t i = 0; i < count; ++i) {
        if (!members.contains(static_cast<std::int32_t>(i))) {
            return {"ERROR: Missing file number:" + std::to_string(i) + "!"};
        }
    }

    std::vector<archive_entry> entries;
    entries.reserve(members.size());
    for (const auto& [number, member] : members) {
        // Opening uses the spelling the listing gave, not the upper-cased one, which matters where
        // names are case-sensitive.
        archive_entry entry{source + platform::path_separator + member.listed_name};
        const std::optional<std::uint64_t> size = member_size(entry.path);
        if (!size) {
            // AFS wording is one line and plain wording two, matching each writer's own reading
            // failure.
            if (afs) return {"Error reading file: " + entry.path};
            return {"Error reading file: ", entry.path};
        }
        entry.size = *size;
        entries.push_back(std::move(entry));
    }

    // The output is chosen only once every member is sized. It is checked against the members and
    // the alias file before the progress line is printed.
    const std::string output = output_path_for(source, target);
    if (message_list refusal = check_output(output, entries, catalogue); !refusal.empty()) return refusal;
    console_kit::write_line("... CREATING " + archive + " " + output + " FROM " + source + " (" +
                            std::to_string(entries.size()) + " FILES) ...");
    return afs ? write_ibis_afs(output, entries) : write_plain_ibis(output, entries);
}

}  // namespace afs
