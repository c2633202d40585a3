#include "MainUnit.h"

#include <shellapi.h>

#include "PSFilterHost.h"
#include "PSPIPL.h"
#include "RibbonImages.h"
#include "vcl/Registry.h"
#include "win32/WinHandles.h"

const char* const MakerName = "Talvenor";
const char* const ProductName = "Velvane";
const char* const VersionText = "1.09";
const char* const CopyrightText = "Copyright (c) 2009-2026 Talvenor. All rights reserved.";
const char* const CreditsText =
    "Image I/O: libjpeg-turbo, libpng, zlib and OpenJPEG.\r\n"
    "Plug-in host for Photoshop-compatible filters.\r\n"
    "Ribbon, icons and cursors drawn for this program.\r\n"
    "Built with the MinGW-w64 toolchain.";

TMainForm* MainForm = nullptr;

namespace {

constexpr int ExpandedPagerHeight = 122;
constexpr int CollapsedPagerHeight = 24;

}  // namespace

TMainForm::TMainForm(TComponent* AOwner) : TAdvToolBarForm(AOwner)
{
    MainForm = this;
    CreateComponents();
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    FormCreate(this);
}

TMainForm::~TMainForm()
{
    // Image windows go first, while everything they may touch on their way out still exists.
    for (int i = MDIChildCount() - 1; i >= 0; --i)
        delete MDIChildren(i);
    FormDestroy(this);
    delete PSFilterHost;
    PSFilterHost = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

// ---- components --------------------------------------------------------------------------------

void TMainForm::CreateComponents()
{
    Name = "MainForm";
    SetFormStyle(fsMDIForm);
    SetPosition(poDesigned);
    SetBounds(100, 100, 755, 499);
    MinWidth = 755;
    MinHeight = 350;
    SetColor(clAppWorkSpace);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);

    PSFilterHost = new TPSFilterHost();
    PSFilterHost->DisplayOutput = false;
    PSFilterHost->ForeColor = 0;
    PSFilterHost->BackColor = 0;
    PSFilterHost->ExecuteLastFilter = false;
    PSFilterHost->FilterCase = 3;

    ColorDialog1 = new TColorDialog(this);
    ColorDialog1->Name = "ColorDialog1";

    ToolbarImageList = new TImageList(this, 32, 32);
    ToolbarImageList->Name = "ToolbarImageList";
    for (int i = 0; i < RibbonImageCount; ++i) {
        std::vector<uint32_t> pixels(32 * 32);
        PaintRibbonImage(i, pixels.data());
        ToolbarImageList->AddPixels(pixels.data());
    }

    CreateActions();
    CreatePopupMenus();
    CreateMainMenu();
    CreateRibbon();

    StatusBar = new TStatusBar(this);
    StatusBar->Name = "StatusBar";
    StatusBar->SetHeight(19);
    StatusBar->SetAlign(alBottom);
    StatusBar->AddPanel(50);
    StatusBar->SetParent(this);
}

