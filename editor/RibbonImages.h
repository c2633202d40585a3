// The ribbon's pictures, drawn by the program itself: the 32 x 32 button images and the round
// button's picture.
#pragma once

#include <cstdint>

#include "vcl/Graphics.h"

// Image indexes: 0 Open, 1 Save As, 2 Undo, 3 Redo, 4 Copy, 5 Paste, 6 Zoom In, 7 Zoom Out,
// 8 Resize, 9 Filters, 10 Help, 11 Rotate.
inline constexpr int RibbonImageCount = 12;

// Paints image Index into 32 x 32 top-down BGRA pixels (straight alpha; transparent background).
void PaintRibbonImage(int Index, uint32_t* Pixels);

// The round button's picture: a Size x Size 32-bit DIB section with premultiplied alpha.
[[nodiscard]] win32::Bitmap OrbPicture(int Size);
