// windows.h comes first: the other Windows headers build on it.
#include <windows.h>

#include <shellapi.h>

#include "platform/platform.h"
#include "platform/win32/text_conversion.h"

namespace platform {
namespace detail {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

}  // namespace detail

RegistryStatus read_registry_string(const std::string& subkey, const std::string& value_name,
                                    std::string& result) {
    result.clear();
    HKEY key = nullptr;
    // Read access in the 64-bit view, so a 32-bit program sees the native entries.
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS) {
        return RegistryStatus::open_failed;
    }
    char buffer[512];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    LONG status =
        ::RegQueryValueExA(key, value_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return RegistryStatus::read_failed;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryStatus::not_a_string;
    if (size > 0) result.assign(buffer, size - 1);  // without the terminating NUL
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
    for (int i = 1; i < count; ++i) arguments.push_back(from_path(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace platform
