// UTF-8 and UTF-16 text for the wide Windows functions.
#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace platform::detail
