/*
 * Builds the Rotate Image dialog in code and turns the checked radio button into a clockwise
 * angle. Each button sets both the angle and the result flag before it closes the form, so
 * afterwards a caller sees either true with the chosen angle or false with 0.
 */
#include "TVRotate.h"

#include "DialogFrame.h"

TTVRotate::TTVRotate(TComponent* AOwner) : TForm(AOwner)
{
    SetDialogFrame(*this, "TVRotate", "Rotate Image");
    SetBounds(0, 0, 232, 149);

    // The frame first, so that it is drawn behind the buttons of the form.
    RadioGroup = PlaceControl<TGroupBox>(*this, 16, 8, 193, 71, "");
    RotateLeft90Button = PlaceControl<TRadioButton>(*this, 28, 22, 170, 17, "Rotate left 90 degrees");
    RotateRight90Button = PlaceControl<TRadioButton>(*this, 28, 39, 170, 17, "Rotate right 90 degrees");
    Rotate180Button = PlaceControl<TRadioButton>(*this, 28, 56, 170, 17, "Rotate 180 degrees");
    // Right 90 is preselected, so pressing OK at once yields 90.
    RotateRight90Button->SetChecked(true);
    OKButton = PlaceControl<TButton>(*this, 32, 88, 75, 23, "OK");
    CancelButton = PlaceControl<TButton>(*this, 120, 88, 75, 23, "Cancel");

    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
}

void TTVRotate::OKButtonClick(TObject* Sender)
{
    (void)Sender;
    // With no button checked the angle stays 0; left 90 is stored as 270, the same turn counted
    // clockwise.
    FAngle = 0;
    if (RotateLeft90Button->Checked())
        FAngle = 270;
    else if (RotateRight90Button->Checked())
        FAngle = 90;
    else if (Rotate180Button->Checked())
        FAngle = 180;
    FResult = true;
    Close();
}

void TTVRotate::CancelButtonClick(TObject* Sender)
{
    (void)Sender;
    FAngle = 0;
    FResult = false;
    Close();
}
