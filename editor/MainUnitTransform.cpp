// The main window's resize, rotate and flip commands. Each changes the active image, pushes it as a
// new undo state, refits the window and refreshes the status bar, in that order.
#include "MainUnit.h"
#include "MainUnitMessages.h"

#include "ChildUnit.h"
#include "TVResize.h"
#include "TVRotate.h"

#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Resamplers.h"
#include "gr32/GR32_Transforms.h"
#include "win32/WinHandles.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// The child window's image becomes Image, whose pixels it takes over (drawn by the resampler of a
// new image, nearest neighbour), and is pushed as a new undo state; then the window is refitted.
// When the state cannot be stored, the window gets its previous image back and the error goes on.
// The window repaints once, at the end.
void ReplaceImage(TMainForm& Form, TChildForm& Child, TBitmap32& Image)
{
    const win32::WindowUpdateLock suspended(Child.Handle());
    auto resampler = std::make_unique<TNearestResampler>();
    TBitmap32& target = Child.ImgView->Bitmap();
    target.SwapPixels(Image);  // Image now holds the previous pixels
    // The previous pixels are the history's current state already: their storage, which has been
    // written, takes the new state's copy.
    Child.PushUndoOrRestore([&] { target.SwapPixels(Image); }, &Image);
    target.SetResampler(std::move(resampler));
    target.Changed();
    Form.FitChildToImage();
}

// Runs Command; when it runs out of memory before the change was recorded (the history has not
// moved), the user is told Text. Every other failure, and one after the change was recorded, goes
// on to the application's error box, whose plain "Out of memory" does not contradict the window.
template <class F>
void RunOrSayNoMemory(TMainForm& Form, const TChildForm& Child, const std::string& Text, F&& Command)
{
    const int top = Child.History().Top();
    const int pos = Child.History().Pos();
    try {
        Command();
    } catch (...) {
        const bool recorded = Child.History().Top() != top || Child.History().Pos() != pos;
        if (recorded || !IsOutOfMemory(std::current_exception()))
            throw;
        SayNoMemory(Form, Text);
    }
}

void RotateChildImage(TMainForm& Form, TChildForm& Child, int Angle)
{
    RunOrSayNoMemory(Form, Child, "There is not enough memory to rotate this image.", [&] {
        TBitmap32 turned;
        RotateBy(Child.ImgView->Bitmap(), turned, Angle);
        ReplaceImage(Form, Child, turned);
    });
}

// Mirrors the image in place, then the same steps as a replacement; the image keeps its drawing
// properties. When the new undo state cannot be stored, the mirror is undone.
void MirrorChildImage(TMainForm& Form, TChildForm& Child, void (*Mirror)(TBitmap32&))
{
    TBitmap32& image = Child.ImgView->Bitmap();
    RunOrSayNoMemory(Form, Child, "There is not enough memory to flip this image.", [&] {
        const win32::WindowUpdateLock suspended(Child.Handle());
        Mirror(image);
        Child.PushUndoOrRestore([&] { Mirror(image); });
        image.Changed();
        Form.FitChildToImage();
    });
}

// Resizes the image with the Lanczos kernel to Width x Height; nothing happens when that is its size.
// A size that cannot be held is refused with a message before anything is allocated.
void ResizeChildImage(TMainForm& Form, TChildForm& Child, int Width, int Height)
{
    const TBitmap32& image = Child.ImgView->Bitmap();
    if (Width == image.Width() && Height == image.Height())
        return;
    const std::string noMemory = Format("There is not enough memory to resize this image to %d x %d pixels.", Width,
                                        Height);
    if (!TMainForm::ResizeFitsInMemory(Width, Height, TMainForm::AvailableImageMemory())) {
        SayNoMemory(Form, noMemory);
        return;
    }
    RunOrSayNoMemory(Form, Child, noMemory, [&] {
        // The image's own resampler, which draws it in the window, stays until the resized image
        // replaces it.
        TBitmap32 resized(Width, Height);
        const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());
        lanczos.Resample(resized, resized.BoundsRect(), resized.BoundsRect(), image, image.BoundsRect());
        ReplaceImage(Form, Child, resized);
    });
}

