/*
 * Builds the progress window in code: a centred label sits above a smooth bar in a 246 by 30
 * client area, and the frame has no caption bar.
 */
#include "ProgressUnit.h"

#include "PSFilterHost.h"

TProgressForm* ProgressForm = nullptr;

TProgressForm::TProgressForm(TComponent* AOwner) : TForm(AOwner)
{
    Name = "ProgressForm";
    SetBorderStyle(bsDialog);
    SetPosition(poDesigned);
    KeyPreview = true;
    Font()->SetName("Tahoma");
    Font()->SetHeight(-11);
    SetBorderWidth(4);
    SetCaption("Progress");

    lblProgress = new TLabel(this);
    lblProgress->Name = "lblProgress";
    lblProgress->SetAutoSize(false);
    lblProgress->SetAlignment(taCenter);
    lblProgress->SetBounds(0, 0, 246, 13);
    lblProgress->SetAlign(alTop);
    lblProgress->SetCaption("Applying Filter");
    lblProgress->SetParent(this);

    ProgressBar = new TProgressBar(this);
    ProgressBar->Name = "ProgressBar";
    ProgressBar->Smooth = true;
    ProgressBar->SetBounds(0, 18, 246, 12);
    ProgressBar->SetAlign(alBottom);
    ProgressBar->SetParent(this);

    SetClientSize(246, 30);
    SetAutoSize(true);
    // Called last, after the client size and auto-size are set, so the centring uses the window's
    // final Width and Height.
    FormCreate(this);
}

void TProgressForm::CreateParams(TCreateParams& Params)
{
    TForm::CreateParams(Params);
    Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CAPTION)) | WS_POPUP;
}

void TProgressForm::FormCreate(TObject* /*Sender*/)
{
    // Integer halves of the spare room: on a 1920 pixel wide screen a 260 pixel wide window gets
    // Left (1920 - 260) / 2 = 830.
    SetLeft((Screen->Width() - Width()) / 2);
    SetTop((Screen->Height() - Height()) / 2);
}

void TProgressForm::SetProgress(int Done, int Total)
{
    ProgressBar->SetMin(0);
    // The range is set again on each call, so every report may bring its own Total.
    ProgressBar->SetMax(Total);
    ProgressBar->SetPosition(Done);
    ProcessPaintMessages();
}
