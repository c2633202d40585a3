// Scanning a folder of plug-ins against the floor of the system loader itself.
//
//   pipl_bench.exe [plug-in file] [copies] [rounds]
//
// Copies the plug-in (default: the test plug-in pipl_full.8bf of this build) into a fresh temporary
// folder, then times, round after round, a bare LoadLibrary/FreeLibrary loop over the copies and a
// TPSPluginList::ScanFolder of the folder. Prints the median time per plug-in of both and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "BenchTiming.h"
#include "PSPIPL.h"

namespace {

// A temporary folder holding Copies copies of Plugin; removed with its files on destruction.
class TBenchFolder {
public:
    TBenchFolder(const std::string& Plugin, int Copies)
    {
        char Temp[MAX_PATH];
        GetTempPathA(MAX_PATH, Temp);
        FPath = std::string(Temp) + "orv_pipl_bench_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(FPath.c_str(), nullptr);
        for (int I = 0; I < Copies; ++I) {
            char Name[32];
            std::snprintf(Name, sizeof Name, "\\p%03d.8bf", I);
            const std::string File = FPath + Name;
            if (!CopyFileA(Plugin.c_str(), File.c_str(), FALSE)) {
                std::fprintf(stderr, "cannot copy %s to %s\n", Plugin.c_str(), File.c_str());
                std::exit(1);
            }
            FFiles.push_back(File);
        }
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;
    ~TBenchFolder()
    {
        for (const auto& File : FFiles)
            DeleteFileA(File.c_str());
        RemoveDirectoryA(FPath.c_str());
    }
    [[nodiscard]] const std::string& Path() const { return FPath; }
    [[nodiscard]] const std::vector<std::string>& Files() const { return FFiles; }

private:
    std::string FPath;
    std::vector<std::string> FFiles;
};

double LoaderRound(const std::vector<std::string>& Files)
{
    return Seconds([&] {
        for (const auto& File : Files) {
            HMODULE Module = LoadLibraryA(File.c_str());
            if (Module)
                FreeLibrary(Module);
        }
    });
}

double ScanRound(const std::string& Folder, int Expected)
{
    TPSPluginList List;
    const double Took = Seconds([&] { List.ScanFolder(Folder, false); });
    if (List.Count() != Expected) {
        std::fprintf(stderr, "scan found %d records, expected %d\n", List.Count(), Expected);
        std::exit(1);
    }
    return Took;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values[Values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string Plugin = argc > 1 ? argv[1] : TestPluginFolder() + "\\pipl_full.8bf";
    const int Copies = argc > 2 ? std::atoi(argv[2]) : 200;
    const int Rounds = argc > 3 ? std::atoi(argv[3]) : 9;

    TPSPluginList Probe;
    Probe.LoadPluginFile(Plugin);
    if (Probe.Count() == 0) {
        std::fprintf(stderr, "%s gives no plug-in record\n", Plugin.c_str());
        return 1;
    }
    const TBenchFolder Folder(Plugin, Copies);

    LoaderRound(Folder.Files());  // warm the file cache and the loader
    ScanRound(Folder.Path(), Copies * Probe.Count());

    std::vector<double> Loader, Scan;
    for (int R = 0; R < Rounds; ++R) {  // interleaved, so that drift hits both alike
        Loader.push_back(LoaderRound(Folder.Files()));
        Scan.push_back(ScanRound(Folder.Path(), Copies * Probe.Count()));
    }
    const double LoaderPer = Median(Loader) / Copies * 1e6;
    const double ScanPer = Median(Scan) / Copies * 1e6;
    std::printf("plug-in:            %s\n", Plugin.c_str());
    std::printf("copies x rounds:    %d x %d (median round)\n", Copies, Rounds);
    std::printf("LoadLibrary/Free:   %.1f us per plug-in\n", LoaderPer);
    std::printf("ScanFolder:         %.1f us per plug-in\n", ScanPer);
    std::printf("ratio scan/loader:  %.3f (goal <= 1.3)\n", ScanPer / LoaderPer);
    return 0;
}
