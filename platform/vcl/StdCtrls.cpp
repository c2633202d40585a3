#include "vcl/StdCtrls.h"
#include "vcl/Forms.h"

// ---- TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 65;
    FHeight = 13;
}

void TLabel::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "STATIC";
    Params.Style |= SS_NOTIFY | SS_NOPREFIX;
    Params.Style |= FAlignment == taCenter ? SS_CENTER : FAlignment == taRightJustify ? SS_RIGHT : SS_LEFT;
}

void TLabel::SetAlignment(TAlignment v)
{
    FAlignment = v;
    if (HandleAllocated()) {
        LONG_PTR style = GetWindowLongPtrA(FHandle, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
        style |= v == taCenter ? SS_CENTER : v == taRightJustify ? SS_RIGHT : SS_LEFT;
        SetWindowLongPtrA(FHandle, GWL_STYLE, style);
        Invalidate();
    }
}

void TLabel::SetCaption(const std::string& v)
{
    TControl::SetCaption(v);
    AdjustSize();
}

void TLabel::AdjustSize()
{
    if (!FAutoSize || Align() == alTop || Align() == alBottom || Align() == alClient)
        return;
    TScreenDC dc;
    TSelectObject sel(dc.Handle(), EffectiveFont());
    RECT r{0, 0, 0, 0};
    DrawTextA(dc.Handle(), FCaption.empty() ? " " : FCaption.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    const int left = FAlignment == taRightJustify ? FLeft + FWidth - r.right : FLeft;
    SetBounds(left, FTop, r.right, r.bottom);
    if (TForm* f = ParentForm())
        if (f->AutoSize())
            f->SetAutoSize(true);
}

bool TLabel::CommandNotification(WORD Code)
{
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

TButton::TButton(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 75;
    FHeight = 25;
}

void TButton::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::Click()
{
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

TEdit::TEdit(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 121;
    FHeight = 21;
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
    if (FHandle && FLeftMargin >= 0 && FRightMargin >= 0)
        SendMessageA(FHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(FLeftMargin, FRightMargin));
}

// ---- TRadioButton ------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 113;
    FHeight = 17;
}

void TRadioButton::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    // Not an automatic radio button: the check changes only through SetChecked, which knows
    // whether the button becomes checked and runs the click only then.
    Params.Style |= BS_RADIOBUTTON | WS_TABSTOP;
}

void TRadioButton::CreateWindowHandleDone()
{
    SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    if (FHandle)
        SendMessageA(FHandle, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
    if (!v)
        return;
    if (Parent())   // one of a group
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this)
                other->SetChecked(false);
    Click();
}

bool TRadioButton::CommandNotification(WORD Code)
{
    if (Code == BN_CLICKED) {
        SetChecked(true);
        return true;
    }
    return false;
}

// ---- TCheckBox ---------------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 97;
    FHeight = 17;
}

void TCheckBox::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= BS_AUTOCHECKBOX | WS_TABSTOP;
}

void TCheckBox::CreateWindowHandleDone()
{
    SendMessageA(FHandle, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const
{
    if (FHandle)
        FChecked = SendMessageA(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return FChecked;
}

void TCheckBox::SetChecked(bool v)
{
    FChecked = v;
    if (FHandle)
        SendMessageA(FHandle, BM_SETCHECK, v ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::CommandNotification(WORD Code)
{
    if (Code == BN_CLICKED) {
        Click();
        return true;
    }
    return false;
}

// ---- TGroupBox ---------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TControl(AOwner)
{
    FWidth = 185;
    FHeight = 105;
}

void TGroupBox::CreateParams(TCreateParams& Params)
{
    TControl::CreateParams(Params);
    Params.ClassName = "BUTTON";
    Params.Style |= BS_GROUPBOX;
}

// The frame takes its parent's colour, as the caption's background does.
void TGroupBox::CreateWindowHandleDone()
{
    if (Parent() && Color() != Parent()->Color())
        SetColor(Parent()->Color());
}

LRESULT TGroupBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // The button class leaves the frame's inside alone and the parent clips its children, so
    // nobody else would paint it.
    if (Msg == WM_ERASEBKGND) {
        RECT client;
        GetClientRect(FHandle, &client);
        UniqueBrush back(CreateSolidBrush(ColorToRGB(Color())));
        FillRect(reinterpret_cast<HDC>(WParam), &client, back.get());
        return 1;
    }
    return TControl::WndProc(Msg, WParam, LParam);
}
