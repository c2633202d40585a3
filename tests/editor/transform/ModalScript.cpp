/*
 * Runs scripted steps from whatever message loop is pumping, including a modal dialog's. The
 * constructor stores the script in a file-level pointer and starts a 10 ms thread timer, and each
 * tick runs the next step. Only one script can run at a time.
 */
#include "ModalScript.h"

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

namespace {
TModalScript* Running = nullptr;  // thread timers carry no context
}

TModalScript::TModalScript(std::vector<TStep> Steps) : FSteps(std::move(Steps))
{
    Running = this;
    FTimer = SetTimer(nullptr, 0, 10, Tick);
}

TModalScript::~TModalScript()
{
    if (FTimer)
        KillTimer(nullptr, FTimer);
    Running = nullptr;
}

void CALLBACK TModalScript::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    TModalScript* self = Running;
    if (!self || self->Finished())
        return;
    // The index advances before the step runs, so a tick that arrives while the step pumps
    // messages runs the next step, not the same one again.
    const size_t i = self->FNext++;
    if (self->Finished()) {
        KillTimer(nullptr, self->FTimer);
        self->FTimer = 0;
    }
    self->FSteps[i]();
}

void TypeInto(TEdit* Edit, const std::string& Text)
{
    SendMessageA(Edit->Handle(), EM_SETSEL, 0, -1);
    for (char c : Text)
        SendMessageA(Edit->Handle(), WM_CHAR, static_cast<unsigned char>(c), 1);
}

void ClickOn(TControl* Control)
{
    SendMessageA(Control->Handle(), BM_CLICK, 0, 0);
}

std::string WindowText(TControl* Control)
{
    char text[256] = {};
    GetWindowTextA(Control->Handle(), text, sizeof text);
    return text;
}
