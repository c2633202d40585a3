/*
 * The Resize Image dialog, built in code. The constructor places the edits with up-down arrows,
 * the proportion radio buttons and OK/Cancel, and wires each event to a member. ShowModalWithXY
 * stores the opening size, and FormActivate writes it into the edits and unlocks them. Typing
 * parses the text and calls SetWidth or SetHeight, which limit the side, derive the other from the
 * chosen mode and write both edits back under the locks. OK clamps both sides and sets the result
 * that PerformAction reports.
 */
#include "TVResize.h"

#include "DialogFrame.h"
#include "win32/WinHandles.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A right-aligned label planned to span Left..Left + Width: a text wider than planned (another
// font) grows to the left, away from the edit it names.
TLabel* RightAlignedLabel(TForm* Form, int Left, int Top, int Width, const char* Caption)
{
    auto* label = new TLabel(Form);
    label->SetAlignment(taRightJustify);
    label->SetBounds(Left, Top, Width, 13);
    label->SetCaption(Caption);
    label->SetParent(Form);
    return label;
}

// The size edits are 41 pixels wide: with the control's own margins the fifth digit of "32000"
// would not show.
constexpr int SizeEditMargin = 1;

[[nodiscard]] int LimitSide(int V)
{
    return std::clamp(V, TTVResize::MinSide, TTVResize::MaxSide);
}

// Backspace and digits pass; everything else is swallowed.
void DigitsOnly(char& Key)
{
    // Setting Key to 0 drops the character, so a sign that ParseSide would accept never comes
    // through typing.
    if (Key != '\b' && (Key < '0' || Key > '9'))
        Key = 0;
}

// Rewrites the edit only when its text differs, so that the caret of an edit being typed in stays
// where it is when the number it shows does not change.
void SetEditText(TEdit* Edit, int Value)
{
    const std::string text = std::to_string(Value);
    if (Edit->Text() != text)
        Edit->SetText(text);
}

// The arrows beside a size edit: the side range, no thousands separator.
TUpDown* SideUpDown(TForm& Dialog, TEdit* Edit)
{
    auto* upDown = new TUpDown(&Dialog);
    upDown->Min = TTVResize::MinSide;
    upDown->Max = TTVResize::MaxSide;
    upDown->Thousands = false;
    upDown->SetParent(&Dialog);
    upDown->SetAssociate(Edit);
    return upDown;
}

}  // namespace

TTVResize::TTVResize(TComponent* AOwner) : TForm(AOwner)
{
    SetDialogFrame(*this, "TVResize", "Resize Image");
    SetClientSize(226, 146);

    Label1 = RightAlignedLabel(this, 15, 12, 31, "Width:");
    ResizeWidthEdit = PlaceControl<TEdit>(*this, 48, 8, 41, 21);
    ResizeWidthEdit->SetMargins(SizeEditMargin, SizeEditMargin);
    WidthUpDown = SideUpDown(*this, ResizeWidthEdit);

    Label2 = RightAlignedLabel(this, 118, 12, 32, "Height:");
    ResizeHeightEdit = PlaceControl<TEdit>(*this, 152, 8, 41, 21);
    ResizeHeightEdit->SetMargins(SizeEditMargin, SizeEditMargin);
    HeightUpDown = SideUpDown(*this, ResizeHeightEdit);

    RadioGroup = PlaceControl<TGroupBox>(*this, 16, 32, 193, 73);
    KeepProportionsButton = PlaceControl<TRadioButton>(*this, 28, 42, 170, 17, "Keep image proportions");
    SquareImageButton = PlaceControl<TRadioButton>(*this, 28, 61, 170, 17, "Make image square");
    FreeResizeButton = PlaceControl<TRadioButton>(*this, 28, 80, 170, 17, "Resize (not to proportion)");
    // Keep proportions is the starting mode.
    KeepProportionsButton->SetChecked(true);

    OKButton = PlaceControl<TButton>(*this, 32, 112, 75, 25, "OK");
    CancelButton = PlaceControl<TButton>(*this, 120, 112, 75, 25, "Cancel");

    ResizeWidthEdit->OnChange = [this](TObject* s) { ResizeWidthEditChange(s); };
    ResizeWidthEdit->OnKeyPress = [this](TObject* s, char& k) { ResizeWidthEditKeyPress(s, k); };
    ResizeWidthEdit->OnExit = [this](TObject* s) { ResizeWidthEditExit(s); };
    WidthUpDown->OnClick = [this](TObject* s) { WidthUpDownClick(s); };
    ResizeHeightEdit->OnChange = [this](TObject* s) { ResizeHeightEditChange(s); };
    ResizeHeightEdit->OnKeyPress = [this](TObject* s, char& k) { ResizeHeightEditKeyPress(s, k); };
    ResizeHeightEdit->OnExit = [this](TObject* s) { ResizeHeightEditExit(s); };
    HeightUpDown->OnClick = [this](TObject* s) { HeightUpDownClick(s); };
    KeepProportionsButton->OnClick = [this](TObject* s) { ProportionsChanged(s); };
    SquareImageButton->OnClick = [this](TObject* s) { ProportionsChanged(s); };
    OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };
    CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };
    OnActivate = [this](TObject* s) { FormActivate(s); };
    Initialize(this);
}

void TTVResize::Initialize(TObject* Sender)
{
    (void)Sender;
}

void TTVResize::ShowModalWithXY(int W, int H)
{
    // The locks stay set until FormActivate. Resetting FResult keeps an earlier OK from carrying
    // over into this showing.
    FWidthEditLocked = true;
    FHeightEditLocked = true;
    FResult = false;
    FOrigWidth = W;
    FOrigHeight = H;
    FWidth = W;
    FHeight = H;
    ShowModal();
}

