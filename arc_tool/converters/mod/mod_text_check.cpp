#include "arc_tool/converters/mod/mod_text_check.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "arc_tool/converters/formatted_text.h"
#include "arc_tool/converters/mod/mod_text.h"
#include "arc_tool/converters/side_text.h"
#include "arc_tool/text_bytes.h"

namespace {

// A line's place: the mesh number (0 for the header lines) and its key in lower case.
using LinePlace = std::pair<std::int32_t, std::string>;

struct TextLineOfModel {
    LinePlace place;
    bool section = false;  // a "[MESH" line: place holds its mesh number and no key
    std::string key;  // as written
    std::string value;
    std::string wholeKey;    // all before the "=", without the blanks around it
    std::string wholeValue;  // all after the "=", without the blanks around it
};

// Walks the lines after the first one, as the write-back reads them: "[MESH" lines set the mesh
// number, every other line is a key and a value.
template <typename Visit>
bool ForEachModTextLine(std::string_view text, Visit visit) {
    text = WithoutByteOrderMark(text);
    std::size_t position = 0;
    std::string line;
    ReadModTextLine(text, position, line);
    std::int32_t mesh = 0;
    while (ReadModTextLine(text, position, line)) {
        if (const std::optional<std::int32_t> section = MeshSectionNumber(line)) {
            mesh = *section;
            // A number that selects no mesh is kept apart from the header lines.
            if (mesh <= 0) mesh = -1;
            if (!visit(TextLineOfModel{{mesh, std::string()}, true, {}, {}, {}, {}})) return false;
            continue;
        }
        std::string whole_key(SideTextWholeKey(line)), whole_value(SideTextWholeValue(line));
        SideTextField field = SplitSideTextField(std::move(line));
        TextLineOfModel entry{
            {mesh, ToLowerAscii(field.key)}, false, field.key, field.value, std::move(whole_key),
            std::move(whole_value)};
        if (!visit(entry)) return false;
    }
    return true;
}

bool ReadsAsNumber(const std::string& text, double& number) {
    if (text.empty()) return false;
    char* end = nullptr;
    number = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool SameValue(const std::string& a, const std::string& b) {
    // The same text is the same value, a NaN ("nan", "-nan") included.
    if (a == b) return true;
    double x = 0, y = 0;
    if (ReadsAsNumber(a, x) && ReadsAsNumber(b, y)) return x == y;
    return false;
}

bool IsWrittenBack(const LinePlace& place) {
    return place.first > 0 && (place.second == "material_index" || place.second == "level_of_detail_index");
}

}  // namespace

std::optional<std::string> FindLostModEdit(std::string_view text, std::string_view listing,
                                           std::string_view text_path) {
    std::map<LinePlace, std::string> model_values;
    // The listing's lines in its order, with their keys as it writes them.
    std::vector<std::pair<LinePlace, std::string>> model_lines;
    ForEachModTextLine(listing, [&](const TextLineOfModel& line) {
        if (!line.section && model_values.emplace(line.place, line.value).second)
            model_lines.emplace_back(line.place, line.key);
        return true;
    });
    std::optional<std::string> message;
    const std::string path(text_path);
    std::set<LinePlace> given;
    std::set<std::int32_t> sections;
    ForEachModTextLine(text, [&](const TextLineOfModel& line) {
        if (line.section) {
            // Written twice, a section's lines would be read as one section's.
            if (line.place.first > 0 && !sections.insert(line.place.first).second) {
                message = FormattedText("Error: %s: [MESH%04i] is given twice. The model stays as it was.\n",
                                        path.c_str(), static_cast<int>(line.place.first));
                return false;
            }
            return true;
        }
        const std::string mesh = line.place.first > 0
                                     ? FormattedText(", [MESH%04i]", static_cast<int>(line.place.first))
                                 : line.place.first < 0 ? std::string(", a mesh section of no mesh")
                                                        : std::string();
        // A line given twice in a section (a mesh line deleted, say) would take the place of
        // the other one.
        if (!line.key.empty() && !given.insert(line.place).second) {
            message = FormattedText("Error: %s%s: %s is given twice. The model stays as it was.\n",
                                    path.c_str(), mesh.c_str(), line.key.c_str());
            return false;
        }
        if (line.wholeKey != line.key) {
            message = FormattedText(
                "Error: %s%s: \"%s\" names no line of the model's text (a key is one word). "
                "The model stays as it was.\n",
                path.c_str(), mesh.c_str(), QuotedExcerpt(line.wholeKey).c_str());
            return false;
        }
        if (line.wholeValue != line.value) {
            message = FormattedText(
                "Error: %s%s: the value of %s (\"%s\") holds more than one word. "
                "The model stays as it was.\n",
                path.c_str(), mesh.c_str(), line.key.c_str(), QuotedExcerpt(line.wholeValue).c_str());
            return false;
        }
        if (IsWrittenBack(line.place)) return true;
        const auto found = model_values.find(line.place);
        if (found == model_values.end()) {
            message = FormattedText(
                "Error: %s%s: \"%s\" is no line of the model's text, so it would be lost. The model stays as "
                "it was.\n",
                path.c_str(), mesh.c_str(), line.key.c_str());
            return false;
        }
        if (SameValue(line.value, found->second)) return true;
        message = FormattedText(
            "Error: %s%s: %s = %s is not the model's %s; only the meshes' Material_Index and "
            "Level_of_Detail_Index are written back. The model stays as it was.\n",
            path.c_str(), mesh.c_str(), line.key.c_str(), line.value.c_str(), found->second.c_str());
        return false;
    });
    if (message) return message;
    // A line the text no longer gives may have been deleted to change what the model holds.
    for (const auto& [place, key] : model_lines) {
        if (given.count(place) != 0) continue;
        if (place.first > 0 && sections.count(place.first) == 0) {
            return FormattedText("Error: %s: [MESH%04i] is missing. The model stays as it was.\n",
                                 path.c_str(), static_cast<int>(place.first));
        }
        const std::string mesh =
            place.first > 0 ? FormattedText(", [MESH%04i]", static_cast<int>(place.first)) : std::string();
        return FormattedText("Error: %s%s: the %s line is missing. The model stays as it was.\n",
                             path.c_str(), mesh.c_str(), key.c_str());
    }
    return std::nullopt;
}
