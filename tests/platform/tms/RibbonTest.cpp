// The ribbon on real windows: key tips shown by Alt and run by their letter, tool bars floated off
// the ribbon by their caption and docked back, all driven by window messages.
#include <gtest/gtest.h>

#include "ImageFixtures.h"
#include "VclTestSupport.h"
#include "tms/AdvToolBar.h"
#include "tms/AdvToolBarFloat.h"

#include <functional>
#include <map>
#include <memory>

namespace {

// A control that takes the keyboard focus, standing for the work area of a ribbon program.
class TWorkArea : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
};

// Alt pressed and released alone, as the keyboard sends it to the focused window.
void PressAndReleaseAlt()
{
    // The keys are posted, not sent, so they join the queue in order like real keystrokes and are
    // handled once DrainMessages runs.
    HWND target = GetFocus();
    // In key-message lParam, the low word is the repeat count (1), bits 16-23 hold scan code 0x38,
    // and bit 29 marks Alt as held; the key-up adds bits 30 and 31 for a release.
    PostMessageA(target, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessageA(target, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xE0380001u));
    DrainMessages();
}

// A letter key pressed and released: the key-down, the character it makes, the key-up.
void TypeLetter(char Letter)
{
    HWND target = GetFocus();
    // Letter virtual-key codes equal the upper-case ASCII letters, so toupper gives the key code,
    // while WM_CHAR keeps the letter's own case; the unsigned char cast keeps toupper defined for
    // negative char values.
    const WORD vk = static_cast<WORD>(toupper(static_cast<unsigned char>(Letter)));
    PostMessageA(target, WM_KEYDOWN, vk, 0x00000001);
    PostMessageA(target, WM_CHAR, static_cast<WPARAM>(Letter), 0x00000001);
    // 0xC0000001 sets bits 30 and 31, marking the release of a key that was down.
    PostMessageA(target, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    DrainMessages();
}

// Integer halves of the screen rectangle, e.g. left 100 and right 157 give x 128.
POINT CentreOf(HWND Wnd)
{
    RECT r;
    GetWindowRect(Wnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Converts a screen point to the window's client coordinates and packs x and y as the low and high
// words of a mouse message lParam.
LPARAM ClientPoint(HWND Wnd, POINT Screen)
{
    ScreenToClient(Wnd, &Screen);
    return MAKELPARAM(Screen.x, Screen.y);
}

// The parameter tables below reach into the fixture, so its members are public.
class RibbonTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The main form is cleared and the queue drained before a new form is made main, so
        // messages left over from the previous test are handled first.
        Application->SetMainForm(nullptr);
        DrainMessages();
        // Only Form is held by a smart pointer; every control below is created with Form as its
        // owner and kept as a plain pointer, and TearDown frees nothing but Form.
        Form = std::make_unique<TAdvToolBarForm>(nullptr);
        Form->SetBounds(40, 40, 700, 420);
        Application->SetMainForm(Form.get());
        Pager = new TAdvToolBarPager(Form.get());
        Pager->SetAlign(alTop);
        Pager->SetParent(Form.get());
        Page = new TAdvPage(Form.get());
        Page->SetCaption("Home");
        Pager->AddPage(Page);
        // Fixed spans x 3 to 183 and Loose x 190 to 390 on the page, both 71 high; only Loose may
        // float.
        Fixed = NewBar("Fixed", 3, 180, false);
        Loose = NewBar("Loose", 190, 200, true);
        // Copy's empty key tip gives it no badge; Paste gets V and Resize gets R.
        Copy = NewButton(new TAdvGlowButton(Form.get()), Fixed, "Copy", 2, "");
        Paste = NewButton(new TAdvGlowButton(Form.get()), Fixed, "Paste", 58, "V");
        Resize = NewButton(new TAdvGlowButton(Form.get()), Loose, "Resize", 2, "R");
        Menu = new TAdvPopupMenu(Form.get());
        auto* item = new TMenuItem(Form.get());
        item->SetCaption("Flip");
        // Runs is keyed by caption; std::map::operator[] yields 0 for a name never run, so tests
        // can read counts of commands that did not run.
        item->OnClick = [this](TObject*) { ++Runs["Flip"]; };
        Menu->Items()->Add(item);
        auto* drop = new TAdvGlowMenuButton(Form.get());
        drop->DropDownMenu = Menu;
        // NewButton returns the base type, so the result is cast back to the menu button it was
        // given; Rotate has no key tip and opens Menu, whose only item is Flip.
        Rotate = static_cast<TAdvGlowMenuButton*>(NewButton(drop, Loose, "Rotate", 58, ""));
        // Work fills the client area under the ribbon and holds the focus, so the posted Alt and
        // letters reach it first.
        Work = new TWorkArea(Form.get());
        Work->SetAlign(alClient);
        Work->SetParent(Form.get());
        Form->Show();
        SetActiveWindow(Form->Handle());
        Work->SetFocus();
        DrainMessages();
    }
    void TearDown() override
    {
        // Form is destroyed before it stops being the main form; the final drain handles messages
        // its destruction leaves queued.
        Form.reset();
        Application->SetMainForm(nullptr);
        DrainMessages();
    }

    TAdvToolBar* NewBar(const char* Caption, int Left, int Width, bool Floats)
    {
        auto* bar = new TAdvToolBar(Form.get());
        // The bar's caption becomes both its Name and its caption, which a floating window shows
        // as its title.
        bar->Name = Caption;
        bar->SetCaption(Caption);
        bar->AllowFloating = Floats;
        bar->SetBounds(Left, 0, Width, 71);
        bar->SetParent(Page);
        return bar;
    }
    TAdvGlowButton* NewButton(TAdvGlowButton* Button, TAdvToolBar* Bar, const char* Caption, int Left, const char* Tip)
    {
        Button->SetCaption(Caption);
        Button->KeyTip = Tip;
        // The lambda keeps the Caption pointer itself; every caller passes a string literal, which
        // outlives the test.
        Button->OnClick = [this, Caption](TObject*) { ++Runs[Caption]; };
        // Each button is 56 by 56 at y 1; the lefts 2 and 58 put two buttons side by side on a
        // bar.
        Button->SetBounds(Left, 1, 56, 56);
        Button->SetParent(Bar);
        return Button;
    }
    [[nodiscard]] std::vector<TAdvKeyTipBadge*> Badges() { return Pager->KeyTips().Badges(); }

    // A left-button drag as the mouse sends it: down on the window under the start point, moves and
    // the release to the window holding the capture.
    void Drag(HWND Target, POINT From, const std::vector<POINT>& Path)
    {
        // Only the press goes to Target; each move and the release go to whichever window holds
        // the mouse capture at that moment, or to Target when none does.
        PostMessageA(Target, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(Target, From));
        DrainMessages();
        for (POINT p : Path) {
            // Capture is read again before every move because handling the previous message may
            // have taken or released it.
            HWND capture = GetCapture() ? GetCapture() : Target;
            PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(capture, p));
            DrainMessages();
        }
        HWND capture = GetCapture() ? GetCapture() : Target;
        // With an empty path the button is released where it was pressed.
        PostMessageA(capture, WM_LBUTTONUP, 0, ClientPoint(capture, Path.empty() ? From : Path.back()));
        DrainMessages();
    }
    // The middle of a bar's caption band, in screen coordinates.
    static POINT CaptionPoint(TAdvToolBar* Bar)
    {
        // CaptionRect is in the bar's client coordinates, which ClientToScreen on the bar's own
        // handle turns into screen coordinates.
        const TRect c = Bar->CaptionRect();
        POINT p{(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2};
        ClientToScreen(Bar->Handle(), &p);
        return p;
    }
    // A point well below the ribbon, inside the window's work area.
    POINT BelowRibbon(int Dx = 0)
    {
        RECT r;
        GetWindowRect(Pager->Handle(), &r);
        // For example, with the pager's screen rectangle at left 50 and bottom 150,
        // BelowRibbon(-200) is (100, 270).
        return {r.left + 250 + Dx, r.bottom + 120};
    }
    void FloatLoose()
    {
        const POINT from = CaptionPoint(Loose);
        // A short step down on the caption comes first, then the jump below the ribbon.
        Drag(Loose->Handle(), from, {{from.x, from.y + 20}, BelowRibbon()});
        ASSERT_TRUE(Loose->Floating());
    }

    std::unique_ptr<TAdvToolBarForm> Form;
    TAdvToolBarPager* Pager = nullptr;
    TAdvPage* Page = nullptr;
    TAdvToolBar* Fixed = nullptr;
    TAdvToolBar* Loose = nullptr;
    TAdvGlowButton* Copy = nullptr;
    TAdvGlowButton* Paste = nullptr;
    TAdvGlowButton* Resize = nullptr;
    TAdvGlowMenuButton* Rotate = nullptr;
    TAdvPopupMenu* Menu = nullptr;
    TWorkArea* Work = nullptr;
    std::map<std::string, int> Runs;
};

// ---- key tips ----------------------------------------------------------------------------------

TEST_F(RibbonTest, AltShowsABadgeOverEachButtonWithAKeyTipAndItsLetterRunsItOnce)
{
    // Alt is posted to the focused window, so the work area must hold the focus for the ribbon to
    // see it.
    ASSERT_EQ(GetFocus(), Work->Handle());
    PressAndReleaseAlt();
    ASSERT_TRUE(Pager->KeyTips().Showing());
    const std::vector<TAdvKeyTipBadge*> badges = Badges();
    ASSERT_EQ(badges.size(), 2u);  // Copy and Rotate have no key tip
    // The expected order is Paste on Fixed first, then Resize on Loose.
    EXPECT_EQ(badges[0]->Button(), Paste);
    EXPECT_EQ(badges[1]->Button(), Resize);
    for (TAdvKeyTipBadge* badge : badges) {
        HWND wnd = badge->Handle();
        EXPECT_TRUE(IsWindowVisible(wnd));
        EXPECT_EQ(badge->Caption(), badge->Button()->KeyTip);
        // The badge is a window inside the form's tree, not a top-level window of its own.
        EXPECT_EQ(GetAncestor(wnd, GA_ROOT), Form->Handle());
        // Centred on its button's bottom edge.
        RECT b, k;
        GetWindowRect(badge->Button()->Handle(), &b);
        GetWindowRect(wnd, &k);
        // Comparing the sums left+right halves the rounding, so the centres may differ by at most
        // half a pixel: badge 100..121 (221) against button 82..138 (220) passes.
        EXPECT_LE(std::abs((k.left + k.right) - (b.left + b.right)), 1);
        // Together with the next check, the badge straddles the button's bottom edge.
        EXPECT_LT(k.top, b.bottom);
        EXPECT_GT(k.bottom, b.bottom);
    }
    EXPECT_EQ(GetActiveWindow(), Form->Handle());  // the badges take no activation
    // While the badges show, the pager holds the focus and so receives the letters.
    EXPECT_EQ(GetFocus(), Pager->Handle());

    // A lower-case v runs the tip "V", so tips match letters of either case.
    TypeLetter('v');
    EXPECT_EQ(Runs["Paste"], 1);
    EXPECT_EQ(Runs["Resize"], 0);
    EXPECT_FALSE(Pager->KeyTips().Showing());
    EXPECT_TRUE(Badges().empty());
    // Running a command hands the focus back to the window that had it before Alt.
    EXPECT_EQ(GetFocus(), Work->Handle());

    // Hidden, the letter is an ordinary key again.
    TypeLetter('v');
    EXPECT_EQ(Runs["Paste"], 1);
}

struct BadgeWindowCase {
    const char* Label;
    std::function<void(RibbonTest&)> Arrange;
};

class KeyTipBadgeDrawingTest : public RibbonTest, public ::testing::WithParamInterface<BadgeWindowCase> {};

// What the window holding a badge's button shows at the badge's place: the badge must be drawn
// there, whatever state the window is in (a badge standing apart from that window stays black
// under Wine when it lies over another window).
TEST_P(KeyTipBadgeDrawingTest, TheButtonsWindowShowsEachBadgeWithItsLetter)
{
    // Focus goes back to Work after arranging, since the arrangement (a floated bar, say) may move
    // it.
    GetParam().Arrange(*this);
    Work->SetFocus();
    DrainMessages();
    PressAndReleaseAlt();
    ASSERT_EQ(Badges().size(), 2u);
    for (TAdvKeyTipBadge* badge : Badges()) {
        // The host is the bar's tool window for a floating bar and the form otherwise.
        HWND host = GetAncestor(badge->Button()->Handle(), GA_ROOT);
        RECT k;
        GetWindowRect(badge->Handle(), &k);
        // With nullptr as the source, the badge's screen rectangle is mapped, as two points, into
        // the host's client coordinates.
        MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&k), 2);
        const int w = k.right - k.left;
        const int h = k.bottom - k.top;
        // At least 10 by 10, so the 2-pixel inset below still leaves pixels to count.
        ASSERT_GE(w, 10);
        ASSERT_GE(h, 10);
        TDibSurface picture(w, h);
        {
            const win32::WindowDC dc(host);
            ASSERT_TRUE(BitBlt(picture.Dc(), 0, 0, w, h, dc.get(), k.left, k.top, SRCCOPY));
        }
        // Inside its frame: one light background colour over most of it, and the dark strokes of
        // the letter.
        const uint32_t back = picture.Pixel(2, h / 2) & 0xFFFFFFu;
        int backs = 0;
        int darks = 0;
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                const uint32_t p = picture.Pixel(x, y) & 0xFFFFFFu;
                backs += p == back;
                // A dark pixel has all three colour bytes under 100.
                darks += ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
            }
        // For example, a 20 by 18 badge has 16 by 14 = 224 inner pixels, so it needs over 112
        // background pixels and over 168 background and dark pixels together.
        const int inside = (w - 4) * (h - 4);
        // Only the byte in bits 16-23 of the background sample is checked for lightness.
        EXPECT_GT((back >> 16) & 0xFF, 200u) << badge->Caption();
        EXPECT_GT(backs, inside / 2) << badge->Caption();
        EXPECT_GE(darks, 6) << badge->Caption();
        EXPECT_GT(backs + darks, inside * 3 / 4) << badge->Caption();
    }
}

