// "Create .MOD To Share": finds where in the game each file of "MOD_FOLDER" belongs by the
// keys of the game file list, stages the files in "modtmpfolder" laid out like the game, asks
// for the author, the mod's name and a description, and has 7-Zip zip it all.
#include "mod_manager/mods_and_backups/mod_package.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "console_kit/console_text.h"
#include "console_kit/menu.h"
#include "mod_manager/frame/feature_frame.h"
#include "mod_manager/frame/features.h"
#include "mod_manager/frame/file_lists.h"
#include "mod_manager/frame/file_system.h"
#include "mod_manager/frame/manager_state.h"
#include "mod_manager/mods_and_backups/json_text.h"
#include "platform/platform.h"

namespace mod_manager {
namespace fs = std::filesystem;

namespace {

const std::string title = "CREATE .MOD FILE";
const std::string bin_note = "MODS WITH FILES IN BIN FILES ARE NOT SUPPORTED YET";

constexpr const char* device_names[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Removes the staging folder; true when it is gone.
bool remove_temp_folder(std::string& problem) {
    std::error_code error;
    fs::remove_all(platform::to_path(mod_temp_folder), error);
    if (error) problem = error.message();
    return !error;
}

// Ends the feature with a file-system problem met while filling the staging folder, after
// taking the folder away again.
[[noreturn]] void staging_failed(const std::string& what, const std::string& path,
                                 const std::string& problem) {
    std::string ignored;
    remove_temp_folder(ignored);
    show_lines_and_return({what, path, problem});
}

// One prompt answered with a whole line (echoed by the console); no more input reads as "".
std::string ask(const char* prompt) {
    platform::write_text(prompt);
    platform::flush_output();
    return platform::read_line().value_or(std::string());
}

// Where a file of the selection is put in the staging folder. A file no key placed keeps its own
// name at the root, whatever characters it holds.
std::string staging_path(const mod_file& file) {
    const bool at_root = file.target == file.file_name;
    return mod_temp_folder + (at_root ? file.file_name : key_to_local_path(file.target));
}

// "a", "a and b", "a, b and c".
std::string listed_names(const std::vector<mod_file>& files) {
    std::string text;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) text += i + 1 == files.size() ? " and " : ", ";
        text += files[i].file_name;
    }
    return text;
}

// The lines that name each group of files going to one path.
std::vector<std::string> clash_lines(const std::vector<std::vector<mod_file>>& groups) {
    std::vector<std::string> lines = {"", "!!! THESE FILES GO TO ONE PATH, SO NO MOD CAN BE CREATED: !!!"};
    for (const std::vector<mod_file>& group : groups)
        lines.push_back(listed_names(group) + " -> " + group.front().target);
    lines.push_back("Leave one file for each path in '" + mod_source_folder +
                    "' (a name also matches longer names)");
    return lines;
}

void stage_files(const std::vector<mod_file>& files) {
    for (const mod_file& file : files) {
        const std::string target = staging_path(file);
        std::error_code error;
        fs::create_directories(platform::to_path(target).parent_path(), error);
        if (error) staging_failed("Unable to create the folder for:", target, error.message());
        copy_one_file(mod_source_folder + sep + file.file_name, target, true);
    }
}

void write_description(const std::string& text) {
    const std::string path = mod_temp_folder + mod_description_file;
    std::ofstream out(platform::to_path(path), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) staging_failed("Unable to write the file:", path, "");
}

}  // namespace

std::optional<std::vector<std::string>> read_game_file_keys(const std::string& file_list_path) {
    nlohmann::json document;
    if (read_json_file(file_list_path, document) != json_read::ok) return std::nullopt;
    std::vector<std::string> keys;
    if (document.is_object()) {
        for (const auto& member : document.items()) keys.push_back(member.key());
    } else if (document.is_array()) {
        for (std::size_t i = 0; i < document.size(); ++i) keys.push_back(std::to_string(i));
    }
    return keys;
}

