// The Rotate Image dialog on a real window: layout, the angle of each choice, cancelling.
#include "TVRotate.h"

#include "ModalScript.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The dialog is built with no owner and checked without being shown: caption, the outer window
// size in pixels, and a style mask of system menu, minimize and maximize box that must come out 0,
// so none of the three is set.
TEST(RotateDialogTest, FormAndControlsAsDesigned)
{
    TTVRotate d(nullptr);
    EXPECT_EQ(d.Caption(), "Rotate Image");
    RECT r{};
    GetWindowRect(d.Handle(), &r);
    EXPECT_EQ(r.right - r.left, 232);
    EXPECT_EQ(r.bottom - r.top, 149);
    EXPECT_EQ(GetWindowLongA(d.Handle(), GWL_STYLE) & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    // Each row pairs a control with the caption and top its designed layout gives; the radio group
    // itself has an empty caption.
    struct {
        TControl* Control;
        const char* Caption;
        int Top;
    } controls[] = {{d.RotateLeft90Button, "Rotate left 90 degrees", 22},
                    {d.RotateRight90Button, "Rotate right 90 degrees", 39},
                    {d.Rotate180Button, "Rotate 180 degrees", 56},
                    {d.OKButton, "OK", 88},
                    {d.CancelButton, "Cancel", 88},
                    {d.RadioGroup, "", 8}};
    for (const auto& c : controls) {
        EXPECT_EQ(WindowText(c.Control), c.Caption);
        EXPECT_EQ(c.Control->Top(), c.Top) << c.Caption;
    }
    EXPECT_EQ(d.OKButton->Left(), 32);
    EXPECT_EQ(d.CancelButton->Left(), 120);
    // Right 90 is the preselected choice; the untouched case of the next test relies on this.
    EXPECT_TRUE(d.RotateRight90Button->Checked());
    EXPECT_FALSE(d.RotateLeft90Button->Checked());
}

TEST(RotateDialogTest, OkGivesTheAngleOfTheChoice)
{
    struct {
        // A pointer to member lets each case name a button while a fresh dialog is made per
        // iteration; d.*c.Button then picks that button on the current dialog, and a null pointer
        // means no click.
        TRadioButton* TTVRotate::*Button;
        int Angle;
    } cases[] = {{&TTVRotate::RotateLeft90Button, 270},
                 {&TTVRotate::RotateRight90Button, 90},
                 {&TTVRotate::Rotate180Button, 180},
                 {nullptr, 90}};  // untouched: right 90 is chosen at start
    for (const auto& c : cases) {
        TTVRotate d(nullptr);
        // The steps capture d and c by reference and are set up before ShowModal, while the dialog
        // is running; Finished afterwards checks that every step was carried out.
        std::vector<TModalScript::TStep> steps;
        if (c.Button)
            steps.push_back([&] { ClickOn(d.*c.Button); });
        steps.push_back([&] { ClickOn(d.OKButton); });
        TModalScript script(steps);
        d.ShowModal();
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(d.PerformAction());
        // Left 90 comes out as 270, right 90 as 90 and 180 as 180.
        EXPECT_EQ(d.GetAngle(), c.Angle);
    }
}

TEST(RotateDialogTest, CancelOrClosingGivesNoAngle)
{
    // Both ways out are tried, the Cancel button and a WM_CLOSE posted to the window; 180 is
    // chosen first so that a kept choice would show as a non-zero angle.
    for (bool viaButton : {true, false}) {
        TTVRotate d(nullptr);
        TModalScript script({[&] { ClickOn(d.Rotate180Button); },
                             [&] {
                                 if (viaButton)
                                     ClickOn(d.CancelButton);
                                 else
                                     PostMessageA(d.Handle(), WM_CLOSE, 0, 0);
                             }});
        d.ShowModal();
        EXPECT_FALSE(d.PerformAction());
        EXPECT_EQ(d.GetAngle(), 0);
    }
}

}  // namespace
