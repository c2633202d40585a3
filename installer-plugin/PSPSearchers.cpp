#include <cstring>
#include <vector>

#include "ExceptionBox.h"
#include "Registry.h"
#include "Searchers.h"
#include "win32/WinHandles.h"

namespace {

constexpr const char* kPSPHost = "Paint Shop Pro";
constexpr std::size_t kJascBufferSize = 512;

// "Paint Shop Pro" followed by one separator and at least one character of
// version. Tested on the name as enumerated, so that nothing is allocated for
// a name that is not taken.
bool isJascVersionKey(const char* name, std::size_t length) {
    return length >= 16 && std::memcmp(name, kPSPHost, 14) == 0;
}

// Reads the folder values of one Jasc version key into `result`.
void readJascVersion(PSPlugDirs& result, HKEY jasc, const std::string& name, bool single,
                     std::vector<char>& buffer) {
    static constexpr const char* kValueNames[] = {"Directory1", "Directory2", "Directory3"};
    const double version = leadingNumber(name.substr(15));
    win32::RegKey filters;
    if (win32::openKey(filters, jasc, (name + "\\ImageProcessingFilter").c_str(), KEY_READ) != ERROR_SUCCESS)
        return;
    const std::size_t valueCount = single ? 1 : std::size(kValueNames);
    for (std::size_t i = 0; i < valueCount; ++i) {
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegQueryValueExA(filters.get(), kValueNames[i], nullptr, nullptr,
                             reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
            continue;
        appendHostEntry(result, registryDataText(buffer.data(), size, buffer.size()), kPSPHost, version);
    }
}

// Appends the entries of every version sub-key of a Corel key. The key's
// sub-keys come from `subKeyView64`'s view; the folder values always from the
// default view.
void appendCorelVersions(PSPlugDirs& result, const std::string& key, bool subKeyView64) {
    for (const std::string& version : getRegSubKeys(key, subKeyView64)) {
        const PSPlugDirs found = GetGenericDirectoriesForVersion(
            key + "\\" + version + "\\FileLocations\\PlugIns\\0", "Dir", kPSPHost, version, false);
        result.insert(result.end(), found.begin(), found.end());
    }
}

}  // namespace

PSPlugDirs GetPSPDirectories(bool single) {
    PSPlugDirs result;
    try {
        win32::RegKey jasc;
        if (win32::openKey(jasc, HKEY_CURRENT_USER, "Software\\JASC", KEY_READ) != ERROR_SUCCESS)
            return result;
        std::vector<char> buffer(kJascBufferSize, '\0');
        for (DWORD index = 0;; ++index) {
            DWORD size = static_cast<DWORD>(buffer.size());
            if (RegEnumKeyExA(jasc.get(), index, buffer.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            const std::size_t length = size < buffer.size() ? size : buffer.size();
            if (!isJascVersionKey(buffer.data(), length)) continue;
            // Everything done for a taken version, copying its name included,
            // fails on its own: the walk goes on with the next one.
            try {
                const std::string name(buffer.data(), length);
                readJascVersion(result, jasc.get(), name, single, buffer);
            } catch (...) {
                showExceptionBox("Jasc Section");
            }
        }
    } catch (...) {
        showExceptionBox("GetPSPDirectories");
    }
    return result;
}

PSPlugDirs GetModernPSPDirectories(const std::string& key, const std::string& hostName, double version) {
    PSPlugDirs result;
    try {
        if (!regKeyExists(key, false)) return result;
        const std::vector<std::string> versions = getRegSubKeys(key, false);
        if (versions.empty()) return result;
        result = GetGenericDirectories(key + "\\" + versions.front(), "Dir", hostName, version, false);
    } catch (...) {
        showExceptionBox("GetModernPSPDirectories");
    }
    return result;
}

PSPlugDirs GetPSP8Directories() {
    return GetModernPSPDirectories("HKCU\\Software\\JASC\\Paint Shop Pro 8\\FileLocations\\PlugIns", kPSPHost,
                                   8.0);
}

PSPlugDirs GetPSP9Directories() {
    return GetModernPSPDirectories("HKCU\\Software\\JASC\\Paint Shop Pro 9\\FileLocations\\PlugIns", kPSPHost,
                                   9.0);
}

PSPlugDirs GetPSPStudioDirectories() {
    return GetModernPSPDirectories("HKCU\\Software\\Jasc\\Paint Shop Pro Studio 1\\FileLocations\\PlugIns",
                                   kPSPHost, 1.0);
}

PSPlugDirs GetCorelPSPDirectories() {
    PSPlugDirs result;
    try {
        static constexpr const char* kKeys[] = {"HKCU\\Software\\Corel\\Paint Shop Pro",
                                                "HKCU\\Software\\Corel\\PaintShop Pro"};
        // The first key that exists decides, even when it yields nothing.
        for (const char* key : kKeys) {
            if (regKeyExists(key, false)) {
                appendCorelVersions(result, key, false);
                return result;
            }
        }
        // A 32-bit installer may only see the newer key through the 64-bit view.
        const std::string key64 = kKeys[1];
        if (regKeyExists(key64, true)) appendCorelVersions(result, key64, true);
    } catch (...) {
        showExceptionBox("GetCorelPSPDirectories");
    }
    return result;
}
