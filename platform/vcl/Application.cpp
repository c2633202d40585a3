/*
 * Runs the program's message loop and reports its errors. The global Application registers itself
 * for exceptions that leave a window procedure. Initialize should come first: it installs the
 * last-chance fault filter and terminate handler and fills Arguments. Run shows the main form and
 * calls HandleMessage until a quit message sets FTerminated. ProcessMessage lets main-form
 * shortcuts, a key-previewing form and MDI accelerators take a key before it is translated and
 * dispatched.
 */
#include "vcl/Forms.h"
#include "vcl/Dialogs.h"
#include "vcl/VclInternal.h"
#include "win32/WindowProc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Made before main runs, so its constructor registers the window-procedure exception handler
// before any window exists.
TApplication* Application = new TApplication;

namespace {

// Where an exception that leaves the window procedure of any layer is reported.
void ReportToApplication(void* Sender)
{
    if (Application)
        Application->HandleException(static_cast<TObject*>(Sender));
}

}  // namespace

TApplication::TApplication() : TComponent(nullptr)
{
    win32::setExceptionHandler(ReportToApplication);
}

TApplication::~TApplication()
{
    // Only the global instance unregisters, so destroying another TApplication leaves the global
    // one's handler in place.
    if (Application == this)
        win32::setExceptionHandler(nullptr);
}

HINSTANCE TApplication::Instance() const
{
    return VclInstance();
}

// Takes no memory, so that the boxes below still show when memory is short.
static const char* SafeTitle()
{
    return Application && !Application->Title().empty() ? Application->Title().c_str() : "Error";
}

static LONG WINAPI LastChanceFilter(EXCEPTION_POINTERS* Info)
{
    const EXCEPTION_RECORD* rec = Info ? Info->ExceptionRecord : nullptr;
    char text[256];
    std::snprintf(text, sizeof text,
                  "The program met a fault it could not handle and must close.\r\n\r\nException %08lX at address %p.",
                  rec ? static_cast<unsigned long>(rec->ExceptionCode) : 0ul, rec ? rec->ExceptionAddress : nullptr);
    MessageBoxA(nullptr, text, SafeTitle(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    // Marks the fault as handled, so the process ends once the box is closed.
    return EXCEPTION_EXECUTE_HANDLER;
}

static void LastChanceTerminate()
{
    std::string message = "The program met an error it could not handle and must close.";
    // Only a std::exception adds its text; any other thrown value, or none in flight, gets the
    // plain message.
    if (auto e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            message += "\r\n\r\n";
            message += x.what();
        } catch (...) {
        }
    }
    MessageBoxA(nullptr, message.c_str(), SafeTitle(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    // Ends at once with code 3, running no destructors or exit handlers, since a terminate handler
    // must not return.
    std::_Exit(3);
}

void TApplication::Initialize()
{
    SetUnhandledExceptionFilter(LastChanceFilter);
    std::set_terminate(LastChanceTerminate);
    std::vector<std::string> all = SplitCommandLine(GetCommandLineA());
    // Drops the program name: for prog.exe a b, Arguments holds a and b; an empty split leaves it
    // empty.
    Arguments.assign(all.size() > 1 ? all.begin() + 1 : all.end(), all.end());
}

void TApplication::SetTitle(const std::string& v)
{
    FTitle = v;
}

std::string TApplication::ParamStr(int Index) const
{
    if (Index == 0) {
        char path[MAX_PATH];
        const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // n is the count of characters written, so a failed call yields an empty string.
        return std::string(path, n);
    }
    if (Index < 1 || Index > ParamCount())
        return "";
    return Arguments[static_cast<size_t>(Index - 1)];
}

void TApplication::Run()
{
    if (FMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

bool TApplication::HandleMessage()
{
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT was taken and -1 an error; either ends Run's loop.
    if (got == 0 || got == -1) {
        FTerminated = true;
        return false;
    }
    ProcessMessage(msg);
    return true;
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        ProcessMessage(msg);
    }
}

void ProcessPaintMessages()
{
    // A window that never validates its area would keep the loop going for ever; stop after a bound.
    for (int count = 0; count < 10000; ++count) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE))
            return;
        const BOOL got = GetMessageA(&msg, nullptr, WM_PAINT, WM_PAINT);
        if (got == -1)
            return;
        // The filtered call took the quit message, so it is posted again for the main loop to see.
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessageA(&msg);
    }
}

bool TApplication::ProcessMessage(MSG& Msg)
{
    try {
        // A key taken as a shortcut is never translated or dispatched.
        if (IsShortCut(Msg))
            return true;
        if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
            TControl* target = TControl::FromHandle(Msg.hwnd);
            TForm* form = target ? target->ParentForm() : nullptr;
            if (form && form != target && form->KeyPreview) {
                WORD key = static_cast<WORD>(Msg.wParam);
                if (form->DoKeyDown(key, win32::keyboardShiftState()))
                    return true;
                // DoKeyDown may change the key; the changed code is what gets translated and
                // dispatched.
                Msg.wParam = key;
            }
        }
        if (FMainForm && FMainForm->ClientHandle() && TranslateMDISysAccel(FMainForm->ClientHandle(), &Msg))
            return true;
    } catch (...) {
        // An exception from the steps above is reported and the message dropped; translation and
        // dispatch stay outside the try.
        HandleException(this);
        return true;
    }
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    return true;
}

