// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {

RegistryStatus read_registry_string(const std::string& subkey, const std::string& value_name,
                                    std::string& result) {
    result.clear();
    HKEY key = nullptr;
    // Read access in the 64-bit view, so a 32-bit program sees the native entries.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, detail::widen(subkey).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                        &key) != ERROR_SUCCESS) {
        return RegistryStatus::open_failed;
    }
    wchar_t buffer[512];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    const LONG status = ::RegQueryValueExW(key, detail::widen(value_name).c_str(), nullptr, &type,
                                           reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return RegistryStatus::read_failed;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryStatus::not_a_string;
    // The text up to its terminating NUL; a value stored without one ends with its last character.
    std::wstring_view text(buffer, size / sizeof(wchar_t));
    if (const std::size_t nul = text.find(L'\0'); nul != std::wstring_view::npos) text = text.substr(0, nul);
    result = detail::narrow(text);
    return RegistryStatus::ok;
}

std::filesystem::path executable_path() {
    std::wstring buffer(32768, L'\0');
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer);
}

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(detail::narrow(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace platform
