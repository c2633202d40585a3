// The one guard between the system's window procedures and our code: nothing may cross a system
// frame, so every message that our objects handle runs through runMessage, and whatever it raises
// goes to one handler. The application registers that handler; without one the error shows in a
// message box over the window.
#pragma once

#include <windows.h>

namespace win32 {

// Called inside the catch block (it may rethrow to look at the exception); `sender` is the object
// the window procedure ran for, as the procedure passed it. It must not throw; if it does, that is
// dropped.
using ExceptionHandler = void (*)(void* sender);

// Registers the handler (nullptr: none) and returns the one registered before.
ExceptionHandler setExceptionHandler(ExceptionHandler handler) noexcept;

// Reports the exception in flight (call only from a catch block) to the handler.
void reportException(HWND window, void* sender) noexcept;

// Runs `handle` (returning the message's result) for `sender`, the object behind `window`. An
// exception leaving it is reported and the message returns `failed`.
template <class Handle>
LRESULT runMessage(HWND window, void* sender, Handle&& handle, LRESULT failed = 0) noexcept {
    try {
        return handle();
    } catch (...) {
        reportException(window, sender);
        return failed;
    }
}

}  // namespace win32
