// Colours, fonts, cursors and owning wrappers for GDI and USER handles.
#pragma once

#include "vcl/Classes.h"

#include <memory>
#include <type_traits>

// ---- RAII for handles -------------------------------------------------------------------------
struct GdiObjectDeleter {
    void operator()(void* h) const noexcept
    {
        if (h)
            DeleteObject(static_cast<HGDIOBJ>(h));
    }
};
template <class H>
using UniqueGdi = std::unique_ptr<std::remove_pointer_t<H>, GdiObjectDeleter>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniquePen = UniqueGdi<HPEN>;

struct MenuDeleter {
    void operator()(HMENU h) const noexcept
    {
        if (h)
            DestroyMenu(h);
    }
};
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

// A screen device context for the lifetime of the object.
class TScreenDC {
public:
    TScreenDC() : FDC(GetDC(nullptr)) {}
    ~TScreenDC() { ReleaseDC(nullptr, FDC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    [[nodiscard]] HDC Handle() const { return FDC; }
private:
    HDC FDC;
};

// Selects an object into a DC and puts the previous one back.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ obj) : FDC(dc), FOld(SelectObject(dc, obj)) {}
    ~TSelectObject() { SelectObject(FDC, FOld); }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;
private:
    HDC FDC;
    HGDIOBJ FOld;
};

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
    UniqueFont FHandle;
};

// Cursors (TCursor) are numbers, with the shift state in win32/Input.h; the program's own ones are
// registered in Screen->Cursors.