void TMainForm::CreateActions()
{
    ActionList = new TActionList(this);
    ActionList->Name = "ActionList";
    AddActionList(ActionList);
    struct Def {
        TAction*& Field;
        TAction* Made;
        const char* Name;
        const char* Category;
        const char* Caption;
        TShortCut Key;
        const char* Hint;
    };
    auto make = [this](TAction* a, const char* name, const char* category, const char* caption, TShortCut key,
                       const char* hint) {
        a->Name = name;
        a->Category = category;
        a->SetCaption(caption);
        a->SetShortCut(key);
        a->SetHint(hint);
        a->SetActionList(ActionList);
        return a;
    };
    EditPaste = static_cast<TEditPaste*>(make(new TEditPaste(this), "EditPaste", "Edit", "&Paste", ShortCut('V', ssCtrl),
                                              "Paste New Image|Inserts Clipboard contents"));
    EditRedo = static_cast<TEditUndo*>(make(new TEditUndo(this), "EditRedo", "Edit", "&Redo",
                                            ShortCut('Z', ssCtrl | ssShift), "Redo|Repeats the last action"));
    FileOpen = make(new TAction(this), "FileOpen", "File", "&Open", ShortCut('O', ssCtrl), "Open|Opens an existing file");
    EditUndo = make(new TAction(this), "EditUndo", "Edit", "&Undo", ShortCut('Z', ssCtrl), "Undo|Reverts the last action");
    FileSaveAs = make(new TAction(this), "FileSaveAs", "File", "Save &As", ShortCut('S', ssCtrl),
                      "Save As|Saves the active file with a new name");
    EditCopy = make(new TAction(this), "EditCopy", "Edit", "&Copy", ShortCut('C', ssCtrl),
                    "Copy|Copies the selection and puts it on the Clipboard");
    ZoomIn = make(new TAction(this), "ZoomIn", "Zoom", "Zoom In", ShortCut(VK_ADD, 0),
                  "Zoom In|Zooms in on the currently selected image");
    ZoomOut = make(new TAction(this), "ZoomOut", "Zoom", "Zoom Out", ShortCut(VK_SUBTRACT, 0),
                   "Zoom Out|Zooms out of the currently selected image");
    LastFilter = make(new TAction(this), "LastFilter", "Filter", "Last Filter", ShortCut('F', ssCtrl), "");
    CollapseToolbar = make(new TAction(this), "CollapseToolbar", "", "Collapse", ShortCut(VK_TAB, 0), "");
    RotateLeft90 = make(new TAction(this), "RotateLeft90", "Rotate", "Rotate left 90 degrees", 0, "Rotate Left|Hint Tip");
    RotateRight90 = make(new TAction(this), "RotateRight90", "Rotate", "Rotate &Right 90 Degrees", ShortCut('R', ssCtrl),
                         "Rotate Right|Hint Tip");
    Rotate180 = make(new TAction(this), "Rotate180", "Rotate", "Rotate 180 degrees", 0, "Rotate 180|Hint Tip");

    CollapseToolbar->OnExecute = [this](TObject* s) { CollapseToolbarExecute(s); };
}

TMenuItem* TMainForm::NewItem(TComponent* Parent, const char* AName, const std::string& ACaption)
{
    auto* item = new TMenuItem(this);
    item->Name = AName;
    item->SetCaption(ACaption);
    if (auto* menu = dynamic_cast<TMenu*>(Parent))
        menu->Items()->Add(item);
    else if (auto* parentItem = dynamic_cast<TMenuItem*>(Parent))
        parentItem->Add(item);
    return item;
}

void TMainForm::CreatePopupMenus()
{
    AdvPopupMenuFilters = new TAdvPopupMenu(this);
    AdvPopupMenuFilters->Name = "AdvPopupMenuFilters";
    miLastFilterAdv = NewItem(AdvPopupMenuFilters, "miLastFilterAdv", "Last Filter");
    miLastFilterAdv->SetShortCut(ShortCut('F', ssCtrl));
    miLastFilterAdv->SetEnabled(false);
    miGetMorePluginFilters = NewItem(AdvPopupMenuFilters, "miGetMorePluginFilters", "&Get More Plugin Filters...");
    N8 = NewItem(AdvPopupMenuFilters, "N8", "-");

    AdvPopupMenuRotate = new TAdvPopupMenu(this);
    AdvPopupMenuRotate->Name = "AdvPopupMenuRotate";
    RotateLeft90MenuItem = NewItem(AdvPopupMenuRotate, "RotateLeft90MenuItem", "Rotate Left 90 Degrees");
    RotateLeft90MenuItem->Hint = RotateLeft90->Hint();
    RotateRight90MenuItem = NewItem(AdvPopupMenuRotate, "RotateRight90MenuItem", "Rotate &Right 90 Degrees");
    RotateRight90MenuItem->SetShortCut(ShortCut('R', ssCtrl));
    RotateRight90MenuItem->Hint = RotateRight90->Hint();
    Rotate180MenuItem = NewItem(AdvPopupMenuRotate, "Rotate180MenuItem", "Rotate 180 Degrees");
    Rotate180MenuItem->Hint = Rotate180->Hint();
    N9 = NewItem(AdvPopupMenuRotate, "N9", "-");
    FlipImageLeftRight = NewItem(AdvPopupMenuRotate, "FlipImageLeftRight", "Flip Image Left/Right");
    FlipImageUpsideDown = NewItem(AdvPopupMenuRotate, "FlipImageUpsideDown", "Flip Image Upside Down");

    AdvPopupMenuHelp = new TAdvPopupMenu(this);
    AdvPopupMenuHelp->Name = "AdvPopupMenuHelp";
    AdvTVWebsite = NewItem(AdvPopupMenuHelp, "AdvTVWebsite", "&Talvenor Website");
    AdvSupportPages = NewItem(AdvPopupMenuHelp, "AdvSupportPages", "Support Pages");
    N5 = NewItem(AdvPopupMenuHelp, "N5", "-");
    AboutVelvane = NewItem(AdvPopupMenuHelp, "AboutVelvane", "About");
    UpdateSettingsMenuItem = NewItem(AdvPopupMenuHelp, "UpdateSettingsMenuItem", "Change Update Settings...");
    N7 = NewItem(AdvPopupMenuHelp, "N7", "-");
}