// Runs Command on the active child window, or tells the user there is none; the status bar last.
template <class F>
void WithActiveChild(TMainForm& Form, F&& Command)
{
    if (TChildForm* child = Form.ActiveChildForm())
        Command(*child);
    else
        SayNoImage(Form);
    Form.UpdateStatusBar();
}

}  // namespace

bool IsOutOfMemory(const std::exception_ptr& Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const std::length_error&) {
        return true;  // a block larger than any allocation may be
    } catch (const EOutOfMemory&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool TMainForm::ResizeFitsInMemory(int Width, int Height, uint64_t AvailableBytes)
{
    if (Width <= 0 || Height <= 0)
        return false;
    // The new image, the window's copy of it and its undo snapshot live at the same time.
    const uint64_t image = static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height) * sizeof(TColor32);
    return image <= SIZE_MAX / 3 && 3 * image <= AvailableBytes;
}

uint64_t TMainForm::AvailableImageMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return UINT64_MAX;  // unknown: let the allocation itself decide
    return std::min<uint64_t>(status.ullAvailVirtual, status.ullAvailPageFile);
}

void TMainForm::ClickResizeImage(TObject* Sender)
{
    (void)Sender;
    WithActiveChild(*this, [this](TChildForm& Child) {
        const TBitmap32& image = Child.ImgView->Bitmap();
        auto dialog = std::make_unique<TTVResize>(this);
        dialog->ShowModalWithXY(image.Width(), image.Height());
        if (dialog->PerformAction())
            ResizeChildImage(*this, Child, dialog->GetWidth(), dialog->GetHeight());
    });
}

void TMainForm::ResizeImage(int Width, int Height)
{
    WithActiveChild(*this, [&](TChildForm& Child) { ResizeChildImage(*this, Child, Width, Height); });
}

void TMainForm::RotateImage(int Angle)
{
    WithActiveChild(*this, [&](TChildForm& Child) { RotateChildImage(*this, Child, Angle); });
}

void TMainForm::ClickRotateLeft90(TObject* Sender)
{
    (void)Sender;
    RotateImage(270);
}

void TMainForm::ClickRotateRight90(TObject* Sender)
{
    (void)Sender;
    RotateImage(90);
}

void TMainForm::ClickRotate180(TObject* Sender)
{
    (void)Sender;
    RotateImage(180);
}

void TMainForm::ClickFlipUpsideDown(TObject* Sender)
{
    (void)Sender;
    WithActiveChild(*this, [this](TChildForm& Child) { MirrorChildImage(*this, Child, FlipVert); });
}

void TMainForm::ClickFlipLeftRight(TObject* Sender)
{
    (void)Sender;
    WithActiveChild(*this, [this](TChildForm& Child) { MirrorChildImage(*this, Child, FlipHorz); });
}

void TMainForm::ClickRotateImage(TObject* Sender)
{
    (void)Sender;
    WithActiveChild(*this, [this](TChildForm& Child) {
        auto dialog = std::make_unique<TTVRotate>(this);
        dialog->ShowModal();
        if (dialog->PerformAction() && dialog->GetAngle() != 0)
            RotateChildImage(*this, Child, dialog->GetAngle());
    });
}

void TMainForm::BindTransformCommands()
{
    auto bind = [this](void (TMainForm::*Handler)(TObject*)) {
        return [this, Handler](TObject* Sender) { (this->*Handler)(Sender); };
    };
    AdvGlowButton9->OnClick = bind(&TMainForm::ClickResizeImage);
    miResize->OnClick = bind(&TMainForm::ClickResizeImage);
    RotateLeft90->OnExecute = bind(&TMainForm::ClickRotateLeft90);
    RotateLeft90MenuItem->OnClick = bind(&TMainForm::ClickRotateLeft90);
    RotateRight90->OnExecute = bind(&TMainForm::ClickRotateRight90);
    RotateRight90MenuItem->OnClick = bind(&TMainForm::ClickRotateRight90);
    Rotate180->OnExecute = bind(&TMainForm::ClickRotate180);
    Rotate180MenuItem->OnClick = bind(&TMainForm::ClickRotate180);
    FlipImageUpsideDown->OnClick = bind(&TMainForm::ClickFlipUpsideDown);
    FlipImageLeftRight->OnClick = bind(&TMainForm::ClickFlipLeftRight);
}
