// The main window's component tree: the filter host, the image list, the actions, the three
// drop-down menus, the undisplayed main menu, the ribbon and the status bar, with the names,
// captions, shortcuts and bounds the window is laid out with. Built once, by the constructor.
#include "MainUnit.h"

#include "PSFilterHost.h"
#include "RibbonImages.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// One fixed item of a menu: the form's field that keeps it (null for an unnamed separator), its
// component name, caption and shortcut (0 for none); Disabled items start greyed.
struct TItemRow {
    // Address of the form's pointer field that AddItems fills with the new item. Some separators
    // (N8, N9, N5, N7) pass one too, so the form can reach them later.
    TMenuItem** Field;
    const char* Name;
    const char* Caption;
    TShortCut Key = 0;
    bool Disabled = false;
};

// A new item owned by Owner, appended to Parent (a menu or a menu item).
TMenuItem* NewItem(TComponent* Owner, TComponent* Parent, const char* Name, const std::string& Caption)
{
    // Owner is what frees the item, and Parent only decides where it appears. A Parent that is
    // neither a TMenu nor a TMenuItem leaves the item owned but attached nowhere.
    auto* item = new TMenuItem(Owner);
    item->Name = Name;
    item->SetCaption(Caption);
    // A menu takes the item under its Items() root, so it shows at top level. A menu item takes it
    // as a child, so it shows in that item's submenu.
    if (auto* menu = dynamic_cast<TMenu*>(Parent))
        menu->Items()->Add(item);
    else if (auto* parentItem = dynamic_cast<TMenuItem*>(Parent))
        parentItem->Add(item);
    return item;
}

// Appends the items of Rows to Parent, in order.
void AddItems(TComponent* Owner, TComponent* Parent, std::initializer_list<TItemRow> Rows)
{
    // Rows are appended in list order, so the order written at each call site is the order shown
    // on screen. A Key of 0 and a false Disabled leave the item's defaults untouched.
    for (const TItemRow& row : Rows) {
        TMenuItem* item = NewItem(Owner, Parent, row.Name, row.Caption);
        if (row.Key)
            item->SetShortCut(row.Key);
        if (row.Disabled)
            item->SetEnabled(false);
        // The form's field is written only after the item is already in its menu, so it never
        // points at an unattached item.
        if (row.Field)
            *row.Field = item;
    }
}

}  // namespace

void TMainForm::CreateComponents()
{
    Name = "MainForm";
    SetFormStyle(fsMDIForm);
    SetPosition(poDesigned);
    // MinWidth equals the initial width of 755, so the window can only be widened. It can still
    // shrink in height from 499 down to 350.
    SetBounds(100, 100, 755, 499);
    MinWidth = 755;
    MinHeight = 350;
    SetColor(clAppWorkSpace);
    Font()->SetName("Tahoma");
    // A negative height selects the font by character height rather than by cell height, as
    // Windows font heights do.
    Font()->SetHeight(-11);

    // Unlike the other components here, the filter host is made without an owner argument.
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
    // Each picture is painted into its own fresh 32×32 buffer and added in order, so list index i
    // holds ribbon image i. The image numbers passed to place() refer to these indices.
    for (int i = 0; i < RibbonImageCount; ++i) {
        std::vector<uint32_t> pixels(32 * 32);
        PaintRibbonImage(i, pixels.data());
        ToolbarImageList->AddPixels(pixels.data());
    }

    // The order matters. CreatePopupMenus copies hints from the rotate actions. CreateRibbon links
    // buttons to actions and hangs the popup menus on its drop-down buttons. So both must run
    // after the calls that make what they use.
    CreateActions();
    CreatePopupMenus();
    CreateMainMenu();
    CreateRibbon();

    // Made last and aligned to the bottom, with a single panel 50 wide.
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
    // Registers the list with the form, and each action then joins it through SetActionList inside
    // make.
    AddActionList(ActionList);
    // make returns the base TAction pointer. The static_casts below are valid only because each
    // object was created as the derived type it is cast back to.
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
    EditPaste = static_cast<TEditPaste*>(make(new TEditPaste(this), "EditPaste", "Edit", "&Paste",
                                              ShortCut('V', ssCtrl), "Paste New Image|Inserts Clipboard contents"));
    // The Redo action is a TEditUndo that differs from Undo only in its name, caption, shortcut
    // and hint.
    EditRedo = static_cast<TEditUndo*>(make(new TEditUndo(this), "EditRedo", "Edit", "&Redo",
                                            ShortCut('Z', ssCtrl | ssShift), "Redo|Repeats the last action"));
    FileOpen = make(new TAction(this), "FileOpen", "File", "&Open", ShortCut('O', ssCtrl),
                    "Open|Opens an existing file");
    EditUndo = make(new TAction(this), "EditUndo", "Edit", "&Undo", ShortCut('Z', ssCtrl),
                    "Undo|Reverts the last action");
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
    // A shortcut of 0 leaves the action with no key, as for Rotate180 too.
    RotateLeft90 = make(new TAction(this), "RotateLeft90", "Rotate", "Rotate left 90 degrees", 0,
                        "Rotate Left|Hint Tip");
    RotateRight90 = make(new TAction(this), "RotateRight90", "Rotate", "Rotate &Right 90 Degrees",
                         ShortCut('R', ssCtrl), "Rotate Right|Hint Tip");
    Rotate180 = make(new TAction(this), "Rotate180", "Rotate", "Rotate 180 degrees", 0, "Rotate 180|Hint Tip");

    // CollapseToolbar is the only action given a handler here. EditCopy and EditPaste are bound in
    // BindClipboardCommands, and LastFilter in BindFilterCommands.
    CollapseToolbar->OnExecute = [this](TObject* s) { CollapseToolbarExecute(s); };
}

