/*
 * Implements the path-based registry reads. splitPath turns the root prefix and view flag into a
 * root handle, sub-key and access mask; openPath opens that key into a scoped win32::RegKey;
 * readValue builds on openPath to fetch a value as text. The public functions wrap these steps in
 * handlers that report any exception in a box and fall back to false, "" or the names gathered so
 * far.
 */
#include "Registry.h"

#include <optional>
#include <windows.h>

#include "win32/WinHandles.h"

#include "ExceptionBox.h"

namespace {

struct RootedPath {
    HKEY root;
    std::string subKey;
    REGSAM access;
};

// The root step shared by every function.
std::optional<RootedPath> splitPath(const std::string& path, bool view64) {
    const REGSAM access = view64 ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    // A path shorter than five characters or with another prefix matches neither root; for
    // example, "HKLM\SOFTWARE\Adobe" gives HKEY_LOCAL_MACHINE and "SOFTWARE\Adobe".
    if (path.compare(0, 5, "HKLM\\") == 0) return RootedPath{HKEY_LOCAL_MACHINE, path.substr(5), access};
    if (path.compare(0, 5, "HKCU\\") == 0) return RootedPath{HKEY_CURRENT_USER, path.substr(5), access};
    return std::nullopt;
}

bool openPath(win32::RegKey& key, const std::string& path, bool view64) {
    const auto rooted = splitPath(path, view64);
    return rooted &&
           win32::openKey(key, rooted->root, rooted->subKey.c_str(), rooted->access) == ERROR_SUCCESS;
}

// Reads a value of any type into 512 bytes; its text is the data up to the
// first zero byte, and never beyond the bytes the registry returned (data
// without a terminating zero stop at their end).
std::optional<std::string> readValue(const std::string& path, const std::string& valueName, bool view64) {
    win32::RegKey key;
    if (!openPath(key, path, view64)) return std::nullopt;
    std::vector<char> buffer(kRegValueBufferSize, '\0');
    // On entry, size is the buffer's capacity; on success, it holds the bytes written. Data longer
    // than 512 bytes make the query fail, so such a value counts as absent.
    DWORD size = static_cast<DWORD>(buffer.size());
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    return registryDataText(buffer.data(), size, buffer.size());
}

}  // namespace

bool regKeyExists(const std::string& path, bool view64) {
    try {
        win32::RegKey key;
        return openPath(key, path, view64);
    } catch (...) {
        showExceptionBox("regKeyExists");
    }
    return false;
}

bool regValueExists(const std::string& path, const std::string& valueName, bool view64) {
    try {
        // Existence is judged by a full read, so a value too long for the buffer reports false.
        return readValue(path, valueName, view64).has_value();
    } catch (...) {
        showExceptionBox("regKeyExists");
    }
    return false;
}

std::string getRegValue(const std::string& path, const std::string& valueName, bool view64) {
    try {
        auto value = readValue(path, valueName, view64);
        return value ? std::move(*value) : std::string();
    } catch (...) {
        showExceptionBox("regKeyExists");
    }
    return std::string();
}

std::vector<std::string> getRegSubKeys(const std::string& path, bool view64) {
    std::vector<std::string> names;
    try {
        const auto rooted = splitPath(path, view64);
        win32::RegKey key;
        if (!rooted ||
            win32::openKey(key, rooted->root, rooted->subKey.c_str(), rooted->access) != ERROR_SUCCESS)
            return names;
        std::vector<char> name(kRegNameBufferSize, '\0');
        for (DWORD index = 0;; ++index) {
            // The size is reset on each pass because RegEnumKeyExA overwrites it with the length
            // of the name it wrote.
            DWORD size = static_cast<DWORD>(name.size());
            // Any failure ends the walk, including the end of the list and a name too long for the
            // buffer; sub-keys after that point are not listed.
            if (RegEnumKeyExA(key.get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            const std::string subKey(name.data(), size < name.size() ? size : name.size());
            // Each sub-key is reopened with the parent's access mask, and names that do not open
            // are left out.
            win32::RegKey probe;
            if (win32::openKey(probe, key.get(), subKey.c_str(), rooted->access) == ERROR_SUCCESS)
                names.push_back(subKey);
        }
    } catch (...) {
        showExceptionBox("getRegSubKeys");
    }
    return names;
}
