// Side texts as editors save them. The readers take UTF-8, with or without its byte-order mark
// (ANSI texts of the ASCII keys and numbers read the same). A text that starts with the byte-order
// mark of UTF-16 (Windows Notepad's "Unicode", FF FE, little-endian, and "Unicode big endian",
// FE FF) is turned into UTF-8 first, without its mark, so that every reader sees the text as
// written. UTF-16 without its mark (some editors save it so) is recognised and refused, never read:
// its text would have to be guessed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

enum class TextEncoding { kUtf8, kUtf16LittleEndian, kUtf16BigEndian };

// The encoding that a text's first bytes name: UTF-16 by its byte-order mark, else UTF-8.
TextEncoding EncodingByMark(std::span<const std::uint8_t> start);

// The encoding of a text saved as UTF-16 without its byte-order mark, or nothing. The first line
// of every side text is ASCII ("GMD", "TEX", "LOT (v1)", "<?xml ..."), so in UTF-16 each of its
// characters is a code unit of one zero byte and one byte that is not zero. A text is taken for
// such UTF-16 when its first code units, at least two and at most four (as many as it holds),
// are all of that kind, with the zero byte second in each (little-endian) or first in each
// (big-endian); an odd byte at the end is passed over. A UTF-8 or ANSI text holds no zero byte,
// so it is never taken for one, nor is a text with a lone zero byte, nor a text that starts with
// a byte-order mark.
std::optional<TextEncoding> UnmarkedUtf16Encoding(std::span<const std::uint8_t> start);

// UTF-16 to UTF-8, fed the file's bytes from its start in pieces of any size. The byte-order mark
// at the start is dropped; a code unit split between two pieces, or a surrogate pair, is joined.
class Utf16ToUtf8 {
  public:
    explicit Utf16ToUtf8(bool big_endian) : big_(big_endian) {}

    // Appends the UTF-8 of the piece's code units to out. False once the text is found not well
    // formed (an unpaired surrogate); Fault() then says where.
    bool Convert(std::span<const std::uint8_t> piece, std::string& out);
    // At the end of the text: false when a byte (an odd number of bytes) or the first half of a
    // surrogate pair is left over.
    bool Finish();
    // Why the text is not well formed, for a message: "an odd number of bytes" or "an unpaired
    // surrogate (0xDC00) at byte 12".
    const std::string& Fault() const { return fault_; }

  private:
    bool Unit(std::uint16_t unit, std::string& out);
    void UnpairedAt(std::uint16_t unit, std::uint64_t offset);

    bool big_;
    std::uint64_t offset_ = 0;  // bytes of the file taken so far
    bool byte_pending_ = false;
    std::uint8_t first_byte_ = 0;  // of a code unit split between two pieces
    std::uint16_t high_ = 0;       // the first half of a surrogate pair, 0 when none waits
    std::string fault_;
};

// A whole text that starts with the mark of UTF-16: its UTF-8 (utf8), or why it is not well
// formed (fault, utf8 then incomplete).
struct Utf16Text {
    std::string utf8;
    std::string fault;
};
// Nothing for a text without that mark, which is read as it stands.
std::optional<Utf16Text> Utf16TextAsUtf8(std::span<const std::uint8_t> bytes);

// The first bytes of a text as the readers see it, for telling what a file holds by its start:
// UTF-8 without its byte-order mark, the UTF-8 of UTF-16 after its mark or of UTF-16 without it
// (UnmarkedUtf16Encoding; as far as its start converts), any other bytes as they stand.
std::string TextStartAsUtf8(std::span<const std::uint8_t> start);
