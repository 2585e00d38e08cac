/*
 * Builds the FileList that creation packs, in one of two ways. ReadFileOrderText takes relative
 * paths line by line from a file-order text and checks each against the folder on disk. ScanFolder
 * walks the folder through a SlotTable, listing each folder's items in Windows listing order. Both
 * reset the list first, then fill slots and archiveOrder, which holds only file slots, in the
 * order they are packed. During a scan a folder holds a slot only while it waits to be listed; its
 * number then goes to a later item. Every name left out is reported through LogMessage.
 */
#include "arc_tool/file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "arc_tool/file_io.h"
#include "arc_tool/file_paths.h"
#include "arc_tool/log.h"
#include "arc_tool/tool_settings.h"
#include "platform/platform.h"

namespace {

// Both callers guard this with limit_logged, so only the first file past the limit is reported and
// later ones are dropped without a line.
void LogListLimit() {
    LogMessage("Error: File list limit of %i reached! Further files are left out.\n", kMaxFileListSlots);
}

// Returns the last dot only when it lies in the final path component, so a dot in a folder name
// does not count. For "dir.x\\file" the dot at 3 precedes the separator at 5, giving npos; for
// "a\\b.dds" it returns 3.
std::size_t ExtensionDot(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t separator = path.find_last_of("\\/");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
        return std::string_view::npos;
    }
    return dot;
}