void TTVResize::FormActivate(TObject* Sender)
{
    (void)Sender;
    RefreshEdits();
    FWidthEditLocked = false;
    FHeightEditLocked = false;
}

void TTVResize::RefreshEdits()
{
    // While the locks are set, the OnChange events raised by SetEditText return early, so writing
    // one edit does not call a setter and rescale the other. Both locks are cleared again at the
    // end.
    FWidthEditLocked = true;
    FHeightEditLocked = true;
    SetEditText(ResizeWidthEdit, FWidth);
    SetEditText(ResizeHeightEdit, FHeight);
    FWidthEditLocked = false;
    FHeightEditLocked = false;
}

int TTVResize::ScaleOther(int Changed, int OtherOpening, int ChangedOpening, int Other)
{
    // For example, an opening of 800 x 600 with width 100 gives 100 × 600 / 800 = 75. Halves go to
    // the even neighbour: with 640 x 480, width 6 gives 4.5 → 4 and width 2 gives 1.5 → 2.
    if (ChangedOpening == 0)
        return Other;
    const int64_t product = static_cast<int64_t>(Changed) * OtherOpening;  // exact in a double too
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(static_cast<double>(product) / ChangedOpening);
    // Restoring the saved mode leaves the caller's floating-point rounding as it was.
    std::fesetround(saved);
    return static_cast<int>(
        std::clamp<double>(rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool TTVResize::ParseSide(const std::string& Text, int& Value)
{
    // Leading blanks, an optional sign, then decimal digits up to the end; leading zeros count for
    // nothing, so the length of the text is no limit.
    size_t i = Text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    const bool negative = Text[i] == '-';
    if (Text[i] == '-' || Text[i] == '+')
        ++i;
    // A lone sign is not a number.
    if (i == Text.size())
        return false;
    // A negative number may reach 2147483648 in magnitude so that INT_MIN parses. Checking after
    // each digit keeps v below about ten times the limit, well inside 64 bits.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    int64_t v = 0;
    for (; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > limit)
            return false;
    }
    Value = static_cast<int>(negative ? -v : v);
    return true;
}

void TTVResize::SetWidth(int V)
{
    SetSide(V, FWidth, FHeight, FOrigWidth, FOrigHeight);
}

void TTVResize::SetHeight(int V)
{
    SetSide(V, FHeight, FWidth, FOrigHeight, FOrigWidth);
}

void TTVResize::SetSide(int V, int& Side, int& Other, int SideOpening, int OtherOpening)
{
    // The comparison happens before limiting, so typing 40000 while the side is already 32000
    // still runs and ends at 32000.
    if (V == Side)
        return;
    Side = LimitSide(V);
    if (KeepProportionsButton->Checked())
        Other = ScaleOther(Side, OtherOpening, SideOpening, Other);
    if (SquareImageButton->Checked())
        Other = Side;
    RefreshEdits();
}

void TTVResize::ProportionsChanged(TObject* Sender)
{
    (void)Sender;
    // Switching modes always derives the width from the height; Free resize has no handler, so it
    // leaves both sides as they are.
    if (KeepProportionsButton->Checked())
        FWidth = ScaleOther(FHeight, FOrigWidth, FOrigHeight, FWidth);
    else if (SquareImageButton->Checked())
        FWidth = FHeight;
    RefreshEdits();
}

void TTVResize::EditChanged(TEdit* Edit, bool& Locked, void (TTVResize::*Set)(int))
{
    if (Locked)
        return;
    int value = 0;
    // Empty or not (yet) a whole number: the values stay until the text is one.
    if (!ParseSide(Edit->Text(), value))
        return;
    // Locks this edit while its setter runs; ScopeExit clears the lock even if the setter throws.
    Locked = true;
    const win32::ScopeExit unlock([&Locked]() noexcept { Locked = false; });
    (this->*Set)(value);
}

void TTVResize::ResizeWidthEditChange(TObject* Sender)
{
    (void)Sender;
    EditChanged(ResizeWidthEdit, FWidthEditLocked, &TTVResize::SetWidth);
}

void TTVResize::ResizeHeightEditChange(TObject* Sender)
{
    (void)Sender;
    EditChanged(ResizeHeightEdit, FHeightEditLocked, &TTVResize::SetHeight);
}

void TTVResize::ResizeWidthEditKeyPress(TObject* Sender, char& Key)
{
    (void)Sender;
    DigitsOnly(Key);
}

void TTVResize::ResizeHeightEditKeyPress(TObject* Sender, char& Key)
{
    (void)Sender;
    DigitsOnly(Key);
}

void TTVResize::ResizeWidthEditExit(TObject* Sender)
{
    (void)Sender;
}
void TTVResize::ResizeHeightEditExit(TObject* Sender)
{
    (void)Sender;
}
void TTVResize::WidthUpDownClick(TObject* Sender)
{
    (void)Sender;
}
void TTVResize::HeightUpDownClick(TObject* Sender)
{
    (void)Sender;
}

void TTVResize::OKButtonClick(TObject* Sender)
{
    (void)Sender;
    // Both sides are clamped again here, because a derived side can be outside 1..32000.
    FWidth = LimitSide(FWidth);
    FHeight = LimitSide(FHeight);
    FResult = true;
    Close();
}

void TTVResize::CancelButtonClick(TObject* Sender)
{
    (void)Sender;
    // Close ends the modal loop, and the caller then sees PerformAction return false.
    FResult = false;
    Close();
}
