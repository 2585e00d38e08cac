// Canonical Huffman decoding tables and length-limited code construction for LZX trees.
#include "arc_tool/xmem/lzx_huffman.h"

#include <algorithm>
#include <numeric>

namespace xmem::lzx {

// Counts codes per length, checks that they fill the code space, then gives each length its
// canonical first code and its first slot in sorted_symbols_. Codes up to table_bits also fill
// table_, and longer ones are left to decode_long.
bool HuffmanDecoder::build(std::span<const std::uint8_t> lengths, unsigned table_bits) {
    table_bits_ = table_bits;
    count_.fill(0);
    for (std::uint8_t length : lengths) {
        if (length > max_code_length) return false;
        ++count_[length];
    }
    // Unused symbols take no code space and stay out of the first-code recurrence below.
    count_[0] = 0;

    // Kraft check: the code space must be filled exactly, or not at all.
    std::int64_t space_left = 1;
    for (unsigned length = 1; length <= max_code_length; ++length) {
        // space_left counts the free codes of the current length. For lengths {1, 2, 2}: 2 - 1 = 1
        // at length 1, then 2 - 2 = 0 at length 2, which is a complete code.
        space_left = space_left * 2 - count_[length];
        if (space_left < 0) return false;
    }
    empty_ = space_left == (std::int64_t{1} << max_code_length);
    // The table is sized and zeroed before the empty return, so decoding an empty tree reads a
    // zero entry and reaches decode_long, which matches nothing.
    table_.assign(std::size_t{1} << table_bits, 0);
    sorted_symbols_.clear();
    if (empty_) return true;
    if (space_left != 0) return false;

    std::uint32_t code = 0;
    std::uint16_t index = 0;
    for (unsigned length = 1; length <= max_code_length; ++length) {
        // For {1, 2, 2}, length 1 starts at 0 and length 2 at (0 + 1) << 1 = 2, giving the codes
        // 0, 10 and 11.
        code = (code + count_[length - 1]) << 1;
        first_code_[length] = code;
        first_index_[length] = index;
        index = static_cast<std::uint16_t>(index + count_[length]);
    }
    sorted_symbols_.resize(index);
    std::array<std::uint16_t, max_code_length + 1> next = first_index_;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        unsigned length = lengths[symbol];
        if (length == 0) continue;
        unsigned at = next[length]++;
        sorted_symbols_[at] = static_cast<std::uint16_t>(symbol);
        if (length <= table_bits) {
            std::uint32_t symbol_code = first_code_[length] + (at - first_index_[length]);
            // A code of length L fills every entry whose top L bits are that code: with table_bits
            // 3, code 10 fills entries 4 and 5.
            std::size_t start = std::size_t{symbol_code} << (table_bits - length);
            std::size_t span = std::size_t{1} << (table_bits - length);
            // The low byte is a length of at least 1, so a filled entry is never the 0 that sends
            // decode to decode_long.
            std::fill_n(table_.begin() + static_cast<std::ptrdiff_t>(start), span,
                        static_cast<std::uint32_t>(symbol) << 8 | length);
        }
    }
    return true;
}

std::uint32_t HuffmanDecoder::decode_long(BitReader& reader) const {
    std::uint32_t bits = reader.peek(max_code_length);
    for (unsigned length = table_bits_ + 1; length <= max_code_length; ++length) {
        std::uint32_t code = bits >> (max_code_length - length);
        // Unsigned wrap turns codes below first_code_ into large values, so one comparison tests
        // the whole range of this length.
        if (code - first_code_[length] < count_[length]) {
            reader.skip(length);
            return sorted_symbols_[first_index_[length] + (code - first_code_[length])];
        }
    }
    return invalid_symbol;  // empty tree
}

