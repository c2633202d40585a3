/*
 * Empties this thread's message queue by dispatching each message, then resets the application's
 * terminated state.
 */
#include "VclTestSupport.h"

#include <windows.h>

#include "vcl/Forms.h"

void DrainMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    Application->ResetTerminated();
}
