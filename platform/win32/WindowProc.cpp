#include "win32/WindowProc.h"

#include <atomic>
#include <exception>

namespace win32 {

namespace {

// The application's one registration; read on every thread that runs a window.
std::atomic<ExceptionHandler> g_exceptionHandler{nullptr};

void showInBox(HWND window) {
    const char* text = "Unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    MessageBoxA(window ? GetAncestor(window, GA_ROOT) : nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

}  // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler) noexcept {
    return g_exceptionHandler.exchange(handler);
}

void reportException(HWND window, void* sender) noexcept {
    try {
        if (const ExceptionHandler handler = g_exceptionHandler.load())
            handler(sender);
        else
            showInBox(window);
    } catch (...) {
        // A report that fails has nowhere left to go.
    }
}

}  // namespace win32