void TMainForm::CreateMainMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    MenuFile = NewItem(MainMenu1, "MenuFile", "&File");
    miNewFromClipboard = NewItem(MenuFile, "miNewFromClipboard", "New Image From &Clipboard...");
    miNewFromClipboard->SetShortCut(ShortCut('V', ssCtrl));
    miOpenImageFile = NewItem(MenuFile, "miOpenImageFile", "&Open Image...");
    miOpenImageFile->SetShortCut(ShortCut('O', ssCtrl));
    SaveImageFile = NewItem(MenuFile, "SaveImageFile", "Save &As...");
    SaveImageFile->SetShortCut(ShortCut('S', ssCtrl));
    NewItem(MenuFile, "N1", "-");
    miExit = NewItem(MenuFile, "miExit", "E&xit");
    miExit->SetShortCut(ShortCut(VK_F4, ssAlt));
    miExit->OnClick = [this](TObject* s) { ClickExit(s); };

    miEdit = NewItem(MainMenu1, "miEdit", "&Edit");
    miUndo = NewItem(miEdit, "miUndo", "&Undo");
    miUndo->SetShortCut(ShortCut('Z', ssCtrl));
    miUndo->SetEnabled(false);
    miRedo = NewItem(miEdit, "miRedo", "&Redo");
    miRedo->SetShortCut(ShortCut('Z', ssCtrl | ssShift));
    miRedo->SetEnabled(false);
    NewItem(miEdit, "N2", "-");
    miCopy = NewItem(miEdit, "miCopy", "&Copy Image");
    miCopy->SetShortCut(ShortCut('C', ssCtrl));
    miPasteAsNewImage1 = NewItem(miEdit, "miPasteAsNewImage1", "&Paste New Image");
    miPasteAsNewImage1->SetShortCut(ShortCut('V', ssCtrl));

    View1 = NewItem(MainMenu1, "View1", "&View");
    ZoomInMenu = NewItem(View1, "ZoomInMenu", "Zoom &In");
    ZoomOutMenu = NewItem(View1, "ZoomOutMenu", "Zoom &Out");

    Image1 = NewItem(MainMenu1, "Image1", "&Image");
    miResize = NewItem(Image1, "miResize", "Re&size...");

    MenuFilter = NewItem(MainMenu1, "MenuFilter", "Fil&ters");
    miLastFilter = NewItem(MenuFilter, "miLastFilter", "Last &Filter");
    miLastFilter->SetShortCut(ShortCut('F', ssCtrl));
    miLastFilter->SetEnabled(false);
    NewItem(MenuFilter, "N3", "-");

    MenuHelp = NewItem(MainMenu1, "MenuHelp", "&Help");
    tvWebsite = NewItem(MenuHelp, "tvWebsite", "&Talvenor Website");
    SupportPages = NewItem(MenuHelp, "SupportPages", "&Support Pages");
    NewItem(MenuHelp, "N4", "-");
    miAbout = NewItem(MenuHelp, "miAbout", "About");
    NewItem(MenuHelp, "N6", "-");
}

TAdvToolBar* TMainForm::NewToolBar(const char* AName, const std::string& ACaption, int Index, int ALeft, int AWidth)
{
    auto* bar = new TAdvToolBar(this);
    bar->Name = AName;
    bar->SetCaption(ACaption);
    bar->ToolBarIndex = Index;
    bar->SetBounds(ALeft, 0, AWidth, 71);
    bar->SetParent(AdvToolBarPager11);
    return bar;
}

