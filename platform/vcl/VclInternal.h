// What the units of our class-library layer share among themselves; not for its users.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The module whose window classes and resources the layer uses (the program itself).
[[nodiscard]] HINSTANCE VclInstance();
// Registers one of the layer's own window classes once; later calls find it registered.
void VclRegisterClass(const char* Name, UINT Style);
// The window procedure of the layer's own classes and of the system controls it subclasses.
LRESULT CALLBACK VclWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) noexcept;