// One case to a block: the table reads as it stands.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WindowStates, KeyTipBadgeDrawingTest,
    ::testing::Values(
        BadgeWindowCase{"Restored", [](RibbonTest&) {}},
        BadgeWindowCase{"Maximised",
                        [](RibbonTest& t) {
                            t.Form->SetWindowState(wsMaximized);
                            DrainMessages();
                        }},
        BadgeWindowCase{"RibbonCollapsedAndExpandedAgain",
                        [](RibbonTest& t) {
                            // Collapsing and expanding again rebuilds the ribbon's layout before
                            // Alt is pressed.
                            t.Pager->Collapse();
                            DrainMessages();
                            t.Pager->Expand();
                            DrainMessages();
                        }},
        BadgeWindowCase{"ButtonOnAFloatingBar", [](RibbonTest& t) { t.FloatLoose(); }}),
    [](const ::testing::TestParamInfo<BadgeWindowCase>& i) { return std::string(i.param.Label); });
// clang-format on

TEST_F(RibbonTest, ALetterWithoutABadgeKeepsTheBadgesAndADisabledButtonDoesNotRun)
{
    // Resize stays visible with its badge but is disabled.
    Resize->SetEnabled(false);
    PressAndReleaseAlt();
    // A letter that no badge carries leaves the badges showing.
    TypeLetter('q');
    EXPECT_TRUE(Pager->KeyTips().Showing());
    // The letter of a disabled button neither runs it nor hides the badges.
    TypeLetter('R');
    EXPECT_TRUE(Pager->KeyTips().Showing());
    EXPECT_EQ(Runs["Resize"], 0);
    TypeLetter('V');
    EXPECT_EQ(Runs["Paste"], 1);
    EXPECT_FALSE(Pager->KeyTips().Showing());
}

