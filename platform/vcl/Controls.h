// Windowed controls of our class-library layer.
//
// Every control is a real window. A control is a small object: settings kept in fields (so they can
// be set before the window exists), one message procedure (`WndProc`, virtual), and bound handlers
// (std::function events). The window is made when it is first needed (`HandleNeeded`), or when the
// control gets a parent whose window exists; its children are made with it.
//
// Writing a custom control (for example an image view inside an MDI child form):
//   class TMyView : public TCustomControl {
//   public:
//       explicit TMyView(TComponent* AOwner) : TCustomControl(AOwner) {}
//   protected:
//       void Paint(HDC dc, const RECT& dirty) override;                  // draw the client area
//       LRESULT WndProc(UINT Msg, WPARAM w, LPARAM l) override;           // any other message;
//                                                                       // end with TCustomControl::WndProc
//   };
//   auto* view = new TMyView(form);   // the form owns and frees it
//   view->SetParent(form);            // placed in the form's client area
//   view->SetAlign(alClient);         // fills it and follows its size
// Mouse events (OnMouseDown/Move/Up, OnDblClick), keys (OnKeyDown) and the cursor (SetCursor) work for
// every control. Exceptions leaving a handler are shown by Application->HandleException.
#pragma once

#include "vcl/Graphics.h"
#include "sysutils/Types.h"

#include <commctrl.h>

class TControl;
class TForm;
class TAction;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// A window message as the handlers see it.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// What the window is made with; controls and forms adjust it in CreateParams.
struct TCreateParams {
    std::string ClassName;  // window class; empty: our own class
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Private messages of the layer.
constexpr UINT CM_RELEASE = WM_APP + 0x3F00;
// Posted to the MDI frame when a child window is activated, sized or destroyed.
constexpr UINT CM_MDICHILDCHANGED = WM_APP + 0x3F01;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // ---- window ----
    [[nodiscard]] HWND Handle();
    [[nodiscard]] bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // The object behind a window of this layer, or null.
    [[nodiscard]] static TControl* FromHandle(HWND Wnd);

    // ---- parent and children ----
    [[nodiscard]] TControl* Parent() const { return FParent; }
    virtual void SetParent(TControl* AParent);
    [[nodiscard]] int ControlCount() const { return static_cast<int>(FControls.size()); }
    [[nodiscard]] TControl* Controls(int Index) const { return FControls.at(static_cast<size_t>(Index)); }
    // The form that holds this control (itself for a form), or null.
    [[nodiscard]] TForm* ParentForm();

    // ---- geometry (pixels, relative to the parent's client area) ----
    [[nodiscard]] int Left() const { return FLeft; }
    [[nodiscard]] int Top() const { return FTop; }
    [[nodiscard]] virtual int Width() const { return FWidth; }
    [[nodiscard]] virtual int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    [[nodiscard]] TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    [[nodiscard]] virtual TRect ClientRect();
    [[nodiscard]] int ClientWidth() { return ClientRect().Width(); }
    [[nodiscard]] int ClientHeight() { return ClientRect().Height(); }
    virtual void SetClientSize(int AWidth, int AHeight);
    [[nodiscard]] TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    // Inner margin of the client area (children and alignment start inside it).
    [[nodiscard]] int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);

    // ---- state ----
    [[nodiscard]] bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    [[nodiscard]] bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    [[nodiscard]] const std::string& Caption() const { return FCaption; }
    virtual void SetCaption(const std::string& v);
    // Text as the window holds it now (edits change it themselves).
    [[nodiscard]] std::string Text();
    void SetText(const std::string& v) { SetCaption(v); }
    [[nodiscard]] const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v) { FHint = v; }
    [[nodiscard]] TColor Color() const { return FColor; }
    void SetColor(TColor v);
    [[nodiscard]] TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    // Own font; while ParentFont is true the parent's font is used instead.
    [[nodiscard]] TFont* Font() { return &FFont; }
    [[nodiscard]] HFONT EffectiveFont();
    bool ParentFont = true;
    void FontChanged();
    [[nodiscard]] bool Focused() const;
    void SetFocus();
    void Invalidate();
    void Repaint();
    void BringToFront();

    // ---- events ----
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnResize;

    // Runs OnClick (buttons and labels call it when clicked).
    virtual void Click();
    // Re-lays out the children that have an Align.
    void Realign();

