// The main window's Help commands: the program's About box, the maker's web pages and the
// update-check settings window.
#include "MainUnit.h"

#include <shellapi.h>

#include <cctype>
#include <memory>

#include "TVAboutBox.h"
#include "UpdateFormUnit.h"

// The maker's home page: an absolute web address without a trailing slash. The build may set
// another one.
#ifndef ORV_HOME_PAGE
#define ORV_HOME_PAGE "https://www.talvenor.example"
#endif

std::string TMainForm::URLEncode(const std::string& Value)
{
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : Value) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 0x0F];
        }
    }
    return out;
}

std::string TMainForm::HomePageURL()
{
    return ORV_HOME_PAGE;
}

std::string TMainForm::SupportPagesURL()
{
    return HomePageURL() + "/support/";
}

std::string TMainForm::PluginPageURL()
{
    std::string app = ProductName;
    for (char& c : app)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return HomePageURL() + "/design/?app=" + URLEncode(app) + "&ver=" + URLEncode(VersionText);
}

void TMainForm::OpenURL(const std::string& Address)
{
    if (ShellOpen) {
        ShellOpen(Address);
        return;
    }
    // Which program opens the address is the system's choice; a failure is not reported.
    ShellExecuteA(nullptr, "open", Address.c_str(), nullptr, nullptr, SW_SHOW);
}

void TMainForm::ClicktvWebsite(TObject* /*Sender*/)
{
    OpenURL(HomePageURL());
}

void TMainForm::ClickSupportPages(TObject* /*Sender*/)
{
    OpenURL(SupportPagesURL());
}

void TMainForm::ClickGetMorePluginFilters(TObject* /*Sender*/)
{
    OpenURL(PluginPageURL());
}

void TMainForm::ClickAbout(TObject* /*Sender*/)
{
    auto box = std::make_unique<TTVAboutBox>(nullptr);
    box->ShowAbout(std::string("About ") + ProductName, ProgramAboutText());
}

void TMainForm::ClickUpdate(TObject* /*Sender*/)
{
    // Each use makes a fresh window that reads the registry anew. The main window owns it, so a
    // hidden one lasts until the program ends; one whose reading failed is not shown and goes at once.
    auto form = std::make_unique<TUpdateForm>(this, Handle());
    form->Populate();
    form->Show();
    form.release();
}

void TMainForm::BindHelpCommands()
{
    auto bind = [](TMenuItem* Item, TNotifyEvent Handler) {
        if (Item)
            Item->OnClick = std::move(Handler);
    };
    const TNotifyEvent about = [this](TObject* s) { ClickAbout(s); };
    const TNotifyEvent website = [this](TObject* s) { ClicktvWebsite(s); };
    const TNotifyEvent support = [this](TObject* s) { ClickSupportPages(s); };
    bind(miAbout, about);
    bind(AboutVelvane, about);
    bind(tvWebsite, website);
    bind(AdvTVWebsite, website);
    bind(SupportPages, support);
    bind(AdvSupportPages, support);
    bind(miGetMorePluginFilters, [this](TObject* s) { ClickGetMorePluginFilters(s); });
    bind(UpdateSettingsMenuItem, [this](TObject* s) { ClickUpdate(s); });
}
