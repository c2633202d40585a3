// The editor's main window: an MDI frame with the ribbon, the drop-down menus, the actions that give
// the keyboard shortcuts, the status bar, the filter host and the plug-in list.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "tms/AdvToolBar.h"

class TPSFilterHost;
namespace psapi {
struct ColorServicesInfo;  // the host's colour-services record
}
class TPSPluginList;
class TImgView32;

// Text constants of the program.
extern const char* const MakerName;    // "Talvenor"
extern const char* const ProductName;  // "Velvane"
extern const char* const VersionText;  // "1.09"
extern const char* const CopyrightText;
extern const char* const CreditsText;

// Plug-in folders in the order the start-up gathers them.
using TFolderList = std::vector<std::string>;

class TMainForm : public TAdvToolBarForm {
public:
    explicit TMainForm(TComponent* AOwner);
    ~TMainForm() override;

    // ---- components ----
    TPSFilterHost* PSFilterHost = nullptr;
    TColorDialog* ColorDialog1 = nullptr;
    TStatusBar* StatusBar = nullptr;
    TAdvToolBarPager* AdvToolBarPager = nullptr;
    TAdvPage* AdvToolBarPager11 = nullptr;  // page "Home"
    TAdvShapeButton* AdvShapeButton = nullptr;
    TImageList* ToolbarImageList = nullptr;
    TActionList* ActionList = nullptr;

    TAdvToolBar* AdvToolBarFile = nullptr;
    TAdvToolBar* AdvToolBarEdit = nullptr;
    TAdvToolBar* AdvToolBarZoom = nullptr;
    TAdvToolBar* AdvToolBarImageEffects = nullptr;
    TAdvToolBar* AdvToolBarHelp = nullptr;
    TAdvGlowButton* AdvGlowButton1 = nullptr;          // Open
    TAdvGlowButton* DBAdvGlowButton1 = nullptr;        // Save As
    TAdvGlowButton* AdvGlowButton2 = nullptr;          // Undo
    TAdvGlowButton* AdvGlowButton3 = nullptr;          // Redo
    TAdvGlowButton* AdvGlowButton4 = nullptr;          // Copy
    TAdvGlowButton* AdvGlowButton5 = nullptr;          // Paste
    TAdvGlowButton* AdvGlowButton6 = nullptr;          // Zoom In
    TAdvGlowButton* AdvGlowButton7 = nullptr;          // Zoom Out
    TAdvGlowButton* AdvGlowButton9 = nullptr;          // Resize
    TAdvGlowMenuButton* AdvGlowMenuButton3 = nullptr;  // Rotate
    TAdvGlowMenuButton* AdvGlowMenuButton2 = nullptr;  // Filters
    TAdvGlowMenuButton* AdvGlowMenuButton1 = nullptr;  // Help

    TEditPaste* EditPaste = nullptr;
    TEditUndo* EditRedo = nullptr;
    TAction* FileOpen = nullptr;
    TAction* EditUndo = nullptr;
    TAction* FileSaveAs = nullptr;
    TAction* EditCopy = nullptr;
    TAction* ZoomIn = nullptr;
    TAction* ZoomOut = nullptr;
    TAction* LastFilter = nullptr;
    TAction* CollapseToolbar = nullptr;
    TAction* RotateLeft90 = nullptr;
    TAction* RotateRight90 = nullptr;
    TAction* Rotate180 = nullptr;

    TAdvPopupMenu* AdvPopupMenuFilters = nullptr;
    TMenuItem* miLastFilterAdv = nullptr;
    TMenuItem* miGetMorePluginFilters = nullptr;
    TMenuItem* N8 = nullptr;
    TAdvPopupMenu* AdvPopupMenuRotate = nullptr;
    TMenuItem* RotateLeft90MenuItem = nullptr;
    TMenuItem* RotateRight90MenuItem = nullptr;
    TMenuItem* Rotate180MenuItem = nullptr;
    TMenuItem* N9 = nullptr;
    TMenuItem* FlipImageLeftRight = nullptr;
    TMenuItem* FlipImageUpsideDown = nullptr;
    TAdvPopupMenu* AdvPopupMenuHelp = nullptr;
    TMenuItem* AdvTVWebsite = nullptr;
    TMenuItem* AdvSupportPages = nullptr;
    TMenuItem* N5 = nullptr;
    TMenuItem* AboutVelvane = nullptr;
    TMenuItem* UpdateSettingsMenuItem = nullptr;
    TMenuItem* N7 = nullptr;

