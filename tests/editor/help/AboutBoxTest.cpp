// The program's About box on real windows: its texts, its size around the label, and what closes it.
#include <gtest/gtest.h>

#include <memory>

#include "HelpTestSupport.h"
#include "MainUnit.h"
#include "VclTestSupport.h"
#include "TVAboutBox.h"
#include "win32/WinHandles.h"

namespace {

// What the actor saw of the box while it showed.
struct TSeen {
    std::string Caption;
    std::string LabelText;
    LONG_PTR Style = 0;
    LONG_PTR LabelStyle = 0;
    RECT Window{};
    RECT Client{};
    RECT Label{};  // in the box's client coordinates
};

// Called from the actor while the box shows, because the box has closed by the time ShowAbout
// returns.
void Observe(HWND Box, TSeen& Seen)
{
    Seen.Caption = TWindowActor::TextOf(Box);
    Seen.Style = GetWindowLongPtrA(Box, GWL_STYLE);
    GetWindowRect(Box, &Seen.Window);
    GetClientRect(Box, &Seen.Client);
    if (HWND label = TWindowActor::FirstStatic(Box)) {
        Seen.LabelText = TWindowActor::TextOf(label);
        Seen.LabelStyle = GetWindowLongPtrA(label, GWL_STYLE);
        GetWindowRect(label, &Seen.Label);
        // The label's screen rectangle is mapped into the box's client coordinates, so a label
        // inset by 12 reads left 12 and top 12.
        MapWindowPoints(nullptr, Box, reinterpret_cast<POINT*>(&Seen.Label), 2);
    }
}

// The size DrawText gives the text in Arial of 8 points on this screen.
SIZE TextExtentArial8(const std::string& Text)
{
    const win32::WindowDC dc(nullptr);
    // The height is minus the pixel size of 8 points: at 96 dots per inch MulDiv(8, 96, 72) gives
    // 11, asking for 11-pixel characters.
    const win32::Font font(CreateFontA(-MulDiv(8, GetDeviceCaps(dc.get(), LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                       DEFAULT_PITCH, "Arial"));
    const win32::SelectedObject selected(dc.get(), font.get());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures, growing the empty rectangle to fit every line, and DT_NOPREFIX
    // keeps an ampersand from being taken as an accelerator mark.
    DrawTextA(dc.get(), Text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
    return {r.right, r.bottom};
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetMainForm(nullptr);
        // Drained here and in TearDown so queued messages of one test do not reach the next.
        DrainMessages();
    }
    void TearDown() override { DrainMessages(); }
};

TEST(AboutText, HoldsProductVersionNoticeAndCreditsWithWindowsLineBreaks)
{
    const std::string text = ProgramAboutText();
    // rfind from position 0 can only match at the start, so 0 means the text begins with the name,
    // a space, the version and a line break.
    EXPECT_EQ(text.rfind(std::string(ProductName) + " " + VersionText + "\r\n", 0), 0u) << text;
    EXPECT_NE(text.find(std::string("\r\n") + CopyrightText + "\r\n\r\n" + CreditsText), std::string::npos) << text;
    // A bare line feed fails with its position in the text.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
}

TEST_F(AboutBoxTest, ShowsTheTextCentredWithoutCaptionBarAndFitsLabelPlusBorder)
{
    const std::string text = ProgramAboutText();
    TSeen seen;
    TModalResult result = mrNone;
    {
        TWindowActor actor("About Velvane", [&](HWND box) {
            Observe(box, seen);
            // Enter closes the box, so ShowAbout returns into the test.
            TWindowActor::PostKey(box, VK_RETURN);
        });
        auto box = std::make_unique<TTVAboutBox>(nullptr);
        result = box->ShowAbout("About Velvane", text);
        // Asked before the actor goes out of scope at the closing brace, while its watcher still
        // holds what it saw.
        ASSERT_TRUE(actor.Found());
    }
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(seen.Caption, "About Velvane");
    EXPECT_EQ(seen.LabelText, text);
    EXPECT_EQ(seen.Style & WS_CAPTION, 0) << "the caption bar is removed";
    EXPECT_EQ(seen.LabelStyle & SS_TYPEMASK, SS_CENTER);

    const SIZE extent = TextExtentArial8(text);
    EXPECT_EQ(seen.Label.left, 12);
    EXPECT_EQ(seen.Label.top, 12);
    // The label is exactly the measured text and sits 12 pixels in from each side: text measuring
    // 200 by 39 gives a client area of 224 by 63.
    EXPECT_EQ(seen.Label.right - seen.Label.left, extent.cx);
    EXPECT_EQ(seen.Label.bottom - seen.Label.top, extent.cy);
    EXPECT_EQ(seen.Client.right, extent.cx + 24);
    EXPECT_EQ(seen.Client.bottom, extent.cy + 24);

    // Centred on the screen.
    const int w = seen.Window.right - seen.Window.left;
    const int h = seen.Window.bottom - seen.Window.top;
    // Halving an odd difference rounds, so a tolerance of one pixel is allowed.
    EXPECT_NEAR(seen.Window.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, 1);
    EXPECT_NEAR(seen.Window.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 1);
}

struct TCloseCase {
    const char* Name;
    std::function<void(HWND Box)> Step;
    bool Closes;
};

// Names each case in the test output by its Name.
void PrintTo(const TCloseCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AboutBoxCloseTest : public AboutBoxTest, public ::testing::WithParamInterface<TCloseCase> {};

TEST_P(AboutBoxCloseTest, ClosesOnlyOnEnterOrAClickOnTheText)
{
    const TCloseCase& c = GetParam();
    bool openAfterStep = true;
    TModalResult result = mrNone;
    {
        TWindowActor actor("About Velvane", [&](HWND box) {
            c.Step(box);
            // Gives the posted step time to be handled before the box is checked.
            TWindowActor::Pause(300);
            openAfterStep = IsWindow(box) && IsWindowVisible(box);
            // A box still open is closed with Enter so ShowAbout returns and the test cannot wait
            // on it.
            if (openAfterStep)
                TWindowActor::PostKey(box, VK_RETURN);
        });
        TTVAboutBox box(nullptr);
        result = box.ShowAbout("About Velvane", "Line one\r\nLine two");
        ASSERT_TRUE(actor.Found());
    }
    EXPECT_EQ(openAfterStep, !c.Closes);
    EXPECT_EQ(result, mrOk) << "Enter closes it afterwards in every case";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AboutBoxCloseTest,
    ::testing::Values(TCloseCase{"Enter", [](HWND b) { TWindowActor::PostKey(b, VK_RETURN); }, true},
                      TCloseCase{"ClickOnText",
                                 [](HWND b) { TWindowActor::PostClick(TWindowActor::FirstStatic(b), 3, 3); }, true},
                      TCloseCase{"ClickOnMargin", [](HWND b) { TWindowActor::PostClick(b, 4, 4); }, false},
                      TCloseCase{"Escape", [](HWND b) { TWindowActor::PostKey(b, VK_ESCAPE); }, false},
                      TCloseCase{"Space", [](HWND b) { TWindowActor::PostKey(b, VK_SPACE); }, false}),
    [](const ::testing::TestParamInfo<TCloseCase>& i) { return std::string(i.param.Name); });

}  // namespace
