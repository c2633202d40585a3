#pragma once
// Read-only registry access by registry path.
//
// A registry path is one text whose first five characters name the root,
// "HKLM\" (HKEY_LOCAL_MACHINE) or "HKCU\" (HKEY_CURRENT_USER), case-sensitive;
// the rest is the key's path below that root, possibly empty (the root itself).
// Any other beginning names no key: the functions fail at once, silently,
// without touching the registry.
//
// Keys are opened with KEY_READ, plus KEY_WOW64_64KEY when view64 is set.
// Values are read into 512 bytes; longer data count as absent. The value's
// type is not looked at: any type is present, and its data are taken as text
// up to the first zero byte.
//
// Each function catches every exception and reports it in a message box
// ("C++ Exception: regKeyExists" for the three value functions,
// "C++ Exception: getRegSubKeys"), then returns false, "" or the names
// gathered so far.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kRegValueBufferSize = 512;
inline constexpr std::size_t kRegNameBufferSize = 512;

// Text of registry data read into `buffer`: up to the first zero byte, and
// never past the `size` bytes the registry reported (data stored without a
// terminating zero end there).
inline std::string registryDataText(const char* buffer, std::size_t size, std::size_t capacity) {
    const std::size_t used = size < capacity ? size : capacity;
    std::size_t length = 0;
    while (length < used && buffer[length] != '\0') ++length;
    return std::string(buffer, length);
}

[[nodiscard]] bool regKeyExists(const std::string& path, bool view64 = false);

// An empty value name stands for the key's default value.
[[nodiscard]] bool regValueExists(const std::string& path, const std::string& valueName, bool view64 = false);

[[nodiscard]] std::string getRegValue(const std::string& path, const std::string& valueName,
                                      bool view64 = false);

// Names of the key's sub-keys that open with the same access rights, in the
// registry's enumeration order.
[[nodiscard]] std::vector<std::string> getRegSubKeys(const std::string& path, bool view64 = false);
