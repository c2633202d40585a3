// What the editor's small modal dialogs (Resize Image, Rotate Image) share: their frame and the
// placing of their controls.
#pragma once

#include "vcl/Forms.h"

// A single border without caption buttons, centred on the owner window, in the editor's font.
inline void SetDialogFrame(TForm& Dialog, const char* Name, const char* Caption)
{
    Dialog.Name = Name;
    Dialog.SetCaption(Caption);
    Dialog.SetBorderStyle(bsSingle);
    Dialog.SetBorderIcons(0);
    Dialog.SetPosition(poOwnerFormCenter);
    Dialog.Font()->SetName("Tahoma");
    Dialog.Font()->SetHeight(-11);
}

// A new control of Dialog at the given bounds, with Caption when one is given.
template <class T>
T* PlaceControl(TForm& Dialog, int Left, int Top, int Width, int Height, const char* Caption = nullptr)
{
    auto* control = new T(&Dialog);
    control->SetBounds(Left, Top, Width, Height);
    if (Caption)
        control->SetCaption(Caption);
    control->SetParent(&Dialog);
    return control;
}
