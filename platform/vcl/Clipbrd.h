// The clipboard object and the plain bitmap it exchanges.
//
// TBitmap is a plain 32-bit picture (blue, green, red, alpha from the lowest byte, rows from the
// top). Reading a clipboard bitmap of fewer than 32 bits per pixel, or a 32-bit one whose fourth
// bytes are all zero (the usual "unused" byte), gives opaque pixels (alpha 255).
#pragma once

#include "vcl/Graphics.h"

#include <cstdint>
#include <vector>

class TBitmap {
public:
    TBitmap() = default;
    [[nodiscard]] int Width() const { return FWidth; }
    [[nodiscard]] int Height() const { return FHeight; }
    [[nodiscard]] bool Empty() const { return FWidth == 0 || FHeight == 0; }
    // Raises ERangeError for a negative size and EOutOfMemory for one that cannot be held; new
    // pixels are 0.
    void SetSize(int AWidth, int AHeight);
    [[nodiscard]] uint32_t* ScanLine(int Y)
    {
        return FPixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(FWidth);
    }
    [[nodiscard]] const uint32_t* ScanLine(int Y) const
    {
        return FPixels.data() + static_cast<size_t>(Y) * static_cast<size_t>(FWidth);
    }
    // A new bitmap compatible with the screen holding the pixels; the caller owns it.
    [[nodiscard]] HBITMAP CreateHandle() const;
    // Reads any bitmap handle (device-dependent or DIB section) into this picture.
    void LoadFromHandle(HBITMAP Source);

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint32_t> FPixels;
};

// Raised when the clipboard cannot be opened or holds no data of the asked format.
class EClipboardException : public Exception {
public:
    using Exception::Exception;
};

class TClipboard {
public:
    TClipboard() = default;
    ~TClipboard();
    TClipboard(const TClipboard&) = delete;
    TClipboard& operator=(const TClipboard&) = delete;

    // Opens the clipboard for this program's hidden clipboard window; calls nest.
    void Open();
    void Close();
    void Clear();
    [[nodiscard]] bool HasFormat(UINT Format) const;
    // Replaces the clipboard's contents by the picture as a standard bitmap (CF_BITMAP); an empty
    // picture just empties the clipboard.
    void Assign(const TBitmap& Source);
    // Reads the standard bitmap of the clipboard; raises EClipboardException when there is none.
    void GetBitmap(TBitmap& Dest);

private:
    [[nodiscard]] HWND Window();
    HWND FWindow = nullptr;
    int FOpenRefCount = 0;
};

// The program's clipboard object, made on first use.
[[nodiscard]] TClipboard* Clipboard();