struct DismissCase {
    const char* Label;
    std::function<void(RibbonTest&)> Do;
    bool FocusBackToWork;
};

class KeyTipDismissTest : public RibbonTest, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(KeyTipDismissTest, HidesTheBadgesAndRunsNothing)
{
    PressAndReleaseAlt();
    ASSERT_EQ(Badges().size(), 2u);
    // Handles are saved first so the check afterwards can show the badge windows were destroyed,
    // not only hidden.
    std::vector<HWND> shown;
    for (TAdvKeyTipBadge* b : Badges())
        shown.push_back(b->Handle());
    GetParam().Do(*this);
    EXPECT_FALSE(Pager->KeyTips().Showing());
    EXPECT_TRUE(Badges().empty());
    for (HWND w : shown)
        EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(Runs["Paste"], 0);
    EXPECT_EQ(Runs["Resize"], 0);
    // One case activates another window, where the focus cannot return to Work.
    if (GetParam().FocusBackToWork) {
        EXPECT_EQ(GetFocus(), Work->Handle());
    }
    // The next Alt shows them again.
    PressAndReleaseAlt();
    EXPECT_EQ(Badges().size(), 2u);
}

// One case to a block: the table reads as it stands.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ways, KeyTipDismissTest,
    ::testing::Values(
        DismissCase{"Escape",
                    [](RibbonTest&) {
                        // lParam 0x00010001 is repeat count 1 with scan code 1, the Escape key's.
                        PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                        DrainMessages();
                    },
                    true},
        DismissCase{"AltAgain", [](RibbonTest&) { PressAndReleaseAlt(); }, true},
        DismissCase{"ClickInTheWorkArea",
                    [](RibbonTest& t) {
                        // (30, 30) is in the work area's client coordinates, away from the ribbon.
                        PostMessageA(t.Work->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
                        PostMessageA(t.Work->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(30, 30));
                        DrainMessages();
                    },
                    true},
        DismissCase{"ClickOnTheTabRow",
                    [](RibbonTest& t) {
                        // SendMessage delivers the clicks at once instead of queueing them; (300,
                        // 35) is in the pager's client coordinates.
                        SendMessageA(t.Pager->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 35));
                        SendMessageA(t.Pager->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(300, 35));
                        DrainMessages();
                    },
                    true},
        DismissCase{"FocusLeavesTheWindow",
                    [](RibbonTest&) {
                        // The other form is a local, destroyed when the lambda returns; showing
                        // and activating it takes the activation from Form.
                        TForm other(nullptr);
                        other.SetBounds(500, 500, 200, 100);
                        other.Show();
                        SetActiveWindow(other.Handle());
                        DrainMessages();
                    },
                    false}),
    [](const ::testing::TestParamInfo<DismissCase>& i) { return std::string(i.param.Label); });