    // Kept up to date like the visible menus, but not the window's menu: its items never act.
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* MenuFile = nullptr;
    TMenuItem* miNewFromClipboard = nullptr;
    TMenuItem* miOpenImageFile = nullptr;
    TMenuItem* SaveImageFile = nullptr;
    TMenuItem* miExit = nullptr;
    TMenuItem* miEdit = nullptr;
    TMenuItem* miUndo = nullptr;
    TMenuItem* miRedo = nullptr;
    TMenuItem* miCopy = nullptr;
    TMenuItem* miPasteAsNewImage1 = nullptr;
    TMenuItem* View1 = nullptr;
    TMenuItem* ZoomInMenu = nullptr;
    TMenuItem* ZoomOutMenu = nullptr;
    TMenuItem* Image1 = nullptr;
    TMenuItem* miResize = nullptr;
    TMenuItem* MenuFilter = nullptr;
    TMenuItem* miLastFilter = nullptr;
    TMenuItem* MenuHelp = nullptr;
    TMenuItem* tvWebsite = nullptr;
    TMenuItem* SupportPages = nullptr;
    TMenuItem* miAbout = nullptr;

    // ---- handlers of the window itself ----
    void FormCreate(TObject* Sender);
    void FormActivate(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);
    void ClickExit(TObject* Sender);
    void CollapseToolbarExecute(TObject* Sender);

    // ---- start-up (MainUnitPlugins.cpp) ----
    [[nodiscard]] TFolderList ReadRegistryFolders(HKEY Root, const std::string& Key, const std::string& ValueName);
    [[nodiscard]] TFolderList ListSubfolders(const std::string& Folder);
    void DisableDEP();

    // ---- plug-in menus (MainUnitPlugins.cpp) ----
    void BuildFilterMenus(const TFolderList& Folders, bool Recurse);
    [[nodiscard]] bool IsFileListed(const std::string& FileName, const std::vector<std::string>& FileList);

    [[nodiscard]] TPSPluginList* PluginList() const { return FPluginList; }
    // The first-activation bounds for a work area: 94 % of its height, centred (never negative).
    [[nodiscard]] static TRect FirstActivationBounds(const TRect& WorkArea, int CurrentWidth);

    // ---- image window commands (begin) ----
    // Implemented in MainUnitImage.cpp: image child windows, undo and redo, zoom and fitting, the
    // status bar, open, save and dropped files. Only this section of the header changes for them.
    [[nodiscard]] TImgView32* ActiveImgView();
    void ClickUndo(TObject* Sender);
    void ClickRedo(TObject* Sender);
    void ClickZoomIn(TObject* Sender);
    void ClickZoomOut(TObject* Sender);
    void ZoomInMenuClick(TObject* Sender);
    void ZoomOutMenuClick(TObject* Sender);
    void FitChildToImage();
    // Keeps the text shown when the new one cannot be made for lack of memory: it runs after changes.
    void UpdateStatusBar();
    void ClickOpenImageFile(TObject* Sender);
    void OpenImageFile();
    void LoadImageFile(const std::string& FileName);
    void ClickSaveImageFile(TObject* Sender);
    // WM_DROPFILES of the main window.
    void WMDropFiles(TMessage& Message);
    // Binds the actions and menu items of the commands above; called at the end of FormCreate.
    void BindImageCommands();
    // The active image window, or null.
    [[nodiscard]] class TChildForm* ActiveChildForm();
    // The save steps for one image window (dialog, replace question, 24-bit write); true when the
    // image was written. A failed write is reported and leaves an existing file as it was.
    bool SaveImageOfWindow(class TChildForm* Child);
    // The frame extras and available room of a child window in this window as it is now.
    [[nodiscard]] struct TFrameExtras FrameExtras();
    // ---- image window commands (end) ----

    // ---- filter commands (begin) ----
    // Implemented in MainUnitFilter.cpp and MainUnitClipboard.cpp: the plug-in items, Last Filter, the host's
    // events, the progress window and the clipboard. Only this section of the header changes for them.
    void FilterItemClick(TObject* Sender);
    void AboutFilterClick(TObject* Sender);
    // Runs plug-in record Index of the plug-in list on the active image; Last repeats it with the
    // parameters the host kept from the last run.
    void RunFilter(int Index, bool Last);
    void ClickLastFilter(TObject* Sender);
    void FilterHostProgress(TPSFilterHost* Sender, int32_t Done, int32_t Total);
    void FilterHostTestAbort(TPSFilterHost* Sender, bool& Abort);
    void FilterHostColorServices(TPSFilterHost* Sender, psapi::ColorServicesInfo& Info);
    // Removes every pending key-down message of the thread; true when Escape was among them.
    [[nodiscard]] static bool EscapePressed();
    [[nodiscard]] int LastFilterIndex() const { return FLastFilterIndex; }
    void ClickToolButtonCopy(TObject* Sender);
    void ClickToolButtonPaste(TObject* Sender);
    void miNewFromClipboardClick(TObject* Sender);
    void PasteAsNewImage();
    // Binds the actions and menu items of the commands above; called at the end of FormCreate.
    void BindFilterCommands();
    // The clipboard part of the binding (MainUnitClipboard.cpp), called by BindFilterCommands.
    void BindClipboardCommands();
    // ---- filter commands (end) ----

