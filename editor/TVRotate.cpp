#include "TVRotate.h"

namespace {

template <class T>
T* Place(TForm* Form, int Left, int Top, int Width, int Height, const char* Caption)
{
    auto* c = new T(Form);
    c->SetBounds(Left, Top, Width, Height);
    c->SetCaption(Caption);
    c->SetParent(Form);
    return c;
}

}  // namespace

TTVRotate::TTVRotate(TComponent* AOwner) : TForm(AOwner)
{
    Name = "TVRotate";
    SetCaption("Rotate Image");
    SetBorderStyle(bsSingle);
    SetBorderIcons(0);
    SetPosition(poOwnerFormCenter);
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);
    SetBounds(0, 0, 232, 149);

    // The frame first, so that it is drawn behind the buttons of the form.
    RadioGroup = Place<TGroupBox>(this, 16, 8, 193, 71, "");
    RotateLeft90Button = Place<TRadioButton>(this, 28, 22, 170, 17, "Rotate left 90 degrees");
    RotateRight90Button = Place<TRadioButton>(this, 28, 39, 170, 17, "Rotate right 90 degrees");
    Rotate180Button = Place<TRadioButton>(this, 28, 56, 170, 17, "Rotate 180 degrees");
    RotateRight90Button->SetChecked(true);
    OKButton = Place<TButton>(this, 32, 88, 75, 23, "OK");
    CancelButton = Place<TButton>(this, 120, 88, 75, 23, "Cancel");

    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
}

void TTVRotate::OKButtonClick(TObject* Sender)
{
    (void)Sender;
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