protected:
    // A control that starts with this size.
    TControl(TComponent* AOwner, int AWidth, int AHeight);
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Called after the window and its children exist.
    virtual void CreateWindowHandleDone() {}
    // Frames drawn behind the controls they surround: kept at the bottom of their siblings' z-order.
    [[nodiscard]] virtual bool StaysBehindSiblings() const { return false; }
    // One message procedure per control; unhandled messages end in DefaultHandler.
    virtual LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
    LRESULT DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam);
    void DefaultHandler(TMessage& Message)
    {
        Message.Result = DefaultHandler(Message.Msg, Message.WParam, Message.LParam);
    }
    // Notifications that the parent received for this control (WM_COMMAND codes, WM_NOTIFY).
    virtual bool CommandNotification(WORD Code)
    {
        (void)Code;
        return false;
    }
    virtual bool Notification(NMHDR* Header, LRESULT& Result)
    {
        (void)Header;
        (void)Result;
        return false;
    }
    // Owner-draw requests that the parent received for this control.
    virtual bool DrawItem(DRAWITEMSTRUCT* Item)
    {
        (void)Item;
        return false;
    }
    virtual bool MeasureItem(MEASUREITEMSTRUCT* Item)
    {
        (void)Item;
        return false;
    }
    // A key went down in this window; return true when it is consumed.
    virtual bool DoKeyDown(WORD& Key, TShiftState Shift);
    // Fills the client area with the control's colour.
    void FillBackground(HDC dc);
    // Background colour for WM_CTLCOLORxxx of this control; null brush: system default.
    virtual HBRUSH ControlBrush(HDC dc);
    virtual void AlignControls(TRect& Rect);
    virtual void Resized() {}
    [[nodiscard]] POINT ChildOrigin() const { return {FBorderWidth, FBorderWidth}; }
    [[nodiscard]] bool Aligning() const { return FAligning > 0; }
    void UpdateBoundsFromWindow();

    enum TDefKind { dkWindow, dkFrame, dkMDIChild };
    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;  // the original procedure of a subclassed system control
    TDefKind FDefKind = dkWindow;
    HWND FFrameClient = nullptr;  // MDI client window, for the frame's default handling
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FCaption;

private:
    friend LRESULT CALLBACK VclWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) noexcept;
    friend class TForm;
    void Attach(HWND Wnd);
    void Detach();
    void CreateChildren();
    static void SendBackdropsToBottom(const std::vector<TControl*>& Siblings);
    void ParentRealign();
    HWND ParentHandleForChildren();

    TControl* FParent = nullptr;
    std::vector<TControl*> FControls;
    TAlign FAlign = alNone;
    int FBorderWidth = 0;
    int FAligning = 0;
    std::string FHint;
    TColor FColor = clBtnFace;
    win32::Brush FBrush;
    TCursor FCursor = crDefault;
    TFont FFont;
};

// A control of our own window class that paints itself.
class TCustomControl : public TControl {
public:
    explicit TCustomControl(TComponent* AOwner) : TControl(AOwner) {}
protected:
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    virtual void Paint(HDC dc, const RECT& Dirty);
};

// Images of one size, drawn on buttons.
class TImageList : public TComponent {
public:
    TImageList(TComponent* AOwner, int AWidth, int AHeight);
    [[nodiscard]] int ImageWidth() const { return FWidth; }
    [[nodiscard]] int ImageHeight() const { return FHeight; }
    [[nodiscard]] int Count() const { return static_cast<int>(FImages.size()); }
    // Adds a 32-bit top-down image (Width x Height BGRA pixels, straight alpha); returns its index.
    int AddPixels(const uint32_t* Pixels);
    void Draw(HDC dc, int X, int Y, int Index, bool Enabled = true) const;
private:
    int FWidth, FHeight;
    std::vector<win32::Bitmap> FImages;    // premultiplied 32-bit DIB sections
    std::vector<win32::Bitmap> FDisabled;  // the same, greyed and faded
};
