#include "PSPlugDir.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "TextError.h"
#include "win32/WinHandles.h"

namespace {

constexpr const char* kDefaultName = "Default";
constexpr const char* kPhotoshopName = "Photoshop";
constexpr const char* kPSPName = "Paint Shop Pro";
constexpr const char* kPluginExtension = ".8bf";

using VersionTable = std::array<const char*, 19>;

constexpr VersionTable kPlainNames = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9", "10",
                                      "11", "12", "13", "14", "15", "16", "17", "18", "19"};
constexpr VersionTable kPhotoshopNames = {"1",   "2",   "3",    "4",    "5",   "6",   "7",
                                          "CS",  "CS2", "CS3",  "CS4",  "CS5", "CS6", "CS7",
                                          "CS8", "CS9", "CS10", "CS11", "CS12"};
constexpr VersionTable kPSPNames = {"1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9", "X",
                                    "XI", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9"};

// Row k (1..19) covers k <= v < k + 1; anything else, NaN included, has no name.
std::string versionName(const VersionTable& table, double version) {
    if (!(version >= 1.0 && version < 20.0)) return kUnrecognizedVersion;
    const auto row = static_cast<std::size_t>(std::floor(version)) - 1;
    return table[row];
}

bool endsWithIgnoringAsciiCase(const char* name, std::size_t nameLength, const std::string& tail) {
    const char* start = name + (nameLength - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(start[i]) != lower(tail[i])) return false;
    }
    return true;
}

// A folder that is walked or stored always ends in exactly the caller's text
// plus a backslash when it lacks one. std::string::back() on an empty text is
// undefined, so the empty text is refused the way the standard library's
// checked accessors refuse it.
std::string withClosingBackslash(const std::string& folder) {
    if (folder.empty()) throw std::out_of_range("invalid string position");
    if (folder.back() == '\\') return folder;
    return folder + '\\';
}

// A folder as the file system knows it, whatever path leads there: its volume's serial number and its
// file index. A link to a folder has the identity of the folder it leads to.
struct FolderIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FolderIdentity& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// One open file or folder, closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    [[nodiscard]] bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// False when the folder cannot be opened or asked.
bool folderIdentity(const std::string& path, FolderIdentity& identity) {
    const FileHandle folder(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.valid() || !GetFileInformationByHandle(folder.get(), &info)) return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The folders that the path of `folder` (ending in a backslash) passes through, the folder itself
// included: every leading part of the text that ends in a backslash. A path of a network share
// ("\\server\share\...") passes through nothing before its share.
std::vector<FolderIdentity> foldersOnPath(const std::string& folder) {
    std::vector<FolderIdentity> path;
    std::size_t from = 0;
    if (folder.compare(0, 2, "\\\\") == 0) {
        from = folder.find('\\', 2);
        if (from == std::string::npos) return path;
        ++from;
    }
    for (std::size_t end = folder.find('\\', from); end != std::string::npos;
         end = folder.find('\\', end + 1)) {
        FolderIdentity identity{};
        if (folderIdentity(folder.substr(0, end + 1), identity)) path.push_back(identity);
    }
    return path;
}

// Re-raises the failure in flight as a TextError; a TextError gets `prefix`
// and " - " in front, a standard exception keeps its message, anything else
// becomes `prefix` alone.
[[noreturn]] void rethrowAsTextError(const char* prefix) {
    try {
        throw;
    } catch (const TextError& e) {
        throw TextError(std::string(prefix) + " - " + e.text());
    } catch (const std::exception& e) {
        throw TextError(e.what());
    } catch (...) {
        throw TextError(prefix);
    }
}

}  // namespace

PSPlugDir::PSPlugDir(const std::string& name_, float version_, const std::string& directory_)
    : name(name_), version(static_cast<double>(version_)), directory(directory_) {}

PSPlugDir::PSPlugDir(const PSPlugDir& other)
    : name(other.getName()),
      version(other.getVersion()),
      directory(other.getDirectory()),
      pluginCount(other.getPluginCount()) {}