// Names as Windows lists them on its file systems: upper-cased comparison, then the bytes.
bool ListingOrder(const std::string& a, const std::string& b) {
    // Letters compare case-blind, ASCII only; other bytes compare as they are. A shorter name that
    // is a prefix of the other comes first. Names equal but for case fall back to byte order, so
    // "A" (65) sorts before "a" (97) and the order stays strict.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
        const int x = upper(static_cast<unsigned char>(a[i])), y = upper(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// Slots are taken lowest number first; a folder's slot is freed once it has been listed.
class SlotTable {
  public:
    explicit SlotTable(FileList& list) : list_(list) {}

    // A freed number is reused before the vector grows, lowest first from the ordered set. Growth
    // stops at kMaxFileListSlots with -1, though freed numbers are still handed out after that.
    // emplace_back may move every slot, so no slot reference may be held across this call.
    int TakeFreeSlot() {
        if (!freed_.empty()) {
            const int slot = *freed_.begin();
            freed_.erase(freed_.begin());
            return slot;
        }
        if (list_.slots.size() >= static_cast<std::size_t>(kMaxFileListSlots)) return -1;
        list_.slots.emplace_back();
        return static_cast<int>(list_.slots.size() - 1);
    }
    // Only folder slots are freed, so a number in archiveOrder is never handed out again and its
    // file's data stays. The slot keeps its old path until it is taken again.
    void FreeSlot(int slot) {
        list_.slots[static_cast<std::size_t>(slot)].active = false;
        freed_.insert(slot);
    }

  private:
    FileList& list_;
    std::set<int> freed_;
};

}  // namespace

// "tex\\a.dds" gives "dds"; both "readme" and "a." give "".
std::string ListedExtension(std::string_view path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

// substr with npos keeps the whole text, so "tex.d\\a" comes back unchanged while "tex\\a.dds"
// gives "tex\\a".
std::string ListedPathWithoutExtension(std::string_view path) {
    return std::string(path.substr(0, ExtensionDot(path)));
}

void ReadFileOrderText(std::string_view text, FileList& list) {
    // Reset first, so the list holds only what this text names.
    list = FileList{};
    const std::string& folder = Tool().folderName;
    std::unordered_set<std::string> listed;
    int duplicates = 0;
    bool limit_logged = false;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // When the last line has no '\n', end is text.size() and start passes it, ending the loop
        // after that line.
        start = end + 1;
        const std::size_t cut = line.find('\r');
        // Everything from the first '\r' on is dropped, so both "a\r\n" and a stray "a\rb" leave
        // "a".
        if (cut != std::string::npos) line.resize(cut);
        if (line.empty()) continue;
        // A repeat counts as a duplicate only when the same text was listed earlier. A repeat of a
        // skipped line goes through the checks again and is reported again. Lines compare by exact
        // text, so "A" and "a" both pass.
        if (listed.count(line) != 0) {
            ++duplicates;
            continue;
        }
        const std::string path = folder + "\\" + line;
        // Checked on the relative line before the disk is touched, so a name with a drive, a
        // leading separator or a ".." never reaches RegularFileSize.
        if (!IsSafeEntryName(line)) {
            LogMessage("Error: File-order line %s points outside the folder. Skipping it.\n", line.c_str());
            continue;
        }
        if (path.size() > kMaxPathLength) {
            LogMessage("Error: Path %s is longer than %i characters. Skipping it.\n", path.c_str(),
                       static_cast<int>(kMaxPathLength));
            continue;
        }
        // Lines past the limit are still read, so duplicates among them keep being counted.
        if (list.archiveOrder.size() >= static_cast<std::size_t>(kMaxFileListSlots)) {
            if (!limit_logged) LogListLimit();
            limit_logged = true;
            continue;
        }
        // -1 covers both a missing file and something that is no regular file;
        // IsThereButNotRegular tells the two apart for the message.
        const std::int64_t size = RegularFileSize(path);
        if (size < 0) {
            if (IsThereButNotRegular(path)) {
                LogNotRegularFile(path);
            } else {
                LogMessage("Couldn't open %s for reading during text processing. Skipping file.\n",
                           path.c_str());
            }
            continue;
        }
        FileListSlot slot;
        slot.path = line;
        slot.active = true;
        slot.size = static_cast<std::uint32_t>(size);
        list.slots.push_back(std::move(slot));
        list.archiveOrder.push_back(static_cast<int>(list.slots.size() - 1));
        listed.insert(line);
    }
    LogMessage("Text file loaded.\n");
    if (duplicates > 0) LogMessage("Found and skipped %i duplicate file entries in text file.\n", duplicates);
}

bool ScanFolder(FileList& list) {
    list = FileList{};
    const std::string& folder = Tool().folderName;
    SlotTable table(list);
    std::set<int> pending;  // folder slots still to list, lowest first
    // On an empty table this always yields 0, so slot 0 is the root folder, with an empty path.
    table.TakeFreeSlot();
    list.slots[0].active = true;
    list.slots[0].isDirectory = true;
    pending.insert(0);
    bool limit_logged = false;

    // The pending folder with the lowest slot number goes next. Since freed numbers are reused,
    // that is not always the order in which folders were found.
    while (!pending.empty()) {
        const int folder_slot = *pending.begin();
        pending.erase(pending.begin());
        // Copied rather than referenced, because taking slots below may grow list.slots and move
        // the slot.
        const std::string parent = list.slots[static_cast<std::size_t>(folder_slot)].path;
        const std::string listed = parent.empty() ? folder : folder + "\\" + parent;

        struct Item {
            std::string name;
            bool isDirectory = false;
            std::uint32_t size = 0;
            bool usable = false;  // a folder or a regular file
        };
        std::vector<Item> items;
        std::error_code error;
        std::filesystem::directory_iterator it(FsPath(listed), error);
        if (error) {
            LogMessage("FindFirstFile failed (%d)\n", error.value());
            if (folder_slot == 0 && error == std::errc::no_such_file_or_directory)
                LogMessage("Error: There is no file or folder named %s.\n", folder.c_str());
            // Only a failure on the root folder fails the scan. When a subfolder cannot be listed,
            // the scan stops there and returns true with what was listed so far.
            return folder_slot != 0;
        }
        for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code ignored;
            // A link is taken for what it leads to.
            const std::filesystem::file_type type = it->status(ignored).type();
            Item item;
            item.name = platform::from_path(it->path().filename());
            item.isDirectory = type == std::filesystem::file_type::directory;
            item.usable = item.isDirectory || type == std::filesystem::file_type::regular;
            if (type == std::filesystem::file_type::regular)
                item.size = static_cast<std::uint32_t>(it->file_size(ignored));
            items.push_back(std::move(item));
        }
        // Sorted before filtering, so slots and archiveOrder places are taken in listing order.
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return ListingOrder(a.name, b.name); });

        for (const Item& item : items) {
            // Names starting with "." are dropped without a message.
            if (item.name.empty() || item.name[0] == '.') continue;
            if (!item.usable) {
                LogNotRegularFile(listed + "\\" + item.name);
                continue;
            }
            const int slot_number = table.TakeFreeSlot();
            if (slot_number < 0) {
                if (!limit_logged) LogListLimit();
                limit_logged = true;
                continue;
            }
            FileListSlot& slot = list.slots[static_cast<std::size_t>(slot_number)];
            // Slot paths stay relative to the folder and use "\" on every platform.
            slot.path = parent.empty() ? item.name : parent + "\\" + item.name;
            slot.size = item.size;
            slot.isDirectory = item.isDirectory;
            slot.active = true;
            // A folder goes to pending for a later pass and never into archiveOrder; files are
            // appended in the order met.
            if (item.isDirectory) {
                pending.insert(slot_number);
            } else {
                list.archiveOrder.push_back(slot_number);
            }
        }
        // From here its number can go to an item found in a later folder.
        table.FreeSlot(folder_slot);
    }
    return true;
}