// clang-format on

TEST_F(RibbonTest, AClickOnAButtonHidesTheBadgesAndRunsThatButtonOnly)
{
    PressAndReleaseAlt();
    const POINT at = CentreOf(Resize->Handle());
    // Press and release at the button's centre, converted to its client coordinates.
    PostMessageA(Resize->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(Resize->Handle(), at));
    PostMessageA(Resize->Handle(), WM_LBUTTONUP, 0, ClientPoint(Resize->Handle(), at));
    DrainMessages();
    EXPECT_FALSE(Pager->KeyTips().Showing());
    EXPECT_EQ(Runs["Resize"], 1);
    EXPECT_EQ(Runs["Paste"], 0);
}

TEST_F(RibbonTest, ACollapsedRibbonOrOneWithoutKeyTipsLeavesAltToTheSystem)
{
    Pager->Collapse();
    // Show returns false and shows nothing while the ribbon is collapsed, and later when no button
    // has a key tip.
    EXPECT_FALSE(Pager->KeyTips().Show());
    Pager->Expand();
    Paste->KeyTip.clear();
    Resize->KeyTip.clear();
    EXPECT_FALSE(Pager->KeyTips().Show());
    // A single key tip is enough for Show to succeed.
    Paste->KeyTip = "V";
    ASSERT_TRUE(Pager->KeyTips().Show());
    Pager->Collapse();  // collapsing hides them
    EXPECT_FALSE(Pager->KeyTips().Showing());
    // Collapsing also returns the focus that Alt moved to the pager.
    EXPECT_EQ(GetFocus(), Work->Handle());
}

