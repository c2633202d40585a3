// The open and save dialogs of TImageEnIO: the system's common file dialogs with the list of
// formats the component reads and writes.
#include "imageen/ImageEnIO.h"

#include <commdlg.h>

#include "win32/WinHandles.h"

#include <array>

namespace {

// Name is what the save dialog shows and Patterns is its filter. ExecuteSaveDialog appends
// Extension when the typed name lacks a writable extension.
struct TSaveEntry {
    const char* Name;
    const char* Patterns;
    const char* Extension;
};

// The order matters: callers preselect entries by index (3 is JPEG).
constexpr std::array<TSaveEntry, 5> SaveEntries{{
    {"Windows Bitmap (*.bmp)", "*.bmp", ".bmp"},
    {"PNG (*.png)", "*.png", ".png"},
    {"JPEG (*.jpg;*.jpeg)", "*.jpg;*.jpeg", ".jpg"},
    {"JPEG 2000 (*.jp2)", "*.jp2", ".jp2"},
    {"JPEG 2000 code stream (*.j2k)", "*.j2k", ".j2k"},
}};

// The same extensions that FormatOfFileName maps to a format, used for the first open-dialog
// entry.
constexpr const char* ReadablePatterns = "*.bmp;*.dib;*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.jp2;*.j2k;*.j2c;*.jpc";

// The common dialogs read lpstrFilter as pairs of NUL-terminated strings: display name, then
// patterns.
void AddEntry(std::string& list, const std::string& name, const std::string& patterns)
{
    list += name;
    list += '\0';
    list += patterns;
    list += '\0';
}

// "Name|*.ext|Name2|*.x" as extra entries.
void AddExtended(std::string& list, const std::string& extended)
{
    // "Raw|*.raw" becomes "Raw\0*.raw\0"; a trailing '|' already gives the final NUL, so none is
    // added.
    std::string converted = extended;
    for (char& c : converted)
        if (c == '|')
            c = '\0';
    if (!converted.empty()) {
        list += converted;
        if (list.back() != '\0')
            list += '\0';
    }
}

// The extra NUL follows the last pattern's NUL, so the list ends with two.
std::string Terminated(std::string list)
{
    list += '\0';  // the list ends with an empty entry
    return list;
}

// Ofn points into Filters, InitialDir and Name, so this object must live, and those strings stay
// unchanged, until the dialog returns. The dialog writes the chosen name into Name.
struct TDialogSetup {
    OPENFILENAMEA Ofn{};
    std::string Filters;
    std::string InitialDir;
    std::array<char, 4 * MAX_PATH> Name{};
};

// The dialog's filters (`filters` plus the caller's extra entries), owner, folder, file name,
// chosen filter and flags.
void Prepare(TDialogSetup& s, std::string filters, const std::string& extended, HWND owner,
             const std::string& initialDir, const std::string& initialFile, int filterIndex, DWORD flags)
{
    AddExtended(filters, extended);
    s.Filters = Terminated(std::move(filters));
    s.InitialDir = initialDir;
    // copy writes no terminator. Name starts zero-filled and at most size - 1 characters go in, so
    // the name stays terminated; longer initial names are cut off.
    initialFile.copy(s.Name.data(), s.Name.size() - 1);
    s.Ofn.lStructSize = sizeof(OPENFILENAMEA);
    s.Ofn.hwndOwner = owner;
    s.Ofn.lpstrFilter = s.Filters.c_str();
    // Filter indices count from 1, so 0 or a negative value selects the first entry.
    s.Ofn.nFilterIndex = static_cast<DWORD>(filterIndex > 0 ? filterIndex : 1);
    s.Ofn.lpstrFile = s.Name.data();
    s.Ofn.nMaxFile = static_cast<DWORD>(s.Name.size());
    // A null folder lets the system choose where the dialog starts.
    s.Ofn.lpstrInitialDir = s.InitialDir.empty() ? nullptr : s.InitialDir.c_str();
    s.Ofn.Flags = flags;
}

// Runs a file dialog; while it shows, no other window of the program takes input.
bool RunModal(BOOL(WINAPI* Dialog)(OPENFILENAMEA*), OPENFILENAMEA& Ofn)
{
    const win32::ModalScope modal;
    return Dialog(&Ofn) != FALSE;
}

}  // namespace

// Entry 1 covers every readable extension and the last accepts any file; the five entries between
// cover one format each.
std::string TImageEnIO::OpenFilterList()
{
    std::string list;
    AddEntry(list, "All graphic files", ReadablePatterns);
    AddEntry(list, "Windows Bitmap (*.bmp;*.dib)", "*.bmp;*.dib");
    AddEntry(list, "PNG (*.png)", "*.png");
    AddEntry(list, "JPEG (*.jpg;*.jpeg;*.jpe;*.jfif)", "*.jpg;*.jpeg;*.jpe;*.jfif");
    AddEntry(list, "JPEG 2000 (*.jp2)", "*.jp2");
    AddEntry(list, "JPEG 2000 code stream (*.j2k;*.j2c;*.jpc)", "*.j2k;*.j2c;*.jpc");
    AddEntry(list, "All files (*.*)", "*.*");
    return list;
}

// Built from SaveEntries in order, so the dialog's 1-based index n is SaveEntries[n - 1].
std::string TImageEnIO::SaveFilterList()
{
    std::string list;
    for (const TSaveEntry& e : SaveEntries)
        AddEntry(list, e.Name, e.Patterns);
    return list;
}

std::string TImageEnIO::ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool /*AlwaysAnimate*/, int FilterIndex, const std::string& ExtendFilters)
{
    TDialogSetup s;
    Prepare(s, OpenFilterList(), ExtendFilters, FOwner, InitialDir, InitialFileName, FilterIndex,
            OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING);
    // A cancelled dialog, or one that fails, returns false and gives an empty name.
    if (!RunModal(GetOpenFileNameA, s.Ofn))
        return {};
    return s.Name.data();
}

std::string TImageEnIO::ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName,
                                          bool /*AlwaysAnimate*/, int FilterIndex, const std::string& ExtendFilters)
{
    TDialogSetup s;
    Prepare(s, SaveFilterList(), ExtendFilters, FOwner, InitialDir, InitialFileName, FilterIndex,
            OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_ENABLESIZING);
    if (!RunModal(GetSaveFileNameA, s.Ofn))
        return {};
    std::string name = s.Name.data();
    // The dialog leaves the index of the filter the user last chose here.
    const DWORD chosen = s.Ofn.nFilterIndex;
    // With filter 3, "photo" becomes "photo.jpg" and "photo.txt" becomes "photo.txt.jpg". Names
    // ending in ".png" are kept. Caller-added entries beyond the fifth add nothing.
    if (!name.empty() && !IsWritableFileName(name) && chosen >= 1 && chosen <= SaveEntries.size())
        name += SaveEntries[chosen - 1].Extension;
    return name;
}
