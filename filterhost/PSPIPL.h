// The list of filter plug-ins found in plug-in folders. Each plug-in library (extension "8BF") is
// loaded for a moment while it is read; every "PIPL" resource of it (or, failing those, every
// numbered "PIMI"/"_8BFM" pair) becomes one TPSPluginInfo record. The list owns its records.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "PIPLReader.h"
#include "StubUtils.h"

class TPSPluginList {
public:
    TPSPluginList();
    ~TPSPluginList();  // disposes the records, last to first
    TPSPluginList(const TPSPluginList&) = delete;
    TPSPluginList& operator=(const TPSPluginList&) = delete;

    // Pointer-list surface.
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // The record at Index; raises EListError "List index out of bounds (%d)" outside 0..Count-1.
    [[nodiscard]] TPSPluginInfo* GetPlugin(int Index) const;
    [[nodiscard]] TPSPluginInfo* Items(int Index) const { return GetPlugin(Index); }
    // The last record; raises EListError when the list is empty.
    [[nodiscard]] TPSPluginInfo* Last() const { return GetPlugin(Count() - 1); }
    // Appends a record the list then owns; returns its index.
    int Add(std::unique_ptr<TPSPluginInfo> Item);
    // Disposes every record and empties the list. Record pointers taken before are invalid after.
    void Clear();
    // Sorts the records with ComparePlugins (not stable).
    void Sort();

    // Adds the records of every plug-in file of Folder (and its subfolders when Recurse), then
    // sorts the whole list.
    void ScanFolder(const std::string& Folder, bool Recurse);
    // Adds the records of one library file, unsorted. A file that does not load adds nothing.
    void LoadPluginFile(const std::string& FileName);

    // Path of the last file read.
    [[nodiscard]] const std::string& GetCurrentFile() const noexcept { return CurrentFile; }

private:
    using TEnumProc = ENUMRESNAMEPROCA;

    BOOL EnumPiplProc(HMODULE Module, LPCSTR ResType, LPSTR ResName, LONG_PTR Param);
    void LoadOldStylePlugins(HMODULE Module);

    std::vector<std::unique_ptr<TPSPluginInfo>> FItems;
    TStub<TEnumProc> EnumStub;
    std::string CurrentFile;
    int FPiplCount = 0;             // "PIPL" resources met in the current file
    std::exception_ptr FEnumError;  // raised inside the enumeration, rethrown after it
};
