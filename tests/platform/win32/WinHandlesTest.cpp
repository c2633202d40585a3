// The handle wrappers release what they hold exactly once: at scope end, also when the scope is
// left by an exception, and never from a moved-from wrapper.
#include "win32/WinHandles.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A plain top-level window, shown, destroyed with the fixture.
class Win32HandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "Win32HandlesTestWindow";
        // A second registration in the same process fails because the class already exists. The
        // result is ignored, so later tests reuse the class.
        RegisterClassA(&wc);
        Window = CreateWindowA(wc.lpszClassName, "handles", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150,
                               nullptr, nullptr, wc.hInstance, nullptr);
        // A failed assertion here ends the test, but TearDown still runs and skips a null Window.
        ASSERT_NE(Window, nullptr);
        // This paints right away, so the window starts each test with its update region already
        // handled.
        UpdateWindow(Window);
    }
    void TearDown() override {
        if (Window) DestroyWindow(Window);
    }

    // Whether a DC of the window's cache has been released: a released one refuses drawing calls.
    [[nodiscard]] static bool DcReleased(HDC dc) {
        // SaveDC returns 0 when the handle no longer names a usable DC. Otherwise the saved state
        // is restored, so the probe changes nothing.
        const int saved = SaveDC(dc);
        if (saved == 0) return true;
        RestoreDC(dc, saved);
        return false;
    }

    HWND Window = nullptr;
};

// GetObjectType returns 0 for a handle that names no GDI object.
bool GdiObjectGone(HGDIOBJ object) { return GetObjectType(object) == 0; }

// ---- the wrappers closed by one call ---------------------------------------------------------------

// For each wrapper: it holds what `make` opened, a moved-from wrapper is empty, and the handle is
// released once, at the end of the wrapper it moved to.
struct OwnerCase {
    const char* Name;
    // Run reports through three out-flags. The loop in the test checks them under the case's name.
    std::function<void(bool& held, bool& movedEmpty, bool& released)> Run;
};

template <class Owner>
OwnerCase Case(const char* name, std::function<Owner()> make,
               std::function<bool(typename Owner::Handle)> released) {
    return {name, [make, released](bool& held, bool& movedEmpty, bool& gone) {
                // The raw handle is kept outside the scope, so it can still be probed after every
                // wrapper is destroyed.
                typename Owner::Handle handle{};
                {
                    Owner source = make();
                    held = static_cast<bool>(source);
                    handle = source.get();
                    // Ownership moves twice, once by construction and once by assignment. Both
                    // moved-from wrappers must then test false, and the last one must hold the
                    // original handle.
                    Owner target(std::move(source));
                    Owner assigned;
                    assigned = std::move(target);
                    movedEmpty = !source && !target && assigned.get() == handle;
                    // This probe runs while assigned still holds the handle, so it must report not
                    // released.
                    gone = released(handle);
                    EXPECT_FALSE(gone) << "released while still held";
                }
                // At this point source, target and assigned have all been destroyed, and only
                // assigned held anything. So this probe checks the single release.
                gone = released(handle);
            }};
}

TEST(Win32Owners, ReleaseOnceAndMoveLeavesTheSourceEmpty) {
    TTempFolder folder;
    folder.File("a.txt");
    // The pattern matches the a.txt just created, so FindFirstFileA has an entry to find.
    const std::string pattern = folder / "*";
    const OwnerCase cases[] = {
        Case<win32::FindHandle>(
            "find handle",
            [&pattern] {
                WIN32_FIND_DATAA entry;
                return win32::FindHandle(FindFirstFileA(pattern.c_str(), &entry));
            },
            [](HANDLE find) {
                WIN32_FIND_DATAA entry;
                SetLastError(0);
                // The error code is cleared first so that a stale one cannot count. A closed find
                // handle makes FindNextFileA fail with ERROR_INVALID_HANDLE.
                return !FindNextFileA(find, &entry) && GetLastError() == ERROR_INVALID_HANDLE;
            }),
        Case<win32::Module>(
            "module", [] { return win32::Module(LoadLibraryA("msimg32.dll")); },
            [](HMODULE) { return GetModuleHandleA("msimg32.dll") == nullptr; }),
        Case<win32::RegKey>(
            "registry key",
            [] {
                win32::RegKey key;
                win32::openKey(key, HKEY_CURRENT_USER, "Software", KEY_READ);
                return key;
            },
            [](HKEY key) {
                // A closed key makes this query return ERROR_INVALID_HANDLE.
                return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr) == ERROR_INVALID_HANDLE;
            }),
        Case<win32::MemoryDC>(
            "memory DC", [] { return win32::MemoryDC(nullptr); }, [](HDC dc) { return GdiObjectGone(dc); }),
        Case<win32::Pen>(
            "pen", [] { return win32::Pen(CreatePen(PS_SOLID, 1, RGB(1, 2, 3))); },
            [](HPEN pen) { return GdiObjectGone(pen); }),
        Case<win32::Bitmap>(
            "bitmap", [] { return win32::Bitmap(CreateBitmap(4, 4, 1, 32, nullptr)); },
            [](HBITMAP bitmap) { return GdiObjectGone(bitmap); }),
        Case<win32::Menu>(
            "menu", [] { return win32::Menu(CreatePopupMenu()); }, [](HMENU menu) { return !IsMenu(menu); }),
    };
    // The module case judges release by the library no longer being loaded. That only holds if
    // nothing else loaded it. Building the cases above loads nothing, because make runs only
    // inside Run.
    ASSERT_EQ(GetModuleHandleA("msimg32.dll"), nullptr)
        << "the module case needs a library nothing else loads";
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool held = false, movedEmpty = false, released = false;
        c.Run(held, movedEmpty, released);
        EXPECT_TRUE(held);
        EXPECT_TRUE(movedEmpty);
        EXPECT_TRUE(released);
    }
}

