#include "arc_tool/converter_dispatch.h"

#include "arc_tool/log.h"

void RunExtractionConverters(std::span<const std::uint8_t>, const ArcEntry&, const std::string&,
                             const std::string&) {}

int RunBeforePackingConverters(const std::string&, const std::string&, const std::string&,
                               const std::array<std::uint8_t, 4>&) {
    return kConvertedNone;
}

void RunSingleFileConverter(const std::string&, const std::string&, const std::array<std::uint8_t, 4>&) {
    LogMessage("Could not determine compatible file type.\n");
}
