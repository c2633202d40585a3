// Common dialogs and message boxes.
#pragma once

#include "vcl/Graphics.h"

class TColorDialog : public TComponent {
public:
    explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // Starts on Color (the colour chosen last); true when the user confirmed a colour.
    bool Execute(HWND Owner = nullptr);
    TColor Color = clBlack;
private:
    COLORREF FCustom[16] = {};
};

// A message box owned by Owner (null: no owner); while it shows, no other window of the program
// takes input.
int ModalMessageBox(HWND Owner, const char* Text, const char* Caption, UINT Flags);
