// Colours, fonts and cursors. The owners of GDI and USER handles are the ones in win32/WinHandles.h.
#pragma once

#include "vcl/Classes.h"
#include "win32/WinHandles.h"

#include <utility>

// ---- colours ----------------------------------------------------------------------------------
// 0x00BBGGRR, or a system colour: the high bit set and the COLOR_xxx index in the low byte.
using TColor = int32_t;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clAppWorkSpace = clSystemColor | COLOR_APPWORKSPACE;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
[[nodiscard]] COLORREF ColorToRGB(TColor Color);

// ---- fonts ------------------------------------------------------------------------------------
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

// Name, height (negative: character height in pixels, positive: cell height) and style.
// The HFONT is made on first use and remade after a change.
class TFont {
public:
    TFont() = default;
    TFont(std::string name, int height) : FName(std::move(name)), FHeight(height) {}
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    [[nodiscard]] const std::string& Name() const { return FName; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] unsigned Style() const { return FStyle; }
    void SetName(const std::string& v)
    {
        FName = v;
        FHandle.reset();
    }
    void SetHeight(int v)
    {
        FHeight = v;
        FHandle.reset();
    }
    void SetStyle(unsigned v)
    {
        FStyle = v;
        FHandle.reset();
    }
    void Assign(const TFont& src)
    {
        FName = src.FName;
        FHeight = src.FHeight;
        FStyle = src.FStyle;
        FHandle.reset();
    }
    [[nodiscard]] HFONT Handle();

private:
    std::string FName = "Tahoma";
    int FHeight = -11;
    unsigned FStyle = 0;
    win32::Font FHandle;
};

// Cursors (TCursor) are numbers, with the shift state in win32/Input.h; the program's own ones are
// registered in Screen->Cursors.
