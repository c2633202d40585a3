/*
 * Turns a TColor into an RGB value and builds a font's GDI handle from its name, height and style.
 */
#include "vcl/Graphics.h"

COLORREF ColorToRGB(TColor Color)
{
    // A system colour keeps its COLOR_xxx index in the low byte, so clBtnFace asks GetSysColor for
    // COLOR_BTNFACE.
    if (Color & clSystemColor)
        return GetSysColor(Color & 0xFF);
    return static_cast<COLORREF>(Color);
}

HFONT TFont::Handle()
{
    if (!FHandle) {
        FHandle.reset(CreateFontA(FHeight, 0, 0, 0, (FStyle & fsBold) ? FW_BOLD : FW_NORMAL,
                                  (FStyle & fsItalic) ? TRUE : FALSE, (FStyle & fsUnderline) ? TRUE : FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_DONTCARE, FName.c_str()));
    }
    return FHandle.get();
}
