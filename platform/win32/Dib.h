// The header of a 32-bit device-independent bitmap whose rows run from the top, the layout of every
// pixel buffer in this program (blue, green, red, alpha from the lowest byte).
#pragma once

#include <windows.h>

namespace win32 {

[[nodiscard]] inline BITMAPINFO topDownDib32(int width, int height) noexcept {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: the first row is the top one
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A DIB section of that layout for the screen, with `*bits` at its first pixel; null (and `*bits`
// null) when it cannot be made. The caller owns the bitmap.
[[nodiscard]] inline HBITMAP createTopDownDib32(int width, int height, void** bits) noexcept {
    const BITMAPINFO info = topDownDib32(width, height);
    *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    if (!bitmap) *bits = nullptr;
    return bitmap;
}

}  // namespace win32
