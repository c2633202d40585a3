// Owning wrappers for Win32 handles and scoped state. Each one releases in a noexcept destructor,
// is move-only, and a moved-from wrapper holds nothing. Built on <windows.h> alone so that every
// layer, and the installer plug-in, can use them.
#pragma once

#include <windows.h>

#include "ScopeExit.h"  // ScopeExit, for any other clean-up

#include <type_traits>
#include <utility>
#include <vector>

namespace win32 {

// ---- handles closed by one call -----------------------------------------------------------------

// Owns one handle of the kind Traits describes: Traits::empty() is the value that holds nothing and
// Traits::close(h) releases a held one.
template <class Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    [[nodiscard]] Handle get() const noexcept { return handle_; }
    [[nodiscard]] explicit operator bool() const noexcept { return handle_ != Traits::empty(); }
    // Gives the handle up without releasing it.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::empty()); }
    void reset(Handle handle = Traits::empty()) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::empty()) Traits::close(old);
    }

private:
    Handle handle_ = Traits::empty();
};

// A handle that is nullptr when empty, released by one call.
template <class H, auto Close>
struct NullableTraits {
    using Handle = H;
    static Handle empty() noexcept { return nullptr; }
    static void close(Handle handle) noexcept { Close(handle); }
};
struct FindTraits {
    using Handle = HANDLE;
    static Handle empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Handle handle) noexcept { FindClose(handle); }
};

// A search of FindFirstFile, closed with FindClose.
using FindHandle = UniqueHandle<FindTraits>;
// A library of LoadLibrary, freed with FreeLibrary.
using Module = UniqueHandle<NullableTraits<HMODULE, &FreeLibrary>>;
// An open registry key, closed with RegCloseKey (see openKey and createKey).
using RegKey = UniqueHandle<NullableTraits<HKEY, &RegCloseKey>>;
// A GDI object (pen, brush, font, bitmap, region), deleted with DeleteObject. Deselect it first:
// declare it before the SelectedObject that selects it.
template <class H>
using GdiObject = UniqueHandle<NullableTraits<H, &DeleteObject>>;
using Pen = GdiObject<HPEN>;
using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Region = GdiObject<HRGN>;
// A menu or menu bar, destroyed with DestroyMenu together with the sub-menus still attached to it.
using Menu = UniqueHandle<NullableTraits<HMENU, &DestroyMenu>>;
// A kernel object (event, process, thread), closed with CloseHandle.
using KernelHandle = UniqueHandle<NullableTraits<HANDLE, &CloseHandle>>;

// A memory device context compatible with another one (nullptr: with the screen), deleted with DeleteDC.
class MemoryDC : public UniqueHandle<NullableTraits<HDC, &DeleteDC>> {
public:
    MemoryDC() noexcept = default;
    explicit MemoryDC(HDC compatibleWith) noexcept : UniqueHandle(CreateCompatibleDC(compatibleWith)) {}
};

// Calls visit(entry) with each entry the search for `pattern` finds, the search closed however it
// ends. False when the search does not open (nothing matches, or the folder cannot be read).
template <class Visit>
bool forEachFound(const char* pattern, Visit&& visit) {
    WIN32_FIND_DATAA entry{};
    const FindHandle find(FindFirstFileA(pattern, &entry));
    if (!find) return false;
    do {
        visit(static_cast<const WIN32_FIND_DATAA&>(entry));
    } while (FindNextFileA(find.get(), &entry));
    return true;
}

// Opens `subKey` below `parent` into `key`; the registry's result. `key` holds nothing when it fails.
inline LONG openKey(RegKey& key, HKEY parent, const char* subKey, REGSAM access) noexcept {
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(parent, subKey, 0, access, &opened);
    key.reset(result == ERROR_SUCCESS ? opened : nullptr);
    return result;
}

// Opens `subKey` below `parent` into `key`, creating it when missing; the registry's result.
inline LONG createKey(RegKey& key, HKEY parent, const char* subKey, REGSAM access,
                      DWORD* disposition = nullptr) noexcept {
    HKEY opened = nullptr;
    const LONG result = RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                                        &opened, disposition);
    key.reset(result == ERROR_SUCCESS ? opened : nullptr);
    return result;
}

// ---- device contexts and drawing state -----------------------------------------------------------

