// Raw file access and round trips for the image tests, with the kit's temporary folder and image fixtures.
#pragma once

#include "ImageFixtures.h"
#include "TempFolder.h"
#include "imageen/ImageEnIO.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// Saves Image as Name, then loads the file back through the same TImageEnIO.
inline TBitmap32 SavedAndLoaded(TBitmap32& Image, const std::string& Name)
{
    TImageEnIO io;
    io.SetAttachedBitmap(&Image);
    io.SaveToFile(Name);
    TBitmap32 loaded;
    io.SetAttachedBitmap(&loaded);
    io.LoadFromFile(Name);
    return loaded;
}