namespace {

// Huffman code lengths of the used symbols, sorted by ascending frequency (two-queue method:
// leaves and internal nodes are both taken in order of weight).
std::vector<unsigned> huffman_depths(const std::vector<std::uint32_t>& sorted_frequencies) {
    const std::size_t n = sorted_frequencies.size();
    std::vector<std::uint64_t> weight(2 * n - 1);
    std::vector<std::size_t> parent(2 * n - 1, 0);
    std::copy(sorted_frequencies.begin(), sorted_frequencies.end(), weight.begin());
    std::size_t next_leaf = 0, next_internal = n, made = n;
    auto take = [&]() {
        // Both queues stay sorted by weight, so take pops the lighter front and prefers a leaf on
        // ties. next_internal == made means no internal node is waiting.
        bool leaf = next_leaf < n && (next_internal == made || weight[next_leaf] <= weight[next_internal]);
        return leaf ? next_leaf++ : next_internal++;
    };
    for (; made < 2 * n - 1; ++made) {
        std::size_t a = take();
        std::size_t b = take();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = made;
    }
    std::vector<unsigned> depth(2 * n - 1, 0);
    // Each parent has a larger index than its children, so walking down from the root (2n - 2,
    // depth 0) sets every parent before its children.
    for (std::size_t node = 2 * n - 2; node-- > 0;) depth[node] = depth[parent[node]] + 1;
    depth.resize(n);
    return depth;
}

}  // namespace

void build_code_lengths(std::span<const std::uint32_t> frequencies, unsigned max_length, bool complete,
                        std::span<std::uint8_t> lengths) {
    std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
    std::vector<std::uint32_t> used;
    for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
        if (frequencies[symbol] != 0) used.push_back(static_cast<std::uint32_t>(symbol));
    }
    if (used.empty() && !complete) return;
    // This also keeps huffman_depths from running with n < 2. It needs lengths to have at least
    // two entries.
    if (used.size() < 2) {
        // One code of length 1 would leave half the code space unused: pair it with a dummy.
        std::uint32_t first = used.empty() ? 0 : used[0];
        lengths[first] = 1;
        lengths[first == 0 ? 1 : 0] = 1;
        return;
    }

    // Ties keep symbol order, and lengths are handed out from the end of used, so among equal
    // frequencies the higher symbol gets the shorter code.
    std::stable_sort(used.begin(), used.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return frequencies[a] < frequencies[b]; });
    std::vector<std::uint32_t> sorted_frequencies(used.size());
    for (std::size_t i = 0; i < used.size(); ++i) sorted_frequencies[i] = frequencies[used[i]];
    std::vector<unsigned> depth = huffman_depths(sorted_frequencies);

    // Limit the lengths: fold the too-long codes into max_length, then lengthen shorter codes
    // until the code space is filled exactly once more.
    std::vector<std::uint32_t> count(std::max<std::size_t>(max_length, 64) + 1, 0);
    for (unsigned d : depth) ++count[std::min(d, max_length)];
    std::uint64_t space = 0;
    for (unsigned length = 1; length <= max_length; ++length) {
        space += std::uint64_t{count[length]} << (max_length - length);
    }
    const std::uint64_t full = std::uint64_t{1} << max_length;
    // Each pass drops one max_length code (space - 1) and splits the longest shorter code into two
    // codes one bit longer (space unchanged), so the code count stays the same. With max_length 3
    // and counts {1, 1, 3}, space 9 becomes counts {1, 0, 4} with space 8.
    while (space > full) {
        --count[max_length];
        for (unsigned length = max_length - 1; length > 0; --length) {
            if (count[length] != 0) {
                --count[length];
                count[length + 1] += 2;
                break;
            }
        }
        --space;
    }

    // The most frequent symbols (at the end of used) get the shortest codes.
    std::size_t at = used.size();
    for (unsigned length = 1; length <= max_length; ++length) {
        for (std::uint32_t k = 0; k < count[length]; ++k)
            lengths[used[--at]] = static_cast<std::uint8_t>(length);
    }
}

// Uses the same recurrence as HuffmanDecoder::build; next advances per symbol, so codes of one
// length follow symbol order.
void assign_codes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes) {
    std::array<std::uint32_t, max_code_length + 2> count{};
    for (std::uint8_t length : lengths) ++count[length];
    count[0] = 0;
    std::array<std::uint32_t, max_code_length + 2> next{};
    std::uint32_t code = 0;
    for (unsigned length = 1; length <= max_code_length; ++length) {
        code = (code + count[length - 1]) << 1;
        next[length] = code;
    }
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
        if (lengths[symbol] != 0) codes[symbol] = static_cast<std::uint16_t>(next[lengths[symbol]]++);
    }
}

}  // namespace xmem::lzx
