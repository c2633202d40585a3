#pragma once
// An open registry key, closed when it goes out of scope.

#include <string>
#include <windows.h>

class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (key_) RegCloseKey(key_);
    }

    // Opens `subKey` below `parent`; false (and nothing held) when it does not open.
    [[nodiscard]] bool open(HKEY parent, const std::string& subKey, REGSAM access) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(parent, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
        if (key_) RegCloseKey(key_);
        key_ = key;
        return true;
    }
    [[nodiscard]] HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Text of registry data read into `buffer`: up to the first zero byte, and
// never past the `size` bytes the registry reported (data stored without a
// terminating zero end there).
inline std::string registryDataText(const char* buffer, DWORD size, std::size_t capacity) {
    const std::size_t used = size < capacity ? size : capacity;
    std::size_t length = 0;
    while (length < used && buffer[length] != '\0') ++length;
    return std::string(buffer, length);
}
