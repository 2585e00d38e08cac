/*
 * Reads Steam's KeyValues text into a tree of KeyValue pairs, where a pair holds either a string
 * value or a block of child pairs. library_paths takes the library folders from libraryfolders.vdf
 * text, and manifest_install_folder takes the installdir name from an appmanifest.
 * steam_install_folders ties these together: it starts from the two usual Steam roots below home,
 * adds each library they list, reads the app's manifest in every library, and collects the
 * resulting steamapps/common folders with duplicates removed. Damaged text yields whatever was
 * parsed before the damage. Files that cannot be opened or that exceed the size limit are skipped.
 */
#include "mod_manager/setup/steam_library.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "mod_manager/frame/file_lists.h"
#include "platform/platform.h"

namespace mod_manager {

namespace {

// The top level has depth 0, and a block is refused when depth + 1 reaches 32. So at most 31
// blocks can be nested, which bounds the recursion.
constexpr int max_depth = 32;
constexpr std::size_t max_text_size = 16 << 20;  // library lists and manifests are a few KiB

class KeyValueReader {
  public:
    explicit KeyValueReader(std::string_view text) : text_(text) {}

    // Pairs up to the end of the text (depth 0) or of the block; false at damage.
    bool read_pairs(std::vector<KeyValue>& pairs, int depth) {
        for (;;) {
            skip_blanks_and_comments();
            // Running out of text is only fine at the top level; inside a block it means the block
            // was never closed.
            if (at_end()) return depth == 0;
            if (text_[pos_] == '}') {
                // A '}' at the top level has no block to close.
                if (depth == 0) return false;
                ++pos_;
                return true;
            }
            KeyValue pair;
            if (!read_token(pair.key)) return false;
            skip_blanks_and_comments();
            if (at_end()) return false;
            // A '{' after a key opens a block. Anything else must be the key's value token.
            if (text_[pos_] == '{') {
                if (depth + 1 >= max_depth) return false;
                ++pos_;
                pair.is_block = true;
                // The block is kept even when it is incomplete, so the pairs read before the
                // damage remain in the result.
                const bool whole = read_pairs(pair.children, depth + 1);
                pairs.push_back(std::move(pair));
                if (!whole) return false;
            } else {
                if (!read_token(pair.value)) return false;
                pairs.push_back(std::move(pair));
            }
        }
    }

  private:
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_blanks_and_comments() {
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (text_.substr(pos_, 2) == "//") {
                const std::size_t line_end = text_.find('\n', pos_);
                pos_ = line_end == std::string_view::npos ? text_.size() : line_end;
            } else {
                return;
            }
        }
    }

    bool read_token(std::string& token) {
        // Callers check at_end before calling. A brace cannot start a key or a value.
        if (text_[pos_] == '{' || text_[pos_] == '}') return false;
        if (text_[pos_] != '"') {
            // An unquoted token ends at a blank, a brace or a quote. So `key{` gives "key" and
            // leaves the '{' for the caller, and the token is never empty.
            const std::size_t end = text_.find_first_of(" \t\r\n{}\"", pos_);
            token = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end;
            return true;
        }
        ++pos_;
        while (!at_end()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c == '\\' && !at_end()) {
                const char escaped = text_[pos_++];
                token += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            } else {
                token += c;
            }
        }
        return false;  // the quote never closes
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// Only non-empty strings of ASCII digits count, so "" and "1a" are rejected.
bool is_number(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> read_text_file(const std::string& path) {
    std::ifstream in(platform::to_path(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[65536];
    // The file is read in 64 KiB chunks, and the gcount test keeps the final partial chunk. Binary
    // mode keeps '\r', which the parser treats as a blank.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > max_text_size) return std::nullopt;
    }
    return text;
}

}  // namespace

// Only direct children are searched, keys are compared without case, and the first match wins.
const KeyValue* KeyValue::find(std::string_view wanted) const {
    const std::string lower = to_lower(std::string(wanted));
    for (const KeyValue& child : children) {
        if (to_lower(child.key) == lower) return &child;
    }
    return nullptr;
}

std::vector<KeyValue> parse_key_values(std::string_view text) {
    std::vector<KeyValue> pairs;
    // The success flag is dropped: damaged text still gives the pairs read before the damage.
    KeyValueReader(text).read_pairs(pairs, 0);
    return pairs;
}

std::vector<std::string> library_paths(std::string_view library_folders_text) {
    std::vector<std::string> paths;
    for (const KeyValue& top : parse_key_values(library_folders_text)) {
        // Only numbered entries count as libraries. An entry with a plain value is taken as the
        // path itself, and a block gives its "path" child.
        if (!top.is_block || to_lower(top.key) != "libraryfolders") continue;
        for (const KeyValue& library : top.children) {
            if (!is_number(library.key)) continue;
            if (!library.is_block) {
                if (!library.value.empty()) paths.push_back(library.value);
            } else if (const KeyValue* path = library.find("path");
                       path && !path->is_block && !path->value.empty()) {
                paths.push_back(path->value);
            }
        }
    }
    return paths;
}

std::string manifest_install_folder(std::string_view manifest_text) {
    for (const KeyValue& top : parse_key_values(manifest_text)) {
        if (!top.is_block || to_lower(top.key) != "appstate") continue;
        const KeyValue* folder = top.find("installdir");
        // The first appstate block decides the result, and a missing or block-valued installdir
        // gives "".
        if (folder == nullptr || folder->is_block) return "";
        const std::string& name = folder->value;
        // Names that would point outside steamapps/common are refused: ".", "..", names with a
        // separator, and names holding a NUL.
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
            name.find('\0') != std::string::npos)
            return "";
        return name;
    }
    return "";
}

std::vector<std::string> steam_install_folders(const std::string& home, const std::string& app_id) {
    std::vector<std::string> folders;
    // Without a home folder, no path can be built, so no folders are returned.
    if (home.empty()) return folders;
    std::vector<std::string> libraries;
    // Each root is a library candidate even when it has no libraryfolders.vdf or its list cannot
    // be read.
    for (const char* steam : {"/.steam/steam", "/.local/share/Steam"}) {
        const std::string root = home + steam;
        libraries.push_back(root);
        if (const auto text = read_text_file(root + "/steamapps/libraryfolders.vdf")) {
            for (const std::string& library : library_paths(*text)) libraries.push_back(library);
        }
    }
    for (const std::string& library : libraries) {
        const auto manifest = read_text_file(library + "/steamapps/appmanifest_" + app_id + ".acf");
        if (!manifest) continue;
        const std::string install_folder = manifest_install_folder(*manifest);
        if (install_folder.empty()) continue;
        const std::string folder = library + "/steamapps/common/" + install_folder;
        // Duplicates are removed by exact string, so the same library reached through two
        // different spellings gives two entries.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    return folders;
}

}  // namespace mod_manager
