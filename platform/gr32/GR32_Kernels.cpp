#include "gr32/GR32_Kernels.h"

#include "gr32/GR32_RowKernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

[[nodiscard]] double Sinc(double x)
{
    if (x == 0)
        return 1.0;
    const double px = Pi * x;
    return std::sin(px) / px;
}

// ---- coefficient tables --------------------------------------------------------------------

constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;
// Fraction bits kept in the row-filtered values between the two passes.
constexpr int MidBits = 6;

// One axis: for each destination pixel a run of contiguous source coordinates and their weights
// (fixed point, summing to WeightOne exactly).
struct TAxisTable {
    std::vector<int> Start;
    std::vector<int> Count;
    std::vector<int> Offset;  // index of the first weight in Weight
    std::vector<int32_t> Weight;
    int MaxTaps = 1;
};

// Destination pixels [dstFrom, dstTo) of an axis on which dstSize pixels from dstOrigin show srcSize
// source pixels from srcOrigin; source coordinates are read within [lo, hi], samples beyond them
// repeat the edge pixel (their weight is folded onto it).
TAxisTable BuildAxis(int dstFrom, int dstTo, int dstOrigin, int dstSize, int srcOrigin, int srcSize, int lo, int hi,
                     const TCustomKernel& kernel)
{
    TAxisTable table;
    const int n = dstTo - dstFrom;
    table.Start.resize(static_cast<size_t>(n));
    table.Count.resize(static_cast<size_t>(n));
    table.Offset.resize(static_cast<size_t>(n));
    const double factor = static_cast<double>(dstSize) / srcSize;
    const double kernelScale = std::min(factor, 1.0);
    const double support = kernel.GetWidth() / kernelScale;
    // Sized once rather than grown step by step (every repaint builds these tables anew).
    table.Weight.reserve(static_cast<size_t>(n) *
                         static_cast<size_t>(std::min(2 * std::ceil(support) + 2, hi - lo + 1.0)));

    std::vector<double> raw;
    std::vector<int32_t> fixed;
    // The kernel's values at the previous output's sample positions: where outputs repeat the same
    // positions (a reduction by a whole factor) the kernel, slow to evaluate, runs once for all.
    std::vector<std::pair<float, double>> seen;
    std::vector<std::pair<float, double>> now;
    for (int i = 0; i < n; ++i) {
        const double center = srcOrigin + (dstFrom + i + 0.5 - dstOrigin) / factor;
        const auto jFrom = static_cast<int64_t>(std::ceil(center - 0.5 - support));
        const auto jTo = static_cast<int64_t>(std::floor(center - 0.5 + support));
        int first = static_cast<int>(std::clamp<int64_t>(jFrom, lo, hi));
        const int last = static_cast<int>(std::clamp<int64_t>(jTo, lo, hi));
        raw.assign(static_cast<size_t>(last - first + 1), 0.0);
        double sum = 0;
        now.clear();
        for (int64_t j = jFrom; j <= jTo; ++j) {
            const auto at = static_cast<float>((static_cast<double>(j) + 0.5 - center) * kernelScale);
            const size_t k = now.size();
            const double w = k < seen.size() && std::bit_cast<uint32_t>(seen[k].first) == std::bit_cast<uint32_t>(at)
                                 ? seen[k].second
                                 : kernel.Filter(at);
            now.emplace_back(at, w);
            raw[static_cast<size_t>(std::clamp<int64_t>(j, lo, hi) - first)] += w;
            sum += w;
        }
        seen.swap(now);
        if (std::fabs(sum) < 1e-6) {  // the kernel caught no sample: nearest pixel
            first = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(std::floor(center)), lo, hi));
            raw.assign(1, 1.0);
            sum = 1.0;
        }
        fixed.resize(raw.size());
        int32_t total = 0;
        size_t largest = 0;
        for (size_t k = 0; k < raw.size(); ++k) {
            fixed[k] = static_cast<int32_t>(std::lround(raw[k] / sum * WeightOne));
            total += fixed[k];
            if (std::fabs(raw[k]) > std::fabs(raw[largest]))
                largest = k;
        }
        fixed[largest] += WeightOne - total;  // exact unit gain: flat areas stay flat
        size_t from = 0;
        size_t to = fixed.size();
        while (from + 1 < to && fixed[from] == 0)
            ++from;
        while (to - 1 > from && fixed[to - 1] == 0)
            --to;
        table.Start[static_cast<size_t>(i)] = first + static_cast<int>(from);
        table.Count[static_cast<size_t>(i)] = static_cast<int>(to - from);
        table.Offset[static_cast<size_t>(i)] = static_cast<int>(table.Weight.size());
        table.Weight.insert(table.Weight.end(), fixed.begin() + static_cast<std::ptrdiff_t>(from),
                            fixed.begin() + static_cast<std::ptrdiff_t>(to));
        table.MaxTaps = std::max(table.MaxTaps, static_cast<int>(to - from));
    }
    return table;
}

