// Any bytes as a GMD message table (both byte orders, full and simple text) and as the text that
// is turned back into a table; the full text of a table that it carries whole must give back the
// table's counts, variables and texts byte for byte. A text that the parser turns into a table
// gives one that the reader takes without a fault (the read-back before a table is replaced), and
// whose own text gives it back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_reader.h"
#include "arc_tool/converters/gmd/gmd_text_parser.h"

namespace {

void CheckRoundTrip(std::span<const std::uint8_t> table, const GmdParseResult& rebuilt) {
    if (rebuilt.status != GmdParseStatus::kBuilt) std::abort();
    for (const std::size_t field :
         {std::size_t{0}, kGmdVersionAt, kGmdLanguageAt, kGmdVariableCountAt, kGmdTextCountAt}) {
        if (!std::equal(table.begin() + static_cast<std::ptrdiff_t>(field),
                        table.begin() + static_cast<std::ptrdiff_t>(field + 4),
                        rebuilt.header.begin() + field)) {
            std::abort();
        }
    }
    const std::span<const std::uint8_t> body = table.subspan(kGmdHeaderSize);
    const std::size_t variables = rebuilt.variables.size();
    if (body.size() < variables + rebuilt.texts.size() ||
        !std::equal(rebuilt.variables.begin(), rebuilt.variables.end(), body.begin()) ||
        !std::equal(rebuilt.texts.begin(), rebuilt.texts.end(),
                    body.begin() + static_cast<std::ptrdiff_t>(variables))) {
        std::abort();
    }
}

std::vector<std::uint8_t> Whole(const GmdParseResult& result) {
    std::vector<std::uint8_t> table;
    for (const std::span<const std::uint8_t> part : result.Parts())
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

void CheckReadsBack(std::string_view text, bool big) {
    const GmdParseResult parsed = ParseGmdText(text, big);
    if (parsed.status != GmdParseStatus::kBuilt) return;
    const std::vector<std::uint8_t> table = Whole(parsed);
    if (GmdReadBackFault(table, big)) std::abort();
    const GmdTextResult again = GmdTableToText(table, big, false);
    if (again.status != GmdTextStatus::kWritten || Whole(ParseGmdText(again.text, big)) != table)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool big : {false, true}) {
        for (const bool simple : {false, true}) {
            const GmdTextResult text = GmdTableToText(bytes, big, simple);
            if (text.status != GmdTextStatus::kWritten) continue;
            const GmdParseResult rebuilt = ParseGmdText(text.text, big);
            if (!simple && IsWritableGmdVersion(text.version) && text.warnings.empty()) {
                CheckRoundTrip(bytes, rebuilt);
            }
        }
        CheckReadsBack(std::string_view(reinterpret_cast<const char*>(data), size), big);
    }
    return 0;
}
