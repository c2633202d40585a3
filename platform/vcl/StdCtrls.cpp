/*
 * Wraps the STATIC, BUTTON and EDIT window classes as labels, buttons, edits, check boxes, radio
 * buttons and group boxes. Each CreateParams picks the class and styles. CommandNotification turns
 * the notification codes of WM_COMMAND into Click, OnChange or OnExit and returns true when it
 * handled the code. Check state is kept in FChecked and pushed into the window once it exists. A
 * push button hands its ModalResult to its form before the click handlers run.
 */
#include "vcl/StdCtrls.h"
#include "vcl/Forms.h"

// ---- TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, 65, 13) {}

void TLabel::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "STATIC";
    Params.Style |= SS_NOTIFY | SS_NOPREFIX;
    // SS_LEFT, SS_CENTER and SS_RIGHT are values of the style's type field, not separate flags.
    Params.Style |= FAlignment == taCenter ? SS_CENTER : FAlignment == taRightJustify ? SS_RIGHT : SS_LEFT;
}

void TLabel::SetAlignment(TAlignment v)
{
    FAlignment = v;
    if (HandleAllocated()) {
        // The type bits must be cleared first: SS_LEFT is 0, so OR alone could never return a
        // label to left alignment.
        LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
        style |= v == taCenter ? SS_CENTER : v == taRightJustify ? SS_RIGHT : SS_LEFT;
        SetWindowLongPtrA(FHandle, GWL_STYLE, style);
        Invalidate();
    }
}

void TLabel::SetCaption(const std::string& v)
{
    TControl::SetCaption(v);
    // The label is resized to fit its new caption.
    AdjustSize();
}

void TLabel::AdjustSize()
{
    // Nothing is measured when AutoSize is off or when Align already fixes the label's size.
    if (!FAutoSize || Align() == alTop || Align() == alBottom || Align() == alClient)
        return;
    const win32::WindowDC dc(nullptr);
    win32::SelectedObject sel(dc.get(), EffectiveFont());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures, into r. An empty caption is measured as a space, so the label
    // keeps one line's height.
    DrawTextA(dc.get(), FCaption.empty() ? " " : FCaption.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    // Right-justified text keeps its right edge: with left 10, width 65 and text 40 wide, the new
    // left is 35.
    const int left = FAlignment == taRightJustify ? FLeft + FWidth - r.right : FLeft;
    SetBounds(left, FTop, r.right, r.bottom);
    if (TForm* f = ParentForm())
        if (f->AutoSize())
            f->SetAutoSize(true);
}

bool TLabel::CommandNotification(WORD Code)
{
    // These codes arrive because CreateParams sets SS_NOTIFY.
    if (Code == STN_CLICKED) {
        Click();
        return true;
    }
    if (Code == STN_DBLCLK && OnDblClick) {
        OnDblClick(this);
        return true;
    }
    return false;
}

// ---- TButton -----------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TControl(AOwner, 75, 25) {}

void TButton::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::Click()
{
    // A nonzero ModalResult reaches the parent form before the click handlers run, so a handler
    // sees it and can change it.
    if (ModalResult != 0)
        if (TForm* f = ParentForm())
            f->SetModalResult(ModalResult);
    TControl::Click();
}

bool TButton::CommandNotification(WORD Code)
{
    if (Code == BN_CLICKED) {
        Click();
        return true;
    }
    return false;
}

// ---- TEdit -------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner, 121, 21)
{
    SetColor(clWindow);
}

void TEdit::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "EDIT";
    Params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

bool TEdit::CommandNotification(WORD Code)
{
    if (Code == EN_CHANGE) {
        // FCaption is kept equal to the text the user has typed.
        FCaption = Text();
        if (OnChange)
            OnChange(this);
        return true;
    }
    if (Code == EN_KILLFOCUS) {
        if (OnExit)
            OnExit(this);
        return true;
    }
    return false;
}

LRESULT TEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    const LRESULT result = TControl::WndProc(Msg, WParam, LParam);
    // The margins are applied after the base handler has set the new font.
    if (Msg == WM_SETFONT)
        ApplyMargins();
    return result;
}

void TEdit::SetMargins(int Left, int Right)
{
    FLeftMargin = Left;
    FRightMargin = Right;
    ApplyMargins();
}

void TEdit::ApplyMargins()
{
    // A negative margin means none was set, and the edit keeps its own. Before the window exists,
    // the values wait in the fields.
    if (FHandle && FLeftMargin >= 0 && FRightMargin >= 0)
        SendMessageA(FHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(FLeftMargin, FRightMargin));
}

// ---- TButtonControl ----------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner, int AWidth, DWORD AButtonStyle)
    : TControl(AOwner, AWidth, 17), FButtonStyle(AButtonStyle)
{
}

void TButtonControl::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= FButtonStyle | WS_TABSTOP;
}

void TButtonControl::CreateWindowHandleDone()
{
    // SetCheckMark may have run before there was a window, so the stored state is sent to the new
    // one.
    SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TButtonControl::SetCheckMark(bool v)
{
    FChecked = v;
    if (FHandle)
        SendMessageA(FHandle, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TButtonControl::CommandNotification(WORD Code)
{
    if (Code != BN_CLICKED)
        return false;
    Clicked();
    return true;
}

// ---- TRadioButton ------------------------------------------------------------------------------

// Not an automatic radio button: the check changes only through SetChecked, which knows whether the
// button becomes checked and runs the click only then.
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner, 113, BS_RADIOBUTTON) {}

void TRadioButton::SetChecked(bool v)
{
    // An unchanged state does nothing, which also stops the recursion when a sibling is set to
    // false.
    if (v == FChecked)
        return;
    SetCheckMark(v);
    if (!v)
        return;
    // Every other radio button with the same parent is unchecked. Those calls return before Click,
    // so only the button that becomes checked clicks: checking B among A, B and C clears A and C
    // and clicks B alone.
    if (Parent())  // one of a group
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
                other->SetChecked(false);
    Click();
}

// ---- TCheckBox ---------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner, 97, BS_AUTOCHECKBOX) {}

bool TCheckBox::Checked() const
{
    // BS_AUTOCHECKBOX toggles itself when clicked, so the state is read back from the window and
    // cached.
    if (FHandle)
        FChecked = SendMessageA(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return FChecked;
}

// ---- TGroupBox ---------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TControl(AOwner, 185, 105) {}

void TGroupBox::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= BS_GROUPBOX;
}

// The frame takes its parent's colour, as the caption's background does.
void TGroupBox::CreateWindowHandleDone()
{
    // The colour is set only when it differs from the parent's.
    if (Parent() && Color() != Parent()->Color())
        SetColor(Parent()->Color());
}

LRESULT TGroupBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The button class leaves the frame's inside alone and the parent clips its children, so
    // nobody else would paint it.
    if (Msg == WM_ERASEBKGND) {
        FillBackground(reinterpret_cast<HDC>(WParam));
        // Returning nonzero tells Windows the background has been erased.
        return 1;
    }
    return TControl::WndProc(Msg, WParam, LParam);
}
