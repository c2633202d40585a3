/*
 * Wraps three common controls (status bar, up-down arrows, progress bar) as TControl subclasses
 * that keep their settings in fields and copy them into the window once it exists. Each names its
 * window class and style bits in CreateParams, then pushes its stored state from
 * CreateWindowHandleDone after the handle is made. Setters store the field and send a message only
 * when FHandle is set, so values given before the window exists are applied when it is created.
 */
#include "vcl/ComCtrls.h"

// ---- TStatusBar --------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner)
{
    FHeight = 19;
    // With alBottom, the parent's AlignControls stretches the bar across the bottom of its client
    // area at this 19-pixel height.
    SetAlign(alBottom);
}

void TStatusBar::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = STATUSCLASSNAMEA;
    // CCS_NORESIZE and CCS_NOPARENTALIGN stop the control from sizing and placing itself, so the
    // alignment code alone sets its bounds.
    Params.Style |= CCS_NORESIZE | CCS_NOPARENTALIGN | SBARS_SIZEGRIP;
}

void TStatusBar::CreateWindowHandleDone()
{
    ApplyPanels();
}

void TStatusBar::AddPanel(int AWidth)
{
    // Every part is sent again, so a panel added after the window exists shows at once.
    FPanels.push_back({"", AWidth});
    ApplyPanels();
}

void TStatusBar::SetPanelText(int Index, const std::string& Text)
{
    // at() throws std::out_of_range for a bad index before anything is stored or sent.
    FPanels.at(static_cast<size_t>(Index)).Text = Text;
    if (FHandle)
        SendMessageA(FHandle, SB_SETTEXTA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Text.c_str()));
}

std::string TStatusBar::WindowPanelText(int Index)
{
    if (!FHandle)
        return "";
    // Only the low word of the reply is the length; the high word holds drawing flags.
    const auto len = LOWORD(SendMessageA(FHandle, SB_GETTEXTLENGTHA, static_cast<WPARAM>(Index), 0));
    // One extra byte for the terminating null that SB_GETTEXT writes; the resize below drops it.
    std::string s(static_cast<size_t>(len) + 1, '\0');
    SendMessageA(FHandle, SB_GETTEXTA, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(len);
    return s;
}

void TStatusBar::ApplyPanels()
{
    if (!FHandle)
        return;
    if (FPanels.empty()) {
        SendMessageA(FHandle, SB_SIMPLE, TRUE, 0);
        return;
    }
    SendMessageA(FHandle, SB_SIMPLE, FALSE, 0);
    std::vector<int> edges;
    int x = 0;
    // Edges are running right edges, and the last is -1 so the final panel reaches the bar's end.
    // Widths 50, 80, 60 give edges 50, 130, -1.
    for (size_t i = 0; i < FPanels.size(); ++i) {
        x += FPanels[i].Width;
        edges.push_back(i + 1 == FPanels.size() ? -1 : x);
    }
    SendMessageA(FHandle, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    // The stored texts are sent again, so text set before the window existed appears.
    for (size_t i = 0; i < FPanels.size(); ++i)
        SendMessageA(FHandle, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(FPanels[i].Text.c_str()));
}

// ---- TUpDown -----------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* AOwner) : TControl(AOwner, 15, 21) {}

void TUpDown::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = UPDOWN_CLASSA;
    // No UDS_ALIGNRIGHT: that would move the arrows into the edit and narrow it; they go beside it.
    Params.Style |= UDS_ARROWKEYS | UDS_SETBUDDYINT;
    if (!Thousands)
        Params.Style |= UDS_NOTHOUSANDS;
}

void TUpDown::CreateWindowHandleDone()
{
    // The buddy is set before the position so that, with UDS_SETBUDDYINT, the position is written
    // into the associate's text.
    SendMessageA(FHandle, UDM_SETRANGE32, static_cast<WPARAM>(Min), static_cast<LPARAM>(Max));
    if (FAssociate)
        SendMessageA(FHandle, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FAssociate->Handle()), 0);
    SendMessageA(FHandle, UDM_SETPOS32, 0, FPosition);
    PlaceBesideAssociate();
}

void TUpDown::SetAssociate(TControl* Buddy)
{
    // Kept even without a handle; CreateWindowHandleDone sends it later. Buddy->Handle() makes the
    // buddy's window if it has none.
    FAssociate = Buddy;
    if (FHandle && Buddy)
        SendMessageA(FHandle, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Buddy->Handle()), 0);
    PlaceBesideAssociate();
}

// The arrows stand just right of the associate, as tall as it; the associate keeps its width.
void TUpDown::PlaceBesideAssociate()
{
    // Uses the associate's bounds as they are now; moving the associate later does not move the
    // arrows.
    if (FAssociate)
        SetBounds(FAssociate->Left() + FAssociate->Width(), FAssociate->Top(), FWidth, FAssociate->Height());
}

int TUpDown::Position()
{
    // Arrow clicks change the window's position without touching FPosition, so the window is asked
    // and the field refreshed.
    if (FHandle)
        FPosition = static_cast<int>(SendMessageA(FHandle, UDM_GETPOS32, 0, 0));
    return FPosition;
}

void TUpDown::SetPosition(int v)
{
    FPosition = v;
    if (FHandle)
        SendMessageA(FHandle, UDM_SETPOS32, 0, v);
}

bool TUpDown::Notification(NMHDR* Header, LRESULT& Result)
{
    // UDN_DELTAPOS comes before the position changes: a result of 0 lets the change happen, and
    // Position() inside OnClick still gives the old value.
    if (Header->code == UDN_DELTAPOS) {
        Result = 0;
        Click();
        return true;
    }
    return false;
}

// ---- TProgressBar ------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TControl(AOwner, 150, 17) {}

void TProgressBar::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = PROGRESS_CLASSA;
    // Read only when the window is made; changing Smooth later has no effect on an existing
    // window.
    if (Smooth)
        Params.Style |= PBS_SMOOTH;
}

void TProgressBar::Apply()
{
    if (!FHandle)
        return;
    // The range goes first so the position is taken against the new bounds.
    SendMessageA(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
    SendMessageA(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}
