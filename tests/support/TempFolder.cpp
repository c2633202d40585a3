/*
 * Makes a folder under the temporary path for each instance and removes it recursively both at
 * construction and at destruction. RemoveTree clears attributes before deleting and ignores
 * failures. Sub and File build nested folders one level at a time, and File alone reports a
 * failure.
 */
#include "TempFolder.h"

#include "win32/WinHandles.h"

#include <fstream>
#include <stdexcept>

namespace {

void RemoveTree(const std::string& Path)
{
    win32::forEachFound((Path + "\\*").c_str(), [&](const WIN32_FIND_DATAA& data) {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            return;
        const std::string full = Path + "\\" + name;
        // Clearing attributes first lets read-only files and folders be deleted.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(full);
        else
            DeleteFileA(full.c_str());
    });
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(Path.c_str());
}

}  // namespace

TTempFolder::TTempFolder()
{
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    // The process id and a counter keep apart the folders of separate test processes and of
    // several instances in one process, as in orvtest_1234_1.
    FPath = std::string(base) + "orvtest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
    // Anything already at that path is removed first, so each instance starts empty.
    RemoveTree(FPath);
    CreateDirectoryA(FPath.c_str(), nullptr);
}

TTempFolder::~TTempFolder()
{
    RemoveTree(FPath);
}

std::vector<std::string> TTempFolder::Files() const
{
    std::vector<std::string> names;
    win32::forEachFound((FPath + "\\*").c_str(), [&](const WIN32_FIND_DATAA& data) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    });
    return names;
}

std::string TTempFolder::Sub(const std::string& Relative) const
{
    std::string path = FPath;
    size_t start = 0;
    // Creates each level in turn: a\b makes a, then a\b. Failures such as an existing folder are
    // ignored.
    while (start <= Relative.size()) {
        const size_t slash = Relative.find('\\', start);
        path += '\\';
        path += Relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        CreateDirectoryA(path.c_str(), nullptr);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return path;
}

std::string TTempFolder::File(const std::string& Relative, const std::string& Content) const
{
    const size_t slash = Relative.rfind('\\');
    if (slash != std::string::npos)
        Sub(Relative.substr(0, slash));
    const std::string path = *this / Relative;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    file.close();
    // Checked after close, so a failed flush also throws.
    if (!file)
        throw std::runtime_error("cannot write test file " + path);
    return path;
}