void TMainForm::CreateRibbon()
{
    AdvToolBarPager = new TAdvToolBarPager(this);
    AdvToolBarPager->Name = "AdvToolBarPager";
    AdvToolBarPager->SetHeight(ExpandedPagerHeight);
    AdvToolBarPager->SetAlign(alTop);
    AdvToolBarPager->TabHeight = 24;
    AdvToolBarPager->TabStart = 50;
    AdvToolBarPager->AutoMDIButtons = true;
    AdvToolBarPager->Persistence = false;
    AdvToolBarPager->SetParent(this);

    AdvToolBarPager11 = new TAdvPage(this);
    AdvToolBarPager11->Name = "AdvToolBarPager11";
    AdvToolBarPager11->SetCaption("Home");
    AdvToolBarPager->AddPage(AdvToolBarPager11);

    AdvToolBarFile = NewToolBar("AdvToolBarFile", "File", 0, 3, 116);
    AdvToolBarEdit = NewToolBar("AdvToolBarEdit", "Edit", 1, 122, 228);
    AdvToolBarZoom = NewToolBar("AdvToolBarZoom", "Zoom", 2, 353, 116);
    AdvToolBarImageEffects = NewToolBar("AdvToolBarImageEffects", "Image Effects", 3, 472, 188);
    AdvToolBarHelp = NewToolBar("AdvToolBarHelp", "Help", 4, 663, 68);
    AdvToolBarFile->AllowFloating = false;
    AdvToolBarEdit->AllowFloating = false;
    AdvToolBarZoom->AllowFloating = false;
    AdvToolBarImageEffects->AllowFloating = true;
    AdvToolBarHelp->AllowFloating = true;

    int x = 0;
    TAdvToolBar* bar = nullptr;
    auto place = [&](TAdvGlowButton* b, TAdvToolBar* onBar, const char* name, const char* caption, int image, TAction* action,
                     int width) {
        if (onBar != bar) {
            bar = onBar;
            x = 2;
        }
        b->Name = name;
        b->Images = ToolbarImageList;
        b->ImageIndex = image;
        if (action)
            b->SetAction(action);
        if (caption)
            b->SetCaption(caption);
        b->SetBounds(x, 1, width, 56);
        b->SetParent(onBar);
        x += width;
        return b;
    };
    AdvGlowButton1 = place(new TAdvGlowButton(this), AdvToolBarFile, "AdvGlowButton1", "Open", 0, FileOpen, 56);
    DBAdvGlowButton1 = place(new TAdvGlowButton(this), AdvToolBarFile, "DBAdvGlowButton1", "Save As", 1, FileSaveAs, 56);
    AdvGlowButton2 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton2", "Undo", 2, EditUndo, 56);
    AdvGlowButton3 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton3", "Redo", 3, EditRedo, 56);
    AdvGlowButton4 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton4", "Copy", 4, EditCopy, 56);
    AdvGlowButton5 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton5", "Paste", 5, EditPaste, 56);
    AdvGlowButton5->KeyTip.assign(1, 'V');   // key tip of Paste
    AdvGlowButton6 = place(new TAdvGlowButton(this), AdvToolBarZoom, "AdvGlowButton6", nullptr, 6, ZoomIn, 56);
    AdvGlowButton7 = place(new TAdvGlowButton(this), AdvToolBarZoom, "AdvGlowButton7", nullptr, 7, ZoomOut, 56);
    AdvGlowButton9 = place(new TAdvGlowButton(this), AdvToolBarImageEffects, "AdvGlowButton9", "Resize", 8, nullptr, 56);
    AdvGlowMenuButton3 = static_cast<TAdvGlowMenuButton*>(
        place(new TAdvGlowMenuButton(this), AdvToolBarImageEffects, "AdvGlowMenuButton3", "Rotate", 11, nullptr, 64));
    AdvGlowMenuButton3->DropDownMenu = AdvPopupMenuRotate;
    AdvGlowMenuButton2 = static_cast<TAdvGlowMenuButton*>(
        place(new TAdvGlowMenuButton(this), AdvToolBarImageEffects, "AdvGlowMenuButton2", "Filters", 9, nullptr, 64));
    AdvGlowMenuButton2->DropDownMenu = AdvPopupMenuFilters;
    AdvGlowMenuButton1 = static_cast<TAdvGlowMenuButton*>(
        place(new TAdvGlowMenuButton(this), AdvToolBarHelp, "AdvGlowMenuButton1", "Help", 10, nullptr, 64));
    AdvGlowMenuButton1->DropDownMenu = AdvPopupMenuHelp;

    AdvShapeButton = new TAdvShapeButton(this);
    AdvShapeButton->Name = "AdvShapeButton";
    AdvShapeButton->SetBounds(5, 6, 45, 45);
    AdvShapeButton->Picture = OrbPicture(45);
    AdvShapeButton->SetParent(AdvToolBarPager);
}

