// Standard controls: label, button, edit, radio button, check box, group frame.
#pragma once

#include "vcl/Controls.h"

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    [[nodiscard]] TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    // Sizes the label to its text (on every caption change); a right-aligned label keeps its right
    // edge, so that a text wider than planned grows away from what stands to its right.
    [[nodiscard]] bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v)
    {
        FAutoSize = v;
        AdjustSize();
    }
    void SetCaption(const std::string& v) override;
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override { AdjustSize(); }
    bool CommandNotification(WORD Code) override;
private:
    void AdjustSize();
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true;
};

class TButton : public TControl {
public:
    explicit TButton(TComponent* AOwner);
    // When not 0 (mrNone), a click also sets the form's ModalResult.
    int ModalResult = 0;
    bool Default = false;
    void Click() override;
protected:
    void CreateParams(TCreateParams& Params) override;
    bool CommandNotification(WORD Code) override;
};

class TEdit : public TControl {
public:
    explicit TEdit(TComponent* AOwner);
    TNotifyEvent OnChange;
    TNotifyEvent OnExit;
    // Inner margins between the frame and the text, in pixels, kept across font changes (the
    // control resets its own ones to the font's whenever it gets a font).
    void SetMargins(int Left, int Right);
protected:
    void CreateParams(TCreateParams& Params) override;
    bool CommandNotification(WORD Code) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
    HBRUSH ControlBrush(HDC dc) override
    {
        (void)dc;
        return nullptr;
    }
private:
    void ApplyMargins();
    int FLeftMargin = -1;  // -1: the control's own margins
    int FRightMargin = -1;
};

// What the check box and the radio button share: a window of the button class with a check mark
// that is kept in a field until the window exists.
class TButtonControl : public TControl {
protected:
    TButtonControl(TComponent* AOwner, int AWidth, DWORD AButtonStyle);
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override;
    bool CommandNotification(WORD Code) override;
    // The button was clicked in its window.
    virtual void Clicked() { Click(); }
    // Sets the check mark in the field and in the window.
    void SetCheckMark(bool v);
    mutable bool FChecked = false;
private:
    DWORD FButtonStyle;
};

// Radio buttons with the same parent form one group. The click (OnClick) runs when a button
// becomes checked, by the user or by SetChecked; clicking a checked button does nothing.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    [[nodiscard]] bool Checked() const { return FChecked; }
    void SetChecked(bool v);
protected:
    void Clicked() override { SetChecked(true); }
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    [[nodiscard]] bool Checked() const;
    void SetChecked(bool v) { SetCheckMark(v); }
};

// A frame with an optional caption, drawn behind its sibling controls (it goes to the bottom of
// the z-order) and filled with its parent's colour.
class TGroupBox : public TControl {
public:
    explicit TGroupBox(TComponent* AOwner);
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override;
    [[nodiscard]] bool StaysBehindSiblings() const override { return true; }
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
};
