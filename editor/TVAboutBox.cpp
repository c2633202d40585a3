/*
 * Shows a caption-less About dialog assembled at run time. ShowAbout calls Build, which sets the
 * caption, centring, font and border, adds one centred label and turns on auto-size so the form
 * fits the label. A click on the label, or Enter, ends the modal loop with mrOk. ProgramAboutText
 * composes the shown text from the product constants.
 */
#include "TVAboutBox.h"

#include "MainUnit.h"

namespace {

constexpr const char* LineBreak = "\r\n";
constexpr int AboutFontPoints = 8;
constexpr int AboutBorderWidth = 12;

// Character height in pixels of a font of Points points on this screen (negative: character height).
int FontHeightForPoints(int Points)
{
    const win32::WindowDC dc(nullptr);
    // Converts points to pixels as points × dots per inch / 72. For example, 8 points at 96 dpi
    // gives 10.67, which MulDiv rounds to 11, returned as -11.
    return -MulDiv(Points, GetDeviceCaps(dc.get(), LOGPIXELSY), 72);
}

}  // namespace

TTVAboutBox::TTVAboutBox(TComponent* AOwner) : TForm(AOwner) {}

void TTVAboutBox::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    // The caption is kept as the window's text but no caption bar is drawn.
    Params.Style &= ~static_cast<DWORD>(WS_CAPTION);
}

bool TTVAboutBox::DoKeyDown(WORD& Key, TShiftState Shift)
{
    const bool consumed = TForm::DoKeyDown(Key, Shift);
    // The base handler runs first, and Enter closes the box whether or not that handler consumed
    // the key.
    if (Key == VK_RETURN)
        SetModalResult(mrOk);
    return consumed;
}

void TTVAboutBox::LabelClick(TObject* /*Sender*/)
{
    SetModalResult(mrOk);
}

TLabel* TTVAboutBox::TextLabel() const
{
    // Returns the first label among the form's direct controls.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(Controls(i)))
            return label;
    return nullptr;
}

void TTVAboutBox::Build(const std::string& ACaption, const std::string& AText)
{
    SetCaption(ACaption);
    SetPosition(poScreenCenter);
    Font()->SetName("Arial");
    Font()->SetHeight(FontHeightForPoints(AboutFontPoints));
    SetBorderWidth(AboutBorderWidth);
    SetBorderStyle(bsDialog);
    // CreateParams acts only when the window is created, so for a window that already exists the
    // caption style is cleared directly.
    if (HandleAllocated()) {
        const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
        SetWindowLongPtrA(Handle(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
    }

    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetAlignment(taCenter);
    label->SetCaption(AText);
    label->OnClick = [this](TObject* Sender) { LabelClick(Sender); };

    SetAutoSize(true);
}

TModalResult TTVAboutBox::ShowAbout(const std::string& ACaption, const std::string& AText)
{
    Build(ACaption, AText);
    return ShowModal();
}

std::string ProgramAboutText()
{
    std::string text = std::string(ProductName) + " " + VersionText;
    text += LineBreak;
    text += CopyrightText;
    text += LineBreak;
    text += LineBreak;
    text += CreditsText;
    return text;
}