// The device context of a window's client area (nullptr: of the screen), released with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    // The DC of the whole window, its frame and scroll bars included (GetWindowDC).
    struct WholeWindow {};
    WindowDC(HWND window, WholeWindow) noexcept : window_(window), dc_(GetWindowDC(window)) {}
    WindowDC(WindowDC&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDC& operator=(WindowDC&&) = delete;
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }

    [[nodiscard]] HDC get() const noexcept { return dc_; }
    [[nodiscard]] explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// A WM_PAINT drawing: BeginPaint now, EndPaint at scope end, also when the drawing throws.
class PaintScope {
public:
    explicit PaintScope(HWND window) noexcept : window_(window) { BeginPaint(window, &paint_); }
    PaintScope(PaintScope&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), paint_(other.paint_) {}
    PaintScope& operator=(PaintScope&&) = delete;
    ~PaintScope() {
        if (window_) EndPaint(window_, &paint_);
    }

    [[nodiscard]] HDC dc() const noexcept { return window_ ? paint_.hdc : nullptr; }
    // The area to draw and whether the background needs erasing.
    [[nodiscard]] const PAINTSTRUCT& paint() const noexcept { return paint_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
};

// Selects an object into a device context and selects the previous one back at scope end.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&&) = delete;
    ~SelectedObject() {
        if (dc_ && previous_) SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// ---- scoped window and process state -------------------------------------------------------------

// Stops a window from redrawing (WM_SETREDRAW off); at scope end turns drawing back on and
// invalidates the window and its children so the changes made meanwhile appear.
class RedrawLock {
public:
    explicit RedrawLock(HWND window) noexcept : window_(window) {
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    }
    RedrawLock(RedrawLock&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
    RedrawLock& operator=(RedrawLock&&) = delete;
    ~RedrawLock() {
        if (!window_) return;
        SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

private:
    HWND window_;
};

// Holds the system's one window-update lock (LockWindowUpdate) on a window and frees it at scope end;
// the window is drawn again as a whole then.
class WindowUpdateLock {
public:
    explicit WindowUpdateLock(HWND window) noexcept : held_(true) { LockWindowUpdate(window); }
    WindowUpdateLock(WindowUpdateLock&& other) noexcept : held_(std::exchange(other.held_, false)) {}
    WindowUpdateLock& operator=(WindowUpdateLock&&) = delete;
    ~WindowUpdateLock() {
        if (held_) LockWindowUpdate(nullptr);
    }

private:
    bool held_;
};

// Sets the process error mode (SetErrorMode) and puts the previous one back at scope end.
class ErrorModeScope {
public:
    explicit ErrorModeScope(UINT mode) noexcept : previous_(SetErrorMode(mode)), held_(true) {}
    ErrorModeScope(ErrorModeScope&& other) noexcept
        : previous_(other.previous_), held_(std::exchange(other.held_, false)) {}
    ErrorModeScope& operator=(ErrorModeScope&&) = delete;
    ~ErrorModeScope() {
        if (held_) SetErrorMode(previous_);
    }

private:
    UINT previous_;
    bool held_;
};

// While a modal box or dialog of the program shows, nothing else of it may take input: the scope
// disables every other visible, enabled top-level window of the calling thread (owned tool windows
// included). At scope end it enables exactly those windows again and gives the activation back to
// the window that had it. Scopes nest. Out of memory it disables nothing, so that a box still shows
// (the system keeps disabling the box's owner).
class ModalScope {
public:
    // Modal: the box's own window when it exists already, kept enabled.
    explicit ModalScope(HWND modal = nullptr) noexcept : active_(GetActiveWindow()) {
        Collected found{modal, &windows_, false};
        EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&found));
        if (found.failed) windows_.clear();
        for (HWND w : windows_) EnableWindow(w, FALSE);
    }
    ModalScope(ModalScope&& other) noexcept
        : active_(std::exchange(other.active_, nullptr)), windows_(std::exchange(other.windows_, {})) {}
    ModalScope& operator=(ModalScope&&) = delete;
    ~ModalScope() {
        for (HWND w : windows_)
            if (IsWindow(w)) EnableWindow(w, TRUE);
        if (active_ && IsWindow(active_) && IsWindowVisible(active_) && IsWindowEnabled(active_))
            SetActiveWindow(active_);
    }

private:
    struct Collected {
        HWND modal;
        std::vector<HWND>* windows;
        bool failed;
    };
    static BOOL CALLBACK collect(HWND window, LPARAM param) noexcept {
        auto* c = reinterpret_cast<Collected*>(param);
        if (window == c->modal || !IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
        try {
            c->windows->push_back(window);
        } catch (...) {
            c->failed = true;
            return FALSE;
        }
        return TRUE;
    }
    HWND active_;
    std::vector<HWND> windows_;
};

}  // namespace win32
