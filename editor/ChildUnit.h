// An image child window of the main window: the image view (whose bitmap is the image), the
// window's undo history, panning with the mouse and the arrow keys, wheel zoom, and the question
// about unsaved changes when the window closes.
#pragma once

#include "UndoUnit.h"

#include "gr32/GR32_Image.h"
#include "gr32/GR32_Resamplers.h"
#include "vcl/Forms.h"
#include "win32/WinHandles.h"

#include <string>

class TChildForm : public TForm {
public:
    explicit TChildForm(TComponent* AOwner);
    ~TChildForm() override;

    // The image view; its Bitmap() is the window's image. Owned by the window.
    TImgView32* ImgView = nullptr;

    void PushUndo();
    // PushUndo for a change already made to the view's image: when the new state cannot be stored,
    // Restore (which must not fail) puts the previous image back and the error goes on, so the
    // image, the history and the close question agree whatever fails. Spare, when given, lends its
    // pixel storage to the new state (TUndoUnit::Push), and keeps it when the push fails.
    template <class F>
    void PushUndoOrRestore(F&& Restore, TBitmap32* Spare = nullptr)
    {
        win32::ScopeExit restore([&Restore]() noexcept { Restore(); });
        if (Spare)
            FUndo->Push(ImgView->Bitmap(), *Spare);
        else
            FUndo->Push(ImgView->Bitmap());
        restore.dismiss();
        UpdateUndoMenus();
    }
    void SetUndoBase();
    void ClearUndo();
    void Undo();
    void Redo();
    // Cannot fail, so that it may follow a change already recorded.
    void UpdateUndoMenus() noexcept;
    [[nodiscard]] const TUndoUnit& History() const { return *FUndo; }

    // ---- handlers ----
    void FormActivate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormMouseWheelUp(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    void FormMouseWheelDown(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled);
    void MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, TCustomLayer* Layer);
    void MouseMove(TObject* Sender, TShiftState Shift, int X, int Y, TCustomLayer* Layer);
    void MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y, TCustomLayer* Layer);
    void CropImage(TObject* Sender);

    // Arrow-key steps of the keyboard panning (pixels).
    static constexpr int ScrollStep = 25;
    static constexpr int CtrlScrollStep = 250;

protected:
    void CreateWindowHandleDone() override;
    void AlignControls(TRect& Rect) override;

private:
    // Runs a handler of the view; an error is reported by the application, never crosses the system.
    template <class F>
    void Guarded(F&& f);

    TUndoUnit* FUndo = nullptr;
};

// The room a child window needs around its image and the room inside the main window, in pixels.
struct TFrameExtras {
    int EW = 0;  // width extra: borders, frame and the vertical scroll bar
    int EH = 0;  // height extra: borders, frame, the horizontal scroll bar and the caption
    int BH = 0;  // bar height: menu line, ribbon and status bar
    int AW = 0;  // available width
    int AH = 0;  // available height
};

// From the system metrics and the main window's outer size, ribbon and status bar heights.
[[nodiscard]] TFrameExtras ComputeFrameExtras(int MainWidth, int MainHeight, int RibbonHeight, int StatusBarHeight);

// Scale and outer size of a window opened for a W x H image: whole at 100 % when it fits the
// available room, otherwise reduced by the whole factor 1/k that fits its larger side.
struct TNewWindowSize {
    float Scale = 1.0f;
    int Width = 0;
    int Height = 0;
};
[[nodiscard]] TNewWindowSize NewWindowSize(int W, int H, const TFrameExtras& E);

// Outer size that shows a W x H image at Scale whole, or fills the available room.
[[nodiscard]] TPoint FittedWindowSize(int W, int H, float Scale, const TFrameExtras& E);

// Zoom steps: whole factors 1..32 above 100 %, exact reciprocals 1/2 .. 1/20 below.
constexpr float MaxZoom = 32.0f;
constexpr float MinZoom = 0.05f;
[[nodiscard]] float ZoomInFactor(float Scale);
[[nodiscard]] float ZoomOutFactor(float Scale);

// "W x H pixels - Z% zoom".
[[nodiscard]] std::string ImageStatusText(int W, int H, float Scale);