// ---- the two passes, over the pixel type -----------------------------------------------------

template <class TMap>
struct TPixelLayout;

template <>
struct TPixelLayout<TBitmap32> {
    static constexpr int Channels = 4;  // every byte of the 32-bit pixel alike
    static const uint8_t* Row(const TBitmap32& b, int y) { return reinterpret_cast<const uint8_t*>(b.ScanLine(y)); }
    static uint8_t* Row(TBitmap32& b, int y) { return reinterpret_cast<uint8_t*>(b.ScanLine(y)); }
};

template <>
struct TPixelLayout<TByteMap> {
    static constexpr int Channels = 1;
    static const uint8_t* Row(const TByteMap& b, int y) { return b.ValPtr(0, y); }
    static uint8_t* Row(TByteMap& b, int y) { return b.ValPtr(0, y); }
};

// Filters one source row along x into fixed-point values with MidBits of fraction.
template <int Channels>
void FilterRow(const uint8_t* in, const TAxisTable& hx, int16_t* out)
{
    constexpr int shift = WeightBits - MidBits;
    constexpr int32_t round = 1 << (shift - 1);
    const size_t n = hx.Start.size();
    for (size_t x = 0; x < n; ++x) {
        const int32_t* w = hx.Weight.data() + hx.Offset[x];
        const uint8_t* p = in + static_cast<size_t>(hx.Start[x]) * Channels;
        const int taps = hx.Count[x];
        int32_t s[Channels] = {};
        for (int t = 0; t < taps; ++t, p += Channels)
            for (int c = 0; c < Channels; ++c)
                s[c] += w[t] * p[c];
        for (int c = 0; c < Channels; ++c)
            out[x * Channels + static_cast<size_t>(c)] = static_cast<int16_t>(
                std::clamp((s[c] + round) >> shift, int32_t{INT16_MIN}, int32_t{INT16_MAX}));
    }
}

// The vector kernels' form of the two tables, when they fit it (4-channel pixels only).
struct TVectorTables {
    GR32Rows::TPackedTaps Horz;
    std::vector<int16_t> Vert;
};

[[nodiscard]] bool MakeVectorTables(int channels, const TAxisTable& hx, const TAxisTable& vy, int xLo, int xHi,
                                    TVectorTables& tables)
{
    if (channels != 4 || GR32Rows::ActiveSimdLevel() == GR32Rows::TSimdLevel::Plain)
        return false;
    for (int32_t w : vy.Weight)
        if (w < INT16_MIN || w > INT16_MAX)
            return false;
    if (!GR32Rows::PackTaps(hx.Start, hx.Count, hx.Offset, hx.Weight, xLo, xHi, tables.Horz))
        return false;
    tables.Vert.assign(vy.Weight.begin(), vy.Weight.end());
    return true;
}