// ---- handlers ----------------------------------------------------------------------------------

void TMainForm::FormCreate(TObject* /*Sender*/)
{
    FPluginList = new TPSPluginList();
    PSFilterHost->SetParentWindow(Handle());
    const std::string title = std::string(MakerName) + " " + ProductName;
    SetCaption(title);
    AdvToolBarPager->SetCaption(title);
    const std::string about = std::string("About ") + ProductName + "...";
    miAbout->SetCaption(about);
    AboutVelvane->SetCaption(about);
    Screen->SetCursors(1, LoadCursorA(Application->Instance(), "DRAGHAND"));
    ZoomIn->SetShortCut(ShortCut(VK_ADD, 0));
    ZoomOut->SetShortCut(ShortCut(VK_SUBTRACT, 0));
    BindImageCommands();
    BindFilterCommands();
    BindTransformCommands();
    BindHelpCommands();
}

TRect TMainForm::FirstActivationBounds(const TRect& WorkArea, int CurrentWidth)
{
    const int workHeight = WorkArea.Height();
    const int workWidth = WorkArea.Width();
    const int height = workHeight * 94 / 100;
    const int top = std::max(0, (workHeight - height) / 2);
    const int left = std::max(0, (workWidth - CurrentWidth) / 2);
    return Bounds(left, top, CurrentWidth, height);
}

void TMainForm::FormActivate(TObject* /*Sender*/)
{
    DragAcceptFiles(Handle(), TRUE);
    if (!FActivated) {
        // Marked first: maximising and an error box of the opening hand the activation back to
        // this window, and that activation is a later one.
        FActivated = true;
        const TRect r = FirstActivationBounds(Screen->WorkAreaRect(), RestoredBounds().Width());
        if (WindowState() != wsNormal)
            SetWindowState(wsNormal);
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
        SetWindowState(wsMaximized);
        SetRestoredBounds(r);
        if (Application->ParamCount() >= 1)
            LoadImageFile(Application->ParamStr(1));
    }
    UpdateStatusBar();
    FActivated = true;
}

void TMainForm::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/)
{
    DragAcceptFiles(Handle(), FALSE);
}

void TMainForm::FormDestroy(TObject* /*Sender*/)
{
    delete FPluginList;
    FPluginList = nullptr;
}

void TMainForm::ClickExit(TObject* /*Sender*/)
{
    Close();
}

void TMainForm::CollapseToolbarExecute(TObject* /*Sender*/)
{
    if (StatusBar->Visible()) {
        StatusBar->Hide();
        AdvShapeButton->Hide();
        AdvToolBarPager->Collapse();
        AdvToolBarPager->SetHeight(CollapsedPagerHeight);
    } else {
        AdvToolBarPager->SetHeight(ExpandedPagerHeight);
        AdvShapeButton->Show();
        AdvToolBarPager->Expand();
        StatusBar->Show();
    }
}

LRESULT TMainForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    if (Msg == WM_DROPFILES) {
        TMessage message{Msg, WParam, LParam, 0};
        WMDropFiles(message);
        return message.Result;
    }
    if (Msg == CM_MDICHILDCHANGED) {
        AdvToolBarPager->MDIChanged();
        return 0;
    }
    return TAdvToolBarForm::WndProc(Msg, WParam, LParam);
}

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

        auto* filterItem = new TMenuItem(nullptr);
        filterItem->Name = name;
        filterItem->Tag = index;
        filterItem->SetCaption(info->Name);
        filterItem->OnClick = [this](TObject* s) { FilterItemClick(s); };
        FilterMenu->Add(filterItem);

        auto* aboutItem = new TMenuItem(nullptr);
        aboutItem->Name = name;
        aboutItem->Tag = index;
        aboutItem->SetCaption(std::string("About ").append(info->Name));
        aboutItem->OnClick = [this](TObject* s) { AboutFilterClick(s); };
        HelpMenu->Add(aboutItem);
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
