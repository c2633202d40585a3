// Copying a 32-bit image to the Windows clipboard: the standard bitmap that every program can
// paste, plus the registered format "G32 Bitmap32 Alpha Channel" that keeps the alpha channel the
// standard bitmap loses. The alpha block is N (pixel count, 32-bit little-endian) followed by one
// alpha byte per pixel, rows from the top, each row left to right. Knows nothing of windows.
#pragma once

#include <cstdint>

#include "gr32/GR32.h"
#include "vcl/Clipbrd.h"

// Name of the registered alpha format.
inline constexpr const char* AlphaClipboardFormatName = "G32 Bitmap32 Alpha Channel";

// Raises Exception with the system's text for the last error code; does nothing when it is 0.
void RaiseLastError();
// The identifier of the alpha format, registered at the first call that succeeds.
[[nodiscard]] uint16_t AlphaClipboardFormat();
// True when the clipboard holds the standard bitmap format.
[[nodiscard]] bool ClipboardHasBitmap();
// Puts Source on the clipboard as the standard bitmap and as the alpha block beside it.
void CopyBitmap32ToClipboard(const TBitmap32& Source);

// Conversions between the plain bitmap of the clipboard object and the 32-bit image.
void AssignBitmap32ToBitmap(const TBitmap32& Source, TBitmap& Dest);
void AssignBitmapToBitmap32(const TBitmap& Source, TBitmap32& Dest);
