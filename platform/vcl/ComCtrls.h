// Common controls: status bar, up-down arrows, progress bar.
#pragma once

#include "vcl/Controls.h"

struct TStatusPanel {
    std::string Text;
    int Width = 50;
};

class TStatusBar : public TControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    // Panels, left to right; the last one takes the rest of the bar.
    [[nodiscard]] int PanelCount() const { return static_cast<int>(FPanels.size()); }
    void AddPanel(int AWidth);
    [[nodiscard]] const std::string& PanelText(int Index) const { return FPanels.at(static_cast<size_t>(Index)).Text; }
    void SetPanelText(int Index, const std::string& Text);
    // The text the control itself shows in panel Index (read back from the window).
    [[nodiscard]] std::string WindowPanelText(int Index);
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override;
    void Resized() override { ApplyPanels(); }
private:
    void ApplyPanels();
    std::vector<TStatusPanel> FPanels;
};

class TUpDown : public TControl {
public:
    explicit TUpDown(TComponent* AOwner);
    // The control whose text the arrows step; the arrows sit beside its right edge.
    void SetAssociate(TControl* Buddy);
    int Min = 0;
    int Max = 100;
    bool Thousands = true;
    [[nodiscard]] int Position();
    void SetPosition(int v);
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override;
    bool Notification(NMHDR* Header, LRESULT& Result) override;
private:
    void PlaceBesideAssociate();
    TControl* FAssociate = nullptr;
    int FPosition = 0;
};

class TProgressBar : public TControl {
public:
    explicit TProgressBar(TComponent* AOwner);
    [[nodiscard]] int Min() const { return FMin; }
    [[nodiscard]] int Max() const { return FMax; }
    [[nodiscard]] int Position() const { return FPosition; }
    void SetMin(int v)
    {
        FMin = v;
        Apply();
    }
    void SetMax(int v)
    {
        FMax = v;
        Apply();
    }
    void SetPosition(int v)
    {
        FPosition = v;
        Apply();
    }
    bool Smooth = false;
protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWindowHandleDone() override { Apply(); }
private:
    void Apply();
    int FMin = 0, FMax = 100, FPosition = 0;
};