    // ---- transform commands (begin) ----
    // Implemented in MainUnitTransform.cpp: resize, rotate and flip. Only this section changes for them.
    // Resize (through the Resize Image dialog), quarter turns and flips of the active image.
    void ClickResizeImage(TObject* Sender);
    void ClickRotateLeft90(TObject* Sender);
    void ClickRotateRight90(TObject* Sender);
    void ClickRotate180(TObject* Sender);
    void ClickFlipUpsideDown(TObject* Sender);
    void ClickFlipLeftRight(TObject* Sender);
    // The angle chosen in the Rotate Image dialog; bound to no control.
    void ClickRotateImage(TObject* Sender);
    // Clockwise by Angle degrees: 90, 180 or 270.
    void RotateImage(int Angle);
    // The resize the dialog's OK starts, to Width x Height pixels.
    void ResizeImage(int Width, int Height);
    void BindTransformCommands();
    // Whether a resize to Width x Height can be held, with AvailableBytes of memory free: the new
    // image, the window's copy and the undo snapshot live at once.
    [[nodiscard]] static bool ResizeFitsInMemory(int Width, int Height, uint64_t AvailableBytes);
    // The memory an image may take now (address space and commit limit, whichever is smaller).
    [[nodiscard]] static uint64_t AvailableImageMemory();
    // ---- transform commands (end) ----

    // ---- help commands (begin) ----
    // Implemented in MainUnitHelp.cpp: the program's About box, the maker's web pages and the
    // update-check settings window.
    void ClickAbout(TObject* Sender);
    void ClicktvWebsite(TObject* Sender);
    void ClickSupportPages(TObject* Sender);
    void ClickGetMorePluginFilters(TObject* Sender);
    void ClickUpdate(TObject* Sender);
    // Asks the shell to "open" Address. When ShellOpen is set it gets the address instead (tests).
    void OpenURL(const std::string& Address);
    std::function<void(const std::string& Address)> ShellOpen;
    // The maker's web addresses; the query values are URL-encoded.
    [[nodiscard]] static std::string HomePageURL();
    [[nodiscard]] static std::string SupportPagesURL();
    [[nodiscard]] static std::string PluginPageURL();
    [[nodiscard]] static std::string URLEncode(const std::string& Value);
    // Binds the Help items and the plug-in page item of the Filters menu; called at the end of FormCreate.
    void BindHelpCommands();
    // ---- help commands (end) ----

protected:
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
    static constexpr int ExpandedPagerHeight = 122;
    static constexpr int CollapsedPagerHeight = 24;

    // The component tree (MainUnitComponents.cpp).
    void CreateComponents();
    void CreateActions();
    void CreateRibbon();
    void CreatePopupMenus();
    void CreateMainMenu();
    TAdvToolBar* NewToolBar(const char* AName, const std::string& ACaption, int Index, int ALeft, int AWidth);
    // Appends one Filters and one About item per loadable file of FileList (MainUnitPlugins.cpp).
    void AppendPluginItems(TMenuItem* FilterMenu, TMenuItem* HelpMenu, const std::vector<std::string>& FileList);

    bool FActivated = false;
    int FLastFilterIndex = 0;
    TPSPluginList* FPluginList = nullptr;
};

// The one main window, set when it is created.
extern TMainForm* MainForm;

// The plug-in folders of the start-up, in order: the "InstallPath" of every sub-key of the four
// registry keys, then every direct subfolder of ProgramFolder.
[[nodiscard]] TFolderList GatherPluginFolders(TMainForm& Form, const std::string& ProgramFolder);

// Whether Error is a failed allocation: the program ran out of memory or address space.
[[nodiscard]] bool IsOutOfMemory(const std::exception_ptr& Error);

// Item's Enabled := Value, for the steps after a change is recorded, which must not fail: the item
// holds its new state at once, and a menu that cannot be rebuilt now for lack of memory stays marked
// to be rebuilt when it is next shown.
void SetEnabledAfterChange(TMenuItem& Item, bool Value) noexcept;
