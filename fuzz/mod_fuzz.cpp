// Any bytes as a MOD model for the header listing, and as a model and a text for the write-back
// of the mesh indices: the first two bytes give the model's length, the model follows, the text
// is the rest. The text is also checked against the model's listing, as before a write-back, and the
// listing against itself. An update that the text makes reads back with the numbers it gave, and
// the updated model's listing says what the text said (text_forms.h): each line of the text stands
// in the listing, in its section, with the same value.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arc_tool/converters/mod/mod_text.h"
#include "arc_tool/converters/mod/mod_text_check.h"
#include "arc_tool/converters/side_text.h"
#include "fuzz/text_forms.h"

namespace {

using namespace text_forms;

// The lines of a model text by their section (the mesh number, 0 for the header, -1 for a section
// of no mesh) and their key in lower case.
using ModForm = std::map<std::pair<long, std::string>, std::string_view>;

ModForm ReadForm(std::string_view text) {
    ModForm form;
    const std::vector<std::string_view> lines = Lines(WithoutMark(text));
    long mesh = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.find("[MESH") != std::string_view::npos) {
            // The number from the sixth character after the blanks and tabs that lead the line, as
            // far as its "]".
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            line = line.substr(0, line.find(']'));
            mesh = line.size() > 5 ? std::strtol(std::string(line.substr(5)).c_str(), nullptr, 10) : 0;
            if (mesh <= 0) mesh = -1;
            continue;
        }
        const KeyValue field = SplitAtEquals(line);
        if (field.key.empty()) continue;
        form[{mesh, Lower(field.key)}] = field.value;
    }
    return form;
}

bool SameNumber(std::string_view given, std::string_view written) {
    if (given == written) return true;
    const std::string a(given), b(written);
    char *end_a = nullptr, *end_b = nullptr;
    const double x = std::strtod(a.c_str(), &end_a), y = std::strtod(b.c_str(), &end_b);
    return !a.empty() && !b.empty() && *end_a == 0 && *end_b == 0 && x == y;
}

void CheckSays(std::string_view given_text, std::string_view listing) {
    const ModForm given = ReadForm(given_text), written = ReadForm(listing);
    for (const auto& [place, value] : given) {
        const auto found = written.find(place);
        if (found == written.end()) Differs();
        const std::string& key = place.second;
        bool same = false;
        if (place.first > 0 && key == "material_index") {
            same = SameBits(value, found->second, 16);
        } else if (place.first > 0 && key == "level_of_detail_index") {
            same = SameBits(value, found->second, 8);
        } else {
            same = SameNumber(value, found->second);
        }
        if (!same) Differs();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    ListModHeader(input, "fuzz");
    if (size < 2) return 0;
    const std::size_t model_size = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    std::vector<std::uint8_t> model(data + 2, data + 2 + model_size);
    const std::string_view text(reinterpret_cast<const char*>(data + 2 + model_size), size - 2 - model_size);
    const ModListing listing = ListModHeader(model, "fuzz");
    // As before a write-back: a text that says other than the model holds is refused first.
    if (listing.ok) {
        // The model's own text changes nothing.
        if (FindLostModEdit(listing.text, listing.text, "fuzz.mod.txt")) __builtin_trap();
        if (WithoutByteOrderMark(text).substr(0, 3) == "MOD" &&
            FindLostModEdit(text, listing.text, "fuzz.mod.txt"))
            return 0;
    }
    const ModUpdate update = ApplyModText(text, model, "fuzz.mod.txt");
    if (!update.ok) return 0;
    if (ModReadBackFault(model, update)) __builtin_trap();
    if (!listing.ok) return 0;
    const ModListing updated = ListModHeader(model, "fuzz");
    if (!updated.ok) __builtin_trap();
    CheckSays(text, updated.text);
    return 0;
}
