/*
 * Builds the menus that the ARC features offer from one level of a folder, reads files whole,
 * checks bin files with the archive reader, and wraps removal and renaming of files and folders.
 * Both listings walk folder_entries and label each entry from the app's file name catalogue,
 * looked up by lower-cased name. The "_noting" operations add a line to the caller's problem list
 * and go on. The "_or_end" operations pass the failure to show_lines_and_return instead.
 * free_place and is_taken probe the file system to find a name nothing stands at.
 */
#include "mod_manager/archives/arc_work_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "afs_tool/archive_reader.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/setup/setup_check.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

// Joining as a filesystem path and turning the result back to text gives the platform's separator
// between folder and name.
std::string join(const std::string& folder, const fs::path& name) {
    return platform::from_path(platform::to_path(folder) / name);
}

// Earlier versions kept what member folders held beside their members in a folder of the work
// folder's name followed by this, beside the work folders; it is no work folder.
bool is_earlier_kept_folder(const std::string& name) {
    constexpr std::string_view ending = " (kept from the rebuild)";
    // The name must be longer than the ending, so "Foo (kept from the rebuild)" is left out while
    // a folder named by the ending alone is still listed.
    return name.size() > ending.size() && name.ends_with(ending);
}

}  // namespace

std::vector<std::uint8_t> read_whole_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that does not open leaves the stream failed, so the iterator starts at its end and
    // the vector is empty.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::directory_entry> folder_entries(const std::string& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // A folder that cannot be opened sets the error in the constructor, giving no entries; a later
    // error stops the loop and keeps what was read.
    for (fs::directory_iterator it(platform::to_path(folder), error), end; !error && it != end;
         it.increment(error)) {
        entries.push_back(*it);
    }
    return entries;
}

std::vector<console_kit::menu_item> list_arc_files(const std::string& folder) {
    ensure_folder(folder);
    std::vector<console_kit::menu_item> described, plain;
    for (const fs::directory_entry& entry : folder_entries(folder)) {
        std::error_code error;
        // The extension is compared lower-cased, so "A.ARC" counts; an entry whose type cannot be
        // read is skipped, since is_regular_file then gives false.
        if (!entry.is_regular_file(error) ||
            to_lower(platform::from_path(entry.path().extension())) != ".arc")
            continue;
        const std::string name = platform::from_path(entry.path().filename());
        const auto found = app.file_name_catalogue.find(to_lower(name));
        if (found != app.file_name_catalogue.end()) {
            described.push_back({join(folder, entry.path().filename()), name + " : " + found->second});
        } else {
            plain.push_back({join(folder, entry.path().filename()), name});
        }
    }
    // Described entries come first, then the rest, each group in listing order.
    described.insert(described.end(), plain.begin(), plain.end());
    return described;
}

std::vector<console_kit::menu_item> list_extracted_folders(const std::string& folder) {
    ensure_folder(folder);
    std::vector<console_kit::menu_item> items;
    for (const fs::directory_entry& entry : folder_entries(folder)) {
        std::error_code error;
        if (!entry.is_directory(error)) continue;
        const std::string name = platform::from_path(entry.path().filename());
        if (is_earlier_kept_folder(name)) continue;
        // Folder "Foo" looks up "foo.arc", the name its archive would have.
        const auto found = app.file_name_catalogue.find(to_lower(name) + ".arc");
        const std::string label = found != app.file_name_catalogue.end() ? found->second : "[UNKNOWN FILE]";
        items.push_back({join(folder, entry.path().filename()), name + " : " + label});
    }
    return items;
}

std::string file_name_of(const std::string& path) {
    // Only Windows treats a backslash as a separator; elsewhere it stays part of the name.
    const std::size_t separator = path.find_last_of(platform::is_windows ? "\\/" : "/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string stem_of(const std::string& file_name) {
    // The last dot counts: "a.b.arc" gives "a.b", and ".log" gives "".
    const std::size_t dot = file_name.rfind('.');
    return dot == std::string::npos ? file_name : file_name.substr(0, dot);
}

bool is_whole_bin_file(const std::string& bin_file) {
    const std::vector<std::uint8_t> archive = read_whole_file(platform::to_path(bin_file));
    return afs::read_archive(archive, "CHECK", bin_file).errors.empty();
}

bool is_taken(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a broken link is taken; when the path cannot be
    // examined the type is none, not not_found, so it counts as taken too.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

fs::path free_place(const fs::path& wanted) {
    if (!is_taken(wanted)) return wanted;
    const fs::path folder = wanted.parent_path();
    const std::string stem = platform::from_path(wanted.stem());
    const std::string extension = platform::from_path(wanted.extension());
    // For "x.arc", "x (2).arc" is tried first, then "x (3).arc"; the loop ends only at a free
    // name.
    for (int number = 2;; ++number) {
        const fs::path candidate =
            folder / platform::to_path(stem + " (" + std::to_string(number) + ")" + extension);
        if (!is_taken(candidate)) return candidate;
    }
}

bool remove_noting(const std::string& path, std::vector<std::string>& problems) {
    std::error_code error;
    fs::remove(platform::to_path(path), error);
    // fs::remove reports no error when nothing stands at the path, so a missing file gives true
    // and adds no line.
    if (error) problems.push_back("ERROR: Unable to remove " + path + ": " + error.message());
    return !error;
}

void remove_folder_noting(const std::string& path, std::vector<std::string>& problems) {
    std::error_code error;
    fs::remove_all(platform::to_path(path), error);
    // remove_all removes a folder with everything in it, or a lone file, and a missing path is no
    // error here either.
    if (error) problems.push_back("ERROR: Unable to remove " + path + ": " + error.message());
}

bool rename_noting(const std::string& from, const std::string& to, std::vector<std::string>& problems) {
    std::error_code error;
    fs::rename(platform::to_path(from), platform::to_path(to), error);
    if (error) {
        problems.push_back("ERROR: Unable to rename " + from + " to " + to + ": " + error.message());
        return false;
    }
    // Where a leading "." hides nothing (Windows), the hidden attribute goes with the name: a
    // folder set aside under a hidden name carries it, and what goes back to a name of the
    // user's never keeps it.
    const bool hidden = file_name_of(to).starts_with(".");
    std::string cause;
    // A failure to set the attribute on a "." name adds no line, and the rename still counts as
    // done.
    if (!platform::set_hidden(platform::to_path(to), hidden, cause) && !hidden)
        problems.push_back("ERROR: " + to + " stays hidden: " + cause);
    return true;
}

void remove_file_or_end(const std::string& path) {
    std::error_code error;
    fs::remove(platform::to_path(path), error);
    // The feature ends here only on an error; nothing to remove lets it go on.
    if (error) show_lines_and_return({"ERROR: Unable to remove " + path, "ERROR: " + error.message()});
}

void remove_folder_or_end(const std::string& path) {
    std::error_code error;
    fs::remove_all(platform::to_path(path), error);
    if (error) show_lines_and_return({"ERROR: Unable to remove " + path, "ERROR: " + error.message()});
}

// Unlike rename_noting, this leaves the hidden attribute as it was.
void rename_or_end(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::rename(platform::to_path(from), platform::to_path(to), error);
    if (error)
        show_lines_and_return({"ERROR: Unable to rename " + from + " to " + to, "ERROR: " + error.message()});
}

}  // namespace mod_manager
