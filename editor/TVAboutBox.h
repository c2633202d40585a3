// The program's About box: a caption-less dialog built in code around one centred label. It closes
// on a click on its text or on Enter.
#pragma once

#include <string>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TTVAboutBox : public TForm {
public:
    // An empty form without a form resource.
    explicit TTVAboutBox(TComponent* AOwner);

    // Builds the box around Text and shows it modally; returns the modal result.
    TModalResult ShowAbout(const std::string& ACaption, const std::string& AText);

    // The label that carries the text (null before ShowAbout).
    [[nodiscard]] TLabel* TextLabel() const;

protected:
    void CreateParams(TCreateParams& Params) override;
    bool DoKeyDown(WORD& Key, TShiftState Shift) override;

private:
    void Build(const std::string& ACaption, const std::string& AText);
    void LabelClick(TObject* Sender);
};

// The text the program's About box shows: product and version, the ownership notice, a blank
// line and the credits, lines broken by CR LF.
[[nodiscard]] std::string ProgramAboutText();
