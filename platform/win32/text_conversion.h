// UTF-8 and UTF-16 text for the wide Windows functions.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);
// Text for a code page (CP_ACP, say); a character that has no bytes there becomes its stand-in.
std::string narrow_to(unsigned code_page, std::wstring_view wide);
// Text of a code page (CP_ACP, a console's); a byte that is no character there becomes the code
// page's stand-in.
std::wstring widen_from(unsigned code_page, std::string_view text);
// The UTF-16 of a text that is valid UTF-8 throughout, in one call; false for any other text.
bool widen_utf8(std::string_view text, std::wstring& wide);

// A text that names a file, as the file functions take it (to_path): each part between the
// separators ("\" and "/") that is valid UTF-8 is read as UTF-8, any other part in the code page
// (CP_ACP: the ANSI code page), character by character, as the ANSI functions read a name. So a
// folder given as UTF-8 keeps its name beside an archive's entry name written in the ANSI code page
// of the system that made the archive.
std::wstring widen_name(std::string_view text, unsigned code_page);

// The characters a console shows for text the programs print (write_text): UTF-8 as it is; a word
// (between blanks and line ends) made of box frame bytes alone (box_chars: code page 437), and not
// UTF-8, as the frame's characters; any other word as widen_name takes it in the code page.
std::wstring console_characters(std::string_view text, unsigned code_page);

}  // namespace platform::detail
