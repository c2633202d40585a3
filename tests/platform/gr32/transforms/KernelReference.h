// A plain separable Lanczos stretch in floating point, written the obvious way: a weight list per
// output row and column, a whole floating-point intermediate image, edge pixels repeated.
// The yardstick for the fixed-point kernel resampler (accuracy in the tests, speed in the benchmark).
#pragma once

#include "gr32/GR32.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KernelReference {

inline double Lanczos(double x, double a)
{
    x = std::fabs(x);
    if (x >= a)
        return 0;
    if (x == 0)
        return 1;
    const double pi = 3.14159265358979323846;
    return a * std::sin(pi * x) * std::sin(pi * x / a) / (pi * pi * x * x);
}

// Weights of output coordinate d (of dstSize) over srcSize inputs; indexes clamped to the edges.
inline void Weights(int d, int dstSize, int srcSize, double a, std::vector<int>& index, std::vector<double>& weight)
{
    const double factor = static_cast<double>(dstSize) / srcSize;
    const double scale = std::min(factor, 1.0);
    const double support = a / scale;
    const double center = (d + 0.5) / factor;
    index.clear();
    weight.clear();
    double sum = 0;
    for (int j = static_cast<int>(std::ceil(center - 0.5 - support));
         j <= static_cast<int>(std::floor(center - 0.5 + support)); ++j) {
        const double w = Lanczos((j + 0.5 - center) * scale, a);
        index.push_back(std::clamp(j, 0, srcSize - 1));
        weight.push_back(w);
        sum += w;
    }
    for (double& w : weight)
        w /= sum;
}

struct TTaps {
    std::vector<int> Index;
    std::vector<double> Weight;
};

inline std::vector<TTaps> Table(int dstSize, int srcSize, double a)
{
    std::vector<TTaps> table(static_cast<size_t>(dstSize));
    for (int d = 0; d < dstSize; ++d)
        Weights(d, dstSize, srcSize, a, table[static_cast<size_t>(d)].Index, table[static_cast<size_t>(d)].Weight);
    return table;
}

// The whole of Src stretched onto the whole of Dst (Dst has its size already).
inline void Stretch(const TBitmap32& Src, TBitmap32& Dst, double a = 3.0)
{
    const int sh = Src.Height(), dw = Dst.Width(), dh = Dst.Height();
    const std::vector<TTaps> hx = Table(dw, Src.Width(), a);
    const std::vector<TTaps> vy = Table(dh, sh, a);
    std::vector<float> mid(static_cast<size_t>(sh) * dw * 4);
    for (int y = 0; y < sh; ++y) {
        const TColor32* row = Src.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            const TTaps& t = hx[static_cast<size_t>(x)];
            double s[4] = {};
            for (size_t k = 0; k < t.Index.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    s[c] += t.Weight[k] * ((row[t.Index[k]] >> (8 * c)) & 0xFF);
            for (int c = 0; c < 4; ++c)
                mid[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<float>(s[c]);
        }
    }
    for (int y = 0; y < dh; ++y) {
        const TTaps& t = vy[static_cast<size_t>(y)];
        TColor32* out = Dst.ScanLine(y);
        for (int x = 0; x < dw; ++x) {
            double s[4] = {};
            for (size_t k = 0; k < t.Index.size(); ++k)
                for (int c = 0; c < 4; ++c)
                    s[c] += t.Weight[k] * mid[(static_cast<size_t>(t.Index[k]) * dw + x) * 4 + c];
            TColor32 p = 0;
            for (int c = 0; c < 4; ++c)
                p |= static_cast<TColor32>(std::clamp(static_cast<int>(std::lround(s[c])), 0, 255)) << (8 * c);
            out[x] = p;
        }
    }
}

}  // namespace KernelReference
