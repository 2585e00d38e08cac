// Hash-chain match finder and lazy parser of the LZX encoder.
#include "arc_tool/xmem/lzx_matcher.h"

#include <algorithm>
#include <cstring>

namespace xmem::lzx {

namespace {

constexpr unsigned hash_bits = 16;
constexpr std::uint32_t no_position = 0xFFFFFFFF;
constexpr unsigned hash_match = 3;  // bytes hashed; shorter matches come only from repeated offsets

// Search effort, in the manner of a medium deflate level.
constexpr unsigned max_chain = 192;
constexpr unsigned nice_length = 128;  // a match this long ends the search
constexpr unsigned good_length = 8;    // after a match this long, the lazy step searches less
constexpr unsigned max_lazy = 32;      // a match this long is taken without a lazy step

// Estimated costs in bits, for choosing between matches.
constexpr int literal_bits = 6;
constexpr int match_symbol_bits = 9;
constexpr int repeated_symbol_bits = 7;
constexpr int length_symbol_bits = 3;

// A multiplicative hash of three bytes, read little-endian, whose top hash_bits bits index head_.
// It reads p[0..2], so callers must keep hash_match bytes in range.
std::uint32_t hash_at(const std::uint8_t* p) {
    std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
    return (v * 0x9E3779B1u) >> (32 - hash_bits);
}

// Gives the bits saved against literals. A repeated offset pays no footer, while a new offset pays
// the footer bits of the position slot for its formatted offset distance + 2. Lengths past the
// primary ones add a length symbol.
int gain_of(std::uint32_t length, std::uint32_t distance, bool repeated) {
    int cost =
        repeated ? repeated_symbol_bits : match_symbol_bits + footer_bits[position_slot_of(distance + 2)];
    if (length >= min_match + num_primary_lengths) cost += length_symbol_bits;
    return static_cast<int>(length) * literal_bits - cost;
}

}  // namespace

// A repeated match swaps its offset into slot 0 and returns its index, and a new distance pushes
// the queue down. From {10, 20, 30}, index 2 gives {30, 20, 10} and returns 2; distance 7 gives
// {7, 10, 20} and returns 9.
std::uint32_t format_offset(std::uint32_t distance, int repeated_index, RepeatedOffsets& repeated) {
    if (repeated_index >= 0) {
        std::swap(repeated[0], repeated[static_cast<std::size_t>(repeated_index)]);
        return static_cast<std::uint32_t>(repeated_index);
    }
    repeated[2] = repeated[1];
    repeated[1] = repeated[0];
    repeated[0] = distance;
    return distance + 2;
}

// previous_ holds one link per window slot, indexed by position & window_mask_, so a link is
// overwritten one window later. The max_distance_ check in find_match stops the walk before
// reaching such a link.
Matcher::Matcher(unsigned window_bits)
    : window_mask_((std::uint32_t{1} << window_bits) - 1),
      max_distance_((std::uint32_t{1} << window_bits) - 3),
      head_(std::size_t{1} << hash_bits, no_position),
      previous_(std::size_t{1} << window_bits, no_position) {}

// previous_ needs no clearing, because every walk starts from head_ and each link is written when
// its position is inserted.
void Matcher::reset(std::span<const std::uint8_t> data) {
    data_ = data;
    inserted_ = 0;
    std::fill(head_.begin(), head_.end(), no_position);
}

void Matcher::insert(std::size_t position) {
    std::uint32_t hash = hash_at(&data_[position]);
    previous_[position & window_mask_] = head_[hash];
    head_[hash] = static_cast<std::uint32_t>(position);
}

void Matcher::insert_range(std::size_t from, std::size_t to) {
    // Only positions with hash_match bytes left are hashed: with 10 bytes, that is positions 0..7.
    to = std::min(to, data_.size() >= hash_match ? data_.size() - hash_match + 1 : 0);
    // Starting at inserted_ skips positions already chained, so overlapping calls never link a
    // position to itself.
    for (std::size_t position = std::max(from, inserted_); position < to; ++position) insert(position);
    inserted_ = std::max(inserted_, to);
}

std::uint32_t Matcher::match_length(std::size_t position, std::size_t earlier, std::size_t limit) const {
    const std::uint8_t* a = data_.data() + position;
    const std::uint8_t* b = data_.data() + earlier;
    std::size_t length = 0;
    while (length + 8 <= limit) {
        std::uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        // With the words loaded little-endian, the lowest set bit of x ^ y lies in the first
        // differing byte, and its index / 8 counts the equal bytes before it.
        if (x != y) return static_cast<std::uint32_t>(length + (__builtin_ctzll(x ^ y) >> 3));
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return static_cast<std::uint32_t>(length);
}

Matcher::Candidate Matcher::find_match(std::size_t position, std::size_t end, const RepeatedOffsets& repeated,
                                       unsigned chain) const {
    Candidate best;
    const std::size_t limit = std::min<std::size_t>(max_match, end - position);
    if (limit < min_match) return best;

    for (int i = 0; i < static_cast<int>(num_repeated_offsets); ++i) {
        std::uint32_t distance = repeated[static_cast<std::size_t>(i)];
        // Skips a zero offset and any offset reaching before the data or beyond the window.
        if (distance == 0 || distance > position || distance > max_distance_) continue;
        std::uint32_t length = match_length(position, position - distance, limit);
        if (length < min_match) continue;
        int gain = gain_of(length, distance, true);
        if (gain > best.gain) best = {length, distance, i, gain};
        if (length >= nice_length || length == limit) return best;
    }

    if (limit < hash_match || position + hash_match > data_.size()) return best;
    // A chain match must beat hash_match - 1, so any accepted one is at least hash_match long.
    std::uint32_t best_length = hash_match - 1;
    std::uint32_t best_distance = 0;
    for (std::uint32_t candidate = head_[hash_at(&data_[position])]; candidate != no_position && chain-- > 0;
         candidate = previous_[candidate & window_mask_]) {
        std::size_t distance = position - candidate;
        // Chains run newest first, so the first candidate out of range ends the walk.
        if (distance > max_distance_) break;
        // A longer match must agree on the two bytes that end the best one so far and go past it.
        std::uint16_t candidate_end, position_end;
        // Bytes best_length - 1 and best_length lie within limit, since best_length < limit while
        // the walk goes on.
        std::memcpy(&candidate_end, &data_[candidate + best_length - 1], 2);
        std::memcpy(&position_end, &data_[position + best_length - 1], 2);
        if (candidate_end != position_end) continue;
        std::uint32_t length = match_length(position, candidate, limit);
        if (length > best_length) {
            best_length = length;
            best_distance = static_cast<std::uint32_t>(distance);
            if (length >= nice_length || length == limit) break;
        }
    }
    if (best_distance != 0) {
        int gain = gain_of(best_length, best_distance, false);
        // Matches are compared by gain, so a shorter repeated match can still beat a longer chain
        // match that carries a footer.
        if (gain > best.gain) best = {best_length, best_distance, -1, gain};
    }
    return best;
}

void Matcher::parse(std::size_t start, std::size_t size, RepeatedOffsets& repeated,
                    std::vector<Token>& tokens) {
    const std::size_t end = start + size;
    auto emit_literal = [&](std::size_t position) { tokens.push_back({0, data_[position]}); };
    auto emit_match = [&](const Candidate& match) {
        std::uint32_t formatted = format_offset(match.distance, match.repeated_index, repeated);
        tokens.push_back({static_cast<std::uint16_t>(match.length), formatted});
    };

    Candidate pending;  // a match at position - 1 waiting for the lazy step
    bool have_pending = false;
    std::size_t position = start;
    while (position < end) {
        // A pending match of good_length or more makes a better one less likely, so the search
        // walks only a quarter of the chain.
        unsigned chain = have_pending && pending.length >= good_length ? max_chain / 4 : max_chain;
        Candidate match = find_match(position, end, repeated, chain);
        // Position is inserted after the search, so the chain cannot return position itself at
        // distance 0.
        insert_range(position, position + 1);

        if (have_pending) {
            // In the lazy step, the pending match started at position - 1 and is kept unless the
            // match here gains more. Repeated offsets change only on emit, so dropping a pending
            // match leaves them as find_match saw them.
            if (match.gain <= pending.gain) {
                emit_match(pending);
                std::size_t match_end = position - 1 + pending.length;
                insert_range(position + 1, match_end);
                position = match_end;
                have_pending = false;
                continue;
            }
            // The pending byte becomes a literal, and the match here is handled below, where it
            // may become pending in turn.
            emit_literal(position - 1);
        }
        if (match.gain <= 0) {
            have_pending = false;
            emit_literal(position);
            ++position;
        } else if (match.length >= max_lazy || position + 1 >= end) {
            have_pending = false;
            emit_match(match);
            insert_range(position + 1, position + match.length);
            position += match.length;
        } else {
            pending = match;
            have_pending = true;
            ++position;
        }
    }
    if (have_pending) emit_match(pending);
}

}  // namespace xmem::lzx
