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

// A message box owned by Owner (null: the active window of the program).
int MessageBoxFor(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags);
