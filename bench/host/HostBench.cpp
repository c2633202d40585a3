// Runs the pass-through test filter over a 4000 x 3000 image, in 256-row bands and whole, and sets
// the host's own time (the run minus the filter's copying) against two plain copies of the image's
// bytes measured in the same process.
//
//   host_bench.exe [path of passthru.8bf]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "PSFilterHost.h"

namespace {

constexpr int Width = 4000;
constexpr int Height = 3000;
constexpr int Rounds = 7;

double Seconds(LONGLONG ticks)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(ticks) / double(f.QuadPart);
}

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Best of Rounds: two copies of the image's bytes between buffers that are already mapped.
double CopyFloor(const TBitmap32& image)
{
    const size_t bytes = size_t(image.Width()) * image.Height() * sizeof(TColor32);
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    double best = 1e9;
    for (int i = 0; i < Rounds; ++i) {
        const LONGLONG t0 = Now();
        std::memcpy(a.data(), image.Bits(), bytes);
        std::memcpy(b.data(), a.data(), bytes);
        best = std::min(best, Seconds(Now() - t0));
    }
    return best;
}

struct Timing {
    double Host;    // the run minus the filter's own copying
    double Filter;  // the filter's copying
};

Timing Measure(TPSFilterHost& host, HMODULE plugin, int rows)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", rows);
    SetEnvironmentVariableA("ORV_PASSTHRU_ROWS", text);
    auto filterTicks = reinterpret_cast<long long (*)()>(
        reinterpret_cast<void*>(GetProcAddress(plugin, "PassthruCopyTicks")));
    Timing best{1e9, 0};
    for (int i = 0; i < Rounds + 1; ++i) {
        const LONGLONG t0 = Now();
        if (!host.Execute())
            throw Exception("the run was cancelled");
        const double total = Seconds(Now() - t0);
        const double filter = filterTicks ? Seconds(filterTicks()) : 0.0;
        if (i > 0 && total - filter < best.Host)  // the first run maps the buffers
            best = {total - filter, filter};
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::string path = argc > 1 ? argv[1] : TestPluginFolder() + "\\passthru.8bf";
        TPSPluginList list;
        list.LoadPluginFile(path);
        if (list.Count() != 1) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        TBitmap32 image(Width, Height);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                image.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), uint8_t(x ^ y), 0xFF));
        TPSFilterHost host;
        host.Bitmap = &image;
        host.SourceBitmap->Assign(image);
        if (!host.LoadPlugin(list.GetPlugin(0))) {
            std::fprintf(stderr, "cannot load %s\n", path.c_str());
            return 1;
        }
        const double floor = CopyFloor(image);
        std::printf("image %d x %d, %.1f MB; floor (two copies of the image's bytes): %.1f ms\n", Width, Height,
                    Width * double(Height) * 4 / 1e6, floor * 1e3);
        for (int rows : {256, 0}) {
            const Timing t = Measure(host, host.GetLibraryHandle(), rows);
            std::printf("%-14s host %.1f ms  ratio %.2f   (with the filter's own copying of %.1f ms: ratio %.2f)\n",
                        rows ? "256-row bands:" : "whole image:", t.Host * 1e3, t.Host / floor, t.Filter * 1e3,
                        (t.Host + t.Filter) / floor);
        }
        const bool same = std::memcmp(image.Bits(), host.SourceBitmap->Bits(), size_t(Width) * Height * 4) == 0;
        std::printf("image unchanged by the pass-through: %s\n", same ? "yes" : "NO");
        host.UnloadPlugin();
        return same ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
