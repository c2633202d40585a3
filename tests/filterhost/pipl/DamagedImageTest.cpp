// A plug-in library whose resource directory claims more bytes for a "PIPL" resource than the
// library holds. Reading must stay inside the loaded library.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "PSPIPL.h"

namespace {

using TFileBytes = std::vector<char>;

// Builds the path from ORV_TESTPLUGIN_DIR plus a backslash and the name; with the variable unset
// the path is just a backslash and the name.
std::string PluginFile(const std::string& Name)
{
    const char* Dir = std::getenv("ORV_TESTPLUGIN_DIR");
    return std::string(Dir ? Dir : "") + "\\" + Name;
}

// Returns a typed pointer into the file's bytes after checking that the whole T fits, so a damaged
// header offset throws rather than reading past the vector. The pointer stays valid only while
// File is not resized.
template <class T>
T* At(TFileBytes& File, std::size_t Offset)
{
    if (Offset + sizeof(T) > File.size())
        throw std::runtime_error("offset outside the file");
    return reinterpret_cast<T*>(File.data() + Offset);
}

// The directory entry of a resource directory at DirOffset whose name is Name (a string) or Id.
const IMAGE_RESOURCE_DIRECTORY_ENTRY* FindEntry(TFileBytes& File, std::size_t Base, std::size_t DirOffset,
                                                const wchar_t* Name, WORD Id)
{
    // Named entries and Id entries follow the directory header in one run, so the loop covers
    // their sum.
    const auto* Dir = At<IMAGE_RESOURCE_DIRECTORY>(File, Base + DirOffset);
    const std::size_t Count = std::size_t(Dir->NumberOfNamedEntries) + Dir->NumberOfIdEntries;
    for (std::size_t I = 0; I < Count; ++I) {
        const auto* Entry = At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(
            File, Base + DirOffset + sizeof(IMAGE_RESOURCE_DIRECTORY) + I * sizeof(IMAGE_RESOURCE_DIRECTORY_ENTRY));
        if (Name && Entry->NameIsString) {
            // String names and subdirectory offsets are relative to Base, the start of the
            // resource section in the file. Length counts UTF-16 units, so the byte compare
            // multiplies by sizeof(wchar_t).
            const auto* Text = At<IMAGE_RESOURCE_DIR_STRING_U>(File, Base + Entry->NameOffset);
            if (Text->Length == std::wcslen(Name) &&
                std::memcmp(Text->NameString, Name, Text->Length * sizeof(wchar_t)) == 0)
                return Entry;
        } else if (!Name && !Entry->NameIsString && Entry->Id == Id) {
            return Entry;
        }
    }
    // A missing entry throws, and the test then fails with this message instead of changing the
    // wrong bytes.
    throw std::runtime_error("resource entry not found");
}

// Sets the size that the resource directory gives for resource Id of type "PIPL".
void SetPiplResourceSize(TFileBytes& File, WORD Id, DWORD Size)
{
    // Walks the DOS header, then the NT headers of this build's width, then the resource data
    // directory. The section whose virtual range holds the resource RVA maps it to a file offset.
    // For example, RVA 0x5000 in a section at 0x4000 with raw data at 0x1800 gives Base 0x2800.
    const auto* Dos = At<IMAGE_DOS_HEADER>(File, 0);
    const auto* Nt = At<IMAGE_NT_HEADERS>(File, std::size_t(Dos->e_lfanew));
    const DWORD RsrcRva = Nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    const auto* Sections = IMAGE_FIRST_SECTION(Nt);
    std::size_t Base = 0;
    for (WORD S = 0; S < Nt->FileHeader.NumberOfSections; ++S)
        if (RsrcRva >= Sections[S].VirtualAddress &&
            RsrcRva < Sections[S].VirtualAddress + Sections[S].Misc.VirtualSize)
            Base = Sections[S].PointerToRawData + (RsrcRva - Sections[S].VirtualAddress);
    // A fatal assertion here leaves only this helper, so the test goes on with the unchanged file.
    ASSERT_NE(Base, 0u) << "no resource section";

    // The path has three levels: type "PIPL" by string, then resource Id, then the first language
    // entry, whose data entry holds the size.
    const auto* Type = FindEntry(File, Base, 0, L"PIPL", 0);
    const auto* Name = FindEntry(File, Base, Type->OffsetToDirectory, nullptr, Id);
    const auto* LanguageDir = At<IMAGE_RESOURCE_DIRECTORY>(File, Base + Name->OffsetToDirectory);
    ASSERT_GE(LanguageDir->NumberOfIdEntries + LanguageDir->NumberOfNamedEntries, 1);
    const auto* Language = At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(
        File, Base + Name->OffsetToDirectory + sizeof(IMAGE_RESOURCE_DIRECTORY));
    At<IMAGE_RESOURCE_DATA_ENTRY>(File, Base + Language->OffsetToData)->Size = Size;
}

// A missing file gives an empty vector, which the test's first assertion catches.
TFileBytes ReadFile(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return TFileBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Name, const TFileBytes& Bytes)
{
    std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), std::streamsize(Bytes.size()));
}

TEST(DamagedImageTest, ResourceSizeBeyondTheLibraryIsNotReadPastIt)
{
    // Resource 6 of pipl_damaged.8bf has a huge count over one property: with its size grown,
    // only the end of the library can stop the reading.
    TFileBytes File = ReadFile(PluginFile("pipl_damaged.8bf"));
    ASSERT_FALSE(File.empty());
    // 0x7FFF0000 is far past the file's size, so the resource claims memory well beyond the mapped
    // library.
    SetPiplResourceSize(File, 6, 0x7FFF0000);

    char Temp[MAX_PATH];
    GetTempPathA(MAX_PATH, Temp);
    // The process id in the name keeps concurrent test runs from writing the same copy.
    const std::string Copy = std::string(Temp) + "orv_pipl_size_" + std::to_string(GetCurrentProcessId()) + ".8bf";
    WriteFile(Copy, File);

    TPSPluginList List;
    List.LoadPluginFile(Copy);
    // The copy is removed once loading returns; the checks below use only the list.
    DeleteFileA(Copy.c_str());
    std::vector<std::string> Names;
    for (int I = 0; I < List.Count(); ++I)
        Names.push_back(List.GetPlugin(I)->Name);
    // The names are printed on failure to show which records were lost or added.
    EXPECT_EQ(List.Count(), 7) << testing::PrintToString(Names);
    // "Huge" is read before the huge count sends the reader toward the end of the library, so it
    // must still be listed.
    EXPECT_NE(std::find(Names.begin(), Names.end(), "Huge"), Names.end());
}

}  // namespace
