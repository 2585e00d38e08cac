// What stands in the folders an extraction writes into, each folder listed once before the run
// writes anything there.
//
// - Leftovers of stopped runs: a run that is killed leaves its hidden new files beside their names
//   (".<name>.<process>.<n>.new", see platform::hidden_new_name), as large as they had grown. One
//   is removed here only when all of these hold, so that no file of the user or of another
//   program, and no file that a running process writes, is ever touched:
//   - it is a regular file whose name has exactly that form (platform::parse_hidden_name);
//   - it is a new file, not an old one set aside (".old": it may hold a side file the user
//     edited, which the README tells how to put back);
//   - its process is not this run's own and runs none of this project's programs now
//     (platform::process_runs_program): the number of a stopped run may since have been given to
//     any other program;
//   - the name it was to replace is one this extraction writes in that folder: the file of an
//     entry of the archive, a side file that any converter writes beside such an entry (with
//     or without "-renameconvtex"), or the file-order text beside the archive. A name cut short
//     to fit the system's limit names none of them, and its file stays.
//   The removals are told in one line with their number.
// - The files that stood in those folders, so that the side files an earlier extraction left
//   beside an entry are found without a look at the disk for each name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ExtractionFolders {
  public:
    // A file the run writes but that no entry owns (the file-order text).
    static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

    // Adds the file the run writes at path (as the messages name it) to its folder; entry: the
    // number the caller gives its entry, or kNoEntry.
    void Add(const std::string& path, std::size_t entry);

    // Lists every folder added, before the run writes there, and removes the leftovers of
    // stopped runs (above). files_of(entry) gives every file the run may write for an entry:
    // its own file and every side file of any converter; asked only in a folder that holds a
    // leftover.
    void ListAndTidy(const std::function<std::vector<std::string>(std::size_t)>& files_of);

    // True when a file (or a link to one) stood at path when its folder was listed. Only paths in
    // the folders added are known; any other gives false.
    bool FileStood(const std::string& path) const;

  private:
    // A hidden new file found in a folder.
    struct Leftover {
        std::string name;
        std::string targetKey;  // of the name it was to replace
        std::uint64_t process = 0;
    };
    struct Folder {
        std::string shown;                      // as the messages name it
        std::vector<std::size_t> entries{};       // of the files added to it
        std::vector<std::string> ownNames{};      // keys of the names added without an entry
        std::unordered_set<std::string> files{};  // keys of the names that stood there
        std::vector<Leftover> leftovers{};
    };

    // The folder of path, or nullptr when it was not added.
    const Folder* FolderOf(const std::string& path, std::string* name) const;
    Folder& AddFolder(const std::string& folder_text);
    void List(Folder& folder) const;
    int Tidy(Folder& folder, const std::function<std::vector<std::string>(std::size_t)>& files_of);

    std::vector<Folder> folders_;
    // The folder's number by its text as the paths give it, and by platform::file_name_key.
    std::unordered_map<std::string, std::size_t> byText_;
    std::unordered_map<std::string, std::size_t> byKey_;
    std::unordered_map<std::uint64_t, bool> running_;  // process_runs_program, asked once each
};
