// The Rotate Image dialog: left 90, right 90 (chosen at start) or 180 degrees.
#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TTVRotate : public TForm {
public:
    explicit TTVRotate(TComponent* AOwner);

    TGroupBox* RadioGroup = nullptr;
    TRadioButton* RotateLeft90Button = nullptr;
    TRadioButton* RotateRight90Button = nullptr;
    TRadioButton* Rotate180Button = nullptr;
    TButton* OKButton = nullptr;
    TButton* CancelButton = nullptr;

    // True once OK was pressed.
    [[nodiscard]] bool PerformAction() const { return FResult; }
    // Clockwise degrees: 90, 180, 270, or 0 when the dialog was cancelled.
    [[nodiscard]] int GetAngle() const { return FAngle; }

    void OKButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);

private:
    bool FResult = false;
    int FAngle = 0;
};
