// Where the main window stands after start-up: maximised just as the caption button maximises it,
// its frame outside the work area, with the first activation's bounds to restore to.
#include "EditorTestSupport.h"

namespace {

TRect WindowRect(HWND Wnd)
{
    RECT r;
    GetWindowRect(Wnd, &r);
    return Rect(r.left, r.top, r.right, r.bottom);
}

TEST_F(MainFormTest, StartsMaximisedWhereTheMaximiseButtonPutsIt)
{
    Form->Show();
    SetActiveWindow(Form->Handle());
    DrainMessages();
    Form->FormActivate(Form);  // in case another program's window kept the activation
    DrainMessages();
    ASSERT_EQ(Form->WindowState(), wsMaximized);
    const TRect started = WindowRect(Form->Handle());
    const TRect restored = TMainForm::FirstActivationBounds(Screen->WorkAreaRect(), 755);
    EXPECT_EQ(Form->RestoredBounds(), restored);

    SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    DrainMessages();
    EXPECT_EQ(WindowRect(Form->Handle()), restored);
    SendMessageA(Form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    DrainMessages();
    EXPECT_EQ(WindowRect(Form->Handle()), started);
}

}  // namespace