PSPlugDir& PSPlugDir::operator=(const PSPlugDir& other) {
    // Read everything first so that self-assignment is harmless.
    const std::string otherName = other.getName();
    const double otherVersion = other.getVersion();
    const std::string otherDirectory = other.getDirectory();
    const int otherCount = other.getPluginCount();
    setName(otherName);
    setVersion(otherVersion);
    setDirectory(otherDirectory);
    pluginCount = otherCount;
    return *this;
}

void PSPlugDir::countFile(WIN32_FIND_DATAA entry, std::string directory_, std::string extension,
                          std::list<std::string>& pending, int& count) const {
    try {
        // The record comes from the system, but never trust it to be terminated.
        const std::size_t nameLength = strnlen(entry.cFileName, sizeof entry.cFileName);
        const std::string fileName(entry.cFileName, nameLength);
        if (fileName == "." || fileName == "..") return;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            pending.push_back(directory_ + fileName);
            return;
        }
        if (nameLength > extension.size() &&
            endsWithIgnoringAsciiCase(fileName.data(), nameLength, extension))
            ++count;
    } catch (...) {
        rethrowAsTextError("PSPlugDir::countFile");
    }
}

bool PSPlugDir::countTypeOfFile(const std::string& directory_, const std::string& extension,
                                int& count) const {
    try {
        const std::string folder = withClosingBackslash(directory_);
        const std::string ext = extension;
        std::list<std::string> pending;
        int found = 0;
        // The search is closed before descending: one enumeration open at a time.
        if (!win32::forEachFound((folder + "*").c_str(), [&](const WIN32_FIND_DATAA& entry) {
                countFile(entry, folder, ext, pending, found);
            })) {
            count = 0;
            return false;
        }
        // A sub-folder that is a link back to this folder or to one above it is not entered: it would
        // lead to itself again and again. Linked folders that lead elsewhere are walked like any other.
        const std::vector<FolderIdentity> onPath =
            pending.empty() ? std::vector<FolderIdentity>() : foldersOnPath(folder);
        for (const std::string& sub : pending) {
            FolderIdentity identity{};
            if (folderIdentity(sub, identity) &&
                std::find(onPath.begin(), onPath.end(), identity) != onPath.end())
                continue;
            int inSub = 0;
            countTypeOfFile(sub, ext, inSub);
            found += inSub;
        }
        count = found;
        return true;
    } catch (...) {
        rethrowAsTextError("PSPlugDir::countTypeOfFile");
    }
}

std::string PSPlugDir::getVersionName(double v) const { return versionName(kPlainNames, v); }
std::string PSPlugDir::getPhotoshopVersionName(double v) const { return versionName(kPhotoshopNames, v); }
std::string PSPlugDir::getPSPVersionName(double v) const { return versionName(kPSPNames, v); }

void PSPlugDir::setName(const std::string& name_) { name = name_; }
void PSPlugDir::setVersion(double version_) { version = version_; }
void PSPlugDir::setDirectory(const std::string& directory_) { directory = withClosingBackslash(directory_); }

void PSPlugDir::countPlugins(const std::string& directory_) {
    int found = 0;
    pluginCount = countTypeOfFile(directory_, kPluginExtension, found) ? found : 0;
}

std::string PSPlugDir::getDisplayName() const {
    const std::string host = getName();
    const double v = getVersion();
    if (host == kPhotoshopName) return "Adobe Photoshop " + getPhotoshopVersionName(v);
    if (host == kPSPName) {
        if (v < 10.0) return "JASC Paint Shop Pro " + getVersionName(v);
        return "Corel Paint Shop Pro " + getPSPVersionName(v);
    }
    return host;
}

std::string PSPlugDir::getName() const { return name; }
double PSPlugDir::getVersion() const { return version; }
std::string PSPlugDir::getDirectory() const { return directory; }
int PSPlugDir::getPluginCount() const { return pluginCount; }

bool PSPlugDir::operator<(const PSPlugDir& other) const {
    const std::string a = getName();
    const std::string b = other.getName();
    if (a == kDefaultName) return b != kDefaultName;
    if (b == kDefaultName) return false;
    const int countA = getPluginCount();
    const int countB = other.getPluginCount();
    if (countA != countB) return countA < countB;
    const double versionA = getVersion();
    const double versionB = other.getVersion();
    if (versionA < versionB) return true;
    if (versionA != versionB) return false;
    if (a == kPhotoshopName) return false;
    return b == kPhotoshopName;
}
