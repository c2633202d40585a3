// The main window's ribbon as a user drives it: Alt and the key tip of Paste, and which tool bars
// float off the ribbon and dock back.
#include "EditorTestSupport.h"
#include "ChildUnit.h"
#include "tms/AdvToolBarFloat.h"

#include <functional>

namespace {

// Posts a system key down and then a key up for Alt and drains the queue. Because the messages are
// posted, not sent, they pass through the message loop as a real key press does.
void PressAndReleaseAlt(HWND Target)
{
    PostMessageA(Target, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessageA(Target, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xE0380001u));
    DrainMessages();
}

class RibbonBindingTest : public MainFormTest {
protected:
    // Shows and activates the form and drains the queue, so the key and mouse messages of the
    // tests reach a visible, active window.
    void SetUp() override
    {
        MainFormTest::SetUp();
        Form->Show();
        SetActiveWindow(Form->Handle());
        DrainMessages();
    }
    // Drags a tool bar by the middle of its caption band to a point 150 pixels below the ribbon.
    void DragOffTheRibbon(TAdvToolBar* Bar)
    {
        const TRect c = Bar->CaptionRect();
        const POINT at{(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2};
        PostMessageA(Bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        DrainMessages();
        // After the button goes down, another window may have taken the mouse capture; later mouse
        // messages go to the capturing window, or to the bar if none holds it.
        HWND capture = GetCapture() ? GetCapture() : Bar->Handle();
        POINT to{at.x, at.y + 150};
        // The target is in the bar's client coordinates. It is converted to screen coordinates and
        // then to the capturing window's, because mouse lParams are relative to the receiving
        // window.
        ClientToScreen(Bar->Handle(), &to);
        ScreenToClient(capture, &to);
        PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        DrainMessages();
        // The capture may change during the move, so it is read again for the button up.
        capture = GetCapture() ? GetCapture() : Bar->Handle();
        PostMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        DrainMessages();
    }
};

struct KeyTipCase {
    // Becomes the name of the generated test instance.
    const char* Label;
    bool ImageOpen;  // the focus in the view of a maximised image window, else nowhere in particular
};

class KeyTipBindingTest : public RibbonBindingTest, public ::testing::WithParamInterface<KeyTipCase> {};

TEST_P(KeyTipBindingTest, AltThenVRunsPasteOnceAndPasteAloneHasABadge)
{
    int pastes = 0;
    // Counts the runs of Paste, so that a double run is caught.
    Form->EditPaste->OnExecute = [&](TObject*) { ++pastes; };
    if (GetParam().ImageOpen) {
        auto* child = new TChildForm(Form);
        TBitmap32 image;
        image.SetSize(40, 30);
        child->ImgView->Bitmap().Assign(image);
        child->SetUndoBase();
        child->SetWindowState(wsMaximized);
        DrainMessages();
        SetFocus(child->ImgView->Handle());
        DrainMessages();
        // The test depends on the focus being in the image view; if it is not, the test stops
        // here.
        ASSERT_EQ(GetFocus(), child->ImgView->Handle());
    }
    HWND before = GetFocus();
    // With no focus anywhere, Alt goes to the main form.
    PressAndReleaseAlt(before ? before : Form->Handle());
    TAdvKeyTips& tips = Form->AdvToolBarPager->KeyTips();
    ASSERT_TRUE(tips.Showing());
    // Only one badge shows, and it belongs to the Paste button.
    ASSERT_EQ(tips.Badges().size(), 1u);
    EXPECT_EQ(tips.Badges()[0]->Button(), Form->AdvGlowButton5);
    EXPECT_EQ(tips.Badges()[0]->Caption(), "V");
    EXPECT_TRUE(IsWindowVisible(tips.Badges()[0]->Handle()));

    // The V key goes to whatever window holds the focus while the key tips are showing.
    HWND target = GetFocus();
    PostMessageA(target, WM_KEYDOWN, 'V', 0x002F0001);
    PostMessageA(target, WM_CHAR, 'v', 0x002F0001);
    PostMessageA(target, WM_KEYUP, 'V', static_cast<LPARAM>(0xC02F0001u));
    DrainMessages();
    // Key down, character and key up together must run Paste exactly once.
    EXPECT_EQ(pastes, 1);
    EXPECT_FALSE(tips.Showing());
    EXPECT_TRUE(tips.Badges().empty());
    // The focus returns to where it was before Alt, which can be checked only when there was a
    // focus.
    if (before) {
        EXPECT_EQ(GetFocus(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Focus, KeyTipBindingTest,
                         ::testing::Values(KeyTipCase{"NoImage", false}, KeyTipCase{"InAMaximisedImage", true}),
                         [](const ::testing::TestParamInfo<KeyTipCase>& i) { return std::string(i.param.Label); });

struct FloatCase {
    // The component name that FindComponent looks up on the form.
    const char* Bar;
    // Whether dragging the bar off the ribbon turns it into a floating window.
    bool Floats;
};

class ToolBarFloatTest : public RibbonBindingTest, public ::testing::WithParamInterface<FloatCase> {};

TEST_P(ToolBarFloatTest, OnlyImageEffectsAndHelpFloatAndTheyDockBackAtTheirPlace)
{
    auto* bar = dynamic_cast<TAdvToolBar*>(Form->FindComponent(GetParam().Bar));
    ASSERT_NE(bar, nullptr);
    // The bounds before the drag, which a bar that does not float keeps and a floating bar gets
    // back when it docks.
    const TRect home = bar->BoundsRect();
    DragOffTheRibbon(bar);
    EXPECT_EQ(bar->Floating(), GetParam().Floats);
    if (!GetParam().Floats) {
        EXPECT_EQ(bar->Parent(), Form->AdvToolBarPager11);
        EXPECT_EQ(bar->BoundsRect(), home);
        return;
    }
    // A floating bar lives in its own window, owned by the main form.
    HWND window = bar->FloatingForm()->Handle();
    EXPECT_EQ(GetWindow(window, GW_OWNER), Form->Handle());
    EXPECT_TRUE(IsWindowVisible(window));
    // A double click on its caption band docks it where it was.
    const TRect c = bar->CaptionRect();
    const LPARAM at = MAKELPARAM((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2);
    // The messages follow the order Windows uses for a double click: down, up, double-click, up.
    PostMessageA(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(bar->Handle(), WM_LBUTTONUP, 0, at);
    PostMessageA(bar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(bar->Handle(), WM_LBUTTONUP, 0, at);
    DrainMessages();
    EXPECT_FALSE(bar->Floating());
    EXPECT_EQ(bar->Parent(), Form->AdvToolBarPager11);
    EXPECT_EQ(bar->BoundsRect(), home);
    // Once the bar docks, its floating window is hidden.
    EXPECT_FALSE(IsWindowVisible(window));
}

INSTANTIATE_TEST_SUITE_P(Bars, ToolBarFloatTest,
                         ::testing::Values(FloatCase{"AdvToolBarFile", false}, FloatCase{"AdvToolBarEdit", false},
                                           FloatCase{"AdvToolBarZoom", false},
                                           FloatCase{"AdvToolBarImageEffects", true},
                                           FloatCase{"AdvToolBarHelp", true}),
                         [](const ::testing::TestParamInfo<FloatCase>& i) { return std::string(i.param.Bar); });

TEST_F(RibbonBindingTest, TheFloatingHelpBarsDropDownRunsItsItems)
{
    DragOffTheRibbon(Form->AdvToolBarHelp);
    ASSERT_TRUE(Form->AdvToolBarHelp->Floating());
    int picked = 0;
    Form->AdvTVWebsite->OnClick = [&](TObject*) { ++picked; };
    // Down and Return are posted before the button press is sent, so they are already queued when
    // the press is handled. Exactly one run of the website item is expected.
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(Form->AdvGlowMenuButton1->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(Form->AdvGlowMenuButton1->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    DrainMessages();
    EXPECT_EQ(picked, 1);
    // Activation stays with the main form after the floating drop-down closes.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

}  // namespace
