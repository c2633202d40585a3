// Keyboard and mouse state as the window messages carry it, and the system cursors by number. The
// class library above and the image view beside it both read input through these. The types keep the
// class library's names: they are its input vocabulary, which both layers above hand to their events.
#pragma once

#include <windows.h>

// Modifier keys and mouse buttons held during an input event.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64
};
using TShiftState = unsigned;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// 0 is the default cursor; negative numbers are the system cursors; positive numbers are the
// program's own cursors, which the program keeps itself.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

namespace win32 {

// The shift state of the keyboard right now (thread key state).
[[nodiscard]] TShiftState keyboardShiftState();
// The shift state of a mouse message from its key flags (MK_xxx); Alt is not among them, so it is
// read from the keyboard.
[[nodiscard]] TShiftState mouseShiftState(WPARAM keys);
// The button of a button message (down, up or double click); left for any other message.
[[nodiscard]] TMouseButton mouseButtonOf(UINT message);
// The system cursor of a cursor number; the arrow for the default, a program cursor or an unknown one.
[[nodiscard]] HCURSOR systemCursor(TCursor cursor);

}  // namespace win32
