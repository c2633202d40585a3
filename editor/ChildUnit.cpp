#include "ChildUnit.h"

#include "MainUnit.h"

#include "win32/WinHandles.h"

#include <cmath>

namespace {

// Where the pointer was last seen over an image view; shared by all windows (one drag at a time).
TPoint LastPointer;

constexpr TCursor HandCursor = 1;  // program cursor 1: the hand loaded by the main window

void ShowHandCursor(TImgView32* view)
{
    view->SetCursor(HandCursor, Screen->Cursors(HandCursor));
}

}  // namespace

TChildForm::TChildForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "ChildForm";
    SetFormStyle(fsMDIChild);
    SetPosition(poDefault);
    SetBounds(0, 0, 544, 603);
    SetCaption("ChildForm");
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
    OnActivate = [this](TObject* s) { FormActivate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    OnCloseQuery = [this](TObject* s, bool& c) { FormCloseQuery(s, c); };
    OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
    OnMouseWheelUp = [this](TObject* s, TShiftState sh, TPoint p, bool& h) { FormMouseWheelUp(s, sh, p, h); };
    OnMouseWheelDown = [this](TObject* s, TShiftState sh, TPoint p, bool& h) { FormMouseWheelDown(s, sh, p, h); };

    ImgView = new TImgView32();
    // A window that cannot be made completely leaves nothing of its own behind.
    win32::ScopeExit discard([this]() noexcept {
        delete FUndo;
        FUndo = nullptr;
        delete ImgView;
        ImgView = nullptr;
    });
    ImgView->AutoSize = true;
    ImgView->SetColor(RGB(0, 0, 0));
    ImgView->SetScaleMode(smScale);
    ImgView->SetScale(1.0f);
    ImgView->SetShowHandleGrip(true);
    ImgView->SetOverSize(0);
    ImgView->Bitmap().SetResampler(std::make_unique<TNearestResampler>());
    ImgView->OnDblClick = [this](TObject* s) { Guarded([&] { CropImage(s); }); };
    ImgView->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y, TCustomLayer* l) {
        Guarded([&] { MouseDown(s, b, sh, x, y, l); });
    };
    ImgView->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y, TCustomLayer* l) {
        Guarded([&] { MouseMove(s, sh, x, y, l); });
    };
    ImgView->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y, TCustomLayer* l) {
        Guarded([&] { MouseUp(s, b, sh, x, y, l); });
    };
    // The view holds the keyboard focus; its keys are the window's keys.
    ImgView->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { Guarded([&] { FormKeyDown(s, k, sh); }); };
    FUndo = new TUndoUnit();
    Show();  // a new window shows and becomes the active child at once
    discard.dismiss();
}

TChildForm::~TChildForm()
{
    try {
        delete ImgView;
        ImgView = nullptr;
        delete FUndo;
        FUndo = nullptr;
    } catch (const std::exception& e) {
        ModalMessageBox(nullptr, "Exception in TChildForm.Destroy", "", MB_OK);
        ModalMessageBox(nullptr, e.what(), "", MB_OK);
    }
}

template <class F>
void TChildForm::Guarded(F&& f)
{
    try {
        f();
    } catch (...) {
        Application->HandleException(this);
    }
}

void TChildForm::CreateWindowHandleDone()
{
    TForm::CreateWindowHandleDone();
    const TRect client = ClientRect();
    ImgView->CreateHandle(Handle(), client);
    ShowHandCursor(ImgView);
}

void TChildForm::AlignControls(TRect& Rect)
{
    TForm::AlignControls(Rect);
    if (ImgView && ImgView->Handle())  // the view fills the client area
        ImgView->SetBounds(Rect.Left, Rect.Top, std::max(0, Rect.Width()), std::max(0, Rect.Height()));
}

// ---- history -----------------------------------------------------------------------------------

void TChildForm::PushUndo()
{
    FUndo->Push(ImgView->Bitmap());
    UpdateUndoMenus();
}

