// The plug-in folders of the start-up (registry keys of the plug-in makers, the program's own
// subfolders) and the Filters and Help items built from the plug-in files found there.
#include "MainUnit.h"

#include "PSPIPL.h"
#include "vcl/Registry.h"
#include "win32/WinHandles.h"

// ---- start-up ----------------------------------------------------------------------------------

TFolderList TMainForm::ReadRegistryFolders(HKEY Root, const std::string& Key, const std::string& ValueName)
{
    TFolderList result;
    TRegistry reg(KEY_READ);
    reg.RootKey = Root;
    if (!reg.OpenKeyReadOnly(Key))
        return result;
    const std::vector<std::string> names = reg.GetKeyNames();
    for (const std::string& name : names) {
        if (!reg.OpenKeyReadOnly(Key + "\\" + name))
            continue;
        try {
            std::string value = reg.ReadString(ValueName);
            if (!value.empty())
                result.push_back(std::move(value));
        } catch (const ERegistryException&) {
            // a value that is not text names no folder
        }
    }
    reg.CloseKey();
    return result;
}

TFolderList TMainForm::ListSubfolders(const std::string& Folder)
{
    TFolderList result;
    std::string base = Folder;
    if (base.empty() || base.back() != '\\')
        base += '\\';
    win32::forEachFound((base + "*.*").c_str(), [&](const WIN32_FIND_DATAA& data) {
        const DWORD attr = data.dwFileAttributes;
        if (!(attr & FILE_ATTRIBUTE_DIRECTORY) || (attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
            return;
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            return;
        result.push_back(base + name);
    });
    return result;
}

void TMainForm::DisableDEP()
{
    if (!LoadLibraryA("Kernel32.dll"))
        return;
    HMODULE kernel = GetModuleHandleA("Kernel32.dll");
    if (!kernel)
        return;
    using TSetProcessDEPPolicy = BOOL(WINAPI*)(DWORD);
    auto setPolicy = reinterpret_cast<TSetProcessDEPPolicy>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessDEPPolicy")));
    if (setPolicy)
        setPolicy(0);
}

TFolderList GatherPluginFolders(TMainForm& Form, const std::string& ProgramFolder)
{
    struct Source {
        HKEY Root;
        const char* Key;
    };
    static const Source Sources[] = {
        {HKEY_LOCAL_MACHINE, "\\SOFTWARE\\Talvenor"},
        {HKEY_CURRENT_USER, "\\SOFTWARE\\AFH Systems"},
        {HKEY_CURRENT_USER, "\\SOFTWARE\\ThePluginSite"},
        {HKEY_LOCAL_MACHINE, "\\SOFTWARE\\ThePluginSite"},
    };
    TFolderList folders;
    auto append = [&folders](TFolderList&& more) {
        folders.insert(folders.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    for (const Source& s : Sources)
        append(Form.ReadRegistryFolders(s.Root, s.Key, "InstallPath"));
    append(Form.ListSubfolders(ProgramFolder));
    return folders;
}

// ---- plug-in menus -----------------------------------------------------------------------------

namespace {

// A plug-in the menus offer: the maker's category, a "tv " category, or any when Ctrl is held.
bool Admitted(const TPSPluginInfo& Info, bool CtrlDown)
{
    return Info.Category == MakerName || Info.Category.compare(0, 3, "tv ") == 0 || CtrlDown;
}

}  // namespace

bool TMainForm::IsFileListed(const std::string& FileName, const std::vector<std::string>& FileList)
{
    for (const std::string& listed : FileList)
        if (CompareStringA(LOCALE_USER_DEFAULT, 0, FileName.c_str(), -1, listed.c_str(), -1) == CSTR_EQUAL)
            return true;
    return false;
}

void TMainForm::AppendPluginItems(TMenuItem* FilterMenu, TMenuItem* HelpMenu, const std::vector<std::string>& FileList)
{
    FPluginList->Clear();
    for (size_t k = 0; k < FileList.size(); ++k) {
        const int before = FPluginList->Count();
        FPluginList->LoadPluginFile(FileList[k]);
        if (FPluginList->Count() == before)
            continue;
        const int index = FPluginList->Count() - 1;
        const TPSPluginInfo* info = FPluginList->GetPlugin(index);
        const std::string name = std::string("FilterItem").append(std::to_string(k));

        auto append = [&](TMenuItem* Menu, const std::string& Caption, void (TMainForm::*Click)(TObject*)) {
            auto* item = new TMenuItem(nullptr);
            item->Name = name;
            item->Tag = index;
            item->SetCaption(Caption);
            item->OnClick = [this, Click](TObject* s) { (this->*Click)(s); };
            Menu->Add(item);
        };
        append(FilterMenu, info->Name, &TMainForm::FilterItemClick);
        append(HelpMenu, std::string("About ") + info->Name, &TMainForm::AboutFilterClick);
    }
}

void TMainForm::BuildFilterMenus(const TFolderList& Folders, bool Recurse)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const bool ctrlDown = (keys[VK_CONTROL] & 0x80) != 0;

    std::vector<std::string> fileList;
    for (const std::string& folder : Folders) {
        FPluginList->Clear();
        {
            const win32::ErrorModeScope quiet(SEM_FAILCRITICALERRORS);
            FPluginList->ScanFolder(folder, Recurse);
        }
        for (int i = 0; i < FPluginList->Count(); ++i) {
            const TPSPluginInfo* info = FPluginList->GetPlugin(i);
            if (Admitted(*info, ctrlDown) && !IsFileListed(info->FileName, fileList))
                fileList.push_back(info->FileName);
        }
    }

    // Each menu pass loads the offered files again, the main menu's first and then the ribbon's:
    // a file that yields no record on a reload gets no items in that pass, and because both passes
    // load the same files in the same order, the Tags of both menus index the final list alike.
    AppendPluginItems(MenuFilter, MenuHelp, fileList);

    AdvPopupMenuFilters->BeginUpdate();
    AdvPopupMenuHelp->BeginUpdate();
    try {
        AppendPluginItems(AdvPopupMenuFilters->Items(), AdvPopupMenuHelp->Items(), fileList);
    } catch (...) {
        AdvPopupMenuFilters->EndUpdate();
        AdvPopupMenuHelp->EndUpdate();
        throw;
    }
    AdvPopupMenuFilters->EndUpdate();
    AdvPopupMenuHelp->EndUpdate();
}
