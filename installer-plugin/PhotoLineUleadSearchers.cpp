#include <new>
#include <vector>
#include <windows.h>

#include "ExceptionBox.h"
#include "IniLineReader.h"
#include "Registry.h"
#include "Searchers.h"

namespace {

constexpr std::size_t kIniMaxLine = 510;
constexpr const char* kSectionLine = "[PLUG IN]";
constexpr const char* kEntryKey = "PLUGINDIR";
// The folder starts after "PLUGINDIR", one digit and the "=".
constexpr std::size_t kEntryFolderOffset = 11;

// The Windows folder as the system reports it, or "" when it reports none.
std::string windowsFolder() {
    std::vector<char> buffer(MAX_PATH, '\0');
    UINT length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length >= buffer.size()) {  // did not fit: the result is the size needed
        buffer.assign(length + 1, '\0');
        length = GetWindowsDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length >= buffer.size()) return std::string();
    }
    return std::string(buffer.data(), length);
}

bool isEntryLine(const std::string& line) { return line.compare(0, 9, kEntryKey) == 0; }

// Reads one "[PLUG IN]" section; false when the file ended inside it.
bool readSection(IniLineReader& reader, PSPlugDirs& result) {
    std::string line;
    while (true) {
        if (reader.next(line) != IniLineReader::Result::Line) return false;
        if (line.empty()) return true;
        if (isEntryLine(line) && line.size() > kEntryFolderOffset)
            appendHostEntry(result, line.substr(kEntryFolderOffset), "Photoimpact", 0.0);
    }
}

}  // namespace

PSPlugDirs GetPhotoLine32Directories() {
    PSPlugDirs result;
    try {
        const std::string key = "HKCU\\Software\\Computerinsel\\PhotoLine\\Settings";
        const std::string valueName = "PlugInPathNew1";
        if (!regKeyExists(key, false) || !regValueExists(key, valueName, false)) return result;
        // The first four characters of the value are not part of the folder.
        const std::string text = getRegValue(key, valueName, false);
        if (text.size() > 4) appendHostEntry(result, text.substr(4), "PhotoLine 32", 10.5);
    } catch (...) {
        showExceptionBox("GetPhotoLine32Directories");
    }
    return result;
}

PSPlugDirs GetUleadDirectories() {
    PSPlugDirs result;
    try {
        std::string folder;
        try {
            folder = windowsFolder();
        } catch (const std::bad_alloc&) {
            return result;  // no room for the folder's name: no file to read
        }
        if (folder.empty()) return result;
        IniLineReader reader(folder + "\\ulead32.ini", kIniMaxLine);
        if (!reader.isOpen()) return result;
        std::string line;
        while (reader.next(line) == IniLineReader::Result::Line) {
            if (line == kSectionLine && !readSection(reader, result)) break;
        }
    } catch (...) {
        showExceptionBox("GetUleadDirectories");
    }
    return result;
}