void TMainForm::CreatePopupMenus()
{
    AdvPopupMenuFilters = new TAdvPopupMenu(this);
    AdvPopupMenuFilters->Name = "AdvPopupMenuFilters";
    // The trailing true makes Last Filter start greyed. RunFilter enables it after the first run
    // that gets past the plug-in, and ClickLastFilter ignores the command while it is still
    // disabled.
    AddItems(this, AdvPopupMenuFilters,
             {
                 {&miLastFilterAdv, "miLastFilterAdv", "Last Filter", ShortCut('F', ssCtrl), true},
                 {&miGetMorePluginFilters, "miGetMorePluginFilters", "&Get More Plugin Filters..."},
                 {&N8, "N8", "-"},
             });

    AdvPopupMenuRotate = new TAdvPopupMenu(this);
    AdvPopupMenuRotate->Name = "AdvPopupMenuRotate";
    AddItems(this, AdvPopupMenuRotate,
             {
                 {&RotateLeft90MenuItem, "RotateLeft90MenuItem", "Rotate Left 90 Degrees"},
                 {&RotateRight90MenuItem, "RotateRight90MenuItem", "Rotate &Right 90 Degrees", ShortCut('R', ssCtrl)},
                 {&Rotate180MenuItem, "Rotate180MenuItem", "Rotate 180 Degrees"},
                 {&N9, "N9", "-"},
                 {&FlipImageLeftRight, "FlipImageLeftRight", "Flip Image Left/Right"},
                 {&FlipImageUpsideDown, "FlipImageUpsideDown", "Flip Image Upside Down"},
             });
    // The rotate menu items copy the hints of their matching actions, which is why CreateActions
    // has to run first.
    RotateLeft90MenuItem->Hint = RotateLeft90->Hint();
    RotateRight90MenuItem->Hint = RotateRight90->Hint();
    Rotate180MenuItem->Hint = Rotate180->Hint();

    AdvPopupMenuHelp = new TAdvPopupMenu(this);
    AdvPopupMenuHelp->Name = "AdvPopupMenuHelp";
    // These duplicate the Help menu's website, support and about commands. BindHelpCommands gives
    // each pair the same handler.
    AddItems(this, AdvPopupMenuHelp,
             {
                 {&AdvTVWebsite, "AdvTVWebsite", "&Talvenor Website"},
                 {&AdvSupportPages, "AdvSupportPages", "Support Pages"},
                 {&N5, "N5", "-"},
                 {&AboutVelvane, "AboutVelvane", "About"},
                 {&UpdateSettingsMenuItem, "UpdateSettingsMenuItem", "Change Update Settings..."},
                 {&N7, "N7", "-"},
             });
}