bool is_package_path(const std::string& key) {
    if (key.empty() || key.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = key.find_first_of("\\/", start);
        const std::string part =
            key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

mod_file place_mod_file(const std::string& file_name, const std::vector<std::string>& keys, bool& found) {
    const std::string wanted = to_lower(file_name);
    for (const std::string& key : keys) {
        if (to_lower(key).find(wanted) != std::string::npos && is_package_path(key)) {
            found = true;
            return {file_name, key};
        }
    }
    found = false;
    return {file_name, file_name};
}

std::vector<std::vector<mod_file>> files_sharing_a_path(const std::vector<mod_file>& files) {
    std::vector<std::vector<mod_file>> at_path;  // one group a path, in the order of its first file
    std::map<std::string, std::size_t> group_of_path;
    for (const mod_file& file : files) {
        const std::string path = platform::file_name_key(platform::to_path(staging_path(file)));
        const auto [group, added] = group_of_path.emplace(path, at_path.size());
        if (added) at_path.emplace_back();
        at_path[group->second].push_back(file);
    }
    std::erase_if(at_path, [](const std::vector<mod_file>& group) { return group.size() < 2; });
    return at_path;
}

std::string mod_description_text(const std::string& author, const std::string& mod_name,
                                 const std::string& description, const std::vector<mod_file>& files) {
    nlohmann::json metadata;
    metadata["author"] = author;
    metadata["date"] = mod_date;
    metadata["description"] = description;
    metadata["files"] = nlohmann::json::array();
    for (const mod_file& file : files) metadata["files"].push_back(file.target);
    metadata["mod_name"] = mod_name;
    return json_to_text(metadata, 4);
}

std::string safe_file_name(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        const bool reserved = std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos;
        if (reserved || byte < 0x20 || byte >= 0x80) c = '_';
    }
    for (const char* device : device_names) {
        if (safe == device) return safe + "_";
    }
    return safe;
}

std::vector<std::string> zip_command(const std::string& package_file_name) {
    return {sevenzip_exe,
            "a",
            "-spe",
            "-tzip",
            mods_folder + package_file_name,
            "." + sep + mod_temp_folder + "*"};
}

void create_mod() {
    const std::vector<menu_item> listed = find_files_flat(mod_source_folder, ".*");
    if (listed.empty()) {
        show_message_screen(
            title, {"No files found in found in '" + mod_source_folder + "'",
                    "Place any files that you want to be in your mod in the folder", "", "NOTE:", bin_note});
    }

    std::string problem;
    if (!remove_temp_folder(problem))
        show_message_screen(title, {"Unable to remove the folder:", mod_temp_folder, problem});

    const auto keys = read_game_file_keys(files_json);
    if (!keys) show_message_screen(title, {"Error loading JSON file: ", files_json});

    std::vector<std::string> info = {"!!! NOTE: " + bin_note + " !!!", "",
                                     "CREATE A MOD WITH THE FOLLOWING FILES:"};
    std::vector<mod_file> selection;
    for (const menu_item& row : listed) {
        bool found = false;
        selection.push_back(place_mod_file(row.label, *keys, found));
        info.push_back(found ? row.label + " -> " + selection.back().target : row.label + "  [NOT FOUND]");
    }
    // The package could hold only one of the files that go to one path: none is made then.
    const std::vector<std::vector<mod_file>> clashes = files_sharing_a_path(selection);
    std::vector<menu_item> rows;
    if (clashes.empty()) {
        rows.push_back({"confirm", "Create Mod"});
    } else {
        for (const std::string& line : clash_lines(clashes)) info.push_back(line);
    }
    rows.push_back({"back", "[BACK]"});
    const std::string choice = console_kit::show_menu(info, rows, {title}, 0, 0);
    if (choice != "confirm") throw FeatureEnded{};

    stage_files(selection);
    const std::string author = ask("Enter Author Name: ");
    const std::string mod_name = ask("Enter Mod Name: ");
    const std::string description = ask("Enter Mod Description: ");
    const std::string package = safe_file_name(author + " - " + mod_name) + ".MOD";
    write_description(mod_description_text(author, mod_name, description, selection));

    console_kit::write_line(" ... CREATING MODFILE: " + package + " ... ");
    // 7-Zip's "a" adds to an existing zip, so the package is built under a name of its own and
    // then takes the place of an earlier package of the same name, whose files would linger.
    const std::string building = package + ".part";
    std::error_code error;
    std::filesystem::remove(platform::to_path(mods_folder + building), error);
    platform::ChildOptions quiet;
    quiet.out = platform::Output::discard;
    const platform::ChildResult zipped = platform::run_child(zip_command(building), quiet);
    remove_temp_folder(problem);

    // 7-Zip's exit code 1 is a warning with the archive written; 2 and above are failures.
    bool made = zipped.started && zipped.exit_code < 2 && path_exists(mods_folder + building);
    if (made) {
        std::filesystem::rename(platform::to_path(mods_folder + building),
                                platform::to_path(mods_folder + package), error);
        made = !error;
    }
    if (!made) {
        std::filesystem::remove(platform::to_path(mods_folder + building), error);
        show_lines_and_return({"FAILED TO CREATE MOD FILE:", mods_folder + package});
    }
    finish_feature();
}

}  // namespace mod_manager
