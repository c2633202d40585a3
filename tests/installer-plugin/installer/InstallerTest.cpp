// The exports as a real installer calls them: the example installer script, built with the NSIS
// compiler as a 32-bit ANSI installer, runs silently against host entries made in the registry here
// and reports what the exports gave; the report is compared with the expected names, folders and order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

#include "Fixtures.h"

using namespace nsis;

namespace {

std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.empty() || path[0] != '\\') return path;
    std::string onDrive = "Z:";  // wine's drive for the Unix root
    onDrive += path;
    return onDrive;
}

// Runs the example installer silently in MODE and gives its report, or "" after a failure.
std::string runExample(const std::string& mode, const TTempFolder& out) {
    const std::string report = out.Path() + "\\report-" + mode + ".txt";
    std::string command = "\"";
    command += windowsPath(TARNWICK_EXAMPLE_PATH) + "\" /S /MODE=" + mode + " /REPORT=" + report;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start " << command << ", error " << GetLastError();
        return "";
    }
    const DWORD waited = WaitForSingleObject(process.hProcess, 300000);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(waited, WAIT_OBJECT_0) << "the installer did not finish";
    EXPECT_EQ(code, 0u) << "installer exit code";
    std::ifstream file(report, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Found {
    const char* name;
    std::string folder;  // without the closing backslash
};

std::string reportOf(const std::vector<Found>& hosts) {
    std::string text;
    int position = 1;
    for (const Found& host : hosts)
        text += std::to_string(position++) + "|" + host.name + "|" + host.folder + "\\\r\n";
    return text + "previous|\r\n";
}

}  // namespace

// One program of each searcher kind that the 32-bit view can hold, a Photoshop version only the
// 64-bit view holds, and places that only the multiple mode reads. The searchers run Photoshop first
// and PhotoLine 32 last, and each one's findings go in front, so the list reads the other way round.
TEST(ExampleInstaller, ReportsTheHostsOfEachSearchModeInOrder) {
    TRegistrySandbox registry;
    TTempFolder ps8, ps12, ps13, elements, serif, ufx, corel, psp8, photoline, out;
    ps13.File("a.8bf");
    // This 32-bit process writes the installer's view; the 64-bit Photoshop is written where it lives.
    registry.SetText("HKLM\\SOFTWARE\\Adobe\\Photoshop\\8.0", "PluginPath", ps8.Path());
    hosts::addPhotoshop(registry, "13.0", ps13.Path());
    hosts::addPhotoshop(registry, "12.0", ps12.Path(), KEY_WOW64_64KEY);
    registry.SetText("HKCU\\Software\\Adobe\\Photoshop Elements\\6.0", "PlugInDirectory", elements.Path());
    hosts::addSerif(registry, serif.Path());
    registry.SetText("HKCU\\Software\\Megalux\\UFX\\Preferences", "AdobeLoc", ufx.Path());
    registry.SetText("HKCU\\Software\\Corel\\Paint Shop Pro\\X5\\FileLocations\\PlugIns\\0", "Dir",
                     corel.Path());
    registry.SetText("HKCU\\Software\\JASC\\Paint Shop Pro 8\\FileLocations\\PlugIns\\0", "Dir", psp8.Path());
    hosts::addPhotoLine(registry, photoline.Path());

    const struct {
        const char* mode;
        std::vector<Found> hosts;
    } cases[] = {
        {"multiple",
         {{"PhotoLine 32", photoline.Path()},
          {"Serif PhotoPlus 6.0", serif.Path()},
          {"Megalux Ultimate FX", ufx.Path()},
          {"JASC Paint Shop Pro 8", psp8.Path()},
          {"Corel Paint Shop Pro X5", corel.Path()},
          {"Photoshop Elements", elements.Path()},
          // Version keys enumerate as 13.0, 8.0; each find goes in front.
          {"Adobe Photoshop CS", ps8.Path()},
          {"Adobe Photoshop CS6", ps13.Path()}}},
        {"single",
         {{"PhotoLine 32", photoline.Path()},
          {"Serif PhotoPlus 6.0", serif.Path()},
          {"Megalux Ultimate FX", ufx.Path()},
          {"JASC Paint Shop Pro 8", psp8.Path()},
          {"Corel Paint Shop Pro X5", corel.Path()},
          {"Adobe Photoshop CS6", ps13.Path()}}},
        {"single64", {{"Adobe Photoshop CS5", ps12.Path()}, {"PhotoLine 32", photoline.Path()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(runExample(c.mode, out), reportOf(c.hosts));
    }
}
