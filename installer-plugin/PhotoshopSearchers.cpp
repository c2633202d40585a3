
#include "ExceptionBox.h"
#include "Registry.h"
#include "Searchers.h"

namespace {

constexpr const char* kPluginPath = "PluginPath";

// The lowest Photoshop version that keeps its settings in the 64-bit view.
constexpr double kFirst64BitVersion = 11.0;

// Looks up every version sub-key of `root`. `valueName` is read from the
// version key itself (multiple mode only); when `withPluginPathKey` is set,
// the default value of the version's "PluginPath" sub-key is read as well.
// Every entry found goes in front of those found before it.
void walkVersions(PSPlugDirs& result, const std::string& root, const char* valueName, bool withPluginPathKey,
                  const std::string& hostName, bool single, bool view64, bool skipBelow64BitVersions) {
    const std::vector<std::string> versions = getRegSubKeys(root, view64);
    for (const std::string& version : versions) {
        const std::string key = root + "\\" + version;
        if (skipBelow64BitVersions && leadingNumber(version) < kFirst64BitVersion) continue;
        if (!single)
            prependEntries(result,
                           GetGenericDirectoriesForVersion(key, valueName, hostName, version, view64));
        if (withPluginPathKey)
            prependEntries(result, GetGenericDirectoriesForVersion(key + "\\" + kPluginPath, "", hostName,
                                                                   version, view64));
    }
}

}  // namespace

PSPlugDirs GetPhotoshopDirectories(bool single, bool view64) {
    PSPlugDirs result;
    try {
        const std::string root = "HKLM\\SOFTWARE\\Adobe\\Photoshop";
        if (regKeyExists(root, view64))
            walkVersions(result, root, kPluginPath, true, "Photoshop", single, view64, view64);
    } catch (...) {
        showExceptionBox("GetPhotoshopDirectories");
    }
    return result;
}

PSPlugDirs GetPhotoshopElementsDirectories(bool single) {
    PSPlugDirs result;
    try {
        const std::string host = "Photoshop Elements";
        const std::string machineRoot = "HKLM\\SOFTWARE\\Adobe\\Photoshop Elements";
        if (regKeyExists(machineRoot, false))
            walkVersions(result, machineRoot, kPluginPath, true, host, single, false, false);
        const std::string userRoot = "HKCU\\Software\\Adobe\\Photoshop Elements";
        if (regKeyExists(userRoot, false))
            walkVersions(result, userRoot, "PlugInDirectory", false, host, single, false, false);
    } catch (...) {
        showExceptionBox("GetPhotoshopElementsDirectories");
    }
    return result;
}
