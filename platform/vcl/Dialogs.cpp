/*
 * Wraps the system colour picker and the message box, each shown while a win32::ModalScope lives.
 */
#include "vcl/Dialogs.h"

#include <commdlg.h>

#include "win32/WinHandles.h"

bool TColorDialog::Execute(HWND Owner)
{
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = Owner ? Owner : GetActiveWindow();
    cc.rgbResult = ColorToRGB(Color);
    // The sixteen custom colours live in the object, so the dialog shows them again on the next
    // Execute.
    cc.lpCustColors = FCustom;
    cc.Flags = CC_RGBINIT;
    const win32::ModalScope modal;
    if (!ChooseColorA(&cc))
        return false;
    Color = static_cast<TColor>(cc.rgbResult);
    return true;
}

int ModalMessageBox(HWND Owner, const char* Text, const char* Caption, UINT Flags)
{
    const win32::ModalScope modal;
    return MessageBoxA(Owner, Text, Caption, Flags);
}