TEST(Win32Owners, ResetReleasesTheOldHandleAndReleaseGivesItUp) {
    win32::Pen pen(CreatePen(PS_SOLID, 1, 0));
    const HPEN first = pen.get();
    pen.reset(CreatePen(PS_SOLID, 2, 0));
    // reset deletes the pen it held before taking the new one.
    EXPECT_TRUE(GdiObjectGone(first));
    // release hands ownership back, so the wrapper ends empty and this test deletes the pen
    // itself.
    const HPEN second = pen.release();
    EXPECT_FALSE(pen);
    EXPECT_FALSE(GdiObjectGone(second));
    DeleteObject(second);
}

// ---- device contexts and drawing state ---------------------------------------------------------------

TEST_F(Win32HandlesTest, WindowDcIsReleasedOnceAfterAMove) {
    // Both constructors are covered: the client-area DC and the whole-window DC.
    for (const bool wholeWindow : {false, true}) {
        SCOPED_TRACE(wholeWindow ? "whole window" : "client area");
        HDC dc = nullptr;
        {
            win32::WindowDC source = wholeWindow ? win32::WindowDC(Window, win32::WindowDC::WholeWindow{})
                                                 : win32::WindowDC(Window);
            dc = source.get();
            ASSERT_NE(dc, nullptr);
            // While the wrapper holds the DC, the DC still accepts drawing calls.
            EXPECT_FALSE(DcReleased(dc));
            std::optional<win32::WindowDC> target(std::move(source));
            EXPECT_FALSE(source);
            EXPECT_EQ(target->get(), dc);
            EXPECT_FALSE(DcReleased(dc));
        }
        // Both wrappers are gone by now. The DC must be released, and only the wrapper that
        // received it did so.
        EXPECT_TRUE(DcReleased(dc));
    }
}

TEST_F(Win32HandlesTest, PaintScopeEndsThePaintWhenTheDrawingThrows) {
    // The whole window is invalidated so that BeginPaint has an update region to validate.
    InvalidateRect(Window, nullptr, TRUE);
    HDC painted = nullptr;
    EXPECT_THROW(
        {
            win32::PaintScope paint(Window);
            painted = paint.dc();
            ASSERT_NE(painted, nullptr);
            EXPECT_FALSE(DcReleased(painted));
            throw std::runtime_error("drawing failed");
        },
        std::runtime_error);
    EXPECT_TRUE(DcReleased(painted));
    // An empty update region shows that EndPaint ran even though the scope was left by the
    // exception.
    EXPECT_FALSE(GetUpdateRect(Window, nullptr, FALSE));
}

TEST_F(Win32HandlesTest, SelectedObjectPutsThePreviousObjectBack) {
    win32::MemoryDC dc(nullptr);
    // This is the pen a fresh memory DC starts with, which the selection must put back.
    const HGDIOBJ original = GetCurrentObject(dc.get(), OBJ_PEN);
    const win32::Pen pen(CreatePen(PS_SOLID, 3, RGB(9, 8, 7)));
    {
        win32::SelectedObject source(dc.get(), pen.get());
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());
        { const win32::SelectedObject target(std::move(source)); }
        // Destroying target at the end of its braces reselected the original pen.
        EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), original);
        SelectObject(dc.get(), pen.get());
    }
    // The moved-from one restores nothing: the pen selected after the move stays.
    EXPECT_EQ(GetCurrentObject(dc.get(), OBJ_PEN), pen.get());
    // The original pen is put back before the pen wrapper is destroyed, since GDI will not delete
    // a pen still selected into a DC.
    SelectObject(dc.get(), original);
}

// ---- scoped window and process state -----------------------------------------------------------------