template <class TMap>
void Convolve(TMap& Dst, const TRect& clip, const TMap& Src, const TAxisTable& hx, const TAxisTable& vy, int xLo,
              int xHi, int yHi)
{
    using L = TPixelLayout<TMap>;
    constexpr int shift = WeightBits + MidBits;
    constexpr int32_t round = 1 << (shift - 1);
    const size_t values = static_cast<size_t>(clip.Width()) * L::Channels;
    TVectorTables vector;
    const bool useVector = MakeVectorTables(L::Channels, hx, vy, xLo, xHi, vector);

    // Row-filtered source rows, each in slot row % capacity: the rows one destination row needs
    // are contiguous and fewer than the capacity, so they never evict each other, nor does the
    // row after them, filtered together with the last of them.
    const int capacity = vy.MaxTaps + 1;
    // A block per row: blocks this size the heap keeps at hand, one of all the rows it maps anew
    // on every repaint.
    std::vector<std::vector<int16_t>> ring(static_cast<size_t>(capacity), std::vector<int16_t>(values));
    std::vector<int> ringRow(static_cast<size_t>(capacity), -1);
    std::vector<int32_t> acc(values);
    std::vector<const int16_t*> rows(static_cast<size_t>(capacity));
    auto rowFiltered = [&](int sy) -> const int16_t* {
        const size_t slot = static_cast<size_t>(sy % capacity);
        int16_t* out = ring[slot].data();
        if (ringRow[slot] != sy) {
            const size_t next = static_cast<size_t>((sy + 1) % capacity);
            if (useVector && sy < yHi && ringRow[next] != sy + 1) {
                // Two rows share the loads of the weights.
                GR32Rows::HorzRowPair(L::Row(Src, sy), L::Row(Src, sy + 1), vector.Horz, out, ring[next].data(),
                                      WeightBits - MidBits);
                ringRow[next] = sy + 1;
            } else if (useVector)
                GR32Rows::HorzBytesToShorts(L::Row(Src, sy), vector.Horz, out, WeightBits - MidBits);
            else
                FilterRow<L::Channels>(L::Row(Src, sy), hx, out);
            ringRow[slot] = sy;
        }
        return out;
    };

    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const size_t vi = static_cast<size_t>(y - clip.Top);
        uint8_t* out = L::Row(Dst, y) + static_cast<size_t>(clip.Left) * L::Channels;
        if (useVector) {
            for (int t = 0; t < vy.Count[vi]; ++t)
                rows[static_cast<size_t>(t)] = rowFiltered(vy.Start[vi] + t);
            GR32Rows::VertShortsToBytes(rows.data(), vector.Vert.data() + vy.Offset[vi], vy.Count[vi], values, out,
                                        shift);
            continue;
        }
        const int32_t* w = vy.Weight.data() + vy.Offset[vi];
        std::fill(acc.begin(), acc.end(), 0);
        for (int t = 0; t < vy.Count[vi]; ++t) {
            const int16_t* r = rowFiltered(vy.Start[vi] + t);
            const int32_t wt = w[t];
            int32_t* a = acc.data();
            for (size_t i = 0; i < values; ++i)
                a[i] += wt * r[i];
        }
        for (size_t i = 0; i < values; ++i)
            out[i] = static_cast<uint8_t>(std::clamp((acc[i] + round) >> shift, 0, 255));
    }
}

template <class TMap>
[[nodiscard]] TRect DestinationClip(const TMap& Dst, const TRect& DstRect, const TRect& DstClip, const TMap& Src,
                                    const TRect& SrcRect)
{
    TRect clip;
    if (Src.Empty() || Dst.Empty() || SrcRect.IsEmpty() || DstRect.IsEmpty())
        return {};
    if (!IntersectRect(clip, DstRect, DstClip) || !IntersectRect(clip, clip, Rect(0, 0, Dst.Width(), Dst.Height())))
        return {};
    return clip;
}

