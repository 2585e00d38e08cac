// Reads the two first Vorbis headers of an Ogg file: the identification header (sample rate)
// and the comment header (the tags), for checking what FFmpeg wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mod_manager::test {

struct VorbisHeaders {
    std::uint32_t sample_rate = 0;
    std::string vendor;
    std::vector<std::string> comments;  // "KEY=value", in file order
};

namespace detail {

inline std::uint32_t le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The first packets of the file's first logical stream, joined from the pages' segments.
inline std::vector<std::string> first_packets(const std::string& file, std::size_t wanted) {
    std::vector<std::string> packets;
    std::string packet;
    std::size_t at = 0;
    std::optional<std::uint32_t> serial;
    while (packets.size() < wanted && at + 27 <= file.size() && file.compare(at, 4, "OggS") == 0) {
        const std::uint32_t page_serial = le32(file, at + 14);
        const std::size_t segments = static_cast<unsigned char>(file[at + 26]);
        std::size_t data = at + 27 + segments;
        if (data > file.size()) break;
        if (!serial) serial = page_serial;
        for (std::size_t i = 0; i < segments; ++i) {
            const std::size_t length = static_cast<unsigned char>(file[at + 27 + i]);
            if (data + length > file.size()) return packets;
            if (page_serial == *serial) {
                packet.append(file, data, length);
                if (length < 255) packets.push_back(std::move(packet)), packet.clear();
            }
            data += length;
        }
        at = data;
    }
    return packets;
}

}  // namespace detail

// Empty optional when the file does not begin with Vorbis identification and comment headers.
inline std::optional<VorbisHeaders> read_vorbis_headers(const std::string& file) {
    const std::vector<std::string> packets = detail::first_packets(file, 2);
    if (packets.size() < 2) return std::nullopt;
    const std::string& id = packets[0];
    const std::string& comment = packets[1];
    if (id.size() < 30 || id.compare(0, 7, "\x01vorbis") != 0) return std::nullopt;
    if (comment.size() < 15 || comment.compare(0, 7, "\x03vorbis") != 0) return std::nullopt;

    VorbisHeaders headers;
    headers.sample_rate = detail::le32(id, 12);
    std::size_t at = 7;
    auto read_string = [&](std::string& out) {
        if (at + 4 > comment.size()) return false;
        const std::size_t length = detail::le32(comment, at);
        at += 4;
        if (length > comment.size() - at) return false;
        out = comment.substr(at, length);
        at += length;
        return true;
    };
    if (!read_string(headers.vendor) || at + 4 > comment.size()) return std::nullopt;
    const std::uint32_t count = detail::le32(comment, at);
    at += 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string entry;
        if (!read_string(entry)) return std::nullopt;
        headers.comments.push_back(entry);
    }
    return headers;
}

}  // namespace mod_manager::test