// ---- floating tool bars ------------------------------------------------------------------------

TEST_F(RibbonTest, DraggingAFloatableBarOffTheRibbonFloatsItInAToolWindowOwnedByTheWindow)
{
    // The docked bounds are kept to check that docking back restores them exactly.
    const TRect home = Loose->BoundsRect();
    const POINT from = CaptionPoint(Loose);
    RECT before;
    GetWindowRect(Loose->Handle(), &before);
    const POINT to = BelowRibbon();
    Drag(Loose->Handle(), from, {{from.x, from.y + 10}, to});
    ASSERT_TRUE(Loose->Floating());
    TForm* window = Loose->FloatingForm();
    ASSERT_NE(window, nullptr);
    HWND wnd = window->Handle();
    EXPECT_TRUE(IsWindowVisible(wnd));
    // The floating window is owned by Form but is a top-level window under the desktop, with the
    // tool-window style.
    EXPECT_EQ(GetWindow(wnd, GW_OWNER), Form->Handle());
    EXPECT_EQ(GetAncestor(wnd, GA_PARENT), GetDesktopWindow());
    EXPECT_TRUE(GetWindowLongPtrA(wnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(window->Caption(), "Loose");
    EXPECT_EQ(GetParent(Loose->Handle()), wnd);
    // While floating, the bar keeps Page as its dock site, the place it docks back to.
    EXPECT_EQ(Loose->DockSite(), Page);
    // The window's client area takes exactly the bar's docked size.
    EXPECT_EQ(window->ClientWidth(), home.Width());
    EXPECT_EQ(window->ClientHeight(), home.Height());
    // The bar followed the cursor: the grabbed point is under it.
    RECT after;
    GetWindowRect(Loose->Handle(), &after);
    // The bar moved by the cursor's displacement, e.g. a drag from (300, 100) to (298, 300) moves
    // it by -2 and 200.
    EXPECT_EQ(after.left - before.left, to.x - from.x);
    EXPECT_EQ(after.top - before.top, to.y - from.y);
    // Floating leaves Form active and releases the mouse capture.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
    EXPECT_EQ(GetCapture(), nullptr);

    // Its buttons run their commands; a click on it leaves the main window active.
    const POINT at = CentreOf(Resize->Handle());
    PostMessageA(Resize->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(Resize->Handle(), at));
    PostMessageA(Resize->Handle(), WM_LBUTTONUP, 0, ClientPoint(Resize->Handle(), at));
    DrainMessages();
    EXPECT_EQ(Runs["Resize"], 1);
    // Its drop-down opens and runs the picked item (the keys wait for the menu's loop).
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(Form->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(Rotate->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessageA(Rotate->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    DrainMessages();
    // The menu button counts its own click in Runs as well as the item it runs.
    EXPECT_EQ(Runs["Rotate"], 1);
    EXPECT_EQ(Runs["Flip"], 1);
    // Its key tips still show and run.
    Work->SetFocus();
    PressAndReleaseAlt();
    ASSERT_EQ(Badges().size(), 2u);
    // A lower-case r runs the floating bar's Resize, its second run.
    TypeLetter('r');
    EXPECT_EQ(Runs["Resize"], 2);

    // Dragged by its caption band it moves; dragged back onto the ribbon it docks at its place.
    const POINT grab = CaptionPoint(Loose);
    RECT moved;
    // The floating position is read again, so the next move is measured from where the bar now is.
    GetWindowRect(Loose->Handle(), &before);
    Drag(Loose->Handle(), grab, {{grab.x + 40, grab.y + 30}});
    ASSERT_TRUE(Loose->Floating());
    GetWindowRect(Loose->Handle(), &moved);
    EXPECT_EQ(moved.left - before.left, 40);
    EXPECT_EQ(moved.top - before.top, 30);
    const POINT onRibbon = CentreOf(Pager->Handle());
    // Dropping the caption on the pager's centre docks the bar.
    Drag(Loose->Handle(), CaptionPoint(Loose), {onRibbon});
    EXPECT_FALSE(Loose->Floating());
    EXPECT_EQ(Loose->Parent(), Page);
    EXPECT_EQ(GetParent(Loose->Handle()), Page->Handle());
    EXPECT_EQ(Loose->BoundsRect(), home);
    // wnd still names a window, so the floating window is hidden on docking rather than destroyed.
    EXPECT_FALSE(IsWindowVisible(wnd));
    EXPECT_EQ(GetCapture(), nullptr);
    // (20, 20) is in Resize's client coordinates; the docked button runs for the third time.
    PostMessageA(Resize->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    PostMessageA(Resize->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    DrainMessages();
    EXPECT_EQ(Runs["Resize"], 3);
}

struct DockCase {
    const char* Label;
    std::function<void(RibbonTest&)> DoubleClick;
};

class DoubleClickDockTest : public RibbonTest, public ::testing::WithParamInterface<DockCase> {};

TEST_P(DoubleClickDockTest, DocksTheBarAtItsPlace)
{
    const TRect home = Loose->BoundsRect();
    FloatLoose();
    GetParam().DoubleClick(*this);
    EXPECT_FALSE(Loose->Floating());
    EXPECT_EQ(GetParent(Loose->Handle()), Page->Handle());
    EXPECT_EQ(Loose->BoundsRect(), home);
    // The floating form still exists after docking, hidden.
    EXPECT_FALSE(IsWindowVisible(Loose->FloatingForm()->Handle()));
    // And it floats again as before.
    FloatLoose();
    // The next float shows that same form again.
    EXPECT_TRUE(IsWindowVisible(Loose->FloatingForm()->Handle()));
}

INSTANTIATE_TEST_SUITE_P(Captions, DoubleClickDockTest,
                         ::testing::Values(DockCase{"CaptionBand",
                                                    [](RibbonTest& t) {
                                                        // Down, up, double-click and up is the order Windows
                                                        // sends for a double click in a client area.
                                                        HWND bar = t.Loose->Handle();
                                                        const LPARAM at = ClientPoint(
                                                            bar, RibbonTest::CaptionPoint(t.Loose));
                                                        PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
                                                        PostMessageA(bar, WM_LBUTTONUP, 0, at);
                                                        PostMessageA(bar, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                                                        PostMessageA(bar, WM_LBUTTONUP, 0, at);
                                                        DrainMessages();
                                                    }},
                                           DockCase{"WindowCaption",
                                                    [](RibbonTest& t) {
                                                        HWND wnd = t.Loose->FloatingForm()->Handle();
                                                        RECT r;
                                                        GetWindowRect(wnd, &r);
                                                        const LPARAM at = MAKELPARAM(r.left + 20, r.top + 5);
                                                        // WM_NCHITTEST takes screen coordinates; the point
                                                        // 20 right and 5 down from the window's corner must
                                                        // hit the caption.
                                                        ASSERT_EQ(SendMessageA(wnd, WM_NCHITTEST, 0, at), HTCAPTION);
                                                        PostMessageA(wnd, WM_NCLBUTTONDOWN, HTCAPTION, at);
                                                        PostMessageA(wnd, WM_NCLBUTTONDBLCLK, HTCAPTION, at);
                                                        DrainMessages();
                                                        // Capture is released after the messages so that any
                                                        // capture the caption press took does not reach the
                                                        // checks that follow.
                                                        ReleaseCapture();
                                                        DrainMessages();
                                                    }}),
                         [](const ::testing::TestParamInfo<DockCase>& i) { return std::string(i.param.Label); });

TEST_F(RibbonTest, AFixedBarDoesNotMoveWhenDraggedByItsCaption)
{
    const TRect home = Fixed->BoundsRect();
    const POINT from = CaptionPoint(Fixed);
    // BelowRibbon(-200) puts the drop 50 pixels right of the pager's left edge.
    Drag(Fixed->Handle(), from, {{from.x, from.y + 10}, BelowRibbon(-200)});
    EXPECT_FALSE(Fixed->Floating());
    EXPECT_EQ(Fixed->FloatingForm(), nullptr);
    EXPECT_EQ(GetParent(Fixed->Handle()), Page->Handle());
    EXPECT_EQ(Fixed->BoundsRect(), home);
    // Float refuses a bar that does not allow floating, just as a drag does.
    Fixed->Float(300, 300);  // nor by a call
    EXPECT_FALSE(Fixed->Floating());
}

TEST_F(RibbonTest, ADragThatStaysOnTheRibbonOrStartsOnAButtonLeavesTheBarDocked)
{
    const TRect home = Loose->BoundsRect();
    const POINT from = CaptionPoint(Loose);
    // A drag that ends 40 pixels above the caption never leaves the ribbon, so the bar stays
    // docked.
    Drag(Loose->Handle(), from, {{from.x + 30, from.y - 40}});
    EXPECT_FALSE(Loose->Floating());
    const POINT onButton = CentreOf(Resize->Handle());
    // A drag that starts on a button does not float the bar, even when it ends below the ribbon.
    Drag(Resize->Handle(), onButton, {BelowRibbon()});
    EXPECT_FALSE(Loose->Floating());
    // Neither drag moved the bar from its docked bounds.
    EXPECT_EQ(Loose->BoundsRect(), home);
}

}  // namespace
