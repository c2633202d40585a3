// Quarter-turn rotations and mirroring of 32-bit bitmaps and byte maps.
//
// Pixel (x, y) of a W x H source goes to:
//   Rotate90  (clockwise)          H x W   (H - 1 - y, x)
//   Rotate180                      W x H   (W - 1 - x, H - 1 - y)
//   Rotate270 (counter-clockwise)  H x W   (y, W - 1 - x)
//   FlipVert  (upside down)        W x H   (x, H - 1 - y)      in place
//   FlipHorz  (left to right)      W x H   (W - 1 - x, y)      in place
// Every pixel is copied whole; nothing is interpolated. Dst takes the result size; Dst may be the
// source itself (the result is then built aside first).
#pragma once

#include "gr32/GR32.h"

void Rotate90(const TBitmap32& Src, TBitmap32& Dst);
void Rotate180(const TBitmap32& Src, TBitmap32& Dst);
void Rotate270(const TBitmap32& Src, TBitmap32& Dst);
void FlipHorz(TBitmap32& Bitmap);
void FlipVert(TBitmap32& Bitmap);
// Clockwise by Angle degrees, a multiple of 90 (negative turns the other way; 0 copies).
// Any other angle raises ERangeError and leaves Dst as it was.
void RotateBy(const TBitmap32& Src, TBitmap32& Dst, int Angle);

void Rotate90(const TByteMap& Src, TByteMap& Dst);
void Rotate180(const TByteMap& Src, TByteMap& Dst);
void Rotate270(const TByteMap& Src, TByteMap& Dst);
void FlipHorz(TByteMap& Map);
void FlipVert(TByteMap& Map);
