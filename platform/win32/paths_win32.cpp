// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace {

bool is_valid_utf8(std::string_view text) {
    return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0) > 0;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

namespace detail {

std::wstring widen_from(unsigned code_page, std::string_view text) {
    if (text.empty()) return {};
    const int length =
        ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// Bytes that are no UTF-8 become U+FFFD; nothing here throws.
std::wstring widen(std::string_view utf8) {
    return widen_from(CP_UTF8, utf8);
}

std::string narrow_to(unsigned code_page, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                             0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                          nullptr, nullptr);
    return text;
}

// Without WC_ERR_INVALID_CHARS a lone surrogate becomes U+FFFD instead of failing.
std::string narrow(std::wstring_view wide) {
    return narrow_to(CP_UTF8, wide);
}

bool widen_utf8(std::string_view text, std::wstring& wide) {
    // A UTF-8 text never needs more UTF-16 units than it has bytes.
    wide.resize(text.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                              wide.data(), static_cast<int>(wide.size()));
    if (length <= 0) return text.empty();
    wide.resize(static_cast<std::size_t>(length));
    return true;
}

std::wstring widen_name(std::string_view text, unsigned code_page) {
    std::wstring wide;
    if (widen_utf8(text, wide)) return wide;
    wide.clear();
    std::wstring part;
    std::size_t start = 0;
    while (start < text.size()) {
        if (is_separator(text[start])) {
            wide += static_cast<wchar_t>(text[start++]);
            continue;
        }
        std::size_t end = start;
        while (end < text.size() && !is_separator(text[end])) ++end;
        if (!widen_utf8(text.substr(start, end - start), part)) {
            // Read character by character, as the ANSI functions read it: in a code page of two-byte
            // characters (Shift-JIS) the second byte of one may be that of a separator.
            for (end = start; end < text.size() && !is_separator(text[end]);) {
                const bool lead = ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[end]));
                end += lead && end + 1 < text.size() ? 2 : 1;
            }
            part = widen_from(code_page, text.substr(start, end - start));
        }
        wide += part;
        start = end;
    }
    return wide;
}

}  // namespace detail

std::filesystem::path to_path(std::string_view text) {
    return std::filesystem::path(detail::widen_name(text, CP_ACP));
}

std::string from_path(const std::filesystem::path& path) {
    return detail::narrow(path.native());
}

// The full path that the system itself makes of the name (separators, "." and "..", the dots and
// blanks that end a component), upper-cased as the file system compares names: one character
// for one, the same for every user's language.
std::string file_name_key(const std::filesystem::path& path) {
    const std::wstring& name = path.native();
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) {
        full = name;
    } else {
        full.resize(length);
    }
    if (full.empty()) return {};
    std::wstring folded(full.size(), L'\0');
    const int folded_length =
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                        folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
    if (folded_length <= 0) return detail::narrow(full);
    folded.resize(static_cast<std::size_t>(folded_length));
    return detail::narrow(folded);
}

std::filesystem::path link_destination(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    // Opening the name follows every link; the system then names the file it reached. A link that
    // leads nowhere cannot be followed so, and is given back as it is.
    HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring final_name(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(file, final_name.data(), static_cast<DWORD>(final_name.size()),
                                               FILE_NAME_NORMALIZED);
    if (length >= final_name.size()) {
        final_name.resize(length);
        length = ::GetFinalPathNameByHandleW(file, final_name.data(), static_cast<DWORD>(final_name.size()),
                                             FILE_NAME_NORMALIZED);
    }
    ::CloseHandle(file);
    if (length == 0 || length >= final_name.size()) return path;
    final_name.resize(length);
    return std::filesystem::path(final_name);
}

std::string settings_text_to_utf8(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    return detail::narrow(detail::widen_from(CP_ACP, text));
}

bool settings_text_is_ansi(std::string_view text) {
    return !is_valid_utf8(text);
}

// The text came from the code page, so every character has its bytes there again.
std::string settings_text_to_ansi(std::string_view utf8) {
    return detail::narrow_to(CP_ACP, detail::widen(utf8));
}

}  // namespace platform
