// The program block: creates the main window, gathers the plug-in folders, builds the plug-in
// menus and runs the message loop.
#include "MainUnit.h"
#include "ProgressUnit.h"

namespace {

// The folder of the program file, up to and including its last backslash.
std::string ProgramFolder()
{
    const std::string path = Application->ParamStr(0);
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE /*Instance*/, HINSTANCE /*Previous*/, LPSTR /*CommandLine*/, int /*Show*/)
{
    try {
        Application->Initialize();
        Application->SetTitle(std::string(MakerName) + " " + ProductName);
        Application->CreateForm(MainForm);
        Application->CreateForm(ProgressForm);  // hidden until a filter reports progress
        Screen->SetCursor(crHourGlass);
        {
            MainForm->DisableDEP();
            const TFolderList folders = GatherPluginFolders(*MainForm, ProgramFolder());
            MainForm->BuildFilterMenus(folders, false);
        }
        Screen->SetCursor(crDefault);
        Application->Run();
        Application->DestroyComponents();
    } catch (...) {
        Screen->SetCursor(crDefault);
        Application->HandleException(Application);
        return 1;
    }
    return 0;
}
