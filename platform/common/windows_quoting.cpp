#include "platform/platform.h"

namespace platform {

// The C runtime splits a command line at blanks outside double quotes; inside an argument,
// backslashes are literal except in front of a double quote, where 2n backslashes and a quote
// give n backslashes and end or begin a quoted run, and 2n+1 give n backslashes and a quote.
std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // the closing quote must stay a quote
    quoted += '"';
    return quoted;
}

}  // namespace platform