void TChildForm::SetUndoBase()
{
    FUndo->SetBase(ImgView->Bitmap());
}

void TChildForm::ClearUndo()
{
    FUndo->Clear();
}

// The state is copied into the view before the history moves: a copy that fails (out of memory)
// leaves the view, the history and the menus as they were.
void TChildForm::Undo()
{
    ImgView->Bitmap().Assign(FUndo->UndoState());
    (void)FUndo->Undo();
    UpdateUndoMenus();
    ImgView->Bitmap().Changed();
}

void TChildForm::Redo()
{
    ImgView->Bitmap().Assign(FUndo->RedoState());
    (void)FUndo->Redo();
    UpdateUndoMenus();
    ImgView->Bitmap().Changed();
}

void TChildForm::UpdateUndoMenus() noexcept
{
    if (!MainForm)
        return;
    SetEnabledAfterChange(*MainForm->miUndo, FUndo->CanUndo());
    SetEnabledAfterChange(*MainForm->miRedo, FUndo->CanRedo());
}

// ---- window handlers ---------------------------------------------------------------------------

void TChildForm::FormActivate(TObject* /*Sender*/)
{
    UpdateUndoMenus();
    if (MainForm)
        MainForm->UpdateStatusBar();
}

void TChildForm::FormShow(TObject* /*Sender*/)
{
    UpdateUndoMenus();
    if (MainForm)
        MainForm->UpdateStatusBar();
}

void TChildForm::FormClose(TObject* /*Sender*/, TCloseAction& Action)
{
    if (MainForm) {
        MainForm->miUndo->SetEnabled(false);
        MainForm->miRedo->SetEnabled(false);
    }
    Action = caFree;
}

// Unsaved changes: Yes saves this window's image first. Unlike a plain "close anyway", a save that
// is cancelled or fails keeps the window open with its history, so no change is lost unasked.
void TChildForm::FormCloseQuery(TObject* /*Sender*/, bool& CanClose)
{
    if (!FUndo->CanUndo())
        return;
    switch (
        ModalMessageBox(Handle(), "Save changes to this photo?", ProductName, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: CanClose = MainForm && MainForm->SaveImageOfWindow(this); break;
    case IDNO: break;
    default: CanClose = false; break;
    }
}

void TChildForm::FormKeyDown(TObject* /*Sender*/, WORD& Key, TShiftState /*Shift*/)
{
    const int step = GetKeyState(VK_CONTROL) < 0 ? CtrlScrollStep : ScrollStep;
    switch (Key) {
    case VK_UP: ImgView->Scroll(0, -step); break;
    case VK_DOWN: ImgView->Scroll(0, step); break;
    case VK_LEFT: ImgView->Scroll(-step, 0); break;
    case VK_RIGHT: ImgView->Scroll(step, 0); break;
    default: break;
    }
}

void TChildForm::FormMouseWheelUp(TObject* Sender, TShiftState /*Shift*/, TPoint /*MousePos*/, bool& /*Handled*/)
{
    if (MainForm)
        MainForm->ClickZoomIn(Sender);
}

void TChildForm::FormMouseWheelDown(TObject* Sender, TShiftState /*Shift*/, TPoint /*MousePos*/, bool& /*Handled*/)
{
    if (MainForm)
        MainForm->ClickZoomOut(Sender);
}

// ---- panning -----------------------------------------------------------------------------------

void TChildForm::MouseDown(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int X, int Y,
                           TCustomLayer* /*Layer*/)
{
    LastPointer = {X, Y};
    ImgView->SetCursor(crSizeAll);
}

void TChildForm::MouseMove(TObject* /*Sender*/, TShiftState Shift, int X, int Y, TCustomLayer* /*Layer*/)
{
    if (Shift & ssLeft) {
        ImgView->Scroll(LastPointer.X - X, LastPointer.Y - Y);  // the image follows the pointer
        LastPointer = {X, Y};
    } else {
        ShowHandCursor(ImgView);
    }
}

void TChildForm::MouseUp(TObject* /*Sender*/, TMouseButton /*Button*/, TShiftState /*Shift*/, int X, int Y,
                         TCustomLayer* /*Layer*/)
{
    ShowHandCursor(ImgView);
    LastPointer = {X, Y};
}

void TChildForm::CropImage(TObject* /*Sender*/) {}

// ---- sizes, zoom steps and status --------------------------------------------------------------

TFrameExtras ComputeFrameExtras(int MainWidth, int MainHeight, int RibbonHeight, int StatusBarHeight)
{
    TFrameExtras e;
    e.EW = 2 * GetSystemMetrics(SM_CXBORDER) + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL);
    e.EH = 2 * GetSystemMetrics(SM_CYBORDER) + 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYHSCROLL) +
           GetSystemMetrics(SM_CYCAPTION);
    e.BH = GetSystemMetrics(SM_CYMENU) + RibbonHeight + StatusBarHeight;
    e.AW = MainWidth - e.EW;
    e.AH = MainHeight - e.EH - e.BH;
    return e;
}

