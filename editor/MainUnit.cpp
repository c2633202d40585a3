// The main window itself: the program's text constants, creation and destruction, activation,
// closing and the ribbon's collapsing. Its component tree is built in MainUnitComponents.cpp, the
// plug-in folders and menus in MainUnitPlugins.cpp, the commands in the other MainUnit units.
#include "MainUnit.h"

#include <shellapi.h>

#include <algorithm>

#include "PSFilterHost.h"
#include "PSPIPL.h"

const char* const MakerName = "Talvenor";
const char* const ProductName = "Velvane";
const char* const VersionText = "1.09";
const char* const CopyrightText = "Copyright (c) 2009-2026 Talvenor. All rights reserved.";
const char* const CreditsText = "Image I/O: libjpeg-turbo, libpng, zlib and OpenJPEG.\r\n"
                                "Plug-in host for Photoshop-compatible filters.\r\n"
                                "Ribbon, icons and cursors drawn for this program.\r\n"
                                "Built with the MinGW-w64 toolchain.";

TMainForm* MainForm = nullptr;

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
        // Sized first, then maximised, as the caption button maximises: the bounds become the
        // restored bounds by themselves. Setting restored bounds on the maximised window would
        // let Wine pull its frame, which lies just off the screen, back onto it.
        if (WindowState() != wsNormal)
            SetWindowState(wsNormal);
        SetBounds(r.Left, r.Top, r.Width(), r.Height());
        SetWindowState(wsMaximized);
        if (Application->ParamCount() >= 1)
            LoadImageFile(Application->ParamStr(1));
    }
    // Also activated again as a command ends (the progress window of a filter run goes), after its
    // change is recorded: the refresh keeps the text shown when memory is short.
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

void SetEnabledAfterChange(TMenuItem& Item, bool Value) noexcept
{
    try {
        Item.SetEnabled(Value);
    } catch (...) {
        // The item's state is set before its menu is rebuilt; only the rebuild failed.
    }
}