void TMainForm::CreateMainMenu()
{
    MainMenu1 = new TMainMenu(this);
    MainMenu1->Name = "MainMenu1";
    // Each top-level entry is made with NewItem on MainMenu1, and its commands are then added
    // under it with AddItems.
    MenuFile = NewItem(this, MainMenu1, "MenuFile", "&File");
    AddItems(this, MenuFile,
             {
                 {&miNewFromClipboard, "miNewFromClipboard", "New Image From &Clipboard...", ShortCut('V', ssCtrl)},
                 {&miOpenImageFile, "miOpenImageFile", "&Open Image...", ShortCut('O', ssCtrl)},
                 {&SaveImageFile, "SaveImageFile", "Save &As...", ShortCut('S', ssCtrl)},
                 {nullptr, "N1", "-"},
                 {&miExit, "miExit", "E&xit", ShortCut(VK_F4, ssAlt)},
             });
    // Exit is the only main-menu command bound here. The clipboard, filter and help items get
    // their handlers in the Bind methods.
    miExit->OnClick = [this](TObject* s) { ClickExit(s); };

    miEdit = NewItem(this, MainMenu1, "miEdit", "&Edit");
    AddItems(this, miEdit,
             {
                 {&miUndo, "miUndo", "&Undo", ShortCut('Z', ssCtrl), true},
                 {&miRedo, "miRedo", "&Redo", ShortCut('Z', ssCtrl | ssShift), true},
                 {nullptr, "N2", "-"},
                 {&miCopy, "miCopy", "&Copy Image", ShortCut('C', ssCtrl)},
                 {&miPasteAsNewImage1, "miPasteAsNewImage1", "&Paste New Image", ShortCut('V', ssCtrl)},
             });

    View1 = NewItem(this, MainMenu1, "View1", "&View");
    AddItems(this, View1,
             {
                 {&ZoomInMenu, "ZoomInMenu", "Zoom &In"},
                 {&ZoomOutMenu, "ZoomOutMenu", "Zoom &Out"},
             });

    Image1 = NewItem(this, MainMenu1, "Image1", "&Image");
    AddItems(this, Image1, {{&miResize, "miResize", "Re&size..."}});

    MenuFilter = NewItem(this, MainMenu1, "MenuFilter", "Fil&ters");
    AddItems(this, MenuFilter,
             {
                 {&miLastFilter, "miLastFilter", "Last &Filter", ShortCut('F', ssCtrl), true},
                 {nullptr, "N3", "-"},
             });

    MenuHelp = NewItem(this, MainMenu1, "MenuHelp", "&Help");
    AddItems(this, MenuHelp,
             {
                 {&tvWebsite, "tvWebsite", "&Talvenor Website"},
                 {&SupportPages, "SupportPages", "&Support Pages"},
                 {nullptr, "N4", "-"},
                 {&miAbout, "miAbout", "About"},
                 {nullptr, "N6", "-"},
             });
}

// Every toolbar is parented to the Home page, so CreateRibbon must make that page before the first
// call. All bars sit at top 0 and are 71 high.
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

    // Each bar starts 3 pixels after the previous one ends. For example, 3 + 116 = 119, plus 3
    // gives 122; 122 + 228 = 350, plus 3 gives 353; and so on up to 663.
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

    // x and bar are shared across calls. x restarts at 2 only when the target bar changes, so each
    // bar's buttons must be placed together. On the Edit bar, four 56-wide buttons land at 2, 58,
    // 114 and 170, ending at 226 within its width of 228.
    int x = 0;
    TAdvToolBar* bar = nullptr;
    auto place = [&](TAdvGlowButton* b, TAdvToolBar* onBar, const char* name, const char* caption, int image,
                     TAction* action, int width) {
        if (onBar != bar) {
            bar = onBar;
            x = 2;
        }
        b->Name = name;
        b->Images = ToolbarImageList;
        b->ImageIndex = image;
        // The caption is written after the action, so an explicit caption is the last one set. The
        // zoom buttons pass nullptr and set no caption of their own.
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
    DBAdvGlowButton1 = place(new TAdvGlowButton(this), AdvToolBarFile, "DBAdvGlowButton1", "Save As", 1, FileSaveAs,
                             56);
    AdvGlowButton2 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton2", "Undo", 2, EditUndo, 56);
    AdvGlowButton3 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton3", "Redo", 3, EditRedo, 56);
    AdvGlowButton4 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton4", "Copy", 4, EditCopy, 56);
    AdvGlowButton5 = place(new TAdvGlowButton(this), AdvToolBarEdit, "AdvGlowButton5", "Paste", 5, EditPaste, 56);
    AdvGlowButton5->KeyTip.assign(1, 'V');  // key tip of Paste
    AdvGlowButton6 = place(new TAdvGlowButton(this), AdvToolBarZoom, "AdvGlowButton6", nullptr, 6, ZoomIn, 56);
    AdvGlowButton7 = place(new TAdvGlowButton(this), AdvToolBarZoom, "AdvGlowButton7", nullptr, 7, ZoomOut, 56);
    // On the Image Effects bar, Resize sits at 2 and the 64-wide Rotate and Filters buttons at 58
    // and 122. They end at 186, within the bar's 188.
    AdvGlowButton9 = place(new TAdvGlowButton(this), AdvToolBarImageEffects, "AdvGlowButton9", "Resize", 8, nullptr,
                           56);
    // The drop-down buttons are cast back to TAdvGlowMenuButton so DropDownMenu can be set. These
    // menus must already exist from CreatePopupMenus.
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
    // The shape button sits on the pager itself, not on a toolbar. Its right edge, 5 + 45, lands
    // at 50, the value given to TabStart.
    AdvShapeButton->SetBounds(5, 6, 45, 45);
    AdvShapeButton->Picture = OrbPicture(45);
    AdvShapeButton->SetParent(AdvToolBarPager);
}
