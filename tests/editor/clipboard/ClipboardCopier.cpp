// A second program for the clipboard tests: copies DistinctPixelsImage(width, height) through the
// editor's copy, signals the event named "copied" and keeps running, its messages handled, until
// the event named "release" is set (or a minute has passed), so that the clipboard's owner window
// outlives the reading.
//
// clipboard_copier.exe <width> <height> <copied event> <release event>
// Exit code: 0 copied and released, 1 bad arguments, 2 the copy failed, 3 never released.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ImageFixtures.h"
#include "QV_ClipboardBitmap32.h"
#include "win32/WinHandles.h"

namespace {

// Waits for Event while handling this thread's messages, as the editor's loop would.
bool WaitHandlingMessages(HANDLE Event, DWORD Milliseconds)
{
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD spent = GetTickCount() - start;
        if (spent >= Milliseconds)
            return false;
        const DWORD r = MsgWaitForMultipleObjects(1, &Event, FALSE, Milliseconds - spent, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_OBJECT_0 + 1)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 1;
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const win32::KernelHandle copied(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]));
    const win32::KernelHandle release(OpenEventA(SYNCHRONIZE, FALSE, argv[4]));
    if (width <= 0 || height <= 0 || !copied || !release)
        return 1;
    try {
        CopyBitmap32ToClipboard(DistinctPixelsImage(width, height));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy failed: %s\n", e.what());
        return 2;
    }
    SetEvent(copied.get());
    return WaitHandlingMessages(release.get(), 60000) ? 0 : 3;
}
