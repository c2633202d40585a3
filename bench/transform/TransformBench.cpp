// Speed of the image transforms, each against a plain baseline measured in the same run:
//  - Lanczos resize (radius 3) of a 4000 x 3000 image to half and to double size, against a plain
//    separable floating-point loop with the same weights; megapixels per second of output.
//  - Quarter turns and mirrors of the same image, against a plain copy of the image's bytes.
// Each figure is the best of a few runs. Usage: transform_bench [repeats [lanczos|turns]]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "BenchTiming.h"
#include "KernelReference.h"
#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Transforms.h"

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool lanczosOnly = argc > 2 && std::strcmp(argv[2], "lanczos") == 0;
    const bool turnsOnly = argc > 2 && std::strcmp(argv[2], "turns") == 0;
    TBitmap32 src(4000, 3000);
    std::mt19937 rng(1);
    for (int i = 0; i < src.Width() * src.Height(); ++i)
        src.Bits()[i] = rng();
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());

    std::printf("image %d x %d, best of %d\n", src.Width(), src.Height(), repeats);
    for (auto [w, h, name, goal] :
         turnsOnly ? std::vector<std::tuple<int, int, const char*, double>>{}
                   : std::vector{std::tuple{2000, 1500, "half", 6.0}, std::tuple{8000, 6000, "double", 10.0}}) {
        TBitmap32 dst(w, h);
        const double ours = BestSeconds(
            repeats, [&] { lanczos.Resample(dst, dst.BoundsRect(), dst.BoundsRect(), src, src.BoundsRect()); });
        const double plain = BestSeconds(repeats, [&] { KernelReference::Stretch(src, dst); });
        const double mp = w * static_cast<double>(h) / 1e6;  // megapixels made
        std::printf("lanczos to %-6s %5d x %4d: kernel resampler %7.1f MP/s (%.3f s), plain loop %7.1f MP/s (%.3f s), "
                    "kernel resampler %.1f x as fast (goal at least %.0f x)\n",
                    name, w, h, mp / ours, ours, mp / plain, plain, plain / ours, goal);
    }

    if (lanczosOnly)
        return 0;

    // Quarter turns and mirrors against a plain copy of the image's bytes into a block of the
    // same size (every target has been written once before, as the copy's has).
    TBitmap32 turned;
    TBitmap32 copy(src.Width(), src.Height());
    const size_t bytes = static_cast<size_t>(src.Width()) * static_cast<size_t>(src.Height()) * sizeof(TColor32);
    const double mp = src.Width() * static_cast<double>(src.Height()) / 1e6;
    const auto memcopy = [&] { std::memcpy(copy.Bits(), src.Bits(), bytes); };
    const std::tuple<const char*, std::function<void()>, double> turns[] = {
        {"rotate 90", [&] { Rotate90(src, turned); }, 2.0},   {"rotate 270", [&] { Rotate270(src, turned); }, 2.0},
        {"rotate 180", [&] { Rotate180(src, turned); }, 1.5}, {"flip left to right", [&] { FlipHorz(copy); }, 1.5},
        {"flip upside down", [&] { FlipVert(copy); }, 1.5},
    };
    for (const auto& [name, work, limit] : turns) {
        work();  // sizes the target once
        const auto [t, c] = BestOfEach(repeats, work, memcopy);
        std::printf("%-18s: %7.1f MP/s (%.4f s), byte copy %7.1f MP/s (%.4f s), %.2f x the copy's time "
                    "(goal at most %.1f x)\n",
                    name, mp / t, t, mp / c, c, t / c, limit);
    }
    return 0;
}