bool TApplication::IsShortCut(const MSG& Msg)
{
    if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN)
        return false;
    if (!FMainForm || !FMainForm->HandleAllocated())
        return false;
    // Keys reach the window that has the focus: the main window or one of its child windows when
    // it is the active one; a modal form disables it, other forms are windows of their own.
    HWND main = FMainForm->Handle();
    // A key in a modeless tool window, or while a modal form disables the main window, skips the
    // main form's shortcuts.
    if (GetAncestor(Msg.hwnd, GA_ROOT) != main || !IsWindowEnabled(main))
        return false;
    return FMainForm->IsShortCut(ShortCut(static_cast<WORD>(Msg.wParam), win32::keyboardShiftState()));
}

void TApplication::Terminate()
{
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender)
{
    try {
        // Rethrows the exception in flight, so this must be called inside a catch block; with
        // none, std::terminate runs.
        throw;
    } catch (const EAbort&) {
        // a silent cancel
    } catch (const std::bad_alloc&) {
        const EOutOfMemory e;  // the class library's own words for a failed allocation
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (const std::exception& e) {
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    } catch (...) {
        Exception e("Unknown exception");
        if (OnException)
            OnException(Sender, e);
        else
            ShowException(e);
    }
}

void TApplication::ShowException(const std::exception& E)
{
    // The box must show even when memory is short, as it does for a failed allocation: a message that
    // cannot be given its full stop is shown without it.
    const char* text = E.what();
    std::string stopped;
    const size_t length = std::strlen(text);
    // For example Disk full becomes Disk full.; an empty text or one already ending in a full stop
    // is shown as is.
    if (length > 0 && text[length - 1] != '.') {
        try {
            stopped.reserve(length + 1);
            stopped.append(text, length).push_back('.');
            text = stopped.c_str();
        } catch (const std::bad_alloc&) {
        }
    }
    HWND owner = GetActiveWindow();
    // With no active window the box is owned by the main form if its window exists, else by
    // nothing.
    if (!owner && FMainForm && FMainForm->HandleAllocated())
        owner = FMainForm->Handle();
    ModalMessageBox(owner, text, SafeTitle(), MB_OK | MB_ICONSTOP);
}

std::vector<std::string> SplitCommandLine(const char* CommandLine)
{
    std::vector<std::string> args;
    const char* p = CommandLine ? CommandLine : "";
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                // Backslashes count only before a quote: 2n give n and the quote toggles quoting,
                // 2n+1 give n and a literal quote, so a\\\"b becomes a\"b.
                size_t slashes = 0;
                while (*p == '\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (*p == '"') {
                quoted = !quoted;
                ++p;
            } else {
                arg += *p++;
            }
        }
        args.push_back(arg);
    }
    return args;
}
