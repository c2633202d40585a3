#include "TempFolder.h"

#include <windows.h>

namespace {

void RemoveTree(const std::string& Path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((Path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string full = Path + "\\" + name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(Path.c_str());
}

}  // namespace

TTempFolder::TTempFolder()
{
    char base[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    FPath = std::string(base) + "orvtest_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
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
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA((FPath + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

std::string TTempFolder::Sub(const std::string& Relative) const
{
    std::string path = FPath;
    size_t start = 0;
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