namespace {
int CeilProduct(int length, float scale, int extra)
{
    return static_cast<int>(std::ceil(static_cast<double>(length) * static_cast<double>(scale) + extra));
}
int CeilDiv(int a, int b)
{
    return b > 0 ? (a + b - 1) / b : 1;
}
}  // namespace

TNewWindowSize NewWindowSize(int W, int H, const TFrameExtras& E)
{
    TNewWindowSize size;
    const bool wide = W >= E.AW;  // an image exactly as wide as the room counts as too wide
    const bool tall = H >= E.AH;
    if (!wide && !tall) {
        size.Width = W + E.EW;
        size.Height = H + E.EH;
        return size;
    }
    int k;
    if (wide && !tall)
        k = CeilDiv(W, E.AW);
    else if (!wide && tall)
        k = CeilDiv(H, E.AH);
    else
        k = W > H ? CeilDiv(W, E.AW) : CeilDiv(H, E.AH);  // only the larger side decides
    size.Scale = static_cast<float>(1.0 / std::max(1, k));
    size.Width = CeilProduct(W, size.Scale, E.EW);
    size.Height = CeilProduct(H, size.Scale, E.EH);
    return size;
}

TPoint FittedWindowSize(int W, int H, float Scale, const TFrameExtras& E)
{
    const int zw = CeilProduct(W, Scale, 0);
    const int zh = CeilProduct(H, Scale, 0);
    return {zw < E.AW ? zw + E.EW : E.AW, zh < E.AH ? zh + E.EH : E.AH};
}

// Below 100 % the factor is taken as 1/k with k rounded to a whole number first, so repeated steps
// stay on exact reciprocals instead of drifting with single-precision rounding.
float ZoomInFactor(float Scale)
{
    if (Scale >= 1.0f)
        return std::min(MaxZoom, static_cast<float>(std::floor(static_cast<double>(Scale) + 0.5) + 1.0));
    const double k = std::max(1.0, std::round(1.0 / Scale));
    return k <= 2.0 ? 1.0f : static_cast<float>(1.0 / (k - 1.0));
}

float ZoomOutFactor(float Scale)
{
    if (Scale > 1.0f)
        return static_cast<float>(std::floor(static_cast<double>(Scale) + 0.5) - 1.0);
    const double k = std::max(1.0, std::round(1.0 / Scale));
    const double next = 1.0 / (k + 1.0);
    return next <= MinZoom ? MinZoom : static_cast<float>(next);
}

std::string ImageStatusText(int W, int H, float Scale)
{
    const int percent = static_cast<int>(std::floor(static_cast<double>(Scale) * 100.0));
    return Format("%d x %d pixels - %d%% zoom", W, H, percent);
}
