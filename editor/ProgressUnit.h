// The small caption-less window that shows which filter runs and how far it has come. One
// instance, ProgressForm, lives for the whole program and is hidden between runs.
#pragma once

#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TProgressForm : public TForm {
public:
    explicit TProgressForm(TComponent* AOwner);

    TLabel* lblProgress = nullptr;
    TProgressBar* ProgressBar = nullptr;

    // Bar range 0..Total at position Done, then the pending paint messages are handled so the
    // window shows it while the filter keeps the thread busy.
    void SetProgress(int Done, int Total);

    // Centres the window on the screen.
    void FormCreate(TObject* Sender);

protected:
    // A pop-up window without caption bar.
    void CreateParams(TCreateParams& Params) override;
};

// The one progress window, created hidden at start-up.
extern TProgressForm* ProgressForm;
