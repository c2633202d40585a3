// Clipboard commands of the main window: copy the active image, paste the clipboard's bitmap as a
// new image window.
#include "MainUnit.h"
#include "MainUnitMessages.h"

#include "ChildUnit.h"
#include "QV_ClipboardBitmap32.h"

#include "gr32/GR32_Resamplers.h"
#include "win32/WinHandles.h"


void TMainForm::ClickToolButtonCopy(TObject* /*Sender*/)
{
    if (TImgView32* view = ActiveImgView())
        CopyBitmap32ToClipboard(view->Bitmap());
    UpdateStatusBar();
}

void TMainForm::ClickToolButtonPaste(TObject* /*Sender*/)
{
    PasteAsNewImage();
}

void TMainForm::miNewFromClipboardClick(TObject* /*Sender*/)
{
    PasteAsNewImage();
}

void TMainForm::PasteAsNewImage()
{
    if (!ClipboardHasBitmap()) {
        SaySorry(*this, "There is no image on the clipboard, or it is in an incompatible format.");
        UpdateStatusBar();
        return;
    }
    try {
        // The clipboard's bitmap is gone once converted: only the image and its undo base are
        // held while the window is made.
        TBitmap32 image;
        {
            TBitmap pasted;
            Clipboard()->GetBitmap(pasted);
            AssignBitmapToBitmap32(pasted, image);
        }
        // The main window does not redraw while the new image window is built.
        const win32::WindowUpdateLock lock(Handle());
        auto* child = new TChildForm(this);
        try {
            TImgView32* view = child->ImgView;
            view->Bitmap().SwapPixels(image);
            view->Bitmap().SetResampler(std::make_unique<TLinearResampler>());
            view->SetScaleMode(smScale);
            child->SetCaption("Untitled Image");
            child->ClearUndo();
            child->SetUndoBase();
            FitChildToImage();
            view->Changed();
        } catch (...) {
            // No half-made window stays behind; the menus describe the window active again.
            delete child;
            if (TChildForm* active = ActiveChildForm()) {
                active->UpdateUndoMenus();
            } else {
                miUndo->SetEnabled(false);
                miRedo->SetEnabled(false);
            }
            throw;
        }
    } catch (...) {
        if (!IsOutOfMemory(std::current_exception()))
            throw;
        SayNoMemory(*this, "There is not enough memory to paste this image.");
    }
    UpdateStatusBar();
}

void TMainForm::BindClipboardCommands()
{
    EditCopy->OnExecute = [this](TObject* s) { ClickToolButtonCopy(s); };
    miCopy->OnClick = [this](TObject* s) { ClickToolButtonCopy(s); };
    EditPaste->OnExecute = [this](TObject* s) { ClickToolButtonPaste(s); };
    miPasteAsNewImage1->OnClick = [this](TObject* s) { ClickToolButtonPaste(s); };
    miNewFromClipboard->OnClick = [this](TObject* s) { miNewFromClipboardClick(s); };
}
