// Test fixtures made on the fly: a temporary folder, pattern images and raw file access.
#pragma once

#include "gr32/GR32.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its files at the end.
class TTempFolder {
public:
    TTempFolder()
    {
        char base[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, base);
        static int counter = 0;
        FPath = std::string(base) + "orvtest_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        CreateDirectoryA(FPath.c_str(), nullptr);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder()
    {
        for (const std::string& name : Files()) {
            const std::string full = FPath + "\\" + name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(full.c_str());
        }
        RemoveDirectoryA(FPath.c_str());
    }
    [[nodiscard]] const std::string& Path() const { return FPath; }
    [[nodiscard]] std::string operator/(const std::string& name) const { return FPath + "\\" + name; }
    // Names of the files in the folder.
    [[nodiscard]] std::vector<std::string> Files() const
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

private:
    std::string FPath;
};

// Smooth gradients with a little noise and, optionally, an alpha ramp: easy for JPEG, still
// exercising every channel.
inline TBitmap32 PatternImage(int w, int h, bool withAlpha = false, unsigned seed = 1)
{
    TBitmap32 b(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int noise = static_cast<int>(rng() % 5);
            const auto r = static_cast<uint8_t>((x * 255) / std::max(1, w - 1));
            const auto g = static_cast<uint8_t>((y * 255) / std::max(1, h - 1));
            const auto bl = static_cast<uint8_t>(std::min(255, ((x + y) * 127) / std::max(1, w + h - 2) + 64 + noise));
            const auto a = withAlpha ? static_cast<uint8_t>((x * 7 + y * 3) % 256) : uint8_t(255);
            b.SetPixel(x, y, Color32(r, g, bl, a));
        }
    return b;
}

inline std::vector<uint8_t> ReadBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline bool FileExists(const std::string& name)
{
    const DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