TEST_F(Win32HandlesTest, RedrawLockTurnsDrawingBackOnAndInvalidates) {
    // The update region is emptied first, so a non-empty one at the end can only come from the
    // lock.
    ValidateRect(Window, nullptr);
    {
        std::optional<win32::RedrawLock> source(std::in_place, Window);
        // While drawing is off, the window reports itself not visible. That is how this test sees
        // the lock at work.
        EXPECT_FALSE(IsWindowVisible(Window));
        const win32::RedrawLock target(std::move(*source));
        source.reset();
        EXPECT_FALSE(IsWindowVisible(Window)) << "a moved-from lock turned drawing back on";
    }
    EXPECT_TRUE(IsWindowVisible(Window));
    EXPECT_TRUE(GetUpdateRect(Window, nullptr, FALSE));
}

TEST_F(Win32HandlesTest, WindowUpdateLockIsFreedAtScopeEnd) {
    {
        std::optional<win32::WindowUpdateLock> source(std::in_place, Window);
        const win32::WindowUpdateLock target(std::move(*source));
        source.reset();
        // Only one window can hold the update lock at a time. A failed second lock therefore shows
        // target still holds it.
        EXPECT_FALSE(LockWindowUpdate(Window)) << "a moved-from lock freed the system's lock";
    }
    EXPECT_TRUE(LockWindowUpdate(Window));
    // This frees the lock just taken, so that nothing stays locked after the test.
    LockWindowUpdate(nullptr);
}

TEST(Win32State, ErrorModeScopeRestoresThePreviousModeOnce) {
    const UINT before = GetErrorMode();
    // XOR flips exactly one flag, so inside always differs from before, whatever the starting
    // mode.
    const UINT inside = before ^ SEM_NOOPENFILEERRORBOX;
    {
        std::optional<win32::ErrorModeScope> source(std::in_place, inside);
        const win32::ErrorModeScope target(std::move(*source));
        source.reset();
        EXPECT_EQ(GetErrorMode(), inside);
    }
    EXPECT_EQ(GetErrorMode(), before);
}

TEST(Win32State, ScopeExitRunsOnceUnlessDismissed) {
    int runs = 0;
    EXPECT_THROW(
        {
            win32::ScopeExit cleanup([&runs]() noexcept { ++runs; });
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 1);
    {
        win32::ScopeExit source([&runs]() noexcept { ++runs; });
        // After the move only target runs the action, which is why runs goes from 1 to 2 and not
        // to 3.
        const auto target(std::move(source));
    }
    EXPECT_EQ(runs, 2);
    {
        win32::ScopeExit cleanup([&runs]() noexcept { ++runs; });
        cleanup.dismiss();
    }
    EXPECT_EQ(runs, 2);
}

// ---- searches and registry keys ------------------------------------------------------------------------

TEST(Win32Search, ForEachFoundVisitsEveryEntryAndReportsAMissingFolder) {
    TTempFolder folder;
    // Two of the three files match "*.8bf".
    for (const char* name : {"one.8bf", "two.8bf", "three.txt"}) folder.File(name);
    std::vector<std::string> names;
    EXPECT_TRUE(win32::forEachFound((folder / "*.8bf").c_str(), [&names](const WIN32_FIND_DATAA& entry) {
        names.push_back(entry.cFileName);
    }));
    // Find order is not guaranteed, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.8bf", "two.8bf"}));
    bool visited = false;
    // For a folder that does not exist, forEachFound returns false and calls the visitor for
    // nothing.
    EXPECT_FALSE(win32::forEachFound((folder / "missing\\*").c_str(),
                                     [&visited](const WIN32_FIND_DATAA&) { visited = true; }));
    EXPECT_FALSE(visited);
}

TEST(Win32Registry, CreateThenOpenAndAFailedOpenHoldsNothing) {
    // The process id keeps concurrent test runs from using the same key.
    const std::string name = "Software\\Win32HandlesTest" + std::to_string(GetCurrentProcessId());
    win32::RegKey key;
    DWORD disposition = 0;
    ASSERT_EQ(win32::createKey(key, HKEY_CURRENT_USER, name.c_str(), KEY_ALL_ACCESS, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_TRUE(key);
    EXPECT_EQ(win32::openKey(key, HKEY_CURRENT_USER, name.c_str(), KEY_READ), ERROR_SUCCESS);
    EXPECT_TRUE(key);
    EXPECT_EQ(win32::openKey(key, HKEY_CURRENT_USER, (name + "\\missing").c_str(), KEY_READ),
              ERROR_FILE_NOT_FOUND);
    // The failed open leaves the wrapper empty instead of keeping the key it held before.
    EXPECT_FALSE(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, name.c_str()), ERROR_SUCCESS);
}

}  // namespace
