#include "vcl/Dialogs.h"

#include <commdlg.h>

bool TColorDialog::Execute(HWND Owner)
{
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = Owner ? Owner : GetActiveWindow();
    cc.rgbResult = ColorToRGB(Color);
    cc.lpCustColors = FCustom;
    cc.Flags = CC_RGBINIT;
    if (!ChooseColorA(&cc))
        return false;
    Color = static_cast<TColor>(cc.rgbResult);
    return true;
}

int MessageBoxFor(HWND Owner, const std::string& Text, const std::string& Caption, UINT Flags)
{
    return MessageBoxA(Owner ? Owner : GetActiveWindow(), Text.c_str(), Caption.c_str(), Flags);
}
