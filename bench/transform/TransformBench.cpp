// Speed of the image transforms, each against a plain baseline measured in the same run:
//  - Lanczos resize (radius 3) of a 4000 x 3000 image to half and to double size, against a plain
//    separable floating-point loop with the same weights; megapixels per second of output.
//  - Rotation by 90 degrees of the same image, against a plain copy of the image's bytes.
// Each figure is the best of a few runs. Usage: transform_bench [repeats]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "KernelReference.h"
#include "gr32/GR32_Kernels.h"
#include "gr32/GR32_Transforms.h"

namespace {

double BestSeconds(int repeats, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    TBitmap32 src(4000, 3000);
    std::mt19937 rng(1);
    for (int i = 0; i < src.Width() * src.Height(); ++i)
        src.Bits()[i] = rng();
    const TKernelResampler lanczos(std::make_unique<TLanczosKernel>());

    std::printf("image %d x %d, best of %d\n", src.Width(), src.Height(), repeats);
    for (auto [w, h, name] : {std::tuple{2000, 1500, "half"}, std::tuple{8000, 6000, "double"}}) {
        TBitmap32 dst(w, h);
        const double ours = BestSeconds(repeats, [&] {
            lanczos.Resample(dst, dst.BoundsRect(), dst.BoundsRect(), src, src.BoundsRect());
        });
        const double plain = BestSeconds(repeats, [&] { KernelReference::Stretch(src, dst); });
        const double mp = w * static_cast<double>(h) / 1e6;  // megapixels made
        std::printf("lanczos to %-6s %5d x %4d: kernel resampler %7.1f MP/s (%.3f s), plain loop %7.1f MP/s (%.3f s), "
                    "kernel resampler %.1f x as fast\n",
                    name, w, h, mp / ours, ours, mp / plain, plain, plain / ours);
    }

    TBitmap32 turned;
    TBitmap32 copy(src.Width(), src.Height());
    const size_t bytes = static_cast<size_t>(src.Width()) * static_cast<size_t>(src.Height()) * sizeof(TColor32);
    Rotate90(src, turned);  // sizes the target once, as the copy's target is
    const double rotate = BestSeconds(repeats, [&] { Rotate90(src, turned); });
    const double memcopy = BestSeconds(repeats, [&] { std::memcpy(copy.Bits(), src.Bits(), bytes); });
    const double mp = src.Width() * static_cast<double>(src.Height()) / 1e6;
    std::printf("rotate 90: %.1f MP/s (%.4f s), byte copy %.1f MP/s (%.4f s), rotation takes %.2f x the copy's time\n",
                mp / rotate, rotate, mp / memcopy, memcopy, rotate / memcopy);
    return 0;
}