template <class TMap>
void KernelStretch(TMap& Dst, const TRect& DstRect, const TRect& clip, const TMap& Src, const TRect& SrcRect,
                   const TCustomKernel& kernel)
{
    const int xLo = std::clamp(SrcRect.Left, 0, Src.Width() - 1);
    const int xHi = std::clamp(SrcRect.Right - 1, 0, Src.Width() - 1);
    const int yLo = std::clamp(SrcRect.Top, 0, Src.Height() - 1);
    const int yHi = std::clamp(SrcRect.Bottom - 1, 0, Src.Height() - 1);
    const TAxisTable hx = BuildAxis(clip.Left, clip.Right, DstRect.Left, DstRect.Width(), SrcRect.Left, SrcRect.Width(),
                                    xLo, xHi, kernel);
    const bool sameMapping = clip.Left == clip.Top && clip.Right == clip.Bottom && DstRect.Left == DstRect.Top &&
                             DstRect.Width() == DstRect.Height() && SrcRect.Left == SrcRect.Top &&
                             SrcRect.Width() == SrcRect.Height() && xLo == yLo && xHi == yHi;
    if (sameMapping) {
        Convolve(Dst, clip, Src, hx, hx, xLo, xHi, yHi);
        return;
    }
    const TAxisTable vy = BuildAxis(clip.Top, clip.Bottom, DstRect.Top, DstRect.Height(), SrcRect.Top, SrcRect.Height(),
                                    yLo, yHi, kernel);
    Convolve(Dst, clip, Src, hx, vy, xLo, xHi, yHi);
}

}  // namespace

// ---- kernels -------------------------------------------------------------------------------------

std::unique_ptr<TCustomKernel> TBoxKernel::Clone() const
{
    return std::make_unique<TBoxKernel>(*this);
}

float TBoxKernel::Filter(float Value) const
{
    // Half-open, so that a sample exactly between two pixels counts once.
    return Value >= -0.5f && Value < 0.5f ? 1.0f : 0.0f;
}

std::unique_ptr<TCustomKernel> TLanczosKernel::Clone() const
{
    return std::make_unique<TLanczosKernel>(*this);
}

float TLanczosKernel::Filter(float Value) const
{
    const double x = std::fabs(static_cast<double>(Value));
    if (x >= FWidth)
        return 0.0f;
    return static_cast<float>(Sinc(x) * Sinc(x / FWidth));
}

void TLanczosKernel::SetWidth(float Value)
{
    FWidth = std::isfinite(Value) ? std::clamp(Value, 1.0f, 16.0f) : DefaultWidth;
}

// ---- resampler -------------------------------------------------------------------------------------

TKernelResampler::TKernelResampler() : FKernel(std::make_unique<TBoxKernel>()) {}

TKernelResampler::TKernelResampler(std::unique_ptr<TCustomKernel> Kernel) : TKernelResampler()
{
    SetKernel(std::move(Kernel));
}

TKernelResampler::TKernelResampler(const TKernelResampler& Other)
    : TCustomResampler(Other), FKernel(Other.FKernel->Clone())
{
}

TKernelResampler& TKernelResampler::operator=(const TKernelResampler& Other)
{
    if (this != &Other) {
        TCustomResampler::operator=(Other);
        FKernel = Other.FKernel->Clone();
    }
    return *this;
}

std::unique_ptr<TCustomResampler> TKernelResampler::Clone() const
{
    return std::make_unique<TKernelResampler>(*this);
}

void TKernelResampler::SetKernel(std::unique_ptr<TCustomKernel> Kernel)
{
    FKernel = Kernel ? std::move(Kernel) : std::make_unique<TBoxKernel>();
}

void TKernelResampler::Resample(TBitmap32& Dst, const TRect& DstRect, const TRect& DstClip, const TBitmap32& Src,
                                const TRect& SrcRect) const
{
    const TRect clip = DestinationClip(Dst, DstRect, DstClip, Src, SrcRect);
    if (clip.IsEmpty() || GR32Resample::TryCopyUnscaled(Dst, DstRect, clip, Src, SrcRect))
        return;
    KernelStretch(Dst, DstRect, clip, Src, SrcRect, *FKernel);
}

void TKernelResampler::Resample(TByteMap& Dst, const TRect& DstRect, const TRect& DstClip, const TByteMap& Src,
                                const TRect& SrcRect) const
{
    const TRect clip = DestinationClip(Dst, DstRect, DstClip, Src, SrcRect);
    if (!clip.IsEmpty())
        KernelStretch(Dst, DstRect, clip, Src, SrcRect, *FKernel);
}
