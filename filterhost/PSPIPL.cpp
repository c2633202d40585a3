#include "PSPIPL.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "sysutils/SysUtils.h"
#include "win32/WinHandles.h"

namespace {

constexpr DWORD VolumeLabelAttribute = 8;  // FILE_ATTRIBUTE_... of a volume label entry
constexpr int MaxResourceNumber = 0xFFFF;  // resource numbers are 16-bit

using TResourceBytes = std::span<const std::uint8_t>;

// Bytes of the loaded library image from At to its end (0 when At lies outside it). A damaged
// resource directory may claim more bytes than the library holds.
[[nodiscard]] std::size_t BytesLeftInImage(HMODULE Module, const std::uint8_t* At) noexcept
{
    const auto* Base = reinterpret_cast<const std::uint8_t*>(Module);
    const auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base);
    const auto* Nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(Base + Dos->e_lfanew);
    const std::size_t ImageSize = Nt->OptionalHeader.SizeOfImage;
    if (At < Base || At >= Base + ImageSize)
        return 0;
    return static_cast<std::size_t>(Base + ImageSize - At);
}

// The bytes of a resource of Module (possibly none), never beyond the library's image; nullopt
// when it is missing or cannot be loaded. Loaded resources live as long as the module; there is
// nothing to release.
[[nodiscard]] std::optional<TResourceBytes> ResourceBytes(HMODULE Module, LPCSTR Name, LPCSTR Type)
{
    HRSRC Info = FindResourceA(Module, Name, Type);
    if (!Info)
        return std::nullopt;
    HGLOBAL Loaded = LoadResource(Module, Info);
    const void* Data = Loaded ? LockResource(Loaded) : nullptr;
    if (!Data)
        return std::nullopt;
    const auto* Bytes = static_cast<const std::uint8_t*>(Data);
    const std::size_t Size = SizeofResource(Module, Info);
    return TResourceBytes{Bytes, std::min(Size, BytesLeftInImage(Module, Bytes))};
}

[[nodiscard]] bool ResourceExists(HMODULE Module, LPCSTR Name, LPCSTR Type)
{
    return FindResourceA(Module, Name, Type) != nullptr;
}

}  // namespace

TPSPluginList::TPSPluginList() : EnumStub(MakeStub<TEnumProc, &TPSPluginList::EnumPiplProc>(this)) {}

TPSPluginList::~TPSPluginList()
{
    Clear();
    EnumStub.Release();
}

TPSPluginInfo* TPSPluginList::GetPlugin(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", Index));
    return FItems[static_cast<std::size_t>(Index)].get();
}

int TPSPluginList::Add(std::unique_ptr<TPSPluginInfo> Item)
{
    FItems.push_back(std::move(Item));
    return Count() - 1;
}

void TPSPluginList::Clear()
{
    while (!FItems.empty())
        FItems.pop_back();
}

void TPSPluginList::Sort()
{
    std::sort(FItems.begin(), FItems.end(),
              [](const auto& A, const auto& B) { return ComparePlugins(A.get(), B.get()) < 0; });
}

void TPSPluginList::ScanFolder(const std::string& Folder, bool Recurse)
{
    std::string Path = Folder;
    if (Path.size() > 1 && Path.back() != '\\')
        Path += '\\';

    win32::forEachFound((Path + "*." + "8BF").c_str(), [&](const WIN32_FIND_DATAA& Found) {
        if (Found.dwFileAttributes != VolumeLabelAttribute)
            LoadPluginFile(Path + Found.cFileName);
    });

    if (Recurse) {
        win32::forEachFound((Path + "*.*").c_str(), [&](const WIN32_FIND_DATAA& Found) {
            const DWORD Attributes = Found.dwFileAttributes;
            if ((Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 &&
                (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && Found.cFileName[0] != '.')
                ScanFolder(Path + Found.cFileName, true);
        });
    }

    Sort();
}

void TPSPluginList::LoadPluginFile(const std::string& FileName)
{
    CurrentFile = FileName;
    const win32::Module Library(LoadLibraryA(FileName.c_str()));
    if (!Library)
        return;

    FPiplCount = 0;
    FEnumError = nullptr;
    EnumResourceNamesA(Library.get(), "PIPL", EnumStub.Address(), 0);
    if (FEnumError)
        std::rethrow_exception(std::exchange(FEnumError, nullptr));

    if (FPiplCount == 0)
        LoadOldStylePlugins(Library.get());
}

BOOL TPSPluginList::EnumPiplProc(HMODULE Module, LPCSTR ResType, LPSTR ResName, LONG_PTR)
{
    // An exception must not unwind through the system's enumeration: keep it for LoadPluginFile.
    try {
        ++FPiplCount;
        const auto Bytes = ResourceBytes(Module, ResName, ResType);
        if (!Bytes)
            return TRUE;
        auto Info = std::make_unique<TPSPluginInfo>();
        ParsePiplResource(*Bytes, *Info);  // an empty or cut resource still gives its record
        Info->FileName = CurrentFile;
        Add(std::move(Info));
        return TRUE;
    } catch (...) {
        FEnumError = std::current_exception();
        return FALSE;
    }
}

void TPSPluginList::LoadOldStylePlugins(HMODULE Module)
{
    for (int Number = 1; Number <= MaxResourceNumber; ++Number) {
        LPCSTR Id = MAKEINTRESOURCEA(Number);
        if (!ResourceExists(Module, Id, "PIMI") || !ResourceExists(Module, Id, "_8BFM"))
            break;
        auto Info = std::make_unique<TPSPluginInfo>(
            MakeOldStyleRecord(Number, ResourceBytes(Module, Id, "PIMI").value_or(TResourceBytes{}),
                               ResourceBytes(Module, Id, "_8BFM").value_or(TResourceBytes{})));
        Info->FileName = CurrentFile;
        Add(std::move(Info));
    }
}
