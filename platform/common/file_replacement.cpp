/*
 * Names and recognises the hidden side files used while a file is replaced, and decides whether
 * two paths lead to one file or one place. hidden_name builds "." plus the target name, then "."
 * tag "." kind; it cuts the target name so the whole fits in limit units without splitting a
 * character. parse_hidden_name reads such a name back, taking the last two dot-separated numbers
 * as counter and then process. replace_file runs a FileReplacement through open, write and commit,
 * and stops at the first step that fails.
 */
#include <optional>
#include <system_error>

#include "platform/platform.h"

namespace platform {

namespace {

// True for a unit that continues a character begun before it: a UTF-8 continuation byte, or the
// second half of a UTF-16 surrogate pair.
#ifdef _WIN32
bool continues_character(wchar_t unit) {
    // A low surrogate, 0xDC00 to 0xDFFF, is the second half of a UTF-16 pair.
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
#else
bool continues_character(char unit) {
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
}
#endif

bool same_name_once_absolute(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error_a;
    std::error_code error_b;
    const std::filesystem::path absolute_a = std::filesystem::absolute(a, error_a);
    const std::filesystem::path absolute_b = std::filesystem::absolute(b, error_b);
    // Both paths are made absolute and compared as names only, with no link resolved; if either
    // fails to convert, the answer is false.
    return !error_a && !error_b && file_name_key(absolute_a) == file_name_key(absolute_b);
}

// "." and the target's name, then ".", tag, "." and kind, within limit units.
std::filesystem::path hidden_name(const std::filesystem::path& target, std::string_view tag,
                                  std::string_view kind, std::size_t limit) {
    using Text = std::filesystem::path::string_type;
    Text name = target.filename().native();
    std::string ending_text(1, '.');
    ending_text.append(tag).append(1, '.').append(kind);
    const Text ending = to_path(ending_text).native();
    // room is the limit less the ending and the leading dot. For example, limit 20 and a 10-unit
    // ending leave 9, so "config.ini" becomes "config.in" and the result is exactly 20 units.
    const std::size_t room = limit > ending.size() + 1 ? limit - ending.size() - 1 : 0;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && continues_character(name[cut])) --cut;
        name.resize(cut);
    }
    Text hidden(1, static_cast<typename Text::value_type>('.'));
    hidden += name;
    hidden += ending;
    return hidden;
}

}  // namespace

std::filesystem::path hidden_new_name(const std::filesystem::path& target, std::string_view tag,
                                      std::size_t limit) {
    return hidden_name(target, tag, "new", limit);
}

std::filesystem::path hidden_old_name(const std::filesystem::path& target, std::string_view tag,
                                      std::size_t limit) {
    return hidden_name(target, tag, "old", limit);
}

namespace {

// The digits of a decimal number that fits 64 bits; nothing otherwise.
std::optional<std::uint64_t> decimal_number(std::string_view digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : digits) {
        const auto figure = static_cast<std::uint64_t>(digit - '0');
        // This checks that value * 10 + figure still fits. For 18446744073709551616, the last step
        // has value 1844674407370955161 and figure 6, and the bound is 1844674407370955160, so the
        // number is refused; a final 5 passes.
        if (value > (~std::uint64_t{0} - figure) / 10) return std::nullopt;
        value = value * 10 + figure;
    }
    return value;
}

}  // namespace

std::optional<HiddenName> parse_hidden_name(std::string_view name) {
    HiddenName hidden;
    if (name.ends_with(".new")) {
        hidden.old = false;
    } else if (name.ends_with(".old")) {
        hidden.old = true;
    } else {
        return std::nullopt;
    }
    // Beyond the leading dot and the four-unit ending, at least one unit must remain.
    if (name.size() <= 1 + 4 || name.front() != '.') return std::nullopt;
    std::string_view rest = name.substr(1, name.size() - 1 - 4);
    std::uint64_t* const numbers[] = {&hidden.counter, &hidden.process};
    for (std::uint64_t* number : numbers) {
        const std::size_t dot = rest.rfind('.');
        if (dot == std::string_view::npos) return std::nullopt;
        const std::optional<std::uint64_t> value = decimal_number(rest.substr(dot + 1));
        if (!value) return std::nullopt;
        *number = *value;
        rest = rest.substr(0, dot);
    }
    // For example, "..1.2.new" yields counter 2 and process 1, but no target, so it is refused.
    if (rest.empty()) return std::nullopt;
    hidden.target = std::string(rest);
    return hidden;
}

bool replace_file(const std::filesystem::path& target, const void* bytes, std::size_t size,
                  std::string& error) {
    FileReplacement file(target);
    // The && stops at the first step that fails, and the file's error is then passed out in every
    // case.
    const bool done = file.open() && file.write(bytes, size) && file.commit();
    error = file.error();
    return done;
}

bool names_one_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (same_name_once_absolute(a, b)) return true;
    const std::optional<FileIdentity> identity = file_identity(a);
    // A path that yields no identity, such as a missing file, never matches, unless the names
    // already matched.
    return identity && identity == file_identity(b);
}

bool names_one_place(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Two plain names that differ name two places, whatever their folders: the common answer,
    // found without asking the system anything.
    const auto plain_name = [](const std::filesystem::path& path) {
        const std::filesystem::path name = path.filename();
        return !name.empty() && name != "." && name != "..";
    };
    const bool same_name = file_name_key(a.filename()) == file_name_key(b.filename());
    // A name such as "", "." or ".." needs the fuller checks below.
    if (!same_name && plain_name(a) && plain_name(b)) return false;
    if (same_name_once_absolute(a, b)) return true;
    if (!same_name) return false;
    // The same name: in the same folder, reached by whatever path and links?
    const auto folder_of = [](const std::filesystem::path& path) {
        // A bare name lies in the current folder.
        return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    };
    const std::optional<FileIdentity> folder = file_identity(folder_of(a));
    // The same name in one folder counts as one place, even when no file is there yet.
    return folder && folder == file_identity(folder_of(b));
}

}  // namespace platform
