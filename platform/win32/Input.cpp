/*
 * Translates Win32 input into the class library's shift flags, mouse buttons and cursors. Keyboard
 * state comes from the thread's key state, where a negative GetKeyState result means the key is
 * down. Mouse messages carry their own button and Shift/Ctrl flags, so only Alt has to be read
 * from the keyboard.
 */
#include "win32/Input.h"

namespace win32 {

TShiftState keyboardShiftState() {
    TShiftState state = 0;
    if (GetKeyState(VK_SHIFT) < 0) state |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) state |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) state |= ssAlt;
    return state;
}

TShiftState mouseShiftState(WPARAM keys) {
    TShiftState state = 0;
    if (keys & MK_SHIFT) state |= ssShift;
    if (keys & MK_CONTROL) state |= ssCtrl;
    if (keys & MK_LBUTTON) state |= ssLeft;
    if (keys & MK_RBUTTON) state |= ssRight;
    if (keys & MK_MBUTTON) state |= ssMiddle;
    // MK_ flags have no Alt bit, so Alt is the key state at the moment this runs, not at the
    // moment the message was posted.
    if (GetKeyState(VK_MENU) < 0) state |= ssAlt;
    return state;
}

TMouseButton mouseButtonOf(UINT message) {
    switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        return mbRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// crArrow, crDefault and every program cursor have no case and fall through to the arrow.
HCURSOR systemCursor(TCursor cursor) {
    LPCSTR id = IDC_ARROW;
    switch (cursor) {
    case crHourGlass:
        id = IDC_WAIT;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crCross:
        id = IDC_CROSS;
        break;
    case crIBeam:
        id = IDC_IBEAM;
        break;
    default:
        break;
    }
    return LoadCursorA(nullptr, id);
}

}  // namespace win32
