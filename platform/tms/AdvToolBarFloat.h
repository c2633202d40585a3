// The small tool window that a floating ribbon tool bar lives in.
#pragma once

#include "tms/AdvToolBar.h"

class TAdvFloatingToolBarForm : public TForm {
public:
    // A window owned by OwnerWindow (the ribbon's window), captioned as the bar; the bar owns it.
    TAdvFloatingToolBarForm(TAdvToolBar* ABar, HWND AOwnerWindow);
    ~TAdvFloatingToolBarForm() override;
    [[nodiscard]] TAdvToolBar* Bar() const { return FBar; }
    // Shows the window without taking the activation from its owner.
    void ShowInactive();

protected:
    void CreateParams(TCreateParams& Params) override;
    LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
    // Without a window manager the display stacks the owner above its tool windows whenever the
    // focus moves in it; while the window shows, a focus hook has it (and any key-tip badges) raised
    // again once the move is done, but only over its owner, never over a box or dialog.
    static LRESULT CALLBACK FocusHook(int Code, WPARAM WParam, LPARAM LParam);
    // Raises the window when its owner is the active window; true when it did.
    bool RaiseAboveOwner();
    void Unhook();
    TAdvToolBar* FBar;
    HHOOK FFocusHook = nullptr;
};
