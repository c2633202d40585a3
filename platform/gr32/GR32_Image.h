// TImgView32: a scrolling, zooming view of one TBitmap32 in a child window of its own.
//
// The view owns its bitmap and draws it on a solid background at the view's scale through the
// bitmap's resampler (nearest neighbour when it has none). Both scroll bars are always shown
// (disabled while the image fits), with an optional size grip in their corner that sizes the
// nearest sizeable ancestor window. Only the part of the window that needs painting is drawn.
// The window is a plain Win32 child window, so it can live inside any parent window.
#pragma once

#ifdef _WIN32

#include "gr32/GR32.h"
#include "vcl/Classes.h"  // TObject and the event types only: header parts, nothing to link

#include <functional>

class TCustomLayer;  // the view has no layers: mouse events pass null

enum TScaleMode { smNormal, smStretch, smScale, smResize, smOptimal, smOptimalScaled };

using TImgMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, TCustomLayer* Layer)>;
using TImgMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y, TCustomLayer* Layer)>;
// Delta in wheel units (120 per notch, positive away from the user); set Handled to stop the
// message from going on to the parent window.
using TImgMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

class TImgView32 : public TObject {
public:
    TImgView32();
    ~TImgView32() override;

    // ---- window ----
    // Creates the child window inside Parent with the given bounds (parent client coordinates).
    HWND CreateHandle(HWND Parent, const TRect& BoundsRect);
    [[nodiscard]] HWND Handle() const { return FHandle; }
    void SetBounds(int Left, int Top, int Width, int Height);
    [[nodiscard]] static const char* WindowClassName() { return "TImgView32"; }
    // The object behind a view window, or null.
    [[nodiscard]] static TImgView32* FromHandle(HWND Wnd);

    // ---- image and geometry ----
    [[nodiscard]] TBitmap32& Bitmap() { return FBitmap; }
    [[nodiscard]] const TBitmap32& Bitmap() const { return FBitmap; }
    [[nodiscard]] TScaleMode ScaleMode() const { return FScaleMode; }
    void SetScaleMode(TScaleMode Value);
    // Zoom factor of scale mode, held in single precision; 1 is 100 %.
    [[nodiscard]] float Scale() const { return FScale; }
    void SetScale(float Value);
    // Scrolls by Dx, Dy screen pixels: positive values show more of the right and bottom.
    void Scroll(int Dx, int Dy);
    // Scrolls so that bitmap point (X, Y) is in the middle of the view (as far as possible).
    void ScrollToCenter(int X, int Y);
    [[nodiscard]] int OffsetHorz() const { return FOffsetX; }
    [[nodiscard]] int OffsetVert() const { return FOffsetY; }
    // Client area without the scroll bars (the part where the image is shown).
    [[nodiscard]] TRect GetViewportRect() const;
    // Where the whole zoomed image lies, in client coordinates (may reach outside the viewport).
    [[nodiscard]] TRect GetBitmapRect() const;
    [[nodiscard]] TPoint ControlToBitmap(TPoint P) const;
    // Re-reads the bitmap's size, updates the scroll bars and repaints everything. The view also
    // does this itself on the bitmap's area-changed notification and whenever it finds the size changed.
    void Changed();

    // ---- appearance ----
    // Background around the image (0x00BBGGRR).
    [[nodiscard]] COLORREF Color() const { return FColor; }
    void SetColor(COLORREF Value);
    [[nodiscard]] bool ShowHandleGrip() const { return FShowHandleGrip; }
    void SetShowHandleGrip(bool Value);
    // Extra room kept around the image when scrolling (pixels on each side).
    [[nodiscard]] int OverSize() const { return FOverSize; }
    void SetOverSize(int Value);
    bool AutoSize = true;  // follows its parent's client area (kept for the form's settings)
    // The cursor over the image: a system cursor number, or a program cursor with its handle.
    [[nodiscard]] TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value, HCURSOR Custom = nullptr);

    void Invalidate();
    // Paints what the window would show in Area (client coordinates) into Target, sized to Area.
    void PaintTo(TBitmap32& Target, const TRect& Area);

    // ---- events ----
    TImgMouseEvent OnMouseDown;
    TImgMouseMoveEvent OnMouseMove;
    TImgMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;
    TImgMouseWheelEvent OnMouseWheel;
    TNotifyEvent OnScaleChange;
    TNotifyEvent OnScroll;

private:
    friend LRESULT CALLBACK ImgViewWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) noexcept;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
    void Paint();
    void PaintBackground(HDC DC, const RECT& Area) const noexcept;
    void MouseButton(UINT Msg, WPARAM WParam, LPARAM LParam);
    void ScrollBarMessage(int Bar, WORD Code);
    bool NcMouseDown(WPARAM HitTest, LPARAM LParam);
    void PaintGrip();
    [[nodiscard]] RECT GripRect() const;  // window coordinates
    void BitmapAreaChanged(const TRect& Area);
    void UpdateLayout();
    void UpdateScrollBars();
    void SetOffsets(int X, int Y);
    [[nodiscard]] TPoint ScaledSize() const;
    [[nodiscard]] float EffectiveScaleX() const;
    [[nodiscard]] float EffectiveScaleY() const;
    [[nodiscard]] HCURSOR CursorHandle() const;

    HWND FHandle = nullptr;
    TBitmap32 FBitmap;
    int FSubscription = 0;
    TBitmap32 FBuffer;
    TScaleMode FScaleMode = smScale;
    float FScale = 1.0f;
    int FOffsetX = 0;
    int FOffsetY = 0;
    int FLaidOutWidth = -1;  // bitmap size the scroll bars were made for
    int FLaidOutHeight = -1;
    COLORREF FColor = RGB(0, 0, 0);
    bool FShowHandleGrip = true;
    int FOverSize = 0;
    TCursor FCursor = crDefault;
    HCURSOR FCustomCursor = nullptr;
    UINT FButtonsDown = 0;
    bool FUpdatingBars = false;
};

#endif  // _WIN32
