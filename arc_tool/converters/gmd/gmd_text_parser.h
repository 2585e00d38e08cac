// The editable text of a GMD message table back to the table: text in, bytes out, no files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arc_tool/converters/gmd/gmd_format.h"
#include "arc_tool/converters/gmd/gmd_text_stream.h"

enum class GmdParseStatus {
    kBuilt,               // the table is built
    kUnsupportedVersion,  // a VERSION line names a version that is not written
    kNoVersion,           // no VERSION line (a text written with "-simplegmd", or made by hand)
    kNoLanguage,          // no LANGUAGE line
    kUnreadLine,          // a line before the texts that is no key the table is made of
    kRefusedLine,         // a line whose content the table cannot hold as it stands (see refusal)
};

struct GmdParseResult {
    GmdParseStatus status = GmdParseStatus::kBuilt;
    // The table in file order: header, variables (their pairs, then their names), texts (left
    // empty by a GmdTextParser that writes them to a stream).
    std::array<std::uint8_t, kGmdHeaderSize> header{};
    std::vector<std::uint8_t> variables;
    std::vector<std::uint8_t> texts;
    // kUnreadLine and kRefusedLine: the first such line (without its line end, as a message
    // quotes it) and its number, from 1; for kRefusedLine also why it is refused.
    std::string unreadLine;
    std::uint64_t unreadLineNumber = 0;
    std::string refusal;
    // A LANGUAGE line named no language, so the table is English.
    bool languageDefaulted = false;

    std::array<std::span<const std::uint8_t>, 3> Parts() const { return {header, variables, texts}; }
};

// Builds the table of versions 0x10201 or 0x10302 from its text. Texts and names of any length
// are carried whole, with the line ends found inside them (CR LF, a lone LF or a lone CR); a line
// that does not start a new text continues the last one after the line end before it, and the
// line end that ends the text's last line belongs to the text file, not to the text. A text whose
// first line ends in a lone CR (saved with the line ends of old Macintosh editors) has its line
// ends in CRs: there every CR, LF or CR LF ends a line and is read as CR LF.
//
// The header lines name a language and a version that is written; the texts are numbered 0, 1,
// 2, ... in order ("TEXT0000=", "TEXT0001=", ...). The LANGUAGE value is searched for the six
// languages' names, each written capitalised, in capitals or in small letters, in the order
// English, Japanese, Spanish, Italian, French, German; the first found decides, and a value that
// holds none gives English (languageDefaulted). A missing LANGUAGE line, a VERSION value that is
// no number, a text line without its number or out of order, and a line that the table cannot
// hold refuse the text.
//
// A variable line is "VAR", its number, "=" and its value or name; blanks and tabs before the key
// and between it and "=" count for nothing, and so do those around a value's number, while a name
// is all that follows the "=". The variable lines are the writer's value list and name list when
// their count is even and the numbers of the second half repeat those of the first half in order;
// otherwise the value list ends at the first line whose number is not greater than the one before
// (a single variable's name line, too), and every later variable line is a name. Each variable
// has one value line and one name line: name lines that do not repeat the numbers of the value
// lines in their order, one too many or one missing refuse the text, as does a zero byte in any
// line (a text or name ends at its zero byte, so all after it would be lost). A line meant for a
// variable that is none ("VAR0005x=1", "VAR0005 7") is the line named, not the variable lines
// around it that it leaves unpaired.
// big_endian: the table's fields are byte-reversed (every platform but pc).
GmdParseResult ParseGmdText(std::string_view text, bool big_endian);

// The same parse over a text fed in pieces of any size, so that a text file need not be held
// whole: the texts of the table go to a stream as they are found, and Finish() gives the header
// and the variables, which come before them in the table.
class GmdTextParser {
  public:
    GmdTextParser(bool big_endian, GmdTextStream& texts) : big_(big_endian), texts_(texts) {}
    void Feed(std::string_view piece);
    GmdParseResult Finish();

  private:
    enum class LineEnds { kUnknown, kLineFeeds, kCarriageReturns };
    // Feeds text whose line ends are known to the line splitter.
    void FeedLines(std::string_view piece);
    // Feeds a piece of a text whose lines end in CRs, with each line end made CR LF.
    void FeedCarriageReturnLines(std::string_view piece);
    struct Variable {
        std::uint32_t number;
        std::string value;  // up to its first CR, as a number reads it
        bool valueCut;      // something other than CRs and blanks follows that CR
        std::string name;   // the whole line
        std::uint64_t lineNumber;
        std::string quoted;  // the line as a message quotes it
    };
    void Line(std::string_view whole, bool may_hold_zero);
    void StartText(std::string_view first_line, std::string_view line_end);
    void PutText(std::string_view text);
    // Keeps the first line that nothing of the table is made of, or (with a refusal) whose
    // content the table cannot hold.
    void NoteUnreadLine(std::string_view content, std::string refusal = {});
    // The same for a line outside the texts that is no line of the table, which may have been
    // meant for a variable.
    void NoteUnreadVariableOrLine(std::string_view content);
    void NoteRefusedLine(std::uint64_t number, std::string quoted, std::string refusal);
    // Refuses variable lines that do not pair up; values is the size of the value list.
    void CheckVariablePairs(std::size_t values);

    bool big_;
    GmdTextStream& texts_;
    std::string partial_line_;
    bool partial_line_holds_zero_ = false;
    std::vector<Variable> variables_;
    LineEnds line_ends_ = LineEnds::kUnknown;
    std::string undecided_;  // the start of the text, until its first line end is seen
    bool after_cr_ = false;  // the last piece ended in a CR, which a LF may follow
    std::uint32_t language_ = 0, version_ = 0;
    bool version_seen_ = false, version_supported_ = true, language_seen_ = false;
    bool language_defaulted_ = false;
    bool in_text_ = false;  // the last line was part of a text
    bool variable_line_unread_ = false;  // a line meant for a variable was not read
    std::string last_line_end_;
    std::uint32_t text_count_ = 0;
    std::uint64_t text_size_ = 0;
    std::uint64_t line_number_ = 0;
    std::string unread_line_;
    std::uint64_t unread_line_number_ = 0;
    std::string refusal_;
};

// "TEXT", at least four decimal digits and "=": a line that starts a new text, where any other
// line after a text continues it.
bool IsNumberedTextLine(std::string_view line);
