// Forms, the application object and the screen.
//
// MDI: a form with FormStyle fsMDIForm is a frame window; its aligned controls (ribbon, status bar)
// take their edges of the client area and the MDI client window fills the rest. A form with
// FormStyle fsMDIChild (set before its window is made, e.g. in the derived constructor) becomes a
// child window of the application's main MDI form. Put a custom control in it as Controls.h shows.
#pragma once

#include "vcl/Controls.h"

#include <exception>
#include <map>

enum TFormStyle { fsNormal, fsMDIForm, fsMDIChild, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIconFlag : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = IDOK;
constexpr TModalResult mrCancel = IDCANCEL;
constexpr TModalResult mrAbort = IDABORT;
constexpr TModalResult mrRetry = IDRETRY;
constexpr TModalResult mrIgnore = IDIGNORE;
constexpr TModalResult mrYes = IDYES;
constexpr TModalResult mrNo = IDNO;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

class TActionList;

class TForm : public TControl {
public:
    // An empty form owned by AOwner (null: owned by nobody, the creator frees it).
    explicit TForm(TComponent* AOwner);
    // A form whose window is a child of ParentWindow (a modeless window kept above that window).
    TForm(TComponent* AOwner, HWND ParentWindow);
    ~TForm() override;

    [[nodiscard]] TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v) { FFormStyle = v; }
    [[nodiscard]] TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    [[nodiscard]] TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    [[nodiscard]] TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    [[nodiscard]] TWindowState WindowState();
    void SetWindowState(TWindowState v);
    // Sets the bounds that the window returns to when it is restored.
    void SetRestoredBounds(const TRect& R);
    [[nodiscard]] TRect RestoredBounds();
    bool KeyPreview = false;
    [[nodiscard]] bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    // Smallest outer size the user can drag the window to (0: no limit).
    int MinWidth = 0;
    int MinHeight = 0;
    [[nodiscard]] TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    [[nodiscard]] bool Modal() const { return FModal; }

    void SetVisible(bool v) override;
    void SetClientSize(int AWidth, int AHeight) override;
    TRect ClientRect() override;

    TModalResult ShowModal();
    // Asks OnCloseQuery (and, for an MDI frame, every child first), then OnClose, then hides or frees.
    void Close();
    // Frees the form once the messages now queued have been handled.
    void Release();
    [[nodiscard]] virtual bool CloseQuery();

    // ---- MDI ----
    [[nodiscard]] HWND ClientHandle() const { return FClientHandle; }
    [[nodiscard]] TForm* ActiveMDIChild();
    [[nodiscard]] int MDIChildCount();
    [[nodiscard]] TForm* MDIChildren(int Index);

    // Action lists whose shortcuts this form answers (the application asks the main form).
    [[nodiscard]] bool IsShortCut(TShortCut Key);
    void AddActionList(TActionList* List) { FActionLists.push_back(List); }

    // ---- events ----
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TNotifyEvent OnDestroy;
    TMouseWheelUpDownEvent OnMouseWheelUp;
    TMouseWheelUpDownEvent OnMouseWheelDown;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    void AlignControls(TRect& Rect) override;
    // Called before the first showing: places the window as Position says.
    virtual void PlaceForShow();
    void DoAutoSize();

private:
    friend class TApplication;
    void DoActivate(bool Active);
    void DoClose(TCloseAction& Action);
    [[nodiscard]] static TForm* MDIFrame();

    TFormStyle FFormStyle = fsNormal;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition FPosition = poDesigned;
    TWindowState FPendingState = wsNormal;
    bool FAutoSize = false;
    bool FModal = false;
    bool FShownOnce = false;
    TModalResult FModalResult = mrNone;
    HWND FParentWindow = nullptr;
    HWND FClientHandle = nullptr;
    std::vector<TActionList*> FActionLists;
};

// The screen: cursors, work area, size.
class TScreen {
public:
    // The cursor shown over every window of the program; crDefault lets each control choose.
    [[nodiscard]] TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor v);
    // Program cursors by number (positive) and the system cursors (negative numbers).
    [[nodiscard]] HCURSOR Cursors(TCursor Index);
    void SetCursors(TCursor Index, HCURSOR Value) { FCursors[Index] = Value; }
    // The primary screen without the task bar. A test may put a work area of its own in place.
    [[nodiscard]] TRect WorkAreaRect() const;
    [[nodiscard]] int WorkAreaWidth() const { return WorkAreaRect().Width(); }
    [[nodiscard]] int WorkAreaHeight() const { return WorkAreaRect().Height(); }
    void OverrideWorkArea(const TRect* R);
    [[nodiscard]] int Width() const { return GetSystemMetrics(SM_CXSCREEN); }
    [[nodiscard]] int Height() const { return GetSystemMetrics(SM_CYSCREEN); }

private:
    TCursor FCursor = crDefault;
    std::map<TCursor, HCURSOR> FCursors;
    bool FWorkAreaOverridden = false;
    TRect FWorkArea;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Installs the last-chance fault report and reads the command line.
    void Initialize();
    [[nodiscard]] const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v);
    [[nodiscard]] HINSTANCE Instance() const;

    // Creates a form owned by the application; the first one becomes the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        Reference = new T(this);
        if (!FMainForm)
            FMainForm = Reference;
    }
    [[nodiscard]] TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* Form) { FMainForm = Form; }

    // Shows the main form and runs the message loop until the program ends.
    void Run();
    // Takes and handles one message (waits for one when the queue is empty). False on WM_QUIT.
    bool HandleMessage();
    void ProcessMessages();
    void Terminate();
    [[nodiscard]] bool Terminated() const { return FTerminated; }
    // For tests: lets the loop run again after a Terminate.
    void ResetTerminated() { FTerminated = false; }

    // Shows the exception in flight (call from a catch block). EAbort is silent.
    void HandleException(TObject* Sender);
    // Shows one error in the application's error box.
    void ShowException(const std::exception& E);
    TExceptionEvent OnException;

    // Command-line arguments after the program name (ParamStr(1) is Arguments[0]).
    std::vector<std::string> Arguments;
    [[nodiscard]] int ParamCount() const { return static_cast<int>(Arguments.size()); }
    [[nodiscard]] std::string ParamStr(int Index) const;

    // Runs the shortcut through the main form's actions when the key goes to the main window or one
    // of its child windows (so the main window is the active one) and no modal form disables it.
    bool IsShortCut(const MSG& Msg);

private:
    bool ProcessMessage(MSG& Msg);
    std::string FTitle;
    TForm* FMainForm = nullptr;
    bool FTerminated = false;
};

extern TApplication* Application;
extern TScreen* Screen;

// Dispatches the thread's pending paint messages and nothing else, so that windows repaint while a
// long operation runs without the rest of the queue being handled (a WM_QUIT met is posted again).
void ProcessPaintMessages();

// Splits a command line by the rules of the C runtime (quotes group, the program name comes first).
[[nodiscard]] std::vector<std::string> SplitCommandLine(const char* CommandLine);
