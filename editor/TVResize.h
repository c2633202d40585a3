// The Resize Image dialog: the new width and height of the image, with proportions kept, a square
// image, or both sides free. The sides are limited to 1..32000 pixels when the dialog is confirmed.
#pragma once

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TTVResize : public TForm {
public:
    static constexpr int MinSide = 1;
    static constexpr int MaxSide = 32000;

    explicit TTVResize(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TEdit* ResizeWidthEdit = nullptr;
    TUpDown* WidthUpDown = nullptr;
    TLabel* Label2 = nullptr;
    TEdit* ResizeHeightEdit = nullptr;
    TUpDown* HeightUpDown = nullptr;
    TGroupBox* RadioGroup = nullptr;
    TRadioButton* KeepProportionsButton = nullptr;
    TRadioButton* SquareImageButton = nullptr;
    TRadioButton* FreeResizeButton = nullptr;
    TButton* OKButton = nullptr;
    TButton* CancelButton = nullptr;

    // Shows the dialog for an image of W x H pixels; returns when it closes.
    void ShowModalWithXY(int W, int H);
    [[nodiscard]] int GetWidth() const { return FWidth; }
    [[nodiscard]] int GetHeight() const { return FHeight; }
    // True when the dialog was confirmed with OK.
    [[nodiscard]] bool PerformAction() const { return FResult; }
    void SetWidth(int V);
    void SetHeight(int V);

    // ---- handlers ----
    void Initialize(TObject* Sender);
    void FormActivate(TObject* Sender);
    void ProportionsChanged(TObject* Sender);
    void OKButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);
    void ResizeWidthEditChange(TObject* Sender);
    void ResizeHeightEditChange(TObject* Sender);
    void ResizeWidthEditKeyPress(TObject* Sender, char& Key);
    void ResizeHeightEditKeyPress(TObject* Sender, char& Key);
    void ResizeWidthEditExit(TObject* Sender);
    void ResizeHeightEditExit(TObject* Sender);
    void WidthUpDownClick(TObject* Sender);
    void HeightUpDownClick(TObject* Sender);

    // Round(Changed * OtherOpening / ChangedOpening), halves to the even neighbour; the product is
    // formed in 64 bits. Not limited to the side range; an opening side of 0 gives Other unchanged.
    [[nodiscard]] static int ScaleOther(int Changed, int OtherOpening, int ChangedOpening, int Other);
    // The whole number an edit holds (leading blanks and a sign allowed), or false when its text
    // is not one (empty, foreign characters, beyond the integer range).
    [[nodiscard]] static bool ParseSide(const std::string& Text, int& Value);

private:
    void RefreshEdits();
    // SetWidth and SetHeight: Side becomes V (limited), Other follows the proportions chosen; the
    // openings are the two sides the dialog was shown with.
    void SetSide(int V, int& Side, int& Other, int SideOpening, int OtherOpening);
    // Both edit handlers: Locked is the edit's lock, Set the side's setter.
    void EditChanged(TEdit* Edit, bool& Locked, void (TTVResize::*Set)(int));

    // Locked until the dialog first shows: the up-down arrows write their start value into the
    // edits when they are made, which is no choice of the user's.
    bool FWidthEditLocked = true;
    bool FHeightEditLocked = true;
    int FWidth = 0;
    int FHeight = 0;
    bool FResult = false;
    int FOrigWidth = 0;
    int FOrigHeight = 0;
};
