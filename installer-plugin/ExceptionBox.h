#pragma once
// The one place where Tarnwick reports a caught exception to the user.
//
// Call showExceptionBox from inside a catch (...) block. It rethrows the
// exception in flight to classify it:
//   - a thrown character string or a TextError: its text, unchanged;
//   - a standard exception: its what();
//   - anything else: "Unknown exception type".
// The box has only an OK button, no icon, and the caption "C++ Exception: "
// followed by the operation's name. Most boxes have no owner window; an
// operation that works for the installer's window passes that window.

#include <string>
#include <windows.h>

// Text of the exception currently being handled, classified as above.
// Must be called inside a catch block.
[[nodiscard]] std::string currentExceptionText() noexcept;

// Shows the box for the exception currently being handled. Never throws.
void showExceptionBox(const char* operation, HWND owner = nullptr) noexcept;
