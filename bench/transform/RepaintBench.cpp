// Speed of one repaint of a zoomed-out view: a 1600 x 1000 view of a 6400 x 4000 image at 1/2, 1/4
// and 1/8, drawn as the view draws (background, then the image through its resampler) with each
// resampler the editor draws a reduced image with: bilinear (an image opened reduced), draft
// (after a zoom command) and the Lanczos kernel resampler. Each against one plain pass that reads
// every source pixel of the visible area once, measured in the same run.
// Each figure is the best of a few runs. Usage: repaint_bench [repeats]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <tuple>
#include <utility>

#include "BenchTiming.h"
#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Resamplers.h"

namespace {

// Reads every pixel of Area once; the sum keeps the compiler from dropping the reads.
uint64_t ReadOnce(const TBitmap32& image, const TRect& area)
{
    uint64_t sum = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        const TColor32* row = image.ScanLine(y);
        for (int x = area.Left; x < area.Right; ++x)
            sum += row[x];
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr int ViewW = 1600, ViewH = 1000;
    TBitmap32 image(6400, 4000);
    std::mt19937 rng(1);
    for (size_t i = 0; i < static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()); ++i)
        image.Bits()[i] = rng();
    TBitmap32 view(ViewW, ViewH);

    const TLinearResampler linear;
    const TDraftResampler draft;
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());
    const std::tuple<const char*, const TCustomResampler*, double> resamplers[] = {
        {"bilinear", &linear, 2.0}, {"draft", &draft, 2.0}, {"lanczos", &lanczos, 6.0}};

    std::printf("view %d x %d of an image %d x %d, best of %d\n", ViewW, ViewH, image.Width(), image.Height(), repeats);
    uint64_t keep = 0;
    for (int reduction : {2, 4, 8}) {
        // The zoomed image's rectangle in the view: centred when it fits, else scrolled to the middle.
        const int w = static_cast<int>(std::lround(image.Width() / static_cast<double>(reduction)));
        const int h = static_cast<int>(std::lround(image.Height() / static_cast<double>(reduction)));
        const int left = w <= ViewW ? (ViewW - w) / 2 : -(w - ViewW) / 2;
        const int top = h <= ViewH ? (ViewH - h) / 2 : -(h - ViewH) / 2;
        const TRect dst = Rect(left, top, left + w, top + h);
        // The source pixels under the view.
        const TRect visible = Rect(std::max(0, -left) * reduction, std::max(0, -top) * reduction,
                                   std::min(w, ViewW - left) * reduction, std::min(h, ViewH - top) * reduction);
        const auto readPass = [&] { keep += ReadOnce(image, visible); };
        std::printf("1/%d: visible source %d x %d\n", reduction, visible.Width(), visible.Height());
        for (const auto& [name, resampler, goal] : resamplers) {
            const auto [t, pass] = BestOfEach(
                repeats,
                [&] {
                    view.Clear(0xFF000000);
                    resampler->Resample(view, dst, view.BoundsRect(), image, image.BoundsRect());
                },
                readPass);
            std::printf("  %-8s %7.2f ms, plain read pass %6.2f ms, %5.2f x the read pass (goal at most %.0f x)\n",
                        name, t * 1e3, pass * 1e3, t / pass, goal);
        }
    }
    std::printf("(%llu)\n", static_cast<unsigned long long>(keep & 0xF));
    return 0;
}
